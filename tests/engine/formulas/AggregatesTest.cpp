/*
 * Tests the aggregates that turn a range into a value. The default one picks the cell in the
 * formula's row or column, and the array ones build an array of every cell or only the visible
 * ones. Further tests cover array union and how a reference token's evaluation depends on offsets
 * and absolute flags. The Sheet fixture puts row*10 in A1:A10 and row*100+col in C1:E3 of sheet 1.
 * Numbers flattens array results so they can be compared as plain vectors.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/WorkbookInfo.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TestTokens.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Range takes 1-based rows and columns, while At takes the formula's 0-based cell.
struct Sheet {
  TTestWorkbook book;
  TCalcState state;
  Sheet() {
    // A5 therefore holds 50 and A10 holds 100.
    for (int32_t r = 1; r <= 10; ++r) book.Set(1, r, 1, TCellValue::FromNumber(r * 10));  // A1:A10
    for (int32_t r = 1; r <= 3; ++r)
      for (int32_t c = 3; c <= 5; ++c) book.Set(1, r, c, TCellValue::FromNumber(r * 100 + c));  // C1:E3
  }
  // The formula's cell, 0-based.
  TWorkbookInfo At(int32_t row, int32_t col) { return TWorkbookInfo(&book, 1, row, col, 0, 0, 0, 0, false); }
  TFormulaValue Range(const TBaseAggregate& agg, TWorkbookInfo info, int32_t r1, int32_t c1, int32_t r2, int32_t c2,
                      int32_t sheet2 = 1) {
    // The first sheet is fixed at 1, so any sheet2 other than 1 makes a range over two sheets.
    return agg.AggRange(info, EmptyCalcFlags(), state, 1, sheet2, r1, c1, r2, c2);
  }
};

// The value must be an array. Empty elements become -1, which no fixture value can equal.
std::vector<std::vector<double>> Numbers(const TFormulaValue& v) {
  std::vector<std::vector<double>> r;
  for (const auto& row : *v.GetAsArray()) {
    r.emplace_back();
    for (const auto& e : row) r.back().push_back(e.IsEmpty() ? -1 : e.Number);
  }
  return r;
}

TEST(Aggregates, DefaultAggregateIntersectsWithTheFormulaCell) {
  Sheet s;
  const TBaseAggregate& d = DefaultAggregate();
  // At(4, 3) is row 5, so the intersection with A1:A10 picks A5 = 50.
  EXPECT_EQ(s.Range(d, s.At(4, 3), 1, 1, 10, 1).GetAsNumber(), 50);     // =A1:A10 in row 5
  EXPECT_EQ(s.Range(d, s.At(10, 3), 1, 1, 10, 1).GetAsError(), ErrValue);  // in row 11
  // A range two cells wide both ways has no single intersecting cell, even though row 1 lies
  // inside it.
  EXPECT_EQ(s.Range(d, s.At(0, 7), 1, 1, 2, 2).GetAsError(), ErrValue);  // =A1:B2
  // At(7, 3) is column D, so C2:E2 yields D2 = 2*100 + 4 = 204.
  EXPECT_EQ(s.Range(d, s.At(7, 3), 2, 3, 2, 5).GetAsNumber(), 204);      // =C2:E2 in column D
  EXPECT_EQ(s.Range(d, s.At(7, 0), 2, 3, 2, 5).GetAsError(), ErrValue);  // in column A
  // Offsets move the formula's cell: row 3 + 2 is row 5.
  TWorkbookInfo moved(&s.book, 1, 2, 3, 0, 0, 2, 0, false);
  EXPECT_EQ(s.Range(d, moved, 1, 1, 10, 1).GetAsNumber(), 50);
  // A range spanning sheets 1 to 2 cannot be intersected.
  EXPECT_EQ(s.Range(d, s.At(4, 3), 1, 1, 10, 1, 2).GetAsError(), ErrValue);  // two sheets
  // The default aggregate refuses union outright.
  EXPECT_EQ(d.AggUnion(TFormulaValue::FromDouble(1), TFormulaValue::FromDouble(2), false).GetAsError(), ErrValue);
  EXPECT_FALSE(d.ReturnsArray());
}

TEST(Aggregates, ArrayAggregatesReadEveryOrEveryVisibleCell) {
  Sheet s;
  using Rows = std::vector<std::vector<double>>;
  EXPECT_EQ(Numbers(s.Range(ArrayAggregateAll(), s.At(0, 0), 1, 3, 3, 5)),
            (Rows{{103, 104, 105}, {203, 204, 205}, {303, 304, 305}}));
  // Hides sheet 1 row 2, i.e. the 203..205 row of C1:E3.
  s.book.HiddenRows.insert({1, 2});
  EXPECT_EQ(Numbers(s.Range(ArrayAggregateVisible(), s.At(0, 0), 1, 3, 3, 5)), (Rows{{103, 104, 105}, {303, 304, 305}}));
  // The all-cells aggregate ignores hidden rows and still returns three rows.
  EXPECT_EQ(Numbers(s.Range(ArrayAggregateAll(), s.At(0, 0), 1, 3, 3, 5)).size(), 3u);
  s.book.HiddenCols.insert({1, 4});
  // The corners are given reversed, yet the result starts at C1. Hiding column D removes the 104
  // and 304 elements.
  EXPECT_EQ(Numbers(s.Range(ArrayAggregateVisible(), s.At(0, 0), 3, 5, 1, 3)), (Rows{{103, 105}, {303, 305}}));
  // Rows beyond the used ones and cells never stored stay empty.
  EXPECT_EQ(Numbers(s.Range(ArrayAggregateAll(), s.At(0, 0), 9, 1, 12, 2)), (Rows{{90, -1}, {100, -1}, {-1, -1}, {-1, -1}}));
  // A single-cell range comes back as a scalar: A2 = 20.
  EXPECT_EQ(s.Range(ArrayAggregateAll(), s.At(0, 0), 2, 1, 2, 1).GetAsNumber(), 20);  // one cell, no array
  // Both array aggregates reject ranges over two sheets.
  EXPECT_EQ(s.Range(ArrayAggregateAll(), s.At(0, 0), 1, 1, 3, 1, 2).GetAsError(), ErrValue);
  EXPECT_EQ(s.Range(ArrayAggregateVisible(), s.At(0, 0), 1, 1, 3, 1, 2).GetAsError(), ErrValue);
  // A whole sheet is not built as an array.
  EXPECT_EQ(s.Range(ArrayAggregateAll(), s.At(0, 0), 1, 1, 1048576, 16384).GetAsError(), ErrNum);
  // Only the array aggregates report that they return arrays.
  EXPECT_TRUE(ArrayAggregateAll().ReturnsArray());
}

TEST(Aggregates, DatesInArraysBecomeSerials) {
  Sheet s;
  s.book.Dates1904 = true;
  s.book.Set(1, 1, 2, TCellValue::FromDateTime(36527));
  const TFormulaValue v = s.Range(ArrayAggregateAll(), s.At(0, 0), 1, 1, 1, 2);
  EXPECT_TRUE(v.GetElement(0, 1).IsNumber());
  // Under 1904 dates the stored 36527 reads back as the serial 36527 - 1462 = 35065.
  EXPECT_EQ(v.GetElement(0, 1).Number, 36527 - 1462);
}

// The width comes from the first row, so rows must not be empty and all rows should be as long as
// the first.
TFormulaValue Array(std::vector<std::vector<double>> rows) {
  TFormulaValue v = TFormulaValue::CreateArray(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      v.SetElement(static_cast<int32_t>(r), static_cast<int32_t>(c), TSingleFormulaValue::FromNumber(rows[r][c]));
  return v;
}

TEST(Aggregates, UnionPutsTheLeftOperandFirst) {
  using Rows = std::vector<std::vector<double>>;
  const TBaseAggregate& a = ArrayAggregateAll();
  auto one = [](double v) { return TFormulaValue::FromDouble(v); };
  struct Case {
    TFormulaValue left, right;
    Rows expected;
  } cases[] = {
      {one(1), one(2), {{1}, {2}}},
      {one(1), Array({{2}, {3}}), {{1}, {2}, {3}}},
      {one(1), Array({{2, 3}}), {{1, 2, 3}}},
      {Array({{1}, {2}}), one(3), {{1}, {2}, {3}}},
      {Array({{1, 2}}), one(3), {{1, 2, 3}}},
      {Array({{1}, {2}}), Array({{3}, {4}}), {{1, 3}, {2, 4}}},
      {Array({{1, 2}}), Array({{3, 4}, {5, 6}}), {{1, 2}, {3, 4}, {5, 6}}},
      // Neither rows nor columns agree: the right array is transposed first.
      {Array({{1, 2}, {3, 4}, {5, 6}}), Array({{7, 8, 9}, {10, 11, 12}}), {{1, 2}, {3, 4}, {5, 6}, {7, 10}, {8, 11}, {9, 12}}},
      {Array({{1, 2, 3}, {4, 5, 6}}), Array({{7, 8}, {9, 10}, {11, 12}}), {{1, 2, 3}, {4, 5, 6}, {7, 9, 11}, {8, 10, 12}}},
  };
  // The case index is streamed so that a failure names the case.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Numbers(a.AggUnion(cases[i].left, cases[i].right, false)), cases[i].expected) << i;
  // A scalar cannot join a 2x2 array, and a 1x3 row cannot join a 2x2 array; both give #VALUE!.
  EXPECT_EQ(a.AggUnion(one(1), Array({{2, 3}, {4, 5}}), false).GetAsError(), ErrValue);
  EXPECT_EQ(a.AggUnion(Array({{1, 2, 3}}), Array({{4, 5}, {6, 7}}), false).GetAsError(), ErrValue);
}

TEST(Aggregates, EvalArgChoosesTheArrayAggregateInArrayContexts) {
  Sheet s;
  TParsedTokenList list;
  {
    std::vector<TTokenPtr> t;
    t.push_back(MakeToken<TRefToken>(0x24, 1, 0, false, false));  // A2, relative
    list = TParsedTokenList(std::move(t));
  }
  TWorkbookInfo info = s.At(0, 0);
  // From A1, the relative A2 reads 20.
  EXPECT_EQ(list.Evaluate(info, EmptyCalcFlags(), s.state).GetAsNumber(), 20);
  info.RowOffset = 2;
  // RowOffset 2 moves the reference to A4, which holds 40.
  EXPECT_EQ(list.Evaluate(info, EmptyCalcFlags(), s.state).GetAsNumber(), 40);
  info.ArrayDepth = 1;
  EXPECT_EQ(list.Evaluate(info, EmptyCalcFlags(), s.state).GetAsNumber(), 40);  // one cell stays a value
  TParsedTokenList absolute;
  {
    std::vector<TTokenPtr> t;
    t.push_back(MakeToken<TRefToken>(0x24, 1, 0, true, true));
    absolute = TParsedTokenList(std::move(t));
  }
  // Absolute row and column ignore the offset and read A2 = 20 again.
  EXPECT_EQ(absolute.Evaluate(info, EmptyCalcFlags(), s.state).GetAsNumber(), 20);
  const TFormulaValue ref = absolute.EvaluateRef(info, EmptyCalcFlags(), s.state);
  ASSERT_TRUE(ref.IsCellAddress());
  // EvaluateRef gives the address itself, here sheet 1 row 2 column 1, not its value.
  EXPECT_EQ(ref.GetAsCellAddress()[0], TAddress::Create(&s.book, 1, 2, 1));
}

}  // namespace
