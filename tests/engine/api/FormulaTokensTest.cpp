// Formulas as public token lists through the workbook object: lists built
// by hand stored in cells and written as text, the tokens each kind
// becomes, the errors of bad lists, and formula texts that survive the trip
// through the public tokens unchanged.

#include <gtest/gtest.h>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Formula.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/PublicTokens.h"
#include "engine/formulas/RefTokens.h"

namespace dzv {
namespace {
namespace formula_tokens_test {

using testing::CoreErrorOf;

// Builds a two-sheet book with a name Rate pointing at Sheet2!$A$1, which holds 0.5. The first
// sheet is made active again at the end, so the formulas stored in A1 of sheet 1 and recalculated
// there can read Rate and Sheet2!A1.
class FormulaTokens : public ::testing::Test {
 protected:
  void SetUp() override {
    book.NewFile(2);
    book.Model().Globals->Names.AddName(TXlsNamedRange::CreateWithFormula(u"Rate", 0, 0, u"=Sheet2!$A$1"), book);
    book.SetActiveSheet(2);
    book.SetCellValue(1, 1, TCellValue::FromNumber(0.5), -1);
    book.SetActiveSheet(1);
  }

  // The parsed tokens a list becomes, stored in A1 of the first sheet.
  const TParsedTokenList& Stored(const ITokenList& list) {
    // The API takes sheet, row and column from 1, while the model's GetFormula takes 0-based row
    // and column. The returned reference points into the cell's stored record, so the next Stored
    // call replaces what it refers to.
    book.SetFormulaTokens(1, 1, 1, list);
    const TFormulaRecord* formula = book.Model().Sheet(0).Cells->GetFormula(0, 0);
    EXPECT_NE(nullptr, formula);
    return *formula->Tokens;
  }

  // Moves the given tokens, in order, into a new public token list.
  static std::shared_ptr<ITokenList> List(std::vector<std::unique_ptr<TToken>> tokens) {
    auto list = TTokenList::Create();
    for (auto& t : tokens) list->Add(std::move(t));
    return list;
  }

  static std::unique_ptr<TToken> Number(double n) { return std::make_unique<TTokenData>(TFormulaValue::FromDouble(n)); }

  TDzvSpreadsheet book;
};

// 0 and 65535 become integer constants. 65536 is above that range, 1.5 is not whole and -1 is
// negative, so all three become number constants.
TEST_F(FormulaTokens, WholeNumbersUpTo65535BecomeIntegerConstants) {
  const struct {
    double Value;
    bool Integer;
  } cases[] = {{0, true}, {65535, true}, {65536, false}, {1.5, false}, {-1, false}};
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<TToken>> tokens;
    tokens.push_back(Number(c.Value));
    const TParsedTokenList& parsed = Stored(*List(std::move(tokens)));
    ASSERT_EQ(1, parsed.Count());
    EXPECT_EQ(c.Integer, dynamic_cast<const TIntDataToken*>(parsed.GetToken(0)) != nullptr) << c.Value;
    EXPECT_EQ(!c.Integer, dynamic_cast<const TNumDataToken*>(parsed.GetToken(0)) != nullptr) << c.Value;
  }
}

// Three blanks placed between the argument and SUM become an attribute space of kind 4 and count
// 3, and they render inside the parentheses.
TEST_F(FormulaTokens, BlanksBeforeAClosingParenthesisBecomeASpaceOfType4) {
  std::vector<std::unique_ptr<TToken>> tokens;
  tokens.push_back(Number(1));
  tokens.push_back(std::make_unique<TTokenWhitespace>(3, TTokenWhitespaceCharacter::Blank,
                                                      TTokenWhitespacePosition::BeforeCloseParen));
  tokens.push_back(std::make_unique<TTokenFunction>(u"SUM", 1));
  auto list = List(std::move(tokens));
  const TParsedTokenList& parsed = Stored(*list);
  ASSERT_EQ(3, parsed.Count());
  const auto* space = dynamic_cast<const TAttrSpaceToken*>(parsed.GetToken(1));
  ASSERT_NE(nullptr, space);
  EXPECT_EQ(4, space->SpaceKind);
  EXPECT_EQ(3, space->SpaceCount);
  EXPECT_EQ(u"=SUM(1   )", book.RenderFormulaTokens(*list));
}

// The plain address renders as C$2 and stores with id 0x24, while the one naming Sheet2 stores
// with id 0x3A. C$2 is empty, so A1 computes 0 + 0.5 = 0.5.
TEST_F(FormulaTokens, CellAddressesWithASheetBecomeThreeDimensional) {
  std::vector<std::unique_ptr<TToken>> tokens;
  tokens.push_back(std::make_unique<TTokenCellAddress>(u"", TCellAddress::CreateAbs(2, 3, true, false)));
  tokens.push_back(
      std::make_unique<TTokenCellAddress>(u"", TCellAddress::CreateSheet(u"Sheet2", 1, 1, false, false)));
  tokens.push_back(std::make_unique<TTokenOperator>(TOperator::Add));
  auto list = List(std::move(tokens));
  const TParsedTokenList& parsed = Stored(*list);
  EXPECT_EQ(0x24, parsed.GetToken(0)->GetId());
  EXPECT_EQ(0x3A, parsed.GetToken(1)->GetId());
  EXPECT_EQ(u"=C$2+Sheet2!A1", book.RenderFormulaTokens(*list));
  book.Recalc(true);
  EXPECT_DOUBLE_EQ(0.5, book.RecalcCell(1, 1, 1, false).GetAsNumber());
}

// 255 arguments fail the same way when rendering and when storing. A1 is left without a formula.
TEST_F(FormulaTokens, AFunctionWith255ArgumentsRaisesCoreError32) {
  std::vector<std::unique_ptr<TToken>> tokens;
  for (int i = 0; i < 255; ++i) tokens.push_back(Number(1));
  tokens.push_back(std::make_unique<TTokenFunction>(u"SUM", 255));
  auto list = List(std::move(tokens));
  EXPECT_EQ(32, CoreErrorOf([&] { book.RenderFormulaTokens(*list); }));
  // The cell keeps what it had.
  EXPECT_EQ(32, CoreErrorOf([&] { book.SetFormulaTokens(1, 1, 1, *list); }));
  EXPECT_EQ(nullptr, book.Model().Sheet(0).Cells->GetFormula(0, 0));
}

// The empty constant joined with "a" calculates to "a".
TEST_F(FormulaTokens, AnEmptyTextBecomesAnEmptyTextConstant) {
  std::vector<std::unique_ptr<TToken>> tokens;
  tokens.push_back(std::make_unique<TTokenData>(TFormulaValue::FromString(u"")));
  tokens.push_back(std::make_unique<TTokenData>(TFormulaValue::FromString(u"a")));
  tokens.push_back(std::make_unique<TTokenOperator>(TOperator::Concat));
  auto list = List(std::move(tokens));
  EXPECT_EQ(u"=\"\"&\"a\"", book.RenderFormulaTokens(*list));
  Stored(*list);
  book.Recalc(true);
  EXPECT_EQ(u"a", book.RecalcCell(1, 1, 1, false).GetAsString());
}

// An Error of -1 expects no core error. Rate is found only with no sheet and no file; another
// sheet scope, another workbook or an unknown name raise 52.
TEST_F(FormulaTokens, NamesResolveInTheirScopeAndOtherWorkbooksRaise52) {
  const struct {
    const char16_t* Name;
    const char16_t* Sheet;
    const char16_t* File;
    int32_t Error;
  } cases[] = {
      {u"Rate", u"", u"", -1},
      {u"Missing", u"", u"", 52},
      {u"Rate", u"Sheet1", u"", 52},  // no name of that scope
      {u"Rate", u"", u"Other.xlsx", 52},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<TToken>> tokens;
    tokens.push_back(std::make_unique<TTokenName>(c.Name, c.Sheet, c.File));
    auto list = List(std::move(tokens));
    EXPECT_EQ(c.Error, CoreErrorOf([&] { book.RenderFormulaTokens(*list); })) << plat::ToUtf8(c.Name);
  }
  std::vector<std::unique_ptr<TToken>> tokens;
  tokens.push_back(std::make_unique<TTokenName>(u"Rate", u"", u""));
  tokens.push_back(Number(4));
  tokens.push_back(std::make_unique<TTokenOperator>(TOperator::Mul));
  auto list = List(std::move(tokens));
  EXPECT_EQ(u"=Rate*4", book.RenderFormulaTokens(*list));
  Stored(*list);
  book.Recalc(true);
  // Rate reads 0.5 from Sheet2!A1, so Rate*4 gives 2.
  EXPECT_DOUBLE_EQ(2, book.RecalcCell(1, 1, 1, false).GetAsNumber());
}

// Doubles a single number argument and returns the ErrValue error for any other argument list.
class TTwice final : public TUserDefinedFunction {
 public:
  TTwice() : TUserDefinedFunction(u"TWICE") {}
  TFormulaValue Evaluate(const TUdfEventArgs&, const std::vector<TFormulaValue>& parameters) override {
    if (parameters.size() != 1 || !parameters[0].IsNumber()) return TFormulaValue::FromError(ErrValue);
    return TFormulaValue::FromDouble(parameters[0].GetAsNumber() * 2);
  }
};

TEST_F(FormulaTokens, FunctionsOutsideTheTableComeFromTheUserDefinedListsOrRaise24) {
  std::vector<std::unique_ptr<TToken>> tokens;
  tokens.push_back(Number(20));
  tokens.push_back(Number(1));
  tokens.push_back(std::make_unique<TTokenOperator>(TOperator::Add));
  tokens.push_back(TTokenFunction::UserDefined(u"TWICE", 1));
  auto list = List(std::move(tokens));
  // Before TWICE is registered the list cannot be rendered.
  EXPECT_EQ(24, CoreErrorOf([&] { book.RenderFormulaTokens(*list); }));
  book.AddUserDefinedFunction(1, 0, std::make_unique<TTwice>());
  EXPECT_EQ(u"=TWICE(20+1)", book.RenderFormulaTokens(*list));
  Stored(*list);
  book.Recalc(true);
  // (20+1)*2 = 42.
  EXPECT_DOUBLE_EQ(42, book.RecalcCell(1, 1, 1, false).GetAsNumber());
  // And back: the cell's tokens name the function with its own arguments.
  const std::shared_ptr<ITokenList> back = book.GetFormulaTokens(1, 1, 1);
  // The four tokens are 20, 1, the addition and the TWICE call.
  ASSERT_EQ(4, back->Count());
  const auto& call = static_cast<const TTokenFunction&>(back->Get(3));
  EXPECT_EQ(u"TWICE", call.Name);
  EXPECT_EQ(1, call.ArgumentCount);
}

// Each text is parsed for sheet 1 and rendered back, and the result must match character for
// character, spaces and array constants included.
TEST_F(FormulaTokens, FormulaTextsSurviveTheTripThroughPublicTokens) {
  const char16_t* const formulas[] = {
      u"=1+2",
      u"=A1",
      u"=$A$1",
      u"=A$1+$B2",
      u"=A1:B2",
      u"=SUM(A1:B2)",
      u"=SUM(A1,B2,C3)",
      u"=Sheet2!A1",
      u"=Sheet2!$B$3:$D$7",
      u"=SUM(Sheet1:Sheet2!A1)",
      u"=-A1",
      u"=+A1",
      u"=A1%",
      u"=2^3",
      u"=\"text\"",
      u"=\"\"",
      u"=TRUE",
      u"=FALSE",
      u"=#N/A",
      u"=#DIV/0!",
      u"=1.5",
      u"=65536",
      u"=0.25",
      u"=SUM(Sheet1:Sheet2!A1:B2)",
      u"=IF(A1>1,\"a\",\"b\")",
      u"=AND(A1,B1)",
      u"=OR(TRUE,FALSE)",
      u"=NOT(A1)",
      u"=A1&B1",
      u"=A1<>B1",
      u"=A1<=B1",
      u"=A1>=B1",
      u"=A1=B1",
      u"=A1<B1",
      u"=(A1+B1)*C1",
      u"=((1))",
      u"=A1:B2 B1:C3",
      u"=SUM((A1,B1))",
      u"=VLOOKUP(1,A1:B5,2,FALSE)",
      u"=DATE(2024,1,1)",
      u"=YEAR(TODAY())",
      u"=Rate*2",
      u"=IF(A1,,1)",
      u"={1,2;3,4}",
      u"=SUM({1,2,3})",
      u"=#REF!",
      u"=ROUND(PI(),2)",
      u"=INDEX(A1:C3,2,2)",
      u"=CONCATENATE(\"a\",\"b\")",
      u"=MAX(A1:A10)-MIN(A1:A10)",
      u"=COUNTIF(A1:A10,\">5\")",
      u"=SUMIF(A1:A10,\">0\",B1:B10)",
      u"=A1 + B1",
      u"=SUM( A1 )",
      u"=NOW()",
  };
  for (const char16_t* text : formulas) {
    SCOPED_TRACE(plat::ToUtf8(text));
    std::shared_ptr<ITokenList> list;
    // Catching here records one failing formula and lets the loop go on to the rest.
    try {
      list = book.ParseFormulaTokens(1, text);
      EXPECT_EQ(text, book.RenderFormulaTokens(*list));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST_F(FormulaTokens, CellTokensAndTheirChecks) {
  // A cell with no formula gives an empty list, not an error.
  EXPECT_EQ(0, book.GetFormulaTokens(1, 1, 1)->Count());
  book.SetCellValue(2, 2, TCellValue::FromFormula(TFormula::Create(u"=Sheet2!A1*4")), -1);
  const std::shared_ptr<ITokenList> tokens = book.GetFormulaTokens(1, 2, 2);
  ASSERT_EQ(3, tokens->Count());
  EXPECT_EQ(TTokenType::CellAddress, tokens->Get(0).Type);
  // The tokens read from sheet 1 are stored at 3,3 of sheet 2, where Sheet2!A1*4 computes 0.5 * 4
  // = 2.
  book.SetFormulaTokens(2, 3, 3, *tokens);
  book.Recalc(true);
  EXPECT_DOUBLE_EQ(2, book.RecalcCell(2, 3, 3, false).GetAsNumber());
  // Sheet 3 does not exist in this two-sheet book (message 34), a second index of -1 gives message
  // 37, and a third index of 0 gives core error 4.
  EXPECT_EQ(34, testing::XlsMessageOf([&] { book.GetFormulaTokens(3, 1, 1); }));
  EXPECT_EQ(37, testing::XlsMessageOf([&] { book.GetFormulaTokens(1, -1, 1); }));
  EXPECT_EQ(4, CoreErrorOf([&] { book.GetFormulaTokens(1, 1, 0); }));
}

}  // namespace formula_tokens_test
}  // namespace
}  // namespace dzv
