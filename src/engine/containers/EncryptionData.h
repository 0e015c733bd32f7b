#pragma once
// The encryption context of an xls workbook stream: the password and the
// engine that encrypts record bodies while the compound file writer writes
// them. Without an engine nothing is encrypted.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IProtectionWorkbook;
class TProtection;

// One of the xls encryption methods. StreamPosition is the offset, within
// the workbook stream, of the first byte handled; RecordSize is the body
// size of the record that holds the bytes.
class TEncryptionEngine : public TDudoZovObject {
 public:
  virtual bool CheckPassword(const plat::UString& password) = 0;
  // A new array of data's length whose bytes start .. start + count - 1
  // hold the transformed bytes (the others are zero).
  virtual plat::TBytes Decrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                               int64_t streamPosition) = 0;
  virtual plat::TBytes Encrypt(const plat::TBytes& data, int32_t start, int32_t recordSize, int32_t count,
                               int64_t streamPosition) = 0;
  virtual uint8_t EncryptByte(uint8_t value, int32_t recordSize, int64_t streamPosition) = 0;
  virtual uint16_t EncryptWord(uint16_t value, int32_t recordSize, int64_t streamPosition) = 0;
  virtual uint32_t EncryptDWord(uint32_t value, int32_t recordSize, int64_t streamPosition) = 0;
  virtual void EncryptInPlace(uint8_t* buffer, int32_t count, int32_t recordSize, int64_t streamPosition) = 0;
  // The complete FILEPASS record, header included, and its size.
  virtual plat::TBytes GetFilePassRecord() = 0;
  virtual int32_t GetFilePassRecordSize() = 0;
};

class TEncryptionData : public TDudoZovObject {
 public:
  TEncryptionData() = default;
  explicit TEncryptionData(plat::UString password) : Password(std::move(password)) {}
  // The password is the protection's open password; protection may be null.
  explicit TEncryptionData(TProtection* protection);
  ~TEncryptionData() override;

  int32_t GetFilePassSize() const { return Engine ? Engine->GetFilePassRecordSize() : 0; }
  bool HasPasswordEvent() const;
  // Asks the protection's handler for a password; returns what it answered.
  plat::UString FirePasswordEvent();
  IProtectionWorkbook* GetWorkbook() const;

  TProtection* Protection = nullptr;
  plat::UString Password;
  std::unique_ptr<TEncryptionEngine> Engine;
  // Body size of the record being written; set with every record header.
  uint16_t RecordSize = 0;
};

}  // namespace dzv
