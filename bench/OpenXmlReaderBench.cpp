// bench-libs: dzv
// The OpenXML reader walking the sheet of a generated package of 1,000,000
// cells (every tag dispatched, every cell's attributes read), beside
// `unzip -p` of the same part, in one run. The ratio is what counts; the
// peak resident size is printed at the end.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/PackageReader.h"
#include "engine/containers/XmlReader.h"
#include "support/ZipParts.h"

namespace {

// Fifty thousand rows of twenty columns, A to T, make the million cells; kCols must stay at most
// 26, since each column letter is a single char counted up from 'A'.
constexpr int kRows = 50000;
constexpr int kCols = 20;  // 1,000,000 cells

const std::filesystem::path& PackagePath() {
  // Built once per process on first call, so the first benchmark pays for writing the package
  // before its timing loop, and later ones reuse the same file in the temp directory.
  static const std::filesystem::path path = [] {
    const auto p = std::filesystem::temp_directory_path() / "dravix_bench_openxml.xlsx";
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
    for (int row = 1; row <= kRows; ++row) {
      sheet += "<row r=\"" + std::to_string(row) + "\" spans=\"1:20\">";
      for (int col = 0; col < kCols; ++col) {
        const std::string ref = std::string(1, static_cast<char>('A' + col)) + std::to_string(row);
        // Every fourth column (D, H, L, P, T) is a shared-string cell whose index is row % 977;
        // the rest carry style 1 and a number, e.g. row 2, column A gives A2 = 62.25.
        if (col % 4 == 3)
          sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row % 977) + "</v></c>";
        else
          sheet += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(row * 31 + col) + ".25</v></c>";
      }
      sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    const std::string workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    // Only the parts a reader needs to reach the sheet are written: content types, the root
    // relationship to the workbook, and the workbook's relationship to sheet1.xml.
    bench::WriteZipParts(p, {{u"[Content_Types].xml", &types},
                             {u"_rels/.rels", &rels},
                             {u"xl/workbook.xml", &workbook},
                             {u"xl/_rels/workbook.xml.rels", &workbookRels},
                             {u"xl/worksheets/sheet1.xml", &sheet}});
    return p;
  }();
  return path;
}

void BM_OpenXmlReaderWalksSheet(benchmark::State& state) {
  const auto& path = PackagePath();
  int64_t cells = 0;
  for (auto _ : state) {
    // The file and the reader are opened inside the loop, so opening the package and finding the
    // sheet are timed along with the walk.
    plat::TFileStream file(path, plat::TFileMode::fmOpenRead);
    bool strict = false;
    auto reader = dzv::TOpenXmlReader::CreateForPackage(file, strict, true, false, 0, u"bench.xlsx", nullptr, true);
    // Follows the workbook's worksheet relationship to sheet1.xml instead of naming the part by
    // its path as the plain XML walk does.
    reader->SelectPartByRelType(reader->Namespaces()[dzv::TOfficeNamespace::RelWorksheet],
                                reader->Namespaces()[dzv::TOfficeNamespace::SpreadsheetMain]);
    // Reset each iteration so the counter reports one walk's count, 1,000,000 for this package.
    cells = 0;
    int64_t sum = 0;
    while (reader->NextTag()) {
      if (reader->IsEndTag()) continue;
      if (reader->GetTagChar() == u'c') {
        ++cells;
        // Summing the attribute lengths and passing the sum to DoNotOptimize keeps the three
        // attribute reads from being dropped.
        sum += static_cast<int64_t>(reader->GetAttribute(u"r").size() + reader->GetAttribute(u"t").size() +
                                    reader->GetAttribute(u"s").size());
      } else {
        benchmark::DoNotOptimize(reader->GetTagName());
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(BM_OpenXmlReaderWalksSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same walk straight over the package and XML readers: what the OpenXML
// layer adds is the difference.
void BM_XmlReaderWalksSheet(benchmark::State& state) {
  const auto& path = PackagePath();
  for (auto _ : state) {
    plat::TFileStream file(path, plat::TFileMode::fmOpenRead);
    dzv::TPackageReader package(file);
    // The part name is fixed here, so this walk depends on the generated package placing the sheet
    // at this path.
    auto part = package.GetPart(u"/xl/worksheets/sheet1.xml");
    dzv::TXmlReader xml(part->GetStream());
    int64_t sum = 0;
    while (xml.NextTag()) {
      if (xml.IsEndTag()) continue;
      if (xml.GetTagChar() == u'c')
        sum += static_cast<int64_t>(xml.GetAttribute(u"r").size() + xml.GetAttribute(u"t").size() +
                                    xml.GetAttribute(u"s").size());
      else
        benchmark::DoNotOptimize(xml.LocalName());
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_XmlReaderWalksSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnzipOfTheSameSheet(benchmark::State& state) {
  // unzip -p writes the part to standard output, which is discarded in /dev/null, so each run
  // times process start and decompression; the single quotes keep a temp path with spaces as one
  // argument.
  const std::string command = "unzip -p '" + PackagePath().string() + "' xl/worksheets/sheet1.xml > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
}
BENCHMARK(BM_UnzipOfTheSameSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// A namespace-scope object whose destructor runs when static objects are destroyed after main
// returns, so the peak is printed once, after every benchmark; ru_maxrss is in kilobytes on Linux,
// so dividing by 1024 gives megabytes.
struct PeakMemory {
  ~PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size: %ld MB\n", usage.ru_maxrss / 1024);
  }
} peakMemory;

}  // namespace
