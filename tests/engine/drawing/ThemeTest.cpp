// The workbook theme: the default theme against openpyxl's default theme part,
// standard themes, colour slots and their errors, the style lists and their
// defaults.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/Theme.h"

using namespace dzv;

namespace {

// "%g" drops trailing zeros, so 0.95 prints as "0.95" and 90 as "90" instead of fixed six-decimal
// text.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A colour as the oracle script writes it.
std::string Describe(const TDrawingColor& c) {
  // System colours print their DrawingML name, and RGB prints as six upper-case hex digits, e.g.
  // (1,2,3) becomes "rgb:010203". Theme colour -1 prints as "phClr", and any other theme colour as
  // "slotN" followed by its transforms in order.
  switch (c.ColorType) {
    case TDrawingColorType::System: return "sys:" + plat::ToUtf8(SystemColorDrawingMLName(c.GetSystem()));
    case TDrawingColorType::RGB: {
      char buf[16];
      const TUIColor rgb = c.GetRGB();
      std::snprintf(buf, sizeof buf, "rgb:%02X%02X%02X", rgb.GetR(), rgb.GetG(), rgb.GetB());
      return buf;
    }
    case TDrawingColorType::Theme: {
      std::string out = c.GetTheme() == -1 ? "phClr" : "slot" + std::to_string(c.GetTheme());
      for (const TColorTransform& t : c.GetTransform()) {
        // Transform types other than tint, shade and satMod print as "?".
        const char* name = t.ColorTransformType == TColorTransformType::Tint     ? "tint"
                           : t.ColorTransformType == TColorTransformType::Shade  ? "shade"
                           : t.ColorTransformType == TColorTransformType::SatMod ? "satMod"
                                                                                 : "?";
        out += std::string(" ") + name + "=" + Num(t.Value);
      }
      return out;
    }
    default: return "?";
  }
}

std::string Describe(const TFillStyleRef& fill) {
  // The casts are tried in order (solid, no fill, gradient), and any other fill prints as "?".
  if (const auto* solid = dynamic_cast<const ISolidFill*>(fill.get())) return "solid " + Describe(solid->GetColor());
  if (dynamic_cast<const INoFill*>(fill.get())) return "none";
  const auto* grad = dynamic_cast<const IGradientFill*>(fill.get());
  if (!grad) return "?";
  std::string out = std::string("grad rot=") + (grad->GetRotateWithShape() ? "1" : "0");
  // A linear gradient adds its angle and scaled flag; a path gradient adds its shade type and
  // fill-to rectangle in left, top, right, bottom order.
  if (const auto* lin = dynamic_cast<const TDrawingLinearGradient*>(grad->GetGradientDef())) {
    out += " lin ang=" + Num(lin->GetAngle()) + " scaled=" + (lin->GetScaled() ? "1" : "0");
  } else if (const auto* path = dynamic_cast<const TDrawingPathGradient*>(grad->GetGradientDef())) {
    const TDrawingRelativeRect r = path->GetFillToRect().GetValue();
    out += std::string(" path ") + (path->GetPath() == TPathShadeType::Circle ? "circle" : "?") + " rect=" +
           Num(r.Left) + "," + Num(r.Top) + "," + Num(r.Right) + "," + Num(r.Bottom);
  }
  // Each stop adds " | @position colour" in the order the gradient holds them.
  for (const TDrawingGradientStop& s : grad->GetStops()) out += " | @" + Num(s.Position) + " " + Describe(s.Color);
  return out;
}

std::string Describe(const TLineStyleRef& line) {
  // These tables are indexed by each enum's integer value, so their entries must stay in the
  // enums' declaration order.
  static const char* const caps[] = {"rnd", "sq", "flat"};
  static const char* const compounds[] = {"sng", "dbl", "thickThin", "thinThick", "tri"};
  static const char* const alignments[] = {"ctr", "in"};
  static const char* const dashes[] = {"solid", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot", "dot",
                                       "dash",  "lgDash",  "dashDot", "lgDashDot", "lgDashDotDot"};
  // The width is printed with std::to_string, so it appears as an integer.
  return "line w=" + std::to_string(line->GetWidth().GetValue()) +
         " cap=" + caps[static_cast<int>(line->GetCap().GetValue())] +
         " cmpd=" + compounds[static_cast<int>(line->GetCompoundType().GetValue())] +
         " algn=" + alignments[static_cast<int>(line->GetPenAlignment().GetValue())] +
         " dash=" + dashes[static_cast<int>(line->GetDashing().GetValue())] + " " + Describe(line->GetFill());
}

// What a new workbook's theme holds, as the oracle describes a theme part.
std::string DescribeDefaultTheme() {
  // Slot names in the order of GetColor indices 0 to 11, so index 0 prints as lt1 and index 4 as
  // accent1.
  static const char* const slots[] = {"lt1",     "dk1",     "lt2",     "dk2",     "accent1", "accent2",
                                      "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
  const TThemeRef theme = TTheme::CreateIntf();
  const TThemeElementsRef el = theme->GetElements();
  std::ostringstream out;
  for (int32_t i = 0; i < 12; ++i)
    out << "colour " << slots[i] << " " << Describe(el->GetColorScheme()->GetColor(i)) << "\n";
  out << "latin majorFont " << plat::ToUtf8(el->GetFontScheme()->GetMajorFont()->Latin.Typeface) << "\n";
  out << "latin minorFont " << plat::ToUtf8(el->GetFontScheme()->GetMinorFont()->Latin.Typeface) << "\n";
  // A new scheme's lists are empty: the default styles stand in.
  EXPECT_EQ(el->GetFormatScheme()->GetFillStyles()->GetCount(), 0);
  // Three entries each of the default fill, line and background fill styles, in the same order the
  // oracle prints them.
  for (int32_t i = 0; i < 3; ++i) out << "fill " << Describe(DefaultFillStyle(i)) << "\n";
  for (int32_t i = 0; i < 3; ++i) out << Describe(DefaultLineStyle(i)) << "\n";
  for (int32_t i = 0; i < 3; ++i) out << "bgfill " << Describe(DefaultBackgroundFillStyle(i)) << "\n";
  return out.str();
}

// Returns the exception's message, or "(no exception)" so a missing throw shows up as a mismatch.
// Exceptions not derived from plat::Exception propagate.
plat::UString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return u"(no exception)";
}

// Expected messages come from the engine's message table, so these checks follow its text; message
// 165 is given "Theme" as its argument.
const plat::UString kError165 = DzvGetMessage(165, {u"Theme"});
const plat::UString kError168 = DzvGetMessage(168);

}  // namespace

// Runs the Python oracle and compares its whole output with the engine's description line by line;
// a failing script stops the test and shows its output.
TEST(Theme, DefaultThemeMatchesOpenpyxlsThemePart) {
  const std::string script = std::string(DVX_TEST_DATA_DIR) + "/theme/default_theme_oracle.py";
  const auto oracle = dzv::testing::RunCommand(DVX_TEST_PYTHON " " + dzv::testing::Quote(script));
  ASSERT_EQ(oracle.ExitCode, 0) << oracle.Output;
  EXPECT_EQ(DescribeDefaultTheme(), oracle.Output);
}

// With a nonzero version the theme counts as standard even though its elements are not default,
// because the Latin fonts carry a Panose.
TEST(Theme, NewThemeIsStandardThroughItsVersion) {
  const TThemeRef theme = TTheme::CreateIntf();
  EXPECT_EQ(theme->GetName(), u"Office Theme");
  EXPECT_EQ(theme->GetThemeVersion(), 124226);
  EXPECT_FALSE(theme->GetElements()->GetFontScheme()->IsDefault());
  EXPECT_FALSE(theme->GetElements()->IsDefault());
  EXPECT_TRUE(theme->IsStandardTheme());
  theme->SetThemeVersion(0);
  EXPECT_FALSE(theme->IsStandardTheme());

  // Version 0: the exact name and default elements.
  const auto fonts = theme->GetElements()->GetFontScheme();
  // With the Panose cleared, the elements become default, and at version 0 the name must then
  // match exactly, case included.
  for (auto* font : {fonts->GetMajorFont(), fonts->GetMinorFont()}) font->Latin.Panose.clear();
  EXPECT_TRUE(theme->GetElements()->IsDefault());
  EXPECT_TRUE(theme->IsStandardTheme());
  theme->SetName(u"office theme");
  EXPECT_FALSE(theme->IsStandardTheme());
}

TEST(Theme, CloneCopiesTheElements) {
  const TThemeRef theme = TTheme::CreateIntf();
  theme->SetName(u"Mine");
  theme->SetThemeVersion(7);
  // The clone copies the name and version and holds separate elements, so editing the copy's
  // colours leaves the original's scheme default.
  const TThemeRef copy = theme->Clone();
  EXPECT_EQ(copy->GetName(), u"Mine");
  EXPECT_EQ(copy->GetThemeVersion(), 7);
  EXPECT_NE(copy->GetElements(), theme->GetElements());
  copy->GetElements()->GetColorScheme()->SetColor(4, TDrawingColor::FromRgb(1, 2, 3));
  EXPECT_TRUE(theme->GetElements()->GetColorScheme()->IsDefault());
  EXPECT_FALSE(copy->GetElements()->GetColorScheme()->IsDefault());
  // The constructor takes version, elements and name in that order.
  EXPECT_EQ(TTheme(5, TThemeElements::CreateIntf(), u"X").GetThemeVersion(), 5);
}

TEST(ThemeVersion, PerFormat) {
  // The 2003 format has no theme version (-1), and 2007 and 2010 share one value.
  EXPECT_EQ(ThemeVersionOfFormat(TSpreadsheetFormat::v2003), -1);
  EXPECT_EQ(ThemeVersionOfFormat(TSpreadsheetFormat::v2007), 124226);
  EXPECT_EQ(ThemeVersionOfFormat(TSpreadsheetFormat::v2010), 124226);
  EXPECT_EQ(ThemeVersionOfFormat(TSpreadsheetFormat::v2013), 153222);
  EXPECT_EQ(ThemeVersionOfFormat(TSpreadsheetFormat::v2016), 164011);
  EXPECT_EQ(ThemeVersionOfFormat(TSpreadsheetFormat::v2019), 166925);
}

TEST(ThemeColorScheme, SlotsAndTheirErrors) {
  const auto scheme = TThemeColorScheme::CreateIntf();
  EXPECT_TRUE(scheme->IsDefault());
  // Slot 12 has a default colour, Transparent, even though GetColor refuses that slot.
  EXPECT_TRUE(DefaultSchemeColor(12) == TDrawingColor::Transparent());
  // On a fresh scheme slots 0 to 11 are usable; -1, 12 and 256 all raise the same error.
  for (int32_t slot : {-1, 12, 256})
    EXPECT_EQ(ErrorOf([&] { scheme->GetColor(slot); }), kError165) << slot;
  // A theme colour cannot be stored in a slot; the refused call leaves the slot as it was.
  EXPECT_EQ(ErrorOf([&] { scheme->SetColor(2, TDrawingColor::FromTheme(4)); }), kError168);
  EXPECT_TRUE(scheme->GetColor(2) == DefaultSchemeColor(2));  // unchanged by the refused call

  std::vector<TDrawingColor> eleven(11, TDrawingColor::FromRgb(9, 9, 9));
  // Eleven colours shrink the usable range, so slot 11 now fails for both reading and writing.
  scheme->SetColors(eleven);
  EXPECT_FALSE(scheme->IsDefault());
  EXPECT_EQ(ErrorOf([&] { scheme->GetColor(11); }), kError165);
  EXPECT_EQ(ErrorOf([&] { scheme->SetColor(11, TDrawingColor::FromRgb(1, 1, 1)); }), kError165);

  // Thirteen colours do not open slot 12; it stays out of range.
  scheme->SetColors(std::vector<TDrawingColor>(13, TDrawingColor::FromRgb(9, 9, 9)));
  EXPECT_EQ(ErrorOf([&] { scheme->GetColor(12); }), kError165);
  EXPECT_EQ(ErrorOf([&] { scheme->SetColor(12, TDrawingColor::FromRgb(1, 1, 1)); }), kError165);

  // Reset brings back the default colours, while the case-sensitive name check below still breaks
  // the default.
  scheme->Reset();
  EXPECT_TRUE(scheme->IsDefault());
  scheme->SetName(u"office");
  EXPECT_FALSE(scheme->IsDefault());
  EXPECT_FALSE(IsValidPrimaryThemeColor(-1));
  EXPECT_FALSE(IsValidPrimaryThemeColor(256));
  EXPECT_TRUE(IsValidPrimaryThemeColor(11));
}

// Indices 0 and 1 are system colours. Indices 256 to 259 read the same colours as 0 to 3, e.g. 259
// gives slot 3, and -1 and 260 raise the slot error.
TEST(ThemeColorScheme, WorkbookThemeColours) {
  const TThemeRef theme = TTheme::CreateIntf();
  EXPECT_EQ(Describe(GetColorTheme(*theme, 0)), "sys:window");
  EXPECT_EQ(Describe(GetColorTheme(*theme, 1)), "sys:windowText");
  EXPECT_TRUE(GetColorTheme(*theme, 256) == GetColorTheme(*theme, 0));
  EXPECT_TRUE(GetColorTheme(*theme, 259) == GetColorTheme(*theme, 3));
  EXPECT_EQ(ErrorOf([&] { GetColorTheme(*theme, -1); }), kError165);
  EXPECT_EQ(ErrorOf([&] { GetColorTheme(*theme, 260); }), kError165);
}

// Indices outside the built-in three, negative ones included, give a no-fill style; a line style
// there has width 0 and null cap and dashing.
TEST(ThemeStyles, DefaultsBeyondTheBuiltInStyles) {
  EXPECT_TRUE(dynamic_cast<const INoFill*>(DefaultFillStyle(3).get()));
  EXPECT_TRUE(dynamic_cast<const INoFill*>(DefaultBackgroundFillStyle(7).get()));
  EXPECT_TRUE(dynamic_cast<const INoFill*>(DefaultFillStyle(-1).get()));
  const TLineStyleRef line = DefaultLineStyle(3);
  EXPECT_TRUE(dynamic_cast<const INoFill*>(line->GetFill().get()));
  EXPECT_EQ(line->GetWidth().GetValue(), 0);
  EXPECT_TRUE(line->GetCap().IsNull());
  EXPECT_TRUE(line->GetDashing().IsNull());
  EXPECT_TRUE(DefaultLineStyle(1)->GetJoin().IsNull());
  EXPECT_TRUE(DefaultLineStyle(1)->Equals(DefaultLineStyle(1).get()));
}

// An empty list is default, and a null entry keeps it so. A fourth entry makes a list non-default
// even when every entry is a default style.
TEST(ThemeStyles, FillListDefaults) {
  TFillStyleList list;
  EXPECT_TRUE(list.IsDefault(false));
  list.Add(nullptr);
  EXPECT_TRUE(list.IsDefault(false));
  TFillStyleList four;
  for (int32_t i = 0; i < 4; ++i) four.Add(DefaultFillStyle(i));
  EXPECT_FALSE(four.IsDefault(false));
  TFillStyleList three;
  for (int32_t i = 0; i < 3; ++i) three.Add(DefaultBackgroundFillStyle(i));
  // The argument picks which defaults to compare with: the background styles match true, not
  // false.
  EXPECT_TRUE(three.IsDefault(true));
  EXPECT_FALSE(three.IsDefault(false));  // the background styles are not the fill styles
  EXPECT_TRUE(three.Clone()->IsDefault(true));
  // Out-of-range indices throw for GetItem and for GetFillWithColor alike.
  EXPECT_THROW(three.GetItem(3), plat::Exception);
  EXPECT_THROW(three.GetFillWithColor(-1, TDrawingColor::FromRgb(0, 0, 0)), plat::Exception);
  // For entry 0 of these background styles, the colour given is used as is.
  const auto filled = std::dynamic_pointer_cast<ISolidFill>(three.GetFillWithColor(0, TDrawingColor::FromRgb(1, 2, 3)));
  ASSERT_TRUE(filled);
  EXPECT_TRUE(filled->GetColor() == TDrawingColor::FromRgb(1, 2, 3));
}

TEST(ThemeFormatScheme, ListsCloneAndClear) {
  const auto scheme = TThemeFormatScheme::CreateIntf();
  EXPECT_TRUE(scheme->IsDefault());
  scheme->GetFillStyles()->Add(DefaultFillStyle(1));
  scheme->GetLineStyles()->Add(DefaultLineStyle(0));
  auto style = std::make_unique<TEffectStyle>();
  style->EnsureEffects();
  style->Scene3DXml = u"<a:scene3d/>";
  scheme->GetEffectStyles()->Add(std::move(style));
  scheme->GetBackgroundFillStyles()->Add(TSolidFill::CreateIntf(TDrawingColor::FromRgb(1, 1, 1)));
  // Background entry 0 is a plain solid fill of RGB (1,1,1).
  EXPECT_FALSE(scheme->IsDefault());  // background entry 0 is not the default

  const auto copy = scheme->Clone();
  // Clone copies each style object: the entries are distinct but compare equal, and the effect
  // style keeps its scene XML and effects.
  EXPECT_NE(copy->GetLineStyles()->GetItem(0), scheme->GetLineStyles()->GetItem(0));
  EXPECT_TRUE(copy->GetLineStyles()->GetItem(0)->Equals(scheme->GetLineStyles()->GetItem(0).get()));
  EXPECT_EQ(copy->GetEffectStyles()->GetLast()->Scene3DXml, u"<a:scene3d/>");
  EXPECT_TRUE(copy->GetEffectStyles()->GetLast()->Effects);
  const auto red = TDrawingColor::FromRgb(255, 0, 0);
  // Line style 0's fill applies the given colour with a shade of 0.95 and a satMod of 1.05 added.
  const auto lineFill = std::dynamic_pointer_cast<ISolidFill>(copy->GetLineStyles()->GetFillWithColor(0, red));
  ASSERT_TRUE(lineFill);
  EXPECT_TRUE(lineFill->GetColor() ==
              red.SetTransform({{TColorTransformType::Shade, 0.95}, {TColorTransformType::SatMod, 1.05}}));

  scheme->SetName(u"Mine");
  // Clear empties every list but keeps the name, and the earlier clone still holds its own
  // entries.
  scheme->Clear();
  EXPECT_EQ(scheme->GetName(), u"Mine");
  EXPECT_EQ(scheme->GetEffectStyles()->GetLast(), nullptr);
  EXPECT_EQ(scheme->GetFillStyles()->GetCount() + scheme->GetLineStyles()->GetCount() +
                scheme->GetBackgroundFillStyles()->GetCount(),
            0);
  EXPECT_EQ(copy->GetFillStyles()->GetCount(), 1);
}

TEST(EffectStyle, NeverEqualAndHashedByContent) {
  TEffectStyle a;
  // Equals is false even for the same object, while a clone hashes equal to the original.
  EXPECT_FALSE(a.Equals(&a));
  const auto b = a.Clone();
  EXPECT_FALSE(b->Equals(&a));
  EXPECT_EQ(b->GetHashCode(), a.GetHashCode());
  EXPECT_FALSE(a.Effects);
  // EnsureEffects creates the effects once; a second call keeps the same object, which starts with
  // no effects.
  a.EnsureEffects();
  const auto effects = a.Effects;
  a.EnsureEffects();
  EXPECT_EQ(a.Effects, effects);
  EXPECT_FALSE(a.Effects->HasEffects());
}
