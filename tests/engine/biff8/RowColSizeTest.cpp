// The row and column size provider over a sheet that LibreOffice wrote, held
// against xlrd's row heights and column widths, and over hidden rows and
// columns, missing rows and the sheet defaults.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/RowRunTestSupport.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"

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

// Rows that hold cells without a ROW record (as an xlsx row without
// attributes loads) go in runs, and the runs follow every change of the rows.
TEST(RowColSize, RunsOfRowsWithoutRecordFollowTheRows) {
  TSheetFixture f;
  TCellList& cells = *f.Sheet.Cells;
  for (int32_t r = 0; r < 60; ++r) cells.AddLoadedCell(TCell::CreateNumber(0, 15, r), r);
  cells.SetRowHeight(10, 400);
  cells.SetRowHeight(30, 500);
  ASSERT_FALSE(cells.HasRowRecord(0));
  ASSERT_EQ(60, cells.Count());
  ExpectRowRunsAsWalked(f.Sheet, 80);

  cells.SetRowHeight(20, 600);  // a record in the middle of a run
  ExpectRowRunsAsWalked(f.Sheet, 80);
  cells.DeleteRange(TXlsCellRange::Create(5, 0, 7, DzvConsts::MaxColumn()), 1, nullptr, 0);  // rows move up
  ExpectRowRunsAsWalked(f.Sheet, 80);
  cells.InsertAndCopyRange(TXlsCellRange::Create(2, 0, 2, DzvConsts::MaxColumn()), 0, 2, 0, 4, 0, 2, nullptr);
  ExpectRowRunsAsWalked(f.Sheet, 80);
  cells.EnsureRowRecords(0, 3);
  ExpectRowRunsAsWalked(f.Sheet, 80);
  cells.Clear();
  ExpectRowRunsAsWalked(f.Sheet, 10);
}

// Sizes that answer the runs of rows and columns one cell at a time.
class TCellByCell final : public IRowColSize {
 public:
  explicit TCellByCell(IRowColSize& sizes) : s_(sizes) {}
  int32_t GetDefaultRowHeight() const override { return s_.GetDefaultRowHeight(); }
  bool IsEmptyRow(int32_t row) const override { return s_.IsEmptyRow(row); }
  int32_t GetRowHeight(int32_t row, bool hiddenIsZero) const override { return s_.GetRowHeight(row, hiddenIsZero); }
  int32_t GetColWidth(int32_t col, bool hiddenIsZero) const override { return s_.GetColWidth(col, hiddenIsZero); }
  TCachedFontWidth GetCachedFontWidth() const override { return s_.GetCachedFontWidth(); }
  void SetCachedFontWidth(const TCachedFontWidth& value) override { s_.SetCachedFontWidth(value); }
  int32_t GetDefaultColWidth() const override { return s_.GetDefaultColWidth(); }
  bool GetHalfScale() const override { return s_.GetHalfScale(); }
  TDzvFont GetDefaultFont() const override { return s_.GetDefaultFont(); }
  double GetColSizeFactor() const override { return s_.GetColSizeFactor(); }
  double GetRowSizeFactor() const override { return s_.GetRowSizeFactor(); }
  int32_t GetScalePercent() const override { return s_.GetScalePercent(); }

 private:
  IRowColSize& s_;
};

// Columns go in runs of one width (a COLINFO run, or the default width
// between two): every column of a run has the width of the column asked,
// and anchors sized and measured over the runs come out as cell by cell.
TEST(RowColSize, RunsOfColumnsAndAnchorsOverThem) {
  SetFileFormatMode(0);  // the xlsx sheet's 16,384 columns, whatever a test before set
  TSheetFixture f;
  f.Sheet.ColInfo.SetColWidth(3, 5, 5000);
  f.Sheet.ColInfo.SetColWidth(6, 6, 1000);
  f.Sheet.ColInfo.SetColWidth(40, 90, 3000);
  f.Sheet.ColInfo.SetColHidden(60, 61, true);
  f.Sheet.Cells->SetRowHeight(7, 900);
  const int32_t maxCol = DzvConsts::MaxColumn();
  for (int32_t c : {0, 2, 3, 5, 6, 7, 39, 40, 59, 60, 61, 62, 90, 91, 5000, maxCol}) {
    int32_t first = 0, last = 0;
    SheetSizes::ColRun(f.Sheet, c, first, last);
    ASSERT_LE(first, c);
    ASSERT_GE(last, c);
    ASSERT_LE(last, maxCol);
    for (int32_t i = first; i <= last; ++i)
      for (bool hidden : {false, true})
        ASSERT_EQ(SheetSizes::ColWidth(f.Sheet, c, hidden), SheetSizes::ColWidth(f.Sheet, i, hidden)) << c << " " << i;
    if (first > 0) {
      EXPECT_TRUE(f.Sheet.ColInfo.FindCol(first - 1) || f.Sheet.ColInfo.FindCol(first)) << c;
    }
  }

  auto sizes = RowColSize::Create(100, f.Sheet, 1, 1);
  TCellByCell single(*sizes);
  struct TCase {
    int32_t Row, Col;
    double Dy, Dx, Height, Width;
  } cases[] = {{1, 1, 0, 0, 40, 50},          {2, 4, 3, 7, 400, 2000},   {8, 60, 0, 5, 30, 900},
               {1, maxCol - 3, 0, 0, 20, 5000}, {3, 100, 2, 0, 10, 1e6},  {1048000, 2, 0, 0, 1e5, 10}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Row << " " << c.Col);
    const TClientAnchor byRuns = TClientAnchor::CreateFromSize(0, c.Row, c.Dy, c.Col, c.Dx, c.Height, c.Width, sizes.get());
    const TClientAnchor byCells = TClientAnchor::CreateFromSize(0, c.Row, c.Dy, c.Col, c.Dx, c.Height, c.Width, &single);
    EXPECT_TRUE(byRuns.Equals(byCells));
    const TUIRectangle a = byRuns.CalcImageRect(*sizes);
    const TUIRectangle b = byRuns.CalcImageRect(single);
    EXPECT_EQ(a.Left, b.Left);
    EXPECT_EQ(a.Top, b.Top);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
  }
}

// The sizes of columns 1 to col - 1 in pixels, added one column at a time.
double PixelsBefore(IRowColSize& sizes, int32_t col) {
  double sum = 0;
  for (int32_t c = 1; c < col; ++c) sum += ExcelMetrics::ColWidthPixels(sizes, c);
  return sum;
}

void ExpectSizedAsCellByCell(IRowColSize& sizes, IRowColSize& single, int32_t row, double dy, int32_t col, double dx,
                             double height, double width) {
  SCOPED_TRACE(::testing::Message() << "row " << row << " dy " << dy << " height " << height << " col " << col
                                    << " dx " << dx << " width " << width);
  // An offset past what an anchor holds is a range error either way.
  const auto sized = [&](IRowColSize& by, bool& outOfRange) {
    try {
      return TClientAnchor::CreateFromSize(0, row, dy, col, dx, height, width, &by);
    } catch (const plat::ERangeError&) {
      outOfRange = true;
      return TClientAnchor::Null();
    }
  };
  bool fastOutOfRange = false, walkedOutOfRange = false;
  const TClientAnchor fast = sized(sizes, fastOutOfRange);
  const TClientAnchor walked = sized(single, walkedOutOfRange);
  ASSERT_EQ(walkedOutOfRange, fastOutOfRange);
  if (walkedOutOfRange) return;
  EXPECT_EQ(walked.Col1, fast.Col1);
  EXPECT_EQ(walked.Dx1, fast.Dx1);
  EXPECT_EQ(walked.Col2, fast.Col2);
  EXPECT_EQ(walked.Dx2, fast.Dx2);
  EXPECT_EQ(walked.Row1, fast.Row1);
  EXPECT_EQ(walked.Dy1, fast.Dy1);
  EXPECT_EQ(walked.Row2, fast.Row2);
  EXPECT_EQ(walked.Dy2, fast.Dy2);
  EXPECT_TRUE(fast.Equals(walked));
  const TUIRectangle a = fast.CalcImageRect(sizes);
  const TUIRectangle b = fast.CalcImageRect(single);
  EXPECT_EQ(b.Left, a.Left);
  EXPECT_EQ(b.Width, a.Width);
  EXPECT_EQ(b.Top, a.Top);
  EXPECT_EQ(b.Height, a.Height);
  const TUISize p = fast.CalcImageSizePoints(sizes);
  const TUISize q = fast.CalcImageSizePoints(single);
  EXPECT_EQ(q.Width, p.Width);
}

// The sheet's sizes for the integer walks of saved positions, without the
// sums: the walks go one cell at a time.
class TAnchorCellByCell final : public IAnchorSheet {
 public:
  explicit TAnchorCellByCell(const IAnchorSheet& sizes) : s_(sizes) {}
  int64_t ColWidth(int32_t col) const override { return s_.ColWidth(col); }
  int64_t RowHeight(int32_t row) const override { return s_.RowHeight(row); }
  int32_t LastRow() const override { return s_.LastRow(); }
  int32_t LastCol() const override { return s_.LastCol(); }

 private:
  const IAnchorSheet& s_;
};

// The sizes of rows 1 to row - 1 in pixels, added one row at a time.
double RowPixelsBefore(const IRowColSize& sizes, int32_t row) {
  double sum = 0;
  for (int32_t r = 1; r < row; ++r) sum += ExcelMetrics::RowHeightPixels(sizes, r);
  return sum;
}

// Saved positions (sizes x 255 or x 1,024 from one cell to another) read
// from the sums are those of the walk one cell at a time.
void ExpectOffsetsAsWalked(const TSheet& sheet, const std::vector<int32_t>& rows, const std::vector<int32_t>& cols) {
  const TSheetAnchorSizes sums(sheet);
  const TAnchorCellByCell single(sums);
  for (int32_t from : rows)
    for (int32_t to : rows)
      for (int32_t d : {0, 1, 254})
        ASSERT_EQ(AnchorWalk::RowOffset(single, from, d, to), AnchorWalk::RowOffset(sums, from, d, to))
            << "rows " << from << " " << to << " " << d;
  for (int32_t from : cols)
    for (int32_t to : cols)
      for (int32_t d : {0, 7, 1023})
        ASSERT_EQ(AnchorWalk::ColOffset(single, from, d, to), AnchorWalk::ColOffset(sums, from, d, to))
            << "cols " << from << " " << to << " " << d;
}

// Every column with a width of its own (some hidden, some of the default
// width, a few runs of one width): objects sized from a cell, across few or
// all columns, past the last column, and ending exactly where the sizes
// added one column at a time end (or on the whole pixels around it), come
// out as the walk one column at a time makes them, and so do the saved
// positions across them; and they follow width changes made after.
TEST(RowColSize, AnchorsAcrossColumnsOfTheirOwnWidthsAreAsWalked) {
  SetFileFormatMode(0);
  TSheetFixture f;
  const int32_t maxCol = DzvConsts::MaxColumn();
  for (int32_t c = 0; c <= maxCol; ++c) f.Sheet.ColInfo.SetColWidth(c, c, 256 * (5 + (c + 1) % 7) + c % 3);
  f.Sheet.ColInfo.SetColWidth(100, 140, 3000);
  f.Sheet.ColInfo.SetColHidden(200, 203, true);
  f.Sheet.ColInfo.SetColWidth(300, 305, f.Sheet.ColInfo.GetDefaultColWidth());
  f.Sheet.ColInfo.SetColWidth(400, 400, 0);
  f.Sheet.ColInfo.ColInfos.ClearRange(9000, 9100);
  auto sizes = RowColSize::Create(100, f.Sheet, 1, 1);
  TCellByCell single(*sizes);
  // The saved positions across them, at run ends, hidden columns, the
  // default gap and the last column.
  const std::vector<int32_t> offsetCols = {0,   1,   99,  100,  140,  141,  199,        200,    204,
                                           300, 400, 401, 8999, 9000, 9101, maxCol - 1, maxCol, maxCol + 1};
  ExpectOffsetsAsWalked(f.Sheet, {0, 3}, offsetCols);
  const double all = PixelsBefore(single, maxCol + 2);
  const double first50 = PixelsBefore(single, 51);  // ends where column 50 ends
  struct TCase {
    int32_t Col;
    double Dx, Width;
  } cases[] = {
      {1, 0, 1},          {1, 0, 500},        {3, 7, 2000},        {90, 20, 900},      {150, 0, 1e5},
      {1, 0, first50},    {1, 0, all},        {1, 0, all - 1},     {1, 0, all + 1},    {1, 0, 1.05e9},
      {1, 0, all / 2},    {199, 3, 60},       {204, 0, 1},         {1, 3, first50},    {maxCol - 3, 0, 5000},
      {maxCol + 1, 0, 1}, {maxCol + 1, 20, 1}, {2, 0, PixelsBefore(single, 402) - PixelsBefore(single, 2)},
  };
  for (const TCase& c : cases) ExpectSizedAsCellByCell(*sizes, single, 1, 0, c.Col, c.Dx, 20, c.Width);

  // Objects from column 1 that end where a column ends, or a last place
  // either side of it, over the whole sheet.
  double before = 0;
  for (int32_t end = 2; end <= maxCol + 2; ++end) {
    before += ExcelMetrics::ColWidthPixels(single, end - 1);
    if (end % 1001 != 0 && end > 40 && end < maxCol) continue;
    for (double width : {before, std::nextafter(before, 0.0), std::nextafter(before, 1e300), std::floor(before),
                         std::ceil(before)})
      ExpectSizedAsCellByCell(*sizes, single, 1, 0, 1, 0, 20, width);
  }
  // Widths changed, hidden, moved and defaulted after the sums were made:
  // each change is followed.
  const std::function<void()> changes[] = {
      [&] { f.Sheet.ColInfo.SetColWidth(10, 12, 9000); },
      [&] { f.Sheet.ColInfo.SetColHidden(5000, 5100, true); },
      [&] { f.Sheet.ColInfo.InsertCols(TXlsCellRange::Create(0, 20, 0, 21), 1); },
      [&] { f.Sheet.ColInfo.SetDefaultColWidth(4000); },
      [&] { f.Sheet.ColInfo.ColInfos.ClearRange(0, 8000); },
  };
  for (const auto& change : changes) {
    change();
    const double changed = PixelsBefore(single, maxCol + 2);
    for (const TCase& c : cases) ExpectSizedAsCellByCell(*sizes, single, 1, 0, c.Col, c.Dx, 20, c.Width);
    for (double width : {changed, changed + 1, changed - 1, PixelsBefore(single, 30), PixelsBefore(single, 9000)})
      ExpectSizedAsCellByCell(*sizes, single, 1, 0, 1, 0, 20, width);
    ExpectOffsetsAsWalked(f.Sheet, {0, 3}, offsetCols);
  }
}

// Rows of heights of their own (some hidden, some of the default height or
// none, a run of one height, a gap of rows without a ROW record): objects
// sized down from a row, ending exactly where the heights added one row at a
// time end or a last place either side, and placed by position from the
// first row a 1/9,525 pixel past a row's top or at the whole pixels around
// it (where a row ends on a whole pixel), come out as the walk one row at
// a time makes them, and so do the saved positions; after changes of the
// heights made every way the rows change, too.
TEST(RowColSize, AnchorsDownRowsOfTheirOwnHeightsAreAsWalked) {
  SetFileFormatMode(0);
  TSheetFixture f;
  TCellList& cells = *f.Sheet.Cells;
  constexpr int32_t kRows = 3000;
  for (int32_t r = 0; r < kRows; ++r)
    if (r < 2000 || r >= 2100) cells.SetRowHeight(r, 200 + (r * 37) % 400 + r % 3);
  for (int32_t r = 500; r <= 540; ++r) cells.SetRowHeight(r, 300);
  for (int32_t r = 800; r <= 803; ++r) cells.EnsureRowRecord(r).SetHidden(true);
  for (int32_t r = 900; r <= 905; ++r) cells.SetRowHeight(r, SheetSizes::DefaultRowHeightEx(f.Sheet, false));
  cells.SetRowHeight(1000, 0);
  auto sizes = RowColSize::Create(100, f.Sheet, 1, 1);
  TCellByCell single(*sizes);
  const int32_t maxRow = DzvConsts::MaxRow();
  const double all = RowPixelsBefore(single, kRows + 1);
  const double first50 = RowPixelsBefore(single, 51);
  struct TCase {
    int32_t Row;
    double Dy, Height;
  } cases[] = {
      {1, 0, 1},           {1, 0, 500},         {3, 7, 2000},         {90, 2, 900},       {150, 0, 1e5},
      {1, 0, first50},     {1, 0, all},         {1, 0, all - 1},      {1, 0, all + 1},    {1, 0, all / 2},
      {799, 3, 60},        {804, 0, 1},         {1, 3, first50},      {maxRow - 3, 0, 5000}, {maxRow + 1, 0, 1},
      {2050, 0, 3000},     {501, 0, 41 * 20.0},
  };
  for (const TCase& c : cases) ExpectSizedAsCellByCell(*sizes, single, c.Row, c.Dy, 1, 0, c.Height, 20);
  ExpectSizedAsCellByCell(*sizes, single, 1, 0, 1, 0, 2e7, 20);  // past the last row
  // From the first row to where a row ends, a last place either side, and a
  // 1/9,525 pixel past it (a position in EMU), over every row with a height.
  double before = 0;
  for (int32_t end = 2; end <= kRows + 2; ++end) {
    before += ExcelMetrics::RowHeightPixels(single, end - 1);
    if (end % 97 != 0 && (end < 795 || end > 810) && end > 20 && end < kRows) continue;
    for (double height : {before, std::nextafter(before, 0.0), std::nextafter(before, 1e300), before + 1 / 9525.0,
                          std::floor(before), std::ceil(before)})
      ExpectSizedAsCellByCell(*sizes, single, 1, 0, 1, 0, height, 20);
  }
  const std::vector<int32_t> rows = {0, 1, 2, 499, 500, 540, 541, 799, 800, 804, 1000, 1999, 2000, 2100,
                                     kRows - 1, kRows, kRows + 50};
  const std::vector<int32_t> cols = {0, 1, 5, 100, 16383};
  ExpectOffsetsAsWalked(f.Sheet, rows, cols);
  ExpectOffsetsAsWalked(f.Sheet, {0, 2, maxRow, maxRow + 1}, {0});

  // Heights changed through the table, through a row's record, hidden,
  // shown, rows deleted and inserted, a record given to a row of the gap,
  // and every row gone: each change is followed.
  const std::function<void()> changes[] = {
      [&] { cells.SetRowHeight(10, 900); },
      [&] { cells.GetRowList(20)->RowRecord->SetHeight(1234); },
      [&] { cells.GetRowList(30)->RowRecord->SetHidden(true); },
      [&] { cells.GetRowList(801)->RowRecord->SetHidden(false); },
      [&] { cells.DeleteRange(TXlsCellRange::Create(5, 0, 7, DzvConsts::MaxColumn()), 1, nullptr, 0); },
      [&] { cells.InsertAndCopyRange(TXlsCellRange::Create(2, 0, 2, DzvConsts::MaxColumn()), 0, 2, 0, 4, 0, 2, nullptr); },
      [&] { cells.EnsureRowRecord(2050).SetHeight(700); },
      [&] { cells.Clear(); },
  };
  for (const auto& change : changes) {
    change();
    const double changed = RowPixelsBefore(single, kRows + 1);
    for (const TCase& c : cases) ExpectSizedAsCellByCell(*sizes, single, c.Row, c.Dy, 1, 0, c.Height, 20);
    for (double height : {changed, changed + 1, changed - 1, RowPixelsBefore(single, 30) + 1 / 9525.0,
                          RowPixelsBefore(single, 2500)})
      ExpectSizedAsCellByCell(*sizes, single, 1, 0, 1, 0, height, 20);
    ExpectOffsetsAsWalked(f.Sheet, rows, cols);
  }
}

// Every sequence of three row edits (a row added after the last, rows
// inserted, rows deleted, a height set, a row hidden, a row shown), each
// at a row far enough down that a walk from the first row passes many rows
// and followed by what placing a comment there asks: its box sized from the
// row above, the saved positions between the row and the rows about it; and
// by a picture sized down from the first row to the edited row's end and
// from rows far above it. Each comes out as the walk one row at a time
// makes it, with the sheet's sums of heights made before each edit (by a
// walk over many rows) or left as they were.
TEST(RowColSize, RowEditsFollowedByCommentsAndPicturesAreAsWalked) {
  SetFileFormatMode(0);
  constexpr int32_t kRows = 300;
  const int32_t maxCol = DzvConsts::MaxColumn();
  const auto edit = [&](TCellList& cells, int32_t kind, int32_t row) {
    switch (kind) {
      case 0: cells.SetCellFromNumber(cells.Count(), 0, 15, 1); break;
      case 1: cells.InsertAndCopyRange(TXlsCellRange::Create(row, 0, row, maxCol), 0, row, 0, 2, 0, 2, nullptr); break;
      case 2: cells.DeleteRange(TXlsCellRange::Create(row, 0, row + 2, maxCol), 1, nullptr, 0); break;
      case 3: cells.SetRowHeight(row, 777); break;
      case 4: cells.EnsureRowRecord(row).SetHidden(true); break;
      default: cells.EnsureRowRecord(row).SetHidden(false); break;
    }
  };
  const int32_t editedRows[] = {150, 100, 250};  // 0-based; rows 100 and 250 start hidden
  for (bool sumsMade : {false, true})
    for (int32_t sequence = 0; sequence < 6 * 6 * 6; ++sequence) {
      TSheetFixture f;
      TCellList& cells = *f.Sheet.Cells;
      for (int32_t r = 0; r < kRows; ++r) cells.SetRowHeight(r, 200 + (r * 37) % 400);
      for (int32_t r = 0; r < kRows; r += 50) cells.EnsureRowRecord(r).SetHidden(true);
      auto sizes = RowColSize::Create(100, f.Sheet, 1, 1);
      TCellByCell single(*sizes);
      for (int32_t step = 0, kinds = sequence; step < 3; ++step, kinds /= 6) {
        const int32_t kind = kinds % 6, row = editedRows[step];
        SCOPED_TRACE(::testing::Message() << "sequence " << sequence << " step " << step << " edit " << kind
                                          << " row " << row << (sumsMade ? " sums made" : ""));
        if (sumsMade) (void)TClientAnchor::CreateFromSize(0, 1, 0, 1, 0, 1e5, 20, sizes.get());
        edit(cells, kind, row);
        // 1-based from here: the comment's row is the edited one.
        const int32_t at = row + 1;
        ExpectSizedAsCellByCell(*sizes, single, at - 1, 8, 3, 14, 75, 130);
        ExpectSizedAsCellByCell(*sizes, single, 1, 0, 1, 0, RowPixelsBefore(single, at + 1), 20);
        ExpectSizedAsCellByCell(*sizes, single, at - 90, 3, 1, 0, RowPixelsBefore(single, at + 2) -
                                                                RowPixelsBefore(single, at - 90), 20);
        ExpectSizedAsCellByCell(*sizes, single, at - 3, 0, 1, 0, 400, 20);
        ExpectOffsetsAsWalked(f.Sheet, {0, row - 100, row - 2, row - 1, row, row + 1, row + 4, kRows + 10}, {0});
      }
    }
}

}  // namespace
}  // namespace dzv::biff8test
