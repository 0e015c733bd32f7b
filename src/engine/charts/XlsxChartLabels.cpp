// The axes, titles and data labels of xlsx charts as the chart API hands
// them out, and the text routines they share: fonts, rotations, background
// modes, label colours, layouts and the values of label texts.

#include <algorithm>
#include <cmath>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/charts/ChartCoreRecords.h"
#include "engine/charts/XlsxChart.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartReading.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace xlsx_chart {

// The paragraph alignment of a title's first paragraph as a chart text's
// horizontal alignment; center without one.
THDzvAlignment TitleAlignment(const TXlsxChartTitle& title) {
  // A title with no text body, or with text holding no paragraphs, is centred, as is a first
  // paragraph that sets no alignment.
  if (!title.Tx || title.Tx->Rich.RichText.GetParagraphCount() == 0) return THDzvAlignment::Center;
  const Nullable<TDrawingAlignment>& alignment = title.Tx->Rich.RichText.GetParagraph(0).Properties.Alignment;
  if (alignment.IsNull()) return THDzvAlignment::Center;
  switch (alignment.GetValue()) {
    case TDrawingAlignment::Center: return THDzvAlignment::Center;
    case TDrawingAlignment::Right: return THDzvAlignment::Right;
    case TDrawingAlignment::Justified:
    // Both justified forms become Justify; left and any other drawing alignment fall to Left
    // below.
    case TDrawingAlignment::JustLow: return THDzvAlignment::Justify;
    case TDrawingAlignment::Distributed: return THDzvAlignment::Distributed;
    default: return THDzvAlignment::Left;
  }
}

// True whenever body properties are present and either set a rotation, even 0, or set a vertical
// mode, so an explicit 0 still counts as given rotation for an axis title.
bool GivesRotation(const TBodyPr& body) { return body.HasValue && (body.Rotation.has_value() || body.Vertical != 0); }

// BestFit is kept only for pie and doughnut groups; in any other group it becomes Default, as does
// any position not listed.
TDataLabelPosition PositionOf(TXlsxChartDLblPos position, bool pieGroup) {
  switch (position) {
    case TXlsxChartDLblPos::B: return TDataLabelPosition::Below;
    case TXlsxChartDLblPos::BestFit: return pieGroup ? TDataLabelPosition::BestFit : TDataLabelPosition::Default;
    case TXlsxChartDLblPos::Ctr: return TDataLabelPosition::Center;
    case TXlsxChartDLblPos::InBase: return TDataLabelPosition::InsideBase;
    case TXlsxChartDLblPos::InEnd: return TDataLabelPosition::InsideEnd;
    case TXlsxChartDLblPos::L: return TDataLabelPosition::Left;
    case TXlsxChartDLblPos::R: return TDataLabelPosition::Right;
    case TXlsxChartDLblPos::T: return TDataLabelPosition::Above;
    default: return TDataLabelPosition::Default;
  }
}

// Axes without a scaling element share one static default, so callers can read scaling fields
// without a null check; the reference stays valid for the program's life.
const TXlsxChartScaling& ScalingOf(const TXlsxChartAxis& axis) {
  static const TXlsxChartScaling kDefault;
  return axis.Scaling ? *axis.Scaling : kDefault;
}

}  // namespace xlsx_chart

using namespace xlsx_chart;

// ---- text routines ----

TDzvChartFont TXlsxChart::ReadFont(const TTxPr& textProperties, const TDzvChartFont& defaultFont) {
  // An empty default is replaced by the canonical empty font, so every fallback return below
  // yields the same empty value that callers test with IsEmpty.
  const TDzvChartFont fallback = defaultFont.IsEmpty() ? TDzvChartFont::Empty() : defaultFont;
  if (textProperties.RichText.IsEmpty()) return fallback;
  // The rich text is built against the default font so that runs inherit its settings; only the
  // first run's font is used for the whole text.
  const TRichString rich =
      textProperties.RichText.ToRichStringEx(Book().GetDrawingWorkbook(), nullptr, defaultFont.Font);
  if (rich.GetRunCount() == 0) return fallback;
  const TDzvFont font = rich.GetRun(0).Font;
  // A first run without a font name counts as no font given, and the default is returned instead.
  if (font.Name.empty()) return fallback;
  return TDzvChartFont::Create(1.0, font);
}

std::unique_ptr<TChartTextOptions> TXlsxChart::ReadTextOptions(const TTxPr& textProperties,
                                                               const TDzvChartFont& defaultFont) {
  // The text fill is set only when a font was found, taking that font's colour resolved through
  // the workbook; an empty font leaves the fill unset.
  auto options = std::make_unique<TChartTextOptions>();
  options->Font = ReadFont(textProperties, defaultFont);
  if (!options->Font.IsEmpty())
    options->SetTextFill(TChartFillOptions::CreateFromColor(options->Font.Font.Color.ToColor(&Book()), true));
  options->Rotation = ReadRotation(textProperties);
  return options;
}

int32_t TXlsxChart::ReadRotation(const TTxPr& textProperties) {
  // Empty text properties give rotation 0, the same as body properties that are absent.
  if (textProperties.IsEmpty()) return 0;
  return ReadRotation(textProperties.BodyPr);
}

int32_t TXlsxChart::ReadRotation(const TBodyPr& body) {
  if (!body.HasValue) return 0;
  // Any vertical mode gives the special value 255 regardless of the rotation angle.
  if (body.Vertical != 0) return 255;
  double angle = body.Rotation.value_or(0);
  // A missing rotation reads as 0; -1000 and NaN or infinite angles also give 0.
  if (angle == -1000 || !std::isfinite(angle)) return 0;
  // The angle is folded into -90..90 by one turn of 360, and anything still outside gives 0; for
  // example 270 becomes -90 and 180 becomes -180 then 180 again, so it gives 0.
  if (angle > 90) angle -= 360;
  if (angle < -90) angle += 360;
  if (angle < -90 || angle > 90) return 0;
  const int32_t rounded = static_cast<int32_t>(plat::Round(angle));
  // Positive angles map to 91..180 and negative ones to 1..90 with the sign dropped: 45 gives 135,
  // -30 gives 30 and -90 gives 90, while 0 gives 0.
  return angle > 0 ? 90 + rounded : -rounded;
}

TBackgroundMode TXlsxChart::ReadBackgroundMode(const TChartSpPr& shapeProperties) {
  // Missing shape properties or a missing fill leave the background transparent.
  if (!shapeProperties || !shapeProperties->Fill) return TBackgroundMode::Transparent;
  const TShapeFillRef& fill = shapeProperties->Fill;
  // The background is opaque only when the fill is present and its style is not a no-fill style.
  const bool visible = fill->GetHasFill() && std::dynamic_pointer_cast<INoFill>(fill->GetFillStyle()) == nullptr;
  return visible ? TBackgroundMode::Opaque : TBackgroundMode::Transparent;
}

TDrawingColor TXlsxChart::ReadLabelColor(const TTxPr& textProperties) {
  TDzvSpreadsheet& book = Book();
  // Without a first run that names a font, the label colour is theme colour 1 with no tint.
  TExcelColor color = TExcelColor::FromThemeNoTint(1);
  if (!textProperties.RichText.IsEmpty()) {
    const TRichString rich =
        textProperties.RichText.ToRichStringEx(book.GetDrawingWorkbook(), nullptr, DefaultLabelFont.Font);
    if (rich.GetRunCount() > 0 && !rich.GetRun(0).Font.Name.empty()) color = rich.GetRun(0).Font.Color;
  }
  return TDrawingColor::FromColor(color.ToColor(&book));
}

void TXlsxChart::ReadLayout(const TXlsxChartLayout* layout, IDataLabel& label) {
  // Label options are created on demand so the position can always be written below.
  if (label.GetLabelOptions() == nullptr) label.SetLabelOptions(std::make_unique<TDataLabelOptions>());
  const TXlsxChartManualLayout* manual = ManualLayoutOf(layout);
  // A manual layout moves the label only when both X and Y are set; a layout with only one of
  // them, or none, resets the position to Default.
  if (manual != nullptr && !manual->X.IsNull() && !manual->Y.IsNull()) {
    label.GetLabelOptions()->Position = TDataLabelPosition::Moved;
    label.SetLayout(RectangleOf(*manual, TChartLayoutMode::Automatic));
  } else {
    label.GetLabelOptions()->Position = TDataLabelPosition::Default;
  }
}

std::vector<TCellValue> TXlsxChart::ReadLabelValues(const TXlsxChartTx* tx, int32_t sheet, const TDzvChartFont& font) {
  // A string reference wins over rich text: its formula is evaluated as a link on the given sheet,
  // honouring the chart's hidden-data setting, and the direction and empty-result outputs are
  // discarded.
  if (tx != nullptr && tx->StrRef) {
    const TXlsxChartFormulaRecord* formula = tx->StrRef->Formula.get();
    // A reference without a parsed formula gives no values at all, unlike missing rich text, which
    // gives one empty value.
    if (formula == nullptr || !formula->Tokens) return {};
    bool downRows = false, emptyResult = false;
    return TChartAIRecord::EvaluateLink(formula->Tokens.get(), &Book(), sheet, PlotHiddenData, downRows, false,
                                        emptyResult, nullptr);
  }
  // Without text the result is a single empty cell value, so callers always get one entry for a
  // literal title or label.
  if (tx == nullptr || tx->Rich.RichText.IsEmpty()) return {TCellValue()};
  return {TCellValue::FromRichString(tx->Rich.RichText.ToRichStringEx(Book().GetDrawingWorkbook(), nullptr, font.Font))};
}

plat::UString TXlsxChart::ReadLabelFormula(const TXlsxChartTx* tx) {
  // An empty string is returned unless the text holds a string reference with parsed tokens.
  if (tx == nullptr || !tx->StrRef || !tx->StrRef->Formula || !tx->StrRef->Formula->Tokens) return {};
  std::unique_ptr<TCellList> holder;
  // The holder keeps alive any cell list that Cells creates for the formula text conversion, until
  // the text has been built.
  return GetFormulaText(*tx->StrRef->Formula->Tokens, 0, 0, 0, Cells(holder));
}

// ---- axes ----

TXlsxChartAxis& TXlsxChart::AxisOf(const TXlsxChartPlotArea& plotArea, int64_t id) {
  // Axes are matched by id in plot-area order; the first match wins, and no match raises core
  // error 181.
  for (int32_t i = 0; i < plotArea.Axes.Count(); ++i)
    if (TXlsxChartAxis* axis = plotArea.Axes.GetItem(i); axis != nullptr && axis->AxId == id) return *axis;
  DzvRaiseCoreError(181);
}

std::vector<TChartAxisRef> TXlsxChart::GetChartAxis() {
  std::vector<TChartAxisRef> result;
  TXlsxChartPlotArea* plotArea = PlotAreaRecord();
  if (plotArea == nullptr) return result;
  const int32_t sheet = SheetIndex();
  // One axis pair is produced per chart group that owns axes, in group order, so two groups
  // sharing axes yield two pairs.
  for (int32_t i = 0; i < plotArea->ChartGroups.Count(); ++i) {
    auto* group = dynamic_cast<TXlsxChartDefinitionWithAxis*>(plotArea->ChartGroups.GetItem(i));
    // Groups without axis ids, such as those that are not axis-bearing definitions, are skipped; a
    // group with just one id raises error 181.
    if (group == nullptr || group->AxIds.empty()) continue;
    if (group->AxIds.size() < 2) DzvRaiseCoreError(181);
    // The first id is read as the category-side axis and the second as the value-side axis.
    const TXlsxChartAxis& x = AxisOf(*plotArea, group->AxIds[0]);
    const TXlsxChartAxis& y = AxisOf(*plotArea, group->AxIds[1]);
    result.push_back(ReadAxisPair(x, y, GetAxisGroup(&group->AxIds), sheet));
  }
  return result;
}

TChartAxisRef TXlsxChart::ReadAxisPair(const TXlsxChartAxis& x, const TXlsxChartAxis& y, int32_t axisGroup,
                                       int32_t sheet) {
  // Each axis is read with the other as its crossing axis, since crossing settings are stored on
  // the axis being crossed.
  std::unique_ptr<TBaseAxis> category = ReadAxis(x, y, false, sheet);
  std::unique_ptr<TBaseAxis> value = ReadAxis(y, x, true, sheet);
  return TChartAxis::CreateIntf(axisGroup, std::move(category), std::move(value));
}

namespace xlsx_chart {

// The VALUERANGE bits of a value axis a crossed by o.
TValueAxisOptions ValueAxisFlags(const TXlsxChartValueAxis& a, const TXlsxChartAxis& o) {
  // Each bit is set when its part is automatic or on: 0 min unset, 1 max unset, 2 major unit
  // unset, 3 minor unit unset, 4 crossing at auto zero, 5 log scale, 6 reversed order, 7 crossing
  // at max. For example min and max given, both units unset and auto-zero crossing give 4+8+16 =
  // 28.
  const TXlsxChartScaling& scaling = ScalingOf(a);
  uint8_t bits = 0;
  if (scaling.Min.IsNull()) bits |= 1 << 0;
  if (scaling.Max.IsNull()) bits |= 1 << 1;
  if (a.MajorUnit.IsNull()) bits |= 1 << 2;
  if (a.MinorUnit.IsNull()) bits |= 1 << 3;
  if (o.Crosses == TXlsxChartCrosses::AutoZero) bits |= 1 << 4;
  if (scaling.LogBase != 0) bits |= 1 << 5;
  if (scaling.Orientation == TXlsxChartOrientation::MaxMin) bits |= 1 << 6;
  if (o.Crosses == TXlsxChartCrosses::Max) bits |= 1 << 7;
  return static_cast<TValueAxisOptions>(bits);
}

// The min and max bits of a category, date or series axis.
uint8_t BoundBits(const TXlsxChartScaling& scaling) {
  // Bit 0 marks an unset minimum and bit 1 an unset maximum; both unset gives 3.
  return static_cast<uint8_t>((scaling.Min.IsNull() ? 1 : 0) | (scaling.Max.IsNull() ? 2 : 0));
}

std::unique_ptr<TAxisRangeOptions> RangeOptions(const TXlsxChartAxis& a, const TXlsxChartAxis& v,
                                                int64_t labelSkip, int64_t markSkip) {
  // Tick marks sit between categories unless the crossing axis is a value axis whose cross-between
  // mode is MidCat.
  const auto* crossingValues = dynamic_cast<const TXlsxChartValueAxis*>(&v);
  const bool between =
      crossingValues == nullptr || crossingValues->CrossBetween != TXlsxChartCrossBetween::MidCat;
  // Skip counts below 1 become 1 and values past the 32-bit range are capped, so a skip of 0 gives
  // 1 and 5 stays 5.
  const auto frequency = [](int64_t skip) {
    return static_cast<int32_t>(std::clamp<int64_t>(skip, 1, std::numeric_limits<int32_t>::max()));
  };
  return TAxisRangeOptions::Create(frequency(labelSkip), frequency(markSkip), between,
                                   v.Crosses == TXlsxChartCrosses::Max,
                                   ScalingOf(a).Orientation == TXlsxChartOrientation::MaxMin);
}

TDateUnits UnitOf(const Nullable<TDateUnits>& unit) { return unit.IsNull() ? TDateUnits::Days : unit.GetValue(); }

}  // namespace xlsx_chart

std::unique_ptr<TBaseAxis> TXlsxChart::ReadAxis(const TXlsxChartAxis& a, const TXlsxChartAxis& o, bool valuePosition,
                                                int32_t sheet) {
  const auto* valueAxis = dynamic_cast<const TXlsxChartValueAxis*>(&a);
  const auto* categoryAxis = dynamic_cast<const TXlsxChartCategoryAxis*>(&a);
  const auto* dateAxis = dynamic_cast<const TXlsxChartDateAxis*>(&a);
  const auto* seriesAxis = dynamic_cast<const TXlsxChartSeriesAxis*>(&a);
  // In the value position only value or category axes are accepted; on the category side date and
  // series axes are accepted too, and anything else gives no axis.
  if (valuePosition ? (valueAxis == nullptr && categoryAxis == nullptr)
                    : (valueAxis == nullptr && categoryAxis == nullptr && dateAxis == nullptr && seriesAxis == nullptr))
    return nullptr;

  const TDataLabelRef title =
      ReadAxisTitle(a, valuePosition ? TLinkOption::ValueAxisTitle : TLinkOption::CategoryAxisTitle, sheet);
  // The tick mark and label position enums are cast directly, so their numbering must match the
  // chart API's.
  std::unique_ptr<TAxisTickOptions> ticks = TAxisTickOptions::Create(
      static_cast<TTickType>(a.MajorTickMark), static_cast<TTickType>(a.MinorTickMark),
      static_cast<TAxisLabelPosition>(a.TickLblPos), ReadBackgroundMode(a.SpPr), ReadLabelColor(a.TxPr),
      ReadRotation(a.TxPr));
  auto lines = std::make_unique<TAxisLineOptions>();
  lines->SetAxisLine(LineOf(a.SpPr));
  lines->SetMajorGridLines(LineOf(a.MajorGridlines));
  lines->SetMinorGridLines(LineOf(a.MinorGridlines));
  // A deleted axis is marked hidden.
  lines->AxisHidden = a.Delete;
  const TDzvChartFont font = ReadFont(a.TxPr, DefaultAxisFont);
  const TXlsxChartScaling& scaling = ScalingOf(a);
  // Bounds are truncated to integers for category-style axes; unset bounds become the default
  // value, and the flags record that they were unset.
  const int32_t min = TruncToInt(scaling.Min.GetValueOrDefault());
  const int32_t max = TruncToInt(scaling.Max.GetValueOrDefault());

  // A value axis keeps its bounds and units as doubles and crosses at the crossing axis's
  // CrossesAt value.
  if (valueAxis != nullptr)
    return std::make_unique<TValueAxis>(font, title, std::move(ticks), std::move(lines), a.NumFmt.FormatCode,
                                        scaling.Min.GetValueOrDefault(), scaling.Max.GetValueOrDefault(),
                                        valueAxis->MajorUnit.GetValueOrDefault(),
                                        valueAxis->MinorUnit.GetValueOrDefault(), o.CrossesAt,
                                        ValueAxisFlags(*valueAxis, o));
  if (categoryAxis != nullptr) {
    // A category axis always sets bits 2 and 3 beside the bound bits, marking both units as
    // automatic.
    const auto flags = static_cast<TCategoryAxisOptions>(BoundBits(scaling) | (1 << 2) | (1 << 3));
    return std::make_unique<TCategoryAxis>(
        font, title, std::move(ticks), std::move(lines), a.NumFmt.FormatCode, min, max,
        TruncToInt(static_cast<double>(categoryAxis->TickMarkSkip)), TDateUnits::Days, 0, TDateUnits::Days,
        TDateUnits::Days, TruncToInt(o.CrossesAt), flags,
        RangeOptions(a, o, categoryAxis->TickLblSkip, categoryAxis->TickMarkSkip));
  }
  if (dateAxis != nullptr) {
    // Date axis bits: 2 and 3 for units left at 0, 4 always, 5 for an unset base unit, 6 for
    // auto-zero crossing of this axis, 7 for the auto setting; unset time units default to days.
    // For example unset bounds, both units 0 and no base unit give 1+2+4+8+16+32 = 63.
    uint8_t bits = BoundBits(scaling);
    if (dateAxis->MajorUnit == 0) bits |= 1 << 2;
    if (dateAxis->MinorUnit == 0) bits |= 1 << 3;
    bits |= 1 << 4;
    if (dateAxis->BaseTimeUnit.IsNull()) bits |= 1 << 5;
    if (a.Crosses == TXlsxChartCrosses::AutoZero) bits |= 1 << 6;
    if (dateAxis->Auto) bits |= 1 << 7;
    return std::make_unique<TCategoryAxis>(
        font, title, std::move(ticks), std::move(lines), a.NumFmt.FormatCode, min, max,
        TruncToInt(dateAxis->MajorUnit), UnitOf(dateAxis->MajorTimeUnit), TruncToInt(dateAxis->MinorUnit),
        UnitOf(dateAxis->MinorTimeUnit), UnitOf(dateAxis->BaseTimeUnit), TruncToInt(o.CrossesAt),
        static_cast<TCategoryAxisOptions>(bits), RangeOptions(a, o, 1, 1));
  }
  // Any axis reaching here on the category side is a series axis; it has no units, takes its
  // crossing from its own CrossesAt and only the bound bits.
  return std::make_unique<TCategoryAxis>(font, title, std::move(ticks), std::move(lines), a.NumFmt.FormatCode, min,
                                         max, 0, TDateUnits::Days, 0, TDateUnits::Days, TDateUnits::Days,
                                         TruncToInt(a.CrossesAt), static_cast<TCategoryAxisOptions>(BoundBits(scaling)),
                                         RangeOptions(a, o, seriesAxis->TickLblSkip, seriesAxis->TickMarkSkip));
}

// ---- titles ----

std::unique_ptr<TChartTextOptions> TXlsxChart::ReadTitleTextOptions(const TXlsxChartTitle& title,
                                                                    const TDzvChartFont& defaultFont) {
  auto options = std::make_unique<TChartTextOptions>();
  // The title's text properties give the font, then the fill from that font's colour, as in
  // ReadTextOptions.
  options->Font = ReadFont(title.TxPr, defaultFont);
  if (!options->Font.IsEmpty())
    options->SetTextFill(TChartFillOptions::CreateFromColor(options->Font.Font.Color.ToColor(&Book()), true));
  options->BackgroundMode = ReadBackgroundMode(title.SpPr);
  options->HAlign = TitleAlignment(title);
  // Rotation from the title's rich-text body overrides that of its text properties, because it is
  // written last.
  if (title.TxPr.BodyPr.HasValue) options->Rotation = ReadRotation(title.TxPr.BodyPr);
  if (title.Tx && title.Tx->Rich.BodyPr.HasValue) options->Rotation = ReadRotation(title.Tx->Rich.BodyPr);
  return options;
}

TDataLabelRef TXlsxChart::ReadAxisTitle(const TXlsxChartAxis& axis, TLinkOption linkKind, int32_t sheet) {
  if (!axis.Title) return nullptr;
  const TXlsxChartTitle& title = *axis.Title;
  TDataLabelRef label = TDataLabel::CreateIntf();
  std::unique_ptr<TChartTextOptions> options = ReadTitleTextOptions(title, DefaultAxisTitleFont);
  // A title with no rotation of its own on a left or right axis is turned to 90, so it reads along
  // the axis; top and bottom axes keep their titles horizontal.
  const bool rotated = GivesRotation(title.TxPr.BodyPr) || (title.Tx && GivesRotation(title.Tx->Rich.BodyPr));
  if (!rotated && axis.AxPos != TXlsxChartAxisPos::T && axis.AxPos != TXlsxChartAxisPos::B) options->Rotation = 90;
  // The font used to build the text values falls back to the default axis title font when none was
  // read.
  const TDzvChartFont font = options->Font.IsEmpty() ? DefaultAxisTitleFont : options->Font;
  label->SetTextOptions(std::move(options));
  if (title.SpPr) label->SetFrame(FrameOf(title.SpPr));
  label->SetLinkKind(linkKind);
  label->SetLabelOptions(std::make_unique<TDataLabelOptions>());
  // Values and layout are read only with a positive sheet index; otherwise the label keeps just
  // its options, frame and link kind.
  if (sheet > 0) {
    label->SetTextValues(ReadLabelValues(title.Tx.get(), sheet, font));
    ReadLayout(title.Layout.get(), *label);
  }
  return label;
}

TDataLabelRef TXlsxChart::GetTitle() {
  // A label with the chart title link kind is always returned, even without a sheet or a title,
  // holding no text then.
  TDataLabelRef label = TDataLabel::CreateIntf();
  label->SetLinkKind(TLinkOption::ChartTitle);
  const int32_t sheet = SheetIndex();
  TXlsxChartChartRecord* chart = sheet > 0 ? ChartRecord() : nullptr;
  if (chart == nullptr || !chart->Title) return label;
  const TXlsxChartTitle& title = *chart->Title;
  std::unique_ptr<TChartTextOptions> options = ReadTitleTextOptions(title, DefaultTitleFont);
  const TDzvChartFont font = options->Font.IsEmpty() ? DefaultTitleFont : options->Font;
  label->SetTextOptions(std::move(options));
  label->SetTextValues(ReadLabelValues(title.Tx.get(), sheet, font));
  label->SetLinkedFormula(ReadLabelFormula(title.Tx.get()));
  auto labelOptions = std::make_unique<TDataLabelOptions>();
  // The title is marked deleted only when the chart explicitly sets auto-title-deleted.
  labelOptions->Deleted = chart->AutoTitleDeleted.GetValueOrDefault();
  label->SetLabelOptions(std::move(labelOptions));
  if (title.SpPr) label->SetFrame(FrameOf(title.SpPr));
  ReadLayout(title.Layout.get(), *label);
  return label;
}

// ---- data labels ----

void TXlsxChart::ApplySharedLabelProperties(const TXlsxChartDLblShared& shared, bool pieGroup, IDataLabel& label) {
  if (label.GetLabelOptions() == nullptr) label.SetLabelOptions(std::make_unique<TDataLabelOptions>());
  TDataLabelOptions& options = *label.GetLabelOptions();
  // A position of Moved, set by ReadLayout from a manual layout, is kept, so ReadLayout must run
  // before this method for the move to survive.
  if (options.Position != TDataLabelPosition::Moved) options.Position = PositionOf(shared.DLblPos, pieGroup);
  options.Separator = shared.Separator;
  // Each show flag left unset reads as off.
  options.ShowBubbleSize = shared.ShowBubbleSize.GetValueOrDefault();
  options.ShowCategoryName = shared.ShowCatName.GetValueOrDefault();
  options.ShowPercent = shared.ShowPercent.GetValueOrDefault();
  options.ShowValue = shared.ShowVal.GetValueOrDefault();
  options.ShowLegendKey = shared.ShowLegendKey.GetValueOrDefault();
  options.ShowSeriesName = shared.ShowSerName.GetValueOrDefault();
  label.SetNumberFormat(shared.NumFmt.FormatCode);
  if (shared.SpPr) label.SetFrame(FrameOf(shared.SpPr));
}

std::vector<TDataLabelRef> TXlsxChart::GetDataLabels() {
  // Without a positive sheet index the stored labels are returned instead of reading them from the
  // records.
  const int32_t sheet = SheetIndex();
  if (sheet <= 0) return labelsWithoutSheet_;
  return ReadDataLabels(sheet);
}

std::vector<TDataLabelRef> TXlsxChart::ReadDataLabels(int32_t sheet) {
  std::vector<TDataLabelRef> labels;
  TXlsxChartPlotArea* plotArea = PlotAreaRecord();
  if (plotArea == nullptr) return labels;
  // The series number counts every series in every group, including those skipped for having no
  // labels, so it matches the chart-wide series order.
  int32_t seriesNumber = -1;
  for (int32_t g = 0; g < plotArea->ChartGroups.Count(); ++g) {
    TXlsxChartDefinition* group = plotArea->ChartGroups.GetItem(g);
    if (group == nullptr) continue;
    const bool pieGroup =
        dynamic_cast<TXlsxPieChart*>(group) != nullptr || dynamic_cast<TXlsxDoughnutChart*>(group) != nullptr;
    for (int32_t s = 0; s < group->SeriesCount(); ++s) {
      ++seriesNumber;
      auto* series = dynamic_cast<TXlsxChartSerBaseWithAxis*>(group->GetSeries(s));
      // Series whose label list is absent or deleted produce no labels at all, not even the
      // series-wide one.
      if (series == nullptr || !series->DLbls || series->DLbls->Delete) continue;
      const TXlsxChartDLbls& list = *series->DLbls;

      // The series-wide label has point index -1 and automatic text, followed by one label per
      // point entry.
      TDataLabelRef whole = TDataLabel::CreateIntf();
      whole->SetSeriesIndex(seriesNumber);
      whole->SetLinkKind(TLinkOption::SeriesOrPoint);
      whole->SetPointIndex(-1);
      whole->SetTextOptions(ReadTextOptions(list.Group.Shared.TxPr, DefaultLabelFont));
      auto wholeOptions = std::make_unique<TDataLabelOptions>();
      wholeOptions->AutomaticText = true;
      whole->SetLabelOptions(std::move(wholeOptions));
      ApplySharedLabelProperties(list.Group.Shared, pieGroup, *whole);
      // Leader lines are shown unless the list explicitly turns them off.
      whole->SetShowLeaderLines(list.Group.ShowLeaderLines.IsNull() || list.Group.ShowLeaderLines.GetValue());
      if (list.Group.LeaderLines) whole->SetLeaderLines(LineOf(list.Group.LeaderLines));
      // Point labels inherit the series-wide font only when the series gives text properties;
      // otherwise they start from the default label font.
      const TDzvChartFont pointFont =
          list.Group.Shared.TxPr.RichText.IsEmpty() ? DefaultLabelFont : whole->GetTextOptions()->Font;
      labels.push_back(std::move(whole));

      for (int32_t k = 0; k < list.Labels.Count(); ++k) {
        const TXlsxChartDLbl* point = list.Labels.GetItem(k);
        if (point == nullptr) continue;
        TDataLabelRef label = TDataLabel::CreateIntf();
        label->SetSeriesIndex(seriesNumber);
        label->SetLinkKind(TLinkOption::SeriesOrPoint);
        if (sheet > 0) {
          label->SetTextOptions(ReadTextOptions(point->Group.Shared.TxPr, pointFont));
          const TDzvChartFont& font = label->GetTextOptions()->Font;
          const TXlsxChartTx* tx = point->Group.Tx.get();
          label->SetTextValues(ReadLabelValues(tx, sheet, font.IsEmpty() ? DefaultLabelFont : font));
          label->SetLinkedFormula(ReadLabelFormula(tx));
          // Point indexes are clamped into -1..2147483647 so they fit the 32-bit field.
          label->SetPointIndex(static_cast<int32_t>(std::clamp<int64_t>(point->Idx, -1, 0x7FFFFFFF)));
          auto options = std::make_unique<TDataLabelOptions>();
          options->Deleted = point->Delete;
          // Only a point with no text element of its own keeps automatic text.
          options->AutomaticText = tx == nullptr;
          label->SetLabelOptions(std::move(options));
          // Layout first, then shared properties, so a manually placed point label stays Moved.
          ReadLayout(point->Group.Layout.get(), *label);
          ApplySharedLabelProperties(point->Group.Shared, pieGroup, *label);
        }
        labels.push_back(std::move(label));
      }
    }
  }
  return labels;
}

}  // namespace dzv
