#include "engine/drawingrecords/DrawingGroupContent.h"

#include <deque>

#include "engine/core/CoreRecordLoader.h"
#include "engine/core/EngineModule.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

// Hands out copies of the kept records after the first, in order.
class TKeptRecordReader final : public TCoreBaseRecordLoader {
 public:
  TKeptRecordReader(const TDrawingGroup& group) : group_(group) {}
  std::unique_ptr<TxBaseRecord> ReadRawRecord() override {
    if (next_ >= group_.Count()) return nullptr;
    return Copy(next_++);
  }
  std::unique_ptr<TxBaseRecord> Copy(int32_t index) const {
    const auto* record = dynamic_cast<const TxBaseRecord*>(group_.Records[index]);
    if (record == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    std::unique_ptr<TBaseRecord> copy = record->Clone(nullptr);
    return std::unique_ptr<TxBaseRecord>(static_cast<TxBaseRecord*>(copy.release()));
  }
  int32_t next_ = 1;

 private:
  const TDrawingGroup& group_;
};

std::unique_ptr<IDrawingContent> BuildContent(const TDrawingGroup& group) { return BuildDrawingGroupContent(group); }

}  // namespace

std::unique_ptr<TDrawingGroupContent> BuildDrawingGroupContent(const TDrawingGroup& group) {
  auto content = std::make_unique<TDrawingGroupContent>(group.RecordId);
  if (group.Count() == 0) return content;
  TKeptRecordReader reader(group);
  std::unique_ptr<TxBaseRecord> first = reader.Copy(0);
  TEscherLoadContext context;
  context.Loader = &reader;
  content->Stream.Load(context, *first);
  return content;
}

TEngineModule DrawingRecordsModule{"drawing records", [] { TDrawingGroup::SetContentBuilder(&BuildContent); },
                                   [] { TDrawingGroup::SetContentBuilder(nullptr); }};

}  // namespace dzv
