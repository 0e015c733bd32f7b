#pragma once
// The cell references of an xlsx chart: one formula record per c:f, held as
// parsed tokens with the bounds of the cells it reached when last adjusted,
// the reference records that pair it with the file's cached values, and the
// seven operations that keep chart formulas in step with the workbook.

#include <cstdint>
#include <memory>

#include "engine/containers/FutureStorage.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TFunctionCache;
class TParsedTokenList;
class TXlsxChartFormulaRecord;
class TXlsxChartStrData;
class TXlsxChartNumData;
class TXlsxChartMultiLvlStrData;
struct TFormulaBounds;
struct TSheetInfo;
struct TXlsCellRange;

// One of the seven formula operations with its arguments, run over every
// formula below a record; HasExternRefs leaves its answer in Result.
struct TChartFormulaOperation {
  enum class TKind { InsertRange, MoveRange, CopyRange, CopySheet, RenameTable, ClearBoundsToExternalSheets,
                     HasExternRefs };
  TKind Kind = TKind::HasExternRefs;
  const TXlsCellRange* CellRange = nullptr;
  int32_t RowCount = 0, ColCount = 0;
  int32_t NewRow = 0, NewCol = 0;
  int32_t RowOffset = 0, ColOffset = 0;
  const TSheetInfo* SheetInfo = nullptr;
  const plat::UString* OldName = nullptr;
  const plat::UString* NewName = nullptr;
  bool Result = false;

  void Apply(TXlsxChartFormulaRecord& formula);
};

// The seven operations by name, for a record class T that runs an operation
// over its formulas with RunFormulaOperation.
template <typename T>
class TXlsxChartFormulaOps {
 public:
  // Rows and columns were inserted in cellRange (deleted with negative counts).
  void ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t aRowCount, int32_t aColCount,
                          const TSheetInfo& sheetInfo) {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::InsertRange};
    op.CellRange = &cellRange;
    op.RowCount = aRowCount;
    op.ColCount = aColCount;
    op.SheetInfo = &sheetInfo;
    Run(op);
  }
  // The cells of cellRange moved so that its top left cell is at newRow, newCol.
  void ArrangeMoveRange(const TXlsCellRange& cellRange, int32_t newRow, int32_t newCol, const TSheetInfo& sheetInfo) {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::MoveRange};
    op.CellRange = &cellRange;
    op.NewRow = newRow;
    op.NewCol = newCol;
    op.SheetInfo = &sheetInfo;
    Run(op);
  }
  // The chart was copied with cells by the offsets.
  void ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::CopyRange};
    op.RowOffset = rowOffset;
    op.ColOffset = colOffset;
    op.SheetInfo = &sheetInfo;
    Run(op);
  }
  // The sheet that holds the chart was copied.
  void ArrangeCopySheet(const TSheetInfo& sheetInfo) {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::CopySheet};
    op.SheetInfo = &sheetInfo;
    Run(op);
  }
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::RenameTable};
    op.OldName = &oldName;
    op.NewName = &newName;
    Run(op);
  }
  void ClearBoundsToExternalSheets() {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::ClearBoundsToExternalSheets};
    Run(op);
  }
  // Whether a formula holds a 3-D reference, a 3-D area or an external name.
  bool HasExternRefs() const {
    TChartFormulaOperation op{TChartFormulaOperation::TKind::HasExternRefs};
    // Asking changes nothing.
    const_cast<TXlsxChartFormulaOps*>(this)->Run(op);
    return op.Result;
  }

 private:
  void Run(TChartFormulaOperation& op) { static_cast<T*>(this)->RunFormulaOperation(op); }
};

// One c:f: tokens only, never text. A formula the parser rejected has no
// tokens, and every operation leaves it alone.
class TXlsxChartFormulaRecord final : public TDudoZovObject {
 public:
  TXlsxChartFormulaRecord();
  explicit TXlsxChartFormulaRecord(std::unique_ptr<TParsedTokenList> tokens);
  ~TXlsxChartFormulaRecord() override;

  std::unique_ptr<TParsedTokenList> Tokens;
  // Null while nothing is cached.
  std::unique_ptr<TFormulaBounds> Bounds;

  bool HasTokens() const;
  // With cloneFormulas the tokens that live in a function cache come from
  // functionCache. The copy has no bounds.
  std::unique_ptr<TXlsxChartFormulaRecord> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;

  // A token the adjusters refuse is xls message 28 with its id.
  void ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t aRowCount, int32_t aColCount,
                          const TSheetInfo& sheetInfo);
  void ArrangeMoveRange(const TXlsCellRange& cellRange, int32_t newRow, int32_t newCol, const TSheetInfo& sheetInfo);
  void ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo);
  void ArrangeCopySheet(const TSheetInfo& sheetInfo);
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName);
  // Drops the bounds when they name sheets, whose numbers may have changed.
  void ClearBoundsToExternalSheets();
  bool HasExternRefs() const;

 private:
  void InsertionStep(const TXlsCellRange& cellRange, int32_t aRowCount, int32_t aColCount, int32_t copyRowOffset,
                     int32_t copyColOffset, const TSheetInfo& sheetInfo);
};

// Base of the reference records: a formula (none for a literal) and the
// element's kept XML.
class TXlsxChartRef : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartRef> {
 public:
  TXlsxChartRef();
  ~TXlsxChartRef() override;
  std::unique_ptr<TXlsxChartFormulaRecord> Formula;
  std::unique_ptr<TFutureStorage> ExtLst;

  virtual std::unique_ptr<TXlsxChartRef> Clone(bool cloneFormulas, TFunctionCache* functionCache) const = 0;
  void CopyTo(TXlsxChartRef& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// c:strRef, and the holder of c:strLit (no formula).
class TXlsxChartStrRef final : public TXlsxChartRef {
 public:
  TXlsxChartStrRef();
  ~TXlsxChartStrRef() override;
  std::unique_ptr<TXlsxChartStrData> StrCache;
  std::unique_ptr<TXlsxChartRef> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartStrRef> CloneStrRef(bool cloneFormulas, TFunctionCache* functionCache) const;
};

// c:numRef, and the holder of c:numLit (no formula).
class TXlsxChartNumRef final : public TXlsxChartRef {
 public:
  TXlsxChartNumRef();
  ~TXlsxChartNumRef() override;
  std::unique_ptr<TXlsxChartNumData> NumCache;
  std::unique_ptr<TXlsxChartRef> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartNumRef> CloneNumRef(bool cloneFormulas, TFunctionCache* functionCache) const;
};

// c:multiLvlStrRef.
class TXlsxChartMultiLvlStrRef final : public TXlsxChartRef {
 public:
  TXlsxChartMultiLvlStrRef();
  ~TXlsxChartMultiLvlStrRef() override;
  std::unique_ptr<TXlsxChartMultiLvlStrData> MultiLvlStrCache;
  std::unique_ptr<TXlsxChartRef> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

// A deep copy of a possibly absent record with its Clone(cloneFormulas,
// functionCache).
template <typename T>
auto CloneOrNull(const std::unique_ptr<T>& record, bool cloneFormulas, TFunctionCache* functionCache)
    -> decltype(record->Clone(cloneFormulas, functionCache)) {
  return record ? record->Clone(cloneFormulas, functionCache) : nullptr;
}

// Clone(cloneFormulas, functionCache) of every item of source appended to
// dest in order, with the source's capacity; a null item stays null.
template <typename T>
void CloneOwnedList(const TFVList<T>& source, TFVList<T>& dest, bool cloneFormulas, TFunctionCache* functionCache) {
  dest.SetCapacity(source.GetCapacity());
  for (int32_t i = 0; i < source.Count(); ++i) {
    const T* item = source.GetItem(i);
    dest.Add(item ? item->Clone(cloneFormulas, functionCache) : nullptr);
  }
}

}  // namespace dzv
