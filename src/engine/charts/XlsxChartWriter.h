#pragma once
// The writer of an xlsx chart part (c:chartSpace): one routine per chart
// element, in the element order of the chart schema, from the chart record
// tree of a TXlsxChartSpace. Containers are opened pending, so that one
// whose children are all left out vanishes; shape and text properties are
// written by the DrawingML writer. The caches beside every cell reference
// are computed again from the workbook's cells as they are now; literal
// data is written as stored.
//
// WriteXlsxChartPart writes one part on its own and hands back its bytes
// with the relationships and further parts it needs, for a package writer
// (or a test) to place; TXlsxChartWriter writes into an open part of a
// package writer.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaCellList;
class IWorkbookApi;
class TFutureStorage;
class TOpenXmlWriter;
class TPageSetup;
class TPartsAndRelationships;
class TXlsxArea3DChart;
class TXlsxAreaChart;
class TXlsxBar3DChart;
class TXlsxBarChart;
class TXlsxChartAxDataSource;
class TXlsxChartAxis;
class TXlsxChartChartRecord;
class TXlsxChartDefinition;
class TXlsxChartDLbl;
class TXlsxChartDLbls;
class TXlsxChartDPtList;
class TXlsxChartDispUnits;
class TXlsxChartDTable;
class TXlsxChartErrBars;
class TXlsxChartFormulaRecord;
class TXlsxChartLayout;
class TXlsxChartLegend;
class TXlsxChartManualLayout;
class TXlsxChartMarker;
class TXlsxChartMultiLvlStrRef;
class TXlsxChartNumData;
class TXlsxChartNumDataSource;
class TXlsxChartNumRef;
class TXlsxChartPictureOptions;
class TXlsxChartPivotFmts;
class TXlsxChartRef;
class TCellValue;
class TXlsxChartPlotArea;
class TXlsxChartScaling;
class TXlsxChartSerBase;
class TXlsxChartSerTx;
class TXlsxChartSpace;
class TXlsxChartStrData;
class TXlsxChartStrRef;
class TXlsxChartSurface;
class TXlsxChartTitle;
class TXlsxChartTrendline;
class TXlsxChartTx;
class TXlsxChartUpDownBars;
class TXlsxChartView3D;
class TXlsxDoughnutChart;
class TXlsxDrawingWriter;
class TXlsxLine3DChart;
class TXlsxLineChart;
class TXlsxOfPieChart;
class TXlsxPie3DChart;
class TXlsxPieChart;
class TXlsxSurface3DChart;
class TXlsxSurfaceChart;
struct TTxPr;
struct TXlsxChartDLblShared;
struct TXlsxChartNumFmt;

// The 2007 chart extension namespace (c14).
inline constexpr char16_t kXlsxChartC14Namespace[] = u"http://schemas.microsoft.com/office/drawing/2007/8/2/chart";

// The content type of a chart part and of the drawing of its user shapes.
inline constexpr char16_t kXlsxChartContentType[] = u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
inline constexpr char16_t kXlsxChartDrawingContentType[] =
    u"application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml";

// Where the formulas of a chart are written and evaluated: the workbook
// being saved and the sheet whose drawing holds the chart.
struct TXlsxChartHost {
  IWorkbookApi* Workbook = nullptr;
  // The host sheet's cells (its workbook globals name the sheets).
  IFormulaCellList* Cells = nullptr;
  // 0-based.
  int32_t SheetIndex = 0;
};

// A relationship of a chart part; TargetMode 1 is external.
struct TXlsxChartPartRelationship {
  plat::UString Id;
  plat::UString Type;
  // Absolute part name, or the external target as kept.
  plat::UString Target;
  int32_t TargetMode = 0;
};

// A further part a chart part needs written (its data workbook and what
// that refers to), with the relationships of that part.
struct TXlsxChartExtraPart {
  plat::UString PartName;
  plat::UString ContentType;
  plat::TBytes Data;
  std::vector<TXlsxChartPartRelationship> Relationships;
};

// One chart part written on its own.
struct TXlsxChartPartOutput {
  plat::TBytes Bytes;
  std::vector<TXlsxChartPartRelationship> Relationships;
  std::vector<TXlsxChartExtraPart> Parts;
};

class TXlsxChartWriter {
 public:
  // Nothing is owned. drawingWriter writes every spPr, txPr and rich; the
  // relationships the part needs are collected (Relationships, Parts) for
  // the caller to add. partName is the chart part's absolute name.
  TXlsxChartWriter(TOpenXmlWriter& writer, TXlsxDrawingWriter& drawingWriter, const TXlsxChartHost& host,
                   plat::UStringView partName);

  // The whole part: root, children, end of document. chartNumber (1 for the
  // first chart of the package) names the drawing of the user shapes. The
  // writer's main prefix is restored, also when an error passes.
  void WriteChartPart(const TXlsxChartSpace& space, int32_t chartNumber);

  const std::vector<TXlsxChartPartRelationship>& Relationships() const { return relationships_; }
  std::vector<TXlsxChartExtraPart>& Parts() { return parts_; }

  // ---- Value writers: an element whose only content is val ---------------
  void WriteBoolVal(plat::UStringView name, bool value);
  void WriteNullableBoolVal(plat::UStringView name, const Nullable<bool>& value);
  // An empty element for true (the schema's default), nothing for false.
  void WriteTrueFlag(plat::UStringView name, bool value);
  void WriteDoubleVal(plat::UStringView name, double value);
  void WriteNullableDoubleVal(plat::UStringView name, const Nullable<double>& value);
  // Only above 0 (or not a number).
  void WritePositiveDoubleVal(plat::UStringView name, double value);
  void WriteInt64Val(plat::UStringView name, int64_t value);
  void WritePositiveInt64Val(plat::UStringView name, int64_t value);
  void WriteIntValClamped(plat::UStringView name, int64_t value, int64_t max, int64_t min);
  // The stored fraction as a whole percent.
  void WritePercentVal(plat::UStringView name, double fraction);
  void WriteGapDepth(double fraction);
  void WriteTextVal(plat::UStringView name, plat::UStringView value);

  // ---- Shared element routines --------------------------------------------
  void WriteShapeProperties(const TChartSpPr& properties);
  void WriteTextProperties(const TTxPr& text);
  void WriteExtLst(const TFutureStorage* storage);

  // ---- Chart, titles, layouts, legend, 3-D view, walls ---------------------
  void WriteChart(const TXlsxChartChartRecord& chart);
  void WriteTitle(const TXlsxChartTitle* title);
  void WriteTx(const TXlsxChartTx* tx);
  void WriteLayout(const TXlsxChartLayout* layout, bool isPlotArea);
  void WriteManualLayout(const TXlsxChartManualLayout* layout);
  void WriteLegend(const TXlsxChartLegend* legend);
  void WriteView3D(const TXlsxChartView3D* view);
  void WriteSurface(plat::UStringView name, const TXlsxChartSurface* surface);
  void WritePictureOptions(const TXlsxChartPictureOptions* options);
  void WriteDTable(const TXlsxChartDTable* table);
  void WritePivotFmts(const TXlsxChartPivotFmts* formats);

  // ---- Formulas, caches and data sources -----------------------------------
  void WriteFormula(const TXlsxChartFormulaRecord* formula);
  void WriteStrRef(const TXlsxChartStrRef* ref);
  void WriteNumRef(const TXlsxChartNumRef* ref);
  void WriteMultiLvlStrRef(const TXlsxChartMultiLvlStrRef* ref);
  void WriteStrLit(const TXlsxChartStrData* data);
  void WriteNumLit(const TXlsxChartNumData* data);
  void WriteAxDataSource(plat::UStringView name, const TXlsxChartAxDataSource* source);
  void WriteNumDataSource(plat::UStringView name, const TXlsxChartNumDataSource* source);
  void WriteSerTx(const TXlsxChartSerTx* tx);

  // ---- Plot area, groups, series, labels, axes -----------------------------
  void WritePlotArea(const TXlsxChartPlotArea* plotArea);
  void WriteChartGroup(const TXlsxChartDefinition& group);
  // dropLines, gridlines and the other chart lines: an element (also empty)
  // when the properties are there.
  void WriteLines(plat::UStringView name, const TChartSpPr& lines, plat::UStringView prefix = u"");
  void WriteUpDownBars(const TXlsxChartUpDownBars* bars);
  void WriteSeries(const TXlsxChartSerBase& series);
  void WriteDPts(const TXlsxChartDPtList* points, bool barForm);
  void WriteMarker(const TXlsxChartMarker* marker);
  void WriteTrendline(const TXlsxChartTrendline& trendline);
  // errDir is written for scatter and bubble series (xyChart), and for
  // others only when it is y.
  void WriteErrBars(const TXlsxChartErrBars& bars, bool xyChart);
  void WriteNumFmt(const TXlsxChartNumFmt& format);
  void WriteSeriesExtLst(const TXlsxChartSerBase& series);
  void WriteDLbls(const TXlsxChartDLbls* labels, bool withLeaderLines, bool plainLeaderLines);
  void WriteDLbl(const TXlsxChartDLbl* label);
  void WriteDLblShared(const TXlsxChartDLblShared& shared);
  void WriteAxis(const TXlsxChartAxis& axis);
  void WriteScaling(const TXlsxChartScaling* scaling);
  void WriteDispUnits(const TXlsxChartDispUnits* units);

 private:
  void WriteChartSpace(const TXlsxChartSpace& space, int32_t chartNumber);
  void WriteStyle(int32_t style);
  void WriteExternalData(const TXlsxChartSpace& space);
  void WritePrintSettings(const TPageSetup* setup);
  // The cache of a reference recomputed from the cells; the stored cache
  // when the formula cannot be evaluated.
  void WriteDataCache(plat::UStringView name, const TXlsxChartFormulaRecord* formula, bool multiLevel,
                      bool numeric, const TXlsxChartRef* stored);
  void WriteStoredCache(plat::UStringView name, const TXlsxChartRef& stored);
  plat::UString FormatCacheValue(const TCellValue& value, plat::UStringView format, bool numeric);
  plat::UString NextRelId();
  void KeepStoredPart(const TPartsAndRelationships& parts, plat::UStringView sourcePart,
                      std::vector<TXlsxChartPartRelationship>& relationships, plat::UStringView relId);

  TOpenXmlWriter& w_;
  TXlsxDrawingWriter& drawing_;
  TXlsxChartHost host_;
  plat::UString partName_;
  bool dates1904_ = false;
  int32_t relCounter_ = 0;
  int32_t userShapesRel_ = 0;
  std::vector<TXlsxChartPartRelationship> relationships_;
  std::vector<TXlsxChartExtraPart> parts_;
};

// One chart part written on its own (UTF-8, with declaration): chartNumber
// names the user-shapes drawing; partName is the part's absolute name. The
// relationships are numbered from rId1.
TXlsxChartPartOutput WriteXlsxChartPart(const TXlsxChartSpace& space, const TXlsxChartHost& host,
                                        plat::UStringView partName, int32_t chartNumber);

// One chart part written into the package of writer, which must have one:
// the part partName is created and written, its relationships added (user
// shapes as rId + chartNumber, the data workbook), and the parts of the data
// workbook written after it under names not yet taken. drawingWriter is the
// package's (the caller clears its linked ids before each part).
void WriteXlsxChartPackagePart(TOpenXmlWriter& writer, TXlsxDrawingWriter& drawingWriter,
                               const TXlsxChartSpace& space, const TXlsxChartHost& host, plat::UStringView partName,
                               int32_t chartNumber);

// The chart group as the named class, or null.
TXlsxAreaChart* AsAreaChart(TXlsxChartDefinition* group);
TXlsxArea3DChart* AsArea3DChart(TXlsxChartDefinition* group);
TXlsxBarChart* AsBarChart(TXlsxChartDefinition* group);
TXlsxBar3DChart* AsBar3DChart(TXlsxChartDefinition* group);
TXlsxLineChart* AsLineChart(TXlsxChartDefinition* group);
TXlsxLine3DChart* AsLine3DChart(TXlsxChartDefinition* group);
TXlsxPieChart* AsPieChart(TXlsxChartDefinition* group);
TXlsxPie3DChart* AsPie3DChart(TXlsxChartDefinition* group);
TXlsxDoughnutChart* AsDoughnutChart(TXlsxChartDefinition* group);
TXlsxOfPieChart* AsOfPieChart(TXlsxChartDefinition* group);
TXlsxSurfaceChart* AsSurfaceChart(TXlsxChartDefinition* group);
TXlsxSurface3DChart* AsSurface3DChart(TXlsxChartDefinition* group);

}  // namespace dzv
