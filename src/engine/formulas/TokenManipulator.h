#pragma once
// The front doors through which the record model reads and writes the
// formulas of its records in BIFF8 form.

#include <cstdint>
#include <memory>
#include <span>

namespace dzv {

class IDataStream;
class IFormulaNameList;
class TFunctionCache;
class TParsedTokenList;

class TTokenManipulator {
 public:
  // row and col (0-based, -1 for none) name the cell in messages.
  static std::unique_ptr<TParsedTokenList> CreateTokensFromBiff8(IFormulaNameList* names, int32_t row, int32_t col,
                                                                 TFunctionCache& cache, bool relativeRefs,
                                                                 std::span<const uint8_t> data, int32_t start,
                                                                 int32_t length, bool& usesAggregate,
                                                                 bool& usesSubtotal);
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
};

}  // namespace dzv
