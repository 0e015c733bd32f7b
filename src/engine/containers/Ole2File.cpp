// Opening a compound file and reading its streams.

#include "engine/containers/Ole2File.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/containers/BufferedStream.h"
#include "engine/containers/Ole2Directory.h"
#include "engine/containers/Ole2Fat.h"
#include "engine/containers/Ole2Header.h"
#include "engine/containers/Ole2Io.h"
#include "engine/containers/SectorBuffer.h"

namespace dzv {

// The caller's stream is read only through the buffered wrapper. The mini FAT's loader takes the
// loaded FAT, so the FAT must be loaded first, and the root entry is read before any stream can be
// selected.
TOle2File::TOle2File(plat::TStream& stream, bool allowNotOle2)
    : held_(std::make_unique<TBufferedReadStream>(stream)),
      stream_(held_.get()),
      encryption_(std::make_unique<TEncryptionData>()) {
  const int64_t start = stream_->Position();
  header_ = std::make_unique<TOle2Header>(*stream_, allowNotOle2);
  if (header_->NotOle2) {
    notOle2_ = true;
    // The caller's own stream is put back, not the wrapper, so the caller reads the non-compound
    // data from where it started.
    stream.SetPosition(start);
    return;
  }
  fat_ = TOle2FAT::Load(*header_, stream_);
  miniFat_ = TOle2MiniFAT::Load(*header_, stream_, *fat_);
  ReadRootEntry();
  sectorBuffer_ = std::make_unique<TSectorBuffer>(*header_, *stream_);
}

TOle2File::~TOle2File() {
  // Read mode, or a write already finished, leaves nothing to complete.
  if (!writeMode_ || finished_) return;
  try {
    FinishWrite();
  } catch (...) {
    // A destructor cannot report; callers that need to know call FinishWrite.
  }
}

void TOle2File::ReadRootEntry() {
  // The root is the first entry of the first directory sector. It is kept for the mini stream's
  // start sector and size, which small-stream reads and checks use.
  std::vector<uint8_t> sector(static_cast<size_t>(header_->GetSectorSize()));
  ReadSourceSector(header_->FirstDirectorySector(), sector);
  rootEntry_ = std::make_unique<TOle2Directory>(std::span<const uint8_t>(sector.data(), kDirEntrySize));
}

void TOle2File::ReadSourceSector(uint32_t sector, std::span<uint8_t> buffer) const {
  // Numbers above MAXREGSECT are chain markers, not sectors, so a chain that hands one over raises
  // instead of being read.
  if (sector > MAXREGSECT) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  Ole2ReadAt(*stream_, header_->SectorPosition(sector), buffer);
}

// The sectors of the directory chain in order. Stepping uses the bad-sector
// test, and the chain can be no longer than the table.
std::vector<uint32_t> TOle2File::DirectoryChain() const {
  std::vector<uint32_t> chain;
  uint32_t sector = header_->FirstDirectorySector();
  while (sector != ENDOFCHAIN) {
    // A chain longer than the table's entry count must repeat a sector, so raising here stops an
    // endless walk.
    if (static_cast<int64_t>(chain.size()) >= fat_->Count()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    chain.push_back(sector);
    sector = fat_->NextSector(sector);
  }
  return chain;
}

// Every slot of every directory sector becomes one list item, unused slots included, so an item's
// index is the entry number that Left, Right and Child links use. Without withObjects the parsed
// directory object is left null.
std::unique_ptr<TDirEntryList> TOle2File::ReadDirectoryList(bool withObjects) const {
  auto list = std::make_unique<TDirEntryList>();
  std::vector<uint8_t> sector(static_cast<size_t>(header_->GetSectorSize()));
  for (const uint32_t s : DirectoryChain()) {
    ReadSourceSector(s, sector);
    for (int32_t offset = 0; offset < header_->GetSectorSize(); offset += kDirEntrySize) {
      std::unique_ptr<TOle2Directory> directory;
      if (withObjects)
        directory = std::make_unique<TOle2Directory>(std::span<const uint8_t>(sector.data() + offset, kDirEntrySize));
      list->Add(std::make_unique<TOneDirEntry>(
          EntryName(sector, offset), std::move(directory), EntryType(sector, offset), EntryColour(sector, offset),
          EntryChild(sector, offset), EntryRight(sector, offset), EntryLeft(sector, offset)));
    }
  }
  return list;
}

// The first entry in directory order whose name matches gives the answer: its index, with entry
// filled. A result of -1 leaves entry untouched. The match may be a storage or the root as well as
// a stream.
int64_t TOle2File::FindEntryByName(plat::UStringView name, std::unique_ptr<TOle2Directory>& entry) const {
  std::vector<uint8_t> sector(static_cast<size_t>(header_->GetSectorSize()));
  int64_t index = 0;
  for (const uint32_t s : DirectoryChain()) {
    ReadSourceSector(s, sector);
    for (int32_t offset = 0; offset < header_->GetSectorSize(); offset += kDirEntrySize, ++index) {
      if (plat::SameText(EntryName(sector, offset), name)) {
        entry = std::make_unique<TOle2Directory>(std::span<const uint8_t>(sector.data() + offset, kDirEntrySize));
        return index;
      }
    }
  }
  return -1;
}

// Matches the path's components from the root: a matching node continues in
// its child tree with the next component; a node that does not match passes
// the same component to its left, then its right subtree.
int64_t TOle2File::FindEntryByPath(plat::UStringView path, const TDirEntryList& list) const {
  // Splitting starts at 1 to skip the leading character 0. For example, the path \0Root
  // Entry\0Workbook gives the components Root Entry and Workbook, and the search starts at node 0
  // with the first of them.
  if (path.empty() || list.Count() == 0) return -1;
  std::vector<plat::UString> components;
  size_t begin = 1;
  while (true) {
    const size_t end = path.find(u'\0', begin);
    components.emplace_back(path.substr(begin, end == plat::UStringView::npos ? plat::UStringView::npos : end - begin));
    if (end == plat::UStringView::npos) break;
    begin = end + 1;
  }

  struct Step {
    uint32_t node;
    size_t component;
  };
  std::vector<Step> stack{{0, 0}};
  std::unordered_set<uint32_t> visited;
  while (!stack.empty()) {
    const Step step = stack.back();
    stack.pop_back();
    if (step.node == NOSTREAM) continue;
    // In a proper tree each node is reached once. A second visit means the links loop or share a
    // node, so the file is rejected rather than walked forever.
    if (!visited.insert(step.node).second) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    const TOneDirEntry& entry = list.Entry(step.node);
    if (plat::SameText(entry.Name, components[step.component])) {
      if (step.component + 1 == components.size()) return step.node;
      stack.push_back({entry.Child, step.component + 1});
    } else if (step.node != 0) {
      stack.push_back({entry.Right, step.component});
      // Left is pushed last, so the left subtree is searched before the right.
      stack.push_back({entry.Left, step.component});
    }
  }
  return -1;
}

bool TOle2File::SelectStream(plat::UStringView name, bool noRaise) {
  if (writeMode_) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {plat::UString(name)});
  // The old selection, position and read window are dropped first, so a failed search leaves no
  // stream selected.
  selectedEntry_.reset();
  position_ = 0;
  readWindowEnd_ = -1;
  std::unique_ptr<TOle2Directory> entry;
  if (notOle2_) {
    // No compound file: nothing to select.
  } else if (name.empty() || name[0] != u'\0') {
    FindEntryByName(name, entry);
  } else {
    const auto list = ReadDirectoryList(true);
    const int64_t index = FindEntryByPath(name, *list);
    if (index >= 0) entry = std::move(list->Entry(static_cast<uint32_t>(index)).Directory);
  }
  if (!entry) {
    if (noRaise) return false;
    DzvRaiseXlsError(XlsMsg::ErrFileIsNotXls);
  }
  // Storages can be selected too. They skip the check and report a stream size of 0.
  if (entry->GetType() == kEntryStream) CheckStreamChain(*entry);
  selectedEntry_ = std::move(entry);
  return true;
}

// A stream may declare no more bytes than its own chain holds; mini streams
// also need the root's chain to hold the mini stream they live in.
void TOle2File::CheckStreamChain(const TOle2Directory& entry) {
  // This gives the sectors needed for size bytes, rounded up: 1000 bytes with shift 9 give (1000 +
  // 511) >> 9 = 2.
  const auto sectorsFor = [](int64_t size, int32_t shift) { return (size + (int64_t{1} << shift) - 1) >> shift; };
  const int32_t shift = header_->GetSectorShift();
  // Streams of at least the cutoff size live in FAT sectors. Smaller ones live in mini sectors
  // inside the root's mini stream.
  if (static_cast<uint64_t>(entry.StreamSize) >= header_->GetMiniStreamCutoff()) {
    CheckChainHolds(*fat_, fat_->BadSectors(), entry.StartSector(), sectorsFor(entry.StreamSize, shift));
    return;
  }
  // The root's chain is the same for every small stream, so it is checked once per file.
  if (!miniStreamChecked_) {
    CheckChainHolds(*fat_, fat_->BadSectors(), rootEntry_->StartSector(), sectorsFor(rootEntry_->StreamSize, shift));
    miniStreamChecked_ = true;
  }
  CheckChainHolds(*miniFat_, miniFat_->BadSectors(), entry.StartSector(),
                  sectorsFor(entry.StreamSize, header_->GetMiniSectorShift()));
}

int64_t TOle2File::GetStreamSize() const {
  if (!selectedEntry_ || selectedEntry_->GetType() != kEntryStream) return 0;
  return selectedEntry_->StreamSize;
}

void TOle2File::CheckReadMode(plat::UStringView name) const {
  if (writeMode_) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {plat::UString(name)});
}

void TOle2File::Read(plat::TBytes& buffer, int64_t count) {
  // Asking for more than the buffer holds raises before any byte is read or the position moves.
  if (count > static_cast<int64_t>(buffer.size())) throw plat::ERangeError("Range check error");
  Read(buffer.data(), count);
}

void TOle2File::ReadFromSectors(uint8_t* buffer, int64_t count) {
  // A zero or negative count, or no selection, reads nothing. The window is dropped because the
  // sector buffer is about to be reloaded.
  if (count <= 0 || !selectedEntry_) return;
  readWindowEnd_ = -1;
  CheckReadMode(u"");
  const int64_t size = GetStreamSize();
  // The error carries how many bytes the request runs past the stream's end.
  if (position_ + count > size) DzvRaiseXlsError(XlsMsg::ErrEofReached, {position_ + count - size});

  const int32_t shift = header_->GetSectorShift();
  const int32_t sectorSize = header_->GetSectorSize();
  int64_t done = 0;
  if (static_cast<uint64_t>(size) >= header_->GetMiniStreamCutoff()) {
    // SectorAt continues from its cached place when this read follows on along the same chain.
    uint32_t sector = fat_->SectorAt(position_ >> shift, selectedEntry_->StartSector());
    while (done < count) {
      // The sectors that follow in file order are read along, as far as the
      // stream's own chain goes on in sequence.
      uint32_t following = 0;
      // A sector already in the buffer is used as is. Otherwise up to MaxRun() - 1 following
      // sectors, which the chain also takes in file order, are loaded with it.
      if (!sectorBuffer_->Holds(sector))
        following = fat_->ConsecutiveAfter(sector, static_cast<uint32_t>(sectorBuffer_->MaxRun() - 1));
      sectorBuffer_->Load(sector, following);
      // Sector sizes are powers of two, so the mask gives the offset inside the sector.
      const auto offset = static_cast<int32_t>(position_ & (sectorSize - 1));
      const int64_t n = sectorBuffer_->CopyOut(buffer, count, sectorSize, count - done, offset, done);
      done += n;
      position_ += n;
      // The window covers the whole sector just read, in stream offsets. For example, with
      // 512-byte sectors, position 700 and all 100 bytes from that sector: offset 188, start 800 -
      // 100 - 188 = 512, end min(1024, size).
      readWindowStart_ = position_ - n - offset;
      readWindowEnd_ = std::min<int64_t>(readWindowStart_ + sectorSize, size);
      windowData_ = sectorBuffer_->Data();
      sector = fat_->NextSector(sector);
      // The window is kept only when the read ends in this sector; otherwise the next pass loads
      // another.
      if (done < count) readWindowEnd_ = -1;
    }
    return;
  }

  const int32_t miniShift = header_->GetMiniSectorShift();
  const int32_t miniSize = header_->GetMiniSectorSize();
  // This is the count of mini sectors per sector, as a power of two. With shifts 9 and 6 it is 3,
  // so a sector holds eight mini sectors.
  const int32_t ratio = shift - miniShift;
  uint32_t mini = miniFat_->SectorAt(position_ >> miniShift, selectedEntry_->StartSector());
  uint32_t sector = MiniSectorHome(mini);
  // Small-stream reads never set the window, so ReadInPlace answers null and Eof falls back to the
  // stream size for them.
  while (true) {
    sectorBuffer_->Load(sector);
    // This is the byte offset of the mini sector inside its home sector: mini 11 with ratio 3 and
    // mini shift 6 gives (11 & 7) << 6 = 192. CopyOut stops at base + miniSize, the end of that
    // mini sector.
    const auto base = static_cast<int32_t>((mini & ((1u << ratio) - 1)) << miniShift);
    const auto offset = base + static_cast<int32_t>(position_ & (miniSize - 1));
    const int64_t n = sectorBuffer_->CopyOut(buffer, count, base + miniSize, count - done, offset, done);
    done += n;
    position_ += n;
    if (done >= count) break;
    mini = miniFat_->NextSector(mini);
    sector = MiniSectorHome(mini);
  }
}

// The sector of the mini stream that holds a mini sector. The mini sector
// must lie inside the mini stream, which bounds the walk along its chain.
uint32_t TOle2File::MiniSectorHome(uint32_t mini) {
  const int32_t miniShift = header_->GetMiniSectorShift();
  // The mini sector needs a mini FAT entry and must end within the root's stream size: mini 11
  // with shift 6 needs 12 << 6 = 768 bytes.
  if (mini >= static_cast<uint32_t>(miniFat_->Count()) ||
      ((static_cast<int64_t>(mini) + 1) << miniShift) > rootEntry_->StreamSize)
    DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // Its home is the (mini >> ratio)-th sector of the root's chain. SectorAt's cache spares
  // rewalking that chain when calls move forward on it.
  return fat_->SectorAt(static_cast<int64_t>(mini) >> (header_->GetSectorShift() - miniShift),
                        rootEntry_->StartSector());
}

void TOle2File::SeekForward(int64_t target) {
  // Only forward moves are allowed. The skipped bytes go through Read with no buffer, so they are
  // checked against the stream size like a read.
  if (target < position_) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  if (target > position_) Read(nullptr, target - position_);
}

void TOle2File::SetPosition(int64_t target) {
  // The stream's end itself is a valid position; anything past it, or below 0, raises.
  if (writeMode_ || target < 0 || target > GetStreamSize()) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {u""});
  position_ = target;
}

int64_t TOle2File::GetPosition() {
  // In write mode Append grows StreamSize, so the size is the length written so far.
  if (writeMode_) return selectedEntry_ ? selectedEntry_->StreamSize : 0;
  return position_;
}

bool TOle2File::EofAtEnd(int64_t margin) const {
  if (writeMode_) DzvRaiseXlsError(XlsMsg::ErrInvalidOleStream, {u""});
  // This is true when at most margin bytes remain: size 100, position 96 and margin 4 give true.
  return position_ + margin >= GetStreamSize();
}

void TOle2File::PatchBytes(std::span<const uint8_t> bytes) {
  // The bytes go into the sector the buffer holds, at the position's offset inside it, so a read
  // of that sector must come first.
  if (!selectedEntry_) return;
  CheckReadMode(u"");
  int32_t offset;
  if (static_cast<uint64_t>(GetStreamSize()) >= header_->GetMiniStreamCutoff()) {
    offset = static_cast<int32_t>(position_ & (header_->GetSectorSize() - 1));
  } else {
    const int32_t miniShift = header_->GetMiniSectorShift();
    const int32_t ratio = header_->GetSectorShift() - miniShift;
    // The offset follows the same rule as a small-stream read: the mini sector's place in its home
    // sector, plus the offset inside the mini sector.
    const uint32_t mini = miniFat_->SectorAt(position_ >> miniShift, selectedEntry_->StartSector());
    offset = static_cast<int32_t>((mini & ((1u << ratio) - 1)) << miniShift) +
             static_cast<int32_t>(position_ & (header_->GetMiniSectorSize() - 1));
  }
  sectorBuffer_->Patch(bytes, offset);
  sectorBuffer_->Flush();
}

std::vector<plat::UString> TOle2File::GetStreamPaths() {
  CheckReadMode(u"");
  std::vector<plat::UString> paths;
  // Without a compound file there are no paths.
  if (notOle2_) return paths;
  const auto list = ReadDirectoryList(false);
  if (list->Count() == 0) return paths;
  struct Step {
    uint32_t node;
    plat::UString prefix;
  };
  std::vector<Step> stack{{0, {}}};
  std::unordered_set<uint32_t> visited;
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    if (step.node == NOSTREAM) continue;
    if (!visited.insert(step.node).second) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    const TOneDirEntry& entry = list->Entry(step.node);
    // Each path is the parent's path, then character 0, then the name: the form FindEntryByPath
    // takes. Siblings keep the prefix, and the child tree gets the new path.
    plat::UString path = step.prefix;
    path += u'\0';
    path += entry.Name;
    if (entry.ObjectType == kEntryStream) paths.push_back(path);
    // Visited in the order left, right, child.
    stack.push_back({entry.Child, std::move(path)});
    stack.push_back({entry.Right, step.prefix});
    stack.push_back({entry.Left, step.prefix});
  }
  return paths;
}

}  // namespace dzv
