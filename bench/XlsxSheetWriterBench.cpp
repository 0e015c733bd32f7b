// bench-libs: dzv
// The sheet part of a 1,000,000-cell workbook (numbers and shared-string
// indexes, a style on every tenth cell) written through the OpenXML writer:
// alone over a stream that drops its bytes (the writer layer), and with the
// package and zip writers into a file; beside the libxlsxwriter program
// xlsxwriter_cells writing the same cells, run in the same process. The
// writer layer should take at most half of libxlsxwriter's whole time.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/CellAddress.h"
#include "platform/rtl/Stream.h"

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 10;  // 1,000,000 cells
constexpr int kStrings = 977;

// Counts and drops what is written.
class DiscardStream : public plat::TStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    size_ += count;
    return count;
  }
  int64_t Seek(int64_t, plat::TSeekOrigin) override { return size_; }
  void SetSize(int64_t newSize) override { size_ = newSize; }
  int64_t size_ = 0;
};

void WriteSheet(dzv::TOpenXmlWriter& w) {
  std::vector<plat::UString> letters;
  for (int col = 1; col <= kCols; ++col) letters.push_back(dzv::ColToLetters(col));
  plat::UString ref;
  w.WriteStartMainDocument(u"worksheet", true);
  w.WriteStartElement(u"sheetData");
  for (int row = 1; row <= kRows; ++row) {
    const plat::UString rowText = plat::IntToStr(row);
    w.WriteStartElement(u"row");
    w.WriteAttribute(u"r", rowText);
    for (int col = 0; col < kCols; ++col) {
      ref = letters[col];
      ref += rowText;
      w.WriteStartElement(u"c");
      w.WriteAttribute(u"r", ref);
      if (col == 0) w.WriteAttributeInt(u"s", 1);
      if (col % 2 == 1) {
        w.WriteAttribute(u"t", u"s");
        w.WriteElementInt(u"v", (row - 1) % kStrings);
      } else {
        w.WriteElementNumber(u"v", (row - 1) * 31 + col + 0.25);
      }
      w.WriteEndElement();
    }
    w.WriteEndElement();
  }
  w.WriteEndElement();
  w.WriteEndDocument();
}

void BM_OpenXmlWriterSheetLayer(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) {
    DiscardStream out;
    {
      dzv::TOpenXmlWriter w(nullptr, false, true);
      w.SetXmlStream(out, true);
      WriteSheet(w);
      w.Flush();
    }
    bytes = out.size_;
  }
  state.counters["xml_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OpenXmlWriterSheetLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenXmlWriterSheetPackage(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() / "dravix_bench_sheet_writer.xlsx";
  for (auto _ : state) {
    plat::TFileStream file(path, plat::TFileMode::fmCreate);
    dzv::TOpenXmlWriter w(&file, false, true);
    dzv::TSheetRelationship sheet;
    w.NextSheetPart(0, false, sheet);
    w.CreatePart(sheet.PartName, sheet.ContentType);
    w.AddPartRelationship(u"/xl/workbook.xml", sheet.RelationshipType, 1);
    WriteSheet(w);
    w.Close();
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenXmlWriterSheetPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibXlsxWriterWholeWorkbook(benchmark::State& state) {
  const auto program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "xlsxwriter_cells";
  const auto path = std::filesystem::temp_directory_path() / "dravix_bench_libxlsxwriter.xlsx";
  if (!std::filesystem::exists(program)) {
    state.SkipWithError("xlsxwriter_cells was not built (libxlsxwriter-dev missing)");
    return;
  }
  const std::string command = "'" + program.string() + "' '" + path.string() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xlsxwriter_cells failed");
  std::filesystem::remove(path);
}
BENCHMARK(BM_LibXlsxWriterWholeWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
