// What an .xls sheet's DIMENSIONS record claims costs no more memory than
// its substream can hold: 255 one-cell sheets made by xlwt
// (make_dimensions_books.py), honest and with every DIMENSIONS claiming the
// whole sheet, each opened by a program of its own whose resident peak is
// measured.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/biff8/Biff8TestSupport.h"

namespace dzv {
namespace {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

struct TXlsOpenPeak {
  long KiB = -1;
  std::string Outcome;
};

// The smallest resident peak of three opens of file, each in a process of
// its own, and how the last one ended.
TXlsOpenPeak XlsPeakOfOpen(const fs::path& file) {
  TXlsOpenPeak best;
  for (int run = 0; run < 3; ++run) {
    std::string output;
    EXPECT_EQ(0, RunCommand(std::string(DVX_WORKBOOK_PEAK) + " " + Quote(file), output)) << file;
    std::istringstream line(output);
    long kib = -1;
    line >> kib;
    std::getline(line, best.Outcome);
    if (best.KiB < 0 || (kib >= 0 && kib < best.KiB)) best.KiB = kib;
  }
  return best;
}

TEST(XlsDimensionsMemory, AClaimOfTheWholeSheetCostsNoMoreThanTheSheet) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's shadow and quarantine make resident peaks incomparable";
#else
  TempFolder dir;
  const auto book = [&](const std::string& name, const std::string& flags) {
    const fs::path file = dir.File(name);
    std::string output;
    EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "make_dimensions_books.py")) + " " +
                                Quote(file) + " 255" + flags,
                            output))
        << output;
    return file;
  };
  const TXlsOpenPeak honest = XlsPeakOfOpen(book("honest.xls", ""));
  const TXlsOpenPeak lying = XlsPeakOfOpen(book("lying.xls", " --lying"));
  ASSERT_EQ(honest.Outcome, " opened 255");
  ASSERT_EQ(lying.Outcome, " opened 255");
  EXPECT_LE(lying.KiB, honest.KiB * 6 / 5) << "honest: " << honest.KiB << " KiB";
#endif
}

}  // namespace
}  // namespace dzv
