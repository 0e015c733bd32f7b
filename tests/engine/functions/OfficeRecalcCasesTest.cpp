// CHOOSE with ranges and arrays of different shapes, TRANSPOSE of scalars,
// TEXTJOIN delimiters that hold errors, the annuities at tiny rates and COTH
// and CSCH near 0, in one workbook: A1:A3 hold 1, 2, 3, B1:B5 10 to 50 and
// C1 =NA(); and element-wise choices over ranges, in a workbook of their
// own (further down). Each case sits in the cell written beside it (the row matters
// where a range is intersected with it). Our result is checked against the
// expected value committed here, and against LibreOffice and gnumeric, which
// recalculate the same workbook (office_recalc.py), wherever the two agree.
// Where both differ from us by design the reason stands beside the case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellValue.h"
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

// The data of the small table as office_recalc.py's lines: A1:A3, B1:B5 and C1.
std::string SmallTableLines() {
  std::ostringstream cells;
  for (int i = 1; i <= 3; ++i) cells << "value\tA" << i << "\t" << i << "\n";
  for (int i = 1; i <= 5; ++i) cells << "value\tB" << i << "\t" << 10 * i << "\n";
  cells << "formula\tC1\t=NA()\n";
  return cells.str();
}

// { ref -> { program -> result } } as office_recalc.py prints them, for the
// formulas over the data lines; withWorkbook is given the workbook the
// programs read before it goes.
std::map<std::string, std::map<std::string, std::string>> RecalculatedByTheOfficePrograms(
    const std::vector<TOfficeFormula>& formulas, const std::string& data = SmallTableLines(),
    bool libreOfficeOnly = false, const std::function<void(const fs::path&)>& withWorkbook = {}) {
  const fs::path work = fs::temp_directory_path() / ("dvx-office-recalc-" + std::to_string(::getpid()));
  fs::create_directories(work);
  {
    std::ofstream cells(work / "cells.tsv");
    cells << data;
    for (const TOfficeFormula& f : formulas)
      cells << (f.Array ? "array" : "formula") << "\t" << f.Ref << "\t=" << f.Formula << "\n";
  }
  const std::string script = std::string(DVX_SOURCE_DIR) + "/tests/engine/functions/office_recalc.py";
  const std::string out = testsupport::Shell(DVX_TEST_PYTHON " '" + script + "' '" + (work / "cells.tsv").string() +
                                             "' '" + work.string() + "'" +
                                             (libreOfficeOnly ? " --libreoffice-only" : ""));
  if (withWorkbook) withWorkbook(work / "cases.xlsx");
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

// The cases (each with its Formula, Cell, Row, Col and Array) over the data
// lines recalculated by both programs, as RecalculatedByTheOfficePrograms
// gives them; ours gets what each case's cell shows once our xlsx reader
// has opened the same workbook and recalculated it.
template <typename TCase>
std::map<std::string, std::map<std::string, std::string>> RecalculatedCases(const std::vector<TCase>& cases,
                                                                            const std::string& data,
                                                                            std::vector<std::string>& ours) {
  std::vector<TOfficeFormula> formulas;
  for (const TCase& c : cases) formulas.push_back({c.Array, c.Cell, c.Formula});
  ours.clear();
  return RecalculatedByTheOfficePrograms(formulas, data, false, [&](const fs::path& workbook) {
    dzv::TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(workbook.string()));
    book.Recalc(true);
    for (const TCase& c : cases) {
      int32_t xf = -1;
      const dzv::TCellValue v = book.GetCellValue(c.Row, c.Col, xf);
      ours.push_back(v.IsFormula() ? ElementOf(v.FormulaResult) : "<no formula>");
    }
  });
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

// --- element-wise choices over ranges -------------------------------------------------------------

// IF, IFS, SWITCH and CHOOSE with an array first argument and ranges among
// their values: the result takes the size common to the first argument and
// every condition, case and value (each grown to it, as for an element-wise
// operator; outside a value's own size an element is #N/A); a reference of
// several areas among the values has no array value, so the elements it
// gives are #VALUE!; and choices nested under INDEX, forty levels deep.
// H1:H10 and I1:I10 hold the same numbers on Sheet1, where the formulas
// are, and on Sheet2. Each case is calculated plain and as an array formula,
// over the ranges of its own sheet and over Sheet2's, and checked against
// the committed result and against LibreOffice.
const double kH[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
const double kI[] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8};

// depth levels of a choice that swaps 1s and 2s, under a function that
// takes a reference or an array: INDEX(CHOOSE(x, 2, 1), 0, 0) around {1;2}
// (IF(x = 1, 2, 1) in place of the CHOOSE withIf), or TRANSPOSE around
// {1,1;2,2}. The sum of the products with a weight array tells the order
// of the elements, so an even depth (21, or 2211 transposed) from an odd one.
std::string NestedSwaps(int depth, bool withIf, bool transposed = false) {
  std::string x = transposed ? "{1,1;2,2}" : "{1;2}";
  for (int i = 0; i < depth; ++i) {
    const std::string swapped = withIf ? "IF(" + x + "=1,2,1)" : "CHOOSE(" + x + ",2,1)";
    x = transposed ? "TRANSPOSE(" + swapped + ")" : "INDEX(" + swapped + ",0,0)";
  }
  return "SUMPRODUCT(" + x + (transposed ? "*{1,10;100,1000})" : "*{1;10})");
}

// depth levels of a function asked for a reference and then for a value
// over a choice: INDEX(INDEX(CHOOSE(x,1,2),1,0),1,0), or
// TRANSPOSE(INDEX(CHOOSE(x,2,1),0,0)), around {1,2}, summed.
std::string NestedReferenceCallers(int depth, bool transposed) {
  std::string x = "{1,2}";
  for (int i = 0; i < depth; ++i)
    x = transposed ? "TRANSPOSE(INDEX(CHOOSE(" + x + ",2,1),0,0))" : "INDEX(INDEX(CHOOSE(" + x + ",1,2),1,0),1,0)";
  return "SUMPRODUCT(" + x + (transposed && depth % 2 == 1 ? "*{1;10})" : "*{1,10})");
}

struct TElementChoiceCase {
  std::string Formula;
  const char* Plain;
  const char* Array = nullptr;  // where it differs from Plain
  // Set where LibreOffice answers otherwise, with the reason.
  const char* Differs = nullptr;
};

const std::vector<TElementChoiceCase> kElementChoiceCases = {
    // The values' size, not the condition's.
    {"SUM(IFS({1,0},H1:H3,TRUE,I1:I3))", "18"},
    {"SUM(IFS({1,1},H1:H3,TRUE,I1:I3))", "16"},
    {"SUM(SWITCH({1,2},1,H1:H3,2,I1:I3))", "18"},
    {"MAX(IFS({1,0},H1:H10,TRUE,I1:I10))", "9"},
    {"SUMPRODUCT(SWITCH({1,2},1,H1:H3,2,I1:I3))", "18"},
    {"INDEX(IFS({TRUE,FALSE},H1:H3,TRUE,I1:I3),3,2)", "1"},
    {"SUM(SWITCH({1,2},1,H1:H3,I1:I3))", "18"},
    {"SUM(IFS({1,0},H1:H3,{0,1},I1:I3))", "18"},
    // A value no element takes still counts to the size, and so do the
    // conditions and cases; outside a value's size an element is #N/A.
    {"ROWS(IFS({1,1},H1:H3,TRUE,I1:I5))", "5"},
    {"COUNT(IFS({1,1},H1:H3,TRUE,I1:I5))", "6"},
    {"SUM(IFS({1,1},H1:H3,TRUE,I1:I5))", "#N/A"},
    {"ROWS(IFS({1,1},H1:H3,{1;1;1;1;1;1},1))", "6"},
    {"ROWS(SWITCH({1,1},1,H1:H3,{2;2;2;2;2;2},0))", "6"},
    {"ROWS(SWITCH({1,1},1,H1:H3,I1:I5))", "5"},
    {"COUNT(SWITCH({1,3},1,H1:H3,2,I1:I5))", "3"},
    {"SUM(SWITCH({1,2},1,H1:H3,I1:I2))", "#N/A"},
    {"COUNT(IFS({1,0},H1:H3,{0;0;0},I1:I3))", "3"},
    {"ROWS(IF({1,0},H1:H3,I1:I5))", "5"},
    {"COUNT(IF({1,0},H1:H3,I1:I5))", "8"},
    // A condition no element reaches is never an error of the result.
    {"COUNT(IFS({1,1},1,1/0,2))", "2"},
    // An expression on a range keeps the formula's context.
    {"SUM(IFS({1,0},H1:H3*1,TRUE,I1:I3*1))", "#VALUE!", "18"},
    // A reference of several areas has no array value.
    {"SUM(IF({TRUE,FALSE},(H1:H2,I1:I2),0))", "#VALUE!"},
    {"SUM(IF({TRUE,FALSE},1,(H1:H2,I1:I2)))", "#VALUE!"},
    {"SUM(CHOOSE({1},(H1:H2,I1:I2)))", "#VALUE!"},
    {"SUM(IFS({1,0},(H1:H2,I1:I2),TRUE,1))", "#VALUE!"},
    {"SUM(SWITCH({1,2},1,(H1:H2,I1:I2),2,0))", "#VALUE!"},
    {"INDEX(CHOOSE({1,2},(H1:H2,I1:I2),0),1,1)", "#VALUE!"},
    {"INDEX(CHOOSE({1,2},(H1:H2,I1:I2),0),1,2)", "0"},
    {"SUM(CHOOSE({1,1},1,(H1:H2,I1:I2)))", "2"},
    {"INDEX(CHOOSE({1,2},(H1:H2,I1:I2),0),2,1)", "#REF!", nullptr,
     "a row outside an array is #REF! to INDEX; LibreOffice gives #VALUE! for any place outside an array"},
    // A single index or condition hands the areas on whole.
    {"SUM(CHOOSE(1,(H1:H2,I1:I2)))", "13"},
    {"SUM(IF(TRUE,(H1:H2,I1:I2)))", "13"},
    // Choices under INDEX, in parentheses, under a single choice, nested.
    {"INDEX((CHOOSE({1,2},H1:H3,I1:I3)),3,2)", "1"},
    {"INDEX(IF(TRUE,CHOOSE({1,2},H1:H3,I1:I3)),3,2)", "1"},
    {NestedSwaps(1, false), "12"},
    {NestedSwaps(40, false), "21"},
    {NestedSwaps(41, true), "12"},
    {NestedSwaps(40, true, true), "2211"},
    {NestedSwaps(41, false, true), "1212"},
    // Each level evaluates its argument once, so depth 30 is quick.
    {NestedReferenceCallers(30, false), "21", nullptr,
     "LibreOffice gives #VALUE! for INDEX of a row that INDEX took of an array"},
    {NestedReferenceCallers(30, true), "21"},
    {NestedReferenceCallers(31, true), "12"},
};

// The cell of case i: plain formulas in column K, array formulas in L; over
// Sheet2's ranges in M and N.
std::string ElementChoiceCell(size_t i, bool array, bool otherSheet) {
  return std::string(1, static_cast<char>('K' + (array ? 1 : 0) + (otherSheet ? 2 : 0))) + std::to_string(20 + i);
}

// The formula with its ranges on Sheet2.
std::string OnSheet2(const std::string& formula) {
  static const std::regex range("([HI][0-9]+:[HI][0-9]+)");
  return std::regex_replace(formula, range, "Sheet2!$1");
}

class ElementChoiceCases : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t sheet : {1, 2})
      for (int32_t i = 0; i < 10; ++i) {
        book.SetValue(sheet, i + 1, 8, dzv::TCellValue::FromNumber(kH[i]));
        book.SetValue(sheet, i + 1, 9, dzv::TCellValue::FromNumber(kI[i]));
      }
    book.Recalc();
  }
  // What the case's one cell shows.
  TGrid Ours(size_t i, bool array, bool otherSheet) {
    const std::string& f = kElementChoiceCases[i].Formula;
    return ShownInOneCell(GridOf(book.Eval(otherSheet ? OnSheet2(f) : f, ElementChoiceCell(i, array, otherSheet), array)));
  }
  static std::string Described(size_t i, bool array, bool otherSheet) {
    return kElementChoiceCases[i].Formula.substr(0, 120) + (array ? " as an array formula" : "") +
           (otherSheet ? " over Sheet2" : "");
  }
  TCalcTestWorkbook book;
};

TEST_F(ElementChoiceCases, MatchTheCommittedResults) {
  for (size_t i = 0; i < kElementChoiceCases.size(); ++i)
    for (const bool array : {false, true})
      for (const bool otherSheet : {false, true}) {
        const TElementChoiceCase& c = kElementChoiceCases[i];
        const char* expected = array && c.Array ? c.Array : c.Plain;
        const TGrid ours = Ours(i, array, otherSheet);
        EXPECT_TRUE(SameGrid(ours, ParseGrid(expected)))
            << Described(i, array, otherSheet) << ": ours " << Shown(ours) << ", expected " << expected;
      }
}

TEST_F(ElementChoiceCases, MatchLibreOffice) {
  std::ostringstream data;
  for (const char* sheet : {"", "Sheet2!"})
    for (int i = 0; i < 10; ++i)
      data << "value\t" << sheet << "H" << i + 1 << "\t" << kH[i] << "\nvalue\t" << sheet << "I" << i + 1 << "\t"
           << kI[i] << "\n";
  std::vector<TOfficeFormula> formulas;
  for (size_t i = 0; i < kElementChoiceCases.size(); ++i)
    for (const bool array : {false, true})
      for (const bool otherSheet : {false, true}) {
        const std::string& f = kElementChoiceCases[i].Formula;
        formulas.push_back({array, ElementChoiceCell(i, array, otherSheet), otherSheet ? OnSheet2(f) : f});
      }
  const auto theirs = RecalculatedByTheOfficePrograms(formulas, data.str());
  ASSERT_EQ(theirs.size(), formulas.size()) << "office_recalc.py gave no results for some cells";
  for (size_t i = 0; i < kElementChoiceCases.size(); ++i)
    for (const bool array : {false, true})
      for (const bool otherSheet : {false, true}) {
        const TGrid office = ParseGrid(theirs.at(ElementChoiceCell(i, array, otherSheet)).at("libreoffice"));
        const TGrid ours = Ours(i, array, otherSheet);
        if (const char* reason = kElementChoiceCases[i].Differs) {
          EXPECT_FALSE(SameGrid(ours, office)) << Described(i, array, otherSheet) << " now agrees: " << reason;
          continue;
        }
        EXPECT_TRUE(SameGrid(ours, office))
            << Described(i, array, otherSheet) << ": ours " << Shown(ours) << ", LibreOffice " << Shown(office);
      }
}

// --- range arguments: callers x argument forms x contexts -------------------------------------

// Every function that takes a reference or an array, over every form its
// range argument can take (a range, in parentheses, after unary plus, a
// choice with a single, an array and a range-expression index or
// condition, INDIRECT, OFFSET, INDEX(r,0,0), unions plain, in arithmetic
// and under a choice, array constants, nestings), each as a plain and as an
// array formula, in a row of the data and in a row below it. H1:H60 hold
// 1..60 and I1:I60 ten times the row; J1:K10 are empty. The workbook goes
// through LibreOffice and through our xlsx reader and recalculation, and
// once more after the data are written again and recalculated. Setting
// DVX_RANGE_CASES_DUMP to a file writes every case with both results there.
const char* const kRangeForms[] = {
    "$H$1:$I$60",
    "($H$1:$I$60)",
    "+$H$1:$I$60",
    "CHOOSE(1,$H$1:$I$60)",
    "CHOOSE({1,2},$H$1:$H$60,$I$1:$I$60)",
    "CHOOSE(($H$1:$H$60>30)+{1,1},$H$1:$H$60,$I$1:$I$60)",
    "CHOOSE(IF($H$1:$H$60>30,{1,1},{1,2}),$H$1:$H$60,$I$1:$I$60)",
    "IF(TRUE,$H$1:$I$60)",
    "IF({1,0},$H$1:$H$60,$I$1:$I$60)",
    "IF(($H$1:$H$60>30)*{1,1}=1,$H$1:$H$60,$I$1:$I$60)",
    "IFS(TRUE,$H$1:$I$60)",
    "IFS({1,0},$H$1:$H$60,TRUE,$I$1:$I$60)",
    "IFS(($H$1:$H$60>30)*{1,1}=1,$H$1:$H$60,TRUE,$I$1:$I$60)",
    "SWITCH(1,1,$H$1:$I$60)",
    "SWITCH({1,2},1,$H$1:$H$60,2,$I$1:$I$60)",
    "SWITCH(($H$1:$H$60>30)+{1,1},1,$H$1:$H$60,$I$1:$I$60)",
    "INDIRECT(\"H1:I60\")",
    "OFFSET($H$1,0,0,60,2)",
    "INDEX($H$1:$I$60,0,0)",
    "$H$1:$I$60*1",
    "($H$1:$H$60,$I$1:$I$60)",
    "CHOOSE(1,($H$1:$H$60,$I$1:$I$60))",
    "CHOOSE({1},($H$1:$H$60,$I$1:$I$60))",
    "($H$1:$H$60,$I$1:$I$60)*1",
    "INDEX(CHOOSE({1,2},$H$1:$H$60,$I$1:$I$60),0,0)",
    "INDEX(INDEX($H$1:$I$60,0,0),0,0)",
    "CHOOSE(1,CHOOSE({1,2},$H$1:$H$60,$I$1:$I$60))",
    "IF(TRUE,IF({1,0},$H$1:$H$60,$I$1:$I$60))",
    "TRANSPOSE(TRANSPOSE($H$1:$I$60))",
    "$H$1:$H$60",
    "CHOOSE({1},$H$1:$H$60)",
    "CHOOSE(($H$1:$H$60>30)+1,$H$1:$H$60,$I$1:$I$60)",
    "IF($H$1:$H$60>30,$H$1:$H$60,$I$1:$I$60)",
    "($H$1:$H$10,$I$1:$I$10)",
    "CHOOSE({1},($H$1:$H$10,$I$1:$I$10))",
    "($J$1:$J$10,$K$1:$K$10)",
    "CHOOSE({1},($J$1:$J$10,$K$1:$K$10))",
    "($H$1:$H$2,$I$1:$I$2)*1",
    "CHOOSE({1},1/0)",
    "{2,1}",
    "{2,1;3,4}",
    "INDEX({2,1},0,0)",
    "INDEX({2,1;3,4},0,0)",
    "INDEX({1,2},0,0)",
};

// The callers, @ standing for the range argument.
const char* const kRangeCallers[] = {
    "INDEX(@,40,2)",
    "SUM(INDEX(@,0,0))",
    "SUM(INDEX(@,0,2))",
    "VLOOKUP(40,@,2,FALSE)",
    "VLOOKUP(45,@,2)",
    "HLOOKUP(10,@,40,FALSE)",
    "LOOKUP(40,@)",
    "MATCH(40,@,0)",
    "MATCH(9,@,0)",
    "ROWS(@)",
    "COLUMNS(@)",
    "SUM(OFFSET(@,1,1,1,1))",
    "SUMIF(@,\">30\")",
    "COUNTIF(@,\">30\")",
    "SUMPRODUCT(@)",
    "SUMPRODUCT(@*{1,10})",
    "COUNTBLANK(@)",
    "SUM(TRANSPOSE(@))",
    "SUM(@)",
    "COUNT(@)",
    "MMULT(@,{1;1})",
    "SUM(LARGE(@,{1,2}))",
};

// The rows of the data where a form sits when its case is inside them: the
// range-expression choices stand in rows that show how each differs from
// a choice made in the formula's row (32, 45 and 50), the rest in the rows
// left, in order.
std::vector<int32_t> InsideRows() {
  const std::map<std::string, int32_t> pinned = {
      {"CHOOSE(($H$1:$H$60>30)+{1,1},$H$1:$H$60,$I$1:$I$60)", 32},
      {"IF(($H$1:$H$60>30)*{1,1}=1,$H$1:$H$60,$I$1:$I$60)", 50},
      {"CHOOSE(IF($H$1:$H$60>30,{1,1},{1,2}),$H$1:$H$60,$I$1:$I$60)", 45},
  };
  std::vector<int32_t> rows;
  std::vector<bool> used(61, false);
  for (const auto& [form, row] : pinned) used[static_cast<size_t>(row)] = true;
  int32_t next = 1;
  for (const char* form : kRangeForms) {
    if (const auto it = pinned.find(form); it != pinned.end()) {
      rows.push_back(it->second);
      continue;
    }
    while (used[static_cast<size_t>(next)]) ++next;
    used[static_cast<size_t>(next)] = true;
    rows.push_back(next);
  }
  return rows;
}

struct TRangeCase {
  std::string Formula, Cell;
  bool Array;
  int32_t Row, Col;
  size_t Caller, Form;
};

std::string ColumnName(int32_t col) {
  std::string name;
  for (; col > 0; col = (col - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
  return name;
}

// Caller c as a plain (array) formula in column 13 + 2c (+1); form f in its
// row of the data, or in row 101 + f below it.
std::vector<TRangeCase> RangeCases() {
  static_assert(std::size(kRangeForms) <= 60, "every form needs a row of its own inside the data");
  const std::vector<int32_t> inside = InsideRows();
  std::vector<TRangeCase> cases;
  for (size_t c = 0; c < std::size(kRangeCallers); ++c)
    for (size_t f = 0; f < std::size(kRangeForms); ++f)
      for (const bool array : {false, true})
        for (const bool below : {false, true}) {
          std::string formula = kRangeCallers[c];
          formula.replace(formula.find('@'), 1, kRangeForms[f]);
          const int32_t row = below ? 101 + static_cast<int32_t>(f) : inside[f];
          const int32_t col = 13 + 2 * static_cast<int32_t>(c) + (array ? 1 : 0);
          cases.push_back({formula, ColumnName(col) + std::to_string(row), array, row, col, c, f});
        }
  return cases;
}

std::string RangeCaseData() {
  std::ostringstream data;
  for (int i = 1; i <= 60; ++i) data << "value\tH" << i << "\t" << i << "\nvalue\tI" << i << "\t" << 10 * i << "\n";
  return data.str();
}

// The shown result of every case: the workbook opened and recalculated,
// then with the data written again and recalculated once more.
void OurRangeCaseResults(const fs::path& workbook, const std::vector<TRangeCase>& cases,
                         std::vector<std::string>& opened, std::vector<std::string>& edited) {
  dzv::TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(workbook.string()));
  auto read = [&](std::vector<std::string>& into) {
    into.clear();
    for (const TRangeCase& c : cases) {
      int32_t xf = -1;
      const dzv::TCellValue v = book.GetCellValue(c.Row, c.Col, xf);
      into.push_back(v.IsFormula() ? ElementOf(v.FormulaResult) : "<no formula>");
    }
  };
  book.Recalc(true);
  read(opened);
  for (int32_t i = 1; i <= 60; ++i) {
    book.SetCellValue(i, 8, dzv::TCellValue::FromNumber(i), -1);
    book.SetCellValue(i, 9, dzv::TCellValue::FromNumber(10 * i), -1);
  }
  book.Recalc(true);
  read(edited);
}

// Where we answer otherwise than LibreOffice by design, for a caller and a
// form (regular expressions over the case's text, the caller's up to its
// range argument): the reason. Each was checked by hand against what the
// functions' own rules give.
struct TRangeCaseDifference {
  const char* Caller;
  const char* Form;
  const char* Reason;
  bool PlainOnly = false;
};

// Forms that are no reference: unions, arrays and expressions.
#define DVX_UNION_FORMS R"(\(\$[HJ]\$1:\$[HJ]\$\d+,\$[IK]\$1:\$[IK]\$\d+\))"
#define DVX_TWO_COLUMN_FORMS R"(\$H\$1:\$I\$60|INDIRECT|OFFSET\(\$H\$1,0,0,60,2\)|\{1,2\},(1,)?\$H|\{1,0\},\$H|\{1,1\}|\{2,1;3,4\})"

const TRangeCaseDifference kRangeCaseDifferences[] = {
    {"SUMIF|COUNTIF", DVX_UNION_FORMS "|\\{|CHOOSE\\(\\(|IF\\(\\$|IFS\\(\\(|SWITCH\\(\\(|\\*1|TRANSPOSE|INDEX\\(CHOOSE",
     "SUMIF and COUNTIF take one area of cells: an array or a union is refused; LibreOffice takes their values"},
    {"MATCH", DVX_TWO_COLUMN_FORMS "|" DVX_UNION_FORMS,
     "a search array of two columns or two areas is #N/A to MATCH; LibreOffice gives #VALUE!"},
    {"INDEX|SUM\\(INDEX", R"(^\$H\$1:\$H\$60$|^CHOOSE\(\{1\},\$H|CHOOSE\(\(\$H\$1:\$H\$60>30\)\+1|^IF\(\$H|\{2,1\}|\{1,2\}|\{2,1;3,4\}|CHOOSE\(\{1\},1/0)",
     "a row or column outside the range or array is #REF! to INDEX; LibreOffice gives #VALUE!"},
    {"INDEX|SUM\\(INDEX|ROWS|COLUMNS|SUM\\(OFFSET", DVX_UNION_FORMS,
     "a reference of several areas is #REF! to INDEX, ROWS, COLUMNS and OFFSET (and #VALUE! under an array index); LibreOffice gives #VALUE!"},
    {"INDEX|SUM\\(INDEX|ROWS|COLUMNS", R"(\*1|\$H\$1:\$H\$60>30)",
     "an expression that is no reference is taken whole as an array where a reference is asked for; LibreOffice meets it with the formula's row (an error below the data)",
     true},
    {"SUM\\(OFFSET", R"(\{|\*1|TRANSPOSE|INDEX\(CHOOSE)", "OFFSET takes only a reference; LibreOffice gives #VALUE! for the arrays too"},
    {"SUM\\(OFFSET|SUMIF|COUNTIF", R"(^IFS\(TRUE|^SWITCH\(1,1)",
     "IFS and SWITCH hand the chosen range on as a reference; LibreOffice gives no reference from them in an array formula"},
    {"SUM\\(TRANSPOSE", R"(^\$H|^\(\$H|^\+\$H|^CHOOSE\(1,\$H|^IFS?\(TRUE,\$H|^SWITCH\(1,1|^INDEX\(|^INDIRECT|^OFFSET)",
     "TRANSPOSE of a reference outside an array formula is refused; LibreOffice transposes it", true},
    {"SUMPRODUCT\\(@\\)", DVX_UNION_FORMS, "a union has no array value (#VALUE!); LibreOffice multiplies its areas"},
    {"VLOOKUP|HLOOKUP", R"(^\$H\$1:\$H\$60$|^CHOOSE\(\{1\},\$H|CHOOSE\(\(\$H\$1:\$H\$60>30\)\+1|^IF\(\$H|CHOOSE\(\{1\},1/0)",
     "an index beyond the table is #REF! once a row is found (#N/A when none is, an error element is the result); LibreOffice checks the index first and gives #VALUE!"},
    {"HLOOKUP", R"(\{2,1\}|\{1,2\}|\{2,1;3,4\})", "a row index beyond the array is #N/A when nothing is found; LibreOffice gives #VALUE!"},
    {"VLOOKUP\\(45", R"(\(\$H\$1:\$H\$60>30\)\*\{1,1\}=1)",
     "an approximate search over a first column that is not sorted: the binary search's answer, where LibreOffice's search finds another row"},
    {"LOOKUP\\(40", DVX_UNION_FORMS, "a lookup vector of several areas is #N/A to LOOKUP; LibreOffice gives #VALUE!"},
    {"MMULT", R"(CHOOSE\(\{1\},1/0\))", "MMULT returns the error element of its operand; LibreOffice gives #VALUE!"},
    {"SUM\\(LARGE", R"(\(\$J\$1:\$J\$10,\$K\$1:\$K\$10\))", "LARGE over the empty cells of a union has no k-th value (#NUM!); LibreOffice gives #VALUE! for the union"},
    {"COUNTBLANK", R"(^IFS\(\(|^SWITCH\(\()",
     "an error of the formula's row (below the data) is COUNTBLANK's result; LibreOffice counts 0", true},
};
#undef DVX_UNION_FORMS
#undef DVX_TWO_COLUMN_FORMS

// The reason the case of caller c and form f answers otherwise than
// LibreOffice, else null.
const char* KnownRangeCaseDifference(size_t caller, size_t form, bool array) {
  const std::string callerText = kRangeCallers[caller], formText = kRangeForms[form];
  for (const TRangeCaseDifference& d : kRangeCaseDifferences) {
    if (d.PlainOnly && array) continue;
    if (std::regex_search(callerText, std::regex(std::string("^(") + d.Caller + ")")) &&
        std::regex_search(formText, std::regex(d.Form)))
      return d.Reason;
  }
  return nullptr;
}

TEST(RangeArgumentCases, MatchLibreOffice) {
  const std::vector<TRangeCase> cases = RangeCases();
  std::vector<TOfficeFormula> formulas;
  for (const TRangeCase& c : cases) formulas.push_back({c.Array, c.Cell, c.Formula});
  std::vector<std::string> opened, edited;
  const auto theirs = RecalculatedByTheOfficePrograms(formulas, RangeCaseData(), true, [&](const fs::path& workbook) {
    OurRangeCaseResults(workbook, cases, opened, edited);
  });
  ASSERT_EQ(theirs.size(), cases.size()) << "office_recalc.py gave no results for some cells";
  ASSERT_EQ(opened.size(), cases.size());
  std::ofstream dump;
  if (const char* path = std::getenv("DVX_RANGE_CASES_DUMP")) dump.open(path);
  int32_t differing = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const TRangeCase& c = cases[i];
    const std::string office = theirs.at(c.Cell).at("libreoffice");
    const std::string described = c.Formula + (c.Array ? " as an array formula" : "") + " in " + c.Cell;
    if (dump.is_open()) dump << described << "\t" << opened[i] << "\t" << edited[i] << "\t" << office << "\n";
    EXPECT_TRUE(SameGrid({{opened[i]}}, {{edited[i]}}))
        << described << ": " << opened[i] << " when opened, " << edited[i] << " after an edit";
    const char* reason = KnownRangeCaseDifference(c.Caller, c.Form, c.Array);
    const bool same = SameGrid({{opened[i]}}, ParseGrid(office));
    if (!same) ++differing;
    if (reason) continue;
    EXPECT_TRUE(same) << described << ": ours " << opened[i] << ", LibreOffice " << office;
  }
  std::cout << cases.size() << " cases, " << differing << " answered otherwise than LibreOffice for the reasons given\n";
}

// --- arrays with error elements: lookups and aggregates ------------------------------------

// The lookups (MATCH of each type, LOOKUP in both forms, VLOOKUP and
// HLOOKUP approximate and exact) for values below, equal to the first,
// between and above the elements, and the aggregates, over arrays with no,
// one, several and only error elements: constants of one element, a row or
// a column, sorted or not; arrays computed as 1/(range=value); arrays of
// CHOOSE, IF and IFS with an array index; a union under {1}; and ranges,
// one of them with error cells. Each case is a plain and an array formula
// in a row below the data; the aggregates of expressions over the data's
// ranges also in a row of the data. H1:H10 = 3,1,4,1,5,9,2,6,5,3;
// I1:I10 = 2,7,1,8,2,8,1,8,2,8; J1:J10 ten fruit names; K1:K10 = 10..100;
// L1:L10 = K with #N/A in L3 and #DIV/0! in L6. The workbook goes through
// LibreOffice, gnumeric and our xlsx reader and recalculation. Setting
// DVX_ERROR_ARRAY_CASES_DUMP to a file writes every case with the three
// results there.
const char* const kErrorArrayForms[] = {
    "{1;3;5;7}",
    "{5;1;7;3}",
    "{1,3,5,7}",
    "{3}",
    "{#N/A}",
    "{1;#N/A;5;7}",
    "{1,#DIV/0!,5,7}",
    "{#N/A;3;#N/A;7}",
    "{#N/A;#N/A}",
    "{#N/A,#DIV/0!}",
    "{5;#N/A;1;3}",
    "1/($H$1:$H$10=5)",
    "1/($J$1:$J$10=\"kiwi\")",
    "1/($H$1:$H$10>100)",
    "1/(($H$1:$H$10=1)*($I$1:$I$10=1))",
    "1/($H$1:$H$10=9)",
    "$H$1:$H$10/($I$1:$I$10>2)",
    "1/({3,1,4,1,5}=1)",
    "CHOOSE({1},NA())",
    "CHOOSE({1},1/0)",
    "CHOOSE({1;2;3},1,NA(),5)",
    "IF({TRUE;FALSE;TRUE},{1;3;5},NA())",
    "IFS({TRUE},NA())",
    "IFS({TRUE;FALSE},{1;3},TRUE,1/0)",
    "CHOOSE({1},($K$1:$K$10,$H$1:$H$10))",
    "CHOOSE({1},$H$1:$H$10)",
    "$K$1:$K$10",
    "$L$1:$L$10",
};

// The callers: @ stands for the array, $v for the lookup value.
const char* const kErrorArrayCallers[] = {
    "MATCH($v,@,1)",       "MATCH($v,@,0)",          "MATCH($v,@,-1)",          "LOOKUP($v,@)",
    "LOOKUP($v,@,$K$1:$K$10)", "VLOOKUP($v,@,1,TRUE)", "VLOOKUP($v,@,1,FALSE)", "HLOOKUP($v,@,1,TRUE)",
    "HLOOKUP($v,@,1,FALSE)", "AVERAGE(@)",          "MAX(@)",                  "MIN(@)",
    "LARGE(@,1)",          "SMALL(@,1)",             "STDEV(@)",                "VAR(@)",
    "MEDIAN(@)",           "MODE(@)",                "PERCENTILE(@,0.5)",       "SUM(@)",
    "PRODUCT(@)",          "COUNT(@)",               "COUNTA(@)",
};
const char* const kLookupValues[] = {"0", "1", "2", "45"};

// The rows of the issue this table was made for, beside the table.
const char* const kErrorArrayRows[] = {
    "MATCH(45,{#N/A},1)",
    "MATCH(0,{#N/A},-1)",
    "MATCH(45,IFS({TRUE},NA()),1)",
    "LOOKUP(45,CHOOSE({1},NA()),{\"x\"})",
    "INDEX($J$1:$J$10,MATCH(45,CHOOSE({1},1/0),1))",
    "MATCH(45,CHOOSE({1},($K$1:$K$10,$H$1:$H$10)),1)",
    "LOOKUP(45,CHOOSE({1},($K$1:$K$10,$H$1:$H$10)),$J$1:$J$10)",
    "LOOKUP(2,1/($J$1:$J$10=\"kiwi\"),$K$1:$K$10)",
    "LOOKUP(2,1/($H$1:$H$10=5),$K$1:$K$10)",
    "LOOKUP(2,1/($H$1:$H$10>100),$K$1:$K$10)",
    "LOOKUP(2,1/(($H$1:$H$10=1)*($I$1:$I$10=1)),$J$1:$J$10)",
    "MATCH(2,1/($H$1:$H$10=5),1)",
    "MATCH(45,{#N/A;#N/A},1)",
    "LOOKUP(45,{1;#N/A},{\"a\";\"b\"})",
    "AVERAGE({3;#N/A;4})",
    "MAX({1,#DIV/0!})",
    "LARGE({3;#N/A;4},1)",
    "STDEV({1;2;#N/A})",
    "MAX(IF({TRUE},{1,#N/A}))",
    "SUM({3;#N/A;4})",
    "PRODUCT({3;#N/A;4})",
    "MEDIAN({3;#N/A;4})",
    "SUMPRODUCT({3;#N/A;4})",
    "MAX($L$1:$L$10)",
    "AVERAGEA({3;#N/A;4})",
    "MINA({1,#DIV/0!})",
    "SUMSQ({3;#N/A;4})",
    "DEVSQ({3;#N/A;4})",
    "GEOMEAN({3;#N/A;4})",
    "AGGREGATE(4,6,1/{1,0,0.5})",
    "AGGREGATE(9,6,1/{1,0,0.5})",
    "AGGREGATE(1,6,1/{1,0,0.5})",
    "AGGREGATE(7,6,1/{1,0,0.5})",
    "AGGREGATE(12,6,1/{1,0,0.5})",
    "AGGREGATE(14,6,1/{1,0,0.5},1)",
    "AGGREGATE(16,6,1/{1,0,0.5},0.5)",
    "AGGREGATE(4,4,1/{1,0,0.5})",
    "AGGREGATE(4,6,$L$1:$L$10)",
    "SUBTOTAL(4,1/{1,0,0.5})",
    "SUM(--(($H$1:$H$2,$I$1:$I$2)>0))",
    "SUM(--(($H$1:$H$2,$I$1:$I$2)=1))",
    "ISERROR(($H$1:$H$2,$I$1:$I$2)&\"\")",
    "SUM(LEN(($H$1:$H$2,$I$1:$I$2)))",
    "SUMPRODUCT(--(($H$1:$H$2,$I$1:$I$2)>0))",
    "SUMPRODUCT(LEN(($H$1:$H$2,$I$1:$I$2)))",
    "SUM(IF(($H$1:$H$2,$I$1:$I$2)>2,1,0))",
    "SUM((OFFSET($H$1,0,0,10,1),$K$1:$K$10))",
    "COUNT((OFFSET($H$1,0,0,10,1),$K$1:$K$10))",
    "MAX((OFFSET($H$1,0,0,10,1),$K$1:$K$10))",
    "SUM(OFFSET($H$1,0,0,10,1))",
    "INDEX((INDEX({3,1;4,1;5,9},0,0),$K$1:$K$10),2,1,2)",
    "VLOOKUP(9,$H:$I+0,2,FALSE)",
    "MATCH(9,$H:$H*1,0)",
};

struct TErrorArrayCase {
  std::string Formula, Cell;
  bool Array, Inside;
  int32_t Row, Col;
  int32_t Caller = -1, Form = -1;  // -1 for the issue's rows
};

// Caller-and-value column k (plain, then array formula) of block b: block
// 0 below the data (row 21 + form), blocks 1 to 3 inside it (row 1 + form
// mod 10, block 1 + form div 10); the issue's rows in columns A and B from
// row 60 (plain, array). The table starts at column N.
std::vector<TErrorArrayCase> ErrorArrayCases() {
  std::vector<TErrorArrayCase> cases;
  std::vector<std::pair<int32_t, std::string>> callers;  // caller, value
  for (int32_t c = 0; c < static_cast<int32_t>(std::size(kErrorArrayCallers)); ++c) {
    if (std::string(kErrorArrayCallers[c]).find("$v") == std::string::npos) {
      callers.push_back({c, ""});
      continue;
    }
    for (const char* v : kLookupValues) callers.push_back({c, v});
  }
  const int32_t width = static_cast<int32_t>(callers.size());
  for (int32_t f = 0; f < static_cast<int32_t>(std::size(kErrorArrayForms)); ++f)
    for (int32_t k = 0; k < width; ++k)
      for (const bool array : {false, true})
        for (const bool inside : {false, true}) {
          std::string formula = kErrorArrayCallers[callers[static_cast<size_t>(k)].first];
          formula.replace(formula.find('@'), 1, kErrorArrayForms[f]);
          if (const size_t at = formula.find("$v"); at != std::string::npos)
            formula.replace(at, 2, callers[static_cast<size_t>(k)].second);
          // Inside the data only where the row can matter: an aggregate
          // of an expression over the data's ranges.
          if (inside && (callers[static_cast<size_t>(k)].second != "" ||
                         !std::regex_search(kErrorArrayForms[f], std::regex(R"(\$[HIJ]\$1:\$[HIJ]\$10[/=>])"))))
            continue;
          const int32_t block = inside ? 1 + f / 10 : 0;
          const int32_t row = inside ? 1 + f % 10 : 21 + f;
          const int32_t col = 14 + (2 * block + (array ? 1 : 0)) * width + k;
          cases.push_back({formula, ColumnName(col) + std::to_string(row), array, inside, row, col,
                           callers[static_cast<size_t>(k)].first, f});
        }
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kErrorArrayRows)); ++i)
    for (const bool array : {false, true}) {
      const int32_t row = 60 + i, col = array ? 2 : 1;
      cases.push_back({kErrorArrayRows[i], ColumnName(col) + std::to_string(row), array, false, row, col});
    }
  return cases;
}

const char* const kFruits[] = {"apple", "banana", "cherry", "date", "fig", "kiwi", "lemon", "mango", "orange", "pear"};

std::string ErrorArrayData() {
  std::ostringstream data;
  for (int i = 0; i < 10; ++i) {
    const std::string r = std::to_string(i + 1);
    data << "value\tH" << r << "\t" << kH[i] << "\nvalue\tI" << r << "\t" << kI[i] << "\ntext\tJ" << r << "\t"
         << kFruits[i] << "\nvalue\tK" << r << "\t" << 10 * (i + 1) << "\n";
    if (i == 2)
      data << "formula\tL3\t=NA()\n";
    else if (i == 5)
      data << "formula\tL6\t=1/0\n";
    else
      data << "value\tL" << r << "\t" << 10 * (i + 1) << "\n";
  }
  return data.str();
}

// Where we answer otherwise than LibreOffice, for a caller and a form
// (regular expressions over their texts, the caller's from its start; for
// the rows beside the table both over the row's formula): the reason, and
// whether we answer as gnumeric does (checked) or otherwise than both
// programs (the reason says why). The lookups follow one rule over arrays:
// elements that do not compare (errors) are passed over, and an
// approximate match is the last element that compared and is not past the
// value, in the array's order, or #N/A.
struct TErrorArrayDifference {
  const char* Caller;
  const char* Form;
  const char* Reason;
  bool AsGnumeric = true;
};

#define DVX_UNSORTED_FORMS R"(^\{5;|^CHOOSE\(\{1\},\$H|^\$H\$1:\$H\$10/|^1/\(\$H\$1:\$H\$10=5\)|^IF\(\{TRUE;FALSE)"
#define DVX_COMPUTED_ERROR_FORMS R"(^1/\(|^\$H\$1:\$H\$10/|^\$L\$1|^CHOOSE\(\{1\},(NA|\()|^IFS\(\{TRUE\},NA)"

const TErrorArrayDifference kErrorArrayDifferences[] = {
    {R"(MATCH\(\$v,@,-?1\)|LOOKUP\(\$v,@)", DVX_UNSORTED_FORMS "|^\\{1[;,]3[;,]5[;,]7\\}",
     "an approximate search of an array that is not in order for it: the programs search by halves, we scan it in "
     "order",
     false},
    {R"(VLOOKUP\(\$v,@,1,TRUE\))", R"(^\{5;|^IF\(|^CHOOSE\(\{1\},\$H)",
     "an approximate search of a column that is not in order or holds an error: LibreOffice finds nothing, gnumeric "
     "and we the row that the search by halves meets"},
    {R"(VLOOKUP\(\$v,@,1,FALSE\))", R"(^CHOOSE\(\{1\},1/0\))",
     "the one error element of the table is the result; LibreOffice's exact search finds nothing"},
    {R"(VLOOKUP\(\$v,@,1,FALSE\))", R"(^CHOOSE\(\{1\},\()",
     "a union has no array value, so the table is #VALUE!; the programs' exact search finds nothing in it", false},
    {R"(MATCH\(\$v,@,-?1\)|VLOOKUP\(\$v,@,1,TRUE\))", R"(^CHOOSE\(\{1;2;3\}|^IFS\(\{TRUE;FALSE\})",
     "gnumeric has no element-wise CHOOSE and IFS, and LibreOffice's search by halves stops at the error element "
     "or answers its position; we pass over it",
     false},
    {R"(MATCH\(\$v,@,-1\))", R"(^CHOOSE\(\{1\},1/0\))",
     "LibreOffice answers the position of the one error element, gnumeric takes CHOOSE({1},1/0) for the error; we "
     "find nothing (#N/A)",
     false},
    {R"(MATCH|LOOKUP|VLOOKUP|HLOOKUP)", DVX_COMPUTED_ERROR_FORMS,
     "LibreOffice's search by halves answers an error element met, or stops at it; gnumeric and we pass over the "
     "errors"},
    {".", R"(\{[^}]*#)",
     "an array constant that holds an error is #N/A as a whole to LibreOffice; gnumeric and we take its elements"},
    {"MODE", "", "no value repeats: LibreOffice gives #VALUE!, gnumeric and we #N/A (and an intersected error "
                 "#VALUE!)"},
    {"SUM", R"(^\$L\$1)", "the first error cell of the range is the result; LibreOffice answers a later one"},
    {"HLOOKUP", R"(^\$K\$1)", "an approximate HLOOKUP over one column answers its first cell; LibreOffice finds none"},
};
#undef DVX_UNSORTED_FORMS
#undef DVX_COMPUTED_ERROR_FORMS

const TErrorArrayDifference* KnownErrorArrayDifference(const TErrorArrayCase& c) {
  const std::string callerText = c.Caller >= 0 ? kErrorArrayCallers[c.Caller] : c.Formula;
  const std::string formText = c.Form >= 0 ? kErrorArrayForms[c.Form] : c.Formula;
  for (const TErrorArrayDifference& d : kErrorArrayDifferences) {
    // In a row's formula a form starts after an opening parenthesis or a comma.
    const std::string form =
        c.Form >= 0 ? d.Form : std::regex_replace(d.Form, std::regex(R"((^|\|)\^)"), "$1[(,]");
    if (std::regex_search(callerText, std::regex(std::string("^(") + d.Caller + ")")) &&
        std::regex_search(formText, std::regex(form)))
      return &d;
  }
  return nullptr;
}

TEST(ErrorArrayCases, MatchLibreOffice) {
  const std::vector<TErrorArrayCase> cases = ErrorArrayCases();
  std::vector<std::string> ours;
  const auto theirs = RecalculatedCases(cases, ErrorArrayData(), ours);
  ASSERT_EQ(theirs.size(), cases.size() + 2) << "office_recalc.py gave no results for some cells";
  ASSERT_EQ(ours.size(), cases.size());
  std::ofstream dump;
  if (const char* path = std::getenv("DVX_ERROR_ARRAY_CASES_DUMP")) dump.open(path);
  int32_t differing = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const TErrorArrayCase& c = cases[i];
    const std::string office = theirs.at(c.Cell).at("libreoffice"), gnumeric = theirs.at(c.Cell).at("gnumeric");
    const std::string described =
        c.Formula + (c.Array ? " as an array formula" : "") + " in " + c.Cell + (c.Inside ? " (inside the data)" : "");
    if (dump.is_open()) dump << described << "\t" << ours[i] << "\t" << office << "\t" << gnumeric << "\n";
    if (SameGrid({{ours[i]}}, ParseGrid(office))) continue;
    ++differing;
    const TErrorArrayDifference* known = KnownErrorArrayDifference(c);
    if (!known) {
      ADD_FAILURE() << described << ": ours " << ours[i] << ", LibreOffice " << office << ", gnumeric " << gnumeric;
      continue;
    }
    if (known->AsGnumeric) {
      EXPECT_TRUE(SameGrid({{ours[i]}}, ParseGrid(gnumeric)))
          << described << ": ours " << ours[i] << ", LibreOffice " << office << ", gnumeric " << gnumeric << " ("
          << known->Reason << ")";
    }
  }
  std::cout << cases.size() << " cases, " << differing << " answered otherwise than LibreOffice for the reasons given\n";
}

// --- operators over arrays ---------------------------------------------------------------------

// Every operator (arithmetic, &, comparisons, unary minus and percent)
// over ranges, array constants and computed arrays that hold numbers,
// errors, texts, blanks and Booleans: each element gets the result of its
// own operands (an error among them, the left one first; #VALUE! for a
// text that is no number), a dimension of 1 is broadcast, and past the
// smaller operand's extent an element is #N/A. Each expression sits under
// callers that show its elements (INDEX), count or sum them (COUNT, SUM,
// SUMPRODUCT, MAX with IF and IFERROR) and search them (MATCH, LOOKUP,
// VLOOKUP), plain and as an array formula, in rows below the data; sorted
// expressions go under the approximate searches; lookups over whole
// columns with a header row beside them. H1:H10 = 3,1,4,1,5,9,2,6,5,3;
// I1:I10 = 2,7,1,8,2,8,1,8,2,8; K1:K10 = 10..100; M1:M10 = 1,"a",2,"b",
// 3,4,"c",5,6,7; N1:N10 = 1, "a", blank, #DIV/0!, TRUE, "3", #N/A, 4,
// FALSE, 2; P1 "key", Q1 "value", P2:P11 = 1..10, Q2:Q11 = 10..100.
// Setting DVX_OPERATOR_CASES_DUMP to a file writes every case with both
// results there.
const char* const kOperatorOperands[] = {
    "$H$1:$H$10",
    "$M$1:$M$10",
    "$N$1:$N$10",
    "{1;\"a\";TRUE;\"3\"}",
    "CHOOSE({1;2;3;4},2,\"x\",NA(),TRUE)",
    "1/($H$1:$H$10-1)",
    "($I$1:$I$10=8)",
};
const char* const kBinaryOperators[] = {"+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="};

// The expressions: each operand with a scalar on either side, pairs of
// one shape, a column with a row (broadcast), a longer column with a
// shorter one, unary minus and percent.
std::vector<std::string> OperatorForms() {
  std::vector<std::string> forms;
  for (const char* op : kBinaryOperators) {
    for (const char* a : kOperatorOperands) forms.push_back(std::string("(") + a + ")" + op + "2");
    for (const char* a : {"$N$1:$N$10", "CHOOSE({1;2;3;4},2,\"x\",NA(),TRUE)"})
      forms.push_back(std::string("2") + op + "(" + a + ")");
    forms.push_back(std::string("$H$1:$H$10") + op + "$N$1:$N$10");
    forms.push_back(std::string("(1/($H$1:$H$10-1))") + op + "$M$1:$M$10");
    forms.push_back(std::string("$N$1:$N$10") + op + "{1,2}");
    forms.push_back(std::string("$N$1:$N$10") + op + "{1;2;3}");
  }
  for (const char* a : kOperatorOperands) {
    forms.push_back(std::string("-(") + a + ")");
    forms.push_back(std::string("(") + a + ")%");
  }
  return forms;
}

const char* const kOperatorCallers[] = {
    "SUM(IFERROR(@,0))", "SUMPRODUCT(IFERROR(@,0))", "COUNT(@)", "SUM(IF(ISERROR(@),1,0))",
    "SUM(IF(ISTEXT(@),1,0))", "MAX(IF(ISNUMBER(@),@))", "INDEX(@,2,1)", "INDEX(@,3,1)",
    "INDEX(@,4,1)", "INDEX(@,6,1)", "INDEX(@,7,2)", "MATCH(2,@,0)",
    "MATCH(TRUE,@,0)", "VLOOKUP(\"2\",@,1,FALSE)", "LOOKUP(2,1/(@),$K$1:$K$10)",
};

// Expressions in order for the approximate searches, and those searches.
const char* const kSortedForms[] = {
    "$K$1:$K$10/10",
    "$K$1:$K$10/10+0.5",
    "-$K$1:$K$10",
    "$K$1:$K$10>40",
    "CHAR(64+$K$1:$K$10/10)",
    "$K$1:$K$10/($H$1:$H$10<9)",
    "{1;2;3}+{0;0;0;0}",
};
const char* const kApproxCallers[] = {
    "MATCH(5,@,1)",  "MATCH(\"E\",@,1)", "MATCH(TRUE,@,1)",         "MATCH(-35,@,-1)", "MATCH(100,@,1)",
    "MATCH(0,@,1)",  "LOOKUP(5,@,$K$1:$K$10)", "LOOKUP(\"z\",@,$K$1:$K$10)", "VLOOKUP(5,@,1,TRUE)",
};

// The issue's rows and lookups over whole columns with a header row.
const char* const kOperatorRows[] = {
    "LOOKUP(2,1/($H$1:$H$10=5)/($I$1:$I$10=2),$K$1:$K$10)",
    "LOOKUP(2,1/($H$1:$H$10=5)/1,$K$1:$K$10)",
    "SUM(IFERROR($M$1:$M$10*1,0))",
    "SUMPRODUCT(IFERROR($M$1:$M$10*1,0))",
    "INDEX(1/{1;0;2}*2,3)",
    "MAX(IF(ISNUMBER($M$1:$M$10*1),$M$1:$M$10*1))",
    "SUM(IF(ISERROR($M$1:$M$10+0),1,0))",
    "COUNT(1/($H$1:$H$10-1))",
    "MATCH(TRUE,{\"a\";\"b\"},1)",
    "LOOKUP(\"z\",$H$1:$H$10+0,$K$1:$K$10)",
    "INDEX((CHOOSE({1},$H$1:$H$10),$K$1:$K$10),2,1,2)",
    "INDEX((INDEX({3,1;4,1;5,9},0,0),$K$1:$K$10),2,1,2)",
    "VLOOKUP(9,$P:$Q+0,2,FALSE)",
    "MATCH(9,$P:$P*1,0)",
    "MATCH(TRUE,$P:$P=9,0)",
    "MATCH(-9,-$P:$P,0)",
    "MATCH(\"9\",$P:$P&\"\",0)",
    "VLOOKUP(\"9\",$P:$Q&\"\",2,FALSE)",
    "LOOKUP(2,1/($P:$P=9),$Q:$Q)",
    "LOOKUP(2,1/($P:$P>5)/($Q:$Q<100),$Q:$Q)",
    "INDEX($P:$Q+0,11,2)",
    "INDEX($P:$Q&\"\",1,2)",
    "INDEX($P:$P*1,1)",
    "VLOOKUP(9,IFERROR($P:$Q+0,0),2,FALSE)",
    "SUMPRODUCT(($P:$P>5)*$Q:$Q)",
    "SUM(IFERROR($P:$P*1,0))",
    "COUNT($P:$P/($P:$P>0))",
};

struct TOperatorCase {
  std::string Formula, Cell, Form, Caller;
  bool Array;
  int32_t Row, Col;
};

// Callers of the expressions in columns from AA (plain, then array
// formula), one row from 21 on for each expression and then each sorted
// one; the issue's rows in columns A and B from row 21.
std::vector<TOperatorCase> OperatorCases() {
  std::vector<TOperatorCase> cases;
  auto add = [&](const std::string& caller, const std::string& form, int32_t row, int32_t col, bool array) {
    std::string formula = caller;
    for (size_t at = formula.find('@'); at != std::string::npos; at = formula.find('@', at + form.size()))
      formula.replace(at, 1, form);
    cases.push_back({formula, ColumnName(col) + std::to_string(row), form, caller, array, row, col});
  };
  const std::vector<std::string> forms = OperatorForms();
  const int32_t width = static_cast<int32_t>(std::size(kOperatorCallers));
  int32_t row = 21;
  for (const std::string& form : forms) {
    for (int32_t k = 0; k < width; ++k)
      for (const bool array : {false, true}) add(kOperatorCallers[k], form, row, 27 + k + (array ? width : 0), array);
    ++row;
  }
  for (const char* form : kSortedForms) {
    for (int32_t k = 0; k < static_cast<int32_t>(std::size(kApproxCallers)); ++k)
      for (const bool array : {false, true}) add(kApproxCallers[k], form, row, 27 + k + (array ? width : 0), array);
    ++row;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kOperatorRows)); ++i)
    for (const bool array : {false, true}) add("@", kOperatorRows[i], 21 + i, array ? 2 : 1, array);
  return cases;
}

std::string OperatorData() {
  const char* const m[] = {"1", "a", "2", "b", "3", "4", "c", "5", "6", "7"};
  const char* const n[] = {"value\t1", "text\ta", "", "formula\t=1/0", "formula\t=TRUE()",
                           "text\t3",  "formula\t=NA()", "value\t4", "formula\t=FALSE()", "value\t2"};
  std::ostringstream data;
  for (int i = 0; i < 10; ++i) {
    const std::string r = std::to_string(i + 1);
    data << "value\tH" << r << "\t" << kH[i] << "\nvalue\tI" << r << "\t" << kI[i] << "\nvalue\tK" << r << "\t"
         << 10 * (i + 1) << "\n";
    data << (std::isdigit(static_cast<unsigned char>(m[i][0])) ? "value" : "text") << "\tM" << r << "\t" << m[i] << "\n";
    if (const std::string cell = n[i]; !cell.empty()) {
      const size_t tab = cell.find('\t');
      data << cell.substr(0, tab) << "\tN" << r << "\t" << cell.substr(tab + 1) << "\n";
    }
    data << "value\tP" << (i + 2) << "\t" << (i + 1) << "\nvalue\tQ" << (i + 2) << "\t" << 10 * (i + 1) << "\n";
  }
  data << "text\tP1\tkey\ntext\tQ1\tvalue\n";
  return data.str();
}

// Where we answer otherwise than LibreOffice, for a caller and a form
// (regular expressions over their texts): the reason, and whether we
// answer as gnumeric does (checked; gnumeric has no element-wise CHOOSE,
// so not for its forms) or otherwise than both programs.
struct TOperatorDifference {
  const char* Caller;
  const char* Form;
  const char* Reason;
  bool AsGnumeric = true;
  bool PlainOnly = false;
};

const TOperatorDifference kOperatorDifferences[] = {
    {".", R"(\{1;2;3\})",
     "a column of 10 (or 4) with a column of 3: the rows past the shorter one are #N/A elements (the spreadsheet "
     "rule); both programs give a result of the shorter one's rows",
     false},
    {"SUMPRODUCT", R"(\^)",
     "LibreOffice's power gives 1 for 1 to the power of an error; gnumeric intersects the ranges under SUMPRODUCT in "
     "a plain formula",
     false, true},
    {"INDEX", R"(1/\(\$H\$1:\$H\$10-1\)\)&)",
     "a fraction joined as a text: each program writes other digits (LibreOffice fewer, gnumeric those of a longer "
     "number)",
     false},
    {"MATCH\\(-35", "CHAR", "a number searched among texts: LibreOffice takes every text as above it; we find no "
     "element of the value's kind (gnumeric the same in an array formula)", false},
    {"MATCH\\(TRUE", "",
     "LibreOffice has no Boolean kind: MATCH finds TRUE as the number 1 and orders it among numbers; gnumeric and we "
     "find no Boolean"},
    {".", R"([=<>]|TRUE|\$N\$1)",
     "LibreOffice has no Boolean kind: a comparison gives 1 or 0, which COUNT counts, SUM adds, MATCH finds for TRUE, "
     "& joins as 1 and a comparison orders as a number"},
    {"INDEX", R"(\$[HIKMN]\$1:|\$P:)",
     "an expression over ranges is taken whole as an array by INDEX in a plain formula; LibreOffice meets it with "
     "the formula's row",
     true, true},
    {"INDEX", R"(^\{1;|^\(\{1;|^-\(\{1;|^\(CHOOSE|^2.\(CHOOSE|^-\(CHOOSE|\{1;2;3\})",
     "a row past the array is #REF! to INDEX; LibreOffice gives #VALUE!"},
    {"INDEX\\(@,7,2\\)", "", "a column past the array is #REF! to INDEX; LibreOffice gives #VALUE!"},
    {"LOOKUP\\(2,1/", "",
     "an approximate search of an array that is not in order: both programs search by halves, we scan it in order",
     false},
    {".", R"(\^)",
     "LibreOffice's power over arrays gives #NUM! for an error or text operand, and 1 for 1 to the power of an error"},
    {".", "&", "LibreOffice's & over arrays joins an error element as a text"},
    {"MATCH\\(\"E\"", "",
     "a text searched among numbers: LibreOffice's MATCH takes every number as below it, gnumeric and we find no "
     "element of the value's kind"},
    {"SUM\\(IF|MAX\\(IF", "CHOOSE",
     "an array condition of IF in a plain formula: both programs take an element-wise CHOOSE's first element, we its "
     "whole array",
     false, true},
    {"MATCH|VLOOKUP\\(\"2\"", R"(\{1,2\})", "a search array of two columns is #N/A to MATCH; LibreOffice gives #VALUE!",
     false},
};

const TOperatorDifference* KnownOperatorDifference(const TOperatorCase& c) {
  for (const TOperatorDifference& d : kOperatorDifferences) {
    if (d.PlainOnly && c.Array) continue;
    // The rows beside the table are caller and form at once.
    if (std::regex_search(c.Caller == "@" ? c.Form : c.Caller, std::regex(std::string("^(") + d.Caller + ")")) &&
        std::regex_search(c.Form, std::regex(d.Form)))
      return &d;
  }
  return nullptr;
}

// LibreOffice hands a Boolean that INDEX, LOOKUP or VLOOKUP picked out of an
// array on as its number.
bool SameOrBooleanAsNumber(const std::string& ours, const std::string& office) {
  if (SameGrid({{ours}}, ParseGrid(office))) return true;
  return (ours == "TRUE" && office == "1.0") || (ours == "FALSE" && office == "0.0");
}

TEST(OperatorArrayCases, MatchLibreOffice) {
  const std::vector<TOperatorCase> cases = OperatorCases();
  std::vector<std::string> ours;
  const auto theirs = RecalculatedCases(cases, OperatorData(), ours);
  // (The data's four formula cells come back too.)
  ASSERT_EQ(theirs.size(), cases.size() + 4) << "office_recalc.py gave no results for some cells";
  ASSERT_EQ(ours.size(), cases.size());
  std::ofstream dump;
  if (const char* path = std::getenv("DVX_OPERATOR_CASES_DUMP")) dump.open(path);
  int32_t differing = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const TOperatorCase& c = cases[i];
    const std::string office = theirs.at(c.Cell).at("libreoffice"), gnumeric = theirs.at(c.Cell).at("gnumeric");
    const std::string described = c.Formula + (c.Array ? " as an array formula" : "") + " in " + c.Cell;
    if (dump.is_open()) dump << described << "\t" << ours[i] << "\t" << office << "\t" << gnumeric << "\n";
    if (SameOrBooleanAsNumber(ours[i], office)) continue;
    ++differing;
    const TOperatorDifference* known = KnownOperatorDifference(c);
    if (!known) {
      ADD_FAILURE() << described << ": ours " << ours[i] << ", LibreOffice " << office << ", gnumeric " << gnumeric;
      continue;
    }
    if (known->AsGnumeric && c.Form.find("CHOOSE({") == std::string::npos) {
      EXPECT_TRUE(SameGrid({{ours[i]}}, ParseGrid(gnumeric)))
          << described << ": ours " << ours[i] << ", LibreOffice " << office << ", gnumeric " << gnumeric << " ("
          << known->Reason << ")";
    }
  }
  std::cout << cases.size() << " cases, " << differing << " answered otherwise than LibreOffice for the reasons given\n";
}

}  // namespace office_recalc_cases_test
}  // namespace
}  // namespace dzvtest
