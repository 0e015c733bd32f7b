/*
 * Parses path text into TPathData and checks the canonical text Data() writes back. That form uses
 * absolute coordinates, only M, L, C and Z, comma-joined pairs and spaces between commands. H, V,
 * Q and the relative forms are rewritten on parsing. Further tests check bounds, translation,
 * refusal of bad text with the old path kept, and filling and stroking a path on a canvas.
 */
#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PathData.h"

namespace {

using plat::TPathData;
using plat::TPathPointKind;
using plat::TRectF;

TEST(PathData, ReadsTheShapeTableSyntax) {
  // Commas before command letters, a relative move first, implicit lines.
  TPathData p;
  // A lowercase m at the start is relative to the origin, so it moves to the same point as M20,20.
  p.SetData(u"m 20, 20, L20, 20, 70, 20, 70, 60, 20, 60, 20, 20");
  ASSERT_EQ(p.Points().size(), 6u);
  EXPECT_EQ(p.Points()[0].Kind, TPathPointKind::MoveTo);
  EXPECT_EQ(p.GetBounds(), TRectF(20, 20, 70, 60));
  // The repeated 20,20 is kept as its own line point rather than merged, giving six points.
  EXPECT_EQ(p.Data(), u"M20,20 L20,20 L70,20 L70,60 L20,60 L20,20");
}

TEST(PathData, CommandsAndRelativeForms) {
  struct Case {
    const char16_t* text;
    const char16_t* data;
  } cases[] = {
      {u"M10 10 20 20", u"M10,10 L20,20"},               // pairs after M are lines
      {u"m10,10 5,5 l1-1", u"M10,10 L15,15 L16,14"},     // relative, a sign as separator
      {u"M0,0 H5 v3 h-2 Z", u"M0,0 L5,0 L5,3 L3,3 Z"},
      {u"M1.5,2.25e1 L-.5,+3", u"M1.5,22.5 L-0.5,3"},
      {u"M0,0 C1,2 3,4 5,6", u"M0,0 C1,2 3,4 5,6"},
      {u"M0,0 Q3,3 6,0", u"M0,0 C2,2 4,2 6,0"},
  };
  for (const Case& c : cases) {
    TPathData p;
    p.SetData(c.text);
    EXPECT_EQ(p.Data(), c.data) << plat::ToUtf8(c.text);
    TPathData back;
    // Parsing the canonical text again must give the same text, so Data() output is always
    // readable by SetData.
    back.SetData(p.Data());
    EXPECT_EQ(back.Data(), p.Data());
  }
}

TEST(PathData, BadTextThrowsAndKeepsThePath) {
  TPathData p;
  p.SetData(u"M1,1 L2,2");
  // The bad inputs are an unknown command, a lone coordinate, a command with no pairs, numbers
  // with no command, an exponent that overflows and a double sign.
  for (const char16_t* bad : {u"X1,2", u"M1", u"M1,2 L", u"10,10", u"M1e999,2", u"M--1,2"}) {
    EXPECT_THROW(p.SetData(bad), plat::EPathDataError) << plat::ToUtf8(bad);
    // A failed parse leaves the previous path in place.
    EXPECT_EQ(p.Data(), u"M1,1 L2,2");
  }
  // Empty text is valid and clears the path.
  p.SetData(u"");
  EXPECT_TRUE(p.IsEmpty());
}

TEST(PathData, TranslateMovesEveryPoint) {
  TPathData p;
  p.SetData(u"m 20, 20, L20, 20, 70, 20, 70, 60, 20, 60, 20, 20");
  p.Translate(100, 100);
  EXPECT_EQ(p.GetBounds(), TRectF(120, 120, 170, 160));
  EXPECT_EQ(p.Data(), u"M120,120 L120,120 L170,120 L170,160 L120,160 L120,120");
}

TEST(PathData, StrokedAndFilledOnACanvas) {
  plat::TBitmap b(100, 100);
  b.Clear(plat::TAlphaColors::Black);
  TPathData p;
  p.SetData(u"M20,20 L80,20 L80,80 L20,80 Z");
  {
    plat::TCanvas c(b);
    c.Fill = {plat::TBrushKind::Solid, 0xFFFF0000};
    c.FillPath(p, 1);
    c.Stroke = {plat::TBrushKind::Solid, 0xFF00FF00, 2};
    c.DrawPath(p, 1);
  }
  EXPECT_EQ(b.Pixel(50, 50), 0xFFFF0000u);  // inside: filled
  // The 2-pixel stroke is centred on the edge at y = 20 and is drawn after the fill, so it covers
  // that row.
  EXPECT_EQ(b.Pixel(50, 20), 0xFF00FF00u);  // on the edge: stroked
  EXPECT_EQ(b.Pixel(10, 10), 0xFF000000u);  // outside: untouched
}

}  // namespace
