// Writing new compound files: the copy with one stream replaced, the
// record writer operations on that stream, and storage extraction.
//
// A rewritten file is laid out as: header; for each source directory
// sector, the large streams and the mini stream whose entries it holds,
// then the directory sector itself; the mini FAT sectors; the new stream;
// the DIFAT sectors; the FAT sectors.

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/core/ByteRoutines.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/BufferedStream.h"
#include "engine/containers/Ole2Directory.h"
#include "engine/containers/Ole2Fat.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/Ole2Header.h"
#include "engine/containers/Ole2Io.h"
#include "engine/containers/SectorBuffer.h"

namespace dzv {

namespace {

// Raises EDudoZovException with the given text, marked as an assertion failure.
[[noreturn]] void AssertionFailure(const char* what) {
  throw EDudoZovException(plat::FromUtf8(std::string(what) + " (Assertion failure)"));
}

// b must be positive: CeilDiv(1000, 512) = 2.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// These are the counts of FAT and DIFAT sectors that ComputeFatLayout settles on.
struct TFatLayout {
  int64_t FatSectors = 0;    // Q
  int64_t DifatSectors = 0;  // D
};

// FAT and DIFAT sizes for F table entries and S more sectors: the FAT must
// also describe the DIFAT sectors and itself.
TFatLayout ComputeFatLayout(int64_t f, int64_t s, int64_t perSector) {
  // This is a fixed point: the FAT needs an entry for each of its own sectors, so q grows until
  // ceil((n + q) / perSector) stops changing. For example, f = 1000, s = 10 and 128 entries a
  // sector give ceil(1010/128) = 8, then ceil(1018/128) = 8, so q = 8.
  TFatLayout layout;
  while (true) {
    const int64_t n = f + s + layout.DifatSectors;
    int64_t q = CeilDiv(n, perSector);
    while (true) {
      const int64_t next = CeilDiv(n + q, perSector);
      if (next == q) break;
      q = next;
    }
    layout.FatSectors = q;
    // Past the header's DIFAT slots, each DIFAT sector lists perSector - 1 FAT sectors, because
    // its last slot links on, so d rounds the rest up. DIFAT sectors need FAT entries too, hence
    // the outer loop until d stops changing.
    const int64_t d = q > TOle2Header::kDifatInHeader ? (q - TOle2Header::kDifatInHeader - 1) / (perSector - 1) + 1
                                                      : layout.DifatSectors;
    if (d == layout.DifatSectors) return layout;
    layout.DifatSectors = d;
  }
}

// n entries, each naming the following sector, the last ENDOFCHAIN.
void AppendChain(TuList<uint32_t>& table, int64_t n) {
  // New entries are numbered after the table's current count, so the n sectors must have been
  // written right after those already counted. For example, a 5-entry table with n = 3 adds
  // entries 5, 6 and 7 holding 6, 7 and ENDOFCHAIN; n = 0 adds nothing.
  for (int64_t i = 0; i < n; ++i) {
    const int32_t count = table.Count();
    table.Add(i + 1 == n ? ENDOFCHAIN : static_cast<uint32_t>(count + 1));
  }
}

// Header block, DIFAT and FAT of a file whose table holds every sector
// written so far and streamSectors more that follow them as one chain.
void WriteAllocation(TOle2Header& header, plat::TStream& stream, const TuList<uint32_t>& table, int64_t streamSectors) {
  const int64_t sectorSize = header.GetSectorSize();
  const int64_t perSector = sectorSize / 4;
  const int64_t f = table.Count();
  const TFatLayout layout = ComputeFatLayout(f, streamSectors, perSector);
  const int64_t q = layout.FatSectors;
  const int64_t d = layout.DifatSectors;
  // These sector numbers follow the f already written: the stream's s sectors, then d DIFAT
  // sectors, then q FAT sectors.
  const int64_t difatStart = f + streamSectors;
  const int64_t fatStart = difatStart + d;
  // Every one of those sector numbers must stay a regular sector number.
  if (fatStart + q > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);

  header.SetFatSectorCount(static_cast<uint32_t>(q));
  header.SetDifatSectorCount(static_cast<uint32_t>(d));
  header.SetFirstDifatSector(d == 0 ? ENDOFCHAIN : static_cast<uint32_t>(difatStart));
  // The header block is written over the zeroed placeholder at the file's start.
  stream.SetPosition(header.StartPosition);
  header.WriteTo(stream);

  std::vector<uint8_t> headerDifat(TOle2Header::kDifatBytes, 0xFF);
  // The header holds the first FAT sector numbers; unused slots keep the 0xFF fill.
  for (int64_t j = 0; j < std::min<int64_t>(q, TOle2Header::kDifatInHeader); ++j)
    BytesSetUInt32(headerDifat, 4 * j, static_cast<uint32_t>(fatStart + j));
  Ole2Write(stream, headerDifat);

  // The DIFAT goes right after the stream's sectors, so those must already be written to a whole
  // sector.
  stream.SetPosition(header.SectorPosition(static_cast<uint32_t>(difatStart)));
  std::vector<uint8_t> sector(static_cast<size_t>(sectorSize));
  for (int64_t k = 0; k < d; ++k) {
    std::fill(sector.begin(), sector.end(), 0xFF);
    // Every DIFAT sector but the last is full, and the last lists the remainder. For example, with
    // 128 entries a sector and 130 FAT sectors beyond the header's slots, d = 2 and the last lists
    // (130 - 1) % 127 + 1 = 3.
    const int64_t used = k + 1 < d ? perSector - 1 : (q - TOle2Header::kDifatInHeader - 1) % (perSector - 1) + 1;
    for (int64_t j = 0; j < used; ++j)
      BytesSetUInt32(sector, 4 * j,
                     static_cast<uint32_t>(fatStart + TOle2Header::kDifatInHeader + k * (perSector - 1) + j));
    // The last slot links to the next DIFAT sector; FREESECT ends the chain.
    BytesSetUInt32(sector, sectorSize - 4, k + 1 < d ? static_cast<uint32_t>(difatStart + k + 1) : FREESECT);
    Ole2Write(stream, sector);
  }

  // The FAT image is whole sectors of 0xFF. Entries are put in sector order: the table, the stream
  // chain, the DIFAT marks, then the FAT's own marks, matching the layout above.
  std::vector<uint8_t> fat(static_cast<size_t>(q * sectorSize), 0xFF);
  size_t pos = 0;
  const auto put = [&](uint32_t v) {
    BytesSetUInt32(fat, static_cast<int64_t>(pos), v);
    pos += 4;
  };
  for (const uint32_t v : table) put(v);
  // Entry f + i - 1 names f + i: with f = 10 and 3 stream sectors, entries 10, 11 and 12 hold 11,
  // 12 and ENDOFCHAIN.
  for (int64_t i = 1; i <= streamSectors; ++i) put(i == streamSectors ? ENDOFCHAIN : static_cast<uint32_t>(f + i));
  for (int64_t i = 0; i < d; ++i) put(DIFSECT);
  for (int64_t i = 0; i < q; ++i) put(FATSECT);
  Ole2Write(stream, fat);
}

// Names of a directory tree: shorter first, then code unit by code unit
// after upper-casing each.
int32_t CompareNames(plat::UStringView a, plat::UStringView b) {
  // Length decides first, so AB sorts before ABC whatever the letters. Equal lengths compare
  // upper-cased units, so abc against ABD gives -1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    const char16_t x = CharToUpper(a[i]);
    const char16_t y = CharToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Marks the named entries (from entry 1 on; names compared exactly) and
// everything below them. Returns whether a named entry is black, which makes
// the output all black.
bool MarkDeletions(TDirEntryList& list, const std::vector<plat::UString>& deleteNames) {
  // Entry 0, the root, is never a candidate. An entry already deleted inside an earlier named
  // subtree is skipped.
  bool allBlack = false;
  for (int32_t i = 1; i < list.Count(); ++i) {
    TOneDirEntry& named = *list.GetItem(i);
    if (named.Deleted || std::find(deleteNames.begin(), deleteNames.end(), named.Name) == deleteNames.end()) continue;
    if (named.Colour == 1) allBlack = true;
    named.Deleted = true;
    // The walk starts at the named entry's child, so its subtree goes but its own Left and Right
    // siblings stay; RelinkTree hangs those back in.
    std::vector<uint32_t> stack{named.Child};
    // Seeding with the named entry makes a link back into it raise as a loop.
    std::unordered_set<uint32_t> visited{static_cast<uint32_t>(i)};
    while (!stack.empty()) {
      const uint32_t n = stack.back();
      stack.pop_back();
      if (n == NOSTREAM) continue;
      if (!visited.insert(n).second) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      TOneDirEntry& e = list.Entry(n);
      e.Deleted = true;
      stack.push_back(e.Child);
      stack.push_back(e.Right);
      stack.push_back(e.Left);
    }
  }
  return allBlack;
}

// The link that replaces a link to deleted entry x: its only subtree, or the
// leftmost entry of its right subtree with x's subtrees hung below it.
uint32_t UnlinkDeletedEntry(TDirEntryList& list, uint32_t x) {
  // This is binary-tree removal. For example, take x with Left L and Right R, and R's leftmost
  // entry M under P: P.Left takes M.Right, M.Right becomes R, M.Left becomes L, and the link now
  // points to M. When M is R itself, only M.Left changes.
  TOneDirEntry& deleted = list.Entry(x);
  if (deleted.Left == NOSTREAM) return deleted.Right;
  if (deleted.Right == NOSTREAM) return deleted.Left;
  uint32_t a = deleted.Right;
  uint32_t b = NOSTREAM;
  int32_t steps = 0;
  while (list.Entry(a).Left != NOSTREAM) {
    // A left chain longer than the list can only be a loop.
    if (++steps > list.Count()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    b = a;
    a = list.Entry(a).Left;
  }
  TOneDirEntry& successor = list.Entry(a);
  if (b != NOSTREAM) {
    list.Entry(b).Left = successor.Right;
    successor.Right = deleted.Right;
  }
  successor.Left = deleted.Left;
  return a;
}

// Takes the deleted entries out of the tree, depth first from the root.
void RelinkTree(TDirEntryList& list) {
  // Each stack item is one link slot to rewrite. The root's three slots start the walk, and entry
  // 0 is never treated as deleted.
  if (list.Count() == 0) return;
  enum Link { kLeft, kRight, kChild };
  struct Step {
    uint32_t entry;
    Link link;
  };
  const auto linkOf = [&](const Step& s) -> uint32_t& {
    TOneDirEntry& e = list.Entry(s.entry);
    return s.link == kLeft ? e.Left : s.link == kRight ? e.Right : e.Child;
  };
  std::vector<Step> stack{{0, kChild}, {0, kRight}, {0, kLeft}};
  std::unordered_set<uint32_t> visited{0};
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    uint32_t target = linkOf(step);
    int32_t steps = 0;
    // The replacement may itself be deleted, so unlinking repeats until the slot holds a live
    // entry or NOSTREAM. The step bound stops a loop.
    while (target != NOSTREAM && target != 0 && list.Entry(target).Deleted) {
      if (++steps > list.Count()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      target = UnlinkDeletedEntry(list, target);
    }
    linkOf(step) = target;
    if (target == NOSTREAM) continue;
    // A live entry reached twice means shared or looping links.
    if (!visited.insert(target).second) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    stack.push_back({target, kChild});
    stack.push_back({target, kRight});
    stack.push_back({target, kLeft});
  }
}

}  // namespace

// Only the root's child tree is searched, as a binary search tree ordered by CompareNames: smaller
// names go left, larger go right.
int64_t TOle2File::FindRootChild(plat::UStringView name, const std::vector<uint32_t>& chain) const {
  const int32_t perSector = header_->EntriesPerSector();
  std::vector<uint8_t> sector(static_cast<size_t>(header_->GetSectorSize()));
  // Reads the directory sector that holds an entry and answers the entry's byte offset in it. For
  // example, with 4 entries a sector, entry 9 lies in chain[2] at offset 1 * kDirEntrySize.
  const auto load = [&](uint32_t index) -> int32_t {
    const uint32_t s = index / static_cast<uint32_t>(perSector);
    if (s >= chain.size()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    ReadSourceSector(chain[s], sector);
    return static_cast<int32_t>(index % static_cast<uint32_t>(perSector)) * kDirEntrySize;
  };
  // With no directory sectors there is no root to start from.
  if (chain.empty()) return -1;
  uint32_t k = EntryChild(sector, load(0));
  std::unordered_set<uint32_t> visited;
  while (k != NOSTREAM) {
    if (!visited.insert(k).second) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    const int32_t offset = load(k);
    const int32_t c = CompareNames(name, EntryName(sector, offset));
    // A match that is a storage answers -1 as well.
    if (c == 0) return EntryType(sector, offset) == kEntryStream ? static_cast<int64_t>(k) : -1;
    k = c < 0 ? EntryLeft(sector, offset) : EntryRight(sector, offset);
  }
  return -1;
}

// Copies the sectors of a large stream to the end of out, appending their
// chain to the new table, and answers the new start (ENDOFCHAIN when nothing
// was copied). No more of the chain is followed than the size needs. With a
// base position, each sector must land right after the ones before it.
uint32_t TOle2File::CopyChain(uint32_t start, int64_t size, TOle2FAT& table, plat::TStream& out,
                              int64_t basePosition) const {
  const int64_t sectorSize = header_->GetSectorSize();
  // A size that would need more sectors than the source holds is rejected before copying.
  if (size > header_->SectorsInStream() * sectorSize) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  std::vector<uint8_t> data(static_cast<size_t>(sectorSize));
  uint32_t newStart = ENDOFCHAIN;
  int64_t copied = 0;
  while (start != ENDOFCHAIN && copied < size) {
    ReadSourceSector(start, data);
    const int32_t count = table.Count();
    // New sector numbers are table indices, since the destination's sectors follow the header
    // block in table order.
    if (copied == 0) newStart = static_cast<uint32_t>(count);
    Ole2Write(out, data);
    // After writing, out must hold the header block plus count + 1 sectors. For example, count 4
    // with 512-byte sectors requires 512 + 5 * 512 = 3072 bytes past the base. A base of -1 skips
    // this check.
    if (basePosition >= 0 &&
        out.Position() - basePosition != sectorSize + (static_cast<int64_t>(count) + 1) * sectorSize)
      AssertionFailure("New Stream IO Error");
    copied += sectorSize;
    start = fat_->NextSector(start);
    // The copy ends at the source chain's end or once size is covered, whichever comes first, so
    // extra sectors of a longer chain are left out.
    table.Add(start == ENDOFCHAIN || copied >= size ? ENDOFCHAIN : static_cast<uint32_t>(count + 1));
  }
  return newStart;
}

void TOle2File::PrepareForWrite(plat::TStream& destination, plat::UStringView streamName,
                                const std::vector<plat::UString>& deleteNames) {
  // A writer runs once per object, and only from a compound file.
  if (writeMode_ || notOle2_) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {u""});
  auto header = std::make_unique<TOle2Header>(*header_);
  auto table = std::make_unique<TOle2FAT>(*header);
  // Any read selection is dropped. The source is still read below through the old tables.
  selectedEntry_.reset();
  position_ = 0;
  readWindowEnd_ = -1;

  const int64_t sectorSize = header_->GetSectorSize();
  auto out = std::make_unique<TBufferedWriteStream>(destination);
  const int64_t destStart = out->Position();
  const std::vector<uint32_t> chain = DirectoryChain();

  std::unique_ptr<TDirEntryList> list;
  bool allBlack = false;
  // Deletions are decided on the whole tree first. The relinked Left, Right and Child values then
  // replace those of each written entry.
  if (!deleteNames.empty()) {
    list = ReadDirectoryList(false);
    allBlack = MarkDeletions(*list, deleteNames);
    RelinkTree(*list);
  }
  // The stream to write must be a top-level stream of the source.
  const int64_t target = FindRootChild(streamName, chain);
  if (target < 0) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {u""});

  // The header sector is written last; zeros hold its place.
  Ole2WriteFill(*out, 0, sectorSize);

  std::vector<uint8_t> directory(static_cast<size_t>(sectorSize));
  std::vector<uint8_t> data(static_cast<size_t>(sectorSize));

  // Writes one sector of a chain built as it goes: ENDOFCHAIN in the table,
  // linked from the chain's previous sector. Answers its sector number.
  const auto writeLinked = [&](std::span<const uint8_t> bytes, int64_t& previous) {
    // A sector's number is the table count before its entry is added, which matches its place
    // after the header block.
    const int32_t sector = table->Count();
    Ole2Write(*out, bytes);
    table->Add(ENDOFCHAIN);
    if (previous >= 0) table->SetItem(static_cast<int32_t>(previous), static_cast<uint32_t>(sector));
    previous = sector;
    return static_cast<uint32_t>(sector);
  };

  std::unique_ptr<TOle2Directory> selected;
  int64_t selectedPosition = -1;
  int64_t index = 0;
  int64_t previousDirectory = -1;
  for (const uint32_t source : chain) {
    // Large streams named in a directory sector are copied before that sector is written, so its
    // entries can carry their new start sectors.
    ReadSourceSector(source, directory);
    int32_t targetOffset = -1;
    for (int32_t offset = 0; offset < sectorSize; offset += kDirEntrySize, ++index) {
      // When a deleted entry was black, every written entry is made black.
      if (allBlack) SetEntryColour(directory, offset, 1);
      if (list) {
        const TOneDirEntry& e = list->Entry(static_cast<uint32_t>(index));
        if (e.Deleted) {
          // A deleted entry's slot is cleared in place, so the other entries keep their numbers.
          ClearEntry(directory, offset);
          continue;
        }
        SetEntryLeft(directory, offset, e.Left);
        SetEntryRight(directory, offset, e.Right);
        SetEntryChild(directory, offset, e.Child);
      }
      // The target stream's entry is written empty. FinishWrite later writes its final start and
      // size at selectedPosition.
      if (index == target) {
        SetEntryStartSector(directory, offset, ENDOFCHAIN);
        SetEntrySize(directory, offset, 0);
        selected = std::make_unique<TOle2Directory>(std::span<const uint8_t>(directory.data() + offset, kDirEntrySize));
        targetOffset = offset;
      } else if (index == 0 || (EntryType(directory, offset) == kEntryStream &&
                                EntrySize(directory, offset) >= header_->GetMiniStreamCutoff())) {
        SetEntryStartSector(
            directory, offset,
            CopyChain(EntryStartSector(directory, offset), EntrySize(directory, offset), *table, *out, destStart));
      }
    }
    // The directory sector is written next at the current output position, so this is where the
    // target entry will lie.
    if (targetOffset >= 0) selectedPosition = out->Position() + targetOffset;
    const bool first = previousDirectory < 0;
    const uint32_t written = writeLinked(directory, previousDirectory);
    if (first) header->SetFirstDirectorySector(written);
  }

  // The mini FAT sectors, unchanged: small streams keep their mini sectors.
  header->SetFirstMiniFatSector(ENDOFCHAIN);
  int64_t previousMini = -1;
  int64_t steps = 0;
  // The mini FAT chain comes from the source tables, its steps bounded by the FAT's size.
  for (uint32_t m = header_->FirstMiniFatSector(); m != ENDOFCHAIN; m = fat_->NextSector(m)) {
    if (++steps > fat_->Count()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    ReadSourceSector(m, data);
    const bool first = previousMini < 0;
    const uint32_t written = writeLinked(data, previousMini);
    if (first) header->SetFirstMiniFatSector(written);
  }

  header->StartPosition = destStart;
  // The new stream must start exactly at the sector the table would number next. FinishWrite's
  // allocation chains it from there.
  if (out->Position() != header->SectorPosition(static_cast<uint32_t>(table->Count())))
    AssertionFailure("New Stream IO Error");
  selected->SetStartSector(static_cast<uint32_t>(table->Count()));
  selected->StreamSize = 0;

  // Write mode from here on; the source can no longer be read.
  miniFat_.reset();
  rootEntry_.reset();
  // The new table replaces the FAT. Later writes only append stream sectors, which WriteAllocation
  // chains at the end.
  fat_ = std::move(table);
  header_ = std::move(header);
  writer_ = out.get();
  // Assigning held_ destroys the read wrapper, and stream_ then points at the destination.
  held_ = std::move(out);
  stream_ = held_.get();
  sectorBuffer_ = std::make_unique<TSectorBuffer>(*header_, *stream_);
  selectedEntry_ = std::move(selected);
  readWindowEnd_ = -1;
  selectedEntryDestPosition_ = selectedPosition;
  writeMode_ = true;
}

void TOle2File::FinishWrite() {
  // finished_ is set before any writing, so the destructor does not retry after a failure partway.
  if (!writeMode_ || finished_) return;
  finished_ = true;
  const int64_t sectorSize = header_->GetSectorSize();
  // The new stream always lives in the FAT, never in the mini stream.
  const auto cutoff = static_cast<int64_t>(header_->GetMiniStreamCutoff());
  // Short streams are padded with zeros up to the cutoff. For example, a cutoff of 4096 with 1000
  // bytes written adds 3096 zeros, for a size of 4096.
  if (selectedEntry_->StreamSize < cutoff) {
    const std::vector<uint8_t> zeros(static_cast<size_t>(cutoff - selectedEntry_->StreamSize), 0);
    Append(zeros.data(), static_cast<int64_t>(zeros.size()));
  }
  const int64_t size = selectedEntry_->StreamSize;
  // Pads to a whole sector: 5000 bytes with 512-byte sectors add (512 - 392) % 512 = 120 zeros,
  // and an exact multiple adds none.
  Ole2WriteFill(*stream_, 0, (sectorSize - size % sectorSize) % sectorSize);

  // Counts whole sectors: ((5000 - 1) >> 9) + 1 = 10.
  const int64_t sectors = size == 0 ? 0 : ((size - 1) >> header_->GetSectorShift()) + 1;
  if (sectors == 0) selectedEntry_->SetStartSector(ENDOFCHAIN);
  // The entry is rewritten in its directory sector with the final size and start.
  stream_->SetPosition(selectedEntryDestPosition_);
  selectedEntry_->WriteTo(*stream_);
  WriteAllocation(*header_, *stream_, *fat_, sectors);
  writer_->FlushBuffer();
}

void TOle2File::ExtractStorage(plat::UStringView path, plat::TStream& target) {
  // Nothing is written when there is no compound file or the path names no entry.
  if (notOle2_) return;
  CheckReadMode(u"");
  selectedEntry_.reset();
  position_ = 0;
  readWindowEnd_ = -1;
  const auto list = ReadDirectoryList(true);
  const int64_t found = FindEntryByPath(path, *list);
  if (found < 0) return;
  TOneDirEntry& storage = list->Entry(static_cast<uint32_t>(found));
  if (storage.ObjectType != kEntryStorage) AssertionFailure("This method must be called only for a directory");

  const int64_t sectorSize = header_->GetSectorSize();
  const int32_t miniShift = header_->GetMiniSectorShift();
  const int64_t miniSize = header_->GetMiniSectorSize();
  const int64_t miniPerSector = sectorSize / miniSize;
  const int32_t perSector = header_->EntriesPerSector();
  // The copied header keeps the source's sector sizes; its chain starts and counts are set below.
  auto header = std::make_unique<TOle2Header>(*header_);
  TOle2FAT table(*header);
  std::vector<uint32_t> miniTable;
  plat::TBytes miniStream;

  TBufferedWriteStream destination(target);
  header->StartPosition = destination.Position();
  // Zeros hold the header block's place until WriteAllocation fills it.
  Ole2WriteFill(destination, 0, sectorSize);
  // The new root starts as a copy of the source root. Its mini stream start, size and child are
  // replaced below.
  auto root = std::make_unique<TOle2Directory>(std::span<const uint8_t>(rootEntry_->Bytes(), kDirEntrySize));

  // Appends the mini sectors of a small stream to the new mini stream; no
  // more of its chain is taken than its size needs.
  const auto copyMini = [&](TOle2Directory& entry) {
    // Mini sectors are appended in chain order, so the new chain runs through consecutive mini
    // numbers from the current mini table size.
    const int64_t needed = CeilDiv(entry.StreamSize, miniSize);
    uint32_t mini = entry.StartSector();
    entry.SetStartSector(ENDOFCHAIN);
    std::vector<uint8_t> piece(static_cast<size_t>(miniSize));
    for (int64_t k = 0; k < needed && mini != ENDOFCHAIN; ++k) {
      if (k == 0) entry.SetStartSector(static_cast<uint32_t>(miniTable.size()));
      const uint32_t sector = MiniSectorHome(mini);
      Ole2ReadAt(*stream_,
                 header_->SectorPosition(sector) + ((static_cast<int64_t>(mini) % miniPerSector) << miniShift), piece);
      miniStream.insert(miniStream.end(), piece.begin(), piece.end());
      // After the last piece needed, the chain ends even if the source's chain goes on.
      mini = k + 1 < needed ? miniFat_->NextSector(mini) : ENDOFCHAIN;
      // Before the push, the table size is this entry's index, so size + 1 names the next entry.
      miniTable.push_back(mini == ENDOFCHAIN ? ENDOFCHAIN : static_cast<uint32_t>(miniTable.size() + 1));
    }
  };

  // Every entry below the storage, made black, its stream copied; visited
  // self, left, right, child. The storage's own siblings stay out.
  {
    std::vector<uint32_t> stack{static_cast<uint32_t>(found)};
    std::unordered_set<uint32_t> visited;
    while (!stack.empty()) {
      const uint32_t n = stack.back();
      stack.pop_back();
      if (n == NOSTREAM) continue;
      // Reaching the root below the storage can only be a loop.
      if (!visited.insert(n).second || n == 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      TOneDirEntry& e = list->Entry(n);
      e.Directory->SetColour(1);
      // The storage itself carries no stream; only entries under it are copied.
      if (e.ObjectType == kEntryStream && n != static_cast<uint32_t>(found)) {
        if (static_cast<uint64_t>(e.Directory->StreamSize) >= header_->GetMiniStreamCutoff())
          e.Directory->SetStartSector(
              CopyChain(e.Directory->StartSector(), e.Directory->StreamSize, table, destination, -1));
        else
          copyMini(*e.Directory);
      }
      stack.push_back(e.Child);
      // The storage's own Left and Right are its siblings in the source, so they are not part of
      // the copy.
      if (n != static_cast<uint32_t>(found)) {
        stack.push_back(e.Right);
        stack.push_back(e.Left);
      }
    }
  }

  // The new mini stream.
  const auto miniCount = static_cast<int64_t>(miniTable.size());
  if (miniCount == 0) {
    root->SetStartSector(ENDOFCHAIN);
    root->StreamSize = 0;
  } else {
    root->SetStartSector(static_cast<uint32_t>(table.Count()));
    root->StreamSize = static_cast<int64_t>(miniStream.size());
    Ole2Write(destination, miniStream);
    // The mini stream fills whole sectors: 10 mini sectors at 8 a sector take 2 sectors, so 640
    // bytes are padded to 1024.
    const int64_t sectors = CeilDiv(miniCount, miniPerSector);
    Ole2WriteFill(destination, 0, sectors * sectorSize - static_cast<int64_t>(miniStream.size()));
    AppendChain(table, sectors);
  }

  // The mini FAT; without small streams there is none.
  if (miniCount == 0) {
    header->SetFirstMiniFatSector(ENDOFCHAIN);
    header->SetMiniFatSectorCount(0);
  } else {
    // Each entry takes four bytes, rounded up to whole sectors; unused entries stay 0xFF.
    std::vector<uint8_t> bytes(static_cast<size_t>(CeilDiv(miniCount * 4, sectorSize) * sectorSize), 0xFF);
    for (int64_t i = 0; i < miniCount; ++i) BytesSetUInt32(bytes, 4 * i, miniTable[static_cast<size_t>(i)]);
    header->SetFirstMiniFatSector(static_cast<uint32_t>(table.Count()));
    header->SetMiniFatSectorCount(static_cast<uint32_t>(static_cast<int64_t>(bytes.size()) / sectorSize));
    Ole2Write(destination, bytes);
    AppendChain(table, static_cast<int64_t>(bytes.size()) / sectorSize);
  }

  // The directory: the root, then the storage's entries numbered in post
  // order (child subtree, left subtree, right subtree, the entry itself).
  const int64_t rootPosition = destination.Position();
  // The root goes out first, as entry 0. Its child link is known only after the tree is written,
  // so it is rewritten at rootPosition.
  root->WriteTo(destination);
  header->SetFirstDirectorySector(static_cast<uint32_t>(table.Count()));
  // Post order writes each subtree before its own top, so when a frame resumes, counter - 1
  // numbers the top of the subtree just written. For example, with child A that has left B: B is
  // written as 1, then A with Left 1 as 2, and the root's child becomes 2.
  uint32_t counter = 1;
  struct Frame {
    uint32_t node;
    int stage;
  };
  std::vector<Frame> frames;
  if (storage.Child != NOSTREAM) frames.push_back({storage.Child, 0});
  while (!frames.empty()) {
    const size_t top = frames.size() - 1;
    TOneDirEntry& e = list->Entry(frames[top].node);
    // stage counts the frame's resumptions: 0 descends into the child tree, 1 into the left, 2
    // into the right, and 3 writes the entry.
    const int stage = frames[top].stage++;
    if (stage == 0) {
      if (e.Child != NOSTREAM) frames.push_back({e.Child, 0});
    } else if (stage == 1) {
      if (e.Child != NOSTREAM) e.Directory->SetChild(counter - 1);
      if (e.Left != NOSTREAM) frames.push_back({e.Left, 0});
    } else if (stage == 2) {
      if (e.Left != NOSTREAM) e.Directory->SetLeft(counter - 1);
      if (e.Right != NOSTREAM) frames.push_back({e.Right, 0});
    } else {
      if (e.Right != NOSTREAM) e.Directory->SetRight(counter - 1);
      e.Directory->WriteTo(destination);
      ++counter;
      frames.pop_back();
    }
  }
  std::vector<uint8_t> empty(kDirEntrySize);
  ClearEntry(empty, 0);
  // Empty entries fill the last directory sector: with 4 entries a sector, counter 6 adds 2,
  // making 2 sectors.
  for (int64_t i = counter % perSector; i != 0 && i < perSector; ++i) Ole2Write(destination, empty);
  const int64_t directorySectors = CeilDiv(counter, perSector);
  AppendChain(table, directorySectors);
  const int64_t end = destination.Position();
  destination.SetPosition(rootPosition);
  // The top of the storage's child tree was the last entry written, numbered counter - 1.
  root->SetChild(storage.Child == NOSTREAM ? NOSTREAM : counter - 1);
  root->WriteTo(destination);
  destination.SetPosition(end);
  // Version 3 files leave the count 0; 4096-byte sector files must give it.
  header->SetDirectorySectorCount(sectorSize == 512 ? 0 : static_cast<uint32_t>(directorySectors));

  // No stream sectors follow the table here; every sector was written through it.
  WriteAllocation(*header, destination, table, 0);
  destination.FlushBuffer();
}

// IDataStream.

void TOle2File::CheckWriteMode() const {
  // Record writes are allowed only after PrepareForWrite.
  if (!writeMode_) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {u""});
}

// Encryption applies only when the encryption data has an engine.
bool TOle2File::Encrypting() const { return encryption_ && encryption_->Engine; }

void TOle2File::Append(const uint8_t* bytes, int64_t count) {
  if (count <= 0) return;
  Ole2Write(*stream_, std::span<const uint8_t>(bytes, static_cast<size_t>(count)));
  // StreamSize counts the bytes written. GetPosition reports it, and the encryption calls take it
  // as the position.
  selectedEntry_->StreamSize += count;
}

void TOle2File::WriteRecordHeader(uint16_t id, uint16_t size) {
  if (!selectedEntry_) return;
  CheckWriteMode();
  // Writes the record id, then the size, low byte first. The header itself is never encrypted; its
  // size is kept for encrypting the record's data.
  const uint8_t bytes[4] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(size),
                            static_cast<uint8_t>(size >> 8)};
  encryption_->RecordSize = size;
  Append(bytes, 4);
}

void TOle2File::WriteRow(int32_t row) {
  // The row is range-checked for BIFF8 before it is cut to 16 bits.
  CheckBiff8Row(row);
  WriteUInt16(static_cast<uint16_t>(row));
}

void TOle2File::WriteCol(int32_t col) {
  CheckBiff8Col(col);
  WriteUInt16(static_cast<uint16_t>(col));
}

void TOle2File::WriteColByte(int32_t col) {
  CheckBiff8Col(col);
  // The byte goes through WriteBytes, so it is encrypted when encryption is on.
  WriteBytes(plat::TBytes{static_cast<uint8_t>(col)}, 1);
}

void TOle2File::WriteByte(uint8_t value) {
  if (!selectedEntry_) return;
  CheckWriteMode();
  // The position passed is the stream size before this byte.
  if (Encrypting()) value = encryption_->Engine->EncryptByte(value, encryption_->RecordSize, GetPosition());
  Append(&value, 1);
}

void TOle2File::WriteUInt16(uint16_t value) {
  if (!selectedEntry_) return;
  CheckWriteMode();
  if (Encrypting()) value = encryption_->Engine->EncryptWord(value, encryption_->RecordSize, GetPosition());
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Append(bytes, 2);
}

void TOle2File::WriteUInt32(uint32_t value) {
  if (!selectedEntry_) return;
  CheckWriteMode();
  if (Encrypting()) value = encryption_->Engine->EncryptDWord(value, encryption_->RecordSize, GetPosition());
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Append(bytes, 4);
}

void TOle2File::WriteInt32(int32_t value) { WriteUInt32(static_cast<uint32_t>(value)); }

void TOle2File::WriteBuffer(const void* buffer, int32_t count) {
  if (!selectedEntry_ || count <= 0) return;
  CheckWriteMode();
  if (!Encrypting()) {
    Append(static_cast<const uint8_t*>(buffer), count);
    return;
  }
  constexpr int32_t kLocal = 21;
  // Encrypted copies use a fixed 21-byte local buffer, so a longer encrypted buffer raises.
  if (count > kLocal) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  uint8_t local[kLocal];
  std::memcpy(local, buffer, static_cast<size_t>(count));
  encryption_->Engine->EncryptInPlace(local, count, encryption_->RecordSize, GetPosition());
  Append(local, count);
}

void TOle2File::WriteBytes(const plat::TBytes& bytes, int32_t count) { WriteBytesRange(bytes, 0, count); }

void TOle2File::WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) {
  if (!selectedEntry_ || count <= 0) return;
  CheckWriteMode();
  if (offset < 0 || static_cast<int64_t>(offset) + count > static_cast<int64_t>(bytes.size()))
    throw plat::ERangeError("Range check error");
  if (!Encrypting()) {
    Append(bytes.data() + offset, count);
    return;
  }
  // The engine's result is indexed like the input, so the same offset is read from it once its
  // length is checked.
  const plat::TBytes encrypted =
      encryption_->Engine->Encrypt(bytes, offset, encryption_->RecordSize, count, GetPosition());
  if (static_cast<int64_t>(offset) + count > static_cast<int64_t>(encrypted.size()))
    throw plat::ERangeError("Range check error");
  Append(encrypted.data() + offset, count);
}

void TOle2File::WriteRawBytes(const plat::TBytes& bytes, int32_t count) { WriteRawBytesRange(bytes, 0, count); }

void TOle2File::WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) {
  if (!selectedEntry_ || count <= 0) return;
  CheckWriteMode();
  if (offset < 0 || static_cast<int64_t>(offset) + count > static_cast<int64_t>(bytes.size()))
    throw plat::ERangeError("Range check error");
  // Raw bytes are never encrypted.
  Append(bytes.data() + offset, count);
}

plat::TBytes RewriteOle2Stream(const plat::TBytes& file, plat::UStringView streamName, const plat::TBytes& data) {
  plat::TMemoryStream input(file);
  plat::TMemoryStream output;
  // The source is read from memory and the new file is written to memory. No entries are deleted,
  // and the data is written unencrypted.
  TOle2File ole(input);
  ole.PrepareForWrite(output, streamName, {});
  ole.WriteRawBytes(data, static_cast<int32_t>(data.size()));
  // Calling FinishWrite here lets its errors reach the caller; the destructor then has nothing to
  // do.
  ole.FinishWrite();
  return std::move(output.Bytes());
}

}  // namespace dzv
