/*
 * Tests table styles and conditional formats. A table style moves between three forms: the API
 * style made of numbered sections, the stored record list that keeps one DXF per distinct format,
 * and BIFF8 records read by TBiff8TableStyleReader and written back by
 * CreateBiff8TableStyleRecords. For conditional formats, the tests pin each code of
 * ValidateConditionalFormat, check that CloneRule gives an equal but separate rule for every rule
 * kind, and show which fields take part in equality. A last test covers the drawing result that
 * bundles a data bar with an icon set.
 */
#include <gtest/gtest.h>

#include "engine/core/ConditionalFormats.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"
#include "engine/core/TableStyleRecords.h"
#include "engine/core/TableStyles.h"
#include "engine/core/TestHelpers.h"

namespace dzv {
namespace {

using dzvtest::CoreErrorOf;

// A style with a bold header row and banded rows sharing one format.
std::shared_ptr<TCustomTableStyle> Banded(plat::UStringView name) {
  auto style = std::make_shared<TCustomTableStyle>();
  style->SetName(name);
  style->SetTable(true);
  // A section must be created with InitSection before GetSection gives a format to fill in.
  style->InitSection(1);
  TTableFormat& header = *style->GetSection(1)->Format;
  // Each applied part needs its Apply flag, here bold in Font.Style and a double bottom border.
  header.ApplyFont.FontStyle = true;
  header.Font.Style = 1;
  header.ApplyBorders.Bottom = true;
  header.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Double, TExcelColor::FromArgb(0xFF000000));
  for (int32_t section : {5, 6}) {
    style->InitSection(section);
    TTableFormat& band = *style->GetSection(section)->Format;
    // The arguments are pattern, foreground and background, so the bands apply the pattern and
    // foreground only.
    band.ApplyFill = TTableApplyFill::Create(true, true, false);
    band.Fill.Pattern = TDzvPatternStyle::Solid;
    band.Fill.FgColor = TExcelColor::FromArgb(0xFFDDEEFF);
    // Sections 5 and 6 get the same fill and a stripe size of 2, so their formats are equal.
    style->GetSection(section)->StripeSize = 2;
  }
  return style;
}

TEST(TableStyles, StoredAndApiFormsConvertBothWays) {
  TDXFRecordList dxfs;
  TXlsxTableStyleRecordList styles;
  styles.SetStyle(*Banded(u"Banded"), dxfs);
  ASSERT_EQ(styles.GetCount(), 1);
  const TXlsxTableStyleRecord& stored = styles.GetItem(0);
  // Three elements are stored: the header and the two bands.
  EXPECT_EQ(stored.Count(), 3);
  // The two bands have one format: one DXF for both.
  EXPECT_EQ(stored.GetElement(5)->DxfId, stored.GetElement(6)->DxfId);
  // Two DXFs are made, one for the header and one that both bands share.
  EXPECT_EQ(dxfs.Count(), 2);
  EXPECT_EQ(stored.GetElement(6)->Size, 2);

  // The style is looked up without regard to case.
  std::shared_ptr<ICustomTableStyle> back = styles.GetStyle(u"BANDED", dxfs);
  ASSERT_NE(back, nullptr);
  auto* backStyle = dynamic_cast<TCustomTableStyle*>(back.get());
  // The style read back equals a fresh one named in lower case, and it hashes alike.
  EXPECT_TRUE(backStyle->Equals(Banded(u"banded").get()));
  EXPECT_EQ(backStyle->GetHashCode(), Banded(u"banded")->GetHashCode());
  // Section 0 was never set, so it comes back null.
  EXPECT_EQ(back->GetSection(0), nullptr);
}

TEST(TableStyles, NamesIgnoreCaseAndKeepTheirPlace) {
  TDXFRecordList dxfs;
  TXlsxTableStyleRecordList styles;
  styles.SetStyle(*Banded(u"First"), dxfs);
  styles.SetStyle(*Banded(u"Second"), dxfs);
  styles.SetStyle(*Banded(u"FIRST"), dxfs);
  ASSERT_EQ(styles.GetCount(), 2);
  // Storing "FIRST" replaces the style "First" at index 0 and takes its spelling.
  EXPECT_EQ(styles.GetItem(0).Name, u"FIRST");  // replaced in place, under the new spelling
  // Renaming "Second" to "second" raises 202, a missing source raises 201, an empty name 200, and
  // a name of 256 characters 156.
  EXPECT_EQ(CoreErrorOf([&] { styles.Rename(u"Second", u"second"); }), 202);
  EXPECT_EQ(CoreErrorOf([&] { styles.Rename(u"Missing", u"Other"); }), 201);
  EXPECT_EQ(CoreErrorOf([&] { styles.Rename(u"Second", u""); }), 200);
  EXPECT_EQ(CoreErrorOf([&] { styles.Rename(u"Second", plat::UString(256, u'x')); }), 156);
  styles.Rename(u"Second", u"Third");
  EXPECT_TRUE(styles.Contains(u"third"));
  EXPECT_FALSE(styles.Contains(u"Second"));
  // Deletion ignores case and moves later styles down; deleting the same style again raises 201.
  styles.Delete(u"first");
  EXPECT_EQ(styles.GetItem(0).Name, u"Third");
  EXPECT_EQ(CoreErrorOf([&] { styles.Delete(u"first"); }), 201);
  // Section 28 raises 5 in InitSection.
  EXPECT_EQ(CoreErrorOf([] { TCustomTableStyle().InitSection(28); }), 5);

  TXlsxTableStyleRecord read;
  // The arguments are element type, DXF index and stripe size.
  read.SetElement(3, 0, 1);
  read.SetElement(3, 1, 1);   // a repeated type keeps the first
  read.SetElement(28, 0, 1);  // past the last type
  read.SetElement(4, -1, 1);  // no format
  EXPECT_EQ(read.Count(), 1);
  // Only the first type-3 element is kept, with DXF 0.
  EXPECT_EQ(read.GetElement(3)->DxfId, 0);
}

// The three BIFF8 table style records, laid out by hand as the file format
// has them: a future record header (id, flags, 8 reserved bytes), then
// TABLESTYLES (count, the lengths of the two default names, their UTF-16
// characters), TABLESTYLE (flags: 2 pivot, 4 table; element count, name
// length, name) and TABLESTYLEELEMENT (type, stripe size, format index).
plat::TBytes Biff8StyleRecord(int32_t id, std::initializer_list<uint32_t> words, std::u16string_view text) {
  // The header holds the id in two bytes, followed by ten zero bytes.
  plat::TBytes body{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (const uint32_t w : words) {
    // A word, or a double word when flagged by bit 31.
    const bool dword = (w & 0x80000000u) != 0;
    // The flag bit is cleared before the value is written, low byte first.
    const uint32_t v = w & 0x7FFFFFFFu;
    body.push_back(static_cast<uint8_t>(v));
    body.push_back(static_cast<uint8_t>(v >> 8));
    if (dword) {
      body.push_back(static_cast<uint8_t>(v >> 16));
      body.push_back(static_cast<uint8_t>(v >> 24));
    }
  }
  for (const char16_t c : text) {
    body.push_back(static_cast<uint8_t>(c));
    body.push_back(static_cast<uint8_t>(c >> 8));
  }
  return body;
}

TEST(TableStyles, Biff8RecordsReadIntoTheListAndAreWrittenFromIt) {
  // D marks a value written as a double word.
  constexpr uint32_t D = 0x80000000u;
  const std::vector<std::pair<int32_t, plat::TBytes>> records = {
      {0x088E, Biff8StyleRecord(0x088E, {D | 1, 17, 17}, u"TableStyleMedium9PivotStyleLight16")},
      {0x088F, Biff8StyleRecord(0x088F, {4, D | 2, 4}, u"Mine")},
      {0x0890, Biff8StyleRecord(0x0890, {D | 1, D | 1, D | 0}, u"")},
      {0x0890, Biff8StyleRecord(0x0890, {D | 5, D | 2, D | 1}, u"")},
  };
  TXlsxTableStyleRecordList styles;
  TBiff8TableStyleReader reader(styles);
  for (const auto& [id, body] : records) reader.Read(id, body);
  // A style named like an earlier one goes with its elements; records cut
  // short are passed over.
  reader.Read(0x088F, Biff8StyleRecord(0x088F, {6, D | 1, 4}, u"MINE"));
  reader.Read(0x0890, Biff8StyleRecord(0x0890, {D | 0, D | 1, D | 0}, u""));
  // Bodies too short to hold their fields leave the list unchanged.
  reader.Read(0x088F, plat::TBytes{0x8F, 0x08, 0, 0});
  reader.Read(0x0890, plat::TBytes{0x90, 0x08});
  // The 17-character lengths split the joined text into the two default names.
  EXPECT_EQ(u"TableStyleMedium9", styles.DefaultTableStyle);
  EXPECT_EQ(u"PivotStyleLight16", styles.DefaultPivotStyle);
  ASSERT_EQ(1, styles.GetCount());
  const TXlsxTableStyleRecord& mine = styles.GetItem(0);
  EXPECT_EQ(u"Mine", mine.Name);
  EXPECT_TRUE(mine.Table);
  EXPECT_FALSE(mine.Pivot);
  EXPECT_EQ(2, mine.Count());
  EXPECT_EQ(nullptr, mine.GetElement(0));
  EXPECT_EQ(0, mine.GetElement(1)->DxfId);
  EXPECT_EQ(2, mine.GetElement(5)->Size);
  EXPECT_EQ(1, mine.GetElement(5)->DxfId);

  // Writing the list back must reproduce the four records read, id for id and byte for byte.
  TTableStyleRecordList written;
  CreateBiff8TableStyleRecords(styles, written);
  ASSERT_EQ(static_cast<int32_t>(records.size()), written.Count());
  for (int32_t i = 0; i < written.Count(); ++i) {
    const auto* record = dynamic_cast<const TxBaseRecord*>(written.GetItem(i));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(records[static_cast<size_t>(i)].first, record->Id);
    EXPECT_EQ(records[static_cast<size_t>(i)].second, record->Data) << i;
  }
  TTableStyleRecordList none;
  // An empty list writes no records at all, not even TABLESTYLES.
  CreateBiff8TableStyleRecords(TXlsxTableStyleRecordList(), none);
  EXPECT_EQ(0, none.Count());
}

TEST(TableStyles, FlagRecordsAndFormats) {
  TTableApplyFont none, strike, style;
  strike.StrikeOut = true;
  style.FontStyle = true;
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_FALSE(strike.IsEmpty());
  EXPECT_FALSE(strike == style);
  TTableApplyBorders first, last;
  first.Left = true;
  last.Horizontal = true;
  // Left and Horizontal sit at different places in the field order, so their hashes differ.
  EXPECT_NE(first.GetHashCode(), last.GetHashCode());
  TTableApplyBorders vertical, horizontal;
  vertical.Vertical = true;
  horizontal.Horizontal = true;
  EXPECT_FALSE(vertical == horizontal);
  const TTableApplyFill fill = TTableApplyFill::Create(true, false, true);
  EXPECT_TRUE(fill.Pattern && !fill.FgColor && fill.BgColor);
  EXPECT_EQ(TTableApplyFill().GetHashCode(), TTableApplyFill().GetHashCode());
  // Each flag as 0 or 1, combined in field order.
  EXPECT_EQ(strike.GetHashCode(), HashCombineInts({0, 0, 1, 0}));
  EXPECT_EQ(last.GetHashCode(), HashCombineInts({0, 0, 0, 0, 0, 1}));

  // Fills are always compared, whatever the fill flags.
  TTableFormat a, b;
  b.Fill.Pattern = TDzvPatternStyle::Solid;
  EXPECT_FALSE(a.Equals(&b));
  // Only the style word counts when strike-through is applied.
  TTableFormat s1, s2;
  s1.ApplyFont.StrikeOut = s2.ApplyFont.StrikeOut = true;
  s1.Font.Style = 4;
  EXPECT_FALSE(s1.Equals(&s2));
  s2.Font.Style = 4;
  EXPECT_TRUE(s1.Equals(&s2));
}

// A greater-than-5 rule whose fill applies pattern and background with a solid pattern; the
// priority defaults to 1.
std::shared_ptr<TConditionalCellIsRule> GreaterThanFive(int32_t priority = 1) {
  auto rule = TConditionalCellIsRule::Create(priority, false, TCellIsOperator::GreaterThan, u"=5", u"");
  rule->Def().ApplyFill = TCondFmtApplyFill::Create(true, false, true);
  rule->Def().Fill.Pattern = TDzvPatternStyle::Solid;
  return rule;
}

TConditionalFormat FormatWith(std::shared_ptr<TConditionalFormatRule> rule, TXlsCellRange range) {
  TConditionalFormat f;
  // The last argument is passed as false for every format built here.
  SetConditionalFormat(f, {range}, {std::move(rule)}, false);
  return f;
}

TEST(ConditionalFormats, ValidationGivesEveryCode) {
  const TXlsCellRange ok = TXlsCellRange::Create(1, 1, 10, 3);
  auto scale = [](int values, int colors) {
    auto rule = TConditionalColorScaleRule::Create(1);
    for (int i = 0; i < values; ++i)
      rule->Def().ValuesAndColors->Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Min, u""));
    for (int i = 0; i < colors; ++i) rule->Def().ValuesAndColors->Colors->Add(TExcelColor::FromArgb(0xFF0000FF));
    return rule;
  };
  auto icons = [](TCondFmtIconSet set, int values) {
    auto rule = TConditionalIconSetRule::Create(1);
    rule->Def().IconSet = set;
    for (int i = 0; i < values; ++i)
      rule->Def().Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Percent, u"33"));
    return rule;
  };
  TConditionalFormat noRanges;
  noRanges.Rules = {icons(0, 0)};
  // Code 1, for missing ranges, is found before any rule is checked.
  EXPECT_EQ(ValidateConditionalFormat(noRanges), 1);  // even with an invalid rule
  TConditionalFormat noRules;
  noRules.Ranges = {ok};
  EXPECT_EQ(ValidateConditionalFormat(noRules), 2);
  // Ranges take first row, first column, last row and last column; row or column 0 and values past
  // DzvConsts' limits are rejected, and the limits themselves pass.
  const int32_t maxRow = DzvConsts::MaxRowCount(), maxCol = DzvConsts::MaxColumnCount();
  const struct {
    TXlsCellRange Range;
    int32_t Code;
  } ranges[] = {
      {TXlsCellRange::Create(0, 1, 5, 1), 3},          {TXlsCellRange::Create(1, 1, maxRow + 1, 1), 4},
      {TXlsCellRange::Create(5, 1, 4, 1), 5},          {TXlsCellRange::Create(1, 0, 5, 1), 6},
      {TXlsCellRange::Create(1, 1, 5, maxCol + 1), 7}, {TXlsCellRange::Create(1, 3, 5, 2), 8},
      {TXlsCellRange::Create(1, 1, maxRow, maxCol), 0},
  };
  for (const auto& c : ranges) EXPECT_EQ(ValidateConditionalFormat(FormatWith(GreaterThanFive(), c.Range)), c.Code);
  // Called on the base class, priority 0 gives 9, yet the same priority passes through
  // ValidateConditionalFormat.
  EXPECT_EQ(TConditionalExpressionRule::Create(0, false, u"=A1")->TConditionalFormatRule::Validate(), 9);
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(GreaterThanFive(0), ok)), 0);  // priority 0 passes
  // Icon set 4 accepts 2 values but gives 10 for 3; set 0 gives 11.
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(icons(4, 2), ok)), 0);
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(icons(4, 3), ok)), 10);
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(icons(0, 2), ok)), 11);
  // A scale with one value and one colour gives 12, and 2 values with 3 colours give 13; 3 with 3
  // pass.
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(scale(1, 1), ok)), 12);
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(scale(2, 3), ok)), 13);
  EXPECT_EQ(ValidateConditionalFormat(FormatWith(scale(3, 3), ok)), 0);
  // 13 is the highest conditional format code; 14 is not one.
  EXPECT_TRUE(IsCondFmtError(13));
  EXPECT_FALSE(IsCondFmtError(14));
}

TEST(ConditionalFormats, ClonesEqualTheirSourceAndShareNothing) {
  std::vector<std::shared_ptr<TConditionalFormatRule>> rules = {
      GreaterThanFive(),
      TConditionalExpressionRule::Create(2, true, u"=A1>B1"),
      TConditionalTopNRule::Create(3, false, 10, true, false),
      TConditionalAboveAverageRule::Create(4, false, true, false, 2),
      TConditionalTimePeriodRule::Create(5, false, TTimePeriod::LastWeek),
      TConditionalContainsTextRule::Create(6, false, u"abc"),
      TConditionalNotContainsTextRule::Create(7, false, u"abc"),
      TConditionalBeginsWithTextRule::Create(8, false, u"="),
      TConditionalEndsWithTextRule::Create(9, false, u"z"),
      TConditionalUniqueValuesRule::Create(10, false),
      TConditionalDuplicateValuesRule::Create(11, false),
      TConditionalContainsBlanksRule::Create(12, false),
      TConditionalNotContainsBlanksRule::Create(13, false),
      TConditionalContainsErrorsRule::Create(14, false),
      TConditionalNotContainsErrorsRule::Create(15, false),
  };
  auto bar = TConditionalDataBarRule::Create(16, u"=TRUE");
  bar->Def().MinValue = std::make_unique<TConditionalFormatValueObject>(false, TCfvoType::AutoMin, u"");
  rules.push_back(bar);
  auto icons = TConditionalIconSetRule::Create(17);
  icons->Def().IconSet = 4;
  icons->Def().Values->Add(std::make_unique<TConditionalFormatValueObject>(true, TCfvoType::Percent, u"50"));
  rules.push_back(icons);
  auto scale = TConditionalColorScaleRule::Create(18);
  scale->Def().ValuesAndColors->Colors->Add(TExcelColor::FromArgb(0xFF00FF00));
  rules.push_back(scale);
  // One rule of each of the 18 kinds, each with its own priority.
  ASSERT_EQ(rules.size(), 18u);
  for (size_t i = 0; i < rules.size(); ++i) {
    std::shared_ptr<TConditionalFormatRule> copy = rules[i]->CloneRule();
    EXPECT_EQ(static_cast<int32_t>(copy->Kind), static_cast<int32_t>(rules[i]->Kind)) << i;
    EXPECT_TRUE(copy->Equals(rules[i].get())) << i;
    EXPECT_NE(copy->GetHashCode(), rules[i]->GetHashCode()) << i;  // rules hash by identity
    // A copy equals only its own source, so different kinds and settings never compare equal.
    for (size_t j = 0; j < rules.size(); ++j)
      if (j != i) {
        EXPECT_FALSE(copy->Equals(rules[j].get())) << i << " " << j;
      }
  }
  // Changing the copy's definition leaves the source alone.
  auto original = GreaterThanFive();
  // Editing the copy's fill, or its icon value, must leave the source as it was.
  auto copy = std::static_pointer_cast<TConditionalCellIsRule>(original->CloneRule());
  copy->Def().Fill.Pattern = TDzvPatternStyle::DarkGrid;
  EXPECT_EQ(original->Def().Fill.Pattern, TDzvPatternStyle::Solid);
  auto iconCopy = std::static_pointer_cast<TConditionalIconSetRule>(icons->CloneRule());
  iconCopy->Def().Values->Items(0).Value = u"60";
  EXPECT_EQ(icons->Def().Values->Items(0).Value, u"50");
  // Formulas compare ignoring case.
  EXPECT_TRUE(TConditionalExpressionRule::Create(1, false, u"=a1>0")
                  ->Equals(TConditionalExpressionRule::Create(1, false, u"=A1>0").get()));
}

TEST(ConditionalFormats, DefinitionEqualityFollowsItsFlags) {
  auto a = TConditionalDataBarRule::Create(1);
  auto b = TConditionalDataBarRule::Create(1);
  b->Def().Direction = TDataBarDirection::RightToLeft;
  b->Def().Colors->FillColor = TExcelColor::FromArgb(0xFF123456);
  // Direction and fill colour play no part in data bar equality, while MaxLength does.
  EXPECT_TRUE(a->Equals(b.get()));
  b->Def().MaxLength = 90;
  EXPECT_FALSE(a->Equals(b.get()));

  auto i1 = TConditionalIconSetRule::Create(1);
  auto i2 = TConditionalIconSetRule::Create(1);
  // Custom icons are not compared.
  i2->Def().CustomIcons.push_back({3, 1});
  EXPECT_TRUE(i1->Equals(i2.get()));

  TConditionalFormatDefStandard s1, s2;
  s1.ApplyFont.Color = s2.ApplyFont.Color = true;
  s1.Font.Size20 = 200;  // not flagged: no part of equality
  EXPECT_TRUE(s1.Equals(&s2));
  EXPECT_EQ(s1.GetHashCode(), s2.GetHashCode());
  // A flagged font colour does count.
  s1.Font.Color = TExcelColor::FromArgb(0xFFFF0000);
  EXPECT_FALSE(s1.Equals(&s2));
}

TEST(ConditionalFormats, DrawingResultHoldsItsRecords) {
  TDrawingConditionalFormatDataBar bar;
  bar.HasBar = true;
  bar.FillColor = TUIColor::FromArgb(0xFF638EC6);
  TDrawingConditionalFormatIconSet icon;
  icon.HasIcon = true;
  icon.IconSet = 4;
  icon.IconIndex = 2;
  // Create bundles the bar and the icon; SetIconSet replaces only the icon part.
  auto drawing = TDrawingConditionalFormat::Create(bar, icon);
  EXPECT_TRUE(drawing->GetDataBar().HasBar);
  EXPECT_EQ(drawing->GetIconSet().IconIndex, 2);
  drawing->SetIconSet(TDrawingConditionalFormatIconSet());
  EXPECT_FALSE(drawing->GetIconSet().HasIcon);
  // IconCount gives 5 for set 20 and 0 for 21.
  EXPECT_EQ(IconCount(20), 5);
  EXPECT_EQ(IconCount(21), 0);
}

}  // namespace
}  // namespace dzv
