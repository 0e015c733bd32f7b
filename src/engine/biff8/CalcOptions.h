#pragma once
// Calculation options of the workbook (written into every sheet), and per
// sheet the scenarios, query tables and data consolidation settings.

#include <cstdint>
#include <memory>

#include "engine/biff8/OptionRecords.h"
#include "engine/core/BaseRecordList.h"

namespace dzv {

class TCalcOptions {
 public:
  int32_t CalcMode = 1;
  int32_t CalcCount = 100;
  bool A1 = true;
  bool Iterate = false;
  double Delta = 0.001;
  bool SaveRecalc = true;

  // CALCMODE, CALCCOUNT, REFMODE, ITERATION, DELTA, SAVERECALC.
  void SaveToStream(IDataStream& writer) const;
  static constexpr int32_t TotalSize() { return 42; }
};

class TScenarios {
 public:
  std::unique_ptr<TScenManRecord> ScenMan;
  TMiscRecordList Scenarios;
  std::unique_ptr<TScenarios> Clone(TSheetInfo* sheetInfo) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const;
  int64_t TotalSize() const;
};

class TQueryTableList {
 public:
  TMiscRecordList Records;
  std::unique_ptr<TQueryTableList> Clone(TSheetInfo* sheetInfo) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const { Records.SaveToStream(writer, saveData, 0); }
  int64_t TotalSize() const { return Records.TotalSize(); }
};

// Data consolidation: written only with its DCON record.
class TDConn {
 public:
  std::unique_ptr<TDConRecord> DCon;
  TMiscRecordList Records;
  std::unique_ptr<TDConn> Clone(TSheetInfo* sheetInfo) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const;
  int64_t TotalSize() const;
};

}  // namespace dzv
