// CHOOSE with ranges and arrays of different shapes, TRANSPOSE of scalars,
// TEXTJOIN delimiters that hold errors, the annuities at tiny rates and COTH
// and CSCH near 0, in one workbook: A1:A3 hold 1, 2, 3, B1:B5 10 to 50 and
// C1 =NA(). Each case sits in the cell written beside it (the row matters
// where a range is intersected with it). Our result is checked against the
// expected value committed here, and against LibreOffice and gnumeric, which
// recalculate the same workbook (office_recalc.py), wherever the two agree.
// Where both differ from us by design the reason stands beside the case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/functions/SelectionTestSupport.h"
#include "support/Shell.h"

namespace dzvtest {
namespace {
namespace office_recalc_cases_test {

namespace fs = std::filesystem;

struct TRecalcCase {
  const char* Ref;  // the cell, or the range of an array formula
  bool Array;
  const char* Formula;
  // A number, a text in double quotes, TRUE or FALSE, an error text, or
  // {a,b;c,d} for an array formula over several cells.
  const char* Expected;
  // Set where LibreOffice and gnumeric agree on another result.
  const char* Differs = nullptr;
};

const TRecalcCase kCases[] = {
    // CHOOSE hands back the chosen value with its own shape.
    {"E1", false, "ROWS(CHOOSE(1,A1:A3,B1:B5))", "3"},
    {"E2", false, "SUM(CHOOSE(1,{1;2;3},{10;20;30;40;50}))", "6"},
    {"E3", true, "SUM(CHOOSE(1,A1:A3,B1:B5))", "6"},
    {"E4", true, "SUM(CHOOSE(2,A1:A3,B1:B5))", "150"},
    {"E5", false, "ROWS(CHOOSE(2,A1:A3,B1:B5))", "5"},
    {"E6", false, "COLUMNS(CHOOSE(1,{1,2,3},{1,2}))", "3"},
    {"E7", false, "CHOOSE(1,7,NA())", "7"},
    {"E8", false, "CHOOSE(0,1,2)", "#VALUE!"},
    {"E9", false, "CHOOSE(3,1,2)", "#VALUE!"},
    {"E10", false, "CHOOSE(2,1,NA())", "#N/A"},
    {"E11", false, "CHOOSE(\"2\",\"x\",\"y\")", "\"y\""},
    // Outside an array formula a chosen range meets the formula's row.
    {"F2", false, "CHOOSE(2,A1:A3,B1:B5)", "20"},
    {"F3", false, "CHOOSE(1,A1:A3,B1:B5)", "3"},
    {"F5", false, "CHOOSE(1,A1:A3,B1:B5)", "#VALUE!"},
    // A chosen range reaches a function that takes references whole.
    {"E39", false, "SUM(CHOOSE(2,A1:A3,B1:B5))", "150"},
    {"E40", false, "SUM(CHOOSE(1,A1:A3,B1:B5))", "6"},
    {"E41", false, "COUNT(CHOOSE(2,1,A1:A3))", "3"},
    {"E42", false, "AVERAGE(CHOOSE(2,A1:A3,B1:B5))", "30"},
    {"E43", false, "MAX(CHOOSE(1,B1:B5,A1:A3))", "50"},
    {"E44", false, "SUM(CHOOSE(3,A1:A3,B1:B5))", "#VALUE!"},
    // Only an array index makes the result element-wise.
    {"G1:H1", true, "CHOOSE({1,2},\"a\",\"b\")", "{\"a\",\"b\"}"},
    {"G2:H2", true, "CHOOSE({1,2},NA(),\"b\")", "{#N/A,\"b\"}"},
    {"G3:G5", true, "CHOOSE({1;2;2},A1:A3,B1:B3)", "{1;20;30}"},
    // TRANSPOSE of a scalar is the scalar.
    {"E12", false, "TRANSPOSE(\"3\")", "\"3\""},
    {"E13", false, "TRANSPOSE(TRUE)", "TRUE"},
    {"E14", true, "TRANSPOSE(\"3\")", "\"3\""},
    {"G7:G9", true, "TRANSPOSE({1,2,3})", "{1;2;3}"},
    {"E15", false, "TRANSPOSE(A1:A3)", "#VALUE!",
     "a reference outside an array formula is refused; the programs intersect it"},
    // A delimiter that is an error ends TEXTJOIN with it.
    {"E16", false, "TEXTJOIN(C1,TRUE,\"a\",\"b\")", "#N/A"},
    {"E17", false, "TEXTJOIN(1/0,TRUE,\"a\",\"b\")", "#DIV/0!"},
    {"E18", false, "TEXTJOIN({\"-\",#N/A},TRUE,\"a\",\"b\",\"c\")", "#N/A"},
    {"E19", false, "TEXTJOIN(B1:C1,TRUE,\"a\",\"b\")", "#N/A"},
    {"E20", false, "TEXTJOIN(A1:B1,TRUE,\"a\",\"b\",\"c\")", "\"a1b10c\""},
    // Annuities at tiny rates keep their digits.
    {"E21", false, "PMT(1E-20,10,1000)", "-100"},
    {"E22", false, "PMT(1E-18,10,1000)", "-100"},
    {"E23", false, "PMT(1E-15,10,1000)", "-100.00000000000055"},
    {"E24", false, "IPMT(1E-20,1,10,1000)", "-1E-17"},
    {"E25", false, "PPMT(1E-20,1,10,1000)", "-100"},
    {"E26", false, "PV(1E-18,10,-100)", "1000"},
    {"E27", false, "FV(1E-18,10,-100)", "1000"},
    {"E28", false, "PMT(1E-15,360,100000,0,1)", "-277.7777777778276"},
    {"E29", false, "PMT(0,10,1000)", "-100"},
    {"E30", false, "PMT(0.05,0,1000)", "#DIV/0!", "no periods divide by zero; the programs give #NUM!"},
    // COTH and CSCH near 0, and far from it.
    {"E31", false, "COTH(1E-200)", "1E+200"},
    {"E32", false, "CSCH(1E-200)", "1E+200"},
    {"E33", false, "COTH(1E-15)", "1E+15"},
    {"E34", false, "CSCH(-1E-200)", "-1E+200"},
    {"E35", false, "CSCH(20)", "4.122307244877116E-09"},
    {"E36", false, "COTH(1000)", "1"},
    {"E37", false, "CSCH(1000)", "0"},
    {"E38", false, "COTH(0)", "#DIV/0!", "x = 0 divides by zero; the programs give #NUM!"},
};

// An array index of CHOOSE, or an array condition of IF, IFS or SWITCH,
// makes an array, which a function that takes a reference (INDEX, VLOOKUP,
// ROWS, COLUMNS, SUMPRODUCT, SUM, ...) takes as it takes any array
// argument; a range among the values is taken whole, while an expression on
// a range keeps the formula's context. Each case is calculated both as a
// plain formula and as an array formula, in cells of rows 20 on, below
// the data, and checked against the committed result and against
// LibreOffice alone: gnumeric refuses most of them.
struct TArrayChoiceCase {
  const char* Formula;
  const char* Plain;
  const char* Array = nullptr;  // where it differs from Plain
};

const TArrayChoiceCase kArrayChoiceCases[] = {
    {"INDEX(CHOOSE({1,2},\"a\",\"b\"),2)", "\"b\""},
    {"INDEX(CHOOSE({1,2},10,20),1,2)", "20"},
    {"INDEX(CHOOSE({1,2},B1:B5,A1:A5),MATCH(30,B1:B5,0),2)", "3"},
    {"VLOOKUP(30,CHOOSE({1,2},B1:B5,A1:A5),2,FALSE)", "3"},
    {"HLOOKUP(2,CHOOSE({1;2},{1,2,3},{7,8,9}),2,0)", "8"},
    {"MATCH(20,CHOOSE({1},B1:B5),0)", "2"},
    {"ROWS(CHOOSE({1,2},A1:A3,B1:B3))", "3"},
    {"ROWS(CHOOSE({1,2},A1:A3,B1:B5))", "5"},
    {"COLUMNS(CHOOSE({1,2},1,2))", "2"},
    {"SUMPRODUCT(CHOOSE({1,2},A1:A3,B1:B3))", "66"},
    {"SUM(CHOOSE({1},A1:A3))", "6"},
    {"SUM(CHOOSE({1,2},A1:A3,B1:B3))", "66"},
    {"COUNT(CHOOSE({1,2},A1:A3,B1:B5))", "8"},
    {"SUM(CHOOSE({1,2},A1:A3,B1:B5))", "#N/A"},
    {"INDEX(CHOOSE({1,2},A1:A3,B1:B3),3,2)", "30"},
    {"CHOOSE({1,2},A1:A3,B1:B3)", "1"},
    {"SUM(CHOOSE({1,2},A1:A3*1,B1:B3*1))", "#VALUE!", "66"},
    {"OFFSET(CHOOSE({1,2},A1:A3,B1:B3),1,0)", "#VALUE!"},
    {"INDEX(IF({1,0},\"a\",\"b\"),2)", "\"b\""},
    {"INDEX(IF({0,1},B1:B5,A1:A5),MATCH(30,B1:B5,0),2)", "30"},
    {"VLOOKUP(30,IF({1,0},B1:B5,A1:A5),2,FALSE)", "3"},
    {"ROWS(IF({1,0},A1:A3,B1:B3))", "3"},
    {"COLUMNS(IF({1,0},1,2))", "2"},
    {"SUMPRODUCT(IF({1,0},A1:A3,B1:B3))", "66"},
    {"SUMPRODUCT(IF(A1:A3>1,A1:A3))", "5"},
    {"SUM(IF({1},A1:A3))", "6"},
    {"SUM(IF({1,0},A1:A3,B1:B3))", "66"},
    {"IF({1,0},A1:A3,B1:B3)", "1"},
    {"SUM(IF({1,0},A1:A3*1,B1:B3*1))", "#VALUE!", "66"},
    {"INDEX(IFS({1,0},\"a\",TRUE,\"b\"),2)", "\"b\""},
    {"INDEX(SWITCH({1,2},1,\"a\",2,\"b\"),2)", "\"b\""},
};

// The cell of case i: plain formulas in column K, array formulas in L.
std::string ArrayChoiceCell(size_t i, bool array) { return (array ? "L" : "K") + std::to_string(20 + i); }

// --- results as grids of element texts ---------------------------------------------------------------

using TGrid = std::vector<std::vector<std::string>>;

// "{a,b;c,d}" row by row (commas inside double quotes kept), or one value.
TGrid ParseGrid(const std::string& text) {
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return {{text}};
  TGrid grid(1);
  std::string element;
  bool quoted = false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '"') quoted = !quoted;
    if (!quoted && (ch == ',' || ch == ';')) {
      grid.back().push_back(element);
      element.clear();
      if (ch == ';') grid.emplace_back();
      continue;
    }
    element += ch;
  }
  grid.back().push_back(element);
  return grid;
}

std::string ElementOf(const dzv::TSingleFormulaValue& e) {
  if (e.Kind == dzv::TFormulaValueKind::StringValue) return "\"" + Utf8(e.Text) + "\"";
  if (e.Kind == dzv::TFormulaValueKind::Number || e.Kind == dzv::TFormulaValueKind::DateTime) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", e.Number);
    return buffer;
  }
  return ElementText(e);
}

TGrid GridOf(const dzv::TFormulaValue& v) {
  if (!v.IsArray()) return {{ElementOf(v.GetSingleValue())}};
  TGrid grid;
  for (const auto& row : *v.Array) {
    grid.emplace_back();
    for (const auto& e : row) grid.back().push_back(ElementOf(e));
  }
  return grid;
}

// What the one cell of a case shows: an array's first element.
TGrid ShownInOneCell(const TGrid& grid) { return {{grid.at(0).at(0)}}; }

bool ReadNumber(const std::string& text, double& n) {
  if (text.empty() || text[0] == '"' || text[0] == '#') return false;
  char* end = nullptr;
  n = std::strtod(text.c_str(), &end);
  return end != text.c_str() && *end == '\0';
}

// Numbers within a relative 1e-12, everything else as written.
bool SameElement(const std::string& a, const std::string& b) {
  double x = 0, y = 0;
  if (ReadNumber(a, x) && ReadNumber(b, y))
    return x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
  return a == b;
}

bool SameGrid(const TGrid& a, const TGrid& b) {
  if (a.size() != b.size()) return false;
  for (size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    for (size_t c = 0; c < a[r].size(); ++c)
      if (!SameElement(a[r][c], b[r][c])) return false;
  }
  return true;
}

std::string Shown(const TGrid& grid) {
  if (grid.size() == 1 && grid[0].size() == 1) return grid[0][0];
  std::string s = "{";
  for (size_t r = 0; r < grid.size(); ++r)
    for (size_t c = 0; c < grid[r].size(); ++c) s += (r > 0 && c == 0 ? ";" : c > 0 ? "," : "") + grid[r][c];
  return s + "}";
}

// --- the workbook, ours and theirs -------------------------------------------------------------------

class OfficeRecalcCases : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 3; ++i) book.SetValue(1, i, 1, dzv::TCellValue::FromNumber(i));
    for (int i = 1; i <= 5; ++i) book.SetValue(1, i, 2, dzv::TCellValue::FromNumber(10 * i));
    book.SetFormulaText("C1", "NA()");
    book.Recalc();
  }
  TGrid Ours(const TRecalcCase& c) {
    const std::string ref = c.Ref;
    return GridOf(book.Eval(c.Formula, ref.substr(0, ref.find(':')), c.Array));
  }
  TCalcTestWorkbook book;
};

TEST_F(OfficeRecalcCases, OursMatchTheCommittedResults) {
  for (const TRecalcCase& c : kCases)
    EXPECT_TRUE(SameGrid(Ours(c), ParseGrid(c.Expected)))
        << c.Formula << " in " << c.Ref << ": ours " << Shown(Ours(c)) << ", expected " << c.Expected;
}

TEST_F(OfficeRecalcCases, ArrayChoicesMatchTheCommittedResults) {
  for (size_t i = 0; i < std::size(kArrayChoiceCases); ++i) {
    const TArrayChoiceCase& c = kArrayChoiceCases[i];
    for (const bool array : {false, true}) {
      const TGrid ours = ShownInOneCell(GridOf(book.Eval(c.Formula, ArrayChoiceCell(i, array), array)));
      const char* expected = array && c.Array ? c.Array : c.Plain;
      EXPECT_TRUE(SameGrid(ours, ParseGrid(expected)))
          << c.Formula << (array ? " as an array formula" : "") << ": ours " << Shown(ours) << ", expected "
          << expected;
    }
  }
}

// A formula for office_recalc.py: its kind, cell or range, and text.
struct TOfficeFormula {
  bool Array;
  std::string Ref, Formula;
};

// { ref -> { program -> result } } as office_recalc.py prints them.
std::map<std::string, std::map<std::string, std::string>> RecalculatedByTheOfficePrograms(
    const std::vector<TOfficeFormula>& formulas) {
  const fs::path work = fs::temp_directory_path() / ("dvx-office-recalc-" + std::to_string(::getpid()));
  fs::create_directories(work);
  {
    std::ofstream cells(work / "cells.tsv");
    for (int i = 1; i <= 3; ++i) cells << "value\tA" << i << "\t" << i << "\n";
    for (int i = 1; i <= 5; ++i) cells << "value\tB" << i << "\t" << 10 * i << "\n";
    cells << "formula\tC1\t=NA()\n";
    for (const TOfficeFormula& f : formulas)
      cells << (f.Array ? "array" : "formula") << "\t" << f.Ref << "\t=" << f.Formula << "\n";
  }
  const std::string script = std::string(DVX_SOURCE_DIR) + "/tests/engine/functions/office_recalc.py";
  const std::string out = testsupport::Shell(DVX_TEST_PYTHON " '" + script + "' '" + (work / "cells.tsv").string() +
                                             "' '" + work.string() + "'");
  std::error_code ignored;
  fs::remove_all(work, ignored);
  std::map<std::string, std::map<std::string, std::string>> results;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    results[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return results;
}

TEST_F(OfficeRecalcCases, OursMatchLibreOfficeAndGnumericWhereTheyAgree) {
  std::vector<TOfficeFormula> formulas;
  for (const TRecalcCase& c : kCases) formulas.push_back({c.Array, c.Ref, c.Formula});
  const auto theirs = RecalculatedByTheOfficePrograms(formulas);
  ASSERT_EQ(theirs.size(), std::size(kCases) + 1) << "office_recalc.py gave no results for some cells";
  int compared = 0;
  for (const TRecalcCase& c : kCases) {
    const auto& results = theirs.at(c.Ref);
    ASSERT_EQ(results.size(), 2u) << c.Ref;
    const TGrid office = ParseGrid(results.at("libreoffice")), gnumeric = ParseGrid(results.at("gnumeric"));
    if (!SameGrid(office, gnumeric)) {
      EXPECT_TRUE(c.Differs == nullptr) << c.Formula << ": the programs no longer agree on another result";
      continue;
    }
    if (c.Differs) {
      // Both still answer otherwise, for the reason given.
      EXPECT_FALSE(SameGrid(Ours(c), office)) << c.Formula << " now agrees: " << c.Differs;
      continue;
    }
    EXPECT_TRUE(SameGrid(Ours(c), office))
        << c.Formula << " in " << c.Ref << ": ours " << Shown(Ours(c)) << ", LibreOffice and gnumeric "
        << Shown(office);
    ++compared;
  }
  // Most cases are ones the two programs agree on.
  EXPECT_GT(compared, 30);
}

TEST_F(OfficeRecalcCases, ArrayChoicesMatchLibreOffice) {
  std::vector<TOfficeFormula> formulas;
  for (size_t i = 0; i < std::size(kArrayChoiceCases); ++i)
    for (const bool array : {false, true})
      formulas.push_back({array, ArrayChoiceCell(i, array), kArrayChoiceCases[i].Formula});
  const auto theirs = RecalculatedByTheOfficePrograms(formulas);
  ASSERT_EQ(theirs.size(), formulas.size() + 1) << "office_recalc.py gave no results for some cells";
  for (size_t i = 0; i < std::size(kArrayChoiceCases); ++i)
    for (const bool array : {false, true}) {
      const std::string cell = ArrayChoiceCell(i, array);
      const TGrid office = ParseGrid(theirs.at(cell).at("libreoffice"));
      const TGrid ours = ShownInOneCell(GridOf(book.Eval(kArrayChoiceCases[i].Formula, cell, array)));
      EXPECT_TRUE(SameGrid(ours, office)) << kArrayChoiceCases[i].Formula << (array ? " as an array formula" : "")
                                          << " in " << cell << ": ours " << Shown(ours) << ", LibreOffice "
                                          << Shown(office);
    }
}

}  // namespace office_recalc_cases_test
}  // namespace
}  // namespace dzvtest
