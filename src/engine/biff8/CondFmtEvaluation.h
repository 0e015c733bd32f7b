#pragma once
// What stored conditional format rules do to a cell: the statistics a rule
// needs of its whole range (computed once per format), the test of a cell
// against each rule kind, and the format change, colour, bar or icon of a
// matching rule. Rows and columns are 0-based here; the sheet goes to the
// workbook unchanged.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/biff8/ConditionalFormatsImpl.h"
#include "platform/rtl/DateTime.h"

namespace dzv {

class IColorWorkbook;
class TCellValue;
class IFormulaWorkbook;
class TDXFRecordList;
struct TDzvFormat;

// Fills the rule's caches. sortedNumbers holds the numbers of the format's
// ranges in ascending order (may be empty when no rule needs them); count is
// their number; duplicates the cells whose value occurs more than once.
void PrepareRuleStatistics(TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, double stdDev,
                           double sum, int32_t count, double maximum, double minimum,
                           const TCondFmtCellSet* duplicates, std::span<const double> sortedNumbers);
// Sets Threshold and ThresholdValid; returns ThresholdValid.
bool ComputeThreshold(TConditionalFormatValueObjectDXF& value, IFormulaWorkbook* workbook, int32_t sheet,
                      std::span<const double> sortedNumbers, double maximum, double minimum);

// today (a date-time; the system date when null) decides time periods.
bool RuleMatches(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                 int32_t col, const plat::TDateTime* today = nullptr);

void ApplyDxfToFormat(const TConditionalFormatRuleDXF& rule, const TDXFRecordList& dxfs, TDzvFormat& format);
// colors resolves palette and theme colours; may be null.
void ApplyColorScale(const TConditionalFormatRuleDXF& rule, IFormulaWorkbook* workbook, IColorWorkbook* colors,
                     int32_t sheet, TDzvFormat& format, int32_t row, int32_t col);
// The current result with the bar or icon set in it, a new one when there
// is none yet, or the current one unchanged when the rule draws nothing.
std::shared_ptr<TDrawingConditionalFormat> ApplyDataBar(const TConditionalFormatRuleDXF& rule,
                                                        IFormulaWorkbook* workbook, IColorWorkbook* colors,
                                                        int32_t sheet,
                                                        std::shared_ptr<TDrawingConditionalFormat> current,
                                                        int32_t row, int32_t col);
std::shared_ptr<TDrawingConditionalFormat> ApplyIconSet(const TConditionalFormatRuleDXF& rule,
                                                        IFormulaWorkbook* workbook, int32_t sheet,
                                                        std::shared_ptr<TDrawingConditionalFormat> current,
                                                        int32_t row, int32_t col);

// Start and end of a bar in fractions of the cell width, left to right.
struct TBarExtent {
  double Start = 0;
  double End = 0;
};
// lo <= hi are the bar's thresholds.
TBarExtent BarExtent(const TConditionalFormatDefDataBarDXF& bar, double value, double lo, double hi);

// The value of a rule formula at a cell; #N/A without the formula.
TCellValue EvaluateRuleFormula(const TParsedTokenList* tokens, IFormulaWorkbook* workbook, int32_t sheet, int32_t row,
                               int32_t col);

}  // namespace dzv
