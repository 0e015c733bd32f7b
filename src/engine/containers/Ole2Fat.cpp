/*
 * Builds a compound file's sector table from each FAT sector the DIFAT names, first from the DIFAT
 * area after the header's fixed data, then along the chain of DIFAT sectors; the mini table
 * follows its own chain through the big one. While entries are added, a cycle detector records
 * sectors whose successor is themselves, lies past the table or was already referenced, and such
 * bad sectors make NextSector and CheckChainHolds raise.
 */
#include "engine/containers/Ole2Fat.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/Ole2Header.h"
#include "engine/containers/Ole2Io.h"

namespace dzv {

TOleCycleDetector::TOleCycleDetector(int32_t size, const TOle2Header* header)
    : referenced_(static_cast<size_t>(size), false) {
  // Chain starts named by the header count as referenced, so a FAT entry pointing at one is a
  // second reference. The signed casts skip zero and values with the top bit set.
  if (header == nullptr) return;
  Mark(header->FirstDirectorySector());
  if (static_cast<int32_t>(header->FirstMiniFatSector()) > 0) Mark(header->FirstMiniFatSector());
  if (static_cast<int32_t>(header->FirstDifatSector()) > 0) Mark(header->FirstDifatSector());
}

void TOleCycleDetector::Mark(uint32_t sector) {
  if (sector < referenced_.size()) referenced_[sector] = true;
}

void TOleCycleDetector::Check(uint32_t successor, int32_t position) {
  // Values with the top bit set mark chain ends, free or reserved sectors, not successors.
  if (static_cast<int32_t>(successor) < 0) return;
  const auto p = static_cast<uint32_t>(position);
  if (successor == p) {
    if (!badSectors_) badSectors_ = std::make_unique<TSectorSet>();
    badSectors_->insert(p);
  }
  // The first reference marks a sector; a second reference, or a successor beyond the table, marks
  // the pointing sector bad. Example: with 3→5 read before 4→5, sector 4 goes into the set.
  if (successor < referenced_.size() && !referenced_[successor]) {
    referenced_[successor] = true;
    return;
  }
  if (!badSectors_) badSectors_ = std::make_unique<TSectorSet>();
  badSectors_->insert(p);
}

std::unique_ptr<TSectorSet> TOleCycleDetector::TakeBadSectors() {
  // An empty set is handed back as nullptr.
  if (badSectors_ && badSectors_->empty()) badSectors_.reset();
  return std::move(badSectors_);
}

namespace {

// A count read from the header may not describe more sectors than the stream holds.
void CheckSectorCount(const TOle2Header& header, uint32_t count) {
  if (static_cast<int64_t>(count) > header.SectorsInStream()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
}

}  // namespace

std::unique_ptr<TOle2FAT> TOle2FAT::Load(const TOle2Header& header, plat::TStream* stream) {
  auto fat = std::make_unique<TOle2FAT>(header);
  if (stream == nullptr) return fat;

  const int32_t perSector = header.GetSectorSize() / 4;
  CheckSectorCount(header, header.FatSectorCount());
  CheckSectorCount(header, header.DifatSectorCount());
  // EntryShift is log2 of the entries per sector, so this is the entry count the header declares.
  const int64_t declared = static_cast<int64_t>(header.FatSectorCount()) << fat->EntryShift();
  // Caps the table by the sectors the stream holds: 1000 sectors at 128 entries each give ((1000 +
  // 128) / 128 + 1) * 128 = 1152 entries.
  fat->maxEntries_ = ((header.SectorsInStream() + perSector) / perSector + 1) * perSector;
  // The smaller of the two, plus 125, sizes both the table and the detector: ten declared FAT
  // sectors with the cap above give 1152 + 125 = 1277.
  const auto size = static_cast<int32_t>(std::min<int64_t>(declared, fat->maxEntries_) + 125);
  fat->SetCapacity(size);
  TOleCycleDetector detector(size, &header);

  std::vector<uint8_t> difat(TOle2Header::kDifatBytes);
  Ole2ReadAt(*stream, header.StartPosition + TOle2Header::kDataSize, difat);
  fat->AddDifatEntries(difat, 0, detector, *stream, TOle2Header::kDifatBytes);

  std::vector<uint8_t> sector(static_cast<size_t>(header.GetSectorSize()));
  uint32_t current = header.FirstDifatSector();
  for (uint32_t i = 0; i < header.DifatSectorCount(); ++i) {
    // The chain must name a real sector for each DIFAT sector the header counts.
    if (current == ENDOFCHAIN || current > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    Ole2ReadAt(*stream, header.SectorPosition(current), sector);
    // The last four bytes of a DIFAT sector hold the next DIFAT sector, so only the bytes before
    // them are entries.
    fat->AddDifatEntries(sector, 0, detector, *stream, header.GetSectorSize() - 4);
    current = BytesToUInt32(sector.data() + header.GetSectorSize() - 4);
  }
  fat->badSectors_ = detector.TakeBadSectors();
  return fat;
}

void TOle2FAT::AddDifatEntries(std::span<const uint8_t> bytes, int32_t from, TOleCycleDetector& detector,
                               plat::TStream& stream, int32_t to) {
  const int32_t perSector = header_->GetSectorSize() / 4;
  std::vector<uint8_t> sector(static_cast<size_t>(header_->GetSectorSize()));
  for (int32_t pos = from; pos + 4 <= to; pos += 4) {
    const uint32_t entry = BytesToUInt32(bytes.data() + pos);
    // End of chain stops this block, and later entries in it are not read.
    if (entry == ENDOFCHAIN) return;
    // Entries past what the stream can hold would describe no sector.
    if (Count() >= maxEntries_) return;
    if (entry == FREESECT) {
      // Keeps the table positions of the slots that follow.
      AddRepeated(FREESECT, perSector);
      continue;
    }
    if (entry > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    Ole2ReadAt(stream, header_->SectorPosition(entry), sector);
    AddFatSector(sector, detector);
  }
}

void TOle2FAT::AddFatSector(std::span<const uint8_t> bytes, TOleCycleDetector& detector) {
  for (size_t pos = 0; pos + 4 <= bytes.size(); pos += 4) {
    const uint32_t value = BytesToUInt32(bytes.data() + pos);
    // Add returns the new entry's position, which is the sector whose successor is value.
    detector.Check(value, Add(value));
  }
}

int32_t TOle2FAT::EntryShift() const { return header_->GetSectorShift() - 2; }

// Raises unless a chain of the given length from start stays inside the table, visits no sector
// twice and meets no bad sector before its last one, whose own entry is not followed. Example:
// length 3 from 10 with 10→11 and 11→12 visits 10, 11, 12 and returns without reading entry 12.
void CheckChainHolds(const TuList<uint32_t>& table, const TSectorSet* badSectors, uint32_t start, int64_t sectors) {
  if (sectors <= 0) return;
  if (sectors > table.Count()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  std::vector<bool> visited(static_cast<size_t>(table.Count()), false);
  uint32_t sector = start;
  for (int64_t i = 0;; ++i) {
    if (sector >= visited.size() || visited[sector]) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    visited[sector] = true;
    if (i + 1 == sectors) return;
    if (badSectors && badSectors->count(sector) != 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    sector = table.GetItem(static_cast<int32_t>(sector));
  }
}

uint32_t TOle2FAT::NextSector(uint32_t sector) const {
  if (badSectors_ && badSectors_->count(sector) != 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return Entry(sector);
}

// Counts the links from sector onwards that each go to the next sector number, up to limit,
// stopping at the table end or at a bad sector on either side. Example: 7→8, 8→9, 9→end of chain
// gives 2 for sector 7.
uint32_t TOle2FAT::ConsecutiveAfter(uint32_t sector, uint32_t limit) const {
  uint32_t n = 0;
  for (uint32_t s = sector; n < limit; ++s, ++n) {
    if (s >= static_cast<uint32_t>(Count()) || Entry(s) != s + 1) break;
    if (badSectors_ && (badSectors_->count(s) != 0 || badSectors_->count(s + 1) != 0)) break;
  }
  return n;
}

uint32_t TOle2FAT::SectorAt(int64_t index, uint32_t start) {
  int64_t sector = start;
  int64_t steps = index;
  // Resumes from the last answer when the start is the same and the index is not behind it: with
  // index 3 cached at sector 40, index 5 takes two steps from 40.
  if (cacheStart_ == static_cast<int64_t>(start) && index >= cacheIndex_ && cacheIndex_ >= 0) {
    sector = cacheSector_;
    steps = index - cacheIndex_;
  }
  for (int64_t i = 0; i < steps; ++i) sector = Entry(static_cast<uint32_t>(sector));
  cacheStart_ = start;
  cacheIndex_ = index;
  cacheSector_ = sector;
  return static_cast<uint32_t>(sector);
}

std::unique_ptr<TOle2MiniFAT> TOle2MiniFAT::Load(const TOle2Header& header, plat::TStream* stream,
                                                 const TOle2FAT& fat) {
  auto table = std::make_unique<TOle2MiniFAT>(header);
  if (stream == nullptr) return table;
  CheckSectorCount(header, header.MiniFatSectorCount());
  const auto size =
      static_cast<int32_t>((static_cast<int64_t>(header.MiniFatSectorCount()) << (header.GetSectorShift() - 2)) + 16);
  table->SetCapacity(size);
  // With no header, no sector starts out referenced.
  TOleCycleDetector detector(size, nullptr);
  std::vector<uint8_t> sector(static_cast<size_t>(header.GetSectorSize()));
  uint32_t current = header.FirstMiniFatSector();
  for (uint32_t i = 0; i < header.MiniFatSectorCount(); ++i) {
    if (current == ENDOFCHAIN) throw plat::Exception(DzvGetXlsMessage(XlsMsg::ErrExcelInvalid));
    if (current > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    Ole2ReadAt(*stream, header.SectorPosition(current), sector);
    table->AddSector(sector, detector);
    // A bad sector in the big table raises here.
    current = fat.NextSector(current);
  }
  table->badSectors_ = detector.TakeBadSectors();
  return table;
}

void TOle2MiniFAT::AddSector(std::span<const uint8_t> bytes, TOleCycleDetector& detector) {
  for (size_t pos = 0; pos + 4 <= bytes.size(); pos += 4) {
    const uint32_t value = BytesToUInt32(bytes.data() + pos);
    detector.Check(value, Add(value));
  }
}

uint32_t TOle2MiniFAT::NextSector(uint32_t miniSector) const {
  if (badSectors_ && badSectors_->count(miniSector) != 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return GetItem(static_cast<int32_t>(miniSector));
}

uint32_t TOle2MiniFAT::SectorAt(int64_t index, uint32_t start) const {
  uint32_t sector = start;
  // There is no cache here, so each call walks index steps from start.
  for (int64_t i = 0; i < index; ++i) sector = GetItem(static_cast<int32_t>(sector));
  return sector;
}

}  // namespace dzv
