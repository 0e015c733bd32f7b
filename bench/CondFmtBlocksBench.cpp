// bench-libs: dzv
// A sheet's conditional format blocks asked for every cell of a 1,000 x
// 1,000 area in row order, as a grid paints: 100 blocks over rectangles of
// the area (90 with a cell-is rule, 10 with a top-10 rule whose statistics
// read every value of their range). BM_GetCellFormat reports the time per
// cell with the index built; BM_IndexRebuild the time to rebuild the index
// (priorities, statistics of every block, the spatial index) after a change
// of the blocks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../tests/engine/formulas/FormulaTestWorkbook.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/FormatRecord.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace {

using namespace dzv;
using namespace dzvtest;

// The area is kSide by kSide cells, so Values holds 1,000 x 1,000 = 1,000,000 numbers, one per
// cell.
constexpr int32_t kSide = 1000;

// The area's numbers in a vector, as a sheet's cell list answers reads.
class TAreaWorkbook final : public TTestWorkbook {
 public:
  std::vector<double> Values = std::vector<double>(static_cast<size_t>(kSide) * kSide);
  bool Has(int32_t row, int32_t col) const { return row >= 1 && row <= kSide && col >= 1 && col <= kSide; }
  // Values is stored row by row for 1-based rows and columns: cell (row 2, col 3) sits at index 1
  // * 1000 + 2 = 1002; callers must check Has first.
  double At(int32_t row, int32_t col) const { return Values[static_cast<size_t>(row - 1) * kSide + (col - 1)]; }
  TCellValue GetCellValueForCalc(int32_t, int32_t row, int32_t col, TCalcFlags, TCalcState&, int32_t) override {
    return Has(row, col) ? TCellValue::FromNumber(At(row, col)) : TCellValue();
  }
  TCellValue GetCellValueOnSheet(int32_t, int32_t row, int32_t col, int32_t& formatIndex) override {
    formatIndex = 0;
    return Has(row, col) ? TCellValue::FromNumber(At(row, col)) : TCellValue();
  }
  // kind is 1 for a cell inside the area and 0 outside, where the answer is 0; errorCode is set to
  // 255 on every call.
  double GetCellNumberForCalc(int32_t, int32_t row, int32_t col, TCalcFlags, TCalcState&, int32_t& kind,
                              int32_t& errorCode) override {
    errorCode = 255;
    kind = Has(row, col) ? 1 : 0;
    return kind ? At(row, col) : 0;
  }
  // The loops clamp the range to rows and columns 1..kSide, so a range reaching row 0 or past
  // 1,000 counts only its cells inside: Top 0, Bottom 2, Left 1, Right 1 reads rows 1 and 2 and
  // leaves count 2. sum and count restart at zero, and values is filled only when the caller
  // passes a vector.
  void CollectRangeValues(int32_t, const TXlsCellRange& r, std::vector<double>* values,
                          std::unordered_set<uint64_t>*, double& sum, int32_t& count) override {
    sum = 0;
    count = 0;
    for (int32_t row = std::max(r.Top, 1); row <= std::min(r.Bottom, kSide); ++row)
      for (int32_t col = std::max(r.Left, 1); col <= std::min(r.Right, kSide); ++col) {
        const double v = At(row, col);
        sum += v;
        ++count;
        if (values) values->push_back(v);
      }
  }
};

class TBenchGlobals final : public ICondFmtGlobals {
 public:
  // DxfList owns the one fill record the constructor adds; every rule refers to it by its index in
  // this list.
  TDXFRecordList DxfList;
  TFormatRecordList FormatList;
  TDXFRecordList& Dxfs() override { return DxfList; }
  TFormatRecordList& Formats() override { return FormatList; }
};

struct TBenchSheet {
  TAreaWorkbook Book;
  TBenchGlobals Globals;
  // List is declared last, so it is destroyed before the Book and Globals its blocks were built
  // against.
  TConditionalFormatDXFList List;

  TBenchSheet() {
    // The formula module is set up before any rule is made, because the cell-is rules below are
    // given their value as the text "500". The fixed seed gives the same values and blocks on
    // every run.
    formulas::initialize();
    uint32_t seed = 12345;
    const auto next = [&seed] {
      // A linear congruential step on 32 bits, wrapping modulo 2^32; the shift keeps the upper 24
      // bits, so each result is below 2^24.
      seed = seed * 1664525u + 1013904223u;
      return seed >> 8;
    };
    // Every value is a whole number from 0 to 999, so the greater-than-500 test matches values 501
    // to 999.
    for (double& v : Book.Values) v = static_cast<double>(next() % 1000);
    auto dxf = std::make_unique<TDXFRecord>();
    TDzvFillPattern fill = TDzvFillPattern::Init();
    fill.Pattern = TDzvPatternStyle::Solid;
    fill.BgColor = TExcelColor::FromArgb(0xFFFFC7CE);
    dxf->SetFill(fill, true, false, true);
    const int32_t index = Globals.DxfList.Add(std::move(dxf));
    for (int32_t b = 0; b < 100; ++b) {
      // Corners fall in 0..899 and sizes in 20..199; the far edges are clamped to kSide - 1, e.g.
      // top 850 with height 190 gives bottom min(1040, 999) = 999.
      const int32_t top = static_cast<int32_t>(next() % 900), left = static_cast<int32_t>(next() % 900);
      const int32_t height = 20 + static_cast<int32_t>(next() % 180), width = 20 + static_cast<int32_t>(next() % 180);
      TRangeValuesList ranges;
      ranges.Add(TExcelRange::Create(top, std::min(top + height, kSide - 1), left, std::min(left + width, kSide - 1)));
      TCondFmtRuleArray rules;
      // Blocks 0, 10, ..., 90 get a top-10 rule and the other 90 a cell-is rule; priorities b + 1
      // run 1..100 with no two alike.
      if (b % 10 == 0)
        rules.push_back(TConditionalFormatRuleDXF::CreateTopN(false, b + 1, index, u"", false, false, 10));
      else
        rules.push_back(TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::CellIs, false, b + 1, index,
                                                                      u"", &Book, true, top, left, u"500", u"",
                                                                      TCellIsOperator::GreaterThan));
      List.AddBlock(false, std::move(rules), std::move(ranges));
    }
  }
  int64_t PaintAll() {
    // format and drawing are declared once and passed to every call; changed counts the cells
    // whose format holds a value after the call.
    std::optional<TDzvFormat> format;
    std::shared_ptr<TDrawingConditionalFormat> drawing;
    const TDzvFormat base = TDzvFormat::InitEmpty();
    const TCondFmtContext context;
    int64_t changed = 0;
    for (int32_t row = 0; row < kSide; ++row)
      for (int32_t col = 0; col < kSide; ++col) {
        // Rows in the outer loop and columns in the inner one follow a grid's paint order;
        // GetCellFormat takes the column before the row.
        List.GetCellFormat(&Book, Globals, format, drawing, col, row, base, context);
        changed += format.has_value();
      }
    return changed;
  }
};

void BM_GetCellFormat(benchmark::State& state) {
  TBenchSheet sheet;
  // The call sits outside the timed loop, so the iterations time lookups only.
  sheet.PaintAll();  // builds the index
  int64_t changed = 0;
  for (auto _ : state) changed = sheet.PaintAll();
  state.counters["cells_changed"] = static_cast<double>(changed);
  // The per-pass count of 1,000,000 cells is multiplied by the iterations, divided by the time and
  // inverted, giving time per cell: 20 ms a pass reads as 20 ns per cell.
  state.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(kSide) * kSide, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_GetCellFormat)->Unit(benchmark::kMillisecond);

void BM_IndexRebuild(benchmark::State& state) {
  TBenchSheet sheet;
  std::optional<TDzvFormat> format;
  std::shared_ptr<TDrawingConditionalFormat> drawing;
  const TDzvFormat base = TDzvFormat::InitEmpty();
  // A move of cells no block holds: nothing changes but the index is rebuilt.
  const TXlsCellRange nowhere = TXlsCellRange::Create(5000, 5000, 5000, 5000);
  for (auto _ : state) {
    sheet.List.MoveRange(nowhere, 5001, TSheetInfo(), 5000);
    // Each iteration times the move and one lookup at the top-left cell, so the rebuild falls
    // inside the timing whether the move or the next lookup sets it off.
    sheet.List.GetCellFormat(&sheet.Book, sheet.Globals, format, drawing, 0, 0, base, TCondFmtContext());
  }
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
