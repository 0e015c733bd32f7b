/*
 * Turns a style-matrix reference (theme color slot, style index, alpha, line width scale) into
 * concrete fill and line styles. ThemeFormatScheme walks from the workbook through its theme and
 * elements to the format scheme. ThemeFillStyleAt and ThemeLineStyleAt pick an entry from the
 * scheme's lists and fall back to built-in defaults. ResolveStyleFill and ResolveStylePen let an
 * explicit style take precedence, recolor it with the reference's theme color, and report through
 * usedTheme whether theme data shaped the result. Each call looks the scheme up again.
 */
#include "engine/drawing/StyleMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/MicroCollections.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/Theme.h"

namespace dzv {

namespace {

// A width times the reference's scale, kept inside 32 bits.
Nullable<int32_t> ScaledWidth(const Nullable<int32_t>& width, int32_t scale) {
  if (width.IsNull()) return width;
  // The product is taken in 64 bits and then clamped, so a width of 2000000000 at scale 2 yields
  // 2147483647 instead of wrapping. A null width passes through unchanged.
  const int64_t w = static_cast<int64_t>(width.GetValue()) * scale;
  return static_cast<int32_t>(std::clamp<int64_t>(w, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

template <typename T>
Nullable<T> Either(const Nullable<T>& own, const Nullable<T>& other) {
  // The own value wins whenever it is set, even when it equals the other.
  return own.GetHasValue() ? own : other;
}

TDrawingColor WorkbookThemeColor(IDrawingWorkbook* workbook, int32_t slot) {
  if (workbook != nullptr) return workbook->GetColorTheme(slot);
  // Without a workbook, slots 256 to 259 map to default scheme slots 0 to 3, so 257 reads slot 1.
  // Other slots are used as they are.
  return DefaultSchemeColor(slot >= 256 && slot <= 259 ? slot - 256 : slot);
}

TDrawingColor WithAlpha(const TDrawingColor& color, double alpha) {
  // The existing transforms are kept, and the alpha is applied after them.
  TColorTransformList transforms = color.GetTransform();
  transforms.push_back(TColorTransform::Create(TColorTransformType::Alpha, alpha));
  return color.SetTransform(transforms);
}

}  // namespace

IThemeFormatScheme* ThemeFormatScheme(IDrawingWorkbook* workbook) {
  if (workbook == nullptr) return nullptr;
  const TThemeRef theme = workbook->GetTheme();
  if (!theme) return nullptr;
  const TThemeElementsRef elements = theme->GetElements();
  if (!elements) return nullptr;
  // The scheme lives as long as the workbook's theme.
  return elements->GetFormatScheme().get();
}

TFillStyleRef ThemeFillStyleAt(const TFillStyleList* list, int32_t index, bool background) {
  // A negative index raises even for an empty list. An index past the list, a null list or a null
  // entry falls back to the built-in default for that index.
  if (index < 0) RaiseIndexOutOfBounds();
  if (list != nullptr && index < list->GetCount())
    if (const TFillStyleRef& fill = list->GetItem(index)) return fill;
  return background ? DefaultBackgroundFillStyle(index) : DefaultFillStyle(index);
}

TLineStyleRef ThemeLineStyleAt(const TLineStyleList* list, int32_t index) {
  if (index < 0) RaiseIndexOutOfBounds();
  if (list != nullptr && index < list->GetCount())
    if (const TLineStyleRef& line = list->GetItem(index)) return line;
  return DefaultLineStyle(index);
}

void ResolveStyleFill(IDrawingWorkbook* workbook, const TStyleMatrixRef& ref, const TFillStyleRef& explicitFill,
                      TFillStyleRef& fill, bool& usedTheme) {
  // The outputs are reset first, so every early return leaves no fill and usedTheme false.
  usedTheme = false;
  fill = nullptr;
  TDrawingColor color = TDrawingColor::FromTheme(ref.ThemeColor);
  // NaN needs its own test because it fails the comparison. The alpha replaces any transforms
  // rather than adding to them.
  if (ref.Alpha < 1 || std::isnan(ref.Alpha))
    color = color.SetTransform({TColorTransform::Create(TColorTransformType::Alpha, ref.Alpha)});
  // An explicit fill takes precedence and only has its placeholder color replaced, so usedTheme
  // stays false.
  if (explicitFill) {
    fill = explicitFill->ReplacePlaceholderColor(color);
    return;
  }
  // A negative style index means no theme fill, so fill stays null.
  if (ref.StyleIndex < 0) return;
  const IThemeFormatScheme* scheme = ThemeFormatScheme(workbook);
  fill = ThemeFillStyleAt(scheme ? scheme->GetFillStyles() : nullptr, ref.StyleIndex, false)
             ->ReplacePlaceholderColor(color);
  usedTheme = true;
}

void ResolveStylePen(IDrawingWorkbook* workbook, const TStyleMatrixRef& ref, const TLineStyleRef& explicitLine,
                     TLineStyleRef& line, bool& usedTheme, bool merge) {
  const TDrawingColor color = TDrawingColor::FromTheme(ref.ThemeColor);
  TLineStyleRef theme;
  // The theme line is looked up only for a nonzero width scale and a non-negative index, and it is
  // cloned before use.
  if (ref.LineWidthScale != 0 && ref.StyleIndex >= 0) {
    const IThemeFormatScheme* scheme = ThemeFormatScheme(workbook);
    theme = ThemeLineStyleAt(scheme ? scheme->GetLineStyles() : nullptr, ref.StyleIndex)->CloneIntf();
  }
  usedTheme = false;

  TFillStyleRef fill;
  // The fill is the explicit line's fill recolored with the reference color. Failing that, it is a
  // solid fill of the workbook's theme color, with alpha only below 1. Otherwise it stays null.
  if (explicitLine && explicitLine->GetFill()) {
    fill = explicitLine->GetFillWithColor(color);
  } else if (ref.ThemeColor != -1) {
    TDrawingColor solid = WorkbookThemeColor(workbook, ref.ThemeColor);
    if (ref.Alpha < 1) solid = WithAlpha(solid, ref.Alpha);
    fill = TSolidFill::CreateIntf(solid);
    usedTheme = true;
  }

  // With no explicit line the result always counts as theme-derived. Without a theme line, it uses
  // the fill chosen above, which may be null, with the default width and solid dashing.
  if (!explicitLine) {
    usedTheme = true;
    if (theme) {
      line = TLineStyle::CreateIntf(theme->GetFillWithColor(color), ScaledWidth(theme->GetWidth(), ref.LineWidthScale),
                                    theme->GetPenAlignment(), theme->GetCap(), theme->GetCompoundType(),
                                    theme->GetDashing(), theme->GetJoin(), theme->GetMiterLimit(),
                                    theme->GetHeadEnd(), theme->GetTailEnd());
    } else {
      line = TLineStyle::CreateIntf(fill, TLineStyle::DefaultWidth, {}, {}, {}, TLineDashing::Solid, {}, {}, {}, {});
    }
    return;
  }

  const ILineStyle& e = *explicitLine;
  // Each explicit attribute overrides the theme's. An unset explicit width takes the theme width
  // times the scale, so 12700 at scale 2 gives 25400.
  if (merge && theme) {
    line = TLineStyle::CreateIntf(fill, Either(e.GetWidth(), ScaledWidth(theme->GetWidth(), ref.LineWidthScale)),
                                  Either(e.GetPenAlignment(), theme->GetPenAlignment()),
                                  Either(e.GetCap(), theme->GetCap()),
                                  Either(e.GetCompoundType(), theme->GetCompoundType()),
                                  Either(e.GetDashing(), theme->GetDashing()), Either(e.GetJoin(), theme->GetJoin()),
                                  Either(e.GetMiterLimit(), theme->GetMiterLimit()),
                                  Either(e.GetHeadEnd(), theme->GetHeadEnd()),
                                  Either(e.GetTailEnd(), theme->GetTailEnd()));
    return;
  }
  // Without merging or a theme line, unset explicit attributes get fixed defaults. Miter limit and
  // line ends stay as the explicit line has them, possibly unset.
  line = TLineStyle::CreateIntf(fill, Either(e.GetWidth(), Nullable<int32_t>(TLineStyle::DefaultWidth)),
                                Either(e.GetPenAlignment(), Nullable<TPenAlignment>(TPenAlignment::Center)),
                                Either(e.GetCap(), Nullable<TLineCap>(TLineCap::Flat)),
                                Either(e.GetCompoundType(), Nullable<TCompoundLineType>(TCompoundLineType::Single)),
                                Either(e.GetDashing(), Nullable<TLineDashing>(TLineDashing::Solid)),
                                Either(e.GetJoin(), Nullable<TLineJoin>(TLineJoin::Bevel)), e.GetMiterLimit(),
                                e.GetHeadEnd(), e.GetTailEnd());
}

}  // namespace dzv
