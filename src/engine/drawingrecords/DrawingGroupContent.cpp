/*
 * Builds the Escher record tree of a workbook's drawing group by loading copies of the group's
 * records, and registers that builder with the workbook model through an engine module. Record 0
 * is the one the stream loads from, while records 1 onward wait in order on a queue reader that
 * the load context points to. The module's start hook installs the content builder and the OBJ
 * record maker, and its stop hook clears both.
 */
#include "engine/drawingrecords/DrawingGroupContent.h"

#include "engine/core/EngineModule.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/ObjRecord.h"

namespace dzv {

namespace {

// A copy of record index of group, with its CONTINUE records.
std::unique_ptr<TxBaseRecord> CopyRecord(const TDrawingGroup& group, int32_t index) {
  // A record that is not a TxBaseRecord raises an invalid-file error instead of being skipped.
  const auto* record = dynamic_cast<const TxBaseRecord*>(group.Records[index]);
  if (record == nullptr) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  std::unique_ptr<TBaseRecord> copy = record->Clone(nullptr);
  return std::unique_ptr<TxBaseRecord>(static_cast<TxBaseRecord*>(copy.release()));
}

// Adapts the builder to the IDrawingContent return type that the content-builder hook takes.
std::unique_ptr<IDrawingContent> BuildContent(const TDrawingGroup& group) { return BuildDrawingGroupContent(group); }

}  // namespace

std::unique_ptr<TDrawingGroupContent> BuildDrawingGroupContent(const TDrawingGroup& group) {
  auto content = std::make_unique<TDrawingGroupContent>(group.RecordId);
  // An empty group gives an unloaded stream that still carries the group's record id.
  if (group.Count() == 0) return content;
  TRecordQueueReader reader;
  // The later records are queued before record 0 is loaded, so they are already on the reader when
  // the load asks for them.
  for (int32_t i = 1; i < group.Count(); ++i) reader.Push(CopyRecord(group, i));
  std::unique_ptr<TxBaseRecord> first = CopyRecord(group, 0);
  TEscherLoadContext context;
  context.Loader = &reader;
  // The reader and the first record are locals that end with this call, so the load must take
  // everything it needs from them here.
  content->Stream.Load(context, *first);
  return content;
}

TEngineModule DrawingRecordsModule{"drawing records",
                                   [] {
                                     TDrawingGroup::SetContentBuilder(&BuildContent);
                                     TDrawing::SetObjRecordMaker(&LoadObjRecord);
                                   },
                                   [] {
                                     // The stop hook must clear both hooks, so that nothing calls
                                     // into this module after it stops.
                                     TDrawingGroup::SetContentBuilder(nullptr);
                                     TDrawing::SetObjRecordMaker(nullptr);
                                   }};

}  // namespace dzv
