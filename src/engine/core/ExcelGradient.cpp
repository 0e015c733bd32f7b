/*
 * Range-checks gradient stops and gives cell-fill gradients their equality and hashing. Every stop
 * position and rectangle bound goes through one range check, so creation and setters raise the
 * same error. Equality and hash start from the gradient kind and the stop list in order, and each
 * subclass adds its own geometry on top of the base result.
 */
#include "engine/core/ExcelGradient.h"

#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

// The negated test also rejects NaN, which fails both comparisons; 0 and 1 themselves are
// accepted.
double CheckUnit(const char16_t* name, double v) {
  if (!(v >= 0 && v <= 1)) DzvRaiseCoreError(5, {name, v, int32_t(0), int32_t(1)});
  return v;
}

// Folds each stop's hash into the seed in list order, so the same stops in another order usually
// hash differently.
int32_t StopsHash(int32_t h, const std::vector<TGradientStop>& stops) {
  for (const TGradientStop& s : stops) h = HashCombine(h, s.GetHashCode());
  return h;
}

}  // namespace

TDrawingGradientStop TDrawingGradientStop::Create(double position, const TDrawingColor& color) {
  return TDrawingGradientStop{CheckUnit(u"Position", position), color};
}

int32_t TDrawingGradientStop::CompareTo(const TDrawingGradientStop& o) const {
  if (int32_t r = CompareDouble(Position, o.Position)) return r;
  return Color.CompareTo(o.Color);
}

int32_t TDrawingGradientStop::GetHashCode() const {
  // Position is rounded before hashing, so a position in 0..1 contributes only 0 or 1: 0.3 and 0.4
  // both contribute 0. Equal stops still hash alike because CompareTo needs equal positions.
  return HashCombine(static_cast<int32_t>(MathRound(Position)), Color.GetHashCode());
}

TGradientStop TGradientStop::Create(double position, const TExcelColor& color) {
  return TGradientStop{CheckUnit(u"Position", position), color};
}

void TGradientStop::SetPosition(double position) { Position = CheckUnit(u"Position", position); }

int32_t TGradientStop::CompareTo(const TGradientStop& o) const {
  if (int32_t r = CompareDouble(Position, o.Position)) return r;
  // Color.Compare separates automatic colours of different sub-kinds, so two stops that differ
  // only there are unequal.
  return Color.Compare(o.Color);
}

int32_t TGradientStop::GetHashCode() const { return HashVarRecArray({Position, Color.GetHashCode()}); }

bool TExcelGradient::SameStops(const TExcelGradient& o) const {
  // Stops are compared pairwise at the same index, so a reordered but otherwise equal list is
  // unequal.
  if (stops_.size() != o.stops_.size()) return false;
  for (size_t i = 0; i < stops_.size(); ++i)
    if (!(stops_[i] == o.stops_[i])) return false;
  return true;
}

bool TExcelGradient::Equals(const TDudoZovObject* other) const {
  // A null pointer or another kind of object fails the cast and yields false rather than raising.
  const auto* o = dynamic_cast<const TExcelGradient*>(other);
  return o && o->GradientType() == GradientType() && SameStops(*o);
}

// The kind's numeric value seeds the hash, so a linear and a rectangular gradient with the same
// stops usually hash differently.
int32_t TExcelGradient::GetHashCode() const { return StopsHash(static_cast<int32_t>(GradientType()), stops_); }

TExcelLinearGradient::TExcelLinearGradient(std::vector<TGradientStop> stops, double rotationAngle)
    : RotationAngle(rotationAngle) {
  // The base declares no constructor taking stops, so the list is moved into the protected member
  // here.
  stops_ = std::move(stops);
}

std::shared_ptr<TExcelLinearGradient> TExcelLinearGradient::CreateIntf(double rotationAngle) {
  return std::make_shared<TExcelLinearGradient>(std::vector<TGradientStop>(), rotationAngle);
}

bool TExcelLinearGradient::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TExcelLinearGradient*>(other);
  // The rotation is compared exactly, so 45 and 45.0000001 are different gradients.
  return o && TExcelGradient::Equals(other) && o->RotationAngle == RotationAngle;
}

int32_t TExcelLinearGradient::GetHashCode() const { return HashCombine(TExcelGradient::GetHashCode(), HashDouble(RotationAngle)); }

TExcelRectangularGradient::TExcelRectangularGradient(std::vector<TGradientStop> stops, double top, double left,
                                                     double bottom, double right) {
  stops_ = std::move(stops);
  // The setters run in the order top, left, bottom, right, so the first bound outside 0..1 is the
  // one the error names.
  SetTop(top);
  SetLeft(left);
  SetBottom(bottom);
  SetRight(right);
}

std::shared_ptr<TExcelRectangularGradient> TExcelRectangularGradient::CreateIntf(double top, double left,
                                                                                 double bottom, double right) {
  return std::make_shared<TExcelRectangularGradient>(std::vector<TGradientStop>(), top, left, bottom, right);
}

void TExcelRectangularGradient::SetTop(double v) { top_ = CheckUnit(u"Top", v); }
void TExcelRectangularGradient::SetLeft(double v) { left_ = CheckUnit(u"Left", v); }
void TExcelRectangularGradient::SetBottom(double v) { bottom_ = CheckUnit(u"Bottom", v); }
void TExcelRectangularGradient::SetRight(double v) { right_ = CheckUnit(u"Right", v); }

bool TExcelRectangularGradient::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TExcelRectangularGradient*>(other);
  return o && TExcelGradient::Equals(other) && o->top_ == top_ && o->left_ == left_ && o->bottom_ == bottom_ &&
         o->right_ == right_;
}

int32_t TExcelRectangularGradient::GetHashCode() const {
  return HashCombine(TExcelGradient::GetHashCode(), HashVarRecArray({top_, left_, bottom_, right_}));
}

}  // namespace dzv
