#pragma once
// What the external references and the defined names of the workbook
// globals ask of the workbook (its sheets, its formulas, its tables), and the
// formula-text view of both; the globals own one and hand it to each.

#include <cstdint>
#include <functional>

#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"

namespace dzv {

class TWorkbookGlobals;

class TGlobalsLinks final : public IReferencesOwner, public INameListOwner, public IFormulaGlobals {
 public:
  explicit TGlobalsLinks(TWorkbookGlobals* globals) : globals_(globals) {}

  // Set by the workbook: walks every formula of its sheets (cells,
  // conditional formats, validations, charts) except those of the sheets
  // being deleted, marking or renumbering the names they use. Unset, every
  // name counts as used.
  std::function<void(TCoreDeletedRanges&, int32_t, int32_t)> MarkWorkbookFormulas;
  // Set by the workbook: a table of one of its sheets is called name
  // (ignoring case). Unset, there is no table.
  std::function<bool(const plat::UString&)> FindTable;
  bool Recovery = false;
  plat::UString LoadedFileName;

  // IReferencesOwner.
  int32_t GetSheetCount() override;
  plat::UString GetSheetName(int32_t sheet) override;
  IFormulaNameList* GetDefinedNames() override;
  bool RecoveryMode() override { return Recovery; }
  plat::UString FileName() override { return LoadedFileName; }

  // INameListOwner.
  IAdjustReferences* GetReferences() override;
  bool HasTable(const plat::UString& name) override { return FindTable && FindTable(name); }
  void BuiltInNameChanged() override;
  void MarkReferencedNames(TCoreDeletedRanges& deleted, int32_t firstSheet, int32_t sheetCount) override;

  // IFormulaGlobals.
  IFormulaReferences& References() override;
  IFormulaNameList& Names() override;
  bool FindUserDefinedFunction(const plat::UString&, plat::UString&) override { return false; }

  // Called when a built-in name changed, to drop what was derived from it.
  std::function<void()> OnBuiltInNameChanged;

 private:
  TWorkbookGlobals* globals_;
};

}  // namespace dzv
