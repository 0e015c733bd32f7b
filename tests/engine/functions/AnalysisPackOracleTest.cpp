// The analysis functions over generated case tables
// (tests/data/formulas/make_analysis_pack.py): against the results
// LibreOffice and gnumeric computed for the same formulas, with the
// differences listed with their reasons; against numpy's business-day
// routines, Python's base conversions, math.gcd and math.lcm and a plain
// XNPV sum; and XIRR's rates put back into their flows in exact arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/functions/AnalysisPackSupport.h"

namespace dzvtest {
namespace {
namespace analysis_pack_oracle_test {

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
bool Starts(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Whether our result matches a result text of another program: the same
// error, or a number within a relative 1e-9.
bool Agrees(const dzv::TCellValue& v, const std::string& theirs) {
  if (theirs.empty()) return false;
  if (Starts(theirs, "Err:")) return v.IsError();
  if (theirs[0] == '#') return TAnalysisBook::ResultOf(v) == theirs;
  if (!v.IsNumber() && !v.IsDateTime()) return false;
  char* end = nullptr;
  const double number = std::strtod(theirs.c_str(), &end);
  if (end == theirs.c_str() || *end != '\0') return false;
  return std::fabs(v.Number - number) <= 1e-9 * std::max(1.0, std::fabs(number));
}

// Where we answer otherwise than both programs, or than the one of them
// that differs from the other, and why.
struct TDifference {
  std::string Reason;
  bool (*Covers)(const std::string& formula, const std::string& ours);
};

// The two unit names of a CONVERT formula.
std::pair<std::string, std::string> ConvertUnits(const std::string& formula) {
  const size_t a = formula.find('"'), b = formula.find('"', a + 1), c = formula.find('"', b + 1),
               d = formula.find('"', c + 1);
  return {formula.substr(a + 1, b - a - 1), formula.substr(c + 1, d - c - 1)};
}

// Whether a unit, or the unit after a one-letter prefix, is one of names.
bool UnitAmong(const std::string& unit, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (unit == name || (unit.size() > 1 && unit.substr(1) == name)) return true;
  return false;
}

const std::vector<TDifference>& Differences() {
  static const std::vector<TDifference> list = {
      {"CONVERT sizes units by the pack's own table, whose slug, atmosphere, mmHg, pound-force, calories, "
       "electron volt, watt-hour, horsepower(-hour), BTU and the foot-pound of 1.3558 J predate the sizes "
       "both programs use",
       [](const std::string& f, const std::string& ours) {
         if (!Starts(f, "CONVERT") || ours[0] == '#') return false;
         const auto [from, to] = ConvertUnits(f);
         for (const std::string& unit : {from, to})
           if (UnitAmong(unit, {"sg", "at", "atm", "mmHg", "lbf", "c", "cal", "eV", "ev", "Wh", "wh", "hh", "HPh",
                                "BTU", "btu", "flb", "HP", "h", "W", "w"}))
             return true;
         return false;
       }},
      {"CONVERT knows \"p\" as the pascal; both programs read it as a prefix only",
       [](const std::string& f, const std::string& ours) {
         if (!Starts(f, "CONVERT") || ours[0] == '#') return false;
         const auto [from, to] = ConvertUnits(f);
         return from == "p" || to == "p";
       }},
      {"WEEKNUM types 11-17 count weeks from the one holding January 1, as types 1 and 2 do, so late December "
       "gives 53; LibreOffice starts week 1 of the next year there, gnumeric knows only types 1, 2 and 21",
       [](const std::string& f, const std::string& ours) {
         return Starts(f, "WEEKNUM") && Has(f, ",12,") && (ours == "53" || ours == "54") &&
                (Has(f, ",11)") || Has(f, ",12)") || Has(f, ",13)") || Has(f, ",14)") || Has(f, ",15)") ||
                 Has(f, ",16)") || Has(f, ",17)"));
       }},
      {"DURATION and MDURATION take the part of the current period still to run as COUPDAYSNC / COUPDAYS on the "
       "coupon schedule; LibreOffice takes it from year fractions under the actual-day bases with annual coupons, "
       "under the actual/360 and actual/365 bases from a coupon date on 29 February, and in a bond's last period; "
       "gnumeric counts whole periods",
       [](const std::string& f, const std::string&) {
         if (!Starts(f, "DURATION") && !Starts(f, "MDURATION")) return false;
         const bool annualActual = Has(f, ",1,1)") || Has(f, ",1,2)") || Has(f, ",1,3)");
         const bool leapDayCoupon = Has(f, "DATE(2012,2,29),DATE(2022,8,31)") && (Has(f, ",2)") || Has(f, ",3)"));
         return annualActual || leapDayCoupon || Has(f, "DATE(2011,2,28)");
       }},
  };
  return list;
}

TEST(AnalysisPackOracles, AgainstLibreOfficeAndGnumeric) {
  TAnalysisBook book;
  const auto rows = ReadFixtureCsv("analysis_pack.csv");
  ASSERT_GT(rows.size(), 15000u);
  std::map<std::string, int> compared;
  std::vector<int> explained(Differences().size());
  int oraclesDisagree = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    const std::string formula = row[0].substr(1);
    const dzv::TCellValue v = book.Value(formula);
    ++compared[formula.substr(0, formula.find('('))];
    const bool lo = Agrees(v, row[1]), gn = Agrees(v, row[2]);
    if (lo && gn) continue;
    if (lo || gn) {
      // The two differ; we side with one of them.
      ++oraclesDisagree;
      continue;
    }
    const std::string ours = TAnalysisBook::ResultOf(v);
    size_t rule = 0;
    while (rule < Differences().size() && !Differences()[rule].Covers(formula, ours)) ++rule;
    if (rule < Differences().size()) {
      ++explained[rule];
      continue;
    }
    ADD_FAILURE() << formula << ": ours " << ours << ", LibreOffice " << row[1] << ", gnumeric " << row[2];
  }
  EXPECT_GE(compared["YEARFRAC"], 10000);
  EXPECT_GT(compared["COUPNCD"], 100);
  EXPECT_GT(compared["CONVERT"], 300);
  for (size_t i = 0; i < explained.size(); ++i) EXPECT_GT(explained[i], 0) << Differences()[i].Reason;
  std::cout << "cases where LibreOffice and gnumeric differ and we side with one: " << oraclesDisagree << "\n";
}

TEST(AnalysisPackOracles, AgainstPython) {
  TAnalysisBook book;
  const auto rows = ReadFixtureCsv("analysis_pack_python.csv");
  ASSERT_GT(rows.size(), 2500u);
  std::map<std::string, int> compared;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    const std::string formula = row[0].substr(1);
    const dzv::TCellValue v = book.Value(formula);
    ++compared[formula.substr(0, formula.find('('))];
    const std::string ours = TAnalysisBook::ResultOf(v);
    if (row[1][0] == '"' || row[1][0] == '#') {
      EXPECT_EQ(ours, row[1]) << formula;
    } else {
      EXPECT_TRUE(Agrees(v, row[1])) << formula << ": ours " << ours << ", Python " << row[1];
    }
  }
  EXPECT_GE(compared["NETWORKDAYS"] + compared["NETWORKDAYS.INTL"] + compared["WORKDAY"] + compared["WORKDAY.INTL"],
            2000);
  EXPECT_GT(compared["HEX2BIN"], 10);
  EXPECT_GT(compared["GCD"] + compared["LCM"], 200);
  EXPECT_GT(compared["XNPV"], 100);
}

// DURATION and MDURATION over every basis and frequency against the
// published duration worked out from LibreOffice's own coupon counts
// (duration_cases.csv): the part of the current period still to run is the
// days to the next coupon over the period's days.
TEST(AnalysisPackOracles, DurationsOverEveryBasis) {
  TAnalysisBook book;
  const auto rows = ReadFixtureCsv("duration_cases.csv");
  ASSERT_EQ(rows.size(), 210u);
  std::map<char, int> bases;
  int agreeWithLibreOffice = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 3u);
    const std::string formula = row[0].substr(1);
    const dzv::TCellValue v = book.Value(formula);
    ++bases[formula[formula.size() - 2]];
    ASSERT_TRUE(v.IsNumber()) << formula << ": " << TAnalysisBook::ResultOf(v);
    const double published = std::stod(row[2]);
    EXPECT_NEAR(v.Number, published, 1e-12 * std::fabs(published))
        << formula << ": ours " << TAnalysisBook::ResultOf(v) << ", published " << row[2];
    agreeWithLibreOffice += Agrees(v, row[1]);
  }
  EXPECT_EQ(bases.size(), 5u);
  // LibreOffice takes the part of the period from year fractions, which
  // coincide with the coupon counts in the measured case and in many others.
  EXPECT_GT(agreeWithLibreOffice, 40);
  EXPECT_TRUE(Agrees(book.Value("MDURATION(DATE(2020,1,15),DATE(2020,1,20),0.05,0.06,4,3)"), "0.0134961873270801"));
}

TEST(AnalysisPackOracles, XirrRatesLeaveNoResidual) {
  TAnalysisBook book;
  const auto rows = ReadFixtureCsv("xirr_cases.csv");
  ASSERT_GT(rows.size(), 100u);
  std::ostringstream lines;
  lines.precision(17);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 2u);
    std::string values = row[0], dates = row[1];
    for (std::string* s : {&values, &dates})
      for (char& c : *s) c = c == ';' ? ',' : c;
    const dzv::TCellValue v = book.Value("XIRR({" + values + "},{" + dates + "})");
    ASSERT_TRUE(v.IsNumber()) << values << " at " << dates << ": " << TAnalysisBook::ResultOf(v);
    lines << row[0] << "|" << row[1] << "|" << v.Number << "\n";
  }
  dzv::testing::TempDir dir;
  dzv::testing::WriteFile(dir / "rates.txt", lines.str());
  const auto result = dzv::testing::RunCommand(
      DVX_TEST_PYTHON " " + dzv::testing::Quote(std::string(DVX_TEST_DATA_DIR) + "/formulas/check_xirr.py") + " " +
      dzv::testing::Quote(dir / "rates.txt"));
  EXPECT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_TRUE(Has(result.Output, "checked 2")) << result.Output;
}

}  // namespace analysis_pack_oracle_test
}  // namespace
}  // namespace dzvtest
