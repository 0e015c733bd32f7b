/*
 * Tests how a function cache shares parsed formula tokens: function tokens keyed by function,
 * token id and argument count, their class-changed copies, array constants and space tokens. A
 * token created with a cache is registered in it, so the Sum helper asks the cache first and
 * builds a token only on a miss. Building a second token for a key the cache already holds throws.
 * Token list clones either keep the source's cached tokens or rebuild them in the target cache.
 * ArrayDataToken is checked for copy-on-evaluate and for equality by contents.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/core/MicroCollections.h"
#include "engine/formulas/Aggregates.h"
#include "engine/formulas/ArrayDataToken.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/FunctionTable.h"
#include "engine/formulas/FunctionToken.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TestTokens.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// A function evaluator of the tests: the sum of its arguments.
class TTestSumToken final : public TBaseFunctionToken {
 public:
  using TBaseFunctionToken::TBaseFunctionToken;
  // The copy is made with no cache, so it is registered nowhere.
  TTokenPtr CreateCopy() const override {
    return MakeToken<TTestSumToken>(ArgCount, Id, TFunctionTokenSource::Create(FunctionData, nullptr));
  }
  // Evaluates each argument in turn from the list and adds them as numbers.
  TFormulaValue Evaluate(TParsedTokenList& list, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                         const TBaseAggregate*) const override {
    double sum = 0;
    for (int32_t i = 0; i < ArgCount; ++i) sum += list.EvalArg(info, flags, state).GetAsNumber();
    return TFormulaValue::FromDouble(sum);
  }
};

// What the token list builder does: the cache's token, or a new one made in it.
TBaseFunctionToken* Sum(TFunctionCache& cache, int32_t tokenId, int32_t argCount) {
  // The SUM row supplies the function id the cache keys on.
  const TCellFunctionData* sum = TXlsFunction::FindFunctionByName(u"SUM");
  if (TBaseFunctionToken* found = cache.TryGetFunctionToken(sum->Id, tokenId, argCount)) return found;
  // Creating the token with the cache registers it there, and release stops the unique pointer
  // from freeing it.
  return static_cast<TBaseFunctionToken*>(
      MakeToken<TTestSumToken>(argCount, tokenId, TFunctionTokenSource::Create(sum, &cache)).release());
}

TEST(FunctionCache, SharesOneTokenPerFunctionIdentifierAndArgumentCount) {
  TFunctionCache cache;
  TBaseFunctionToken* a = Sum(cache, 0x42, 2);
  // The same id and argument count give back the first token, while a different count makes a
  // second entry.
  EXPECT_EQ(Sum(cache, 0x42, 2), a);
  TBaseFunctionToken* three = Sum(cache, 0x42, 3);
  EXPECT_NE(three, a);
  EXPECT_EQ(cache.FunctionTokenCount(), 2);
  EXPECT_TRUE(a->IsShared() && a->IsCached());
  // A second token for a key already held is refused with an exception and is not counted.
  EXPECT_THROW(MakeToken<TTestSumToken>(2, 0x42, TFunctionTokenSource::Create(a->FunctionData, &cache)),
               plat::Exception);
  EXPECT_EQ(cache.FunctionTokenCount(), 2);

  // Changing the class yields a separate cached token with the new id. Asking again returns that
  // same token, and asking for the token's own id returns the token itself.
  TBaseParsedToken* reference = a->ChangeTokenClass(0x22, &cache);
  EXPECT_NE(reference, a);
  EXPECT_EQ(reference->GetId(), 0x22);
  EXPECT_EQ(a->GetId(), 0x42);
  EXPECT_EQ(a->ChangeTokenClass(0x22, &cache), reference);
  EXPECT_EQ(a->ChangeTokenClass(0x42, &cache), a);
  // SUM's function id is 4, so the class-changed token is found under it with id 0x22.
  EXPECT_EQ(cache.TryGetFunctionToken(4, 0x22, 2), reference);
  // SameToken is false for another argument count or another id.
  EXPECT_TRUE(a->SameToken(Sum(cache, 0x42, 2)));
  EXPECT_FALSE(a->SameToken(three));
  EXPECT_FALSE(a->SameToken(reference));
  // AsFunctionToken passes function tokens through and returns null for other tokens, such as a
  // number.
  EXPECT_EQ(AsFunctionToken(reference), reference);
  TNumToken num(1);
  EXPECT_EQ(AsFunctionToken(&num), nullptr);
}

TEST(FunctionCache, CloningIntoAnotherWorkbookFillsOnlyItsCache) {
  TFunctionCache first, second;
  auto data = FormulaArrayCreate(1, 2);
  (*data)[0][0] = TSingleFormulaValue::FromNumber(1);
  (*data)[0][1] = TSingleFormulaValue::FromNumber(2);
  auto array = std::make_unique<TArrayDataToken>(0x60, data);
  TArrayDataToken* constant = array.get();
  // The constant is registered in first before any cloning, giving one array token.
  first.AddArrayToken(std::move(array));

  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TNumToken>(1));
  tokens.push_back(MakeToken<TNumToken>(2));
  tokens.push_back(TTokenPtr(Sum(first, 0x42, 2)));
  tokens.push_back(TTokenPtr(constant));
  tokens.push_back(TTokenPtr(first.GetSpaceToken(0, 1, false)));
  TParsedTokenList list(std::move(tokens));

  // Cloning into the same cache reuses the function token but clones the array constant. Each
  // clone of a constant is registered, so first now holds two array tokens.
  auto same = list.Clone(true, &first);
  EXPECT_EQ(same->GetToken(2), list.GetToken(2));
  EXPECT_EQ(first.FunctionTokenCount(), 1);
  EXPECT_EQ(first.ArrayTokenCount(), 2);  // every clone of a constant is registered

  // Cloning into another cache leaves first untouched and gives second its own function, array and
  // space tokens, while the lists still compare equal token by token.
  auto copy = list.Clone(true, &second);
  EXPECT_EQ(first.FunctionTokenCount(), 1);
  EXPECT_EQ(first.ArrayTokenCount(), 2);
  EXPECT_EQ(second.FunctionTokenCount(), 1);
  EXPECT_EQ(second.ArrayTokenCount(), 1);
  EXPECT_EQ(copy->GetToken(2), second.TryGetFunctionToken(4, 0x42, 2));
  EXPECT_NE(copy->GetToken(2), list.GetToken(2));
  EXPECT_NE(copy->GetToken(3), constant);
  EXPECT_TRUE(copy->GetToken(3)->SameToken(constant));
  EXPECT_EQ(copy->GetToken(4), second.GetSpaceToken(0, 1, false));
  EXPECT_TRUE(list.SameTokens(copy.get()));
  // A plain clone shares the cached tokens of its source.
  auto plain = list.Clone(false, nullptr);
  EXPECT_EQ(plain->GetToken(2), list.GetToken(2));
  EXPECT_EQ(plain->GetToken(3), constant);
}

TEST(FunctionCache, SpaceTokens) {
  TFunctionCache cache;
  // Space tokens are cached per argument triple and carry id 0x19. The first argument must lie
  // from 0 to 6, and the second must be at most 255.
  TAttrSpaceToken* t = cache.GetSpaceToken(6, 255, true);
  EXPECT_EQ(cache.GetSpaceToken(6, 255, true), t);
  EXPECT_NE(cache.GetSpaceToken(6, 255, false), t);
  EXPECT_EQ(t->GetId(), 0x19);
  EXPECT_TRUE(t->SameToken(cache.GetSpaceToken(6, 255, true)));
  EXPECT_FALSE(t->SameToken(cache.GetSpaceToken(6, 254, true)));
  EXPECT_THROW(cache.GetSpaceToken(7, 0, false), EArgumentOutOfRangeException);
  EXPECT_THROW(cache.GetSpaceToken(0, 256, false), EArgumentOutOfRangeException);
  EXPECT_THROW(cache.GetSpaceToken(-1, 0, false), EArgumentOutOfRangeException);
}

TEST(ArrayDataToken, EvaluatesToACopyAndChangesClassThroughTheCache) {
  TFunctionCache cache;
  TTestWorkbook book;
  TWorkbookInfo info(&book, 1, 0, 0, 0, 0, 0, 0, false);
  TCalcState state;
  auto data = FormulaArrayCreate(2, 1);
  (*data)[0][0] = TSingleFormulaValue::FromNumber(1);
  (*data)[1][0] = TSingleFormulaValue::FromString(u"x");
  auto owned = std::make_unique<TArrayDataToken>(0x40, data);
  TArrayDataToken* token = owned.get();
  cache.AddArrayToken(std::move(owned));
  TParsedTokenList dummy;
  // Evaluation returns a copy of the array, so writing 9 into the result leaves the token's data
  // at 1.
  TFormulaValue v = token->Evaluate(dummy, info, EmptyCalcFlags(), state, &ArrayAggregateAll());
  ASSERT_TRUE(v.IsArray());
  v.SetElement(0, 0, TSingleFormulaValue::FromNumber(9));
  EXPECT_EQ((*token->Data)[0][0].Number, 1);

  // As with function tokens, a class change makes a new array token registered in the cache,
  // raising the count to 2. The original id gives back the token itself.
  TBaseParsedToken* arrayClass = token->ChangeTokenClass(0x60, &cache);
  EXPECT_NE(arrayClass, token);
  EXPECT_EQ(arrayClass->GetId(), 0x60);
  EXPECT_EQ(token->GetId(), 0x40);
  EXPECT_EQ(cache.ArrayTokenCount(), 2);
  EXPECT_EQ(token->ChangeTokenClass(0x40, &cache), token);

  TArrayDataToken empty(0x40, FormulaArrayCreate(0, 0));
  // A 0x0 array, or no data at all, evaluates to a value error.
  EXPECT_EQ(empty.Evaluate(dummy, info, EmptyCalcFlags(), state, nullptr).GetAsError(), ErrValue);
  TArrayDataToken none(0x40, nullptr);
  EXPECT_EQ(none.Evaluate(dummy, info, EmptyCalcFlags(), state, nullptr).GetAsError(), ErrValue);
  auto other = FormulaArrayCreate(2, 1);
  (*other)[0][0] = TSingleFormulaValue::FromNumber(1);
  (*other)[1][0] = TSingleFormulaValue::FromString(u"y");
  const TArrayDataToken different(0x40, other);
  // Array tokens compare by contents regardless of id: the same data under 0x20 is equal, while
  // one changed element is not.
  EXPECT_FALSE(token->SameToken(&different));
  const TArrayDataToken equal(0x20, data);
  EXPECT_TRUE(token->SameToken(&equal));
}

}  // namespace
