// Row and column autofit over a stand-in cell list: which rows are fitted
// and to what, the adjustment's rounding, the manual-height mark, the cell
// format each cell's text is built with, and columns left as they are.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "legacyxls/XlsAutofit.h"
#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {
namespace {

class FakeWorkbook : public TAutofitWorkbook {
 public:
  std::vector<int32_t> AskedXFs;
  std::vector<std::pair<int32_t, int32_t>> Widths;
  plat::UString NumberFormatOfXF(int32_t XF) override {
    AskedXFs.push_back(XF);
    return XF == 30 ? u"[h]" : u"0.00";
  }
  bool Dates1904() override { return false; }
  void SetColumnWidth(int32_t aCol, int32_t Value) override { Widths.push_back({aCol, Value}); }
};

class FakeCells : public TAutofitCells {
 public:
  std::map<int32_t, std::unique_ptr<TRowRecord>> Rows;
  std::map<int32_t, std::vector<TAutofitCell>> Cells;
  std::map<int32_t, int32_t> ColumnXFs;
  int32_t Slots = 10;

  int32_t RowSlots() const override { return Slots; }
  TRowRecord* RowRecord(int32_t Row) override {
    const auto it = Rows.find(Row);
    return it == Rows.end() ? nullptr : it->second.get();
  }
  std::vector<TAutofitCell> RowCells(int32_t Row) override { return Cells[Row]; }
  bool GetCell(int32_t Row, int32_t Col, TAutofitCell& Cell) override {
    for (const TAutofitCell& c : Cells[Row])
      if (c.Column == Col) return Cell = c, true;
    return false;
  }
  int32_t ColumnXF(int32_t Col) override {
    const auto it = ColumnXFs.find(Col);
    return it == ColumnXFs.end() ? -1 : it->second;
  }
};

// Rows 2 and 5 with automatic height, row 7 with a manual one of 600.
void Fill(FakeCells& cells) {
  for (int32_t r : {2, 5, 7}) {
    cells.Rows[r] = TRowRecord::CreateStandard(r);
    cells.Rows[r]->SetHeight(400);
  }
  cells.Rows[7]->SetHeight(600);
  cells.Rows[7]->ManualHeight();
  cells.Cells[2] = {{0, 1.5, 30}, {1, 1e300, 30}, {3, plat::UString(u"text"), -1, true}};
  cells.Cells[5] = {{4, 2.0, -1}};
  cells.Rows[5]->SetXF(0);
  cells.ColumnXFs[4] = 22;
  cells.Cells[7] = {{0, 3.0, 21}};
}

TEST(XlsAutofit, RowsWithAutomaticHeightGetTheStandardHeight) {
  FakeCells cells;
  FakeWorkbook wb;
  Fill(cells);
  RecalcRowHeights(cells, wb, 0, 9, false, true, 1);
  EXPECT_EQ(cells.Rows[2]->Height(), 255);
  EXPECT_EQ(cells.Rows[5]->Height(), 255);
  EXPECT_EQ(cells.Rows[7]->Height(), 600);  // manual, not forced
  EXPECT_TRUE(cells.Rows[2]->IsAutoHeight());  // kept automatic
  // Cell XF 30 twice, the row's 15 for the cell without one, and for row 5
  // the row's XF 0 gives way to the column's 22.
  EXPECT_EQ(wb.AskedXFs, (std::vector<int32_t>{30, 30, 15, 22}));

  RecalcRowHeights(cells, wb, 0, 9, true, false, 1);
  EXPECT_EQ(cells.Rows[7]->Height(), 255);
  EXPECT_FALSE(cells.Rows[2]->IsAutoHeight());  // marked manual now
  EXPECT_TRUE(wb.Widths.empty());
}

TEST(XlsAutofit, Adjustment) {
  const std::pair<double, int> cases[] = {{1.5, 382}, {-1, 255}, {0, 0}, {2.5, 638}, {200, 32767}, {1e300, 32767}};
  for (const auto& [adjustment, height] : cases) {
    FakeCells cells;
    FakeWorkbook wb;
    Fill(cells);
    RecalcRowHeights(cells, wb, 2, 2, false, true, adjustment);
    EXPECT_EQ(cells.Rows[2]->Height(), height) << adjustment;
  }
}

TEST(XlsAutofit, ColumnsKeepTheirWidths) {
  FakeCells cells;
  FakeWorkbook wb;
  Fill(cells);
  RecalcColWidths(cells, wb, 0, 5, false, 1.5);
  RecalcColWidths(cells, wb, 0, 5, true, 1);
  EXPECT_TRUE(wb.Widths.empty());
  // Every row slot of every column had its text built, 10 rows x 6 columns
  // twice (a shared-string cell left out is rendered first).
  EXPECT_EQ(wb.AskedXFs.size(), 120u);
}

}  // namespace
}  // namespace legacyxls
