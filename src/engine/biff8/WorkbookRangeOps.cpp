// Range operations of the workbook: the arguments are checked, the sheet
// that holds the range does the work, and the formulas of the other sheets
// and the defined names follow, all with one copy context.

#include <vector>

#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaCache.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellValue.h"
#include "engine/core/CellRange.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/KeptBiff8Formula.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

// Checks the arguments of the workbook's range operations, raising message 43, 44 or 45 when a
// range or its copies would leave the sheet, then lets the sheet list do the work and the globals
// carry the defined names along, both with one TSheetInfo that names the same sheet as source and
// target. Before rows or columns shift, formulas kept as raw BIFF8 bytes are turned into their
// cached values, because their tokens cannot be adjusted. After the change the sheet's autofilter
// is refreshed over the affected range. CopyRange alone goes straight to the sheet, without the
// sheet list, the globals or the conversion of kept formulas.
constexpr int32_t kInvalidRowsMessage = 43;
constexpr int32_t kInvalidColumnsMessage = 44;
constexpr int32_t kInvalidMoveMessage = 45;

// The trace code written when a kept formula is replaced by its value.
constexpr int32_t kKeptFormulaValueTrace = 0x0700;

// Maps a cached formula result to a cell value by its kind; a DateTime result keeps its number but
// is stored as a date, and any other kind gives an empty cell value.
TCellValue CellValueOf(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Number: return TCellValue::FromNumber(v.GetAsNumber());
    case TFormulaValueKind::DateTime: return TCellValue::FromDateTime(v.GetAsNumber());
    case TFormulaValueKind::StringValue: return TCellValue::FromString(v.GetAsString());
    case TFormulaValueKind::Boolean: return TCellValue::FromBoolean(v.GetAsBoolean());
    case TFormulaValueKind::Error: return TCellValue::FromError(v.GetAsError());
    default: return TCellValue();
  }
}

// A formula kept as its BIFF8 bytes (a token the engine does not read)
// cannot follow moved rows and columns: before they move on its sheet it
// becomes the value it holds, and a trace names the cell.
void KeepValuesOfUnreadableFormulas(TSheet& sheet, const plat::UString& sheetName) {
  // A sheet without a cell table has no formulas to keep.
  if (!sheet.Cells) return;
  struct TKept {
    int32_t Row, Col;
    TCellValue Value;
  };
  // The cells are gathered first and rewritten after the walk, so that the formula cache does not
  // change while ForEach is still walking it.
  std::vector<TKept> kept;
  sheet.Cells->FormulaCache().ForEach([&](TFormulaRecord& formula) {
    if (KeptBiff8FormulaOf(formula.Tokens.get()) != nullptr)
      kept.push_back({formula.Row, formula.Col, CellValueOf(formula.CachedResult.Value())});
  });
  for (const TKept& k : kept) {
    // Writing the value with the cell's own XF keeps its formatting while the formula gives way to
    // the value.
    sheet.Cells->SetCellValue(k.Row, k.Col, k.Value, sheet.Cells->GetXF(k.Row, k.Col, -1));
    // The message is built only when someone listens; the 0-based row and column get 1 added for
    // the address, so row 0, column 0 is named as the first cell.
    if (DudoZovTrace::HasListener())
      DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
          kKeptFormulaValueTrace, u"The formula of the cell " + QuoteSheetName(sheetName) + u"!" +
                                      TCellAddress::Create(k.Row + 1, k.Col + 1).GetCellRef() +
                                      u" cannot follow moved rows and columns: the cell keeps its value only."));
  }
}

// First at least 0, last not before first, and count copies from dest on
// within the last position.
bool CopiesFit(int32_t first, int32_t last, int32_t dest, int32_t count, int32_t maxPos) {
  // A negative first, a last before first, or a destination outside 0..maxPos fails at once.
  if (first < 0 || last < first || dest < 0 || dest > maxPos) return false;
  // The last position written is dest + width * count - 1, computed in 64 bits so a large count
  // cannot overflow; e.g. rows 2..4 (width 3) copied twice to 10 end at 10 + 6 - 1 = 15, which
  // must not pass maxPos.
  return static_cast<int64_t>(dest) + static_cast<int64_t>(last - first + 1) * count - 1 <= maxPos;
}

}  // namespace

void TWorkbook::InsertAndCopyRange(int32_t sheet, const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                                   int32_t rowCount, int32_t colCount, int32_t insertMode, int32_t copyMode,
                                   bool semiAbsolute) {
  const int32_t maxRow = DzvConsts::MaxRow(), maxCol = DzvConsts::MaxColumn();
  // Unless copyMode is 2, the destination may not fall inside the source below its top: for rows
  // 5..9, destRow 7 is refused while destRow 5 passes.
  if (rowCount > 0 && (!CopiesFit(range.Top, range.Bottom, destRow, rowCount, maxRow) ||
                       (copyMode != 2 && destRow > range.Top && destRow <= range.Bottom)))
    DzvRaiseXlsError(kInvalidRowsMessage, {TVarRec(DzvConsts::MaxRowCount())});
  if (colCount > 0 && (!CopiesFit(range.Left, range.Right, destCol, colCount, maxCol) ||
                       (copyMode != 2 && destCol > range.Left && destCol <= range.Right)))
    DzvRaiseXlsError(kInvalidColumnsMessage, {TVarRec(DzvConsts::MaxColumnCount())});
  TSheet& target = Sheet(sheet);
  // Only a real shift of rows or columns turns kept formulas into values; with both counts zero
  // they stay formulas.
  if (rowCount > 0 || colCount > 0) KeepValuesOfUnreadableFormulas(target, Globals->GetSheetName(sheet));
  TSheetInfo info = CreateSheetInfo(sheet, semiAbsolute, &target, &target, Globals.get(), Globals.get(), sheet, sheet);
  // The sheets change first, then the names and pivot cache sources, with the same context.
  Sheets.InsertAndCopyRange(range, destRow, destCol, rowCount, colCount, insertMode, copyMode, info);
  Globals->InsertAndCopyRange(range, destRow, destCol, rowCount, colCount, insertMode, info);
  // The autofilter is refreshed at the range as offset by the destination and insert mode.
  target.RefreshAutoFilter(sheet, range.OffsetForInsertMode(destRow, destCol, insertMode), true);
}

void TWorkbook::DeleteRange(int32_t sheet, const TXlsCellRange& range, bool clearOnly, int32_t mode) {
  TSheet& target = Sheet(sheet);
  // Modes 0 and 1 only clear, with clearOnly choosing ClearRange over ClearRangeValues; nothing
  // shifts, so formulas and names are left as they are.
  if (mode == 0 || mode == 1) {
    if (clearOnly)
      target.ClearRange(range);
    else
      target.ClearRangeValues(range);
    return;
  }
  // Any other mode shifts: 2 and 4 delete rows, every other value deletes columns, passing a count
  // of 1 in that direction and 0 in the other.
  const bool rows = mode == 2 || mode == 4;
  const int32_t rowCount = rows ? 1 : 0, colCount = rows ? 0 : 1;
  KeepValuesOfUnreadableFormulas(target, Globals->GetSheetName(sheet));
  TSheetInfo info = CreateSheetInfo(sheet, false, &target, &target, Globals.get(), Globals.get(), sheet, sheet);
  Sheets.DeleteRange(range, rowCount, colCount, info);
  Globals->DeleteRange(range, rowCount, colCount, info);
  target.RefreshAutoFilter(sheet, range, true);
}

void TWorkbook::MoveRange(int32_t sheet, const TXlsCellRange& range, int32_t destRow, int32_t destCol) {
  const int32_t maxRow = DzvConsts::MaxRow(), maxCol = DzvConsts::MaxColumn();
  // The moved block, taken once, must fit the sheet in both directions, or message 45 is raised.
  if (!CopiesFit(range.Top, range.Bottom, destRow, 1, maxRow) || !CopiesFit(range.Left, range.Right, destCol, 1, maxCol))
    DzvRaiseXlsError(kInvalidMoveMessage);
  TSheet& target = Sheet(sheet);
  KeepValuesOfUnreadableFormulas(target, Globals->GetSheetName(sheet));
  TSheetInfo info = CreateSheetInfo(sheet, false, &target, &target, Globals.get(), Globals.get(), sheet, sheet);
  Sheets.MoveRange(range, destRow, destCol, info);
  Globals->MoveRange(range, destRow, destCol, info);
  target.RefreshAutoFilter(sheet, range, false);
}

void TWorkbook::CopyRange(int32_t sheet, const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                          int32_t copyMode, bool semiAbsolute) {
  const int32_t maxRow = DzvConsts::MaxRow(), maxCol = DzvConsts::MaxColumn();
  // The same check and message as a move: one copy of the block must fit.
  if (!CopiesFit(range.Top, range.Bottom, destRow, 1, maxRow) || !CopiesFit(range.Left, range.Right, destCol, 1, maxCol))
    DzvRaiseXlsError(kInvalidMoveMessage);
  TSheet& target = Sheet(sheet);
  TSheetInfo info = CreateSheetInfo(sheet, semiAbsolute, &target, &target, Globals.get(), Globals.get(), sheet, sheet);
  // Only the sheet copies; the sheet list and the names are not told, and kept formulas are not
  // converted.
  target.CopyRange(range, destRow, destCol, copyMode, info);
}

}  // namespace dzv
