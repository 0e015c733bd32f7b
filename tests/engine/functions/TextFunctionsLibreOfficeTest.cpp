// TEXT, VALUE, DOLLAR, FIXED, the IS functions, ISREF, ISFORMULA, SHEET and
// CELL against the results LibreOffice computed for the same formulas over
// the same cells (tests/data/formulas/make_text_functions.py), in en-US and
// in de-DE, our side under the matching injected format settings. The
// differences are listed with their reasons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/core/CellAlignment.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/TextInfoTestWorkbook.h"

namespace dzvtest {
namespace {
namespace text_functions_libre_office_test {

// Where we answer otherwise than LibreOffice, and why.
const std::map<std::string, std::string>& Differences() {
  static const std::map<std::string, std::string> list = {
      // Negative serials are no dates; the formatter shows them as the
      // spreadsheet programs of the file formats do, not as dates before 1900.
      {"TEXT(-1234.5678,\"yyyy-mm-dd\")", "negative date"},
      {"TEXT(-1234.5678,\"dd/mm/yyyy\")", "negative date"},
      {"TEXT(-1234.5678,\"d-mmm-yy\")", "negative date"},
      {"TEXT(-1234.5678,\"mmmm d, yyyy\")", "negative date"},
      {"TEXT(-1234.5678,\"dddd\")", "negative date"},
      {"TEXT(-1234.5678,\"ddd\")", "negative date"},
      {"TEXT(-1234.5678,\"mmm\")", "negative date"},
      {"TEXT(-1234.5678,\"yyyy\")", "negative date"},
      {"TEXT(-1234.5678,\"h:mm\")", "negative date"},
      {"TEXT(-1234.5678,\"h:mm:ss\")", "negative date"},
      {"TEXT(-1234.5678,\"h:mm AM/PM\")", "negative date"},
      {"TEXT(-1234.5678,\"[h]:mm\")", "negative date"},
      {"TEXT(-1234.5678,\"mm:ss\")", "negative date"},
      // Serials below 1 are day 0 of the 1900 date system, which the
      // formatter shows as the day before 1900-01-01; LibreOffice counts
      // from 1899-12-30.
      {"TEXT(0.5,\"yyyy-mm-dd\")", "day 0"},
      {"TEXT(0.5,\"dd/mm/yyyy\")", "day 0"},
      {"TEXT(0.5,\"d-mmm-yy\")", "day 0"},
      {"TEXT(0.5,\"mmmm d, yyyy\")", "day 0"},
      {"TEXT(0.5,\"dddd\")", "day 0"},
      {"TEXT(0.5,\"ddd\")", "day 0"},
      // The date reading accepts "," (and in German settings ".") between
      // day and month and "/" in every locale, so these read as dates of
      // the current year; LibreOffice refuses them.
      {"VALUE(\"1,5\")", "date of the current year"},
      {"VALUE(\"12.5\")", "date of the current year"},
      {"VALUE(\"3/15/2023\")", "date with slashes in German settings"},
      // A Boolean is no number for VALUE; LibreOffice passes it through.
      {"VALUE(TRUE)", "Boolean argument"},
      // The negative currency pattern is the settings' (0, "($1)", on an
      // English system); LibreOffice writes a minus sign.
      {"DOLLAR(-2.5)", "negative currency pattern"},
      // LibreOffice types a Boolean cell as 8 (its own code); the file formats' 4.
      {"TYPE(H5)", "Boolean type code"},
      // LibreOffice gives a blank as the prefix of a number; the empty text here.
      {"CELL(\"prefix\",H1)", "prefix of a number"},
  };
  return list;
}

// LibreOffice's error texts and the German Boolean words to ours.
std::string Normalised(std::string text, bool german) {
  if (text.rfind("Err:", 0) == 0) return "#ERROR";
  if (german && text == "WAHR") return "TRUE";
  if (german && text == "FALSCH") return "FALSE";
  return text;
}

bool SameNumber(double ours, std::string text, bool german) {
  if (german)
    for (char& c : text)
      if (c == ',') c = '.';
  char* end = nullptr;
  const double theirs = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return false;
  return std::fabs(ours - theirs) <= 1e-12 * std::max(1.0, std::fabs(theirs));
}

// Whether our value shows what LibreOffice wrote.
bool Agrees(const dzv::TSingleFormulaValue& v, const std::string& expected, bool german) {
  const std::string e = Normalised(expected, german);
  switch (v.Kind) {
    case dzv::TFormulaValueKind::Error: return e == "#ERROR" || e == ShowElement(v);
    case dzv::TFormulaValueKind::StringValue: return plat::ToUtf8(v.Text) == e;
    case dzv::TFormulaValueKind::Boolean:
      return e == (v.Number != 0 ? "TRUE" : "FALSE") || e == (v.Number != 0 ? "1" : "0");
    case dzv::TFormulaValueKind::Number: return SameNumber(v.Number, e, german);
    default: return false;
  }
}

// The formula as our parser reads it: no "=", no future-function prefix.
std::string OurFormula(std::string formula) {
  if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);
  for (size_t at; (at = formula.find("_xlfn.")) != std::string::npos;) formula.erase(at, 6);
  return formula;
}

// German LibreOffice reads format codes with its own separators; only the
// codes without separators mean the same in both.
bool ComparableInGerman(const std::string& formula) {
  if (formula.rfind("TEXT(", 0) != 0) return true;
  const size_t quote = formula.find(",\"");
  return quote != std::string::npos && formula.find_first_of(".,", quote + 2) == std::string::npos;
}

class TextFunctionsLibreOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTextAndInfoFunctions();
    book.SetNumber("H1", 5);
    book.SetText("H2", "x");
    book.SetFormulaText("H4", "1+1");
    book.SetCell("H5", dzv::TCellValue::FromBoolean(true));
    book.SetFormulaText("I1", "H1*2");
    book.SetFormulaText("I2", "\"\"");
    book.SetNumber("J1", 7);
    book.SetText("J2", "right");
    book.CellFormats[{1, 10}] = 2;
    book.Locked[2] = false;
    book.CellFormats[{2, 10}] = 3;
    book.Alignments[3] = static_cast<int32_t>(dzv::THDzvAlignment::Right);
  }

  void CompareWith(const std::string& fixture, bool german) {
    const auto rows = ReadFixtureCsv(fixture);
    ASSERT_GT(rows.size(), 200u);
    int compared = 0, listed = 0;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 2u);
      const std::string formula = OurFormula(row[0]);
      if (Differences().count(formula)) {
        ++listed;
        continue;
      }
      if (german && !ComparableInGerman(formula)) continue;
      const bool array = formula.rfind("ISFORMULA(H1:J2)", 0) == 0;
      const dzv::TFormulaValue v = book.Eval(formula, "Z100", array);
      if (array) {
        ASSERT_TRUE(v.IsArray()) << formula;
        std::string shown;
        for (size_t r = 0; r < v.Array->size(); ++r)
          for (size_t c = 0; c < (*v.Array)[r].size(); ++c)
            shown += std::string(r || c ? (c ? "," : ";") : "") + ((*v.Array)[r][c].Number != 0 ? "1" : "0");
        EXPECT_EQ(shown, row[1]) << formula;
      } else {
        EXPECT_TRUE(Agrees(v.GetSingleValue(), row[1], german))
            << formula << ": ours " << Show(v) << ", LibreOffice " << row[1];
      }
      ++compared;
    }
    EXPECT_GT(compared, german ? 50 : 150);
    EXPECT_GT(listed, 0);
  }

  TTextInfoWorkbook book{{u"Cases"}};
};

TEST_F(TextFunctionsLibreOffice, EnglishCaseTable) { CompareWith("text_functions_en.csv", false); }

TEST_F(TextFunctionsLibreOffice, GermanCaseTable) {
  dzv::TThreadFormatSettingsScope scope(GermanSettings());
  CompareWith("text_functions_de.csv", true);
}

}  // namespace text_functions_libre_office_test
}  // namespace
}  // namespace dzvtest
