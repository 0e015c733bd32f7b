/*
 * Implements the engine's encryption factory over libcrypto: SHA digests, streamed HMAC-SHA1, AES
 * transforms, random bytes, Base64 decoding, PKCS#12 certificates and detached CMS signatures.
 * Each OpenSSL object is held by a unique_ptr whose deleter is its matching free function, so
 * raising an error part way through still releases it. Libcrypto results go through Check, which
 * turns a non-positive return or a null pointer into the CryptoAPI error built by
 * RaiseCryptoError. The AES engine only stores settings and copies them into each transform it
 * creates. A certificate from CreateX509Certificate2 owns its X509 and key, while a CMS signer
 * made from it borrows both raw pointers, so the certificate must outlive the signer.
 */
#include "engine/core/OpenSslEncryptionFactory.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>

#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::TBytes;
using plat::UString;

// A deleter type that calls Free, letting each alias below own its OpenSSL object and free it when
// it leaves scope.
template <typename T, void (*Free)(T*)>
struct TFreeWith {
  void operator()(T* p) const { Free(p); }
};
using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, TFreeWith<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using TMac = std::unique_ptr<EVP_MAC, TFreeWith<EVP_MAC, EVP_MAC_free>>;
using TMacCtx = std::unique_ptr<EVP_MAC_CTX, TFreeWith<EVP_MAC_CTX, EVP_MAC_CTX_free>>;
using TX509 = std::unique_ptr<X509, TFreeWith<X509, X509_free>>;
using TPKey = std::unique_ptr<EVP_PKEY, TFreeWith<EVP_PKEY, EVP_PKEY_free>>;
using TPkcs12 = std::unique_ptr<PKCS12, TFreeWith<PKCS12, PKCS12_free>>;
using TBio = std::unique_ptr<BIO, TFreeWith<BIO, BIO_free_all>>;
using TCms = std::unique_ptr<CMS_ContentInfo, TFreeWith<CMS_ContentInfo, CMS_ContentInfo_free>>;
using TEncodeCtx = std::unique_ptr<EVP_ENCODE_CTX, TFreeWith<EVP_ENCODE_CTX, EVP_ENCODE_CTX_free>>;

// "Error in CryptoAPI: $" and OpenSSL's first queued error code; the queue is
// emptied so that the next failure reports its own.
[[noreturn]] void RaiseCryptoError() {
  // ERR_get_error takes the earliest queued code. Only its low 32 bits are printed, so the text
  // always has exactly eight digits; for example, code 0x2A gives "Error in CryptoAPI: $0000002A".
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08lX", code & 0xFFFFFFFFUL);
  throw plat::Exception(UString(u"Error in CryptoAPI: $") + plat::FromUtf8(digits));
}

// OpenSSL calls return 1 on success and 0 or a negative value on failure; both failure values
// raise.
void Check(int ok) {
  if (ok <= 0) RaiseCryptoError();
}

// Passes a non-null result straight through so an allocation can be checked inline; null raises.
template <typename T>
T* Check(T* p) {
  if (p == nullptr) RaiseCryptoError();
  return p;
}

// Narrows a size to int32 for OpenSSL and engine counts that are ints; anything above 0x7FFFFFFF
// raises core error 0.
int32_t AsCount(size_t n) {
  if (n > 0x7FFFFFFF) DzvRaiseCoreError(0);
  return static_cast<int32_t>(n);
}

class TOpenSslSHA : public THashAlgorithm {
 public:
  TOpenSslSHA(int32_t bits, const EVP_MD* md) : bits_(bits), md_(md) {}
  int32_t GetHashSizeBits() const override { return bits_; }
  TBytes ComputeHash(const TBytes& data) override {
    // Sized from bits and then trimmed to the length OpenSSL reports; for the digests CreateSHA
    // pairs with each size these agree, e.g. 160 / 8 = 20 bytes for SHA-1.
    TBytes digest(static_cast<size_t>(bits_ / 8));
    unsigned int length = 0;
    Check(EVP_Digest(data.data(), data.size(), digest.data(), &length, md_, nullptr));
    digest.resize(length);
    return digest;
  }

 private:
  int32_t bits_;
  const EVP_MD* md_;
};

// Fetches the MAC and builds its context anew on every call, so nothing carries over from one hash
// to the next.
class TOpenSslHMACSHA1 : public THMAC {
 public:
  explicit TOpenSslHMACSHA1(TBytes key) : key_(std::move(key)) {}
  TBytes ComputeHash(plat::TStream& stream) override {
    TMac mac(Check(EVP_MAC_fetch(nullptr, "HMAC", nullptr)));
    TMacCtx ctx(Check(EVP_MAC_CTX_new(mac.get())));
    // OSSL_PARAM needs a writable char pointer, hence the array rather than a literal; the size 0
    // lets OpenSSL measure the string itself.
    char digestName[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                           OSSL_PARAM_construct_end()};
    // An empty key is passed as a real pointer with length 0, so the key is set to empty rather
    // than left out.
    static const uint8_t kNoKey = 0;
    Check(EVP_MAC_init(ctx.get(), key_.empty() ? &kNoKey : key_.data(), key_.size(), params));
    uint8_t chunk[4096];
    for (;;) {
      // A read of 0 or less ends the input; each chunk of up to 4096 bytes is fed to the MAC.
      const int64_t got = stream.Read(chunk, sizeof chunk);
      if (got <= 0) break;
      Check(EVP_MAC_update(ctx.get(), chunk, static_cast<size_t>(got)));
    }
    // 20 bytes is the SHA-1 output size; length receives what was actually written.
    TBytes digest(20);
    size_t length = 0;
    Check(EVP_MAC_final(ctx.get(), digest.data(), &length, digest.size()));
    digest.resize(length);
    return digest;
  }

 private:
  TBytes key_;
};

// Maps the key size to a table row (128→0, 192→1, 256→2) and the mode to a table. Any other size
// or mode raises core error 0.
const EVP_CIPHER* AesCipher(int32_t keyBits, TCipherMode mode) {
  const int32_t size = keyBits == 128 ? 0 : keyBits == 192 ? 1 : keyBits == 256 ? 2 : -1;
  if (size < 0) DzvRaiseCoreError(0);
  using TCipherOf = const EVP_CIPHER* (*)();
  // Ciphertext stealing only differs from CBC on a final partial block,
  // which these transforms always zero-fill to a whole one.
  static constexpr TCipherOf kCbc[] = {EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc};
  static constexpr TCipherOf kEcb[] = {EVP_aes_128_ecb, EVP_aes_192_ecb, EVP_aes_256_ecb};
  static constexpr TCipherOf kOfb[] = {EVP_aes_128_ofb, EVP_aes_192_ofb, EVP_aes_256_ofb};
  static constexpr TCipherOf kCfb8[] = {EVP_aes_128_cfb8, EVP_aes_192_cfb8, EVP_aes_256_cfb8};
  switch (mode) {
    case TCipherMode::CBC:
    case TCipherMode::CTS:
      return kCbc[size]();
    case TCipherMode::ECB:
      return kEcb[size]();
    case TCipherMode::OFB:
      return kOfb[size]();
    // CFB uses the 8-bit feedback variant, whose block size is 1, so Run accepts any byte count
    // for it.
    case TCipherMode::CFB:
      return kCfb8[size]();
  }
  DzvRaiseCoreError(0);
}

// The AES block size in bytes: GetBlockSize reports it, and final partial input is rounded up to
// it.
constexpr int32_t kAesBlock = 16;

// One key and IV feed two contexts, one per direction, each built lazily, so CreateEncryptor and
// CreateDecryptor can both return this type.
class TOpenSslAESEncryptor : public ICryptoTransform {
 public:
  // Both directions work on either object, as callers may expect.
  TOpenSslAESEncryptor(int32_t keyBits, TCipherMode mode, TPaddingMode padding, TBytes key, TBytes iv)
      : cipher_(AesCipher(keyBits, mode)), padding_(padding), key_(std::move(key)), iv_(std::move(iv)) {
    // The key length must match the engine's key size exactly, e.g. 32 bytes for 256 bits.
    if (static_cast<int32_t>(key_.size()) * 8 != keyBits) DzvRaiseCoreError(0);
    const int ivLength = EVP_CIPHER_get_iv_length(cipher_);
    // ECB reports an IV length of 0 and takes no IV. The other modes need at least 16 bytes, and
    // any bytes beyond that are ignored.
    if (ivLength > 0 && static_cast<int>(iv_.size()) < ivLength) DzvRaiseCoreError(0);
  }

  int32_t GetBlockSize() const override { return kAesBlock; }

  // On a final call the count is rounded up to whole blocks, e.g. 20 becomes 32, and that rounded
  // length is decrypted in place. With Zeros padding, trailing zero bytes are then cut from
  // length, whether they are padding or data.
  void DecryptBlocks(uint8_t* buffer, int32_t count, int32_t& length, bool final) override {
    length = count;
    if (final && count % kAesBlock != 0) length = (count / kAesBlock + 1) * kAesBlock;
    Run(decrypt_, false, buffer, length, final);
    if (final && padding_ == TPaddingMode::Zeros)
      while (length > 0 && buffer[length - 1] == 0) length--;
  }

  // A final partial block is zero-filled in buffer up to the next multiple of 16, e.g. count 20
  // gives length 32 with bytes 20 to 31 zeroed. If capacity is below that length, core error 0 is
  // raised. EVP padding is off, so this zero fill is the only padding written.
  void EncryptBlocks(uint8_t* buffer, int32_t count, int32_t& length, bool final, int32_t capacity) override {
    length = count;
    if (final && count % kAesBlock != 0) {
      length = (count / kAesBlock + 1) * kAesBlock;
      if (length > capacity) DzvRaiseCoreError(0);
      std::memset(buffer + count, 0, static_cast<size_t>(length - count));
    }
    Run(encrypt_, true, buffer, length, final);
  }

 private:
  // Each direction chains across calls in its own context; a final call ends
  // the message, and the next call starts again from the key and IV.
  void Run(TCipherCtx& ctx, bool encrypt, uint8_t* buffer, int32_t count, bool final) {
    // The first use, or the first use after a final call, builds and keys a fresh context.
    if (!ctx) {
      ctx.reset(Check(EVP_CIPHER_CTX_new()));
      Check(EVP_CipherInit_ex(ctx.get(), cipher_, nullptr, key_.data(), iv_.empty() ? nullptr : iv_.data(),
                              encrypt ? 1 : 0));
      // With EVP padding off, the output length always equals the input length, so the update can
      // write in place.
      Check(EVP_CIPHER_CTX_set_padding(ctx.get(), 0));
    }
    // Block modes (CBC, ECB) accept only whole blocks. On a partial block the context is dropped,
    // so the next call starts over, and core error 0 is raised. OFB and CFB8 have block size 1 and
    // accept any count.
    if (count % kAesBlock != 0 && EVP_CIPHER_get_block_size(cipher_) > 1) {
      ctx.reset();
      DzvRaiseCoreError(0);
    }
    int outLength = 0;
    // With padding off, outLength equals count, so no EVP_CipherFinal_ex call is needed to flush
    // held-back bytes.
    if (count > 0) Check(EVP_CipherUpdate(ctx.get(), buffer, &outLength, buffer, count));
    if (final) ctx.reset();
  }

  const EVP_CIPHER* cipher_;
  TPaddingMode padding_;
  TBytes key_;
  TBytes iv_;
  TCipherCtx encrypt_;
  TCipherCtx decrypt_;
};

// Holds settings only. Each transform copies them when it is created, so later setter calls leave
// existing transforms unchanged.
class TOpenSslAESEngine : public TAESEngine {
 public:
  void SetKeySize(int32_t bits) override { keyBits_ = bits; }
  void SetCipherMode(TCipherMode mode) override { mode_ = mode; }
  void SetPaddingMode(TPaddingMode mode) override { padding_ = mode; }
  int32_t GetKeySize() const override { return keyBits_; }
  TPaddingMode GetPaddingMode() const override { return padding_; }
  TCipherMode GetCipherMode() const override { return mode_; }
  std::shared_ptr<ICryptoTransform> CreateEncryptor(const TBytes& key, const TBytes& iv) override {
    return std::make_shared<TOpenSslAESEncryptor>(keyBits_, mode_, padding_, key, iv);
  }
  std::shared_ptr<ICryptoTransform> CreateDecryptor(const TBytes& key, const TBytes& iv) override {
    return std::make_shared<TOpenSslAESEncryptor>(keyBits_, mode_, padding_, key, iv);
  }

 private:
  TCipherMode mode_ = static_cast<TCipherMode>(0);
  TPaddingMode padding_ = static_cast<TPaddingMode>(0);
  int32_t keyBits_ = 0;
};

// Owns the parsed certificate and its private key; the key may be null when the PFX held none,
// which the signer checks.
class TOpenSslX509Certificate2 : public TX509Certificate2 {
 public:
  TOpenSslX509Certificate2(TX509 cert, TPKey key) : cert_(std::move(cert)), key_(std::move(key)) {}
  X509* Cert() const { return cert_.get(); }
  EVP_PKEY* Key() const { return key_.get(); }

 private:
  TX509 cert_;
  TPKey key_;
};

// Resolves a digest from an OID text or name, using a fixed default when the identifier is empty.
// A signature-algorithm OID is turned into its digest's nid; a plain digest OID is used as is; an
// unknown text raises.
const EVP_MD* DigestOf(const std::string& identifier) {
  const std::string oid = identifier.empty() ? "1.2.840.113549.1.1.13" : identifier;
  int nid = OBJ_txt2nid(oid.c_str());
  if (nid == NID_undef) RaiseCryptoError();
  int digestNid = NID_undef;
  int keyNid = NID_undef;
  // A signature algorithm names its digest.
  if (OBJ_find_sigid_algs(nid, &digestNid, &keyNid) == 1) nid = digestNid;
  return Check(EVP_get_digestbynid(nid));
}

// Collects content in memory through CmsUpdate and signs all of it in CmsGetSignature, producing a
// detached, DER-encoded CMS SignedData.
class TOpenSslCmsSigner : public TCmsSigner {
 public:
  TOpenSslCmsSigner(const TOpenSslX509Certificate2& certificate, const EVP_MD* digest)
      : cert_(certificate.Cert()), key_(certificate.Key()), digest_(digest) {
    // A certificate without a private key cannot sign, so construction raises the CryptoAPI error.
    if (key_ == nullptr) RaiseCryptoError();
    // A signature over no content has the size of any other but for the
    // lengths of signature values that vary by a few bytes.
    estimated_ = AsCount(Sign(nullptr, 0).size()) + 32;
  }

  int32_t CmsUpdate(const uint8_t* data, int32_t count) override {
    // A count of 0 or less appends nothing, but that count is still returned unchanged.
    if (count > 0) content_.insert(content_.end(), data, data + count);
    return count;
  }

  // Each call signs everything received so far; the collected content is never cleared.
  TBytes CmsGetSignature() override { return Sign(content_.data(), content_.size()); }
  int32_t CmsEstimatedLength() const override { return estimated_; }

 private:
  // CMS_PARTIAL with no certificate creates an empty structure for the signer to be added to, and
  // CMS_final then hashes the content and signs it. DETACHED keeps the content out of the output;
  // BINARY stops line-ending translation.
  TBytes Sign(const uint8_t* data, size_t size) const {
    const unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    TCms cms(Check(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags)));
    Check(CMS_add1_signer(cms.get(), cert_, key_, digest_, flags) != nullptr ? 1 : 0);
    // BIO_new_mem_buf is given a real pointer with length 0 when there is no content.
    static const uint8_t kEmpty = 0;
    TBio content(Check(BIO_new_mem_buf(size == 0 ? &kEmpty : data, static_cast<int>(AsCount(size)))));
    Check(CMS_final(cms.get(), content.get(), nullptr, flags));
    // DER encoding takes two passes: the first call measures the size, the second writes into a
    // buffer of that size while advancing p.
    const int length = i2d_CMS_ContentInfo(cms.get(), nullptr);
    Check(length);
    TBytes out(static_cast<size_t>(length));
    uint8_t* p = out.data();
    Check(i2d_CMS_ContentInfo(cms.get(), &p));
    return out;
  }

  X509* cert_;
  EVP_PKEY* key_;
  const EVP_MD* digest_;
  TBytes content_;
  int32_t estimated_ = 0;
};

}  // namespace

// The key is copied into the HMAC object, so the caller's bytes may change afterwards.
std::unique_ptr<THMAC> TOpenSslEncryptionFactory::CreateHMACSHA1(const TBytes& key) {
  return std::make_unique<TOpenSslHMACSHA1>(key);
}

// Buffering and direction are left to the engine's TCryptoStream, which shares ownership of the
// transform.
std::unique_ptr<TCryptoStream> TOpenSslEncryptionFactory::CreateCryptoStream(
    plat::TStream& stream, std::shared_ptr<ICryptoTransform> transform, TCryptoStreamMode mode) {
  return std::make_unique<TCryptoStream>(stream, std::move(transform), mode);
}

std::unique_ptr<TAESEngine> TOpenSslEncryptionFactory::CreateAESEngine() {
  return std::make_unique<TOpenSslAESEngine>();
}

// Only 160, 256 and 512 bits are accepted; any other value raises core error 0.
std::unique_ptr<THashAlgorithm> TOpenSslEncryptionFactory::CreateSHA(int32_t bits) {
  switch (bits) {
    case 160:
      return std::make_unique<TOpenSslSHA>(bits, EVP_sha1());
    case 256:
      return std::make_unique<TOpenSslSHA>(bits, EVP_sha256());
    case 512:
      return std::make_unique<TOpenSslSHA>(bits, EVP_sha512());
    default:
      DzvRaiseCoreError(0);
  }
}

// A negative length raises core error 0; zero returns an empty array without calling RAND_bytes.
TBytes TOpenSslEncryptionFactory::GenerateRandom(int32_t length) {
  if (length < 0) DzvRaiseCoreError(0);
  TBytes bytes(static_cast<size_t>(length));
  if (length > 0) Check(RAND_bytes(bytes.data(), length));
  return bytes;
}

// Non-ASCII characters or malformed Base64 raise the CryptoAPI error. An EVP invalid-argument code
// is queued first, so the message carries a code.
TBytes TOpenSslEncryptionFactory::Base64ToBytes(const UString& text) {
  if (text.empty()) return {};
  std::string ascii;
  ascii.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0x7F) {
      ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT);
      RaiseCryptoError();
    }
    ascii.push_back(static_cast<char>(c));
  }
  TEncodeCtx ctx(Check(EVP_ENCODE_CTX_new()));
  EVP_DecodeInit(ctx.get());
  // The buffer holds 3 bytes per 4 characters plus 3 spare, e.g. 8 characters reserve 9 bytes; it
  // is resized to what was actually decoded.
  TBytes out(ascii.size() / 4 * 3 + 3);
  int length = 0;
  int tailLength = 0;
  if (EVP_DecodeUpdate(ctx.get(), out.data(), &length, reinterpret_cast<const uint8_t*>(ascii.data()),
                       AsCount(ascii.size())) < 0 ||
      EVP_DecodeFinal(ctx.get(), out.data() + length, &tailLength) < 0) {
    ERR_raise(ERR_LIB_EVP, ERR_R_PASSED_INVALID_ARGUMENT);
    RaiseCryptoError();
  }
  out.resize(static_cast<size_t>(length + tailLength));
  return out;
}

// An empty array skips parsing and counts as invalid; the password is passed as UTF-8.
std::unique_ptr<TX509Certificate2> TOpenSslEncryptionFactory::CreateX509Certificate2(const TBytes& pfx,
                                                                                     const UString& password) {
  const uint8_t* p = pfx.data();
  TPkcs12 p12(pfx.empty() ? nullptr : d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size())));
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* others = nullptr;
  const std::string pass = plat::ToUtf8(password);
  if (!p12 || PKCS12_parse(p12.get(), pass.c_str(), &key, &cert, &others) != 1) {
    // Any parse error is cleared from the queue and reported as kInvalidPfx instead.
    ERR_clear_error();
    throw plat::Exception(kInvalidPfx);
  }
  TPKey ownedKey(key);
  TX509 ownedCert(cert);
  // When no certificate matched the key, the first of the extra certificates is taken; the
  // remaining ones are freed.
  if (!ownedCert && others != nullptr && sk_X509_num(others) > 0) ownedCert.reset(sk_X509_shift(others));
  sk_X509_pop_free(others, X509_free);
  if (!ownedCert) throw plat::Exception(kNoCertificateInPfx);
  return std::make_unique<TOpenSslX509Certificate2>(std::move(ownedCert), std::move(ownedKey));
}

std::unique_ptr<TCmsSigner> TOpenSslEncryptionFactory::CreateCmsSigner(
    const std::vector<const TX509Certificate2*>& certificates, const std::string& digestAlgorithm) {
  // Exactly one certificate is required, and it must come from this factory; a certificate of
  // another type raises core error 0.
  if (certificates.size() != 1) throw plat::Exception(kOnlyOneSigner);
  const auto* certificate = dynamic_cast<const TOpenSslX509Certificate2*>(certificates[0]);
  if (certificate == nullptr) DzvRaiseCoreError(0);
  return std::make_unique<TOpenSslCmsSigner>(*certificate, DigestOf(digestAlgorithm));
}

void InstallOpenSslEncryptionFactory() { TEncryptionFactory::SetFactory(std::make_unique<TOpenSslEncryptionFactory>()); }

// The module's install function sets this factory; its other function sets no factory.
TEngineModule CryptographyModule{"cryptography", &InstallOpenSslEncryptionFactory,
                                 [] { TEncryptionFactory::SetFactory(nullptr); }};

}  // namespace dzv
