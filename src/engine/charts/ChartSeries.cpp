/*
 * Builds chart series objects. The constructor gives each series empty series-options and
 * legend-options lists. The factories hand the series out through the shared interface reference,
 * either blank or filled in one step.
 */
#include "engine/charts/ChartSeries.h"

namespace dzv {

// Only the two option lists are created here. Both error bars stay null until a setter supplies
// them.
TChartSeries::TChartSeries()
    : seriesOptions_(std::make_unique<TSeriesOptionsList>()), legendOptions_(std::make_unique<TLegendOptionsList>()) {}

TChartSeriesRef TChartSeries::CreateIntf() { return std::make_shared<TChartSeries>(); }

TChartSeriesRef TChartSeries::CreateIntfWithData(const plat::UString& titleFormula,
                                                 const plat::UString& valuesFormula,
                                                 const plat::UString& categoriesFormula, const TCellValue& titleValue,
                                                 std::vector<TCellValue> values, std::vector<TCellValue> categories,
                                                 std::vector<plat::UString> valueFormats,
                                                 std::vector<plat::UString> categoryFormats, int32_t chartGroup,
                                                 int32_t plotOrder, int32_t seriesIndex) {
  // The vector arguments are moved into the series, while the formula strings and the title value
  // are assigned from const references.
  auto series = std::make_shared<TChartSeries>();
  series->titleFormula_ = titleFormula;
  series->valuesFormula_ = valuesFormula;
  series->categoriesFormula_ = categoriesFormula;
  series->titleValue_ = titleValue;
  series->values_ = std::move(values);
  series->categories_ = std::move(categories);
  series->valueFormats_ = std::move(valueFormats);
  series->categoryFormats_ = std::move(categoryFormats);
  series->chartGroup_ = chartGroup;
  series->plotOrder_ = plotOrder;
  series->seriesIndex_ = seriesIndex;
  return series;
}

void TChartSeries::SetLegendOptions(std::unique_ptr<TLegendOptionsList> value) {
  // A null argument is replaced by a new empty list, so the legend list that the constructor
  // created is never left null by this setter.
  legendOptions_ = value ? std::move(value) : std::make_unique<TLegendOptionsList>();
}

}  // namespace dzv
