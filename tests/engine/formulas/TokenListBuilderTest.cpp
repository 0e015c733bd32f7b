#include <gtest/gtest.h>

#include <new>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionTokenFactory.h"
#include "engine/formulas/IndirectToken.h"
#include "engine/formulas/TestTokens.h"
#include "engine/formulas/TokenListBuilder.h"
#include "engine/formulas/TokenLists.h"

using namespace dzv;
using namespace dzvtest;

namespace {

TEST(TokenListBuilder, ListsOwnTheirTokensAndSharedOnesSurvive) {
  const int32_t before = liveTokens;
  TParsedTokenListBuilder builder;
  EXPECT_EQ(builder.ToTokenList()->Count(), 0);
  builder.Add(MakeToken<TNumToken>(1));
  builder.Add(MakeToken<TNumToken>(2));
  builder.Add(GetOperatorToken(0x03));
  EXPECT_EQ(liveTokens, before + 2);
  builder.Delete(2);  // the shared operator is removed, not freed
  EXPECT_EQ(builder.Count(), 2);
  builder.Add(GetOperatorToken(0x03));
  {
    // A view walks the builder's tokens without taking them.
    auto view = builder.PeekTokenList();
    TTestWorkbook book;
    TCalcState state;
    TWorkbookInfo info(&book, 1, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(view->List().Evaluate(info, EmptyCalcFlags(), state).GetAsNumber(), 3);
  }
  EXPECT_EQ(liveTokens, before + 2);
  std::unique_ptr<TParsedTokenList> list = builder.ToTokenList();
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(builder.Count(), 0);
  builder.Add(MakeToken<TNumToken>(5));  // filled again afterwards
  EXPECT_THROW(builder.GetToken(1), plat::Exception);
  list.reset();
  EXPECT_EQ(liveTokens, before + 1);
  builder.Clear();
  EXPECT_EQ(liveTokens, before);
  {
    TParsedTokenListBuilder dropped;
    dropped.Add(MakeToken<TNumToken>(1));
  }
  EXPECT_EQ(liveTokens, before);
}

// A token with a text that must come through the move into a list's
// block whole; copies count as live tokens and may be made to fail.
class TCountedTextToken final : public TBaseParsedToken {
 public:
  // Copies that succeed before one fails; negative: none fails.
  static inline int copiesBeforeFailure = -1;
  explicit TCountedTextToken(plat::UString t) : text(std::move(t)) { ++liveTokens; }
  TCountedTextToken(const TCountedTextToken& other) : TBaseParsedToken(other), text(other.text) {
    if (copiesBeforeFailure == 0) throw std::bad_alloc();
    if (copiesBeforeFailure > 0) --copiesBeforeFailure;
    ++liveTokens;
  }
  ~TCountedTextToken() override { --liveTokens; }
  plat::UString text;
  int32_t GetId() const override { return 0x17; }
  TTokenPtr CreateCopy() const override { return MakeToken<TCountedTextToken>(text); }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return TFormulaValue::FromString(text);
  }
};

plat::UString LongText(int i) { return u"a text longer than the short-string buffer " + plat::IntToStr(i); }

TEST(TokenListBuilder, MadeTokensLiveInTheBlockOfTheirList) {
  const int32_t before = liveTokens;
  auto list = std::make_unique<TParsedTokenList>();
  {
    TParsedTokenListBuilder builder;
    // More than the builder's inline scratch space holds.
    for (int i = 0; i < 100; ++i) builder.Add(builder.Make<TCountedTextToken>(LongText(i)));
    builder.Add(MakeToken<TNumToken>(7));
    builder.Add(GetOperatorToken(0x03));
    builder.Delete(0);  // a scratch token removed before the list is made
    EXPECT_EQ(liveTokens, before + 100);
    list = builder.ToTokenList();
    EXPECT_EQ(builder.Count(), 0);
  }
  ASSERT_EQ(list->Count(), 101);
  EXPECT_EQ(liveTokens, before + 100);
  for (int i = 0; i < 99; ++i) {
    const auto* t = dynamic_cast<const TCountedTextToken*>(list->GetToken(i));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->InBlock());
    EXPECT_EQ(t->text, LongText(i + 1));
  }
  EXPECT_FALSE(list->GetToken(99)->InBlock());
  EXPECT_EQ(list->GetToken(100), SharedToken(0x03));

  // Tokens of the block deleted and replaced, the list moved: each token
  // is released once.
  list->SetPosition(0);
  list->DeleteCurrentToken();
  EXPECT_EQ(liveTokens, before + 99);
  list->SetPosition(0);
  list->ReplaceWithRefError();
  EXPECT_EQ(liveTokens, before + 98);
  EXPECT_EQ(list->GetToken(0)->GetId(), 0x2A);
  TParsedTokenList moved(std::move(*list));
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(moved.Count(), 100);
  EXPECT_EQ(dynamic_cast<const TCountedTextToken*>(moved.GetToken(1))->text, LongText(3));
  list.reset();
  moved = TParsedTokenList();
  EXPECT_EQ(liveTokens, before);
}

// A list moved out of its block takes the block along; the block goes once
// the taker and the list at its start are both gone, in either order, and
// comes back whole to the list at its start.
TEST(TokenListBuilder, ABlockMovedOutIsFreedOnceBothOwnersAreGone) {
  const int32_t before = liveTokens;
  const auto made = [] {
    TParsedTokenListBuilder builder;
    for (int i = 0; i < 3; ++i) builder.Add(builder.Make<TCountedTextToken>(LongText(i)));
    return builder.ToTokenList();
  };
  const auto text = [](const TParsedTokenList& list, int32_t i) {
    return dynamic_cast<const TCountedTextToken*>(list.GetToken(i))->text;
  };
  {
    // The taker lets the tokens go first, then the list at the start goes.
    std::unique_ptr<TParsedTokenList> list = made();
    auto taker = std::make_unique<TParsedTokenList>(std::move(*list));
    EXPECT_EQ(text(*taker, 2), LongText(2));
    taker.reset();
    EXPECT_EQ(liveTokens, before);
    EXPECT_EQ(list->Count(), 0);
  }
  {
    // Moved out and back: the list at the start owns its block again.
    std::unique_ptr<TParsedTokenList> list = made();
    TParsedTokenList taker(std::move(*list));
    *list = std::move(taker);
    EXPECT_EQ(text(*list, 1), LongText(1));
    // Moved on twice, the list at the start deleted in between.
    TParsedTokenList first(std::move(*list));
    list.reset();
    TParsedTokenList second(std::move(first));
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(text(second, 0), LongText(0));
    EXPECT_EQ(liveTokens, before + 3);
  }
  EXPECT_EQ(liveTokens, before);
}

// A shared token of the tests, owned by the test, as a workbook's function
// tokens are owned by its cache.
class TSharedTextToken final : public TBaseParsedToken {
 public:
  explicit TSharedTextToken(plat::UString t) : text(std::move(t)) {}
  plat::UString text;
  int32_t GetId() const override { return 0x17; }
  bool IsShared() const override { return true; }
  TTokenPtr CreateCopy() const override { return TTokenPtr(const_cast<TSharedTextToken*>(this)); }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return TFormulaValue::FromString(text);
  }
};

plat::UString TextAt(const TParsedTokenList& list, int32_t i) {
  const TBaseParsedToken* t = list.GetToken(i);
  if (const auto* own = dynamic_cast<const TCountedTextToken*>(t)) return own->text;
  if (const auto* shared = dynamic_cast<const TSharedTextToken*>(t)) return shared->text;
  return t->GetId() == 0x2A ? u"#REF!" : u"?";
}

std::vector<plat::UString> TextsOf(const TParsedTokenList& list) {
  std::vector<plat::UString> texts;
  for (int32_t i = 0; i < list.Count(); ++i) texts.push_back(TextAt(list, i));
  return texts;
}

// Lists of block tokens and shared ones reach every token after edits,
// moves and deletes in either order, and release each token once.
TEST(TokenListBuilder, ListsOfBlockAndSharedTokensKeepTheirTokensThroughEdits) {
  struct TCase {
    const char* name;
    bool moveOut;      // the tokens taken by another list
    int32_t deleted;   // the token deleted first, -1: none
    int32_t replaced;  // the token then made #REF!, -1: none
    bool takerFirst;   // the taker goes before the list at the block's start
    std::vector<plat::UString> expected;
  };
  const plat::UString t0 = LongText(0), t1 = LongText(1), t2 = LongText(2);
  const TSharedTextToken shared(u"shared");
  const std::vector<TCase> cases = {
      {"untouched", false, -1, -1, false, {t0, u"shared", t1, t2}},
      {"replaced", false, -1, 2, false, {t0, u"shared", u"#REF!", t2}},
      {"shared token replaced", false, -1, 1, false, {t0, u"#REF!", t1, t2}},
      {"deleted", false, 0, -1, false, {u"shared", t1, t2}},
      {"deleted, then replaced", false, 1, 2, false, {t0, t1, u"#REF!"}},
      {"moved out, replaced, start goes first", true, -1, 0, false, {u"#REF!", u"shared", t1, t2}},
      {"moved out, replaced, taker goes first", true, -1, 3, true, {t0, u"shared", t1, u"#REF!"}},
      {"moved out, deleted, replaced", true, 2, 0, true, {u"#REF!", u"shared", t2}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = liveTokens;
    std::unique_ptr<TParsedTokenList> list;
    {
      TParsedTokenListBuilder builder;
      builder.Add(builder.Make<TCountedTextToken>(t0));
      builder.Add(TTokenPtr(const_cast<TSharedTextToken*>(&shared)));
      builder.Add(builder.Make<TCountedTextToken>(t1));
      builder.Add(builder.Make<TCountedTextToken>(t2));
      list = builder.ToTokenList();
    }
    std::unique_ptr<TParsedTokenList> taker;
    if (c.moveOut) taker = std::make_unique<TParsedTokenList>(std::move(*list));
    TParsedTokenList& edited = c.moveOut ? *taker : *list;
    if (c.deleted >= 0) {
      edited.SetPosition(c.deleted);
      edited.DeleteCurrentToken();
    }
    if (c.replaced >= 0) {
      edited.SetPosition(c.replaced);
      edited.ReplaceWithRefError();
    }
    EXPECT_EQ(TextsOf(edited), c.expected);
    if (c.moveOut) {
      // Moved on once more: the copy still reaches the tokens.
      TParsedTokenList again(std::move(*taker));
      EXPECT_EQ(TextsOf(again), c.expected);
      *taker = std::move(again);
    }
    if (c.takerFirst) taker.reset();
    list.reset();
    if (taker) {
      EXPECT_EQ(TextsOf(*taker), c.expected);
    }
    taker.reset();
    EXPECT_EQ(liveTokens, before);
  }
}

// A shared token's number goes with it: a list made later with another
// shared token (maybe at the same address, maybe under the same number)
// reaches that one.
TEST(TokenListBuilder, SharedTokensGiveTheirNumbersBack) {
  auto first = std::make_unique<TSharedTextToken>(u"first");
  const uint16_t number = first->SharedNumber();
  ASSERT_NE(number, 0);
  EXPECT_LT(number, 0x8000);
  EXPECT_EQ(first->SharedNumber(), number);
  EXPECT_EQ(TBaseParsedToken::BySharedNumber(number), first.get());
  first.reset();
  EXPECT_EQ(TBaseParsedToken::BySharedNumber(number), nullptr);
  auto second = std::make_unique<TSharedTextToken>(u"second");
  TParsedTokenListBuilder builder;
  builder.Add(builder.Make<TCountedTextToken>(LongText(0)));
  builder.Add(TTokenPtr(second.get()));
  auto list = builder.ToTokenList();
  EXPECT_EQ(list->GetToken(1), second.get());
  EXPECT_EQ(TextsOf(*list), (std::vector<plat::UString>{LongText(0), u"second"}));
  // A copy of a shared token is a token of its own, without the number.
  const TSharedTextToken copy(*second);
  EXPECT_NE(copy.SharedNumber(), second->SharedNumber());
}

// With every number taken, and in blocks too large for the entries, lists
// reach their tokens by pointers.
TEST(TokenListBuilder, ListsBeyondWhatEntriesReachStillHoldTheirTokens) {
  const int32_t before = liveTokens;
  {
    std::vector<std::unique_ptr<TSharedTextToken>> taken;
    for (int i = 0; i < 0x8000; ++i) {
      taken.push_back(std::make_unique<TSharedTextToken>(u"taken"));
      if (taken.back()->SharedNumber() == 0) break;
    }
    ASSERT_EQ(taken.back()->SharedNumber(), 0) << "numbers never ran out";
    TSharedTextToken& unnumbered = *taken.back();
    unnumbered.text = u"unnumbered";
    TParsedTokenListBuilder builder;
    builder.Add(builder.Make<TCountedTextToken>(LongText(0)));
    builder.Add(TTokenPtr(&unnumbered));
    builder.Add(TTokenPtr(taken.front().get()));
    auto list = builder.ToTokenList();
    EXPECT_EQ(TextsOf(*list), (std::vector<plat::UString>{LongText(0), u"unnumbered", u"taken"}));
    list->SetPosition(0);
    list->DeleteCurrentToken();
    EXPECT_EQ(TextsOf(*list), (std::vector<plat::UString>{u"unnumbered", u"taken"}));
    list.reset();
    taken.erase(taken.begin());
    // A number free again is given to the next shared token.
    EXPECT_NE(TSharedTextToken(u"next").SharedNumber(), 0);
  }
  // Tokens past what 16-bit entries reach in their block.
  for (int count : {5000, 12000}) {
    TParsedTokenListBuilder builder;
    for (int i = 0; i < count; ++i) builder.Add(builder.Make<TCountedTextToken>(LongText(i)));
    auto list = builder.ToTokenList();
    ASSERT_EQ(list->Count(), count);
    for (int i = 0; i < count; i += 997) EXPECT_EQ(TextAt(*list, i), LongText(i)) << count;
    EXPECT_EQ(TextAt(*list, count - 1), LongText(count - 1)) << count;
  }
  EXPECT_EQ(liveTokens, before);
}

TEST(TokenListBuilder, AFailedMoveIntoTheBlockLeavesTheBuilderAsItWas) {
  const int32_t before = liveTokens;
  TParsedTokenListBuilder builder;
  for (int i = 0; i < 3; ++i) builder.Add(builder.Make<TCountedTextToken>(LongText(i)));
  TCountedTextToken::copiesBeforeFailure = 1;  // the second move fails
  EXPECT_THROW(builder.ToTokenList(), std::bad_alloc);
  TCountedTextToken::copiesBeforeFailure = -1;
  EXPECT_EQ(builder.Count(), 3);
  EXPECT_EQ(liveTokens, before + 3);
  auto list = builder.ToTokenList();
  EXPECT_EQ(dynamic_cast<const TCountedTextToken*>(list->GetToken(2))->text, LongText(2));
  list.reset();
  EXPECT_EQ(liveTokens, before);
  {
    TParsedTokenListBuilder dropped;
    dropped.Add(dropped.Make<TCountedTextToken>(LongText(0)));
  }
  EXPECT_EQ(liveTokens, before);
}

TEST(TokenListBuilder, OperatorAndFunctionTokens) {
  EXPECT_EQ(GetOperatorToken(0x03).get(), SharedToken(0x03));
  EXPECT_EQ(GetOperatorToken(0x14).get(), SharedToken(0x14));
  const TTokenPtr unknown = GetOperatorToken(21);
  EXPECT_NE(dynamic_cast<const TUnsupportedToken*>(unknown.get()), nullptr);
  EXPECT_EQ(unknown->GetId(), 21);

  const TCellFunctionData& sum = TXlsFunction::GetFunctionById(4);
  RegisterFunctionTokenMaker(4, [](int32_t args, int32_t id, const TFunctionTokenSource& source) {
    return MakeToken<TTestSumToken>(args, id, source);
  });
  TFunctionCache cache;
  TBaseFunctionToken* a = GetFunctionToken(0x42, sum, 2, cache);
  EXPECT_NE(dynamic_cast<TTestSumToken*>(a), nullptr);
  EXPECT_EQ(GetFunctionToken(0x42, sum, 2, cache), a);
  EXPECT_NE(GetFunctionToken(0x42, sum, 3, cache), a);
  EXPECT_NE(GetFunctionToken(0x22, sum, 2, cache), a);
  UnregisterFunctionTokenMaker(4);

  // A fixed argument count: the call is built with it and found again.
  const TCellFunctionData& hyp = TXlsFunction::GetFunctionById(289);
  RegisterFunctionTokenMaker(
      289,
      [](int32_t args, int32_t id, const TFunctionTokenSource& source) {
        return MakeToken<TTestSumToken>(args, id, source);
      },
      4);
  TBaseFunctionToken* h = GetFunctionToken(0x42, hyp, 5, cache);
  EXPECT_EQ(h->ArgCount, 4);
  EXPECT_EQ(GetFunctionToken(0x42, hyp, 5, cache), h);
  UnregisterFunctionTokenMaker(289);

  EXPECT_NE(dynamic_cast<TIndirectToken*>(GetFunctionToken(0x42, TXlsFunction::GetFunctionById(148), 1, cache)),
            nullptr);
  // No evaluator: reported under its name, #N/A, the arguments passed over.
  TBaseFunctionToken* linest = GetFunctionToken(0x42, *TXlsFunction::FindFunctionByName(u"LINEST"), 2, cache);
  EXPECT_NE(dynamic_cast<TUnsupportedFunction*>(linest), nullptr);
  TTestWorkbook book;
  TCalcState state;
  TWorkbookInfo info(&book, 1, 0, 0, 0, 0, 0, 0, false);
  TParsedTokenList list(Tokens(Num(5), Num(1), Num(2), TTokenPtr(linest), Op(0x03)));
  EXPECT_EQ(list.Evaluate(info, EmptyCalcFlags(), state).GetAsError(), ErrNA);
  ASSERT_EQ(book.Unsupported.size(), 1u);
  EXPECT_EQ(book.Unsupported[0], std::make_pair(1, plat::UString(u"LINEST")));
}

}  // namespace
