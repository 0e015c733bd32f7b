#pragma once
// Formula cells: the FORMULA record with its cached result, the ARRAY and
// TABLE records that hang on the top-left cell of an array formula or a data
// table, the STRING record that carries a text result, and the shared
// formulas (SHRFMLA) that are expanded into every cell while a sheet is read.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/biff8/CellRecords.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/SmallBlocks.h"
#include "engine/formulas/CalcFlags.h"
#include "engine/formulas/FormulaBounds.h"

namespace dzv {

class ICellList;
class IFormulaCellList;
class IFormulaNameList;
class IFormulaWorkbook;
class TCalcState;
class TCoreDeletedRanges;
class TFunctionCache;
class TParsedTokenList;
struct TSheetInfo;

// Workbook settings a recalculation reads.
struct TFormulaCalcSettings {
  bool Dates1904 = false;
  bool Iterate = false;
  bool PrecisionAsDisplayed = false;
  // The format string a cell shows (its own, row's or column's); used with
  // precision as displayed. Row and column 0-based.
  std::function<plat::UString(int32_t row, int32_t col)> VisibleFormat;
};

class TFormulaRecord;

// A formula that would start deeper than the nesting bound of calculations
// (TCalcNesting): it goes up through the evaluations that wait for it to
// the recalculation's work list, with what its calculation needs. It is no
// exception of the std::exception family, so that no evaluation step turns
// it into an error value on its way.
struct TCalcDeferral {
  TFormulaRecord* Formula = nullptr;
  ICellList* Cells = nullptr;
  int32_t Sheet = 0;
  TCalcFlags Flags;
  TFormulaCalcSettings Settings;
};

// ARRAY (0x0221): the formula of an array formula, kept on its top-left cell.
class TArrayRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0221;
  // From a body; message 4 when it is too short to hold its formula.
  static std::unique_ptr<TArrayRecord> Create(IFormulaNameList* names, TFunctionCache& cache,
                                              const plat::TBytes& body, int32_t id);
  TArrayRecord(int32_t id, int32_t optionFlags, std::unique_ptr<TParsedTokenList> tokens,
               const TXlsCellRange& range);
  TArrayRecord();
  ~TArrayRecord() override;

  int32_t Id = kId;
  int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  uint16_t OptionFlags = 0;
  uint32_t Chn = 0;
  bool HasChn = false;
  std::unique_ptr<TParsedTokenList> Tokens;
  bool Calculated = false;
  bool InEvaluation = false;
  TFormulaValueArray2 Results;

  int32_t RowCount() const { return LastRow - FirstRow + 1; }
  int32_t ColCount() const { return LastCol - FirstCol + 1; }

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TArrayRecord>(); }
  uint16_t GetId() const override { return static_cast<uint16_t>(Id); }
  // Only written right after its FORMULA: core error 0.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToStreamAt(IDataStream& writer, int32_t row, TSaveData* saveData, int32_t col) const;
  int32_t TotalSizeNoHeaders() const override;
  int32_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }

  // The results of the array, evaluated once per calculation.
  TFormulaValueArray2 EvaluateArray(IFormulaWorkbook* workbook, int32_t sheet, int32_t row, int32_t col,
                                    TCalcState& state, TCalcFlags flags);
  void SetArrayError(int32_t code);
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t row, const TSheetInfo& sheetInfo, int32_t colMult,
                          int32_t rowMult, int32_t formulaRow, int32_t formulaCol);
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, const TSheetInfo& sheetInfo, int32_t newCol,
                        int32_t formulaRow, int32_t formulaCol);
  void ArrangeCopyRange(const TXlsCellRange& range, const TSheetInfo& sheetInfo, int32_t colOffset,
                        int32_t rowOffset, int32_t formulaRow, int32_t formulaCol);
};

// TABLE (0x0236): a what-if data table, kept on its top-left cell.
class TTableRecord final : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0236;
  static constexpr uint16_t kAlwaysCalc = 1, kReserved = 2, kRowInput = 4, kTwoInputs = 8, kDeleted1 = 16,
                            kDeleted2 = 32;
  // From a body of 16 bytes; message 4 when shorter.
  static std::unique_ptr<TTableRecord> Create(int32_t id, const plat::TBytes& body);
  TTableRecord() = default;

  int32_t Id = kId;
  int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
  uint16_t OptionFlags = 0;
  int32_t RowInputRow = 0, RowInputCol = 0, ColInputRow = 0, ColInputCol = 0;

  bool IsRowInput() const { return (OptionFlags & kRowInput) != 0; }
  bool IsTwoInputs() const { return (OptionFlags & kTwoInputs) != 0; }
  bool FirstInputDeleted() const { return RowInputCol < 0; }
  bool SecondInputDeleted() const { return ColInputCol < 0; }
  int32_t RowCount() const { return LastRow - FirstRow + 1; }
  int32_t ColCount() const { return LastCol - FirstCol + 1; }

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TTableRecord>(); }
  uint16_t GetId() const override { return static_cast<uint16_t>(Id); }
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSizeNoHeaders() const override { return 16; }
  int32_t TotalSize() const override { return 20; }

  // Rows or columns inserted (counts > 0) or deleted (< 0) in range.
  void ShiftForInsert(const TXlsCellRange& range, int32_t rowCount, int32_t colCount);
  // The block range moved to (newRow, newCol); message 70 when it holds part of the table.
  void ShiftForMove(const TXlsCellRange& range, int32_t newRow, int32_t newCol);
  void ShiftForCopy(int32_t rowOffset, int32_t colOffset);

 private:
  void ShiftInput(int32_t& row, int32_t& col, uint16_t deletedBit, const TXlsCellRange& range, int32_t rowCount,
                  int32_t colCount);
};

// STRING (0x0207) as read: its text goes to the formula before it. Never
// copied or written by itself.
class TStringRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0207;
  using TxBaseRecord::TxBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TStringRecord>(Id, Data); }
  // The text; message 4 when the body does not hold it.
  plat::UString GetText();
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo*) const override { return nullptr; }
  void SaveToStream(IDataStream&, TSaveData*, int32_t) override {}
  int32_t TotalSize() const override { return 0; }
  int32_t TotalSizeNoHeaders() const override { return 0; }
};

// A STRING record ready to write: each entry a whole record with its header,
// the STRING first and CONTINUE records after it.
class TStringRecordData {
 public:
  static constexpr int32_t kFirstBody = 8219;
  static constexpr int32_t kContinueBody = 8218;
  explicit TStringRecordData(const plat::UString& text);
  std::vector<plat::TBytes> Records;
  void SaveToStream(IDataStream& writer) const;
  int32_t TotalSize() const;
};

// Result and state of a formula while a data table substitutes its inputs.
struct TWhatIfData {
  int32_t Row = 0, Col = 0, Third = 0;
  bool Calculated = false;
  bool InEvaluation = false;
  TCellValue Result;
};

// The text of a formula's text result, and what a value of a rarer kind
// holds besides its kind and number: on the heap, only when there is any.
class TCachedResultText {
 public:
  struct TExtra {
    plat::UString Text;
    TAddressList Addresses;
    int64_t Count = 0;
  };
  TCachedResultText() = default;
  TCachedResultText(const TCachedResultText& other)
      : extra_(other.extra_ ? std::make_unique<TExtra>(*other.extra_) : nullptr) {}
  TCachedResultText& operator=(const TCachedResultText& other) {
    if (this != &other) extra_ = other.extra_ ? std::make_unique<TExtra>(*other.extra_) : nullptr;
    return *this;
  }
  TCachedResultText(TCachedResultText&&) noexcept = default;
  TCachedResultText& operator=(TCachedResultText&&) noexcept = default;

  const plat::UString& Get() const;
  operator const plat::UString&() const { return Get(); }
  bool empty() const { return !extra_ || extra_->Text.empty(); }
  friend bool operator==(const TCachedResultText& a, plat::UStringView b) { return plat::UStringView(a.Get()) == b; }

 private:
  friend class TCachedFormulaResult;
  std::unique_ptr<TExtra> extra_;
};

// A formula's last result, kept small: the kind and the number in place,
// a text (and the addresses and count of the rarer kinds) on the heap.
// Converts to and from the value exactly.
class TCachedFormulaResult {
 public:
  TFormulaValueKind Kind = TFormulaValueKind::Empty;
  double Number = 0;
  TCachedResultText Text;

  TCachedFormulaResult() = default;
  TCachedFormulaResult(const TSingleFormulaValue& value) { *this = value; }  // NOLINT: a value stands for it
  TCachedFormulaResult& operator=(const TSingleFormulaValue& value) { return *this = TSingleFormulaValue(value); }
  TCachedFormulaResult& operator=(TSingleFormulaValue&& value);
  operator TSingleFormulaValue() const { return Value(); }  // NOLINT: read as the value it holds
  TSingleFormulaValue Value() const;

  bool IsEmpty() const { return Kind == TFormulaValueKind::Empty; }
  bool IsNumber() const { return Kind == TFormulaValueKind::Number; }
  bool IsString() const { return Kind == TFormulaValueKind::StringValue; }
  bool IsBoolean() const { return Kind == TFormulaValueKind::Boolean; }
  bool IsError() const { return Kind == TFormulaValueKind::Error; }
  // Raises the kind-mismatch error for another kind.
  int32_t GetAsError() const { return Value().GetAsError(); }
};

// FORMULA (0x0006).
class TFormulaRecord final : public TCellRecord {
 public:
  static constexpr uint16_t kId = 0x0006;
  static constexpr uint16_t kSharedBit = 8;
  // From a FORMULA body (at least 22 bytes, else message 4).
  static std::unique_ptr<TFormulaRecord> Create(IFormulaNameList* names, TFunctionCache& cache,
                                                const plat::TBytes& body);
  static std::unique_ptr<TFormulaRecord> CreateFromTokens(int32_t row, bool assignsName, int32_t arrayOptions,
                                                          const TSingleFormulaValue& cachedResult,
                                                          std::unique_ptr<TParsedTokenList> arrayTokens,
                                                          std::unique_ptr<TParsedTokenList> tokens,
                                                          const TXlsCellRange& arrayRange, int32_t col,
                                                          int32_t optionFlags);
  TFormulaRecord();
  ~TFormulaRecord() override;
  // A sheet holds one record a formula cell: they come from small blocks.
  static void* operator new(size_t size) { return smallblocks::Allocate(size); }
  static void operator delete(void* p, size_t size) noexcept { smallblocks::Free(p, size); }

  std::unique_ptr<TParsedTokenList> Tokens;
  int32_t Row = 0, Col = 0;
  uint16_t OptionFlags = 0;
  // The flags are bits of two bytes beside OptionFlags: a sheet holds one
  // record a formula cell, and the record stays within 88 bytes.
  bool HasChn : 1 = false;
  // Dates go out as serials of this date system.
  bool Dates1904 : 1 = false;
  bool InEvaluation : 1 = false;
  // On a recalculation's work list, waiting for a deferred precedent: reached
  // again, it is a circular reference as one being calculated is.
  bool CalcWaiting : 1 = false;
  bool Calculated : 1 = false;
  bool HasSubtotal : 1 = false;
  bool HasAggregate : 1 = false;
  // Recalculated since it was read: Chn is written as zeros.
  bool Recalculated : 1 = false;
  bool AssignsName : 1 = false;
  // The result came with the formula (read from a file): a formula that
  // calls a function the engine does not evaluate keeps it.
  bool HasReadResult : 1 = false;
  uint32_t Chn = 0;
  TCachedFormulaResult CachedResult;
  std::unique_ptr<TFormulaBounds> Bounds;
  // The sheet's chain of formulas (TFormulaCache); not owned.
  TFormulaRecord* Prev = nullptr;
  TFormulaRecord* Next = nullptr;

  // The array formula or data table whose top-left cell this is, and the
  // result while a data table substitutes its inputs; null when none. Few
  // cells have any of them: they share one block, there only while one is.
  TArrayRecord* ArrayRecord() const { return rare_ ? rare_->Array.get() : nullptr; }
  TTableRecord* Table() const { return rare_ ? rare_->Table.get() : nullptr; }
  TWhatIfData* WhatIf() const { return rare_ ? rare_->WhatIf.get() : nullptr; }
  void SetArrayRecord(std::unique_ptr<TArrayRecord> array);
  void SetTable(std::unique_ptr<TTableRecord> table);
  // Gives back the result it replaces.
  std::unique_ptr<TWhatIfData> SetWhatIf(std::unique_ptr<TWhatIfData> whatIf);

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TFormulaRecord>(); }
  uint16_t GetId() const override { return kId; }
  int32_t TotalSizeNoHeaders() const override;
  int32_t TotalSize() const override;
  // The bytes after row, column and XF, then ARRAY, TABLE and STRING.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  // Core error 0: the Pocket Excel writer calls SaveFormulaToPxl.
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;
  bool IsFormula() const override { return true; }
  int32_t GetCellKind() const override { return 6; }
  void ArrangeCopyRange(const TXlsCellRange& range, int32_t row, TSheetInfo* sheetInfo, int32_t colOffset,
                        int32_t rowOffset) override;
  void GetValue(IWorkbookApi* workbook, TCellValue& value) const override;
  // The value with the formula text made through the cell list (sheet names,
  // array spans); values only when onlyValues.
  void GetValueEx(IFormulaCellList* cells, int32_t referenceStyle, bool onlyValues, TCellValue& value) const;
  double GetNumberValue(TCellValueKind& kind, int32_t& error) const override;
  void SaveToXlsx(TOpenXmlWriter& writer, const TXlsxCellContext& context) const override;
  // The Pocket Excel form: the cached value (formulas are not converted).
  void SaveFormulaToPxl(TPxlStream& pxl, int32_t row, TPxlSaveData* saveData, int32_t col, int32_t xf) const;

  // The cached result encoded as the 8 bytes of the record.
  void EncodeCachedResult(uint8_t bytes[8], bool dates1904) const;

  bool GetExpReference(int32_t& row, int32_t& col) const;
  void SetTokens(const TParsedTokenList& tokens, int32_t row, bool isBiff8);
  void SetStringResult(const plat::UString& text);
  void SetCachedResult(const TFormulaValue& value, const TFormulaCalcSettings& settings);
  void StoreCachedResult(const TFormulaValue& value);
  // Calculates the formula (once per calculation); cells is the sheet's
  // cell list, sheet 1-based. While a work list is kept (TCalcNesting) a
  // formula that would start too deep raises TCalcDeferral instead.
  void Recalc(ICellList* cells, IFormulaWorkbook* workbook, int32_t sheet, TCalcFlags flags,
              TCalcState& state, const TFormulaCalcSettings& settings);
  void ResetCalculated();
  void ResetInEvaluation();
  void ClearResult();
  void DropSheetBounds();
  void ArrangeSheetReferences(const TSheetInfo& sheetInfo);
  void MarkReferencedNames(TCoreDeletedRanges& deleted);
  void RenameTable(const plat::UString& oldName, const plat::UString& newName);
  // Rows (rowCount) or columns (colCount) of range inserted (> 0) or deleted
  // (< 0) on sheetInfo.InsSheet; the formula lives on sheet (0-based).
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t sheet, const TSheetInfo& sheetInfo, int32_t colCount,
                          int32_t rowCount);
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t sheet, const TSheetInfo& sheetInfo,
                        int32_t newCol);
  // The result text when the result is a non-empty text.
  bool HasStringResult() const { return CachedResult.IsString() && !CachedResult.Text.empty(); }

 private:
  bool BoundsSkipInsert(const TXlsCellRange& range, int32_t sheet, const TSheetInfo& sheetInfo,
                        bool rows) const;
  void SetFunctionFlags();

  struct TRare {
    std::unique_ptr<TArrayRecord> Array;
    std::unique_ptr<TTableRecord> Table;
    std::unique_ptr<TWhatIfData> WhatIf;
  };
  // Puts value in its slot of the block, which is made when needed and goes
  // when left empty; gives back what the slot held.
  template <typename T>
  std::unique_ptr<T> PutRare(std::unique_ptr<T> TRare::*slot, std::unique_ptr<T> value);
  std::unique_ptr<TRare> rare_;
};

// A SHRFMLA as read: the tokens with relative references, keyed by its
// anchor cell.
struct TSharedFormula {
  int32_t Row = 0, Col = 0;
  std::unique_ptr<TParsedTokenList> Tokens;
  TSharedFormula();
  ~TSharedFormula();
  TSharedFormula(TSharedFormula&&) noexcept;
  TSharedFormula& operator=(TSharedFormula&&) noexcept;
};

class TShrFmlaRecordList {
 public:
  static int64_t Key(int32_t row, int32_t col) { return (static_cast<int64_t>(row) << 32) | static_cast<uint32_t>(col); }
  TSharedFormula* Find(int32_t row, int32_t col);
  // Kept only when no formula has that key.
  void Add(TSharedFormula formula);
  void Clear() { list_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(list_.size()); }

 private:
  std::map<int64_t, TSharedFormula> list_;
};

// What the record dispatcher does with FORMULA, SHRFMLA, ARRAY, TABLE and
// STRING while one sheet is read: the last formula, and the shared formulas.
class TFormulaReadState {
 public:
  TFormulaReadState(IFormulaNameList* names, TFunctionCache& cache) : names_(names), cache_(cache) {}
  // FORMULA: the record, with a shared formula applied when its tExp names a
  // stored one. The caller files it and keeps it alive while the sheet is read.
  std::unique_ptr<TFormulaRecord> ReadFormula(const plat::TBytes& body);
  void SetLastFormula(TFormulaRecord* formula) { last_ = formula; }
  TFormulaRecord* LastFormula() const { return last_; }
  // The others raise message 4 without a formula before them.
  void ReadSharedFormula(const plat::TBytes& body);
  void ReadArray(const plat::TBytes& body, int32_t id);
  void ReadTable(const plat::TBytes& body, int32_t id);
  void ReadString(TStringRecord& record);
  // The sheet ends.
  void Clear() {
    last_ = nullptr;
    shared_.Clear();
  }

 private:
  TFormulaRecord* RequireLast() const;
  IFormulaNameList* names_;
  TFunctionCache& cache_;
  TFormulaRecord* last_ = nullptr;
  TShrFmlaRecordList shared_;
};

}  // namespace dzv
