/*
 * Declares the analysis-pack function objects that the engine calls through Evaluate. Base
 * conversions split in two: TBaseBinHexImpl::Evaluate reads the input and the width, then calls
 * the pure virtual Convert, which TBinHexConversion implements for each pair of bases fixed at
 * compile time. GCD and LCM share TBaseGCDLCM, whose Evaluate asks CreateAggregator for a
 * TGcdLcmAgg, feeds it every argument, then reads Value, Started and Failed. Each other function
 * overrides Evaluate alone, and the analysis namespace exposes the shared arithmetic.
 */
#pragma once
// The engineering, mathematical and cash-flow functions of the analysis
// pack: the twelve base conversions, DELTA and GESTEP, the integer and
// series functions, DOLLARDE, DOLLARFR, EFFECT, NOMINAL, XIRR, XNPV and
// CONVERT.

#include <cstdint>

#include "engine/api/UserDefinedFunction.h"

namespace dzv {

// Base conversions: every base works in 10 digits whose top bit is the sign.
class TBaseBinHexImpl : public TUserDefinedFunction {
 public:
  // placesAllowed admits a second argument; textInput makes the first argument be read as text
  // rather than as a number.
  TBaseBinHexImpl(plat::UString name, plat::UString internalName, bool placesAllowed, bool textInput)
      : TUserDefinedFunction(std::move(name), std::move(internalName)),
        PlacesAllowed(placesAllowed),
        TextInput(textInput) {}
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
  bool PlacesAllowed;
  bool TextInput;

 protected:
  // text or number is the first argument (by TextInput); places 0 when
  // not given.
  virtual TFormulaValue Convert(const plat::UString& text, int32_t places, double number) = 0;
};

// A conversion from base From to base To, each named by its bits per digit
// (1, 3 or 4; 0 for a decimal number).
template <int32_t From, int32_t To>
class TBinHexConversion final : public TBaseBinHexImpl {
 public:
  // A decimal target takes no places argument, and a decimal source is read as a number; every
  // other pair reads text and accepts places.
  TBinHexConversion(plat::UString name, plat::UString internalName)
      : TBaseBinHexImpl(std::move(name), std::move(internalName), To != 0, From != 0) {}

 protected:
  // This is defined in the source file and instantiated there only for the aliases below, so any
  // other pair would fail to link.
  TFormulaValue Convert(const plat::UString& text, int32_t places, double number) override;
};
using TBin2DecImpl = TBinHexConversion<1, 0>;
using TBin2OctImpl = TBinHexConversion<1, 3>;
using TBin2HexImpl = TBinHexConversion<1, 4>;
using TDec2BinImpl = TBinHexConversion<0, 1>;
using TDec2OctImpl = TBinHexConversion<0, 3>;
using TDec2HexImpl = TBinHexConversion<0, 4>;
using TOct2BinImpl = TBinHexConversion<3, 1>;
using TOct2DecImpl = TBinHexConversion<3, 0>;
using TOct2HexImpl = TBinHexConversion<3, 4>;
using THex2BinImpl = TBinHexConversion<4, 1>;
using THex2DecImpl = TBinHexConversion<4, 0>;
using THex2OctImpl = TBinHexConversion<4, 3>;

// The functions that derive from TUserDefinedFunction directly.
class TDeltaImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Returns 1 when its one or two numbers are equal, taking the second as 0 when it is absent, and
  // 0 otherwise.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TGeStepImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Returns 1 when the first number is at least the second (0 by default), and 0 otherwise.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TIsOddImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Gives a logical value from the truncated number's remainder by 2.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TIsEvenImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TFactDoubleImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Returns the product n(n-2)(n-4)... of the floored number, for n from -1 through 300.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TMRoundImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Rounds to the nearest multiple; a zero input gives 0, and differing signs give #NUM!.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TMultinomialImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TQuotientImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TRandBetweenImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Returns a whole number between the inward-rounded bounds, drawn from NextRandom.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TSeriesSumImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Takes exactly four arguments: x, n, m and the coefficients.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TSqrtPiImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TDollarDeImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TDollarFrImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TEffectImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TNominalImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TXIRRImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Takes two or three arguments: flows, dates and an optional guess, solved by SolveIrr.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TXNPVImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  // Takes rate, flows and dates, discounted from the date of the first nonzero flow.
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

class TConvertImpl final : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;
};

// GCD and LCM: every number of every argument folded by Combine.
class TGcdLcmAgg : public IUserDefinedFunctionAggregator {
 public:
  // A negative value, NaN or anything above 2^53 marks Failed; other numbers are floored and
  // folded into Value.
  bool AddNumber(double value, int32_t& error) override;
  // An empty cell counts as 0. GCD(v, 0) is v, so GCD is unaffected, while LCM becomes 0.
  bool AddEmpty(int32_t& error) override { return AddNumber(0, error); }
  virtual double Combine(double a, double b) const = 0;
  // Meaningful only once Started is true; Evaluate reports #NUM! when Started is false or Failed
  // is true.
  double Value = 0;
  bool Started = false;
  bool Failed = false;
};

class TBaseGCDLCM : public TUserDefinedFunction {
 public:
  using TUserDefinedFunction::TUserDefinedFunction;
  TFormulaValue Evaluate(const TUdfEventArgs& args, const std::vector<TFormulaValue>& parameters) override;

 protected:
  // Each call gives Evaluate a fresh aggregator, so no state carries over between evaluations.
  virtual std::unique_ptr<TGcdLcmAgg> CreateAggregator() const = 0;
};

class TGcdImpl final : public TBaseGCDLCM {
 public:
  using TBaseGCDLCM::TBaseGCDLCM;

 protected:
  std::unique_ptr<TGcdLcmAgg> CreateAggregator() const override;
};

class TLcmImpl final : public TBaseGCDLCM {
 public:
  using TBaseGCDLCM::TBaseGCDLCM;

 protected:
  std::unique_ptr<TGcdLcmAgg> CreateAggregator() const override;
};

namespace analysis {
// The greatest common divisor of two whole numbers (Euclid; exact on every
// double), 0 when both are 0.
double GreatestCommonDivisor(double a, double b);
// CONVERT's arithmetic: false when the units are unknown or of different
// categories.
bool ConvertUnits(double number, const plat::UString& from, const plat::UString& to, double& result);
}  // namespace analysis

}  // namespace dzv
