#include "engine/biff8/GlobalRecordSaver.h"

#include "engine/core/BaseRecord.h"
#include "engine/core/DataStream.h"

namespace dzv {

void TGlobalRecordSaver::WriteTemplate() { writer_.WriteRecordHeader(kTemplateId, 0); }

void TGlobalRecordSaver::WriteDsf() {
  writer_.WriteRecordHeader(kDsfId, 2);
  writer_.WriteUInt16(0);
}

void TGlobalRecordSaver::WriteCountry(TBaseRecord* record) {
  if (record != nullptr) {
    record->SaveToStream(writer_, &saveData_, 0);
    return;
  }
  writer_.WriteRecordHeader(kCountryId, 4);
  writer_.WriteUInt16(1);
  writer_.WriteUInt16(1);
}

int32_t TGlobalRecordSaver::CountrySize(const TBaseRecord* record) { return record ? record->TotalSize() : 8; }

void TGlobalRecordSaver::WriteOptionalRecord(TBaseRecord* record) {
  if (record != nullptr) record->SaveToStream(writer_, &saveData_, 0);
}

}  // namespace dzv
