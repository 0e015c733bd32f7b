// Data validations of .xlsx packages: what openpyxl reads from a package it
// wrote (tests/data/xlsx/make_validations.py) and from our copy of it, and
// the model the validations are read into.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
namespace fs = std::filesystem;

std::vector<std::string> Dump(const fs::path& file, bool cut) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "dump_xlsx_validations.py")) + " " +
                              Quote(file) + (cut ? " cut" : ""),
                          output))
      << output;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class XlsxValidations : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() {
    MakePackages("make_validations.py");
  }
  static fs::path Source() { return folder_->File("validations.xlsx"); }
};

TEST_F(XlsxValidations, OpenpyxlReadsTheSameRulesFromOurCopy) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const fs::path copy = folder_->File("copy.xlsx");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
  // The source is dumped with "cut" so that its over-long texts match what the copy could hold,
  // while the copy is dumped as it stands; equal dumps therefore mean our writer cut the texts the
  // same way.
  const std::vector<std::string> theirs = Dump(Source(), true);
  ASSERT_EQ(9u, theirs.size());
  // Texts longer than a file may hold (the 300-character prompt) are cut.
  // The list on another sheet goes to the x14 form, which openpyxl does
  // not read: ElementTree finds it there.
  std::vector<std::string> main;
  // Only the rule whose line names Lists! is dropped, which leaves the eight rules that openpyxl
  // finds in the copy's main form.
  for (const std::string& line : theirs)
    if (line.find("Lists!") == std::string::npos) main.push_back(line);
  ASSERT_EQ(8u, main.size());
  EXPECT_EQ(main, Dump(copy, false));
  std::string output;
  // The snippet reads sheet1.xml of the copy and prints the count attribute of the main
  // dataValidations, then that of the first x14 dataValidations, then for each x14 rule its type,
  // the text of the first child of formula1 and the text of its last child, which holds the cell
  // ranges.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, zipfile, xml.etree.ElementTree as E; "
                          "x = E.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')); "
                          "n = '{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}'; "
                          "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'; "
                          "v = list(x.iter(n + 'dataValidations')); "
                          "print(x.find(m + 'dataValidations').get('count'), v[0].get('count'), "
                          "[(d.get('type'), d.find(n + 'formula1')[0].text, d[-1].text) "
                          "for d in v[0]])\" " +
                              Quote(copy) + " 2>&1",
                          output))
      << output;
  // Eight rules sit in the main form and the one list over K1:K9 sits in the x14 form, which
  // accounts for all nine rules.
  EXPECT_EQ("8 1 [('list', 'Lists!$A$1:$A$3', 'K1:K9')]\n", output);
}

TEST_F(XlsxValidations, RulesReadIntoTheSheetsList) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const TSheet& sheet = book.Model().Sheet(0);
  // Every lookup below uses this context, and GetInfoAtCell takes a zero-based row and then a
  // column, so (2, 1) is B3, (4, 5) is F5 and (3, 10) is K4.
  const TDataValidationContext context = sheet.DataValidationContext(0);
  const TDataValidationList& list = sheet.DataValidation;
  // Nine rules are on the first sheet, and the list that reads its items from the Lists sheet is
  // among them.
  ASSERT_EQ(9, list.Count());
  TDataValidationInfo info;
  TXlsCellRange range;

  // showDropDown="1" in the file hides the in-cell list; the quoted list
  // holds two items. The texts the list hands out have no "=".
  ASSERT_TRUE(list.GetInfoAtCell(2, 1, context, true, info, range));
  EXPECT_EQ(3, info.ValidationType);
  EXPECT_TRUE(info.ExplicitList);
  EXPECT_FALSE(info.ShowDropDown);
  EXPECT_TRUE(info.AllowBlank);
  // The model keeps the 300-character prompt whole, so the cutting seen in the first test happens
  // when the package is written.
  EXPECT_EQ(300u, info.InputMessage.size());
  // The two items come back inside one pair of quotes, separated by a NUL character rather than by
  // a comma.
  EXPECT_EQ(plat::UString(u"\"Yes") + plat::UString(1, u'\0') + u"No\"", info.Formula1Text);

  // C6 holds a rule with a second formula as well, and both formulas come back as plain texts.
  ASSERT_TRUE(list.GetInfoAtCell(5, 2, context, true, info, range));
  EXPECT_EQ(1, info.ValidationType);
  EXPECT_EQ(0, info.Operator);
  EXPECT_EQ(1, info.ErrorStyle);
  EXPECT_TRUE(info.ShowDropDown);
  EXPECT_EQ(u"1", info.Formula1Text);
  EXPECT_EQ(u"10", info.Formula2Text);

  ASSERT_TRUE(list.GetInfoAtCell(7, 3, context, true, info, range));
  EXPECT_EQ(4, info.Operator);
  EXPECT_EQ(1, info.ImeMode);

  // Ranges F5 and E10: the formula counts from E10, whose column is smaller.
  ASSERT_TRUE(list.GetInfoAtCell(4, 5, context, false, info, range));
  EXPECT_EQ(7, info.ValidationType);
  ASSERT_TRUE(list.GetInfoAtCell(4, 5, context, true, info, range));
  EXPECT_EQ(u"ISNUMBER(E10)", info.Formula1Text);

  ASSERT_TRUE(list.GetInfoAtCell(0, 9, context, true, info, range));
  EXPECT_EQ(5, info.ValidationType);
  EXPECT_EQ(1, info.Operator);

  // K4 lies in K1:K9, the list on another sheet: it is not explicit, it has no error box, and its
  // formula reads as the sheet reference that was written.
  ASSERT_TRUE(list.GetInfoAtCell(3, 10, context, true, info, range));
  EXPECT_FALSE(info.ExplicitList);
  EXPECT_FALSE(info.ShowErrorBox);
  EXPECT_EQ(u"Lists!$A$1:$A$3", info.Formula1Text);

  // A1 lies in no rule, so the lookup fails.
  EXPECT_FALSE(list.GetInfoAtCell(0, 0, context, true, info, range));
}

// Through the BIFF8 form and back all nine rules survive, and at E10 itself, row 9 and column 4,
// the relative formula still reads ISNUMBER(E10).
TEST_F(XlsxValidations, AnXlsCopyKeepsTheRules) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  const fs::path copy = folder_->File("copy.xls");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(copy.string()));
  const TSheet& sheet = again.Model().Sheet(0);
  ASSERT_EQ(9, sheet.DataValidation.Count());
  TDataValidationInfo info;
  TXlsCellRange range;
  ASSERT_TRUE(sheet.DataValidation.GetInfoAtCell(9, 4, sheet.DataValidationContext(0), true, info, range));
  EXPECT_EQ(u"ISNUMBER(E10)", info.Formula1Text);
}

// The rules of a sheet: cells and definition, one line each, sorted.
std::vector<std::string> Rules(const TSheet& sheet) {
  const TDataValidationContext context = sheet.DataValidationContext(0);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < sheet.DataValidation.Count(); ++i) {
    const TDataValidation& v = sheet.DataValidation.Items(i);
    const TDataValidationInfo info = v.GetInfo(context, true);
    // Each rule's ranges are expanded into a set of single cells, so two files that split the same
    // cells into ranges differently still give the same line, listed in row then column order.
    std::set<std::pair<int32_t, int32_t>> cells;
    for (const TXlsCellRange& r : v.Ranges().ToCellRanges(false))
      for (int32_t row = r.Top; row <= r.Bottom; ++row)
        for (int32_t col = r.Left; col <= r.Right; ++col) cells.insert({row, col});
    std::string line;
    for (const auto& [row, col] : cells) line += std::to_string(row) + ":" + std::to_string(col) + " ";
    // Flags print as 0 or 1 digits run together, and every text goes through UTF-8, so the line
    // compares every field of the rule at once.
    line += std::to_string(info.ValidationType) + "|" + std::to_string(info.Operator) + "|" +
            plat::ToUtf8(info.Formula1Text) + "|" + plat::ToUtf8(info.Formula2Text) + "|" +
            std::to_string(info.AllowBlank) + std::to_string(info.ShowDropDown) + std::to_string(info.ExplicitList) +
            std::to_string(info.ShowErrorBox) + std::to_string(info.ShowInputBox) + "|" +
            plat::ToUtf8(info.ErrorTitle) + "|" + plat::ToUtf8(info.ErrorMessage) + "|" +
            plat::ToUtf8(info.InputTitle) + "|" + plat::ToUtf8(info.InputMessage) + "|" +
            std::to_string(info.ErrorStyle) + "|" + std::to_string(info.ImeMode);
    lines.push_back(line);
  }
  // Sorting makes the result independent of the order in which a reader stores its rules.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// LibreOffice's .xlsx and .xls of one document (tests/data/validation).
TEST(XlsxValidationFixture, LibreOfficesXlsxLoadsTheRulesOfItsXlsAndOpenpyxlReadsOurSaveAlike) {
  TDzvSpreadsheet fromXls;
  fromXls.OpenFile(plat::FromUtf8(DataPath("validation", "lo_validation.xls").string()));
  TDzvSpreadsheet fromXlsx;
  fromXlsx.OpenFile(plat::FromUtf8(DataPath("validation", "lo_validation.xlsx").string()));
  // The rules read from the xls and from the xlsx must agree line by line, and there must be seven
  // of them.
  const std::vector<std::string> rules = Rules(fromXls.Model().Sheet(0));
  ASSERT_EQ(7u, rules.size());
  EXPECT_EQ(rules, Rules(fromXlsx.Model().Sheet(0)));

  biff8test::TempFolder folder;
  const fs::path copy = folder.File("ours.xlsx");
  // Our save of LibreOffice's xlsx goes to a temporary folder, and validation_dump.py then reads
  // both that package and LibreOffice's own.
  fromXlsx.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string theirs;
  std::string ours;
  const std::string dump = DVX_TEST_PYTHON " " + Quote(DataPath("validation", "validation_dump.py")) + " ";
  ASSERT_EQ(0, RunCommand(dump + Quote(DataPath("validation", "lo_validation.xlsx")), theirs)) << theirs;
  ASSERT_EQ(0, RunCommand(dump + Quote(copy), ours)) << ours;
  // This check keeps two empty dumps from passing as equal.
  EXPECT_NE("", theirs);
  EXPECT_EQ(theirs, ours);
}

}  // namespace
}  // namespace dzv
