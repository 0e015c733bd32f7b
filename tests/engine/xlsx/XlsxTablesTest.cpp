// The tables of .xlsx sheets: their parts read into tables, written back
// with ids and names no other table of the package holds, checked by
// openpyxl (which refuses a package where two tables share a name) and
// LibreOffice. Packages of make_tables.py (xlsxwriter and openpyxl).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_tables_test {

using biff8test::Quote;
namespace fs = std::filesystem;
using xlsxtest::Python;

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class XlsxTables : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_tables.py"); }

  static fs::path OpenAndSave(const fs::path& source, const std::string& name) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
};

TEST_F(XlsxTables, ATablePartReadsIntoATable) {
  const std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<!-- made by hand --><x:table xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(id="4" name="Sales" displayName="Sales" ref="B2:D9" totalsRowCount="1" headerRowCount="1">)"
      R"(<x:autoFilter ref="B2:D8"/><x:tableColumns count="3">)"
      R"(<x:tableColumn id="1" name="Item" totalsRowLabel="Total"/>)"
      R"(<x:tableColumn id="2" name="Amount" totalsRowFunction="custom"><x:totalsRowFormula>SUM(Sales[Amount])</x:totalsRowFormula></x:tableColumn>)"
      R"(<x:tableColumn id="3" name="Tax"><x:calculatedColumnFormula>Sales[[#This Row],[Amount]]*0.2</x:calculatedColumnFormula></x:tableColumn>)"
      R"(</x:tableColumns><x:tableStyleInfo name="TableStyleMedium9" showFirstColumn="0" showLastColumn="1" )"
      R"(showRowStripes="1" showColumnStripes="0"/></x:table>)";
  TXlsxTable table;
  ASSERT_TRUE(ReadXlsxTablePart(Bytes(xml), table));
  EXPECT_EQ(4, table.Id);
  EXPECT_EQ(u"Sales", table.DisplayName);
  EXPECT_EQ(u"B2:D9", table.Ref);
  EXPECT_EQ(1, table.HeaderRowCount);
  EXPECT_EQ(1, table.TotalsRowCount);
  EXPECT_EQ(u"TableStyleMedium9", table.StyleName);
  EXPECT_FALSE(table.ShowFirstColumn);
  EXPECT_TRUE(table.ShowLastColumn);
  EXPECT_TRUE(table.ShowRowStripes);
  ASSERT_EQ(3u, table.Columns.size());
  EXPECT_EQ(u"Total", table.Columns[0].TotalsRowLabel);
  EXPECT_EQ(u"custom", table.Columns[1].TotalsRowFunction);
  EXPECT_EQ(u"SUM(Sales[Amount])", table.Columns[1].TotalsRowFormula);
  EXPECT_EQ(u"Sales[[#This Row],[Amount]]*0.2", table.Columns[2].CalculatedColumnFormula);

  // Renamed: the root's attributes change, the rest stays byte for byte.
  const std::vector<uint8_t> renamed = RenameXlsxTablePart(Bytes(xml), 7, u"Sales1");
  const std::string text(renamed.begin(), renamed.end());
  EXPECT_NE(std::string::npos, text.find(R"(id="7" name="Sales1" displayName="Sales1" ref="B2:D9")")) << text;
  EXPECT_NE(std::string::npos, text.find("<x:tableColumn id=\"1\" name=\"Item\"")) << text;
  TXlsxTable again;
  ASSERT_TRUE(ReadXlsxTablePart(renamed, again));
  EXPECT_EQ(7, again.Id);
  EXPECT_EQ(u"Sales1", again.Name);
  EXPECT_EQ(3u, again.Columns.size());
}

TEST_F(XlsxTables, BytesThatHoldNoTableReadAsNone) {
  TXlsxTable table;
  for (const char* xml : {"", "<worksheet/>", "<table id=\"1\" ref=\"A1:B2\"/>", "<table displayName=\"T\"", "\xff\xfe<"}) {
    SCOPED_TRACE(xml);
    EXPECT_FALSE(ReadXlsxTablePart(Bytes(xml), table));
    // Renaming what has no root leaves the bytes alone.
    if (std::string(xml).find('<') == std::string::npos) {
      EXPECT_EQ(Bytes(xml), RenameXlsxTablePart(Bytes(xml), 2, u"T"));
    }
  }
}

TEST_F(XlsxTables, AFreeNameCountsTheTrailingNumberUp) {
  const std::vector<std::u16string> takenNames = {u"TABLE1", u"TABLE2", u"SALES", u"DATA9"};
  const auto taken = [&](plat::UStringView name) {
    for (const auto& t : takenNames)
      if (StrToUpperInvariant(name) == t) return true;
    return false;
  };
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Table1", u"Table3"}, {u"table2", u"table3"}, {u"Sales", u"Sales1"}, {u"Data9", u"Data10"},
      {u"Free", u"Free"},     {u"Data", u"Data"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(plat::UString(expected), FreeXlsxTableName(name, taken));
}

TEST_F(XlsxTables, AnXlsxwriterTableWithTotalsSurvivesOpenAndSave) {
  const fs::path source = folder_->File("totals.xlsx");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(source.string()));
  const std::vector<TXlsxTable> tables = XlsxSheetTables(book.Model().Sheet(0));
  ASSERT_EQ(1u, tables.size());
  EXPECT_EQ(u"Table1", tables[0].DisplayName);
  EXPECT_EQ(u"A1:D10", tables[0].Ref);
  EXPECT_EQ(u"TableStyleMedium9", tables[0].StyleName);
  ASSERT_EQ(4u, tables[0].Columns.size());
  EXPECT_EQ(u"sum", tables[0].Columns[2].TotalsRowFunction);
  // The totals row's SUBTOTAL(109,[Amount]) sums the data rows of the column.
  book.Recalc();
  EXPECT_EQ(37, book.GetCellValue(10, 3).GetAsFormula().Result.GetAsNumber());

  const std::string theirs = Python("dump_tables.py", Quote(source));
  ASSERT_NE(std::string::npos, theirs.find("column 3 Amount function=sum label=None formula=None")) << theirs;
  // The totals formula's bare reference is written with the name of the
  // table holding the cell.
  const std::string bare = "=SUBTOTAL(109,[Amount])";
  const size_t at = theirs.find(bare);
  ASSERT_NE(std::string::npos, at) << theirs;
  std::string ours = theirs;
  ours.replace(at, bare.size(), "=SUBTOTAL(109,Table1[Amount])");
  const fs::path saved = OpenAndSave(source, "totals-saved.xlsx");
  EXPECT_EQ(ours, Python("dump_tables.py", Quote(saved)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  const fs::path twice = OpenAndSave(saved, "totals-twice.xlsx");
  EXPECT_EQ(ours, Python("dump_tables.py", Quote(twice)));
}

TEST_F(XlsxTables, TablesSharingANameOrIdAreWrittenUnderFreeOnes) {
  const fs::path source = folder_->File("same_names.xlsx");
  // openpyxl refuses the package as it stands.
  std::string refused;
  EXPECT_NE(0, biff8test::RunCommand("/usr/bin/python3 " + Quote(biff8test::DataPath("xlsx", "dump_tables.py")) + " " +
                                         Quote(source) + " 2>&1",
                                     refused));
  EXPECT_NE(std::string::npos, refused.find("already exists")) << refused;
  const fs::path saved = OpenAndSave(source, "same-names-saved.xlsx");
  std::vector<std::string> lines;
  for (const std::string& line : xlsxtest::Lines(Python("dump_tables.py", Quote(saved))))
    if (!line.starts_with("  ")) lines.push_back(line);
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("sheet First", lines[0]);
  EXPECT_TRUE(lines[1].starts_with(" table Table1 name=Table1 id=1 ref=A1:B4 ")) << lines[1];
  EXPECT_TRUE(lines[3].starts_with(" table Table2 name=Table2 id=2 ref=A1:B4 ")) << lines[3];
  EXPECT_TRUE(lines[5].starts_with(" table TABLE3 name=TABLE3 id=3 ref=A1:B4 ")) << lines[5];
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxTables, ATableNamedLikeADefinedNameTakesAFreeName) {
  const fs::path saved = OpenAndSave(folder_->File("name_clash.xlsx"), "name-clash-saved.xlsx");
  const std::string dump = Python("dump_tables.py", Quote(saved));
  EXPECT_NE(std::string::npos, dump.find("name Data Sheet1!$D$1\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find(" table Data1 name=Data1 id=1 ref=A1:B2 ")) << dump;
}

TEST_F(XlsxTables, ACopiedSheetsTableTakesTheNextNameAndItsFormulasFollow) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  book.InsertAndCopySheets(1, 2, 1);
  const fs::path target = folder_->File("copied.xlsx");
  book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const std::string dump = Python("dump_tables.py", Quote(target));
  const size_t copy = dump.find(" table Table2 name=Table2 id=2 ref=A1:D10 ");
  ASSERT_NE(std::string::npos, copy) << dump;
  const size_t source = dump.find(" table Table1 name=Table1 id=1 ref=A1:D10 ");
  ASSERT_NE(std::string::npos, source) << dump;
  EXPECT_NE(std::string::npos, dump.find("totals row Total | None | =SUBTOTAL(109,Table1[Amount]) | None", source))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("totals row Total | None | =SUBTOTAL(109,Table2[Amount]) | None", copy))
      << dump;
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(target)));
}

// The table part is written before the sheet's own related parts, so its
// query table takes the first name.
TEST_F(XlsxTables, TheQueryTableOfATableIsNamedBeforeTheSheets) {
  const fs::path saved = OpenAndSave(folder_->File("query_tables.xlsx"), "query-tables-saved.xlsx");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(
                   "/usr/bin/python3 -c \"import re, sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                   "t = re.search(r'Target=\\\"([^\\\"]*table[^\\\"]*)\\\"', "
                   "z.read('xl/worksheets/_rels/sheet1.xml.rels').decode()).group(1).split('/')[-1]; "
                   "print(t); [print(p, re.search(r'name=\\\"(\\w+)', z.read(p).decode()).group(1)) "
                   "for p in sorted(z.namelist()) if 'queryTables/' in p]; "
                   "print(z.read('xl/tables/_rels/' + t + '.rels').decode().count('../queryTables/queryTable1.xml'))\" " +
                       Quote(saved) + " 2>&1",
                   output))
      << output;
  EXPECT_EQ("table1.xml\nxl/queryTables/queryTable1.xml TableQuery\nxl/queryTables/queryTable2.xml SheetQuery\n1\n",
            output);
}

TEST_F(XlsxTables, LibreOfficeConvertingOurCopyKeepsTheTableNamesAndRanges) {
  const fs::path saved = OpenAndSave(folder_->File("same_names.xlsx"), "for-lo.xlsx");
  const fs::path out = folder_->File("lo");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) +
                                         " --convert-to xlsx --outdir " + Quote(out) + " " + Quote(saved) + " 2>&1",
                                     output))
      << output;
  const std::string theirs = Python("dump_tables.py", Quote(out / "for-lo.xlsx"));
  for (const char* table : {" table Table1 ", " table Table2 ", " table TABLE3 "}) {
    const size_t at = theirs.find(table);
    ASSERT_NE(std::string::npos, at) << table << "\n" << theirs;
    EXPECT_NE(std::string::npos, theirs.find("ref=A1:B4", at)) << theirs;
  }
}

}  // namespace xlsx_tables_test
}  // namespace
}  // namespace dzv
