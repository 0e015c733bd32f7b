/*
 * Implements the Escher drawing layer of the record model: a workbook-level drawing group owning
 * the Dgg container and picture store, and per-sheet drawings whose streams share that group's
 * cache. A drawing attaches to its group once it holds a tree and detaches in Clear. The group
 * drops its own tree only when no drawing is attached and the Dgg counts no saved drawings. Saves
 * and size counts renumber the picture store first. The engine module installs the factories,
 * readers and picture adder on start and removes them on stop.
 */
#include "engine/drawingrecords/SheetDrawing.h"

#include <algorithm>
#include <iterator>

#include "engine/biff8/ImDataRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/EngineModule.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/BreakList.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/NoteRecords.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

constexpr int32_t kEscherDggContainerId = 0xF000;
constexpr int32_t kEscherBStoreContainerId = 0xF001;

// True when any direct child of the container is a T; nested containers are not searched.
template <typename T>
bool HasChild(const TEscherContainerRecord& container) {
  for (int32_t i = 0; i < container.ContainedRecords.Count(); ++i)
    if (dynamic_cast<const T*>(container.ContainedRecords[i]) != nullptr) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TEscherDrawingGroup

TEscherDrawingGroup::TEscherDrawingGroup(int32_t recordId, int32_t prefixSize)
    : TDrawingGroup(recordId, prefixSize), Stream(recordId, true) {}

void TEscherDrawingGroup::LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader,
                                         TWorkbookGlobals* globals) {
  // A group loads once; loading into a group that already has a tree raises ErrExcelInvalid.
  if (Stream.Root() != nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  // The workbook goes into the group cache, not only the load context, so later code reading the
  // cache sees it.
  Stream.GroupCache()->Workbook = globals != nullptr ? globals->Workbook : nullptr;
  TEscherLoadContext context;
  context.Workbook = Stream.GroupCache()->Workbook;
  context.Loader = &loader;
  context.HeaderDrawing = RecordId == kHeaderPictureRecordId;
  Stream.Load(context, *first);
}

void TEscherDrawingGroup::SaveToStream(IDataStream& writer, TSaveData* saveData) const {
  // Numbering before writing makes the written blip indexes match the store's current positions.
  NumberBlips();
  Stream.SaveToStream(writer, saveData);
}

int64_t TEscherDrawingGroup::TotalSize() const {
  // TotalSize numbers the blips the same way, so a size counted before the save agrees with what
  // SaveToStream writes.
  NumberBlips();
  return Stream.RealSize();
}

TEscherBStoreRecord* TEscherDrawingGroup::GetBStore() const { return Stream.GroupCache()->BStore; }

void TEscherDrawingGroup::NumberBlips() const {
  if (TEscherBStoreRecord* store = GetBStore()) store->AssignBlipIndexes();
}

// Missing parts go in at fixed places, clamped by std::min when the root has fewer children. For a
// root holding only a split menu: the Dgg goes to 0 (count 2), the store to min(1,2)=1 (count 3),
// the OPT to min(2,3)=2, and the split menu stays last.
void TEscherDrawingGroup::EnsureDwgGroup() {
  TEscherDwgGroupCache* groupCache = Stream.GroupCache();
  TEscherDwgCache* dwgCache = &Stream.DwgCache();
  if (Stream.Root() == nullptr)
    Stream.SetRoot(std::make_unique<TEscherContainerRecord>(
        TEscherRecordHeader::Make(kEscherContainerVersion, 0, kEscherDggContainerId, 0), groupCache, dwgCache,
        nullptr));
  TEscherContainerRecord& root = *Stream.Root();
  // A container made here is complete as it stands; children added to it
  // count in its length.
  auto grow = [&root](TEscherRecord* child) {
    // The unsplit size counts because the container's length is kept as one whole record.
    root.TotalDataSize += child->TotalSizeNoSplit();
    root.LoadedDataSize = root.TotalDataSize;
  };
  if (groupCache->Dgg == nullptr)
    grow(root.ContainedRecords.Insert(0, std::make_unique<TEscherDggRecord>(groupCache, dwgCache, &root)));
  if (groupCache->BStore == nullptr) {
    auto store = std::make_unique<TEscherBStoreRecord>(
        TEscherRecordHeader::Make(kEscherContainerVersion, 2, kEscherBStoreContainerId, 0), groupCache, dwgCache,
        &root);
    grow(root.ContainedRecords.Insert(std::min(1, root.ContainedRecords.Count()), std::move(store)));
  }
  if (!HasChild<TEscherOPTRecord>(root))
    grow(root.ContainedRecords.Insert(std::min(2, root.ContainedRecords.Count()),
                                      TEscherOPTRecord::CreateDrawingGroupDefaults(groupCache, dwgCache, &root)));
  if (!HasChild<TEscherSplitMenuRecord>(root))
    grow(root.ContainedRecords.Add(std::make_unique<TEscherSplitMenuRecord>(groupCache, dwgCache, &root)));
}

// The root is kept while any drawing is attached or the Dgg still counts saved drawings; dropping
// it frees the Dgg, the store and everything under them.
void TEscherDrawingGroup::ClearIfEmpty() {
  if (attached_ > 0 || Stream.Root() == nullptr) return;
  const TEscherDggRecord* dgg = Stream.GroupCache()->Dgg;
  if (dgg != nullptr && static_cast<int32_t>(dgg->CdgSaved()) > 0) return;
  Stream.SetRoot(nullptr);
}

// ---------------------------------------------------------------------------
// TEscherDrawing

TEscherDrawing::TEscherDrawing(TDrawingGroup* group, int32_t recordId, int32_t prefixSize)
    : TDrawing(group, recordId, prefixSize) {
  // With no group, or a group that is not an Escher one, the stream gets a null group cache.
  TEscherDrawingGroup* escherGroup = EscherGroup();
  stream_ = std::make_unique<TEscherDrawingStream>(recordId, false,
                                                   escherGroup != nullptr ? escherGroup->Stream.GroupCache() : nullptr);
}

// Clearing in the destructor keeps the group's attach count and the Dgg's clusters balanced.
TEscherDrawing::~TEscherDrawing() { Clear(); }

TEscherDrawingGroup* TEscherDrawing::EscherGroup() const { return dynamic_cast<TEscherDrawingGroup*>(Group); }

TEscherDrawing& TEscherDrawing::Of(TDrawing* drawing) {
  auto* escher = dynamic_cast<TEscherDrawing*>(drawing);
  // Any drawing that is not a TEscherDrawing raises ErrLoadingEscher instead of returning.
  if (escher == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  return *escher;
}

// The const is cast away only to reuse the check; the result is handed back as const.
const TEscherDrawing& TEscherDrawing::Of(const TDrawing* drawing) { return Of(const_cast<TDrawing*>(drawing)); }

void TEscherDrawing::Attach() {
  // Only a drawing holding a tree is counted, and only once, so the group's count equals the
  // drawings attached.
  if (attached_ || stream_->Root() == nullptr) return;
  attached_ = true;
  if (TEscherDrawingGroup* group = EscherGroup()) group->DrawingAttached();
}

void TEscherDrawing::Clear() {
  const TEscherDgRecord* dg = stream_->DwgCache().Dg;
  // The Dg instance is read before the root goes, since the Dg record lives in that tree; -1 (no
  // Dg) skips cluster removal.
  const int32_t dgId = dg != nullptr ? dg->Instance() : -1;
  // Drawings inside the tree (those of embedded charts) go first, while this
  // one still holds the group.
  stream_->SetRoot(nullptr);
  TEscherDrawingGroup* group = EscherGroup();
  if (group != nullptr && dgId >= 0 && stream_->GroupCache()->Dgg != nullptr)
    stream_->GroupCache()->Dgg->DestroyClusters(dgId);
  // An unattached drawing never incremented the group's count, so it must not decrement it.
  if (!attached_) return;
  attached_ = false;
  if (group == nullptr) return;
  group->DrawingDetached();
  // When this was the last attached drawing, the group may free its tree here.
  group->ClearIfEmpty();
}

void TEscherDrawing::LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader,
                                    TWorkbookGlobals* globals, bool chartSheet) {
  if (stream_->Root() != nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  TEscherLoadContext context;
  context.Workbook = globals != nullptr ? globals->Workbook : nullptr;
  context.Loader = &loader;
  // Chart sheets load with Absolute set in the context.
  context.Absolute = chartSheet;
  context.HeaderDrawing = RecordId == kHeaderPictureRecordId;
  // The step keeps a reference to loader, so it is valid only during the Load call below.
  context.ClientDataStep = [&loader, globals](TEscherContainerRecord& root) {
    return LoadClientData(root, loader, globals);
  };
  stream_->Load(context, *first);
  // FixPointers runs once the whole tree, including every shape, is loaded.
  if (stream_->DwgCache().Solver != nullptr) stream_->DwgCache().Solver->FixPointers();
  // If Load throws, Attach is never reached and the group's count is unchanged.
  Attach();
}

bool TEscherDrawing::NothingToSave() const {
  int32_t kept = 0, leftOut = 0;
  // The root is dereferenced unchecked; both callers return earlier when it is null.
  CountSavedShapes(*stream_->Root(), kept, leftOut);
  // The patriarch alone is no drawing.
  return leftOut > 0 && kept <= 1;
}

void TEscherDrawing::SaveToStream(IDataStream& writer, TSaveData* saveData) const {
  if (stream_->Root() == nullptr) return;
  // A skipped drawing still reports the shapes it leaves out to saveData.
  if (NothingToSave()) return TraceShapesLeftOut(*stream_->Root(), saveData);
  if (TEscherDrawingGroup* group = EscherGroup()) group->NumberBlips();
  stream_->SaveToStream(writer, saveData);
}

int64_t TEscherDrawing::TotalSize() const {
  // Returns 0 in exactly the cases where SaveToStream writes nothing.
  if (stream_->Root() == nullptr || NothingToSave()) return 0;
  if (TEscherDrawingGroup* group = EscherGroup()) group->NumberBlips();
  return stream_->RealSize();
}

int32_t TEscherDrawing::ObjectCount() const {
  const TEscherDwgCache& cache = stream_->DwgCache();
  // One object per anchor in the anchor cache; 0 without a cache.
  return cache.AnchorCache ? cache.AnchorCache->Count() : 0;
}

void TEscherDrawing::ArrangeCopySheet(const TSheetInfo& sheetInfo) {
  if (TEscherObjCache* objects = stream_->DwgCache().ObjCache.get()) objects->ArrangeCopySheet(sheetInfo);
}

int32_t TEscherDrawing::ImageCount() const {
  const TEscherDwgCache& cache = stream_->DwgCache();
  // Counts the OPT cache's entries; 0 without that cache.
  return cache.OPTCache ? cache.OPTCache->Count() : 0;
}

void TEscherDrawing::CopyFrom(const TDrawing& source, TSheetInfo* sheetInfo) {
  // Clearing first means a non-Escher or empty source leaves this drawing empty.
  Clear();
  const auto* from = dynamic_cast<const TEscherDrawing*>(&source);
  if (from == nullptr || from->stream_->Root() == nullptr) return;
  // A drawing copied into another workbook registers in its group, which
  // may have to be made first.
  TEscherDrawingGroup* group = EscherGroup();
  if (group != nullptr && stream_->GroupCache()->Dgg == nullptr) group->EnsureDwgGroup();
  // A copy operation of its own: a stamp taken from the workbook's counter
  // and kept in a context of this copy, so that the copies of drawings
  // inside this one (those of embedded charts) take theirs without changing
  // the stamp this copy links its records by.
  TSheetInfo context = sheetInfo != nullptr ? *sheetInfo : TSheetInfo();
  TCopyStamp stamp;
  // The source globals' counter wins; otherwise the caller's stamp is advanced. With neither, the
  // stamp stays default-made.
  TCopyStamp* counter = context.SourceGlobals != nullptr ? &context.SourceGlobals->CopyStamp : context.SourceStamp;
  if (counter != nullptr) {
    counter->Next();
    stamp = *counter;
  }
  // The context points at this local stamp, so it must not outlive the CopyTo call.
  context.SourceStamp = &stamp;
  std::unique_ptr<TEscherRecord> copy = from->stream_->Root()->CopyTo(0, 0, &context, stream_->GroupCache(),
                                                                      &stream_->DwgCache());
  auto* root = dynamic_cast<TEscherContainerRecord*>(copy.get());
  // Until release, copy still owns the tree, so this throw frees it.
  if (root == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  copy.release();
  stream_->SetRoot(std::unique_ptr<TEscherContainerRecord>(root));
  TEscherSolverContainerRecord* solver = stream_->DwgCache().Solver;
  const TEscherSolverContainerRecord* sourceSolver = from->stream_->DwgCache().Solver;
  // The copy's MaxRuleId is raised to the source's, never lowered.
  if (solver != nullptr && sourceSolver != nullptr && solver->MaxRuleId < sourceSolver->MaxRuleId)
    solver->MaxRuleId = sourceSolver->MaxRuleId;
  Attach();
}

// ---------------------------------------------------------------------------

namespace {

std::unique_ptr<TDrawingGroup> CreateGroup(int32_t recordId, int32_t prefixSize) {
  return std::make_unique<TEscherDrawingGroup>(recordId, prefixSize);
}

std::unique_ptr<TDrawing> CreateDrawing(TDrawingGroup* group, int32_t recordId, int32_t prefixSize) {
  return std::make_unique<TEscherDrawing>(group, recordId, prefixSize);
}

// Only the anchor is set; every other image property keeps its default.
void AddAnchoredPicture(TDrawing& drawing, IWorkbookApi* workbook, const TSheet* sheet, int32_t sheetIndex,
                        const plat::TBytes& picture, int32_t imageType, const TClientAnchor& anchor) {
  TImageProperties properties;
  properties.Anchor = anchor;
  drawing.AddImage(workbook, sheet, sheetIndex, picture, imageType, properties);
}

}  // namespace

// The stop step undoes each install of the start step in the same order, resetting factories and
// the picture adder to nullptr.
TEngineModule DrawingRecordsModule{"drawing records",
                                   [] {
                                     TDrawingGroup::SetFactory(&CreateGroup);
                                     TDrawing::SetFactory(&CreateDrawing);
                                     InstallNoteRecords();
                                     InstallXlsxDrawingReader();
                                     InstallXlsxThemeReader();
                                     SetAnchoredPictureAdder(&AddAnchoredPicture);
                                   },
                                   [] {
                                     TDrawingGroup::SetFactory(nullptr);
                                     TDrawing::SetFactory(nullptr);
                                     UninstallNoteRecords();
                                     UninstallXlsxDrawingReader();
                                     UninstallXlsxThemeReader();
                                     SetAnchoredPictureAdder(nullptr);
                                   }};

}  // namespace dzv
