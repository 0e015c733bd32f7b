// How a sheet drawing's objects follow changes of the cell grid: objects are
// copied with copied rows and columns (also from another sheet or workbook),
// deleted with deleted or cleared cells and moved with moved ranges; anchors
// follow inserted and deleted rows and columns, and the formulas the objects
// hold follow every change of any sheet. Objects that keep their size or
// place store their position after loading and are put back after rows or
// columns changed size.

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/biff8/Sheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ExcelObjectList.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/RadioButtonCache.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/Exception.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

// a + b, or the engine's integer overflow error.
int32_t SumOrOverflow(int64_t a, int64_t b) {
  // The sum is taken in 64 bits, where two 32-bit operands cannot overflow, and then checked
  // against the 32-bit range: 2147483647 + 1 gives 2147483648, above the maximum, so EOverflow is
  // thrown instead of a wrapped value.
  const int64_t sum = a + b;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
    throw plat::EOverflow("Integer overflow");
  return static_cast<int32_t>(sum);
}

// Callers pass 32-bit values, whose product always fits in 64 bits; adding 0 reuses the range
// check, so 3 copies of a 10-row range give 30 while 70000 × 70000 throws.
int32_t ProductOrOverflow(int64_t a, int64_t b) { return SumOrOverflow(a * b, 0); }

// The shape atom of the object an anchor places; core error 0 when its
// shape container holds none.
TEscherSpRecord* ShapeOfAnchor(const TEscherBaseClientAnchorRecord& anchor) {
  // The anchor must hang directly under a shape container; a parent of another type fails the cast
  // and, like a container without a shape atom, raises core error 0.
  auto* container = dynamic_cast<TEscherSpContainerRecord*>(anchor.Parent);
  if (container == nullptr || container->Sp == nullptr) DzvRaiseCoreError(0);
  return container->Sp;
}

// Null for anchors that are not image anchors, which MoveRange then leaves where they are.
TEscherImageAnchorRecord* ImageAnchor(TEscherBaseClientAnchorRecord* anchor) {
  return dynamic_cast<TEscherImageAnchorRecord*>(anchor);
}

}  // namespace

// Does nothing when the sheet has no drawing or no anchor list. Otherwise it first shifts anchors
// and formulas for the inserted cells and only then copies the objects of the source into each
// copy.
void TEscherDrawing::InsertAndCopyRange(bool forced, const TXlsCellRange& source, TSheetInfo& sheetInfo,
                                        int32_t copyMode, int32_t colCopies, int32_t rowCopies, int32_t destCol,
                                        int32_t destRow, int32_t insertMode) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (cache.Dg == nullptr || !cache.AnchorCache) return;
  const int32_t height = source.RowCount(), width = source.ColCount();
  // The source as it lies once the copies are in: moved on by the inserted
  // cells unless it lies before them.
  TXlsCellRange shifted = source;
  // Example: source rows 5 to 6 (height 2), destRow 3 and two row copies: 5 ≥ 3, so the source is
  // looked for at rows 9 to 10, below the 4 inserted rows. A source above destRow keeps its place.
  if (shifted.Top >= destRow) {
    const int32_t shift = ProductOrOverflow(rowCopies, height);
    shifted.Top = SumOrOverflow(shifted.Top, shift);
    shifted.Bottom = SumOrOverflow(shifted.Bottom, shift);
  }
  if (shifted.Left >= destCol) {
    const int32_t shift = ProductOrOverflow(colCopies, width);
    shifted.Left = SumOrOverflow(shifted.Left, shift);
    shifted.Right = SumOrOverflow(shifted.Right, shift);
  }
  // The offsets handed to the solver are measured from the unshifted source: destRow 3 and source
  // top 5 give -2.
  const int32_t ruleRowOffset = SumOrOverflow(destRow, -static_cast<int64_t>(source.Top));
  const int32_t ruleColOffset = SumOrOverflow(destCol, -static_cast<int64_t>(source.Left));
  // insertMode 3 passes 0 as the row argument and insertMode 2 passes 0 as the column argument;
  // other modes pass both destination coordinates.
  const TXlsCellRange inserted =
      source.Offset(insertMode == 3 ? 0 : destRow, insertMode == 2 ? 0 : destCol);
  // The insertion is arranged before objects are looked for, which is why the search below uses
  // the shifted source.
  ArrangeInsertRange(inserted, rowCopies, sheetInfo, colCopies);
  // copyMode 2 or 3, or no copies at all, still get the insertion above; only the copying is
  // skipped.
  if (copyMode == 2 || copyMode == 3) return;
  if (rowCopies <= 0 && colCopies <= 0) return;

  // The objects to copy are fixed before the first copy: copies are never
  // copied again.
  std::vector<int32_t> objects;
  TExcelObjectList* report = sheetInfo.ObjectsReport;
  // CopyObjectsInRange walks the anchors from the last down, so the list holds indexes in
  // descending order; the report, when given, is filled there as well.
  CopyObjectsInRange(forced, shifted, &objects, report);
  if (objects.empty()) return;
  // Copies are recorded only when the report asks for them; each copied record must then be an
  // anchor, or core error 0 is raised.
  const bool collect = report != nullptr && report->CollectsCopies();
  auto copyAll = [&](int32_t copyNumber, int32_t rowOffset, int32_t colOffset) {
    // Each round of copies takes its own source object number before any of its objects is copied.
    sheetInfo.NextSourceObjectNumber();
    // The list runs from the last object down.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
      // Reading the descending list backwards copies objects in ascending index order; CopyDwg
      // gets this round's offsets and returns the new record.
      TEscherBaseClientAnchorRecord* anchor = cache.AnchorCache->Item(*it);
      TEscherRecord* copied = anchor->CopyDwg(rowOffset, colOffset, &sheetInfo);
      if (collect) {
        auto* copiedAnchor = dynamic_cast<TEscherBaseClientAnchorRecord*>(copied);
        if (copiedAnchor == nullptr) DzvRaiseCoreError(0);
        report->RecordCopy(copyNumber, ShapeOfAnchor(*copiedAnchor)->GetShapeId());
      }
    }
    // The solver is shifted once per round, always by the destination minus the unshifted source
    // corner, whatever the round's own offsets are.
    if (cache.Solver != nullptr) cache.Solver->ArrangeCopyRowsAndCols(ruleRowOffset, ruleColOffset, &sheetInfo);
  };
  // Row copy k lands at destRow + k·height, its offset taken from the shifted source. Continuing
  // the example: k = 0 gives 3 − 9 = −6 (rows 3 to 4), k = 1 gives 5 − 9 = −4 (rows 5 to 6). The
  // column offset is destCol − source.Left.
  for (int32_t k = 0; k < rowCopies; ++k) {
    const int32_t rowOffset = SumOrOverflow(SumOrOverflow(destRow, static_cast<int64_t>(k) * height), -int64_t{shifted.Top});
    copyAll(k, rowOffset, SumOrOverflow(destCol, -int64_t{source.Left}));
  }
  // Column copies mirror the row copies: copy k lands at destCol + k·width, measured from the
  // shifted left column, with the row offset destRow − source.Top.
  for (int32_t k = 0; k < colCopies; ++k) {
    const int32_t colOffset = SumOrOverflow(SumOrOverflow(destCol, static_cast<int64_t>(k) * width), -int64_t{shifted.Left});
    copyAll(k, SumOrOverflow(destRow, -int64_t{source.Top}), colOffset);
  }
}

// DeleteRange calls this with negated counts.
void TEscherDrawing::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo& sheetInfo,
                                        int32_t colCount) {
  TEscherDwgCache& cache = stream_->DwgCache();
  // Anchors move on the sheet of the change only; the formulas of every
  // sheet's objects may point at it.
  if (cache.AnchorCache && sheetInfo.InsSheet == sheetInfo.SourceSheet)
    cache.AnchorCache->ArrangeInsertRowsAndCols(range, rowCount, false, &sheetInfo, colCount);
  if (cache.ObjCache) cache.ObjCache->ArrangeInsertRowsAndCols(range, rowCount, false, &sheetInfo, colCount);
}

void TEscherDrawing::DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo& sheetInfo,
                                 int32_t colCount) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (!cache.AnchorCache) return;
  TSheetDrawingObjects objects = Objects();
  // Walking from the last index down means the indexes still to visit all lie below any deleted
  // one. The deletions come before the anchors and formulas are shifted back with negated counts.
  for (int32_t n = cache.AnchorCache->Count() - 1; n >= 0; --n)
    if (cache.AnchorCache->Item(n)->AllowDelete(range)) objects.DeleteObject(n);
  ArrangeInsertRange(range, -rowCount, sheetInfo, -colCount);
}

void TEscherDrawing::MoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo& sheetInfo, int32_t newCol) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (!cache.AnchorCache) return;
  // Example: rows 2 to 4 of column 1 moved to row 10, column 3 give offsets 8 and 2 and the
  // destination rows 10 to 12 of column 3.
  const int32_t rowOffset = SumOrOverflow(newRow, -int64_t{range.Top});
  const int32_t colOffset = SumOrOverflow(newCol, -int64_t{range.Left});
  const TXlsCellRange destination = TXlsCellRange::Create(
      newRow, newCol, SumOrOverflow(newRow, range.RowCount() - 1), SumOrOverflow(newCol, range.ColCount() - 1));
  std::unique_ptr<IAnchorSheet> sizes;
  // Image anchors are offset with the destination sheet's sizes when sheetInfo names one, and with
  // no sizes otherwise.
  if (sheetInfo.DestSheetRef != nullptr) sizes = std::make_unique<TSheetAnchorSizes>(*sheetInfo.DestSheetRef);
  TSheetDrawingObjects objects = Objects();
  for (int32_t n = cache.AnchorCache->Count() - 1; n >= 0; --n) {
    TEscherBaseClientAnchorRecord* anchor = cache.AnchorCache->Item(n);
    bool inside = false;
    // Objects the range carries move with it, though only image anchors are offset; other objects
    // that lie in the destination are deleted.
    if (anchor->AllowCopy(false, range, inside)) {
      // Moving an object needs the drawing's tree; without a patriarch the Escher loading error is
      // raised.
      if (cache.Patriarch == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
      if (TEscherImageAnchorRecord* image = ImageAnchor(anchor)) image->OffsetAnchor(rowOffset, colOffset, sizes.get());
    } else if (anchor->AllowDelete(destination)) {
      objects.DeleteObject(n);
    }
  }
  // The objects' formulas are arranged only after every anchor was handled.
  ArrangeMoveRange(range, newRow, sheetInfo, newCol);
}

// Only deletes the objects the range allows; remaining anchors and formulas are not shifted.
void TEscherDrawing::ClearRange(const TXlsCellRange& range) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (!cache.AnchorCache) return;
  TSheetDrawingObjects objects = Objects();
  for (int32_t n = cache.AnchorCache->Count() - 1; n >= 0; --n)
    if (cache.AnchorCache->Item(n)->AllowDelete(range)) objects.DeleteObject(n);
}

// Moves the formulas of the objects; the anchors are MoveRange's.
void TEscherDrawing::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo& sheetInfo,
                                      int32_t newCol) {
  if (TEscherObjCache* objects = stream_->DwgCache().ObjCache.get())
    objects->ArrangeMoveRange(range, newRow, &sheetInfo, newCol);
}

// This and the next two forward to the objects' formula cache when the sheet has one and do
// nothing otherwise.
void TEscherDrawing::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  if (TEscherObjCache* objects = stream_->DwgCache().ObjCache.get()) objects->ArrangeRenameTable(oldName, newName);
}

void TEscherDrawing::PrepareSheetDelete() {
  if (TEscherObjCache* objects = stream_->DwgCache().ObjCache.get()) objects->PrepareSheetDelete();
}

void TEscherDrawing::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  if (TEscherObjCache* objects = stream_->DwgCache().ObjCache.get()) objects->UpdateDeletedRanges(deleted);
}

// indexes gets every anchor AllowCopy accepts, forced passed through, from the last index down.
// Objects reported inside the range go into report with a number counted from 1: anchor 0 is
// reported as 1.
void TEscherDrawing::CopyObjectsInRange(bool forced, const TXlsCellRange& range, std::vector<int32_t>* indexes,
                                        TExcelObjectList* report) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (!cache.AnchorCache) return;
  for (int32_t n = cache.AnchorCache->Count() - 1; n >= 0; --n) {
    TEscherBaseClientAnchorRecord* anchor = cache.AnchorCache->Item(n);
    bool inside = false;
    if (anchor->AllowCopy(forced, range, inside) && indexes != nullptr) indexes->push_back(n);
    // The shape id is read for every anchor, so an anchor not under a shape container raises core
    // error 0 even without a report.
    const int64_t shapeId = ShapeOfAnchor(*anchor)->GetShapeId();
    if (inside && report != nullptr) report->Add(n + 1, shapeId);
  }
  // The report runs in ascending object order.
  if (report != nullptr) report->Reverse();
}

void TEscherDrawing::CopyObjectsFromOtherSheet(bool forced, int32_t rowOffset, TSheetInfo& sheetInfo,
                                               const TXlsCellRange& range, const TDrawing& source,
                                               int32_t colOffset) {
  const auto* from = dynamic_cast<const TEscherDrawing*>(&source);
  // The source must be an Escher drawing with a tree and anchors; otherwise nothing is copied.
  if (from == nullptr || from->stream_->Root() == nullptr) return;
  TEscherDwgCache& sourceCache = from->stream_->DwgCache();
  if (!sourceCache.AnchorCache) return;
  // Nothing of the source goes with the range: this drawing stays as it is.
  std::vector<TEscherRecord*> roots;
  // Each accepted anchor adds the record FindRoot gives, in ascending source order; a root that is
  // the source's patriarch itself is skipped.
  for (int32_t n = 0; n < sourceCache.AnchorCache->Count(); ++n) {
    TEscherBaseClientAnchorRecord* anchor = sourceCache.AnchorCache->Item(n);
    bool inside = false;
    if (!anchor->AllowCopy(forced, range, inside)) continue;
    TEscherRecord* root = anchor->FindRoot();
    if (root != nullptr && root != static_cast<TEscherRecord*>(sourceCache.Patriarch)) roots.push_back(root);
  }
  if (roots.empty()) return;
  // The group is completed and a drawing made when this sheet has none.
  if (TEscherDrawingGroup* group = EscherGroup()) group->EnsureDwgGroup();
  // A drawing is created only once at least one object is known to be copied.
  if (stream_->Root() == nullptr || !stream_->DwgCache().AnchorCache) CreateEmptyDrawing();
  TEscherDwgCache& cache = stream_->DwgCache();
  TEscherSpgrContainerRecord* patriarch = cache.Patriarch;
  if (patriarch == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  // One source object number serves the whole batch, unlike InsertAndCopyRange, which takes one
  // per round.
  sheetInfo.NextSourceObjectNumber();
  for (TEscherRecord* root : roots) {
    // Each copy is made with the offsets and this sheet's caches, reparented to this patriarch and
    // appended after its existing children.
    std::unique_ptr<TEscherRecord> copy = root->CopyTo(rowOffset, colOffset, &sheetInfo, stream_->GroupCache(), &cache);
    copy->SetParent(patriarch);
    patriarch->ContainedRecords.Add(std::move(copy));
  }
  if (cache.Solver != nullptr) cache.Solver->ArrangeCopyRowsAndCols(rowOffset, colOffset, &sheetInfo);
}

// Comment anchors are skipped; every other anchor stores its position measured with the sheet's
// current row and column sizes. Nothing happens without a patriarch or anchors.
void TEscherDrawing::SaveObjectCoords(const TSheet& sheet) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (cache.Patriarch == nullptr || !cache.AnchorCache) return;
  const TSheetAnchorSizes sizes(sheet);
  for (int32_t n = cache.AnchorCache->Count() - 1; n >= 0; --n) {
    TEscherBaseClientAnchorRecord* anchor = cache.AnchorCache->Item(n);
    if (!anchor->IsComment()) anchor->SaveObjectCoords(&sizes);
  }
}

// The counterpart of SaveObjectCoords: the same anchors, comments skipped, are put back using the
// sheet's sizes as they are now.
void TEscherDrawing::RestoreObjectCoords(const TSheet& sheet) {
  TEscherDwgCache& cache = stream_->DwgCache();
  if (cache.Patriarch == nullptr || !cache.AnchorCache) return;
  const TSheetAnchorSizes sizes(sheet);
  for (int32_t n = cache.AnchorCache->Count() - 1; n >= 0; --n) {
    TEscherBaseClientAnchorRecord* anchor = cache.AnchorCache->Item(n);
    if (!anchor->IsComment()) anchor->RestoreObjectCoords(&sizes);
  }
}

// The radio button cache is refreshed from the cells of sheet sheetIndex; nothing happens when the
// drawing has no such cache.
void TEscherDrawing::UpdateRadioButtons(IWorkbookApi* workbook, int32_t sheetIndex) {
  if (TRadioButtonCache* buttons = stream_->DwgCache().RadioButtonCache.get())
    buttons->UpdateFromCells(workbook, sheetIndex);
}

}  // namespace dzv
