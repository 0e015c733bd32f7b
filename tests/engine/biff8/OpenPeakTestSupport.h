#pragma once
// The resident peak of opening a workbook, measured by workbook_peak in a
// process of its own (DVX_WORKBOOK_PEAK names the program).

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/biff8/Biff8TestSupport.h"

namespace dzv::biff8test {

struct TOpenPeak {
  long KiB = -1;
  std::string Outcome;
};

// The smallest resident peak of three opens of file, each in a process of
// its own, and how the last one ended.
inline TOpenPeak PeakOfOpen(const fs::path& file) {
  TOpenPeak best;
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

}  // namespace dzv::biff8test
