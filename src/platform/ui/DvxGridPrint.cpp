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
    const float textSize = static_cast<float>(11 * scale);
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
    auto startPage = [&]() -> float {
      if (!firstPage) printer.NewPage();
      firstPage = false;
      TCanvas& canvas = printer.Canvas();
      canvas.Fill.Kind = TBrushKind::Solid;
      canvas.Fill.Color = 0xFF000000u;
      canvas.Font.Size = static_cast<float>(14 * scale);
      const float h = canvas.TextHeight(title);
      canvas.FillText(TRectF(margin, margin, right, margin + h), title, 1, TTextAlign::Leading, TTextAlign::Leading);
      canvas.Font.Size = textSize;
      return margin + h * 1.5f;
    };

    if (bands.empty()) startPage();
    for (const auto& [first, last] : bands) {
      float y = startPage();
      for (int32_t r = grid.FixedRows(); r < rows; ++r) {
        const float h = static_cast<float>(std::max(1, grid.RowHeight(r)) * scale);
        if (y + h > bottom && y > margin) y = startPage();
        TCanvas& canvas = printer.Canvas();
        float x = margin;
        for (int32_t c = first; c <= last; ++c) {
          if (!grid.ColumnVisible(c) || grid.ColWidth(c) <= 0) continue;
          const float w = static_cast<float>(grid.ColWidth(c) * scale);
          const TDvxGridCell& cell = grid.Cell(c, r);
          if (!cell.Text.empty() && cell.Angle != 0) {
            // Turned text as the screen draws it, in screen pixels scaled to
            // the page and cut at the right margin.
            QPainter& painter = printer.Painter();
            painter.save();
            painter.translate(x, y);
            painter.scale(scale, scale);
            const int cellWidth = std::min(grid.ColWidth(c), static_cast<int>((right - x) / scale));
            PaintGridCellText(painter, QRect(0, 0, cellWidth, std::max(1, grid.RowHeight(r))), cell, screenFont);
            painter.restore();
          } else if (!cell.Text.empty()) {
            canvas.Fill.Color = cell.FontColor;
            const float cellRight = std::min(x + w, right);
            canvas.FillText(TRectF(x + 4, y, cellRight, y + h), cell.Text, 1, TTextAlign::Leading,
                            TTextAlign::Center);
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
