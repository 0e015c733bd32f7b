#pragma once
// The record writer's output: the operations through which BIFF8 records
// write themselves into a workbook stream. The compound file writer
// implements it, encrypting record bodies when the workbook is protected.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class TEncryptionData;

class IDataStream {
 public:
  virtual ~IDataStream() = default;

  // Id + Size shl 16 as one 32-bit value, never encrypted.
  virtual void WriteRecordHeader(uint16_t id, uint16_t size) = 0;
  // Row 0..65535 and column 0..255, else xls messages 49 and 50.
  virtual void WriteRow(int32_t row) = 0;
  virtual void WriteCol(int32_t col) = 0;
  virtual void WriteColByte(int32_t col) = 0;
  virtual void WriteByte(uint8_t value) = 0;
  virtual void WriteUInt16(uint16_t value) = 0;
  virtual void WriteUInt32(uint32_t value) = 0;
  virtual void WriteInt32(int32_t value) = 0;
  // Small fields from memory (at most 21 bytes while encrypting).
  virtual void WriteBuffer(const void* buffer, int32_t count) = 0;
  virtual void WriteBytes(const plat::TBytes& bytes, int32_t count) = 0;
  virtual void WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) = 0;
  // Never encrypted.
  virtual void WriteRawBytes(const plat::TBytes& bytes, int32_t count) = 0;
  virtual void WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) = 0;
  virtual int64_t GetPosition() = 0;
  virtual plat::UString GetFileName() = 0;
  virtual TEncryptionData& GetEncryptionData() = 0;
};

}  // namespace dzv
