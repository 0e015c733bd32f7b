#pragma once
// The base families of worksheet function tokens: functions of one number,
// of one text and of several numbers, applied element by element when an
// argument is an array, and the base of the statistics functions.

#include <cstdint>
#include <span>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/functions/TokenMakers.h"
#include "platform/rtl/Exception.h"

namespace dzv {

// The only element of a 1 x 1 array, any other value unchanged.
TFormulaValue CollapseSingleElementArray(TFormulaValue value);
// Runs one element's computation, mapping what it raises: engine errors
// #N/A, overflow, division by zero and conversion errors #NUM!, others #N/A.
template <typename F>
TSingleFormulaValue ComputeElement(F&& compute) {
  try {
    return FiniteResult(compute()).GetSingleValue();
  } catch (const EDudoZovException&) {
    return TSingleFormulaValue::FromError(ErrNA);
  } catch (const plat::EOverflow&) {
    return TSingleFormulaValue::FromError(ErrNum);
  } catch (const plat::EZeroDivide&) {
    return TSingleFormulaValue::FromError(ErrNum);
  } catch (const plat::EConvertError&) {
    return TSingleFormulaValue::FromError(ErrNum);
  } catch (const plat::Exception&) {
    return TSingleFormulaValue::FromError(ErrNA);
  }
}

class TOneDoubleArgToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The result of one number; dates1904 tells the date system.
  virtual TFormulaValue Compute(double x, bool dates1904) const = 0;
};

class TOneStringArgToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  virtual TFormulaValue Compute(const plat::UString& text, bool dates1904) const = 0;
};

// Arguments arrive in call order reversed: args[0] is the last argument of
// the call, args[ArgCount - 1] the first.
class TNDoubleArgToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // Fills the defaults of optional arguments before any is fetched.
  virtual void SetDefaults(std::span<double> /*args*/) const {}
  virtual TFormulaValue Compute(std::span<const double> args, bool dates1904) const = 0;
};

// Sets the state's inside-range-function flag while a function walks its
// ranges and restores it afterwards, also when an exception passes.
class TInsideRangeFunction {
 public:
  explicit TInsideRangeFunction(TCalcState& state) : state_(state), saved_(state.InsideRangeFunction) {
    state_.InsideRangeFunction = true;
  }
  ~TInsideRangeFunction() { state_.InsideRangeFunction = saved_; }
  TInsideRangeFunction(const TInsideRangeFunction&) = delete;
  TInsideRangeFunction& operator=(const TInsideRangeFunction&) = delete;

 private:
  TCalcState& state_;
  bool saved_;
};

// The base of the statistics functions; their shared routines live with them.
class TStatToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
};

}  // namespace dzv
