// Drawing effects: field order and hash, lists, containers and effect
// properties.

#include <gtest/gtest.h>

#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillStyle.h"

using namespace dzv;

namespace {

// Black used as the base colour for the shadows and fills below.
const TDrawingColor kBlack = TDrawingColor::FromRgb(0, 0, 0);

// Builds an outer shadow of black at alpha 0.35 with fixed geometry, so two results can differ
// only in alignment.
std::unique_ptr<TOuterShadowEffect> Shadow(TDrawingRectAlign alignment) {
  return std::make_unique<TOuterShadowEffect>(kBlack.SetTransform({{TColorTransformType::Alpha, 0.35}}), 40000, 23000,
                                              90.0, 1.0, 1.0, 0, 0, alignment, false);
}

// An effect list that holds only a blur of radius 0 with grow set.
std::unique_ptr<TEffectList> BlurList() {
  auto list = std::make_unique<TEffectList>();
  list->Blur = std::make_unique<TBlurEffect>(0, true);
  return list;
}

}  // namespace

// Default-constructed effects must carry these values, so a reader that leaves a field unset gets
// them.
TEST(DrawingEffects, DefaultsAreWhatAnAbsentAttributeMeans) {
  const TOuterShadowEffect shadow;
  EXPECT_EQ(shadow.ScaleX, 1.0);
  EXPECT_EQ(shadow.Alignment, TDrawingRectAlign::Bottom);
  EXPECT_TRUE(shadow.RotateWithShape);
  const TReflectionEffect reflection;
  EXPECT_EQ(reflection.StartAlpha, 1.0);
  EXPECT_EQ(reflection.EndPosition, 1.0);
  EXPECT_EQ(reflection.FadeDirection, 90.0);
  EXPECT_TRUE(TBlurEffect().Grow);
}

TEST(DrawingEffects, OuterShadowsOrderByAlignment) {
  const auto a = Shadow(TDrawingRectAlign::Bottom), b = Shadow(TDrawingRectAlign::Bottom);
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  const auto center = Shadow(TDrawingRectAlign::Center);
  // Bottom orders after Center, giving 1 one way and -1 the other.
  EXPECT_EQ(a->CompareTo(center.get()), 1);
  EXPECT_EQ(center->CompareTo(a.get()), -1);
  EXPECT_FALSE(a->Equals(center.get()));
  // Another class, or none.
  EXPECT_EQ(a->CompareTo(static_cast<const TDudoZovObject*>(BlurList()->Blur.get())), -1);
  EXPECT_EQ(a->CompareTo(static_cast<const TOuterShadowEffect*>(nullptr)), -1);
}

// Each pass changes exactly one of the fourteen reflection fields from its default, and both the
// order and the hash must notice the change.
TEST(DrawingEffects, EveryFieldTakesPartInTheOrder) {
  const TReflectionEffect base;
  for (int field = 0; field < 14; ++field) {
    TReflectionEffect other;
    switch (field) {
      case 0: other.BlurRadius = 1; break;
      case 1: other.StartAlpha = 1.5; break;
      case 2: other.StartPosition = 0.5; break;
      case 3: other.EndAlpha = 0.5; break;
      case 4: other.EndPosition = 1.5; break;
      case 5: other.Distance = 1; break;
      case 6: other.Direction = 1; break;
      case 7: other.FadeDirection = 91; break;
      case 8: other.ScaleX = 2; break;
      case 9: other.ScaleY = 2; break;
      case 10: other.SkewX = 1; break;
      case 11: other.SkewY = 1; break;
      case 12: other.Alignment = TDrawingRectAlign::BottomRight; break;
      case 13: other.RotateWithShape = false; break;
    }
    // Each change raises its field except the last, which turns RotateWithShape from true to
    // false, so base orders after that one only.
    EXPECT_EQ(base.CompareTo(&other), field == 13 ? 1 : -1) << field;
    EXPECT_EQ(other.CompareTo(&base), field == 13 ? -1 : 1) << field;
    EXPECT_NE(base.GetHashCode(), other.GetHashCode()) << field;
  }
  // A soft edge hashes its radius alone.
  EXPECT_EQ(TSoftEdgesEffect(5).GetHashCode(), TSoftEdgesEffect(5).GetHashCode());
  EXPECT_EQ(TSoftEdgesEffect(2).CompareTo(std::make_unique<TSoftEdgesEffect>(3).get()), -1);
}

// Clone gives the overlay a new fill object, yet equality and hash follow the fill's content, not
// its address.
TEST(DrawingEffects, FillOverlaysCompareTheirFillsByContent) {
  const TFillOverlayEffect overlay(TSolidFill::CreateIntf(kBlack), TOverlayBlendMode::Screen);
  const auto copy = overlay.Clone();
  EXPECT_NE(copy->Fill, overlay.Fill);
  EXPECT_TRUE(copy->Equals(&overlay));
  EXPECT_EQ(copy->GetHashCode(), overlay.GetHashCode());
  const TFillOverlayEffect white(TSolidFill::CreateIntf(TDrawingColor::FromRgb(255, 255, 255)),
                                 TOverlayBlendMode::Screen);
  // Same blend mode but a white fill instead of black, so the overlays are not equal.
  EXPECT_FALSE(white.Equals(&overlay));
  // An overlay with no fill orders after one with a fill, here despite a different blend mode.
  EXPECT_EQ(TFillOverlayEffect(nullptr, TOverlayBlendMode::Over).CompareTo(&overlay), 1);
}

// A blur of radius 0 still counts as present: the list is not equal to an empty one, and the empty
// list orders first.
TEST(EffectList, BlurOfRadiusZeroIsNotAnEmptyList) {
  const auto a = BlurList(), b = BlurList();
  const TEffectList empty;
  EXPECT_TRUE(a->Equals(b.get()));
  EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
  EXPECT_FALSE(a->Equals(&empty));
  EXPECT_EQ(empty.CompareTo(a.get()), -1);
  EXPECT_EQ(a->CompareTo(&empty), 1);
  // Against null an effect list reports -1.
  EXPECT_EQ(a->CompareTo(nullptr), -1);
}

// Clone copies each effect into a new object; dropping soft edges from the copy makes it unequal
// and puts it before the source.
TEST(EffectList, CloneHoldsEqualCopies) {
  auto list = BlurList();
  list->OuterShadow = Shadow(TDrawingRectAlign::TopLeft);
  list->FillOverlay = std::make_unique<TFillOverlayEffect>(TSolidFill::CreateIntf(kBlack), TOverlayBlendMode::Mult);
  list->SoftEdges = std::make_unique<TSoftEdgesEffect>(12700);
  const auto copy = list->Clone();
  EXPECT_NE(copy->OuterShadow.get(), list->OuterShadow.get());
  EXPECT_TRUE(copy->Equals(list.get()));
  EXPECT_EQ(copy->GetHashCode(), list->GetHashCode());
  copy->SoftEdges.reset();
  EXPECT_FALSE(copy->Equals(list.get()));
  EXPECT_EQ(copy->CompareTo(list.get()), -1);
}

TEST(EffectContainer, EmptyTextFirstThenTheTexts) {
  // Containers compare by their text; an empty text orders first and hashes to 0.
  const TEffectContainer a(u"<a:effectDag/>"), b(u"<a:effectDag/>"), empty(u""), c(u"<a:effectDag name=\"x\"/>");
  EXPECT_TRUE(a.Equals(&b));
  EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
  EXPECT_EQ(empty.CompareTo(&a), -1);
  EXPECT_EQ(a.CompareTo(&empty), 1);
  // The texts match up to the tag name, where '/' (0x2F) comes after ' ' (0x20).
  EXPECT_EQ(a.CompareTo(&c), 1);  // '/' after ' '
  // Against an effect list, which is not a container, a container reports 1.
  EXPECT_EQ(a.CompareTo(BlurList().get()), 1);  // not a container
  EXPECT_EQ(empty.GetHashCode(), 0);
}

// Properties holding a list and properties holding a container with a blur are neither Equals nor
// IsSame.
TEST(EffectProperties, HoldAListOrAContainer) {
  const auto props = TEffectProperties::CreateIntf();
  EXPECT_FALSE(props->HasEffects());
  props->SetEffectList(BlurList());
  EXPECT_FALSE(props->IsContainer());
  const auto asGraph = TEffectProperties::CreateIntf();
  asGraph->SetEffectContainer(std::make_unique<TEffectContainer>(u"<a:effectDag><a:blur/></a:effectDag>"));
  EXPECT_FALSE(props->Equals(asGraph.get()));
  EXPECT_FALSE(props->IsSame(asGraph.get()));

  // Setting a container replaces the list, which then reads as null, while HasEffects stays true.
  props->SetEffectContainer(std::make_unique<TEffectContainer>(u"<a:effectDag/>"));
  EXPECT_TRUE(props->IsContainer());
  EXPECT_EQ(props->GetEffectList(), nullptr);
  EXPECT_TRUE(props->HasEffects());
}

// A clone of properties that hold a blur and a fill overlay equals its source, hashes alike and
// compares as 0.
TEST(EffectProperties, CloneEqualsItsSource) {
  const auto props = TEffectProperties::CreateIntf();
  auto list = BlurList();
  list->FillOverlay = std::make_unique<TFillOverlayEffect>(TSolidFill::CreateIntf(kBlack), TOverlayBlendMode::Mult);
  props->SetEffectList(std::move(list));
  const auto copy = props->Clone();
  EXPECT_TRUE(copy->Equals(props.get()));
  EXPECT_EQ(copy->GetHashCode(), props->GetHashCode());
  EXPECT_EQ(copy->CompareTo(static_cast<const IEffectProperties*>(props.get())), 0);
  // Against null, or against an object that is not effect properties, the properties report -1.
  EXPECT_EQ(props->CompareTo(static_cast<const TDudoZovObject*>(nullptr)), -1);
  EXPECT_EQ(props->CompareTo(static_cast<const TDudoZovObject*>(BlurList().get())), -1);

  const auto graph = TEffectProperties::CreateIntf();
  graph->SetEffectContainer(std::make_unique<TEffectContainer>(u"<a:effectDag/>"));
  // Properties holding a container clone to a container with equal content.
  EXPECT_TRUE(graph->Clone()->IsContainer());
  EXPECT_TRUE(graph->Clone()->Equals(graph.get()));
}
