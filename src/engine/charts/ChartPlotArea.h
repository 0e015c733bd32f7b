#pragma once
// The plot area of a chart: its frame and where it sits, and the rectangle
// of its axis group.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartRelativeRectangle.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

// Whether a layout places the outer box of the plot area or its inner one.
enum class TChartLayoutTarget : int32_t { Outer = 0, Inner = 1 };

struct TChartPlotAreaPosition {
  bool Automatic = false;
  TChartRelativeRectangle Rect;
  TChartLayoutTarget LayoutTarget = TChartLayoutTarget::Outer;
  // 1 when the position comes from an Excel 2007 layout description (always
  // for xlsx; for BIFF8 with a CRTLAYOUT12A record).
  int32_t HasLayoutRecord = 0;

  static TChartPlotAreaPosition Create(bool automatic, const TChartRelativeRectangle& rect,
                                       TChartLayoutTarget layoutTarget, int32_t hasLayoutRecord) {
    return TChartPlotAreaPosition{automatic, rect, layoutTarget, hasLayoutRecord};
  }
  static TChartPlotAreaPosition Zero() { return TChartPlotAreaPosition{}; }
  // Automatic set, a width or height mode automatic, or a width or height 0.
  bool IsAutomatic() const;

  friend bool operator==(const TChartPlotAreaPosition&, const TChartPlotAreaPosition&) = default;
};

class IChartPlotArea;
using TChartPlotAreaRef = std::shared_ptr<IChartPlotArea>;

class IChartPlotArea : public TRefCountObject {
 public:
  // A clone of the frame, the same position and legacy flag; the copy's axis
  // area is zero.
  virtual TChartPlotAreaRef Clone() const = 0;
  virtual TChartFrameOptionsRef GetFrame() const = 0;
  virtual void SetFrame(TChartFrameOptionsRef value) = 0;
  virtual TChartPlotAreaPosition GetPosition() const = 0;
  virtual void SetPosition(const TChartPlotAreaPosition& value) = 0;
  // The position comes from BIFF8 records without an Excel 2007 layout
  // record.
  virtual bool GetLegacyPosition() const = 0;
  virtual void SetLegacyPosition(bool value) = 0;
  // The rectangle of the axis group (BIFF8 AXISPARENT x, y, dx, dy / 4000,
  // modes edge, edge, factor, factor); zero when not set.
  virtual TChartRelativeRectangle GetAxisArea() const = 0;
  virtual void SetAxisArea(const TChartRelativeRectangle& value) = 0;
};

class TChartPlotArea final : public IChartPlotArea {
 public:
  TChartPlotArea(TChartFrameOptionsRef frame, const TChartPlotAreaPosition& position, bool legacyPosition)
      : frame_(std::move(frame)), position_(position), legacyPosition_(legacyPosition) {}
  static TChartPlotAreaRef CreateIntf(TChartFrameOptionsRef frame, const TChartPlotAreaPosition& position,
                                      bool legacyPosition);

  TChartPlotAreaRef Clone() const override;
  TChartFrameOptionsRef GetFrame() const override { return frame_; }
  void SetFrame(TChartFrameOptionsRef value) override { frame_ = std::move(value); }
  TChartPlotAreaPosition GetPosition() const override { return position_; }
  void SetPosition(const TChartPlotAreaPosition& value) override { position_ = value; }
  bool GetLegacyPosition() const override { return legacyPosition_; }
  void SetLegacyPosition(bool value) override { legacyPosition_ = value; }
  TChartRelativeRectangle GetAxisArea() const override { return axisArea_; }
  void SetAxisArea(const TChartRelativeRectangle& value) override { axisArea_ = value; }

 private:
  TChartFrameOptionsRef frame_;
  TChartPlotAreaPosition position_;
  bool legacyPosition_;
  TChartRelativeRectangle axisArea_;
};

}  // namespace dzv
