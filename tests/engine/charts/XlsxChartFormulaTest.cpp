/*
 * Checks how the formulas held in an xlsx chart record change when cells, sheets and tables
 * change. TChart builds a chart whose title and single value series refer to Data, and the builder
 * `b` parses each formula and prints a record back with Text. The first test shows the bounds
 * recorded on a formula: they alone decide whether a row insertion may skip it, until
 * ClearBoundsToExternalSheets drops them. Other tests cover moves, copies, sheet copies and table
 * renames. They also cover the 3-D reference check, the error raised for a token that cannot be
 * adjusted, and copies within one workbook or into another. The record visits its title before its
 * groups, and its groups before its axes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/charts/ChartTreeBuilder.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/CsvFixture.h"
#include "engine/formulas/FormulaBounds.h"
#include "engine/formulas/TokenException.h"

using namespace dzv;
using namespace dzvtest;

namespace {
namespace xlsx_chart_formula_test {

// Last zero-based column index, so a range from column 0 to it spans whole rows.
constexpr int32_t kLastCol = 16383;
// Sheet index of Data. Info(0) is Sheet1 and Info(2) is Sheet3, so sheets are counted from 0.
constexpr int32_t kData = 1;

// A chart on Sheet1 with a title from Data!$A$1 and one group of values
// from Data!$B$2:$B$5.
struct TChart {
  TChartTreeBuilder b;
  // The chart owns the plot area and its groups; `group` below only points into it.
  std::unique_ptr<TXlsxChartChartRecord> chart = std::make_unique<TXlsxChartChartRecord>();
  // Non-owning pointer into PlotArea->ChartGroups, valid for as long as `chart` lives.
  TTestChartGroup* group = nullptr;
  TChart() {
    chart->Title = b.Title(u"=Data!$A$1");
    chart->PlotArea = std::make_unique<TXlsxChartPlotArea>();
    auto g = std::make_unique<TTestChartGroup>();
    g->Values.push_back(b.Values(u"=Data!$B$2:$B$5"));
    // Taken before the move, because `g` is empty once ChartGroups owns the group.
    group = g.get();
    chart->PlotArea->ChartGroups.Add(std::move(g));
  }
  // Dereferences without checks, relying on the constructor having built the value reference and
  // its formula.
  TXlsxChartFormulaRecord& values() { return *group->Values[0]->Ref->Formula; }
  TXlsxChartFormulaRecord& title() { return *chart->Title->Tx->StrRef->Formula; }
};

TEST(XlsxChartFormula, InsertedRowsMoveTheSeriesAndTheTitle) {
  TChart c;
  // Three rows inserted at row 1 of Data.
  c.chart->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, c.b.Info(kData));
  // The range covers row indices 0 to 2, so three rows go in at the top and every row below grows
  // by 3: $B$2:$B$5 becomes $B$5:$B$8 and $A$1 becomes $A$4.
  EXPECT_EQ(c.b.Text(c.values()), "=Data!$B$5:$B$8");
  EXPECT_EQ(c.b.Text(c.title()), "=Data!$A$4");
  // The insertion leaves bounds on the formula, and later steps compare against this snapshot.
  ASSERT_NE(c.values().Bounds, nullptr);
  const TFormulaBounds first = *c.values().Bounds;
  EXPECT_EQ(first.FirstSheet, kData);
  EXPECT_EQ(first.LastSheet, kData);

  // An insertion on Sheet3 cannot reach Data: skipped, the bounds keep the first span.
  c.chart->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, c.b.Info(2));
  EXPECT_EQ(c.b.Text(c.values()), "=Data!$B$5:$B$8");
  // A skipped insertion does not touch the rows stored in the bounds either.
  EXPECT_EQ(c.values().Bounds->FirstRow, first.FirstRow);
  EXPECT_EQ(c.values().Bounds->LastRow, first.LastRow);
  EXPECT_EQ(c.values().Bounds->FirstSheet, kData);

  // The skip is decided by the bounds alone: bounds that name only Sheet3
  // keep an insertion on Data away from the formula.
  c.values().Bounds->FirstSheet = c.values().Bounds->LastSheet = 2;
  // One row is inserted on Data. The title's bounds still name Data, so it moves from $A$4 to
  // $A$5, while the values, whose bounds say Sheet3, keep $B$5:$B$8.
  c.chart->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, c.b.Info(kData));
  EXPECT_EQ(c.b.Text(c.values()), "=Data!$B$5:$B$8");
  EXPECT_EQ(c.b.Text(c.title()), "=Data!$A$5");
  EXPECT_EQ(c.values().Bounds->FirstSheet, 2);

  // Deleting the rows again goes through once the bounds are dropped.
  c.chart->ClearBoundsToExternalSheets();
  // Clearing drops the bounds of every formula in the chart, the title's included.
  EXPECT_EQ(c.values().Bounds, nullptr);
  EXPECT_EQ(c.title().Bounds, nullptr);
  // Rows 1 to 4 with a count of -1 are deleted, so $B$5:$B$8 moves up by 4 to $B$1:$B$4.
  c.chart->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 3, kLastCol), -1, 0, c.b.Info(kData));
  EXPECT_EQ(c.b.Text(c.values()), "=Data!$B$1:$B$4");
}

TEST(XlsxChartFormula, ACopyWithOffsetsIsNeverSkipped) {
  TChartTreeBuilder b;
  auto formula = b.Formula(u"=B2:B5");
  // An insertion at row 21, below the area, leaves =B2:B5 unchanged but records bounds for it.
  formula->ArrangeInsertRange(TXlsCellRange::Create(20, 0, 20, kLastCol), 1, 0, b.Info(0));
  ASSERT_NE(formula->Bounds, nullptr);
  // Bounds that could not be reached by any insertion on Sheet1.
  formula->Bounds->FirstSheet = formula->Bounds->LastSheet = 2;
  // Copy offsets shift relative references whatever the bounds say: 2 rows turns B2:B5 into B4:B7,
  // then 3 columns turns it into E4:E7.
  formula->ArrangeCopyRange(2, 0, b.Info(0));
  EXPECT_EQ(b.Text(*formula), "=B4:B7");
  formula->ArrangeCopyRange(0, 3, b.Info(0));
  EXPECT_EQ(b.Text(*formula), "=E4:E7");
}

TEST(XlsxChartFormula, MovesAndSheetCopiesAreNeverSkipped) {
  TChartTreeBuilder b;
  auto formula = b.Formula(u"=Data!$B$2:$C$3");
  // Bounds built by hand that name only Sheet3.
  formula->Bounds = std::make_unique<TFormulaBounds>();
  formula->Bounds->AddSheet(2);
  // B2:C3 (indices 1 to 2) moves so its top-left cell lands at row and column index 4, which is
  // E5, giving $E$5:$F$6.
  formula->ArrangeMoveRange(TXlsCellRange::Create(1, 1, 2, 2), 4, 4, b.Info(kData));
  EXPECT_EQ(b.Text(*formula), "=Data!$E$5:$F$6");
  // The move records bounds again, now on Data, replacing the Sheet3 set above.
  EXPECT_EQ(formula->Bounds->FirstSheet, kData);

  // A copy of Sheet1 to Sheet3: references to Sheet1 itself follow the copy.
  auto own = b.Formula(u"=Sheet1!$A$1:$A$3");
  TSheetInfo info = b.Info(2);
  info.SourceSheet = 0;
  info.DestSheet = 2;
  // The source sheet is 0 and the destination is 2, so the Sheet1 qualifier is rewritten to
  // Sheet3.
  own->ArrangeCopySheet(info);
  EXPECT_EQ(b.Text(*own), "=Sheet3!$A$1:$A$3");
}

TEST(XlsxChartFormula, RenamingATableChangesOnlyItsReferences) {
  TChartTreeBuilder b;
  TXlsxChartChartRecord chart;
  chart.Title = b.Title(u"=table1[Amount]");
  chart.PlotArea = std::make_unique<TXlsxChartPlotArea>();
  auto group = std::make_unique<TTestChartGroup>();
  group->Values.push_back(b.Values(u"=Other[Amount]"));
  group->Values.push_back(b.Values(u"=TABLE1[Region]"));
  TTestChartGroup* g = group.get();
  chart.PlotArea->ChartGroups.Add(std::move(group));
  // Table names match regardless of case, so table1 and TABLE1 are both renamed while Other is
  // not. The column part in brackets stays, and the title is visited as well as the series.
  chart.ArrangeRenameTable(u"table1", u"Sales");
  EXPECT_EQ(b.Text(*chart.Title->Tx->StrRef->Formula), "=Sales[Amount]");
  EXPECT_EQ(b.Text(*g->Values[0]->Ref->Formula), "=Other[Amount]");
  EXPECT_EQ(b.Text(*g->Values[1]->Ref->Formula), "=Sales[Region]");
}

TEST(XlsxChartFormula, ExternalReferencesAreThreeDReferencesNotNames) {
  TChartTreeBuilder b;
  struct Case {
    const char16_t* formula;
    bool extern3d;
  };
  const Case cases[] = {
      {u"=Data!$B$2:$B$5", true}, {u"=Data!$A$1", true},   {u"=Block", false},
      {u"=$B$2:$B$5", false},     {u"=Sheet1!B2", true},  {u"=table1[Amount]", false},
  };
  // Only sheet-qualified cell references count, even one to Sheet1. A name, an unqualified area
  // and a table reference do not.
  for (const Case& c : cases) EXPECT_EQ(b.Formula(c.formula)->HasExternRefs(), c.extern3d) << plat::ToUtf8(c.formula);
}

// A token the adjusters cannot handle.
class TUnadjustableChartToken final : public TBaseParsedToken {
 public:
  TTokenPtr CreateCopy() const override { return MakeToken<TUnadjustableChartToken>(); }
  int32_t GetId() const override { return 0x3F; }
  // The exception carries 0x3F, the id that shows up in the chart error message the test below
  // expects.
  int32_t GetBaseId() const override { throw ETokenException(0x3F); }
  TFormulaValue Evaluate(TParsedTokenList&, TWorkbookInfo&, TCalcFlags, TCalcState&,
                         const TBaseAggregate*) const override {
    // Gives an error value; the adjustment tests never evaluate the token.
    return TFormulaValue::FromError(42);
  }
};

TEST(XlsxChartFormula, ARefusedTokenIsAChartFormulaErrorWithItsId) {
  TChart c;
  std::vector<TTokenPtr> tokens;
  tokens.push_back(MakeToken<TUnadjustableChartToken>());
  // Replaces the parsed list of the values formula, so the title keeps normal tokens while the
  // values hold only the refused one.
  c.values().Tokens = std::make_unique<TParsedTokenList>(std::move(tokens));
  const TSheetInfo info = c.b.Info(kData);
  // The four operations run in turn on the same chart, so each one starts from what the previous
  // one left.
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"insert", [&] { c.chart->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, info); }},
      {"move", [&] { c.chart->ArrangeMoveRange(TXlsCellRange::Create(0, 0, 2, 2), 5, 5, info); }},
      {"copy", [&] { c.chart->ArrangeCopyRange(1, 0, info); }},
      {"extern", [&] { c.chart->HasExternRefs(); }},
  };
  for (const auto& [name, run] : operations) {
    try {
      // Every operation must throw, so returning normally is reported as a failure.
      run();
      ADD_FAILURE() << name << " raised nothing";
    } catch (const EDudoZovDirIvevideException& e) {
      EXPECT_EQ(plat::ToUtf8(e.Message()), "Error in Chart formula. Token Id: 0x3F") << name;
      EXPECT_EQ(e.MessageId, 28);
    }
    // The title, visited before the group, was adjusted by the insertion.
    if (std::string(name) == "insert") {
      // The title is adjusted before the group raises, and nothing is rolled back, so the title
      // stays moved by 3 rows.
      EXPECT_EQ(c.b.Text(c.title()), "=Data!$A$4");
    }
  }
}

TEST(XlsxChartFormula, AFormulaWithoutTokensIsLeftAlone) {
  TChartTreeBuilder b;
  // A default formula record holds an empty token list, and every operation leaves it empty and
  // without bounds.
  TXlsxChartFormulaRecord empty;
  const TSheetInfo info = b.Info(0);
  empty.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, info);
  empty.ArrangeMoveRange(TXlsCellRange::Create(0, 0, 2, 2), 5, 5, info);
  empty.ArrangeCopyRange(1, 1, info);
  empty.ArrangeCopySheet(info);
  empty.ArrangeRenameTable(u"table1", u"x");
  EXPECT_FALSE(empty.HasExternRefs());
  EXPECT_EQ(empty.Bounds, nullptr);
  // Tokens is dereferenced, so a default record's list is not null.
  EXPECT_TRUE(empty.Tokens->IsEmpty());
  // A literal reference has no formula at all.
  TXlsxChartStrRef literal;
  // Has no Formula at all, so operations and the extern check have nothing to visit.
  literal.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, info);
  EXPECT_FALSE(literal.HasExternRefs());
  EXPECT_EQ(literal.Formula, nullptr);
}

// The area of "=SUM(area)"; empty for any other formula.
std::string SingleArea(const std::string& formula) {
  // Returns the text between "=SUM(" and the closing parenthesis when it is one area. For example,
  // "=SUM(B2:C3)" gives "B2:C3", "=SUM(B2)" gives "" because it has no colon, and "=SUM(A1:A2,B1)"
  // gives "" because of the comma.
  const std::string head = "=SUM(";
  // The prefix check runs first, so back() is never called on an empty string.
  if (formula.rfind(head, 0) != 0 || formula.back() != ')') return "";
  const std::string area = formula.substr(head.size(), formula.size() - head.size() - 1);
  if (area.find(':') == std::string::npos || area.find_first_of(",()") != std::string::npos) return "";
  return area;
}

// The area references of the LibreOffice table, held as chart formulas, 2-D
// and qualified by their sheet, adjust to the texts that table gives.
TEST(XlsxChartFormula, AreasAdjustAsLibreOfficeAdjustsThem) {
  // Last zero-based row index; column ranges run from row 0 to it.
  const int32_t lastRow = 1048575;
  // Where the engine differs from LibreOffice: the cells the moved block
  // overwrites are lost.
  const std::map<std::pair<std::string, std::string>, std::string> differences = {
      {{"move_b2c3_e5", "E5:F6"}, "#REF!"},
  };
  int32_t checked = 0;
  for (const auto& row : ReadFixtureCsv("libreoffice_adjust.csv")) {
    // Column 0 holds the operation, and columns 3 and 4 hold the formula before and after it. Rows
    // whose formulas are not a single-area SUM are skipped.
    const std::string before = SingleArea(row[3]), after = SingleArea(row[4]);
    if (before.empty() || after.empty()) continue;
    const std::string& op = row[0];
    // Each area is checked twice, unqualified and qualified with Sheet1!, which is sheet 0 of
    // Info(0).
    for (const std::string prefix : {"", "Sheet1!"}) {
      TChartTreeBuilder b;
      auto source = b.Values(plat::FromUtf8("=" + prefix + before));
      const TSheetInfo info = b.Info(0);
      // Inserts rows 5-6, deletes rows 5-7, inserts or deletes columns C:D, shifts B5:C6 down, or
      // moves B2:C3 so it starts at E5. FAIL returns from the whole test on an unknown name.
      if (op == "insert_rows")
        source->ArrangeInsertRange(TXlsCellRange::Create(4, 0, 5, kLastCol), 1, 0, info);
      else if (op == "delete_rows")
        source->ArrangeInsertRange(TXlsCellRange::Create(4, 0, 6, kLastCol), -1, 0, info);
      else if (op == "insert_cols")
        source->ArrangeInsertRange(TXlsCellRange::Create(0, 2, lastRow, 3), 0, 1, info);
      else if (op == "delete_cols")
        source->ArrangeInsertRange(TXlsCellRange::Create(0, 2, lastRow, 3), 0, -1, info);
      else if (op == "insert_cells_bc")
        source->ArrangeInsertRange(TXlsCellRange::Create(4, 1, 5, 2), 1, 0, info);
      else if (op == "move_b2c3_e5")
        source->ArrangeMoveRange(TXlsCellRange::Create(1, 1, 2, 2), 4, 4, info);
      else
        FAIL() << "unknown operation " << op;
      std::string expected = after;
      auto listed = differences.find({op, before});
      // Only the listed pairs override the fixture's expected text.
      if (listed != differences.end()) expected = listed->second;
      EXPECT_EQ(b.Text(*source->Ref->Formula), "=" + prefix + expected) << op << " " << row[3];
      ++checked;
    }
  }
  // 228 checks are 114 qualifying rows, each run with both prefixes.
  EXPECT_EQ(checked, 228);
}

TEST(XlsxChartFormula, CopiesBetweenWorkbooksTakeFunctionTokensFromTheDestination) {
  // `other` supplies the destination workbook's reference and name adjusters and its function
  // cache for the second copy.
  TChartTreeBuilder b, other;
  TXlsxChartChartRecord chart;
  chart.Title = b.Title(u"=ROUND(Data!$A$1,1)");
  const TParsedTokenList& source = *chart.Title->Tx->StrRef->Formula->Tokens;
  // The last token of =ROUND(Data!$A$1,1), which the test takes as the function token.
  const TBaseParsedToken* function = source.GetToken(source.Count() - 1);

  // Within the workbook the cached token is shared.
  TSheetInfo same = b.Info(0);
  // With no destination fields set, the copy stays within the workbook.
  auto inBook = chart.Clone(&same);
  const TParsedTokenList& sameTokens = *inBook->Title->Tx->StrRef->Formula->Tokens;
  // The same pointer is kept, not a new token.
  EXPECT_EQ(sameTokens.GetToken(sameTokens.Count() - 1), function);
  // Bounds are not carried into the copy.
  EXPECT_EQ(inBook->Title->Tx->StrRef->Formula->Bounds, nullptr);

  TSheetInfo between = b.Info(0);
  between.DestReferences = &other.Adjust;
  between.DestNames = &other.Adjust;
  between.DestFunctionCache = &other.Book.Cache;
  auto copy = chart.Clone(&between);
  const TParsedTokenList& copied = *copy->Title->Tx->StrRef->Formula->Tokens;
  // With a destination cache, the function token is taken from that cache instead of the source's.
  // Adding it leaves one function token there, and the copied list still compares equal token by
  // token.
  EXPECT_NE(copied.GetToken(copied.Count() - 1), function);
  EXPECT_EQ(other.Book.Cache.FunctionTokenCount(), 1);
  EXPECT_TRUE(source.SameTokens(&copied));
}

// The traversal of the chart record.

TEST(XlsxChartTraversal, WithoutPlotAreaOnlyTheTitleIsVisited) {
  // An empty chart, with no title and no plot area, reports no external references, and an
  // insertion on it raises nothing.
  TChartTreeBuilder b;
  TXlsxChartChartRecord chart;
  EXPECT_FALSE(chart.HasExternRefs());
  chart.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, b.Info(kData));

  chart.Title = b.Title(u"=Data!$A$1");
  // Setting a title alone is enough for the chart to report a 3-D reference, and the insertion
  // then moves it to $A$4.
  EXPECT_TRUE(chart.HasExternRefs());
  chart.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, b.Info(kData));
  EXPECT_EQ(b.Text(*chart.Title->Tx->StrRef->Formula), "=Data!$A$4");

  // A title without text (an automatic title) is passed over.
  chart.Title->Tx.reset();
  // With Tx reset, the title has no formula left to report or adjust.
  EXPECT_FALSE(chart.HasExternRefs());
  chart.ArrangeInsertRange(TXlsCellRange::Create(0, 0, 2, kLastCol), 1, 0, b.Info(kData));
}

TEST(XlsxChartTraversal, GroupsThenAxisTitlesAndFurtherTextsAreVisited) {
  TChart c;
  // The first axis carries a title and a units label on Data; the second axis is empty and must be
  // passed over.
  auto axis = std::make_unique<TTestChartAxis>();
  axis->Title = c.b.Title(u"=Data!$C$1");
  axis->UnitsLabel = c.b.Tx(u"=Data!$D$1");
  TTestChartAxis* a = axis.get();
  c.chart->PlotArea->Axes.Add(std::move(axis));
  c.chart->PlotArea->Axes.Add(std::make_unique<TTestChartAxis>());
  c.group->DLbls = std::make_unique<TXlsxChartDLbls>();
  c.group->DLbls->Labels.Add(c.b.Label(0, u"=Data!$E$1"));
  // The chart title is removed, so only the group's values and labels and the axis texts are left
  // to move.
  c.chart->Title->Tx.reset();

  // One row is inserted at the top, so every reference moves down by one row.
  c.chart->ArrangeInsertRange(TXlsCellRange::Create(0, 0, 0, kLastCol), 1, 0, c.b.Info(kData));
  EXPECT_EQ(c.b.Text(c.values()), "=Data!$B$3:$B$6");
  EXPECT_EQ(c.b.Text(*a->Title->Tx->StrRef->Formula), "=Data!$C$2");
  EXPECT_EQ(c.b.Text(*a->UnitsLabel->StrRef->Formula), "=Data!$D$2");
  EXPECT_EQ(c.b.Text(*c.group->DLbls->Labels.GetItem(0)->Group.Tx->StrRef->Formula), "=Data!$E$2");

  // Only the further text of an axis refers elsewhere.
  c.group->Values.clear();
  c.group->DLbls.reset();
  a->Title.reset();
  EXPECT_TRUE(c.chart->HasExternRefs());
  // A name is not a 3-D reference, so the chart then reports none.
  a->UnitsLabel->StrRef->Formula = c.b.Formula(u"=Block");
  EXPECT_FALSE(c.chart->HasExternRefs());
}

}  // namespace xlsx_chart_formula_test
}  // namespace
