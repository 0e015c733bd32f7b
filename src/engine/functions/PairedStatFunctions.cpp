#include "engine/functions/PairedStatFunctions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionHelpers.h"
#include "engine/functions/MathFunctions.h"
#include "engine/functions/RangeWalk.h"

namespace dzv {
namespace {

// A number or a date-time (as its serial); anything else is no number.
bool ElementNumber(const TSingleFormulaValue& e, bool dates1904, double& x) {
  if (e.IsNumber()) {
    x = e.Number;
    return true;
  }
  if (!e.IsDateTime()) return false;
  return TryValueToDouble(TFormulaValue::FromSingleValue(e), x, dates1904);
}

// Raises the array depth while the arguments evaluate, so that they
// evaluate as arrays; restored also when an exception passes.
class TArrayContext {
 public:
  explicit TArrayContext(TWorkbookInfo& info) : info_(info) { ++info_.ArrayDepth; }
  ~TArrayContext() { --info_.ArrayDepth; }
  TArrayContext(const TArrayContext&) = delete;
  TArrayContext& operator=(const TArrayContext&) = delete;

 private:
  TWorkbookInfo& info_;
};

// More live elements than this are refused with #NUM! before the element
// arrays are allocated.
constexpr int64_t kMaxSumProductElements = int64_t(1) << 27;

// --- the SUMPRODUCT family -----------------------------------------------------------

// Checks a new argument's shape against the accumulator, or gives the
// element state that shape; kCellNoError when the argument may be folded.
// live is the argument's count of leading elements (in reading order) that
// are not known to be empty: an area's rows below the used rows of its
// sheet are left out, and since an element once left out stays out, the
// element arrays hold only the leading elements every argument has live.
int32_t StartOrMatch(const TBaseSumProductToken& token, TSumProductElements& e, int64_t rows, int64_t cols,
                     int64_t live) {
  if (live > kMaxSumProductElements) return ErrNum;
  if (e.Started) {
    if (token.PairByCount) return rows * cols == int64_t(e.Rows) * e.Cols ? kCellNoError : int32_t(ErrNA);
    return rows == e.Rows && cols == e.Cols ? kCellNoError : int32_t(ErrValue);
  }
  e.Rows = static_cast<int32_t>(rows);
  e.Cols = static_cast<int32_t>(cols);
  const size_t n = static_cast<size_t>(live);
  e.Acc.assign(n, 0);
  e.Skip.assign(n, 0);
  if (token.KeepsFirst()) e.First.assign(n, 0);
  return kCellNoError;
}

// Drops the elements past an argument's live ones: they are left out.
void KeepLive(TSumProductElements& e, int64_t live) {
  const size_t n = static_cast<size_t>(live);
  if (n >= e.Acc.size()) return;
  e.Acc.resize(n);
  e.Skip.resize(n);
  if (!e.First.empty()) e.First.resize(n);
}

// Folds element i of an argument; starting is true for the first argument
// processed. An error element's code, else kCellNoError.
int32_t FoldElement(const TBaseSumProductToken& token, TSumProductElements& e, size_t i, bool starting,
                    const TSingleFormulaValue& v, bool dates1904) {
  if (v.IsError()) return v.GetAsError();
  double x = 0;
  const bool number = ElementNumber(v, dates1904, x);
  if (starting) {
    if (!number)
      e.Skip[i] = 1;
    else if (token.KeepsFirst())
      e.First[i] = token.Transform(x);
    else
      e.Acc[i] = token.Transform(x);
    return kCellNoError;
  }
  if (number) {
    e.Acc[i] = token.Combine(x, e.Acc[i]);
  } else {
    e.Skip[i] = 1;
    e.Acc[i] = 0;
  }
  return kCellNoError;
}

int32_t FoldSumProductArray(const TBaseSumProductToken& token, TSumProductElements& e,
                            const TFormulaValueArray2& array, bool dates1904) {
  const int64_t rows = FormulaArrayLength(array, 0), cols = FormulaArrayLength(array, 1);
  const bool starting = !e.Started;
  const int32_t shape = StartOrMatch(token, e, rows, cols, rows * cols);
  if (shape != kCellNoError) return shape;
  size_t i = 0;
  const TSingleFormulaValue empty;
  for (const auto& row : *array)
    for (int64_t c = 0; c < cols && i < e.Acc.size(); ++c, ++i) {
      const TSingleFormulaValue& v = c < static_cast<int64_t>(row.size()) ? row[static_cast<size_t>(c)] : empty;
      const int32_t code = FoldElement(token, e, i, starting, v, dates1904);
      if (code != kCellNoError) return code;
    }
  e.Started = true;
  return kCellNoError;
}

// One area read cell by cell, row by row. The area keeps its shape; its
// rows below the used rows of its sheet are empty and are not read.
int32_t FoldSumProductArea(const TBaseSumProductToken& token, TSumProductElements& e,
                           const std::vector<TAddress>& addresses, TWorkbookInfo& info, TCalcFlags flags,
                           TCalcState& state) {
  if (addresses.empty()) return ErrNA;
  if (addresses.size() != 2) return ErrValue;
  TAddress first = addresses[0], last = addresses[1];
  if (first.Row < 1 || last.Row < 1 || first.Col < 1 || last.Col < 1) return ErrNA;
  if (first.Workbook != last.Workbook || first.Sheet != last.Sheet) return ErrRef;
  auto* book = dynamic_cast<IFormulaWorkbook*>(first.Workbook);
  if (!book) return ErrRef;
  int32_t s1 = first.Sheet, s2 = last.Sheet;
  OrderRange(s1, s2, first.Row, last.Row, first.Col, last.Col);
  const int64_t rows = int64_t(last.Row) - first.Row + 1, cols = int64_t(last.Col) - first.Col + 1;
  const int32_t used = std::min(last.Row, book->GetRowCountOnSheet(s1));
  const int64_t live = std::max<int64_t>(0, int64_t(used) - first.Row + 1) * cols;
  const bool starting = !e.Started;
  const int32_t shape = StartOrMatch(token, e, rows, cols, live);
  if (shape != kCellNoError) return shape;
  KeepLive(e, live);
  const bool dates1904 = info.Dates1904();
  size_t i = 0;
  for (int32_t r = first.Row; r <= used && i < e.Acc.size(); ++r)
    for (int32_t c = first.Col; c <= last.Col && i < e.Acc.size(); ++c, ++i) {
      const TCellValue cell = book->GetCellValueForCalc(s1, r, c, flags, state, -1);
      const int32_t code = FoldElement(token, e, i, starting,
                                       CellValueToCalcValue(cell, dates1904).ToSingleFormulaValue(), dates1904);
      if (code != kCellNoError) return code;
    }
  e.Started = true;
  return kCellNoError;
}

// --- the tokens of the family ----------------------------------------------------------

class TSumProductToken final : public TBaseSumProductToken {
 public:
  TSumProductToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TBaseSumProductToken(argCount, tokenId, source, false) {}
  TTokenPtr CreateCopy() const override { return CopyOfToken<TSumProductToken>(*this); }
  double Combine(double x, double acc) const override { return x * acc; }
};

// SUMXMY2 squares the difference itself, so that close values keep their
// digits; SUMX2MY2 and SUMX2PY2 store the y's squared (SUMX2MY2 negated)
// and add the squared x's to them.
enum class TSquares { XmY2, X2mY2, X2pY2 };

class TSumSquaresToken final : public TBaseSumProductToken {
 public:
  TSumSquaresToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, TSquares kind)
      : TBaseSumProductToken(argCount, tokenId, source, true), Kind(kind) {}
  const TSquares Kind;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TSumSquaresToken>(*this, Kind); }
  double Transform(double x) const override {
    switch (Kind) {
      case TSquares::XmY2: return x;
      case TSquares::X2mY2: return -(x * x);
      case TSquares::X2pY2: return x * x;
    }
    return x;
  }
  double Combine(double x, double acc) const override {
    if (Kind == TSquares::XmY2) return (x - acc) * (x - acc);
    return x * x + acc;
  }
};

enum class TXYStat { Intercept, Pearson, Rsq, Steyx, Slope };

// The count, the means and the sums of squared and multiplied deviations
// of pairs (x, y); forEach(visit) calls visit(x, y) for each pair.
struct TXYSums {
  double N = 0, MeanX = 0, MeanY = 0, Sxy = 0, Sxx = 0, Syy = 0;
};

template <typename ForEach>
TXYSums SumsOfPairs(ForEach&& forEach) {
  TXYSums s;
  TCompensatedSum sx, sy;
  forEach([&](double x, double y) {
    s.N += 1;
    sx.Add(x);
    sy.Add(y);
  });
  if (s.N == 0) return s;
  s.MeanX = sx.Value() / s.N;
  s.MeanY = sy.Value() / s.N;
  TCompensatedSum sxy, sxx, syy;
  forEach([&](double x, double y) {
    const double dx = x - s.MeanX, dy = y - s.MeanY;
    sxy.Add(dx * dy);
    sxx.Add(dx * dx);
    syy.Add(dy * dy);
  });
  s.Sxy = sxy.Value();
  s.Sxx = sxx.Value();
  s.Syy = syy.Value();
  return s;
}

// The regression sums over the pairs not left out: X the known x's (the
// last argument), Y the known y's.
TXYSums XYSums(const TSumProductElements& e) {
  return SumsOfPairs([&](auto&& visit) {
    for (size_t i = 0; i < e.Skip.size(); ++i)
      if (!e.Skip[i]) visit(e.First[i], e.Acc[i]);
  });
}

class TBaseXYStatToken final : public TBaseSumProductToken {
 public:
  TBaseXYStatToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, TXYStat stat)
      : TBaseSumProductToken(argCount, tokenId, source, true), Stat(stat) {}
  const TXYStat Stat;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TBaseXYStatToken>(*this, Stat); }
  double Combine(double x, double) const override { return x; }
  bool KeepsFirst() const override { return true; }
  TFormulaValue Result(const TSumProductElements& e) const override {
    const TXYSums s = XYSums(e);
    if (s.N == 0) return Error(ErrValue);
    if (std::isinf(s.Sxy)) return Error(ErrDiv0);
    auto finite = [](double v) { return std::isfinite(v) ? Number(v) : Error(ErrNum); };
    switch (Stat) {
      case TXYStat::Slope:
        if (s.Sxx == 0) return Error(ErrDiv0);
        return finite(s.Sxy / s.Sxx);
      case TXYStat::Intercept: {
        if (s.Sxx == 0) return Error(ErrDiv0);
        const double slope = s.Sxy / s.Sxx;
        if (!std::isfinite(slope)) return Error(ErrNum);
        return finite(s.MeanY - s.MeanX * slope);
      }
      case TXYStat::Pearson:
        if (s.Syy == 0 || s.Sxx == 0) return Error(ErrDiv0);
        return finite(s.Sxy / std::sqrt(s.Syy * s.Sxx));
      case TXYStat::Rsq:
        if (s.Syy == 0 || s.Sxx == 0) return Error(ErrDiv0);
        return finite(s.Sxy * s.Sxy / s.Syy / s.Sxx);
      case TXYStat::Steyx: {
        if (s.Syy == 0 || s.N <= 2) return Error(ErrDiv0);
        const double radicand = (s.Syy - s.Sxy * s.Sxy / s.Sxx) / (s.N - 2);
        if (!std::isfinite(radicand) || radicand < 0) return Error(ErrNum);
        return Number(std::sqrt(radicand));
      }
    }
    return Error(ErrNA);
  }
};

// --- CORREL and COVAR ---------------------------------------------------------------

// Two arrays whose elements pair in reading order: the same shape, or, when
// the row counts differ, the transposed shape.
struct TPairedArrays {
  std::vector<const TSingleFormulaValue*> A, B;
};

std::vector<const TSingleFormulaValue*> ReadingOrder(const TFormulaValueArray2& array) {
  std::vector<const TSingleFormulaValue*> out;
  for (const auto& row : *array)
    for (const TSingleFormulaValue& v : row) out.push_back(&v);
  return out;
}

// kCellNoError, #N/A for shapes that do not pair, or the first error element.
int32_t PairArrays(const TFormulaValueArray2& a, const TFormulaValueArray2& b, TPairedArrays& pairs) {
  const int32_t ra = FormulaArrayLength(a, 0), ca = FormulaArrayLength(a, 1);
  const int32_t rb = FormulaArrayLength(b, 0), cb = FormulaArrayLength(b, 1);
  const bool paired = ra == rb ? ca == cb : ra == cb && ca == rb;
  if (!paired) return ErrNA;
  pairs.A = ReadingOrder(a);
  pairs.B = ReadingOrder(b);
  if (pairs.A.size() != pairs.B.size()) return ErrNA;
  for (const auto* side : {&pairs.A, &pairs.B})
    for (const TSingleFormulaValue* v : *side)
      if (v->IsError()) return v->GetAsError();
  return kCellNoError;
}

// PairedMeans, PairedSquaredDeviations and PairedCovarianceSum in one
// place, over the pairs of two numbers: #DIV/0! when there is none.
int32_t PairedSums(const TPairedArrays& p, bool dates1904, TXYSums& s) {
  s = SumsOfPairs([&](auto&& visit) {
    for (size_t i = 0; i < p.A.size(); ++i) {
      double x = 0, y = 0;
      if (ElementNumber(*p.A[i], dates1904, x) && ElementNumber(*p.B[i], dates1904, y)) visit(x, y);
    }
  });
  return s.N == 0 ? int32_t(ErrDiv0) : kCellNoError;
}

class TPairedToken final : public TStatToken {
 public:
  TPairedToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, bool correlation)
      : TStatToken(argCount, tokenId, source), Correlation(correlation) {}
  const bool Correlation;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TPairedToken>(*this, Correlation); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TFormulaValue b, a;
    {
      TArrayContext context(info);
      b = list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
      a = list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
    }
    if (a.IsError()) return a;
    if (b.IsError()) return b;
    for (TFormulaValue* v : {&a, &b}) {
      if (v->IsArray()) continue;
      if (Correlation || !v->IsNumber()) return Error(Correlation ? ErrDiv0 : ErrValue);
      TFormulaValueArray2 one = FormulaArrayCreate(1, 1);
      (*one)[0][0] = TSingleFormulaValue::FromNumber(v->GetAsNumber());
      *v = TFormulaValue::FromArray(one);
    }
    TPairedArrays pairs;
    int32_t code = PairArrays(a.Array, b.Array, pairs);
    if (code != kCellNoError) return Error(code);
    TXYSums s;
    code = PairedSums(pairs, info.Dates1904(), s);
    if (code != kCellNoError) return Error(code);
    if (!Correlation) return Number(s.Sxy / s.N);
    if (!(s.Sxx > 0 && s.Syy > 0)) return Error(ErrDiv0);
    return Number(s.Sxy / std::sqrt(s.Sxx * s.Syy));
  }
};

// --- FISHER and FISHERINV ---------------------------------------------------------------

class TFisherToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TFisherToken>(*this); }
  TFormulaValue Compute(double x, bool) const override {
    if (x <= -1 || x >= 1) return Error(ErrNum);
    return Number(std::log((1 + x) / (1 - x)) / 2);
  }
};

class TFisherInvToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TFisherInvToken>(*this); }
  TFormulaValue Compute(double y, bool) const override {
    const double e = ExpClamped(2 * y);
    // Beyond the double range the quotient is 1 to the last digit.
    if (std::isinf(e)) return Number(1);
    return Number((e - 1) / (e + 1));
  }
};

// --- FREQUENCY ---------------------------------------------------------------------------

struct TDoubleInt {
  double Value;
  int32_t Ordinal;
};

// Counts numbers into the sorted bins; what it gives back for a range or an
// array is the column of counts in the bins' written order.
class TFrequencyAggregate final : public TBaseAggregate {
 public:
  // Null with error set when a bin is an error.
  static std::unique_ptr<TFrequencyAggregate> CreateNew(const TFormulaValueArray2& bins, int32_t& error) {
    auto aggregate = std::unique_ptr<TFrequencyAggregate>(new TFrequencyAggregate());
    error = kCellNoError;
    int32_t ordinal = 0;
    for (const auto& row : *bins)
      for (const TSingleFormulaValue& v : row) {
        if (v.IsError()) {
          error = ErrNA;
          return nullptr;
        }
        if (v.IsNumber()) aggregate->Bins.push_back({v.Number, ordinal++});
      }
    if (aggregate->Bins.empty()) aggregate->Bins.push_back({0, 0});
    std::stable_sort(aggregate->Bins.begin(), aggregate->Bins.end(),
                     [](const TDoubleInt& a, const TDoubleInt& b) { return CompareDouble(a.Value, b.Value) < 0; });
    return aggregate;
  }

  std::vector<TDoubleInt> Bins;
  // The last column of counts this aggregate handed out.
  mutable TFormulaValueArray2 Produced;

  // The count index of v: the first bin not below v (equal within the
  // tolerance), else the last count.
  size_t CountIndex(double v) const {
    const auto it = std::lower_bound(Bins.begin(), Bins.end(), v, [](const TDoubleInt& bin, double x) {
      return CompareDouble(bin.Value, x) < 0;
    });
    return it == Bins.end() ? Bins.size() : static_cast<size_t>(it->Ordinal);
  }
  TFormulaValue Counts(const std::vector<double>& counts) const {
    Produced = FormulaArrayCreate(static_cast<int32_t>(counts.size()), 1);
    for (size_t i = 0; i < counts.size(); ++i) (*Produced)[i][0] = TSingleFormulaValue::FromNumber(counts[i]);
    return TFormulaValue::FromArray(Produced);
  }

  TFormulaValue AggRange(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t s1, int32_t s2, int32_t r1,
                         int32_t c1, int32_t r2, int32_t c2) const override {
    const TCellRangeWalk range(info, s1, s2, r1, c1, r2, c2);
    if (!range.Valid()) return Error(range.Xls ? ErrValue : ErrRef);
    std::vector<double> counts(Bins.size() + 1, 0);
    const int32_t error = range.FoldNumbers(flags, state, [&](int32_t kind, double n) {
      if (kind == kCellKindNumber) counts[CountIndex(n)] += 1;
      return kCellNoError;
    });
    if (error != kCellNoError) return Error(error);
    return Counts(counts);
  }
  TFormulaValue AggUnion(const TFormulaValue&, const TFormulaValue&, bool) const override { return Error(ErrNA); }
  TFormulaValue AggArray(const TFormulaValueArray2& array) const override {
    std::vector<double> counts(Bins.size() + 1, 0);
    for (const auto& row : *array)
      for (const TSingleFormulaValue& v : row) {
        if (v.IsError()) return Error(v.GetAsError());
        if (v.IsNumber()) counts[CountIndex(v.Number)] += 1;
      }
    return Counts(counts);
  }

 private:
  TFrequencyAggregate() = default;
};

class TFrequencyToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TFrequencyToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArrayContext context(info);
    const TFormulaValue binsValue = list.EvalArgWithAggregate(info, flags, state, &ArrayAggregateAll());
    TFormulaValueArray2 bins = binsValue.IsArray() ? binsValue.Array : FormulaArrayCreate(1, 1);
    // A single number is one bin; any other single value none.
    if (binsValue.IsNumber()) (*bins)[0][0] = TSingleFormulaValue::FromNumber(binsValue.GetAsNumber());
    int32_t error = kCellNoError;
    const auto aggregate = TFrequencyAggregate::CreateNew(bins, error);
    if (!aggregate) {
      SkipRest(list, 1);
      return Error(error);
    }
    TFormulaValue data = list.EvalArgWithAggregate(info, flags, state, aggregate.get());
    if (data.IsError()) return data;
    if (!data.IsArray()) return Error(ErrNA);
    // An array the aggregate did not count (the value of an expression).
    if (data.Array != aggregate->Produced) data = aggregate->AggArray(data.Array);
    return data;
  }
};

constexpr int32_t kPairedIds[] = {228, 303, 304, 305, 311, 312, 313, 314, 315, 307, 308, 526, 283, 284, 252};

}  // namespace

// --- the family's evaluation -------------------------------------------------------------

double SumOfElements(const TSumProductElements& e) {
  TCompensatedSum sum;
  for (size_t i = 0; i < e.Acc.size(); ++i)
    if (!e.Skip[i]) sum.Add(e.Acc[i]);
  return sum.Value();
}

TFormulaValue TBaseSumProductToken::Result(const TSumProductElements& e) const {
  const double sum = SumOfElements(e);
  return std::isfinite(sum) ? Number(sum) : Error(ErrNum);
}

TFormulaValue TBaseSumProductToken::EvaluateSumProductArguments(TParsedTokenList& list, TWorkbookInfo& info,
                                                               TCalcFlags flags, TCalcState& state,
                                                               TSumProductElements& e) const {
  TArrayContext context(info);
  TRangeArgOptions options;
  options.AllowArray = true;
  options.ForceArray = true;
  options.AllowNumber = false;
  options.AllowValue = false;
  options.DefaultError = ErrRef;
  const bool dates1904 = info.Dates1904();
  for (int32_t i = 0; i < ArgCount; ++i) {
    bool isValue = false;
    TFormulaValueArray2 values;
    std::vector<TAddress> addresses;
    int32_t code = GetRangeArg(list, info, flags, state, options, isValue, values, addresses);
    if (code == kRangeArgOk)
      code = values ? FoldSumProductArray(*this, e, values, dates1904)
                    : FoldSumProductArea(*this, e, addresses, info, flags, state);
    if (code != kRangeArgOk && code != kCellNoError) {
      SkipRest(list, ArgCount - i - 1);
      return Error(code);
    }
  }
  return TFormulaValue();
}

TFormulaValue TBaseSumProductToken::Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
                                             TCalcState& state, const TBaseAggregate*) const {
  TSumProductElements e;
  const TFormulaValue status = EvaluateSumProductArguments(list, info, flags, state, e);
  if (status.IsError()) return status;
  if (!e.Started) return Error(ErrNA);
  return Result(e);
}

void functions::RegisterPairedStatTokens() {
  RegisterFunctionTokenMaker(228, TokenMakerOf<TSumProductToken>());
  RegisterFunctionTokenMaker(303, TokenMakerOf<TSumSquaresToken>(TSquares::XmY2));
  RegisterFunctionTokenMaker(304, TokenMakerOf<TSumSquaresToken>(TSquares::X2mY2));
  RegisterFunctionTokenMaker(305, TokenMakerOf<TSumSquaresToken>(TSquares::X2pY2));
  RegisterFunctionTokenMaker(311, TokenMakerOf<TBaseXYStatToken>(TXYStat::Intercept));
  RegisterFunctionTokenMaker(312, TokenMakerOf<TBaseXYStatToken>(TXYStat::Pearson));
  RegisterFunctionTokenMaker(313, TokenMakerOf<TBaseXYStatToken>(TXYStat::Rsq));
  RegisterFunctionTokenMaker(314, TokenMakerOf<TBaseXYStatToken>(TXYStat::Steyx));
  RegisterFunctionTokenMaker(315, TokenMakerOf<TBaseXYStatToken>(TXYStat::Slope));
  RegisterFunctionTokenMaker(307, TokenMakerOf<TPairedToken>(true));   // CORREL
  RegisterFunctionTokenMaker(308, TokenMakerOf<TPairedToken>(false));  // COVAR
  RegisterFunctionTokenMaker(526, TokenMakerOf<TPairedToken>(false));  // COVARIANCE.P
  RegisterFunctionTokenMaker(283, TokenMakerOf<TFisherToken>());
  RegisterFunctionTokenMaker(284, TokenMakerOf<TFisherInvToken>());
  RegisterFunctionTokenMaker(252, TokenMakerOf<TFrequencyToken>());
}

void functions::UnregisterPairedStatTokens() {
  for (const int32_t id : kPairedIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
