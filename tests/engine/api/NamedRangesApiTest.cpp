// Defined names through the workbook object: the range and formula text a
// name gives, lookups by text, scope and range sheet, adding and replacing
// with their refusals, deleting names formulas use, and what openpyxl reads
// back after an xlsx save.

#include <gtest/gtest.h>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellValue.h"
#include "engine/formulas/NamedRanges.h"

namespace dzv {
namespace {

using testing::CoreErrorOf;
using testing::MessageOf;
using testing::RunPythonOnSaved;
using testing::TempDir;
using testing::XlsMessageOf;

// One-character built-in name code. The xlsx save writes it as _xlnm.Print_Area, and the lookup
// test shows that the spelled-out text does not match it.
const plat::UString kPrintArea(1, char16_t{6});

// Adds a name made from formula text with the given scope (0 for the workbook) and returns the
// index that AddNamedRange gives. Indices count from 1, so the first name of a new book is 1.
int32_t AddFormulaName(TDzvSpreadsheet& book, const plat::UString& name, const plat::UString& formula,
                       int32_t scope = 0) {
  return book.AddNamedRange(TXlsNamedRange::CreateWithFormula(name, scope, 0, formula));
}

// Reads the name at a 1-based index into a new range and returns it by value.
TXlsNamedRange NameAt(TDzvSpreadsheet& book, int32_t index) {
  TXlsNamedRange range;
  book.GetNamedRange(index, range);
  return range;
}

TEST(NamedRangesApi, RangeAndTextComeFromTheFormula) {
  TDzvSpreadsheet book;
  book.NewFile(3);
  struct Case {
    const char16_t* Formula;
    int32_t Sheet, Top, Left, Bottom, Right;
  };
  // Each expected row is range sheet, top, left, bottom, right. A single-sheet reference fills all
  // five with 1-based rows and columns, so $B$3:$D$7 on Sheet2 is 2,3,2,7,4. A span of sheets
  // keeps its bounds but gets range sheet 0. Unions, numbers and string expressions give all
  // zeros.
  const Case cases[] = {
      {u"=Sheet2!$B$3:$D$7", 2, 3, 2, 7, 4},
      {u"=Sheet3!$C$2", 3, 2, 3, 2, 3},
      {u"=Sheet1:Sheet2!$A$1:$B$2", 0, 1, 1, 2, 2},
      {u"=Sheet1!$A$1,Sheet1!$C$3", 0, 0, 0, 0, 0},
      {u"=5", 0, 0, 0, 0, 0},
      {u"=\"a\"&\"b\"", 0, 0, 0, 0, 0},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    // Names Name1, Name2, ... are added in order, so case k sits at index k; the suppression
    // checks below rely on that.
    const int32_t index = AddFormulaName(book, u"Name" + plat::IntToStr(++n), c.Formula);
    const TXlsNamedRange r = NameAt(book, index);
    const std::string label = plat::ToUtf8(c.Formula);
    EXPECT_EQ(r.RangeSheet, c.Sheet) << label;
    EXPECT_EQ(r.Top, c.Top) << label;
    EXPECT_EQ(r.Left, c.Left) << label;
    EXPECT_EQ(r.Bottom, c.Bottom) << label;
    EXPECT_EQ(r.Right, c.Right) << label;
    // Formula text reads back exactly as given, with its leading equals sign, whether or not it is
    // a range.
    EXPECT_EQ(r.FormulaText, c.Formula);
    EXPECT_EQ(r.ScopeSheet, 0);
  }
  // With the name text suppressed only names that are no range keep it.
  book.SetNameFormulaSuppressed(true);
  // Index 1 is the Sheet2 block: its text becomes empty while its bounds (bottom 7) stay. Index 5
  // is the constant =5 and keeps its text.
  EXPECT_EQ(NameAt(book, 1).FormulaText, u"");
  EXPECT_EQ(NameAt(book, 1).Bottom, 7);
  EXPECT_EQ(NameAt(book, 5).FormulaText, u"=5");
}

TEST(NamedRangesApi, BoundsWithoutTextMakeTheFormula) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  // After the name come scope 2, range sheet 2, top 4, left 1, bottom 9, right 3 and options 0, so
  // the generated text is =Sheet2!$A$4:$C$9.
  const int32_t index = book.AddNamedRange(TXlsNamedRange::Create(u"Area", 2, 2, 4, 1, 9, 3, 0));
  const TXlsNamedRange r = NameAt(book, index);
  EXPECT_EQ(r.FormulaText, u"=Sheet2!$A$4:$C$9");
  EXPECT_EQ(r.ScopeSheet, 2);
  EXPECT_EQ(r.RangeSheet, 2);
  EXPECT_EQ(r.Top, 4);
  EXPECT_EQ(r.Right, 3);
}

TEST(NamedRangesApi, BuiltInNamesAreFoundByTheirCodeOnly) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  book.AddNamedRange(TXlsNamedRange::Create(kPrintArea, 1, 1, 1, 1, 20, 5, 0));
  TXlsNamedRange r;
  // The second argument filters by range sheet and the fourth is the scope the name must have. The
  // spelled-out built-in text finds nothing.
  book.GetNamedRangeByName(u"_xlnm.Print_Area", 0, r, 1);
  EXPECT_TRUE(r.IsEmpty());
  book.GetNamedRangeByName(kPrintArea, 0, r, 1);
  EXPECT_EQ(r.Name, kPrintArea);
  EXPECT_EQ(r.Options & TXlsNamedRange::kOptionBuiltIn, TXlsNamedRange::kOptionBuiltIn);
  EXPECT_EQ(r.Bottom, 20);
  // The scope must be the same; a sheet filter must match the range.
  book.GetNamedRangeByName(kPrintArea, 0, r, 0);
  EXPECT_TRUE(r.IsEmpty());
  // Range-sheet filter 2 misses the Sheet1 range, while 0 in that position matched above.
  book.GetNamedRangeByName(kPrintArea, 2, r, 1);
  EXPECT_TRUE(r.IsEmpty());
  // Filter 1 equals the range sheet and scope 1 equals the name's scope, so the name is found.
  book.GetNamedRangeByName(kPrintArea, 1, r, 1);
  EXPECT_FALSE(r.IsEmpty());
}

TEST(NamedRangesApi, LookupsIgnoreCaseAndKeepScopes) {
  TDzvSpreadsheet book;
  book.NewFile(3);
  // TOTAL is global. Data is scoped to sheet 2 with its range on Sheet3. Lowercase data is global
  // over Sheet1, so the two Data names differ only in case and scope.
  const int32_t global = AddFormulaName(book, u"TOTAL", u"=Sheet1!$A$1");
  const int32_t local = AddFormulaName(book, u"Data", u"=Sheet3!$B$2:$B$9", 2);
  AddFormulaName(book, u"data", u"=Sheet1!$A$1:$A$4");
  // FindNamedRange matches text without regard to case but needs the exact scope, so Total under
  // scope 1 gives -1 instead of the global name.
  EXPECT_EQ(book.FindNamedRange(u"Total", 0), global);
  EXPECT_EQ(book.FindNamedRange(u"Total", 1), -1);
  EXPECT_EQ(book.FindNamedRange(u"DATA", 2), local);
  EXPECT_EQ(book.FindNamedRange(u"Missing", 0), -1);

  // By range sheet, whatever the scope.
  TXlsNamedRange r;
  // Range sheet 3 picks the scope-2 name, whose range on Sheet3 ends at row 9. Range sheet 1 then
  // picks the global one, and sheet 2 holds neither range.
  book.GetNamedRange(u"data", 3, r);
  EXPECT_EQ(r.ScopeSheet, 2);
  EXPECT_EQ(r.Bottom, 9);
  book.GetNamedRange(u"data", 1, r);
  EXPECT_EQ(r.ScopeSheet, 0);
  book.GetNamedRange(u"data", 2, r);
  EXPECT_TRUE(r.IsEmpty());
  // Filter 0 does not narrow by sheet, so a four-letter match still comes back.
  book.GetNamedRange(u"DATA", 0, r);
  EXPECT_EQ(r.Name.size(), 4u);
}

TEST(NamedRangesApi, AddingTheSameTextAndScopeReplacesInPlace) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  const int32_t first = AddFormulaName(book, u"Rate", u"=Sheet1!$A$1");
  const int32_t count = book.GetNamedRangeCount();
  // RATE equals Rate ignoring case in the same global scope. The add therefore overwrites the
  // existing entry and returns its index instead of growing the list.
  EXPECT_EQ(AddFormulaName(book, u"RATE", u"=Sheet2!$C$3"), first);
  EXPECT_EQ(book.GetNamedRangeCount(), count);
  EXPECT_EQ(NameAt(book, first).FormulaText, u"=Sheet2!$C$3");
  // Another scope is another name.
  EXPECT_EQ(AddFormulaName(book, u"Rate", u"=Sheet1!$A$1", 1), count + 1);
}

TEST(NamedRangesApi, RefusedNamesChangeNothing) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  AddFormulaName(book, u"One", u"=Sheet1!$A$1");
  AddFormulaName(book, u"Two", u"=Sheet1!$A$2");
  AddFormulaName(book, u"Three", u"=Sheet1!$A$3");
  // Renaming index 1 to three clashes, ignoring case, with Three at index 3. The message names
  // both positions, and the call raises code 56 without touching index 1.
  const plat::UString message = MessageOf([&] {
    book.SetNamedRange(1, TXlsNamedRange::CreateWithFormula(u"three", 0, 0, u"=Sheet1!$B$1"));
  });
  EXPECT_NE(message.find(u"at index \"3\""), plat::UString::npos) << plat::ToUtf8(message);
  EXPECT_NE(message.find(u"at index \"1\"."), plat::UString::npos) << plat::ToUtf8(message);
  EXPECT_EQ(XlsMessageOf([&] {
              book.SetNamedRange(1, TXlsNamedRange::CreateWithFormula(u"three", 0, 0, u"=Sheet1!$B$1"));
            }),
            56);
  EXPECT_EQ(NameAt(book, 1).Name, u"One");
  // Names that start with a digit, look like a cell reference or contain a space are refused with
  // code 55. An index past the end (9 of 3) gives 31.
  EXPECT_EQ(XlsMessageOf([&] { AddFormulaName(book, u"1st", u"=Sheet1!$A$1"); }), 55);
  EXPECT_EQ(XlsMessageOf([&] { AddFormulaName(book, u"A1", u"=Sheet1!$A$1"); }), 55);
  EXPECT_EQ(XlsMessageOf([&] {
              book.SetNamedRange(2, TXlsNamedRange::CreateWithFormula(u"Bad Name", 0, 0, u"=1"));
            }),
            55);
  EXPECT_EQ(XlsMessageOf([&] {
              book.SetNamedRange(9, TXlsNamedRange::CreateWithFormula(u"Nine", 0, 0, u"=1"));
            }),
            31);
  // None of the refused calls added or changed anything, so the count stays 3 and index 2 is still
  // Two.
  EXPECT_EQ(book.GetNamedRangeCount(), 3);
  EXPECT_EQ(NameAt(book, 2).Name, u"Two");
  // A command name may hold any text.
  EXPECT_EQ(book.AddNamedRange(TXlsNamedRange::CreateWithFormula(u"1 macro", 0, 0, u"=1",
                                                                 TXlsNamedRange::kOptionProcedure)),
            4);
  // Renaming in place keeps the position.
  book.SetNamedRange(2, TXlsNamedRange::CreateWithFormula(u"Second", 0, 0, u"=Sheet2!$A$2"));
  // After the rename, the new text is found at the same index and the old text is gone.
  EXPECT_EQ(book.FindNamedRange(u"second", 0), 2);
  EXPECT_EQ(book.FindNamedRange(u"Two", 0), -1);
}

TEST(NamedRangesApi, IndexChecks) {
  TDzvSpreadsheet empty;
  TXlsNamedRange r;
  // Without NewFile there is no workbook, so both reading and adding fail with core error 2.
  EXPECT_EQ(CoreErrorOf([&] { empty.GetNamedRange(1, r); }), 2);
  EXPECT_EQ(CoreErrorOf([&] { empty.AddNamedRange(TXlsNamedRange::CreateWithFormula(u"A", 0, 0, u"=1")); }), 2);
  TDzvSpreadsheet book;
  book.NewFile(1);
  AddFormulaName(book, u"Only", u"=1");
  // With one name, both 0 and 2 are out of range for reading (core error 5). Deleting the missing
  // index 2 raises message code 31 instead.
  EXPECT_EQ(CoreErrorOf([&] { book.GetNamedRange(0, r); }), 5);
  EXPECT_EQ(CoreErrorOf([&] { book.GetNamedRange(2, r); }), 5);
  EXPECT_EQ(XlsMessageOf([&] { book.DeleteNamedRange(2); }), 31);
}

TEST(NamedRangesApi, DeletingKeepsNamesFormulasUse) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  AddFormulaName(book, u"Spare", u"=Sheet1!$A$9");
  AddFormulaName(book, u"Used", u"=Sheet1!$A$1:$A$3");
  AddFormulaName(book, u"Later", u"=Sheet1!$B$1");
  // The formula in row 1, column 2 uses Used and Later but not Spare.
  book.SetCellValue(1, 2, TCellValue::FromFormula(TFormula::Create(u"=SUM(Used)+Later")), -1);
  std::vector<bool> used;
  book.GetUsedNamedRanges(used);
  // The usage vector is indexed from 0 with one flag per name in list order: Spare unused, Used
  // and Later used.
  EXPECT_EQ(used, (std::vector<bool>{false, true, true}));

  // Deleting a name that a formula uses keeps its slot and text but empties its formula and
  // bounds, so the count stays 3.
  book.DeleteNamedRange(2);
  EXPECT_EQ(book.GetNamedRangeCount(), 3);
  const TXlsNamedRange kept = NameAt(book, 2);
  EXPECT_EQ(kept.Name, u"Used");
  EXPECT_EQ(kept.FormulaText, u"");
  EXPECT_EQ(kept.Top, 0);

  // An unused name goes, and the formula still names what it named.
  book.DeleteNamedRange(1);
  // Only the unused Spare is removed, so the count drops to 2. The cell formula still reads the
  // same text, and the book is flagged for recalculation.
  EXPECT_EQ(book.GetNamedRangeCount(), 2);
  int32_t xf = 0;
  EXPECT_EQ(book.GetCellValue(1, 2, xf).GetAsFormula().Text, u"=SUM(Used)+Later");
  EXPECT_TRUE(book.GetRecalcNeeded());
}

TEST(NamedRangesApi, FindOrAddNameAddsOneEmptyName) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  AddFormulaName(book, u"Existing", u"=1");
  // FindOrAddName returns 0-based positions, unlike the 1-based indices of GetNamedRange. Existing
  // is 0 and the new Fresh is 1, which is read back below through index 2.
  EXPECT_EQ(book.FindOrAddName(u"existing", 0, 0), 0);
  EXPECT_EQ(book.FindOrAddName(u"Fresh", 2, 0), 1);
  // A second request that differs only in case finds the name just added, so only one entry is
  // created.
  EXPECT_EQ(book.FindOrAddName(u"FRESH", 2, 0), 1);
  EXPECT_EQ(book.GetNamedRangeCount(), 2);
  const TXlsNamedRange r = NameAt(book, 2);
  EXPECT_EQ(r.ScopeSheet, 2);
  // The added name has the requested scope and no formula.
  EXPECT_EQ(r.FormulaText, u"");
}

TEST(NamedRangesApi, OpenpyxlReadsTheNamesBack) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  AddFormulaName(book, u"Block", u"=Sheet2!$B$3:$D$7");
  AddFormulaName(book, u"Local", u"=Sheet1!$A$1", 2);
  AddFormulaName(book, u"Five", u"=5");
  // Scope 1 and range sheet 1 put the print area on the first sheet, which is saved with
  // localSheetId 0.
  book.AddNamedRange(TXlsNamedRange::Create(kPrintArea, 1, 1, 1, 1, 20, 5, 0));
  // Index 3 is Five; replacing it with Six leaves Five out of the output.
  book.SetNamedRange(3, TXlsNamedRange::CreateWithFormula(u"Six", 0, 0, u"=6"));
  TempDir dir;
  // openpyxl moves the print area to its sheet; the defined names of the
  // workbook part are read as they stand as well.
  const auto result = RunPythonOnSaved(book, dir, "names.xlsx", TFileFormats::Xlsx,
                                       "import sys, zipfile, openpyxl\n"
                                       "import xml.etree.ElementTree as ET\n"
                                       "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                       "for d in sorted(wb.defined_names.definedName, key=lambda d: d.name):\n"
                                       "    print(d.name, d.localSheetId, d.attr_text)\n"
                                       "ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                                       "root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml'))\n"
                                       "for d in root.iter(ns + 'definedName'):\n"
                                       "    if d.get('name').startswith('_xlnm.'):\n"
                                       "        print(d.get('name'), d.get('localSheetId'), d.text)\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // openpyxl prints the formula without its leading equals sign, None for workbook scope and a
  // 0-based localSheetId, so scope 2 becomes 1. The print-area line comes from the raw
  // workbook.xml loop.
  EXPECT_EQ(result.Output,
            "Block None Sheet2!$B$3:$D$7\n"
            "Local 1 Sheet1!$A$1\n"
            "Six None 6\n"
            "_xlnm.Print_Area 0 Sheet1!$A$1:$E$20\n");
}

}  // namespace
}  // namespace dzv
