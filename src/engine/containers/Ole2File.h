#pragma once
// A compound file (OLE2 structured storage) read and rewritten by the
// engine. Read mode selects one stream by name or path and reads it
// sequentially. A file is never edited in place: PrepareForWrite copies the
// source into a destination with one top-level stream emptied (and a list
// of entries left out), and that stream is then written through the
// IDataStream operations; FinishWrite completes the file. ExtractStorage
// writes a new file whose root holds one storage of the source.
//
// Paths name an entry from the root: character 0, the root's name, then
// for each level character 0 and the entry's name.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/DataStream.h"
#include "engine/containers/EncryptionData.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOle2Header;
class TOle2FAT;
class TOle2MiniFAT;
class TSectorBuffer;
class TOle2Directory;
class TDirEntryList;
class TBufferedWriteStream;

class TOle2File : public TDudoZovObject, public IDataStream {
 public:
  // Opens the compound file at the stream's position (the stream is
  // borrowed and must outlive the object). With allowNotOle2 a stream that
  // holds no compound file sets NotOle2 and is left at its position.
  explicit TOle2File(plat::TStream& stream) : TOle2File(stream, false) {}
  TOle2File(plat::TStream& stream, bool allowNotOle2);
  // In write mode completes the file when FinishWrite was not called;
  // errors are swallowed there, so writers call FinishWrite themselves.
  ~TOle2File() override;

  bool NotOle2() const { return notOle2_; }

  // Read mode.
  bool SelectStream(plat::UStringView name, bool noRaise);
  void OpenStreamByName(plat::UStringView name) { SelectStream(name, false); }
  // Reads count bytes at the position; with no buffer the bytes are skipped.
  void Read(uint8_t* buffer, int64_t count) {
    if (const uint8_t* held = ReadInPlace(count)) {
      if (buffer != nullptr) std::memcpy(buffer, held, static_cast<size_t>(count));
      return;
    }
    ReadFromSectors(buffer, count);
  }
  void Read(plat::TBytes& buffer, int64_t count);
  // The next count (> 0) bytes where they lie inside the sector the last read
  // held, the position moved past them; null (nothing moved) otherwise. The
  // bytes stay valid until the next read.
  const uint8_t* ReadInPlace(int64_t count) {
    if (position_ < readWindowStart_ || count <= 0 || count > readWindowEnd_ - position_) return nullptr;
    const uint8_t* held = windowData_ + (position_ - readWindowStart_);
    position_ += count;
    return held;
  }
  // The read position.
  int64_t ReadPosition() const { return position_; }
  void SeekForward(int64_t target);
  void SetPosition(int64_t target);
  int64_t GetStreamSize() const;
  bool Eof(int64_t margin) const {
    // Inside the sector held the answer needs no stream size.
    if (margin >= 0 && margin < readWindowEnd_ - position_) return false;
    return EofAtEnd(margin);
  }
  // Overwrites bytes at the position inside the sector the last read held.
  void PatchBytes(std::span<const uint8_t> bytes);
  std::vector<plat::UString> GetStreamPaths();

  // Writing a new file.
  void PrepareForWrite(plat::TStream& destination, plat::UStringView streamName,
                       const std::vector<plat::UString>& deleteNames);
  void FinishWrite();
  void ExtractStorage(plat::UStringView path, plat::TStream& destination);

  // IDataStream (write mode).
  void WriteRecordHeader(uint16_t id, uint16_t size) override;
  void WriteRow(int32_t row) override;
  void WriteCol(int32_t col) override;
  void WriteColByte(int32_t col) override;
  void WriteByte(uint8_t value) override;
  void WriteUInt16(uint16_t value) override;
  void WriteUInt32(uint32_t value) override;
  void WriteInt32(int32_t value) override;
  void WriteBuffer(const void* buffer, int32_t count) override;
  void WriteBytes(const plat::TBytes& bytes, int32_t count) override;
  void WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override;
  void WriteRawBytes(const plat::TBytes& bytes, int32_t count) override;
  void WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override;
  // Read mode: the read position; write mode: the stream's size so far.
  int64_t GetPosition() override;
  plat::UString GetFileName() override { return {}; }
  TEncryptionData& GetEncryptionData() override { return *encryption_; }

 private:
  struct TDirSectors;

  void ReadFromSectors(uint8_t* buffer, int64_t count);
  bool EofAtEnd(int64_t margin) const;

  // Directory access.
  std::vector<uint32_t> DirectoryChain() const;
  std::unique_ptr<TDirEntryList> ReadDirectoryList(bool withObjects) const;
  int64_t FindEntryByName(plat::UStringView name, std::unique_ptr<TOle2Directory>& entry) const;
  int64_t FindEntryByPath(plat::UStringView path, const TDirEntryList& list) const;
  void ReadRootEntry();
  uint32_t MiniSectorHome(uint32_t mini);
  void CheckStreamChain(const TOle2Directory& entry);

  // Writing.
  void CheckWriteMode() const;
  void CheckReadMode(plat::UStringView name) const;
  bool Encrypting() const;
  void Append(const uint8_t* bytes, int64_t count);
  void ReadSourceSector(uint32_t sector, std::span<uint8_t> buffer) const;
  int64_t FindRootChild(plat::UStringView name, const std::vector<uint32_t>& chain) const;
  uint32_t CopyChain(uint32_t start, int64_t size, TOle2FAT& table, plat::TStream& out, int64_t basePosition) const;

  // Over the caller's stream: a TBufferedReadStream in read mode, a
  // TBufferedWriteStream over the destination in write mode.
  std::unique_ptr<plat::TStream> held_;
  plat::TStream* stream_ = nullptr;
  TBufferedWriteStream* writer_ = nullptr;
  std::unique_ptr<TOle2Header> header_;
  std::unique_ptr<TOle2FAT> fat_;
  std::unique_ptr<TOle2MiniFAT> miniFat_;
  std::unique_ptr<TSectorBuffer> sectorBuffer_;
  std::unique_ptr<TOle2Directory> rootEntry_;
  std::unique_ptr<TEncryptionData> encryption_;
  std::unique_ptr<TOle2Directory> selectedEntry_;
  int64_t position_ = 0;
  // The bytes of the selected stream [start, end) that the sector buffer
  // holds at windowData_, from the last read; end -1 when none. Only a read
  // of the stream's sectors loads the buffer, and it drops the window first.
  int64_t readWindowStart_ = 0;
  int64_t readWindowEnd_ = -1;
  const uint8_t* windowData_ = nullptr;
  bool writeMode_ = false;
  bool finished_ = false;
  bool notOle2_ = false;
  bool miniStreamChecked_ = false;
  int64_t selectedEntryDestPosition_ = -1;
};

// A copy of the compound file with one existing stream's bytes replaced.
plat::TBytes RewriteOle2Stream(const plat::TBytes& file, plat::UStringView streamName, const plat::TBytes& data);

}  // namespace dzv
