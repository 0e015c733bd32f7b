#pragma once
// The formulas of shape guides: the sixteen operators of DrawingML, a
// literal value, an unknown formula kept as its text, and the built-in
// variables of the shape's size. Angles are 60000ths of a degree.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/ShapeGuide.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TShapeFormula : public TDudoZovObject {
 public:
  // Arguments are read at depth; callers go through EvaluateShapeFormula.
  virtual double Evaluate(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) const = 0;
  virtual plat::UString GetOperatorName() const = 0;
  virtual plat::UString GetArgumentText() const = 0;
  // A new formula whose arguments belong to geometry.
  virtual std::unique_ptr<TShapeFormula> BindTo(IShapeGeom& geometry) const = 0;
  // What a guide's ToString shows of its formula.
  virtual plat::UString Describe() const;
  // Operator name, a blank, argument text: "*/ h adj1 100000".
  plat::UString GetText() const;

  bool Equals(const TDudoZovObject* other) const final { return EqualsAt(other, 0); }
  // Equality of formulas whose guides may reach each other: past the depth
  // limit the rest is taken as equal.
  virtual bool EqualsAt(const TDudoZovObject* other, int32_t depth) const = 0;

  static double AngleToRadians(double x);
  static double RadiansToAngle(double x);
};

// 0 when depth is beyond the limit, and for any result that is not finite.
double EvaluateShapeFormula(const TShapeFormula& formula, int32_t depth, const TDrawingRelativeRect& rect,
                            TShapePass pass);

enum class TShapeOperator : int32_t {
  MulDiv, AddSub, AddDiv, IfElse, Abs, ArcTan, CosArcTan, Cos, Max, Min, Mod, Pin, SinArcTan, Sin, Sqrt, Tan
};

// A link to an argument guide: owned for a literal or built-in guide, weak
// for a named guide that has a formula of its own.
class TShapeGuideLink {
 public:
  TShapeGuideLink() = default;
  explicit TShapeGuideLink(const TShapeGuideRef& guide);
  TShapeGuideRef Get() const { return owned_ ? owned_ : linked_.lock(); }

 private:
  TShapeGuideRef owned_;
  std::weak_ptr<IShapeGuide> linked_;
};

// A formula of one to three argument guides, assigned after construction.
class TShapeArgFormula : public TShapeFormula {
 public:
  TShapeOperator GetOperator() const { return operator_; }
  int32_t GetArity() const;
  // index 0 .. arity-1; ERangeError beyond. An argument not set is none.
  TShapeGuideRef GetArg(int32_t index) const;
  void SetArg(int32_t index, const TShapeGuideRef& guide);
  TShapeGuideRef GetArg1() const { return GetArg(0); }
  TShapeGuideRef GetArg2() const { return GetArg(1); }
  TShapeGuideRef GetArg3() const { return GetArg(2); }
  void SetArg1(const TShapeGuideRef& g) { SetArg(0, g); }
  void SetArg2(const TShapeGuideRef& g) { SetArg(1, g); }
  void SetArg3(const TShapeGuideRef& g) { SetArg(2, g); }

  double Evaluate(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) const override;
  plat::UString GetOperatorName() const override;
  plat::UString GetArgumentText() const override;
  std::unique_ptr<TShapeFormula> BindTo(IShapeGeom& geometry) const override;
  plat::UString Describe() const override;
  bool EqualsAt(const TDudoZovObject* other, int32_t depth) const override;
  int32_t GetHashCode() const override;

 protected:
  explicit TShapeArgFormula(TShapeOperator op) : operator_(op) {}

 private:
  double Arg(int32_t index, int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) const;

  TShapeOperator operator_;
  std::array<TShapeGuideLink, 3> args_;
};

template <TShapeOperator Op>
class TShapeOperatorFormula final : public TShapeArgFormula {
 public:
  TShapeOperatorFormula() : TShapeArgFormula(Op) {}
};

using TShapeMulDiv = TShapeOperatorFormula<TShapeOperator::MulDiv>;        // "*/"
using TShapeAddSub = TShapeOperatorFormula<TShapeOperator::AddSub>;        // "+-"
using TShapeAddDiv = TShapeOperatorFormula<TShapeOperator::AddDiv>;        // "+/"
using TShapeIfElse = TShapeOperatorFormula<TShapeOperator::IfElse>;        // "?:"
using TShapeAbs = TShapeOperatorFormula<TShapeOperator::Abs>;              // "abs"
using TShapeArcTan = TShapeOperatorFormula<TShapeOperator::ArcTan>;        // "at2"
using TShapeCosArcTan = TShapeOperatorFormula<TShapeOperator::CosArcTan>;  // "cat2"
using TShapeCos = TShapeOperatorFormula<TShapeOperator::Cos>;              // "cos"
using TShapeMax = TShapeOperatorFormula<TShapeOperator::Max>;              // "max"
using TShapeMin = TShapeOperatorFormula<TShapeOperator::Min>;              // "min"
using TShapeMod = TShapeOperatorFormula<TShapeOperator::Mod>;              // "mod"
using TShapePin = TShapeOperatorFormula<TShapeOperator::Pin>;              // "pin"
using TShapeSinArcTan = TShapeOperatorFormula<TShapeOperator::SinArcTan>;  // "sat2"
using TShapeSin = TShapeOperatorFormula<TShapeOperator::Sin>;              // "sin"
using TShapeSqrt = TShapeOperatorFormula<TShapeOperator::Sqrt>;            // "sqrt"
using TShapeTan = TShapeOperatorFormula<TShapeOperator::Tan>;              // "tan"

// The formula of an operator word ("*/", "pin" ...) without arguments; none
// for any other word.
std::unique_ptr<TShapeArgFormula> CreateShapeOperatorFormula(plat::UStringView operatorName);

// "val": a literal.
class TShapeVal final : public TShapeFormula {
 public:
  explicit TShapeVal(double value) : value_(value) {}
  static std::unique_ptr<TShapeVal> Create(double value) { return std::make_unique<TShapeVal>(value); }
  double GetValue() const { return value_; }

  double Evaluate(int32_t, const TDrawingRelativeRect&, TShapePass) const override { return value_; }
  plat::UString GetOperatorName() const override { return u"val"; }
  plat::UString GetArgumentText() const override;
  std::unique_ptr<TShapeFormula> BindTo(IShapeGeom& geometry) const override;
  plat::UString Describe() const override { return GetArgumentText(); }
  bool EqualsAt(const TDudoZovObject* other, int32_t depth) const override;
  int32_t GetHashCode() const override;

 private:
  double value_;
};

// A formula whose operator word is unknown: kept as its text, worth 0.
class TShapeUndefFormula final : public TShapeFormula {
 public:
  explicit TShapeUndefFormula(plat::UString text) : text_(std::move(text)) {}
  static std::unique_ptr<TShapeUndefFormula> Create(plat::UString text) {
    return std::make_unique<TShapeUndefFormula>(std::move(text));
  }
  const plat::UString& GetFormulaText() const { return text_; }

  double Evaluate(int32_t, const TDrawingRelativeRect&, TShapePass) const override { return 0; }
  plat::UString GetOperatorName() const override { return plat::UString(); }
  plat::UString GetArgumentText() const override { return text_; }
  std::unique_ptr<TShapeFormula> BindTo(IShapeGeom& geometry) const override;
  bool EqualsAt(const TDudoZovObject* other, int32_t depth) const override;
  int32_t GetHashCode() const override;

 private:
  plat::UString text_;
};

enum class TShapePresetKind : int32_t {
  Pr_cd = 0, Pr_b = 1, Pr_h = 2, Pr_hc = 3, Pr_hd = 4, Pr_l = 5, Pr_ls = 6,
  Pr_r = 7, Pr_ss = 8, Pr_ssd = 9, Pr_t = 10, Pr_vc = 11, Pr_w = 12, Pr_wd = 13
};
// "Pr_cd" ... "Pr_wd"; empty outside 0..13.
plat::UString ShapePresetKindToName(TShapePresetKind kind);

// A built-in variable of the rectangle: Multiplier x base / Divisor.
class TShapePresetFormula final : public TShapeFormula {
 public:
  TShapePresetFormula(TShapePresetKind kind, double multiplier, double divisor)
      : multiplier_(multiplier), divisor_(divisor), kind_(kind) {}
  static std::unique_ptr<TShapePresetFormula> Create(TShapePresetKind kind, double multiplier, double divisor) {
    return std::make_unique<TShapePresetFormula>(kind, multiplier, divisor);
  }
  TShapePresetKind GetKind() const { return kind_; }
  double GetMultiplier() const { return multiplier_; }
  double GetDivisor() const { return divisor_; }

  double Evaluate(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) const override;
  // A built-in has no formula text: core error 0.
  plat::UString GetOperatorName() const override;
  plat::UString GetArgumentText() const override;
  std::unique_ptr<TShapeFormula> BindTo(IShapeGeom& geometry) const override;
  bool EqualsAt(const TDudoZovObject* other, int32_t depth) const override;
  int32_t GetHashCode() const override;

 private:
  double multiplier_, divisor_;
  TShapePresetKind kind_;
};

}  // namespace dzv
