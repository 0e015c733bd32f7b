#pragma once
// Opening encrypted xlsx packages: a compound file with the streams
// EncryptionInfo and EncryptedPackage, in standard (AES-ECB, SHA-1) or agile
// (AES-CBC or CFB, SHA-1/256/512) encryption. The result is a read-only
// stream over the decrypted zip, decrypted 4096 bytes at a time on demand.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class ICryptoTransform;
class TAESEngine;
class TEncryptionData;
class THashAlgorithm;
class TOle2File;

// The AES settings of one cipher element: key size code (0 128 bits, 1 192,
// 2 256), final-block mode (3 = zero-filled) and chaining mode (1 CBC, 2 ECB,
// 4 CFB).
struct TCipherParams {
  int32_t KeySizeCode = 0;
  int32_t FinalBlockMode = 3;
  int32_t ChainingMode = 0;
};

// The largest spinCount an agile package may ask for.
inline constexpr int64_t kMaxSpinCount = 10'000'000;

class TEncryptionKey : public TDudoZovObject {
 public:
  explicit TEncryptionKey(bool isAgile) : IsAgile(isAgile) {}
  ~TEncryptionKey() override;

  // Message 52 for an empty password, 53 above 255 characters.
  void SetPassword(const plat::UString& password);
  void DeriveBlockKey(const plat::TBytes& blockKey);
  std::unique_ptr<THashAlgorithm> CreateHash() const;
  int32_t HashSize() const;
  plat::TBytes Hash(const plat::TBytes& data) const;

  virtual plat::TBytes DeriveKey(const plat::TBytes& finalHash) = 0;
  virtual plat::TBytes DeriveIV(const plat::TBytes* blockKey) = 0;
  void HashPassword();
  virtual void SetSegment(int32_t /*index*/) {}

  plat::TBytes PasswordHash;
  int32_t SpinCount = 0;
  int32_t BlockSize = 16;
  int32_t KeySize = 16;
  plat::TBytes Salt;
  plat::TBytes PasswordBytes;
  plat::UString HashAlgorithm;
  plat::TBytes DerivedKey;
  plat::TBytes IV;
  const bool IsAgile;

 private:
  mutable std::unique_ptr<THashAlgorithm> hash_;
};

class TStandardEncryptionKey final : public TEncryptionKey {
 public:
  TStandardEncryptionKey() : TEncryptionKey(false) { SpinCount = 50000; }
  plat::TBytes DeriveKey(const plat::TBytes& finalHash) override;
  plat::TBytes DeriveIV(const plat::TBytes* blockKey) override;
};

class TAgileEncryptionKey final : public TEncryptionKey {
 public:
  TAgileEncryptionKey() : TEncryptionKey(true) { SpinCount = 100000; }
  plat::TBytes DeriveKey(const plat::TBytes& finalHash) override;
  plat::TBytes DeriveIV(const plat::TBytes* blockKey) override;
  void SetSegment(int32_t index) override;
};

// The AES engine of the crypto provider for the parameters; a key size code
// other than 0, 1, 2 raises message 54.
std::unique_ptr<TAESEngine> CreateAesEngine(const TCipherParams& params);
// The whole blocks of data run through the decryptor; the first maxLength
// bytes (all for -1).
plat::TBytes DecryptBytes(const plat::TBytes& data, ICryptoTransform& decryptor, int32_t maxLength);
plat::TBytes CreateRandomBytes(int32_t count);

class TXlsxCryptoStreamReader final : public plat::TStream {
 public:
  static constexpr int32_t kSegmentSize = 4096;

  TXlsxCryptoStreamReader(std::unique_ptr<TOle2File> ole, std::unique_ptr<TEncryptionKey> key,
                          std::unique_ptr<TAESEngine> engine, int64_t size);
  ~TXlsxCryptoStreamReader() override;

  int64_t Read(void* buffer, int64_t count) override;
  // Raises xls message 0.
  int64_t Write(const void* buffer, int64_t count) override;
  // Before the start raises message 4, beyond Size message 13.
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override { return size_; }

 private:
  void LoadSegment(int64_t index);

  std::unique_ptr<TOle2File> ole_;
  std::unique_ptr<TEncryptionKey> key_;
  std::unique_ptr<TAESEngine> engine_;
  std::shared_ptr<ICryptoTransform> decryptor_;  // standard encryption: one for all segments
  int64_t size_;
  int64_t streamSize_;
  int64_t position_ = 0;
  int64_t segment_ = -1;
  plat::TBytes buffer_;
};

// The decrypting reader over the package in stream (a compound file), with
// the password and handler of the context.
std::unique_ptr<plat::TStream> OpenEncryptedPackage(plat::TStream& stream, TEncryptionData& encryption);

// Installs OpenEncryptedPackage as the OpenXML reader's decryption.
void InstallXlsxDecryption();

}  // namespace dzv
