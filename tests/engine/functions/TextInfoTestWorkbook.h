#pragma once
// The text and information function tests' workbook: the calculation test
// workbook with stored column widths, cell format facts (alignment, locked)
// and a file name, whose stored values keep their formulas; and the text
// that a result shows in the tests' tables.

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/functions/CalcTestWorkbook.h"
#include "engine/functions/TextAndInfoFunctions.h"
#include "platform/rtl/UString.h"

namespace dzvtest {

class TTextInfoWorkbook : public TCalcTestWorkbook {
 public:
  using TCalcTestWorkbook::TCalcTestWorkbook;

  std::map<std::pair<int32_t, int32_t>, int32_t> ColWidths;  // (sheet, column) -> 1/256 characters
  std::map<int32_t, int32_t> Alignments;                      // format index -> alignment code
  std::map<int32_t, bool> Locked;                             // format index -> locked
  std::map<std::pair<int32_t, int32_t>, int32_t> CellFormats;  // (row, column) on sheet 1 -> format index
  plat::UString FileName;

  dzv::TCellValue GetCellValueOnSheet(int32_t sheet, int32_t row, int32_t col, int32_t& formatIndex) override {
    dzv::TCellValue v;
    formatIndex = 0;
    Table(sheet).GetValueAndXF(row - 1, col - 1, -1, v, formatIndex);
    auto it = CellFormats.find({row, col});
    if (sheet == 1 && it != CellFormats.end()) formatIndex = it->second;
    return v;
  }
  int32_t GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) override {
    auto it = ColWidths.find({sheet, col});
    if (it == ColWidths.end()) return TCalcTestWorkbook::GetColWidth(sheet, col, hiddenAsZero);
    return hiddenAsZero && HiddenCols.count({sheet, col}) ? 0 : it->second;
  }
  int32_t GetFormatHAlignment(int32_t formatIndex) override {
    auto it = Alignments.find(formatIndex);
    return it == Alignments.end() ? 0 : it->second;
  }
  bool GetFormatLocked(int32_t formatIndex) override {
    auto it = Locked.find(formatIndex);
    return it == Locked.end() || it->second;
  }
  plat::UString GetActiveFileName() override { return FileName; }

  // The value of a formula text (UTF-8) evaluated as if in a cell.
  dzv::TFormulaValue Eval(const std::string& text, const std::string& at = "Z100", bool arrayFormula = false,
                          int32_t sheet = 1) {
    const auto [row, col] = CellOf(at);
    auto list = Parse(plat::FromUtf8(text), sheet, arrayFormula ? 2 : 0);
    dzv::TWorkbookInfo info(this, sheet, row - 1, col - 1, 0, 0, 0, 0, arrayFormula);
    dzv::TCalcState state;
    return list->Evaluate(info, dzv::EmptyCalcFlags(), state);
  }
  // A text cell, the text given as UTF-8.
  void SetText(const std::string& a1, const std::string& utf8, int32_t sheet = 1) {
    SetCell(a1, dzv::TCellValue::FromString(plat::FromUtf8(utf8)), sheet);
  }
  void SetNumber(const std::string& a1, double x, int32_t sheet = 1) {
    SetCell(a1, dzv::TCellValue::FromNumber(x), sheet);
  }
};

// Numbers in 15 significant digits, texts in single quotes, Booleans and
// errors as their words, arrays as {a,b;c,d}.
inline std::string ShowElement(const dzv::TSingleFormulaValue& e) {
  switch (e.Kind) {
    case dzv::TFormulaValueKind::Error: return plat::ToUtf8(dzv::FormulaErrorText(e.GetAsError()));
    case dzv::TFormulaValueKind::StringValue: return "'" + plat::ToUtf8(e.Text) + "'";
    case dzv::TFormulaValueKind::Boolean: return e.Number != 0 ? "TRUE" : "FALSE";
    case dzv::TFormulaValueKind::Empty: return "<empty>";
    case dzv::TFormulaValueKind::Number:
    case dzv::TFormulaValueKind::DateTime: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", e.Number);
      return buf;
    }
    default: return "<" + plat::ToUtf8(dzv::FormulaValueKindName(e.Kind)) + ">";
  }
}

inline std::string Show(const dzv::TFormulaValue& v) {
  if (!v.IsArray()) return ShowElement(v.GetSingleValue());
  std::string s = "{";
  for (size_t r = 0; r < v.Array->size(); ++r) {
    if (r) s += ";";
    for (size_t c = 0; c < (*v.Array)[r].size(); ++c) {
      if (c) s += ",";
      s += ShowElement((*v.Array)[r][c]);
    }
  }
  return s + "}";
}

// German settings as a de-DE system has them: decimal comma, thousands
// dot, the euro after the number.
inline std::shared_ptr<dzv::TDudoZovFormatSettings> GermanSettings() {
  plat::TFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  s.CurrencyString = u"\u20AC";
  s.CurrencyFormat = 3;  // "1 €"
  s.NegCurrFormat = 8;   // "-1 €"
  s.DateSeparator = u'.';
  s.ShortDateFormat = u"dd.MM.yyyy";
  s.TimeAMString = u"vorm.";
  s.TimePMString = u"nachm.";
  s.ShortMonthNames = {u"Jan", u"Feb", u"M\u00E4r", u"Apr", u"Mai", u"Jun",
                       u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
  s.LongMonthNames = {u"Januar", u"Februar", u"M\u00E4rz", u"April",    u"Mai",      u"Juni",
                      u"Juli",   u"August",  u"September", u"Oktober", u"November", u"Dezember"};
  s.ShortDayNames = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  s.LongDayNames = {u"Sonntag", u"Montag", u"Dienstag", u"Mittwoch", u"Donnerstag", u"Freitag", u"Samstag"};
  return std::make_shared<dzv::TDudoZovFormatSettings>(u"de-DE", s);
}

// A formula and what it shows.
struct TFormulaCase {
  const char* Formula;
  const char* Expected;
};

// Evaluates each formula at a cell and expects what it shows.
inline void CheckCases(TTextInfoWorkbook& book, const std::vector<TFormulaCase>& cases, bool arrayFormula = false,
                       const char* at = "Z100", int32_t sheet = 1) {
  for (const TFormulaCase& c : cases)
    EXPECT_EQ(Show(book.Eval(c.Formula, at, arrayFormula, sheet)), c.Expected) << c.Formula;
}

// The functions of this issue registered again: other suites of the binary
// register test tokens under some of their ids and remove them afterwards.
inline void RegisterTextAndInfoFunctions() { dzv::functions::RegisterTextAndInfoTokens(); }

}  // namespace dzvtest
