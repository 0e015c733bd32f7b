#pragma once
// The calculation tests' workbook: the formula tests' in-memory workbook
// with formulas given as text, an aggregate cache, a lookup cache and the
// iteration settings, and a way to evaluate a formula text at a cell.

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/FormulaTestWorkbook.h"
#include "engine/formulas/LookupCache.h"
#include "engine/formulas/TextToTokens.h"

namespace dzvtest {

// "B12" -> row 12, column 2.
inline std::pair<int32_t, int32_t> CellOf(const std::string& a1) {
  int32_t col = 0;
  size_t i = 0;
  for (; i < a1.size() && a1[i] >= 'A' && a1[i] <= 'Z'; ++i) col = col * 26 + (a1[i] - 'A' + 1);
  return {std::atoi(a1.c_str() + i), col};
}

inline plat::UString U16(const std::string& s) { return plat::UString(s.begin(), s.end()); }

class TCalcTestWorkbook : public TTestWorkbook {
 public:
  dzv::TAggregateCache Aggregates;
  dzv::TLookupCache* Lookup = nullptr;
  bool Iterate = false;
  int32_t MaxIterations = 100;
  double MaxChange = 0.001;

  std::unique_ptr<dzv::TParsedTokenList> Parse(const plat::UString& text, int32_t sheet = 1, int32_t requiredClass = 0) {
    dzv::TFormulaConvertTextToInternal parser(this, !text.empty() && text[0] == u'=' ? text : u"=" + text, sheet,
                                              requiredClass);
    parser.Parse();
    return parser.TakeParsedTokens();
  }
  // A formula cell, the text without its "=".
  void SetFormulaText(const std::string& a1, const std::string& text, int32_t sheet = 1) {
    const auto [row, col] = CellOf(a1);
    Formulas[{sheet, row, col}] = Parse(U16(text), sheet);
  }
  void SetCell(const std::string& a1, dzv::TCellValue value, int32_t sheet = 1) {
    const auto [row, col] = CellOf(a1);
    Set(sheet, row, col, std::move(value));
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

  bool GetCalcIterate() override { return Iterate; }
  int32_t GetCalcMaxIterations() override { return MaxIterations; }
  double GetCalcMaxChange() override { return MaxChange; }
  dzv::TAggregateCache* GetAggregateCache() override { return &Aggregates; }
  dzv::TLookupCache* GetLookupCache() override { return Lookup; }
  void SetLookupCache(dzv::TLookupCache* cache) override { Lookup = cache; }
};

}  // namespace dzvtest
