/*
 * Evaluates shape guides with a per-pass cache and converts their values from EMUs to points
 * (12700 per point), scaling from path to shape coordinates. It also binds guides into a geometry
 * so that one name maps to one object, and compares guides with a depth limit so that guides
 * reaching each other still terminate. It keeps guide lists indexed by name and parses scaled
 * built-in names such as "3cd4" into a shared or new preset guide.
 */
#include "engine/drawing/ShapeGuide.h"

#include <atomic>
#include <cmath>

#include "engine/core/Hashing.h"
#include "engine/core/NumberText.h"
#include "engine/core/StrUtils.h"
#include "engine/drawing/ShapeFormula.h"
#include "engine/drawing/ShapeGeom.h"

namespace dzv {

// Pre-increment makes the first pass 1, leaving 0 for callers that want no caching in GetValue.
TShapePass NewShapePass() {
  static std::atomic<TShapePass> last{0};
  return ++last;
}

// ---- TShapeGuide ----

TShapeGuide::TShapeGuide(plat::UString name, std::unique_ptr<TShapeFormula> formula)
    : name_(std::move(name)), formula_(std::move(formula)) {}

TShapeGuide::~TShapeGuide() = default;

TShapeGuideRef TShapeGuide::Create(plat::UString name, std::unique_ptr<TShapeFormula> formula) {
  return std::make_shared<TShapeGuide>(std::move(name), std::move(formula));
}

double TShapeGuide::GetValue(int32_t depth, const TDrawingRelativeRect& rect, TShapePass pass) {
  // A repeated nonzero pass returns the value already computed for that pass. Pass 0 always
  // re-evaluates.
  if (cachedPass_ == pass && pass != 0) return cachedValue_;
  const double value = formula_ ? EvaluateShapeFormula(*formula_, depth, rect, pass) : 0;
  cachedValue_ = value;
  cachedPass_ = pass;
  return value;
}

double TShapeGuide::GetLength(const TDrawingRelativeRect& rect, TShapePass pass, double pathSize, double shapeSize) {
  double v = GetValue(0, rect, pass);
  // Converts from path units to shape units before converting to points. For example, v=50,
  // pathSize 100 and shapeSize 200 give 100/12700. With pathSize 0, v=63500 gives 5.
  if (pathSize != 0) v = v * shapeSize / pathSize;
  return v / 12700;
}

double TShapeGuide::GetX(const TDrawingRelativeRect& rect, TShapePass pass, double pathWidth) {
  double v = GetValue(0, rect, pass);
  // Scales from path width to rectangle width and then offsets by Left. For example, v=10800 with
  // pathWidth 21600 and a width of 127000 becomes 63500, which adds 5 points to Left/12700.
  if (pathWidth != 0) v = rect.Width() * v / pathWidth;
  return (rect.Left + v) / 12700;
}

double TShapeGuide::GetY(const TDrawingRelativeRect& rect, TShapePass pass, double pathHeight) {
  double v = GetValue(0, rect, pass);
  if (pathHeight != 0) v = rect.Height() * v / pathHeight;
  return (rect.Top + v) / 12700;
}

plat::UString TShapeGuide::GetText() {
  if (!name_.empty()) return name_;
  // An unnamed guide shows its value, evaluated against an empty rectangle with a fresh pass so no
  // cached value is reused.
  const double v = formula_ ? EvaluateShapeFormula(*formula_, 0, TDrawingRelativeRect(), NewShapePass()) : 0;
  return DoubleToStrInvariant(v);
}

TShapeGuideRef TShapeGuide::BindTo(IShapeGeom& geometry) {
  TShapeGuideRef found;
  // Built-ins are not searched here. A named guide already in the geometry's lists, or already
  // copied for it, is shared, while an unnamed guide is always copied.
  if (!name_.empty() && (geometry.FindGuide(name_, false, found) || (found = geometry.FindBoundGuide(name_))))
    return found;
  auto copy = std::make_shared<TShapeGuide>(name_, nullptr);
  // Known to the geometry before its formula is bound, so that a guide
  // reaching itself binds to this copy instead of recursing.
  if (!name_.empty()) geometry.KeepBoundGuide(copy);
  if (formula_) copy->formula_ = formula_->BindTo(geometry);
  return copy;
}

void TShapeGuide::SetPassValue(TShapePass pass, double value) {
  // A non-finite value is stored as 0, and a later GetValue for the same pass returns the stored
  // value without evaluating.
  cachedValue_ = std::isfinite(value) ? value : 0;
  cachedPass_ = pass;
}

plat::UString TShapeGuide::ToString() const {
  return u"[" + name_ + u": (" + (formula_ ? formula_->Describe() : plat::UString()) + u")] ";
}

bool TShapeGuide::Equals(const TDudoZovObject* other) const {
  return ShapeGuidesEqualAt(this, dynamic_cast<const IShapeGuide*>(other), 0);
}

int32_t TShapeGuide::GetHashCode() const {
  return HashCombineInts({HashString(name_), formula_ ? formula_->GetHashCode() : 0});
}

bool ShapeGuidesEqualAt(const IShapeGuide* a, const IShapeGuide* b, int32_t depth) {
  // Identity wins first, and a null guide equals only null. Past kMaxShapeGuideDepth the rest
  // counts as equal, which ends comparisons of guides that reach each other.
  if (a == b) return true;
  if (!a || !b) return false;
  if (depth > kMaxShapeGuideDepth) return true;
  if (a->GetName() != b->GetName()) return false;
  const TShapeFormula* fa = a->GetFormula();
  const TShapeFormula* fb = b->GetFormula();
  if (!fa || !fb) return fa == fb;
  return fa->EqualsAt(fb, depth + 1);
}

bool ShapeGuidesEqual(const IShapeGuide* a, const IShapeGuide* b) { return ShapeGuidesEqualAt(a, b, 0); }

// ---- TShapeGuideList ----

void TShapeGuideList::Add(const TShapeGuideRef& guide) {
  items_.Add(guide);
  // Null and unnamed guides are kept only by position. A later guide of the same name takes over
  // the name lookup.
  if (guide && !guide->GetName().empty()) byName_.SetItem(guide->GetName(), guide);
}

TShapeGuideRef TShapeGuideList::FindByName(const plat::UString& name) const {
  const TShapeGuideRef* found = byName_.Find(name);
  return found ? *found : nullptr;
}

bool TShapeGuideList::Equals(const TShapeGuideList& other) const {
  if (GetCount() != other.GetCount()) return false;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (!ShapeGuidesEqual(GetItem(i), other.GetItem(i))) return false;
  return true;
}

// ---- TShapePoint ----

TShapePoint TShapePoint::BindTo(IShapeGeom& geometry) const {
  return TShapePoint{X ? X->BindTo(geometry) : nullptr, Y ? Y->BindTo(geometry) : nullptr};
}

// ---- Built-in guides ----

const TFDictionary<plat::UString, TShapeGuideRef>& BuiltInGuides() {
  // Built once: the fourteen kinds with multiplier 1 and divisor 1, each stored under its name
  // without the three-character prefix, such as "Pr_cd" stored as "cd".
  static const auto table = [] {
    auto t = std::make_unique<TFDictionary<plat::UString, TShapeGuideRef>>();
    for (int32_t k = 0; k <= static_cast<int32_t>(TShapePresetKind::Pr_wd); ++k) {
      const auto kind = static_cast<TShapePresetKind>(k);
      const plat::UString name = ShapePresetKindToName(kind).substr(3);
      t->Add(name, TShapeGuide::Create(name, TShapePresetFormula::Create(kind, 1, 1)));
    }
    return t;
  }();
  return *table;
}

// Leading sign and digits form the multiplier and trailing digits the divisor. For "3cd4", a stops
// at 1 and e at 2, giving multiplier 3, divisor 4 and "cd". An empty or all-digit name returns
// empty.
plat::UString SplitBuiltInGuideName(const plat::UString& name, int32_t& multiplier, int32_t& divisor) {
  multiplier = 1;
  divisor = 1;
  const auto n = static_cast<int32_t>(name.size());
  int32_t a = 0;
  if (n > 0 && (name[0] == u'-' || name[0] == u'+')) a = 1;
  while (a < n && CharIsDigit(name[static_cast<size_t>(a)])) ++a;
  if (a >= n) return plat::UString();
  int32_t e = n - 1;
  while (e >= 0 && CharIsDigit(name[static_cast<size_t>(e)])) --e;
  if (e < a) return plat::UString();
  if (a > 0) multiplier = StringToInt(plat::UStringView(name).substr(0, static_cast<size_t>(a)));
  if (e < n - 1) divisor = StringToInt(plat::UStringView(name).substr(static_cast<size_t>(e + 1)));
  return name.substr(static_cast<size_t>(a), static_cast<size_t>(e - a + 1));
}

bool FindBuiltInGuide(const plat::UString& name, TShapeGuideRef& guide) {
  guide = nullptr;
  int32_t multiplier = 1, divisor = 1;
  const plat::UString base = SplitBuiltInGuideName(name, multiplier, divisor);
  const TShapeGuideRef* shared = base.empty() ? nullptr : BuiltInGuides().Find(base);
  if (!shared) return false;
  // An unscaled name returns the shared table guide. A scaled name gets a new guide each call,
  // under its full name. The cast relies on every table entry holding a preset formula.
  if (multiplier == 1 && divisor == 1) {
    guide = *shared;
  } else {
    const auto* preset = static_cast<const TShapePresetFormula*>((*shared)->GetFormula());
    guide = TShapeGuide::Create(name, TShapePresetFormula::Create(preset->GetKind(), multiplier, divisor));
  }
  return true;
}

}  // namespace dzv
