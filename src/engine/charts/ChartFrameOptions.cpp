/*
 * Builds and copies chart frames; Clone rebuilds a frame through CreateIntf from copies of its
 * owned line and fill made by CloneOwned.
 */
#include "engine/charts/ChartFrameOptions.h"

#include "engine/charts/ChartClone.h"

namespace dzv {

TChartFrameOptionsRef TChartFrameOptions::CreateIntf(std::unique_ptr<TChartLineOptions> line,
                                                     std::unique_ptr<TChartFillOptions> fill,
                                                     bool invertIfNegative) {
  return std::make_shared<TChartFrameOptions>(std::move(line), std::move(fill), invertIfNegative);
}

TChartFrameOptionsRef TChartFrameOptions::Clone() const {
  return CreateIntf(CloneOwned(line_), CloneOwned(fill_), invertIfNegative_);
}

}  // namespace dzv
