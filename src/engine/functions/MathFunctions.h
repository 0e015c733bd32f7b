#pragma once
// The numeric worksheet functions: rounding, arithmetic, counting,
// trigonometry, bit operations and matrices. The routines below are shared
// with the statistical and analysis functions.

#include <cstdint>
#include <memory>

namespace dzv {

// n! for 0 <= n <= 170, not-a-number otherwise.
double Factorial(int32_t n);
// The binomial coefficient n over k, 0 <= k <= n.
double Combinations(int64_t k, int64_t n);
// e to the x: positive infinity above the double range, 0 below it.
double ExpClamped(double x);
// The tolerance a rounding step adds before it floors or ceils v: 2^-49 of
// v's leading binary digit, 0 outside 1e-20 < |v| < 1e20.
double RoundingTolerance(double v);

// Where RAND draws its numbers: 32 random bits at a time.
class IRandomSource {
 public:
  virtual ~IRandomSource() = default;
  virtual uint32_t Next32() = 0;
};
// Installs the process-wide source; null restores the default generator
// (a 64-bit Mersenne twister seeded from the system).
void SetRandomSource(std::shared_ptr<IRandomSource> source);
// The next number of the process-wide source, 0 <= x < 1.
double NextRandom();

namespace functions {
void RegisterMathTokens();
void UnregisterMathTokens();
}  // namespace functions

}  // namespace dzv
