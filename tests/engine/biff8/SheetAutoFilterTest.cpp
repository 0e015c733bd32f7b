// The sheet's autofilter: the range of a loaded filter, a filter set through
// the sheet (its filter database name as xlrd reads it, the filter as
// LibreOffice reads our file), row and column edits that move, grow or drop
// it, and its removal.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/biff8/XlsTestBook.h"
#include "engine/core/DzvConsts.h"

namespace dzv::biff8test {
namespace {
namespace sheet_auto_filter_test {

TXlsCellRange Rows(int32_t top, int32_t bottom) { return TXlsCellRange::Create(top, 0, bottom, DzvConsts::MaxColumn()); }
TXlsCellRange Cols(int32_t left, int32_t right) { return TXlsCellRange::Create(0, left, DzvConsts::MaxRow(), right); }

// Every filter database name: scope, hidden, built-in and its area as
// xlrd gives it (sheet, first row, row after, first column, column after).
std::string XlrdFilterNames(const fs::path& file) {
  return XlrdPrint(file,
                   "for n in b.name_obj_list:\n"
                   "  if n.name == '_FilterDatabase':\n"
                   "    c = n.result.value[0].coords\n"
                   "    print(n.scope, n.hidden, n.builtin, c[0], *c[2:])");
}

int32_t CountIds(const std::vector<TWalkerRecord>& records, int32_t substream, std::initializer_list<int32_t> ids) {
  return static_cast<int32_t>(std::count_if(records.begin(), records.end(), [&](const TWalkerRecord& r) {
    return r.Substream == substream && std::find(ids.begin(), ids.end(), r.Id) != ids.end();
  }));
}

TEST(SheetAutoFilter, LoadedFilterGivesItsRangeAndRemovalKeepsTheName) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_features.xls")));
  TSheet& data = book.Book.Sheet(0);
  ASSERT_TRUE(data.HasAutoFilter());
  EXPECT_EQ(TXlsCellRange::Create(0, 0, 3, 3), data.GetAutoFilterRange(0));
  EXPECT_TRUE(data.HasAutoFilterAt(0, 3, 3));
  EXPECT_FALSE(data.HasAutoFilterAt(0, 4, 0));
  EXPECT_FALSE(data.HasAutoFilterAt(0, 0, 4));
  // The name of another sheet is not this sheet's filter.
  EXPECT_TRUE(data.GetAutoFilterRange(1).IsNull());
  TSheet& other = book.Book.Sheet(1);
  EXPECT_FALSE(other.HasAutoFilter());
  EXPECT_TRUE(other.GetAutoFilterRange(1).IsNull());
  EXPECT_FALSE(other.HasAutoFilterAt(1, 0, 0));

  TempFolder folder;
  const fs::path before = folder.File("before.xls");
  plat::TMemoryStream(book.Save()).SaveToFile(before);
  const auto kept = WalkerRecords(before);
  EXPECT_EQ(1, CountIds(kept, 1, {0x009D}));

  data.SortAndFilter.FilterMode = true;
  data.RemoveAutoFilter();
  EXPECT_FALSE(data.HasAutoFilter());
  EXPECT_TRUE(data.GetAutoFilterRange(0).IsNull());
  EXPECT_FALSE(data.HasAutoFilterAt(0, 1, 1));
  const fs::path after = folder.File("after.xls");
  plat::TMemoryStream(book.Save()).SaveToFile(after);
  EXPECT_EQ(0, CountIds(WalkerRecords(after), 1, {0x009B, 0x009D, 0x009E, 0x087E}));
  // The name stays in the workbook.
  EXPECT_EQ("0 1 1 0 0 4 0 4\n", XlrdFilterNames(after));
}

TEST(SheetAutoFilter, SetFilterWritesItsHiddenNameAndFollowsColumnEdits) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_features.xls")));
  TWorkbook& b = book.Book;
  TSheet& other = b.Sheet(1);
  other.SetAutoFilter(1, 1, 1, 3);  // B2:D2
  ASSERT_TRUE(other.HasAutoFilter());
  EXPECT_EQ(3, other.SortAndFilter.AutoFilter.ArrowCount);
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 3), other.GetAutoFilterRange(1));
  // Set again: one name, the new columns.
  other.SetAutoFilter(1, 1, 1, 2);
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 2), other.GetAutoFilterRange(1));
  EXPECT_EQ(2, other.SortAndFilter.AutoFilter.ArrowCount);

  TempFolder folder;
  const fs::path saved = folder.File("set.xls");
  plat::TMemoryStream(book.Save()).SaveToFile(saved);
  EXPECT_EQ("0 1 1 0 0 4 0 4\n1 1 1 1 1 2 1 3\n", XlrdFilterNames(saved));
  const auto records = WalkerRecords(saved);
  EXPECT_EQ(1, CountIds(records, 2, {0x009D}));

  // A column inserted inside the filter widens it; one deleted narrows it.
  b.InsertAndCopyRange(1, Cols(2, 2), 0, 2, 0, 1, 3, 2);
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 3), other.GetAutoFilterRange(1));
  EXPECT_EQ(3, other.SortAndFilter.AutoFilter.ArrowCount);
  b.InsertAndCopyRange(1, Cols(5, 6), 0, 5, 0, 1, 3, 2);  // right of it: nothing changes
  EXPECT_EQ(3, other.SortAndFilter.AutoFilter.ArrowCount);
  b.DeleteRange(1, Cols(1, 1), false, 3);
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 2), other.GetAutoFilterRange(1));
  EXPECT_EQ(2, other.SortAndFilter.AutoFilter.ArrowCount);
  // Rows inserted above move the header row.
  b.InsertAndCopyRange(1, Rows(0, 0), 0, 0, 2, 0, 2, 2);
  EXPECT_EQ(TXlsCellRange::Create(3, 1, 3, 2), other.GetAutoFilterRange(1));
  EXPECT_TRUE(other.HasAutoFilterAt(1, 3, 2));
  // The filter on sheet 0 is left alone by edits on sheet 1.
  EXPECT_EQ(TXlsCellRange::Create(0, 0, 3, 3), b.Sheet(0).GetAutoFilterRange(0));
  // Deleting the header row drops the filter.
  b.DeleteRange(1, Rows(3, 3), false, 2);
  EXPECT_FALSE(other.HasAutoFilter());
  // No columns: no filter.
  b.Sheet(0).SetAutoFilter(0, 0, 3, 2);
  EXPECT_FALSE(b.Sheet(0).HasAutoFilter());
}

TEST(SheetAutoFilter, LibreOfficeReadsFiltersSetAndRemovedInOurFile) {
  TXlsTestBook book(plat::ReadFileBytes(DataPath("biff8", "lo_features.xls")));
  TWorkbook& b = book.Book;
  b.InsertSheets(-1, nullptr, 2, 2);
  for (int32_t sheet = 1; sheet <= 3; ++sheet)
    for (int32_t row = 1; row <= 4; ++row)
      for (int32_t col = 1; col <= 4; ++col) b.Sheet(sheet).Cells->SetCellFromNumber(row, col, 0, row * 10 + col);
  // Sheet 1: set, then a column inserted inside it.
  b.Sheet(1).SetAutoFilter(1, 1, 1, 3);
  b.InsertAndCopyRange(1, Cols(2, 2), 0, 2, 0, 1, 3, 2);
  // Sheet 2: set over one column.
  b.Sheet(2).SetAutoFilter(2, 2, 4, 4);
  // Sheet 3: set and removed.
  b.Sheet(3).SetAutoFilter(3, 1, 1, 4);
  b.Sheet(3).RemoveAutoFilter();
  TempFolder folder;
  const fs::path saved = folder.File("filters.xls");
  plat::TMemoryStream(book.Save()).SaveToFile(saved);
  std::string out;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "office_autofilters.py")) + " " +
                              Quote(saved),
                          out));
  const std::string sheet2 = plat::ToUtf8(b.Globals->GetSheetName(2));
  const std::string sheet3 = plat::ToUtf8(b.Globals->GetSheetName(3));
  EXPECT_EQ("Data A1:D4\nOther B2:E2\n" + sheet2 + " E3\n" + sheet3 + " None\n", out);
}

}  // namespace sheet_auto_filter_test
}  // namespace
}  // namespace dzv::biff8test
