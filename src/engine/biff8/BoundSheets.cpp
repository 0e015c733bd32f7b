/*
 * Keeps the BOUNDSHEET records, a name-to-position map and the TABID ids in step. TBoundSheetList
 * sends each add, insert, delete and rename through TSheetNameList before it touches the record
 * list, so a clashing name raises while the records are unchanged. Positions in the name map are
 * shifted by reading names from the record list as it stands before the change. The tab ids are
 * dropped whenever their count no longer equals the sheet count.
 */
#include "engine/biff8/BoundSheets.h"

#include "engine/core/Biff8Strings.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/PxlStream.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kMsgSheetNameExists = 35;
constexpr int32_t kMsgInvalidSheetNumber = 34;
constexpr int32_t kCoreSheetMissing = 9;

// Layout: a 4-byte stream position, 2-byte options, then the name string from offset 6. The buffer
// is sized as 6 plus the string's own total size.
plat::TBytes BoundSheetBody(int32_t options, const plat::UString& name, uint32_t position) {
  const TExcelString s = TExcelString::Create(1, name);
  plat::TBytes body(static_cast<size_t>(6 + s.TotalSize()), 0);
  BytesSetUInt32(body, 0, position);
  BytesSetUInt16(body, 4, static_cast<uint32_t>(options));
  s.CopyToBytes(body, 6);
  return body;
}
}  // namespace

std::unique_ptr<TBoundSheetRecord> TBoundSheetRecord::Create(int32_t options, const plat::UString& name,
                                                             uint32_t position) {
  return std::make_unique<TBoundSheetRecord>(kId, BoundSheetBody(options, name, position));
}

std::unique_ptr<TBoundSheetRecord> TBoundSheetRecord::CreateWithRelId(int32_t options, plat::UString relId,
                                                                      const plat::UString& name) {
  auto record = Create(options, name, 0);
  record->RelId = std::move(relId);
  return record;
}

std::unique_ptr<TBaseRecord> TBoundSheetRecord::ShallowClone() const {
  auto copy = std::make_unique<TBoundSheetRecord>(Id, Data);
  copy->RelId = RelId;
  return copy;
}

// Writes at most four leading bytes with WriteRawBytes and the rest through WriteBytesRange, then
// any continue record after the body.
void TBoundSheetRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  writer.WriteRecordHeader(static_cast<uint16_t>(Id), static_cast<uint16_t>(DataSize()));
  const int32_t head = std::min(4, DataSize());
  writer.WriteRawBytes(Data, head);
  writer.WriteBytesRange(Data, head, DataSize() - head);
  if (Continue) Continue->SaveToStream(writer, nullptr, 0);
}

// Only sheet type 0 reaches the handheld form; other types write nothing. A written sheet is byte
// 0x85, byte 0, then the 8-bit name.
void TBoundSheetRecord::SaveToPxl(TPxlStream& pxl, TPxlSaveData* /*saveData*/) {
  if (GetSheetType() != 0) return;
  pxl.WriteByte(0x85);
  pxl.WriteByte(0);
  pxl.WriteString8(GetName());
}

plat::UString TBoundSheetRecord::GetName() const {
  // TExcelString::Load takes a non-const record, hence the cast. Reading starts at 6, past the
  // position and options.
  TxBaseRecord* self = const_cast<TBoundSheetRecord*>(this);
  int32_t pos = 6;
  return TExcelString::Load(1, self, pos, false).Text();
}

void TBoundSheetRecord::SetName(const plat::UString& name) {
  const uint32_t position = GetStreamPosition();
  // The whole body is rebuilt because the name's length can change its size. The position and
  // options are read back first so they survive.
  Data = BoundSheetBody(GetOptions(), name, position);
}

plat::UString MakeValidSheetName(const plat::UString& text) {
  // Cuts to 31 characters before replacing, so a 40-character name loses its last 9 characters
  // whatever they hold. The empty check can only match an empty input. Example: "Q1'" becomes
  // "Q1_".
  plat::UString s = text.substr(0, 31);
  for (char16_t& c : s) {
    if (c == u'/' || c == u'\\' || c == u'?' || c == u'[' || c == u']' || c == u'*') c = u'_';
    else if (c == u':') c = u'.';
  }
  if (s.empty()) return u" ";
  if (s.back() == u'\'') s.back() = u'_';
  return s;
}

// Overwrites the position of every name from `from` on with i + delta, and skips null records.
// Example: inserting at 2 among 5 sheets remaps the names at 2, 3 and 4 to 3, 4 and 5, which
// leaves 2 free for the new name.
void TSheetNameList::Shift(const TBoundSheetRecordList& sheets, int32_t from, int32_t delta) {
  for (int32_t i = std::max(from, 0); i < sheets.Count(); ++i) {
    const TBoundSheetRecord* r = sheets.GetItem(i);
    if (r) names_.SetItem(r->GetName(), i + delta);
  }
}

void TSheetNameList::Add(const TBoundSheetRecordList& sheets, int32_t insertPosition, int32_t position,
                         const plat::UString& name) {
  // The check comes before the shift, so a duplicate leaves every stored position as it was.
  if (names_.ContainsKey(name)) DzvRaiseXlsError(kMsgSheetNameExists, {name});
  Shift(sheets, insertPosition, 1);
  names_.Add(name, position);
}

plat::UString TSheetNameList::AddUnique(const TBoundSheetRecordList& sheets, int32_t insertPosition,
                                        int32_t position, const plat::UString& baseName) {
  // Counting starts at Count() + 1 and skips taken names without regard to case. Example: with 3
  // names and base "Sheet", it tries Sheet4, then Sheet5 if Sheet4 exists. The chosen name then
  // passes Add's duplicate check.
  for (int64_t n = Count() + 1;; ++n) {
    plat::UString name = baseName + plat::FromUtf8(std::to_string(n));
    if (names_.ContainsKey(name)) continue;
    Add(sheets, insertPosition, position, name);
    return name;
  }
}

void TSheetNameList::Delete(const plat::UString& name, const TBoundSheetRecordList& sheets, int32_t position) {
  // The name is removed first; names after it then move down one. Example: deleting position 1 of
  // 4 remaps the names at 2 and 3 to 1 and 2.
  names_.Remove(name);
  Shift(sheets, position + 1, -1);
}

void TSheetNameList::Rename(const plat::UString& oldName, const plat::UString& newName) {
  // A newName whose lookup finds the same position is allowed, for example "sheet1" to "Sheet1",
  // since lookups ignore case. A missing oldName raises engine error 0.
  if (oldName == newName) return;
  const int32_t* old = names_.Find(oldName);
  if (old == nullptr) DzvRaiseCoreError(0);
  const int32_t position = *old;
  const int32_t* other = names_.Find(newName);
  if (other != nullptr && *other != position) DzvRaiseXlsError(kMsgSheetNameExists, {newName});
  names_.Remove(oldName);
  names_.Add(newName, position);
}

int32_t TSheetNameList::GetIndex(const plat::UString& name) const {
  const int32_t* p = names_.Find(name);
  if (p == nullptr) DzvRaiseCoreError(kCoreSheetMissing, {name});
  return *p;
}

// Returns -1 where GetIndex would raise.
int32_t TSheetNameList::IndexOf(const plat::UString& name) const {
  const int32_t* p = names_.Find(name);
  return p ? *p : -1;
}

void TBoundSheetList::Add(std::unique_ptr<TBoundSheetRecord> record) {
  SheetNames.Add(BoundSheets, Count(), Count(), record->GetName());
  BoundSheets.Add(std::move(record));
}

// Both name maps are cleared, and each list's records are re-added through Add, so names are
// rebuilt against their new list. Tab ids do not go through Add and are exchanged directly.
void TBoundSheetList::Swap(TBoundSheetList& other) {
  if (&other == this) return;
  std::vector<std::unique_ptr<TBoundSheetRecord>> ours;
  while (Count() > 0) ours.push_back(BoundSheets.Extract(0));
  SheetNames.Clear();
  other.SheetNames.Clear();
  while (other.Count() > 0) Add(other.BoundSheets.Extract(0));
  for (auto& r : ours) other.Add(std::move(r));
  std::swap(tabIds_, other.tabIds_);
  std::swap(highestTabId_, other.highestTabId_);
}

void TBoundSheetList::InsertSheet(int32_t index, int32_t options, const plat::UString& baseName) {
  // Consistency is checked first so ids are extended only when there is one per sheet. The new
  // sheet gets highestTabId_ + 1 at index. If that makes more than kMaxTabIds ids, or an id above
  // 0xFFFE, all ids are dropped.
  MakeConsistent();
  if (!tabIds_.empty()) {
    ++highestTabId_;
    tabIds_.insert(tabIds_.begin() + index, highestTabId_);
    if (static_cast<int32_t>(tabIds_.size()) > kMaxTabIds || highestTabId_ > kMaxTabId) {
      tabIds_.clear();
      highestTabId_ = 0;
    }
  }
  const plat::UString name = SheetNames.AddUnique(BoundSheets, index, index, baseName);
  BoundSheets.Insert(index, TBoundSheetRecord::Create(options, name, 0));
}

void TBoundSheetList::DeleteSheet(int32_t index) {
  MakeConsistent();
  CheckIndex(index);
  // The tab id goes at the same index as the record. The name is removed while the record still
  // exists, because Shift reads names from the records.
  if (!tabIds_.empty()) tabIds_.erase(tabIds_.begin() + index);
  SheetNames.Delete(Sheet(index)->GetName(), BoundSheets, index);
  BoundSheets.Delete(index);
}

void TBoundSheetList::Rename(int32_t index, const plat::UString& name) {
  CheckIndex(index);
  // The name map raises on a clash before the record is renamed, so a failed rename leaves both
  // unchanged.
  SheetNames.Rename(Sheet(index)->GetName(), name);
  Sheet(index)->SetName(name);
}

void TBoundSheetList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) DzvRaiseXlsError(kMsgInvalidSheetNumber, {index, 0, Count() - 1});
}

void TBoundSheetList::SaveSheetRecord(IDataStream& writer, TSaveData* saveData, int32_t index) const {
  CheckIndex(index);
  Sheet(index)->SaveToStream(writer, saveData, 0);
}

int32_t TBoundSheetList::SheetRecordSize(int32_t index) const {
  CheckIndex(index);
  return Sheet(index)->TotalSize();
}

void TBoundSheetList::LoadTabIds(const TxBaseRecord& tabId) {
  highestTabId_ = 0;
  tabIds_.clear();
  // Reads 16-bit ids two bytes at a time and ignores an odd trailing byte. A zero id discards
  // everything read so far and stops.
  for (int32_t pos = 0; pos + 2 <= tabId.DataSize(); pos += 2) {
    const uint32_t id = tabId.GetUInt16(pos);
    if (id == 0) {
      tabIds_.clear();
      highestTabId_ = 0;
      return;
    }
    AddTabId(id);
  }
}

void TBoundSheetList::AddTabId(uint32_t id) {
  tabIds_.push_back(id);
  if (id > highestTabId_) highestTabId_ = id;
}

void TBoundSheetList::MakeConsistent() {
  if (static_cast<int32_t>(tabIds_.size()) != Count()) tabIds_.clear();
}

uint32_t TBoundSheetList::TabId(int32_t index) {
  MakeConsistent();
  if (index >= 0 && index < static_cast<int32_t>(tabIds_.size())) return tabIds_[static_cast<size_t>(index)];
  // Falls back to index + 1 when ids are dropped or the index is out of range; for example, the
  // third sheet gets 3.
  return static_cast<uint32_t>(index + 1);
}

bool TBoundSheetList::TabIdsValid() const {
  const int32_t n = static_cast<int32_t>(tabIds_.size());
  return n > 0 && n <= kMaxTabIds && n == Count();
}

int32_t TBoundSheetList::TabIdSize() {
  MakeConsistent();
  // 4 header bytes plus 2 per id, matching SaveTabIds; 3 sheets give 10. Returns 0 when SaveTabIds
  // would write nothing.
  return TabIdsValid() ? 4 + 2 * static_cast<int32_t>(tabIds_.size()) : 0;
}

void TBoundSheetList::SaveTabIds(IDataStream& writer) {
  MakeConsistent();
  if (!TabIdsValid()) return;
  writer.WriteRecordHeader(0x013D, static_cast<uint16_t>(2 * tabIds_.size()));
  for (uint32_t id : tabIds_) writer.WriteUInt16(static_cast<uint16_t>(id));
}

}  // namespace dzv
