#include <gtest/gtest.h>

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
