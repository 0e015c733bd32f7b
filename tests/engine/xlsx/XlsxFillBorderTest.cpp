/*
 * Tests the fill and border readers and writers of the xlsx styles on single XML fragments. Each
 * fragment is read by ReadFill or ReadBorder into a model value, with flags telling which parts it
 * set. The value is then written back inside a wrapping element, and the text is compared with
 * what is expected. Fill tests cover pattern names, cell and differential fills, automatic colours
 * and gradients. Border tests cover style names, diagonals, differential borders with inner edges,
 * and the assertion on a wrong start element.
 */
#include <gtest/gtest.h>

#include <string>

#include "XlsxTestSupport.h"
#include "engine/core/ExcelGradient.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"

namespace dzv {
namespace {

using testing::FragmentReader;
using testing::FragmentWriter;

// The reader must end at Eof, so any content left unconsumed fails the test; differential selects
// the rules of a differential format, and apply receives the flags of the parts the fragment set.
TDzvFillPattern ReadFill(const std::string& xml, bool differential, TDzvApplyFillPattern& apply) {
  FragmentReader r(xml);
  TDzvFillPattern fill;
  TXlsxFillReaderWriter::ReadFill(*r.Reader, differential, apply, fill);
  EXPECT_TRUE(r.Reader->Eof());
  return fill;
}

// The helper opens the "fill" element and WriteFill adds only its content; as
// DifferentialFillWithOnlyABackground shows, when WriteFill adds nothing the whole text comes back
// empty.
std::string WriteFill(const TDzvFillPattern& fill, const TDzvApplyFillPattern& apply, bool differential) {
  FragmentWriter w;
  w.Writer.WriteStartElement(u"fill");
  TXlsxFillReaderWriter::WriteFill(nullptr, w.Writer, fill, false, apply, differential);
  w.Writer.WriteEndElement();
  return w.Text();
}

TEST(XlsxFill, PatternNamesBothWays) {
  // Every named style from 1 to 19 must survive value to name to value.
  for (int32_t n = 1; n <= 19; ++n) {
    const auto style = static_cast<TDzvPatternStyle>(n);
    EXPECT_EQ(PatternStyleFromName(PatternStyleName(style)), style) << n;
  }
  EXPECT_EQ(PatternStyleName(TDzvPatternStyle::Gray0625), u"gray0625");
  // A value with no name is written as "none", and the lookup by name is case-sensitive, so
  // "Solid" is not found.
  EXPECT_EQ(PatternStyleName(static_cast<TDzvPatternStyle>(77)), u"none");
  EXPECT_EQ(PatternStyleFromName(u"Solid"), TDzvPatternStyle::None);
}

TEST(XlsxFill, CellPatternRoundTrip) {
  TDzvApplyFillPattern apply;
  const TDzvFillPattern fill = ReadFill(
      "<fill><patternFill patternType=\"gray0625\"><fgColor rgb=\"FFFF0000\"/><bgColor indexed=\"64\"/>"
      "</patternFill></fill>",
      false, apply);
  EXPECT_EQ(fill.Pattern, TDzvPatternStyle::Gray0625);
  EXPECT_EQ(fill.FgColor.RGB.Argb, 0xFFFF0000u);
  // indexed="64" in the file is held as index 57 in the model, and the writer turns it back into
  // 64.
  EXPECT_EQ(fill.BgColor.Index, 57);
  EXPECT_TRUE(apply.Pattern && apply.FgColor && apply.BgColor);
  // CreateAll(true) flags every part, so all of them are written.
  EXPECT_EQ(WriteFill(fill, TDzvApplyFillPattern::CreateAll(true), false),
            "<fill><patternFill patternType=\"gray0625\"><fgColor rgb=\"FFFF0000\" /><bgColor indexed=\"64\" />"
            "</patternFill></fill>");
  // Automatic colours of a cell fill are not written.
  EXPECT_EQ(WriteFill(TDzvFillPattern::Init(), TDzvApplyFillPattern::CreateAll(true), false),
            "<fill><patternFill patternType=\"none\" /></fill>");
  // The automatic kinds follow the pattern.
  const TDzvFillPattern solid = ReadFill("<fill><patternFill patternType=\"solid\"/></fill>", false, apply);
  // No element: the automatic pattern colour (64), black as other readers
  // show it, where an automatic colour of a solid fill is the background.
  EXPECT_EQ(solid.FgColor.AutomaticKind, 1);
  // An automatic foreground of a cell format's solid fill is that black too;
  // a differential format's is the background it paints over.
  const char* autos = "<fill><patternFill patternType=\"solid\"><fgColor auto=\"1\"/><bgColor auto=\"1\"/>"
                      "</patternFill></fill>";
  // Both automatic colours of a cell fill read as kind 1; read as a differential fill, the
  // foreground becomes kind 2.
  const TDzvFillPattern cell = ReadFill(autos, false, apply);
  EXPECT_EQ(cell.FgColor.AutomaticKind, 1);
  EXPECT_EQ(cell.BgColor.AutomaticKind, 1);
  EXPECT_EQ(ReadFill(autos, true, apply).FgColor.AutomaticKind, 2);
}

TEST(XlsxFill, DifferentialFillWithOnlyABackground) {
  TDzvApplyFillPattern apply;
  const TDzvFillPattern fill =
      ReadFill("<fill><patternFill><bgColor rgb=\"FFFFC7CE\"/></patternFill></fill>", true, apply);
  // A differential fill with a bgColor and no patternType reads as Solid, but apply.Pattern stays
  // false, so the written fill again has no patternType.
  EXPECT_EQ(fill.Pattern, TDzvPatternStyle::Solid);
  EXPECT_FALSE(apply.Pattern);
  EXPECT_FALSE(apply.FgColor);
  EXPECT_TRUE(apply.BgColor);
  EXPECT_EQ(WriteFill(fill, apply, true), "<fill><patternFill><bgColor rgb=\"FFFFC7CE\" /></patternFill></fill>");
  // Nothing flagged: nothing at all.
  EXPECT_EQ(WriteFill(fill, TDzvApplyFillPattern(), true), "");
}

TEST(XlsxFill, GradientsKeepTheirStops) {
  TDzvApplyFillPattern apply;
  const TDzvFillPattern linear = ReadFill(
      "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color theme=\"0\"/></stop>"
      "<stop position=\"0.5\"><color rgb=\"FF00FF00\"/></stop><stop position=\"1\"><color theme=\"4\"/></stop>"
      "</gradientFill></fill>",
      false, apply);
  // A gradientFill reads as the Gradient pattern, with apply.Pattern set and its stops kept in
  // file order.
  ASSERT_EQ(linear.Pattern, TDzvPatternStyle::Gradient);
  EXPECT_TRUE(apply.Pattern);
  const auto gradient = linear.GetGradient();
  ASSERT_EQ(gradient->GradientType(), TGradientType::Linear);
  EXPECT_DOUBLE_EQ(static_cast<const TExcelLinearGradient&>(*gradient).RotationAngle, 90);
  const auto stops = gradient->GetStops();
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_DOUBLE_EQ(stops[1].Position, 0.5);
  EXPECT_EQ(stops[1].Color.RGB.Argb, 0xFF00FF00u);
  EXPECT_EQ(stops[2].Color.GetTheme(), 4);
  // The writer adds type="linear", which the input left out.
  EXPECT_EQ(WriteFill(linear, apply, false),
            "<fill><gradientFill type=\"linear\" degree=\"90\"><stop position=\"0\"><color theme=\"0\" /></stop>"
            "<stop position=\"0.5\"><color rgb=\"FF00FF00\" /></stop><stop position=\"1\"><color theme=\"4\" />"
            "</stop></gradientFill></fill>");
  const TDzvFillPattern path = ReadFill(
      "<fill><gradientFill type=\"path\" left=\"0.25\" right=\"0.75\" top=\"0.5\" bottom=\"0.5\">"
      "<stop position=\"0\"><color rgb=\"FFFFFFFF\"/></stop></gradientFill></fill>",
      true, apply);
  // The path bounds come back in the writer's fixed order (top, left, bottom, right), whatever
  // order the input used.
  EXPECT_EQ(WriteFill(path, apply, true),
            "<fill><gradientFill type=\"path\" top=\"0.5\" left=\"0.25\" bottom=\"0.5\" right=\"0.75\">"
            "<stop position=\"0\"><color rgb=\"FFFFFFFF\" /></stop></gradientFill></fill>");
}

// apply and inner are optional; with nullptr neither the flags nor the inner edges are collected.
TDzvBorders ReadBorder(const std::string& xml, TDzvApplyBorders* apply = nullptr, TXlsxInnerBorders* inner = nullptr) {
  FragmentReader r(xml);
  TDzvBorders borders;
  TXlsxBorderReaderWriter::ReadBorder(*r.Reader, apply, inner, borders);
  EXPECT_TRUE(r.Reader->Eof());
  return borders;
}

std::string WriteBorder(const TDzvBorders& b, bool omitEmpty, const TDzvApplyBorders& apply,
                        const TXlsxInnerBorders* inner = nullptr) {
  FragmentWriter w;
  w.Writer.WriteStartElement(u"border");
  TXlsxBorderReaderWriter::WriteBorder(nullptr, w.Writer, b, false, omitEmpty, inner, apply);
  w.Writer.WriteEndElement();
  return w.Text();
}

TEST(XlsxBorder, StyleNamesBothWays) {
  // Styles 0 to 13 all round-trip by name; an unknown name reads as None.
  for (int32_t n = 0; n <= 13; ++n) {
    const auto style = static_cast<TDzvBorderStyle>(n);
    EXPECT_EQ(BorderStyleFromName(BorderStyleName(style)), style) << n;
  }
  EXPECT_EQ(BorderStyleFromName(u"thinner"), TDzvBorderStyle::None);
}

TEST(XlsxBorder, DiagonalUpAndDown) {
  const TDzvBorders b = ReadBorder(
      "<border diagonalUp=\"1\" diagonalDown=\"true\"><left style=\"thin\"><color rgb=\"FF0000FF\"/></left>"
      "<right/><top/><bottom style=\"bogus\"/><diagonal style=\"dashDot\"><color indexed=\"10\"/></diagonal>"
      "<vertical style=\"thick\"/></border>");
  // "1" and "true" both count as set, so both diagonal flags give Both. The bogus bottom style
  // reads as None. vertical is not written back, because no inner edges are passed, and the writer
  // puts diagonalDown before diagonalUp.
  EXPECT_EQ(b.DiagonalStyle, TDzvDiagonalBorder::Both);
  EXPECT_EQ(b.Left.Style, TDzvBorderStyle::Thin);
  EXPECT_EQ(b.Left.Color.RGB.Argb, 0xFF0000FFu);
  EXPECT_EQ(b.Bottom.Style, TDzvBorderStyle::None);
  EXPECT_EQ(b.Diagonal.Style, TDzvBorderStyle::DashDot);
  EXPECT_EQ(WriteBorder(b, false, TDzvApplyBorders()),
            "<border diagonalDown=\"1\" diagonalUp=\"1\"><left style=\"thin\"><color rgb=\"FF0000FF\" /></left>"
            "<right /><top /><bottom /><diagonal style=\"dashDot\"><color indexed=\"10\" /></diagonal></border>");
  EXPECT_EQ(ReadBorder("<border diagonalDown=\"1\"/>").DiagonalStyle, TDzvDiagonalBorder::DiagDown);
  // end is read into Right, and its double style wins over hair.
  EXPECT_EQ(ReadBorder("<border><start style=\"hair\"/><end style=\"double\"/></border>").Right.Style,
            TDzvBorderStyle::Double);
}

TEST(XlsxBorder, DifferentialBorderWithOnlyABottom) {
  // A tracking apply records which edges appear; diagonalUp="0" still sets apply.DiagonalStyle
  // because the attribute is present.
  TDzvApplyBorders apply = TDzvApplyBorders::CreateTracking();
  TXlsxInnerBorders inner;
  const TDzvBorders b = ReadBorder(
      "<border diagonalUp=\"0\"><bottom style=\"medium\"><color theme=\"5\"/></bottom>"
      "<horizontal style=\"thin\"/></border>",
      &apply, &inner);
  EXPECT_TRUE(apply.Bottom);
  EXPECT_TRUE(apply.DiagonalStyle);
  EXPECT_FALSE(apply.Left || apply.Right || apply.Top || apply.Diagonal);
  EXPECT_TRUE(inner.ApplyHorizontal);
  EXPECT_FALSE(inner.ApplyVertical);
  EXPECT_EQ(inner.Horizontal.Style, TDzvBorderStyle::Thin);
  // With DiagonalStyle cleared and omitEmpty set, only the flagged bottom and the inner horizontal
  // are written; the horizontal gains color auto="1".
  apply.DiagonalStyle = false;
  EXPECT_EQ(WriteBorder(b, true, apply, &inner),
            "<border><bottom style=\"medium\"><color theme=\"5\" /></bottom>"
            "<horizontal style=\"thin\"><color auto=\"1\" /></horizontal></border>");
  // With omitEmpty off and nothing flagged, all five outer edges are written, empty ones as bare
  // elements, and no inner edge appears without inner.
  EXPECT_EQ(WriteBorder(b, false, TDzvApplyBorders()),
            "<border><left /><right /><top /><bottom style=\"medium\"><color theme=\"5\" /></bottom><diagonal />"
            "</border>");
}

TEST(XlsxBorder, TheReaderMustStandOnABorder) {
  // A reader placed on any element other than border trips the assertion, and MessageOf returns
  // its text.
  FragmentReader r("<fill/>");
  TDzvBorders b;
  EXPECT_EQ(testing::MessageOf([&] { TXlsxBorderReaderWriter::ReadBorder(*r.Reader, nullptr, nullptr, b); }),
            u"LoadFromXml should be called from the start of a border element (Assertion failure)");
}

}  // namespace
}  // namespace dzv
