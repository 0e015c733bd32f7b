#pragma once
// The small settings records of the workbook globals (BACKUP, HIDEOBJ,
// DATEMODE, PRECISION, REFRESHALL, USESELFS), of the calculation options
// (CALCMODE, CALCCOUNT, REFMODE, ITERATION, DELTA, SAVERECALC) and of a
// sheet (GRIDSET): header and body of each. Booleans are the words 1 or 0.

#include <cstdint>

namespace dzv {

class IDataStream;

void WriteHideObjRecord(IDataStream& stream, uint16_t mode);
void WriteDateModeRecord(IDataStream& stream, bool dates1904);
void WriteBackupRecord(IDataStream& stream, bool backup);
void WritePrecisionRecord(IDataStream& stream, bool precisionAsDisplayed);
void WriteRefreshAllRecord(IDataStream& stream, bool refreshAll);
void WriteCalcModeRecord(IDataStream& stream, uint16_t mode);
void WriteCalcCountRecord(IDataStream& stream, uint16_t count);
void WriteUsesElfsRecord(IDataStream& stream, bool value);
void WriteRefModeRecord(IDataStream& stream, bool a1);
void WriteIterationRecord(IDataStream& stream, bool iterate);
void WriteDeltaRecord(IDataStream& stream, double maxChange);
void WriteSaveRecalcRecord(IDataStream& stream, bool recalc);
void WriteGridSetRecord(IDataStream& stream, bool value);
inline constexpr int32_t DeltaRecordSize() { return 12; }

}  // namespace dzv
