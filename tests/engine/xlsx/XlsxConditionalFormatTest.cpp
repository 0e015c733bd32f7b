// Conditional formats of .xlsx packages: what openpyxl reads from a package
// it wrote (tests/data/xlsx/make_condfmts.py, with x14 rules added) and from
// our copies of it, as .xlsx and through an .xls save, and the blocks the
// rules are read into.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CondFmtWriter.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/DXFRecord.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "platform/rtl/Exception.h"
#include "support/Office.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using xlsxtest::Lines;
using biff8test::RunCommand;
namespace fs = std::filesystem;

std::vector<std::string> Dump(const fs::path& file, const std::string& option = "") {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "dump_xlsx_condfmts.py")) + " " +
                              Quote(file) + " " + option + " 2>/dev/null",
                          output))
      << output;
  return Lines(output);
}

// The lines of the main form only.
std::vector<std::string> MainRules(const std::vector<std::string>& lines) {
  std::vector<std::string> main;
  for (const std::string& line : lines)
    if (line.rfind("x14\t", 0) != 0) main.push_back(line);
  return main;
}

class XlsxConditionalFormats : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_condfmts.py"); }
  static fs::path Source() { return folder_->File("condfmts.xlsx"); }

  static fs::path SaveAs(const fs::path& from, const std::string& name, TFileFormats format) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(from.string()));
    const fs::path copy = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(copy.string()), format, u'\t', nullptr);
    return copy;
  }
};

// The sheet's blocks hold the rules of both forms: the two x14 rules of the
// package are written back in the x14 form, so our copy has every rule of
// the source.
std::vector<std::string> ExpectedCopy(const std::vector<std::string>& theirs) { return theirs; }

TEST_F(XlsxConditionalFormats, OpenpyxlReadsTheSameRulesFromOurCopy) {
  const std::vector<std::string> theirs = Dump(Source());
  ASSERT_EQ(21u, theirs.size());
  ASSERT_EQ(19u, MainRules(theirs).size());
  const fs::path copy = SaveAs(Source(), "copy.xlsx", TFileFormats::Xlsx);
  const std::vector<std::string> ours = Dump(copy);
  EXPECT_EQ(ExpectedCopy(theirs), ours);
  // Parts, relationships and the order of the sheet's children (the
  // conditional formats repeat) pass the package lint.
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", Quote(copy)));
  // A second round through our reader and writer changes nothing.
  EXPECT_EQ(ours, Dump(SaveAs(copy, "copy2.xlsx", TFileFormats::Xlsx)));
}

TEST_F(XlsxConditionalFormats, RulesReadIntoTheSheetsBlocks) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Source().string()));
  TSheet& sheet = book.Model().Sheet(0);
  const TConditionalFormatDXFList& list = sheet.CondFmts->List;
  const TDXFRecordList& dxfs = sheet.CondFmts->Dxfs;
  // Ten main blocks and a block for each of the two x14 rules; nothing is
  // kept as text.
  ASSERT_EQ(12, list.GetCount());
  int32_t rules = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) rules += static_cast<int32_t>(list.GetItem(i).Rules.size());
  EXPECT_EQ(21, rules);
  EXPECT_FALSE(sheet.KeptExtensions);

  const TConditionalFormatDXF& between = list.GetItem(0);
  ASSERT_EQ(3u, between.Rules.size());
  EXPECT_EQ(TConditionType::CellIs, between.Rules[0]->Kind);
  EXPECT_EQ(TCellIsOperator::Between, between.Rules[0]->Operator);
  EXPECT_TRUE(between.Rules[0]->StopIfTrue);
  EXPECT_EQ(1, between.Rules[0]->Priority);
  ASSERT_GE(between.Rules[0]->DxfIndex, 0);
  const TDXFRecord& format = *dxfs.GetItem(between.Rules[0]->DxfIndex);
  EXPECT_TRUE(format.ApplyFont.Tracking);
  EXPECT_NE(0, format.Font.Style & FsBold);
  ASSERT_EQ(TConditionType::IconSet, between.Rules[2]->Kind);
  ASSERT_TRUE(between.Rules[2]->IconSet);
  EXPECT_EQ(14, between.Rules[2]->IconSet->IconSet);  // 5Arrows
  EXPECT_TRUE(between.Rules[2]->IconSet->Reverse);
  EXPECT_EQ(5, between.Rules[2]->IconSet->Values->Count());

}

TEST_F(XlsxConditionalFormats, OurCopyWritesDataBarsInBothFormsUnderOneId) {
  const fs::path copy = SaveAs(Source(), "bars.xlsx", TFileFormats::Xlsx);
  const fs::path again = SaveAs(Source(), "bars2.xlsx", TFileFormats::Xlsx);
  // The main rule names its x14 twin; each save gives the twins a new id.
  const std::string script =
      DVX_TEST_PYTHON " -c \"import re, sys, zipfile; x = zipfile.ZipFile(sys.argv[1]).read("
      "'xl/worksheets/sheet1.xml').decode(); m = re.findall(r'<x14:id>([^<]+)</x14:id>', x); "
      "t = re.findall(r'<x14:cfRule type=.dataBar. id=.([^\\\"]+)', x); print(m == t and len(m) == 1, m[0])\" ";
  std::string first;
  std::string second;
  ASSERT_EQ(0, RunCommand(script + Quote(copy), first)) << first;
  ASSERT_EQ(0, RunCommand(script + Quote(again), second)) << second;
  EXPECT_EQ(0u, first.rfind("True {", 0)) << first;
  EXPECT_EQ(0u, second.rfind("True {", 0)) << second;
  EXPECT_NE(first, second);
}

TEST_F(XlsxConditionalFormats, AnXlsCopyKeepsTheRules) {
  const fs::path xls = SaveAs(Source(), "copy.xls", TFileFormats::Xls);
  // Our reader takes the records back; saved as .xlsx openpyxl reads the
  // rules of the main form. The two x14 rules (a reference to another
  // sheet, a text rule with a cell operand) have no place in an .xls file.
  EXPECT_EQ(MainRules(Dump(Source())), Dump(SaveAs(xls, "fromxls.xlsx", TFileFormats::Xlsx)));
  // xlrd opens the file with its formatting.
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd; b = xlrd.open_workbook(sys.argv[1], "
                          "formatting_info=True); print(b.nsheets, b.sheet_by_index(0).nrows)\" " +
                              Quote(xls) + " 2>&1",
                          output))
      << output;
  EXPECT_EQ("2 9\n", output);
}

TEST_F(XlsxConditionalFormats, LibreOfficeReadsTheRulesOfTheXlsCopy) {
  const fs::path xls = SaveAs(Source(), "lo.xls", TFileFormats::Xls);
  const fs::path out = folder_->File("lo");
  std::string output;
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xlsx --outdir " +
                              Quote(out) + " " + Quote(xls) + " 2>&1",
                          output))
      << output;
  // LibreOffice writes the rules back in its own way, most as expressions:
  // the ranges, kinds and formulas of the cell-value and expression rules
  // are among its rules.
  const auto keyed = [](const std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    for (const std::string& line : MainRules(lines)) {
      std::vector<std::string> f;
      std::istringstream in(line);
      for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
      if (f.size() > 14 && (f[2] == "cellIs" || f[2] == "expression"))
        keys.push_back(f[1] + " " + f[2] + " " + f[3] + " " + f[14]);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const std::vector<std::string> theirs = keyed(Dump(Source()));
  ASSERT_EQ(4u, theirs.size());
  const std::vector<std::string> lo = keyed(Dump(out / "lo.xlsx"));
  EXPECT_TRUE(std::includes(lo.begin(), lo.end(), theirs.begin(), theirs.end())) << ::testing::PrintToString(lo);
  // The generated conditions of the text rules went with the records.
  EXPECT_TRUE(std::count(lo.begin(), lo.end(), "C2:C9 expression  NOT(ISERROR(SEARCH(\"ax\",C2)))"));
}

TEST_F(XlsxConditionalFormats, RulesOfALibreOfficeXlsGetPrioritiesAndItsEmptyRuleIsLeftOut) {
  const fs::path out = folder_->File("loxls");
  std::string output;
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xls --outdir " +
                              Quote(out) + " " + Quote(Source()) + " 2>&1",
                          output))
      << output;
  const fs::path copy = SaveAs(out / "condfmts.xls", "loxls.xlsx", TFileFormats::Xlsx);
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1])"
                          "['Rules']; p = [r.priority for cf in ws.conditional_formatting for r in cf.rules]; "
                          "print(len(p), len(set(p)) == len(p), min(p))\" " +
                              Quote(copy) + " 2>/dev/null",
                          output))
      << output;
  // The ten rules LibreOffice puts in CF records (which carry no priority)
  // each get a priority of their own, the first 1. The empty CF record it
  // writes for the x14 text rule is left out rather than stopping the save.
  EXPECT_EQ("10 True 1\n", output);
}

TEST_F(XlsxConditionalFormats, LibreOfficeReadsEveryRuleOfOurCopy) {
  const fs::path copy = SaveAs(Source(), "forlo.xlsx", TFileFormats::Xlsx);
  const fs::path out = folder_->File("lo2");
  std::string output;
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xlsx --outdir " +
                              Quote(out) + " " + Quote(copy) + " 2>&1",
                          output))
      << output;
  // LibreOffice's copy of ours, read by openpyxl (the x14 rules from the
  // sheet's XML): every rule with its ranges and kind (LibreOffice writes the
  // blanks rule as an expression).
  std::vector<std::string> kinds;
  for (const std::string& line : Dump(out / "forlo.xlsx", "nopriority")) {
    std::istringstream in(line.rfind("x14\t", 0) == 0 ? line.substr(4) : line);
    std::string sheet, ranges, kind;
    std::getline(in, sheet, '\t');
    std::getline(in, ranges, '\t');
    std::getline(in, kind, '\t');
    kinds.push_back(ranges + " " + kind);
  }
  EXPECT_EQ(21u, kinds.size());
  for (const char* expected : {"B2:B9 iconSet", "A2:A9 iconSet", "J2:J9 colorScale", "F2:F9 dataBar", "E2:E9 top10",
                               "D2:D9 timePeriod", "F2:F9 aboveAverage", "C2:C9 endsWith", "I3:I9 K3 expression",
                               "H2:H9 containsText"})
    EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), expected)) << expected;
}

TEST_F(XlsxConditionalFormats, TheAutofilterIsWrittenWithItsColumns) {
  const fs::path copy = SaveAs(Source(), "filter.xlsx", TFileFormats::Xlsx);
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl; f = openpyxl.load_workbook(sys.argv[1])"
                          "['Rules'].auto_filter; print(f.ref, len(f.filterColumn), f.filterColumn[0].colId, "
                          "f.filterColumn[0].filters.filter)\" " +
                              Quote(copy) + " 2>/dev/null",
                          output))
      << output;
  EXPECT_EQ("A1:I9 1 2 ['ax', 'bx']\n", output);
}

TEST_F(XlsxConditionalFormats, UnknownRulesAreSkippedAndX14TwinsMerge) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("condfmt_edges.xlsx").string()));
  TSheet& sheet = book.Model().Sheet(0);
  const TConditionalFormatDXFList& list = sheet.CondFmts->List;
  // A block of unknown rules only adds nothing; an unknown rule beside a
  // known one is left out; the x14 data bar gives its lengths and direction
  // to its main twin; the x14 colour scale is a block of its own.
  ASSERT_EQ(3, list.GetCount());
  ASSERT_EQ(1u, list.GetItem(0).Rules.size());
  EXPECT_EQ(TConditionType::Expression, list.GetItem(0).Rules[0]->Kind);
  ASSERT_EQ(1u, list.GetItem(1).Rules.size());
  const TConditionalFormatRuleDXF& bar = *list.GetItem(1).Rules[0];
  ASSERT_EQ(TConditionType::DataBar, bar.Kind);
  ASSERT_TRUE(bar.DataBar);
  EXPECT_EQ(0, bar.DataBar->MinLength);
  EXPECT_EQ(100, bar.DataBar->MaxLength);
  EXPECT_EQ(TDataBarDirection::RightToLeft, bar.DataBar->Direction);
  EXPECT_FALSE(sheet.KeptExtensions);
  ASSERT_EQ(1u, list.GetItem(2).Rules.size());
  EXPECT_EQ(TConditionType::ColorScale, list.GetItem(2).Rules[0]->Kind);

  // The x14 list on another sheet is in the sheet's validations.
  TDataValidationInfo info;
  TXlsCellRange range;
  const TDataValidationContext context = sheet.DataValidationContext(0);
  ASSERT_EQ(1, sheet.DataValidation.Count());
  ASSERT_TRUE(sheet.DataValidation.GetInfoAtCell(1, 7, context, true, info, range));
  EXPECT_EQ(3, info.ValidationType);
  EXPECT_EQ(u"Lists!$A$1:$A$3", info.Formula1Text);
  EXPECT_TRUE(sheet.DataValidation.GetInfoAtCell(3, 5, context, true, info, range));

  // Written back: the colour scale's threshold counts from D2 again, the
  // bar's lengths go to the x14 form only, and so does the list on another
  // sheet (openpyxl reads the main form only).
  const fs::path copy = folder_->File("edges_copy.xlsx");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1])"
                          "['Edges']; print(len(ws.data_validations.dataValidation)); "
                          "r = [r for cf in ws.conditional_formatting for r in cf.rules]; "
                          "print([(x.type, x.colorScale.cfvo[0].val) for x in r if x.colorScale]); "
                          "print([(x.type, x.dataBar.minLength, x.dataBar.maxLength) for x in r if x.dataBar])\" " +
                              Quote(copy) + " 2>/dev/null",
                          output))
      << output;
  EXPECT_EQ("0\n[('colorScale', 'E1')]\n[('dataBar', None, None)]\n", output);
  // The x14 twin comes back with its id, lengths and direction, named by
  // the main rule; no other x14 data bar is written. The list is in the x14
  // validations.
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, zipfile, xml.etree.ElementTree as E; "
                          "x = E.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml')); "
                          "n = '{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}'; "
                          "print([i.text for i in x.iter(n + 'id')], [r.get('id') for r in x.iter(n + 'cfRule') "
                          "if r.get('type') == 'dataBar'], "
                          "[sorted(b.attrib.items()) for b in x.iter(n + 'dataBar')], "
                          "[(v.find(n + 'formula1')[0].text, v[-1].text) for v in x.iter(n + 'dataValidation')])\" " +
                              Quote(copy) + " 2>&1",
                          output))
      << output;
  EXPECT_EQ("['{0000000B-0000-0000-0000-000000000001}'] ['{0000000B-0000-0000-0000-000000000001}'] "
            "[[('axisPosition', 'middle'), ('direction', 'rightToLeft'), ('maxLength', '100'), ('minLength', '0')]] "
            "[('Lists!$A$1:$A$3', 'F1:F4 H2')]\n",
            output);
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", Quote(copy)));
}

TEST_F(XlsxConditionalFormats, AFormulaThatDoesNotParseStopsTheLoad) {
  TDzvSpreadsheet book;
  EXPECT_THROW(book.OpenFile(plat::FromUtf8(folder_->File("condfmt_badformula.xlsx").string())), plat::Exception);
}

}  // namespace
}  // namespace dzv
namespace dzv {
namespace {

TEST(XlsxDifferentialFormats, OpenpyxlReadsTheRulesFormatsFromOurCopy) {
  biff8test::TempFolder folder;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "dxfs.xlsx").string()));
  const fs::path copy = folder.File("dxfs.xlsx");
  book.SaveToFile(plat::FromUtf8(copy.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const std::vector<std::string> theirs =
      Lines(xlsxtest::Python("dump_xlsx_dxfs.py", Quote(DataPath("xlsx", "dxfs.xlsx"))));
  const std::vector<std::string> ours = Lines(xlsxtest::Python("dump_xlsx_dxfs.py", Quote(copy)));
  ASSERT_EQ(3u, theirs.size());
  ASSERT_EQ(3u, ours.size());
  // Both formats, the second with its alignment and protection, and the
  // filter, as they were.
  EXPECT_EQ(theirs, ours);
}

}  // namespace
}  // namespace dzv
