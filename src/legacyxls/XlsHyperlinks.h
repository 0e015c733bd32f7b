#pragma once
// Hyperlinks of a worksheet: the HLINK record (the cell range and a
// serialised hyperlink object: display text, target frame, moniker and
// location), the HLINKTOOLTIP record that follows it with the screen tip,
// and the sheet's list of them, which follows row and column insertions,
// copies and deletions.
//
// Bodies come from files: every field is read inside the body; a text whose
// declared length runs past the body ends the reading there (the text and
// every later field come out empty).

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

class TScreenTipRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  static std::unique_ptr<TScreenTipRecord> CreateNew(plat::UStringView aDescription);

  uint16_t FirstRow() const { return Word(2); }
  uint16_t LastRow() const { return Word(4); }
  uint16_t FirstCol() const { return Word(6); }
  uint16_t LastCol() const { return Word(8); }
  void SetRange(const TXlsCellRange& r);

  plat::UString Text() const;
  // Replaces the body; the range fields stay 0 until the next save.
  void SetText(plat::UStringView aText);
  LEGACYXLS_RECREATE(TScreenTipRecord)
};

class THLinkRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  ~THLinkRecord() override;
  static std::unique_ptr<THLinkRecord> CreateNew(const TXlsCellRange& CellRange, const THyperLink& HLink);

  uint16_t FirstRow() const { return Word(0); }
  uint16_t LastRow() const { return Word(2); }
  uint16_t FirstCol() const { return Word(4); }
  uint16_t LastCol() const { return Word(6); }
  uint16_t OptionFlags() const { return Word(28); }

  THyperLink GetProperties() const;
  void SetProperties(const THyperLink& value);
  TXlsCellRange GetCellRange() const;
  void SetCellRange(const TXlsCellRange& CellRange);

  TScreenTipRecord* Hint() const { return FHint.get(); }
  void AddHint(std::unique_ptr<TScreenTipRecord> aHint) { FHint = std::move(aHint); }

  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  void SaveToStream(TOle2File& Workbook) const override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  void SaveRangeToStream(TOle2File& Workbook, const TXlsCellRange& CellRange) const;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const;
  THLinkRecord& Offset(int32_t DeltaRow, int32_t DeltaCol);
  void ArrangeInsertRange(const TXlsCellRange& CellRange, int32_t aRowCount, int32_t aColCount,
                          const TSheetInfo& SheetInfo);

  bool TakesFollowing(uint16_t nextId) const override { return nextId == recid::HLinkTooltip; }
  void TakeFollowing(std::unique_ptr<TBaseRecord> aRecord) override;
  LEGACYXLS_RECREATE(THLinkRecord)

 private:
  bool Intersects(const TXlsCellRange& r) const;
  std::unique_ptr<TScreenTipRecord> FHint;
};

class THLinkList : public TTypedRecordList<THLinkRecord> {
 public:
  int32_t Add(std::unique_ptr<THLinkRecord> aRecord);
  void Insert(int32_t Index, std::unique_ptr<THLinkRecord> aRecord);
  bool Sorted() const { return FSorted; }
  // By first row, then first column.
  void Sort();

  void CopyFrom(const THLinkList* aHLinkList);
  void CopyObjectsFrom(const THLinkList* aHLinkList, const TXlsCellRange& CopyRange, int32_t RowOfs, int32_t ColOfs);
  void SaveToStream(TOle2File& DataStream) const override;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const;
  int64_t TotalSize() const { return GetTotalSize(); }
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const;
  void InsertAndCopyRange(const TXlsCellRange& SourceRange, int32_t DestRow, int32_t DestCol, int32_t aRowCount,
                          int32_t aColCount, const TSheetInfo& SheetInfo);
  void DeleteRange(const TXlsCellRange& CellRange, int32_t aRowCount, int32_t aColCount, const TSheetInfo& SheetInfo);

 private:
  // Indexes of the records by first row, then first column.
  std::vector<int32_t> SortedOrder() const;
  bool FSorted = true;
};

}  // namespace legacyxls
