#pragma once
// The plot area of an xlsx chart with the bases of its chart groups and
// axes, and the legend, 3-D view and surfaces of the chart record. The
// concrete groups and axes derive from the bases here; what the chart-wide
// formula operations need of them is declared on the bases.

#include <cstdint>
#include <memory>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

class TXlsxChartDLbls;
class TXlsxChartPictureOptions;
class TXlsxChartTitle;
class TXlsxChartTx;

// Base of every chart group (c:barChart, c:pieChart, ...); never made itself.
class TXlsxChartDefinition : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartDefinition> {
 public:
  TXlsxChartDefinition();
  ~TXlsxChartDefinition() override;
  // The chart-type family, set by the constructor of each group class.
  int32_t Kind = 0;
  std::unique_ptr<TXlsxChartDLbls> DLbls;
  std::unique_ptr<TFutureStorage> ExtLst;

  virtual std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const = 0;
  // Runs op over every formula of the group.
  virtual void RunFormulaOperation(TChartFormulaOperation& op) = 0;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }

 protected:
  // The base fields into dest.
  void CopyTo(TXlsxChartDefinition& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

// Base of the four axis classes; never made itself.
class TXlsxChartAxis : public TDudoZovObject {
 public:
  TXlsxChartAxis();
  ~TXlsxChartAxis() override;
  std::unique_ptr<TXlsxChartTitle> Title;
  std::unique_ptr<TFutureStorage> ExtLst;

  virtual std::unique_ptr<TXlsxChartAxis> Clone(bool cloneFormulas, TFunctionCache* functionCache) const = 0;
  // A further text of the axis that the formula operations visit; none here.
  virtual TXlsxChartTx* GetExtraTx() const { return nullptr; }
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }

 protected:
  void CopyTo(TXlsxChartAxis& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

// c:plotArea: chart groups and axes in file order.
class TXlsxChartPlotArea final : public TDudoZovObject {
 public:
  TXlsxChartPlotArea();
  ~TXlsxChartPlotArea() override;
  TFVList<TXlsxChartDefinition> ChartGroups;
  TFVList<TXlsxChartAxis> Axes;
  TChartSpPr SpPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartPlotArea> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:legend; holds no formula.
class TXlsxChartLegend final : public TDudoZovObject {
 public:
  std::unique_ptr<TFutureStorage> ExtLst;
  std::unique_ptr<TXlsxChartLegend> Clone() const;
};

// c:view3D.
class TXlsxChartView3D final : public TDudoZovObject {
 public:
  std::unique_ptr<TFutureStorage> ExtLst;
  std::unique_ptr<TXlsxChartView3D> Clone() const;
};

// c:floor, c:sideWall and c:backWall.
class TXlsxChartSurface final : public TDudoZovObject {
 public:
  TXlsxChartSurface();
  ~TXlsxChartSurface() override;
  double Thickness = 0;
  TChartSpPr SpPr;
  std::unique_ptr<TXlsxChartPictureOptions> PictureOptions;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartSurface> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

}  // namespace dzv
