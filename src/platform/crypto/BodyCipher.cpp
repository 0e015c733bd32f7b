/*
 * Encrypts and decrypts message bodies with AES-256-CBC through OpenSSL's EVP interface. Encrypt
 * draws a random IV, runs RunCipher over the UTF-8 text and writes the IV and the cipher bytes as
 * upper-case hex. Decrypt parses the hex back and checks its length, then takes the first 16 bytes
 * as the IV and runs RunCipher the other way. Both use the 32-byte key the constructor copies in.
 * IsRetiredBodyCipherKey stands apart: it matches a candidate key against a stored SHA-256 digest.
 */
#include "platform/crypto/BodyCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <memory>
#include <string>
#include <vector>

namespace plat {

namespace {

// The AES block size and IV size in bytes; CBC output is always a whole number of these.
constexpr size_t kBlock = 16;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// One whole encryption or decryption pass; CipherContext frees the context on every exit, the
// throws included.
std::vector<unsigned char> RunCipher(bool encrypt, const unsigned char* key, const unsigned char* iv,
                                     const unsigned char* data, size_t size) {
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1)
    throw EBodyCipherError("The cipher could not be started");
  // Padding adds at most one full block on encryption, so size + kBlock bytes is room enough for
  // Update plus Final; 20 plain bytes come out as 32.
  std::vector<unsigned char> out(size + kBlock);
  int written = 0, last = 0;
  // On decryption EVP_CipherFinal_ex fails when the last block's padding is wrong, which is how a
  // wrong key or altered text shows when it is caught at all.
  if (EVP_CipherUpdate(ctx.get(), out.data(), &written, data, static_cast<int>(size)) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    throw EBodyCipherError("The text is not a valid encrypted message");
  // Trims the buffer to the bytes actually written.
  out.resize(static_cast<size_t>(written + last));
  return out;
}

// SHA-256 of the key earlier builds used by default.
constexpr unsigned char kRetiredKeyDigest[SHA256_DIGEST_LENGTH] = {
    0x8b, 0x51, 0x8e, 0xc9, 0x73, 0x6b, 0xf0, 0x39, 0xc4, 0x7f, 0xd4, 0x15, 0x62, 0xb5, 0x17, 0x9a,
    0xe0, 0xce, 0x84, 0xaf, 0xca, 0x89, 0x49, 0xc1, 0x57, 0x0b, 0xc5, 0xf6, 0x74, 0x07, 0x36, 0xcd};

}  // namespace

bool IsRetiredBodyCipherKey(std::string_view key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  // CRYPTO_memcmp takes the same time wherever the digests differ.
  return CRYPTO_memcmp(digest, kRetiredKeyDigest, sizeof digest) == 0;
}

TAESCipher::TAESCipher(std::string_view key) {
  if (key.size() != sizeof key_) throw EBodyCipherError("The body cipher key must be 32 characters");
  std::copy(key.begin(), key.end(), key_);
}

UString TAESCipher::Encrypt(UStringView text) const {
  const std::string plain = ToUtf8(text);
  unsigned char iv[kBlock];
  // A new IV for each message, so equal texts give different cipher texts.
  if (RAND_bytes(iv, sizeof iv) != 1) throw EBodyCipherError("No random bytes for the cipher");
  const std::vector<unsigned char> body =
      RunCipher(true, key_, iv, reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  UString out;
  // Two hex digits per byte, for the IV and for the body.
  out.reserve(2 * (kBlock + body.size()));
  auto put = [&](unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (unsigned char b : iv) put(b);
  for (unsigned char b : body) put(b);
  return out;
}

UString TAESCipher::Decrypt(UStringView hexText) const {
  if (hexText.size() % 2 != 0) throw EBodyCipherError("The text is not a valid encrypted message");
  std::vector<unsigned char> bytes(hexText.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = HexDigitValue(hexText[2 * i]), lo = HexDigitValue(hexText[2 * i + 1]);
    if (hi < 0 || lo < 0) throw EBodyCipherError("The text is not a valid encrypted message");
    bytes[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  // Needs the IV plus at least one block, and whole blocks only; 64 hex digits give 32 bytes, the
  // least accepted.
  if (bytes.size() < 2 * kBlock || bytes.size() % kBlock != 0)
    throw EBodyCipherError("The text is not a valid encrypted message");
  std::vector<unsigned char> plain = RunCipher(false, key_, bytes.data(), bytes.data() + kBlock, bytes.size() - kBlock);
  UString text = FromUtf8(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
  // Wipes the decrypted bytes once they have been converted.
  OPENSSL_cleanse(plain.data(), plain.size());
  return text;
}

}  // namespace plat
