#pragma once
// The reader of an xlsx chart part (c:chartSpace): one routine per chart
// element, filling the chart record tree of a TXlsxChartSpace. Shape and
// text properties are read by the DrawingML loader, formulas by the formula
// text parser in the context of the workbook being loaded. Every routine
// reads the element the reader stands on and ends past it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/TxPr.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TBaseXlsxRecordLoader;
class TDzvChart;
class TFutureStorage;
class TOpenXmlReader;
class TXlsxChartAxDataSource;
class TXlsxChartAxis;
class TXlsxChartChartRecord;
class TXlsxChartDLbl;
class TXlsxChartDLbls;
class TXlsxChartDPt;
class TXlsxChartDefinition;
class TXlsxChartDispUnits;
class TXlsxChartDTable;
class TXlsxChartErrBars;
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
class TXlsxChartFormulaRecord;
class TXlsxDrawingLoader;
struct TXlsxChartDLblShared;
struct TXlsxChartDLblsGroup;
struct TXlsxChartNumFmt;
struct TPendingStructRef;

// Trace kind of a chart value the reader replaced or left out.
inline constexpr int32_t kXlsxChartValueTrace = 0x2003;
// The largest point index a chart cache keeps: one less than a sheet's rows.
inline constexpr int64_t kMaxChartPointIdx = 1048575;
// The error-action bit that makes a chart formula with unsupported parts an
// error (the bit of strict formula parsing).
inline constexpr uint8_t kErrorActionStrictChartFormulas = 0x08;

class TXlsxChartReader {
 public:
  // Nothing is owned. recordLoader (may be none) reads print settings;
  // drawingLoader reads shape and text properties and the user shapes,
  // which go to ownerChart's drawing (none: they are only anchored); the
  // structured references of the formulas join pendingStructRefs (may be
  // none). sheetIndex (1-based) is the formulas' sheet.
  TXlsxChartReader(TOpenXmlReader& reader, IWorkbookApi* workbook, TBaseXlsxRecordLoader* recordLoader,
                   int32_t sheetIndex, TDzvChart* ownerChart, TXlsxDrawingLoader& drawingLoader,
                   std::vector<TPendingStructRef>* pendingStructRefs);

  // The chart part relId of the current part targets, read into chartSpace.
  void ReadChartPart(plat::UStringView relId, TXlsxChartSpace& chartSpace);
  // The top-level elements of the current part (or stream): a chartSpace
  // root read into chartSpace, anything else dropped.
  void ReadChartRoot(TXlsxChartSpace& chartSpace);

  // ---- Value readers: the val attribute, then past the element -----------
  bool ReadBoolVal();
  int32_t ReadIntVal(int32_t defaultValue = 0);
  int64_t ReadInt64Val();
  double ReadDoubleVal();
  double ReadPercentVal() { return ReadPercentValDef(0); }
  // The number divided by 100; defaultValue (a percent) when absent.
  double ReadPercentValDef(double defaultValue);
  double ReadGapVal() { return ReadPercentValDef(150); }
  // The val attribute as text, then past the element.
  plat::UString ReadTextVal();

  // ---- Shared element routines --------------------------------------------
  TChartSpPr ReadShapeProperties();
  void ReadTextProperties(TTxPr& txPr);
  // extLst kept whole on storage.
  void KeepExtLst(std::unique_ptr<TFutureStorage>& storage);

  void ReadChartSpace(TXlsxChartSpace& space);
  void ReadChart(TXlsxChartChartRecord& chart);
  std::unique_ptr<TXlsxChartTitle> ReadTitle();
  std::unique_ptr<TXlsxChartTx> ReadTx();
  std::unique_ptr<TXlsxChartLayout> ReadLayout();
  std::unique_ptr<TXlsxChartManualLayout> ReadManualLayout();
  std::unique_ptr<TXlsxChartLegend> ReadLegend();
  std::unique_ptr<TXlsxChartView3D> ReadView3D();
  std::unique_ptr<TXlsxChartSurface> ReadSurface();
  std::unique_ptr<TXlsxChartPictureOptions> ReadPictureOptions();
  std::unique_ptr<TXlsxChartDTable> ReadDTable();
  std::unique_ptr<TXlsxChartPivotFmts> ReadPivotFmts();

  // ---- Formulas, caches and data sources -----------------------------------
  std::unique_ptr<TXlsxChartFormulaRecord> ReadFormula();
  std::unique_ptr<TXlsxChartStrRef> ReadStrRef();
  std::unique_ptr<TXlsxChartNumRef> ReadNumRef();
  std::unique_ptr<TXlsxChartMultiLvlStrRef> ReadMultiLvlStrRef();
  std::unique_ptr<TXlsxChartStrData> ReadStrData();
  std::unique_ptr<TXlsxChartNumData> ReadNumData();
  std::unique_ptr<TXlsxChartStrRef> ReadStrLit();
  std::unique_ptr<TXlsxChartNumRef> ReadNumLit();
  std::unique_ptr<TXlsxChartAxDataSource> ReadAxDataSource();
  std::unique_ptr<TXlsxChartNumDataSource> ReadNumDataSource();
  std::unique_ptr<TXlsxChartSerTx> ReadSerTx();

  // ---- Plot area, groups, series, labels and axes --------------------------
  std::unique_ptr<TXlsxChartPlotArea> ReadPlotArea();
  // dropLines and the other chart lines: empty element, empty properties.
  TChartSpPr ReadLines();
  std::unique_ptr<TXlsxChartUpDownBars> ReadUpDownBars();
  std::unique_ptr<TXlsxChartMarker> ReadMarker();
  std::unique_ptr<TXlsxChartTrendline> ReadTrendline();
  std::unique_ptr<TXlsxChartErrBars> ReadErrBars();
  TXlsxChartNumFmt ReadNumFmt();
  std::unique_ptr<TXlsxChartDLbls> ReadDLbls();
  std::unique_ptr<TXlsxChartDLbl> ReadDLbl();
  std::unique_ptr<TXlsxChartScaling> ReadScaling();

 private:
  void ReadClrMapOvr(TXlsxChartSpace& space);
  void ReadExternalData(TXlsxChartSpace& space);
  void ReadUserShapes(TXlsxChartSpace& space);
  void ReadGroup(TXlsxChartDefinition& group, int32_t token);
  // The series element at the reader, of the group's series class.
  void ReadSeries(TXlsxChartSerBase& series);
  void ReadSeriesExtLst(TXlsxChartSerBase& series);
  std::unique_ptr<TXlsxChartDPt> ReadDPt();
  bool ReadDLblShared(TXlsxChartDLblShared& shared, int32_t token);
  bool ReadDLblsGroup(TXlsxChartDLblsGroup& group, plat::UStringView localName);
  void ReadDLblsExtLst(TXlsxChartDLbls& labels);
  void ReadAxis(TXlsxChartPlotArea& plotArea, int32_t token);
  bool ReadAxisCommon(TXlsxChartAxis& axis, int32_t token);
  std::unique_ptr<TXlsxChartDispUnits> ReadDispUnits();
  // A pt of a string cache or level; none for one dropped.
  bool KeepPointIdx(int64_t idx);

  TOpenXmlReader& reader_;
  IWorkbookApi* workbook_;
  TBaseXlsxRecordLoader* recordLoader_;
  int32_t sheetIndex_;
  TDzvChart* ownerChart_;
  TXlsxDrawingLoader& drawingLoader_;
  std::vector<TPendingStructRef>* pendingStructRefs_;
};

// Installs the chart part reader of the DrawingML loader, and takes it away.
void InstallXlsxChartPartReader();
void UninstallXlsxChartPartReader();

}  // namespace dzv
