#pragma once
// The functions that describe one set of numbers: standard deviations and
// variances, AVEDEV, DEVSQ, KURT, SKEW, GEOMEAN, HARMEAN, MEDIAN, MODE,
// LARGE, SMALL, the percentiles and quartiles, RANK and PERCENTRANK. The
// routines below also serve SUBTOTAL and AGGREGATE, which pass the number
// of arguments they aggregate; the arguments before those stay unevaluated.

#include <cstdint>

#include "engine/core/FormulaValue.h"
#include "engine/formulas/CalcFlags.h"

namespace dzv {

class TCalcState;
class TParsedTokenList;
class TRangeParsedToken;
class TWorkbookInfo;

// The standard deviation of count arguments; degreesOfFreedom 1 for the
// sample, 0 for the population.
TFormulaValue StdDevOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                int32_t count, bool includeText, int32_t degreesOfFreedom);
// The variance; walker's count and average walk gives the mean (its
// argument count less its leading arguments are the ones aggregated).
TFormulaValue VarianceOfArguments(const TRangeParsedToken& walker, TParsedTokenList& list, TWorkbookInfo& info,
                                  TCalcFlags flags, TCalcState& state, int32_t count, bool includeText,
                                  int32_t degreesOfFreedom);
TFormulaValue MedianOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                int32_t count);
TFormulaValue ModeOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                              int32_t count);
// These two read exactly two arguments: the numbers and k.
TFormulaValue SmallLargeOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    bool largest);
TFormulaValue PercentileOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                    TCalcState& state, bool quartile, bool exclusive);

namespace functions {
void RegisterStatTokens();
void UnregisterStatTokens();
}  // namespace functions

}  // namespace dzv
