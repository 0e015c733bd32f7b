/*
 * Declares the OpenSSL-backed encryption factory. Each override builds one libcrypto-based object
 * or result, and InstallOpenSslEncryptionFactory makes it the factory TEncryptionFactory hands
 * out.
 */
#pragma once
// The engine's encryption factory over OpenSSL's libcrypto. Failures raise
// "Error in CryptoAPI: $" with OpenSSL's error code as eight hex digits.

#include <memory>

#include "engine/core/BaseCrypto.h"

namespace dzv {

// Has no fields; every method builds a fresh object, so one instance can serve all callers.
class TOpenSslEncryptionFactory : public TEncryptionFactory {
 public:
  std::unique_ptr<THMAC> CreateHMACSHA1(const plat::TBytes& key) override;
  std::unique_ptr<TCryptoStream> CreateCryptoStream(plat::TStream& stream, std::shared_ptr<ICryptoTransform> transform,
                                                    TCryptoStreamMode mode) override;
  std::unique_ptr<TAESEngine> CreateAESEngine() override;
  std::unique_ptr<THashAlgorithm> CreateSHA(int32_t bits) override;
  plat::TBytes GenerateRandom(int32_t length) override;
  plat::TBytes Base64ToBytes(const plat::UString& text) override;
  std::unique_ptr<TX509Certificate2> CreateX509Certificate2(const plat::TBytes& pfx,
                                                           const plat::UString& password) override;
  std::unique_ptr<TCmsSigner> CreateCmsSigner(const std::vector<const TX509Certificate2*>& certificates,
                                              const std::string& digestAlgorithm) override;
};

// Installs a TOpenSslEncryptionFactory as the process's factory.
void InstallOpenSslEncryptionFactory();

// The messages raised by CreateX509Certificate2 and CreateCmsSigner for a bad PFX, a PFX with no
// certificate, or more than one signer.
inline constexpr const char16_t* kInvalidPfx =
    u"Invalid certificate to sign file, or invalid password to open the certificate.";
inline constexpr const char16_t* kNoCertificateInPfx = u"Can't find a valid certificate inside PFX file.";
inline constexpr const char16_t* kOnlyOneSigner = u"This crypto api implementation supports only one signer.";

}  // namespace dzv
