/*
 * Statistical functions over formula arguments: deviations and variances, moments, geometric and
 * harmonic means, median, mode, k-th largest or smallest, percentiles, quartiles, ranks and
 * percent ranks. Most of them read each argument through an aggregate, so a range argument is
 * folded cell by cell into a partial average (a sum and a count), a column of numbers or a buffer
 * of kept values, while values given directly are converted one by one. Functions that need a mean
 * first save the list position, fold once for the mean, rewind and fold the same arguments again
 * with a difference aggregate built on that mean. On an error the arguments not yet read are
 * skipped, so the list cursor ends past this function's arguments. The makers are registered and
 * unregistered by function id at the end.
 */
#include "engine/functions/StatFunctions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/FunctionHelpers.h"
#include "engine/functions/RangeAggregates.h"
#include "engine/functions/RangeParsedToken.h"
#include "engine/functions/RangeWalk.h"
#include "engine/functions/StatFoldAggregate.h"

namespace dzv {
namespace {

// A number or a date-time (as its serial) made a scalar for calculation.
bool ScalarNumber(const TFormulaValue& v, bool dates1904, double& x) {
  // Only numbers and date-times pass; texts, Booleans, empties and errors are refused, so each
  // caller decides for itself how a Boolean counts.
  if (!v.IsNumber() && !v.IsDateTime()) return false;
  return TryValueToDouble(v, x, dates1904);
}
bool ScalarElementNumber(const TSingleFormulaValue& e, bool dates1904, double& x) {
  // The element is wrapped as a formula value so array elements follow the same rule as direct
  // values.
  return ScalarNumber(TFormulaValue::FromSingleValue(e), dates1904, x);
}

}  // namespace

// --- the folding aggregates ----------------------------------------------------

struct TStatFoldAggregate::TRunning {
  // Compensated, so long second passes over large columns keep their precision.
  TCompensatedSum Sum;
  // Used only by the Product rule; it starts at 1, the neutral factor.
  double Product = 1;
  // Counts every number offered to Add, a refused one included.
  int64_t Count = 0;
};

bool TStatFoldAggregate::Add(TRunning& running, double x) const {
  // Count is raised before the rule runs, so a refused number is counted too; every caller turns a
  // refusal into #NUM!, which ends the fold.
  ++running.Count;
  switch (Rule) {
    case TFoldRule::SquaredDiff: running.Sum.Add((x - Mean) * (x - Mean)); return true;
    case TFoldRule::PowerDiff: running.Sum.Add(std::pow(x - Mean, Power)); return true;
    case TFoldRule::AbsDiff: running.Sum.Add(std::fabs(x - Mean)); return true;
    case TFoldRule::Reciprocal:
      // !(x > 0) rejects zero, negatives and NaN alike.
      if (!(x > 0)) return false;
      running.Sum.Add(1 / x);
      // A sum that leaves the finite range is refused as well.
      return std::isfinite(running.Sum.Value());
    case TFoldRule::Product:
      if (!(x > 0)) return false;
      running.Product *= x;
      // An overflowing product is refused, e.g. three factors near 1e200 reach infinity and give
      // #NUM!.
      return std::isfinite(running.Product);
  }
  // Reached only for a Rule value outside the enumeration, as every listed case returns.
  return false;
}

TAverageValue TStatFoldAggregate::Result(const TRunning& running) const {
  // A product result carries the product in the Sum slot, where AggUnion and the tokens read it;
  // with no numbers it is 0 rather than the neutral 1. Example: 2 and 8 give Sum 16, Count 2.
  if (Rule == TFoldRule::Product) return TAverageValue::Create(running.Count ? running.Product : 0, running.Count);
  return TAverageValue::Create(running.Sum.Value(), running.Count);
}

TFormulaValue TStatFoldAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                           int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TCellRangeWalk range(info, s1, s2, r1, c1, r2, c2);
  // A range with no workbook is #REF!, one with a corner outside the valid addresses #VALUE!.
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  // Only the SquaredDiff rule reads and writes the cache; the other rules walk the range on every
  // call.
  TAggregateCache* cache = Rule == TFoldRule::SquaredDiff ? range.Cache() : nullptr;
  // IncludeText picks one of two cache kinds, so results that count texts and Booleans never mix
  // with those that count numbers only.
  const TAverageCacheKind kind = IncludeText ? TAverageCacheKind::SquaredDiff : TAverageCacheKind::SquaredDiffSample;
  // The mean's 64 bits are split into two 32-bit halves and added to the key, so the same range
  // folded around different means gets different entries; bit_cast keeps the key exact, so two
  // means one ulp apart stay apart.
  const uint64_t bits = std::bit_cast<uint64_t>(Mean);
  const TCacheRange key = TCacheRange::Create(range.FirstSheet, range.LastSheet, range.FirstRow, range.FirstCol,
                                              range.LastRow, range.LastCol, state, static_cast<int32_t>(bits >> 32),
                                              static_cast<int32_t>(bits & 0xFFFFFFFFu));
  TAverageValue cached;
  // A hit returns the stored partial average without walking the range.
  if (cache && cache->TryGetAverage(kind, key, cached)) return TFormulaValue::FromAverage(cached);
  TRunning running;
  // Numbers always fold; with IncludeText a Boolean folds as the number the cell reports for it
  // and a text as 0; empty cells and any other kind are passed over. An error cell stops the walk
  // with its code unless errors are ignored, and a refused number stops it with #NUM!.
  const int32_t error = range.FoldNumbers(flags, state, [&](int32_t cellKind, double n) {
    double x;
    if (cellKind == kCellKindNumber)
      x = n;
    else if (IncludeText && cellKind == kCellKindBoolean)
      x = n;
    else if (IncludeText && cellKind == kCellKindText)
      x = 0;
    else
      return kCellNoError;
    return Add(running, x) ? kCellNoError : static_cast<int32_t>(ErrNum);
  });
  if (error != kCellNoError) return Error(error);
  const TAverageValue result = Result(running);
  // Nothing is stored once state.Circular is set, so the next call with the same key walks the
  // range again.
  if (cache && !state.Circular) cache->StoreAverage(kind, key, result);
  return TFormulaValue::FromAverage(result);
}

// Errors win, the left one first; an empty side yields the other unchanged. Two partial averages
// merge by Multiply for the Product rule and by Add for the others; anything else, such as a lone
// number, is #VALUE!.
TFormulaValue TStatFoldAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool) const {
  if (left.IsError()) return Error(left.GetAsError());
  if (right.IsError()) return Error(right.GetAsError());
  if (left.IsEmpty()) return right;
  if (right.IsEmpty()) return left;
  if (left.IsAverage() && right.IsAverage()) {
    const TAverageValue a = left.GetAsAverage(), b = right.GetAsAverage();
    return TFormulaValue::FromAverage(Rule == TFoldRule::Product ? a.Multiply(b) : a.Add(b));
  }
  return Error(ErrValue);
}

TFormulaValue TStatFoldAggregate::AggArray(const TFormulaValueArray2& array) const {
  // The first error element anywhere in the array is the result before any number folds, so an
  // error is reported instead of a later #NUM! refusal.
  if (const TSingleFormulaValue* error = FirstErrorElement(array)) return TFormulaValue::FromSingleValue(*error);
  TRunning running;
  bool refused = false;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    // Only number elements fold: texts, Booleans and empties of an array are passed over even when
    // IncludeText is set.
    if (!e.IsNumber()) return true;
    refused = !Add(running, e.Number);
    // The walk stops at the first refusal.
    return !refused;
  });
  if (refused) return Error(ErrNum);
  return TFormulaValue::FromAverage(Result(running));
}

void TStatFoldAggregate::AggNumber(TFormulaValue& average, double x) const {
  // A total that is already an error stays as it is.
  if (average.IsError()) return;
  TRunning one;
  // The number is folded into its own running value first, so the rule (squared difference,
  // reciprocal, product ...) applies to it exactly as to a cell of a range.
  if (!Add(one, x)) {
    average = Error(ErrNum);
    return;
  }
  // A total that is no partial average, e.g. empty, starts from an empty one. Example with
  // SquaredDiff and mean 5: a total of Sum 4, Count 1 and x = 7 becomes Sum 8, Count 2.
  const TAverageValue base = average.IsAverage() ? average.GetAsAverage() : TAverageValue();
  const TAverageValue added = Result(one);
  average = TFormulaValue::FromAverage(Rule == TFoldRule::Product ? base.Multiply(added) : base.Add(added));
}

namespace {

// Powers of the difference from the mean: cubes for SKEW and fourth powers for KURT.
class TNSquaredDiffAggregate final : public TStatFoldAggregate {
 public:
  TNSquaredDiffAggregate(double mean, bool includeText, int32_t power)
      : TStatFoldAggregate(TFoldRule::PowerDiff, mean, includeText, power) {}
};
// Absolute differences from the mean, for AVEDEV.
class TModDiffAggregate final : public TStatFoldAggregate {
 public:
  TModDiffAggregate(double mean, bool includeText) : TStatFoldAggregate(TFoldRule::AbsDiff, mean, includeText, 1) {}
};

// The numbers of a range as a column, in walk order.
class TMedianAggregate final : public TBaseAggregate {
 public:
  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1, int32_t s2, int32_t r1,
                         int32_t c1, int32_t r2, int32_t c2) const override {
    // Only number cells are collected; texts, Booleans and empties are left out, and an error cell
    // ends the walk unless errors are ignored. The column follows the walk order, so it is not
    // sorted; CollectSortedNumbers sorts it.
    const TCellRangeWalk range(info, s1, s2, r1, c1, r2, c2);
    if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
    std::vector<double> numbers;
    const int32_t error = range.FoldNumbers(flags, state, [&](int32_t kind, double n) {
      if (kind == kCellKindNumber) numbers.push_back(n);
      return kCellNoError;
    });
    if (error != kCellNoError) return Error(error);
    return Column(numbers);
  }
  // Errors win, the left one first, and an empty side yields the other. Two columns are joined,
  // left first, into one column, e.g. a 2-row and a 3-row column give a 5-row column; a side that
  // is neither an array nor empty is #N/A.
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool) const override {
    if (left.IsError()) return Error(left.GetAsError());
    if (right.IsError()) return Error(right.GetAsError());
    if (left.IsEmpty()) return right;
    if (right.IsEmpty()) return left;
    if (!left.IsArray() || !right.IsArray()) return Error(ErrNA);
    std::vector<TSingleFormulaValue> joined;
    for (const TFormulaValue* side : {&left, &right})
      ForEachElement(side->Array, [&](const TSingleFormulaValue& e) {
        joined.push_back(e);
        return true;
      });
    TFormulaValueArray2 result = FormulaArrayCreate(static_cast<int32_t>(joined.size()), 1);
    for (size_t i = 0; i < joined.size(); ++i) (*result)[i][0] = joined[i];
    return TFormulaValue::FromArray(result);
  }
  // Arrays pass through unchanged; CollectSortedNumbers filters their elements.
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override { return TFormulaValue::FromArray(array); }
  bool ReturnsArray() const override { return true; }

  static TFormulaValue Column(const std::vector<double>& numbers) {
    // No numbers give an empty value rather than a 0-row array; CollectSortedNumbers then collects
    // nothing from the argument.
    if (numbers.empty()) return TFormulaValue();
    TFormulaValueArray2 result = FormulaArrayCreate(static_cast<int32_t>(numbers.size()), 1);
    for (size_t i = 0; i < numbers.size(); ++i) (*result)[i][0] = TSingleFormulaValue::FromNumber(numbers[i]);
    return TFormulaValue::FromArray(result);
  }
};

// The K largest (smallest) numbers met, in order; equal values keep their
// arrival order. One object serves one evaluation.
class TMaxMinKAggregate final : public TBaseAggregate {
 public:
  // K is kept as given; a K of 0 or less keeps nothing and ends in #NUM!.
  TMaxMinKAggregate(int32_t k, bool largest) : K(k), Largest(largest) {}
  const int32_t K;
  const bool Largest;
  // Set by every aggregate call, even for a range without numbers; KthOfArgument reads the buffer
  // only when it is set, and otherwise treats the argument as a single scalar.
  mutable bool Used = false;

  // upper_bound places x after every kept value equal to it, which keeps equal values in arrival
  // order; the comparator orders the buffer descending for largest and ascending for smallest.
  void Keep(double x) const {
    Used = true;
    if (K <= 0) return;
    // The first kept value that x comes before.
    auto at = std::upper_bound(kept_.begin(), kept_.end(), x,
                               [&](double a, double b) { return Largest ? a > b : a < b; });
    // With the buffer full, a value that would land past the last kept one can't be among the K
    // best and is dropped.
    if (kept_.size() >= static_cast<size_t>(K) && at == kept_.end()) return;
    kept_.insert(at, x);
    // Trimming after the insert keeps at most K values.
    if (kept_.size() > static_cast<size_t>(K)) kept_.pop_back();
  }
  TFormulaValue Result() const {
    // Fewer than K numbers give #NUM!. Example: K = 2, largest, numbers 5, 3, 7: the buffer grows
    // to [5], [5, 3], then 7 goes first, [7, 5, 3] is trimmed to [7, 5] and the result is 5.
    if (K <= 0 || kept_.size() < static_cast<size_t>(K)) return Error(ErrNum);
    return Number(kept_.back());
  }

  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1, int32_t s2, int32_t r1,
                         int32_t c1, int32_t r2, int32_t c2) const override {
    Used = true;
    const TCellRangeWalk range(info, s1, s2, r1, c1, r2, c2);
    if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
    // Only number cells are kept; texts, Booleans and empties don't count.
    const int32_t error = range.FoldNumbers(flags, state, [&](int32_t kind, double n) {
      if (kind == kCellKindNumber) Keep(n);
      return kCellNoError;
    });
    if (error != kCellNoError) return Error(error);
    // The numbers stay in the buffer; the token reads the result from it.
    return TFormulaValue();
  }
  TFormulaValue AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const override {
    Used = true;
    // Each side, left first: an error is the result; an array folds its elements through AggArray;
    // a number or date-time is kept; anything else, such as the empty result of AggRange whose
    // numbers already sit in the buffer, is passed over.
    for (const TFormulaValue* side : {&left, &right}) {
      if (side->IsError()) return Error(side->GetAsError());
      double x = 0;
      if (side->IsArray()) {
        if (const TFormulaValue kept = AggArray(side->Array); kept.IsError()) return kept;
      } else if (ScalarNumber(*side, dates1904, x)) {
        Keep(x);
      }
    }
    return TFormulaValue();
  }
  // An error element is the result, as an error cell of a range is.
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override {
    Used = true;
    if (const TSingleFormulaValue* error = FirstErrorElement(array)) return TFormulaValue::FromSingleValue(*error);
    // Only number elements are kept; an array holding an error returned above without keeping any
    // of its elements.
    ForEachElement(array, [&](const TSingleFormulaValue& e) {
      if (e.IsNumber()) Keep(e.Number);
      return true;
    });
    return TFormulaValue();
  }

 private:
  // The kept values, best first; mutable because the aggregate is passed as const while it
  // collects.
  mutable std::vector<double> kept_;
};

// --- the walks --------------------------------------------------------------------

// Folds count arguments through the aggregate: a partial average, or the
// first error. Texts and other values given directly that are no numbers
// give #VALUE!; Booleans count as 1 and 0.
TFormulaValue AccumulateStatArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                      int32_t count, const TBaseAggregate& aggregate) {
  const bool dates1904 = info.Dates1904();
  // The total starts as an empty partial average, so arguments without any number give Count 0
  // rather than an error; MeanOf turns that into #DIV/0!.
  TFormulaValue total = TFormulaValue::FromAverage(TAverageValue());
  for (int32_t i = 0; i < count; ++i) {
    // A range argument comes back already folded by the aggregate as a partial average.
    TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
    // An array, literal or computed, is folded through the same aggregate.
    if (v.IsArray()) v = AggregateArray(aggregate, v.Array, state);
    if (v.IsAverage()) {
      // Partial averages of the arguments merge by Add.
      total = TFormulaValue::FromAverage(total.GetAsAverage().Add(v.GetAsAverage()));
      continue;
    }
    double x = 0;
    if (!v.IsError()) {
      // A Boolean given directly counts as 1 or 0, unlike one in a range, whose treatment the
      // aggregate decides.
      if (v.IsBoolean()) {
        x = v.GetAsBoolean() ? 1 : 0;
      } else if (!ScalarNumber(v, dates1904, x)) {
        v = Error(ErrValue);
      }
    }
    if (!v.IsError()) {
      // The number goes through the aggregate's own rule, e.g. squared around the mean in a second
      // pass; a refused number turns the total into #NUM!, which becomes the result.
      aggregate.AggNumber(total, x);
      if (!total.IsError()) continue;
      v = total;
    }
    // The arguments not yet read are skipped so the cursor ends after all count arguments, as it
    // does on success.
    SkipRest(list, count - i - 1);
    return v;
  }
  return total;
}

// The mean of the first pass, or its error (#DIV/0! for no number).
TFormulaValue MeanOf(const TFormulaValue& pass) {
  if (pass.IsError()) return pass;
  // Anything other than a partial average is #N/A.
  if (!pass.IsAverage()) return Error(ErrNA);
  const TAverageValue a = pass.GetAsAverage();
  if (a.Count == 0) return Error(ErrDiv0);
  // Example: Sum 10 and Count 4 give 2.5.
  return Number(a.Sum / static_cast<double>(a.Count));
}

// The numbers of count arguments, sorted, as a column; #NUM! for none.
TFormulaValue CollectSortedNumbers(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   int32_t count, std::vector<double>& numbers) {
  const bool dates1904 = info.Dates1904();
  numbers.clear();
  for (int32_t i = 0; i < count; ++i) {
    // A fresh, stateless aggregate per argument; a range argument arrives as a column of its
    // number cells.
    const TMedianAggregate aggregate;
    const TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
    TFormulaValue error;
    if (v.IsArray()) {
      // The first error element ends the function unless errors are ignored; numbers and
      // date-times are collected; texts, Booleans and empties are passed over.
      ForEachElement(v.Array, [&](const TSingleFormulaValue& e) {
        double x = 0;
        if (e.IsError()) {
          if (!state.IgnoreErrors) error = TFormulaValue::FromSingleValue(e);
        } else if (ScalarElementNumber(e, dates1904, x)) {
          numbers.push_back(x);
        }
        return !error.IsError();
      });
    } else if (v.IsError()) {
      error = v;
    } else {
      double x = 0;
      // A number or date-time given directly is collected; a Boolean or text given directly is
      // not.
      if (ScalarNumber(v, dates1904, x)) numbers.push_back(x);
    }
    if (error.IsError()) {
      // The arguments not yet read are skipped so the cursor ends past all count arguments.
      SkipRest(list, count - i - 1);
      return error;
    }
  }
  // No number in any argument is #NUM!.
  if (numbers.empty()) return Error(ErrNum);
  std::sort(numbers.begin(), numbers.end());
  // The empty value means success; the sorted numbers are left in numbers.
  return TFormulaValue();
}

// Expects e sorted ascending and non-empty, as CollectSortedNumbers leaves it.
TFormulaValue PercentileOfSorted(const std::vector<double>& e, double p, bool quartile, bool exclusive) {
  if (quartile) {
    int32_t q = 0, error = 0;
    // For QUARTILE the argument must convert to an unsigned integer of at most 4; it becomes 0,
    // 0.25, 0.5, 0.75 or 1.
    if (!TryValueToUInt(TFormulaValue::FromDouble(p), q, error) || q > 4) return Error(ErrNum);
    p = q * 0.25;
  }
  // The negated test also rejects NaN.
  if (!(p >= 0 && p <= 1)) return Error(ErrNum);
  const double n = static_cast<double>(e.size());
  double r;
  if (exclusive) {
    // The exclusive rank needs p strictly between 0 and 1 and within [1/(n+1), n/(n+1)]; with n =
    // 4 that is 0.2 to 0.8, and QUARTILE.EXC of 0 or 4 is #NUM!.
    if (p == 0 || p == 1 || p < 1 / (n + 1) || p > n / (n + 1)) return Error(ErrNum);
    // r is a zero-based fractional index. Example n = 4, p = 0.4: r = 0.4 * 5 - 1 = 1, so the
    // result is e[1].
    r = p * (n + 1) - 1;
  } else {
    // Example e = {1, 2, 3, 4}, p = 0.4: r = 1.2, i = 1, result 2 + 0.2 * (3 - 2) = 2.2.
    r = p * (n - 1);
  }
  const size_t i = static_cast<size_t>(std::trunc(r));
  // When no next number exists to interpolate toward, the number at i (or the last one) is the
  // result: p = 1 inclusive gives r = n - 1, and a single number gives itself for any valid p.
  if (i + 1 >= e.size()) return Number(e[std::min(i, e.size() - 1)]);
  return Number(e[i] + (r - static_cast<double>(i)) * (e[i + 1] - e[i]));
}

// The K-th largest (smallest) number of the argument before the cursor.
TFormulaValue KthOfArgument(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            bool largest, int32_t k) {
  // A fresh aggregate per call, so the buffer holds only this argument's numbers.
  const TMaxMinKAggregate aggregate(k, largest);
  TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
  // AggregateArray routes an array through the same aggregate, which keeps its numbers.
  if (v.IsArray()) v = AggregateArray(aggregate, v.Array, state);
  if (v.IsError()) return v;
  // A range or array went through the buffer: the K-th best, or #NUM! for too few numbers.
  if (aggregate.Used) return aggregate.Result();
  // A scalar argument is a single number, so only k = 1 can select it.
  if (k != 1) return Error(ErrNum);
  double x = 0;
  // The scalar is converted with TryValueToNumber; a value it refuses is #VALUE!.
  if (!TryValueToNumber(v, x, info.Dates1904())) return Error(ErrValue);
  return Number(x);
}

}  // namespace

// --- the routines of SUBTOTAL and AGGREGATE ---------------------------------------------

TFormulaValue StdDevOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                int32_t count, bool includeText, int32_t degreesOfFreedom) {
  // The position is saved so the second pass can read the same arguments again.
  const int32_t start = list.Position();
  // First pass: the mean, or the first error, or #DIV/0! when no number was found.
  const TFormulaValue mean = MeanOf(AccumulateStatArguments(list, info, flags, state, count,
                                                            AverageAggregate(includeText)));
  if (mean.IsError()) return mean;
  // Rewinding means every argument is evaluated twice.
  list.SetPosition(start);
  const TSquaredDiffAggregate squares(mean.GetAsNumber(), includeText);
  // Second pass: squared differences from the mean, with the same text rule as the first pass.
  const TFormulaValue pass = AccumulateStatArguments(list, info, flags, state, count, squares);
  if (pass.IsError()) return pass;
  const TAverageValue s = pass.GetAsAverage();
  // The sample needs two numbers, the population one (its deviation is 0).
  if (s.Count - degreesOfFreedom <= 0) return Error(ErrDiv0);
  // Example 2, 4, 4, 4, 5, 5, 7, 9: mean 5, squares sum 32, count 8; the sample gives sqrt(32 / 7)
  // ≈ 2.138, the population sqrt(32 / 8) = 2.
  return Number(std::sqrt(s.Sum / static_cast<double>(s.Count - degreesOfFreedom)));
}

TFormulaValue VarianceOfArguments(const TRangeParsedToken& walker, TParsedTokenList& list, TWorkbookInfo& info,
                                  TCalcFlags flags, TCalcState& state, int32_t count, bool includeText,
                                  int32_t degreesOfFreedom) {
  const int32_t start = list.Position();
  // The first pass is the walker's count and average walk with AverageAggregate(includeText), so
  // its direct arguments follow the walker's AMode; the second pass is folded here.
  const TFormulaValue mean = walker.CountWalk(list, info, flags, state, AverageAggregate(includeText), true);
  if (mean.IsError()) return mean;
  // A mean that is no number is #N/A.
  if (!mean.IsNumber()) return Error(ErrNA);
  list.SetPosition(start);
  const bool dates1904 = info.Dates1904();
  const TSquaredDiffAggregate squares(mean.GetAsNumber(), includeText);
  TAverageValue total;
  for (int32_t i = 0; i < count; ++i) {
    TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &squares);
    // An array is folded through the squares aggregate like a range.
    if (v.IsArray()) v = AggregateArray(squares, v.Array, state);
    if (v.IsAverage()) {
      total = total.Add(v.GetAsAverage());
      continue;
    }
    double x = 0;
    // A direct value is converted with TryValueToDouble; one it refuses is #VALUE!. Its squared
    // difference is added below as one number without the aggregate.
    if (!v.IsError() && !TryValueToDouble(v, x, dates1904)) v = Error(ErrValue);
    if (v.IsError()) {
      SkipRest(list, count - i - 1);
      return v;
    }
    const double d = x - mean.GetAsNumber();
    total = total.Add(TAverageValue::Create(d * d, 1));
  }
  // Example 1, 2, 3: mean 2, squares sum 2, count 3; the sample gives 2 / 2 = 1, the population 2
  // / 3.
  if (total.Count - degreesOfFreedom <= 0) return Error(ErrDiv0);
  return Number(total.Sum / static_cast<double>(total.Count - degreesOfFreedom));
}

TFormulaValue MedianOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                int32_t count) {
  std::vector<double> e;
  const TFormulaValue status = CollectSortedNumbers(list, info, flags, state, count, e);
  if (status.IsError()) return status;
  // Example: 4 numbers give h = 1 and the mean of e[1] and e[2]; 5 numbers give h = 2 and e[2].
  const size_t h = (e.size() - 1) / 2;
  return Number(e.size() % 2 ? e[h] : (e[h] + e[h + 1]) * 0.5);
}

TFormulaValue ModeOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                              int32_t count) {
  std::vector<double> e;
  const TFormulaValue status = CollectSortedNumbers(list, info, flags, state, count, e);
  if (status.IsError()) return status;
  // Fewer than two numbers can't repeat, so there is no mode: #N/A.
  if (e.size() <= 1) return Error(ErrNA);
  // Runs of equal values: only a strictly longer run replaces the best, so
  // of equally long runs the smallest value wins.
  size_t best = 1, bestAt = 0;
  // Example {1, 2, 2, 3, 3}: the run of 2 has length 2 and becomes best; the run of 3 is no
  // longer, so the mode is 2.
  for (size_t i = 0; i < e.size();) {
    size_t j = i + 1;
    while (j < e.size() && e[j] == e[i]) ++j;
    if (j - i > best) {
      best = j - i;
      bestAt = i;
    }
    i = j;
  }
  // All numbers distinct: #N/A.
  if (best <= 1) return Error(ErrNA);
  return Number(e[bestAt]);
}

TFormulaValue SmallLargeOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                    bool largest) {
  // k is read before the data argument; on an error in k the data argument is skipped unevaluated.
  const TFormulaValue kv = list.EvalArg(info, flags, state);
  if (kv.IsError()) {
    list.SkipArg();
    return kv;
  }
  // The data argument's position is kept so each k of an array can re-read it.
  const int32_t start = list.Position();
  // 0 for a usable k; otherwise the conversion's error code, or #NUM! for k of 0 or less.
  auto kOf = [](const TFormulaValue& v, int32_t& k) -> int32_t {
    int32_t error = 0;
    if (!TryValueToInt(v, k, error)) return error;
    return k <= 0 ? ErrNum : 0;
  };
  if (!kv.IsArray()) {
    int32_t k = 0;
    if (const int32_t error = kOf(kv, k)) {
      list.SkipArg();
      return Error(error);
    }
    return KthOfArgument(list, info, flags, state, largest, k);
  }
  // An array of k values gives a result of the same shape.
  const int32_t rows = FormulaArrayLength(kv.Array, 0), cols = FormulaArrayLength(kv.Array, 1);
  std::vector<int32_t> ks;
  // Every k is checked before the data argument is read; one bad k makes the whole result that
  // error.
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      int32_t k = 0;
      if (const int32_t error = kOf(TFormulaValue::FromSingleValue((*kv.Array)[r][c]), k)) {
        list.SkipArg();
        return Error(error);
      }
      ks.push_back(k);
    }
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      // Each element rewinds and evaluates the data argument again with a fresh aggregate, so
      // three k values evaluate it three times. Example: LARGE of 5, 3, 7 with k {1, 2} gives {7,
      // 5}.
      list.SetPosition(start);
      const TFormulaValue v = KthOfArgument(list, info, flags, state, largest, ks[static_cast<size_t>(r * cols + c)]);
      (*result)[r][c] = v.GetSingleValue();
    }
  // An empty k array never read the data argument; skipping it keeps the cursor past it.
  if (rows == 0 || cols == 0) list.SkipArg();
  // A 1×1 result becomes a single value.
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

TFormulaValue PercentileOfArguments(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                    TCalcState& state, bool quartile, bool exclusive) {
  double p = 0;
  TFormulaValueArray2 ps;
  // p, or an array of p, is read first; GetDoubleArg returns an empty status on success and fills
  // ps when the argument is an array.
  const TFormulaValue status = GetDoubleArg(list, info, flags, state, ps, p);
  if (!status.IsEmpty()) {
    // The data argument is skipped unevaluated so the cursor still ends past it.
    list.SkipArg();
    return status;
  }
  std::vector<double> e;
  // The data is one argument; its numbers come back sorted, or its error, or #NUM! for none.
  const TFormulaValue collected = CollectSortedNumbers(list, info, flags, state, 1, e);
  if (collected.IsError()) return collected;
  // A scalar p gives a single result.
  if (!ps) return PercentileOfSorted(e, p, quartile, exclusive);
  const int32_t rows = FormulaArrayLength(ps, 0), cols = FormulaArrayLength(ps, 1);
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      double x = 0;
      // An element GetArrayItemDouble refuses is skipped here; each other element gets its own
      // percentile or error.
      if (!GetArrayItemDouble(result, ps, r, c, info.Dates1904(), 0, x)) continue;
      (*result)[r][c] = PercentileOfSorted(e, x, quartile, exclusive).GetSingleValue();
    }
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

namespace {

// --- the tokens ------------------------------------------------------------------------

// STDEV, STDEV.S, STDEVP, STDEV.P, STDEVA, STDEVPA.
class TBaseStDevToken final : public TStatToken {
 public:
  // DegreesOfFreedom is 1 for the samples and 0 for the populations; IncludeText marks the
  // A-variants, as registered below.
  TBaseStDevToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool includeText,
                  int32_t degreesOfFreedom)
      : TStatToken(argCount, tokenId, source), IncludeText(includeText), DegreesOfFreedom(degreesOfFreedom) {}
  const bool IncludeText;
  const int32_t DegreesOfFreedom;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TBaseStDevToken>(*this, IncludeText, DegreesOfFreedom); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Both passes run over all ArgCount arguments.
    return StdDevOfArguments(list, info, flags, state, ArgCount, IncludeText, DegreesOfFreedom);
  }
};

// VAR, VAR.S, VARP, VAR.P, VARA, VARPA.
class TVarToken final : public TRangeParsedToken {
 public:
  // includeText also goes to the base as AMode, so the first pass of VARA and VARPA treats direct
  // arguments the A-way; no leading arguments, and a missing argument is not passed over.
  TVarToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool includeText,
            int32_t degreesOfFreedom)
      : TRangeParsedToken(argCount, tokenId, source, 0, includeText, false), IncludeText(includeText),
        DegreesOfFreedom(degreesOfFreedom) {}
  const bool IncludeText;
  const int32_t DegreesOfFreedom;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TVarToken>(*this, IncludeText, DegreesOfFreedom); }
  // The same average aggregate as the first pass.
  const TRangeAggregate& Aggregate() const override { return AverageAggregate(IncludeText); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return VarianceOfArguments(*this, list, info, flags, state, ArgCount, IncludeText, DegreesOfFreedom);
  }
};

// Which moment a TMomentToken computes; each needs a different number of passes.
enum class TMoment { DevSq, AveDev, Skew, Kurt };

// DEVSQ, AVEDEV, SKEW, KURT: a pass for the mean, then one or two more.
class TMomentToken final : public TStatToken {
 public:
  TMomentToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, TMoment moment)
      : TStatToken(argCount, tokenId, source), Moment(moment) {}
  const TMoment Moment;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TMomentToken>(*this, Moment); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Saved so the later passes can rewind.
    const int32_t start = list.Position();
    // The first pass counts numbers only.
    const TFormulaValue first = AccumulateStatArguments(list, info, flags, state, ArgCount, AverageAggregate(false));
    if (first.IsError()) return first;
    const TAverageValue a = first.GetAsAverage();
    const double n = static_cast<double>(a.Count);
    // Minimum counts: SKEW 3, KURT 4, DEVSQ and AVEDEV 1; too few give #DIV/0! for SKEW and KURT
    // and #NUM! for the other two.
    const int64_t needed = Moment == TMoment::Skew ? 3 : Moment == TMoment::Kurt ? 4 : 1;
    if (a.Count < needed) return Error(Moment == TMoment::Skew || Moment == TMoment::Kurt ? ErrDiv0 : ErrNum);
    const double mean = a.Sum / n;
    // Each pass rewinds and folds all arguments; an empty value means success with the partial
    // average in result, otherwise the error is returned.
    auto pass = [&](const TBaseAggregate& aggregate, TAverageValue& result) {
      list.SetPosition(start);
      const TFormulaValue v = AccumulateStatArguments(list, info, flags, state, ArgCount, aggregate);
      if (v.IsError()) return v;
      result = v.GetAsAverage();
      return TFormulaValue();
    };
    TAverageValue s2, s;
    if (Moment == TMoment::AveDev) {
      const TFormulaValue status = pass(TModDiffAggregate(mean, false), s);
      if (status.IsError()) return status;
      if (s.Count == 0) return Error(ErrDiv0);
      // Example 1, 2, 3: absolute differences 1, 0, 1 give 2 / 3.
      return Number(s.Sum / static_cast<double>(s.Count));
    }
    TFormulaValue status = pass(TSquaredDiffAggregate(mean, false), s2);
    if (status.IsError()) return status;
    // Example 1, 2, 3: squares sum 2.
    if (Moment == TMoment::DevSq) return Number(s2.Sum);
    // No spread (all numbers equal) makes the divisor of both formulas 0: #DIV/0!.
    if (s2.Count <= 1 || s2.Sum == 0) return Error(ErrDiv0);
    const double variance = s2.Sum / static_cast<double>(s2.Count - 1);
    status = pass(TNSquaredDiffAggregate(mean, false, Moment == TMoment::Skew ? 3 : 4), s);
    if (status.IsError()) return status;
    if (Moment == TMoment::Skew) {
      const double sd = std::sqrt(variance);
      // Example 1, 2, 3: the cubes -1, 0, 1 cancel and the skew is 0.
      return Number(n / (n - 1) / (n - 2) * s.Sum / (sd * sd * sd));
    }
    // Example 1, 2, 3, 4: mean 2.5, squares 5, variance 5 / 3, fourth powers 10.25; 20 / 6 * 10.25
    // / (25 / 9) - 27 / 2 = -1.2.
    return Number(n * (n + 1) / (n - 1) / (n - 2) / (n - 3) * s.Sum / (variance * variance) -
                  3 * (n - 1) * (n - 1) / (n - 2) / (n - 3));
  }
};

// GEOMEAN (Geometric) and HARMEAN: every number must be above 0; GEOMEAN
// multiplies them, HARMEAN adds their reciprocals.
class TPositiveMeanToken final : public TRangeParsedToken {
 public:
  TPositiveMeanToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool geometric)
      : TRangeParsedToken(argCount, tokenId, source, 0, false, false), Geometric(geometric) {}
  const bool Geometric;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TPositiveMeanToken>(*this, Geometric); }
  const TRangeAggregate& Aggregate() const override { return AverageAggregate(false); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // One aggregate per evaluation; mean and power don't affect these two rules.
    const TStatFoldAggregate aggregate(Geometric ? TFoldRule::Product : TFoldRule::Reciprocal, 0, false, 1);
    const bool dates1904 = info.Dates1904();
    TFormulaValue total = TFormulaValue::FromAverage(TAverageValue());
    for (int32_t i = 0; i < ArgCount; ++i) {
      TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
      // AggArray directly: only number elements fold, and an error element is the result.
      if (v.IsArray()) v = aggregate.AggArray(v.Array);
      if (v.IsAverage()) {
        // Merged through AggUnion, so products multiply and reciprocal sums add.
        total = aggregate.AggUnion(total, v, dates1904);
        continue;
      }
      double x = 0;
      bool number = false;
      if (v.IsBoolean()) {
        // A direct Boolean counts as 1 or 0; FALSE is then refused with #NUM!.
        x = v.GetAsBoolean() ? 1 : 0;
        number = true;
      } else if (Geometric && v.IsMissingArg()) {
        // A missing argument counts as 0 (and so is refused).
        number = true;
      } else if (v.IsString()) {
        // A direct text counts only when it is non-empty and TryValueToNumber converts it;
        // otherwise it is passed over.
        number = !v.GetAsString().empty() && TryValueToNumber(v, x, dates1904);
      } else if (!v.IsError()) {
        // A number or date-time counts; anything else, HARMEAN's missing argument included, is
        // passed over.
        number = ScalarNumber(v, dates1904, x);
      }
      if (number) aggregate.AggNumber(total, x);
      // A refused number left #NUM! in the total, which becomes the result.
      if (total.IsError()) v = total;
      if (v.IsError()) {
        SkipRest(list, ArgCount - i - 1);
        return v;
      }
    }
    const TAverageValue a = total.GetAsAverage();
    // No numbers at all: GEOMEAN #NUM!, HARMEAN #N/A.
    if (a.Count == 0) return Error(Geometric ? ErrNum : ErrNA);
    if (!std::isfinite(a.Sum)) return Error(ErrNum);
    // The product's n-th root. Example 2 and 8: product 16, count 2, result 4.
    if (Geometric) return Number(std::pow(a.Sum, 1 / static_cast<double>(a.Count)));
    const double m = a.Sum / static_cast<double>(a.Count);
    if (m == 0) return Error(ErrNum);
    // Example 1, 2, 4: reciprocals sum 1.75, mean 0.5833, result ≈ 1.714.
    return Number(1 / m);
  }
};

class TMedianToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TMedianToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return MedianOfArguments(list, info, flags, state, ArgCount);
  }
};

class TModeToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TModeToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return ModeOfArguments(list, info, flags, state, ArgCount);
  }
};

// LARGE (Largest) and SMALL.
class TSmallLargeToken final : public TBaseFunctionToken {
 public:
  TSmallLargeToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool largest)
      : TBaseFunctionToken(argCount, tokenId, source), Largest(largest) {}
  const bool Largest;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TSmallLargeToken>(*this, Largest); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return SmallLargeOfArguments(list, info, flags, state, Largest);
  }
};

class TPercentileToken final : public TBaseFunctionToken {
 public:
  TPercentileToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool quartile,
                   bool exclusive)
      : TBaseFunctionToken(argCount, tokenId, source), Quartile(quartile), Exclusive(exclusive) {}
  const bool Quartile, Exclusive;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TPercentileToken>(*this, Quartile, Exclusive); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    return PercentileOfArguments(list, info, flags, state, Quartile, Exclusive);
  }
};

// The areas of a reference argument; an array in its place is #REF!.
int32_t AreasOfArgument(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                        std::vector<TAddress>& areas) {
  TRangeArgOptions options;
  // Arrays are accepted so they can be told apart here.
  options.AllowArray = true;
  options.DefaultError = ErrNA;
  bool isValue = false;
  TFormulaValueArray2 values;
  const int32_t code = GetRangeArg(list, info, flags, state, options, isValue, values, areas);
  if (code != kRangeArgOk) return code;
  // A value array is #N/A, any other array #REF!.
  if (values) return isValue ? ErrNA : ErrRef;
  // A reference without areas is #N/A.
  return areas.empty() ? ErrNA : kRangeArgOk;
}

// RANK and RANK.EQ, RANK.AVG (Average).
class TRankToken final : public TBaseFunctionToken {
 public:
  TRankToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool average)
      : TBaseFunctionToken(argCount, tokenId, source), Average(average) {}
  const bool Average;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TRankToken>(*this, Average); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // Without an order argument the rank is descending.
    bool ascending = false;
    // left counts the arguments not yet read, so fail skips exactly the rest.
    int32_t left = ArgCount;
    auto fail = [&](int32_t code) {
      SkipRest(list, left);
      return Error(code);
    };
    // The order argument exists only with three arguments and is read first; any nonzero integer
    // means ascending.
    if (ArgCount >= 3) {
      const TFormulaValue order = list.EvalArg(info, flags, state);
      --left;
      if (order.IsError()) return fail(order.GetAsError());
      int32_t o = 0, error = 0;
      if (!TryValueToInt(order, o, error)) return fail(error);
      ascending = o != 0;
    }
    std::vector<TAddress> areas;
    // The reference is read second, the number last.
    const int32_t code = AreasOfArgument(list, info, flags, state, areas);
    --left;
    if (code != kRangeArgOk) return fail(code);
    const TFormulaValue number = list.EvalArg(info, flags, state);
    --left;
    if (number.IsError()) return number;
    double x = 0;
    // The number is converted with TryValueToDouble; one it refuses is #VALUE!.
    if (!TryValueToDouble(number, x, info.Dates1904())) return Error(ErrValue);

    // The walk reads every stored cell, hidden or not.
    TCalcState plain = state.Clone();
    plain.SkipHiddenRows = false;
    // Errors are not ignored either: an error cell anywhere in the reference becomes the result.
    plain.IgnoreErrors = false;
    // rank starts at 1 and counts strictly better numbers; ties counts numbers equal to x.
    int64_t rank = 1, ties = 0;
    // areas holds pairs of corners, the first and the last of each area.
    for (size_t i = 0; i + 1 < areas.size(); i += 2) {
      const TAddress &a = areas[i], &b = areas[i + 1];
      const ISheetLookup* own = info.Xls();
      // Both corners must lie in the workbook being calculated, else #REF!.
      if (a.Workbook != b.Workbook || a.Workbook != own) return Error(ErrRef);
      const TCellRangeWalk range(info, a.Sheet, b.Sheet, a.Row, a.Col, b.Row, b.Col);
      if (!range.Valid()) return Error(ErrRef);
      int32_t error = kCellNoError;
      range.Walk(plain, [&](int32_t sheet, int32_t row, int32_t col, int32_t index) {
        const TCellValue cell = range.Xls->GetCellValueForCalc(sheet, row, col, flags, plain, index);
        const TFormulaValue v = CellValueToCalcValue(cell, info.Dates1904()).ToFormulaValue();
        if (v.IsError()) {
          error = v.GetAsError();
          return false;
        }
        double t = 0;
        // Texts, Booleans and empties are passed over; date-times count as their serials.
        if (!ScalarNumber(v, info.Dates1904(), t)) return true;
        if (t == x)
          ++ties;
        else if (ascending ? t < x : t > x)
          ++rank;
        return true;
      });
      // A circular reference met in the cloned state is carried back to the caller's state.
      state.Circular = state.Circular || plain.Circular;
      if (error != kCellNoError) return Error(error);
    }
    // x not found among the numbers is #N/A.
    if (ties == 0) return Error(ErrNA);
    if (!Average) return Number(static_cast<double>(rank));
    // Example 5, 3, 3, 1 with x = 3 descending: 5 makes rank 2 and there are 2 ties, so RANK.EQ
    // gives 2 and RANK.AVG 2 + (2 - 1) / 2 = 2.5.
    return Number(static_cast<double>(rank) + (static_cast<double>(ties) - 1) / 2);
  }
};

// Count holds all numbers and CountBelow those strictly below x; NearBelow and NearAbove are the
// nearest numbers on each side, both x when x itself is among them.
struct TPercentRankStats {
  int64_t Count = 0, CountBelow = 0;
  double NearBelow = 0, NearAbove = 0;
  bool HasBelow = false, HasAbove = false;

  void Add(double v, double x) {
    // An exact match sets both neighbours to x and is not counted below.
    if (v == x) {
      NearBelow = NearAbove = x;
      HasBelow = HasAbove = true;
    } else if (v > x) {
      if (!HasAbove || v < NearAbove) NearAbove = v;
      HasAbove = true;
    } else {
      if (!HasBelow || v > NearBelow) NearBelow = v;
      ++CountBelow;
      HasBelow = true;
    }
    ++Count;
  }

  TFormulaValue Result(double x, int32_t significance) const {
    // x outside the span of the numbers is #N/A.
    if (!HasBelow || !HasAbove) return Error(ErrNA);
    // A single number equal to x ranks 1.
    if (Count == 1 && CountBelow == 0) return Number(1);
    if (Count < 2) return Error(ErrNA);
    const double n = static_cast<double>(Count), below = static_cast<double>(CountBelow);
    // The share of numbers below x among n - 1; when x falls between two numbers it is moved
    // toward (below - 1) / (n - 1) by x's distance from the upper one. Example 1, 2, 3, 4 with x =
    // 2.5: l = 2/3 - 0.5 * (2/3 - 1/3) = 0.5; with x = 2 it is 1/3.
    double l = below / (n - 1);
    if (NearBelow < NearAbove) l -= (NearAbove - x) / (NearAbove - NearBelow) * (l - (below - 1) / (n - 1));
    const double m = std::pow(10.0, significance);
    // A significance too large for a double makes m infinite: #DIV/0!.
    if (m == 0 || !std::isfinite(m)) return Error(ErrDiv0);
    // The result is truncated, not rounded: 2/3 with significance 3 gives 0.666.
    return Number(std::floor(m * l) / m);
  }
};

class TPercentRankToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TPercentRankToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    int32_t left = ArgCount;
    auto fail = [&](int32_t code) {
      SkipRest(list, left);
      return Error(code);
    };
    // 3 digits unless the third argument, read first, gives a positive integer; 0 or less is
    // #NUM!.
    int32_t significance = 3;
    if (ArgCount >= 3) {
      const TFormulaValue s = list.EvalArg(info, flags, state);
      --left;
      if (s.IsError()) return fail(s.GetAsError());
      int32_t error = 0;
      if (!TryValueToInt(s, significance, error)) return fail(error);
      if (significance <= 0) return fail(ErrNum);
    }
    // x is read second and converted with TryValueToDouble.
    const TFormulaValue xv = list.EvalArg(info, flags, state);
    --left;
    if (xv.IsError()) return fail(xv.GetAsError());
    double x = 0;
    if (!TryValueToDouble(xv, x, info.Dates1904())) return fail(ErrValue);

    TRangeArgOptions options;
    options.AllowArray = true;
    options.DefaultError = ErrNA;
    TFormulaValueArray2 values;
    TAddress first, last;
    const int32_t code = GetSingleRangeArg(list, info, flags, state, options, values, first, last);
    if (code != kRangeArgOk) return Error(code);
    TPercentRankStats stats;
    // From an array only number elements count.
    if (values) {
      ForEachElement(values, [&](const TSingleFormulaValue& e) {
        if (e.IsNumber()) stats.Add(e.Number, x);
        return true;
      });
    } else {
      const ISheetLookup* own = info.Xls();
      if (first.Workbook != last.Workbook || first.Workbook != own) return Error(ErrRef);
      const TCellRangeWalk range(info, first.Sheet, last.Sheet, first.Row, first.Col, last.Row, last.Col);
      if (!range.Valid()) return Error(ErrRef);
      // The range walk follows the state's hidden-row and error settings; error cells and
      // non-numbers that reach it are passed over, unlike in RANK.
      range.WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t) {
        if (kind == kCellKindNumber) stats.Add(n, x);
        return true;
      });
    }
    return stats.Result(x, significance);
  }
};

// Exactly the 34 ids registered below, so unregistering removes every maker this file adds.
constexpr int32_t kStatIds[] = {12,  46,  193, 194, 216, 227, 269, 318, 319, 320, 322, 323, 325, 326, 327, 328,
                                329, 330, 364, 365, 366, 367, 516, 517, 536, 542, 543, 544, 546, 547, 548, 549,
                                554, 555};

}  // namespace

// Each id maps to a maker; the variants of one function differ only in the constructor arguments
// given here.
void functions::RegisterStatTokens() {
  RegisterFunctionTokenMaker(12, TokenMakerOf<TBaseStDevToken>(false, 1));    // STDEV
  RegisterFunctionTokenMaker(549, TokenMakerOf<TBaseStDevToken>(false, 1));   // STDEV.S
  RegisterFunctionTokenMaker(193, TokenMakerOf<TBaseStDevToken>(false, 0));   // STDEVP
  RegisterFunctionTokenMaker(548, TokenMakerOf<TBaseStDevToken>(false, 0));   // STDEV.P
  RegisterFunctionTokenMaker(366, TokenMakerOf<TBaseStDevToken>(true, 1));    // STDEVA
  RegisterFunctionTokenMaker(364, TokenMakerOf<TBaseStDevToken>(true, 0));    // STDEVPA
  RegisterFunctionTokenMaker(46, TokenMakerOf<TVarToken>(false, 1));          // VAR
  RegisterFunctionTokenMaker(555, TokenMakerOf<TVarToken>(false, 1));         // VAR.S
  RegisterFunctionTokenMaker(194, TokenMakerOf<TVarToken>(false, 0));         // VARP
  RegisterFunctionTokenMaker(554, TokenMakerOf<TVarToken>(false, 0));         // VAR.P
  RegisterFunctionTokenMaker(367, TokenMakerOf<TVarToken>(true, 1));          // VARA
  RegisterFunctionTokenMaker(365, TokenMakerOf<TVarToken>(true, 0));          // VARPA
  RegisterFunctionTokenMaker(318, TokenMakerOf<TMomentToken>(TMoment::DevSq));
  RegisterFunctionTokenMaker(269, TokenMakerOf<TMomentToken>(TMoment::AveDev));
  RegisterFunctionTokenMaker(323, TokenMakerOf<TMomentToken>(TMoment::Skew));
  RegisterFunctionTokenMaker(322, TokenMakerOf<TMomentToken>(TMoment::Kurt));
  RegisterFunctionTokenMaker(319, TokenMakerOf<TPositiveMeanToken>(true));   // GEOMEAN
  RegisterFunctionTokenMaker(320, TokenMakerOf<TPositiveMeanToken>(false));  // HARMEAN
  RegisterFunctionTokenMaker(227, TokenMakerOf<TMedianToken>());
  RegisterFunctionTokenMaker(330, TokenMakerOf<TModeToken>());                // MODE
  RegisterFunctionTokenMaker(536, TokenMakerOf<TModeToken>());                // MODE.SNGL
  RegisterFunctionTokenMaker(325, TokenMakerOf<TSmallLargeToken>(true));   // LARGE
  RegisterFunctionTokenMaker(326, TokenMakerOf<TSmallLargeToken>(false));  // SMALL
  RegisterFunctionTokenMaker(328, TokenMakerOf<TPercentileToken>(false, false));  // PERCENTILE
  RegisterFunctionTokenMaker(542, TokenMakerOf<TPercentileToken>(false, false));  // PERCENTILE.INC
  RegisterFunctionTokenMaker(327, TokenMakerOf<TPercentileToken>(true, false));   // QUARTILE
  RegisterFunctionTokenMaker(543, TokenMakerOf<TPercentileToken>(true, false));   // QUARTILE.INC
  RegisterFunctionTokenMaker(516, TokenMakerOf<TPercentileToken>(false, true));   // PERCENTILE.EXC
  RegisterFunctionTokenMaker(517, TokenMakerOf<TPercentileToken>(true, true));    // QUARTILE.EXC
  RegisterFunctionTokenMaker(216, TokenMakerOf<TRankToken>(false));           // RANK
  RegisterFunctionTokenMaker(546, TokenMakerOf<TRankToken>(false));           // RANK.EQ
  RegisterFunctionTokenMaker(547, TokenMakerOf<TRankToken>(true));            // RANK.AVG
  RegisterFunctionTokenMaker(329, TokenMakerOf<TPercentRankToken>());         // PERCENTRANK
  RegisterFunctionTokenMaker(544, TokenMakerOf<TPercentRankToken>());         // PERCENTRANK.INC
}

void functions::UnregisterStatTokens() {
  for (const int32_t id : kStatIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
