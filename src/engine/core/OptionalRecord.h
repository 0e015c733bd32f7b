#pragma once
// Records a part may or may not hold: measured, written and copied as
// nothing when they are absent.

#include <cstdint>
#include <memory>

#include "engine/core/BaseRecord.h"

namespace dzv {

class IDataStream;
class TSaveData;

template <typename R>
int32_t OptionalRecordSize(const std::unique_ptr<R>& record) {
  return record ? record->TotalSize() : 0;
}

template <typename R>
void SaveOptionalRecord(const std::unique_ptr<R>& record, IDataStream& writer, TSaveData* saveData) {
  if (record) record->SaveToStream(writer, saveData, 0);
}

template <typename R>
std::unique_ptr<R> CloneOptionalRecord(const std::unique_ptr<R>& record, TSheetInfo* sheetInfo = nullptr) {
  return record ? CloneRecordAs(*record, sheetInfo) : nullptr;
}

}  // namespace dzv
