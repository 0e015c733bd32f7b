// The records of the drawing layer, the picture format of a file name, and
// what the engine does before a graphics binding is installed.

#include <gtest/gtest.h>

#include "engine/core/GraphicsFactory.h"
#include "engine/core/UIColorBlend.h"
#include "engine/core/UIRectangle.h"
#include "engine/core/XlsImgType.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

using namespace dzv;

namespace {

// Three plain colours shared by the colour blend and graphics factory tests.
const TUIColor kRed = TUIColor::FromRgb(255, 0, 0), kGreen = TUIColor::FromRgb(0, 255, 0),
               kBlue = TUIColor::FromRgb(0, 0, 255);

}  // namespace

TEST(UIRectangleTest, NormalizeTurnsNegativeSidesPositive) {
  // Negative sides move the origin back: x becomes 10 - 4 = 6 and y becomes 10 - 6 = 4, with sides
  // 4 and 6.
  TUIRectangle r = TUIRectangle::Create(10, 10, -4, -6);
  r.Normalize();
  EXPECT_EQ(r, TUIRectangle::Create(6, 4, 4, 6));
  TUIRectangle same = TUIRectangle::Create(1, 2, 3, 4);
  same.Normalize();
  // A rectangle whose sides are already positive is left as it was.
  EXPECT_EQ(same, TUIRectangle::Create(1, 2, 3, 4));
}

TEST(UIRectangleTest, IsDisjointAtTouchingEdges) {
  const TUIRectangle a = TUIRectangle::Create(10, 10, 5, 5);
  // b ends where a starts: still meeting.
  EXPECT_FALSE(TUIRectangle::IsDisjoint(a, TUIRectangle::Create(5, 10, 5, 5)));
  // b starts where a ends: apart.
  EXPECT_TRUE(TUIRectangle::IsDisjoint(a, TUIRectangle::Create(15, 10, 5, 5)));
  // Vertically, both touching edges are apart.
  EXPECT_TRUE(TUIRectangle::IsDisjoint(a, TUIRectangle::Create(10, 5, 5, 5)));
  EXPECT_TRUE(TUIRectangle::IsDisjoint(a, TUIRectangle::Create(10, 15, 5, 5)));
  // A rectangle lying inside a is not disjoint from it.
  EXPECT_FALSE(TUIRectangle::IsDisjoint(a, TUIRectangle::Create(12, 12, 1, 1)));
}

TEST(UIRectangleTest, OffsetInflateUnionContains) {
  TUIRectangle r = TUIRectangle::FromLTRB(1, 2, 4, 8);
  // Built from left, top, right and bottom: width 4 - 1 = 3 and height 8 - 2 = 6.
  EXPECT_EQ(r, TUIRectangle::Create(1, 2, 3, 6));
  EXPECT_EQ(r.BottomRight(), (TPointF{4, 8}));
  r.Offset(1, -1);
  EXPECT_EQ(r.TopLeft(), (TPointF{2, 1}));
  // After Offset(1, -1), r sits at (2, 1) with size 3 by 6. Inflating by 1 and 2 pushes each side
  // outward, giving (1, -1) with size 5 by 10.
  EXPECT_EQ(r.Inflated(1, 2), TUIRectangle::Create(1, -1, 5, 10));
  EXPECT_EQ(TUIRectangle::Union(TUIRectangle::Create(0, 5, 1, 1), TUIRectangle::Create(3, 0, 1, 2)),
            TUIRectangle::Create(0, 0, 4, 6));
  // The bottom-right corner (5, 7) counts as inside; x = 5.5 is outside unless a tolerance of 0.5
  // is given.
  EXPECT_TRUE(r.Contains({5, 7}));
  EXPECT_FALSE(r.Contains({5.5, 7}));
  EXPECT_TRUE(r.Contains({5.5, 7}, 0.5));
}

TEST(UIColorBlendTest, AddEnds) {
  TUIColorBlend one(std::vector<TUIGradientStop>{{0.2, kRed}});
  // Stops at 0 and 1 are added only when missing, here on each side of the inner stop at 0.2.
  one.AddEnds(kBlue, kGreen);
  EXPECT_EQ(one.Stops(), (std::vector<TUIGradientStop>{{0, kBlue}, {0.2, kRed}, {1, kGreen}}));

  TUIColorBlend empty;
  empty.AddEnds(kBlue, kGreen);
  EXPECT_EQ(empty.Stops(), (std::vector<TUIGradientStop>{{0, kBlue}, {1, kGreen}}));

  TUIColorBlend full(std::vector<TUIGradientStop>{{0, kRed}, {1, kRed}});
  // Both ends already exist, so nothing is added and the count stays at 2.
  full.AddEnds(kBlue, kGreen);
  EXPECT_EQ(full.Count(), 2);
  EXPECT_FALSE(full.HasInnerStops());
  EXPECT_TRUE(one.HasInnerStops());
}

TEST(UIColorBlendTest, ReverseMirrorsStops) {
  TUIColorBlend three(std::vector<TUIGradientStop>{{0, kRed}, {0.3, kGreen}, {1, kBlue}});
  three.Reverse();
  // Each position p becomes 1 - p and the order is reversed, so 0.3 becomes 0.7.
  EXPECT_EQ(three.Stops(), (std::vector<TUIGradientStop>{{0, kBlue}, {0.7, kGreen}, {1, kRed}}));
  TUIColorBlend two(std::vector<TUIGradientStop>{{0.25, kRed}, {0.5, kGreen}});
  two.Reverse();
  EXPECT_EQ(two.Stops(), (std::vector<TUIGradientStop>{{0.5, kGreen}, {0.75, kRed}}));
  // With two stops, indexes 2 and -1 are both out of range.
  EXPECT_THROW(two.GetStop(2), plat::ERangeError);
  EXPECT_THROW(two.SetStop(-1, {}), plat::ERangeError);
}

TEST(XlsImgTypeTest, ImageTypeFromExtension) {
  const struct {
    const char16_t* name;
    TXlsImgType type;
  } cases[] = {{u"photo.JPEG", TXlsImgType::Jpeg}, {u"photo.jpg", TXlsImgType::Png},
               {u"photo", TXlsImgType::Png},       {u"a.b/photo", TXlsImgType::Png},
               {u"x.emf", TXlsImgType::Emf},       {u"x.Wmf", TXlsImgType::Wmf},
               {u"x.bmp", TXlsImgType::Bmp},       {u"x.pict", TXlsImgType::Pict},
               {u"x.tiff", TXlsImgType::Tiff},     {u"x.tif", TXlsImgType::Png},
               {u"x.gif", TXlsImgType::Gif},       {u"x.png", TXlsImgType::Png}};
  // Matching ignores letter case (JPEG, Wmf). A jpg or tif extension, no extension at all, and a
  // dot only before the last slash all give Png.
  for (const auto& c : cases) EXPECT_EQ(ImageTypeFromExtension(c.name), c.type) << plat::ToUtf8(c.name);
}

TEST(GraphicsFactoryTest, EveryEntryPointRaisesBeforeABindingIsInstalled) {
  // Clears any installed binding, so every call below meets the state with no factory.
  SetGraphicsFactory(nullptr);
  const auto raisesNotInitialized = [](auto&& call) {
    try {
      call();
      ADD_FAILURE() << "no exception";
    } catch (const plat::Exception& e) {
      // rfind with position 0 checks that the message starts with kNoGraphicsFactory.
      EXPECT_EQ(plat::ToUtf8(e.Message()).rfind(kNoGraphicsFactory, 0), 0u) << plat::ToUtf8(e.Message());
    }
  };
  raisesNotInitialized([] { GetGraphicsFactory(); });
  raisesNotInitialized([] { TUIFont::Create(u"Arial", TUIFontStyle::Regular, 10); });
  raisesNotInitialized([] { TUIFont::CreateFallback(u"Arial", TUIFontStyle::Regular, 10); });
  raisesNotInitialized([] { TUIPen::Create(kRed, 1); });
  raisesNotInitialized([] { TUISolidBrush::Create(kRed); });
  raisesNotInitialized([] { TUIImageAttributes::Create(); });
  raisesNotInitialized([] {
    plat::TMemoryStream s;
    TUIImage::FromStream(s);
  });
  // The empty colour asks for no pen or brush at all.
  EXPECT_EQ(TUIPen::Create(TUIColor::Empty(), 1), nullptr);
  EXPECT_EQ(TUISolidBrush::Create(TUIColor::Empty()), nullptr);
}
