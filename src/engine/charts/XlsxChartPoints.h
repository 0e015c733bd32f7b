#pragma once
// Formats of single points of an xlsx chart: markers, data points, picture
// options of picture fills, and the formats of a pivot chart.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/charts/XlsxChartFormula.h"
#include "engine/core/MicroCollections.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

class TXlsxChartDLbl;

// c:marker. Symbol numbers: 0 none, 1 square, 2 diamond, 3 triangle, 4 x,
// 5 star, 6 dot, 7 dash, 8 circle, 9 plus, 10 picture.
class TXlsxChartMarker final : public TDudoZovObject {
 public:
  bool AutoSymbol = true;
  int32_t Symbol = 0;
  // Points, 2 to 72 once read; 0 when not given.
  int32_t Size = 0;
  TChartSpPr SpPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartMarker> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

enum class TXlsxChartPictureFormat : int32_t { Stretch = 0, Stack = 1, StackScale = 2 };

// c:pictureOptions; its c:extLst is not kept.
class TXlsxChartPictureOptions final : public TDudoZovObject {
 public:
  bool ApplyToFront = false;
  bool ApplyToSides = false;
  bool ApplyToEnd = false;
  TXlsxChartPictureFormat PictureFormat = TXlsxChartPictureFormat::Stretch;
  // 0 when not given.
  double PictureStackUnit = 0;

  std::unique_ptr<TXlsxChartPictureOptions> Clone() const {
    return std::make_unique<TXlsxChartPictureOptions>(*this);
  }
};

// c:dPt: the format of one data point.
class TXlsxChartDPt final : public TDudoZovObject {
 public:
  TXlsxChartDPt();
  ~TXlsxChartDPt() override;
  int64_t Idx = 0;
  bool InvertIfNegative = false;
  std::unique_ptr<TXlsxChartMarker> Marker;
  bool Bubble3D = false;
  // Percent of the radius.
  Nullable<int64_t> Explosion;
  TChartSpPr SpPr;
  std::unique_ptr<TXlsxChartPictureOptions> PictureOptions;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartDPt> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// The data points of a series, in file order.
class TXlsxChartDPtList final : public TDudoZovObject {
 public:
  TXlsxChartDPtList();
  // Frees the points from the last to the first.
  ~TXlsxChartDPtList() override;
  std::vector<std::unique_ptr<TXlsxChartDPt>> Items;

  std::unique_ptr<TXlsxChartDPtList> Clone() const;
};

// c:pivotFmt.
class TXlsxChartPivotFmt final : public TDudoZovObject {
 public:
  TXlsxChartPivotFmt();
  ~TXlsxChartPivotFmt() override;
  int64_t Idx = 0;
  TChartSpPr SpPr;
  TTxPr TxPr;
  std::unique_ptr<TXlsxChartMarker> Marker;
  std::unique_ptr<TXlsxChartDLbl> DLbl;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartPivotFmt> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:pivotFmts. Their label texts take no part in the formula operations.
class TXlsxChartPivotFmts final : public TDudoZovObject {
 public:
  TFVList<TXlsxChartPivotFmt> Items;

  std::unique_ptr<TXlsxChartPivotFmts> Clone(bool cloneFormulas, TFunctionCache* functionCache) const;
};

}  // namespace dzv
