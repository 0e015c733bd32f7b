// The BIFF8 record loader: the "Workbook" stream of a compound file read
// record by record to its end, CONTINUE chains gathered, and the strings of
// SST and LABEL records loaded.
// fuzz-seeds: tests/data/biff8
// fuzz-seeds: tests/data/ole2

#include "FuzzWorkbookStream.h"
#include "engine/biff8/XlsRecordLoader.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/Biff8Strings.h"

namespace {

constexpr int32_t kSstId = 0x00FC;
constexpr int32_t kLabelId = 0x0204;

void LoadStrings(dzv::TxBaseRecord& record) {
  dzv::TxBaseRecord* at = &record;
  if (record.Id == kSstId && record.DataSize() >= 8) {
    const uint32_t unique = record.GetUInt32(4);
    int32_t pos = 8;
    for (uint32_t k = 0; k < unique && (pos < at->DataSize() || at->Continue); ++k)
      dzv::TExcelString::Load(2, at, pos, true);
  } else if (record.Id == kLabelId && record.DataSize() >= 8) {
    int32_t pos = 6;
    dzv::TExcelString::Load(2, at, pos, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::OnWorkbookStream(data, size, [](dzv::TOle2File& ole) {
    dzv::TXlsRecordLoader loader(ole, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
    loader.ReadHeader();
    while (!loader.AtStreamEnd()) {
      std::unique_ptr<dzv::TxBaseRecord> record = loader.ReadRawRecord();
      LoadStrings(*record);
    }
  });
}
