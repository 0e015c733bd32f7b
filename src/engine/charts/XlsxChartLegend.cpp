// Chart legend, 3-D view and surfaces.

#include "engine/charts/XlsxChartLegend.h"

#include <algorithm>

#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartText.h"

namespace dzv {

std::unique_ptr<TXlsxChartLegendEntry> TXlsxChartLegendEntry::Clone() const {
  // Data is reset before its text properties are cloned, so the copy shares nothing with the
  // source.
  auto copy = std::make_unique<TXlsxChartLegendEntry>();
  copy->Idx = Idx;
  copy->Delete = Delete;
  copy->Data = TXlsxChartLegendEntryData();
  copy->Data.TxPr = Data.TxPr.Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartLegend::TXlsxChartLegend() = default;

TXlsxChartLegend::~TXlsxChartLegend() {
  // Entries are released from the last to the first before the vector itself is destroyed.
  for (size_t i = LegendEntries.size(); i-- > 0;) LegendEntries[i].reset();
}

std::unique_ptr<TXlsxChartLegend> TXlsxChartLegend::Clone() const {
  auto copy = std::make_unique<TXlsxChartLegend>();
  copy->LegendPos = LegendPos;
  copy->LegendEntries.reserve(LegendEntries.size());
  // Null entries stay null in the copy, keeping positions aligned with the source.
  for (const auto& entry : LegendEntries) copy->LegendEntries.push_back(entry ? entry->Clone() : nullptr);
  if (Layout) copy->Layout = Layout->Clone();
  copy->Overlay = Overlay;
  // The layout is cloned only when present; shape properties and the extension list are cloned,
  // and the extension list may come back null.
  copy->SpPr = CloneSpPr(SpPr);
  copy->TxPr = TxPr.Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// Out-of-range values are clamped rather than rejected: SetRotX(120) stores 90, SetRotY(-5) stores
// 0 and SetPerspective(300) stores 240.
void TXlsxChartView3D::SetRotX(int32_t value) { RotX = std::clamp(value, -90, 90); }
void TXlsxChartView3D::SetRotY(int32_t value) { RotY = std::clamp(value, 0, 360); }
void TXlsxChartView3D::SetPerspective(int32_t value) { Perspective = std::clamp(value, 0, 240); }

std::unique_ptr<TXlsxChartView3D> TXlsxChartView3D::Clone() const {
  auto copy = std::make_unique<TXlsxChartView3D>();
  // Fields are copied directly, not through the setters, so values are copied unchanged without
  // clamping again.
  copy->RotX = RotX;
  copy->HPercent = HPercent;
  copy->RotY = RotY;
  copy->DepthPercent = DepthPercent;
  copy->RAngAx = RAngAx;
  copy->Perspective = Perspective;
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartSurface::TXlsxChartSurface() = default;
TXlsxChartSurface::~TXlsxChartSurface() = default;

std::unique_ptr<TXlsxChartSurface> TXlsxChartSurface::Clone() const {
  auto copy = std::make_unique<TXlsxChartSurface>();
  copy->Thickness = Thickness;
  copy->SpPr = CloneSpPr(SpPr);
  // Picture options are cloned only when present, so a surface without them gives a copy without
  // them.
  if (PictureOptions) copy->PictureOptions = PictureOptions->Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

}  // namespace dzv
