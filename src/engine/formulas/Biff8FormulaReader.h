#pragma once
// BIFF8 formula bytes (ptg tokens in reverse Polish order, then the extra
// data of array constants and memory areas) to a parsed token list. Jump
// offsets of the bytes become token indexes.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaNameList;
class IFormulaReferences;
class TFunctionCache;
class TParsedTokenList;
class TParsedTokenListBuilder;
struct TSingleFormulaValue;

// Byte position of a token -> its index in the list being built.
class TTokenOffset {
 public:
  // A position already recorded raises the dictionary's duplicate-key error.
  void Add(int32_t position, int32_t index);
  // A position that starts no token raises xls message 4.
  int32_t GetTokenIndex(int32_t position) const;
  // Every index above the removed one moves down by one.
  void RemoveToken(int32_t index);
  const std::unordered_map<int32_t, int32_t>& Positions() const { return offsets_; }

 private:
  std::unordered_map<int32_t, int32_t> offsets_;
};

class TFormulaConvertBiff8ToInternal {
 public:
  // 3-D references are read as their relative (N) forms: shared formulas,
  // names, conditional formats, data validation.
  bool RelativeRefs = false;
  // tTbl is kept as in an object link formula.
  bool TableAsObject = false;
  // The workbook's cache: function, space and array tokens come from it.
  TFunctionCache* Cache = nullptr;
  // Set by reading: the formula calls SUBTOTAL, or AGGREGATE through "_xlfn.".
  bool UsesSubtotal = false;
  bool UsesAggregate = false;
  // When set, a formula the engine cannot read is kept as its bytes (the
  // expression and everything after it as extra data), one constant of
  // this value (KeptBiff8Formula.h), instead of failing.
  const TSingleFormulaValue* KeepUnreadableAs = nullptr;
  // The defined name whose formula is read: a formula that cannot be read
  // raises xls message 9 naming it instead of message 8.
  const plat::UString* NameText = nullptr;

  void InitTokenReadContext();
  // 3-D references to sheets of this workbook are read as 2-D references.
  void SetReferences(IFormulaReferences* references) { references_ = references; }

  // Reads the length bytes of expression at start of data; the extra data
  // follows them. row and col (0-based, -1 for none) name the cell in
  // messages. A formula the engine cannot read is kept (KeepUnreadableAs),
  // or raises xls message 8, or, when the names' workbook recovers, is an
  // empty list (a trace entry reports it). Malformed bytes raise xls message 4 or a range error.
  std::unique_ptr<TParsedTokenList> Convert(IFormulaNameList* names, int32_t row, int32_t col,
                                            std::span<const uint8_t> data, int32_t start, int32_t length);

 private:
  class TReader;
  IFormulaReferences* references_ = nullptr;
};

// For callers with a context of their own.
std::unique_ptr<TParsedTokenList> ConvertBiff8ToTokens(TFormulaConvertBiff8ToInternal& context,
                                                       IFormulaNameList* names, int32_t row, int32_t col,
                                                       TFunctionCache& cache, bool relativeRefs,
                                                       std::span<const uint8_t> data, int32_t start, int32_t length);

}  // namespace dzv
