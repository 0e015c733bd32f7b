/*
 * Reads a BIFF8 chart by walking the record tree under the chart section's CHART record, and lets
 * callers query and edit it. The constructor makes one pass over the top-level records. That pass
 * fills the title, the free data labels, the default fonts, the background, the plot growth and
 * the plotting switches, and the base class then completes the fonts it left empty. Every other
 * query walks the tree again each time, except the plot area, which is cached after its first
 * computation. Among sibling records, the later one usually wins. Deleting a legend or a series
 * edits the chart definition in place. The Install and Uninstall functions register and clear the
 * factory that builds this object for Xls charts.
 */
#include "engine/charts/XlsChart.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "engine/api/ChartObjects.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartRecords.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/DrawingRichString.h"
#include "engine/drawing/ShapeFill.h"
#include "engine/drawing/ShapeLine.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace dzv {

namespace xls_chart {

// The body a record needs for the fields the chart object reads; a shorter
// one makes the file invalid (xls message 4).
int32_t XlsMinimumBody(int32_t id) {
  // Ids not listed return 0, so any body size passes for them. A PLOTGROWTH record with a 6-byte
  // body is below the 8 bytes required and raises.
  switch (id) {
    case kChartCrtLayout12AId: return 66;
    case kChartAxisParentId: return 18;
    case kChartShtPropsId: return 3;
    case kChartPlotGrowthId: return 8;
    case kChartChartFormatId: return 20;
    case kChartBarId:
    case kChartPieId:
    case kChartScatterId: return 6;
    case kChart3DId: return 14;
    case kChartTickId: return 30;
    case kChartValueRangeId: return 42;
    case kChartCatSerRangeId: return 8;
    case kChartAxcExtId: return 18;
    case kChartLineFormatId:
    case kChartAreaFormatId: return 12;
    case kChartPosId: return 20;
    case kChartLegendId: return 20;
    case kChartStartBlockId:
    case kChartEndBlockId: return 6;
    case kChartAreaId:
    case kChartLineId:
    case kChartDefaultTextId:
    case kChartDropBarId:
    case kChartChartLineId:
    case kChartAxisId:
    case kChartAxisLineFormatId:
    case kChartFontXId:
    case kChartIFmtId:
    case kChartAttachedLabelId: return 2;
    default: return 0;
  }
}

// The record as class T, its body checked; null for a record of another
// class.
template <typename T>
T* XlsAs(TBaseRecord* record) {
  // A null record or a record of another class gives null without any check. Only a record of
  // class T has its body length checked, so even a probe in an if-else chain can raise for a short
  // body.
  T* typed = dynamic_cast<T*>(record);
  if (typed != nullptr && typed->DataSize() < XlsMinimumBody(typed->Id)) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  return typed;
}

// A record with no children list counts as having zero children.
int32_t XlsChildCount(const TChartBaseRecord& record) { return record.Children ? record.Children->Count() : 0; }
TBaseRecord* XlsChildAt(const TChartBaseRecord& record, int32_t index) {
  // Any index out of range, including -1 or one past the end, gives null. Callers can therefore
  // look at the previous or next sibling without bounds checks, because XlsAs on null also gives
  // null.
  return index >= 0 && index < XlsChildCount(record) ? record.Children->GetItem(index) : nullptr;
}

// The children of class T, in order.
template <typename T>
std::vector<T*> XlsChildrenOf(const TChartBaseRecord& record) {
  // Every child of class T has its body checked, even when the caller only uses one of them.
  std::vector<T*> out;
  for (int32_t i = 0; i < XlsChildCount(record); ++i)
    if (T* typed = XlsAs<T>(XlsChildAt(record, i))) out.push_back(typed);
  return out;
}

template <typename T>
T* XlsLastChildOf(const TChartBaseRecord& record) {
  // Scans backwards, so the last child of class T is returned. Records after it that are of
  // another class are cast but not checked.
  for (int32_t i = XlsChildCount(record) - 1; i >= 0; --i)
    if (T* typed = XlsAs<T>(XlsChildAt(record, i))) return typed;
  return nullptr;
}

// The parsed DrawingML line of a shape property record, as line options.
std::unique_ptr<TChartLineOptions> ShapeLineOf(const TChartShapePropsStreamRecord& props) {
  // Null when the record carries no line, so callers can tell "no line" apart from an empty one.
  std::shared_ptr<IShapeLine> line = props.GetLine();
  return line ? TChartLineOptions::Create(std::move(line)) : nullptr;
}

// The line and fill of a record's formatting children (LINEFORMAT,
// AREAFORMAT, shape properties), as a frame.
TChartFrameOptionsRef FrameOfChildren(const TChartBaseRecord& record) {
  // Starts with neither line nor fill, and children are applied in order. A later record therefore
  // overrides an earlier part: a LINEFORMAT followed by shape properties that carry a line ends
  // with the shape line. Shape properties without a line keep the earlier one.
  TChartFrameOptionsRef frame = TChartFrameOptions::CreateIntf(nullptr, nullptr, false);
  for (int32_t i = 0; i < XlsChildCount(record); ++i) {
    TBaseRecord* item = XlsChildAt(record, i);
    if (auto* line = XlsAs<TChartLineFormatRecord>(item)) {
      frame->SetLine(line->ToLineOptions());
    } else if (auto* area = XlsAs<TChartAreaFormatRecord>(item)) {
      frame->SetFill(area->ToFillOptions());
      frame->SetInvertIfNegative(area->InvertIfNegative());
    } else if (auto* props = XlsAs<TChartShapePropsStreamRecord>(item)) {
      if (auto line = ShapeLineOf(*props)) frame->SetLine(std::move(line));
      if (std::shared_ptr<IShapeFill> fill = props->GetFill()) frame->SetFill(TChartFillOptions::Create(fill));
      frame->SetUsesShapeProperties(true);
    }
  }
  return frame;
}

// Values outside 0..2 fall back to Days.
TDateUnits DateUnitsOf(int32_t value) { return value >= 0 && value <= 2 ? static_cast<TDateUnits>(value) : TDateUnits::Days; }

// What an ATTACHEDLABEL shows, as label options.
void ApplyAttachedLabel(const TxBaseRecord& attached, IDataLabel& label) {
  // Flags come from the first 16-bit field. Bit 0x4 turns on both percent and category name. Flags
  // 0x41 give value and series name only.
  const int32_t flags = attached.GetUInt16(0);
  auto options = std::make_unique<TDataLabelOptions>();
  options->ShowValue = (flags & 0x1) != 0;
  options->ShowPercent = (flags & 0x2) != 0 || (flags & 0x4) != 0;
  options->ShowCategoryName = (flags & 0x4) != 0 || (flags & 0x10) != 0;
  options->ShowBubbleSize = (flags & 0x20) != 0;
  options->ShowSeriesName = (flags & 0x40) != 0;
  label.SetLabelOptions(std::move(options));
}

// The cells of the cached series values in column series go; the columns
// after it move left by one.
void DropSeriesColumn(TChartCellList& cells, int32_t series) {
  // Rows that are null are skipped. After the deletion, every cell from the position Find gave
  // onward has its column lowered by one. For a row with cells in columns 0, 1 and 2, dropping
  // series 1 removes the middle cell and the last one becomes column 1.
  for (int32_t r = 0; r < cells.Count(); ++r) {
    TBaseRowColRecordList* row = cells.GetRow(r);
    if (row == nullptr) continue;
    int32_t index = 0;
    if (row->Find(series, index)) row->Delete(index);
    for (int32_t i = index; i < row->Count(); ++i) row->DecrementCol(i);
  }
}

// Applies Inc to the shape's anchor, when it has one, and recursively to each child (1-based, null
// children skipped).
void IncAnchors(TShapeProperties& properties) {
  if (properties.ClientAnchor.IsNotNull()) properties.ClientAnchor = properties.ClientAnchor.Inc();
  for (int32_t i = 1; i <= properties.GetChildCount(); ++i)
    if (const TShapePropertiesRef& child = properties.GetChild(i)) IncAnchors(*child);
}

// The factory that InstallXlsChartObjects registers for Xls charts.
std::shared_ptr<IExcelChart> MakeXlsChart(const TChartObjectRequest& request) { return TXlsChart::Create(request); }

}  // namespace xls_chart

using namespace xls_chart;

// ReadChart must run first so that the fonts it found are kept. CompleteDefaultFonts(false) then
// fills only the empty ones, using the BIFF8 rules.
TXlsChart::TXlsChart(const TChartObjectRequest& request) : TXlsBaseChart(request) {
  ReadChart();
  CompleteDefaultFonts(false);
}

std::shared_ptr<IExcelChart> TXlsChart::Create(const TChartObjectRequest& request) {
  return std::make_shared<TXlsChart>(request);
}

// Null when the chart section is gone, or when its ChartDef is not a TChartDef.
TChartDef* TXlsChart::Definition() const {
  TDzvChart* chart = FindChart();
  return chart != nullptr ? dynamic_cast<TChartDef*>(chart->ChartDef.get()) : nullptr;
}

// Null when no definition can be reached.
TChartChartRecord* TXlsChart::ChartRecord() const {
  TChartDef* definition = Definition();
  return definition != nullptr ? definition->ChartRecord : nullptr;
}

// ---- reading at construction ----

void TXlsChart::ReadChart() {
  // Without a chart record nothing is read, and the defaults stay as they are.
  TChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) return;
  TDzvSpreadsheet& book = Book();
  // Zero or less when the sheet is gone. TEXT records are then skipped, because labels are
  // resolved against the sheet.
  const int32_t sheet = SheetIndex();
  // The holder keeps the empty cell table alive for as long as cells is used in this method.
  std::unique_ptr<TCellList> holder;
  IFormulaCellList* cells = Cells(holder);
  // These remember the last CHARTFORMAT of the first AXISPARENT whose last CHARTFORMAT holds a
  // PIE. Only labels that come after that AXISPARENT in record order get leader lines.
  TChartChartFormatRecord* rememberedFormat = nullptr;
  TChartPieRecord* rememberedPie = nullptr;
  for (int32_t i = 0; i < XlsChildCount(*chart); ++i) {
    TBaseRecord* item = XlsChildAt(*chart, i);
    if (auto* layout = XlsAs<TChartCrtLayout12ARecord>(item)) {
      HasPlotLayout = true;
      PlotLayoutAuto = layout->IsAutomatic();
    } else if (auto* defaultText = XlsAs<TChartDefaultTextRecord>(item)) {
      // A DEFAULTTEXT applies to the TEXT record right after it, and the font comes from that
      // TEXT's last FONTX child.
      auto* text = XlsAs<TChartTextRecord>(XlsChildAt(*chart, i + 1));
      auto* fontX = text != nullptr ? XlsLastChildOf<TChartFontXRecord>(*text) : nullptr;
      if (fontX == nullptr) continue;
      // The scale is the one in force when this record is reached. A PLOTGROWTH placed later in
      // the list does not rescale fonts already read, which then use 1.0.
      const TDzvChartFont font =
          TDzvChartFont::Create(FontScale(), TChartFontXRecord::GetFont(&book, fontX->GetFontIndex()));
      // Text id 0 sets the label font, 2 the default font and 3 the axis font. Any other id is
      // dropped.
      switch (defaultText->GetTextId()) {
        case 0: DefaultLabelFont = font; break;
        case 2: DefaultFont = font; break;
        case 3: DefaultAxisFont = font; break;
        default: break;
      }
    } else if (auto* text = XlsAs<TChartTextRecord>(item)) {
      // A TEXT right after a DEFAULTTEXT was already consumed as a default font. When i is 0,
      // XlsChildAt(-1) gives null, so the first record is not skipped on this account.
      if (XlsAs<TChartDefaultTextRecord>(XlsChildAt(*chart, i - 1)) != nullptr || sheet <= 0) continue;
      // PlotHiddenData is whatever SHTPROPS set earlier in the list, or false if it has not
      // appeared yet.
      TDataLabelRef label = text->ToDataLabel(&book, cells, PlotHiddenData, true, true, sheet);
      // Only labels with an explicit font receive the growth scale.
      if (TChartTextOptions* options = label->GetTextOptions(); options && !options->Font.IsEmpty())
        options->Font.Scale = FontScale();
      // Title labels go to Title instead of DataLabels, and a later title replaces an earlier one.
      if (label->GetLinkKind() == TLinkOption::ChartTitle) {
        Title = label;
        continue;
      }
      if (label->GetPointIndex() == -1 && rememberedFormat != nullptr && rememberedPie != nullptr) {
        label->SetShowLeaderLines(rememberedPie->ShowsLeaderLines());
        if (label->GetShowLeaderLines()) {
          std::unique_ptr<TChartLineOptions> line;
          // The leader line is the format's last LINEFORMAT, overridden by any shape properties in
          // object context 2 (the last such one wins). When neither exists, the label gets a null
          // line.
          if (auto* format = XlsLastChildOf<TChartLineFormatRecord>(*rememberedFormat)) line = format->ToLineOptions();
          for (TChartShapePropsStreamRecord* props : XlsChildrenOf<TChartShapePropsStreamRecord>(*rememberedFormat))
            if (props->GetObjectContext() == 2) line = ShapeLineOf(*props);
          label->SetLeaderLines(std::move(line));
        }
      }
      DataLabels.push_back(std::move(label));
    } else if (auto* frame = XlsAs<TChartFrameRecord>(item)) {
      // The last FRAME record sets the background.
      Background = frame->ToFrameOptions(&book, false);
    } else if (auto* axisParent = XlsAs<TChartAxisParentRecord>(item)) {
      // Once a pie has been remembered, later AXISPARENT records no longer change the remembered
      // format.
      if (rememberedPie == nullptr) {
        rememberedFormat = XlsLastChildOf<TChartChartFormatRecord>(*axisParent);
        rememberedPie = rememberedFormat != nullptr ? XlsLastChildOf<TChartPieRecord>(*rememberedFormat) : nullptr;
      }
    } else if (auto* properties = XlsAs<TChartShtPropsRecord>(item)) {
      PlotEmptyCells = properties->GetEmptyCellsMode();
      PlotHiddenData = properties->PlotsHiddenCells();
      PlotAreaNotAlwaysAuto = properties->PlotAreaNotAlwaysAutomatic();
    } else if (auto* growth = XlsAs<TChartPlotGrowthRecord>(item)) {
      PlotGrowthX = growth->GetDxGrowth();
      PlotGrowthY = growth->GetDyGrowth();
    }
  }
  // Raises core error 2 if the section was lost meanwhile. The section's own record list, rather
  // than the CHART tree, is searched next.
  TDzvChart& section = CheckChart();
  // Each CRTMLFRT record gets the current style as its fallback, so the last record that yields a
  // style wins.
  for (int32_t i = 0; i < section.ChartRecords.Count(); ++i)
    if (auto* record = dynamic_cast<TxBaseRecord*>(section.ChartRecords.GetItem(i)); record && record->Id == kChartCrtMlFrtId)
      ChartStyle = TChartCrtMlFrtRecord::GetChartStyle(*record, ChartStyle);
  // Definition() is non-null here because ChartRecord() was non-null. Seeding the count lets
  // series index checks still work after the sheet is gone.
  KnownSeriesCount = Definition()->GetChartCache().Series.Count();
}

// ---- chart groups ----

TChartOptionsRef TXlsChart::ReadChartGroup(const TChartBaseRecord& axisParent, const TChartBaseRecord& chartFormat) {
  // The chart type is the last TChartFormatBaseRecord under the CHARTFORMAT.
  TBaseRecord* chartType = nullptr;
  for (int32_t i = 0; i < XlsChildCount(chartFormat); ++i)
    if (auto* type = XlsAs<TChartFormatBaseRecord>(XlsChildAt(chartFormat, i))) chartType = type;
  if (chartType == nullptr) return TUnknownChartOptions::CreateIntf();

  TDzvSpreadsheet& book = Book();
  const int32_t sheet = SheetIndex();
  TChartDataFormatRecord* dataFormat = nullptr;
  TChartAttachedLabelRecord* attached = nullptr;
  // Index 0 is drop lines, 1 high-low lines and 2 series lines. Each is filled from a CHARTLINE
  // whose first 16-bit field is the index.
  std::unique_ptr<TChartLineOptions> lines[3];  // drop, high-low, series lines
  TDataLabelRef defaultLabel;
  std::vector<TChartDropBarRecord*> dropBars;
  for (int32_t i = 0; i < XlsChildCount(chartFormat); ++i) {
    TBaseRecord* item = XlsChildAt(chartFormat, i);
    // The last DATAFORMAT and the last ATTACHEDLABEL win.
    if (auto* format = XlsAs<TChartDataFormatRecord>(item)) {
      dataFormat = format;
    } else if (auto* label = XlsAs<TChartAttachedLabelRecord>(item)) {
      attached = label;
    } else if (auto* chartLine = XlsAs<TChartChartLineRecord>(item)) {
      const int32_t kind = chartLine->GetUInt16(0);
      if (kind < 0 || kind > 2) continue;
      // A CHARTLINE's formatting is the record directly after it; any other record leaves the line
      // unset.
      TBaseRecord* next = XlsChildAt(chartFormat, i + 1);
      if (auto* format = XlsAs<TChartLineFormatRecord>(next)) {
        lines[kind] = format->ToLineOptions();
      } else if (auto* props = XlsAs<TChartShapePropsStreamRecord>(next)) {
        // The object context the shape properties must have for kinds 0, 1 and 2 is 0, 1 and 3
        // respectively. A mismatch leaves the line unset.
        static constexpr int32_t kContext[3] = {0, 1, 3};
        if (props->GetObjectContext() == kContext[kind]) lines[kind] = ShapeLineOf(*props);
      }
    } else if (auto* defaultText = XlsAs<TChartDefaultTextRecord>(item)) {
      auto* text = XlsAs<TChartTextRecord>(XlsChildAt(chartFormat, i + 1));
      // A DEFAULTTEXT with text id 2 gives no label here. The TEXT must follow it directly, and
      // the sheet must still exist.
      if (defaultText->GetTextId() != 2 && text != nullptr && sheet > 0) {
        std::unique_ptr<TCellList> holder;
        // The holder is local to this branch, and the label is built while the holder is still
        // alive.
        defaultLabel = text->ToDataLabel(&book, Cells(holder), PlotHiddenData, true, true, sheet);
      }
    } else if (auto* bar = XlsAs<TChartDropBarRecord>(item)) {
      dropBars.push_back(bar);
    }
  }
  // When the CHARTFORMAT has no ATTACHEDLABEL of its own, the DATAFORMAT's last one is used.
  if (attached == nullptr && dataFormat != nullptr) attached = XlsLastChildOf<TChartAttachedLabelRecord>(*dataFormat);
  // Without an attached label, the group has no default label, even if a DEFAULTTEXT built one
  // above.
  if (attached == nullptr) {
    defaultLabel = nullptr;
  } else {
    // A label is created when no TEXT supplied one. The attached flags then replace its label
    // options in both cases.
    if (!defaultLabel) defaultLabel = TDataLabel::CreateIntf();
    ApplyAttachedLabel(*attached, *defaultLabel);
  }

  // Null when the group has no DATAFORMAT.
  std::unique_ptr<TChartSeriesOptions> seriesOptions =
      dataFormat != nullptr ? TChartSeriesRecord::DataFormatToOptions(&book, dataFormat) : nullptr;
  // These casts rely on the caller passing a CHARTFORMAT and its AXISPARENT, as GetChartOptions
  // does.
  const auto& format = static_cast<const TChartChartFormatRecord&>(chartFormat);
  const bool varied = format.IsVaried();
  const int32_t zOrder = format.GetDrawingOrder();
  const int32_t axisGroup = static_cast<const TChartAxisParentRecord&>(axisParent).GetAxisGroup();

  // The first DROPBAR is the up bar and the second the down bar; any further ones are ignored. The
  // lambda moves lines[0] and lines[1] out, and each return path calls it at most once. It gives
  // null when there are no bars and no drop or high-low lines.
  auto dropBarsObject = [&]() -> std::unique_ptr<TChartDropBars> {
    std::unique_ptr<TChartOneDropBar> up, down;
    if (!dropBars.empty()) up = TChartOneDropBar::Create(FrameOfChildren(*dropBars[0]), dropBars[0]->GetGap());
    if (dropBars.size() > 1) down = TChartOneDropBar::Create(FrameOfChildren(*dropBars[1]), dropBars[1]->GetGap());
    if (!up && !down && !lines[0] && !lines[1]) return nullptr;
    return TChartDropBars::Create(std::move(up), std::move(down), std::move(lines[0]), std::move(lines[1]));
  };
  // An unstacked group is Standard whatever its 100% flag says.
  auto stacking = [](bool stacked, bool full) {
    return !stacked ? TStackedMode::Standard : full ? TStackedMode::Stacked100 : TStackedMode::Stacked;
  };

  // The class of the chart-type record picks the options. The series lines in lines[2] are used
  // only by bars.
  if (auto* area = dynamic_cast<TChartAreaRecord*>(chartType))
    return TAreaChartOptions::CreateIntf(varied, zOrder, axisGroup, std::move(seriesOptions), defaultLabel,
                                         stacking(area->IsStacked(), area->Is100()), area->HasShadow(),
                                         dropBarsObject());
  if (auto* line = dynamic_cast<TChartLineRecord*>(chartType))
    return TLineChartOptions::CreateIntf(varied, zOrder, axisGroup, std::move(seriesOptions), defaultLabel,
                                         stacking(line->IsStacked(), line->Is100()), line->HasShadow(),
                                         dropBarsObject());
  // A stacked bar is Stacked or Stacked100. An unstacked bar with a 3-D record is Clustered when
  // flag 0x2 is set and Standard otherwise. Without a 3-D record it is Clustered, so 3-D flags 0
  // give Standard.
  if (auto* bar = dynamic_cast<TChartBarRecord*>(chartType)) {
    TStackedMode mode = TStackedMode::Clustered;
    if (bar->IsStacked()) {
      mode = bar->Is100() ? TStackedMode::Stacked100 : TStackedMode::Stacked;
    } else if (auto* view = XlsLastChildOf<TChart3DRecord>(chartFormat)) {
      mode = (view->GetFlags() & 0x2) != 0 ? TStackedMode::Clustered : TStackedMode::Standard;
    }
    // Overlap and gap are stored as percentages: a gap of 150 becomes 1.5.
    return TBarChartOptions::CreateIntf(varied, zOrder, axisGroup, std::move(seriesOptions), defaultLabel,
                                        bar->GetOverlap() / 100.0, bar->GetGap() / 100.0, bar->IsTransposed(), mode,
                                        std::move(lines[2]), bar->HasShadow());
  }
  // Any nonzero hole size marks the pie as a donut, so a hole size of 50 gives a donut.
  if (auto* pie = dynamic_cast<TChartPieRecord*>(chartType))
    return TPieChartOptions::CreateIntf(varied, zOrder, axisGroup, std::move(seriesOptions), defaultLabel,
                                        pie->GetFirstSliceAngle(), pie->GetDonutHoleSize(),
                                        pie->GetDonutHoleSize() != 0, pie->HasShadow());
  // A bubble size type of 2 means Width; any other value means Area.
  if (auto* scatter = dynamic_cast<TChartScatterRecord*>(chartType))
    return TScatterChartOptions::CreateIntf(
        varied, zOrder, axisGroup, std::move(seriesOptions), defaultLabel, scatter->GetBubbleSizeRatio(),
        scatter->GetBubbleSizeType() == 2 ? TBubbleSizeType::Width : TBubbleSizeType::Area, scatter->IsBubble(),
        scatter->ShowsNegativeBubbles(), scatter->HasShadow());
  // A chart-type record of another class gives unknown options.
  return TUnknownChartOptions::CreateIntf();
}

// One group is read for each CHARTFORMAT under each AXISPARENT, in record order. The stable sort
// keeps that order among groups that compare equal. With no groups at all, a single unknown group
// is returned.
std::vector<TChartOptionsRef> TXlsChart::GetChartOptions() {
  std::vector<TChartOptionsRef> groups;
  if (TChartChartRecord* chart = ChartRecord()) {
    for (TChartAxisParentRecord* axisParent : XlsChildrenOf<TChartAxisParentRecord>(*chart))
      for (TChartChartFormatRecord* format : XlsChildrenOf<TChartChartFormatRecord>(*axisParent))
        groups.push_back(ReadChartGroup(*axisParent, *format));
  }
  if (groups.empty()) return {TUnknownChartOptions::CreateIntf()};
  std::stable_sort(groups.begin(), groups.end(), TChartOptionsComparer());
  return groups;
}

// ---- plot area ----

TChartPlotAreaPosition TXlsChart::PlotAreaPosition(const TChartBaseRecord& chart, int32_t axisParentIndex) const {
  // axisParentIndex indexes the chart's children. If that child is not an AXISPARENT, or it has no
  // POS, the position is automatic with the outer target and a last argument of 0.
  const auto* axisParent = XlsAs<TChartAxisParentRecord>(XlsChildAt(chart, axisParentIndex));
  const TChartPosRecord* pos = axisParent != nullptr ? XlsLastChildOf<TChartPosRecord>(*axisParent) : nullptr;
  if (pos == nullptr)
    return TChartPlotAreaPosition::Create(AutomaticLayout(), TChartRelativeRectangle::Automatic(),
                                          TChartLayoutTarget::Outer, 0);
  // Only the first CRTLAYOUT12A after the axis parent is considered. If its corners match the POS
  // corners, its rectangle and target are used, with 1. Otherwise the loop breaks and the POS
  // rectangle is used, with the outer target and 0.
  for (int32_t k = axisParentIndex + 1; k < XlsChildCount(chart); ++k) {
    const auto* layout = XlsAs<TChartCrtLayout12ARecord>(XlsChildAt(chart, k));
    if (layout == nullptr) continue;
    if (layout->MatchesCorners(pos->GetX1(), pos->GetY1(), pos->GetX2(), pos->GetY2()))
      return TChartPlotAreaPosition::Create(AutomaticLayout(), layout->GetRectangle(),
                                            layout->IsInnerTarget() ? TChartLayoutTarget::Inner
                                                                    : TChartLayoutTarget::Outer,
                                            1);
    break;
  }
  return TChartPlotAreaPosition::Create(AutomaticLayout(), pos->GetRectangle(), TChartLayoutTarget::Outer, 0);
}

TChartPlotAreaRef TXlsChart::GetPlotArea() {
  // Once computed, the result is reused for the object's lifetime and later record edits are not
  // seen. A missing chart record returns null without caching.
  if (PlotAreaComputed) return PlotArea;
  TChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) return nullptr;
  TDzvSpreadsheet& book = Book();
  // A zero width means "not set yet". The first AXISPARENT whose position has a nonzero width
  // fixes both position and layout for all later groups.
  TChartPlotAreaPosition position = TChartPlotAreaPosition::Zero();
  TChartRelativeRectangle layout = TChartRelativeRectangle::Zero();
  TChartPlotAreaRef result;
  // Keeps the area of the CHARTFORMAT with the lowest drawing order. Equal orders are not skipped,
  // so a later group with the same order replaces the earlier one. Order 0 ends the search at
  // once.
  int32_t lowest = INT32_MAX;
  bool done = false;
  for (int32_t n = 0; n < XlsChildCount(*chart) && !done; ++n) {
    auto* axisParent = XlsAs<TChartAxisParentRecord>(XlsChildAt(*chart, n));
    if (axisParent == nullptr) continue;
    if (position.Rect.Width == 0) {
      position = PlotAreaPosition(*chart, n);
      layout = axisParent->GetRectangle();
    }
    for (TChartChartFormatRecord* format : XlsChildrenOf<TChartChartFormatRecord>(*axisParent)) {
      const int32_t order = format->GetDrawingOrder();
      if (order > lowest) continue;
      lowest = order;
      // When ToPlotArea gives no area, a pie group still gets an area without line or fill. Other
      // groups are skipped.
      TChartPlotAreaRef area = axisParent->ToPlotArea(&book, position, HasPlotLayout);
      if (!area && XlsLastChildOf<TChartPieRecord>(*format) != nullptr)
        area = TChartPlotArea::CreateIntf(TChartFrameOptions::CreateIntf(nullptr, nullptr, false), position,
                                          !HasPlotLayout);
      if (!area) continue;
      area->SetAxisArea(layout);
      result = area;
      if (order == 0) {
        done = true;
        break;
      }
    }
  }
  // With no usable group, the chart still gets a bare plot area at the position found.
  if (!result) {
    result = TChartPlotArea::CreateIntf(TChartFrameOptions::CreateIntf(nullptr, nullptr, false), position,
                                        !HasPlotLayout);
    result->SetAxisArea(layout);
  }
  PlotArea = result;
  PlotAreaComputed = true;
  return PlotArea;
}

// ---- 3-D view, walls, axes, legend ----

TChart3DOptionsRef TXlsChart::GetChart3DOptions() {
  // Returns the last 3-D record of the first CHARTFORMAT that has one, or null when no group is
  // 3-D.
  TChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) return nullptr;
  for (TChartAxisParentRecord* axisParent : XlsChildrenOf<TChartAxisParentRecord>(*chart))
    for (TChartChartFormatRecord* format : XlsChildrenOf<TChartChartFormatRecord>(*axisParent))
      if (auto* view = XlsLastChildOf<TChart3DRecord>(*format))
        return TChart3DOptions::CreateIntf(view->GetRotation(), view->GetElevation(), view->GetHeight(),
                                           view->GetDepth(), view->GetDistance());
  return nullptr;
}

std::unique_ptr<TChartWallOptions> TXlsChart::GetWall(int32_t kind) {
  TChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) return nullptr;
  TDzvSpreadsheet& book = Book();
  // The value axis carries the floor, the category axis (else the series
  // axis) the walls.
  const std::vector<int32_t> axisTypes = kind == 0 ? std::vector<int32_t>{1} : std::vector<int32_t>{0, 2};
  for (const int32_t axisType : axisTypes) {
    std::unique_ptr<TChartWallOptions> wall;
    // The wall is created lazily, so a type with no formatting records stays null. Later records
    // overwrite earlier lines and fills, across every AXISPARENT and every axis of that type.
    auto setLine = [&](std::unique_ptr<TChartLineOptions> line) {
      if (!wall) wall = TChartWallOptions::Create(nullptr, nullptr);
      wall->SetLine(std::move(line));
    };
    auto setFill = [&](std::unique_ptr<TChartFillOptions> fill) {
      if (!wall) wall = TChartWallOptions::Create(nullptr, nullptr);
      wall->SetFill(std::move(fill));
    };
    for (TChartAxisParentRecord* axisParent : XlsChildrenOf<TChartAxisParentRecord>(*chart)) {
      for (TChartAxisRecord* axis : XlsChildrenOf<TChartAxisRecord>(*axisParent)) {
        if (axis->GetAxisType() != axisType) continue;
        for (int32_t i = 0; i < XlsChildCount(*axis); ++i) {
          TBaseRecord* item = XlsChildAt(*axis, i);
          if (auto* props = XlsAs<TChartShapePropsStreamRecord>(item)) {
            // Only shape properties in object context 3 describe the wall.
            if (props->GetObjectContext() != 3) continue;
            if (std::shared_ptr<IShapeLine> line = props->GetLine()) setLine(TChartLineOptions::Create(line));
            if (std::shared_ptr<IShapeFill> fill = props->GetFill()) setFill(TChartFillOptions::Create(fill));
          } else if (auto* area = XlsAs<TChartAreaFormatRecord>(item)) {
            setFill(area->ToFillOptions());
          } else if (auto* lineId = XlsAs<TChartAxisLineFormatRecord>(item)) {
            // Only axis line id 3 applies, with its LINEFORMAT directly after it.
            if (lineId->GetLineId() != 3) continue;
            if (auto* format = XlsAs<TChartLineFormatRecord>(XlsChildAt(*axis, i + 1))) setLine(format->ToLineOptions());
          } else if (XlsAs<TChartGelFrameRecord>(item) != nullptr) {
            // ReadOPT reads from the children starting at index and may move index on. Copying it
            // back makes the loop resume after the records it consumed.
            int32_t index = i;
            const std::unique_ptr<TEscherOPTRecord> table = TChartGelFrameRecord::ReadOPT(*axis->Children, index);
            setFill(TChartFillOptions::Create(TChartGelFrameRecord::FillOf(*table, &book)));
            i = index;
          }
        }
      }
    }
    // The first axis type that produced any wall formatting is returned.
    if (wall) return wall;
  }
  return nullptr;
}

std::vector<TChartAxisRef> TXlsChart::GetChartAxis() {
  std::vector<TChartAxisRef> result;
  TChartChartRecord* chart = ChartRecord();
  // An empty list when there is no chart record. Otherwise there is one entry per AXISPARENT, even
  // one with no axes.
  if (chart == nullptr) return result;
  TDzvSpreadsheet& book = Book();
  const int32_t sheet = SheetIndex();
  std::unique_ptr<TCellList> holder;
  IFormulaCellList* cells = Cells(holder);
  for (TChartAxisParentRecord* axisParent : XlsChildrenOf<TChartAxisParentRecord>(*chart)) {
    std::unique_ptr<TBaseAxis> categoryAxis, valueAxis;
    TDataLabelRef categoryTitle, valueTitle;
    for (int32_t i = 0; i < XlsChildCount(*axisParent); ++i) {
      TBaseRecord* item = XlsChildAt(*axisParent, i);
      // TEXT children of the AXISPARENT become axis titles by link kind, with the later one
      // winning. They are skipped when the sheet is gone.
      if (auto* text = XlsAs<TChartTextRecord>(item)) {
        if (sheet <= 0) continue;
        TDataLabelRef label = text->ToDataLabel(&book, cells, PlotHiddenData, true, true, sheet);
        if (label->GetLinkKind() == TLinkOption::CategoryAxisTitle) categoryTitle = label;
        if (label->GetLinkKind() == TLinkOption::ValueAxisTitle) valueTitle = label;
        continue;
      }
      auto* axis = XlsAs<TChartAxisRecord>(item);
      if (axis == nullptr) continue;
      // Defaults used when the axis has no TICK or CATSERRANGE: outside major ticks, no minor
      // ticks, labels next to the axis, transparent background, crossing 1, and label and mark
      // frequency 1.
      TDzvChartFont font = TDzvChartFont::Empty();
      plat::UString numberFormat;
      auto lines = std::make_unique<TAxisLineOptions>();
      std::unique_ptr<TAxisTickOptions> ticks = TAxisTickOptions::Create(
          TTickType::Outside, TTickType::None, TAxisLabelPosition::NextToAxis, TBackgroundMode::Transparent,
          TDrawingColor{}, 0);
      std::unique_ptr<TAxisRangeOptions> range = TAxisRangeOptions::Create(1, 1, false, false, false);
      int32_t crossing = 1;
      TChartValueRangeRecord* valueRange = nullptr;
      TChartAxcExtRecord* extension = nullptr;
      for (int32_t k = 0; k < XlsChildCount(*axis); ++k) {
        TBaseRecord* part = XlsChildAt(*axis, k);
        // Shape properties contexts 0, 1 and 2 set the axis line, major grid and minor grid. Other
        // contexts are ignored, and a record without a line clears that part.
        if (auto* props = XlsAs<TChartShapePropsStreamRecord>(part)) {
          std::unique_ptr<TChartLineOptions> line = ShapeLineOf(*props);
          switch (props->GetObjectContext()) {
            case 0: lines->SetAxisLine(std::move(line)); break;
            case 1: lines->SetMajorGridLines(std::move(line)); break;
            case 2: lines->SetMinorGridLines(std::move(line)); break;
            default: break;
          }
        } else if (auto* tick = XlsAs<TChartTickRecord>(part)) {
          // A TICK replaces all tick defaults at once; the last one wins.
          ticks = TAxisTickOptions::Create(
              static_cast<TTickType>(tick->GetMajorMark()), static_cast<TTickType>(tick->GetMinorMark()),
              static_cast<TAxisLabelPosition>(tick->GetLabelPosition()),
              static_cast<TBackgroundMode>(tick->GetBackgroundMode()),
              TDrawingColor::FromColor(TChartBaseRecord::RgbToColor(tick->GetRgb())), tick->GetRotation());
        } else if (auto* values = XlsAs<TChartValueRangeRecord>(part)) {
          valueRange = values;
        } else if (auto* ext = XlsAs<TChartAxcExtRecord>(part)) {
          extension = ext;
        } else if (auto* categories = XlsAs<TChartCatSerRangeRecord>(part)) {
          crossing = categories->GetCross();
          range = TAxisRangeOptions::Create(categories->GetLabelFrequency(), categories->GetMarkFrequency(),
                                            categories->IsBetween(), categories->IsMaxCross(),
                                            categories->IsReversed());
        } else if (auto* lineId = XlsAs<TChartAxisLineFormatRecord>(part)) {
          // The LINEFORMAT must follow the AXISLINEFORMAT directly, or nothing changes.
          auto* format = XlsAs<TChartLineFormatRecord>(XlsChildAt(*axis, k + 1));
          if (format == nullptr) continue;
          switch (lineId->GetLineId()) {
            case 0:
              lines->SetAxisLine(format->ToLineOptions());
              // The axis is only ever marked hidden here, never unmarked.
              if (!format->IsAxisOn()) lines->AxisHidden = true;
              break;
            case 1: lines->SetMajorGridLines(format->ToLineOptions()); break;
            case 2: lines->SetMinorGridLines(format->ToLineOptions()); break;
            default: break;
          }
        } else if (auto* fontX = XlsAs<TChartFontXRecord>(part)) {
          font = TDzvChartFont::Create(FontScale(), TChartFontXRecord::GetFont(&book, fontX->GetFontIndex()));
        } else if (auto* format = XlsAs<TChartIFmtRecord>(part)) {
          // The format index is looked up in the workbook's global format table.
          numberFormat = book.Model().Globals->Formats.GetFormatString(format->GetFormatIndex());
        }
      }
      // The lambda moves ticks and lines out, so it must run at most once. It is called only when
      // valueRange is set. Only the low 8 bits of the flags become options.
      auto makeValueAxis = [&]() {
        return std::make_unique<TValueAxis>(font, nullptr, std::move(ticks), std::move(lines), numberFormat,
                                            valueRange->GetMin(), valueRange->GetMax(), valueRange->GetMajor(),
                                            valueRange->GetMinor(), valueRange->GetCross(),
                                            static_cast<TValueAxisOptions>(valueRange->GetFlags() & 0xFF));
      };
      // For axis type 0, AXCEXT gives a category axis. Without it, a VALUERANGE gives a value axis
      // in the category slot, and with neither the defaults are used. Several axes of one type in
      // one AXISPARENT leave the last one.
      if (axis->GetAxisType() == 0) {
        if (extension != nullptr) {
          categoryAxis = std::make_unique<TCategoryAxis>(
              font, nullptr, std::move(ticks), std::move(lines), numberFormat, extension->GetCatMin(),
              extension->GetCatMax(), extension->GetCatMajor(), DateUnitsOf(extension->GetMajorUnit()),
              extension->GetCatMinor(), DateUnitsOf(extension->GetMinorUnit()),
              DateUnitsOf(extension->GetBaseUnit()), crossing,
              static_cast<TCategoryAxisOptions>(extension->GetFlags() & 0xFF), std::move(range));
        } else if (valueRange != nullptr) {
          categoryAxis = makeValueAxis();
        } else {
          // AXCEXT is optional: its defaults.
          categoryAxis = std::make_unique<TCategoryAxis>(
              font, nullptr, std::move(ticks), std::move(lines), numberFormat, 0, 0, 0, TDateUnits::Days, 0,
              TDateUnits::Days, TDateUnits::Days, crossing, TCategoryAxis::kDefaultOptions, std::move(range));
        }
      } else if (axis->GetAxisType() == 1 && valueRange != nullptr) {
        valueAxis = makeValueAxis();
      }
    }
    // Titles are attached only after all children have been read, so a TEXT may come before or
    // after its axis.
    if (categoryAxis) categoryAxis->Title = categoryTitle;
    if (valueAxis) valueAxis->Title = valueTitle;
    result.push_back(TChartAxis::CreateIntf(axisParent->GetAxisGroup(), std::move(categoryAxis), std::move(valueAxis)));
  }
  return result;
}

// The legend comes from the first CHARTFORMAT that has a LEGEND record, taking its last LEGEND and
// that record's last TEXT and FRAME.
TChartLegendRef TXlsChart::GetChartLegend() {
  TChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) return nullptr;
  TDzvSpreadsheet& book = Book();
  for (TChartAxisParentRecord* axisParent : XlsChildrenOf<TChartAxisParentRecord>(*chart)) {
    for (TChartChartFormatRecord* format : XlsChildrenOf<TChartChartFormatRecord>(*axisParent)) {
      TChartLegendRecord* legend = XlsLastChildOf<TChartLegendRecord>(*format);
      if (legend == nullptr) continue;
      std::unique_ptr<TChartTextOptions> textOptions;
      TChartFrameOptionsRef frame;
      if (auto* text = XlsLastChildOf<TChartTextRecord>(*legend)) {
        textOptions = text->ToTextOptionsWithFont(&book);
        // Only an explicit legend font receives the growth scale.
        if (!textOptions->Font.IsEmpty()) textOptions->Font.Scale = FontScale();
      }
      if (auto* legendFrame = XlsLastChildOf<TChartFrameRecord>(*legend)) frame = legendFrame->ToFrameOptions(&book, false);
      return TChartLegend::CreateIntf(static_cast<TChartLegendPlacement>(legend->GetPlacement()), legend->GetOverlay(),
                                      frame, legend->GetLayout(), legend->GetRectangle(), std::move(textOptions));
    }
  }
  return nullptr;
}

namespace xls_chart {

// The object kinds of the future-record blocks that record's subtree opens
// and does not close, each as often as it stays open.
void OpenBlocks(const TChartBaseRecord& record, std::unordered_map<int32_t, int32_t>& open) {
  // Counts are kept per object kind. An ENDBLOCK lowers a count only while it is positive, so
  // unmatched ends are ignored. A subtree with two STARTBLOCKs of one kind and one ENDBLOCK leaves
  // that kind at 1.
  for (int32_t i = 0; i < XlsChildCount(record); ++i) {
    TBaseRecord* item = XlsChildAt(record, i);
    if (auto* start = XlsAs<TStartBlockRecord>(item)) {
      ++open[start->GetObjectKind()];
    } else if (auto* end = XlsAs<TEndBlockRecord>(item)) {
      if (auto it = open.find(end->GetObjectKind()); it != open.end() && it->second > 0) --it->second;
    } else if (auto* chart = dynamic_cast<TChartBaseRecord*>(item)) {
      OpenBlocks(*chart, open);
    }
  }
}

}  // namespace xls_chart

// Removes every LEGEND from every CHARTFORMAT. Walking backwards keeps the indices of records not
// yet visited valid.
void TXlsChart::DeleteLegend() {
  TChartChartRecord* chart = ChartRecord();
  if (chart == nullptr) return;
  for (TChartAxisParentRecord* axisParent : XlsChildrenOf<TChartAxisParentRecord>(*chart)) {
    for (TChartChartFormatRecord* format : XlsChildrenOf<TChartChartFormatRecord>(*axisParent)) {
      for (int32_t b = XlsChildCount(*format) - 1; b >= 0; --b) {
        auto* legend = XlsAs<TChartLegendRecord>(XlsChildAt(*format, b));
        if (legend == nullptr) continue;
        std::unordered_map<int32_t, int32_t> open;
        // The open blocks are counted only when an ENDBLOCK follows the legend. Otherwise the map
        // stays empty and no ENDBLOCK is removed.
        if (XlsAs<TEndBlockRecord>(XlsChildAt(*format, b + 1)) != nullptr) {
          // The legend record itself opens no block; its subtree may.
          OpenBlocks(*legend, open);
        }
        // After the deletion, index b holds the record that followed the legend.
        format->Children->Delete(b);
        // Only as many ENDBLOCKs of a kind as the subtree left open go: a
        // further one closes a block opened outside the legend.
        while (auto* end = XlsAs<TEndBlockRecord>(XlsChildAt(*format, b))) {
          const auto it = open.find(end->GetObjectKind());
          if (it == open.end() || it->second <= 0) break;
          --it->second;
          format->Children->Delete(b);
        }
      }
    }
  }
}

void TXlsChart::SetTitle(const TDataLabelRef& /*title*/) {
  // Always throws; the title of an xls chart cannot be changed.
  throw plat::Exception(u"SetTitle not yet implemented for xls files.");
}

// ---- series ----

int32_t TXlsChart::GetSeriesCount() {
  // The count is refreshed whenever the definition can be reached. Otherwise the last count is
  // returned, so a chart whose sheet is gone still answers.
  if (TChartDef* definition = Definition()) KnownSeriesCount = definition->GetChartCache().Series.Count();
  return KnownSeriesCount;
}

TChartSeriesRef TXlsChart::GetSeries(int32_t seriesIndex, bool getDefinitions, bool getValues, bool getOptions) {
  // Raises for an index outside 1..count before the sheet is tested.
  CheckedSeriesCount(seriesIndex);
  const int32_t sheet = SheetIndex();
  // Without a sheet, every valid index gets the #REF! series.
  if (sheet <= 0) return RefErrorSeries();
  TChartDef& definition = *Definition();
  std::unique_ptr<TCellList> holder;
  IFormulaCellList* cells = Cells(holder);
  // Series indices are 1-based and the cache list is 0-based, so index 2 reads item 1.
  return TChartSeriesRecord::ToChartSeries(*definition.GetChartCache().Series.GetItem(seriesIndex - 1), &Book(),
                                           cells, PlotHiddenData, getOptions, getValues, getDefinitions, sheet);
}

void TXlsChart::SetSeries(int32_t seriesIndex, const IChartSeries& series) {
  CheckChart();
  CheckedSeriesCount(seriesIndex);
  TChartDef& definition = *Definition();
  TChartCache& cache = definition.GetChartCache();
  // The series' formulas are replaced in place in the cached series record.
  TChartSeriesRecord::SetSeriesFormulas(*cache.Series.GetItem(seriesIndex - 1), &Book(), series, cache);
}

int32_t TXlsChart::AddSeries(const IChartSeries& series) {
  CheckChart();
  TChartDef* definition = Definition();
  // Raises core error 2 also when the section exists but its definition is not a TChartDef.
  if (definition == nullptr) DzvRaiseCoreError(2);
  std::unique_ptr<TChartSeriesRecord> record = TChartSeriesRecord::CreateSeriesRecord(
      &Book(), series, SheetIndex(), PlotHiddenData, definition->GetChartCache());
  definition->AddSeries(std::move(record));
  // Returns the new count minus one: after adding to three series, the count is 4 and 3 is
  // returned.
  return GetSeriesCount() - 1;
}

void TXlsChart::DeleteSeries(int32_t seriesIndex) {
  TDzvChart& chart = CheckChart();
  CheckedSeriesCount(seriesIndex);
  // The cached values are then dropped from column seriesIndex - 1 in every SI index, so the
  // remaining columns line up with the renumbered series.
  Definition()->DeleteSeries(seriesIndex - 1);
  for (int32_t i = 0; i < chart.SeriesData.SIIndexes.Count(); ++i)
    if (TChartSIIndexRecord* index = chart.SeriesData.SIIndexes[i]) DropSeriesColumn(index->Cells, seriesIndex - 1);
  // Called only to refresh KnownSeriesCount.
  GetSeriesCount();
}

// ---- objects of the chart's drawing ----

namespace xls_chart {

// A section with no drawing has zero objects.
int32_t ObjectCountOf(const TDzvChart& chart) { return chart.Drawing ? chart.Drawing->ObjectCount() : 0; }

}  // namespace xls_chart

int32_t TXlsChart::GetObjectCount() { return ObjectCountOf(CheckChart()); }

std::shared_ptr<TShapeProperties> TXlsChart::GetObjectProperties(int32_t index, bool geometry) {
  TDzvChart& chart = CheckChart();
  // The 1-based index is checked against the object count and passed on 0-based with an empty
  // path.
  CheckParameterRange(index, 1, ObjectCountOf(chart), DzvParam::ObjectIndex);
  std::shared_ptr<TShapeProperties> properties =
      ObjectsOf(chart).GetObjectProperties(&Book(), index - 1, plat::UString(), geometry);
  // Anchors of the returned properties and of all their children are incremented before they reach
  // the caller.
  if (properties) IncAnchors(*properties);
  return properties;
}

// Registers MakeXlsChart for Xls charts; uninstalling sets the factory back to null.
void InstallXlsChartObjects() { SetChartObjectFactory(TChartObjectKind::Xls, &MakeXlsChart); }

void UninstallXlsChartObjects() { SetChartObjectFactory(TChartObjectKind::Xls, nullptr); }

// Module entry that runs the install and uninstall functions above.
TEngineModule XlsChartObjectsModule{"xls chart objects", &InstallXlsChartObjects, &UninstallXlsChartObjects};

}  // namespace dzv
