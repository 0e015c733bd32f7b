/*
 * A test workbook that owns TReferences and a TNameRecordList. Both call back into it for the
 * sheet count and names, and the formula code asks it for names, references and tables. Cell
 * formulas are kept in a multimap keyed by sheet. InsertSheet and DeleteSheet update the sheet
 * names, the cells, the references and the names in a fixed order. The free helpers wrap a single
 * 3-D reference, 3-D area or name token in a token list.
 */
#pragma once
// A small workbook for the reference and name tests: sheet names, the
// references and defined names wired to it, and cell formulas kept by sheet.

#include <map>
#include <string>
#include <memory>
#include <vector>

#include "engine/biff8/DeletedRanges.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/References.h"
#include "engine/formulas/AreaTokens.h"
#include "engine/formulas/NameTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "platform/rtl/UString.h"

namespace dzv::biff8test {

class TNameTestBook final : public IReferencesOwner, public INameListOwner, public IFormulaGlobals {
 public:
  explicit TNameTestBook(std::vector<plat::UString> sheets) : Sheets(std::move(sheets)) {}

  std::vector<plat::UString> Sheets;
  // Refs and NameList are declared after Sheets, so they are built after it with this book as
  // their owner.
  TReferences Refs{this};
  TNameRecordList NameList{this};
  struct TCellFormula {
    int32_t Row = 0, Col = 0;
    std::unique_ptr<TParsedTokenList> Tokens;
  };
  // Cell formulas by 0-based sheet.
  std::multimap<int32_t, TCellFormula> Cells;
  void AddCell(int32_t sheet, std::unique_ptr<TParsedTokenList> tokens, int32_t row = 0, int32_t col = 0) {
    Cells.emplace(sheet, TCellFormula{row, col, std::move(tokens)});
  }
  std::vector<plat::UString> Tables;
  int32_t BuiltInChanges = 0;

  // IReferencesOwner, INameListOwner and IFormulaGlobals.
  int32_t GetSheetCount() override { return static_cast<int32_t>(Sheets.size()); }
  // at() throws std::out_of_range for a sheet outside the list.
  plat::UString GetSheetName(int32_t sheet) override { return Sheets.at(static_cast<size_t>(sheet)); }
  IFormulaNameList* GetDefinedNames() override { return &NameList; }
  IAdjustReferences* GetReferences() override { return &Refs; }
  bool HasTable(const plat::UString& name) override {
    for (const auto& t : Tables)
      if (t == name) return true;
    return false;
  }
  void BuiltInNameChanged() override { ++BuiltInChanges; }
  // Only formulas on sheets outside first to first+count-1 mark names. With first=1, count=1 and
  // cells on sheets 0, 1 and 2, the cells of sheets 0 and 2 are scanned.
  void MarkReferencedNames(TCoreDeletedRanges& deleted, int32_t first, int32_t count) override {
    for (auto& [sheet, cell] : Cells)
      if (sheet < first || sheet >= first + count)
        TTokenManipulator::MarkReferencedNames(*cell.Tokens, deleted);
  }
  IFormulaReferences& References() override { return Refs; }
  IFormulaNameList& Names() override { return NameList; }
  // No user-defined functions are known, so every lookup fails.
  bool FindUserDefinedFunction(const plat::UString&, plat::UString&) override { return false; }

  // The sheet operations as the workbook runs them.
  void InsertSheet(int32_t position, const plat::UString& name) {
    // Sheet names go in first, then later cells shift up, then the references and each name follow
    // the insert.
    Sheets.insert(Sheets.begin() + position, name);
    MoveCells(position, 1);
    Refs.InsertSheets(position, 1);
    for (int32_t i = 0; i < NameList.Count(); ++i) NameList.ArrangeInsertSheets(i, position, 1);
  }
  void DeleteSheet(int32_t position) {
    // Names are handled while the deleted sheet's cells are still in place, so MarkReferencedNames
    // can skip them by position. Only then are those cells erased and the later sheets moved down.
    NameList.DeleteSheets(position, 1);
    Cells.erase(position);
    MoveCells(position + 1, -1);
    // A count of -1 makes InsertSheets remove the sheet from the references.
    Refs.InsertSheets(position, -1);
    Sheets.erase(Sheets.begin() + position);
  }

  // Cells of sheets from position on move by delta.
  void MoveCells(int32_t position, int32_t delta) {
    // Multimap keys cannot change in place, so the cells are moved into a new map. With position 2
    // and delta -1, sheet 3's cells become sheet 2's.
    std::multimap<int32_t, TCellFormula> moved;
    for (auto& [sheet, cell] : Cells) moved.emplace(sheet >= position ? sheet + delta : sheet, std::move(cell));
    Cells = std::move(moved);
  }

  // The formula's text without its "=".
  plat::UString Text(const TParsedTokenList& tokens, bool xlsx = false) {
    plat::UString text = GetFormulaTextEx(tokens, 0, 0, 0, xlsx, -1, this, nullptr);
    // Only a leading "=" is cut, and an empty text is returned as is.
    return !text.empty() && text[0] == u'=' ? text.substr(1) : text;
  }
  // Returns the index the references give to the local range from sheet first to sheet last,
  // adding an entry when none exists yet.
  int32_t Xti(int32_t first, int32_t last) { return Refs.GetLocalExternSheetRange(GetSheetCount(), first, last); }
};

inline std::unique_ptr<TParsedTokenList> Tokens(std::vector<TTokenPtr> tokens) {
  return std::make_unique<TParsedTokenList>(std::move(tokens));
}
inline std::unique_ptr<TParsedTokenList> Ref3d(int32_t xti, int32_t row, int32_t col) {
  std::vector<TTokenPtr> t;
  t.push_back(MakeToken<TRef3dToken>(0x3A, xti, row, col, true, true));
  return Tokens(std::move(t));
}
inline std::unique_ptr<TParsedTokenList> Area3d(int32_t xti, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  std::vector<TTokenPtr> t;
  t.push_back(MakeToken<TArea3dToken>(0x3B, xti, r1, c1, r2, c2, true, true, true, true));
  return Tokens(std::move(t));
}
// A formula using the 1-based name index.
inline std::unique_ptr<TParsedTokenList> NameRef(int32_t nameIndex) {
  std::vector<TTokenPtr> t;
  t.push_back(MakeToken<TNameToken>(0x23, nameIndex));
  return Tokens(std::move(t));
}

}  // namespace dzv::biff8test
