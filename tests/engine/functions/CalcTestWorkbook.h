#pragma once
// The calculation tests' workbook: the formula tests' in-memory workbook
// whose cells live in one cell table per sheet, with hidden rows, the
// iteration settings, an aggregate cache, a lookup cache, the list of
// unsupported formulas, a count of cell reads, and a way to evaluate a
// formula text at a cell.

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/DzvFont.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/WorkbookApi.h"
#include "engine/formulas/AggregateCache.h"
#include "../formulas/FormulaTestWorkbook.h"
#include "engine/formulas/LookupCache.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/UnsupportedFormula.h"

namespace dzvtest {

// "B12" -> row 12, column 2.
inline std::pair<int32_t, int32_t> CellOf(const std::string& a1) {
  int32_t col = 0;
  size_t i = 0;
  for (; i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z'; ++i) col = col * 26 + (a1[i] - 'A' + 1);
  return {std::atoi(a1.c_str() + i), col};
}

inline plat::UString U16(const std::string& s) { return plat::UString(s.begin(), s.end()); }

// A result as the case tables write it: numbers with the given digits,
// error texts, "<array>", or the kind of anything else.
inline std::string ResultText(const dzv::TFormulaValue& v, int precision) {
  if (v.IsError()) {
    const plat::UString t = dzv::FormulaErrorText(v.GetAsError());
    return std::string(t.begin(), t.end());
  }
  if (v.IsNumber()) {
    std::ostringstream s;
    s.precision(precision);
    s << v.GetAsNumber();
    return s.str();
  }
  if (v.IsArray()) return "<array>";
  return "<kind " + std::to_string(static_cast<int>(v.GetValueKind())) + ">";
}

// The code of an error text ("#N/A" 42), #N/A for an unknown text.
inline int32_t FormulaErrorCodeOf(const std::string& text) {
  for (int32_t code : {0, 7, 15, 23, 29, 36, 42})
    if (U16(text) == dzv::FormulaErrorText(code)) return code;
  return dzv::ErrNA;
}

class TCalcFontWorkbook final : public dzv::IWorkbookApi {
 public:
  dzv::TDzvFont GetFont(int32_t) override { return dzv::TDzvFont::Init(); }
  int32_t AddFont(const dzv::TDzvFont&) override { return 0; }
};

class TCalcTestWorkbook : public TTestWorkbook, public dzv::ICellTableGlobals {
  // Before the tables, which release their strings when they go.
  TCalcFontWorkbook fonts_;
  dzv::TSST sst_;

 public:
  explicit TCalcTestWorkbook(std::vector<plat::UString> sheetNames = {u"Sheet1", u"Sheet2"})
      : TTestWorkbook(sheetNames) {
    for (size_t i = 0; i < sheetNames.size(); ++i)
      Tables.push_back(std::make_unique<dzv::TCellList>(this, false, nullptr, nullptr));
  }

  std::vector<std::unique_ptr<dzv::TCellList>> Tables;
  dzv::TAggregateCache Aggregates;
  dzv::TLookupCache* Lookup = nullptr;
  dzv::TFormulaCalcSettings Settings;
  bool Iterate = false;
  int32_t MaxIterations = 100;
  double MaxChange = 0.001;
  dzv::TUnsupportedFormulaList UnsupportedList;
  dzv::TCellAddress CurrentCell;
  int32_t LookupCacheSets = 0;

  dzv::TCellList& Table(int32_t sheet) { return *Tables.at(static_cast<size_t>(sheet - 1)); }

  std::unique_ptr<dzv::TParsedTokenList> Parse(const plat::UString& text, int32_t sheet = 1, int32_t requiredClass = 0) {
    dzv::TFormulaConvertTextToInternal parser(this, !text.empty() && text[0] == u'=' ? text : u"=" + text, sheet,
                                              requiredClass);
    parser.Parse();
    return parser.TakeParsedTokens();
  }
  // A formula cell, the text with or without its "=".
  void SetFormulaText(const std::string& a1, const std::string& text, int32_t sheet = 1) {
    const auto [row, col] = CellOf(a1);
    Table(sheet).SetCellFromTokens(row - 1, col - 1, Parse(U16(text), sheet), -1);
  }
  void SetValue(int32_t sheet, int32_t row, int32_t col, const dzv::TCellValue& value) {
    Table(sheet).SetCellValue(row - 1, col - 1, value, -1);
  }
  void SetCell(const std::string& a1, const dzv::TCellValue& value, int32_t sheet = 1) {
    const auto [row, col] = CellOf(a1);
    SetValue(sheet, row, col, value);
  }
  // The stored result of a formula cell, or the cell's value.
  dzv::TCellValue Result(const std::string& a1, int32_t sheet = 1) {
    const auto [row, col] = CellOf(a1);
    if (dzv::TFormulaRecord* f = Table(sheet).GetFormula(row - 1, col - 1))
      return dzv::TCellValue::FromSingleFormulaValue(f->CachedResult);
    dzv::TCellValue v;
    int32_t xf = 0;
    Table(sheet).GetValueAndXF(row - 1, col - 1, -1, v, xf);
    return v;
  }
  // Every sheet in order, as the workbook's forced recalculation does.
  void Recalc() {
    Settings.Iterate = Iterate;
    for (auto& t : Tables) t->FormulaCache().ResetCalcFlags();
    for (size_t i = 0; i < Tables.size(); ++i)
      Tables[i]->FormulaCache().Recalculate(Tables[i].get(), *this, static_cast<int32_t>(i) + 1, Settings);
  }
  // The value of a formula text evaluated as if in a cell (Z100 by default).
  dzv::TFormulaValue Eval(const std::string& text, const std::string& at = "Z100", bool arrayFormula = false,
                          int32_t sheet = 1) {
    const auto [row, col] = CellOf(at);
    auto list = Parse(U16(text), sheet, arrayFormula ? 2 : 0);
    dzv::TWorkbookInfo info(this, sheet, row - 1, col - 1, 0, 0, 0, 0, arrayFormula);
    dzv::TCalcState state;
    return list->Evaluate(info, dzv::EmptyCalcFlags(), state);
  }

  // The formula workbook over the tables.
  dzv::TCellValue GetCellValueForCalc(int32_t sheet, int32_t row, int32_t col, dzv::TCalcFlags flags,
                                      dzv::TCalcState& state, int32_t) override {
    ++CellReads;
    return Table(sheet).GetCellValueForCalc(sheet, row - 1, col - 1, state, flags, Settings);
  }
  double GetCellNumberForCalc(int32_t sheet, int32_t row, int32_t col, dzv::TCalcFlags flags, dzv::TCalcState& state,
                              int32_t& kind, int32_t& errorCode) override {
    ++CellReads;
    dzv::TCellValueKind k = dzv::TCellValueKind::Empty;
    const double n = Table(sheet).GetCellNumberForCalc(sheet, row - 1, col - 1, state, flags, Settings, k, errorCode);
    kind = k == dzv::TCellValueKind::DateTime ? 1 : static_cast<int32_t>(k);
    return n;
  }
  int32_t GetRowCountOnSheet(int32_t sheet) override { return Table(sheet).Count(); }
  int32_t GetColFromIndex(int32_t sheet, int32_t row, int32_t cellIndex) override {
    dzv::TCellList& t = Table(sheet);
    const dzv::TBaseRowColRecordList* list = row - 1 < t.Count() ? t.GetRow(row - 1) : nullptr;
    if (!list || cellIndex < 1 || cellIndex > list->Count()) return 0;
    return list->GetItem(cellIndex - 1).GetCol() + 1;
  }
  int32_t GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) override {
    dzv::TCellList& t = Table(sheet);
    const dzv::TBaseRowColRecordList* list = row - 1 < t.Count() ? t.GetRow(row - 1) : nullptr;
    if (!list || list->Count() == 0) return 0;
    int32_t index = 0;
    list->Find(col - 1, index);
    return index + 1;
  }
  plat::UString GetStringFromCell(int32_t sheet, int32_t row, int32_t col) override {
    dzv::TCellValue v;
    int32_t xf = 0;
    Table(sheet).GetValueAndXF(row - 1, col - 1, -1, v, xf);
    return v.ToString();
  }
  bool GetCalcIterate() override { return Iterate; }
  int32_t GetCalcMaxIterations() override { return MaxIterations; }
  double GetCalcMaxChange() override { return MaxChange; }
  dzv::TAggregateCache* GetAggregateCache() override { return &Aggregates; }
  dzv::TLookupCache* GetLookupCache() override { return Lookup; }
  void SetLookupCache(dzv::TLookupCache* cache) override {
    Lookup = cache;
    if (cache) ++LookupCacheSets;
  }
  void SetCurrentCalcCell(const plat::UString& sheetName, int32_t row, int32_t col) override {
    CurrentCell = dzv::TCellAddress::CreateSheet(sheetName, row, col, false, false);
  }
  bool HasUnsupportedFormulaList() override { return true; }
  void AddUnsupportedFormula(int32_t kind, const plat::UString& text) override {
    TTestWorkbook::AddUnsupportedFormula(kind, text);
    UnsupportedList.Add(std::make_unique<dzv::TUnsupportedFormula>(kind, CurrentCell, text, u"Book.xlsx"));
  }
  int32_t CountOfKind(int32_t kind) const {
    int32_t n = 0;
    for (int32_t i = 0; i < UnsupportedList.Count(); ++i) n += UnsupportedList[i].Kind == kind ? 1 : 0;
    return n;
  }

  // The cell tables' globals.
  dzv::IWorkbookApi* GetWorkbookApi() override { return &fonts_; }
  dzv::TSST& GetSST() override { return sst_; }
  bool GetDates1904() override { return Dates1904; }
  dzv::IFormulaWorkbook* GetFormulaWorkbook() override { return this; }
  dzv::IFormulaGlobals* GetFormulaGlobals() override { return nullptr; }
};

}  // namespace dzvtest
