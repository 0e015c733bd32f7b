/*
 * Evaluates the range-folding spreadsheet functions as parsed tokens and registers their token
 * makers. SUM, PRODUCT, SUMSQ, MIN, MAX and their A forms go through FoldWalk. FoldWalk evaluates
 * each argument with the token's shared aggregate, so ranges and arrays arrive as partial values,
 * then folds the scalars with the token's own Accumulate. COUNT, COUNTA, COUNTBLANK, AVERAGE and
 * AVERAGEA go through CountWalk, which merges sum-and-count partials. AND, OR and XOR combine
 * booleans one at a time in TLogicalToken::Evaluate. One id-to-maker table drives both
 * registration and unregistration.
 */
#include "engine/functions/RangeParsedToken.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/FunctionHelpers.h"
#include "engine/functions/RangeAggregates.h"
#include "engine/functions/TokenMakers.h"

namespace dzv {
namespace {

// One element of an array of references, folded by the aggregate.
TFormulaValue AggregateElement(const TSingleFormulaValue& element, const TBaseAggregate& aggregate,
                               TWorkbookInfo& info, TCalcFlags flags, TCalcState& state) {
  // An error element is returned unchanged as this element's result; no range is read for it.
  if (element.IsError()) return TFormulaValue::FromSingleValue(element);
  std::vector<TAddress> pairs;
  // The element becomes a flat list of corner addresses, read two at a time as first and last
  // corner of one area; a conversion failure code becomes that error value.
  const int32_t code = ValueToAddressList(TFormulaValue::FromSingleValue(element), pairs, ErrValue);
  if (code != kRangeArgOk) return Error(code);
  TFormulaValue result;
  // Steps by pairs, so a trailing unpaired address is never read. An empty list returns the
  // default-constructed result.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const TAddress &a = pairs[i], &b = pairs[i + 1];
    const ISheetLookup* own = info.Xls();
    // Both corners must belong to the workbook being calculated; a reference into any other
    // workbook yields #REF!.
    if (a.Workbook != own || b.Workbook != own) return Error(ErrRef);
    TFormulaValue part = aggregate.AggRange(info, flags, state, a.Sheet, b.Sheet, a.Row, a.Col, b.Row, b.Col);
    if (part.IsError()) return part;
    // The first area's partial is kept as the start, and each later area is merged into it with
    // AggUnion. For example, (A1:A2,C1:C3) gives two parts joined by one AggUnion call.
    result = i == 0 ? std::move(part) : aggregate.AggUnion(result, part, info.Dates1904());
    if (result.IsError()) return result;
  }
  return result;
}

}  // namespace

// The aggregate passed by the caller is ignored; the token always folds with its own Aggregate().
TFormulaValue TRangeParsedToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                          TCalcState& state, const TBaseAggregate*) const {
  return FoldWalk(list, info, flags, state, Aggregate());
}

// The base keeps acc unchanged; each fold token overrides this with its own step.
void TRangeParsedToken::Accumulate(double&, bool, const TBaseAggregate&, double) const {}

TFormulaValue TRangeParsedToken::FoldWalk(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                          TCalcState& state, const TRangeAggregate& aggregate) const {
  // The guard is built before any argument is evaluated and lives until every return path of the
  // walk.
  const TInsideRangeFunction inside(state);
  // Leading arguments are not folded, and the count is clamped at zero so a short list loops zero
  // times.
  const int32_t count = std::max(ArgCount - LeadingArgs, 0);
  const bool dates1904 = info.Dates1904();

  // Arguments after the aggregate has folded them; an array of references
  // stays an array, to be folded element by element.
  std::vector<TFormulaValue> values;
  // Parallel to values: true where the argument is an array of references to be folded cell by
  // cell.
  std::vector<bool> perElement;
  values.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // Reset before each argument so that a flag set while evaluating an earlier argument is not
    // read as this one's.
    state.ReferenceArray = false;
    TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
    bool elementwise = false;
    if (v.IsArray()) {
      // Only an array that evaluation flagged as references and that holds addresses stays
      // element-wise. Any other array is folded now into one value or partial.
      if (state.ReferenceArray && IsAddressArray(v))
        elementwise = true;
      else
        v = AggregateArray(aggregate, v.Array, state);
    }
    // A scalar error stops the walk. The remaining arguments are skipped in the list so its
    // position stays in step. Element-wise arrays instead keep their errors per cell.
    if (!elementwise && v.IsError()) {
      SkipRest(list, count - i - 1);
      return v;
    }
    values.push_back(std::move(v));
    perElement.push_back(elementwise);
  }

  // Folds one value per argument into acc. The first error in argument order wins. With no usable
  // value the result is 0, so MIN over empty cells gives 0.
  auto fold = [&](auto&& valueAt) -> TFormulaValue {
    double acc = 0;
    bool first = true;
    for (size_t i = 0; i < values.size(); ++i) {
      const TFormulaValue v = valueAt(i);
      if (v.IsError()) return v;
      if (v.IsEmpty()) continue;
      // Missing arguments are dropped only when SkipMissing is set; otherwise they go through the
      // number conversion below.
      if (v.IsMissingArg() && SkipMissing) continue;
      // The partial's Sum is added to acc as is, and first is cleared so that later values build
      // on it.
      if (v.IsAverage()) {
        // A partial sum of squares: added as it is.
        acc += v.GetAsAverage().Sum;
        first = false;
        continue;
      }
      double x = 0;
      // Any value that cannot be read as a number makes the whole fold #VALUE!.
      if (!TryValueToNumber(v, x, dates1904)) return Error(ErrValue);
      Accumulate(acc, first, aggregate, x);
      first = false;
    }
    return FiniteResult(TFormulaValue::FromDouble(acc));
  };

  // No element-wise argument means a single fold over the stored values, read by reference.
  if (std::find(perElement.begin(), perElement.end(), true) == perElement.end())
    return fold([&](size_t i) -> const TFormulaValue& { return values[i]; });

  // The result takes the largest row and column counts among the element-wise arrays, at least
  // 1x1. For example, a 2x1 and a 1x3 array give a 2x3 result.
  int32_t rows = 1, cols = 1;
  for (size_t i = 0; i < values.size(); ++i)
    if (perElement[i]) {
      rows = std::max(rows, RowsOf(values[i].Array));
      cols = std::max(cols, ColsOf(values[i].Array));
    }
  TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      // Each cell reruns the whole fold. Plain arguments take part unchanged, and each
      // element-wise array gives its item at (r, c), broadcast, folded through AggregateElement.
      // An error thus stays in its own cell.
      const TFormulaValue v = fold([&](size_t i) -> TFormulaValue {
        if (!perElement[i]) return values[i];
        return AggregateElement(GetBroadcastItem(values[i].Array, r, c), aggregate, info, flags, state);
      });
      (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] = v.GetSingleValue();
    }
  // A 1x1 result is handed to CollapseSingleElementArray rather than returned as an array.
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

TFormulaValue TRangeParsedToken::CountWalk(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                           TCalcState& state, const TRangeAggregate& aggregate,
                                           bool average) const {
  // Unlike FoldWalk, ReferenceArray is not reset here; every array argument is folded whole with
  // the aggregate.
  const TInsideRangeFunction inside(state);
  const int32_t count = std::max(ArgCount - LeadingArgs, 0);
  const bool dates1904 = info.Dates1904();
  TAverageValue total;
  for (int32_t i = 0; i < count; ++i) {
    TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
    // An error is no blank cell: COUNTBLANK of an expression that fails
    // fails with it.
    if ((average || aggregate.Kind == TFoldKind::CountBlank) && v.IsError() && !v.IsArray()) {
      SkipRest(list, count - i - 1);
      return v;
    }
    if (v.IsArray()) {
      // The array becomes one partial. For COUNT and COUNTA an error result falls through to the
      // same checks as a scalar error.
      v = AggregateArray(aggregate, v.Array, state);
      // An error element of an array is AVERAGE's result.
      if (average && v.IsError()) {
        SkipRest(list, count - i - 1);
        return v;
      }
    }
    // Partials add both sum and count, so 3 numbers summing 12 plus 1 number of 4 give sum 16 and
    // count 4.
    if (v.IsAverage()) {
      total = total.Add(v.GetAsAverage());
      continue;
    }
    double x = 0;
    bool number = false;
    // An empty argument counts as the number 0: COUNT(1,) is 2 and AVERAGE(4,) is 2.
    if (v.IsMissingArg()) {
      number = true;
    } else if (v.IsNumber() || v.IsDateTime()) {
      number = TryValueToDouble(v, x, dates1904);
    } else if (v.IsString() && !v.GetAsString().empty() && TryValueToDouble(v, x, dates1904)) {
      number = true;
    } else if (v.IsBoolean()) {
      // A Boolean typed as an argument is a number to every count and
      // average, as in the other spreadsheet programs.
      x = v.GetAsBoolean() ? 1 : 0;
      number = true;
    } else if (AMode && !v.IsEmpty()) {
      x = 0;
      number = true;
    }
    if (number) total = total.Add(TAverageValue::Create(x, 1));
  }
  // The count tokens return the number of counted values as an integer, never the sum.
  if (!average) return TFormulaValue::FromInt64(total.Count);
  // With nothing counted the mean has no divisor, so the result is #DIV/0!.
  if (total.Count == 0) return Error(ErrDiv0);
  return FiniteResult(TFormulaValue::FromDouble(total.Sum / static_cast<double>(total.Count)));
}

// --- the fold tokens -----------------------------------------------------------

TSumToken::TSumToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, true) {}
// acc starts at 0, so the first flag is not needed for a sum.
void TSumToken::Accumulate(double& acc, bool, const TBaseAggregate&, double x) const { acc += x; }
const TRangeAggregate& TSumToken::Aggregate() const { return SumAggregate(); }

TProductToken::TProductToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, true) {}
void TProductToken::Accumulate(double& acc, bool first, const TBaseAggregate&, double x) const {
  // The first value replaces acc's starting 0, which would otherwise zero the product:
  // PRODUCT(3,4) goes 3, then 12.
  acc = first ? x : acc * x;
}
const TRangeAggregate& TProductToken::Aggregate() const { return ProductAggregate(); }

TSumSqToken::TSumSqToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, true) {}
// Only scalars are squared here; partial sums of squares from ranges are added by the fold without
// passing through this.
void TSumSqToken::Accumulate(double& acc, bool, const TBaseAggregate&, double x) const { acc += x * x; }
const TRangeAggregate& TSumSqToken::Aggregate() const { return SumSqAggregate(); }

namespace {
void AccumulateMin(double& acc, bool first, double x) {
  // Takes x when it is smaller or when either side is NaN, so a NaN never stays ahead of a later
  // value it cannot be compared with.
  if (first || acc > x || std::isnan(acc) || std::isnan(x)) acc = x;
}
void AccumulateMax(double& acc, bool first, double x) {
  // The negated test also replaces when either side is NaN. For acc 5 and x 7, 5 >= 7 fails, so
  // acc becomes 7.
  if (first || !(acc >= x)) acc = x;
}
}  // namespace

TMinToken::TMinToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, false) {}
void TMinToken::Accumulate(double& acc, bool first, const TBaseAggregate&, double x) const {
  AccumulateMin(acc, first, x);
}
const TRangeAggregate& TMinToken::Aggregate() const { return MinAggregate(false); }

TMinAToken::TMinAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, true, false) {}
void TMinAToken::Accumulate(double& acc, bool first, const TBaseAggregate&, double x) const {
  AccumulateMin(acc, first, x);
}
const TRangeAggregate& TMinAToken::Aggregate() const { return MinAggregate(true); }

TMaxToken::TMaxToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, false) {}
void TMaxToken::Accumulate(double& acc, bool first, const TBaseAggregate&, double x) const {
  AccumulateMax(acc, first, x);
}
const TRangeAggregate& TMaxToken::Aggregate() const { return MaxAggregate(false); }

TMaxAToken::TMaxAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, true, false) {}
void TMaxAToken::Accumulate(double& acc, bool first, const TBaseAggregate&, double x) const {
  AccumulateMax(acc, first, x);
}
const TRangeAggregate& TMaxAToken::Aggregate() const { return MaxAggregate(true); }

// --- the count and average tokens -------------------------------------------------

TCountToken::TCountToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, false) {}
TFormulaValue TCountToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                    TCalcState& state, const TBaseAggregate*) const {
  // COUNT, COUNTA and COUNTBLANK all use CountWalk with average off; they differ only in the
  // aggregate and A mode.
  return CountWalk(list, info, flags, state, Aggregate(), false);
}
const TRangeAggregate& TCountToken::Aggregate() const { return CountAggregate(); }

TCountAToken::TCountAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, true, false) {}
TFormulaValue TCountAToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                     TCalcState& state, const TBaseAggregate*) const {
  return CountWalk(list, info, flags, state, Aggregate(), false);
}
const TRangeAggregate& TCountAToken::Aggregate() const { return CountAAggregate(false); }

TCountBlankToken::TCountBlankToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, true, false) {}
TFormulaValue TCountBlankToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                         TCalcState& state, const TBaseAggregate*) const {
  return CountWalk(list, info, flags, state, Aggregate(), false);
}
const TRangeAggregate& TCountBlankToken::Aggregate() const { return CountAAggregate(true); }

TAverageToken::TAverageToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, false, false) {}
TFormulaValue TAverageToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  // AVERAGE and AVERAGEA share CountWalk with average on; AVERAGEA's A mode counts non-numeric
  // values as 0.
  return CountWalk(list, info, flags, state, Aggregate(), true);
}
const TRangeAggregate& TAverageToken::Aggregate() const { return AverageAggregate(false); }

TAverageAToken::TAverageAToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
    : TRangeParsedToken(argCount, tokenId, source, 0, true, false) {}
TFormulaValue TAverageAToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                       TCalcState& state, const TBaseAggregate*) const {
  return CountWalk(list, info, flags, state, Aggregate(), true);
}
const TRangeAggregate& TAverageAToken::Aggregate() const { return AverageAggregate(true); }

// --- AND, OR, XOR ---------------------------------------------------------------

TFormulaValue TLogicalToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state, const TBaseAggregate*) const {
  // Unlike the other walks, every argument is folded here; no leading arguments are set aside.
  const TLogicalAggregate& aggregate = Aggregate();
  // running starts at the aggregate's start value, and any records whether at least one logical
  // value was seen.
  bool running = aggregate.Start(), any = false;
  const int32_t count = std::max(ArgCount, 0);
  // Every argument is evaluated and combined in turn; the loop ends early only on an error.
  for (int32_t i = 0; i < count; ++i) {
    const TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
    if (v.IsError()) {
      SkipRest(list, count - i - 1);
      return v;
    }
    if (v.IsArray()) {
      for (const auto& row : *v.Array)
        for (const TSingleFormulaValue& e : row) {
          // Array elements are read row by row; the first error element in that order becomes the
          // result.
          if (e.IsError()) {
            SkipRest(list, count - i - 1);
            return TFormulaValue::FromSingleValue(e);
          }
          bool x = false;
          // Each element must convert to a boolean, or the call yields #VALUE! after skipping the
          // remaining arguments.
          if (!TryValueToBoolean(TFormulaValue::FromSingleValue(e), x)) {
            SkipRest(list, count - i - 1);
            return Error(ErrValue);
          }
          running = aggregate.Combine(running, x);
          any = true;
        }
      continue;
    }
    // A reference without logical values adds nothing.
    if (v.IsEmpty()) continue;
    bool x = false;
    if (!TryValueToBoolean(v, x)) {
      SkipRest(list, count - i - 1);
      return Error(ErrValue);
    }
    running = aggregate.Combine(running, x);
    any = true;
  }
  // Arguments that gave no logical value at all, such as only empty cells, make the result
  // #VALUE!.
  if (!any) return Error(ErrValue);
  return TFormulaValue::FromBoolean(running);
}

// Each logical token picks its shared aggregate; Start and Combine on it decide the fold.
const TLogicalAggregate& TAndToken::Aggregate() const { return AndAggregate(); }
const TLogicalAggregate& TOrToken::Aggregate() const { return OrAggregate(); }
const TLogicalAggregate& TXORToken::Aggregate() const { return XorAggregate(); }

// --- copies and registration ---------------------------------------------------------

TTokenPtr TSumToken::CreateCopy() const { return CopyOfToken<TSumToken>(*this); }
// Each copy is made through CopyOfToken with the token's own type, so its constructor arguments
// carry over.
TTokenPtr TProductToken::CreateCopy() const { return CopyOfToken<TProductToken>(*this); }
TTokenPtr TSumSqToken::CreateCopy() const { return CopyOfToken<TSumSqToken>(*this); }
TTokenPtr TMinToken::CreateCopy() const { return CopyOfToken<TMinToken>(*this); }
TTokenPtr TMinAToken::CreateCopy() const { return CopyOfToken<TMinAToken>(*this); }
TTokenPtr TMaxToken::CreateCopy() const { return CopyOfToken<TMaxToken>(*this); }
TTokenPtr TMaxAToken::CreateCopy() const { return CopyOfToken<TMaxAToken>(*this); }
TTokenPtr TCountToken::CreateCopy() const { return CopyOfToken<TCountToken>(*this); }
TTokenPtr TCountAToken::CreateCopy() const { return CopyOfToken<TCountAToken>(*this); }
TTokenPtr TCountBlankToken::CreateCopy() const { return CopyOfToken<TCountBlankToken>(*this); }
TTokenPtr TAverageToken::CreateCopy() const { return CopyOfToken<TAverageToken>(*this); }
TTokenPtr TAverageAToken::CreateCopy() const { return CopyOfToken<TAverageAToken>(*this); }
TTokenPtr TAndToken::CreateCopy() const { return CopyOfToken<TAndToken>(*this); }
TTokenPtr TOrToken::CreateCopy() const { return CopyOfToken<TOrToken>(*this); }
TTokenPtr TXORToken::CreateCopy() const { return CopyOfToken<TXORToken>(*this); }

namespace {

// Pairs a function id with the function that makes its token maker.
struct TRangeEntry {
  int32_t Id;
  // Called at each registration, so every RegisterRangeTokens call gets a freshly made maker.
  TFunctionTokenMaker (*Maker)();
};

// The only list of these tokens: registration and unregistration both walk it, so one new entry
// covers both.
constexpr TRangeEntry kRangeTokens[] = {
    {0, TokenMakerOf<TCountToken>},
    {4, TokenMakerOf<TSumToken>},
    {5, TokenMakerOf<TAverageToken>},
    {6, TokenMakerOf<TMinToken>},
    {7, TokenMakerOf<TMaxToken>},
    {36, TokenMakerOf<TAndToken>},
    {37, TokenMakerOf<TOrToken>},
    {169, TokenMakerOf<TCountAToken>},
    {183, TokenMakerOf<TProductToken>},
    {321, TokenMakerOf<TSumSqToken>},
    {347, TokenMakerOf<TCountBlankToken>},
    {361, TokenMakerOf<TAverageAToken>},
    {362, TokenMakerOf<TMaxAToken>},
    {363, TokenMakerOf<TMinAToken>},
    {571, TokenMakerOf<TXORToken>},
};

}  // namespace

void functions::RegisterRangeTokens() {
  // Each id is registered with the maker its entry's function returns.
  for (const TRangeEntry& e : kRangeTokens) RegisterFunctionTokenMaker(e.Id, e.Maker());
}

void functions::UnregisterRangeTokens() {
  // Unregistration goes by id alone; the makers are not called.
  for (const TRangeEntry& e : kRangeTokens) UnregisterFunctionTokenMaker(e.Id);
}

}  // namespace dzv
