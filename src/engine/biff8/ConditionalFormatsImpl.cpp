/*
 * Keeps conditional-format rules in the form the sheet stores them: formulas as parsed token
 * lists, formatting as an index into the workbook's DXF list. RuleToStored parses the API model's
 * texts through ParseRuleFormula and turns a standard definition into a DXF index; StoredToRule
 * prints the formulas back through TokensText and rebuilds the definition from that DXF. Data
 * bars, icon sets and colour scales keep their thresholds in value lists, and AllFormulas gathers
 * those formulas with the rule's own, so cloning, name marking and range adjustment reach every
 * formula. NeedsExtension, WriteInPart and CopyExtensionData decide what an xlsx sheet writes to
 * its x14 extension part and merge that part back into the main rules on load.
 */
#include "engine/biff8/ConditionalFormatsImpl.h"

#include "engine/core/DXFRecord.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/Hashing.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/FormulaWorkbook.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "engine/formulas/TokenException.h"
#include "engine/formulas/TokenManipulator.h"
#include "engine/formulas/TokensToText.h"

namespace dzv {

namespace {

// Error numbers for DzvRaiseXlsError: the first is raised by CheckKind for a kind outside the
// known range, the second when a token cannot be adjusted while a range is inserted or moved.
constexpr int32_t kInvalidConditionalFormat = 33;
constexpr int32_t kBadConditionalFormatToken = 32;

// Null tokens give null. The clone learns whether the copy crosses workbooks and which function
// cache the destination uses; arrange then retargets its sheet references. Value objects pass
// arrange false because their list's CloneForCopy arranges afterwards, while rules pass true.
TTokenListPtr CloneTokens(const TTokenListPtr& tokens, const TSheetInfo& sheetInfo, bool arrange) {
  if (!tokens) return nullptr;
  TTokenListPtr copy(tokens->Clone(sheetInfo.CopiesBetweenWorkbooks(), sheetInfo.DestFunctionCache).release());
  if (arrange) TTokenManipulator::ArrangeSheetReferences(*copy, sheetInfo);
  return copy;
}

// Two null lists are equal, one null and one present are not; otherwise the lists are compared
// token by token.
bool SameTokenLists(const TParsedTokenList* a, const TParsedTokenList* b) {
  if (!a || !b) return a == b;
  return a->SameTokens(b);
}

// Null tokens print as an empty string. The globals come from cells, so a null cells prints
// without them. Output is capped at the engine's maximum formula length.
plat::UString TokensText(const TParsedTokenList* tokens, IFormulaCellList* cells, int32_t baseRow, int32_t baseCol,
                         bool noEquals) {
  if (!tokens) return {};
  IFormulaGlobals* globals = cells ? cells->Globals() : nullptr;
  return ConvertTokensToText(*tokens, baseRow, baseCol, 0, noEquals, false, false, noEquals,
                             DzvConsts::MaxFormulaStringLen, globals, cells);
}

// Valid kinds are 0 through 17; anything else raises the invalid-format error. Both RuleToStored
// and StoredToRule call this first, so their switches never see an out-of-range kind.
void CheckKind(TConditionType kind) {
  const auto k = static_cast<int32_t>(kind);
  if (k < 0 || k > 17) DzvRaiseXlsError(kInvalidConditionalFormat);
}

// Wraps one token in a new shared list. Text rules store a literal this way, which is exactly the
// shape IsLiteralText later recognises: a list of one string token.
TTokenListPtr SharedSingleTokenList(TTokenPtr token) {
  std::vector<TTokenPtr> tokens;
  tokens.push_back(std::move(token));
  return std::make_shared<TParsedTokenList>(std::move(tokens));
}

}  // namespace

// ---------------------------------------------------------------- value objects

TConditionalFormatValueObjectDXF::TConditionalFormatValueObjectDXF(bool greaterOrEqual, bool hasSheetRefs,
                                                                   TTokenListPtr formula, TCfvoType valueType)
    : GreaterOrEqual(greaterOrEqual), ValueType(valueType), Formula(std::move(formula)), HasSheetRefs(hasSheetRefs) {}

// With empty text Formula stays null. HasSheetRefs starts false and is set only if the parse finds
// 3D references.
std::unique_ptr<TConditionalFormatValueObjectDXF> TConditionalFormatValueObjectDXF::FromText(
    IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& text,
    TCfvoType valueType, bool greaterOrEqual) {
  auto result = std::make_unique<TConditionalFormatValueObjectDXF>();
  result->ValueType = valueType;
  result->GreaterOrEqual = greaterOrEqual;
  result->SetFormulaText(workbook, text, addEquals, baseRow, baseCol);
  return result;
}

void TConditionalFormatValueObjectDXF::SetFormulaText(IFormulaWorkbook* workbook, const plat::UString& text,
                                                      bool addEquals, int32_t baseRow, int32_t baseCol) {
  // Empty text returns early and leaves any existing Formula in place rather than clearing it.
  if (text.empty()) return;
  // HasSheetRefs goes by reference; the parse can set it to true but never resets it, so a flag
  // from an earlier formula survives.
  Formula = TConditionalFormatRuleDXF::ParseRuleFormula(workbook, text, baseRow, HasSheetRefs, addEquals, baseCol);
}

// Cloned with arrange false: sheet references are arranged by
// TConditionalFormatValueListDXF::CloneForCopy, so calling this on its own leaves them pointing
// where the source's did.
std::unique_ptr<TConditionalFormatValueObjectDXF> TConditionalFormatValueObjectDXF::CloneForCopy(
    const TSheetInfo& sheetInfo) const {
  return std::make_unique<TConditionalFormatValueObjectDXF>(GreaterOrEqual, HasSheetRefs,
                                                            CloneTokens(Formula, sheetInfo, false), ValueType);
}

// Another type compares unequal. HasSheetRefs is left out of the comparison, matching the hash
// below.
bool TConditionalFormatValueObjectDXF::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatValueObjectDXF*>(other);
  return o && GreaterOrEqual == o->GreaterOrEqual && ValueType == o->ValueType &&
         SameTokenLists(Formula.get(), o->Formula.get());
}

int32_t TConditionalFormatValueObjectDXF::GetHashCode() const {
  // Equal objects have lists with the same tokens, so the token count is
  // the formula's part of the hash.
  return HashVarRecArray({Formula ? Formula->Count() : -1, static_cast<int32_t>(ValueType), GreaterOrEqual});
}

// Printed relative to base cell 0,0 and with noEquals false, the same base FromModel parses
// against.
std::unique_ptr<TConditionalFormatValueObject> TConditionalFormatValueObjectDXF::ToModel(
    IFormulaCellList* cells) const {
  return std::make_unique<TConditionalFormatValueObject>(GreaterOrEqual, ValueType,
                                                         TokensText(Formula.get(), cells, 0, 0, false));
}

// The model's text goes to the parser with no equals prefix and base 0,0, so a text printed by
// ToModel parses back to the same references.
std::unique_ptr<TConditionalFormatValueObjectDXF> TConditionalFormatValueObjectDXF::FromModel(
    IFormulaWorkbook* workbook, const TConditionalFormatValueObject& value) {
  return FromText(workbook, false, 0, 0, value.Value, value.ValueType, value.GreaterOrEqual);
}

// ---------------------------------------------------------------- value lists

void TConditionalFormatValueListDXF::Add(std::unique_ptr<TConditionalFormatValueObjectDXF> value) {
  // Null values are dropped, so Count can be smaller than the number of Add calls.
  if (value) items_.push_back(std::move(value));
}

// Indexes outside 0..Count-1 raise the index-out-of-bounds error instead of touching the vector.
TConditionalFormatValueObjectDXF& TConditionalFormatValueListDXF::Items(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

std::unique_ptr<TConditionalFormatValueListDXF> TConditionalFormatValueListDXF::CloneForCopy(
    const TSheetInfo& sheetInfo) const {
  auto result = std::make_unique<TConditionalFormatValueListDXF>();
  for (const auto& item : items_) {
    auto copy = item->CloneForCopy(sheetInfo);
    // Arranged here because the item's own CloneForCopy clones without arranging; items without a
    // formula are copied as they are.
    if (copy->Formula) TTokenManipulator::ArrangeSheetReferences(*copy->Formula, sheetInfo);
    result->Add(std::move(copy));
  }
  return result;
}

// Equal lists have the same count and pairwise equal items in the same order; a list of another
// type is unequal.
bool TConditionalFormatValueListDXF::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatValueListDXF*>(other);
  if (!o || o->Count() != Count()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!ObjEquals(items_[i].get(), o->items_[i].get())) return false;
  return true;
}

// The count goes first, then each item's hash in order, so lists that Equals accepts always hash
// alike.
int32_t TConditionalFormatValueListDXF::GetHashCode() const {
  std::vector<int32_t> hashes;
  hashes.reserve(items_.size() + 1);
  hashes.push_back(Count());
  for (const auto& item : items_) hashes.push_back(item->GetHashCode());
  return HashCombineInts(hashes);
}

// Takes over every item of other, dropping this list's own; other ends empty. A null or the same
// list does nothing. CopyExtensionData uses this to move a data bar's thresholds from the
// extension rule.
void TConditionalFormatValueListDXF::MoveFrom(TConditionalFormatValueListDXF* other) {
  if (!other || other == this) return;
  items_.clear();
  for (auto& item : other->items_) items_.push_back(std::move(item));
  other->items_.clear();
}

// The model is cleared first. Items before first are skipped and a negative first counts as 0;
// icon sets pass 1 to hide the threshold FromModel put in front.
void TConditionalFormatValueListDXF::ToModel(IFormulaCellList* cells, TConditionalFormatValueList& model,
                                             int32_t first) const {
  model.Clear();
  for (int32_t i = std::max(first, 0); i < Count(); ++i) model.Add(items_[static_cast<size_t>(i)]->ToModel(cells));
}

// A null model leaves the list as it is. With clear false the model's items are appended after the
// existing ones, which is how the icon set keeps its leading threshold.
void TConditionalFormatValueListDXF::FromModel(IFormulaWorkbook* workbook, const TConditionalFormatValueList* model,
                                               bool clear) {
  if (!model) return;
  if (clear) Clear();
  for (int32_t i = 0; i < model->Count(); ++i)
    Add(TConditionalFormatValueObjectDXF::FromModel(workbook, model->Items(i)));
}

// True as soon as one item's formula has 3D references; items without a formula are skipped.
bool TConditionalFormatValueListDXF::HasSheetRefs() const {
  for (const auto& item : items_)
    if (item->Formula && TTokenManipulator::Has3dReferences(*item->Formula, false)) return true;
  return false;
}

void TConditionalFormatValueListDXF::MarkReferencedNames(TCoreDeletedRanges& deleted) const {
  for (const auto& item : items_)
    if (item->Formula) TTokenManipulator::MarkReferencedNames(*item->Formula, deleted);
}

// ---------------------------------------------------------------- definitions

std::unique_ptr<TConditionalFormatDefDataBarDXF> TConditionalFormatDefDataBarDXF::CloneForCopy(
    const TSheetInfo& sheetInfo) const {
  // MemberwiseCopy would leave the copy sharing Values and Colors with the source through their
  // shared pointers; both are replaced so changing the copy leaves the source alone.
  auto result = MemberwiseCopy();
  result->Values = Values->CloneForCopy(sheetInfo);
  result->Colors = std::make_shared<TDataBarColors>(*Colors);
  return result;
}

std::unique_ptr<TConditionalFormatDefDataBarDXF> TConditionalFormatDefDataBarDXF::FromModel(
    IFormulaWorkbook* workbook, const TConditionalFormatDef* model) {
  auto result = std::make_unique<TConditionalFormatDefDataBarDXF>();
  const auto* bar = dynamic_cast<const TConditionalFormatDefDataBar*>(model);
  if (!bar) return result;
  // A missing bound becomes a value with an empty token list and the given automatic type, so the
  // minimum always sits at index 0 and the maximum at 1, the positions ToModel reads.
  auto bound = [&](const TConditionalFormatValueObject* value, TCfvoType automatic) {
    if (value) return TConditionalFormatValueObjectDXF::FromModel(workbook, *value);
    return std::make_unique<TConditionalFormatValueObjectDXF>(false, false, std::make_shared<TParsedTokenList>(),
                                                              automatic);
  };
  result->Values->Add(bound(bar->MinValue.get(), TCfvoType::AutoMin));
  result->Values->Add(bound(bar->MaxValue.get(), TCfvoType::AutoMax));
  result->Colors->Assign(*bar->Colors);
  result->MaxLength = bar->MaxLength;
  result->MinLength = bar->MinLength;
  result->ShowValue = bar->ShowValue;
  result->Border = bar->Border;
  result->Gradient = bar->Gradient;
  result->Direction = bar->Direction;
  result->NegativeBarColorSameAsPositive = bar->NegativeBarColorSameAsPositive;
  result->NegativeBarBorderColorSameAsPositive = bar->NegativeBarBorderColorSameAsPositive;
  result->AxisPosition = bar->AxisPosition;
  return result;
}

void TConditionalFormatDefDataBarDXF::ToModel(IFormulaCellList* cells, TConditionalFormatDefDataBar& model) const {
  // Index 0 is read as the minimum and 1 as the maximum; a list shorter than that gives a null
  // bound.
  model.MinValue = Values->Count() > 0 ? Values->Items(0).ToModel(cells) : nullptr;
  model.MaxValue = Values->Count() > 1 ? Values->Items(1).ToModel(cells) : nullptr;
  model.Colors->Assign(*Colors);
  model.MaxLength = MaxLength;
  model.MinLength = MinLength;
  model.ShowValue = ShowValue;
  model.Border = Border;
  model.Gradient = Gradient;
  model.Direction = Direction;
  model.NegativeBarColorSameAsPositive = NegativeBarColorSameAsPositive;
  model.NegativeBarBorderColorSameAsPositive = NegativeBarBorderColorSameAsPositive;
  model.AxisPosition = AxisPosition;
}

// Only the thresholds, the two lengths and ShowValue take part; colours, border, gradient,
// direction and axis settings change neither equality nor the hash.
bool TConditionalFormatDefDataBarDXF::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefDataBarDXF*>(other);
  return o && Values->Equals(o->Values.get()) && MinLength == o->MinLength && MaxLength == o->MaxLength &&
         ShowValue == o->ShowValue;
}

int32_t TConditionalFormatDefDataBarDXF::GetHashCode() const {
  return HashCombineInts({Values->GetHashCode(), MinLength, MaxLength, ShowValue ? 1 : 0});
}

std::unique_ptr<TConditionalFormatDefIconSetDXF> TConditionalFormatDefIconSetDXF::CloneForCopy(
    const TSheetInfo& sheetInfo) const {
  auto result = MemberwiseCopy();
  result->Values = Values->CloneForCopy(sheetInfo);
  return result;  // the custom icons are values: the copy has an array of its own
}

std::unique_ptr<TConditionalFormatDefIconSetDXF> TConditionalFormatDefIconSetDXF::FromModel(
    IFormulaWorkbook* workbook, const TConditionalFormatDef* model) {
  auto result = std::make_unique<TConditionalFormatDefIconSetDXF>();
  const auto* icons = dynamic_cast<const TConditionalFormatDefIconSet*>(model);
  if (!icons) return result;
  // The first icon's threshold, which the model does not show.
  std::vector<TTokenPtr> zero;
  // The leading threshold is integer 0 of type Percent with GreaterOrEqual set. A model listing
  // thresholds 33 and 67 thus gives Values holding 0%, 33 and 67, three entries for three icons.
  zero.push_back(MakeToken<TIntDataToken>(0));
  result->Values->Add(std::make_unique<TConditionalFormatValueObjectDXF>(
      true, false, std::make_shared<TParsedTokenList>(std::move(zero)), TCfvoType::Percent));
  result->Values->FromModel(workbook, icons->Values.get(), false);
  result->IconSet = icons->IconSet;
  result->CustomIcons = icons->CustomIcons;
  result->Reverse = icons->Reverse;
  result->ShowValue = icons->ShowValue;
  return result;
}

void TConditionalFormatDefIconSetDXF::ToModel(IFormulaCellList* cells, TConditionalFormatDefIconSet& model) const {
  // Starting at 1 drops the threshold FromModel prepended, so converting a model in and back out
  // returns its own list.
  Values->ToModel(cells, *model.Values, 1);
  model.IconSet = IconSet;
  model.CustomIcons = CustomIcons;
  model.Reverse = Reverse;
  model.ShowValue = ShowValue;
}

// CustomIcons is left out of the comparison and the hash; only thresholds, the icon set number,
// Reverse and ShowValue count.
bool TConditionalFormatDefIconSetDXF::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefIconSetDXF*>(other);
  return o && Values->Equals(o->Values.get()) && IconSet == o->IconSet && Reverse == o->Reverse &&
         ShowValue == o->ShowValue;
}

int32_t TConditionalFormatDefIconSetDXF::GetHashCode() const {
  return HashCombineInts({Values->GetHashCode(), IconSet, Reverse ? 1 : 0, ShowValue ? 1 : 0});
}

// Both the thresholds and the colours must match; a different type is unequal.
bool TConditionalFormatValueAndColorListDXF::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatValueAndColorListDXF*>(other);
  return o && Values->Equals(o->Values.get()) && Colors->Equals(o->Colors.get());
}

int32_t TConditionalFormatValueAndColorListDXF::GetHashCode() const {
  // The colour list hashes by identity; its length stands in for it.
  return HashCombineInts({Values->GetHashCode(), Colors->Count()});
}

std::unique_ptr<TConditionalFormatDefColorScaleDXF> TConditionalFormatDefColorScaleDXF::CloneForCopy(
    const TSheetInfo& sheetInfo) const {
  auto result = MemberwiseCopy();
  // A new holder, so the copy does not share ValuesAndColors with the source through
  // MemberwiseCopy's shared pointer.
  auto list = std::make_shared<TConditionalFormatValueAndColorListDXF>();
  list->Values = ValuesAndColors->Values->CloneForCopy(sheetInfo);
  list->Colors = std::shared_ptr<TConditionalFormatColorList>(ValuesAndColors->Colors->Clone().release());
  result->ValuesAndColors = list;
  return result;
}

std::unique_ptr<TConditionalFormatDefColorScaleDXF> TConditionalFormatDefColorScaleDXF::FromModel(
    IFormulaWorkbook* workbook, const TConditionalFormatDef* model) {
  auto result = std::make_unique<TConditionalFormatDefColorScaleDXF>();
  const auto* scale = dynamic_cast<const TConditionalFormatDefColorScale*>(model);
  if (!scale) return result;
  // The colours are assigned and the thresholds replaced with clear true; unlike icon sets,
  // nothing is prepended.
  result->ValuesAndColors->Colors->Assign(*scale->ValuesAndColors->Colors);
  result->ValuesAndColors->Values->FromModel(workbook, scale->ValuesAndColors->Values.get(), true);
  return result;
}

void TConditionalFormatDefColorScaleDXF::ToModel(IFormulaCellList* cells,
                                                 TConditionalFormatDefColorScale& model) const {
  ValuesAndColors->Values->ToModel(cells, *model.ValuesAndColors->Values, 0);
  model.ValuesAndColors->Colors->Assign(*ValuesAndColors->Colors);
}

bool TConditionalFormatDefColorScaleDXF::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatDefColorScaleDXF*>(other);
  return o && ValuesAndColors->Equals(o->ValuesAndColors.get());
}

int32_t TConditionalFormatDefColorScaleDXF::GetHashCode() const {
  return HashCombineInts({ValuesAndColors->GetHashCode()});
}

// ---------------------------------------------------------------- rules

TConditionalFormatRuleDXF::TConditionalFormatRuleDXF(TConditionType kind, bool stopIfTrue, int32_t priority,
                                                     int32_t dxfIndex, plat::UString extId)
    : Kind(kind), DxfIndex(dxfIndex), Priority(priority), StopIfTrue(stopIfTrue), ExtId(std::move(extId)) {}

// Formula1 and Formula2 share the rule's HasSheetRefs: if either has 3D references the flag ends
// true. An empty text leaves that formula null.
std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateWithFormulas(
    TConditionType kind, bool stopIfTrue, int32_t priority, int32_t dxfIndex, plat::UString extId,
    IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula1,
    const plat::UString& formula2, TCellIsOperator op) {
  auto rule = std::make_unique<TConditionalFormatRuleDXF>(kind, stopIfTrue, priority, dxfIndex, std::move(extId));
  rule->Operator = op;
  rule->Formula1 = ParseRuleFormula(workbook, formula1, baseRow, rule->HasSheetRefs, addEquals, baseCol);
  rule->Formula2 = ParseRuleFormula(workbook, formula2, baseRow, rule->HasSheetRefs, addEquals, baseCol);
  return rule;
}

namespace {

// One body for the three values rules: they get DXF index -1, the member pointer picks which
// definition slot receives def, and the definition moves from unique to shared ownership. Formula1
// is parsed like any other rule formula.
template <typename TDef>
std::unique_ptr<TConditionalFormatRuleDXF> MakeValuesRule(TConditionType kind, bool stopIfTrue, int32_t priority,
                                                          plat::UString extId, std::unique_ptr<TDef> def,
                                                          IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow,
                                                          int32_t baseCol, const plat::UString& formula,
                                                          std::shared_ptr<TDef> TConditionalFormatRuleDXF::*field) {
  auto rule = std::make_unique<TConditionalFormatRuleDXF>(kind, stopIfTrue, priority, -1, std::move(extId));
  rule.get()->*field = std::shared_ptr<TDef>(def.release());
  rule->Formula1 =
      TConditionalFormatRuleDXF::ParseRuleFormula(workbook, formula, baseRow, rule->HasSheetRefs, addEquals, baseCol);
  return rule;
}

}  // namespace

std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateColorScale(
    bool stopIfTrue, int32_t priority, plat::UString extId, std::unique_ptr<TConditionalFormatDefColorScaleDXF> def,
    IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula) {
  return MakeValuesRule(TConditionType::ColorScale, stopIfTrue, priority, std::move(extId), std::move(def), workbook,
                        addEquals, baseRow, baseCol, formula, &TConditionalFormatRuleDXF::ColorScale);
}

std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateDataBar(
    bool stopIfTrue, int32_t priority, plat::UString extId, std::unique_ptr<TConditionalFormatDefDataBarDXF> def,
    IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula) {
  return MakeValuesRule(TConditionType::DataBar, stopIfTrue, priority, std::move(extId), std::move(def), workbook,
                        addEquals, baseRow, baseCol, formula, &TConditionalFormatRuleDXF::DataBar);
}

std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateIconSet(
    bool stopIfTrue, int32_t priority, plat::UString extId, std::unique_ptr<TConditionalFormatDefIconSetDXF> def,
    IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& formula) {
  return MakeValuesRule(TConditionType::IconSet, stopIfTrue, priority, std::move(extId), std::move(def), workbook,
                        addEquals, baseRow, baseCol, formula, &TConditionalFormatRuleDXF::IconSet);
}

// Top-N rules carry no formula; rank, bottom and percent are all they need beside the DXF index.
std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateTopN(bool stopIfTrue, int32_t priority,
                                                                                 int32_t dxfIndex, plat::UString extId,
                                                                                 bool percent, bool bottom,
                                                                                 int32_t rank) {
  auto rule =
      std::make_unique<TConditionalFormatRuleDXF>(TConditionType::TopN, stopIfTrue, priority, dxfIndex, std::move(extId));
  rule->Percent = percent;
  rule->Bottom = bottom;
  rule->Rank = rank;
  return rule;
}

std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateText(
    TConditionType kind, bool stopIfTrue, int32_t priority, int32_t dxfIndex, plat::UString extId,
    IFormulaWorkbook* workbook, bool addEquals, int32_t baseRow, int32_t baseCol, const plat::UString& text,
    bool literal) {
  auto rule = std::make_unique<TConditionalFormatRuleDXF>(kind, stopIfTrue, priority, dxfIndex, std::move(extId));
  // A literal becomes one string token and is never parsed, so literal text starting with '='
  // stays text; NeedsExtension sends such a literal to the extension part.
  if (literal)
    rule->Formula1 = SharedSingleTokenList(MakeToken<TStrDataToken>(text, true, text));
  else
    rule->Formula1 = ParseRuleFormula(workbook, text, baseRow, rule->HasSheetRefs, addEquals, baseCol);
  return rule;
}

std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateTimePeriod(bool stopIfTrue,
                                                                                       int32_t priority,
                                                                                       int32_t dxfIndex,
                                                                                       plat::UString extId,
                                                                                       dzv::TTimePeriod period) {
  auto rule = std::make_unique<TConditionalFormatRuleDXF>(TConditionType::TimePeriod, stopIfTrue, priority, dxfIndex,
                                                          std::move(extId));
  rule->TimePeriod = period;
  return rule;
}

std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CreateAboveAverage(
    bool stopIfTrue, int32_t priority, int32_t dxfIndex, plat::UString extId, int32_t stdDev, bool equalAverage,
    bool below) {
  auto rule = std::make_unique<TConditionalFormatRuleDXF>(TConditionType::AboveAverage, stopIfTrue, priority,
                                                          dxfIndex, std::move(extId));
  rule->StdDev = stdDev;
  rule->EqualAverage = equalAverage;
  rule->Below = below;
  return rule;
}

// Each definition is cloned deep with its value lists, and both formulas are cloned with sheet
// references arranged. The DXF index is mapped through sheetInfo.RemapDxf for the destination's
// DXF list.
std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::CloneForCopy(const TSheetInfo& sheetInfo) {
  auto copy = MemberwiseCopy();
  if (DataBar) copy->DataBar = std::shared_ptr<TConditionalFormatDefDataBarDXF>(DataBar->CloneForCopy(sheetInfo).release());
  if (IconSet) copy->IconSet = std::shared_ptr<TConditionalFormatDefIconSetDXF>(IconSet->CloneForCopy(sheetInfo).release());
  if (ColorScale)
    copy->ColorScale =
        std::shared_ptr<TConditionalFormatDefColorScaleDXF>(ColorScale->CloneForCopy(sheetInfo).release());
  copy->Formula1 = CloneTokens(Formula1, sheetInfo, true);
  copy->Formula2 = CloneTokens(Formula2, sheetInfo, true);
  copy->DxfIndex = sheetInfo.RemapDxf(DxfIndex);
  // This clears the source's id, not the copy's, so after cloning only the copy keeps the
  // extension id.
  ExtId.clear();
  return copy;
}

// Empty text gives null and leaves hasSheetRefs untouched.
TTokenListPtr TConditionalFormatRuleDXF::ParseRuleFormula(IFormulaWorkbook* workbook, const plat::UString& text,
                                                          int32_t baseRow, bool& hasSheetRefs, bool addEquals,
                                                          int32_t baseCol) {
  if (text.empty()) return nullptr;
  // With addEquals, FormulaTokenText(3) is put in front of the text before parsing.
  plat::UString source = addEquals ? FormulaTokenText(3) + text : text;
  // The parser works on the workbook's active sheet, or on sheet 1 when there is no workbook.
  TFormulaConvertTextToInternal parser(workbook, std::move(source), workbook ? workbook->GetActiveSheet() : 1);
  parser.RelativeForms = true;
  // The parser's base cell is 1-based: 0-based row 4, column 2 becomes 5, 3. With RelativeForms,
  // relative references stay relative to that cell.
  parser.SetBaseCell(baseRow + 1, baseCol + 1);
  if (addEquals) parser.SetPendingStructRefs(nullptr);
  // External references are refused, so a rule formula can only point into its own workbook.
  parser.SetNoExternalRefs();
  parser.Parse();
  TTokenListPtr result(parser.TakeParsedTokens().release());
  // Only ever sets the flag; a formula without 3D references leaves an earlier true in place.
  if (result && TTokenManipulator::Has3dReferences(*result, false)) hasSheetRefs = true;
  return result;
}

// ---------------------------------------------------------------- model conversion

int32_t TConditionalFormatRuleDXF::DefToDxfIndex(const TConditionalFormatDefStandard* def, ICondFmtGlobals& globals) {
  // A null def still yields an empty record, which goes through FindOrAdd like any other.
  auto record = std::make_unique<TDXFRecord>();
  if (def) {
    if (def->HasFont()) {
      // The font's name is not applied (apply.Name is false below); size, colour, underline and
      // style come from the definition.
      record->Font = TDzvFont::Create(u".", def->Font.Size20, def->Font.Color, TFontScheme::None, 0, 0,
                                      static_cast<TDzvUnderline>(def->Font.Underline), def->Font.Style);
      TDzvApplyFont apply = TDzvApplyFont::CreateTracking();
      apply.Name = false;
      apply.Size = def->ApplyFont.Size20;
      apply.Color = def->ApplyFont.Color;
      // Style maps to mask bits 3, StrikeOut to 4 and Script to 24; ApplyDxfToDef reads them back
      // with the same masks. Style with Script gives 3|24 = 27.
      apply.StyleMask = static_cast<uint16_t>((def->ApplyFont.Style ? 3 : 0) | (def->ApplyFont.StrikeOut ? 4 : 0) |
                                              (def->ApplyFont.Script ? 24 : 0));
      apply.Underline = def->ApplyFont.Underline;
      record->ApplyFont = apply;
    }
    if (def->HasNumberFormat && !def->NumberFormat.empty()) {
      // The text is registered in the workbook's format list and the record keeps the id AddFormat
      // returns; an empty text adds nothing.
      const int32_t id = globals.Formats().AddFormat(def->NumberFormat);
      record->SetNumberFormat(std::make_unique<TFormatRecord>(def->NumberFormat, u"", false, id));
    }
    // Fill and its apply flag are copied whether or not the definition applies a fill.
    record->ApplyFill = def->ApplyFill;
    record->FillPattern = def->Fill.Copy();
    if (def->HasBorders()) {
      record->ApplyBorders = TDzvApplyBorders::CreateTracking();
      record->Borders = TDzvBorders::Init();
      record->ApplyBorders.Left = def->ApplyBorders.Left;
      record->Borders.Left = def->Borders.Left;
      record->ApplyBorders.Top = def->ApplyBorders.Top;
      record->Borders.Top = def->Borders.Top;
      record->ApplyBorders.Right = def->ApplyBorders.Right;
      record->Borders.Right = def->Borders.Right;
      record->ApplyBorders.Bottom = def->ApplyBorders.Bottom;
      record->Borders.Bottom = def->Borders.Bottom;
    }
  }
  bool existed = false;
  // FindOrAdd returns the index of an equal record already in the list or adds this one; whether
  // it existed is not used, so equal definitions share one index.
  return globals.Dxfs().FindOrAdd(std::move(record), existed);
}

void TConditionalFormatRuleDXF::ApplyDxfToDef(ICondFmtGlobals& globals, TConditionalFormatStandardDefRule& rule) const {
  // A negative index means the rule has no formatting of its own, and the definition is left as
  // the caller made it.
  if (DxfIndex < 0) return;
  const TDXFRecord& dxf = *globals.Dxfs().GetItem(DxfIndex);
  TConditionalFormatDefStandard& def = rule.Def();
  // Font parts are copied only when the record tracks font application and holds a font.
  if (dxf.ApplyFont.IsTracking() && dxf.Font.IsNotEmpty()) {
    def.ApplyFont.Size20 = dxf.ApplyFont.Size;
    def.Font.Size20 = dxf.Font.Size20;
    def.ApplyFont.Color = dxf.ApplyFont.Color;
    def.Font.Color = dxf.Font.Color;
    def.ApplyFont.Style = (dxf.ApplyFont.StyleMask & 3) != 0;
    def.ApplyFont.StrikeOut = (dxf.ApplyFont.StyleMask & 4) != 0;
    def.ApplyFont.Script = (dxf.ApplyFont.StyleMask & 24) != 0;
    def.Font.Style = dxf.Font.Style;
    def.ApplyFont.Underline = dxf.ApplyFont.Underline;
    def.Font.Underline = static_cast<int32_t>(dxf.Font.Underline);
  }
  // Number format and fill are always overwritten, with no number format when the record has none.
  def.HasNumberFormat = dxf.NumberFormat != nullptr;
  def.NumberFormat = dxf.NumberFormat ? dxf.NumberFormat->Text() : plat::UString();
  def.ApplyFill = dxf.ApplyFill;
  def.Fill = dxf.FillPattern.Copy();
  // Borders are copied only when the record tracks border application and has borders set.
  if (dxf.ApplyBorders.Tracking && dxf.Borders.IsNotNull()) {
    def.ApplyBorders.Left = dxf.ApplyBorders.Left;
    def.Borders.Left = dxf.Borders.Left;
    def.ApplyBorders.Top = dxf.ApplyBorders.Top;
    def.Borders.Top = dxf.Borders.Top;
    def.ApplyBorders.Right = dxf.ApplyBorders.Right;
    def.Borders.Right = dxf.Borders.Right;
    def.ApplyBorders.Bottom = dxf.ApplyBorders.Bottom;
    def.Borders.Bottom = dxf.Borders.Bottom;
  }
}

// The kind is checked first. Only rules with a standard definition get a DXF index; the others
// keep -1. The stored rule keeps the model's priority and stop flag and has no extension id.
std::unique_ptr<TConditionalFormatRuleDXF> TConditionalFormatRuleDXF::RuleToStored(const TConditionalFormatRule& rule,
                                                                                   IFormulaWorkbook* workbook,
                                                                                   ICondFmtGlobals& globals) {
  CheckKind(rule.Kind);
  const auto* standard = dynamic_cast<const TConditionalFormatStandardDefRule*>(&rule);
  const int32_t dxf = standard ? DefToDxfIndex(&standard->Def(), globals) : -1;
  auto stored = std::make_unique<TConditionalFormatRuleDXF>(rule.Kind, rule.StopIfTrue, rule.Priority, dxf, u"");
  // Every formula is parsed at base 0,0 without an equals prefix, and all share
  // stored->HasSheetRefs.
  auto parse = [&](const plat::UString& text) { return ParseRuleFormula(workbook, text, 0, stored->HasSheetRefs, false, 0); };
  switch (rule.Kind) {
    case TConditionType::Expression:
      stored->Formula1 = parse(static_cast<const TConditionalExpressionRule&>(rule).Formula);
      break;
    case TConditionType::CellIs: {
      const auto& cellIs = static_cast<const TConditionalCellIsRule&>(rule);
      stored->Operator = cellIs.Operator;
      stored->Formula1 = parse(cellIs.Formula1);
      stored->Formula2 = parse(cellIs.Formula2);
      break;
    }
    case TConditionType::ColorScale: {
      const auto& r = static_cast<const TConditionalColorScaleRule&>(rule);
      stored->ColorScale = TConditionalFormatDefColorScaleDXF::FromModel(workbook, &r.Def());
      stored->Formula1 = parse(r.Formula);
      break;
    }
    case TConditionType::DataBar: {
      const auto& r = static_cast<const TConditionalDataBarRule&>(rule);
      stored->DataBar = TConditionalFormatDefDataBarDXF::FromModel(workbook, &r.Def());
      stored->Formula1 = parse(r.Formula);
      break;
    }
    case TConditionType::IconSet: {
      const auto& r = static_cast<const TConditionalIconSetRule&>(rule);
      stored->IconSet = TConditionalFormatDefIconSetDXF::FromModel(workbook, &r.Def());
      stored->Formula1 = parse(r.Formula);
      break;
    }
    case TConditionType::TopN: {
      const auto& r = static_cast<const TConditionalTopNRule&>(rule);
      stored->Rank = r.Rank;
      stored->Bottom = r.Bottom;
      stored->Percent = r.Percent;
      break;
    }
    case TConditionType::TimePeriod:
      stored->TimePeriod = static_cast<const TConditionalTimePeriodRule&>(rule).TimePeriod;
      break;
    case TConditionType::AboveAverage: {
      const auto& r = static_cast<const TConditionalAboveAverageRule&>(rule);
      stored->Below = r.Below;
      stored->EqualAverage = r.EqualAverage;
      stored->StdDev = r.StdDev;
      break;
    }
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith: {
      const plat::UString& text = static_cast<const TConditionalBaseTextRule&>(rule).Text;
      // Text starting with '=' is parsed as a formula; any other text, empty included, becomes one
      // literal string token. "abc" stays a literal, "=A1" becomes a reference.
      if (text.empty() || text[0] != u'=')
        stored->Formula1 = SharedSingleTokenList(MakeToken<TStrDataToken>(text, true, text));
      else
        stored->Formula1 = parse(text);
      break;
    }
    // Kinds with no extra data, such as unique values, duplicates, blanks and errors, carry just
    // kind, priority, stop flag and DXF index.
    default:
      break;
  }
  return stored;
}

// Rebuilds the model rule kind by kind. Values rules return inside the switch, taking no stop flag
// and no DXF formatting; every other kind falls through to ApplyDxfToDef.
std::shared_ptr<TConditionalFormatRule> TConditionalFormatRuleDXF::StoredToRule(IFormulaCellList* cells,
                                                                               ICondFmtGlobals& globals) const {
  CheckKind(Kind);
  std::shared_ptr<TConditionalFormatRule> result;
  switch (Kind) {
    case TConditionType::Expression:
      result = TConditionalExpressionRule::Create(Priority, StopIfTrue, Formula1Text(cells, 0, 0, false));
      break;
    case TConditionType::CellIs:
      result = TConditionalCellIsRule::Create(Priority, StopIfTrue, Operator, Formula1Text(cells, 0, 0, false),
                                              Formula2Text(cells, 0, 0, false));
      break;
    case TConditionType::ColorScale: {
      auto r = TConditionalColorScaleRule::Create(Priority, Formula1Text(cells, 0, 0, false));
      if (ColorScale) ColorScale->ToModel(cells, r->Def());
      return r;
    }
    case TConditionType::DataBar: {
      auto r = TConditionalDataBarRule::Create(Priority, Formula1Text(cells, 0, 0, false));
      if (DataBar) DataBar->ToModel(cells, r->Def());
      return r;
    }
    case TConditionType::IconSet: {
      auto r = TConditionalIconSetRule::Create(Priority, Formula1Text(cells, 0, 0, false));
      if (IconSet) IconSet->ToModel(cells, r->Def());
      return r;
    }
    case TConditionType::TopN:
      result = TConditionalTopNRule::Create(Priority, StopIfTrue, Rank, Bottom, Percent);
      break;
    case TConditionType::UniqueValues:
      result = TConditionalUniqueValuesRule::Create(Priority, StopIfTrue);
      break;
    case TConditionType::DuplicateValues:
      result = TConditionalDuplicateValuesRule::Create(Priority, StopIfTrue);
      break;
    case TConditionType::ContainsText:
      result = TConditionalContainsTextRule::Create(Priority, StopIfTrue, TextRuleText(cells, 0, 0, false));
      break;
    case TConditionType::NotContainsText:
      result = TConditionalNotContainsTextRule::Create(Priority, StopIfTrue, TextRuleText(cells, 0, 0, false));
      break;
    case TConditionType::BeginsWith:
      result = TConditionalBeginsWithTextRule::Create(Priority, StopIfTrue, TextRuleText(cells, 0, 0, false));
      break;
    case TConditionType::EndsWith:
      result = TConditionalEndsWithTextRule::Create(Priority, StopIfTrue, TextRuleText(cells, 0, 0, false));
      break;
    case TConditionType::ContainsBlanks:
      result = TConditionalContainsBlanksRule::Create(Priority, StopIfTrue);
      break;
    case TConditionType::NotContainsBlanks:
      result = TConditionalNotContainsBlanksRule::Create(Priority, StopIfTrue);
      break;
    case TConditionType::ContainsErrors:
      result = TConditionalContainsErrorsRule::Create(Priority, StopIfTrue);
      break;
    case TConditionType::NotContainsErrors:
      result = TConditionalNotContainsErrorsRule::Create(Priority, StopIfTrue);
      break;
    case TConditionType::TimePeriod:
      result = TConditionalTimePeriodRule::Create(Priority, StopIfTrue, TimePeriod);
      break;
    case TConditionType::AboveAverage:
      result = TConditionalAboveAverageRule::Create(Priority, StopIfTrue, Below, EqualAverage, StdDev);
      break;
  }
  ApplyDxfToDef(globals, static_cast<TConditionalFormatStandardDefRule&>(*result));
  return result;
}

// ---------------------------------------------------------------- texts and queries

plat::UString TConditionalFormatRuleDXF::Formula1Text(IFormulaCellList* cells, int32_t baseRow, int32_t baseCol,
                                                      bool noEquals) const {
  return TokensText(Formula1.get(), cells, baseRow, baseCol, noEquals);
}

plat::UString TConditionalFormatRuleDXF::Formula2Text(IFormulaCellList* cells, int32_t baseRow, int32_t baseCol,
                                                      bool noEquals) const {
  return TokensText(Formula2.get(), cells, baseRow, baseCol, noEquals);
}

// A literal is a Formula1 of exactly one string token; its text goes to literal, which stays as it
// was when false is returned.
bool TConditionalFormatRuleDXF::IsLiteralText(plat::UString& literal) const {
  if (!Formula1 || Formula1->Count() != 1) return false;
  const auto* token = dynamic_cast<const TStrDataToken*>(Formula1->GetToken(0));
  if (!token) return false;
  literal = token->GetText();
  return true;
}

plat::UString TConditionalFormatRuleDXF::TextRuleText(IFormulaCellList* cells, int32_t baseRow, int32_t baseCol,
                                                      bool noEquals) const {
  plat::UString literal;
  // A non-empty literal not starting with '=' is returned as it is; an empty literal, one starting
  // with '=' or a parsed formula is printed through Formula1Text.
  if (IsLiteralText(literal) && !literal.empty() && literal[0] != u'=') return literal;
  return Formula1Text(cells, baseRow, baseCol, noEquals);
}

bool TConditionalFormatRuleDXF::IsFormula1Empty() const { return !Formula1 || Formula1->IsEmpty(); }
bool TConditionalFormatRuleDXF::IsFormula2Empty() const { return !Formula2 || Formula2->IsEmpty(); }

bool TConditionalFormatRuleDXF::IsValuesRule() const {
  return Kind == TConditionType::ColorScale || Kind == TConditionType::DataBar || Kind == TConditionType::IconSet;
}

// True for the kind values 2 through 7 and 17; the test is on the numeric values, so reordering
// TConditionType changes which kinds count.
bool TConditionalFormatRuleDXF::DependsOnWholeRange() const {
  const auto k = static_cast<int32_t>(Kind);
  return (k >= 2 && k <= 7) || k == 17;
}

// Sheet references in the rule's formulas always send it to the extension. Otherwise data bars
// always need it; colour scales only with sheet references in their thresholds; icon sets with
// sheet references, custom icons, icon set 0 or 18 to 20; text rules unless their formula is a
// plain literal.
bool TConditionalFormatRuleDXF::NeedsExtension() const {
  if (HasSheetRefs) return true;
  switch (Kind) {
    case TConditionType::ColorScale:
      return ColorScale && ColorScale->HasSheetRefs();
    case TConditionType::DataBar:
      return true;
    case TConditionType::IconSet:
      return IconSet && (IconSet->HasSheetRefs() || IconSet->HasCustomIcons() || IconSet->IconSet == 0 ||
                         (IconSet->IconSet >= 18 && IconSet->IconSet <= 20));
    case TConditionType::ContainsText:
    case TConditionType::NotContainsText:
    case TConditionType::BeginsWith:
    case TConditionType::EndsWith: {
      if (!Formula1) return false;
      plat::UString literal;
      // A null Formula1 needs nothing. A literal that is empty or does not start with '=' stays in
      // the main part; a parsed formula or a literal starting with '=' needs the extension.
      return !(IsLiteralText(literal) && (literal.empty() || literal[0] != u'='));
    }
    default:
      return false;
  }
}

// Other kinds go to exactly one part, the one NeedsExtension picks. A data bar always goes to the
// extension and also to the main part unless the rule or its thresholds have sheet references.
bool TConditionalFormatRuleDXF::WriteInPart(bool inExtension) const {
  if (Kind != TConditionType::DataBar) return NeedsExtension() == inExtension;
  if (inExtension) return true;
  return !(HasSheetRefs || (DataBar && DataBar->HasSheetRefs()));
}

// Nothing happens when the kinds differ. For data bars the extension-only settings and colours are
// copied and the twin's thresholds are moved, leaving the twin's list empty; for icon sets only
// the icon set number and custom icons are taken.
void TConditionalFormatRuleDXF::CopyExtensionData(TConditionalFormatRuleDXF& twin) {
  if (Kind != twin.Kind) return;
  if (Kind == TConditionType::DataBar && DataBar && twin.DataBar) {
    TConditionalFormatDefDataBarDXF& own = *DataBar;
    const TConditionalFormatDefDataBarDXF& other = *twin.DataBar;
    own.Border = other.Border;
    own.Gradient = other.Gradient;
    own.Direction = other.Direction;
    own.NegativeBarColorSameAsPositive = other.NegativeBarColorSameAsPositive;
    own.NegativeBarBorderColorSameAsPositive = other.NegativeBarBorderColorSameAsPositive;
    own.AxisPosition = other.AxisPosition;
    own.Colors->BorderColor = other.Colors->BorderColor;
    own.Colors->NegativeFillColor = other.Colors->NegativeFillColor;
    own.Colors->NegativeBorderColor = other.Colors->NegativeBorderColor;
    own.Colors->AxisColor = other.Colors->AxisColor;
    own.Values->MoveFrom(other.Values.get());
    own.MinLength = other.MinLength;
    own.MaxLength = other.MaxLength;
  } else if (Kind == TConditionType::IconSet && IconSet && twin.IconSet) {
    IconSet->IconSet = twin.IconSet->IconSet;
    IconSet->CustomIcons = twin.IconSet->CustomIcons;
  }
}

// Checked against the list: a negative or past-the-end index gives false rather than a lookup.
bool TConditionalFormatRuleDXF::DxfHasNumberFormat(const TDXFRecordList& dxfs) const {
  return DxfIndex >= 0 && DxfIndex < dxfs.Count() && dxfs.GetItem(DxfIndex)->NumberFormat != nullptr;
}

// Returns the list of the definition that matches Kind; a definition of another kind on the rule
// is ignored here, unlike in AllFormulas.
TConditionalFormatValueListDXF* TConditionalFormatRuleDXF::DefValues() const {
  switch (Kind) {
    case TConditionType::DataBar:
      return DataBar ? DataBar->Values.get() : nullptr;
    case TConditionType::IconSet:
      return IconSet ? IconSet->Values.get() : nullptr;
    case TConditionType::ColorScale:
      return ColorScale ? ColorScale->ValuesAndColors->Values.get() : nullptr;
    default:
      return nullptr;
  }
}

// Order: Formula1, Formula2, then the threshold formulas of every definition present, whatever the
// kind. The pointers belong to the rule and stay valid until those formulas are replaced.
std::vector<TParsedTokenList*> TConditionalFormatRuleDXF::AllFormulas() const {
  std::vector<TParsedTokenList*> result;
  if (Formula1) result.push_back(Formula1.get());
  if (Formula2) result.push_back(Formula2.get());
  auto addList = [&](const TConditionalFormatValueListDXF* list) {
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i)
      if (list->Items(i).Formula) result.push_back(list->Items(i).Formula.get());
  };
  if (DataBar) addList(DataBar->Values.get());
  if (IconSet) addList(IconSet->Values.get());
  if (ColorScale) addList(ColorScale->ValuesAndColors->Values.get());
  return result;
}

void TConditionalFormatRuleDXF::MarkReferencedNames(TCoreDeletedRanges& deleted) const {
  for (TParsedTokenList* tokens : AllFormulas()) TTokenManipulator::MarkReferencedNames(*tokens, deleted);
}

// The same insert adjustment runs over every formula AllFormulas returns. A token the manipulator
// cannot adjust is turned into the conditional-format token error carrying that token.
void TConditionalFormatRuleDXF::ArrangeInsertRange(const TXlsCellRange& cellRange, int32_t rowMult, int32_t colMult,
                                                   int32_t copyRowOffset, int32_t copyColOffset, bool keepAbsolute,
                                                   const TSheetInfo& sheetInfo) {
  try {
    for (TParsedTokenList* tokens : AllFormulas())
      TTokenManipulator::ArrangeInsertRange(*tokens, cellRange, -1, nullptr, keepAbsolute, sheetInfo, copyColOffset,
                                            copyRowOffset, colMult, rowMult, -1);
  } catch (const ETokenException& e) {
    DzvRaiseXlsError(kBadConditionalFormatToken, {TVarRec(e.Token)});
  }
}

// Every formula follows the moved source range to newRow, newCol; a failing token raises the same
// error as ArrangeInsertRange.
void TConditionalFormatRuleDXF::ArrangeMoveRange(const TXlsCellRange& sourceRange, int32_t newRow, int32_t newCol,
                                                 const TSheetInfo& sheetInfo) {
  try {
    for (TParsedTokenList* tokens : AllFormulas())
      TTokenManipulator::ArrangeMoveRange(*tokens, sourceRange, -1, nullptr, sheetInfo, newCol, newRow, -1);
  } catch (const ETokenException& e) {
    DzvRaiseXlsError(kBadConditionalFormatToken, {TVarRec(e.Token)});
  }
}

// Shifts the references of every formula, thresholds included, by the given row and column
// offsets.
void TConditionalFormatRuleDXF::OffsetFormulas(int32_t rowOffset, int32_t colOffset) {
  for (TParsedTokenList* tokens : AllFormulas()) TTokenManipulator::OffsetNTokens(*tokens, rowOffset, colOffset, 2);
}

// Orders rules by ascending priority, equal priorities comparing 0; anything that is not a rule
// sorts first with -1.
int32_t TConditionalFormatRuleDXF::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TConditionalFormatRuleDXF*>(other);
  if (!o) return -1;
  return Priority < o->Priority ? -1 : Priority > o->Priority ? 1 : 0;
}

}  // namespace dzv
