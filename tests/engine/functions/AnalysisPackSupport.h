#pragma once
// A workbook whose formulas call the analysis functions, and their results
// as the case tables write them.

#include <cstdio>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"

namespace dzvtest {

class TAnalysisBook {
 public:
  TAnalysisBook() { Book.NewFile(1); }

  // A formula's result: numbers with 15 significant digits, texts in
  // quotes, TRUE and FALSE, error texts.
  std::string Text(const std::string& formula) { return ResultOf(Value(formula)); }
  dzv::TCellValue Value(const std::string& formula) {
    const std::string text = "=" + formula;
    return Book.EvaluateFormula(plat::UString(text.begin(), text.end()), true);
  }
  double Number(const std::string& formula) {
    const dzv::TCellValue v = Value(formula);
    return v.IsNumber() || v.IsDateTime() ? v.Number : -1e308;
  }
  void Set(int32_t row, int32_t col, const dzv::TCellValue& value) { Book.SetCellValue(row, col, value, -1); }

  static std::string ResultOf(const dzv::TCellValue& v) {
    if (v.IsError()) {
      const plat::UString t = dzv::FormulaErrorText(v.GetAsError());
      return std::string(t.begin(), t.end());
    }
    if (v.IsBoolean()) return v.GetAsBoolean() ? "TRUE" : "FALSE";
    if (v.IsString()) {
      const plat::UString t = v.GetAsString();
      return "\"" + std::string(t.begin(), t.end()) + "\"";
    }
    if (v.IsNumber() || v.IsDateTime()) {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.15g", v.Number);
      return buffer;
    }
    return v.IsEmpty() ? "<empty>" : "<other>";
  }

  dzv::TDzvSpreadsheet Book;
};

}  // namespace dzvtest
