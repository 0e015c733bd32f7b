#pragma once
// What the choice, lookup, criteria and database tests share: a result as
// a short text (arrays as {a,b;c,d}) and the cells of a small table.

#include <map>
#include <sstream>
#include <string>

#include "engine/core/DzvMessages.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {

inline std::string Utf8(const plat::UString& s) { return std::string(s.begin(), s.end()); }

inline std::string ElementText(const dzv::TSingleFormulaValue& e) {
  using K = dzv::TFormulaValueKind;
  switch (e.Kind) {
    case K::Error: return Utf8(dzv::FormulaErrorText(static_cast<int32_t>(e.Number)));
    case K::Boolean: return e.Number != 0 ? "TRUE" : "FALSE";
    case K::Number:
    case K::DateTime: {
      std::ostringstream s;
      s.precision(15);
      s << e.Number;
      return s.str();
    }
    case K::StringValue: return Utf8(e.Text);
    case K::Empty: return "<empty>";
    default: return "<kind " + std::to_string(static_cast<int>(e.Kind)) + ">";
  }
}

// Numbers with 15 digits, Booleans as TRUE and FALSE, errors by their text.
inline std::string ResultText(const dzv::TFormulaValue& v) {
  if (!v.IsArray() || (v.Array->size() == 1 && (*v.Array)[0].size() == 1)) return ElementText(v.GetSingleValue());
  std::string s = "{";
  for (size_t r = 0; r < v.Array->size(); ++r) {
    if (r > 0) s += ";";
    for (size_t c = 0; c < (*v.Array)[r].size(); ++c) s += (c > 0 ? "," : "") + ElementText((*v.Array)[r][c]);
  }
  return s + "}";
}

}  // namespace dzvtest

namespace dzvtest {

// The calculation workbook whose formula cells also answer their text when
// read as stored values (computed criteria of the database functions).
class TSelectionTestWorkbook : public TCalcTestWorkbook {
 public:
  using TCalcTestWorkbook::TCalcTestWorkbook;
  void SetFormula(const std::string& a1, const std::string& text, int32_t sheet = 1) {
    SetFormulaText(a1, text, sheet);
    formulas_[{sheet, CellOf(a1)}] = U16("=" + text);
  }
  dzv::TCellValue GetCellValueOnSheet(int32_t sheet, int32_t row, int32_t col, int32_t& formatIndex) override {
    formatIndex = 0;
    const auto f = formulas_.find({sheet, {row, col}});
    if (f != formulas_.end()) return dzv::TCellValue::FromFormula(dzv::TFormula::Create(f->second));
    dzv::TCellValue v;
    Table(sheet).GetValueAndXF(row - 1, col - 1, -1, v, formatIndex);
    return v;
  }

 private:
  std::map<std::pair<int32_t, std::pair<int32_t, int32_t>>, plat::UString> formulas_;
};

}  // namespace dzvtest
