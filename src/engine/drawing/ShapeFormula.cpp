/*
 * Builds, evaluates, prints and compares DrawingML shape guide formulas. These are operator
 * formulas that take a fixed number of argument guides, literal values, unparsed text, and preset
 * references to the shape's rectangle. An operator is found by name in kOperators and turned into
 * a TShapeOperatorFormula instantiation through the enum value. Evaluation walks down through the
 * argument guides with a depth counter, which EvaluateShapeFormula caps and which turns non-finite
 * results into 0. BindTo rebuilds a formula tree against a geometry, rebinding each argument
 * guide.
 */
#include "engine/drawing/ShapeFormula.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/NumberText.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

struct TOperatorInfo {
  const char16_t* Name;
  int32_t Arity;
};

constexpr TOperatorInfo kOperators[] = {
    {u"*/", 3},  {u"+-", 3},  {u"+/", 3},  {u"?:", 3},   {u"abs", 1}, {u"at2", 2},  {u"cat2", 3}, {u"cos", 2},
    {u"max", 2}, {u"min", 2}, {u"mod", 3}, {u"pin", 3},  {u"sat2", 3}, {u"sin", 2}, {u"sqrt", 1}, {u"tan", 2},
};

const TOperatorInfo& InfoOf(TShapeOperator op) { return kOperators[static_cast<size_t>(op)]; }

template <TShapeOperator Op>
std::unique_ptr<TShapeArgFormula> MakeOperator() {
  return std::make_unique<TShapeOperatorFormula<Op>>();
}

// Maps an operator value known only at run time to its template instantiation; a value outside the
// enumerators gives nullptr.
std::unique_ptr<TShapeArgFormula> MakeOperator(TShapeOperator op) {
  using O = TShapeOperator;
  switch (op) {
    case O::MulDiv: return MakeOperator<O::MulDiv>();
    case O::AddSub: return MakeOperator<O::AddSub>();
    case O::AddDiv: return MakeOperator<O::AddDiv>();
    case O::IfElse: return MakeOperator<O::IfElse>();
    case O::Abs: return MakeOperator<O::Abs>();
    case O::ArcTan: return MakeOperator<O::ArcTan>();
    case O::CosArcTan: return MakeOperator<O::CosArcTan>();
    case O::Cos: return MakeOperator<O::Cos>();
    case O::Max: return MakeOperator<O::Max>();
    case O::Min: return MakeOperator<O::Min>();
    case O::Mod: return MakeOperator<O::Mod>();
    case O::Pin: return MakeOperator<O::Pin>();
    case O::SinArcTan: return MakeOperator<O::SinArcTan>();
    case O::Sin: return MakeOperator<O::Sin>();
    case O::Sqrt: return MakeOperator<O::Sqrt>();
    case O::Tan: return MakeOperator<O::Tan>();
  }
  return nullptr;
}

// A guide counts as a leaf when it has no name or when its formula is a preset reference;
// TShapeGuideLink keeps leaves in owned_ and every other guide, null included, in linked_.
bool IsLeaf(const IShapeGuide& guide) {
  const TShapeFormula* f = guide.GetFormula();
  return guide.GetName().empty() || dynamic_cast<const TShapePresetFormula*>(f) != nullptr;
}

}  // namespace

// ---- TShapeFormula ----

plat::UString TShapeFormula::Describe() const { return ClassName(); }

plat::UString TShapeFormula::GetText() const { return GetOperatorName() + u" " + GetArgumentText(); }

// Angles are in 60000ths of a degree, so 5400000 is 90 degrees and becomes pi/2 radians.
double TShapeFormula::AngleToRadians(double x) { return x / 180 * std::numbers::pi / 60000; }
double TShapeFormula::RadiansToAngle(double x) { return x * 180 / std::numbers::pi * 60000; }

double EvaluateShapeFormula(const TShapeFormula& formula, int32_t depth, const TDrawingRelativeRect& rect,
                            TShapePass pass) {
  // Past the depth cap the value is 0, which bounds recursion through guides that refer to other
  // guides.
  if (depth > kMaxShapeGuideDepth) return 0;
  // A zero divisor, the root of a negative number and overflow end here as
  // 0 instead of reaching the renderer as NaN or infinity.
  const double v = formula.Evaluate(depth + 1, rect, pass);
  return std::isfinite(v) ? v : 0;
}

// ---- TShapeGuideLink ----

TShapeGuideLink::TShapeGuideLink(const TShapeGuideRef& guide) {
  if (guide && IsLeaf(*guide))
    owned_ = guide;
  else
    linked_ = guide;
}

// ---- TShapeArgFormula ----

int32_t TShapeArgFormula::GetArity() const { return InfoOf(operator_).Arity; }

// Valid indexes run from 0 to the operator's arity minus 1; anything else raises a range error.
TShapeGuideRef TShapeArgFormula::GetArg(int32_t index) const {
  if (index < 0 || index >= GetArity()) throw plat::ERangeError(std::string_view(kIndexOutOfBounds));
  return args_[static_cast<size_t>(index)].Get();
}

void TShapeArgFormula::SetArg(int32_t index, const TShapeGuideRef& guide) {
  if (index < 0 || index >= GetArity()) throw plat::ERangeError(std::string_view(kIndexOutOfBounds));
  args_[static_cast<size_t>(index)] = TShapeGuideLink(guide);
}

// Arg does no range check, so callers pass only indexes below the arity; an argument slot with no
// guide evaluates to 0.
double TShapeArgFormula::Arg(int32_t index, int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) const {
  const TShapeGuideRef g = args_[static_cast<size_t>(index)].Get();
  return g ? g->GetValue(depth, rect, pass) : 0;
}

double TShapeArgFormula::Evaluate(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) const {
  auto arg = [&](int32_t i) { return Arg(i, depth, rect, pass); };
  using O = TShapeOperator;
  switch (operator_) {
    case O::MulDiv: {
      const double x = arg(0), y = arg(1), z = arg(2);
      return z == 0 ? 0 : x * y / z;
    }
    case O::AddSub: {
      const double x = arg(0), y = arg(1), z = arg(2);
      return x + y - z;
    }
    case O::AddDiv: {
      const double x = arg(0), y = arg(1), z = arg(2);
      return z == 0 ? 0 : (x + y) / z;
    }
    // The condition holds only for values above 0, and only the chosen branch is evaluated.
    case O::IfElse: return arg(0) > 0 ? arg(1) : arg(2);
    case O::Abs: return std::fabs(arg(0));
    case O::ArcTan: {
      // Argument 0 is x and argument 1 is y, so "at2 1 1" gives 45 degrees, returned as 2700000.
      const double y = arg(1), x = arg(0);
      return RadiansToAngle(std::atan2(y, x));
    }
    case O::CosArcTan:
    case O::SinArcTan: {
      // The result is x scaled by the cosine or sine of the angle of the point (y, z), so "cat2 10
      // 1 0" gives 10.
      const double z = arg(2), y = arg(1), x = arg(0);
      const double t = std::atan2(z, y);
      return x * (operator_ == O::CosArcTan ? std::cos(t) : std::sin(t));
    }
    case O::Cos:
    case O::Sin:
    case O::Tan: {
      // Argument 1 is an angle in 60000ths of a degree, so "sin 10 5400000" gives 10.
      const double y = arg(1), x = arg(0);
      const double a = AngleToRadians(y);
      return x * (operator_ == O::Cos ? std::cos(a) : operator_ == O::Sin ? std::sin(a) : std::tan(a));
    }
    case O::Max: {
      const double x = arg(0), y = arg(1);
      return std::max(x, y);
    }
    case O::Min: {
      const double x = arg(0), y = arg(1);
      return std::min(x, y);
    }
    case O::Mod: {
      const double x = arg(0), y = arg(1), z = arg(2);
      // This is the length of the vector (x, y, z); for example, "mod 3 4 0" gives 5.
      return std::sqrt(x * x + y * y + z * z);
    }
    case O::Pin: {
      const double x = arg(0), y = arg(1), z = arg(2);
      // Clamps y to the range x..z: "pin 0 5 10" gives 5, "pin 0 15 10" gives 10, and "pin 2 1 10"
      // gives 2.
      return x > y ? x : y > z ? z : y;
    }
    case O::Sqrt: {
      const double x = arg(0);
      return x < 0 ? 0 : std::sqrt(x);
    }
  }
  // Reached only for an operator value outside the enumerators.
  return 0;
}

plat::UString TShapeArgFormula::GetOperatorName() const { return InfoOf(operator_).Name; }

// Arguments are separated by single spaces, and a missing argument leaves an empty slot between
// them.
plat::UString TShapeArgFormula::GetArgumentText() const {
  plat::UString text;
  for (int32_t i = 0; i < GetArity(); ++i) {
    if (i > 0) text += u' ';
    if (const TShapeGuideRef g = GetArg(i)) text += g->GetText();
  }
  return text;
}

// The copy has the same operator, each present argument is bound to the geometry in turn, and
// absent arguments stay empty.
std::unique_ptr<TShapeFormula> TShapeArgFormula::BindTo(IShapeGeom& geometry) const {
  std::unique_ptr<TShapeArgFormula> copy = MakeOperator(operator_);
  for (int32_t i = 0; i < GetArity(); ++i)
    if (const TShapeGuideRef g = GetArg(i)) copy->SetArg(i, g->BindTo(geometry));
  return copy;
}

plat::UString TShapeArgFormula::Describe() const {
  plat::UString text = u"{";
  for (int32_t i = 0; i < GetArity(); ++i) {
    if (i > 0) text += u", ";
    if (const TShapeGuideRef g = GetArg(i)) text += g->ToString();
  }
  return text + u"}";
}

// Formulas are equal when they have the same operator and each pair of argument guides compares
// equal at this depth.
bool TShapeArgFormula::EqualsAt(const TDudoZovObject* other, int32_t depth) const {
  const auto* o = dynamic_cast<const TShapeArgFormula*>(other);
  if (!o || o->operator_ != operator_) return false;
  for (int32_t i = 0; i < GetArity(); ++i)
    if (!ShapeGuidesEqualAt(GetArg(i).get(), o->GetArg(i).get(), depth)) return false;
  return true;
}

// Arguments are left out of the hash; this stays consistent with EqualsAt, which also requires the
// same operator.
int32_t TShapeArgFormula::GetHashCode() const { return HashCombineInts({1, static_cast<int32_t>(operator_)}); }

// A linear search by exact name; an unknown name gives nullptr.
std::unique_ptr<TShapeArgFormula> CreateShapeOperatorFormula(plat::UStringView operatorName) {
  for (size_t i = 0; i < std::size(kOperators); ++i)
    if (operatorName == kOperators[i].Name) return MakeOperator(static_cast<TShapeOperator>(i));
  return nullptr;
}

// ---- TShapeVal ----

plat::UString TShapeVal::GetArgumentText() const { return DoubleToStrInvariant(value_); }

std::unique_ptr<TShapeFormula> TShapeVal::BindTo(IShapeGeom& /*geometry*/) const { return Create(value_); }

bool TShapeVal::EqualsAt(const TDudoZovObject* other, int32_t /*depth*/) const {
  const auto* o = dynamic_cast<const TShapeVal*>(other);
  return o && o->value_ == value_;
}

// The leading 1 to 4 in these hashes separates the formula kinds, so values of different kinds
// seldom collide.
int32_t TShapeVal::GetHashCode() const { return HashCombineInts({2, HashDouble(value_)}); }

// ---- TShapeUndefFormula ----

std::unique_ptr<TShapeFormula> TShapeUndefFormula::BindTo(IShapeGeom& /*geometry*/) const { return Create(text_); }

bool TShapeUndefFormula::EqualsAt(const TDudoZovObject* other, int32_t /*depth*/) const {
  const auto* o = dynamic_cast<const TShapeUndefFormula*>(other);
  return o && o->text_ == text_;
}

int32_t TShapeUndefFormula::GetHashCode() const { return HashCombineInts({3, HashString(text_)}); }

// ---- TShapePresetFormula ----

plat::UString ShapePresetKindToName(TShapePresetKind kind) {
  // The names are indexed by the TShapePresetKind value, and a value past the table gives empty
  // text.
  static constexpr const char16_t* kNames[] = {u"Pr_cd", u"Pr_b",  u"Pr_h",   u"Pr_hc", u"Pr_hd",
                                               u"Pr_l",  u"Pr_ls", u"Pr_r",   u"Pr_ss", u"Pr_ssd",
                                               u"Pr_t",  u"Pr_vc", u"Pr_w",   u"Pr_wd"};
  const auto i = static_cast<size_t>(kind);
  return i < std::size(kNames) ? kNames[i] : u"";
}

double TShapePresetFormula::Evaluate(int32_t /*depth*/, const TDrawingRelativeRect& rect, TShapePass /*pass*/) const {
  const double w = rect.Width(), h = rect.Height();
  double base = 0;
  using K = TShapePresetKind;
  switch (kind_) {
    // 21600000 is 360 degrees in the 60000ths-of-a-degree unit that AngleToRadians uses.
    case K::Pr_cd: base = 21600000; break;
    case K::Pr_b:
    case K::Pr_h:
    case K::Pr_hd: base = h; break;
    case K::Pr_hc: base = w / 2; break;
    case K::Pr_l:
    case K::Pr_t: base = 0; break;
    case K::Pr_ls: base = std::max(w, h); break;
    case K::Pr_r:
    case K::Pr_w:
    case K::Pr_wd: base = w; break;
    case K::Pr_ss:
    case K::Pr_ssd: base = std::min(w, h); break;
    case K::Pr_vc: base = h / 2; break;
  }
  // The base is scaled by multiplier / divisor; for example, Pr_hc on a rectangle 200 wide with 3
  // / 2 gives 100 * 3 / 2 = 150, and a zero divisor gives 0.
  return divisor_ == 0 ? 0 : multiplier_ * base / divisor_;
}

// A preset has no operator text, so GetText on a preset formula raises core error 0.
plat::UString TShapePresetFormula::GetOperatorName() const { DzvRaiseCoreError(0); }
plat::UString TShapePresetFormula::GetArgumentText() const { DzvRaiseCoreError(0); }

std::unique_ptr<TShapeFormula> TShapePresetFormula::BindTo(IShapeGeom& /*geometry*/) const {
  return Create(kind_, multiplier_, divisor_);
}

bool TShapePresetFormula::EqualsAt(const TDudoZovObject* other, int32_t /*depth*/) const {
  const auto* o = dynamic_cast<const TShapePresetFormula*>(other);
  return o && o->kind_ == kind_ && o->multiplier_ == multiplier_ && o->divisor_ == divisor_;
}

int32_t TShapePresetFormula::GetHashCode() const {
  return HashCombineInts({4, static_cast<int32_t>(kind_), HashDouble(multiplier_), HashDouble(divisor_)});
}

}  // namespace dzv
