/*
 * Tests for the cell-format value types: border, fill, gradient, alignment and protection parts,
 * the whole format record, and the apply-flag objects that copy chosen parts of one format into
 * another. Small helpers build two distinct colours, a two-stop linear gradient and a fill. Each
 * test then checks equality and hash rules, clone independence, validation errors, or what Apply
 * changes and whether it reports a change. Near the end, a local MurmurHash3 routine recomputes
 * the alignment-flag hash, so that expected value is derived rather than pinned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/ApplyFormat.h"
#include "engine/core/CellAlignment.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsxCellSaveInfo.h"

namespace dzv {
namespace {

// Two opaque, distinct ARGB colours, so tests can build parts that differ only in colour.
TExcelColor Red() { return TExcelColor::FromArgb(0xFFFF0000); }
TExcelColor Blue() { return TExcelColor::FromArgb(0xFF0000FF); }

// Stops sit at positions 0 and 1, and only the angle varies. Two calls with the same angle
// therefore give equal but separate gradient objects.
std::shared_ptr<TExcelLinearGradient> TwoStops(double angle) {
  auto g = TExcelLinearGradient::CreateIntf(angle);
  g->SetStops({TGradientStop::Create(0, Red()), TGradientStop::Create(1, Blue())});
  return g;
}

// Starts from Init, so every field not set here keeps its initialised value; only pattern,
// foreground and background vary between the fills under test.
TDzvFillPattern Fill(TDzvPatternStyle pattern, const TExcelColor& fg, const TExcelColor& bg) {
  TDzvFillPattern f = TDzvFillPattern::Init();
  f.Pattern = pattern;
  f.FgColor = fg;
  f.BgColor = bg;
  return f;
}

// Pins the integer behind chosen enum members, so reordering or renumbering these enums fails
// here.
TEST(CellFormatParts, EnumerationsHoldTheFileFormatNumbers) {
  EXPECT_EQ(13, static_cast<int>(TDzvBorderStyle::SlantDashDot));
  EXPECT_EQ(3, static_cast<int>(TDzvDiagonalBorder::Both));
  EXPECT_EQ(1, static_cast<int>(TDzvPatternStyle::None));
  EXPECT_EQ(19, static_cast<int>(TDzvPatternStyle::Gray0625));
  EXPECT_EQ(40, static_cast<int>(TDzvPatternStyle::Gradient));
}

// A None border's colour counts in neither Equals nor GetHashCode, while a Thin border's colour
// counts in Equals. TDzvBorders carries this per side, yet a different DiagonalStyle still makes
// two border sets unequal.
TEST(CellFormatParts, NoneBordersIgnoreTheirColours) {
  const auto a = TDzvOneBorder::Create(TDzvBorderStyle::None, Red());
  const auto b = TDzvOneBorder::Create(TDzvBorderStyle::None, Blue());
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_FALSE(TDzvOneBorder::Create(TDzvBorderStyle::Thin, Red()).Equals(TDzvOneBorder::Create(TDzvBorderStyle::Thin, Blue())));

  TDzvBorders x = TDzvBorders::Init(), y = TDzvBorders::Init();
  x.Left.Color = Red();
  y.Left.Color = Blue();
  EXPECT_TRUE(x.Equals(y));
  EXPECT_EQ(x.GetHashCode(), y.GetHashCode());
  y.DiagonalStyle = TDzvDiagonalBorder::DiagUp;
  EXPECT_FALSE(x.Equals(y));
}

// Zero reports IsNull and Init does not. Once Zero's four sides get the Automatic colour, the two
// compare and hash alike, so the null marker is left out of both.
TEST(CellFormatParts, TheNullMarkerTakesNoPartInEquality) {
  TDzvBorders zero = TDzvBorders::Zero();
  for (TDzvOneBorder* side : {&zero.Left, &zero.Right, &zero.Top, &zero.Bottom}) side->Color = TExcelColor::Automatic();
  const TDzvBorders init = TDzvBorders::Init();
  EXPECT_TRUE(zero.IsNull());
  EXPECT_TRUE(init.IsNotNull());
  EXPECT_TRUE(zero.Equals(init));
  EXPECT_EQ(zero.GetHashCode(), init.GetHashCode());
}

// None ignores both colours. Solid fills that differ only in background compare equal, while the
// test expects their hashes to differ. DarkGray compares both colours, and a different pattern
// makes two fills unequal.
TEST(CellFormatParts, FillEquality) {
  EXPECT_TRUE(Fill(TDzvPatternStyle::None, Red(), Red()).Equals(Fill(TDzvPatternStyle::None, Blue(), Blue())));
  const auto s1 = Fill(TDzvPatternStyle::Solid, Red(), Red());
  const auto s2 = Fill(TDzvPatternStyle::Solid, Red(), Blue());
  EXPECT_TRUE(s1.Equals(s2));
  EXPECT_NE(s1.GetHashCode(), s2.GetHashCode());
  EXPECT_FALSE(Fill(TDzvPatternStyle::DarkGray, Red(), Red()).Equals(Fill(TDzvPatternStyle::DarkGray, Red(), Blue())));
  EXPECT_FALSE(s1.Equals(Fill(TDzvPatternStyle::DarkGray, Red(), Red())));
}

// SetGradient stores a clone (pointer differs, content equal) and switches Pattern to Gradient.
// GetGradient yields it only while Pattern is Gradient, but it survives a trip through Solid and
// back. Copy clones again. SetGradient(nullptr) drops the gradient but leaves Pattern at Gradient.
TEST(CellFormatParts, GradientFillsCloneAndHideTheirGradient) {
  TDzvFillPattern f = TDzvFillPattern::Init();
  const auto g = TwoStops(45);
  f.SetGradient(g);
  EXPECT_EQ(TDzvPatternStyle::Gradient, f.Pattern);
  ASSERT_TRUE(f.GetGradient());
  EXPECT_NE(g.get(), f.GetGradient().get());
  EXPECT_TRUE(f.GetGradient()->Equals(g.get()));

  f.Pattern = TDzvPatternStyle::Solid;
  EXPECT_FALSE(f.GetGradient());
  f.Pattern = TDzvPatternStyle::Gradient;
  EXPECT_TRUE(f.GetGradient());

  const TDzvFillPattern copy = f.Copy();
  EXPECT_NE(copy.GetGradient().get(), f.GetGradient().get());
  EXPECT_TRUE(copy.Equals(f));
  EXPECT_EQ(copy.GetHashCode(), f.GetHashCode());

  f.SetGradient(nullptr);
  EXPECT_EQ(TDzvPatternStyle::Gradient, f.Pattern);
  EXPECT_FALSE(f.GetGradient());
}

// Equality needs the same gradient kind, stops and geometry. The angle has no tolerance: 45 and
// 45.0000001 differ. Fills holding separately built equal gradients compare and hash alike.
TEST(CellFormatParts, GradientsCompareByTypeStopsAndGeometry) {
  auto linear = TwoStops(45);
  auto rect = TExcelRectangularGradient::CreateIntf(0, 0, 1, 1);
  rect->SetStops(linear->GetStops());
  EXPECT_FALSE(linear->Equals(rect.get()));
  EXPECT_FALSE(linear->Equals(TwoStops(45.0000001).get()));
  TDzvFillPattern a, b;
  a.SetGradient(linear);
  b.SetGradient(TwoStops(45));
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
}

// Position 1 is accepted; 1.0000001, -0.5 and NaN each throw error code 5. A rejected
// SetPosition(2) leaves the stop at its old 0.5.
TEST(CellFormatParts, StopPositionsOutsideTheUnitRaiseError5) {
  EXPECT_NO_THROW(TGradientStop::Create(1, Red()));
  for (double bad : {1.0000001, -0.5, std::nan("")}) {
    try {
      TGradientStop::Create(bad, Red());
      FAIL() << bad;
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(5, e.ErrorCode);
    }
  }
  TGradientStop s = TGradientStop::Create(0.5, Red());
  EXPECT_THROW(s.SetPosition(2), EDudoZovCoreException);
  EXPECT_EQ(0.5, s.Position);
}

// The expected hashes are fixed constants, so any change to field order or the hash fold shows
// here. Protection's hash depends on which field is true, so {true,false} and {false,true} differ.
TEST(CellAlignmentParts, HashesAreTheFoldsOfTheirFields) {
  EXPECT_EQ(-1552041776, TDzvCellAlignment::Empty().GetHashCode());
  EXPECT_EQ(-1630210728, TDzvProtection::Empty().GetHashCode());
  EXPECT_EQ(-1964166306, (TDzvProtection{true, false}).GetHashCode());
  EXPECT_NE((TDzvProtection{true, false}).GetHashCode(), (TDzvProtection{false, true}).GetHashCode());
  // Nine zero Booleans fold like nine zero integers.
  EXPECT_EQ(-1552041776, TDzvApplyCellAlignment::CreateNone().GetHashCode());
  TDzvApplyCellAlignment h, r;
  h.Horizontal = true;
  r.RelativeIndent = true;
  EXPECT_NE(h.GetHashCode(), r.GetHashCode());
}

// Empty puts VAlignment at Top. RelativeIndent and ReadingOrder each take part in equality, and
// Clear brings a changed value back to one equal to Empty.
TEST(CellAlignmentParts, EveryFieldCounts) {
  TDzvCellAlignment a = TDzvCellAlignment::Empty();
  EXPECT_EQ(TVDzvAlignment::Top, a.VAlignment);
  TDzvCellAlignment b = a;
  b.RelativeIndent = 1;
  EXPECT_TRUE(TDzvCellAlignment::NotEqual(a, b));
  b = a;
  b.ReadingOrder = 2;
  EXPECT_FALSE(TDzvCellAlignment::Equal(a, b));
  b.Clear();
  EXPECT_TRUE(TDzvCellAlignment::Equal(a, b));

  TDzvApplyCellAlignment x = TDzvApplyCellAlignment::CreateNone(), y = x;
  EXPECT_TRUE(TDzvApplyCellAlignment::Equal(x, y));
  y.RelativeIndent = true;
  EXPECT_TRUE(TDzvApplyCellAlignment::NotEqual(x, y));
}

// InitEmpty differs from Null but leaves the font name empty, the pattern at 0 and the borders
// null, and links all linked-style parts. CreateStandard fills a complete format whose parent name
// is Normal. TextWraps turns true from VAlignment Distributed alone.
TEST(DzvFormat, ConstructorsAndTests) {
  EXPECT_TRUE(TDzvFormat::Null().IsNull());
  const TDzvFormat empty = TDzvFormat::InitEmpty();
  EXPECT_TRUE(empty.IsNotNull());
  EXPECT_TRUE(empty.Font.Name.empty());
  EXPECT_EQ(0, static_cast<int>(empty.FillPattern.Pattern));
  EXPECT_TRUE(empty.Borders.IsNull());
  EXPECT_TRUE(empty.LinkedStyle.Equals(TLinkedStyle::CreateAll()));

  const TDzvFormat std = TDzvFormat::CreateStandard();
  EXPECT_EQ(u"Calibri", std.Font.Name);
  EXPECT_EQ(220, std.Font.Size20);
  EXPECT_EQ(TColorType::Theme, std.Font.Color.ColorType);
  EXPECT_EQ(TFontScheme::Minor, std.Font.Scheme);
  EXPECT_EQ(TVDzvAlignment::Bottom, std.VAlignment);
  EXPECT_TRUE(std.Locked);
  EXPECT_TRUE(std.Borders.IsNotNull());
  EXPECT_EQ(TDzvPatternStyle::None, std.FillPattern.Pattern);
  EXPECT_EQ(u"Normal", std.GetParentName());

  TDzvFormat wraps = TDzvFormat::InitEmpty();
  EXPECT_FALSE(wraps.TextWraps());
  wraps.VAlignment = TVDzvAlignment::Distributed;
  EXPECT_TRUE(wraps.TextWraps());
}

// Cloning a whole format deep-copies the fill's gradient, just as TDzvFillPattern::Copy does.
TEST(DzvFormat, CloneGivesTheFillItsOwnGradient) {
  TDzvFormat f = TDzvFormat::CreateStandard();
  f.FillPattern.SetGradient(TwoStops(90));
  const TDzvFormat c = f.Clone();
  EXPECT_NE(c.FillPattern.GetGradient().get(), f.FillPattern.GetGradient().get());
  EXPECT_TRUE(c.FillPattern.Equals(f.FillPattern));
}

// StyleMask chooses which style bits come from the source: Italic is ORed into the destination's
// Bold, giving Bold|Italic. Apply returns true only when something changed, so the repeat returns
// false. Equals treats masks 1 and 2 alike but not kAllStyles.
TEST(ApplyFlags, FontStyleBitsCopyOnlyWhereFlagged) {
  TDzvFont dest = TDzvFont::Default(), source = TDzvFont::Default();
  dest.Style = FsBold;
  source.Style = FsItalic;
  TDzvApplyFont flags;
  flags.StyleMask = FsItalic;
  EXPECT_TRUE(flags.Apply(dest, source));
  EXPECT_EQ(FsBold | FsItalic, dest.Style);
  EXPECT_FALSE(flags.Apply(dest, source));

  TDzvApplyFont a, b;
  a.StyleMask = 1;
  b.StyleMask = 2;
  EXPECT_TRUE(a.Equals(b));
  b.StyleMask = TDzvApplyFont::kAllStyles;
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(TDzvApplyFont::CreateTracking().IsEmpty());
}

// The standard format's parent is already Normal, so copying u"Normal" changes nothing and Apply
// returns false. Copying "Heading 1" sets Parent but leaves the destination's AutoLink true
// although the source's is false.
TEST(ApplyFlags, ParentStyleTreatsEmptyAsNormal) {
  TDzvFormat dest = TDzvFormat::CreateStandard(), source = dest;
  source.Parent = u"Normal";
  TDzvApplyFormat flags;
  flags.ParentStyle = true;
  EXPECT_FALSE(flags.Apply(dest, source));
  source.Parent = u"Heading 1";
  source.LinkedStyle.AutoLink = false;
  dest.LinkedStyle.AutoLink = true;
  EXPECT_TRUE(flags.Apply(dest, source));
  EXPECT_EQ(u"Heading 1", dest.Parent);
  EXPECT_TRUE(dest.LinkedStyle.AutoLink);
}

// With only Gradient flagged and a Solid source, the destination keeps Pattern Gradient but its
// gradient object is cleared, because the source exposes none. Flagging Pattern as well copies
// Solid.
TEST(ApplyFlags, GradientFlagFromASolidSourceClearsTheGradient) {
  TDzvFillPattern dest;
  dest.SetGradient(TwoStops(0));
  const TDzvFillPattern source = Fill(TDzvPatternStyle::Solid, Red(), Red());
  TDzvApplyFillPattern flags;
  flags.Gradient = true;
  EXPECT_TRUE(flags.Apply(dest, source));
  EXPECT_EQ(TDzvPatternStyle::Gradient, dest.Pattern);
  EXPECT_FALSE(dest.GetGradient());

  TDzvFillPattern dest2;
  dest2.SetGradient(TwoStops(0));
  flags.Pattern = true;
  flags.Apply(dest2, source);
  EXPECT_EQ(TDzvPatternStyle::Solid, dest2.Pattern);
}

// Only the number format and the left border arrive; HAlignment keeps the standard General.
// IsEmpty(true) counts border flags and IsEmpty(false) ignores them, as bordersOnly shows.
TEST(ApplyFlags, FormatApplyCopiesOnlyFlaggedParts) {
  TDzvFormat dest = TDzvFormat::CreateStandard(), source = dest;
  source.Format = u"0.00";
  source.HAlignment = THDzvAlignment::Right;
  source.Borders.Left = TDzvOneBorder::Create(TDzvBorderStyle::Thick, Red());
  TDzvApplyFormat flags;
  EXPECT_TRUE(flags.IsEmpty(true));
  flags.NumberFormat = true;
  flags.Borders.Left = true;
  EXPECT_FALSE(flags.IsEmpty(true));
  EXPECT_TRUE(flags.Apply(dest, source));
  EXPECT_EQ(u"0.00", dest.Format);
  EXPECT_EQ(THDzvAlignment::General, dest.HAlignment);
  EXPECT_EQ(TDzvBorderStyle::Thick, dest.Borders.Left.Style);

  TDzvApplyFormat bordersOnly;
  bordersOnly.Borders.Top = true;
  EXPECT_TRUE(bordersOnly.IsEmpty(false));
  EXPECT_FALSE(bordersOnly.IsEmpty(true));
}


// MurmurHash3, x86 32-bit, of one 4-byte block, from the published algorithm.
uint32_t Murmur3Of4Bytes(uint32_t block, uint32_t seed) {
  // The multiply constants and rotations of the x86 32-bit variant. The lambda is only called with
  // r of 13 or 15, so the right shift by 32-r never reaches 32.
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  const auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  uint32_t k = block * c1;
  k = rotl(k, 15) * c2;
  uint32_t h = seed ^ k;
  h = rotl(h, 13) * 5 + 0xe6546b64;
  // Finalisation mixes in the input length, which is always 4 bytes here.
  h ^= 4;
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

// Each Boolean field is hashed as one 4-byte block holding 1 or 0, and each result seeds the next,
// starting from 17. Horizontal is the first field and RelativeIndent the ninth, so the two
// single-flag hashes differ.
TEST(CellAlignmentParts, ApplyFlagsHashAsAMurmurChainFromSeventeen) {
  const auto chain = [](std::initializer_list<bool> fields) {
    uint32_t h = 17;
    for (bool f : fields) h = Murmur3Of4Bytes(f ? 1 : 0, h);
    return static_cast<int32_t>(h);
  };
  TDzvApplyCellAlignment none = TDzvApplyCellAlignment::CreateNone(), h = none, r = none;
  EXPECT_EQ(chain({false, false, false, false, false, false, false, false, false}), none.GetHashCode());
  h.Horizontal = true;
  r.RelativeIndent = true;
  EXPECT_EQ(chain({true, false, false, false, false, false, false, false, false}), h.GetHashCode());
  EXPECT_EQ(chain({false, false, false, false, false, false, false, false, true}), r.GetHashCode());
  EXPECT_NE(h.GetHashCode(), r.GetHashCode());
}

// The three Create arguments land, in order, in Dates1904, IsDateFormat and IndexedColorsAsRgb;
// Clear sets all three back to false.
TEST(XlsxCellSaveInfo, CreateSetsTheThreeSwitchesInOrder) {
  TXlsxCellSaveInfo info = TXlsxCellSaveInfo::Create(true, false, true);
  EXPECT_TRUE(info.Dates1904);
  EXPECT_FALSE(info.IsDateFormat);
  EXPECT_TRUE(info.IndexedColorsAsRgb);
  info.Clear();
  EXPECT_FALSE(info.Dates1904 || info.IsDateFormat || info.IndexedColorsAsRgb);
}

}  // namespace
}  // namespace dzv
