/*
 * Implements the change notification shared by fill and stroke settings, the rules for copying
 * between fills and strokes, and conversions between 32-bit alpha colours and text. Every setter
 * goes through Set or Changed, so one BeginUpdate/EndUpdate pair around several changes gives a
 * single OnChanged call at the end. Colour names are found by binary search over a table sorted by
 * name. "#RGB" and "#RRGGBB" texts are read digit by digit with HexByte, and ColorToHTML writes
 * the six-digit form back out.
 */
#include "pdf/GraphicsTypes.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"

namespace pdf {

// Nothing is sent while any BeginUpdate is open, and nothing is sent when OnChanged is empty.
void TDvxGraphicsSettings::Changed() {
  if (OnChanged && FUpdateCount == 0) OnChanged(this);
}

// With nested updates, only the EndUpdate that brings the count back to zero reaches OnChanged,
// because inner calls still see a positive count. An unmatched EndUpdate leaves the count at zero
// and notifies anyway.
void TDvxGraphicsSettings::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

// ---- fill ----

TDvxCustomGraphicsFill::TDvxCustomGraphicsFill(TDvxGraphicsFillKind kind, TAlphaColor color)
    : FKind(kind), FColor(color), FTexture(std::make_unique<plat::TBitmap>()) {}

// Defined here rather than in the header because FTexture is a unique_ptr to a forward-declared
// plat::TBitmap, and its deleter needs the complete type.
TDvxCustomGraphicsFill::~TDvxCustomGraphicsFill() = default;

// Fields are copied directly rather than through Set, so it notifies once even when every field
// already matched. Self-assignment copies nothing but still notifies. The texture is copied into
// the bitmap this fill already owns, so each fill keeps its own bitmap.
void TDvxCustomGraphicsFill::Assign(const TDvxCustomGraphicsFill& s) {
  if (&s != this) {
    FColor = s.FColor;
    FColorTo = s.FColorTo;
    FColorMirror = s.FColorMirror;
    FColorMirrorTo = s.FColorMirrorTo;
    FKind = s.FKind;
    FOrientation = s.FOrientation;
    FOpacity = s.FOpacity;
    *FTexture = *s.FTexture;
    FTextureMode = s.FTextureMode;
  }
  Changed();
}

// Only the colour comes from the stroke. The other colours, kind, orientation and opacity are
// reset, and texture and texture mode are left as they were.
void TDvxCustomGraphicsFill::Assign(const TDvxCustomGraphicsStroke& s) {
  FColor = s.Color();
  FColorTo = 0;
  FColorMirror = 0;
  FColorMirrorTo = 0;
  FKind = TDvxGraphicsFillKind::gfkSolid;
  FOrientation = TDvxGraphicsFillOrientation::gfoVertical;
  FOpacity = 1;
  Changed();
}

void TDvxCustomGraphicsFill::SetKind(TDvxGraphicsFillKind v) { Set(FKind, v); }
void TDvxCustomGraphicsFill::SetOrientation(TDvxGraphicsFillOrientation v) { Set(FOrientation, v); }
void TDvxCustomGraphicsFill::SetColor(TAlphaColor v) { Set(FColor, v); }
void TDvxCustomGraphicsFill::SetColorTo(TAlphaColor v) { Set(FColorTo, v); }
void TDvxCustomGraphicsFill::SetColorMirror(TAlphaColor v) { Set(FColorMirror, v); }
void TDvxCustomGraphicsFill::SetColorMirrorTo(TAlphaColor v) { Set(FColorMirrorTo, v); }
void TDvxCustomGraphicsFill::SetOpacity(float v) { Set(FOpacity, v); }
void TDvxCustomGraphicsFill::SetTextureMode(TDvxGraphicsTextureMode v) { Set(FTextureMode, v); }
// Unlike the Set-based setters, this notifies even when nothing changes. Passing this fill's own
// Texture() skips the copy but still notifies.
void TDvxCustomGraphicsFill::SetTexture(const plat::TBitmap& v) {
  if (&v != FTexture.get()) *FTexture = v;
  Changed();
}

// ---- stroke ----

TDvxCustomGraphicsStroke::TDvxCustomGraphicsStroke(TDvxGraphicsStrokeKind kind, TAlphaColor color)
    : FKind(kind), FColor(color) {}

void TDvxCustomGraphicsStroke::Assign(const TDvxCustomGraphicsStroke& s) {
  FColor = s.FColor;
  FKind = s.FKind;
  FOpacity = s.FOpacity;
  FWidth = s.FWidth;
  Changed();
}

// Only the fill's main colour carries over; width and opacity become 1 whatever the fill held.
void TDvxCustomGraphicsStroke::Assign(const TDvxCustomGraphicsFill& s) {
  FColor = s.Color();
  FKind = TDvxGraphicsStrokeKind::gskSolid;
  FOpacity = 1;
  FWidth = 1;
  Changed();
}

void TDvxCustomGraphicsStroke::SetKind(TDvxGraphicsStrokeKind v) { Set(FKind, v); }
void TDvxCustomGraphicsStroke::SetColor(TAlphaColor v) { Set(FColor, v); }
void TDvxCustomGraphicsStroke::SetWidth(float v) { Set(FWidth, v); }
void TDvxCustomGraphicsStroke::SetOpacity(float v) { Set(FOpacity, v); }

// ---- colours ----

namespace {

struct NamedColor {
  std::string_view name;
  uint32_t rgb;
};

// The CSS colour keywords (SVG 1.1 names, both gray and grey spellings), sorted by name.
constexpr std::array<NamedColor, 147> kCssColors{{
    {"aliceblue", 0xF0F8FF},
    {"antiquewhite", 0xFAEBD7},
    {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF},
    {"beige", 0xF5F5DC},
    {"bisque", 0xFFE4C4},
    {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD},
    {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2},
    {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0},
    {"chartreuse", 0x7FFF00},
    {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50},
    {"cornflowerblue", 0x6495ED},
    {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF},
    {"darkblue", 0x00008B},
    {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9},
    {"darkkhaki", 0xBDB76B},
    {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F},
    {"darkorange", 0xFF8C00},
    {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A},
    {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F},
    {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1},
    {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222},
    {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22},
    {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF},
    {"gold", 0xFFD700},
    {"goldenrod", 0xDAA520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xADFF2F},
    {"grey", 0x808080},
    {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4},
    {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082},
    {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C},
    {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5},
    {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6},
    {"lightcoral", 0xF08080},
    {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2},
    {"lightgray", 0xD3D3D3},
    {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3},
    {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA},
    {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xB0C4DE},
    {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00},
    {"limegreen", 0x32CD32},
    {"linen", 0xFAF0E6},
    {"magenta", 0xFF00FF},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66CDAA},
    {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3},
    {"mediumpurple", 0x9370DB},
    {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE},
    {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1},
    {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD},
    {"navy", 0x000080},
    {"oldlace", 0xFDF5E6},
    {"olive", 0x808000},
    {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500},
    {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6},
    {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE},
    {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9},
    {"peru", 0xCD853F},
    {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6},
    {"purple", 0x800080},
    {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F},
    {"royalblue", 0x4169E1},
    {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072},
    {"sandybrown", 0xF4A460},
    {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D},
    {"silver", 0xC0C0C0},
    {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xFFFAFA},
    {"springgreen", 0x00FF7F},
    {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C},
    {"teal", 0x008080},
    {"thistle", 0xD8BFD8},
    {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE},
    {"wheat", 0xF5DEB3},
    {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00},
    {"yellowgreen", 0x9ACD32},
}};

[[noreturn]] void BadHex(plat::UStringView text) {
  throw plat::EConvertError(u"'" + plat::UString(text) + u"' is not a valid integer value");
}

// Reads n hex digits starting at index i and returns them as one channel byte. When too few
// characters remain, the error reports the tail from i, clamped to the end. A single digit is
// doubled by multiplying by 17: "A" gives 10 × 17 = 170, the same as "AA".
uint8_t HexByte(plat::UStringView value, size_t i, size_t n) {
  if (i + n > value.size()) BadHex(value.substr(std::min(i, value.size())));
  int v = 0;
  for (size_t k = 0; k < n; ++k) {
    int d = plat::HexDigitValue(value[i + k]);
    if (d < 0) BadHex(value.substr(i, n));
    v = v * 16 + d;
  }
  return static_cast<uint8_t>(n == 1 ? v * 17 : v);
}

}  // namespace

// Case is ignored for ASCII letters only, and the name is lowered into a narrow string to match
// the table. The result always has alpha 0xFF.
TAlphaColor TDvxGraphics::TextToColor(plat::UStringView text) {
  std::string name;
  name.reserve(text.size());
  for (char16_t c : text) {
    if (c > 127) return 0xFF000000;  // no keyword holds a non-ASCII letter
    name.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c));
  }
  std::string_view n = name;
  // "cl" is stripped before "gc", so "clgcred" resolves to "red", but "gcclred" is looked up as
  // "clred" and misses.
  if (n.starts_with("cl")) n.remove_prefix(2);
  if (n.starts_with("gc")) n.remove_prefix(2);
  // lower_bound needs kCssColors sorted in std::string_view order. An entry added out of place
  // would make lookups of it and its neighbours fail.
  auto it = std::lower_bound(kCssColors.begin(), kCssColors.end(), n,
                             [](const NamedColor& c, std::string_view k) { return c.name < k; });
  if (it != kCssColors.end() && it->name == n) return 0xFF000000u | it->rgb;
  return 0xFF000000;
}

TAlphaColor TDvxGraphics::HTMLToColor(plat::UStringView value) {
  uint8_t r, g, b;
  // Only a length of exactly 4 takes the short form. Any other length reads two digits per channel
  // from indices 1, 3 and 5, so "#ABCD" throws on the blue pair and "#AABBCCDD" gives the colour
  // of "#AABBCC". Index 0 is never inspected.
  if (value.size() == 4) {
    r = HexByte(value, 1, 1);
    g = HexByte(value, 2, 1);
    b = HexByte(value, 3, 1);
  } else {
    r = HexByte(value, 1, 2);
    g = HexByte(value, 3, 2);
    b = HexByte(value, 5, 2);
  }
  return plat::MakeAlphaColor(0xFF, r, g, b);
}

// Only bits 0 to 23 are written, so alpha is dropped: 0x80336699 becomes "#336699", which
// HTMLToColor reads back as 0xFF336699.
plat::UString TDvxGraphics::ColorToHTML(TAlphaColor color) {
  static const char16_t* digits = u"0123456789ABCDEF";
  plat::UString s = u"#";
  // Shifting from 20 down to 0 in steps of 4 emits the red high nibble first, giving upper-case
  // digits in RRGGBB order.
  for (int shift : {20, 16, 12, 8, 4, 0}) s.push_back(digits[(color >> shift) & 0xF]);
  return s;
}

}  // namespace pdf
