#pragma once
// The legend of a chart: where it is docked or placed, its frame and its
// text options.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartRelativeRectangle.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

// The BIFF8 LEGEND wType codes.
enum class TChartLegendPlacement : int32_t { Bottom = 0, Corner = 1, Top = 2, Right = 3, Left = 4, NotDocked = 7 };

class IChartLegend;
using TChartLegendRef = std::shared_ptr<IChartLegend>;

class IChartLegend : public TRefCountObject {
 public:
  // The same placement, overlay, position and layout, a clone of the frame
  // and a copy of the text options.
  virtual TChartLegendRef Clone() const = 0;
  virtual TChartLegendPlacement GetPlacement() const = 0;
  virtual void SetPlacement(TChartLegendPlacement value) = 0;
  // The legend may overlap the plot area.
  virtual bool GetOverlay() const = 0;
  virtual void SetOverlay(bool value) = 0;
  virtual TChartFrameOptionsRef GetFrame() const = 0;
  virtual void SetFrame(TChartFrameOptionsRef value) = 0;
  // Owned; the setter frees the options it replaces.
  virtual TChartTextOptions* GetTextOptions() const = 0;
  virtual void SetTextOptions(std::unique_ptr<TChartTextOptions> value) = 0;
  // The legend box (BIFF8: LEGEND x, y, dx, dy / 4000, x and y by edge,
  // width and height by factor).
  virtual TChartRelativeRectangle GetPosition() const = 0;
  // An Excel 2007 manual layout; empty when there is none.
  virtual TNullableChartRelativeRectangle GetLayout() const = 0;
};

class TChartLegend final : public IChartLegend {
 public:
  TChartLegend(TChartLegendPlacement placement, bool overlay, TChartFrameOptionsRef frame,
               const TNullableChartRelativeRectangle& layout, const TChartRelativeRectangle& position,
               std::unique_ptr<TChartTextOptions> textOptions);
  // Takes the text options.
  static TChartLegendRef CreateIntf(TChartLegendPlacement placement, bool overlay, TChartFrameOptionsRef frame,
                                    const TNullableChartRelativeRectangle& layout,
                                    const TChartRelativeRectangle& position,
                                    std::unique_ptr<TChartTextOptions> textOptions);

  TChartLegendRef Clone() const override;
  TChartLegendPlacement GetPlacement() const override { return placement_; }
  void SetPlacement(TChartLegendPlacement value) override { placement_ = value; }
  bool GetOverlay() const override { return overlay_; }
  void SetOverlay(bool value) override { overlay_ = value; }
  TChartFrameOptionsRef GetFrame() const override { return frame_; }
  void SetFrame(TChartFrameOptionsRef value) override { frame_ = std::move(value); }
  TChartTextOptions* GetTextOptions() const override { return textOptions_.get(); }
  void SetTextOptions(std::unique_ptr<TChartTextOptions> value) override { textOptions_ = std::move(value); }
  TChartRelativeRectangle GetPosition() const override { return position_; }
  TNullableChartRelativeRectangle GetLayout() const override { return layout_; }

 private:
  TChartLegendPlacement placement_;
  bool overlay_;
  TChartFrameOptionsRef frame_;
  TNullableChartRelativeRectangle layout_;
  TChartRelativeRectangle position_;
  std::unique_ptr<TChartTextOptions> textOptions_;
};

}  // namespace dzv
