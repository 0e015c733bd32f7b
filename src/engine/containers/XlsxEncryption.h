#pragma once
// Saving an xlsx package with a password to open: the package writers write
// into a TXlsxCryptoStreamWriter as into a plain stream; Finish encrypts the
// collected package in the agile form (AES-CBC, SHA-1, 100000 rounds) and
// writes a compound file with EncryptionInfo, EncryptedPackage and the
// data-space storage to the target.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TProtection;

class TXlsxCryptoStreamWriter final : public plat::TStream {
 public:
  static constexpr int32_t kSegmentSize = 4096;
  static constexpr int32_t kSpinCount = 100000;
  static constexpr int32_t kEncryptionInfoSize = 4106;

  // target and protection are borrowed and must outlive the writer.
  TXlsxCryptoStreamWriter(plat::TStream& target, const TProtection& protection);
  ~TXlsxCryptoStreamWriter() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, plat::TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;
  int64_t Size() override;

  // Encrypts the package and writes the compound file to the target; once.
  void Finish();

 private:
  plat::TMemoryStream data_;
  bool finished_ = false;
  const TProtection& protection_;
  plat::TStream& target_;
};

// The compound file the writer fills: empty EncryptionInfo and
// EncryptedPackage streams and the data-space storage with its streams.
plat::TBytes BuildEmptyEncryptedFile();

}  // namespace dzv
