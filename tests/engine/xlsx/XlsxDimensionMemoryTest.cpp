// What a sheet's dimension claims costs no more memory than the sheet holds:
// workbooks of one ten-cell row per sheet (made by make_dimension_books.py
// with xlsxwriter), honest and claiming whole columns or the whole sheet,
// and many sheets pointing at one empty part that claims the whole sheet,
// each opened by a program of its own whose resident peak is measured.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/OpenPeakTestSupport.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::PeakOfOpen;
using biff8test::TOpenPeak;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

[[maybe_unused]] fs::path MakeBook(const TempFolder& dir, const std::string& name, const std::string& arguments) {
  const fs::path file = dir.File(name);
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "make_dimension_books.py")) + " " +
                              arguments,
                          output))
      << output;
  return file;
}

TEST(XlsxDimensionMemory, AClaimBeyondTheSheetCostsNoMoreThanTheSheet) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow and quarantine make resident peaks incomparable";
#else
  TempFolder dir;
  const auto book = [&](const std::string& name, const std::string& arguments) {
    return MakeBook(dir, name, Quote(dir.File(name)) + " " + arguments);
  };
  const TOpenPeak one = PeakOfOpen(book("one.xlsx", "1"));
  const TOpenPeak honest = PeakOfOpen(book("honest.xlsx", "100"));
  ASSERT_EQ(one.Outcome, " opened 1");
  ASSERT_EQ(honest.Outcome, " opened 100");
  // 100 sheets of ten cells: the book of one sheet and 1 MiB a sheet at most.
  EXPECT_LE(honest.KiB, (one.KiB + 100 * 1024) * 3 / 2) << "one sheet: " << one.KiB << " KiB";

  struct TClaim {
    const char* Name;
    const char* Arguments;
    const char* Outcome;
  };
  const TClaim claims[] = {
      {"whole_sheet.xlsx", "100 A1:XFD1048576", " opened 100"},
      {"whole_columns.xlsx", "100 A1:J1048576", " opened 100"},
      {"far_down.xlsx", "100 A1048000:J1048576", " opened 100"},
  };
  for (const TClaim& c : claims) {
    const TOpenPeak peak = PeakOfOpen(book(c.Name, c.Arguments));
    EXPECT_EQ(peak.Outcome, c.Outcome) << c.Name;
    EXPECT_LE(peak.KiB, honest.KiB * 6 / 5) << c.Name << " against " << honest.KiB << " KiB honest";
  }

  // 300 sheets on one part: each its own cells, all of them the same claim.
  const TOpenPeak shared = PeakOfOpen(
      MakeBook(dir, "one_part.xlsx", "--one-part " + Quote(dir.File("one_part.xlsx")) + " 300 A1:XFD1048576"));
  EXPECT_EQ(shared.Outcome, " opened 300");
  EXPECT_LT(shared.KiB, 100 * 1000);
#endif
}

}  // namespace
}  // namespace dzv
