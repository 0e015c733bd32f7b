/*
 * Finds or replaces a value in the active sheet's cells. Find and Replace build a TSearch or
 * TReplace and call Walk, which visits cells by rows or by columns and hands each one to TestCell.
 * TestCell decides whether and how the cell matches and calls Act, and a true result from Act ends
 * the walk. TSearch's Act records the address and stops at once, while TReplace's Act writes the
 * new value and returns false, so every cell of the range is visited. All three steps share the
 * search settings fixed in the constructor.
 */
#include "engine/api/SearchReplace.h"

#include <algorithm>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/DateSerials.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/ReplaceAction.h"

namespace dzv {

namespace {

// These are the CompareKind codes passed to StrEquals and StrIndexOf; the second is chosen when
// case is ignored.
constexpr int32_t kCompareLocale = 2;
constexpr int32_t kCompareLocaleIgnoreCase = 3;

}  // namespace

TSearchOrReplace::TSearchOrReplace(TDzvSpreadsheet& workbook, const TCellValue& value, bool caseInsensitive,
                                   bool searchInFormulas, bool wholeCell)
    : Workbook(workbook),
      Value(value),
      IsDateTime(value.IsDateTime()),
      CaseInsensitive(caseInsensitive),
      SearchInFormulas(searchInFormulas),
      WholeCell(wholeCell),
      CompareKind(caseInsensitive ? kCompareLocaleIgnoreCase : kCompareLocale) {
  // The prepared value and the texts are computed once here, because TestCell compares against
  // them for every cell.
  PreparedValue = Prepared(value);
  if (value.IsString()) SearchText = value.GetAsString();
  ValueText = value.ToString();
  ValueTextUpper = StrToUpper(ValueText, true);
}

TCellValue TSearchOrReplace::Prepared(const TCellValue& value) const {
  // The workbook's 1904 flag is read so that a searched date equals the serial number stored in
  // this workbook.
  if (value.IsDateTime()) return TCellValue::FromNumber(DateTimeToSerial(Workbook.GetDates1904(), value.Number));
  if (value.IsFormula()) return TCellValue::FromSingleFormulaValue(value.FormulaResult);
  return value;
}

bool TSearchOrReplace::ShowsDateOrTime(int32_t xf) const {
  // A cell without a format of its own (negative xf) is judged by format 0.
  return TDzvNumberFormat::HasDateOrTime(Workbook.GetFormatStringOfXF(std::max(0, xf)));
}

bool TSearchOrReplace::TestCell(const TCellValue& stored, int32_t col, int32_t row) {
  TCellValue cell = stored;
  if (SearchInFormulas && stored.IsFormula()) {
    // Only the top-left cell of a formula span is tested, so a shared formula matches once; its
    // other cells are passed over without stopping the walk.
    if (!stored.FormulaSpan.IsTopLeft()) return false;
    cell = TCellValue::FromString(stored.GetAsFormula().Text);
  }
  // An empty search value matches empty cells only.
  if (PreparedValue.IsEmpty()) return cell.IsEmpty() && Act(stored, false, col, row);
  if (cell.IsEmpty()) return false;
  if (Value.IsString()) {
    if (cell.IsString() && StrEquals(cell.GetAsString(), SearchText, CompareKind)) return Act(stored, false, col, row);
  } else if (cell.Equals(PreparedValue)) {
    // Numbers and dates are told apart by the cell's format.
    if (!cell.IsNumber() || ShowsDateOrTime(Workbook.GetCellFormat(row, col)) == IsDateTime)
      return Act(stored, false, col, row);
  }
  if (WholeCell) return false;
  const plat::UString text = cell.ToString();
  // A part match compares the cell's text with the value's text, upper-cased when case is ignored.
  // Searching for 5 in a cell holding 15 finds it, with partial true because the texts differ.
  const plat::UString& searched = CaseInsensitive ? ValueTextUpper : ValueText;
  if (StrIndexOf(text, searched, CompareKind) < 0) return false;
  return Act(stored, !StrEquals(text, searched, CompareKind), col, row);
}

void TSearchOrReplace::Walk(const TXlsCellRange& range, const TCellAddress& start, bool byColumns) {
  const int32_t rowCount = Workbook.GetRowCount();
  // A null range means rows 1 to the row count and columns 1 to the column count.
  const int32_t top = range.NotNull ? range.Top : 1;
  const int32_t left = range.NotNull ? range.Left : 1;
  const int32_t bottom = range.NotNull ? range.Bottom : rowCount;
  const int32_t right = range.NotNull ? range.Right : Workbook.GetColCount();
  int32_t startRow = top, startCol = left;
  if (start.IsNotNull()) {
    startRow = start.Row;
    startCol = start.Col;
    // The walk resumes at the cell after start: by rows, start (3, right) continues at (4, left);
    // by columns, the bottom row wraps to the top of the next column.
    if (byColumns) {
      if (++startRow > bottom) {
        startRow = top;
        ++startCol;
      }
    } else if (++startCol > right) {
      startCol = left;
      ++startRow;
    }
  }
  const int32_t lastRow = std::min(bottom, rowCount);
  const int32_t sheet = Workbook.GetActiveSheet();
  if (!byColumns) {
    for (int32_t row = std::max(1, startRow); row <= lastRow; ++row) {
      // Only the start row begins at startCol, and later rows begin at left.
      const int32_t firstCol = std::max(1, row == startRow ? startCol : left);
      if (firstCol > right) continue;
      const int32_t count = Workbook.GetColCountInRow(row);
      // Only the row's stored cells are visited, through their index in the row; the first column
      // past right ends the row.
      for (int32_t index = Workbook.GetColIndexInRow(row, firstCol); index >= 1 && index <= count; ++index) {
        const int32_t col = Workbook.GetColFromIndex(row, index);
        if (col > right) break;
        int32_t xf = -1;
        // A stopping match returns without calling EndWalk, so TSearch keeps its Found.
        if (TestCell(Workbook.GetCellValueIndexed(sheet, row, index, xf), col, row)) return;
      }
    }
    return EndWalk();
  }
  // By columns every cell is read, empty ones too; once two columns are
  // done the walk ends past the last column any row visited uses.
  int32_t lastUsedCol = 0;
  for (int32_t col = std::max(1, startCol); col <= right; ++col) {
    // The first two columns record the last stored column of each row they pass; if those rows end
    // at column 7, the walk continues to column 7 and stops at 8.
    const bool recording = col < startCol + 2;
    if (!recording && col > lastUsedCol) break;
    for (int32_t row = std::max(1, col == startCol ? startRow : top); row <= lastRow; ++row) {
      if (recording) {
        const int32_t count = Workbook.GetColCountInRow(row);
        if (count > 0) lastUsedCol = std::max(lastUsedCol, Workbook.GetColFromIndex(row, count));
      }
      int32_t xf = -1;
      if (TestCell(Workbook.GetCellValue(row, col, xf), col, row)) return;
    }
  }
  EndWalk();
}

bool TSearch::Act(const TCellValue&, bool, int32_t col, int32_t row) {
  Found = TCellAddress::Create(row, col);
  return true;
}

TReplace::TReplace(TDzvSpreadsheet& workbook, const TCellValue& value, const TCellValue& replacement,
                   IReplaceHandler* handler, bool caseInsensitive, bool searchInFormulas, bool wholeCell)
    : TSearchOrReplace(workbook, value, caseInsensitive, searchInFormulas, wholeCell),
      replacement_(replacement.IsDateTime() ? replacement : Prepared(replacement)),
      replacementText_(replacement.ToRichString()),
      handler_(handler) {}

bool TReplace::Act(const TCellValue& cell, bool partial, int32_t col, int32_t row) {
  int32_t xf = Workbook.GetCellFormat(row, col);
  // Empty cells, and formulas when formulas are not searched, are left alone and not counted.
  if (cell.IsEmpty() || (cell.IsFormula() && !SearchInFormulas)) return false;
  TCellValue value;
  const bool sameKind = (replacement_.IsBoolean() && cell.IsBoolean()) ||
                        (replacement_.IsNumber() && cell.IsNumber()) ||
                        (replacement_.IsDateTime() && ShowsDateOrTime(xf));
  // A whole-cell match is given the replacement value itself when both are of the same kind; every
  // other case goes through text.
  if (!partial && sameKind) {
    value = replacement_;
  } else {
    TRichString text = replacementText_;
    if (partial) {
      const TRichString original = cell.IsFormula() ? TRichString(cell.GetAsFormula().Text) : cell.ToRichString();
      // A part match replaces the searched text inside the cell's text, or inside the formula text
      // of a formula cell.
      text = original.ReplaceEx(ValueText, replacementText_.GetValue(), CaseInsensitive);
    }
    if (StrStartsWith(text.GetValue(), u"=")) {
      // Text starting with = becomes a formula with no result yet, keeping the span of the formula
      // cell it replaces.
      value = TCellValue::FromFormula(TFormula::Create(
          text.GetValue(), TSingleFormulaValue(), cell.IsFormula() ? cell.FormulaSpan : TFormulaSpan::SingleCell()));
    } else {
      // A formula that spans several cells cannot take a plain value, so it is skipped and not
      // counted.
      if (cell.IsFormula() && !cell.FormulaSpan.IsOneCell()) return false;
      // A cell without a format of its own keeps none unless the text asks
      // for a number format.
      int32_t converted = std::max(0, xf);
      value = Workbook.ConvertString(text, converted, {});
      if (xf >= 0 || converted != 0) xf = converted;
    }
  }
  bool write = true;
  if (handler_) {
    TReplaceAction action;
    action.Row = row;
    action.Col = col;
    action.CellFormat = xf;
    // The first replacement is numbered 1; the handler may change the value and format, and Cancel
    // or Applied prevents the write.
    action.ReplacementNumber = Count + 1;
    action.Value = value;
    handler_->DoReplace(action);
    value = action.Value;
    xf = action.CellFormat;
    write = !action.Cancel && !action.Applied;
  }
  if (write) Workbook.SetCellValue(row, col, value, xf);
  // Count includes replacements that the handler cancelled or applied itself.
  ++Count;
  // Returning false keeps the walk going, so every match in the range is handled.
  return false;
}

// ---- the workbook object's slots ----

TCellAddress TDzvSpreadsheet::Find(const TCellValue& value, const TXlsCellRange& range, const TCellAddress& start,
                                   bool wholeCell, bool searchInFormulas, bool caseInsensitive, bool byColumns) {
  CheckActiveSheet();
  // A sheet without cells gives a null address.
  if (!ActiveSheetObject().Cells) return TCellAddress();
  TSearch search(*this, value, caseInsensitive, searchInFormulas, wholeCell);
  search.Walk(range, start, byColumns);
  return search.Found;
}

int32_t TDzvSpreadsheet::Replace(const TCellValue& value, const TCellValue& replacement, IReplaceHandler* handler,
                                 bool wholeCell, bool searchInFormulas, bool caseInsensitive,
                                 const TXlsCellRange& range) {
  CheckActiveSheet();
  if (!ActiveSheetObject().Cells) return 0;
  TReplace replace(*this, value, replacement, handler, caseInsensitive, searchInFormulas, wholeCell);
  // Replace always starts at the range's first cell and walks by rows.
  replace.Walk(range, TCellAddress(), false);
  return replace.Count;
}

}  // namespace dzv
