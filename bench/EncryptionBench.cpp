// bench-libs: dzv
// Decryption speed: a 10 MB workbook stream of records decrypted body by
// body at its stream offsets by each xls engine (the record reader's path),
// a 10 MB agile package (AES-256-CBC, SHA-512) read through the decrypting
// stream, and the agile password check alone (100,000 rounds of SHA-512).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/XlsEncryption.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/core/OpenSslEncryptionFactory.h"

namespace {

using namespace dzv;
namespace fs = std::filesystem;

// 10 MB is 10,485,760 bytes.
constexpr int64_t kTotal = 10 << 20;

// Fixtures are found relative to this source file's path as compiled, not the working directory.
fs::path Fixture(const char* name) { return fs::path(__FILE__).parent_path() / "../tests/data/encryption" / name; }

plat::TBytes FileBytes(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return plat::TBytes(std::istreambuf_iterator<char>(f), {});
}

// Record bodies of 20 to 2,000 bytes, as (offset, size).
std::vector<std::pair<int64_t, int32_t>> Layout() {
  std::vector<std::pair<int64_t, int32_t>> bodies;
  uint32_t seed = 7;
  // Bodies are added while the record start is below 10 MB, so the last one may run past it; every
  // call returns the same layout.
  for (int64_t pos = 0; pos < kTotal;) {
    // A 32-bit linear congruential step wrapping mod 2^32: from 7 it gives 3,429,651,764, shifted
    // right by 8 is 13,397,077, and 13,397,077 % 1981 = 1555, so the first body is 1,575 bytes.
    seed = seed * 1103515245 + 12345;
    const int32_t size = 20 + static_cast<int32_t>((seed >> 8) % 1981);
    // Each body starts 4 bytes after its record, past the header: the first is (4, 1575), the next
    // record starts at 1,579 and its body at 1,583.
    bodies.emplace_back(pos + 4, size);
    pos += 4 + size;
  }
  return bodies;
}

void BM_XlsDecrypt(benchmark::State& state) {
  InstallOpenSslEncryptionFactory();
  const auto bodies = Layout();
  // The argument 0, 1 or 2 picks the engine; this writer only supplies the FilePass record to
  // install.
  std::unique_ptr<TEncryptionEngine> writer = CreateEncryptionEngine(static_cast<int32_t>(state.range(0)), u"bench");
  const plat::TBytes filePass = writer->GetFilePassRecord();
  plat::TBytes body(2000, 0x41);
  int64_t bytes = 0;
  for (auto _ : state) {
    TEncryptionData encryption(u"bench");
    // The FilePass record's 4-byte BIFF header is dropped, leaving its body. A new TEncryptionData
    // on each iteration puts engine setup inside the timed loop.
    InstallFilePassEngine(encryption, TFilePassRecord(plat::TBytes(filePass.begin() + 4, filePass.end()), false));
    for (const auto& [pos, size] : bodies) {
      body.resize(static_cast<size_t>(size));
      // One buffer is resized to each body's size and passed with that body's stream offset.
      benchmark::DoNotOptimize(encryption.Engine->Decrypt(body, 0, size, size, pos).data());
      // bytes sums over every iteration, so SetBytesProcessed gets the total.
      bytes += size;
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_XlsDecrypt)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"engine"})->Unit(benchmark::kMillisecond);

void BM_XlsxPackageRead(benchmark::State& state) {
  InstallOpenSslEncryptionFactory();
  plat::TBytes package(8 + kTotal, 0x5C);
  // The first 8 bytes hold the length, lowest byte first: 10,485,760 is 0xA00000, giving 00 00 A0
  // 00 00 00 00 00; the rest stays 0x5C.
  for (int k = 0; k < 8; ++k) package[k] = static_cast<uint8_t>(static_cast<uint64_t>(kTotal) >> (8 * k));
  // The shell file gets the agile encryption info first, then the built package as its
  // EncryptedPackage stream.
  const plat::TBytes file = RewriteOle2Stream(RewriteOle2Stream(FileBytes(Fixture("shell.cfb")), u"EncryptionInfo",
                                            FileBytes(Fixture("agile_sha512.info"))),
                                    u"EncryptedPackage", package);
  plat::TBytes buffer(64 << 10);
  for (auto _ : state) {
    plat::TMemoryStream stream(file);
    TEncryptionData encryption(u"Dravix-43");
    // Opening checks the password on each iteration, so its cost is in every read figure;
    // BM_AgilePasswordCheck times the open alone.
    std::unique_ptr<plat::TStream> reader = OpenEncryptedPackage(stream, encryption);
    while (reader->Read(buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
    }
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_XlsxPackageRead)->Unit(benchmark::kMillisecond);

void BM_AgilePasswordCheck(benchmark::State& state) {
  InstallOpenSslEncryptionFactory();
  // Here the package is the encrypted fixture, and only the open is timed; nothing is read from
  // it.
  const plat::TBytes file = RewriteOle2Stream(RewriteOle2Stream(FileBytes(Fixture("shell.cfb")), u"EncryptionInfo",
                                            FileBytes(Fixture("agile_sha512.info"))),
                                    u"EncryptedPackage", FileBytes(Fixture("agile_sha512.package")));
  for (auto _ : state) {
    plat::TMemoryStream stream(file);
    TEncryptionData encryption(u"Dravix-43");
    benchmark::DoNotOptimize(OpenEncryptedPackage(stream, encryption).get());
  }
}
BENCHMARK(BM_AgilePasswordCheck)->Unit(benchmark::kMillisecond);

}  // namespace
