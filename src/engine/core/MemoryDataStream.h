/*
 * Collects record data in the Bytes vector, and every multi-byte value reaches it little-endian
 * through WriteUInt16 and WriteByte. Rows and columns are narrowed to 16 bits and column bytes to
 * 8, with no range check. Raw and plain byte writes do the same thing here, and the position is
 * the length of the buffer. The encryption data comes from an inner TCountingDataStream.
 */
#pragma once
// A record writer that keeps what it is given in memory: headers and bodies
// one after another, nothing encrypted.

#include <cstdint>

#include "engine/core/DataStream.h"

namespace dzv {

class TMemoryDataStream : public IDataStream {
 public:
  plat::TBytes Bytes;
  void WriteRecordHeader(uint16_t id, uint16_t size) override {
    WriteUInt16(id);
    WriteUInt16(size);
  }
  // Narrowing cuts off the high bits: row 65536 is stored as 0.
  void WriteRow(int32_t row) override { WriteUInt16(static_cast<uint16_t>(row)); }
  void WriteCol(int32_t col) override { WriteUInt16(static_cast<uint16_t>(col)); }
  void WriteColByte(int32_t col) override { WriteByte(static_cast<uint8_t>(col)); }
  void WriteByte(uint8_t v) override { Bytes.push_back(v); }
  void WriteUInt16(uint16_t v) override {
    WriteByte(static_cast<uint8_t>(v));
    // Low byte first: 0x1234 appends 34 and then 12.
    WriteByte(static_cast<uint8_t>(v >> 8));
  }
  void WriteUInt32(uint32_t v) override {
    WriteUInt16(static_cast<uint16_t>(v));
    // Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
    WriteUInt16(static_cast<uint16_t>(v >> 16));
  }
  void WriteInt32(int32_t v) override { WriteUInt32(static_cast<uint32_t>(v)); }
  void WriteBuffer(const void* buffer, int32_t count) override {
    const auto* b = static_cast<const uint8_t*>(buffer);
    // Appends exactly count bytes from buffer; the caller keeps count within the buffer's size.
    Bytes.insert(Bytes.end(), b, b + count);
  }
  void WriteBytes(const plat::TBytes& bytes, int32_t count) override { WriteBuffer(bytes.data(), count); }
  void WriteBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override {
    WriteBuffer(bytes.data() + offset, count);
  }
  void WriteRawBytes(const plat::TBytes& bytes, int32_t count) override { WriteBytes(bytes, count); }
  void WriteRawBytesRange(const plat::TBytes& bytes, int32_t offset, int32_t count) override {
    WriteBytesRange(bytes, offset, count);
  }
  // Counts every byte appended since construction, record headers included.
  int64_t GetPosition() override { return static_cast<int64_t>(Bytes.size()); }
  plat::UString GetFileName() override { return u""; }
  // Nothing is encrypted: a record that asks raises plat::Exception.
  TEncryptionData& GetEncryptionData() override { return counting_.GetEncryptionData(); }

 private:
  TCountingDataStream counting_;
};

}  // namespace dzv
