// bench-libs: dzv
// Opening an .xlsx of 100,000 x 10 cells (numbers and short shared strings)
// into the full model through the workbook object, beside `unzip -p` of its
// sheet part and, when installed, LibreOffice converting it to CSV, all in
// one run; the 10,000-row form gives the 10^5-cell figures. The peak
// resident size is printed at the end.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "support/ZipParts.h"

namespace {

// The letters in MakePackage name exactly ten columns, A to J, so this count must not go above 10,
// or the column letter is read past the end of that string.
constexpr int kCols = 10;

// A package of one sheet and a shared strings part, written under name.
std::filesystem::path WritePackage(const std::string& name, const std::string& sheet, const std::string& strings);

// The package of rows x 10 cells; xmlBytes: its sheet and strings parts.
std::filesystem::path MakePackage(int rows, int64_t& xmlBytes) {
  const char* letters = "ABCDEFGHIJ";
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  // Odd columns (B, D, F, H, J) are shared-string cells whose index (row * 7 + col) % 1000 always
  // falls among the 1,000 strings written below; even columns are numbers ending in .5. For row 2,
  // B2 gets index 2 * 7 + 1 = 15 and A2 gets 2 * 31 + 0 = 62, written as 62.5.
  for (int row = 1; row <= rows; ++row) {
    sheet += "<row r=\"" + std::to_string(row) + "\">";
    for (int col = 0; col < kCols; ++col) {
      const std::string ref = std::string(1, letters[col]) + std::to_string(row);
      if (col % 2 == 1)
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string((row * 7 + col) % 1000) + "</v></c>";
      else
        sheet += "<c r=\"" + ref + "\"><v>" + std::to_string(row * 31 + col) + ".5</v></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  // The 1,000 items "item 0" to "item 999" match the modulo 1000 used for the string indexes
  // above.
  std::string strings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 1000; ++i) strings += "<si><t>item " + std::to_string(i) + "</t></si>";
  strings += "</sst>";
  // Only the uncompressed sheet and strings XML is counted, not the other package parts or the zip
  // size; this is the figure behind the bytes-per-second rate.
  xmlBytes = static_cast<int64_t>(sheet.size() + strings.size());
  return WritePackage("dravix_bench_xlsx_load_" + std::to_string(rows), sheet, strings);
}

// Builds a minimal package: content types, a root relationship to the workbook, and a workbook
// with one sheet "Data" whose rId1 the workbook relationships map to sheet1.xml, with rId2 naming
// the shared strings part. A file already at name.xlsx in the temp folder is written over.
std::filesystem::path WritePackage(const std::string& name, const std::string& sheet, const std::string& strings) {
  const auto p = std::filesystem::temp_directory_path() / (name + ".xlsx");
  const std::string ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>";
  const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"" + ns + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                           "</Relationships>";
  // Dropping the trailing slash of ns gives the relationships namespace bound to the r: prefix.
  const std::string workbook = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"" + ns.substr(0, ns.size() - 1) + "\"><sheets>"
                               "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string workbookRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" + ns + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" + ns + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
  bench::WriteZipParts(p, {{u"[Content_Types].xml", &types},
                           {u"_rels/.rels", &rels},
                           {u"xl/workbook.xml", &workbook},
                           {u"xl/_rels/workbook.xml.rels", &workbookRels},
                           {u"xl/sharedStrings.xml", &strings},
                           {u"xl/worksheets/sheet1.xml", &sheet}});
  return p;
}

struct TMadePackage {
  std::filesystem::path Path;
  int64_t XmlBytes = 0;
};

// Each row count is built once per process and kept in a function-static map, so the open, unzip
// and LibreOffice benches of one size share one file. The returned reference stays valid because
// std::map entries do not move when others are added.
const TMadePackage& MadePackage(int rows) {
  static std::map<int, TMadePackage> made;
  auto found = made.find(rows);
  if (found == made.end()) {
    TMadePackage package;
    package.Path = MakePackage(rows, package.XmlBytes);
    found = made.emplace(rows, std::move(package)).first;
  }
  return found->second;
}

const std::filesystem::path& Package(int rows) { return MadePackage(rows).Path; }

// The sheet reader's own pace, the reference of the two benches below: bytes
// of XML (sheet and strings parts) read per second.
void BM_OpenXlsxIntoTheModel(benchmark::State& state) {
  const TMadePackage& package = MadePackage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(package.Path.string()));
    benchmark::DoNotOptimize(book.GetSheetCount());
  }
  // Iterations times the XML byte count gives the XML bytes read per second.
  state.SetBytesProcessed(state.iterations() * package.XmlBytes);
  state.counters["cells"] = static_cast<double>(state.range(0) * kCols);
}
BENCHMARK(BM_OpenXlsxIntoTheModel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The sheet's opening without an XML declaration, shared by the two made-up sheets below.
constexpr char kSheetHead[] =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";

// The package opened once per iteration; bytes of XML per second, against n.
void OpenMeasured(benchmark::State& state, const std::filesystem::path& package, int64_t bytes) {
  for (auto _ : state) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(package.string()));
    benchmark::DoNotOptimize(book.GetSheetCount());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  // The range argument is handed to the complexity fit, so the oN fit over the arguments shows
  // whether the open time grows in step with n.
  state.SetComplexityN(state.range(0));
}

// A shared strings part of n strings <si><t>a</t></si> beside a sheet of one
// cell: the part's XML read per second.
void BM_OpenManySharedStrings(benchmark::State& state) {
  // Parts are kept per n for the process, so repeated runs of one argument reuse the file.
  static std::map<int64_t, std::filesystem::path> made;
  const int64_t n = state.range(0);
  if (!made.count(n)) {
    std::string part = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int64_t i = 0; i < n; ++i) part += "<si><t>a</t></si>";
    part += "</sst>";
    made[n] = WritePackage("dravix_bench_xlsx_strings_" + std::to_string(n), std::string(kSheetHead) +
                               "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>",
                           part);
  }
  // Only the <si> elements are counted: sizeof includes the terminating NUL, hence the minus one,
  // leaving 17 bytes each. For n = 1,000,000 that is 17,000,000 bytes.
  const int64_t bytes = n * static_cast<int64_t>(sizeof("<si><t>a</t></si>") - 1);
  OpenMeasured(state, made[n], bytes);
}
BENCHMARK(BM_OpenManySharedStrings)->Arg(1000000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond)
    ->Iterations(2)->Complexity(benchmark::oN);

// n MB of blanks between the two rows of a sheet.
void BM_OpenBlanksBetweenRows(benchmark::State& state) {
  static std::map<int64_t, std::filesystem::path> made;
  const int64_t n = state.range(0);
  // Shifting by 20 turns megabytes into bytes: 64 gives 67,108,864 blanks. Only the blanks are
  // counted as bytes processed.
  const int64_t bytes = n << 20;
  if (!made.count(n)) {
    std::string sheet = std::string(kSheetHead) + "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    sheet.append(static_cast<size_t>(bytes), ' ');
    sheet += "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row></sheetData></worksheet>";
    // An empty shared strings part, as neither cell uses a string.
    made[n] = WritePackage("dravix_bench_xlsx_blanks_" + std::to_string(n), sheet,
                           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>");
  }
  OpenMeasured(state, made[n], bytes);
}
BENCHMARK(BM_OpenBlanksBetweenRows)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(2)
    ->Complexity(benchmark::oN);

void BM_UnzipOfTheSheetPart(benchmark::State& state) {
  // unzip -p inflates the sheet part to standard output, which is thrown away, so this times the
  // decompression of the part alone.
  const std::string command =
      "unzip -p '" + Package(static_cast<int>(state.range(0))).string() + "' xl/worksheets/sheet1.xml > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
}
BENCHMARK(BM_UnzipOfTheSheetPart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibreOfficeToCsv(benchmark::State& state) {
  // The shell's command -v finds out whether soffice is on the path; without it the bench is
  // skipped rather than timed as a failure.
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice is not installed");
    return;
  }
  const auto out = std::filesystem::temp_directory_path() / "dravix_bench_xlsx_csv";
  // -env:UserInstallation points LibreOffice's user profile at a folder under out, apart from the
  // user's own profile, and the CSV is written to the same folder.
  const std::string command = "soffice -env:UserInstallation=file://" + out.string() +
                              "/profile --headless --convert-to csv --outdir '" + out.string() + "' '" +
                              Package(static_cast<int>(state.range(0))).string() + "' > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
}
BENCHMARK(BM_LibreOfficeToCsv)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

// A namespace-scope object whose destructor runs after main returns, so it prints the peak of the
// whole run. ru_maxrss is in kilobytes on Linux, and the integer division truncates to whole
// megabytes.
struct PeakMemory {
  ~PeakMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size: %ld MB\n", usage.ru_maxrss / 1024);
  }
} peakMemory;

}  // namespace
