// DATEDIF over every unit, DAYS360 over both methods and the depreciation,
// annuity and cash-flow functions over parameter grids, against the results
// LibreOffice computed for the same formulas
// (tests/data/formulas/make_date_finance.py). Numbers agree within a
// relative 1e-10; the differences are listed with their reasons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/formulas/CsvFixture.h"
#include "engine/functions/CalcTestWorkbook.h"

namespace dzvtest {
namespace {
namespace date_finance_libre_office_test {

// Where we answer otherwise than LibreOffice, and why: each rule names the
// calls it covers (by their text and our result).
struct TDifference {
  std::string Reason;
  // It is called with the formula text and our result at 17 digits, and it tells whether this rule
  // accounts for the disagreement.
  bool (*Covers)(const std::string& formula, const std::string& ours);
};

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
// rfind starting at position 0 can only find a match that begins at 0, so this is a prefix test.
bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

const std::vector<TDifference>& Differences() {
  // Rules are tried in order, and a mismatch is credited only to the first rule that covers it.
  static const std::vector<TDifference> list = {
      {"\"md\" counts from start's month, or the month after it when end's day is smaller; LibreOffice counts back "
       "from end's month",
       [](const std::string& f, const std::string&) {
         // Both spellings of the unit match here, while the "yd" rule matches lower case only.
         return Starts(f, "DATEDIF") && (Has(f, "\"md\"") || Has(f, "\"MD\""));
       }},
      {"\"yd\" counts in start's year (29 February of a common year is #NUM!); LibreOffice in end's year",
       [](const std::string& f, const std::string&) { return Starts(f, "DATEDIF") && Has(f, "\"yd\""); }},
      {"a period beyond the life is #NUM!; LibreOffice goes on counting",
       [](const std::string& f, const std::string& ours) { return Starts(f, "SYD") && ours == "#NUM!"; }},
      {"with twelve months in the first year a period beyond the life is #NUM!; LibreOffice gives 0",
       [](const std::string& f, const std::string& ours) { return Starts(f, "DB(") && ours == "#NUM!"; }},
      {"a life of 2 takes the whole cost in the first period whatever the factor",
       [](const std::string& f, const std::string&) { return f == "DDB(1000,0,2,1,1)"; }},
      {"NPER with a zero rate and a zero payment divides by zero",
       [](const std::string& f, const std::string&) { return f == "NPER(0,0,100)"; }},
      {"a fractional start counts from the next whole period; LibreOffice from its whole part",
       [](const std::string& f, const std::string&) { return Starts(f, "CUM") && Has(f, ",2.5,4.5,"); }},
  };
  return list;
}

// Expected texts come in three forms. LibreOffice's "Err:" codes accept any error, "#" texts must
// equal our text at 15 digits, and anything else must parse as a number.
bool Agrees(const dzv::TFormulaValue& v, const std::string& expected) {
  if (expected.rfind("Err:", 0) == 0) return v.IsError();
  if (!expected.empty() && expected[0] == '#') return ResultText(v, 15) == expected;
  if (!v.IsNumber()) return false;
  char* end = nullptr;
  double theirs = std::strtod(expected.c_str(), &end);
  if (end == expected.c_str()) return false;
  // Rates come formatted as percentages.
  if (*end == '%' && end[1] == '\0') {
    // For example, "5%" parses as 5 and becomes 0.05.
    theirs /= 100;
  } else if (*end != '\0') {
    // Any other trailing text means the result does not agree.
    return false;
  }
  const double ours = v.GetAsNumber();
  // The tolerance is relative above magnitude 1 and absolute below it, so for an expected 0.001
  // any result within 1e-10 passes.
  return std::fabs(ours - theirs) <= 1e-10 * std::max(1.0, std::fabs(theirs));
}

TEST(DateFinanceLibreOffice, CaseTable) {
  TCalcTestWorkbook book;
  const auto rows = ReadFixtureCsv("date_finance.csv");
  ASSERT_GT(rows.size(), 2000u);
  std::map<std::string, int> compared;
  std::vector<int> explained(Differences().size());
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    // The first character is dropped and every "_xlfn." prefix (six characters) is erased, so the
    // text begins with the function name.
    std::string formula = row[0].substr(1);
    for (size_t at; (at = formula.find("_xlfn.")) != std::string::npos;) formula.erase(at, 6);
    const dzv::TFormulaValue v = book.Eval(formula);
    // The key is the text before the first parenthesis, for example "DAYS360" from "DAYS360(1,2)";
    // every row is counted, whether it agrees or not.
    ++compared[formula.substr(0, formula.find('('))];
    if (Agrees(v, row[1])) continue;
    const std::string ours = ResultText(v, 17);
    size_t rule = 0;
    while (rule < Differences().size() && !Differences()[rule].Covers(formula, ours)) ++rule;
    if (rule < Differences().size()) {
      ++explained[rule];
      continue;
    }
    // A mismatch that no rule explains fails, with both answers shown.
    ADD_FAILURE() << formula << ": ours " << ours << ", LibreOffice " << row[1];
  }
  EXPECT_GT(compared["DATEDIF"], 500);
  EXPECT_GT(compared["DAYS360"], 250);
  int financial = 0;
  // Every name other than the two date functions counts as financial.
  for (const auto& [name, count] : compared) financial += name == "DATEDIF" || name == "DAYS360" ? 0 : count;
  EXPECT_GT(financial, 500);
  // Every listed difference still occurs.
  for (size_t i = 0; i < explained.size(); ++i) EXPECT_GT(explained[i], 0) << Differences()[i].Reason;
}

}  // namespace date_finance_libre_office_test
}  // namespace
}  // namespace dzvtest
