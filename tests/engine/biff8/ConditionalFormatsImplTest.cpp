// Stored conditional format rules: conversion to and from the model, the
// base cell of formulas, where the xlsx writer puts a rule, copies and
// reference adjustment.

#include <gtest/gtest.h>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CondFmtTestSupport.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/DataTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokenException.h"

using namespace dzv;
using namespace dzvtest;

namespace {
namespace conditional_formats_impl_test {

using dzv::biff8test::Utf8;

// Turns on a bold-style font and a solid red fill in the rule's standard definition and returns
// the same rule. The static_cast only holds for kinds that derive from
// TConditionalFormatStandardDefRule, so it is never used on the colour scale, data bar or icon
// set. Every call sets identical values, so all formatted rules of AllKinds map to one
// differential format entry.
std::shared_ptr<TConditionalFormatRule> WithFormat(std::shared_ptr<TConditionalFormatRule> rule) {
  auto& def = static_cast<TConditionalFormatStandardDefRule&>(*rule).Def();
  def.ApplyFont.Style = true;
  def.Font.Style = 1;
  def.ApplyFill.FgColor = true;
  def.ApplyFill.Pattern = true;
  def.Fill.Pattern = TDzvPatternStyle::Solid;
  def.Fill.FgColor = TExcelColor::FromArgb(0xFFFF0000);
  return rule;
}

// Priority 4, and two Percent thresholds of 33 and 67, both GreaterOrEqual. The model side holds
// only these two values; the stored form adds a hidden first threshold, as
// IconSetKeepsAHiddenFirstThreshold shows.
std::shared_ptr<TConditionalFormatRule> IconRule(TCondFmtIconSet set) {
  auto rule = TConditionalIconSetRule::Create(4);
  rule->Def().IconSet = set;
  rule->Def().Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Percent, u"=33"));
  rule->Def().Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Percent, u"=67"));
  return rule;
}

// One model rule of each of the eighteen kinds.
std::vector<std::shared_ptr<TConditionalFormatRule>> AllKinds() {
  // The push order matters. EveryKindComesBackEqual expects the stored Kind of rule i to equal i,
  // so the order must follow the numbering of the stored condition types.
  std::vector<std::shared_ptr<TConditionalFormatRule>> rules;
  rules.push_back(WithFormat(TConditionalExpressionRule::Create(1, true, u"=A1>5")));
  rules.push_back(WithFormat(TConditionalCellIsRule::Create(2, false, TCellIsOperator::Between, u"=10", u"=$B$1")));
  // Three value objects and three colours, one per stop. The middle stop is the 50th percentile,
  // and Min and Max take an empty value text.
  auto scale = TConditionalColorScaleRule::Create(3);
  auto& vc = *scale->Def().ValuesAndColors;
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Min, u""));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Percentile, u"=50"));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Max, u""));
  vc.Colors->Add(TExcelColor::FromArgb(0xFFF8696B));
  vc.Colors->Add(TExcelColor::FromArgb(0xFFFFEB84));
  vc.Colors->Add(TExcelColor::FromArgb(0xFF63BE7B));
  rules.push_back(scale);
  // No differential format is set here, because a data bar is a values rule and stores no format
  // index. The explicit bounds and lengths keep RuleToStored from filling in automatic ones.
  auto bar = TConditionalDataBarRule::Create(4);
  bar->Def().MinValue = std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Num, u"=-10");
  bar->Def().MaxValue = std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Max, u"");
  bar->Def().MinLength = 10;
  bar->Def().MaxLength = 90;
  rules.push_back(bar);
  rules.push_back(IconRule(1));
  rules.push_back(WithFormat(TConditionalTopNRule::Create(6, false, 10, false, true)));
  rules.push_back(WithFormat(TConditionalUniqueValuesRule::Create(7, false)));
  rules.push_back(WithFormat(TConditionalDuplicateValuesRule::Create(8, false)));
  rules.push_back(WithFormat(TConditionalContainsTextRule::Create(9, false, u"abc")));
  rules.push_back(WithFormat(TConditionalNotContainsTextRule::Create(10, false, u"=B1")));
  rules.push_back(WithFormat(TConditionalBeginsWithTextRule::Create(11, false, u"ab")));
  rules.push_back(WithFormat(TConditionalEndsWithTextRule::Create(12, false, u"yz")));
  rules.push_back(WithFormat(TConditionalContainsBlanksRule::Create(13, false)));
  rules.push_back(WithFormat(TConditionalNotContainsBlanksRule::Create(14, false)));
  rules.push_back(WithFormat(TConditionalContainsErrorsRule::Create(15, false)));
  rules.push_back(WithFormat(TConditionalNotContainsErrorsRule::Create(16, false)));
  rules.push_back(WithFormat(TConditionalTimePeriodRule::Create(17, false, TTimePeriod::LastWeek)));
  rules.push_back(WithFormat(TConditionalAboveAverageRule::Create(18, true, true, true, 2)));
  return rules;
}

TEST(StoredConditionalFormats, EveryKindComesBackEqual) {
  TCondFmtBook b;
  const auto rules = AllKinds();
  ASSERT_EQ(rules.size(), 18u);
  for (size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(i);
    // Conversion registers the rule's format in b's DXF list, and the same book is passed back to
    // convert the rule to the model.
    auto stored = TConditionalFormatRuleDXF::RuleToStored(*rules[i], &b.Book, b);
    EXPECT_EQ(static_cast<int32_t>(stored->Kind), static_cast<int32_t>(i));
    // Formatted kinds get a real format index; the colour scale, data bar and icon set carry
    // values instead and get none.
    EXPECT_EQ(stored->DxfIndex >= 0, !stored->IsValuesRule());
    auto back = stored->StoredToRule(&b.Model, b);
    // Checked in both directions, so the round trip must agree from the side of each class's
    // Equals.
    EXPECT_TRUE(back->Equals(rules[i].get()));
    EXPECT_TRUE(rules[i]->Equals(back.get()));
  }
  // Equal formats share one differential format.
  EXPECT_EQ(b.DxfList.Count(), 1);
}

TEST(StoredConditionalFormats, FormulasReadAsWrittenForA1AndMoveToABaseCell) {
  TCondFmtBook b;
  auto model = TConditionalExpressionRule::Create(1, false, u"=A1>5");
  auto stored = TConditionalFormatRuleDXF::RuleToStored(*model, &b.Book, b);
  auto back = std::static_pointer_cast<TConditionalExpressionRule>(stored->StoredToRule(&b.Model, b));
  EXPECT_EQ(Utf8(back->Formula), "=A1>5");
  // The formula was stored relative to A1. Read with base cell (row 2, col 2), the relative A1
  // shows as C3. The last argument drops the leading "=": true gives "C3>5" and false gives
  // "=C3>5".
  EXPECT_EQ(Utf8(stored->Formula1Text(&b.Model, 2, 2, true)), "C3>5");
  EXPECT_EQ(Utf8(stored->Formula1Text(&b.Model, 2, 2, false)), "=C3>5");
  // A reader that learns the corner late parses for A1, then offsets.
  stored->OffsetFormulas(-2, -2);
  EXPECT_EQ(Utf8(stored->Formula1Text(&b.Model, 2, 2, true)), "A1>5");
  // Absolute references ignore the base cell.
  auto absolute = TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::Expression, false, 1, -1, u"", &b.Book,
                                                                true, 4, 1, u"$A$1>B5");
  EXPECT_EQ(Utf8(absolute->Formula1Text(&b.Model, 4, 1, true)), "$A$1>B5");
  // Read at base (0, 0), the relative B5 becomes A1, while $A$1 does not move.
  EXPECT_EQ(Utf8(absolute->Formula1Text(&b.Model, 0, 0, false)), "=$A$1>A1");
}

TEST(StoredConditionalFormats, DataBarWithoutBoundsGetsAutomaticOnes) {
  TCondFmtBook b;
  auto model = TConditionalDataBarRule::Create(1);
  auto stored = TConditionalFormatRuleDXF::RuleToStored(*model, &b.Book, b);
  // A data bar with no bounds gets an AutoMin/AutoMax pair, which is not GreaterOrEqual.
  ASSERT_EQ(stored->DataBar->Values->Count(), 2);
  EXPECT_EQ(stored->DataBar->Values->Items(0).ValueType, TCfvoType::AutoMin);
  EXPECT_EQ(stored->DataBar->Values->Items(1).ValueType, TCfvoType::AutoMax);
  EXPECT_FALSE(stored->DataBar->Values->Items(0).GreaterOrEqual);
  auto back = std::static_pointer_cast<TConditionalDataBarRule>(stored->StoredToRule(&b.Model, b));
  ASSERT_TRUE(back->Def().MinValue && back->Def().MaxValue);
  EXPECT_EQ(back->Def().MinValue->ValueType, TCfvoType::AutoMin);
  EXPECT_EQ(back->Def().MaxValue->ValueType, TCfvoType::AutoMax);
  // The automatic bounds come back to the model with empty value text, not with a formula.
  EXPECT_TRUE(back->Def().MinValue->Value.empty());
  EXPECT_TRUE(back->Def().MaxValue->Value.empty());
}

TEST(StoredConditionalFormats, IconSetKeepsAHiddenFirstThreshold) {
  TCondFmtBook b;
  auto model = IconRule(1);
  auto stored = TConditionalFormatRuleDXF::RuleToStored(*model, &b.Book, b);
  const auto& values = *stored->IconSet->Values;
  // Three stored values for two model thresholds. The first is a Percent 0 that is GreaterOrEqual,
  // ahead of 33 and 67.
  ASSERT_EQ(values.Count(), 3);
  EXPECT_EQ(values.Items(0).ValueType, TCfvoType::Percent);
  EXPECT_TRUE(values.Items(0).GreaterOrEqual);
  EXPECT_EQ(Utf8(values.Items(0).ToModel(&b.Model)->Value), "=0");
  auto back = std::static_pointer_cast<TConditionalIconSetRule>(stored->StoredToRule(&b.Model, b));
  // The hidden first threshold is dropped again, so the model sees only its own two values.
  ASSERT_EQ(back->Def().Values->Count(), 2);
  EXPECT_EQ(Utf8(back->Def().Values->Items(0).Value), "=33");
  EXPECT_EQ(Utf8(back->Def().Values->Items(1).Value), "=67");
}

TEST(StoredConditionalFormats, WhereTheXlsxWriterPutsARule) {
  TCondFmtBook b;
  // Each call builds a contains-text rule with priority 1 and converts it in the same book.
  auto text = [&](const plat::UString& t) {
    return TConditionalFormatRuleDXF::RuleToStored(*TConditionalContainsTextRule::Create(1, false, t), &b.Book, b);
  };
  auto literal = text(u"abc");
  ASSERT_EQ(literal->Formula1->Count(), 1);
  // Plain text is stored as one token of id 0x17. That is what makes it count as a literal below.
  EXPECT_EQ(literal->Formula1->GetToken(0)->GetId(), 0x17);
  EXPECT_FALSE(literal->NeedsExtension());
  // A literal text rule needs no extension and is written only where WriteInPart is asked with
  // false.
  EXPECT_TRUE(literal->WriteInPart(false));
  EXPECT_FALSE(literal->WriteInPart(true));
  auto formula = text(u"=B1");
  // Text given as a formula is stored as parsed tokens, so its first token differs from the
  // literal one and the rule needs the extension.
  EXPECT_NE(formula->Formula1->GetToken(0)->GetId(), 0x17);
  EXPECT_TRUE(formula->NeedsExtension());
  // TextRuleText keeps the "=" for a formula and returns a literal as bare text.
  EXPECT_EQ(Utf8(formula->TextRuleText(&b.Model, 0, 0, false)), "=B1");
  EXPECT_EQ(Utf8(literal->TextRuleText(&b.Model, 0, 0, false)), "abc");

  // Each case gives an icon set number, whether one custom icon is added, and whether the
  // extension is expected. Sets 18, 19 and 20 need it, 1 and 17 do not, and a custom icon forces
  // it even for set 1.
  struct IconCase {
    TCondFmtIconSet set;
    bool custom;
    bool needs;
  } cases[] = {{1, false, false}, {19, false, true}, {18, false, true}, {20, false, true}, {17, false, false},
               {1, true, true}};
  for (const auto& c : cases) {
    auto model = IconRule(c.set);
    if (c.custom) std::static_pointer_cast<TConditionalIconSetRule>(model)->Def().CustomIcons.push_back({2, 1});
    auto stored = TConditionalFormatRuleDXF::RuleToStored(*model, &b.Book, b);
    EXPECT_EQ(stored->NeedsExtension(), c.needs) << c.set << " " << c.custom;
  }

  // A data bar needs the extension even without bounds, and it is written for both values of the
  // WriteInPart flag.
  auto bar = TConditionalFormatRuleDXF::RuleToStored(*TConditionalDataBarRule::Create(1), &b.Book, b);
  EXPECT_TRUE(bar->NeedsExtension());
  EXPECT_TRUE(bar->WriteInPart(true));
  EXPECT_TRUE(bar->WriteInPart(false));
  // Once a bound reads another sheet, the rule is written only for true.
  bar->DataBar->Values->Items(1).SetFormulaText(&b.Book, u"=Sheet2!A1", false, 0, 0);
  EXPECT_TRUE(bar->WriteInPart(true));
  EXPECT_FALSE(bar->WriteInPart(false));

  auto otherSheet = TConditionalFormatRuleDXF::RuleToStored(
      *TConditionalExpressionRule::Create(1, false, u"=Sheet2!A1>1"), &b.Book, b);
  // A cross-sheet reference in the formula sets HasSheetRefs, which alone makes the extension
  // necessary.
  EXPECT_TRUE(otherSheet->HasSheetRefs);
  EXPECT_TRUE(otherSheet->NeedsExtension());
}

TEST(StoredConditionalFormats, CopyToAnotherWorkbookTakesTheFormatAndTheExtensionId) {
  TCondFmtBook source, dest;
  // The destination already has a format of its own at index 0.
  bool existed = false;
  // A fill unlike WithFormat's takes index 0 in the destination, so the copied format cannot match
  // it and must be appended at 1.
  auto other = std::make_unique<TDXFRecord>();
  other->SetFill(TDzvFillPattern::Init(), true, false, false);
  dest.DxfList.FindOrAdd(std::move(other), existed);

  auto stored = TConditionalFormatRuleDXF::RuleToStored(*WithFormat(TConditionalExpressionRule::Create(1, false, u"=A1>5")),
                                                        &source.Book, source);
  // The id is set only on the source. The check below shows that the clone takes it over and the
  // source is left empty.
  stored->ExtId = u"{00000000-0000-0000-0000-000000000001}";
  TDxfCopier copier(source.DxfList, dest.DxfList);
  TSheetInfo info;
  info.DestDxf = &copier;
  // Different external-sheet tables mark different workbooks.
  TNoReferences sourceRefs, destRefs;
  info.SourceReferences = &sourceRefs;
  info.DestReferences = &destRefs;
  // Distinct reference tables are enough to make the copy count as one between workbooks, which
  // sends the format through the copier.
  ASSERT_TRUE(info.CopiesBetweenWorkbooks());
  // No sheet or name references: the adjusters do not look at the tables.
  auto copy = stored->CloneForCopy(info);
  // The source format differs from the destination's entry 0, so it is added as the second entry.
  EXPECT_EQ(copy->DxfIndex, 1);
  EXPECT_TRUE(dest.DxfList.GetItem(1)->Equals(source.DxfList.GetItem(stored->DxfIndex)));
  EXPECT_EQ(Utf8(copy->ExtId), "{00000000-0000-0000-0000-000000000001}");
  EXPECT_TRUE(stored->ExtId.empty());
  // The formula is a new token list with the same tokens, not a shared pointer. Later edits to the
  // copy's formula therefore cannot reach the source.
  EXPECT_NE(copy->Formula1.get(), stored->Formula1.get());
  EXPECT_TRUE(copy->Formula1->SameTokens(stored->Formula1.get()));

  // Within one workbook the index stays.
  TSheetInfo same;
  // A default TSheetInfo is a copy within one workbook, so the format index is kept as it is
  // without going through any copier.
  auto local = copy->CloneForCopy(same);
  EXPECT_EQ(local->DxfIndex, 1);
}

TEST(StoredConditionalFormats, ErrorsOfFormulasAndKinds) {
  TCondFmtBook b;
  // An unfinished formula fails while being parsed during conversion.
  EXPECT_THROW(TConditionalFormatRuleDXF::RuleToStored(*TConditionalExpressionRule::Create(1, false, u"=A1>"), &b.Book, b),
               EDudoZovException);
  // A text of 256 characters is refused by a length check, with a core exception rather than a
  // parse error.
  EXPECT_THROW(TConditionalFormatRuleDXF::RuleToStored(
                   *TConditionalContainsTextRule::Create(1, false, plat::UString(256, u'x')), &b.Book, b),
               EDudoZovCoreException);
  // AllKinds shows the kinds run 0 to 17, so 18 is one past the last and must be rejected as an
  // invalid record.
  TConditionalFormatRuleDXF bad(static_cast<TConditionType>(18), false, 1, -1, u"");
  try {
    bad.StoredToRule(&b.Model, b);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(Utf8(e.Message()), "Invalid conditional format record.");
  }
  // Format index 5 lies past the DXF list of a fresh book, so looking up its format throws.
  TConditionalFormatRuleDXF pastList(TConditionType::ContainsBlanks, false, 1, 5, u"");
  EXPECT_THROW(pastList.StoredToRule(&b.Model, b), plat::Exception);
}

// A token the adjusters cannot handle.
class TUnadjustableToken final : public TBaseParsedToken {
 public:
  TTokenPtr CreateCopy() const override { return MakeToken<TUnadjustableToken>(); }
  int32_t GetId() const override { return 0x3F; }
  // The adjusters ask for the base id. Here that throws ETokenException with the token's id, which
  // the test below expects to be rethrown with the id in the message.
  int32_t GetBaseId() const override { throw ETokenException(0x3F); }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    return TFormulaValue::FromError(42);
  }
};

TEST(StoredConditionalFormats, TokenErrorsWhileAdjustingNameTheToken) {
  TCondFmtBook b;
  // No format index and an empty formula; Formula1 is set by hand below to hold only the bad
  // token.
  TConditionalFormatRuleDXF rule(TConditionType::Expression, false, 1, -1, u"");
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TUnadjustableToken>());
  rule.Formula1 = std::make_shared<TParsedTokenList>(std::move(tokens));
  TSheetInfo info;
  try {
    // Inserting a row over row 0 makes the adjuster visit every token, so it reaches the one that
    // cannot be adjusted.
    rule.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, 16383), 1, 0, 0, 0, false, info);
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    // The id is given in hex in the message, taken from the ETokenException.
    EXPECT_EQ(Utf8(e.Message()), "Bad Conditional format. Token Id: 0x3F");
  }
  // A move goes through the same adjustment and fails with the same exception type.
  EXPECT_THROW(rule.ArrangeMoveRange(TXlsCellRange::Create(0, 0, 0, 0), 3, 3, info), EDudoZovDirIvevideException);
}

TEST(StoredConditionalFormats, InsertedRowsMoveEveryFormula) {
  TCondFmtBook b;
  auto scale = TConditionalColorScaleRule::Create(1);
  auto& vc = *scale->Def().ValuesAndColors;
  // An absolute reference in a value object, to check that insertion reaches value formulas and
  // not only Formula1.
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Formula, u"=$A$5"));
  vc.Values->Add(std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::Max, u""));
  vc.Colors->Add(TExcelColor::FromArgb(0xFF000000));
  vc.Colors->Add(TExcelColor::FromArgb(0xFFFFFFFF));
  auto stored = TConditionalFormatRuleDXF::RuleToStored(*scale, &b.Book, b);
  TSheetInfo info;
  // Two rows inserted at row 2 (0-based) push $A$5 down to $A$7.
  stored->ArrangeInsertRange(TXlsCellRange::Create(2, 0, 3, 16383), 1, 0, 0, 0, false, info);
  auto back = std::static_pointer_cast<TConditionalColorScaleRule>(stored->StoredToRule(&b.Model, b));
  // Insertion moves absolute references too: row 4 (0-based) plus two rows is row 6, which shows
  // as $A$7.
  EXPECT_EQ(Utf8(back->Def().ValuesAndColors->Values->Items(0).Value), "=$A$7");
}

TEST(StoredConditionalFormats, DefinitionsCompareByStoredClassAndFields) {
  TCondFmtBook b;
  auto one = TConditionalFormatRuleDXF::RuleToStored(*IconRule(1), &b.Book, b);
  auto two = TConditionalFormatRuleDXF::RuleToStored(*IconRule(1), &b.Book, b);
  // Two icon definitions built from the same model compare equal field by field, and their hashes
  // agree.
  EXPECT_TRUE(one->IconSet->Equals(two->IconSet.get()));
  EXPECT_EQ(one->IconSet->GetHashCode(), two->IconSet->GetHashCode());
  two->IconSet->Reverse = true;
  EXPECT_FALSE(one->IconSet->Equals(two->IconSet.get()));
  auto model = std::static_pointer_cast<TConditionalIconSetRule>(IconRule(1));
  // Same values, but a stored definition never equals the model's definition class.
  EXPECT_FALSE(one->IconSet->Equals(&model->Def()));
  // Rules are equal only to themselves and ordered by priority.
  EXPECT_FALSE(one->Equals(two.get()));
  two->Priority = 5;
  // Priorities 4 and 5 order the rules, giving -1 one way and 1 the other.
  EXPECT_EQ(one->CompareTo(two.get()), -1);
  EXPECT_EQ(two->CompareTo(one.get()), 1);
  // Compared with an object that is not a rule, CompareTo returns -1.
  EXPECT_EQ(one->CompareTo(one->IconSet.get()), -1);
}

TEST(StoredConditionalFormats, ExtensionTwinGivesItsBarSettings) {
  TCondFmtBook b;
  auto main = TConditionalFormatRuleDXF::RuleToStored(*TConditionalDataBarRule::Create(1), &b.Book, b);
  auto twin = TConditionalFormatRuleDXF::RuleToStored(*TConditionalDataBarRule::Create(1), &b.Book, b);
  main->DataBar->ShowValue = false;
  twin->DataBar->AxisPosition = TDataBarAxisPosition::Middle;
  twin->DataBar->Border = true;
  twin->DataBar->MinLength = 0;
  twin->DataBar->MaxLength = 100;
  twin->DataBar->Colors->AxisColor = TExcelColor::FromArgb(0xFF112233);
  twin->DataBar->Values->Items(0).ValueType = TCfvoType::Min;
  // The main rule takes the twin's axis position, border, lengths, axis colour and bound values.
  // The twin's value list ends up empty, and main's ShowValue is not taken from the twin.
  main->CopyExtensionData(*twin);
  EXPECT_EQ(main->DataBar->AxisPosition, TDataBarAxisPosition::Middle);
  EXPECT_TRUE(main->DataBar->Border);
  EXPECT_EQ(main->DataBar->MaxLength, 100);
  EXPECT_EQ(main->DataBar->Values->Items(0).ValueType, TCfvoType::Min);
  EXPECT_EQ(twin->DataBar->Values->Count(), 0);
  EXPECT_FALSE(main->DataBar->ShowValue);
  EXPECT_TRUE(main->DataBar->Colors->AxisColor.Equal(TExcelColor::FromArgb(0xFF112233)));
}

}  // namespace conditional_formats_impl_test
}  // namespace
