#pragma once
// Running a libxlsxwriter reference program built beside the bench (bench/
// xlsxwriter_*.c): its arguments end with the workbook it writes and the
// file it writes its peak resident size to, in kilobytes. The figures go to
// the counters file_KB and peak_MB.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace benchsupport {

// False (the bench skipped) when the program was not built.
inline bool XlsxwriterReferenceBuilt(benchmark::State& state, const std::string& name) {
  const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
  if (std::filesystem::exists(program)) return true;
  state.SkipWithError((name + " was not built (libxlsxwriter-dev missing)").c_str());
  return false;
}

inline void RunXlsxwriterReference(benchmark::State& state, const std::string& name, const std::string& arguments,
                                   const std::filesystem::path& saved, const std::filesystem::path& peak) {
  const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
  const std::string command =
      "'" + program.string() + "' " + arguments + " '" + saved.string() + "' '" + peak.string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError((name + " failed").c_str());
  state.counters["file_KB"] = static_cast<double>(std::filesystem::file_size(saved)) / 1024.0;
  double kilobytes = 0;
  std::ifstream(peak) >> kilobytes;
  state.counters["peak_MB"] = kilobytes / 1024.0;
}

}  // namespace benchsupport
