// The chart part writer's frame: the part, the value writers, shape and
// text properties, kept XML, the chart space with its small children, the
// chart with its titles, layouts, legend, 3-D view, walls, data table and
// pivot formats, and the formulas, caches and data sources of series and
// texts.

#include "engine/charts/XlsxChartWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/biff8/PageSetup.h"
#include "engine/charts/ChartCoreRecords.h"
#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/charts/XlsxChartGroups.h"
#include "engine/charts/XlsxChartLegend.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/NumberText.h"
#include "engine/core/StrUtils.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/TxPr.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FormulaValues.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"
#include "engine/xlsx/XlsxSheetFrame.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsx_chart_writer {

// Used as the relationship type when a kept part's relationship carries no type of its own.
constexpr char16_t kPackageRelType[] = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";

// Maps a colour-map index to one of twelve scheme colour names. An index outside 0..11 falls back
// to the first name, so both -1 and 12 give "lt1".
const char16_t* SchemeColorName(int32_t index) {
  static constexpr const char16_t* kNames[] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",
                                               u"accent1", u"accent2", u"accent3", u"accent4",
                                               u"accent5", u"accent6", u"hlink",   u"folHlink"};
  return index >= 0 && index < 12 ? kNames[index] : kNames[0];
}

}  // namespace xlsx_chart_writer

using namespace xlsx_chart_writer;

TXlsxChartWriter::TXlsxChartWriter(TOpenXmlWriter& writer, TXlsxDrawingWriter& drawingWriter,
                                   const TXlsxChartHost& host, plat::UStringView partName)
    : w_(writer), drawing_(drawingWriter), host_(host), partName_(partName) {
  // dates1904_ is set only when the host workbook also implements INumberFormatWorkbook. Otherwise
  // it keeps its initial value. FormatCacheValue later uses it to turn non-numeric values into
  // numbers.
  if (auto* formats = dynamic_cast<INumberFormatWorkbook*>(host_.Workbook)) dates1904_ = formats->GetDates1904();
}

// ---------------------------------------------------------------------------
// The part

void TXlsxChartWriter::WriteChartPart(const TXlsxChartSpace& space, int32_t chartNumber) {
  const TOpenXmlNamespaces& ns = w_.Namespaces();
  // The root is opened in the chart namespace under prefix c, and the a and r prefixes are
  // declared on it, so that nested drawing and relationship attributes can use them.
  w_.WriteStartDocument(u"chartSpace", u"c", ns[TOfficeNamespace::Chart]);
  w_.WriteAttribute(u"xmlns:a", ns[TOfficeNamespace::DrawingMain]);
  w_.WriteAttribute(u"xmlns:r", ns[TOfficeNamespace::Relationships]);
  {
    // The c prefix is in force only while the chart space is written, and the scope closes before
    // the document ends.
    const TXlsxPrefixScope prefix(w_, u"c");
    WriteChartSpace(space, chartNumber);
  }
  w_.WriteEndDocument();
}

// relCounter_ is incremented before use. With userShapesRel_ = 2 and the counter at 1, the next
// call steps past 2 and returns "rId3". This works only if userShapesRel_ is set before the first
// call, which WriteChartSpace does.
plat::UString TXlsxChartWriter::NextRelId() {
  // The number of the chart stays free for its user shapes.
  if (++relCounter_ == userShapesRel_) ++relCounter_;
  return u"rId" + plat::IntToStr(relCounter_);
}

// ---------------------------------------------------------------------------
// Value writers

void TXlsxChartWriter::WriteTextVal(plat::UStringView name, plat::UStringView value) {
  // Writes an empty element whose only content is a val attribute. The bool, integer and text
  // value writers below all build on it.
  w_.WriteStartElement2(name, false);
  w_.WriteAttribute(u"val", value);
  w_.WriteEndElement();
}

// A boolean is written as "1" or "0", never as true or false.
void TXlsxChartWriter::WriteBoolVal(plat::UStringView name, bool value) { WriteTextVal(name, value ? u"1" : u"0"); }

// An absent value writes no element at all.
void TXlsxChartWriter::WriteNullableBoolVal(plat::UStringView name, const Nullable<bool>& value) {
  if (value.GetHasValue()) WriteBoolVal(name, value.GetValue());
}

// A false flag writes nothing. A true flag writes a bare element with no val attribute.
void TXlsxChartWriter::WriteTrueFlag(plat::UStringView name, bool value) {
  if (!value) return;
  w_.WriteStartElement2(name, false);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteDoubleVal(plat::UStringView name, double value) {
  w_.WriteStartElement2(name, false);
  w_.WriteAttributeDouble(u"val", value);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteNullableDoubleVal(plat::UStringView name, const Nullable<double>& value) {
  if (value.GetHasValue()) WriteDoubleVal(name, value.GetValue());
}

void TXlsxChartWriter::WritePositiveDoubleVal(plat::UStringView name, double value) {
  // NaN fails every comparison, so it is tested separately to keep it written. Zero and negative
  // values are dropped, for example -1.0 writes nothing.
  if (value > 0 || std::isnan(value)) WriteDoubleVal(name, value);
}

void TXlsxChartWriter::WriteInt64Val(plat::UStringView name, int64_t value) {
  WriteTextVal(name, plat::IntToStr(value));
}

void TXlsxChartWriter::WritePositiveInt64Val(plat::UStringView name, int64_t value) {
  // Zero and negative counts write nothing.
  if (value > 0) WriteInt64Val(name, value);
}

// The bounds arrive as max and then min, while std::clamp takes min and then max. For example,
// rotX 120 with bounds 90 and -90 is written as 90.
void TXlsxChartWriter::WriteIntValClamped(plat::UStringView name, int64_t value, int64_t max, int64_t min) {
  WriteInt64Val(name, std::clamp(value, min, max));
}

void TXlsxChartWriter::WritePercentVal(plat::UStringView name, double fraction) {
  // Rounded to the nearest whole percent: a fraction read as 2.19 (219 %)
  // is written as 219 again, where truncating 218.99999... would not.
  const double percent = fraction * 100;
  // A non-finite or huge product would be undefined for llround, so it is written as 0. A fraction
  // of 0.5 gives 50.
  const int64_t value = std::isfinite(percent) && std::fabs(percent) < 9e18 ? std::llround(percent) : 0;
  WriteInt64Val(name, value);
}

void TXlsxChartWriter::WriteGapDepth(double fraction) {
  // Exactly 1.5 writes nothing. Any other fraction is written as a percent, for example 1.2 gives
  // 120.
  if (fraction != 1.5) WritePercentVal(u"gapDepth", fraction);
}

// ---------------------------------------------------------------------------
// Properties and kept XML

void TXlsxChartWriter::WriteShapeProperties(const TChartSpPr& properties) {
  // An empty shape-property holder, or one without ShapeProperties, produces no spPr element at
  // all.
  if (!properties || !properties->ShapeProperties) return;
  w_.WriteStartElement2(u"spPr", false);
  drawing_.WriteShapePropertiesChildren(*properties);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteTextProperties(const TTxPr& text) { drawing_.WriteTextProperties(u"txPr", text, true, true); }

void TXlsxChartWriter::WriteExtLst(const TFutureStorage* storage) { w_.WriteFutureStorage(storage); }

// ---------------------------------------------------------------------------
// Chart space

void TXlsxChartWriter::WriteChartSpace(const TXlsxChartSpace& space, int32_t chartNumber) {
  // This must run before any child below calls NextRelId, which happens in WriteExternalData.
  // Otherwise that call could take the id reserved for the user-shapes drawing.
  if (space.UserShapes && space.UserShapes->Count() > 0) userShapesRel_ = chartNumber;
  // date1904 comes from the chart space's own flag, not from the workbook setting held in
  // dates1904_.
  WriteBoolVal(u"date1904", space.Date1904);
  if (!space.Lang.empty()) WriteTextVal(u"lang", space.Lang);
  WriteBoolVal(u"roundedCorners", space.RoundedCorners);
  WriteStyle(space.Style);
  if (const TColorMapOvr* map = space.ClrMapOvr.get()) {
    w_.WriteStartElement(u"clrMapOvr");
    // The index list and kAttributes line up entry by entry. Each attribute gets the scheme name
    // its index maps to, so Bg1 = 1 writes bg1="dk1".
    const int32_t indexes[] = {map->Bg1,     map->Tx1,     map->Bg2,     map->Tx2,     map->Accent1, map->Accent2,
                               map->Accent3, map->Accent4, map->Accent5, map->Accent6, map->Hlink,   map->FolHlink};
    static constexpr const char16_t* kAttributes[] = {u"bg1",     u"tx1",     u"bg2",     u"tx2",
                                                      u"accent1", u"accent2", u"accent3", u"accent4",
                                                      u"accent5", u"accent6", u"hlink",   u"folHlink"};
    for (int32_t i = 0; i < 12; ++i) w_.WriteAttribute(kAttributes[i], SchemeColorName(indexes[i]));
    WriteExtLst(map->ExtLst.get());
    w_.WriteEndElement();
  }
  if (const TPivotSource* pivot = space.PivotSource.get()) {
    w_.WriteStartElement(u"pivotSource");
    w_.WriteElementStringEx(u"name", pivot->Name, false);
    WriteInt64Val(u"fmtId", pivot->FmtId);
    WriteExtLst(pivot->ExtLst.get());
    w_.WriteEndElement();
  }
  if (const TChartProtection* protection = space.Protection.get()) {
    w_.WriteStartElement(u"protection");
    WriteBoolVal(u"chartObject", protection->ChartObject);
    WriteBoolVal(u"data", protection->Data);
    WriteBoolVal(u"formatting", protection->Formatting);
    WriteBoolVal(u"selection", protection->Selection);
    WriteBoolVal(u"userInterface", protection->UserInterface);
    w_.WriteEndElement();
  }
  // The order of the calls below sets the order of the child elements in the part.
  if (space.Chart) WriteChart(*space.Chart);
  WriteShapeProperties(space.SpPr);
  WriteTextProperties(space.TxPr);
  WriteExternalData(space);
  WritePrintSettings(space.PrintSettings.get());
  if (space.UserShapes && space.UserShapes->Count() > 0) {
    // The drawing of chart N is related as rId N.
    const plat::UString id = u"rId" + plat::IntToStr(chartNumber);
    // The relationship is recorded here and emitted later by whoever owns the part. Its target is
    // the drawing part named for the same chart number, for example chart 3 pairs "rId3" with
    // GetChartDrawingPartName(3).
    TXlsxChartPartRelationship& rel = relationships_.emplace_back();
    rel.Id = id;
    rel.Type = w_.Namespaces()[TOfficeNamespace::RelChartUserShapes];
    rel.Target = GetChartDrawingPartName(chartNumber);
    w_.WriteStartElement2(u"userShapes", false);
    w_.WriteAttribute(u"r:id", id);
    w_.WriteEndElement();
  }
  WriteExtLst(space.ExtLst.get());
}

// Styles below 100 are written directly. From 100 up, an mc:AlternateContent is written whose c14
// choice holds the full number and whose fallback holds the number less 100, so 102 gives
// c14:style 102 and a fallback style 2.
void TXlsxChartWriter::WriteStyle(int32_t style) {
  if (style < 100) {
    WriteInt64Val(u"style", style);
    return;
  }
  w_.WriteStartAlternateContent();
  w_.WriteStartChoice(u"c14", kXlsxChartC14Namespace);
  w_.WriteStartElementNS(u"style", u"c14", false);
  w_.WriteAttribute(u"val", plat::IntToStr(style));
  w_.WriteEndElement();
  // The first close ends c14:style's Choice, and the close at the end of the method ends
  // AlternateContent.
  w_.WriteEndElement();
  w_.WriteStartElementNS(u"Fallback", u"mc", false);
  WriteInt64Val(u"style", style - 100);
  w_.WriteEndElement();
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteExternalData(const TXlsxChartSpace& space) {
  // The chart's own data workbook goes back with the part it was read with.
  const TXlsxChartExternalData* data = space.ExternalData.get();
  // Without a stored part nothing is written, so no relationship id is used up.
  if (data == nullptr || !data->Part) return;
  const plat::UString id = NextRelId();
  KeepStoredPart(*data->Part, partName_, relationships_, id);
  w_.WriteStartElement2(u"externalData", false);
  w_.WriteAttribute(u"r:id", id);
  if (data->AutoUpdate.GetHasValue()) WriteBoolVal(u"autoUpdate", data->AutoUpdate.GetValue());
  w_.WriteEndElement();
}

// Records a relationship from sourcePart to a kept part and copies that part into parts_, along
// with all its descendants. External targets (TargetMode 1) are copied verbatim and store no part
// data. Internal targets are resolved against the source into part names.
void TXlsxChartWriter::KeepStoredPart(const TPartsAndRelationships& parts, plat::UStringView sourcePart,
                                      std::vector<TXlsxChartPartRelationship>& relationships,
                                      plat::UStringView relId) {
  const TRelationship& kept = parts.Relationship;
  TXlsxChartPartRelationship rel;
  rel.Id.assign(relId);
  rel.Type = kept.Type.empty() ? plat::UString(kPackageRelType) : kept.Type;
  rel.TargetMode = kept.TargetMode;
  if (kept.TargetMode == 1) {
    rel.Target = kept.Target;
    relationships.push_back(std::move(rel));
    return;
  }
  rel.Target = ResolveRelationshipTarget(sourcePart, kept.Target);
  // The resolved name is copied out before rel is moved into the list.
  const plat::UString partName = rel.Target;
  relationships.push_back(std::move(rel));
  // An index is used instead of a reference because the recursive calls below append to parts_,
  // and a reallocation would leave a reference dangling.
  const size_t index = parts_.size();
  parts_.emplace_back();
  parts_[index].PartName = partName;
  parts_[index].ContentType = parts.ContentType;
  if (parts.Data) parts_[index].Data = *parts.Data;
  std::vector<TXlsxChartPartRelationship> children;
  // Each child keeps its own relationship id and is resolved against this part's name. Its
  // relationship lands in a local list that becomes this part's relationships.
  for (const auto& child : parts.Children()) KeepStoredPart(*child, partName, children, child->Relationship.Id);
  parts_[index].Relationships = std::move(children);
}

void TXlsxChartWriter::WritePrintSettings(const TPageSetup* setup) {
  if (setup == nullptr) return;
  w_.WriteStartElement(u"printSettings");
  WriteChartPrintSettings(w_, *setup);
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Chart, titles, layouts, legend, 3-D view, walls, data table, pivot formats

void TXlsxChartWriter::WriteChart(const TXlsxChartChartRecord& chart) {
  w_.WriteStartElement(u"chart");
  WriteTitle(chart.Title.get());
  WriteNullableBoolVal(u"autoTitleDeleted", chart.AutoTitleDeleted);
  // pivotFmts is written only when it has at least one item. WritePivotFmts still checks each item
  // for null.
  if (chart.PivotFmts && chart.PivotFmts->Items.Count() > 0) WritePivotFmts(chart.PivotFmts.get());
  WriteView3D(chart.View3D.get());
  WriteSurface(u"floor", chart.Floor.get());
  WriteSurface(u"sideWall", chart.SideWall.get());
  WriteSurface(u"backWall", chart.BackWall.get());
  WritePlotArea(chart.PlotArea.get());
  WriteLegend(chart.Legend.get());
  WriteBoolVal(u"plotVisOnly", chart.PlotVisOnly);
  // Any value other than Gap or Span, including an unexpected one, is written as "zero".
  WriteTextVal(u"dispBlanksAs", chart.DispBlanksAs == TXlsxChartDispBlanksAs::Gap    ? u"gap"
                                : chart.DispBlanksAs == TXlsxChartDispBlanksAs::Span ? u"span"
                                                                                     : u"zero");
  WriteNullableBoolVal(u"showDLblsOverMax", chart.ShowDLblsOverMax);
  WriteExtLst(chart.ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteTitle(const TXlsxChartTitle* title) {
  if (title == nullptr) return;
  w_.WriteStartElement(u"title");
  WriteTx(title->Tx.get());
  // A title's layout goes through WriteLayout, which writes the element even when the title has no
  // layout record.
  WriteLayout(title->Layout.get(), false);
  WriteNullableBoolVal(u"overlay", title->Overlay);
  WriteShapeProperties(title->SpPr);
  WriteTextProperties(title->TxPr);
  WriteExtLst(title->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteTx(const TXlsxChartTx* tx) {
  if (tx == nullptr) return;
  w_.WriteStartElement(u"tx");
  if (tx->StrRef) WriteStrRef(tx->StrRef.get());
  drawing_.WriteTextProperties(u"rich", tx->Rich, true, true);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteLayout(const TXlsxChartLayout* layout, bool isPlotArea) {
  // The layout element is always emitted. A null layout gives an empty one with no manual layout
  // or extensions.
  w_.WriteStartElement2(u"layout", !isPlotArea);
  if (layout != nullptr) {
    WriteManualLayout(layout->ManualLayout.get());
    WriteExtLst(layout->ExtLst.get());
  }
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteManualLayout(const TXlsxChartManualLayout* layout) {
  if (layout == nullptr) return;
  w_.WriteStartElement(u"manualLayout");
  // Only Inner is written. Outer or an absent target writes nothing, and likewise each mode below
  // is written only when it is Edge.
  if (layout->LayoutTarget.GetHasValue() && layout->LayoutTarget.GetValue() == TXlsxChartLayoutTarget::Inner)
    WriteTextVal(u"layoutTarget", u"inner");
  const auto mode = [&](plat::UStringView name, const Nullable<TXlsxChartLayoutMode>& value) {
    if (value.GetHasValue() && value.GetValue() == TXlsxChartLayoutMode::Edge) WriteTextVal(name, u"edge");
  };
  mode(u"xMode", layout->XMode);
  mode(u"yMode", layout->YMode);
  mode(u"wMode", layout->WMode);
  mode(u"hMode", layout->HMode);
  // Only the coordinates that were present are written. An absent w, for instance, writes no w
  // element.
  WriteNullableDoubleVal(u"x", layout->X);
  WriteNullableDoubleVal(u"y", layout->Y);
  WriteNullableDoubleVal(u"w", layout->W);
  WriteNullableDoubleVal(u"h", layout->H);
  WriteExtLst(layout->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteLegend(const TXlsxChartLegend* legend) {
  if (legend == nullptr) return;
  w_.WriteStartElement(u"legend");
  static constexpr const char16_t* kPositions[] = {u"b", u"tr", u"t", u"r", u"l"};
  const int32_t pos = legend->LegendPos;
  // Positions 0, 1, 2 and 4 index kPositions, so 4 gives "l". Position 3 and any other value, such
  // as 7 or -1, write "r".
  WriteTextVal(u"legendPos", pos == 0 || pos == 1 || pos == 2 || pos == 4 ? kPositions[pos] : u"r");
  for (const auto& entry : legend->LegendEntries) {
    // Null entries in the list are skipped rather than written empty.
    if (!entry) continue;
    w_.WriteStartElement(u"legendEntry");
    WriteInt64Val(u"idx", entry->Idx);
    // A deleted entry writes only delete="1" and drops its text properties. A kept entry writes
    // the text properties of its data.
    if (entry->Delete)
      WriteBoolVal(u"delete", true);
    else
      WriteTextProperties(entry->Data.TxPr);
    WriteExtLst(entry->ExtLst.get());
    w_.WriteEndElement();
  }
  WriteLayout(legend->Layout.get(), false);
  WriteNullableBoolVal(u"overlay", legend->Overlay);
  WriteShapeProperties(legend->SpPr);
  WriteTextProperties(legend->TxPr);
  WriteExtLst(legend->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteView3D(const TXlsxChartView3D* view) {
  if (view == nullptr) return;
  w_.WriteStartElement(u"view3D");
  // Each angle is clamped into its range: rotX to -90..90, rotY to 0..360, and perspective to
  // 0..240. Perspective is skipped when it is 30, and the two percents are skipped when they are
  // 0.
  WriteIntValClamped(u"rotX", view->RotX, 90, -90);
  if (view->HPercent != 0) WritePercentVal(u"hPercent", view->HPercent);
  WriteIntValClamped(u"rotY", view->RotY, 360, 0);
  if (view->DepthPercent != 0) WritePercentVal(u"depthPercent", view->DepthPercent);
  WriteBoolVal(u"rAngAx", view->RAngAx);
  if (view->Perspective != 30) WriteIntValClamped(u"perspective", view->Perspective, 240, 0);
  WriteExtLst(view->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteSurface(plat::UStringView name, const TXlsxChartSurface* surface) {
  if (surface == nullptr) return;
  w_.WriteStartElement(name);
  // Thickness is written on every surface, even when it is zero.
  WriteDoubleVal(u"thickness", surface->Thickness);
  WriteShapeProperties(surface->SpPr);
  WritePictureOptions(surface->PictureOptions.get());
  WriteExtLst(surface->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WritePictureOptions(const TXlsxChartPictureOptions* options) {
  if (options == nullptr) return;
  w_.WriteStartElement(u"pictureOptions");
  WriteBoolVal(u"applyToFront", options->ApplyToFront);
  WriteBoolVal(u"applyToSides", options->ApplyToSides);
  WriteBoolVal(u"applyToEnd", options->ApplyToEnd);
  // Any format other than Stack or StackScale is written as "stretch".
  WriteTextVal(u"pictureFormat", options->PictureFormat == TXlsxChartPictureFormat::Stack        ? u"stack"
                                 : options->PictureFormat == TXlsxChartPictureFormat::StackScale ? u"stackScale"
                                                                                                 : u"stretch");
  const double unit = options->PictureStackUnit;
  // A negative or NaN stack unit is written as 0. Other values are written as they are.
  WriteDoubleVal(u"pictureStackUnit", unit < 0 || std::isnan(unit) ? 0 : unit);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteDTable(const TXlsxChartDTable* table) {
  if (table == nullptr) return;
  w_.WriteStartElement(u"dTable");
  WriteBoolVal(u"showHorzBorder", table->ShowHorzBorder);
  WriteBoolVal(u"showVertBorder", table->ShowVertBorder);
  WriteBoolVal(u"showOutline", table->ShowOutline);
  WriteBoolVal(u"showKeys", table->ShowKeys);
  WriteShapeProperties(table->SpPr);
  WriteTextProperties(table->TxPr);
  WriteExtLst(table->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WritePivotFmts(const TXlsxChartPivotFmts* formats) {
  if (formats == nullptr) return;
  w_.WriteStartElement(u"pivotFmts");
  for (int32_t i = 0; i < formats->Items.Count(); ++i) {
    const TXlsxChartPivotFmt* format = formats->Items.GetItem(i);
    if (format == nullptr) continue;
    w_.WriteStartElement(u"pivotFmt");
    WriteInt64Val(u"idx", format->Idx);
    WriteShapeProperties(format->SpPr);
    WriteTextProperties(format->TxPr);
    WriteMarker(format->Marker.get());
    WriteDLbl(format->DLbl.get());
    WriteExtLst(format->ExtLst.get());
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// Formulas, caches and data sources

void TXlsxChartWriter::WriteFormula(const TXlsxChartFormulaRecord* formula) {
  plat::UString text;
  // A null formula or one without tokens still yields an empty f element. Otherwise the tokens are
  // turned into text with the cells' globals when cells are present, and a leading '=' is removed,
  // so "=Sheet1!$A$1" is written as "Sheet1!$A$1".
  if (formula != nullptr && formula->HasTokens()) {
    IFormulaGlobals* globals = host_.Cells != nullptr ? host_.Cells->Globals() : nullptr;
    text = GetFormulaTextEx(*formula->Tokens, 0, 0, 0, true, DzvConsts::MaxFormulaStringLen, globals, host_.Cells);
    if (!text.empty() && text.front() == u'=') text.erase(0, 1);
  }
  w_.WriteStartElementPrefixed(u"f", u"c", u"", false);
  if (!text.empty()) w_.WriteStringEx(text, false);
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteStrRef(const TXlsxChartStrRef* ref) {
  if (ref == nullptr) return;
  w_.WriteStartElement(u"strRef");
  WriteFormula(ref->Formula.get());
  // The reference itself is passed along as the stored fallback, so its saved string cache is
  // written when evaluation is not possible.
  WriteDataCache(u"strCache", ref->Formula.get(), false, false, ref);
  WriteExtLst(ref->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteNumRef(const TXlsxChartNumRef* ref) {
  if (ref == nullptr) return;
  w_.WriteStartElement(u"numRef");
  WriteFormula(ref->Formula.get());
  WriteDataCache(u"numCache", ref->Formula.get(), false, true, ref);
  WriteExtLst(ref->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteMultiLvlStrRef(const TXlsxChartMultiLvlStrRef* ref) {
  if (ref == nullptr) return;
  w_.WriteStartElement(u"multiLvlStrRef");
  WriteFormula(ref->Formula.get());
  // A multi-level reference without a formula writes no cache at all. String and number references
  // always go through WriteDataCache, which falls back to their stored cache.
  if (ref->Formula) WriteDataCache(u"multiLvlStrCache", ref->Formula.get(), true, false, ref);
  WriteExtLst(ref->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteDataCache(plat::UStringView name, const TXlsxChartFormulaRecord* formula,
                                      bool multiLevel, bool numeric, const TXlsxChartRef* stored) {
  // Rows of values: points run along a row, one row per level.
  std::vector<TCellValue> values;
  std::vector<plat::UString> formats;
  int32_t count = 0, levels = 0;
  bool downColumns = false;
  int32_t cols = 0;
  bool evaluated = false;
  // Evaluation needs both tokens and a workbook. If either is missing, evaluated stays false.
  if (formula != nullptr && formula->HasTokens() && host_.Workbook != nullptr) {
    try {
      if (multiLevel) {
        int32_t rows = 0;
        // The range comes back flattened into values, with one format per cell and its row and
        // column counts.
        evaluated = TChartAIRecord::EvaluateLinkArray(formula->Tokens.get(), host_.Workbook, host_.SheetIndex, true,
                                                      rows, cols, values, &formats);
        // A range taller than wide holds its levels in columns, the
        // innermost in the last column.
        downColumns = rows > cols;
        // For example, 3 rows by 2 columns gives downColumns true, 3 points and 2 levels. A range
        // of 2 rows by 3 columns gives 3 points and 2 levels laid out along the rows.
        count = downColumns ? rows : cols;
        levels = downColumns ? cols : rows;
      } else {
        bool downRows = true, emptyResult = false;
        // A single-level reference becomes one flat list, and every value is one point.
        values = TChartAIRecord::EvaluateLink(formula->Tokens.get(), host_.Workbook, host_.SheetIndex, true, downRows,
                                              true, emptyResult, &formats);
        count = static_cast<int32_t>(values.size());
        levels = 1;
        evaluated = true;
      }
    } catch (const plat::Exception&) {
      evaluated = false;
    }
  }
  if (!evaluated) {
    // A formula the engine cannot evaluate (or no workbook to evaluate it
    // in) keeps the values the file cached for it.
    if (stored != nullptr) WriteStoredCache(name, *stored);
    return;
  }
  w_.WriteStartElementPrefixed(name, u"c", u"", false);
  // Only a numeric cache gets a formatCode, taken from the first cell. An empty first format is
  // written as General.
  if (numeric && !formats.empty()) w_.WriteElementStringEx(u"formatCode", formats[0].empty() ? u"General" : formats[0], false);
  WriteInt64Val(u"ptCount", count);
  // Levels are written from the last down to 0. In the column layout this puts the last, innermost
  // column first.
  for (int32_t level = levels - 1; level >= 0; --level) {
    if (multiLevel) w_.WriteStartElement(u"lvl");
    for (int32_t j = 0; j < count; ++j) {
      size_t index = 0;
      // In the column layout, a row-major flat index picks column level of row j, so with 2
      // columns, point 1 of level 1 is 1*2+1 = 3. In the row layout, 3 points per row give point 2
      // of level 1 at 1*3+2 = 5.
      if (!multiLevel)
        index = static_cast<size_t>(j);
      else if (downColumns)
        index = static_cast<size_t>(j) * static_cast<size_t>(cols) + static_cast<size_t>(level);
      else
        index = static_cast<size_t>(level) * static_cast<size_t>(count) + static_cast<size_t>(j);
      // Missing or empty cells produce no pt element. ptCount still counts them, so the idx values
      // can have gaps.
      if (index >= values.size()) continue;
      const TCellValue& value = values[index];
      if (value.IsEmpty()) continue;
      // A multi-level cache looks up the format by the flat cell index, and a single-level cache
      // by the point number.
      const size_t formatIndex = multiLevel ? index : static_cast<size_t>(j);
      const plat::UStringView format = formatIndex < formats.size() ? plat::UStringView(formats[formatIndex]) : u"";
      w_.WriteStartElement2(u"pt", false);
      w_.WriteAttributeInt64(u"idx", j);
      w_.WriteElementStringEx(u"v", FormatCacheValue(value, format, numeric), false);
      w_.WriteEndElement();
    }
    if (multiLevel) w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteStoredCache(plat::UStringView name, const TXlsxChartRef& stored) {
  // Writes a cache exactly as the file stored it, choosing the layout by the reference's dynamic
  // type. A reference without a stored cache writes nothing, not even an empty cache element.
  const auto strPoints = [&](const std::vector<std::unique_ptr<TXlsxChartStrVal>>& points) {
    for (const auto& point : points) {
      w_.WriteStartElement2(u"pt", false);
      w_.WriteAttributeInt64(u"idx", point->Idx);
      w_.WriteElementStringEx(u"v", point->Text, false);
      w_.WriteEndElement();
    }
  };
  // The count is the last listed point's Idx plus one, so points with Idx 0, 2 and 5 give 6. An
  // empty list gives 0.
  const auto pointCount = [](const auto& points) -> int64_t { return points.empty() ? 0 : points.back()->Idx + 1; };
  if (const auto* str = dynamic_cast<const TXlsxChartStrRef*>(&stored)) {
    if (!str->StrCache) return;
    w_.WriteStartElementPrefixed(name, u"c", u"", false);
    WriteInt64Val(u"ptCount", pointCount(str->StrCache->Points));
    strPoints(str->StrCache->Points);
    WriteExtLst(str->StrCache->ExtLst.get());
    w_.WriteEndElement();
  } else if (const auto* num = dynamic_cast<const TXlsxChartNumRef*>(&stored)) {
    if (!num->NumCache) return;
    const TXlsxChartNumData& data = *num->NumCache;
    w_.WriteStartElementPrefixed(name, u"c", u"", false);
    if (!data.FormatCode.empty()) w_.WriteElementStringEx(u"formatCode", data.FormatCode, false);
    WriteInt64Val(u"ptCount", pointCount(data.Points));
    for (const auto& point : data.Points) {
      w_.WriteStartElement2(u"pt", false);
      w_.WriteAttributeInt64(u"idx", point->Idx);
      w_.WriteAttribute(u"formatCode", point->FormatCode);
      // A stored error is written as its error text. Every other value is written as a number.
      if (point->Value.IsError())
        w_.WriteElementStringEx(u"v", FormulaErrorText(point->Value.GetAsError()), false);
      else
        w_.WriteElementNumber(u"v", point->Value.GetAsNumber());
      w_.WriteEndElement();
    }
    WriteExtLst(data.ExtLst.get());
    w_.WriteEndElement();
  } else if (const auto* multi = dynamic_cast<const TXlsxChartMultiLvlStrRef*>(&stored)) {
    if (!multi->MultiLvlStrCache) return;
    const TXlsxChartMultiLvlStrData& data = *multi->MultiLvlStrCache;
    int64_t count = 0;
    // A multi-level cache declares the largest point count among its levels.
    for (const auto& level : data.Levels) count = std::max(count, pointCount(level->Points));
    w_.WriteStartElementPrefixed(name, u"c", u"", false);
    WriteInt64Val(u"ptCount", count);
    for (const auto& level : data.Levels) {
      w_.WriteStartElement2(u"lvl", false);
      strPoints(level->Points);
      w_.WriteEndElement();
    }
    WriteExtLst(data.ExtLst.get());
    w_.WriteEndElement();
  }
}

plat::UString TXlsxChartWriter::FormatCacheValue(const TCellValue& value, plat::UStringView format, bool numeric) {
  // An error is written as its text in either cache: a #N/A left on purpose
  // stays a gap instead of becoming a zero point.
  if (value.IsError()) return FormulaErrorText(value.GetAsError());
  if (numeric) {
    double number = 0;
    // Numbers and dates are taken as they are. Other values are converted with the workbook's 1904
    // setting, and a value that cannot be converted becomes 0.
    if (value.IsNumber() || value.IsDateTime())
      number = value.GetAsNumber();
    else if (!TryValueToDouble(value.ToFormulaValue(), number, dates1904_))
      number = 0;
    // The form the sheet writer gives the cell's own value (15 digits, 17
    // where 15 do not read back), so that the cache holds the same number.
    if (number > -2147483648.0 && number < 2147483647.0 && number == std::trunc(number))
      return plat::IntToStr(static_cast<int64_t>(number));
    return TOpenXmlWriter::NumberText(number);
  }
  // In a string cache, text is kept verbatim. Numbers, dates and booleans are rendered with the
  // cell's format through the workbook, when it offers formatting.
  if (value.IsString()) return value.GetAsString();
  return TDzvNumberFormat::FormatValueToString(value, format, dynamic_cast<INumberFormatWorkbook*>(host_.Workbook));
}

void TXlsxChartWriter::WriteStrLit(const TXlsxChartStrData* data) {
  if (data == nullptr) return;
  w_.WriteStartElement(u"strLit");
  // An empty literal writes neither ptCount nor points. Otherwise ptCount is the number of points,
  // not the last Idx plus one as in stored caches.
  if (!data->Points.empty()) {
    WriteInt64Val(u"ptCount", static_cast<int64_t>(data->Points.size()));
    for (const auto& point : data->Points) {
      w_.WriteStartElement2(u"pt", false);
      w_.WriteAttributeInt64(u"idx", point->Idx);
      w_.WriteElementStringEx(u"v", point->Text, false);
      w_.WriteEndElement();
    }
  }
  WriteExtLst(data->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteNumLit(const TXlsxChartNumData* data) {
  if (data == nullptr) return;
  w_.WriteStartElement(u"numLit");
  // A number literal always carries a formatCode element, even when the code is empty.
  w_.WriteElementStringEx(u"formatCode", data->FormatCode, false);
  if (!data->Points.empty()) {
    WriteInt64Val(u"ptCount", static_cast<int64_t>(data->Points.size()));
    for (const auto& point : data->Points) {
      w_.WriteStartElement2(u"pt", false);
      w_.WriteAttributeInt64(u"idx", point->Idx);
      w_.WriteAttribute(u"formatCode", point->FormatCode);
      // Any value that is not a number is written as error text.
      if (point->Value.IsNumber())
        w_.WriteElementNumber(u"v", point->Value.GetAsNumber());
      else
        w_.WriteElementStringEx(u"v", FormulaErrorText(point->Value.GetAsError()), false);
      w_.WriteEndElement();
    }
  }
  WriteExtLst(data->ExtLst.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteAxDataSource(plat::UStringView name, const TXlsxChartAxDataSource* source) {
  if (source == nullptr) return;
  w_.WriteStartElement(name);
  const TXlsxChartRef* ref = source->Ref.get();
  // The kind chooses the element. The literal kinds take their points from the cache held on the
  // reference object. A reference of the wrong dynamic type casts to null, so the wrapper element
  // ends up empty.
  switch (source->Kind) {
    case TAxDataSourceType::StrRef: WriteStrRef(dynamic_cast<const TXlsxChartStrRef*>(ref)); break;
    case TAxDataSourceType::MultiLvlStrRef:
      WriteMultiLvlStrRef(dynamic_cast<const TXlsxChartMultiLvlStrRef*>(ref));
      break;
    case TAxDataSourceType::NumRef: WriteNumRef(dynamic_cast<const TXlsxChartNumRef*>(ref)); break;
    case TAxDataSourceType::StrLit:
      if (const auto* str = dynamic_cast<const TXlsxChartStrRef*>(ref)) WriteStrLit(str->StrCache.get());
      break;
    case TAxDataSourceType::NumLit:
      if (const auto* num = dynamic_cast<const TXlsxChartNumRef*>(ref)) WriteNumLit(num->NumCache.get());
      break;
  }
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteNumDataSource(plat::UStringView name, const TXlsxChartNumDataSource* source) {
  if (source == nullptr) return;
  w_.WriteStartElement(name);
  // IsRef writes a numRef. Otherwise the reference's number cache is written as a literal, and
  // without a reference the element stays empty.
  if (source->IsRef)
    WriteNumRef(source->Ref.get());
  else if (source->Ref)
    WriteNumLit(source->Ref->NumCache.get());
  w_.WriteEndElement();
}

void TXlsxChartWriter::WriteSerTx(const TXlsxChartSerTx* tx) {
  if (tx == nullptr) return;
  w_.WriteStartElement(u"tx");
  // A cell reference wins. The literal name V is written only when there is no StrRef.
  if (tx->StrRef)
    WriteStrRef(tx->StrRef.get());
  else
    w_.WriteElementStringEx(u"v", tx->V, false);
  w_.WriteEndElement();
}

// ---------------------------------------------------------------------------
// One part on its own

TXlsxChartPartOutput WriteXlsxChartPart(const TXlsxChartSpace& space, const TXlsxChartHost& host,
                                        plat::UStringView partName, int32_t chartNumber) {
  TXlsxChartPartOutput output;
  // The writers live in an inner scope so they end before the stream's bytes are moved out. Flush
  // pushes any buffered XML into the stream before that happens.
  plat::TMemoryStream stream;
  {
    TOpenXmlWriter writer(nullptr, false, true);
    writer.SetXmlStream(stream, false);
    TXlsxDrawingWriter drawing(writer, nullptr);
    TXlsxChartWriter chartWriter(writer, drawing, host, partName);
    chartWriter.WriteChartPart(space, chartNumber);
    writer.Flush();
    output.Relationships = chartWriter.Relationships();
    // The kept parts are moved out of the chart writer rather than copied. The writer is not used
    // again after this.
    output.Parts = std::move(chartWriter.Parts());
  }
  output.Bytes = std::move(stream.Bytes());
  return output;
}

void WriteXlsxChartPackagePart(TOpenXmlWriter& writer, TXlsxDrawingWriter& drawingWriter,
                               const TXlsxChartSpace& space, const TXlsxChartHost& host, plat::UStringView partName,
                               int32_t chartNumber) {
  // The chart part is created before writing, so the chart's own relationships are added to it
  // through AddRelationship further down.
  writer.CreatePart(partName, kXlsxChartContentType);
  TXlsxChartWriter chartWriter(writer, drawingWriter, host, partName);
  chartWriter.WriteChartPart(space, chartNumber);
  // The kept parts take names no part of the package has yet.
  std::vector<TXlsxChartExtraPart>& parts = chartWriter.Parts();
  std::vector<std::pair<plat::UString, plat::UString>> renamed;
  // Each kept part asks the writer for a unique name. The kept parts are only written later, so a
  // name already handed out in this loop is checked separately and retried with "_" appended.
  for (TXlsxChartExtraPart& part : parts) {
    plat::UString unique = writer.MakeUniquePartName(part.PartName);
    for (const auto& [from, to] : renamed)
      if (to == unique) unique = writer.MakeUniquePartName(unique + u"_");
    renamed.emplace_back(part.PartName, unique);
  }
  // Maps an original part name to its new one. Names never renamed, such as external targets, are
  // returned unchanged.
  const auto nameOf = [&](const plat::UString& target) {
    for (const auto& [from, to] : renamed)
      if (from == target) return to;
    return target;
  };
  // External targets (TargetMode 1) are kept as they are. Internal ones point to the renamed part,
  // relative to the source. A relationship of the chart part goes to the current part, and one of
  // a kept part is added with its source named explicitly.
  const auto relate = [&](plat::UStringView source, const TXlsxChartPartRelationship& rel, bool current) {
    const plat::UString target = rel.TargetMode == 1 ? rel.Target : UriMakeRelative(source, nameOf(rel.Target));
    if (current)
      writer.AddRelationship(target, rel.TargetMode, rel.Id, rel.Type);
    else
      writer.AddPackageRelationship(source, target, rel.Id, rel.Type, rel.TargetMode);
  };
  // The chart part's relationships are added first. Each kept part is then written under its new
  // name, followed by its own relationships.
  for (const TXlsxChartPartRelationship& rel : chartWriter.Relationships()) relate(partName, rel, true);
  for (TXlsxChartExtraPart& part : parts) {
    const plat::UString name = nameOf(part.PartName);
    writer.WritePart(name, part.ContentType, part.Data);
    for (const TXlsxChartPartRelationship& rel : part.Relationships) relate(name, rel, false);
  }
}

}  // namespace dzv
