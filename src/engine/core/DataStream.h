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

namespace dzv {

// Whole records held as bytes (header and body, one after another): each
// header goes out as it is, each body through the writer's encryption.
void WriteRecordBytes(IDataStream& writer, const plat::TBytes& records);

// A record writer that keeps nothing and counts the bytes written: what a
// save would write, measured.
class TCountingDataStream final : public IDataStream {
 public:
  int64_t Size = 0;
  void WriteRecordHeader(uint16_t, uint16_t) override { Size += 4; }
  void WriteRow(int32_t) override { Size += 2; }
  void WriteCol(int32_t) override { Size += 2; }
  void WriteColByte(int32_t) override { Size += 1; }
  void WriteByte(uint8_t) override { Size += 1; }
  void WriteUInt16(uint16_t) override { Size += 2; }
  void WriteUInt32(uint32_t) override { Size += 4; }
  void WriteInt32(int32_t) override { Size += 4; }
  void WriteBuffer(const void*, int32_t count) override { Size += count; }
  void WriteBytes(const plat::TBytes&, int32_t count) override { Size += count; }
  void WriteBytesRange(const plat::TBytes&, int32_t, int32_t count) override { Size += count; }
  void WriteRawBytes(const plat::TBytes&, int32_t count) override { Size += count; }
  void WriteRawBytesRange(const plat::TBytes&, int32_t, int32_t count) override { Size += count; }
  int64_t GetPosition() override { return Size; }
  plat::UString GetFileName() override { return u""; }
  // Nothing is encrypted: a record that asks raises plat::Exception.
  TEncryptionData& GetEncryptionData() override;
};

}  // namespace dzv
