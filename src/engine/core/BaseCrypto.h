#pragma once
// The cryptography the engine asks for: hashes, HMAC-SHA1, AES transforms,
// random bytes, base64, certificates and detached CMS signatures. Workbook
// encryption and signing reach them through the process-wide encryption
// factory only; OpenSslEncryptionFactory.h has the implementation.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class THashAlgorithm : public TDudoZovObject {
 public:
  virtual int32_t GetHashSizeBits() const = 0;
  virtual plat::TBytes ComputeHash(const plat::TBytes& data) = 0;
};

class THMAC : public TDudoZovObject {
 public:
  // The digest of everything the stream delivers from its position on.
  virtual plat::TBytes ComputeHash(plat::TStream& stream) = 0;
};

enum class TCipherMode : int32_t { CBC = 1, ECB = 2, OFB = 3, CFB = 4, CTS = 5 };
enum class TPaddingMode : int32_t { None = 1, PKCS7 = 2, Zeros = 3, ANSIX923 = 4, ISO10126 = 5 };

// A cipher working in place on whole blocks. Successive calls chain, and a
// final call ends the message and starts the next one afresh.
class ICryptoTransform {
 public:
  virtual ~ICryptoTransform() = default;
  virtual int32_t GetBlockSize() const = 0;
  // A final count that is not a whole number of blocks is raised to the next
  // one, so the buffer must hold that many bytes; with zero padding, trailing
  // zero bytes are then dropped from the length.
  virtual void DecryptBlocks(uint8_t* buffer, int32_t count, int32_t& length, bool final) = 0;
  // A final count that is not a whole number of blocks is zero-filled to the
  // next one, which must fit within capacity.
  virtual void EncryptBlocks(uint8_t* buffer, int32_t count, int32_t& length, bool final, int32_t capacity) = 0;
};

class TAESEngine : public TDudoZovObject {
 public:
  virtual void SetKeySize(int32_t bits) = 0;
  virtual void SetCipherMode(TCipherMode mode) = 0;
  virtual void SetPaddingMode(TPaddingMode mode) = 0;
  virtual int32_t GetKeySize() const = 0;
  virtual TPaddingMode GetPaddingMode() const = 0;
  virtual TCipherMode GetCipherMode() const = 0;
  virtual std::shared_ptr<ICryptoTransform> CreateEncryptor(const plat::TBytes& key, const plat::TBytes& iv) = 0;
  virtual std::shared_ptr<ICryptoTransform> CreateDecryptor(const plat::TBytes& key, const plat::TBytes& iv) = 0;
};

enum class TCryptoStreamMode : int32_t { Read = 0, Write = 1 };

// Decrypts what is read from, or encrypts what is written to, another
// stream, which it does not own. Seeking raises "Unsupported operation.".
class TCryptoStream : public plat::TStream {
 public:
  static constexpr int32_t kWorkBufferSize = 5120;
  static constexpr int32_t kChunkSize = 4096;

  TCryptoStream(plat::TStream& stream, std::shared_ptr<ICryptoTransform> transform, TCryptoStreamMode mode);
  // Writes the waiting bytes as the final chunk when writing; errors there
  // are lost, so writers call Finish first.
  ~TCryptoStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override;

  // Encrypts and writes the waiting bytes as the final chunk (zero-filled to
  // a whole block). Later writes start a new message.
  void Finish();
  // Bytes written and not yet encrypted.
  int32_t WaitingCount() const { return waiting_; }

 private:
  bool Refill();

  TCryptoStreamMode mode_;
  plat::TStream& stream_;
  std::shared_ptr<ICryptoTransform> transform_;
  int64_t streamSize_;
  int32_t blockSize_;
  std::vector<uint8_t> work_;
  int32_t waiting_ = 0;  // writing: plain bytes at the start of work_
  // Reading: decrypted bytes work_[ready_ .. readyEnd_), and the cipher
  // bytes of an incomplete block that wait for the next read.
  int32_t ready_ = 0;
  int32_t readyEnd_ = 0;
  std::vector<uint8_t> tail_;
  bool ended_ = false;
};

// A certificate with its private key, as a factory imported it.
class TX509Certificate2 : public TDudoZovObject {};

class TCmsSigner : public TDudoZovObject {
 public:
  virtual int32_t CmsUpdate(const uint8_t* data, int32_t count) = 0;
  // The DER-encoded detached signature of everything given to CmsUpdate.
  virtual plat::TBytes CmsGetSignature() = 0;
  virtual int32_t CmsEstimatedLength() const = 0;
};

class TEncryptionFactory : public TDudoZovObject {
 public:
  virtual std::unique_ptr<THMAC> CreateHMACSHA1(const plat::TBytes& key) = 0;
  virtual std::unique_ptr<TCryptoStream> CreateCryptoStream(plat::TStream& stream,
                                                            std::shared_ptr<ICryptoTransform> transform,
                                                            TCryptoStreamMode mode) = 0;
  virtual std::unique_ptr<TAESEngine> CreateAESEngine() = 0;
  // 160, 256 or 512; other sizes raise core error 0.
  virtual std::unique_ptr<THashAlgorithm> CreateSHA(int32_t bits) = 0;
  virtual plat::TBytes GenerateRandom(int32_t length) = 0;
  virtual plat::TBytes Base64ToBytes(const plat::UString& text) = 0;
  virtual std::unique_ptr<TX509Certificate2> CreateX509Certificate2(const plat::TBytes& pfx,
                                                                   const plat::UString& password) = 0;
  // Exactly one certificate. An empty digest identifier takes
  // "1.2.840.113549.1.1.13".
  virtual std::unique_ptr<TCmsSigner> CreateCmsSigner(const std::vector<const TX509Certificate2*>& certificates,
                                                      const std::string& digestAlgorithm) = 0;

  // Frees the factory held before.
  static void SetFactory(std::unique_ptr<TEncryptionFactory> factory);
  // Raises when none is installed.
  static TEncryptionFactory& GetFactory();
};

inline constexpr const char16_t* kNoEncryptionFactory =
    u"No encryption factory is assigned. Without it, DudoZov can't read encrypted files.";

}  // namespace dzv
