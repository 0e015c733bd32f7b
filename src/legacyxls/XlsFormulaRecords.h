#pragma once
// Formula cells and their companion records: FORMULA keeps its tokens and
// the result last computed; ARRAY and TABLE ride on the formula of their
// range's first cell; SHRFMLA carries a block's shared tokens until the
// cells are expanded at load; STRING (written by the formula) holds a text
// result. Nothing here calculates: a cached result is passed through, and
// every formula saved is marked to be calculated when the file is opened.

#include <cstdint>
#include <memory>

#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {

class TArrayRecord;
class TTableRecord;

class TFormulaRecord : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0006;
  // A body read from a file: the value from the cached result, then the
  // calculate-on-load bit set. ErrExcelInvalid when the tokens do not fit.
  TFormulaRecord(uint16_t aId, TRecordBytes aData);
  ~TFormulaRecord() override;
  // A new formula of aDataSize zeroed bytes (tokens copied at 20 by the
  // caller) holding aValue as its result; marked to be calculated on load.
  static std::unique_ptr<TFormulaRecord> CreateFromData(uint16_t aId, uint16_t aDataSize, int32_t aRow, int32_t aCol,
                                                        int32_t aXF, const TXlsVariant& aValue, bool Options1904);

  TXlsVariant FormulaValue;
  TXlsVariant GetValue() const override { return FormulaValue; }
  // The value only; the body keeps its bytes.
  void SetFormulaValue(const TXlsVariant& v) { FormulaValue = v; }

  uint16_t Options() const { return Word(14); }
  uint16_t TokenLength() const { return Word(20); }
  TArrayRecord* ArrayRecord() const { return FArrayRecord.get(); }
  TTableRecord* TableRecord() const { return FTableRecord.get(); }
  void SetArrayRecord(std::unique_ptr<TArrayRecord> a);
  void SetTableRecord(std::unique_ptr<TTableRecord> t);

  // A cell of a shared or array formula: only a PtgExp to (row, col);
  // Key = (col << 16) | row.
  bool IsExp(uint32_t& Key) const;
  // Takes the tokens of a SHRFMLA body, made the tokens of this cell.
  void MixShared(std::span<const uint8_t> PData);
  // Cached result #NULL! (kind 2, code 0), chain 0, value empty; the
  // formula is marked to be calculated on load, so no reader shows the
  // cleared result.
  void ClearResult();
  // Writes the STRING record (and its CONTINUE records) of a text result
  // when DataStream is given; answers their size (headers when asked).
  int64_t WriteStringResult(TOle2File* DataStream, bool WithHeaders) const;

  void SaveToStream(TOle2File& Workbook) const override;
  int64_t TotalSize() const override { return SizeWith(true); }
  int64_t TotalSizeNoHeaders() const override { return SizeWith(false); }
  // Clears the result first when NeedsRecalc.
  int64_t FixTotalSize(bool NeedsRecalc) const override;
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;

  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo) override;
  void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) override;

  bool TakesFollowing(uint16_t nextId) const override;
  void TakeFollowing(std::unique_ptr<TBaseRecord> aRecord) override;
  LEGACYXLS_RECREATE(TFormulaRecord)

 private:
  struct TNew {};
  TFormulaRecord(TNew, TRecordBytes aData);
  void ReadResult();
  int64_t SizeWith(bool WithHeaders) const;
  // The tokens fixed up; a token the walk refuses names this cell.
  template <class F>
  void FixTokens(F&& fix);

  std::unique_ptr<TArrayRecord> FArrayRecord;
  std::unique_ptr<TTableRecord> FTableRecord;
};

// The text of a STRING record (a string with a 16-bit count, which may go
// on in the record's CONTINUE records).
plat::UString StringRecordText(const TBaseRecord& aString);

// The shared tokens of a block of formula cells, found by the key of the
// block's first formula.
class TShrFmlaRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x04BC;
  using TBaseRecord::TBaseRecord;
  uint32_t Key = 0;
  uint16_t FirstRow() const { return Word(0); }
  uint16_t LastRow() const { return Word(2); }
  uint8_t FirstCol() const { return GetByte(Data, 4); }
  uint8_t LastCol() const { return GetByte(Data, 5); }
  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  LEGACYXLS_RECREATE(TShrFmlaRecord)
};

// The SHRFMLA records of a sheet being read, found by key.
class TShrFmlaRecordList : public TTypedRecordList<TShrFmlaRecord> {
 public:
  const TShrFmlaRecord* Find(uint32_t Key) const {
    for (int32_t i = 0; i < Count(); ++i)
      if (const TShrFmlaRecord* r = Items(i); r && r->Key == Key) return r;
    return nullptr;
  }
};

// The formula of an array-entered range. Its range and tokens follow the
// cells when rows or columns move, as the cells' own formulas do.
class TArrayRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0221;
  using TBaseRecord::TBaseRecord;
  uint16_t FirstRow() const { return Word(0); }
  uint16_t LastRow() const { return Word(2); }
  uint8_t FirstCol() const { return GetByte(Data, 4); }
  uint8_t LastCol() const { return GetByte(Data, 5); }
  // Raise ETokenException for a token the walk refuses.
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void ArrangeCopyRowsAndCols(int32_t DeltaRow, int32_t DeltaCol);
  LEGACYXLS_RECREATE(TArrayRecord)
};

// A what-if data table, with up to two input cells (absent: row and column
// words both 0xFFFF).
class TTableRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0236;
  // Sets the always-calculate and calculate-on-load bits.
  TTableRecord(uint16_t aId, TRecordBytes aData);
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount);
  void ArrangeCopyRowsAndCols(int32_t DeltaRow, int32_t DeltaCol);
  LEGACYXLS_RECREATE(TTableRecord)

 private:
  void MoveInput(size_t rowPos, int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount);
};

}  // namespace legacyxls
