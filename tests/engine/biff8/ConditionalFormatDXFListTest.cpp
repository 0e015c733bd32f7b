// The sheet's conditional format blocks: priority renumbering, the walk of
// matching rules, the spatial index and its quadrant cache, the statistics a
// block gathers, and the blocks following row and range operations.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/biff8/CondFmtTestSupport.h"
#include "engine/biff8/ConditionalFormatDXFList.h"
#include "engine/core/ConditionalFormats.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// A workbook that counts what statistics it is asked for.
class TCountingBook final : public TRecordTestWorkbook {
 public:
  // Each counter rises once per call to the matching override. The tests compare them with
  // expected counts to show when statistics are gathered and how often the calculation caches are
  // reset.
  int Collected = 0, Stats = 0, Resets = 0;
  void CollectRangeValues(int32_t sheet, const TXlsCellRange& range, std::vector<double>* values,
                          std::unordered_set<uint64_t>* duplicates, double& sum, int32_t& count) override {
    ++Collected;
    // Counts the call and then hands it to the base workbook, so the rules still see the real cell
    // values.
    TRecordTestWorkbook::CollectRangeValues(sheet, range, values, duplicates, sum, count);
  }
  void GetRangeValueStats(int32_t sheet, const TXlsCellRange& range, double& minimum, double& sum, int32_t& count,
                          double& maximum) override {
    ++Stats;
    TRecordTestWorkbook::GetRangeValueStats(sheet, range, minimum, sum, count, maximum);
  }
  // Only counts the call and does not call the base, so nothing else happens on a reset.
  void ResetCalcCaches() override { ++Resets; }
};

// Column A of sheet 1 holds 1 to 10, so 0-based row r holds r + 1. For example, row 2 reads 3 and
// row 9 reads 10, which is how the tests below pick rows.
struct TRuleSheet {
  TCondFmtBook Globals;
  TCountingBook Book;
  TConditionalFormatDXFList List;

  TRuleSheet() {
    // Book.Set takes a 1-based row and column here, so this fills A1:A10.
    for (int32_t r = 0; r < 10; ++r) Book.Set(1, r + 1, 1, TCellValue::FromNumber(r + 1));
  }
  // A format setting one part: a fill colour (palette index) or bold.
  int32_t Fill(int32_t index) {
    auto d = std::make_unique<TDXFRecord>();
    TDzvFillPattern fill = TDzvFillPattern::Init();
    fill.Pattern = TDzvPatternStyle::Solid;
    // The colour of a solid differential fill is its background.
    fill.BgColor = TExcelColor::FromIndex(index);
    // Returns the index the new format gets in the shared differential list, which the rules then
    // refer to.
    d->SetFill(fill, true, false, true);
    return Globals.DxfList.Add(std::move(d));
  }
  int32_t Bold() {
    auto d = std::make_unique<TDXFRecord>();
    // EnsureFont comes before the font is written. The mask names both bold and italic while the
    // style sets only bold.
    d->EnsureFont();
    d->Font.Style = FsBold;
    d->ApplyFont.StyleMask = FsBold | FsItalic;
    return Globals.DxfList.Add(std::move(d));
  }
  std::unique_ptr<TConditionalFormatRuleDXF> Expression(const char16_t* text, int32_t priority, int32_t dxf,
                                                        bool stop = false) {
    // The rule's formula is read relative to each cell: on row 7, =A1>5 reads A7's value of 7 and
    // matches.
    return TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::Expression, stop, priority, dxf, u"", &Book,
                                                         false, 0, 0, text);
  }
  std::optional<TDzvFormat> Format(int32_t row, int32_t col) {
    std::optional<TDzvFormat> format;
    std::shared_ptr<TDrawingConditionalFormat> drawing;
    TCondFmtContext context;
    // GetCellFormat takes the column before the row. It starts from an empty base format and a
    // fresh context, and the drawing result is dropped here.
    List.GetCellFormat(&Book, Globals, format, drawing, col, row, TDzvFormat::InitEmpty(), context);
    return format;
  }
  int32_t FillIndex(int32_t row, int32_t col) {
    auto f = Format(row, col);
    // A solid differential fill stores its colour as the background, but the resulting cell format
    // carries it as the foreground. 0 therefore stands for no indexed fill or no format at all.
    if (!f || f->FillPattern.FgColor.ColorType != TColorType::Indexed) return 0;
    return f->FillPattern.FgColor.GetIndex();
  }
};

}  // namespace

TEST(ConditionalFormatBlocks, PrioritiesRenumberStably) {
  TRuleSheet s;
  TCondFmtRuleArray first;
  first.push_back(s.Expression(u"=TRUE", 0, -1));
  first.push_back(s.Expression(u"=TRUE", 5, -1));
  TCondFmtRuleArray second;
  second.push_back(s.Expression(u"=TRUE", 0, -1));
  second.push_back(s.Expression(u"=TRUE", 5, -1));
  s.List.AddBlock(false, std::move(first), Ranges({kA1A10}));
  s.List.AddBlock(false, std::move(second), Ranges({kA1A10}));
  s.List.RenumberPriorities();
  // Gathering order: 0, 5, 0, 5; sorted stably: 0 (a), 0 (c), 5 (b), 5 (d).
  EXPECT_EQ(s.List.GetItem(0).Rules[0]->Priority, 1);
  // The two priority-0 rules become 1 and 2 in block order, and the two priority-5 rules become 5
  // and 6, so ties keep the order in which the blocks were gathered.
  EXPECT_EQ(s.List.GetItem(1).Rules[0]->Priority, 2);
  EXPECT_EQ(s.List.GetItem(0).Rules[1]->Priority, 5);
  EXPECT_EQ(s.List.GetItem(1).Rules[1]->Priority, 6);
  // Only when blocks were added since.
  s.List.GetItem(0).Rules[0]->Priority = 40;
  s.List.RenumberPriorities();
  // The value 40 survives, so the second renumbering, with no block added in between, changed
  // nothing.
  EXPECT_EQ(s.List.GetItem(0).Rules[0]->Priority, 40);
}

TEST(ConditionalFormatBlocks, NoBlocksGiveNothingWithoutBuildingAnIndex) {
  TRuleSheet s;
  EXPECT_FALSE(s.Format(0, 0).has_value());
  // The list stays dirty and no cache reset is counted, so an empty list answers without building
  // its index.
  EXPECT_TRUE(s.List.IsDirty());
  EXPECT_EQ(s.Book.Resets, 0);
}

TEST(ConditionalFormatBlocks, StopIfTrueEndsTheWalkAndTheLowerNumberWins) {
  TRuleSheet s;
  TCondFmtRuleArray rules;
  // Block 1 has a stop-if-true rule, fill 3 at priority 2 for values above 5, and bold at priority
  // 3 for every cell.
  rules.push_back(s.Expression(u"=A1>5", 2, s.Fill(3), true));
  rules.push_back(s.Expression(u"=TRUE", 3, s.Bold()));
  s.List.AddBlock(false, std::move(rules), Ranges({kA1A10}));
  // A second block over the same cells whose fill loses to priority 2 and
  // whose rule 1 wins over it.
  s.List.AddBlock(false, One(s.Expression(u"=A1>8", 1, s.Fill(5))), Ranges({kA1A10}));
  s.List.AddBlock(false, One(s.Expression(u"=TRUE", 4, s.Fill(6))), Ranges({kA1A10}));
  // Row 3 (value 3): only the bold rule and the fill 6 rule match.
  auto f = s.Format(2, 0);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->Font.Style & FsBold, FsBold);
  EXPECT_EQ(s.FillIndex(2, 0), 6);
  // Row 7 (value 7): the stop-if-true rule ends the walk: no bold, its fill.
  f = s.Format(6, 0);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->Font.Style & FsBold, 0);
  // Value 7 fails the priority-1 test (>8), so the priority-2 stop rule is the first match. Its
  // fill 3 applies, and neither bold (3) nor fill 6 (4) is reached.
  EXPECT_EQ(s.FillIndex(6, 0), 3);
  // Row 10 (value 10): priority 1 wins over the stop-if-true rule's fill.
  EXPECT_EQ(s.FillIndex(9, 0), 5);
  // Outside the ranges nothing applies.
  EXPECT_FALSE(s.Format(10, 0).has_value());
  EXPECT_FALSE(s.Format(0, 1).has_value());
  // Six lookups led to a single ResetCalcCaches call.
  EXPECT_EQ(s.Book.Resets, 1);
}

TEST(ConditionalFormatBlocks, StatisticsAreGatheredOnlyAsTheRulesNeedAndAgainWhenValuesChange) {
  TRuleSheet s;
  // A top-N rule whose last argument is 2: with values 1 to 10, only 10 and 9 (rows 9 and 8) get
  // fill 3.
  s.List.AddBlock(false, One(TConditionalFormatRuleDXF::CreateTopN(false, 1, s.Fill(3), u"", false, false, 2)),
                  Ranges({kA1A10}));
  EXPECT_EQ(s.FillIndex(9, 0), 3);
  EXPECT_EQ(s.FillIndex(8, 0), 3);
  EXPECT_EQ(s.FillIndex(7, 0), 0);
  // Ranking needs the value list, gathered once for the block. The minimum and maximum statistics
  // call is not used.
  EXPECT_EQ(s.Book.Collected, 1);
  EXPECT_EQ(s.Book.Stats, 0);
  // Same values: nothing gathered again.
  s.FillIndex(0, 0);
  EXPECT_EQ(s.Book.Collected, 1);
  s.Book.Set(1, 1, 1, TCellValue::FromNumber(100));
  // MarkValuesChanged is what leads to the second gathering counted below.
  s.List.MarkValuesChanged();
  EXPECT_EQ(s.FillIndex(0, 0), 3);
  // A1 now holds 100, so the top two are 100 and 10. Row 8 (value 9) drops out and row 0 enters.
  EXPECT_EQ(s.FillIndex(8, 0), 0);
  EXPECT_EQ(s.Book.Collected, 2);

  // Minimum and maximum alone come without a value list; single-cell rules need nothing.
  TRuleSheet t;
  auto bar = std::make_unique<TConditionalFormatDefDataBarDXF>();
  bar->Values->Add(std::make_unique<TConditionalFormatValueObjectDXF>(false, false, nullptr, TCfvoType::Min));
  bar->Values->Add(std::make_unique<TConditionalFormatValueObjectDXF>(false, false, nullptr, TCfvoType::Max));
  t.List.AddBlock(false,
                  One(TConditionalFormatRuleDXF::CreateDataBar(false, 1, u"", std::move(bar), &t.Book, false, 0, 0, u"")),
                  Ranges({kA1A10}));
  // TExcelRange::Create takes first row, last row, first column, last column, so this second block
  // covers F1 alone.
  t.List.AddBlock(false, One(t.Expression(u"=TRUE", 2, t.Fill(4))), Ranges({TExcelRange::Create(0, 0, 5, 5)}));
  std::optional<TDzvFormat> format;
  std::shared_ptr<TDrawingConditionalFormat> drawing;
  // Asks for A10 (column 0, row 9). The data bar comes back through the drawing result, not the
  // format.
  t.List.GetCellFormat(&t.Book, t.Globals, format, drawing, 0, 9, TDzvFormat::InitEmpty(), TCondFmtContext());
  ASSERT_NE(drawing, nullptr);
  EXPECT_TRUE(drawing->GetDataBar().HasBar);
  // A bar with only Min and Max value objects used the one statistics call and never collected the
  // value list.
  EXPECT_EQ(t.Book.Stats, 1);
  EXPECT_EQ(t.Book.Collected, 0);
}

TEST(ConditionalFormatBlocks, DeletingTheOnlyRowsOfABlockRemovesIt) {
  TRuleSheet s;
  s.List.AddBlock(false, One(s.Expression(u"=TRUE", 1, s.Fill(3))), Ranges({TExcelRange::Create(4, 5, 0, 2)}));
  s.List.AddBlock(false, One(s.Expression(u"=TRUE", 2, s.Fill(4))), Ranges({kA1A10}));
  const TXlsCellRange rows = TXlsCellRange::Create(4, 0, 5, DzvConsts::MaxColumn());
  // Rows 4 to 5 are removed across all columns. The first block lived only there and goes. A1:A10
  // loses two rows and becomes rows 0 to 7.
  s.List.DeleteRange(rows, 1, TSheetInfo(), 0);
  ASSERT_EQ(s.List.GetCount(), 1);
  EXPECT_EQ(s.List.GetItem(0).Ranges.Items(0), TExcelRange::Create(0, 7, 0, 0));
  // Bounds is updated together with the range list.
  EXPECT_EQ(s.List.GetItem(0).Bounds, TExcelRange::Create(0, 7, 0, 0));
  // Inserted rows move and widen.
  s.List.InsertAndCopyRange(TXlsCellRange::Create(2, 0, 3, DzvConsts::MaxColumn()), 2, TSheetInfo(), 2, 0, 0, 1, 0);
  // The two rows added at rows 2 to 3 fall inside the block, which stretches back to rows 0 to 9.
  EXPECT_EQ(s.List.GetItem(0).Ranges.Ranges(), std::vector<TExcelRange>{TExcelRange::Create(0, 9, 0, 0)});
}

TEST(ConditionalFormatBlocks, CopiedRowsRightBelowABlockWidenIt) {
  TRuleSheet s;
  s.List.AddBlock(false, One(s.Expression(u"=TRUE", 1, s.Fill(3))), Ranges({TExcelRange::Create(0, 4, 0, 0)}));
  // Row 5 inserted three times below itself, with its formats.
  s.List.InsertAndCopyRange(TXlsCellRange::Create(4, 0, 4, DzvConsts::MaxColumn()), 5, TSheetInfo(), 2, 0, 0, 3, 0);
  EXPECT_EQ(s.List.GetItem(0).Ranges.Ranges(), std::vector<TExcelRange>{TExcelRange::Create(0, 7, 0, 0)});
  EXPECT_EQ(s.List.GetItem(0).Bounds, TExcelRange::Create(0, 7, 0, 0));
  EXPECT_EQ(s.FillIndex(7, 0), 3);
  EXPECT_EQ(s.FillIndex(8, 0), 0);
}

TEST(ConditionalFormatBlocks, CopiedRowsGetABlockOfTheirOwnOnlyForStatisticsRules) {
  TRuleSheet s;
  s.List.AddBlock(false, One(TConditionalFormatRuleDXF::CreateTopN(false, 1, s.Fill(3), u"", false, false, 2)),
                  Ranges({kA1A10}));
  TCondFmtRuleArray cellIs;
  cellIs.push_back(TConditionalFormatRuleDXF::CreateWithFormulas(TConditionType::CellIs, false, 2, s.Fill(4), u"",
                                                                 &s.Book, false, 0, 0, u"=5", u"",
                                                                 TCellIsOperator::GreaterThan));
  s.List.AddBlock(false, std::move(cellIs), Ranges({TExcelRange::Create(0, 9, 1, 1)}));
  // Rows 1 to 10 copied to rows 21 to 30.
  const TXlsCellRange source = TXlsCellRange::Create(0, 0, 9, DzvConsts::MaxColumn());
  // Copies rows 0 to 9 to rows 20 to 29.
  s.List.InsertAndCopyRange(source, 20, TSheetInfo(), 0, 0, 1, 1, 0);
  // The top-N block is duplicated, while the cell-is block only gains a range, so there are three
  // blocks.
  ASSERT_EQ(s.List.GetCount(), 3);
  // The copy of the top 10 comes in front, with only the copied range.
  EXPECT_EQ(s.List.GetItem(0).Rules[0]->Kind, TConditionType::TopN);
  EXPECT_EQ(s.List.GetItem(0).Ranges.Ranges(), std::vector<TExcelRange>{TExcelRange::Create(20, 29, 0, 0)});
  // The original top-N block keeps only A1:A10, so each block ranks its own range.
  EXPECT_EQ(s.List.GetItem(1).Ranges.Ranges(), std::vector<TExcelRange>{kA1A10});
  // The cell-is block widens instead.
  const TConditionalFormatDXF& widened = s.List.GetItem(2);
  EXPECT_EQ(widened.Ranges.Count(), 2);
  // The cell-is block now holds B1:B10 and B21:B30, with bounds over rows 0 to 29.
  EXPECT_EQ(widened.Bounds, TExcelRange::Create(0, 29, 1, 1));
  // The copies are ranked among themselves.
  for (int32_t r = 0; r < 10; ++r) s.Book.Set(1, r + 21, 1, TCellValue::FromNumber(100 + r));
  EXPECT_EQ(s.FillIndex(29, 0), 3);
  EXPECT_EQ(s.FillIndex(27, 0), 0);
  // A10's value of 10 is still in the original block's top two, so the larger copied values do not
  // rank against it.
  EXPECT_EQ(s.FillIndex(9, 0), 3);
}

TEST(ConditionalFormatBlocks, ExtensionRulesMergeIntoTheirRegisteredTwins) {
  TRuleSheet s;
  const auto dataBar = [&](const char16_t* id, bool gradient) {
    auto def = std::make_unique<TConditionalFormatDefDataBarDXF>();
    def->Gradient = gradient;
    def->AxisPosition = gradient ? TDataBarAxisPosition::None : TDataBarAxisPosition::Middle;
    return TConditionalFormatRuleDXF::CreateDataBar(false, 1, id, std::move(def), &s.Book, false, 0, 0, u"");
  };
  TCondFmtRuleArray main;
  main.push_back(dataBar(u"{A}", true));
  main.push_back(dataBar(u"{B}", true));
  // Registering the ids lets later extension rules find these rules by id.
  s.List.RegisterRuleIds(main);
  s.List.AddBlock(false, std::move(main), Ranges({kA1A10}));
  TCondFmtRuleArray ext;
  ext.push_back(dataBar(u"{B}", false));
  ext.push_back(dataBar(u"{A}", false));
  // The extension rules arrive in the other order, yet each one reaches its twin by id. The merge
  // adds no block.
  s.List.MergeExtensionRules(false, std::move(ext), Ranges({kA1A10}));
  ASSERT_EQ(s.List.GetCount(), 1);
  for (const auto& rule : s.List.GetItem(0).Rules) {
    EXPECT_FALSE(rule->DataBar->Gradient);
    EXPECT_EQ(rule->DataBar->AxisPosition, TDataBarAxisPosition::Middle);
  }
  TCondFmtRuleArray mixed;
  mixed.push_back(dataBar(u"{A}", true));
  mixed.push_back(dataBar(u"", true));
  mixed.push_back(dataBar(u"{C}", true));
  // {A} merges into its twin. The rule with an empty id and the unregistered {C} form a new pivot
  // block of two rules.
  s.List.MergeExtensionRules(true, std::move(mixed), Ranges({kA1A10}));
  ASSERT_EQ(s.List.GetCount(), 2);
  EXPECT_EQ(s.List.GetItem(1).Rules.size(), 2u);
  EXPECT_TRUE(s.List.GetItem(1).Pivot);
  EXPECT_TRUE(s.List.HasExtensionRules());
}

TEST(ConditionalFormatBlocks, CopyIntoItselfAndBadIndexesRaise) {
  TRuleSheet s;
  s.List.AddBlock(false, One(s.Expression(u"=TRUE", 1, -1)), Ranges({kA1A10}));
  try {
    // Copying a list into itself raises with MessageId 0.
    s.List.CopyObjectsFrom(s.List, TSheetInfo());
    ADD_FAILURE();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(e.MessageId, 0);
  }
  // With one block, index 1 is out of range and raises rather than returning an item.
  EXPECT_THROW(s.List.GetItem(1), plat::ERangeError);
  TConditionalFormatDXFList other;
  other.CopyObjectsFrom(s.List, TSheetInfo());
  ASSERT_EQ(other.GetCount(), 1);
  // The copy owns distinct rule objects.
  EXPECT_NE(other.GetItem(0).Rules[0].get(), s.List.GetItem(0).Rules[0].get());
  // A definition the API's check refuses adds nothing.
  TConditionalFormat empty;
  EXPECT_THROW(TConditionalFormatDXF::CreateFromDefinition(&s.Book, s.Globals, empty), EDudoZovException);
}

TEST(ConditionalFormatBlocks, DefinitionsGoThroughTheModelAndBack) {
  TRuleSheet s;
  TConditionalFormat def;
  def.Ranges = {TXlsCellRange::Create(1, 1, 10, 1), TXlsCellRange::Create(1, 3, 10, 3)};
  def.Rules.push_back(TConditionalExpressionRule::Create(1, true, u"=A1>5"));
  def.Pivot = true;
  auto block = TConditionalFormatDXF::CreateFromDefinition(&s.Book, s.Globals, def);
  // The second definition range comes back with every coordinate one lower, as rows 0 to 9 of
  // column 2. Bounds spans both ranges, columns 0 to 2.
  EXPECT_EQ(block->Ranges.Items(1), TExcelRange::Create(0, 9, 2, 2));
  EXPECT_EQ(block->Bounds, TExcelRange::Create(0, 9, 0, 2));
  TConditionalFormat back;
  block->GetDefinition(&s.Globals.Model, s.Globals, back);
  // GetDefinition reverses the shift, so the ranges match the input exactly.
  EXPECT_EQ(back.Ranges, def.Ranges);
  EXPECT_TRUE(back.Pivot);
  ASSERT_EQ(back.Rules.size(), 1u);
  EXPECT_TRUE(back.Rules[0]->Equals(def.Rules[0].get()));
}

// The index answers every cell as a scan of all ranges would, and every cell
// of the quadrant it names has the same candidates.
TEST(ConditionalFormatBlocks, SpatialIndexAgreesWithAScan) {
  // A fixed seed makes the random layout repeat from run to run.
  std::mt19937 random(7);
  TQuadTree<TExcelRangeAndRules> index(true);
  std::vector<TExcelRange> all;
  for (int i = 0; i < 300; ++i) {
    // Every seventh range can be up to 500 rows tall. Ranges end by row 2498 and column 208, while
    // queries reach row 2599 and column 219, so some cells lie outside every range.
    const int32_t r = static_cast<int32_t>(random() % 2000), c = static_cast<int32_t>(random() % 200);
    const TExcelRange range = TExcelRange::Create(r, r + static_cast<int32_t>(random() % (i % 7 == 0 ? 500 : 20)), c,
                                                  c + static_cast<int32_t>(random() % 10));
    all.push_back(range);
    auto item = std::make_unique<TExcelRangeAndRules>();
    // Only the range part is set, so the item carries no rules.
    static_cast<TExcelRange&>(*item) = range;
    index.Add(std::move(item));
  }
  std::vector<TExcelRangeAndRules*> found;
  for (int i = 0; i < 3000; ++i) {
    const int32_t row = static_cast<int32_t>(random() % 2600), col = static_cast<int32_t>(random() % 220);
    TExcelRange quadrant;
    const bool inside = index.FindCell(row, col, found, quadrant);
    // Multisets are used because random ranges may repeat.
    std::multiset<std::tuple<int, int, int, int>> hits, candidates;
    for (const auto& r : all)
      if (r.Contains(row, col)) hits.insert({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
    if (!inside) {
      EXPECT_TRUE(hits.empty());
      continue;
    }
    ASSERT_TRUE(quadrant.Contains(row, col));
    // The candidate list can hold ranges that do not cover this cell, so only those that cover it
    // are compared with the scan.
    for (const auto* f : found)
      if (f->Contains(row, col)) candidates.insert({f->FirstRow, f->LastRow, f->FirstCol, f->LastCol});
    EXPECT_EQ(candidates, hits);
    // Another cell of the quadrant sees the same candidate list.
    std::vector<TExcelRangeAndRules*> again;
    TExcelRange q2;
    // The quadrant's own last cell must lie inside it, and the lookup must return the same
    // pointers in the same order.
    ASSERT_TRUE(index.FindCell(quadrant.LastRow, quadrant.LastCol, again, q2));
    EXPECT_EQ(again, found);
  }
}
