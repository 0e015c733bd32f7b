#pragma once
// Byte streams with 64-bit positions: the abstract stream, a memory stream and
// a file stream. ReadBuffer/WriteBuffer throw when the whole count cannot be
// moved; Read/Write return what they moved.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  virtual int64_t Size();

  // Reads exactly count bytes or throws EReadError "Stream read error".
  void ReadBuffer(void* buffer, int64_t count);
  // Writes exactly count bytes or throws EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteBytes(const TBytes& bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }
  // Reads count bytes (or, with count 0 or less, all that remains).
  TBytes ReadBytes(int64_t count);

  // Copies count bytes from source's position; count 0 copies all of source
  // from its beginning. Returns the bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(TBytes bytes) : data_(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

  void Clear();
  const TBytes& Bytes() const { return data_; }
  TBytes& Bytes() { return data_; }
  const uint8_t* Memory() const { return data_.data(); }
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target) const;
  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path) const;

 private:
  TBytes data_;
  int64_t position_ = 0;
};

enum class TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

class TFileStream : public TStream {
 public:
  // Throws EFOpenError/EFCreateError with the system's texts.
  TFileStream(const std::filesystem::path& path, TFileMode mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  const std::filesystem::path& FileName() const { return path_; }
  // The system's error of the last write that fell short (0 when none did).
  int LastWriteError() const { return lastWriteError_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int lastWriteError_ = 0;
};

// Whole-file helpers.
TBytes ReadFileBytes(const std::filesystem::path& path);
// Saves through TSaveFile (SaveFile.h): a temporary beside the target renamed
// over it, links followed, the old file's mode kept. A new file is created
// with the given permission bits (less the umask): 0600 for files holding
// secrets, which also makes an old file private.
void WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size, unsigned mode = 0644);
inline void WriteFileAtomically(const std::filesystem::path& path, const TBytes& bytes, unsigned mode = 0644) {
  WriteFileAtomically(path, bytes.data(), bytes.size(), mode);
}

}  // namespace plat
