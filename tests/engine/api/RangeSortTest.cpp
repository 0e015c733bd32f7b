// Sorting a range of the active sheet: the order of mixed values in both
// directions with empty cells last, stability, the default keys, key
// positions, sorting by columns, formulas and references after the rows
// moved (read by openpyxl), cells outside the range left where they were,
// and a range already in order leaving the workbook untouched.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/RangeSort.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/Formula.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace range_sort_test {

using testing::RunPythonOnSaved;
using testing::TempDir;

// The corners go in the order top, left, bottom, right; CallersComparerAndRangeErrors passes them
// swapped to show that the sort takes either order.
TXlsCellRange Range(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return TXlsCellRange::Create(top, left, bottom, right);
}

// A value as a short text: numbers plain, texts quoted, TRUE/FALSE, "-" for empty.
std::string Show(const TCellValue& value0) {
  // A formula cell is shown by its cached result, so after a Recalc a formula reads like the
  // number it computed, and expected strings never hold formula text.
  const TCellValue value = value0.IsFormula() ? TCellValue::FromSingleFormulaValue(value0.FormulaResult) : value0;
  if (value.IsEmpty()) return "-";
  // Texts are quoted so that a text '3' and a number 3 give different expected strings.
  if (value.IsString()) return "'" + plat::ToUtf8(value.GetAsString()) + "'";
  return plat::ToUtf8(value.ToString());
}

std::string Column(TDzvSpreadsheet& book, int32_t col, int32_t first, int32_t last) {
  std::string out;
  // Cells are joined with single spaces and no trailing space; for example, rows 1 to 3 holding 1,
  // the text a and nothing give "1 'a' -".
  for (int32_t row = first; row <= last; ++row) out += (row > first ? " " : "") + Show(book.GetCellValue(row, col));
  return out;
}

void Put(TDzvSpreadsheet& book, int32_t row, int32_t col, const TCellValue& value) {
  book.SetCellValue(row, col, value, -1);
}

void PutFormula(TDzvSpreadsheet& book, int32_t row, int32_t col, const char16_t* text) {
  // The cell holds a formula rather than a value, so a sort has to move it with its row and adjust
  // its references.
  book.SetCellValue(row, col, TCellValue::FromFormula(TFormula::Create(text)), -1);
}

void SortRows(TDzvSpreadsheet& book, const TXlsCellRange& range, TSortOrder order, std::vector<int32_t> keys = {}) {
  // True sorts rows (ByColumnsWithKeyRowAndCellsAroundStayPut passes false to sort columns). A
  // null comparer selects the default one. The one order applies to the first key. An empty key
  // list selects the default keys, which are at most the first eight columns.
  book.SortRange(range, true, false, nullptr, {order}, keys);
}

TEST(RangeSort, MixedValuesEmptyLastBothWays) {
  struct Case {
    TSortOrder Order;
    const char* Keys;
    // Keys is the expected column 1 after the sort, and Tags is the expected column 2, which holds
    // each row's original row number.
    const char* Tags;
  };
  // Ascending puts numbers first, then texts ignoring case ('A' before 'b'), then booleans.
  // Descending reverses those but keeps the empty key last. For ascending, rows (3,1,b,-,TRUE,A)
  // with tags 1..6 become 1/3, 3/1, A/6, b/2, TRUE/5, -/4.
  const Case cases[] = {
      {TSortOrder::Ascending, "1 3 'A' 'b' TRUE -", "3 1 6 2 5 4"},
      {TSortOrder::Descending, "TRUE 'b' 'A' 3 1 -", "5 2 6 1 3 4"},
  };
  for (const Case& c : cases) {
    TDzvSpreadsheet book;
    book.NewFile(1);
    const TCellValue keys[] = {TCellValue::FromNumber(3), TCellValue::FromString(u"b"), TCellValue::FromNumber(1),
                               TCellValue::Empty(), TCellValue::FromBoolean(true), TCellValue::FromString(u"A")};
    for (int32_t row = 1; row <= 6; ++row) {
      // Row 4's key is never written, so the sort meets a cell that is truly empty rather than one
      // that was set to an empty value.
      if (keys[row - 1].IsNotEmpty()) Put(book, row, 1, keys[row - 1]);
      Put(book, row, 2, TCellValue::FromNumber(row));
    }
    // No keys are named, so the default keys apply; the column 1 keys all differ, so column 2
    // never decides the order.
    SortRows(book, Range(1, 1, 6, 2), c.Order);
    EXPECT_EQ(Column(book, 1, 1, 6), c.Keys);
    EXPECT_EQ(Column(book, 2, 1, 6), c.Tags) << "the rest of each row travels with its key";
  }
}

TEST(RangeSort, EqualKeysKeepTheirOrder) {
  struct Case {
    TSortOrder Order;
    const char* Tags;
  };
  for (const Case& c : {Case{TSortOrder::Ascending, "2 4 1 3 5"}, Case{TSortOrder::Descending, "1 3 5 2 4"}}) {
    TDzvSpreadsheet book;
    book.NewFile(1);
    // The keys 2,1,2,1,2 tag rows 1..5. Ascending gives the 1s (rows 2 and 4) and then the 2s
    // (rows 1, 3 and 5). Descending gives 1,3,5 and then 2,4, so ties keep their original order in
    // both directions rather than being reversed.
    const double keys[] = {2, 1, 2, 1, 2};
    for (int32_t row = 1; row <= 5; ++row) {
      Put(book, row, 1, TCellValue::FromNumber(keys[row - 1]));
      Put(book, row, 2, TCellValue::FromNumber(row));
    }
    // The second column is no key: only the first is named.
    SortRows(book, Range(1, 1, 5, 2), c.Order, {1});
    EXPECT_EQ(Column(book, 2, 1, 5), c.Tags);
  }
}

TEST(RangeSort, MergeSortIsStableAgainstStdStableSort) {
  // The fixed seed makes the random keys the same on every run, so a failure can be repeated. The
  // sizes cover one item, two items, a small odd count and larger lists.
  std::mt19937 random(76);
  for (int32_t size : {1, 2, 3, 7, 64, 1000}) {
    TKeyList list;
    for (int32_t i = 0; i < size; ++i) {
      std::vector<TCellValue> keys;
      // First keys come from only five values, so many items tie and stability is actually tested.
      keys.push_back(TCellValue::FromNumber(static_cast<double>(random() % 5)));
      // About a third of the items get a second key, so the comparer also has to order a one-key
      // item against a two-key item. The texts x and Y differ in case as well as in letter.
      if (random() % 3 == 0) keys.push_back(TCellValue::FromString(random() % 2 ? u"x" : u"Y"));
      // Position holds the original index i; the final check compares these indices, not the keys.
      list.push_back(std::make_unique<TKeyItem>(i, std::move(keys)));
    }
    // The first key is descending and the second ascending, so each key's order is applied on its
    // own.
    const TKeyItemComparer comparer(TCellComparer::Default(), {TSortOrder::Descending, TSortOrder::Ascending});
    std::vector<const TKeyItem*> expected;
    for (const auto& item : list) expected.push_back(item.get());
    // Compare returns a negative number when a belongs before b, and std::stable_sort needs a
    // strict less-than, hence < 0.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const TKeyItem* a, const TKeyItem* b) { return comparer.Compare(*a, *b) < 0; });
    MergeSortKeyList(list, comparer);
    ASSERT_EQ(list.size(), expected.size());
    // Positions are compared, not keys: two items with equal keys in swapped order would pass a
    // key check but fail this one.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->Position, expected[i]->Position) << size << " " << i;
  }
}

TEST(RangeSort, DefaultKeysAreAtMostTheFirstEightColumns) {
  // Rows 1 and 2 agree in columns 1-8 and differ only in column 9 (and row
  // 2 is smaller there): no key tells them apart, so they stay.
  for (const auto& [differingCol, expected] : {std::pair{9, "1 2"}, std::pair{8, "2 1"}}) {
    TDzvSpreadsheet book;
    book.NewFile(1);
    // Column 10 is written as 5 here and then overwritten below as the row's tag.
    for (int32_t col = 1; col <= 10; ++col) {
      Put(book, 1, col, TCellValue::FromNumber(5));
      Put(book, 2, col, TCellValue::FromNumber(col == differingCol ? 1 : 5));
    }
    Put(book, 1, 10, TCellValue::FromNumber(1));
    // The tags are 1 for row 1 and 2 for row 2, so "1 2" means the rows stayed and "2 1" means
    // they swapped.
    Put(book, 2, 10, TCellValue::FromNumber(2));
    // Both the order list and the key list are empty. With the differing column at 8, row 2 has 1
    // against row 1's 5 there and moves up, which shows that the default order is ascending.
    book.SortRange(Range(1, 1, 2, 10), true, false, nullptr, {}, {});
    EXPECT_EQ(Column(book, 10, 1, 2), expected) << "differing column " << differingCol;
  }
}

TEST(RangeSort, ByColumnsWithKeyRowAndCellsAroundStayPut) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // B2:E3, the key in row 3: 30 10 40 20; row 2 tags the columns.
  const double keys[] = {30, 10, 40, 20};
  for (int32_t i = 0; i < 4; ++i) {
    // Row 2 tags columns B..E as a..d, so the tag row shows where each column went.
    Put(book, 2, 2 + i, TCellValue::FromString(plat::UString(1, static_cast<char16_t>(u'a' + i))));
    Put(book, 3, 2 + i, TCellValue::FromNumber(keys[i]));
  }
  // Around the range: beside it in its rows, below and above it.
  Put(book, 2, 6, TCellValue::FromString(u"right"));
  Put(book, 3, 7, TCellValue::FromString(u"far"));
  Put(book, 4, 2, TCellValue::FromString(u"below"));
  Put(book, 1, 3, TCellValue::FromString(u"above"));
  // False sorts columns. Key 3 names sheet row 3, the range's second row, which shows that keys
  // are sheet indices and not offsets into the range.
  book.SortRange(Range(2, 2, 3, 5), false, false, nullptr, {TSortOrder::Ascending}, {3});
  std::string row2, row3;
  for (int32_t col = 2; col <= 5; ++col) {
    row2 += Show(book.GetCellValue(2, col));
    row3 += Show(book.GetCellValue(3, col)) + " ";
  }
  // Keys 30(a),10(b),40(c),20(d) sorted ascending give 10(b),20(d),30(a),40(c).
  EXPECT_EQ(row2, "'b''d''a''c'");
  EXPECT_EQ(row3, "10 20 30 40 ");
  // F2 and G3 lie in the range's rows but right of its columns, so a column sort must leave them
  // in place.
  EXPECT_EQ(Show(book.GetCellValue(2, 6)), "'right'");
  EXPECT_EQ(Show(book.GetCellValue(3, 7)), "'far'");
  EXPECT_EQ(Show(book.GetCellValue(4, 2)), "'below'");
  EXPECT_EQ(Show(book.GetCellValue(1, 3)), "'above'");
  EXPECT_EQ(Show(book.GetCellValue(3, 6)), "-") << "the scratch column is gone";
}

TEST(RangeSort, RowsBelowAndBesideTheRangeStayPut) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  // Column A holds 4,3,2,1 in rows 1 to 4, the reverse of the sorted order.
  for (int32_t row = 1; row <= 4; ++row) Put(book, row, 1, TCellValue::FromNumber(5 - row));
  Put(book, 5, 1, TCellValue::FromString(u"under"));
  Put(book, 6, 1, TCellValue::FromString(u"further"));
  Put(book, 5, 2, TCellValue::FromString(u"beside"));
  Put(book, 2, 3, TCellValue::FromString(u"right"));
  SortRows(book, Range(1, 1, 4, 1), TSortOrder::Ascending);
  // Reading down to row 7 also checks that nothing spilled below the two cells under the range.
  EXPECT_EQ(Column(book, 1, 1, 7), "1 2 3 4 'under' 'further' -");
  EXPECT_EQ(Show(book.GetCellValue(5, 2)), "'beside'");
  EXPECT_EQ(Show(book.GetCellValue(2, 3)), "'right'");
}

TEST(RangeSort, FormulasMoveWithTheirRowsAsOpenpyxlReadsThem) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  const double keys[] = {3, 1, 2};
  for (int32_t row = 1; row <= 3; ++row) {
    // The keys 3,1,2 put the record from row 2 first, then the one from row 3, then the one from
    // row 1.
    Put(book, row, 1, TCellValue::FromNumber(keys[row - 1]));
    Put(book, row, 2, TCellValue::FromNumber(10 * row));
  }
  PutFormula(book, 1, 3, u"=A1*B1");
  PutFormula(book, 2, 3, u"=A2*B2");
  // Each formula refers to its own row, so after the sort each must still read the key and factor
  // it travelled with.
  PutFormula(book, 3, 3, u"=A3*B3");
  // Outside the range: a reference to the record that starts in row 1
  // follows it, and a sum over the whole key column stays whole.
  PutFormula(book, 5, 1, u"=C1");
  PutFormula(book, 6, 1, u"=SUM(A1:A3)");
  // Sorting A1:C3 by column 1 gives the rows (1,20), (2,30) and (3,10). C1 =A1*B1 gives 20, C2
  // gives 60 and C3 gives 30. A5's =C1 follows its record to row 3, becoming =C3 with value 30,
  // while SUM(A1:A3) stays 1+2+3=6.
  SortRows(book, Range(1, 1, 3, 3), TSortOrder::Ascending, {1});
  // The sort moves the formulas, but their cached results are only refreshed by this forced
  // recalculation.
  book.Recalc(true);
  EXPECT_EQ(Column(book, 3, 1, 3), "20 60 30");
  EXPECT_EQ(Column(book, 1, 5, 6), "30 6");
  TempDir dir;
  // openpyxl is loaded without data_only, so it reads the saved formula texts and not their
  // results.
  const auto result = RunPythonOnSaved(book, dir, "sorted.xlsx", TFileFormats::Xlsx,
                                       "import sys, openpyxl\n"
                                       "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                       "for ref in ('A1', 'A2', 'A3', 'B1', 'B2', 'B3', 'C1', 'C2', 'C3', 'A5', 'A6'):\n"
                                       "    print(ref, ws[ref].value)\n");
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  EXPECT_EQ(result.Output,
            "A1 1\nA2 2\nA3 3\nB1 20\nB2 30\nB3 10\n"
            "C1 =A1*B1\nC2 =A2*B2\nC3 =A3*B3\nA5 =C3\nA6 =SUM(A1:A3)\n");
}

plat::TBytes RepeatableImage(TDzvSpreadsheet& book) {
  plat::TMemoryStream stream;
  // The check relies on SaveRepeatable writing the same bytes for the same content, since two
  // images are compared byte for byte.
  book.SaveRepeatable(stream, 0);
  return stream.Bytes();
}

TEST(RangeSort, RangeInOrderLeavesTheWorkbookAsItWas) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  for (int32_t row = 1; row <= 4; ++row) Put(book, row, 1, TCellValue::FromNumber(row));
  Put(book, 9, 1, TCellValue::FromString(u"after"));
  // The image is taken before the sort, so equal bytes afterwards mean that a sort of rows already
  // in order changed nothing that is saved.
  const plat::TBytes before = RepeatableImage(book);
  SortRows(book, Range(1, 1, 4, 1), TSortOrder::Ascending);
  EXPECT_EQ(RepeatableImage(book), before);
  // Descending the same rows do move, and sorting back restores the image.
  SortRows(book, Range(1, 1, 4, 1), TSortOrder::Descending);
  EXPECT_EQ(Column(book, 1, 1, 4), "4 3 2 1");
  SortRows(book, Range(1, 1, 4, 1), TSortOrder::Ascending);
  EXPECT_EQ(Column(book, 1, 1, 4), "1 2 3 4");
  // A9 lies below the range and has to stay through all three sorts.
  EXPECT_EQ(Show(book.GetCellValue(9, 1)), "'after'");
}

TEST(RangeSort, WholeColumnsSortUpToTheirLastUsedCell) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  const double keys[] = {3, 1, 2};
  for (int32_t row = 1; row <= 3; ++row) {
    Put(book, row, 1, TCellValue::FromNumber(keys[row - 1]));
    Put(book, row, 2, TCellValue::FromNumber(row));
  }
  // One past MaxRow() is used as the range's bottom row, so the range spans the whole of columns A
  // and B.
  const int32_t lastRow = DzvConsts::MaxRow() + 1;
  book.SortRange(Range(1, 1, lastRow, 2), true, false, nullptr, {TSortOrder::Descending}, {1});
  // Keys 3,1,2 sorted descending give 3,2,1. The empty rows below, which the range also covers, do
  // not come into the first rows, and the last row stays empty.
  EXPECT_EQ(Column(book, 1, 1, 4), "3 2 1 -");
  // The tags follow their keys: 3 carries tag 1, 2 carries tag 3 and 1 carries tag 2.
  EXPECT_EQ(Column(book, 2, 1, 4), "1 3 2 -");
  EXPECT_EQ(Show(book.GetCellValue(lastRow, 1)), "-");
  // By columns over every column of rows 1 and 2, the key in row 1.
  book.SortRange(Range(1, 1, 2, DzvConsts::MaxColumn() + 1), false, false, nullptr, {}, {1});
  // After the row sort, row 1 holds A=3 and B=1. An ascending column sort by row 1 puts B's column
  // first, so row 1 becomes 1,3 and row 2 becomes 3,2.
  EXPECT_EQ(Show(book.GetCellValue(1, 1)) + " " + Show(book.GetCellValue(1, 2)), "1 3");
  EXPECT_EQ(Show(book.GetCellValue(2, 1)) + " " + Show(book.GetCellValue(2, 2)), "3 2");
}

// Orders texts by their length only.
class TLengthComparer final : public TCellComparer {
 public:
  int32_t Compare(const TCellValue& a, const TCellValue& b) const override {
    // A non-text counts as length 0, so it ties with an empty text and sorts before any non-empty
    // text.
    const size_t x = a.IsString() ? a.GetAsString().size() : 0, y = b.IsString() ? b.GetAsString().size() : 0;
    // The result is -1, 0 or 1, taken from the two lengths only, so texts of equal length tie
    // whatever their letters.
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

TEST(RangeSort, CallersComparerAndRangeErrors) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  const char16_t* words[] = {u"ccc", u"a", u"bb"};
  for (int32_t row = 1; row <= 3; ++row) Put(book, row, 1, TCellValue::FromString(words[row - 1]));
  const TLengthComparer byLength;
  // With the caller's comparer, ccc, a and bb sort by length to a, bb, ccc, although no order is
  // given.
  book.SortRange(Range(1, 1, 3, 1), true, false, &byLength, {}, {});
  EXPECT_EQ(Column(book, 1, 1, 3), "'a' 'bb' 'ccc'");
  // Reversed corners are the same range.
  book.SortRange(Range(3, 1, 1, 1), true, false, nullptr, {TSortOrder::Descending}, {});
  // Descending with the default comparer reverses the text order, even though the corners were
  // given bottom first.
  EXPECT_EQ(Column(book, 1, 1, 3), "'ccc' 'bb' 'a'");
  // Row indices start at 1, so row 0 is rejected by message before anything moves.
  EXPECT_EQ(testing::MessageOf([&] { book.SortRange(Range(0, 1, 3, 1), true, false, nullptr, {}, {}); }),
            u"Invalid row index: \"0\"");
  // A key of 0 is reported as a column index, so row-sort keys are 1-based column numbers.
  EXPECT_EQ(testing::MessageOf([&] { book.SortRange(Range(1, 1, 3, 1), true, false, nullptr, {}, {0}); }),
            u"Invalid column index: \"0\"");
  TDzvSpreadsheet closed;
  // A workbook on which neither NewFile nor OpenFile was called has no open file to sort.
  EXPECT_EQ(testing::MessageOf([&] { closed.SortRange(Range(1, 1, 3, 1), true, false, nullptr, {}, {}); }),
            u"There is no open file.");
}

}  // namespace range_sort_test
}  // namespace
}  // namespace dzv
