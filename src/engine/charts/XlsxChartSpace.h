#pragma once
// An xlsx chart part in memory: the chart space (c:chartSpace) with its
// small companions and the chart record (c:chart), which runs the seven
// formula operations over the formulas below it in one traversal.

#include <cstdint>
#include <memory>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

class IDataStream;
class TChartShapePropsList;
class TDzvChart;
class TPageSetup;
class TPartsAndRelationships;
class TXlsxChartLegend;
class TXlsxChartPivotFmts;
class TXlsxChartPlotArea;
class TXlsxChartSurface;
class TXlsxChartTitle;
class TXlsxChartView3D;

// The extension kind of a chart space on an object description.
inline constexpr int32_t kXlsxChartSpaceExtensionKind = 1;

// c:clrMapOvr: theme colour indexes 0 to 11 (lt1, dk1, lt2, dk2, accent1 to
// accent6, hlink, folHlink).
class TColorMapOvr final : public TDudoZovObject {
 public:
  int32_t Bg1 = 0, Tx1 = 0, Bg2 = 0, Tx2 = 0;
  int32_t Accent1 = 0, Accent2 = 0, Accent3 = 0, Accent4 = 0, Accent5 = 0, Accent6 = 0;
  int32_t Hlink = 0, FolHlink = 0;
  std::unique_ptr<TFutureStorage> ExtLst;
  std::unique_ptr<TColorMapOvr> Clone() const;
};

// c:pivotSource.
class TPivotSource final : public TDudoZovObject {
 public:
  plat::UString Name;
  int32_t FmtId = 0;
  std::unique_ptr<TFutureStorage> ExtLst;
  std::unique_ptr<TPivotSource> Clone() const;
};

// c:protection.
class TChartProtection final : public TDudoZovObject {
 public:
  bool ChartObject = false, Data = false, Formatting = false, Selection = false, UserInterface = false;
  std::unique_ptr<TChartProtection> Clone() const { return std::make_unique<TChartProtection>(*this); }
};

// c:externalData: the chart's own data workbook, its part kept with the
// parts it refers to.
class TXlsxChartExternalData final : public TDudoZovObject {
 public:
  TXlsxChartExternalData();
  ~TXlsxChartExternalData() override;
  std::unique_ptr<TPartsAndRelationships> Part;
  // c:autoUpdate; null when absent.
  Nullable<bool> AutoUpdate;
  std::unique_ptr<TXlsxChartExternalData> Clone() const;
};

enum class TXlsxChartDispBlanksAs : int32_t { Gap = 0, Zero = 1, Span = 2 };

// c:chart.
class TXlsxChartChartRecord final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartChartRecord> {
 public:
  TXlsxChartChartRecord();
  ~TXlsxChartChartRecord() override;
  std::unique_ptr<TXlsxChartTitle> Title;
  Nullable<bool> AutoTitleDeleted;
  std::unique_ptr<TXlsxChartPivotFmts> PivotFmts;
  std::unique_ptr<TXlsxChartView3D> View3D;
  std::unique_ptr<TXlsxChartSurface> Floor;
  std::unique_ptr<TXlsxChartSurface> SideWall;
  std::unique_ptr<TXlsxChartSurface> BackWall;
  std::unique_ptr<TXlsxChartPlotArea> PlotArea;
  std::unique_ptr<TXlsxChartLegend> Legend;
  bool PlotVisOnly = false;
  TXlsxChartDispBlanksAs DispBlanksAs = TXlsxChartDispBlanksAs::Gap;
  Nullable<bool> ShowDLblsOverMax;
  std::unique_ptr<TFutureStorage> ExtLst;

  // A deep copy in the copy context sheetInfo (null: nothing changes
  // workbook): between workbooks the cached tokens come from the
  // destination's function cache.
  std::unique_ptr<TXlsxChartChartRecord> Clone(const TSheetInfo* sheetInfo) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  // The title's text, then each chart group, then each axis's title and
  // further text. A failure leaves what was visited before it adjusted.
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// c:chartSpace, an object extension of kind 1.
class TXlsxChartSpace final : public TXlsxObjectExtension, public TXlsxChartFormulaOps<TXlsxChartSpace> {
 public:
  TXlsxChartSpace();
  ~TXlsxChartSpace() override;

  bool Date1904 = false;
  plat::UString Lang;
  bool RoundedCorners = false;
  // The reader sets 2 before reading.
  int32_t Style = 0;
  std::unique_ptr<TColorMapOvr> ClrMapOvr;
  std::unique_ptr<TPivotSource> PivotSource;
  std::unique_ptr<TChartProtection> Protection;
  std::unique_ptr<TXlsxChartChartRecord> Chart;
  TChartSpPr SpPr;
  TTxPr TxPr;
  std::unique_ptr<TPageSetup> PrintSettings;
  std::unique_ptr<TChartShapePropsList> UserShapes;
  std::unique_ptr<TXlsxChartExternalData> ExternalData;
  // The chart sheet section that holds the chart; not owned.
  TDzvChart* OwnerChart = nullptr;
  std::unique_ptr<TFutureStorage> ExtLst;

  // A deep copy in the copy context sheetInfo (may be null); the user
  // shapes take their group from objectProperties, the destination object.
  // The copy has no owner chart and no kept graphic XML.
  std::unique_ptr<TXlsxChartSpace> Clone(const TSheetInfo* sheetInfo,
                                         const TObjectProperties* objectProperties) const;
  // The object extension's copy: a deep copy with an empty copy context, so
  // that source and copy each own their records.
  std::unique_ptr<TXlsxObjectExtension> Clone() const override;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }

  // The seven formula operations go to Chart.
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// The BIFF8 UNITS record (0x1001) with value as its body.
void WriteUnitsRecord(IDataStream& writer, uint16_t value);

}  // namespace dzv
