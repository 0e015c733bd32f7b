/*
 * Writes the calculation settings as a fixed run of small records, and copies and saves the
 * scenario, query table and data connection groups record by record.
 */
#include "engine/biff8/CalcOptions.h"

#include "engine/core/DataStream.h"

namespace dzv {

void TCalcOptions::SaveToStream(IDataStream& writer) const {
  // Each setting is a record of its own with a 2-byte body, written in this fixed order.
  auto word = [&writer](uint16_t id, int32_t value) {
    writer.WriteRecordHeader(id, 2);
    writer.WriteUInt16(static_cast<uint16_t>(value));
  };
  word(0x000D, CalcMode);
  word(0x000C, CalcCount);
  word(0x000F, A1 ? 1 : 0);
  word(0x0011, Iterate ? 1 : 0);
  writer.WriteRecordHeader(0x0010, 8);
  // Delta goes out as the 8 bytes it occupies in memory, with no conversion.
  writer.WriteBuffer(&Delta, 8);
  word(0x005F, SaveRecalc ? 1 : 0);
}

std::unique_ptr<TScenarios> TScenarios::Clone(TSheetInfo* sheetInfo) const {
  auto copy = std::make_unique<TScenarios>();
  if (ScenMan) copy->ScenMan = CloneRecordAs(*ScenMan, sheetInfo);
  copy->Scenarios.CopyFrom(&Scenarios, sheetInfo);
  return copy;
}

void TScenarios::SaveToStream(IDataStream& writer, TSaveData* saveData) const {
  if (ScenMan) ScenMan->SaveToStream(writer, saveData, 0);
  // The scenario records are written whether or not a ScenMan record exists.
  Scenarios.SaveToStream(writer, saveData, 0);
}

int64_t TScenarios::TotalSize() const { return (ScenMan ? ScenMan->TotalSize() : 0) + Scenarios.TotalSize(); }

std::unique_ptr<TQueryTableList> TQueryTableList::Clone(TSheetInfo* sheetInfo) const {
  auto copy = std::make_unique<TQueryTableList>();
  copy->Records.CopyFrom(&Records, sheetInfo);
  return copy;
}

std::unique_ptr<TDConn> TDConn::Clone(TSheetInfo* sheetInfo) const {
  auto copy = std::make_unique<TDConn>();
  if (DCon) copy->DCon = CloneRecordAs(*DCon, sheetInfo);
  copy->Records.CopyFrom(&Records, sheetInfo);
  return copy;
}

void TDConn::SaveToStream(IDataStream& writer, TSaveData* saveData) const {
  // Without DCon, neither it nor Records is written, and TotalSize returns 0 to match.
  if (!DCon) return;
  DCon->SaveToStream(writer, saveData, 0);
  Records.SaveToStream(writer, saveData, 0);
}

int64_t TDConn::TotalSize() const { return DCon ? DCon->TotalSize() + Records.TotalSize() : 0; }

}  // namespace dzv
