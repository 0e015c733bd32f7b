/*
 * Numeric routines behind the distribution worksheet functions: the normal distribution and its
 * quantile, gamma and log-gamma, the regularised incomplete gamma integrals and their quantiles,
 * and binomial, hypergeometric and Poisson probabilities. The two incomplete integrals share
 * GammaFactor and hand work to each other: the lower uses a series and the upper a continued
 * fraction, each on its own side of the line x = max(1, a). Gamma quantiles run a guarded Newton
 * search on top of those integrals. The large discrete routines start at m, the integer part of
 * the mean, where the term is 1. They step outward by ratios of neighbouring terms and divide the
 * chosen terms by the total, so no large factorial is ever formed. Failure comes back as NaN for
 * callers to turn into errors.
 */
#include "engine/functions/Distributions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/functions/MathFunctions.h"

namespace dzv {
namespace {

// The failure value of every routine here except NormalCdf.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2 to the -52nd, the spacing of doubles at 1.
const double kEpsilon = std::ldexp(1.0, -52);
// Results of NormalCdf below this value are returned as 0.
constexpr double kSmallestPositive = 4.94065645841247e-324;
// The most terms either incomplete gamma integral may take; reaching it gives NaN.
constexpr int32_t kMaxRounds = 10000;
// A discrete sum stops once a term, relative to the term at m, falls to this size.
constexpr double kDiscreteStop = 1e-12;

// --- Cody's normal distribution --------------------------------------------------------

constexpr double kCodyA[5] = {2.2352520354606839287e00, 1.6102823106855587881e02, 1.0676894854603709582e03,
                              1.8154981253343561249e04, 6.5682337918207449113e-2};
constexpr double kCodyB[4] = {4.7202581904688236274e01, 9.7609855173777669322e02, 1.0260932208618978205e04,
                              4.5507789335026729956e04};
constexpr double kCodyC[9] = {3.9894151208813466764e-1, 8.8831497943883759412e00, 9.3506656132177855979e01,
                              5.9727027639480026226e02, 2.4945375852903726711e03, 6.8481904505362823326e03,
                              1.1602651437647350124e04, 9.8427148383839780218e03, 1.0765576773720192317e-8};
constexpr double kCodyD[8] = {2.2266688044328115691e01, 2.3538790178262499861e02, 1.5193775994075548050e03,
                              6.4855582982667607550e03, 1.8615571640885098091e04, 3.4900952721145977266e04,
                              3.8912003286093271411e04, 1.9685429676859990727e04};
constexpr double kCodyP[6] = {2.1589853405795699e-1, 1.274011611602473639e-1, 2.2235277870649807e-2,
                              1.421619193227893466e-3, 2.9112874951168792e-5, 2.307344176494017303e-2};
constexpr double kCodyQ[5] = {1.28426009614491121e00, 4.68238212480865118e-1, 6.59881378689285515e-2,
                              3.78239633202758244e-3, 7.29751555083966205e-5};

// e^(-v^2 / 2) as two factors, the first of an exact square, so that the
// rounding of v^2 does not enter the exponent.
double HalfSquareExp(double v, double r) {
  // xs is v cut down to a multiple of 1/1.6, and del is v^2 - xs^2 exactly. For v = 2: xs = 1.875
  // and del = 0.125 x 3.875 = 0.484375. The two factors multiply to e^(-(xs^2 + del)/2) = e^(-2).
  const double xs = std::trunc(v * 1.6) / 1.6;
  const double del = (v - xs) * (v + xs);
  return ExpClamped(-xs * xs / 2) * ExpClamped(-del / 2) * r;
}

// --- Cephes' gamma and log-gamma ----------------------------------------------------------

constexpr double kGammaP[7] = {1.60119522476751861407E-4, 1.19135147006586384913E-3, 1.04213797561761569935E-2,
                               4.76367800457137231464E-2, 2.07448227648435975150E-1, 4.94214826801497100753E-1,
                               9.99999999999999996796E-1};
constexpr double kGammaQ[8] = {-2.31581873324120129819E-5, 5.39605580493303397842E-4, -4.45641913851797240494E-3,
                               1.18139785222060435552E-2,  3.58236398605498653373E-2, -2.34591795718243348568E-1,
                               7.14304917030273074085E-2,  1.00000000000000000320E0};
constexpr double kStir[5] = {7.87311395793093628397E-4, -2.29549961613378126380E-4, -2.68132617805781232825E-3,
                             3.47222221605458667310E-3, 8.33333333333482257126E-2};
constexpr double kLogA[5] = {8.11614167470508450300E-4, -5.95061904284301438324E-4, 7.93650340457716943945E-4,
                             -2.77777777730099687205E-3, 8.33333333333331927722E-2};
constexpr double kLogB[6] = {-1.37825152569120859100E3, -3.88016315134637840924E4, -3.31612992738871184744E5,
                             -1.16237097492762307383E6, -1.72173700820839662146E6, -8.53555664245765465627E5};
// The monic polynomial: its leading 1 is implicit.
constexpr double kLogC[6] = {-3.51815701436523470549E2, -1.70642106651881159223E4, -2.20528590553854454839E5,
                             -1.13933444367982507207E6, -2.53252307177582951285E6, -2.01889141433532773231E6};

template <size_t N>
long double Polynomial(long double x, const double (&c)[N]) {
  // Horner's rule, with c[0] the highest coefficient. For c = {2, 3, 4} and x = 10 the result is
  // 234.
  long double r = c[0];
  for (size_t i = 1; i < N; ++i) r = r * x + c[i];
  return r;
}
template <size_t N>
long double MonicPolynomial(long double x, const double (&c)[N]) {
  // For c = {3, 4} and x = 10: (10 + 3) x 10 + 4 = 134, which is x^2 + 3x + 4.
  long double r = x + c[0];
  for (size_t i = 1; i < N; ++i) r = r * x + c[i];
  return r;
}

double StirlingGamma(double x) {
  double w = 1 / x;
  w = 1 + w * static_cast<double>(Polynomial(w, kStir));
  double y = ExpClamped(x);
  // Above this point x^(x - 0.5) would overflow before the division by e^x. The power is therefore
  // split into two halves, with the division between them.
  if (x > 143.01608) {
    const double v = std::pow(x, x / 2 - 0.25);
    y = v * (v / y);
  } else {
    y = std::pow(x, x - 0.5) / y;
  }
  return 2.506628274631 * y * w;
}

// The log-gamma in extended precision, for x > 0.
long double LogGammaExtended(long double x) {
  // NaN, zero and negative x give NaN; positive infinity gives infinity.
  if (!(x > 0) || std::isinf(x)) return x > 0 ? x : kNaN;
  // Shifts x into [2, 3) with the recurrence, collecting the factors in z. For 5.5, z = 4.5 x 3.5
  // x 2.5 and x becomes 2.5.
  if (x < 13) {
    long double z = 1;
    while (x >= 3) {
      x -= 1;
      z *= x;
    }
    while (x < 2) {
      z /= x;
      x += 1;
      // Dividing by an x near 0 can make z infinite, so the log-gamma is infinite.
      if (std::isinf(z)) return z;
    }
    if (x == 2) return std::log(z);
    const long double u = x - 2;
    return std::log(z) + u * Polynomial(u, kLogB) / MonicPolynomial(u, kLogC);
  }
  static const long double logSqrt2Pi = std::log(std::sqrt(6.283185307179586477L));
  long double q = (x - 0.5L) * std::log(x) - x + logSqrt2Pi;
  // The asymptotic form. Beyond 1e8 its correction terms no longer change a long double; from 1000
  // up three terms of the series suffice.
  if (x > 1e8L) return q;
  const long double s = 1 / (x * x);
  if (x >= 1000)
    q += ((0.000793650793650794L * s - 0.00277777777777778L) * s + 0.0833333333333333L) / x;
  else
    q += Polynomial(s, kLogA) / x;
  return q;
}

// e^(a ln x - x - ln gamma(a)), the factor of both incomplete integrals.
double GammaFactor(double x, double a) {
  // Worked in long double, because the terms nearly cancel when x is close to a.
  const long double e = static_cast<long double>(a) * std::log(static_cast<long double>(x)) - x - LogGammaExtended(a);
  return ExpClamped(static_cast<double>(e));
}

bool Finite(double x, double a) { return std::isfinite(x) && std::isfinite(a); }

}  // namespace

// There are three regions of |z|. Near 0 it is a rational in z^2. Up to sqrt(32) it is a rational
// in |z| times e^(-z^2/2). Beyond that it is a rational in 1/z^2. The outer two give the smaller
// tail, which is taken from 1 when z > 0.
double NormalCdf(double z) {
  const double y = std::fabs(z);
  double result;
  if (y <= 0.66291) {
    // Below epsilon, z^2 is dropped, and the result is 0.5 plus z times the ratio of the constant
    // terms.
    const double s = y > kEpsilon ? z * z : 0;
    double num = kCodyA[4] * s, den = s;
    for (int i = 0; i < 3; ++i) {
      num = (num + kCodyA[i]) * s;
      den = (den + kCodyB[i]) * s;
    }
    result = 0.5 + z * (num + kCodyA[3]) / (den + kCodyB[3]);
  } else {
    double tail;
    if (y <= std::sqrt(32.0)) {
      double num = kCodyC[8] * y, den = y;
      for (int i = 0; i < 7; ++i) {
        num = (num + kCodyC[i]) * y;
        den = (den + kCodyD[i]) * y;
      }
      tail = HalfSquareExp(y, (num + kCodyC[7]) / (den + kCodyD[7]));
    } else {
      const double s = 1 / (z * z);
      double num = kCodyP[5] * s, den = s;
      for (int i = 0; i < 4; ++i) {
        num = (num + kCodyP[i]) * s;
        den = (den + kCodyQ[i]) * s;
      }
      double r = s * (num + kCodyP[4]) / (den + kCodyQ[4]);
      r = (0.3989422804014327 - r) / y;
      tail = HalfSquareExp(z, r);
    }
    result = z <= 0 ? tail : 1 - tail;
  }
  if (std::isnan(result) || result < kSmallestPositive) return 0;
  return result;
}

namespace {

// The quantile for q = p - 1/2 with |q| <= 0.425: the central rational
// approximation of M. J. Wichura's algorithm AS 241 (PPND16), relative
// error about 1E-16. It is odd in q, so it keeps every digit of a quantile
// just off the median, where a step on the distribution's error, which is
// absolute there, would lose them.
double CentralNormalQuantile(double q) {
  static constexpr double kA[] = {3.3871328727963666080e0, 1.3314166789178437745e+2, 1.9715909503065514427e+3,
                                  1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
                                  3.3430575583588128105e+4, 2.5090809287301226727e+3};
  static constexpr double kB[] = {1.0, 4.2313330701600911252e+1, 6.8718700749205790830e+2, 5.3941960214247511077e+3,
                                  2.1213794301586595867e+4, 3.9307895800092710610e+4, 2.8729085735721942674e+4,
                                  5.2264952788528545610e+3};
  // 0.180625 is 0.425 squared. r therefore runs from 0 at the edge of the central region to
  // 0.180625 at the median.
  const double r = 0.180625 - q * q;
  double num = kA[7], den = kB[7];
  for (int i = 6; i >= 0; --i) {
    num = num * r + kA[i];
    den = den * r + kB[i];
  }
  return q * num / den;
}

}  // namespace

double NormalQuantile(double p) {
  if (std::isnan(p)) return kNaN;
  if (p <= 0) return -std::numeric_limits<double>::infinity();
  if (p >= 1) return std::numeric_limits<double>::infinity();
  // p - 0.5 is exact from p = 0.25 up, and within half a unit of 0.5's
  // last place below; the median itself gives 0 exactly.
  if (std::fabs(p - 0.5) <= 0.425) return CentralNormalQuantile(p - 0.5);
  // q is the smaller tail, and 1 - p is exact for p of one half or more. For p = 0.99, q = 0.01.
  const double q = p <= 0.5 ? p : 1 - p;
  const double t = std::sqrt(-2 * std::log(q));
  const double pt = -0.322232431088 - t - 0.342242088547 * t * t - 0.0204231210245 * t * t * t -
                    0.0000453642210148 * t * t * t * t;
  const double qt = 0.099348462606 + 0.588581570495 * t + 0.531103462366 * t * t + 0.10353775285 * t * t * t +
                    0.0038560700634 * t * t * t * t;
  // A rational start in t = sqrt(-2 ln q), which is then refined by Newton steps on NormalCdf(c) -
  // q. For q = 0.025, t is about 2.716 and c settles near -1.96.
  const double start = -(t + pt / qt);
  double c = start;
  bool converged = false;
  for (int i = 0; i < 100 && !converged; ++i) {
    const long double step = (static_cast<long double>(NormalCdf(c)) - q) /
                             (0.398942280401433L * ExpClamped(-c * c / 2));
    c = static_cast<double>(c - step);
    converged = std::fabs(static_cast<double>(step / c)) < 1e-13;
  }
  // If 100 steps leave the relative step above 1e-13, the rational start is used as it stands.
  if (!converged) c = start;
  // c is the quantile of the lower tail, so it is negated for p above one half.
  return p <= 0.5 ? c : -c;
}

double GammaFunction(double x) {
  if (std::isnan(x)) return kNaN;
  // Large x uses StirlingGamma. Smaller x is shifted into [2, 3) as in LogGammaExtended, and a
  // short expansion takes over for x below 1e-9.
  if (x > 33) return StirlingGamma(x);
  double z = 1;
  while (x >= 3) {
    x -= 1;
    z *= x;
  }
  while (x < 2) {
    if (x < 1e-9) return z / ((1 + 0.577215664901533 * x) * x);
    z /= x;
    x += 1;
  }
  if (x == 2) return z;
  const double u = x - 2;
  return z * static_cast<double>(Polynomial(u, kGammaP) / Polynomial(u, kGammaQ));
}

double LogGamma(double x) { return static_cast<double>(LogGammaExtended(x)); }

double IncompleteGammaP(double x, double a) {
  if (!Finite(x, a)) return kNaN;
  if (x <= 0 || a <= 0) return 0;
  // Switches to the continued fraction where the series converges slowly. Q hands work back only
  // when x < 1 or x < a, which cannot hold here, so the two never call each other in a loop.
  if (x > 1 && x > a) return 1 - IncompleteGammaQ(x, a);
  const double f = GammaFactor(x, a);
  long double r = a, c = 1, sum = 1;
  for (int32_t round = 0;; ++round) {
    if (round == kMaxRounds) return kNaN;
    r += 1;
    c *= x / r;
    sum += c;
    if (!std::isfinite(static_cast<double>(sum))) return kNaN;
    // Term n is x^n / ((a + 1)...(a + n)). For a = 1 and x = 0.5 the sum is about 1.2974 and the
    // factor about 0.30327, giving 0.39347, which is 1 - e^-0.5.
    if (c / sum <= kEpsilon) break;
  }
  return static_cast<double>(sum * f / a);
}

double IncompleteGammaQ(double x, double a) {
  if (!Finite(x, a)) return kNaN;
  if (x <= 0 || a <= 0) return 1;
  // The complement of P's handoff condition, so P's series runs there.
  if (x < 1 || x < a) return 1 - IncompleteGammaP(x, a);
  const double f = GammaFactor(x, a);
  constexpr double big = 4503599627370496.0, bigInverse = 2.22044604925031308085e-16;
  double y = 1 - a, z = x + y + 1, c = 0;
  double pkm2 = 1, qkm2 = x, pkm1 = x + 1, qkm1 = z * x;
  double ans = pkm1 / qkm1;
  for (int32_t round = 0;; ++round) {
    if (round == kMaxRounds) return kNaN;
    c += 1;
    y += 1;
    z += 2;
    const double yc = y * c;
    const double pk = pkm1 * z - pkm2 * yc, qk = qkm1 * z - qkm2 * yc;
    double t = 1;
    // If qk is 0, t stays 1 and the fraction takes another round.
    if (qk != 0) {
      const double r = pk / qk;
      t = std::fabs((ans - r) / r);
      ans = r;
    }
    if (!std::isfinite(pk) || !std::isfinite(qk) || !std::isfinite(ans)) return kNaN;
    pkm2 = pkm1;
    pkm1 = pk;
    qkm2 = qkm1;
    qkm1 = qk;
    // Scaling all four terms by the same factor leaves every ratio unchanged and keeps them in
    // range.
    if (std::fabs(pk) > big) {
      pkm2 *= bigInverse;
      pkm1 *= bigInverse;
      qkm2 *= bigInverse;
      qkm1 *= bigInverse;
    }
    if (t <= kEpsilon) break;
  }
  return ans * f;
}

namespace {

// y with the lower (P) or upper (Q) regularised incomplete gamma integral of
// shape a at y equal to t, for t in (0, 0.5]: the smaller tail, so that its
// digits are not lost to 1 - t. Newton's method on the logarithm of the
// tail, in ln y for the lower tail (a power of y near 0) and in y for the
// upper (an exponential far out), kept inside a bracket that every
// evaluation narrows; a step that leaves it bisects instead.
double GammaTailQuantile(double t, double a, bool upper) {
  const double lnT = std::log(t);
  const long double logGammaA = LogGammaExtended(a);
  // Wilson and Hilferty's cube, or near 0 the leading term of the series.
  const double h = 1 / (9 * a);
  const double z = upper ? -NormalQuantile(t) : NormalQuantile(t);
  const double w = 1 - h + std::sqrt(h) * z;
  // The series' leading term y^a / (a gamma(a)) set equal to t and solved for y.
  const double nearZero = static_cast<double>(std::exp((lnT + std::log(a) + logGammaA) / a));
  double y = w > 0 ? a * w * w * w : nearZero;
  // For the lower tail the smaller start is kept; a cube too far out starts in the flat part of P.
  if (!upper && nearZero < y) y = nearZero;
  // A start that is 0, negative, NaN or infinite is replaced by 1.
  if (!(y > 0) || !std::isfinite(y)) y = 1;
  double low = 0, high = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 400; ++round) {
    const double tail = upper ? IncompleteGammaQ(y, a) : IncompleteGammaP(y, a);
    if (std::isnan(tail)) return kNaN;
    if (tail == t) return y;
    // Below the root the upper tail is above t and the lower below it.
    if ((tail > t) == upper)
      low = y;
    else
      high = y;
    double next;
    if (tail > 0) {
      // ln of the density at y, and the tail's logarithmic slope.
      const long double lnDensity = static_cast<long double>(a - 1) * std::log(static_cast<long double>(y)) - y -
                                    logGammaA;
      const long double g = std::log(static_cast<long double>(tail)) - lnT;
      const long double ratio = std::exp(std::log(static_cast<long double>(tail)) - lnDensity);
      // Newton's method on g = ln(tail) - ln t. Upper: d ln Q / dy = -density / Q, so the step is
      // g Q / density. Lower, in ln y: d ln P / d ln y = y density / P, so ln y moves by -g P / (y
      // density).
      if (upper)
        next = static_cast<double>(y + g * ratio);
      else
        next = static_cast<double>(y * std::exp(-g * ratio / y));
    } else {
      next = kNaN;
    }
    // If the step leaves the bracket, the search falls back to another rule. With no upper bound
    // yet it doubles y, starting from at least 1. Otherwise it takes the geometric mean of a
    // positive bracket, or high / 16 when low is 0. If none of these lies inside, it takes the
    // midpoint.
    if (!(next > low && next < high)) {
      if (std::isinf(high))
        next = 2 * std::max(y, 1.0);
      else if (low > 0)
        next = std::sqrt(low) * std::sqrt(high);
      else
        next = high / 16;
      if (!(next > low && next < high)) next = low + (high - low) / 2;
    }
    // Stops when the step is within a few units of y's last place, or the bracket is that narrow;
    // 400 rounds without this give NaN.
    if (next == y || std::fabs(next - y) <= 4 * kEpsilon * y) return next;
    if (std::isfinite(high) && high - low <= 4 * kEpsilon * high) return next;
    y = next;
  }
  return kNaN;
}

// y with the lower (upper when upper is set) tail at y equal to t, solved
// on whichever tail is the smaller: 1 - t is exact above one half.
double GammaTailsQuantile(double t, double a, bool upper) {
  // For t = 0.9 on the lower tail it solves the upper tail at 0.1.
  return t <= 0.5 ? GammaTailQuantile(t, a, upper) : GammaTailQuantile(1 - t, a, !upper);
}

// b is the scale that multiplies the result; it and the shape a must be above 0.
bool QuantileArgsValid(double b, double t, double a) { return !std::isnan(t) && a > 0 && b > 0; }

}  // namespace

double GammaQuantile(double b, double p, double a) {
  if (!QuantileArgsValid(b, p, a)) return kNaN;
  if (p <= 0) return 0;
  if (p >= 1) return std::numeric_limits<double>::infinity();
  return b * GammaTailsQuantile(p, a, false);
}

double GammaUpperQuantile(double b, double q, double a) {
  if (!QuantileArgsValid(b, q, a)) return kNaN;
  if (q >= 1) return 0;
  if (q <= 0) return std::numeric_limits<double>::infinity();
  return b * GammaTailsQuantile(q, a, true);
}

double GammaDensity(double x, double alpha, double beta) {
  // At x = 0 the density is infinite for alpha < 1, 1 / beta for alpha = 1 and 0 above. Elsewhere
  // it is computed in log space: alpha = 2, beta = 1 and x = 2 give 2e^-2, about 0.2707.
  if (x == 0) return alpha < 1 ? std::numeric_limits<double>::infinity() : alpha == 1 ? 1 / beta : 0;
  const long double y = static_cast<long double>(x) / beta;
  const long double lnDensity =
      (static_cast<long double>(alpha) - 1) * std::log(y) - y - std::log(static_cast<long double>(beta)) -
      LogGammaExtended(alpha);
  return static_cast<double>(std::exp(lnDensity));
}

// Worked in long double so the power of p does not underflow before the product is taken.
double BinomialTerm(int64_t i, int64_t n, double p) {
  return static_cast<double>(static_cast<long double>(Combinations(i, n)) * std::pow(static_cast<long double>(p), i) *
                             std::pow(1 - static_cast<long double>(p), n - i));
}

double BinomialLarge(int64_t k, int64_t n, bool cumulative, double p) {
  // The term at m = floor(n p) counts as 1. The upward ratio is p(n - i + 1) / (i q) and the
  // downward ratio q(i + 1) / (p(n - i)). When cumulative is set, sum takes k and every index
  // below it.
  const int64_t m = static_cast<int64_t>(static_cast<double>(n) * p);
  long double total = 1, sum = 0;
  if (k == m) sum += 1;
  // The term at m belongs to a cumulative sum whenever m is below k.
  if (cumulative && m < k) sum += 1;
  const long double lp = p, lq = 1 - static_cast<long double>(p);
  long double term = 1;
  for (int64_t i = m + 1; i <= n; ++i) {
    term = term * lp * static_cast<long double>(n - i + 1) / (static_cast<long double>(i) * lq);
    total += term;
    if (i == k || (cumulative && i < k)) sum += term;
    if (term <= kDiscreteStop) break;
  }
  term = 1;
  for (int64_t i = m - 1; i >= 0; --i) {
    term = term * lq * static_cast<long double>(i + 1) / (lp * static_cast<long double>(n - i));
    total += term;
    if (i == k || (cumulative && i < k)) sum += term;
    if (term <= kDiscreteStop) break;
  }
  return static_cast<double>(sum / total);
}

double HypergeomDirect(int64_t k, int64_t n, int64_t bigK, int64_t bigN) {
  return static_cast<double>(static_cast<long double>(Combinations(k, bigK)) * Combinations(n - k, bigN - bigK) /
                             Combinations(n, bigN));
}

double HypergeomLarge(int64_t k, int64_t n, int64_t bigK, int64_t bigN) {
  // m is the integer part of the mean n bigK / bigN. Terms go up from it to bigK and down to 0 by
  // the ratio of neighbouring products of combinations, and a term at j > n is 0. Only the term at
  // k is kept; there is no cumulative form.
  const int64_t m = static_cast<int64_t>(static_cast<double>(n) * static_cast<double>(bigK) / static_cast<double>(bigN));
  long double total = 1, sum = k == m ? 1 : 0, term = 1;
  for (int64_t j = m + 1; j <= bigK; ++j) {
    term = term * static_cast<long double>(n - j + 1) * static_cast<long double>(bigK - j + 1) /
           (static_cast<long double>(j) * static_cast<long double>(bigN - n - bigK + j));
    total += term;
    if (j == k) sum += term;
    if (term <= kDiscreteStop) break;
  }
  term = 1;
  for (int64_t i = m - 1; i >= 0; --i) {
    term = term * static_cast<long double>(i + 1) * static_cast<long double>(bigN - n - bigK + i + 1) /
           (static_cast<long double>(n - i) * static_cast<long double>(bigK - i));
    total += term;
    if (i == k) sum += term;
    if (term <= kDiscreteStop) break;
  }
  return static_cast<double>(sum / total);
}

double PoissonLarge(int64_t x, bool cumulative, double mean) {
  // Forty deviations below the mean nothing is left that a double shows;
  // this also keeps the mean's integer part within 64 bits.
  if (static_cast<double>(x) < mean - 40 * std::sqrt(mean)) return 0;
  // Each term up from m is the one before times mean / j, and each term down is the one before
  // times (i + 1) / mean. For mean = 0 the first upward term is 0, so x = 0, or any cumulative x,
  // gives 1.
  const int64_t m = static_cast<int64_t>(mean);
  long double total = 1, sum = 0, term = 1;
  if (x == m) sum += 1;
  if (cumulative && m < x) sum += 1;
  // Above the mean every term is smaller than the one before.
  for (int64_t j = m + 1;; ++j) {
    term = term * mean / static_cast<long double>(j);
    total += term;
    if (j == x || (cumulative && j < x)) sum += term;
    if (term <= kDiscreteStop) break;
  }
  term = 1;
  for (int64_t i = m - 1; i >= 0; --i) {
    term = term * static_cast<long double>(i + 1) / mean;
    total += term;
    if (i == x || (cumulative && i < x)) sum += term;
    if (term <= kDiscreteStop) break;
  }
  return static_cast<double>(sum / total);
}

}  // namespace dzv
