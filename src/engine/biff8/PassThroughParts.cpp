#include "engine/biff8/PassThroughParts.h"

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kBeginId = 0x1033;
constexpr int32_t kEndId = 0x1034;
}  // namespace

void TChartDef::LoadFromLoader(std::unique_ptr<TxBaseRecord> chart, TBaseRecordLoader& loader) {
  Add(std::move(chart));
  int32_t depth = 0;
  bool opened = false;
  while (!opened || depth > 0) {
    const int32_t id = loader.RecordId();
    if (id == TEOFRecord::kId || id == TBOFRecord::kId || (!opened && id != kBeginId))
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    std::unique_ptr<TxBaseRecord> r = loader.ReadRawRecord();
    if (id == kBeginId) {
      opened = true;
      if (++depth > kMaxNesting) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    } else if (id == kEndId) {
      --depth;
    }
    if (id >= 0x1001)
      Add(std::make_unique<TxChartBaseRecord>(r->Id, std::move(r->Data), r->Continue));
    else
      Add(std::move(r));
  }
}

}  // namespace dzv
