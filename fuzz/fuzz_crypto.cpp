// Outside bytes through the encryption factory. The first byte picks the
// reader: 0 a PFX file (then a password length byte and the password),
// 1 a base64 text, 2 to 4 cipher text read through a decrypting crypto
// stream in CBC, ECB or CFB mode with zero padding, in reads of the size
// given by the second byte (0 reads 4096).

#include "FuzzInput.h"
#include "engine/core/BaseCrypto.h"
#include "engine/core/OpenSslEncryptionFactory.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dzv::TOpenSslEncryptionFactory factory;
  if (size == 0) return 0;
  const uint8_t kind = data[0] % 5;
  data++;
  size--;
  try {
    if (kind == 0) {
      const size_t n = size == 0 ? 0 : std::min<size_t>(data[0], size - 1);
      const plat::UString password = size == 0 ? u"" : plat::FromLatin1(fuzz::Chars(data + 1, n));
      const size_t skip = size == 0 ? 0 : 1 + n;
      auto certificate = factory.CreateX509Certificate2(fuzz::Bytes(data + skip, size - skip), password);
      auto signer = factory.CreateCmsSigner({certificate.get()}, "");
      signer->CmsUpdate(data, static_cast<int32_t>(size));
      signer->CmsGetSignature();
    } else if (kind == 1) {
      factory.Base64ToBytes(plat::FromLatin1(fuzz::Chars(data, size)));
    } else {
      const dzv::TCipherMode modes[] = {dzv::TCipherMode::CBC, dzv::TCipherMode::ECB, dzv::TCipherMode::CFB};
      const int64_t piece = size == 0 || data[0] == 0 ? 4096 : data[0];
      if (size > 0) {
        data++;
        size--;
      }
      auto engine = factory.CreateAESEngine();
      engine->SetKeySize(128);
      engine->SetCipherMode(modes[kind - 2]);
      engine->SetPaddingMode(dzv::TPaddingMode::Zeros);
      plat::TMemoryStream in(fuzz::Bytes(data, size));
      auto reader = factory.CreateCryptoStream(in, engine->CreateDecryptor(plat::TBytes(16, 7), plat::TBytes(16, 9)),
                                               dzv::TCryptoStreamMode::Read);
      std::vector<uint8_t> buffer(static_cast<size_t>(piece));
      int64_t total = 0;
      for (int64_t got; (got = reader->Read(buffer.data(), piece)) > 0;) {
        if (got > piece) __builtin_trap();
        total += got;
      }
      if (total > static_cast<int64_t>(size) + 16) __builtin_trap();
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
