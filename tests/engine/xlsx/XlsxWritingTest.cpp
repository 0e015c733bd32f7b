// Saving .xlsx packages: workbooks that openpyxl and xlsxwriter wrote are
// opened and saved by us; openpyxl must read the same cells and formats
// from our copy, the package must pass the structure lint and xmllint, and
// LibreOffice must convert it.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"

namespace dzv {
namespace {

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

// A defined name over another sheet keeps its sheet name in our copy.
TEST_F(XlsxWriting, DefinedNamesOnOtherSheetsAreWrittenWithTheirSheets) {
  const fs::path saved = Saved(folder_->File("sheetrefs.xlsx"));
  std::string output;
  ASSERT_EQ(0, RunCommand("/usr/bin/python3 -c \"import openpyxl, sys; b = openpyxl.load_workbook(sys.argv[1]); "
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
  ASSERT_EQ(0, RunCommand("HOME=" + Quote(folder_->File("home")) + " soffice --headless --convert-to csv --outdir " +
                              Quote(out) + " " + Quote(saved) + " 2>&1",
                          output))
      << output;
  ASSERT_EQ(0, RunCommand("cat " + Quote(out / saved.filename().replace_extension(".csv")), output));
  EXPECT_NE(std::string::npos, output.find("0.1")) << output;
}

}  // namespace
}  // namespace dzv
