/*
 * Keeps the workbook's shared string table: unique, reference-counted TSSTEntry objects in
 * entries_, a hash set lookup_ for finding an equal entry, and indexList_, which maps the string
 * indexes of a file being read to entries. Loading fills indexList_ from an SST record and its
 * CONTINUE chain; the Add methods find or make an entry and take a reference for the caller.
 * Writing numbers the entries in write order, optionally sorted by CompareTo, lays them into SST
 * and CONTINUE records through TSSTWriteState, then writes EXTSST pointing at the first string of
 * each bucket. Measuring runs the same code with no writer, so TotalSize matches what SaveToStream
 * writes.
 */
#include "engine/biff8/SharedStrings.h"

#include <algorithm>
#include <cstring>

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/DataStream.h"
#include "engine/core/Hashing.h"
#include "engine/core/PxlStream.h"
#include "engine/core/SaveData.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

constexpr uint16_t kContinueRecordId = 0x003C;
constexpr uint16_t kExtSSTId = 0x00FF;
// A 4-byte header and at most 8223 body bytes, one below what the format allows.
constexpr int32_t kBufferSize = 8227;
// A string never starts in the last 31 bytes of a record.
constexpr int32_t kMinFreeForString = 32;
// Longer texts raise ErrStringTooLong while being written.
constexpr int32_t kMaxChars = 32767;

int32_t CompareBytes(const plat::TBytes& a, const plat::TBytes& b) {
  // Shorter arrays sort first whatever their bytes: {5} comes before {1, 2}.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // memcmp only runs on equal, non-empty sizes, so it never gets an empty array's data.
  const int c = a.empty() ? 0 : std::memcmp(a.data(), b.data(), a.size());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The entry of the table for a text without runs, found without making one;
// null when there is none. Key is the table's plain-text key.
template <typename Key, typename Lookup>
TSSTEntry* FindPlainEntry(const Lookup& lookup, plat::UStringView value) {
  // Texts longer than 0xFFFF characters return null without a lookup.
  if (value.size() > 0xFFFF) return nullptr;
  // The probe key holds the text, its wide flag as IsWide decides it, and its hash, so no entry
  // has to be made to search.
  const auto found = lookup.find(Key{value, IsWide(value) ? TExcelString::kWide : uint8_t{0}, HashString(value)});
  return found == lookup.end() ? nullptr : *found;
}

}  // namespace

// The record being filled while the table is written or measured.
class TSSTWriteState {
 public:
  // RecordStart is where the current record's header begins in the stream, 0 when only measuring;
  // Position starts at 4 to leave the header's room in Buffer.
  explicit TSSTWriteState(IDataStream* writer)
      : Writer(writer), Buffer(static_cast<size_t>(kBufferSize)), RecordStart(writer ? writer->GetPosition() : 0) {}

  IDataStream* Writer;
  plat::TBytes Buffer;
  int32_t Position = 4;
  int64_t RecordStart;
  // Total adds each flushed record's Position, header included.
  int64_t Total = 0;
  // The first record is SST, and each later one is CONTINUE.
  uint16_t Id = TSSTRecord::kId;

  // A fresh record has 8227 - 4 = 8223 bytes free.
  int32_t Free() const { return kBufferSize - Position; }
  void PutByte(uint8_t b) { Buffer[static_cast<size_t>(Position++)] = b; }
  void PutUInt16(uint16_t v) {
    PutByte(static_cast<uint8_t>(v));
    PutByte(static_cast<uint8_t>(v >> 8));
  }
  void PutUInt32(uint32_t v) {
    PutUInt16(static_cast<uint16_t>(v));
    PutUInt16(static_cast<uint16_t>(v >> 16));
  }
  // Writes the record and starts a CONTINUE record.
  void Flush() {
    if (Writer != nullptr) {
      // When measuring, nothing is written, but Id, Total and Position move on just the same.
      Writer->WriteRecordHeader(Id, static_cast<uint16_t>(Position - 4));
      Writer->WriteBytesRange(Buffer, 4, Position - 4);
      // The next record begins here, so StreamPosition taken later lands in it.
      RecordStart = Writer->GetPosition();
    }
    Id = kContinueRecordId;
    Total += Position;
    Position = 4;
  }
  // Bytes in pieces of whole 4-byte groups, each record after the first
  // piece going on right after its header.
  void PutGroups(const plat::TBytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      // The piece is the free room rounded down to 4: with 10 free and 12 to put, 8 go here and 4
      // after a flush; with under 4 free it only flushes.
      const size_t piece = std::min(bytes.size() - done, static_cast<size_t>(Free() / 4) * 4);
      if (piece > 0) std::memcpy(&Buffer[static_cast<size_t>(Position)], bytes.data() + done, piece);
      Position += static_cast<int32_t>(piece);
      done += piece;
      if (done < bytes.size()) Flush();
    }
  }
};

// Entry.

std::unique_ptr<TBaseRecord> TSSTEntry::Clone(TSheetInfo* /*sheetInfo*/) const {
  // The copy holds the same string and is not put into any table here.
  return std::make_unique<TSSTEntry>(Str);
}

std::unique_ptr<TBaseRecord> TSSTEntry::ShallowClone() const { return std::make_unique<TSSTEntry>(TExcelString()); }

void TSSTEntry::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  // Index is the one the table's last Write or TotalSize gave this entry.
  writer.WriteUInt32(static_cast<uint32_t>(Index));
}

void TSSTEntry::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) {
  const plat::UString& text = Str.Text();
  // Only the first 255 characters go into the Pxl form.
  pxl.WriteString16(plat::UStringView(text).substr(0, 255));
}

// Orders by option flags, then text, then run bytes, then far-east bytes; a null other compares as
// greater.
int32_t TSSTEntry::CompareTo(const TBaseRecord* other) const {
  const auto* o = static_cast<const TSSTEntry*>(other);
  if (o == nullptr) return -1;
  if (Str.OptionFlags() != o->Str.OptionFlags()) return Str.OptionFlags() < o->Str.OptionFlags() ? -1 : 1;
  const int c = Str.Text().compare(o->Str.Text());
  if (c != 0) return c < 0 ? -1 : 1;
  if (const int32_t r = CompareBytes(Str.RichRuns(), o->Str.RichRuns())) return r;
  return CompareBytes(Str.FarEastData(), o->Str.FarEastData());
}

TBaseRowColRecord* TSSTEntry::CloneForSlot(TSheetInfo* sheetInfo) const {
  // A copy into another workbook takes the text into that workbook's table:
  // an entry belongs to the table that holds it.
  if (sheetInfo != nullptr && sheetInfo->CopiesBetweenWorkbooks() && sheetInfo->DestGlobals != nullptr) {
    return sheetInfo->DestGlobals->SST.AddEntryCopy(*this);
  }
  // Within one workbook the same entry is shared and gains a reference.
  auto* self = const_cast<TSSTEntry*>(this);
  self->AddRef();
  return self;
}

void TSSTEntry::GetValue(IWorkbookApi* workbook, TCellValue& value) const {
  const plat::TBytes& runBytes = Str.RichRuns();
  // Plain text is returned when there are no runs, no run bytes, or no workbook to resolve fonts.
  if (!HasRuns() || runBytes.empty() || workbook == nullptr) {
    value.AssignString(Str.Text());
    return;
  }
  TRTFRunArray runs;
  runs.reserve(runBytes.size() / 4);
  // Each run is 4 bytes, a u16 character position and a u16 font index resolved through the
  // workbook; 8 bytes give two runs, and a trailing partial group is ignored.
  for (size_t i = 0; i + 4 <= runBytes.size(); i += 4)
    runs.push_back(TRTFRun::Create(BytesToUInt16(&runBytes[i]), workbook->GetFont(BytesToUInt16(&runBytes[i + 2]))));
  value = TCellValue::FromRichString(TRichString::CreateWithRuns(Str.Text(), runs));
}

double TSSTEntry::GetNumberValue(TCellValueKind& kind, int32_t& error) const {
  // The kind is always string; the number is 0 for an empty text and 1 otherwise.
  kind = TCellValueKind::StringValue;
  error = 255;
  return Str.IsEmpty() ? 0 : 1;
}

void TSSTEntry::SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& /*context*/) const {
  // A shared-string cell in xlsx: t="s" with the entry's index as its value.
  writer.WriteAttribute(u"t", u"s");
  writer.WriteElementInt(u"v", Index);
}

// Lays out the u16 character count, the option byte, the u16 run count and u32 far-east size when
// flagged, then the characters, runs and far-east bytes.
void TSSTEntry::WriteToSST(TSSTWriteState& s) {
  // With fewer than 32 bytes free, the string starts in a new record so its header is not split.
  if (s.Free() < kMinFreeForString) s.Flush();
  if (s.Writer != nullptr) {
    // Only a real write records where the string starts, for EXTSST; RecordOffset counts from the
    // record's header.
    StreamPosition = s.RecordStart + s.Position;
    RecordOffset = static_cast<uint16_t>(s.Position);
  }
  const plat::UString& text = Str.Text();
  const int64_t n = static_cast<int64_t>(text.size());
  if (n > kMaxChars) DzvRaiseXlsError(XlsMsg::ErrStringTooLong, {text, kMaxChars});
  const plat::TBytes& runs = Str.RichRuns();
  const plat::TBytes& farEast = Str.FarEastData();

  s.PutUInt16(static_cast<uint16_t>(n));
  // Kept so the wide bit can be set or cleared once the piece's form is chosen.
  int32_t optionPos = s.Position;
  s.PutByte(Str.OptionFlags());
  if (Str.OptionFlags() & TExcelString::kRichRuns) s.PutUInt16(static_cast<uint16_t>(runs.size() / 4));
  if (Str.OptionFlags() & TExcelString::kFarEast) s.PutUInt32(static_cast<uint32_t>(farEast.size()));

  // The characters, in pieces that hold whole characters. A wide string
  // goes on in 8-bit form as far as its next characters allow.
  int64_t done = 0;
  for (;;) {
    const int64_t remaining = n - done;
    // fit8 is how many characters fit as bytes, and fit16 how many fit as 16-bit units.
    const int64_t fit8 = std::min<int64_t>(remaining, s.Free());
    const int64_t fit16 = std::min<int64_t>(remaining, s.Free() / 2);
    int64_t narrow = fit8;
    if (Str.Wide()) {
      narrow = 0;
      while (narrow < fit8 && text[static_cast<size_t>(done + narrow)] <= 0xFF) ++narrow;
    }
    // With 100 free, 80 left and the first 30 up to 0xFF, fit8 is 80, fit16 is 50 and narrow is
    // 30, so 50 characters go 16-bit; had all 80 been narrow, 80 bytes would go 8-bit.
    if (narrow < fit16) {
      for (int64_t i = 0; i < fit16; ++i) s.PutUInt16(static_cast<uint16_t>(text[static_cast<size_t>(done + i)]));
      s.Buffer[static_cast<size_t>(optionPos)] |= TExcelString::kWide;
      done += fit16;
    } else {
      for (int64_t i = 0; i < narrow; ++i) s.PutByte(static_cast<uint8_t>(text[static_cast<size_t>(done + i)]));
      s.Buffer[static_cast<size_t>(optionPos)] &= static_cast<uint8_t>(~TExcelString::kWide);
      done += narrow;
    }
    if (done >= n) break;
    // Each further piece starts a CONTINUE record with an option byte of its own, set like the
    // first.
    s.Flush();
    optionPos = s.Position;
    s.PutByte(0);
  }
  // Runs and far-east bytes are never split inside a 4-byte group.
  s.PutGroups(runs);
  s.PutGroups(farEast);
}

// Table.

TSST::TSST() {
  entries_.reserve(16);
  lookup_.reserve(16);
}

TSST::~TSST() = default;

void TSST::Swap(TSST& other) noexcept {
  // Both caches are dropped, since they would point at entries of the other table after the swap.
  recentPlain_.reset();
  other.recentPlain_.reset();
  entries_.swap(other.entries_);
  lookup_.swap(other.lookup_);
  indexList_.swap(other.indexList_);
}

void TSST::LoadFromSSTRecord(TxBaseRecord& sstRecord) {
  // The body must hold the u32 total and the u32 unique count at 0 and 4.
  if (sstRecord.DataSize() < 8) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
  // The count in the file is only a hint: every string takes at least 3
  // bytes, so no more than that many are reserved.
  const int64_t unique = sstRecord.GetUInt32(4);
  // The count is capped by the chain's bytes: 1,000,000 strings claimed with 300 bytes left
  // reserves 100.
  const int64_t room = std::min(unique, BytesLeftInChain(&sstRecord, 8) / 3);
  // Entries that cells still hold stay (freeing them would leave those
  // cells pointing at nothing); the rest of the table is replaced.
  Pack();
  indexList_.clear();
  entries_.reserve(static_cast<size_t>(room));
  lookup_.reserve(static_cast<size_t>(room));
  indexList_.reserve(static_cast<size_t>(room));
  TxBaseRecord* record = &sstRecord;
  int32_t pos = 8;
  // Reads until the chain is used up; a string that repeats in the file maps through FindOrAdd to
  // the same entry, so two indexes can share one.
  while (record->Continue != nullptr || pos < record->DataSize())
    indexList_.push_back(FindOrAdd(std::make_unique<TSSTEntry>(TExcelString::Load(2, record, pos, true))));
}

TSSTEntry* TSST::GetEntry(int64_t index) const {
  // An index out of range raises ErrExcelInvalid; a valid one gains a reference for the caller.
  if (index < 0 || index >= static_cast<int64_t>(indexList_.size())) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  TSSTEntry* e = indexList_[static_cast<size_t>(index)];
  e->AddRef();
  return e;
}

TSSTEntry* TSST::FindOrAdd(std::unique_ptr<TSSTEntry> entry) {
  const auto found = lookup_.find(entry.get());
  // For a duplicate, the new entry is freed on return; no reference is taken here.
  if (found != lookup_.end()) return *found;
  TSSTEntry* e = entry.get();
  lookup_.insert(e);
  entries_.push_back(std::move(entry));
  return e;
}

TSSTEntry* TSST::AddString(IWorkbookApi* workbook, plat::UString text, std::span<const TRTFRun> runs) {
  // A text the table holds already is found without making an entry for it.
  if (runs.empty())
    if (TSSTEntry* found = FindPlainEntry<PlainText>(lookup_, text)) {
      found->AddRef();
      return found;
    }
  TSSTEntry* e =
      FindOrAdd(std::make_unique<TSSTEntry>(TExcelString::FromText(2, std::move(text), false, runs, workbook)));
  // The caller receives one reference.
  e->AddRef();
  return e;
}

TSSTEntry* TSST::AddRichString(const TRichString& text, IWorkbookApi* workbook) {
  // Text without runs goes through the cache of recent plain texts.
  if (text.GetRunCount() == 0) return AddPlainText(workbook, text.GetValue());
  return AddString(workbook, text.GetValue(), text.GetRuns());
}

TSSTEntry* TSST::FindPlainText(plat::UStringView text) {
  if (text.size() > 0xFFFF) return nullptr;
  // The hash is seeded with the length, multiplied by 31 and added to for each character, then
  // high bits are folded in: for "a", 1 * 31 + 97 = 128, and 128 >> 13 is 0.
  uint32_t h = static_cast<uint32_t>(text.size());
  for (const char16_t c : text) h = h * 31u + c;
  h ^= h >> 13;
  // Made on first use, and dropped by Pack and Swap, which can free or move entries.
  if (!recentPlain_) recentPlain_ = std::make_unique<std::array<TSSTEntry*, kRecentPlainSlots>>();
  TSSTEntry*& slot = (*recentPlain_)[h & (kRecentPlainSlots - 1)];
  const uint8_t flags = IsWide(text) ? TExcelString::kWide : uint8_t{0};
  if (slot != nullptr && EntryEqual()(PlainText{text, flags, 0}, slot)) return slot;
  TSSTEntry* found = FindPlainEntry<PlainText>(lookup_, text);
  // Only hits are cached; a miss leaves the slot as it was.
  if (found != nullptr) slot = found;
  return found;
}

TSSTEntry* TSST::AddPlainText(IWorkbookApi* workbook, plat::UStringView text) {
  if (TSSTEntry* found = FindPlainText(text)) {
    found->AddRef();
    return found;
  }
  return AddString(workbook, plat::UString(text));
}

TSSTEntry* TSST::AddCellValue(IWorkbookApi* workbook, const TCellValue& value) {
  // Only string values with runs keep their formatting; every other value is stored as its
  // ToString text.
  if (value.IsString() && value.RichString.GetRunCount() > 0) return AddRichString(value.RichString, workbook);
  return AddString(workbook, value.ToString());
}

TSSTEntry* TSST::AddEntryCopy(const TSSTEntry& entry) {
  // An equal entry already in this table is reused.
  TSSTEntry* e = FindOrAdd(std::make_unique<TSSTEntry>(entry.Str));
  e->AddRef();
  return e;
}

TSSTEntry* TSST::AddXlsxString(IWorkbookApi* workbook, const TRichString& text) {
  // A text the table holds already (the common case of a part that repeats
  // its strings) is found without making an entry for it.
  if (text.GetRunCount() == 0)
    if (TSSTEntry* found = FindPlainEntry<PlainText>(lookup_, text.GetValue())) {
      // Unlike AddString, no reference is taken; the index list grows on every call, even for
      // duplicates, so file index i maps to the i-th string read.
      indexList_.push_back(found);
      return found;
    }
  const std::span<const TRTFRun> runs =
      text.GetRunCount() > 0 ? std::span<const TRTFRun>(text.GetRuns()) : std::span<const TRTFRun>();
  TSSTEntry* e = FindOrAdd(
      std::make_unique<TSSTEntry>(TExcelString::FromText(2, text.GetValue(), false, runs, workbook)));
  indexList_.push_back(e);
  return e;
}

void TSST::Pack() {
  recentPlain_.reset();
  for (const auto& e : entries_)
    if (e->RefCount < 1) lookup_.erase(e.get());
  std::erase_if(entries_, [](const std::unique_ptr<TSSTEntry>& e) { return e->RefCount < 1; });
}

std::vector<TSSTEntry*> TSST::WriteOrder(bool sorted) const {
  std::vector<TSSTEntry*> order;
  order.reserve(entries_.size());
  for (const auto& e : entries_) order.push_back(e.get());
  // Unsorted, entries keep the order they were added in.
  if (sorted) std::sort(order.begin(), order.end(), [](TSSTEntry* a, TSSTEntry* b) { return a->CompareTo(b) < 0; });
  return order;
}

// At least 8 strings per bucket: 2000 strings give 2000 / 128 + 1 = 16.
int32_t TSST::ExtSSTStringsPerBucket(int32_t n) { return std::max(8, n / 128 + 1); }

// 2000 strings at 16 each make 1999 / 16 + 1 = 125 buckets, and 0 strings make none.
int32_t TSST::ExtSSTBuckets(int32_t n) { return n == 0 ? 0 : (n - 1) / ExtSSTStringsPerBucket(n) + 1; }

int64_t TSST::Write(IDataStream* writer, bool sorted) const {
  const std::vector<TSSTEntry*> order = WriteOrder(sorted);
  uint32_t refs = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // Measuring renumbers the entries too, so a TotalSize call changes Index.
    order[i]->Index = static_cast<int32_t>(i);
    // Writing refuses an entry with no references; measuring counts it as 0.
    if (writer != nullptr && order[i]->RefCount <= 0) throw EDudoZovException(u"Refs should be > 0");
    refs += static_cast<uint32_t>(std::max(order[i]->RefCount, 0));
  }
  TSSTWriteState s(writer);
  s.PutUInt32(refs);
  s.PutUInt32(static_cast<uint32_t>(order.size()));
  for (TSSTEntry* e : order) e->WriteToSST(s);
  // The last flush writes the final record even when partly full, so an empty table still writes
  // its 8 count bytes.
  s.Flush();

  const int32_t n = static_cast<int32_t>(order.size());
  const int32_t perBucket = ExtSSTStringsPerBucket(n);
  const int32_t buckets = ExtSSTBuckets(n);
  if (writer != nullptr) {
    writer->WriteRecordHeader(kExtSSTId, static_cast<uint16_t>(buckets * 8 + 2));
    writer->WriteUInt16(static_cast<uint16_t>(perBucket));
    for (int32_t b = 0; b < buckets; ++b) {
      // Bucket b starts at string b * perBucket, whose position WriteToSST recorded; a zero u16
      // follows each.
      const TSSTEntry* e = order[static_cast<size_t>(b) * static_cast<size_t>(perBucket)];
      writer->WriteUInt32(static_cast<uint32_t>(e->StreamPosition));
      writer->WriteUInt16(e->RecordOffset);
      writer->WriteUInt16(0);
    }
  }
  // EXTSST adds its 4-byte header, 2-byte bucket size and 8 bytes per bucket: an empty table
  // totals 12 + 6 = 18.
  return s.Total + buckets * 8 + 6;
}

void TSST::SaveToStream(IDataStream& writer, const TSaveData* saveData) {
  // Sorting only happens when the save data asks for it.
  Write(&writer, saveData != nullptr && saveData->SortedSST);
}

int64_t TSST::TotalSize(bool sorted) const { return Write(nullptr, sorted); }

}  // namespace dzv
