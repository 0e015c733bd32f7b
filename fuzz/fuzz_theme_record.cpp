// The BIFF8 theme record: a THEME body and its CONTINUEFRT records joined,
// then written back, which must give the same bytes in the same records.
// Input: records of a 16-bit little-endian length and that many bytes; the
// first is the THEME body, the others CONTINUEFRT bodies. The package inside
// is the package reader's to read (fuzz_package); here it is only noted.

#include <cstdlib>

#include "FuzzInput.h"
#include "engine/core/DataStream.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/TxBaseRecord.h"
#include "platform/rtl/Exception.h"

namespace {

class NoteOnlyCodec : public dzv::IThemeCodec {
 public:
  void ReadThemePackage(const uint8_t* data, size_t size, dzv::TThemeRecord&) override {
    if (size > 0 && data[size - 1] == 0xA5) Sum += size;
  }
  void ReadThemePart(const plat::TBytes&, dzv::TThemeRecord&) override {}
  plat::TBytes WriteThemePackage(const dzv::TThemeRecord&, int32_t) override { return {}; }
  size_t Sum = 0;
};

class CountingStream : public dzv::IDataStream {
 public:
  int64_t Bytes = 0;
  void WriteRecordHeader(uint16_t, uint16_t) override { Bytes += 4; }
  void WriteRow(int32_t) override { Bytes += 2; }
  void WriteCol(int32_t) override { Bytes += 2; }
  void WriteColByte(int32_t) override { Bytes += 1; }
  void WriteByte(uint8_t) override { Bytes += 1; }
  void WriteUInt16(uint16_t) override { Bytes += 2; }
  void WriteUInt32(uint32_t) override { Bytes += 4; }
  void WriteInt32(int32_t) override { Bytes += 4; }
  void WriteBuffer(const void*, int32_t count) override { Bytes += count; }
  void WriteBytes(const plat::TBytes& b, int32_t count) override { Check(b, 0, count); }
  void WriteBytesRange(const plat::TBytes& b, int32_t offset, int32_t count) override { Check(b, offset, count); }
  void WriteRawBytes(const plat::TBytes& b, int32_t count) override { Check(b, 0, count); }
  void WriteRawBytesRange(const plat::TBytes& b, int32_t offset, int32_t count) override { Check(b, offset, count); }
  int64_t GetPosition() override { return Bytes; }
  plat::UString GetFileName() override { return u""; }
  dzv::TEncryptionData& GetEncryptionData() override { std::abort(); }

 private:
  void Check(const plat::TBytes& b, int32_t offset, int32_t count) {
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > b.size()) std::abort();
    Bytes += count;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<plat::TBytes> records;
  for (size_t pos = 0; pos + 2 <= size;) {
    const size_t n = std::min<size_t>(data[pos] | data[pos + 1] << 8, size - pos - 2);
    records.emplace_back(data + pos + 2, data + pos + 2 + n);
    pos += 2 + n;
  }
  if (records.empty()) records.emplace_back();
  std::unique_ptr<dzv::TContinueRecord> chain;
  dzv::TxBaseRecord* last = nullptr;
  for (size_t i = 1; i < records.size(); i++) {
    auto r = std::make_unique<dzv::TContinueRecord>(0x087F, records[i]);
    dzv::TxBaseRecord* raw = r.get();
    if (last)
      last->AddContinue(std::move(r));
    else
      chain = std::move(r);
    last = raw;
  }
  NoteOnlyCodec codec;
  try {
    auto theme = dzv::TThemeRecord::LoadFromBiff8OrStandard(records[0], chain, codec);
    theme->PrepareForSave(codec, 0);
    CountingStream out;
    theme->SaveToStream(out, nullptr, 0);
    if (out.Bytes != theme->TotalSize()) std::abort();
  } catch (const plat::Exception&) {
  }
  return 0;
}
