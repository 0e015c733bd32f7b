// Panes, selection, autofilter and picture bytes (slots 555 to 562, 569 to
// 573 and 256): the window state of the active sheet (selected ranges, the
// first visible cell of each pane, frozen and split panes), the sheet's
// autofilter over one header row, and the picture of a stored blip record
// written as a file of its own.

#include <set>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Pictures.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/ShapeTypes.h"
#include "engine/drawingrecords/BlipStore.h"

namespace dzv {

namespace spreadsheet_panes {
namespace {

std::vector<TXlsCellRange> SelectionA1() { return {TXlsCellRange::Create(0, 0, 0, 0)}; }

// The header row's spans between firstCol and lastCol (0-based): each cell
// and each merged area that starts in the row, at the column looked at.
std::vector<TDrawing::TColumnSpan> HeaderSpans(TSheet& sheet, int32_t row, int32_t firstCol, int32_t lastCol) {
  std::set<int32_t> cellCols;
  if (TCellAndRowRecordList* cells = sheet.Cells->GetRowList(row))
    for (int32_t i = 0; i < cells->Count(); ++i) cellCols.insert((*cells)[i].GetCol());
  std::vector<TDrawing::TColumnSpan> spans;
  for (int32_t col = firstCol; col <= lastCol;) {
    const TXlsCellRange merged = sheet.GetMergedRange(row, col);
    const bool mergedHere = merged.Top == row && merged.Left == col && (merged.Right > col || merged.Bottom > row);
    if (mergedHere || cellCols.contains(col)) {
      const int32_t last = std::clamp(merged.Right, col, lastCol);
      spans.push_back({col, last});
      col = last + 1;
    } else {
      ++col;
    }
  }
  return spans;
}

// Whether a blip record of the picture type holds a second identifier: its
// instance (the high 12 bits of the version and instance field) is the odd
// one of the type's pair (MS-ODRAW).
bool HasSecondIdentifier(int32_t type, int32_t instance) {
  switch (type) {
    case 0: return instance == 0x3D5;
    case 1: return instance == 0x217;
    case 2: return instance == 0x46B || instance == 0x6E3;
    case 3: return instance == 0x6E1;
    case 4: return instance == 0x7A9;
    case 5: return instance == 0x543;
    case 6: return instance == 0x6E5;
    default: return false;
  }
}

}  // namespace
}  // namespace spreadsheet_panes

namespace sp = spreadsheet_panes;

// ---- selection and panes ----

void TDzvSpreadsheet::SetSelection(const std::vector<TXlsCellRange>& ranges) {
  TSheet& sheet = ActiveSheetObject();
  std::vector<TXlsCellRange> zeroBased;
  for (const TXlsCellRange& range : ranges) {
    if (range.IsNull()) DzvRaiseCoreError(28, {TVarRec(plat::UString(u"nil"))});
    CheckRow(range.Top, false);
    CheckCol(range.Left, false);
    CheckRow(range.Bottom, false);
    CheckCol(range.Right, false);
    zeroBased.push_back(range.Dec());
  }
  if (zeroBased.empty()) zeroBased = sp::SelectionA1();
  sheet.Window.Selection->SetPaneSelection(sheet.GetActivePane(), zeroBased, 0, -1, -1);
}

std::vector<TXlsCellRange> TDzvSpreadsheet::GetSelection() {
  TSheet& sheet = ActiveSheetObject();
  std::vector<TXlsCellRange> ranges = sheet.Window.Selection->GetPaneSelection(sheet.GetActivePane());
  if (ranges.empty()) ranges = sp::SelectionA1();
  for (TXlsCellRange& range : ranges) {
    if (range.IsNull()) DzvRaiseCoreError(28, {TVarRec(plat::UString(u"nil"))});
    range = range.Inc();
  }
  return ranges;
}

// Panes 1 and 3 take their rows from WINDOW2, 0 and 2 from the PANE;
// panes 2 and 3 their columns from WINDOW2, 0 and 1 from the PANE. The
// PANE parts only when the sheet has one.
void TDzvSpreadsheet::SetPaneTopLeftCell(TPanePosition pane, int32_t row, int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  CheckCol(col, false);
  sheet.Window.EnsureWindow2(sheet.GetSheetKind());
  TWindow2Record& window2 = *sheet.Window.Window2;
  TPaneRecord* second = sheet.Window.Pane.get();
  const int32_t p = static_cast<int32_t>(pane);
  const bool topRows = p == 1 || p == 3, leftCols = p == 2 || p == 3;
  if (topRows)
    window2.TopRow = row - 1;
  else if (second)
    second->TopRow = row - 1;
  if (leftCols)
    window2.LeftCol = col - 1;
  else if (second)
    second->LeftCol = col - 1;
}

TCellAddress TDzvSpreadsheet::GetPaneTopLeftCell(TPanePosition pane) {
  TSheet& sheet = ActiveSheetObject();
  int32_t row = 0, col = 0;
  sheet.GetScrollPosition(static_cast<int32_t>(pane), row, col);
  return TCellAddress::Create(row + 1, col + 1);
}

void TDzvSpreadsheet::FreezePanes(const TCellAddress& cell) {
  TSheet& sheet = ActiveSheetObject();
  if (cell.IsNull()) {
    sheet.FreezePanes(0, 0);
    return;
  }
  CheckRow(cell.Row, false);
  CheckCol(cell.Col, false);
  sheet.FreezePanes(cell.Row - 1, cell.Col - 1);
}

TCellAddress TDzvSpreadsheet::GetFrozenPanes() {
  TSheet& sheet = ActiveSheetObject();
  int32_t row = 0, col = 0;
  sheet.GetFrozenPanes(row, col);
  return TCellAddress::Create(row + 1, col + 1);
}

void TDzvSpreadsheet::SplitWindow(int32_t horizontal, int32_t vertical) {
  ActiveSheetObject().SplitWindow(horizontal, vertical);
}

TUIPoint TDzvSpreadsheet::GetSplitWindow() {
  int32_t width = 0, height = 0;
  ActiveSheetObject().GetSplitWindow(width, height);
  return TUIPoint{static_cast<double>(width), static_cast<double>(height)};
}

// ---- autofilter ----

void TDzvSpreadsheet::SetAutoFilter(int32_t row, int32_t firstCol, int32_t lastCol) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  CheckCol(firstCol, false);
  CheckCol(lastCol, false);
  const int32_t left = std::min(firstCol, lastCol) - 1, right = std::max(firstCol, lastCol) - 1;
  const std::vector<TDrawing::TColumnSpan> spans = sp::HeaderSpans(sheet, row - 1, left, right);
  if (spans.empty()) {
    sheet.RemoveAutoFilter();
    return;
  }
  sheet.SetAutoFilterRange(activeSheet_ - 1, TXlsCellRange::Create(row - 1, left, row - 1, right), &spans);
}

void TDzvSpreadsheet::RemoveAutoFilter() { ActiveSheetObject().RemoveAutoFilter(); }

bool TDzvSpreadsheet::HasAutoFilter() { return ActiveSheetObject().HasAutoFilter(); }

bool TDzvSpreadsheet::HasAutoFilterAt(int32_t row, int32_t col) {
  TSheet& sheet = ActiveSheetObject();
  CheckRow(row, false);
  CheckCol(col, false);
  return sheet.HasAutoFilterAt(activeSheet_ - 1, row - 1, col - 1);
}

TXlsCellRange TDzvSpreadsheet::GetAutoFilterRange() {
  const TXlsCellRange range = ActiveSheetObject().GetAutoFilterRange(activeSheet_ - 1);
  return range.IsNull() ? range : range.Inc();
}

// ---- picture bytes ----

// After the 8-byte record header: one 16-byte identifier, or two for the
// type's two-identifier instance, and a tag byte for JPEG, PNG and DIB.
void TDzvSpreadsheet::WriteImageToStream(const plat::TBytes& record, int32_t offset, TXlsImgType pictureType,
                                         plat::TStream& stream) {
  const int32_t type = static_cast<int32_t>(pictureType);
  if (offset < 0 || static_cast<size_t>(offset) + 8 > record.size())
    throw plat::ERangeError(std::string_view("Range check error"));
  const int32_t instance = BytesGetUInt16(record, offset) >> 4;
  int64_t start = int64_t{offset} + 8 + 16;
  if (sp::HasSecondIdentifier(type, instance)) start += 16;
  if (type >= 2 && type <= 4) start += 1;
  if (start > static_cast<int64_t>(record.size())) throw plat::ERangeError(std::string_view("Range check error"));
  switch (pictureType) {
    case TXlsImgType::Emf: WriteBlipMetafile(record, start, stream, false); break;
    case TXlsImgType::Wmf: WriteBlipMetafile(record, start, stream, true); break;
    case TXlsImgType::Bmp: stream.WriteBytes(DibToBmp(record, static_cast<size_t>(start))); break;
    default: stream.WriteBuffer(record.data() + start, static_cast<int64_t>(record.size()) - start); break;
  }
}

}  // namespace dzv
