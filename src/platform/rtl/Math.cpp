#include "platform/rtl/Math.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Exception.h"

namespace plat {
namespace {

constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63

void CheckInt64(double v) {
  if (std::isnan(v) || v >= kInt64Limit || v < -kInt64Limit) throw EOverflow("Floating point overflow");
}

// Decides a rounding on the exact decimal expansion of the double.
// glibc prints the exact value, and rounds exact ties to even.
double RoundDecimal(double value, int digits, bool halfToEven) {
  if (!std::isfinite(value)) return value;
  if (digits > 300 || digits < -308) return value;
  if (digits >= 0) {
    char buf[512];
    if (halfToEven) {
      std::snprintf(buf, sizeof buf, "%.*f", digits, value);
      return std::strtod(buf, nullptr);
    }
    // Half away from zero: look at the exact expansion one place further.
    std::snprintf(buf, sizeof buf, "%.*f", digits + 40, std::fabs(value));
    std::string s(buf);
    size_t dot = s.find('.');
    size_t cut = dot + 1 + static_cast<size_t>(digits);
    bool up = s[cut] >= '5';
    std::string kept = s.substr(0, digits == 0 ? dot : cut);
    double r = std::strtod(kept.c_str(), nullptr);
    if (up) r += std::pow(10.0, -digits);
    // Re-round the sum through text so that 0.1 steps stay the shortest double.
    std::snprintf(buf, sizeof buf, "%.*f", digits, r);
    r = std::strtod(buf, nullptr);
    return value < 0 ? -r : r;
  }
  const double scale = std::pow(10.0, -digits);
  double scaled = value / scale;
  double r = halfToEven ? static_cast<double>(Round(scaled)) : std::copysign(std::floor(std::fabs(scaled) + 0.5), scaled);
  return r * scale;
}

}  // namespace

int64_t Round(double value) {
  CheckInt64(value);
  double r = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
  if (std::fegetround() != FE_TONEAREST) {
    double f = std::floor(value);
    double diff = value - f;
    r = diff < 0.5 ? f : diff > 0.5 ? f + 1 : (std::fmod(f, 2.0) == 0 ? f : f + 1);
  }
  CheckInt64(r);
  return static_cast<int64_t>(r);
}

double RoundTo(double value, int digits) { return RoundDecimal(value, digits, true); }

double RoundHalfAwayFromZero(double value, int digits) { return RoundDecimal(value, digits, false); }

int64_t Trunc(double value) {
  CheckInt64(value);
  return static_cast<int64_t>(value);
}

}  // namespace plat
