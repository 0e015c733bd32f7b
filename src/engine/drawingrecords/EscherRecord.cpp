/*
 * Reads and writes the 8-byte record headers, keeps the owned list of child records, and gives the
 * base, container and data records their shared behaviour: copying, sizing, saving split across
 * breaks, and ordering. A list owns its records through unique_ptr and removes each one from
 * itself before destroying it. A container saves its own header and then its children; a data
 * record saves its header and then its bytes. Copies go through CopyBase, which links each copy to
 * its parent's copy by a copy stamp. Records that are LeftOutOfSave are skipped when sizing,
 * splitting and saving, and a trace names them.
 */
#include "engine/drawingrecords/EscherRecord.h"

#include <algorithm>

#include "engine/core/CellAddress.h"
#include "engine/core/DataStream.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/SaveData.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {

// The header is little-endian: two bytes of version and instance, two of id, four of size. For
// example, bytes 0F 00 02 F0 10 00 00 00 give Pre 0x000F, Id 0xF002 and Size 16. Each size byte is
// widened to 64 bits before shifting, so b[7] << 24 cannot overflow an int.
TEscherRecordHeader TEscherRecordHeader::Parse(const uint8_t* b) {
  TEscherRecordHeader h;
  h.Pre = b[0] | (b[1] << 8);
  h.Id = b[2] | (b[3] << 8);
  h.Size = static_cast<int64_t>(b[4]) | (static_cast<int64_t>(b[5]) << 8) | (static_cast<int64_t>(b[6]) << 16) |
           (static_cast<int64_t>(b[7]) << 24);
  return h;
}

// The version takes the low four bits and the instance goes above it. Version 3 with instance 5
// gives Pre 0x53. The instance is not masked, so large values reach bits above 16.
TEscherRecordHeader TEscherRecordHeader::Make(int32_t version, int32_t instance, int32_t id, int64_t size) {
  TEscherRecordHeader h;
  h.Pre = (version & 0xF) | (instance << 4);
  h.Id = id;
  h.Size = size;
  return h;
}

void RaiseDuplicated(int32_t message) { DzvRaiseXlsError(message); }

// This is the inverse of Parse. Each field is cut to its low bytes, so a size above 32 bits loses
// its high part; SaveToStream range-checks before calling this.
plat::TBytes HeaderBytes(int32_t pre, int32_t id, int64_t size) {
  return {static_cast<uint8_t>(pre),        static_cast<uint8_t>(pre >> 8),  static_cast<uint8_t>(id),
          static_cast<uint8_t>(id >> 8),    static_cast<uint8_t>(size),      static_cast<uint8_t>(size >> 8),
          static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24)};
}

TEscherSpRecord* TEscherDwgCache::FindShape(int64_t shapeId) const {
  // The first of equal ids.
  auto it = ShapeCache.lower_bound(shapeId);
  // lower_bound lands on the next greater id when shapeId is absent, so only an exact match is
  // returned and a miss gives nullptr.
  if (it != ShapeCache.end() && it->first != shapeId) it = ShapeCache.end();
  return it == ShapeCache.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// TEscherRecordList

TEscherRecord* TEscherRecordList::Add(std::unique_ptr<TEscherRecord> record) {
  // Appending can break the order that Find relies on, so the list is marked for sorting again.
  Sorted = false;
  items_.push_back(std::move(record));
  return items_.back().get();
}

TEscherRecord* TEscherRecordList::Insert(int32_t index, std::unique_ptr<TEscherRecord> record) {
  Sorted = false;
  // An out-of-range index is clamped rather than rejected: -3 inserts at the front and Count()+5
  // appends.
  index = std::clamp(index, 0, Count());
  return items_.insert(items_.begin() + index, std::move(record))->get();
}

void TEscherRecordList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  // Out of the list first, so the record's destructor finds a list without it.
  std::unique_ptr<TEscherRecord> gone = std::move(items_[static_cast<size_t>(index)]);
  // The erase only drops an empty slot; the record is destroyed when gone leaves scope.
  items_.erase(items_.begin() + index);
}

// A record that is not in the list is ignored.
void TEscherRecordList::Remove(const TEscherRecord* record) {
  const int32_t index = IndexOf(record);
  if (index >= 0) Delete(index);
}

// Hands ownership back to the caller without destroying the record; returns nullptr when the
// record is absent.
std::unique_ptr<TEscherRecord> TEscherRecordList::Extract(const TEscherRecord* record) {
  const int32_t index = IndexOf(record);
  if (index < 0) return nullptr;
  std::unique_ptr<TEscherRecord> out = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return out;
}

// This is a linear scan by pointer identity, not by CompareRec.
int32_t TEscherRecordList::IndexOf(const TEscherRecord* record) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == record) return static_cast<int32_t>(i);
  return -1;
}

TEscherRecord* TEscherRecordList::GetItem(int32_t index) const {
  // A negative index reads the first record, but an index past the end raises, and so does any
  // index on an empty list.
  if (index < 0) index = 0;
  if (index >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  return items_[static_cast<size_t>(index)].get();
}

void TEscherRecordList::Exchange(int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= Count() || b >= Count()) DzvRaiseXlsError(XlsMsg::InternalError);
  Sorted = false;
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

void TEscherRecordList::Sort() {
  // A stable sort keeps records that compare equal in their insertion order.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const auto& a, const auto& b) { return a->CompareRec(b.get()) < 0; });
  Sorted = true;
}

// Find sorts first when needed, so indices taken before the call may no longer hold. On a miss,
// index is the insertion point: with three records all ordered before record, lo ends at 3.
bool TEscherRecordList::Find(const TEscherRecord* record, int32_t& index) {
  if (!Sorted) Sort();
  int32_t lo = 0;
  int32_t hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int32_t c = items_[static_cast<size_t>(mid)]->CompareRec(record);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      index = mid;
      return true;
    }
  }
  index = lo;
  return false;
}

namespace {

constexpr int32_t kShapeLeftOutTrace = 0x0700;

// Names the chart, its sheet and the cell its anchor starts at.
void TraceShapeLeftOut(const TEscherRecord& shape, const TSaveData& saveData) {
  // With no listener the name and place are never built.
  if (!DudoZovTrace::HasListener()) return;
  plat::UString name, place;
  // The name and cell come only from a shape container with a property table and a client anchor.
  // Row1 and Col1 are 0-based, hence the +1.
  if (const auto* sp = dynamic_cast<const TEscherSpContainerRecord*>(&shape)) {
    if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(sp->OPT)) name = opt->GetShapeName();
    if (const auto* anchor = dynamic_cast<const TEscherBaseClientAnchorRecord*>(sp->ClientAnchor))
      place = u" at " + ColToLetters(anchor->Col1 + 1) + plat::IntToStr(anchor->Row1 + 1);
  }
  // The sheet name is placed before the cell; GetSheetName takes CurrentSheet + 1.
  if (saveData.Spreadsheet != nullptr && saveData.CurrentSheet >= 0)
    place = u" on the sheet \"" + saveData.Spreadsheet->GetSheetName(saveData.CurrentSheet + 1) + u"\"" + place;
  DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
      kShapeLeftOutTrace, (name.empty() ? plat::UString(u"The chart") : u"The chart \"" + name + u"\"") + place +
                              u" exists only as an .xlsx chart and was left out of the .xls file."));
}

}  // namespace

// A left-out record counts once in leftOut and its children are not visited. Every other shape
// container counts in kept, and containers are searched all the way down.
void CountSavedShapes(const TEscherRecord& record, int32_t& kept, int32_t& leftOut) {
  if (record.LeftOutOfSave()) {
    ++leftOut;
    return;
  }
  if (dynamic_cast<const TEscherSpContainerRecord*>(&record) != nullptr) ++kept;
  if (const auto* container = dynamic_cast<const TEscherContainerRecord*>(&record))
    for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
      CountSavedShapes(*container->ContainedRecords[i], kept, leftOut);
}

void TraceShapesLeftOut(const TEscherRecord& record, TSaveData* saveData) {
  if (saveData == nullptr) return;
  // Only the topmost left-out record is traced; its children are not looked at.
  if (record.LeftOutOfSave()) return TraceShapeLeftOut(record, *saveData);
  if (const auto* container = dynamic_cast<const TEscherContainerRecord*>(&record))
    for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i)
      TraceShapesLeftOut(*container->ContainedRecords[i], saveData);
}

void TEscherRecordList::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  for (auto& r : items_) {
    if (r->LeftOutOfSave()) {
      // Sizes are measured by a write without save data: one trace a save.
      if (saveData != nullptr) TraceShapeLeftOut(*r, *saveData);
      continue;
    }
    r->SaveToStream(writer, saveData, breaks);
  }
}

// Copying a list into itself would push into the vector being iterated, so that case raises.
void TEscherRecordList::CopyFrom(const TEscherRecordList& source, int32_t rowOffset, int32_t colOffset,
                                 TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                 TEscherDwgCache* dwgCache, TEscherContainerRecord* owner) {
  if (&source == this) DzvRaiseXlsError(XlsMsg::InternalError);
  for (const auto& r : source.items_) {
    std::unique_ptr<TEscherRecord> copy = r->CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
    // A copy whose parent was not found through the copy stamp is given owner as its parent.
    if (owner != nullptr && copy->Parent == nullptr) copy->SetParent(owner);
    Add(std::move(copy));
  }
}

// Left-out records add nothing, which matches what SaveToStream writes.
int64_t TEscherRecordList::TotalSizeNoSplit() const {
  int64_t total = 0;
  for (const auto& r : items_)
    if (!r->LeftOutOfSave()) total += r->TotalSizeNoSplit();
  return total;
}

void TEscherRecordList::Clear() {
  // Records go from the last to the first, and each one is out of the list before its destructor
  // runs.
  while (!items_.empty()) {
    std::unique_ptr<TEscherRecord> gone = std::move(items_.back());
    items_.pop_back();
  }
}

// ---------------------------------------------------------------------------
// TEscherRecord

TEscherRecord::TEscherRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                             TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : Pre(header.Pre),
      Id(header.Id),
      TotalDataSize(header.Size),
      Parent(parent),
      DwgCache(dwgCache),
      DwgGroupCache(groupCache) {}

TEscherRecord::~TEscherRecord() = default;

// A link is valid only for the stamp it was made with; a stale link is dropped so it cannot be
// returned later.
TEscherRecord* TEscherRecord::GetCopiedTo(const TCopyStamp& stamp) {
  if (copiedTo_ != nullptr && TCopyStamp::NotEquals(copyStamp_, stamp)) copiedTo_ = nullptr;
  return copiedTo_;
}

// The copy's parent is the parent's own copy when that was made with the same stamp, otherwise the
// original parent. Recording this copy afterwards lets children copied later find it as their
// parent.
std::unique_ptr<TEscherRecord> TEscherRecord::CopyBase(TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                                       TEscherDwgCache* dwgCache) {
  TCopyStamp stamp;
  if (copyContext != nullptr) copyContext->GetCopyStamp(stamp);
  std::unique_ptr<TEscherRecord> copy = Clone();
  copy->DwgGroupCache = groupCache;
  copy->DwgCache = dwgCache;
  copy->Parent = nullptr;
  if (Parent != nullptr) {
    TEscherRecord* copiedParent = Parent->GetCopiedTo(stamp);
    copy->Parent = copiedParent != nullptr ? static_cast<TEscherContainerRecord*>(copiedParent) : Parent;
  }
  SetCopiedTo(copy.get(), stamp);
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                     TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) {
  return CopyBase(copyContext, groupCache, dwgCache);
}

// Loading more bytes than the header declared is an internal error, not merely "loaded".
bool TEscherRecord::Loaded() const {
  if (LoadedDataSize > TotalDataSize) DzvRaiseXlsError(XlsMsg::InternalError);
  return LoadedDataSize == TotalDataSize;
}

void TEscherRecord::AssignClientData(std::unique_ptr<TDudoZovObject>, bool) {
  // Only records that override this method accept client data; the base record rejects it.
  DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
}

void TEscherRecord::SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) {
  // A pending break from a drawing record is added first, counted as 4 more bytes in RealSize, and
  // cleared before the header is checked.
  if (pass.NextDwg > 0) {
    breaks.Add(pass.NextDwg, pass.NextPos);
    pass.RealSize += 4;
    pass.NextPos = 0;
    pass.NextDwg = -1;
  }
  CheckSplit(pass, kEscherHeaderSize, breaks);
}

// Writes count bytes in pieces that each fit before the next break. With 5 bytes of room and count
// 8, it writes 5, then the remaining 3 after CheckContinue. No room after CheckContinue raises
// rather than looping forever.
void TEscherRecord::WriteSplit(IDataStream& writer, TBreakList& breaks, const plat::TBytes& data, int64_t count) {
  if (count > static_cast<int64_t>(data.size())) DzvRaiseXlsError(EscherMsg::ErrEscherNotLoaded);
  int64_t done = 0;
  while (done < count) {
    CheckContinue(writer, breaks);
    const int64_t room = breaks.AcumSize() - writer.GetPosition();
    if (room <= 0) DzvRaiseXlsError(XlsMsg::InternalError);
    const int64_t n = std::min(room, count - done);
    writer.WriteBytesRange(data, static_cast<int32_t>(done), static_cast<int32_t>(n));
    done += n;
  }
}

void TEscherRecord::SaveToStream(IDataStream& writer, TSaveData*, TBreakList& breaks) {
  if (!Loaded()) DzvRaiseXlsError(EscherMsg::ErrEscherNotLoaded);
  // The size in the header excludes the header itself. Pre and Id must fit 16 bits and the size 32
  // bits, as HeaderBytes writes them.
  const int64_t size = TotalSizeNoSplit() - kEscherHeaderSize;
  if (Pre < 0 || Pre > 0xFFFF || Id < 0 || Id > 0xFFFF || size < 0 || size > 0xFFFFFFFFLL)
    DzvRaiseXlsError(XlsMsg::InternalError);
  WriteSplit(writer, breaks, HeaderBytes(Pre, Id, size), kEscherHeaderSize);
}

// Records are ordered by Id, then Pre, then declared data size; subclasses refine ties.
int32_t TEscherRecord::CompareRec(const TEscherRecord* other) const {
  if (Id != other->Id) return Id < other->Id ? -1 : 1;
  if (Pre != other->Pre) return Pre < other->Pre ? -1 : 1;
  if (TotalDataSize != other->TotalDataSize) return TotalDataSize < other->TotalDataSize ? -1 : 1;
  return 0;
}

// Walks up parents until the parent is the patriarch, which gives the top-level shape. It gives
// nullptr if the chain ends first, and the record itself when there is no drawing cache.
TEscherRecord* TEscherRecord::FindRoot() {
  if (DwgCache == nullptr) return this;
  const TEscherRecord* patriarch = DwgCache->Patriarch;
  TEscherRecord* r = this;
  while (r != nullptr && r->Parent != patriarch) r = r->Parent;
  return r;
}

TEscherSpgrContainerRecord* TEscherRecord::Patriarch() const { return DwgCache ? DwgCache->Patriarch : nullptr; }

// The whole top-level record is copied and appended under the patriarch. What is returned is the
// copy of this record, found by stamp, which may sit deep inside that copy. Calling this on the
// patriarch itself raises.
TEscherRecord* TEscherRecord::CopyDwg(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext) {
  TEscherSpgrContainerRecord* patriarch = Patriarch();
  TEscherRecord* root = FindRoot();
  if (patriarch == nullptr || root == nullptr || root == static_cast<TEscherRecord*>(patriarch))
    DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  std::unique_ptr<TEscherRecord> copy = root->CopyTo(rowOffset, colOffset, copyContext, DwgGroupCache, DwgCache);
  copy->SetParent(patriarch);
  patriarch->ContainedRecords.Add(std::move(copy));
  TCopyStamp stamp;
  if (copyContext != nullptr) copyContext->GetCopyStamp(stamp);
  return GetCopiedTo(stamp);
}

// ---------------------------------------------------------------------------
// TEscherContainerRecord

// The children go from the last to the first while the container still is one.
TEscherContainerRecord::~TEscherContainerRecord() { ContainedRecords.Clear(); }

TEscherRecord* TEscherContainerRecord::LastRecord() const {
  // Calling this on an empty container raises.
  if (ContainedRecords.Count() == 0) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  return ContainedRecords.GetItem(ContainedRecords.Count() - 1);
}

std::unique_ptr<TEscherRecord> TEscherContainerRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                              TCoreSheetInfo* copyContext,
                                                              TEscherDwgGroupCache* groupCache,
                                                              TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy = CopyBase(copyContext, groupCache, dwgCache);
  auto* container = static_cast<TEscherContainerRecord*>(copy.get());
  // Children are copied after CopyBase has linked this container's copy, so each child's CopyBase
  // picks it up as parent.
  container->ContainedRecords.CopyFrom(ContainedRecords, rowOffset, colOffset, copyContext, groupCache, dwgCache,
                                       container);
  // Without a copy context every copy has the same stamp: no link of a
  // container outlives the copy, so no later copy can take it for its own.
  if (copyContext == nullptr) SetCopiedTo(nullptr, TCopyStamp());
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherContainerRecord::Clone() const { return CloneAs<TEscherContainerRecord>(); }

// The container waits if any child does.
bool TEscherContainerRecord::WaitingClientData() const {
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i)
    if (ContainedRecords[i]->WaitingClientData()) return true;
  return false;
}

void TEscherContainerRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  // Header first; its size from TotalSizeNoSplit already leaves out the children that are skipped
  // here.
  TEscherRecord::SaveToStream(writer, saveData, breaks);
  ContainedRecords.SaveToStream(writer, saveData, breaks);
}

int64_t TEscherContainerRecord::TotalSizeNoSplit() const {
  return kEscherHeaderSize + ContainedRecords.TotalSizeNoSplit();
}

// Only the last child is asked; an empty container reports false with kind 0.
bool TEscherContainerRecord::CheckClientData(int32_t& kind) const {
  kind = 0;
  if (ContainedRecords.Count() == 0) return false;
  return LastRecord()->CheckClientData(kind);
}

void TEscherContainerRecord::AssignClientData(std::unique_ptr<TDudoZovObject> clientData, bool flag) {
  LastRecord()->AssignClientData(std::move(clientData), flag);
}

void TEscherContainerRecord::SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) {
  TEscherRecord::SplitRecords(pass, breaks);
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i)
    if (!ContainedRecords[i]->LeftOutOfSave()) ContainedRecords[i]->SplitRecords(pass, breaks);
}

// Returns the result of the last child, or the container's own result when it has none.
TEscherRecord* TEscherContainerRecord::ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount,
                                                                bool forced, TCoreSheetInfo* sheetInfo,
                                                                int32_t colCount) {
  TEscherRecord* result = TEscherRecord::ArrangeInsertRowsAndCols(range, rowCount, forced, sheetInfo, colCount);
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i)
    result = ContainedRecords[i]->ArrangeInsertRowsAndCols(range, rowCount, forced, sheetInfo, colCount);
  return result;
}

void TEscherContainerRecord::ArrangeMoveRange(const TXlsCellRange& range, int32_t rowOffset,
                                              TCoreSheetInfo* sheetInfo, int32_t colOffset) {
  TEscherRecord::ArrangeMoveRange(range, rowOffset, sheetInfo, colOffset);
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i)
    ContainedRecords[i]->ArrangeMoveRange(range, rowOffset, sheetInfo, colOffset);
}

void TEscherContainerRecord::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  TEscherRecord::ArrangeRenameTable(oldName, newName);
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i) ContainedRecords[i]->ArrangeRenameTable(oldName, newName);
}

// ---------------------------------------------------------------------------
// TEscherDataRecord

TEscherDataRecord::TEscherDataRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                     TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherRecord(header, groupCache, dwgCache, parent) {}

// The header size comes from the data, so the record counts as fully loaded from the start.
TEscherDataRecord::TEscherDataRecord(int32_t pre, int32_t id, plat::TBytes data, TEscherDwgGroupCache* groupCache,
                                     TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherRecord(TEscherRecordHeader{pre, id, static_cast<int64_t>(data.size())}, groupCache, dwgCache, parent),
      Data(std::move(data)) {
  LoadedDataSize = TotalDataSize;
}

std::unique_ptr<TEscherRecord> TEscherDataRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                         TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy = CopyBase(copyContext, groupCache, dwgCache);
  // The bytes are assigned onto the clone that CopyBase made.
  static_cast<TEscherDataRecord*>(copy.get())->Data = Data;
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherDataRecord::Clone() const { return CloneAs<TEscherDataRecord>(); }

void TEscherDataRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  TEscherRecord::SaveToStream(writer, saveData, breaks);
  // Writes TotalDataSize bytes; WriteSplit raises if Data holds fewer.
  WriteSplit(writer, breaks, Data, TotalDataSize);
}

void TEscherDataRecord::SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) {
  TEscherRecord::SplitRecords(pass, breaks);
  CheckSplit(pass, TotalDataSize, breaks);
}

// Bytes compare in order, and a prefix comes first: {1,2} sorts before {1,2,0}.
int32_t TEscherDataRecord::CompareData(const TEscherDataRecord& other) const {
  const size_t n = std::min(Data.size(), other.Data.size());
  for (size_t i = 0; i < n; ++i)
    if (Data[i] != other.Data[i]) return Data[i] < other.Data[i] ? -1 : 1;
  if (Data.size() != other.Data.size()) return Data.size() < other.Data.size() ? -1 : 1;
  return 0;
}

// When other is not a data record, equal headers mean the two compare equal.
int32_t TEscherDataRecord::CompareRec(const TEscherRecord* other) const {
  const int32_t c = TEscherRecord::CompareRec(other);
  if (c != 0) return c;
  const auto* o = dynamic_cast<const TEscherDataRecord*>(other);
  return o == nullptr ? 0 : CompareData(*o);
}

}  // namespace dzv
