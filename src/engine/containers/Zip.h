#pragma once
// The engine's zip archive reader and writer (stored and deflate entries,
// zip64, UTF-8 and IBM437 names). The reader finds the central directory from
// the end and opens entries as streams; the writer streams entries one after
// another into a seekable stream and patches each local header afterwards.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/containers/PackageBase.h"
#include "engine/core/MicroDictionary.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

// How the names of entries without the UTF-8 flag are read: IBM437, or plain
// ASCII where the machine cannot convert IBM437 (other bytes become '?').
enum class TZipNameEncoding { Ibm437, Ascii };
TZipNameEncoding ChooseZipNameEncoding(bool ibm437Available);
plat::UString DecodeZipName(std::string_view bytes, TZipNameEncoding encoding);
// The encoding chosen by this module at start-up (engine/core/EngineModule.h).
class TEngineModule;
extern TEngineModule ZipNamesModule;
TZipNameEncoding ZipNameEncoding();

class TZipFileInfo {
 public:
  plat::UString Name;  // with slashes
  uint16_t CompressionMethod = 0;
  uint16_t Flags = 0;
  int64_t LocalHeaderOffset = 0;
  plat::TDateTime DateTime = 0;
  uint16_t DosDate = 0x21;
  uint16_t DosTime = 0;
  uint32_t Crc32 = 0;
  int64_t CompressedSize = 0;
  int64_t UncompressedSize = 0;
  // Where the entry's bytes must end: the next local header or the central
  // directory, whichever comes first (-1 when not read from a directory).
  int64_t EndOffset = -1;

  bool IsEncrypted() const { return (Flags & 1) != 0; }
  bool NeedsZip64() const;
};

// Entries in directory order, found by name (case-insensitively when the
// list is made so). A name added twice is found as its last entry.
class TZipFileList {
 public:
  explicit TZipFileList(bool caseInsensitive);

  TZipFileInfo& Add(std::unique_ptr<TZipFileInfo> info);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TZipFileInfo& operator[](int32_t index) const { return *items_.at(static_cast<size_t>(index)); }
  // Backslashes in name count as slashes. Throws "Key not found in
  // uDictionary" for a missing name.
  TZipFileInfo& Find(plat::UStringView name) const;
  bool Contains(plat::UStringView name) const;
  // Throws "Invalid Index." when empty.
  TZipFileInfo& Last() const;
  void Reserve(size_t count);

 private:
  std::vector<std::unique_ptr<TZipFileInfo>> items_;
  TuDictionary<plat::UString, TZipFileInfo*> index_;
};

struct TInflateBudget;

class TZippyReader {
 public:
  explicit TZippyReader(bool caseInsensitiveNames);
  ~TZippyReader();
  TZippyReader(const TZippyReader&) = delete;
  TZippyReader& operator=(const TZippyReader&) = delete;

  // Reads the central directory; "Invalid zip file." when it cannot be
  // found or read. The stream is borrowed unless owned is given.
  void Open(plat::TStream& stream);
  void Open(std::unique_ptr<plat::TStream> stream);
  bool Exists(plat::UStringView name) const { return files_.Contains(name); }
  // The caller owns the stream; it reads the shared archive stream, so one
  // entry is read at a time.
  std::unique_ptr<plat::TStream> GetEntryStream(plat::UStringView name);
  void Close();
  // The most all the entries read through this reader may inflate to
  // (kDefaultDecompressedBudget unless set before the first entry is read);
  // past it reading ends in an engine error that says so.
  int64_t DecompressedBudget() const { return budgetLimit_; }
  void SetDecompressedBudget(int64_t bytes) { budgetLimit_ = bytes; }
  const TZipFileList& Files() const { return files_; }

 private:
  void ReadCentralDirectory();
  void SetEndOffsets(int64_t directoryOffset);

  TZipFileList files_;
  std::unique_ptr<TInflateBudget> budget_;
  int64_t budgetLimit_ = kDefaultDecompressedBudget;
  plat::TStream* stream_ = nullptr;
  std::unique_ptr<plat::TStream> owned_;
};

class TDeflater;
class TXCompressStream;
class TStoredStream;

class TZippyWriter {
 public:
  TZippyWriter();
  // Writes the directory when Close was not called.
  ~TZippyWriter();
  TZippyWriter(const TZippyWriter&) = delete;
  TZippyWriter& operator=(const TZippyWriter&) = delete;

  // The stream must be seekable; borrowed unless owned is given.
  void Open(plat::TStream& stream);
  void Open(std::unique_ptr<plat::TStream> stream);
  // Ends the open entry and starts a new one. method -1 chooses by name, 0
  // stores, 8 deflates. The stream belongs to the writer and is valid until
  // the next AddEntry or Close. Without a date the entry carries 1980-01-01.
  plat::TStream& AddEntry(plat::UStringView name, int method = -1);
  plat::TStream& AddEntry(plat::UStringView name, int method, plat::TDateTime dateTime);
  void Close();

  // Stored for already compressed data (pictures, archives) and folders.
  static int MethodForName(plat::UStringView name);

 private:
  plat::TStream& StartEntry(plat::UStringView name, int method, uint16_t dosDate, uint16_t dosTime);
  void FinishEntry();
  void WriteCentralDirectory();

  TZipFileList files_{false};
  plat::TStream* stream_ = nullptr;
  std::unique_ptr<plat::TStream> owned_;
  std::unique_ptr<TStoredStream> stored_;
  std::unique_ptr<TXCompressStream> deflated_;
  std::unique_ptr<TDeflater> deflater_;
  size_t nameBytes_ = 0;
  bool closed_ = true;
};

// MS-DOS date and time. Impossible fields are clamped (day 0 or 31 February
// reads as a valid day); years outside 1980-2107 are written as 0 and 0.
plat::TDateTime DosDateTimeToDateTime(uint16_t dosDate, uint16_t dosTime);
void DateTimeToDosDateTime(plat::TDateTime value, uint16_t& dosDate, uint16_t& dosTime);

}  // namespace dzv
