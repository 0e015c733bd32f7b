/*
 * Decides whether a conditional-format rule matches one cell and turns matching rules into a
 * differential format, a color-scale fill, a data bar or an icon. PrepareRuleStatistics fills what
 * the rule needs from its whole range first: value-object thresholds, the TopN cut-off, the
 * average and standard deviation, and the duplicate-cell set. RuleMatches and the Apply functions
 * then read those fields back from the rule. Cells are read through IFormulaWorkbook with 0-based
 * row and column turned 1-based, and a null workbook reads every cell as blank with no error.
 * ApplyDataBar and ApplyIconSet share one drawing object, updating the one passed in or creating
 * it.
 */
#include "engine/biff8/CondFmtEvaluation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DXFRecord.h"
#include "engine/core/DateSerials.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/StrUtils.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/Wildcards.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {

namespace {

// Error code returned when a rule has no formula or its formula results in a reference rather than
// a value.
constexpr int32_t kErrorNA = 42;
// ErrorCode value meaning the cell holds no error; ContainsErrors and NotContainsErrors test
// against it.
constexpr int32_t kNoError = 255;
// Comparison mode passed to the wildcard search and the starts-with/ends-with tests, so text rules
// ignore case.
constexpr int32_t kIgnoreCase = 3;

// A cell read as a number: Kind 1 is a number and Kind 0 is a blank cell, as RuleMatches tests
// them; ErrorCode stays kNoError unless the read reports an error.
struct TCellNumber {
  double Number = 0;
  int32_t Kind = 0;
  int32_t ErrorCode = kNoError;
  bool IsNumber() const { return Kind == 1; }
};

// Without a workbook the default result is returned, which is a blank (Kind 0) with no error, so
// ContainsBlanks and NotContainsErrors match. Each call gets a fresh calc state.
TCellNumber CellNumber(IFormulaWorkbook* workbook, int32_t sheet, int32_t row, int32_t col) {
  TCellNumber result;
  if (!workbook) return result;
  TCalcState state;
  result.Number =
      workbook->GetCellNumberForCalc(sheet, row + 1, col + 1, EmptyCalcFlags(), state, result.Kind, result.ErrorCode);
  return result;
}

// Same 0-based to 1-based conversion as CellNumber; an empty value comes back when there is no
// workbook.
TCellValue CellValueForCalc(IFormulaWorkbook* workbook, int32_t sheet, int32_t row, int32_t col) {
  if (!workbook) return TCellValue();
  TCalcState state;
  return workbook->GetCellValueForCalc(sheet, row + 1, col + 1, EmptyCalcFlags(), state, -1);
}

// Serial-to-date conversion needs the workbook's date system; a missing workbook counts as the
// 1900 system.
bool Dates1904(IFormulaWorkbook* workbook) { return workbook && workbook->GetDates1904(); }

// A formula result as a threshold: none or empty is 0, a number itself,
// anything else fails.
bool FormulaNumber(const TConditionalFormatValueObjectDXF& value, IFormulaWorkbook* workbook, int32_t sheet,
                   double& number) {
  number = 0;
  // A value object without a formula gives threshold 0. The formula is evaluated at row 0, column
  // 0, so relative references in thresholds resolve from the sheet's first cell.
  if (!value.Formula) return true;
  const TCellValue result = EvaluateRuleFormula(value.Formula.get(), workbook, sheet, 0, 0);
  if (result.IsEmpty()) return true;
  if (!result.IsNumber()) return false;
  number = result.Number;
  return true;
}

// Empty and error results never count as true; other values go through the usual boolean
// conversion, and one that cannot convert counts as false.
bool IsTrue(const TCellValue& value) {
  if (value.IsEmpty() || value.IsError()) return false;
  bool flag = false;
  return TryValueToBoolean(value.ToFormulaValue(), flag) && flag;
}

// Counts months continuously across years: December of year Y is 12Y+11 and January of Y+1 is
// 12Y+12, so LastMonth and NextMonth work across a year boundary by subtracting or adding 1.
int32_t MonthIndex(plat::TDateTime date) {
  int year = 0, month = 0, day = 0;
  plat::DecodeDate(date, year, month, day);
  return year * 12 + (month - 1);
}

// Only number cells that convert to a date can match. Both the cell date and today are truncated
// to whole days, so time of day is ignored. Today can be passed in, which makes results
// repeatable; otherwise the current date is used.
bool TimePeriodMatches(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                       int32_t col, const plat::TDateTime* today) {
  const TCellNumber cell = CellNumber(workbook, sheet, row, col);
  if (!cell.IsNumber()) return false;
  plat::TDateTime date = 0;
  if (!TrySerialToDateTime(Dates1904(workbook), date, cell.Number)) return false;
  const double d = std::trunc(date);
  const double t = std::trunc(today ? *today : plat::Date());
  const int32_t w = plat::DayOfWeek(t);
  // back is how many days the cell lies before today and ahead how many after; one is the negative
  // of the other.
  const double back = std::trunc(t - d), ahead = std::trunc(d - t);
  switch (rule.TimePeriod) {
    case TTimePeriod::Today:
      return d == t;
    case TTimePeriod::Yesterday:
      return d == t - 1;
    case TTimePeriod::Tomorrow:
      return d == t + 1;
    case TTimePeriod::Last7Days:
      // Today and the six days before it, seven days in all; future dates fail the first test.
      return d <= t && back <= 6;
    case TTimePeriod::ThisMonth:
      return MonthIndex(d) == MonthIndex(t);
    case TTimePeriod::LastMonth:
      return MonthIndex(d) == MonthIndex(t) - 1;
    case TTimePeriod::NextMonth:
      return MonthIndex(d) == MonthIndex(t) + 1;
    case TTimePeriod::ThisWeek:
      // Taking w as today's 1-based place in its week, this covers w-1 days back to 7-w days
      // ahead. For w = 3 that is 2 back to 4 ahead, seven days.
      return back <= w - 1 && ahead <= 7 - w;
    case TTimePeriod::LastWeek:
      // The seven days from w to w+6 before today: the week that ends the day before this week's
      // first day.
      return w <= back && back < w + 7;
    case TTimePeriod::NextWeek:
      // ahead from 8-w to 14-w: the seven days after this week's last day.
      return 7 - w < ahead && ahead < 15 - w;
  }
  return false;
}

// -1, 0 or 1 comparing the operand with the cell value; false when the
// operand is an error or the values do not compare.
bool CompareOperand(const TParsedTokenList* tokens, const TCellValue& cellValue, IFormulaWorkbook* workbook,
                    int32_t sheet, int32_t row, int32_t col, int32_t& result) {
  // The operand formula is evaluated at the cell's own position, so relative references move with
  // the cell.
  const TCellValue operand = EvaluateRuleFormula(tokens, workbook, sheet, row, col);
  if (operand.IsError()) return false;
  const bool dates1904 = Dates1904(workbook);
  // The order is operand first, then cell. A negative result therefore means the cell is greater
  // than the operand, which is why GreaterThan tests c1 < 0.
  const TFormulaValue c = CompareFormulaValues(CellValueToCalcValue(operand, dates1904).ToFormulaValue(),
                                               CellValueToCalcValue(cellValue, dates1904).ToFormulaValue());
  if (c.GetValueKind() != TFormulaValueKind::Number) return false;
  // A comparison that yields anything other than a number, such as an error for incomparable
  // values, makes the whole rule fail.
  result = static_cast<int32_t>(std::trunc(c.GetAsNumber()));
  return true;
}

// An error cell matches no operator, not even NotEqual or NotBetween.
bool CellIsMatches(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                   int32_t col) {
  const TCellValue cellValue = CellValueForCalc(workbook, sheet, row, col);
  if (cellValue.IsError()) return false;
  int32_t c1 = 0, c2 = 0;
  const bool ranged = rule.Operator == TCellIsOperator::Between || rule.Operator == TCellIsOperator::NotBetween;
  // Operators outside 1..8 are rejected before any formula is evaluated.
  if (static_cast<int32_t>(rule.Operator) < 1 || static_cast<int32_t>(rule.Operator) > 8) return false;
  if (!CompareOperand(rule.Formula1.get(), cellValue, workbook, sheet, row, col, c1)) return false;
  // Formula2 is only evaluated for Between and NotBetween; the other operators never touch it.
  if (ranged && !CompareOperand(rule.Formula2.get(), cellValue, workbook, sheet, row, col, c2)) return false;
  switch (rule.Operator) {
    case TCellIsOperator::Between:
      // The cell lies between the operands in either order, ends included. With operands 5 and 10
      // and cell 7, c1 is -1 and c2 is 1, the product is -1 and it matches. With cell 12 both are
      // -1, the product is 1 and only NotBetween matches.
      return c1 * c2 <= 0;
    case TCellIsOperator::NotBetween:
      return c1 * c2 > 0;
    case TCellIsOperator::Equal:
      return c1 == 0;
    case TCellIsOperator::NotEqual:
      return c1 != 0;
    case TCellIsOperator::GreaterThan:
      return c1 < 0;
    case TCellIsOperator::LessThan:
      return c1 > 0;
    case TCellIsOperator::GreaterThanOrEqual:
      return c1 <= 0;
    case TCellIsOperator::LessThanOrEqual:
      return c1 >= 0;
    default:
      return false;
  }
}

// Error and empty cells never contain text, so NotContainsText, which negates this, matches them.
bool ContainsText(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                  int32_t col) {
  const TCellValue cellValue = CellValueForCalc(workbook, sheet, row, col);
  if (cellValue.IsError() || cellValue.IsEmpty()) return false;
  // Without a pattern, or with a pattern that evaluates to empty text, every non-empty, non-error
  // cell matches.
  if (!rule.Formula1) return true;
  const plat::UString pattern =
      CellValueAsText(EvaluateRuleFormula(rule.Formula1.get(), workbook, sheet, row, col));
  if (pattern.empty()) return true;
  // The pattern may hold wildcards. A found position of 0 or more means the text occurs anywhere
  // in the cell.
  return SearchWithWildcards(pattern, CellValueAsText(cellValue), 0, kIgnoreCase) >= 0;
}

// Unlike ContainsText, an empty or missing pattern matches before the cell is read, so it matches
// error and empty cells too.
bool TextEdgeMatches(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                     int32_t col, bool begins) {
  if (!rule.Formula1) return true;
  const plat::UString text = CellValueAsText(EvaluateRuleFormula(rule.Formula1.get(), workbook, sheet, row, col));
  if (text.empty()) return true;
  const TCellValue cellValue = CellValueForCalc(workbook, sheet, row, col);
  if (cellValue.IsError() || cellValue.IsEmpty()) return false;
  const plat::UString cellText = CellValueAsText(cellValue);
  return begins ? StrStartsWithCmp(cellText, text, kIgnoreCase) : StrEndsWithCmp(cellText, text, kIgnoreCase);
}

}  // namespace

// Evaluates a rule formula as if it sat in the given cell and returns a plain value. The first
// element of the result is used, and a result that is still a reference becomes the NA error
// rather than being dereferenced.
TCellValue EvaluateRuleFormula(const TParsedTokenList* tokens, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                               int32_t col) {
  if (!tokens) return TCellValue::FromError(kErrorNA);
  TWorkbookInfo info(workbook, sheet, row, col, 0, 0, 0, 0, false);
  TCalcState state;
  // Evaluation walks the list with its cursor; the rule's list is not changed otherwise.
  auto& list = const_cast<TParsedTokenList&>(*tokens);
  const TFormulaValue value = FirstElement(list.Evaluate(info, EmptyCalcFlags(), state));
  switch (value.GetValueKind()) {
    case TFormulaValueKind::CellAddress:
    case TFormulaValueKind::CellRange:
    case TFormulaValueKind::Range3D:
      return TCellValue::FromError(kErrorNA);
    default:
      return TCellValue::FromFormulaValue(value);
  }
}

// Sets Threshold and ThresholdValid on the value object and returns the same validity. Threshold
// is reset to 0 first, so a failed value never keeps an old threshold.
bool ComputeThreshold(TConditionalFormatValueObjectDXF& value, IFormulaWorkbook* workbook, int32_t sheet,
                      std::span<const double> sortedNumbers, double maximum, double minimum) {
  value.Threshold = 0;
  bool valid = false;
  double p = 0;
  switch (value.ValueType) {
    case TCfvoType::Num:
    case TCfvoType::Formula:
      valid = FormulaNumber(value, workbook, sheet, p);
      if (valid) value.Threshold = p;
      break;
    case TCfvoType::Percent:
      valid = FormulaNumber(value, workbook, sheet, p) && p >= 0 && p <= 100;
      // Percent is linear between the range's minimum and maximum. With minimum 10, maximum 30 and
      // p 25, the threshold is 15. p outside 0..100 is invalid.
      if (valid) value.Threshold = minimum + (maximum - minimum) * p / 100;
      break;
    case TCfvoType::Max:
      value.Threshold = maximum;
      valid = true;
      break;
    case TCfvoType::Min:
      value.Threshold = minimum;
      valid = true;
      break;
    case TCfvoType::Percentile: {
      const auto count = static_cast<int64_t>(sortedNumbers.size());
      valid = FormulaNumber(value, workbook, sheet, p) && p >= 0 && p <= 100 && count > 0;
      if (!valid) break;
      // Percentile interpolates within sortedNumbers, which the indexing takes as ascending. For
      // {10,20,30,40} with p 50, position is 1.5 and k is 1, giving 20×0.5 + 30×0.5 = 25. For p
      // 100, position is 3, an exact index, giving 40.
      const double position = static_cast<double>(count - 1) * p / 100;
      const auto k = static_cast<int64_t>(std::trunc(position));
      const auto at = [&](int64_t i) { return sortedNumbers[static_cast<size_t>(i)]; };
      if (position == static_cast<double>(k))
        value.Threshold = at(k);
      else if (k + 1 < count)
        value.Threshold = at(k) * (static_cast<double>(k + 1) - position) + at(k + 1) * (position - static_cast<double>(k));
      else
        value.Threshold = at(k);
      break;
    }
    case TCfvoType::AutoMin:
      // AutoMin and AutoMax always include zero. An all-positive range still starts at 0, and an
      // all-negative one ends at 0.
      value.Threshold = std::min(0.0, minimum);
      valid = true;
      break;
    case TCfvoType::AutoMax:
      value.Threshold = std::max(0.0, maximum);
      valid = true;
      break;
  }
  value.ThresholdValid = valid;
  return valid;
}

// Must run for a rule before RuleMatches or the Apply functions use it on its range. The
// statistics passed in cover that whole range.
void PrepareRuleStatistics(TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, double stdDev,
                           double sum, int32_t count, double maximum, double minimum,
                           const TCondFmtCellSet* duplicates, std::span<const double> sortedNumbers) {
  // Only the pointer is stored. The duplicate set must stay alive as long as the rule is matched
  // against cells.
  rule.DuplicateCells = duplicates;
  TConditionalFormatValueListDXF* values = nullptr;
  if (rule.Kind == TConditionType::ColorScale && rule.ColorScale) values = rule.ColorScale->ValuesAndColors->Values.get();
  if (rule.Kind == TConditionType::DataBar && rule.DataBar) values = rule.DataBar->Values.get();
  if (rule.Kind == TConditionType::IconSet && rule.IconSet) values = rule.IconSet->Values.get();
  if (values)
    for (int32_t i = 0; i < values->Count(); ++i)
      ComputeThreshold(values->Items(i), workbook, sheet, sortedNumbers, maximum, minimum);

  if (rule.Kind == TConditionType::TopN && count > 0 && !sortedNumbers.empty()) {
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(sortedNumbers.size()));
    // k is a 0-based rank among n values, clamped into range. With n 20 and a 10 percent rank, k
    // is trunc(2)-1 = 1; a top rule turns that into 18, so the threshold is the second-largest
    // value and RuleMatches keeps the two largest. A rank of 0 clamps to the extreme value itself.
    int64_t k = rule.Percent ? static_cast<int64_t>(std::trunc(rule.Rank / 100.0 * static_cast<double>(n))) - 1
                             : int64_t(rule.Rank) - 1;
    k = std::clamp<int64_t>(k, 0, n - 1);
    if (!rule.Bottom) k = (n - 1) - k;
    rule.TopThreshold = sortedNumbers[static_cast<size_t>(k)];
  }
  if (rule.Kind == TConditionType::AboveAverage) {
    // With no numbers in the range there is no average, and RuleMatches then rejects every cell
    // for this rule.
    rule.HasAverage = count > 0;
    rule.Average = count > 0 ? sum / count : 0;
    rule.StdDevValue = stdDev;
  }
}

bool RuleMatches(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                 int32_t col, const plat::TDateTime* today) {
  switch (rule.Kind) {
    case TConditionType::ColorScale:
    case TConditionType::DataBar:
    case TConditionType::IconSet:
      // A color scale, data bar or icon set without a formula applies everywhere. With one, it
      // falls through and the formula decides as for Expression.
      if (rule.IsFormula1Empty()) return true;
      [[fallthrough]];
    case TConditionType::Expression:
      // An exception from evaluation only makes these formula-driven rules fail; the other rule
      // kinds do not catch exceptions here.
      try {
        return IsTrue(EvaluateRuleFormula(rule.Formula1.get(), workbook, sheet, row, col));
      } catch (const plat::Exception&) {
        return false;
      }
    case TConditionType::CellIs:
      return CellIsMatches(rule, workbook, sheet, row, col);
    case TConditionType::TopN: {
      const TCellNumber cell = CellNumber(workbook, sheet, row, col);
      if (!cell.IsNumber()) return false;
      return rule.Bottom ? cell.Number <= rule.TopThreshold : cell.Number >= rule.TopThreshold;
    }
    case TConditionType::UniqueValues: {
      // Without a duplicate set, neither UniqueValues nor DuplicateValues matches. A unique cell
      // must also be non-empty.
      if (!rule.DuplicateCells || rule.DuplicateCells->count(CondFmtCellKey(row, col))) return false;
      int32_t formatIndex = 0;
      return workbook && workbook->GetCellValueOnSheet(sheet, row + 1, col + 1, formatIndex).IsNotEmpty();
    }
    case TConditionType::DuplicateValues:
      return rule.DuplicateCells && rule.DuplicateCells->count(CondFmtCellKey(row, col)) > 0;
    case TConditionType::ContainsText:
      return ContainsText(rule, workbook, sheet, row, col);
    case TConditionType::NotContainsText:
      return !ContainsText(rule, workbook, sheet, row, col);
    case TConditionType::BeginsWith:
      return TextEdgeMatches(rule, workbook, sheet, row, col, true);
    case TConditionType::EndsWith:
      return TextEdgeMatches(rule, workbook, sheet, row, col, false);
    case TConditionType::ContainsBlanks:
      return CellNumber(workbook, sheet, row, col).Kind == 0;
    case TConditionType::NotContainsBlanks:
      return CellNumber(workbook, sheet, row, col).Kind != 0;
    case TConditionType::ContainsErrors:
      return CellNumber(workbook, sheet, row, col).ErrorCode != kNoError;
    case TConditionType::NotContainsErrors:
      return CellNumber(workbook, sheet, row, col).ErrorCode == kNoError;
    case TConditionType::TimePeriod:
      return TimePeriodMatches(rule, workbook, sheet, row, col, today);
    case TConditionType::AboveAverage: {
      if (!rule.HasAverage) return false;
      const TCellNumber cell = CellNumber(workbook, sheet, row, col);
      if (!cell.IsNumber()) return false;
      // The offset and the inclusive test only take effect together. With average 50, StdDevValue
      // 10 and StdDev 1, an above rule needs 60 or more. With StdDev 0 and no EqualAverage, the
      // test is strictly above or below the average.
      const bool inclusive = rule.EqualAverage || rule.StdDev != 0;
      const double offset = rule.StdDev * rule.StdDevValue;
      if (rule.Below) return inclusive ? cell.Number <= rule.Average - offset : cell.Number < rule.Average;
      return inclusive ? cell.Number >= rule.Average + offset : cell.Number > rule.Average;
    }
  }
  return false;
}

void ApplyDxfToFormat(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs, TDzvFormat& format) {
  // A negative index means the rule has no differential format. Otherwise the font, borders, fill
  // and number format are each copied only when the DXF sets them.
  if (rule.DxfIndex < 0) return;
  const TDXFRecord& dxf = *dxfs.GetItem(rule.DxfIndex);
  if (dxf.ApplyFont.IsTracking()) dxf.ApplyFontTo(format.Font);
  if (dxf.ApplyBorders.Tracking) dxf.ApplyBordersTo(format.Borders);
  if (dxf.ApplyFill.Pattern || dxf.ApplyFill.FgColor || dxf.ApplyFill.BgColor) dxf.ApplyFillTo(format.FillPattern);
  if (dxf.NumberFormat) format.Format = dxf.NumberFormat->Text();
}

// Colors the cell with a solid fill between the two neighboring scale colors. Non-number cells,
// any invalid threshold, or too few colors leave the format unchanged.
void ApplyColorScale(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, IColorWorkbook* colors,
                     int32_t sheet, TDzvFormat& format, int32_t row, int32_t col) {
  if (!rule.ColorScale) return;
  const TCellNumber cell = CellNumber(workbook, sheet, row, col);
  if (!cell.IsNumber()) return;
  const TConditionalFormatValueListDXF& values = *rule.ColorScale->ValuesAndColors->Values;
  const TConditionalFormatColorList& colorList = *rule.ColorScale->ValuesAndColors->Colors;
  const int32_t n = values.Count();
  // Starting both at the last index means a cell at or above every threshold takes the last color.
  // With no values at all, both become -1 and the range check below returns.
  int32_t lower = n - 1, upper = n - 1;
  double fraction = 0;
  for (int32_t i = 0; i < n; ++i) {
    double threshold = 0;
    if (!values.Items(i).GetThreshold(threshold)) return;
    if (threshold <= cell.Number) continue;
    // A cell below the first threshold takes the first color outright.
    if (i == 0) {
      lower = upper = 0;
    } else {
      lower = i - 1;
      upper = i;
      double lowerThreshold = 0;
      values.Items(lower).GetThreshold(lowerThreshold);
      // The fraction is the cell's place between the two thresholds. With thresholds 0, 50, 100
      // and cell 25, the loop stops at index 1, giving colors 0 and 1 with fraction 0.5.
      fraction = lowerThreshold < threshold ? (cell.Number - lowerThreshold) / (threshold - lowerThreshold) : 0;
    }
    break;
  }
  if (lower < 0 || upper < 0 || lower >= colorList.Count() || upper >= colorList.Count()) return;
  const TUIColor low = colorList.Items(lower).ToColor(colors);
  const TUIColor high = colorList.Items(upper).ToColor(colors);
  TUIColor result;
  // A fraction of 1 or more, or one that is not a number, takes the upper color. Otherwise each
  // channel is blended and truncated: 255 and 0 at 0.5 give 127.
  if (!(fraction < 1)) {
    result = high;
  } else if (fraction <= 0) {
    result = low;
  } else {
    const auto mix = [&](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(std::trunc((1 - fraction) * a + fraction * b));
    };
    result = TUIColor::FromRgb(mix(low.GetR(), high.GetR()), mix(low.GetG(), high.GetG()), mix(low.GetB(), high.GetB()));
  }
  format.FillPattern.Pattern = TDzvPatternStyle::Solid;
  format.FillPattern.FgColor = TExcelColor::FromUIColor(result);
}

// Returns where the bar starts and ends, as fractions of the cell width from 0 to 1. MinLength and
// MaxLength are percents of that width.
TBarExtent BarExtent(const TConditionalFormatDefDataBarDXF& bar, double value, double lo, double hi) {
  const double minL = bar.MinLength / 100.0, maxL = bar.MaxLength / 100.0;
  const double x = std::clamp(value, lo, hi);
  const bool none = bar.AxisPosition == TDataBarAxisPosition::None;
  double s = 0, e = 0;
  // When the range crosses zero and an axis is drawn, the bar area is centered: MaxLength 90 gives
  // 0.05 to 0.95. Otherwise it runs from half of MinLength up to MaxLength; with 10 and 90 that is
  // 0.05 to 0.85, a length of 0.8.
  if (hi > 0 && lo < 0 && !none) {
    s = (1 - maxL) / 2;
    e = 1 - s;
  } else {
    s = minL / 2;
    e = maxL - s;
  }
  const double length = e - s;
  TBarExtent result{s, e};
  // A range of one value has nothing to scale against, so fixed halves or full or empty bars are
  // chosen by how the value relates to it and by its sign.
  if (lo == hi && bar.AxisPosition != TDataBarAxisPosition::Middle) {
    const double t = lo;
    if (value == t) return t < 0 ? TBarExtent{0.5, 1} : TBarExtent{0, 0.5};
    if (value < t) return t < 0 ? TBarExtent{0, 1} : TBarExtent{0, 0};
    return t > 0 ? TBarExtent{0, 1} : TBarExtent{0, 0};
  }
  switch (bar.AxisPosition) {
    case TDataBarAxisPosition::None:
      result.Start = s;
      result.End = s + (x - lo) / (hi - lo) * length;
      break;
    case TDataBarAxisPosition::Automatic: {
      // z is where zero falls: 0 for an all non-negative range, 1 for an all non-positive one,
      // otherwise -lo/(hi-lo). Bars for negative values run from the value to z, and bars for
      // other values run from z to the value; with lo -50 and hi 50, z is 0.5.
      const double z = lo >= 0 ? 0 : hi <= 0 ? 1 : -lo / (hi - lo);
      const double at = s + (x - lo) / (hi - lo) * length;
      if (value < 0) {
        result.Start = at;
        result.End = z;
      } else {
        result.Start = z;
        result.End = at;
      }
      break;
    }
    case TDataBarAxisPosition::Middle: {
      // Maps -m..m onto the bar area, with m the larger magnitude. Negative bars end at 0.5 and
      // the others start there.
      const double m = std::max(std::abs(lo), std::abs(hi));
      const double at = m == 0 ? s : s + (x + m) / (2 * m) * length;
      if (value < 0) {
        result.End = 0.5;
        result.Start = lo == hi ? s : at;
      } else {
        result.Start = 0.5;
        result.End = lo == hi ? e : at;
      }
      break;
    }
  }
  return result;
}

std::shared_ptr<TDrawingConditionalFormat> ApplyDataBar(const TConditionalFormatRuleDXF& rule,
                                                        IFormulaWorkbook* workbook, IColorWorkbook* colors,
                                                        int32_t sheet,
                                                        std::shared_ptr<TDrawingConditionalFormat> current,
                                                        int32_t row, int32_t col) {
  // Needs exactly two value objects, giving the low and high ends. Any failure returns current
  // unchanged, which may be null.
  if (!rule.DataBar || rule.DataBar->Values->Count() != 2) return current;
  const TConditionalFormatDefDataBarDXF& bar = *rule.DataBar;
  const TCellNumber cell = CellNumber(workbook, sheet, row, col);
  if (!cell.IsNumber()) return current;
  double lo = 0, hi = 0;
  if (!bar.Values->Items(0).GetThreshold(lo) || !bar.Values->Items(1).GetThreshold(hi)) return current;
  // Reversed thresholds are swapped so lo is never above hi for BarExtent.
  if (lo > hi) std::swap(lo, hi);
  const double v = cell.Number;
  const TDataBarColors& c = *bar.Colors;

  TDrawingConditionalFormatDataBar drawn;
  // Negative values use the negative fill and border colors unless the rule says to reuse the
  // positive ones. Without Border the border color is empty.
  drawn.FillColor = (v >= 0 || bar.NegativeBarColorSameAsPositive ? c.FillColor : c.NegativeFillColor).ToColor(colors);
  drawn.BorderColor = bar.Border ? (v >= 0 || bar.NegativeBarBorderColorSameAsPositive ? c.BorderColor
                                                                                       : c.NegativeBorderColor)
                                       .ToColor(colors)
                                 : TUIColor::Empty();
  switch (bar.AxisPosition) {
    case TDataBarAxisPosition::None:
      drawn.AxisColor = TUIColor::Empty();
      break;
    case TDataBarAxisPosition::Middle:
      drawn.AxisColor = c.AxisColor.ToColor(colors);
      break;
    case TDataBarAxisPosition::Automatic:
      // An automatic axis is only drawn when the range has values on both sides of zero.
      drawn.AxisColor = lo < 0 && 0 < hi ? c.AxisColor.ToColor(colors) : TUIColor::Empty();
      break;
  }
  bool rightToLeft = bar.Direction == TDataBarDirection::RightToLeft;
  if (bar.Direction == TDataBarDirection::Context) rightToLeft = workbook && workbook->GetSheetRightToLeft(sheet);
  // Negative bars are flagged as growing the other way when there is an axis. The bounds below are
  // still mirrored by the sheet-level direction alone.
  drawn.RightToLeft = (v < 0 && bar.AxisPosition != TDataBarAxisPosition::None) ? !rightToLeft : rightToLeft;
  const TBarExtent extent = BarExtent(bar, v, lo, hi);
  drawn.Bounds = rightToLeft ? TUIRectangle::FromLTRB(1 - extent.End, 0, 1 - extent.Start, 1)
                             : TUIRectangle::FromLTRB(extent.Start, 0, extent.End, 1);
  drawn.HasBar = true;
  drawn.HideValue = !bar.ShowValue;
  drawn.Gradient = bar.Gradient;
  // The existing drawing object is updated in place and returned, keeping any icon already set on
  // it. A new one gets an empty icon set.
  if (current) {
    current->SetDataBar(drawn);
    return current;
  }
  return TDrawingConditionalFormat::Create(drawn, TDrawingConditionalFormatIconSet());
}

// Picks an icon by finding the highest value object whose threshold the cell reaches. Non-number
// cells and any invalid threshold leave current unchanged.
std::shared_ptr<TDrawingConditionalFormat> ApplyIconSet(const TConditionalFormatRuleDXF& rule,
                                                        IFormulaWorkbook* workbook, int32_t sheet,
                                                        std::shared_ptr<TDrawingConditionalFormat> current,
                                                        int32_t row, int32_t col) {
  if (!rule.IconSet) return current;
  const TConditionalFormatDefIconSetDXF& icons = *rule.IconSet;
  const TCellNumber cell = CellNumber(workbook, sheet, row, col);
  if (!cell.IsNumber()) return current;
  const int32_t count = icons.Values->Count();
  // Walks down from the last value object. Value object 0 is never tested, so a cell below every
  // other threshold gets icon 0. With thresholds 33 and 67 at indexes 1 and 2 and GreaterOrEqual
  // set, cell 50 fails 67 and reaches 33, giving icon 1.
  int32_t n = count - 1;
  while (n >= 1) {
    const TConditionalFormatValueObjectDXF& value = icons.Values->Items(n);
    double threshold = 0;
    if (!value.GetThreshold(threshold)) return current;
    // GreaterOrEqual decides whether a cell equal to the threshold reaches it; without it the cell
    // must be strictly greater.
    if (cell.Number < threshold || (!value.GreaterOrEqual && cell.Number <= threshold))
      --n;
    else
      break;
  }
  if (n < 0) return current;  // no values at all
  TDrawingConditionalFormatIconSet drawn;
  drawn.IconSet = icons.IconSet;
  drawn.IconIndex = n;
  // A custom icon for this index replaces both the set and the index. Reverse only applies when no
  // custom icon covers the index, mapping n to count-n-1.
  if (!icons.CustomIcons.empty() && n < static_cast<int32_t>(icons.CustomIcons.size())) {
    drawn.IconSet = icons.CustomIcons[static_cast<size_t>(n)].IconSet;
    drawn.IconIndex = icons.CustomIcons[static_cast<size_t>(n)].IconIndex;
  } else if (icons.Reverse) {
    drawn.IconIndex = count - n - 1;
  }
  drawn.HasIcon = true;
  drawn.HideValue = !icons.ShowValue;
  if (current) {
    current->SetIconSet(drawn);
    return current;
  }
  return TDrawingConditionalFormat::Create(TDrawingConditionalFormatDataBar(), drawn);
}

}  // namespace dzv
