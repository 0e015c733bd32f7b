#pragma once
// An array constant of a formula ({1,2;3,4}). Its data never changes after
// creation, so the constant is shared: the workbook's function cache keeps
// it, and lists hold it without owning it.

#include <cstdint>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/ParsedToken.h"

namespace dzv {

class TArrayDataToken final : public TBaseParsedToken {
 public:
  TArrayDataToken(int32_t id, TFormulaValueArray2 data) : TBaseParsedToken(0), Id(id), Data(std::move(data)) {}
  // 0x20, 0x40 or 0x60: tArray with its class.
  const int32_t Id;
  // Rows of columns, shared by every copy.
  const TFormulaValueArray2 Data;

  TTokenPtr CreateCopy() const override { return MakeToken<TArrayDataToken>(Id, Data); }
  int32_t GetId() const override { return Id; }
  // An empty constant is #VALUE!; otherwise a copy of the data, so that
  // changes to the result never reach the constant.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TArrayDataToken*>(this)); }
  // A copy registered in the target cache.
  TTokenPtr CloneWithCache(TFunctionCache& cache) const override;
  bool IsCached() const override { return true; }
  bool IsShared() const override { return true; }
  // Another identifier gives a new constant with the same data, registered
  // in the cache (core error 0 without one).
  TBaseParsedToken* ChangeTokenClass(int32_t newId, TFunctionCache* cache) override;
  // Same size (columns counted on the first row) and equal elements.
  bool SameToken(const TBaseParsedToken* other) const override;
};

}  // namespace dzv
