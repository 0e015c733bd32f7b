#pragma once
// Lists of cell ranges that BIFF8 sheet records carry (merged cells,
// conditional formats): kept across inserted, deleted and copied rows and
// columns, and split over several records when one can't hold them all.
// A range entry owns one such list; the worksheet keeps its entries in a
// TRangeList. The conditional format entry keeps its CF rules beside its
// ranges, their formulas moved as the rows and columns are.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

// One range as stored (8 bytes): rows and columns inclusive.
struct TExcelRange {
  uint16_t R1 = 0, R2 = 0, C1 = 0, C2 = 0;
  bool operator==(const TExcelRange&) const = default;
};

class TRangeValuesList {
 public:
  // aOtherDataLen: the owner's bytes in front of the range count.
  TRangeValuesList(int32_t aMaxRangesPerRecord, uint16_t aOtherDataLen);

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TExcelRange& Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)); }
  void Add(const TExcelRange& r) { FItems.push_back(r); }
  void Delete(int32_t i) { FItems.erase(FItems.begin() + i); }
  void Clear() { FItems.clear(); }
  int32_t MaxRangesPerRecord() const { return FMaxRangesPerRecord; }

  // A 16-bit count at aPos of the record, then the ranges, across its
  // CONTINUE records ("Error reading record" past the last).
  void Load(const TBaseRecord& aRecord, int64_t aPos);
  void CopyFrom(const TRangeValuesList& RVL);
  // Count and ranges of record Line (the owner writes header and its bytes).
  void SaveToStreamR(TOle2File& DataStream, int32_t Line) const;
  // The ranges lying wholly inside Range.
  int32_t CountRangeRecords(const TXlsCellRange& Range) const;
  void SaveRangeToStreamR(TOle2File& DataStream, int32_t Line, int32_t aCount, const TXlsCellRange& Range) const;
  int32_t RepeatCountR(int32_t aCount) const;
  uint16_t RecordSizeR(int32_t Line, int32_t aCount) const;
  int64_t TotalSizeR(int32_t aCount) const;

  // Shifts with clamping: never fails.
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount);
  // Merged ranges inside the source block copied into the inserted blocks.
  void CopyRowsExclusive(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount, bool UseCols);
  // Format ranges touching the source block grown or copied over the
  // inserted blocks; MinR1 and MaxR2 follow.
  void CopyRowsInclusive(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount, int32_t& MinR1,
                         int32_t& MaxR2, bool UseCols);
  // Ranges inside the deleted block removed (and, without Allow1Cell, those
  // that would become one cell).
  void DeleteRows(int32_t aRow, int32_t aCount, bool Allow1Cell, bool UseCols);
  // The bounds grow over every range they meet, which goes.
  void PreAddNewRange(int32_t& R1, int32_t& C1, int32_t& R2, int32_t& C2);
  void AddNewRange(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol);

 private:
  std::vector<TExcelRange> FItems;
  int32_t FMaxRangesPerRecord;
  uint16_t FOtherDataLen;
  // The ranges of record Line among those inside Range (all when null).
  std::vector<TExcelRange> RecordRanges(int32_t Line, const TXlsCellRange* Range) const;
};

class TRangeEntry {
 public:
  virtual ~TRangeEntry();
  std::unique_ptr<TRangeValuesList> RangeValuesList;

  static std::unique_ptr<TRangeEntry> CopyTo(const TRangeEntry* aEntry);
  virtual std::unique_ptr<TRangeEntry> DoCopyTo() const;
  // First is the range record the worksheet read; RecordHeader the header
  // after it (records that belong to the entry are read on).
  virtual void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                              std::unique_ptr<TBaseRecord> First) = 0;
  virtual void SaveToStream(TOle2File& DataStream) const = 0;
  virtual void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const = 0;
  virtual int64_t TotalSize() const = 0;
  virtual int64_t TotalRangeSize(const TXlsCellRange& CellRange) const = 0;
  virtual void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                        const TSheetInfo& SheetInfo);
  virtual void InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                       const TSheetInfo& SheetInfo, bool UseCols);
  virtual void DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols);

 protected:
  // An empty entry of the same class (the virtual constructor).
  virtual std::unique_ptr<TRangeEntry> Recreate() const = 0;
};

class TMergedCells : public TRangeEntry {
 public:
  static constexpr uint16_t kId = 0x00E5;
  TMergedCells();
  void Clear() { RangeValuesList->Clear(); }
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First) override;
  // Loads from a record alone (what LoadFromStream does with First).
  void LoadFromRecord(const TBaseRecord& First);
  void SaveToStream(TOle2File& DataStream) const override;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const override;
  int64_t TotalSize() const override;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const override;
  void InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                               const TSheetInfo& SheetInfo, bool UseCols) override;
  void DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols) override;

  bool CheckCell(int32_t aRow, int32_t aCol, TXlsCellRange& CellBounds) const;
  int32_t MergedCount() const { return RangeValuesList->Count(); }
  TXlsCellRange MergedCell(int32_t i) const;
  void PreMerge(int32_t& R1, int32_t& C1, int32_t& R2, int32_t& C2) { RangeValuesList->PreAddNewRange(R1, C1, R2, C2); }
  void MergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) {
    RangeValuesList->AddNewRange(FirstRow, FirstCol, LastRow, LastCol);
  }
  void UnMergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol);

 protected:
  std::unique_ptr<TRangeEntry> Recreate() const override { return std::make_unique<TMergedCells>(); }
};

// One rule of a conditional format; its formulas sit at the end of the body.
class TCFRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01B1;
  // ErrExcelInvalid when the formulas do not fit in the body.
  TCFRecord(uint16_t aId, TRecordBytes aData);
  uint8_t CfType;
  uint8_t Op;
  uint16_t Cce1;
  uint16_t Cce2;
  // "Bad Conditional format" for a token the walk refuses.
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void ArrangeCopyRowsAndCols(int32_t, int32_t) {}
  LEGACYXLS_RECREATE(TCFRecord)
};

// The records after a CONDFMT, in the order read: its CF records, and any
// other record a writer put among them (LibreOffice puts a bodiless record
// of id 0xFFFF where a colour scale, data bar or icon set would be), which
// is kept unparsed and written back as read.
class TCFRecordList : public TBaseRecordList {
 public:
  // The CF record at index; null for a record kept unparsed.
  TCFRecord* Items(int32_t index) const { return dynamic_cast<TCFRecord*>(Item(index)); }
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
};

class TCondFmt : public TRangeEntry {
 public:
  static constexpr uint16_t kId = 0x01B0;
  TCondFmt();
  uint16_t Flag = 0;
  TExcelRange AllRange;
  TCFRecordList CFs;

  void Clear();
  std::unique_ptr<TRangeEntry> DoCopyTo() const override;
  // Reads the ccf records after First through the record factory: CF
  // records, and others kept unparsed in their place.
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First) override;
  void SaveToStream(TOle2File& DataStream) const override;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const override;
  int64_t TotalSize() const override;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const override;
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo) override;
  void InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                               const TSheetInfo& SheetInfo, bool UseCols) override;
  void DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols) override;

 protected:
  std::unique_ptr<TRangeEntry> Recreate() const override { return std::make_unique<TCondFmt>(); }

 private:
  void Write(TOle2File& DataStream, int32_t n, const TXlsCellRange* Range) const;
};

// The worksheet's range entries, each change applied to all in list order.
class TRangeList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TRangeEntry* Items(int32_t i) const { return FItems.at(static_cast<size_t>(i)).get(); }
  void Add(std::unique_ptr<TRangeEntry> e) { FItems.push_back(std::move(e)); }
  void Clear() { FItems.clear(); }
  void CopyFrom(const TRangeList& aRangeList);
  void DeleteRowsOrCols(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, bool UseCols);
  void InsertAndCopyRowsOrCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                               const TSheetInfo& SheetInfo, bool UseCols);
  void SaveToStream(TOle2File& DataStream) const;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const;
  int64_t TotalSize() const;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const;

 private:
  std::vector<std::unique_ptr<TRangeEntry>> FItems;
};

}  // namespace legacyxls
