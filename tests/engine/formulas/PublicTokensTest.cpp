/*
 * Checks that the public token classes reject bad constructor arguments with an
 * EDudoZovCoreException carrying a code and message. Also checks that TTokenList keeps an ordered
 * sequence of tokens with indexed insert and delete.
 */
#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/PublicTokens.h"

using namespace dzv;

namespace {

// Returns the code and message of the core exception that make throws, or {-1, empty} when
// construction succeeds.
template <typename F>
std::pair<int32_t, plat::UString> ErrorOf(F make) {
  try {
    make();
  } catch (const EDudoZovCoreException& e) {
    return {e.ErrorCode, e.Message()};
  }
  return {-1, u""};
}

TEST(PublicTokens, ConstructorsCheckTheirData) {
  EXPECT_EQ(TTokenFunction(u"SUM", 3).ArgumentCount, 3);
  EXPECT_EQ(ErrorOf([] { TTokenFunction(u"NOPE", 1); }).first, 24);
  // ArgumentCount must lie in 0 to 255; 256 fails with code 5 and a message quoting the range.
  EXPECT_EQ(ErrorOf([] { TTokenFunction(u"SUM", 256); }),
            std::make_pair(5, plat::UString(u"Invalid value for parameter \"ArgumentCount\": 256 is not on the range 0 - 255")));
  EXPECT_EQ(ErrorOf([] { TTokenFunction(u"", 1); }).second, u"The parameter \"FunctionName\" cannot be null.");
  EXPECT_EQ(ErrorOf([] {
              TTokenWhitespace(0, TTokenWhitespaceCharacter::Blank, TTokenWhitespacePosition::BeforeToken);
            }).second,
            u"Invalid value for parameter \"WhitespaceCount\": 0 is not on the range 1 - 2147483647");
  // A name beginning with a digit is rejected, while a dotted name with a sheet constructs without
  // error.
  EXPECT_EQ(ErrorOf([] { TTokenName(u"1abc", u"", u""); }).first, 172);
  EXPECT_EQ(ErrorOf([] { TTokenName(u"Tax.Rate", u"Sheet1", u""); }).first, -1);
  // A data token with a default value and a data array built from null both fail with the same
  // code.
  EXPECT_EQ(ErrorOf([] { TTokenData token{TFormulaValue()}; }).first, 169);
  EXPECT_EQ(ErrorOf([] { TTokenDataArray(nullptr); }).first, 169);
  EXPECT_EQ(ErrorOf([] { TTokenCellAddress(u"", TCellAddress()); }).second, u"The parameter \"Address\" cannot be null.");
  EXPECT_EQ(TTokenCellAddress(u"", TCellAddress::Create(2, 3)).Type, TTokenType::CellAddress);
}

TEST(PublicTokens, ListsOwnTheirTokens) {
  std::shared_ptr<ITokenList> list = TTokenList::Create();
  int32_t seen = 0;
  // A new list yields no tokens when iterated.
  for (const auto& t : *list) seen += t != nullptr;
  EXPECT_EQ(seen, 0);
  list->Add(std::make_unique<TTokenData>(TFormulaValue::FromDouble(1)));
  list->Add(std::make_unique<TTokenOperator>(TOperator::Add));
  // Inserting at 1 places the 2 between the 1 and the operator.
  list->Insert(1, std::make_unique<TTokenData>(TFormulaValue::FromDouble(2)));
  EXPECT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Get(2).Type, TTokenType::Operator);
  list->Delete(0);
  EXPECT_EQ(static_cast<const TTokenData&>(list->Get(0)).Value.GetAsNumber(), 2);
  // Indexes past Count throw for both Delete and Insert.
  EXPECT_THROW(list->Delete(5), plat::Exception);
  EXPECT_THROW(list->Insert(9, std::make_unique<TTokenParenthesis>()), plat::Exception);
  std::vector<TTokenType> types;
  for (const auto& t : *list) types.push_back(t->Type);
  EXPECT_EQ(types, (std::vector<TTokenType>{TTokenType::Data, TTokenType::Operator}));
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

}  // namespace
