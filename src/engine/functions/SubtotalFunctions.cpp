/*
 * SUBTOTAL and AGGREGATE tokens read their leading function-number and option arguments, build a
 * cloned evaluation state whose flags say which hidden rows, error values and nested subtotals to
 * leave out, and hand the remaining arguments to Dispatch. Dispatch maps the function number to
 * the count, fold, deviation, variance, median, mode, k-th and percentile routines. The token list
 * is read with a cursor that meets the aggregated arguments first and the leading ones after them.
 * So each Evaluate skips forward to the numbers, notes where its arguments end, rewinds to
 * aggregate, and finally leaves the cursor past its arguments. Only the Circular flag is copied
 * back from the clone.
 */
#include "engine/functions/SubtotalFunctions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/RangeAggregates.h"
#include "engine/functions/StatFunctions.h"

namespace dzv {
namespace {

// Function id under which the TSubTotalToken maker is registered and removed; kAggregateId plays
// the same part for TAggregateToken.
constexpr int32_t kSubtotalId = 344;
constexpr int32_t kAggregateId = 515;

// The leading argument before the cursor as a 32-bit integer; an error
// value or a failed conversion is the status.
TFormulaValue LeadingNumber(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            int32_t& number) {
  // Callers test the returned status with IsEmpty(): an empty value means number holds the
  // converted integer.
  const TFormulaValue v = list.EvalArg(info, flags, state);
  if (v.IsError()) return v;
  int32_t error = 0;
  if (!TryValueToInt(v, number, error)) return Error(error);
  return TFormulaValue();
}

// Moves the cursor before count arguments; false when one is missing.
bool SkipArgumentsChecked(TParsedTokenList& list, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!list.SkipArg()) return false;
  return true;
}

}  // namespace

// Folds one number into acc for the MAX, MIN, SUM and PRODUCT walks; an aggregate that is not a
// TRangeAggregate, or any other fold kind, leaves acc unchanged. first makes x the start value for
// MAX, MIN and PRODUCT, while SUM always adds to acc as given.
void TBaseAggregateToken::Accumulate(double& acc, bool first, const TBaseAggregate& aggregate, double x) const {
  const auto* folding = dynamic_cast<const TRangeAggregate*>(&aggregate);
  if (!folding) return;
  switch (folding->Kind) {
    case TFoldKind::Max:
      // With acc 3 and x 5, !(3 >= 5) holds and acc becomes 5; written as a negation, a NaN acc is
      // replaced by the next x and a NaN x replaces acc.
      if (first || !(acc >= x)) acc = x;
      break;
    case TFoldKind::Min:
      // Either side being NaN also replaces acc, so a NaN met in the middle is dropped at the next
      // number while a NaN in last place stays.
      if (first || acc > x || std::isnan(acc) || std::isnan(x)) acc = x;
      break;
    case TFoldKind::Sum: acc += x; break;
    case TFoldKind::Product: acc = first ? x : acc * x; break;
    default: break;
  }
}

// The walker's default aggregate is SUM's.
const TRangeAggregate& TBaseAggregateToken::Aggregate() const { return SumAggregate(); }

TFormulaValue TBaseAggregateToken::Dispatch(int32_t number, TParsedTokenList& list, TWorkbookInfo& info,
                                            TCalcFlags flags, TCalcState& state) const {
  // count is the number of aggregated arguments: AGGREGATE(14, 6, A1:A10, 2) has ArgCount 4 and
  // LeadingArgs 2, so count is 2.
  const int32_t count = std::max(ArgCount - LeadingArgs, 0);
  // The functions of a reference and k read exactly two arguments.
  if (number >= 14 && number <= 19 && count != 2) return Error(ErrValue);
  switch (number) {
    case 1: return CountWalk(list, info, flags, state, AverageAggregate(false), true);
    case 2: return CountWalk(list, info, flags, state, CountAggregate(), false);
    case 3: return CountWalk(list, info, flags, state, CountAAggregate(false), false);
    case 4: return FoldWalk(list, info, flags, state, MaxAggregate(false));
    case 5: return FoldWalk(list, info, flags, state, MinAggregate(false));
    case 6: return FoldWalk(list, info, flags, state, ProductAggregate());
    case 7: return StdDevOfArguments(list, info, flags, state, count, false, 1);
    case 8: return StdDevOfArguments(list, info, flags, state, count, false, 0);
    case 9: return FoldWalk(list, info, flags, state, SumAggregate());
    case 10: return VarianceOfArguments(*this, list, info, flags, state, count, false, 1);
    case 11: return VarianceOfArguments(*this, list, info, flags, state, count, false, 0);
    case 12: return MedianOfArguments(list, info, flags, state, count);
    case 13: return ModeOfArguments(list, info, flags, state, count);
    case 14: return SmallLargeOfArguments(list, info, flags, state, true);
    case 15: return SmallLargeOfArguments(list, info, flags, state, false);
    case 16: return PercentileOfArguments(list, info, flags, state, false, false);
    case 17: return PercentileOfArguments(list, info, flags, state, true, false);
    case 18: return PercentileOfArguments(list, info, flags, state, false, true);
    case 19: return PercentileOfArguments(list, info, flags, state, true, true);
    default: break;
  }
  // A number with no case, such as 0 or a negative one, is reported as unsupported under the
  // token's function name and gives #VALUE!.
  ReportUnsupported(info, 2, FunctionData ? FunctionData->Name : plat::UString());
  return Error(ErrValue);
}

TFormulaValue TSubTotalToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate*) const {
  // end is where the aggregated arguments start; skipping them brings the cursor to the function
  // number, the leading argument.
  const int32_t end = list.Position();
  if (!SkipArgumentsChecked(list, ArgCount - LeadingArgs)) return Error(ErrNA);
  int32_t number = 0;
  const TFormulaValue status = LeadingNumber(list, info, flags, state, number);
  if (!status.IsEmpty()) return status;
  // begin, after the function number, lies past all of this token's arguments; the cursor is left
  // there on return.
  const int32_t begin = list.Position();

  list.SetPosition(end);
  TCalcState copy = state.Clone();
  copy.IgnoreNestedSubtotals = true;
  // Numbers above 100 leave out hidden rows and then act as the number less 100: 109 becomes 9,
  // SUM, with SkipHiddenRows set.
  copy.SkipHiddenRows = number > 100;
  if (number > 100) number -= 100;
  // SUBTOTAL has no function 12 or above, so those give #VALUE! without walking the references.
  const TFormulaValue result = number >= 12 ? Error(ErrValue) : Dispatch(number, list, info, flags, copy);
  // Only a circular reference found while aggregating is carried back to the caller's state; every
  // other flag change stays in the clone.
  state.Circular = state.Circular || copy.Circular;
  list.SetPosition(begin);
  return result;
}

TFormulaValue TAggregateToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                        TCalcState& state, const TBaseAggregate*) const {
  const int32_t end = list.Position();
  if (!SkipArgumentsChecked(list, ArgCount - LeadingArgs)) return Error(ErrNA);
  int32_t options = 0, number = 0;
  // The leading arguments are met last first, so options, the second argument, is read before the
  // function number; options outside 0 to 7 give #VALUE!.
  TFormulaValue status = LeadingNumber(list, info, flags, state, options);
  if (status.IsEmpty() && (options < 0 || options > 7)) status = Error(ErrValue);
  if (!status.IsEmpty()) {
    // The unread function number is skipped so that the cursor still ends past every argument of
    // the token.
    list.SkipArg();
    return status;
  }
  status = LeadingNumber(list, info, flags, state, number);
  // Numbers 20 and above give #VALUE! here; 0 and negative numbers reach the default of Dispatch.
  if (status.IsEmpty() && number >= 20) status = Error(ErrValue);
  if (!status.IsEmpty()) return status;
  const int32_t begin = list.Position();

  list.SetPosition(end);
  TCalcState copy = state.Clone();
  // Options 0 to 3 ignore nested subtotals, odd options skip hidden rows, and 2, 3, 6 and 7 ignore
  // error values; option 6, for example, keeps nested subtotals and hidden rows but drops errors.
  copy.IgnoreNestedSubtotals = options <= 3;
  copy.SkipHiddenRows = options % 2 == 1;
  copy.IgnoreErrors = options == 2 || options == 3 || options == 6 || options == 7;
  const TFormulaValue result = Dispatch(number, list, info, flags, copy);
  state.Circular = state.Circular || copy.Circular;
  list.SetPosition(begin);
  return result;
}

TTokenPtr TSubTotalToken::CreateCopy() const { return CopyOfToken<TSubTotalToken>(*this); }
TTokenPtr TAggregateToken::CreateCopy() const { return CopyOfToken<TAggregateToken>(*this); }

void functions::RegisterSubtotalTokens() {
  RegisterFunctionTokenMaker(kSubtotalId, TokenMakerOf<TSubTotalToken>());
  RegisterFunctionTokenMaker(kAggregateId, TokenMakerOf<TAggregateToken>());
}

void functions::UnregisterSubtotalTokens() {
  UnregisterFunctionTokenMaker(kSubtotalId);
  UnregisterFunctionTokenMaker(kAggregateId);
}

}  // namespace dzv
