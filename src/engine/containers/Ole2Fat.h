#pragma once
// The sector allocation tables of a compound file: the FAT (fed by the
// DIFAT) and the mini FAT, with the detector that remembers entries whose
// successor is suspect (a sector pointing to itself, a sector named twice,
// a successor past the table). Suspect entries raise only when followed.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/Stream.h"

namespace dzv {

class TOle2Header;

using TSectorSet = std::unordered_set<uint32_t>;

class TOleCycleDetector : public TDudoZovObject {
 public:
  // With a header, the heads of the directory, mini FAT and DIFAT chains
  // count as referenced.
  TOleCycleDetector(int32_t size, const TOle2Header* header);
  // Successor v of the table entry at position p.
  void Check(uint32_t successor, int32_t position);
  // The suspect positions, or nothing when there are none.
  std::unique_ptr<TSectorSet> TakeBadSectors();

 private:
  void Mark(uint32_t sector);

  std::vector<bool> referenced_;
  std::unique_ptr<TSectorSet> badSectors_;
};

// Raises xls message 4 unless the chain from start holds `sectors` distinct
// sectors of the table, none of them suspect: a stream is served only from
// sectors that are its own, so a chain that meets itself cannot feed it.
void CheckChainHolds(const TuList<uint32_t>& table, const TSectorSet* badSectors, uint32_t start, int64_t sectors);

class TOle2FAT : public TuList<uint32_t> {
 public:
  // An empty table (the writer fills it).
  explicit TOle2FAT(const TOle2Header& header) : header_(&header) {}
  // Reads the table through the header's DIFAT and the DIFAT chain.
  static std::unique_ptr<TOle2FAT> Load(const TOle2Header& header, plat::TStream* stream);

  // The successor of a sector; a suspect entry raises xls message 4.
  uint32_t NextSector(uint32_t sector) const;
  // How many of the sectors after sector, at most limit, follow it in its
  // chain in file order (sector + 1, sector + 2, ...), none of them suspect.
  uint32_t ConsecutiveAfter(uint32_t sector, uint32_t limit) const;
  // The index-th sector of the chain from start (0 = start), walking on
  // from the last call when it was on the same chain and not further on.
  uint32_t SectorAt(int64_t index, uint32_t start);
  int32_t EntryShift() const;

  // Loading steps: the DIFAT entries of bytes[from, to), and one FAT sector.
  void AddDifatEntries(std::span<const uint8_t> bytes, int32_t from, TOleCycleDetector& detector, plat::TStream& stream,
                       int32_t to);
  void AddFatSector(std::span<const uint8_t> bytes, TOleCycleDetector& detector);

  const TSectorSet* BadSectors() const { return badSectors_.get(); }

 private:
  uint32_t Entry(uint32_t sector) const { return GetItem(static_cast<int32_t>(sector)); }

  const TOle2Header* header_;
  std::unique_ptr<TSectorSet> badSectors_;
  int64_t cacheStart_ = -1;
  int64_t cacheIndex_ = -1;
  int64_t cacheSector_ = 0;
  // No more entries than the stream has sectors for (rounded to whole FAT sectors).
  int64_t maxEntries_ = 0;
};

class TOle2MiniFAT : public TuList<uint32_t> {
 public:
  explicit TOle2MiniFAT(const TOle2Header& header) : header_(&header) {}
  static std::unique_ptr<TOle2MiniFAT> Load(const TOle2Header& header, plat::TStream* stream, const TOle2FAT& fat);

  uint32_t NextSector(uint32_t miniSector) const;
  // index steps from start, every time.
  uint32_t SectorAt(int64_t index, uint32_t start) const;
  void AddSector(std::span<const uint8_t> bytes, TOleCycleDetector& detector);
  const TSectorSet* BadSectors() const { return badSectors_.get(); }

 private:
  const TOle2Header* header_;
  std::unique_ptr<TSectorSet> badSectors_;
};

}  // namespace dzv
