// The file object's cells: the value family by absolute column beside the
// block access by offset from a defined name's bounds, rich text runs
// counted from 1 and from 0, the used area and the cells of a row, rows
// deleted or made page breaks by a marker, writes that a chart sheet
// ignores, a workbook pasted from a stream, and copied rows saved; the saved
// files are read by xlrd.

#include <gtest/gtest.h>

#include "SheetTestKit.h"
#include "WorkbookTestKit.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace legacyxlsfilecellstest {

using kit::MessageOf;

kit::fs::path Data(const std::string& rel) { return kit::fs::path(DVX_TEST_DATA_DIR) / rel; }
plat::UString U(const kit::fs::path& p) { return plat::FromUtf8(p.string()); }

std::unique_ptr<TLegacyXlsFile> NewBook(int32_t sheets = 1) { return kit::NewFileObject(sheets); }
std::unique_ptr<TLegacyXlsFile> OpenBook(const std::string& rel) { return kit::OpenFileObject(rel); }

std::string Runs(const TRTFRunList& runs) {
  std::string s;
  for (const TRTFRun& r : runs) s += "(" + std::to_string(r.FirstChar) + "," + std::to_string(r.FontIndex) + ")";
  return s;
}

double Number(const TXlsVariant& v) { return std::holds_alternative<double>(v) ? std::get<double>(v) : -1; }

TEST(LegacyXlsFileCells, BoundsOfANameAndBothColumnConventions) {
  auto f = NewBook();
  for (int32_t c = 1; c <= 8; ++c) f->SetCellValue(2, c, double(c * 10));
  TXlsNamedRange block;
  block.Name = u"Block";
  block.RangeFormula = u"=Sheet1!$C$1:$F$20";
  block.NameSheetIndex = 0;
  f->AddRange(block);
  // Without bounds, offset k is column k + 1.
  EXPECT_EQ(f->GetFirstColumn(), 1);
  EXPECT_EQ(Number(f->GetCellData(2, 0)), 10);
  f->SetBounds(1);
  EXPECT_EQ(f->GetFirstColumn(), 3);
  EXPECT_EQ(f->CellCount(2), 4);
  EXPECT_EQ(f->CellCount(3), 0);  // below the used rows
  EXPECT_EQ(Number(f->GetCellData(2, 0)), 30);
  EXPECT_EQ(Number(f->GetCellValue(2, 3)), 30);
  EXPECT_EQ(Number(f->GetCellDataX(2, 3).Value), 60);
  f->AssignCellData(2, 1, plat::UString(u"D"));
  EXPECT_EQ(f->GetCellValue(2, 4), TXlsVariant(plat::UString(u"D")));
  EXPECT_EQ(MessageOf([&] { f->SetBounds(2); }), "List index out of bounds (1)");
  const std::string out = kit::XlrdOfSaved(*f, "print(b.sheet_by_index(0).row_values(1))");
  EXPECT_EQ(out, "[10.0, 20.0, 30.0, 'D', 50.0, 60.0, 70.0, 80.0]\n");
}

// LibreOffice's rich text "abcdEFGH": its second run starts at the fifth
// character.
TEST(LegacyXlsFileCells, RichTextRunsFromOneAndFromZero) {
  auto f = OpenBook("legacyxls/lo_paste.xls");
  TXlsCellValue v;
  TRTFRunList runs;
  f->GetCellValueX2(3, 2, v, runs);
  EXPECT_EQ(v.Value, TXlsVariant(plat::UString(u"abcdEFGH")));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].FirstChar, 5);
  f->GetCellDataX2(3, 1, v, runs);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].FirstChar, 4);
  const uint16_t bold = runs[1].FontIndex;

  // Written back 1-based at B5, 0-based at B6; the caller's lists stay.
  TRTFRunList oneBased = {{1, 0}, {3, bold}};
  f->AssignCellValueX2(5, 2, TXlsCellValue{plat::UString(u"xyzw"), -1, false}, oneBased);
  EXPECT_EQ(Runs(oneBased), "(1,0)(3," + std::to_string(bold) + ")");
  f->AssignCellDataX2(6, 1, TXlsCellValue{plat::UString(u"xyzw"), -1, false}, {{0, 0}, {2, bold}});
  const std::string out = kit::XlrdOfSaved(*f,
                                           "s = b.sheet_by_index(0)\n"
                                           "print(s.rich_text_runlist_map[(4, 1)], s.rich_text_runlist_map[(5, 1)])");
  EXPECT_EQ(out, "[(0, 0), (2, " + std::to_string(bold) + ")] [(0, 0), (2, " + std::to_string(bold) + ")]\n");
}

TEST(LegacyXlsFileCells, UsedAreaAndTheCellsOfARow) {
  auto f = NewBook();
  EXPECT_EQ(f->MaxRow(), 0);
  EXPECT_EQ(f->MaxCol(), 0);
  f->SetCellValue(3, 5, 1.0);
  f->SetCellValue(3, 2, 2.0);
  f->SetCellValue(1, 7, 3.0);
  EXPECT_EQ(f->MaxRow(), 3);
  EXPECT_EQ(f->MaxCol(), 7);
  EXPECT_EQ(f->ColIndexCount(3), 2);
  EXPECT_EQ(f->ColIndex(3, 5), 2);
  EXPECT_EQ(f->ColIndex(3, 4), 2);  // where it would go
  EXPECT_EQ(f->ColIndex(3, 9), 3);
  EXPECT_EQ(f->ColByIndex(3, 1), 2);
  EXPECT_EQ(f->ColByIndex(3, 2), 5);
  for (int32_t i : {0, -1, 3}) EXPECT_EQ(f->ColByIndex(3, i), 0) << i;
  for (int32_t r : {0, -2, 2, 4, 100}) {
    EXPECT_TRUE(f->IsEmptyRow(r)) << r;
    EXPECT_EQ(f->ColIndexCount(r), 0) << r;
    EXPECT_EQ(f->ColIndex(r, 1), 0) << r;
  }
  EXPECT_FALSE(f->IsEmptyRow(3));
  // A bad active sheet fails where the sheet is looked up.
  f->SetActiveSheet(5);
  EXPECT_EQ(MessageOf([&] { f->MaxRow(); }), "List index out of bounds (4)");
}

TEST(LegacyXlsFileCells, MarkedRowsDeletedAndPageBreaks) {
  auto f = NewBook();
  const char16_t* marks[] = {u"keep", u"x", u"x", u"y", u"x "};
  for (int32_t r = 1; r <= 5; ++r) {
    f->SetCellValue(r, 1, plat::UString(marks[r - 1]));
    f->SetCellValue(r, 2, double(r));
  }
  f->SetIsFileModified(false);
  f->DeleteMarkedRows(u"x");
  EXPECT_TRUE(f->IsFileModified());
  std::string out = kit::XlrdOfSaved(*f, "s = b.sheet_by_index(0)\nprint([s.row_values(r) for r in range(s.nrows)])");
  EXPECT_EQ(out, "[['keep', 1.0], ['y', 4.0], ['x ', 5.0]]\n");

  f->SetCellValue(5, 1, plat::UString(u"--"));
  f->SetCellValue(3, 1, 7.0);
  f->SetCellValue(4, 1, plat::UString(u"7"));
  f->SetIsFileModified(false);
  // Numbers are compared by their text.
  f->MakePageBreaks(u"7");
  EXPECT_FALSE(f->IsFileModified());
  out = kit::XlrdOfSaved(*f,
                         "s = b.sheet_by_index(0)\n"
                         "print(s.col_values(0), s.horizontal_page_breaks)");
  EXPECT_EQ(out, "['keep', 'y', '', '', '--'] [(2, 0, 255), (3, 0, 255)]\n");
}

TEST(LegacyXlsFileCells, AChartSheetTakesNoCells) {
  auto f = OpenBook("legacyxls/chart_sheet.xls");
  f->SetActiveSheet(3);
  ASSERT_FALSE(f->IsWorksheet(3));
  f->AssignCellData(1, 0, 5.0);
  f->SetCellValue(2, 2, 5.0);
  f->SetCellFormula(1, 1, u"=1+1");
  f->DeleteMarkedRows(u"x");
  EXPECT_FALSE(f->IsFileModified());
  EXPECT_EQ(f->GetCellData(1, 0), TXlsVariant());
  EXPECT_EQ(f->GetCellDataX(1, 0).XF, -1);
  EXPECT_EQ(f->GetCellFormat(1, 1), -1);
  EXPECT_EQ(f->GetCellFormula(1, 1), u"");
  EXPECT_EQ(f->MaxRow(), 0);
  EXPECT_EQ(f->MaxCol(), 0);
  EXPECT_EQ(f->CellCount(1), 0);
  EXPECT_TRUE(f->IsEmptyRow(1));
}

// LibreOffice's B2:C3 pasted at J10: values, rich text and formats arrive,
// each format the target lacks added once, pasting again adds none.
TEST(LegacyXlsFileCells, PastedWorkbookFillsTheTargetOnce) {
  auto f = NewBook();
  const plat::TBytes source = kit::ReadBytes(Data("legacyxls/lo_paste.xls"));
  const int32_t formats = f->FormatListCount();
  plat::TMemoryStream stream(source);
  f->SetIsFileModified(false);
  f->PasteFromXlsClipboardFormat(10, 10, stream);
  EXPECT_TRUE(f->IsFileModified());
  const int32_t added = f->FormatListCount() - formats;
  EXPECT_GE(added, 2);  // the percent and the 0.000 formats at least
  plat::TMemoryStream again(source);
  f->PasteFromXlsClipboardFormat(20, 1, again);
  EXPECT_EQ(f->FormatListCount() - formats, added);
  // A chart sheet takes nothing.
  auto chart = OpenBook("legacyxls/chart_sheet.xls");
  chart->SetActiveSheet(3);
  plat::TMemoryStream third(source);
  chart->PasteFromXlsClipboardFormat(1, 1, third);
  EXPECT_FALSE(chart->IsFileModified());

  const std::string out = kit::XlrdOfSaved(
      *f,
      "s = b.sheet_by_index(0)\n"
      "def fmt(r, c): return b.format_map[b.xf_list[s.cell_xf_index(r, c)].format_key].format_str\n"
      "print(s.nrows, s.ncols, s.row_values(9)[8:], s.row_values(10)[8:])\n"
      "print(fmt(9, 10), fmt(10, 10), fmt(19, 1), fmt(20, 1))\n"
      "runs = s.rich_text_runlist_map[(10, 9)]\n"
      "print([r[0] for r in runs], b.font_list[runs[1][1]].weight, b.font_list[runs[1][1]].italic)\n"
      "print(s.row_values(19)[:2], s.row_values(20)[:2])");
  EXPECT_EQ(out,
            "21 11 ['', 'plain', 0.25] ['', 'abcdEFGH', 3.14159]\n"
            "0% 0.000 0% 0.000\n"
            "[0, 4] 700 1\n"
            "['plain', 0.25] ['abcdEFGH', 3.14159]\n");
}

// Rows 2-3 copied twice before row 6: the copies, the moved row and the
// formula following it, as xlrd reads them.
TEST(LegacyXlsFileCells, CopiedRowsSaved) {
  auto f = NewBook(2);
  f->SetCellValue(1, 1, plat::UString(u"head"));
  f->SetCellValue(2, 1, plat::UString(u"a"));
  f->SetCellValue(3, 1, plat::UString(u"b"));
  f->SetCellValue(6, 1, 6.0);
  f->SetActiveSheet(2);
  f->SetCellFormula(1, 1, u"=Sheet1!A6*2");
  f->SetActiveSheet(1);
  f->SetIsFileModified(false);
  f->InsertAndCopyRows(2, 3, 6, 2, false);
  EXPECT_TRUE(f->IsFileModified());
  EXPECT_EQ(f->MaxRow(), 10);
  f->SetActiveSheet(2);
  EXPECT_EQ(f->GetCellFormula(1, 1), u"='Sheet1'!A10*2");
  f->SetActiveSheet(1);
  f->InsertAndCopyCols(1, 1, 3, 1, false);
  f->DeleteRows(1, 1);
  f->DeleteCols(2, 1);
  const std::string out = kit::XlrdOfSaved(*f, "s = b.sheet_by_index(0)\nprint([s.row_values(r) for r in range(s.nrows)])");
  EXPECT_EQ(out,
            "[['a', 'a'], ['b', 'b'], ['', ''], ['', ''], ['a', 'a'], ['b', 'b'], ['a', 'a'], ['b', 'b'], "
            "[6.0, 6.0]]\n");
  EXPECT_EQ(MessageOf([&] { f->InsertAndCopyRows(3, 2, 6, 1, false); }), "Ivalid arguments to call InsertAndCopyRows");
}

TEST(LegacyXlsFileCells, FormulasFormatsAndTheClipboard) {
  auto f = NewBook();
  f->SetCellValue(1, 1, 4.0);
  f->SetIsFileModified(false);
  f->SetCellFormulaX(1, 2, u"=A1*2", 8.0);
  EXPECT_FALSE(f->IsFileModified());
  EXPECT_EQ(f->GetCellFormula(1, 2), u"=A1*2");
  EXPECT_TRUE(f->GetCellValueX(1, 2).IsFormula);
  f->SetCellFormat(1, 1, 16);
  EXPECT_EQ(f->GetCellFormat(1, 1), 16);
  EXPECT_EQ(f->GetCellFormat(9, 9), -1);
  EXPECT_FALSE(f->IsFileModified());
  EXPECT_EQ(MessageOf([&] { f->SetCellFormula(1, 3, u"=A1+"); }).empty(), false);
  EXPECT_EQ(MessageOf([&] { f->SetCellValue(1, 257, 1.0); }), "Invalid Column (256)");
  f->CopyToClipboard();
  f->PasteFromClipboard(1, 1);
  plat::UString text = u"kept";
  f->CopyToClipboardFormat({1, 1, 2, 2}, text, nullptr);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(Number(f->GetCellValue(1, 1)), 4);
}

}  // namespace legacyxlsfilecellstest
}  // namespace legacyxls
