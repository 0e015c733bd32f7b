// Encrypted xlsx packages: the input is an EncryptionInfo stream, put with a
// fixed EncryptedPackage stream into a compound file by our writer, opened
// with the password "Dravix-43" and read to its end in uneven pieces.
// fuzz-seeds: tests/data/encryption

#include "FuzzInput.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/XlsxDecryption.h"
#include "engine/core/BaseCrypto.h"
#include "platform/rtl/Exception.h"

namespace {

void Put32(plat::TBytes& b, size_t pos, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[pos + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A version 3 compound file holding EncryptionInfo and EncryptedPackage of
// 4096 bytes each: header, one FAT sector, one directory sector, the data.
plat::TBytes Shell() {
  constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD;
  plat::TBytes file(512 * 20, 0);
  const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(signature, signature + 8, file.begin());
  const uint16_t head[] = {0x3E, 3, 0xFFFE, 9, 6};
  for (int k = 0; k < 5; ++k) {
    file[24 + 2 * k] = static_cast<uint8_t>(head[k]);
    file[25 + 2 * k] = static_cast<uint8_t>(head[k] >> 8);
  }
  const uint32_t fields[] = {0, 1, 1, 0, 4096, kEnd, 0, kEnd, 0};
  for (int k = 0; k < 9; ++k) Put32(file, 40 + 4 * k, fields[k]);
  Put32(file, 76, 0);
  for (int k = 1; k < 109; ++k) Put32(file, 76 + 4 * k, kFree);
  const size_t fat = 512;
  for (uint32_t s = 0; s < 128; ++s) {
    uint32_t v = kFree;
    if (s == 0) v = kFatSect;
    else if (s == 1 || s == 9 || s == 17) v = kEnd;
    else if (s < 17) v = s + 1;
    Put32(file, fat + 4 * s, v);
  }
  auto entry = [&](size_t at, const char16_t* name, uint8_t kind, uint32_t right, uint32_t child, uint32_t start,
                   uint32_t size) {
    size_t n = 0;
    for (; name[n]; ++n) {
      file[at + 2 * n] = static_cast<uint8_t>(name[n]);
      file[at + 2 * n + 1] = static_cast<uint8_t>(name[n] >> 8);
    }
    file[at + 64] = static_cast<uint8_t>(2 * n + 2);
    file[at + 66] = kind;
    file[at + 67] = 1;
    Put32(file, at + 68, kFree);
    Put32(file, at + 72, right);
    Put32(file, at + 76, child);
    Put32(file, at + 116, start);
    Put32(file, at + 120, size);
  };
  const size_t dir = 1024;
  entry(dir, u"Root Entry", 5, kFree, 1, kEnd, 0);
  entry(dir + 128, u"EncryptionInfo", 2, 2, kFree, 2, 4096);
  entry(dir + 256, u"EncryptedPackage", 2, kFree, kFree, 10, 4096);
  Put32(file, dir + 384 + 68, kFree);
  Put32(file, dir + 384 + 72, kFree);
  Put32(file, dir + 384 + 76, kFree);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const plat::TBytes withPackage = [] {
    // A size field claiming more than the stream holds, then cipher text.
    plat::TBytes package(8 + 3 * 4096 + 32);
    for (size_t i = 8; i < package.size(); ++i) package[i] = static_cast<uint8_t>(i * 13 + 1);
    package[2] = 0x01;
    return dzv::RewriteOle2Stream(Shell(), u"EncryptedPackage", package);
  }();
  try {
    plat::TMemoryStream file(dzv::RewriteOle2Stream(withPackage, u"EncryptionInfo", fuzz::Bytes(data, size)));
    dzv::TEncryptionData encryption(u"Dravix-43");
    std::unique_ptr<plat::TStream> reader = dzv::OpenEncryptedPackage(file, encryption);
    uint8_t buffer[5000];
    for (int64_t piece = 1; reader->Read(buffer, piece) > 0; piece = piece * 7 % 4999 + 1) {
    }
    reader->Seek(0, plat::TSeekOrigin::soBeginning);
    reader->Read(buffer, sizeof buffer);
  } catch (const plat::Exception&) {
  }
  return 0;
}
