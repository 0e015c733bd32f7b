/*
 * Chart object bound to one chart of a workbook, kept through a weak workbook handle and the guid
 * of the sheet that was active when it was made. Each call finds the chart again and raises core
 * error 2 when the workbook or the chart is gone. Drawing-object operations (object text,
 * deletion, images, auto shapes) check 1-based indexes and pass 0-based ones to the sheet drawing
 * objects. The class also checks series indexes, builds a series made of reference errors, and
 * fills in whichever default fonts are still empty.
 */
#include "engine/charts/XlsBaseChart.h"

#include "engine/api/ChartObjects.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/DzvFormat.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv {

// ownsCellList_ is true when the request brought no cell list; Cells then always builds its own
// list instead of using the sheet's.
TXlsBaseChart::TXlsBaseChart(const TChartObjectRequest& request)
    : workbook_(request.Workbook->WeakHandle()),
      chart_(request.Chart),
      ownsCellList_(request.Cells == nullptr),
      objectIndex_(request.ObjectIndex),
      objectPath_(request.ObjectPath) {
  // The sheet is kept by guid, and its index is looked up again on each call through SheetIndex.
  sheetGuid_ = request.Workbook->GetActiveSheetGuid();
}

TXlsBaseChart::~TXlsBaseChart() = default;

// Raises core error 2 once the workbook has been freed, so every method that goes through here
// fails the same way.
TDzvSpreadsheet& TXlsBaseChart::Book() const {
  const std::shared_ptr<TDzvSpreadsheet> book = workbook_.lock();
  if (!book) DzvRaiseCoreError(2);
  // The handle owns nothing; the workbook lives on with its owner.
  return *book;
}

int32_t TXlsBaseChart::SheetIndex() const { return Book().GetSheetIndexFromGuid(sheetGuid_); }

// Searches in three steps: the sheet itself may be the chart, then every object of the sheet
// drawing is compared by pointer, then the remembered index and path are tried. Null when the
// sheet index is out of range or no step finds the chart.
TDzvChart* TXlsBaseChart::FindChart() const {
  TDzvSpreadsheet& book = Book();
  const int32_t index = book.GetSheetIndexFromGuid(sheetGuid_);
  // Sheet indexes count from 1, so anything below 1 or past the last sheet finds nothing.
  if (index <= 0 || index > book.Model().SheetCount()) return nullptr;
  TSheet& sheet = book.Model().Sheet(index - 1);
  if (&sheet == chart_) return chart_;
  if (!sheet.Drawing || sheet.Drawing->ObjectCount() == 0) return nullptr;
  const TSheetDrawingObjects objects = TEscherDrawing::Of(sheet.Drawing.get()).Objects();
  for (int32_t i = 0; i < objects.ObjectCount(); ++i)
    if (objects.GetChart(i, plat::UString()) == chart_) return chart_;
  if (!objectPath_.empty()) {
    try {
      if (objects.GetChart(objectIndex_, objectPath_) == chart_) return chart_;
    } catch (const plat::Exception&) {
      // The path no longer leads to an object.
    }
  }
  return nullptr;
}

TDzvChart& TXlsBaseChart::CheckChart() const {
  TDzvChart* chart = FindChart();
  if (chart == nullptr) DzvRaiseCoreError(2);
  return *chart;
}

// Returns the sheet's own cell list when it may; otherwise it fills holder with a new list over
// the workbook globals, and the caller must keep holder alive while it uses the returned pointer.
IFormulaCellList* TXlsBaseChart::Cells(std::unique_ptr<TCellList>& holder) const {
  TDzvSpreadsheet& book = Book();
  const int32_t index = SheetIndex();
  if (!ownsCellList_ && index > 0 && index <= book.Model().SheetCount()) {
    TSheet& sheet = book.Model().Sheet(index - 1);
    if (sheet.Cells) return sheet.Cells.get();
  }
  holder = std::make_unique<TCellList>(book.Model().Globals.get(), false, nullptr, nullptr);
  return holder.get();
}

void TXlsBaseChart::AddAutoShape(const TShapeProperties& shape) {
  TDzvChart& chart = CheckChart();
  TDzvSpreadsheet& book = Book();
  if (!chart.Drawing) DzvRaiseCoreError(2);
  // The sheet counts from 0.
  chart.AddShape(&book, SheetIndex() - 1, &shape);
}

TSheetDrawingObjects TXlsBaseChart::ObjectsOf(TDzvChart& chart) {
  return TEscherDrawing::Of(chart.Drawing.get()).Objects(&chart.Notes);
}

// Mode 0 takes plain text turned into drawing rich text, mode 1 a rich string, mode 2 drawing rich
// text; the other text argument is left empty.
void TXlsBaseChart::SetObjectTextAs(int32_t index, const plat::UString& path, int32_t mode,
                                    const TDrawingRichString& drawingText, const TRichString& richText) {
  TDzvChart& chart = CheckChart();
  CheckObjectIndexRange(path, index, 1, GetObjectCount(), DzvParam::ObjectIndex);
  // The index counts from 1 for callers and from 0 in the drawing objects, hence index - 1.
  ObjectsOf(chart).SetObjectText(&Book(), nullptr, mode, nullptr, drawingText, richText, path, index - 1);
}

void TXlsBaseChart::SetObjectText(int32_t index, const plat::UString& path, const plat::UString& text) {
  SetObjectTextAs(index, path, 0, TDrawingRichString::FromText(text), TRichString());
}

void TXlsBaseChart::SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) {
  SetObjectTextAs(index, path, 1, TDrawingRichString(), text);
}

void TXlsBaseChart::SetObjectDrawingText(int32_t index, const plat::UString& path, const TDrawingRichString& text) {
  SetObjectTextAs(index, path, 2, text, TRichString());
}

void TXlsBaseChart::DeleteObject(int32_t index) {
  TDzvChart& chart = CheckChart();
  CheckParameterRange(index, 1, GetObjectCount(), DzvParam::ObjectIndex);
  ObjectsOf(chart).DeleteObject(index - 1);
}

void TXlsBaseChart::GetImage(int32_t index, const plat::UString& path, bool byPath, plat::TStream& stream,
                             TXlsImgType& imageType) {
  TDzvChart& chart = CheckChart();
  // With a path, the index counts drawing objects; without one, it counts images, and a chart with
  // no drawing allows no index.
  if (byPath)
    CheckObjectIndexRange(path, index, 1, GetObjectCount(), DzvParam::ImageIndex);
  else
    CheckParameterRange(index, 1, chart.Drawing ? chart.Drawing->ImageCount() : 0, DzvParam::ImageIndex);
  const int32_t type = ObjectsOf(chart).GetImage(index - 1, path, stream);
  // imageType keeps its value when the drawing reports the unknown type.
  if (type != static_cast<int32_t>(TXlsImgType::Unknown)) imageType = static_cast<TXlsImgType>(type);
}

// If the chart is found, its series count bounds the index. If not and the sheet still exists,
// CheckChart raises first; if the sheet is gone, KnownSeriesCount bounds it. Example: a found
// chart with 3 series rejects seriesIndex 4. Returns the count used.
int32_t TXlsBaseChart::CheckedSeriesCount(int32_t seriesIndex) {
  int32_t count = KnownSeriesCount;
  if (FindChart() != nullptr) {
    count = GetSeriesCount();
  } else if (SheetIndex() > 0) {
    CheckChart();
  }
  CheckParameterRange(seriesIndex, 1, count, DzvParam::SeriesIndex);
  return count;
}

// A series whose title, values and categories are each one reference error value.
TChartSeriesRef TXlsBaseChart::RefErrorSeries() {
  TChartSeriesRef gone = TChartSeries::CreateIntf();
  gone->SetTitleValue(TCellValue::FromError(ErrRef));
  gone->SetValues({TCellValue::FromError(ErrRef)});
  gone->SetCategories({TCellValue::FromError(ErrRef)});
  return gone;
}

// Only the fonts that are still empty are filled, so fonts read from the file stay. Order matters:
// the label and title fonts copy DefaultFont, and the axis title font copies DefaultAxisFont,
// after those are complete.
void TXlsBaseChart::CompleteDefaultFonts(bool isXlsx) {
  TDzvSpreadsheet& book = Book();
  const std::unique_ptr<TThemeFont> minor = book.GetThemeFont(1);
  const plat::UString minorName = minor ? minor->Latin.Typeface : plat::UString();
  const TExcelColor themeText = TExcelColor::FromThemeNoTint(1);
  if (DefaultFont.IsEmpty()) {
    DefaultFont = TDzvChartFont::Default();
    if (!minorName.empty()) {
      DefaultFont.Font.Name = minorName;
      DefaultFont.Font.Scheme = TFontScheme::Minor;
    }
    DefaultFont.Font.Size20 = 200;
    DefaultFont.Font.Style = 0;
    DefaultFont.Font.Color = themeText;
    DefaultFont.Scale = 1.0;
  }
  if (DefaultLabelFont.IsEmpty()) DefaultLabelFont = DefaultFont;
  if (DefaultAxisFont.IsEmpty()) {
    DefaultAxisFont = TDzvChartFont::Create(1.0, TDzvFont::Default());
    // For .xlsx, the axis font takes the theme font name when there is one; for .xls, it takes the
    // font of workbook format 0.
    if (isXlsx) {
      if (!minorName.empty()) {
        DefaultAxisFont.Font.Name = minorName;
        DefaultAxisFont.Font.Size20 = 200;
        DefaultAxisFont.Font.Scheme = TFontScheme::Minor;
        DefaultAxisFont.Font.Style = 0;
        DefaultAxisFont.Font.Color = themeText;
      }
    } else {
      DefaultAxisFont.Font = book.GetFormat(0).Font;
    }
    DefaultAxisFont.Scale = 1.0;
  }
  if (DefaultTitleFont.IsEmpty()) {
    DefaultTitleFont = DefaultFont;
    // A chart style of 100 or more raises the title size from the one copied out of DefaultFont to
    // 360.
    if (GetChartStyle() >= 100) DefaultTitleFont.Font.Size20 = 360;
  }
  if (DefaultAxisTitleFont.IsEmpty()) {
    DefaultAxisTitleFont = DefaultAxisFont;
    // Assigning FsBold replaces the whole copied style.
    DefaultAxisTitleFont.Font.Style = FsBold;
  }
}

}  // namespace dzv
