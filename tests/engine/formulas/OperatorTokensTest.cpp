/*
 * Checks the operator tokens: how operands are coerced, which error wins, how arrays combine
 * element by element, how comparisons order mixed types and where evaluation stops early.
 * OperatorEnv evaluates each token list on sheet 1 of its own TTestWorkbook through Evaluate, and
 * Run turns the result into UTF-8 text. The last test replays the formulas of operators.csv,
 * matching each formula text to a token builder and expecting a listed set of known disagreements.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TokenLists.h"
#include "engine/formulas/WorkbookInfo.h"
#include "platform/rtl/UString.h"

using namespace dzv;
using namespace dzvtest;

namespace {

struct OperatorEnv {
  TTestWorkbook book;
  TCalcState state;
  TArrays arrays;
  // Row and column are the formula's 0-based cell; the last argument marks an array formula.
  TFormulaValue Eval(std::vector<TTokenPtr> tokens, int32_t row = 0, int32_t col = 0, bool arrayFormula = false) {
    TParsedTokenList list(std::move(tokens));
    TWorkbookInfo info(&book, 1, row, col, 0, 0, 0, 0, arrayFormula);
    return list.Evaluate(info, EmptyCalcFlags(), state);
  }
  std::string Run(std::vector<TTokenPtr> tokens) { return plat::ToUtf8(Text(Eval(std::move(tokens)))); }
};

// The ids run consecutively, Add = 0x03 through NE = 0x0E, and the unary operators start at 0x12.
enum : int32_t { Add = 0x03, Sub, Mul, Div, Pow, Cat, LT, LE, EQ, GE, GT, NE, UPlus = 0x12, Neg, Pct };

TEST(OperatorTokens, ArithmeticCoercionAndErrorOrder) {
  OperatorEnv e;
  // A zero divisor gives #DIV/0! even when the dividend is also zero.
  EXPECT_EQ(e.Run(Tokens(Num(1), Num(0), Op(Div))), "#DIV/0!");
  EXPECT_EQ(e.Run(Tokens(Num(0), Num(0), Op(Div))), "#DIV/0!");
  // The left error wins although both were evaluated; a comparison stops at
  // the right operand.
  EXPECT_EQ(e.Run(Tokens(Err(ErrNA), Err(ErrDiv0), Op(Add))), "#N/A");
  EXPECT_EQ(e.Run(Tokens(Err(ErrNA), Err(ErrDiv0), Op(EQ))), "#DIV/0!");
  // Numeric text converts, but empty text is no number and gives #VALUE!.
  EXPECT_EQ(e.Run(Tokens(Str(u"3"), Num(1), Op(Add))), "4");
  EXPECT_EQ(e.Run(Tokens(Str(u""), Num(1), Op(Add))), "#VALUE!");
  EXPECT_EQ(e.Run(Tokens(Bool(true), Num(1), Op(Add))), "2");
  // The blank cell counts as 0, so the sum is 1.
  EXPECT_EQ(e.Run(Tokens(Ref(u"C7"), Num(1), Op(Add))), "1");  // a blank cell
  EXPECT_EQ(e.Run(Tokens(Num(0), Num(0), Op(Pow))), "1");
  // Overflow gives #NUM! rather than an infinity, as the quotient of 1E300 by 1E-300 does below.
  EXPECT_EQ(e.Run(Tokens(Num(1E308), Num(10), Op(Mul))), "#NUM!");
  EXPECT_EQ(e.Run(Tokens(Num(-8), Num(1.0 / 3), Op(Pow))), "#NUM!");
  // Zero to a negative power is #NUM!, not #DIV/0!.
  EXPECT_EQ(e.Run(Tokens(Num(0), Num(-1), Op(Pow))), "#NUM!");
  EXPECT_EQ(e.Run(Tokens(Num(1E300), Num(1E-300), Op(Div))), "#NUM!");
  EXPECT_EQ(e.Run(Tokens(Str(u"2"), Op(Neg))), "-2");
  const TFormulaValue plus = e.Eval(Tokens(Str(u"2"), Op(UPlus)));
  // Unary plus returns its operand as it is, while unary minus above converts the text.
  EXPECT_TRUE(plus.IsString());  // no conversion
  EXPECT_EQ(e.Run(Tokens(Num(50), Op(Pct))), "0.5");
  // Negating zero prints as 0 rather than -0.
  EXPECT_EQ(e.Run(Tokens(Num(0), Op(Neg))), "0");
  // A date text is its serial number.
  EXPECT_EQ(e.Run(Tokens(Str(u"2000-01-01"), Num(0), Op(Add))), "36526");
}

TEST(OperatorTokens, ArraysGoElementByElement) {
  OperatorEnv e;
  auto row = [&](std::vector<TSingleFormulaValue> v) { return e.arrays.Make({std::move(v)}); };
  auto col = [&](std::vector<TSingleFormulaValue> v) {
    std::vector<std::vector<TSingleFormulaValue>> rows;
    for (auto& x : v) rows.push_back({x});
    return e.arrays.Make(std::move(rows));
  };
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2)}), row({N(10), N(20)}), Op(Add))), "{11,22}");
  // A row against a column broadcasts to a grid: element [i][j] is row[j] + col[i], so [1][0] is 1
  // + 20 = 21.
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2)}), col({N(10), N(20)}), Op(Add))), "{11,12;21,22}");
  // Past the shorter array an element is #N/A; each element has the result
  // of its own operands: an error among them (the left one first), #VALUE!
  // for a text that is no number.
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2), N(3)}), row({N(1), N(2)}), Op(Add))), "{2,4,#N/A}");
  EXPECT_EQ(e.Run(Tokens(row({N(1), S(u"x")}), Num(1), Op(Add))), "{2,#VALUE!}");
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2)}), row({E(ErrNA), N(1)}), Op(Add))), "{#N/A,3}");
  // The column's #N/A fills its whole first row of the grid.
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2)}), col({E(ErrNA), N(1)}), Op(Add))), "{#N/A,#N/A;2,3}");
  // In the first element both operands are errors and the left #DIV/0! wins; in the second the
  // text "x" does not stop the right error #NUM! from winning over #VALUE!.
  EXPECT_EQ(e.Run(Tokens(row({E(ErrDiv0), S(u"x")}), row({E(ErrNA), E(ErrNum)}), Op(Sub))), "{#DIV/0!,#NUM!}");
  EXPECT_EQ(e.Run(Tokens(col({N(4), S(u"x"), E(ErrRef)}), Op(Neg))), "{-4;#VALUE!;#REF!}");
  EXPECT_EQ(e.Run(Tokens(col({N(50), S(u"")}), Op(Pct))), "{0.5;#VALUE!}");
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(0)}), Num(1), Op(Div))), "{1,0}");
  // Only the element divided by zero fails; the others keep their quotient.
  EXPECT_EQ(e.Run(Tokens(Num(1), row({N(1), N(0)}), Op(Div))), "{1,#DIV/0!}");
  // A scalar text that is no number makes every element #VALUE!.
  EXPECT_EQ(e.Run(Tokens(Str(u"x"), row({N(1), N(2)}), Op(Add))), "{#VALUE!,#VALUE!}");

  EXPECT_EQ(e.Run(Tokens(row({N(1), S(u"a")}), Str(u"a"), Op(EQ))), "{FALSE,TRUE}");
  // The 1x3 row against the 2x1 column gives a 2x3 grid of comparisons.
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2), N(3)}), col({N(1), N(2)}), Op(LT))), "{FALSE,FALSE,FALSE;TRUE,FALSE,FALSE}");
  // Comparison also marks the elements past the shorter array with #N/A.
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2), N(3)}), row({N(1), N(2)}), Op(EQ))), "{TRUE,TRUE,#N/A}");
  // Comparison errors stay in their element; of two errors the right one's.
  EXPECT_EQ(e.Run(Tokens(row({E(ErrDiv0), N(1)}), row({E(ErrNA), N(1)}), Op(EQ))), "{#N/A,TRUE}");

  // Numbers concatenate as their text, 1 with 1 giving "11".
  EXPECT_EQ(e.Run(Tokens(Num(1), row({N(1), N(2)}), Op(Cat))), "{11,12}");
  EXPECT_EQ(e.Run(Tokens(row({N(1), N(2), N(3)}), row({S(u"a"), S(u"b")}), Op(Cat))), "{1a,2b,#N/A}");
  EXPECT_EQ(e.Run(Tokens(row({S(u"a"), E(ErrRef)}), Str(u"!"), Op(Cat))), "{a!,#REF!}");
  EXPECT_EQ(e.Run(Tokens(row({S(u"a")}), Str(u"!"), Op(Cat))), "a!");  // 1 x 1 gives a value
}

TEST(OperatorTokens, ComparisonOrderAndConcatenation) {
  OperatorEnv e;
  // Text comparison ignores case.
  EXPECT_EQ(e.Run(Tokens(Str(u"A"), Str(u"a"), Op(EQ))), "TRUE");
  // Mixed types order as numbers, then texts, then Booleans.
  EXPECT_EQ(e.Run(Tokens(Num(1), Str(u"a"), Op(LT))), "TRUE");
  EXPECT_EQ(e.Run(Tokens(Str(u"a"), Bool(true), Op(LT))), "TRUE");
  // A blank cell equals both 0 and the empty text.
  EXPECT_EQ(e.Run(Tokens(Ref(u"C7"), Num(0), Op(EQ))), "TRUE");
  EXPECT_EQ(e.Run(Tokens(Ref(u"C7"), Str(u""), Op(EQ))), "TRUE");
  EXPECT_EQ(e.Run(Tokens(Num(2), Num(3), Op(GE))), "FALSE");
  EXPECT_EQ(e.Run(Tokens(Num(3), Num(3), Op(LE))), "TRUE");
  EXPECT_EQ(e.Run(Tokens(Num(4), Num(3), Op(GT))), "TRUE");
  EXPECT_EQ(e.Run(Tokens(Num(4), Num(3), Op(NE))), "TRUE");
  EXPECT_EQ(e.Run(Tokens(Str(u"a"), Bool(true), Op(Cat))), "aTRUE");
  // A blank cell joined with a missing argument gives empty text.
  EXPECT_EQ(e.Run(Tokens(Ref(u"C7"), Missing(), Op(Cat))), "");
  // The left operand of an error right operand is not evaluated.
  const int32_t reads = e.book.CellReads;
  EXPECT_EQ(e.Run(Tokens(Ref(u"B1"), Err(ErrNum), Op(Cat))), "#NUM!");
  EXPECT_EQ(e.Run(Tokens(Ref(u"B1"), Err(ErrNum), Op(EQ))), "#NUM!");
  EXPECT_EQ(e.book.CellReads, reads);
}

TEST(OperatorTokens, UnsupportedCallsReportAndSkipTheirOperands) {
  OperatorEnv e;
  // 5 + UNKNOWN(1, 2): the operands of the unknown call are passed over.
  EXPECT_EQ(e.Run(Tokens(Num(5), Num(1), Num(2), MakeToken<TUnsupportedToken>(2, 0x42), Op(Add))), "#N/A");
  ASSERT_EQ(e.book.Unsupported.size(), 1u);
  EXPECT_EQ(e.book.Unsupported[0].first, 0);
  // SameToken distinguishes tokens that differ only in their first constructor argument.
  TUnsupportedToken a(2, 0x42), b(2, 0x42), c(1, 0x42);
  EXPECT_TRUE(a.SameToken(&b));
  EXPECT_FALSE(a.SameToken(&c));
  // ChangeTokenClass changes the id in place and returns the same token.
  EXPECT_EQ(a.ChangeTokenClass(0x22, nullptr), &a);
  EXPECT_EQ(a.GetId(), 0x22);
  // Operators are shared: copies are the instance itself.
  TTokenPtr add = Op(Add);
  EXPECT_EQ(add->Clone().get(), add.get());
  // No shared instance exists for id 0x43, so SharedToken gives null.
  EXPECT_EQ(SharedToken(0x43), nullptr);
}

// LibreOffice recalculated these formulas (tests/data/formulas/make_operators.py).
// Where it differs from the operators here, the difference is listed with its reason.
TEST(OperatorTokens, ScalarRowsAgreeWithLibreOffice) {
  using Build = std::function<std::vector<TTokenPtr>()>;
  // Keys are the formula texts exactly as in the CSV's first column; each builder makes fresh
  // tokens for one run.
  const std::map<std::string, Build> formulas = {
      {"=1/0", [] { return Tokens(Num(1), Num(0), Op(Div)); }},
      {"=0/0", [] { return Tokens(Num(0), Num(0), Op(Div)); }},
      {"=#N/A+#DIV/0!", [] { return Tokens(Err(ErrNA), Err(ErrDiv0), Op(Add)); }},
      {"=#N/A=#DIV/0!", [] { return Tokens(Err(ErrNA), Err(ErrDiv0), Op(EQ)); }},
      {"=\"3\"+1", [] { return Tokens(Str(u"3"), Num(1), Op(Add)); }},
      {"=\"\"+1", [] { return Tokens(Str(u""), Num(1), Op(Add)); }},
      {"=TRUE+1", [] { return Tokens(Bool(true), Num(1), Op(Add)); }},
      {"=Z1+1", [] { return Tokens(Ref(u"Z1"), Num(1), Op(Add)); }},
      {"=0^0", [] { return Tokens(Num(0), Num(0), Op(Pow)); }},
      {"=1E308*10", [] { return Tokens(Num(1E308), Num(10), Op(Mul)); }},
      {"=\"A\"=\"a\"", [] { return Tokens(Str(u"A"), Str(u"a"), Op(EQ)); }},
      {"=1<\"a\"", [] { return Tokens(Num(1), Str(u"a"), Op(LT)); }},
      {"=\"a\"<TRUE", [] { return Tokens(Str(u"a"), Bool(true), Op(LT)); }},
      {"=-\"2\"", [] { return Tokens(Str(u"2"), Op(Neg)); }},
      {"=+\"2\"", [] { return Tokens(Str(u"2"), Op(UPlus)); }},
      {"=\"a\"&TRUE", [] { return Tokens(Str(u"a"), Bool(true), Op(Cat)); }},
      {"=1&2", [] { return Tokens(Num(1), Num(2), Op(Cat)); }},
      {"=2^0.5", [] { return Tokens(Num(2), Num(0.5), Op(Pow)); }},
      {"=(-8)^(1/3)", [] { return Tokens(Num(8), Op(Neg), Paren(), Num(1), Num(3), Op(Div), Paren(), Op(Pow)); }},
      {"=0^-1", [] { return Tokens(Num(0), Num(1), Op(Neg), Op(Pow)); }},
      {"=5%", [] { return Tokens(Num(5), Op(Pct)); }},
      {"=2^3", [] { return Tokens(Num(2), Num(3), Op(Pow)); }},
      {"=7-10", [] { return Tokens(Num(7), Num(10), Op(Sub)); }},
      {"=6*7", [] { return Tokens(Num(6), Num(7), Op(Mul)); }},
      {"=1/4", [] { return Tokens(Num(1), Num(4), Op(Div)); }},
      {"=\"10\"/\"4\"", [] { return Tokens(Str(u"10"), Str(u"4"), Op(Div)); }},
      {"=2<>2", [] { return Tokens(Num(2), Num(2), Op(NE)); }},
      {"=3>=3", [] { return Tokens(Num(3), Num(3), Op(GE)); }},
      {"=\"b\">\"a\"", [] { return Tokens(Str(u"b"), Str(u"a"), Op(GT)); }},
      {"=\"1\"=1", [] { return Tokens(Str(u"1"), Num(1), Op(EQ)); }},
      {"=Z1=0", [] { return Tokens(Ref(u"Z1"), Num(0), Op(EQ)); }},
      {"=Z1=\"\"", [] { return Tokens(Ref(u"Z1"), Str(u""), Op(EQ)); }},
      {"=FALSE<TRUE", [] { return Tokens(Bool(false), Bool(true), Op(LT)); }},
      {"=-1E308-1E308", [] { return Tokens(Num(1E308), Op(Neg), Num(1E308), Op(Sub)); }},
      {"=1E-300*1E-300", [] { return Tokens(Num(1E-300), Num(1E-300), Op(Mul)); }},
      {"=0.1+0.2=0.3", [] { return Tokens(Num(0.1), Num(0.2), Op(Add), Num(0.3), Op(EQ)); }},
      {"=\"2\"^\"3\"", [] { return Tokens(Str(u"2"), Str(u"3"), Op(Pow)); }},
      {"=10%%", [] { return Tokens(Num(10), Op(Pct), Op(Pct)); }},
      {"=TRUE&\"\"", [] { return Tokens(Bool(true), Str(u""), Op(Cat)); }},
      {"=Z1&\"x\"", [] { return Tokens(Ref(u"Z1"), Str(u"x"), Op(Cat)); }},
  };
  // formula -> our result, where LibreOffice gives another.
  const std::map<std::string, std::string> differences = {
      // Comparisons evaluate the right operand first and stop at its error.
      {"=#N/A=#DIV/0!", "#DIV/0!"},
      // Texts sort below Booleans here; LibreOffice compares TRUE as the number 1.
      {"=\"a\"<TRUE", "TRUE"},
      // Booleans concatenate as their words; LibreOffice writes the number 1.
      {"=\"a\"&TRUE", "aTRUE"},
      {"=TRUE&\"\"", "TRUE"},
      // A negative base with a fractional power is #NUM!; LibreOffice takes the odd root.
      {"=(-8)^(1/3)", "#NUM!"},
  };
  // The row count must equal the number of builders, and each row must name one of them.
  const auto rows = ReadFixtureCsv("operators.csv");
  ASSERT_EQ(rows.size(), formulas.size());
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    const std::string& formula = row[0];
    SCOPED_TRACE(formula);
    ASSERT_TRUE(formulas.count(formula));
    // A fresh environment per row keeps state from one formula away from the next.
    OperatorEnv e;
    const std::string ours = e.Run(formulas.at(formula)());
    if (differences.count(formula)) {
      // A listed difference must still hold: the CSV value must differ from ours and ours must
      // equal the listed text.
      EXPECT_NE(row[1], differences.at(formula));
      EXPECT_EQ(ours, differences.at(formula));
      continue;
    }
    std::string expected = row[1];
    // A trailing '%' is stripped and the number divided by 100, so "5%" becomes 0.05.
    const bool percent = !expected.empty() && expected.back() == '%';
    if (percent) expected.pop_back();
    char* end = nullptr;
    const double number = std::strtod(expected.c_str(), &end);
    // The expected text counts as a number only when strtod consumes all of it; an empty cell
    // falls through to the exact text comparison.
    if (!expected.empty() && end && *end == '\0') {
      const double want = percent ? number / 100 : number;
      char* ourEnd = nullptr;
      const double got = std::strtod(ours.c_str(), &ourEnd);
      // A numeric expectation requires our text to parse completely as a number too.
      ASSERT_TRUE(ourEnd && *ourEnd == '\0') << ours;
      // The tolerance is relative above 1 and absolute below: a wanted 42 allows 4.2E-11, a wanted
      // 0.25 allows 1E-12.
      EXPECT_NEAR(got, want, 1E-12 * std::max(1.0, std::fabs(want)));
    } else {
      // Errors, Booleans and plain texts must match exactly.
      EXPECT_EQ(ours, expected);
    }
  }
}

}  // namespace
