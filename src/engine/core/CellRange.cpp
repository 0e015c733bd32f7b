/*
 * Reads range texts into 1-based rows, columns and sheet indexes, and holds the non-inline members
 * of TXlsCellRange. TryParseRangeTextEx splits off an optional sheet part ending in
 * FormulaTokenChar(18) and resolves it through ISheetLookup with TryGetSheetRange. It then splits
 * the rest at FormulaTokenChar(16) into one or two parts. In A1 style two parts may be whole
 * columns or whole rows; otherwise each part is read as a TCellAddress. A row or column side
 * missing from both parts widens the range to one past DzvConsts::MaxRow or MaxColumn.
 */
#include "engine/core/CellRange.h"

#include <algorithm>
#include <vector>

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// ASCII-only upper-casing, so lower-case column letters read like upper-case ones; every other
// character passes through unchanged.
UString AsciiUpperText(UStringView s) {
  UString r(s);
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

UStringView WithoutDollar(UStringView s) {
  // At most one leading FormulaTokenChar(15) is dropped.
  if (!s.empty() && s[0] == FormulaTokenChar(15)) s.remove_prefix(1);
  return s;
}

bool IsColumnLettersText(UStringView s, int32_t& col) {
  s = WithoutDollar(s);
  // True only when the letters reach the end of the text: "A1" fails, because ColumnLettersToIndex
  // stops at 1, before the digit, not at 2.
  return !s.empty() && ColumnLettersToIndex(s, 0, false, col) == static_cast<int32_t>(s.size());
}

bool IsRowNumberText(UStringView s, int32_t& row) {
  s = WithoutDollar(s);
  // RowDigitsToIndex reads to the end or gives -1, so any non-negative result means the rest is
  // all digits.
  return !s.empty() && RowDigitsToIndex(s, 0, row) >= 0;
}

bool TryParseWholeRowsOrColumns(const UString& a, const UString& b, TRangeTextResult& r) {
  int32_t x = 0, y = 0;
  // Columns are tried first and need upper-casing; rows do not. The ends are ordered: "D:B" gives
  // columns 2 to 4 and rows 1 to MaxRow()+1.
  if (IsColumnLettersText(AsciiUpperText(a), x) && IsColumnLettersText(AsciiUpperText(b), y)) {
    r.Col1 = std::min(x, y);
    r.Col2 = std::max(x, y);
    r.Row1 = 1;
    r.Row2 = DzvConsts::MaxRow() + 1;
    return true;
  }
  // "3:1" gives rows 1 to 3 across columns 1 to MaxColumn()+1.
  if (IsRowNumberText(a, x) && IsRowNumberText(b, y)) {
    r.Row1 = std::min(x, y);
    r.Row2 = std::max(x, y);
    r.Col1 = 1;
    r.Col2 = DzvConsts::MaxColumn() + 1;
    return true;
  }
  return false;
}

}  // namespace

TXlsCellRange TXlsCellRange::FullRange() {
  // One past the Max constants, the same extent that whole-row and whole-column texts produce.
  return Create(1, 1, DzvConsts::MaxRow() + 1, DzvConsts::MaxColumn() + 1);
}

TXlsCellRange TXlsCellRange::ParseText(UStringView text) {
  const UString trimmed = plat::Trim(text);
  TRangeTextResult r;
  // With no workbook, any sheet part makes the parse fail, so text naming a sheet also raises core
  // error 28, which quotes the untrimmed text.
  if (!TryParseRangeText(nullptr, trimmed, -1, r) || r.Sheet1 != -1) DzvRaiseCoreError(28, {UString(text)});
  return Create(r.Row1, r.Col1, r.Row2, r.Col2);
}

TXlsCellRange TXlsCellRange::Offset(int32_t newTop, int32_t newLeft) const {
  TXlsCellRange r = *this;
  r.Top = newTop;
  r.Left = newLeft;
  // The size is kept: B2:B4 (Top 2, Bottom 4) moved to newTop 10 gets Bottom 12.
  r.Bottom = newTop + (Bottom - Top);
  r.Right = newLeft + (Right - Left);
  return r;
}

TXlsCellRange TXlsCellRange::OffsetForInsertMode(int32_t newTop, int32_t newLeft, int32_t insertMode) const {
  // Mode 3 pins the top at 0 and mode 2 the left, so only the other corner moves to the new value.
  if (insertMode == 3) newTop = 0;
  if (insertMode == 2) newLeft = 0;
  return Offset(newTop, newLeft);
}

int32_t TXlsCellRange::GetHashCode() const {
  // NotNull enters the hash because the defaulted == compares it as well.
  const int32_t fields[] = {NotNull ? 1 : 0, Left, Top, Right, Bottom};
  return HashCombineInts(fields);
}

TCellAddress TopLeftOfRanges(std::span<const TXlsCellRange> ranges, bool oneBased) {
  // Create makes a non-null relative address; SetRow and SetCol then overwrite it. Tops 5 and 2
  // with Lefts 3 and 7 give (2, 3), or (3, 4) when oneBased.
  TCellAddress a = TCellAddress::Create(0, 0);
  if (ranges.empty()) {
    a.SetRow(oneBased ? 1 : 0);
    a.SetCol(oneBased ? 1 : 0);
    return a;
  }
  int32_t top = ranges[0].Top, left = ranges[0].Left;
  for (const TXlsCellRange& r : ranges) {
    top = std::min(top, r.Top);
    left = std::min(left, r.Left);
  }
  a.SetRow(oneBased ? top + 1 : top);
  a.SetCol(oneBased ? left + 1 : left);
  return a;
}

bool TryGetSheetRange(ISheetLookup* workbook, UStringView text, ISheetLookup*& resultWorkbook, int32_t& sheet1,
                      int32_t& sheet2) {
  // Outputs are set first, so every failing return leaves the caller's workbook and sheets at -1,
  // unless a sheet lookup has already stored its result.
  resultWorkbook = workbook;
  sheet1 = sheet2 = -1;
  if (!workbook) return false;
  UString book, sheets;
  // The text is unquoted before the book and sheet names are separated; more than two sheet names
  // are refused.
  SplitBookAndSheets(UnquoteSheetText(text), book, sheets);
  const std::vector<UString> names = plat::SplitString(sheets, FormulaTokenChar(16));
  if (names.size() > 2) return false;
  if (!book.empty()) {
    // A book part moves the lookup to that linked workbook; an unknown book fails.
    resultWorkbook = workbook->GetLinkedFile(book);
    if (!resultWorkbook) return false;
  }
  sheet1 = resultWorkbook->GetSheetIndex(names[0], false);
  // With raise false, 0 or less means the name is missing. A single name leaves sheet2 equal to
  // sheet1.
  if (sheet1 <= 0) return false;
  sheet2 = sheet1;
  if (names.size() == 2) {
    sheet2 = resultWorkbook->GetSheetIndex(names[1], false);
    if (sheet2 <= 0) return false;
  }
  return true;
}

bool TryParseRangeTextEx(ISheetLookup* workbook, UStringView text, int32_t defaultSheet, TRangeTextResult& r,
                         TReferenceStyle style, int32_t baseRow, int32_t baseCol) {
  r = TRangeTextResult();
  r.Workbook = workbook;
  UStringView reference = text;
  // Without the sheet token both sheets take defaultSheet, and no workbook is needed.
  if (text.find(FormulaTokenChar(18)) == UStringView::npos) {
    r.Sheet1 = r.Sheet2 = defaultSheet;
  } else {
    if (!workbook) return false;
    UString sheetPart;
    const int32_t end = ReadSheetName(text, 0, sheetPart);
    // Refused when the name cannot be read, when nothing follows the separator, or when the
    // character after the name is not FormulaTokenChar(18).
    if (end < 0 || static_cast<size_t>(end) + 1 >= text.size() || text[static_cast<size_t>(end)] != FormulaTokenChar(18))
      return false;
    // A quoted name comes back unquoted: quote it again for the resolver.
    const UString quoted = text[0] == FormulaTokenChar(17) ? UString(text.substr(0, static_cast<size_t>(end))) : sheetPart;
    // r.Workbook becomes the linked workbook when the text names a book.
    if (!TryGetSheetRange(workbook, quoted, r.Workbook, r.Sheet1, r.Sheet2)) return false;
    reference = text.substr(static_cast<size_t>(end) + 1);
  }
  const std::vector<UString> parts = plat::SplitString(reference, FormulaTokenChar(16));
  // An empty split or more than two parts is refused.
  if (parts.empty() || parts.size() > 2) return false;
  // Whole rows or columns are tried only in A1 style and only with two parts; a lone "B" goes on
  // to the cell parser.
  if (style == TReferenceStyle::A1 && parts.size() == 2 && TryParseWholeRowsOrColumns(parts[0], parts[1], r))
    return true;
  TCellAddress first, second;
  bool rowMissing1 = false, colMissing1 = false, blank1 = false;
  bool rowMissing2 = false, colMissing2 = false, blank2 = false;
  // A single part is parsed twice, so one cell gives a range of that cell alone.
  if (!first.TryParseEx(parts[0], style, baseRow, baseCol, false, rowMissing1, colMissing1, blank1)) return false;
  const UString& secondText = parts.size() == 2 ? parts[1] : parts[0];
  if (!second.TryParseEx(secondText, style, baseRow, baseCol, false, rowMissing2, colMissing2, blank2)) return false;
  // A whole row joined to a whole column (R1:C1), or either to a cell,
  // leaves a side of the range unnamed: refused, as in A1.
  if (rowMissing1 != rowMissing2 || colMissing1 != colMissing2) return false;
  // Corners are taken as written, not ordered: "B2:A1" keeps Row1 2 and Row2 1, unlike the
  // whole-row and whole-column path.
  r.Row1 = first.Row;
  r.Col1 = first.Col;
  r.Row2 = second.Row;
  r.Col2 = second.Col;
  // The check above makes both parts agree, so one flag test covers both.
  if (colMissing1 && colMissing2) {
    r.Col1 = 1;
    r.Col2 = DzvConsts::MaxColumn() + 1;
  }
  if (rowMissing1 && rowMissing2) {
    r.Row1 = 1;
    r.Row2 = DzvConsts::MaxRow() + 1;
  }
  return true;
}

TRangeTextResult ParseRangeText(ISheetLookup* workbook, UStringView text, int32_t defaultSheet) {
  TRangeTextResult r;
  // Core error 26 quotes the text as given.
  if (!TryParseRangeText(workbook, text, defaultSheet, r)) DzvRaiseCoreError(26, {UString(text)});
  return r;
}

}  // namespace dzv
