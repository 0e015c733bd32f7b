/*
 * Reads and rewrites a compound file: the header, the FAT sector chains, the mini FAT for short
 * streams and the 128-byte directory entries. TOle2File builds header, FAT, mini FAT, root entry
 * and sector buffer in that order, each needing the one before; SelectStream then checks one
 * stream's chain, and ReadMem, Seek and the Eof calls read it through chain walks that resume from
 * the last answer. PrepareForWrite copies the directory, mini FAT and the large streams to a new
 * stream, optionally pruning storages, and empties the named stream. The Write calls then append
 * that stream's bytes, and FinishWrite appends the DIF and FAT sectors and fills in the directory
 * entry and header.
 */
#include "legacyxls/Ole2File.h"

#include <algorithm>
#include <cstring>

#include "legacyxls/XlsMessages.h"
#include "platform/rtl/CaseMapping.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

// The unit name given to every assertion this file raises.
constexpr char16_t kOle2Unit[] = u"Ole2Impl";
// Header fields the rewrite sets.
constexpr size_t kDirStartField = 48;
constexpr size_t kMiniFatStartField = 60;

// The message gets an empty file name, because the header is read before any name is known.
[[noreturn]] void RaiseInvalidContainer() { RaiseXls(msg::ErrFileIsNotXls, {u""}); }
[[noreturn]] void RaiseInvalidOperation(plat::UStringView name) { RaiseXls(msg::ErrInvalidOleStream, {name}); }

// Little-endian: the bytes 01 02 00 00 give 0x201, which is 513. pos + 3 must lie inside d.
uint32_t LoadU32(std::span<const uint8_t> d, size_t pos) {
  return static_cast<uint32_t>(d[pos]) | (static_cast<uint32_t>(d[pos + 1]) << 8) |
         (static_cast<uint32_t>(d[pos + 2]) << 16) | (static_cast<uint32_t>(d[pos + 3]) << 24);
}

void StoreU32(std::span<uint8_t> d, size_t pos, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) d[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Little-endian, as in LoadU32: the bytes 34 12 give 0x1234.
uint16_t LoadU16(std::span<const uint8_t> d, size_t pos) { return static_cast<uint16_t>(d[pos] | (d[pos + 1] << 8)); }

// Reads count bytes at pos; what lies past the stream's end reads as zeros.
void ReadZeroFilled(plat::TStream& stream, int64_t pos, uint8_t* out, int64_t count) {
  // Reads loop because a stream may return fewer bytes than asked; a return of zero or less ends
  // the loop.
  stream.Seek(pos, plat::TSeekOrigin::soBeginning);
  int64_t done = 0;
  while (done < count) {
    const int64_t n = stream.Read(out + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  // A truncated file thus reads as zero sectors instead of leaving bytes from an earlier read in
  // out.
  if (done < count) std::memset(out + done, 0, static_cast<size_t>(count - done));
}

// The sector SectOfs links after StartSect, resuming from the walk before
// when it followed the same chain to an offset not beyond this one.
template <typename Next>
int64_t ResumeChainWalk(int64_t& lastStart, int64_t& lastOfs, int64_t& lastRes, int64_t SectOfs, int64_t StartSect,
                        const Next& next) {
  // With no usable earlier walk, every link is followed from StartSect.
  int64_t s = StartSect;
  int64_t links = SectOfs;
  // Example: after a walk to offset 5 from sector 7, a walk to offset 8 from 7 follows only 3
  // links from the remembered sector; offset 4 from 7 starts over.
  if (StartSect == lastStart && SectOfs >= lastOfs) {
    s = lastRes;
    links = SectOfs - lastOfs;
  }
  // next range-checks each step, so a link outside the table raises rather than reading past it.
  for (int64_t i = 0; i < links; ++i) s = next(s);
  lastStart = StartSect;
  lastOfs = SectOfs;
  lastRes = s;
  return s;
}

// Rounds up for positive b: CeilDiv(1000, 512) is 2 and CeilDiv(0, 512) is 0.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// A bitmap of the sectors a walk has passed.
class VisitedSectors {
 public:
  // A negative count gives an empty map, so every sector then counts as unseen.
  explicit VisitedSectors(int64_t count) : seen_(static_cast<size_t>(std::max<int64_t>(count, 0)), false) {}
  // False when the sector was visited before.
  bool Visit(uint32_t sector) {
    if (sector >= seen_.size()) return true;  // past the list: the lookup that follows fails
    if (seen_[sector]) return false;
    seen_[sector] = true;
    return true;
  }

 private:
  std::vector<bool> seen_;
};

}  // namespace

// ---------------------------------------------------------------- header

TOle2Header::TOle2Header(plat::TStream& aStream, bool AvoidExceptions) {
  // The container may start anywhere in aStream; every sector position is counted from StartOfs.
  StartOfs = aStream.Position();
  const int64_t available = aStream.Size() - StartOfs;
  // Fewer bytes than the header data, or a wrong signature, means the stream holds no container.
  bool container = available >= static_cast<int64_t>(kOle2HeaderDataSize);
  if (container) {
    aStream.ReadBuffer(Data.data(), kOle2HeaderDataSize);
    container = std::memcmp(Data.data(), kOle2Signature, sizeof kOle2Signature) == 0;
  }
  if (!container) {
    if (!AvoidExceptions) RaiseInvalidContainer();
    // With AvoidExceptions, the stream goes back to where it stood so the caller can read it
    // another way.
    NotXls97 = true;
    aStream.Seek(StartOfs, plat::TSeekOrigin::soBeginning);
    return;
  }
  // The sector size is stored as a power of two: 9 gives 512 bytes and 12 gives 4096.
  uSectorShift = LoadU16(Data, 30);
  // 512-byte sectors (version 3) and 4096-byte sectors (version 4) exist;
  // any other shift describes no container we can place sectors in.
  if (uSectorShift != 9 && uSectorShift != 12) RaiseInvalidContainer();
  const uint32_t miniShift = uMiniSectorShift();
  // A mini sector must be smaller than a sector, so that a whole number of them fit in one sector
  // and the shift difference used in reads is positive.
  if (miniShift == 0 || miniShift >= uSectorShift) RaiseInvalidContainer();
  SectorSize = 1u << uSectorShift;
  ulMiniSectorCutoff = FulMiniSectorCutoff();
  // The format fixes the cutoff; a rewrite pads a short stream up to it, so
  // a forged one would make a rewrite write gigabytes of zeros.
  if (ulMiniSectorCutoff != kOle2MiniStreamCutoff) RaiseInvalidContainer();
  // Counts the sectors after the header, a partial last one included: 1000 bytes in 512-byte
  // sectors give 2. This count bounds the table sizes read later.
  sectorsInStream_ = std::max<int64_t>(0, CeilDiv(available - HeaderSize(), SectorSize));
}

uint32_t TOle2Header::uMiniSectorShift() const { return LoadU16(Data, 32); }
uint32_t TOle2Header::csectFat() const { return LoadU32(Data, 44); }
void TOle2Header::SetcsectFat(uint32_t v) { StoreU32(Data, 44, v); }
uint32_t TOle2Header::sectDirStart() const { return LoadU32(Data, kDirStartField); }
void TOle2Header::SetsectDirStart(uint32_t v) { StoreU32(Data, kDirStartField, v); }
uint32_t TOle2Header::FulMiniSectorCutoff() const { return LoadU32(Data, 56); }
uint32_t TOle2Header::sectMiniFatStart() const { return LoadU32(Data, kMiniFatStartField); }
void TOle2Header::SetsectMiniFatStart(uint32_t v) { StoreU32(Data, kMiniFatStartField, v); }
uint32_t TOle2Header::csectMiniFat() const { return LoadU32(Data, 64); }
uint32_t TOle2Header::sectDifStart() const { return LoadU32(Data, 68); }
void TOle2Header::SetsectDifStart(uint32_t v) { StoreU32(Data, 68, v); }
uint32_t TOle2Header::csectDif() const { return LoadU32(Data, 72); }
void TOle2Header::SetcsectDif(uint32_t v) { StoreU32(Data, 72, v); }

void TOle2Header::Save(plat::TStream& aStream) const { aStream.WriteBuffer(Data.data(), kOle2HeaderDataSize); }

// ---------------------------------------------------------------- FAT

TOle2FAT::TOle2FAT(const TOle2Header& aHeader) : Header(&aHeader) {}

TOle2FAT::TOle2FAT(const TOle2Header& aHeader, plat::TStream& aStream) : Header(&aHeader) {
  // Each FAT sector holds 2^uFATEntryShift entries, one per sector of the file.
  const int64_t perSector = int64_t{1} << uFATEntryShift();
  // A FAT sector slot stands for perSector sectors of the file; more slots
  // than the file has sectors describe nothing but memory to fill.
  const int64_t maxSlots = aHeader.SectorsInStream() + 2;
  // slots counts FAT sector positions, the FREESECT gaps included, and is checked against
  // maxSlots.
  int64_t slots = 0;
  int64_t pendingFree = 0;
  std::vector<uint8_t> sector(aHeader.SectorSize);
  // Entries of DIF lists: ENDOFCHAIN ends the list, FREESECT keeps the
  // numbering of the sectors later FAT sectors cover, any other value is the
  // number of a FAT sector.
  auto takeEntries = [&](std::span<const uint8_t> entries) {
    for (size_t i = 0; i + 4 <= entries.size(); i += 4) {
      const uint32_t v = LoadU32(entries, i);
      if (v == ENDOFCHAIN) break;
      if (v == FREESECT) {
        ++pendingFree;
        continue;
      }
      // Example: FREESECT, FREESECT, 40 with 128 entries per sector adds 256 FREESECT entries and
      // then the 128 entries read from sector 40, and slots grows by 3.
      slots += pendingFree + 1;
      if (slots > maxSlots) RaiseInvalidContainer();
      entries_.insert(entries_.end(), static_cast<size_t>(pendingFree * perSector), FREESECT);
      pendingFree = 0;
      ReadZeroFilled(aStream, aHeader.SectToStPos(v), sector.data(), aHeader.SectorSize);
      for (size_t k = 0; k < aHeader.SectorSize; k += 4) entries_.push_back(LoadU32(sector, k));
    }
  };
  // The header's own DIF entries lie right after the header data in the first sector.
  std::array<uint8_t, kOle2HeaderDifEntries * 4> headerDif{};
  ReadZeroFilled(aStream, aHeader.StartOfs + static_cast<int64_t>(kOle2HeaderDataSize), headerDif.data(),
                 headerDif.size());
  takeEntries(headerDif);
  const uint32_t difCount = aHeader.csectDif();
  // More DIF sectors than the file has sectors is refused before any of them is read.
  if (difCount > static_cast<uint64_t>(aHeader.SectorsInStream())) RaiseInvalidContainer();
  std::vector<uint8_t> dif(aHeader.SectorSize);
  // The map is allocated only once a DIF sector number lies inside the file; numbers past the end
  // read as zeros and are not tracked.
  std::vector<bool> seen;
  uint32_t d = aHeader.sectDifStart();
  for (uint32_t n = 0; n < difCount; ++n) {
    if (d == ENDOFCHAIN) RaiseInvalidRecords();
    // A DIF sector seen twice means the DIF chain loops.
    if (d < seen.size() && seen[d]) RaiseInvalidContainer();
    if (d < static_cast<uint64_t>(aHeader.SectorsInStream())) {
      if (seen.empty()) seen.assign(static_cast<size_t>(aHeader.SectorsInStream()), false);
      seen[d] = true;
    }
    ReadZeroFilled(aStream, aHeader.SectToStPos(d), dif.data(), aHeader.SectorSize);
    // The last four bytes of a DIF sector link to the next DIF sector and hold no FAT sector
    // number.
    takeEntries(std::span<const uint8_t>(dif).first(aHeader.SectorSize - 4));
    d = LoadU32(dif, aHeader.SectorSize - 4);
  }
}

void TOle2FAT::SetEntry(int64_t index, uint32_t v) {
  // An index outside the entries raises a list index error instead of growing the table.
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  entries_[static_cast<size_t>(index)] = v;
}

uint32_t TOle2FAT::GetNextSector(int64_t Sect) const {
  // The check also covers the walks: a link to a sector beyond the FAT stops ResumeChainWalk and
  // Chain.
  if (Sect < 0 || Sect >= Count()) plat::RaiseListIndexError(Sect);
  return entries_[static_cast<size_t>(Sect)];
}

int64_t TOle2FAT::FindSector(int64_t SectOfs, int64_t StartSect) {
  return ResumeChainWalk(LastFindSectorStart, LastFindSectorOfs, LastFindSectorRes, SectOfs, StartSect,
                         [this](int64_t s) { return GetNextSector(s); });
}

// Returns the sectors of one chain in order; an ENDOFCHAIN start gives an empty list.
std::vector<uint32_t> TOle2FAT::Chain(uint32_t Start) const {
  std::vector<uint32_t> chain;
  VisitedSectors seen(Count());
  for (uint32_t s = Start; s != ENDOFCHAIN; s = GetNextSector(s)) {
    // A sector met twice means the chain loops; without this check the walk would never end.
    if (!seen.Visit(s)) RaiseInvalidContainer();
    chain.push_back(s);
  }
  return chain;
}

// ---------------------------------------------------------------- mini FAT

TOle2MiniFAT::TOle2MiniFAT(const TOle2Header& aHeader, const TOle2FAT& aFAT, plat::TStream& aStream)
    : Header(&aHeader) {
  // The mini FAT's own sectors are regular sectors, chained through the FAT.
  const uint32_t count = aHeader.csectMiniFat();
  if (count > static_cast<uint64_t>(aHeader.SectorsInStream())) RaiseInvalidContainer();
  std::vector<uint8_t> sector(aHeader.SectorSize);
  VisitedSectors seen(aFAT.Count());
  uint32_t s = aHeader.sectMiniFatStart();
  for (uint32_t n = 0; n < count; ++n) {
    // The FAT chain ending before the header's count of mini FAT sectors is refused.
    if (s == ENDOFCHAIN) RaiseInvalidRecords();
    if (!seen.Visit(s)) RaiseInvalidContainer();
    ReadZeroFilled(aStream, aHeader.SectToStPos(s), sector.data(), aHeader.SectorSize);
    // Every entry of each sector is kept, so Count() is the number of sectors times the entries
    // per sector.
    for (size_t k = 0; k < aHeader.SectorSize; k += 4) entries_.push_back(LoadU32(sector, k));
    s = aFAT.GetNextSector(s);
  }
}

uint32_t TOle2MiniFAT::GetNextSector(int64_t Sect) const {
  // Mini sector numbers are indices into this table; anything outside raises.
  if (Sect < 0 || Sect >= Count()) plat::RaiseListIndexError(Sect);
  return entries_[static_cast<size_t>(Sect)];
}

int64_t TOle2MiniFAT::FindSector(int64_t SectOfs, int64_t StartSect) {
  return ResumeChainWalk(lastStart_, lastOfs_, lastRes_, SectOfs, StartSect,
                         [this](int64_t s) { return GetNextSector(s); });
}

// ---------------------------------------------------------------- directory entries

TOle2Directory::TOle2Directory(std::span<const uint8_t> aData) {
  // At most Data's size is copied; a shorter span fills only the front of Data.
  std::copy_n(aData.begin(), std::min(aData.size(), Data.size()), Data.begin());
  // ulSize is cached here, and changes to it reach the bytes only through Save.
  ulSize = GetSize(Data, 0);
}

void TOle2Directory::SetName(plat::UStringView v) {
  // At most 32 UTF-16 units are kept; all 32 slots are written, the unused ones with zeros.
  const size_t n = std::min<size_t>(v.size(), 32);
  SetNameSize(static_cast<uint32_t>(2 * n));
  for (size_t i = 0; i < 32; ++i) {
    const char16_t c = i < n ? v[i] : u'\0';
    Data[2 * i] = static_cast<uint8_t>(c);
    Data[2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
}

void TOle2Directory::Save(plat::TStream& aStream) {
  // Writes the cached size back before saving, so sizes counted by the Write calls reach the
  // stream.
  SetSize(Data, 0, static_cast<uint32_t>(ulSize));
  aStream.WriteBuffer(Data.data(), kOle2DirEntrySize);
}

uint32_t TOle2Directory::GetNameSize(std::span<const uint8_t> d, size_t pos) {
  const uint8_t b = d[pos + 64];
  // The stored count includes two bytes beyond the name; a stored 12 gives 10 bytes, five
  // characters. A value under 2 or over 64 reads as an empty name.
  return b < 2 || b > 64 ? 0 : b - 2u;
}

void TOle2Directory::SetNameSizeAt(std::span<uint8_t> d, size_t pos, uint32_t v) {
  if (v > 62) RaiseXls(msg::ErrTooManyEntries, {static_cast<int64_t>(v), 62});
  // Stores the name's byte count plus two, the form GetNameSize reverses.
  d[pos + 64] = static_cast<uint8_t>(v + 2);
}

plat::UString TOle2Directory::GetName(std::span<const uint8_t> d, size_t pos) {
  const uint32_t bytes = GetNameSize(d, pos);
  plat::UString name(bytes / 2, u'\0');
  // The name is read from the start of the entry as little-endian 16-bit units.
  for (size_t i = 0; i < name.size(); ++i) name[i] = static_cast<char16_t>(LoadU16(d, pos + 2 * i));
  return name;
}

uint8_t TOle2Directory::GetType(std::span<const uint8_t> d, size_t pos) { return d[pos + 66]; }
uint32_t TOle2Directory::GetSectStart(std::span<const uint8_t> d, size_t pos) { return LoadU32(d, pos + 116); }
void TOle2Directory::SetSectStart(std::span<uint8_t> d, size_t pos, uint32_t v) { StoreU32(d, pos + 116, v); }
uint32_t TOle2Directory::GetSize(std::span<const uint8_t> d, size_t pos) { return LoadU32(d, pos + 120); }
void TOle2Directory::SetSize(std::span<uint8_t> d, size_t pos, uint32_t v) { StoreU32(d, pos + 120, v); }

void TOle2Directory::Clear(std::span<uint8_t> d, size_t pos) {
  // Zeros the name area, its size, the type and the colour.
  std::fill_n(d.begin() + static_cast<ptrdiff_t>(pos), 68, 0);
  // All 0xFF bytes in the three tree links, so each reads as -1, no entry.
  std::fill_n(d.begin() + static_cast<ptrdiff_t>(pos + 68), 12, 0xFF);
  // Zeros the rest of the entry, up to its 128th byte.
  std::fill_n(d.begin() + static_cast<ptrdiff_t>(pos + 80), 48, 0);
}

int32_t TOle2Directory::GetLeftSid(std::span<const uint8_t> d, size_t pos) {
  // The id is stored unsigned and read signed, so an all-ones id reads as -1, which callers test
  // with >= 0.
  return static_cast<int32_t>(LoadU32(d, pos + 68));
}
void TOle2Directory::SetLeftSid(std::span<uint8_t> d, size_t pos, int32_t v) {
  StoreU32(d, pos + 68, static_cast<uint32_t>(v));
}
int32_t TOle2Directory::GetRightSid(std::span<const uint8_t> d, size_t pos) {
  return static_cast<int32_t>(LoadU32(d, pos + 72));
}
void TOle2Directory::SetRightSid(std::span<uint8_t> d, size_t pos, int32_t v) {
  StoreU32(d, pos + 72, static_cast<uint32_t>(v));
}
int32_t TOle2Directory::GetChildSid(std::span<const uint8_t> d, size_t pos) {
  return static_cast<int32_t>(LoadU32(d, pos + 76));
}
void TOle2Directory::SetChildSid(std::span<uint8_t> d, size_t pos, int32_t v) {
  StoreU32(d, pos + 76, static_cast<uint32_t>(v));
}
uint8_t TOle2Directory::GetColor(std::span<const uint8_t> d, size_t pos) { return d[pos + 67]; }
void TOle2Directory::SetColor(std::span<uint8_t> d, size_t pos, uint8_t v) { d[pos + 67] = v; }

// ---------------------------------------------------------------- sector buffer

TSectorBuffer::TSectorBuffer(const TOle2Header& aHeader, plat::TStream& aStream)
    : Header(&aHeader), DataStream(&aStream), data_(aHeader.SectorSize) {}

void TSectorBuffer::Load(int64_t SectNo) {
  // A sector already loaded is not read again; ReadMem relies on this for reads that stay within
  // one sector.
  if (SectNo == FSectorId) return;
  // Cleared first, so a read that throws leaves no stale id claiming the buffer's contents.
  FSectorId = -1;
  ReadZeroFilled(*DataStream, Header->SectToStPos(SectNo), data_.data(), static_cast<int64_t>(data_.size()));
  FSectorId = SectNo;
}

void TSectorBuffer::ReadMem(uint8_t* aBuffer, int64_t& nRead, int64_t SectorSize, int64_t Count, int64_t StartPos,
                            int64_t BufferPos) const {
  // SectorSize here is the end of the readable span within the buffer; for a mini sector it is the
  // mini sector's end, not the sector's.
  nRead = std::min(SectorSize - StartPos, Count);
  // A read that would copy nothing or reach past the buffer raises an assertion instead of
  // copying.
  if (nRead <= 0 || StartPos < 0 || StartPos + nRead > static_cast<int64_t>(data_.size())) {
    nRead = 0;
    RaiseAssertion(u"Sector buffer read outside its sector", kOle2Unit);
  }
  std::memcpy(aBuffer + BufferPos, data_.data() + StartPos, static_cast<size_t>(nRead));
}

void TSectorBuffer::Read(std::span<uint8_t> aBuffer, int64_t& nRead, int64_t SectorSize, int64_t Count,
                         int64_t StartPos, int64_t BufferPos) const {
  // Checks that the destination holds what ReadMem will copy, before any bytes move.
  if (BufferPos < 0 || BufferPos + std::min(SectorSize - StartPos, Count) > static_cast<int64_t>(aBuffer.size()))
    plat::RaiseListIndexError(BufferPos);
  ReadMem(aBuffer.data(), nRead, SectorSize, Count, StartPos, BufferPos);
}

// ---------------------------------------------------------------- container

TOle2File::TOle2File(plat::TStream& aStream, bool AvoidExceptions) : FStream(&aStream) {
  // A failing header constructor throws here, before any other member is built.
  FHeader = std::make_unique<TOle2Header>(aStream, AvoidExceptions);
  // Without a container, the FAT, mini FAT, root and buffer stay unset; SelectStream and
  // PrepareForWrite refuse such a file.
  if (FHeader->NotXls97) {
    FNotXls97 = true;
    return;
  }
  FFAT = std::make_unique<TOle2FAT>(*FHeader, aStream);
  FMiniFAT = std::make_unique<TOle2MiniFAT>(*FHeader, *FFAT, aStream);
  FROOT = FindRoot();
  FSectorBuffer = std::make_unique<TSectorBuffer>(*FHeader, aStream);
}

TOle2File::~TOle2File() = default;

// Reads one sector straight from the stream, without the sector buffer, so FSectorBuffer's
// contents stay as they were.
void TOle2File::ReadSectorRaw(uint32_t sector, std::vector<uint8_t>& out) const {
  out.resize(FHeader->SectorSize);
  ReadZeroFilled(*FStream, FHeader->SectToStPos(sector), out.data(), FHeader->SectorSize);
}

// The root entry is the first entry of the first directory sector.
std::unique_ptr<TOle2Directory> TOle2File::FindRoot() {
  std::vector<uint8_t> sector;
  ReadSectorRaw(FHeader->sectDirStart(), sector);
  return std::make_unique<TOle2Directory>(std::span<const uint8_t>(sector).first(kOle2DirEntrySize));
}

bool TOle2File::FindString(plat::UStringView s, const std::vector<plat::UString>& list) {
  // An exact, case-sensitive match; FindDir compares names ignoring ASCII case.
  return std::any_of(list.begin(), list.end(), [&](const plat::UString& e) { return e == s; });
}

// Scans every entry of the directory chain in order and returns a copy of the first whose name
// matches, or null.
std::unique_ptr<TOle2Directory> TOle2File::FindDir(plat::UStringView DirName) {
  std::vector<uint8_t> sector;
  for (uint32_t s : FFAT->Chain(FHeader->sectDirStart())) {
    ReadSectorRaw(s, sector);
    for (size_t pos = 0; pos + kOle2DirEntrySize <= sector.size(); pos += kOle2DirEntrySize)
      if (plat::SameTextAscii(TOle2Directory::GetName(sector, pos), DirName))
        return std::make_unique<TOle2Directory>(std::span<const uint8_t>(sector).subspan(pos, kOle2DirEntrySize));
  }
  return nullptr;
}

// A stream holds no more than its chain: checked once when it is selected,
// so the reads that follow need no guard against loops.
void TOle2File::CheckChainOf(const TOle2Directory& dir) {
  // An empty stream owns no sectors and has nothing to check.
  const int64_t size = dir.ulSize;
  if (size == 0) return;
  if (size < FHeader->ulMiniSectorCutoff) {
    // Each sector holds 2^r mini sectors: with shifts 9 and 6, r is 3, and mini sector 20 lies in
    // sector 2 of the root's chain.
    const uint32_t r = FHeader->uSectorShift - FHeader->uMiniSectorShift();
    const int64_t rootSectors = static_cast<int64_t>(FFAT->Chain(FROOT->SectStart()).size());
    const int64_t need = CeilDiv(size, FHeader->MiniSectorSize());
    VisitedSectors seen(FMiniFAT->Count());
    uint32_t m = dir.SectStart();
    for (int64_t i = 0; i < need; ++i) {
      // Each mini sector must be unseen and lie inside the mini stream held by the root's chain.
      if (m == ENDOFCHAIN || !seen.Visit(m) || (static_cast<int64_t>(m) >> r) >= rootSectors) RaiseInvalidContainer();
      // Only the links the size needs are followed; what the chain holds after them is not
      // checked.
      if (i + 1 < need) m = FMiniFAT->GetNextSector(m);
    }
    return;
  }
  // A large stream must hold at least CeilDiv(size, SectorSize) distinct sectors before its chain
  // ends.
  const int64_t need = CeilDiv(size, FHeader->SectorSize);
  VisitedSectors seen(FFAT->Count());
  uint32_t s = dir.SectStart();
  for (int64_t i = 0; i < need; ++i) {
    if (s == ENDOFCHAIN || !seen.Visit(s)) RaiseInvalidContainer();
    if (i + 1 < need) s = FFAT->GetNextSector(s);
  }
}

void TOle2File::SelectStream(plat::UStringView StreamName) {
  // Once prepared for writing, the source is no longer readable through this object.
  if (FPreparedForWrite) RaiseInvalidOperation(StreamName);
  if (FNotXls97) RaiseInvalidContainer();
  // Cleared first, so a failed selection leaves no stream selected.
  FDIR.reset();
  std::unique_ptr<TOle2Directory> found = FindDir(StreamName);
  if (!found) RaiseXls(msg::ErrFileIsNotXls, {GetFileName()});
  CheckChainOf(*found);
  FDIR = std::move(found);
  // Reading starts at the selected stream's first byte.
  StreamPos = 0;
}

void TOle2File::RequireReading() const {
  if (FPreparedForWrite) RaiseInvalidOperation(u"");
}

void TOle2File::ReadMem(void* aBuffer, int64_t Count) {
  // With no stream selected, a read does nothing.
  if (!FDIR) return;
  RequireReading();
  if (Count < 0) RaiseAssertion(u"Negative read count", kOle2Unit);
  const int64_t size = FDIR->ulSize;
  // A read past the end raises with the number of missing bytes and reads nothing.
  if (StreamPos + Count > size) RaiseXls(msg::ErrEofReached, {StreamPos + Count - size});
  if (Count == 0) return;
  auto* out = static_cast<uint8_t*>(aBuffer);
  int64_t done = 0;
  if (size < FHeader->ulMiniSectorCutoff) {
    const uint32_t miniShift = FHeader->uMiniSectorShift();
    const uint32_t r = FHeader->uSectorShift - miniShift;
    const int64_t k = int64_t{1} << r;
    const int64_t miniSize = FHeader->MiniSectorSize();
    // m is the mini sector holding StreamPos, and s the sector of the root's chain that holds m.
    int64_t m = FMiniFAT->FindSector(StreamPos >> miniShift, FDIR->SectStart());
    // This walk over the root's chain also updates the FAT's last-walk fields, which the fast path
    // of large streams then no longer matches.
    int64_t s = FFAT->FindSector(m >> r, FROOT->SectStart());
    while (done < Count) {
      FSectorBuffer->Load(s);
      // Example: shifts 9 and 6 (r is 3), StreamPos 200 and mini sector 11: s is root sector 1, b
      // is (11 % 8) << 6 = 192, start is 192 + 200 % 64 = 200, and at most 56 bytes are copied.
      const int64_t b = (m % k) << miniShift;
      const int64_t start = b + StreamPos % miniSize;
      int64_t n = 0;
      FSectorBuffer->ReadMem(out, n, b + miniSize, Count - done, start, done);
      StreamPos += n;
      done += n;
      if (done < Count) {
        // Mini sectors of one stream need not be adjacent, so each step follows the mini FAT
        // again.
        m = FMiniFAT->GetNextSector(m);
        s = FFAT->FindSector(m >> r, FROOT->SectStart());
      }
    }
    return;
  }
  const uint32_t shift = FHeader->uSectorShift;
  const int64_t sectorSize = FHeader->SectorSize;
  // Most reads are a record header or a small body inside the sector read
  // last: when the chain walk's last answer is this stream's sector at this
  // offset and the buffer holds it, the bytes are copied at once.
  const int64_t within = StreamPos % sectorSize;
  if (within + Count <= sectorSize && FFAT->LastFindSectorStart == static_cast<int64_t>(FDIR->SectStart()) &&
      FFAT->LastFindSectorOfs == (StreamPos >> shift) && FSectorBuffer->SectorId() == FFAT->LastFindSectorRes) {
    std::memcpy(out, FSectorBuffer->Bytes().data() + within, static_cast<size_t>(Count));
    StreamPos += Count;
    return;
  }
  // The slow path walks from the last answer when it can, and the walk leaves the fields the fast
  // path checks.
  int64_t s = FFAT->FindSector(StreamPos >> shift, FDIR->SectStart());
  while (done < Count) {
    FSectorBuffer->Load(s);
    int64_t n = 0;
    FSectorBuffer->ReadMem(out, n, sectorSize, Count - done, StreamPos % sectorSize, done);
    StreamPos += n;
    done += n;
    // Later sectors are reached by single links, not by another walk from the start.
    if (done < Count) s = FFAT->GetNextSector(s);
  }
}

void TOle2File::Read(std::span<uint8_t> aBuffer) {
  if (aBuffer.empty()) return;
  // An empty span reads nothing, even with no stream selected.
  ReadMem(aBuffer.data(), static_cast<int64_t>(aBuffer.size()));
}

bool TOle2File::NextEof(int64_t Count) {
  RequireReading();
  // True when reading Count more bytes would reach or pass the end.
  return StreamPos + Count >= GetLength();
}

bool TOle2File::GetEof() {
  RequireReading();
  return StreamPos >= GetLength();
}

int64_t TOle2File::GetLength() const { return FDIR ? FDIR->ulSize : 0; }

int64_t TOle2File::GetPosition() const {
  // While writing, the position is the number of bytes written so far.
  if (FPreparedForWrite) return FDIR ? FDIR->ulSize : 0;
  return StreamPos;
}

void TOle2File::Seek(int64_t Pos) {
  RequireReading();
  if (Pos < 0) RaiseAssertion(u"Negative stream position", kOle2Unit);
  // A position equal to the length is allowed; one past it raises.
  if (Pos > GetLength()) RaiseXls(msg::ErrEofReached, {Pos - GetLength()});
  StreamPos = Pos;
}

void TOle2File::SeekForward(int64_t Offset) {
  // Only forward moves are taken; a target before the current position raises.
  if (Offset < StreamPos) RaiseXls(msg::ErrCantReadProperties);
  std::vector<uint8_t> scratch(4096);
  while (StreamPos < Offset) ReadMem(scratch.data(), std::min<int64_t>(Offset - StreamPos, 4096));
}

// ---------------------------------------------------------------- rewrite

namespace {

// Storage removal over the entries of the directory, in entry order.
class DirectoryPruner {
 public:
  explicit DirectoryPruner(std::vector<TOneDirEntry>& entries) : entries_(entries) {}

  // Marks the entry and its whole subtree; its own siblings stay.
  void MarkDeleted(int32_t start) {
    // Each item holds an entry and its depth below start; at depth 0 the links left and right lead
    // to start's own siblings and are not followed.
    std::vector<std::pair<int32_t, int>> todo{{start, 0}};
    while (!todo.empty()) {
      const auto [i, depth] = todo.back();
      todo.pop_back();
      TOneDirEntry& e = At(i);
      // An entry already marked is skipped, so a looping tree still ends.
      if (e.Deleted) continue;
      e.Deleted = true;
      if (e.ChildSid >= 0) todo.push_back({e.ChildSid, depth + 1});
      if (depth > 0) {
        if (e.LeftSid >= 0) todo.push_back({e.LeftSid, depth});
        if (e.RightSid >= 0) todo.push_back({e.RightSid, depth});
      }
    }
  }

  // Replaces every link to a marked entry, from the root down.
  void FixLinks() {
    // Index 0 is the root; a local copy of its index heads the walk, so every link, the root's
    // included, is handled alike.
    int32_t root = 0;
    std::vector<int32_t*> links{&root};
    std::vector<bool> fixed(entries_.size(), false);
    while (!links.empty()) {
      int32_t* link = links.back();
      links.pop_back();
      size_t guard = 0;
      // Index 0 is never replaced, since the root cannot be deleted; a replacement may itself be
      // marked, so the loop repeats until a kept entry or none remains.
      while (*link >= 1 && At(*link).Deleted) {
        // More replacements than entries means the links loop.
        if (++guard > entries_.size()) RaiseInvalidContainer();
        *link = DeleteNode(*link);
      }
      if (*link < 0) continue;
      if (fixed[static_cast<size_t>(*link)]) RaiseInvalidContainer();  // the tree loops
      fixed[static_cast<size_t>(*link)] = true;
      TOneDirEntry& e = At(*link);
      // The links are fixed in place, so a later entry sees its children already rewritten.
      links.push_back(&e.ChildSid);
      links.push_back(&e.RightSid);
      links.push_back(&e.LeftSid);
    }
    if (root != 0) RaiseAssertion(u"Can't delete root", kOle2Unit);
  }

 private:
  TOneDirEntry& At(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= entries_.size()) plat::RaiseListIndexError(i);
    return entries_[static_cast<size_t>(i)];
  }

  // Removes x from a binary tree of siblings and returns what takes its place: none for a leaf,
  // the single child when only one exists, else the leftmost entry of x's right subtree.
  int32_t DeleteNode(int32_t xi) {
    TOneDirEntry& x = At(xi);
    if (x.LeftSid < 0 && x.RightSid < 0) return NOSTREAM;
    if (x.LeftSid < 0) return x.RightSid;
    if (x.RightSid < 0) return x.LeftSid;
    int32_t parent = -1;
    int32_t yi = x.RightSid;
    size_t guard = 0;
    // Walks to the leftmost entry of the right subtree; the guard stops a loop in the left links.
    while (At(yi).LeftSid >= 0) {
      if (++guard > entries_.size()) RaiseInvalidContainer();
      parent = yi;
      yi = At(yi).LeftSid;
    }
    TOneDirEntry& y = At(yi);
    y.LeftSid = x.LeftSid;
    // When the successor is x's right child, it keeps its own right subtree and just takes x's
    // left.
    if (yi == x.RightSid) return yi;
    // Otherwise the successor leaves its place to its right child and takes over x's right
    // subtree.
    At(parent).LeftSid = y.RightSid >= 0 ? y.RightSid : NOSTREAM;
    y.RightSid = x.RightSid;
    return yi;
  }

  std::vector<TOneDirEntry>& entries_;
};

}  // namespace

void TOle2File::PrepareForWrite(plat::TStream& OutStream, plat::UStringView OStreamName,
                                const std::vector<plat::UString>& DeleteStorages) {
  // A file can be prepared only once; a second call raises.
  if (FPreparedForWrite) RaiseInvalidOperation(u"");
  if (FNotXls97) RaiseInvalidContainer();
  // Reset until the named entry's position in the output is known.
  DIRStartPos = -1;
  FDIR.reset();
  const TOle2Header& h = *FHeader;
  const uint32_t sectorSize = h.SectorSize;
  // The header fields the rewrite changes are set on a copy, so a failed
  // rewrite leaves this object reading the source.
  std::array<uint8_t, kOle2HeaderDataSize> newData = h.Data;
  // The new FAT starts empty; each sector written to the output adds one entry, so an entry's
  // index is that sector's number.
  auto newFAT = std::make_unique<TOle2FAT>(h);
  // All output sector numbers count from p0, where the new header goes.
  const int64_t p0 = OutStream.Position();
  // The source directory chain is walked once here and used by both passes.
  const std::vector<uint32_t> dirChain = FFAT->Chain(h.sectDirStart());

  std::vector<TOneDirEntry> entries;
  bool recolour = false;
  // The directory is read into memory only when storages are to be deleted; otherwise entries
  // stays empty and every link is copied as is.
  if (!DeleteStorages.empty()) {
    std::vector<uint8_t> sector;
    for (uint32_t s : dirChain) {
      ReadSectorRaw(s, sector);
      for (size_t pos = 0; pos + kOle2DirEntrySize <= sector.size(); pos += kOle2DirEntrySize) {
        TOneDirEntry& e = entries.emplace_back(plat::UString(), TOle2Directory::GetColor(sector, pos),
                                               TOle2Directory::GetChildSid(sector, pos),
                                               TOle2Directory::GetRightSid(sector, pos),
                                               TOle2Directory::GetLeftSid(sector, pos));
        e.Name = TOle2Directory::GetName(sector, pos);
      }
    }
    DirectoryPruner pruner(entries);
    // Starts at 1, so the root is never marked.
    for (size_t i = 1; i < entries.size(); ++i) {
      if (!FindString(entries[i].Name, DeleteStorages)) continue;
      pruner.MarkDeleted(static_cast<int32_t>(i));
      // A removed black entry may break the red-black colouring; every entry is then made black
      // instead of rebalancing the tree.
      if (entries[i].Color == DECOLOR_BLACK) recolour = true;
    }
    pruner.FixLinks();
  }

  // The header sector is written last; zeros hold its place.
  const std::vector<uint8_t> zeros(static_cast<size_t>(h.HeaderSize()), 0);
  OutStream.WriteBuffer(zeros.data(), h.HeaderSize());

  std::vector<uint8_t> sector, data;
  auto checkPosition = [&] {
    // After writing a sector and before adding its entry, the output must hold the header and
    // Count() + 1 sectors: the first sector written leaves header + 1 sector.
    if (OutStream.Position() - p0 != h.HeaderSize() + (newFAT->Count() + 1) * static_cast<int64_t>(sectorSize))
      RaiseAssertion(u"New Stream IO Error", kOle2Unit);
  };
  // Writes a sector of a chain the rewrite rebuilds (the directory, the mini
  // FAT): the first one's number goes to the header field, each later one's
  // into the FAT entry of the one before.
  auto writeChained = [&](const std::vector<uint8_t>& bytes, int64_t& last, size_t headerField) {
    OutStream.WriteBuffer(bytes.data(), sectorSize);
    checkPosition();
    // The index of the sector just written, since each written sector gets exactly one entry.
    const int64_t index = newFAT->Count();
    newFAT->Add(ENDOFCHAIN);
    if (last < 0)
      StoreU32(newData, headerField, static_cast<uint32_t>(index));
    else
      newFAT->SetEntry(last, static_cast<uint32_t>(index));
    last = index;
  };
  size_t entryNo = 0;
  bool matched = false;
  int64_t lastDirSector = -1;
  for (uint32_t dirSector : dirChain) {
    ReadSectorRaw(dirSector, sector);
    int64_t remembered = -1;
    for (size_t pos = 0; pos + kOle2DirEntrySize <= sector.size(); pos += kOle2DirEntrySize, ++entryNo) {
      // Applies to every entry, deleted ones included, before they are cleared.
      if (recolour) TOle2Directory::SetColor(sector, pos, DECOLOR_BLACK);
      // Entries are numbered across the whole directory chain, not per sector.
      const bool deleted = entryNo < entries.size() && entries[entryNo].Deleted;
      if (entryNo < entries.size() && !deleted) {
        TOle2Directory::SetLeftSid(sector, pos, entries[entryNo].LeftSid);
        TOle2Directory::SetRightSid(sector, pos, entries[entryNo].RightSid);
        TOle2Directory::SetChildSid(sector, pos, entries[entryNo].ChildSid);
      }
      if (deleted) {
        TOle2Directory::Clear(sector, pos);
        continue;
      }
      const uint8_t type = TOle2Directory::GetType(sector, pos);
      const uint32_t size = TOle2Directory::GetSize(sector, pos);
      const bool named = plat::SameTextAscii(TOle2Directory::GetName(sector, pos), OStreamName);
      // Streams at or above the cutoff own their sectors; the root owns the mini stream, whose
      // chain carries every short stream, so these are copied and short streams come along inside
      // the root's.
      const bool owning =
          (type == STGTY_STREAM && (size >= h.ulMiniSectorCutoff || named)) || type == STGTY_ROOT;
      if (!owning) continue;
      if (named) {
        // The named stream is emptied; its data is written after everything else by the Write
        // calls.
        TOle2Directory::SetSectStart(sector, pos, ENDOFCHAIN);
        TOle2Directory::SetSize(sector, pos, 0);
        // FDIR is a copy of the entry; FinishWrite saves it back at DIRStartPos.
        FDIR = std::make_unique<TOle2Directory>(std::span<const uint8_t>(sector).subspan(pos, kOle2DirEntrySize));
        // Remembered so the entry's position in the output can be set once this directory sector's
        // own position is known.
        remembered = static_cast<int64_t>(pos);
        matched = true;
        continue;
      }
      uint32_t src = TOle2Directory::GetSectStart(sector, pos);
      if (src == ENDOFCHAIN) continue;
      // The first sector copied next gets the index Count(), the new FAT's next entry.
      TOle2Directory::SetSectStart(sector, pos, static_cast<uint32_t>(newFAT->Count()));
      VisitedSectors seen(FFAT->Count());
      int64_t copied = 0;
      // Copies no more sectors than the recorded size needs, even when the chain runs on.
      while (src != ENDOFCHAIN && copied < size) {
        if (!seen.Visit(src)) RaiseInvalidContainer();
        ReadSectorRaw(src, data);
        OutStream.WriteBuffer(data.data(), sectorSize);
        checkPosition();
        copied += sectorSize;
        src = FFAT->GetNextSector(src);
        // The sector just written has index Count() before this Add, so it links to Count() + 1,
        // the next one written, unless the chain or the size ends here.
        newFAT->Add(src == ENDOFCHAIN || copied >= size ? ENDOFCHAIN : static_cast<uint32_t>(newFAT->Count() + 1));
      }
    }
    // The directory sector is written next, at the current position, so the entry lies remembered
    // bytes after it.
    if (remembered >= 0) DIRStartPos = OutStream.Position() + remembered;
    writeChained(sector, lastDirSector, kDirStartField);
  }
  // Without the named stream there is nothing to write; the copied output is left as it stands and
  // this object keeps reading the source.
  if (!matched) {
    FDIR.reset();
    RaiseInvalidOperation(u"");
  }

  int64_t lastMiniFat = -1;
  // The mini FAT is copied unchanged: mini sector numbers stay the same, since the root's mini
  // stream is copied whole.
  for (uint32_t s : FFAT->Chain(h.sectMiniFatStart())) {
    ReadSectorRaw(s, data);
    writeChained(data, lastMiniFat, kMiniFatStartField);
  }

  // Writing from here on.
  FHeader->Data = newData;
  FHeader->StartOfs = p0;
  // The new FAT was built against the old header object; it now points at the one it will be saved
  // with.
  newFAT->Header = FHeader.get();
  FFAT = std::move(newFAT);
  FStream = &OutStream;
  FSectorBuffer = std::make_unique<TSectorBuffer>(*FHeader, OutStream);
  // The root entry points into the source and is not used while writing.
  FROOT.reset();
  FPreparedForWrite = true;
  // The stream's data follows directly after the copied sectors, so its first sector is the new
  // FAT's next index.
  FDIR->SetSectStart(static_cast<uint32_t>(FFAT->Count()));
  FDIR->ulSize = 0;
}

void TOle2File::WriteOut(const void* buffer, int64_t count) {
  // With no write prepared, writes are dropped unless a stream is selected for reading, which
  // raises.
  if (!FPreparedForWrite) {
    if (FDIR) RaiseInvalidOperation(u"");
    return;
  }
  if (FFinished || !FDIR) RaiseInvalidOperation(u"");
  if (count <= 0) return;
  FStream->WriteBuffer(buffer, count);
  // The stream's size is the count of bytes written through here; FinishWrite pads it afterwards.
  FDIR->ulSize += count;
}

void TOle2File::WriteMem(const void* Buffer, int64_t Count) { WriteOut(Buffer, Count); }
void TOle2File::WriteRawMem(const void* Buffer, int64_t Count) { WriteOut(Buffer, Count); }

void TOle2File::WriteRaw(std::span<const uint8_t> Buffer, int64_t Count) { WriteRaw(Buffer, 0, Count); }

void TOle2File::WriteRaw(std::span<const uint8_t> Buffer, int64_t StartPos, int64_t Count) {
  // The range StartPos to StartPos + Count must lie inside Buffer.
  if (StartPos < 0 || Count < 0 || StartPos + Count > static_cast<int64_t>(Buffer.size()))
    plat::RaiseListIndexError(StartPos + Count);
  WriteOut(Buffer.data() + StartPos, Count);
}

int64_t TOle2File::OutPosition() const { return FDIR ? static_cast<int64_t>(FDIR->ulSize) : 0; }

// These pass through the encryption state's cipher when it has one; this
// program never sets one, so they write plainly.
void TOle2File::Write(std::span<const uint8_t> Buffer, int64_t Count) { Write(Buffer, 0, Count); }
void TOle2File::Write(std::span<const uint8_t> Buffer, int64_t StartPos, int64_t Count) {
  TEncryptionEngine* engine = FEncryption->Engine;
  if (!engine) return WriteRaw(Buffer, StartPos, Count);
  if (StartPos < 0 || Count < 0 || StartPos + Count > static_cast<int64_t>(Buffer.size()))
    plat::RaiseListIndexError(StartPos + Count);
  // The engine is given the stream offset and the current record length, which WriteHeader sets.
  const std::vector<uint8_t> coded = engine->Encode(Buffer.data(), OutPosition(), static_cast<int32_t>(StartPos),
                                                    static_cast<int32_t>(Count), FEncryption->ActualRecordLen);
  WriteOut(coded.data(), static_cast<int64_t>(coded.size()));
}

void TOle2File::Write16(uint16_t Value) {
  if (TEncryptionEngine* engine = FEncryption->Engine)
    Value = engine->Encode(Value, OutPosition(), FEncryption->ActualRecordLen);
  const uint8_t b[2] = {static_cast<uint8_t>(Value), static_cast<uint8_t>(Value >> 8)};
  // Little-endian, low byte first.
  WriteOut(b, 2);
}

void TOle2File::Write32(uint32_t Value) {
  if (TEncryptionEngine* engine = FEncryption->Engine)
    Value = engine->Encode(Value, OutPosition(), FEncryption->ActualRecordLen);
  uint8_t b[4];
  StoreU32(b, 0, Value);
  WriteOut(b, 4);
}

void TOle2File::WriteHeader(uint16_t Id, uint16_t Len) {
  // Remembered for the Write calls of the record's body that follow the header.
  FEncryption->ActualRecordLen = Len;
  uint8_t b[4];
  b[0] = static_cast<uint8_t>(Id);
  b[1] = static_cast<uint8_t>(Id >> 8);
  b[2] = static_cast<uint8_t>(Len);
  b[3] = static_cast<uint8_t>(Len >> 8);
  WriteOut(b, 4);
}

void TOle2File::FinishWrite() {
  // Finishing needs a prepared write and may happen only once.
  if (!FPreparedForWrite || FFinished) RaiseInvalidOperation(u"");
  TOle2Header& h = *FHeader;
  const int64_t sectorSize = h.SectorSize;
  // A written stream never goes to the mini stream: it is padded to the
  // cutoff, and its last sector with zeros that do not count in its size.
  if (FDIR->ulSize < h.ulMiniSectorCutoff) {
    const std::vector<uint8_t> pad(static_cast<size_t>(h.ulMiniSectorCutoff - FDIR->ulSize), 0);
    WriteOut(pad.data(), static_cast<int64_t>(pad.size()));
  }
  // Set after padding, since WriteOut refuses writes once it is set.
  FFinished = true;
  const int64_t size = FDIR->ulSize;
  const std::vector<uint8_t> zeros(static_cast<size_t>(sectorSize), 0);
  // Fills the last data sector up to a whole sector with zeros that do not count in the stream's
  // size.
  if (size % sectorSize != 0) FStream->WriteBuffer(zeros.data(), sectorSize - size % sectorSize);

  // The output holds fc copied sectors, then n data sectors, one zero sector, dif DIF sectors and
  // f FAT sectors, in that order.
  const int64_t fc = FFAT->Count();
  const int64_t n = CeilDiv(size, sectorSize);
  // Entries per FAT sector, e; a DIF sector holds e - 1 FAT sector numbers and a link.
  const int64_t e = sectorSize / 4;
  int64_t dif = 0, f = 0;
  for (;;) {
    const int64_t total = fc + n + 1 + dif;
    f = CeilDiv(total, e);
    // f FAT sectors must also describe themselves: with e = 128 and total 200, f starts at 2 and
    // ceil(202 / 128) is 2, so it stays.
    for (int64_t next = CeilDiv(total + f, e); next != f; next = CeilDiv(total + f, e)) f = next;
    // DIF sectors are needed only for FAT sectors past the header's own DIF entries; adding them
    // grows total, so the loop repeats until dif no longer changes.
    const int64_t newDif = f > static_cast<int64_t>(kOle2HeaderDifEntries)
                               ? CeilDiv(f - static_cast<int64_t>(kOle2HeaderDifEntries), e - 1)
                               : 0;
    if (newDif == dif) break;
    dif = newDif;
  }
  const int64_t difStart = fc + n + 1;
  const int64_t fatStart = difStart + dif;
  if (fatStart + f > int64_t{0xFFFFFFFA}) RaiseXls(msg::ErrTooManyEntries, {fatStart + f, int64_t{0xFFFFFFFA}});
  h.SetcsectFat(static_cast<uint32_t>(f));
  h.SetcsectDif(static_cast<uint32_t>(dif));
  // With no DIF sectors the header's DIF chain is empty.
  h.SetsectDifStart(dif > 0 ? static_cast<uint32_t>(difStart) : ENDOFCHAIN);

  // The unwritten sector after the data: zeros.
  FStream->WriteBuffer(zeros.data(), sectorSize);

  std::vector<uint8_t> sector(static_cast<size_t>(sectorSize));
  for (int64_t l = 0; l < dif; ++l) {
    std::fill(sector.begin(), sector.end(), 0xFF);
    // DIF sector l lists the FAT sectors that follow the header's entries and the l earlier DIF
    // sectors.
    const int64_t first = static_cast<int64_t>(kOle2HeaderDifEntries) + l * (e - 1);
    const int64_t count = std::min<int64_t>(e - 1, f - first);
    // FAT sectors are numbered from fatStart in order.
    for (int64_t j = 0; j < count; ++j) StoreU32(sector, static_cast<size_t>(4 * j), static_cast<uint32_t>(fatStart + first + j));
    // The last four bytes link to the next DIF sector, or end the chain in the last one.
    StoreU32(sector, static_cast<size_t>(sectorSize - 4), l + 1 < dif ? static_cast<uint32_t>(difStart + l + 1) : ENDOFCHAIN);
    FStream->WriteBuffer(sector.data(), sectorSize);
  }

  std::vector<uint8_t> fat;
  fat.reserve(static_cast<size_t>(f * sectorSize));
  auto put = [&fat](uint32_t v) {
    for (int i = 0; i < 4; ++i) fat.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // Entries of the copied sectors, in output order.
  for (uint32_t v : FFAT->Entries()) put(v);
  // The stream's chain holds its data sectors alone; the zero sector after
  // them is free (readers that check a chain against the size refuse one
  // sector too many).
  for (int64_t i = 1; i < n; ++i) put(static_cast<uint32_t>(fc + i));
  put(ENDOFCHAIN);
  put(FREESECT);
  // Each DIF and FAT sector is marked as such in the FAT.
  for (int64_t i = 0; i < dif; ++i) put(DIFSECT);
  for (int64_t i = 0; i < f; ++i) put(FATSECT);
  // Pads the FAT to whole sectors with 0xFF bytes.
  fat.resize(static_cast<size_t>(f * sectorSize), 0xFF);
  FStream->WriteBuffer(fat.data(), static_cast<int64_t>(fat.size()));
  // The end of the output, where the stream is left when this call returns.
  const int64_t end = FStream->Position();

  // Writes the stream's entry, now holding its size, over its place in the copied directory.
  FStream->Seek(DIRStartPos, plat::TSeekOrigin::soBeginning);
  FDIR->Save(*FStream);
  // The header goes over the zeros written in its place at p0.
  FStream->Seek(h.StartOfs, plat::TSeekOrigin::soBeginning);
  h.Save(*FStream);
  std::array<uint8_t, kOle2HeaderDifEntries * 4> headerDif;
  headerDif.fill(0xFF);
  // The header lists the first FAT sectors; the DIF sectors list the rest.
  for (int64_t k = 0; k < std::min<int64_t>(static_cast<int64_t>(kOle2HeaderDifEntries), f); ++k)
    StoreU32(headerDif, static_cast<size_t>(4 * k), static_cast<uint32_t>(fatStart + k));
  FStream->WriteBuffer(headerDif.data(), static_cast<int64_t>(headerDif.size()));
  // Leaves the output positioned after the container.
  FStream->Seek(end, plat::TSeekOrigin::soBeginning);
}

}  // namespace legacyxls
