/*
 * Builds and recognizes formulas kept as raw BIFF8 bytes. A TKeptToken is a constant data token
 * that also carries the bytes, so evaluation sees the constant while writers reach the bytes
 * through AsKeptBiff8Formula. MakeKeptBiff8Formula picks the constant class from the value's kind
 * and puts the token in a one-token list, the shape KeptBiff8FormulaOf recognizes.
 */
#include "engine/formulas/KeptBiff8Formula.h"

#include "engine/core/FormulaValue.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {
namespace {

// The constant class Base (number, text, Boolean or error) with the bytes.
template <class Base, class V>
class TKeptToken final : public Base, public TKeptBiff8Formula {
 public:
  TKeptToken(const TKeptBiff8Formula& bytes, V value) : Base(value), TKeptBiff8Formula(bytes), value_(value) {}
  // The copy keeps both the bytes and the value.
  TTokenPtr CreateCopy() const override { return TTokenPtr(new TKeptToken(*this, value_)); }
  bool SameToken(const TBaseParsedToken* other) const override {
    const TKeptBiff8Formula* kept = AsKeptBiff8Formula(other);
    // A plain constant of the same value does not match: the other token must also be kept, with
    // identical Expression and Extra bytes.
    return Base::SameToken(other) && kept && kept->Expression == Expression && kept->Extra == Extra;
  }

 private:
  // Stored so CreateCopy can rebuild Base from the same value.
  const V value_;
};

}  // namespace

const TKeptBiff8Formula* AsKeptBiff8Formula(const TBaseParsedToken* token) {
  return dynamic_cast<const TKeptBiff8Formula*>(token);
}

const TKeptBiff8Formula* KeptBiff8FormulaOf(const TParsedTokenList* tokens) {
  // The list must hold exactly one token; null or longer lists give null.
  return tokens && tokens->Count() == 1 ? AsKeptBiff8Formula(tokens->GetToken(0)) : nullptr;
}

std::unique_ptr<TParsedTokenList> MakeKeptBiff8Formula(const TKeptBiff8Formula& bytes,
                                                       const TSingleFormulaValue& value) {
  TTokenPtr token;
  switch (value.Kind) {
    case TFormulaValueKind::Number:
    // A date-time is kept as a number token.
    case TFormulaValueKind::DateTime: token.reset(new TKeptToken<TNumDataToken, double>(bytes, value.Number)); break;
    case TFormulaValueKind::Boolean: token.reset(new TKeptToken<TBoolDataToken, bool>(bytes, value.GetAsBoolean())); break;
    case TFormulaValueKind::Error: token.reset(new TKeptToken<TErrDataToken, int32_t>(bytes, value.GetAsError())); break;
    case TFormulaValueKind::StringValue:
      token.reset(new TKeptToken<TStrDataToken, plat::UString>(bytes, value.GetAsString()));
      break;
    // Any other kind becomes the empty text.
    default: token.reset(new TKeptToken<TStrDataToken, plat::UString>(bytes, plat::UString())); break;
  }
  std::vector<TTokenPtr> tokens;
  tokens.push_back(std::move(token));
  return std::make_unique<TParsedTokenList>(std::move(tokens));
}

}  // namespace dzv
