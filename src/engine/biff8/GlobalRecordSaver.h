#pragma once
// Writes the small fixed records of the workbook globals (TEMPLATE, DSF,
// COUNTRY) and the optional ones, with the save settings of the save in
// progress.

#include <cstdint>

#include "engine/core/SaveData.h"

namespace dzv {

class IDataStream;
class TBaseRecord;

class TGlobalRecordSaver {
 public:
  static constexpr uint16_t kTemplateId = 0x0060;
  static constexpr uint16_t kDsfId = 0x0161;
  static constexpr uint16_t kCountryId = 0x008C;

  TGlobalRecordSaver(IDataStream& writer, const TSaveData& saveData) : writer_(writer), saveData_(saveData) {}

  // An empty TEMPLATE record.
  void WriteTemplate();
  static int32_t TemplateSize(bool isTemplate) { return isTemplate ? 4 : 0; }
  // DSF with the value 0.
  void WriteDsf();
  static int32_t DsfSize() { return 6; }
  // The record, or COUNTRY with both countries 1 when there is none.
  void WriteCountry(TBaseRecord* record);
  static int32_t CountrySize(const TBaseRecord* record);
  // The record when there is one.
  void WriteOptionalRecord(TBaseRecord* record);
  // RECALCID by the workbook's recalculation version: none for 0, the stored
  // record for 1, a record with the calculation engine build of the version
  // for 2 to 8; core error 0 for any other version.
  void WriteRecalcId(int32_t recalcVersion, TBaseRecord* stored);
  static int32_t RecalcIdSize(int32_t recalcVersion, const TBaseRecord* stored);

 private:
  IDataStream& writer_;
  TSaveData saveData_;
};

}  // namespace dzv
