#include "platform/ui/DvxGridPrint.h"

#include <QFontInfo>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/ui/DvxGrid.h"
#include "platform/ui/Printer.h"

namespace plat {

namespace {

constexpr double kScreenDpi = 96.0;
constexpr double kMarginInches = 0.5;

}  // namespace

void PrintGrid(const TDvxGrid& grid, TPrinter& printer, UStringView title) {
  printer.Title = UString(title);
  printer.BeginDoc();
  try {
    const double scale = printer.DPI() / kScreenDpi;
    const float margin = static_cast<float>(printer.DPI() * kMarginInches);
    const float right = static_cast<float>(printer.PageWidth()) - margin;
    const float bottom = static_cast<float>(printer.PageHeight()) - margin;
    // The grid's font at the size it has on screen, in screen pixels.
    QFont screenFont = grid.font();
    screenFont.setPixelSize(QFontInfo(grid.font()).pixelSize());

    // Column bands that fit across a page; a column wider than a page is a
    // band of its own and is cut at the margin.
    std::vector<std::pair<int32_t, int32_t>> bands;  // first, last column
    const int32_t cols = grid.ColumnCount(), rows = grid.RowCount();
    float width = 0;
    for (int32_t c = grid.FixedColumns(); c < cols; ++c) {
      if (!grid.ColumnVisible(c) || grid.ColWidth(c) <= 0) continue;
      const float w = static_cast<float>(grid.ColWidth(c) * scale);
      if (bands.empty() || margin + width + w > right) {
        bands.emplace_back(c, c);
        width = 0;
      }
      bands.back().second = c;
      width += w;
    }

    bool firstPage = true;
    float pageTop = margin;  // where the rows of the page start
    auto startPage = [&]() -> float {
      if (!firstPage) printer.NewPage();
      firstPage = false;
      TCanvas& canvas = printer.Canvas();
      canvas.Fill.Kind = TBrushKind::Solid;
      canvas.Fill.Color = 0xFF000000u;
      canvas.Font.Size = static_cast<float>(14 * scale);
      const float h = canvas.TextHeight(title);
      canvas.FillText(TRectF(margin, margin, right, margin + h), title, 1, TTextAlign::Leading, TTextAlign::Leading);
      pageTop = margin + h * 1.5f;
      return pageTop;
    };
    auto shown = [&](int32_t c) { return grid.ColumnVisible(c) && grid.ColWidth(c) > 0; };

    if (bands.empty()) startPage();
    for (const auto& [first, last] : bands) {
      float y = startPage();
      int32_t pageFirstRow = grid.FixedRows();
      for (int32_t r = grid.FixedRows(); r < rows; ++r) {
        const float h = static_cast<float>(std::max(1, grid.RowHeight(r)) * scale);
        if (y + h > bottom && y > pageTop) {
          y = startPage();
          pageFirstRow = r;
        }
        QPainter& painter = printer.Painter();
        float x = margin;
        for (int32_t c = first; c <= last; ++c) {
          if (!shown(c)) continue;
          const float w = static_cast<float>(grid.ColWidth(c) * scale);
          // A merged block is drawn whole on each page and band it reaches,
          // placed where it stands in the grid and cut at the page's margins,
          // so its text lies where it would on one large sheet.
          int32_t spanCol = c, spanRow = r, colCount = 1, rowCount = 1;
          grid.CellSpan(c, r, spanCol, spanRow, colCount, rowCount);
          const TDvxGridCell& cell = grid.Cell(spanCol, spanRow);
          const bool blank = (cell.Color >> 24) == 0 && cell.Text.empty() && (!cell.Bitmap || cell.Bitmap->IsEmpty());
          if (c == std::max(spanCol, first) && r == std::max(spanRow, pageFirstRow) && !blank) {
            int before = 0, above = 0, boxWidth = 0, boxHeight = 0;  // screen pixels
            for (int32_t k = spanCol; k < spanCol + colCount && k < cols; ++k) {
              const int cw = shown(k) ? grid.ColWidth(k) : 0;
              boxWidth += cw;
              if (k < c) before += cw;
            }
            for (int32_t k = spanRow; k < spanRow + rowCount && k < rows; ++k) {
              const int rh = std::max(1, grid.RowHeight(k));
              boxHeight += rh;
              if (k < r) above += rh;
            }
            // The cell as the screen paints it, in screen pixels scaled to
            // the page.
            painter.save();
            painter.setClipRect(QRectF(margin, pageTop, right - margin, bottom - pageTop));
            painter.translate(x - before * scale, y - above * scale);
            painter.scale(scale, scale);
            const QRect box(0, 0, boxWidth, boxHeight);
            if ((cell.Color >> 24) != 0) painter.fillRect(box, QColor::fromRgba(cell.Color));
            if (cell.Bitmap && !cell.Bitmap->IsEmpty()) painter.drawImage(QPoint(0, 0), cell.Bitmap->Image());
            PaintGridCellText(painter, box, cell, screenFont);
            painter.restore();
          }
          x += w;
        }
        y += h;
      }
    }
    printer.EndDoc();
  } catch (...) {
    printer.Abort();
    throw;
  }
}

}  // namespace plat
