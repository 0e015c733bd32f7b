// Chart series of xlsx charts handed to the chart API: formula texts, the
// values the formulas give now with the formats of their cells, the formats
// of the series and of its points, and the error bars.

#include <limits>

#include "engine/charts/ChartCoreRecords.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {

namespace xlsx_chart_series_api {

// The text of a formula, with "="; empty without one.
plat::UString FormulaText(const TXlsxChartFormulaRecord* formula, int32_t position, IFormulaCellList* cells) {
  // A null record, or one without tokens, gives an empty string rather than a bare "=". position
  // and cells choose the reference style of the text.
  if (formula == nullptr || !formula->Tokens) return {};
  return GetFormulaText(*formula->Tokens, 0, 0, position, cells);
}

// What a formula evaluates to as a link; no values without a formula.
std::vector<TCellValue> LinkValues(const TXlsxChartFormulaRecord* formula, IWorkbookApi* workbook, int32_t sheet,
                                   bool plotHidden, bool& downRows, bool keepOrientation, bool& emptyResult,
                                   std::vector<plat::UString>* formats) {
  // The outputs are reset first, so a null formula never leaves a stale empty flag or stale
  // formats from an earlier call.
  emptyResult = false;
  if (formats != nullptr) formats->clear();
  if (formula == nullptr) return {};
  // downRows is passed through by reference, so the orientation set during one evaluation can
  // steer the next one made with the same variable.
  return TChartAIRecord::EvaluateLink(formula->Tokens.get(), workbook, sheet, plotHidden, downRows, keepOrientation,
                                      emptyResult, formats);
}

// The values of a number source: its formula's, or its literal cache's.
std::vector<TCellValue> NumSourceValues(const TXlsxChartNumDataSource& source, IWorkbookApi* workbook, int32_t sheet,
                                        bool plotHidden, bool& downRows, bool& emptyResult,
                                        std::vector<plat::UString>* formats) {
  // These are the same resets as in LinkValues, and they cover a source that has no Ref.
  emptyResult = false;
  if (formats != nullptr) formats->clear();
  if (!source.Ref) return {};
  // A reference source is evaluated as a link, without keeping orientation. Anything else is read
  // from its number cache.
  if (source.IsRef)
    return LinkValues(source.Ref->Formula.get(), workbook, sheet, plotHidden, downRows, false, emptyResult, formats);
  std::vector<TCellValue> values;
  std::vector<plat::UString> cacheFormats;
  // Formats are collected from the cache only when the caller passed a vector for them. Without a
  // NumCache, both results stay empty.
  if (source.Ref->NumCache) source.Ref->NumCache->ExpandValues(formats != nullptr, cacheFormats, values);
  // Moving the collected formats in replaces the vector that was cleared above.
  if (formats != nullptr) *formats = std::move(cacheFormats);
  return values;
}

// Turns one c:errBars record into the chart API's error bars. It maps the three enums and reads
// the custom plus and minus amounts, both their formula texts and their current values. The line
// format comes from the shape properties.
std::unique_ptr<TChartErrorBars> MakeErrorBars(const TXlsxChartErrBars& bars, IWorkbookApi* workbook,
                                               int32_t position, IFormulaCellList* cells, int32_t sheet) {
  // Without shape properties the error bars get a null line format.
  std::unique_ptr<TChartLineOptions> line = bars.SpPr ? TChartLineOptions::Create(bars.SpPr->Line) : nullptr;
  // None remains only when ErrBarType holds a value outside its enum. The same is true of Unset
  // below.
  TChartErrorBarBarType barType = TChartErrorBarBarType::None;
  switch (bars.ErrBarType) {
    case TXlsxChartErrBarType::Both: barType = TChartErrorBarBarType::Both; break;
    case TXlsxChartErrBarType::Minus: barType = TChartErrorBarBarType::Minus; break;
    case TXlsxChartErrBarType::Plus: barType = TChartErrorBarBarType::Plus; break;
  }
  TChartErrorBarErrorType errorType = TChartErrorBarErrorType::Unset;
  switch (bars.ErrValType) {
    case TXlsxChartErrValType::Cust: errorType = TChartErrorBarErrorType::Custom; break;
    case TXlsxChartErrValType::FixedVal: errorType = TChartErrorBarErrorType::FixedValue; break;
    case TXlsxChartErrValType::Percentage: errorType = TChartErrorBarErrorType::Percentage; break;
    case TXlsxChartErrValType::StdDev: errorType = TChartErrorBarErrorType::StandardDeviation; break;
    case TXlsxChartErrValType::StdErr: errorType = TChartErrorBarErrorType::StandardError; break;
  }
  // Custom amounts are read with hidden cells, each with an orientation of
  // its own.
  auto amounts = [&](const std::unique_ptr<TXlsxChartNumDataSource>& source, plat::UString& formula,
                     std::vector<TCellValue>& values) {
    if (!source) return;
    // The formula text is set only when the source has a Ref. Otherwise the text stays empty,
    // while the values are still read.
    if (source->Ref) formula = FormulaText(source->Ref->Formula.get(), position, cells);
    bool downRows = false, emptyResult = false;
    values = NumSourceValues(*source, workbook, sheet, true, downRows, emptyResult, nullptr);
  };
  plat::UString plusFormula, minusFormula;
  std::vector<TCellValue> plusValues, minusValues;
  amounts(bars.Plus, plusFormula, plusValues);
  amounts(bars.Minus, minusFormula, minusValues);
  // Any direction other than Y is treated as X.
  const TChartErrorBarDirection direction =
      bars.ErrDir == TXlsxChartErrDir::Y ? TChartErrorBarDirection::Y : TChartErrorBarDirection::X;
  // The flag is inverted here: end caps are shown exactly when NoEndCap is false.
  return TChartErrorBars::Create(direction, barType, errorType, !bars.NoEndCap, bars.Val, std::move(line),
                                 std::move(plusFormula), std::move(minusFormula), std::move(plusValues),
                                 std::move(minusValues));
}

}  // namespace xlsx_chart_series_api

void TXlsxChartSerBaseWithAxis::FillChartSeries(IWorkbookApi* workbook, IFormulaCellList* cells,
                                                std::shared_ptr<IChartSeries>& series, int32_t chartGroupIndex,
                                                bool plotHidden, int32_t position, bool withOptions, bool withValues,
                                                bool withFormulas, int32_t sheet) {
  namespace api = xlsx_chart_series_api;
  // A fresh series is assigned before any evaluation. If an evaluation later throws, the caller
  // keeps the part that was already filled.
  series = TChartSeries::CreateIntf();
  // The orientation the name and the values set and the categories follow.
  bool downRows = true;

  // downRows starts true. The name's evaluation may change it, and the values and categories then
  // read the value it leaves.
  if (Tx) {
    const TXlsxChartFormulaRecord* formula = Tx->StrRef ? Tx->StrRef->Formula.get() : nullptr;
    // A referenced name gives its formula text. A literal name gives its stored text V as it is.
    if (withFormulas) series->SetTitleFormula(Tx->StrRef ? api::FormulaText(formula, position, cells) : Tx->V);
    if (withValues) {
      std::vector<TCellValue> values;
      std::vector<plat::UString> formats;
      if (Tx->StrRef) {
        bool emptyResult = false;
        values = api::LinkValues(formula, workbook, sheet, plotHidden, downRows, false, emptyResult, &formats);
      } else {
        // A literal name is a single string value, with no formats.
        values.push_back(TCellValue::FromString(Tx->V));
      }
      // An empty evaluation sets no title. Otherwise every value, together with its cell format,
      // is joined into one text.
      if (!values.empty())
        series->SetTitleValue(TCellValue::FromString(TChartAIRecord::JoinedNameText(values, formats, workbook)));
    }
  }

  if (Val) {
    // A source without Ref sets no values formula. A literal source with a Ref gets an empty
    // formula text.
    if (withFormulas && Val->Ref)
      series->SetValuesFormula(Val->IsRef ? api::FormulaText(Val->Ref->Formula.get(), position, cells)
                                          : plat::UString());
    if (withValues) {
      std::vector<plat::UString> formats;
      bool emptyResult = false;
      // emptyResult from the evaluation tells the series whether the reference produced no values.
      series->SetValues(api::NumSourceValues(*Val, workbook, sheet, plotHidden, downRows, emptyResult, &formats));
      series->SetValueFormats(std::move(formats));
      series->SetEmptyValues(emptyResult);
    }
  }

  if (Cat) {
    // StrRef, MultiLvlStrRef and NumRef count as references. StrLit and NumLit are literals read
    // from their caches below.
    const bool isRef = Cat->Kind == TAxDataSourceType::StrRef || Cat->Kind == TAxDataSourceType::MultiLvlStrRef ||
                       Cat->Kind == TAxDataSourceType::NumRef;
    if (withFormulas && Cat->Ref)
      series->SetCategoriesFormula(isRef ? api::FormulaText(Cat->Ref->Formula.get(), position, cells)
                                         : plat::UString());
    if (withValues) {
      std::vector<TCellValue> values;
      std::vector<plat::UString> formats;
      if (Cat->Ref && isRef) {
        bool emptyResult = false;
        // The categories are the only data passed to LinkValues with keepOrientation set to true.
        values = api::LinkValues(Cat->Ref->Formula.get(), workbook, sheet, plotHidden, downRows, true, emptyResult,
                                 &formats);
      } else if (Cat->Kind == TAxDataSourceType::StrLit) {
        // The cast picks the cache class that matches the literal kind. A Ref of another class, or
        // one without a cache, leaves the categories empty.
        if (const auto* ref = dynamic_cast<const TXlsxChartStrRef*>(Cat->Ref.get()); ref && ref->StrCache)
          ref->StrCache->ExpandValues(values);
      } else if (Cat->Kind == TAxDataSourceType::NumLit) {
        if (const auto* ref = dynamic_cast<const TXlsxChartNumRef*>(Cat->Ref.get()); ref && ref->NumCache)
          ref->NumCache->ExpandValues(true, formats, values);
      }
      // The categories and their formats are set even when they are empty.
      series->SetCategories(std::move(values));
      series->SetCategoryFormats(std::move(formats));
    }
  }

  series->SetChartGroup(chartGroupIndex);
  series->SetPlotOrder(static_cast<int32_t>(Order));
  series->SetSeriesIndex(static_cast<int32_t>(Idx));

  if (withOptions) {
    TSeriesOptionsList& options = *series->GetSeriesOptions();
    if (DPts) {
      // Every point gets the same smoothing, taken from the series kind through GetPointSmooth.
      const bool smooth = GetPointSmooth();
      for (const auto& point : DPts->Items) {
        // Index -1 is the whole series' key, and indexes past 32 bits have no key.
        if (point && point->Idx >= 0 && point->Idx < std::numeric_limits<int32_t>::max())
          options.SetOptions(static_cast<int32_t>(point->Idx), MakePointOptions(smooth, *point));
      }
    }
    // The series-wide options use key -1 and are set after the per-point options.
    options.SetOptions(-1, GetDefaultSeriesOptions());
  }

  // Error bars are filled whatever withOptions is set to.
  FillErrorBars(*series, workbook, position, cells, sheet);
}

void TXlsxChartSerBaseWithAxis::FillErrorBars(IChartSeries& /*series*/, IWorkbookApi* /*workbook*/,
                                              int32_t /*position*/, IFormulaCellList* /*cells*/, int32_t /*sheet*/) {}

void TXlsxChartSerBaseWithAxisAndErrBars::FillErrorBars(IChartSeries& series, IWorkbookApi* workbook,
                                                        int32_t position, IFormulaCellList* cells, int32_t sheet) {
  // The base version adds nothing. It is called so that any behaviour added to it later still runs
  // first.
  TXlsxChartSerBaseWithAxis::FillErrorBars(series, workbook, position, cells, sheet);
  for (const auto& bars : ErrBars) {
    // Null entries are skipped. Example: with entries [x, y], both sides are set. With [y1, y2],
    // SetErrorBarsY runs twice and y2 is the one kept.
    if (!bars) continue;
    std::unique_ptr<TChartErrorBars> made = xlsx_chart_series_api::MakeErrorBars(*bars, workbook, position, cells, sheet);
    if (made->Direction == TChartErrorBarDirection::Y)
      series.SetErrorBarsY(std::move(made));
    else
      series.SetErrorBarsX(std::move(made));
  }
}

// Option builders.

std::unique_ptr<TChartSeriesFillOptions> TXlsxChartSerBaseWithAxis::MakeFillOptions(const TChartSpPr& shapeProperties,
                                                                                    bool invertIfNegative) {
  if (!shapeProperties) return nullptr;
  // The fill is marked automatic when the shape properties have no Fill.
  return TChartSeriesFillOptions::Create(shapeProperties->Fill, shapeProperties->StyleRef, !shapeProperties->Fill,
                                         invertIfNegative);
}

std::unique_ptr<TChartSeriesLineOptions> TXlsxChartSerBaseWithAxis::MakeLineOptions(
    const TChartSpPr& shapeProperties) {
  if (!shapeProperties) return nullptr;
  // The line is marked automatic when the shape properties have no Line.
  return TChartSeriesLineOptions::Create(shapeProperties->Line, !shapeProperties->Line);
}

std::unique_ptr<TChartSeriesPieOptions> TXlsxChartSerBaseWithAxis::MakePieOptions(Nullable<int64_t> explosion) {
  if (!explosion.GetHasValue()) return nullptr;
  const int64_t value = explosion.GetValue();
  // Example: 25 gives 25, while -5 or 3000000000 give 0.
  const bool fits = value >= 0 && value <= std::numeric_limits<int32_t>::max();
  return std::make_unique<TChartSeriesPieOptions>(fits ? static_cast<int32_t>(value) : 0);
}

std::unique_ptr<TChartSeriesMarkerOptions> TXlsxChartSerBaseWithAxis::MakeMarkerOptions(
    const TXlsxChartMarker* marker) {
  if (marker == nullptr) return nullptr;
  const TShapeLineRef line = marker->SpPr ? marker->SpPr->Line : nullptr;
  const TShapeFillRef fill = marker->SpPr ? marker->SpPr->Fill : nullptr;
  int32_t twips = 0;
  // The marker size, in points, is multiplied by 20 to give twips: size 7 gives 140. A product
  // beyond 32 bits throws EOverflow rather than wrapping.
  if (__builtin_mul_overflow(marker->Size, 20, &twips)) throw plat::EOverflow(std::string_view("Integer overflow"));
  // The line counts as automatic when it is missing or has no style, and the fill likewise when it
  // is missing or has no fill style.
  return std::make_unique<TChartSeriesMarkerOptions>(
      TChartLineOptions::Create(line), fill ? fill->GetFillStyle() : nullptr,
      static_cast<TChartMarkerType>(marker->Symbol), !line || !line->GetLineStyle(), !fill || !fill->GetFillStyle(),
      marker->AutoSymbol, twips, TUISize::Create(0, 0));
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartSerBaseWithAxis::MakePointOptions(bool smooth,
                                                                                const TXlsxChartDPt& point) {
  // The narrowing of Idx relies on FillChartSeries passing only points from 0 below INT32_MAX.
  // Misc carries the series' smoothing and the point's own Bubble3D.
  return TChartSeriesOptions::CreateOwning(static_cast<int32_t>(point.Idx),
                                           MakeFillOptions(point.SpPr, point.InvertIfNegative),
                                           MakeLineOptions(point.SpPr), MakePieOptions(point.Explosion),
                                           MakeMarkerOptions(point.Marker.get()),
                                           std::make_unique<TChartSeriesMiscOptions>(smooth, point.Bubble3D, false),
                                           true);
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartSerBaseWithAxis::SeriesOptions(
    bool invertIfNegative, std::unique_ptr<TChartSeriesPieOptions> pie,
    std::unique_ptr<TChartSeriesMarkerOptions> marker, std::unique_ptr<TChartSeriesMiscOptions> misc) const {
  // Key -1 is the whole series. Fill and line always come from the series' own SpPr, and the
  // caller supplies the rest.
  return TChartSeriesOptions::CreateOwning(-1, MakeFillOptions(SpPr, invertIfNegative), MakeLineOptions(SpPr),
                                           std::move(pie), std::move(marker), std::move(misc), true);
}

// The series-wide formats of the eight kinds.

std::unique_ptr<TChartSeriesOptions> TXlsxChartAreaSer::GetDefaultSeriesOptions() const {
  // Area series have fill and line only, with no negative inversion.
  return SeriesOptions(false, nullptr, nullptr, nullptr);
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartLineSer::GetDefaultSeriesOptions() const {
  // Line and scatter series add their marker and their smoothing flag.
  return SeriesOptions(false, nullptr, MakeMarkerOptions(Marker.get()),
                       std::make_unique<TChartSeriesMiscOptions>(Smooth, false, false));
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartScatterSer::GetDefaultSeriesOptions() const {
  return SeriesOptions(false, nullptr, MakeMarkerOptions(Marker.get()),
                       std::make_unique<TChartSeriesMiscOptions>(Smooth, false, false));
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartRadarSer::GetDefaultSeriesOptions() const {
  // Radar series add a marker but no misc options, so they carry no smoothing flag.
  return SeriesOptions(false, nullptr, MakeMarkerOptions(Marker.get()), nullptr);
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartPieSer::GetDefaultSeriesOptions() const {
  // Explosion is a plain integer, so the nullable argument always holds a value. A pie series
  // therefore always gets pie options, with 0 when c:explosion was absent.
  return SeriesOptions(false, MakePieOptions(Explosion), nullptr, nullptr);
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartBarSer::GetDefaultSeriesOptions() const {
  // Bar series pass their InvertIfNegative flag to the series fill.
  return SeriesOptions(InvertIfNegative, nullptr, nullptr, nullptr);
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartSurfaceSer::GetDefaultSeriesOptions() const {
  return SeriesOptions(false, nullptr, nullptr, nullptr);
}

std::unique_ptr<TChartSeriesOptions> TXlsxChartBubbleSer::GetDefaultSeriesOptions() const {
  // Bubble series pass InvertIfNegative, and their misc options carry Bubble3D without smoothing.
  return SeriesOptions(InvertIfNegative, nullptr, nullptr,
                       std::make_unique<TChartSeriesMiscOptions>(false, Bubble3D, false));
}

}  // namespace dzv
