// The chart part reader's frame: the part, the value readers, kept
// extension lists, shape and text properties, the chart space with its small
// children, the chart with its titles, layouts, legend, 3-D view, walls,
// data table and pivot formats, and the formulas, caches and data sources
// of series and texts.

#include "engine/charts/XlsxChartReader.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/biff8/PageSetup.h"
#include "engine/biff8/Sheet.h"
#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/charts/XlsxChartLegend.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/charts/XlsxChartTags.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/BaseXlsxRecordLoader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeOptionList.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/drawingrecords/XlsxChartPartHook.h"
#include "engine/drawingrecords/XlsxDrawingLoader.h"
#include "engine/drawingrecords/XlsxDrawingScopes.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/xlsx/XlsxChildren.h"

namespace dzv {

namespace xlsx_chart_reader {

void TraceChartValue(const plat::UString& text) {
  // Writes only when a trace listener is attached; otherwise the message the caller built is
  // dropped.
  if (DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(kXlsxChartValueTrace, text));
}

// The theme colour index of a scheme colour name of a colour map override.
int32_t ColorMapIndex(plat::UStringView name) {
  // The position in the table is the index: lt1 0, dk1 1, lt2 2, dk2 3, accent1 to accent6 4 to 9,
  // hlink 10, folHlink 11. For example, accent3 gives 6.
  static constexpr const char16_t* kNames[] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",
                                               u"accent1", u"accent2", u"accent3", u"accent4",
                                               u"accent5", u"accent6", u"hlink",   u"folHlink"};
  for (int32_t i = 0; i < 12; ++i)
    if (name == kNames[i]) return i;
  // A name not in the table gives 0, the same as lt1.
  return 0;
}

}  // namespace xlsx_chart_reader

using namespace xlsx_chart_reader;

// Holds references to the XML reader and the drawing loader, so both must outlive this reader. The
// record loader pointer may be null; ReadChartSpace checks it before use.
TXlsxChartReader::TXlsxChartReader(TOpenXmlReader& reader, IWorkbookApi* workbook,
                                   TBaseXlsxRecordLoader* recordLoader, int32_t sheetIndex, TDzvChart* ownerChart,
                                   TXlsxDrawingLoader& drawingLoader,
                                   std::vector<TPendingStructRef>* pendingStructRefs)
    : reader_(reader),
      workbook_(workbook),
      recordLoader_(recordLoader),
      sheetIndex_(sheetIndex),
      ownerChart_(ownerChart),
      drawingLoader_(drawingLoader),
      pendingStructRefs_(pendingStructRefs) {}

// ---------------------------------------------------------------------------
// The part

void TXlsxChartReader::ReadChartPart(plat::UStringView relId, TXlsxChartSpace& chartSpace) {
  // The main namespace scope is opened before the part is selected, and the part scope right
  // after. Both stay live while ReadChartRoot runs and end in reverse order when this method
  // returns.
  const plat::UString& chartNamespace = reader_.Namespaces()[TOfficeNamespace::Chart];
  TXlsxMainNamespaceScope outer(reader_, reader_.GetMainNamespace());
  reader_.SelectPartByRelId(relId, chartNamespace);
  TXlsxPartScope part(reader_);
  ReadChartRoot(chartSpace);
}

void TXlsxChartReader::ReadChartRoot(TXlsxChartSpace& chartSpace) {
  // Every element of the part is read while this 2013 file format scope is live.
  TXlsxFileFormatScope level(reader_, TSpreadsheetFormat::v2013);
  // At the top only chartSpace is read; other start tags are skipped whole and end tags are passed
  // over. Eof ends the loop even if the part has no closing tag left to visit.
  while (reader_.NextTag()) {
    if (reader_.IsEndTag()) continue;
    if (LookupChartSpace(reader_.GetTagName()) == xmltag::chartSpace)
      ReadChartSpace(chartSpace);
    else
      reader_.SkipTag();
    if (reader_.Eof()) break;
  }
}

// ---------------------------------------------------------------------------
// Value readers

bool TXlsxChartReader::ReadBoolVal() {
  // The attribute must be read before SkipTag moves the reader past the element. A missing or
  // empty val counts as true; otherwise the value is parsed with true as the fallback.
  const plat::UString& text = reader_.GetAttribute(u"val");
  const bool value = text.empty() ? true : reader_.GetAttributeAsBool(u"val", true);
  reader_.SkipTag();
  return value;
}

int32_t TXlsxChartReader::ReadIntVal(int32_t defaultValue) {
  // An empty val gives defaultValue, and defaultValue is also the parse fallback.
  const plat::UString& text = reader_.GetAttribute(u"val");
  const int32_t value = text.empty() ? defaultValue : reader_.GetAttributeAsInt(u"val", defaultValue);
  reader_.SkipTag();
  return value;
}

int64_t TXlsxChartReader::ReadInt64Val() {
  const plat::UString& text = reader_.GetAttribute(u"val");
  // An empty val gives 0, as it does in ReadDoubleVal below.
  const int64_t value = text.empty() ? 0 : reader_.GetAttributeAsInt64(u"val", 0);
  reader_.SkipTag();
  return value;
}

double TXlsxChartReader::ReadDoubleVal() {
  const plat::UString& text = reader_.GetAttribute(u"val");
  const double value = text.empty() ? 0 : reader_.GetAttributeAsDouble(u"val", 0);
  reader_.SkipTag();
  return value;
}

// defaultValue is in percent, like the attribute, and the result is always divided by 100. So val
// 50 or 50% gives 0.5, and a missing val with default 100 gives 1.0.
double TXlsxChartReader::ReadPercentValDef(double defaultValue) {
  plat::UString text = reader_.GetAttribute(u"val");
  double value = defaultValue;
  if (!text.empty()) {
    // Strict files write the percent sign.
    if (text.back() == u'%') text.pop_back();
    double number = 0;
    // Unlike the other value readers, text that isn't a number raises core error 1 with the text
    // instead of falling back to the default.
    if (!TryStrToNumber(text, false, number)) DzvRaiseCoreError(1, {text});
    value = number;
  }
  reader_.SkipTag();
  return value / 100.0;
}

plat::UString TXlsxChartReader::ReadTextVal() {
  // Copied before SkipTag, because the attribute belongs to the element being left. Callers
  // compare it against known words and map any other text to a default of their own.
  plat::UString text = reader_.GetAttribute(u"val");
  reader_.SkipTag();
  return text;
}

// ---------------------------------------------------------------------------
// Shared routines

TChartSpPr TXlsxChartReader::ReadShapeProperties() {
  // A fresh object with its own shape properties and an empty option list. The drawing loader
  // fills a complete structure, and no state is carried over from earlier elements.
  const TObjectPropertiesRef object = TObjectProperties::CreateIntf();
  object->ShapeProperties = TShapeProperties::CreateIntf();
  object->ShapeProperties->ShapeOptions = std::make_shared<TShapeOptionList>();
  drawingLoader_.ReadShapeProps(*object);
  return object;
}

void TXlsxChartReader::ReadTextProperties(TTxPr& txPr) {
  // Reset first, so nothing read for an earlier txPr into the same object stays behind.
  txPr = TTxPr();
  drawingLoader_.ReadTextBody(txPr, nullptr);
}

void TXlsxChartReader::KeepExtLst(std::unique_ptr<TFutureStorage>& storage) {
  // The whole element, tags included, is read as text into one record and appended to storage.
  AddFutureStorage(storage, std::make_unique<TFutureStorageRecord>(reader_.ReadOuterXml()));
}

// ---------------------------------------------------------------------------
// Chart space

void TXlsxChartReader::ReadChartSpace(TXlsxChartSpace& space) {
  // Set before the children are read, so a part without style or c14:style keeps style 2. An empty
  // val also gives 2, and when both elements appear the later one wins.
  space.Style = 2;
  ReadChildren(reader_, [&] {
    switch (LookupChartSpace(reader_.GetTagName())) {
      case xmltag::date1904: space.Date1904 = ReadBoolVal(); break;
      case xmltag::lang: space.Lang = ReadTextVal(); break;
      case xmltag::roundedCorners: space.RoundedCorners = ReadBoolVal(); break;
      case xmltag::style:
      case xmltag::c14_style: space.Style = ReadIntVal(2); break;
      case xmltag::clrMapOvr: ReadClrMapOvr(space); break;
      case xmltag::pivotSource:
        // An empty pivotSource, like an empty protection below, is skipped and leaves its member
        // unset instead of holding an empty object.
        if (reader_.IsEmptyTag()) {
          reader_.SkipTag();
          break;
        }
        space.PivotSource = std::make_unique<TPivotSource>();
        ReadChildren(reader_, [&] {
          switch (LookupChartPivotSource(reader_.GetTagName())) {
            case xmltag::name: space.PivotSource->Name = reader_.ReadElementText(); break;
            case xmltag::fmtId: space.PivotSource->FmtId = ReadIntVal(); break;
            case xmltag::extLst: KeepExtLst(space.PivotSource->ExtLst); break;
            default: reader_.SkipTag(); break;
          }
        });
        break;
      case xmltag::protection:
        if (reader_.IsEmptyTag()) {
          reader_.SkipTag();
          break;
        }
        space.Protection = std::make_unique<TChartProtection>();
        ReadChildren(reader_, [&] {
          TChartProtection& p = *space.Protection;
          switch (LookupChartProtection(reader_.GetTagName())) {
            case xmltag::chartObject: p.ChartObject = ReadBoolVal(); break;
            case xmltag::data: p.Data = ReadBoolVal(); break;
            case xmltag::formatting: p.Formatting = ReadBoolVal(); break;
            case xmltag::selection: p.Selection = ReadBoolVal(); break;
            case xmltag::userInterface: p.UserInterface = ReadBoolVal(); break;
            default: reader_.SkipTag(); break;
          }
        });
        break;
      case xmltag::chart:
        space.Chart = std::make_unique<TXlsxChartChartRecord>();
        ReadChart(*space.Chart);
        break;
      case xmltag::spPr: space.SpPr = ReadShapeProperties(); break;
      case xmltag::txPr: ReadTextProperties(space.TxPr); break;
      case xmltag::externalData: ReadExternalData(space); break;
      case xmltag::printSettings:
        // Reading a page setup needs the record loader. Without one the element is skipped and
        // PrintSettings stays unset.
        if (recordLoader_ != nullptr) {
          auto setup = std::make_unique<TPageSetup>();
          recordLoader_->ReadChartPageSetup(*setup);
          space.PrintSettings = std::move(setup);
        } else {
          reader_.SkipTag();
        }
        break;
      case xmltag::userShapes: ReadUserShapes(space); break;
      case xmltag::extLst: space.AddFutureStorage(std::make_unique<TFutureStorageRecord>(reader_.ReadOuterXml())); break;
      default: reader_.SkipTag(); break;
    }
  });
}

void TXlsxChartReader::ReadClrMapOvr(TXlsxChartSpace& space) {
  // Every attribute is read before ReadChildren moves the reader into the element's children.
  space.ClrMapOvr = std::make_unique<TColorMapOvr>();
  TColorMapOvr& map = *space.ClrMapOvr;
  map.Bg1 = ColorMapIndex(reader_.GetAttribute(u"bg1"));
  map.Tx1 = ColorMapIndex(reader_.GetAttribute(u"tx1"));
  map.Bg2 = ColorMapIndex(reader_.GetAttribute(u"bg2"));
  map.Tx2 = ColorMapIndex(reader_.GetAttribute(u"tx2"));
  map.Accent1 = ColorMapIndex(reader_.GetAttribute(u"accent1"));
  map.Accent2 = ColorMapIndex(reader_.GetAttribute(u"accent2"));
  map.Accent3 = ColorMapIndex(reader_.GetAttribute(u"accent3"));
  map.Accent4 = ColorMapIndex(reader_.GetAttribute(u"accent4"));
  map.Accent5 = ColorMapIndex(reader_.GetAttribute(u"accent5"));
  map.Accent6 = ColorMapIndex(reader_.GetAttribute(u"accent6"));
  map.Hlink = ColorMapIndex(reader_.GetAttribute(u"hlink"));
  map.FolHlink = ColorMapIndex(reader_.GetAttribute(u"folHlink"));
  // Only the extension list is kept; the layout tag lookup is used to recognise it.
  ReadChildren(reader_, [&] {
    if (LookupChartLayout(reader_.GetTagName()) == xmltag::extLst)
      KeepExtLst(map.ExtLst);
    else
      reader_.SkipTag();
  });
}

void TXlsxChartReader::ReadExternalData(TXlsxChartSpace& space) {
  // The chart's own data workbook: its part with the parts it refers to,
  // kept to be written back.
  const plat::UString relId = reader_.GetRelAttribute(u"id");
  Nullable<bool> autoUpdate;
  // The children are walked even when relId is empty, so the element is always consumed.
  // autoUpdate stays null when its element is absent.
  ReadChildren(reader_, [&] {
    if (LookupChartExternalData(reader_.GetTagName()) == xmltag::autoUpdate)
      autoUpdate = ReadBoolVal();
    else
      reader_.SkipTag();
  });
  // With no relation id, or when no part comes back, ExternalData stays unset and the autoUpdate
  // read above is dropped.
  if (relId.empty()) return;
  auto data = std::make_unique<TXlsxChartExternalData>();
  data->AutoUpdate = autoUpdate;
  data->Part = reader_.ReadPartsAndRelationships(relId);
  if (data->Part) space.ExternalData = std::move(data);
}

void TXlsxChartReader::ReadUserShapes(TXlsxChartSpace& space) {
  // The list is made before the relId check, so a userShapes element leaves at least an empty
  // list.
  space.UserShapes = std::make_unique<TChartShapePropsList>();
  const plat::UString relId = reader_.GetRelAttribute(u"id");
  reader_.SkipTag();
  if (relId.empty()) return;
  // The loader gets sheetIndex_ less one; with the 1 that ReadChartFromFrame passes, that is 0.
  drawingLoader_.LoadChartUserShapes(ownerChart_, sheetIndex_ - 1, *space.UserShapes, relId);
}

// ---------------------------------------------------------------------------
// Chart, titles, layouts, legend, 3-D view, walls, data table, pivot formats

void TXlsxChartReader::ReadChart(TXlsxChartChartRecord& chart) {
  // Each recognised child replaces its member. Floor, side wall and back wall share ReadSurface.
  ReadChildren(reader_, [&] {
    switch (LookupChartChart(reader_.GetTagName())) {
      case xmltag::title: chart.Title = ReadTitle(); break;
      case xmltag::autoTitleDeleted: chart.AutoTitleDeleted = ReadBoolVal(); break;
      case xmltag::pivotFmts: chart.PivotFmts = ReadPivotFmts(); break;
      case xmltag::view3D: chart.View3D = ReadView3D(); break;
      case xmltag::floor: chart.Floor = ReadSurface(); break;
      case xmltag::sideWall: chart.SideWall = ReadSurface(); break;
      case xmltag::backWall: chart.BackWall = ReadSurface(); break;
      case xmltag::plotArea: chart.PlotArea = ReadPlotArea(); break;
      case xmltag::legend: chart.Legend = ReadLegend(); break;
      case xmltag::plotVisOnly: chart.PlotVisOnly = ReadBoolVal(); break;
      case xmltag::dispBlanksAs: {
        const plat::UString value = ReadTextVal();
        // gap and span map to their own values; zero and any other word give Zero.
        chart.DispBlanksAs = value == u"gap"    ? TXlsxChartDispBlanksAs::Gap
                             : value == u"span" ? TXlsxChartDispBlanksAs::Span
                                                : TXlsxChartDispBlanksAs::Zero;
        break;
      }
      case xmltag::showDLblsOverMax: chart.ShowDLblsOverMax = ReadBoolVal(); break;
      case xmltag::extLst: KeepExtLst(chart.ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
}

std::unique_ptr<TXlsxChartTitle> TXlsxChartReader::ReadTitle() {
  // An empty title element yields null, not a title with default fields. The other readers here
  // that begin with this check follow the same rule.
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto title = std::make_unique<TXlsxChartTitle>();
  ReadChildren(reader_, [&] {
    switch (LookupChartTitle(reader_.GetTagName())) {
      case xmltag::tx: title->Tx = ReadTx(); break;
      case xmltag::layout: title->Layout = ReadLayout(); break;
      case xmltag::overlay: title->Overlay = ReadBoolVal(); break;
      case xmltag::spPr: title->SpPr = ReadShapeProperties(); break;
      case xmltag::txPr: ReadTextProperties(title->TxPr); break;
      case xmltag::extLst: KeepExtLst(title->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return title;
}

std::unique_ptr<TXlsxChartTx> TXlsxChartReader::ReadTx() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto tx = std::make_unique<TXlsxChartTx>();
  // Unlike ReadSerTx, rich and strRef don't clear each other, so both can be set.
  ReadChildren(reader_, [&] {
    switch (LookupChartText(reader_.GetTagName())) {
      case xmltag::rich: ReadTextProperties(tx->Rich); break;
      case xmltag::strRef: tx->StrRef = ReadStrRef(); break;
      default: reader_.SkipTag(); break;
    }
  });
  return tx;
}

std::unique_ptr<TXlsxChartLayout> TXlsxChartReader::ReadLayout() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto layout = std::make_unique<TXlsxChartLayout>();
  ReadChildren(reader_, [&] {
    switch (LookupChartLayout(reader_.GetTagName())) {
      case xmltag::manualLayout: layout->ManualLayout = ReadManualLayout(); break;
      case xmltag::extLst: KeepExtLst(layout->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return layout;
}

// This reader has no empty-element check, so an empty manualLayout still yields an object with
// default fields.
std::unique_ptr<TXlsxChartManualLayout> TXlsxChartReader::ReadManualLayout() {
  auto layout = std::make_unique<TXlsxChartManualLayout>();
  // Any mode other than edge reads as Factor, and any layoutTarget other than inner reads as
  // Outer.
  const auto mode = [&] {
    return ReadTextVal() == u"edge" ? TXlsxChartLayoutMode::Edge : TXlsxChartLayoutMode::Factor;
  };
  ReadChildren(reader_, [&] {
    switch (LookupChartManualLayout(reader_.GetTagName())) {
      case xmltag::layoutTarget:
        layout->LayoutTarget = ReadTextVal() == u"inner" ? TXlsxChartLayoutTarget::Inner : TXlsxChartLayoutTarget::Outer;
        break;
      case xmltag::xMode: layout->XMode = mode(); break;
      case xmltag::yMode: layout->YMode = mode(); break;
      case xmltag::wMode: layout->WMode = mode(); break;
      case xmltag::hMode: layout->HMode = mode(); break;
      case xmltag::x: layout->X = ReadDoubleVal(); break;
      case xmltag::y: layout->Y = ReadDoubleVal(); break;
      case xmltag::w: layout->W = ReadDoubleVal(); break;
      case xmltag::h: layout->H = ReadDoubleVal(); break;
      case xmltag::extLst: KeepExtLst(layout->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return layout;
}

std::unique_ptr<TXlsxChartLegend> TXlsxChartReader::ReadLegend() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto legend = std::make_unique<TXlsxChartLegend>();
  // Entries are gathered locally and moved into the legend at the end. An empty legendEntry adds a
  // null, so later entries keep their positions.
  std::vector<std::unique_ptr<TXlsxChartLegendEntry>> entries;
  ReadChildren(reader_, [&] {
    switch (LookupChartLegend(reader_.GetTagName())) {
      case xmltag::legendPos: {
        const plat::UString pos = ReadTextVal();
        // b gives 0, tr 1, t 2, l 4, and r or any other word 3.
        legend->LegendPos = pos == u"b" ? 0 : pos == u"tr" ? 1 : pos == u"t" ? 2 : pos == u"l" ? 4 : 3;
        break;
      }
      case xmltag::legendEntry: {
        if (reader_.IsEmptyTag()) {
          reader_.SkipTag();
          entries.push_back(nullptr);
          break;
        }
        auto entry = std::make_unique<TXlsxChartLegendEntry>();
        ReadChildren(reader_, [&] {
          switch (LookupChartLegendEntry(reader_.GetTagName())) {
            case xmltag::idx: entry->Idx = ReadInt64Val(); break;
            case xmltag::delete_: entry->Delete = ReadBoolVal(); break;
            case xmltag::txPr: ReadTextProperties(entry->Data.TxPr); break;
            case xmltag::extLst: KeepExtLst(entry->ExtLst); break;
            default: reader_.SkipTag(); break;
          }
        });
        entries.push_back(std::move(entry));
        break;
      }
      case xmltag::layout: legend->Layout = ReadLayout(); break;
      case xmltag::overlay: legend->Overlay = ReadBoolVal(); break;
      case xmltag::spPr: legend->SpPr = ReadShapeProperties(); break;
      case xmltag::txPr: ReadTextProperties(legend->TxPr); break;
      case xmltag::extLst: KeepExtLst(legend->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  legend->LegendEntries = std::move(entries);
  return legend;
}

std::unique_ptr<TXlsxChartView3D> TXlsxChartReader::ReadView3D() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto view = std::make_unique<TXlsxChartView3D>();
  ReadChildren(reader_, [&] {
    switch (LookupChartView3D(reader_.GetTagName())) {
      // Both rotations and the perspective go through the view's setters rather than plain field
      // writes.
      case xmltag::rotX: view->SetRotX(ReadIntVal()); break;
      case xmltag::hPercent: view->HPercent = ReadPercentVal(); break;
      case xmltag::rotY: view->SetRotY(ReadIntVal()); break;
      case xmltag::depthPercent: view->DepthPercent = ReadPercentVal(); break;
      case xmltag::rAngAx: view->RAngAx = ReadBoolVal(); break;
      case xmltag::perspective: view->SetPerspective(ReadIntVal()); break;
      case xmltag::extLst: KeepExtLst(view->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return view;
}

std::unique_ptr<TXlsxChartSurface> TXlsxChartReader::ReadSurface() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto surface = std::make_unique<TXlsxChartSurface>();
  ReadChildren(reader_, [&] {
    switch (LookupChartSurface(reader_.GetTagName())) {
      case xmltag::thickness: surface->Thickness = ReadDoubleVal(); break;
      case xmltag::spPr: surface->SpPr = ReadShapeProperties(); break;
      case xmltag::pictureOptions: surface->PictureOptions = ReadPictureOptions(); break;
      case xmltag::extLst: KeepExtLst(surface->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return surface;
}

std::unique_ptr<TXlsxChartPictureOptions> TXlsxChartReader::ReadPictureOptions() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto options = std::make_unique<TXlsxChartPictureOptions>();
  ReadChildren(reader_, [&] {
    switch (LookupChartPictureOptions(reader_.GetTagName())) {
      case xmltag::applyToFront: options->ApplyToFront = ReadBoolVal(); break;
      case xmltag::applyToSides: options->ApplyToSides = ReadBoolVal(); break;
      case xmltag::applyToEnd: options->ApplyToEnd = ReadBoolVal(); break;
      case xmltag::pictureFormat: {
        const plat::UString format = ReadTextVal();
        // stack and stackScale are matched; any other word gives Stretch. An extension list child
        // falls to the default branch and is skipped.
        options->PictureFormat = format == u"stack"        ? TXlsxChartPictureFormat::Stack
                                 : format == u"stackScale" ? TXlsxChartPictureFormat::StackScale
                                                           : TXlsxChartPictureFormat::Stretch;
        break;
      }
      case xmltag::pictureStackUnit: options->PictureStackUnit = ReadDoubleVal(); break;
      default: reader_.SkipTag(); break;
    }
  });
  return options;
}

std::unique_ptr<TXlsxChartDTable> TXlsxChartReader::ReadDTable() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto table = std::make_unique<TXlsxChartDTable>();
  ReadChildren(reader_, [&] {
    switch (LookupChartDTable(reader_.GetTagName())) {
      case xmltag::showHorzBorder: table->ShowHorzBorder = ReadBoolVal(); break;
      case xmltag::showVertBorder: table->ShowVertBorder = ReadBoolVal(); break;
      case xmltag::showOutline: table->ShowOutline = ReadBoolVal(); break;
      case xmltag::showKeys: table->ShowKeys = ReadBoolVal(); break;
      case xmltag::spPr: table->SpPr = ReadShapeProperties(); break;
      case xmltag::txPr: ReadTextProperties(table->TxPr); break;
      case xmltag::extLst: KeepExtLst(table->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return table;
}

std::unique_ptr<TXlsxChartPivotFmts> TXlsxChartReader::ReadPivotFmts() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto formats = std::make_unique<TXlsxChartPivotFmts>();
  ReadChildren(reader_, [&] {
    // Tags other than pivotFmt, and empty pivotFmt elements, are skipped, so each kept format was
    // read from an element with children.
    if (LookupChartPivotFmts(reader_.GetTagName()) != xmltag::pivotFmt || reader_.IsEmptyTag())
      return reader_.SkipTag();
    auto format = std::make_unique<TXlsxChartPivotFmt>();
    TXlsxChartPivotFmt& f = *format;
    // Added to the list before its children are read. f still refers to the same heap object after
    // the move, because moving the unique_ptr doesn't move the format it owns.
    formats->Items.Add(std::move(format));
    ReadChildren(reader_, [&] {
      switch (LookupChartPivotFmt(reader_.GetTagName())) {
        case xmltag::idx: f.Idx = ReadInt64Val(); break;
        case xmltag::spPr: f.SpPr = ReadShapeProperties(); break;
        case xmltag::txPr: ReadTextProperties(f.TxPr); break;
        case xmltag::marker: f.Marker = ReadMarker(); break;
        case xmltag::dLbl: f.DLbl = ReadDLbl(); break;
        case xmltag::extLst: KeepExtLst(f.ExtLst); break;
        default: reader_.SkipTag(); break;
      }
    });
  });
  return formats;
}

// ---------------------------------------------------------------------------
// Formulas, caches and data sources

std::unique_ptr<TXlsxChartFormulaRecord> TXlsxChartReader::ReadFormula() {
  // An equals sign is prepended so the parser receives the text as a formula; for example,
  // Sheet1!$A$1 is parsed as =Sheet1!$A$1.
  const plat::UString text = reader_.ReadElementText();
  auto record = std::make_unique<TXlsxChartFormulaRecord>();
  // True only when strict chart formulas are asked for and missing-part errors are not turned off.
  const bool raiseOnUnsupported =
      (reader_.ErrorActions() & kErrorActionStrictChartFormulas) != 0 && !reader_.MissingPartErrorOff();
  // Only EDudoZovException is caught here; any other exception leaves the method.
  try {
    TFormulaConvertTextToInternal parser(dynamic_cast<IFormulaWorkbook*>(workbook_), u"=" + text, sheetIndex_, 1,
                                         raiseOnUnsupported);
    parser.SetPendingStructRefs(pendingStructRefs_);
    parser.Parse();
    record->Tokens = parser.TakeParsedTokens();
  } catch (const EDudoZovException&) {
    // Kept, empty: the chart loads without this reference.
    record->Tokens = std::make_unique<TParsedTokenList>();
  }
  return record;
}

bool TXlsxChartReader::KeepPointIdx(int64_t idx) {
  // Indexes from 0 to kMaxChartPointIdx are kept. For example, -1 or a value above the maximum is
  // traced and the caller drops the point.
  if (idx >= 0 && idx <= kMaxChartPointIdx) return true;
  TraceChartValue(u"A chart cache point with the index " + plat::IntToStr(idx) + u" was left out.");
  return false;
}

namespace xlsx_chart_reader {

// pt of a string cache or a cache level; the point when it is kept.
std::unique_ptr<TXlsxChartStrVal> ReadStrPoint(TOpenXmlReader& reader) {
  auto point = std::make_unique<TXlsxChartStrVal>();
  // A missing idx gives 0. Several points without idx therefore all get index 0 and keep their
  // file order through the stable sort.
  point->Idx = reader.GetAttribute(u"idx").empty() ? 0 : reader.GetAttributeAsInt64(u"idx", 0);
  ReadChildren(reader, [&] {
    // The first character is tested before the full name is compared.
    if (reader.GetTagChar() == u'v' && reader.GetTagName() == u"v")
      point->Text = reader.ReadElementText();
    else
      reader.SkipTag();
  });
  return point;
}

// String points in ascending index; points of equal index keep their order.
void SortStrPoints(std::vector<std::unique_ptr<TXlsxChartStrVal>>& points) {
  // Points with idx 2, 0, 2 in file order come out as 0, 2, 2, and the two 2s keep their file
  // order.
  std::stable_sort(points.begin(), points.end(),
                   [](const std::unique_ptr<TXlsxChartStrVal>& a, const std::unique_ptr<TXlsxChartStrVal>& b) {
                     return a->Idx < b->Idx;
                   });
}

}  // namespace xlsx_chart_reader

std::unique_ptr<TXlsxChartStrData> TXlsxChartReader::ReadStrData() {
  // The code of pt is computed once. A tag with a matching code is then confirmed by comparing the
  // whole name.
  static const uint32_t kPt = StrSwitchCode(u"pt");
  auto data = std::make_unique<TXlsxChartStrData>();
  std::vector<std::unique_ptr<TXlsxChartStrVal>> points;
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    if (StrSwitchCode(tag) == kPt && tag == u"pt") {
      std::unique_ptr<TXlsxChartStrVal> point = ReadStrPoint(reader_);
      // A point outside the kept range is read in full and then dropped, so it never reaches the
      // sort.
      if (KeepPointIdx(point->Idx)) points.push_back(std::move(point));
      return;
    }
    switch (LookupChartCache(tag)) {
      case xmltag::extLst: KeepExtLst(data->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  SortStrPoints(points);
  data->Points = std::move(points);
  return data;
}

std::unique_ptr<TXlsxChartNumData> TXlsxChartReader::ReadNumData() {
  static const uint32_t kPt = StrSwitchCode(u"pt");
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto data = std::make_unique<TXlsxChartNumData>();
  ReadChildren(reader_, [&] {
    const plat::UStringView tag = reader_.GetTagName();
    if (StrSwitchCode(tag) == kPt && tag == u"pt") {
      auto point = std::make_unique<TXlsxChartNumVal>();
      point->Idx = reader_.GetAttribute(u"idx").empty() ? 0 : reader_.GetAttributeAsInt64(u"idx", 0);
      // The point's own formatCode is kept apart from the cache-wide FormatCode read below.
      point->FormatCode = reader_.GetAttribute(u"formatCode");
      ReadChildren(reader_, [&] {
        if (reader_.GetTagChar() != u'v' || reader_.GetTagName() != u"v") return reader_.SkipTag();
        const plat::UString text = reader_.ReadElementText();
        double number = 0;
        // A number parse comes first, so 3.5 becomes the number 3.5. Only text that isn't a number
        // goes to the error lookup, and the literal #N/A gives the error without a trace.
        if (TryStrToNumber(text, false, number)) {
          point->Value = TCellValue::FromNumber(number);
          return;
        }
        const int32_t code = FormulaErrorFromText(text, false);
        // A value that is neither a number nor an error literal is not
        // available; the reference recalculates it when saved.
        if (code == ErrNA && text != FormulaErrorText(ErrNA))
          TraceChartValue(u"The chart cache value \"" + text + u"\" is no number and was read as #N/A.");
        point->Value = TCellValue::FromError(code);
      });
      // The index check runs after the value is read, so a dropped point is still consumed in
      // full.
      if (KeepPointIdx(point->Idx)) data->Points.push_back(std::move(point));
      return;
    }
    switch (LookupChartCache(tag)) {
      case xmltag::formatCode: data->FormatCode = reader_.ReadElementText(); break;
      case xmltag::extLst: KeepExtLst(data->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  // Sorted by the data's own method once every point is in.
  data->SortPoints();
  return data;
}

std::unique_ptr<TXlsxChartStrRef> TXlsxChartReader::ReadStrRef() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto ref = std::make_unique<TXlsxChartStrRef>();
  ReadChildren(reader_, [&] {
    switch (LookupChartRef(reader_.GetTagName())) {
      // Each f is parsed as soon as it is met; a second f or cache replaces the first.
      case xmltag::f: ref->Formula = ReadFormula(); break;
      case xmltag::strCache: ref->StrCache = ReadStrData(); break;
      case xmltag::extLst: KeepExtLst(ref->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return ref;
}

std::unique_ptr<TXlsxChartNumRef> TXlsxChartReader::ReadNumRef() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto ref = std::make_unique<TXlsxChartNumRef>();
  ReadChildren(reader_, [&] {
    switch (LookupChartRef(reader_.GetTagName())) {
      case xmltag::f: ref->Formula = ReadFormula(); break;
      case xmltag::numCache: ref->NumCache = ReadNumData(); break;
      case xmltag::extLst: KeepExtLst(ref->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return ref;
}

std::unique_ptr<TXlsxChartMultiLvlStrRef> TXlsxChartReader::ReadMultiLvlStrRef() {
  static const uint32_t kPt = StrSwitchCode(u"pt");
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto ref = std::make_unique<TXlsxChartMultiLvlStrRef>();
  ReadChildren(reader_, [&] {
    switch (LookupChartRef(reader_.GetTagName())) {
      case xmltag::f: ref->Formula = ReadFormula(); break;
      case xmltag::multiLvlStrCache: {
        if (reader_.IsEmptyTag()) {
          reader_.SkipTag();
          // An empty multiLvlStrCache clears any cache read earlier for this reference.
          ref->MultiLvlStrCache.reset();
          break;
        }
        auto cache = std::make_unique<TXlsxChartMultiLvlStrData>();
        ReadChildren(reader_, [&] {
          switch (LookupChartCache(reader_.GetTagName())) {
            case xmltag::lvl: {
              // Levels are appended in file order. Within a level, points are filtered and sorted
              // the same way as in a string cache.
              auto level = std::make_unique<TXlsxChartLvl>();
              std::vector<std::unique_ptr<TXlsxChartStrVal>> points;
              ReadChildren(reader_, [&] {
                const plat::UStringView tag = reader_.GetTagName();
                if (StrSwitchCode(tag) != kPt || tag != u"pt") return reader_.SkipTag();
                std::unique_ptr<TXlsxChartStrVal> point = ReadStrPoint(reader_);
                if (KeepPointIdx(point->Idx)) points.push_back(std::move(point));
              });
              SortStrPoints(points);
              level->Points = std::move(points);
              cache->Levels.push_back(std::move(level));
              break;
            }
            case xmltag::extLst: KeepExtLst(cache->ExtLst); break;
            default: reader_.SkipTag(); break;
          }
        });
        ref->MultiLvlStrCache = std::move(cache);
        break;
      }
      case xmltag::extLst: KeepExtLst(ref->ExtLst); break;
      default: reader_.SkipTag(); break;
    }
  });
  return ref;
}

std::unique_ptr<TXlsxChartStrRef> TXlsxChartReader::ReadStrLit() {
  auto ref = std::make_unique<TXlsxChartStrRef>();
  // A literal has no formula: only the cache is set, in the same reference type a strRef uses.
  // ReadStrData has no empty-element check, so the cache is never null.
  ref->StrCache = ReadStrData();
  return ref;
}

std::unique_ptr<TXlsxChartNumRef> TXlsxChartReader::ReadNumLit() {
  auto ref = std::make_unique<TXlsxChartNumRef>();
  // An empty numLit leaves NumCache null, because ReadNumData returns null for an empty element.
  ref->NumCache = ReadNumData();
  return ref;
}

std::unique_ptr<TXlsxChartAxDataSource> TXlsxChartReader::ReadAxDataSource() {
  // The last recognised child wins and replaces any source made before it; with no recognised
  // child the result is null. Each case fixes the type before Ref is read.
  std::unique_ptr<TXlsxChartAxDataSource> source;
  ReadChildren(reader_, [&] {
    switch (LookupChartCategorySource(reader_.GetTagName())) {
      case xmltag::strRef:
        source = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::StrRef);
        source->Ref = ReadStrRef();
        break;
      case xmltag::multiLvlStrRef:
        source = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::MultiLvlStrRef);
        source->Ref = ReadMultiLvlStrRef();
        break;
      case xmltag::numRef:
        source = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::NumRef);
        source->Ref = ReadNumRef();
        break;
      case xmltag::strLit:
        source = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::StrLit);
        source->Ref = ReadStrLit();
        break;
      case xmltag::numLit:
        source = std::make_unique<TXlsxChartAxDataSource>(TAxDataSourceType::NumLit);
        source->Ref = ReadNumLit();
        break;
      default: reader_.SkipTag(); break;
    }
  });
  return source;
}

std::unique_ptr<TXlsxChartNumDataSource> TXlsxChartReader::ReadNumDataSource() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto source = std::make_unique<TXlsxChartNumDataSource>();
  ReadChildren(reader_, [&] {
    switch (LookupChartCategorySource(reader_.GetTagName())) {
      case xmltag::numRef:
        // IsRef follows the last child read. An empty numRef still sets IsRef, with a null Ref.
        source->IsRef = true;
        source->Ref = ReadNumRef();
        break;
      case xmltag::numLit:
        source->IsRef = false;
        source->Ref = ReadNumLit();
        break;
      default: reader_.SkipTag(); break;
    }
  });
  return source;
}

std::unique_ptr<TXlsxChartSerTx> TXlsxChartReader::ReadSerTx() {
  if (reader_.IsEmptyTag()) {
    reader_.SkipTag();
    return nullptr;
  }
  auto tx = std::make_unique<TXlsxChartSerTx>();
  ReadChildren(reader_, [&] {
    // v and strRef exclude each other: whichever comes last is kept and the other is cleared. For
    // example, a strRef followed by a v leaves V set and StrRef null.
    if (reader_.GetTagChar() == u'v' && reader_.GetTagName() == u"v") {
      tx->V = reader_.ReadElementText();
      tx->StrRef.reset();
      return;
    }
    if (LookupChartText(reader_.GetTagName()) == xmltag::strRef) {
      tx->StrRef = ReadStrRef();
      tx->V.clear();
      return;
    }
    reader_.SkipTag();
  });
  return tx;
}

// ---------------------------------------------------------------------------
// The hook of the DrawingML loader

namespace xlsx_chart_reader {

std::unique_ptr<TXlsxObjectExtension> ReadChartFromFrame(TXlsxDrawingLoader& loader, TOpenXmlReader& reader,
                                                         IWorkbookApi* workbook, TBaseXlsxRecordLoader* recordLoader,
                                                         TDzvChart* ownerChart,
                                                         std::vector<TPendingStructRef>* pendingStructRefs,
                                                         plat::UStringView relId) {
  auto chartSpace = std::make_unique<TXlsxChartSpace>();
  // The owner chart is recorded on the space before the part is read.
  chartSpace->OwnerChart = ownerChart;
  // The chart reader is built with sheet index 1, so the user shapes loader gets 0.
  TXlsxChartReader chartReader(reader, workbook, recordLoader, 1, ownerChart, loader, pendingStructRefs);
  chartReader.ReadChartPart(relId, *chartSpace);
  return chartSpace;
}

}  // namespace xlsx_chart_reader

// Registers ReadChartFromFrame as the loader's chart part reader; the uninstall function sets the
// hook back to null.
void InstallXlsxChartPartReader() { SetXlsxChartPartReader(&ReadChartFromFrame); }
void UninstallXlsxChartPartReader() { SetXlsxChartPartReader(nullptr); }

}  // namespace dzv
