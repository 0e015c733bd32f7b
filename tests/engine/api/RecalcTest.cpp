// Recalculation through the workbook object: a workbook openpyxl wrote
// without results, and the same content built through the API, both
// calculated by us against the values gnumeric computed for the file
// (tests/data/recalc, made by make_recalc_fixture.py), and read back by
// openpyxl from our save; the recalculation modes, the verifying
// recalculation, evaluation of texts, the calculation contexts and the
// user-defined function lists; element-wise choices nested forty deep.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/Workspace.h"
#include "engine/api/UserDefinedFunction.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormulaValue.h"
#include "engine/core/Formula.h"
#include "engine/core/MicroCollections.h"
#include "engine/formulas/CalcStateStack.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/UnsupportedFormula.h"

namespace dzv {
namespace {
namespace recalc_test {

using testing::RunPythonOnSaved;
using testing::TempDir;

// DVX_TEST_DATA_DIR comes from the build, and every fixture file read below is under its recalc
// folder.
const std::string kDir = std::string(DVX_TEST_DATA_DIR) + "/recalc/";
// The position in this array plus one is the 1-based sheet number used throughout: Data is 1, Q2
// is 2 and Calc is 3.
const char* const kSheets[] = {"Data", "Q2", "Calc"};

using dzv::biff8test::Utf8;

// "B12" as row 12, column 2.
std::pair<int32_t, int32_t> CellOf(const std::string& a1) {
  int32_t col = 0;
  size_t i = 0;
  // Leading uppercase letters are read as base-26 digits with A=1, so AB7 gives column 1*26+2=28
  // and row 7.
  for (; i < a1.size() && std::isupper(static_cast<unsigned char>(a1[i])); ++i) col = col * 26 + (a1[i] - 'A' + 1);
  return {std::stoi(a1.substr(i)), col};
}

// Serial number of a "yyyy/mm/dd" text in the 1900 date system.
double SerialOf(int y, int m, int d) {
  // Counting years from March makes a leap day the last day of its year. January and February
  // count toward the year before.
  y -= m <= 2;
  // An era is a 400-year cycle of 146097 days; subtracting 399 for negative years makes the
  // division round down.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // This is the day of the year counted from 1 March: March gives (153*0+2)/5=0 and January gives
  // (153*10+2)/5=306.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int days = era * 146097 + doe - 719468;  // since 1970-01-01
  // 25569 is the 1900-system serial of 1970-01-01. For example, 2000/03/01 gives 11017 days and
  // the serial 36586.
  return days + 25569.0;
}

// Whether a value matches what gnumeric wrote: numbers within 1e-9
// (relative above 1), dates as their serial, TRUE and FALSE, texts as such.
bool Matches(const std::string& expected, const std::string& actual) {
  // An exact text match covers TRUE, FALSE and texts, which are never parsed as numbers.
  if (expected == actual) return true;
  int y = 0, m = 0, d = 0;
  char s1 = 0, s2 = 0;
  double want = 0;
  std::istringstream date(expected);
  // The date form counts only when the whole text is yyyy/mm/dd; eof rejects anything after the
  // day.
  if ((date >> y >> s1 >> m >> s2 >> d) && s1 == '/' && s2 == '/' && date.eof()) {
    want = SerialOf(y, m, d);
  } else {
    char* end = nullptr;
    want = std::strtod(expected.c_str(), &end);
    // Anything that is neither equal nor a whole number fails, such as a text that differs from
    // what was calculated.
    if (expected.empty() || *end != '\0') return false;
  }
  char* end = nullptr;
  const double got = std::strtod(actual.c_str(), &end);
  if (actual.empty() || *end != '\0') return false;
  // The tolerance is absolute (1e-9) when |want| is at most 1 and relative above that; for
  // example, want 1e6 accepts an error of up to 1e-3.
  return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
}

// The value a cell shows once calculated, as text: formulas by their result.
std::string Shown(TDzvSpreadsheet& book, int32_t sheet, int32_t row, int32_t col) {
  int32_t xf = -1;
  // xf only receives the cell's format; it is not used here.
  TCellValue v = book.GetCellValueOnSheet(sheet, row, col, xf);
  if (v.IsFormula()) v = TCellValue::FromSingleFormulaValue(v.FormulaResult);
  if (v.IsBoolean()) return v.GetAsBoolean() ? "TRUE" : "FALSE";
  if (v.IsNumber() || v.IsDateTime()) {
    std::ostringstream s;
    // 17 significant digits print a double in full, so Matches checks the tolerance and not a
    // rounded text.
    s.precision(17);
    s << v.GetAsNumber();
    return s.str();
  }
  if (v.IsString()) return Utf8(v.GetAsString());
  if (v.IsEmpty()) return "";
  // Other kinds, such as errors, show as their kind name in angle brackets. Such a text matches
  // only an identical expected text.
  return "<" + Utf8(CellValueKindName(v.Kind)) + ">";
}

struct TExpectedCell {
  int32_t Sheet, Row, Col;
  std::string Value;
};

// Every non-empty cell of gnumeric's CSV files, sheets 1-based.
std::vector<TExpectedCell> GnumericValues() {
  std::vector<TExpectedCell> cells;
  for (int32_t sheet = 1; sheet <= 3; ++sheet) {
    std::ifstream in(kDir + "recalc." + kSheets[sheet - 1] + ".csv");
    std::string line;
    // Row and column count from 1, and empty fields still advance the column, so positions stay
    // aligned with the sheet.
    for (int32_t row = 1; std::getline(in, line); ++row) {
      std::istringstream fields(line);
      std::string field;
      for (int32_t col = 1; std::getline(fields, field, ','); ++col)
        if (!field.empty()) cells.push_back({sheet, row, col, field});
    }
  }
  // If the CSV files are missing, no cells would be read and every check against gnumeric would
  // pass with nothing compared; this guard stops that.
  EXPECT_GT(cells.size(), 30u);
  return cells;
}

void ExpectGnumericValues(TDzvSpreadsheet& book) {
  for (const TExpectedCell& c : GnumericValues())
    EXPECT_PRED2(Matches, c.Value, Shown(book, c.Sheet, c.Row, c.Col))
        << kSheets[c.Sheet - 1] << " row " << c.Row << " column " << c.Col;
}

// The fixture's content typed in through the API: sheets, constants,
// formulas and defined names.
void BuildThroughApi(TDzvSpreadsheet& book) {
  book.NewFile(3);
  for (int32_t i = 1; i <= 3; ++i) {
    book.SetActiveSheet(i);
    // The sheets are renamed to the fixture's names, because the loader below finds a line's sheet
    // by these names.
    book.SetActiveSheetName(plat::FromUtf8(kSheets[i - 1]));
  }
  std::ifstream in(kDir + "calc_cells.txt");
  std::string line;
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<std::tuple<int32_t, std::string, std::string>> cells;
  // Each line is tab-separated: sheet, cell and value; or #name, name and formula text.
  while (std::getline(in, line)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    const std::string first = line.substr(0, a), second = line.substr(a + 1, b - a - 1), value = line.substr(b + 1);
    // Names are collected and added only after the whole file is read, so every name exists before
    // any cell formula is entered.
    if (first == "#name") {
      names.emplace_back(second, value);
      continue;
    }
    int32_t sheet = 1;
    while (kSheets[sheet - 1] != first) ++sheet;
    // The sheet number comes from a linear search of kSheets for the line's sheet name.
    cells.emplace_back(sheet, second, value);
  }
  for (const auto& [name, formula] : names)
    book.Model().Globals->Names.AddName(
        TXlsNamedRange::CreateWithFormula(plat::FromUtf8(name), 0, 0, plat::FromUtf8(formula)), book);
  for (const auto& [sheet, a1, value] : cells) {
    book.SetActiveSheet(sheet);
    const auto [row, col] = CellOf(a1);
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // A leading = means a formula; otherwise a value that parses in full as a number becomes a
    // number, so 12.5 is a number and 12a is a text.
    if (value[0] == '=')
      book.SetCellValue(row, col, TCellValue::FromFormula(TFormula::Create(plat::FromUtf8(value))), -1);
    else if (*end == '\0')
      book.SetCellValue(row, col, TCellValue::FromNumber(number), -1);
    else
      book.SetCellValue(row, col, TCellValue::FromString(plat::FromUtf8(value)), -1);
  }
}

TEST(Recalc, OpenpyxlFileWithoutResultsGivesGnumericValues) {
  TDzvSpreadsheet book;
  // The file was written by openpyxl without cached results, so every value compared below comes
  // from our own Recalc.
  book.OpenFile(plat::FromUtf8(kDir + "recalc.xlsx"));
  book.Recalc(true);
  // After a forced full recalculation, neither the needed flag nor the running state is left set.
  EXPECT_FALSE(book.GetRecalcNeeded());
  EXPECT_FALSE(book.IsRecalculating());
  ExpectGnumericValues(book);
}

// Element-wise choices nested under INDEX, 24 and 40 levels deep
// (make_nested_choices.py): each level's index is evaluated once, so both
// files calculate in a moment. Every INDEX(..., 1, 0) is the whole row
// {1,2} of the one-row array below it, so the sum is 3. (LibreOffice takes
// the row number of a one-row array as a place in it and ends in #VALUE!;
// the functions' element-wise choice cases check forty levels on a column,
// where it agrees.)
TEST(Recalc, NestedElementWiseChoicesCalculate) {
  for (const char* name : {"nested_choose_24.xlsx", "nested_choose_40.xlsx"}) {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(kDir + name));
    book.Recalc(true);
    // Sheet 1 B2 holds the sum over the nested choices; 1+2 gives 3.
    EXPECT_EQ(Shown(book, 1, 2, 2), "3") << name;
  }
}

// A lookup over a whole column in arithmetic makes an array of a million
// rows for each formula; the block kept for the next one goes back to the
// system when the recalculation ends, so an idle workbook does not hold it.
TEST(Recalc, ARecalculationOverWholeColumnsKeepsNoBlockAfterIt) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  for (int32_t r = 1; r <= 10; ++r) {
    book.SetCellValue(r, 8, TCellValue::FromNumber(r), -1);
    book.SetCellValue(r, 9, TCellValue::FromNumber(10 * r), -1);
  }
  book.SetCellValue(1, 11, TCellValue::FromFormula(TFormula::Create(u"=VLOOKUP(9,$H:$I+0,2,FALSE)")), -1);
  book.SetCellValue(2, 11, TCellValue::FromFormula(TFormula::Create(u"=MATCH(9,$H:$H*1,0)")), -1);
  book.SetCellValue(3, 11, TCellValue::FromFormula(TFormula::Create(u"=SUMPRODUCT(IFERROR($H:$H*1,0))")), -1);
  book.Recalc(true);
  EXPECT_EQ(Shown(book, 1, 1, 11), "90");
  EXPECT_EQ(Shown(book, 1, 2, 11), "9");
  EXPECT_EQ(Shown(book, 1, 3, 11), "55");
  // FormulaCellsKept counts the block held for reuse; 0 means it was given back when the
  // recalculation ended.
  EXPECT_EQ(FormulaCellsKept(), 0u);
}

TEST(Recalc, WorkbookBuiltThroughApiGivesGnumericValuesAndSavesThem) {
  TDzvSpreadsheet book;
  BuildThroughApi(book);
  book.SetActiveSheet(3);
  book.Recalc(true);
  ExpectGnumericValues(book);

  // openpyxl reads the cached results of our save.
  TempDir dir;
  // data_only=True makes openpyxl read the cached results we saved. Floats print with repr so
  // their full precision reaches Matches, and booleans print as TRUE or FALSE to match gnumeric's
  // text.
  const auto result = RunPythonOnSaved(book, dir, "built.xlsx", TFileFormats::Xlsx, R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], data_only=True)
for sheet in book.worksheets:
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None: continue
            v = cell.value
            v = ("TRUE" if v else "FALSE") if isinstance(v, bool) else repr(v) if isinstance(v, float) else str(v)
            print(f"{sheet.title}\t{cell.row}\t{cell.column}\t{v}")
)");
  ASSERT_EQ(0, result.ExitCode) << result.Output;
  std::map<std::tuple<int32_t, int32_t, int32_t>, std::string> saved;
  std::istringstream lines(result.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string sheet, row, col, value;
    std::getline(fields, sheet, '\t');
    std::getline(fields, row, '\t');
    std::getline(fields, col, '\t');
    std::getline(fields, value);
    // The sheet title is mapped back to the 1-based index used by GnumericValues.
    int32_t index = 1;
    while (index <= 3 && kSheets[index - 1] != sheet) ++index;
    saved[{index, std::stoi(row), std::stoi(col)}] = value;
  }
  for (const TExpectedCell& c : GnumericValues())
    EXPECT_PRED2(Matches, c.Value, (saved[{c.Sheet, c.Row, c.Col}]))
        << kSheets[c.Sheet - 1] << " row " << c.Row << " column " << c.Col;
}

// A workbook in the given recalculation mode whose A2 adds one to A1.
void PlusOneBook(TDzvSpreadsheet& book, int32_t mode) {
  // The mode is set before NewFile. These tests show mode 2 calculating only when forced, mode 0
  // calculating when needed and mode 3 calculating on every change.
  book.SetRecalcMode(mode);
  book.NewFile(1);
  book.SetCellValue(1, 1, TCellValue::FromNumber(1), -1);
  book.SetCellValue(2, 1, TCellValue::FromFormula(TFormula::Create(u"=A1+1")), -1);
}

TEST(Recalc, ManualModeCalculatesOnlyWhenForcedAndClearsTheNeededFlag) {
  TDzvSpreadsheet book;
  PlusOneBook(book, 2);
  book.Recalc(true);
  EXPECT_EQ("2", Shown(book, 1, 2, 1));
  book.SetCellValue(1, 1, TCellValue::FromNumber(5), -1);
  EXPECT_TRUE(book.GetRecalcNeeded());
  // Not forced in mode 2: the needed flag is cleared, but A2 keeps its old result of 2.
  book.Recalc(false);
  EXPECT_FALSE(book.GetRecalcNeeded());
  EXPECT_EQ("2", Shown(book, 1, 2, 1));
  book.Recalc(true);
  EXPECT_EQ("6", Shown(book, 1, 2, 1));
}

// In a workspace, recalculating one member recalculates every member, and
// the verifying recalculation collects the problems of all of them.
TEST(Recalc, AWorkspaceRecalculatesAllItsWorkbooks) {
  TDzvSpreadsheet a, b;
  PlusOneBook(a, 2);
  PlusOneBook(b, 2);
  a.Recalc(true);
  b.Recalc(true);
  a.SetCellValue(1, 1, TCellValue::FromNumber(5), -1);
  b.SetCellValue(1, 1, TCellValue::FromNumber(7), -1);
  TWorkspace workspace;
  workspace.Add(u"a.xls", a);
  workspace.Add(u"b.xls", b);
  // After Add, an unforced recalculation of a also clears b's needed flag without calculating
  // either workbook.
  a.Recalc(false);
  EXPECT_EQ("2", Shown(a, 1, 2, 1));
  EXPECT_EQ("2", Shown(b, 1, 2, 1));
  EXPECT_FALSE(b.GetRecalcNeeded());
  // Forced on a alone, both workbooks calculate: 5+1 gives 6 and 7+1 gives 8.
  a.Recalc(true);
  EXPECT_EQ("6", Shown(a, 1, 2, 1));
  EXPECT_EQ("8", Shown(b, 1, 2, 1));
  EXPECT_FALSE(a.IsRecalculating());
  EXPECT_FALSE(b.IsRecalculating());
  b.SetCellValue(3, 3, TCellValue::FromFormula(TFormula::Create(u"=C3+1")), -1);
  // C3 of b refers to itself; verifying through a reports that one circle from the other member.
  const std::unique_ptr<TUnsupportedFormulaList> list = a.RecalcAndVerify();
  ASSERT_EQ(1, list->Count());
  EXPECT_EQ(kCircularReference, (*list)[0].Kind);
  EXPECT_EQ(3, (*list)[0].Cell.Row);
  EXPECT_FALSE(b.IsRecalculating());
}

TEST(Recalc, AutomaticModeCalculatesWhenNeededAndRecalcCellReadsTheStoredResultOtherwise) {
  TDzvSpreadsheet book;
  PlusOneBook(book, 0);
  // A new workbook in mode 0 needs a recalculation, so even an unforced Recalc calculates A2=2.
  book.Recalc(false);
  EXPECT_EQ("2", Shown(book, 1, 2, 1));
  // Not needed: the stored result stands even though the cell changed under it.
  book.SetCellValue(1, 1, TCellValue::FromNumber(10), -1);
  book.SetRecalcNeeded(false);
  // The arguments are sheet, row, column and force. Unforced, with the flag cleared, the stored 2
  // comes back; forced, A2 is calculated from A1=10 as 11.
  EXPECT_DOUBLE_EQ(2, book.RecalcCell(1, 2, 1, false).GetAsNumber());
  EXPECT_DOUBLE_EQ(11, book.RecalcCell(1, 2, 1, true).GetAsNumber());
  // A1 holds a constant, and for such a cell RecalcCell returns an empty value.
  EXPECT_TRUE(book.RecalcCell(1, 1, 1, true).IsEmpty());
  // Sheet 2 does not exist in this one-sheet book, and row 0 is out of range; each gives its own
  // error code.
  EXPECT_EQ(34, testing::XlsMessageOf([&] { book.RecalcCell(2, 1, 1, true); }));
  EXPECT_EQ(3, testing::CoreErrorOf([&] { book.RecalcCell(1, 0, 1, true); }));
}

TEST(Recalc, EveryChangeRecalculatesInMode3) {
  TDzvSpreadsheet book;
  PlusOneBook(book, 3);
  // In mode 3, A2 already has its result without any Recalc call.
  EXPECT_EQ("2", Shown(book, 1, 2, 1));
  book.SetCellValue(1, 1, TCellValue::FromNumber(41), -1);
  EXPECT_EQ("42", Shown(book, 1, 2, 1));
  EXPECT_FALSE(book.GetRecalcNeeded());
}

TEST(Recalc, WithoutAnActiveSheetNothingIsCalculatedAndTheLockIsReleased) {
  TDzvSpreadsheet book;
  // With no file open, Recalc fails but must still release the calculation lock and leave the
  // running state off.
  EXPECT_EQ(2, testing::CoreErrorOf([&] { book.Recalc(true); }));
  EXPECT_FALSE(book.IsRecalculating());
  // The lock was left: another thread may take it.
  std::thread other([&] { auto lock = book.LockCalculation(); });
  other.join();
}

TEST(Recalc, TwoThreadsRecalculatingOneWorkbookTakeTurns) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 1, TCellValue::FromNumber(1), -1);
  for (int32_t r = 2; r <= 2000; ++r) {
    const plat::UString above = plat::FromUtf8(std::to_string(r - 1));
    // Each cell adds 1 to the one above it, a chain of 1999 formulas long enough for the two
    // threads' recalculations to overlap.
    book.SetCellValue(r, 1, TCellValue::FromFormula(TFormula::Create(u"=A" + above + u"+1")), -1);
  }
  auto work = [&] {
    for (int i = 0; i < 20; ++i) book.Recalc(true);
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  // Both threads run full recalculations in turn through the lock, so A2000 ends at 1+1999=2000.
  EXPECT_EQ("2000", Shown(book, 1, 2000, 1));
  EXPECT_FALSE(book.IsRecalculating());
}

TEST(Recalc, VerifyingRecalculationReportsACircularReferenceWithItsCallChain) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetActiveSheetName(u"S");
  book.SetActiveFileName(u"circle.xlsx");
  // A1 refers to itself, which is the circle the verification must find.
  book.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::Create(u"=A1+1")), -1);
  // C3 has no circle, and it is still calculated to 3 during the verifying recalculation.
  book.SetCellValue(3, 3, TCellValue::FromFormula(TFormula::Create(u"=SUM(1,2)")), -1);
  // The flag is set before the verification so the check below can show that it is left as it was.
  book.SetRecalcNeeded(true);
  const std::unique_ptr<TUnsupportedFormulaList> list = book.RecalcAndVerify();
  ASSERT_EQ(1, list->Count());
  const TUnsupportedFormula& entry = (*list)[0];
  EXPECT_EQ(kCircularReference, entry.Kind);
  EXPECT_EQ(1, entry.Cell.Row);
  EXPECT_EQ(1, entry.Cell.Col);
  EXPECT_EQ(u"circle.xlsx", entry.FileName);
  // A self-reference gives a chain of one cell, and each link carries its sheet and file names.
  ASSERT_EQ(1u, entry.Cells.size());
  EXPECT_EQ(u"S", entry.Cells[0].Cell.Sheet);
  EXPECT_EQ(1, entry.Cells[0].Cell.Row);
  EXPECT_EQ(u"circle.xlsx", entry.Cells[0].FileName);
  // The verifying recalculation leaves the needed flag and installs no list afterwards.
  EXPECT_TRUE(book.GetRecalcNeeded());
  EXPECT_FALSE(book.HasUnsupportedFormulaList());
  EXPECT_EQ("3", Shown(book, 1, 3, 3));
}

TEST(Recalc, TwoCellCircleNamesBothCellsOnItsChain) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::Create(u"=B1")), -1);
  book.SetCellValue(1, 2, TCellValue::FromFormula(TFormula::Create(u"=A1*2")), -1);
  const std::unique_ptr<TUnsupportedFormulaList> list = book.RecalcAndVerify();
  ASSERT_GE(list->Count(), 1);
  EXPECT_EQ(kCircularReference, (*list)[0].Kind);
  // For the two-cell circle, the chain names B1 (column 2) first and then A1 (column 1).
  ASSERT_EQ(2u, (*list)[0].Cells.size());
  EXPECT_EQ(2, (*list)[0].Cells[0].Cell.Col);
  EXPECT_EQ(1, (*list)[0].Cells[1].Cell.Col);
}

TEST(Recalc, FormulaTextsEvaluateAndRebase) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  book.SetCellValue(1, 1, TCellValue::FromNumber(4), -1);
  book.SetCellValue(2, 1, TCellValue::FromNumber(6), -1);
  // EvaluateFormula reads the active sheet: 4+6 gives 10. Empty text gives an empty value, and a
  // text result comes back as a text.
  EXPECT_DOUBLE_EQ(10, book.EvaluateFormula(u"=A1+A2", true).GetAsNumber());
  EXPECT_TRUE(book.EvaluateFormula(u"", true).IsEmpty());
  EXPECT_EQ(u"x", book.EvaluateFormula(u"=\"x\"", false).GetAsString());
  // Relative to the cell it stands in: A1 written in B3 reads two rows up, one column left of B3.
  EXPECT_DOUBLE_EQ(6, book.EvaluateFormulaText(1, 3, 2, u"=A2").GetAsNumber());
  EXPECT_TRUE(book.EvaluateFormulaText(1, 3, 2, u"").IsEmpty());
  // Sheet 3 does not exist in this two-sheet book, so evaluation on it fails with a message code.
  EXPECT_EQ(34, testing::XlsMessageOf([&] { book.EvaluateFormulaText(3, 1, 1, u"=1"); }));
  // A formula written for A1 and moved to C5 keeps its relative references.
  EXPECT_EQ(u"=C5+$A$1+D6", book.RebaseFormulaText(1, 5, 3, u"=A1+$A$1+B2"));
  EXPECT_EQ(u"", book.RebaseFormulaText(1, 5, 3, u""));
}

TEST(Recalc, FormulaTextsGiveTheRangesTheyReferTo) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  // Each referenced area comes back as its own range, so the union (A1:B2,C3) gives two ranges on
  // the active sheet, Sheet1.
  std::vector<TCellAddressRange> ranges = book.EvaluateFormulaArray(1, 1, 1, 0, 0, u"=(A1:B2,C3)", false, false);
  ASSERT_EQ(2u, ranges.size());
  EXPECT_EQ(u"Sheet1", ranges[0].TopLeft.Sheet);
  EXPECT_EQ(2, ranges[0].BottomRight.Row);
  EXPECT_EQ(2, ranges[0].BottomRight.Col);
  EXPECT_EQ(3, ranges[1].TopLeft.Row);
  EXPECT_EQ(3, ranges[1].BottomRight.Col);
  ranges = book.EvaluateFormulaArray(1, 1, 1, 0, 0, u"=Sheet2!B2", false, false);
  ASSERT_EQ(1u, ranges.size());
  EXPECT_EQ(u"Sheet2", ranges[0].TopLeft.Sheet);
  EXPECT_EQ(2, ranges[0].TopLeft.Row);
  // A formula with no references, or empty text, gives no ranges at all.
  EXPECT_TRUE(book.EvaluateFormulaArray(1, 1, 1, 0, 0, u"=1+1", false, false).empty());
  EXPECT_TRUE(book.EvaluateFormulaArray(1, 1, 1, 0, 0, u"", false, false).empty());
  EXPECT_EQ(34, testing::XlsMessageOf([&] { book.EvaluateFormulaArray(3, 1, 1, 0, 0, u"=A1", false, false); }));
}

TEST(Recalc, CalculationContextsStackUp) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // An empty stack returns a context with a null state rather than throwing; popping it throws
  // instead.
  EXPECT_EQ(nullptr, book.GetCalcContext().CalcState);
  EXPECT_THROW(book.PopCalcContext(), EArgumentOutOfRangeException);
  try {
    book.PopCalcContext();
  } catch (const std::exception& e) {
    EXPECT_STREQ("Index out of bounds", e.what());
  }
  TCalcState a, b;
  // Push returns the new depth and pop returns the top first, so b comes back before a.
  EXPECT_EQ(1, book.PushCalcContext(TCalcStateAndStack::Create(&a, EmptyCalcFlags())));
  EXPECT_EQ(2, book.PushCalcContext(TCalcStateAndStack::Create(&b, EmptyCalcFlags())));
  EXPECT_EQ(&b, book.GetCalcContext().CalcState);
  EXPECT_EQ(&b, book.PopCalcContext().CalcState);
  EXPECT_EQ(&a, book.PopCalcContext().CalcState);
  // A full recalculation starts from an empty stack.
  book.PushCalcContext(TCalcStateAndStack::Create(&a, EmptyCalcFlags()));
  // The forced recalculation clears the context still left on the stack.
  book.Recalc(true);
  EXPECT_EQ(nullptr, book.GetCalcContext().CalcState);
}

class TTwice final : public TUserDefinedFunction {
 public:
  explicit TTwice(const plat::UString& name) : TUserDefinedFunction(name) {}
  TFormulaValue Evaluate(const TUdfEventArgs&, const std::vector<TFormulaValue>& parameters) override {
    // Any parameter list other than a single number gives #VALUE!.
    if (parameters.size() != 1 || !parameters[0].IsNumber()) return TFormulaValue::FromError(ErrValue);
    return TFormulaValue::FromDouble(parameters[0].GetAsNumber() * 2);
  }
};

TEST(Recalc, UserDefinedFunctionsByScope) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Registered with 2 as its first argument, NOWHERE is not found by any lookup below, and the
  // location output is reset to 0.
  book.AddUserDefinedFunction(2, 0, std::make_unique<TTwice>(u"NOWHERE"));
  EXPECT_EQ(nullptr, book.GetUserDefinedFunction(u"NOWHERE"));
  int32_t location = 7;
  EXPECT_FALSE(book.GetUserDefinedFunctionLocation(u"NOWHERE", location));
  EXPECT_EQ(0, location);

  book.AddUserDefinedFunction(1, 3, std::make_unique<TTwice>(u"TWICE"));
  // A function registered under TWICE is also found by its lowercase internal name.
  ASSERT_NE(nullptr, book.GetUserDefinedFunctionByInternalName(u"twice"));
  EXPECT_TRUE(book.GetUserDefinedFunctionLocation(u"TWICE", location));
  EXPECT_EQ(3, location);
  EXPECT_DOUBLE_EQ(8, book.EvaluateUserDefinedFunction(u"TWICE", {TFormulaValue::FromDouble(4)}).GetAsNumber());
  // A name that cannot be found evaluates to #NAME?.
  EXPECT_EQ(ErrName, book.EvaluateUserDefinedFunction(u"NOWHERE", {}).GetAsError());
  // A cell that calls it is calculated by a recalculation.
  book.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::Create(u"=TWICE(21)")), -1);
  book.Recalc(true);
  EXPECT_EQ("42", Shown(book, 1, 1, 1));
  // Removal has to give the scope the function was added with: 0 fails and 1 succeeds.
  EXPECT_FALSE(book.RemoveUserDefinedFunction(0, u"TWICE"));
  EXPECT_TRUE(book.RemoveUserDefinedFunction(1, u"TWICE"));
  EXPECT_EQ(nullptr, book.GetUserDefinedFunction(u"TWICE"));
  book.AddUserDefinedFunction(1, 0, std::make_unique<TTwice>(u"TWICE"));
  // Clearing scope 1 drops the TWICE that was re-added there.
  book.ClearUserDefinedFunctions(1);
  EXPECT_EQ(nullptr, book.GetUserDefinedFunction(u"TWICE"));
}

TEST(Recalc, DataTablesFillTheirRangeAndCalculateEachInput) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 4, TCellValue::FromNumber(5), -1);
  // B1 computes D1*10, which is 50 with D1=5.
  book.SetCellValue(1, 2, TCellValue::FromFormula(TFormula::Create(u"=D1*10")), -1);
  for (int32_t r = 2; r <= 4; ++r) book.SetCellValue(r, 1, TCellValue::FromNumber(r - 1), -1);
  // The table B2:B4 has no row input and uses D1 as its column input. Each row puts its column A
  // value into D1, giving 10, 20 and 30.
  book.AddDataTable(TXlsCellRange::Create(2, 2, 4, 2), TCellAddress(), TCellAddress::Create(1, 4));
  book.Recalc(true);
  EXPECT_EQ("50", Shown(book, 1, 1, 2));
  EXPECT_EQ("10", Shown(book, 1, 2, 2));
  EXPECT_EQ("30", Shown(book, 1, 4, 2));
  TXlsCellRange range;
  TCellAddress rowInput, colInput;
  // Any cell inside the table returns the table's range and inputs; the row input is null because
  // the table has only a column input.
  ASSERT_TRUE(book.GetDataTable(1, 3, 2, range, rowInput, colInput));
  EXPECT_EQ(TXlsCellRange::Create(2, 2, 4, 2), range);
  EXPECT_TRUE(rowInput.IsNull());
  EXPECT_EQ(1, colInput.Row);
  EXPECT_EQ(4, colInput.Col);
  // A cell outside the table gives false and a null range; sheet 2 does not exist and gives a
  // message code.
  EXPECT_FALSE(book.GetDataTable(1, 1, 2, range, rowInput, colInput));
  EXPECT_TRUE(range.IsNull());
  EXPECT_EQ(34, testing::XlsMessageOf([&] { book.GetDataTable(2, 1, 1, range, rowInput, colInput); }));
}

TEST(Recalc, TwoInputDataTablesSubstituteBothInputs) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 5, TCellValue::FromNumber(1), -1);
  book.SetCellValue(2, 5, TCellValue::FromNumber(1), -1);
  book.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::Create(u"=E1*E2")), -1);
  book.SetCellValue(1, 2, TCellValue::FromNumber(2), -1);
  book.SetCellValue(1, 3, TCellValue::FromNumber(3), -1);
  book.SetCellValue(2, 1, TCellValue::FromNumber(10), -1);
  book.SetCellValue(3, 1, TCellValue::FromNumber(100), -1);
  // E1, the row input, takes row 1's values 2 and 3, and E2, the column input, takes column A's 10
  // and 100. For example, C3 is 3*100=300.
  book.AddDataTable(TXlsCellRange::Create(2, 2, 3, 3), TCellAddress::Create(1, 5), TCellAddress::Create(2, 5));
  book.Recalc(true);
  EXPECT_EQ("20", Shown(book, 1, 2, 2));
  EXPECT_EQ("30", Shown(book, 1, 2, 3));
  EXPECT_EQ("200", Shown(book, 1, 3, 2));
  EXPECT_EQ("300", Shown(book, 1, 3, 3));
  // The formula the table substitutes into keeps its own result.
  EXPECT_EQ("1", Shown(book, 1, 1, 1));
}

TEST(Recalc, FormulasBecomeTheirValuesKeepingTheirFormat) {
  TDzvSpreadsheet book;
  book.NewFile(2);
  book.SetActiveSheet(2);
  book.SetCellValue(1, 1, TCellValue::FromNumber(3), -1);
  book.SetActiveSheet(1);
  book.SetCellValue(1, 1, TCellValue::FromFormula(TFormula::Create(u"=1+2")), -1);
  book.SetCellValue(2, 1, TCellValue::FromFormula(TFormula::Create(u"=Sheet2!A1*2")), -1);
  int32_t xfBefore = -1, xfAfter = -1;
  // The format of A2 is recorded before conversion, to check that the conversion keeps it.
  book.GetCellValue(2, 1, xfBefore);
  book.Recalc(true);
  book.SetActiveSheet(2);
  book.SetCellValue(1, 1, TCellValue::FromNumber(4), -1);
  book.SetActiveSheet(1);
  // Recalculated first when asked: Sheet2!A1 is 4 by then.
  book.ConvertFormulasToValues(true, true);
  EXPECT_TRUE(book.GetCellValue(1, 1, xfAfter).IsFormula());
  const TCellValue converted = book.GetCellValue(2, 1, xfAfter);
  ASSERT_TRUE(converted.IsNumber());
  EXPECT_DOUBLE_EQ(8, converted.GetAsNumber());
  EXPECT_EQ(xfBefore, xfAfter);
  // With (false, false), A1 is converted as well, to its stored result of 3.
  book.ConvertFormulasToValues(false, false);
  EXPECT_DOUBLE_EQ(3, book.GetCellValue(1, 1, xfAfter).GetAsNumber());
}

TEST(Recalc, NamesOfOtherWorkbooksAreDeleted) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  TNameRecordList& names = book.Model().Globals->Names;
  names.AddName(TXlsNamedRange::CreateWithFormula(u"Local", 0, 0, u"=Sheet1!$A$1"), book);
  names.AddName(TXlsNamedRange::CreateWithFormula(u"Other", 0, 0, u"=[Other.xlsx]Data!$A$1"), book);
  ASSERT_EQ(2, names.Count());
  // Only the name whose formula points into [Other.xlsx] is removed; the name referring to this
  // workbook's own sheet stays.
  book.ConvertExternalNamesToValues(false);
  ASSERT_EQ(1, names.Count());
  EXPECT_EQ(u"Local", names[0]->GetName());
}

}  // namespace recalc_test
}  // namespace
}  // namespace dzv
