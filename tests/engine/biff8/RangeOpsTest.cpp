// Range operations on the cell table: inserted, copied, deleted, moved and
// cleared cells, their row records and the formulas that follow them.
#include <gtest/gtest.h>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DzvConsts.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokensToText.h"

namespace dzv::biff8test {
namespace {
namespace range_ops_test {

// One sheet's globals: texts go to the book's own string table.
class TRangeBook final : public dzvtest::TTestWorkbook, public ICellTableGlobals {
 public:
  // The table gets this object as its globals, so string cells use SST and formulas are read
  // against this workbook.
  TRangeBook() : Table(this, false, nullptr, nullptr) {}
  TFontWorkbook Fonts;
  TSST SST;
  TCellList Table;

  IWorkbookApi* GetWorkbookApi() override { return &Fonts; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return false; }
  IFormulaWorkbook* GetFormulaWorkbook() override { return this; }
  IFormulaGlobals* GetFormulaGlobals() override { return nullptr; }

  void Put(int32_t row, int32_t col, double value, int32_t xf = 0) {
    Table.SetCellValue(row, col, TCellValue::FromNumber(value), xf);
  }
  void PutFormula(int32_t row, int32_t col, const plat::UString& text) {
    Table.SetCellValue(row, col, TCellValue::FromFormula(TFormula::Create(text)), -1);
  }
  // The number at (row, col); -1 for an empty cell, -2 for a blank.
  double At(int32_t row, int32_t col) const {
    const TCell c = Table.GetCell(row, col);
    if (c.IsNil()) return -1;
    if (c.IsBlank()) return -2;
    TCellValue v;
    int32_t xf;
    Table.GetValueAndXF(row, col, -1, v, xf);
    // -3 marks a cell that holds a value other than a number, such as a string, so it can't be
    // mistaken for the empty or blank markers.
    return v.IsNumber() ? v.GetAsNumber() : -3;
  }
  plat::UString FormulaText(int32_t row, int32_t col) {
    TFormulaRecord* f = Table.GetFormula(row, col);
    if (f == nullptr) return u"(none)";
    // The record's stored position must match where it was found, so an operation that relocates a
    // formula has to update Row and Col as well.
    EXPECT_EQ(row, f->Row);
    EXPECT_EQ(col, f->Col);
    // The tokens are rendered relative to the record's own cell, so relative references show where
    // the formula now sits.
    return GetFormulaText(*f->Tokens, f->Row, f->Col, 0, &Table);
  }
};

// The context of an operation on sheet 0 of one workbook.
TSheetInfo OwnSheet() {
  TSheetInfo info;
  // All three sheet indices are 0, so source, destination and insertion are the same sheet.
  info.InsSheet = info.SourceSheet = info.DestSheet = 0;
  return info;
}

// The range spans every column, so operations on it count as whole rows and carry row records
// along, as the height checks below show.
TXlsCellRange Rows(int32_t top, int32_t bottom) { return TXlsCellRange::Create(top, 0, bottom, DzvConsts::MaxColumn()); }

// Rows 0..count-1 hold their index in column 0 and a row height of 300 + index.
void FillRows(TRangeBook& book, int32_t count) {
  for (int32_t r = 0; r < count; ++r) {
    book.Put(r, 0, r);
    // Distinct heights let the tests see which row record ended up on which row.
    book.Table.SetRowHeight(r, 300 + r);
  }
}

TEST(RangeOps, TwoCopiesOfFullRowsGoInWithTheirRowRecords) {
  TRangeBook book;
  FillRows(book, 6);
  TSheetInfo info = OwnSheet();
  // Rows 3..4 go in twice at row 1. Rows 1..4 become 3,4,3,4 and the old rows 1..5 shift down four
  // to rows 5..9, so Count grows from 6 to 10 and each copy carries its source's height.
  book.Table.InsertAndCopyRange(Rows(3, 4), 0, 1, 0, 2, 0, 0, &info);
  const double values[] = {0, 3, 4, 3, 4, 1, 2, 3, 4, 5};
  const int32_t heights[] = {300, 303, 304, 303, 304, 301, 302, 303, 304, 305};
  ASSERT_EQ(10, book.Table.Count());
  for (int32_t r = 0; r < 10; ++r) {
    EXPECT_EQ(values[r], book.At(r, 0)) << r;
    EXPECT_EQ(heights[r], book.Table.GetRowHeight(r, false)) << r;
  }
}

TEST(RangeOps, InsertForSomeColumnsMovesOnlyThoseAndKeepsRowHeights) {
  TRangeBook book;
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 8; ++c) book.Put(r, c, r * 10 + c);
    book.Table.SetRowHeight(r, 400 + r);
  }
  TSheetInfo info = OwnSheet();
  // One empty row (copy mode 2) for columns 2..5 at row 1.
  book.Table.InsertAndCopyRange(TXlsCellRange::Create(1, 2, 1, 5), 0, 1, 2, 1, 0, 2, &info);
  for (int32_t c = 0; c < 8; ++c) {
    const bool inside = c >= 2 && c <= 5;
    EXPECT_EQ(c, book.At(0, c));
    // Inside columns 2..5 the old rows 1..2 shift down one, leaving row 1 empty; outside them the
    // cells stay put and row 3 stays empty.
    EXPECT_EQ(inside ? -1 : 10 + c, book.At(1, c)) << c;
    EXPECT_EQ(inside ? 10 + c : 20 + c, book.At(2, c)) << c;
    EXPECT_EQ(inside ? 20 + c : -1, book.At(3, c)) << c;
  }
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(400 + r, book.Table.GetRowHeight(r, false));
  // Row 3 had no height set, and it reports 255; the insertion gave it no row record copied from
  // another row.
  EXPECT_EQ(255, book.Table.GetRowHeight(3, false));
}

TEST(RangeOps, CopyModesChooseWhatIsCopied) {
  struct TCase {
    int32_t Mode;
    double Number;   // what the copy of the number cell is
    bool Formula;    // whether the formula is copied
  };
  // Modes 0 and 4 copy the number and the formula. Modes 1 and 3 copy only the formula. Mode 2
  // copies nothing. Mode 5 leaves a blank with the source's format.
  const TCase cases[] = {{0, 7, true}, {4, 7, true}, {1, -1, true}, {3, -1, true}, {2, -1, false}, {5, -2, false}};
  for (const TCase& t : cases) {
    TRangeBook book;
    book.Put(0, 0, 7, 12);
    book.PutFormula(0, 1, u"=A1*2");
    TSheetInfo info = OwnSheet();
    book.Table.InsertAndCopyRange(Rows(0, 0), 0, 1, 0, 1, 0, t.Mode, &info);
    EXPECT_EQ(t.Number, book.At(1, 0)) << t.Mode;
    // XF 12 is checked only where a cell exists, which includes mode 5's blank.
    if (t.Number != -1) {
      EXPECT_EQ(12, book.Table.GetCell(1, 0).GetXF()) << t.Mode;
    }
    // The copy lands one row down, so the relative A1 becomes A2.
    EXPECT_EQ(t.Formula ? u"=A2*2" : u"(none)", book.FormulaText(1, 1)) << t.Mode;
    // The source row stays as it was.
    EXPECT_EQ(7, book.At(0, 0));
    EXPECT_EQ(u"=A1*2", book.FormulaText(0, 1));
  }
}

TEST(RangeOps, CopyModeTwoInsertsEmptyRowsAndFormulasFollow) {
  TRangeBook book;
  FillRows(book, 3);
  book.PutFormula(2, 1, u"=A1+A3+SUM(A1:A3)");
  TSheetInfo info = OwnSheet();
  // Two empty rows go in at row 1, and the old rows 1..2 shift to 3..4. The formula moves from row
  // 2 to row 4. A1 is above the insertion and stays; A3 becomes A5, and SUM(A1:A3) stretches to
  // A1:A5.
  book.Table.InsertAndCopyRange(Rows(1, 1), 0, 1, 0, 2, 0, 2, &info);
  EXPECT_EQ(0, book.At(0, 0));
  EXPECT_EQ(-1, book.At(1, 0));
  EXPECT_EQ(-1, book.At(2, 0));
  EXPECT_EQ(1, book.At(3, 0));
  EXPECT_EQ(2, book.At(4, 0));
  EXPECT_EQ(u"=A1+A5+SUM(A1:A5)", book.FormulaText(4, 1));
  // The cache still holds one formula, so the moved formula was not also left at its old place.
  EXPECT_EQ(1, book.Table.FormulaCache().Count());
}

TEST(RangeOps, CopiedColumnsGoRightOfTheSource) {
  TRangeBook book;
  for (int32_t c = 0; c < 3; ++c) book.Put(0, c, c);
  TSheetInfo info = OwnSheet();
  // One copy of column B inserted at column B for rows 0..1.
  book.Table.InsertAndCopyRange(TXlsCellRange::Create(0, 1, 1, 1), 0, 0, 1, 0, 1, 0, &info);
  // Row 0 ends as 0,1,1,2: the copy of B sits in column C and the old C moves to D. Row 1 of
  // column B was empty, so its copy is empty too.
  EXPECT_EQ(0, book.At(0, 0));
  EXPECT_EQ(1, book.At(0, 1));
  EXPECT_EQ(1, book.At(0, 2));
  EXPECT_EQ(2, book.At(0, 3));
  EXPECT_EQ(-1, book.At(1, 2));
}

TEST(RangeOps, DeletingRows) {
  TRangeBook book;
  FillRows(book, 6);
  for (int32_t r = 0; r < 6; ++r) book.Put(r, 1, 100 + r);
  book.PutFormula(5, 2, u"=A6+B6");
  TSheetInfo info = OwnSheet();
  // Full width: rows 1..2 go, the rest moves up with its row records.
  book.Table.DeleteRange(Rows(1, 2), 1, &info, 0);
  ASSERT_EQ(4, book.Table.Count());
  EXPECT_EQ(3, book.At(1, 0));
  // Height 303 moves up with row 3 to row 1.
  EXPECT_EQ(303, book.Table.GetRowHeight(1, false));
  // The formula moves from row 5 to row 3, and both references drop by two rows.
  EXPECT_EQ(u"=A4+B4", book.FormulaText(3, 2));
  // Partial: only column A of row 0 goes and column A moves up.
  book.Table.DeleteRange(TXlsCellRange::Create(0, 0, 0, 0), 1, &info, 0);
  // Column A's rows 0..3 go from 0,3,4,5 to 3,4,5,empty, while column B keeps 100,103,104,105.
  EXPECT_EQ(3, book.At(0, 0));
  EXPECT_EQ(100, book.At(0, 1));
  EXPECT_EQ(5, book.At(2, 0));
  EXPECT_EQ(-1, book.At(3, 0));
  EXPECT_EQ(105, book.At(3, 1));
  // Only column A shifted, so A4 becomes A3 and B4 stays.
  EXPECT_EQ(u"=A3+B4", book.FormulaText(3, 2));
}

TEST(RangeOps, OutlineLevelAboveDeletedRowsFollowsTheShallowest) {
  TRangeBook book;
  FillRows(book, 4);
  book.Table.EnsureRowRecord(0).SetOutlineLevel(3);
  book.Table.EnsureRowRecord(1).SetOutlineLevel(2);
  book.Table.EnsureRowRecord(2).SetOutlineLevel(1);
  TSheetInfo info = OwnSheet();
  book.Table.DeleteRange(Rows(1, 2), 1, &info, 0);
  // Row 0 started at level 3 and ends at 1, the shallowest of the levels 3, 2 and 1 held by it and
  // the deleted rows.
  EXPECT_EQ(1, book.Table.GetRowList(0)->RowRecord->GetOutlineLevel());
}

TEST(RangeOps, MovingOneRowDownOntoItselfMovesEachCellOnce) {
  TRangeBook book;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) book.Put(r, c, r * 10 + c);
  book.PutFormula(0, 1, u"=A1+C3");
  TSheetInfo info = OwnSheet();
  // Columns A..B of rows 0..2 move down one row. Column C is outside the range and keeps its
  // values, so C1 stays 2 and C3 stays 22.
  book.Table.MoveRange(TXlsCellRange::Create(0, 0, 2, 1), 1, true, &info, 0);
  for (int32_t c = 0; c < 2; ++c) EXPECT_EQ(-1, book.At(0, c));
  EXPECT_EQ(2, book.At(0, 2));
  EXPECT_EQ(10, book.At(2, 0));
  EXPECT_EQ(20, book.At(3, 0));
  EXPECT_EQ(21, book.At(3, 1));
  EXPECT_EQ(22, book.At(2, 2));
  // The formula moves with its cell to B2. A1 lies inside the moved range and becomes A2; C3 lies
  // outside and stays.
  EXPECT_EQ(u"=A2+C3", book.FormulaText(1, 1));
  int32_t cells = 0;
  for (int32_t r = 0; r < book.Table.Count(); ++r)
    if (const auto* list = book.Table.GetRow(r)) cells += list->Count();
  // Nine cells went in and nine remain, so overlapping source and destination neither duplicated
  // nor lost a cell.
  EXPECT_EQ(9, cells);
}

TEST(RangeOps, MovingSidewaysOverlapsAndOverwrites) {
  TRangeBook book;
  for (int32_t c = 0; c < 5; ++c) book.Put(0, c, c);
  TSheetInfo info = OwnSheet();
  // The values 1 and 2 move right one column, overwriting the old 2 and 3. The old 3 is lost,
  // column 1 empties and column 4 is untouched.
  book.Table.MoveRange(TXlsCellRange::Create(0, 1, 0, 2), 0, true, &info, 2);
  const double expected[] = {0, -1, 1, 2, 4};
  for (int32_t c = 0; c < 5; ++c) EXPECT_EQ(expected[c], book.At(0, c)) << c;
}

TEST(RangeOps, MovingWholeRowsDownLeavesTheSourceRowsEmpty) {
  TRangeBook book;
  FillRows(book, 3);
  TSheetInfo info = OwnSheet();
  book.Table.MoveRange(Rows(0, 1), 2, true, &info, 0);
  // Rows 0..1 move down two. The old row 2, holding 2, is overwritten, and the sheet grows to four
  // rows.
  ASSERT_EQ(4, book.Table.Count());
  EXPECT_NE(nullptr, book.Table.GetRow(0));
  // Row 0 keeps a row list, but it holds no cells.
  EXPECT_EQ(0, book.Table.GetRow(0)->Count());
  EXPECT_EQ(-1, book.At(1, 0));
  EXPECT_EQ(0, book.At(2, 0));
  EXPECT_EQ(1, book.At(3, 0));
  // Row 1's height of 301 travels with its cell to row 3.
  EXPECT_EQ(301, book.Table.GetRowHeight(3, false));
}

TEST(RangeOps, ClearsOfValuesFormatsAndEverything) {
  TRangeBook book;
  book.Put(0, 0, 1, 5);
  book.PutFormula(0, 1, u"=A1");
  book.Table.SetCellValue(0, 2, TCellValue::FromString(u"x"), 6);
  book.Table.SetCellValue(0, 3, TCellValue(), 7);
  const TXlsCellRange all = TXlsCellRange::Create(0, 0, 0, 3);
  book.Table.ClearRangeValues(all);
  // Clearing values leaves every cell, the string and the blank included, as a blank that keeps
  // its format.
  for (int32_t c = 0; c < 4; ++c) EXPECT_TRUE(book.Table.GetCell(0, c).IsBlank()) << c;
  EXPECT_EQ(5, book.Table.GetCell(0, 0).GetXF());
  EXPECT_EQ(0, book.Table.FormulaCache().Count());
  book.Put(0, 1, 3, 9);
  book.Table.ClearRangeFormats(all);
  // Clearing formats removes the blank entirely but keeps the number, resetting its XF to 0.
  EXPECT_EQ(-1, book.At(0, 0));
  EXPECT_EQ(3, book.At(0, 1));
  EXPECT_EQ(0, book.Table.GetCell(0, 1).GetXF());
  book.Table.ClearRange(all);
  // A full clear leaves the row list in place with no cells in it.
  EXPECT_EQ(0, book.Table.GetRow(0)->Count());
}

TEST(RangeOps, InsertingPastTheLastRowRaises49AndKeepsWhatMoved) {
  SetFileFormatMode(1);
  {
    TRangeBook book;
    book.Put(0, 0, 1);
    book.Put(DzvConsts::MaxRow() - 1, 0, 2);
    TSheetInfo info = OwnSheet();
    // Two copies of row 0: the first fits, the second would push row 65535 off.
    EXPECT_EQ(49, XlsMessageOf([&] { book.Table.InsertAndCopyRange(Rows(0, 0), 0, 0, 0, 2, 0, 0, &info); }));
    EXPECT_EQ(DzvConsts::MaxRow() + 1, book.Table.Count());
    EXPECT_EQ(1, book.At(0, 0));
    EXPECT_EQ(1, book.At(1, 0));
    EXPECT_EQ(2, book.At(DzvConsts::MaxRow(), 0));
  }
  SetFileFormatMode(0);
}

TEST(RangeOps, ShiftedColumnsPastTheLastRaise50) {
  SetFileFormatMode(1);
  {
    TRangeBook book;
    book.Put(0, DzvConsts::MaxColumn(), 1);
    TSheetInfo info = OwnSheet();
    // Inserting one column shifts the cell in the last column past the limit, which raises 50.
    EXPECT_EQ(50, XlsMessageOf(
                      [&] { book.Table.InsertAndCopyRange(TXlsCellRange::Create(0, 0, 0, 0), 0, 0, 0, 0, 1, 2, &info); }));
  }
  SetFileFormatMode(0);
}

TEST(RangeOps, CopyCellBetweenWorkbooksTranslatesTheFormatAndTheText) {
  TRangeBook source, dest;
  source.Table.SetCellValue(2, 3, TCellValue::FromString(u"moved text"), 4);
  source.Put(2, 4, 8, 5);
  dest.Put(0, 0, 99, 1);
  // Two workbooks: the copy context names two different globals.
  TWorkbookGlobals sourceGlobals(nullptr), destGlobals(nullptr);
  TSheetInfo info;
  info.SourceGlobals = &sourceGlobals;
  info.DestGlobals = &destGlobals;
  auto translate = [](int32_t xf) { return xf + 100; };
  // The source's XF 4 is translated to 104, and the text gets its own entry in the destination's
  // string table. Each table then counts one reference.
  dest.Table.CopyCell(source.Table, 2, 3, 0, 0, 0, info, translate);
  EXPECT_EQ(104, dest.Table.GetCell(0, 0).GetXF());
  ASSERT_EQ(1, dest.SST.Count());
  EXPECT_EQ(1, dest.SST.Entry(0)->RefCount);
  EXPECT_EQ(1, source.SST.Entry(0)->RefCount);
  // Formats only: the destination keeps its value, a missing one becomes a blank.
  dest.Table.CopyCell(source.Table, 2, 4, 0, 0, 5, info, translate);
  EXPECT_EQ(105, dest.Table.GetCell(0, 0).GetXF());
  EXPECT_EQ(u"moved text", dest.SST.Entry(0)->Str.Text());
  // The source cell (9,9) is empty, so formats-only mode writes a blank; its XF of 100 is the
  // translation of 0.
  dest.Table.CopyCell(source.Table, 9, 9, 1, 1, 5, info, translate);
  EXPECT_TRUE(dest.Table.GetCell(1, 1).IsBlank());
  EXPECT_EQ(100, dest.Table.GetCell(1, 1).GetXF());
  // An empty source deletes the destination; mode 2 does nothing.
  dest.Table.CopyCell(source.Table, 9, 9, 0, 0, 2, info, translate);
  EXPECT_TRUE(dest.Table.GetCell(0, 0).HasData());
  dest.Table.CopyCell(source.Table, 9, 9, 0, 0, 0, info, translate);
  EXPECT_FALSE(dest.Table.GetCell(0, 0).HasData());
}

}  // namespace range_ops_test
}  // namespace
}  // namespace dzv::biff8test
