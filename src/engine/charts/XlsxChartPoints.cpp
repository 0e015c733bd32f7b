// Chart markers, data points, picture options and pivot formats.

#include "engine/charts/XlsxChartPoints.h"

#include "engine/charts/XlsxChartDataLabels.h"

namespace dzv {

// Plain fields are copied; the shape properties go through CloneSpPr, and the kept extension list
// is cloned only when present.
std::unique_ptr<TXlsxChartMarker> TXlsxChartMarker::Clone() const {
  auto copy = std::make_unique<TXlsxChartMarker>();
  copy->AutoSymbol = AutoSymbol;
  copy->Symbol = Symbol;
  copy->Size = Size;
  copy->SpPr = CloneSpPr(SpPr);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartDPt::TXlsxChartDPt() = default;
TXlsxChartDPt::~TXlsxChartDPt() = default;

// Marker and picture options are optional and are cloned only when set, so a point without them
// clones to a point without them.
std::unique_ptr<TXlsxChartDPt> TXlsxChartDPt::Clone() const {
  auto copy = std::make_unique<TXlsxChartDPt>();
  copy->Idx = Idx;
  copy->InvertIfNegative = InvertIfNegative;
  if (Marker) copy->Marker = Marker->Clone();
  copy->Bubble3D = Bubble3D;
  copy->Explosion = Explosion;
  copy->SpPr = CloneSpPr(SpPr);
  if (PictureOptions) copy->PictureOptions = PictureOptions->Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartDPtList::TXlsxChartDPtList() = default;

TXlsxChartDPtList::~TXlsxChartDPtList() {
  // i-- > 0 tests before it decrements. An empty vector therefore runs no step, and the unsigned
  // index never wraps below zero.
  for (size_t i = Items.size(); i-- > 0;) Items[i].reset();
}

std::unique_ptr<TXlsxChartDPtList> TXlsxChartDPtList::Clone() const {
  auto copy = std::make_unique<TXlsxChartDPtList>();
  copy->Items.reserve(Items.size());
  // Null entries are copied as null, so the clone has the same number of entries at the same
  // positions as the source.
  for (const auto& point : Items) copy->Items.push_back(point ? point->Clone() : nullptr);
  return copy;
}

TXlsxChartPivotFmt::TXlsxChartPivotFmt() = default;
TXlsxChartPivotFmt::~TXlsxChartPivotFmt() = default;

std::unique_ptr<TXlsxChartPivotFmt> TXlsxChartPivotFmt::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartPivotFmt>();
  copy->Idx = Idx;
  copy->SpPr = CloneSpPr(SpPr);
  copy->TxPr = TxPr.Clone();
  if (Marker) copy->Marker = Marker->Clone();
  // The label is the one member cloned with the caller's formula flag and cache; the marker and
  // the properties are copied without them.
  copy->DLbl = CloneOrNull(DLbl, cloneFormulas, functionCache);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

std::unique_ptr<TXlsxChartPivotFmts> TXlsxChartPivotFmts::Clone(bool cloneFormulas,
                                                                TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartPivotFmts>();
  // Every format in the list is cloned with the same formula flag and cache.
  CloneOwnedList(Items, copy->Items, cloneFormulas, functionCache);
  return copy;
}

}  // namespace dzv
