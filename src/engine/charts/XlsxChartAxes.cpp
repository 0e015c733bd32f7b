// Chart axes, their scaling and display units.

#include "engine/charts/XlsxChartAxes.h"

namespace dzv {

// A deep copy: the optional bounds and the log base are copied as values, and the extension list
// goes through CloneOrNil, so the copy owns its own storage.
std::unique_ptr<TXlsxChartScaling> TXlsxChartScaling::Clone() const {
  auto copy = std::make_unique<TXlsxChartScaling>();
  copy->LogBase = LogBase;
  copy->Orientation = Orientation;
  copy->Max = Max;
  copy->Min = Min;
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartAxis::TXlsxChartAxis() = default;
TXlsxChartAxis::~TXlsxChartAxis() = default;

// Giving the crossing as a named place zeroes CrossesAt, so no value from an earlier SetCrossesAt
// lingers; passing At here leaves Crosses At with CrossesAt 0.
void TXlsxChartAxis::SetCrosses(TXlsxChartCrosses value) {
  Crosses = value;
  CrossesAt = 0;
}

// The value form always marks Crosses as At. For example, SetCrossesAt(2.5) leaves Crosses At and
// CrossesAt 2.5, overwriting any place set before.
void TXlsxChartAxis::SetCrossesAt(double value) {
  Crosses = TXlsxChartCrosses::At;
  CrossesAt = value;
}

// Fields are assigned one by one rather than through SetCrosses or SetCrossesAt, so Crosses and
// CrossesAt arrive exactly as in the source. AxisType is untouched because dest was built by its
// own class's constructor, which already set it.
void TXlsxChartAxis::CopyTo(TXlsxChartAxis& dest, bool cloneFormulas, TFunctionCache* functionCache) const {
  dest.AxId = AxId;
  // A missing scaling stays missing; otherwise dest gets its own copy, replacing whatever dest
  // held.
  dest.Scaling = Scaling ? Scaling->Clone() : nullptr;
  dest.Delete = Delete;
  dest.AxPos = AxPos;
  // Gridlines and shape properties are copied deeply through CloneSpPr, so editing the copy's
  // formats leaves the source untouched; null stays null, meaning no gridlines.
  dest.MajorGridlines = CloneSpPr(MajorGridlines);
  dest.MinorGridlines = CloneSpPr(MinorGridlines);
  dest.SpPr = CloneSpPr(SpPr);
  // The title is the only base field whose cloning takes cloneFormulas and functionCache; both are
  // passed on unchanged.
  dest.Title = CloneOrNull(Title, cloneFormulas, functionCache);
  dest.NumFmt = NumFmt;
  dest.MajorTickMark = MajorTickMark;
  dest.MinorTickMark = MinorTickMark;
  dest.TickLblPos = TickLblPos;
  dest.TxPr = TxPr.Clone();
  dest.CrossAx = CrossAx;
  dest.Crosses = Crosses;
  dest.CrossesAt = CrossesAt;
  dest.ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
}

TXlsxChartDispUnitsLbl::TXlsxChartDispUnitsLbl() = default;
TXlsxChartDispUnitsLbl::~TXlsxChartDispUnitsLbl() = default;

std::unique_ptr<TXlsxChartDispUnitsLbl> TXlsxChartDispUnitsLbl::Clone(bool cloneFormulas,
                                                                      TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartDispUnitsLbl>();
  // The layout is cloned only when present, so a label without one yields a copy without one.
  if (Layout) copy->Layout = Layout->Clone();
  copy->Tx = CloneOrNull(Tx, cloneFormulas, functionCache);
  copy->SpPr = CloneSpPr(SpPr);
  copy->TxPr = TxPr.Clone();
  return copy;
}

TXlsxChartDispUnits::TXlsxChartDispUnits() = default;
TXlsxChartDispUnits::~TXlsxChartDispUnits() = default;

// Choosing a built-in unit zeroes CustUnit. For example, Thousands after SetCustUnit(500) leaves
// BuiltInUnit Thousands and CustUnit 0.
void TXlsxChartDispUnits::SetBuiltInUnit(TXlsxChartBuiltInUnit value) {
  BuiltInUnit = value;
  CustUnit = 0;
}

// A custom divisor resets BuiltInUnit to None, the value that enum keeps for a custom unit.
void TXlsxChartDispUnits::SetCustUnit(double value) {
  CustUnit = value;
  BuiltInUnit = TXlsxChartBuiltInUnit::None;
}

// Both unit fields are copied directly, not through the setters, so the copy keeps them exactly as
// they stand.
std::unique_ptr<TXlsxChartDispUnits> TXlsxChartDispUnits::Clone(bool cloneFormulas,
                                                                TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartDispUnits>();
  copy->BuiltInUnit = BuiltInUnit;
  copy->CustUnit = CustUnit;
  copy->DispUnitsLbl = CloneOrNull(DispUnitsLbl, cloneFormulas, functionCache);
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

TXlsxChartValueAxis::TXlsxChartValueAxis() { AxisType = TChartAxisType::Value; }
TXlsxChartValueAxis::~TXlsxChartValueAxis() = default;

// Each axis class clones the same way: construct the concrete class (which sets AxisType), let
// CopyTo fill the base fields, then copy the class's own fields. Here the display units go through
// CloneOrNull with the formula arguments.
std::unique_ptr<TXlsxChartAxis> TXlsxChartValueAxis::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartValueAxis>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->CrossBetween = CrossBetween;
  copy->MajorUnit = MajorUnit;
  copy->MinorUnit = MinorUnit;
  copy->DispUnits = CloneOrNull(DispUnits, cloneFormulas, functionCache);
  return copy;
}

// Null when the axis has no display units or they have no label. Otherwise this is the label's Tx
// pointer, still owned by this axis, and it may itself be null.
TXlsxChartTx* TXlsxChartValueAxis::GetExtraTx() const {
  return DispUnits && DispUnits->DispUnitsLbl ? DispUnits->DispUnitsLbl->Tx.get() : nullptr;
}

TXlsxChartCategoryAxis::TXlsxChartCategoryAxis() { AxisType = TChartAxisType::Category; }

std::unique_ptr<TXlsxChartAxis> TXlsxChartCategoryAxis::Clone(bool cloneFormulas,
                                                              TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartCategoryAxis>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->Auto = Auto;
  copy->LblAlgn = LblAlgn;
  copy->LblOffset = LblOffset;
  copy->TickLblSkip = TickLblSkip;
  copy->TickMarkSkip = TickMarkSkip;
  copy->NoMultiLvlLbl = NoMultiLvlLbl;
  return copy;
}

TXlsxChartDateAxis::TXlsxChartDateAxis() { AxisType = TChartAxisType::Date; }

// The three time units are nullable and copied as such, so an unset unit stays unset in the copy;
// MajorUnit and MinorUnit are plain numbers.
std::unique_ptr<TXlsxChartAxis> TXlsxChartDateAxis::Clone(bool cloneFormulas, TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartDateAxis>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->Auto = Auto;
  copy->LblOffset = LblOffset;
  copy->BaseTimeUnit = BaseTimeUnit;
  copy->MajorUnit = MajorUnit;
  copy->MajorTimeUnit = MajorTimeUnit;
  copy->MinorUnit = MinorUnit;
  copy->MinorTimeUnit = MinorTimeUnit;
  return copy;
}

TXlsxChartSeriesAxis::TXlsxChartSeriesAxis() { AxisType = TChartAxisType::Series; }

std::unique_ptr<TXlsxChartAxis> TXlsxChartSeriesAxis::Clone(bool cloneFormulas,
                                                            TFunctionCache* functionCache) const {
  auto copy = std::make_unique<TXlsxChartSeriesAxis>();
  CopyTo(*copy, cloneFormulas, functionCache);
  copy->TickLblSkip = TickLblSkip;
  copy->TickMarkSkip = TickMarkSkip;
  return copy;
}

}  // namespace dzv
