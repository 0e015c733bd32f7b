#pragma once
// The header of a compound file: the first 76 bytes held as one block, read
// at the container's start position, which may lie anywhere in the stream.
// Sector n lies at StartPosition + (n + 1) * SectorSize: the header fills
// "sector -1" (512 bytes with 512-byte sectors, 4096 with 4096-byte sectors).

#include <cstdint>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Stream.h"

namespace dzv {

// Special sector numbers.
inline constexpr uint32_t MAXREGSECT = 0xFFFFFFFA;
inline constexpr uint32_t DIFSECT = 0xFFFFFFFC;
inline constexpr uint32_t FATSECT = 0xFFFFFFFD;
inline constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
inline constexpr uint32_t FREESECT = 0xFFFFFFFF;
// "No entry" in the sibling and child links of directory entries.
inline constexpr uint32_t NOSTREAM = 0xFFFFFFFF;

class TOle2Header : public TDudoZovObject {
 public:
  static constexpr int32_t kDataSize = 76;
  static constexpr int32_t kDifatInHeader = 109;
  static constexpr int32_t kDifatBytes = kDifatInHeader * 4;
  static const uint8_t kSignature[8];

  // Reads the header at the stream's position. A stream that holds no
  // compound file sets NotOle2 when allowNotOle2 is given, else raises a
  // plain exception with xls message 7.
  TOle2Header(plat::TStream& stream, bool allowNotOle2);

  void WriteTo(plat::TStream& stream) const;

  int64_t SectorPosition(uint32_t sector) const { return SectorPositionFrom(StartPosition, sector); }
  int64_t SectorPositionFrom(int64_t base, uint32_t sector) const {
    return base + ((static_cast<int64_t>(sector) + 1) << sectorShift_);
  }

  int32_t GetSectorShift() const { return sectorShift_; }
  int32_t GetSectorSize() const { return sectorSize_; }
  int32_t GetMiniSectorShift() const { return GetUInt16(32); }
  int32_t GetMiniSectorSize() const { return 1 << GetMiniSectorShift(); }
  uint32_t GetMiniStreamCutoff() const { return miniStreamCutoff_; }
  // Directory entries in one sector.
  int32_t EntriesPerSector() const { return sectorSize_ / 128; }

  void SetDirectorySectorCount(uint32_t v) { SetUInt32(40, v); }
  uint32_t FatSectorCount() const { return GetUInt32(44); }
  void SetFatSectorCount(uint32_t v) { SetUInt32(44, v); }
  uint32_t FirstDirectorySector() const { return GetUInt32(48); }
  void SetFirstDirectorySector(uint32_t v) { SetUInt32(48, v); }
  uint32_t FirstMiniFatSector() const { return GetUInt32(60); }
  void SetFirstMiniFatSector(uint32_t v) { SetUInt32(60, v); }
  uint32_t MiniFatSectorCount() const { return GetUInt32(64); }
  void SetMiniFatSectorCount(uint32_t v) { SetUInt32(64, v); }
  uint32_t FirstDifatSector() const { return GetUInt32(68); }
  void SetFirstDifatSector(uint32_t v) { SetUInt32(68, v); }
  uint32_t DifatSectorCount() const { return GetUInt32(72); }
  void SetDifatSectorCount(uint32_t v) { SetUInt32(72, v); }

  // Whole sectors the stream holds after the header; counts read from the
  // file are checked against it before anything is sized by them.
  int64_t SectorsInStream() const { return sectorsInStream_; }

  plat::TBytes Data;
  int64_t StartPosition = 0;
  bool NotOle2 = false;

 private:
  uint16_t GetUInt16(int32_t offset) const;
  uint32_t GetUInt32(int32_t offset) const;
  void SetUInt32(int32_t offset, uint32_t value);

  int32_t sectorShift_ = 9;
  int32_t sectorSize_ = 512;
  uint32_t miniStreamCutoff_ = 4096;
  int64_t sectorsInStream_ = 0;
};

}  // namespace dzv
