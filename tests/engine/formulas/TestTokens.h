#pragma once
// Tokens of the formula tests: constants, operators and tokens that raise,
// built on the token base as the function evaluators will be.

#include <functional>

#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzvtest {

using dzv::TBaseAggregate;
using dzv::TCalcFlags;
using dzv::TCalcState;
using dzv::TFormulaValue;
using dzv::TParsedTokenList;
using dzv::TTokenPtr;
using dzv::TWorkbookInfo;

inline int liveTokens = 0;

class TNumToken : public dzv::TBaseParsedToken {
 public:
  explicit TNumToken(double v) : value(v) { ++liveTokens; }
  ~TNumToken() override { --liveTokens; }
  double value;
  int32_t GetId() const override { return 0x1F; }
  TTokenPtr CreateCopy() const override { return dzv::MakeToken<TNumToken>(value); }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return TFormulaValue::FromDouble(value);
  }
  bool SameToken(const dzv::TBaseParsedToken* other) const override {
    ++sameTokenCalls;
    return SameClass(other) && static_cast<const TNumToken*>(other)->value == value;
  }
  static inline int sameTokenCalls = 0;
};

// Operators share one instance, as the real ones do.
class TOpToken : public dzv::TBaseParsedToken {
 public:
  // Unary minus (1 operand) or subtraction left - right (2 operands).
  explicit TOpToken(int32_t argCount) : TBaseParsedToken(argCount) {}
  int32_t GetId() const override { return ArgCount == 1 ? 0x13 : 0x04; }
  TTokenPtr CreateCopy() const override { return dzv::MakeToken<TOpToken>(ArgCount); }
  TTokenPtr Clone() const override { return TTokenPtr(const_cast<TOpToken*>(this)); }
  bool IsShared() const override { return true; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    const TFormulaValue right = list.EvalArg(info, flags, state);
    if (ArgCount == 1) return right.IsError() ? right : TFormulaValue::FromDouble(-right.GetAsNumber());
    const TFormulaValue left = list.EvalArg(info, flags, state);
    if (left.IsError()) return left;
    if (right.IsError()) return right;
    return TFormulaValue::FromDouble(left.GetAsNumber() - right.GetAsNumber());
  }
};

// Runs an action when evaluated: raising, or evaluating another formula as
// a cell read would.
class TActionToken : public dzv::TBaseParsedToken {
 public:
  explicit TActionToken(std::function<TFormulaValue()> action) : action_(std::move(action)) {}
  int32_t GetId() const override { return 0x1F; }
  TTokenPtr CreateCopy() const override { return dzv::MakeToken<TActionToken>(action_); }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return action_();
  }

 private:
  std::function<TFormulaValue()> action_;
};

}  // namespace dzvtest
