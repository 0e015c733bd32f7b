// Shape geometry: instances of a rounded rectangle and a right arrow built as
// the shape reader builds them, binding, lookup and equality.

#include <gtest/gtest.h>

#include <cmath>

#include "ShapeTestSupport.h"
#include "platform/rtl/Exception.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// A 100 x 40 pt box in EMU.
const TDrawingRelativeRect kBox = TDrawingRelativeRect::Create(0, 0, 100 * 12700.0, 40 * 12700.0);

// Builds the roundRect definition in the order the reader adds its parts. adj defaults to 16667,
// and a clamps it to 0..50000. x1 = ss*a/100000 is the corner radius, and il = x1*0.29289 insets
// the text rectangle. For kBox, ss is 40 pt, so x1 comes to about 6.667 pt.
TShapeGeomRef RoundRect() {
  TShapeGeomRef g = TShapeGeom::CreateIntf(u"roundRect");
  Av(*g, u"adj", u"val 16667");
  Gd(*g, u"a", u"pin 0 adj 50000");
  Gd(*g, u"x1", u"*/ ss a 100000");
  Gd(*g, u"x2", u"+- r 0 x1");
  Gd(*g, u"y2", u"+- b 0 x1");
  Gd(*g, u"il", u"*/ x1 29289 100000");
  Gd(*g, u"ir", u"+- r 0 il");
  Gd(*g, u"ib", u"+- b 0 il");
  TextRect(*g, u"il", u"il", u"ir", u"ib");
  auto path = TShapePath::Create();
  path->ExtrusionOk = path->Stroke = true;
  // Each call makes a new arc whose width and height radii are both x1. Ref resolves names against
  // g, so the guides above must already be there.
  auto arc = [&](const char16_t* st, const char16_t* sw) {
    auto a = TShapeActionArcTo::Create();
    a->WR = Ref(*g, u"x1");
    a->HR = Ref(*g, u"x1");
    a->StAng = Ref(*g, st);
    a->SwAng = Ref(*g, sw);
    return a;
  };
  // The path is moveTo (l, x1), then four arc/line pairs, one per corner, then close. Item 1 is
  // the first arc, which CornerRadius reads.
  path->Actions.Add(TShapeActionMoveTo::Create(Pt(*g, u"l", u"x1")));
  path->Actions.Add(arc(u"cd2", u"cd4"));
  path->Actions.Add(TShapeActionLineTo::Create(Pt(*g, u"x2", u"t")));
  path->Actions.Add(arc(u"3cd4", u"cd4"));
  path->Actions.Add(TShapeActionLineTo::Create(Pt(*g, u"r", u"y2")));
  path->Actions.Add(arc(u"0", u"cd4"));
  path->Actions.Add(TShapeActionLineTo::Create(Pt(*g, u"x1", u"b")));
  path->Actions.Add(arc(u"cd4", u"cd4"));
  path->Actions.Add(TShapeActionClose::Create());
  g->GetPathList().Add(std::move(path));
  return g;
}

// Builds the rightArrow definition. With kBox, ss = 40 and a2 = 50000, so dx1 = 20 and x1 = 100 -
// 20 = 80. With a1 = 50000, dy1 = 40*50000/200000 = 10, which gives y1 = 20 - 10 = 10 and y2 = 30.
TShapeGeomRef RightArrow() {
  TShapeGeomRef g = TShapeGeom::CreateIntf(u"rightArrow");
  Av(*g, u"adj1", u"val 50000");
  Av(*g, u"adj2", u"val 50000");
  // maxAdj2 = 100000*w/ss is the largest a2 that keeps the head length dx1 within the width.
  Gd(*g, u"maxAdj2", u"*/ 100000 w ss");
  Gd(*g, u"a1", u"pin 0 adj1 100000");
  Gd(*g, u"a2", u"pin 0 adj2 maxAdj2");
  Gd(*g, u"dx1", u"*/ ss a2 100000");
  Gd(*g, u"x1", u"+- r 0 dx1");
  Gd(*g, u"dy1", u"*/ h a1 200000");
  Gd(*g, u"y1", u"+- vc 0 dy1");
  Gd(*g, u"y2", u"+- vc dy1 0");
  // For kBox, dx2 = 10*20/20 = 10, so x2 = 90 is the text rectangle's right edge.
  Gd(*g, u"dx2", u"*/ y1 dx1 hd2");
  Gd(*g, u"x2", u"+- x1 dx2 0");
  // The single handle moves adj1 vertically between the literals 0 and 100000, and it sits at (r,
  // y1).
  auto handle = TShapeAdjustHandleXY::Create();
  handle->GdRefY = Ref(*g, u"adj1");
  handle->MinY = Ref(*g, u"0");
  handle->MaxY = Ref(*g, u"100000");
  handle->Pos = Pt(*g, u"r", u"y1");
  g->GetAhList().Add(std::move(handle));
  // The single connection site is the tip (r, vc), with angle 0.
  auto site = TShapeConnection::Create();
  site->Pos = Pt(*g, u"r", u"vc");
  site->Ang = Ref(*g, u"0");
  g->GetCxnList().Add(std::move(site));
  TextRect(*g, u"l", u"y1", u"x2", u"y2");
  auto path = TShapePath::Create();
  // Each row is an (x, y) pair of guide names. Row 0 becomes the moveTo and the other six become
  // lineTos, giving the seven points RightArrowOutline expects.
  const char16_t* outline[][2] = {{u"l", u"y1"}, {u"x1", u"y1"}, {u"x1", u"t"}, {u"r", u"vc"},
                                  {u"x1", u"b"}, {u"x1", u"y2"}, {u"l", u"y2"}};
  path->Actions.Add(TShapeActionMoveTo::Create(Pt(*g, outline[0][0], outline[0][1])));
  for (size_t i = 1; i < std::size(outline); ++i)
    path->Actions.Add(TShapeActionLineTo::Create(Pt(*g, outline[i][0], outline[i][1])));
  path->Actions.Add(TShapeActionClose::Create());
  g->GetPathList().Add(std::move(path));
  return g;
}

struct TXY {
  double X, Y;
};

// The points of the moves and lines of the first path, in points.
std::vector<TXY> Outline(IShapeGeom& g) {
  // A new pass, so that no guide value cached by an earlier evaluation is reused.
  const TShapePass pass = NewShapePass();
  const TShapePath* path = g.GetPathList().GetItem(0);
  std::vector<TXY> points;
  // Only actions that cast to TShapeActionPointTo are read; arcs and close give null and are
  // skipped. The path's W and H go with each coordinate.
  for (const TShapeAction* a : path->Actions)
    if (const auto* p = dynamic_cast<const TShapeActionPointTo*>(a))
      points.push_back({p->Point.X->GetX(kBox, pass, path->W), p->Point.Y->GetY(kBox, pass, path->H)});
  return points;
}

double CornerRadius(IShapeGeom& g) {
  // Assumes a RoundRect-shaped path: action 1 must be an arc, or the cast gives null. The length
  // comes out in points for kBox.
  const auto* arc = dynamic_cast<const TShapeActionArcTo*>(g.GetPathList().GetItem(0)->Actions.GetItem(1));
  return arc->WR->GetLength(kBox, NewShapePass(), 0, 0);
}

}  // namespace

// Checks the instance, not the definition, against the points traced in RightArrow.
TEST(ShapeGeom, RightArrowOutline) {
  const TShapeGeomRef instance = RightArrow()->Instantiate();
  const std::vector<TXY> expected = {{0, 10}, {80, 10}, {80, 0}, {100, 20}, {80, 40}, {80, 30}, {0, 30}};
  const std::vector<TXY> got = Outline(*instance);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, expected[i].X, 1e-9) << i;
    EXPECT_NEAR(got[i].Y, expected[i].Y, 1e-9) << i;
  }
  const TShapePass pass = NewShapePass();
  const TShapeTextRect* rect = instance->GetTextRect();
  EXPECT_NEAR(rect->R->GetX(kBox, pass, 0), 90, 1e-9);  // x2 = x1 + y1 * dx1 / (h/2)
  EXPECT_NEAR(rect->T->GetY(kBox, pass, 0), 10, 1e-9);
  // The handle refers to the instance's own adjust value.
  const auto* handle = dynamic_cast<const TShapeAdjustHandleXY*>(instance->GetAhList().GetItem(0));
  // Pointer equality: instantiating rebinds the handle to the copied adj1 rather than keeping the
  // definition's guide.
  EXPECT_EQ(handle->GdRefY, instance->GetAvList().FindByName(u"adj1"));
}

TEST(ShapeGeom, RoundRectCornerRadiusFollowsItsAdjustValue) {
  const TShapeGeomRef preset = RoundRect();
  // The default adj of 16667 gives 40*16667/100000, about 6.667 pt.
  EXPECT_NEAR(CornerRadius(*preset->Instantiate()), 40 * 16667 / 100000.0, 1e-9);

  // adj = 25000 gives x1 = 40*25000/100000 = 10, so moveTo (l, x1) has Y 10 and lnTo (x2, t) has X
  // 100 - 10 = 90. The guide named other matches nothing in the geometry.
  TShapeGuideList overrides;
  overrides.Add(TShapeGuide::Create(u"adj", TShapeVal::Create(25000)));
  overrides.Add(TShapeGuide::Create(u"adj", TShapeVal::Create(1)));  // the first of a name wins
  overrides.Add(TShapeGuide::Create(u"other", TShapeVal::Create(1)));
  const TShapeGeomRef instance = preset->InstantiateWith(overrides);
  EXPECT_NEAR(CornerRadius(*instance), 10, 1e-9);
  const std::vector<TXY> outline = Outline(*instance);
  EXPECT_NEAR(outline[0].Y, 10, 1e-9);  // moveTo (l, x1)
  EXPECT_NEAR(outline[1].X, 90, 1e-9);  // lnTo (x2, t)
  // The definition keeps its own default.
  EXPECT_NEAR(CornerRadius(*preset->Instantiate()), 40 * 16667 / 100000.0, 1e-9);
  const TShapePass pass = NewShapePass();
  // A raw guide value is in EMU: ss = 40*12700, times 16667/100000.
  EXPECT_NEAR(preset->GetGdList().FindByName(u"x1")->GetValue(0, kBox, pass), 40 * 12700 * 0.16667, 1e-6);
  // The instance's adj differs from the definition's, so the two geometries are unequal.
  EXPECT_FALSE(instance->Equals(preset.get()));
}

TEST(ShapeGeom, InstantiatingWithItsOwnListGivesAnEqualGeometryOfOtherGuides) {
  const TShapeGeomRef preset = RightArrow();
  // Both ways of instantiating with unchanged adjust values must give a geometry that is equal in
  // both directions and hashes the same, yet holds objects of its own.
  for (const TShapeGeomRef& copy : {preset->InstantiateWith(preset->GetAvList()), preset->Instantiate()}) {
    EXPECT_TRUE(copy->Equals(preset.get()));
    EXPECT_TRUE(preset->Equals(copy.get()));
    EXPECT_EQ(copy->GetHashCode(), preset->GetHashCode());
    EXPECT_EQ(copy->GetName(), u"rightArrow");
    // Pointer inequality at each index shows that every guide is a new object.
    for (int32_t i = 0; i < preset->GetGdList().GetCount(); ++i)
      EXPECT_NE(copy->GetGdList().GetItem(i), preset->GetGdList().GetItem(i));
    EXPECT_NE(copy->GetAvList().GetItem(0), preset->GetAvList().GetItem(0));
    // Every reference inside the instance points at the instance's guides.
    const auto* mul = dynamic_cast<const TShapeArgFormula*>(copy->GetGdList().FindByName(u"dx1")->GetFormula());
    EXPECT_EQ(mul->GetArg2(), copy->GetGdList().FindByName(u"a2"));
    // Even a built-in argument is a private copy.
    EXPECT_NE(mul->GetArg1(), BuiltInGuides().GetItem(u"ss"));
  }
}

// An adjust value and a guide share the name adj. The lookup returns the guide list's entry. The
// second argument decides whether built-in names such as wd2 may be found.
TEST(ShapeGeom, FindGuidePrefersGuidesAndBuiltInsOnlyWhenAllowed) {
  const TShapeGeomRef g = TShapeGeom::CreateIntf(u"");
  Av(*g, u"adj", u"val 1");
  Gd(*g, u"adj", u"val 2");
  TShapeGuideRef found;
  ASSERT_TRUE(g->FindGuide(u"adj", false, found));
  EXPECT_EQ(found, g->GetGdList().GetItem(0));
  EXPECT_FALSE(g->FindGuide(u"wd2", false, found));
  // A failed lookup leaves found null.
  EXPECT_EQ(found, nullptr);
  ASSERT_TRUE(g->FindGuide(u"wd2", true, found));
  EXPECT_EQ(found->GetName(), u"wd2");
}

TEST(ShapeGeom, GuideArithmeticFaultsGiveFinitePoints) {
  const TShapeGeomRef g = TShapeGeom::CreateIntf(u"broken");
  // div0 divides by zero, root takes the root of -5 and nan is 0/0. Each of p1..p6 squares the one
  // before: p1 ≈ 4.6e18, p2 ≈ 2.1e37, p3 ≈ 4.5e74, p4 ≈ 2.1e149 and p5 ≈ 4.2e298, so p6 passes the
  // double range.
  Gd(*g, u"div0", u"*/ w 1 0");
  Gd(*g, u"neg", u"+- 0 0 5");
  Gd(*g, u"root", u"sqrt neg");
  Gd(*g, u"nan", u"*/ 0 1 0");
  Gd(*g, u"p1", u"*/ 2147483647 2147483647 1");
  Gd(*g, u"p2", u"*/ p1 p1 1");
  Gd(*g, u"p3", u"*/ p2 p2 1");
  Gd(*g, u"p4", u"*/ p3 p3 1");
  Gd(*g, u"p5", u"*/ p4 p4 1");
  Gd(*g, u"p6", u"*/ p5 p5 1");
  auto path = TShapePath::Create();
  // A nonzero path size, so the points must stay 0 even when scaled by it.
  path->W = 7;
  path->H = 3;
  path->Actions.Add(TShapeActionMoveTo::Create(Pt(*g, u"div0", u"root")));
  path->Actions.Add(TShapeActionLineTo::Create(Pt(*g, u"nan", u"p6")));
  g->GetPathList().Add(std::move(path));
  const TShapeGeomRef instance = g->Instantiate();
  // Every faulty guide must reach the outline as exactly 0, not as infinity or NaN.
  for (const TXY& p : Outline(*instance)) {
    EXPECT_TRUE(std::isfinite(p.X));
    EXPECT_TRUE(std::isfinite(p.Y));
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(p.Y, 0);
  }
}

TEST(ShapeGeom, ADefinitionWhoseGuideNamesItselfBindsAndIsFreed) {
  const TShapeGeomRef g = TShapeGeom::CreateIntf(u"");
  auto f = std::make_unique<TShapeAddSub>();
  TShapeAddSub* formula = f.get();
  g->GetGdList().Add(TShapeGuide::Create(u"loop", std::move(f)));
  // Ref finds loop because the guide was added to the list before its arguments are set.
  formula->SetArg1(Ref(*g, u"loop"));
  formula->SetArg2(Ref(*g, u"1"));
  formula->SetArg3(Ref(*g, u"0"));
  const TShapeGeomRef instance = g->Instantiate();
  const TShapeGuideRef loop = instance->GetGdList().GetItem(0);
  // The instance's cycle points at the instance's own guide, not the definition's.
  EXPECT_EQ(dynamic_cast<const TShapeArgFormula*>(loop->GetFormula())->GetArg1(), loop);
  EXPECT_EQ(loop->GetValue(0, kBox, NewShapePass()), 0);
  // Comparing the two cycles must end and find them equal.
  EXPECT_TRUE(instance->Equals(g.get()));
}

TEST(ShapeGeom, PartsDifferingInOneAttributeAreUnequal) {
  const TShapeGeomRef g = TShapeGeom::CreateIntf(u"");
  // Each call builds the same base path and then applies one change, so every inequality below
  // comes from a single attribute.
  auto path = [&](auto change) {
    auto p = TShapePath::Create();
    p->ExtrusionOk = p->Stroke = true;
    p->W = 10;
    p->H = 20;
    p->Actions.Add(TShapeActionMoveTo::Create(Pt(*g, u"l", u"t")));
    change(*p);
    return p;
  };
  const auto base = path([](TShapePath&) {});
  EXPECT_TRUE(base->Equals(path([](TShapePath&) {}).get()));
  EXPECT_EQ(base->GetHashCode(), path([](TShapePath&) {})->GetHashCode());
  // W, H, Fill, Stroke, ExtrusionOk and the number of actions each take part in path equality.
  EXPECT_FALSE(base->Equals(path([](TShapePath& p) { p.W = 11; }).get()));
  EXPECT_FALSE(base->Equals(path([](TShapePath& p) { p.H = 21; }).get()));
  EXPECT_FALSE(base->Equals(path([](TShapePath& p) { p.Fill = TShapePathFill::None; }).get()));
  EXPECT_FALSE(base->Equals(path([](TShapePath& p) { p.Stroke = false; }).get()));
  EXPECT_FALSE(base->Equals(path([](TShapePath& p) { p.ExtrusionOk = false; }).get()));
  EXPECT_FALSE(base->Equals(path([&](TShapePath& p) { p.Actions.Add(TShapeActionClose::Create()); }).get()));

  // The same two points go into both Bezier kinds, so only the kind of action differs.
  const std::vector<TShapePoint> points = {Pt(*g, u"l", u"t"), Pt(*g, u"r", u"b")};
  const auto cubic = TShapeActionCubicBezierTo::Create(points);
  const auto quad = TShapeActionQuadBezierTo::Create(points);
  EXPECT_FALSE(cubic->Equals(quad.get()));
  EXPECT_FALSE(quad->Equals(cubic.get()));
  EXPECT_TRUE(cubic->Equals(TShapeActionCubicBezierTo::Create(points).get()));
  EXPECT_FALSE(TShapeActionMoveTo::Create(points[0])->Equals(TShapeActionLineTo::Create(points[0]).get()));
  EXPECT_TRUE(TShapeActionClose::Create()->Equals(TShapeActionClose::Create().get()));

  const auto xy = TShapeAdjustHandleXY::Create();
  const auto polar = TShapeAdjustHandlePolar::Create();
  EXPECT_FALSE(xy->Equals(polar.get()));
  // The paths above were never added to g, so its path list is empty and index 0 throws.
  EXPECT_THROW(g->GetPathList().GetItem(0), plat::Exception);
}
