#pragma once
// The chart definition of a sheet as the record model sees it: the records
// of one chart (a chart sheet's, or the chart inside an embedded chart
// object) from its CHART record through the END that closes it. The chart
// layer implements it over its record tree and installs its factory when
// the engine starts; without it the records are kept as read, in file
// order, and written back byte for byte.

#include <cstdint>
#include <memory>

#include "engine/core/BaseRecordList.h"
#include "engine/core/CellRange.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/biff8/SheetDrawings.h"

namespace dzv {

class TBaseRecordLoader;
class TCoreDeletedRanges;
class TWorkbookGlobals;

// Records kept in file order and written back unchanged.
class TKeptRecords {
 public:
  TMiscRecordList Records;
  void Add(std::unique_ptr<TBaseRecord> record) { Records.Add(std::move(record)); }
  int32_t Count() const { return Records.Count(); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const { Records.SaveToStream(writer, saveData, 0); }
  int64_t TotalSize() const { return Records.TotalSize(); }
};

class TCoreChartDef {
 public:
  // BEGIN records deeper than this are message 68.
  static constexpr int32_t kMaxNesting = 1000;

  TCoreChartDef() = default;
  virtual ~TCoreChartDef() = default;
  TCoreChartDef(const TCoreChartDef&) = delete;
  TCoreChartDef& operator=(const TCoreChartDef&) = delete;

  // The definition of the installed chart layer, or one that keeps its
  // records.
  static std::unique_ptr<TCoreChartDef> Create(TWorkbookGlobals* globals);
  using TFactory = std::unique_ptr<TCoreChartDef> (*)(TWorkbookGlobals* globals);
  static void SetFactory(TFactory factory);

  // Reads the chart's records after its CHART record (chart), which the
  // loader has just read, through the END that closes it. A chart that ends
  // without its END (an EOF, a BOF or the end of the stream comes first) is
  // message 4.
  virtual void LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TxBaseRecord> chart) = 0;
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData) = 0;
  // Bytes SaveToStream writes, headers included.
  virtual int64_t TotalSize() const = 0;
  // No chart records (an xlsx chart may have none).
  virtual bool IsEmpty() const = 0;
  virtual bool HasXlsxChartSpace() const { return false; }
  // A deep copy for the copy context (may be null) into destGlobals (null:
  // the source's globals).
  virtual std::unique_ptr<TCoreChartDef> Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* destGlobals) const = 0;

  // The series and label formulas follow the cells: rows or columns
  // inserted in range (negative counts delete them), a block moved, the
  // chart copied with cells by the offsets, its sheet copied, a table
  // renamed. A formula that cannot be adjusted is message 28.
  virtual void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                  const TSheetInfo& sheetInfo) = 0;
  virtual void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                const TSheetInfo& sheetInfo) = 0;
  virtual void ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) = 0;
  virtual void ArrangeCopySheet(const TSheetInfo& sheetInfo) = 0;
  virtual void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) = 0;
  // Cached bounds that name other sheets go (their numbers may change).
  virtual void ClearBoundsToExternalSheets() = 0;
  // A formula names another sheet or workbook.
  virtual bool HasExternRefs() const = 0;
  // The defined names the formulas use, for the removal of unused names.
  virtual void MarkReferencedNames(TCoreDeletedRanges& deleted) = 0;
};

// Without the chart layer: the records as read. Series formulas of a copied
// sheet name the copy; the other range operations leave them alone.
class TKeptChartDef final : public TCoreChartDef {
 public:
  TKeptRecords Kept;

  void LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TxBaseRecord> chart) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override { Kept.SaveToStream(writer, saveData); }
  int64_t TotalSize() const override { return Kept.TotalSize(); }
  bool IsEmpty() const override { return Kept.Count() == 0; }
  std::unique_ptr<TCoreChartDef> Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* destGlobals) const override;
  void ArrangeInsertRange(const TXlsCellRange&, int32_t, int32_t, const TSheetInfo&) override {}
  void ArrangeMoveRange(const TXlsCellRange&, int32_t, int32_t, const TSheetInfo&) override {}
  void ArrangeCopyRange(int32_t, int32_t, const TSheetInfo&) override {}
  void ArrangeCopySheet(const TSheetInfo& sheetInfo) override;
  void ArrangeRenameTable(const plat::UString&, const plat::UString&) override {}
  void ClearBoundsToExternalSheets() override {}
  bool HasExternRefs() const override { return false; }
  void MarkReferencedNames(TCoreDeletedRanges&) override {}
};

// A chart record (ids from 0x1001 up) outside a chart definition, kept as
// read.
class TKeptChartRecord : public TxBaseRecord {
 public:
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TKeptChartRecord>(Id, Data); }
};

}  // namespace dzv
