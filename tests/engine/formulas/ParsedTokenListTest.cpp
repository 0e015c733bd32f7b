/*
 * Tests TParsedTokenList, which holds tokens in reverse Polish order, using small lists of number,
 * operator, attribute, action and reference tokens. Evaluate and the skip methods share one
 * cursor. The tests check the value each list gives and also where that cursor stops. Other tests
 * cover exceptions turned into formula errors, the nesting limit, jump targets kept when a token
 * is deleted, which tokens a list owns and clones, reference rewrites, and how a token resolves a
 * sheet range in another workbook.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/AttrTokens.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/RefTokens.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/TestTokens.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Operator tokens built once at file scope and handed to many lists through Shared. The ownership
// test expects them to outlive every list that holds them.
const TOpToken kNeg(1);
const TOpToken kMinus(2);

// Gives each list the same operator object instead of a copy, so the clone test can compare a
// cloned slot against &kMinus.
TTokenPtr Shared(const TOpToken& op) { return TTokenPtr(const_cast<TOpToken*>(&op)); }
TTokenPtr NumToken(double v) { return MakeToken<TNumToken>(v); }

// The fold expression pushes the tokens left to right, so List(a, b, op) stores a at index 0.
template <typename... T>
TParsedTokenList List(T&&... tokens) {
  std::vector<TTokenPtr> v;
  (v.push_back(std::forward<T>(tokens)), ...);
  return TParsedTokenList(std::move(v));
}

// Keeps one workbook, info and calculation state across several calls, so counters such as the
// book's CellReads add up between evaluations.
struct Eval {
  TTestWorkbook book;
  TWorkbookInfo info{&book, 1, 0, 0, 0, 0, 0, 0, false};
  TCalcState state;
  TFormulaValue operator()(TParsedTokenList& list) { return list.Evaluate(info, EmptyCalcFlags(), state); }
};

TEST(ParsedTokenList, OperandsArriveRightFirstAndTheCursorEndsAtTheStart) {
  Eval eval;
  // 10 - (-3) in reverse Polish order.
  TParsedTokenList list = List(NumToken(10), NumToken(3), Shared(kNeg), Shared(kMinus));
  // The minus takes -3 as its right operand and 10 as its left, giving 13. If the operands were
  // taken left first, the result would be -3 - 10 = -13.
  EXPECT_EQ(eval(list).GetAsNumber(), 13);
  EXPECT_EQ(list.Position(), 0);
  EXPECT_TRUE(list.AtStart());
  list.GoToEnd();
  // From the end (position 4), the argument ending at index 3 is the whole expression, so skipping
  // it lands on index 0.
  ASSERT_TRUE(list.SkipArg());
  EXPECT_EQ(list.Position(), 0);
  list.SetPosition(3);
  // From position 3, the argument ending at index 2 is the negation over indices 1 and 2, so the
  // cursor lands on 1.
  ASSERT_TRUE(list.SkipArg());  // over -(3)
  EXPECT_EQ(list.Position(), 1);
  // With nothing to skip, SkipArg reports false rather than throwing.
  EXPECT_FALSE(List().SkipArg());
  TParsedTokenList empty;
  // Both an empty list and an operator missing its operands evaluate to #N/A instead of raising.
  EXPECT_EQ(eval(empty).GetAsError(), ErrNA);
  TParsedTokenList missing = List(Shared(kMinus));  // an operator without operands
  EXPECT_EQ(eval(missing).GetAsError(), ErrNA);
  TParsedTokenList noOperand = List(Shared(kNeg));
  noOperand.GoToEnd();
  noOperand.StepBack();
  // After stepping back over the lone negation, it has no operand left. The checked skip throws
  // where Evaluate would give #N/A.
  EXPECT_THROW(noOperand.CheckSkipArg(), EDudoZovCoreException);
}

TEST(ParsedTokenList, ForwardWalk) {
  TParsedTokenList list = List(NumToken(1), NumToken(2));
  // ResetForward starts NextToken at index 0. NextToken returns tokens in stored order and throws
  // once AtEnd is true.
  list.ResetForward();
  EXPECT_FALSE(list.AtEnd());
  EXPECT_EQ(static_cast<TNumToken*>(list.NextToken())->value, 1);
  EXPECT_EQ(static_cast<TNumToken*>(list.NextToken())->value, 2);
  EXPECT_TRUE(list.AtEnd());
  EXPECT_THROW(list.NextToken(), plat::Exception);
}

TEST(ParsedTokenList, ExceptionsOfAnOperandBecomeItsValue) {
  struct Case {
    std::function<TFormulaValue()> raise;
    int32_t expected;
  } cases[] = {
      {[]() -> TFormulaValue { DzvRaiseCoreError(0); }, ErrNA},
      {[]() -> TFormulaValue { throw plat::EOverflow("Floating point overflow"); }, ErrNum},
      {[]() -> TFormulaValue { throw plat::EZeroDivide("Floating point division by zero"); }, ErrNum},
      {[]() -> TFormulaValue { throw plat::EConvertError("'x' is not a valid floating point value"); }, ErrNum},
      {[]() -> TFormulaValue { throw plat::ERangeError("Range check error"); }, ErrNA},
  };
  for (const Case& c : cases) {
    Eval eval;
    // 5 - <raising operand>: the subtraction still runs and passes the error on.
    TParsedTokenList list = List(NumToken(5), MakeToken<TActionToken>(c.raise), Shared(kMinus));
    // Core and range errors become #N/A. Overflow, division by zero and failed number conversion
    // become #NUM!. The subtraction receives that error as its right operand.
    EXPECT_EQ(eval(list).GetAsError(), c.expected);
  }
  Eval eval;
  // An exception outside these families is not converted and reaches the caller unchanged.
  TParsedTokenList foreign = List(MakeToken<TActionToken>([]() -> TFormulaValue { throw std::runtime_error("x"); }));
  EXPECT_THROW(eval(foreign), std::runtime_error);
}

TEST(ParsedTokenList, DeepNestingGivesNotAvailableInsteadOfOverflowingTheStack) {
  std::vector<TTokenPtr> tokens;
  tokens.push_back(NumToken(1));
  // 100,000 chained negations exceed kMaxEvaluationDepth. Evaluation gives #N/A and the checked
  // skip throws, rather than recursing all the way down.
  for (int i = 0; i < 100000; ++i) tokens.push_back(Shared(kNeg));
  TParsedTokenList deep(std::move(tokens));
  Eval eval;
  EXPECT_EQ(eval(deep).GetAsError(), ErrNA);
  deep.GoToEnd();
  EXPECT_THROW(deep.CheckSkipArg(), EDudoZovCoreException);

  // Within the limit nothing changes.
  std::vector<TTokenPtr> shallow;
  shallow.push_back(NumToken(1));
  for (int i = 0; i < kMaxEvaluationDepth - 1; ++i) shallow.push_back(Shared(kNeg));
  TParsedTokenList ok(std::move(shallow));
  // kMaxEvaluationDepth - 1 negations of 1 give -1 when that count is odd and 1 when it is even.
  EXPECT_EQ(eval(ok).GetAsNumber(), (kMaxEvaluationDepth - 1) % 2 ? -1 : 1);
}

TEST(ParsedTokenList, NestedFormulaEvaluationsCountOnTheirThread) {
  // Each formula reads a "cell" whose formula reads the next one, 100,000 deep.
  Eval eval;
  // Each level evaluates its own one-token list, whose action evaluates the next level. The
  // nesting therefore spans separate list objects and is seen only by a per-thread count.
  std::function<TFormulaValue(int)> cell = [&cell, &eval](int n) -> TFormulaValue {
    if (n == 0) return TFormulaValue::FromDouble(7);
    TParsedTokenList f = List(MakeToken<TActionToken>([&cell, n] { return cell(n - 1); }));
    return eval(f);
  };
  // Run on a thread of its own, whose count starts at 0.
  TFormulaValue deep, shallow;
  // The deep chain fails with #N/A. The shallow one then runs on the same thread and still reaches
  // 7, so the count falls back after the failure.
  std::thread([&] {
    deep = cell(100000);
    shallow = cell(100);
  }).join();
  EXPECT_EQ(deep.GetAsError(), ErrNA);
  EXPECT_EQ(shallow.GetAsNumber(), 7);
}

TEST(ParsedTokenList, DeleteCurrentTokenKeepsJumpTargetsOnTheirTokens) {
  for (int32_t deleted : {0, 2, 4, 6}) {
    // Goto at 1 -> 5, choose at 3 -> 4, 5, 6, memory at 5 -> 6.
    TParsedTokenList list = List(NumToken(0), MakeToken<TAttrGotoToken>(5), NumToken(2),
                                 MakeToken<TAttrOptChooseToken>(std::vector<int32_t>{4, 5, 6}), NumToken(4),
                                 MakeToken<TSimpleMemToken>(0x26, 6), NumToken(6));
    // Records, for each jump field, the token it points at, or null when it points at the token
    // about to be deleted. Only number tokens are deleted, so the recorded field pointers stay
    // valid.
    std::vector<std::pair<int32_t*, TBaseParsedToken*>> before;  // target field, token it points at
    auto targets = [&list](auto visit) {
      for (int32_t i = 0; i < list.Count(); ++i) {
        TBaseParsedToken* t = list.GetToken(i);
        if (auto* g = dynamic_cast<TAttrGotoToken*>(t)) visit(g->JumpTo);
        if (auto* c = dynamic_cast<TAttrOptChooseToken*>(t))
          for (int32_t& j : c->Jumps) visit(j);
        if (auto* m = dynamic_cast<TSimpleMemToken*>(t)) visit(m->EndPosition);
      }
    };
    // For example, deleting index 2 must turn the goto's 5 into 4, the choose's 4, 5, 6 into 3, 4,
    // 5 and the memory token's 6 into 5. Each target then still names the same token.
    targets([&](int32_t& target) { before.emplace_back(&target, target == deleted ? nullptr : list.GetToken(target)); });
    list.SetPosition(deleted);
    list.DeleteCurrentToken();
    ASSERT_EQ(list.Count(), 6);
    for (const auto& [field, token] : before)
      if (token) {
        EXPECT_EQ(list.GetToken(*field), token) << "deleting " << deleted;
      }
  }
  TParsedTokenList list = List(NumToken(1));
  // Position 1 on a one-token list has no current token, so deletion throws and the count stays 1.
  list.SetPosition(1);
  EXPECT_THROW(list.DeleteCurrentToken(), EDudoZovCoreException);
  EXPECT_EQ(list.Count(), 1);
}

TEST(ParsedTokenList, OwnsOnlyItsTokensThatAreNotShared) {
  const int live = liveTokens;
  {
    TParsedTokenList list = List(NumToken(1), NumToken(2), Shared(kMinus));
    // Only the two number tokens count; the shared minus adds nothing.
    EXPECT_EQ(liveTokens, live + 2);
    // Clone makes two new number tokens but returns the very same shared operator pointer.
    auto copy = list.Clone(false, nullptr);
    EXPECT_EQ(liveTokens, live + 4);
    EXPECT_EQ(copy->GetToken(2), &kMinus);
    EXPECT_NE(copy->GetToken(0), list.GetToken(0));
    TNumToken::sameTokenCalls = 0;
    EXPECT_TRUE(list.SameTokens(copy.get()));
    // SameTokens calls SameToken once per pair of number tokens. Comparing a list with itself
    // makes no such call.
    EXPECT_EQ(TNumToken::sameTokenCalls, 2);
    TNumToken::sameTokenCalls = 0;
    EXPECT_TRUE(list.SameTokens(&list));
    EXPECT_EQ(TNumToken::sameTokenCalls, 0);
    static_cast<TNumToken*>(copy->GetToken(1))->value = 3;
    EXPECT_FALSE(list.SameTokens(copy.get()));
    EXPECT_FALSE(list.SameTokens(nullptr));
    TParsedTokenList shorter = List(NumToken(1), Shared(kNeg));
    EXPECT_FALSE(list.SameTokens(&shorter));
    list.TextLength = 9;
    // A clone starts with TextLength 0, whatever the source held.
    EXPECT_EQ(list.Clone(false, nullptr)->TextLength, 0);
  }
  // Leaving the block destroys the lists and every number token they created.
  EXPECT_EQ(liveTokens, live);
  TNumToken* kept = nullptr;
  {
    TParsedTokenList list = List(NumToken(1));
    kept = static_cast<TNumToken*>(list.GetToken(0));
    // Release empties the list without destroying its token. The token stays alive until it is
    // wrapped in a TTokenPtr again and reset.
    list.Release();
    EXPECT_TRUE(list.IsEmpty());
  }
  EXPECT_EQ(liveTokens, live + 1);
  TTokenPtr(kept).reset();
  EXPECT_EQ(liveTokens, live);
}

TEST(ParsedTokenList, SingleExpToken) {
  // Only a list whose sole token is a TExp_Token qualifies; such a list evaluates to #N/A.
  EXPECT_TRUE(List(MakeToken<TExp_Token>(0, 0)).IsSingleExpToken());
  EXPECT_FALSE(List(NumToken(1), MakeToken<TExp_Token>(0, 0)).IsSingleExpToken());
  EXPECT_FALSE(List(NumToken(1)).IsSingleExpToken());
  Eval eval;
  TParsedTokenList exp = List(MakeToken<TExp_Token>(0, 0));
  EXPECT_EQ(eval(exp).GetAsError(), ErrNA);
  // Attribute tokens pass on the value before them.
  TParsedTokenList attr = List(NumToken(4), MakeToken<TAttrGotoToken>(2), MakeToken<TSimpleMemToken>(0x26, 2));
  // The goto and the memory token both target index 2 and pass on the 4. Skipping from the end
  // covers all three tokens.
  EXPECT_EQ(eval(attr).GetAsNumber(), 4);
  attr.GoToEnd();
  EXPECT_TRUE(attr.SkipArg());
  EXPECT_EQ(attr.Position(), 0);
}

TEST(ParsedTokenList, ReferenceEdits) {
  Eval eval;
  eval.book.Set(1, 3, 2, TCellValue::FromNumber(42));
  TParsedTokenList list = List(MakeToken<TRefToken>(0x24, 2, 1, false, false));
  // Row 2 and column 1 are zero-based, naming B3. Set takes one-based sheet, row and column, so
  // (1, 3, 2) fills that cell.
  EXPECT_EQ(eval(list).GetAsNumber(), 42);  // B3
  EXPECT_EQ(eval.book.CellReads, 1);
  list.SetPosition(0);
  EXPECT_THROW(list.ReplaceWithOffsetCopy(1, 1, 2), EDudoZovCoreException);
  list.ReplaceWithRefError();
  // The token's id becomes 0x2A. Evaluating it gives #REF! without reading the cell, so CellReads
  // stays at 1.
  EXPECT_EQ(list.GetToken(0)->GetId(), 0x2A);
  EXPECT_EQ(eval(list).GetAsError(), ErrRef);
  EXPECT_EQ(eval.book.CellReads, 1);
  TParsedTokenList num = List(NumToken(1));
  num.SetPosition(0);
  // Offsetting in place needs a reference token; a number token throws.
  EXPECT_THROW(num.OffsetCurrentInPlace(1, 1, 2), EDudoZovCoreException);
}

TEST(ParsedToken, IdsAndSheetRanges) {
  // BaseTokenId folds 0x44 and 0x64 onto 0x24 and leaves other ids, even negative ones, unchanged.
  EXPECT_EQ(BaseTokenId(0x44), 0x24);
  EXPECT_EQ(BaseTokenId(0x64), 0x24);
  EXPECT_EQ(BaseTokenId(0x24), 0x24);
  EXPECT_EQ(BaseTokenId(0x19), 0x19);
  EXPECT_EQ(BaseTokenId(-3), -3);

  // A token on an external sheet: the base answers -1.
  struct TExternToken : TNumToken {
    TExternToken() : TNumToken(0) {}
    // Answering 1 makes GetSheetRange consult ExternSheets[1] of the book.
    int32_t GetExternSheet() const override { return 1; }
  } token;
  TTestWorkbook book, other({u"Data", u"More", u"Last"});
  book.ExternSheets[1] = {u"other.xlsx", u"More", u"Last"};
  plat::UString file;
  int32_t first = 0, last = 0;
  // With no linked book for that file, the range fails with #N/A, first becomes -1, and the book
  // records one unsupported entry naming the file.
  EXPECT_EQ(token.GetSheetRange(book, file, first, last), ErrNA);
  EXPECT_EQ(first, -1);
  ASSERT_EQ(book.Unsupported.size(), 1u);
  EXPECT_EQ(book.Unsupported[0], std::make_pair(4, plat::UString(u"other.xlsx")));
  book.Linked[u"other.xlsx"] = &other;
  // Once linked, More and Last are the second and third sheets of {Data, More, Last}. First and
  // last therefore become 2 and 3, and file holds the linked name.
  EXPECT_EQ(token.GetSheetRange(book, file, first, last), 255);
  EXPECT_EQ(file, u"other.xlsx");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  book.ExternSheets[1] = {u"", u"Sheet2", u"Sheet2"};
  // Sheet2 is found in the book itself, leaving file empty and first at 2.
  EXPECT_EQ(token.GetSheetRange(book, file, first, last), 255);
  EXPECT_EQ(file, u"");
  EXPECT_EQ(first, 2);
}

}  // namespace
