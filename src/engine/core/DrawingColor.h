#pragma once
// DrawingML colours: one of six kinds followed by an ordered list of colour
// transforms; resolved through the workbook's theme to a TUIColor.

#include <cstdint>
#include <memory>

#include "engine/core/ColorSpaces.h"
#include "engine/core/ColorTransform.h"
#include "engine/core/UIColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TDrawingColorType : int32_t { HSL = 0, Preset = 1, RGB = 2, scRGB = 3, System = 4, Theme = 5 };
plat::UString DrawingColorTypeToString(TDrawingColorType t);

using TPresetColor = int32_t;   // 1..140, 0 none
using TSystemColor = int32_t;   // 1..30, 0 none
using TThemeColor = int32_t;    // 0..11, 256..259, -1 placeholder

bool IsValidPresetColor(int32_t v);
bool IsValidSystemColor(int32_t v);
bool IsValidThemeColor(int32_t v);

// DrawingML preset names and values.
plat::UString PresetColorName(TPresetColor preset);
TUIColor PresetToColor(TPresetColor preset);
// The preset whose colour is c, or 0.
TPresetColor UIColorToPreset(TUIColor c);
// DrawingML names ("3dDkShadow" ...) and the CSS-style names of legacy drawings.
plat::UString SystemColorDrawingMLName(TSystemColor system);
plat::UString SystemColorName(TSystemColor system);
TUIColor SystemColorToColor(TSystemColor system);

class IColorWorkbook;

class TDrawingColor {
 public:
  TDrawingColorType ColorType = TDrawingColorType::RGB;

  // Raises core error 165 for an invalid (or 0) preset or system id.
  static TDrawingColor Create(TDrawingColorType kind, const THSLColor& hsl, const TScRGBColor& scRgb,
                              TColorTransformList transforms, TThemeColor theme, TSystemColor system,
                              TPresetColor preset, TUIColor rgb);
  static TDrawingColor FromHsl(const THSLColor& hsl);
  static TDrawingColor FromPreset(TPresetColor preset);
  static TDrawingColor FromRgb(uint8_t r, uint8_t g, uint8_t b);
  static TDrawingColor FromRgbBytes(uint8_t r, uint8_t g, uint8_t b) { return FromRgb(r, g, b); }
  // Always an RGB colour, alpha forced to 255.
  static TDrawingColor FromColor(TUIColor c);
  static TDrawingColor FromUIColor(TUIColor c) { return FromColor(c); }
  static TDrawingColor FromScRgb(const TScRGBColor& c);
  static TDrawingColor FromSystem(TSystemColor system);
  static TDrawingColor FromTheme(TThemeColor theme);
  // RGB black with one alpha transform of 0.
  static TDrawingColor Transparent();
  // 0..7: black, white, red, lime, blue, yellow, fuchsia, aqua.
  static TDrawingColor FromBasicIndex(int32_t index);
  static TDrawingColor FromChartIndex(int32_t index) { return FromBasicIndex(index); }
  static TDrawingColor FromBiff8SystemIndex(int32_t index);
  static int32_t SystemToBiff8Index(TSystemColor system);

  // Kind-checked getters: core error 163 for another kind.
  const THSLColor& GetHSL() const;
  TUIColor GetRGB() const;
  const TScRGBColor& GetScRGB() const;
  TPresetColor GetPreset() const;
  TSystemColor GetSystem() const;
  TThemeColor GetTheme() const;
  TColorTransformList GetTransform() const { return transforms_ ? *transforms_ : TColorTransformList(); }
  bool HasTransforms() const { return transforms_ && !transforms_->empty(); }
  // A copy with the list replaced.
  TDrawingColor SetTransform(const TColorTransformList& transforms) const;

  // Theme colours come from the workbook; without one they are empty.
  TUIColor ToColor(IColorWorkbook* workbook) const;
  void ToRgbBytes(IColorWorkbook* workbook, uint8_t& r, uint8_t& g, uint8_t& b) const;
  TUIColor ApplyTransforms(TUIColor c) const;
  // A Theme colour with slot -1 takes the other colour, its transforms first.
  TDrawingColor ApplyPlaceholder(const TDrawingColor& other) const;

  int32_t CompareTo(const TDrawingColor& o) const;
  friend bool operator==(const TDrawingColor& a, const TDrawingColor& b) { return a.CompareTo(b) == 0; }
  int32_t GetHashCode() const;

 private:
  THSLColor hsl_;
  TUIColor rgb_ = TUIColor::FromArgb(0xFF000000);
  TScRGBColor scRgb_;
  TPresetColor preset_ = 0;
  TSystemColor system_ = 0;
  TThemeColor theme_ = 0;
  std::shared_ptr<const TColorTransformList> transforms_;  // shared between copies, never changed
};

// What colours need of a workbook (1-based palette indexes).
class IColorWorkbook {
 public:
  virtual ~IColorWorkbook() = default;
  virtual TUIColor GetColorPalette(int32_t index) = 0;
  virtual int32_t NearestColorIndex(TUIColor color) = 0;
  virtual int32_t GetPaletteColorCount() = 0;
  // Slots 256..259 are taken as 0..3.
  virtual TDrawingColor GetColorTheme(TThemeColor theme) = 0;
  // The BIFF8 index an opaque colour is written as: the palette entry (8 to
  // 63) that holds it, else the fixed colour (0 to 7) that is it unless
  // paletteOnly, else the nearest palette entry.
  virtual int32_t Biff8ColorIndex(TUIColor color, bool paletteOnly);
};

}  // namespace dzv
