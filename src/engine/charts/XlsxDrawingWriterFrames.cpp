// Graphic frames of the drawing writer (embedded charts, the chart of a
// chart sheet, the frames of slicers, timeslicers and web extensions, whose
// wrappers are in XlsxDrawingWriterExtensionFrames.cpp), the chart
// references they hold, and the chart parts and chart drawings those
// references queue, written after the sheets.

#include <functional>

#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartWriter.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/charts/XlsxDrawingWriterExtensionFrames.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/NumberText.h"
#include "engine/core/StrUtils.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"

namespace dzv {

namespace xlsx_drawing_writer_frames {

// The chart space a chart definition holds; none for BIFF8 records.
const TXlsxChartSpace* SpaceOfDefinition(const TCoreChartDef* definition) {
  const auto* chart = dynamic_cast<const TChartDef*>(definition);
  return chart != nullptr ? chart->GetXlsxChartSpace() : nullptr;
}

// The 0-based index of a sheet in its workbook; 0 when not found.
int32_t SheetIndexOf(TWorkbook* book, const TSheet* sheet) {
  if (book == nullptr) return 0;
  for (int32_t i = 0; i < book->SheetCount(); ++i)
    if (&book->Sheet(i) == sheet) return i;
  return 0;
}

}  // namespace xlsx_drawing_writer_frames

namespace frames = xlsx_drawing_writer_frames;

const TXlsxChartSpace* TXlsxDrawingWriter::EmbeddedChartSpace(const TMsObj& obj) {
  const TDzvChart* chart = obj.GetChart();
  return chart != nullptr ? frames::SpaceOfDefinition(chart->ChartDef.get()) : nullptr;
}

// Opens a:graphic and a:graphicData with the given uri, lets the callback write the body inside
// graphicData, then closes both elements in reverse order; the prefix scope covers only the
// elements written while it lives.
void TXlsxDrawingWriter::WriteGraphic(plat::UStringView uri, const std::function<void()>& content) {
  const TXlsxPrefixScope prefix(w_, u"a");
  w_.WriteStartElement2(u"graphic", false);
  w_.WriteStartElement2(u"graphicData", false);
  w_.WriteAttribute(u"uri", uri);
  content();
  w_.WriteEndElement();
  w_.WriteEndElement();
}

// cNvGraphicFramePr is opened before the inner prefix scope, so it keeps the writer's current
// prefix while graphicFrameLocks is written under "a".
void TXlsxDrawingWriter::WriteGraphicFrameLocks(bool noChangeAspect) {
  w_.WriteStartElement2(u"cNvGraphicFramePr", false);
  {
    const TXlsxPrefixScope prefix(w_, u"a");
    w_.WriteStartElement(u"graphicFrameLocks");
    if (noChangeAspect) w_.WriteAttribute(u"noChangeAspect", u"1");
    w_.WriteEndElement();
  }
  w_.WriteEndElement();
}

// Writes the children in the order nvGraphicFramePr, xfrm, graphic; kind is 0 when the object has
// no extension.
void TXlsxDrawingWriter::WriteGraphicFrame(const TSheetDrawingContext& context, TEscherOPTRecord& opt, TMsObj& obj) {
  const int32_t kind = obj.Extension ? obj.Extension->Kind : 0;
  w_.WriteStartElement(u"graphicFrame");
  w_.WriteAttribute(u"macro", MacroText(context, obj));
  if (obj.IsPublished()) w_.WriteAttribute(u"fPublished", u"1");
  w_.WriteStartElement(u"nvGraphicFramePr");
  WriteObjectCNvPr(opt, obj);
  WriteGraphicFrameLocks(opt.GetLockAspectRatio());
  w_.WriteEndElement();
  WriteTransform(&opt, nullptr, false);
  // Only extension kinds 2 to 5 get their uri from XlsxGraphicDataUri; any other kind, including a
  // plain chart, uses the chart namespace as the uri.
  const TXlsxObjectExtension* extension = kind >= 2 && kind <= 5 ? obj.Extension.get() : nullptr;
  // kept means that extension XML read from the file is written back raw instead of being rebuilt
  // from the object.
  const bool kept = obj.Extension && kind != 0 && !obj.Extension->Xml.empty();
  // When the kept XML is itself a graphicData element, it goes straight inside a:graphic and
  // WriteGraphic is bypassed, so no second graphicData wraps it.
  if (kept && IsKeptGraphicDataElement(obj.Extension->Xml)) {
    // The element as read carries its own uri.
    const TXlsxPrefixScope prefix(w_, u"a");
    w_.WriteStartElement2(u"graphic", false);
    w_.WriteRaw(obj.Extension->Xml);
    w_.WriteEndElement();
  } else {
    const plat::UString uri = extension != nullptr ? XlsxGraphicDataUri(kind) : w_.Namespaces()[TOfficeNamespace::Chart];
    WriteGraphic(uri, [&] {
      if (kept) {
        w_.WriteRaw(obj.Extension->Xml);
      } else if (const TXlsxChartSpace* space = EmbeddedChartSpace(obj)) {
        WriteChartRef(context, *space);
      } else if (const auto* web = dynamic_cast<const TXlsxWebExtension*>(extension); web != nullptr && kind == 5) {
        TXlsxDrawingFrames::WriteWebExtensionRef(*this, *web);
      }
    });
  }
  w_.WriteEndElement();
}

bool TXlsxDrawingWriter::CanWriteChartSheet(const TSheet& sheet) {
  const auto* chart = dynamic_cast<const TChartDef*>(sheet.ChartDef.get());
  // All four conditions must hold; WriteChartSheetAnchor returns early and writes nothing when any
  // one of them fails.
  return sheet.IsChartSheet() && chart != nullptr && chart->XlsxChartSpace && chart->SheetChartProps;
}

void TXlsxDrawingWriter::WriteChartSheetAnchor(const TSheetDrawingContext& context) {
  TSheet& sheet = *context.Sheet;
  const auto* chart = dynamic_cast<const TChartDef*>(sheet.ChartDef.get());
  if (!CanWriteChartSheet(sheet)) {
    // The package writer leaves such a sheet out; nothing to place here.
    Trace(u"A chart sheet without a chart space or frame properties has no chart frame.");
    return;
  }
  const TSheetChartProps& props = *chart->SheetChartProps;
  // sizes_ is built lazily from the first chart sheet that reaches this point and is reused by
  // later calls for as long as it stays set.
  if (!sizes_)
    sizes_ = RowColSize::Create(options_.RowColSizePercent, sheet, options_.RowColSizeFactor1,
                                options_.RowColSizeFactor2);
  WriteAbsoluteAnchorStart(props.Anchor.Inc(), *sizes_);
  WriteChartSheetGraphicFrame(context, *chart);
  w_.WriteStartElement2(u"clientData", false);
  // Both flags pass true as their default value.
  w_.WriteAttributeBoolDef(u"fLocksWithSheet", props.LocksWithSheet, true);
  w_.WriteAttributeBoolDef(u"fPrintsWithSheet", props.PrintsWithSheet, true);
  w_.WriteEndElement();
  // Closes the absolute anchor opened by WriteAbsoluteAnchorStart.
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteChartSheetGraphicFrame(const TSheetDrawingContext& context, const TChartDef& chart) {
  const TSheetChartProps* props = chart.SheetChartProps.get();
  const TXlsxChartSpace* space = chart.GetXlsxChartSpace();
  // Repeats the check of CanWriteChartSheet so that this method can also be called on its own
  // without dereferencing null.
  if (props == nullptr || space == nullptr) return;
  w_.WriteStartElement(u"graphicFrame");
  w_.WriteAttribute(u"macro", props->Macro);
  if (props->Published) w_.WriteAttribute(u"fPublished", u"1");
  w_.WriteStartElement(u"nvGraphicFramePr");
  WriteCNvPr(props->Name, props->AltText, false, props->FrameExtensions, props->HoverHyperlink,
             props->ClickHyperlink, props->Title, props->Hidden, props->ShapeId);
  // Only bit 0 of FrameLocks is read: FrameLocks 3 gives noChangeAspect, while FrameLocks 2 does
  // not.
  WriteGraphicFrameLocks((props->FrameLocks & 1) != 0);
  w_.WriteEndElement();
  // Its place is the anchor's.
  WriteTransform(nullptr, nullptr, false);
  WriteGraphic(w_.Namespaces()[TOfficeNamespace::Chart], [&] { WriteChartRef(context, *space); });
  w_.WriteEndElement();
}

void TXlsxDrawingWriter::WriteChartRef(const TSheetDrawingContext& context, const TXlsxChartSpace& space) {
  const TOpenXmlNamespaces& ns = w_.Namespaces();
  // Charts are numbered 1-based in queue order. With two charts already queued, this one becomes
  // chart3.xml, and WriteChartParts later walks the same queue in the same order.
  const int32_t n = static_cast<int32_t>(pendingCharts_.size()) + 1;
  const plat::UString& part = w_.GetCurrentPartName();
  // The relative path is resolved against the current part and stored as an absolute uri in the
  // queue; UriMakeRelative turns it back into a target relative to the part for the relationship.
  const plat::UString uri = ResolveRelationshipTarget(part, u"../charts/chart" + plat::IntToStr(n) + u".xml");
  // Only pointers to the chart space and sheet are queued, so both must stay alive until
  // WriteChartParts has run.
  pendingCharts_.push_back(TXlsxChartAndUri{uri, &space, context.Sheet, context.DrawingNumber});
  // The relationship is added to the current part before c:chart is written, so the r:id attribute
  // names a relationship that already exists.
  const plat::UString id = w_.GetRelId(NextRelId());
  w_.AddRelationship(UriMakeRelative(part, uri), 0, id, ns[TOfficeNamespace::RelChart]);
  w_.WriteStartElementPrefixed(u"chart", u"c", ns[TOfficeNamespace::Chart], false);
  w_.WriteAttributePrefixed(u"r", u"id", id, ns[TOfficeNamespace::Relationships]);
  w_.WriteEndElement();
}

// Runs after the sheets, once the drawing parts have queued their charts; each queued entry
// becomes its own chart part.
void TXlsxDrawingWriter::WriteChartParts() {
  TWorkbook* book = workbook_;
  for (const TXlsxChartAndUri& pending : pendingCharts_) {
    ClearLinkedIds();
    // n is passed to the chart part writer and also names the chart drawing part, so the chart
    // part and its user-shapes part use the same number.
    const int32_t n = NextRelId();
    TXlsxChartHost host;
    host.Workbook = book != nullptr ? book->Workbook : nullptr;
    host.Cells = pending.Sheet != nullptr ? pending.Sheet->Cells.get() : nullptr;
    // When the sheet is null or is not found in the book, the index is 0, so the chart is given
    // the first sheet's index.
    host.SheetIndex = frames::SheetIndexOf(book, pending.Sheet);
    WriteXlsxChartPackagePart(w_, *this, *pending.ChartSpace, host, pending.Uri, n);
    // A list without items gets no part: the chart part names none.
    const TChartShapePropsList* shapes = pending.ChartSpace->UserShapes.get();
    if (shapes != nullptr && shapes->Count() > 0)
      WriteChartDrawingPart(TSheetDrawingContext{pending.Sheet, pending.DrawingNumber}, n, *shapes);
  }
}

void TXlsxDrawingWriter::WriteChartDrawingPart(const TSheetDrawingContext& context, int32_t n,
                                               const TChartShapePropsList& list) {
  // Creates a part whose root is c:userShapes; the shapes inside use the cdr prefix, and the "a"
  // namespace is declared on the root element.
  const TOpenXmlNamespaces& ns = w_.Namespaces();
  w_.CreatePart(GetChartDrawingPartName(n), kXlsxChartDrawingContentType);
  const TXlsxPrefixScope prefix(w_, u"cdr");
  w_.WriteStartDocument(u"userShapes", u"c", ns[TOfficeNamespace::Chart]);
  w_.WriteAttributePrefixed(u"xmlns", u"a", ns[TOfficeNamespace::DrawingMain], u"");
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TChartShapeProps* item = list.GetItem(i);
    // Items that are null or have no shape group are skipped without a trace.
    if (item != nullptr && item->ShapeGroup != nullptr) WriteUserShapeAnchor(context, list, i);
  }
  w_.WriteEndDocument();
}

void TXlsxDrawingWriter::WriteUserShapeAnchor(const TSheetDrawingContext& context, const TChartShapePropsList& list,
                                              int32_t index) {
  const TChartShapeProps& item = *list.GetItem(index);
  // Shape options are looked up 1-based, so the item at index 0 asks for shape 1.
  TEscherOPTRecord* opt = item.GetShapeOpt(index + 1);
  if (opt == nullptr) return;
  TMsObj* obj = opt->GetMsObj();
  // These are the same filters that WriteObject applies. Checking them here, before the anchor
  // element opens, keeps a skipped shape from leaving an empty anchor behind.
  if (context.Sheet == nullptr || !IsDrawingObjectWritten(SheetType(*context.Sheet), obj, opt, Strict()) ||
      !CanWriteObject(*opt))
    return;
  const plat::UString& cdr = w_.Namespaces()[TOfficeNamespace::ChartDrawing];
  // An absolute-size anchor holds from plus ext; a relative-size anchor holds from plus to.
  w_.WriteStartElementPrefixed(item.IsAbsSize ? u"absSizeAnchor" : u"relSizeAnchor", u"cdr", cdr, false);
  const auto point = [&](plat::UStringView name, double x, double y) {
    w_.WriteStartElement2(name, false);
    w_.WriteElementStringEx(u"x", DoubleToStrInvariant(x), false);
    w_.WriteElementStringEx(u"y", DoubleToStrInvariant(y), false);
    w_.WriteEndElement();
  };
  point(u"from", item.FromX, item.FromY);
  if (item.IsAbsSize) {
    w_.WriteStartElement2(u"ext", false);
    w_.WriteAttribute(u"cx", DoubleToStrInvariant(item.ExtCx));
    w_.WriteAttribute(u"cy", DoubleToStrInvariant(item.ExtCy));
    w_.WriteEndElement();
  } else {
    point(u"to", item.ToX, item.ToY);
  }
  // WriteObject checks the filters again and dispatches on the object type.
  WriteObject(context, *opt);
  // clientData is written only inside an absSizeAnchor.
  if (item.IsAbsSize) WriteClientData(obj);
  w_.WriteEndElement();
}

}  // namespace dzv
