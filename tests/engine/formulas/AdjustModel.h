/*
 * Adapts a TTestWorkbook to the reference and name adjusting interfaces. It converts between the
 * workbook's 1-based sheet indices and name scopes and the adjusters' 0-based sheets, where scope
 * -1 means workbook-wide. An extern sheet entry whose file part is empty counts as a local sheet,
 * and FindOrAddLocalSheet appends a new one when no single-sheet entry matches. Name calls read
 * and append to book_.Names directly, so a name index is always its position in that vector.
 * Marked and Deleted collect name indices while unused names are pruned, and DeletedBefore turns a
 * deletion set into a renumbering shift.
 */
#pragma once
// The adjusters' view of a test workbook: its external sheets, names and
// tables, and the names marked or deleted while unused names go.

#include <set>
#include <tuple>

#include "engine/core/StrUtils.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzvtest {

using dzv::IAdjustNames;
using dzv::IAdjustReferences;
using dzv::StrEquals;
using dzv::TCoreDeletedRanges;
using dzv::TParsedTokenList;

// The adjusters' view of the test workbook: sheets 0-based, names with
// scope -1 for the workbook.
class TAdjustModel final : public IAdjustReferences, public IAdjustNames, public TCoreDeletedRanges {
 public:
  // Only a reference is kept, so the workbook must outlive the model.
  explicit TAdjustModel(TTestWorkbook& book) : book_(book) {}
  // Reference fills Marked and IsReferenced reads it; Deleted is filled from outside and read by
  // IsDeleted and DeletedBefore.
  std::set<int32_t> Marked, Deleted;

  bool IsLocalSheet(int32_t externSheet) override {
    auto it = book_.ExternSheets.find(externSheet);
    // An index missing from ExternSheets is not local, and neither is an entry that names a file.
    return it != book_.ExternSheets.end() && std::get<0>(it->second).empty();
  }
  bool GetLocalSheets(int32_t externSheet, int32_t& first, int32_t& last) override {
    if (!IsLocalSheet(externSheet)) return false;
    const auto& [file, firstName, lastName] = book_.ExternSheets.at(externSheet);
    // GetSheetIndex is 1-based here, so subtracting 1 gives the 0-based sheet. A result below zero
    // makes the call return false, but first and last are still written.
    first = book_.GetSheetIndex(firstName, false) - 1;
    last = book_.GetSheetIndex(lastName, false) - 1;
    return first >= 0 && last >= 0;
  }
  int32_t FindOrAddLocalSheet(int32_t sheet) override {
    const plat::UString name = book_.GetSheetName(sheet + 1);
    for (const auto& [index, entry] : book_.ExternSheets)
      if (std::get<0>(entry).empty() && std::get<1>(entry) == name && std::get<2>(entry) == name) return index;
    // The new index is one past the largest key, so keys {0, 5} give 6 and gaps are never reused.
    const int32_t index = book_.ExternSheets.rbegin()->first + 1;
    book_.ExternSheets[index] = {u"", name, name};
    return index;
  }
  // Cross-workbook translation is refused: -1 for sheets and false for names.
  int32_t TranslateFrom(IAdjustReferences&, int32_t) override { return -1; }
  int32_t InvalidSheetEntry() override { return 999; }
  bool TranslateNameFrom(IAdjustReferences&, int32_t, int32_t, int32_t&, int32_t&) override { return false; }

  int32_t Count() override { return static_cast<int32_t>(book_.Names.size()); }
  plat::UString GetName(int32_t index) override { return book_.Names.at(static_cast<size_t>(index)).Text; }
  // Workbook scope 0 becomes -1, and sheet scope n becomes 0-based sheet n-1.
  int32_t GetScope(int32_t index) override { return book_.Names.at(static_cast<size_t>(index)).Scope - 1; }
  bool IsFunctionName(int32_t index) override { return book_.Names.at(static_cast<size_t>(index)).FunctionName; }
  TParsedTokenList* GetFormula(int32_t index) override {
    return book_.Names.at(static_cast<size_t>(index)).Tokens.get();
  }
  int32_t Find(const plat::UString& text, int32_t scope) override {
    for (size_t i = 0; i < book_.Names.size(); ++i)
      if (book_.Names[i].Scope == scope + 1 && StrEquals(book_.Names[i].Text, text, 3)) return static_cast<int32_t>(i);
    return -1;
  }
  void EnsureFunctionName(const plat::UString& text) override {
    // The name is added workbook-wide (scope 0) with no formula, and only when no workbook-wide
    // name of that text exists.
    if (Find(text, -1) < 0) book_.Names.push_back(TTestWorkbook::Name{text, 0, nullptr, true});
  }
  int32_t AddCopy(IAdjustNames& source, int32_t index, int32_t scope, int32_t, int32_t) override {
    TParsedTokenList* formula = source.GetFormula(index);
    // The formula is cloned so the copy owns its tokens, the scope goes back to 1-based, and the
    // last two arguments are ignored.
    book_.Names.push_back(TTestWorkbook::Name{source.GetName(index), scope + 1,
                                              formula ? formula->Clone(false, nullptr) : nullptr,
                                              source.IsFunctionName(index)});
    return Count() - 1;
  }

  IAdjustReferences& References() override { return *this; }
  IAdjustNames& Names() override { return *this; }
  bool HasTable(const plat::UString& name) override {
    for (const auto& t : book_.Tables)
      if (StrEquals(t.Definition->GetName(), name, 3)) return true;
    return false;
  }
  bool IsReferenced(int32_t index) override { return Marked.count(index) > 0; }
  void Reference(int32_t index) override { Marked.insert(index); }
  bool IsDeleted(int32_t index) override { return Deleted.count(index) > 0; }
  int32_t DeletedBefore(int32_t index) override {
    // Counts deleted indices below index. For example, Deleted {1, 4, 7} and index 5 give
    // lower_bound at 7 and a distance of 2.
    return static_cast<int32_t>(std::distance(Deleted.begin(), Deleted.lower_bound(index)));
  }

 private:
  TTestWorkbook& book_;
};

}  // namespace dzvtest
