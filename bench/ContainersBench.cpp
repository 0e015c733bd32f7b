// bench-libs: dzv
// The XML pull reader over a generated 50 MB sheet part, and inflating a
// 100 MB zip entry. The archive is left in the temporary folder as
// dravix_bench_containers.zip (entry "xl/worksheets/sheet1.xml"), so that
// `unzip -p` can be timed on the same entry.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/containers/XmlReader.h"
#include "engine/containers/Zip.h"
#include "platform/rtl/Stream.h"

namespace {

// Sheet XML as spreadsheet programs write it, about size bytes long.
const plat::TBytes& SheetXml(size_t size) {
  static plat::TBytes bytes;
  if (bytes.size() >= size) return bytes;
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheetData>";
  s.reserve(size + 1000);
  for (int row = 1; s.size() < size; ++row) {
    s += "<row r=\"" + std::to_string(row) + "\" spans=\"1:8\">";
    for (int col = 0; col < 8; ++col) {
      const std::string ref = std::string(1, static_cast<char>('A' + col)) + std::to_string(row);
      if (col % 3 == 2)
        s += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(row % 977) + "</v></c>";
      else
        s += "<c r=\"" + ref + "\" s=\"1\"><v>" + std::to_string(row * 31 + col) + ".25</v></c>";
    }
    s += "</row>";
  }
  s += "</sheetData></worksheet>";
  bytes.assign(s.begin(), s.end());
  return bytes;
}

// Walks a sheet as the worksheet reader does: every tag, the reference of
// each cell and the text of each value.
int64_t ReadSheet(plat::TStream& stream) {
  dzv::TXmlReader xml(stream);
  int64_t cells = 0;
  while (xml.NextTag()) {
    if (xml.IsEndTag()) continue;
    if (xml.LocalName() == u"c") {
      benchmark::DoNotOptimize(xml.GetAttribute(u"r"));
      ++cells;
    } else if (xml.LocalName() == u"v") {
      benchmark::DoNotOptimize(xml.ReadElementText());
    }
  }
  return cells;
}

void BM_XmlPullReader50MB(benchmark::State& state) {
  const plat::TBytes& xml = SheetXml(50u << 20);
  plat::TMemoryStream stream(xml);
  for (auto _ : state) {
    stream.SetPosition(0);
    benchmark::DoNotOptimize(ReadSheet(stream));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_XmlPullReader50MB)->Unit(benchmark::kMillisecond)->MinTime(2);

std::filesystem::path BenchArchive() {
  const auto path = std::filesystem::temp_directory_path() / "dravix_bench_containers.zip";
  if (!std::filesystem::exists(path)) {
    const plat::TBytes& xml = SheetXml(100u << 20);
    plat::TMemoryStream out;
    dzv::TZippyWriter zip;
    zip.Open(out);
    zip.AddEntry(u"xl/worksheets/sheet1.xml").WriteBytes(xml);
    zip.Close();
    out.SaveToFile(path);
  }
  return path;
}

void BM_InflateZipEntry100MB(benchmark::State& state) {
  const auto path = BenchArchive();
  int64_t size = 0;
  std::vector<uint8_t> buffer(1 << 16);
  for (auto _ : state) {
    plat::TFileStream file(path, plat::TFileMode::fmOpenRead);
    dzv::TZippyReader zip(true);
    zip.Open(file);
    auto entry = zip.GetEntryStream(u"xl/worksheets/sheet1.xml");
    size = 0;
    int64_t n;
    while ((n = entry->Read(buffer.data(), static_cast<int64_t>(buffer.size()))) > 0) size += n;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_InflateZipEntry100MB)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
