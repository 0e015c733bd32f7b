/*
 * Implements the chart group classes: each concrete group's CreateIntf builds it through its
 * constructor, which hands the shared fields to TChartOptions and keeps its own. Ordering,
 * equality and hashing all look only at the ZOrder, so CompareTo, Equals and GetHashCode agree
 * with each other. TChartOptionsComparer can therefore sort a list of group references with null
 * entries last. The area and line groups share one base that holds the stacked mode, shadow and
 * drop bars, while the bar group keeps its own stacked mode and shadow. IsStacked in all three
 * reads the stacked mode through the one helper in chart_options.
 */
#include "engine/charts/ChartOptions.h"

#include "engine/charts/ChartClone.h"
#include "engine/core/Hashing.h"

namespace dzv {

namespace chart_options {

// Only the two stacking modes count; Standard and Clustered give false, so a clustered bar group
// is not stacked.
bool IsStackedMode(TStackedMode mode) { return mode == TStackedMode::Stacked || mode == TStackedMode::Stacked100; }

}  // namespace chart_options

TChartDropBars::TChartDropBars(std::unique_ptr<TChartOneDropBar> upBars, std::unique_ptr<TChartOneDropBar> downBars,
                               std::unique_ptr<TChartLineOptions> dropLines,
                               std::unique_ptr<TChartLineOptions> highLowLines)
    : upBars_(std::move(upBars)), downBars_(std::move(downBars)), dropLines_(std::move(dropLines)),
      highLowLines_(std::move(highLowLines)) {}

std::unique_ptr<TChartDropBars> TChartDropBars::Create(std::unique_ptr<TChartOneDropBar> upBars,
                                                       std::unique_ptr<TChartOneDropBar> downBars,
                                                       std::unique_ptr<TChartLineOptions> dropLines,
                                                       std::unique_ptr<TChartLineOptions> highLowLines) {
  return std::make_unique<TChartDropBars>(std::move(upBars), std::move(downBars), std::move(dropLines),
                                          std::move(highLowLines));
}

// Each of the four owned parts is copied through CloneOwned, since unique_ptr members cannot be
// shared between two objects; Clone relies on this constructor.
TChartDropBars::TChartDropBars(const TChartDropBars& other)
    : TDudoZovObject(other), upBars_(CloneOwned(other.upBars_)), downBars_(CloneOwned(other.downBars_)),
      dropLines_(CloneOwned(other.dropLines_)), highLowLines_(CloneOwned(other.highLowLines_)) {}

// Base of every group; chartType_ is fixed here by each subclass constructor and has no setter.
TChartOptions::TChartOptions(TChartType chartType, bool varyColors, int32_t zOrder, int32_t axisGroup,
                             std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels)
    : chartType_(chartType), varyColors_(varyColors), zOrder_(zOrder), axisGroup_(axisGroup),
      seriesOptions_(std::move(seriesOptions)), dataLabels_(std::move(dataLabels)) {}

// A group sorts before a null one. Comparing instead of subtracting keeps extreme ZOrders from
// overflowing: zOrder_ 2 against 5 gives -1, 5 against 2 gives 1, and INT32_MIN against 1 still
// gives -1.
int32_t TChartOptions::CompareTo(const IChartOptions* other) const {
  if (other == nullptr) return -1;
  const int32_t theirs = other->GetZOrder();
  return zOrder_ < theirs ? -1 : zOrder_ > theirs ? 1 : 0;
}

int32_t TChartOptions::CompareTo(const TDudoZovObject* other) const {
  // dynamic_cast turns both null and objects that are not chart groups into nullptr, and either
  // case puts this group first (-1).
  const auto* group = dynamic_cast<const IChartOptions*>(other);
  return group == nullptr ? -1 : CompareTo(group);
}

bool TChartOptions::Equals(const TDudoZovObject* other) const {
  // The type is ignored: a bar group and a pie group with the same ZOrder are equal.
  const auto* group = dynamic_cast<const IChartOptions*>(other);
  return group != nullptr && group->GetZOrder() == zOrder_;
}

// Hashes only the ZOrder, so groups that Equals calls equal get equal hashes.
int32_t TChartOptions::GetHashCode() const { return HashInt64(static_cast<int64_t>(zOrder_)); }

// Shared by the area and line groups, whose constructors pass in their own chart type.
TAreaLineChartOptions::TAreaLineChartOptions(TChartType chartType, bool varyColors, int32_t zOrder,
                                             int32_t axisGroup, std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                             TDataLabelRef dataLabels, TStackedMode stackedMode, bool shadow,
                                             std::unique_ptr<TChartDropBars> dropBars)
    : TChartOptions(chartType, varyColors, zOrder, axisGroup, std::move(seriesOptions), std::move(dataLabels)),
      stackedMode_(stackedMode), shadow_(shadow), dropBars_(std::move(dropBars)) {}

bool TAreaLineChartOptions::IsStacked() const { return chart_options::IsStackedMode(stackedMode_); }

// Fixes the chart type to Area; every other argument passes straight through.
TAreaChartOptions::TAreaChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                     std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                                     TStackedMode stackedMode, bool shadow, std::unique_ptr<TChartDropBars> dropBars)
    : TAreaLineChartOptions(TChartType::Area, varyColors, zOrder, axisGroup, std::move(seriesOptions),
                            std::move(dataLabels), stackedMode, shadow, std::move(dropBars)) {}

// The group is returned through its IAreaChartOptions interface, owned by the returned shared
// pointer.
std::shared_ptr<IAreaChartOptions> TAreaChartOptions::CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                                 std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                                 TDataLabelRef dataLabels, TStackedMode stackedMode,
                                                                 bool shadow,
                                                                 std::unique_ptr<TChartDropBars> dropBars) {
  return std::make_shared<TAreaChartOptions>(varyColors, zOrder, axisGroup, std::move(seriesOptions),
                                             std::move(dataLabels), stackedMode, shadow, std::move(dropBars));
}

// Fixes the chart type to Line; every other argument passes straight through.
TLineChartOptions::TLineChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                     std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                                     TStackedMode stackedMode, bool shadow, std::unique_ptr<TChartDropBars> dropBars)
    : TAreaLineChartOptions(TChartType::Line, varyColors, zOrder, axisGroup, std::move(seriesOptions),
                            std::move(dataLabels), stackedMode, shadow, std::move(dropBars)) {}

std::shared_ptr<ILineChartOptions> TLineChartOptions::CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                                 std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                                 TDataLabelRef dataLabels, TStackedMode stackedMode,
                                                                 bool shadow,
                                                                 std::unique_ptr<TChartDropBars> dropBars) {
  return std::make_shared<TLineChartOptions>(varyColors, zOrder, axisGroup, std::move(seriesOptions),
                                             std::move(dataLabels), stackedMode, shadow, std::move(dropBars));
}

// The bar group does not derive from TAreaLineChartOptions, so it keeps its own stacked mode and
// shadow; overlap and gapWidth are stored exactly as given.
TBarChartOptions::TBarChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                   std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                                   double overlap, double gapWidth, bool horizontal, TStackedMode stackedMode,
                                   std::unique_ptr<TChartLineOptions> seriesLines, bool shadow)
    : TChartOptions(TChartType::Bar, varyColors, zOrder, axisGroup, std::move(seriesOptions), std::move(dataLabels)),
      overlap_(overlap), gapWidth_(gapWidth), horizontal_(horizontal), stackedMode_(stackedMode),
      seriesLines_(std::move(seriesLines)), shadow_(shadow) {}

std::shared_ptr<IBarChartOptions> TBarChartOptions::CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                               std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                               TDataLabelRef dataLabels, double overlap,
                                                               double gapWidth, bool horizontal,
                                                               TStackedMode stackedMode,
                                                               std::unique_ptr<TChartLineOptions> seriesLines,
                                                               bool shadow) {
  return std::make_shared<TBarChartOptions>(varyColors, zOrder, axisGroup, std::move(seriesOptions),
                                            std::move(dataLabels), overlap, gapWidth, horizontal, stackedMode,
                                            std::move(seriesLines), shadow);
}

// Same rule as the area and line groups, applied to the bar group's own stackedMode_.
bool TBarChartOptions::IsStacked() const { return chart_options::IsStackedMode(stackedMode_); }

// firstSliceAngle_ is stored as given, unlike through SetFirstSliceAngle: 400 stays 400 here,
// while the setter stores 40, and the setter turns -370 into -10.
TPieChartOptions::TPieChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                   std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                                   int32_t firstSliceAngle, int32_t donutHoleSize, bool isDoughnut, bool shadow)
    : TChartOptions(TChartType::Pie, varyColors, zOrder, axisGroup, std::move(seriesOptions), std::move(dataLabels)),
      firstSliceAngle_(firstSliceAngle), donutHoleSize_(donutHoleSize), isDoughnut_(isDoughnut), shadow_(shadow) {}

std::shared_ptr<IPieChartOptions> TPieChartOptions::CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                               std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                               TDataLabelRef dataLabels, int32_t firstSliceAngle,
                                                               int32_t donutHoleSize, bool isDoughnut, bool shadow) {
  return std::make_shared<TPieChartOptions>(varyColors, zOrder, axisGroup, std::move(seriesOptions),
                                            std::move(dataLabels), firstSliceAngle, donutHoleSize, isDoughnut,
                                            shadow);
}

// A bubble chart is a scatter group with isBubble set; the chart type is Scatter either way.
TScatterChartOptions::TScatterChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                           std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                           TDataLabelRef dataLabels, int32_t bubbleScale,
                                           TBubbleSizeType bubbleSizeType, bool isBubble, bool showNegativeBubbles,
                                           bool shadow)
    : TChartOptions(TChartType::Scatter, varyColors, zOrder, axisGroup, std::move(seriesOptions),
                    std::move(dataLabels)),
      bubbleScale_(bubbleScale), bubbleSizeType_(bubbleSizeType), isBubble_(isBubble),
      showNegativeBubbles_(showNegativeBubbles), shadow_(shadow) {}

std::shared_ptr<IScatterChartOptions> TScatterChartOptions::CreateIntf(
    bool varyColors, int32_t zOrder, int32_t axisGroup, std::unique_ptr<TChartSeriesOptions> seriesOptions,
    TDataLabelRef dataLabels, int32_t bubbleScale, TBubbleSizeType bubbleSizeType, bool isBubble,
    bool showNegativeBubbles, bool shadow) {
  return std::make_shared<TScatterChartOptions>(varyColors, zOrder, axisGroup, std::move(seriesOptions),
                                                std::move(dataLabels), bubbleScale, bubbleSizeType, isBubble,
                                                showNegativeBubbles, shadow);
}

// With ZOrder -1 the unknown group sorts before any group whose ZOrder is 0 or more, and two
// unknown groups compare equal while both keep -1.
TUnknownChartOptions::TUnknownChartOptions() : TChartOptions(TChartType::Unknown, false, -1, 0, nullptr, nullptr) {}

std::shared_ptr<IUnknownChartOptions> TUnknownChartOptions::CreateIntf() {
  return std::make_shared<TUnknownChartOptions>();
}

// Both null gives 0. If a is null and b is set, the result is 1, so a goes after b. If a is set
// and b is null, the call reaches CompareTo(nullptr), which gives -1. Nulls therefore gather at
// the end. Otherwise the order is ascending ZOrder: ZOrders 3 and 1 give 1, so the group with 1
// comes first.
int32_t TChartOptionsComparer::Compare(const TChartOptionsRef& a, const TChartOptionsRef& b) const {
  if (!a) return b ? 1 : 0;
  return a->CompareTo(b.get());
}

}  // namespace dzv
