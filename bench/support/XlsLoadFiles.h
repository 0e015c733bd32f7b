#pragma once
// What the .xls load benches share: the xlwt files of
// bench/make_workbook_load_bench.py (rows x columns of numbers and texts),
// made once per process in a folder removed at exit, and xlrd's own time to
// open one and read every cell.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace benchsupport {

inline const std::filesystem::path& XlsBenchFolder() {
  struct TFolder {
    TFolder()
        : Dir(std::filesystem::temp_directory_path() / ("dvx-xls-bench-" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(Dir);
    }
    ~TFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(Dir, ignored);
    }
    std::filesystem::path Dir;
  };
  static const TFolder folder;
  return folder.Dir;
}

// The xlwt file of rows x cols cells, made on first use.
inline const std::filesystem::path& XlwtCellsFile(int rows, int cols) {
  static std::map<std::pair<int, int>, std::filesystem::path> made;
  auto it = made.find({rows, cols});
  if (it != made.end()) return it->second;
  const std::filesystem::path file =
      XlsBenchFolder() / ("cells-" + std::to_string(rows) + "x" + std::to_string(cols) + ".xls");
  const std::string command = "/usr/bin/python3 '" DVX_SHARE_DIR "/../../bench/make_workbook_load_bench.py' '" +
                              file.string() + "' " + std::to_string(rows) + " " + std::to_string(cols);
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "making %s failed\n", file.c_str());
  return made.emplace(std::make_pair(rows, cols), file).first->second;
}

// xlrd opening the file and reading every cell: its seconds (interpreter
// start-up left out) and the cells read; false when it failed.
inline bool XlrdReadsEveryCell(const std::filesystem::path& file, double& seconds, long& cells) {
  const std::string command =
      "/usr/bin/python3 '" DVX_SHARE_DIR "/../../bench/make_workbook_load_bench.py' --xlrd '" + file.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  const bool ok = std::fscanf(pipe, "%lf %ld", &seconds, &cells) == 2;
  ::pclose(pipe);
  return ok;
}

}  // namespace benchsupport
