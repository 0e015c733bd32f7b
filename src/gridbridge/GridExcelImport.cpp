/*
 * Imports one sheet of a workbook opened by the dzv engine into the attached grid. Import opens
 * the file inside the engine's out-of-memory guard and can make a named sheet active.
 * ImportWorkbook then checks that a grid is attached and records the sheet count for progress
 * events. A TSheetImport reads the owner's import and location options and zoom, and Run fills the
 * grid in a fixed order: clear, printer orientation, grid size, default sizes, pictures, row and
 * column sizes, cells with their comments, and finally outline nodes. The workbook's active sheet
 * is put back afterwards, even when the import throws.
 */
#include "gridbridge/GridExcelImport.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Encodings.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/RichString.h"
#include "engine/core/RowColSize.h"
#include "engine/core/UIColor.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImagePropertiesIntf.h"
#include "gridbridge/GridControl.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Stream.h"

namespace gridbridge {

namespace {

// Spaces and every control character below them, such as CR, LF and tab, are trimmed from both
// ends of imported cell text.
bool IsTrimmed(char16_t c) { return c <= u' '; }

// The value a cell shows: a formula's cached result, else the value.
enum class TShownKind { Empty, Number, String, Boolean, Error };

// Anything that is not empty, string, boolean or error counts as a number. A formula is judged by
// its cached result, so a formula returning text aligns like a string.
TShownKind ShownKind(const dzv::TCellValue& value) {
  using dzv::TCellValueKind;
  using dzv::TFormulaValueKind;
  if (value.IsFormula()) {
    switch (value.FormulaResult.Kind) {
      case TFormulaValueKind::Empty: return TShownKind::Empty;
      case TFormulaValueKind::StringValue: return TShownKind::String;
      case TFormulaValueKind::Boolean: return TShownKind::Boolean;
      case TFormulaValueKind::Error: return TShownKind::Error;
      default: return TShownKind::Number;
    }
  }
  switch (value.Kind) {
    case TCellValueKind::Empty: return TShownKind::Empty;
    case TCellValueKind::StringValue: return TShownKind::String;
    case TCellValueKind::Boolean: return TShownKind::Boolean;
    case TCellValueKind::Error: return TShownKind::Error;
    default: return TShownKind::Number;
  }
}

// Restores the workbook's active sheet when the import ends, however it ends.
class TActiveSheetKeeper {
 public:
  // The active sheet is captured at construction. The destructor swallows any exception, because
  // throwing from a destructor while an import exception is unwinding would terminate the program.
  explicit TActiveSheetKeeper(dzv::TSpreadsheet& workbook) : workbook_(workbook), sheet_(workbook.GetActiveSheet()) {}
  ~TActiveSheetKeeper() {
    try {
      workbook_.SetActiveSheet(sheet_);
    } catch (...) {
    }
  }

 private:
  dzv::TSpreadsheet& workbook_;
  int32_t sheet_;
};

}  // namespace

// Turns CR, LF and CR LF line breaks into CR LF, then trims. For example, "\n a\rb \r\n" becomes
// "\r\n a\r\nb \r\n" and is then trimmed to "a\r\nb".
plat::UString GridCellText(const plat::UString& text) {
  plat::UString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      out += u"\r\n";
      // Skips the LF of a CR LF pair, so that the pair yields one CR LF and not two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  size_t first = 0;
  while (first < out.size() && IsTrimmed(out[first])) ++first;
  size_t last = out.size();
  while (last > first && IsTrimmed(out[last - 1])) --last;
  return out.substr(first, last - first);
}

// One sheet into the grid.
class TDOZOVIVariExcelImport::TSheetImport {
 public:
  // The shifts map sheet positions to grid positions. For example, with XlsStartRow 1 and
  // GridStartRow 2, rowShift_ is 1, so sheet row 1 lands on grid row 2.
  TSheetImport(TDOZOVIVariExcelImport& owner, dzv::TDzvSpreadsheet& workbook, IGridControl& grid)
      : owner_(owner),
        wb_(workbook),
        grid_(grid),
        options_(*owner.importOptions_),
        xlsRow_(owner.locationOptions_->GetXlsStartRow()),
        xlsCol_(owner.locationOptions_->GetXlsStartCol()),
        rowShift_(owner.locationOptions_->GetGridStartRow() - xlsRow_),
        colShift_(owner.locationOptions_->GetGridStartCol() - xlsCol_) {}

  void Run() {
    // This object lives until Run returns, so every change below is made while it is held.
    TGridUpdate update(grid_);
    // The owner's zoom is used when it is positive, otherwise the sheet's own zoom, as a factor;
    // for example, 150 becomes 1.5.
    zoom_ = (owner_.zoom_ > 0 ? owner_.zoom_ : wb_.GetSheetZoom()) / 100.0;
    dzv::IRowColSize* sizes = wb_.GetRowColSize();
    if (options_.ClearCells) grid_.Clear();
    if (options_.PrintOptions)
      grid_.SetPrinterOrientation(wb_.GetPrintLandscape() ? TGridPrinterOrientation::Landscape
                                                          : TGridPrinterOrientation::Portrait);
    const int32_t rows = wb_.GetRowCount();
    const int32_t cols = wb_.GetColCountOnSheet(wb_.GetActiveSheet(), false);
    if (options_.ResizeGrid) {
      // For example, 10 rows read from sheet row 1 into grid start row 1 give 11 grid rows. The
      // count is set whenever it exceeds the fixed rows, so it can also shrink a larger grid.
      const int32_t gridRows = rows - xlsRow_ + 1 + owner_.locationOptions_->GetGridStartRow();
      if (grid_.FixedRows() < gridRows) grid_.SetRowCount(gridRows);
      const int32_t gridCols = cols - xlsCol_ + 1 + owner_.locationOptions_->GetGridStartCol();
      if (grid_.FixedColumns() < gridCols) grid_.SetColumnCount(gridCols);
    }
    if (options_.CellSizes) {
      // The multipliers turn the engine's row and column units into display pixels. They are then
      // scaled by the zoom.
      rowMult_ = dzv::ExcelMetrics::RowMultDisplay(*sizes);
      colMult_ = dzv::ExcelMetrics::ColMultDisplay(*sizes);
      grid_.SetDefaultRowHeight(RoundInt(wb_.GetDefaultRowHeight() / rowMult_ * zoom_));
      grid_.SetDefaultColumnWidth(RoundInt(wb_.GetDefaultColWidth() / colMult_ * zoom_));
    }
    // Pictures come before lastRow and lastCol are computed, because ResizeGrid may grow the grid
    // here and widen the range of cells read.
    if (options_.Images) ImportPictures(*sizes);
    // A sheet row r lands on grid row r + rowShift_, so the last one that fits is RowCount - 1 -
    // rowShift_. For example, 11 grid rows with shift 0 allow sheet rows up to 10.
    const int32_t lastRow = std::min(rows, grid_.RowCount() - rowShift_ - 1);
    const int32_t lastCol = std::min(cols, grid_.ColumnCount() - colShift_ - 1);
    if (options_.CellSizes) {
      for (int32_t r = xlsRow_; r <= lastRow; ++r)
        grid_.SetRowHeight(r + rowShift_, RoundInt(zoom_ * (wb_.GetRowHeight(r) / rowMult_)));
      for (int32_t c = xlsCol_; c <= lastCol; ++c)
        grid_.SetColWidth(c + colShift_, RoundInt(zoom_ * (wb_.GetColWidth(c) / colMult_)));
    }
    for (int32_t r = xlsRow_; r <= lastRow; ++r) {
      for (int32_t c = xlsCol_; c <= lastCol; ++c) ImportCell(r, c);
      if (options_.Comments) ImportRowComments(r);
      if (owner_.OnProgress) {
        // The sheet number is always 0. The row number and total are counted from the start row.
        TExportProgressEventArgs args{0, owner_.sheetCount_, r - xlsRow_, lastRow - xlsRow_};
        owner_.OnProgress(owner_, args);
      }
    }
    // Outlines are read only for the rows that were imported.
    if (options_.Outlines) ImportOutlines(xlsRow_, lastRow);
  }

 private:
  void ImportCell(int32_t r, int32_t c) {
    const int32_t gc = c + colShift_;
    const int32_t gr = r + rowShift_;
    const dzv::TCellValue value = wb_.GetCellValue(r, c);
    const TShownKind shown = ShownKind(value);
    const dzv::TDzvFormat format = wb_.GetCellVisibleFormatDef(r, c);
    const dzv::TXlsCellRange merged = wb_.GetMergedCell(r, c);
    if (!merged.IsNull()) {
      // Only the top-left cell of a merged area is imported; the other cells of the area get no
      // format and no text.
      if (merged.Top != r || merged.Left != c) return;
      if (merged.RowCount() > 1 || merged.ColCount() > 1) grid_.MergeCells(gc, gr, merged.ColCount(), merged.RowCount());
    }
    // Sets read-only to the cell's Locked flag either way, so unlocked cells are made writable.
    if (options_.LockedCellsAsReadonly) grid_.SetReadOnly(gc, gr, format.Locked);
    if (options_.CellFormatting) ApplyCellFormat(gc, gr, format, shown);
    plat::UString text;
    // Formula text wins when formulas are imported; otherwise the cell's HTML or its plain text is
    // used. The colour of a run at the very first character overrides the font colour that
    // ApplyCellFormat set just before.
    if (options_.Formulas && value.IsFormula()) {
      text = value.GetAsFormula().Text;
    } else if (options_.Html) {
      const dzv::TDzvEncoding utf16 = dzv::TUnicodeEncodingNoBom();
      text = wb_.GetHtmlFromCell(r, c, dzv::THtmlVersion::Html5, dzv::THtmlStyle::Classic, &utf16);
    } else {
      const dzv::TRichString rich = wb_.GetRichString(r, c);
      text = rich.GetValue();
      if (options_.CellFormatting && rich.GetRunCount() > 0 && rich.GetRun(0).FirstChar == 0)
        grid_.SetFontColor(gc, gr, rich.GetRun(0).Font.Color.ToColor(&wb_).ToArgb());
    }
    // Empty cells get no text, but they have already been formatted above.
    if (!value.IsEmpty()) grid_.SetCell(gc, gr, GridCellText(text));
  }

  void ApplyCellFormat(int32_t gc, int32_t gr, const dzv::TDzvFormat& format, TShownKind shown) {
    grid_.SetFontColor(gc, gr, format.Font.Color.ToColor(&wb_).ToArgb());
    // Size20 is in twentieths of a point, converted to pixels at 96 dpi and then truncated. For
    // example, 220 is 11 pt, giving 14.67 at zoom 1, which becomes 14.
    grid_.SetFontSize(gc, gr, static_cast<int32_t>(std::trunc(format.Font.Size20 / 20.0 * zoom_ * 96 / 72)));
    grid_.SetFontName(gc, gr, format.Font.Name);
    const uint16_t style = format.Font.Style;
    // Each style is ORed into the styles already on the grid cell, so none are removed here.
    if (style & dzv::FsBold) grid_.SetFontStyles(gc, gr, grid_.FontStyles(gc, gr) | GfsBold);
    if (style & dzv::FsItalic) grid_.SetFontStyles(gc, gr, grid_.FontStyles(gc, gr) | GfsItalic);
    if (style & dzv::FsStrikeOut) grid_.SetFontStyles(gc, gr, grid_.FontStyles(gc, gr) | GfsStrikeOut);
    if (format.Font.Underline != dzv::TDzvUnderline::None)
      grid_.SetFontStyles(gc, gr, grid_.FontStyles(gc, gr) | GfsUnderline);
    // Any fill other than solid gives opaque white.
    grid_.SetColor(gc, gr,
                   format.FillPattern.Pattern == dzv::TDzvPatternStyle::Solid
                       ? format.FillPattern.FgColor.ToColor(&wb_).ToArgb()
                       : 0xFFFFFFFFu);
    const int32_t rotation = format.Rotation;
    // Angles 91 to 180 map to 90 - rotation, so 135 becomes -45. Any other value, such as 0,
    // leaves the cell's angle unchanged.
    if (rotation >= 1 && rotation <= 90) grid_.SetAngle(gc, gr, rotation);
    else if (rotation >= 91 && rotation <= 180) grid_.SetAngle(gc, gr, 90 - rotation);
    switch (format.HAlignment) {
      case dzv::THDzvAlignment::Left: grid_.SetHorzAlignment(gc, gr, TGridTextAlign::Leading); break;
      case dzv::THDzvAlignment::Center: grid_.SetHorzAlignment(gc, gr, TGridTextAlign::Center); break;
      case dzv::THDzvAlignment::Right: grid_.SetHorzAlignment(gc, gr, TGridTextAlign::Trailing); break;
      // General alignment follows the shown value: text left, booleans and errors centred, numbers
      // and empty cells right.
      default:
        grid_.SetHorzAlignment(gc, gr,
                               shown == TShownKind::String                                   ? TGridTextAlign::Leading
                               : shown == TShownKind::Boolean || shown == TShownKind::Error ? TGridTextAlign::Center
                                                                                             : TGridTextAlign::Trailing);
    }
    switch (format.VAlignment) {
      case dzv::TVDzvAlignment::Top: grid_.SetVertAlignment(gc, gr, TGridTextAlign::Leading); break;
      case dzv::TVDzvAlignment::Center: grid_.SetVertAlignment(gc, gr, TGridTextAlign::Center); break;
      // Bottom and every other vertical alignment map to Trailing.
      default: grid_.SetVertAlignment(gc, gr, TGridTextAlign::Trailing);
    }
  }

  void ImportRowComments(int32_t r) {
    const int32_t count = wb_.CommentCountInRow(r);
    // Comments are numbered from 1 within a row, and the engine gives each one its column.
    for (int32_t i = 1; i <= count; ++i) {
      dzv::TRichString text;
      wb_.GetCommentText(r, i, text);
      const int32_t c = wb_.GetCommentColumn(r, i);
      grid_.SetComment(c + colShift_, r + rowShift_, text.GetValue());
    }
  }

  // Images are numbered from 1, and an image without properties is skipped. An anchor offset past
  // the middle of its first cell moves the start one cell on; for example, Col1 2 with Dx1 600
  // starts at column 3. The grid only ever grows to reach the anchor's far corner. An image whose
  // anchor starts before the start row or column, or ends beyond the grid, is skipped.
  void ImportPictures(dzv::IRowColSize& sizes) {
    const int32_t count = wb_.GetImageCount();
    for (int32_t i = 1; i <= count; ++i) {
      plat::TMemoryStream data;
      dzv::TXlsImgType type = dzv::TXlsImgType::Unknown;
      wb_.GetImage(i, plat::UString(), false, data, type);
      std::shared_ptr<dzv::IImageProperties> properties;
      wb_.GetImageProperties(i, properties);
      if (!properties) continue;
      const dzv::TClientAnchor anchor = properties->GetAnchor();
      const int32_t c = anchor.Col1 + (anchor.Dx1 > 512 ? 1 : 0);
      const int32_t d = anchor.Row1 + (anchor.Dy1 > 127 ? 1 : 0);
      const int32_t colCount = anchor.Col2 - c + 1;
      const int32_t rowCount = anchor.Row2 - d + 1;
      if (options_.ResizeGrid) {
        const int32_t needCols = anchor.Col2 + colShift_ + 1;
        if (grid_.ColumnCount() < needCols && grid_.FixedColumns() < needCols) grid_.SetColumnCount(needCols);
        const int32_t needRows = anchor.Row2 + rowShift_ + 1;
        if (grid_.RowCount() < needRows && grid_.FixedRows() < needRows) grid_.SetRowCount(needRows);
      }
      if (anchor.Row1 < xlsRow_ || anchor.Col1 < xlsCol_ || grid_.ColumnCount() < anchor.Col2 + colShift_ ||
          grid_.RowCount() < anchor.Row2 + rowShift_)
        continue;
      plat::TBitmap& bitmap = grid_.CreateBitmap(c + colShift_, d + rowShift_);
      // The picture's cell is merged over the span the anchor covers from its adjusted start.
      grid_.MergeCells(c + colShift_, d + rowShift_, colCount, rowCount);
      const dzv::TUISize size = anchor.CalcImageSize(sizes);
      bitmap.LoadFromBytes(data.Bytes());
      ResizeBitmap(bitmap, RoundInt(zoom_ * size.Width), RoundInt(zoom_ * size.Height));
    }
  }

  static void ResizeBitmap(plat::TBitmap& bitmap, int32_t width, int32_t height) {
    // Nothing is done for a non-positive size or a bitmap already at that size.
    if (width <= 0 || height <= 0 || (bitmap.Width() == width && bitmap.Height() == height)) return;
    QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    {
      // The painter is scoped so that it finishes drawing before the image is converted and
      // stored.
      QPainter painter(&scaled);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(QRect(0, 0, width, height), bitmap.Image());
    }
    bitmap.Image() = scaled.convertToFormat(QImage::Format_ARGB32);
  }

  // Row levels are read once. For each level from 1 to 7, each run that starts on a row of exactly
  // that level and continues while the level is at least that high becomes one node, anchored on
  // the row before it. For example, rows 2 to 6 with levels 0,1,2,1,0 give AddNode(2,4) and
  // AddNode(3,2).
  void ImportOutlines(int32_t first, int32_t last) {
    if (last < first) return;
    std::vector<int32_t> levels(static_cast<size_t>(last - first + 1));
    for (int32_t a = first; a <= last; ++a) levels[static_cast<size_t>(a - first)] = wb_.GetRowOutlineLevel(a);
    auto level = [&](int32_t a) { return levels[static_cast<size_t>(a - first)]; };
    for (int32_t lv = 1; lv <= 7; ++lv) {
      int32_t a = first;
      while (a <= last) {
        if (level(a) != lv) {
          ++a;
          continue;
        }
        int32_t b = a + 1;
        while (b <= last && level(b) >= lv) ++b;
        // The count covers the row before the run plus the rows of the run.
        grid_.AddNode(a - 1, b - a + 1);
        a = b;
      }
    }
  }

  TDOZOVIVariExcelImport& owner_;
  dzv::TDzvSpreadsheet& wb_;
  IGridControl& grid_;
  // This refers to the owner's options, so they must not be replaced while Run is in progress.
  const TImportOptions& options_;
  const int32_t xlsRow_, xlsCol_;
  // Grid row = sheet row + rowShift_.
  const int32_t rowShift_, colShift_;
  double zoom_ = 1;
  // These stay at 1 unless cell sizes are imported.
  double rowMult_ = 1, colMult_ = 1;
};

// Both option objects always exist; the setters below replace a null argument with fresh defaults.
TDOZOVIVariExcelImport::TDOZOVIVariExcelImport()
    : importOptions_(std::make_unique<TImportOptions>()), locationOptions_(std::make_unique<TLocationOptions>()) {}

TDOZOVIVariExcelImport::~TDOZOVIVariExcelImport() {
  locationOptions_.reset();
  importOptions_.reset();
}

void TDOZOVIVariExcelImport::SetImportOptions(std::unique_ptr<TImportOptions> options) {
  importOptions_ = options ? std::move(options) : std::make_unique<TImportOptions>();
}

void TDOZOVIVariExcelImport::SetLocationOptions(std::unique_ptr<TLocationOptions> options) {
  locationOptions_ = options ? std::move(options) : std::make_unique<TLocationOptions>();
}

void TDOZOVIVariExcelImport::Import(const plat::UString& fileName, const plat::UString& sheetName) {
  // Memory that runs out before the open or while the sheet goes into the
  // grid: the workbook is gone, and the refusal is the open's.
  dzv::DzvOpenRefusingLackOfMemory(fileName, [&] {
    auto workbook = std::make_unique<dzv::TDzvSpreadsheet>();
    workbook->OpenFile(fileName);
    // An empty name leaves the sheet that was active in the file.
    if (!sheetName.empty()) workbook->SetActiveSheetByName(sheetName);
    ImportWorkbook(*workbook);
  });
}

void TDOZOVIVariExcelImport::ImportWorkbook(dzv::TDzvSpreadsheet& workbook) {
  // Checked before the keeper is made, so a missing grid touches nothing.
  if (!Grid) throw plat::Exception(plat::UString(u"There is no Grid attached."));
  TActiveSheetKeeper keeper(workbook);
  // Kept for the sheet total in progress events.
  sheetCount_ = workbook.GetSheetCount();
  TSheetImport(*this, workbook, *Grid).Run();
}

}  // namespace gridbridge
