// Recalculation of a workbook's sheets through their formula chains: the
// caches that live for one recalculation, circular references with and
// without iteration, and chains of formulas far deeper than the stack
// would take by recursion.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/DzvMessages.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {

using dzv::TCellValue;

double NumberOf(const TCellValue& v) {
  EXPECT_TRUE(v.IsNumber()) << "kind " << static_cast<int>(v.Kind);
  return v.IsNumber() ? v.Number : NAN;
}

TEST(Recalculation, IterationConvergesWithinTheMaximumChange) {
  TCalcTestWorkbook book;
  book.SetFormulaText("A1", "A1/2+1");
  book.Iterate = true;
  book.MaxIterations = 100;
  book.MaxChange = 0.001;
  book.Recalc();
  const double a1 = NumberOf(book.Result("A1"));
  EXPECT_LE(std::fabs(a1 - 2), 0.001);
  EXPECT_LT(a1, 2);  // stopped as soon as a pass moved it by at most 0.001
  EXPECT_EQ(book.CountOfKind(3), 0);

  // One iteration allowed: no extra pass after the first walk.
  TCalcTestWorkbook once;
  once.SetFormulaText("A1", "A1/2+1");
  once.Iterate = true;
  once.MaxIterations = 1;
  once.Recalc();
  EXPECT_EQ(NumberOf(once.Result("A1")), 1);
}

TEST(Recalculation, IterationPassesStartFromFreshCaches) {
  TCalcTestWorkbook book;
  book.SetFormulaText("A1", "1+SUM(B1:B2)/4");
  book.SetFormulaText("B1", "A1/2");
  book.SetFormulaText("B2", "A1/2");
  book.Iterate = true;
  book.MaxIterations = 100;
  book.MaxChange = 0.001;
  book.Recalc();
  EXPECT_LE(std::fabs(NumberOf(book.Result("A1")) - 4.0 / 3.0), 0.001);
  EXPECT_LE(std::fabs(NumberOf(book.Result("B1")) - 2.0 / 3.0), 0.001);
  // The caches live only while a recalculation runs.
  EXPECT_FALSE(book.Aggregates.IsStarted());
  EXPECT_EQ(book.Lookup, nullptr);
}

TEST(Recalculation, CircularReferenceWithoutIterationIsRefOnce) {
  TCalcTestWorkbook book;
  book.SetFormulaText("A1", "A1/2+1");
  book.SetFormulaText("B1", "A1+1");
  book.SetFormulaText("C1", "A1*2+B1");
  book.Recalc();
  book.Recalc();
  EXPECT_EQ(book.Result("A1").GetAsError(), dzv::ErrRef);
  EXPECT_EQ(book.Result("C1").GetAsError(), dzv::ErrRef);
  ASSERT_EQ(book.UnsupportedList.Count(), 1);
  EXPECT_EQ(book.UnsupportedList[0].Kind, 3);
  EXPECT_EQ(book.UnsupportedList[0].Cell.GetCellRef(), u"Sheet1!A1");
}

TEST(Recalculation, RangeAggregatesAreReadOncePerRecalculation) {
  TCalcTestWorkbook book;
  for (int32_t r = 1; r <= 1000; ++r) book.SetValue(1, r, 1, TCellValue::FromNumber(r));
  book.SetFormulaText("B1", "SUM(A1:A1000)");
  book.SetFormulaText("B2", "SUM(A1:A1000)");
  book.CellReads = 0;
  book.Recalc();
  EXPECT_EQ(NumberOf(book.Result("B2")), 500500);
  EXPECT_EQ(book.CellReads, 1000);
  EXPECT_EQ(book.LookupCacheSets, 2);  // once per sheet
  // The next recalculation reads them again: the cache was cleared.
  book.Recalc();
  EXPECT_EQ(book.CellReads, 2000);
}

TEST(Recalculation, NonFiniteResultsAreStoredAsNum) {
  TCalcTestWorkbook book;
  book.SetFormulaText("A1", "1E308*10");
  book.SetFormulaText("A2", "SUM(1E308,1E308)");
  book.SetFormulaText("A3", "A1+1");
  book.Recalc();
  EXPECT_EQ(book.Result("A1").GetAsError(), dzv::ErrNum);
  EXPECT_EQ(book.Result("A2").GetAsError(), dzv::ErrNum);
  EXPECT_EQ(book.Result("A3").GetAsError(), dzv::ErrNum);
}

// A1 =A2+1, A2 =A3+1, ..., the last =1: written in reverse, so every
// formula waits for the whole rest of the chain.
void ReverseChain(TCalcTestWorkbook& book, int32_t rows) {
  for (int32_t r = 1; r < rows; ++r)
    book.SetFormulaText("A" + std::to_string(r), "A" + std::to_string(r + 1) + "+1");
  book.SetFormulaText("A" + std::to_string(rows), "1");
}

TEST(Recalculation, DeepChainsAreCalculatedFromAWorkList) {
  TCalcTestWorkbook book;
  ReverseChain(book, 200000);
  book.Iterate = true;  // a deferred formula must not look circular: no passes
  book.CellReads = 0;
  book.Recalc();
  EXPECT_EQ(NumberOf(book.Result("A1")), 200000);
  EXPECT_EQ(NumberOf(book.Result("A100000")), 100001);
  EXPECT_EQ(book.UnsupportedList.Count(), 0);
  EXPECT_LT(book.CellReads, 3 * 200000);
}

TEST(Recalculation, CyclesLongerThanTheNestingBoundStayRef) {
  TCalcTestWorkbook book;
  ReverseChain(book, 1000);
  book.SetFormulaText("A1000", "A1+1");
  book.Recalc();
  EXPECT_EQ(book.CountOfKind(3), 1);
  int32_t refs = 0;
  for (int32_t r = 1; r <= 1000; ++r) refs += book.Result("A" + std::to_string(r)).IsError() ? 1 : 0;
  EXPECT_EQ(refs, 1000);  // every formula of the cycle reads the #REF!
}

TEST(Recalculation, TheChainNamesItsDataTableCells) {
  TCalcTestWorkbook book;
  book.SetFormulaText("A1", "B1*2");
  book.Table(1).SetDataTable(dzv::TXlsCellRange::Create(2, 2, 3, 3), 0, 1, -1, -1, -1);
  std::vector<dzv::TCellAddress> cells;
  book.Table(1).FormulaCache().GetDataTableCells(cells);
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].Row, 3);
  EXPECT_EQ(cells[0].Col, 3);
}

}  // namespace
}  // namespace dzvtest
