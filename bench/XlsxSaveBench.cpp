// bench-libs: dzv
// Saving a 1,000,000-cell workbook (100,000 x 10: numbers and shared
// strings, a bold format on every tenth cell) as .xlsx through the workbook
// object, beside the libxlsxwriter program xlsxwriter_cells writing the same
// cells, in one run. The workbook is what xlsxwriter_cells writes, opened
// once by us before the timing. Both file sizes are reported; our zip writer
// deflates at zlib's default level (6). Target: at most 0.8x libxlsxwriter.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/api/DzvSpreadsheet.h"

namespace {

namespace fs = std::filesystem;

fs::path Program() { return fs::read_symlink("/proc/self/exe").parent_path() / "xlsxwriter_cells"; }

bool RunReference(const fs::path& target) {
  const std::string command = "'" + Program().string() + "' '" + target.string() + "'";
  return std::system(command.c_str()) == 0;
}

void BM_LibXlsxWriterSave(benchmark::State& state) {
  if (!fs::exists(Program())) {
    state.SkipWithError("xlsxwriter_cells was not built (libxlsxwriter-dev missing)");
    return;
  }
  const fs::path path = fs::temp_directory_path() / "dravix_bench_save_reference.xlsx";
  for (auto _ : state)
    if (!RunReference(path)) state.SkipWithError("xlsxwriter_cells failed");
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
  fs::remove(path);
}
BENCHMARK(BM_LibXlsxWriterSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DravixXlsxSave(benchmark::State& state) {
  if (!fs::exists(Program())) {
    state.SkipWithError("xlsxwriter_cells was not built (libxlsxwriter-dev missing)");
    return;
  }
  const fs::path source = fs::temp_directory_path() / "dravix_bench_save_source.xlsx";
  const fs::path path = fs::temp_directory_path() / "dravix_bench_save_ours.xlsx";
  if (!RunReference(source)) {
    state.SkipWithError("xlsxwriter_cells failed");
    return;
  }
  auto book = std::make_unique<dzv::TDzvSpreadsheet>();
  book->AllowOverwritingFiles = true;
  book->OpenFile(plat::FromUtf8(source.string()));
  for (auto _ : state) book->SaveToFile(plat::FromUtf8(path.string()), dzv::TFileFormats::Xlsx, u'\t', nullptr);
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
  state.counters["deflate_level"] = 6;
  fs::remove(path);
  fs::remove(source);
}
BENCHMARK(BM_DravixXlsxSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
