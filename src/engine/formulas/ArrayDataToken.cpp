/*
 * Evaluates, copies and compares array constants. Copies made for another cache or another class
 * identifier go through Register, which hands ownership to a TFunctionCache and leaves the caller
 * the raw pointer. Evaluate routes the data through the aggregate it is given, or the default one.
 */
#include "engine/formulas/ArrayDataToken.h"

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/FunctionCache.h"

namespace dzv {
namespace {

// Takes a token that is a TArrayDataToken (it comes from CreateCopy or MakeToken of that type),
// moves its ownership into the cache and returns the pointer the cache now owns.
TArrayDataToken* Register(TTokenPtr copy, TFunctionCache& cache) {
  std::unique_ptr<TArrayDataToken> owned(static_cast<TArrayDataToken*>(copy.release()));
  TArrayDataToken* token = owned.get();
  cache.AddArrayToken(std::move(owned));
  return token;
}

}  // namespace

TFormulaValue TArrayDataToken::Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState& state,
                                        const TBaseAggregate* aggregate) const {
  if (!Data || Data->empty()) return TFormulaValue::FromError(ErrValue);
  // With no aggregate from the caller, the default one decides whether the result stays an array.
  const TBaseAggregate& agg = aggregate ? *aggregate : DefaultAggregate();
  // An aggregate that returns arrays gets the data through FormulaArrayCopy; any other has
  // AggregateArray read the shared data itself, with the calc state.
  if (agg.ReturnsArray()) return agg.AggArray(FormulaArrayCopy(Data));
  return AggregateArray(agg, Data, state);
}

TTokenPtr TArrayDataToken::CloneWithCache(TFunctionCache& cache) const {
  return TTokenPtr(Register(CreateCopy(), cache));
}

TBaseParsedToken* TArrayDataToken::ChangeTokenClass(int32_t newId, TFunctionCache* cache) {
  // The same identifier needs no cache. Any other does, because the new constant must be owned
  // there.
  if (newId == Id) return this;
  if (!cache) DzvRaiseCoreError(0);
  return Register(MakeToken<TArrayDataToken>(newId, Data), *cache);
}

bool TArrayDataToken::SameToken(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TArrayDataToken*>(other);
  const int32_t rows = Data ? static_cast<int32_t>(Data->size()) : 0;
  const int32_t otherRows = o->Data ? static_cast<int32_t>(o->Data->size()) : 0;
  if (rows != otherRows) return false;
  // Two constants without rows are equal; past this point both have at least one row.
  if (rows == 0) return true;
  // Only the first row's width is checked here; the loop checks every row, so rows of 2 and 1
  // elements differ from rows of 2 and 2.
  if ((*Data)[0].size() != (*o->Data)[0].size()) return false;
  for (size_t r = 0; r < Data->size(); ++r) {
    const auto& a = (*Data)[r];
    const auto& b = (*o->Data)[r];
    if (a.size() != b.size()) return false;
    for (size_t c = 0; c < a.size(); ++c)
      if (!a[c].Equals(b[c])) return false;
  }
  return true;
}

}  // namespace dzv
