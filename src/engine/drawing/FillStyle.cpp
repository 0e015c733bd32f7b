/*
 * Implements the fill classes declared in FillStyle.h and the mapping between preset pattern
 * numbers and their DrawingML names. Each fill's CompareTo, Equals and GetHashCode first check
 * that the other object is the same concrete class. They then compare fields in a fixed order and
 * end with the base TFillStyle check on the kind. Clone and ReplacePlaceholderColor leave the
 * receiver untouched and build a new fill, deep-copying owned definitions and modes. Gradient
 * fills sort their stops once when constructed, and clones share that sorted, immutable vector.
 */
#include "engine/drawing/FillStyle.h"

#include <algorithm>
#include <array>
#include <compare>

#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"
#include "engine/drawing/ValueOrder.h"

namespace dzv {
namespace {

// Indexed by TDrawingPattern, so the array order is the numbering: entry 22 must stay "cross" to
// match kDrawingPatternCross, and the length must equal kDrawingPatternCount.
constexpr std::array<const char16_t*, kDrawingPatternCount> kPatternNames = {
    u"pct5",      u"pct10",     u"pct20",      u"pct25",      u"pct30",     u"pct40",      u"pct50",
    u"pct60",     u"pct70",     u"pct75",      u"pct80",      u"pct90",     u"horz",       u"vert",
    u"ltHorz",    u"ltVert",    u"dkHorz",     u"dkVert",     u"narHorz",   u"narVert",    u"dashHorz",
    u"dashVert",  u"cross",     u"dnDiag",     u"upDiag",     u"ltDnDiag",  u"ltUpDiag",   u"dkDnDiag",
    u"dkUpDiag",  u"wdDnDiag",  u"wdUpDiag",   u"dashDnDiag", u"dashUpDiag", u"diagCross", u"smCheck",
    u"lgCheck",   u"smGrid",    u"lgGrid",     u"dotGrid",    u"smConfetti", u"lgConfetti", u"horzBrick",
    u"diagBrick", u"solidDmnd", u"openDmnd",   u"dotDmnd",    u"plaid",     u"sphere",     u"weave",
    u"divot",     u"shingle",   u"wave",       u"trellis",    u"zigZag",
};

// An exact order for sorting stops: positions by IEEE total order, then the
// colours.
bool StopBefore(const TDrawingGradientStop& a, const TDrawingGradientStop& b) {
  const std::strong_ordering p = std::strong_order(a.Position, b.Position);
  if (p != 0) return p < 0;
  // Stops at the same position are ordered by colour, so the sorted result does not depend on how
  // tied stops arrived.
  return a.Color.CompareTo(b.Color) < 0;
}

}  // namespace

plat::UString DrawingPatternToString(TDrawingPattern pattern) {
  // Out-of-range numbers, negative ones included, fall back to cross instead of indexing outside
  // the array; 54 and -1 both give "cross".
  if (pattern < 0 || pattern >= kDrawingPatternCount) pattern = kDrawingPatternCross;
  return kPatternNames[static_cast<size_t>(pattern)];
}

TDrawingPattern DrawingPatternFromString(plat::UStringView text) {
  // A linear, case-sensitive search: "ltVert" returns 15, while "LtVert" matches nothing and
  // yields 22.
  for (int32_t i = 0; i < kDrawingPatternCount; ++i)
    if (text == kPatternNames[static_cast<size_t>(i)]) return i;
  return kDrawingPatternCross;
}

// ---- TFillStyle ----

int32_t TFillStyle::CompareTo(const TDudoZovObject* other) const {
  // Any IFillStyle qualifies here, not only TFillStyle, and its kind is read through GetFillType;
  // an object that is not a fill gets -1.
  const auto* o = dynamic_cast<const IFillStyle*>(other);
  if (!o) return -1;
  return CompareEnum(kind_, o->GetFillType());
}

bool TFillStyle::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const IFillStyle*>(other);
  // Only the kind is compared; subclasses put their own field checks in front of this call.
  return o && o->GetFillType() == kind_;
}

int32_t TFillStyle::HashKind() const { return HashCombineInts({static_cast<int32_t>(kind_)}); }

// The default for fills that carry no colours (no fill, group fill and picture fill, none of which
// override it) is an unchanged copy.
TFillStyleRef TFillStyle::ReplacePlaceholderColor(const TDrawingColor& /*color*/) const { return CloneIntf(); }

// ---- TNoFill, TGroupFill ----

std::shared_ptr<INoFill> TNoFill::CreateIntf() { return std::make_shared<TNoFill>(); }
TFillStyleRef TNoFill::Clone() const { return std::make_shared<TNoFill>(); }

bool TNoFill::Equals(const TDudoZovObject* other) const {
  // Requires the concrete TNoFill. TNoFill keeps the base CompareTo, so it is ordered by kind
  // alone.
  return dynamic_cast<const TNoFill*>(other) && TFillStyle::Equals(other);
}

std::shared_ptr<IGroupFill> TGroupFill::CreateIntf() { return std::make_shared<TGroupFill>(); }
TFillStyleRef TGroupFill::Clone() const { return std::make_shared<TGroupFill>(); }

int32_t TGroupFill::CompareTo(const TDudoZovObject* other) const {
  // Any other object, fill or not, gets -1 before the kind comparison is reached.
  if (!dynamic_cast<const TGroupFill*>(other)) return -1;
  return TFillStyle::CompareTo(other);
}

bool TGroupFill::Equals(const TDudoZovObject* other) const {
  return dynamic_cast<const TGroupFill*>(other) && TFillStyle::Equals(other);
}

// ---- TSolidFill ----

std::shared_ptr<ISolidFill> TSolidFill::CreateIntf(const TDrawingColor& color) {
  return std::make_shared<TSolidFill>(color);
}

TFillStyleRef TSolidFill::Clone() const { return std::make_shared<TSolidFill>(color_); }

int32_t TSolidFill::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TSolidFill*>(other);
  if (!o) return -1;
  // Colour decides first; when colours tie, the trailing kind comparison yields 0 because both
  // sides are solid fills.
  if (int32_t r = color_.CompareTo(o->color_)) return r;
  return TFillStyle::CompareTo(other);
}

TFillStyleRef TSolidFill::ReplacePlaceholderColor(const TDrawingColor& color) const {
  return std::make_shared<TSolidFill>(color_.ApplyPlaceholder(color));
}

bool TSolidFill::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TSolidFill*>(other);
  return o && TFillStyle::Equals(other) && color_ == o->color_;
}

int32_t TSolidFill::GetHashCode() const { return HashCombineInts({HashKind(), color_.GetHashCode()}); }

// ---- TPatternFill ----

std::shared_ptr<IPatternFill> TPatternFill::CreateIntf(const TDrawingColor& foreColor, const TDrawingColor& backColor,
                                                       TDrawingPattern pattern) {
  return std::make_shared<TPatternFill>(foreColor, backColor, pattern);
}

TFillStyleRef TPatternFill::Clone() const { return std::make_shared<TPatternFill>(foreColor_, backColor_, pattern_); }

int32_t TPatternFill::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TPatternFill*>(other);
  if (!o) return -1;
  // The order is fore colour, then back colour, then pattern number; two fills with equal colours
  // and patterns 3 and 22 order as 3 < 22.
  if (int32_t r = foreColor_.CompareTo(o->foreColor_)) return r;
  if (int32_t r = backColor_.CompareTo(o->backColor_)) return r;
  if (int32_t r = CompareInt(pattern_, o->pattern_)) return r;
  return TFillStyle::CompareTo(other);
}

TFillStyleRef TPatternFill::ReplacePlaceholderColor(const TDrawingColor& color) const {
  return std::make_shared<TPatternFill>(foreColor_.ApplyPlaceholder(color), backColor_.ApplyPlaceholder(color),
                                        pattern_);
}

bool TPatternFill::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TPatternFill*>(other);
  return o && TFillStyle::Equals(other) && foreColor_ == o->foreColor_ && backColor_ == o->backColor_ &&
         pattern_ == o->pattern_;
}

int32_t TPatternFill::GetHashCode() const {
  return HashCombineInts({HashKind(), foreColor_.GetHashCode(), backColor_.GetHashCode(), pattern_});
}

// ---- TGradientFill ----

TGradientFill::TGradientFill(const TOptionalRelativeRect& tileRect, bool rotateWithShape, TFlipMode flip,
                             std::unique_ptr<TDrawingGradientDef> gradientDef, std::vector<TDrawingGradientStop> stops)
    : TFillStyle(TFillStyleType::Gradient),
      tileRect_(tileRect),
      rotateWithShape_(rotateWithShape),
      flip_(flip),
      gradientDef_(std::move(gradientDef)) {
  // A merge sort stays in bounds whatever the colours' order does.
  std::stable_sort(stops.begin(), stops.end(), StopBefore);
  // Sorting happens once, here; afterwards stops_ is shared and const, which is what lets Clone
  // hand the same vector to the copy.
  stops_ = std::make_shared<const TStops>(std::move(stops));
}

// Takes stops that are already sorted and does not sort again; Clone passes the source fill's
// stops_ pointer into it.
TGradientFill::TGradientFill(const TOptionalRelativeRect& tileRect, bool rotateWithShape, TFlipMode flip,
                             std::unique_ptr<TDrawingGradientDef> gradientDef, std::shared_ptr<const TStops> sortedStops)
    : TFillStyle(TFillStyleType::Gradient),
      tileRect_(tileRect),
      rotateWithShape_(rotateWithShape),
      flip_(flip),
      stops_(std::move(sortedStops)),
      gradientDef_(std::move(gradientDef)) {}

std::shared_ptr<IGradientFill> TGradientFill::CreateIntf(const TOptionalRelativeRect& tileRect, bool rotateWithShape,
                                                         TFlipMode flip,
                                                         std::unique_ptr<TDrawingGradientDef> gradientDef,
                                                         std::vector<TDrawingGradientStop> stops) {
  return std::make_shared<TGradientFill>(tileRect, rotateWithShape, flip, std::move(gradientDef), std::move(stops));
}

TFillStyleRef TGradientFill::Clone() const {
  // Built with new because this constructor is private and std::make_shared cannot reach it. The
  // definition is deep-cloned because each fill owns its own through unique_ptr.
  return std::shared_ptr<TGradientFill>(new TGradientFill(
      tileRect_, rotateWithShape_, flip_, gradientDef_ ? gradientDef_->Clone() : nullptr, stops_));
}

int32_t TGradientFill::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TGradientFill*>(other);
  if (!o) return -1;
  if (int32_t r = CompareOptionalRect(tileRect_, o->tileRect_)) return r;
  if (int32_t r = CompareByte(rotateWithShape_, o->rotateWithShape_)) return r;
  if (int32_t r = CompareEnum(flip_, o->flip_)) return r;
  const TStops& a = *stops_;
  const TStops& b = *o->stops_;
  // Fewer stops sort first, and only lists of equal length are compared stop by stop; 2 stops
  // precede 3 whatever their colours.
  if (int32_t r = CompareInt(static_cast<int32_t>(a.size()), static_cast<int32_t>(b.size()))) return r;
  for (size_t i = 0; i < a.size(); ++i)
    if (int32_t r = a[i].CompareTo(b[i])) return r;
  // A missing definition sorts before a present one; when both are missing, the comparison moves
  // on to the kind.
  if (!gradientDef_) {
    if (o->gradientDef_) return -1;
  } else if (int32_t r = gradientDef_->CompareTo(o->gradientDef_.get())) {
    return r;
  }
  return TFillStyle::CompareTo(other);
}

TFillStyleRef TGradientFill::ReplacePlaceholderColor(const TDrawingColor& color) const {
  std::vector<TDrawingGradientStop> stops;
  stops.reserve(stops_->size());
  for (const TDrawingGradientStop& s : *stops_)
    stops.push_back(TDrawingGradientStop::Create(s.Position, s.Color.ApplyPlaceholder(color)));
  // Goes through the sorting constructor because the new colours can change the order of stops
  // that share a position.
  return std::make_shared<TGradientFill>(tileRect_, rotateWithShape_, flip_,
                                         gradientDef_ ? gradientDef_->Clone() : nullptr, std::move(stops));
}

bool TGradientFill::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TGradientFill*>(other);
  // Stop lists are compared element by element, which holds because both are in the same sorted
  // order; definitions go through ObjEquals since either may be null.
  return o && TFillStyle::Equals(other) && tileRect_ == o->tileRect_ && rotateWithShape_ == o->rotateWithShape_ &&
         flip_ == o->flip_ && *stops_ == *o->stops_ && ObjEquals(gradientDef_.get(), o->gradientDef_.get());
}

int32_t TGradientFill::GetHashCode() const {
  int32_t stopHash = 0;
  // XOR makes the stop part independent of order, and two identical stops cancel out: hashes 5 and
  // 5 give 0.
  for (const TDrawingGradientStop& s : *stops_) stopHash ^= s.GetHashCode();
  return HashCombineInts({HashKind(), HashOptionalRect(tileRect_), rotateWithShape_ ? 1 : 0,
                          static_cast<int32_t>(flip_), stopHash, gradientDef_ ? gradientDef_->GetHashCode() : 0});
}

// ---- TBlipFill ----

TBlipFill::TBlipFill(int32_t dpi, bool rotateWithShape, const TBlipRef& blip, std::unique_ptr<TBlipFillMode> fillMode,
                     const TOptionalRelativeRect& sourceRect)
    : TBlipFill(TShare{}, dpi, rotateWithShape, blip ? blip->Clone() : nullptr, std::move(fillMode), sourceRect) {}

// The target of both construction paths, which stores blip as given. The public constructor passes
// a fresh Clone of it, while Clone passes the existing pointer, so a copied fill shares one blip
// with its source.
TBlipFill::TBlipFill(TShare, int32_t dpi, bool rotateWithShape, TBlipRef blip, std::unique_ptr<TBlipFillMode> fillMode,
                     const TOptionalRelativeRect& sourceRect)
    : TFillStyle(TFillStyleType::Blip),
      dpi_(dpi),
      rotateWithShape_(rotateWithShape),
      blip_(std::move(blip)),
      sourceRect_(sourceRect),
      fillMode_(std::move(fillMode)) {}

std::shared_ptr<IBlipFill> TBlipFill::CreateIntf(int32_t dpi, bool rotateWithShape, const TBlipRef& blip,
                                                 std::unique_ptr<TBlipFillMode> fillMode,
                                                 const TOptionalRelativeRect& sourceRect) {
  return std::make_shared<TBlipFill>(dpi, rotateWithShape, blip, std::move(fillMode), sourceRect);
}

TFillStyleRef TBlipFill::Clone() const {
  // The fill mode is deep-cloned because it is owned through unique_ptr; the blip is shared with
  // the source.
  return std::shared_ptr<TBlipFill>(
      new TBlipFill(TShare{}, dpi_, rotateWithShape_, blip_, fillMode_ ? fillMode_->Clone() : nullptr, sourceRect_));
}

int32_t TBlipFill::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlipFill*>(other);
  if (!o) return -1;
  if (int32_t r = CompareInt(dpi_, o->dpi_)) return r;
  if (int32_t r = CompareByte(rotateWithShape_, o->rotateWithShape_)) return r;
  // When only the other fill has a blip, this fill answers 1.
  if (blip_) {
    if (int32_t r = blip_->CompareTo(o->blip_.get())) return r;
  } else if (o->blip_) {
    return 1;
  }
  if (int32_t r = CompareOptionalRect(sourceRect_, o->sourceRect_)) return r;
  // Modes that ObjEquals accepts fall through to the kind comparison; otherwise a missing mode
  // sorts before a present one.
  if (!ObjEquals(fillMode_.get(), o->fillMode_.get())) {
    if (!fillMode_ || !o->fillMode_) return fillMode_ ? 1 : -1;
    if (int32_t r = fillMode_->CompareTo(o->fillMode_.get())) return r;
    // Modes unequal yet ordered alike (values within the tolerance): keep
    // them apart by identity.
    return std::less<const TBlipFillMode*>()(fillMode_.get(), o->fillMode_.get()) ? -1 : 1;
  }
  return TFillStyle::CompareTo(other);
}

bool TBlipFill::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlipFill*>(other);
  return o && TFillStyle::Equals(other) && dpi_ == o->dpi_ && rotateWithShape_ == o->rotateWithShape_ &&
         ObjEquals(blip_.get(), o->blip_.get()) && sourceRect_ == o->sourceRect_ &&
         ObjEquals(fillMode_.get(), o->fillMode_.get());
}

int32_t TBlipFill::GetHashCode() const {
  // The blip takes no part in the hash (the fixed 0 stands in its slot), so fills differing only
  // in their picture hash alike while Equals still tells them apart.
  return HashCombineInts({HashKind(), dpi_, rotateWithShape_ ? 1 : 0, 0, HashOptionalRect(sourceRect_),
                          fillMode_ ? fillMode_->GetHashCode() : 0});
}

}  // namespace dzv
