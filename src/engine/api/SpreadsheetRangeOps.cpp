// Range insert, copy, move and delete on the active sheet. Inside one sheet
// the workbook model's range operations do the work (every formula, name,
// merged cell, link, validation and conditional format follows); a range
// from another sheet or another workbook is copied cell by cell here, with
// the source's formats mapped to equal formats of this workbook.

#include <algorithm>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/MergedCells.h"
#include "engine/biff8/NoteList.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/SheetList.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

constexpr int32_t kSourceSheetParam = 9;
constexpr int32_t kDestInsideRangeMessage = 69;
constexpr int32_t kMoveOutsideMessage = 72;

// The range 0-based with its corners in order.
TXlsCellRange Normalized(const TXlsCellRange& range) { return range.Ordered().Dec(); }

bool CoversAllRows(const TXlsCellRange& r) { return r.Top == 0 && r.Bottom >= DzvConsts::MaxRow(); }
bool CoversAllCols(const TXlsCellRange& r) { return r.Left == 0 && r.Right >= DzvConsts::MaxColumn(); }

// Modes 0, 2 and 4 stack copies and shift cells vertically.
bool Vertical(int32_t insertMode) { return insertMode % 2 == 0; }

// Mode 2 works on whole rows, mode 3 on whole columns.
TXlsCellRange Widened(TXlsCellRange r, int32_t insertMode) {
  if (insertMode == 2) {
    r.Left = 0;
    r.Right = DzvConsts::MaxColumn();
  } else if (insertMode == 3) {
    r.Top = 0;
    r.Bottom = DzvConsts::MaxRow();
  }
  return r;
}

TXlsCellRange Intersection(const TXlsCellRange& a, const TXlsCellRange& b) {
  const int32_t top = std::max(a.Top, b.Top), bottom = std::min(a.Bottom, b.Bottom);
  const int32_t left = std::max(a.Left, b.Left), right = std::min(a.Right, b.Right);
  if (top > bottom || left > right) return TXlsCellRange::Null();
  return TXlsCellRange::Create(top, left, bottom, right);
}

// The parts of area outside hole: up to four blocks.
std::vector<TXlsCellRange> Outside(const TXlsCellRange& area, const TXlsCellRange& hole) {
  const TXlsCellRange inner = Intersection(area, hole);
  if (inner.IsNull()) return {area};
  std::vector<TXlsCellRange> parts;
  if (area.Top < inner.Top) parts.push_back(TXlsCellRange::Create(area.Top, area.Left, inner.Top - 1, area.Right));
  if (inner.Bottom < area.Bottom)
    parts.push_back(TXlsCellRange::Create(inner.Bottom + 1, area.Left, area.Bottom, area.Right));
  if (area.Left < inner.Left) parts.push_back(TXlsCellRange::Create(inner.Top, area.Left, inner.Bottom, inner.Left - 1));
  if (inner.Right < area.Right)
    parts.push_back(TXlsCellRange::Create(inner.Top, inner.Right + 1, inner.Bottom, area.Right));
  return parts;
}

bool Inside(const TXlsCellRange& inner, const TXlsCellRange& outer) {
  return inner.Top >= outer.Top && inner.Bottom <= outer.Bottom && inner.Left >= outer.Left &&
         inner.Right <= outer.Right;
}

TXlsCellRange Shifted(const TXlsCellRange& r, int32_t rows, int32_t cols) {
  return TXlsCellRange::Create(r.Top + rows, r.Left + cols, r.Bottom + rows, r.Right + cols);
}

// The cell copy's modes: all cells (0, 4) and formats only (5) as given,
// the others copy formulas.
int32_t CellCopyMode(int32_t copyMode) {
  return copyMode == 0 || copyMode == 2 || copyMode == 4 || copyMode == 5 ? copyMode : 1;
}

// A piece of a moved block: where it is now and where it sits in the block.
struct TMovedPiece {
  TXlsCellRange Now;
  int32_t RowInBlock;
  int32_t ColInBlock;
};

// Where the source of a move lies after space for it was opened at the
// destination: the part the opening pushed aside (down for modes 2 and 4,
// right for 3 and 5) and the parts it left in place, up to four pieces.
std::vector<TMovedPiece> SplitMovedRange(const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                                         int32_t insertMode) {
  const int32_t rows = source.RowCount(), cols = source.ColCount();
  const bool vertical = Vertical(insertMode);
  const TXlsCellRange pushedZone =
      vertical ? TXlsCellRange::Create(destRow, destCol, DzvConsts::MaxRow(), destCol + cols - 1)
               : TXlsCellRange::Create(destRow, destCol, destRow + rows - 1, DzvConsts::MaxColumn());
  const TXlsCellRange pushed = Intersection(source, pushedZone);
  std::vector<TMovedPiece> pieces;
  const auto add = [&](const TXlsCellRange& part, bool shifted) {
    const TXlsCellRange now = shifted ? Shifted(part, vertical ? rows : 0, vertical ? 0 : cols) : part;
    pieces.push_back({now, part.Top - source.Top, part.Left - source.Left});
  };
  if (pushed.IsNull()) {
    add(source, false);
    return pieces;
  }
  add(pushed, true);
  for (const TXlsCellRange& part : Outside(source, pushed)) add(part, false);
  return pieces;
}

}  // namespace

std::unique_ptr<TSpreadsheet> TDzvSpreadsheet::CloneForRangeCopy() {
  // Pointers that borrow: the view keeps nothing alive and is not one of
  // the workbook's owners, so freeing it changes nothing.
  const auto borrow = [](const auto& owned) {
    using T = typename std::decay_t<decltype(owned)>::element_type;
    return std::shared_ptr<T>(std::shared_ptr<T>(), owned.get());
  };
  std::unique_ptr<TDzvSpreadsheet> view(new TDzvSpreadsheet(TCopyTag{}));
  CopySettingsTo(*view);
  view->SharesModel = true;
  view->Protection = borrow(Protection);
  view->DocumentProperties = borrow(DocumentProperties);
  view->model_ = borrow(model_);
  view->owners_ = borrow(owners_);
  view->calcLock_ = borrow(calcLock_);
  view->fileProps_ = borrow(fileProps_);
  view->userDefinedFunctions_ = borrow(userDefinedFunctions_);
  view->activeSheet_ = activeSheet_;
  view->activeSheetObject_ = activeSheetObject_;
  view->activeFileName_ = activeFileName_;
  view->openedFormat_ = openedFormat_;
  view->recalcMode_ = recalcMode_;
  view->keepEmptyStrings_ = keepEmptyStrings_;
  view->allowNewNamesInFormulas_ = allowNewNamesInFormulas_;
  view->options_ = options_;
  return view;
}

void TDzvSpreadsheet::CheckRangeArguments(const TXlsCellRange& range, int32_t destRow, int32_t destCol) const {
  CheckActiveSheet();
  CheckRow(range.Top, false);
  CheckCol(range.Left, false);
  CheckRow(range.Bottom, false);
  CheckCol(range.Right, false);
  CheckRow(destRow, false);
  CheckCol(destCol, false);
}

int32_t TDzvSpreadsheet::InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                            int32_t count, int32_t insertMode, int32_t copyMode, TSpreadsheet* source,
                                            int32_t sourceSheet, int32_t referenceOption) {
  CheckRangeArguments(range, destRow, destCol);
  TDzvSpreadsheet* from = nullptr;
  if (source != nullptr) {
    from = dynamic_cast<TDzvSpreadsheet*>(source);
    if (from == nullptr) RaiseNotAvailable("InsertAndCopyRange from another kind of workbook");
    CheckParameterRange(sourceSheet, 1, from->GetSheetCount(), kSourceSheetParam);
    if (from->model_ == model_ && sourceSheet == activeSheet_) from = nullptr;
  }
  SetRecalcNeeded(true);
  InsertAndCopyRangeCore(Normalized(range), destRow - 1, destCol - 1, count, insertMode, copyMode, from, sourceSheet,
                         referenceOption);
  return 0;
}

void TDzvSpreadsheet::InsertAndCopyRangeCore(const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                             int32_t count, int32_t insertMode, int32_t copyMode,
                                             TDzvSpreadsheet* source, int32_t sourceSheet, int32_t referenceOption) {
  if (count <= 0 || insertMode < 0 || insertMode > 5) return;
  const int32_t sheet = activeSheet_ - 1;
  const bool semiAbsolute = referenceOption != 0;
  const bool vertical = Vertical(insertMode);
  const int32_t rowCopies = vertical ? count : 0, colCopies = vertical ? 0 : count;
  TXlsCellRange copied = Widened(range, insertMode);
  // Whole rows or columns open space; the cells of another workbook are
  // copied from the range itself to the destination cell.
  const int32_t cellRow = destRow, cellCol = destCol;
  if (insertMode == 2) destCol = 0;
  if (insertMode == 3) destRow = 0;
  const int32_t height = copied.RowCount(), width = copied.ColCount();
  const int64_t lastRow = destRow + static_cast<int64_t>(height) * (vertical ? count : 1) - 1;
  const int64_t lastCol = destCol + static_cast<int64_t>(width) * (vertical ? 1 : count) - 1;
  if (insertMode <= 1) {
    if (lastRow > DzvConsts::MaxRow() || lastCol > DzvConsts::MaxColumn()) DzvRaiseXlsError(kMoveOutsideMessage);
    const TXlsCellRange area =
        TXlsCellRange::Create(destRow, destCol, static_cast<int32_t>(lastRow), static_cast<int32_t>(lastCol));
    TSheet& target = model_->Sheet(sheet);
    // Cells of the source inside the destination area are read before
    // they are written over: the copy inside one sheet goes from the far
    // side, so only what lies outside the source is cleared first.
    const bool sameSheet = source == nullptr;
    for (const TXlsCellRange& part : sameSheet ? Outside(area, copied) : std::vector<TXlsCellRange>{area}) {
      if (copyMode == 5)
        target.ClearRangeValues(part);
      else
        target.ClearRange(part);
    }
    if (copyMode == 2) return;
    // Copies after the source go from the last: the one that may overlap
    // the source is made last, so every copy is of the block as it was.
    const bool backwards = sameSheet && (vertical ? destRow > copied.Top : destCol > copied.Left);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t k = backwards ? count - 1 - i : i;
      const int32_t row = vertical ? destRow + k * height : destRow;
      const int32_t col = vertical ? destCol : destCol + k * width;
      if (sameSheet)
        model_->CopyRange(sheet, copied, row, col, CellCopyMode(copyMode), semiAbsolute);
      else
        CopyRangeFromWorkbook(*source, sourceSheet, copied, row, col, insertMode, copyMode);
    }
    return;
  }
  model_->InsertAndCopyRange(sheet, copied, destRow, destCol, rowCopies, colCopies, insertMode,
                             source ? 2 : copyMode, semiAbsolute);
  RefreshActiveSheet();
  if (source == nullptr || copyMode == 2) return;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t row = vertical ? cellRow + k * height : cellRow;
    const int32_t col = vertical ? cellCol : cellCol + k * width;
    CopyRangeFromWorkbook(*source, sourceSheet, range, row, col, insertMode, copyMode);
  }
}

int32_t TDzvSpreadsheet::MapSourceFormat(TSpreadsheet& source, int32_t xf, std::vector<int32_t>& map) {
  const bool cached = xf >= 0 && xf < static_cast<int32_t>(map.size());
  if (cached && map[static_cast<size_t>(xf)] != -2) return map[static_cast<size_t>(xf)];
  TDzvFormat format = source.GetFormat(xf);
  // A parent style this workbook lacks comes along on first use.
  if (!format.Parent.empty() && model_->Globals->Styles.GetStyleIndex(format.Parent) < 0) {
    int32_t styleId = -1, level = 0;
    if (!TryGetBuiltInStyleType(format.Parent, styleId, level)) SetStyle(format.Parent, source.GetStyle(format.Parent, false));
  }
  const int32_t index = AddFormat(format);
  if (cached) map[static_cast<size_t>(xf)] = index;
  return index;
}

void TDzvSpreadsheet::CopyRangeFromWorkbook(TDzvSpreadsheet& source, int32_t sourceSheet,
                                            const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                            int32_t insertMode, int32_t copyMode) {
  std::unique_ptr<TSpreadsheet> viewObject = source.CloneForRangeCopy();
  auto& view = static_cast<TDzvSpreadsheet&>(*viewObject);
  view.SetActiveSheet(sourceSheet);
  const bool otherBook = source.model_ != model_;
  TSheet& from = view.ActiveSheetObject();
  TSheet& to = ActiveSheetObject();
  const int32_t toIndex = activeSheet_ - 1, fromIndex = sourceSheet - 1;
  const bool allRows = CoversAllRows(range), allCols = CoversAllCols(range);
  // The source here is always another sheet: every row and column copied
  // to A1 is a whole-sheet copy.
  const bool wholeSheet = destRow == 0 && destCol == 0 && allRows && allCols;
  const int32_t rowOffset = destRow - range.Top, colOffset = destCol - range.Left;
  if (wholeSheet) {
    SetDefaultColWidth(view.GetDefaultColWidth());
    to.SetDefaultRowHeight(from.GetDefaultRowHeight());
    to.SetDefaultRowFlags(from.GetDefaultRowFlags());
  }
  std::vector<int32_t> formats;
  if (otherBook) formats.assign(static_cast<size_t>(view.GetFormatCount()) + 5, -2);
  const auto mapFormat = [&](int32_t xf) { return otherBook ? MapSourceFormat(view, xf, formats) : xf; };
  if (allRows || insertMode == 3) CopyColInfoFrom(&view, sourceSheet, range.Left + 1, destCol + 1, range.ColCount());

  TWorkbookGlobals& toGlobals = *model_->Globals;
  TWorkbookGlobals& fromGlobals = *source.model_->Globals;
  TSheetInfo info = CreateSheetInfo(toIndex, false, &to, &from, &toGlobals, &fromGlobals, toIndex, fromIndex);
  if (from.Cells && to.Cells) {
    TCellList& fromCells = *from.Cells;
    TCellList& toCells = *to.Cells;
    const int32_t lastRow = std::min(range.Bottom, fromCells.Count() - 1);
    const bool rowProperties = insertMode == 2 || allCols;
    const std::function<int32_t(int32_t)> translate = otherBook ? std::function<int32_t(int32_t)>(mapFormat) : nullptr;
    const int32_t cellMode = CellCopyMode(copyMode);
    for (int32_t row = range.Top; row <= lastRow; ++row) {
      const TCellAndRowRecordList* list = fromCells.GetRowList(row);
      if (list == nullptr) continue;
      const int32_t target = row + rowOffset;
      if (rowProperties && list->RowRecord) {
        const TRowRecord& record = *list->RowRecord;
        const bool existed = toCells.HasRowRecord(target);
        TRowRecord& made = toCells.EnsureRowRecord(target);
        // Height, hidden, outline and custom-height flags and options; the
        // row format mapped; the keep-together level on rows that were
        // there already.
        made.Height = record.Height;
        made.Options = record.Options;
        made.SetFlags(static_cast<uint8_t>(record.Flags & ~TRowRecord::kHasFormat));
        if (record.HasFormat()) made.SetXF(mapFormat(record.XF));
        if (existed) made.KeepTogetherLevel = record.KeepTogetherLevel;
      }
      std::vector<int32_t> columns;
      for (int32_t i = 0; i < list->Count(); ++i) {
        const int32_t col = list->GetItem(i).GetCol();
        if (range.HasCol(col)) columns.push_back(col);
      }
      for (const int32_t col : columns)
        toCells.CopyCell(fromCells, row, col, target, col + colOffset, cellMode, info, translate);
    }
  }
  CopyCommentsFrom(view, from, range, rowOffset, colOffset);
  if (from.GetSheetKind() != skWorksheet || to.GetSheetKind() != skWorksheet) return;
  // Copy mode 4 takes the objects that neither move nor size with cells too.
  if (copyMode != 3) to.CopyObjectsFromOtherSheet(from, range, rowOffset, colOffset, info, copyMode == 4);
  to.HLinks.CopyObjectsFrom(from.HLinks, range, &info, rowOffset, colOffset);
  if (!to.HasAutoFilter() && copyMode != 3 && from.HasAutoFilter()) {
    const TXlsCellRange filter = from.GetAutoFilterRange(fromIndex);
    if (!filter.IsNull() && Inside(filter, range))
      to.SetAutoFilterRange(toIndex, Shifted(filter, rowOffset, colOffset));
  }
  if (wholeSheet) {
    to.MergedCells.Clear();
    to.MergedCells.CopyFrom(from.MergedCells);
    to.ConditionalFormats.Clear();
    to.CondFmts->Clear();
    if (from.CondFmts->Empty()) to.ConditionalFormats.CopyFrom(&from.ConditionalFormats, &info);
    to.CopyConditionalFormatsFrom(from, info);
    to.DataValidation.Clear();
    to.DataValidation.CopyFrom(from.DataValidation);
    return;
  }
  for (int32_t i = 0; i < from.MergedCells.Count(); ++i) {
    const TXlsCellRange merged = from.MergedCells.GetMergedRange(i).Dec();
    if (!Inside(merged, range)) continue;
    const TXlsCellRange moved = Shifted(merged, rowOffset, colOffset);
    to.MergeCells(moved.Top, moved.Left, moved.Bottom, moved.Right);
  }
}

// The comments of the range that have a box come with their boxes moved by
// the offsets, without their authors; what the destination cells had goes.
void TDzvSpreadsheet::CopyCommentsFrom(TDzvSpreadsheet& view, TSheet& from, const TXlsCellRange& range,
                                       int32_t rowOffset, int32_t colOffset) {
  struct TCopied {
    int32_t Row, Col;
    std::shared_ptr<TCommentProperties> Box;
    TRichString Text;
  };
  std::vector<TCopied> copied;
  const int32_t lastRow = std::min(range.Bottom, from.Notes.Count() - 1);
  for (int32_t row = range.Top; row <= lastRow; ++row) {
    const TNoteRecordList* list = from.Notes.GetRow(row);
    for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
      const int32_t col = list->GetItem(i).GetCol();
      if (!range.HasCol(col)) continue;
      TBaseNoteRecord& note = *list->Note(i);
      std::shared_ptr<TCommentProperties> box = view.CommentBox(from, note, row, col);
      if (!box) continue;
      TClientAnchor& a = box->Anchor;
      if (a.IsNotNull()) {
        a.Row1 += rowOffset;
        a.Row2 += rowOffset;
        a.Col1 += colOffset;
        a.Col2 += colOffset;
      }
      copied.push_back({row + rowOffset, col + colOffset, std::move(box), note.GetRichText(*from.Drawing)});
    }
  }
  // Read first, written after: the source may be this very sheet's list.
  for (const TCopied& c : copied)
    SetCommentCore(c.Row + 1, c.Col + 1, false, false, c.Box.get(), plat::UString(), c.Text);
}

int32_t TDzvSpreadsheet::DeleteRangeOnActiveSheet(const TXlsCellRange& range, int32_t insertMode) {
  CheckActiveSheet();
  DeleteRange(activeSheet_, activeSheet_, 1, insertMode, range);
  return 0;
}

void TDzvSpreadsheet::DeleteRange(int32_t firstSheet, int32_t lastSheet, int32_t /*referenceOption*/,
                                  int32_t insertMode, const TXlsCellRange& range) {
  CheckActiveSheet();
  if (lastSheet < firstSheet) return;
  CheckSheet(firstSheet);
  CheckSheet(lastSheet);
  CheckRow(range.Top, false);
  CheckCol(range.Left, false);
  CheckRow(range.Bottom, false);
  CheckCol(range.Right, false);
  if (insertMode < 0 || insertMode > 5) return;
  SetRecalcNeeded(true);
  const TXlsCellRange deleted = Widened(Normalized(range), insertMode);
  for (int32_t sheet = firstSheet; sheet <= lastSheet; ++sheet)
    model_->DeleteRange(sheet - 1, deleted, false, Vertical(insertMode) ? 2 : 3);
  RefreshActiveSheet();
}

void TDzvSpreadsheet::MoveRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t insertMode,
                                int32_t /*referenceOption*/) {
  CheckRangeArguments(range, destRow, destCol);
  TXlsCellRange source = Normalized(range);
  int32_t row = destRow - 1, col = destCol - 1;
  if (row == source.Top && col == source.Left) return;
  if (row + source.RowCount() - 1 > DzvConsts::MaxRow() || col + source.ColCount() - 1 > DzvConsts::MaxColumn())
    DzvRaiseXlsError(kMoveOutsideMessage);
  SetRecalcNeeded(true);
  source = Widened(source, insertMode);
  if (insertMode == 2) col = 0;
  if (insertMode == 3) row = 0;
  const int32_t sheet = activeSheet_ - 1;
  if (insertMode == 0 || insertMode == 1) {
    model_->MoveRange(sheet, source, row, col);
    RefreshActiveSheet();
    return;
  }
  if (insertMode < 0 || insertMode > 5) return;
  if (source.HasRowCol(row, col)) DzvRaiseXlsError(kDestInsideRangeMessage);
  InsertAndCopyRangeCore(source, row, col, 1, insertMode, 2, nullptr, 0, 0);
  std::vector<TMovedPiece> pieces = SplitMovedRange(source, row, col, insertMode);
  // Each piece lands where it sat in the block; the opened space holds no
  // piece, so no move writes over another.
  for (const TMovedPiece& piece : pieces)
    model_->MoveRange(sheet, piece.Now, row + piece.RowInBlock, col + piece.ColInBlock);
  // The old places close up (reference option 1), the farthest first so
  // that closing one moves no other.
  const bool vertical = Vertical(insertMode);
  std::sort(pieces.begin(), pieces.end(), [&](const TMovedPiece& a, const TMovedPiece& b) {
    return vertical ? a.Now.Top > b.Now.Top : a.Now.Left > b.Now.Left;
  });
  for (const TMovedPiece& piece : pieces) model_->DeleteRange(sheet, piece.Now, false, vertical ? 2 : 3);
  RefreshActiveSheet();
}

}  // namespace dzv
