// The values and rules of the chart option classes: layout rectangles,
// plot-area positions, chart styles, fills from colours, series option
// lists, axes and chart groups.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/charts/Chart3DOptions.h"
#include "engine/charts/ChartAxis.h"
#include "engine/charts/ChartOptions.h"
#include "engine/charts/ChartPlotArea.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/charts/ChartTestSupport.h"
#include "engine/core/Hashing.h"
#include "platform/rtl/Exception.h"

using namespace dzv;
using namespace dzv::charts_testing;

namespace chart_model_test {

// Short names for the layout modes; in TChartRelativeRectangle::Create the four modes follow the
// four numbers, and the cases below show the third mode governing the width and the fourth the
// height.
constexpr auto kAuto = TChartLayoutMode::Automatic;
constexpr auto kFactor = TChartLayoutMode::Factor;
constexpr auto kEdge = TChartLayoutMode::Edge;

// ToAbsolute turns fractions of a box into pixels and uses the default point only where a factor
// mode places the left or top.
TEST(ChartRelativeRectangle, ToAbsolute) {
  const auto box = TUIRectangle::Create(0, 0, 400, 200);
  // The right edge is given: 0.25 .. 1 of 400.
  const auto edge = TChartRelativeRectangle::Create(0.25, 0.5, 1, 1, kEdge, kEdge, kEdge, kEdge);
  // Edge mode reads each number as a fraction of the box: 0.25 of 400 gives left 100, and a width
  // of 1 ends at 400, so the width is 300; 0.5 and 1 of 200 give top 100 and height 100. The
  // default point (7, 9) plays no part.
  EXPECT_EQ(TChartRelativeRectangle::ToAbsolute(edge, TPointF::Create(7, 9), box), TUIRectangle::Create(100, 100, 300, 100));
  // Factor offsets of 0 land on the default position with the fractional size.
  const auto factor = TChartRelativeRectangle::Create(0, 0, 0.5, 0.25, kFactor, kFactor, kFactor, kFactor);
  // Factor mode with zero offsets puts left and top at the default point (30, 40); the width is
  // 0.5 × 400 = 200 and the height is 0.25 × 200 = 50.
  EXPECT_EQ(TChartRelativeRectangle::ToAbsolute(factor, TPointF::Create(30, 40), box),
            TUIRectangle::Create(30, 40, 200, 50));
  // Offsets scale with the factors; automatic takes the edge branch.
  const auto offset = TChartRelativeRectangle::Create(0.1, -0.1, 0.5, 0.5, kFactor, kFactor, kAuto, kFactor);
  // The two trailing numbers scale the X and Y offsets: left = 30 + 0.1 × 2 × 400 = 110 and top =
  // 40 − 0.1 × 0.5 × 200 = 30. The box starts at (10, 20), yet the left comes from the default
  // point, not from the box.
  const auto moved = TChartRelativeRectangle::ToAbsolute(offset, TPointF::Create(30, 40),
                                                         TUIRectangle::Create(10, 20, 400, 200), 2, 0.5);
  EXPECT_DOUBLE_EQ(moved.Left, 400 * 0.2 + 30);
  EXPECT_DOUBLE_EQ(moved.Top, 200 * -0.05 + 40);
  // The automatic width is read as a right edge at 10 + 0.5 × 400 = 210, so the width is 210 − 110
  // = 100.
  EXPECT_DOUBLE_EQ(moved.Width, 10 + 200 - moved.Left);
  // The height stays in factor mode, 0.5 × 200 = 100, and the 0.5 offset scale does not touch it.
  EXPECT_DOUBLE_EQ(moved.Height, 100);
  // The automatic rectangle is all -1 with every mode automatic, so it compares equal to that
  // explicit value.
  EXPECT_EQ(TChartRelativeRectangle::Automatic(),
            TChartRelativeRectangle::Create(-1, -1, -1, -1, kAuto, kAuto, kAuto, kAuto));
}

// A data label starts without a layout, and reading the missing value throws instead of returning
// a default.
TEST(ChartRelativeRectangle, EmptyLayoutRaisesOnRead) {
  const auto label = TDataLabel::CreateIntf();
  EXPECT_FALSE(label->GetLayout().GetHasValue());
  try {
    label->GetLayout().GetValue();
    // Reached only if GetValue returned normally.
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    // The message text itself is compared, so rewording it breaks this test.
    EXPECT_EQ(e.Message(), u"Invalid operation, Nullable type has no value");
  }
}

// A position counts as automatic when its own flag is set, when the height mode is automatic or
// when the height is 0. An edge or factor height of 0.5 alone does not make it automatic.
TEST(ChartPlotAreaPosition, IsAutomatic) {
  // Builds a position with the flag off and a 0.1, 0.1, 0.5 rectangle, varying only the height and
  // its mode.
  const auto half = [](TChartLayoutMode heightMode, double height) {
    return TChartPlotAreaPosition::Create(false, TChartRelativeRectangle::Create(0.1, 0.1, 0.5, height, kEdge, kEdge,
                                                                                 kFactor, heightMode),
                                          TChartLayoutTarget::Inner, 1);
  };
  EXPECT_FALSE(half(kFactor, 0.5).IsAutomatic());
  EXPECT_FALSE(half(kEdge, 0.5).IsAutomatic());
  EXPECT_TRUE(half(kAuto, 0.5).IsAutomatic());
  // A height of 0 is enough to make the position automatic, even in factor mode.
  EXPECT_TRUE(half(kFactor, 0).IsAutomatic());
  auto automatic = half(kFactor, 0.5);
  automatic.Automatic = true;
  EXPECT_TRUE(automatic.IsAutomatic());
  // Zero() counts as automatic as well.
  EXPECT_TRUE(TChartPlotAreaPosition::Zero().IsAutomatic());
}

TEST(ChartStyle, NumbersIndexesAndExtension) {
  // Numbers 0, 49, 100, 149 and -5 fall back to 2, while 1, 48, 101 and 148 are kept as given.
  for (const int32_t number : {0, 49, 100, 149, -5}) EXPECT_EQ(ChartStyle::Create(number).Number, 2) << number;
  for (const int32_t number : {1, 48, 101}) EXPECT_EQ(ChartStyle::Create(number).Number, number);
  const auto style = ChartStyle::Create(148);
  EXPECT_EQ(style.Number, 148);
  // 148 reads as index 48 and needs the extension; 48 gives the same index without it.
  EXPECT_EQ(style.GetIndex(), 48);
  EXPECT_TRUE(style.UsesExtension());
  EXPECT_FALSE(ChartStyle::Create(48).UsesExtension());
  EXPECT_EQ(ChartStyle::Create(48).GetIndex(), 48);
}

TEST(ChartFillOptions, CreateFromColorIsAlwaysOpaque) {
  // Whatever alpha the colour carries is replaced by 0xFF, so 0x00123456 becomes 0xFF123456 and
  // 0x80ABCDEF becomes 0xFFABCDEF.
  const auto fill = TChartFillOptions::CreateFromColor(TUIColor::FromArgb(0x00123456), false);
  EXPECT_EQ(FillArgb(fill.get()), 0xFF123456u);
  // The colour is stored even though the false flag leaves the shape fill switched off.
  EXPECT_FALSE(fill->ShapeFill->GetHasFill());
  const auto series = TChartSeriesFillOptions::CreateFromColor(TUIColor::FromArgb(0x80ABCDEF), true, true, false);
  EXPECT_EQ(FillArgb(series.get()), 0xFFABCDEFu);
  // The series variant builds no negative fill from a single colour.
  EXPECT_EQ(series->NegativeFill, nullptr);
  EXPECT_TRUE(series->AutomaticFill);
  // A default-constructed fill has no shape fill at all.
  EXPECT_EQ(TChartFillOptions().GetShapeFill(), nullptr);
}

// A default text options object holds zeros throughout, unlike the fonts made up for axes below,
// whose scale is -1.
TEST(ChartTextOptions, NewObjectIsAllZero) {
  const TChartTextOptions text;
  EXPECT_TRUE(text.Font.IsEmpty());
  EXPECT_EQ(text.Font.Scale, 0);
  EXPECT_EQ(static_cast<int>(text.HAlign), 0);
  EXPECT_EQ(static_cast<int>(text.VAlign), 0);
  EXPECT_EQ(static_cast<int>(text.BackgroundMode), 0);
  EXPECT_EQ(text.Rotation, 0);
  EXPECT_EQ(text.GetTextFill(), nullptr);
}

TEST(SeriesOptionsList, KeysReplacementAndMissingKeys) {
  // The list is keyed by point index. A second Add with the same key replaces the first, so Count
  // is 1 and the explosion read is 2, and Add(nullptr) is ignored.
  TSeriesOptionsList list;
  list.Add(TChartSeriesOptions::CreateOwning(-1, nullptr, nullptr, std::make_unique<TChartSeriesPieOptions>(1),
                                             nullptr, nullptr, false));
  list.Add(TChartSeriesOptions::CreateOwning(-1, nullptr, nullptr, std::make_unique<TChartSeriesPieOptions>(2),
                                             nullptr, nullptr, false));
  list.Add(nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetOptions(-1)->GetPie()->Explosion, 2);
  // Unknown keys, 0 included, read as null instead of failing.
  EXPECT_EQ(list.GetOptions(0), nullptr);
  EXPECT_EQ(list.GetOptions(12345), nullptr);
  // SetOptions files under its key, whatever the options' own index.
  list.SetOptions(4, TChartSeriesOptions::CreateOwning(-1, nullptr, nullptr, nullptr, nullptr, nullptr, false));
  // Setting null for an existing key leaves the stored options in place, as Keys and GetOptions(4)
  // show.
  list.SetOptions(4, nullptr);
  EXPECT_EQ(list.Keys(), (std::vector<int32_t>{-1, 4}));
  // The entry stays under key 4 while its own PointIndex is still -1.
  EXPECT_EQ(list.GetOptions(4)->PointIndex, -1);
}

TEST(ChartAxis, MissingAxesAreMadeUpWithDefaults) {
  // With no axes supplied, the chart axis makes up a category axis and a value axis with default
  // options and marks both as Missing.
  const auto axes = TChartAxis::CreateIntf(0, nullptr, nullptr);
  const auto* category = dynamic_cast<TCategoryAxis*>(axes->GetCategoryAxis());
  const auto* value = dynamic_cast<TValueAxis*>(axes->GetValueAxis());
  ASSERT_NE(category, nullptr);
  ASSERT_NE(value, nullptr);
  // The whole option sets are compared as bits; the checks below then pin three single flags
  // within them.
  EXPECT_EQ(OptionBits(category->Options), 239);
  EXPECT_EQ(OptionBits(value->Options), 31);
  EXPECT_TRUE(category->Missing);
  EXPECT_TRUE(value->Missing);
  EXPECT_FALSE(HasOption(category->Options, TCategoryAxisOptions::DateAxis));
  EXPECT_TRUE(HasOption(value->Options, TValueAxisOptions::AutoCross));
  EXPECT_FALSE(HasOption(value->Options, TValueAxisOptions::LogScale));
  // The made-up font has scale -1 and is empty, and owned parts such as the title, tick options
  // and range options stay null.
  EXPECT_EQ(category->Font.Scale, -1);
  EXPECT_TRUE(category->Font.IsEmpty());
  EXPECT_EQ(category->Title, nullptr);
  EXPECT_EQ(category->GetTickOptions(), nullptr);
  EXPECT_EQ(category->GetRangeOptions(), nullptr);
}

TEST(ChartAxis, TitleIsClonedAndDateFlagStandsAlone) {
  // The constructor copies the title, so changing the original's formula afterwards leaves the
  // axis's title at Sheet1!$B$1.
  auto title = TDataLabel::CreateIntf();
  title->SetLinkedFormula(u"Sheet1!$B$1");
  TCategoryAxis axis(TDzvChartFont::Default(), title, nullptr, nullptr, u"0%", 1, 9, 2, TDateUnits::Months, 1,
                     TDateUnits::Days, TDateUnits::Years, 3, TCategoryAxisOptions::DateAxis, nullptr);
  title->SetLinkedFormula(u"changed");
  ASSERT_NE(axis.Title, nullptr);
  EXPECT_NE(axis.Title, title);
  EXPECT_EQ(axis.Title->GetLinkedFormula(), u"Sheet1!$B$1");
  // The options passed hold only DateAxis, and the constructor adds none of the Auto flags.
  EXPECT_TRUE(HasOption(axis.Options, TCategoryAxisOptions::DateAxis));
  for (const auto flag : {TCategoryAxisOptions::AutoMin, TCategoryAxisOptions::AutoMax,
                          TCategoryAxisOptions::AutoMajor, TCategoryAxisOptions::AutoMinor,
                          TCategoryAxisOptions::AutoBase, TCategoryAxisOptions::AutoCross,
                          TCategoryAxisOptions::AutoDate}) {
    EXPECT_FALSE(HasOption(axis.Options, flag));
  }
  // Of the three unit arguments, Months lands in MajorUnitScale and Years in BaseUnitScale.
  EXPECT_EQ(axis.MajorUnitScale, TDateUnits::Months);
  EXPECT_EQ(axis.BaseUnitScale, TDateUnits::Years);
  EXPECT_EQ(axis.NumberFormat, u"0%");
  const auto options = TValueAxisOptions::AutoMin | TValueAxisOptions::LogScale | TValueAxisOptions::CrossAtMax;
  // The flags combine as a bit set: removing LogScale takes 0xA1 to 0x81, so LogScale is the 0x20
  // bit.
  EXPECT_EQ(OptionBits(options), 0xA1);
  EXPECT_EQ(OptionBits(options & ~TValueAxisOptions::LogScale), 0x81);
}

// Builds one line chart group per z-order; the second factory argument is the z-order.
std::vector<TChartOptionsRef> Groups(std::initializer_list<int32_t> zOrders) {
  std::vector<TChartOptionsRef> groups;
  for (const int32_t z : zOrders) {
    groups.push_back(TLineChartOptions::CreateIntf(false, z, 0, nullptr, nullptr, TStackedMode::Standard, false,
                                                   nullptr));
  }
  return groups;
}

// The comparer sorts by z-order, putting the unknown group (z-order -1) first and a null group
// last.
TEST(ChartOptions, GroupsSortByZOrderWithUnknownFirst) {
  auto groups = Groups({2, 0, 1});
  groups.push_back(TUnknownChartOptions::CreateIntf());
  groups.push_back(nullptr);
  std::sort(groups.begin(), groups.end(), TChartOptionsComparer());
  std::vector<int32_t> order;
  // The loop stops before the last element because that element is null.
  for (size_t i = 0; i + 1 < groups.size(); ++i) order.push_back(groups[i]->GetZOrder());
  EXPECT_EQ(order, (std::vector<int32_t>{-1, 0, 1, 2}));
  EXPECT_EQ(groups.back(), nullptr);
  EXPECT_EQ(groups.front()->GetChartType(), TChartType::Unknown);
}

// Comparison and hashing look only at the z-order. A pie and a bar at z-order 3 compare equal and
// share a hash, while a scatter at 5 sorts after them.
TEST(ChartOptions, CompareEqualsAndHash) {
  const auto pie = TPieChartOptions::CreateIntf(true, 3, 1, nullptr, nullptr, 30, 50, true, false);
  const auto bar = TBarChartOptions::CreateIntf(false, 3, 0, nullptr, nullptr, 0, 1.5, false,
                                                TStackedMode::Clustered, nullptr, false);
  const auto scatter = TScatterChartOptions::CreateIntf(false, 5, 0, nullptr, nullptr, 100, TBubbleSizeType::Area,
                                                        true, false, false);
  const TChartSeriesPieOptions notAGroup;
  // A non-group object, or a null of either pointer type, compares as -1.
  EXPECT_EQ(pie->CompareTo(static_cast<const TDudoZovObject*>(&notAGroup)), -1);
  EXPECT_EQ(pie->CompareTo(static_cast<const TDudoZovObject*>(nullptr)), -1);
  EXPECT_EQ(pie->CompareTo(static_cast<const IChartOptions*>(nullptr)), -1);
  EXPECT_EQ(pie->CompareTo(bar.get()), 0);
  EXPECT_EQ(pie->CompareTo(scatter.get()), -1);
  EXPECT_EQ(scatter->CompareTo(pie.get()), 1);
  const TDudoZovObject* scatterObject = scatter.get();
  // The TDudoZovObject overload gives the same answer as the group overload for the same object.
  EXPECT_EQ(pie->CompareTo(scatterObject), pie->CompareTo(scatter.get()));
  EXPECT_TRUE(pie->Equals(bar.get()));
  EXPECT_FALSE(pie->Equals(scatter.get()));
  EXPECT_FALSE(pie->Equals(&notAGroup));
  EXPECT_EQ(pie->GetHashCode(), bar->GetHashCode());
  // The hash equals HashInt64 of the z-order; the unknown group's hash equals HashTwoInts(-1, -1).
  EXPECT_EQ(pie->GetHashCode(), HashInt64(3));
  EXPECT_EQ(TUnknownChartOptions::CreateIntf()->GetHashCode(), HashTwoInts(-1, -1));
}

TEST(ChartOptions, StackingAndTypes) {
  // Only Stacked and Stacked100 count as stacked, for bar, area and line groups alike.
  struct Case {
    TStackedMode Mode;
    bool Stacked;
  };
  for (const Case& c : {Case{TStackedMode::Standard, false}, Case{TStackedMode::Clustered, false},
                        Case{TStackedMode::Stacked, true}, Case{TStackedMode::Stacked100, true}}) {
    const auto bar = TBarChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, 0, 0, false, c.Mode, nullptr, false);
    const auto area = TAreaChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, c.Mode, false, nullptr);
    const auto line = TLineChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, c.Mode, false, nullptr);
    EXPECT_EQ(bar->IsStacked(), c.Stacked);
    EXPECT_EQ(area->IsStacked(), c.Stacked);
    EXPECT_EQ(line->IsStacked(), c.Stacked);
    // Through the stacked interface as a renderer sees the group.
    const TChartOptionsRef group = bar;
    // Bar groups expose their stacked mode through IStackedOptions, while the pie group below does
    // not implement that interface.
    const auto stacked = std::dynamic_pointer_cast<IStackedOptions>(group);
    ASSERT_NE(stacked, nullptr);
    EXPECT_EQ(stacked->GetStackedMode(), c.Mode);
  }
  const auto pie = TPieChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, 0, 0, false, false);
  EXPECT_FALSE(pie->IsStacked());
  EXPECT_EQ(std::dynamic_pointer_cast<IStackedOptions>(TChartOptionsRef(pie)), nullptr);
  EXPECT_EQ(pie->GetChartType(), TChartType::Pie);
  EXPECT_EQ(TAreaChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, TStackedMode::Stacked, false, nullptr)
                ->GetChartType(),
            TChartType::Area);
  EXPECT_EQ(TLineChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, TStackedMode::Stacked, false, nullptr)
                ->GetChartType(),
            TChartType::Line);
  EXPECT_EQ(TScatterChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, 0, TBubbleSizeType::Width, false, false,
                                             false)
                ->GetChartType(),
            TChartType::Scatter);
  // The unknown group reports empty defaults: not stacked, no varied colours, axis group 0, and no
  // series options or labels.
  const auto unknown = TUnknownChartOptions::CreateIntf();
  EXPECT_FALSE(unknown->IsStacked());
  EXPECT_FALSE(unknown->GetVaryColors());
  EXPECT_EQ(unknown->GetAxisGroup(), 0);
  EXPECT_EQ(unknown->GetSeriesOptions(), nullptr);
  EXPECT_EQ(unknown->GetDataLabels(), nullptr);
}

TEST(ChartOptions, FirstSliceAngleModulo) {
  // The factory stores the angle as given, but the setter keeps the remainder by 360 with the sign
  // of the input: 370 gives 10, -390 gives -30 and 360 gives 0.
  const auto pie = TPieChartOptions::CreateIntf(false, 0, 0, nullptr, nullptr, 400, 0, false, false);
  EXPECT_EQ(pie->GetFirstSliceAngle(), 400);  // the factory keeps it as given
  for (const auto& [set, read] : std::vector<std::pair<int32_t, int32_t>>{{370, 10}, {-30, -30}, {-390, -30},
                                                                          {360, 0}, {359, 359}}) {
    pie->SetFirstSliceAngle(set);
    EXPECT_EQ(pie->GetFirstSliceAngle(), read) << set;
  }
}

TEST(Chart3DOptions, KeepsTheView) {
  // An elevation of -90 is stored as it is, and rotation and perspective keep the values from the
  // factory.
  const auto view = TChart3DOptions::CreateIntf(20, 15, 100, 100, 30);
  view->SetElevation(-90);
  EXPECT_EQ(view->GetRotation(), 20);
  EXPECT_EQ(view->GetElevation(), -90);
  EXPECT_EQ(view->GetPerspective(), 30);
}

}  // namespace chart_model_test
