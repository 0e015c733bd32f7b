/*
 * Tests the data-table and sum-attribute tokens by evaluating hand-built token lists against a
 * TTestWorkbook. EvalAt runs a list as if it sat in a chosen cell. Each data table is registered
 * in DataTables under its top-left result cell, together with its result range and its row and
 * column input cells. A TTableToken evaluates the table's formula cell with the input cells
 * replaced by the matching values from the row above and the column left of the table. The sum
 * attribute is checked as a shared instance that evaluates through a function-token maker
 * registered just for that test.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/TestTokens.h"
#include "engine/formulas/TokenLists.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Converts the 1-based parsed address into the 0-based row and column that TWorkbookInfo takes, on
// sheet 1. For example, D3 gives row 2, column 3.
TFormulaValue EvalAt(TTestWorkbook& book, std::vector<TTokenPtr> tokens, const char16_t* cell) {
  TCellAddress a;
  a.Parse(cell);
  TParsedTokenList list(std::move(tokens));
  TCalcState state;
  TWorkbookInfo info(&book, 1, a.Row - 1, a.Col - 1, 0, 0, 0, 0, false);
  return list.Evaluate(info, EmptyCalcFlags(), state);
}

// An input cell on sheet 1, using the same 1-based row and column as book.Set, so Input(1, 1) is
// A1.
TCalcInputCell Input(int32_t row, int32_t col) { return TCalcInputCell{1, row, col}; }

TEST(DataTableTokens, EvaluateTheFormulaOfTheTableWithSubstitutedInputs) {
  TTestWorkbook book;
  book.Set(1, 1, 1, TCellValue::FromNumber(1));  // A1: the row input cell
  book.Set(1, 2, 1, TCellValue::FromNumber(2));  // A2: the column input cell
  // Row input: values C2:E2, formula B3 = A1*10, results C3:E3.
  for (int32_t c = 3; c <= 5; ++c) book.Set(1, 2, c, TCellValue::FromNumber(c));
  book.SetFormula(1, 3, 2, Tokens(Ref(u"$A$1"), Num(10), Op(0x05)));
  book.DataTables[{1, 3, 3}] = TDataTableInfo{TXlsCellRange::Create(3, 3, 3, 5), Input(1, 1), {}};
  // TTableToken(2, 2) names the 0-based cell C3, which is the DataTables key {1, 3, 3}. At D3 the
  // row value D2 = 4 replaces A1, so the result is 4 * 10 = 40.
  EXPECT_EQ(EvalAt(book, Tokens(MakeToken<TTableToken>(2, 2)), u"D3").GetAsNumber(), 40);

  // Column input: values G3:G5, formula H2 = A2+100, results H3:H5.
  TTestWorkbook colBook;
  colBook.Set(1, 2, 1, TCellValue::FromNumber(2));
  for (int32_t r = 3; r <= 5; ++r) colBook.Set(1, r, 7, TCellValue::FromNumber(r * 10));
  colBook.SetFormula(1, 2, 8, Tokens(Ref(u"$A$2"), Num(100), Op(0x03)));
  colBook.DataTables[{1, 3, 8}] = TDataTableInfo{TXlsCellRange::Create(3, 8, 5, 8), {}, Input(2, 1)};
  // At H4 the column value G4 = 40 replaces A2, so the result is 40 + 100 = 140.
  EXPECT_EQ(EvalAt(colBook, Tokens(MakeToken<TTableToken>(2, 7)), u"H4").GetAsNumber(), 140);

  // Two inputs: row values C2:E2, column values B3:B5, formula B2 = A1*A2.
  book.SetFormula(1, 2, 2, Tokens(Ref(u"$A$1"), Ref(u"$A$2"), Op(0x05)));
  for (int32_t r = 3; r <= 5; ++r) book.Set(1, r, 2, TCellValue::FromNumber(r * 100));
  // B3 now holds a column value, so the A1*10 formula that the first case put there is removed.
  book.Formulas.erase({1, 3, 2});
  book.DataTables[{1, 3, 3}] = TDataTableInfo{TXlsCellRange::Create(3, 3, 5, 5), Input(1, 1), Input(2, 1)};
  // At D4, the row value D2 = 4 replaces A1 and the column value B4 = 400 replaces A2.
  EXPECT_EQ(EvalAt(book, Tokens(MakeToken<TTableToken>(2, 2)), u"D4").GetAsNumber(), 4 * 400);
  // The inputs are not changed for other formulas.
  EXPECT_EQ(EvalAt(book, Tokens(Ref(u"B2")), u"J9").GetAsNumber(), 2);

  // No table is registered under the token's cell, so the token gives ErrNA.
  EXPECT_EQ(EvalAt(book, Tokens(MakeToken<TTableToken>(20, 20)), u"D4").GetAsError(), ErrNA);
  // Once a table is registered there whose range, rows 0 to 2, leaves out D4, the expected result
  // becomes ErrRef.
  book.DataTables[{1, 21, 21}] = TDataTableInfo{TXlsCellRange::Create(0, 21, 2, 22), Input(1, 1), {}};
  EXPECT_EQ(EvalAt(book, Tokens(MakeToken<TTableToken>(20, 20)), u"D4").GetAsError(), ErrRef);
  EXPECT_EQ(EvalAt(book, Tokens(MakeToken<TTableObjToken>(70000, 300)), u"D4").GetAsError(), ErrNA);
  // SameToken treats a copy of the same kind as equal, but a TTableToken with the same arguments
  // as different.
  TTableObjToken kept(70000, 300);
  EXPECT_TRUE(kept.SameToken(kept.CreateCopy().get()));
  EXPECT_FALSE(kept.SameToken(TTableToken(70000, 300).CreateCopy().get()));
}

TEST(DataTableTokens, TheSumAttributeEvaluatesAsSumAndKeepsItsClass) {
  // The maker is registered before evaluation and removed at the end, so later tests do not build
  // TTestSumToken.
  RegisterFunctionTokenMaker(4, [](int32_t args, int32_t id, const TFunctionTokenSource& source) {
    return MakeToken<TTestSumToken>(args, id, source);
  });
  // AttrSumToken hands out one shared instance: changing its class and cloning both return that
  // same object.
  TAttrSumToken& sum = AttrSumToken();
  EXPECT_EQ(sum.ChangeTokenClass(0x39, nullptr), &sum);
  EXPECT_EQ(sum.Clone().get(), &sum);
  TTestWorkbook book;
  // The attribute sums the value before it, 5, and the operator then adds 2, giving 7.
  EXPECT_EQ(EvalAt(book, Tokens(Num(2), Num(5), TTokenPtr(&sum), Op(0x03)), u"A1").GetAsNumber(), 7);
  UnregisterFunctionTokenMaker(4);
}

}  // namespace
