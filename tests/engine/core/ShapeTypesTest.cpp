/*
 * Checks shape-type names and the clamping of points, rectangles and origin-plus-size boxes to the
 * window from -4000000 to 4000000, plus small MiscRecords value types. Ids without a name map to
 * an empty string.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/MiscRecords.h"
#include "engine/core/ShapeTypes.h"

namespace dzv {
namespace {

TEST(ShapeTypes, Names) {
  const std::pair<int32_t, const char16_t*> cases[] = {
      {0, u"NotPrimitive"}, {1, u"Rectangle"},    {5, u"IsocelesTriangle"}, {136, u"TextPlainText"},
      {202, u"TextBox"},    {203, u""},           {999, u""},                {1000, u"LineInv"},
      {1004, u"Dodecagon"}, {1005, u""},          {1006, u"Star6"},          {1047, u"Trapezoid2007"},
      {1048, u""},          {4095, u"Nil"},       {-1, u""},
  };
  for (auto [n, name] : cases) EXPECT_EQ(ShapeTypeName(n), name) << n;
}

TEST(ShapeTypes, CoordinateWindow) {
  TUIPoint p{5000000, -10};
  // true reports that the point was outside and has been clamped.
  EXPECT_TRUE(ClampPoint(p));
  EXPECT_EQ(p.X, 4000000);
  EXPECT_EQ(p.Y, -10);
  TUIPoint zero;
  EXPECT_FALSE(ClampPoint(zero));
  double x = NAN, y = 0;
  // A NaN coordinate counts as outside and is set to -4000000.
  EXPECT_TRUE(ClampPointCoordinates(x, y));
  EXPECT_EQ(x, -4000000);
  EXPECT_TRUE(PointOutsideLimits(0, NAN));
  EXPECT_FALSE(PointOutsideLimits(4000000, -4000000));

  TUIRectangle outside = TUIRectangle::FromLTRB(-9000000, 0, -5000000, 10);
  const TUIRectangle before = outside;
  // A rectangle wholly outside the window returns true and is left unchanged; one that crosses it
  // is clipped and returns false.
  EXPECT_TRUE(ClampRectangle(outside));
  EXPECT_EQ(outside, before);
  TUIRectangle crossing = TUIRectangle::FromLTRB(3000000, -5000000, 5000000, 10);
  EXPECT_FALSE(ClampRectangle(crossing));
  EXPECT_EQ(crossing, TUIRectangle::FromLTRB(3000000, -4000000, 4000000, 10));
  TUIRectangle nanRect{NAN, 0, 10, 10};
  EXPECT_TRUE(ClampRectangle(nanRect));

  double ox = -5000000, oy = 3000000, w = 2000000, h = 2000000;
  EXPECT_FALSE(ClampOriginAndSize(ox, oy, w, h));
  EXPECT_EQ(ox, -4000000);
  EXPECT_EQ(w, 1000000);  // the far edge stays at -3000000
  EXPECT_EQ(oy, 3000000);
  EXPECT_EQ(h, 1000000);  // pulled back to 4000000
  double fx = 4000001, fy = 0, fw = 1, fh = 1;
  // An origin past the window edge means the whole box is outside, so true is returned.
  EXPECT_TRUE(ClampOriginAndSize(fx, fy, fw, fh));
}

TEST(MiscRecords, CropsAnchorsAndParts) {
  EXPECT_FALSE(TCropArea::Empty().IsNull());
  TCropArea c = TCropArea::Create(1, 2, 3, 4);
  c.SetNull();
  EXPECT_TRUE(c.IsNull());
  EXPECT_TRUE(THeaderOrFooterAnchor().Equals(THeaderOrFooterAnchor::Create(0, 0)));
  EXPECT_FALSE(THeaderOrFooterAnchor().Equals(THeaderOrFooterAnchor::Create(0, 5)));
  EXPECT_FALSE(THeaderOrFooterAnchor::Create(0, 5).Equals(THeaderOrFooterAnchor()));
  EXPECT_TRUE(THeaderOrFooterAnchor::Create(3, 5).Equals(THeaderOrFooterAnchor::Create(3, 5)));
  TCustomXmlPart part = TCustomXmlPart::Create(TGUID{}, u"<x/>", {u"urn:a"});
  // GetSchemas gives a separate vector, so adding to it leaves the part's list at one entry.
  std::vector<plat::UString> schemas = part.GetSchemas();
  schemas.push_back(u"urn:b");
  EXPECT_EQ(part.GetSchemas().size(), 1u);
}

}  // namespace
}  // namespace dzv
