#pragma once
// The axes of an xlsx chart (c:valAx, c:catAx, c:dateAx, c:serAx), held by
// the plot area in file order: the base with what every axis has, its
// scaling, the four axis classes and the display units of a value axis.

#include <cstdint>
#include <memory>

#include "engine/charts/ChartAxis.h"
#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

// The element an axis was read from.
enum class TChartAxisType : int32_t { Value = 0, Category = 1, Date = 2, Series = 3 };
enum class TXlsxChartAxisPos : int32_t { L = 0, T = 1, R = 2, B = 3 };
// Where the axis crosses its crossing axis: 0 when not given, 1 at CrossesAt.
enum class TXlsxChartCrosses : int32_t { NotGiven = 0, At = 1, AutoZero = 2, Max = 3, Min = 4 };
enum class TXlsxChartOrientation : int32_t { MinMax = 0, MaxMin = 1 };
enum class TXlsxChartCrossBetween : int32_t { Between = 0, MidCat = 1 };
enum class TXlsxChartLabelAlign : int32_t { Ctr = 0, L = 1, R = 2 };
// 0 for a custom unit or none.
enum class TXlsxChartBuiltInUnit : int32_t {
  None = 0,
  Hundreds = 1,
  Thousands = 2,
  TenThousands = 3,
  HundredThousands = 4,
  Millions = 5,
  TenMillions = 6,
  HundredMillions = 7,
  Billions = 8,
  Trillions = 9,
};

// c:scaling.
class TXlsxChartScaling final : public TDudoZovObject {
 public:
  // 0 when the scale is not logarithmic.
  double LogBase = 0;
  TXlsxChartOrientation Orientation = TXlsxChartOrientation::MinMax;
  Nullable<double> Max;
  Nullable<double> Min;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartScaling> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// Base of the four axis classes; never made itself.
class TXlsxChartAxis : public TDudoZovObject {
 public:
  TXlsxChartAxis();
  ~TXlsxChartAxis() override;
  // Set by the constructor of each class.
  TChartAxisType AxisType = TChartAxisType::Value;
  int64_t AxId = 0;
  std::unique_ptr<TXlsxChartScaling> Scaling;
  bool Delete = false;
  TXlsxChartAxisPos AxPos = TXlsxChartAxisPos::L;
  // Null: no gridlines; empty shape properties: gridlines without a format.
  TChartSpPr MajorGridlines;
  TChartSpPr MinorGridlines;
  std::unique_ptr<TXlsxChartTitle> Title;
  TXlsxChartNumFmt NumFmt;
  // Numbered as TTickType: 0 none, 1 in, 2 out, 3 cross.
  int32_t MajorTickMark = static_cast<int32_t>(TTickType::Outside);
  int32_t MinorTickMark = static_cast<int32_t>(TTickType::None);
  // Numbered as TAxisLabelPosition: 0 none, 1 low, 2 high, 3 next to the axis.
  int32_t TickLblPos = static_cast<int32_t>(TAxisLabelPosition::NextToAxis);
  TChartSpPr SpPr;
  TTxPr TxPr;
  // The AxId of the crossing axis.
  int64_t CrossAx = 0;
  TXlsxChartCrosses Crosses = TXlsxChartCrosses::NotGiven;
  // Meaningful when Crosses is At.
  double CrossesAt = 0;
  std::unique_ptr<TFutureStorage> ExtLst;

  // c:crosses and c:crossesAt exclude each other: a crossing point given as
  // a place clears CrossesAt, one given as a value sets Crosses to At.
  void SetCrosses(TXlsxChartCrosses value);
  void SetCrossesAt(double value);

  // A new object of the axis' own class.
  virtual std::unique_ptr<TXlsxChartAxis> Clone(bool cloneFormulas, TFunctionCache* functionCache) const = 0;
  // A further text of the axis that the formula operations visit; none here.
  virtual TXlsxChartTx* GetExtraTx() const { return nullptr; }
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }

 protected:
  // Every base field but AxisType into dest.
  void CopyTo(TXlsxChartAxis& dest, bool cloneFormulas, TFunctionCache* functionCache) const;
};

// c:dispUnitsLbl.
class TXlsxChartDispUnitsLbl final : public TDudoZovObject {
 public:
  TXlsxChartDispUnitsLbl();
  ~TXlsxChartDispUnitsLbl() override;
  std::unique_ptr<TXlsxChartLayout> Layout;
  std::unique_ptr<TXlsxChartTx> Tx;
  TChartSpPr SpPr;
  TTxPr TxPr;

  std::unique_ptr<TXlsxChartDispUnitsLbl> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
};

// c:dispUnits of a value axis: a built-in unit or a custom divisor.
class TXlsxChartDispUnits final : public TDudoZovObject {
 public:
  TXlsxChartDispUnits();
  ~TXlsxChartDispUnits() override;
  TXlsxChartBuiltInUnit BuiltInUnit = TXlsxChartBuiltInUnit::None;
  double CustUnit = 0;
  std::unique_ptr<TXlsxChartDispUnitsLbl> DispUnitsLbl;
  std::unique_ptr<TFutureStorage> ExtLst;

  // The two units exclude each other: setting one clears the other.
  void SetBuiltInUnit(TXlsxChartBuiltInUnit value);
  void SetCustUnit(double value);
  std::unique_ptr<TXlsxChartDispUnits> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:valAx.
class TXlsxChartValueAxis final : public TXlsxChartAxis {
 public:
  TXlsxChartValueAxis();
  ~TXlsxChartValueAxis() override;
  TXlsxChartCrossBetween CrossBetween = TXlsxChartCrossBetween::Between;
  Nullable<double> MajorUnit;
  Nullable<double> MinorUnit;
  std::unique_ptr<TXlsxChartDispUnits> DispUnits;

  std::unique_ptr<TXlsxChartAxis> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
  // The text of the display units' label, when there is one.
  TXlsxChartTx* GetExtraTx() const override;
};

// c:catAx.
class TXlsxChartCategoryAxis final : public TXlsxChartAxis {
 public:
  TXlsxChartCategoryAxis();
  bool Auto = false;
  TXlsxChartLabelAlign LblAlgn = TXlsxChartLabelAlign::Ctr;
  // A fraction (the file's percent divided by 100); 0 until read.
  double LblOffset = 0;
  int64_t TickLblSkip = 0;
  int64_t TickMarkSkip = 0;
  bool NoMultiLvlLbl = false;

  std::unique_ptr<TXlsxChartAxis> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

// c:dateAx.
class TXlsxChartDateAxis final : public TXlsxChartAxis {
 public:
  TXlsxChartDateAxis();
  bool Auto = false;
  // A fraction (the file's percent divided by 100).
  double LblOffset = 1.0;
  Nullable<TDateUnits> BaseTimeUnit;
  double MajorUnit = 0;
  Nullable<TDateUnits> MajorTimeUnit;
  double MinorUnit = 0;
  Nullable<TDateUnits> MinorTimeUnit;

  std::unique_ptr<TXlsxChartAxis> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

// c:serAx.
class TXlsxChartSeriesAxis final : public TXlsxChartAxis {
 public:
  TXlsxChartSeriesAxis();
  int64_t TickLblSkip = 0;
  int64_t TickMarkSkip = 0;

  std::unique_ptr<TXlsxChartAxis> Clone(bool cloneFormulas, TFunctionCache* functionCache) const override;
};

}  // namespace dzv
