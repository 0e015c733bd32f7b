#pragma once
// The series of an xlsx chart group (c:ser): a class tree whose eight leaves
// are the series kinds of the chart groups, the error bars and trendlines a
// series carries, and the typed list a chart group holds its series in.
// Each series also hands itself to the chart API as a chart series with its
// formats and error bars.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/core/MicroCollections.h"
#include "engine/drawing/TxPr.h"
#include "platform/rtl/Exception.h"

namespace dzv {

class IChartSeries;
class IFormulaCellList;
class IWorkbookApi;
class TChartSeriesFillOptions;
class TChartSeriesLineOptions;
class TChartSeriesMarkerOptions;
class TChartSeriesMiscOptions;
class TChartSeriesOptions;
class TChartSeriesPieOptions;
class TXlsxChartAxDataSource;
class TXlsxChartDLbls;
class TXlsxChartDPt;
class TXlsxChartDPtList;
class TXlsxChartMarker;
class TXlsxChartNumDataSource;
class TXlsxChartPictureOptions;

// The object behind source as T; another class is the invalid-cast error.
template <typename T, typename S>
T& VerifiedCast(S& source) {
  auto* target = dynamic_cast<T*>(&source);
  if (target == nullptr) throw plat::EInvalidOperation(std::string_view("Invalid class typecast"));
  return *target;
}

enum class TXlsxChartErrDir : int32_t { X = 0, Y = 1 };
enum class TXlsxChartErrBarType : int32_t { Both = 0, Minus = 1, Plus = 2 };
enum class TXlsxChartErrValType : int32_t { Cust = 0, FixedVal = 1, Percentage = 2, StdDev = 3, StdErr = 4 };
enum class TXlsxChartTrendlineType : int32_t { Exp = 0, Linear = 1, Log = 2, MovingAvg = 3, Poly = 4, Power = 5 };
// The shape of 3-D bars.
enum class TXlsxChartShape : int32_t { Box = 0, Cone = 1, ConeToMax = 2, Cylinder = 3, Pyramid = 4, PyramidToMax = 5 };

// c:errBars: the error bars of a series in one direction.
class TXlsxChartErrBars final : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartErrBars> {
 public:
  TXlsxChartErrBars();
  ~TXlsxChartErrBars() override;
  TXlsxChartErrDir ErrDir = TXlsxChartErrDir::X;
  TXlsxChartErrBarType ErrBarType = TXlsxChartErrBarType::Both;
  TXlsxChartErrValType ErrValType = TXlsxChartErrValType::FixedVal;
  bool NoEndCap = false;
  // The custom amounts.
  std::unique_ptr<TXlsxChartNumDataSource> Plus;
  std::unique_ptr<TXlsxChartNumDataSource> Minus;
  double Val = 0;
  TChartSpPr SpPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartErrBars> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  // Plus, then Minus.
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// c:trendlineLbl.
class TXlsxChartTrendlineLbl final : public TDudoZovObject {
 public:
  TXlsxChartTrendlineLbl();
  ~TXlsxChartTrendlineLbl() override;
  std::unique_ptr<TXlsxChartLayout> Layout;
  std::unique_ptr<TXlsxChartTx> Tx;
  TXlsxChartNumFmt NumFmt;
  TChartSpPr SpPr;
  TTxPr TxPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartTrendlineLbl> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:trendline.
class TXlsxChartTrendline final : public TDudoZovObject {
 public:
  TXlsxChartTrendline();
  ~TXlsxChartTrendline() override;
  plat::UString Name;
  TChartSpPr SpPr;
  TXlsxChartTrendlineType TrendlineType = TXlsxChartTrendlineType::Linear;
  // The polynomial order, 2 to 6.
  int32_t Order = 2;
  // The moving-average period, 2 or more.
  int64_t Period = 2;
  double Forward = 0;
  double Backward = 0;
  Nullable<double> Intercept;
  bool DispRSqr = false;
  bool DispEq = false;
  std::unique_ptr<TXlsxChartTrendlineLbl> TrendlineLbl;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartTrendline> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
  // The text of the label.
  void RunFormulaOperation(TChartFormulaOperation& op);
};

// Base of every series: index, plotting order, name and shape properties.
class TXlsxChartSerBase : public TDudoZovObject, public TXlsxChartFormulaOps<TXlsxChartSerBase> {
 public:
  TXlsxChartSerBase();
  ~TXlsxChartSerBase() override;
  int64_t Idx = 0;
  int64_t Order = 0;
  std::unique_ptr<TXlsxChartSerTx> Tx;
  // Its fill for negative values (StyleRef) holds the inverted solid fill
  // of the series' extension.
  TChartSpPr SpPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  // This level's fields and those of every level above into dest, a series
  // of the same class.
  virtual void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
  // A new, empty series of the object's own class.
  virtual std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const = 0;
  // Runs op over the formulas of the series: its name, then what the
  // levels below add.
  virtual void RunFormulaOperation(TChartFormulaOperation& op);

  // A new IChartSeries in series: the formula texts of the name, values and
  // categories (withFormulas), what they evaluate to now with the number
  // formats of their cells (withValues), the place of the series in the
  // chart, its formats and those of its points (withOptions) and its error
  // bars. plotHidden and sheet go to the evaluation of the formulas;
  // position is the reference style of the formula texts, made in the
  // context of cells (may be null). An evaluation error passes to the
  // caller and leaves the series made so far in series.
  virtual void FillChartSeries(IWorkbookApi* workbook, IFormulaCellList* cells, std::shared_ptr<IChartSeries>& series,
                               int32_t chartGroupIndex, bool plotHidden, int32_t position, bool withOptions,
                               bool withValues, bool withFormulas, int32_t sheet) = 0;

  // Series.CreateEmpty, then Series.CopyTo of the new series.
  static std::unique_ptr<TXlsxChartSerBase> Clone(const TXlsxChartSerBase& series, bool cloneFormulas,
                                                  TFunctionCache* functionCache);
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// A series plotted over categories: its categories (or x values), values
// (or y values), data labels and formats of single points.
class TXlsxChartSerBaseWithAxis : public TXlsxChartSerBase {
 public:
  TXlsxChartSerBaseWithAxis();
  ~TXlsxChartSerBaseWithAxis() override;
  // c:cat, or c:xVal of scatter and bubble series.
  std::unique_ptr<TXlsxChartAxDataSource> Cat;
  // c:val, or c:yVal of scatter and bubble series.
  std::unique_ptr<TXlsxChartNumDataSource> Val;
  std::unique_ptr<TXlsxChartDLbls> DLbls;
  // Present only when the series had at least one c:dPt.
  std::unique_ptr<TXlsxChartDPtList> DPts;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  // The name, then categories, values and label texts.
  void RunFormulaOperation(TChartFormulaOperation& op) override;
  void FillChartSeries(IWorkbookApi* workbook, IFormulaCellList* cells, std::shared_ptr<IChartSeries>& series,
                       int32_t chartGroupIndex, bool plotHidden, int32_t position, bool withOptions, bool withValues,
                       bool withFormulas, int32_t sheet) final;
  // Adds the error bars of the series to series; none here.
  virtual void FillErrorBars(IChartSeries& series, IWorkbookApi* workbook, int32_t position, IFormulaCellList* cells,
                             int32_t sheet);
  // The format of the whole series (point index -1), owned by the caller.
  virtual std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const = 0;
  // The smoothing the options of each data point get.
  virtual bool GetPointSmooth() const = 0;

  // The option objects of the chart API, each new or null.
  static std::unique_ptr<TChartSeriesFillOptions> MakeFillOptions(const TChartSpPr& shapeProperties,
                                                                  bool invertIfNegative);
  static std::unique_ptr<TChartSeriesLineOptions> MakeLineOptions(const TChartSpPr& shapeProperties);
  // Null without a value; an explosion outside 0 to 2147483647 gives 0.
  static std::unique_ptr<TChartSeriesPieOptions> MakePieOptions(Nullable<int64_t> explosion);
  // The size in twips; one that overflows 32 bits is the overflow error.
  static std::unique_ptr<TChartSeriesMarkerOptions> MakeMarkerOptions(const TXlsxChartMarker* marker);
  static std::unique_ptr<TChartSeriesOptions> MakePointOptions(bool smooth, const TXlsxChartDPt& point);

 protected:
  // The series-wide options with fill, line and the members given.
  std::unique_ptr<TChartSeriesOptions> SeriesOptions(bool invertIfNegative,
                                                     std::unique_ptr<TChartSeriesPieOptions> pie,
                                                     std::unique_ptr<TChartSeriesMarkerOptions> marker,
                                                     std::unique_ptr<TChartSeriesMiscOptions> misc) const;
};

// A series that may carry error bars and trendlines. Scatter, area and bubble
// series carry x and y error bars, and any series of these kinds may carry
// several trendlines: both are held in file order.
class TXlsxChartSerBaseWithAxisAndErrBars : public TXlsxChartSerBaseWithAxis {
 public:
  TXlsxChartSerBaseWithAxisAndErrBars();
  ~TXlsxChartSerBaseWithAxisAndErrBars() override;
  std::vector<std::unique_ptr<TXlsxChartErrBars>> ErrBars;
  std::vector<std::unique_ptr<TXlsxChartTrendline>> Trendlines;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  // Then each error bar set's plus and minus amounts, then each trendline
  // label's text.
  void RunFormulaOperation(TChartFormulaOperation& op) override;
  // The x entry gives the x error bars, the y entry the y error bars (a
  // later entry of one direction replaces an earlier one).
  void FillErrorBars(IChartSeries& series, IWorkbookApi* workbook, int32_t position, IFormulaCellList* cells,
                     int32_t sheet) override;
};

// c:ser of area charts.
class TXlsxChartAreaSer final : public TXlsxChartSerBaseWithAxisAndErrBars {
 public:
  TXlsxChartAreaSer();
  ~TXlsxChartAreaSer() override;
  std::unique_ptr<TXlsxChartPictureOptions> PictureOptions;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartAreaSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return true; }
};

// c:ser of line and stock charts.
class TXlsxChartLineSer final : public TXlsxChartSerBaseWithAxisAndErrBars {
 public:
  TXlsxChartLineSer();
  ~TXlsxChartLineSer() override;
  std::unique_ptr<TXlsxChartMarker> Marker;
  bool Smooth = false;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartLineSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return Smooth; }
};

// c:ser of scatter charts.
class TXlsxChartScatterSer final : public TXlsxChartSerBaseWithAxisAndErrBars {
 public:
  TXlsxChartScatterSer();
  ~TXlsxChartScatterSer() override;
  std::unique_ptr<TXlsxChartMarker> Marker;
  bool Smooth = false;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartScatterSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return Smooth; }
};

// c:ser of bar charts.
class TXlsxChartBarSer final : public TXlsxChartSerBaseWithAxisAndErrBars {
 public:
  TXlsxChartBarSer();
  ~TXlsxChartBarSer() override;
  bool InvertIfNegative = false;
  std::unique_ptr<TXlsxChartPictureOptions> PictureOptions;
  TXlsxChartShape Shape = TXlsxChartShape::Box;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartBarSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return true; }
};

// c:ser of bubble charts.
class TXlsxChartBubbleSer final : public TXlsxChartSerBaseWithAxisAndErrBars {
 public:
  TXlsxChartBubbleSer();
  ~TXlsxChartBubbleSer() override;
  bool InvertIfNegative = false;
  std::unique_ptr<TXlsxChartNumDataSource> BubbleSize;
  bool Bubble3D = false;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartBubbleSer>(); }
  // Then the bubble sizes.
  void RunFormulaOperation(TChartFormulaOperation& op) override;
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return false; }
};

// c:ser of radar charts.
class TXlsxChartRadarSer final : public TXlsxChartSerBaseWithAxis {
 public:
  TXlsxChartRadarSer();
  ~TXlsxChartRadarSer() override;
  std::unique_ptr<TXlsxChartMarker> Marker;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartRadarSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return true; }
};

// c:ser of pie, doughnut and of-pie charts.
class TXlsxChartPieSer final : public TXlsxChartSerBaseWithAxis {
 public:
  TXlsxChartPieSer();
  ~TXlsxChartPieSer() override;
  // Percent of the radius; 0 when c:explosion is absent.
  int64_t Explosion = 0;

  void CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const override;
  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartPieSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return true; }
};

// c:ser of surface charts.
class TXlsxChartSurfaceSer final : public TXlsxChartSerBaseWithAxis {
 public:
  TXlsxChartSurfaceSer();
  ~TXlsxChartSurfaceSer() override;

  std::unique_ptr<TXlsxChartSerBase> CreateEmpty() const override { return std::make_unique<TXlsxChartSurfaceSer>(); }
  std::unique_ptr<TChartSeriesOptions> GetDefaultSeriesOptions() const override;
  bool GetPointSmooth() const override { return true; }
};

// The series of a chart group, owned, in file order.
template <typename T>
class TXlsxChartSerList final : public TDudoZovObject {
 public:
  TFVList<T> Items;

  int32_t Count() const { return Items.Count(); }
  // Outside 0 to Count - 1: the container's index error.
  T* GetItem(int32_t index) const { return Items.GetItem(index); }
  // Appends and answers the series.
  T* Add(std::unique_ptr<T> series) {
    T* added = series.get();
    Items.Add(std::move(series));
    return added;
  }
  std::unique_ptr<TXlsxChartSerList> Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
    auto copy = std::make_unique<TXlsxChartSerList>();
    for (int32_t i = 0; i < Items.Count(); ++i) {
      const T* item = Items.GetItem(i);
      if (item == nullptr) {
        copy->Items.Add(nullptr);
        continue;
      }
      std::unique_ptr<TXlsxChartSerBase> series = TXlsxChartSerBase::Clone(*item, cloneFormulas, functionCache);
      T& typed = VerifiedCast<T>(*series);
      series.release();
      copy->Items.Add(std::unique_ptr<T>(&typed));
    }
    return copy;
  }
};

}  // namespace dzv
