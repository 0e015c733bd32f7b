#pragma once
// Stand-ins for the note list and the chart model: the notes and the chart
// records are kept as read, in file order, and written back byte for byte in
// their place, so comments and charts survive a load and a save.

#include <cstdint>
#include <memory>

#include "engine/core/BaseRecordList.h"
#include "engine/core/CellRange.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/biff8/SheetDrawings.h"

namespace dzv {

class TBaseRecordLoader;

// Records kept in file order and written back unchanged.
class TKeptRecords {
 public:
  TMiscRecordList Records;
  void Add(std::unique_ptr<TBaseRecord> record) { Records.Add(std::move(record)); }
  int32_t Count() const { return Records.Count(); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const { Records.SaveToStream(writer, saveData, 0); }
  int64_t TotalSize() const { return Records.TotalSize(); }
};

// The notes of a sheet (NOTE records). A note's cell follows the cells when
// rows and columns are inserted, deleted or moved, and the note goes with
// its cell; its comment box stays in the drawing.
class TNoteList : public TKeptRecords {
 public:
  // Inserts rowCount (colCount) copies of the range's rows (columns) at the
  // band that starts at band's top (left); the notes are not copied.
  void InsertRange(const TXlsCellRange& band, int32_t rowCount, int32_t colCount);
  // Deletes rowCount (colCount) times the range's rows (columns) from its
  // top (left), inside its columns (rows).
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount);
  // The notes of range move to (newRow, newCol); notes the block lands on go.
  void MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol);
  void ClearRange(const TXlsCellRange& range);
};

// A chart's records from CHART through the END that closes it.
class TChartDef : public TKeptRecords {
 public:
  static constexpr int32_t kMaxNesting = 1000;
  // A chart that ends without its END (an EOF or the end of the stream
  // comes first) is message 4.
  void LoadFromLoader(std::unique_ptr<TxBaseRecord> chart, TBaseRecordLoader& loader);
  // The chart went with a copied sheet: series and label formulas that name
  // the source sheet name the copy. A formula the engine cannot read back to
  // the same bytes stays as it is.
  void ArrangeCopySheet(const TSheetInfo& sheetInfo);
};

// Chart records (ids from 0x1001 up) the model keeps as read.
class TxChartBaseRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TxChartBaseRecord>(Id, Data); }
};

}  // namespace dzv
