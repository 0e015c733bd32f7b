/*
 * Declares the tokens that evaluate the lookup and reference functions. TBaseLookupToken holds one
 * Evaluate for VLOOKUP and HLOOKUP and leaves four search hooks to its two subclasses: exact or
 * approximate, over a sheet range or over an array. The subclasses also supply Vertical, which
 * gives the table's orientation. INDEX and OFFSET additionally override EvaluateRef, so a formula
 * can use their result as a reference. ADDRESS additionally overrides EvaluateArgs, which receives
 * its arguments as already evaluated single values. RegisterLookupTokens and
 * UnregisterLookupTokens add and remove the whole group.
 */
#pragma once
// The functions that look values up in ranges and arrays and that compute
// references and positions: VLOOKUP, HLOOKUP, MATCH, LOOKUP, INDEX, OFFSET,
// ROW, COLUMN, ROWS, COLUMNS, AREAS, TRANSPOSE and ADDRESS. INDEX and
// OFFSET can stand where a reference is expected.

#include <cstdint>
#include <span>

#include "engine/core/EvalValues.h"
#include "engine/formulas/FunctionToken.h"

namespace dzv {

// VLOOKUP and HLOOKUP: the table's first column (row) is searched, the
// result comes from a column (row) of the position found. The searches
// return the 1-based row (column) in the sheet, or for arrays the 0-based
// position; -1 when nothing matches. An array's last row stands for the
// rows after it up to rows (a whole column computed down to the row after
// the used ones).
class TBaseLookupToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  // Shared by VLOOKUP and HLOOKUP. The subclasses override only the four searches and Vertical, so
  // any step here that depends on orientation has to ask Vertical() rather than rely on the
  // dynamic type.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;

  // Exact match over the sheet area spanned by the corner addresses first and last. It receives
  // the full calculation context (info, flags, state) because the searched cells are read while
  // calculating.
  virtual int32_t LookupExactInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                     const TFormulaValue& value, const TAddress& first, const TAddress& last) const = 0;
  // The array counterpart of LookupExactInRange: the table comes as a value array, and rows says
  // how far its last row reaches.
  virtual int32_t LookupExactInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                                     int32_t rows) const = 0;
  // Approximate counterpart of LookupExactInRange, taking the same arguments and giving the same
  // -1 for no match.
  virtual int32_t LookupApproxInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                      const TFormulaValue& value, const TAddress& first, const TAddress& last) const = 0;
  // Approximate counterpart of LookupExactInArray, with the same meaning for rows.
  virtual int32_t LookupApproxInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                                      int32_t rows) const = 0;

 protected:
  // VLOOKUP reads rows, HLOOKUP columns.
  virtual bool Vertical() const = 0;
};

// VLOOKUP's concrete token. It is final, so beyond the shared Evaluate its behaviour is just these
// searches plus Vertical returning true.
class TVLookupToken final : public TBaseLookupToken {
 public:
  using TBaseLookupToken::TBaseLookupToken;
  // Each final token overrides CreateCopy to copy itself as its own type; a new function token
  // added to this group needs the same override.
  TTokenPtr CreateCopy() const override;
  int32_t LookupExactInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, const TFormulaValue& value,
                             const TAddress& first, const TAddress& last) const override;
  int32_t LookupExactInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                             int32_t rows) const override;
  int32_t LookupApproxInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, const TFormulaValue& value,
                              const TAddress& first, const TAddress& last) const override;
  int32_t LookupApproxInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                              int32_t rows) const override;

 protected:
  bool Vertical() const override { return true; }
};

// HLOOKUP's concrete token. It mirrors TVLookupToken and differs only in its searches and in
// Vertical returning false.
class THLookupToken final : public TBaseLookupToken {
 public:
  using TBaseLookupToken::TBaseLookupToken;
  TTokenPtr CreateCopy() const override;
  int32_t LookupExactInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, const TFormulaValue& value,
                             const TAddress& first, const TAddress& last) const override;
  int32_t LookupExactInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                             int32_t rows) const override;
  int32_t LookupApproxInRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, const TFormulaValue& value,
                              const TAddress& first, const TAddress& last) const override;
  int32_t LookupApproxInArray(const TFormulaValue& value, const TFormulaValueArray2& table,
                              int32_t rows) const override;

 protected:
  bool Vertical() const override { return false; }
};

// MATCH has its own Evaluate and derives straight from TBaseFunctionToken, so it does not use the
// VLOOKUP/HLOOKUP search hooks.
class TMatchToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

// LOOKUP likewise derives from TBaseFunctionToken, outside the TBaseLookupToken hierarchy.
class TLookupToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

// ROW, COLUMN, ROWS, COLUMNS and AREAS override only CreateCopy and Evaluate; none of them has a
// reference-returning entry point.
class TRowToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TColToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TRowsToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TColumnsToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

class TAreasToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

// TRANSPOSE overrides only Evaluate, so unlike INDEX and OFFSET it has no EvaluateRef of its own.
class TTransposeToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};


// INDEX overrides both Evaluate and EvaluateRef. The private EvaluateIndex takes an asReference
// flag, so the two entry points can share one body and differ in what they hand back.
class TIndexToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;

 private:
  // Takes the aggregate that Evaluate receives, although EvaluateRef has none to pass on.
  TFormulaValue EvaluateIndex(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                              const TBaseAggregate* aggregate, bool asReference) const;
};

// OFFSET, like INDEX, overrides EvaluateRef so its result can stand where a reference is expected.
class TOffsetToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TFormulaValue EvaluateRef(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                            TCalcState& state) const override;
};

class TAddressToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // Unlike Evaluate, this gets its arguments already reduced to single values in a span, and needs
  // only the workbook info rather than the token list or the calculation state.
  TFormulaValue EvaluateArgs(TWorkbookInfo& info, std::span<const TSingleFormulaValue> values) const override;
};

namespace functions {
// Adds this group's tokens to the function token registry; UnregisterLookupTokens takes them out
// again.
void RegisterLookupTokens();
void UnregisterLookupTokens();
}  // namespace functions

}  // namespace dzv
