// The dump program reads workbooks through the workbook object and prints
// what xlrd prints of them: the same JSON lines, for files from LibreOffice
// and for files we wrote.

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"

namespace dzv {
namespace {
namespace dump_workbook_test {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

std::string Run(const std::string& command) {
  std::string output;
  EXPECT_EQ(0, RunCommand(command, output)) << command;
  return output;
}

void ExpectSameDump(const fs::path& file) {
  const std::string ours = Run(Quote(DVX_DUMP_WORKBOOK) + " " + Quote(file));
  const std::string theirs = Run(DVX_TEST_PYTHON " " + Quote(DVX_DUMP_WORKBOOK_PY) + " " + Quote(file));
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, theirs) << file;
}

TEST(DumpWorkbook, MatchesXlrd) {
  for (const char* name : {"lo_workbook.xls", "lo_features.xls", "gnumeric.xls", "cjk_strings.xls"})
    ExpectSameDump(DataPath("biff8", name));
  ExpectSameDump(DataPath("ole2", "embedded.xls"));
  // Excel 95, from gnumeric: a "Book" stream without a BIFF8 BOF.
  ExpectSameDump(DataPath("biff5", "gnumeric_biff7.xls"));
}

TEST(DumpWorkbook, MatchesXlrdOnWhatWeWrite) {
  TempFolder temp;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("biff8", "lo_workbook.xls").string()));
  book.InsertAndCopySheets(1, 2, 2);
  book.SetActiveSheet(5);
  book.SetActiveSheetName(u"Übersicht \"1\"");
  const fs::path file = temp.File("ours.xls");
  book.SaveToFile(plat::FromUtf8(file.string()), TFileFormats::Automatic, u'\t', nullptr);
  ExpectSameDump(file);
}

TEST(DumpWorkbook, ADamagedFileEndsWithTheEngineMessage) {
  TempFolder temp;
  const fs::path file = temp.File("empty.xls");
  plat::TMemoryStream().SaveToFile(file);
  std::string output;
  EXPECT_NE(0, RunCommand(Quote(DVX_DUMP_WORKBOOK) + " " + Quote(file) + " 2>&1", output));
  EXPECT_EQ(output, "The file has zero bytes.\n");
}

}  // namespace dump_workbook_test
}  // namespace
}  // namespace dzv
