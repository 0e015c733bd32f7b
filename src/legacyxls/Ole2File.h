#pragma once
// The older engine's own compound file (OLE2) container: it opens a container
// over a byte stream, reads one stream by name from its start, and rewrites
// the container into another stream with exactly one stream replaced (its new
// bytes appended while they are written) and, optionally, named storages
// removed. Every other stream, storage and header field is carried over.
//
// Sector n lies at StartOfs + (n + 1) x SectorSize: containers with 512- and
// 4096-byte sectors are read and rewritten; other sector sizes are refused.
// Every chain walk visits a sector once and is bounded by the FAT; a chain
// that loops, or a stream longer than its chain, makes the container invalid.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "legacyxls/EncryptionData.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace legacyxls {

inline constexpr uint32_t FREESECT = 0xFFFFFFFF;
inline constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
inline constexpr uint32_t FATSECT = 0xFFFFFFFD;
inline constexpr uint32_t DIFSECT = 0xFFFFFFFC;
inline constexpr int32_t NOSTREAM = -1;

inline constexpr uint8_t STGTY_INVALID = 0;
inline constexpr uint8_t STGTY_STORAGE = 1;
inline constexpr uint8_t STGTY_STREAM = 2;
inline constexpr uint8_t STGTY_LOCKBYTES = 3;
inline constexpr uint8_t STGTY_PROPERTY = 4;
inline constexpr uint8_t STGTY_ROOT = 5;

inline constexpr uint8_t DECOLOR_RED = 0;
inline constexpr uint8_t DECOLOR_BLACK = 1;

inline constexpr uint8_t kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr size_t kOle2HeaderDataSize = 76;
inline constexpr size_t kOle2HeaderDifEntries = 109;
inline constexpr size_t kOle2DirEntrySize = 128;
inline constexpr uint32_t kOle2MiniStreamCutoff = 4096;

class TOle2Header {
 public:
  // Reads the header at the stream's position. A stream that is no container
  // raises "The file \"%s\" is invalid", or with AvoidExceptions sets
  // NotXls97 and puts the stream back.
  TOle2Header(plat::TStream& aStream, bool AvoidExceptions);

  bool NotXls97 = false;
  std::array<uint8_t, kOle2HeaderDataSize> Data{};
  int64_t StartOfs = 0;
  uint32_t SectorSize = 0;
  uint32_t uSectorShift = 0;
  uint32_t ulMiniSectorCutoff = 0;

  uint32_t uMiniSectorShift() const;
  uint32_t MiniSectorSize() const { return 1u << uMiniSectorShift(); }
  uint32_t csectFat() const;
  void SetcsectFat(uint32_t v);
  uint32_t sectDirStart() const;
  void SetsectDirStart(uint32_t v);
  uint32_t FulMiniSectorCutoff() const;
  uint32_t sectMiniFatStart() const;
  void SetsectMiniFatStart(uint32_t v);
  uint32_t csectMiniFat() const;
  uint32_t sectDifStart() const;
  void SetsectDifStart(uint32_t v);
  uint32_t csectDif() const;
  void SetcsectDif(uint32_t v);

  // Writes the 76 bytes of Data at the stream's position.
  void Save(plat::TStream& aStream) const;
  uint32_t uDIFEntryShift() const { return uSectorShift - 2; }
  // The bytes before sector 0: the header sector.
  int64_t HeaderSize() const { return SectorSize; }
  int64_t SectToStPos(int64_t Sect) const { return SectToStPos(Sect, StartOfs); }
  int64_t SectToStPos(int64_t Sect, int64_t Ofs) const { return Ofs + ((Sect + 1) << uSectorShift); }
  // Whole sectors (rounded up) the stream holds after the header.
  int64_t SectorsInStream() const { return sectorsInStream_; }

 private:
  int64_t sectorsInStream_ = 0;
};

class TOle2FAT {
 public:
  // Loads the FAT: the header's DIF entries, then csectDif DIF sectors.
  TOle2FAT(const TOle2Header& aHeader, plat::TStream& aStream);
  // An empty FAT, which the writer fills.
  explicit TOle2FAT(const TOle2Header& aHeader);

  uint32_t uFATEntryShift() const { return Header->uSectorShift - 2; }
  int64_t Count() const { return static_cast<int64_t>(entries_.size()); }
  void Add(uint32_t v) { entries_.push_back(v); }
  void SetEntry(int64_t index, uint32_t v);
  const std::vector<uint32_t>& Entries() const { return entries_; }
  // The entry at Sect; a number past the list raises the list index error.
  uint32_t GetNextSector(int64_t Sect) const;
  // The sector reached after SectOfs links from StartSect, resuming from the
  // last walk when it followed the same chain to an offset not beyond this one.
  int64_t FindSector(int64_t SectOfs, int64_t StartSect);
  // The sectors of the chain from Start to ENDOFCHAIN, each visited once
  // (a loop raises "The file \"%s\" is invalid").
  std::vector<uint32_t> Chain(uint32_t Start) const;

  const TOle2Header* Header;
  int64_t LastFindSectorStart = -1;
  int64_t LastFindSectorOfs = -1;
  int64_t LastFindSectorRes = 0;

 private:
  std::vector<uint32_t> entries_;
};

class TOle2MiniFAT {
 public:
  TOle2MiniFAT(const TOle2Header& aHeader, const TOle2FAT& aFAT, plat::TStream& aStream);

  int64_t Count() const { return static_cast<int64_t>(entries_.size()); }
  uint32_t GetNextSector(int64_t Sect) const;
  // As TOle2FAT::FindSector; resumes like it, so a long mini stream is read
  // in linear time.
  int64_t FindSector(int64_t SectOfs, int64_t StartSect);

  const TOle2Header* Header;

 private:
  std::vector<uint32_t> entries_;
  int64_t lastStart_ = -1, lastOfs_ = -1, lastRes_ = 0;
};

class TOle2Directory {
 public:
  // A copy of the 128 bytes of an entry.
  explicit TOle2Directory(std::span<const uint8_t> aData);

  std::array<uint8_t, kOle2DirEntrySize> Data{};
  int64_t ulSize = 0;

  uint32_t NameSize() const { return GetNameSize(Data, 0); }
  void SetNameSize(uint32_t v) { SetNameSizeAt(Data, 0, v); }
  plat::UString Name() const { return GetName(Data, 0); }
  // Keeps at most 32 characters.
  void SetName(plat::UStringView v);
  uint8_t ObjType() const { return GetType(Data, 0); }
  uint32_t SectStart() const { return GetSectStart(Data, 0); }
  void SetSectStart(uint32_t v) { legacyxls::TOle2Directory::SetSectStart(Data, 0, v); }
  uint32_t xulSize() const { return GetSize(Data, 0); }
  // Stores the low 32 bits of ulSize and writes the 128 bytes.
  void Save(plat::TStream& aStream);

  // Fields of the entry at byte pos of a directory sector.
  static uint32_t GetNameSize(std::span<const uint8_t> d, size_t pos);
  static void SetNameSizeAt(std::span<uint8_t> d, size_t pos, uint32_t v);
  static plat::UString GetName(std::span<const uint8_t> d, size_t pos);
  static uint8_t GetType(std::span<const uint8_t> d, size_t pos);
  static uint32_t GetSectStart(std::span<const uint8_t> d, size_t pos);
  static void SetSectStart(std::span<uint8_t> d, size_t pos, uint32_t v);
  static uint32_t GetSize(std::span<const uint8_t> d, size_t pos);
  static void SetSize(std::span<uint8_t> d, size_t pos, uint32_t v);
  static void Clear(std::span<uint8_t> d, size_t pos);
  static int32_t GetLeftSid(std::span<const uint8_t> d, size_t pos);
  static void SetLeftSid(std::span<uint8_t> d, size_t pos, int32_t v);
  static int32_t GetRightSid(std::span<const uint8_t> d, size_t pos);
  static void SetRightSid(std::span<uint8_t> d, size_t pos, int32_t v);
  static int32_t GetChildSid(std::span<const uint8_t> d, size_t pos);
  static void SetChildSid(std::span<uint8_t> d, size_t pos, int32_t v);
  static uint8_t GetColor(std::span<const uint8_t> d, size_t pos);
  static void SetColor(std::span<uint8_t> d, size_t pos, uint8_t v);
};

// One sector of the container held in memory.
class TSectorBuffer {
 public:
  TSectorBuffer(const TOle2Header& aHeader, plat::TStream& aStream);

  int64_t SectorId() const { return FSectorId; }
  // Holds sector SectNo (bytes past the stream's end read as zeros).
  void Load(int64_t SectNo);
  // Copies min(SectorSize - StartPos, Count) bytes from StartPos to
  // aBuffer[BufferPos...]; SectorSize is the end of the readable area.
  void ReadMem(uint8_t* aBuffer, int64_t& nRead, int64_t SectorSize, int64_t Count, int64_t StartPos,
               int64_t BufferPos) const;
  void Read(std::span<uint8_t> aBuffer, int64_t& nRead, int64_t SectorSize, int64_t Count, int64_t StartPos,
            int64_t BufferPos) const;
  const std::vector<uint8_t>& Bytes() const { return data_; }

  const TOle2Header* Header;
  plat::TStream* DataStream;

 private:
  std::vector<uint8_t> data_;
  int64_t FSectorId = -1;
};

// A directory entry as storage removal sees it.
struct TOneDirEntry {
  TOneDirEntry(plat::UString aName, uint8_t aColor, int32_t aChildSid, int32_t aRightSid, int32_t aLeftSid)
      : Name(std::move(aName)), LeftSid(aLeftSid), RightSid(aRightSid), ChildSid(aChildSid), Color(aColor) {}
  plat::UString Name;
  int32_t LeftSid, RightSid, ChildSid;
  bool Deleted = false;
  uint8_t Color;
};

class TOle2File {
 public:
  // Opens the container that begins at the stream's position (not owned).
  explicit TOle2File(plat::TStream& aStream) : TOle2File(aStream, false) {}
  TOle2File(plat::TStream& aStream, bool AvoidExceptions);
  // Frees what the object owns; it does not complete a rewrite (FinishWrite).
  ~TOle2File();
  TOle2File(const TOle2File&) = delete;
  TOle2File& operator=(const TOle2File&) = delete;

  bool NotXls97() const { return FNotXls97; }

  // Makes the named stream current (A-Z compared ignoring case) at position 0.
  void SelectStream(plat::UStringView StreamName);
  void ReadMem(void* aBuffer, int64_t Count);
  // Does nothing for an empty buffer.
  void Read(std::span<uint8_t> aBuffer);
  bool NextEof(int64_t Count);
  bool GetEof();
  int64_t GetLength() const;
  int64_t GetPosition() const;
  void SeekForward(int64_t Offset);
  // Moves the read position of the selected stream to Pos, back or forth
  // (within the stream: "End of stream reached" past its end).
  void Seek(int64_t Pos);

  // Starts the rewrite into OutStream with OStreamName replaced by what is
  // written next and the storages named in DeleteStorages removed.
  void PrepareForWrite(plat::TStream& OutStream, plat::UStringView OStreamName,
                       const std::vector<plat::UString>& DeleteStorages);
  bool PreparedForWrite() const { return FPreparedForWrite; }
  void WriteMem(const void* Buffer, int64_t Count);
  void WriteRawMem(const void* Buffer, int64_t Count);
  void WriteRaw(std::span<const uint8_t> Buffer, int64_t Count);
  void WriteRaw(std::span<const uint8_t> Buffer, int64_t StartPos, int64_t Count);
  void Write(std::span<const uint8_t> Buffer, int64_t Count);
  void Write(std::span<const uint8_t> Buffer, int64_t StartPos, int64_t Count);
  void Write16(uint16_t Value);
  void Write32(uint32_t Value);
  // A BIFF record header: Id then Len, 16 bits each.
  void WriteHeader(uint16_t Id, uint16_t Len);
  // Completes the rewritten container: the new stream's padding and size,
  // the header, the DIF and the FAT. Errors reach the caller. Once done, the
  // object takes no more writes.
  void FinishWrite();

  static bool FindString(plat::UStringView s, const std::vector<plat::UString>& list);
  // A copy of the first entry (in directory order) named DirName, A-Z
  // compared ignoring case; null when there is none.
  std::unique_ptr<TOle2Directory> FindDir(plat::UStringView DirName);
  // The container's file name, which this class does not know.
  plat::UString GetFileName() const { return {}; }

  const TOle2Header& Header() const { return *FHeader; }
  const TOle2FAT& FAT() const { return *FFAT; }
  const TOle2Directory* DIR() const { return FDIR.get(); }
  // The encryption state, made empty with the object.
  TEncryptionData& Encryption() { return *FEncryption; }
  const TEncryptionData& Encryption() const { return *FEncryption; }

 private:
  std::unique_ptr<TOle2Directory> FindRoot();
  void ReadSectorRaw(uint32_t sector, std::vector<uint8_t>& out) const;
  void CheckChainOf(const TOle2Directory& dir);
  void RequireReading() const;
  void WriteOut(const void* buffer, int64_t count);
  // Where the next byte of the selected stream goes.
  int64_t OutPosition() const;

  plat::TStream* FStream;
  std::unique_ptr<TOle2Header> FHeader;
  std::unique_ptr<TOle2FAT> FFAT;
  std::unique_ptr<TOle2MiniFAT> FMiniFAT;
  std::unique_ptr<TSectorBuffer> FSectorBuffer;
  std::unique_ptr<TOle2Directory> FROOT;
  std::unique_ptr<TOle2Directory> FDIR;
  std::unique_ptr<TEncryptionData> FEncryption = std::make_unique<TEncryptionData>();
  int64_t StreamPos = 0;
  bool FPreparedForWrite = false;
  bool FFinished = false;
  int64_t DIRStartPos = -1;
  bool FNotXls97 = false;
};

}  // namespace legacyxls
