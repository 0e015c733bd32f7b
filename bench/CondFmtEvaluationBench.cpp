// bench-libs: dzv
// Conditional format evaluation over one column of 10^5 and 10^6 numbers:
// a three-colour scale (min, percentile 50, max), a data bar, a top-10 rule
// and a cell-is "between" rule. Each iteration gathers the statistics once
// (sorted numbers, sum, extremes) and prepares the four rules, then tests
// and applies every rule at every cell. Reports the time per cell and the
// process's peak resident set; run one size per process for its own peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "../tests/engine/formulas/FormulaTestWorkbook.h"
#include "engine/biff8/CondFmtEvaluation.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/formulas/FormulaValues.h"

namespace {

using namespace dzv;
using namespace dzvtest;

double PeakResidentMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in kilobytes on Linux, so 204,800 reads as 200 MB.
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// Column A of sheet 1 held in a vector, the way a sheet's cell list
// answers reads, instead of the test workbook's map.
class TColumnWorkbook final : public TTestWorkbook {
 public:
  // Column[i] holds row i + 1 of column 1.
  std::vector<double> Column;
  TCellValue GetCellValueForCalc(int32_t, int32_t row, int32_t col, TCalcFlags, TCalcState&, int32_t) override {
    // A row of 0 or less turns into a huge size_t, so the i < Column.size() test rejects it along
    // with rows past the end and any other column.
    const auto i = static_cast<size_t>(row - 1);
    return col == 1 && i < Column.size() ? TCellValue::FromNumber(Column[i]) : TCellValue();
  }
  double GetCellNumberForCalc(int32_t, int32_t row, int32_t col, TCalcFlags, TCalcState&, int32_t& kind,
                              int32_t& errorCode) override {
    const auto i = static_cast<size_t>(row - 1);
    errorCode = 255;
    kind = col == 1 && i < Column.size() ? 1 : 0;
    return kind ? Column[i] : 0;
  }
};

class TBenchGlobals final : public ICondFmtGlobals {
 public:
  TDXFRecordList DxfList;
  TFormatRecordList FormatList;
  TDXFRecordList& Dxfs() override { return DxfList; }
  TFormatRecordList& Formats() override { return FormatList; }
};

// The static_cast is unchecked: the rule must carry a standard definition. The rule is handed back
// so that the call can wrap a Create.
std::shared_ptr<TConditionalFormatRule> Filled(std::shared_ptr<TConditionalFormatRule> rule) {
  auto& def = static_cast<TConditionalFormatStandardDefRule&>(*rule).Def();
  def.ApplyFill.BgColor = true;
  def.Fill.BgColor = TExcelColor::FromArgb(0xFFFFC7CE);
  return rule;
}

void BM_CondFmtEvaluation(benchmark::State& state) {
  formulas::initialize();
  const auto cells = static_cast<int32_t>(state.range(0));
  TColumnWorkbook book;
  book.Column.resize(static_cast<size_t>(cells));
  uint32_t seed = 12345;
  for (double& v : book.Column) {
    seed = seed * 1664525u + 1013904223u;
    // seed % 2000000 / 100 - 10000 gives values from -10000.00 to 9999.99 in steps of 0.01.
    v = static_cast<double>(seed % 2000000) / 100.0 - 10000.0;
  }
  TBenchGlobals globals;

  // The three value objects pair in order with the three colours: minimum, 50th percentile,
  // maximum.
  auto scaleModel = TConditionalColorScaleRule::Create(1);
  auto& vc = *scaleModel->Def().ValuesAndColors;
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Min, u""));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Percentile, u"=50"));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Max, u""));
  vc.Colors->Add(TExcelColor::FromArgb(0xFFF8696B));
  vc.Colors->Add(TExcelColor::FromArgb(0xFFFFEB84));
  vc.Colors->Add(TExcelColor::FromArgb(0xFF63BE7B));
  auto barModel = TConditionalDataBarRule::Create(2);
  barModel->Def().MinLength = 10;
  barModel->Def().MaxLength = 90;
  barModel->Def().Colors->FillColor = TExcelColor::FromArgb(0xFF638EC6);
  // Each model is turned into its stored rule once, before timing; only the statistics and the
  // per-cell tests are repeated.
  auto scale = TConditionalFormatRuleDXF::RuleToStored(*scaleModel, &book, globals);
  auto bar = TConditionalFormatRuleDXF::RuleToStored(*barModel, &book, globals);
  auto top = TConditionalFormatRuleDXF::RuleToStored(*Filled(TConditionalTopNRule::Create(3, false, 10, false, false)),
                                                     &book, globals);
  auto between = TConditionalFormatRuleDXF::RuleToStored(
      *Filled(TConditionalCellIsRule::Create(4, false, TCellIsOperator::Between, u"=-100", u"=100")), &book, globals);

  int64_t matched = 0;
  for (auto _ : state) {
    // The copy and sort happen inside every iteration, so their cost counts. sorted.back() and
    // sorted.front() need at least one cell; the registered sizes are 10^5 and 10^6.
    std::vector<double> sorted = book.Column;
    std::sort(sorted.begin(), sorted.end());
    const double sum = std::accumulate(sorted.begin(), sorted.end(), 0.0);
    for (auto* rule : {scale.get(), bar.get(), top.get(), between.get()})
      PrepareRuleStatistics(*rule, &book, 1, 0, sum, cells, sorted.back(), sorted.front(), nullptr, sorted);
    std::shared_ptr<TDrawingConditionalFormat> drawn;
    for (int32_t row = 0; row < cells; ++row) {
      TDzvFormat format;
      ApplyColorScale(*scale, &book, nullptr, 1, format, row, 0);
      // drawn is fed back and replaced at each row, so one object carries over between cells.
      drawn = ApplyDataBar(*bar, &book, nullptr, 1, drawn, row, 0);
      // Only the top-10 rule applies its fill to format; a between match is only counted.
      if (RuleMatches(*top, &book, 1, row, 0)) {
        ApplyDxfToFormat(*top, globals.DxfList, format);
        ++matched;
      }
      if (RuleMatches(*between, &book, 1, row, 0)) ++matched;
      benchmark::DoNotOptimize(format);
    }
  }
  // Cells times iterations are counted as items, and the inverted rate gives time per cell.
  state.counters["ns_per_cell"] = benchmark::Counter(
      static_cast<double>(cells) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // matched adds up over all iterations, so dividing by the iteration count gives the matches of
  // one pass.
  state.counters["matched_per_pass"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = PeakResidentMB();
}

BENCHMARK(BM_CondFmtEvaluation)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
