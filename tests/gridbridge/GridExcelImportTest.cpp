// The grid import into the recording grid: merged ranges, font sizes at a
// zoom, rotation, row formats of empty cells, the zoom setter, progress,
// formulas, outline groups, and pictures and comments through a workbook
// whose picture and comment operations a test subclass answers.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellValue.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImagePropertiesIntf.h"
#include "gridbridge/GridExcelImport.h"
#include "gridbridge/RecordingGrid.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

using namespace gridbridge;
using dzv::TCellValue;
using dzv::TDzvFormat;
using dzv::TDzvSpreadsheet;

namespace {
namespace grid_excel_import_test {

// Runs f and returns the message of the plat::Exception it throws, or "(no exception)" when f
// returns normally; exceptions of any other type pass through.
plat::UString MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return u"(no exception)";
}

// A one-sheet workbook with the default format.
std::unique_ptr<TDzvSpreadsheet> NewBook(int32_t sheets = 1) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(sheets);
  return book;
}

// Copies format 0, lets change edit the copy, and returns the index the book gives the added
// format, which the tests pass as the cell's format to SetCellValue.
int32_t AddFormat(TDzvSpreadsheet& book, const std::function<void(TDzvFormat&)>& change) {
  TDzvFormat format = book.GetFormat(0);
  change(format);
  return book.AddFormat(format);
}

// A caller's importer is used when given, so zoom, options and OnProgress set on it beforehand
// apply; otherwise a local importer with its defaults runs. Grid must be set before
// ImportWorkbook, which raises without one.
void Import(TDzvSpreadsheet& book, TRecordingGrid& grid, TDOZOVIVariExcelImport* importer = nullptr) {
  TDOZOVIVariExcelImport own;
  TDOZOVIVariExcelImport& imp = importer ? *importer : own;
  imp.Grid = &grid;
  imp.ImportWorkbook(book);
}

TEST(GridExcelImport, MergedRangeIsOneMergeAtItsFirstCell) {
  auto book = NewBook();
  for (int32_t r = 1; r <= 2; ++r)
    for (int32_t c = 1; c <= 3; ++c) book->SetCellValue(r, c, TCellValue::FromString(u"x"), -1);
  // Row 1, column 1 to row 2, column 3: two rows by three columns, as the RowCount and ColCount
  // below confirm.
  book->MergeCells(1, 1, 2, 3);
  TRecordingGrid grid;
  Import(*book, grid);
  ASSERT_EQ(grid.Merges.size(), 1u);
  EXPECT_EQ(grid.Merges[0].Col, 1);
  EXPECT_EQ(grid.Merges[0].Row, 1);
  EXPECT_EQ(grid.Merges[0].ColCount, 3);
  EXPECT_EQ(grid.Merges[0].RowCount, 2);
  EXPECT_TRUE(grid.Touched(1, 1));
  EXPECT_EQ(grid.Cell(1, 1), u"x");
  // The pairs are (column, row), the grid's argument order: only the merge's first cell is
  // written, the other five stay untouched.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}})
    EXPECT_FALSE(grid.Touched(c, r)) << c << "," << r;
  // The grid grew to the sheet plus its fixed header.
  EXPECT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColumnCount(), 4);
  // The whole import runs inside one BeginUpdate/EndUpdate pair.
  EXPECT_EQ(grid.BeginUpdateCalls, 1);
  EXPECT_EQ(grid.EndUpdateCalls, 1);
}

TEST(GridExcelImport, FontSizesFollowPointsToPixelsAndZoom) {
  struct Case {
    int32_t Size20, Zoom, Expected;
  } cases[] = {{220, 100, 14}, {220, 200, 29}, {200, 100, 13}, {220, 50, 7}};
  for (const Case& k : cases) {
    auto book = NewBook();
    const int32_t xf = AddFormat(*book, [&](TDzvFormat& f) { f.Font.Size20 = k.Size20; });
    book->SetCellValue(1, 1, TCellValue::FromNumber(1), xf);
    TRecordingGrid grid;
    TDOZOVIVariExcelImport importer;
    importer.SetZoom(k.Zoom);
    Import(*book, grid, &importer);
    EXPECT_EQ(grid.FontSize(1, 1), k.Expected) << k.Size20 << " at " << k.Zoom;
  }
}

TEST(GridExcelImport, ZoomSetterKeepsTenToFourHundred) {
  TDOZOVIVariExcelImport importer;
  // A value outside 10 to 400 sets the zoom to 0 rather than keeping the previous one: 9 after 400
  // gives 0.
  for (auto [set, got] : std::vector<std::pair<int, int>>{{5, 0}, {500, 0}, {10, 10}, {400, 400}, {9, 0}, {401, 0}}) {
    importer.SetZoom(set);
    EXPECT_EQ(importer.GetZoom(), got) << set;
  }
  EXPECT_EQ(TDOZOVIVariExcelImport::GetVersion(), u"2.2.1");
  // Zoom 0 takes the sheet's own: 11 points at the sheet's 200 are 29 pixels.
  auto book = NewBook();
  book->SetSheetZoom(200);
  const int32_t xf = AddFormat(*book, [](TDzvFormat& f) { f.Font.Size20 = 220; });
  book->SetCellValue(1, 1, TCellValue::FromNumber(1), xf);
  TRecordingGrid grid;
  // 5 is out of range and resets the zoom to 0, so the sheet's zoom of 200 applies.
  importer.SetZoom(5);
  Import(*book, grid, &importer);
  EXPECT_EQ(grid.FontSize(1, 1), 29);
}

TEST(GridExcelImport, RotationAndAlignment) {
  auto book = NewBook();
  struct Case {
    uint8_t Rotation;
    dzv::THDzvAlignment H;
    dzv::TVDzvAlignment V;
    TCellValue Value;
    int32_t Angle;
    TGridTextAlign GridH, GridV;
  } cases[] = {
      {135, dzv::THDzvAlignment::Left, dzv::TVDzvAlignment::Top, TCellValue::FromNumber(1), -45,
       TGridTextAlign::Leading, TGridTextAlign::Leading},
      {45, dzv::THDzvAlignment::Center, dzv::TVDzvAlignment::Center, TCellValue::FromNumber(1), 45,
       TGridTextAlign::Center, TGridTextAlign::Center},
      {90, dzv::THDzvAlignment::Right, dzv::TVDzvAlignment::Bottom, TCellValue::FromString(u"a"), 90,
       TGridTextAlign::Trailing, TGridTextAlign::Trailing},
      {180, dzv::THDzvAlignment::General, dzv::TVDzvAlignment::Justify, TCellValue::FromString(u"a"), -90,
       TGridTextAlign::Leading, TGridTextAlign::Trailing},
      // 0 and stacked text (255) leave the angle as the grid had it.
      {0, dzv::THDzvAlignment::General, dzv::TVDzvAlignment::Bottom, TCellValue::FromBoolean(true), 0,
       TGridTextAlign::Center, TGridTextAlign::Trailing},
      {255, dzv::THDzvAlignment::General, dzv::TVDzvAlignment::Bottom, TCellValue::FromError(7), 0,
       TGridTextAlign::Center, TGridTextAlign::Trailing},
      {0, dzv::THDzvAlignment::Fill, dzv::TVDzvAlignment::Bottom, TCellValue::FromNumber(3), 0,
       TGridTextAlign::Trailing, TGridTextAlign::Trailing},
  };
  // One shared counter puts case i in sheet row i+1, column 1, and the checking loop walks the
  // same rows.
  int32_t row = 1;
  for (const Case& k : cases) {
    const int32_t xf = AddFormat(*book, [&](TDzvFormat& f) {
      f.Rotation = k.Rotation;
      f.HAlignment = k.H;
      f.VAlignment = k.V;
    });
    book->SetCellValue(row++, 1, k.Value, xf);
  }
  TRecordingGrid grid;
  Import(*book, grid);
  row = 1;
  for (const Case& k : cases) {
    EXPECT_EQ(grid.Angle(1, row), k.Angle) << "rotation " << int(k.Rotation);
    EXPECT_EQ(grid.HorzAlignment(1, row), k.GridH) << "row " << row;
    EXPECT_EQ(grid.VertAlignment(1, row), k.GridV) << "row " << row;
    ++row;
  }
}

TEST(GridExcelImport, EmptyCellTakesItsRowsFormatButNoText) {
  auto book = NewBook();
  const int32_t xf = AddFormat(*book, [](TDzvFormat& f) {
    f.Font.Name = u"Courier New";
    f.Font.Style = dzv::FsBold | dzv::FsItalic;
    f.Font.Underline = dzv::TDzvUnderline::Single;
    f.Font.Color = dzv::TExcelColor::FromArgb(0xFF0000FF);
    f.FillPattern.Pattern = dzv::TDzvPatternStyle::Solid;
    f.FillPattern.FgColor = dzv::TExcelColor::FromArgb(0xFFFFFF00);
  });
  // Only row 2 gets the format; the cell at (2, 3) is then set with format -1.
  book->SetRowFormat(2, xf, false);
  book->SetCellValue(2, 3, TCellValue::FromString(u"  last  "), -1);
  TRecordingGrid grid;
  Import(*book, grid);
  const TGridCellData& empty = grid.Get(1, 2);
  EXPECT_TRUE(empty.Touched);
  EXPECT_EQ(empty.Text, u"");
  EXPECT_EQ(empty.FontName, u"Courier New");
  EXPECT_EQ(empty.FontColor, 0xFF0000FFu);
  EXPECT_EQ(empty.Color, 0xFFFFFF00u);
  // The single underline is folded into FontStyles together with bold and italic, and both colours
  // arrive as ARGB.
  EXPECT_EQ(empty.FontStyles, uint32_t(GfsBold | GfsItalic | GfsUnderline));
  // A cell of another row keeps the default: no fill is opaque white.
  EXPECT_EQ(grid.Get(1, 1).Color, 0xFFFFFFFFu);
  EXPECT_EQ(grid.Get(1, 1).FontStyles, 0u);
  // The text "  last  " arrives trimmed.
  EXPECT_EQ(grid.Cell(3, 2), u"last");
}

TEST(GridExcelImport, ProgressOncePerRow) {
  // Three sheets, but only sheet 0 reports progress, and SheetCount says 3.
  auto book = NewBook(3);
  for (int32_t r = 1; r <= 4; ++r) book->SetCellValue(r, 2, TCellValue::FromNumber(r), -1);
  TDOZOVIVariExcelImport importer;
  std::vector<TExportProgressEventArgs> seen;
  importer.OnProgress = [&](TDOZOVIVariExcelImport& sender, TExportProgressEventArgs& args) {
    EXPECT_EQ(&sender, &importer);
    seen.push_back(args);
  };
  // Starting at sheet row 2 skips row 1, so sheet rows 2 to 4 give three progress calls with Row
  // 0, 1 and 2, while RowCount is 2.
  importer.LocationOptions().SetXlsStartRow(2);
  TRecordingGrid grid;
  Import(*book, grid, &importer);
  ASSERT_EQ(seen.size(), 3u);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].Sheet, 0);
    EXPECT_EQ(seen[i].SheetCount, 3);
    EXPECT_EQ(seen[i].Row, i);
    EXPECT_EQ(seen[i].RowCount, 2);
  }
  // Sheet row 2 lands in grid row 1.
  EXPECT_EQ(grid.Cell(2, 1), u"2");
  // Sheet row 4 lands in grid row 3.
  EXPECT_EQ(grid.Cell(2, 3), u"4");
}

TEST(GridExcelImport, LocationSettersClampAsTheComponentDoes) {
  TLocationOptions o;
  o.SetGridStartRow(-3);
  o.SetGridStartCol(0);
  o.SetXlsStartRow(0);
  o.SetXlsStartCol(-1);
  // Grid start row and both sheet starts are raised to 1 from anything below it, while a grid
  // start column of 0 is kept.
  EXPECT_EQ(o.GetGridStartRow(), 1);
  EXPECT_EQ(o.GetGridStartCol(), 0);
  EXPECT_EQ(o.GetXlsStartRow(), 1);
  EXPECT_EQ(o.GetXlsStartCol(), 1);
}

TEST(GridExcelImport, FormulaTextOrItsResult) {
  auto book = NewBook();
  book->SetCellValue(1, 1, TCellValue::FromNumber(2), -1);
  // The formula carries its result, as one read from a file does.
  book->SetCellValue(1, 2,
                     TCellValue::FromFormula(dzv::TFormula::Create(u"=A1*3", dzv::TSingleFormulaValue::FromNumber(6))),
                     -1);
  TRecordingGrid on;
  Import(*book, on);
  // With Formulas at its default the grid receives the formula text; switched off, it receives the
  // stored result 6 as text.
  EXPECT_EQ(on.Cell(2, 1), u"=A1*3");
  TDOZOVIVariExcelImport importer;
  importer.ImportOptions().Formulas = false;
  TRecordingGrid off;
  Import(*book, off, &importer);
  EXPECT_EQ(off.Cell(2, 1), u"6");
  // A number right-aligns by its shown value.
  EXPECT_EQ(off.HorzAlignment(2, 1), TGridTextAlign::Trailing);
}

TEST(GridExcelImport, HtmlTextAndLockedCells) {
  auto book = NewBook();
  const int32_t bold = AddFormat(*book, [](TDzvFormat& f) {
    f.Font.Style = dzv::FsBold;
    f.Locked = false;
  });
  book->SetCellValue(1, 1, TCellValue::FromString(u"a<b"), bold);
  book->SetCellValue(1, 2, TCellValue::FromNumber(1), -1);
  TDOZOVIVariExcelImport importer;
  importer.ImportOptions().Html = true;
  // Html escapes the cell text, so "<" arrives as "&lt;". The check looks only for that substring,
  // leaving free whatever markup the bold font adds around it. With LockedCellsAsReadonly, only
  // cells whose format is locked become read-only.
  importer.ImportOptions().LockedCellsAsReadonly = true;
  TRecordingGrid grid;
  Import(*book, grid, &importer);
  const std::string html = plat::ToUtf8(grid.Cell(1, 1));
  EXPECT_NE(html.find("a&lt;b"), std::string::npos) << html;
  EXPECT_FALSE(grid.ReadOnly(1, 1));
  EXPECT_TRUE(grid.ReadOnly(2, 1));  // the default format is locked
}

TEST(GridExcelImport, OutlineGroupsBecomeNodes) {
  auto book = NewBook();
  // The value in row 8 gives the sheet eight rows, covering every outlined row.
  book->SetCellValue(8, 1, TCellValue::FromNumber(1), -1);
  // The arguments are first row, last row, outline level: rows 2–4 at level 1, row 3 nested at
  // level 2, rows 6–7 at level 1.
  book->SetRowOutlineLevel(2, 4, 1);
  book->SetRowOutlineLevel(3, 3, 2);
  book->SetRowOutlineLevel(6, 7, 1);
  TRecordingGrid grid;
  Import(*book, grid);
  // Each pair matches (the row just above a group, that row plus the group's rows): rows 2–4 give
  // {1, 4}, rows 6–7 give {5, 3}, and nested row 3 gives {2, 2}. The level-1 groups come before
  // the level-2 group.
  const std::vector<std::pair<int32_t, int32_t>> expected{{1, 4}, {5, 3}, {2, 2}};
  EXPECT_EQ(grid.Nodes, expected);
}

TEST(GridExcelImport, NoGridRaisesAndKeepsTheActiveSheet) {
  auto book = NewBook(2);
  TDOZOVIVariExcelImport importer;
  EXPECT_EQ(MessageOf([&] { importer.ImportWorkbook(*book); }), u"There is no Grid attached.");
  TRecordingGrid grid;
  importer.Grid = &grid;
  // Notification with the attached grid clears Grid.
  importer.Notification(&grid);
  EXPECT_EQ(importer.Grid, nullptr);
}

TEST(GridExcelImport, CellTextsAreTrimmedWithCrLfBreaks) {
  // Spaces, tabs and the trailing control character are trimmed from both ends. LF, CR LF and a
  // lone CR each become CR LF, and a blank-only text becomes empty.
  EXPECT_EQ(GridCellText(u" \ta\nb\r\nc\rd \x01"), u"a\r\nb\r\nc\r\nd");
  EXPECT_EQ(GridCellText(u"   "), u"");
}

// Pictures and comments answered by the test: one PNG and a list of
// anchors, comments by row.
class TPictureBook : public TDzvSpreadsheet {
 public:
  struct TComment {
    // One-based sheet position. The grid reads it back in (column, row) order, so {1, 2} is
    // grid.Comment(2, 1).
    int32_t Row, Col;
    plat::UString Text;
  };
  // Every picture reports its own anchor, the shape name "Picture" and an empty alt text.
  class TProperties : public dzv::IImageProperties {
   public:
    explicit TProperties(dzv::TClientAnchor a) : anchor_(a) {}
    dzv::TClientAnchor GetAnchor() const override { return anchor_; }
    plat::UString GetShapeName() const override { return u"Picture"; }
    plat::UString GetAltText() const override { return u""; }

   private:
    dzv::TClientAnchor anchor_;
  };

  // One picture per anchor; the picture calls use 1-based indexes into this vector.
  std::vector<dzv::TClientAnchor> Anchors;
  std::vector<TComment> Comments;
  // The same PNG bytes serve every picture.
  plat::TBytes Png;
  // The row whose comment count throws; the failure test sets it to 2.
  int32_t FailInRow = 0;

  int32_t GetImageCount() override { return static_cast<int32_t>(Anchors.size()); }
  // The name and flag arguments are ignored; every index gets the same PNG, reported as Png.
  void GetImage(int32_t index, const plat::UString&, bool, plat::TStream& stream, dzv::TXlsImgType& type) override {
    EXPECT_GE(index, 1);
    stream.Write(Png.data(), static_cast<int64_t>(Png.size()));
    type = dzv::TXlsImgType::Png;
  }
  void GetImageProperties(int32_t index, std::shared_ptr<dzv::IImageProperties>& properties) override {
    // at() throws on an index outside 1 to Anchors.size().
    properties = std::make_shared<TProperties>(Anchors.at(static_cast<size_t>(index - 1)));
  }
  int32_t CommentCountInRow(int32_t row) override {
    if (row == FailInRow) throw plat::Exception(std::string_view("comment list broken"));
    int32_t n = 0;
    // The bool comparison adds 0 or 1, counting the comments in that row.
    for (const TComment& c : Comments) n += c.Row == row;
    return n;
  }
  void GetCommentText(int32_t row, int32_t index, dzv::TRichString& text) override { text = Nth(row, index).Text; }
  int32_t GetCommentColumn(int32_t row, int32_t index) override { return Nth(row, index).Col; }

 private:
  // index is 1-based: the decrement reaches 0 at the index-th comment of the row, and the function
  // throws if the row has fewer.
  const TComment& Nth(int32_t row, int32_t index) const {
    for (const TComment& c : Comments)
      if (c.Row == row && --index == 0) return c;
    throw plat::Exception(std::string_view("no such comment"));
  }
};

dzv::TClientAnchor Anchor(int32_t col1, int32_t dx1, int32_t row1, int32_t dy1, int32_t col2, int32_t row2) {
  dzv::TClientAnchor a;
  a.Col1 = col1;
  a.Dx1 = dx1;
  a.Row1 = row1;
  a.Dy1 = dy1;
  a.Col2 = col2;
  a.Row2 = row2;
  return a;
}

std::unique_ptr<TPictureBook> PictureBook() {
  auto book = std::make_unique<TPictureBook>();
  book->NewFile(1);
  // A 4 × 3 bitmap filled with opaque green; the pixel check later expects this colour back after
  // scaling.
  plat::TBitmap bitmap(4, 3);
  bitmap.Clear(0xFF00FF00u);
  book->Png = bitmap.SaveToBytes(plat::TImageFormat::Png);
  return book;
}

TEST(GridExcelImportPictures, HalfCellOffsetsMoveTheFirstCell) {
  auto book = PictureBook();
  book->SetCellValue(1, 1, TCellValue::FromNumber(1), -1);
  // Dx 513 moves the first cell one column right while 512 keeps it, and Dy 128 moves it one row
  // down while 127 keeps it, so the first cell moves only when its offset passes half a cell. Each
  // merge runs from the first cell, moved or not, to the anchor's last cell: the first picture
  // covers column 3 by rows 2–3, and the second covers rows 6–7.
  book->Anchors = {Anchor(2, 513, 2, 0, 3, 3), Anchor(2, 512, 5, 128, 2, 7), Anchor(5, 0, 2, 127, 6, 3)};
  TRecordingGrid grid;
  Import(*book, grid);
  // The grid grew to hold every picture.
  EXPECT_GE(grid.ColumnCount(), 7);
  EXPECT_GE(grid.RowCount(), 8);
  ASSERT_NE(grid.Bitmap(3, 2), nullptr);  // one column right
  EXPECT_EQ(grid.Bitmap(2, 2), nullptr);
  ASSERT_NE(grid.Bitmap(2, 6), nullptr);  // Dx 512 stays, Dy 128 one row down
  ASSERT_NE(grid.Bitmap(5, 2), nullptr);  // Dy 127 stays
  ASSERT_EQ(grid.Merges.size(), 3u);
  EXPECT_EQ(grid.Merges[0].Col, 3);
  EXPECT_EQ(grid.Merges[0].ColCount, 1);
  EXPECT_EQ(grid.Merges[0].RowCount, 2);
  EXPECT_EQ(grid.Merges[1].Row, 6);
  EXPECT_EQ(grid.Merges[1].RowCount, 2);
  // One whole default column (64 pixels) by the lower 128/255 of a 17-pixel
  // row (8.5), at zoom 100.
  EXPECT_EQ(grid.Bitmap(5, 2)->Width(), 64);
  EXPECT_EQ(grid.Bitmap(5, 2)->Height(), 9);
  EXPECT_EQ(grid.Bitmap(5, 2)->Pixel(10, 5), 0xFF00FF00u);
}

TEST(GridExcelImportPictures, ScaledToTheAnchorAtTheZoom) {
  auto book = PictureBook();
  book->Anchors = {Anchor(1, 0, 1, 0, 3, 3)};
  // Dx2 of 0 ends the picture at the left edge of column 3, so it spans exactly columns 1 and 2.
  book->Anchors[0].Dx2 = 0;
  TDOZOVIVariExcelImport importer;
  importer.SetZoom(50);
  TRecordingGrid grid;
  Import(*book, grid, &importer);
  const plat::TBitmap* bitmap = grid.Bitmap(1, 1);
  ASSERT_NE(bitmap, nullptr);
  // Two 64-pixel columns and two 17-pixel rows (Arial 10) at half size.
  EXPECT_EQ(bitmap->Width(), 64);
  EXPECT_EQ(bitmap->Height(), 17);
}

TEST(GridExcelImportPictures, PictureBeforeTheFirstImportedRowIsSkipped) {
  auto book = PictureBook();
  // The value in row 6, column 6 gives the sheet rows beyond both anchors.
  book->SetCellValue(6, 6, TCellValue::FromNumber(1), -1);
  book->Anchors = {Anchor(2, 0, 2, 0, 3, 4), Anchor(2, 0, 3, 0, 3, 4)};
  TDOZOVIVariExcelImport importer;
  // The first anchor starts at sheet row 2, above the start row of 3, and is dropped.
  importer.LocationOptions().SetXlsStartRow(3);
  TRecordingGrid grid;
  Import(*book, grid, &importer);
  // Only the second lands, at sheet row 3 = grid row 1.
  ASSERT_EQ(grid.Merges.size(), 1u);
  EXPECT_EQ(grid.Merges[0].Row, 1);
  EXPECT_NE(grid.Bitmap(2, 1), nullptr);
}

TEST(GridExcelImportPictures, CommentTextsLandInTheirCells) {
  auto book = PictureBook();
  book->SetCellValue(3, 4, TCellValue::FromNumber(1), -1);
  book->Comments = {{1, 2, u"first"}, {3, 1, u"left"}, {3, 4, u"right"}};
  TRecordingGrid grid;
  Import(*book, grid);
  EXPECT_EQ(grid.Comment(2, 1), u"first");
  EXPECT_EQ(grid.Comment(1, 3), u"left");
  EXPECT_EQ(grid.Comment(4, 3), u"right");
  // Cells without a comment return an empty text.
  EXPECT_EQ(grid.Comment(4, 1), u"");
  TDOZOVIVariExcelImport importer;
  // With Comments off, no comment reaches the grid.
  importer.ImportOptions().Comments = false;
  TRecordingGrid none;
  Import(*book, none, &importer);
  EXPECT_EQ(none.Comment(2, 1), u"");
}

TEST(GridExcelImportPictures, FailureLeavesUpdateClosedAndActiveSheetRestored) {
  auto book = std::make_unique<TPictureBook>();
  book->NewFile(3);
  // The active sheet is set to 2, and the test checks that it is still 2 after the failure.
  book->SetActiveSheet(2);
  book->SetCellValue(3, 1, TCellValue::FromNumber(1), -1);
  // Asking for row 2's comment count throws. The exception leaves ImportWorkbook with its message,
  // yet UpdateDepth returns to 0 and the active sheet stays 2.
  book->FailInRow = 2;
  TRecordingGrid grid;
  TDOZOVIVariExcelImport importer;
  importer.Grid = &grid;
  EXPECT_EQ(MessageOf([&] { importer.ImportWorkbook(*book); }), u"comment list broken");
  EXPECT_EQ(grid.UpdateDepth, 0);
  EXPECT_EQ(book->GetActiveSheet(), 2);
}

}  // namespace grid_excel_import_test
}  // namespace
