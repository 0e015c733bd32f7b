/*
 * Builds a table that pairs each analysis-pack function name with a factory that makes that
 * function's user-defined function object from a display name and an internal name. Each factory
 * is a lambda from AnalysisMaker, which stores any extra constructor arguments and passes them
 * after the two names. Where one class serves two names, a Boolean argument tells them apart:
 * DURATION and MDURATION, NETWORKDAYS and NETWORKDAYS.INTL, WORKDAY and WORKDAY.INTL.
 */
#include "engine/functions/AnalysisPack.h"

#include "engine/functions/AnalysisDateFunctions.h"
#include "engine/functions/AnalysisMathFunctions.h"

namespace dzv {

namespace {

// The flags are captured by copy ([=]), so every call of the maker passes the same values; for
// example, AnalysisMaker<TDurationImpl>(true) gives a maker that constructs TDurationImpl(name,
// internalName, true).
template <typename T, typename... Flags>
auto AnalysisMaker(Flags... flags) {
  return [=](const plat::UString& name, const plat::UString& internalName) -> std::unique_ptr<TUserDefinedFunction> {
    return std::make_unique<T>(name, internalName, flags...);
  };
}

}  // namespace

const std::vector<TAnalysisEntry>& AnalysisPackEntries() {
  // A function-local static: the table is built on the first call, its initialisation is
  // thread-safe by the language rules, and every later call returns a reference to the same
  // vector.
  static const std::vector<TAnalysisEntry> pack = {
      {u"DURATION", AnalysisMaker<TDurationImpl>(false)},
      {u"MDURATION", AnalysisMaker<TDurationImpl>(true)},
      {u"EDATE", AnalysisMaker<TEDateImpl>()},
      {u"COUPDAYBS", AnalysisMaker<TCoupDaysBSImpl>()},
      {u"COUPDAYS", AnalysisMaker<TCoupDaysImpl>()},
      {u"COUPDAYSNC", AnalysisMaker<TCoupDaysNCImpl>()},
      {u"COUPNCD", AnalysisMaker<TCoupNCDImpl>()},
      {u"COUPNUM", AnalysisMaker<TCoupNumImpl>()},
      {u"COUPPCD", AnalysisMaker<TCoupPCDImpl>()},
      {u"YEARFRAC", AnalysisMaker<TYearFracImpl>()},
      {u"BIN2DEC", AnalysisMaker<TBin2DecImpl>()},
      {u"BIN2OCT", AnalysisMaker<TBin2OctImpl>()},
      {u"BIN2HEX", AnalysisMaker<TBin2HexImpl>()},
      {u"DEC2BIN", AnalysisMaker<TDec2BinImpl>()},
      {u"DEC2OCT", AnalysisMaker<TDec2OctImpl>()},
      {u"DEC2HEX", AnalysisMaker<TDec2HexImpl>()},
      {u"OCT2BIN", AnalysisMaker<TOct2BinImpl>()},
      {u"OCT2DEC", AnalysisMaker<TOct2DecImpl>()},
      {u"OCT2HEX", AnalysisMaker<TOct2HexImpl>()},
      {u"HEX2BIN", AnalysisMaker<THex2BinImpl>()},
      {u"HEX2DEC", AnalysisMaker<THex2DecImpl>()},
      {u"HEX2OCT", AnalysisMaker<THex2OctImpl>()},
      {u"ISODD", AnalysisMaker<TIsOddImpl>()},
      {u"ISEVEN", AnalysisMaker<TIsEvenImpl>()},
      {u"DELTA", AnalysisMaker<TDeltaImpl>()},
      {u"DOLLARDE", AnalysisMaker<TDollarDeImpl>()},
      {u"DOLLARFR", AnalysisMaker<TDollarFrImpl>()},
      {u"EFFECT", AnalysisMaker<TEffectImpl>()},
      {u"EOMONTH", AnalysisMaker<TEOMonthImpl>()},
      {u"FACTDOUBLE", AnalysisMaker<TFactDoubleImpl>()},
      {u"GCD", AnalysisMaker<TGcdImpl>()},
      {u"GESTEP", AnalysisMaker<TGeStepImpl>()},
      {u"LCM", AnalysisMaker<TLcmImpl>()},
      {u"MROUND", AnalysisMaker<TMRoundImpl>()},
      {u"MULTINOMIAL", AnalysisMaker<TMultinomialImpl>()},
      {u"NETWORKDAYS", AnalysisMaker<TNetWorkDaysImpl>(false)},
      {u"NETWORKDAYS.INTL", AnalysisMaker<TNetWorkDaysImpl>(true)},
      {u"WORKDAY", AnalysisMaker<TWorkDayImpl>(false)},
      {u"WORKDAY.INTL", AnalysisMaker<TWorkDayImpl>(true)},
      {u"NOMINAL", AnalysisMaker<TNominalImpl>()},
      {u"QUOTIENT", AnalysisMaker<TQuotientImpl>()},
      {u"RANDBETWEEN", AnalysisMaker<TRandBetweenImpl>()},
      {u"SERIESSUM", AnalysisMaker<TSeriesSumImpl>()},
      {u"SQRTPI", AnalysisMaker<TSqrtPiImpl>()},
      {u"WEEKNUM", AnalysisMaker<TWeekNumImpl>()},
      {u"CONVERT", AnalysisMaker<TConvertImpl>()},
      {u"XIRR", AnalysisMaker<TXIRRImpl>()},
      {u"XNPV", AnalysisMaker<TXNPVImpl>()},
  };
  return pack;
}

}  // namespace dzv
