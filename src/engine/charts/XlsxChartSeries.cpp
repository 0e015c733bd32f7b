// Chart series, error bars and trendlines: copies and formula operations.

#include "engine/charts/XlsxChartSeries.h"

#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartDataSource.h"
#include "engine/charts/XlsxChartPoints.h"

namespace dzv {

namespace xlsx_chart_series {

// Whether a HasExternRefs run already has its answer.
bool Answered(const TChartFormulaOperation& op) {
  // Only a HasExternRefs walk can stop early. Once its Result is set, the walkers below stop
  // visiting members. Every other kind of operation visits every formula, because this test is
  // false for it.
  return op.Kind == TChartFormulaOperation::TKind::HasExternRefs && op.Result;
}

// Copies a vector of owned records entry by entry, so the copy has the same size and order as
// source. Every entry gets the same cloneFormulas flag and cache.
template <typename T>
std::vector<std::unique_ptr<T>> CloneRecords(const std::vector<std::unique_ptr<T>>& source, bool cloneFormulas,
                                             TFunctionCache* functionCache) {
  std::vector<std::unique_ptr<T>> copy;
  // Reserving the size first keeps the loop from reallocating.
  copy.reserve(source.size());
  for (const auto& item : source) copy.push_back(CloneOrNull(item, cloneFormulas, functionCache));
  return copy;
}

// For records whose own Clone takes no formula arguments, such as layouts, point lists, markers
// and picture options. A null record gives a null copy.
template <typename T>
std::unique_ptr<T> CloneRecord(const std::unique_ptr<T>& record) {
  return record ? record->Clone() : nullptr;
}

}  // namespace xlsx_chart_series

// Error bars and trendlines.

TXlsxChartErrBars::TXlsxChartErrBars() = default;
// These are defined here and not in the header because the unique_ptr members point to classes
// that the header only forward-declares. Their deleters need the complete types, which come from
// the includes above.
TXlsxChartErrBars::~TXlsxChartErrBars() = default;

// Makes a deep copy. Scalars and Val are copied by value. Plus and Minus are the only parts that
// can hold formulas, so only they receive cloneFormulas and the cache. Shape properties and the
// extension list go through their own clone helpers.
std::unique_ptr<TXlsxChartErrBars> TXlsxChartErrBars::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartErrBars>();
  copy->ErrDir = ErrDir;
  copy->ErrBarType = ErrBarType;
  copy->ErrValType = ErrValType;
  copy->NoEndCap = NoEndCap;
  copy->Val = Val;
  copy->Plus = CloneOrNull(Plus, cloneFormulas, functionCache);
  copy->Minus = CloneOrNull(Minus, cloneFormulas, functionCache);
  copy->SpPr = CloneSpPr(SpPr);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// Plus is visited before Minus. The check between the two lets a HasExternRefs walk that Plus
// already answered skip Minus.
void TXlsxChartErrBars::RunFormulaOperation(TChartFormulaOperation& op) {
  if (Plus) Plus->RunFormulaOperation(op);
  if (xlsx_chart_series::Answered(op)) return;
  if (Minus) Minus->RunFormulaOperation(op);
}

TXlsxChartTrendlineLbl::TXlsxChartTrendlineLbl() = default;
TXlsxChartTrendlineLbl::~TXlsxChartTrendlineLbl() = default;

std::unique_ptr<TXlsxChartTrendlineLbl> TXlsxChartTrendlineLbl::Clone(bool cloneFormulas,
                                                                      TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartTrendlineLbl>();
  // The layout holds no formulas and is cloned without the flag. Tx is the only member of the
  // label that receives cloneFormulas and the cache.
  copy->Layout = xlsx_chart_series::CloneRecord(Layout);
  copy->Tx = CloneOrNull(Tx, cloneFormulas, functionCache);
  copy->NumFmt = NumFmt;
  copy->SpPr = CloneSpPr(SpPr);
  // TxPr is held by value and copies itself through its own Clone.
  copy->TxPr = TxPr.Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartTrendline::TXlsxChartTrendline() = default;
TXlsxChartTrendline::~TXlsxChartTrendline() = default;

std::unique_ptr<TXlsxChartTrendline> TXlsxChartTrendline::Clone(bool cloneFormulas,
                                                                TFunctionCache* functionCache) const {
  // Every setting of the trendline is copied by value. The label is the only member that can hold
  // a formula, so it alone receives the formula flag and the cache.
  auto copy = std::make_unique<TXlsxChartTrendline>();
  copy->Name = Name;
  copy->TrendlineType = TrendlineType;
  copy->Order = Order;
  copy->Period = Period;
  copy->Forward = Forward;
  copy->Backward = Backward;
  copy->Intercept = Intercept;
  copy->DispRSqr = DispRSqr;
  copy->DispEq = DispEq;
  copy->SpPr = CloneSpPr(SpPr);
  copy->TrendlineLbl = CloneOrNull(TrendlineLbl, cloneFormulas, functionCache);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// The only formula a trendline has is its label's text. Without a label, or with a label that has
// no Tx, the operation sees nothing here.
void TXlsxChartTrendline::RunFormulaOperation(TChartFormulaOperation& op) {
  if (TrendlineLbl && TrendlineLbl->Tx) TrendlineLbl->Tx->RunFormulaOperation(op);
}

// The series levels.

TXlsxChartSerBase::TXlsxChartSerBase() = default;
TXlsxChartSerBase::~TXlsxChartSerBase() = default;

// This is the first link of the CopyTo chain. Each derived level first calls its parent's CopyTo,
// then casts dest to its own class and copies its own fields. So one virtual call on the
// most-derived object fills every level of dest.
void TXlsxChartSerBase::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  dest.Idx = Idx;
  dest.Order = Order;
  dest.Tx = CloneOrNull(Tx, cloneFormulas, functionCache);
  dest.SpPr = CloneSpPr(SpPr);
  dest.ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
}

void TXlsxChartSerBase::RunFormulaOperation(TChartFormulaOperation& op) {
  // Only a name given by reference (StrRef) holds a formula. A literal name is skipped.
  if (Tx && Tx->StrRef) Tx->StrRef->RunFormulaOperation(op);
}

// Because CreateEmpty is virtual, the new object has the dynamic class of series, and the virtual
// CopyTo then fills all its levels. Example: cloning a TXlsxChartBarSer makes an empty bar series.
// Then BarSer::CopyTo copies the base, axis and error bar levels before InvertIfNegative,
// PictureOptions and Shape.
std::unique_ptr<TXlsxChartSerBase> TXlsxChartSerBase::Clone(const TXlsxChartSerBase& series, bool cloneFormulas,
                                                            TFunctionCache* functionCache) {
  std::unique_ptr<TXlsxChartSerBase> copy = series.CreateEmpty();
  series.CopyTo(*copy, cloneFormulas, functionCache);
  return copy;
}

TXlsxChartSerBaseWithAxis::TXlsxChartSerBaseWithAxis() = default;
TXlsxChartSerBaseWithAxis::~TXlsxChartSerBaseWithAxis() = default;

void TXlsxChartSerBaseWithAxis::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas,
                                       TFunctionCache* functionCache) const {
  TXlsxChartSerBase::CopyTo(dest, cloneFormulas, functionCache);
  // If dest is of another class, this throws EInvalidOperation, and the base fields have already
  // been written into dest.
  auto& target = VerifiedCast<TXlsxChartSerBaseWithAxis>(dest);
  target.Cat = CloneOrNull(Cat, cloneFormulas, functionCache);
  target.Val = CloneOrNull(Val, cloneFormulas, functionCache);
  target.DLbls = CloneOrNull(DLbls, cloneFormulas, functionCache);
  // The point list holds no formulas, so it is cloned without the flag or the cache.
  target.DPts = xlsx_chart_series::CloneRecord(DPts);
}

// The order is name, categories, values, then data labels. Each later member is visited only while
// a HasExternRefs walk still has no answer.
void TXlsxChartSerBaseWithAxis::RunFormulaOperation(TChartFormulaOperation& op) {
  TXlsxChartSerBase::RunFormulaOperation(op);
  if (Cat && !xlsx_chart_series::Answered(op)) Cat->RunFormulaOperation(op);
  if (Val && !xlsx_chart_series::Answered(op)) Val->RunFormulaOperation(op);
  if (DLbls && !xlsx_chart_series::Answered(op)) DLbls->RunFormulaOperation(op);
}

TXlsxChartSerBaseWithAxisAndErrBars::TXlsxChartSerBaseWithAxisAndErrBars() = default;
TXlsxChartSerBaseWithAxisAndErrBars::~TXlsxChartSerBaseWithAxisAndErrBars() = default;

void TXlsxChartSerBaseWithAxisAndErrBars::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas,
                                                 TFunctionCache* functionCache) const {
  TXlsxChartSerBaseWithAxis::CopyTo(dest, cloneFormulas, functionCache);
  auto& target = VerifiedCast<TXlsxChartSerBaseWithAxisAndErrBars>(dest);
  // Both vectors keep their file order and their length in the copy.
  target.ErrBars = xlsx_chart_series::CloneRecords(ErrBars, cloneFormulas, functionCache);
  target.Trendlines = xlsx_chart_series::CloneRecords(Trendlines, cloneFormulas, functionCache);
}

// All error bar sets are visited before any trendline, each group in file order. The check runs
// before each entry, so the walk stops at the entry after the one that answered. Null entries are
// skipped.
void TXlsxChartSerBaseWithAxisAndErrBars::RunFormulaOperation(TChartFormulaOperation& op) {
  TXlsxChartSerBaseWithAxis::RunFormulaOperation(op);
  for (const auto& bars : ErrBars) {
    if (xlsx_chart_series::Answered(op)) return;
    if (bars) bars->RunFormulaOperation(op);
  }
  for (const auto& trendline : Trendlines) {
    if (xlsx_chart_series::Answered(op)) return;
    if (trendline) trendline->RunFormulaOperation(op);
  }
}

// The eight series kinds.

TXlsxChartAreaSer::TXlsxChartAreaSer() = default;
TXlsxChartAreaSer::~TXlsxChartAreaSer() = default;

void TXlsxChartAreaSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  // Every leaf follows the same pattern: first the whole parent chain, then its own fields.
  TXlsxChartSerBaseWithAxisAndErrBars::CopyTo(dest, cloneFormulas, functionCache);
  auto& target = VerifiedCast<TXlsxChartAreaSer>(dest);
  target.PictureOptions = xlsx_chart_series::CloneRecord(PictureOptions);
}

TXlsxChartLineSer::TXlsxChartLineSer() = default;
TXlsxChartLineSer::~TXlsxChartLineSer() = default;

void TXlsxChartLineSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartSerBaseWithAxisAndErrBars::CopyTo(dest, cloneFormulas, functionCache);
  auto& target = VerifiedCast<TXlsxChartLineSer>(dest);
  target.Marker = xlsx_chart_series::CloneRecord(Marker);
  target.Smooth = Smooth;
}

TXlsxChartScatterSer::TXlsxChartScatterSer() = default;
TXlsxChartScatterSer::~TXlsxChartScatterSer() = default;

void TXlsxChartScatterSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas,
                                  TFunctionCache* functionCache) const {
  TXlsxChartSerBaseWithAxisAndErrBars::CopyTo(dest, cloneFormulas, functionCache);
  auto& target = VerifiedCast<TXlsxChartScatterSer>(dest);
  target.Marker = xlsx_chart_series::CloneRecord(Marker);
  target.Smooth = Smooth;
}

TXlsxChartBarSer::TXlsxChartBarSer() = default;
TXlsxChartBarSer::~TXlsxChartBarSer() = default;

void TXlsxChartBarSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartSerBaseWithAxisAndErrBars::CopyTo(dest, cloneFormulas, functionCache);
  auto& target = VerifiedCast<TXlsxChartBarSer>(dest);
  target.InvertIfNegative = InvertIfNegative;
  target.PictureOptions = xlsx_chart_series::CloneRecord(PictureOptions);
  target.Shape = Shape;
}

TXlsxChartBubbleSer::TXlsxChartBubbleSer() = default;
TXlsxChartBubbleSer::~TXlsxChartBubbleSer() = default;

void TXlsxChartBubbleSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartSerBaseWithAxisAndErrBars::CopyTo(dest, cloneFormulas, functionCache);
  auto& target = VerifiedCast<TXlsxChartBubbleSer>(dest);
  target.InvertIfNegative = InvertIfNegative;
  // BubbleSize is the only leaf field that can hold formulas, so it alone receives cloneFormulas
  // and the cache.
  target.BubbleSize = CloneOrNull(BubbleSize, cloneFormulas, functionCache);
  target.Bubble3D = Bubble3D;
}

void TXlsxChartBubbleSer::RunFormulaOperation(TChartFormulaOperation& op) {
  // Bubble sizes are visited last, after every inherited member, and only while no answer exists
  // yet.
  TXlsxChartSerBaseWithAxisAndErrBars::RunFormulaOperation(op);
  if (BubbleSize && !xlsx_chart_series::Answered(op)) BubbleSize->RunFormulaOperation(op);
}

TXlsxChartRadarSer::TXlsxChartRadarSer() = default;
TXlsxChartRadarSer::~TXlsxChartRadarSer() = default;

void TXlsxChartRadarSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  // Radar and pie series derive from TXlsxChartSerBaseWithAxis. Their copies therefore carry no
  // error bars or trendlines.
  TXlsxChartSerBaseWithAxis::CopyTo(dest, cloneFormulas, functionCache);
  VerifiedCast<TXlsxChartRadarSer>(dest).Marker = xlsx_chart_series::CloneRecord(Marker);
}

TXlsxChartPieSer::TXlsxChartPieSer() = default;
TXlsxChartPieSer::~TXlsxChartPieSer() = default;

void TXlsxChartPieSer::CopyTo(TXlsxChartSerBase& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  TXlsxChartSerBaseWithAxis::CopyTo(dest, cloneFormulas, functionCache);
  VerifiedCast<TXlsxChartPieSer>(dest).Explosion = Explosion;
}

TXlsxChartSurfaceSer::TXlsxChartSurfaceSer() = default;
// Surface series have no fields of their own, so they keep the inherited CopyTo, which casts dest
// to TXlsxChartSerBaseWithAxis.
TXlsxChartSurfaceSer::~TXlsxChartSurfaceSer() = default;

}  // namespace dzv
