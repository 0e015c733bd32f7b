/*
 * Maps DrawingML preset and system colour numbers to names and RGB values, and builds and resolves
 * TDrawingColor values of six kinds. Every factory goes through Create, which checks preset and
 * system numbers, stores all value fields and keeps a non-empty transform list behind a shared
 * const pointer, so copies share one list. ToColor turns the kind's value into a base colour,
 * asking the workbook for theme colours, and then applies the transform list. SetTransform and
 * ApplyPlaceholder return new values and leave the original unchanged, and CompareTo and
 * GetHashCode both look at the kind first.
 */
#include "engine/core/DrawingColor.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

using plat::UString;

// One preset entry: its DrawingML name and a 24-bit RGB with no alpha; PresetToColor adds full
// alpha when it builds the colour.
struct Preset {
  const char16_t* name;
  uint32_t rgb;
};

// DrawingML preset colours, numbered 1..140 in this order.
constexpr Preset kPresets[] = {
    {u"aliceBlue", 0xF0F8FF},  // 1
    {u"antiqueWhite", 0xFAEBD7},  // 2
    {u"aqua", 0x00FFFF},  // 3
    {u"aquamarine", 0x7FFFD4},  // 4
    {u"azure", 0xF0FFFF},  // 5
    {u"beige", 0xF5F5DC},  // 6
    {u"bisque", 0xFFE4C4},  // 7
    {u"black", 0x000000},  // 8
    {u"blanchedAlmond", 0xFFEBCD},  // 9
    {u"blue", 0x0000FF},  // 10
    {u"blueViolet", 0x8A2BE2},  // 11
    {u"brown", 0xA52A2A},  // 12
    {u"burlyWood", 0xDEB887},  // 13
    {u"cadetBlue", 0x5F9EA0},  // 14
    {u"chartreuse", 0x7FFF00},  // 15
    {u"chocolate", 0xD2691E},  // 16
    {u"coral", 0xFF7F50},  // 17
    {u"cornflowerBlue", 0x6495ED},  // 18
    {u"cornsilk", 0xFFF8DC},  // 19
    {u"crimson", 0xDC143C},  // 20
    {u"cyan", 0x00FFFF},  // 21
    {u"deepPink", 0xFF1493},  // 22
    {u"deepSkyBlue", 0x00BFFF},  // 23
    {u"dimGray", 0x696969},  // 24
    {u"dkBlue", 0x00008B},  // 25
    {u"dkCyan", 0x008B8B},  // 26
    {u"dkGoldenrod", 0xB8860B},  // 27
    {u"dkGray", 0xA9A9A9},  // 28
    {u"dkGreen", 0x006400},  // 29
    {u"dkKhaki", 0xBDB76B},  // 30
    {u"dkMagenta", 0x8B008B},  // 31
    {u"dkOliveGreen", 0x556B2F},  // 32
    {u"dkOrange", 0xFF8C00},  // 33
    {u"dkOrchid", 0x9932CC},  // 34
    {u"dkRed", 0x8B0000},  // 35
    {u"dkSalmon", 0xE9967A},  // 36
    {u"dkSeaGreen", 0x8FBC8B},  // 37
    {u"dkSlateBlue", 0x483D8B},  // 38
    {u"dkSlateGray", 0x2F4F4F},  // 39
    {u"dkTurquoise", 0x00CED1},  // 40
    {u"dkViolet", 0x9400D3},  // 41
    {u"dodgerBlue", 0x1E90FF},  // 42
    {u"firebrick", 0xB22222},  // 43
    {u"floralWhite", 0xFFFAF0},  // 44
    {u"forestGreen", 0x228B22},  // 45
    {u"fuchsia", 0xFF00FF},  // 46
    {u"gainsboro", 0xDCDCDC},  // 47
    {u"ghostWhite", 0xF8F8FF},  // 48
    {u"gold", 0xFFD700},  // 49
    {u"goldenrod", 0xDAA520},  // 50
    {u"gray", 0x808080},  // 51
    {u"green", 0x008000},  // 52
    {u"greenYellow", 0xADFF2F},  // 53
    {u"honeydew", 0xF0FFF0},  // 54
    {u"hotPink", 0xFF69B4},  // 55
    {u"indianRed", 0xCD5C5C},  // 56
    {u"indigo", 0x4B0082},  // 57
    {u"ivory", 0xFFFFF0},  // 58
    {u"khaki", 0xF0E68C},  // 59
    {u"lavender", 0xE6E6FA},  // 60
    {u"lavenderBlush", 0xFFF0F5},  // 61
    {u"lawnGreen", 0x7CFC00},  // 62
    {u"lemonChiffon", 0xFFFACD},  // 63
    {u"lime", 0x00FF00},  // 64
    {u"limeGreen", 0x32CD32},  // 65
    {u"linen", 0xFAF0E6},  // 66
    {u"ltBlue", 0xADD8E6},  // 67
    {u"ltCoral", 0xF08080},  // 68
    {u"ltCyan", 0xE0FFFF},  // 69
    {u"ltGoldenrodYellow", 0xFAFAD2},  // 70
    {u"ltGray", 0xD3D3D3},  // 71
    {u"ltGreen", 0x90EE90},  // 72
    {u"ltPink", 0xFFB6C1},  // 73
    {u"ltSalmon", 0xFFA07A},  // 74
    {u"ltSeaGreen", 0x20B2AA},  // 75
    {u"ltSkyBlue", 0x87CEFA},  // 76
    {u"ltSlateGray", 0x778899},  // 77
    {u"ltSteelBlue", 0xB0C4DE},  // 78
    {u"ltYellow", 0xFFFFE0},  // 79
    {u"magenta", 0xFF00FF},  // 80
    {u"maroon", 0x800000},  // 81
    {u"medAquamarine", 0x66CDAA},  // 82
    {u"medBlue", 0x0000CD},  // 83
    {u"medOrchid", 0xBA55D3},  // 84
    {u"medPurple", 0x9370DB},  // 85
    {u"medSeaGreen", 0x3CB371},  // 86
    {u"medSlateBlue", 0x7B68EE},  // 87
    {u"medSpringGreen", 0x00FA9A},  // 88
    {u"medTurquoise", 0x48D1CC},  // 89
    {u"medVioletRed", 0xC71585},  // 90
    {u"midnightBlue", 0x191970},  // 91
    {u"mintCream", 0xF5FFFA},  // 92
    {u"mistyRose", 0xFFE4E1},  // 93
    {u"moccasin", 0xFFE4B5},  // 94
    {u"navajoWhite", 0xFFDEAD},  // 95
    {u"navy", 0x000080},  // 96
    {u"oldLace", 0xFDF5E6},  // 97
    {u"olive", 0x808000},  // 98
    {u"oliveDrab", 0x6B8E23},  // 99
    {u"orange", 0xFFA500},  // 100
    {u"orangeRed", 0xFF4500},  // 101
    {u"orchid", 0xDA70D6},  // 102
    {u"paleGoldenrod", 0xEEE8AA},  // 103
    {u"paleGreen", 0x98FB98},  // 104
    {u"paleTurquoise", 0xAFEEEE},  // 105
    {u"paleVioletRed", 0xDB7093},  // 106
    {u"papayaWhip", 0xFFEFD5},  // 107
    {u"peachPuff", 0xFFDAB9},  // 108
    {u"peru", 0xCD853F},  // 109
    {u"pink", 0xFFC0CB},  // 110
    {u"plum", 0xDDA0DD},  // 111
    {u"powderBlue", 0xB0E0E6},  // 112
    {u"purple", 0x800080},  // 113
    {u"red", 0xFF0000},  // 114
    {u"rosyBrown", 0xBC8F8F},  // 115
    {u"royalBlue", 0x4169E1},  // 116
    {u"saddleBrown", 0x8B4513},  // 117
    {u"salmon", 0xFA8072},  // 118
    {u"sandyBrown", 0xF4A460},  // 119
    {u"seaGreen", 0x2E8B57},  // 120
    {u"seaShell", 0xFFF5EE},  // 121
    {u"sienna", 0xA0522D},  // 122
    {u"silver", 0xC0C0C0},  // 123
    {u"skyBlue", 0x87CEEB},  // 124
    {u"slateBlue", 0x6A5ACD},  // 125
    {u"slateGray", 0x708090},  // 126
    {u"snow", 0xFFFAFA},  // 127
    {u"springGreen", 0x00FF7F},  // 128
    {u"steelBlue", 0x4682B4},  // 129
    {u"tan", 0xD2B48C},  // 130
    {u"teal", 0x008080},  // 131
    {u"thistle", 0xD8BFD8},  // 132
    {u"tomato", 0xFF6347},  // 133
    {u"turquoise", 0x40E0D0},  // 134
    {u"violet", 0xEE82EE},  // 135
    {u"wheat", 0xF5DEB3},  // 136
    {u"white", 0xFFFFFF},  // 137
    {u"whiteSmoke", 0xF5F5F5},  // 138
    {u"yellow", 0xFFFF00},  // 139
    {u"yellowGreen", 0x9ACD32},  // 140
};

// One system colour: its DrawingML name, a CSS-style name and a default RGB. Entries are numbered
// 1..30 in table order, and four of them have no CSS name.
struct SystemEntry {
  const char16_t* drawingML;
  const char16_t* css;
  uint32_t rgb;
};

constexpr SystemEntry kSystem[] = {
    {u"3dDkShadow", u"threeDDarkShadow", 0xA0A0A0},
    {u"3dLight", u"threeDFace", 0xE3E3E3},
    {u"activeBorder", u"activeBorder", 0xB4B4B4},
    {u"activeCaption", u"activeCaption", 0x99B4D1},
    {u"appWorkspace", u"appWorkspace", 0xABABAB},
    {u"background", u"background", 0xF0F0F0},
    {u"btnFace", u"buttonFace", 0xF0F0F0},
    {u"btnHighlight", u"buttonHighlight", 0xFFFFFF},
    {u"btnShadow", u"buttonShadow", 0xA0A0A0},
    {u"btnText", u"buttonText", 0x000000},
    {u"captionText", u"captionText", 0x000000},
    {u"gradientActiveCaption", u"", 0xB9D1EA},
    {u"gradientInactiveCaption", u"", 0xD7E4F2},
    {u"grayText", u"grayText", 0x6D6D6D},
    {u"highlight", u"highlight", 0x3399FF},
    {u"highlightText", u"highlightText", 0xFFFFFF},
    {u"hotLight", u"threeDHighlight", 0xE3E3E3},
    {u"inactiveBorder", u"inactiveBorder", 0xF4F7FC},
    {u"inactiveCaption", u"inactiveCaption", 0xBFCDDB},
    {u"inactiveCaptionText", u"inactiveCaptionText", 0x434E54},
    {u"infoBk", u"infoBackground", 0xFFFFE1},
    {u"infoText", u"infoText", 0x000000},
    {u"menu", u"menu", 0xF0F0F0},
    {u"menuBar", u"", 0xF0F0F0},
    {u"menuHighlight", u"", 0x3399FF},
    {u"menuText", u"menuText", 0x000000},
    {u"scrollBar", u"scrollbar", 0xC8C8C8},
    {u"window", u"window", 0xFFFFFF},
    {u"windowFrame", u"windowFrame", 0x646464},
    {u"windowText", u"windowText", 0x000000},
};

// Raises core error 163 with the property label and both kinds as text. Being noreturn, it lets
// each getter return its field right after the check.
[[noreturn]] void RaiseWrongKind(const char16_t* property, TDrawingColorType actual, TDrawingColorType needed) {
  DzvRaiseCoreError(163, {UString(u"TDrawingColor.") + property, DrawingColorTypeToString(actual),
                          DrawingColorTypeToString(needed)});
}

}  // namespace

// Gives each kind's name; a value outside the six enumerators falls through to the empty text at
// the end.
UString DrawingColorTypeToString(TDrawingColorType t) {
  switch (t) {
    case TDrawingColorType::HSL: return u"HSL";
    case TDrawingColorType::Preset: return u"Preset";
    case TDrawingColorType::RGB: return u"RGB";
    case TDrawingColorType::scRGB: return u"scRGB";
    case TDrawingColorType::System: return u"System";
    case TDrawingColorType::Theme: return u"Theme";
  }
  return u"";
}

// These accept 0 even though no table entry has number 0; Create rejects 0 separately for Preset
// and System. Theme numbers allow 0..11, 256..259 and -1, where -1 is the placeholder that
// ApplyPlaceholder replaces.
bool IsValidPresetColor(int32_t v) { return v >= 0 && v <= 140; }
bool IsValidSystemColor(int32_t v) { return v >= 0 && v <= 30; }
bool IsValidThemeColor(int32_t v) { return (v >= 0 && v <= 11) || (v >= 256 && v <= 259) || v == -1; }

// Numbers are 1-based, so preset n reads kPresets[n - 1]. Anything outside 1..140, including 0,
// gives empty text.
UString PresetColorName(TPresetColor preset) {
  return preset >= 1 && preset <= 140 ? UString(kPresets[preset - 1].name) : UString();
}

// Example: preset 10 reads kPresets[9] (blue, 0x0000FF), and OR-ing in full alpha gives ARGB
// 0xFF0000FF. Out-of-range numbers give the empty colour.
TUIColor PresetToColor(TPresetColor preset) {
  if (preset < 1 || preset > 140) return TUIColor::Empty();
  return TUIColor::FromArgb(0xFF000000u | kPresets[preset - 1].rgb);
}

// Linear search that returns the first matching number, so a value shared by two presets maps to
// the lower one (0x00FFFF gives aqua, 3, never cyan, 21). Returns 0 when no preset matches.
TPresetColor UIColorToPreset(TUIColor c) {
  for (int32_t i = 1; i <= 140; ++i)
    if (PresetToColor(i) == c) return i;
  return 0;
}

// Same 1..30 indexing as the preset lookups; a number outside that range gives empty text.
UString SystemColorDrawingMLName(TSystemColor system) {
  return system >= 1 && system <= 30 ? UString(kSystem[system - 1].drawingML) : UString();
}

UString SystemColorName(TSystemColor system) {
  return system >= 1 && system <= 30 ? UString(kSystem[system - 1].css) : UString();
}

// Gives the table's default RGB as an opaque colour, or the empty colour outside 1..30.
TUIColor SystemColorToColor(TSystemColor system) {
  if (system < 1 || system > 30) return TUIColor::Empty();
  return TUIColor::FromArgb(0xFF000000u | kSystem[system - 1].rgb);
}

// Only Preset and System values are range-checked, raising error 165 with the kind's name; other
// kinds keep their values as given. All fields are stored whatever the kind, but each getter reads
// only the field that matches ColorType. An empty transform list leaves transforms_ null, so
// nothing is allocated.
TDrawingColor TDrawingColor::Create(TDrawingColorType kind, const THSLColor& hsl, const TScRGBColor& scRgb,
                                    TColorTransformList transforms, TThemeColor theme, TSystemColor system,
                                    TPresetColor preset, TUIColor rgb) {
  if (kind == TDrawingColorType::Preset && (!IsValidPresetColor(preset) || preset == 0))
    DzvRaiseCoreError(165, {u"Preset"});
  if (kind == TDrawingColorType::System && (!IsValidSystemColor(system) || system == 0))
    DzvRaiseCoreError(165, {u"System"});
  TDrawingColor c;
  c.ColorType = kind;
  c.hsl_ = hsl;
  c.scRgb_ = scRgb;
  c.theme_ = theme;
  c.system_ = system;
  c.preset_ = preset;
  c.rgb_ = rgb;
  if (!transforms.empty()) c.transforms_ = std::make_shared<const TColorTransformList>(std::move(transforms));
  return c;
}

TDrawingColor TDrawingColor::FromHsl(const THSLColor& hsl) {
  return Create(TDrawingColorType::HSL, hsl, {}, {}, 0, 0, 0, TUIColor());
}
TDrawingColor TDrawingColor::FromPreset(TPresetColor preset) {
  return Create(TDrawingColorType::Preset, {}, {}, {}, 0, 0, preset, TUIColor());
}
TDrawingColor TDrawingColor::FromRgb(uint8_t r, uint8_t g, uint8_t b) { return FromColor(TUIColor::FromRgb(r, g, b)); }
TDrawingColor TDrawingColor::FromColor(TUIColor c) {
  return Create(TDrawingColorType::RGB, {}, {}, {}, 0, 0, 0, TUIColor::WithAlpha(255, c));
}
TDrawingColor TDrawingColor::FromScRgb(const TScRGBColor& c) {
  return Create(TDrawingColorType::scRGB, {}, c, {}, 0, 0, 0, TUIColor());
}
TDrawingColor TDrawingColor::FromSystem(TSystemColor system) {
  return Create(TDrawingColorType::System, {}, {}, {}, 0, system, 0, TUIColor());
}
TDrawingColor TDrawingColor::FromTheme(TThemeColor theme) {
  return Create(TDrawingColorType::Theme, {}, {}, {}, theme, 0, 0, TUIColor());
}

// Opaque black with an Alpha transform of 0; transparency here comes from the transform, not from
// the stored RGB.
TDrawingColor TDrawingColor::Transparent() {
  return Create(TDrawingColorType::RGB, {}, {}, {TColorTransform{TColorTransformType::Alpha, 0}}, 0, 0, 0,
                TUIColor::FromArgb(0xFF000000));
}

// Traced through kPresets, indexes 0..7 give black, white, red, lime, blue, yellow, fuchsia and
// aqua. Any other index gives Transparent.
TDrawingColor TDrawingColor::FromBasicIndex(int32_t index) {
  static constexpr TPresetColor kBasic[] = {8, 137, 114, 64, 10, 139, 46, 3};
  if (index < 0 || index > 7) return Transparent();
  return FromPreset(kBasic[index]);
}

// Several indexes share one system colour: 64, 72 and 77 all give 30 (windowText). An unlisted
// index gives Transparent.
TDrawingColor TDrawingColor::FromBiff8SystemIndex(int32_t index) {
  switch (index) {
    case 64: case 72: case 77: return FromSystem(30);
    case 65: case 75: case 78: return FromSystem(28);
    case 66: case 76: return FromSystem(29);
    case 67: return FromSystem(7);
    case 68: return FromSystem(10);
    case 69: return FromSystem(8);
    case 70: return FromSystem(9);
    case 71: return FromSystem(15);
    case 73: return FromSystem(27);
    case 80: return FromSystem(21);
    default: return Transparent();
  }
}

// Inverse of FromBiff8SystemIndex that picks the first index of each shared group (30 gives 64,
// not 72 or 77). For each listed number the round trip gives that number back; other numbers give
// -1.
int32_t TDrawingColor::SystemToBiff8Index(TSystemColor system) {
  switch (system) {
    case 30: return 64;
    case 28: return 65;
    case 29: return 66;
    case 7: return 67;
    case 10: return 68;
    case 8: return 69;
    case 9: return 70;
    case 15: return 71;
    case 27: return 73;
    case 21: return 80;
    default: return -1;
  }
}

// Each getter raises when ColorType differs from the kind it serves; the label passed for scRGB is
// spelled "ScRGB".
const THSLColor& TDrawingColor::GetHSL() const {
  if (ColorType != TDrawingColorType::HSL) RaiseWrongKind(u"HSL", ColorType, TDrawingColorType::HSL);
  return hsl_;
}
TUIColor TDrawingColor::GetRGB() const {
  if (ColorType != TDrawingColorType::RGB) RaiseWrongKind(u"RGB", ColorType, TDrawingColorType::RGB);
  return rgb_;
}
const TScRGBColor& TDrawingColor::GetScRGB() const {
  if (ColorType != TDrawingColorType::scRGB) RaiseWrongKind(u"ScRGB", ColorType, TDrawingColorType::scRGB);
  return scRgb_;
}
TPresetColor TDrawingColor::GetPreset() const {
  if (ColorType != TDrawingColorType::Preset) RaiseWrongKind(u"Preset", ColorType, TDrawingColorType::Preset);
  return preset_;
}
TSystemColor TDrawingColor::GetSystem() const {
  if (ColorType != TDrawingColorType::System) RaiseWrongKind(u"System", ColorType, TDrawingColorType::System);
  return system_;
}
TThemeColor TDrawingColor::GetTheme() const {
  if (ColorType != TDrawingColorType::Theme) RaiseWrongKind(u"Theme", ColorType, TDrawingColorType::Theme);
  return theme_;
}

// Works on a copy, so the original keeps its list. An empty argument clears the pointer rather
// than storing an empty list, matching what Create does.
TDrawingColor TDrawingColor::SetTransform(const TColorTransformList& transforms) const {
  TDrawingColor c = *this;
  if (transforms.empty())
    c.transforms_.reset();
  else
    c.transforms_ = std::make_shared<const TColorTransformList>(transforms);
  return c;
}

// With no list, the colour comes back unchanged.
TUIColor TDrawingColor::ApplyTransforms(TUIColor c) const {
  return transforms_ ? ApplyColorTransforms(*transforms_, c) : c;
}

// The RGB kind is made opaque again before transforms. A Theme colour with no workbook gives the
// empty colour. The workbook's answer must not itself be Theme, otherwise the recursive call would
// re-enter this case, so that raises core error 0. The recursive call applies the theme colour's
// own transforms first, and this colour's transforms are then applied on top.
TUIColor TDrawingColor::ToColor(IColorWorkbook* workbook) const {
  TUIColor base;
  switch (ColorType) {
    case TDrawingColorType::HSL: base = hsl_.ToColor(); break;
    case TDrawingColorType::Preset: base = PresetToColor(preset_); break;
    case TDrawingColorType::RGB: base = TUIColor::WithAlpha(255, rgb_); break;
    case TDrawingColorType::scRGB: base = scRgb_.ToColor(); break;
    case TDrawingColorType::System: base = SystemColorToColor(system_); break;
    case TDrawingColorType::Theme: {
      if (!workbook) return TUIColor::Empty();
      const TDrawingColor themeColor = workbook->GetColorTheme(theme_);
      if (themeColor.ColorType == TDrawingColorType::Theme) DzvRaiseCoreError(0);
      base = themeColor.ToColor(workbook);
      break;
    }
    default: return TUIColor::Empty();
  }
  return ApplyTransforms(base);
}

// Drops alpha. An unresolvable Theme colour yields the channels of the empty colour.
void TDrawingColor::ToRgbBytes(IColorWorkbook* workbook, uint8_t& r, uint8_t& g, uint8_t& b) const {
  const TUIColor c = ToColor(workbook);
  r = c.GetR();
  g = c.GetG();
  b = c.GetB();
}

// Only Theme -1 is a placeholder; any other colour returns itself. A bare placeholder returns
// other as it is. Otherwise the result is other with its own transforms first and the
// placeholder's after them: for example, other with [A] and a placeholder with [B] gives other
// with [A, B].
TDrawingColor TDrawingColor::ApplyPlaceholder(const TDrawingColor& other) const {
  if (ColorType != TDrawingColorType::Theme || theme_ != -1) return *this;
  if (!HasTransforms()) return other;
  TColorTransformList list = other.GetTransform();
  list.insert(list.end(), transforms_->begin(), transforms_->end());
  return other.SetTransform(list);
}

// Orders by kind, then by transform lists (a null list counts as empty, so null and empty compare
// equal), then by the kind's own value. Fields that belong to other kinds never take part.
int32_t TDrawingColor::CompareTo(const TDrawingColor& o) const {
  if (ColorType != o.ColorType) return ColorType < o.ColorType ? -1 : 1;
  static const TColorTransformList kNone;
  if (int32_t r = CompareColorTransforms(transforms_ ? *transforms_ : kNone, o.transforms_ ? *o.transforms_ : kNone))
    return r;
  switch (ColorType) {
    case TDrawingColorType::HSL: return hsl_.CompareTo(o.hsl_);
    case TDrawingColorType::Preset: return Cmp(preset_, o.preset_);
    case TDrawingColorType::RGB: return Cmp(rgb_.Value64(), o.rgb_.Value64());
    case TDrawingColorType::scRGB: return scRgb_.CompareTo(o.scRgb_);
    case TDrawingColorType::System: return Cmp(system_, o.system_);
    case TDrawingColorType::Theme: return Cmp(theme_, o.theme_);
  }
  return 0;
}

// Hashes the kind and the kind's value but not the transforms, so colours that differ only in
// transforms collide. Values that CompareTo finds equal still always hash equal.
int32_t TDrawingColor::GetHashCode() const {
  const int32_t kind = static_cast<int32_t>(ColorType);
  switch (ColorType) {
    case TDrawingColorType::HSL: return HashVarRecArray({kind, hsl_.GetHashCode()});
    case TDrawingColorType::Preset: return HashVarRecArray({kind, preset_});
    case TDrawingColorType::RGB: return HashVarRecArray({kind, rgb_.Value64()});
    case TDrawingColorType::scRGB: return HashVarRecArray({kind, scRgb_.GetHashCode()});
    case TDrawingColorType::System: return HashVarRecArray({kind, system_});
    case TDrawingColorType::Theme: return HashVarRecArray({kind, theme_});
  }
  // Reached only for a ColorType outside the six enumerators.
  return HashTwoInts(kind, 0);
}

}  // namespace dzv
