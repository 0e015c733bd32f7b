/*
 * Builds the chart axis objects from their parts. The two option factories fill a fresh object
 * field by field. The axis constructors take ownership of the tick and line option objects and
 * keep their own copy of the title. The category and value axis constructors first run the shared
 * base constructor and then set their own bounds, units and flags. TChartAxis pairs two axes under
 * an axis group and fills any empty slot with a default axis marked Missing, so neither slot is
 * left null.
 */
#include "engine/charts/ChartAxis.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

// Every argument is stored as given, with no range check; for example, a labelRotation of 300 is
// kept as 300.
std::unique_ptr<TAxisTickOptions> TAxisTickOptions::Create(TTickType majorTickMark, TTickType minorTickMark,
                                                           TAxisLabelPosition labelPosition,
                                                           TBackgroundMode backgroundMode,
                                                           const TDrawingColor& labelColor, int32_t labelRotation) {
  auto result = std::make_unique<TAxisTickOptions>();
  result->MajorTickMark = majorTickMark;
  result->MinorTickMark = minorTickMark;
  result->LabelPosition = labelPosition;
  result->BackgroundMode = backgroundMode;
  result->LabelColor = labelColor;
  result->LabelRotation = labelRotation;
  return result;
}

// The frequencies are not checked here, so 0 or a negative count is stored unchanged.
std::unique_ptr<TAxisRangeOptions> TAxisRangeOptions::Create(int32_t labelFrequency, int32_t tickFrequency,
                                                             bool crossBetweenCategories, bool crossAtMaxCategory,
                                                             bool reverseOrder) {
  auto result = std::make_unique<TAxisRangeOptions>();
  result->LabelFrequency = labelFrequency;
  result->TickFrequency = tickFrequency;
  result->CrossBetweenCategories = crossBetweenCategories;
  result->CrossAtMaxCategory = crossAtMaxCategory;
  result->ReverseOrder = reverseOrder;
  return result;
}

// The title goes through CloneShared: a null title stays null, and any other title is replaced by
// the result of its Clone, so the axis holds its own title object rather than the caller's.
TBaseAxis::TBaseAxis(const TDzvChartFont& font, const TDataLabelRef& title,
                     std::unique_ptr<TAxisTickOptions> tickOptions, std::unique_ptr<TAxisLineOptions> lineOptions,
                     const plat::UString& numberFormat)
    : Font(font), NumberFormat(numberFormat), Title(CloneShared(title)), tickOptions_(std::move(tickOptions)),
      lineOptions_(std::move(lineOptions)) {}

// The base constructor runs first and takes the font, title, tick and line options; the members
// after it only set the date bounds, units, crossing point, flags and the owned range options.
TCategoryAxis::TCategoryAxis(const TDzvChartFont& font, const TDataLabelRef& title,
                             std::unique_ptr<TAxisTickOptions> tickOptions,
                             std::unique_ptr<TAxisLineOptions> lineOptions, const plat::UString& numberFormat,
                             int32_t min, int32_t max, int32_t majorUnit, TDateUnits majorUnitScale, int32_t minorUnit,
                             TDateUnits minorUnitScale, TDateUnits baseUnitScale, int32_t crossesAt,
                             TCategoryAxisOptions options, std::unique_ptr<TAxisRangeOptions> rangeOptions)
    : TBaseAxis(font, title, std::move(tickOptions), std::move(lineOptions), numberFormat), Min(min), Max(max),
      MajorUnit(majorUnit), MajorUnitScale(majorUnitScale), MinorUnit(minorUnit), MinorUnitScale(minorUnitScale),
      BaseUnitScale(baseUnitScale), CrossesAt(crossesAt), Options(options), rangeOptions_(std::move(rangeOptions)) {}

// A value axis has no range options; its bounds and units are doubles and are stored unchanged.
TValueAxis::TValueAxis(const TDzvChartFont& font, const TDataLabelRef& title,
                       std::unique_ptr<TAxisTickOptions> tickOptions, std::unique_ptr<TAxisLineOptions> lineOptions,
                       const plat::UString& numberFormat, double min, double max, double majorUnit, double minorUnit,
                       double crossesAt, TValueAxisOptions options)
    : TBaseAxis(font, title, std::move(tickOptions), std::move(lineOptions), numberFormat), Min(min), Max(max),
      MajorUnit(majorUnit), MinorUnit(minorUnit), CrossesAt(crossesAt), Options(options) {}

TChartAxis::TChartAxis(int32_t axisGroup, std::unique_ptr<TBaseAxis> categoryAxis,
                       std::unique_ptr<TBaseAxis> valueAxis)
    : axisGroup_(axisGroup), categoryAxis_(std::move(categoryAxis)), valueAxis_(std::move(valueAxis)) {
  // Axes passed in are kept whatever their class. Only a null slot is replaced, so GetCategoryAxis
  // and GetValueAxis never return null on an object built here.
  if (!categoryAxis_) {
    // The made-up axis has kDefaultOptions and zero numbers; Missing lets readers tell it from an
    // axis that was actually given.
    categoryAxis_ = std::make_unique<TCategoryAxis>();
    categoryAxis_->Missing = true;
  }
  if (!valueAxis_) {
    valueAxis_ = std::make_unique<TValueAxis>();
    valueAxis_->Missing = true;
  }
}

TChartAxisRef TChartAxis::CreateIntf(int32_t axisGroup, std::unique_ptr<TBaseAxis> categoryAxis,
                                     std::unique_ptr<TBaseAxis> valueAxis) {
  // make_shared produces the shared reference that the chart API passes around as IChartAxis.
  return std::make_shared<TChartAxis>(axisGroup, std::move(categoryAxis), std::move(valueAxis));
}

}  // namespace dzv
