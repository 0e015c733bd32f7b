// Row and column autofit over a sheet's cell list: which rows are fitted
// and to what, the adjustment's rounding, the manual-height mark, the cell
// format each cell's text is built with, and columns left as they are.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "FormulaTestKit.h"
#include "legacyxls/XlsAutofit.h"
#include "legacyxls/XlsCellList.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsSST.h"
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

using Globals = kit::CellGlobals;

struct SheetCells {
  Globals G;
  TColInfoList Cols;
  TCells Cells{&G, &Cols};
  TRowRecord* Row(int32_t r) { return Cells.RowList().Items(r); }
  void Set(int32_t r, int32_t c, const TXlsVariant& v, int32_t xf) {
    TXlsCellValue x;
    x.Value = v;
    x.XF = xf;
    Cells.CellList().SetValueX2(r, c, x, {}, false);
  }
};

// Rows 2 and 5 with automatic height, row 7 with a manual one of 600; the
// cell of row 5 takes its column's format 22.
void Fill(SheetCells& s) {
  s.Cols.Add(TColInfo(4, 2000, 22, 0));
  s.Set(2, 0, 1.5, 30);
  s.Set(2, 1, 1e300, 30);
  s.Set(2, 3, plat::UString(u"text"), -1);
  s.Set(5, 4, 2.0, -1);
  s.Set(7, 0, 3.0, 21);
  for (int32_t r : {2, 5, 7}) s.Row(r)->SetHeight(400);
  s.Row(7)->SetHeight(600);
  s.Row(7)->ManualHeight();
}

TEST(XlsAutofit, RowsWithAutomaticHeightGetTheStandardHeight) {
  SheetCells s;
  TCellList& cells = s.Cells.CellList();
  FakeWorkbook wb;
  Fill(s);
  RecalcRowHeights(cells, wb, 0, 9, false, true, 1);
  EXPECT_EQ(s.Row(2)->Height(), 255);
  EXPECT_EQ(s.Row(5)->Height(), 255);
  EXPECT_EQ(s.Row(7)->Height(), 600);  // manual, not forced
  EXPECT_TRUE(s.Row(2)->IsAutoHeight());  // kept automatic
  // Cell XF 30 twice, the text's 15 and the column's 22 that the cell of
  // row 5 took.
  EXPECT_EQ(wb.AskedXFs, (std::vector<int32_t>{30, 30, 15, 22}));

  RecalcRowHeights(cells, wb, 0, 9, true, false, 1);
  EXPECT_EQ(s.Row(7)->Height(), 255);
  EXPECT_FALSE(s.Row(2)->IsAutoHeight());  // marked manual now
  EXPECT_TRUE(wb.Widths.empty());
}

TEST(XlsAutofit, Adjustment) {
  const std::pair<double, int> cases[] = {{1.5, 382}, {-1, 255}, {0, 0}, {2.5, 638}, {200, 32767}, {1e300, 32767}};
  for (const auto& [adjustment, height] : cases) {
    SheetCells s;
    TCellList& cells = s.Cells.CellList();
    FakeWorkbook wb;
    Fill(s);
    RecalcRowHeights(cells, wb, 2, 2, false, true, adjustment);
    EXPECT_EQ(s.Row(2)->Height(), height) << adjustment;
  }
}

TEST(XlsAutofit, ColumnsKeepTheirWidths) {
  SheetCells s;
  TCellList& cells = s.Cells.CellList();
  FakeWorkbook wb;
  Fill(s);
  RecalcColWidths(cells, wb, 0, 5, false, 1.5);
  RecalcColWidths(cells, wb, 0, 5, true, 1);
  EXPECT_TRUE(wb.Widths.empty());
  // Every row slot of every column had its text built: rows 0-7 (the
  // sheet's row records) x 6 columns, twice.
  EXPECT_EQ(s.Cells.CellList().RowSlots(), 8);
  EXPECT_EQ(wb.AskedXFs.size(), 96u);
}

}  // namespace
}  // namespace legacyxls
