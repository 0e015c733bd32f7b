/*
 * Writes the fixed records of the workbook globals into the save stream, each paired with a static
 * size function that returns exactly the bytes its write produces: TEMPLATE 4, DSF 6, and a
 * default COUNTRY 8. The optional records and a stored RECALCID are saved through their own
 * SaveToStream with the saver's copy of the save settings. Any other RECALCID is built from a
 * local table that maps the recalculation version to a calculation engine build.
 */
#include "engine/biff8/GlobalRecordSaver.h"

#include "engine/biff8/SmallRecords.h"
#include "engine/core/BaseRecord.h"
#include "engine/core/DataStream.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

namespace {

// The calculation engine build a recalculation version stands for.
uint32_t CalcEngineBuild(int32_t recalcVersion) {
  // Versions 2 and 8 share one build. Both callers return before reaching this for versions 0 and
  // 1, so any other value raises core error 0.
  switch (recalcVersion) {
    case 2:
    case 8: return 179021;
    case 3: return 114210;
    case 4: return 125725;
    case 5: return 145621;
    case 6: return 152511;
    case 7: return 171027;
    default: DzvRaiseCoreError(0);
  }
}

}  // namespace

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
  // The 4-byte body is two 16-bit values. With the header that makes the 8 bytes that CountrySize
  // reports for a null record.
  writer_.WriteRecordHeader(kCountryId, 4);
  writer_.WriteUInt16(1);
  writer_.WriteUInt16(1);
}

int32_t TGlobalRecordSaver::CountrySize(const TBaseRecord* record) { return record ? record->TotalSize() : 8; }

void TGlobalRecordSaver::WriteOptionalRecord(TBaseRecord* record) {
  if (record != nullptr) record->SaveToStream(writer_, &saveData_, 0);
}

void TGlobalRecordSaver::WriteRecalcId(int32_t recalcVersion, TBaseRecord* stored) {
  // Version 0 writes nothing, which matches the size 0 that RecalcIdSize returns for it.
  if (recalcVersion == 0) return;
  if (recalcVersion == 1) {
    WriteOptionalRecord(stored);
    return;
  }
  TRecalcIdRecord(CalcEngineBuild(recalcVersion)).SaveToStream(writer_, &saveData_, 0);
}

int32_t TGlobalRecordSaver::RecalcIdSize(int32_t recalcVersion, const TBaseRecord* stored) {
  if (recalcVersion == 0) return 0;
  if (recalcVersion == 1) return stored ? stored->TotalSize() : 0;
  // Called only so that an unknown version raises the same error here as it does in WriteRecalcId.
  // The build itself is not needed for the size.
  CalcEngineBuild(recalcVersion);
  return 12;
}

}  // namespace dzv
