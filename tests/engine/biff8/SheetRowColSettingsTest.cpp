// Row, column, merged-cell, scroll, printer and protection settings set
// through the sheet: what xlrd reads from the saved file, what our loader
// reads back, and the defaults and edge cases of each.

#include <gtest/gtest.h>

#include "engine/biff8/XlsTestBook.h"

namespace dzv::biff8test {
namespace {
namespace sheet_row_col_settings_test {

// Row 2 and 3 info, default row height and hidden flag, column 2,
// merged cells, first visible cells of WINDOW2 and the PANE, of sheet 3.
std::string Xlrd(const fs::path& file) {
  return XlrdPrint(file,
                   "s = b.sheet_by_index(3)\n"
                   "r, c = s.rowinfo_map, s.colinfo_map\n"
                   "print(r[2].height, r[2].has_default_height, r[3].hidden, s.default_row_height,\n"
                   "      s.default_row_hidden, c[2].width, c[2].hidden, sorted(s.merged_cells),\n"
                   "      s.first_visible_rowx, s.first_visible_colx, s.horz_split_first_visible,\n"
                   "      s.vert_split_first_visible)");
}

// The row and column setters are checked first through the sheet's getters, then the same sheet is
// checked after saving, both in xlrd and in our own loader.
TEST(SheetRowColSettings, SavedRowsColumnsMergesAndPanesReadBackInXlrd) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TWorkbook& b = book.Book;
  b.InsertSheets(-1, nullptr, 1, 3);
  TSheet& s = b.Sheet(3);
  s.SetDefaultRowHeight(300);
  // Row 40 has no row record, so its height is the sheet default just set.
  EXPECT_EQ(300, s.GetRowHeight(40, false));  // no row record: the default
  s.SetRowHeight(2, 600);
  s.SetRowHidden(3, true);
  EXPECT_TRUE(s.GetRowHidden(3));
  // With true, a hidden row measures 0; with false it keeps its default height of 300.
  EXPECT_EQ(0, s.GetRowHeight(3, true));
  EXPECT_EQ(300, s.GetRowHeight(3, false));
  // Rows 0 to 3 add up to 300 + 300 + 600 + 0 = 1200 (row 3 is hidden), times 255 gives 306000.
  // Swapping the bounds gives the negative sum, and equal bounds give 0.
  EXPECT_EQ((300 + 300 + 600 + 0) * 255, s.SumRowHeights(0, 4));
  EXPECT_EQ(-(300 + 300 + 600 + 0) * 255, s.SumRowHeights(4, 0));
  EXPECT_EQ(0, s.SumRowHeights(2, 2));
  s.SetColWidth(2, 3000);
  s.SetColWidth(2, 3000);  // unchanged: nothing
  EXPECT_EQ(3000, s.GetColWidth(2, false));
  s.SetColHiddenRange(2, 2, true);
  EXPECT_EQ(0, s.GetColWidth(2, true));
  EXPECT_EQ(3000, s.GetColWidth(2, false));
  // The last cell format of the loaded file; the assert makes sure it is not index 0.
  const int32_t xf = b.Globals->CellXFs.Count() - 1;  // a cell format of the file
  ASSERT_LT(0, xf);
  s.SetColFormat(5, xf, false);
  EXPECT_EQ(xf, s.GetColFormat(5));
  s.MergeCells(6, 4, 5, 3);  // corners in any order
  // Any cell inside the merge, here (6, 3), finds the whole normalized range.
  EXPECT_EQ(TXlsCellRange::Create(5, 3, 6, 4), s.GetMergedRange(6, 3));
  EXPECT_EQ(TXlsCellRange::Create(5, 3, 6, 4), s.GetMergedByIndex(0));
  s.MergeCells(8, 0, 9, 1);
  // Unmerging with the corners swapped still removes the second merge and leaves only the first.
  s.UnmergeCells(9, 1, 8, 0);
  EXPECT_EQ(1, s.GetMergedCount());
  s.FreezePanes(2, 1);
  s.SetScrollPosition(3, 0, 0);
  s.SetScrollPosition(0, 20, 7);
  s.SetScrollPosition(1, 0, 9);  // top right: the PANE's column
  // With a split on both axes the active pane is 0.
  EXPECT_EQ(0, s.GetActivePane());
  int32_t row = 0, col = 0;
  // Pane 0 set the PANE's row to 20 and its column to 7, and pane 1 then replaced that column with
  // 9. Pane 3 set WINDOW2's row and column to 0.
  s.GetScrollPosition(2, row, col);  // bottom left: the PANE's row, WINDOW2's column
  EXPECT_EQ(20, row);
  EXPECT_EQ(0, col);

  TempFolder folder;
  const plat::TBytes saved = book.Save();
  const fs::path ours = folder.File("rows.xls");
  plat::TMemoryStream(saved).SaveToFile(ours);
  // Reading left to right: height 600, not the default height, row 3 hidden, default height 300,
  // not hidden by default, column width 3000, column hidden. The merge is rows 5 to 6 and columns
  // 3 to 4, with exclusive ends as xlrd gives them. WINDOW2's first visible cell is 0 0, and the
  // PANE's is 20 9.
  EXPECT_EQ("600 0 1 300 0 3000 1 [(5, 7, 3, 5)] 0 0 20 9\n", Xlrd(ours));

  TXlsTestBook again(saved);
  TSheet& read = again.Book.Sheet(3);
  EXPECT_EQ(600, read.GetRowHeight(2, false));
  EXPECT_EQ(300, read.GetDefaultRowHeight());
  EXPECT_TRUE(read.GetColHidden(2));
  EXPECT_EQ(xf, read.GetColFormat(5));
  EXPECT_EQ(1, read.GetMergedCount());
  // After reloading, pane 0 reports the PANE's row 20 and its last column 9.
  read.GetScrollPosition(0, row, col);
  EXPECT_EQ(20, row);
  EXPECT_EQ(9, col);
  // Unfreezing leaves a single pane, which reports as pane 3.
  read.FreezePanes(0, 0);
  EXPECT_EQ(3, read.GetActivePane());
}

TEST(SheetRowColSettings, DefaultRowHeightWithoutRecordAndHiddenRows) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TSheet& s = book.Book.Sheet(0);
  // Without the default row height record the sheet falls back to 255 with no flags.
  s.SheetGlobals.DefaultRowHeight.reset();
  EXPECT_EQ(255, s.GetDefaultRowHeight());
  EXPECT_EQ(0, s.GetDefaultRowFlags());
  EXPECT_EQ(255, s.GetDefaultRowHeightEx(false));
  s.SetDefaultRowFlags(0x0002);  // rows hidden by default
  // Setting the flags creates the record again.
  ASSERT_NE(nullptr, s.SheetGlobals.DefaultRowHeight);
  // Flag 0x0002 hides rows by default, so with true the height is 0 while the stored height stays
  // 255.
  EXPECT_EQ(0, s.GetDefaultRowHeightEx(true));
  EXPECT_EQ(255, s.GetDefaultRowHeight());
  EXPECT_EQ(0x0002, s.GetDefaultRowFlags());
}

TEST(SheetRowColSettings, RowAndColumnFormatsWithReset) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TWorkbook& b = book.Book;
  b.InsertSheets(-1, nullptr, 1, 3);
  TSheet& s = b.Sheet(3);
  TCellList& cells = *s.Cells;
  // A negative XF on a missing row does nothing; on an existing row it is 0.
  s.SetRowFormat(10, -1, false);
  EXPECT_FALSE(cells.HasRowRecord(10));
  EXPECT_EQ(-1, s.GetRowFormat(10));
  s.SetRowHeight(11, 400);
  // Row 11 already has a record from its height, so the negative format becomes 0.
  s.SetRowFormat(11, -1, false);
  EXPECT_EQ(0, s.GetRowFormat(11));

  s.SetColFormat(2, 16, false);
  cells.SetCellFromNumber(1, 1, 15, 1.0);
  cells.SetCellValue(1, 2, TCellValue(), 15);  // a blank
  cells.SetCellValue(1, 3, TCellValue(), 15);  // a blank under another column format
  // With reset, each cell in row 1 takes format 16. The blank in column 2 now matches its column's
  // format 16 and is dropped, while the blank under column 3 is kept with format 16.
  s.SetRowFormat(1, 16, true);
  EXPECT_EQ(16, s.GetRowFormat(1));
  EXPECT_EQ(16, cells.GetCell(1, 1).GetXF());
  EXPECT_TRUE(cells.GetCell(1, 2).IsNil());  // showed its column's format: gone
  EXPECT_EQ(16, cells.GetCell(1, 3).GetXF());

  // A negative column format makes no COLINFO; with reset the column's cells
  // take the format.
  s.SetColFormat(7, -1, false);
  EXPECT_FALSE(s.HasColInfo(7));
  EXPECT_EQ(-1, s.GetColFormat(7));
  cells.SetCellFromNumber(0, 7, 15, 1.0);
  cells.SetCellFromNumber(5, 7, 15, 2.0);
  cells.SetCellFromNumber(5, 8, 15, 3.0);
  // With reset, only column 7's cells take format 18; column 8 keeps 15.
  s.SetColFormat(7, 18, true);
  EXPECT_EQ(18, s.GetColFormat(7));
  EXPECT_EQ(18, cells.GetCell(0, 7).GetXF());
  EXPECT_EQ(18, cells.GetCell(5, 7).GetXF());
  EXPECT_EQ(15, cells.GetCell(5, 8).GetXF());
}

TEST(SheetRowColSettings, ColumnOutlineCollapse) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TSheet& s = book.Book.Sheet(0);
  struct Case {
    int32_t colLevel, level;
    bool collapse;
    int32_t mode, startOptions, expectedOptions;
  };
  // The outline level goes into bits 8 to 10 of the options, and the check masks out 0x0702. In
  // the first case, level 2 collapsed at level 2 in mode 1 starts at 0 and ends at 0x1001: the
  // hidden bit plus the mark.
  const Case cases[] = {
      {2, 2, true, 1, 0x0000, 0x1001},  // hidden, collapsed mark set
      {2, 2, true, 2, 0x1000, 0x0001},  // hidden, mark cleared
      {2, 2, false, 1, 0x0000, 0x0001},  // hidden, mark untouched
      {1, 2, true, 1, 0x0001, 0x1000},   // one below: shown and marked
      {1, 3, true, 1, 0x1001, 0x0000},   // further below: shown, mark cleared
      {0, 2, true, 1, 0x0001, 0x0001},   // no level: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.colLevel << " " << c.level << " " << c.mode);
    s.SetColOptions(9, c.startOptions | (c.colLevel << 8));
    s.CollapseColOutline(9, c.level, c.collapse, c.mode);
    EXPECT_EQ(c.expectedOptions, s.GetColOptions(9) & ~0x0702);
    // Collapsing never changes the column's own outline level.
    EXPECT_EQ(c.colLevel, s.GetColOutlineLevel(9));
  }
}

TEST(SheetRowColSettings, PrinterSettingsAndProtectionReadBack) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TWorkbook& b = book.Book;
  b.InsertSheets(-1, nullptr, 2, 3);
  TSheet& s = b.Sheet(3);
  // With no setup record, the sheet reads as portrait; setting landscape makes the getter true.
  s.PageSetup.Setup.reset();
  EXPECT_FALSE(s.GetPrintLandscape());
  s.SetPrintLandscape(true);
  EXPECT_TRUE(s.GetPrintLandscape());
  // 9000 bytes is more than the 8224 bytes a BIFF8 record body holds, so the driver data must come
  // back whole across more than one record.
  plat::TBytes driver(9000);
  for (size_t i = 0; i < driver.size(); ++i) driver[i] = static_cast<uint8_t>(i * 7);
  s.SetPrinterDriverSettings(driver);
  // Driver data clears the no-printer-data option.
  EXPECT_EQ(0, s.GetPrintOptions() & TSetupRecord::NoPrinterData);
  EXPECT_EQ(driver, s.GetPrinterDriverSettings());
  s.SetDefaultPrinterResolution();
  TSheetProtectionOptions protection;
  // Flags 0, 3, 6, 9, 12 and 15 are set and the rest stay false, so the read-back check sees both
  // values.
  for (int i = 0; i < 16; i += 3) protection.Flags[i] = true;
  s.SetProtectionOptions(protection);

  TSheet& cleared = b.Sheet(4);
  cleared.SetPrinterDriverSettings(driver);
  // Clearing drops the driver record and sets the no-printer-data option again. Setting empty
  // bytes then drops it the same way.
  cleared.ClearPrinterDriverSettings();
  EXPECT_EQ(nullptr, cleared.PageSetup.Pls);
  EXPECT_NE(0, cleared.GetPrintOptions() & TSetupRecord::NoPrinterData);
  cleared.SetPrinterDriverSettings(driver);
  cleared.SetPrinterDriverSettings(plat::TBytes());
  EXPECT_EQ(nullptr, cleared.PageSetup.Pls);

  TXlsTestBook again(book.Save());
  TSheet& read = again.Book.Sheet(3);
  EXPECT_TRUE(read.GetPrintLandscape());
  EXPECT_EQ(driver, read.GetPrinterDriverSettings());
  // These are the values SetDefaultPrinterResolution wrote: paper size 1 and 600 by 600.
  EXPECT_EQ(1, read.PageSetup.Setup->GetPaperSize());
  EXPECT_EQ(600, read.PageSetup.Setup->GetPrintXResolution());
  EXPECT_EQ(600, read.PageSetup.Setup->GetPrintYResolution());
  const TSheetProtectionOptions back = read.GetProtectionOptions();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(protection.Flags[i], back.Flags[i]) << i;
  // The cleared sheet saves no driver data.
  EXPECT_TRUE(again.Book.Sheet(4).GetPrinterDriverSettings().empty());
}

TEST(SheetRowColSettings, PageSetupAndFilterOfViewsAndObjects) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TSheet& s = book.Book.Sheet(0);
  const TViewGuid sheetView{};
  EXPECT_EQ(&s.PageSetup, s.GetPageSetupForView(sheetView));
  EXPECT_EQ(&s.SortAndFilter.AutoFilter, s.GetAutoFilterForView(sheetView));
  plat::TBytes body(64, 0);
  // The view's GUID is taken from the first 16 bytes of this body, which are filled with distinct
  // values.
  for (int i = 0; i < 16; ++i) body[i] = static_cast<uint8_t>(0x30 + i);
  TCustomView* view = s.CustomViews.Add(std::make_unique<TUserSViewBeginRecord>(TUserSViewBeginRecord::kId, body));
  const TViewGuid guid = view->Begin->GetGuid();
  EXPECT_EQ(&view->PageSetup, s.GetPageSetupForView(guid));
  EXPECT_EQ(&view->AutoFilter, s.GetAutoFilterForView(guid));
  TViewGuid unknown = guid;
  // Flipping one bit gives a GUID no view has, so both lookups return null.
  unknown[0] ^= 1;
  EXPECT_EQ(nullptr, s.GetPageSetupForView(unknown));
  EXPECT_EQ(nullptr, s.GetAutoFilterForView(unknown));
  // HasObjects follows whether the drawing holds any object.
  EXPECT_EQ(s.Drawing->ObjectCount() > 0, s.HasObjects());
}

}  // namespace sheet_row_col_settings_test
}  // namespace
}  // namespace dzv::biff8test
