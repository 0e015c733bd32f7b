#pragma once
// The error bars of a chart series in one direction, and the amounts they
// add to and take from each plotted value.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/charts/ChartFillOptions.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TChartErrorBarDirection : int32_t { Y = 0, X = 1 };
enum class TChartErrorBarBarType : int32_t { None = 0, Both = 1, Plus = 2, Minus = 3 };
// 0 when unset.
enum class TChartErrorBarErrorType : int32_t {
  Unset = 0,
  Percentage = 1,
  FixedValue = 2,
  StandardDeviation = 3,
  Custom = 4,
  StandardError = 5,
};

class TChartErrorBars : public TDudoZovObject {
 public:
  // The plotted value of (series, point).
  using TValueSource = std::function<double(int32_t series, int32_t point)>;
  // Whether (series, point) holds a valid number.
  using TValiditySource = std::function<bool(int32_t series, int32_t point)>;

  TChartErrorBarDirection Direction = TChartErrorBarDirection::Y;
  TChartErrorBarBarType BarType = TChartErrorBarBarType::None;
  TChartErrorBarErrorType ErrorType = TChartErrorBarErrorType::Unset;
  // The bars end in a cross stroke.
  bool EndCaps = false;
  // The percentage, the fixed amount or the number of standard deviations.
  double Value = 0;
  // The formulas and values of custom amounts.
  plat::UString PlusFormula, MinusFormula;
  std::vector<TCellValue> PlusValues, MinusValues;

  TChartErrorBars() = default;
  // Takes the line.
  TChartErrorBars(TChartErrorBarDirection direction, TChartErrorBarBarType barType,
                  TChartErrorBarErrorType errorType, bool endCaps, double value,
                  std::unique_ptr<TChartLineOptions> line, plat::UString plusFormula, plat::UString minusFormula,
                  std::vector<TCellValue> plusValues, std::vector<TCellValue> minusValues);
  static std::unique_ptr<TChartErrorBars> Create(TChartErrorBarDirection direction, TChartErrorBarBarType barType,
                                                 TChartErrorBarErrorType errorType, bool endCaps, double value,
                                                 std::unique_ptr<TChartLineOptions> line, plat::UString plusFormula,
                                                 plat::UString minusFormula, std::vector<TCellValue> plusValues,
                                                 std::vector<TCellValue> minusValues);
  // Every field, the computed amounts and a copy of the line.
  TChartErrorBars(const TChartErrorBars& other);
  TChartErrorBars& operator=(const TChartErrorBars&) = delete;

  // Owned; none for the automatic line.
  TChartLineOptions* GetLine() const { return line_.get(); }
  // Frees the line it replaces.
  void SetLine(std::unique_ptr<TChartLineOptions> value) { line_ = std::move(value); }
  // Hands the line to the caller and leaves none.
  std::unique_ptr<TChartLineOptions> TakeLine() { return std::move(line_); }

  // Computes the amounts of pointCount points of the series by ErrorType.
  void Calculate(int32_t seriesIndex, int32_t pointCount, const TValueSource& valueSource,
                 const TValiditySource& validitySource);
  // None before Calculate and after one that cleared them. For every error
  // type but custom values both directions are the same array.
  const std::vector<double>* GetPlusAmounts() const { return plusAmounts_.get(); }
  const std::vector<double>* GetMinusAmounts() const { return minusAmounts_.get(); }
  // The mean of the valid points of the last standard deviation or error.
  double GetMean() const { return mean_; }

  // x plus the amount of the point when there are amounts and the bars go up
  // (plus or both); x otherwise. An index past the amounts computed raises
  // the list index error.
  double PlusValue(int32_t index, double x) const;
  // x minus the amount when the bars go down (minus or both); x otherwise.
  double MinusValue(int32_t index, double x) const;

  std::unique_ptr<TChartErrorBars> Clone() const;

 private:
  using TAmounts = std::shared_ptr<const std::vector<double>>;
  // The amounts of the custom values: element 0 for every point when there
  // is one, else element i; 0 where it is missing or no number.
  static TAmounts CustomAmounts(const std::vector<TCellValue>& values, int32_t pointCount);

  std::unique_ptr<TChartLineOptions> line_;
  TAmounts plusAmounts_, minusAmounts_;
  double mean_ = 0;
};

}  // namespace dzv
