// Chart parts of .xlsx packages: the input is the XML of a chart part, held
// by a graphic frame of a sheet's drawing part in a small package beside a
// chart drawing part (a shape drawn on the chart) and an embedded data
// workbook, and opened through the workbook object: the chart space, the
// chart with its titles, legend, 3-D view and walls, the plot area's groups,
// series with their formulas, caches, points, markers, trendlines, error
// bars and labels, the axes, the print settings and the user shapes read
// into the chart model; then every series handed to the chart API and the
// workbook saved as .xlsx. A damaged part must end in an engine error.

#include <memory>
#include <string>

#include "FuzzInput.h"
#include "FuzzPackage.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/ChartDef.h"
#include "engine/charts/ChartSeries.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartSeries.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/containers/Zip.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"

namespace {

using fuzz::Entry;
using fuzz::Rel;

constexpr char kChartFrame[] =
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff>"
    "<xdr:row>16</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
    "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/>"
    "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/>"
    "</xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
    "<c:chart r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
    "</xdr:twoCellAnchor></xdr:wsDr>";

constexpr char kUserShapes[] =
    "<c:userShapes xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
    "xmlns:cdr=\"http://schemas.openxmlformats.org/drawingml/2006/chartDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    "<cdr:relSizeAnchor><cdr:from><cdr:x>0.25</cdr:x><cdr:y>0.5</cdr:y></cdr:from>"
    "<cdr:to><cdr:x>0.75</cdr:x><cdr:y>1</cdr:y></cdr:to><cdr:sp macro=\"\" textlink=\"\"><cdr:nvSpPr>"
    "<cdr:cNvPr id=\"3\" name=\"Note\"/><cdr:cNvSpPr/></cdr:nvSpPr><cdr:spPr><a:prstGeom prst=\"rect\"/>"
    "</cdr:spPr></cdr:sp></cdr:relSizeAnchor></c:userShapes>";

plat::TBytes ChartPackage(std::string_view chart) {
  plat::TMemoryStream stream;
  dzv::TZippyWriter zip;
  zip.Open(stream);
  const std::string rels = fuzz::kRelsStart;
  fuzz::OneSheetWorkbook(zip,
                         "<Override PartName=\"/xl/drawings/drawing1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
                         "<Override PartName=\"/xl/charts/chart1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
                         "<Override PartName=\"/xl/drawings/drawing2.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml\"/>"
                         "<Default Extension=\"xlsx\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\"/>",
                         "<drawing r:id=\"rId1\"/>");
  Entry(zip, u"xl/worksheets/_rels/sheet1.xml.rels",
        rels + Rel("rId1", "drawing", "../drawings/drawing1.xml") + "</Relationships>");
  Entry(zip, u"xl/drawings/drawing1.xml", kChartFrame);
  Entry(zip, u"xl/drawings/_rels/drawing1.xml.rels",
        rels + Rel("rId1", "chart", "../charts/chart1.xml") + "</Relationships>");
  Entry(zip, u"xl/charts/chart1.xml", chart);
  Entry(zip, u"xl/charts/_rels/chart1.xml.rels",
        rels + Rel("rId1", "chartUserShapes", "../drawings/drawing2.xml") +
            Rel("rId2", "package", "../embeddings/data.xlsx") + "</Relationships>");
  Entry(zip, u"xl/drawings/drawing2.xml", kUserShapes);
  Entry(zip, u"xl/embeddings/data.xlsx", "not a workbook");
  zip.Close();
  return stream.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(ChartPackage(fuzz::Chars(data, size)));
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream, dzv::TFileFormats::Xlsx);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    dzv::TSheet& sheet = book.Model().Sheet(0);
    dzv::TEscherDrawing& drawing = dzv::TEscherDrawing::Of(sheet.Drawing.get());
    for (int32_t i = 0; i < drawing.ObjectCount(); ++i) {
      dzv::TDzvChart* chart = drawing.Objects().GetChart(i, u"");
      auto* definition = chart ? dynamic_cast<dzv::TChartDef*>(chart->ChartDef.get()) : nullptr;
      dzv::TXlsxChartSpace* space = definition ? definition->GetXlsxChartSpace() : nullptr;
      if (space == nullptr || !space->Chart || !space->Chart->PlotArea) continue;
      const dzv::TXlsxChartPlotArea& plot = *space->Chart->PlotArea;
      for (int32_t g = 0; g < plot.ChartGroups.Count(); ++g) {
        dzv::TXlsxChartDefinition* group = plot.ChartGroups.GetItem(g);
        for (int32_t s = 0; group != nullptr && s < group->SeriesCount(); ++s) {
          std::shared_ptr<dzv::IChartSeries> series;
          try {
            group->GetSeries(s)->FillChartSeries(&book, sheet.Cells.get(), series, g, false, 0, true, true, true,
                                                 0);
          } catch (const plat::Exception&) {
          }
        }
      }
    }
    plat::TMemoryStream saved;
    book.SaveToStream(saved, dzv::TFileFormats::Xlsx, u'\t', nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
