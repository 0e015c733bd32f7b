/*
 * Implements the engineering, math and cash-flow functions declared in the header. Each Evaluate
 * checks the argument count first, reads values through ReadNumber, TryGetString or an aggregator,
 * and returns ErrorValue with the first error it meets. All base conversions share one path:
 * TBaseBinHexImpl::Evaluate reads the input and the places, then the template's Convert gets a
 * signed 64-bit value, either from ReadDigits or from the decimal number, and writes it out
 * through WriteDigits. GCD, LCM, MULTINOMIAL, SERIESSUM, XIRR and XNPV feed their numbers to
 * aggregators that only record state, and Evaluate inspects that state afterwards.
 */
#include "engine/functions/AnalysisMathFunctions.h"

#include <cmath>
#include <numbers>
#include <span>

#include "engine/api/Spreadsheet.h"
#include "engine/core/DzvMessages.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/functions/AnalysisArguments.h"
#include "engine/functions/FinancialFunctions.h"
#include "engine/functions/MathFunctions.h"

namespace dzv {

using analysis::ErrorValue;
using analysis::ReadNumber;
using analysis::TZeroForEmptyAggregator;

namespace {

// ---- base conversions ----

constexpr int32_t kDigits = 10;

// The value of a digit of a base with bits per digit, or -1.
int32_t DigitValue(char16_t c, int32_t bits) {
  int32_t v = -1;
  if (c >= u'0' && c <= u'9')
    v = c - u'0';
  else if (bits == 4 && c >= u'A' && c <= u'F')
    v = c - u'A' + 10;
  else if (bits == 4 && c >= u'a' && c <= u'f')
    v = c - u'a' + 10;
  // Decimal digits pass the first test for every base, so this range check is what rejects them.
  // With bits 3, '8' gives 8, which is not below 1 << 3, so the result is -1. With bits 1, only
  // '0' and '1' survive.
  return v >= 0 && v < (1 << bits) ? v : -1;
}

// 2^(10 x bits).
int64_t Span(int32_t bits) { return int64_t{1} << (kDigits * bits); }

// A text of up to 10 digits of the base, negative when its top bit is set.
bool ReadDigits(const plat::UString& text, int32_t bits, int64_t& value) {
  // More than 10 characters fails. An empty text passes with the value 0.
  if (text.size() > kDigits) return false;
  value = 0;
  for (char16_t c : text) {
    const int32_t digit = DigitValue(c, bits);
    if (digit < 0) return false;
    value = (value << bits) | digit;
  }
  // Ten digits whose top bit is set are read as two's complement: binary 1111111111 is 1023, which
  // is at least 512, so it becomes 1023 - 1024 = -1.
  if (value >= Span(bits) / 2) value -= Span(bits);
  return true;
}

// value in the base with bits per digit, padded to places (0: its own
// length); negative values in 10-digit two's complement.
TFormulaValue WriteDigits(int64_t value, int32_t bits, int32_t places) {
  const int64_t half = Span(bits) / 2;
  // Only values that fit 10 signed digits of the base are written; for hex that is -2^39 up to
  // 2^39 - 1.
  if (value < -half || value >= half) return ErrorValue(ErrNum);
  if (value < 0) {
    // A negative value is written as its 10-digit two's complement, and places is overridden to
    // 10, so a requested width is ignored: -1 in hex becomes 2^40 - 1, which is FFFFFFFFFF.
    value += Span(bits);
    places = kDigits;
  }
  plat::UString text;
  // Digits come out lowest first and are inserted at the front. The do-while makes a zero value
  // come out as "0".
  do {
    text.insert(text.begin(), u"0123456789ABCDEF"[value & ((1 << bits) - 1)]);
    value >>= bits;
  } while (value != 0);
  if (text.size() > kDigits) return ErrorValue(ErrNum);
  if (places > 0) {
    // A width narrower than the digits is #NUM!. Otherwise zeros are added in front: 5 in binary
    // is 101, and places 5 gives 00101.
    if (static_cast<size_t>(places) < text.size()) return ErrorValue(ErrNum);
    text.insert(0, static_cast<size_t>(places) - text.size(), u'0');
  }
  return TFormulaValue::FromString(std::move(text));
}

// ---- aggregators ----

class TMultinomialAgg final : public TZeroForEmptyAggregator {
 public:
  bool AddNumber(double x, int32_t&) override {
    // The negated test also catches NaN. A bad value sets Failed but the aggregation goes on, and
    // Evaluate turns Failed into #NUM!. 170 is the largest n whose factorial is a finite double.
    if (!(x >= 0 && x <= 170)) {
      Failed = true;
    } else {
      // floor and trunc agree here because x is at least 0.
      Sum += std::floor(x);
      Product *= Factorial(static_cast<int32_t>(std::trunc(x)));
    }
    return true;
  }
  double Sum = 0;
  double Product = 1;
  bool Failed = false;
};

class TSeriesSumAgg final : public TZeroForEmptyAggregator {
 public:
  TSeriesSumAgg(double x, double n, double m) : X(x), N(n), M(m) {}
  bool AddNumber(double a, int32_t&) override {
    // The k-th coefficient, counting from 0, multiplies X to the power N + k*M. With X 2, N 1, M 2
    // and coefficients 1, 1, the sum is 2^1 + 2^3 = 10.
    const double power = N + Index * M;
    Index += 1;
    // A negative X with a fractional power is skipped rather than added as NaN, and any other NaN
    // term is dropped too. Index has already advanced, so later coefficients keep their own
    // powers.
    if (X >= 0 || power == std::floor(power)) {
      const double term = a * std::pow(X, power);
      if (!std::isnan(term)) Sum += term;
    }
    return true;
  }
  double X, N, M;
  double Sum = 0;
  // Counts the coefficients read; Evaluate gives #N/A when it stays 0.
  double Index = 0;
};

// Collects every number in order; XIRR and XNPV use one instance for the flows and another for the
// dates.
class TXIRRAgg final : public TZeroForEmptyAggregator {
 public:
  bool AddNumber(double v, int32_t&) override {
    Values.push_back(v);
    return true;
  }
  std::vector<double> Values;
};

class TGcdAgg final : public TGcdLcmAgg {
 public:
  double Combine(double a, double b) const override { return analysis::GreatestCommonDivisor(a, b); }
};

class TLcmAgg final : public TGcdLcmAgg {
 public:
  double Combine(double a, double b) const override {
    const double g = analysis::GreatestCommonDivisor(a, b);
    // Dividing before multiplying keeps the intermediate small: 4 and 6 give 4 / 2 * 6 = 12. g is
    // 0 only when both inputs are 0, and the result is then 0.
    return g == 0 ? 0 : a / g * b;
  }
};

// The numbers of one argument (a range, an array or a value).
bool Gather(TSpreadsheet& book, const std::vector<TFormulaValue>& p, int32_t index, TXIRRAgg& into, int32_t& error) {
  return TUserDefinedFunction::AggregateArguments(book, p, index, 1, into, error);
}

}  // namespace

// fmod reduces the larger value each round. For 12 and 18, b becomes 6, then a becomes 0, and 6 is
// returned.
double analysis::GreatestCommonDivisor(double a, double b) {
  while (a != 0 && b != 0) {
    if (a >= b)
      a = std::fmod(a, b);
    else
      b = std::fmod(b, a);
  }
  return a != 0 ? a : b;
}

// ---- base conversions ----

TFormulaValue TBaseBinHexImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  // One argument is accepted, or two when PlacesAllowed; any other count is #VALUE! before any
  // argument is read.
  if (p.empty() || p.size() > 2 || (p.size() == 2 && !PlacesAllowed)) return ErrorValue(ErrValue);
  int32_t error = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  TSpreadsheet& book = *args.Workbook;
  plat::UString text;
  double number = 0;
  // Only one of text or number is filled. The other keeps its empty or 0 default, and Convert
  // ignores it according to From.
  if (TextInput ? !TryGetString(book, p[0], text, error) : !ReadNumber(book, p, 0, number, error))
    return ErrorValue(error);
  int32_t places = 0;
  if (p.size() == 2) {
    double given = 0;
    if (!ReadNumber(book, p, 1, given, error)) return ErrorValue(error);
    // places must be above 0 with its floor at most 10, and the negated test also rejects NaN. A
    // value such as 0.5 passes but truncates to 0, which means the digits' own length.
    if (!(given > 0 && std::floor(given) <= kDigits)) return ErrorValue(ErrNum);
    places = static_cast<int32_t>(std::trunc(given));
  }
  return Convert(text, places, number);
}

template <int32_t From, int32_t To>
TFormulaValue TBinHexConversion<From, To>::Convert(const plat::UString& text, int32_t places, double number) {
  int64_t value = 0;
  if constexpr (From == 0) {
    // A decimal input must fit the target base's 10 signed digits, for example -512 up to below
    // 512 for binary. It is then truncated toward zero, so -3.7 becomes -3.
    const double half = static_cast<double>(Span(To) / 2);
    if (!(number >= -half && number < half)) return ErrorValue(ErrNum);
    value = static_cast<int64_t>(std::trunc(number));
  } else if (!ReadDigits(text, From, value)) {
    return ErrorValue(ErrNum);
  }
  // Decimal output is the signed value, so HEX2DEC of FFFFFFFFFF gives -1.
  if constexpr (To == 0)
    return Number(static_cast<double>(value));
  else
    return WriteDigits(value, To, places);
}

// Convert is defined in this file, so each conversion named in the header has to be instantiated
// here to link.
template class TBinHexConversion<1, 0>;
template class TBinHexConversion<1, 3>;
template class TBinHexConversion<1, 4>;
template class TBinHexConversion<0, 1>;
template class TBinHexConversion<0, 3>;
template class TBinHexConversion<0, 4>;
template class TBinHexConversion<3, 1>;
template class TBinHexConversion<3, 0>;
template class TBinHexConversion<3, 4>;
template class TBinHexConversion<4, 1>;
template class TBinHexConversion<4, 0>;
template class TBinHexConversion<4, 3>;

// ---- DELTA, GESTEP ----

namespace {

// One or two numbers, the second 0 when absent.
bool ReadOneOrTwo(TSpreadsheet& book, const std::vector<TFormulaValue>& p, double& a, double& b, int32_t& error) {
  if (!TUserDefinedFunction::CheckParameters(p, -1, error)) return false;
  if (p.empty() || p.size() > 2) {
    error = ErrValue;
    return false;
  }
  b = 0;
  // A missing second number stays 0, so DELTA(5) compares 5 with 0.
  return ReadNumber(book, p, 0, a, error) && (p.size() < 2 || ReadNumber(book, p, 1, b, error));
}

// Exactly count numbers.
bool ReadNumbers(TSpreadsheet& book, const std::vector<TFormulaValue>& p, std::span<double> into, int32_t& error) {
  // The exact argument count comes from the span's size, for example a double[2] for two
  // arguments.
  if (!TUserDefinedFunction::CheckParameters(p, static_cast<int32_t>(into.size()), error)) return false;
  for (size_t i = 0; i < into.size(); ++i)
    if (!ReadNumber(book, p, i, into[i], error)) return false;
  return true;
}

}  // namespace

TFormulaValue TDeltaImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double a = 0, b = 0;
  int32_t error = 0;
  if (!ReadOneOrTwo(*args.Workbook, p, a, b, error)) return ErrorValue(error);
  // This is an exact double comparison, with no tolerance.
  return Number(a == b ? 1 : 0);
}

TFormulaValue TGeStepImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double a = 0, b = 0;
  int32_t error = 0;
  if (!ReadOneOrTwo(*args.Workbook, p, a, b, error)) return ErrorValue(error);
  return Number(a >= b ? 1 : 0);
}

// ---- integer and series functions ----

TFormulaValue TIsOddImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[1];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  // trunc drops the fraction first and fmod keeps the sign. So -3.9 becomes -3, gives -1 and
  // counts as odd, while -2.5 becomes -2 and gives 0.
  return TFormulaValue::FromBoolean(std::fmod(std::trunc(x[0]), 2) != 0);
}

TFormulaValue TIsEvenImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[1];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  return TFormulaValue::FromBoolean(std::fmod(std::trunc(x[0]), 2) == 0);
}

TFormulaValue TFactDoubleImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[1];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  const double n = std::floor(x[0]);
  // Values below -1 or above 300 are #NUM!. For -1, 0 and 1 the loop never runs and the result is
  // 1. For 7 the loop multiplies 7 * 5 * 3 = 105.
  if (!(n >= -1 && n <= 300)) return ErrorValue(ErrNum);
  double product = 1;
  for (double k = n; k > 1; k -= 2) product *= k;
  return Number(product);
}

bool TGcdLcmAgg::AddNumber(double value, int32_t&) {
  // A negative value, NaN or anything above 2^53 (beyond which doubles stop holding every integer)
  // sets Failed instead of ending the aggregation.
  if (!(value >= 0 && value <= 9007199254740992.0)) {
    Failed = true;
    return true;
  }
  const double whole = std::floor(value);
  // The first number seeds Value; each later one is folded in with the subclass's Combine.
  Value = Started ? Combine(Value, whole) : whole;
  Started = true;
  return true;
}

TFormulaValue TBaseGCDLCM::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  // No arguments at all is #N/A. Arguments that yield no numbers leave Started false and give
  // #NUM! below.
  if (p.empty()) return ErrorValue(ErrNA);
  const std::unique_ptr<TGcdLcmAgg> agg = CreateAggregator();
  if (!AggregateArguments(*args.Workbook, p, 0, -1, *agg, error)) return ErrorValue(error);
  if (agg->Failed || !agg->Started) return ErrorValue(ErrNum);
  return Number(agg->Value);
}

std::unique_ptr<TGcdLcmAgg> TGcdImpl::CreateAggregator() const { return std::make_unique<TGcdAgg>(); }
std::unique_ptr<TGcdLcmAgg> TLcmImpl::CreateAggregator() const { return std::make_unique<TLcmAgg>(); }

TFormulaValue TMRoundImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[2];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  const double number = x[0], multiple = x[1];
  // A zero number or multiple gives 0 before the sign test, so MROUND(-5, 0) is 0, not an error.
  if (number == 0 || multiple == 0) return Number(0);
  if ((number < 0) != (multiple < 0)) return ErrorValue(ErrNum);
  // The quotient is never negative here, so adding 0.5 and flooring rounds halves away from zero:
  // 10 and 3 give 9, and -7.5 and -5 give -10.
  return Number(std::floor(number / multiple + 0.5) * multiple);
}

TFormulaValue TMultinomialImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  if (p.empty()) return ErrorValue(ErrNA);
  TMultinomialAgg agg;
  if (!AggregateArguments(*args.Workbook, p, 0, -1, agg, error)) return ErrorValue(error);
  // Any bad value, or a sum above 170, is #NUM!. Otherwise the result is sum! divided by the
  // product of the factorials; for example 2, 3 and 4 give 9! / 288 = 1260.
  if (agg.Failed || agg.Sum > 170) return ErrorValue(ErrNum);
  return Number(Factorial(static_cast<int32_t>(agg.Sum)) / agg.Product);
}

TFormulaValue TQuotientImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[2];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  if (x[1] == 0) return ErrorValue(ErrDiv0);
  // Truncates toward zero: -7 and 2 give -3.
  return Number(std::trunc(x[0] / x[1]));
}

TFormulaValue TRandBetweenImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[2];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  // Both bounds move inward to whole numbers, so 1.2 and 1.8 become 2 and 1 and the call is #NUM!.
  // An infinite width is #NUM! as well.
  const double lower = std::ceil(x[0]), upper = std::floor(x[1]);
  if (!(lower <= upper) || !std::isfinite(upper - lower)) return ErrorValue(ErrNum);
  const double result = lower + std::floor(NextRandom() * (upper - lower + 1));
  // The min keeps the result at upper if the scaled draw reaches upper - lower + 1.
  return Number(std::min(result, upper));
}

TFormulaValue TSeriesSumImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, 4, error)) return ErrorValue(error);
  double x = 0, n = 0, m = 0;
  TSpreadsheet& book = *args.Workbook;
  if (!ReadNumber(book, p, 0, x, error) || !ReadNumber(book, p, 1, n, error) || !ReadNumber(book, p, 2, m, error))
    return ErrorValue(error);
  TSeriesSumAgg agg(x, n, m);
  // The coefficients come from the fourth argument alone. If it holds none, Index stays 0 and the
  // result is #N/A.
  if (!AggregateArguments(book, p, 3, 1, agg, error)) return ErrorValue(error);
  if (agg.Index == 0) return ErrorValue(ErrNA);
  return Number(agg.Sum);
}

TFormulaValue TSqrtPiImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double x[1];
  int32_t error = 0;
  if (!ReadNumbers(*args.Workbook, p, x, error)) return ErrorValue(error);
  if (x[0] < 0) return ErrorValue(ErrNum);
  return Number(std::sqrt(x[0] * std::numbers::pi));
}

// ---- rates ----

namespace {

// DOLLARDE (toDecimal) and DOLLARFR: the fraction floored, #NUM! below 0
// and #DIV/0! at 0; the part after the whole dollars rescaled between the
// fraction and its next power of ten.
TFormulaValue DollarPrice(TSpreadsheet& book, const std::vector<TFormulaValue>& p, bool toDecimal) {
  double x[2];
  int32_t error = 0;
  if (!ReadNumbers(book, p, x, error)) return ErrorValue(error);
  const double dollar = x[0], fraction = std::floor(x[1]);
  if (fraction < 0) return ErrorValue(ErrNum);
  if (fraction == 0) return ErrorValue(ErrDiv0);
  const double whole = std::trunc(dollar);
  // scale is the smallest power of ten at or above the fraction: 100 for 16, and 10 for 10, which
  // leaves the value unchanged. DOLLARDE(1.02, 16) gives 1 + 0.02 * 100 / 16 = 1.125, and
  // DOLLARFR(1.125, 16) gives back 1.02.
  const double scale = std::pow(10.0, std::ceil(std::log10(fraction)));
  return Number(whole + (dollar - whole) * (toDecimal ? scale / fraction : fraction / scale));
}

bool ReadRateAndPeriods(TSpreadsheet& book, const std::vector<TFormulaValue>& p, double& rate, double& periods,
                        int32_t& error) {
  double x[2];
  if (!ReadNumbers(book, p, x, error)) return false;
  rate = x[0];
  periods = std::floor(x[1]);
  // The negated tests also reject NaN. periods is floored first, so 1.9 counts as 1 and 0.5 fails.
  if (!(rate > 0) || !(periods >= 1)) {
    error = ErrNum;
    return false;
  }
  return true;
}

}  // namespace

TFormulaValue TDollarDeImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  return DollarPrice(*args.Workbook, p, true);
}

TFormulaValue TDollarFrImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  return DollarPrice(*args.Workbook, p, false);
}

TFormulaValue TEffectImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double rate = 0, periods = 0;
  int32_t error = 0;
  if (!ReadRateAndPeriods(*args.Workbook, p, rate, periods, error)) return ErrorValue(error);
  // EFFECT(0.06, 12) compounds 0.005 twelve times, giving about 0.0617.
  return Number(std::pow(1 + rate / periods, periods) - 1);
}

TFormulaValue TNominalImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  double rate = 0, periods = 0;
  int32_t error = 0;
  if (!ReadRateAndPeriods(*args.Workbook, p, rate, periods, error)) return ErrorValue(error);
  // This is the inverse of EFFECT: NOMINAL(0.0617, 12) gives about 0.06.
  return Number((std::pow(1 + rate, 1 / periods) - 1) * periods);
}

// ---- irregular cash flows ----

TFormulaValue TXIRRImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, -1, error)) return ErrorValue(error);
  // Two or three arguments are accepted; the third is the starting guess, which is 0.1 when
  // absent.
  if (p.size() < 2 || p.size() > 3) return ErrorValue(ErrValue);
  TSpreadsheet& book = *args.Workbook;
  TXIRRAgg values, dates;
  double guess = 0.1;
  if (!Gather(book, p, 0, values, error) || !Gather(book, p, 1, dates, error) ||
      (p.size() == 3 && !ReadNumber(book, p, 2, guess, error)))
    return ErrorValue(error);
  // Dates beyond the values are not used; too few of them is an error.
  if (dates.Values.size() < values.Values.size()) return ErrorValue(ErrNA);
  const std::span<const double> flows(values.Values);
  return SolveIrr(flows, std::span<const double>(dates.Values).first(flows.size()), guess);
}

TFormulaValue TXNPVImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, 3, error)) return ErrorValue(error);
  TSpreadsheet& book = *args.Workbook;
  double rate = 0;
  TXIRRAgg values, dates;
  if (!ReadNumber(book, p, 0, rate, error) || !Gather(book, p, 1, values, error) ||
      !Gather(book, p, 2, dates, error))
    return ErrorValue(error);
  // Flows and dates must pair up one to one, and rate must be above 0.
  if (values.Values.size() != dates.Values.size() || !(rate > 0)) return ErrorValue(ErrNum);
  // Leading zero flows are skipped, so the date of the first nonzero flow becomes the base date.
  // If every flow is zero, the result is 0.
  size_t first = 0;
  while (first < values.Values.size() && values.Values[first] == 0) ++first;
  if (first == values.Values.size()) return Number(0);
  const double start = std::trunc(dates.Values[first]);
  double sum = 0;
  for (size_t j = first; j < values.Values.size(); ++j) {
    const double date = std::trunc(dates.Values[j]);
    // Any later date, truncated to whole days, that falls before the base date is #NUM!.
    if (date < start) return ErrorValue(ErrNum);
    // Each flow is discounted by whole days over a 365-day year. With rate 0.1, -1000 on the base
    // day and 1100 365 days later give -1000 + 1100 / 1.1 = 0.
    sum += values.Values[j] / std::pow(1 + rate, (date - start) / 365);
  }
  return Number(sum);
}

// ---- CONVERT ----

TFormulaValue TConvertImpl::Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& p) {
  int32_t error = 0;
  if (!CheckParameters(p, 3, error)) return ErrorValue(error);
  TSpreadsheet& book = *args.Workbook;
  double number = 0, result = 0;
  plat::UString from, to;
  if (!ReadNumber(book, p, 0, number, error) || !TryGetString(book, p[1], from, error) ||
      !TryGetString(book, p[2], to, error))
    return ErrorValue(error);
  // Unknown or mismatched units give #N/A rather than #VALUE!.
  if (!analysis::ConvertUnits(number, from, to, result)) return ErrorValue(ErrNA);
  return Number(result);
}

}  // namespace dzv
