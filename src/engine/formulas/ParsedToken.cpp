#include "engine/formulas/ParsedToken.h"

#include <memory>
#include <typeinfo>

#include "engine/core/DzvMessages.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

void TTokenRelease::operator()(TBaseParsedToken* token) const {
  if (!token || token->IsShared()) return;
  if (token->InBlock())
    std::destroy_at(token);
  else
    delete token;
}

TFormulaValue TBaseParsedToken::EvaluateArgs(TWorkbookInfo&, std::span<const TSingleFormulaValue>) const {
  return TFormulaValue::FromError(ErrNA);
}

bool TBaseParsedToken::SkipArgs(TParsedTokenList& list) const {
  for (int32_t i = 0; i < ArgCount; ++i)
    if (!list.SkipArg()) return false;
  return true;
}

TFormulaValue TBaseParsedToken::EvaluateRef(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&) const {
  return TFormulaValue::FromError(ErrNA);
}

void TBaseParsedToken::RenameTable(const plat::UString&, const plat::UString&) {}

TTokenPtr TBaseParsedToken::CloneWithCache(TFunctionCache&) const { return CreateCopy(); }

TBaseParsedToken* TBaseParsedToken::ChangeTokenClass(int32_t, TFunctionCache*) { return this; }

bool TBaseParsedToken::SameClass(const TBaseParsedToken* other) const {
  return other && typeid(*other) == typeid(*this);
}

bool TBaseParsedToken::SameToken(const TBaseParsedToken* other) const { return SameClass(other); }

int32_t TBaseParsedToken::GetSheetRange(IFormulaWorkbook& workbook, plat::UString& fileName, int32_t& firstSheet,
                                        int32_t& lastSheet) const {
  bool isExternal = false;
  plat::UString firstName, lastName;
  fileName.clear();
  workbook.GetExternSheetInfo(GetExternSheet(), isExternal, fileName, firstName, lastName);
  ISheetLookup* book = &workbook;
  if (isExternal) {
    book = workbook.GetLinkedFile(fileName);
    if (!book) {
      workbook.AddUnsupportedFormula(4, fileName);
      firstSheet = lastSheet = -1;
      return ErrNA;
    }
  }
  firstSheet = book->GetSheetIndex(firstName, false);
  lastSheet = book->GetSheetIndex(lastName, false);
  return 255;
}

}  // namespace dzv
