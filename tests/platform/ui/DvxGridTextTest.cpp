// Turned cell text on the real grid, rendered offscreen: every angle and
// alignment puts the text inside its own cell (or merged block), placed by
// the alignments, and leaves every pixel of the cells around it as it is.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/Application.h"
#include "platform/ui/DvxGrid.h"
#include "platform/ui/DvxGridPrint.h"
#include "platform/ui/Printer.h"
#include "support/Shell.h"

namespace {

using namespace plat;

class DvxGridText : public ::testing::Test {
 protected:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<TApplication>(argc, argv);
  }
  void TearDown() override { application_.reset(); }

  // A 5 x 5 grid of opaque cells in two alternating colours, every column
  // `width` and every row `height` pixels.
  static void Fill(TDvxGrid& grid, int width, int height) {
    grid.resize(1100, 500);
    grid.SetRowCount(6);
    grid.SetColumnCount(6);
    for (int c = 1; c <= 5; ++c) grid.SetColWidth(c, width);
    for (int r = 1; r <= 5; ++r) {
      grid.SetRowHeight(r, height);
      for (int c = 1; c <= 5; ++c) grid.EditCell(c, r).Color = (c + r) % 2 ? 0xFFFFFFFFu : 0xFFE0F0FFu;
    }
    grid.show();
  }

  static void SetText(TDvxGrid& grid, int col, int row, int angle, TGridAlign h, TGridAlign v) {
    TDvxGridCell& cell = grid.EditCell(col, row);
    cell.Text = u"Sample";
    cell.FontName = u"DejaVu Sans";
    cell.FontSize = 13;
    cell.Angle = angle;
    cell.HorzAlignment = h;
    cell.VertAlignment = v;
  }

  static QImage Render(TDvxGrid& grid) {
    return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // The cell's rectangle in the viewport (its block's when merged).
  static QRect CellRect(const TDvxGrid& grid, int col, int row) {
    return grid.visualRect(grid.model()->index(row - 1, col - 1));
  }

  // What the text changed: the pixels that differ from the render without
  // it, inside and outside `cell`, the dark ones inside, and their bounds.
  struct TInk {
    int Outside = 0, Inside = 0, Dark = 0;
    QRect Bounds;
  };
  static TInk Compare(const QImage& with, const QImage& without, const QRect& cell) {
    TInk ink;
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        if (!cell.contains(x, y)) {
          ++ink.Outside;
          continue;
        }
        ++ink.Inside;
        if (qGray(with.pixel(x, y)) < 128) ++ink.Dark;
        ink.Bounds |= QRect(x, y, 1, 1);
      }
    return ink;
  }

  // The text at `angle` in cell (3, 3) of a grid of 180 x 56 cells against
  // the same grid with the text removed.
  static TInk Draw(int angle, TGridAlign h, TGridAlign v, QRect* cellRect = nullptr) {
    TDvxGrid grid;
    Fill(grid, 180, 56);
    SetText(grid, 3, 3, angle, h, v);
    const QImage with = Render(grid);
    grid.EditCell(3, 3).Text.clear();
    const QImage without = Render(grid);
    const QRect cell = CellRect(grid, 3, 3);
    if (cellRect) *cellRect = cell;
    return Compare(with, without, cell);
  }

  std::unique_ptr<TApplication> application_;
};

const char* Name(TGridAlign a) {
  return a == TGridAlign::Leading ? "Leading" : a == TGridAlign::Center ? "Center" : "Trailing";
}

// Every angle by every pair of alignments: the text shows whole in its cell
// (as many dark pixels, near enough, as unturned), its ink sits where the
// alignments put it, and no pixel outside the cell changes.
TEST_F(DvxGridText, TurnedTextStaysInsideItsCellPlacedByTheAlignments) {
  const int upright = Draw(0, TGridAlign::Leading, TGridAlign::Center).Dark;
  ASSERT_GT(upright, 60);
  const TGridAlign aligns[] = {TGridAlign::Leading, TGridAlign::Center, TGridAlign::Trailing};
  for (int angle : {1, 15, 30, 45, 60, 75, 89, -30, -45, -60, -89, 90, -90})
    for (TGridAlign h : aligns)
      for (TGridAlign v : aligns) {
        SCOPED_TRACE("angle " + std::to_string(angle) + ", " + Name(h) + " / " + Name(v));
        QRect cell;
        const TInk ink = Draw(angle, h, v, &cell);
        EXPECT_EQ(ink.Outside, 0);
        EXPECT_GT(ink.Dark, upright * 6 / 10);
        if (angle == 90 || angle == -90) continue;  // upright text aligns along its lines
        // The ink's bounds against the cell: flush (less the inner margin,
        // side bearings and the empty corners of the turned line box) or
        // centred.
        const int slack = 8;
        switch (h) {
          case TGridAlign::Leading: EXPECT_LE(ink.Bounds.left() - cell.left(), slack); break;
          case TGridAlign::Trailing: EXPECT_LE(cell.right() - ink.Bounds.right(), slack); break;
          case TGridAlign::Center: EXPECT_NEAR(ink.Bounds.center().x(), cell.center().x(), 6); break;
        }
        switch (v) {
          case TGridAlign::Leading: EXPECT_LE(ink.Bounds.top() - cell.top(), slack); break;
          case TGridAlign::Trailing: EXPECT_LE(cell.bottom() - ink.Bounds.bottom(), slack); break;
          case TGridAlign::Center: EXPECT_NEAR(ink.Bounds.center().y(), cell.center().y(), 6); break;
        }
      }
}

// A turned text too long for its cell is cut at the cell's edges.
TEST_F(DvxGridText, TurnedTextLongerThanItsCellIsCutAtTheCell) {
  TDvxGrid grid;
  Fill(grid, 60, 24);
  SetText(grid, 3, 3, 30, TGridAlign::Center, TGridAlign::Center);
  grid.EditCell(3, 3).Text = u"A text far longer than its cell";
  const QImage with = Render(grid);
  grid.EditCell(3, 3).Text.clear();
  const TInk ink = Compare(with, Render(grid), CellRect(grid, 3, 3));
  EXPECT_EQ(ink.Outside, 0);
  EXPECT_GT(ink.Dark, 20);
}

// In a merged block the text has the whole block: it reaches past the first
// cell's own rectangle and stays inside the block.
TEST_F(DvxGridText, TurnedTextInAMergedBlockUsesTheBlock) {
  TDvxGrid grid;
  Fill(grid, 60, 30);
  grid.MergeCells(2, 2, 2, 2);
  SetText(grid, 2, 2, 45, TGridAlign::Center, TGridAlign::Center);
  const QImage with = Render(grid);
  grid.EditCell(2, 2).Text.clear();
  const QRect block = CellRect(grid, 2, 2);
  const TInk ink = Compare(with, Render(grid), block);
  EXPECT_EQ(block.width(), 119);
  EXPECT_EQ(block.height(), 59);
  EXPECT_EQ(ink.Outside, 0);
  EXPECT_GT(ink.Dark, 60);
  const QRect first(block.topLeft(), QSize(59, 29));
  EXPECT_FALSE(first.contains(ink.Bounds)) << "ink only in the first cell";
  EXPECT_TRUE(ink.Bounds.intersects(QRect(block.left() + 60, block.top() + 30, 59, 29)));
}

// Printing draws turned text as the screen does: poppler's 96-dpi raster of
// the printed page has ink of the same size at the same place in the cell.
TEST_F(DvxGridText, PrintedTurnedTextLooksAsOnScreen) {
  namespace fs = std::filesystem;
  TDvxGrid grid;
  Fill(grid, 180, 56);
  SetText(grid, 1, 3, 45, TGridAlign::Leading, TGridAlign::Trailing);
  const QImage with = Render(grid);
  grid.EditCell(1, 3).Text.clear();
  const QRect cell = CellRect(grid, 1, 3);
  const TInk screen = Compare(with, Render(grid), cell);
  ASSERT_GT(screen.Dark, 60);
  grid.EditCell(1, 3).Text = u"Sample";

  const fs::path dir = fs::temp_directory_path() / ("dvx-gridtext-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The page as printed, at the screen's 96 pixels an inch.
  auto print = [&](const char* name) {
    TPrinter printer;
    printer.OutputFileName = dir / (std::string(name) + ".pdf");
    PrintGrid(grid, printer, u"t");
    testsupport::Shell("pdftoppm -r 96 -png -singlefile '" + printer.OutputFileName.string() + "' '" +
                       (dir / name).string() + "'");
    return QImage(QString::fromStdString((dir / name).string() + ".png")).convertToFormat(QImage::Format_RGB32);
  };
  const QImage page = print("with");
  grid.EditCell(1, 3).Text.clear();
  const QImage bare = print("without");
  fs::remove_all(dir);
  ASSERT_FALSE(page.isNull());
  ASSERT_EQ(page.size(), bare.size());
  // The ink of the text: what differs from the page without it (the cells'
  // fills are printed too; the page's half-inch margin is 48 pixels).
  QRect printed;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixel(x, y) != bare.pixel(x, y)) printed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(printed.isEmpty());
  EXPECT_NEAR(printed.width(), screen.Bounds.width(), 3);
  EXPECT_NEAR(printed.height(), screen.Bounds.height(), 3);
  EXPECT_NEAR(printed.left() - 48, screen.Bounds.left() - cell.left(), 3);
  // The cells' fills are on the page: the first page holds four of the five
  // columns (7.5 inches across), ten of their cells blue.
  int blue = 0;
  for (int y = 0; y < bare.height(); ++y)
    for (int x = 0; x < bare.width(); ++x) blue += bare.pixel(x, y) == 0xFFE0F0FFu;
  EXPECT_NEAR(blue, 10 * 180 * 56, 10 * (180 + 56) * 2);
}

}  // namespace
