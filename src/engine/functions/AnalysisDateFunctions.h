#pragma once
// The date and bond functions of the analysis pack: the coupon schedule
// functions, DURATION and MDURATION, EDATE, EOMONTH, YEARFRAC, WEEKNUM, and
// NETWORKDAYS and WORKDAY with their .INTL forms. Dates inside are whole
// days since 1899-12-30.

#include <array>
#include <cstdint>
#include <set>

#include "engine/api/DayCount.h"
#include "engine/api/UserDefinedFunction.h"

namespace dzv {

// The routines the functions share, exposed for their tests.
namespace analysis {
// 0 US 30/360 (with the February rule), 1-3 actual days, 4 European 30/360.
int32_t DaysBetweenForBasis(TDayCountBasis basis, int32_t start, int32_t end);
int32_t Days30Us(bool februaryRule, TUncheckedDate start, TUncheckedDate end);
int32_t Days30European(TUncheckedDate start, TUncheckedDate end);
// The coupon dates around settlement of a bond maturing at maturity with
// frequency coupons a year (1, 2 or 4).
int32_t NextCouponDate(int32_t frequency, int32_t maturity, int32_t settlement);
int32_t PreviousCouponDate(int32_t frequency, int32_t maturity, int32_t settlement);
// The length of the year YEARFRAC divides by under basis 1.
double ActualYearLength(int32_t earlier, int32_t later);
}  // namespace analysis

class TBaseBondsImpl : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;

 protected:
  virtual TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) = 0;
};

class TCoupDaysBSImpl final : public TBaseBondsImpl {
 public:
  using TBaseBondsImpl::TBaseBondsImpl;

 protected:
  TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) override;
};

class TCoupDaysImpl final : public TBaseBondsImpl {
 public:
  using TBaseBondsImpl::TBaseBondsImpl;

 protected:
  TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) override;
};

class TCoupDaysNCImpl final : public TBaseBondsImpl {
 public:
  using TBaseBondsImpl::TBaseBondsImpl;

 protected:
  TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) override;
};

class TCoupNCDImpl final : public TBaseBondsImpl {
 public:
  using TBaseBondsImpl::TBaseBondsImpl;

 protected:
  TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) override;
};

class TCoupNumImpl final : public TBaseBondsImpl {
 public:
  using TBaseBondsImpl::TBaseBondsImpl;

 protected:
  TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) override;
};

class TCoupPCDImpl final : public TBaseBondsImpl {
 public:
  using TBaseBondsImpl::TBaseBondsImpl;

 protected:
  TFormulaValue Compute(TDayCountBasis basis, int32_t frequency, int32_t settlement, int32_t maturity) override;
};

class TDurationImpl final : public TUserDefinedFunction {
 public:
  TDurationImpl(plat::UString name, plat::UString internalName, bool modified)
      : TUserDefinedFunction(std::move(name), std::move(internalName)), Modified(modified) {}
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
  bool Modified;
};

class TEDateImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TEOMonthImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TYearFracImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TWeekNumImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

// Weekend days by day of week, Sunday first.
using TWeekendMask = std::array<bool, 7>;

// The interval between two dates with the holidays handed to it: those on
// working days inside it counted once, those outside it kept apart.
class TNetWorkDaysAgg final : public IUserDefinedFunctionAggregator {
 public:
  // Holidays are serials of the workbook's date system.
  TNetWorkDaysAgg(bool dates1904, const TWeekendMask& weekend, int32_t a, int32_t b);
  bool AddNumber(double value, int32_t& error) override;
  bool AddEmpty(int32_t& error) override { return AddNumber(0, error); }
  bool IsWeekend(int32_t date) const;
  // Working days from earlier to later, both counted, less the holidays
  // inside; negative when later comes first.
  int32_t CountWorkDays(int32_t later, int32_t earlier) const;

  bool Dates1904;
  TWeekendMask Weekend;
  int32_t First, Last;
  std::set<int32_t> InsideHolidays, OutsideHolidays;
};

class TBaseWorkDaysImpl : public TUserDefinedFunction {
 public:
  TBaseWorkDaysImpl(plat::UString name, plat::UString internalName, bool intl)
      : TUserDefinedFunction(std::move(name), std::move(internalName)), Intl(intl) {}
  bool Intl;

 protected:
  // The start, the second argument, the weekend and the index of the
  // first holiday argument; false with the error to give.
  bool ReadCommon(TSpreadsheet& book, const std::vector<TFormulaValue>& parameters, int32_t& start,
                  TWeekendMask& weekend, size_t& holidays, int32_t& error) const;
};

class TNetWorkDaysImpl final : public TBaseWorkDaysImpl {
 public:
  using TBaseWorkDaysImpl::TBaseWorkDaysImpl;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TWorkDayImpl final : public TBaseWorkDaysImpl {
 public:
  using TBaseWorkDaysImpl::TBaseWorkDaysImpl;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

}  // namespace dzv
