// The document property parts both ways: a workbook openpyxl wrote (with a
// custom part added by hand) is opened and saved by us; openpyxl reads the
// core properties from our copy and the app and custom parts are read from
// the zip with ElementTree.

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/containers/FileProps.h"
#include "engine/core/XlsMessages.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
namespace fs = std::filesystem;

using xlsxtest::Python;

// Fixture whose generator runs twice, once plain and once with --pid1. MakeFixturesOnce keys each
// run by script and arguments, so both runs happen, and both write into the one shared folder.
class XlsxProps : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() {
    MakePackages("make_props_workbook.py");
    MakePackages("make_props_workbook.py", "--pid1");
  }
  static fs::path Save(TDzvSpreadsheet& book, const std::string& name) {
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), TFileFormats::Xlsx, u'\t', nullptr);
    return target;
  }
  static void Open(TDzvSpreadsheet& book, const std::string& name) {
    // Opens only generated packages; the test of the package without property parts reads its file
    // from the source tree itself.
    book.OpenFile(plat::FromUtf8(folder_->File(name).string()));
  }
};

TEST_F(XlsxProps, OurCopyKeepsTheTextsAndWritesTheSaveTimeAndOurApplication) {
  TDzvSpreadsheet book;
  Open(book, "props.xlsx");
  // The loaded lastModifiedBy differs from the creator (see the next test), yet the creator's name
  // is written: its Set flag stays false, so the loaded value is not used.
  const fs::path saved = Save(book, "props-saved.xlsx");
  // Loaded texts stay; lastModifiedBy, the dates and the application were
  // not set again, so the creator, the save time and our name are written.
  EXPECT_EQ(
      "title: Quarterly figures\n"
      "creator: Ann Author\n"
      "keywords: sales; north\n"
      "subject: Sales\n"
      "description: Figures of the quarter\n"
      "category: Reports\n"
      "lastModifiedBy: Ann Author\n"
      "created: recent\n"
      "modified: recent\n"
      "app Application: Dravix\n"
      "app DocSecurity: 1\n"  // workbook protection
      "app HeadingPairs: size 2 ['Worksheets', '2']\n"
      "app TitlesOfParts: size 2 ['First', 'Hidden one']\n"
      "app Manager: Carl\n"
      "app Company: Acme\n"
      "app AppVersion: 07.0000\n"
      // Sorted by pid; the decimal keeps its element.
      "custom Client pid 3 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link None: vt:lpwstr Acme & Co\n"
      "custom Rate pid 4 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link None: vt:r8 0.125\n"
      "custom Checked pid 5 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link None: vt:bool true\n"
      "custom Count pid 6 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link None: vt:i4 42\n"
      "custom Due pid 7 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link None: vt:filetime 2024-03-01T12:00:00Z\n"
      "custom Amount pid 8 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link None: vt:decimal 12.50\n"
      "custom Linked pid 9 fmtid {D5CDD505-2E9C-101B-9397-08002B2CF9AE} link Total: vt:lpwstr 7\n",
      Python("dump_props.py", Quote(saved)));
  // An empty result means the lint script found nothing, since its stderr is part of the output.
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // Each property part is streamed out of the zip and checked for well-formedness; output collects
  // xmllint's messages for the failure text.
  for (const char* part : {"docProps/core.xml", "docProps/app.xml", "docProps/custom.xml"}) {
    std::string output;
    EXPECT_EQ(0, RunCommand("unzip -p " + Quote(saved) + " " + part + " | xmllint --noout - 2>&1", output))
        << part << output;
  }
}

TEST_F(XlsxProps, ExplicitlySetTextsAndDatesAreWritten) {
  TDzvSpreadsheet book;
  Open(book, "props.xlsx");
  TCoreFileProps& core = *book.FileProps().CoreProps;
  // The model holds the dates as read, trailing Z included.
  EXPECT_EQ(u"2020-01-02T03:04:05Z", core.Created);
  EXPECT_EQ(u"Bob Editor", core.LastModifiedBy);
  EXPECT_EQ(u"Microsoft Excel", core.Application);
  // With all four flags set, the loaded dates, editor and application are written in place of the
  // creator, the save time and our own name.
  core.CreatedSet = core.ModifiedSet = core.LastModifiedBySet = core.ApplicationSet = true;
  const std::string dump = Python("dump_props.py", Quote(Save(book, "props-set.xlsx")));
  EXPECT_NE(std::string::npos, dump.find("lastModifiedBy: Bob Editor\n")) << dump;
  // The dump prints the date without the Z that the model keeps.
  EXPECT_NE(std::string::npos, dump.find("created: 2020-01-02T03:04:05\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("modified: 2021-06-07T08:09:10\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("app Application: Microsoft Excel\n")) << dump;
}

TEST_F(XlsxProps, ACustomPropertyWithPidOneStopsTheSave) {
  TDzvSpreadsheet book;
  Open(book, "pid1.xlsx");
  // A save that returns fails the test; only the exception carrying message id 95 lets it pass.
  try {
    Save(book, "pid1-saved.xlsx");
    ADD_FAILURE() << "saved a custom property with pid 1";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(95, e.MessageId);
  }
}

TEST_F(XlsxProps, APackageWithoutPropertyPartsGetsCoreAndAppParts) {
  TDzvSpreadsheet book;
  // rows.xlsx comes from tests/data/xlsx and has no property parts of its own.
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "rows.xlsx").string()));
  const fs::path saved = Save(book, "rows-saved.xlsx");
  const std::string dump = Python("dump_props.py", Quote(saved));
  EXPECT_NE(std::string::npos, dump.find("title: None\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("created: recent\n")) << dump;
  // DocSecurity is 0 here, while the protected workbook of the first test gives 1.
  EXPECT_NE(std::string::npos, dump.find("app Application: Dravix\napp DocSecurity: 0\n")) << dump;
  EXPECT_NE(std::string::npos, dump.find("app AppVersion: 07.0000\n")) << dump;
  // No custom part is written, because this workbook has no custom properties.
  EXPECT_NE(std::string::npos, dump.find("no custom part")) << dump;
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

}  // namespace
}  // namespace dzv
