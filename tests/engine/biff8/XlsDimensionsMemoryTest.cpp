// What an .xls sheet's DIMENSIONS record claims costs no more memory than
// its substream can hold: 255 one-cell sheets made by xlwt
// (make_dimensions_books.py), honest and with every DIMENSIONS claiming the
// whole sheet, each opened by a program of its own whose resident peak is
// measured.

#include <gtest/gtest.h>

#include <string>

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
  const TOpenPeak honest = PeakOfOpen(book("honest.xls", ""));
  const TOpenPeak lying = PeakOfOpen(book("lying.xls", " --lying"));
  ASSERT_EQ(honest.Outcome, " opened 255");
  ASSERT_EQ(lying.Outcome, " opened 255");
  EXPECT_LE(lying.KiB, honest.KiB * 6 / 5) << "honest: " << honest.KiB << " KiB";
#endif
}

}  // namespace
}  // namespace dzv
