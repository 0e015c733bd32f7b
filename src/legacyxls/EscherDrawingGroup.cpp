/*
 * Implements the id bookkeeping of the drawing group record and of a sheet drawing's record, and
 * the workbook tree that holds them. Each of these records registers itself in its shared cache
 * when built, raising an error if one is already there, and unregisters on destruction. A drawing
 * record gets shape ids from the group record: IncMaxShapeId calls AddImage, which fills the
 * drawing's current cluster or opens another through AllocCluster. Copying a drawing asks for a
 * fresh drawing id and cluster. Destroying a drawing record frees its clusters in the group record
 * found through the cache.
 */
#include "legacyxls/EscherDrawingGroup.h"

#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherOPT.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

namespace escherdrawinggroup {
// Shape ids per cluster. Cluster slot k (0-based) starts at (k+1)*1024, so slot 2 hands out ids
// from 3072 upward.
constexpr int64_t ClusterSize = 1024;
}

// ---- drawing group record ----

TEscherDggRecord::TEscherDggRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                                   TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent) {
  // A second drawing group record for the same cache raises ErrDuplicatedDgg rather than replacing
  // the first.
  if (DwgGroupCache) {
    if (DwgGroupCache->Dgg) RaiseXls(msg::ErrDuplicatedDgg);
    DwgGroupCache->Dgg = this;
  }
}

TEscherDggRecord::~TEscherDggRecord() {
  // Only unregisters while the cache still points at this record.
  if (DwgGroupCache && DwgGroupCache->Dgg == this) DwgGroupCache->Dgg = nullptr;
}

std::unique_ptr<TEscherDggRecord> TEscherDggRecord::CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                   TEscherDwgCache* aDwgCache,
                                                                   TEscherContainerRecord* aParent) {
  // The 16-byte header holds four counters. The cluster-count field starts at 1 with no cluster
  // entries and grows by one with each appended cluster, so in records built here it stays one
  // above ClusterCount().
  auto r = std::make_unique<TEscherDggRecord>(TEscherRecordHeader{0, escher::Dgg, 16}, aDwgGroupCache, aDwgCache,
                                              aParent);
  r->SetField(0, 2);
  r->SetField(4, 1);
  r->MarkLoaded();
  return r;
}

void TEscherDggRecord::SetField(size_t pos, uint32_t v) {
  // A write past the data is an internal error, not a file error.
  if (pos + 4 > Data.size()) RaiseAssertion(u"Assertion failure", u"EscherRecords");
  SetCardinal(Data, pos, v);
}

void TEscherDggRecord::AllocCluster(uint32_t& DgId, bool NewDg, int64_t& FirstShapeId, uint32_t ShapeCount) {
  // The 16-byte header must exist before any cluster entry, which starts at offset 16 and takes 8
  // bytes.
  if (TotalDataSize < 16) RaiseXls(msg::ErrExcelInvalid);
  const int32_t n = ClusterCount();
  int32_t chosen = -1;
  // For a new drawing, the id is one above the highest drawing id found, and the first free slot
  // (drawing id 0) is reused. Example: slots owned by 1, 0, 3 give DgId 4 in slot 1.
  if (NewDg) {
    DgId = 1;
    for (int32_t k = 0; k < n; ++k) {
      if (ClusterDg(k) == 0 && chosen < 0) chosen = k;
      if (ClusterDg(k) >= DgId) DgId = ClusterDg(k) + 1;
    }
  } else {
    // For an existing drawing, the scan runs back from the end and stops at the drawing's own last
    // cluster, so only a free slot after it is reused. Example: slots [1,0,2,0] with DgId 2 choose
    // slot 3, and with DgId 1 choose slot 1.
    for (int32_t k = n - 1; k >= 0; --k) {
      if (ClusterDg(k) == DgId) break;
      if (ClusterDg(k) == 0) chosen = k;
    }
  }
  if (chosen < 0) {
    // With no free slot, one 8-byte entry is appended, and the check keeps TotalDataSize within a
    // signed 32-bit size.
    if (TotalDataSize > 0x7FFFFFFF - 8) RaiseXls(msg::ErrExcelInvalid);
    Data.resize(Data.size() + 8, 0);
    TotalDataSize += 8;
    LoadedDataSize += 8;
    SetField(4, IdClCount() + 1);
    chosen = ClusterCount() - 1;
  }
  if (chosen < 0 || chosen >= ClusterCount()) RaiseAssertion(u"Assertion failure", u"EscherRecords");
  SetField(16 + 8 * static_cast<size_t>(chosen), DgId);
  SetField(20 + 8 * static_cast<size_t>(chosen), ShapeCount);
  // The caller gets the slot's first id, so slot 0 gives 1024.
  FirstShapeId = (static_cast<int64_t>(chosen) + 1) * escherdrawinggroup::ClusterSize;
}

void TEscherDggRecord::GetNewDgIdAndCluster(uint32_t& DgId, int64_t& FirstShapeId) {
  AllocCluster(DgId, true, FirstShapeId, 0);
  // Also counts one more saved drawing.
  SetField(12, DwgSaved() + 1);
}

void TEscherDggRecord::AddNewCluster(uint32_t DgId, uint32_t ShapeCount, int64_t& FirstShapeId) {
  AllocCluster(DgId, false, FirstShapeId, ShapeCount);
}

int64_t TEscherDggRecord::AddImage(uint32_t DgId, int64_t LastImageId) {
  // Maps the drawing's last id back to its slot. For example, 2050 maps to k = 2050/1024 - 1 = 1.
  const int64_t k = LastImageId / escherdrawinggroup::ClusterSize - 1;
  int64_t id = 0;
  // If that slot belongs to this drawing and has room, the next id is its start plus its used
  // count: used 3 in slot 1 gives 2048 + 3 = 2051, and used becomes 4. Otherwise a new cluster
  // opens with used 1, and its first id is returned.
  if (k >= 0 && k < ClusterCount() && ClusterDg(static_cast<int32_t>(k)) == DgId &&
      ClusterUsed(static_cast<int32_t>(k)) < escherdrawinggroup::ClusterSize) {
    const uint32_t used = ClusterUsed(static_cast<int32_t>(k));
    id = (k + 1) * escherdrawinggroup::ClusterSize + used;
    SetField(20 + 8 * static_cast<size_t>(k), used + 1);
  } else {
    AddNewCluster(DgId, 1, id);
  }
  SetField(8, ShapesSaved() + 1);
  // Keeps the maximum-id field one above the highest id handed out.
  if (id + 1 > static_cast<int64_t>(MaxShapeId())) SetField(0, static_cast<uint32_t>(id + 1));
  return id;
}

void TEscherDggRecord::RemoveImage(uint32_t) {
  // Only lowers the saved shape count. The cluster's used count and its ids are not given back.
  if (TotalDataSize >= 16) SetField(8, ShapesSaved() - 1);
}

void TEscherDggRecord::DestroyClusters(uint32_t DgId) {
  if (TotalDataSize < 16) return;
  for (int32_t k = 0; k < ClusterCount(); ++k)
    if (ClusterDg(k) == DgId) SetField(16 + 8 * static_cast<size_t>(k), 0);
  SetField(12, DwgSaved() - 1);
}

void TEscherDggRecord::AddDwg() { SetField(12, DwgSaved() + 1); }

// ---- drawing record ----

TEscherDgRecord::TEscherDgRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                                 TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent) {
  if (DwgCache) {
    if (DwgCache->Dg) RaiseXls(msg::ErrDuplicatedDg);
    DwgCache->Dg = this;
  }
}

TEscherDgRecord::~TEscherDgRecord() {
  // The instance is the drawing id, so all clusters owned by this drawing are freed in the group
  // record.
  if (TEscherDggRecord* dgg = Dgg()) dgg->DestroyClusters(Instance());
  if (DwgCache && DwgCache->Dg == this) DwgCache->Dg = nullptr;
}

TEscherDggRecord* TEscherDgRecord::Dgg() const {
  return DwgGroupCache ? static_cast<TEscherDggRecord*>(DwgGroupCache->Dgg) : nullptr;
}

std::unique_ptr<TEscherDgRecord> TEscherDgRecord::CreateFromData(uint32_t csp, uint32_t cspidCur,
                                                                 int64_t FirstShapeId,
                                                                 TEscherDwgGroupCache* aDwgGroupCache,
                                                                 TEscherDwgCache* aDwgCache,
                                                                 TEscherContainerRecord* aParent) {
  // The drawing id goes into the instance bits of Pre, hence the shift by 4. The data holds the
  // shape count, then the last shape id, which starts one above the cluster's first id.
  auto r = std::make_unique<TEscherDgRecord>(
      TEscherRecordHeader{static_cast<uint16_t>(cspidCur << 4), escher::Dg, 8}, aDwgGroupCache, aDwgCache, aParent);
  SetCardinal(r->Data, 0, csp);
  SetCardinal(r->Data, 4, static_cast<uint32_t>(FirstShapeId + 1));
  r->MarkLoaded();
  return r;
}

uint32_t TEscherDgRecord::IncMaxShapeId() {
  if (Data.size() < 8) RaiseXls(msg::ErrExcelInvalid);
  SetCardinal(Data, 0, ShapeCount() + 1);
  TEscherDggRecord* dgg = Dgg();
  // Without a group record, the next id is just one above the current last id.
  const int64_t id = dgg ? dgg->AddImage(Instance(), MaxSpId()) : static_cast<int64_t>(MaxSpId()) + 1;
  SetCardinal(Data, 4, static_cast<uint32_t>(id));
  return static_cast<uint32_t>(id);
}

void TEscherDgRecord::DecShapeCount() {
  if (Data.size() >= 4) SetCardinal(Data, 0, ShapeCount() - 1);
  if (TEscherDggRecord* dgg = Dgg()) dgg->RemoveImage(Instance());
}

std::unique_ptr<TEscherRecord> TEscherDgRecord::DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs,
                                                         int32_t ColOfs, IAnchorSheet* dSheet) {
  std::unique_ptr<TEscherRecord> copy = TEscherDataRecord::DoCopyTo(NewDwgCache, RowOfs, ColOfs, dSheet);
  auto* dg = static_cast<TEscherDgRecord*>(copy.get());
  // A copy whose data is too short is returned as it is.
  if (dg->Data.size() < 8) return copy;
  // A copied drawing starts with no shapes. When a group record exists, it also gets a new drawing
  // id and its own cluster, so its ids are not shared with the source.
  SetCardinal(dg->Data, 0, 0);
  if (TEscherDggRecord* dgg = Dgg()) {
    uint32_t id = 0;
    int64_t first = 0;
    dgg->GetNewDgIdAndCluster(id, first);
    dg->Pre = static_cast<uint16_t>(id << 4);
    SetCardinal(dg->Data, 4, static_cast<uint32_t>(first + 1));
  }
  return copy;
}

std::unique_ptr<TEscherSplitMenuRecord> TEscherSplitMenuRecord::CreateFromData(TEscherDwgGroupCache* aDwgGroupCache,
                                                                               TEscherDwgCache* aDwgCache,
                                                                               TEscherContainerRecord* aParent) {
  auto r = std::make_unique<TEscherSplitMenuRecord>(TEscherRecordHeader{0x0040, escher::SplitMenu, 16},
                                                    aDwgGroupCache, aDwgCache, aParent);
  // The instance in Pre is 4, matching the four 4-byte values written here.
  SetCardinal(r->Data, 0, 0x0800000D);
  SetCardinal(r->Data, 4, 0x0800000C);
  SetCardinal(r->Data, 8, 0x08000017);
  SetCardinal(r->Data, 12, 0x100000F7);
  r->MarkLoaded();
  return r;
}

// ---- the drawing group ----

TDrawingGroup::TDrawingGroup() : FTree(&FRecordCache, false) {}
TDrawingGroup::~TDrawingGroup() { Clear(); }

void TDrawingGroup::Clear() { FTree.Clear(); }

void TDrawingGroup::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                   std::unique_ptr<TBaseRecord> First) {
  // A workbook has one drawing group, so a second start while a root exists is invalid.
  if (FTree.Root()) RaiseXls(msg::ErrExcelInvalid);
  FTree.LoadFromStream(DataStream, RecordHeader, std::move(First));
}

void TDrawingGroup::SaveToStream(TOle2File& DataStream) const { FTree.SaveToStream(DataStream); }

int64_t TDrawingGroup::TotalSize() const { return FTree.TotalSize(); }

void TDrawingGroup::AddDwg() {
  if (TEscherDggRecord* dgg = Dgg()) dgg->AddDwg();
}

// Can be called repeatedly: the root and each default child are created only when missing, and
// existing ones are left as loaded.
void TDrawingGroup::EnsureDwgGroup() {
  if (!FTree.Root())
    FTree.SetRoot(std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, escher::DggContainer, 0},
                                                           &FRecordCache, &FTree.Cache(), nullptr));
  TEscherContainerRecord* root = FTree.Root();
  TEscherDwgCache* cache = &FTree.Cache();
  if (!root->FindRec<TEscherDggRecord>())
    root->FContainedRecords.Add(TEscherDggRecord::CreateFromData(&FRecordCache, cache, root));
  // The picture store is created empty and marked loaded at once, so it has nothing left to read.
  if (!root->FindRec<TEscherBStoreRecord>()) {
    auto store = std::make_unique<TEscherBStoreRecord>(TEscherRecordHeader{0x002F, escher::BStoreContainer, 0},
                                                       &FRecordCache, cache, root);
    store->MarkLoaded();
    root->FContainedRecords.Add(std::move(store));
  }
  if (!root->FindRec<TEscherOPTRecord>())
    root->FContainedRecords.Add(TEscherOPTRecord::GroupCreateFromData(&FRecordCache, cache, root));
  if (!root->FindRec<TEscherSplitMenuRecord>())
    root->FContainedRecords.Add(TEscherSplitMenuRecord::CreateFromData(&FRecordCache, cache, root));
  root->MarkLoaded();
}

}  // namespace legacyxls
