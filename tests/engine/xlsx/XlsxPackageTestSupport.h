#pragma once
// Suites over .xlsx packages that a script of tests/data/xlsx writes once into
// a temporary folder, and the scripts that read packages back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/biff8/Biff8TestSupport.h"

namespace dzv::xlsxtest {

// Runs a script of tests/data/xlsx with python3; what it printed, errors
// included.
inline std::string Python(const std::string& script, const std::string& arguments) {
  std::string output;
  EXPECT_EQ(0, biff8test::RunCommand(DVX_TEST_PYTHON " " + biff8test::Quote(biff8test::DataPath("xlsx", script)) +
                                         " " + arguments + " 2>&1",
                                     output))
      << output;
  return output;
}

// What a Python snippet prints about the file given as its argument. The
// snippet goes to a folder of its own: the file may lie in the source tree,
// and tests of one suite run side by side.
inline std::string PythonCode(const std::string& code, const std::filesystem::path& file) {
  const biff8test::TempFolder folder;
  const std::filesystem::path script = folder.File("snippet.py");
  {
    std::ofstream out(script);
    out << code;
  }
  std::string output;
  EXPECT_EQ(0, biff8test::RunCommand(DVX_TEST_PYTHON " " + biff8test::Quote(script) + " " + biff8test::Quote(file) +
                                         " 2>&1",
                                     output))
      << output;
  return output;
}

// The non-empty lines of a script's output, in order.
inline std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A suite whose packages generator scripts write into a folder of its own
// when the suite starts (once per test run, see MakeFixturesOnce); the folder
// goes when the suite ends.
class TPackageSuite : public ::testing::Test {
 protected:
  static void MakePackages(const std::string& script, const std::string& arguments = "") {
    if (folder_ == nullptr) folder_ = new biff8test::TempFolder();
    biff8test::MakeFixturesOnce("xlsx/" + script + " " + arguments, folder_->File(""), [&] {
      Python(script, biff8test::Quote(folder_->File("")) + (arguments.empty() ? "" : " " + arguments));
    });
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  inline static biff8test::TempFolder* folder_ = nullptr;
};

}  // namespace dzv::xlsxtest
