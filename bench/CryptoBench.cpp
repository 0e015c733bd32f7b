// bench-libs: dzv_core
// The encryption factory: AES-128-CBC through the crypto stream (16 MB
// written in 64 KB pieces, and read back in 64 KB reads), and 100,000 rounds
// of SHA-512 over the previous digest with a 4-byte counter before it, as
// the agile encryption's key derivation hashes.

#include <benchmark/benchmark.h>

#include "engine/core/BaseCrypto.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "platform/rtl/Stream.h"

namespace {

using namespace dzv;

// 16 MB is 16,777,216 bytes and 64 KB is 65,536, so each run makes 256 writes or reads of one
// piece; both are whole multiples of the 16-byte AES block, so no run ends on a partial block.
constexpr int64_t kTotal = 16 << 20;
constexpr int64_t kPiece = 64 << 10;

// Builds a new encryptor on each call, with a 128-bit key of sixteen bytes of 1 and an IV of
// sixteen bytes of 2, so every run encrypts the same data the same way.
std::shared_ptr<ICryptoTransform> Cbc(TOpenSslEncryptionFactory& factory) {
  auto engine = factory.CreateAESEngine();
  engine->SetKeySize(128);
  engine->SetCipherMode(TCipherMode::CBC);
  engine->SetPaddingMode(TPaddingMode::None);
  return engine->CreateEncryptor(plat::TBytes(16, 1), plat::TBytes(16, 2));
}

void BM_CryptoStreamAesCbcWrite(benchmark::State& state) {
  TOpenSslEncryptionFactory factory;
  const plat::TBytes piece(kPiece, 0x5A);
  for (auto _ : state) {
    plat::TMemoryStream out;
    // The output is sized for the 16 MB plus one spare AES block, then rewound before the stream
    // writes into it.
    out.SetSize(kTotal + 16);
    out.SetPosition(0);
    {
      // The crypto stream lives only in this block, so its destruction falls inside the timed
      // loop, before the output is touched.
      auto stream = factory.CreateCryptoStream(out, Cbc(factory), TCryptoStreamMode::Write);
      for (int64_t done = 0; done < kTotal; done += kPiece) stream->Write(piece.data(), kPiece);
    }
    benchmark::DoNotOptimize(out.Bytes().data());
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_CryptoStreamAesCbcWrite)->Unit(benchmark::kMillisecond);

void BM_CryptoStreamAesCbcRead(benchmark::State& state) {
  TOpenSslEncryptionFactory factory;
  plat::TMemoryStream cipher(plat::TBytes(kTotal, 0x3C));
  plat::TBytes buffer(kPiece);
  for (auto _ : state) {
    cipher.SetPosition(0);
    auto stream = factory.CreateCryptoStream(cipher, Cbc(factory), TCryptoStreamMode::Read);
    // Reads until Read returns zero or less; the 16 MB of 0x3C bytes is decrypted as if it were
    // ciphertext.
    while (stream->Read(buffer.data(), kPiece) > 0) {
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * kTotal);
}
BENCHMARK(BM_CryptoStreamAesCbcRead)->Unit(benchmark::kMillisecond);

void BM_Sha512Rounds100k(benchmark::State& state) {
  TOpenSslEncryptionFactory factory;
  auto sha = factory.CreateSHA(512);
  for (auto _ : state) {
    // The digest restarts as 64 bytes of 0x11 on each run, so every run hashes the same chain.
    plat::TBytes hash(64, 0x11);
    plat::TBytes input(68);
    for (uint32_t i = 0; i < 100000; i++) {
      // The counter goes in lowest byte first: round 258 writes 02 01 00 00, followed by the
      // 64-byte previous digest, making the 68-byte input.
      for (int b = 0; b < 4; b++) input[b] = static_cast<uint8_t>(i >> (8 * b));
      std::copy(hash.begin(), hash.end(), input.begin() + 4);
      hash = sha->ComputeHash(input);
    }
    benchmark::DoNotOptimize(hash.data());
  }
}
// No bytes counter is set, so only the time per 100,000 rounds is reported.
BENCHMARK(BM_Sha512Rounds100k)->Unit(benchmark::kMillisecond);

}  // namespace
