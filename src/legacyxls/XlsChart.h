#pragma once
// Chart sheets and sheets this engine does not interpret (macro sheets,
// modules, dialog sheets): both keep their records as read and write them
// back in order. A chart also serves as the chart substream that follows a
// chart object's OBJ record in a worksheet's drawing. Its AI records (the
// linked data of series, titles and labels) are indexed so that their
// formulas follow inserted rows and columns and copied sheets. Nested
// BEGIN/END levels are read without recursion, at most 64 deep.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/XlsSheet.h"

namespace legacyxls {

namespace chartid {
inline constexpr uint16_t Begin = 0x1033;
inline constexpr uint16_t End = 0x1034;
inline constexpr uint16_t AI = 0x1051;
inline constexpr uint16_t Scl = 0x00A0;
}  // namespace chartid

// Deeper BEGIN levels are refused as invalid records.
inline constexpr int32_t kMaxChartDepth = 64;

class TChartRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  LEGACYXLS_RECREATE(TChartRecord)
};

class TBeginRecord : public TChartRecord {
 public:
  using TChartRecord::TChartRecord;
  LEGACYXLS_RECREATE(TBeginRecord)
};

class TEndRecord : public TChartRecord {
 public:
  using TChartRecord::TChartRecord;
  LEGACYXLS_RECREATE(TEndRecord)
};

// AI: link id, reference type, options, number format, the formula length
// and the formula tokens at offset 8.
class TChartAIRecord : public TChartRecord {
 public:
  TChartAIRecord(uint16_t aId, TRecordBytes aData);
  uint16_t Flags = 0;
  uint16_t FLen = 0;
  // A token the fix-up cannot adjust raises "Error in Chart formula".
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  // Every row and column of every reference moves, absolute or relative.
  void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset);
  void ArrangeCopySheet(const TSheetInfo& SheetInfo);
  LEGACYXLS_RECREATE(TChartAIRecord)
};

// The records of a chart; its AI records are also in AICache (not owned).
class TChartRecordList : public TBaseRecordList {
 public:
  std::vector<TChartAIRecord*> AICache;
  int32_t Add(std::unique_ptr<TBaseRecord> aRecord);
  void Clear();
  void CopyFrom(const TChartRecordList& aList);
  void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset);
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void ArrangeCopySheet(const TSheetInfo& SheetInfo);
};

class TDzvChart : public TSheet {
 public:
  explicit TDzvChart(TSheetGlobals* aWorkbookGlobals);
  ~TDzvChart() override;

  std::unique_ptr<TSheet> DoCopyTo() const override;
  void Clear() override;
  int64_t TotalSize() const override;
  int64_t FixTotalSize(bool) const override { return TotalSize(); }
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                      TSST* SST) override;
  void SaveToStream(TOle2File& DataStream) override;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange&) override { SaveToStream(DataStream); }
  void FixCachePointers() override;
  void InsertAndCopyRowsAndCols(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                const TSheetInfo&, bool) override {}
  void DeleteRowsAndCols(int32_t, int32_t, int32_t, int32_t, const TSheetInfo&) override {}
  void ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos, int32_t InsColCount,
                                const TSheetInfo& SheetInfo) override {
    FChartRecords.ArrangeInsertRowsAndCols(InsRowPos, InsRowCount, InsColPos, InsColCount, SheetInfo);
  }
  void ArrangeCopySheet(const TSheetInfo& SheetInfo) override { FChartRecords.ArrangeCopySheet(SheetInfo); }
  void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) {
    FChartRecords.ArrangeCopyRowsAndCols(RowOffset, ColOffset);
  }
  // An SCL record for zoom 100 after the last chart record.
  void AddZoomRecord() override;

  const TChartRecordList& ChartRecords() const { return FChartRecords; }
  // The CONTINUE records that followed the EOF, for the chart's OBJ.
  std::unique_ptr<TContinueRecord> RemainingData;

 protected:
  std::unique_ptr<TSheet> Create(TSheetGlobals* aWorkbookGlobals) const override {
    return std::make_unique<TDzvChart>(aWorkbookGlobals);
  }

 private:
  TChartRecordList FChartRecords;
};

class TDzvUnsupportedSheet : public TSheet {
 public:
  explicit TDzvUnsupportedSheet(TSheetGlobals* aWorkbookGlobals);
  ~TDzvUnsupportedSheet() override;

  std::unique_ptr<TSheet> DoCopyTo() const override;
  void Clear() override;
  int64_t TotalSize() const override { return FSheetRecords.GetTotalSize() + TSheet::TotalSize(); }
  int64_t FixTotalSize(bool) const override { return TotalSize(); }
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                      TSST* SST) override;
  void SaveToStream(TOle2File& DataStream) override;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange&) override { SaveToStream(DataStream); }
  void FixCachePointers() override;
  void InsertAndCopyRowsAndCols(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                const TSheetInfo&, bool) override {}
  void DeleteRowsAndCols(int32_t, int32_t, int32_t, int32_t, const TSheetInfo&) override {}
  void ArrangeInsertRowsAndCols(int32_t, int32_t, int32_t, int32_t, const TSheetInfo&) override {}
  const TBaseRecordList& SheetRecords() const { return FSheetRecords; }

 protected:
  std::unique_ptr<TSheet> Create(TSheetGlobals* aWorkbookGlobals) const override {
    return std::make_unique<TDzvUnsupportedSheet>(aWorkbookGlobals);
  }

 private:
  TBaseRecordList FSheetRecords;
};

// The section class of a sheet substream by its BOF type: a worksheet, a
// chart, or a sheet kept as read.
std::unique_ptr<TSheet> CreateSheetSection(uint16_t aBofType, TSheetGlobals* aWorkbookGlobals);

}  // namespace legacyxls
