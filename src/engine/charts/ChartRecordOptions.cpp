// The records of an .xls chart read as the chart API's options: lines,
// fills, markers and frames of the formatting records, texts and legend
// entries, the series with their formats and error bars, and the plot area;
// and new or changed series written back as records.

#include <algorithm>
#include <new>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/ChartCoreRecords.h"
#include "engine/charts/ChartErrorBars.h"
#include "engine/charts/ChartFillOptions.h"
#include "engine/charts/ChartFrameOptions.h"
#include "engine/charts/ChartPlotArea.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/ChartSeriesOptions.h"
#include "engine/charts/ChartTextOptions.h"
#include "engine/charts/DataLabel.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawingrecords/EscherOPT.h"

namespace dzv {

namespace chart_record_options {

// An Escher OPT property id that the marker branch of DataFormatToOptions reads. When its value
// equals kPictureFillType, a marker with a picture fill becomes a Picture marker.
constexpr int32_t kFillTypeProperty = 0x0180;
constexpr int32_t kPictureFillType = 3;

// Converts a record's packed RGB value to a drawing color through the chart base record's helper.
// It is shared by line, marker and text colors.
TDrawingColor OpaqueColor(uint32_t rgb) { return TDrawingColor::FromColor(TChartBaseRecord::RgbToColor(rgb)); }

// Maps a line format pattern code to a dash style. Codes 1 to 4 have their own dashes, and any
// other code, including 0 and 5, gives solid. ToShapeLine handles 5 separately by turning the line
// off.
TLineDashing DashingOf(int32_t pattern) {
  switch (pattern) {
    case 1: return TLineDashing::LongDashGEL;
    case 2: return TLineDashing::DashSys;
    case 3: return TLineDashing::LongDashDotGEL;
    case 4: return TLineDashing::LongDashDotDotGEL;
    default: return TLineDashing::Solid;
  }
}

// Maps a line format weight code to the width given to the line style. The codes -1, 1 and 2 have
// their own widths, and 0 or any other code gets 12700, the same width the marker border uses.
int32_t WidthOf(int32_t weight) {
  switch (weight) {
    case -1: return 3175;
    case 1: return 25400;
    case 2: return 38100;
    default: return 12700;
  }
}

// Both tests use dynamic_pointer_cast, so a null style gives false for each.
bool IsNoFill(const TFillStyleRef& style) { return std::dynamic_pointer_cast<INoFill>(style) != nullptr; }
bool IsPictureFill(const TFillStyleRef& style) { return std::dynamic_pointer_cast<IBlipFill>(style) != nullptr; }

// A line option with the parsed line: it has the line unless its style
// fills with nothing.
std::shared_ptr<IShapeLine> ParsedLine(const std::shared_ptr<IShapeLine>& line) {
  // The line must not be null, because it is dereferenced here. Every caller passes a GetLine
  // result only after a null check.
  const TLineStyleRef style = line->GetLineStyle();
  // A null style still counts as having a line. Only a style whose fill is a no-fill turns the
  // line off.
  const bool hasLine = !(style && IsNoFill(style->GetFill()));
  return TShapeLine::CreateIntf(hasLine, style);
}

// Returns the child at the index cast to T. It returns null when the record has no children or the
// child is of another type. The index is not range-checked here, so callers keep it below Count().
template <typename T>
T* Child(const TChartBaseRecord& record, int32_t index) {
  return record.Children ? dynamic_cast<T*>(record.Children->GetItem(index)) : nullptr;
}

// Collects every AI child in list order. The result is empty when the record has no children.
std::vector<TChartAIRecord*> LinksOf(const TChartBaseRecord& record) {
  std::vector<TChartAIRecord*> links;
  if (!record.Children) return links;
  for (int32_t i = 0; i < record.Children->Count(); ++i)
    if (auto* ai = Child<TChartAIRecord>(record, i)) links.push_back(ai);
  return links;
}

}  // namespace chart_record_options

using namespace chart_record_options;

// ---- formatting records ----

std::shared_ptr<IShapeLine> TChartLineFormatRecord::ToShapeLine() const {
  // Color, width and dashing all come from the record.
  const TLineStyleRef style = TLineStyle::CreateIntfDashed(TSolidFill::CreateIntf(OpaqueColor(GetRgb())),
                                                           WidthOf(GetWeight()), DashingOf(GetPattern()));
  // Only pattern 5 switches the line off. Its dashing has already fallen back to solid in
  // DashingOf.
  return TShapeLine::CreateIntf(GetPattern() != 5, style);
}

std::unique_ptr<TChartLineOptions> TChartLineFormatRecord::ToLineOptions() const {
  return TChartLineOptions::Create(ToShapeLine());
}

std::unique_ptr<TChartSeriesLineOptions> TChartLineFormatRecord::ToSeriesLineOptions() const {
  // The series variant also carries the record's automatic flag alongside the same shape line.
  return TChartSeriesLineOptions::Create(ToShapeLine(), IsAutomatic());
}

std::unique_ptr<TChartFillOptions> TChartAreaFormatRecord::ToFillOptions() const {
  // Only the foreground color is carried. The second argument is false only when the pattern is 0.
  return TChartFillOptions::CreateFromColor(RgbToColor(GetForeColor()), GetPattern() != 0);
}

std::unique_ptr<TChartSeriesFillOptions> TChartAreaFormatRecord::ToSeriesFillOptions() const {
  // Same color and pattern rule as ToFillOptions, plus the record's automatic and
  // invert-if-negative flags.
  return TChartSeriesFillOptions::CreateFromColor(RgbToColor(GetForeColor()), GetPattern() != 0, IsAutomatic(),
                                                  InvertIfNegative());
}

std::unique_ptr<TChartLineOptions> TChartMarkerFormatRecord::GetBorder() const {
  // The border always uses the foreground color, the default width 12700 and solid dashing.
  // ToMarkerOptions decides whether the border exists at all.
  const TLineStyleRef style =
      TLineStyle::CreateIntfDashed(TSolidFill::CreateIntf(OpaqueColor(GetForeColor())), 12700, TLineDashing::Solid);
  return TChartLineOptions::Create(TShapeLine::CreateIntf(true, style));
}

std::unique_ptr<TChartSeriesMarkerOptions> TChartMarkerFormatRecord::ToMarkerOptions() const {
  // The fill is a no-fill when NoInterior is set, else a solid fill with the back color. The
  // border is a switched-off line with no style when NoBorder is set. The single IsAutomatic flag
  // is passed for all three automatic arguments, and the marker kind code is cast straight to the
  // enum.
  std::shared_ptr<IFillStyle> fill;
  if (NoInterior())
    fill = TNoFill::CreateIntf();
  else
    fill = TSolidFill::CreateIntf(OpaqueColor(GetBackColor()));
  std::unique_ptr<TChartLineOptions> border =
      NoBorder() ? TChartLineOptions::Create(TShapeLine::CreateIntf(false, nullptr)) : GetBorder();
  return std::make_unique<TChartSeriesMarkerOptions>(std::move(border), std::move(fill),
                                                     static_cast<TChartMarkerType>(GetMarkerKind()), IsAutomatic(),
                                                     IsAutomatic(), IsAutomatic(), GetSize(), TUISize{});
}

std::shared_ptr<IShapeFill> TChartGelFrameRecord::FillOf(const TEscherOPTRecord& table, IWorkbookApi* workbook) {
  // Both gel frame readers, ToFrameOptions and DataFormatToOptions, go through here, so a table's
  // fill is read the same way in both.
  return table.GetFill(workbook, true, true);
}

std::shared_ptr<IChartFrameOptions> TChartFrameRecord::ToFrameOptions(IWorkbookApi* workbook,
                                                                      bool defaultHasLine) const {
  // The frame starts with null line and fill, and a record without children returns it unchanged.
  // Children are applied in list order, so a later line or fill record overwrites an earlier one.
  auto frame = std::make_shared<TChartFrameOptions>(nullptr, nullptr, false);
  if (!Children) return frame;
  for (int32_t i = 0; i < Children->Count(); ++i) {
    if (const auto* props = Child<TChartShapePropsStreamRecord>(*this, i)) {
      // A shape-properties record without a parsed line falls back to a style-less line whose on
      // state is defaultHasLine. The plot area and data label callers pass false.
      if (const std::shared_ptr<IShapeLine> line = props->GetLine())
        frame->SetLine(TChartLineOptions::Create(ParsedLine(line)));
      else
        frame->SetLine(TChartLineOptions::Create(TShapeLine::CreateIntf(defaultHasLine, nullptr)));
      const std::shared_ptr<IShapeFill> fill = props->GetFill();
      // A missing fill clears any fill set by an earlier record. A picture fill is skipped and
      // leaves the previous fill in place.
      if (fill == nullptr) {
        frame->SetFill(nullptr);
      } else if (!IsPictureFill(fill->GetFillStyle())) {
        std::shared_ptr<IShapeFill> copy = fill->CloneIntf();
        // The has-fill flag is set false only when the style is a no-fill.
        copy->SetHasFill(!IsNoFill(copy->GetFillStyle()));
        frame->SetFill(TChartFillOptions::Create(std::move(copy)));
      }
      // Set for any shape-properties child, even one that carried neither a line nor a fill.
      frame->SetUsesShapeProperties(true);
    } else if (const auto* line = Child<TChartLineFormatRecord>(*this, i)) {
      frame->SetLine(line->ToLineOptions());
    } else if (const auto* area = Child<TChartAreaFormatRecord>(*this, i)) {
      frame->SetFill(area->ToFillOptions());
      frame->SetInvertIfNegative(area->InvertIfNegative());
    } else if (Child<TChartGelFrameRecord>(*this, i) != nullptr) {
      // ReadOPT takes the index by reference. Copying it back into i lets the loop continue from
      // wherever ReadOPT left it.
      int32_t index = i;
      const std::unique_ptr<TEscherOPTRecord> table = TChartGelFrameRecord::ReadOPT(*Children, index);
      frame->SetFill(TChartFillOptions::Create(TChartGelFrameRecord::FillOf(*table, workbook)));
      i = index;
    }
  }
  return frame;
}

std::shared_ptr<IChartPlotArea> TChartAxisParentRecord::ToPlotArea(IWorkbookApi* workbook,
                                                                   const TChartPlotAreaPosition& position,
                                                                   bool hasLayoutRecord) const {
  if (!Children) return nullptr;
  // Searching from the end finds the last plot area record, and the return inside the loop stops
  // there.
  for (int32_t i = Children->Count() - 1; i >= 0; --i) {
    if (Child<TChartPlotAreaRecord>(*this, i) == nullptr) continue;
    // The frame must be the very next child. Past the end of the list, or with any other record
    // there, the result is null.
    const auto* frame = i + 1 < Children->Count() ? Child<TChartFrameRecord>(*this, i + 1) : nullptr;
    if (frame == nullptr) return nullptr;
    // The legacy flag is the negation of hasLayoutRecord. The frame falls back to no line when its
    // shape properties carry none.
    return TChartPlotArea::CreateIntf(frame->ToFrameOptions(workbook, false), position, !hasLayoutRecord);
  }
  return nullptr;
}

// ---- texts and legend entries ----

TDzvFont TChartFontXRecord::GetFont(IWorkbookApi* workbook, int32_t index) {
  // Without a workbook the default font is returned.
  if (workbook == nullptr) return TDzvFont::Default();
  try {
    // A negative index is clamped to 0, so index -3 reads font 0.
    return workbook->GetFont(index < 0 ? 0 : index);
  } catch (const std::bad_alloc&) {
    // bad_alloc is rethrown, while any other standard exception falls back to font 0. That
    // fallback call can itself throw.
    throw;
  } catch (const std::exception&) {
    return workbook->GetFont(0);
  }
}

std::unique_ptr<TChartTextOptions> TChartTextRecord::ToTextOptions() const {
  auto options = std::make_unique<TChartTextOptions>();
  // Horizontal codes 2 and 3 give center and right, 4 gives the enum value 5, and any other code,
  // including 1, gives left.
  switch (GetHAlign()) {
    case 2: options->HAlign = THDzvAlignment::Center; break;
    case 3: options->HAlign = THDzvAlignment::Right; break;
    case 4: options->HAlign = static_cast<THDzvAlignment>(5); break;
    default: options->HAlign = THDzvAlignment::Left; break;
  }
  // Vertical codes 2, 3 and 4 give center, bottom and justify, and any other code gives top.
  switch (GetVAlign()) {
    case 2: options->VAlign = TVDzvAlignment::Center; break;
    case 3: options->VAlign = TVDzvAlignment::Bottom; break;
    case 4: options->VAlign = TVDzvAlignment::Justify; break;
    default: options->VAlign = TVDzvAlignment::Top; break;
  }
  // The background mode is cast straight from the record. The text fill is always on, with the
  // record's color.
  options->BackgroundMode = static_cast<TBackgroundMode>(GetBackgroundMode());
  options->SetTextFill(TChartFillOptions::CreateFromColor(RgbToColor(GetRgb()), true));
  options->Rotation = GetRotation();
  return options;
}

std::unique_ptr<TChartTextOptions> TChartTextRecord::ToTextOptions(TXlsChartLabelPosition& position,
                                                                   TNullableChartRelativeRectangle& layout,
                                                                   bool& automaticLayout) const {
  std::unique_ptr<TChartTextOptions> options = ToTextOptions();
  // The out-parameters are reset first. A caller that reuses them never keeps an old layout or
  // automatic flag when no layout record matches.
  layout = TNullableChartRelativeRectangle();
  automaticLayout = false;
  // Position comes from the last POS child if there is one, else from an absolute position built
  // from the record's own X and Y.
  if (const auto* pos = dynamic_cast<const TChartPosRecord*>(LastChartChild(*this, kChartPosId)))
    position = pos->GetLabelPosition();
  else
    position = TXlsChartLabelPosition{TChartLabelPositionMode::Absolute, GetX(), GetY()};
  if (const TChartCrtLayout12Record* crtLayout = FindLayout()) {
    // A layout record is used only when it matches that position. The third argument is true when
    // the label position code is 10. A matching automatic layout sets automaticLayout and leaves
    // the layout null.
    if (crtLayout->MatchesPosition(position.X, position.Y, GetLabelPositionCode() == 10)) {
      if (crtLayout->IsAutomatic())
        automaticLayout = true;
      else
        layout = crtLayout->GetPosition();
    }
  }
  return options;
}

void TChartTextRecord::ApplyLabelFlags(IDataLabel& label) const {
  // Each call installs fresh options, replacing any the label had. The category name shows when
  // either 0x800 or 0x4000 is set. Example: flags 0x1005 give automatic color, show value and show
  // percent, with everything else off.
  const int32_t flags = GetFlags();
  auto options = std::make_unique<TDataLabelOptions>();
  options->AutomaticColor = (flags & 0x1) != 0;
  options->ShowLegendKey = (flags & 0x2) != 0;
  options->ShowValue = (flags & 0x4) != 0;
  options->AutomaticText = (flags & 0x10) != 0;
  options->Deleted = (flags & 0x40) != 0;
  options->ShowCategoryName = (flags & 0x4000) != 0 || (flags & 0x800) != 0;
  options->ShowPercent = (flags & 0x1000) != 0;
  options->ShowBubbleSize = (flags & 0x2000) != 0;
  // The label position code is cast straight to the enum.
  options->Position = static_cast<TDataLabelPosition>(GetLabelPositionCode());
  label.SetLabelOptions(std::move(options));
}

std::shared_ptr<IDataLabel> TChartTextRecord::ToDataLabel(IWorkbookApi* workbook, IFormulaCellList* cells,
                                                          bool plotHidden, bool wantValues, bool wantFormula,
                                                          int32_t sheet) const {
  // The label is built in stages: text, position and layout from the record; then flags; then
  // children in order, which can override those flags; then rich runs once every child is read.
  TDataLabelRef label = TDataLabel::CreateIntf();
  TXlsChartLabelPosition position;
  TNullableChartRelativeRectangle layout;
  bool automaticLayout = false;
  label->SetTextOptions(ToTextOptions(position, layout, automaticLayout));
  label->SetLabelPosition(position);
  label->SetLayout(layout);
  ApplyLabelFlags(*label);
  // A matching automatic layout overrides the position decoded from the flags.
  if (automaticLayout) label->GetLabelOptions()->Position = TDataLabelPosition::Default;
  TRTFRunArray runs;
  bool hasRuns = false;
  for (int32_t i = 0; Children && i < Children->Count(); ++i) {
    TBaseRecord* item = Children->GetItem(i);
    TDataLabelOptions& options = *label->GetLabelOptions();
    // An extended-contents child replaces the value, series name, category, percent and
    // bubble-size flags from the text record, and sets the separator.
    if (auto* contents = dynamic_cast<TChartDataLabExtContentsRecord*>(item)) {
      options.ShowValue = contents->ShowValue();
      options.ShowSeriesName = contents->ShowSeriesName();
      options.ShowCategoryName = contents->ShowCategoryName();
      options.ShowPercent = contents->ShowPercent();
      options.ShowBubbleSize = contents->ShowBubbleSize();
      options.Separator = contents->GetSeparator();
    } else if (auto* font = dynamic_cast<TChartFontXRecord*>(item)) {
      // A font child's index goes through GetFont, so a bad index reads font 0 and a null workbook
      // gives the default font.
      label->GetTextOptions()->Font =
          TDzvChartFont::Create(1.0, TChartFontXRecord::GetFont(workbook, font->GetFontIndex()));
    } else if (auto* link = dynamic_cast<TChartObjectLinkRecord*>(item)) {
      label->SetLinkKind(static_cast<TLinkOption>(link->GetLinkObject()));
      label->SetSeriesIndex(link->GetLinkVar1());
      label->SetPointIndex(link->GetLinkVar2());
    } else if (auto* frame = dynamic_cast<TChartFrameRecord*>(item)) {
      label->SetFrame(frame->ToFrameOptions(workbook, false));
    } else if (auto* alruns = dynamic_cast<TChartALRunsRecord*>(item)) {
      runs = alruns->GetRuns(workbook);
      hasRuns = true;
    } else if (auto* ai = dynamic_cast<TChartAIRecord*>(item)) {
      // Only kind 0 links supply the label formula and text. Values are fetched only when wanted
      // and when the text is not automatic, as set by the flags.
      if (ai->GetKind() == 0) {
        if (wantFormula) label->SetLinkedFormula(ai->GetDefinitionText(cells));
        if (wantValues && !options.AutomaticText)
          label->SetTextValues(ai->GetValues(workbook, plotHidden, sheet, nullptr));
      }
      // Any AI child with at least 6 data bytes and an unlinked format sets the number format.
      // This happens only when the workbook is a TDzvSpreadsheet.
      if (ai->DataSize() >= 6 && ai->IsUnlinkedFormat())
        if (auto* book = dynamic_cast<TDzvSpreadsheet*>(workbook))
          label->SetNumberFormat(book->Model().Globals->Formats.GetFormatString(ai->GetNumberFormatIndex()));
    }
  }
  // Runs apply only when a runs child was seen, values were loaded and the text is not automatic.
  // Each value must be a string, or the invalid-file error is raised, and every string gets the
  // same run array.
  if (hasRuns && !label->GetTextValues().empty() && !label->GetLabelOptions()->AutomaticText) {
    std::vector<TCellValue> rich;
    for (const TCellValue& value : label->GetTextValues()) {
      if (!value.IsString()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      rich.push_back(TCellValue::FromRichString(TRichString::CreateWithRuns(value.GetAsString(), runs)));
    }
    label->SetTextValues(std::move(rich));
  }
  return label;
}

TRTFRunArray TChartALRunsRecord::GetRuns(IWorkbookApi* workbook) const {
  TRTFRunArray runs;
  // Each run's font index goes through GetFont, so a negative index reads font 0 and a null
  // workbook gives the default font.
  const int32_t count = GetRunCount();
  for (int32_t k = 0; k < count; ++k)
    runs.push_back(TRTFRun::Create(GetRunStart(k), TChartFontXRecord::GetFont(workbook, GetRunFont(k))));
  return runs;
}

std::unique_ptr<TChartTextOptions> TChartTextRecord::ToTextOptionsWithFont(IWorkbookApi* workbook) const {
  std::unique_ptr<TChartTextOptions> options = ToTextOptions();
  if (!Children) return options;
  // All children are scanned, so the last font child sets the font. A record without children
  // keeps the options ToTextOptions built.
  for (int32_t i = 0; i < Children->Count(); ++i)
    if (const auto* font = Child<TChartFontXRecord>(*this, i))
      options->Font = TDzvChartFont::Create(1.0, TChartFontXRecord::GetFont(workbook, font->GetFontIndex()));
  return options;
}

std::unique_ptr<TLegendEntryOptions> TChartLegendXnRecord::ToLegendEntry(IWorkbookApi* workbook) const {
  std::unique_ptr<TChartTextOptions> text;
  // Text options are read only when HasLabel is set and a text child exists. Otherwise text stays
  // null and only the deleted flag is carried.
  if (HasLabel())
    if (const auto* label = dynamic_cast<const TChartTextRecord*>(LastChartChild(*this, kChartTextId)))
      text = label->ToTextOptionsWithFont(workbook);
  return std::make_unique<TLegendEntryOptions>(IsDeleted(), std::move(text));
}

// ---- series ----

int32_t TChartSeriesRecord::GetParentIndex() const {
  const TxBaseRecord* parent = LastChartChild(*this, kChartSerParentId);
  // The result is the stored value minus one, so a stored 1 gives 0. With no parent record the
  // result is -1, the same as a stored 0.
  return parent ? parent->GetUInt16(0) - 1 : -1;
}

std::unique_ptr<TChartSeriesOptions> TChartSeriesRecord::DataFormatToOptions(IWorkbookApi* workbook,
                                                                             const TChartDataFormatRecord* dataFormat) {
  // A null format gives null. Otherwise the options start with only the point index, and children
  // are applied in order, so a later record of one kind overwrites an earlier one.
  if (dataFormat == nullptr) return nullptr;
  auto options = TChartSeriesOptions::CreateOwning(dataFormat->GetPointIndex(), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, false);
  if (!dataFormat->Children) return options;
  const TChartRecordList& children = *dataFormat->Children;
  std::unique_ptr<TEscherOPTRecord> table;
  for (int32_t i = 0; i < children.Count(); ++i) {
    TBaseRecord* item = children.GetItem(i);
    // A marker type token only adjusts a marker already set by an earlier marker format record.
    // Before such a record it does nothing.
    if (auto* token = dynamic_cast<TChartCrtMlFrtRecord*>(item)) {
      if (TChartSeriesMarkerOptions* marker = options->GetMarker())
        marker->MarkerType = static_cast<TChartMarkerType>(
            TChartCrtMlFrtRecord::GetMarkerType(*token, static_cast<int32_t>(marker->MarkerType)));
    } else if (auto* props = dynamic_cast<TChartShapePropsStreamRecord*>(item)) {
      // Context 0 updates the series line and fill, and context 1 the marker border and fill. Any
      // other context changes nothing, not even UsesShapeProperties.
      if (props->GetObjectContext() == 0) {
        // The automatic-fill flag is applied to the current fill before a new fill may replace it.
        if (TChartSeriesFillOptions* fill = options->GetFill()) fill->AutomaticFill = props->IsAutomaticFill();
        if (const std::shared_ptr<IShapeLine> line = props->GetLine())
          options->SetLine(TChartSeriesLineOptions::Create(ParsedLine(line), props->IsAutomaticLine()));
        else
          options->SetLine(TChartSeriesLineOptions::Create(TShapeLine::CreateIntf(true, nullptr), true));
        const std::shared_ptr<IShapeFill> fill = props->GetFill();
        // A null fill or a picture fill leaves the current fill as it is.
        if (fill && !IsPictureFill(fill->GetFillStyle())) {
          std::shared_ptr<IShapeFill> copy = fill->CloneIntf();
          copy->SetHasFill(!IsNoFill(copy->GetFillStyle()));
          // The invert flag of an earlier area format fill is carried into the replacement.
          // Without an earlier fill it is false.
          const bool invert = options->GetFill() ? options->GetFill()->InvertIfNegative : false;
          options->SetFill(TChartSeriesFillOptions::Create(std::move(copy), nullptr, props->IsAutomaticFill(), invert));
        }
        options->UsesShapeProperties = true;
      } else if (props->GetObjectContext() == 1) {
        if (TChartSeriesMarkerOptions* marker = options->GetMarker()) {
          marker->AutomaticBorder = props->IsAutomaticLine();
          marker->AutomaticFill = props->IsAutomaticFill();
          if (const std::shared_ptr<IShapeLine> line = props->GetLine())
            marker->SetBorder(TChartLineOptions::Create(TShapeLine::CreateIntf(true, line->GetLineStyle())));
          if (const std::shared_ptr<IShapeFill> fill = props->GetFill())
            if (fill->GetFillStyle()) marker->Fill = fill->GetFillStyle();
        }
        options->UsesShapeProperties = true;
      }
    } else if (auto* line = dynamic_cast<TChartLineFormatRecord*>(item)) {
      options->SetLine(line->ToSeriesLineOptions());
    } else if (auto* marker = dynamic_cast<TChartMarkerFormatRecord*>(item)) {
      std::unique_ptr<TChartSeriesMarkerOptions> made = marker->ToMarkerOptions();
      // Only a gel frame earlier in the list counts, because table is set when the loop reaches
      // that record. A non-picture fill from the table is ignored here.
      if (table) {
        const std::shared_ptr<IShapeFill> fill = TChartGelFrameRecord::FillOf(*table, workbook);
        if (fill && IsPictureFill(fill->GetFillStyle())) {
          made->Fill = fill->GetFillStyle();
          made->AutomaticFill = false;
          // The marker type becomes Picture only when the table's fill type property equals
          // kPictureFillType. Otherwise the marker keeps its kind and only gets the picture fill.
          if (table->GetInt(kFillTypeProperty, 0) == kPictureFillType) made->MarkerType = TChartMarkerType::Picture;
        }
      }
      options->SetMarker(std::move(made));
    } else if (auto* area = dynamic_cast<TChartAreaFormatRecord*>(item)) {
      options->SetFill(area->ToSeriesFillOptions());
    } else if (auto* pie = dynamic_cast<TChartPieFormatRecord*>(item)) {
      options->SetPie(std::make_unique<TChartSeriesPieOptions>(pie->GetExplosion()));
    } else if (auto* format = dynamic_cast<TChartSerFmtRecord*>(item)) {
      options->SetMisc(std::make_unique<TChartSeriesMiscOptions>(format->IsSmoothed(), format->Is3DBubbles(),
                                                                format->HasShadow()));
    } else if (dynamic_cast<TChartGelFrameRecord*>(item) != nullptr) {
      int32_t index = i;
      // The table read here is kept for later marker format records. As in ToFrameOptions, ReadOPT
      // may move the index, and the loop continues from it.
      table = TChartGelFrameRecord::ReadOPT(children, index);
      i = index;
      // The gel fill is stored with automatic and invert both false, replacing any earlier area
      // fill and its invert flag.
      options->SetFill(TChartSeriesFillOptions::Create(TChartGelFrameRecord::FillOf(*table, workbook), nullptr, false,
                                                       false));
    }
  }
  return options;
}

std::shared_ptr<IChartSeries> TChartSeriesRecord::ToChartSeries(const TChartSeriesRecord& record,
                                                                IWorkbookApi* workbook, IFormulaCellList* cells,
                                                                bool plotHidden, bool wantOptions, bool wantValues,
                                                                bool wantFormulas, int32_t sheet) {
  // Data formats give plot order, series index and per-point options. Legend entries and the chart
  // group are copied, and AI links give the title, values and categories. Auxiliary series are
  // folded into error bars last.
  TChartSeriesRef series = TChartSeries::CreateIntf();
  bool downRows = true;
  if (record.Children) {
    for (int32_t i = 0; i < record.Children->Count(); ++i) {
      TBaseRecord* item = record.Children->GetItem(i);
      if (auto* format = dynamic_cast<TChartDataFormatRecord*>(item)) {
        // Only the series-wide data format, point index -1, sets plot order and series index.
        // Every data format, per-point ones included, still adds options when wanted.
        if (format->GetPointIndex() == -1) {
          series->SetPlotOrder(format->GetPlotOrder());
          series->SetSeriesIndex(format->GetSeriesIndex());
        }
        if (wantOptions) series->GetSeriesOptions()->Add(DataFormatToOptions(workbook, format));
      } else if (auto* legend = dynamic_cast<TChartLegendXnRecord*>(item)) {
        if (wantOptions) series->GetLegendOptions()->SetEntry(legend->GetEntryIndex(), legend->ToLegendEntry(workbook));
      } else if (auto* plain = dynamic_cast<TxBaseRecord*>(item); plain && plain->Id == kChartSerToCrtId) {
        series->SetChartGroup(plain->GetUInt16(0));
      } else if (auto* ai = dynamic_cast<TChartAIRecord*>(item)) {
        // empty is reset for each AI record. Only the values link passes it on to the series.
        bool empty = false;
        // Kind 1 gives the values, 2 the categories and 0 the title. Any other kind is ignored.
        switch (ai->GetKind()) {
          case 1: {
            if (wantFormulas) series->SetValuesFormula(ai->GetDefinitionText(cells));
            if (wantValues) {
              std::vector<plat::UString> formats;
              series->SetValues(ai->GetValuesEx(workbook, plotHidden, sheet, downRows, true, empty, &formats));
              series->SetValueFormats(std::move(formats));
              series->SetEmptyValues(empty);
            }
            break;
          }
          case 2: {
            if (wantFormulas) series->SetCategoriesFormula(ai->GetDefinitionText(cells));
            if (wantValues) {
              std::vector<plat::UString> formats;
              series->SetCategories(ai->GetValuesEx(workbook, plotHidden, sheet, downRows, false, empty, &formats));
              series->SetCategoryFormats(std::move(formats));
            }
            break;
          }
          case 0: {
            if (wantFormulas) series->SetTitleFormula(ai->GetDefinitionText(cells));
            if (wantValues) {
              std::vector<plat::UString> formats;
              const std::vector<TCellValue> values = ai->GetValues(workbook, plotHidden, sheet, &formats);
              // The title is set only when the link yields values. They are joined with their
              // formats into one string.
              if (!values.empty())
                series->SetTitleValue(TCellValue::FromString(TChartAIRecord::JoinedNameText(values, formats, workbook)));
            }
            break;
          }
          default: break;
        }
      }
    }
  }
  if (!record.AuxiliarySeries().empty()) record.ChildSeriesToErrorBars(*series, workbook, cells, plotHidden, sheet);
  return series;
}

int32_t TChartSeriesRecord::MergeBarType(bool hasExisting, int32_t existing, bool plus, bool minus) {
  // The bar's own type is 2 for plus and 3 for minus, with plus winning when both are set, else 0.
  const int32_t own = plus ? 2 : minus ? 3 : 0;
  // With no existing bars, or an existing type of 0, the own type is used.
  if (!hasExisting || existing == 0) return own;
  // Minus on top of 2, or plus on top of 3, gives 1. Any other case keeps the existing type.
  // Example: existing 2 with a minus bar gives 1; existing 2 with another plus bar stays 2.
  if ((existing == 2 && minus) || (existing == 3 && plus)) return 1;
  return existing;
}

void TChartSeriesRecord::ChildSeriesToErrorBars(IChartSeries& series, IWorkbookApi* workbook,
                                                IFormulaCellList* cells, bool plotHidden, int32_t sheet) const {
  // Each auxiliary series adds at most one error bar. Its line and linked text come from children
  // before the error bar record, and the break at that record ignores anything after it.
  for (TChartSeriesRecord* child : AuxiliarySeries()) {
    if (!child->Children) continue;
    std::unique_ptr<TChartLineOptions> line;
    plat::UString text;
    std::vector<TCellValue> values;
    for (int32_t i = 0; i < child->Children->Count(); ++i) {
      TBaseRecord* item = child->Children->GetItem(i);
      if (auto* format = dynamic_cast<TChartDataFormatRecord*>(item)) {
        if (auto* lineFormat = dynamic_cast<TChartLineFormatRecord*>(LastChartChild(*format, kChartLineFormatId)))
          line = lineFormat->ToLineOptions();
        // A context 0 shape-properties line overrides the line format record of the same data
        // format.
        if (format->Children)
          for (int32_t k = 0; k < format->Children->Count(); ++k)
            if (auto* props = dynamic_cast<TChartShapePropsStreamRecord*>(format->Children->GetItem(k)))
              if (props->GetObjectContext() == 0 && props->GetLine())
                line = TChartLineOptions::Create(props->GetLine());
      } else if (auto* ai = dynamic_cast<TChartAIRecord*>(item); ai && ai->GetReferenceType() == 2) {
        text = ai->GetDefinitionText(cells);
        if (!text.empty()) values = ai->GetValues(workbook, plotHidden, sheet, nullptr);
      } else if (auto* bar = dynamic_cast<TChartSerAuxErrBarRecord*>(item)) {
        const bool isX = bar->IsXBar();
        TChartErrorBars* existing = isX ? series.GetErrorBarsX() : series.GetErrorBarsY();
        const int32_t barType = MergeBarType(existing != nullptr,
                                             existing ? static_cast<int32_t>(existing->BarType) : 0, bar->IsPlus(),
                                             bar->IsMinus());
        // An existing bar's line replaces the one gathered from this child. Its formulas and
        // values are kept for the side this record does not set, so a plus child and a minus child
        // merge into one bar per direction.
        if (existing != nullptr && existing->GetLine() != nullptr) line = existing->TakeLine();
        plat::UString plusFormula = existing ? existing->PlusFormula : plat::UString();
        plat::UString minusFormula = existing ? existing->MinusFormula : plat::UString();
        std::vector<TCellValue> plusValues = existing ? existing->PlusValues : std::vector<TCellValue>{};
        std::vector<TCellValue> minusValues = existing ? existing->MinusValues : std::vector<TCellValue>{};
        // A record flagged both plus and minus stores its text and values only on the plus side.
        if (bar->IsPlus()) {
          plusFormula = text;
          plusValues = values;
        } else if (bar->IsMinus()) {
          minusFormula = text;
          minusValues = values;
        }
        // The error type is the record's source code cast straight to the enum. The new object
        // replaces any existing bars in that direction.
        std::unique_ptr<TChartErrorBars> made = TChartErrorBars::Create(
            isX ? TChartErrorBarDirection::X : TChartErrorBarDirection::Y,
            static_cast<TChartErrorBarBarType>(barType), static_cast<TChartErrorBarErrorType>(bar->GetSource()),
            bar->HasEndCaps(), bar->GetValue(), std::move(line), std::move(plusFormula), std::move(minusFormula),
            std::move(plusValues), std::move(minusValues));
        if (isX)
          series.SetErrorBarsX(std::move(made));
        else
          series.SetErrorBarsY(std::move(made));
        break;
      }
    }
  }
}

std::unique_ptr<TChartSeriesRecord> TChartSeriesRecord::CreateSeriesRecord(IWorkbookApi* workbook,
                                                                           const IChartSeries& series, int32_t sheet,
                                                                           bool plotHidden, TChartCache& cache) {
  // Children are written in this order: begin, title, values and categories links with the series
  // formulas, a data format, an optional chart group record, then end. The header fields are
  // filled afterwards from the linked values.
  auto record = std::make_unique<TChartSeriesRecord>(kChartSeriesId, plat::TBytes(12, 0));
  record->SetChildren(TChartRecordList::CreateWithCache(cache));
  TChartRecordList& children = *record->Children;
  children.Add(std::make_unique<TBeginRecord>(kChartBeginId, plat::TBytes{}));
  children.Add(TChartAIRecord::CreateNew(workbook, 0, series.GetTitleFormula(), true, 0, &cache));
  TChartAIRecord* values = nullptr;
  TChartAIRecord* categories = nullptr;
  {
    std::unique_ptr<TChartAIRecord> link = TChartAIRecord::CreateNew(workbook, 1, series.GetValuesFormula(), true, 0, &cache);
    // Raw pointers are kept before ownership moves into the list, so the linked values can still
    // be read once every child is added.
    values = link.get();
    children.Add(std::move(link));
  }
  {
    std::unique_ptr<TChartAIRecord> link =
        TChartAIRecord::CreateNew(workbook, 2, series.GetCategoriesFormula(), true, 0, &cache);
    categories = link.get();
    children.Add(std::move(link));
  }
  plat::TBytes format(8, 0);
  format[0] = 0xFF;
  format[1] = 0xFF;
  // Plot order and series index are stored low byte first at offsets 2 and 4. Bits above 16 are
  // dropped.
  format[2] = static_cast<uint8_t>(series.GetPlotOrder());
  format[3] = static_cast<uint8_t>(series.GetPlotOrder() >> 8);
  format[4] = static_cast<uint8_t>(series.GetSeriesIndex());
  format[5] = static_cast<uint8_t>(series.GetSeriesIndex() >> 8);
  auto dataFormat = std::make_unique<TChartDataFormatRecord>(kChartDataFormatId, std::move(format));
  dataFormat->SetChildren(TChartRecordList::CreateWithCache(cache));
  dataFormat->Children->Add(std::make_unique<TBeginRecord>(kChartBeginId, plat::TBytes{}));
  dataFormat->Children->Add(std::make_unique<TEndRecord>(kChartEndId, plat::TBytes{}));
  children.Add(std::move(dataFormat));
  // A chart group record is written only for groups 1 to 0xFFFE. Without it, ToChartSeries never
  // calls SetChartGroup for this series.
  if (series.GetChartGroup() > 0 && series.GetChartGroup() < 0xFFFF) {
    plat::TBytes group{static_cast<uint8_t>(series.GetChartGroup()), static_cast<uint8_t>(series.GetChartGroup() >> 8)};
    children.Add(std::make_unique<TxChartBaseRecord>(kChartSerToCrtId, std::move(group)));
  }
  children.Add(std::make_unique<TEndRecord>(kChartEndId, plat::TBytes{}));

  const std::vector<TCellValue> categoryValues = categories->GetValues(workbook, plotHidden, sheet, nullptr);
  const std::vector<TCellValue> valueValues = values->GetValues(workbook, plotHidden, sheet, nullptr);
  // Every category must be a number for the first field to be 1. An empty category list gives 3.
  const bool numbers = !categoryValues.empty() && std::all_of(categoryValues.begin(), categoryValues.end(),
                                                              [](const TCellValue& v) { return v.IsNumber(); });
  record->SetUInt16(0, numbers ? 1 : 3);
  record->SetUInt16(2, 1);
  // Counts are clamped at 0xFFFF before narrowing, so 70000 categories store 65535 rather than
  // wrapping.
  record->SetUInt16(4, static_cast<uint16_t>(std::min<size_t>(categoryValues.size(), 0xFFFF)));
  record->SetUInt16(6, static_cast<uint16_t>(std::min<size_t>(valueValues.size(), 0xFFFF)));
  record->SetUInt16(8, 1);
  return record;
}

void TChartSeriesRecord::SetSeriesFormulas(TChartSeriesRecord& record, IWorkbookApi* workbook,
                                           const IChartSeries& series, TChartCache& cache) {
  // A record without children first gets a begin and end pair, so the inserts below have an end
  // record to go before.
  if (!record.Children) {
    record.SetChildren(TChartRecordList::CreateWithCache(cache));
    record.Children->Add(std::make_unique<TBeginRecord>(kChartBeginId, plat::TBytes{}));
    record.Children->Add(std::make_unique<TEndRecord>(kChartEndId, plat::TBytes{}));
  }
  TChartRecordList& children = *record.Children;
  auto formulaOf = [&](int32_t kind) {
    return kind == 0 ? series.GetTitleFormula() : kind == 1 ? series.GetValuesFormula() : series.GetCategoriesFormula();
  };
  bool seen[3] = {false, false, false};
  // Every link of kinds 0 to 2 is rewritten, duplicates included, and seen records that the kind
  // exists. Links of other kinds are left as they are.
  for (int32_t i = children.Count() - 1; i >= 0; --i) {
    TBaseRecord* item = children.GetItem(i);
    // The chart group is written only into records with at least two data bytes and is cut to 16
    // bits. Unlike CreateSeriesRecord, no chart group record is added when it is missing.
    if (auto* plain = dynamic_cast<TxBaseRecord*>(item); plain && plain->Id == kChartSerToCrtId && plain->DataSize() >= 2) {
      plain->SetUInt16(0, static_cast<uint16_t>(series.GetChartGroup()));
    } else if (auto* ai = dynamic_cast<TChartAIRecord*>(item); ai && ai->GetKind() >= 0 && ai->GetKind() <= 2) {
      ai->SetDefinition(workbook, formulaOf(ai->GetKind()), true, 0, &cache);
      seen[ai->GetKind()] = true;
    }
  }
  for (int32_t kind = 0; kind <= 2; ++kind) {
    if (seen[kind]) continue;
    // The end record is searched again for each kind because every insert before it shifts its
    // index. Missing kinds go in order 0, 1, 2 just before the last end, or at the list's end when
    // there is no end record.
    int32_t end = children.Count();
    for (int32_t i = children.Count() - 1; i >= 0; --i)
      if (auto* r = dynamic_cast<TxBaseRecord*>(children.GetItem(i)); r && r->Id == kChartEndId) {
        end = i;
        break;
      }
    children.Insert(end, TChartAIRecord::CreateNew(workbook, kind, formulaOf(kind), true, 0, &cache));
  }
}

}  // namespace dzv
