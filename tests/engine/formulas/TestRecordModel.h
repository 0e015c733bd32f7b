/*
 * Adapts the test workbook to the formula engine's record-model interfaces, so formula text and
 * BIFF8 formula bytes can be converted against it. TTestRecordModel implements four interfaces and
 * returns itself from References(), Names() and Globals(), so a converter that is handed it
 * reaches every lookup through one object. Name, sheet and formula lookups read the borrowed
 * TTestWorkbook, which must outlive the model. Data tables and the recovery flag are kept on the
 * model itself. Sheets, rows and columns arrive 0-based and are shifted by one to the workbook's
 * 1-based keys.
 */
#pragma once
// The record model's side of formula text and BIFF8 formula bytes, over the
// test workbook: its names, external sheets, formula cells and data tables.

#include <map>

#include "engine/core/CellAddress.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "FormulaTestWorkbook.h"
#include "engine/formulas/FunctionData.h"

namespace dzvtest {

// Function names of calls live among the defined names, as in a workbook.
class TRecordTestWorkbook : public TTestWorkbook {
 public:
  using TTestWorkbook::TTestWorkbook;
  // Returns a 1-based index. Only entries flagged as function names can match, so an ordinary
  // defined name with the same text is skipped. With no match the name is appended, and its index
  // is the new size: with three names, it gets index 4 and later lookups find it.
  int32_t FindFunctionName(const plat::UString& name, bool) override {
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i].FunctionName && dzv::StrEquals(Names[i].Text, name, 5)) return static_cast<int32_t>(i) + 1;
    Names.push_back(Name{name, 0, nullptr, true});
    return static_cast<int32_t>(Names.size());
  }
};

class TTestRecordModel final : public dzv::IFormulaGlobals,
                               public dzv::IFormulaReferences,
                               public dzv::IFormulaNameList,
                               public dzv::IFormulaCellList {
 public:
  explicit TTestRecordModel(TTestWorkbook& book) : book_(book) {}
  bool Recovery = false;
  // Master cells (0-based) of sheet 1.
  std::map<std::pair<int32_t, int32_t>, dzv::TFormulaDataTable> DataTables;

  dzv::IFormulaReferences& References() override { return *this; }
  dzv::IFormulaNameList& Names() override { return *this; }
  // Found when the workbook returns a non-negative index. The registered text is whatever the
  // workbook writes into the out parameter.
  bool FindUserDefinedFunction(const plat::UString& text, plat::UString& registered) override {
    return book_.GetUserDefinedFunction(text, registered) >= 0;
  }
  // The engine's sheet 0 is the workbook's sheet 1.
  plat::UString GetSheetName(int32_t sheet) override { return book_.GetSheetName(sheet + 1); }

  bool IsLocalSheet(int32_t externSheet) override {
    auto it = book_.ExternSheets.find(externSheet);
    // An entry with an empty file name is a sheet of this workbook. Unknown entries are not local.
    return it != book_.ExternSheets.end() && std::get<0>(it->second).empty();
  }
  // Reads from one of three lists. A negative externSheet selects the workbook's names by 0-based
  // index. The value 100 selects the add-in names. Any other value selects the external names,
  // keyed by (externSheet, index + 1). Each path raises error 31 on a miss instead of returning
  // empty text.
  plat::UString GetNameText(int32_t externSheet, int32_t index, bool) override {
    if (externSheet < 0) {
      if (index < 0 || index >= Count()) dzv::DzvRaiseXlsError(31);
      return book_.Names[static_cast<size_t>(index)].Text;
    }
    if (externSheet == 100) {
      if (index < 0 || index >= static_cast<int32_t>(book_.AddInNames.size())) dzv::DzvRaiseXlsError(31);
      return book_.AddInNames[static_cast<size_t>(index)];
    }
    auto it = book_.ExternNames.find({externSheet, index + 1});
    if (it == book_.ExternNames.end()) dzv::DzvRaiseXlsError(31);
    return it->second.NameText;
  }
  plat::UString GetSheetRefText(int32_t externSheet, bool, bool, bool xlsx) override {
    auto it = book_.ExternSheets.find(externSheet);
    // An unknown entry prints as an error value, and the value differs between xlsx and xls
    // output.
    if (it == book_.ExternSheets.end()) return xlsx ? plat::UString(u"#N/A") : plat::UString(u"#REF!");
    const auto& [file, first, last] = it->second;
    plat::UString text = file.empty() ? plat::UString() : u"[" + file + u"]";
    // The first:last form is used only when the entry spans more than one sheet.
    text += first == last ? first : first + u":" + last;
    // The text stays bare only for a local entry whose sheet names QuoteSheetName leaves
    // unchanged. Any external entry, such as "[Other.xls]Data", is wrapped as
    // "'[Other.xls]Data'!", with each apostrophe doubled.
    if (file.empty() && dzv::QuoteSheetName(first) == first && dzv::QuoteSheetName(last) == last) return text + u"!";
    plat::UString quoted = u"'";
    for (char16_t c : text) quoted += c == u'\'' ? plat::UString(u"''") : plat::UString(1, c);
    return quoted + u"'!";
  }
  plat::UString GetBookPrefix(int32_t externSheet, bool) override {
    auto it = book_.ExternSheets.find(externSheet);
    // Local and unknown entries have no book prefix.
    if (it == book_.ExternSheets.end() || std::get<0>(it->second).empty()) return plat::UString();
    return std::get<0>(it->second) + u"!";
  }
  bool EntryHasSheet(int32_t externSheet) override { return book_.ExternSheets.count(externSheet) > 0; }
  void GetSheetNames(int32_t externSheet, plat::UString& file, plat::UString& first, plat::UString& last) override {
    // Unknown entries raise before the workbook is asked. The external flag the workbook fills in
    // is discarded.
    if (!book_.ExternSheets.count(externSheet)) dzv::DzvRaiseXlsError(31);
    bool external = false;
    book_.GetExternSheetInfo(externSheet, external, file, first, last);
  }

  int32_t Count() override { return static_cast<int32_t>(book_.Names.size()); }
  // Uses at(), so an out-of-range index throws instead of reading past the list.
  plat::UString GetName(int32_t index) override { return book_.Names.at(static_cast<size_t>(index)).Text; }
  bool IsMacroFunction(int32_t index) override { return book_.Names.at(static_cast<size_t>(index)).FunctionName; }
  // Scope is stored 1-based, with 0 used for names added without a sheet, so Scope 1 gives sheet 0
  // and Scope 0 gives -1.
  int32_t GetNameSheet(int32_t index) override { return book_.Names.at(static_cast<size_t>(index)).Scope - 1; }
  bool RecoveryMode() override { return Recovery; }
  plat::UString FileName() override { return u"book.xls"; }

  dzv::IFormulaGlobals* Globals() override { return this; }
  const dzv::TParsedTokenList* GetMasterFormula(int32_t row, int32_t col) override {
    // Only sheet 1 is searched. Row 0 and column 0 become the key (1, 1, 1). Returns nullptr when
    // there is no formula.
    auto it = book_.Formulas.find({1, row + 1, col + 1});
    return it == book_.Formulas.end() ? nullptr : it->second.get();
  }
  bool GetDataTable(int32_t row, int32_t col, dzv::TFormulaDataTable& table) override {
    // Keys are the 0-based row and column exactly as passed. The table is copied into the out
    // parameter only on a hit.
    auto it = DataTables.find({row, col});
    if (it == DataTables.end()) return false;
    table = it->second;
    return true;
  }

 private:
  // Held by reference, so the workbook must outlive the model.
  TTestWorkbook& book_;
};

}  // namespace dzvtest
