#include "engine/formulas/DataTokens.h"

#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"

namespace dzv {

TFormulaValue TDataToken::Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                                   const TBaseAggregate*) const {
  return Value;
}

TFormulaValue TDataToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&) const {
  return Value.IsError() ? Value : TFormulaValue::FromError(ErrNA);
}

bool TDataToken::SameToken(const TBaseParsedToken* other) const {
  return SameClass(other) && static_cast<const TDataToken*>(other)->Value.Equals(Value);
}

namespace {

TFormulaValue CheckedText(plat::UString text, bool check, const plat::UString& formulaText) {
  if (check && static_cast<int32_t>(text.size()) > DzvConsts::MaxFormulaStringLen)
    DzvRaiseCoreError(166, {TVarRec(text), TVarRec(formulaText)});
  return TFormulaValue::FromString(std::move(text));
}

}  // namespace

TStrDataToken::TStrDataToken(plat::UString text, bool check, const plat::UString& formulaText)
    : TDataToken(CheckedText(std::move(text), check, formulaText)) {}

}  // namespace dzv
