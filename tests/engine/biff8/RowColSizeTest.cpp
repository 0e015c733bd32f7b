// The row and column size provider over a sheet that LibreOffice wrote, held
// against xlrd's row heights and column widths, and over hidden rows and
// columns, missing rows and the sheet defaults.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/ExcelMetrics.h"

namespace dzv::biff8test {
namespace {

struct TLoadedBook {
  TFontWorkbook Api;
  TWorkbook Book{&Api};
  explicit TLoadedBook(const fs::path& file) {
    const plat::TBytes bytes = plat::ReadFileBytes(file);
    plat::TMemoryStream stream(bytes);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    Book.LoadFromOle(ole);
  }
};

TEST(RowColSize, AnswersTheHeightsAndWidthsXlrdReads) {
  const fs::path file = DataPath("biff8", "lo_workbook.xls");
  TLoadedBook book(file);
  int32_t index = -1;
  ASSERT_TRUE(book.Book.FindSheet(u"Zahlen", index));
  std::shared_ptr<IRowColSize> sizes = RowColSize::Create(100, book.Book.Sheet(index), 1, 1);

  // xlrd: every row it has a ROW record for with its height, every column
  // run with its width, and the default column width in 1/256 characters.
  std::string out;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                          "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_name('Zahlen')\n"
                          "for r, i in sorted(s.rowinfo_map.items()): print('row', r, i.height, i.hidden)\n"
                          "for c, i in sorted(s.colinfo_map.items()): print('col', c, i.width, i.hidden)\n"
                          "print('rows', s.nrows)\" " +
                              Quote(file),
                          out));
  std::istringstream lines(out);
  std::string kind;
  int32_t rowsWithRecord = 0, rowCount = 0;
  std::set<int32_t> recordRows;
  while (lines >> kind) {
    if (kind == "rows") {
      lines >> rowCount;
      continue;
    }
    int32_t pos = 0, size = 0, hidden = 0;
    lines >> pos >> size >> hidden;
    if (kind == "row") {
      ++rowsWithRecord;
      recordRows.insert(pos);
      EXPECT_FALSE(sizes->IsEmptyRow(pos + 1)) << pos;
      EXPECT_EQ(size, sizes->GetRowHeight(pos + 1, false)) << pos;
      EXPECT_EQ(hidden ? 0 : size, sizes->GetRowHeight(pos + 1, true)) << pos;
    } else if (!hidden) {
      EXPECT_EQ(size, sizes->GetColWidth(pos + 1, true)) << pos;
    }
  }
  EXPECT_GT(rowsWithRecord, 0);
  // Row 3 is 30 points high.
  EXPECT_EQ(600, sizes->GetRowHeight(3, false));
  // A row past the used rows has no record and takes the default height.
  const int32_t missing = rowCount + 10;
  EXPECT_TRUE(sizes->IsEmptyRow(missing));
  EXPECT_EQ(sizes->GetDefaultRowHeight(), sizes->GetRowHeight(missing, false));
}

struct TSheetFixture {
  TFontWorkbook Api;
  TWorkbookGlobals Globals{&Api};
  TWorkSheet Sheet{&Globals};
  TSheetFixture() { Sheet.CompleteDefaults(); }
};

TEST(RowColSize, HiddenRowsAndColumnsAreZeroOnlyWhenAsked) {
  TSheetFixture f;
  f.Sheet.Cells->SetRowHeight(4, 400);
  f.Sheet.Cells->EnsureRowRecord(4).Flags |= TRowRecord::kHidden;
  f.Sheet.ColInfo.SetColWidth(2, 3, 5000);
  f.Sheet.ColInfo.SetColHidden(3, 3, true);
  auto sizes = RowColSize::Create(100, f.Sheet, 1, 1);

  EXPECT_EQ(400, sizes->GetRowHeight(5, false));
  EXPECT_EQ(0, sizes->GetRowHeight(5, true));
  EXPECT_FALSE(sizes->IsRowMissing(5));
  EXPECT_TRUE(sizes->IsRowMissing(6));
  EXPECT_EQ(255, sizes->GetRowHeight(6, true));

  EXPECT_EQ(5000, sizes->GetColWidth(3, true));
  EXPECT_EQ(5000, sizes->GetColWidth(4, false));
  EXPECT_EQ(0, sizes->GetColWidth(4, true));
  EXPECT_EQ(sizes->GetDefaultColWidth(), sizes->GetColWidth(1, true));
  EXPECT_EQ(2340, sizes->GetDefaultColWidth());
  sizes->SetDefaultColWidth(2925);
  EXPECT_EQ(2925, sizes->GetColWidth(1, false));
}

TEST(RowColSize, DefaultRowHeightFollowsTheRecordAndTheFont) {
  TSheetFixture f;
  auto sizes = RowColSize::Create(100, f.Sheet, 1, 1);
  TDefaultRowHeightRecord& record = *f.Sheet.SheetGlobals.DefaultRowHeight;
  record.SetHeight(300);
  record.SetOptions(0);
  EXPECT_EQ(300, sizes->GetDefaultRowHeight(false));
  EXPECT_EQ(ExcelMetrics::FontRowHeight(f.Globals.GetDefaultFont()), sizes->GetDefaultRowHeight(true));
  record.SetOptions(1);  // custom height
  EXPECT_EQ(300, sizes->GetDefaultRowHeight(true));
  record.SetOptions(2);  // rows hidden by default
  EXPECT_EQ(0, sizes->GetDefaultRowHeight(false));
  f.Sheet.SheetGlobals.DefaultRowHeight.reset();
  EXPECT_EQ(255, sizes->GetDefaultRowHeight(true));
}

TEST(RowColSize, SettingsAreASnapshotAndShowFormulasHalvesTheScale) {
  TSheetFixture f;
  auto sizes = RowColSize::Create(125, f.Sheet, 1.5, 0.75);
  EXPECT_EQ(125, sizes->GetScalePercent());
  EXPECT_EQ(1.5, sizes->GetColSizeFactor());
  EXPECT_EQ(0.75, sizes->GetRowSizeFactor());
  sizes->SetRowColSizeFactor2(1.25);
  EXPECT_EQ(1.25, sizes->GetRowSizeFactor());

  f.Sheet.Window.Window2.reset();
  EXPECT_FALSE(sizes->GetHalfScale());
  sizes->SetShowFormulas(true);
  EXPECT_TRUE(f.Sheet.Window.Window2->GetShowFormulas());
  EXPECT_EQ(0.5, ExcelMetrics::HalfScale(*sizes));

  TCachedFontWidth width;
  width.CharWidth96 = 7;
  width.FontName = u"Arial";
  sizes->SetCachedFontWidth(width);
  EXPECT_EQ(7, f.Globals.CachedFontWidth.CharWidth96);
  EXPECT_EQ(u"Arial", RowColSize::Create(100, f.Sheet, 1, 1)->GetCachedFontWidth().FontName);
}

}  // namespace
}  // namespace dzv::biff8test
