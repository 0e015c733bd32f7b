#pragma once
// What an xlsx chart record holds beside its title and plot area: the
// legend with its entries, the 3-D view and the three surfaces of a 3-D
// chart. None of them holds a formula.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/charts/XlsxChartCommon.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/TxPr.h"

namespace dzv {

class TXlsxChartLayout;
class TXlsxChartPictureOptions;

// What a legend entry shows its text with.
struct TXlsxChartLegendEntryData {
  TTxPr TxPr;
};

// c:legendEntry.
class TXlsxChartLegendEntry final : public TDudoZovObject {
 public:
  int64_t Idx = 0;
  // The entry is removed from the legend.
  bool Delete = false;
  TXlsxChartLegendEntryData Data;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartLegendEntry> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:legend.
class TXlsxChartLegend final : public TDudoZovObject {
 public:
  TXlsxChartLegend();
  // Frees the entries from the last to the first.
  ~TXlsxChartLegend() override;
  // Numbered as TChartLegendPlacement: 0 b, 1 tr, 2 t, 3 r, 4 l.
  int32_t LegendPos = 3;
  // In file order; an empty c:legendEntry is a null entry.
  std::vector<std::unique_ptr<TXlsxChartLegendEntry>> LegendEntries;
  std::unique_ptr<TXlsxChartLayout> Layout;
  Nullable<bool> Overlay;
  TChartSpPr SpPr;
  TTxPr TxPr;
  std::unique_ptr<TFutureStorage> ExtLst;

  std::unique_ptr<TXlsxChartLegend> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
};

// c:view3D. The setters clamp a value read into its range.
class TXlsxChartView3D final : public TDudoZovObject {
 public:
  // Degrees, -90 to 90.
  int32_t RotX = 0;
  // The height as a fraction of the width; 0 when not given.
  double HPercent = 0;
  // Degrees, 0 to 360.
  int32_t RotY = 0;
  // The depth as a fraction of the width; 0 when not given.
  double DepthPercent = 0;
  // Right-angled axes.
  bool RAngAx = false;
  // 0 to 240.
  int32_t Perspective = 30;
  std::unique_ptr<TFutureStorage> ExtLst;

  void SetRotX(int32_t value);
  void SetRotY(int32_t value);
  void SetPerspective(int32_t value);
  std::unique_ptr<TXlsxChartView3D> Clone() const;
  void AddFutureStorage(std::unique_ptr<TFutureStorageRecord> record) { dzv::AddFutureStorage(ExtLst, std::move(record)); }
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
