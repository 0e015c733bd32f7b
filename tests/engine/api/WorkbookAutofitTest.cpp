// Row autofit through the installed measuring factory against the optimal
// heights LibreOffice gives the same file (tests/data/autofit: the file and
// the heights come from make_autofit_fixture.py), and the automatic page
// breaks.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/RenderFactory.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/RichString.h"
#include "engine/core/RowColSize.h"
#include "engine/core/UIRectangle.h"
#include "engine/api/MeasuringRenderFactory.h"

namespace dzv {
namespace {

using testing::CoreErrorOf;
using testing::MessageOf;

struct TLibreOfficeRow {
  int32_t Row = 0;
  double Points = 0;
  int32_t Lines = 0;
};

std::vector<TLibreOfficeRow> LibreOfficeHeights() {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/autofit/autofit_lo_heights.txt");
  std::vector<TLibreOfficeRow> rows;
  TLibreOfficeRow r;
  while (in >> r.Row >> r.Points >> r.Lines) rows.push_back(r);
  return rows;
}

// Texts in Liberation Sans 10: one line, three lines through line feeds,
// three lines wrapped at blanks, one short wrapping line, two lines. Ours
// against LibreOffice's, in points, as measured when the fixture was made:
//   row 2 (one line)            12.70 / 12.81
//   row 3 (three lines, LF)     37.05 / 35.04
//   row 4 (three lines, LF)     37.05 / 35.04
//   row 5 (three lines, wraps)  37.05 / 35.04
//   row 6 (one wrapping line)   13.35 / 12.81
//   row 7 (two lines, LF)       25.20 / 23.84
// Our lines are the font's own line spacing (ascent, descent and gap of
// hhea, 11.5 points), LibreOffice's about 11.1.
TEST(WorkbookAutofit, RowHeightsAgreeWithLibreOfficeWithinAPointPerLine) {
  const std::vector<TLibreOfficeRow> expected = LibreOfficeHeights();
  ASSERT_EQ(expected.size(), 6u);
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(std::string(DVX_TEST_DATA_DIR) + "/autofit/autofit.xlsx"));
  // The file's column widths, 30.71 and 7.71 characters (the package reader
  // leaves the column elements to the sheet settings, which do not read them
  // yet).
  book.SetColWidth(1, 7862);
  book.SetColWidth(2, 1974);
  // Start from heights that are plainly wrong.
  for (const TLibreOfficeRow& r : expected) book.SetRowHeight(r.Row, 2000);
  book.AutofitRows(1, 10, true, true, 1, 0, 0, 0, 0, 1, -1);
  std::ostringstream report;
  for (const TLibreOfficeRow& r : expected) {
    const double ours = book.GetRowHeight(r.Row) / 20.0;
    report << "row " << r.Row << ": " << ours << " / " << r.Points << "\n";
    EXPECT_LE(std::fabs(ours - r.Points), 1.0 * r.Lines) << "row " << r.Row;
  }
  std::cout << report.str();
}

TEST(WorkbookAutofit, ColumnsWidenToTheirLongestText) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  TCellList& cells = *book->Model().Sheet(0).Cells;
  cells.SetCellFromString(0, 0, 0, u"a rather long text that needs a wide column");
  cells.SetCellFromString(1, 0, 0, u"short");
  cells.SetCellFromString(0, 1, 0, u"x");
  book->AutofitCols(1, 2, true, true, 1, 0, 0, 0, 0, 1, -1);
  EXPECT_GT(book->GetColWidth(1), 4 * book->GetColWidth(2));
  // A maximum caps the width.
  book->AutofitCols(1, 1, true, true, 1, 0, 0, 3000, 0, 1, -1);
  EXPECT_EQ(book->GetColWidth(1), 3000);
}

TEST(WorkbookAutofit, ACommentBoxGrowsToItsText) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  IRowColSize& sizes = *book->GetRowColSize();
  const TClientAnchor box = TClientAnchor::CreateFromSize(2, 1, 0, 1, 0, 20, 150, &sizes);
  TClientAnchor fitted;
  plat::UString text;
  for (int32_t i = 0; i < 12; ++i) text += u"some words of a comment ";
  book->AutofitComment(TRichString::Create(text), true, box, fitted, 0, 1, 0);
  EXPECT_GT(fitted.CalcImageSize(sizes).Height, 60);
  EXPECT_NEAR(fitted.CalcImageSize(sizes).Width, 150, 2);
  // Grow only: a short text keeps the box's height.
  book->AutofitComment(TRichString::Create(u"x"), true, box, fitted, 0, 1, 0);
  EXPECT_GE(fitted.CalcImageSize(sizes).Height, box.CalcImageSize(sizes).Height - 1);
}

TEST(WorkbookPageBreaks, RowsArePagedAndKeptTogetherWhenThePageIsFullEnough) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  TCellList& cells = *book->Model().Sheet(0).Cells;
  // 100 rows of 20 points in one column.
  for (int32_t r = 0; r < 100; ++r) cells.SetCellFromNumber(r, 0, 0, r);
  for (int32_t r = 1; r <= 100; ++r) book->SetRowHeight(r, 400);
  // A page of 200 points takes 10 rows.
  const TUIRectangle page = TUIRectangle::Create(0, 0, 500, 200);
  EXPECT_EQ(book->AutoPageBreaksInRect(0, page), 10);
  EXPECT_EQ(book->GetHPageBreakCount(), 9);
  EXPECT_TRUE(book->HasHPageBreak(10));
  EXPECT_TRUE(book->HasHPageBreak(90));
  // Rows 8 to 12 kept together: with half a page at least, the break moves
  // up to row 7.
  book->KeepRowsTogether(8, 12, true, 1);
  book->AutoPageBreaksInRect(50, page);
  EXPECT_TRUE(book->HasHPageBreak(7));
  EXPECT_FALSE(book->HasHPageBreak(10));
  // With the whole page asked for, the run is split where the page ends.
  book->AutoPageBreaksInRect(100, page);
  EXPECT_TRUE(book->HasHPageBreak(10));
  EXPECT_EQ(MessageOf([&] { book->AutoPageBreaks(101, 100); }),
            u"Invalid value for parameter \"PercentOfUsedSheet\": 101 is not on the range 0 - 100");
  EXPECT_EQ(MessageOf([&] { book->AutoPageBreaks(10, 40); }),
            u"Invalid value for parameter \"PageScale\": 40 is not on the range 50 - 100");
  // The sheet's own paper: A4 portrait or Letter holds fewer than 50 rows of 20 points.
  EXPECT_GE(book->AutoPageBreaks(0, 100), 3);
}

TEST(WorkbookAutofit, WithoutAFactoryAutofitRaisesTheFactoryError) {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  book->Model().Sheet(0).Cells->SetCellFromString(0, 0, 0, u"text");
  TRenderFactory::ReleaseFactory();
  const plat::UString message = MessageOf([&] { book->AutofitRows(1, 1, true, true, 1, 0, 0, 0, 0, 1, -1); });
  EXPECT_NE(message.find(u"render engine has not been initialized"), plat::UString::npos);
  EXPECT_NE(MessageOf([&] { book->AutoPageBreaks(0, 100); }).find(u"render engine"), plat::UString::npos);
  // Back as the engine's start-up left it.
  TRenderFactory::AssignFactory(std::make_unique<TMeasuringRenderFactory>());
}

}  // namespace
}  // namespace dzv
