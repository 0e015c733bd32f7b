/*
 * Reads, copies and writes the tree of Escher drawing records that a sheet or drawing group keeps
 * across BIFF drawing records and their CONTINUE records. Records register themselves in their
 * drawing's caches (shapes by id, client data, and others) when built, and the shape and
 * client-data records take themselves out when destroyed; the caches hold plain pointers, while
 * the record lists own the records. TEscherTree::LoadFromStream builds a root container whose Load
 * creates children from their headers; a client-data atom then waits until the tree reads its OBJ
 * or TXO record and hands it over. Saving takes two passes: SplitRecords plans every record break
 * in a TBreakList, then SaveToStream writes the bytes and WriteSplit inserts a BIFF header at each
 * planned break. Copying goes through DoCopyTo, which stores the copy in the original's CopiedTo
 * so that children, copied after their parent, can attach to the parent's copy.
 */
#include "legacyxls/EscherRecords.h"

#include <algorithm>
#include <cstring>

#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/EscherRules.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"
#include "platform/rtl/Format.h"

namespace legacyxls {

namespace escherrecords {

// Data bytes from aPos to the end of aRecord's chain.
int64_t BytesLeft(const TBaseRecord* aRecord, int64_t aPos) {
  // Counts the rest of the first record past aPos and adds every record chained by Continue(); a
  // null record gives 0. Example: 100 data bytes, aPos 30 and one continuation of 50 give 70 + 50
  // = 120.
  int64_t n = aRecord ? static_cast<int64_t>(aRecord->Data.size()) - aPos : 0;
  for (const TBaseRecord* c = aRecord ? aRecord->Continue() : nullptr; c; c = c->Continue())
    n += static_cast<int64_t>(c->Data.size());
  return n;
}

// The 8-byte Escher header is Pre (word at 0), Id (word at 2) and Size (cardinal at 4); aRecord
// and aPos are passed on by reference, so the read can leave them on a later record of the chain.
TEscherRecordHeader ReadHeader(const TBaseRecord*& aRecord, int64_t& aPos) {
  uint8_t h[8];
  ReadRecordBytes(aRecord, aPos, 8, h);
  TEscherRecordHeader r;
  r.Pre = GetWord(h, 0);
  r.Id = GetWord(h, 2);
  r.Size = GetCardinal(h, 4);
  return r;
}

}  // namespace escherrecords

// ---- caches ----

TEscherRecord* TEscherRecordCache::Items(int32_t index) const {
  // Out-of-range indexes raise a list index error instead of reading past the vector.
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  return FItems[static_cast<size_t>(index)];
}

void TEscherRecordCache::Insert(int32_t Index, TEscherRecord* aRecord) {
  // Index may equal Count(), which appends.
  if (Index < 0 || Index > Count()) plat::RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, aRecord);
}

void TEscherRecordCache::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) plat::RaiseListIndexError(Index);
  FItems.erase(FItems.begin() + Index);
}

bool TEscherRecordCache::Remove(TEscherRecord* aRecord) {
  // Searches from the end and removes only the last occurrence; false when the record is absent.
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i] == aRecord) {
      FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

void TEscherRecordCache::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                  int32_t aColCount, const TSheetInfo& SheetInfo, bool Forced,
                                                  IAnchorSheet* dSheet) {
  // Forwards to each cached record; the cache owns none of them.
  for (TEscherRecord* r : FItems)
    r->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo, Forced, dSheet);
}

TEscherClientAnchorRecord* TEscherAnchorCache::Items(int32_t index) const {
  // Unchecked cast: only anchor records may be added to this cache.
  return static_cast<TEscherClientAnchorRecord*>(TEscherRecordCache::Items(index));
}

TEscherSPRecord* TEscherShapeCache::Items(int32_t index) const {
  return static_cast<TEscherSPRecord*>(TEscherRecordCache::Items(index));
}

void TEscherShapeCache::Add(TEscherRecord* aRecord) {
  TEscherRecordCache::Add(aRecord);
  // Any add can break the id order, so the next Find sorts again.
  Sorted = false;
}

void TEscherShapeCache::Sort() {
  // A stable sort keeps records with equal shape ids in the order they were added.
  std::stable_sort(FItems.begin(), FItems.end(), [](TEscherRecord* a, TEscherRecord* b) {
    return static_cast<TEscherSPRecord*>(a)->ShapeId() < static_cast<TEscherSPRecord*>(b)->ShapeId();
  });
  Sorted = true;
}

namespace escherrecords {

// The binary search of the sorted caches and lists: a hit at any of equal
// keys, else the insertion position.
template <class Cmp>
bool BinarySearch(int32_t count, int32_t& Index, Cmp cmpAt) {
  // cmpAt(mid) < 0 means the element lies below the key. Example: keys 2,5,5,9 and key 6: mid 1
  // (5) sets lo 2, mid 2 (5) sets lo 3, mid 3 (9) sets hi 2, so Index is 3 and the result false.
  // An empty range gives Index 0 and false.
  int32_t lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const int c = cmpAt(mid);
    if (c < 0) {
      lo = mid + 1;
    } else if (c > 0) {
      hi = mid - 1;
    } else {
      Index = mid;
      return true;
    }
  }
  Index = lo;
  return false;
}

}  // namespace escherrecords

bool TEscherShapeCache::Find(uint32_t aItem, int32_t& Index) {
  // Sorting is deferred to the first lookup after a change.
  if (!Sorted) Sort();
  return escherrecords::BinarySearch(Count(), Index, [&](int32_t i) {
    const uint32_t id = Items(i)->ShapeId();
    return id < aItem ? -1 : id > aItem ? 1 : 0;
  });
}

void TEscherShapeCache::RemoveShape(TEscherSPRecord* aShape) {
  int32_t at = 0;
  // Find stops at any record with this id, so the exact pointer is looked for upward and then
  // downward from the hit while the id stays equal.
  if (Find(aShape->ShapeId(), at)) {
    // Equal ids may stand on either side of the hit.
    for (int32_t i = at; i < Count() && Items(i)->ShapeId() == aShape->ShapeId(); ++i)
      if (Items(i) == aShape) return Delete(i);
    for (int32_t i = at - 1; i >= 0 && Items(i)->ShapeId() == aShape->ShapeId(); --i)
      if (Items(i) == aShape) return Delete(i);
  }
  Remove(aShape);  // an id changed since the last sort
}

TEscherClientDataRecord* TEscherObjCache::Items(int32_t index) const {
  return static_cast<TEscherClientDataRecord*>(TEscherRecordCache::Items(index));
}

void TEscherObjCache::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  // Forwards to each cached client-data record.
  for (int32_t i = 0; i < Count(); ++i) Items(i)->ArrangeCopySheet(SheetInfo);
}

void TEscherOPTCache::Add(TEscherRecord* aRecord) {
  TEscherRecordCache::Add(aRecord);
  Sorted = false;
}

int32_t TEscherOPTCache::RowOf(const TEscherRecord* aRecord) {
  // The row is that of the shape container holding the record; a null record, or one whose parent
  // is no shape container, counts as row 0.
  const auto* sp = aRecord ? dynamic_cast<const TEscherSpContainerRecord*>(aRecord->FParent) : nullptr;
  return sp ? sp->Row() : 0;
}

void TEscherOPTCache::Sort() {
  // Stable, so tables on the same row keep their order of addition.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](TEscherRecord* a, TEscherRecord* b) { return RowOf(a) < RowOf(b); });
  Sorted = true;
}

bool TEscherOPTCache::Find(int32_t aRow, int32_t& Index) {
  if (!Sorted) Sort();
  // A hit is any table on aRow; others on that row may stand on either side of Index.
  return escherrecords::BinarySearch(Count(), Index, [&](int32_t i) {
    const int32_t r = RowOf(Items(i));
    return r < aRow ? -1 : r > aRow ? 1 : 0;
  });
}

TEscherDwgCache::TEscherDwgCache() = default;
TEscherDwgCache::~TEscherDwgCache() = default;

// Only sheet drawings create the caches (SetRoot, LoadFromStream, CopyFrom); records check each
// pointer before use, so a drawing without caches registers nothing.
void TEscherDwgCache::CreateCaches() {
  Anchor = std::make_unique<TEscherAnchorCache>();
  Shape = std::make_unique<TEscherShapeCache>();
  Obj = std::make_unique<TEscherObjCache>();
  Blip = std::make_unique<TEscherOPTCache>();
}

// Resetting a cache frees only the index; the records stay in the tree.
void TEscherDwgCache::FreeCaches() {
  Anchor.reset();
  Shape.reset();
  Obj.reset();
  Blip.reset();
}

// ---- records ----

TEscherRecord::TEscherRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                             TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : FParent(aParent),
      DwgCache(aDwgCache),
      DwgGroupCache(aDwgGroupCache),
      Pre(aHeader.Pre),
      Id(aHeader.Id),
      FDepth(aParent ? aParent->Depth() + 1 : 0) {
  // A size beyond a signed 32-bit count never comes from a sound file.
  if (aHeader.Size > 0x7FFFFFFFu) RaiseXls(msg::ErrExcelInvalid);
  // Safe after the check above: the size fits a signed 32-bit count.
  TotalDataSize = static_cast<int32_t>(aHeader.Size);
}

TEscherRecord::~TEscherRecord() = default;

std::unique_ptr<TEscherRecord> TEscherRecord::CopyTo(TEscherRecord* aRecord, TEscherDwgCache* NewDwgCache,
                                                     int32_t RowOfs, int32_t ColOfs, IAnchorSheet* dSheet) {
  // A null source gives a null copy, which record lists keep as an empty slot.
  if (!aRecord) return nullptr;
  return aRecord->DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
}

std::unique_ptr<TEscherRecord> TEscherRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t, int32_t,
                                                       IAnchorSheet*) {
  // The copy carries the same header and group cache, goes into NewDwgCache and gets no parent
  // yet. CopiedTo on the original lets children copied later find this copy.
  std::unique_ptr<TEscherRecord> copy = Recreate(Header(), DwgGroupCache, NewDwgCache, nullptr);
  CopiedTo = copy.get();
  copy->LoadedDataSize = LoadedDataSize;
  // Containers copy themselves before their children, so a child finds its parent's CopiedTo set
  // and attaches to the copy; a record copied without its parent keeps the original parent, which
  // the caller may replace, as CopyDwg does.
  copy->FParent = FParent && FParent->CopiedTo ? static_cast<TEscherContainerRecord*>(FParent->CopiedTo) : FParent;
  return copy;
}

bool TEscherRecord::Loaded() const {
  // More bytes loaded than declared breaks the loading logic.
  if (LoadedDataSize > TotalDataSize) RaiseXls(msg::ErrLogicalError);
  return LoadedDataSize == TotalDataSize;
}

bool TEscherRecord::WaitingClientData(uint16_t& aClientId) {
  // Plain records never wait for an OBJ or TXO.
  aClientId = 0;
  return false;
}

// Only records that wait for client data accept it; reaching this means a client record arrived
// where none was expected.
void TEscherRecord::AssignClientData(std::unique_ptr<TBaseClientData>) { RaiseXls(msg::ErrLoadingEscher); }

void TEscherRecord::IncNextPos(int64_t& NextPos, int64_t& RealSize, int64_t n, TBreakList* BreakList) {
  // NextPos is the offset inside the current BIFF record and must not already be past the limit.
  if (NextPos > escher::MaxRecordData) RaiseXls(msg::ErrLogicalError);
  NextPos += n;
  RealSize += n;
  // Each time the offset passes MaxRecordData a full CONTINUE record (0x003C) is planned and its 4
  // header bytes counted. Example: NextPos Max-2 and n 10 give Max+8, then one break, NextPos 8
  // and RealSize grown by 14.
  while (NextPos > escher::MaxRecordData) {
    NextPos -= escher::MaxRecordData;
    RealSize += 4;
    if (BreakList) BreakList->Add(0x003C, static_cast<int32_t>(escher::MaxRecordData));
  }
}

void TEscherRecord::SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg, TBreakList* BreakList) {
  // NextDwg > 0 means a new drawing record starts here: a break with that id and the offset
  // reached so far is noted, its 4-byte header counted, the offset restarts at 0 and -1 marks
  // nothing pending. The 8-byte Escher header is counted after that.
  if (NextDwg > 0) {
    if (BreakList) BreakList->Add(NextDwg, static_cast<int32_t>(NextPos));
    RealSize += 4;
    NextPos = 0;
    NextDwg = -1;
  }
  IncNextPos(NextPos, RealSize, 8, BreakList);
}

namespace escherrecords {

// Writes the planned BIFF8 header when the stream stands at the next break.
void CheckSplit(TOle2File& DataStream, TBreakList& BreakList) {
  // The stream must never overshoot the next planned break: that would mean the plan from
  // SplitRecords and the writes disagree.
  const int64_t pos = DataStream.GetPosition();
  const int64_t next = BreakList.AcumSize();
  if (pos > next) RaiseXls(msg::ErrLogicalError);
  if (pos == next) {
    // Exactly at the break, the BIFF header of the next record is written and the list moves to
    // the following break.
    DataStream.WriteHeader(static_cast<uint16_t>(BreakList.CurrentId()),
                           static_cast<uint16_t>(BreakList.CurrentSize()));
    BreakList.IncCurrent();
  }
}

}  // namespace escherrecords

void TEscherRecord::WriteSplit(TOle2File& DataStream, TBreakList& BreakList, const uint8_t* data, int64_t n) {
  // Writes in pieces that end at planned breaks. Example: 8 bytes with 3 left before a break go
  // out as 3 bytes, a BIFF header, then 5 bytes.
  int64_t done = 0;
  while (done < n) {
    escherrecords::CheckSplit(DataStream, BreakList);
    const int64_t room = BreakList.AcumSize() - DataStream.GetPosition();
    const int64_t k = std::min(room, n - done);
    // No room while bytes remain means the break plan is short of this data.
    if (k <= 0) RaiseXls(msg::ErrLogicalError);
    DataStream.WriteMem(data + done, k);
    done += k;
  }
}

void TEscherRecord::SaveHeader(TOle2File& DataStream, TBreakList& BreakList, uint32_t aSize) const {
  // Records whose body is incomplete refuse to be saved.
  if (!Loaded()) RaiseXls(msg::ErrEscherNotLoaded);
  uint8_t h[8];
  SetWord(h, 0, Pre);
  SetWord(h, 2, Id);
  SetCardinal(h, 4, aSize);
  WriteSplit(DataStream, BreakList, h, 8);
}

void TEscherRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  // TotalSizeNoSplit counts the 8 header bytes, which the size field leaves out.
  SaveHeader(DataStream, BreakList, static_cast<uint32_t>(TotalSizeNoSplit() - 8));
}

void TEscherRecord::ArrangeInsertRowsAndCols(int32_t, int32_t, int32_t, int32_t, const TSheetInfo&, bool,
                                             IAnchorSheet*) {}

int TEscherRecord::CompareRec(const TEscherRecord& aRecord) const {
  // Orders by Id, then Pre, then declared size; the list's Sort and Find use this order.
  if (Id != aRecord.Id) return Id < aRecord.Id ? -1 : 1;
  if (Pre != aRecord.Pre) return Pre < aRecord.Pre ? -1 : 1;
  if (TotalDataSize != aRecord.TotalDataSize) return TotalDataSize < aRecord.TotalDataSize ? -1 : 1;
  return 0;
}

TEscherRecord* TEscherRecord::FindRoot() {
  // Without a cache the record counts as its own root; otherwise the root is the ancestor placed
  // directly under the patriarch, and null when there is no patriarch or the record is not under
  // it.
  if (!DwgCache) return this;
  TEscherRecord* patriarch = DwgCache->Patriarch;
  if (!patriarch) return nullptr;
  for (TEscherRecord* r = this; r; r = r->FParent)
    if (r->FParent == patriarch) return r;
  return nullptr;
}

TEscherSpgrContainerRecord* TEscherRecord::Patriarch() const { return DwgCache ? DwgCache->Patriarch : nullptr; }

TEscherRecord* TEscherRecord::CopyDwg(int32_t RowOfs, int32_t ColOfs, IAnchorSheet* dSheet) {
  // Copies the whole top-level shape or group holding this record into the same drawing and
  // returns this record's copy.
  TEscherSpgrContainerRecord* patriarch = Patriarch();
  TEscherRecord* root = FindRoot();
  if (!patriarch || !root) RaiseXls(msg::ErrLoadingEscher);
  std::unique_ptr<TEscherRecord> copy = CopyTo(root, DwgCache, RowOfs, ColOfs, dSheet);
  // Set here whatever DoCopyTo chose, so the copy hangs under this drawing's patriarch.
  copy->FParent = patriarch;
  patriarch->FContainedRecords.Add(std::move(copy));
  // The copy of this record, recorded in CopiedTo while the root's subtree was copied.
  return CopiedTo;
}

// ---- the list ----

TEscherRecord* TEscherRecordList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  // The list keeps ownership; the pointer is only borrowed.
  return FItems[static_cast<size_t>(index)].get();
}

void TEscherRecordList::SetItem(int32_t index, std::unique_ptr<TEscherRecord> aRecord) {
  if (index < 0 || index >= Count()) plat::RaiseListIndexError(index);
  // The replaced record is freed only when old goes out of scope, after the slot already holds the
  // new one.
  std::unique_ptr<TEscherRecord> old = std::move(FItems[static_cast<size_t>(index)]);
  FItems[static_cast<size_t>(index)] = std::move(aRecord);
  Sorted = false;
}

int32_t TEscherRecordList::Add(std::unique_ptr<TEscherRecord> aRecord) {
  FItems.push_back(std::move(aRecord));
  Sorted = false;
  // Index of the appended record.
  return Count() - 1;
}

void TEscherRecordList::Insert(int32_t Index, std::unique_ptr<TEscherRecord> aRecord) {
  if (Index < 0 || Index > Count()) plat::RaiseListIndexError(Index);
  FItems.insert(FItems.begin() + Index, std::move(aRecord));
}

// Goes through Extract so the record is out of the list before its destructor runs.
void TEscherRecordList::Delete(int32_t Index) { Extract(Index).reset(); }

std::unique_ptr<TEscherRecord> TEscherRecordList::Extract(int32_t Index) {
  if (Index < 0 || Index >= Count()) plat::RaiseListIndexError(Index);
  // The record leaves the list before it is freed: its destructor may look
  // at its siblings.
  std::unique_ptr<TEscherRecord> r = std::move(FItems[static_cast<size_t>(Index)]);
  FItems.erase(FItems.begin() + Index);
  return r;
}

int32_t TEscherRecordList::IndexOf(const TEscherRecord* aRecord) const {
  // Searches from the end; -1 when absent.
  for (size_t i = FItems.size(); i-- > 0;)
    if (FItems[i].get() == aRecord) return static_cast<int32_t>(i);
  return -1;
}

void TEscherRecordList::Clear() {
  // Records are freed one at a time from the back, each after it has left the list, so later
  // records are destroyed first.
  while (!FItems.empty()) {
    std::unique_ptr<TEscherRecord> r = std::move(FItems.back());
    FItems.pop_back();
  }
}

void TEscherRecordList::Sort() {
  // Stable sort on CompareRec, so equal records keep their order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const auto& a, const auto& b) { return a->CompareRec(*b) < 0; });
  Sorted = true;
}

bool TEscherRecordList::Find(const TEscherRecord& aItem, int32_t& Index) {
  if (!Sorted) Sort();
  return escherrecords::BinarySearch(Count(), Index, [&](int32_t i) { return Items(i)->CompareRec(aItem); });
}

// Empty slots add nothing.
int64_t TEscherRecordList::TotalSizeNoSplit() const {
  int64_t n = 0;
  for (const auto& r : FItems)
    if (r) n += r->TotalSizeNoSplit();
  return n;
}

void TEscherRecordList::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  for (const auto& r : FItems)
    if (r) r->SaveToStream(DataStream, BreakList);
}

void TEscherRecordList::CopyFrom(const TEscherRecordList* aEscherRecordList, TEscherDwgCache* NewDwgCache,
                                 int32_t RowOfs, int32_t ColOfs, IAnchorSheet* dSheet) {
  // A null source list adds nothing; otherwise each item is copied and appended in order, an empty
  // slot staying empty.
  if (!aEscherRecordList) return;
  const int32_t n = aEscherRecordList->Count();
  for (int32_t i = 0; i < n; ++i)
    Add(TEscherRecord::CopyTo(aEscherRecordList->Items(i), NewDwgCache, RowOfs, ColOfs, dSheet));
}

// ---- atoms ----

TEscherDataRecord::TEscherDataRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                                     TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherRecord(aHeader, aDwgGroupCache, aDwgCache, aParent), Data(static_cast<size_t>(TotalDataSize)) {}

std::unique_ptr<TEscherRecord> TEscherDataRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                           int32_t ColOfs, IAnchorSheet* dSheet) {
  std::unique_ptr<TEscherRecord> copy = TEscherRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  // On top of the header copy, the atom's bytes are copied.
  static_cast<TEscherDataRecord*>(copy.get())->Data = Data;
  return copy;
}

// Reads as much of the body as the chain still holds; a body split over several records is
// finished by later calls, LoadedDataSize marking where to go on. Example: a 100-byte body with 60
// bytes left reads 60 now and 40 from the next record.
void TEscherDataRecord::Load(const TBaseRecord*& aRecord, int64_t& aPos, int64_t) {
  // An empty body is complete from the start.
  if (TotalDataSize == 0) return;
  const int64_t left = escherrecords::BytesLeft(aRecord, aPos);
  if (left <= 0) RaiseXls(msg::ErrLoadingEscher);
  const int64_t n = std::min<int64_t>(left, TotalDataSize - LoadedDataSize);
  if (n < 0) RaiseXls(msg::ErrLogicalError);
  ReadRecordBytes(aRecord, aPos, n, Data.data() + LoadedDataSize);
  LoadedDataSize += static_cast<int32_t>(n);
}

void TEscherDataRecord::SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg, TBreakList* BreakList) {
  // An atom counts as its header followed by its body.
  TEscherRecord::SplitRecords(NextPos, RealSize, NextDwg, BreakList);
  IncNextPos(NextPos, RealSize, TotalDataSize, BreakList);
}

void TEscherDataRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  TEscherRecord::SaveToStream(DataStream, BreakList);
  // The body goes through WriteSplit, so it may be cut by planned breaks like any other data.
  WriteSplit(DataStream, BreakList, Data.data(), TotalDataSize);
}

int TEscherDataRecord::CompareRec(const TEscherRecord& aRecord) const {
  const int c = TEscherRecord::CompareRec(aRecord);
  if (c != 0) return c;
  const auto* other = dynamic_cast<const TEscherDataRecord*>(&aRecord);
  if (!other) return 0;
  // The base comparison matched, so both sizes equal TotalDataSize here.
  const int m = std::memcmp(Data.data(), other->Data.data(), static_cast<size_t>(TotalDataSize));
  return m < 0 ? -1 : m > 0 ? 1 : 0;
}

// Zero-fills the body without changing its size.
void TEscherDataRecord::ClearData() { std::fill(Data.begin(), Data.end(), uint8_t{0}); }

// ---- containers ----

TEscherContainerRecord::~TEscherContainerRecord() { FContainedRecords.Clear(); }

std::unique_ptr<TEscherRecord> TEscherContainerRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                                int32_t ColOfs, IAnchorSheet* dSheet) {
  // The base copy runs first so that CopiedTo is set before the children are copied.
  std::unique_ptr<TEscherRecord> copy = TEscherRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  static_cast<TEscherContainerRecord*>(copy.get())
      ->FContainedRecords.CopyFrom(&FContainedRecords, NewDwgCache, RowOfs, ColOfs, dSheet);
  return copy;
}

void TEscherContainerRecord::Load(const TBaseRecord*& aRecord, int64_t& aPos, int64_t aLater) {
  // A position past the record's data cannot come from a sound read.
  if (!aRecord || aPos > static_cast<int64_t>(aRecord->Data.size())) RaiseXls(msg::ErrExcelInvalid);
  while (!Loaded() && escherrecords::BytesLeft(aRecord, aPos) > 0 &&
         !(!aRecord->Continue() && aPos == static_cast<int64_t>(aRecord->Data.size()))) {
    TEscherRecord* last = LastRecordOrNull();
    // A new child begins only when none exists or the last one is complete; otherwise the
    // unfinished last child goes on reading.
    if (!last || last->Loaded()) {
      const TEscherRecordHeader h = escherrecords::ReadHeader(aRecord, aPos);
      // Nesting is limited to escher::MaxDepth levels.
      if (Depth() + 1 > escher::MaxDepth) RaiseXls(msg::ErrExcelInvalid);
      // An atom's body is allocated at once: its size must fit in what is
      // left of this record and what later records can bring.
      if (!IsContainer(h.Pre) && static_cast<int64_t>(h.Size) > escherrecords::BytesLeft(aRecord, aPos) + aLater)
        RaiseXls(msg::ErrExcelInvalid);
      FContainedRecords.Add(CreateEscherRecord(h, DwgGroupCache, DwgCache, this));
      last = LastRecord();
    }
    last->Load(aRecord, aPos, aLater);
    if (last->Loaded()) {
      // The child's total includes its 8-byte header, which the container's own data size also
      // counts. Example: a container declaring 40 holds a 16-byte atom and a 24-byte atom.
      const int64_t size = static_cast<int64_t>(LoadedDataSize) + last->TotalSizeNoSplit();
      if (size > TotalDataSize) RaiseXls(msg::ErrLogicalError);
      LoadedDataSize = static_cast<int32_t>(size);
      // AfterCreate runs only once the child's body is complete.
      last->AfterCreate();
    }
  }
}

TEscherRecord* TEscherContainerRecord::LastRecordOrNull() const {
  // Null on an empty container, where LastRecord raises.
  return FContainedRecords.Count() ? FContainedRecords.Items(FContainedRecords.Count() - 1) : nullptr;
}

TEscherRecord* TEscherContainerRecord::LastRecord() const {
  if (FContainedRecords.Count() == 0) RaiseXls(msg::ErrLoadingEscher);
  return FContainedRecords.Items(FContainedRecords.Count() - 1);
}

void TEscherContainerRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  // The container header goes first, then each child in order.
  TEscherRecord::SaveToStream(DataStream, BreakList);
  FContainedRecords.SaveToStream(DataStream, BreakList);
}

// Own 8-byte header plus each child's full size.
int64_t TEscherContainerRecord::TotalSizeNoSplit() const { return 8 + FContainedRecords.TotalSizeNoSplit(); }

bool TEscherContainerRecord::WaitingClientData(uint16_t& aClientId) {
  aClientId = 0;
  // Only the last child is asked: loading only appends, so the child still being filled is the
  // last one.
  TEscherRecord* last = LastRecordOrNull();
  return last ? last->WaitingClientData(aClientId) : false;
}

void TEscherContainerRecord::AssignClientData(std::unique_ptr<TBaseClientData> aClientData) {
  // Raises when there is no child to take the client data.
  LastRecord()->AssignClientData(std::move(aClientData));
}

void TEscherContainerRecord::SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg,
                                          TBreakList* BreakList) {
  // Planned in the same order SaveToStream writes: own header, then each child.
  TEscherRecord::SplitRecords(NextPos, RealSize, NextDwg, BreakList);
  for (int32_t i = 0; i < FContainedRecords.Count(); ++i)
    if (TEscherRecord* r = FContainedRecords.Items(i)) r->SplitRecords(NextPos, RealSize, NextDwg, BreakList);
}

void TEscherContainerRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                      int32_t aColCount, const TSheetInfo& SheetInfo, bool Forced,
                                                      IAnchorSheet* dSheet) {
  // Also moves each child.
  TEscherRecord::ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo, Forced, dSheet);
  for (int32_t i = 0; i < FContainedRecords.Count(); ++i)
    FContainedRecords.Items(i)->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo, Forced,
                                                         dSheet);
}

void TEscherContainerRecord::ClearCopiedTo() {
  TEscherRecord::ClearCopiedTo();
  // Clears the link of every record in the subtree.
  for (int32_t i = 0; i < FContainedRecords.Count(); ++i) FContainedRecords.Items(i)->ClearCopiedTo();
}

// For containers built in code: sizes are taken from the children and the container counts as
// loaded; a sum above 0x7FFFFFFF raises.
void TEscherContainerRecord::MarkLoaded() {
  const int64_t size = FContainedRecords.TotalSizeNoSplit();
  if (size > 0x7FFFFFFF) RaiseXls(msg::ErrLogicalError);
  TotalDataSize = LoadedDataSize = static_cast<int32_t>(size);
}

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(const TEscherRecordHeader& aHeader,
                                                       TEscherDwgGroupCache* aDwgGroupCache,
                                                       TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherContainerRecord(aHeader, aDwgGroupCache, aDwgCache, aParent) {
  // The first group container built for a drawing becomes its patriarch.
  if (DwgCache && !DwgCache->Patriarch) DwgCache->Patriarch = this;
}

TEscherSpgrContainerRecord::~TEscherSpgrContainerRecord() {
  // Children are freed before the patriarch link is dropped.
  FContainedRecords.Clear();
  if (DwgCache && DwgCache->Patriarch == this) DwgCache->Patriarch = nullptr;
}

// Children are freed while this object is still a shape container, since the SP record's
// destructor clears FShape->SP.
TEscherSpContainerRecord::~TEscherSpContainerRecord() { FContainedRecords.Clear(); }

// Without a client anchor the shape counts as row 0, column 0.
int32_t TEscherSpContainerRecord::Row() const { return ClientAnchor ? ClientAnchor->Row() : 0; }
int32_t TEscherSpContainerRecord::Col() const { return ClientAnchor ? ClientAnchor->Col() : 0; }

// ---- shapes ----

TEscherSPRecord::TEscherSPRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                                 TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent),
      FShape(dynamic_cast<TEscherSpContainerRecord*>(aParent)) {
  // Adding marks the shape cache unsorted, which also covers an id written into the body after
  // construction.
  if (DwgCache && DwgCache->Shape) DwgCache->Shape->Add(this);
  if (FShape) FShape->SP = this;
}

TEscherSPRecord::~TEscherSPRecord() {
  // Lowers the drawing's shape count, drops rules that refer to this shape and takes it out of the
  // shape cache.
  if (TEscherDwgCache* c = LiveCache()) {
    if (c->Dg) c->Dg->DecShapeCount();
    if (c->Solver) c->Solver->DeleteRef(this);
    if (c->Shape) c->Shape->RemoveShape(this);
  }
  if (FShape && FShape->SP == this) FShape->SP = nullptr;
}

// An 8-byte body: shape id at 0, flags at 4; marked loaded so it can be saved.
std::unique_ptr<TEscherSPRecord> TEscherSPRecord::CreateFromData(uint16_t aPre, uint32_t aShapeId, uint32_t Flags,
                                                                 TEscherDwgGroupCache* aDwgGroupCache,
                                                                 TEscherDwgCache* aDwgCache,
                                                                 TEscherContainerRecord* aParent) {
  auto r = std::make_unique<TEscherSPRecord>(TEscherRecordHeader{aPre, escher::Sp, 8}, aDwgGroupCache, aDwgCache,
                                             aParent);
  SetCardinal(r->Data, 0, aShapeId);
  SetCardinal(r->Data, 4, Flags);
  r->MarkLoaded();
  return r;
}

// A body shorter than 4 bytes has no id and reads as 0.
uint32_t TEscherSPRecord::ShapeId() const { return Data.size() >= 4 ? GetCardinal(Data, 0) : 0; }

std::unique_ptr<TEscherRecord> TEscherSPRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                         int32_t ColOfs, IAnchorSheet* dSheet) {
  std::unique_ptr<TEscherRecord> copy = TEscherDataRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* sp = static_cast<TEscherSPRecord*>(copy.get());
  // The copy was built with no parent, so its link to the copied shape container is set here.
  if (FParent && FParent->CopiedTo) {
    sp->FShape = dynamic_cast<TEscherSpContainerRecord*>(FParent->CopiedTo);
    if (sp->FShape) sp->FShape->SP = sp;
  }
  // In a drawing with a Dg the copy takes the next free shape id, and the cache is marked unsorted
  // because that id changed after the copy was added.
  if (NewDwgCache && NewDwgCache->Dg && sp->Data.size() >= 4) {
    SetCardinal(sp->Data, 0, NewDwgCache->Dg->IncMaxShapeId());
    if (NewDwgCache->Shape) NewDwgCache->Shape->Sorted = false;
  }
  return copy;
}

// ---- client atoms ----

TEscherClientDataRecord::TEscherClientDataRecord(const TEscherRecordHeader& aHeader,
                                                 TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache,
                                                 TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent) {
  // Registers the atom in the drawing's client-data cache.
  if (DwgCache && DwgCache->Obj) DwgCache->Obj->Add(this);
}

TEscherClientDataRecord::~TEscherClientDataRecord() {
  if (TEscherDwgCache* c = LiveCache(); c && c->Obj) c->Obj->Remove(this);
}

std::unique_ptr<TEscherClientDataRecord> TEscherClientDataRecord::CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                                 TEscherDwgCache* aDwgCache,
                                                                                 TEscherContainerRecord* aParent) {
  // Built with an empty body and no client data yet.
  return std::make_unique<TEscherClientDataRecord>(TEscherRecordHeader{0, escher::ClientData, 0}, aDwgGroupCache,
                                                   aDwgCache, aParent);
}

std::unique_ptr<TEscherClientTextBoxRecord> TEscherClientTextBoxRecord::CreateFromData(
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent) {
  return std::make_unique<TEscherClientTextBoxRecord>(TEscherRecordHeader{0, escher::ClientTextBox, 0},
                                                      aDwgGroupCache, aDwgCache, aParent);
}

plat::UString TEscherClientTextBoxRecord::Value() const {
  const auto* txo = dynamic_cast<const TTXO*>(ClientData());
  // Text of the attached TXO; empty when the client data is no TXO.
  return txo ? txo->Value() : plat::UString();
}

void TEscherClientTextBoxRecord::SetValue(plat::UStringView aValue) {
  auto* txo = dynamic_cast<TTXO*>(ClientData());
  // Only an atom carrying a TXO can take text.
  if (!txo) RaiseXls(msg::ErrProcessingEscher);
  txo->SetValue(aValue);
}

// 0 while no client data is attached.
uint16_t TEscherClientDataRecord::ObjId() const { return FClientData ? FClientData->GetId() : 0; }

bool TEscherClientDataRecord::WaitingClientData(uint16_t& aClientId) {
  // Reports the record id expected; it waits only once its own body is complete and nothing is
  // attached yet.
  aClientId = ClientRecordId();
  return Loaded() && !FClientData;
}

void TEscherClientDataRecord::AssignClientData(std::unique_ptr<TBaseClientData> aClientData) {
  // The client data must belong to the record id this atom expects.
  if (!aClientData || aClientData->ObjRecord() != ClientRecordId()) RaiseXls(msg::ErrLoadingEscher);
  FClientData = std::move(aClientData);
  const uint16_t id = ObjId();
  // MaxObjId keeps the highest id seen, from which new objects are numbered.
  if (DwgCache && id > DwgCache->MaxObjId) DwgCache->MaxObjId = id;
}

void TEscherClientDataRecord::ArrangeCopyRowsAndCols(int32_t RowOfs, int32_t ColOfs) {
  if (FClientData) FClientData->ArrangeCopyRowsAndCols(RowOfs, ColOfs);
}

void TEscherClientDataRecord::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  if (FClientData) FClientData->ArrangeCopySheet(SheetInfo);
}

void TEscherClientDataRecord::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos,
                                                       int32_t aColCount, const TSheetInfo& SheetInfo, bool Forced,
                                                       IAnchorSheet* dSheet) {
  TEscherDataRecord::ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo, Forced, dSheet);
  if (FClientData) FClientData->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TEscherClientDataRecord::SplitRecords(int64_t& NextPos, int64_t& RealSize, int32_t& NextDwg,
                                           TBreakList* BreakList) {
  TEscherDataRecord::SplitRecords(NextPos, RealSize, NextDwg, BreakList);
  // The client's OBJ or TXO ends the drawing record, and the drawing goes on
  // in a new one. A client atom that came without its record (a damaged
  // file, where it stood inside a drawing record) is written back inside its
  // record as read: a record ending at it would make the reader wait for an
  // OBJ or TXO that is not there.
  if (!FClientData) return;
  // The OBJ or TXO is counted in full here and planned outside the drawing data: NextDwg set to
  // MsoDrawing makes the next record's SplitRecords open a new drawing record.
  RealSize += FClientData->TotalSize();
  NextDwg = escher::MsoDrawing;
}

void TEscherClientDataRecord::SaveToStream(TOle2File& DataStream, TBreakList& BreakList) {
  TEscherDataRecord::SaveToStream(DataStream, BreakList);
  if (!FClientData) return;
  const int64_t before = DataStream.GetPosition();
  // The client record is written directly, not through WriteSplit; its written length is passed to
  // AddToZeroPos, as the break plan counts drawing data only.
  FClientData->SaveToStream(DataStream);
  BreakList.AddToZeroPos(static_cast<int32_t>(DataStream.GetPosition() - before));
}

std::unique_ptr<TEscherRecord> TEscherClientDataRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                                 int32_t ColOfs, IAnchorSheet* dSheet) {
  std::unique_ptr<TEscherRecord> copy = TEscherDataRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* c = static_cast<TEscherClientDataRecord*>(copy.get());
  if (FClientData) {
    // A copy of the client data goes with the atom's copy.
    c->FClientData = FClientData->CopyTo();
    // A copy inside the same drawing takes the next object id.
    if (NewDwgCache == DwgCache && NewDwgCache) c->FClientData->ArrangeId(NewDwgCache->MaxObjId);
    // The copy's row and column references move by the copy offsets.
    c->ArrangeCopyRowsAndCols(RowOfs, ColOfs);
  }
  return copy;
}

// ---- the tree of a drawing ----

TEscherTree::TEscherTree(TEscherDwgGroupCache* aDwgGroupCache, bool aSheetDrawing)
    : FGroupCache(aDwgGroupCache), FSheetDrawing(aSheetDrawing) {}

// Clear frees the caches before the root.
TEscherTree::~TEscherTree() { Clear(); }

void TEscherTree::Clear() {
  // Destroying stays set while the caches and the root are freed; record destructors reach the
  // caches through LiveCache.
  FCache.Destroying = true;
  FCache.FreeCaches();
  FRoot.reset();
  FCache.Destroying = false;
  // The per-drawing counters and links start afresh for the next root.
  FCache.MaxObjId = 0;
  FCache.Solver = nullptr;
  FCache.Patriarch = nullptr;
}

void TEscherTree::SetRoot(std::unique_ptr<TEscherContainerRecord> aRoot) {
  Clear();
  // Caches are created only for sheet drawings.
  if (FSheetDrawing) FCache.CreateCaches();
  FRoot = std::move(aRoot);
}

void TEscherTree::CopyFrom(const TEscherTree& aTree, IAnchorSheet* dSheet) {
  Clear();
  // The copy has caches exactly when the source has them.
  if (aTree.FCache.Anchor) FCache.CreateCaches();
  if (!aTree.FRoot) return;
  // Cleared before the copy so no old link redirects a parent, and again after so the source does
  // not keep pointers into this tree.
  aTree.FRoot->ClearCopiedTo();
  std::unique_ptr<TEscherRecord> copy = TEscherRecord::CopyTo(aTree.FRoot.get(), &FCache, 0, 0, dSheet);
  FRoot.reset(static_cast<TEscherContainerRecord*>(copy.release()));
  aTree.FRoot->ClearCopiedTo();
  // Sorted once after the whole copy.
  if (FCache.Shape) FCache.Shape->Sort();
  // Copied objects keep their ids (the NOTE records of a copied sheet find
  // their boxes by them); new objects are numbered after them.
  if (FCache.Obj)
    for (int32_t i = 0; i < FCache.Obj->Count(); ++i)
      FCache.MaxObjId = std::max(FCache.MaxObjId, FCache.Obj->Items(i)->ObjId());
  // The solver's rule numbering goes on past the source's highest rule id.
  if (FCache.Solver && aTree.FCache.Solver) FCache.Solver->CheckMax(aTree.FCache.Solver->MaxRuleId);
}

void TEscherTree::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                 std::unique_ptr<TBaseRecord> First) {
  // A tree is loaded only once.
  if (FRoot) RaiseXls(msg::ErrExcelInvalid);
  Clear();
  if (FSheetDrawing) FCache.CreateCaches();
  // Bytes the stream may still bring after the current record.
  auto later = [&DataStream] {
    // Bytes from the stream position to the end of its directory entry, 0 without one; Load uses
    // this to cap how large a new atom may be.
    const TOle2Directory* dir = DataStream.DIR();
    return dir ? std::max<int64_t>(0, dir->ulSize - DataStream.GetPosition()) : 0;
  };

  std::unique_ptr<TBaseRecord> held;  // the record being read, when not First
  const TBaseRecord* current = First.get();
  int64_t pos = 0;
  // The root's header comes from the first drawing record.
  const TEscherRecordHeader h = escherrecords::ReadHeader(current, pos);
  FRoot = std::make_unique<TEscherContainerRecord>(h, FGroupCache, &FCache, nullptr);

  auto nextRecord = [&] {
    std::unique_ptr<TBaseRecord> r = LoadRecord(DataStream, RecordHeader);
    return r;
  };
  while (true) {
    uint16_t clientId = 0;
    // Only sheet drawings read OBJ or TXO records.
    const bool waiting = FSheetDrawing && FRoot->WaitingClientData(clientId);
    // The loop ends only when the root is complete and no atom still waits, so the last atom's
    // client record is read even after the root is complete.
    if (FRoot->Loaded() && !waiting) break;
    if (!waiting) {
      // When the current record is used up, drawing data must go on in another record with the
      // drawing's own id.
      if (escherrecords::BytesLeft(current, pos) == 0) {
        held = nextRecord();
        if (held->Id != FirstId()) RaiseXls(msg::ErrExcelInvalid);
        current = held.get();
        pos = 0;
      }
      FRoot->Load(current, pos, later());
      continue;
    }
    // The client atom ends its drawing record; its OBJ or TXO follows.
    if (current->Continue() || pos != static_cast<int64_t>(current->Data.size())) RaiseXls(msg::ErrExcelInvalid);
    std::unique_ptr<TBaseRecord> client = nextRecord();
    // A client record other than the one the atom expects is not supported.
    if (client->Id != clientId) RaiseXls(msg::ErrUnsupportedDrawing);
    std::unique_ptr<TBaseClientData> data;
    // The OBJ id gets TMsObj; any other expected id gets a TTXO.
    if (clientId == escher::Obj)
      data = std::make_unique<TMsObj>();
    else
      data = std::make_unique<TTXO>();
    data->LoadFromStream(DataStream, RecordHeader, std::move(client));
    // Taken before the move: the data then belongs to the tree, and its RemainingData lives on
    // there.
    const TBaseRecord* rest = data->RemainingData.get();
    FRoot->AssignClientData(std::move(data));
    // Drawing bytes that came in CONTINUE records after the client record.
    if (rest) {
      // The old drawing record is no longer read once the rest takes over.
      held.reset();
      current = rest;
      pos = 0;
    }
  }

  // Shapes are sorted once after loading, and the solver links its rules to the loaded shapes.
  if (FSheetDrawing) {
    FCache.Shape->Sort();
    if (FCache.Solver) FCache.Solver->FixPointers();
  }
}

void TEscherTree::SaveToStream(TOle2File& DataStream) const {
  if (!FRoot) return;
  // The break list starts at the stream's current position, where the drawing begins.
  TBreakList breaks(static_cast<int32_t>(DataStream.GetPosition()));
  int64_t nextPos = 0, realSize = 0;
  int32_t nextDwg = FirstId();
  // First pass: plan every BIFF record break and size.
  FRoot->SplitRecords(nextPos, realSize, nextDwg, &breaks);
  // Closes the plan with the size of the last drawing record.
  breaks.Add(0, static_cast<int32_t>(nextPos));
  // Second pass: write the bytes, with headers where the plan put them.
  FRoot->SaveToStream(DataStream, breaks);
}

int64_t TEscherTree::TotalSize() const {
  if (!FRoot) return 0;
  int64_t nextPos = 0, realSize = 0;
  int32_t nextDwg = FirstId();
  // The same plan without a break list; realSize counts BIFF headers and client records too.
  FRoot->SplitRecords(nextPos, realSize, nextDwg, nullptr);
  return realSize;
}

}  // namespace legacyxls
