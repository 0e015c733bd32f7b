// Error bar amounts: standard deviation and standard error against Python's
// statistics module, and the percentage, fixed, custom and bar-type rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/charts/ChartErrorBars.h"
#include "engine/containers/ContainerTestTools.h"
#include "platform/rtl/Exception.h"

using namespace dzv;
using dzv::testing::RunPython;
using dzv::testing::TempDir;

namespace chart_error_bars_test {

// A series as a chart sees it: the plotted values (an invalid point, as an
// empty cell, plots as 0) and which points hold numbers.
struct PlottedSeries {
  // Values are what the chart plots, with 0 for an invalid point. Valid says which points hold
  // numbers. Deviations is the multiplier given to standard-deviation bars.
  std::vector<double> Values;
  std::vector<bool> Valid;
  double Deviations = 1;
};

// Error bars with only their type, value and bar type set.
std::unique_ptr<TChartErrorBars> Bars(TChartErrorBarErrorType type, double value,
                                      TChartErrorBarBarType barType = TChartErrorBarBarType::Both) {
  auto bars = std::make_unique<TChartErrorBars>();
  bars->ErrorType = type;
  bars->Value = value;
  bars->BarType = barType;
  return bars;
}

// Passes series index 7 and checks that the value callback gets it back. Validity is read from
// Valid, indexed by point.
void CalculateOver(TChartErrorBars& bars, const PlottedSeries& series) {
  bars.Calculate(
      7, static_cast<int32_t>(series.Values.size()),
      [&](int32_t s, int32_t p) {
        EXPECT_EQ(s, 7);
        return series.Values[p];
      },
      [&](int32_t, int32_t p) { return static_cast<bool>(series.Valid[p]); });
}

// A fixed seed gives the same 50 series on every run. Lengths are 0 to 14, values lie in [-500,
// 500), and each point is valid with probability 0.75.
std::vector<PlottedSeries> SeededSeries() {
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> length(0, 14);
  std::uniform_real_distribution<double> value(-500, 500);
  std::bernoulli_distribution valid(0.75);
  std::vector<PlottedSeries> result;
  for (int i = 0; i < 50; ++i) {
    PlottedSeries s;
    // The first three: no point, no valid point, one valid point.
    const int n = i == 0 ? 0 : i < 3 ? 4 : length(random);
    for (int p = 0; p < n; ++p) {
      // Series 1 has no valid point; series 2 has only point 2 valid.
      const bool ok = i == 1 ? false : i == 2 ? p == 2 : valid(random);
      s.Valid.push_back(ok);
      s.Values.push_back(ok ? value(random) : 0);
    }
    // The multiplier cycles through 1, 1.5, 2 and 2.5.
    s.Deviations = 1 + (i % 4) * 0.5;
    result.push_back(std::move(s));
  }
  return result;
}

TEST(ChartErrorBars, StandardDeviationAndErrorMatchPythonStatistics) {
  const auto all = SeededSeries();
  std::ostringstream input;
  // Seventeen significant digits let every double reach Python unchanged.
  input.precision(17);
  for (const auto& s : all) {
    input << s.Deviations;
    for (size_t p = 0; p < s.Values.size(); ++p) {
      if (s.Valid[p]) input << ' ' << s.Values[p];
      else input << " x";
    }
    input << '\n';
  }
  TempDir dir;
  dzv::testing::WriteFile(dir / "series.txt", input.str());
  // For each line the script prints the sample deviation (n - 1) times k, the standard error sd /
  // sqrt(n), and the mean of the valid points. With fewer than two valid points sd and se are 0,
  // and with none the mean is 0.
  const std::string script = R"(
import math, statistics, sys
for line in open(sys.argv[1]):
    parts = line.split()
    k = float(parts[0])
    valid = [float(v) for v in parts[1:] if v != 'x']
    sd = statistics.stdev(valid) if len(valid) > 1 else 0.0
    se = sd / math.sqrt(len(valid)) if len(valid) > 1 else 0.0
    mean = statistics.fmean(valid) if valid else 0.0
    print(repr(sd * k), repr(se), repr(mean))
)";
  const auto result = RunPython(dir, script, dzv::testing::Quote(dir / "series.txt"));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  std::istringstream lines(result.Output);
  for (size_t i = 0; i < all.size(); ++i) {
    double sd = 0, se = 0, mean = 0;
    ASSERT_TRUE(lines >> sd >> se >> mean) << "line " << i << " of " << result.Output;
    const auto& s = all[i];
    auto deviation = Bars(TChartErrorBarErrorType::StandardDeviation, s.Deviations);
    CalculateOver(*deviation, s);
    // Value 99 is given, yet the result is compared with the plain standard error: the value must
    // not scale it.
    auto error = Bars(TChartErrorBarErrorType::StandardError, 99);
    CalculateOver(*error, s);
    ASSERT_EQ(deviation->GetPlusAmounts()->size(), s.Values.size());
    // A pointer comparison: for these types the plus and minus amounts are one shared array.
    EXPECT_EQ(deviation->GetPlusAmounts(), deviation->GetMinusAmounts());
    for (size_t p = 0; p < s.Values.size(); ++p) {
      // Every point gets the same amount, valid or not. The tolerance grows with the size of sd.
      EXPECT_NEAR((*deviation->GetPlusAmounts())[p], sd, 1e-9 * (1 + sd)) << "series " << i;
      EXPECT_NEAR((*error->GetMinusAmounts())[p], se, 1e-9 * (1 + se)) << "series " << i;
    }
    EXPECT_NEAR(deviation->GetMean(), mean, 1e-9 * (1 + std::fabs(mean))) << "series " << i;
    EXPECT_NEAR(error->GetMean(), mean, 1e-9 * (1 + std::fabs(mean))) << "series " << i;
  }
}

TEST(ChartErrorBars, OneValidPointGivesZeroAndNoneAMeanOfZero) {
  auto bars = Bars(TChartErrorBarErrorType::StandardDeviation, 2);
  // The mean is 42, not 14: the invalid points' plotted zeros are left out.
  CalculateOver(*bars, PlottedSeries{{0, 42, 0}, {false, true, false}});
  EXPECT_EQ(*bars->GetPlusAmounts(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(bars->GetMean(), 42);
  CalculateOver(*bars, PlottedSeries{{0, 0}, {false, false}});
  EXPECT_EQ(*bars->GetPlusAmounts(), (std::vector<double>{0, 0}));
  EXPECT_EQ(bars->GetMean(), 0);
}

TEST(ChartErrorBars, StandardErrorOfOneTwoThree) {
  auto bars = Bars(TChartErrorBarErrorType::StandardError, 5);
  // Worked example: the mean is 2, the sample deviation is 1, and the error is 1/sqrt(3), about
  // 0.577. Value 5 plays no part.
  CalculateOver(*bars, PlottedSeries{{1, 2, 3}, {true, true, true}});
  EXPECT_EQ(bars->GetMean(), 2);
  EXPECT_DOUBLE_EQ((*bars->GetPlusAmounts())[1], std::sqrt(1.0 / 3));
}

TEST(ChartErrorBars, PercentageFollowsTheSignAndFixedValueIsEverywhere) {
  auto percent = Bars(TChartErrorBarErrorType::Percentage, 5);
  // 5% of 10 is 0.5 and of -20 is -1, so each amount keeps its value's sign. PlusValue gives -20 +
  // (-1) = -21 and MinusValue gives -20 - (-1) = -19.
  CalculateOver(*percent, PlottedSeries{{10, -20}, {true, true}});
  EXPECT_EQ(*percent->GetPlusAmounts(), (std::vector<double>{0.5, -1}));
  EXPECT_EQ(percent->GetPlusAmounts(), percent->GetMinusAmounts());
  EXPECT_EQ(percent->PlusValue(1, -20), -21);
  EXPECT_EQ(percent->MinusValue(1, -20), -19);

  auto fixed = Bars(TChartErrorBarErrorType::FixedValue, 2.5);
  // The fixed amount 2.5 applies to invalid point 1 as well.
  CalculateOver(*fixed, PlottedSeries{{1, 2, 3}, {true, false, true}});
  EXPECT_EQ(*fixed->GetMinusAmounts(), (std::vector<double>{2.5, 2.5, 2.5}));
}

TEST(ChartErrorBars, CustomValues) {
  auto bars = Bars(TChartErrorBarErrorType::Custom, 0);
  // One element applies to every point; a text element leaves 0.
  bars->PlusValues = {TCellValue::FromNumber(4)};
  bars->MinusValues = {TCellValue::FromNumber(1), TCellValue::FromString(u"2"), TCellValue::FromNumber(3)};
  CalculateOver(*bars, PlottedSeries{{5, 5, 5, 5}, {true, true, true, true}});
  EXPECT_EQ(*bars->GetPlusAmounts(), (std::vector<double>{4, 4, 4, 4}));
  EXPECT_EQ(*bars->GetMinusAmounts(), (std::vector<double>{1, 0, 3, 0}));
  // A single text element gives 0 for every point, and an empty list does too.
  bars->PlusValues = {TCellValue::FromString(u"x")};
  bars->MinusValues.clear();
  CalculateOver(*bars, PlottedSeries{{5, 5}, {true, true}});
  EXPECT_EQ(*bars->GetPlusAmounts(), (std::vector<double>{0, 0}));
  EXPECT_EQ(*bars->GetMinusAmounts(), (std::vector<double>{0, 0}));
}

TEST(ChartErrorBars, UnsetOrUnknownTypeClearsTheAmounts) {
  // Unset and an out-of-range 9 both reset the amounts of an earlier calculation to null.
  // PlusValue then returns its value unchanged.
  for (const auto type : {TChartErrorBarErrorType::Unset, static_cast<TChartErrorBarErrorType>(9)}) {
    auto bars = Bars(TChartErrorBarErrorType::FixedValue, 1);
    CalculateOver(*bars, PlottedSeries{{1}, {true}});
    ASSERT_NE(bars->GetPlusAmounts(), nullptr);
    bars->ErrorType = type;
    CalculateOver(*bars, PlottedSeries{{1}, {true}});
    EXPECT_EQ(bars->GetPlusAmounts(), nullptr);
    EXPECT_EQ(bars->GetMinusAmounts(), nullptr);
    EXPECT_EQ(bars->PlusValue(0, 7), 7);
  }
}

TEST(ChartErrorBars, BarTypeChoosesTheDirections) {
  struct Case {
    TChartErrorBarBarType BarType;
    double Plus, Minus;
  };
  // Worked cases for value 10 with a fixed amount of 2: None leaves 10 and 10, Both gives 12 and
  // 8, Plus gives 12 and 10, and Minus gives 10 and 8.
  for (const Case& c : {Case{TChartErrorBarBarType::None, 10, 10}, Case{TChartErrorBarBarType::Both, 12, 8},
                        Case{TChartErrorBarBarType::Plus, 12, 10}, Case{TChartErrorBarBarType::Minus, 10, 8}}) {
    auto bars = Bars(TChartErrorBarErrorType::FixedValue, 2, c.BarType);
    CalculateOver(*bars, PlottedSeries{{10}, {true}});
    EXPECT_EQ(bars->PlusValue(0, 10), c.Plus) << static_cast<int>(c.BarType);
    EXPECT_EQ(bars->MinusValue(0, 10), c.Minus) << static_cast<int>(c.BarType);
  }
  // Before any calculation there are no amounts.
  EXPECT_EQ(Bars(TChartErrorBarErrorType::FixedValue, 2)->PlusValue(0, 10), 10);
}

TEST(ChartErrorBars, AnIndexPastTheAmountsRaises) {
  auto bars = Bars(TChartErrorBarErrorType::FixedValue, 2);
  CalculateOver(*bars, PlottedSeries{{1, 2}, {true, true}});
  // Two amounts were calculated, so both index 2 and index -1 raise plat::Exception.
  EXPECT_THROW(bars->PlusValue(2, 0), plat::Exception);
  EXPECT_THROW(bars->MinusValue(-1, 0), plat::Exception);
}

}  // namespace chart_error_bars_test
