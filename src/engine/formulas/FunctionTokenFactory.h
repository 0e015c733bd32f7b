#pragma once
// Where producers of formulas get their operator and function tokens. The
// evaluators of worksheet functions belong to the calculator, which fills
// the registry by function id at start-up; an id without an entry gets a
// TUnsupportedFunction, and INDIRECT (148) is registered here.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/formulas/FunctionToken.h"

namespace dzv {

class TFunctionCache;

// The shared operator of a token id (3-14, 18-20); any other id gives a new
// TUnsupportedToken of two operands for that id.
TTokenPtr GetOperatorToken(int32_t id);

// Makes the evaluator token of one function: (argument count, token id,
// source); the token registers itself in the source's cache.
using TFunctionTokenMaker = std::function<TTokenPtr(int32_t argCount, int32_t tokenId, const TFunctionTokenSource&)>;

// Registers the maker of a function id; fixedArgCount >= 0 builds every call
// with that many arguments whatever it passes (HYPGEOMDIST is built with 4).
// Registration happens at start-up, before formulas are made.
void RegisterFunctionTokenMaker(int32_t functionId, TFunctionTokenMaker maker, int32_t fixedArgCount = -1);
void UnregisterFunctionTokenMaker(int32_t functionId);

// The cache's token for (function id, token id, argument count), made by the
// function's maker when missing. Without a cache every call makes a token
// that the caller must hand to a cache.
TBaseFunctionToken* GetFunctionToken(int32_t tokenId, const TCellFunctionData& data, int32_t argCount,
                                     TFunctionCache& cache);

// A token of the function's maker that belongs to no cache: the caller
// owns it (a shared token kept by another shared token).
std::unique_ptr<TBaseFunctionToken> MakeFunctionTokenWithoutCache(int32_t tokenId, const TCellFunctionData& data,
                                                                  int32_t argCount);

// A function the engine knows but does not evaluate: reported to the
// workbook (kind 1 with its name) and #N/A; its arguments are passed over.
class TUnsupportedFunction final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override;
  TTokenKind TokenKind() const override { return TTokenKind::UnsupportedFunction; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
};

namespace formulas {
void InitializeFunctionTokenMakers();
void FinalizeFunctionTokenMakers();
}  // namespace formulas

}  // namespace dzv
