#pragma once
// The financial worksheet functions: depreciation, the time value of money
// and returns over cash flows. The annuity routines and the root finder of
// the internal rate of return are shared with the analysis functions.

#include <optional>
#include <span>

#include "engine/core/FormulaValue.h"

namespace dzv {

// The annuity formulas; begin tells payments at the start of each period.
// A result that is not finite stands for an invalid operation.
long double PvCore(long double rate, long double nper, long double pmt, long double fv, bool begin);
long double FvCore(long double rate, long double nper, long double pmt, long double pv, bool begin);
long double PmtCore(long double rate, long double nper, long double pv, long double fv, bool begin);
long double IpmtCore(long double rate, long double per, long double nper, long double pv, long double fv, bool begin);
long double PpmtCore(long double rate, long double per, long double nper, long double pv, long double fv, bool begin);

// The rate at which the flows (at the given day serials, or one period
// apart without them) are worth 0, from the guess; #NUM! or #DIV/0! when
// the secant search does not get there.
TFormulaValue SolveIrr(std::span<const double> values, std::optional<std::span<const double>> dates, double guess);

namespace functions {
void RegisterFinancialTokens();
void UnregisterFinancialTokens();
}  // namespace functions

}  // namespace dzv
