#pragma once
// The front doors through which the record model reads and writes the
// formulas of its records in BIFF8 form.

#include <cstdint>
#include <memory>
#include <span>

namespace dzv {

class IAdjustReferences;
class IDataStream;
class IFormulaNameList;
class TCoreDeletedRanges;
struct TFormulaBounds;
struct TSheetInfo;
struct TXlsCellRange;
struct TSingleFormulaValue;
class TFunctionCache;
class TParsedTokenList;

class TTokenManipulator {
 public:
  // row and col (0-based, -1 for none) name the cell in messages; with
  // keepUnreadableAs a formula that cannot be read is kept as its bytes.
  static std::unique_ptr<TParsedTokenList> CreateTokensFromBiff8(IFormulaNameList* names, int32_t row, int32_t col,
                                                                 TFunctionCache& cache, bool relativeRefs,
                                                                 std::span<const uint8_t> data, int32_t start,
                                                                 int32_t length, bool& usesAggregate,
                                                                 bool& usesSubtotal,
                                                                 const TSingleFormulaValue* keepUnreadableAs = nullptr);
  // An object link formula: tTbl is kept as such.
  static std::unique_ptr<TParsedTokenList> CreateObjTokensFromBiff8(IFormulaNameList* names, int32_t row, int32_t col,
                                                                    TFunctionCache& cache,
                                                                    std::span<const uint8_t> data, int32_t start,
                                                                    int32_t length);
  // Expression and extra data, encoded without names. A list parsed from
  // more than 1024 characters raises core error 10.
  static int32_t GetBiff8FormulaSize(const TParsedTokenList& tokens, int32_t formulaKind);
  // With writeSize the expression's size comes first, as 16 bits.
  static void WriteBiff8Formula(IFormulaNameList* names, IDataStream& writer, int32_t formulaKind, bool writeSize,
                                const TParsedTokenList& tokens);

  // Cells of cellRange (0-based) were inserted (multipliers > 0), deleted
  // (< 0) or the formula was copied by the offsets. formulaRow and formulaCol
  // are the formula's cell, -1 when it belongs to no cell; bounds may be null.
  static void ArrangeInsertRange(TParsedTokenList& tokens, const TXlsCellRange& cellRange, int32_t formulaRow,
                                 TFormulaBounds* bounds, bool keepAbsolute, const TSheetInfo& sheetInfo,
                                 int32_t copyColOffset, int32_t copyRowOffset, int32_t colMult, int32_t rowMult,
                                 int32_t formulaCol);
  // The block sourceRange moved to (newRow, newCol).
  static void ArrangeMoveRange(TParsedTokenList& tokens, const TXlsCellRange& sourceRange, int32_t formulaRow,
                               TFormulaBounds* bounds, const TSheetInfo& sheetInfo, int32_t newCol, int32_t newRow,
                               int32_t formulaCol);
  // Whole sheets were copied: names, 3-D references, tables and future
  // function names are carried over to the destination; no cell moves.
  static void ArrangeSheetReferences(TParsedTokenList& tokens, const TSheetInfo& sheetInfo);
  // Marks the names the formula uses, or, with deleted.Update, renumbers
  // them after the unused ones were deleted.
  static void MarkReferencedNames(TParsedTokenList& tokens, TCoreDeletedRanges& deleted);
  static bool Has3dReferences(const TParsedTokenList& tokens, bool withNames);
  static bool HasExternalReferences(const TParsedTokenList& tokens, IAdjustReferences& references);
  // Relative references of a shared formula become ordinary ones for (row, col).
  static void ConvertNTokens(TParsedTokenList& tokens, int32_t row, int32_t col, int32_t formatKind);
  static void OffsetNTokens(TParsedTokenList& tokens, int32_t rowOffset, int32_t colOffset, int32_t formatKind);
};

}  // namespace dzv
