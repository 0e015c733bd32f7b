#include "engine/core/DzvMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "engine/core/CoreHelpers.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {
constexpr double kTwo63 = 9223372036854775808.0;
}  // namespace

double MathRound(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= kTwo63) return x;  // already integral, or nothing to round
  const double r = static_cast<double>(plat::Round(x));
  return r == 0 ? std::copysign(0.0, x) : r;
}

double MathRoundDigits(int32_t digits, double x) {
  if (digits < -20 || digits > 20) RangeError();
  if (!std::isfinite(x)) return x;
  return plat::RoundTo(x, digits);
}

double MathRoundHalfUp(bool halfUp, double x) {
  if (halfUp && x - MathTruncate(x) == 0.5) return MathRound(x + 0.1);
  return MathRound(x);
}

int32_t RoundToInt(double x) {
  const double r = MathRound(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) RangeError();
  return static_cast<int32_t>(r);
}

int64_t RoundToInt64(double x) {
  const double r = MathRound(x);
  if (!(r >= -kTwo63 && r < kTwo63)) RangeError();
  return static_cast<int64_t>(r);
}

double MathTruncate(double x) { return std::trunc(x); }

double MathCeiling(double x) {
  const double p = std::trunc(x);
  return x - p > 0 ? p + 1 : p;
}

double MathFloor(double x) {
  const double p = std::trunc(x);
  return x - p < 0 ? p - 1 : p;
}

double FloatRemainder(double x, double y) {
  const double q = x / y;
  return y * (q - std::trunc(q));
}

double SafeExp(double x) {
  if (std::isnan(x) || x > 709.78271289338397) return std::numeric_limits<double>::infinity();
  if (x < -745.1332191019411) return 0.0;
  return std::exp(x);
}

bool DoubleIsInfinity(double x) { return std::isinf(x); }

int32_t DaysBetweenSigned(double a, double b) {
  // Half a millisecond of slack, so that 1.0 - tiny still counts as a day.
  const double days = std::trunc(std::fabs(b - a) + 0.5 / 86400000.0);
  if (days > 2147483647.0) RangeError();
  const auto n = static_cast<int32_t>(days);
  return a > b ? -n : n;
}

int32_t CompareInt(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int32_t CompareByte(uint8_t a, uint8_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
int32_t CompareWord(uint16_t a, uint16_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool SameDouble(double a, double b) {
  if (a == b) return true;
  // The tolerance scales with the smaller magnitude, with a floor of 1e-12.
  const double eps = std::fmax(std::fmin(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return a > b ? (a - b) <= eps : (b - a) <= eps;
}

int32_t CompareDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return -1;
  if (SameDouble(a, b)) return 0;
  return a < b ? -1 : 1;
}

}  // namespace dzv

namespace dzv {
double FloatModulo(double x, double y) { return std::fmod(std::fmod(x, y) + y, y); }
double RoundTo8Digits(double x) { return MathRoundDigits(8, x); }
}  // namespace dzv

namespace dzv {

// Between two powers of two every addition adds the same amount (size
// rounded to the sum's last place), unless size lies halfway between two
// places, where the sum's last bit decides and the additions go one by one.
double AddRepeated(double sum, double size, int64_t count) {
  if (count <= 0) return sum;
  if (size == 0 || !std::isfinite(size) || !std::isfinite(sum)) return sum + size;  // the rest change nothing
  if (sum <= 0 && size < 0) return -AddRepeated(-sum, -size, count);
  constexpr int64_t kPlaces = int64_t{1} << 53;
  while (count > 0) {
    int exponent = 0;
    std::frexp(sum, &exponent);  // sum in [2^(exponent-1), 2^exponent)
    const double place = std::ldexp(1.0, exponent - 53);
    // Both positive, the sum not subnormal, and size below the sum's power
    // of two, or one by one.
    const bool inPlaces = size > 0 && sum >= DBL_MIN && size < std::ldexp(1.0, exponent);
    const double rest = inPlaces ? std::fmod(size, place) : 0;
    if (!inPlaces || rest * 2 == place) {
      sum += size;
      --count;
      continue;
    }
    const double step = rest * 2 < place ? size - rest : size - rest + place;
    const auto places = static_cast<int64_t>(sum / place);
    const auto stepPlaces = static_cast<int64_t>(step / place);
    if (stepPlaces == 0) return sum;
    // Every addition whose result stays two places below the next power of
    // two rounds to the sum plus step.
    const int64_t steps = std::min(count, (kPlaces - 2 - places) / stepPlaces);
    if (steps <= 0) {
      sum += size;
      --count;
      continue;
    }
    sum += step * static_cast<double>(steps);
    count -= steps;
  }
  return sum;
}

}  // namespace dzv
