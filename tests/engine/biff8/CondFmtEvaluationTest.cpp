// Evaluation of stored conditional format rules over a fake workbook; the
// statistics and dates to compare with come from tests/data/condfmt
// (make_expected.py: Python's statistics and datetime).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/biff8/CondFmtEvaluation.h"
#include "engine/biff8/CondFmtTestSupport.h"
#include "engine/core/DzvFormat.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Statistics of column A (rows 0..n-1) as the sheet's list gathers them.
struct TColumnStats {
  // Column values in ascending order, as handed on to the rule statistics.
  std::vector<double> Sorted;
  double Sum = 0, Max = 0, Min = 0, StdDev = 0;
  int32_t Count() const { return static_cast<int32_t>(Sorted.size()); }
};

// Writes values[i] to row i of column 0 and works out the figures the statistics step takes. The
// values must not be empty, since Min and Max are the front and back of the sorted copy.
TColumnStats Fill(TCondFmtBook& b, const std::vector<double>& values) {
  TColumnStats s;
  for (size_t i = 0; i < values.size(); ++i) b.Set(static_cast<int32_t>(i), 0, TCellValue::FromNumber(values[i]));
  s.Sorted = values;
  std::sort(s.Sorted.begin(), s.Sorted.end());
  s.Sum = std::accumulate(values.begin(), values.end(), 0.0);
  s.Min = s.Sorted.front();
  s.Max = s.Sorted.back();
  // Divides by n, not n - 1: this is the population standard deviation, which the expected file
  // calls avg_pstdev.
  const double mean = s.Sum / static_cast<double>(values.size());
  double sq = 0;
  for (double v : values) sq += (v - mean) * (v - mean);
  s.StdDev = std::sqrt(sq / static_cast<double>(values.size()));
  return s;
}

// Hands the column's figures, the sorted values and an optional duplicate set to
// PrepareRuleStatistics. The tests call this before matching or applying a rule.
void Prepare(TConditionalFormatRuleDXF& rule, TCondFmtBook& b, const TColumnStats& s,
             const TCondFmtCellSet* duplicates = nullptr) {
  PrepareRuleStatistics(rule, &b.Book, 1, s.StdDev, s.Sum, s.Count(), s.Max, s.Min, duplicates, s.Sorted);
}

// Turns a rule model into its stored form against the fake book.
std::unique_ptr<TConditionalFormatRuleDXF> Stored(TCondFmtBook& b, const TConditionalFormatRule& model) {
  return TConditionalFormatRuleDXF::RuleToStored(model, &b.Book, b);
}

TEST(CondFmtEvaluation, PercentileThresholdsInterpolate) {
  const auto expected = ReadCondFmtExpected();
  ASSERT_FALSE(expected.empty());
  TCondFmtBook b;
  const std::vector<double> sorted{1, 2, 3, 4};
  struct Case {
    const char16_t* text;
    bool valid;
    const char* key;
  } cases[] = {{u"=50", true, "percentile50_1to4"}, {u"=90", true, "percentile90_1to4"}, {u"=120", false, nullptr},
               {u"=-1", false, nullptr}, {u"=\"x\"", false, nullptr}};
  // 120 and -1 lie outside 0..100, and a text value is no number, so those thresholds are invalid.
  // Valid ones must equal the percentile Python computed.
  for (const auto& c : cases) {
    auto value = TConditionalFormatValueObjectDXF::FromText(&b.Book, false, 0, 0, c.text, TCfvoType::Percentile, false);
    EXPECT_EQ(ComputeThreshold(*value, &b.Book, 1, sorted, 4, 1), c.valid) << plat::ToUtf8(c.text);
    if (c.key) {
      EXPECT_DOUBLE_EQ(value->Threshold, std::stod(expected.at(c.key)));
    }
  }
  // No numbers: a percentile has nothing to pick from.
  auto value = TConditionalFormatValueObjectDXF::FromText(&b.Book, false, 0, 0, u"=50", TCfvoType::Percentile, false);
  // An empty list with a count of 0 gives no threshold.
  EXPECT_FALSE(ComputeThreshold(*value, &b.Book, 1, {}, 0, 0));

  struct Other {
    TCfvoType type;
    const char16_t* text;
    double threshold;
  } others[] = {{TCfvoType::Percent, u"=25", 1.75}, {TCfvoType::Min, u"", 1},      {TCfvoType::Max, u"", 4},
                {TCfvoType::AutoMin, u"", 0},       {TCfvoType::AutoMax, u"", 4}, {TCfvoType::Num, u"=2*3", 6},
                {TCfvoType::Formula, u"", 0}};
  // Percent 25 over the span 1..4 gives 1 + 0.25 × 3 = 1.75. Min and Max give 1 and 4, AutoMin
  // gives 0, Num evaluates its formula to 6, and Formula with no text gives 0.
  for (const auto& o : others) {
    auto v = TConditionalFormatValueObjectDXF::FromText(&b.Book, false, 0, 0, o.text, o.type, false);
    EXPECT_TRUE(ComputeThreshold(*v, &b.Book, 1, sorted, 4, 1));
    EXPECT_DOUBLE_EQ(v->Threshold, o.threshold) << static_cast<int>(o.type);
  }
}

// Three stops, Min, the percentile given as middle, and Max, with the colours black, 0x804020 and
// white.
std::unique_ptr<TConditionalFormatRuleDXF> ThreeColorScale(TCondFmtBook& b, const char16_t* middle) {
  auto scale = TConditionalColorScaleRule::Create(1);
  auto& vc = *scale->Def().ValuesAndColors;
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Min, u""));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Percentile, middle));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Max, u""));
  vc.Colors->Add(TExcelColor::FromArgb(0xFF000000));
  vc.Colors->Add(TExcelColor::FromArgb(0xFF804020));
  vc.Colors->Add(TExcelColor::FromArgb(0xFFFFFFFF));
  return Stored(b, *scale);
}

// RGB of the fill's foreground colour, with the alpha masked off.
uint32_t FillArgb(const TDzvFormat& format) { return format.FillPattern.FgColor.ToColor(nullptr).Argb & 0xFFFFFF; }

TEST(CondFmtEvaluation, ColorScalesMixTheColoursOfTheirSegment) {
  TCondFmtBook b;
  const auto s = Fill(b, {1, 2, 3, 4, 5});  // percentile 50 is 3
  auto rule = ThreeColorScale(b, u"=50");
  Prepare(*rule, b, s);
  // Applies the scale to the given row of column 0 on a fresh format and returns the fill colour.
  // Every coloured cell must get a solid pattern.
  auto colour = [&](int32_t row) {
    TDzvFormat format;
    ApplyColorScale(*rule, &b.Book, nullptr, 1, format, row, 0);
    EXPECT_EQ(format.FillPattern.Pattern, TDzvPatternStyle::Solid);
    return FillArgb(format);
  };
  // The thresholds are 1, 3 and 5. For row 3, value 4, each channel goes half-way up to white:
  // 0x80 + 127 / 2 = 191.5 gives 0xBF, 0x40 + 191 / 2 gives 0x9F, and 0x20 + 223 / 2 gives 0x8F.
  EXPECT_EQ(colour(0), 0x000000u);  // the minimum: the first colour
  EXPECT_EQ(colour(2), 0x804020u);  // exactly the middle threshold
  EXPECT_EQ(colour(4), 0xFFFFFFu);
  // 2 lies half-way between 1 and 3.
  EXPECT_EQ(colour(1), 0x402010u);
  // 4: half-way from 0x80,0x40,0x20 to white, each channel truncated.
  EXPECT_EQ(colour(3), 0xBF9F8Fu);

  // Below the first threshold: the first colour.
  auto fixedLow = ThreeColorScale(b, u"=50");
  // The first stop becomes the number 3, so row 0, holding 1, lies below it.
  fixedLow->ColorScale->ValuesAndColors->Values->Items(0).ValueType = TCfvoType::Num;
  fixedLow->ColorScale->ValuesAndColors->Values->Items(0).SetFormulaText(&b.Book, u"=3", false, 0, 0);
  Prepare(*fixedLow, b, s);
  TDzvFormat low;
  ApplyColorScale(*fixedLow, &b.Book, nullptr, 1, low, 0, 0);
  EXPECT_EQ(FillArgb(low), 0x000000u);
}

TEST(CondFmtEvaluation, AnInvalidPercentileLeavesTheCellUncoloured) {
  TCondFmtBook b;
  const auto s = Fill(b, {1, 2, 3, 4});
  auto rule = ThreeColorScale(b, u"=120");
  Prepare(*rule, b, s);
  // Percentile 120 marks the middle stop invalid, and the whole scale then leaves the fill
  // untouched.
  EXPECT_FALSE(rule->ColorScale->ValuesAndColors->Values->Items(1).ThresholdValid);
  TDzvFormat format;
  format.FillPattern.Pattern = TDzvPatternStyle::None;
  ApplyColorScale(*rule, &b.Book, nullptr, 1, format, 2, 0);
  EXPECT_EQ(format.FillPattern.Pattern, TDzvPatternStyle::None);
  // A text cell gets nothing either.
  b.Set(7, 0, TCellValue::FromString(u"x"));
  auto good = ThreeColorScale(b, u"=50");
  Prepare(*good, b, s);
  // Row 7 holds text. The statistics stay those of the four numbers.
  ApplyColorScale(*good, &b.Book, nullptr, 1, format, 7, 0);
  EXPECT_EQ(format.FillPattern.Pattern, TDzvPatternStyle::None);
}

TEST(CondFmtEvaluation, TopAndBottomRanks) {
  TCondFmtBook b;
  // Rows 0..4 hold 5, 1, 4, 2, 3. Row 5 is empty and never matches.
  const auto s = Fill(b, {5, 1, 4, 2, 3});
  struct Case {
    int32_t rank;
    bool percent, bottom;
    std::vector<int32_t> matches;  // rows
  } cases[] = {{10, true, false, {0}},  {10, true, true, {1}},   {40, true, false, {0, 2}},
               {2, false, false, {0, 2}}, {2, false, true, {1, 3}}, {9, false, false, {0, 1, 2, 3, 4}}};
  // 10% of five values still marks one cell, 40% marks two, and a rank of 9, above the count,
  // marks all five.
  for (const auto& c : cases) {
    auto rule = Stored(b, *TConditionalTopNRule::Create(1, false, c.rank, c.bottom, c.percent));
    Prepare(*rule, b, s);
    std::vector<int32_t> got;
    for (int32_t row = 0; row < 6; ++row)
      if (RuleMatches(*rule, &b.Book, 1, row, 0)) got.push_back(row);
    EXPECT_EQ(got, c.matches) << c.rank << " " << c.percent << " " << c.bottom;
  }
}

TEST(CondFmtEvaluation, DataBarExtents) {
  // Bar lengths 10 and 90; each extent comes back as fractions of the cell width.
  TConditionalFormatDefDataBarDXF bar;
  bar.MinLength = 10;
  bar.MaxLength = 90;
  bar.AxisPosition = TDataBarAxisPosition::Automatic;
  struct Case {
    TDataBarAxisPosition axis;
    double v, lo, hi, start, end;
  } cases[] = {
      {TDataBarAxisPosition::Automatic, -10, -10, 10, 0.05, 0.5}, {TDataBarAxisPosition::Automatic, 10, -10, 10, 0.5, 0.95},
      {TDataBarAxisPosition::Automatic, 0, -10, 10, 0.5, 0.5},     {TDataBarAxisPosition::Automatic, 5, 5, 5, 0, 0.5},
      {TDataBarAxisPosition::Automatic, 7, 5, 5, 0, 1},            {TDataBarAxisPosition::Automatic, 3, 5, 5, 0, 0},
      {TDataBarAxisPosition::None, -5, -5, -5, 0.5, 1},            {TDataBarAxisPosition::None, -7, -5, -5, 0, 1},
      {TDataBarAxisPosition::None, 0, 0, 10, 0.05, 0.05},          {TDataBarAxisPosition::None, 10, 0, 10, 0.05, 0.85},
      {TDataBarAxisPosition::None, 20, 0, 10, 0.05, 0.85},         {TDataBarAxisPosition::Middle, 10, 0, 10, 0.5, 0.85},
      {TDataBarAxisPosition::Middle, -10, -10, 5, 0.05, 0.5},
  };
  // With an axis, each side spans 0.45 from the 0.5 mark, so -10 over -10..10 runs from 0.05 to
  // 0.5. A value of 20 over 0..10 draws like 10. When lo equals hi, values above, at and below
  // give a full, a half and an empty bar.
  for (const auto& c : cases) {
    bar.AxisPosition = c.axis;
    const TBarExtent e = BarExtent(bar, c.v, c.lo, c.hi);
    EXPECT_NEAR(e.Start, c.start, 1e-12) << c.v << " " << c.lo << " " << c.hi;
    EXPECT_NEAR(e.End, c.end, 1e-12) << c.v << " " << c.lo << " " << c.hi;
  }
}

TEST(CondFmtEvaluation, DataBarsDrawOverTheirThresholds) {
  TCondFmtBook b;
  // Rows 0..2 hold -10, 0 and 10, so the negative bar of row 0 ends at the 0.5 mark.
  const auto s = Fill(b, {-10, 0, 10});
  auto model = TConditionalDataBarRule::Create(1);
  model->Def().MinLength = 10;
  model->Def().MaxLength = 90;
  model->Def().ShowValue = true;
  model->Def().Colors->FillColor = TExcelColor::FromArgb(0xFF638EC6);
  model->Def().Colors->NegativeFillColor = TExcelColor::FromArgb(0xFFFF0000);
  model->Def().Colors->AxisColor = TExcelColor::FromArgb(0xFF000000);
  model->Def().AxisPosition = TDataBarAxisPosition::Automatic;
  auto rule = Stored(b, *model);
  Prepare(*rule, b, s);
  // With no existing result passed in, a new one is made. The negative value takes
  // NegativeFillColor.
  auto negative = ApplyDataBar(*rule, &b.Book, nullptr, 1, nullptr, 0, 0);
  ASSERT_TRUE(negative);
  const auto bar = negative->GetDataBar();
  EXPECT_TRUE(bar.HasBar);
  EXPECT_NEAR(bar.Bounds.Left, 0.05, 1e-12);
  EXPECT_NEAR(bar.Bounds.Left + bar.Bounds.Width, 0.5, 1e-12);
  EXPECT_EQ(bar.FillColor.Argb, 0xFFFF0000u);
  EXPECT_EQ(bar.AxisColor.Argb, 0xFF000000u);
  EXPECT_TRUE(bar.RightToLeft);  // negative bars grow the other way
  EXPECT_FALSE(negative->GetIconSet().HasIcon);

  // A right-to-left sheet mirrors the bar; an existing result is reused.
  auto existing = TDrawingConditionalFormat::Create({}, {});
  auto positive = ApplyDataBar(*rule, &b.Book, nullptr, 1, existing, 2, 0);
  // Passing an existing result gets the same object back, now filled for row 2.
  EXPECT_EQ(positive.get(), existing.get());
  EXPECT_NEAR(positive->GetDataBar().Bounds.Left, 0.5, 1e-12);
  EXPECT_NEAR(positive->GetDataBar().Bounds.Width, 0.45, 1e-12);
  rule->DataBar->Direction = TDataBarDirection::RightToLeft;
  // Right to left, the bar for 10 that ran from 0.5 to 0.95 now starts at 0.05.
  auto mirrored = ApplyDataBar(*rule, &b.Book, nullptr, 1, nullptr, 2, 0);
  EXPECT_NEAR(mirrored->GetDataBar().Bounds.Left, 0.05, 1e-12);

  // Text cells draw nothing.
  b.Set(5, 0, TCellValue::FromString(u"x"));
  EXPECT_EQ(ApplyDataBar(*rule, &b.Book, nullptr, 1, nullptr, 5, 0), nullptr);
}

TEST(CondFmtEvaluation, IconSetsPickByThreshold) {
  TCondFmtBook b;
  // Rows 0..100 hold 0..100, so the percent stops 33 and 67 give thresholds of 33 and 67.
  std::vector<double> values(101);
  std::iota(values.begin(), values.end(), 0.0);
  const auto s = Fill(b, values);
  auto model = TConditionalIconSetRule::Create(1);
  model->Def().IconSet = 1;  // 3Arrows
  model->Def().ShowValue = true;
  model->Def().Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Percent, u"=33"));
  model->Def().Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Percent, u"=67"));
  auto rule = Stored(b, *model);
  Prepare(*rule, b, s);
  // Icon index for a row. The result is dereferenced, so every row asked for here must get one.
  auto icon = [&](int32_t row) { return ApplyIconSet(*rule, &b.Book, 1, nullptr, row, 0)->GetIconSet().IconIndex; };
  const int32_t rows[] = {0, 32, 33, 66, 67, 100};
  const int32_t plain[] = {0, 0, 1, 1, 2, 2};
  // A threshold value itself already reaches the higher icon: 32 gives 0, 33 gives 1 and 67 gives
  // 2.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(icon(rows[i]), plain[i]) << rows[i];
  rule->IconSet->Reverse = true;
  // Reverse turns index i into 2 - i.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(icon(rows[i]), 2 - plain[i]) << rows[i];
  // Not greater-or-equal: the threshold itself stays below.
  rule->IconSet->Reverse = false;
  // Item 1 holds the threshold 33, as row 33 dropping to icon 0 shows.
  rule->IconSet->Values->Items(1).GreaterOrEqual = false;
  EXPECT_EQ(icon(33), 0);
  EXPECT_EQ(icon(34), 1);
  // Custom icons replace the set's own.
  rule->IconSet->CustomIcons = {{5, 3}, {6, 2}, {7, 1}};
  // Row 100 has index 2, so the third pair, set 7 with index 1, is what the result reports.
  const auto custom = ApplyIconSet(*rule, &b.Book, 1, nullptr, 100, 0)->GetIconSet();
  EXPECT_EQ(custom.IconSet, 7);
  EXPECT_EQ(custom.IconIndex, 1);
}

TEST(CondFmtEvaluation, CellIsAndTextRules) {
  TCondFmtBook b;
  // The rows are 0 the number 5, 1 the text ABC, 2 an error, 3 empty and 4 the text xyz.
  b.Set(0, 0, TCellValue::FromNumber(5));
  b.Set(1, 0, TCellValue::FromString(u"ABC"));
  b.Set(2, 0, TCellValue::FromError(7));  // #DIV/0!
  b.Set(4, 0, TCellValue::FromString(u"xyz"));
  // row 3 stays empty
  struct Case {
    std::shared_ptr<TConditionalFormatRule> rule;
    std::vector<int32_t> matches;
  } cases[] = {
      {TConditionalCellIsRule::Create(1, false, TCellIsOperator::Between, u"=10", u"=1"), {0}},
      {TConditionalCellIsRule::Create(1, false, TCellIsOperator::NotBetween, u"=10", u"=6"), {0, 1, 3, 4}},
      {TConditionalCellIsRule::Create(1, false, TCellIsOperator::GreaterThan, u"=4", u""), {0, 1, 4}},
      {TConditionalCellIsRule::Create(1, false, TCellIsOperator::LessThanOrEqual, u"=5", u""), {0, 3}},
      {TConditionalCellIsRule::Create(1, false, TCellIsOperator::Equal, u"=\"abc\"", u""), {1}},
      {TConditionalContainsTextRule::Create(1, false, u"a*c"), {1}},
      {TConditionalContainsTextRule::Create(1, false, u"B"), {1}},
      {TConditionalNotContainsTextRule::Create(1, false, u"a*c"), {0, 2, 3, 4}},
      {TConditionalBeginsWithTextRule::Create(1, false, u"ab"), {1}},
      {TConditionalBeginsWithTextRule::Create(1, false, u"a*"), {}},
      {TConditionalEndsWithTextRule::Create(1, false, u"YZ"), {4}},
      {TConditionalContainsBlanksRule::Create(1, false), {3}},
      {TConditionalNotContainsBlanksRule::Create(1, false), {0, 1, 2, 4}},
      {TConditionalContainsErrorsRule::Create(1, false), {2}},
      {TConditionalNotContainsErrorsRule::Create(1, false), {0, 1, 3, 4}},
      // Relative to A1: every cell compares itself.
      {TConditionalExpressionRule::Create(1, false, u"=A1>4"), {0, 1, 4}},
      {TConditionalExpressionRule::Create(1, false, u"=1/0"), {}},
  };
  // How to read the cases: Between matches 5 even with the high bound given first. Text rows count
  // as greater than these numbers, and the empty row does not. Equal and contains ignore case.
  // Contains takes * as a wildcard but begins-with does not. The error row fails every cell-is
  // case, and =1/0 matches nothing.
  for (const auto& c : cases) {
    auto rule = Stored(b, *c.rule);
    std::vector<int32_t> got;
    for (int32_t row = 0; row < 5; ++row)
      if (RuleMatches(*rule, &b.Book, 1, row, 0)) got.push_back(row);
    // On failure, the message names the rule kind and its first formula.
    EXPECT_EQ(got, c.matches) << static_cast<int>(rule->Kind) << " " << plat::ToUtf8(rule->Formula1Text(&b.Model, 0, 0, false));
  }
}

TEST(CondFmtEvaluation, UniqueAndDuplicateCells) {
  TCondFmtBook b;
  Fill(b, {1, 2, 1, 3});
  // Rows 0 and 2 both hold 1; the set lists them by their row and column key.
  TCondFmtCellSet duplicates{CondFmtCellKey(0, 0), CondFmtCellKey(2, 0)};
  auto unique = Stored(b, *TConditionalUniqueValuesRule::Create(1, false));
  auto dup = Stored(b, *TConditionalDuplicateValuesRule::Create(1, false));
  // Before PrepareRuleStatistics has run, a unique rule matches nothing.
  EXPECT_FALSE(RuleMatches(*unique, &b.Book, 1, 1, 0));  // no statistics yet
  // Only the duplicate set is filled in; the figures are zero and the sorted list is empty.
  PrepareRuleStatistics(*unique, &b.Book, 1, 0, 0, 0, 0, 0, &duplicates, {});
  PrepareRuleStatistics(*dup, &b.Book, 1, 0, 0, 0, 0, 0, &duplicates, {});
  std::vector<int32_t> u, d;
  for (int32_t row = 0; row < 5; ++row) {
    if (RuleMatches(*unique, &b.Book, 1, row, 0)) u.push_back(row);
    if (RuleMatches(*dup, &b.Book, 1, row, 0)) d.push_back(row);
  }
  EXPECT_EQ(u, (std::vector<int32_t>{1, 3}));  // the empty row 4 is not unique
  EXPECT_EQ(d, (std::vector<int32_t>{0, 2}));
}

TEST(CondFmtEvaluation, LastWeekFromAWednesday) {
  const auto expected = ReadCondFmtExpected();
  TCondFmtBook b;
  // today is a day serial from the expected file, and last_week holds the seven serials that
  // Python counts as last week.
  const double today = std::stod(expected.at("today"));
  const auto lastWeek = SplitNumbers(expected.at("last_week"));
  ASSERT_EQ(lastWeek.size(), 7u);
  // Row n holds today minus n days.
  for (int32_t back = 0; back <= 14; ++back) b.Set(back, 0, TCellValue::FromNumber(today - back));
  auto rule = Stored(b, *TConditionalTimePeriodRule::Create(1, false, TTimePeriod::LastWeek));
  const plat::TDateTime now = today + 0.75;  // the time of day plays no part
  for (int32_t back = 0; back <= 14; ++back) {
    const bool inList = std::find(lastWeek.begin(), lastWeek.end(), today - back) != lastWeek.end();
    EXPECT_EQ(RuleMatches(*rule, &b.Book, 1, back, 0, &now), inList) << back;
  }
  // Rows 4 and 10 are the two ends of last week, and row 11 lies just before it.
  EXPECT_TRUE(RuleMatches(*rule, &b.Book, 1, 4, 0, &now));
  EXPECT_TRUE(RuleMatches(*rule, &b.Book, 1, 10, 0, &now));
  EXPECT_FALSE(RuleMatches(*rule, &b.Book, 1, 11, 0, &now));

  struct Case {
    TTimePeriod period;
    std::vector<int32_t> daysBack;
  } cases[] = {{TTimePeriod::Today, {0}},
               {TTimePeriod::Yesterday, {1}},
               {TTimePeriod::Last7Days, {0, 1, 2, 3, 4, 5, 6}},
               {TTimePeriod::ThisWeek, {0, 1, 2, 3}},  // Sunday 6 December to today
               {TTimePeriod::ThisMonth, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
               {TTimePeriod::LastMonth, {9, 10, 11, 12, 13, 14}}};
  // Here this week covers rows 0..3 and this month rows 0..8, so from row 9 on the serials fall in
  // the month before.
  for (const auto& c : cases) {
    auto r = Stored(b, *TConditionalTimePeriodRule::Create(1, false, c.period));
    std::vector<int32_t> got;
    for (int32_t back = 0; back <= 14; ++back)
      if (RuleMatches(*r, &b.Book, 1, back, 0, &now)) got.push_back(back);
    EXPECT_EQ(got, c.daysBack) << static_cast<int>(c.period);
  }
}

TEST(CondFmtEvaluation, AboveAndBelowAverageWithStandardDeviations) {
  const auto expected = ReadCondFmtExpected();
  TCondFmtBook b;
  // The outliers 40, -20 and 25 widen the spread, so one and two standard deviations pick out
  // different sets.
  const std::vector<double> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40, -20, 25};
  const auto s = Fill(b, values);
  EXPECT_NEAR(s.StdDev, std::stod(expected.at("avg_pstdev")), 1e-12);
  struct Case {
    bool below, equal;
    int32_t stdDev;
    const char* key;
  } cases[] = {{false, false, 1, "above_sd1"}, {true, false, 1, "below_sd1"}, {false, false, 2, "above_sd2"},
               {true, false, 2, "below_sd2"},  {false, false, 0, "above_plain"}};
  for (const auto& c : cases) {
    // For each case, the average and the matching values are checked against the Python file. A
    // stdDev of 0 is the plain above-average test.
    auto rule = Stored(b, *TConditionalAboveAverageRule::Create(1, false, c.below, c.equal, c.stdDev));
    Prepare(*rule, b, s);
    EXPECT_NEAR(rule->Average, std::stod(expected.at("avg_mean")), 1e-12);
    std::vector<double> got;
    for (int32_t row = 0; row < static_cast<int32_t>(values.size()); ++row)
      if (RuleMatches(*rule, &b.Book, 1, row, 0)) got.push_back(values[static_cast<size_t>(row)]);
    EXPECT_EQ(got, SplitNumbers(expected.at(c.key))) << c.key;
  }
}

TEST(CondFmtEvaluation, DifferentialFormatsApplyTheirFlaggedParts) {
  TCondFmtBook b;
  auto model = TConditionalExpressionRule::Create(1, false, u"=TRUE");
  auto& def = model->Def();
  // A differential format's solid colour is its background colour.
  def.ApplyFill.Pattern = def.ApplyFill.BgColor = true;
  def.Fill.Pattern = TDzvPatternStyle::Solid;
  def.Fill.BgColor = TExcelColor::FromArgb(0xFF00FF00);
  def.ApplyFont.Style = true;
  def.Font.Style = 1;  // bold
  def.HasNumberFormat = true;
  def.NumberFormat = u"0.00%";
  // Only the fill, the bold style and the number format are flagged.
  auto rule = Stored(b, *model);
  TDzvFormat format = TDzvFormat::CreateStandard();
  const TDzvFont before = format.Font;
  // The flagged parts overwrite the standard format. The font size was not flagged, so it must
  // stay as it was.
  ApplyDxfToFormat(*rule, b.DxfList, format);
  EXPECT_EQ(format.FillPattern.Pattern, TDzvPatternStyle::Solid);
  EXPECT_EQ(FillArgb(format), 0x00FF00u);
  EXPECT_EQ(format.Font.Style & 1, 1);
  EXPECT_EQ(format.Font.Size20, before.Size20);
  EXPECT_EQ(plat::ToUtf8(format.Format), "0.00%");
  EXPECT_TRUE(rule->DxfHasNumberFormat(b.DxfList));
}

}  // namespace
