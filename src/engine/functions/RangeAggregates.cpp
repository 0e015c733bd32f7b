/*
 * Folds cell ranges, unions and arrays for SUM, PRODUCT, SUMSQ, MIN/MAX (and their A forms),
 * COUNT, COUNTA, COUNTBLANK, AVERAGE (and its A form), AND, OR and XOR. Each aggregate answers
 * three calls: AggRange walks a sheet range through TCellRangeWalk, AggUnion merges the results
 * already computed for the two sides of a union, and AggArray folds an in-memory array. SUM,
 * PRODUCT, MIN/MAX and the count/average folds look up the range's aggregate cache before walking
 * and store their result afterwards, except during circular evaluation. SUMSQ and the
 * count/average folds return a TAverageValue (a sum with its count) so that union sides can be
 * added together. Every aggregate instance lives in one heap object that InitializeRangeAggregates
 * must create before any accessor is called.
 */
#include "engine/functions/RangeAggregates.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionHelpers.h"
#include "engine/functions/RangeWalk.h"

namespace dzv {
namespace {

constexpr int32_t kNoError = kCellNoError;

using TRange = TCellRangeWalk;

// In the walk callbacks below, kind 0 is treated as a blank cell: COUNTA leaves it out and
// COUNTBLANK counts it.
constexpr int32_t kNumber = kCellKindNumber, kText = kCellKindText, kBoolean = kCellKindBoolean,
                  kErrorKind = kCellKindError;

// The errors of a union's sides, left first.
bool UnionError(const TFormulaValue& left, const TFormulaValue& right, TFormulaValue& error) {
  // The left side is checked first, so when both sides are errors the left side's code is the
  // result.
  if (left.IsError()) {
    error = Error(left.GetAsError());
    return true;
  }
  if (right.IsError()) {
    error = Error(right.GetAsError());
    return true;
  }
  return false;
}

// Converts a union side to a number using the workbook's date system; false means the side has no
// numeric reading, which the callers turn into #VALUE!.
bool SideToDouble(const TFormulaValue& v, bool dates1904, double& x) { return TryValueToDouble(v, x, dates1904); }

}  // namespace

// --- SUM -------------------------------------------------------------------

TFormulaValue TSumAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                      int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TRange range(info, s1, s2, r1, c1, r2, c2);
  // An invalid walk gives #VALUE! when it still has a workbook (Xls) and #REF! when it has none;
  // the same rule opens every AggRange here.
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  const TCacheRange key = range.Key(state);
  // The cache may be null, in which case the range is always walked; a hit returns before any cell
  // is read.
  TAggregateCache* cache = range.Cache();
  double cached = 0;
  if (cache && cache->TryGetDouble(TDoubleCacheKind::Sum, key, cached)) return TFormulaValue::FromDouble(cached);
  TCompensatedSum sum;
  int32_t error = kNoError;
  // Returning false stops the walk. An error cell stops it with that cell's code unless
  // state.IgnoreErrors is set, in which case the cell is passed over like text and booleans.
  range.WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t code) {
    if (kind == kErrorKind) {
      if (state.IgnoreErrors) return true;
      error = code;
      return false;
    }
    if (kind == kNumber) sum.Add(n);
    return true;
  });
  if (error != kNoError) return Error(error);
  const double result = sum.Value();
  // Error results return earlier and are never cached; while state.Circular is set nothing is
  // stored, so a value computed during circular evaluation is never reused from the cache.
  if (cache && !state.Circular) cache->StoreDouble(TDoubleCacheKind::Sum, key, result);
  return TFormulaValue::FromDouble(result);
}

TFormulaValue TSumAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const {
  TFormulaValue error;
  if (UnionError(left, right, error)) return error;
  double a = 0, b = 0;
  // An empty side counts as 0: a union of 3 and an empty side gives 3.
  if (!left.IsEmpty() && !SideToDouble(left, dates1904, a)) return Error(ErrValue);
  if (!right.IsEmpty() && !SideToDouble(right, dates1904, b)) return Error(ErrValue);
  return TFormulaValue::FromDouble(a + b);
}

TFormulaValue TSumAggregate::AggArray(const TFormulaValueArray2& array) const {
  TCompensatedSum sum;
  TFormulaValue error;
  // The first error element ends the fold and becomes the result; only number elements are summed,
  // and text and booleans are skipped.
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    if (e.IsError()) {
      error = Error(e.GetAsError());
      return false;
    }
    if (e.IsNumber()) sum.Add(e.Number);
    return true;
  });
  return error.IsError() ? error : TFormulaValue::FromDouble(sum.Value());
}

// --- PRODUCT ---------------------------------------------------------------

TFormulaValue TProductAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                          int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TRange range(info, s1, s2, r1, c1, r2, c2);
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  const TCacheRange key = range.Key(state);
  TAggregateCache* cache = range.Cache();
  double product = 0;
  if (cache && cache->TryGetDouble(TDoubleCacheKind::Product, key, product)) return TFormulaValue::FromDouble(product);
  // The product starts from the first number rather than from 1, so a range with no numbers gives
  // an empty value. Example: 2 then 3 gives 2, then 6.
  bool any = false;
  int32_t error = kNoError;
  range.WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t code) {
    if (kind == kErrorKind) {
      if (state.IgnoreErrors) return true;
      error = code;
      return false;
    }
    if (kind == kNumber) {
      product = any ? product * n : n;
      any = true;
    }
    return true;
  });
  if (error != kNoError) return Error(error);
  // An empty result is returned before the store, so it is never cached.
  if (!any) return TFormulaValue();
  if (cache && !state.Circular) cache->StoreDouble(TDoubleCacheKind::Product, key, product);
  return TFormulaValue::FromDouble(product);
}

TFormulaValue TProductAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right,
                                          bool dates1904) const {
  TFormulaValue error;
  if (UnionError(left, right, error)) return error;
  // An empty side passes the other side through unconverted.
  if (left.IsEmpty()) return right;
  if (right.IsEmpty()) return left;
  double a = 0, b = 0;
  if (!SideToDouble(left, dates1904, a) || !SideToDouble(right, dates1904, b)) return Error(ErrValue);
  return TFormulaValue::FromDouble(a * b);
}

TFormulaValue TProductAggregate::AggArray(const TFormulaValueArray2& array) const {
  double product = 0;
  bool any = false;
  TFormulaValue error;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    if (e.IsError()) {
      error = Error(e.GetAsError());
      return false;
    }
    if (e.IsNumber()) {
      product = any ? product * e.Number : e.Number;
      any = true;
    }
    return true;
  });
  if (error.IsError()) return error;
  return any ? TFormulaValue::FromDouble(product) : TFormulaValue();
}

// --- SUMSQ -----------------------------------------------------------------

TFormulaValue TSumSqAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                        int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TRange range(info, s1, s2, r1, c1, r2, c2);
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  // SUMSQ has no cache. It returns the sum of squares with the count of numbers, so that union
  // sides can be added.
  TCompensatedSum sum;
  int64_t count = 0;
  int32_t error = kNoError;
  range.WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t code) {
    if (kind == kErrorKind) {
      if (state.IgnoreErrors) return true;
      error = code;
      return false;
    }
    if (kind == kNumber) {
      sum.Add(n * n);
      ++count;
    }
    return true;
  });
  if (error != kNoError) return Error(error);
  return TFormulaValue::FromAverage(TAverageValue::Create(sum.Value(), count));
}

TFormulaValue TSumSqAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool dates1904) const {
  TFormulaValue error;
  if (UnionError(left, right, error)) return error;
  TAverageValue total;
  for (const TFormulaValue* side : {&left, &right}) {
    if (side->IsEmpty()) continue;
    if (side->IsAverage()) {
      total = total.Add(side->GetAsAverage());
      continue;
    }
    double x = 0;
    if (!SideToDouble(*side, dates1904, x)) return Error(ErrValue);
    // A plain numeric side counts as one square: a side of 3 adds a sum of 9 with a count of 1.
    total = total.Add(TAverageValue::Create(x * x, 1));
  }
  return TFormulaValue::FromAverage(total);
}

TFormulaValue TSumSqAggregate::AggArray(const TFormulaValueArray2& array) const {
  // The error check runs over the whole array before any number is squared.
  if (const TSingleFormulaValue* error = FirstErrorElement(array)) return TFormulaValue::FromSingleValue(*error);
  TCompensatedSum sum;
  int64_t count = 0;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    if (e.IsNumber()) {
      sum.Add(e.Number * e.Number);
      ++count;
    }
    return true;
  });
  return TFormulaValue::FromAverage(TAverageValue::Create(sum.Value(), count));
}

// --- MIN, MINA, MAX, MAXA --------------------------------------------------

bool TMinMaxAggregate::Replaces(double running, double x) const {
  // Replaces is true when x should become the running extreme. For MIN that is when x is smaller,
  // and for MAX (through the negated >=) when x is larger. A NaN on either side also makes it
  // true. Example: MIN with a running 5 and x 3 gives true, so 3 is kept.
  if (Kind == TFoldKind::Min) return running > x || std::isnan(running) || std::isnan(x);
  return !(running >= x);
}

TFormulaValue TMinMaxAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                         int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TRange range(info, s1, s2, r1, c1, r2, c2);
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  // There are four cache kinds, so MIN, MINA, MAX and MAXA over the same range never share an
  // entry.
  const TDoubleCacheKind cacheKind = Kind == TFoldKind::Min ? (Flag ? TDoubleCacheKind::MinA : TDoubleCacheKind::Min)
                                                            : (Flag ? TDoubleCacheKind::MaxA : TDoubleCacheKind::Max);
  const TCacheRange key = range.Key(state);
  TAggregateCache* cache = range.Cache();
  double extreme = 0;
  if (cache && cache->TryGetDouble(cacheKind, key, extreme)) return TFormulaValue::FromDouble(extreme);
  bool any = false;
  int32_t error = kNoError;
  range.WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t code) {
    if (kind == kErrorKind) {
      if (state.IgnoreErrors) return true;
      error = code;
      return false;
    }
    double x;
    // With Flag (the A forms), a boolean folds as its number n and a text cell as 0, so MINA over
    // 4 and a text cell gives 0. Without Flag, only numbers fold.
    if (kind == kNumber)
      x = n;
    else if (Flag && kind == kBoolean)
      x = n;
    else if (Flag && kind == kText)
      x = 0;
    else
      return true;
    // The first folded value is taken whatever Replaces would say, because extreme has no meaning
    // until then.
    if (!any || Replaces(extreme, x)) extreme = x;
    any = true;
    return true;
  });
  if (error != kNoError) return Error(error);
  if (!any) return TFormulaValue();
  if (cache && !state.Circular) cache->StoreDouble(cacheKind, key, extreme);
  return TFormulaValue::FromDouble(extreme);
}

TFormulaValue TMinMaxAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right,
                                         bool dates1904) const {
  TFormulaValue error;
  if (UnionError(left, right, error)) return error;
  if (left.IsEmpty()) return right;
  if (right.IsEmpty()) return left;
  double a = 0, b = 0;
  if (!SideToDouble(left, dates1904, a) || !SideToDouble(right, dates1904, b)) return Error(ErrValue);
  // If b replaces a, b is the result; otherwise a is kept.
  return TFormulaValue::FromDouble(Replaces(a, b) ? b : a);
}

TFormulaValue TMinMaxAggregate::AggArray(const TFormulaValueArray2& array) const {
  // Only number elements take part here, whatever Flag is; an empty result means the array held no
  // numbers.
  if (const TSingleFormulaValue* error = FirstErrorElement(array)) return TFormulaValue::FromSingleValue(*error);
  double extreme = 0;
  bool any = false;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    if (e.IsNumber()) {
      if (!any || Replaces(extreme, e.Number)) extreme = e.Number;
      any = true;
    }
    return true;
  });
  return any ? TFormulaValue::FromDouble(extreme) : TFormulaValue();
}

// --- COUNT, COUNTA, COUNTBLANK, AVERAGE, AVERAGEA ----------------------------

TFormulaValue TCountAverageAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                               int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TRange range(info, s1, s2, r1, c1, r2, c2);
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  // TFoldKind::Count, and any kind the switch does not name, uses the Count cache entry.
  TAverageCacheKind cacheKind = TAverageCacheKind::Count;
  switch (Kind) {
    case TFoldKind::CountA: cacheKind = TAverageCacheKind::CountA; break;
    case TFoldKind::CountBlank: cacheKind = TAverageCacheKind::CountBlank; break;
    case TFoldKind::Average: cacheKind = Flag ? TAverageCacheKind::AverageA : TAverageCacheKind::Average; break;
    default: break;
  }
  // While state.Abort is set, COUNT and COUNTA give #N/A before the cache is looked up or the
  // range is walked.
  if (state.Abort && (Kind == TFoldKind::Count || Kind == TFoldKind::CountA)) return Error(ErrNA);
  const TCacheRange key = range.Key(state);
  TAggregateCache* cache = range.Cache();
  TAverageValue cached;
  if (cache && cache->TryGetAverage(cacheKind, key, cached)) return TFormulaValue::FromAverage(cached);

  TCompensatedSum sum;
  int64_t count = 0, stored = 0;
  int32_t error = kNoError;
  range.WalkNumbers(flags, state, [&](int32_t kind, double n, int32_t code) {
    // stored counts every cell the walk reports, whatever its kind. COUNTBLANK uses it at the end
    // to add the cells the walk never reported as blanks.
    ++stored;
    switch (Kind) {
      case TFoldKind::Count:
        if (kind == kNumber) ++count;
        return true;
      case TFoldKind::CountA:
        // COUNTA counts error cells too, unless errors are being ignored.
        if (kind != 0 && !(kind == kErrorKind && state.IgnoreErrors)) ++count;
        return true;
      case TFoldKind::CountBlank:
        // A text cell that the walk reports with an n of 0 counts as blank, as an empty string
        // does in AggArray.
        if (kind == 0 || (kind == kText && n == 0)) ++count;
        return true;
      default:
        break;
    }
    // Only AVERAGE and AVERAGEA reach this point. Their error handling matches SUM's.
    if (kind == kErrorKind) {
      if (state.IgnoreErrors) return true;
      error = code;
      return false;
    }
    // AVERAGEA adds booleans as n and counts text with a value of 0. Example: 4 and a text cell
    // give a sum of 4 and a count of 2.
    if (kind == kNumber || (Flag && kind == kBoolean)) {
      sum.Add(n);
      ++count;
    } else if (Flag && kind == kText) {
      ++count;
    }
    return true;
  });
  if (error != kNoError) return Error(error);
  // Example: over a 10-cell range where the walk reports 4 cells, 6 are added to the blanks found
  // among those 4.
  if (Kind == TFoldKind::CountBlank) count += range.CellCount() - stored;
  const TAverageValue result = TAverageValue::Create(sum.Value(), count);
  // The sum and count are cached together, so any of the five kinds can rebuild its answer from a
  // hit.
  if (cache && !state.Circular) cache->StoreAverage(cacheKind, key, result);
  return TFormulaValue::FromAverage(result);
}

TFormulaValue TCountAverageAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool) const {
  TFormulaValue error;
  if (UnionError(left, right, error)) return error;
  // Only average values merge. A plain number on either side, or two empty sides, gives #VALUE!.
  if (left.IsAverage() && right.IsAverage())
    return TFormulaValue::FromAverage(left.GetAsAverage().Add(right.GetAsAverage()));
  if (left.IsAverage() && right.IsEmpty()) return left;
  if (right.IsAverage() && left.IsEmpty()) return right;
  return Error(ErrValue);
}

// Flag is not consulted here, so in arrays AVERAGEA folds only numbers, like AVERAGE, and COUNT
// counts number elements through the default case.
TFormulaValue TCountAverageAggregate::AggArray(const TFormulaValueArray2& array) const {
  // An error element is AVERAGE's result, as an error cell of a range is;
  // the counts pass over it.
  if (Kind == TFoldKind::Average)
    if (const TSingleFormulaValue* error = FirstErrorElement(array)) return TFormulaValue::FromSingleValue(*error);
  TCompensatedSum sum;
  int64_t count = 0;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    switch (Kind) {
      case TFoldKind::CountA:
        if (!e.IsEmpty()) ++count;
        break;
      case TFoldKind::CountBlank:
        if (e.IsEmpty() || (e.IsString() && e.Text.empty())) ++count;
        break;
      case TFoldKind::Average:
        if (e.IsNumber()) {
          sum.Add(e.Number);
          ++count;
        }
        break;
      default:
        if (e.IsNumber()) ++count;
        break;
    }
    return true;
  });
  return TFormulaValue::FromAverage(TAverageValue::Create(sum.Value(), count));
}

// Adds one value x with a count of 1 to a running average. A value that is not yet an average is
// treated as an empty total.
void TCountAverageAggregate::AggNumber(TFormulaValue& average, double x) const {
  const TAverageValue base = average.IsAverage() ? average.GetAsAverage() : TAverageValue();
  average = TFormulaValue::FromAverage(base.Add(TAverageValue::Create(x, 1)));
}

// --- AND, OR, XOR ------------------------------------------------------------

bool TLogicalAggregate::Combine(bool running, bool x) const {
  // XOR is inequality of the running value and x.
  switch (Kind) {
    case TFoldKind::And: return running && x;
    case TFoldKind::Or: return running || x;
    default: return running != x;
  }
}

TFormulaValue TLogicalAggregate::AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1,
                                          int32_t s2, int32_t r1, int32_t c1, int32_t r2, int32_t c2) const {
  const TRange range(info, s1, s2, r1, c1, r2, c2);
  if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
  const bool dates1904 = info.Dates1904();
  // A one-cell range returns the cell's own value unconverted, leaving it to the caller to read as
  // a logical.
  if (range.CellCount() == 1) {
    const TCellValue cell = range.Xls->GetCellValueForCalc(range.FirstSheet, range.FirstRow, range.FirstCol, flags,
                                                           state, -1);
    return CellValueToCalcValue(cell, dates1904).ToFormulaValue();
  }
  bool running = Start(), any = false;
  int32_t error = kNoError;
  range.Walk(state, [&](int32_t sheet, int32_t row, int32_t col, int32_t index) {
    const TCellValue cell = range.Xls->GetCellValueForCalc(sheet, row, col, flags, state, index);
    const TFormulaValue v = CellValueToCalcValue(cell, dates1904).ToFormulaValue();
    if (v.IsError()) {
      // An error cell is the result, as in every other fold.
      error = v.GetAsError();
      return false;
    }
    bool x = false;
    // Empty cells and values with no boolean reading are skipped and do not set any.
    if (v.IsEmpty() || !TryValueToBoolean(v, x)) return true;
    running = Combine(running, x);
    any = true;
    // Ends reports a settled running value, and returning false then stops the walk early.
    return !Ends(running);
  });
  if (error != kNoError) return Error(error);
  // No logical value at all: nothing for the function to fold.
  if (!any) return TFormulaValue();
  return TFormulaValue::FromBoolean(running);
}

TFormulaValue TLogicalAggregate::AggUnion(const TFormulaValue& left, const TFormulaValue& right, bool) const {
  TFormulaValue error;
  if (UnionError(left, right, error)) return error;
  if (left.IsEmpty()) return right;
  if (right.IsEmpty()) return left;
  bool a = false, b = false;
  if (!TryValueToBoolean(left, a) || !TryValueToBoolean(right, b)) return Error(ErrValue);
  return TFormulaValue::FromBoolean(Combine(a, b));
}

TFormulaValue TLogicalAggregate::AggArray(const TFormulaValueArray2& array) const {
  bool running = Start(), any = false;
  TFormulaValue error;
  ForEachElement(array, [&](const TSingleFormulaValue& e) {
    if (e.IsError()) {
      error = Error(e.GetAsError());
      return false;
    }
    if (!e.IsBoolean()) return true;
    // A boolean element is TRUE when its Number is nonzero.
    running = Combine(running, e.Number != 0);
    any = true;
    return !Ends(running);
  });
  if (error.IsError()) return error;
  if (!any) return Error(ErrValue);
  return TFormulaValue::FromBoolean(running);
}

// --- shared instances ----------------------------------------------------------

namespace {

// Holds one instance per flavour. The constructor flag picks the A form for MIN, MAX and AVERAGE,
// and picks COUNTBLANK for TCountAAggregate.
struct TAggregates {
  TSumAggregate Sum;
  TProductAggregate Product;
  TSumSqAggregate SumSq;
  TMinAggregate Min{false}, MinA{true};
  TMaxAggregate Max{false}, MaxA{true};
  TCountAggregate Count;
  TCountAAggregate CountA{false}, CountBlank{true};
  TAverageAggregate Average{false}, AverageA{true};
  TAndAggregate And;
  TOrAggregate Or;
  TXorAggregate Xor;
};
// Null before InitializeRangeAggregates and after FinalizeRangeAggregates.
std::unique_ptr<TAggregates> aggregates;

const TAggregates& All() {
  // Any accessor called while the aggregates are not initialized ends in DzvRaiseCoreError(0).
  if (!aggregates) DzvRaiseCoreError(0);
  return *aggregates;
}

}  // namespace

// The accessors hand out references into the shared object. These references stay usable only
// until FinalizeRangeAggregates.
const TSumAggregate& SumAggregate() { return All().Sum; }
const TProductAggregate& ProductAggregate() { return All().Product; }
const TSumSqAggregate& SumSqAggregate() { return All().SumSq; }
const TMinAggregate& MinAggregate(bool aMode) { return aMode ? All().MinA : All().Min; }
const TMaxAggregate& MaxAggregate(bool aMode) { return aMode ? All().MaxA : All().Max; }
const TCountAggregate& CountAggregate() { return All().Count; }
const TCountAAggregate& CountAAggregate(bool blank) { return blank ? All().CountBlank : All().CountA; }
const TAverageAggregate& AverageAggregate(bool aMode) { return aMode ? All().AverageA : All().Average; }
const TAndAggregate& AndAggregate() { return All().And; }
const TOrAggregate& OrAggregate() { return All().Or; }
const TXorAggregate& XorAggregate() { return All().Xor; }

void functions::InitializeRangeAggregates() {
  // A second call keeps the existing instances, so references handed out earlier still hold.
  if (!aggregates) aggregates = std::make_unique<TAggregates>();
}

// Destroys every instance; references obtained before this call must not be used afterwards.
void functions::FinalizeRangeAggregates() { aggregates.reset(); }

}  // namespace dzv
