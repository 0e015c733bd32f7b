/*
 * Models each chart-group element of a plot area as a final class that holds the element's own
 * settings and a Clone returning a deep copy through the TXlsxChartDefinition base. Series come
 * from the TXlsxChartGroupWithSer template, which owns an optional typed series list and shows it
 * to generic code as TXlsxChartSerBase through SeriesCount and GetSeries. The area, line, bar, pie
 * and surface families add a base whose constructor sets Kind and whose protected CopyTo chains to
 * the template's, which first runs the definition's own CopyTo. Stock, radar, scatter and bubble
 * derive from the template directly. A clone therefore copies the base, then the series, then the
 * family fields, then the element fields.
 */
#pragma once
// The chart groups of an xlsx plot area, one class for each chart element
// (c:areaChart, c:barChart, ...), on five family bases that hold the series
// list of their series class; with up/down bars and the band formats of
// surface charts. Percentages are held as fractions (the file's value
// divided by 100).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartSeries.h"

namespace dzv {

// A chart group whose series are of class TSer.
template <typename TBase, typename TSer>
class TXlsxChartGroupWithSer : public TBase {
 public:
  // Made when the first c:ser is read; null before.
  std::unique_ptr<TXlsxChartSerList<TSer>> Ser;

  // A group that has read no c:ser reports zero series rather than failing.
  int32_t SeriesCount() const override { return Ser ? Ser->Count() : 0; }
  // Unlike SeriesCount, asking for a series when no list exists raises an index error, so callers
  // should check SeriesCount first; index checks inside the list belong to the list itself.
  TXlsxChartSerBase* GetSeries(int32_t index) const override {
    if (!Ser) RaiseIndexOutOfBounds();
    return Ser->GetItem(index);
  }

 protected:
  // The base is copied before the series, and the series list is cloned with the same formula
  // flags; a null list stays null.
  void CopyTo(TXlsxChartGroupWithSer& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
    TBase::CopyTo(dest, cloneFormulas, functionCache);
    dest.Ser = CloneOrNull(Ser, cloneFormulas, functionCache);
  }
};

enum class TXlsxChartBarDir : int32_t { Bar = 0, Col = 1 };
enum class TXlsxChartRadarStyle : int32_t { Standard = 0, Marker = 1, Filled = 2 };
enum class TXlsxChartScatterStyle : int32_t { None = 0, Line = 1, LineMarker = 2, Marker = 3, Smooth = 4, SmoothMarker = 5 };
enum class TXlsxChartOfPieType : int32_t { Pie = 0, Bar = 1 };
enum class TXlsxChartSplitType : int32_t { Auto = 0, Cust = 1, Percent = 2, Pos = 3, Val = 4 };
enum class TXlsxChartSizeRepresents : int32_t { Area = 0, W = 1 };

// c:upDownBars.
class TXlsxChartUpDownBars final : public TDudoZovObject {
 public:
  // By the fraction rule above, 1.5 here stands for a file gap width of 150.
  double GapWidth = 1.5;
  // The shape properties of c:upBars and c:downBars; null when absent.
  TChartSpPr UpBars;
  TChartSpPr DownBars;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartUpDownBars> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:bandFmt.
class TXlsxChartBandFmt final : public TDudoZovObject {
 public:
  int64_t Idx = 0;
  TChartSpPr SpPr;
  std::unique_ptr<TXlsxChartBandFmt> Clone() const;
};

// The family bases.

class TXlsxAreaChartShared : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartAreaSer> {
 public:
  // Kind is set in the family constructor, so the 2-D and 3-D area elements both get this value
  // without setting it themselves.
  TXlsxAreaChartShared() { Kind = 1; }
  // Numbered as TStackedMode: 0 standard, 1 clustered, 2 stacked, 3 percent stacked.
  int32_t Grouping = 0;
  bool VaryColors = false;
  TChartSpPr DropLines;

 protected:
  void CopyTo(TXlsxAreaChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

class TXlsxLineChartShared : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartLineSer> {
 public:
  // The line and 3-D line elements share this value; the stock chart also uses line series but
  // sets its own Kind instead.
  TXlsxLineChartShared() { Kind = 3; }
  int32_t Grouping = 0;
  bool VaryColors = false;
  TChartSpPr DropLines;

 protected:
  void CopyTo(TXlsxLineChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

class TXlsxBarChartShared : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartBarSer> {
 public:
  // Shared by the 2-D and 3-D bar elements; column direction is the default.
  TXlsxBarChartShared() { Kind = 2; }
  TXlsxChartBarDir BarDir = TXlsxChartBarDir::Col;
  int32_t Grouping = 0;
  bool VaryColors = false;

 protected:
  void CopyTo(TXlsxBarChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

class TXlsxPieChartShared : public TXlsxChartGroupWithSer<TXlsxChartDefinition, TXlsxChartPieSer> {
 public:
  // Shared by pie, 3-D pie, doughnut and of-pie, so all four report the same Kind.
  TXlsxPieChartShared() { Kind = 4; }
  bool VaryColors = false;

 protected:
  void CopyTo(TXlsxPieChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

class TXlsxSurfaceChartShared : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartSurfaceSer> {
 public:
  // Both surface elements share this Kind and the band format list below.
  TXlsxSurfaceChartShared() { Kind = 7; }
  ~TXlsxSurfaceChartShared() override;
  bool Wireframe = false;
  // Each entry is owned here; a null entry is allowed, and CopyTo keeps it null at the same
  // position.
  std::vector<std::unique_ptr<TXlsxChartBandFmt>> BandFmts;

 protected:
  void CopyTo(TXlsxSurfaceChartShared& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

// The chart elements.

class TXlsxAreaChart final : public TXlsxAreaChartShared {
 public:
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxArea3DChart final : public TXlsxAreaChartShared {
 public:
  double GapDepth = 1.5;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxLineChart final : public TXlsxLineChartShared {
 public:
  TXlsxLineChart();
  ~TXlsxLineChart() override;
  TChartSpPr HiLowLines;
  // Null when the chart has no c:upDownBars; a clone keeps it null.
  std::unique_ptr<TXlsxChartUpDownBars> UpDownBars;
  // c:marker: the series show markers.
  bool Marker = false;
  bool Smooth = false;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxLine3DChart final : public TXlsxLineChartShared {
 public:
  double GapDepth = 1.5;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

// Derives from the series template with line series but not from the line family, so it has no
// Grouping or VaryColors, and its Kind is set in its constructor in the source file.
class TXlsxStockChart final : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartLineSer> {
 public:
  TXlsxStockChart();
  ~TXlsxStockChart() override;
  TChartSpPr DropLines;
  TChartSpPr HiLowLines;
  std::unique_ptr<TXlsxChartUpDownBars> UpDownBars;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxRadarChart final : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartRadarSer> {
 public:
  // Radar, scatter and bubble also bypass a family base and set Kind in their own constructors.
  TXlsxRadarChart() { Kind = 5; }
  TXlsxChartRadarStyle RadarStyle = TXlsxChartRadarStyle::Standard;
  bool VaryColors = false;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxScatterChart final : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartScatterSer> {
 public:
  TXlsxScatterChart() { Kind = 6; }
  TXlsxChartScatterStyle ScatterStyle = TXlsxChartScatterStyle::Marker;
  bool VaryColors = false;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxPieChart final : public TXlsxPieChartShared {
 public:
  // Degrees.
  int32_t FirstSliceAng = 0;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxPie3DChart final : public TXlsxPieChartShared {
 public:
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxDoughnutChart final : public TXlsxPieChartShared {
 public:
  int32_t FirstSliceAng = 0;
  // Under the fraction rule, 0.1 stands for a hole size of 10 in the file.
  double HoleSize = 0.1;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxOfPieChart final : public TXlsxPieChartShared {
 public:
  TXlsxChartOfPieType OfPieType = TXlsxChartOfPieType::Pie;
  double GapWidth = 1.5;
  TXlsxChartSplitType SplitType = TXlsxChartSplitType::Auto;
  double SplitPos = 0;
  // The c:secondPiePt point indexes of c:custSplit.
  std::vector<int64_t> CustSplit;
  // Under the fraction rule, 0.75 stands for a second pie size of 75.
  double SecondPieSize = 0.75;
  // One entry per c:serLines in file order; an entry may be null.
  std::vector<TChartSpPr> SerLines;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxBarChart final : public TXlsxBarChartShared {
 public:
  double GapWidth = 1.5;
  double Overlap = 0;
  // As for the of-pie chart.
  std::vector<TChartSpPr> SerLines;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxBar3DChart final : public TXlsxBarChartShared {
 public:
  double GapWidth = 1.5;
  double GapDepth = 1.5;
  TXlsxChartShape Shape = TXlsxChartShape::Box;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxSurfaceChart final : public TXlsxSurfaceChartShared {
 public:
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxSurface3DChart final : public TXlsxSurfaceChartShared {
 public:
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

class TXlsxBubbleChart final : public TXlsxChartGroupWithSer<TXlsxChartDefinitionWithAxis, TXlsxChartBubbleSer> {
 public:
  TXlsxBubbleChart() { Kind = 9; }
  bool VaryColors = false;
  bool Bubble3D = false;
  // Under the fraction rule, 1.0 stands for a file bubble scale of 100.
  double BubbleScale = 1.0;
  bool ShowNegBubbles = false;
  TXlsxChartSizeRepresents SizeRepresents = TXlsxChartSizeRepresents::Area;
  std::unique_ptr<TXlsxChartDefinition> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

}  // namespace dzv
