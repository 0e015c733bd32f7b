#pragma once
// The probability distributions behind the statistical worksheet functions:
// the normal distribution and its quantile (W. J. Cody's rational
// approximation; near the median M. J. Wichura's central approximation,
// in the tails R. E. Odeh and J. O. Evans' start with Newton steps), the
// gamma function, its logarithm and the incomplete gamma integrals (after
// S. L. Moshier's Cephes library), the gamma quantile, and the sums of the
// discrete distributions relative to their largest term. No state.

#include <cstdint>

namespace dzv {

double NormalCdf(double z);
// p in (0, 1); 0 gives minus infinity and 1 infinity.
double NormalQuantile(double p);
double GammaFunction(double x);
// The logarithm of |gamma(x)|, for x > 0.
double LogGamma(double x);
// The regularised lower and upper incomplete gamma integrals P(a, x) and
// Q(a, x). A non-finite argument, or a series or fraction that does not
// settle within 10,000 rounds or meets a non-finite term, gives NaN.
double IncompleteGammaP(double x, double a);
double IncompleteGammaQ(double x, double a);
// x with IncompleteGammaP(x / b, a) = p: 0 for p = 0, infinite for p = 1,
// NaN where no x is found.
double GammaQuantile(double b, double p, double a);
// x with IncompleteGammaQ(x / b, a) = q, solved on the upper tail itself so
// that a small q keeps its digits: infinite for q = 0, 0 for q = 1.
double GammaUpperQuantile(double b, double q, double a);
// The gamma distribution's density at x, in logarithms, so that large
// shapes neither overflow nor vanish.
double GammaDensity(double x, double alpha, double beta);
double BinomialTerm(int64_t i, int64_t n, double p);
double BinomialLarge(int64_t k, int64_t n, bool cumulative, double p);
double HypergeomDirect(int64_t k, int64_t n, int64_t bigK, int64_t bigN);
double HypergeomLarge(int64_t k, int64_t n, int64_t bigK, int64_t bigN);
double PoissonLarge(int64_t x, bool cumulative, double mean);

namespace functions {
void RegisterDistributionTokens();
void UnregisterDistributionTokens();
}  // namespace functions

}  // namespace dzv
