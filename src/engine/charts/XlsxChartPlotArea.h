#pragma once
// The plot area of an xlsx chart with the bases of its chart groups and its
// data table. The chart groups (XlsxChartGroups.h) and the axes
// (XlsxChartAxes.h) derive from the bases; the plot area finds a series by
// its index over all groups.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/core/MicroCollections.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

class TXlsxChartAxis;
class TXlsxChartDLbls;
class TXlsxChartLayout;
class TXlsxChartSerBase;

// Base of every chart group (c:barChart, c:pieChart, ...); never made itself.
class TXlsxChartDefinition : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartDefinition> {
 public:
  TXlsxChartDefinition();
  ~TXlsxChartDefinition() override;
  // The chart-type family, set by the constructor of each group class: 1
  // area, 2 bar, 3 line, 4 pie, 5 radar, 6 scatter, 7 surface, 8 stock, 9
  // bubble.
  int32_t Kind = 0;
  std::unique_ptr<TXlsxChartDLbls> DLbls;
  std::unique_ptr<TFutureStorage> ExtLst;

  // A deep copy of the group, of its own class.
  virtual std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const = 0;
  // The number of series; 0 while the group has no series list.
  virtual int32_t SeriesCount() const = 0;
  // The series at index of the group's list; outside it the list's index
  // error.
  virtual TXlsxChartSerBase* GetSeries(int32_t index) const = 0;
  // Runs op over every series, then over the group's labels.
  virtual void RunFormulaOperation(TChartFormulaOperation& op);
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }

 protected:
  // The base fields into dest.
  void CopyTo(TXlsxChartDefinition& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

// Base of the groups plotted on axes (every family but the pie family).
class TXlsxChartDefinitionWithAxis : public TXlsxChartDefinition {
 public:
  // The AxId of the plot area's axes the group uses, in file order.
  std::vector<int64_t> AxIds;

 protected:
  void CopyTo(TXlsxChartDefinitionWithAxis& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

// c:dTable.
class TXlsxChartDTable final : public TDudoZovObject {
 public:
  bool ShowHorzBorder = false;
  bool ShowVertBorder = false;
  bool ShowOutline = false;
  bool ShowKeys = false;
  TChartSpPr SpPr;
  TTxPr TxPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartDTable> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:plotArea: chart groups and axes in file order.
class TXlsxChartPlotArea final : public TDudoZovObject {
 public:
  TXlsxChartPlotArea();
  ~TXlsxChartPlotArea() override;
  std::unique_ptr<TXlsxChartLayout> Layout;
  TFVList<TXlsxChartDefinition> ChartGroups;
  TFVList<TXlsxChartAxis> Axes;
  std::unique_ptr<TXlsxChartDTable> DTable;
  TChartSpPr SpPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartPlotArea> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  // The series of global index (counting the series of every group in list
  // order) and the index of its group. Past the last series core error 188;
  // a negative index is the first group's index error.
  TXlsxChartSerBase* GetSeries(int32_t index, int32_t& chartGroupIndex) const;
};

}  // namespace dzv
