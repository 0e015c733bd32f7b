#pragma once
// The entry streams of the zip archive: a window on stored data, an inflating
// reader and a deflating writer. Entry streams share the archive stream and
// move it, so one entry is read or written at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/Stream.h"

namespace dzv {

// Checks the CRC-32 of an entry's data as it is read front to back; a seek
// that breaks the sequence gives the check up for that entry.
class TEntryCrcCheck {
 public:
  TEntryCrcCheck(plat::UString entryName, uint32_t expected) : name_(std::move(entryName)), expected_(expected) {}
  void Update(const void* data, int64_t count, int64_t positionBefore);
  // Call when the whole entry has been read.
  void Finish();
  void Reset();

 private:
  plat::UString name_;
  uint32_t expected_;
  uint32_t crc_ = 0;
  int64_t covered_ = 0;
  bool broken_ = false;
  bool done_ = false;
};

// Stored entry data: a window on the archive stream.
class TStoredStream : public plat::TStream {
 public:
  // Read mode over size bytes from start, checked against crc.
  TStoredStream(plat::TStream& archive, int64_t start, int64_t size, plat::UString entryName, uint32_t crc);
  // Write mode: appends at start.
  TStoredStream(plat::TStream& archive, int64_t start);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return size_; }

  uint32_t Crc32() const { return crc_; }
  int64_t BytesWritten() const { return size_; }

 private:
  plat::TStream& archive_;
  int64_t start_;
  int64_t position_ = 0;
  int64_t size_;
  bool writeMode_;
  uint32_t crc_ = 0;
  TEntryCrcCheck check_;
};

struct InflateState;

// The bytes the entries of one archive have inflated, against the most an
// open may inflate in all (past it, an engine error that says so).
struct TInflateBudget {
  int64_t Used = 0;
  int64_t Limit = 0;
  void Take(int64_t bytes);
};

// Raw-deflate data inflated on the fly. Reads at most compressedSize bytes of
// the archive and gives at most uncompressedSize bytes; data that ends early,
// is damaged or fails its CRC raises an error.
class TXDecompressStream : public plat::TStream {
 public:
  TXDecompressStream(plat::TStream& archive, int64_t start, int64_t compressedSize, int64_t uncompressedSize,
                     plat::UString entryName, uint32_t crc, TInflateBudget* budget = nullptr);
  ~TXDecompressStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return uncompressedSize_; }

 private:
  void Restart();
  [[noreturn]] void ThrowCorrupt() const;

  plat::TStream& archive_;
  int64_t start_;
  int64_t compressedSize_;
  int64_t uncompressedSize_;
  plat::UString name_;
  int64_t inputUsed_ = 0;
  int64_t position_ = 0;
  std::unique_ptr<InflateState> z_;
  std::vector<uint8_t> input_;
  TEntryCrcCheck check_;
  TInflateBudget* budget_;
};

struct DeflateState;

// A raw-deflate compressor (window bits -15, memory level 8, default level
// and strategy). Setting one up costs a quarter of a megabyte, so a writer
// keeps one and resets it for each entry.
class TDeflater {
 public:
  TDeflater();
  ~TDeflater();
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  DeflateState& State() { return *state_; }

 private:
  std::unique_ptr<DeflateState> state_;
};

// Raw-deflate compression into the archive stream.
class TXCompressStream : public plat::TStream {
 public:
  TXCompressStream(plat::TStream& archive, int64_t start, TDeflater& deflater);
  ~TXCompressStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return uncompressed_; }

  // Completes the deflate data; nothing may be written afterwards.
  void Finish();
  uint32_t Crc32() const { return crc_; }
  int64_t UncompressedCount() const { return uncompressed_; }
  int64_t Start() const { return start_; }

 private:
  void Deflate(int flush);

  plat::TStream& archive_;
  int64_t start_;
  int64_t uncompressed_ = 0;
  uint32_t crc_ = 0;
  DeflateState& z_;
  std::vector<uint8_t> output_;
  bool finished_ = false;
};

}  // namespace dzv
