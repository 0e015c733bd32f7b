/*
 * Measures text, cell blocks and page breaks in points without drawing anything, and installs
 * itself as the render factory through RenderFactoryModule. SplitText breaks plain text at line
 * feeds, then BreakParagraph breaks it at blanks or between letters, and SplitText stores the line
 * sizes in a TMeasuredLines, so the list handed to SplitText must come from
 * CreateTXRichStringList. CalcCellRangeSize and AutoPageBreaks read row heights and column widths
 * through the workbook's IRowColSize, and both can use the active sheet's print margins from
 * PageMargins. AutoPageBreaks feeds those sizes to PageStarts once for rows and once for columns,
 * then replaces the sheet's page breaks with the result.
 */
#include "engine/api/MeasuringRenderFactory.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/SpreadsheetOptions.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/EngineModule.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/RowColSize.h"
#include "engine/core/WorkbookApi.h"

namespace dzv {

namespace {

// Measuring happens in points: pixels at 72 dots per inch.
constexpr double kPointsDpi = 72;

class TMeasuringCanvas final : public TCoreGraphicCanvas {
 public:
  // A size in twentieths of a point becomes points (220 gives 11); a missing size becomes 10
  // points and a missing name becomes Arial, and sizeAdj then scales the size.
  std::unique_ptr<TUIFont> GetFont(const TDzvFont& font, double sizeAdj) override {
    const double size = (font.Size20 > 0 ? font.Size20 / 20.0 : 10.0) * sizeAdj;
    const plat::UString name = font.Name.empty() ? plat::UString(u"Arial") : font.Name;
    return TUIFont::Create(name, ExcelMetrics::FontStyleBits(font), size);
  }
};

// The line list SplitText fills, one entry per line with its width and height in zoomed points;
// XExtent and YExtent use at(), so an index outside the list throws std::out_of_range.
class TMeasuredLines final : public TCoreXRichStringList {
 public:
  struct TLine {
    double Width = 0, Height = 0;
  };
  std::vector<TLine> Lines;

  int32_t GetCount() const override { return static_cast<int32_t>(Lines.size()); }
  double XExtent(int32_t index) const override { return Lines.at(static_cast<size_t>(index)).Width; }
  double YExtent(int32_t index) const override { return Lines.at(static_cast<size_t>(index)).Height; }
};

// Empty text gives 0 without asking the font, and that is why an empty paragraph gets a line of
// width 0.
double Measure(const TUIFont& font, plat::UStringView text) {
  return text.empty() ? 0 : font.MeasureString(text, TUIMeasureOptions{kPointsDpi});
}

// One paragraph (no line feeds) broken into lines no wider than w.
void BreakParagraph(const TUIFont& font, plat::UStringView text, double w, std::vector<double>& widths) {
  // start moves through the text; on each pass, if what is left is too wide, one line is emitted
  // and skipped past.
  size_t start = 0;
  while (true) {
    const plat::UStringView rest = text.substr(start);
    const double whole = Measure(font, rest);
    if (whole <= w || rest.empty()) {
      widths.push_back(whole);
      return;
    }
    // The longest run of whole words that fits, blanks at its end not counted.
    size_t cut = plat::UString::npos;
    // Each blank is a candidate end; the prefix before it is measured without its trailing blanks,
    // and the first prefix that is too wide ends the search. With letters of 5 points and blanks
    // of 3 points, "ab cd ef" at w = 12 gives three lines of 10.
    for (size_t i = rest.find(u' '); i != plat::UString::npos; i = rest.find(u' ', i + 1)) {
      size_t end = i;
      while (end > 0 && rest[end - 1] == u' ') --end;
      // A prefix made only of blanks cannot end a line.
      if (end == 0) continue;
      if (Measure(font, rest.substr(0, end)) > w) break;
      cut = i;
    }
    size_t next;
    if (cut != plat::UString::npos) {
      size_t end = cut;
      while (end > 0 && rest[end - 1] == u' ') --end;
      widths.push_back(Measure(font, rest.substr(0, end)));
      // The blanks after the cut belong to no line, and next skips past them.
      next = cut;
      while (next < rest.size() && rest[next] == u' ') ++next;
    } else {
      // A word wider than the line: as many letters as fit, one at least.
      size_t letters = 1;
      while (letters < rest.size() && Measure(font, rest.substr(0, letters + 1)) <= w) ++letters;
      widths.push_back(Measure(font, rest.substr(0, letters)));
      next = letters;
    }
    // When a cut leaves only blanks, the paragraph ends here with no empty line after it.
    if (next >= rest.size()) return;
    start += next;
  }
}

// The margins of the active sheet's printed page, in points.
void PageMargins(TSpreadsheet& workbook, double& left, double& top, double& right, double& bottom) {
  // Defaults of 0.7 inch at the sides and 0.75 inch at top and bottom are kept when the workbook
  // is not a TDzvSpreadsheet or has no active sheet.
  left = right = 0.7 * 72;
  top = bottom = 0.75 * 72;
  auto* book = dynamic_cast<TDzvSpreadsheet*>(&workbook);
  if (book == nullptr || book->GetActiveSheet() < 1) return;
  double header, footer;
  // The active sheet number is 1-based while Sheet() takes it less one; the margins come back in
  // inches and are turned into points below, and header and footer are dropped.
  book->Model().Sheet(book->GetActiveSheet() - 1).GetPrintMargins(left, top, right, bottom, header, footer);
  left *= 72;
  top *= 72;
  right *= 72;
  bottom *= 72;
}

IRowColSize& SizesOf(TSpreadsheet& workbook) {
  auto* api = dynamic_cast<IWorkbookApi*>(&workbook);
  IRowColSize* sizes = api ? api->GetRowColSize() : nullptr;
  // Both measuring methods need row and column sizes, so a workbook without them leads to
  // DzvRaiseCoreError(0).
  if (sizes == nullptr) DzvRaiseCoreError(0);
  return *sizes;
}

// The first positions of the pages of count rows or columns of the given
// sizes (points) in pages of length points. A break that would split a run
// of positions kept together (level above 0) moves to the run's start while
// the page stays filled to the percentage at least.
std::vector<int32_t> PageStarts(int32_t count, double length, int32_t percent,
                                const std::function<double(int32_t)>& size,
                                const std::function<int32_t(int32_t)>& level) {
  // starts holds the first item of each page after the first, so an empty result means a single
  // page.
  std::vector<int32_t> starts;
  int32_t pageStart = 1;
  double used = 0;
  for (int32_t p = 1; p <= count; ++p) {
    const double s = size(p);
    // The p == pageStart test lets an item longer than a whole page fill a page on its own.
    if (used + s <= length || p == pageStart) {
      used += s;
      continue;
    }
    int32_t start = p;
    const int32_t keep = level(p);
    if (keep > 0) {
      int32_t first = p;
      while (first - 1 > pageStart && level(first - 1) >= keep && level(first - 1) > 0) --first;
      double filled = 0;
      for (int32_t q = pageStart; q < first; ++q) filled += size(q);
      // Example: length 100, items of 30 points, items 3 and 4 at level 1, percent 50. At p = 4,
      // first becomes 3, the 60 points before it reach 50, so the page breaks before item 3.
      if (first > pageStart && filled >= length * percent / 100.0) start = first;
    }
    starts.push_back(start);
    pageStart = start;
    used = 0;
    // The new page already holds the items from start up to p.
    for (int32_t q = start; q <= p; ++q) used += size(q);
  }
  return starts;
}

}  // namespace

std::unique_ptr<TCoreGraphicCanvas> TMeasuringRenderFactory::CreateGraphicCanvas() {
  return std::make_unique<TMeasuringCanvas>();
}

std::unique_ptr<TCoreXRichStringList> TMeasuringRenderFactory::CreateTXRichStringList() {
  return std::make_unique<TMeasuredLines>();
}

double TMeasuringRenderFactory::CalcAngle(int32_t excelRotation, bool& vertical, bool /*sheetIsRightToLeft*/) {
  vertical = excelRotation == 255;
  if (vertical || excelRotation < 0 || excelRotation > 180) return 0;
  // 135 gives -45, and any code outside 0 to 180 other than 255 gives 0.
  return excelRotation <= 90 ? excelRotation : 90 - excelRotation;
}

void TMeasuringRenderFactory::SplitText(TCoreGraphicCanvas& /*canvas*/, double zoom100,
                                        const TTextAndUnicodeInfo& text, const TUIFont& font, double w,
                                        TCoreXRichStringList& textLines, TUISize& textExtent, bool vertical,
                                        std::vector<double>& maxDescent) {
  // The canvas is not used.
  auto& lines = static_cast<TMeasuredLines&>(textLines);
  lines.Lines.clear();
  maxDescent.clear();
  // A zoom of 0 or less counts as 1.
  const double zoom = zoom100 > 0 ? zoom100 : 1.0;
  const double lineHeight = font.GetHeight(kPointsDpi) * zoom;
  const double descent = font.GetDescent() * zoom;
  const plat::UString& value = text.GetPlainText();
  std::vector<double> widths;
  if (vertical) {
    // Each UTF-16 unit except a line feed becomes its own line.
    for (char16_t c : value)
      if (c != u'\n') widths.push_back(Measure(font, plat::UStringView(&c, 1)));
  } else if (!value.empty()) {
    // Widths are measured unzoomed, so the limit is divided by zoom and each width multiplied
    // back: w = 100 at zoom 2 breaks lines at 50 unzoomed points.
    const double limit = w / zoom;
    size_t start = 0;
    while (true) {
      const size_t end = value.find(u'\n', start);
      const plat::UStringView paragraph =
          plat::UStringView(value).substr(start, end == plat::UString::npos ? plat::UString::npos : end - start);
      // Consecutive line feeds, or a final one, give lines of width 0 that still count in the
      // height.
      BreakParagraph(font, paragraph, limit, widths);
      if (end == plat::UString::npos) break;
      start = end + 1;
    }
  }
  // An empty text leaves no lines and an extent of 0 by 0.
  textExtent = TUISize();
  for (double width : widths) {
    lines.Lines.push_back({width * zoom, lineHeight});
    maxDescent.push_back(descent);
    textExtent.Width = std::max(textExtent.Width, width * zoom);
    textExtent.Height += lineHeight;
  }
}

TUIRectangle TMeasuringRenderFactory::CalcCellRangeSize(TSpreadsheet& workbook, int32_t row1, int32_t col1,
                                                        int32_t row2, int32_t col2, bool includeMargins) {
  IRowColSize& sizes = SizesOf(workbook);
  // The corners may be given in either order.
  if (row1 > row2) std::swap(row1, row2);
  if (col1 > col2) std::swap(col1, col2);
  TUIRectangle result;
  // Top and Left sum the rows and columns before the block; with 15-point rows, rows 2 to 3 give
  // Top 15 and Height 30.
  for (int32_t r = 1; r < row1; ++r) result.Top += ExcelMetrics::RowHeightPoints(sizes, r);
  for (int32_t c = 1; c < col1; ++c) result.Left += ExcelMetrics::ColWidthPoints(sizes, c);
  for (int32_t r = row1; r <= row2; ++r) result.Height += ExcelMetrics::RowHeightPoints(sizes, r);
  for (int32_t c = col1; c <= col2; ++c) result.Width += ExcelMetrics::ColWidthPoints(sizes, c);
  if (includeMargins) {
    double left, top, right, bottom;
    PageMargins(workbook, left, top, right, bottom);
    // Only the left and top margins move the block.
    result.Offset(left, top);
  }
  return result;
}

int32_t TMeasuringRenderFactory::AutoPageBreaks(TSpreadsheet& workbook, int32_t percentOfUsedSheet,
                                                const TUIRectangle& pageBounds, const TUIRectangle& marginBounds,
                                                int32_t pageScale) {
  IRowColSize& sizes = SizesOf(workbook);
  TUIRectangle printable = marginBounds;
  // The printable area comes from marginBounds, else from pageBounds, else from the paper size
  // less the margins.
  if (printable.Width <= 0 || printable.Height <= 0) {
    printable = pageBounds;
    if (printable.Width <= 0 || printable.Height <= 0) {
      // The sheet's paper (hundredths of an inch), turned for landscape.
      const TPaperDimensions paper = workbook.GetPrintPaperDimensions();
      // Hundredths of an inch times 0.72 gives points, so 850 becomes 612.
      double width = paper.Width * 0.72, height = paper.Height * 0.72;
      if (workbook.GetPrintLandscape()) std::swap(width, height);
      double left, top, right, bottom;
      PageMargins(workbook, left, top, right, bottom);
      printable = TUIRectangle::Create(left, top, width - left - right, height - top - bottom);
    }
  }
  // The scale in percent is clamped to 10 to 400; at 50, each page takes twice as many points of
  // the sheet.
  const double scale = std::clamp(pageScale, 10, 400) / 100.0;
  const double pageHeight = printable.Height / scale, pageWidth = printable.Width / scale;
  // An unusable page returns 0 before the sheet's breaks are touched.
  if (pageHeight <= 0 || pageWidth <= 0) return 0;
  const int32_t sheet = workbook.GetActiveSheet();
  const int32_t rows = workbook.GetRowCount();
  const int32_t cols = workbook.GetColCountOnSheet(sheet, false);
  const std::vector<int32_t> rowStarts = PageStarts(
      rows, pageHeight, percentOfUsedSheet, [&](int32_t r) { return ExcelMetrics::RowHeightPoints(sizes, r); },
      [&](int32_t r) { return workbook.GetKeepRowsTogether(r); });
  const std::vector<int32_t> colStarts = PageStarts(
      cols, pageWidth, percentOfUsedSheet, [&](int32_t c) { return ExcelMetrics::ColWidthPoints(sizes, c); },
      [&](int32_t c) { return workbook.GetKeepColsTogether(c); });
  // All old breaks are cleared first, so the new ones replace them.
  workbook.ClearPageBreaks();
  // A break at row r puts row r + 1 on the next page.
  for (int32_t start : rowStarts) workbook.InsertHPageBreak(start - 1, false);
  for (int32_t start : colStarts) workbook.InsertVPageBreak(start - 1, false);
  // A sheet with neither rows nor columns has 0 pages, and one that lacks only one of them has 1.
  if (rows == 0 || cols == 0) return rows == 0 && cols == 0 ? 0 : 1;
  // Each break adds a page in its direction: 2 row breaks and 1 column break give 3 × 2 = 6 pages.
  return static_cast<int32_t>((rowStarts.size() + 1) * (colStarts.size() + 1));
}

// The first lambda installs a new factory and the second releases it.
TEngineModule RenderFactoryModule{"render factory",
                                  [] { TRenderFactory::AssignFactory(std::make_unique<TMeasuringRenderFactory>()); },
                                  [] { TRenderFactory::ReleaseFactory(); }};

}  // namespace dzv
