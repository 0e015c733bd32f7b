/*
 * Implements the math and trigonometry functions as formula tokens, along with routines shared
 * with other files: rounding tolerance, clamped exponential, factorial, binomial counts and the
 * random source. Most functions are plain static functions wrapped by TOneNumberFunction (one
 * number) or TNumbersFunction (several numbers, handed over last argument first). EXP, PI, RAND,
 * the bit functions and MMULT have their own Evaluate. The rounding family shares RoundValue and
 * TolerantStep, which round to whole numbers with a tolerance that grows with magnitude.
 * kMathTokens pairs function ids with token makers, and both registration routines walk that one
 * table.
 */
#include "engine/functions/MathFunctions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <span>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"

namespace dzv {
namespace {

// Long double constants, so that results built with Extended keep more than double precision.
constexpr long double kPi = 3.1415926535897932385L;
constexpr long double kHalfPi = 1.5707963267948966193L;
// Values from here on carry no fraction a rounding step may take off, and
// the tolerance would reach a whole unit.
constexpr double kToleranceLimit = 562949953421312.0;  // 2^49
// MMULT builds no result larger than this.
constexpr int64_t kMaxMatrixElements = 10000000;

// Shorthand for a long double result; used wherever the computation itself ran in extended
// precision.
TFormulaValue Extended(long double x) { return TFormulaValue::FromExtended(x); }

// A number as the 32-bit integer conversion takes it: truncated, #NUM!
// outside the range.
bool ToInt32(double x, int32_t& result) {
  // The negated test also rejects NaN, because every comparison with NaN is false. For example,
  // 3e9 fails, while -2.7 gives -2.
  if (!(x <= 2147483647.0 && x >= -2147483648.0)) return false;
  result = static_cast<int32_t>(std::trunc(x));
  return true;
}

// --- rounding --------------------------------------------------------------

enum class TRoundDirection { Up, Down };

// One whole-number step of ROUNDUP (away from zero) or ROUNDDOWN (toward
// zero) with the tolerance; a value already whole stays as it is.
double RoundValue(TRoundDirection direction, double v) {
  // Infinities, NaN and whole values come back unchanged.
  if (!std::isfinite(v) || v == std::floor(v)) return v;
  // Worked example: for v = 2.0000000000000004, t is 2^-48, so ROUNDUP computes ceil(v - t) = 2
  // instead of 3. Noise just above a whole number therefore does not push it up a step. From 2^49
  // on, t is 0, because the tolerance there would reach 1.
  const double t = std::fabs(v) < kToleranceLimit ? RoundingTolerance(v) : 0;
  // Up moves away from zero (ceil for positive, floor for negative); Down moves toward zero. In
  // both, the tolerance is applied against the direction of movement.
  if (direction == TRoundDirection::Up) return v > 0 ? std::ceil(v - t) : std::floor(v + t);
  return v >= 0 ? std::floor(v + t) : std::ceil(v - t);
}

// c / 10^digits as the nearest double where the power is exact.
long double Descale(double c, int32_t digits, long double d) {
  // 10^22 is the largest power of ten a double holds exactly, so up to there one division gives
  // the correctly rounded quotient. Beyond that, c is multiplied by d, the long double reciprocal
  // built up in the caller's loop.
  if (digits <= 22) return static_cast<long double>(c / std::pow(10.0, digits));
  return static_cast<long double>(c) * d;
}

TFormulaValue RoundDirected(TRoundDirection direction, double x, int32_t digits) {
  // Worked example: ROUNDUP(1234, -2) divides x down to 12.34 with scale 100; RoundValue gives 13,
  // and the result is 1300.
  if (digits < 0) {
    double scale = 1;
    // Past a few hundred steps the value is 0 and the scale infinite.
    for (int64_t i = 0; i < std::min<int64_t>(-static_cast<int64_t>(digits), 400); ++i) {
      scale *= 10;
      x /= 10;
    }
    return Extended(static_cast<long double>(scale) * RoundValue(direction, x));
  }
  // c is the value rounded at the current number of decimals, and e is x scaled by the same power
  // of ten. Example ROUNDDOWN(2.57, 1): c = 2, then e = 25.7 gives c = 25 and d = 0.1, so Descale
  // returns 2.5. For ROUNDUP(2.5, 3), e equals c at the second step, and 2.5 is returned
  // unchanged.
  double c = RoundValue(direction, x), e = x;
  long double d = 1;
  for (int32_t i = 0; i < digits; ++i) {
    // It already has no more decimals.
    if (e == c) return Number(x);
    e *= 10;
    c = RoundValue(direction, e);
    d /= 10;
  }
  return Extended(Descale(c, digits, d));
}

// floor or ceil of a multiple count with the count's own tolerance; a whole
// count stays, and from 2^49 on no tolerance is added.
double TolerantStep(bool floorIt, double q) {
  if (!std::isfinite(q) || q == std::floor(q)) return q;
  const double t = std::fabs(q) < kToleranceLimit ? RoundingTolerance(q) : 0;
  return floorIt ? std::floor(q + t) : std::ceil(q - t);
}

// q x a, as q / (1 / a) when a is the reciprocal of a whole number, so that
// multiples of 0.1, 0.01 ... come out as the nearest doubles.
double MultipleOf(double q, double a) {
  // Worked example: for a = 0.1, inverse is 10 and 1/10 == 0.1 holds, so q = 3 gives 3 / 10 = 0.3
  // rather than 3 * 0.1 = 0.30000000000000004. A step such as 0.3 fails the round trip and uses
  // the plain product.
  if (a < 1) {
    const double inverse = std::round(1 / a);
    if (inverse <= 1e15 && 1 / inverse == a) return q / inverse;
  }
  return q * a;
}

// Works on the negated magnitude q = -|number| / a. Flooring q (up true) moves the magnitude away
// from zero, and ceiling q moves it toward zero; the sign of number is put back at the end.
// Example CEILING.PRECISE(-2.5, 1): up is false, ceil(-2.5) = -2, the magnitude is 2, and -2 is
// returned.
double CeilingCore(bool away, double number, double s) {
  const double a = std::fabs(s);
  const bool up = away || number > 0;
  const double q = -std::fabs(number) / a;
  const double step = TolerantStep(up, q);
  const double result = -MultipleOf(step, a);
  return number < 0 ? -result : result;
}

// The mirror of CeilingCore on the plain magnitude: flooring moves it toward zero, ceiling away. A
// negative number without towardZero gets the ceiling of its magnitude, which is the floor of the
// value. So FLOOR.MATH(-2.5) gives -3, and with a nonzero mode it gives -2.
double FloorCore(bool towardZero, double number, double s) {
  const double c = std::fabs(s);
  const bool down = towardZero || number > 0;
  const double d = std::fabs(number) / c;
  const double step = TolerantStep(down, d);
  const double result = MultipleOf(step, c);
  return number < 0 ? -result : result;
}

// --- the one-number functions -------------------------------------------------

using TOneNumberFn = TFormulaValue (*)(double);

template <TOneNumberFn F>
class TOneNumberFunction final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TOneNumberFunction>(*this);
  }
  // The bool argument is ignored by every function wrapped through this template.
  TFormulaValue Compute(double x, bool) const override { return F(x); }
};

TFormulaValue AbsOf(double x) { return Number(std::fabs(x)); }
TFormulaValue IntOf(double x) { return Number(std::floor(x)); }
TFormulaValue SignOf(double x) { return Number(x > 0 ? 1 : x < 0 ? -1 : 0); }
TFormulaValue LnOf(double x) {
  if (x <= 0) return Error(ErrNum);
  return Extended(std::log(static_cast<long double>(x)));
}
TFormulaValue Log10Of(double x) {
  if (x <= 0) return Error(ErrNum);
  return Number(std::log10(x));
}
TFormulaValue SqrtOf(double x) { return x < 0 ? Error(ErrNum) : Number(std::sqrt(x)); }
// The bound is checked before truncating, so 170.5 already gives #NUM! although its whole part is
// 170. Inside the range the fraction is dropped: FACT(3.7) = 6.
TFormulaValue FactOf(double x) {
  if (x < 0 || x > 170) return Error(ErrNum);
  return Number(Factorial(static_cast<int32_t>(std::trunc(x))));
}
TFormulaValue RadiansOf(double x) { return Extended(x * kPi / 180); }
TFormulaValue DegreesOf(double x) { return Extended(x / kPi * 180); }
TFormulaValue SinOf(double x) { return Extended(std::sin(static_cast<long double>(x))); }
TFormulaValue CosOf(double x) { return Extended(std::cos(static_cast<long double>(x))); }
TFormulaValue TanOf(double x) { return Number(std::tan(x)); }
TFormulaValue AtanOf(double x) { return Extended(std::atan(static_cast<long double>(x))); }
TFormulaValue AsinOf(double x) { return std::fabs(x) > 1 ? Error(ErrNum) : Number(std::asin(x)); }
TFormulaValue AcosOf(double x) { return std::fabs(x) > 1 ? Error(ErrNum) : Number(std::acos(x)); }
TFormulaValue SecOf(double x) {
  const long double c = std::cos(static_cast<long double>(x));
  return c == 0 ? Error(ErrDiv0) : Extended(1 / c);
}
TFormulaValue CscOf(double x) {
  const long double s = std::sin(static_cast<long double>(x));
  return s == 0 ? Error(ErrDiv0) : Extended(1 / s);
}
// A zero tangent gives #DIV/0!, and an infinite or NaN one gives #NUM!.
TFormulaValue CotOf(double x) {
  const long double t = std::tan(static_cast<long double>(x));
  if (t == 0) return Error(ErrDiv0);
  if (!std::isfinite(t)) return Error(ErrNum);
  return Extended(1 / t);
}
// atan of any non-NaN input is finite, so only NaN reaches #NUM!. ACOT(0) is pi/2.
TFormulaValue AcotOf(double x) {
  const long double a = std::atan(static_cast<long double>(x));
  if (!std::isfinite(a)) return Error(ErrNum);
  return Extended(kHalfPi - a);
}
TFormulaValue SinhOf(double x) { return Number(std::sinh(x)); }
TFormulaValue CoshOf(double x) { return Number(std::cosh(x)); }
TFormulaValue TanhOf(double x) { return Number(std::tanh(x)); }
TFormulaValue AsinhOf(double x) {
  const long double v = x;
  return Extended(std::log(v + std::sqrt(v * v + 1)));
}
TFormulaValue AcoshOf(double x) {
  if (x < 1) return Error(ErrNum);
  const long double v = x;
  return Extended(std::log(v + std::sqrt(v + 1) * std::sqrt(v - 1)));
}
// The negated test sends NaN to #NUM! together with |x| >= 1.
TFormulaValue AtanhOf(double x) {
  if (!(std::fabs(x) < 1)) return Error(ErrNum);
  const long double v = x;
  return Extended((std::log(1 + v) - std::log(1 - v)) / 2);
}
// The exponentials of the reciprocal hyperbolic functions, in extended
// precision, with infinities beyond its range.
long double ExpExtended(double x) { return std::exp(static_cast<long double>(x)); }
// For large |x| one exponential is infinite, so the sum is infinite and 2 / sum gives 0.
TFormulaValue SechOf(double x) {
  const long double sum = ExpExtended(x) + ExpExtended(-x);
  return sum == 0 ? Error(ErrDiv0) : Extended(2 / sum);
}
// CSCH and COTH as reciprocals of sinh and tanh, which keep their digits
// near 0 where e^x - e^-x cancels; only x = 0 itself divides by zero.
// Far from 0 sinh overflows to give 0 and tanh reaches +-1.
TFormulaValue CschOf(double x) {
  if (x == 0) return Error(ErrDiv0);
  return Extended(1 / std::sinh(static_cast<long double>(x)));
}
TFormulaValue CothOf(double x) {
  if (x == 0) return Error(ErrDiv0);
  return Extended(1 / std::tanh(static_cast<long double>(x)));
}
TFormulaValue AcothOf(double x) {
  if (!(std::fabs(x) > 1)) return Error(ErrNum);
  const long double v = x;
  return Extended(std::log((v + 1) / (v - 1)) / 2);
}
// Sizes above 1000 give #N/A, and a size whose whole part is not positive, or NaN, gives #VALUE!.
// The fraction is dropped, so MUNIT(2.9) is the 2 x 2 identity; MUNIT(1) is a 1 x 1 array passed
// through CollapseSingleElementArray.
TFormulaValue MUnitOf(double x) {
  if (x > 1000) return Error(ErrNA);
  const double t = std::trunc(x);
  if (!(t > 0)) return Error(ErrValue);
  const int32_t n = static_cast<int32_t>(t);
  TFormulaValueArray2 result = FormulaArrayCreate(n, n);
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c)
      (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] = TSingleFormulaValue::FromNumber(r == c ? 1 : 0);
  return CollapseSingleElementArray(TFormulaValue::FromArray(result));
}

bool NeedsEvenStep(double a) { return std::fmod(a, 2) != 0; }
bool NeedsOddStep(double a) { return std::fmod(a, 2) == 0; }
template <bool (*NeedsStep)(double)>
TFormulaValue OddEvenOf(double x) {
  // x first moves away from zero to a whole number, then one more step away if its parity is
  // wrong. EVEN(-3) becomes -4, and ODD(2.1) becomes 3 and stays. ODD(0) stays at 0, which is
  // even, so it becomes 1.
  double a = x > 0 ? std::ceil(x) : std::floor(x);
  if (NeedsStep(a)) a = a >= 0 ? a + 1 : a - 1;
  return Number(a);
}

using TAbsToken = TOneNumberFunction<AbsOf>;
using TIntToken = TOneNumberFunction<IntOf>;
using TSignToken = TOneNumberFunction<SignOf>;
using TLnToken = TOneNumberFunction<LnOf>;
using TLog10Token = TOneNumberFunction<Log10Of>;
using TSqrtToken = TOneNumberFunction<SqrtOf>;
using TFactToken = TOneNumberFunction<FactOf>;
using TRadiansToken = TOneNumberFunction<RadiansOf>;
using TDegreesToken = TOneNumberFunction<DegreesOf>;
using TSinToken = TOneNumberFunction<SinOf>;
using TCosToken = TOneNumberFunction<CosOf>;
using TTanToken = TOneNumberFunction<TanOf>;
using TAtanToken = TOneNumberFunction<AtanOf>;
using TAsinToken = TOneNumberFunction<AsinOf>;
using TAcosToken = TOneNumberFunction<AcosOf>;
using TSecToken = TOneNumberFunction<SecOf>;
using TCscToken = TOneNumberFunction<CscOf>;
using TCotToken = TOneNumberFunction<CotOf>;
using TACotToken = TOneNumberFunction<AcotOf>;
using TSinhToken = TOneNumberFunction<SinhOf>;
using TCoshToken = TOneNumberFunction<CoshOf>;
using TTanhToken = TOneNumberFunction<TanhOf>;
using TAsinhToken = TOneNumberFunction<AsinhOf>;
using TAcoshToken = TOneNumberFunction<AcoshOf>;
using TAtanhToken = TOneNumberFunction<AtanhOf>;
using TSecHToken = TOneNumberFunction<SechOf>;
using TCscHToken = TOneNumberFunction<CschOf>;
using TCothToken = TOneNumberFunction<CothOf>;
using TACothToken = TOneNumberFunction<AcothOf>;
using TMUnitToken = TOneNumberFunction<MUnitOf>;
using TEvenToken = TOneNumberFunction<OddEvenOf<NeedsEvenStep>>;
using TOddToken = TOneNumberFunction<OddEvenOf<NeedsOddStep>>;

// EXP keeps an infinite result inside the calculation: 1/EXP(710) is 0.
// Only a formula whose final result is infinite shows #NUM!.
class TExpToken final : public TOneDoubleArgToken {
 public:
  using TOneDoubleArgToken::TOneDoubleArgToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TExpToken>(*this);
  }
  // Reads the argument once and computes a plain number directly. For an array, it rewinds the
  // list to position so the base Evaluate can read the same argument again and go through Compute.
  // Without the rewind, the base would start past the consumed argument.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate* aggregate) const override {
    const int32_t position = list.Position();
    double x = 0;
    TFormulaValueArray2 array;
    const TFormulaValue status = GetDoubleArg(list, info, flags, state, array, x);
    if (!status.IsEmpty()) return status;
    if (!array) return Number(ExpClamped(x));
    list.SetPosition(position);
    return TOneDoubleArgToken::Evaluate(list, info, flags, state, aggregate);
  }
  TFormulaValue Compute(double x, bool) const override { return Number(ExpClamped(x)); }
};

// --- the several-number functions ------------------------------------------------

// args[0] is the last argument of the call.
using TNumbersFn = TFormulaValue (*)(std::span<const double>);

// defaults: the value of every optional argument after the first; 0 leaves
// them 0. LOG's base is 10, the significance of CEILING.PRECISE and its kin 1.
template <TNumbersFn F, int Default = 0>
class TNumbersFunction final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TNumbersFunction>(*this);
  }
  // args arrive last argument first, so the second call argument is args[size - 2]. For
  // CEILING.MATH(number, significance, mode) that is args[1].
  void SetDefaults(std::span<double> args) const override {
    // The second argument (significance, base) only; a third (mode) stays 0.
    if (args.size() >= 2) args[args.size() - 2] = Default;
  }
  TFormulaValue Compute(std::span<const double> args, bool) const override { return F(args); }
};

// The i-th argument of the call (0-based), or the fallback when absent.
double Arg(std::span<const double> args, size_t i, double fallback = 0) {
  // Example: for a call f(a, b) args is {b, a}, so Arg(args, 0) is a and Arg(args, 1) is b;
  // Arg(args, 2) falls back.
  return i < args.size() ? args[args.size() - 1 - i] : fallback;
}

TFormulaValue ModOf(std::span<const double> args) {
  const double n = Arg(args, 0), d = Arg(args, 1);
  if (d == 0) return Error(ErrDiv0);
  // The result has the divisor's sign, as in every spreadsheet.
  const long double ln = n, ld = d;
  // Computed in long double from the floor of the quotient. Example MOD(-1, 3): floor(-1/3) = -1,
  // so r = -1 - 3 * (-1) = 2.
  long double r = ln - ld * std::floor(ln / ld);
  if (r != 0 && (r < 0) != (ld < 0)) r += ld;
  // Rounding can leave a remainder as large as the divisor: n = -1e-30 with d = 3 gives r = 3.
  // Such a remainder is taken as 0.
  if (std::fabs(r) >= std::fabs(ld)) r = 0;
  return Extended(r);
}
TFormulaValue RoundOf(std::span<const double> args) { return Number(RoundToDigits(Arg(args, 0), Arg(args, 1))); }
TFormulaValue PowerOf(std::span<const double> args) {
  const double x = Arg(args, 0), y = Arg(args, 1);
  // 0 with a negative exponent, and a negative base with a fractional exponent, give #NUM! before
  // std::pow is called.
  if (x == 0 && y < 0) return Error(ErrNum);
  if (x < 0 && y != std::trunc(y)) return Error(ErrNum);
  return Number(std::pow(x, y));
}
TFormulaValue Atan2Of(std::span<const double> args) {
  // ATAN2 takes x first, so Arg 0 is x and Arg 1 is y, swapped into std::atan2(y, x). The origin
  // gives #DIV/0!.
  const double x = Arg(args, 0), y = Arg(args, 1);
  if (x == 0 && y == 0) return Error(ErrDiv0);
  return Number(std::atan2(y, x));
}
TFormulaValue CeilingOf(std::span<const double> args) {
  const double number = Arg(args, 0), s = Arg(args, 1);
  // A negative significance makes CeilingCore round away from zero: CEILING(-2.5, -1) is -3, while
  // CEILING(-2.5, 1) is -2.
  if (number > 0 && s < 0) return Error(ErrNum);
  if (s == 0) return Number(0);
  return Number(CeilingCore(s < 0, number, s));
}
TFormulaValue FloorOf(std::span<const double> args) {
  const double number = Arg(args, 0), s = Arg(args, 1);
  // A negative significance rounds toward zero: FLOOR(-2.5, -1) = -2, while FLOOR(-2.5, 1) = -3.
  if (number > 0 && s < 0) return Error(ErrNum);
  if (s == 0) return Number(0);
  return Number(FloorCore(s < 0, number, s));
}
TFormulaValue CeilingPreciseOf(std::span<const double> args) {
  // Significance defaults to 1 when absent, and only its magnitude is used, since CeilingCore
  // takes fabs(s).
  const double number = Arg(args, 0), s = Arg(args, 1, 1);
  if (number == 0 || s == 0) return Number(0);
  return Number(CeilingCore(false, number, s));
}
TFormulaValue FloorPreciseOf(std::span<const double> args) {
  const double number = Arg(args, 0), s = Arg(args, 1, 1);
  if (number == 0 || s == 0) return Number(0);
  return Number(FloorCore(false, number, s));
}
TFormulaValue CeilingMathOf(std::span<const double> args) {
  const double number = Arg(args, 0), s = Arg(args, 1, 1);
  if (number == 0 || s == 0) return Number(0);
  // A nonzero mode rounds negative numbers away from zero. For positive numbers it changes
  // nothing, since up is already true.
  return Number(CeilingCore(Arg(args, 2) != 0, number, s));
}
TFormulaValue FloorMathOf(std::span<const double> args) {
  const double number = Arg(args, 0), s = Arg(args, 1, 1);
  if (number == 0 || s == 0) return Number(0);
  return Number(FloorCore(Arg(args, 2) != 0, number, s));
}
template <TRoundDirection Direction>
TFormulaValue RoundDirectedOf(std::span<const double> args) {
  int32_t digits = 0;
  // Digits outside the 32-bit range, or NaN, give #NUM!.
  if (!ToInt32(Arg(args, 1), digits)) return Error(ErrNum);
  return RoundDirected(Direction, Arg(args, 0), digits);
}
// TRUNC takes ROUNDDOWN's steps with the digits limited to -15..15; values
// of 2^49 and more are left as they are.
TFormulaValue TruncOf(std::span<const double> args) {
  const double x = Arg(args, 0);
  const double digits = std::clamp(std::trunc(Arg(args, 1)), -15.0, 15.0);
  // std::clamp passes a NaN through unchanged, hence this separate test.
  if (std::isnan(digits)) return Error(ErrNum);
  if (!(std::fabs(x) < kToleranceLimit)) return Number(x);
  return RoundDirected(TRoundDirection::Down, x, static_cast<int32_t>(digits));
}
TFormulaValue LogOf(std::span<const double> args) {
  const double x = Arg(args, 0), base = Arg(args, 1, 10);
  if (x <= 0 || base <= 0) return Error(ErrNum);
  const long double lb = std::log(static_cast<long double>(base));
  // A base of 1 has log 0 and gives #NUM! instead of dividing by zero.
  if (lb == 0) return Error(ErrNum);
  return Extended(std::log(static_cast<long double>(x)) / lb);
}

enum class TCountKind { Combin, Permut, Combina, Permutationa };
template <TCountKind Kind>
TFormulaValue CountsOf(std::span<const double> args) {
  int32_t n = 0, k = 0;
  // The call's arguments are (n, k). COMBIN is C(n, k), PERMUT is k! * C(n, k), COMBINA is C(n + k
  // - 1, n - 1) and PERMUTATIONA is n^k. Example PERMUT(5, 2) = 2 * 10 = 20. COMBINA(0, 0) reaches
  // Combinations(-1, -1), which returns 1 because k == n.
  if (!ToInt32(Arg(args, 1), k) || !ToInt32(Arg(args, 0), n)) return Error(ErrNum);
  if (n < 0 || k < 0) return Error(ErrNum);
  switch (Kind) {
    case TCountKind::Combin:
      if (n < k) return Error(ErrNum);
      return Number(Combinations(k, n));
    case TCountKind::Permut:
      if (n < k) return Error(ErrNum);
      return Number(Factorial(k) * Combinations(k, n));
    case TCountKind::Combina:
      if (n == 0 && k > 0) return Error(ErrNum);
      return Number(Combinations(int64_t(n) - 1, int64_t(n) + k - 1));
    case TCountKind::Permutationa:
      return Extended(std::pow(static_cast<long double>(n), static_cast<long double>(k)));
  }
  return Error(ErrNum);
}

using TModToken = TNumbersFunction<ModOf>;
using TRoundToken = TNumbersFunction<RoundOf>;
using TPowerFuncToken = TNumbersFunction<PowerOf>;
using TAtan2Token = TNumbersFunction<Atan2Of>;
using TCeilingToken = TNumbersFunction<CeilingOf>;
using TFloorToken = TNumbersFunction<FloorOf>;
using TRoundUpToken = TNumbersFunction<RoundDirectedOf<TRoundDirection::Up>>;
using TRoundDownToken = TNumbersFunction<RoundDirectedOf<TRoundDirection::Down>>;
using TTruncToken = TNumbersFunction<TruncOf>;
using TLogToken = TNumbersFunction<LogOf, 10>;
using TCeilingPreciseToken = TNumbersFunction<CeilingPreciseOf, 1>;
using TFloorPreciseToken = TNumbersFunction<FloorPreciseOf, 1>;
using TCeilingMathToken = TNumbersFunction<CeilingMathOf, 1>;
using TFloorMathToken = TNumbersFunction<FloorMathOf, 1>;
using TCombinToken = TNumbersFunction<CountsOf<TCountKind::Combin>>;
using TPermutToken = TNumbersFunction<CountsOf<TCountKind::Permut>>;
using TCombinaToken = TNumbersFunction<CountsOf<TCountKind::Combina>>;
using TPermutationaToken = TNumbersFunction<CountsOf<TCountKind::Permutationa>>;

// --- functions without arguments ---------------------------------------------------

class TPiToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TPiToken>(*this);
  }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return Extended(kPi);
  }
};

class TRandToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TRandToken>(*this);
  }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    // Draws from the shared source behind NextRandom, so RAND follows whatever source
    // SetRandomSource installed.
    return Number(NextRandom());
  }
};

// --- bit operations -------------------------------------------------------------------

constexpr int64_t kMaxBits = 281474976710655;  // 2^48 - 1

// Bounds passed to GetInt64Arg and GetArrayItemInt64 for one argument, with the Truncate flag
// passed through as well.
struct TBitRange {
  int64_t Low, High;
  bool Truncate;
};

using TBitFn = uint64_t (*)(int64_t number, int64_t other);

// first: the range of the first argument, last: of the second.
template <TBitFn F, bool Shift>
class TBaseBitOpToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TBaseBitOpToken>(*this);
  }
  static constexpr TBitRange kFirst{0, kMaxBits, false};
  // The plain bit operations accept 0..2^48-1 for both operands. For the shifts, the second
  // operand is a count of -53..53 with Truncate set.
  static constexpr TBitRange kLast = Shift ? TBitRange{-53, 53, true} : TBitRange{0, kMaxBits, false};

  static TFormulaValue Compute(int64_t number, int64_t other) {
    // F's unsigned result is reinterpreted as int64 before it becomes a double.
    return TFormulaValue::FromDouble(static_cast<double>(static_cast<int64_t>(F(number, other))));
  }

  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    int64_t other = 0, number = 0;
    TFormulaValueArray2 otherArray, numberArray;
    // The second argument is read first, matching the last-first order of the list. If it fails,
    // SkipArg passes over the first argument, so that, as on success, both are consumed.
    TFormulaValue status = GetInt64Arg(list, info, flags, state, otherArray, other, kLast.Low, kLast.High,
                                       kLast.Truncate);
    if (!status.IsEmpty()) {
      list.SkipArg();
      return status;
    }
    status = GetInt64Arg(list, info, flags, state, numberArray, number, kFirst.Low, kFirst.High, kFirst.Truncate);
    if (!status.IsEmpty()) return status;
    if (!otherArray && !numberArray) return Compute(number, other);
    int32_t rows = 1, cols = 1;
    // The result takes the size GrowDimensions derives from both arrays, starting from 1 x 1; a
    // scalar operand is reused for every cell.
    GrowDimensions(otherArray, rows, cols);
    GrowDimensions(numberArray, rows, cols);
    TFormulaValueArray2 result = FormulaArrayCreate(rows, cols);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        int64_t a = number, b = other;
        // When GetArrayItemInt64 returns false, the cell is skipped without Compute. The helper is
        // given result, so whatever it leaves in that cell stays.
        if (numberArray &&
            !GetArrayItemInt64(result, numberArray, r, c, kFirst.Low, kFirst.High, kFirst.Truncate, number, a))
          continue;
        if (otherArray &&
            !GetArrayItemInt64(result, otherArray, r, c, kLast.Low, kLast.High, kLast.Truncate, other, b))
          continue;
        (*result)[static_cast<size_t>(r)][static_cast<size_t>(c)] = Compute(a, b).GetSingleValue();
      }
    return CollapseSingleElementArray(TFormulaValue::FromArray(result));
  }
};

uint64_t BitAnd(int64_t a, int64_t b) { return static_cast<uint64_t>(a) & static_cast<uint64_t>(b); }
uint64_t BitOr(int64_t a, int64_t b) { return static_cast<uint64_t>(a) | static_cast<uint64_t>(b); }
uint64_t BitXor(int64_t a, int64_t b) { return static_cast<uint64_t>(a) ^ static_cast<uint64_t>(b); }
// A negative count shifts the other way: BITLSHIFT(8, -2) = 2. ShiftRight negates the count and
// reuses this, so BITRSHIFT(8, 2) = 2.
uint64_t ShiftLeft(int64_t a, int64_t shift) {
  const uint64_t u = static_cast<uint64_t>(a);
  return shift >= 0 ? u << shift : u >> -shift;
}
uint64_t ShiftRight(int64_t a, int64_t shift) { return ShiftLeft(a, -shift); }

using TBitAndToken = TBaseBitOpToken<BitAnd, false>;
using TBitOrToken = TBaseBitOpToken<BitOr, false>;
using TBitXorToken = TBaseBitOpToken<BitXor, false>;
using TBitLShiftToken = TBaseBitOpToken<ShiftLeft, true>;
using TBitRShiftToken = TBaseBitOpToken<ShiftRight, true>;

// --- MMULT ------------------------------------------------------------------------------

// One operand: an array, or an area on one sheet read cell by cell.
struct TMatrixOperand {
  // Values is set for an array operand; otherwise First and Last hold the corners of an area.
  // FetchMatrix fills Rows and Cols in both cases.
  TFormulaValueArray2 Values;
  TAddress First, Last;
  int64_t Rows = 0, Cols = 0;
};

int32_t FetchMatrix(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                    TMatrixOperand& m) {
  // Arrays are admitted, and failures default to #VALUE!. Any code other than kRangeArgOk goes
  // back to the caller to become the error.
  TRangeArgOptions options;
  options.AllowArray = true;
  options.ForceArray = true;
  options.DefaultError = ErrValue;
  const int32_t code = GetSingleRangeArg(list, info, flags, state, options, m.Values, m.First, m.Last);
  if (code != kRangeArgOk) return code;
  if (m.Values) {
    // An array of addresses is refused with #VALUE!.
    if (IsAddressArray(TFormulaValue::FromArray(m.Values))) return ErrValue;
    m.Rows = FormulaArrayLength(m.Values, 0);
    m.Cols = FormulaArrayLength(m.Values, 1);
    return kRangeArgOk;
  }
  const ISheetLookup* own = info.Xls();
  // An area must lie on one sheet of the workbook being calculated; anything else is #REF!.
  if (m.First.Workbook != m.Last.Workbook || m.First.Sheet != m.Last.Sheet || m.First.Workbook != own)
    return ErrRef;
  int32_t s1 = m.First.Sheet, s2 = m.Last.Sheet;
  // OrderRange puts the corners in ascending order so the counts below are positive; s1 and s2 are
  // only copies passed along.
  OrderRange(s1, s2, m.First.Row, m.Last.Row, m.First.Col, m.Last.Col);
  m.Rows = int64_t(m.Last.Row) - m.First.Row + 1;
  m.Cols = int64_t(m.Last.Col) - m.First.Col + 1;
  return kRangeArgOk;
}

// The operand as numbers, with each element's error code (0 for a number,
// #VALUE! for anything else that is no error).
void ReadMatrix(const TMatrixOperand& m, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                std::vector<double>& numbers, std::vector<int32_t>& errors) {
  // Elements are stored row-major, element (r, c) at index r * Cols + c, with errors kept parallel
  // to numbers.
  numbers.assign(static_cast<size_t>(m.Rows * m.Cols), 0);
  errors.assign(numbers.size(), 0);
  const bool dates1904 = info.Dates1904();
  for (int64_t r = 0; r < m.Rows; ++r)
    for (int64_t c = 0; c < m.Cols; ++c) {
      TSingleFormulaValue e;
      if (m.Values) {
        e = (*m.Values)[static_cast<size_t>(r)][static_cast<size_t>(c)];
      } else {
        // Area cells are read for calculation and converted using the workbook's date system flag.
        const TCellValue cell = info.Xls()->GetCellValueForCalc(m.First.Sheet, m.First.Row + static_cast<int32_t>(r),
                                                                m.First.Col + static_cast<int32_t>(c), flags, state,
                                                                -1);
        e = CellValueToCalcValue(cell, dates1904).ToFormulaValue().GetSingleValue();
      }
      const size_t at = static_cast<size_t>(r * m.Cols + c);
      if (e.IsError())
        errors[at] = e.GetAsError();
      else if (!e.IsNumber())
        errors[at] = ErrValue;
      else
        numbers[at] = e.Number;
    }
}

class TMMultToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override {
    return CopyOfToken<TMMultToken>(*this);
  }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TMatrixOperand a, b;
    // The second operand is fetched first; on failure, the first one is skipped so both arguments
    // are consumed.
    int32_t code = FetchMatrix(list, info, flags, state, b);
    if (code != kRangeArgOk) {
      list.SkipArg();
      return Error(code);
    }
    code = FetchMatrix(list, info, flags, state, a);
    if (code != kRangeArgOk) return Error(code);
    // The inner dimensions must agree and neither result dimension may be zero, otherwise #VALUE!.
    if (a.Cols != b.Rows || a.Rows == 0 || b.Cols == 0) return Error(ErrValue);
    // A product of whole columns by whole rows would need billions of
    // elements: refused before anything is read or allocated.
    if (a.Rows * b.Cols > kMaxMatrixElements || a.Rows * a.Cols > kMaxMatrixElements ||
        b.Rows * b.Cols > kMaxMatrixElements)
      return Error(ErrNum);
    std::vector<double> x, y;
    std::vector<int32_t> errorsA, errorsB;
    ReadMatrix(a, info, flags, state, x, errorsA);
    ReadMatrix(b, info, flags, state, y, errorsB);
    TFormulaValueArray2 result = FormulaArrayCreate(static_cast<int32_t>(a.Rows), static_cast<int32_t>(b.Cols));
    // Errors are checked in product order. The first offending element met while pairing A's row i
    // with B's column j decides the result, even if a later one carries another code. With A = {1,
    // "x"} and B = {#N/A; 2}, B's #N/A is met first.
    for (int64_t i = 0; i < a.Rows; ++i)
      for (int64_t j = 0; j < b.Cols; ++j) {
        double sum = 0;
        for (int64_t k = 0; k < a.Cols; ++k) {
          const size_t ia = static_cast<size_t>(i * a.Cols + k), ib = static_cast<size_t>(k * b.Cols + j);
          // The first operand that is not a number decides for the whole result.
          if (errorsA[ia] != 0) return Error(errorsA[ia]);
          if (errorsB[ib] != 0) return Error(errorsB[ib]);
          sum += x[ia] * y[ib];
        }
        (*result)[static_cast<size_t>(i)][static_cast<size_t>(j)] = TSingleFormulaValue::FromNumber(sum);
      }
    return CollapseSingleElementArray(TFormulaValue::FromArray(result));
  }
};

}  // namespace

// --- shared routines -------------------------------------------------------------

double RoundingTolerance(double v) {
  // Returns 2 to the power (binary exponent of v minus 49). So 1.5 gives 2^-49 and 1000 gives
  // 2^-40, while values from 2^49 up get 1 or more; that is why callers stop using it at
  // kToleranceLimit. Zero, NaN, infinities and magnitudes outside 1e-20..1e20 get 0, and the sign
  // bit is masked off.
  const double a = std::fabs(v);
  if (!(a > 1e-20 && a < 1e20)) return 0;
  const int32_t biased = static_cast<int32_t>((std::bit_cast<uint64_t>(v) >> 52) & 0x7FF);
  return std::ldexp(1.0, biased - 1072);
}

double ExpClamped(double x) {
  // Above the first bound the result is +infinity instead of an overflow, and below the second
  // bound it is 0; in between, std::exp is used.
  if (x > 709.78271289338397) return std::numeric_limits<double>::infinity();
  if (x >= -745.1332191019411) return std::exp(x);
  return 0;
}

namespace {

// The product of the next k odd numbers of the counter.
class TOddProduct {
 public:
  // Returns the product of the next k odd numbers after counter_ and advances the counter past
  // them. A larger k is split into two halves, each continuing where the other stopped. From a
  // fresh counter, Next(2) returns 3 * 5 = 15 and leaves counter_ at 5.
  double Next(int64_t k) {
    if (k == 1) {
      counter_ += 2;
      return static_cast<double>(counter_);
    }
    if (k == 2) {
      counter_ += 4;
      return static_cast<double>((counter_ - 2) * counter_);
    }
    const double left = Next(k - k / 2);
    return left * Next(k / 2);
  }

 private:
  // Starts at 1, so the first odd number produced is 3.
  uint64_t counter_ = 1;
};

}  // namespace

// Builds n! as an odd part times a power of two. At each level, the odd numbers up to n >> level
// not yet used multiply p, p is folded into r, and s sums the shifted values that make up the
// exponent of 2. Trace for n = 5: levels 2 and 1 add nothing, level 0 multiplies p by 15, s = 1 +
// 2 = 3, and ldexp(15, 3) = 120. Outside 0..170 the result is NaN.
double Factorial(int32_t n) {
  if (n < 0 || n > 170) return std::numeric_limits<double>::quiet_NaN();
  if (n < 2) return 1;
  TOddProduct odd;
  double p = 1, r = 1;
  int64_t e = 1, s = 0, previous = 0;
  for (int32_t level = std::bit_width(static_cast<uint32_t>(n)) - 1; level >= 0; --level) {
    s += previous;
    const int64_t d = n >> level;
    const int64_t m = (d & 1) ? d : d - 1;
    const int64_t k = (m - e) / 2;
    if (k > 0) {
      p *= odd.Next(k);
      r *= p;
    }
    e = m;
    previous = d;
  }
  return std::ldexp(r, static_cast<int>(s));
}

// C(n, k) as the product of (big + i) / i for i = 1..m, where m is the smaller of k and n - k;
// after step i, result equals C(big + i, i). Example k = 2, n = 5: big = 3, result starts at 4,
// then 4 * 5 / 2 = 10. An infinite result ends the loop early.
double Combinations(int64_t k, int64_t n) {
  if (k == n || k == 0) return 1;
  const int64_t m = std::min(k, n - k), big = std::max(k, n - k);
  double result = static_cast<double>(big + 1);
  for (int64_t i = 2; i <= m; ++i) {
    result = static_cast<double>(static_cast<long double>(result) * static_cast<long double>(i + big) /
                                 static_cast<long double>(i));
    if (!std::isfinite(result)) return result;
  }
  return result;
}

namespace {

class TMersenneSource final : public IRandomSource {
 public:
  // Seeded once from std::random_device.
  TMersenneSource() : engine_(std::random_device{}()) {}
  // Keeps the upper 32 bits of each 64-bit draw.
  uint32_t Next32() override { return static_cast<uint32_t>(engine_() >> 32); }

 private:
  std::mt19937_64 engine_;
};

// Taken both when the source is replaced and on every draw, so a swap cannot happen in the middle
// of a draw.
std::mutex randomLock;
// A function-local static; it stays null until SetRandomSource or NextRandom fills it.
std::shared_ptr<IRandomSource>& RandomSource() {
  static std::shared_ptr<IRandomSource> source;
  return source;
}

}  // namespace

// Passing null makes the next NextRandom create a fresh Mersenne source.
void SetRandomSource(std::shared_ptr<IRandomSource> source) {
  const std::lock_guard lock(randomLock);
  RandomSource() = std::move(source);
}

double NextRandom() {
  const std::lock_guard lock(randomLock);
  std::shared_ptr<IRandomSource>& source = RandomSource();
  if (!source) source = std::make_shared<TMersenneSource>();
  // Scales the 32 bits by 2^-32, giving a value in [0, 1) on a grid of 2^-32.
  return std::ldexp(static_cast<double>(source->Next32()), -32);
}

// --- registration -------------------------------------------------------------------

namespace {

struct TMathEntry {
  int32_t Id;
  TFunctionTokenMaker (*Maker)();
};

// Each row pairs an id with the maker of its token; ids 512 and 514 both use TCeilingPreciseToken.
constexpr TMathEntry kMathTokens[] = {
    {15, TokenMakerOf<TSinToken>},           {16, TokenMakerOf<TCosToken>},          {17, TokenMakerOf<TTanToken>},
    {18, TokenMakerOf<TAtanToken>},          {19, TokenMakerOf<TPiToken>},           {20, TokenMakerOf<TSqrtToken>},
    {21, TokenMakerOf<TExpToken>},           {22, TokenMakerOf<TLnToken>},           {23, TokenMakerOf<TLog10Token>},
    {24, TokenMakerOf<TAbsToken>},           {25, TokenMakerOf<TIntToken>},          {26, TokenMakerOf<TSignToken>},
    {27, TokenMakerOf<TRoundToken>},         {39, TokenMakerOf<TModToken>},          {63, TokenMakerOf<TRandToken>},
    {97, TokenMakerOf<TAtan2Token>},         {98, TokenMakerOf<TAsinToken>},         {99, TokenMakerOf<TAcosToken>},
    {109, TokenMakerOf<TLogToken>},          {165, TokenMakerOf<TMMultToken>},       {184, TokenMakerOf<TFactToken>},
    {197, TokenMakerOf<TTruncToken>},        {212, TokenMakerOf<TRoundUpToken>},     {213, TokenMakerOf<TRoundDownToken>},
    {229, TokenMakerOf<TSinhToken>},         {230, TokenMakerOf<TCoshToken>},        {231, TokenMakerOf<TTanhToken>},
    {232, TokenMakerOf<TAsinhToken>},        {233, TokenMakerOf<TAcoshToken>},       {234, TokenMakerOf<TAtanhToken>},
    {276, TokenMakerOf<TCombinToken>},       {279, TokenMakerOf<TEvenToken>},        {285, TokenMakerOf<TFloorToken>},
    {288, TokenMakerOf<TCeilingToken>},      {298, TokenMakerOf<TOddToken>},         {299, TokenMakerOf<TPermutToken>},
    {337, TokenMakerOf<TPowerFuncToken>},    {342, TokenMakerOf<TRadiansToken>},     {343, TokenMakerOf<TDegreesToken>},
    {512, TokenMakerOf<TCeilingPreciseToken>}, {513, TokenMakerOf<TFloorPreciseToken>}, {514, TokenMakerOf<TCeilingPreciseToken>},
    {560, TokenMakerOf<TBitAndToken>},       {561, TokenMakerOf<TBitOrToken>},       {562, TokenMakerOf<TBitXorToken>},
    {563, TokenMakerOf<TBitRShiftToken>},    {564, TokenMakerOf<TBitLShiftToken>},   {573, TokenMakerOf<TACotToken>},
    {574, TokenMakerOf<TACothToken>},        {578, TokenMakerOf<TCombinaToken>},     {579, TokenMakerOf<TCotToken>},
    {580, TokenMakerOf<TCothToken>},         {581, TokenMakerOf<TCscToken>},         {582, TokenMakerOf<TCscHToken>},
    {585, TokenMakerOf<TSecToken>},          {586, TokenMakerOf<TSecHToken>},        {590, TokenMakerOf<TPermutationaToken>},
    {597, TokenMakerOf<TMUnitToken>},        {604, TokenMakerOf<TCeilingMathToken>}, {605, TokenMakerOf<TFloorMathToken>},
};

}  // namespace

void functions::RegisterMathTokens() {
  // Calls each row's maker function and registers what it returns under the row's id.
  for (const TMathEntry& e : kMathTokens) RegisterFunctionTokenMaker(e.Id, e.Maker());
}

void functions::UnregisterMathTokens() {
  // Removes exactly the ids listed in kMathTokens, so this one table must stay the list for both
  // registering and unregistering.
  for (const TMathEntry& e : kMathTokens) UnregisterFunctionTokenMaker(e.Id);
}

}  // namespace dzv
