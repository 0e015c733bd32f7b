#pragma once
// The encryption of xls workbook streams: the FILEPASS record and the three
// engines it names (XOR obfuscation, RC4 with MD5 keys, RC4 with CryptoAPI
// SHA-1 keys). Record headers stay in clear; bodies are transformed at
// their absolute position in the workbook stream.

#include <cstdint>
#include <memory>

#include "engine/containers/EncryptionData.h"
#include "engine/containers/Rc4.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

inline constexpr uint16_t kFilePassId = 0x002F;

// The engines of TProtection::EncryptionType.
enum class TXlsEncryptionType : int32_t { Xor = 0, RC4 = 1, RC4CryptoAPI = 2 };

class TXorEncryption final : public TEncryptionEngine {
 public:
  // From a FILEPASS record: the stored key and verifier, the array from the
  // stored key and the password (the default password when empty).
  TXorEncryption(uint16_t key, uint16_t verifier, const plat::UString& password);
  static std::unique_ptr<TXorEncryption> CreateFromPassword(const plat::UString& password);

  bool CheckPassword(const plat::UString& password) override;
  plat::TBytes Decrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                       int64_t streamPosition) override;
  plat::TBytes Encrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                       int64_t streamPosition) override;
  uint8_t EncryptByte(uint8_t value, int32_t recordSize, int64_t streamPosition) override;
  uint16_t EncryptWord(uint16_t value, int32_t recordSize, int64_t streamPosition) override;
  uint32_t EncryptDWord(uint32_t value, int32_t recordSize, int64_t streamPosition) override;
  void EncryptInPlace(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t streamPosition) override;
  plat::TBytes GetFilePassRecord() override;
  int32_t GetFilePassRecordSize() override { return 10; }

  uint16_t Key;
  uint16_t Verifier;
  uint8_t XorArray[16] = {};

 private:
  void Transform(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t streamPosition, bool encrypt) const;
};

// RC4 over the stream in blocks of 1024 bytes, re-keyed at every multiple
// of 1024 of the stream position. Positions only move forward.
class TRC4EncryptionEngine : public TEncryptionEngine {
 public:
  static constexpr int32_t kBlockSize = 1024;

  virtual void InitBlockKey(int32_t block) = 0;

  plat::TBytes Decrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                       int64_t streamPosition) override;
  plat::TBytes Encrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                       int64_t streamPosition) override;
  uint8_t EncryptByte(uint8_t value, int32_t recordSize, int64_t streamPosition) override;
  uint16_t EncryptWord(uint16_t value, int32_t recordSize, int64_t streamPosition) override;
  uint32_t EncryptDWord(uint32_t value, int32_t recordSize, int64_t streamPosition) override;
  void EncryptInPlace(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t streamPosition) override;

  int32_t CurrentBlock = -1;
  int64_t Position = 0;
  TDudoZovRC4 Cipher;

 protected:
  // Transforms count bytes at the stream position.
  void Process(uint8_t* buffer, int64_t count, int64_t streamPosition);
  // Keys block 0 and decrypts the verifier and then its hash, continuing the
  // key stream; later operations re-key.
  void DecryptVerifier(plat::TBytes& verifier, plat::TBytes& verifierHash);
};

// RC4 with MD5 keys (40-bit).
class TStandardEncryption final : public TRC4EncryptionEngine {
 public:
  TStandardEncryption(const plat::TBytes& salt, const plat::TBytes& encryptedVerifier,
                      const plat::TBytes& encryptedVerifierHash);
  static std::unique_ptr<TStandardEncryption> CreateFromPassword(const plat::UString& password);

  bool CheckPassword(const plat::UString& password) override;
  void InitBlockKey(int32_t block) override;
  plat::TBytes GetFilePassRecord() override;
  int32_t GetFilePassRecordSize() override { return 58; }

  plat::TBytes Salt, EncryptedVerifier, EncryptedVerifierHash;
  plat::TBytes IntermediateKey;

 private:
  void DeriveIntermediateKey(const plat::UString& password);
};

// RC4 with CryptoAPI keys: SHA-1 of the salted password, then of each block
// number.
class TStrongEncryption final : public TRC4EncryptionEngine {
 public:
  TStrongEncryption(int32_t keySizeBits, const plat::TBytes& salt, const plat::TBytes& encryptedVerifier,
                    const plat::TBytes& encryptedVerifierHash, int32_t verifierHashSize);
  static std::unique_ptr<TStrongEncryption> CreateFromPassword(const plat::UString& password);

  bool CheckPassword(const plat::UString& password) override;
  void InitBlockKey(int32_t block) override;
  plat::TBytes GetFilePassRecord() override;
  int32_t GetFilePassRecordSize() override { return 204; }

  int32_t KeySize;  // bytes
  plat::TBytes Salt, EncryptedVerifier, EncryptedVerifierHash;
  int32_t VerifierHashSize;
  plat::TBytes PasswordHash;
};

class TFilePassRecord final : public TxBaseRecord {
 public:
  TFilePassRecord(plat::TBytes data, bool biff5) : TxBaseRecord(kFilePassId, std::move(data)), Biff5(biff5) {}
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TFilePassRecord>(Data, Biff5); }

  // 0 XOR, 1 RC4, 2 RC4 CryptoAPI.
  int32_t GetEncryptionKind() const;
  // The engine the record names, built from its fields and the password,
  // which it does not check. Unsupported contents raise xls message 54, a
  // body too short for its fields the range error.
  std::unique_ptr<TEncryptionEngine> CreateEngine(const plat::UString& password) const;

  bool Biff5;
};

// What the record reader does on FILEPASS: installs the record's engine in
// the context after checking the context's password, then the handler's;
// raises xls message 52 when neither is right.
void InstallFilePassEngine(TEncryptionData& encryption, const TFilePassRecord& record);

// The engine for saving with the password (the default password when
// empty), by encryption type; another type raises xls message 54.
std::unique_ptr<TEncryptionEngine> CreateEncryptionEngine(int32_t encryptionType, const plat::UString& password);

}  // namespace dzv
