#include "engine/biff8/PassThroughParts.h"

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kObjId = 0x005D;
constexpr int32_t kTxoId = 0x01B6;
constexpr int32_t kBeginId = 0x1033;
constexpr int32_t kEndId = 0x1034;
}  // namespace

namespace {
TDrawingGroup::TContentBuilder contentBuilder = nullptr;
}  // namespace

void TDrawingGroup::SetContentBuilder(TContentBuilder builder) { contentBuilder = builder; }

namespace {
TDrawing::TObjRecordMaker objRecordMaker = nullptr;
}  // namespace

void TDrawing::SetObjRecordMaker(TObjRecordMaker maker) { objRecordMaker = maker; }

IDrawingContent* TDrawingGroup::Content() {
  if (!content_ && contentBuilder != nullptr && Count() > 0) content_ = contentBuilder(*this);
  return content_.get();
}

void TDrawing::LoadFromLoader(std::unique_ptr<TxBaseRecord> record, TBaseRecordLoader& loader) {
  Add(std::move(record));
  for (;;) {
    const int32_t id = loader.RecordId();
    if (id != kObjId && id != kTxoId) return;
    std::unique_ptr<TxBaseRecord> obj = loader.LoadObjOrTxo();
    if (id == kObjId && obj && objRecordMaker != nullptr)
      Add(objRecordMaker(std::move(obj), loader));
    else
      Add(std::move(obj));
    if (id != kObjId || loader.RecordId() != TBOFRecord::kId) continue;
    // The chart of the object: BOF .. EOF, nested substreams counted.
    int32_t depth = 0;
    do {
      if (depth > kMaxChartNesting) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      loader.LoadRawRecord(Records, depth);
    } while (depth > 0);
  }
}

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
