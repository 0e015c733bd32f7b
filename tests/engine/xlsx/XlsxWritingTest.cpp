// Saving .xlsx packages: workbooks that openpyxl and xlsxwriter wrote are
// opened and saved by us; openpyxl must read the same cells and formats
// from our copy, the package must pass the structure lint and xmllint, and
// LibreOffice must convert it.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/Protection.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "platform/rtl/Stream.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_writing_test {

using biff8test::Quote;
using biff8test::RunCommand;
namespace fs = std::filesystem;

using xlsxtest::Python;

class XlsxWriting : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() {
    MakePackages("make_reading_workbooks.py");
  }
  static fs::path Saved(const fs::path& source, bool rIds = false) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    if (rIds) book.SetRelIdPrefixMode(1);
    static int saves = 0;
    const fs::path target = folder_->File("saved" + std::to_string(++saves) + "-" + source.filename().string());
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
};

// openpyxl reads from our copy what it reads from the source: values,
// formulas, number formats, fonts, fills, borders, alignment, protection.
TEST_F(XlsxWriting, OpenpyxlReadsTheSameCellsFromOurCopy) {
  for (const char* name : {"cells.xlsx", "results1904.xlsx", "inline.xlsx", "sheetrefs.xlsx"}) {
    const fs::path source = folder_->File(name);
    const fs::path saved = Saved(source);
    std::string theirs = Python("dump_xlsx_cells.py", Quote(source));
    // A carriage return is stored escaped, which openpyxl leaves as it is.
    for (size_t at; (at = theirs.find("\\r")) != std::string::npos;) theirs.replace(at, 2, "_x000D_");
    EXPECT_EQ(theirs, Python("dump_xlsx_cells.py", Quote(saved))) << name;
  }
}

TEST_F(XlsxWriting, PackagesPassTheLintAndXmllint) {
  for (const char* name : {"cells.xlsx", "results1904.xlsx", "inline.xlsx", "sheetrefs.xlsx"}) {
    const fs::path saved = Saved(folder_->File(name));
    EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved))) << name;
    const fs::path parts = folder_->File(std::string("parts-") + name);
    std::string output;
    ASSERT_EQ(0, RunCommand("mkdir -p " + Quote(parts) + " && cd " + Quote(parts) + " && unzip -qo " + Quote(saved) +
                                " && find . -name '*.xml' -o -name '*.rels' | xargs xmllint --noout 2>&1",
                            output))
        << output;
  }
}

TEST_F(XlsxWriting, WorkbookRelationshipIdsFollowTheChosenPrefix) {
  std::string output;
  const fs::path flIds = Saved(folder_->File("cells.xlsx"));
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(flIds) + " xl/_rels/workbook.xml.rels", output));
  EXPECT_NE(std::string::npos, output.find("Id=\"flId1\"")) << output;
  EXPECT_EQ(std::string::npos, output.find("\"rId")) << output;
  const fs::path rIds = Saved(folder_->File("cells.xlsx"), true);
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(rIds) + " xl/_rels/workbook.xml.rels", output));
  EXPECT_NE(std::string::npos, output.find("Id=\"rId1\"")) << output;
  EXPECT_EQ(std::string::npos, output.find("flId")) << output;
}

// Three sheets: the sheets take 1 to 3, then shared strings 4, styles 5 and
// the theme 6, whatever the prefix.
TEST_F(XlsxWriting, WorkbookPartsAfterTheSheetsTakeFixedNumbers) {
  std::string output;
  for (const bool rIds : {false, true}) {
    const fs::path saved = Saved(folder_->File("sheetrefs.xlsx"), rIds);
    const std::string prefix = rIds ? "rId" : "flId";
    ASSERT_EQ(0, RunCommand("unzip -p " + Quote(saved) + " xl/_rels/workbook.xml.rels", output));
    for (const auto& [id, target] : {std::pair<std::string, std::string>{"3", "worksheets/sheet3.xml"},
                                     {"5", "styles.xml"},
                                     {"6", "theme/theme1.xml"}}) {
      const size_t at = output.find("Id=\"" + prefix + id + "\"");
      ASSERT_NE(std::string::npos, at) << output;
      const size_t end = output.find("/>", at);
      const size_t start = output.rfind("<", at);
      EXPECT_NE(std::string::npos, output.substr(start, end - start).find("Target=\"" + target + "\"")) << output;
    }
    EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  }
}

// A whole number is written without a fraction and doubles so that they
// read back to the same bits; the model has no font 4, so its font 5 is
// the package's font 4.
TEST_F(XlsxWriting, NumbersAndFontNumbersAreWrittenAsReadersExpectThem) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  const double values[] = {3, 0.1, 1e20, 0.30000000000000004, 1.2345678901234568e-5};
  for (int32_t i = 0; i < 5; ++i) book.SetCellValue(i + 1, 1, TCellValue::FromNumber(values[i]), -1);
  TDzvFormat format = book.GetFormat(0);
  format.Font.Name = u"Courier New";
  const int32_t font = book.AddFont(format.Font);
  ASSERT_GE(font, 5);
  book.SetCellFormat(1, 1, book.AddFormat(format));
  const fs::path saved = folder_->File("numbers.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string sheet, styles;
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(saved) + " xl/worksheets/sheet1.xml", sheet));
  EXPECT_NE(std::string::npos, sheet.find("<v>3</v>")) << sheet;
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(saved) + " xl/styles.xml", styles));
  const size_t courier = styles.find("Courier New");
  ASSERT_NE(std::string::npos, courier) << styles;
  // Model font n (n > 4) is the package's font n - 1, and the cell's format
  // names it so.
  int32_t before = 0;
  for (size_t at = styles.find("<font>"); at != std::string::npos && at < courier; at = styles.find("<font>", at + 1))
    ++before;
  EXPECT_EQ(font, before) << styles;
  EXPECT_NE(std::string::npos, styles.find("fontId=\"" + std::to_string(font - 1) + "\"")) << styles;
  // openpyxl reads the doubles back to the same bits (repr is exact).
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c 'import sys, openpyxl; ws = openpyxl.load_workbook(sys.argv[1]).active; "
                          "print(\" \".join(repr(ws.cell(r, 1).value) for r in range(1, 6)))' " +
                              Quote(saved),
                          output));
  EXPECT_EQ("3 0.1 1e+20 0.30000000000000004 1.2345678901234568e-05\n", output);
}

// Numbers, shared strings and blank cells are made as text apart from the
// other cells; rows with attributes, formulas among them and far columns
// come out as every other cell does.
TEST_F(XlsxWriting, SheetDataOfMixedCellsAndRows) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TDzvFormat bold = book.GetFormat(0);
  bold.Font.Style = static_cast<uint16_t>(bold.Font.Style | FsBold);
  const int32_t xf = book.AddFormat(bold);
  auto set = [&](int32_t row, int32_t col, const TCellValue& value, int32_t format = -1) {
    book.SetCellValueOnSheet(1, row, col, value, format);
  };
  set(1, 1, TCellValue::FromNumber(7));
  set(1, 2, TCellValue::FromNumber(0.25), xf);
  set(1, 3, TCellValue::FromString(u"text"));
  set(1, 4, TCellValue::Empty(), xf);
  set(1, 5, TCellValue::FromFormula(TFormula::Create(u"=A1+1")));
  set(1, 27, TCellValue::FromNumber(1e20));
  set(1, 16384, TCellValue::FromNumber(-(0.1 + 0.2)));
  set(2, 1, TCellValue::FromString(u"text"));
  set(2, 702, TCellValue::FromNumber(2147483647.0));
  set(3, 1, TCellValue::FromNumber(5));
  book.SetRowHidden(3, true);
  book.SetRowHeight(5, 600);
  set(6, 3, TCellValue::FromString(u"other"), xf);
  set(6, 4, TCellValue::FromNumber(-0.001));
  const fs::path saved = folder_->File("mixed.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string sheet;
  ASSERT_EQ(0, RunCommand("unzip -p " + Quote(saved) + " xl/worksheets/sheet1.xml", sheet));
  const size_t start = sheet.find("<sheetData>"), end = sheet.find("</sheetData>");
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << sheet;
  EXPECT_EQ(sheet.substr(start, end - start),
            "<sheetData>"
            "<row r=\"1\"><c r=\"A1\"><v>7</v></c><c r=\"B1\" s=\"" + std::to_string(xf) + "\"><v>0.25</v></c>"
            "<c r=\"C1\" t=\"s\"><v>0</v></c><c r=\"D1\" s=\"" + std::to_string(xf) + "\" />"
            "<c r=\"E1\"><f>A1+1</f><v>8</v></c><c r=\"AA1\"><v>1E+20</v></c>"
            "<c r=\"XFD1\"><v>-0.30000000000000004</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"ZZ2\"><v>2147483647</v></c></row>"
            "<row r=\"3\" hidden=\"1\"><c r=\"A3\"><v>5</v></c></row>"
            "<row r=\"5\" ht=\"30\" customHeight=\"1\" />"
            "<row r=\"6\"><c r=\"C6\" s=\"" + std::to_string(xf) + "\" t=\"s\"><v>1</v></c>"
            "<c r=\"D6\"><v>-1E-03</v></c></row>");
}

// Macro sheets are left out of a package we write: the sheets after them
// move up, and so do the active tab and the names that belong to them.
TEST_F(XlsxWriting, SheetsLeftOutRenumberTheActiveTabAndLocalNames) {
  MakePackages("make_packages.py");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("forms.xlsx").string()));
  ASSERT_EQ(3, book.GetSheetCount());  // Forms, then the two macro sheets
  book.InsertAndCopySheets(0, 4, nullptr, 1);
  book.SetActiveSheet(4);
  book.AddNamedRange(TXlsNamedRange::Create(u"Mine", 4, 4, 1, 1, 2, 2, 0));
  book.AddNamedRange(TXlsNamedRange::Create(u"OnMacro", 2, 2, 1, 1, 1, 1, 0));
  const fs::path saved = folder_->File("left_out.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c 'import sys, zipfile, xml.etree.ElementTree as E; "
                          "n = \"{http://schemas.openxmlformats.org/spreadsheetml/2006/main}\"; "
                          "w = E.fromstring(zipfile.ZipFile(sys.argv[1]).read(\"xl/workbook.xml\")); "
                          "print([s.get(\"name\") for s in w.iter(n + \"sheet\")], "
                          "w.find(n + \"bookViews/\" + n + \"workbookView\").get(\"activeTab\"), "
                          "sorted((d.get(\"name\"), d.get(\"localSheetId\")) for d in w.iter(n + \"definedName\") "
                          "if d.get(\"name\") in (\"Mine\", \"OnMacro\")))' " +
                              Quote(saved),
                          output));
  EXPECT_EQ("['Forms', 'Sheet4'] 1 [('Mine', '1')]\n", output);
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

// Custom table styles: the first element of a type wins, elements of an
// unknown type or without a format are passed over, and a saved copy names
// formats of the same content as the source did.
TEST_F(XlsxWriting, TableStylesAreReadAndWrittenWithTheirFormats) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(biff8test::DataPath("xlsx", "table_styles.xlsx").string()));
  const TXlsxTableStyleRecordList& list = book.Model().Globals->TableStyles;
  EXPECT_EQ(u"Banded", list.DefaultTableStyle);
  EXPECT_EQ(u"PivotStyleLight16", list.DefaultPivotStyle);
  ASSERT_EQ(2, list.GetCount());
  EXPECT_EQ(2, book.GetTableStyleCount());
  const TXlsxTableStyleRecord& banded = list.GetItem(0);
  EXPECT_TRUE(banded.Table);
  EXPECT_FALSE(banded.Pivot);
  EXPECT_EQ(3, banded.Count());
  EXPECT_EQ(2, banded.GetElement(0)->DxfId);  // wholeTable
  EXPECT_EQ(0, banded.GetElement(1)->DxfId);  // headerRow: the first one
  EXPECT_EQ(nullptr, banded.GetElement(2));   // totalRow without dxfId
  EXPECT_EQ(2, banded.GetElement(5)->Size);   // firstRowStripe
  EXPECT_TRUE(list.GetItem(1).Pivot);
  const fs::path saved = folder_->File("table_styles_saved.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c 'import sys, zipfile, xml.etree.ElementTree as E; "
                          "n = \"{http://schemas.openxmlformats.org/spreadsheetml/2006/main}\"; "
                          "s = E.fromstring(zipfile.ZipFile(sys.argv[1]).read(\"xl/styles.xml\")); "
                          "d = [[c.tag[len(n):] for c in x] for x in s.iter(n + \"dxf\")]; "
                          "t = s.find(n + \"tableStyles\"); "
                          "print(t.get(\"defaultTableStyle\"), t.get(\"defaultPivotStyle\")); "
                          "[print(y.get(\"name\"), y.get(\"pivot\"), y.get(\"table\"), y.get(\"count\"), "
                          "[(e.get(\"type\"), e.get(\"size\"), d[int(e.get(\"dxfId\"))]) for e in y]) "
                          "for y in t]' " +
                              Quote(saved),
                          output));
  EXPECT_EQ(
      "Banded PivotStyleLight16\n"
      "Banded 0 None 3 [(\'wholeTable\', None, [\'border\']), (\'headerRow\', None, [\'font\']), "
      "(\'firstRowStripe\', \'2\', [\'fill\'])]\n"
      "Plain None None 1 [(\'lastColumn\', None, [\'font\'])]\n",
      output);
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

// A defined name over another sheet keeps its sheet name in our copy.
TEST_F(XlsxWriting, DefinedNamesOnOtherSheetsAreWrittenWithTheirSheets) {
  const fs::path saved = Saved(folder_->File("sheetrefs.xlsx"));
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import openpyxl, sys; b = openpyxl.load_workbook(sys.argv[1]); "
                          "print(b.defined_names['Total'].attr_text)\" " +
                              Quote(saved) + " 2>&1",
                          output))
      << output;
  EXPECT_EQ("SUM(Sheet2!$A$1:$B$3)\n", output);
}

TEST_F(XlsxWriting, LibreOfficeConvertsOurCopy) {
  const fs::path saved = Saved(folder_->File("cells.xlsx"));
  const fs::path out = folder_->File("lo");
  std::string output;
  ASSERT_EQ(0, RunCommand(testsupport::OfficeHeadless(folder_->File("profile")) + " --convert-to csv --outdir " +
                              Quote(out) + " " + Quote(saved) + " 2>&1",
                          output))
      << output;
  ASSERT_EQ(0, RunCommand("cat " + Quote(out / saved.filename().replace_extension(".csv")), output));
  EXPECT_NE(std::string::npos, output.find("0.1")) << output;
}

// A workbook with a password to open is saved encrypted: a decryptor of our
// own in Python (on the cryptography module) gets back a package that
// openpyxl reads as the plain save; our reader opens it with the password
// only.
TEST_F(XlsxWriting, AnOpenPasswordSavesAnEncryptedPackage) {
  const fs::path source = folder_->File("cells.xlsx");
  const fs::path plain = Saved(source);
  const fs::path encrypted = folder_->File("encrypted-cells.xlsx");
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(source.string()));
    book.Protection->OpenPassword = u"Dravix-72";
    book.SaveToFile(plat::FromUtf8(encrypted.string()), TFileFormats::Xlsx, u'\t', nullptr);
  }
  const plat::TBytes head = plat::ReadFileBytes(encrypted);
  ASSERT_GE(head.size(), 8u);
  EXPECT_EQ(0xD0, head[0]);  // a compound file, not a zip
  EXPECT_EQ(0xCF, head[1]);

  const fs::path decrypted = folder_->File("decrypted-cells.xlsx");
  EXPECT_EQ("wrong password\n", Python("decrypt_agile.py", Quote(encrypted) + " other " + Quote(decrypted) +
                                             " || true"));
  const std::string decryptOutput = Python("decrypt_agile.py", Quote(encrypted) + " Dravix-72 " + Quote(decrypted));
  ASSERT_EQ(0u, decryptOutput.find("decrypted ")) << decryptOutput;
  // msoffcrypto-tool decrypts the same package.
  const std::string second = decryptOutput.substr(decryptOutput.find('\n') + 1);
  EXPECT_EQ("msoffcrypto same\n", second) << decryptOutput;
  EXPECT_EQ(Python("dump_xlsx_cells.py", Quote(plain)), Python("dump_xlsx_cells.py", Quote(decrypted)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(decrypted)));

  for (const char16_t* password : {u"", u"Dravix-27"}) {
    TDzvSpreadsheet locked;
    locked.Protection->OpenPassword = password;
    try {
      locked.OpenFile(plat::FromUtf8(encrypted.string()));
      ADD_FAILURE() << "opened without its password";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(52, e.MessageId);
    }
  }
  TDzvSpreadsheet reopened;
  reopened.Protection->OpenPassword = u"Dravix-72";
  reopened.OpenFile(plat::FromUtf8(encrypted.string()));
  EXPECT_EQ(TFileFormats::Xlsx, reopened.GetOpenedFileFormat());
  // Saved again, it stays encrypted with the same password.
  const fs::path again = folder_->File("encrypted-again.xlsx");
  reopened.SaveToFile(plat::FromUtf8(again.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const fs::path decryptedAgain = folder_->File("decrypted-again.xlsx");
  Python("decrypt_agile.py", Quote(again) + " Dravix-72 " + Quote(decryptedAgain));
  EXPECT_EQ(Python("dump_xlsx_cells.py", Quote(plain)), Python("dump_xlsx_cells.py", Quote(decryptedAgain)));
}

}  // namespace xlsx_writing_test
}  // namespace
}  // namespace dzv
