#pragma once
// The encryption state of an opened compound file: the read password and
// the record cipher that would encode and decode the workbook stream. This
// engine never reads an encrypted workbook (a FILEPASS record is refused)
// and never sets a cipher, so the state is always empty and writing plain.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace legacyxls {

// A record cipher of the workbook stream.
class TEncryptionEngine {
 public:
  virtual ~TEncryptionEngine() = default;
  virtual bool CheckHash(plat::UStringView Password) = 0;
  virtual std::vector<uint8_t> Decode(const std::vector<uint8_t>& Data, int64_t StreamPosition, int32_t StartPos,
                                      int32_t Count, int32_t RecordLen) = 0;
  virtual std::vector<uint8_t> Encode(const void* Data, int64_t StreamPosition, int32_t StartPos, int32_t Count,
                                      int32_t RecordLen) = 0;
  virtual uint16_t Encode(uint16_t Data, int64_t StreamPosition, int32_t RecordLen) = 0;
  virtual uint32_t Encode(uint32_t Data, int64_t StreamPosition, int32_t RecordLen) = 0;
  virtual std::vector<uint8_t> GetFilePassRecord() = 0;
  virtual int32_t GetFilePassRecordLen() = 0;
};

class TEncryptionData {
 public:
  // Only the password is kept.
  explicit TEncryptionData(plat::UString aReadPassword = {}) : ReadPassword(std::move(aReadPassword)) {}

  plat::UString ReadPassword;
  TEncryptionEngine* Engine = nullptr;  // not owned; none in this program
  int32_t ActualRecordLen = 0;          // the body length of the record being written

  // The FILEPASS record's length that the cipher adds; 0 without one.
  int32_t TotalSize() const { return Engine ? Engine->GetFilePassRecordLen() : 0; }
};

}  // namespace legacyxls
