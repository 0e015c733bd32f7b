// Line styles: optional values, equality, order and hash, placeholder fills,
// and the underline record.

#include <gtest/gtest.h>

#include "engine/drawing/DrawingText.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/FillTestSupport.h"
#include "engine/drawing/LineStyle.h"

using namespace dzv;

namespace {

// Builds a line style with every setting given, including optional kept XML. Tests vary only the
// fill and the XML against this base.
TLineStyleRef Full(TFillStyleRef fill, TExtraXml xml = {}) {
  return TLineStyle::CreateIntfWithXml(std::move(fill), 12700, TPenAlignment::Inset, TLineCap::Round,
                                       TCompoundLineType::Double, TLineDashing::DashGEL, TLineJoin::Miter, 8.0,
                                       TLineArrow::Create(TArrowStyle::Triangle, TArrowLen::Large, TArrowWidth::Small),
                                       TLineArrow::Default(), std::move(xml));
}

}  // namespace

// The narrower factories set only the values they take and leave every other value null. Calling
// GetValue on a null optional throws EInvalidOperation.
TEST(LineStyle, FactoriesLeaveTheRestAbsent) {
  const auto fill = Solid(1, 2, 3);
  const auto dashed = TLineStyle::CreateIntfDashed(fill, 0, TLineDashing::DotSys);
  EXPECT_EQ(dashed->GetFill(), fill);
  EXPECT_EQ(dashed->GetWidth().GetValue(), 0);
  EXPECT_EQ(dashed->GetDashing().GetValue(), TLineDashing::DotSys);
  // CreateIntfWidth with {} leaves the width null, while CreateIntfDashed with 0 stores a width of
  // zero.
  for (const auto& line : {dashed, TLineStyle::CreateIntfFill(fill), TLineStyle::CreateIntfWidth(nullptr, {})}) {
    EXPECT_TRUE(line->GetCap().IsNull());
    EXPECT_TRUE(line->GetJoin().IsNull());
    EXPECT_TRUE(line->GetMiterLimit().IsNull());
    EXPECT_TRUE(line->GetHeadEnd().IsNull());
    EXPECT_TRUE(TLineStyle::GetExtraXml(line.get()).empty());
    EXPECT_THROW(line->GetPenAlignment().GetValue(), plat::EInvalidOperation);
  }
  EXPECT_TRUE(TLineStyle::CreateIntfFill(fill)->GetWidth().IsNull());
  EXPECT_EQ(TLineStyle::GetExtraXml(Full(fill, {u"<a:custDash/>"}).get()), TExtraXml{u"<a:custDash/>"});
  // Default is None with medium length and width; Clear is None with small length and width.
  EXPECT_EQ(TLineArrow::Default(), TLineArrow::Create(TArrowStyle::None, TArrowLen::Medium, TArrowWidth::Medium));
  EXPECT_EQ(TLineArrow::Clear(), TLineArrow::Create(TArrowStyle::None, TArrowLen::Small, TArrowWidth::Small));
}

// Two styles without a fill are equal, compare 0 and hash alike. Against an object that is not a
// line style, CompareTo gives -1.
TEST(LineStyle, EmptyStylesAreEqual) {
  const auto a = TLineStyle::CreateIntfFill(nullptr), b = TLineStyle::CreateIntfFill(nullptr);
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->CompareTo(b.get()), 0);
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_EQ(a->CompareTo(Solid(0, 0, 0).get()), -1);  // not a line style
}

// A null width and a zero width fall on the same hash value, yet they are unequal, and the null
// width orders first.
TEST(LineStyle, ZeroWidthAndAbsentWidthHashAlikeButDiffer) {
  const auto absent = TLineStyle::CreateIntfWidth(nullptr, {});
  const auto zero = TLineStyle::CreateIntfWidth(nullptr, 0);
  EXPECT_FALSE(absent->Equals(zero.get()));
  EXPECT_EQ(absent->GetHashCode(), zero->GetHashCode());
  EXPECT_EQ(absent->CompareTo(zero.get()), -1);
  EXPECT_EQ(zero->CompareTo(absent.get()), 1);
}

// In each case, kept XML or the fill decides Equals and CompareTo but never changes the hash. Each
// comparison also reverses its sign when the operands swap.
TEST(LineStyle, KeptXmlAndFillsTakeNoPartInTheHash) {
  struct Case {
    const char* what;
    TLineStyleRef a, b;
  } cases[] = {
      {"xml", Full(Solid(9, 9, 9), {u"<a:custDash/>"}), Full(Solid(9, 9, 9), {u"<a:extLst/>"})},
      {"xml vs none", Full(Solid(9, 9, 9)), Full(Solid(9, 9, 9), {u"<a:extLst/>"})},
      {"fills", Full(Solid(255, 0, 0)), Full(Solid(0, 0, 255))},
      {"fill vs none", Full(nullptr), Full(Solid(0, 0, 255))},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(c.a->Equals(c.b.get())) << c.what;
    EXPECT_FALSE(c.b->Equals(c.a.get())) << c.what;
    EXPECT_EQ(c.a->GetHashCode(), c.b->GetHashCode()) << c.what;
    EXPECT_NE(c.a->CompareTo(c.b.get()), 0) << c.what;
    EXPECT_EQ(c.a->CompareTo(c.b.get()), -c.b->CompareTo(c.a.get())) << c.what;
  }
  // A style without kept XML orders before one with it; one with a fill
  // before one without.
  EXPECT_EQ(Full(Solid(9, 9, 9))->CompareTo(Full(Solid(9, 9, 9), {u"<a:extLst/>"}).get()), -1);
  // This is the reverse of the width rule: here the style that has a fill sorts before the one
  // without.
  EXPECT_EQ(Full(Solid(9, 9, 9))->CompareTo(Full(nullptr).get()), -1);
}

// Each entry first differs from base at one field. Entry one has width 12701 against 12700, and
// its other values don't count, so width is compared first. The later entries match base up to cap
// Square, then miter limit 8.5, then head arrow width Medium. Each ranks after base.
TEST(LineStyle, OrderFollowsTheFieldsInTurn) {
  const auto fill = Solid(1, 1, 1);
  const auto base = Full(fill);
  const TLineStyleRef bigger[] = {
      TLineStyle::CreateIntf(fill, 12701, TPenAlignment::Center, {}, {}, {}, {}, {}, {}, {}),
      TLineStyle::CreateIntf(fill, 12700, TPenAlignment::Inset, TLineCap::Square, {}, {}, {}, {}, {}, {}),
      TLineStyle::CreateIntf(fill, 12700, TPenAlignment::Inset, TLineCap::Round, TCompoundLineType::Double,
                             TLineDashing::DashGEL, TLineJoin::Miter, 8.5, {}, {}),
      TLineStyle::CreateIntf(fill, 12700, TPenAlignment::Inset, TLineCap::Round, TCompoundLineType::Double,
                             TLineDashing::DashGEL, TLineJoin::Miter, 8.0,
                             TLineArrow::Create(TArrowStyle::Triangle, TArrowLen::Large, TArrowWidth::Medium), {}),
  };
  for (const auto& b : bigger) {
    EXPECT_EQ(base->CompareTo(b.get()), -1);
    EXPECT_EQ(b->CompareTo(base.get()), 1);
  }
}

// CloneIntf gives an equal style that holds its own fill object.
TEST(LineStyle, CloneIntfOwnsAnEqualFill) {
  const auto line = Full(Solid(10, 20, 30), {u"<a:extLst/>"});
  const auto copy = line->CloneIntf();
  EXPECT_TRUE(copy->Equals(line.get()));
  EXPECT_EQ(copy->GetHashCode(), line->GetHashCode());
  EXPECT_EQ(copy->CompareTo(line.get()), 0);
  EXPECT_NE(copy->GetFill(), line->GetFill());
  // Clone is shallow: it shares both the fill and the kept XML object with the source.
  const auto shallow = std::dynamic_pointer_cast<TLineStyle>(line)->Clone();
  EXPECT_EQ(shallow->GetFill(), line->GetFill());
  EXPECT_EQ(&TLineStyle::GetExtraXml(shallow.get()), &TLineStyle::GetExtraXml(line.get()));
}

// GetFillWithColor swaps the placeholder for red and keeps the placeholder's shade transform. It
// returns a new fill and leaves the line's own fill unchanged. With no fill it returns null.
TEST(LineStyle, FillWithColorReplacesThePlaceholder) {
  const auto placeholder = TDrawingColor::FromTheme(-1).SetTransform({{TColorTransformType::Shade, 0.5}});
  const auto line = TLineStyle::CreateIntfWidth(TSolidFill::CreateIntf(placeholder), 9525);
  const auto red = TDrawingColor::FromRgb(255, 0, 0);
  const auto fill = std::dynamic_pointer_cast<ISolidFill>(line->GetFillWithColor(red));
  ASSERT_TRUE(fill);
  EXPECT_TRUE(fill->GetColor() == red.SetTransform({{TColorTransformType::Shade, 0.5}}));
  EXPECT_TRUE(std::dynamic_pointer_cast<ISolidFill>(line->GetFill())->GetColor() == placeholder);
  EXPECT_EQ(TLineStyle::CreateIntfFill(nullptr)->GetFillWithColor(red), nullptr);
}

// The underline has a value as soon as either half is set; here only the line XML is given. Clear
// then empties both halves, including the fill XML set afterwards.
TEST(DrawingUnderline, KeepsBothHalves) {
  TDrawingUnderline u;
  EXPECT_TRUE(u.IsEmpty());
  u = TDrawingUnderline::Create(u"<a:uLnTx/>", u"");
  EXPECT_TRUE(u.HasValue());
  EXPECT_EQ(u.LineXml, u"<a:uLnTx/>");
  u.FillXml = u"<a:uFillTx/>";
  u.Clear();
  EXPECT_TRUE(u.IsEmpty());
}
