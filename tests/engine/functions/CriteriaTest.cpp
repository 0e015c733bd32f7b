// Criteria of the conditional aggregates and the database functions: about
// thirty criteria against twelve kinds of cells through COUNTIF, SUMIF,
// COUNTIFS, DCOUNT and DSUM, against LibreOffice's results
// (tests/data/functions/make_criteria_cases.py), and the criteria objects
// themselves.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/formulas/CsvFixture.h"
#include "engine/functions/Criteria.h"
#include "engine/functions/SelectionTestSupport.h"

namespace dzvtest {
namespace {
namespace criteria_test {

using dzv::TCellValue;
using dzv::TFormulaValue;

// Each criteria case gets its own column for the database functions. The header goes in row 60 and
// the criteria in row 61, starting at column E (5).
constexpr int32_t kCriteriaRow = 60;
constexpr int32_t kFirstCriteriaCol = 5;

// Quoted writes text as a formula string literal, doubling inner quotes. For example, a"b becomes
// "a""b".
std::string Quoted(const std::string& text) {
  std::string s = "\"";
  for (char c : text) s += c == '"' ? std::string("\"\"") : std::string(1, c);
  return s + "\"";
}

// Where we differ from LibreOffice: our COUNTIF, SUMIF, COUNTIFS, DCOUNT and
// DSUM results, and why.
struct TDifference {
  // These are the five results in the order COUNTIF, SUMIF, COUNTIFS, DCOUNT, DSUM. The first
  // three are empty for computed criteria, which only the database functions run.
  std::vector<std::string> Ours;
  const char* Reason;
};
// Keys are kind|criteria as in the cases CSV. Each entry must be met by some case (checked at the
// end of the test) and must still differ from LibreOffice's results.
const std::map<std::string, TDifference> kDifferences = {
    {"s|", {{"2", "2112", "2", "12", "4095"},
            "COUNTIFS: LibreOffice's COUNTIFS leaves out the cell that is not stored, its COUNTIF counts it"}},
    {"s|=", {{"2", "2112", "2", "2", "2112"},
             "\"=\" is the empty text: it holds for empty cells and empty texts alike (LibreOffice: COUNTIF only "
             "empty cells, COUNTIFS none)"}},
    {"s|<>", {{"10", "1983", "10", "10", "1983"},
              "\"<>\" holds for values whose text is not empty; LibreOffice's COUNTIF also counts the empty text"}},
    {"s|*", {{"12", "4095", "12", "12", "4095"},
             "\"*\" matches the text of every value, empty cells included (LibreOffice leaves the empty cell out)"}},
    {"s|=*", {{"12", "4095", "12", "12", "4095"}, "as \"*\""}},
    {"s| 5 ", {{"2", "9", "2", "2", "9"},
               "a criteria reads as a number after trimming, and a number criteria equals the text \"5\""}},
    {"s|<>5", {{"11", "4094", "11", "11", "4094"},
               "\"<>5\" holds for every value that is not the number 5, the text \"5\" included"}},
    {"e|#N/A", {{"1", "512", "1", "1", "512"},
                "an error as criteria finds the cells holding that error (LibreOffice: the error itself; an error "
                "criteria cell selects every record)"}},
    {"s|<=0", {{"1", "2", "1", "1", "2"}, "Booleans are no numbers here; LibreOffice orders FALSE as 0"}},
    {"s|<10", {{"2", "3", "2", "2", "3"}, "the same: LibreOffice takes TRUE and FALSE as 1 and 0"}},
    {"s|FALSE", {{"1", "256", "1", "1", "256"}, "the FALSE word finds only the Boolean; LibreOffice also the number 0"}},
    {"s|<>abc", {{"11", "4079", "11", "11", "4079"},
                 "COUNTIFS: LibreOffice's COUNTIFS leaves out the cell that is not stored"}},
    {"n|5", {{"2", "9", "2", "2", "9"}, "the number 5 as criteria equals the text \"5\" too"}},
    {"s|500%", {{"2", "9", "2", "2", "9"}, "5 read from \"500%\" equals the text \"5\" too"}},
    {"computed|=B2>=64", {{"", "", "", "6", "4032"},
                          "LibreOffice does not evaluate a formula below a header that names no field (Err:504)"}},
};

// A1 "Val" and B1 "W" are field headers, so A1:B13 forms a database with the cells under test in A
// and their weights in B.
class Criteria : public ::testing::Test {
 protected:
  void SetUp() override {
    book.SetCell("A1", TCellValue::FromString(u"Val"));
    book.SetCell("B1", TCellValue::FromString(u"W"));
    // Each fixture row gives a sheet row, a kind letter and a value. Kind f stores the value as a
    // formula without its first character. Kind e always stores #N/A, whatever the value.
    for (const auto& row : ReadFixtureCsv("../functions/criteria_cells.csv")) {
      const int32_t r = std::stoi(row[0]);
      const std::string &kind = row[1], &value = row[2];
      const std::string a = "A" + row[0];
      if (kind == "n") book.SetCell(a, TCellValue::FromNumber(std::stod(value)));
      if (kind == "s") book.SetCell(a, TCellValue::FromString(U16(value)));
      if (kind == "f") book.SetFormula(a, value.substr(1));
      if (kind == "b") book.SetCell(a, TCellValue::FromBoolean(value == "TRUE"));
      if (kind == "e") book.SetCell(a, TCellValue::FromError(dzv::ErrNA));
      if (kind == "d") book.SetCell(a, TCellValue::FromDateTime(std::stod(value)));
      // B gets 1 << (r-2): row 2 holds 1 and row 13 holds 2048. Each SUMIF or DSUM total thus
      // tells which rows matched, and 4095 = 2^12 - 1 means all twelve.
      book.SetValue(1, r, 2, TCellValue::FromNumber(1 << (r - 2)));
    }
  }
  // Eval evaluates at the workbook's default cell, without the array flag.
  std::string Eval(const std::string& formula) { return ResultText(book.Eval(formula)); }
  TSelectionTestWorkbook book;
};

// Converts a 1-based column number to letters in bijective base 26. For example, 28: (27 % 26)
// gives 'B', then col = 27/26 = 1 gives 'A', so the result is "AB". Column 5 gives "E".
std::string ColumnName(int32_t col) {
  std::string s;
  for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
  return s;
}

TEST_F(Criteria, EqualsLibreOfficeCaseTable) {
  const auto cases = ReadFixtureCsv("../functions/criteria_cases.csv");
  // This guards against a fixture that is missing or was read short.
  ASSERT_GE(cases.size(), 30u);
  int32_t col = kFirstCriteriaCol;
  std::set<std::string> differences;
  for (const auto& row : cases) {
    const std::string &kind = row[0], &criteria = row[1];
    const std::string letter = ColumnName(col);
    const std::string range = letter + std::to_string(kCriteriaRow) + ":" + letter + std::to_string(kCriteriaRow + 1);
    const std::string cell = letter + std::to_string(kCriteriaRow + 1);
    std::string literal;
    // "Val" names field A, so the criteria cell filters that field. Computed criteria get "Big", a
    // header naming no field, so their formula is evaluated for each record.
    book.SetCell(letter + std::to_string(kCriteriaRow), TCellValue::FromString(kind == "computed" ? u"Big" : u"Val"));
    if (kind == "s") {
      literal = Quoted(criteria);
      // An empty criteria text leaves the criteria cell unstored, while the literal is still "".
      if (!criteria.empty()) book.SetCell(cell, TCellValue::FromString(U16(criteria)));
    } else if (kind == "n") {
      literal = criteria;
      book.SetCell(cell, TCellValue::FromNumber(std::stod(criteria)));
    } else if (kind == "b") {
      literal = criteria;
      book.SetCell(cell, TCellValue::FromBoolean(criteria == "TRUE"));
    } else if (kind == "e") {
      literal = criteria;
      book.SetCell(cell, TCellValue::FromError(dzv::ErrNA));
    } else {
      // Computed criteria store their formula without its first character, and the literal stays
      // empty.
      book.SetFormula(cell, criteria.substr(1));
    }
    ++col;
    std::vector<std::string> ours;
    if (kind == "computed") {
      ours = {"", "", "", Eval("DCOUNT(A1:B13,\"W\"," + range + ")"), Eval("DSUM(A1:B13,\"W\"," + range + ")")};
    } else {
      // COUNTIFS adds B2:B13 > 0, which every row meets because B only holds positive powers of
      // two. It therefore differs from COUNTIF only where unstored cells are treated differently.
      ours = {Eval("COUNTIF(A2:A13," + literal + ")"), Eval("SUMIF(A2:A13," + literal + ",B2:B13)"),
              Eval("COUNTIFS(A2:A13," + literal + ",B2:B13,\">0\")"), Eval("DCOUNT(A1:B13,\"W\"," + range + ")"),
              Eval("DSUM(A1:B13,\"W\"," + range + ")")};
    }
    std::vector<std::string> libre;
    // CSV columns 2 to 6 hold LibreOffice's five results. Missing columns read as "", and a
    // trailing ".0" is dropped so that "12.0" compares as "12".
    for (size_t i = 2; i < 7; ++i) {
      std::string v = i < row.size() ? row[i] : "";
      if (v.size() > 2 && v.substr(v.size() - 2) == ".0") v.resize(v.size() - 2);
      libre.push_back(v);
    }
    const auto diff = kDifferences.find(kind + "|" + criteria);
    if (diff != kDifferences.end()) {
      differences.insert(diff->first);
      EXPECT_EQ(ours, diff->second.Ours) << kind << " " << criteria << " (" << diff->second.Reason << ")";
      // Once a listed difference matches LibreOffice, this fails, so stale entries in kDifferences
      // get noticed.
      EXPECT_NE(ours, libre) << kind << " " << criteria << " now equals LibreOffice";
      continue;
    }
    EXPECT_EQ(ours, libre) << kind << " criteria [" << criteria << "]";
  }
  // This check makes every listed difference prove itself against some case in the CSV.
  EXPECT_EQ(differences.size(), kDifferences.size());
}

// The third argument of CreateValueCriteria turns wildcards on, as the last two checks show. The
// fourth selects the 1904 date system, as the next test shows.
TEST(CriteriaObjects, OperatorPrefixAndKinds) {
  struct TCase {
    TFormulaValue Criteria;
    TFormulaValue Value;
    bool Holds;
  };
  const auto S = [](const char* s) { return TFormulaValue::FromString(U16(s)); };
  const auto N = [](double n) { return TFormulaValue::FromDouble(n); };
  const auto B = [](bool b) { return TFormulaValue::FromBoolean(b); };
  // Some cases show the rules. An empty criteria matches the number 0 but neither an empty value
  // nor "". " >5" with its leading space is no operator, so it equals only its own text. "5%"
  // reads as 0.05.
  const TCase cases[] = {
      {S("="), TFormulaValue(), true},       {S("="), S(""), true},
      {S("="), N(0), false},                 {TFormulaValue(), N(0), true},
      {TFormulaValue(), TFormulaValue(), false}, {TFormulaValue(), S(""), false},
      {S(" 5 "), N(5), true},                {S(" >5"), S(" >5"), true},
      {S(" >5"), N(6), false},               {S("5%"), N(0.05), true},
      {S("1,000"), N(1000), true},           {S("true"), B(true), true},
      {S("true"), S("TRUE"), false},         {S("<>"), N(1), true},
      {S("<>"), B(false), true},             {S("<>"), TFormulaValue::FromError(7), true},
      {S("<>"), TFormulaValue(), false},     {S("<>"), S(""), false},
      {S("*"), TFormulaValue(), true},       {S("1*"), N(15), true},
      {S("a*"), S("ABC"), true},             {S("a*"), S("a"), true},
      {S("a~*"), S("a*"), true},             {S("a~*"), S("ab"), false},
      {S("~~*"), S("~*"), true},             {S("?"), N(7), true},
      {S("?"), N(10), false},                {S(">b"), S("c"), true},
      {S(">b"), N(5), false},                {S(">b"), B(true), false},
      {N(5), S("5.0"), true},                {N(5), N(5.000000001), false},
      {S("<>5"), N(5.0000000000001), false}, {S("<>5"), S("5"), true},
      {S("==5"), S("=5"), true},             {S("<"), S(""), false},
      {S(">=1/1/2024"), N(45352), true},     {S("<2024-01-01"), N(45352), false},
      {TFormulaValue::FromError(42), TFormulaValue::FromError(42), true},
      {TFormulaValue::FromError(42), TFormulaValue::FromError(7), false},
  };
  for (const TCase& c : cases) {
    const auto criteria = dzv::CreateValueCriteria(c.Criteria, -1, true, false);
    // The message renders criteria and value with ElementText, so a failing case is identified
    // without an index.
    EXPECT_EQ(criteria->MatchesValue(c.Value), c.Holds)
        << ElementText(c.Criteria.GetSingleValue()) << " on " << ElementText(c.Value.GetSingleValue());
  }
  // Without wildcards "*" is a plain character.
  EXPECT_FALSE(dzv::CreateValueCriteria(S("a*"), -1, false, false)->MatchesValue(S("abc")));
  // Without wildcards, "a*" still matches "A*", because text matching ignores case.
  EXPECT_TRUE(dzv::CreateValueCriteria(S("a*"), -1, false, false)->MatchesValue(S("A*")));
}

TEST(CriteriaObjects, DatesInTheWorkbooksDateSystem) {
  // 2024-01-01 is serial 45292 in the 1900 system and 43830 in the 1904 one.
  const TFormulaValue c = TFormulaValue::FromString(u">=2024-01-01");
  EXPECT_TRUE(dzv::CreateValueCriteria(c, -1, true, false)->MatchesValue(TFormulaValue::FromDouble(45292)));
  // In the 1904 system, ">=2024-01-01" starts at 43830. 43829 falls just below and 43830 just
  // meets it, which checks the boundary from both sides.
  EXPECT_FALSE(dzv::CreateValueCriteria(c, -1, true, true)->MatchesValue(TFormulaValue::FromDouble(43829)));
  EXPECT_TRUE(dzv::CreateValueCriteria(c, -1, true, true)->MatchesValue(TFormulaValue::FromDouble(43830)));
}

}  // namespace criteria_test
}  // namespace
}  // namespace dzvtest
