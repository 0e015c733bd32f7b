// bench-libs: legacyxls
// The older engine's compound file over large.xls (a 9.5 MB Workbook stream,
// DIF sectors): the stream read as the record reader reads it (4-byte
// headers, then bodies), and the container rewritten with the stream
// replaced; beside python-olefile reading the same stream (its own time,
// measured inside Python, interpreter start left out). Compare bytes_per_second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "legacyxls/Ole2File.h"
#include "support/Shell.h"
#include "platform/rtl/Stream.h"

namespace {

namespace fs = std::filesystem;

using benchsupport::Shell;

// Decompresses the fixture once per process, the first time it is called. The temp file name
// carries the process id, so concurrent runs write to different files. The atexit lambda captures
// nothing, so it rebuilds the same path from getpid() to delete the file.
const fs::path& LargeXls() {
  static const fs::path path = [] {
    const fs::path target = fs::temp_directory_path() / ("dvx-bench-large-" + std::to_string(::getpid()) + ".xls");
    Shell("/usr/bin/python3 -c \"import lzma,shutil,sys; shutil.copyfileobj(lzma.open(sys.argv[1]), "
          "open(sys.argv[2], 'wb'))\" '" DVX_SHARE_DIR "/../../tests/data/ole2/large.xls.xz' '" +
          target.string() + "'");
    std::atexit([] {
      std::error_code ignored;
      fs::remove(fs::temp_directory_path() / ("dvx-bench-large-" + std::to_string(::getpid()) + ".xls"), ignored);
    });
    return target;
  }();
  return path;
}

const plat::TBytes& LargeBytes() {
  // Read into memory once. Every benchmark then parses the same bytes, so file I/O stays out of
  // the timed loops.
  static const plat::TBytes bytes = plat::ReadFileBytes(LargeXls());
  return bytes;
}

// Returns the Workbook stream in the same 4-byte-header-then-body steps the record reader uses.
// The output is sized to the whole stream up front, so the loop never reallocates.
plat::TBytes ReadWorkbook(const plat::TBytes& container) {
  plat::TMemoryStream stream(container);
  legacyxls::TOle2File file(stream);
  file.SelectStream(u"Workbook");
  plat::TBytes out(static_cast<size_t>(file.GetLength()));
  size_t at = 0;
  while (!file.GetEof()) {
    file.ReadMem(out.data() + at, 4);
    // The body length is the little-endian 16-bit value in header bytes 2 and 3. For example,
    // bytes 0x24 and 0x20 give 8228. It is clamped to the room left after this header, so a length
    // past the end of the buffer cannot write beyond it.
    const size_t body = std::min<size_t>(out[at + 2] | (out[at + 3] << 8), out.size() - at - 4);
    at += 4;
    file.ReadMem(out.data() + at, static_cast<int64_t>(body));
    at += body;
  }
  return out;
}

void BM_LegacyOle2ReadWorkbook(benchmark::State& state) {
  const plat::TBytes& bytes = LargeBytes();
  int64_t size = 0;
  for (auto _ : state) {
    plat::TBytes data = ReadWorkbook(bytes);
    size = static_cast<int64_t>(data.size());
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_LegacyOle2ReadWorkbook)->Unit(benchmark::kMillisecond);

void BM_LegacyOle2RewriteWorkbook(benchmark::State& state) {
  const plat::TBytes& bytes = LargeBytes();
  // The stream is read once, outside the loop, so only the container rewrite is timed.
  const plat::TBytes data = ReadWorkbook(bytes);
  for (auto _ : state) {
    plat::TMemoryStream in(bytes);
    legacyxls::TOle2File file(in);
    plat::TMemoryStream out;
    file.PrepareForWrite(out, u"Workbook", {});
    // Writes in pieces of 8228 bytes, with the last piece shorter. For example, 20,000 bytes go as
    // 8228, 8228 and 3544.
    for (size_t at = 0; at < data.size(); at += 8228)
      file.WriteMem(data.data() + at, static_cast<int64_t>(std::min<size_t>(8228, data.size() - at)));
    // FinishWrite follows every write, and the output is read only after it.
    file.FinishWrite();
    benchmark::DoNotOptimize(out.Bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_LegacyOle2RewriteWorkbook)->Unit(benchmark::kMillisecond);

void BM_OlefileReadWorkbook(benchmark::State& state) {
  // The script times only the open and the stream read. It prints the seconds and the stream
  // length on one line.
  const std::string command =
      "/usr/bin/python3 -c \"import olefile,sys,time\n"
      "t = time.perf_counter()\n"
      "ole = olefile.OleFileIO(sys.argv[1])\n"
      "n = len(ole.openstream('Workbook').read())\n"
      "print(time.perf_counter() - t, n)\" '" +
      LargeXls().string() + "'";
  int64_t size = 0;
  for (auto _ : state) {
    const std::string out = Shell(command);
    double seconds = 0;
    long long n = 0;
    // If the output does not parse, the benchmark is skipped. The size stays at its last value,
    // which is 0 if no run answered.
    if (std::sscanf(out.c_str(), "%lf %lld", &seconds, &n) != 2) {
      state.SkipWithError("python3-olefile did not answer");
      break;
    }
    size = n;
    // Manual time: the iteration counts Python's own measurement, not the time spent in Shell.
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_OlefileReadWorkbook)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
