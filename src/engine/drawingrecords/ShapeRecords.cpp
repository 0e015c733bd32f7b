/*
 * Implements the drawing records that carry identity: the drawing group record with its shape id
 * clusters, the drawing record with its shape count and last id, shape records, group and shape
 * containers, child anchors, the split menu and the solver container. Constructors and CopyTo
 * register each record in the group cache or the drawing cache, and destructors unregister it only
 * while the cache still names that record. A new shape id flows from the drawing record to the
 * group record, which hands out ids cluster by cluster. Deleting a shape lowers both counts and
 * lets the solver drop the rules that name it. Some saves rewrite fields for the file and restore
 * them afterwards.
 */
#include "engine/drawingrecords/ShapeRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/containers/Pictures.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/ClientData.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

// Layout of the group record's data: four 32-bit header fields at the offsets below, then 8-byte
// clusters, each holding an owning drawing id and a used count, from offset 16 on.
constexpr int32_t kDggHeaderSize = 16;
constexpr int32_t kSpidMax = 0;
constexpr int32_t kCidcl = 4;
constexpr int32_t kCspSaved = 8;
constexpr int32_t kCdgSaved = 12;

uint32_t Get32(const plat::TBytes& data, int32_t offset) { return static_cast<uint32_t>(BytesGetUInt32(data, offset)); }

// Packs little-endian: Words32({2, 1}) gives 02 00 00 00 01 00 00 00.
plat::TBytes Words32(std::initializer_list<uint32_t> values) {
  plat::TBytes out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// TEscherDggRecord

TEscherDggRecord::TEscherDggRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                   TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {
  Register();
}

// A fresh group record has SpidMax 2, Cidcl 1, CspSaved and CdgSaved 0 and no clusters; each
// appended cluster then adds 1 to Cidcl.
TEscherDggRecord::TEscherDggRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                   TEscherContainerRecord* parent)
    : TEscherDataRecord(0, kEscherDggId, Words32({2, 1, 0, 0}), groupCache, dwgCache, parent) {
  Register();
}

TEscherDggRecord::~TEscherDggRecord() {
  // The cache slot is cleared only while it still names this record, so a record registered there
  // later is kept.
  if (DwgGroupCache != nullptr && DwgGroupCache->Dgg == this) DwgGroupCache->Dgg = nullptr;
}

void TEscherDggRecord::Register() {
  if (DwgGroupCache != nullptr) RegisterOnce(DwgGroupCache->Dgg, this, EscherMsg::ErrDuplicatedDgg);
}

std::unique_ptr<TEscherRecord> TEscherDggRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                        TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                                        TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherDataRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  // The copy registers in the target group cache, with ErrDuplicatedDgg passed to RegisterOnce.
  static_cast<TEscherDggRecord*>(copy.get())->Register();
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherDggRecord::Clone() const { return CloneAs<TEscherDggRecord>(); }

uint32_t TEscherDggRecord::SpidMax() const { return Get32(Data, kSpidMax); }
uint32_t TEscherDggRecord::Cidcl() const { return Get32(Data, kCidcl); }
uint32_t TEscherDggRecord::CspSaved() const { return Get32(Data, kCspSaved); }
uint32_t TEscherDggRecord::CdgSaved() const { return Get32(Data, kCdgSaved); }
int32_t TEscherDggRecord::ClusterCount() const {
  // Counts whole clusters after the 16-byte header: 40 bytes give 3 and 20 bytes give 0, and data
  // shorter than the header gives 0 rather than a negative count.
  return static_cast<int32_t>(std::max<int64_t>(0, (static_cast<int64_t>(Data.size()) - kDggHeaderSize) / 8));
}
uint32_t TEscherDggRecord::ClusterDgId(int32_t index) const { return Get32(Data, kDggHeaderSize + 8 * index); }
uint32_t TEscherDggRecord::ClusterUsed(int32_t index) const { return Get32(Data, kDggHeaderSize + 8 * index + 4); }

void TEscherDggRecord::SetField(int32_t offset, uint32_t value) { BytesSetUInt32(Data, offset, value); }

void TEscherDggRecord::AddNewCluster(int32_t& dgId, bool newId, int32_t initialCount, int64_t& firstShapeId) {
  const int32_t count = ClusterCount();
  int32_t found = -1;
  // For a new drawing, the id is one above the highest owner, and the first free slot (owner 0)
  // anywhere is reused.
  if (newId) {
    uint32_t highest = 0;
    for (int32_t i = 0; i < count; ++i) highest = std::max(highest, ClusterDgId(i));
    dgId = static_cast<int32_t>(highest) + 1;
    for (int32_t i = 0; i < count && found < 0; ++i)
      if (ClusterDgId(i) == 0) found = i;
  } else {
    // For an existing drawing, the scan runs from the end, and a free slot is reused only if it
    // lies after the drawing's last own cluster; reaching an own cluster first appends a new one.
    // With owners [1, 0, 2], drawing 1 reuses slot 1 and drawing 2 appends slot 3.
    for (int32_t i = count - 1; i >= 0; --i) {
      const uint32_t owner = ClusterDgId(i);
      if (owner == static_cast<uint32_t>(dgId)) break;
      if (owner == 0) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) {
    // Appending grows Data and both size counters by one cluster, so the record saves with its new
    // length.
    Data.resize(Data.size() + 8, 0);
    TotalDataSize += 8;
    LoadedDataSize += 8;
    SetField(kCidcl, Cidcl() + 1);
    found = count;
  }
  SetField(kDggHeaderSize + 8 * found, static_cast<uint32_t>(dgId));
  SetField(kDggHeaderSize + 8 * found + 4, static_cast<uint32_t>(initialCount));
  // Cluster i holds ids from kShapeIdsPerCluster * (i + 1) on, so slot 1 starts at 2 *
  // kShapeIdsPerCluster.
  firstShapeId = static_cast<int64_t>(kShapeIdsPerCluster) * (found + 1);
}

void TEscherDggRecord::GetNewDgIdAndCluster(int32_t& dgId, int64_t& firstShapeId) {
  AddNewCluster(dgId, true, 0, firstShapeId);
  // CdgSaved counts drawings; DestroyClusters lowers it again.
  SetField(kCdgSaved, CdgSaved() + 1);
}

int64_t TEscherDggRecord::GetNewShapeId(int32_t dgId, int64_t lastShapeId) {
  // c is the 1-based cluster of the last id given; ids below kShapeIdsPerCluster, such as 0, lie
  // in no cluster and open a new one.
  const int64_t c = lastShapeId / kShapeIdsPerCluster;
  int64_t id;
  if (c >= 1 && c - 1 < ClusterCount() && ClusterDgId(static_cast<int32_t>(c - 1)) == static_cast<uint32_t>(dgId) &&
      ClusterUsed(static_cast<int32_t>(c - 1)) < static_cast<uint32_t>(kShapeIdsPerCluster)) {
    const int32_t index = static_cast<int32_t>(c - 1);
    const uint32_t used = ClusterUsed(index);
    // Continues the cluster: with last id kShapeIdsPerCluster + 5 and used 6, the new id is
    // kShapeIdsPerCluster + 6 and used becomes 7.
    id = kShapeIdsPerCluster * c + used;
    SetField(kDggHeaderSize + 8 * index + 4, used + 1);
  } else {
    // A full cluster, or one owned by another drawing, leads to a new cluster with one id used;
    // its first id is the result.
    AddNewCluster(dgId, false, 1, id);
  }
  SetField(kCspSaved, CspSaved() + 1);
  // SpidMax stays one above the highest id handed out.
  if (static_cast<int64_t>(SpidMax()) < id + 1) SetField(kSpidMax, static_cast<uint32_t>(id + 1));
  return id;
}

bool TEscherDggRecord::TakeShapeId(int32_t dgId, int64_t shapeId) {
  const int64_t c = shapeId / kShapeIdsPerCluster;
  // A kept id is accepted only inside a cluster this drawing owns.
  if (c < 1 || c - 1 >= ClusterCount() || ClusterDgId(static_cast<int32_t>(c - 1)) != static_cast<uint32_t>(dgId))
    return false;
  const int32_t index = static_cast<int32_t>(c - 1);
  const auto offset = static_cast<uint32_t>(shapeId % kShapeIdsPerCluster);
  // The used count only grows: keeping id 2 * kShapeIdsPerCluster + 9 in a cluster with 4 used
  // sets it to 10, while a lower id leaves it as it is.
  if (ClusterUsed(index) <= offset) SetField(kDggHeaderSize + 8 * index + 4, offset + 1);
  SetField(kCspSaved, CspSaved() + 1);
  if (static_cast<int64_t>(SpidMax()) < shapeId + 1) SetField(kSpidMax, static_cast<uint32_t>(shapeId + 1));
  return true;
}

void TEscherDggRecord::RemoveShape() { SetField(kCspSaved, CspSaved() - 1); }

void TEscherDggRecord::DestroyClusters(int32_t dgId) {
  for (int32_t i = 0; i < ClusterCount(); ++i)
    if (ClusterDgId(i) == static_cast<uint32_t>(dgId)) SetField(kDggHeaderSize + 8 * i, 0);
  SetField(kCdgSaved, CdgSaved() - 1);
}

// ---------------------------------------------------------------------------
// TEscherDgRecord

TEscherDgRecord::TEscherDgRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                 TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {
  Register();
}

// dgId goes into the instance bits of the header, and the data hold the shape count and SpidCur as
// firstShapeId + 1.
TEscherDgRecord::TEscherDgRecord(int32_t dgId, int64_t shapeCount, int64_t firstShapeId,
                                 TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                 TEscherContainerRecord* parent)
    : TEscherDataRecord(dgId << 4, kEscherDgId,
                        Words32({static_cast<uint32_t>(shapeCount), static_cast<uint32_t>(firstShapeId + 1)}),
                        groupCache, dwgCache, parent) {
  Register();
}

TEscherDgRecord::~TEscherDgRecord() {
  // Only the drawing record the cache registered frees the drawing's clusters, and nothing is done
  // when CacheAlive reports false.
  if (!CacheAlive() || DwgCache == nullptr || DwgCache->Dg != this) return;
  if (DwgGroupCache != nullptr && DwgGroupCache->Dgg != nullptr) DwgGroupCache->Dgg->DestroyClusters(Instance());
  DwgCache->Dg = nullptr;
}

void TEscherDgRecord::Register() {
  if (DwgCache != nullptr) RegisterOnce(DwgCache->Dg, this, EscherMsg::ErrDuplicatedDg);
}

std::unique_ptr<TEscherRecord> TEscherDgRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                       TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                                       TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherDataRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  auto* dg = static_cast<TEscherDgRecord*>(copy.get());
  dg->Register();
  // The copy starts with no shapes; each copied shape raises the count through IncMaxShapeId.
  BytesSetUInt32(dg->Data, 0, 0);
  // With a target Dgg the copy gets a new drawing id and cluster; without one it keeps the
  // source's instance and SpidCur.
  if (groupCache != nullptr && groupCache->Dgg != nullptr) {
    int32_t dgId = 0;
    int64_t first = 0;
    groupCache->Dgg->GetNewDgIdAndCluster(dgId, first);
    dg->SetInstance(dgId);
    BytesSetUInt32(dg->Data, 4, static_cast<uint32_t>(first + 1));
  }
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherDgRecord::Clone() const { return CloneAs<TEscherDgRecord>(); }

uint32_t TEscherDgRecord::Csp() const { return Get32(Data, 0); }
uint32_t TEscherDgRecord::SpidCur() const { return Get32(Data, 4); }

int64_t TEscherDgRecord::IncMaxShapeId() {
  BytesSetUInt32(Data, 0, Csp() + 1);
  if (DwgGroupCache == nullptr || DwgGroupCache->Dgg == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  // SpidCur is the last id given, from which the Dgg finds the cluster to continue; the new id
  // then becomes SpidCur.
  const int64_t id = DwgGroupCache->Dgg->GetNewShapeId(Instance(), SpidCur());
  BytesSetUInt32(Data, 4, static_cast<uint32_t>(id));
  return id;
}

int64_t TEscherDgRecord::TakeKeptShapeId(int64_t keptId) {
  // Falls back to a fresh id when the kept id is not positive, is already used by a shape of this
  // drawing, or lies outside this drawing's clusters.
  if (keptId <= 0 || DwgGroupCache == nullptr || DwgGroupCache->Dgg == nullptr || DwgCache == nullptr ||
      DwgCache->FindShape(keptId) != nullptr || !DwgGroupCache->Dgg->TakeShapeId(Instance(), keptId))
    return IncMaxShapeId();
  BytesSetUInt32(Data, 0, Csp() + 1);
  // SpidCur only moves up, so a kept id below it does not send later ids back.
  if (static_cast<int64_t>(SpidCur()) < keptId) BytesSetUInt32(Data, 4, static_cast<uint32_t>(keptId));
  return keptId;
}

void TEscherDgRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  int32_t kept = 0, leftOut = 0;
  // CountSavedShapes counts, over the parent container's records, the shapes that are written and
  // the shapes that are left out.
  if (Parent != nullptr) CountSavedShapes(*Parent, kept, leftOut);
  if (leftOut == 0 || Data.size() < 4) return TEscherDataRecord::SaveToStream(writer, saveData, breaks);
  const plat::TBytes saved = Data;
  // The saved count leaves out the skipped shapes without going below 0: a count of 5 with 2 left
  // out saves 3, and with 7 left out saves 0.
  BytesSetUInt32(Data, 0, Csp() > static_cast<uint32_t>(leftOut) ? Csp() - static_cast<uint32_t>(leftOut) : 0);
  try {
    TEscherDataRecord::SaveToStream(writer, saveData, breaks);
  } catch (...) {
    // Data is restored on both paths, so the in-memory count stays as it was.
    Data = saved;
    throw;
  }
  Data = saved;
}

void TEscherDgRecord::DecShapeCount() {
  BytesSetUInt32(Data, 0, Csp() - 1);
  // The group record's CspSaved follows the drawing's count.
  if (DwgGroupCache != nullptr && DwgGroupCache->Dgg != nullptr) DwgGroupCache->Dgg->RemoveShape();
}

// ---------------------------------------------------------------------------
// TEscherSpRecord

TEscherSpRecord::TEscherSpRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                 TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {
  // A loaded shape registers only in AfterCreate, once its data hold the id.
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(parent)) sp->Sp = this;
}

TEscherSpRecord::TEscherSpRecord(int32_t typeAndVersion, uint32_t flags, int64_t shapeId,
                                 TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                 TEscherContainerRecord* parent)
    : TEscherDataRecord(typeAndVersion, kEscherSpId, Words32({static_cast<uint32_t>(shapeId), flags}), groupCache,
                        dwgCache, parent) {
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(parent)) sp->Sp = this;
  // A shape built in memory already has its id, so it registers at once.
  Register();
}

// A record with only an id and no type, caches or parent; it never registers, so its destructor
// leaves the caches alone.
TEscherSpRecord::TEscherSpRecord(int64_t shapeId)
    : TEscherDataRecord(0, 0, Words32({static_cast<uint32_t>(shapeId), 0}), nullptr, nullptr, nullptr) {}

TEscherSpRecord::~TEscherSpRecord() {
  if (!CacheAlive()) return;
  // The container may already point at another shape record, so only a link to this record is
  // cleared.
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent); sp != nullptr && sp->Sp == this) sp->Sp = nullptr;
  // A shape that never registered was never counted, so nothing is taken back.
  if (DwgCache == nullptr || !registered_) return;
  if (DwgCache->Dg != nullptr) DwgCache->Dg->DecShapeCount();
  // Rules naming this shape forget it, and the solver deletes any rule left with no reason to
  // exist.
  if (DwgCache->Solver != nullptr) DwgCache->Solver->DeleteRef(this);
  // ShapeCache may hold several entries for one id; only this record's entry, under the id it
  // registered with, is erased.
  auto range = DwgCache->ShapeCache.equal_range(registeredId_);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == this) {
      DwgCache->ShapeCache.erase(it);
      break;
    }
}

void TEscherSpRecord::Register() {
  if (DwgCache == nullptr || registered_) return;
  // The id is kept as it was at registration, so SetShapeId and the destructor find the entry even
  // after Data changes.
  registeredId_ = GetShapeId();
  DwgCache->ShapeCache.emplace(registeredId_, this);
  registered_ = true;
}

void TEscherSpRecord::AfterCreate(IWorkbookApi*) {
  // Fewer than 4 bytes hold no id, so such a shape stays unregistered.
  if (static_cast<int64_t>(Data.size()) >= 4) Register();
}

std::unique_ptr<TEscherRecord> TEscherSpRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                       TCoreSheetInfo* copyContext, TEscherDwgGroupCache* groupCache,
                                                       TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherDataRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  auto* sp = static_cast<TEscherSpRecord*>(copy.get());
  // The owning container's Sp must name the copy, not the source.
  if (auto* owner = dynamic_cast<TEscherSpContainerRecord*>(sp->Parent)) owner->Sp = sp;
  // With a target drawing record the copy gets a new id from it; otherwise it keeps the source's
  // id.
  if (dwgCache != nullptr && dwgCache->Dg != nullptr) sp->SetShapeId(dwgCache->Dg->IncMaxShapeId());
  sp->Register();
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherSpRecord::Clone() const { return CloneAs<TEscherSpRecord>(); }

int64_t TEscherSpRecord::GetShapeId() const { return Get32(Data, 0); }
void TEscherSpRecord::SetShapeId(int64_t shapeId) {
  // The cache entry is moved to the new id together with the data, so lookups by id find the
  // record under its current id.
  if (registered_ && DwgCache != nullptr) {
    auto range = DwgCache->ShapeCache.equal_range(registeredId_);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == this) {
        DwgCache->ShapeCache.erase(it);
        break;
      }
    DwgCache->ShapeCache.emplace(shapeId, this);
    registeredId_ = shapeId;
  }
  BytesSetUInt32(Data, 0, static_cast<uint32_t>(shapeId));
}
uint32_t TEscherSpRecord::GetFlags() const { return Get32(Data, 4); }
void TEscherSpRecord::SetFlags(uint32_t flags) { BytesSetUInt32(Data, 4, flags); }

void TEscherSpRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  const int32_t type = GetShapeType();
  // Types below 1000, and records too short to hold flags, are saved unchanged.
  if (type < 1000 || Data.size() < 8) {
    TEscherDataRecord::SaveToStream(writer, saveData, breaks);
    return;
  }
  // The engine's own DrawingML shape types are written as their nearest
  // file types and kept in memory.
  const int32_t savedPre = Pre;
  const plat::TBytes savedData = Data;
  // Type 1021 is saved as 13, type 1047 as 8 with its vertical flip inverted, and any other engine
  // type as 0.
  if (type == 1021) {
    SetInstance(13);
  } else if (type == 1047) {
    SetInstance(8);
    SetFlags(GetFlags() ^ kFlipV);
  } else {
    SetInstance(0);
  }
  try {
    TEscherDataRecord::SaveToStream(writer, saveData, breaks);
  } catch (...) {
    Pre = savedPre;
    Data = savedData;
    throw;
  }
  // Pre and Data are restored on both paths, so the in-memory type and flags survive the save.
  Pre = savedPre;
  Data = savedData;
}

// ---------------------------------------------------------------------------
// Shape and group containers

std::unique_ptr<TEscherRecord> TEscherSpContainerRecord::Clone() const { return CloneAs<TEscherSpContainerRecord>(); }

bool TEscherSpContainerRecord::LeftOutOfSave() const {
  // An empty container is never left out.
  if (ContainedRecords.Count() == 0) return false;
  const auto* data = dynamic_cast<const TEscherClientDataRecord*>(LastRecord());
  // A shape is left out only when its last record is client data that holds an .xlsx chart.
  return data != nullptr && data->ClientData && data->ClientData->HasXlsxChart();
}

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(const TEscherRecordHeader& header,
                                                       TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                                       TEscherContainerRecord* parent)
    : TEscherContainerRecord(header, groupCache, dwgCache, parent) {
  // The first group built for a drawing becomes its patriarch; later groups leave the slot alone.
  if (DwgCache != nullptr && DwgCache->Patriarch == nullptr) DwgCache->Patriarch = this;
}

TEscherSpgrContainerRecord::~TEscherSpgrContainerRecord() {
  // Clears the slot only while it names this group.
  if (DwgCache != nullptr && DwgCache->Patriarch == this) DwgCache->Patriarch = nullptr;
}

std::unique_ptr<TEscherRecord> TEscherSpgrContainerRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                                  TCoreSheetInfo* copyContext,
                                                                  TEscherDwgGroupCache* groupCache,
                                                                  TEscherDwgCache* dwgCache) {
  // The first group of a copied drawing is its patriarch, before the groups
  // inside it are copied.
  std::unique_ptr<TEscherRecord> copy = CopyBase(copyContext, groupCache, dwgCache);
  auto* group = static_cast<TEscherSpgrContainerRecord*>(copy.get());
  if (dwgCache != nullptr && dwgCache->Patriarch == nullptr) dwgCache->Patriarch = group;
  // The children are copied into the new group, which becomes their parent.
  group->ContainedRecords.CopyFrom(ContainedRecords, rowOffset, colOffset, copyContext, groupCache, dwgCache, group);
  // Without a copy context, the source's copied-to link is set to null with an empty stamp.
  if (copyContext == nullptr) SetCopiedTo(nullptr, TCopyStamp());
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherSpgrContainerRecord::Clone() const {
  return CloneAs<TEscherSpgrContainerRecord>();
}

// ---------------------------------------------------------------------------
// Child anchors

TEscherBaseChildAnchorRecord::TEscherBaseChildAnchorRecord(const TEscherRecordHeader& header,
                                                           TEscherDwgGroupCache* groupCache,
                                                           TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherRecord(header, groupCache, dwgCache, parent) {}

void TEscherBaseChildAnchorRecord::SetBox(int64_t x, int64_t y, int64_t w, int64_t h) {
  Left = x;
  Top = y;
  // Right and bottom edges are stored rather than width and height: SetBox(10, 20, 30, 40) gives
  // 10, 20, 40, 60.
  Right = x + w;
  Bottom = y + h;
}

std::unique_ptr<TEscherRecord> TEscherBaseChildAnchorRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                                    TEscherDwgGroupCache* groupCache,
                                                                    TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy = CopyBase(copyContext, groupCache, dwgCache);
  auto* a = static_cast<TEscherBaseChildAnchorRecord*>(copy.get());
  a->Left = Left;
  a->Top = Top;
  a->Right = Right;
  a->Bottom = Bottom;
  // Only a child anchor record becomes the owner's ChildAnchor; a copied group box does not.
  if (auto* owner = dynamic_cast<TEscherSpContainerRecord*>(a->Parent);
      owner != nullptr && dynamic_cast<TEscherChildAnchorRecord*>(a) != nullptr)
    owner->ChildAnchor = a;
  return copy;
}

void TEscherBaseChildAnchorRecord::Load(const uint8_t* bytes, int64_t count) {
  // A field is read only when all its bytes are in this piece.
  int64_t* fields[] = {&Left, &Top, &Right, &Bottom};
  for (int i = 0; i < 4; ++i) {
    // LoadedDataSize counts the data bytes of earlier pieces: with 8 bytes already loaded and an
    // 8-byte piece, Right and Bottom are read at 0 and 4, and Left and Top are skipped.
    const int64_t at = 4 * i - LoadedDataSize;
    // Each 32-bit value is sign-extended into its 64-bit field.
    if (at >= 0 && at + 4 <= count)
      *fields[i] = static_cast<int32_t>(static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
                                        (static_cast<uint32_t>(bytes[at + 2]) << 16) |
                                        (static_cast<uint32_t>(bytes[at + 3]) << 24));
  }
}

void TEscherBaseChildAnchorRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  TEscherRecord::SaveToStream(writer, saveData, breaks);
  plat::TBytes data;
  for (int64_t v : {Left, Top, Right, Bottom}) {
    // Each value is clamped to the int32 range and then packed little-endian; for example,
    // 3000000000 is written as 2147483647.
    const int64_t clamped = std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max());
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(clamped) >> (8 * i)));
  }
  WriteSplit(writer, breaks, data, 16);
}

void TEscherBaseChildAnchorRecord::SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) {
  TEscherRecord::SplitRecords(pass, breaks);
  // Only the 16 data bytes, without the header, are checked for a split.
  CheckSplit(pass, TotalSizeNoSplit() - kEscherHeaderSize, breaks);
}

int32_t TEscherBaseChildAnchorRecord::CompareRec(const TEscherRecord* other) const {
  const auto* o = dynamic_cast<const TEscherBaseChildAnchorRecord*>(other);
  // Against a record that is not an anchor, the result is -1.
  if (o == nullptr) return -1;
  if (const int32_t c = TEscherRecord::CompareRec(other); c != 0) return c;
  const std::array<int64_t, 4> a = GetAnchor();
  const std::array<int64_t, 4> b = o->GetAnchor();
  // After the base comparison, the four anchor values in GetAnchor's order decide, at the first
  // one that differs.
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

void TEscherBaseChildAnchorRecord::ApplyRotation(std::array<int64_t, 4>* out, double angle) {
  while (angle < 0) angle += 360;
  // The angle is brought into the range [0, 360), so -90 becomes 270.
  angle = std::fmod(angle, 360.0);
  std::array<int64_t, 4> box = GetAnchor();
  // Near a quarter or three-quarter turn, width and height swap about the same center: the box 0,
  // 0, 100, 40 at 90 degrees becomes 30, -30, 70, 70.
  if ((angle >= 45 && angle < 135) || (angle >= 225 && angle < 315)) {
    const int64_t w = Right - Left;
    const int64_t h = Bottom - Top;
    const int64_t left = plat::Round((static_cast<double>(Left) + Right) / 2 - static_cast<double>(h) / 2);
    const int64_t top = plat::Round((static_cast<double>(Top) + Bottom) / 2 - static_cast<double>(w) / 2);
    box = {left, top, left + h, top + w};
    // With no out, the box changes in place; with out, this record is left untouched.
    if (out == nullptr) {
      Left = box[0];
      Top = box[1];
      Right = box[2];
      Bottom = box[3];
    }
  }
  // For other angles, out receives the box unchanged.
  if (out != nullptr) *out = box;
}

std::unique_ptr<TEscherSpgrRecord> TEscherSpgrRecord::Create(int64_t x, int64_t y, int64_t w, int64_t h,
                                                             TEscherDwgGroupCache* groupCache,
                                                             TEscherDwgCache* dwgCache,
                                                             TEscherContainerRecord* parent) {
  auto r = std::make_unique<TEscherSpgrRecord>(TEscherRecordHeader::Make(1, 0, kEscherSpgrId, 16), groupCache,
                                               dwgCache, parent);
  r->SetBox(x, y, w, h);
  // All 16 data bytes count as loaded.
  r->LoadedDataSize = 16;
  return r;
}

std::unique_ptr<TEscherRecord> TEscherSpgrRecord::Clone() const { return CloneAs<TEscherSpgrRecord>(); }

TEscherChildAnchorRecord::TEscherChildAnchorRecord(const TEscherRecordHeader& header,
                                                   TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                                   TEscherContainerRecord* parent)
    : TEscherBaseChildAnchorRecord(header, groupCache, dwgCache, parent) {
  Register();
}

TEscherChildAnchorRecord::~TEscherChildAnchorRecord() {
  if (!CacheAlive()) return;
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent); sp != nullptr && sp->ChildAnchor == this)
    sp->ChildAnchor = nullptr;
}

void TEscherChildAnchorRecord::Register() {
  if (Parent == nullptr) return;
  auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent);
  // A child anchor may sit only in a shape container; any other parent raises a loading error.
  if (sp == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  sp->ChildAnchor = this;
}

TEscherRecord* TEscherChildAnchorRecord::SetParent(TEscherContainerRecord* parent) {
  TEscherRecord::SetParent(parent);
  // An anchor moved to another parent registers there.
  Register();
  return this;
}

std::unique_ptr<TEscherChildAnchorRecord> TEscherChildAnchorRecord::CreateRotated(
    int64_t x, int64_t y, int64_t w, int64_t h, double angle, TEscherDwgGroupCache* groupCache,
    TEscherDwgCache* dwgCache, TEscherContainerRecord* parent) {
  auto r = std::make_unique<TEscherChildAnchorRecord>(TEscherRecordHeader::Make(0, 0, kEscherChildAnchorId, 16),
                                                      groupCache, dwgCache, parent);
  r->SetBox(x, y, w, h);
  r->LoadedDataSize = 16;
  // The rotation is applied to the new record itself.
  r->ApplyRotation(nullptr, angle);
  return r;
}

std::unique_ptr<TEscherRecord> TEscherChildAnchorRecord::Clone() const { return CloneAs<TEscherChildAnchorRecord>(); }

// ---------------------------------------------------------------------------
// Split menu and solver container

TEscherSplitMenuRecord::TEscherSplitMenuRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                               TEscherContainerRecord* parent)
    : TEscherDataRecord(4 << 4, kEscherSplitMenuId, Words32({0x0800000D, 0x0800000C, 0x08000017, 0x100000F7}),
                        groupCache, dwgCache, parent) {}

std::unique_ptr<TEscherRecord> TEscherSplitMenuRecord::Clone() const { return CloneAs<TEscherSplitMenuRecord>(); }

TEscherSolverContainerRecord::TEscherSolverContainerRecord(const TEscherRecordHeader& header,
                                                           TEscherDwgGroupCache* groupCache,
                                                           TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherContainerRecord(header, groupCache, dwgCache, parent) {
  Register();
}

TEscherSolverContainerRecord::~TEscherSolverContainerRecord() {
  if (DwgCache != nullptr && DwgCache->Solver == this) DwgCache->Solver = nullptr;
}

void TEscherSolverContainerRecord::Register() {
  if (DwgCache != nullptr) RegisterOnce(DwgCache->Solver, this, EscherMsg::ErrDuplicatedSolver);
}

std::unique_ptr<TEscherRecord> TEscherSolverContainerRecord::CopyTo(int32_t rowOffset, int32_t colOffset,
                                                                    TCoreSheetInfo* copyContext,
                                                                    TEscherDwgGroupCache* groupCache,
                                                                    TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> copy =
      TEscherContainerRecord::CopyTo(rowOffset, colOffset, copyContext, groupCache, dwgCache);
  auto* solver = static_cast<TEscherSolverContainerRecord*>(copy.get());
  // This is read after the rules are copied: each copied rule took a new id from this solver, so
  // the copy continues from the raised value.
  solver->MaxRuleId = MaxRuleId;
  solver->Register();
  return copy;
}

std::unique_ptr<TEscherRecord> TEscherSolverContainerRecord::Clone() const {
  return CloneAs<TEscherSolverContainerRecord>();
}

void TEscherSolverContainerRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  // The instance bits carry the number of contained records and are recomputed at each save, since
  // rules can be added or deleted.
  Pre = kEscherContainerVersion | (ContainedRecords.Count() << 4);
  TEscherContainerRecord::SaveToStream(writer, saveData, breaks);
}

void TEscherSolverContainerRecord::DeleteRef(const TEscherSpRecord* shape) {
  // The loop runs backward, so deleting record i does not skip the next one.
  for (int32_t i = ContainedRecords.Count() - 1; i >= 0; --i) {
    auto* rule = dynamic_cast<TRuleRecord*>(ContainedRecords[i]);
    if (rule != nullptr && rule->DeleteRef(shape)) ContainedRecords.Delete(i);
  }
}

void TEscherSolverContainerRecord::FixPointers() {
  for (int32_t i = 0; i < ContainedRecords.Count(); ++i)
    if (auto* rule = dynamic_cast<TRuleRecord*>(ContainedRecords[i])) rule->FixPointers();
}

void TEscherSolverContainerRecord::ArrangeCopyRowsAndCols(int32_t rowOffset, int32_t colOffset,
                                                          TCoreSheetInfo* copyContext) {
  // Copies are appended; only the rules that were there are visited.
  const int32_t count = ContainedRecords.Count();
  for (int32_t i = 0; i < count; ++i)
    if (auto* rule = dynamic_cast<TRuleRecord*>(ContainedRecords[i]))
      rule->ArrangeCopyRowsAndCols(rowOffset, colOffset, copyContext);
}

void ApplyJpegOrientation(int32_t orientation, bool flipH, bool flipV, TEscherSpRecord& shape,
                          TEscherOPTRecord& options) {
  // An orientation of 0 leaves rotation and flags untouched.
  if (orientation == 0) return;
  const TJpegOrientationTransform turn = JpegOrientationTransform(orientation);
  // Property 0x0004 receives the orientation's rotation.
  options.SetFixed(0x0004, turn.Rotation, 0);
  uint32_t flags = shape.GetFlags() & ~(TEscherSpRecord::kFlipH | TEscherSpRecord::kFlipV);
  // A flip flag is set only when the orientation's flip and the requested flip differ, so two
  // flips cancel out.
  if (turn.FlipH != flipH) flags |= TEscherSpRecord::kFlipH;
  if (turn.FlipV != flipV) flags |= TEscherSpRecord::kFlipV;
  shape.SetFlags(flags);
}

}  // namespace dzv
