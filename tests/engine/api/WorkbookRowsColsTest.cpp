// Rows, columns, outline levels and merged cells through the workbook
// object, with what xlrd and openpyxl read of the saved files.

#include <gtest/gtest.h>

#include <string>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/RowColSize.h"

namespace dzv {
namespace {
namespace workbook_rows_cols_test {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPython;
using testing::RunPythonOnSaved;
using testing::TempDir;

// Callers need a workbook made by NewFile, because a bare TDzvSpreadsheet fails its calls with
// core error 2, as the checks further down show.
std::unique_ptr<TDzvSpreadsheet> NewBook(int32_t sheets = 1) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(sheets);
  return book;
}

// Overwriting is turned on before the save. The quoted path is returned so that it can go straight
// to RunPython and be read there as sys.argv[1].
std::string Save(TDzvSpreadsheet& book, const TempDir& dir, const std::string& name, TFileFormats format) {
  const auto path = dir / name;
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(path.string()), format, u'\t', nullptr);
  return testing::Quote(path);
}

// Renders a range as "top,left:bottom,right" in the book's 1-based numbers, so B2:D4 becomes
// "2,2:4,4". A null range becomes "null".
std::string RangeText(const TXlsCellRange& r) {
  if (r.IsNull()) return "null";
  return std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) + "," +
         std::to_string(r.Right);
}

// ---- rows and columns ----

TEST(WorkbookRows, HeightsAreClampedAndCustomAndXlrdReadsThem) {
  auto book = NewBook();
  EXPECT_EQ(book->GetRowHeight(7), 255);  // never touched: the sheet default
  EXPECT_TRUE(book->IsEmptyRow(7));
  EXPECT_TRUE(book->IsRowAutoHeight(7));
  book->SetRowHeight(2, 10000);
  book->SetRowHeight(3, 600);
  // The 10000 asked for is cut to 8192.
  EXPECT_EQ(book->GetRowHeight(2), 8192);
  EXPECT_EQ(book->GetRowHeight(3), 600);
  EXPECT_FALSE(book->IsRowAutoHeight(3));
  EXPECT_FALSE(book->IsEmptyRow(3));
  book->SetRowHidden(4, true);
  EXPECT_EQ(book->GetRowHeightHidden(4, true), 0);
  EXPECT_EQ(book->GetRowHeightHidden(4, false), 255);
  EXPECT_EQ(book->GetRowHeightOnSheet(1, 4, true), 0);
  // 0x1C0 keeps the bits 0x40, 0x80 and 0x100. The expected 0x140 is 0x40 | 0x100, with 0x80
  // clear.
  EXPECT_EQ(book->GetRowOptions(3) & 0x1C0, 0x140);  // custom height, and bit 8 on reading
  EXPECT_EQ(book->GetRowOptions(9), 0);

  TempDir dir;
  const std::string file = Save(*book, dir, "rows.xls", TFileFormats::Xls);
  // xlrd counts rows from 0, so its rows 1 to 3 are rows 2 to 4 here. Row 4 is hidden but was
  // never given a height, so it reads back as 255 with no height mismatch.
  const auto result = RunPython(dir, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
for r in (1, 2, 3):
    i = s.rowinfo_map[r]
    print(r, i.height, i.height_mismatch, i.hidden)
)", file);
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "1 8192 1 0\n2 600 1 0\n3 255 0 1\n");
}

TEST(WorkbookColumns, SettingTheCurrentWidthOrShowingMakesNoEntry) {
  auto book = NewBook();
  TSheet& sheet = book->Model().Sheet(0);
  const int32_t standard = book->GetColWidth(3);
  EXPECT_EQ(standard, book->GetDefaultColWidth());
  // Writing back the width the column already has creates no ColInfo entry. Showing a column that
  // is not hidden, two lines down, creates none either.
  book->SetColWidth(3, standard);
  EXPECT_TRUE(book->IsEmptyColumn(3));
  EXPECT_EQ(sheet.ColInfo.Count(), 0);
  book->SetColHidden(3, false);
  EXPECT_EQ(sheet.ColInfo.Count(), 0);
  // Hiding makes an entry with the default width, options hidden and custom.
  book->SetColHidden(3, true);
  EXPECT_FALSE(book->IsEmptyColumn(3));
  EXPECT_EQ(book->GetColOptions(3), 3);
  EXPECT_EQ(book->GetColWidth(3), standard);
  // With the second argument true, a hidden column measures 0. Once it is shown again, the same
  // call gives its stored width.
  EXPECT_EQ(book->GetColWidthHidden(3, true), 0);
  book->SetColHidden(3, false);
  EXPECT_EQ(book->GetColWidthHidden(3, true), standard);
  book->SetColWidth(5, 4000);
  EXPECT_EQ(book->GetColWidth(5), 4000);
  EXPECT_EQ(book->GetColWidthOnSheet(1, 5, false), 4000);
}

TEST(WorkbookColumns, CountWithFormatsTakesAFormattedEmptyColumn) {
  auto book = NewBook();
  // SetCellFromNumber takes 0-based row and column after the sheet index, so (0, 1) is B1. The
  // workbook calls around it are 1-based.
  book->Model().Sheet(0).Cells->SetCellFromNumber(0, 1, 0, 1.5);  // B1
  EXPECT_EQ(book->GetColCountOnSheet(1, false), 2);
  book->SetColFormat(6, 0, false);  // F
  EXPECT_EQ(book->GetColCountOnSheet(1, false), 2);
  // Only when formatted empty columns are counted does column F, which has a format but no cell,
  // raise the count from 2 to 6.
  EXPECT_EQ(book->GetColCountOnSheet(1, true), 6);
  EXPECT_EQ(book->GetColFormat(6), 0);
  // -1 means the column or row has no format of its own.
  EXPECT_EQ(book->GetColFormat(7), -1);
  EXPECT_EQ(book->GetRowFormat(1), -1);
  book->SetRowFormat(1, -1, false);  // a negative format on a missing row does nothing
  EXPECT_TRUE(book->IsEmptyRow(2));
}

TEST(WorkbookRowsCols, ChecksNameTheBadRowOrColumn) {
  auto book = NewBook();
  // Indices are 1-based, so lastRow and lastCol are the last valid row and column. Adding 1 gives
  // the first index out of range, and 0 is out of range too.
  const int32_t lastRow = DzvConsts::MaxRow() + 1, lastCol = DzvConsts::MaxColumn() + 1;
  EXPECT_EQ(CoreErrorOf([&] { book->GetRowHeight(0); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book->SetRowHeight(lastRow + 1, 300); }), 3);
  // Bad rows raise code 3 and bad columns code 4. A workbook with no file raises code 2 before any
  // index is checked.
  EXPECT_EQ(CoreErrorOf([&] { book->GetColWidth(lastCol + 1); }), 4);
  EXPECT_EQ(CoreErrorOf([&] { book->SetColWidthRange(1, 0, 300); }), 4);
  EXPECT_EQ(MessageOf([&] { book->GetRowHidden(0); }), u"Invalid row index: \"0\"");
  TDzvSpreadsheet empty;
  EXPECT_EQ(CoreErrorOf([&] { empty.GetColWidth(1); }), 2);
  EXPECT_EQ(CoreErrorOf([&] { empty.MergeCells(1, 1, 2, 2); }), 2);
}

TEST(WorkbookOutline, LevelsAreCheckedAndMarkTheGutterForRecomputation) {
  auto book = NewBook();
  EXPECT_EQ(MessageOf([&] { book->SetRowOutlineLevel(2, 8); }),
            u"Invalid value for parameter \"OutlineLevel\": 8 is not on the range 0 - 7");
  // A negative level is refused with code 5.
  EXPECT_EQ(CoreErrorOf([&] { book->SetColOutlineLevel(1, 2, -1); }), 5);
  TSheet& sheet = book->Model().Sheet(0);
  // Level 0 on a row without record makes none.
  book->SetRowOutlineLevel(3, 0);
  EXPECT_TRUE(book->IsEmptyRow(3));
  // The arguments are first row, last row and level, so rows 2 to 4 get level 2.
  book->SetRowOutlineLevel(2, 4, 2);
  book->SetColOutlineLevel(2, 3, 1);
  ASSERT_TRUE(sheet.SheetGlobals.Guts);
  EXPECT_TRUE(sheet.SheetGlobals.Guts->Recalc);
  EXPECT_EQ(book->GetRowOutlineLevel(3), 2);
  EXPECT_EQ(book->GetRowOutlineLevel(5), 0);
  EXPECT_EQ(book->GetColOutlineLevel(3), 1);
  book->SetRowOutlineLevel(4, 3, 5);  // last before first: nothing
  EXPECT_EQ(book->GetRowOutlineLevel(4), 2);

  TempDir dir;
  // Both xlrd maps are 0-based. Rows 1 to 3 there are book rows 2 to 4, and columns 1 and 2 are
  // book columns 2 and 3.
  const auto result = RunPython(dir, R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)
print([s.rowinfo_map[r].outline_level for r in (1, 2, 3)], [s.colinfo_map[c].outline_level for c in (1, 2)])
)", Save(*book, dir, "outline.xls", TFileFormats::Xls));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output, "[2, 2, 2] [1, 1]\n");
}

TEST(WorkbookColumns, CopyColInfoFromAnotherWorkbookClearsTheGaps) {
  auto source = NewBook();
  source->SetColWidth(2, 3000);
  source->SetColWidth(3, 3000);
  source->SetColHidden(5, true);
  auto dest = NewBook();
  dest->SetColWidth(13, 5000);  // inside the copied run, in a gap of the source
  dest->SetColWidth(20, 5000);  // after the run: kept
  // By the checks below, source columns 2, 3 and 5 arrive at 12, 13 and 15, ten columns on.
  // Destination columns 11 and 14 match source columns that have no entry, and both end up empty.
  // Column 20 lies outside the copied run and keeps its own width.
  dest->CopyColInfoFrom(source.get(), 1, 1, 11, 6);
  EXPECT_EQ(dest->GetColWidth(12), 3000);
  EXPECT_EQ(dest->GetColWidth(13), 3000);
  EXPECT_TRUE(dest->GetColHidden(15));
  EXPECT_TRUE(dest->IsEmptyColumn(14));
  EXPECT_TRUE(dest->IsEmptyColumn(11));
  EXPECT_EQ(dest->GetColWidth(20), 5000);
  // Columns 12 and 13 have equal settings and come back as one block. Column 15 is hidden and
  // forms a second block. Empty column 14 gives no block.
  const std::vector<TColumnBlock> blocks = dest->GetColInfoRange(1, 12, 15);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].FirstCol, 12);
  EXPECT_EQ(blocks[0].LastCol, 13);
  EXPECT_EQ(blocks[1].FirstCol, 15);
}

TEST(WorkbookRows, AutofitLeavesCustomRowsAloneUnlessAsked) {
  auto book = NewBook();
  book->Model().Sheet(0).Cells->SetCellFromString(1, 0, 0, u"text");  // A2
  book->SetRowHeight(2, 1000);
  // With the third argument false, row 2 keeps its custom 1000. With it true, on the next call,
  // row 2 is measured again and comes out below 400.
  book->AutofitRows(1, 5, false, false, 1, 0, 0, 0, 0, 1, -1);
  EXPECT_EQ(book->GetRowHeight(2), 1000);
  book->AutofitRows(1, 5, true, false, 1, 0, 0, 0, 0, 1, -1);
  EXPECT_LT(book->GetRowHeight(2), 400);
  EXPECT_FALSE(book->IsRowAutoHeight(2));  // without keep-automatic the row is custom
  book->SetRowAutoHeight(2, true);
  // With the fourth argument true, a row that was automatic stays automatic after the fit.
  book->AutofitRows(1, 5, false, true, 2, 0, 0, 0, 0, 1, -1);
  EXPECT_TRUE(book->IsRowAutoHeight(2));
}

TEST(WorkbookRows, RowColSizeAnswersThroughTheSlots) {
  auto book = NewBook();
  book->SetRowHeight(2, 500);
  book->SetColWidth(2, 4000);
  // The IRowColSize slots answer from the same sheet data as the workbook. A font width cached
  // through them is read back through the workbook.
  IRowColSize* sizes = book->GetRowColSize();
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->GetRowHeight(2, false), 500);
  EXPECT_EQ(sizes->GetColWidth(2, false), 4000);
  EXPECT_TRUE(sizes->IsEmptyRow(3));
  EXPECT_EQ(sizes->GetDefaultRowHeight(), 255);
  TCachedFontWidth cached;
  cached.FontName = u"Liberation Sans";
  cached.CharWidth96 = 7;
  sizes->SetCachedFontWidth(cached);
  EXPECT_EQ(book->GetCachedFontWidths().FontName, u"Liberation Sans");
}

// ---- merged cells ----

// Applying a number format to a row or a column changes only that part: the
// row's cells keep their bold font, and without the reset flag the stored
// cells of the column keep what they had.
TEST(WorkbookRowsCols, FormatApplyChangesOnlyTheMaskedParts) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat bold = book.GetFormat(0);
  bold.Font.Style = FsBold;
  // B2 gets a bold format. The other cells use -1, the default format.
  book.SetCellNumber(2, 2, 1.25, book.AddFormat(bold));
  book.SetCellNumber(2, 4, 2.5, -1);
  book.SetCellNumber(3, 2, 3.75, -1);
  book.SetCellNumber(6, 5, 4.5, -1);

  TDzvFormat percent = book.GetFormat(0);
  percent.Format = u"0.0%";
  TDzvApplyFormat apply;
  apply.NumberFormat = true;
  // Row 2 is applied with the reset flag, so D2 also gets the percent format. Column E is applied
  // without it, so the stored cell E6 stays General, as openpyxl reads.
  book.SetRowFormatApply(2, percent, apply, true);
  book.SetColFormatApply(5, percent, apply, false);
  EXPECT_EQ("0.0%", plat::ToUtf8(book.GetFormat(book.GetRowFormat(2)).Format));
  EXPECT_EQ("0.0%", plat::ToUtf8(book.GetFormat(book.GetColFormat(5)).Format));
  EXPECT_EQ(FsBold, book.GetFormat(book.GetCellFormat(2, 2)).Font.Style);

  TempDir dir;
  const auto result = RunPythonOnSaved(book, dir, "apply.xlsx", TFileFormats::Xlsx,
                                       "import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "for ref in ('B2', 'D2', 'B3', 'E6'):\n"
                                       "    c = ws[ref]\n"
                                       "    print(ref, c.number_format, c.font.b)\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "B2 0.0% True\n"
            "D2 0.0% False\n"
            "B3 General False\n"
            "E6 General False\n");
}

TEST(WorkbookMergedCells, TouchingRangesMergeIntoOneAndTheToolsAgree) {
  // Each pass gives the corners of the two ranges in a different order. Both orders must give the
  // same single merged range.
  for (const bool reversed : {false, true}) {
    auto book = NewBook();
    if (reversed) {
      book->MergeCells(3, 3, 2, 2);  // C3:B2
      book->MergeCells(4, 4, 3, 3);  // D4:C3
    } else {
      book->MergeCells(2, 2, 3, 3);  // B2:C3
      book->MergeCells(3, 3, 4, 4);  // C3:D4
    }
    EXPECT_EQ(book->GetCellMergedListCount(), 1);
    // B2:C3 and C3:D4 share C3, so they become one range B2:D4. The cells of that range that
    // belong to neither input are included as well.
    EXPECT_EQ(RangeText(book->GetMergedRange(1)), "2,2:4,4");
    EXPECT_EQ(RangeText(book->GetMergedCell(3, 4)), "2,2:4,4");
    // A cell outside every merged range comes back as a range of just itself.
    EXPECT_EQ(RangeText(book->GetMergedCell(5, 5)), "5,5:5,5");

    TempDir dir;
    const auto xlsx = RunPython(dir, R"(
import sys, openpyxl
print(sorted(str(r) for r in openpyxl.load_workbook(sys.argv[1]).active.merged_cells.ranges))
)", Save(*book, dir, "merged.xlsx", TFileFormats::Xlsx));
    ASSERT_EQ(xlsx.ExitCode, 0) << xlsx.Output;
    EXPECT_EQ(xlsx.Output, "['B2:D4']\n");
    const auto xls = RunPython(dir, R"(
import sys, xlrd
print(xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0).merged_cells)
)", Save(*book, dir, "merged.xls", TFileFormats::Xls));
    ASSERT_EQ(xls.ExitCode, 0) << xls.Output;
    // xlrd gives (first row, row after last, first column, column after last), counted from 0. So
    // (1, 4, 1, 4) is B2:D4.
    EXPECT_EQ(xls.Output, "[(1, 4, 1, 4)]\n");
  }
}

TEST(WorkbookMergedCells, UnmergeTakesOnlyExactBoundsAndTheWalkEnds) {
  auto book = NewBook();
  book->MergeCells(1, 1, 2, 2);
  book->MergeCells(5, 1, 6, 3);
  // This range only overlaps A1:B2 and does not match it exactly, so both merged ranges stay.
  book->UnMergeCells(1, 1, 2, 3);  // only overlaps A1:B2
  EXPECT_EQ(book->GetCellMergedListCount(), 2);
  int32_t position = 0;
  std::string seen;
  // GetNextMergedRange moves position forward and returns a null range once every range has been
  // given. At that point position stays at the count of ranges, here 2.
  for (TXlsCellRange r = book->GetNextMergedRange(position); !r.IsNull(); r = book->GetNextMergedRange(position))
    seen += RangeText(r) + " ";
  EXPECT_EQ(seen, "1,1:2,2 5,1:6,3 ");
  EXPECT_EQ(position, 2);
  EXPECT_TRUE(book->GetNextMergedRange(position).IsNull());
  EXPECT_EQ(position, 2);
  EXPECT_EQ(MessageOf([&] { book->GetMergedRange(3); }),
            u"Invalid value for parameter \"CellMergedIndex\": 3 is not on the range 1 - 2");
  // The corners are given in reverse order but enclose exactly A1:B2, so that range is removed.
  book->UnMergeCells(2, 2, 1, 1);
  book->UnmergeAllInRange(6, 3, 0, 3, 6);  // touches C6 of A5:C6
  EXPECT_EQ(book->GetCellMergedListCount(), 0);
  // GetMergedRange on an empty list raises code 6.
  EXPECT_EQ(CoreErrorOf([&] { book->GetMergedRange(1); }), 6);
}

}  // namespace workbook_rows_cols_test
}  // namespace
}  // namespace dzv
