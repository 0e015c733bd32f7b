/*
 * Tests for the colour model. Colour transforms are checked against a reference script run by the
 * test's Python interpreter using colorsys. Further tests cover tint helpers and TExcelColor's
 * indexes, automatic colours, themes, palette lookup with its cache, equality, hashing and
 * dictionary keys. TDrawingColor's preset and system tables, placeholders, gradients and font
 * defaults are checked too. PaletteBook stands in for a workbook with four palette entries and
 * fixed theme colours, and it counts nearest-colour searches so the cache can be observed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/core/DzvFont.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/ExcelGradient.h"

namespace dzv {
namespace {

using TT = TColorTransformType;

// A workbook with a four-colour palette and a theme whose accent1 is a theme
// colour itself (a broken file), the rest plain colours.
class PaletteBook : public IColorWorkbook {
 public:
  // Palette entries are read 1-based through GetColorPalette; any index outside 1 to 4 reads as
  // black.
  uint32_t palette[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
  // Counts NearestColorIndex calls; the cache test compares it before and after a lookup.
  int32_t calls = 0;
  TUIColor GetColorPalette(int32_t index) override {
    return index >= 1 && index <= 4 ? TUIColor::FromArgb(palette[index - 1]) : TUIColor::FromArgb(0xFF000000);
  }
  // Sums absolute RGB differences. The comparison is strict, so a tie keeps the lower index.
  int32_t NearestColorIndex(TUIColor c) override {
    ++calls;
    int32_t best = 1, bestDist = INT32_MAX;
    for (int32_t i = 1; i <= 4; ++i) {
      const TUIColor p = GetColorPalette(i);
      const int32_t d = std::abs(p.GetR() - c.GetR()) + std::abs(p.GetG() - c.GetG()) + std::abs(p.GetB() - c.GetB());
      if (d < bestDist) bestDist = d, best = i;
    }
    return best;
  }
  int32_t GetPaletteColorCount() override { return 4; }
  TDrawingColor GetColorTheme(TThemeColor theme) override {
    if (theme == 4) return TDrawingColor::FromTheme(5);
    if (theme == 1 || theme == 257) return TDrawingColor::FromRgb(0, 0, 0);
    // Every other theme slot is 4472C4 with a LumMod of 0.5.
    return TDrawingColor::FromRgb(0x44, 0x72, 0xC4).SetTransform({{TT::LumMod, 0.5}});
  }
};

// Drops alpha, so comparisons look at the RGB bytes only.
uint32_t Rgb(TUIColor c) { return c.Argb & 0xFFFFFF; }

// One line per colour and transform pair is added to a script, and our result is computed at the
// same time. The script then runs once, and its outputs are read back in the same order.
TEST(ColorModel, TransformsAgreeWithPython) {
  const uint32_t colors[] = {0xFF0000, 0x123456, 0xC89664, 0x808080, 0x000000, 0xFAF00A, 0xFFFFFF};
  const std::pair<TT, double> transforms[] = {
      {TT::LumMod, 0.75}, {TT::LumOff, 0.2}, {TT::SatMod, 0.5}, {TT::Hue, 120},  {TT::HueOff, 30},
      {TT::Comp, 0},      {TT::Gray, 0},     {TT::Tint, 0.4},   {TT::Shade, 0.6}, {TT::Inv, 0},
      {TT::RedMod, 0.5},  {TT::Lum, 0.9},    {TT::Sat, 1},
  };
  // Indexed by the enum's integer value, so this order must follow TColorTransformType.
  static const char* kNames[] = {"tint", "shade", "comp", "inv", "gray", "alpha", "alphaOff", "alphaMod",
                                 "hue", "hueOff", "hueMod", "sat", "satOff", "satMod", "lum", "lumOff",
                                 "lumMod", "red", "redOff", "redMod"};
  std::ostringstream py;
  // The HSL transforms go through colorsys, while tint, shade, inv and redMod work in linear
  // light. Every channel is clamped to 0–1, and NaN is taken as 0.
  py << R"(import colorsys
def cl(x): return 0.0 if x != x else min(1.0, max(0.0, x))
def tolin(x):
    x = cl(x); return x / 12.92 if x <= 0.04045 else ((x + 0.055) / 1.055) ** 2.4
def tosrgb(x):
    x = cl(x); return 12.92 * x if x <= 0.0031308 else 1.055 * x ** (1 / 2.4) - 0.055
def byte(x): return round(cl(x) * 255)
def run(rgb, kind, v):
    r, g, b = [(rgb >> s & 255) / 255 for s in (16, 8, 0)]
    h, l, s = colorsys.rgb_to_hls(r, g, b)
    lin = [tolin(c) for c in (r, g, b)]
    hsl = None
    if kind == 'lumMod': hsl = (h, l * v, s)
    elif kind == 'lumOff': hsl = (h, l + v, s)
    elif kind == 'lum': hsl = (h, v, s)
    elif kind == 'satMod': hsl = (h, l, s * v)
    elif kind == 'sat': hsl = (h, l, v)
    elif kind == 'hue': hsl = (v / 360, l, s)
    elif kind == 'hueOff': hsl = (min(max(h * 360 + v, 0), 360) / 360, l, s)
    elif kind == 'comp': hsl = (h + 0.5, l, s)
    elif kind == 'gray': hsl = (h, l, 0)
    elif kind == 'tint': lin = [c * v + 1 - v for c in lin]
    elif kind == 'shade': lin = [c * v for c in lin]
    elif kind == 'inv': lin = [1 - c for c in lin]
    elif kind == 'redMod': lin[0] *= v
    if hsl:
        hh = hsl[0] % 1.0
        out = colorsys.hls_to_rgb(hh, cl(hsl[1]), cl(hsl[2]))
        out = [byte(c) for c in out]
    else:
        out = [byte(tosrgb(cl(c))) for c in lin]
    return '%02X%02X%02X' % tuple(out)
)";
  std::vector<uint32_t> ours;
  for (uint32_t c : colors)
    for (auto [kind, v] : transforms) {
      py << "print(run(" << c << ", '" << kNames[static_cast<int>(kind)] << "', " << v << "))\n";
      ours.push_back(Rgb(TColorTransform::Create(kind, v).Apply(TUIColor::FromArgb(0xFF000000 | c))));
    }
  const std::string path = dzvtest::WriteTempFile(py.str(), "py");
  std::istringstream out(dzvtest::RunTool(DVX_TEST_PYTHON " " + path));
  // The script is deleted before the comparison, so a failing expectation leaves no file behind.
  std::remove(path.c_str());
  size_t i = 0;
  for (uint32_t c : colors)
    for (auto [kind, v] : transforms) {
      std::string expected;
      out >> expected;
      char mine[8];
      // Six uppercase hex digits, the same form as the script's '%02X%02X%02X'.
      std::snprintf(mine, sizeof mine, "%06X", ours[i++]);
      EXPECT_EQ(mine, expected) << std::hex << c << " " << kNames[static_cast<int>(kind)] << " " << v;
    }
}

// Alpha 0.5 gives 128, and LumMod 0.75 takes red's luminance 0.5 to 0.375. Hue 350 + 20 is clamped
// to 360, which reads back as hue 0. AlphaOff -0.5 on alpha 0x64 clamps to 0. Grey 0x80 has no hue
// or saturation, and a lightness of 128/255 ≈ 0.50196.
TEST(ColorModel, TransformEdgeCases) {
  const TUIColor red = TUIColor::FromArgb(0xFFFF0000);
  const TUIColor t = ApplyColorTransforms({{TT::Alpha, 0.5}, {TT::LumMod, 0.75}}, red);
  EXPECT_EQ(t.GetA(), 128);
  EXPECT_NEAR(THSLColor::FromColor(t).Luminance, 0.375, 0.003);
  const TUIColor hue350 = THSLColor::Create(350, 1, 0.5).ToColor();
  double h = 0, s = 0, l = 0;
  const TUIColor off = TColorTransform::Create(TT::HueOff, 20).Apply(hue350);
  RgbToHsl(off.GetR(), off.GetG(), off.GetB(), h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(TColorTransform::Create(TT::AlphaOff, -0.5).Apply(TUIColor::FromArgb(0x64FF0000)).GetA(), 0);
  RgbToHsl(0x80, 0x80, 0x80, h, s, l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(l, 0.50196, 1e-5);
  EXPECT_EQ(TColorTransform::Create(TT::InvGamma, 0).Apply(TUIColor::FromArgb(0xFF808080)).Argb, 0xFF373737u);
}

// Tint 0.5 moves black halfway to white (0x80). Tint -0.25 darkens white to 255×0.75 ≈ 0xBF. Tint
// 0 returns the colour untouched, alpha included. TintBetweenLuminances: 0.25/0.5 − 1 = −0.5 going
// down, and (0.75 − 0.5)/(1 − 0.5) = 0.5 going up. FromArgbTint clamps to −1…1, and NaN becomes
// −1.
TEST(ColorModel, Tints) {
  EXPECT_EQ(Rgb(ApplyTintToColor(TUIColor::FromArgb(0xFF000000), 0.5)), 0x808080u);
  EXPECT_EQ(Rgb(ApplyTintToColor(TUIColor::FromArgb(0xFFFFFFFF), -0.25)), 0xBFBFBFu);
  EXPECT_EQ(ApplyTintToColor(TUIColor::FromArgb(0x12345678), 0).Argb, 0x12345678u);
  EXPECT_DOUBLE_EQ(TintBetweenLuminances(0.5, 0.25), -0.5);
  EXPECT_DOUBLE_EQ(TintBetweenLuminances(0.5, 0.75), 0.5);
  EXPECT_EQ(TExcelColor::FromArgbTint(0xFF000000, 1.5).Tint, 1);
  EXPECT_EQ(TExcelColor::FromArgbTint(0xFF000000, -7).Tint, -1);
  EXPECT_EQ(TExcelColor::FromArgbTint(0xFF000000, NAN).Tint, -1);
}

// Index 0 and 57 are automatic, while 56 is still indexed. BIFF8 0x7FFF and 0xFFFF both give
// automatic kind 8, drawn as black. BIFF8 8 is palette index 1, and 3 maps to 4 and back to 3.
// Indexes 64 to 81 and 127 round-trip. Automatic writes 0x7FFF, or 65 when asked for kind 2.
TEST(ExcelColor, IndexesAndAutomaticColours) {
  EXPECT_TRUE(TExcelColor::FromIndexTint(0, 0).IsAutomatic());
  EXPECT_EQ(TExcelColor::FromIndexTint(0, 0).AutomaticKind, 0);
  EXPECT_TRUE(TExcelColor::FromIndexTint(57, 0).IsAutomatic());
  EXPECT_EQ(TExcelColor::FromIndexTint(56, 0).ColorType, TColorType::Indexed);
  for (int32_t biff : {0x7FFF, 0xFFFF}) {
    const TExcelColor c = TExcelColor::FromBiff8Index(biff);
    EXPECT_EQ(c.GetAutomaticKind(), 8);
    EXPECT_EQ(c.ToColor(nullptr).Argb, 0xFF000000u);
  }
  EXPECT_EQ(TExcelColor::FromBiff8Index(8).GetIndex(), 1);
  EXPECT_EQ(TExcelColor::FromBiff8Index(100).GetAutomaticKind(), 0);
  EXPECT_EQ(TExcelColor::FromBiff8Index(82).GetAutomaticKind(), 0);
  const TExcelColor three = TExcelColor::FromBiff8Index(3);
  EXPECT_EQ(three.GetIndex(), 4);
  EXPECT_EQ(three.GetBiff8Index(nullptr, 0), 3);
  for (int32_t biff : {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 127})
    EXPECT_EQ(TExcelColor::FromBiff8Index(biff).GetBiff8Index(nullptr, 0), biff) << biff;
  EXPECT_EQ(TExcelColor::Automatic().GetBiff8Index(nullptr, 0), 0x7FFF);
  EXPECT_EQ(TExcelColor::Automatic().GetBiff8Index(nullptr, 2), 65);
  EXPECT_EQ(TExcelColor::FromAutomaticKind(2).ToColor(nullptr).Argb, 0xFFFFFFFFu);  // window
}

// Theme 12 and −1 throw code 165, while 256 and 259 give theme indexes 0 and 3. Reading RGB from a
// theme colour throws 163.
TEST(ExcelColor, ThemesAndKindChecks) {
  try {
    TExcelColor::FromTheme(12, 0);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 165);
    EXPECT_EQ(e.Message(),
              u"The value is invalid for TExcelColor.Theme. It must be a member of the enumeration, and not be \"None\".");
  }
  EXPECT_THROW(TExcelColor::FromTheme(-1, 0), EDudoZovCoreException);
  EXPECT_EQ(TExcelColor::FromTheme(256, 0).GetThemeIndex(), 0);
  EXPECT_EQ(TExcelColor::FromTheme(259, 0).GetThemeIndex(), 3);
  try {
    TExcelColor::FromTheme(3, 0).GetRGB();
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 163);
    EXPECT_EQ(e.Message(), u"Cannot read property \"TExcelColor.RGB\". The class contains a color of type \"Theme\" and "
                           u"the property \"TExcelColor.RGB\" is only valid when ColorType is of kind \"RGB\".");
  }
  // Without a workbook, theme and indexed colours cannot resolve and give the empty colour
  // 0x00FFFFFF.
  const TExcelColor theme = TExcelColor::FromTheme(5, 0);
  EXPECT_TRUE(theme.ToColor(nullptr).IsEmpty());
  EXPECT_EQ(theme.ToColor(nullptr).ToArgbValue(), 0x00FFFFFFu);
  EXPECT_EQ(TExcelColor::FromIndex(3).ToColor(nullptr).ToArgbValue(), 0x00FFFFFFu);
  PaletteBook book;
  // 4472C4 with lumMod 0.5 (the theme colour's own transform).
  EXPECT_EQ(Rgb(theme.ToColor(&book)), 0x203864u);
  // A theme slot that is itself a theme colour is an internal error.
  EXPECT_THROW(TDrawingColor::FromTheme(4).ToColor(&book), EDudoZovCoreException);
  // A zero alpha in FromArgb becomes opaque, even with a tint. F01010 lies nearest the red entry,
  // the third, so BIFF8 gives 3 + 7 = 10. With no workbook, the result is 0x00FFFFFF.
  EXPECT_EQ(TExcelColor::FromArgb(0x00FF0000).ToColor(nullptr).Argb, 0xFFFF0000u);
  EXPECT_EQ(TExcelColor::FromArgbTint(0x00FF0000, 0.5).ToColor(nullptr).GetA(), 255);
  EXPECT_EQ(TExcelColor::FromIndex(3).ToColor(&book).Argb, 0xFFFF0000u);
  EXPECT_EQ(TExcelColor::FromArgb(0xFFF01010).GetBiff8Index(&book, 0), 3 + 7);
  EXPECT_EQ(TExcelColor::FromArgb(0xFFF01010).GetPaletteIndex(&book), 2);
  EXPECT_EQ(TExcelColor::FromArgb(0xFFF01010).GetBiff8Index(nullptr, 0), 0x00FFFFFF);
  EXPECT_EQ(TExcelColor::Automatic().GetPaletteIndex(&book), 255);

  TColorIndexCache cache;
  const TExcelColor rgb = TExcelColor::FromArgb(0xFF10F010);
  book.palette[3] = 0xFF10F010;
  // The exact entry 4 is found, so BIFF8 is 11.
  EXPECT_EQ(GetBiff8IndexCached(rgb, &book, 0, cache), 4 + 7);
  const int32_t calls = book.calls;
  EXPECT_EQ(GetBiff8IndexCached(rgb, &book, 0, cache), 4 + 7);
  EXPECT_EQ(book.calls, calls);  // served from the cache
  book.palette[3] = 0xFF0000FF;  // the entry changed: searched again, black is nearest now
  EXPECT_EQ(GetBiff8IndexCached(rgb, &book, 0, cache), 1 + 7);
  EXPECT_GT(book.calls, calls);
  // Only an entry that holds the colour is kept: the nearest entry of
  // another colour is searched for each time, as a save may give the
  // colour an entry of its own.
  const TExcelColor near = TExcelColor::FromArgb(0xFF10F010);
  TColorIndexCache nearCache;
  book.palette[3] = 0xFF00FF00;
  EXPECT_EQ(GetBiff8IndexCached(near, &book, 0, nearCache), 4 + 7);
  const int32_t searched = book.calls;
  EXPECT_EQ(GetBiff8IndexCached(near, &book, 0, nearCache), 4 + 7);
  EXPECT_GT(book.calls, searched);

  // Entry 3 is red in book but different in other, so the colour becomes plain RGB red. Entry 1
  // matches in both and stays indexed.
  PaletteBook other;
  other.palette[2] = 0xFF123456;
  const TExcelColor moved = TExcelColor::FromIndex(3).RemapToPalette(&book, &other);
  EXPECT_EQ(moved.ColorType, TColorType::RGB);
  EXPECT_EQ(moved.RGB.Argb, 0xFFFF0000u);
  EXPECT_EQ(TExcelColor::FromIndex(1).RemapToPalette(&book, &other).ColorType, TColorType::Indexed);
}

TEST(ExcelColor, EqualityOrderingAndHashing) {
  // Tints this close count as equal and hash alike, while 0.12345679 is far enough to differ.
  const TExcelColor a = TExcelColor::FromArgbTint(0xFF112233, 0.123456781);
  const TExcelColor b = TExcelColor::FromArgbTint(0xFF112233, 0.123456784);
  EXPECT_TRUE(a.Equal(b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_FALSE(a.Equal(TExcelColor::FromArgbTint(0xFF112233, 0.12345679)));
  // Automatic kinds 1 and 8 differ under Equal but match as dictionary keys. The pool uses the
  // dictionary rules, so a key added as kind 1 is found as kind 8. Theme colours with different
  // tints stay distinct keys.
  const TExcelColor auto1 = TExcelColor::FromAutomaticKind(1), auto8 = TExcelColor::FromAutomaticKind(8);
  EXPECT_FALSE(auto1.Equal(auto8));
  EXPECT_TRUE(auto1.DictionaryEquals(auto8));
  EXPECT_EQ(auto1.GetHashCode(), 6473);
  EXPECT_EQ(auto8.DictionaryHash(), 6473);
  EXPECT_LT(TExcelColor::Automatic().Compare(TExcelColor::FromArgb(0)), 0);
  EXPECT_LT(TExcelColor::FromIndex(2).Compare(TExcelColor::FromIndex(3)), 0);

  TuDictionary<TExcelColor, int32_t> pool;
  pool.Add(auto1, 0);
  EXPECT_TRUE(pool.ContainsKey(auto8));
  pool.Add(a, 1);
  EXPECT_EQ(pool.GetItem(b), 1);
  pool.Add(TExcelColor::FromTheme(2, 0.5), 2);
  EXPECT_FALSE(pool.ContainsKey(TExcelColor::FromTheme(2, 0.25)));

  const uint8_t block[] = {2, 0, 0xFF, 0x3F, 0x11, 0x22, 0x33, 0};  // RGB, tint 16383/32767
  const TExcelColor fromBytes = TExcelColor::FromBiff8Bytes(block);
  EXPECT_EQ(fromBytes.RGB.Argb, 0xFF112233u);
  // 16383/32767 ≈ 0.49998, within 1e-4 of 0.5.
  EXPECT_NEAR(fromBytes.Tint, 0.5, 1e-4);
  const uint8_t shortBlock[] = {2, 0, 0, 0, 1};
  // A 5-byte block is too short and throws ERangeError.
  EXPECT_THROW(TExcelColor::FromBiff8Bytes(shortBlock), plat::ERangeError);
}

TEST(DrawingColor, KindsAndTables) {
  // Presets run from 1 to 140, so 0 and 141 throw, as does system colour 31. FromColor drops the
  // alpha: 0x10203040 becomes 0xFF203040. ScRGB 0.5 is linear light, which becomes sRGB ≈ 0.735,
  // so 188 = 0xBC.
  EXPECT_EQ(TDrawingColor::FromPreset(22).ToColor(nullptr).Argb, 0xFFFF1493u);
  EXPECT_EQ(TDrawingColor::FromPreset(64).ToColor(nullptr).Argb, 0xFF00FF00u);
  EXPECT_EQ(PresetColorName(22), u"deepPink");
  EXPECT_EQ(UIColorToPreset(TUIColor::FromArgb(0xFF1E90FF)), 42);
  EXPECT_FALSE(TDrawingColor::FromPreset(1) == TDrawingColor::FromPreset(2));
  EXPECT_THROW(TDrawingColor::FromPreset(0), EDudoZovCoreException);
  EXPECT_THROW(TDrawingColor::FromPreset(141), EDudoZovCoreException);
  EXPECT_THROW(TDrawingColor::FromSystem(31), EDudoZovCoreException);
  EXPECT_EQ(TDrawingColor::FromSystem(21).ToColor(nullptr).Argb, 0xFFFFFFE1u);
  EXPECT_EQ(SystemColorName(2), u"threeDFace");
  EXPECT_EQ(SystemColorName(12), u"");
  EXPECT_EQ(SystemColorDrawingMLName(1), u"3dDkShadow");
  EXPECT_EQ(TDrawingColor::SystemToBiff8Index(TDrawingColor::FromBiff8SystemIndex(71).GetSystem()), 71);
  EXPECT_EQ(TDrawingColor::FromBiff8SystemIndex(90).ToColor(nullptr).GetA(), 0);  // transparent
  EXPECT_EQ(TDrawingColor::FromChartIndex(2).GetPreset(), 114);
  EXPECT_EQ(TDrawingColor::FromColor(TUIColor::FromArgb(0x10203040)).GetRGB().Argb, 0xFF203040u);
  EXPECT_THROW(TDrawingColor::FromColor(TUIColor::FromArgb(0)).GetPreset(), EDudoZovCoreException);
  EXPECT_EQ(TDrawingColor::FromScRgb(TScRGBColor::Create(1, 0.5, 0)).ToColor(nullptr).Argb, 0xFFFFBC00u);
  // FromColorRef reads the Windows COLORREF byte order, so 0x0000FF is red.
  EXPECT_EQ(TUIColor::FromColorRef(0x0000FF).Argb, 0xFFFF0000u);
  EXPECT_TRUE(TUIColor::FromColorRef(0x1FFFFFFF).IsEmpty());
  EXPECT_EQ(TUIColor::FromColorRef(0xFF000005).Argb, 0xFFFFFFFFu);

  // The placeholder takes the referencing colour, its transforms first.
  const TDrawingColor ph = TDrawingColor::FromTheme(-1).SetTransform({{TT::Shade, 0.5}});
  const TDrawingColor accent = TDrawingColor::FromTheme(4).SetTransform({{TT::Tint, 0.2}});
  const TDrawingColor resolved = ph.ApplyPlaceholder(accent);
  // The referencing colour's Tint comes first, then the placeholder's Shade. The theme comes from
  // the referencing colour. A plain RGB colour ignores the placeholder.
  ASSERT_EQ(resolved.GetTransform().size(), 2u);
  EXPECT_EQ(resolved.GetTransform()[0].ColorTransformType, TT::Tint);
  EXPECT_EQ(resolved.GetTheme(), 4);
  EXPECT_TRUE(TDrawingColor::FromRgb(1, 2, 3).ApplyPlaceholder(accent) == TDrawingColor::FromRgb(1, 2, 3));
  // CompareTo ranks a colour without transforms before one with them, while GetHashCode ignores
  // transforms.
  EXPECT_LT(TDrawingColor::FromRgb(1, 2, 3).CompareTo(TDrawingColor::FromRgb(1, 2, 3).SetTransform({{TT::Alpha, 1}})), 0);
  EXPECT_EQ(TDrawingColor::FromRgb(1, 2, 3).GetHashCode(),
            TDrawingColor::FromRgb(1, 2, 3).SetTransform({{TT::Alpha, 1}}).GetHashCode());
}

TEST(DrawingColor, Gradients) {
  // Rectangular geometry must lie in 0–1; Top 1.2 throws code 5, with the message beginning as
  // quoted.
  try {
    TExcelRectangularGradient g({}, 1.2, 0, 0, 0);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 5);
    EXPECT_EQ(plat::ToUtf8(e.Message()).find("Invalid value for parameter \"Top\": 1.2 is not on the range 0 - 1"), 0u);
  }
  EXPECT_THROW(TGradientStop::Create(NAN, TExcelColor::Automatic()), EDudoZovCoreException);
  auto lin = TExcelLinearGradient::CreateIntf(45);
  lin->SetStops({TGradientStop::Create(0, TExcelColor::FromArgb(0xFF000000)), TGradientStop::Create(1, TExcelColor::FromTheme(4, 0))});
  // The clone compares and hashes like the original. Changing RotationAngle on the original
  // afterwards makes them differ, so the clone does not share the original's state.
  auto copy = lin->Clone();
  EXPECT_TRUE(copy->Equals(lin.get()));
  EXPECT_EQ(copy->GetHashCode(), lin->GetHashCode());
  auto rect = TExcelRectangularGradient::CreateIntf(0.5, 0.5, 0.5, 0.5);
  EXPECT_FALSE(rect->Equals(lin.get()));
  lin->RotationAngle = 90;
  EXPECT_FALSE(copy->Equals(lin.get()));
}

TEST(DzvFont, DefaultsAndEquality) {
  // Default is Arial 200 with automatic kind 8, not the plain Automatic colour. Unset reports
  // empty, with Size20 set to −1.
  EXPECT_EQ(TDzvFont::Default(), TDzvFont::Create(u"Arial", 200, TExcelColor::FromAutomaticKind(8), TFontScheme::None,
                                                  0, 0, TDzvUnderline::None, 0));
  EXPECT_FALSE(TDzvFont::Default() == TDzvFont::Create(u"Arial", 200, TExcelColor::Automatic(), TFontScheme::None, 0,
                                                       0, TDzvUnderline::None, 0));
  EXPECT_TRUE(TDzvFont::Unset().IsEmpty());
  EXPECT_EQ(TDzvFont::Unset().Size20, -1);
}

}  // namespace
}  // namespace dzv
