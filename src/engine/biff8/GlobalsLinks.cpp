/*
 * Answers the questions that the reference table and the defined-name list ask of their owner by
 * forwarding them to the globals' bound sheets, names and references. Formula walking and
 * built-in-name notices are delegated to callbacks that the workbook may set.
 */
#include "engine/biff8/GlobalsLinks.h"

#include "engine/biff8/WorkbookGlobals.h"

namespace dzv {

int32_t TGlobalsLinks::GetSheetCount() { return globals_->BoundSheets.Count(); }

plat::UString TGlobalsLinks::GetSheetName(int32_t sheet) { return globals_->BoundSheets.Sheet(sheet)->GetName(); }

IFormulaNameList* TGlobalsLinks::GetDefinedNames() { return &globals_->Names; }

IAdjustReferences* TGlobalsLinks::GetReferences() { return &globals_->References; }

void TGlobalsLinks::BuiltInNameChanged() {
  // With no callback set, the notice is dropped.
  if (OnBuiltInNameChanged) OnBuiltInNameChanged();
}

void TGlobalsLinks::MarkReferencedNames(TCoreDeletedRanges& deleted, int32_t firstSheet, int32_t sheetCount) {
  // When the workbook's walker is set, the fallback below is skipped entirely.
  if (MarkWorkbookFormulas) return MarkWorkbookFormulas(deleted, firstSheet, sheetCount);
  // Without a workbook to ask, every name counts as used: none is removed,
  // so no formula needs renumbering.
  if (!deleted.Update)
    for (int32_t i = 0; i < globals_->Names.Count(); ++i) deleted.Reference(i);
}

// This is the same object that GetReferences returns, seen through the formula interface.
IFormulaReferences& TGlobalsLinks::References() { return globals_->References; }

IFormulaNameList& TGlobalsLinks::Names() { return globals_->Names; }

}  // namespace dzv
