// Parts nothing reads survive a load and a save: a macro-enabled package
// with a VBA project (and its signature part), a custom XML item (and its
// properties part) and the workbook part's fileVersion and fileSharing
// elements, compared with zipfile and ElementTree before and after our save;
// the thumbnail at the package root is left out.

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"

namespace dzv {
namespace {

using biff8test::Quote;
namespace fs = std::filesystem;

using xlsxtest::Python;

class XlsxKeptParts : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_kept_parts.py"); }
  static fs::path Saved(const std::string& name, TFileFormats format) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(folder_->File("kept.xlsm").string()));
    EXPECT_EQ(TFileFormats::Xlsm, book.GetOpenedFileFormat());
    const fs::path target = folder_->File(name);
    book.SaveToFile(plat::FromUtf8(target.string()), format, u'\t', nullptr);
    return target;
  }
};

TEST_F(XlsxKeptParts, AMacroEnabledSaveWritesEveryKeptPartBack) {
  const fs::path saved = Saved("kept-saved.xlsm", TFileFormats::Xlsm);
  std::string theirs = Python("dump_kept_parts.py", Quote(folder_->File("kept.xlsm")));
  ASSERT_NE(std::string::npos, theirs.find("vbaProjectSignature")) << theirs;
  const size_t thumbnail = theirs.find("thumbnail image/jpeg");
  ASSERT_NE(std::string::npos, thumbnail) << theirs;
  theirs.erase(thumbnail, theirs.find('\n', thumbnail) + 1 - thumbnail);
  EXPECT_EQ(theirs, Python("dump_kept_parts.py", Quote(saved)));
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
  // Saved again from our copy, nothing is lost.
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(saved.string()));
  const fs::path twice = folder_->File("kept-twice.xlsm");
  again.SaveToFile(plat::FromUtf8(twice.string()), TFileFormats::Xlsm, u'\t', nullptr);
  EXPECT_EQ(theirs, Python("dump_kept_parts.py", Quote(twice)));
}

TEST_F(XlsxKeptParts, APlainSaveLeavesTheVbaProjectOut) {
  const fs::path saved = Saved("kept-saved.xlsx", TFileFormats::Xlsx);
  const std::string ours = Python("dump_kept_parts.py", Quote(saved));
  EXPECT_EQ(std::string::npos, ours.find("vbaProject")) << ours;
  EXPECT_NE(std::string::npos, ours.find("customXmlProps")) << ours;
  EXPECT_EQ(std::string::npos, ours.find("thumbnail")) << ours;
  EXPECT_EQ("", Python("lint_xlsx.py", Quote(saved)));
}

}  // namespace
}  // namespace dzv
