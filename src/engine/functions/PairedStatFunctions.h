#pragma once
// The functions that combine two or more arrays element by element: the
// SUMPRODUCT family (SUMPRODUCT, SUMXMY2, SUMX2MY2, SUMX2PY2, the
// regression statistics and CHITEST), CORREL and COVAR over paired arrays,
// FISHER and FISHERINV, and FREQUENCY.

#include <cstdint>
#include <vector>

#include "engine/functions/FunctionFrame.h"

namespace dzv {

// The element state of one evaluation of the SUMPRODUCT family: the
// accumulator, the elements left out, and (for the regression statistics)
// the values of the first argument processed. Rows x Cols is the shape;
// the arrays may hold fewer elements, those past them being left out.
struct TSumProductElements {
  int32_t Rows = 0, Cols = 0;
  bool Started = false;
  std::vector<double> Acc;
  std::vector<uint8_t> Skip;
  std::vector<double> First;
};

// Arguments are processed last first: Transform gives the value stored for
// an element of the first argument processed, Combine the new accumulator
// element from an element x of a later argument. With PairByCount the
// arguments need the same number of elements (else #N/A), without it the
// same rows and columns (else #VALUE!).
class TBaseSumProductToken : public TBaseFunctionToken {
 public:
  TBaseSumProductToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool pairByCount)
      : TBaseFunctionToken(argCount, tokenId, source), PairByCount(pairByCount) {}
  const bool PairByCount;
  virtual double Transform(double x) const { return x; }
  virtual double Combine(double x, double acc) const = 0;
  // Whether the first argument's values are kept apart (regression).
  virtual bool KeepsFirst() const { return false; }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override;
  // The result from the folded elements; the default sums them.
  virtual TFormulaValue Result(const TSumProductElements& e) const;
  // Folds every argument into e: an empty value, or the error to stop on.
  TFormulaValue EvaluateSumProductArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                            TCalcState& state, TSumProductElements& e) const;
};

// The sum of the elements not left out, in reading order.
double SumOfElements(const TSumProductElements& e);

namespace functions {
void RegisterPairedStatTokens();
void UnregisterPairedStatTokens();
}  // namespace functions

}  // namespace dzv
