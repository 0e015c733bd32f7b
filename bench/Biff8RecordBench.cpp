// bench-libs: dzv
// Reads every record of the Workbook stream of a 65,000-row LibreOffice file
// (about 9.5 MB) through the BIFF8 record loader, CONTINUE chains gathered;
// the file is read from memory, so the figure is the loader and the compound
// file reader, not the disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "platform/rtl/Stream.h"

namespace {

namespace fs = std::filesystem;

// The test fixture large.xls.xz, unpacked once into the temporary folder.
const plat::TBytes& FileBytes() {
  static const plat::TBytes bytes = [] {
    const fs::path packed = fs::path(__FILE__).parent_path().parent_path() / "tests/data/ole2/large.xls.xz";
    const fs::path target = fs::temp_directory_path() / "dravix_bench_large.xls";
    const std::string command = "/usr/bin/python3 -c \"import lzma,shutil,sys; "
                                "shutil.copyfileobj(lzma.open(sys.argv[1]), open(sys.argv[2], 'wb'))\" '" +
                                packed.string() + "' '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    plat::TBytes b = plat::ReadFileBytes(target);
    fs::remove(target);
    return b;
  }();
  return bytes;
}

void BM_ReadEveryRecord(benchmark::State& state) {
  const plat::TBytes& file = FileBytes();
  int64_t streamSize = 0;
  int64_t records = 0;
  for (auto _ : state) {
    plat::TMemoryStream stream(file);
    dzv::TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    streamSize = ole.GetStreamSize();
    dzv::TXlsRecordLoader loader(ole, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
    loader.ReadHeader();
    records = 0;
    while (!loader.AtStreamEnd()) {
      benchmark::DoNotOptimize(loader.ReadRawRecord());
      ++records;
    }
  }
  state.SetBytesProcessed(state.iterations() * streamSize);
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_ReadEveryRecord)->Unit(benchmark::kMillisecond);

}  // namespace
