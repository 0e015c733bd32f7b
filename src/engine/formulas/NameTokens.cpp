/*
 * Evaluates tokens that refer to names. TNameToken looks up a defined name of the workbook by
 * index, and TNameXToken looks up an external name through its ExternSheet. ResolveName either
 * returns a final value (an error, or a user-defined function's text) or hands back the name's
 * token list. EvaluateName then evaluates that list as a value or as a reference and restores its
 * cursor. The Evaluating flag stops a name from re-entering its own formula.
 */
#include "engine/formulas/NameTokens.h"

#include "engine/core/DzvMessages.h"
#include "engine/core/FlagScope.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/ValueShorthands.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzv {
namespace {

// The text of a user-defined function, or the unsupported report and #NAME?.
TFormulaValue FunctionNameValue(TWorkbookInfo& info, const plat::UString& text) {
  // A user-defined function's name evaluates to its own text.
  if (info.Xls()->HasUserDefinedFunction(text)) return TFormulaValue::FromString(text);
  ReportUnsupported(info, 1, text);
  return Error(ErrName);
}


}  // namespace

TBaseParsedToken* TNameToken::ChangeTokenClass(int32_t newId, TFunctionCache*) {
  // Only the id changes, in place; no new token is made and the cache is unused.
  Id = newId;
  return this;
}

bool TNameToken::SameToken(const TBaseParsedToken* other) const {
  if (!SameClass(other)) return false;
  const auto* o = static_cast<const TNameToken*>(other);
  // Tokens match only with the same name index and the same id.
  return o->NameIndex == NameIndex && o->Id == Id;
}

TFormulaValue TNameToken::ResolveName(TWorkbookInfo& info, TCalcFlags, TCalcState& state,
                                      TParsedTokenList*& tokens) const {
  tokens = nullptr;
  if (!info.Xls()) return Error(ErrNA);
  const TNameTokens n = info.Xls()->GetNameTokens(NameIndex);
  // A function name is resolved before the Invalid and empty-token checks.
  if (n.FunctionName) return FunctionNameValue(info, n.Text);
  if (n.Invalid) return Error(ErrNA);
  if (!n.Tokens || n.Tokens->IsEmpty()) return Error(ErrName);
  // The name argument of a user-defined function call must name a function.
  if (state.NoCache) return Error(ErrRef);
  tokens = n.Tokens;
  return TFormulaValue();
}

TFormulaValue TNameToken::EvaluateName(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                       const TBaseAggregate* aggregate, bool asReference) const {
  // Finding Evaluating set means this token was re-entered through its own name's formula. The
  // flag is cleared, the case is reported, and #NAME? is returned.
  if (Evaluating) {
    Evaluating = false;
    ReportUnsupported(info, 3, plat::UString());
    return Error(ErrName);
  }
  TFlagScope scope(Evaluating);
  TParsedTokenList* tokens = nullptr;
  TFormulaValue value = ResolveName(info, flags, state, tokens);
  // Without tokens the resolved value is final.
  if (!tokens) return value;
  // The list may be walked already further up (a name used inside its own
  // formula): its cursor is given back.
  const int32_t position = tokens->Position();
  // asReference selects the reference result; otherwise the value goes through the caller's
  // aggregate.
  value = asReference ? tokens->EvaluateRef(info, flags, state)
                      : tokens->EvaluateWithAggregate(info, flags, state, aggregate);
  tokens->SetPosition(position);
  return value;
}

TFormulaValue TNameToken::Evaluate(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                   const TBaseAggregate* aggregate) const {
  return EvaluateName(info, flags, state, aggregate, false);
}

TFormulaValue TNameToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo& info, TCalcFlags flags,
                                      TCalcState& state) const {
  return EvaluateName(info, flags, state, nullptr, true);
}

bool TNameXToken::SameToken(const TBaseParsedToken* other) const {
  // Also requires the same ExternSheet. The static_cast relies on TNameToken::SameToken having
  // checked the class.
  return TNameToken::SameToken(other) && static_cast<const TNameXToken*>(other)->ExternSheet == ExternSheet;
}

TFormulaValue TNameXToken::ResolveName(TWorkbookInfo& info, TCalcFlags flags, TCalcState& state,
                                       TParsedTokenList*& tokens) const {
  tokens = nullptr;
  IFormulaWorkbook* xls = info.Xls();
  if (!xls) return Error(ErrNA);
  const TExternNameTokens e = xls->GetExternNameTokens(ExternSheet, NameIndex);
  if (e.Invalid) return Error(ErrNA);
  // An extern name without text carries its own tokens.
  if (e.NameText.empty()) {
    if (!e.Tokens || e.Tokens->IsEmpty()) return Error(ErrName);
    tokens = e.Tokens;
    return TFormulaValue();
  }
  // In the own workbook, a text that exists as a defined name at workbook or sheet scope is
  // reported and gives #REF!; any other text is taken as a function name.
  if (e.OwnWorkbook) {
    if (xls->FindNamedRange(e.NameText, 0) >= 0 || xls->FindNamedRange(e.NameText, info.SheetIndex) >= 0) {
      ReportUnsupported(info, 1, e.NameText);
      return Error(ErrRef);
    }
    return FunctionNameValue(info, e.NameText);
  }
  if (auto* linked = dynamic_cast<IFormulaWorkbook*>(xls->GetLinkedFile(e.FileName))) {
    const int32_t index = linked->FindNamedRange(e.NameText, e.SheetScope);
    if (index < 0) return Error(ErrRef);
    // A workbook-scoped name (SheetScope 0) is evaluated with sheet 1.
    return linked->EvaluateNamedRange(index, e.SheetScope > 0 ? e.SheetScope : 1, flags, state);
  }
  // A file name the workbook knows, but that yields no formula workbook, gives #REF!; an unknown
  // file is reported and gives #NAME?.
  if (xls->IsLinkedFileName(e.FileName)) return Error(ErrRef);
  ReportUnsupported(info, 4, e.FileName);
  return Error(ErrName);
}

// Null for tokens not derived from TNameToken, including TNameXToken's base checks.
const TNameToken* AsNameToken(const TBaseParsedToken* token) { return dynamic_cast<const TNameToken*>(token); }

}  // namespace dzv
