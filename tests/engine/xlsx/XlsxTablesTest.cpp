// The tables of .xlsx sheets: their parts read into tables, written back
// with ids and names no other table of the package holds, checked by
// openpyxl (which refuses a package where two tables share a name) and
// LibreOffice. Packages of make_tables.py (xlsxwriter and openpyxl).

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/biff8/XlsxTableCache.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_tables_test {

using biff8test::Quote;
namespace fs = std::filesystem;
using xlsxtest::Python;

// Copies each char of the text as one byte, with no encoding step, so raw inputs such as
// "\xff\xfe<" reach the part reader exactly as written.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Every test of the suite reads the packages that SetUpTestSuite generates into the shared
// folder_, looked up by file name; saved copies go under new names in the same folder, so a source
// package is never overwritten.
class XlsxTables : public xlsxtest::TPackageSuite {
 protected:
  // Runs once before the suite's first test, so all tests share one generated set of packages
  // rather than building them per test.
  static void SetUpTestSuite() { MakePackages("make_tables.py"); }

  // Opens source in a fresh spreadsheet and saves it as xlsx under name in the suite folder; the
  // returned path is dumped, linted, or fed back in for a second round.
  static fs::path OpenAndSave(const fs::path& source, const std::string& name) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
};

// Reads a hand-written part field by field, then renames it and reads the result back, so both
// reader and renamer are checked on one input.
TEST_F(XlsxTables, ATablePartReadsIntoATable) {
  // The root carries an x: prefix and a comment comes before it, so the read passing shows
  // prefixed element names and a leading comment are accepted; ref B2:D9 includes the totals row
  // while the autofilter stops one row earlier at D8.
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
  // ASSERT rather than EXPECT: if the read fails, none of the field checks below mean anything.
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
  // The new id 7 and the new name appear in both name and displayName, ref is unchanged, and the
  // attributes keep the order they had in the source root.
  EXPECT_NE(std::string::npos, text.find(R"(id="7" name="Sales1" displayName="Sales1" ref="B2:D9")")) << text;
  EXPECT_NE(std::string::npos, text.find("<x:tableColumn id=\"1\" name=\"Item\"")) << text;
  TXlsxTable again;
  // Reading the renamed bytes back confirms the output is still a readable part with all three
  // columns.
  ASSERT_TRUE(ReadXlsxTablePart(renamed, again));
  EXPECT_EQ(7, again.Id);
  EXPECT_EQ(u"Sales1", again.Name);
  EXPECT_EQ(3u, again.Columns.size());
}

TEST_F(XlsxTables, BytesThatHoldNoTableReadAsNone) {
  TXlsxTable table;
  // Five inputs that must all read as no table: nothing at all, a root that is not a table, a
  // table root with neither name nor displayName, a tag cut off before it closes, and bytes that
  // do not start as text.
  for (const char* xml : {"", "<worksheet/>", "<table id=\"1\" ref=\"A1:B2\"/>", "<table displayName=\"T\"", "\xff\xfe<"}) {
    SCOPED_TRACE(xml);
    EXPECT_FALSE(ReadXlsxTablePart(Bytes(xml), table));
    // Renaming what has no root leaves the bytes alone.
    if (std::string(xml).find('<') == std::string::npos) {
      EXPECT_EQ(Bytes(xml), RenameXlsxTablePart(Bytes(xml), 2, u"T"));
    }
  }
}

TEST_F(XlsxTables, AClashingNameIsNumberedOnFromTheTablesSharingItsStem) {
  // tables are already held by the cache, definedNames are seen only through the checker lambda,
  // and expected is what GetUniqueName must return for wanted.
  struct Case {
    std::vector<const char16_t*> tables, definedNames;
    const char16_t* wanted;
    const char16_t* expected;
  };
  // Worked cases: Table2 and Table10 share the stem TABLE, the highest number is 10, so TABLE2
  // becomes TABLE11. A table holding the bare stem Sales gives Sales2, while a defined name Data
  // alone gives Data1. With table Data1 and defined name Data, Data is taken and 1 is held, so
  // Data2. With table Sales and defined name Sales2, counting reaches 2, finds it defined, and
  // moves on to Sales3.
  const Case cases[] = {
      {{u"Table1", u"Table2"}, {}, u"Table1", u"Table3"},
      {{u"Table1", u"Table2"}, {}, u"table1", u"table3"},  // stem and case from the wanted name
      {{u"Table2", u"Table10"}, {}, u"TABLE2", u"TABLE11"},
      {{u"Sales"}, {}, u"Sales", u"Sales2"},
      {{u"Sales"}, {}, u"Free", u"Free"},
      {{}, {u"Data"}, u"Data", u"Data1"},
      {{}, {u"Data", u"Data1"}, u"Data", u"Data2"},
      {{u"Data1"}, {u"Data"}, u"Data", u"Data2"},
      {{u"Sales"}, {u"Sales2"}, u"Sales", u"Sales3"},
      // The numbered names of the stem are not all neighbours in the
      // order: the name the walk finds is taken, counting goes on.
      {{u"Table1", u"Table1a", u"Table2"}, {}, u"Table1", u"Table3"},
      {{u"Table\u0663"}, {}, u"Table\u0663", u"Table4"},  // Arabic-Indic three
      {{u"T99999999999999999999"}, {}, u"T99999999999999999999", u"T9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.wanted));
    // A fresh cache for each case, so no names carry over from earlier cases.
    TXlsxTableCache cache;
    for (const char16_t* name : c.tables) cache.Add(name);
    const auto isDefinedName = [&](plat::UStringView name) {
      for (const char16_t* defined : c.definedNames)
        if (plat::SameText(name, defined)) return true;
      return false;
    };
    // The result is compared as a full UString, so the case of the wanted name must come through
    // exactly as written.
    EXPECT_EQ(plat::UString(c.expected), cache.GetUniqueName(c.wanted, isDefinedName));
  }
  // Without a checker defined names are not asked.
  TXlsxTableCache cache;
  // The empty cache with a null checker hands back the wanted name unchanged.
  EXPECT_EQ(u"Data", cache.GetUniqueName(u"Data", nullptr));
  cache.Add(u"Sales");
  // The lookup ignores case: Sales is found as SALES, a second add differing only in case throws,
  // removing an absent name throws, and sAles removes Sales, leaving the cache empty.
  EXPECT_TRUE(cache.Contains(u"SALES"));
  EXPECT_THROW(cache.Add(u"sales"), plat::Exception);
  EXPECT_THROW(cache.Remove(u"Missing"), plat::Exception);
  cache.Remove(u"sAles");
  EXPECT_EQ(0, cache.Count());
}

// totals.xlsx holds one table with a totals row in its last row, 10; the test checks the model's
// reading, the computed total, and a comparison of openpyxl's dump before and after one and two
// saves.
TEST_F(XlsxTables, AnXlsxwriterTableWithTotalsSurvivesOpenAndSave) {
  const fs::path source = folder_->File("totals.xlsx");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(source.string()));
  // Sheet(0) is the first sheet; the model keeps the parsed table parts per sheet.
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

  // openpyxl's dump of the untouched source is the baseline: after a save the only expected change
  // is that the bare [Amount] becomes Table1[Amount].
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
  // Saving the saved copy again must give the same dump, so a second round changes nothing more.
  const fs::path twice = OpenAndSave(saved, "totals-twice.xlsx");
  EXPECT_EQ(ours, Python("dump_tables.py", Quote(twice)));
}

// A table whose range reaches past the sheet's last column is refused at
// load with a traced message: the sheet's other table stays, and the save
// writes no part for the refused one.
TEST_F(XlsxTables, ATableReachingPastTheSheetIsLeftOutWithAMessage) {
  // The handler is installed and tracing enabled only around OpenFile, then both are reset so
  // later tests run without them; only traces of the dropped-part kind are kept, and their
  // FileName field carries the message text.
  std::vector<std::string> messages;
  DudoZovTrace::SetEnabled(true);
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) {
    if (info.ErrorType == kXlsxDroppedPartTrace) messages.push_back(plat::ToUtf8(info.FileName));
  });
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("outside.xlsx").string()));
  DudoZovTrace::SetHandler(nullptr);
  DudoZovTrace::SetEnabled(false);
  EXPECT_EQ(std::vector<std::string>{"The table \"Outside\" with the range \"D1:BGQCV2\" lies outside the sheet and "
                                     "was left out."},
            messages);
  // The reference is bound after the open, when the refused table has already been left out of the
  // sheet.
  const std::vector<TXlsxTable>& tables = XlsxSheetTables(book.Model().Sheet(0));
  ASSERT_EQ(1u, tables.size());
  EXPECT_EQ(u"Inside", tables[0].DisplayName);
  const fs::path saved = folder_->File("outside-saved.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::vector<std::string> lines;
  // Only the dump's table header lines are kept, so there must be exactly one, for the table that
  // was kept.
  for (const std::string& line : xlsxtest::Lines(Python("dump_tables.py", Quote(saved))))
    if (line.starts_with(" table ")) lines.push_back(line);
  ASSERT_EQ(1u, lines.size());
  // The kept table is written with id 1.
  EXPECT_TRUE(lines[0].starts_with(" table Inside name=Inside id=1 ref=A1:B2 ")) << lines[0];
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxTables, TablesSharingANameOrIdAreWrittenUnderFreeOnes) {
  const fs::path source = folder_->File("same_names.xlsx");
  // openpyxl refuses the package as it stands.
  std::string refused;
  // The command's stderr is merged into refused by 2>&1, so openpyxl's error text about a name
  // that already exists can be matched; a nonzero exit status shows the dump script failed on the
  // source.
  EXPECT_NE(0, biff8test::RunCommand(DVX_TEST_PYTHON " " + Quote(biff8test::DataPath("xlsx", "dump_tables.py")) + " " +
                                         Quote(source) + " 2>&1",
                                     refused));
  EXPECT_NE(std::string::npos, refused.find("already exists")) << refused;
  const fs::path saved = OpenAndSave(source, "same-names-saved.xlsx");
  std::vector<std::string> lines;
  // Lines indented by two spaces (columns and totals rows) are dropped, leaving the sheet and
  // table lines: a sheet line followed by its table line, three times, so six lines.
  for (const std::string& line : xlsxtest::Lines(Python("dump_tables.py", Quote(saved))))
    if (!line.starts_with("  ")) lines.push_back(line);
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("sheet First", lines[0]);
  // Each sheet's table keeps A1:B4 but gets its own name and an id from 1 to 3; TABLE3 keeps the
  // upper case of its source.
  EXPECT_TRUE(lines[1].starts_with(" table Table1 name=Table1 id=1 ref=A1:B4 ")) << lines[1];
  EXPECT_TRUE(lines[3].starts_with(" table Table2 name=Table2 id=2 ref=A1:B4 ")) << lines[3];
  EXPECT_TRUE(lines[5].starts_with(" table TABLE3 name=TABLE3 id=3 ref=A1:B4 ")) << lines[5];
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxTables, ATableNamedLikeADefinedNameTakesAFreeName) {
  // In name_clash.xlsx a defined name Data and a table Data share a name; after the save the
  // defined name keeps Data and its reference, and the table becomes Data1.
  const fs::path saved = OpenAndSave(folder_->File("name_clash.xlsx"), "name-clash-saved.xlsx");
  const std::string dump = Python("dump_tables.py", Quote(saved));
  EXPECT_NE(std::string::npos, dump.find("name Data Sheet1!$D$1\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find(" table Data1 name=Data1 id=1 ref=A1:B2 ")) << dump;
}

TEST_F(XlsxTables, ACopiedSheetsTableTakesTheNextNameAndItsFormulasFollow) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  // Afterwards the workbook holds the source table Table1 and a copy that must come out as Table2
  // with the next id.
  book.InsertAndCopySheets(1, 2, 1);
  const fs::path target = folder_->File("copied.xlsx");
  book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const std::string dump = Python("dump_tables.py", Quote(target));
  const size_t copy = dump.find(" table Table2 name=Table2 id=2 ref=A1:D10 ");
  ASSERT_NE(std::string::npos, copy) << dump;
  const size_t source = dump.find(" table Table1 name=Table1 id=1 ref=A1:D10 ");
  ASSERT_NE(std::string::npos, source) << dump;
  // Each find starts at that table's own header line, so the totals formula checked is the one
  // after that table; the copy's totals row must name Table2, not its source.
  EXPECT_NE(std::string::npos, dump.find("totals row Total | None | =SUBTOTAL(109,Table1[Amount]) | None", source))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("totals row Total | None | =SUBTOTAL(109,Table2[Amount]) | None", copy))
      << dump;
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(target)));
}

// The table part is written before the sheet's own related parts, so its
// query table takes the first name.
TEST_F(XlsxTables, TheQueryTableOfATableIsNamedBeforeTheSheets) {
  // The inline Python reads the target of the first table part from sheet1's relationships, prints
  // the name attribute of every queryTable part in sorted order, and counts how often the table's
  // relationships point at queryTable1.xml.
  const fs::path saved = OpenAndSave(folder_->File("query_tables.xlsx"), "query-tables-saved.xlsx");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(
                   DVX_TEST_PYTHON " -c \"import re, sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                   "t = re.search(r'Target=\\\"([^\\\"]*table[^\\\"]*)\\\"', "
                   "z.read('xl/worksheets/_rels/sheet1.xml.rels').decode()).group(1).split('/')[-1]; "
                   "print(t); [print(p, re.search(r'name=\\\"(\\w+)', z.read(p).decode()).group(1)) "
                   "for p in sorted(z.namelist()) if 'queryTables/' in p]; "
                   "print(z.read('xl/tables/_rels/' + t + '.rels').decode().count('../queryTables/queryTable1.xml'))\" " +
                       Quote(saved) + " 2>&1",
                   output))
      << output;
  // Expected: the table part is table1.xml, queryTable1 belongs to the table (TableQuery),
  // queryTable2 to the sheet (SheetQuery), and the table points at queryTable1 once.
  EXPECT_EQ("table1.xml\nxl/queryTables/queryTable1.xml TableQuery\nxl/queryTables/queryTable2.xml SheetQuery\n1\n",
            output);
}

TEST_F(XlsxTables, LibreOfficeConvertingOurCopyKeepsTheTableNamesAndRanges) {
  const fs::path saved = OpenAndSave(folder_->File("same_names.xlsx"), "for-lo.xlsx");
  const fs::path out = folder_->File("lo");
  std::string output;
  // LibreOffice runs headless with a profile folder inside the suite folder and writes its
  // converted file, under the same file name, into the out folder.
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) +
                                         " --convert-to xlsx --outdir " + Quote(out) + " " + Quote(saved) + " 2>&1",
                                     output))
      << output;
  const std::string theirs = Python("dump_tables.py", Quote(out / "for-lo.xlsx"));
  // Each table must appear with its range; the search for A1:B4 starts at that table's line.
  for (const char* table : {" table Table1 ", " table Table2 ", " table TABLE3 "}) {
    const size_t at = theirs.find(table);
    ASSERT_NE(std::string::npos, at) << table << "\n" << theirs;
    EXPECT_NE(std::string::npos, theirs.find("ref=A1:B4", at)) << theirs;
  }
}

// Rows 0-based; the block spans every column unless it says otherwise.
TEST_F(XlsxTables, ARangeFollowsInsertedAndDeletedRows) {
  // Rows and counts as fed to ArrangeRangeInsert; the table always spans columns 1 to 4.
  struct Case {
    int32_t top, bottom;            // the table's rows
    int32_t blockTop, blockBottom;  // the block's rows
    int32_t count;                  // negative: deleted
    int32_t wantTop, wantBottom;
  };
  // Worked cases, block rows 5..7, height 3: one insert moves an end of 10 to 13; one delete moves
  // it to 7 and a start of 6, inside the deleted rows, to 5; an end of 6 is above the block's last
  // row 7 and stays; count 2 moves rows 12..20 by 6 to 18..26; rows 0..3 lie above the block.
  const Case cases[] = {
      {2, 10, 5, 7, 1, 2, 13},   // inserted inside: the end moves
      {2, 10, 5, 7, -1, 2, 7},   // deleted inside
      {6, 10, 5, 7, -1, 5, 7},   // the start deleted: clamped to the block
      {2, 6, 5, 7, 1, 2, 6},     // the end above the block's last row stays
      {12, 20, 5, 7, 2, 18, 26}, // below the block: moves twice the height
      {0, 3, 5, 7, -1, 0, 3},    // above the block: untouched
  };
  // The last 0-based row and column of an xlsx sheet: 1048576 rows and 16384 columns.
  const int32_t maxRow = 1048575, maxCol = 16383;
  for (const Case& c : cases) {
    TXlsCellRange range = TXlsCellRange::Create(c.top, 1, c.bottom, 4);
    ArrangeRangeInsert(range, TXlsCellRange::Create(c.blockTop, 0, c.blockBottom, maxCol), c.count, 0, 0, maxRow,
                       maxCol);
    // The stream text after each check names the failing case when it fails.
    EXPECT_EQ(c.wantTop, range.Top) << c.top << ".." << c.bottom << " by " << c.count;
    EXPECT_EQ(c.wantBottom, range.Bottom) << c.top << ".." << c.bottom << " by " << c.count;
    // Row inserts must never touch the columns.
    EXPECT_EQ(1, range.Left);
    EXPECT_EQ(4, range.Right);
  }
  // A block over only some of the table's columns leaves its rows alone.
  TXlsCellRange range = TXlsCellRange::Create(2, 1, 10, 4);
  // The block covers columns 2..3, inside the table's 1..4, so the table's rows do not follow the
  // insert.
  ArrangeRangeInsert(range, TXlsCellRange::Create(5, 2, 7, 3), 1, 0, 0, maxRow, maxCol);
  EXPECT_EQ(10, range.Bottom);
  // A start pushed off the sheet is an error; nothing moves.
  range = TXlsCellRange::Create(maxRow - 1, 1, maxRow, 4);
  try {
    ArrangeRangeInsert(range, TXlsCellRange::Create(5, 0, 7, maxCol), 1, 0, 0, maxRow, maxCol);
    FAIL() << "no error";
  } catch (const EDudoZovDirIvevideException& e) {
    // The error surfaces as message id 49.
    EXPECT_EQ(49, e.MessageId);
  }
  // Moved with a block only when wholly inside it.
  range = TXlsCellRange::Create(2, 2, 3, 3);
  // The block 1..5 moves to top 11, left 21, a shift of 10 rows and 20 columns; the range 2..3
  // lies wholly inside it, so it becomes rows 12..13 and starts at column 22.
  ArrangeRangeMove(range, TXlsCellRange::Create(1, 1, 5, 5), 11, 21, maxRow, maxCol);
  EXPECT_EQ(12, range.Top);
  EXPECT_EQ(22, range.Left);
  EXPECT_EQ(13, range.Bottom);
  range = TXlsCellRange::Create(2, 2, 9, 3);
  // Rows 2..9 run past the block's last row 5, so this range does not move.
  ArrangeRangeMove(range, TXlsCellRange::Create(1, 1, 5, 5), 11, 21, maxRow, maxCol);
  EXPECT_EQ(2, range.Top);
}

// Helpers on top of the package suite: they edit the active sheet through the spreadsheet's range
// calls, save, and keep only the table lines of openpyxl's dump.
class XlsxTableRanges : public XlsxTables {
 protected:
  // Whole columns (1-based, first..last) inserted before first, or deleted.
  static void InsertColumns(TDzvSpreadsheet& book, int32_t first, int32_t count) {
    // A one-cell range on row 1 marks the first column; here the fifth argument 3 selects whole
    // columns, while InsertRows passes 2 for whole rows, and the copy mode 2 inserts empty space
    // without copying cells or tables.
    book.InsertAndCopyRange(TXlsCellRange::Create(1, first, 1, first), 1, first, count, 3, 2, nullptr, 0, 0);
  }
  static void DeleteColumns(TDzvSpreadsheet& book, int32_t first, int32_t last) {
    // The one-row range spans columns first..last, and mode 3 deletes those whole columns.
    book.DeleteRangeOnActiveSheet(TXlsCellRange::Create(1, first, 1, last), 3);
  }
  static void InsertRows(TDzvSpreadsheet& book, int32_t first, int32_t count) {
    book.InsertAndCopyRange(TXlsCellRange::Create(first, 1, first, 1), first, 1, count, 2, 2, nullptr, 0, 0);
  }
  static fs::path Save(TDzvSpreadsheet& book, const std::string& name) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
  // Keeps only table headers and column lines, so totals rows and sheet lines do not break the
  // comparisons.
  static std::vector<std::string> TableLines(const fs::path& file) {
    std::vector<std::string> lines;
    for (const std::string& line : xlsxtest::Lines(Python("dump_tables.py", Quote(file))))
      if (line.starts_with(" table") || line.starts_with("  column")) lines.push_back(line);
    return lines;
  }
};

TEST_F(XlsxTableRanges, ColumnsInsertedInsideATableWidenItWithNewNamedColumns) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
  // Two whole columns go in at D, after the table's second column.
  InsertColumns(book, 4, 2);  // at D, inside Sales over B:F
  const fs::path saved = Save(book, "wide-inserted.xlsx");
  // The table grows to B1:H5; the two new columns take the next free ids, 6 and 7, and names built
  // from those ids, and sit between Region and Amount in the written order while the old columns
  // keep their ids.
  const std::vector<std::string> expected = {
      " table Sales name=Sales id=1 ref=B1:H5 totals=None autofilter=B1:H5 TableStyleMedium2 first=False "
      "last=False rows=True cols=False",
      "  column 1 Item function=None label=None formula=None",
      "  column 2 Region function=None label=None formula=None",
      "  column 6 Column6 function=None label=None formula=None",
      "  column 7 Column7 function=None label=None formula=None",
      "  column 3 Amount function=None label=None formula=None",
      "  column 4 Price function=None label=None formula=None",
      "  column 5 Tax function=None label=None formula=None",
  };
  EXPECT_EQ(expected, TableLines(saved));
  // The header cells show the new names; the formula beside the table moved.
  EXPECT_EQ("Column6 Column7 =SUM(Sales[Amount])\n",
            xlsxtest::PythonCode("import openpyxl, sys\ns = openpyxl.load_workbook(sys.argv[1])['Data']\n"
                                 "print(s['D1'].value, s['E1'].value, s['J1'].value)\n",
                                 saved));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxTableRanges, LibreOfficeKeepsTheRangeOfATableThatFollowedInserts) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
  InsertColumns(book, 4, 2);
  // After the column insert the table is B1:H5; one row inside it makes B1:H6.
  InsertRows(book, 3, 1);
  const fs::path saved = Save(book, "for-lo-wide.xlsx");
  const fs::path out = folder_->File("lo-wide");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) +
                                         " --convert-to xlsx --outdir " + Quote(out) + " " + Quote(saved) + " 2>&1",
                                     output))
      << output;
  const std::vector<std::string> lines = TableLines(out / "for-lo-wide.xlsx");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with(" table Sales name=Sales id=1 ref=B1:H6 ")) << lines[0];
  // The column names in order (LibreOffice numbers the ids its own way).
  std::string names;
  for (size_t i = 1; i < lines.size(); ++i) {
    // A column line starts with two spaces, "column" and a space, nine characters, so the id
    // starts at index 9; in "  column 1 Item" the space after the id is at 10 and the name is read
    // from 11 up to the next space.
    const size_t id = lines[i].find(' ', 9);
    names += lines[i].substr(id + 1, lines[i].find(' ', id + 1) - id - 1) + " ";
  }
  EXPECT_EQ("Item Region Column6 Column7 Amount Price Tax ", names);
}

TEST_F(XlsxTableRanges, DeletedColumnsLeaveTheTableAndADeletedRangeDropsIt) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
  // Deleting two of the table's five columns leaves B1:D5 with three.
  DeleteColumns(book, 3, 4);  // C:D: Region and Amount
  std::vector<std::string> lines = TableLines(Save(book, "wide-deleted.xlsx"));
  ASSERT_EQ(4u, lines.size());
  EXPECT_TRUE(lines[0].starts_with(" table Sales name=Sales id=1 ref=B1:D5 totals=None autofilter=B1:D5 ")) << lines[0];
  // The columns left keep their ids 1, 4 and 5; no renumbering happens.
  EXPECT_EQ("  column 1 Item function=None label=None formula=None", lines[1]);
  EXPECT_EQ("  column 4 Price function=None label=None formula=None", lines[2]);
  EXPECT_EQ("  column 5 Tax function=None label=None formula=None", lines[3]);

  // Rows inserted inside move the end of the table and of its autofilter.
  InsertRows(book, 3, 2);
  lines = TableLines(Save(book, "wide-rows.xlsx"));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with(" table Sales name=Sales id=1 ref=B1:D7 totals=None autofilter=B1:D7 ")) << lines[0];

  // Deleting the whole range drops the table and frees its name.
  DeleteColumns(book, 2, 4);
  EXPECT_FALSE(book.Model().Globals->Links.HasTable(u"Sales"));
  // Adding Sales as a defined name succeeds only because the dropped table gave the name up.
  book.AddNamedRange(TXlsNamedRange::Create(u"Sales", 0, 1, 1, 1, 2, 2, 0));
  const fs::path saved = Save(book, "wide-dropped.xlsx");
  EXPECT_TRUE(TableLines(saved).empty());
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

TEST_F(XlsxTableRanges, ADefinedNameMayNotTakeATablesName) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
  // The check ignores case: SALES is refused as Sales is.
  for (const char16_t* name : {u"Sales", u"SALES"}) {
    try {
      book.AddNamedRange(TXlsNamedRange::Create(name, 0, 1, 1, 1, 2, 2, 0));
      FAIL() << "no error";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(57, e.MessageId);
      EXPECT_EQ(u"The name \"" + plat::UString(name) +
                    u"\" references an existing table in Excel. Defined names can't have the same name as a table.",
                e.Message());
    }
  }
  // A name that only starts like the table's name is accepted.
  book.AddNamedRange(TXlsNamedRange::Create(u"Sales2", 0, 1, 1, 1, 2, 2, 0));
}

TEST_F(XlsxTableRanges, HeaderCellsThatAreNoTextOrRepeatAStopTheSave) {
  struct Case {
    // Each case writes one header cell of Sales (B1:F5 in wide.xlsx) and expects the save to fail
    // with the given message naming the given cells.
    const char* cell;  // written into the header row
    bool number;
    const char16_t* text;
    int32_t message;
    const char16_t* cells;  // what the message names
  };
  // C1 a number and F1 an empty text give message 96 naming one cell; D1 as ITEM repeats B1's Item
  // in another case, giving 97 naming both cells.
  const Case cases[] = {
      {"C1", true, nullptr, 96, u"\"C1\""},
      {"D1", false, u"ITEM", 97, u"B1 and D1"},
      {"F1", false, u"", 96, u"\"F1\""},
  };
  for (const Case& c : cases) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
    // The column comes from the single letter, C to 3; this only handles one-letter cells.
    const int32_t col = c.cell[0] - 'A' + 1;
    if (c.number)
      book.SetCellValue(1, col, TCellValue::FromNumber(5), -1);
    else
      book.SetCellValue(1, col, TCellValue::FromRichString(TRichString::Create(c.text)), -1);
    // The save must throw before it completes; FAIL reports the cell if it does not.
    try {
      Save(book, "bad-header.xlsx");
      FAIL() << c.cell << ": no error";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(c.message, e.MessageId) << c.cell;
      EXPECT_NE(plat::UString::npos, e.Message().find(c.cells)) << plat::ToUtf8(e.Message());
    }
  }
  // A header text edited in the sheet renames its column.
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
  // D1 is the header of the table's third column, Amount.
  book.SetCellValue(1, 4, TCellValue::FromRichString(TRichString::Create(u"Units")), -1);
  const std::vector<std::string> lines = TableLines(Save(book, "renamed-header.xlsx"));
  // The table line and five columns; the renamed column keeps id 3.
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("  column 3 Units function=None label=None formula=None", lines[3]);
}

TEST_F(XlsxTableRanges, AWrittenTablePartKeepsWhatTheModelDoesNotRead) {
  // The part carries pieces the model does not interpret: revision uids, dxf ids, an autofilter
  // with a filter column and its own extLst, a sort state, an xml column mapping, an array
  // calculated formula, and a root extLst; the column name and formula hold escaped ampersand and
  // less-than.
  const std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="xr xr3" )"
      R"(xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" )"
      R"(xmlns:xr3="http://schemas.microsoft.com/office/spreadsheetml/2016/revision3" )"
      R"(id="2" xr:uid="{A}" name="T" displayName="T" ref="A1:B3" totalsRowShown="0" headerRowDxfId="4">)"
      R"(<autoFilter ref="A1:B3" xr:uid="{B}"><filterColumn colId="0"><customFilters><customFilter val="a"/>)"
      R"(</customFilters></filterColumn><extLst><ext uri="{X}"><k/></ext></extLst></autoFilter>)"
      R"(<sortState ref="A2:B3"><sortCondition ref="A2:A3"/></sortState>)"
      R"(<tableColumns count="2"><tableColumn id="1" xr3:uid="{C}" name="K" dataDxfId="3">)"
      R"(<xmlColumnPr mapId="1" xpath="/r/k" xmlDataType="string"/></tableColumn>)"
      R"(<tableColumn id="2" name="V &amp; W"><calculatedColumnFormula array="1">T[[#This Row],[K]]&amp;"&lt;"</calculatedColumnFormula></tableColumn>)"
      R"(</tableColumns><tableStyleInfo name="TableStyleLight1" showFirstColumn="0" showLastColumn="0" )"
      R"(showRowStripes="1" showColumnStripes="0"/><extLst><ext uri="{Y}"/></extLst></table>)";
  TXlsxTable table;
  ASSERT_TRUE(ReadXlsxTablePart(Bytes(xml), table));
  // Filled in by ArrangeInsertRange as an output value.
  int32_t at = 0;
  // A row inserted at row 2 across the sheet.
  EXPECT_EQ(0, table.ArrangeInsertRange(TXlsCellRange::Create(1, 0, 1, 16383), 1, 0, at));
  const fs::path file = folder_->File("kept-table.xml");
  // WriteXlsxTablePart serializes from the table read above, so everything checked below went
  // through the model.
  const std::vector<uint8_t> written = WriteXlsxTablePart(table);
  {
    std::ofstream out(file, std::ios::binary);
    // Written as binary so the bytes reach the file exactly as produced.
    out.write(reinterpret_cast<const char*>(written.data()), static_cast<std::streamsize>(written.size()));
  }
  // Read back by an independent parser: the XML is well formed and keeps
  // the kept pieces; filter columns and sort states are not kept.
  EXPECT_EQ("A1:B4 A1:B4 {A} {B} 4 {X} 0 0 {C} 3 /r/k 1 V & W T[[#This Row],[K]]&\"<\" 1 {Y}\n",
            xlsxtest::PythonCode(
                "import sys, xml.etree.ElementTree as E\n"
                "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                "xr = '{http://schemas.microsoft.com/office/spreadsheetml/2014/revision}'\n"
                "xr3 = '{http://schemas.microsoft.com/office/spreadsheetml/2016/revision3}'\n"
                "t = E.parse(sys.argv[1]).getroot(); a = t.find(m + 'autoFilter'); c = t.findall('.//' + m + "
                "'tableColumn')\n"
                "print(t.get('ref'), a.get('ref'), t.get(xr + 'uid'), a.get(xr + 'uid'), t.get('headerRowDxfId'),\n"
                "      a.find(m + 'extLst/' + m + 'ext').get('uri'), len(a.findall(m + 'filterColumn')),\n"
                "      len(t.findall(m + 'sortState')), c[0].get(xr3 + 'uid'), c[0].get('dataDxfId'),\n"
                "      c[0].find(m + 'xmlColumnPr').get('xpath'), c[0].find(m + 'xmlColumnPr').get('mapId'),\n"
                "      c[1].get('name'), c[1].find(m + 'calculatedColumnFormula').text,\n"
                "      c[1].find(m + 'calculatedColumnFormula').get('array'), t.find(m + 'extLst/' + m + "
                "'ext').get('uri'))\n",
                file));
  TXlsxTable again;
  // The written bytes also read back through our own reader with the grown range and both columns.
  ASSERT_TRUE(ReadXlsxTablePart(written, again));
  EXPECT_EQ(u"A1:B4", again.Ref);
  EXPECT_EQ(2u, again.Columns.size());
}

TEST_F(XlsxTableRanges, ATableRenamedTakesItsFormulasAlongAndIsAskedForByName) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("wide.xlsx").string()));
  // wide.xlsx holds one table, Sales over B1:F5, on the first sheet.
  EXPECT_EQ(1, book.GetTableCount());
  EXPECT_EQ(1, book.GetSheetTableCount());
  // Lookup by name ignores case; GetTableByIndex starts at 1.
  EXPECT_TRUE(book.HasTable(u"sales"));
  EXPECT_EQ(u"Sales", book.GetTableByIndex(1)->GetName());
  EXPECT_EQ(u"Sales", book.GetTableAtCell(1, 3, 2)->GetName());
  // The second cell looked up lies outside the table, so no table is returned.
  EXPECT_EQ(nullptr, book.GetTableAtCell(1, 3, 8));
  // A rename that only changes case, or keeps the same name, is accepted and returns the name now
  // held.
  EXPECT_EQ(u"SALES", book.RenameTable(u"Sales", u"SALES"));
  EXPECT_EQ(u"SALES", book.RenameTable(u"SALES", u"SALES"));
  EXPECT_EQ(u"Sales2024", book.RenameTable(u"sales", u"Sales2024"));
  const struct {
    const char16_t* from;
    const char16_t* to;
    int32_t code;  // core error, or xls message when negative
  } bad[] = {{u"Missing", u"Other", 16}, {u"Sales2024", u"1abc", -98}, {u"Sales2024", u"A1", -98}};
  for (const auto& c : bad) {
    try {
      book.RenameTable(c.from, c.to);
      FAIL() << plat::ToUtf8(c.to) << ": no error";
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(c.code, e.ErrorCode);
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(-c.code, e.MessageId);
    }
  }
  // A defined name keeps its name: the table takes the next free one.
  book.AddNamedRange(TXlsNamedRange::Create(u"Data", 0, 1, 1, 1, 2, 2, 0));
  // The defined name Data keeps its name; the table takes Data1.
  EXPECT_EQ(u"Data1", book.RenameTable(u"Sales2024", u"Data"));
  const fs::path saved = Save(book, "renamed.xlsx");
  const std::vector<std::string> lines = TableLines(saved);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].starts_with(" table Data1 name=Data1 id=1 ref=B1:F5 ")) << lines[0];
  // H1's formula followed the rename from Sales to Data1.
  EXPECT_EQ("=SUM(Data1[Amount])\n",
            xlsxtest::PythonCode("import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1])['Data']['H1'].value)\n",
                                 saved));

  // Deleted by its exact name only; then the sheet has no table.
  try {
    // A name differing only in case is refused here, although HasTable and RenameTable ignore
    // case.
    book.DeleteTable(u"data1");
    FAIL() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(16, e.ErrorCode);
  }
  book.DeleteTable(u"Data1");
  EXPECT_FALSE(book.HasTable(u"Data1"));
  EXPECT_EQ(0, book.GetTableCount());
  EXPECT_TRUE(TableLines(Save(book, "deleted.xlsx")).empty());
}

TEST_F(XlsxTableRanges, ARenamedTableTakesItsOwnColumnFormulasAlong) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("calculated.xlsx").string()));
  // A formula naming what the workbook lacks stays as it is and adds
  // nothing to the workbook.
  (*EditXlsxSheetTables(book.Model().Sheet(0)))[0].Columns[0].CalculatedColumnFormula =
      u"Sales[[#This Row],[Amount]]*Rate";
  // The table is found as SALES by ignoring case.
  EXPECT_EQ(u"Sales2024", book.RenameTable(u"SALES", u"Sales2024"));
  EXPECT_FALSE(book.Model().Globals->Names.ContainsName(u"Rate"));
  const std::vector<std::string> lines = TableLines(Save(book, "calculated-renamed.xlsx"));
  // The totals formula and Tax's calculated formula now name Sales2024; Item's formula naming Rate
  // keeps the old table name as written.
  const std::vector<std::string> expected = {
      " table Sales2024 name=Sales2024 id=1 ref=B1:D5 totals=1 autofilter=B1:D4 TableStyleMedium9 first=False "
      "last=False rows=True cols=False",
      "  column 1 Item function=None label=Total formula=None calculated=Sales[[#This Row],[Amount]]*Rate",
      "  column 2 Amount function=custom label=None formula=SUM(Sales2024[Amount])",
      "  column 3 Tax function=None label=None formula=None calculated=Sales2024[[#This Row],[Amount]]*0.2",
  };
  EXPECT_EQ(expected, lines);
}

// The totals row's cells make each column's totals when the table is
// written: SUBTOTAL over the column itself a function, other formulas
// custom ones, the rest labels.
TEST_F(XlsxTableRanges, TheTotalsRowIsReadFromItsCellsOnSave) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  // Builds a formula cell value from formula text.
  const auto formula = [](const char16_t* text) { return TCellValue::FromFormula(TFormula::Create(text)); };
  // Row 10 is the totals row of Table1 over A1:D10.
  book.SetCellValue(10, 1, TCellValue::FromRichString(TRichString::Create(u"Sum")), -1);
  book.SetCellValue(10, 2, formula(u"=SUBTOTAL(109,Table1[[#Totals],[Region]])"), -1);
  book.SetCellValue(10, 3, formula(u"=SUM([Amount])"), -1);
  book.SetCellValue(10, 4, formula(u"=SUBTOTAL(101,Table1[Price])"), -1);
  const std::vector<std::string> lines = TableLines(Save(book, "totals-from-cells.xlsx"));
  // Sum becomes a label; SUBTOTAL over the [#Totals] item of Region is not over the column itself
  // and stays custom; SUM([Amount]) is custom and written with the table name; SUBTOTAL 101 over
  // Price is written as the average function.
  const std::vector<std::string> expected = {
      " table Table1 name=Table1 id=1 ref=A1:D10 totals=1 autofilter=A1:D9 TableStyleMedium9 first=True "
      "last=False rows=True cols=False",
      "  column 1 Item function=None label=Sum formula=None",
      "  column 2 Region function=custom label=None formula=SUBTOTAL(109,Table1[[#Totals],[Region]])",
      "  column 3 Amount function=custom label=None formula=SUM(Table1[Amount])",
      "  column 4 Price function=average label=None formula=None",
  };
  EXPECT_EQ(expected, lines);

  // A SUBTOTAL code outside the functions' (106) and a SUBTOTAL over
  // another column stay custom; a constant number is a label.
  book.SetCellValue(10, 2, TCellValue::FromNumber(5), -1);
  book.SetCellValue(10, 3, formula(u"=SUBTOTAL(106,[Amount])"), -1);
  book.SetCellValue(10, 4, formula(u"=SUBTOTAL(109,Table1[Amount])"), -1);
  const std::vector<std::string> again = TableLines(Save(book, "totals-from-cells-2.xlsx"));
  // The table line, four columns, so the lines indexed 2 to 4 are Region, Amount and Price.
  ASSERT_EQ(5u, again.size());
  EXPECT_EQ("  column 2 Region function=None label=5 formula=None", again[2]);
  EXPECT_EQ("  column 3 Amount function=custom label=None formula=SUBTOTAL(106,Table1[Amount])", again[3]);
  EXPECT_EQ("  column 4 Price function=custom label=None formula=SUBTOTAL(109,Table1[Amount])", again[4]);
}

TEST_F(XlsxTableRanges, TablesAddedFromADefinitionTakeTheirHeadersAndFreeNames) {
  TDzvSpreadsheet book;
  // A new workbook with one sheet.
  book.NewFile(1);
  const auto text = [](const char16_t* t) { return TCellValue::FromRichString(TRichString::Create(t)); };
  // Header row A1..E1 with C1 left empty; rows 2 to 4 get Pen in A and the row number in B.
  const char16_t* headers[] = {u"Item", u"Amount", nullptr, u"Item", u"Amount"};
  for (int32_t col = 1; col <= 5; ++col)
    if (headers[col - 1]) book.SetCellValue(1, col, text(headers[col - 1]), -1);
  for (int32_t row = 2; row <= 4; ++row) {
    book.SetCellValue(row, 1, text(u"Pen"), -1);
    book.SetCellValue(row, 2, TCellValue::FromNumber(row), -1);
  }
  // Range 0-based, as GetTable gives it.
  const auto definition = [](const char16_t* name, int32_t top, int32_t left, int32_t bottom, int32_t right) {
    std::shared_ptr<ITableDefinition> d = TTableDefinition::Create();
    d->SetName(name);
    d->SetRange(TXlsCellRange::Create(top, left, bottom, right));
    d->SetStyle({u"TableStyleMedium9", false, false, false, true});
    d->SetHasAutoFilter(true);
    return d;
  };
  book.AddTable(*definition(u"Sales", 0, 0, 3, 1));
  // D1:E3 wants sales while Sales is held, so it becomes sales2.
  book.AddTable(*definition(u"sales", 0, 3, 2, 4));  // stem and case of the wanted name
  book.AddNamedRange(TXlsNamedRange::Create(u"Data", 0, 1, 1, 1, 9, 9, 0));
  book.SetCellValue(1, 7, text(u"Column1"), -1);
  // G1 holds Column1, and the defined name Data forces the table to Data1.
  book.AddTable(*definition(u"Data", 0, 6, 1, 6));
  // SALES2 is found on sheet 1 by ignoring case; Data itself names no table.
  EXPECT_EQ(1, book.GetTableSheet(u"SALES2"));
  EXPECT_TRUE(book.HasTable(u"Data1"));
  EXPECT_EQ(nullptr, book.GetTable(u"Data"));

  // Refused: nothing is added.
  const struct {
    const char16_t* name;
    int32_t top, left, bottom, right;
    int32_t message;
  } bad[] = {
      {u"1abc", 0, 0, 3, 1, 98},
      {u"Gap", 0, 1, 3, 2, 96},     // C1 is empty
      {u"Flat", 0, 0, 0, 1, 100},   // the header row alone
      {u"Twice", 0, 3, 2, 5, 97},   // D1 Item and F1 ITEM
  };
  book.SetCellValue(1, 6, text(u"ITEM"), -1);
  for (const auto& c : bad) {
    try {
      book.AddTable(*definition(c.name, c.top, c.left, c.bottom, c.right));
      FAIL() << plat::ToUtf8(c.name) << ": no error";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(c.message, e.MessageId) << plat::ToUtf8(c.name);
    }
  }
  // Still three tables: each refused add left the workbook unchanged.
  EXPECT_EQ(3, book.GetTableCount());

  // Set: the table grows a totals row over row 5, its name and id stay.
  std::shared_ptr<ITableDefinition> wider = definition(u"SALES", 0, 0, 4, 1);
  wider->SetHasTotalsRow(true);
  book.SetCellValue(5, 1, text(u"Total"), -1);
  // B5's SUBTOTAL 109 over the table's own Amount column is later written as the sum function.
  book.SetCellValue(5, 2, TCellValue::FromFormula(TFormula::Create(u"=SUBTOTAL(109,Sales[Amount])")), -1);
  book.SetTable(*wider);
  try {
    // SetTable on a name no table holds gives core error 16.
    book.SetTable(*definition(u"Missing", 0, 0, 3, 1));
    FAIL() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(16, e.ErrorCode);
  }
  const fs::path saved = Save(book, "added.xlsx");
  // Sales keeps its name and id 1 while its totals row excludes row 5 from the autofilter; ids 1
  // to 3 follow the order of adding.
  const std::vector<std::string> expected = {
      " table Sales name=Sales id=1 ref=A1:B5 totals=1 autofilter=A1:B4 TableStyleMedium9 first=False last=False "
      "rows=True cols=False",
      "  column 1 Item function=None label=Total formula=None",
      "  column 2 Amount function=sum label=None formula=None",
      " table sales2 name=sales2 id=2 ref=D1:E3 totals=None autofilter=D1:E3 TableStyleMedium9 first=False "
      "last=False rows=True cols=False",
      "  column 1 Item function=None label=None formula=None",
      "  column 2 Amount function=None label=None formula=None",
      " table Data1 name=Data1 id=3 ref=G1:G2 totals=None autofilter=G1:G2 TableStyleMedium9 first=False "
      "last=False rows=True cols=False",
      "  column 1 Column1 function=None label=None formula=None",
  };
  EXPECT_EQ(expected, TableLines(saved));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // LibreOffice reads the added tables with their names and ranges.
  const fs::path out = folder_->File("lo-added");
  std::string output;
  ASSERT_EQ(0, biff8test::RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) +
                                         " --convert-to xlsx --outdir " + Quote(out) + " " + Quote(saved) + " 2>&1",
                                     output))
      << output;
  // (LibreOffice lists them its own way and numbers their ids anew.)
  std::set<std::string> theirs;
  for (const std::string& line : TableLines(out / "added.xlsx"))
    if (line.starts_with(" table"))
      theirs.insert(line.substr(0, line.find(" name=")) + line.substr(line.find(" ref="), 10));
  EXPECT_EQ((std::set<std::string>{" table Data1 ref=G1:G2", " table Sales ref=A1:B5", " table sales2 ref=D1:E3"}),
            theirs);
}

// The workbook's table names: every table once read, numbered where two
// share a name, and given up by a deleted sheet or table so that a defined
// name or another table may take the name.
TEST_F(XlsxTableRanges, TheWorkbooksTableNamesFollowLoadsDeletedSheetsAndTables) {
  TDzvSpreadsheet book;
  // same_names.xlsx holds three tables, one per sheet.
  book.OpenFile(plat::FromUtf8(folder_->File("same_names.xlsx").string()));
  EXPECT_EQ(3, book.GetTableCount());
  // Two tables read with the same name Table1; the second was numbered on when read.
  EXPECT_TRUE(book.HasTable(u"table2"));  // the second Table1, numbered when read
  EXPECT_EQ(3, book.GetTableSheet(u"TABLE3"));
  const auto addName = [&](const char16_t* name) {
    // XlsErrorOf returns the xls message id thrown by the call.
    return dzvtest::XlsErrorOf([&] { book.AddNamedRange(TXlsNamedRange::Create(name, 0, 1, 1, 1, 2, 2, 0)); });
  };
  // Table3 is still a table name, so the defined name is refused with 57.
  EXPECT_EQ(57, addName(u"Table3"));
  // Deleting the third sheet drops its table and frees TABLE3.
  book.DeleteSheet(3, 1);
  EXPECT_EQ(2, book.GetTableCount());
  EXPECT_FALSE(book.HasTable(u"TABLE3"));
  EXPECT_EQ(16, dzvtest::CoreErrorOf([&] { book.GetTableSheet(u"TABLE3"); }));
  // Now the add gives -1, not the 57 of a clash.
  EXPECT_EQ(-1, addName(u"Table3"));
  book.DeleteTable(u"Table2");
  EXPECT_EQ(1, book.GetTableCount());
  EXPECT_EQ(-1, addName(u"Table2"));
  // A new table wanting a name a table holds is numbered on from the
  // highest, and takes the next id (the file's tables all had id 1).
  std::shared_ptr<ITableDefinition> definition = book.GetTable(u"Table1");
  ASSERT_NE(nullptr, definition);
  definition->SetName(u"Table1");
  book.SetActiveSheet(2);
  // A1 and B1 need text headers, or the add would be refused.
  book.SetCellValue(1, 1, TCellValue::FromRichString(TRichString::Create(u"One")), -1);
  book.SetCellValue(1, 2, TCellValue::FromRichString(TRichString::Create(u"Two")), -1);
  book.AddTable(*definition);
  EXPECT_EQ(2, book.GetTableCount());
  // Table1 is held by a table, and Table2 and Table3 by defined names, so the next free one is
  // Table4.
  EXPECT_TRUE(book.HasTable(u"Table4"));
  const fs::path saved = Save(book, "names-followed.xlsx");
  const std::vector<std::string> lines = TableLines(saved);
  std::string tables;
  for (const std::string& line : lines)
    if (line.starts_with(" table")) tables += line.substr(0, line.find(" ref=")) + "\n";
  EXPECT_EQ(" table Table1 name=Table1 id=1\n table Table4 name=Table4 id=2\n", tables);
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

// A range copied with the tables inside it: each copy takes the next free
// name, and formulas copied with it (cells of the block, its totals row)
// name the copy; those outside the block keep naming the source.
TEST_F(XlsxTableRanges, ACopiedRangeCopiesItsTablesAndItsFormulasNameTheCopies) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  const auto formula = [](const char16_t* text) { return TCellValue::FromFormula(TFormula::Create(text)); };
  // Both formulas name the source table; only F1 lies inside the copied block A1:F10.
  book.SetCellValue(1, 6, formula(u"=SUM(Table1[Amount])"), -1);   // F1, inside the block
  book.SetCellValue(1, 8, formula(u"=COUNT(Table1[Amount])"), -1);  // H1, outside it
  // Rows 1-10, columns A:F copied twice below row 11, whole rows inserted.
  book.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 10, 6), 12, 1, 2, 2, 0, nullptr, 0, 0);
  EXPECT_EQ(3, book.GetTableCount());
  const fs::path saved = Save(book, "range-copied.xlsx");
  // Each copy takes the next free name, its F cell names its own table, H1 outside the block keeps
  // Table1, and C21, the first copy's totals row, names Table2.
  EXPECT_EQ("Table1 A1:D10\nTable2 A12:D21\nTable3 A22:D31\n"
            "F1 =SUM(Table1[Amount])\nF12 =SUM(Table2[Amount])\nF22 =SUM(Table3[Amount])\n"
            "H1 =COUNT(Table1[Amount])\nC21 =SUBTOTAL(109,Table2[Amount])\n",
            xlsxtest::PythonCode("import sys, openpyxl\n"
                                 "s = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "for t in sorted(s.tables.values(), key=lambda t: t.name): print(t.name, t.ref)\n"
                                 "for c in ('F1', 'F12', 'F22', 'H1', 'C21'): print(c, s[c].value)\n",
                                 saved));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // Copy mode 2 copies no cells and no tables.
  book.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 10, 6), 40, 1, 1, 2, 2, nullptr, 0, 0);
  EXPECT_EQ(3, book.GetTableCount());
}

// A sheet copied from another workbook brings its tables, under names free
// in this workbook; the copy's formulas name the copies.
TEST_F(XlsxTableRanges, ASheetFromAnotherWorkbookBringsItsTables) {
  // Two books opened from the same file, so both hold a Table1.
  TDzvSpreadsheet source, book;
  source.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  // The book gains two copies of the source's sheet; its own Table1 holds the name, so the copies'
  // tables become Table2 and Table3 on sheets 2 and 3.
  book.InsertAndCopySheets(1, 2, &source, 2);
  EXPECT_EQ(3, book.GetTableCount());
  EXPECT_EQ(2, book.GetTableSheet(u"Table2"));
  EXPECT_EQ(3, book.GetTableSheet(u"Table3"));
  // Copying leaves the source workbook with its single table.
  EXPECT_EQ(1, source.GetTableCount());
  const fs::path saved = Save(book, "from-another.xlsx");
  const std::string dump = Python("dump_tables.py", Quote(saved));
  for (const char* table : {"Table1", "Table2", "Table3"}) {
    const size_t at = dump.find(std::string(" table ") + table + " name=" + table + " ");
    ASSERT_NE(std::string::npos, at) << dump;
    // Each table's totals formula must name that table, searched from the table's own line onward.
    EXPECT_NE(std::string::npos,
              dump.find(std::string("totals row Total | None | =SUBTOTAL(109,") + table + "[Amount]) | None", at))
        << dump;
  }
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

}  // namespace xlsx_tables_test
}  // namespace
}  // namespace dzv
