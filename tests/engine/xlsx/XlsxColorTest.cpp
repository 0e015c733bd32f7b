/*
 * Tests the reading and writing of the XLSX color element. Read wraps the given attributes in a
 * color element and parses them, passing the automatic kind to use when no attribute decides.
 * Write emits one color element through WriteXlsxColor. The cases cover the order of attributes on
 * output, indexed numbering with and without a palette, which attribute wins when several are
 * given, and eight-digit ARGB output.
 */
#include <gtest/gtest.h>

#include <string>

#include "XlsxTestSupport.h"
#include "engine/xlsx/XlsxColor.h"

namespace dzv {
namespace {

using testing::FragmentReader;
using testing::FragmentWriter;

// The default kind 8 is what an element without a deciding attribute reads as; AttributePrecedence
// passes 2 and 5 to see the kind carried through.
TExcelColor Read(const std::string& attributes, TAutomaticColor kind = 8) {
  FragmentReader r("<color " + attributes + "/>");
  return ReadXlsxColor(*r.Reader, kind);
}

std::string Write(const TExcelColor& color, bool indexedAsRgb = false, IColorWorkbook* workbook = nullptr) {
  FragmentWriter w;
  w.Writer.WriteStartElement(u"color");
  WriteXlsxColor(workbook, w.Writer, color, indexedAsRgb);
  w.Writer.WriteEndElement();
  return w.Text();
}

TEST(XlsxColor, ThemeWithTintRoundTripsTintFirst) {
  const TExcelColor c = Read("theme=\"1\" tint=\"-0.25\"");
  ASSERT_EQ(c.ColorType, TColorType::Theme);
  EXPECT_EQ(c.GetTheme(), 1);
  EXPECT_DOUBLE_EQ(c.Tint, -0.25);
  EXPECT_EQ(Write(c), "<color tint=\"-0.25\" theme=\"1\" />");
}

TEST(XlsxColor, IndexedCountsTheEightBuiltInColours) {
  const TExcelColor c = Read("indexed=\"64\"");
  ASSERT_EQ(c.ColorType, TColorType::Indexed);
  // The stored Index is not the attribute's number, yet writing it back gives indexed="64" again,
  // so reader and writer must stay in step.
  EXPECT_EQ(c.Index, 57);
  EXPECT_EQ(Write(c), "<color indexed=\"64\" />");
  testing::PaletteWorkbook palette;
  const TExcelColor red = Read("indexed=\"10\"");
  // With indexedAsRgb and a palette workbook the colour is written as the palette's ARGB; with no
  // workbook it falls back to the indexed attribute.
  EXPECT_EQ(Write(red, true, &palette), "<color rgb=\"FF000003\" />");
  EXPECT_EQ(Write(red, true, nullptr), "<color indexed=\"10\" />");
}

TEST(XlsxColor, AttributePrecedence) {
  EXPECT_TRUE(Read("auto=\"1\" rgb=\"FF112233\"", 2).IsAutomatic());
  EXPECT_EQ(Read("auto=\"1\" rgb=\"FF112233\"", 2).AutomaticKind, 2);
  // Theme 14 is not taken as a theme, so the rgb attribute supplies the colour.
  const TExcelColor beyondThemes = Read("theme=\"14\" rgb=\"FF112233\"");
  ASSERT_EQ(beyondThemes.ColorType, TColorType::RGB);
  EXPECT_EQ(beyondThemes.RGB.Argb, 0xFF112233u);
  const TExcelColor none = Read("", 5);
  EXPECT_TRUE(none.IsAutomatic());
  EXPECT_EQ(none.AutomaticKind, 5);
  const TExcelColor tinted = Read("rgb=\"FF112233\" tint=\"0.5\"");
  EXPECT_DOUBLE_EQ(tinted.Tint, 0.5);
  EXPECT_EQ(Read("theme=\"12\" indexed=\"8\"").ColorType, TColorType::Indexed);
}

TEST(XlsxColor, RgbWritesEightDigitsWithAnOpaqueAlpha) {
  // An alpha of 00 is written as FF, while a non-zero alpha such as 80 is kept as it is.
  EXPECT_EQ(Write(TExcelColor::FromArgb(0x0000FF00u)), "<color rgb=\"FF00FF00\" />");
  EXPECT_EQ(Write(TExcelColor::FromArgb(0x80000001u)), "<color rgb=\"80000001\" />");
  EXPECT_EQ(Write(TExcelColor::FromAutomaticKind(8)), "<color auto=\"1\" />");
}

}  // namespace
}  // namespace dzv
