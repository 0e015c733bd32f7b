#pragma once
// The chart groups of a chart: the series plotted with one chart type on one
// axis group, described by the options of their type and kept in drawing
// order (ZOrder). A group orders, equals and hashes by its ZOrder alone.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartFillOptions.h"
#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/core/DudoZovTypes.h"

namespace dzv {

// Radar and surface groups are of the unknown type; 5 is made by none of the
// group classes.
enum class TChartType : int32_t { Unknown = 0, Area = 1, Bar = 2, Line = 3, Pie = 4, Scatter = 6 };
// Standard: side by side in depth, not clustered.
enum class TStackedMode : int32_t { Standard = 0, Clustered = 1, Stacked = 2, Stacked100 = 3 };
enum class TBubbleSizeType : int32_t { Area = 1, Width = 2 };

// One drop bar kind (up or down) of a line or area group.
class TChartOneDropBar : public TDudoZovObject {
 public:
  // Shared with copies.
  TChartFrameOptionsRef Frame;
  // Percent, the BIFF8 DROPBAR pcGap (0 to 500).
  int32_t GapWidth = 0;

  TChartOneDropBar() = default;
  TChartOneDropBar(TChartFrameOptionsRef frame, int32_t gapWidth) : Frame(std::move(frame)), GapWidth(gapWidth) {}
  static std::unique_ptr<TChartOneDropBar> Create(TChartFrameOptionsRef frame, int32_t gapWidth) {
    return std::make_unique<TChartOneDropBar>(std::move(frame), gapWidth);
  }
  std::unique_ptr<TChartOneDropBar> Clone() const { return Create(Frame, GapWidth); }
};

// The up and down bars, drop lines and high-low lines of a group, each owned
// and none when absent.
class TChartDropBars : public TDudoZovObject {
 public:
  TChartDropBars(std::unique_ptr<TChartOneDropBar> upBars, std::unique_ptr<TChartOneDropBar> downBars,
                 std::unique_ptr<TChartLineOptions> dropLines, std::unique_ptr<TChartLineOptions> highLowLines);
  // Takes the four members.
  static std::unique_ptr<TChartDropBars> Create(std::unique_ptr<TChartOneDropBar> upBars,
                                                std::unique_ptr<TChartOneDropBar> downBars,
                                                std::unique_ptr<TChartLineOptions> dropLines,
                                                std::unique_ptr<TChartLineOptions> highLowLines);
  // Copies the four members.
  TChartDropBars(const TChartDropBars& other);
  TChartDropBars& operator=(const TChartDropBars&) = delete;

  // BIFF8: the first DROPBAR of the group gives the up bars, the second the
  // down bars.
  TChartOneDropBar* GetUpBars() const { return upBars_.get(); }
  TChartOneDropBar* GetDownBars() const { return downBars_.get(); }
  TChartLineOptions* GetDropLines() const { return dropLines_.get(); }
  TChartLineOptions* GetHighLowLines() const { return highLowLines_.get(); }
  // Each frees what it replaces.
  void SetUpBars(std::unique_ptr<TChartOneDropBar> value) { upBars_ = std::move(value); }
  void SetDownBars(std::unique_ptr<TChartOneDropBar> value) { downBars_ = std::move(value); }
  void SetDropLines(std::unique_ptr<TChartLineOptions> value) { dropLines_ = std::move(value); }
  void SetHighLowLines(std::unique_ptr<TChartLineOptions> value) { highLowLines_ = std::move(value); }

  std::unique_ptr<TChartDropBars> Clone() const { return std::make_unique<TChartDropBars>(*this); }

 private:
  std::unique_ptr<TChartOneDropBar> upBars_, downBars_;
  std::unique_ptr<TChartLineOptions> dropLines_, highLowLines_;
};

class IChartOptions;
using TChartOptionsRef = std::shared_ptr<IChartOptions>;

class IChartOptions : public TRefCountObject {
 public:
  // Area, line and bar groups with StackedMode stacked or stacked to 100
  // percent; never pie, scatter or unknown groups.
  virtual bool IsStacked() const = 0;
  // -1 against none; else the order of the two ZOrders (-1, 0, 1).
  virtual int32_t CompareTo(const IChartOptions* other) const = 0;
  // -1 against anything but a chart group; else as above.
  virtual int32_t CompareTo(const TDudoZovObject* other) const = 0;
  virtual TChartType GetChartType() const = 0;
  // Each point gets its own colour.
  virtual bool GetVaryColors() const = 0;
  virtual void SetVaryColors(bool value) = 0;
  // The drawing order (the BIFF8 CHARTFORMAT icrt).
  virtual int32_t GetZOrder() const = 0;
  virtual void SetZOrder(int32_t value) = 0;
  // 0 primary, 1 secondary axes.
  virtual int32_t GetAxisGroup() const = 0;
  virtual void SetAxisGroup(int32_t value) = 0;
  // The default format of the group's series, owned; the setter frees the
  // options it replaces.
  virtual TChartSeriesOptions* GetSeriesOptions() const = 0;
  virtual void SetSeriesOptions(std::unique_ptr<TChartSeriesOptions> value) = 0;
  // The default data labels of the group.
  virtual TDataLabelRef GetDataLabels() const = 0;
  virtual void SetDataLabels(TDataLabelRef value) = 0;
};

// Area, line and bar groups.
class IStackedOptions : public virtual IChartOptions {
 public:
  virtual TStackedMode GetStackedMode() const = 0;
  virtual void SetStackedMode(TStackedMode value) = 0;
};

class IAreaLineChartOptions : public virtual IStackedOptions {
 public:
  virtual bool GetShadow() const = 0;
  virtual void SetShadow(bool value) = 0;
  // Owned; the setter frees what it replaces.
  virtual TChartDropBars* GetDropBars() const = 0;
  virtual void SetDropBars(std::unique_ptr<TChartDropBars> value) = 0;
};

class IAreaChartOptions : public virtual IAreaLineChartOptions {};
class ILineChartOptions : public virtual IAreaLineChartOptions {};

class IBarChartOptions : public virtual IStackedOptions {
 public:
  // Of the bars of one category, as a fraction (the BIFF8 pcOverlap / 100).
  virtual double GetOverlap() const = 0;
  virtual void SetOverlap(double value) = 0;
  // Between categories as a fraction of a bar width (pcGap / 100).
  virtual double GetGapWidth() const = 0;
  virtual void SetGapWidth(double value) = 0;
  // Bars instead of columns.
  virtual bool GetHorizontal() const = 0;
  virtual void SetHorizontal(bool value) = 0;
  virtual bool GetShadow() const = 0;
  virtual void SetShadow(bool value) = 0;
  // The lines joining stacked bars, owned; the setter frees what it
  // replaces.
  virtual TChartLineOptions* GetSeriesLines() const = 0;
  virtual void SetSeriesLines(std::unique_ptr<TChartLineOptions> value) = 0;
};

class IPieChartOptions : public virtual IChartOptions {
 public:
  // Degrees.
  virtual int32_t GetFirstSliceAngle() const = 0;
  // Stores the value modulo 360, the remainder keeping the value's sign.
  virtual void SetFirstSliceAngle(int32_t value) = 0;
  // Percent of the diameter.
  virtual int32_t GetDonutHoleSize() const = 0;
  virtual void SetDonutHoleSize(int32_t value) = 0;
  virtual bool GetIsDoughnut() const = 0;
  virtual void SetIsDoughnut(bool value) = 0;
  virtual bool GetShadow() const = 0;
  virtual void SetShadow(bool value) = 0;
};

class IScatterChartOptions : public virtual IChartOptions {
 public:
  // Percent of the default bubble size.
  virtual int32_t GetBubbleScale() const = 0;
  virtual void SetBubbleScale(int32_t value) = 0;
  virtual TBubbleSizeType GetBubbleSizeType() const = 0;
  virtual void SetBubbleSizeType(TBubbleSizeType value) = 0;
  virtual bool GetIsBubble() const = 0;
  virtual void SetIsBubble(bool value) = 0;
  virtual bool GetShowNegativeBubbles() const = 0;
  virtual void SetShowNegativeBubbles(bool value) = 0;
  virtual bool GetShadow() const = 0;
  virtual void SetShadow(bool value) = 0;
};

class IUnknownChartOptions : public virtual IChartOptions {};

// What every group shares. Each group's factory takes the fields of this
// class first (VaryColors, ZOrder, AxisGroup, SeriesOptions, DataLabels),
// then its own in the order they are declared, and takes the objects.
class TChartOptions : public virtual IChartOptions {
 public:
  TChartOptions(const TChartOptions&) = delete;
  TChartOptions& operator=(const TChartOptions&) = delete;

  bool IsStacked() const override { return false; }
  int32_t CompareTo(const IChartOptions* other) const override;
  int32_t CompareTo(const TDudoZovObject* other) const override;
  TChartType GetChartType() const override { return chartType_; }
  bool GetVaryColors() const override { return varyColors_; }
  void SetVaryColors(bool value) override { varyColors_ = value; }
  int32_t GetZOrder() const override { return zOrder_; }
  void SetZOrder(int32_t value) override { zOrder_ = value; }
  int32_t GetAxisGroup() const override { return axisGroup_; }
  void SetAxisGroup(int32_t value) override { axisGroup_ = value; }
  TChartSeriesOptions* GetSeriesOptions() const override { return seriesOptions_.get(); }
  void SetSeriesOptions(std::unique_ptr<TChartSeriesOptions> value) override { seriesOptions_ = std::move(value); }
  TDataLabelRef GetDataLabels() const override { return dataLabels_; }
  void SetDataLabels(TDataLabelRef value) override { dataLabels_ = std::move(value); }

  // Another chart group with the same ZOrder.
  bool Equals(const TDudoZovObject* other) const override;
  // The hash of the ZOrder widened to 64 bits.
  int32_t GetHashCode() const override;

 protected:
  TChartOptions(TChartType chartType, bool varyColors, int32_t zOrder, int32_t axisGroup,
                std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels);

 private:
  TChartType chartType_;
  bool varyColors_;
  int32_t zOrder_;
  int32_t axisGroup_;
  std::unique_ptr<TChartSeriesOptions> seriesOptions_;
  TDataLabelRef dataLabels_;
};

class TAreaLineChartOptions : public TChartOptions, public virtual IAreaLineChartOptions {
 public:
  bool IsStacked() const override;
  TStackedMode GetStackedMode() const override { return stackedMode_; }
  void SetStackedMode(TStackedMode value) override { stackedMode_ = value; }
  bool GetShadow() const override { return shadow_; }
  void SetShadow(bool value) override { shadow_ = value; }
  TChartDropBars* GetDropBars() const override { return dropBars_.get(); }
  void SetDropBars(std::unique_ptr<TChartDropBars> value) override { dropBars_ = std::move(value); }

 protected:
  TAreaLineChartOptions(TChartType chartType, bool varyColors, int32_t zOrder, int32_t axisGroup,
                        std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                        TStackedMode stackedMode, bool shadow, std::unique_ptr<TChartDropBars> dropBars);

 private:
  TStackedMode stackedMode_;
  bool shadow_;
  std::unique_ptr<TChartDropBars> dropBars_;
};

class TAreaChartOptions final : public TAreaLineChartOptions, public IAreaChartOptions {
 public:
  TAreaChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                    std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                    TStackedMode stackedMode, bool shadow, std::unique_ptr<TChartDropBars> dropBars);
  static std::shared_ptr<IAreaChartOptions> CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                       std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                       TDataLabelRef dataLabels, TStackedMode stackedMode,
                                                       bool shadow, std::unique_ptr<TChartDropBars> dropBars);
};

class TLineChartOptions final : public TAreaLineChartOptions, public ILineChartOptions {
 public:
  TLineChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                    std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                    TStackedMode stackedMode, bool shadow, std::unique_ptr<TChartDropBars> dropBars);
  static std::shared_ptr<ILineChartOptions> CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                       std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                       TDataLabelRef dataLabels, TStackedMode stackedMode,
                                                       bool shadow, std::unique_ptr<TChartDropBars> dropBars);
};

class TBarChartOptions final : public TChartOptions, public IBarChartOptions {
 public:
  TBarChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                   std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels, double overlap,
                   double gapWidth, bool horizontal, TStackedMode stackedMode,
                   std::unique_ptr<TChartLineOptions> seriesLines, bool shadow);
  static std::shared_ptr<IBarChartOptions> CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                      std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                      TDataLabelRef dataLabels, double overlap, double gapWidth,
                                                      bool horizontal, TStackedMode stackedMode,
                                                      std::unique_ptr<TChartLineOptions> seriesLines, bool shadow);

  bool IsStacked() const override;
  double GetOverlap() const override { return overlap_; }
  void SetOverlap(double value) override { overlap_ = value; }
  double GetGapWidth() const override { return gapWidth_; }
  void SetGapWidth(double value) override { gapWidth_ = value; }
  bool GetHorizontal() const override { return horizontal_; }
  void SetHorizontal(bool value) override { horizontal_ = value; }
  TStackedMode GetStackedMode() const override { return stackedMode_; }
  void SetStackedMode(TStackedMode value) override { stackedMode_ = value; }
  bool GetShadow() const override { return shadow_; }
  void SetShadow(bool value) override { shadow_ = value; }
  TChartLineOptions* GetSeriesLines() const override { return seriesLines_.get(); }
  void SetSeriesLines(std::unique_ptr<TChartLineOptions> value) override { seriesLines_ = std::move(value); }

 private:
  double overlap_;
  double gapWidth_;
  bool horizontal_;
  TStackedMode stackedMode_;
  std::unique_ptr<TChartLineOptions> seriesLines_;
  bool shadow_;
};

class TPieChartOptions final : public TChartOptions, public IPieChartOptions {
 public:
  TPieChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                   std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                   int32_t firstSliceAngle, int32_t donutHoleSize, bool isDoughnut, bool shadow);
  // Stores the first slice angle as given.
  static std::shared_ptr<IPieChartOptions> CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                      std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                      TDataLabelRef dataLabels, int32_t firstSliceAngle,
                                                      int32_t donutHoleSize, bool isDoughnut, bool shadow);

  int32_t GetFirstSliceAngle() const override { return firstSliceAngle_; }
  void SetFirstSliceAngle(int32_t value) override { firstSliceAngle_ = value % 360; }
  int32_t GetDonutHoleSize() const override { return donutHoleSize_; }
  void SetDonutHoleSize(int32_t value) override { donutHoleSize_ = value; }
  bool GetIsDoughnut() const override { return isDoughnut_; }
  void SetIsDoughnut(bool value) override { isDoughnut_ = value; }
  bool GetShadow() const override { return shadow_; }
  void SetShadow(bool value) override { shadow_ = value; }

 private:
  int32_t firstSliceAngle_;
  int32_t donutHoleSize_;
  bool isDoughnut_;
  bool shadow_;
};

class TScatterChartOptions final : public TChartOptions, public IScatterChartOptions {
 public:
  TScatterChartOptions(bool varyColors, int32_t zOrder, int32_t axisGroup,
                       std::unique_ptr<TChartSeriesOptions> seriesOptions, TDataLabelRef dataLabels,
                       int32_t bubbleScale, TBubbleSizeType bubbleSizeType, bool isBubble, bool showNegativeBubbles,
                       bool shadow);
  static std::shared_ptr<IScatterChartOptions> CreateIntf(bool varyColors, int32_t zOrder, int32_t axisGroup,
                                                          std::unique_ptr<TChartSeriesOptions> seriesOptions,
                                                          TDataLabelRef dataLabels, int32_t bubbleScale,
                                                          TBubbleSizeType bubbleSizeType, bool isBubble,
                                                          bool showNegativeBubbles, bool shadow);

  int32_t GetBubbleScale() const override { return bubbleScale_; }
  void SetBubbleScale(int32_t value) override { bubbleScale_ = value; }
  TBubbleSizeType GetBubbleSizeType() const override { return bubbleSizeType_; }
  void SetBubbleSizeType(TBubbleSizeType value) override { bubbleSizeType_ = value; }
  bool GetIsBubble() const override { return isBubble_; }
  void SetIsBubble(bool value) override { isBubble_ = value; }
  bool GetShowNegativeBubbles() const override { return showNegativeBubbles_; }
  void SetShowNegativeBubbles(bool value) override { showNegativeBubbles_ = value; }
  bool GetShadow() const override { return shadow_; }
  void SetShadow(bool value) override { shadow_ = value; }

 private:
  int32_t bubbleScale_;
  TBubbleSizeType bubbleSizeType_;
  bool isBubble_;
  bool showNegativeBubbles_;
  bool shadow_;
};

// Radar, surface and any other group the chart API does not describe: not
// varied, ZOrder -1 (before every group read from a file), primary axes, no
// series options or data labels.
class TUnknownChartOptions final : public TChartOptions, public IUnknownChartOptions {
 public:
  TUnknownChartOptions();
  static std::shared_ptr<IUnknownChartOptions> CreateIntf();
};

// Sorts a list of groups into ascending ZOrder: Compare(a, b) is
// a->CompareTo(b), with none after every group.
class TChartOptionsComparer : public TRefCountObject {
 public:
  int32_t Compare(const TChartOptionsRef& a, const TChartOptionsRef& b) const;
  // A strict weak order for std::sort.
  bool operator()(const TChartOptionsRef& a, const TChartOptionsRef& b) const { return Compare(a, b) < 0; }
};

}  // namespace dzv
