/*
 * Implements financial worksheet functions as formula tokens: straight-line, sum-of-years,
 * declining-balance and double-declining depreciation, the annuity family, cumulative interest and
 * principal, growth duration and equivalent rate, the rate solver, and net present value, modified
 * and internal rates of return. Each Evaluate reads its arguments from the last one back through a
 * TArgReader, checks their ranges, and returns an error value or a long double result passed
 * through FiniteNumber. The closed-form cores PvCore, FvCore, PmtCore, IpmtCore and PpmtCore are
 * shared by the annuity, cumulative and rate code. The rate and internal-return solvers both drive
 * SecantSearch. A table pairs token ids with makers, and the last two functions register and
 * unregister it.
 */
#include "engine/functions/FinancialFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/ArgumentFetching.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/functions/FunctionFrame.h"
#include "engine/functions/OwnArguments.h"
#include "engine/functions/RangeWalk.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {

using LD = long double;

TFormulaValue FiniteNumber(LD x) { return FiniteResult(TFormulaValue::FromExtended(x)); }
// The value Power gives for an invalid power, so callers can test it with std::isfinite.
constexpr LD kExtendedNaN = std::numeric_limits<LD>::quiet_NaN();
// DB and the cumulative functions walk their periods one by one; a call
// that would walk more than this many is refused with #NUM! instead of
// holding up the recalculation.
constexpr double kMaxPeriodWalk = 10000000;

// base^exponent; a negative base with a fractional exponent is an invalid
// operation, given as not-a-number.
LD Power(LD base, LD exponent) {
  // Power(-8, 3) goes to std::pow and gives -512, while Power(-8, 1.0 / 3) has a fractional
  // exponent and gives not-a-number.
  if (base < 0 && exponent != std::trunc(exponent)) return kExtendedNaN;
  return std::pow(base, exponent);
}

// (1 + rate)^nper - 1 without the cancellation that small rates suffer:
// the power is never formed when the rate is above -1.
LD GrowthLessOne(LD rate, LD nper) {
  // At rate 1e-12 and nper 12, expm1(12 * log1p(1e-12)) gives about 1.2e-11 with full digits,
  // where pow(1 + 1e-12, 12) - 1 would keep only a few. At rate -1 or below, log1p would be
  // infinite or NaN, so the plain power is used: rate -1 with nper 5 gives 0^5 - 1 = -1.
  return rate > -1 ? std::expm1(nper * std::log1p(rate)) : Power(1 + rate, nper) - 1;
}

// The arguments of a call taken from the last one back. Whatever path the
// evaluation leaves by, the list ends before the call's first argument.
class TArgReader {
 public:
  // left_ counts the arguments not yet read. A negative ArgCount is clamped to zero, so nothing is
  // read or skipped.
  TArgReader(const TBaseParsedToken& token, TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags,
             TCalcState& state)
      : list_(list), info_(info), flags_(flags), state_(state), left_(std::max(token.ArgCount, 0)) {}
  // Skipping every unread argument leaves the token list at the same place however many reads an
  // early error return skipped.
  ~TArgReader() {
    for (; left_ > 0; --left_) list_.SkipArg();
  }
  TArgReader(const TArgReader&) = delete;
  TArgReader& operator=(const TArgReader&) = delete;

  // The count drops before evaluating, so an argument that evaluates to an error still counts as
  // read and is not skipped again.
  TFormulaValue Next() {
    --left_;
    return list_.EvalArg(info_, flags_, state_);
  }
  // Each gives the error to stop on, or an empty value.
  TFormulaValue Number(double& x) {
    const TFormulaValue v = Next();
    if (v.IsError()) return v;
    return TryValueToNumber(v, x, info_.Dates1904()) ? TFormulaValue() : Error(ErrValue);
  }
  TFormulaValue Double(double& x) {
    const TFormulaValue v = Next();
    if (v.IsError()) return v;
    return TryValueToDouble(v, x, info_.Dates1904()) ? TFormulaValue() : Error(ErrValue);
  }
  // The error code comes from TryValueToInt when it sets one, and is #VALUE! otherwise.
  TFormulaValue Int(int32_t& x) {
    const TFormulaValue v = Next();
    if (v.IsError()) return v;
    int32_t error = ErrValue;
    return TryValueToInt(v, x, error) ? TFormulaValue() : Error(error);
  }
  // The argument as areas, an array, or a direct value (a 1 x 1 array).
  struct TAreas {
    bool IsValue = false;
    TFormulaValueArray2 Values;
    std::vector<TAddress> Addresses;
  };
  TFormulaValue Areas(TAreas& areas) {
    // Areas reads one argument through GetRangeArg and does not call Next, so it decrements the
    // count itself.
    --left_;
    TRangeArgOptions options;
    options.AllowArray = true;
    options.DefaultError = ErrValue;
    const int32_t code =
        GetRangeArg(list_, info_, flags_, state_, options, areas.IsValue, areas.Values, areas.Addresses);
    if (code != kRangeArgOk) return Error(code);
    // Addresses come in pairs of first and last corner. A pair whose corners lie in different
    // workbooks or sheets is #VALUE!.
    for (size_t i = 0; i + 1 < areas.Addresses.size(); i += 2)
      if (areas.Addresses[i].Workbook != areas.Addresses[i + 1].Workbook ||
          areas.Addresses[i].Sheet != areas.Addresses[i + 1].Sheet)
        return Error(ErrValue);
    return TFormulaValue();
  }
  TWorkbookInfo& Info() { return info_; }
  TCalcFlags Flags() const { return flags_; }
  TCalcState& State() { return state_; }

 private:
  TParsedTokenList& list_;
  TWorkbookInfo& info_;
  TCalcFlags flags_;
  TCalcState& state_;
  // Goes down by one for each Next or Areas call, and is zero after the destructor runs.
  int32_t left_;
};

// --- depreciation -----------------------------------------------------------

struct TDeprArgs {
  // With three arguments Period is never read and stays 0.
  double Cost = 0, Salvage = 0, Life = 0, Period = 0;
};

// Base of the depreciation tokens, sharing the read of the trailing period, life, salvage and
// cost.
class TDeprBaseToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;

 protected:
  // Period (with more than three arguments), life, salvage, cost.
  TFormulaValue FetchArguments(TArgReader& args, bool validate, TDeprArgs& a) const {
    // Arguments come from the end backwards. For a four-argument call the last written one is the
    // period. For three arguments the period is absent and life is the last.
    if (ArgCount > 3) {
      if (TFormulaValue status = args.Number(a.Period); !status.IsEmpty()) return status;
      if (validate && a.Period <= 0) return Error(ErrNum);
    }
    if (TFormulaValue status = args.Number(a.Life); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(a.Salvage); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(a.Cost); !status.IsEmpty()) return status;
    // Validation rejects a negative life or salvage but not a negative cost, which DB and DDB
    // check themselves.
    if (validate && (a.Life < 0 || a.Salvage < 0)) return Error(ErrNum);
    return TFormulaValue();
  }
};

// Straight-line depreciation, (cost - salvage) / life, without range validation.
class TSlnToken final : public TDeprBaseToken {
 public:
  using TDeprBaseToken::TDeprBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TSlnToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    TDeprArgs a;
    if (TFormulaValue status = FetchArguments(args, false, a); !status.IsEmpty()) return status;
    // A zero cost gives 0 even when life is also 0, before the division check. Cost 1000, salvage
    // 100, life 9 gives 100.
    if (a.Cost == 0) return FiniteNumber(0);
    if (a.Life == 0) return Error(ErrDiv0);
    return FiniteNumber((LD(a.Cost) - a.Salvage) / a.Life);
  }
};

// Sum-of-years'-digits depreciation for one period.
class TSydToken final : public TDeprBaseToken {
 public:
  using TDeprBaseToken::TDeprBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TSydToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    TDeprArgs a;
    if (TFormulaValue status = FetchArguments(args, true, a); !status.IsEmpty()) return status;
    // The period is not truncated, so fractional periods pass through the formula. Cost 1000,
    // salvage 100, life 9, period 1 gives 9 * 900 * 2 / 90 = 180.
    if (a.Period > a.Life) return Error(ErrNum);
    if (a.Cost == 0) return FiniteNumber(0);
    const LD life = a.Life;
    return FiniteNumber((life - a.Period + 1) * (LD(a.Cost) - a.Salvage) * 2 / (life * (life + 1)));
  }
};

// Fixed-declining-balance depreciation with a first year of month/12 of a year.
class TDBToken final : public TDeprBaseToken {
 public:
  using TDeprBaseToken::TDeprBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDBToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    // The month count defaults to 12. It is read first because it is the last written argument.
    int32_t month = 12;
    if (ArgCount > 4) {
      if (TFormulaValue status = args.Int(month); !status.IsEmpty()) return status;
      if (month < 1 || month > 12) return Error(ErrNum);
    }
    TDeprArgs a;
    if (TFormulaValue status = FetchArguments(args, true, a); !status.IsEmpty()) return status;
    if (a.Cost < 0) return Error(ErrNum);
    // The period is truncated. A period in (0, 1) truncates to 0 and is counted as period 1, while
    // period 0 itself was already refused by validation.
    double p = std::trunc(a.Period);
    if (p == 0) p = 1;
    // The period may exceed the life by at most one. That extra stub year is allowed only when the
    // first year is partial (month below 12).
    if (!(a.Life + 1 >= p && (month != 12 || a.Life >= p))) return Error(ErrNum);
    if (a.Cost == 0) return FiniteNumber(0);
    // Rate is 1 - (salvage / cost)^(1 / life), rounded to three decimals. Cost 1000, salvage 100,
    // life 5 gives 1 - 0.1^0.2 = 0.630957..., so the rate is 0.369.
    const LD raw = 1 - Power(LD(a.Salvage) / a.Cost, 1 / LD(a.Life));
    if (!std::isfinite(raw)) return Error(ErrNum);
    const LD rate = plat::RoundTo(static_cast<double>(raw), 3);
    const LD cost = a.Cost;
    // The first period is prorated by month/12. total holds the depreciation accumulated so far
    // and last holds the latest period's amount. With the example above, period 1 is 1000 * 0.369
    // = 369.
    LD total = cost * rate * month / 12, last = total;
    const double wholeLife = std::trunc(a.Life);
    const double upTo = std::min(wholeLife, p);
    if (upTo > kMaxPeriodWalk) return Error(ErrNum);
    // Walks whole periods 2 to min(whole life, p). Each takes rate times the remaining book value,
    // so period 2 of the example is (1000 - 369) * 0.369 = 232.84.
    for (double period = 2; period <= upTo; ++period) {
      last = (cost - total) * rate;
      total += last;
    }
    // A period beyond the whole life is the stub year: remaining value times rate times the (12 -
    // month)/12 of a year not yet used.
    if (p > wholeLife) return FiniteNumber((cost - total) * rate * (12 - month) / 12);
    return FiniteNumber(last);
  }
};

// Double-declining (or factor-declining) balance depreciation, never taking book value below
// salvage.
class TDDBToken final : public TDeprBaseToken {
 public:
  using TDeprBaseToken::TDeprBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TDDBToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    // The factor defaults to 2 and must be positive when given.
    double factor = 2;
    if (ArgCount > 4) {
      if (TFormulaValue status = args.Number(factor); !status.IsEmpty()) return status;
      if (factor <= 0) return Error(ErrNum);
    }
    TDeprArgs a;
    if (TFormulaValue status = FetchArguments(args, true, a); !status.IsEmpty()) return status;
    // A period later than the life is #NUM!. Period itself stays fractional.
    if (a.Cost < 0 || a.Life < a.Period) return Error(ErrNum);
    if (a.Cost == 0) return FiniteNumber(0);
    const LD cost = a.Cost, salvage = a.Salvage;
    // Lives under 2 give the whole depreciable amount for any period. Life 2 gives it all to
    // periods up to 1 and nothing after.
    if (a.Life < 2) return FiniteNumber(cost - salvage);
    if (a.Life == 2) return FiniteNumber(a.Period <= 1 ? cost - salvage : 0);
    const LD r = LD(factor) / a.Life;
    if (a.Period <= 1) return FiniteNumber(std::min(cost * r, cost - salvage));
    // d is cost * r * (1 - r)^(period - 1). g is how far book value after this period would fall
    // below salvage, and it is taken off d. Cost 2400, salvage 300, life 10, period 2 gives r =
    // 0.2, d = 384, and g = 300 - 1536 < 0, so the result is 384.
    LD d = cost * r * Power(1 - r, LD(a.Period) - 1);
    const LD g = salvage - cost * Power(1 - r, a.Period);
    if (g > 0) d -= g;
    if (d < 0) d = 0;
    return FiniteNumber(d);
  }
};

// --- the time value of money ---------------------------------------------------

struct TPvArgs {
  bool Begin = false;
  // A, B and C are positions counted back from the optional type. For the Pv kind, C is nper, B is
  // pmt and A is fv, as the PvCore call shows. A stays 0 when omitted.
  double A = 0, B = 0, C = 0, Period = 0, Rate = 0;
};

class TPVBaseToken : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;

 protected:
  // f(rate, [period], c, b, a, [type]).
  TFormulaValue FetchArguments(TArgReader& args, bool hasPeriod, TPvArgs& a) const {
    const int32_t extra = hasPeriod ? 1 : 0;
    // The optional type and the argument before it are read only when ArgCount is large enough.
    // Any non-zero type means payments at the start of each period.
    if (ArgCount >= 5 + extra) {
      double type = 0;
      if (TFormulaValue status = args.Double(type); !status.IsEmpty()) return status;
      a.Begin = type != 0;
    }
    if (ArgCount >= 4 + extra) {
      if (TFormulaValue status = args.Number(a.A); !status.IsEmpty()) return status;
    }
    if (TFormulaValue status = args.Number(a.B); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(a.C); !status.IsEmpty()) return status;
    if (hasPeriod) {
      if (TFormulaValue status = args.Number(a.Period); !status.IsEmpty()) return status;
      // The period must lie in (0, C + 1). With 12 periods, anything up to just under 13 is
      // accepted.
      if (!(a.Period > 0 && a.Period < a.C + 1)) return Error(ErrNum);
    }
    if (TFormulaValue status = args.Number(a.Rate); !status.IsEmpty()) return status;
    return TFormulaValue();
  }
};

// The six annuity functions sharing one token template.
enum class TAnnuity { Pv, Fv, Pmt, Nper, Ipmt, Ppmt };

template <TAnnuity Kind>
class TAnnuityToken final : public TPVBaseToken {
 public:
  using TPVBaseToken::TPVBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TAnnuityToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    TPvArgs a;
    // Only the interest and principal parts take the extra period argument.
    constexpr bool hasPeriod = Kind == TAnnuity::Ipmt || Kind == TAnnuity::Ppmt;
    if (TFormulaValue status = FetchArguments(args, hasPeriod, a); !status.IsEmpty()) return status;
    switch (Kind) {
      case TAnnuity::Pv: return FiniteNumber(PvCore(a.Rate, a.C, a.B, a.A, a.Begin));
      case TAnnuity::Fv: return FiniteNumber(FvCore(a.Rate, a.C, a.B, a.A, a.Begin));
      case TAnnuity::Pmt:
        // Zero periods would divide by zero in PmtCore at any rate, so it is refused first.
        if (a.C == 0) return Error(ErrDiv0);
        return FiniteNumber(PmtCore(a.Rate, a.C, a.B, a.A, a.Begin));
      case TAnnuity::Nper: return Nper(a.Rate, a.C, a.B, a.A, a.Begin);
      case TAnnuity::Ipmt: return FiniteNumber(IpmtCore(a.Rate, a.Period, a.C, a.B, a.A, a.Begin));
      case TAnnuity::Ppmt: return FiniteNumber(PpmtCore(a.Rate, a.Period, a.C, a.B, a.A, a.Begin));
    }
    // Reached only by a Kind outside the six listed values.
    return Error(ErrNA);
  }

 private:
  static TFormulaValue Nper(LD rate, LD pmt, LD pv, LD fv, bool begin) {
    // Solves fv + pv f + g (f - 1) = 0 for f = (1 + rate)^n, which gives f = (g - fv) / (pv + g)
    // and n = log f / log(1 + rate).
    if (rate <= -1) return Error(ErrNum);
    if (rate == 0) {
      if (pmt == 0) return Error(ErrDiv0);
      // At zero rate the balance is linear: fv + pv + pmt n = 0.
      return FiniteNumber((-fv - pv) / pmt);
    }
    const LD g = begin ? pmt * (1 + rate) / rate : pmt / rate;
    LD h = g - fv, m = pv + g;
    // Two negatives give the same positive ratio, so both are flipped. Rate 0.01, pmt -100, pv
    // 1000 gives h = -10000 and m = -9000, hence ln(10000 / 9000) / ln(1.01) = 10.59.
    if (h < 0 && m < 0) {
      h = -h;
      m = -m;
    }
    // A zero or mixed-sign ratio has no logarithm and is #NUM!.
    if (!(h > 0 && m > 0)) return Error(ErrNum);
    return FiniteNumber((std::log(h) - std::log(m)) / std::log1p(rate));
  }
};
using TPVToken = TAnnuityToken<TAnnuity::Pv>;
using TFVToken = TAnnuityToken<TAnnuity::Fv>;
using TPMTToken = TAnnuityToken<TAnnuity::Pmt>;
using TNPerToken = TAnnuityToken<TAnnuity::Nper>;
using TIPMTToken = TAnnuityToken<TAnnuity::Ipmt>;
using TPPMTToken = TAnnuityToken<TAnnuity::Ppmt>;

// CUMIPMT and CUMPRINC: rate, nper, pv, start, end, type.
template <bool Principal>
class TCumToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TCumToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    // The type is taken as read, without conversion, so a string or logical is #VALUE!. Any number
    // other than 0 or 1 is #NUM!.
    const TFormulaValue typeValue = args.Next();
    if (typeValue.IsError()) return typeValue;
    if (!typeValue.IsNumber()) return Error(ErrValue);
    const double type = typeValue.GetAsNumber();
    if (type != 0 && type != 1) return Error(ErrNum);
    double end = 0, start = 0, pv = 0, nper = 0, rate = 0;
    if (TFormulaValue status = args.Number(end); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(start); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(pv); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(nper); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(rate); !status.IsEmpty()) return status;
    // The rate, present value and period counts must be positive, with 1 <= start <= end <= nper.
    if (end < 1 || start < 1 || start > end || pv <= 0 || nper <= 0 || nper < end || rate <= 0)
      return Error(ErrNum);
    // Fractional bounds shrink to whole periods. Start 1.5 and end 3.7 sum periods 2 and 3.
    const double first = std::ceil(start), last = std::floor(end);
    if (last - first > kMaxPeriodWalk) return Error(ErrNum);
    LD sum = 0;
    for (double per = first; per <= last; ++per) {
      const bool begin = type == 1;
      // The future value is 0 for every period summed. A non-finite part stops the sum with #NUM!.
      const LD v = Principal ? PpmtCore(rate, per, nper, pv, 0, begin) : IpmtCore(rate, per, nper, pv, 0, begin);
      if (!std::isfinite(v)) return Error(ErrNum);
      sum += v;
    }
    return FiniteNumber(sum);
  }
};
using TCumIPMTToken = TCumToken<false>;
using TCumPrincToken = TCumToken<true>;

// PDURATION(rate, pv, fv) and RRI(nper, pv, fv).
class TPDurationToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TPDurationToken>(*this); }
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    // Index 2 is the first written argument, so the arguments sit last-first. Rate 0.025, pv 2000,
    // fv 2200 gives ln(1.1) / ln(1.025) = 3.86 periods.
    const LD rate = args[2], pv = args[1], fv = args[0];
    if (!(rate > 0 && pv > 0 && fv > 0)) return Error(ErrNum);
    return FiniteNumber((std::log(fv) - std::log(pv)) / std::log1p(rate));
  }
};

class TRRIToken final : public TNDoubleArgToken {
 public:
  using TNDoubleArgToken::TNDoubleArgToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TRRIToken>(*this); }
  TFormulaValue Compute(std::span<const double> args, bool) const override {
    const LD nper = args[2], pv = args[1], fv = args[0];
    // Zero periods is #NUM!. Zero to zero is a rate of 0, and growth from zero to non-zero is
    // #NUM!.
    if (nper == 0) return Error(ErrNum);
    if (pv == 0 && fv == 0) return FiniteNumber(0);
    if (pv == 0) return Error(ErrNum);
    // Nper 96, pv 10000, fv 11000 gives 1.1^(1/96) - 1, about 0.000993. A negative ratio with a
    // fractional root becomes not-a-number through Power.
    return FiniteNumber(Power(fv / pv, 1 / nper) - 1);
  }
};

// --- RATE ---------------------------------------------------------------------------

// fv + pv (1 + r)^nper + pmt e ((1 + r)^nper - 1) / r; not-a-number when
// the power is invalid.
LD AnnuityBalance(LD r, LD nper, LD pmt, LD pv, LD fv, bool begin) {
  // At zero rate the balance is linear. The root of this function in r is the rate the solver
  // returns.
  if (r == 0) return fv + pv + pmt * nper;
  const LD growth = GrowthLessOne(r, nper);
  const LD e = begin ? 1 + r : 1;
  // e moves each payment one period earlier when payments fall at the start.
  return fv + pv * (growth + 1) + pmt * e * growth / r;
}

// The secant search of RATE and IRR from (x0, f0) and x1, at most 150 steps.
// A flat secant moves x0 by 1e-5 away from x1 once; flat again is #DIV/0!.
// step(x1, x2) may move a new point (IRR keeps it above -1); done(x1, x2, f2) ends
// the search with x2. Not-a-number on the way, or no end, is #NUM!.
template <typename F, typename Step, typename Done>
TFormulaValue SecantSearch(F&& f, LD x0, LD f0, LD x1, Step&& step, Done&& done) {
  // The first point must be finite before any step.
  if (!std::isfinite(f0)) return Error(ErrNum);
  LD f1 = f(x1);
  for (int i = 0; i < 150; ++i) {
    if (!std::isfinite(f1)) return Error(ErrNum);
    if (f1 == f0) {
      // Moves x0 to the side away from x1 by 1e-5, so a flat secant gets one more chance before
      // #DIV/0!.
      x0 += x0 >= x1 ? 1e-5L : -1e-5L;
      f0 = f(x0);
      if (!std::isfinite(f0)) return Error(ErrNum);
      if (f1 == f0) return Error(ErrDiv0);
    }
    // The secant's crossing of zero: x0 = 0, f0 = -2, x1 = 1, f1 = 2 gives x2 = 1 - 1 * 2 / 4 =
    // 0.5. step may then replace it.
    const LD x2 = step(x1, x1 - (x1 - x0) * f1 / (f1 - f0)), f2 = f(x2);
    if (!std::isfinite(f2)) return Error(ErrNum);
    if (done(x1, x2, f2)) return FiniteNumber(x2);
    // The oldest point is dropped and the search carries the last two forward.
    x0 = x1;
    f0 = f1;
    x1 = x2;
    f1 = f2;
  }
  return Error(ErrNum);
}

TFormulaValue SolveRate(LD guess, LD nper, LD pmt, LD pv, LD fv, bool begin) {
  auto balance = [&](LD r) { return AnnuityBalance(r, nper, pmt, pv, fv, begin); };
  const LD f0 = balance(guess);
  // The second point is half the guess when the balance there is positive and double it otherwise:
  // 0.05 or 0.2 for the default 0.1. A guess of 0 gives the same point twice, so the flat-secant
  // nudge is taken. The search takes each step unchanged and stops once the balance is under 1e-7
  // in size.
  return SecantSearch(
      balance, guess, f0, f0 > 0 ? guess / 2 : guess * 2, [](LD, LD x2) { return x2; },
      [](LD, LD, LD f2) { return std::fabs(f2) < 1e-7L; });
}

class TRateToken final : public TPVBaseToken {
 public:
  using TPVBaseToken::TPVBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TRateToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    // The guess defaults to 0.1, type to 0 and fv to 0. The guess is read only with six arguments,
    // and type only with five or more.
    double guess = 0.1, type = 0, fv = 0, pv = 0, pmt = 0, nper = 0;
    if (ArgCount >= 6) {
      if (TFormulaValue status = args.Double(guess); !status.IsEmpty()) return status;
    }
    if (ArgCount >= 5) {
      if (TFormulaValue status = args.Double(type); !status.IsEmpty()) return status;
    }
    if (ArgCount >= 4) {
      if (TFormulaValue status = args.Number(fv); !status.IsEmpty()) return status;
    }
    if (TFormulaValue status = args.Number(pv); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(pmt); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(nper); !status.IsEmpty()) return status;
    // A non-positive period count is #NUM! before the search.
    if (nper <= 0) return Error(ErrNum);
    return SolveRate(guess, nper, pmt, pv, fv, type != 0);
  }
};

// --- cash flows -------------------------------------------------------------------------

// The flows of NPV, MIRR and IRR: every value argument in written order.
struct TFlowWalk {
  // Sum holds only admitted numbers, while Count counts every number met, admitted or not.
  LD Sum = 0;
  int64_t Count = 0;
  bool SawAreaOrArray = false;
};

// Walks the arguments in written order, calling take(x) for each number;
// the first error met (as the walk rules say) is returned, else empty.
template <typename Take>
TFormulaValue WalkFlows(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                        const std::vector<TArgReader::TAreas>& arguments, bool& sawAreaOrArray, Take&& take) {
  for (const TArgReader::TAreas& a : arguments) {
    // A non-null Values means an array or direct value, and only arrays mark SawAreaOrArray.
    if (a.Values) {
      sawAreaOrArray = sawAreaOrArray || !a.IsValue;
      for (const auto& row : *a.Values)
        for (const TSingleFormulaValue& e : row) {
          // Any error element ends the whole walk with that error.
          if (e.IsError()) return Error(e.GetAsError());
          if (e.IsNumber() || e.IsDateTime()) {
            take(e.Number);
          } else if (e.IsString() && a.IsValue) {
            return Error(ErrValue);
          }
        }
      continue;
    }
    // A reference counts as an area even when it holds no numbers.
    sawAreaOrArray = true;
    for (size_t i = 0; i + 1 < a.Addresses.size(); i += 2) {
      TAddress first = a.Addresses[i], last = a.Addresses[i + 1];
      // A sheet number below 1 is #N/A, and corners on different sheets or books are #REF!.
      if (first.Sheet < 1 || last.Sheet < 1) return Error(ErrNA);
      if (first.Workbook != last.Workbook || first.Sheet != last.Sheet) return Error(ErrRef);
      // The address's own workbook is used when it is a formula workbook, else the calculation's
      // workbook, else #REF!.
      auto* book = dynamic_cast<IFormulaWorkbook*>(first.Workbook);
      if (!book) book = info.Xls();
      if (!book) return Error(ErrRef);
      // Corners are put in order so a reversed range walks the same cells.
      if (first.Row > last.Row) std::swap(first.Row, last.Row);
      if (first.Col > last.Col) std::swap(first.Col, last.Col);
      // Rows past the sheet's row count hold no cells and are not visited.
      const int32_t sheet = first.Sheet, lastRow = std::min(last.Row, book->GetRowCountOnSheet(sheet));
      for (int32_t row = first.Row; row <= lastRow; ++row) {
        // The stored cells of the row from the first column on, left to right.
        const int32_t startIndex = book->GetColIndexInRow(sheet, row, first.Col);
        // An index below 1 means the row has no stored cell from the first column on.
        if (startIndex < 1) continue;
        for (int32_t index = startIndex;; ++index) {
          const int32_t col = book->GetColFromIndex(sheet, row, index);
          // Column 0 marks the end of the row's stored cells. Cells past the last column end the
          // row, and cells before the first are passed over.
          if (col == 0 || col > last.Col) break;
          if (col < first.Col) continue;
          int32_t kind = 0, error = kCellNoError;
          const double x = book->GetCellNumberForCalc(sheet, row, col, flags, state, kind, error);
          // An error cell ends the walk. Cells that are not numbers are passed over.
          if (kind == kCellKindError) return Error(error);
          if (kind == kCellKindNumber) take(x);
        }
      }
    }
  }
  return TFormulaValue();
}

// Sum of the admitted numbers, each discounted one period more than the
// one before; every number counts.
template <typename Admit>
TFormulaValue NpvAccumulate(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                            const std::vector<TArgReader::TAreas>& arguments, LD rate, Admit&& admit,
                            TFlowWalk& walk) {
  // The discount starts at 1 + rate, so the first flow is already one period away. Rate 0.1 with
  // flows 100 and 200 gives 100 / 1.1 + 200 / 1.21 = 256.20.
  LD d = 1 + rate;
  return WalkFlows(info, flags, state, arguments, walk.SawAreaOrArray, [&](double x) {
    if (admit(x)) walk.Sum += x / d;
    // The discount grows for every number, admitted or not, so each flow keeps its period when
    // only some are summed.
    d *= 1 + rate;
    ++walk.Count;
  });
}

class TNPVToken final : public TPVBaseToken {
 public:
  using TPVBaseToken::TPVBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TNPVToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    // Every argument but the first is a flow. Reading back into values[i] from the end leaves them
    // in written order.
    std::vector<TArgReader::TAreas> values(static_cast<size_t>(std::max(ArgCount - 1, 0)));
    for (size_t i = values.size(); i-- > 0;) {
      if (TFormulaValue status = args.Areas(values[i]); !status.IsEmpty()) return status;
    }
    double rate = 0;
    if (TFormulaValue status = args.Number(rate); !status.IsEmpty()) return status;
    // A rate of -1 would make every divisor zero.
    if (rate == -1) return Error(ErrDiv0);
    TFlowWalk walk;
    const TFormulaValue status = NpvAccumulate(info, flags, state, values, rate, [](double) { return true; }, walk);
    if (!status.IsEmpty()) return status;
    if (walk.Count > 0) return FiniteNumber(walk.Sum);
    // With no numbers, an area or array gives 0, but only non-numeric direct values give #VALUE!.
    return walk.SawAreaOrArray ? FiniteNumber(0) : Error(ErrValue);
  }
};

class TMIRRToken final : public TPVBaseToken {
 public:
  using TPVBaseToken::TPVBaseToken;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TMIRRToken>(*this); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    double reinvest = 0, finance = 0;
    // The reinvestment rate is last and read first, then the finance rate, then the one flow
    // argument.
    if (TFormulaValue status = args.Number(reinvest); !status.IsEmpty()) return status;
    if (TFormulaValue status = args.Number(finance); !status.IsEmpty()) return status;
    std::vector<TArgReader::TAreas> values(1);
    if (TFormulaValue status = args.Areas(values[0]); !status.IsEmpty()) return status;
    // The same flows are walked twice: outflows at the finance rate and inflows at the
    // reinvestment rate. Zeros are admitted by both, where they add nothing.
    TFlowWalk negative, positive;
    TFormulaValue status =
        NpvAccumulate(info, flags, state, values, finance, [](double x) { return x <= 0; }, negative);
    if (!status.IsEmpty()) return status;
    status = NpvAccumulate(info, flags, state, values, reinvest, [](double x) { return x >= 0; }, positive);
    if (!status.IsEmpty()) return status;
    // Count counts each number in the walk, so n is the total number of flows, not just the
    // negative ones.
    const int64_t n = negative.Count;
    if (n == 0) return Error(ErrDiv0);
    // The discounted inflows are carried forward n periods to the last flow's date. Multiplying by
    // 1 + finance moves the outflows back to period 0.
    const LD fvPositive = -Power(1 + LD(reinvest), LD(n)) * positive.Sum;
    const LD pvNegative = (1 + LD(finance)) * negative.Sum;
    if (pvNegative == 0) return Error(ErrDiv0);
    // One flow leaves no period to spread the growth over.
    if (n == 1) return Error(ErrNum);
    // Flows -1000, 600, 600 at 10% give fvPositive = -1260 and pvNegative = -1000, so sqrt(1.26) -
    // 1 = 12.25%.
    return FiniteNumber(Power(fvPositive / pvNegative, 1 / LD(n - 1)) - 1);
  }
};

// The first non-zero flow onwards, discounted to it.
LD IrrNetPresentValue(std::span<const double> values, std::optional<std::span<const double>> dates, LD r) {
  // Leading zero flows are passed over, and the first non-zero flow is time zero. The rate that
  // makes the sum zero is the same either way.
  size_t first = 0;
  while (first < values.size() && values[first] == 0) ++first;
  // All-zero flows give 0 at every rate.
  if (first >= values.size()) return 0;
  if (!dates) {
    LD s = 0;
    // Horner's scheme from the last flow back: s = s / (1 + r) + v.
    for (size_t j = values.size(); j-- > first;) s = s / (1 + r) + values[j];
    return s;
  }
  LD s = 0;
  for (size_t j = first; j < values.size(); ++j)
    s += values[j] / Power(1 + r, (LD((*dates)[j]) - (*dates)[first]) / 365);
  return s;
}

class TIRRToken final : public TPVBaseToken {
 public:
  // LeadingArrays is stored with the token and passed again by CreateCopy.
  TIRRToken(int32_t argCount, int32_t tokenId, const TFunctionTokenSource& source, int32_t leadingArrays)
      : TPVBaseToken(argCount, tokenId, source), LeadingArrays(leadingArrays) {}
  // How many arguments before the guess are arrays of values.
  const int32_t LeadingArrays;
  TTokenPtr CreateCopy() const override { return CopyOfToken<TIRRToken>(*this, LeadingArrays); }
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    TArgReader args(*this, list, info, flags, state);
    double guess = 0.1;
    // The guess is present only when there are more arguments than leading arrays. A guess of -1
    // or below is #VALUE!.
    if (ArgCount > LeadingArrays) {
      if (TFormulaValue status = args.Number(guess); !status.IsEmpty()) return status;
      if (guess <= -1) return Error(ErrValue);
    }
    std::vector<TArgReader::TAreas> flows(1);
    if (TFormulaValue status = args.Areas(flows[0]); !status.IsEmpty()) return status;
    std::vector<double> values;
    bool sawAreaOrArray = false;
    const TFormulaValue status =
        WalkFlows(info, flags, state, flows, sawAreaOrArray, [&](double x) { values.push_back(x); });
    if (!status.IsEmpty()) return status;
    // Fewer than two numeric flows cannot change sign and are #NUM!.
    if (values.size() < 2) return Error(ErrNum);
    return SolveIrr(values, std::nullopt, guess);
  }
};

}  // namespace

// f is (1 + rate)^nper, taken as 1 + growth so that f - 1 keeps its digits
// at tiny rates.
long double PvCore(long double rate, long double nper, long double pmt, long double fv, bool begin) {
  // At zero rate the balance is linear: pv = -fv - pmt * nper.
  if (rate == 0) return -fv - pmt * nper;
  const LD growth = GrowthLessOne(rate, nper), f = 1 + growth, e = begin ? 1 + rate : 1;
  // Solves fv + pv f + pmt e growth / rate = 0 for pv.
  return (-fv - pmt * e * growth / rate) / f;
}

long double FvCore(long double rate, long double nper, long double pmt, long double pv, bool begin) {
  if (rate == 0) return -pv - pmt * nper;
  const LD growth = GrowthLessOne(rate, nper), f = 1 + growth, e = begin ? 1 + rate : 1;
  // The balance equation solved for fv, with the same growth and timing factor.
  return -pv * f - e * pmt / rate * growth;
}

long double PmtCore(long double rate, long double nper, long double pv, long double fv, bool begin) {
  if (rate == 0) return -(pv + fv) / nper;
  const LD growth = GrowthLessOne(rate, nper), f = 1 + growth, e = begin ? 1 + rate : 1;
  // Rate 0.01, 12 periods, pv 1000 gives growth 0.126825 and pmt = -0.01 * 1126.825 / 0.126825 =
  // -88.85. At zero rate the payment splits pv + fv evenly over the periods.
  return rate * (-(pv * f + fv) / e / growth);
}

long double IpmtCore(long double rate, long double per, long double nper, long double pv, long double fv, bool begin) {
  // With payments at the start, the first payment comes before any interest accrues.
  if (begin && per == 1) return 0;
  const LD pmt = PmtCore(rate, nper, pv, fv, begin);
  if (!std::isfinite(pmt)) return pmt;
  LD n = per - 1;
  if (begin) {
    // At the start, the first payment reduces the principal at once and one fewer period of growth
    // remains.
    pv += pmt;
    n = per - 2;
  }
  // Interest is rate times the balance after n periods, signed like the payment. Rate 0.01, period
  // 1, pv 1000 gives FvCore = -1000 and an interest of -10.
  return rate * FvCore(rate, n, pmt, pv, false);
}

long double PpmtCore(long double rate, long double per, long double nper, long double pv, long double fv, bool begin) {
  // Each part is taken as the double a worksheet value holds.
  const double pmt = static_cast<double>(PmtCore(rate, nper, pv, fv, begin));
  const double ipmt = static_cast<double>(IpmtCore(rate, per, nper, pv, fv, begin));
  if (!std::isfinite(pmt)) return pmt;
  if (!std::isfinite(ipmt)) return ipmt;
  return LD(pmt) - ipmt;
}

TFormulaValue SolveIrr(std::span<const double> values, std::optional<std::span<const double>> dates, double guess) {
  // Tolerance scales with the largest flow's size, so large flows need not meet an absolute
  // residual.
  if (values.size() < 2) return Error(ErrNum);
  LD largest = 0;
  for (double v : values) largest = std::max<LD>(largest, std::fabs(v));
  const LD tolerance = 1e-9L * largest;
  auto npv = [&](LD r) { return IrrNetPresentValue(values, dates, r); };
  const LD x0 = guess, f0 = npv(x0);
  if (!std::isfinite(f0)) return Error(ErrNum);
  // The second point lies 1e-5 up from the guess when the value there is positive and 1e-5 down
  // otherwise, and it must stay above -1.
  const LD x1 = f0 > 0 ? x0 + 1e-5L : x0 - 1e-5L;
  if (x1 <= -1) return Error(ErrNum);
  return SecantSearch(
      npv, x0, f0, x1,
      // The rate stays above -1: a step below it goes halfway from the last point to -1 instead.
      [](LD last, LD x2) { return x2 <= -1 ? (last - 1) / 2 : x2; },
      [&](LD last, LD x2, LD f2) { return std::fabs(f2) < tolerance && std::fabs(last - x2) < 1e-7L; });
}

namespace {

// IRR takes one array of values before its guess.
TFunctionTokenMaker IrrTokenMaker() { return TokenMakerOf<TIRRToken>(int32_t{1}); }

// Each entry pairs a token id with its maker. IRR's maker passes one leading array.
constexpr TTokenMakerEntry kFinancialTokens[] = {
    {11, TokenMakerOf<TNPVToken>},       {56, TokenMakerOf<TPVToken>},          {57, TokenMakerOf<TFVToken>},
    {58, TokenMakerOf<TNPerToken>},      {59, TokenMakerOf<TPMTToken>},         {60, TokenMakerOf<TRateToken>},
    {61, TokenMakerOf<TMIRRToken>},      {62, IrrTokenMaker}, {142, TokenMakerOf<TSlnToken>},
    {143, TokenMakerOf<TSydToken>},      {144, TokenMakerOf<TDDBToken>},        {167, TokenMakerOf<TIPMTToken>},
    {168, TokenMakerOf<TPPMTToken>},     {247, TokenMakerOf<TDBToken>},         {565, TokenMakerOf<TPDurationToken>},
    {566, TokenMakerOf<TRRIToken>},      {606, TokenMakerOf<TCumIPMTToken>},    {607, TokenMakerOf<TCumPrincToken>},
};

}  // namespace

// Both calls take the same table, so registering and unregistering cover the same ids.
void functions::RegisterFinancialTokens() { RegisterTokenMakers(kFinancialTokens); }
void functions::UnregisterFinancialTokens() { UnregisterTokenMakers(kFinancialTokens); }

}  // namespace dzv
