// Outline groups and subtotals through the workbook object: which rows and
// columns are nodes, collapsing by level and node by node, the default
// labels, and subtotal rows with their formulas, labels, formats and levels
// as openpyxl reads them from the saved file.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/ApiTestSupport.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/DzvFont.h"
#include "engine/core/DzvFormat.h"

namespace dzv {
namespace {
namespace outline_api_test {

using testing::CoreErrorOf;
using testing::RunPython;
using testing::TempDir;

// Opens a workbook with one sheet; every test here works on rows and columns of that sheet.
std::unique_ptr<TDzvSpreadsheet> NewBook() {
  auto book = std::make_unique<TDzvSpreadsheet>();
  book->NewFile(1);
  return book;
}

// Row levels from row 1 on.
void SetLevels(TDzvSpreadsheet& book, const std::vector<int32_t>& levels) {
  // Element i sets the level of row i+1. Rows past the vector keep whatever level they had.
  for (size_t i = 0; i < levels.size(); ++i) book.SetRowOutlineLevel(static_cast<int32_t>(i) + 1, levels[i]);
}

// The hidden rows among 1..last, as "2 3 5".
std::string HiddenRows(TDzvSpreadsheet& book, int32_t last) {
  std::string text;
  for (int32_t row = 1; row <= last; ++row)
    if (book.GetRowHidden(row)) text += (text.empty() ? "" : " ") + std::to_string(row);
  return text;
}

// Lists the rows whose options have bit 0x10 set, in the HiddenRows form. The tests expect exactly
// the collapsed node rows here.
std::string CollapsedRows(TDzvSpreadsheet& book, int32_t last) {
  std::string text;
  for (int32_t row = 1; row <= last; ++row)
    if (book.GetRowOptions(row) & 0x10) text += (text.empty() ? "" : " ") + std::to_string(row);
  return text;
}

TEST(OutlineApi, NodesFollowTheSummaryPosition) {
  auto book = NewBook();
  book->SetOutlineSummaryRowsBelow(true);
  // With summaries below, rows 3-4 at level 1 are followed by row 5 at level 0. Row 5 is their
  // node; row 4 inside the group is not.
  SetLevels(*book, {1, 0, 1, 1, 0});
  EXPECT_TRUE(book->IsOutlineNodeRow(5));
  EXPECT_FALSE(book->IsOutlineNodeRow(4));
  EXPECT_FALSE(book->IsOutlineNodeRow(2));  // row 1's summary would be row 2: never a node
  EXPECT_FALSE(book->IsOutlineNodeRow(1));
  book->SetOutlineSummaryRowsBelow(false);
  // With summaries above, row 2 at level 0 heads rows 3-4 and becomes the node, while row 5 no
  // longer qualifies.
  EXPECT_TRUE(book->IsOutlineNodeRow(2));
  EXPECT_FALSE(book->IsOutlineNodeRow(5));
  // Only rows 1-2 change here; rows 3-4 keep level 1 from the earlier call.
  SetLevels(*book, {0, 1});
  EXPECT_FALSE(book->IsOutlineNodeRow(1));  // row 1 is never a node with summaries above

  book->SetOutlineSummaryColsRight(true);
  // Columns 2-3 are at level 1, so with summaries to the right column 4 is their node.
  book->SetColOutlineLevel(2, 3, 1);
  EXPECT_TRUE(book->IsOutlineNodeCol(4));
  EXPECT_FALSE(book->IsOutlineNodeCol(1));
  book->SetOutlineSummaryColsRight(false);
  // With summaries to the left, column 1 is not a node for B:C, like row 1 with summaries above,
  // and column 4 is not one either.
  EXPECT_TRUE(book->IsOutlineNodeCol(1) == false && book->IsOutlineNodeCol(4) == false);
  // Column 4 at level 2 now lies right of level-1 column 3, which makes column 3 its node when
  // summaries are on the left.
  book->SetColOutlineLevel(4, 4, 2);
  EXPECT_TRUE(book->IsOutlineNodeCol(3));
  // Row or column 0 is rejected with core errors 3 and 4, and a workbook that was never opened
  // gives error 2.
  EXPECT_EQ(CoreErrorOf([&] { book->IsOutlineNodeRow(0); }), 3);
  EXPECT_EQ(CoreErrorOf([&] { book->IsColNodeCollapsed(0); }), 4);
  TDzvSpreadsheet closed;
  EXPECT_EQ(CoreErrorOf([&] { closed.IsOutlineNodeRow(1); }), 2);
}

TEST(OutlineApi, CollapsingByLevelClampsTheLevelAndMarksNodes) {
  auto book = NewBook();
  book->SetOutlineSummaryRowsBelow(true);
  // Rows 2-3 at level 2 under node 4 (level 1); rows 2-5 under node 6.
  SetLevels(*book, {0, 2, 2, 1, 1, 0, 0});
  book->CollapseOutlineRows(9, 0, 1, 100);  // as 8: everything shows
  EXPECT_EQ(HiddenRows(*book, 7), "");
  // Collapsing at level 2 hides rows 2-3, which are at level 2, and marks their node 4.
  book->CollapseOutlineRows(2, 1, 1, 100);
  EXPECT_EQ(HiddenRows(*book, 7), "2 3");
  EXPECT_EQ(CollapsedRows(*book, 7), "4");
  book->CollapseOutlineRows(0, 1, 1, 100);  // as 1
  EXPECT_EQ(HiddenRows(*book, 7), "2 3 4 5");
  EXPECT_EQ(CollapsedRows(*book, 7), "4");  // node 4 hidden and marked; node 6 has level 0
  // After this call no row carries the mark, yet IsRowNodeCollapsed still reports node 6 as
  // collapsed.
  book->CollapseOutlineRows(1, 2, 1, 100);
  EXPECT_EQ(CollapsedRows(*book, 7), "");
  EXPECT_TRUE(book->IsRowNodeCollapsed(6));
  EXPECT_FALSE(book->IsRowNodeCollapsed(5));  // no node
  book->CollapseOutlineRows(8, 0, 4, 3);      // last before first: nothing
  EXPECT_EQ(HiddenRows(*book, 7), "2 3 4 5");
  // Level 8 again shows every row.
  book->CollapseOutlineRows(8, 0, 1, 100);
  EXPECT_EQ(HiddenRows(*book, 7), "");

  // Columns: B:C at level 1, summary D.
  book->SetColOutlineLevel(2, 3, 1);
  // Level 1 hides columns B and C and leaves summary column D visible but collapsed.
  book->CollapseOutlineCols(1, 0, 1, 100);
  EXPECT_TRUE(book->GetColHidden(2) && book->GetColHidden(3));
  EXPECT_FALSE(book->GetColHidden(4));
  EXPECT_TRUE(book->IsColNodeCollapsed(4));
  // Expanding D's node shows B and C again and clears its collapsed state.
  book->CollapseColNode(4, false);
  EXPECT_FALSE(book->GetColHidden(2) || book->GetColHidden(3));
  EXPECT_FALSE(book->IsColNodeCollapsed(4));
}

TEST(OutlineApi, ExpandingANodeRestoresItsNestedCollapsedGroups) {
  struct Case {
    bool Below;
    std::vector<int32_t> Levels;
    int32_t Outer, Inner;
    const char* InnerDetails;
    const char* AllDetails;
    const char* BothCollapsed;
  };
  // Each case gives the summary position, the row levels, and the outer and inner node rows. It
  // then gives the hidden rows after collapsing the inner node, the hidden rows after collapsing
  // both, and the marked rows after both.
  const Case cases[] = {
      // Details 2-3 under node 4, rows 2-5 under node 6.
      {true, {0, 2, 2, 1, 1, 0}, 6, 4, "2 3", "2 3 4 5", "4 6"},
      // Node 2 over rows 3-6, node 3 over details 4-5.
      {false, {0, 0, 1, 2, 2, 1}, 2, 3, "4 5", "3 4 5 6", "2 3"},
  };
  for (const Case& c : cases) {
    auto book = NewBook();
    book->SetOutlineSummaryRowsBelow(c.Below);
    SetLevels(*book, c.Levels);
    ASSERT_TRUE(book->IsOutlineNodeRow(c.Inner) && book->IsOutlineNodeRow(c.Outer)) << c.Below;
    // The inner node is collapsed first, so its state must survive when the outer group is
    // collapsed over it.
    book->CollapseRowNode(c.Inner, true);
    EXPECT_EQ(HiddenRows(*book, 7), c.InnerDetails) << c.Below;
    EXPECT_TRUE(book->IsRowNodeCollapsed(c.Inner));
    EXPECT_FALSE(book->IsRowNodeCollapsed(c.Outer));
    book->CollapseRowNode(c.Outer, true);
    EXPECT_EQ(HiddenRows(*book, 7), c.AllDetails) << c.Below;
    EXPECT_EQ(CollapsedRows(*book, 7), c.BothCollapsed) << c.Below;
    EXPECT_TRUE(book->IsRowNodeCollapsed(c.Outer));
    // The nested group comes back as it was: collapsed.
    book->CollapseRowNode(c.Outer, false);
    EXPECT_EQ(HiddenRows(*book, 7), c.InnerDetails) << c.Below;
    EXPECT_EQ(CollapsedRows(*book, 7), std::to_string(c.Inner)) << c.Below;
    // Only expanding the inner node itself shows its details.
    book->CollapseRowNode(c.Inner, false);
    EXPECT_EQ(HiddenRows(*book, 7), "") << c.Below;
    EXPECT_EQ(CollapsedRows(*book, 7), "") << c.Below;
  }
}

TEST(OutlineApi, CollapsingARowThatIsNoNodeChangesNothing) {
  auto book = NewBook();
  book->SetOutlineSummaryRowsBelow(true);
  SetLevels(*book, {0, 1, 1, 0});
  // With summaries below and rows 2-3 at level 1, only row 4 is a node. Rows 2 and 3 are detail
  // rows, so collapsing them is ignored.
  book->CollapseRowNode(3, true);
  book->CollapseRowNode(2, true);
  EXPECT_EQ(HiddenRows(*book, 5), "");
  EXPECT_EQ(CollapsedRows(*book, 5), "");
  EXPECT_FALSE(book->IsRowNodeCollapsed(3));
  book->CollapseRowNode(4, true);
  EXPECT_EQ(HiddenRows(*book, 5), "2 3");
  EXPECT_EQ(CollapsedRows(*book, 5), "4");
}

TEST(OutlineApi, DefaultLabelWordsFollowTheFunctionCode) {
  // A code from 1 to 11 and the same code plus 100 share one word, and 12 gives Total like 9.
  const std::pair<int32_t, const char16_t*> cases[] = {
      {1, u"Average"}, {101, u"Average"}, {2, u"Count"}, {103, u"Count"}, {4, u"Max"},   {105, u"Min"},
      {6, u"Product"}, {7, u"StdDev"},    {8, u"StdDevp"}, {9, u"Total"}, {12, u"Total"}, {110, u"Var"},
      {11, u"Varp"},
  };
  TDzvSpreadsheet closed;  // needs no open workbook
  for (const auto& [code, word] : cases) {
    plat::UString label;
    closed.GetSubtotalDefaultLabel(code, label);
    EXPECT_EQ(label, word) << code;
  }
}

// ---- subtotals ----

// B1:C1 headings, then the group values of B and amounts 10, 20, ... in C.
std::unique_ptr<TDzvSpreadsheet> RegionBook(const std::vector<const char16_t*>& regions) {
  // Rows from 2 on hold the regions in B and 10, 20, 30, ... in C. An empty region string leaves B
  // blank but still writes the amount.
  auto book = NewBook();
  book->SetCellString(1, 2, u"Region", -1);
  book->SetCellString(1, 3, u"Amount", -1);
  for (size_t i = 0; i < regions.size(); ++i) {
    const int32_t row = static_cast<int32_t>(i) + 2;
    if (*regions[i]) book->SetCellString(row, 2, regions[i], -1);
    book->SetCellNumber(row, 3, 10.0 * (static_cast<double>(i) + 1), -1);
  }
  return book;
}

// The formula of a cell without blanks and in upper case, or its text.
std::string CellText(TDzvSpreadsheet& book, int32_t row, int32_t col) {
  int32_t xf = -1;
  const TCellValue value = book.GetCellValue(row, col, xf);
  if (value.IsEmpty()) return "";
  if (!value.IsFormula()) return plat::ToUtf8(value.GetAsString());
  std::string text = plat::ToUtf8(value.GetAsFormula().Text);
  // Blanks are removed and ASCII letters raised to upper case, so formulas compare regardless of
  // how the engine spaces or cases them.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Levels(TDzvSpreadsheet& book, int32_t last) {
  std::string text;
  // Writes one digit per row from 1 to last, so "022" means row 1 at level 0 and rows 2-3 at level
  // 2.
  for (int32_t row = 1; row <= last; ++row) text += std::to_string(book.GetRowOutlineLevel(row));
  return text;
}

void Subtotals(TDzvSpreadsheet& book, const TXlsCellRange& range, const plat::UString& grandTotal,
               const TSubtotalLabelProc& label = nullptr, const TSubtotalFormatProc& totalFormat = nullptr,
               const TSubtotalFormatProc& rowFormat = nullptr) {
  // Groups by column 2, uses function code 9 and totals column 3. rowFormat goes in the seventh
  // position and totalFormat in the ninth; the other hooks are null.
  book.Subtotal(range, 2, 9, {3}, label, grandTotal, rowFormat, nullptr, totalFormat, nullptr, nullptr, nullptr);
}

TEST(SubtotalApi, ARowFollowsEveryRunWithItsFormulaLabelAndLevels) {
  auto book = RegionBook({u"East", u"East", u"West", u"West", u"West"});
  // East in rows 2-3 gets its total in row 4. That pushes West down to rows 5-7, with its total in
  // row 8.
  Subtotals(*book, TXlsCellRange::CreateFromText(u"B2:C6"), u"");
  EXPECT_EQ(CellText(*book, 4, 2), "East Total");
  EXPECT_EQ(CellText(*book, 4, 3), "=SUBTOTAL(9,C2:C3)");
  EXPECT_EQ(CellText(*book, 8, 2), "West Total");
  EXPECT_EQ(CellText(*book, 8, 3), "=SUBTOTAL(9,C5:C7)");
  EXPECT_EQ(CellText(*book, 9, 2), "");
  // Without a grand total, the details sit at level 2 and the total rows at level 0.
  EXPECT_EQ(Levels(*book, 9), "022022200");
  int32_t xf = -1;
  book->GetCellValue(4, 2, xf);
  // The label cell is bold, while the formula cell next to it is not.
  EXPECT_TRUE(book->GetFormat(xf).Font.Style & FsBold);
  book->GetCellValue(4, 3, xf);
  EXPECT_FALSE(book->GetFormat(xf).Font.Style & FsBold);
  book->Recalc(true);
  // East is 10+20 = 30 and West is 30+40+50 = 120.
  EXPECT_EQ(book->RecalcCell(1, 4, 3, false).Number, 30);
  EXPECT_EQ(book->RecalcCell(1, 8, 3, false).Number, 120);
}

TEST(SubtotalApi, AGrandTotalLiftsTheRowsToLevelOneAndOpenpyxlReadsIt) {
  auto book = RegionBook({u"East", u"East", u"West", u"West", u"West"});
  Subtotals(*book, TXlsCellRange::CreateFromText(u"B2:C6"), u"Grand Total");
  EXPECT_EQ(CellText(*book, 9, 2), "Grand Total");
  EXPECT_EQ(CellText(*book, 9, 3), "=SUBTOTAL(9,C2:C8)");
  // With a grand total in row 9, the run totals rise to level 1 while the details stay at 2.
  EXPECT_EQ(Levels(*book, 10), "0221222100");
  book->Recalc(true);
  // 150 is the sum of the detail amounts. SUBTOTAL over C2:C8 leaves out the two nested SUBTOTAL
  // cells, which would otherwise double the result to 300.
  EXPECT_EQ(book->RecalcCell(1, 9, 3, false).Number, 150);

  TempDir dir;
  const auto path = dir / "subtotals.xlsx";
  book->AllowOverwritingFiles = true;
  book->SaveToFile(plat::FromUtf8(path.string()), TFileFormats::Xlsx, u'\t', nullptr);
  const auto result = RunPython(dir, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for r in (4, 8, 9):
    print(ws.cell(r, 2).value, ws.cell(r, 3).value.replace(' ', '').upper())
print(''.join(str(ws.row_dimensions[r].outline_level) for r in range(1, 10)))
)", testing::Quote(path));
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  // openpyxl sees the same labels and formulas, and its levels for rows 1-9 match the first nine
  // digits above.
  EXPECT_EQ(result.Output,
            "East Total =SUBTOTAL(9,C2:C3)\n"
            "West Total =SUBTOTAL(9,C5:C7)\n"
            "Grand Total =SUBTOTAL(9,C2:C8)\n"
            "022122210\n");
}

TEST(SubtotalApi, TheFormulasReferToTheRunAlsoInR1C1Workbooks) {
  auto book = RegionBook({u"East", u"East", u"West"});
  // The workbook is put in R1C1 style. The subtotal must leave that setting alone, and switching
  // back to 0 lets the checks read A1 text.
  book->FormulaReferenceStyle = 1;
  Subtotals(*book, TXlsCellRange::CreateFromText(u"B2:C4"), u"All");
  EXPECT_EQ(book->FormulaReferenceStyle, 1);
  book->FormulaReferenceStyle = 0;
  EXPECT_EQ(CellText(*book, 4, 3), "=SUBTOTAL(9,C2:C3)");
  // West has one row, row 5 after the East total, so its range is C5:C5. The grand total in row 7
  // spans C2:C6.
  EXPECT_EQ(CellText(*book, 6, 3), "=SUBTOTAL(9,C5:C5)");
  EXPECT_EQ(CellText(*book, 7, 3), "=SUBTOTAL(9,C2:C6)");
}

TEST(SubtotalApi, AnEmptyGroupCellEndsTheSubtotals) {
  // The third entry leaves B4 blank while C4 still holds 30.
  auto book = RegionBook({u"East", u"East", u"", u"West"});
  Subtotals(*book, TXlsCellRange::CreateFromText(u"B2:C5"), u"");
  EXPECT_EQ(CellText(*book, 4, 2), "East Total");
  EXPECT_EQ(CellText(*book, 4, 3), "=SUBTOTAL(9,C2:C3)");
  EXPECT_EQ(CellText(*book, 6, 2), "West");
  EXPECT_EQ(CellText(*book, 7, 2), "");
  // The run ends at the blank row. East gets its total in row 4, the blank row moves to 5, and
  // West in row 6 gets no total, so only rows 2-3 are grouped.
  EXPECT_EQ(Levels(*book, 7), "0220000");
}

TEST(SubtotalApi, CallbacksGiveTheLabelsAndFormats) {
  auto book = RegionBook({u"East", u"West"});
  std::vector<std::string> labelCalls;
  const TSubtotalLabelProc label = [&](int32_t row, int32_t col, const plat::UString& text, const TCellValue& value,
                                       plat::UString& result) {
    // Records the row, column and group text the engine passes. The row is the run's first row
    // after earlier inserts, so West is seen at row 4 once the East total is in.
    labelCalls.push_back(std::to_string(row) + "," + std::to_string(col) + " " + plat::ToUtf8(text) + " " +
                         plat::ToUtf8(value.GetAsString()));
    result = u"Sum of " + text;
  };
  const TSubtotalFormatProc total = [](const TDzvFormat& format, const TCellValue&) {
    TDzvFormat changed = format;
    changed.Format = u"0.00";
    return changed;
  };
  const TSubtotalFormatProc rowFormat = [](const TDzvFormat& format, const TCellValue&) {
    TDzvFormat changed = format;
    changed.Font.Style |= FsItalic;
    return changed;
  };
  Subtotals(*book, TXlsCellRange::CreateFromText(u"B2:C3"), u"", label, total, rowFormat);
  // Each run calls the label hook once, at its first row and the group column.
  EXPECT_EQ(labelCalls, (std::vector<std::string>{"2,2 East East", "4,2 West West"}));
  EXPECT_EQ(CellText(*book, 3, 2), "Sum of East");
  EXPECT_EQ(CellText(*book, 5, 2), "Sum of West");
  int32_t xf = -1;
  book->GetCellValue(5, 3, xf);
  // The total hook gives the total cell in row 5 the 0.00 format, and the row hook makes the row
  // format of total row 3 italic.
  EXPECT_EQ(book->GetFormat(xf).Format, u"0.00");
  EXPECT_TRUE(book->GetFormat(book->GetRowFormat(3)).Font.Style & FsItalic);

  EXPECT_EQ(CoreErrorOf([&] {
              // A null range with group column 0 is refused with core error 4.
              book->Subtotal(TXlsCellRange::Null(), 0, 9, {3}, nullptr, u"", nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
            }),
            4);
}

}  // namespace outline_api_test
}  // namespace
}  // namespace dzv
