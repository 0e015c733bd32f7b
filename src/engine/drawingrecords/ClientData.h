#pragma once
// The data a shape's client-data atom owns beside the drawing records: the
// OBJ record of an object or the TXO record of a text box, with what the
// workbook keeps for it. The client-data records call these operations.

#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
class TBaseRecordLoader;
class TContinueRecord;
class TCoreDeletedRanges;
class TDzvChart;
class TSaveData;
class TWorkbookGlobals;
class TxBaseRecord;
struct TSheetInfo;
struct TXlsCellRange;

class TBaseClientData : public TDudoZovObject {
 public:
  ~TBaseClientData() override;

  // BIFF records that followed the data in the file and belong to the
  // drawing stream.
  std::unique_ptr<TContinueRecord> TrailingRecords;

  virtual int32_t GetId() const { return 0; }
  virtual void SetId(int32_t /*id*/) {}
  virtual std::unique_ptr<TBaseClientData> Clone(const TSheetInfo* sheetInfo) const = 0;
  // Takes the next identifier: lastId + 1.
  virtual void ArrangeId(int32_t& /*lastId*/) {}
  virtual void Clear() = 0;
  // record is the OBJ or TXO record as read; the data takes it over.
  virtual void LoadFromStream(TBaseRecordLoader& loader, TWorkbookGlobals* globals,
                              std::unique_ptr<TxBaseRecord> record) = 0;
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData) = 0;
  virtual int64_t TotalSize() const = 0;
  virtual void ArrangeCopyRowsAndCols(int32_t /*rowOffset*/, int32_t /*colOffset*/, const TSheetInfo& /*info*/) {}
  virtual void ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, const TSheetInfo& info,
                                        int32_t colCount) = 0;
  virtual void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& info,
                                int32_t newCol) = 0;
  virtual void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) = 0;
  // The sheet holding the object was copied: formulas follow the copy.
  virtual void ArrangeCopySheet(const TSheetInfo& info) = 0;
  virtual void UpdateChart() = 0;
  // Marks the names the object's formulas use, or renumbers them once the
  // unused ones are gone.
  virtual void UpdateDeletedRanges(TCoreDeletedRanges& deleted) = 0;
  // Sheets are about to be deleted or inserted: only charts keep anything
  // that depends on the sheet list.
  virtual void PrepareSheetDelete() {}
  // The object still waits for records (an embedded chart substream).
  virtual bool WaitingClientData() const { return false; }
  // 1 text box data, 2 object data.
  virtual int32_t GetClientDataKind() const { return 0; }
  virtual TDzvChart* GetChart() const { return nullptr; }
  // The chart is kept only as an .xlsx chart definition.
  virtual bool HasXlsxChart() const { return false; }
};

}  // namespace dzv
