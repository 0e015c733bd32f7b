// Sheet settings set through the sheet, saved and read by xlrd: frozen and
// split panes, zoom and the page break preview, hidden columns without a
// COLINFO, outline levels; tab colour and margins read back by our loader;
// the print options' range.

#include <gtest/gtest.h>

#include "engine/biff8/XlsTestBook.h"
#include "engine/core/ExcelColor.h"

namespace dzv::biff8test {
namespace {
namespace sheet_settings_test {

std::string Xlrd(const fs::path& file) {
  return XlrdPrint(file,
                   "for s in b.sheets()[3:]:\n"
                   "  c = s.colinfo_map\n"
                   "  r = s.rowinfo_map\n"
                   "  print(s.panes_are_frozen, s.horz_split_pos, s.vert_split_pos, s.scl_mag_factor,\n"
                   "        s.show_in_page_break_preview, c[4].hidden if 4 in c else None,\n"
                   "        c[6].outline_level if 6 in c else None, c[7].outline_level if 7 in c else None,\n"
                   "        r[5].outline_level if 5 in r else None)");
}

TEST(SheetSettings, SavedSettingsReadBackInXlrd) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TWorkbook& b = book.Book;
  b.InsertSheets(-1, nullptr, 3, 3);
  TSheet& first = b.Sheet(3);
  ASSERT_FALSE(first.ColInfo.HasColInfo(4));
  first.FreezePanes(2, 1);  // at B3
  first.SetZoom(85);
  first.SetColHidden(4, true);
  EXPECT_EQ(3, first.ColInfo.GetColOptions(4) & 0xFF);
  first.SetColOutlineLevel(6, 7, 1);
  first.SetRowOutlineLevel(5, 2);
  first.SetRowOutlineLevel(9, 0);  // no row: nothing
  EXPECT_FALSE(first.Cells->HasRowRecord(9));
  first.SetTabColor(TExcelColor::FromArgb(0xFF3366CC));
  first.SetPrintMargins(0.5, 0.75, 0.6, 0.8, 0.2, 0.25);

  TSheet& second = b.Sheet(4);
  second.SetSheetView(2, 0, 0, 0);  // page break preview, zoom 0: 60
  EXPECT_EQ(60, second.GetZoom());
  EXPECT_EQ(2, second.GetSheetView());

  TSheet& third = b.Sheet(5);
  third.SplitWindow(1500, 900);
  int32_t w = 0, h = 0;
  third.GetSplitWindow(w, h);
  EXPECT_EQ(1500, w);
  EXPECT_EQ(900, h);
  third.GetFrozenPanes(w, h);
  EXPECT_EQ(0, w + h);

  TempFolder folder;
  const plat::TBytes saved = book.Save();
  const fs::path ours = folder.File("settings.xls");
  plat::TMemoryStream(saved).SaveToFile(ours);
  EXPECT_EQ("1 2 1 85 0 1 1 1 2\n"
            "0 0 0 60 1 None None None None\n"
            "0 900 1500 None 0 None None None None\n",
            Xlrd(ours));

  // Our loader reads back what xlrd does not.
  TXlsTestBook again(saved);
  TSheet& read = again.Book.Sheet(3);
  int32_t row = 0, col = 0;
  read.GetFrozenPanes(row, col);
  EXPECT_EQ(2, row);
  EXPECT_EQ(1, col);
  EXPECT_EQ(85, read.GetZoom());
  EXPECT_EQ(TExcelColor::FromArgb(0xFF3366CC), read.GetTabColor());
  double m[6];
  read.GetPrintMargins(m[0], m[1], m[2], m[3], m[4], m[5]);
  EXPECT_EQ((std::vector<double>{0.5, 0.75, 0.6, 0.8, 0.2, 0.25}), std::vector<double>(m, m + 6));
  EXPECT_TRUE(read.GetColHidden(4));
  EXPECT_EQ(2, read.GetRowOutlineLevel(5));
  EXPECT_EQ(1, read.GetColOutlineLevel(7));

  // Unfreezing drops the pane; the automatic tab colour drops SHEETEXT.
  read.FreezePanes(0, 0);
  EXPECT_EQ(nullptr, read.Window.Pane);
  read.SetTabColor(TExcelColor::Automatic());
  EXPECT_EQ(nullptr, read.SheetExt);
  // Normal view with zoom 0 is 100.
  read.SetSheetView(0, 0, 0, 0);
  EXPECT_EQ(100, read.GetZoom());
}

TEST(SheetSettings, PrintOptionsAndCodeName) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")));
  TSheet& sheet = book.Book.Sheet(0);
  EXPECT_EQ(31, XlsMessageOf([&] { sheet.SetPrintOptions(70000); }));
  EXPECT_EQ(31, XlsMessageOf([&] { sheet.SetPrintOptions(-1); }));
  sheet.SetPrintOptions(0x0002);
  EXPECT_EQ(0x0002, sheet.GetPrintOptions());
  sheet.SetCodeName(u"Tabelle9");
  EXPECT_EQ(u"Tabelle9", sheet.GetCodeName());
  sheet.SetCodeName(u"");
  EXPECT_EQ(nullptr, sheet.CodeName);
}

}  // namespace sheet_settings_test
}  // namespace
}  // namespace dzv::biff8test
