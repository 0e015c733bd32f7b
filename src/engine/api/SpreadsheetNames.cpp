// What the formula parser and the calculation ask the workbook object about
// defined names and functions outside the built-in table: lookups by text
// and scope, the tokens of a name, the placeholder a formula that mentions
// an unknown name adds, the names of future and macro functions, and the
// add-in reference of a function no list knows.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/NameRecord.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

TNameTokens TDzvSpreadsheet::GetNameTokens(int32_t nameIndex) {
  TNameTokens result;
  TNameRecordList& names = model_->Globals->Names;
  if (nameIndex < 1 || nameIndex > names.Count()) {
    result.Invalid = true;
    return result;
  }
  TNameRecord* record = names[nameIndex - 1];
  if (record->IsMacroFunction()) {
    result.FunctionName = true;
    result.Text = record->GetName();
    return result;
  }
  result.Tokens = record->Formula.get();
  return result;
}

int32_t TDzvSpreadsheet::FindNamedRange(const plat::UString& name, int32_t sheetScope) {
  TNameRecordList& names = model_->Globals->Names;
  if (sheetScope < 0) return -1;
  const int32_t index = names.GetNameIndex(sheetScope - 1, name);
  return index < 0 ? -1 : index + 1;
}

int32_t TDzvSpreadsheet::FindOrAddName(const plat::UString& name, int32_t sheetScope) {
  if (sheetScope < 0 || sheetScope > model_->SheetCount()) sheetScope = 0;
  const int32_t found = FindNamedRange(name, sheetScope);
  if (found > 0) return found;
  // A name no definition gave: an empty formula, which evaluates to #NAME?.
  auto record = TNameRecord::CreateEmpty(name, sheetScope - 1);
  record->Formula = std::make_unique<TParsedTokenList>();
  bool added = false;
  return model_->Globals->Names.AddIfNew(record, added) + 1;
}

// The analysis pack, the workbook's own list and the process-wide one, by
// the name formulas use and then by the name files store.
int32_t TDzvSpreadsheet::GetUserDefinedFunction(const plat::UString& name, plat::UString& registeredName) {
  const TUserDefinedFunctionContainer* found = FindUserDefinedFunction(UserDefinedFunctions(), name, false);
  if (!found) found = FindUserDefinedFunction(UserDefinedFunctions(), name, true);
  if (!found || !found->Function) return -1;
  registeredName = found->Function->InternalName;
  return found->Location == 1 ? 1 : 0;
}

bool TDzvSpreadsheet::HasUserDefinedFunction(const plat::UString& name) {
  plat::UString registered;
  return GetUserDefinedFunction(name, registered) >= 0;
}

// A hidden macro function name ("_xlfn." names of functions newer than the
// file formats' table, functions of the workbook's own code).
int32_t TDzvSpreadsheet::FindFunctionName(const plat::UString& name, bool /*future*/) {
  return model_->Globals->Names.FindOrAddMacroFunction(name, true) + 1;
}

void TDzvSpreadsheet::AddAddInFunctionRef(const plat::UString& name, int32_t& externSheet, int32_t& nameIndex) {
  model_->Globals->References.AddAddInFunction(name, externSheet, nameIndex);
  ++nameIndex;
}

}  // namespace dzv
