/*
 * Implements the engine's workbook interface over public containers that tests fill and inspect
 * directly, so each query is a lookup in a map, set or vector. A cell read first honours the
 * data-table input cells held in the calc state, then evaluates any formula at that key afresh,
 * then falls back to stored values. Defined names, function names and add-in names are numbered
 * from 1 by their position in vectors. Extern-sheet entries are integer keys that several lookups
 * create on demand, so the order of calls fixes the numbers a test sees. CellReads and Unsupported
 * record what the engine asked for.
 */
#pragma once
// A small in-memory workbook for formula tests and benchmarks: sheets of
// stored cells, hidden rows and columns, defined and external names, linked
// workbooks, tables, and a log of what it was told.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/FormulaModule.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/FunctionCache.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/formulas/WorkbookInfo.h"

namespace dzvtest {

// Owns its names' token lists and shares its table definitions; workbooks in Linked are only
// pointed at and must outlive any evaluation that reaches them.
class TTestWorkbook : public dzv::IFormulaWorkbook {
 public:
  // Sheets are numbered from 1 in the order given.
  explicit TTestWorkbook(std::vector<plat::UString> sheetNames = {u"Sheet1", u"Sheet2"})
      : names_(std::move(sheetNames)) {}

  using Key = std::tuple<int32_t, int32_t, int32_t>;  // sheet, row, column (1-based)
  // std::map orders keys by sheet, then row, then column; GetRowCountOnSheet and RowCols rely on
  // that order to walk one sheet or one row.
  std::map<Key, dzv::TCellValue> Cells;
  // A listed row or column reads as zero size only for callers that pass hiddenAsZero.
  std::set<std::pair<int32_t, int32_t>> HiddenRows, HiddenCols;  // (sheet, index)
  // Pairs of kind and text passed to AddUnsupportedFormula, kept in call order.
  std::vector<std::pair<int32_t, plat::UString>> Unsupported;
  // Keyed by file name; the pointers are not owned.
  std::map<plat::UString, TTestWorkbook*> Linked;
  bool Dates1904 = false;
  // Extern sheet index -> file name, first and last sheet name.
  std::map<int32_t, std::tuple<plat::UString, plat::UString, plat::UString>> ExternSheets;
  // Counts every GetCellValueForCalc call, including reads answered by input cells or formulas;
  // GetStringFromCell does not count.
  int32_t CellReads = 0;

  struct Name {
    plat::UString Text;
    int32_t Scope = 0;  // 0 the workbook, else a sheet
    // AddName always sets this, possibly to an empty list; GetNameTokens hands out a raw pointer
    // to it, which stays valid while the name exists even if the vector reallocates.
    std::unique_ptr<dzv::TParsedTokenList> Tokens;
    // Function names give their text but no tokens, and FindNamedRange skips them.
    bool FunctionName = false;
  };
  std::vector<Name> Names;  // index 1 is Names[0]
  // (extern sheet, name index) -> what the entry answers.
  std::map<std::pair<int32_t, int32_t>, dzv::TExternNameTokens> ExternNames;
  std::set<plat::UString> UserDefinedFunctions;
  // Files the workbook refers to but that are not loaded.
  std::set<plat::UString> UnloadedLinks;
  struct Table {
    std::shared_ptr<dzv::ITableDefinition> Definition;
    // 1-based; FindTableSheet returns it and GetTableNameAtCell matches on it.
    int32_t Sheet = 1;
  };
  std::vector<Table> Tables;
  // Formula cells, evaluated whenever they are read.
  std::map<Key, std::unique_ptr<dzv::TParsedTokenList>> Formulas;
  // Data tables by master cell (sheet, row, column; 1-based).
  std::map<Key, dzv::TDataTableInfo> DataTables;

  // Handed out by reference, so the engine and a BIFF8 reader given &Cache share one cache.
  dzv::TFunctionCache Cache;
  bool AllowUndefinedNames = false;
  int32_t ReferenceStyle = 0;
  bool RaiseOnLongStrings = false;
  // Registered user-defined functions by name: 0 add-in, 1 internal.
  std::map<plat::UString, int32_t> UdfKinds;
  std::vector<std::pair<plat::UString, bool>> FunctionNames;  // name, future
  std::vector<plat::UString> AddInNames;                      // names of external-sheet entry 100

  // Replaces any formula already at that key; a stored value at the same key stays but is shadowed
  // on reads.
  void SetFormula(int32_t sheet, int32_t row, int32_t col, std::vector<dzv::TTokenPtr> tokens) {
    Formulas[{sheet, row, col}] = std::make_unique<dzv::TParsedTokenList>(std::move(tokens));
  }

  // Adds a defined name; returns its 1-based index.
  int32_t AddName(plat::UString text, std::vector<dzv::TTokenPtr> tokens, int32_t scope = 0) {
    // Duplicate texts are allowed; FindNamedRange returns the first match.
    Names.push_back(Name{std::move(text), scope, std::make_unique<dzv::TParsedTokenList>(std::move(tokens)), false});
    return static_cast<int32_t>(Names.size());
  }

  // Does not remove a formula at that key, which still wins on reads.
  void Set(int32_t sheet, int32_t row, int32_t col, dzv::TCellValue v) { Cells[{sheet, row, col}] = std::move(v); }

  // Exact comparison; the flag is ignored and unknown names give -1.
  int32_t GetSheetIndex(const plat::UString& name, bool) override {
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<int32_t>(i) + 1;
    return -1;
  }
  ISheetLookup* GetLinkedFile(const plat::UString& name) override {
    auto it = Linked.find(name);
    return it == Linked.end() ? nullptr : it->second;
  }
  // Throws std::out_of_range for an index outside 1 to GetSheetCount.
  plat::UString GetSheetName(int32_t index) override { return names_.at(static_cast<size_t>(index - 1)); }
  int32_t GetSheetCount() override { return static_cast<int32_t>(names_.size()); }
  bool GetDates1904() override { return Dates1904; }
  // Unknown entries raise instead of returning, so the outputs are written only on success; an
  // entry with an empty file name counts as local.
  void GetExternSheetInfo(int32_t externSheet, bool& isExternal, plat::UString& fileName, plat::UString& first,
                          plat::UString& last) override {
    // An entry the book lacks is refused as the workbook's references refuse it.
    const auto found = ExternSheets.find(externSheet);
    if (found == ExternSheets.end())
      dzv::DzvRaiseXlsError(31, {externSheet, plat::UString(u"Sheet Reference"), 0,
                                 static_cast<int32_t>(ExternSheets.size()) - 1});
    const auto& e = found->second;
    fileName = std::get<0>(e);
    first = std::get<1>(e);
    last = std::get<2>(e);
    isExternal = !fileName.empty();
  }
  // TWorkbookInfo takes a 0-based row and column while keys are 1-based, hence the -1s. A formula
  // that reads another formula cell re-enters this method, and each read counts.
  dzv::TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, dzv::TCalcFlags flags,
                                      dzv::TCalcState& state, int32_t) override {
    ++CellReads;
    auto is = [&](const dzv::TCalcInputCell& c) { return c.Sheet == sheet && c.Row == row && c.Col == col; };
    if (state.RowInputCell.IsSet() && is(state.RowInputCell)) return state.RowInputValue;
    if (state.ColInputCell.IsSet() && is(state.ColInputCell)) return state.ColInputValue;
    auto f = Formulas.find({sheet, row, col});
    if (f != Formulas.end()) {
      dzv::TWorkbookInfo info(this, sheet, row - 1, col - 1, 0, 0, 0, 0, false);
      return dzv::TCellValue::FromFormulaValue(f->second->Evaluate(info, flags, state));
    }
    auto it = Cells.find({sheet, row, col});
    // A cell with neither formula nor value reads as a default TCellValue.
    return it == Cells.end() ? dzv::TCellValue() : it->second;
  }
  void AddUnsupportedFormula(int32_t kind, const plat::UString& text) override { Unsupported.emplace_back(kind, text); }
  // Returns the row of the last stored cell on the sheet. With cells (1,3,2), (1,7,1) and (2,1,1),
  // lower_bound for sheet 1 lands on (2,1,1), one step back is (1,7,1), giving 7; a sheet with no
  // cells gives 0.
  int32_t GetRowCountOnSheet(int32_t sheet) override {
    auto it = Cells.lower_bound({sheet + 1, 0, 0});
    if (it == Cells.begin()) return 0;
    --it;
    return std::get<0>(it->first) == sheet ? std::get<1>(it->first) : 0;
  }
  // Visible rows report 255 and visible columns 2048.
  int32_t GetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) override {
    return hiddenAsZero && HiddenRows.count({sheet, row}) ? 0 : 255;
  }
  int32_t GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) override {
    return hiddenAsZero && HiddenCols.count({sheet, col}) ? 0 : 2048;
  }
  // Index counts stored cells in the row from 1: with columns 2, 5 and 9, index 2 gives 5 and
  // index 4 gives 0.
  int32_t GetColFromIndex(int32_t sheet, int32_t row, int32_t index) override {
    const std::vector<int32_t> cols = RowCols(sheet, row);
    return index >= 1 && index <= static_cast<int32_t>(cols.size()) ? cols[static_cast<size_t>(index - 1)] : 0;
  }
  // Gives the 1-based position the column has or would take among stored columns: with 2, 5 and 9,
  // column 5 gives 2 and column 6 gives 3; an empty row gives 0.
  int32_t GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) override {
    const std::vector<int32_t> cols = RowCols(sheet, row);
    if (cols.empty()) return 0;
    return static_cast<int32_t>(std::lower_bound(cols.begin(), cols.end(), col) - cols.begin()) + 1;
  }


  // An index outside 1 to Names.size() is marked Invalid instead of throwing; function names come
  // back with their text and no tokens.
  dzv::TNameTokens GetNameTokens(int32_t index) override {
    dzv::TNameTokens r;
    if (index < 1 || index > static_cast<int32_t>(Names.size())) {
      r.Invalid = true;
      return r;
    }
    Name& n = Names[static_cast<size_t>(index - 1)];
    r.FunctionName = n.FunctionName;
    r.Text = n.Text;
    if (!n.FunctionName) r.Tokens = n.Tokens.get();
    return r;
  }
  // A missing pair comes back with Invalid set; found entries are returned by value.
  dzv::TExternNameTokens GetExternNameTokens(int32_t externSheet, int32_t index) override {
    auto it = ExternNames.find({externSheet, index});
    if (it != ExternNames.end()) return it->second;
    dzv::TExternNameTokens r;
    r.Invalid = true;
    return r;
  }
  // Scope must match exactly, so a sheet-scoped name is not found with scope 0; the result is
  // 1-based or -1.
  int32_t FindNamedRange(const plat::UString& name, int32_t scope) override {
    for (size_t i = 0; i < Names.size(); ++i)
      if (!Names[i].FunctionName && Names[i].Scope == scope && dzv::StrEquals(Names[i].Text, name, 3))
        return static_cast<int32_t>(i) + 1;
    return -1;
  }
  // The name is evaluated as if placed at row and column 0 of the given sheet; a bad index throws
  // std::out_of_range.
  dzv::TFormulaValue EvaluateNamedRange(int32_t index, int32_t sheet, dzv::TCalcFlags flags,
                                        dzv::TCalcState& state) override {
    dzv::TWorkbookInfo info(this, sheet, 0, 0, 0, 0, 0, 0, false);
    return Names.at(static_cast<size_t>(index - 1)).Tokens->Evaluate(info, flags, state);
  }
  bool HasUserDefinedFunction(const plat::UString& name) override { return UserDefinedFunctions.count(name) > 0; }
  // Unloaded links count too, which lets GetExternSheetForSheets create entries for books that are
  // not loaded.
  bool IsLinkedFileName(const plat::UString& name) override { return Linked.count(name) || UnloadedLinks.count(name); }
  std::shared_ptr<dzv::ITableDefinition> GetTable(const plat::UString& name) override {
    const Table* t = FindTable(name);
    return t ? t->Definition : nullptr;
  }
  int32_t FindTableSheet(const plat::UString& name) override {
    const Table* t = FindTable(name);
    return t ? t->Sheet : -1;
  }
  // Row and column arrive 1-based and are turned to 0-based for HasRowCol; the first table in
  // vector order wins, and no match gives an empty string.
  plat::UString GetTableNameAtCell(int32_t sheet, int32_t row, int32_t col) override {
    for (const Table& t : Tables)
      if (t.Sheet == sheet && t.Definition->GetRange().HasRowCol(row - 1, col - 1)) return t.Definition->GetName();
    return plat::UString();
  }
  dzv::TDataTableInfo GetDataTableRange(int32_t sheet, int32_t row, int32_t col) override {
    auto it = DataTables.find({sheet, row, col});
    return it == DataTables.end() ? dzv::TDataTableInfo() : it->second;
  }
  // Reads stored values only: a formula cell gives an empty string.
  plat::UString GetStringFromCell(int32_t sheet, int32_t row, int32_t col) override {
    auto it = Cells.find({sheet, row, col});
    return it == Cells.end() ? plat::UString() : it->second.ToString();
  }

  dzv::TFunctionCache& GetFunctionCache() override { return Cache; }
  bool GetAllowUndefinedNames() override { return AllowUndefinedNames; }
  int32_t GetFormulaReferenceStyle() override { return ReferenceStyle; }
  bool GetRaiseOnLongStrings() override { return RaiseOnLongStrings; }
  // An unknown name is added with an empty token list, so repeated calls with one name give one
  // index.
  int32_t FindOrAddName(const plat::UString& name, int32_t scope) override {
    const int32_t found = FindNamedRange(name, scope);
    return found >= 0 ? found : AddName(name, {}, scope);
  }
  int32_t GetDefinedNameCount() override { return static_cast<int32_t>(Names.size()); }
  // Keeps the first count names: with five names, 2 leaves names 1 and 2; a negative count or one
  // at or past the size changes nothing.
  void DeleteDefinedNamesFrom(int32_t count) override {
    if (count >= 0 && static_cast<size_t>(count) < Names.size()) Names.resize(static_cast<size_t>(count));
  }
  // The map is scanned in key order and the first match sets registered to the stored spelling; -1
  // means no match.
  int32_t GetUserDefinedFunction(const plat::UString& name, plat::UString& registered) override {
    for (const auto& [n, kind] : UdfKinds)
      if (dzv::StrEquals(n, name, 5)) {
        registered = n;
        return kind;
      }
    return -1;
  }
  // Never fails: an unknown name is appended and its new 1-based index returned, while a known
  // name keeps its first future flag.
  int32_t FindFunctionName(const plat::UString& name, bool future) override {
    for (size_t i = 0; i < FunctionNames.size(); ++i)
      if (dzv::StrEquals(FunctionNames[i].first, name, 5)) return static_cast<int32_t>(i) + 1;
    FunctionNames.emplace_back(name, future);
    return static_cast<int32_t>(FunctionNames.size());
  }
  // Every add-in lands in extern-sheet entry 100; a name seen before gets its earlier 1-based
  // index.
  void AddAddInFunctionRef(const plat::UString& name, int32_t& externSheet, int32_t& index) override {
    externSheet = 100;
    auto it = std::find(AddInNames.begin(), AddInNames.end(), name);
    if (it == AddInNames.end()) it = AddInNames.insert(AddInNames.end(), name);
    index = static_cast<int32_t>(it - AddInNames.begin()) + 1;
  }
  // Splits the text into book and sheet range, taking "first:last" or one sheet as both. A local
  // range needs both sheets to exist. An exact match of book, first and last reuses its entry. A
  // new entry for another book needs noExternalRefs off and a loaded or unloaded link.
  int32_t GetExternSheetForSheets(const plat::UString& sheets, bool, bool, bool noExternalRefs) override {
    plat::UString book, range;
    dzv::SplitBookAndSheets(sheets, book, range);
    const size_t colon = range.find(u':');
    const plat::UString first = range.substr(0, colon);
    const plat::UString last = colon == plat::UString::npos ? first : range.substr(colon + 1);
    if (book.empty() && (GetSheetIndex(first, false) <= 0 || GetSheetIndex(last, false) <= 0)) return -1;
    for (const auto& [index, entry] : ExternSheets)
      if (std::get<0>(entry) == book && std::get<1>(entry) == first && std::get<2>(entry) == last) return index;
    if (!book.empty() && (noExternalRefs || !IsLinkedFileName(book))) return -1;
    // New keys are the largest key plus one, or 0 in an empty map: with entries 0 to 3, "Sheet2:My
    // Sheet" becomes 4.
    const int32_t index = ExternSheets.empty() ? 0 : ExternSheets.rbegin()->first + 1;
    ExternSheets[index] = {book, first, last};
    return index;
  }
  // The text is tried first as a local sheet name, which also sets sheet; otherwise it must be a
  // linked file and is passed on wrapped in square brackets, leaving sheet at -1.
  int32_t GetExternSheetForFile(const plat::UString& text, bool loading, bool macroSheet, bool noExternalRefs,
                                bool& isLocal, int32_t& sheet) override {
    sheet = GetSheetIndex(text, false);
    isLocal = sheet > 0;
    if (isLocal) return GetExternSheetForSheets(text, loading, macroSheet, noExternalRefs);
    if (!IsLinkedFileName(text)) return -1;
    return GetExternSheetForSheets(u"[" + text + u"]", loading, macroSheet, noExternalRefs);
  }
  // Only entries of the given extern sheet are searched; the result is the name index from the
  // key, or -1.
  int32_t GetExternNameIndex(int32_t externSheet, const plat::UString& name) override {
    for (const auto& [key, entry] : ExternNames)
      if (key.first == externSheet && dzv::StrEquals(entry.NameText, name, 5)) return key.second;
    return -1;
  }
  // Sheet 0xFFFF maps straight to entry 99 with no lookup; other sheets get or create the local
  // entry for their name, and an unknown sheet throws from GetSheetName.
  int32_t GetExternSheetForSheet(int32_t sheet) override {
    if (sheet == 0xFFFF) return 99;
    return GetExternSheetForSheets(GetSheetName(sheet), false, false, false);
  }

 private:
  // The first table in vector order whose name matches wins.
  const Table* FindTable(const plat::UString& name) const {
    for (const Table& t : Tables)
      if (dzv::StrEquals(t.Definition->GetName(), name, 3)) return &t;
    return nullptr;
  }
  // Starts at column 0 of the row in the ordered map and stops at the first key of another row,
  // giving ascending columns with stored values; formula-only cells are not included.
  std::vector<int32_t> RowCols(int32_t sheet, int32_t row) const {
    std::vector<int32_t> cols;
    for (auto it = Cells.lower_bound({sheet, row, 0}); it != Cells.end() && std::get<0>(it->first) == sheet &&
                                                        std::get<1>(it->first) == row;
         ++it)
      cols.push_back(std::get<2>(it->first));
    return cols;
  }
  std::vector<plat::UString> names_;
};

}  // namespace dzvtest
