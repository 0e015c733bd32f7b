// The extension lists of .xlsx packages: the x14 conditional formats are
// read into the sheet's blocks and written again; sparkline groups, unknown
// items and the children of the workbook view come back from our save as
// they were, in the list's order; items naming parts that are not kept are
// left out. Package made by tests/data/xlsx/make_kept_extensions.py.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CondFmtWriter.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/DXFRecord.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_kept_extensions_test {

using biff8test::Quote;
using xlsxtest::Lines;
using biff8test::RunCommand;
namespace fs = std::filesystem;

// x14 rules other than data bars get a new id with every save.
std::vector<std::string> Dump(const fs::path& file, const std::string& option = "") {
  std::vector<std::string> lines = Lines(xlsxtest::Python("dump_extensions.py", Quote(file) + " " + option));
  for (std::string& line : lines) {
    if (line.rfind("cf ", 0) != 0 || line.find("type=dataBar") != std::string::npos) continue;
    const size_t id = line.find("cfRule[id={");
    if (id != std::string::npos) line.replace(id + 11, line.find('}', id) - id - 11, "*");
  }
  return lines;
}

class XlsxKeptExtensions : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_kept_extensions.py"); }
  static fs::path Source() { return folder_->File("extensions.xlsx"); }

  static fs::path SaveAs(const fs::path& from, const std::string& name) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(from.string()));
    const fs::path copy = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return copy;
  }
};

TEST_F(XlsxKeptExtensions, OurCopyKeepsTheItemsInTheListsOrder) {
  const std::vector<std::string> theirs = Dump(Source());
  ASSERT_EQ(14u, theirs.size());
  // What the copy should hold: the source's lines without the slicer list
  // (its part is not in the package) and without the colour scale, which
  // the main form holds (the fifth x14 element).
  std::vector<std::string> expected;
  int32_t cf = 0;
  for (const std::string& line : theirs) {
    if (line.find("3A4CF648") != std::string::npos) continue;
    if (line.rfind("cf ", 0) == 0 && ++cf == 5) continue;
    expected.push_back(line);
  }
  ASSERT_EQ(11u, expected.size());
  const fs::path copy = SaveAs(Source(), "copy.xlsx");
  EXPECT_EQ(expected, Dump(copy));
  // The main data bar names its x14 twin: one data bar in the x14 form.
  EXPECT_EQ("mainbar B2:B9 {6B3F2D1A-0C4E-4A55-9E21-7D0C5B1A0001}", Dump(copy).front());
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", Quote(copy)));
  std::string output;
  EXPECT_EQ(0, RunCommand("unzip -p " + Quote(copy) + " xl/worksheets/sheet1.xml | xmllint --noout - 2>&1", output))
      << output;
  // A second round changes nothing.
  EXPECT_EQ(expected, Dump(SaveAs(copy, "copy2.xlsx")));
}

TEST_F(XlsxKeptExtensions, AnUnknownExtensionOfTheWorkbookComesBackAsItStood) {
  const fs::path copy = SaveAs(SaveAs(Source(), "book-copy.xlsx"), "book-copy2.xlsx");
  std::string workbook;
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(copy) + " xl/workbook.xml", workbook));
  // The item as read, its attributes written back as the reader gives them.
  const size_t ext = workbook.find("<extLst><ext ");
  ASSERT_NE(std::string::npos, ext) << workbook;
  const std::string item = workbook.substr(ext);
  EXPECT_NE(std::string::npos, item.find("\"{D2C3A1B0-5E4F-4A3B-9C8D-7E6F5A4B3C2D}\"")) << item;
  EXPECT_NE(std::string::npos, item.find("xmlns:xyz = \"urn:example:kept\"")) << item;
  EXPECT_NE(std::string::npos, item.find("><xyz:kept a=\"1\">text</xyz:kept></ext></extLst></workbook>")) << item;
  std::string output;
  EXPECT_EQ(0, RunCommand("unzip -p " + Quote(copy) + " xl/workbook.xml | xmllint --noout - 2>&1", output)) << output;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(copy.string()));
  EXPECT_TRUE(book.Model().Globals->HasExtensionData());
}

TEST_F(XlsxKeptExtensions, RulesAreReadIntoTheBlocksAndTheOtherItemsKept) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  TSheet& sheet = book.Model().Sheet(0);
  const TConditionalFormatDXFList& list = sheet.CondFmts->List;
  // The main data bar with its x14 twin, then the other x14 rules a block
  // each; the sparkline groups and the unknown item are kept.
  ASSERT_EQ(5, list.GetCount());
  EXPECT_EQ(TConditionType::DataBar, list.GetItem(0).Rules[0]->Kind);
  EXPECT_TRUE(list.GetItem(0).Rules[0]->DataBar->Border);
  EXPECT_EQ(TConditionType::IconSet, list.GetItem(1).Rules[0]->Kind);
  EXPECT_EQ(TConditionType::Expression, list.GetItem(2).Rules[0]->Kind);
  EXPECT_EQ(TConditionType::ContainsText, list.GetItem(3).Rules[0]->Kind);
  EXPECT_EQ(TConditionType::ColorScale, list.GetItem(4).Rules[0]->Kind);
  ASSERT_TRUE(sheet.KeptExtensions);
  EXPECT_EQ(2, sheet.KeptExtensions->GetCount());
  EXPECT_FALSE(book.Model().Sheet(1).KeptExtensions);

  // openpyxl reads the colour scale from the main form of our copy.
  const fs::path copy = folder_->File("scale.xlsx");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1])"
                          "['Data']; print(sorted((str(cf.sqref), r.type) for cf in ws.conditional_formatting "
                          "for r in cf.rules))\" " +
                              Quote(copy) + " 2>/dev/null",
                          output))
      << output;
  EXPECT_EQ("[('B2:B9', 'dataBar'), ('G2:G9', 'colorScale')]\n", output);
}

TEST_F(XlsxKeptExtensions, LibreOfficeReadsTheKeptItemsOfOurCopy) {
  const fs::path copy = SaveAs(Source(), "forlo.xlsx");
  const fs::path out = folder_->File("lo");
  std::string output;
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xlsx --outdir " +
                              Quote(out) + " " + Quote(copy) + " 2>&1",
                          output))
      << output;
  // LibreOffice's own copy of ours: the data bar with its negative colour,
  // the icon set only the x14 form knows, the formula on another sheet, the
  // text rule with a cell operand and both sparklines.
  const std::vector<std::string> lines = Dump(out / "forlo.xlsx", "summary");
  for (const char* expected :
       {"cf dataBar:negative:FFFF0000: B2:B9", "cf iconSet:3Stars: C2:C9", "cf expression::D2>Other!$A$1 D2:D9",
        "cf containsText::NOT(ISERROR(SEARCH($F$1,E2)))|$F$1 E2:E9", "spark 2 Data!B2:G2>H2 Data!B3:G3>H3"})
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), expected))
        << expected << "\n"
        << ::testing::PrintToString(lines);
}

}  // namespace xlsx_kept_extensions_test
}  // namespace
}  // namespace dzv
