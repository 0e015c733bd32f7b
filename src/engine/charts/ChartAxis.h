#pragma once
// The axes of a chart by axis group: each group holds a category axis (a
// value axis where both axes plot values, as in scatter charts) and a value
// axis, with their tick marks, lines, fonts, titles and scales.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "engine/charts/ChartFillOptions.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/ThemeFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

// The BIFF8 codes of the TICK record.
enum class TTickType : int32_t { None = 0, Inside = 1, Outside = 2, Cross = 3 };
enum class TAxisLabelPosition : int32_t { None = 0, Low = 1, High = 2, NextToAxis = 3 };
enum class TDateUnits : int32_t { Days = 0, Months = 1, Years = 2 };

// Flag sets whose bits are those of the VALUERANGE flags.
enum class TValueAxisOptions : uint8_t {
  None = 0,
  AutoMin = 1 << 0,
  AutoMax = 1 << 1,
  AutoMajor = 1 << 2,
  AutoMinor = 1 << 3,
  AutoCross = 1 << 4,
  LogScale = 1 << 5,
  Reverse = 1 << 6,
  CrossAtMax = 1 << 7,
};

// Flag sets whose bits are those of the AXCEXT flags.
enum class TCategoryAxisOptions : uint8_t {
  None = 0,
  AutoMin = 1 << 0,
  AutoMax = 1 << 1,
  AutoMajor = 1 << 2,
  AutoMinor = 1 << 3,
  DateAxis = 1 << 4,
  AutoBase = 1 << 5,
  AutoCross = 1 << 6,
  AutoDate = 1 << 7,
};

template <typename E>
concept ChartAxisFlagSet = std::is_same_v<E, TValueAxisOptions> || std::is_same_v<E, TCategoryAxisOptions>;

template <ChartAxisFlagSet E>
constexpr E operator|(E a, E b) {
  return static_cast<E>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
template <ChartAxisFlagSet E>
constexpr E operator&(E a, E b) {
  return static_cast<E>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
template <ChartAxisFlagSet E>
constexpr E operator~(E a) {
  return static_cast<E>(static_cast<uint8_t>(~static_cast<uint8_t>(a)));
}
template <ChartAxisFlagSet E>
constexpr bool HasOption(E set, E flag) {
  return (static_cast<uint8_t>(set) & static_cast<uint8_t>(flag)) == static_cast<uint8_t>(flag);
}
// The set as the record stores it.
template <ChartAxisFlagSet E>
constexpr uint8_t OptionBits(E set) {
  return static_cast<uint8_t>(set);
}

class TAxisTickOptions : public TDudoZovObject {
 public:
  TTickType MajorTickMark = TTickType::None;
  TTickType MinorTickMark = TTickType::None;
  TAxisLabelPosition LabelPosition = TAxisLabelPosition::None;
  // Of the tick labels.
  TBackgroundMode BackgroundMode = TBackgroundMode::Unset;
  TDrawingColor LabelColor;
  // As BIFF8 stores it, like TChartTextOptions::Rotation.
  int32_t LabelRotation = 0;

  TAxisTickOptions() = default;
  static std::unique_ptr<TAxisTickOptions> Create(TTickType majorTickMark, TTickType minorTickMark,
                                                  TAxisLabelPosition labelPosition, TBackgroundMode backgroundMode,
                                                  const TDrawingColor& labelColor, int32_t labelRotation);
  std::unique_ptr<TAxisTickOptions> Clone() const { return std::make_unique<TAxisTickOptions>(*this); }
};

// The axis line and the grid lines, each owned and none when not drawn or
// automatic as the source says.
class TAxisLineOptions : public TDudoZovObject {
 public:
  bool AxisHidden = false;

  TAxisLineOptions() = default;
  TAxisLineOptions(const TAxisLineOptions&) = delete;
  TAxisLineOptions& operator=(const TAxisLineOptions&) = delete;

  TChartLineOptions* GetAxisLine() const { return axisLine_.get(); }
  TChartLineOptions* GetMajorGridLines() const { return majorGridLines_.get(); }
  TChartLineOptions* GetMinorGridLines() const { return minorGridLines_.get(); }
  // Each frees the line it replaces.
  void SetAxisLine(std::unique_ptr<TChartLineOptions> value) { axisLine_ = std::move(value); }
  void SetMajorGridLines(std::unique_ptr<TChartLineOptions> value) { majorGridLines_ = std::move(value); }
  void SetMinorGridLines(std::unique_ptr<TChartLineOptions> value) { minorGridLines_ = std::move(value); }

 private:
  std::unique_ptr<TChartLineOptions> axisLine_, majorGridLines_, minorGridLines_;
};

class TAxisRangeOptions : public TDudoZovObject {
 public:
  // Every n-th category is labelled, every n-th gets a tick mark.
  int32_t LabelFrequency = 1;
  int32_t TickFrequency = 1;
  bool CrossBetweenCategories = false;
  bool CrossAtMaxCategory = false;
  bool ReverseOrder = false;

  TAxisRangeOptions() = default;
  static std::unique_ptr<TAxisRangeOptions> Create(int32_t labelFrequency, int32_t tickFrequency,
                                                   bool crossBetweenCategories, bool crossAtMaxCategory,
                                                   bool reverseOrder);
  std::unique_ptr<TAxisRangeOptions> Clone() const { return std::make_unique<TAxisRangeOptions>(*this); }
};

// What both kinds of axis share. The axis owns its tick and line options.
class TBaseAxis : public TDudoZovObject {
 public:
  // Of the tick labels.
  TDzvChartFont Font = TDzvChartFont::Empty();
  // Of the tick labels; empty when linked to the source.
  plat::UString NumberFormat;
  // None without a title.
  TDataLabelRef Title;
  // Made up with defaults: the axis group has no such axis.
  bool Missing = false;

  TBaseAxis(const TBaseAxis&) = delete;
  TBaseAxis& operator=(const TBaseAxis&) = delete;

  TAxisTickOptions* GetTickOptions() const { return tickOptions_.get(); }
  // Frees the options it replaces.
  void SetTickOptions(std::unique_ptr<TAxisTickOptions> value) { tickOptions_ = std::move(value); }
  TAxisLineOptions* GetLineOptions() const { return lineOptions_.get(); }
  void SetLineOptions(std::unique_ptr<TAxisLineOptions> value) { lineOptions_ = std::move(value); }

 protected:
  TBaseAxis() = default;
  // Takes the option objects and stores a clone of the title.
  TBaseAxis(const TDzvChartFont& font, const TDataLabelRef& title, std::unique_ptr<TAxisTickOptions> tickOptions,
            std::unique_ptr<TAxisLineOptions> lineOptions, const plat::UString& numberFormat);

 private:
  std::unique_ptr<TAxisTickOptions> tickOptions_;
  std::unique_ptr<TAxisLineOptions> lineOptions_;
};

class TCategoryAxis final : public TBaseAxis {
 public:
  // Bounds of a date axis in base units.
  int32_t Min = 0, Max = 0;
  int32_t MajorUnit = 0;
  TDateUnits MajorUnitScale = TDateUnits::Days;
  int32_t MinorUnit = 0;
  TDateUnits MinorUnitScale = TDateUnits::Days;
  TDateUnits BaseUnitScale = TDateUnits::Days;
  // The category at which the value axis crosses.
  int32_t CrossesAt = 0;
  TCategoryAxisOptions Options = kDefaultOptions;

  // Every flag but DateAxis.
  static constexpr TCategoryAxisOptions kDefaultOptions = static_cast<TCategoryAxisOptions>(239);

  // An empty font, no title, tick, line or range options, the numbers 0.
  TCategoryAxis() = default;
  // Takes the option objects and stores a clone of the title.
  TCategoryAxis(const TDzvChartFont& font, const TDataLabelRef& title, std::unique_ptr<TAxisTickOptions> tickOptions,
                std::unique_ptr<TAxisLineOptions> lineOptions, const plat::UString& numberFormat, int32_t min,
                int32_t max, int32_t majorUnit, TDateUnits majorUnitScale, int32_t minorUnit,
                TDateUnits minorUnitScale, TDateUnits baseUnitScale, int32_t crossesAt, TCategoryAxisOptions options,
                std::unique_ptr<TAxisRangeOptions> rangeOptions);

  TAxisRangeOptions* GetRangeOptions() const { return rangeOptions_.get(); }
  // Frees the options it replaces.
  void SetRangeOptions(std::unique_ptr<TAxisRangeOptions> value) { rangeOptions_ = std::move(value); }

 private:
  std::unique_ptr<TAxisRangeOptions> rangeOptions_;
};

class TValueAxis final : public TBaseAxis {
 public:
  double Min = 0, Max = 0;
  double MajorUnit = 0, MinorUnit = 0;
  double CrossesAt = 0;
  TValueAxisOptions Options = kDefaultOptions;

  // AutoMin, AutoMax, AutoMajor, AutoMinor and AutoCross.
  static constexpr TValueAxisOptions kDefaultOptions = static_cast<TValueAxisOptions>(31);

  // An empty font, no title, tick or line options, the numbers 0.
  TValueAxis() = default;
  TValueAxis(const TDzvChartFont& font, const TDataLabelRef& title, std::unique_ptr<TAxisTickOptions> tickOptions,
             std::unique_ptr<TAxisLineOptions> lineOptions, const plat::UString& numberFormat, double min, double max,
             double majorUnit, double minorUnit, double crossesAt, TValueAxisOptions options);
};

class IChartAxis;
using TChartAxisRef = std::shared_ptr<IChartAxis>;

class IChartAxis : public TRefCountObject {
 public:
  // 0 primary, 1 secondary (the BIFF8 AXISPARENT iax).
  virtual int32_t GetAxisGroup() const = 0;
  virtual void SetAxisGroup(int32_t value) = 0;
  // The owned axes themselves: a TCategoryAxis or a TValueAxis each.
  virtual TBaseAxis* GetCategoryAxis() const = 0;
  virtual TBaseAxis* GetValueAxis() const = 0;
};

class TChartAxis final : public IChartAxis {
 public:
  TChartAxis(int32_t axisGroup, std::unique_ptr<TBaseAxis> categoryAxis, std::unique_ptr<TBaseAxis> valueAxis);
  // Takes both axes. A missing category axis becomes a new TCategoryAxis, a
  // missing value axis a new TValueAxis, both with defaults and Missing set.
  static TChartAxisRef CreateIntf(int32_t axisGroup, std::unique_ptr<TBaseAxis> categoryAxis,
                                  std::unique_ptr<TBaseAxis> valueAxis);

  int32_t GetAxisGroup() const override { return axisGroup_; }
  void SetAxisGroup(int32_t value) override { axisGroup_ = value; }
  TBaseAxis* GetCategoryAxis() const override { return categoryAxis_.get(); }
  TBaseAxis* GetValueAxis() const override { return valueAxis_.get(); }

 private:
  int32_t axisGroup_;
  std::unique_ptr<TBaseAxis> categoryAxis_, valueAxis_;
};

}  // namespace dzv
