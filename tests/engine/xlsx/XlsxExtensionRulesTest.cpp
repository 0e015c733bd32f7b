// Conditional formats and validations that only the Office 2009 (x14) form
// of a sheet holds: read into the sheet's blocks, followed by row and sheet
// operations, evaluated, and written in both forms again. Packages made by
// tests/data/xlsx/make_extension_rules.py; our copies are read back with
// ElementTree, openpyxl and LibreOffice.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/XlsTraces.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "support/Office.h"

namespace dzv {
namespace {

using biff8test::Quote;
using biff8test::RunCommand;
namespace fs = std::filesystem;

// What a Python snippet prints about the package given as its argument.
std::string PythonOn(const std::string& code, const fs::path& file) { return xlsxtest::PythonCode(code, file); }

// ElementTree over the first sheet's XML, with its namespaces as m, x and xm.
const std::string kSheetXml =
    "import sys, zipfile, xml.etree.ElementTree as E\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "def sheet(n): return E.fromstring(z.read('xl/worksheets/sheet%d.xml' % n))\n"
    "s = sheet(1)\n"
    "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
    "x = '{http://schemas.microsoft.com/office/spreadsheetml/2009/9/main}'\n"
    "xm = '{http://schemas.microsoft.com/office/excel/2006/main}'\n";

// The packages read below are made once for the suite by make_extension_rules.py, and Save puts
// every copy into the same folder.
class XlsxExtensionRules : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_extension_rules.py"); }

  static fs::path Save(TDzvSpreadsheet& book, const std::string& name,
                       TFileFormats format = TFileFormats::Xlsx) {
    const fs::path copy = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(copy.string()), format, u'\t', nullptr);
    return copy;
  }
  // Returns the first rule of the given block of the sheet's conditional formats, after a nonfatal
  // check that the block holds exactly one rule.
  static const TConditionalFormatRuleDXF& OnlyRule(const TSheet& sheet, int32_t block) {
    const TConditionalFormatDXF& b = sheet.CondFmts->List.GetItem(block);
    EXPECT_EQ(1u, b.Rules.size());
    return *b.Rules[0];
  }
  // Asks for the conditional look of the book's format 0 at a one-based row and column, so D5 is
  // (5, 4). The column goes last in ConditionallyModifiedFormat's arguments. The differential
  // format is written into format, and the returned drawing carries any data bar or icon set; it
  // is null when the cell gets neither.
  static std::shared_ptr<TDrawingConditionalFormat> Drawing(TDzvSpreadsheet& book, int32_t row, int32_t col,
                                                            TDzvFormat& format) {
    std::shared_ptr<TDrawingConditionalFormat> drawing;
    book.ConditionallyModifiedFormat(book.GetFormat(0), row, format, drawing, false, col);
    return drawing;
  }
};

TEST_F(XlsxExtensionRules, ADataBarOfBothFormsIsOneRuleThatFollowsInsertedRows) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("bar.xlsx").string()));
  const TSheet& sheet = book.Model().Sheet(0);
  ASSERT_EQ(1, sheet.CondFmts->List.GetCount());
  const TConditionalFormatRuleDXF& bar = OnlyRule(sheet, 0);
  // The data bar written in both forms is read as one rule of one block.
  ASSERT_EQ(TConditionType::DataBar, bar.Kind);
  ASSERT_TRUE(bar.DataBar);
  EXPECT_EQ(TDataBarAxisPosition::Middle, bar.DataBar->AxisPosition);
  EXPECT_FALSE(bar.DataBar->NegativeBarColorSameAsPositive);
  EXPECT_EQ(0xFFFF0000u, bar.DataBar->Colors->NegativeFillColor.GetRGB().Argb);
  // The x14 thresholds replace the main ones.
  EXPECT_EQ(TCfvoType::AutoMin, bar.DataBar->Values->Items(0).ValueType);

  // This moves the bar down two rows, from A1:A10 to A3:A12, as the sqref of the saved copy below
  // shows.
  book.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, DzvConsts::MaxColumn() + 1), 1, 1, 1, 2, 2, nullptr, 0, 0);
  // A bar for a cell of the moved range, none above it.
  TDzvFormat format;
  // A5 lies inside the moved range, while A1, now above it, gets no drawing.
  const auto drawn = Drawing(book, 5, 1, format);
  ASSERT_TRUE(drawn);
  EXPECT_TRUE(drawn->GetDataBar().HasBar);
  EXPECT_FALSE(Drawing(book, 1, 1, format));

  // One main and one x14 data bar under the one id, both over A3:A12; the
  // main form writes "min" where the x14 form has "autoMin".
  const fs::path copy = Save(book, "bar_moved.xlsx");
  // The snippet pairs each main cfRule with the x14:id texts inside it and each x14 cfRule with
  // its own id. The test main[0][1] == [ext[0][1]] holds only when the main rule carries exactly
  // the id of the x14 rule.
  EXPECT_EQ(PythonOn(kSheetXml +
                         "main = [(c.get('sqref'), [i.text for i in r.iter(x + 'id')], "
                         "[v.get('type') for v in r.iter(m + 'cfvo')]) "
                         "for c in s.iter(m + 'conditionalFormatting') for r in c.iter(m + 'cfRule')]\n"
                         "ext = [(c.findtext(xm + 'sqref'), r.get('id'), [v.get('type') for v in r.iter(x + 'cfvo')], "
                         "r.find(x + 'dataBar').get('axisPosition')) "
                         "for c in s.iter(x + 'conditionalFormatting') for r in c.iter(x + 'cfRule')]\n"
                         "print(len(main), len(ext), main[0][1] == [ext[0][1]], main[0][0], main[0][2], ext[0][0], "
                         "ext[0][2], ext[0][3])\n",
                     copy),
            "1 1 True A3:A12 ['min', 'max'] A3:A12 ['autoMin', 'autoMax'] middle\n");
  // lint_xlsx.py prints nothing for a package it accepts, so any output is a failure and shows up
  // in the message.
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", Quote(copy)));

  // The main form alone reads back "min"; with the x14 form, "autoMin".
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(copy.string()));
  // Reading our copy back, with both forms present, the x14 threshold wins again.
  EXPECT_EQ(TCfvoType::AutoMin, OnlyRule(again.Model().Sheet(0), 0).DataBar->Values->Items(0).ValueType);
  const fs::path mainOnly = folder_->File("bar_moved_main.xlsx");
  // The snippet rewrites the package with sheet1.xml cut from that extension's extLst to the
  // closing </extLst>. It names the result by replacing the last five characters, ".xlsx", so
  // bar_moved.xlsx becomes bar_moved_main.xlsx, the path mainOnly already holds.
  PythonOn("import re, sys, zipfile\n"
           "src = zipfile.ZipFile(sys.argv[1]); out = zipfile.ZipFile(sys.argv[1][:-5] + '_main.xlsx', 'w')\n"
           "for i in src.infolist():\n"
           "    d = src.read(i.filename)\n"
           "    if i.filename == 'xl/worksheets/sheet1.xml':\n"
           "        d = re.sub(rb'<extLst><ext[^>]*78C0D931.*</extLst>', b'', d, flags=re.S)\n"
           "    out.writestr(i, d)\n"
           "out.close()\n",
           copy);
  TDzvSpreadsheet plain;
  plain.OpenFile(plat::FromUtf8(mainOnly.string()));
  // Without the x14 form, the main threshold's type is read as it was written.
  EXPECT_EQ(TCfvoType::Min, OnlyRule(plain.Model().Sheet(0), 0).DataBar->Values->Items(0).ValueType);
}

TEST_F(XlsxExtensionRules, RulesOfTheX14FormAreEvaluatedAndCopyWithTheSheet) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("rules.xlsx").string()));
  const TSheet& sheet = book.Model().Sheet(0);
  // 5Quarters and the cellIs of the main form, 3Stars and the cellIs on
  // Sheet2 of the x14 form.
  ASSERT_EQ(4, sheet.CondFmts->List.GetCount());
  // The blocks come in the order given by the comment above; block 1, the cellIs of the main form,
  // is not inspected here.
  EXPECT_EQ(17, OnlyRule(sheet, 0).IconSet->IconSet);
  EXPECT_EQ(19, OnlyRule(sheet, 2).IconSet->IconSet);
  const TConditionalFormatRuleDXF& onSheet2 = OnlyRule(sheet, 3);
  EXPECT_EQ(TConditionType::CellIs, onSheet2.Kind);
  // The x14 cellIs compares each cell with a cell of another sheet, and HasSheetRefs records this.
  EXPECT_TRUE(onSheet2.HasSheetRefs);
  // D5 holds 7, as Sheet2!A1 does: the x14 rule's fill; D6 holds 8.
  TDzvFormat format;

  // D5 gets the solid fill of the x14 rule's format, while D6, whose 8 differs from Sheet2!A1,
  // gets a null format.
  Drawing(book, 5, 4, format);
  ASSERT_FALSE(format.IsNull());
  EXPECT_EQ(TDzvPatternStyle::Solid, format.FillPattern.Pattern);
  EXPECT_EQ(TUIColor::FromRgb(0x00, 0xB0, 0x50), format.FillPattern.FgColor.ToColor(&book));
  Drawing(book, 6, 4, format);
  EXPECT_TRUE(format.IsNull());
  // C9 is the last cell of C2:C9, the range of 3Stars, so it gets an icon drawing.
  const auto stars = Drawing(book, 9, 3, format);
  ASSERT_TRUE(stars);
  EXPECT_EQ(19, stars->GetIconSet().IconSet);

  // The copy of the sheet holds both x14 rules (ElementTree: openpyxl
  // reads no x14 form), and 5Quarters stays in the main form.
  book.InsertAndCopySheets(1, 3, 1);
  const fs::path copy = Save(book, "rules_copy.xlsx");
  // rules(n) lists, sorted, each main cfRule's type with its iconSet name, and each x14 cfRule's
  // type, formula text, iconSet name and sqref. An empty dict stands in where a rule has no
  // iconSet element, so get then yields ''.
  const std::string rules =
      "def rules(n):\n"
      "    t = sheet(n)\n"
      "    return (sorted((r.get('type'), (r.find(m + 'iconSet') if r.find(m + 'iconSet') is not None else {}).get("
      "'iconSet', '')) for r in t.iter(m + 'cfRule')),\n"
      "            sorted((r.get('type'), ''.join(f.text for f in r.findall(xm + 'f')), (r.find(x + 'iconSet') "
      "if r.find(x + 'iconSet') is not None else {}).get('iconSet', ''), c.findtext(xm + 'sqref')) "
      "for c in t.iter(x + 'conditionalFormatting') for r in c.iter(x + 'cfRule')))\n"
      "names = [s.get('name') for s in E.fromstring(z.read('xl/workbook.xml')).iter(m + 'sheet')]\n"
      "print(names)\n"
      "print(rules(1))\n"
      "print(rules(3) == rules(1))\n";
  EXPECT_EQ(PythonOn(kSheetXml + rules, copy),
            "['Sheet1', 'Sheet2', 'Sheet3']\n"
            "([('cellIs', ''), ('iconSet', '5Quarters')], [('cellIs', 'Sheet2!$A$1', '', 'D2:D9'), "
            "('iconSet', '', '3Stars', 'C2:C9')])\n"
            "True\n");
  // lint_xlsx.py must accept the copy. openpyxl, which reads only the main form, then finds the
  // copied 5Quarters and cellIs of Sheet3 in columns E and F.
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", Quote(copy)));
  // openpyxl reads the main rules of the copy.
  EXPECT_EQ(PythonOn("import sys, warnings, openpyxl\n"
                     "warnings.simplefilter('ignore')\n"
                     "ws = openpyxl.load_workbook(sys.argv[1])['Sheet3']\n"
                     "print(sorted((str(c.sqref), r.type) for c in ws.conditional_formatting for r in c.rules))\n",
                     copy),
            "[('E2:E9', 'iconSet'), ('F2:F9', 'cellIs')]\n");
}

// Into another workbook the rules go with their formats; the rule on
// Sheet2 names the destination's Sheet2.
TEST_F(XlsxExtensionRules, ASheetCopiedToAnotherWorkbookKeepsItsRulesAndTheirFormats) {
  TDzvSpreadsheet source;
  source.OpenFile(plat::FromUtf8(folder_->File("rules.xlsx").string()));
  TDzvSpreadsheet book;
  // The new book has two sheets, and A1 of sheet 2 is set to 8 before the copy, so the copied x14
  // rule matches D6 here instead of D5.
  book.NewFile(2);
  book.SetActiveSheet(2);
  book.SetCellValue(1, 1, TCellValue::FromNumber(8), -1);
  book.InsertAndCopySheets(1, 1, &source, 1);
  // After the copy, sheet 1 is made active so that the counts and lookups below read the copied
  // sheet.
  book.SetActiveSheet(1);
  // All four blocks arrive, the two x14 ones included.
  ASSERT_EQ(4, book.GetConditionalFormatCount());
  TDzvFormat format;
  Drawing(book, 5, 6, format);  // F5 = 7: the main rule's fill
  ASSERT_FALSE(format.IsNull());
  // F5 shows the pink fill of the main rule, so the differential formats came along with the
  // rules.
  EXPECT_EQ(TUIColor::FromRgb(0xFF, 0xC7, 0xCE), format.FillPattern.FgColor.ToColor(&book));
  Drawing(book, 6, 4, format);  // D6 = 8, as the destination's Sheet2!A1
  ASSERT_FALSE(format.IsNull());
  EXPECT_EQ(TUIColor::FromRgb(0x00, 0xB0, 0x50), format.FillPattern.FgColor.ToColor(&book));
}

TEST_F(XlsxExtensionRules, AnXlsSaveWritesWhatItsRecordsHoldAndTracesTheRest) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("rules.xlsx").string()));
  std::vector<std::string> traces;
  DudoZovTrace::SetEnabled(true);
  // The handler gathers each conditional format that the xls writer leaves out, as Sheet!range,
  // and ignores every other trace type.
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) {
    if (info.ErrorType == TXlsConditionalFormatLeftOutError::kType) {
      const auto& left = static_cast<const TXlsConditionalFormatLeftOutError&>(info);
      traces.push_back(plat::ToUtf8(left.SheetName) + "!" + plat::ToUtf8(left.Range));
    }
  });
  const fs::path xls = Save(book, "rules.xls", TFileFormats::Xls);
  // The handler captures traces by reference, so it is cleared before the vector goes out of
  // scope.
  DudoZovTrace::SetHandler(nullptr);
  // Sorting removes any dependence on the order in which the traces arrive.
  std::sort(traces.begin(), traces.end());
  // Both x14 rules are left out, while the two rules of the main form reach the xls.
  EXPECT_EQ((std::vector<std::string>{"Sheet1!C2:C9", "Sheet1!D2:D9"}), traces);
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(xls.string()));
  const TSheet& sheet = again.Model().Sheet(0);
  // Read back, only the two main-form blocks remain: the icon set first, then the cellIs.
  ASSERT_EQ(2, sheet.CondFmts->List.GetCount());
  EXPECT_EQ(17, OnlyRule(sheet, 0).IconSet->IconSet);
  EXPECT_EQ(TConditionType::CellIs, OnlyRule(sheet, 1).Kind);
}

TEST_F(XlsxExtensionRules, DifferentialFormatsKeepAlignmentAndProtection) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("rules.xlsx").string()));
  const fs::path copy = Save(book, "rules_dxf.xlsx");
  // The snippet takes the first main cellIs rule, looks up its dxfId among the dxfs of styles.xml,
  // and prints that format's alignment attributes and its locked flag.
  EXPECT_EQ(PythonOn(kSheetXml +
                         "st = E.fromstring(z.read('xl/styles.xml'))\n"
                         "dxfs = list(st.find(m + 'dxfs'))\n"
                         "r = [r for r in s.iter(m + 'cfRule') if r.get('type') == 'cellIs'][0]\n"
                         "d = dxfs[int(r.get('dxfId'))]\n"
                         "print(d.find(m + 'alignment').attrib, d.find(m + 'protection').get('locked'))\n",
                     copy),
            "{'horizontal': 'center'} 0\n");
}

TEST_F(XlsxExtensionRules, AnUnknownThresholdTypeStopsTheLoad) {
  TDzvSpreadsheet book;
  try {
    // Loading this package must raise EDudoZovDirIvevideException with message id 4; if OpenFile
    // returns normally, the test fails.
    book.OpenFile(plat::FromUtf8(folder_->File("badcfvo.xlsx").string()));
    FAIL() << "no error";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(4, e.MessageId);
  }
}

TEST_F(XlsxExtensionRules, AListOnAnotherSheetIsWrittenInTheX14FormOnly) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("bar.xlsx").string()));
  const fs::path copy = Save(book, "list.xlsx");
  // The first print gives None because the main dataValidations is absent, and the x14 block holds
  // the one list with its xm:f formula and its xm:sqref.
  EXPECT_EQ(PythonOn(kSheetXml +
                         "print(s.find(m + 'dataValidations'))\n"
                         "v = s.find('.//' + x + 'dataValidations')\n"
                         "d = v.find(x + 'dataValidation')\n"
                         "print(v.get('count'), d.get('type'), d.find(x + 'formula1').findtext(xm + 'f'), "
                         "d.findtext(xm + 'sqref'))\n",
                     copy),
            "None\n1 list Sheet2!$A$1:$A$5 B1:B3\n");
  EXPECT_EQ("", xlsxtest::Python("lint_xlsx.py", Quote(copy)));
  // Read back the same.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(copy.string()));
  const TSheet& sheet = again.Model().Sheet(0);
  TDataValidationInfo info;
  TXlsCellRange range;
  // B3, at zero-based row 2 and column 1, lies inside B1:B3.
  ASSERT_TRUE(sheet.DataValidation.GetInfoAtCell(2, 1, sheet.DataValidationContext(0), true, info, range));
  EXPECT_EQ(u"Sheet2!$A$1:$A$5", info.Formula1Text);
}

TEST_F(XlsxExtensionRules, LibreOfficeReadsTheRulesAndTheListOfOurCopies) {
  // Both packages are saved unchanged so that LibreOffice can convert our copies.
  for (const char* name : {"bar", "rules"}) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(folder_->File(std::string(name) + ".xlsx").string()));
    Save(book, std::string(name) + "_forlo.xlsx");
  }
  const fs::path out = folder_->File("lo");
  std::string output;
  // LibreOffice runs headless with a profile folder inside the suite folder, and writes its xlsx
  // conversions into lo under the same file names.
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to xlsx --outdir " +
                              Quote(out) + " " + Quote(folder_->File("bar_forlo.xlsx")) + " " +
                              Quote(folder_->File("rules_forlo.xlsx")) + " 2>&1",
                          output))
      << output;
  // openpyxl reads LibreOffice's conversion of bar: the bar over its unmoved range A1:A10, and the
  // list on Sheet2, both in the form openpyxl reads.
  EXPECT_EQ(PythonOn("import sys, warnings, openpyxl\n"
                     "warnings.simplefilter('ignore')\n"
                     "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                     "print(sorted((str(c.sqref), r.type) for c in ws.conditional_formatting for r in c.rules))\n"
                     "print([(v.formula1, str(v.sqref)) for v in ws.data_validations.dataValidation])\n",
                     out / "bar_forlo.xlsx"),
            "[('A1:A10', 'dataBar')]\n[('Sheet2!$A$1:$A$5', 'B1:B3')]\n");
  // Tags are matched by their endings whatever namespace they carry, so rules and formulas count
  // in either form; both icon sets, cellIs and the reference to Sheet2!$A$1 must all be present.
  const std::string lo = PythonOn(kSheetXml +
                                      "t = [r.get('type') for r in s.iter() if r.tag.endswith('cfRule')]\n"
                                      "i = [e.get('iconSet') for e in s.iter() if e.tag.endswith('iconSet')]\n"
                                      "f = [e.text for e in s.iter() if e.tag.endswith('}f') or "
                                      "e.tag.endswith('formula')]\n"
                                      "print(sorted(set(t)), sorted(set(i)), 'Sheet2!$A$1' in f)\n",
                                  out / "rules_forlo.xlsx");
  EXPECT_EQ("['cellIs', 'iconSet'] ['3Stars', '5Quarters'] True\n", lo);
}

}  // namespace
}  // namespace dzv
