// The worksheet functions of the probability distributions. Each fetches
// its arguments last first and checks each as it comes, so the first
// failing argument in that order decides the error.
#include <cmath>
#include <limits>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/Distributions.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/MathFunctions.h"
#include "engine/functions/PairedStatFunctions.h"
#include "engine/functions/RangeAggregates.h"
#include "engine/functions/StatFoldAggregate.h"

namespace dzv {
namespace {

// Results the routines cannot produce (infinite, not a number) are #NUM!.
TFormulaValue Checked(double x) { return std::isfinite(x) ? Number(x) : Error(ErrNum); }

// The arguments of one call, fetched last first; the first failure leaves
// the list before the call's first argument and is kept as the result.
class TArgFetch {
 public:
  TArgFetch(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state, int32_t count)
      : list_(list), info_(info), flags_(flags), state_(state), left_(count) {}

  // Evaluates the next argument from the end of the call. Once an error is held it evaluates
  // nothing, so the list stays where Fail left it. An argument that is itself an error becomes the
  // held error.
  bool Value(TFormulaValue& v) {
    if (error_) return false;
    v = list_.EvalArg(info_, flags_, state_);
    --left_;
    if (v.IsError()) return Fail(v.GetAsError());
    return true;
  }
  // Fail runs only when Value succeeded and the conversion did not. Fail returns false, so the
  // whole expression is false and the first failure, here #VALUE!, is kept.
  bool Number(double& x) {
    TFormulaValue v;
    return Value(v) && (TryValueToNumber(v, x, info_.Dates1904()) || Fail(ErrValue));
  }
  bool Double(double& x) {
    TFormulaValue v;
    return Value(v) && (TryValueToDouble(v, x, info_.Dates1904()) || Fail(ErrValue));
  }
  // TryValueToInt may set its own error code. #VALUE! applies when it leaves the code unchanged.
  bool Int(int32_t& n) {
    TFormulaValue v;
    int32_t code = ErrValue;
    return Value(v) && (TryValueToInt(v, n, code) || Fail(code));
  }
  bool Bool(bool& b) {
    TFormulaValue v;
    return Value(v) && (TryValueToBoolean(v, b) || Fail(ErrValue));
  }
  // A range check: #NUM! when it fails.
  bool Check(bool ok) { return ok || Fail(ErrNum); }
  // Keeps only the first error. It then skips every argument not yet read, so the list ends before
  // the call's first argument as a normal evaluation would. It stops early if SkipArg reports no
  // argument. It always returns false so that it can end an && chain.
  bool Fail(int32_t code) {
    if (!error_) error_ = code;
    for (; left_ > 0; --left_)
      if (!list_.SkipArg()) break;
    return false;
  }
  // The count of arguments not yet evaluated or skipped.
  int32_t Left() const { return left_; }
  // Meaningful only after a failure; before one it wraps a code of 0.
  TFormulaValue Result() const { return Error(error_); }

 private:
  TParsedTokenList& list_;
  TWorkbookInfo& info_;
  TCalcFlags flags_;
  TCalcState& state_;
  int32_t left_;
  int32_t error_ = 0;
};

// GAMMADIST and WEIBULL: (x, alpha, beta, cumulative) with alpha and beta
// above 0 and x not below.
bool ShapeScaleArgs(TArgFetch& a, bool& cumulative, double& beta, double& alpha, double& x) {
  // Fetched in reverse of the written order. For WEIBULL(-1, 2, 0, TRUE), beta = 0 fails the check
  // first, so the result is #NUM! and x is skipped without being evaluated.
  return a.Bool(cumulative) && a.Number(beta) && a.Check(beta > 0) && a.Number(alpha) && a.Check(alpha > 0) &&
         a.Number(x) && a.Check(x >= 0);
}

// The mean and the standard deviation (above 0) of a normal distribution.
bool MeanSdArgs(TArgFetch& a, double& sd, double& mean) { return a.Number(sd) && a.Check(sd > 0) && a.Number(mean); }

// The base of the distribution functions with their own argument checks.
class TStatDistToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  // Arguments left over after Distribution returns are skipped so the list ends in the right
  // place. This happens when a call has more arguments than Distribution reads. The result
  // Distribution already produced is returned unchanged.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgFetch args(list, info, flags, state, ArgCount);
    const TFormulaValue result = Distribution(args);
    if (args.Left() > 0) args.Fail(ErrValue);
    return result;
  }
  // The result, or args.Result() after a failed fetch or check.
  virtual TFormulaValue Distribution(TArgFetch& args) const = 0;
};

// Adds the copy for each concrete token by naming the final class once.
template <typename T>
class TDistToken : public TStatDistToken {
 public:
  using TStatDistToken::TStatDistToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<T>(*this); }
};

// NORMDIST(x, mean, sd, cumulative), read as cumulative, sd, mean, x.
class TNormDistToken final : public TDistToken<TNormDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    bool cumulative = false;
    double sd = 0, mean = 0, x = 0;
    if (!a.Bool(cumulative) || !MeanSdArgs(a, sd, mean) || !a.Number(x)) return a.Result();
    // For example x = 12, mean = 10 and sd = 2 give z = 1. The cumulative result is then about
    // 0.8413.
    const double z = (x - mean) / sd;
    if (cumulative) return Checked(NormalCdf(z));
    // The density, computed as a fixed factor over sd times e^(-z^2/2).
    return Checked(0.3989422804014327 / sd * ExpClamped(-z * z / 2));
  }
};

class TNormInvToken final : public TDistToken<TNormInvToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    double sd = 0, mean = 0, p = 0;
    // p must lie strictly inside (0, 1), because the quantile is infinite at either end. With p =
    // 0.8413, mean 10 and sd 2 the result is about 12.
    if (!MeanSdArgs(a, sd, mean) || !a.Number(p) || !a.Check(p > 0 && p < 1)) return a.Result();
    return Checked(NormalQuantile(p) * sd + mean);
  }
};

class TLogNormDistToken final : public TDistToken<TLogNormDistToken> {
 public:
  using TDistToken::TDistToken;
  // LOGNORMDIST reads three arguments even if the call passes more; it is registered through
  // FixedCountMaker(3). x must be above 0 for the logarithm. An x of e^mean gives 0.5.
  TFormulaValue Distribution(TArgFetch& a) const override {
    double sd = 0, mean = 0, x = 0;
    if (!MeanSdArgs(a, sd, mean) || !a.Number(x) || !a.Check(x > 0)) return a.Result();
    return Checked(NormalCdf((std::log(x) - mean) / sd));
  }
};

class TLogInvToken final : public TDistToken<TLogInvToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    double sd = 0, mean = 0, p = 0;
    if (!MeanSdArgs(a, sd, mean) || !a.Number(p) || !a.Check(p > 0 && p < 1)) return a.Result();
    // The exponential of the normal quantile. p = 0.5 gives e^mean.
    return Checked(ExpClamped(sd * NormalQuantile(p) + mean));
  }
};

class TConfidenceToken final : public TDistToken<TConfidenceToken> {
 public:
  using TDistToken::TDistToken;
  // CONFIDENCE(alpha, sd, size): size is read first, as an integer.
  TFormulaValue Distribution(TArgFetch& a) const override {
    int32_t size = 0;
    double sd = 0, alpha = 0;
    if (!a.Int(size) || !a.Check(size > 0) || !a.Double(sd) || !a.Check(sd > 0) || !a.Double(alpha) ||
        !a.Check(alpha > 0 && alpha < 1))
      return a.Result();
    // For example alpha = 0.05 gives NormalQuantile(0.025) of about -1.96. With sd 2.5 and size 50
    // the result is 1.96 x 2.5 / 7.071, about 0.693.
    return Checked(-NormalQuantile(alpha / 2) * sd / std::sqrt(static_cast<double>(size)));
  }
};

class TGammaDistToken final : public TDistToken<TGammaDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    bool cumulative = false;
    double beta = 0, alpha = 0, x = 0;
    if (!ShapeScaleArgs(a, cumulative, beta, alpha, x)) return a.Result();
    // beta is a scale, so x is divided by it before the unit-scale integral. x equal to beta gives
    // P(1, alpha).
    if (cumulative) return Checked(IncompleteGammaP(x / beta, alpha));
    return Checked(GammaDensity(x, alpha, beta));
  }
};

class TGammaInvToken final : public TDistToken<TGammaInvToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    double beta = 0, alpha = 0, p = 0;
    // Unlike the other inverses, p = 0 is allowed here; GammaQuantile returns 0 for it.
    if (!a.Number(beta) || !a.Check(beta > 0) || !a.Number(alpha) || !a.Check(alpha > 0) || !a.Number(p) ||
        !a.Check(p >= 0 && p <= 1))
      return a.Result();
    // The quantile of 1 is infinite: #NUM!.
    return Checked(GammaQuantile(beta, p, alpha));
  }
};

class TChiDistToken final : public TDistToken<TChiDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    int32_t df = 0;
    double x = 0;
    // df must be a whole number of at least 1.
    if (!a.Int(df) || !a.Check(df > 0) || !a.Number(x) || !a.Check(x >= 0)) return a.Result();
    // The upper tail Q(x/2, df/2). For df = 2 and x = 2 this is Q(1, 1) = e^-1, about 0.3679.
    return Checked(IncompleteGammaQ(x / 2, df / 2.0));
  }
};

class TChiInvToken final : public TDistToken<TChiInvToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    int32_t df = 0;
    double p = 0;
    // p = 1 is allowed and gives 0, because GammaUpperQuantile returns 0 for q >= 1. The scale 2
    // turns the gamma of shape df/2 into the chi-squared.
    if (!a.Int(df) || !a.Check(df > 0) || !a.Number(p) || !a.Check(p > 0 && p <= 1)) return a.Result();
    return Checked(GammaUpperQuantile(2, p, df / 2.0));
  }
};

class TExponDistToken final : public TDistToken<TExponDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    bool cumulative = false;
    double lambda = 0, x = 0;
    if (!a.Bool(cumulative) || !a.Number(lambda) || !a.Check(lambda > 0) || !a.Number(x) || !a.Check(x >= 0))
      return a.Result();
    // For example lambda = 1 and x = 1 give 1 - e^-1, about 0.632, and a density of about 0.368.
    if (cumulative) return Checked(1 - ExpClamped(-lambda * x));
    return Checked(lambda * ExpClamped(-lambda * x));
  }
};

class TWeibullToken final : public TDistToken<TWeibullToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    bool cumulative = false;
    double beta = 0, alpha = 0, x = 0;
    if (!ShapeScaleArgs(a, cumulative, beta, alpha, x)) return a.Result();
    // e is the survival function. When alpha = 1 it becomes the exponential distribution with rate
    // 1 / beta.
    const double e = ExpClamped(-std::pow(x / beta, alpha));
    if (cumulative) return Checked(1 - e);
    return Checked(alpha / std::pow(beta, alpha) * std::pow(x, alpha - 1) * e);
  }
};

// Above this many trials the terms are summed relative to the largest.
constexpr int32_t kDirectTrials = 1030;

class TBinomDistToken final : public TDistToken<TBinomDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    bool cumulative = false;
    double p = 0;
    int32_t n = 0, k = 0;
    // BINOMDIST(k, n, p, cumulative): k must be within 0 to n.
    if (!a.Bool(cumulative) || !a.Number(p) || !a.Check(p >= 0 && p <= 1) || !a.Int(n) || !a.Check(n >= 0) ||
        !a.Int(k) || !a.Check(k >= 0 && k <= n))
      return a.Result();
    // BinomialLarge avoids the huge combination counts by summing terms relative to the term at n
    // x p.
    if (n >= kDirectTrials) return Checked(BinomialLarge(k, n, cumulative, p));
    if (!cumulative) return Checked(BinomialTerm(k, n, p));
    long double sum = 0;
    // The terms are summed in long double. For k = 1, n = 2 and p = 0.5 the sum is 0.25 + 0.5 =
    // 0.75.
    for (int32_t i = 0; i <= k; ++i) sum += BinomialTerm(i, n, p);
    return Checked(static_cast<double>(sum));
  }
};

class TNegBinomDistToken final : public TDistToken<TNegBinomDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    double p = 0;
    int32_t s = 0, f = 0;
    // NEGBINOMDIST(f, s, p) is registered with a fixed count of 3. It needs at least one success,
    // and f failures of 0 or more.
    if (!a.Number(p) || !a.Check(p >= 0 && p <= 1) || !a.Int(s) || !a.Check(s > 0) || !a.Int(f) || !a.Check(f >= 0))
      return a.Result();
    // Computed in 64 bits, so an f near the 32-bit limit does not overflow.
    const int64_t trials = int64_t(f) + s - 1;
    if (trials < kDirectTrials)
      return Checked(static_cast<double>(static_cast<long double>(Combinations(s - 1, trials)) *
                                         std::pow(static_cast<long double>(p), s) *
                                         std::pow(1 - static_cast<long double>(p), f)));
    // s - 1 successes in trials = f + s - 1 tries, times p for the final success. For f = 0 and s
    // = 1 both paths give p.
    return Checked(BinomialLarge(s - 1, trials, false, p) * p);
  }
};

class THypGeomDistToken final : public TDistToken<THypGeomDistToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    int32_t bigN = 0, bigK = 0, n = 0, k = 0;
    // HYPGEOMDIST(k, n, bigK, bigN) is registered with a fixed count of 4. k must lie between
    // max(0, n - (bigN - bigK)) and min(n, bigK). For bigN = 10, bigK = 7 and n = 5 that is 2 to
    // 5. The lower bound is computed in 64 bits.
    if (!a.Int(bigN) || !a.Check(bigN >= 0) || !a.Int(bigK) || !a.Check(bigK >= 0 && bigK <= bigN) || !a.Int(n) ||
        !a.Check(n >= 0 && n <= bigN) || !a.Int(k) ||
        !a.Check(k >= 0 && k <= std::min(n, bigK) && k >= std::max<int64_t>(0, int64_t(n) - bigN + bigK)))
      return a.Result();
    if (bigN < kDirectTrials) return Checked(HypergeomDirect(k, n, bigK, bigN));
    return Checked(HypergeomLarge(k, n, bigK, bigN));
  }
};

class TPoissonToken final : public TDistToken<TPoissonToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch& a) const override {
    bool cumulative = false;
    double mean = 0;
    int32_t x = 0;
    if (!a.Bool(cumulative) || !a.Number(mean) || !a.Check(mean >= 0) || !a.Int(x) || !a.Check(x >= 0))
      return a.Result();
    // The direct sum applies while mean^x stays below about 1e290 and x! stays within a double:
    // 170! is the last factorial under the double maximum. A mean below 1 has a negative
    // logarithm, so only the limit on x applies. A mean of 0 goes to PoissonLarge, which gives 1
    // when x = 0 and also whenever cumulative is set.
    if (mean > 0 && std::log10(mean) * x < 290 && x <= 170) {
      const long double m = mean, e = std::exp(-m);
      if (!cumulative) return Checked(static_cast<double>(std::pow(m, x) * e / Factorial(x)));
      long double sum = 0, factorial = 1;
      for (int32_t i = 0; i <= x; ++i) {
        // The factorial is built one factor per term instead of being recomputed.
        if (i > 0) factorial *= i;
        sum += std::pow(m, i) * e / factorial;
      }
      return Checked(static_cast<double>(sum));
    }
    return Checked(PoissonLarge(x, cumulative, mean));
  }
};

// ZTEST: the mean of the array by AVERAGE's aggregate, the sample deviation
// (unless given) by a second pass of squared differences.
class TZTestToken final : public TDistToken<TZTestToken> {
 public:
  using TDistToken::TDistToken;
  TFormulaValue Distribution(TArgFetch&) const override { return Error(ErrNA); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    // ZTEST's first argument is an array, so the fetcher reads only sigma, if given, and then x.
    // The array is evaluated directly from the list, once for the mean and once more for the
    // squares when sigma must be estimated.
    TArgFetch a(list, info, flags, state, ArgCount);
    double sigma = -1, x = 0;
    if (ArgCount >= 3 && (!a.Number(sigma) || !a.Check(sigma > 0))) return a.Result();
    if (!a.Double(x)) return a.Result();
    // The array's position, so it can be evaluated a second time.
    const int32_t start = list.Position();
    TAverageValue mean;
    const TFormulaValue first = Fold(list, info, flags, state, AverageAggregate(false), mean);
    if (first.IsError()) return first;
    // An array with no numbers gives #N/A.
    if (mean.Count == 0) return Error(ErrNA);
    const long double m = static_cast<long double>(mean.Sum) / mean.Count;
    if (sigma < 0) {
      list.SetPosition(start);
      TAverageValue squares;
      const TFormulaValue second =
          Fold(list, info, flags, state, TSquaredDiffAggregate(static_cast<double>(m), false), squares);
      if (second.IsError()) return second;
      // A single number gives #DIV/0!, because the sample variance divides by count - 1.
      if (squares.Count <= 1) return Error(ErrDiv0);
      const double variance = squares.Sum / static_cast<double>(squares.Count - 1);
      if (!(variance > 0)) return Error(ErrDiv0);
      sigma = std::sqrt(variance);
      if (!(sigma > 0)) return Error(ErrDiv0);
    }
    // z is sqrt(n)(mean - x) / sigma, and the result is its upper tail. For {1, 2, 3}, x = 2 and
    // sigma = 1, z = 0 and the result is 0.5.
    const long double z = std::sqrt(static_cast<long double>(mean.Count)) * (m - x) / sigma;
    return Checked(static_cast<double>(1 - static_cast<long double>(NormalCdf(static_cast<double>(z)))));
  }

 private:
  static TFormulaValue Fold(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            const TBaseAggregate& aggregate, TAverageValue& result) {
    // Evaluates the next argument with the aggregate attached. An array result is folded by the
    // same aggregate, and any result that is not an average value is #VALUE!. The empty value
    // returned on success tells the caller to go on.
    TFormulaValue v = list.EvalArgWithAggregate(info, flags, state, &aggregate);
    if (v.IsArray()) v = aggregate.AggArray(v.Array);
    if (v.IsError()) return v;
    if (!v.IsAverage()) return Error(ErrValue);
    result = v.GetAsAverage();
    return TFormulaValue();
  }
};

// CHITEST pairs the actual and expected values as SUMPRODUCT does and sums
// the terms (actual - expected)^2 / expected.
class TChiTestToken final : public TBaseSumProductToken {
 public:
  TChiTestToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source)
      : TBaseSumProductToken(argCount, tokenId, source, true) {}
  TTokenPtr CreateCopy() const override { return CopyOfToken<TChiTestToken>(*this); }
  double Combine(double actual, double expected) const override {
    // An expected value of zero, or one below the smallest normal double, gives an infinite term;
    // Result turns the infinite sum into #DIV/0!.
    if (std::fabs(expected) <= std::numeric_limits<double>::min()) return std::numeric_limits<double>::infinity();
    return (actual - expected) * (actual - expected) / expected;
  }
  TFormulaValue Result(const TSumProductElements& e) const override {
    const double s = SumOfElements(e);
    // A sum of exactly 0, where actual equals expected everywhere, is also #DIV/0!.
    if (std::isinf(s) || s == 0) return Error(ErrDiv0);
    int64_t df;
    // The degrees of freedom follow the shape of the data. An r by c table gives (r - 1)(c - 1),
    // for example 2 for 3 by 2. A single row or column gives its length less 1. A single cell
    // gives #N/A.
    if (e.Rows > 1 && e.Cols > 1)
      df = int64_t(e.Rows - 1) * (e.Cols - 1);
    else if (e.Rows > 1)
      df = e.Rows - 1;
    else if (e.Cols > 1)
      df = e.Cols - 1;
    else
      return Error(ErrNA);
    // The upper tail of chi-squared with df degrees of freedom at the sum.
    return Checked(IncompleteGammaQ(s / 2, static_cast<double>(df) / 2));
  }
};

// --- the one-number functions ---------------------------------------------------------------

class TNormsDistToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TNormsDistToken>(*this); }
  // There is no range check here; NormalCdf returns 0 for results it cannot show.
  TFormulaValue Compute(double z, bool) const override { return Number(NormalCdf(z)); }
};

class TNormsInvToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TNormsInvToken>(*this); }
  TFormulaValue Compute(double p, bool) const override {
    // The negated test also sends NaN to #NUM!.
    if (!(p > 0 && p < 1)) return Error(ErrNum);
    return Checked(NormalQuantile(p));
  }
};

class TGammaLnToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TGammaLnToken>(*this); }
  TFormulaValue Compute(double x, bool) const override {
    // The negated test also sends NaN to #NUM!. Zero and negative inputs are refused.
    if (!(x > 0)) return Error(ErrNum);
    return Checked(LogGamma(x));
  }
};

class TStandardizeToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TStandardizeToken>(*this); }
  // args[0] the deviation, args[1] the mean, args[2] x.
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    // Fewer than three numbers gives #N/A; a deviation that is not above 0 gives #NUM!.
    if (args.size() < 3) return Error(ErrNA);
    if (!(args[0] > 0)) return Error(ErrNum);
    return Checked((args[2] - args[1]) / args[0]);
  }
};

// Built with this argument count whatever the call passes.
template <typename T>
TFunctionTokenMaker FixedCountMaker(int32_t count) {
  // Ignores the call's own argument count and fixes the count the fetcher will expect.
  return [=](int32_t, int32_t tokenId, const TFunctionTokenSource& source) {
    return MakeToken<T>(count, tokenId, source);
  };
}

// Every id registered below, in the same order. An id registered without being added here stays
// registered after UnregisterDistributionTokens.
constexpr int32_t kDistributionIds[] = {294, 296, 541, 293, 538, 295, 539, 297, 290, 291, 535, 277, 525, 324, 557,
                                        286, 531, 287, 532, 271, 274, 522, 275, 523, 306, 524, 280, 527, 302, 556,
                                        273, 520, 292, 289, 300, 545};

}  // namespace

// Paired ids share one token class. LOGNORMDIST, NEGBINOMDIST and HYPGEOMDIST are built with a
// fixed argument count.
void functions::RegisterDistributionTokens() {
  RegisterFunctionTokenMaker(294, TokenMakerOf<TNormsDistToken>());
  for (const int32_t id : {296, 541}) RegisterFunctionTokenMaker(id, TokenMakerOf<TNormsInvToken>());
  for (const int32_t id : {293, 538}) RegisterFunctionTokenMaker(id, TokenMakerOf<TNormDistToken>());
  for (const int32_t id : {295, 539}) RegisterFunctionTokenMaker(id, TokenMakerOf<TNormInvToken>());
  RegisterFunctionTokenMaker(297, TokenMakerOf<TStandardizeToken>());
  RegisterFunctionTokenMaker(290, FixedCountMaker<TLogNormDistToken>(3));
  for (const int32_t id : {291, 535}) RegisterFunctionTokenMaker(id, TokenMakerOf<TLogInvToken>());
  for (const int32_t id : {277, 525}) RegisterFunctionTokenMaker(id, TokenMakerOf<TConfidenceToken>());
  for (const int32_t id : {324, 557}) RegisterFunctionTokenMaker(id, TokenMakerOf<TZTestToken>());
  for (const int32_t id : {286, 531}) RegisterFunctionTokenMaker(id, TokenMakerOf<TGammaDistToken>());
  for (const int32_t id : {287, 532}) RegisterFunctionTokenMaker(id, TokenMakerOf<TGammaInvToken>());
  RegisterFunctionTokenMaker(271, TokenMakerOf<TGammaLnToken>());
  for (const int32_t id : {274, 522}) RegisterFunctionTokenMaker(id, TokenMakerOf<TChiDistToken>());
  for (const int32_t id : {275, 523}) RegisterFunctionTokenMaker(id, TokenMakerOf<TChiInvToken>());
  for (const int32_t id : {306, 524}) RegisterFunctionTokenMaker(id, TokenMakerOf<TChiTestToken>());
  for (const int32_t id : {280, 527}) RegisterFunctionTokenMaker(id, TokenMakerOf<TExponDistToken>());
  for (const int32_t id : {302, 556}) RegisterFunctionTokenMaker(id, TokenMakerOf<TWeibullToken>());
  for (const int32_t id : {273, 520}) RegisterFunctionTokenMaker(id, TokenMakerOf<TBinomDistToken>());
  RegisterFunctionTokenMaker(292, FixedCountMaker<TNegBinomDistToken>(3));
  RegisterFunctionTokenMaker(289, FixedCountMaker<THypGeomDistToken>(4));
  for (const int32_t id : {300, 545}) RegisterFunctionTokenMaker(id, TokenMakerOf<TPoissonToken>());
}

void functions::UnregisterDistributionTokens() {
  for (const int32_t id : kDistributionIds) UnregisterFunctionTokenMaker(id);
}

}  // namespace dzv
