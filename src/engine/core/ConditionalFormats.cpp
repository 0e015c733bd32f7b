/*
 * Implements the equality, hashing, deep copy and validation that the conditional format model
 * declares. A standard definition compares and hashes its font and border values only where the
 * matching apply flag is set, so values that are not applied never tell two definitions apart.
 * Each rule compares its kind, priority and stop flag first, then its own fields, then its
 * definition by value. ValidateConditionalFormat checks the ranges and then calls each rule's
 * Validate, which hands the answer to the rule's definition.
 */
#include "engine/core/ConditionalFormats.h"

#include "engine/core/DzvConsts.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/Hashing.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

namespace {

constexpr uint16_t kScript = 0x18;

// The style bits each flag of a formatting rule governs.
uint16_t StyleBitsOf(const TCondFmtApplyFont& a) {
  // The result is nonzero when any of Style, StrikeOut or Script is set; callers then compare or
  // hash the whole Font.Style, not only the bits that were picked.
  return static_cast<uint16_t>((a.Style ? kBoldItalic : 0) | (a.StrikeOut ? kStrikeOut : 0) | (a.Script ? kScript : 0));
}

}  // namespace

// Sets 1–8 have 3 icons, 9–13 have 4, 14–17 have 5, 18–19 have 3 and 20 has 5. For example, set 9
// gives 4, so its icon-set Validate wants 3 values. A value of 0, a negative value or one above 20
// gives 0, which can never equal Count()+1, so an unknown set fails with error 10.
int32_t IconCount(TCondFmtIconSet iconSet) {
  if (iconSet >= 1 && iconSet <= 8) return 3;
  if (iconSet >= 9 && iconSet <= 13) return 4;
  if (iconSet >= 14 && iconSet <= 17) return 5;
  if (iconSet == 18 || iconSet == 19) return 3;
  if (iconSet == 20) return 5;
  return 0;
}

int32_t TCondFmtApplyFont::GetHashCode() const {
  // The flags are hashed in the same order as their fields, so two flag sets that are equal under
  // the defaulted == hash alike.
  return HashVarRecArray({Size20, Color, Style, StrikeOut, Script, Underline});
}

int32_t TCondFmtApplyBorders::GetHashCode() const { return HashVarRecArray({Left, Top, Right, Bottom}); }

// Standard definitions.

std::shared_ptr<TConditionalFormatDef> TConditionalFormatDefStandard::Clone() const {
  // After the member-wise copy, Fill is set to what Fill.Copy returns.
  auto copy = std::make_shared<TConditionalFormatDefStandard>(*this);
  copy->Fill = Fill.Copy();
  return copy;
}

bool TConditionalFormatDefStandard::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefStandard*>(other);
  // The apply flags must match exactly before any value is looked at. Two definitions that both
  // leave Color unapplied are equal even when their Font.Color values differ.
  if (!o || !(ApplyFont == o->ApplyFont)) return false;
  if (ApplyFont.Size20 && Font.Size20 != o->Font.Size20) return false;
  if (ApplyFont.Color && !Font.Color.Equal(o->Font.Color)) return false;
  if (StyleBitsOf(ApplyFont) != 0 && Font.Style != o->Font.Style) return false;
  if (ApplyFont.Underline && Font.Underline != o->Font.Underline) return false;
  // NumberFormat only counts when HasNumberFormat is true, while the fill flags and fill are
  // always compared.
  if (HasNumberFormat != o->HasNumberFormat || (HasNumberFormat && NumberFormat != o->NumberFormat)) return false;
  if (!ApplyFill.Equals(o->ApplyFill) || !Fill.Equals(o->Fill)) return false;
  if (!(ApplyBorders == o->ApplyBorders)) return false;
  const TCondFmtApplyBorders& a = ApplyBorders;
  // A border side is compared only when that side is applied. The side flags are already known to
  // be equal at this point, so checking this side's flag is enough.
  return (!a.Left || Borders.Left.Equals(o->Borders.Left)) && (!a.Top || Borders.Top.Equals(o->Borders.Top)) &&
         (!a.Right || Borders.Right.Equals(o->Borders.Right)) &&
         (!a.Bottom || Borders.Bottom.Equals(o->Borders.Bottom));
}

// Uses the same fields as Equals, so equal definitions hash alike. Only applied font parts and
// border sides, and the number format when present, are mixed in.
int32_t TConditionalFormatDefStandard::GetHashCode() const {
  int32_t h = ApplyFont.GetHashCode();
  if (ApplyFont.Size20) h = HashCombine(h, Font.Size20);
  if (ApplyFont.Color) h = HashCombine(h, Font.Color.GetHashCode());
  if (StyleBitsOf(ApplyFont) != 0) h = HashCombine(h, Font.Style);
  if (ApplyFont.Underline) h = HashCombine(h, Font.Underline);
  h = HashCombine(h, HashBoolean(HasNumberFormat));
  // An empty NumberFormat adds nothing, and two empty formats are equal anyway, so skipping it
  // keeps the hash consistent with Equals.
  if (HasNumberFormat && !NumberFormat.empty()) h = HashCombine(h, HashString(NumberFormat));
  h = HashCombine(h, ApplyFill.GetHashCode());
  h = HashCombine(h, Fill.GetHashCode());
  h = HashCombine(h, ApplyBorders.GetHashCode());
  if (ApplyBorders.Left) h = HashCombine(h, Borders.Left.GetHashCode());
  if (ApplyBorders.Right) h = HashCombine(h, Borders.Right.GetHashCode());
  if (ApplyBorders.Top) h = HashCombine(h, Borders.Top.GetHashCode());
  if (ApplyBorders.Bottom) h = HashCombine(h, Borders.Bottom.GetHashCode());
  return h;
}

// Thresholds and their lists.

bool TConditionalFormatValueObject::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatValueObject*>(other);
  return o && GreaterOrEqual == o->GreaterOrEqual && ValueType == o->ValueType && Value == o->Value;
}

int32_t TConditionalFormatValueObject::GetHashCode() const {
  // Hashes the same three fields that Equals compares.
  return HashVarRecArray({Value, static_cast<int32_t>(ValueType), GreaterOrEqual});
}

void TConditionalFormatValueList::Add(std::unique_ptr<TConditionalFormatValueObject> value) {
  // A null object is dropped. Every held pointer is therefore non-null, and Items and Clone
  // dereference it without a check.
  if (value) items_.push_back(std::move(value));
}

TConditionalFormatValueObject& TConditionalFormatValueList::Items(int32_t index) const {
  // Any index outside 0..Count()-1 raises. Even through a const list, the item comes back as a
  // mutable reference.
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

std::unique_ptr<TConditionalFormatValueList> TConditionalFormatValueList::Clone() const {
  auto copy = std::make_unique<TConditionalFormatValueList>();
  // Every item is cloned, so the copy holds objects of its own and owns them.
  for (const auto& item : items_) copy->items_.push_back(item->Clone());
  return copy;
}

bool TConditionalFormatValueList::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatValueList*>(other);
  // Both lists must hold the same count of items, and items are compared by position. The same
  // thresholds in another order are unequal.
  if (!o || o->items_.size() != items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i]->Equals(o->items_[i].get())) return false;
  return true;
}

TExcelColor& TConditionalFormatColorList::Items(int32_t index) {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

const TExcelColor& TConditionalFormatColorList::Items(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return items_[static_cast<size_t>(index)];
}

std::unique_ptr<TConditionalFormatColorList> TConditionalFormatColorList::Clone() const {
  auto copy = std::make_unique<TConditionalFormatColorList>();
  // Assign copies the colour vector whole.
  copy->Assign(*this);
  return copy;
}

bool TConditionalFormatColorList::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatColorList*>(other);
  if (!o || o->items_.size() != items_.size()) return false;
  // Colours are compared one by one with TExcelColor::Equal and in order.
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].Equal(o->items_[i])) return false;
  return true;
}

std::unique_ptr<TConditionalFormatValueAndColorList> TConditionalFormatValueAndColorList::Clone() const {
  auto copy = std::make_unique<TConditionalFormatValueAndColorList>();
  // Both lists are cloned on their own. The original must hold both, as the default members do,
  // because neither is checked for null.
  copy->Values = Values->Clone();
  copy->Colors = Colors->Clone();
  return copy;
}

bool TConditionalFormatValueAndColorList::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatValueAndColorList*>(other);
  return o && Values->Equals(o->Values.get()) && Colors->Equals(o->Colors.get());
}

int32_t TConditionalFormatValueAndColorList::GetHashCode() const {
  // Combines the two list hashes. Value and colour lists define no GetHashCode here, so the result
  // is only as value-based as theirs is.
  return HashCombineInts({Values->GetHashCode(), Colors->GetHashCode()});
}

// Colour scales, data bars and icon sets.

std::shared_ptr<TConditionalFormatDef> TConditionalFormatDefColorScale::Clone() const {
  auto copy = std::make_shared<TConditionalFormatDefColorScale>();
  copy->ValuesAndColors = ValuesAndColors->Clone();
  return copy;
}

int32_t TConditionalFormatDefColorScale::Validate() const {
  // Too few values is checked first. One value gives 12 whatever the colours; 3 values with 2
  // colours give 13.
  if (ValuesAndColors->Values->Count() < 2) return CondFmtError::ColorScaleTooFewValues;
  if (ValuesAndColors->Colors->Count() != ValuesAndColors->Values->Count()) return CondFmtError::ColorScaleColorCount;
  return CondFmtError::None;
}

bool TConditionalFormatDefColorScale::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefColorScale*>(other);
  return o && ValuesAndColors->Equals(o->ValuesAndColors.get());
}

int32_t TConditionalFormatDefColorScale::GetHashCode() const { return ValuesAndColors->GetHashCode(); }

std::shared_ptr<TConditionalFormatDef> TConditionalFormatDefDataBar::Clone() const {
  auto copy = std::make_shared<TConditionalFormatDefDataBar>();
  // An absent threshold stays absent in the copy. The colours are copied through
  // TDataBarColors::Copy.
  copy->MinValue = MinValue ? MinValue->Clone() : nullptr;
  copy->MaxValue = MaxValue ? MaxValue->Clone() : nullptr;
  copy->Colors = Colors->Copy();
  copy->MaxLength = MaxLength;
  copy->MinLength = MinLength;
  copy->ShowValue = ShowValue;
  copy->Border = Border;
  copy->Gradient = Gradient;
  copy->Direction = Direction;
  copy->NegativeBarColorSameAsPositive = NegativeBarColorSameAsPositive;
  copy->NegativeBarBorderColorSameAsPositive = NegativeBarBorderColorSameAsPositive;
  copy->AxisPosition = AxisPosition;
  return copy;
}

bool TConditionalFormatDefDataBar::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefDataBar*>(other);
  return o && ObjEquals(MinValue.get(), o->MinValue.get()) && ObjEquals(MaxValue.get(), o->MaxValue.get()) &&
         MinLength == o->MinLength && MaxLength == o->MaxLength && ShowValue == o->ShowValue;
}

int32_t TConditionalFormatDefDataBar::GetHashCode() const {
  return HashCombineInts({MinValue ? MinValue->GetHashCode() : 0, MaxValue ? MaxValue->GetHashCode() : 0, MinLength,
                          MaxLength, ShowValue ? 1 : 0});
}

std::shared_ptr<TConditionalFormatDef> TConditionalFormatDefIconSet::Clone() const {
  auto copy = std::make_shared<TConditionalFormatDefIconSet>();
  copy->Values = Values->Clone();
  copy->IconSet = IconSet;
  // CustomIcons is a plain vector of plain structs, so assigning it copies each entry.
  copy->CustomIcons = CustomIcons;
  copy->Reverse = Reverse;
  copy->ShowValue = ShowValue;
  return copy;
}

int32_t TConditionalFormatDefIconSet::Validate() const {
  // No set is checked before the count. For example, set 14 has 5 icons and needs 4 values; with 3
  // values the answer is 10.
  if (IconSet == 0) return CondFmtError::IconSetNone;
  if (IconCount(IconSet) != Values->Count() + 1) return CondFmtError::IconValueCount;
  return CondFmtError::None;
}

bool TConditionalFormatDefIconSet::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefIconSet*>(other);
  return o && Values->Equals(o->Values.get()) && IconSet == o->IconSet && Reverse == o->Reverse &&
         ShowValue == o->ShowValue;
}

int32_t TConditionalFormatDefIconSet::GetHashCode() const {
  return HashCombineInts({Values->GetHashCode(), IconSet, Reverse ? 1 : 0, ShowValue ? 1 : 0});
}

// Rules.

int32_t TConditionalFormatRule::Validate() const {
  // A priority of 0 or below gives 9.
  return Priority < 1 ? CondFmtError::PriorityBelowOne : CondFmtError::None;
}

bool TConditionalFormatRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatRule*>(other);
  // Compares only the base fields. Subclasses add their fields and check for their own type.
  return o && Kind == o->Kind && Priority == o->Priority && StopIfTrue == o->StopIfTrue;
}

int32_t TConditionalFormatStandardDefRule::Validate() const {
  // As a result, a standard rule with Priority 0 and a definition that checks out validates as
  // None.
  TConditionalFormatRule::Validate();  // the priority check runs but does not decide
  return def_ ? def_->Validate() : CondFmtError::None;
}

bool TConditionalFormatStandardDefRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatStandardDefRule*>(other);
  // The definition is compared by value through ObjEquals, not by pointer.
  return o && TConditionalFormatRule::Equals(other) && ObjEquals(def_.get(), o->def_.get());
}

void TConditionalFormatStandardDefRule::CloneDefinition() {
  // The copy made in CloneRule shares def_ with the original through the shared_ptr. This step
  // swaps in a clone so that edits to one rule's format never reach the other.
  def_ = std::static_pointer_cast<TConditionalFormatDefStandard>(def_->Clone());
}

bool TConditionalExpressionRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalExpressionRule*>(other);
  // Formula goes through StrEquals with mode 3, the same mode the cell-is and values rules use for
  // their formulas.
  return o && TConditionalFormatStandardDefRule::Equals(other) && StrEquals(Formula, o->Formula, 3);
}

bool TConditionalCellIsRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalCellIsRule*>(other);
  // Both formulas are compared even for operators that use one, so a leftover Formula2 makes two
  // rules unequal.
  return o && TConditionalFormatStandardDefRule::Equals(other) && Operator == o->Operator &&
         StrEquals(Formula1, o->Formula1, 3) && StrEquals(Formula2, o->Formula2, 3);
}

bool TConditionalTopNRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalTopNRule*>(other);
  return o && TConditionalFormatStandardDefRule::Equals(other) && Rank == o->Rank && Bottom == o->Bottom &&
         Percent == o->Percent;
}

bool TConditionalAboveAverageRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalAboveAverageRule*>(other);
  return o && TConditionalFormatStandardDefRule::Equals(other) && Below == o->Below &&
         EqualAverage == o->EqualAverage && StdDev == o->StdDev;
}

bool TConditionalTimePeriodRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalTimePeriodRule*>(other);
  return o && TConditionalFormatStandardDefRule::Equals(other) && TimePeriod == o->TimePeriod;
}

bool TConditionalBaseTextRule::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalBaseTextRule*>(other);
  // Text is compared with plain ==, not through StrEquals as the formulas are.
  return o && TConditionalFormatStandardDefRule::Equals(other) && Text == o->Text;
}

// Formats.

void SetConditionalFormat(TConditionalFormat& format, std::vector<TXlsCellRange> ranges,
                          std::vector<std::shared_ptr<TConditionalFormatRule>> rules, bool pivot) {
  // The format is cleared first and then refilled. Ranges and rules are taken by value so that
  // callers can move them in.
  ClearConditionalFormat(format);
  format.Ranges = std::move(ranges);
  format.Rules = std::move(rules);
  format.Pivot = pivot;
}

void ClearConditionalFormat(TConditionalFormat& format) {
  format.Rules.clear();
  format.Ranges.clear();
  format.Pivot = false;
}

int32_t ValidateConditionalFormat(const TConditionalFormat& format) {
  if (format.Ranges.empty()) return CondFmtError::NoRanges;
  if (format.Rules.empty()) return CondFmtError::NoRules;
  // Each range runs through all six checks before the next range is looked at. A range with Top 0
  // and Bottom below Top answers 3, not 5.
  for (const TXlsCellRange& r : format.Ranges) {
    if (r.Top < 1) return CondFmtError::TopBelowOne;
    if (r.Bottom > DzvConsts::MaxRowCount()) return CondFmtError::BottomPastSheet;
    if (r.Bottom < r.Top) return CondFmtError::TopAfterBottom;
    if (r.Left < 1) return CondFmtError::LeftBelowOne;
    if (r.Right > DzvConsts::MaxColumnCount()) return CondFmtError::RightPastSheet;
    if (r.Right < r.Left) return CondFmtError::LeftAfterRight;
  }
  for (const auto& rule : format.Rules) {
    // A null entry in Rules is passed over instead of failing, and the first rule error found is
    // returned.
    const int32_t error = rule ? rule->Validate() : CondFmtError::None;
    if (error != CondFmtError::None) return error;
  }
  return CondFmtError::None;
}

}  // namespace dzv
