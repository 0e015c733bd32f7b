#pragma once
// A record writer for the fuzz targets: it only counts the bytes written, so
// a target can hold what a model wrote against the size it reported.

#include <stdexcept>

#include "engine/core/DataStream.h"

namespace fuzz {

class TCountingWriter final : public dzv::IDataStream {
 public:
  int64_t Written = 0;
  void WriteRecordHeader(uint16_t, uint16_t) override { Written += 4; }
  void WriteRow(int32_t) override { Written += 2; }
  void WriteCol(int32_t) override { Written += 2; }
  void WriteColByte(int32_t) override { Written += 1; }
  void WriteByte(uint8_t) override { Written += 1; }
  void WriteUInt16(uint16_t) override { Written += 2; }
  void WriteUInt32(uint32_t) override { Written += 4; }
  void WriteInt32(int32_t) override { Written += 4; }
  void WriteBuffer(const void*, int32_t count) override { Written += count; }
  void WriteBytes(const plat::TBytes&, int32_t count) override { Written += count; }
  void WriteBytesRange(const plat::TBytes&, int32_t, int32_t count) override { Written += count; }
  void WriteRawBytes(const plat::TBytes&, int32_t count) override { Written += count; }
  void WriteRawBytesRange(const plat::TBytes&, int32_t, int32_t count) override { Written += count; }
  int64_t GetPosition() override { return Written; }
  plat::UString GetFileName() override { return {}; }
  dzv::TEncryptionData& GetEncryptionData() override { throw std::logic_error("not encrypted"); }
};

// A size a model reported that differs from what it wrote is a fault.
inline void CheckWritten(const TCountingWriter& writer, int64_t reported) {
  if (writer.Written != reported) __builtin_trap();
}

}  // namespace fuzz
