#include "engine/formulas/DataTokens.h"

#include <unordered_map>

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
  // Formulas repeat their short text constants ("", ",", ">"): the value of
  // one is made once per thread and shared, as the copies of a value share
  // their elements (an element is changed in a copy made first).
  constexpr size_t kSharedLength = 16, kSharedTexts = 512;
  if (text.size() > kSharedLength) return TFormulaValue::FromString(std::move(text));
  thread_local std::unordered_map<plat::UString, TFormulaValue> made;
  if (auto it = made.find(text); it != made.end()) return it->second;
  TFormulaValue value = TFormulaValue::FromString(text);
  if (made.size() < kSharedTexts) made.emplace(std::move(text), value);
  return value;
}

}  // namespace

TStrDataToken::TStrDataToken(plat::UString text, bool check, const plat::UString& formulaText)
    : TDataToken(CheckedText(std::move(text), check, formulaText)) {}

}  // namespace dzv
