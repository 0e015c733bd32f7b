/*
 * Holds the error bars of one series direction. The constructor or Create stores the settings,
 * Calculate turns them into one amount per point for the plus and minus sides, and PlusValue and
 * MinusValue apply those amounts to a plotted value. Point values come from callbacks passed to
 * Calculate, so the bars keep no link to the series itself. Amounts live in shared read-only
 * arrays that copies share, while the line options are owned and copied.
 */
#include "engine/charts/ChartErrorBars.h"

#include <cmath>

#include "engine/charts/ChartClone.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

TChartErrorBars::TChartErrorBars(TChartErrorBarDirection direction, TChartErrorBarBarType barType,
                                 TChartErrorBarErrorType errorType, bool endCaps, double value,
                                 std::unique_ptr<TChartLineOptions> line, plat::UString plusFormula,
                                 plat::UString minusFormula, std::vector<TCellValue> plusValues,
                                 std::vector<TCellValue> minusValues)
    : Direction(direction), BarType(barType), ErrorType(errorType), EndCaps(endCaps), Value(value),
      PlusFormula(std::move(plusFormula)), MinusFormula(std::move(minusFormula)), PlusValues(std::move(plusValues)),
      MinusValues(std::move(minusValues)), line_(std::move(line)) {}

std::unique_ptr<TChartErrorBars> TChartErrorBars::Create(TChartErrorBarDirection direction,
                                                         TChartErrorBarBarType barType,
                                                         TChartErrorBarErrorType errorType, bool endCaps,
                                                         double value, std::unique_ptr<TChartLineOptions> line,
                                                         plat::UString plusFormula, plat::UString minusFormula,
                                                         std::vector<TCellValue> plusValues,
                                                         std::vector<TCellValue> minusValues) {
  return std::make_unique<TChartErrorBars>(direction, barType, errorType, endCaps, value, std::move(line),
                                           std::move(plusFormula), std::move(minusFormula), std::move(plusValues),
                                           std::move(minusValues));
}

// Copies share the computed amount arrays, which are read-only, so only the line is duplicated.
TChartErrorBars::TChartErrorBars(const TChartErrorBars& other)
    : TDudoZovObject(other), Direction(other.Direction), BarType(other.BarType), ErrorType(other.ErrorType),
      EndCaps(other.EndCaps), Value(other.Value), PlusFormula(other.PlusFormula), MinusFormula(other.MinusFormula),
      PlusValues(other.PlusValues), MinusValues(other.MinusValues), line_(CloneOwned(other.line_)),
      plusAmounts_(other.plusAmounts_), minusAmounts_(other.minusAmounts_), mean_(other.mean_) {}

std::unique_ptr<TChartErrorBars> TChartErrorBars::Clone() const { return std::make_unique<TChartErrorBars>(*this); }

TChartErrorBars::TAmounts TChartErrorBars::CustomAmounts(const std::vector<TCellValue>& values, int32_t pointCount) {
  // Example: values {2} with pointCount 3 give {2, 2, 2}. Values {1, t, 3}, where t is text, give
  // {1, 0, 3}. Values shorter than pointCount leave the remaining amounts at 0.
  auto amounts = std::make_shared<std::vector<double>>(static_cast<size_t>(pointCount), 0.0);
  for (int32_t i = 0; i < pointCount; ++i) {
    const size_t source = values.size() == 1 ? 0 : static_cast<size_t>(i);
    if (source < values.size() && values[source].IsNumber()) (*amounts)[i] = values[source].ToDouble();
  }
  return amounts;
}

void TChartErrorBars::Calculate(int32_t seriesIndex, int32_t pointCount, const TValueSource& valueSource,
                                const TValiditySource& validitySource) {
  // A negative count is treated as zero, so every array built below is empty.
  if (pointCount < 0) pointCount = 0;
  const auto count = static_cast<size_t>(pointCount);
  switch (ErrorType) {
    case TChartErrorBarErrorType::Percentage: {
      auto amounts = std::make_shared<std::vector<double>>(count);
      // Example: a point of 50 with Value 10 gives an amount of 5. Both sides then share this one
      // array.
      for (int32_t i = 0; i < pointCount; ++i) (*amounts)[i] = valueSource(seriesIndex, i) * Value / 100;
      plusAmounts_ = minusAmounts_ = amounts;
      break;
    }
    case TChartErrorBarErrorType::FixedValue:
      // Every point gets Value itself as its amount.
      plusAmounts_ = minusAmounts_ = std::make_shared<std::vector<double>>(count, Value);
      break;
    case TChartErrorBarErrorType::StandardDeviation:
    case TChartErrorBarErrorType::StandardError: {
      // Only the points that hold a number count, in the mean as in the
      // squares.
      std::vector<double> valid;
      valid.reserve(count);
      for (int32_t i = 0; i < pointCount; ++i) {
        if (validitySource(seriesIndex, i)) valid.push_back(valueSource(seriesIndex, i));
      }
      // Example: valid points 2, 4 and 6 give a mean of 4 and squares of 8, so the sample variance
      // is 8 / 2 = 4. A standard deviation with Value 1.5 then gives 3, and a standard error gives
      // sqrt(4 / 3), about 1.15.
      const auto n = static_cast<double>(valid.size());
      double sum = 0;
      for (double v : valid) sum += v;
      mean_ = valid.empty() ? 0 : sum / n;
      double squares = 0;
      for (double v : valid) squares += (v - mean_) * (v - mean_);
      double variance = 0;
      // Fewer than two valid points leave the variance at 0, so the amount is 0 and the mean alone
      // is kept.
      if (valid.size() > 1) {
        variance = squares / (n - 1);
        if (ErrorType == TChartErrorBarErrorType::StandardError) variance /= n;
      }
      double amount = variance > 0 ? std::sqrt(variance) : 0;
      // Value scales only the standard deviation; a standard error is used as computed.
      if (ErrorType == TChartErrorBarErrorType::StandardDeviation) amount *= Value;
      plusAmounts_ = minusAmounts_ = std::make_shared<std::vector<double>>(count, amount);
      break;
    }
    case TChartErrorBarErrorType::Custom:
      // The plus and minus sides come from their own values, so they may differ.
      plusAmounts_ = CustomAmounts(PlusValues, pointCount);
      minusAmounts_ = CustomAmounts(MinusValues, pointCount);
      break;
    default:
      // An unset type clears both arrays, so PlusValue and MinusValue return x unchanged.
      plusAmounts_.reset();
      minusAmounts_.reset();
      break;
  }
}

namespace chart_error_bars {

double AmountAt(const std::vector<double>& amounts, int32_t index) {
  // A point outside the array raises the index error instead of being read.
  if (index < 0 || static_cast<size_t>(index) >= amounts.size()) RaiseIndexOutOfBounds();
  return amounts[static_cast<size_t>(index)];
}

}  // namespace chart_error_bars

double TChartErrorBars::PlusValue(int32_t index, double x) const {
  // The bar type decides which sides apply: Both feeds both functions, Plus only this one, and
  // None neither.
  if (!plusAmounts_ || (BarType != TChartErrorBarBarType::Plus && BarType != TChartErrorBarBarType::Both)) return x;
  return x + chart_error_bars::AmountAt(*plusAmounts_, index);
}

double TChartErrorBars::MinusValue(int32_t index, double x) const {
  if (!minusAmounts_ || (BarType != TChartErrorBarBarType::Minus && BarType != TChartErrorBarBarType::Both)) return x;
  return x - chart_error_bars::AmountAt(*minusAmounts_, index);
}

}  // namespace dzv
