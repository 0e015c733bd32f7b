// Search and replace over the active sheet: the match rules (whole cell,
// case, numbers against date formats, formulas as their text), the walks
// by rows and by columns from a start cell, and replacing through a
// handler that may change or cancel each replacement.

#include <gtest/gtest.h>

#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFormat.h"
#include "engine/formulas/ReplaceAction.h"

namespace dzv {
namespace {

// Each test builds a one-sheet book with SetCellValue, or opens a file written by openpyxl, then
// checks what Find returns or what Replace changed. The helpers keep that short: FindFrom always
// searches the whole sheet, Where turns the found address into its cell reference or "null", and
// ValueAt reads a cell back without its format index. The walking loops pass each found address
// back in as the next start, so one search resumes just past the previous hit. Replace is called
// with either no handler or a TRecordingHandler that sees each replacement before it is written.
TCellValue Text(const char16_t* text) { return TCellValue::FromString(text); }

// The format index GetCellValue fills in is read into a local and dropped.
TCellValue ValueAt(TDzvSpreadsheet& book, int32_t row, int32_t col) {
  int32_t xf = 0;
  return book.GetCellValue(row, col, xf);
}

// A null range searches the whole sheet, and a null start begins at the first cell in walk order.
TCellAddress FindFrom(TDzvSpreadsheet& book, const TCellValue& value, const TCellAddress& start, bool whole,
                      bool formulas, bool ignoreCase, bool byColumns = false) {
  return book.Find(value, TXlsCellRange::Null(), start, whole, formulas, ignoreCase, byColumns);
}

// A miss becomes the string "null", so a walk's list of results can end with it and be compared
// whole.
std::string Where(const TCellAddress& a) { return a.IsNull() ? "null" : plat::ToUtf8(a.GetCellRef()); }

// The new format is a copy of format 0 with only its format string changed, and the returned index
// is passed as the xf of a date cell.
int32_t DateFormat(TDzvSpreadsheet& book) {
  TDzvFormat format = book.GetFormat(0);
  format.Format = u"yyyy-mm-dd";
  return book.AddFormat(format);
}

TEST(Search, MatchRules) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 1, Text(u"xaby"), -1);
  book.SetCellValue(1, 2, Text(u"ab"), -1);
  book.SetCellValue(1, 3, Text(u"AB"), -1);
  book.SetCellValue(2, 1, TCellValue::FromNumber(1), DateFormat(book));
  book.SetCellValue(2, 2, TCellValue::FromNumber(1), -1);
  book.SetCellValue(2, 3, TCellValue::FromNumber(45000), DateFormat(book));
  book.SetCellValue(3, 1, TCellValue::FromNumber(45000), -1);
  const TCellAddress none;
  struct Case {
    TCellValue Value;
    bool Whole, IgnoreCase;
    const char* Expected;
  };
  // With case kept and a partial match, "Ab" appears in neither "xaby" nor "AB", so the result is
  // null. With case ignored, "aB" first matches inside A1's "xaby", because A1 comes before B1 in
  // row order.
  const std::vector<Case> cases = {
      {Text(u"ab"), false, false, "A1"},  // part of xaby
      {Text(u"ab"), true, false, "B1"},
      {Text(u"Ab"), false, false, "null"},
      {Text(u"Ab"), true, true, "B1"},
      {Text(u"aB"), false, true, "A1"},
      // The number skips the date-formatted 1; the date skips the plain 45000.
      {TCellValue::FromNumber(1), true, false, "B2"},
      {TCellValue::FromDateTime(45000), true, false, "C2"},
      {TCellValue::FromNumber(45000), true, false, "A3"},
  };
  // Every case starts again from the null address, so no case depends on the one before it.
  for (const Case& c : cases)
    EXPECT_EQ(Where(FindFrom(book, c.Value, none, c.Whole, false, c.IgnoreCase)), c.Expected)
        << plat::ToUtf8(c.Value.ToString()) << " whole " << c.Whole << " case " << c.IgnoreCase;
}

TEST(Search, WalksOnFromTheStartCell) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // The hits are spread so that the row order and the column order differ.
  for (auto [row, col] : {std::pair{1, 3}, {2, 1}, {2, 4}, {4, 2}, {5, 1}})
    book.SetCellValue(row, col, Text(u"hit"), -1);
  book.SetCellValue(3, 3, Text(u"miss"), -1);
  std::vector<std::string> byRows, byCols;
  // The cap of 10 stops a walk that never returns null, and the break comes after "null" has been
  // recorded so it appears in the list.
  for (TCellAddress at; byRows.size() < 10;) {
    at = FindFrom(book, Text(u"hit"), at, true, false, false);
    byRows.push_back(Where(at));
    if (at.IsNull()) break;
  }
  for (TCellAddress at; byCols.size() < 10;) {
    at = FindFrom(book, Text(u"hit"), at, true, false, false, true);
    byCols.push_back(Where(at));
    if (at.IsNull()) break;
  }
  // Row order: row 1 has C1, row 2 has A2 then D2, then B4, then A5. Column order: column A has A2
  // then A5, then B4, C1 and D2.
  EXPECT_EQ(byRows, (std::vector<std::string>{"C1", "A2", "D2", "B4", "A5", "null"}));
  EXPECT_EQ(byCols, (std::vector<std::string>{"A2", "A5", "B4", "C1", "D2", "null"}));
  // Within a range.
  EXPECT_EQ(Where(book.Find(Text(u"hit"), TXlsCellRange::Create(2, 2, 5, 4), TCellAddress(), true, false, false,
                            false)),
            "D2");
}

TEST(Search, FormulasAsTheirText) {
  // An array formula over C2:D3 and a plain one, written by openpyxl.
  testing::TempDir dir;
  const auto made = testing::RunPython(dir,
                                       "import sys, openpyxl\n"
                                       "wb = openpyxl.Workbook(); ws = wb.active\n"
                                       "ws['A1'] = 2\n"
                                       "ws['C2'] = '=SUM(A1)*2'\n"
                                       "ws.formula_attributes['C2'] = {'t': 'array', 'ref': 'C2:D3'}\n"
                                       "ws['A5'] = '=SUM(A1)'\n"
                                       "wb.save(sys.argv[1])\n",
                                       testing::Quote(dir / "array.xlsx"));
  ASSERT_EQ(made.ExitCode, 0) << made.Output;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8((dir / "array.xlsx").string()));
  // D3 reads as a formula, so the array reaches past C2, yet the walk below finds only C2.
  ASSERT_TRUE(ValueAt(book, 3, 4).IsFormula());
  std::vector<std::string> found;
  for (TCellAddress at; found.size() < 10;) {
    // Case is ignored, so "sum" finds the "SUM" inside each formula's text. The match is partial
    // because the text holds more than the function name.
    at = FindFrom(book, Text(u"sum"), at, false, true, true);
    found.push_back(Where(at));
    if (at.IsNull()) break;
  }
  // Only the first cell of the array formula.
  EXPECT_EQ(found, (std::vector<std::string>{"C2", "A5", "null"}));
  // Without formulas their text is not searched.
  EXPECT_TRUE(FindFrom(book, Text(u"SUM"), TCellAddress(), false, false, true).IsNull());
}

// The handler records each ReplacementNumber it sees, can cancel every replacement, and for row 3
// swaps in its own value.
class TRecordingHandler final : public IReplaceHandler {
 public:
  bool CancelAll = false;
  std::vector<int32_t> Numbers;
  void DoReplace(TReplaceAction& action) override {
    Numbers.push_back(action.ReplacementNumber);
    if (CancelAll) action.Cancel = true;
    if (action.Row == 3) action.Value = TCellValue::FromString(u"handled");
  }
};

TEST(Replace, RewritesEveryMatch) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 1, Text(u"a1b1"), -1);
  book.SetCellValue(1, 2, Text(u"A1"), -1);
  book.SetCellValue(2, 1, TCellValue::FromNumber(1), -1);
  book.SetCellValue(2, 2, TCellValue::FromNumber(31), -1);
  // Four cells change, and the count is 4 even though "a1b1" holds two ones, so the count is per
  // cell rather than per occurrence.
  EXPECT_EQ(book.Replace(Text(u"1"), Text(u"2"), nullptr, false, false, false, TXlsCellRange::Null()), 4);
  EXPECT_EQ(ValueAt(book, 1, 1).ToString(), u"a2b2");
  EXPECT_EQ(ValueAt(book, 1, 2).ToString(), u"A2");
  // Texts that read as numbers become numbers again.
  EXPECT_TRUE(ValueAt(book, 2, 1).IsNumber());
  EXPECT_EQ(ValueAt(book, 2, 2).GetAsNumber(), 32);

  // A whole-cell number match takes the number; a text starting with "="
  // becomes a formula.
  EXPECT_EQ(book.Replace(TCellValue::FromNumber(2), TCellValue::FromNumber(7), nullptr, true, false, false,
                         TXlsCellRange::Null()),
            1);
  // Only A2 holds exactly 2. B2 holds 32, which a whole-cell match skips.
  EXPECT_EQ(ValueAt(book, 2, 1).GetAsNumber(), 7);
  // Only B1's text is exactly "A2". A1's "a2b2" merely contains it.
  EXPECT_EQ(book.Replace(Text(u"A2"), Text(u"=B2+1"), nullptr, true, false, false, TXlsCellRange::Null()), 1);
  EXPECT_EQ(ValueAt(book, 1, 2).GetAsFormula().Text, u"=B2+1");
}

TEST(Replace, HandlerChangesOrCancels) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  for (int32_t row = 1; row <= 3; ++row) book.SetCellValue(row, 1, Text(u"old"), -1);
  TRecordingHandler handler;
  handler.CancelAll = true;
  // The cancelled replacements are still counted and still numbered 1 to 3, but every cell keeps
  // "old".
  EXPECT_EQ(book.Replace(Text(u"old"), Text(u"new"), &handler, true, false, false, TXlsCellRange::Null()), 3);
  EXPECT_EQ(handler.Numbers, (std::vector<int32_t>{1, 2, 3}));
  for (int32_t row = 1; row <= 3; ++row) EXPECT_EQ(ValueAt(book, row, 1).ToString(), u"old");

  handler.CancelAll = false;
  // The handler's Numbers list keeps growing across both calls.
  EXPECT_EQ(book.Replace(Text(u"old"), Text(u"new"), &handler, true, false, false, TXlsCellRange::Null()), 3);
  EXPECT_EQ(ValueAt(book, 1, 1).ToString(), u"new");
  EXPECT_EQ(ValueAt(book, 3, 1).ToString(), u"handled");
}

TEST(Replace, FormulasOnlyWhenSearchedAsText) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.SetCellValue(1, 1, TCellValue::FromNumber(5), -1);
  book.SetCellValue(2, 1, TCellValue::FromFormula(TFormula::Create(u"=A1+1")), -1);
  // The formula's text is not searched here, and A1 holds the number 5, so nothing matches.
  EXPECT_EQ(book.Replace(Text(u"A1"), Text(u"B1"), nullptr, false, false, false, TXlsCellRange::Null()), 0);
  EXPECT_EQ(book.Replace(Text(u"A1"), Text(u"B1"), nullptr, false, true, false, TXlsCellRange::Null()), 1);
  EXPECT_EQ(ValueAt(book, 2, 1).GetAsFormula().Text, u"=B1+1");
}

}  // namespace
}  // namespace dzv
