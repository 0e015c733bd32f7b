/*
 * Implements the theme's style lists and the built-in default fill, background fill and line
 * styles. Every default colour is the theme placeholder, colour -1, with tint, shade or saturation
 * transforms. GetFillWithColor hands a stored fill to ReplacePlaceholderColor together with the
 * colour to use. Defaults are defined for indices 0 to 2, and other indices give no fill.
 * TFillStyleList::IsDefault compares a list's entries by position with these defaults.
 */
#include "engine/drawing/ThemeStyles.h"

#include "engine/core/Hashing.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"

namespace dzv {
namespace {

using TT = TColorTransformType;

// The theme placeholder colour with transforms.
TDrawingColor Placeholder(TColorTransformList transforms = {}) {
  // -1 lies outside the valid primary slots 0 to 11, so it never names a scheme colour.
  return TDrawingColor::FromTheme(-1).SetTransform(transforms);
}

TDrawingGradientStop Stop(double position, TColorTransformList transforms) {
  return TDrawingGradientStop::Create(position, Placeholder(std::move(transforms)));
}

TFillStyleRef Gradient(std::unique_ptr<TDrawingGradientDef> def, std::vector<TDrawingGradientStop> stops) {
  // Every default gradient passes the same empty rect, flag and no flip; only the shading
  // definition and the stops differ.
  return TGradientFill::CreateIntf(TOptionalRelativeRect(), true, TFlipMode::None, std::move(def), std::move(stops));
}

TFillStyleRef PathGradient(const TDrawingRelativeRect& fillTo, std::vector<TDrawingGradientStop> stops) {
  // Circle path shading toward the given fill-to rectangle.
  return Gradient(std::make_unique<TDrawingPathGradient>(fillTo, TPathShadeType::Circle), std::move(stops));
}

}  // namespace

// ---- TFillStyleList, TLineStyleList ----

std::unique_ptr<TFillStyleList> TFillStyleList::Clone() const {
  auto r = std::make_unique<TFillStyleList>();
  CloneInto(*r);
  return r;
}

TFillStyleRef TFillStyleList::GetFillWithColor(int32_t index, const TDrawingColor& color) const {
  const TFillStyleRef& fill = GetItem(index);
  // The stored fill is passed to ReplacePlaceholderColor with the colour; a null entry gives null.
  return fill ? fill->ReplacePlaceholderColor(color) : nullptr;
}

bool TFillStyleList::IsDefault(bool background) const {
  // Defaults exist only for indices 0 to 2, so four or more entries is never default; an empty
  // list is.
  if (GetCount() >= 4) return false;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TFillStyleRef& fill = GetItem(i);
    // Null entries are skipped, so a default solid placeholder fill followed by a null still
    // counts as default.
    if (fill && !ObjEqualsIntf(fill, background ? DefaultBackgroundFillStyle(i) : DefaultFillStyle(i))) return false;
  }
  return true;
}

std::unique_ptr<TLineStyleList> TLineStyleList::Clone() const {
  auto r = std::make_unique<TLineStyleList>();
  CloneInto(*r);
  return r;
}

TFillStyleRef TLineStyleList::GetFillWithColor(int32_t index, const TDrawingColor& color) const {
  const TLineStyleRef& line = GetItem(index);
  return line ? line->GetFillWithColor(color) : nullptr;
}

// ---- TEffectStyle, TEffectStyleList ----

std::unique_ptr<TEffectStyle> TEffectStyle::Clone() const {
  auto r = std::make_unique<TEffectStyle>();
  // A style without effects clones to one without effects, not to empty effects.
  if (Effects) r->Effects = Effects->Clone();
  r->Scene3DXml = Scene3DXml;
  r->Shape3DXml = Shape3DXml;
  return r;
}

void TEffectStyle::EnsureEffects() {
  // Creates effects only when absent, so existing ones stay.
  if (!Effects) Effects = TEffectProperties::CreateIntf();
}

int32_t TEffectStyle::GetHashCode() const {
  // Null effects hash as 0.
  return HashVarRecArray({Effects ? Effects->GetHashCode() : 0, Scene3DXml, Shape3DXml});
}

std::unique_ptr<TEffectStyleList> TEffectStyleList::Clone() const {
  auto r = std::make_unique<TEffectStyleList>();
  for (int32_t i = 0; i < GetCount(); ++i) r->Add(GetItem(i)->Clone());
  return r;
}

// ---- default styles ----

TFillStyleRef DefaultFillStyle(int32_t index) {
  // Index 0 is a solid placeholder fill, and 1 and 2 are linear gradients at 270 degrees with
  // three stops each. Any other index, negative ones included, gives no fill.
  switch (index) {
    case 0:
      return TSolidFill::CreateIntf(Placeholder());
    case 1:
      return Gradient(std::make_unique<TDrawingLinearGradient>(true, 270.0),
                      {Stop(0, {{TT::Tint, 0.5}, {TT::SatMod, 3}}), Stop(0.35, {{TT::Tint, 0.37}, {TT::SatMod, 3}}),
                       Stop(1, {{TT::Tint, 0.15}, {TT::SatMod, 3.5}})});
    case 2:
      return Gradient(std::make_unique<TDrawingLinearGradient>(false, 270.0),
                      {Stop(0, {{TT::Shade, 0.51}, {TT::SatMod, 1.3}}), Stop(0.8, {{TT::Shade, 0.93}, {TT::SatMod, 1.3}}),
                       Stop(1, {{TT::Shade, 0.94}, {TT::SatMod, 1.35}})});
    default:
      return TNoFill::CreateIntf();
  }
}

TFillStyleRef DefaultBackgroundFillStyle(int32_t index) {
  switch (index) {
    case 0:
      return TSolidFill::CreateIntf(Placeholder());
    case 1:
      // Circle path gradient with stops at 0, 0.4 and 1; the 0.4 stop carries both a tint and a
      // shade.
      return PathGradient(TDrawingRelativeRect::Create(0.5, -0.8, 0.5, 1.8),
                          {Stop(0, {{TT::Tint, 0.4}, {TT::SatMod, 3.5}}),
                           Stop(0.4, {{TT::Tint, 0.45}, {TT::Shade, 0.99}, {TT::SatMod, 3.5}}),
                           Stop(1, {{TT::Shade, 0.2}, {TT::SatMod, 2.55}})});
    case 2:
      return PathGradient(TDrawingRelativeRect::Create(0.5, 0.5, 0.5, 0.5),
                          {Stop(0, {{TT::Tint, 0.8}, {TT::SatMod, 3}}), Stop(1, {{TT::Shade, 0.3}, {TT::SatMod, 2}})});
    default:
      return TNoFill::CreateIntf();
  }
}

TLineStyleRef DefaultLineStyle(int32_t index) {
  static constexpr int32_t kWidths[] = {TLineStyle::DefaultWidth, 25400, 38100};
  // Outside 0 to 2 the line has no fill and width 0.
  if (index < 0 || index > 2) return TLineStyle::CreateIntfWidth(TNoFill::CreateIntf(), 0);
  // Only index 0 gets shade and saturation transforms; index 2, for example, is an untransformed
  // solid placeholder line at width 38100.
  const TColorTransformList transforms =
      index == 0 ? TColorTransformList{{TT::Shade, 0.95}, {TT::SatMod, 1.05}} : TColorTransformList{};
  return TLineStyle::CreateIntf(TSolidFill::CreateIntf(Placeholder(transforms)), kWidths[index],
                                TPenAlignment::Center, TLineCap::Flat, TCompoundLineType::Single,
                                TLineDashing::Solid, {}, {}, {}, {});
}

}  // namespace dzv
