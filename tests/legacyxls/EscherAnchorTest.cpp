// Client anchors on a sheet of fixed sizes: moves with inserted and deleted
// rows and columns by anchor type, kept sizes, absolute positions and their
// limits, which anchors go with copied or deleted cells, and copies.

#include <gtest/gtest.h>

#include <array>

#include "EscherTestKit.h"
#include "legacyxls/EscherAnchor.h"

namespace legacyxls {
namespace {

// The TClientAnchor fields are given in the order Flag, Col1, Dx1, Row1, Dy1, Col2, Dx2, Row2,
// Dy2. A sheet is passed only where a test needs absolute positions.
std::unique_ptr<TEscherClientAnchorRecord> Anchor(const TClientAnchor& a, IAnchorSheet* sheet = nullptr) {
  return TEscherClientAnchorRecord::CreateFromData(a, nullptr, nullptr, nullptr, sheet);
}

// Equal InsSheet and FormulaSheet make the operation act on the anchor's own sheet. A differing
// FormulaSheet, as at 753, leaves the anchor alone.
TSheetInfo SameSheet() {
  TSheetInfo s;
  s.InsSheet = s.FormulaSheet = 1;
  return s;
}

std::array<int, 4> Rows(const TEscherClientAnchorRecord& r) {
  const TClientAnchor a = r.GetAnchor();
  return {a.Row1, a.Dy1, a.Row2, a.Dy2};
}

TEST(EscherAnchor, MoveAndResizeFollowsInsertedAndDeletedRows) {
  struct Case {
    const char* Name;
    int Pos, Count;
    std::array<int, 4> Before, After;  // Row1, Dy1, Row2, Dy2
  };
  // Flag 0 anchors stretch with the rows. Inserting 3 at 5 moves row 6 to 9 but leaves row 4
  // alone, so an anchor across the insertion grows. Deleting rows 5 to 7 puts a Row1 of 6, which
  // lay inside them, at 5 with Dy1 0. Row 10 goes to 7. A row pushed past 65535 clamps there with
  // its dy kept.
  const Case cases[] = {
      {"below the insertion", 5, 3, {6, 10, 8, 20}, {9, 10, 11, 20}},
      {"above the insertion", 5, 3, {1, 10, 4, 20}, {1, 10, 4, 20}},
      {"across the insertion", 5, 3, {2, 10, 6, 20}, {2, 10, 9, 20}},
      {"first row deleted", 5, -3, {6, 10, 10, 20}, {5, 0, 7, 20}},
      {"both after the deletion", 5, -3, {9, 10, 12, 20}, {6, 10, 9, 20}},
      {"pushed past the last row", 100, 65535, {65530, 1, 65534, 2}, {65535, 1, 65535, 2}},
  };
  for (const auto& c : cases) {
    auto r = Anchor({0, 1, 0, static_cast<uint16_t>(c.Before[0]), static_cast<uint16_t>(c.Before[1]), 3, 0,
                     static_cast<uint16_t>(c.Before[2]), static_cast<uint16_t>(c.Before[3])});
    // The arguments are the row position and count, then the column position and count. A negative
    // count deletes.
    r->ArrangeInsertRowsAndCols(c.Pos, c.Count, 0, 0, SameSheet(), false, nullptr);
    EXPECT_EQ(Rows(*r), c.After) << c.Name;
  }
}

TEST(EscherAnchor, ColumnsStopAtTheLastColumn) {
  auto r = Anchor({0, 250, 0, 0, 0, 254, 512, 1, 0});
  // Inserting 20 columns at 10 pushes 250 and 254 past the last column, so both clamp to 255 and
  // Dx2 keeps 512.
  r->ArrangeInsertRowsAndCols(0, 0, 10, 20, SameSheet(), false, nullptr);
  EXPECT_EQ(r->GetAnchor().Col1, 255);
  EXPECT_EQ(r->GetAnchor().Col2, 255);
  EXPECT_EQ(r->GetAnchor().Dx2, 512);
}

TEST(EscherAnchor, MoveOnlyKeepsItsHeightOverRowsOfOtherHeights) {
  kit::FixedSheet sheet;
  sheet.Heights = {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  // Rows 2 to 4 at 20 each: 60 high, 10 down into row 4 (dy 127.5 of 255).
  auto r = Anchor({2, 1, 0, 2, 0, 3, 0, 4, 128}, &sheet);
  const int height = RowToAbsY(sheet, 4, 128) - RowToAbsY(sheet, 2, 0);
  // Row1 shifts by the 8 inserted rows from 2 to 10, where rows are 5 high. Row2 is therefore
  // found again from the kept height rather than shifted to 12.
  r->ArrangeInsertRowsAndCols(1, 8, 0, 0, SameSheet(), false, &sheet);
  const TClientAnchor a = r->GetAnchor();
  EXPECT_EQ(a.Row1, 10);
  EXPECT_EQ(RowToAbsY(sheet, a.Row2, a.Dy2) - RowToAbsY(sheet, a.Row1, a.Dy1), height);
  EXPECT_GT(a.Row2, 14);  // rows of 5 need more of them
}

TEST(EscherAnchor, DontMoveStaysWhereItWas) {
  kit::FixedSheet sheet;
  auto r = Anchor({3, 2, 512, 3, 0, 4, 0, 5, 0}, &sheet);
  const TAbsoluteAnchorRect saved = r->SaveRect;
  // x1 is two columns of 100 plus half of the third (dx 512 of 1024). y1 is three rows of 20.
  EXPECT_EQ(saved.x1, 250);
  EXPECT_EQ(saved.y1, 60);
  r->ArrangeInsertRowsAndCols(0, 5, 0, 0, SameSheet(), false, &sheet);
  EXPECT_EQ(r->GetAnchor().Row1, 3);
  // The sheet's sizes change: the cells are found again from the position.
  sheet.Widths = {50, 50, 50, 50, 50, 50};
  // With columns of 50, x 250 falls exactly at the start of column 5, so Col1 becomes 5 with Dx1
  // 0.
  r->RestoreObjectCoords(&sheet);
  const TClientAnchor a = r->GetAnchor();
  EXPECT_EQ(ColToAbsX(sheet, a.Col1, a.Dx1), 250);
  EXPECT_EQ(ColToAbsX(sheet, a.Col2, a.Dx2), saved.x2);
  EXPECT_EQ(a.Col1, 5);
}

TEST(EscherAnchor, ForcedWithoutSheetMovesLikeMoveOnly) {
  auto r = Anchor({3, 1, 0, 4, 7, 2, 0, 6, 9});
  // With forced set and no sheet, a flag 3 anchor shifts by 2 like move-only: rows 4 to 6 become 6
  // to 8, the dy values are kept and Flag stays 3.
  r->ArrangeInsertRowsAndCols(2, 2, 0, 0, SameSheet(), true, nullptr);
  EXPECT_EQ(Rows(*r), (std::array<int, 4>{6, 7, 8, 9}));
  EXPECT_EQ(r->GetAnchor().Flag, 3);
}

TEST(EscherAnchor, OtherSheetsOperationsLeaveItAlone) {
  auto r = Anchor({0, 1, 0, 6, 0, 2, 0, 8, 0});
  TSheetInfo other = SameSheet();
  other.FormulaSheet = 2;
  r->ArrangeInsertRowsAndCols(0, 3, 0, 0, other, false, nullptr);
  EXPECT_EQ(r->Row(), 6);
}

TEST(EscherAnchor, AbsolutePositionsAndTheirLimits) {
  kit::FixedSheet sheet;
  sheet.Widths = {2, 2};
  // Halves round to even.
  EXPECT_EQ(ColToAbsX(sheet, 0, 256), 0);
  // dx counts 1024ths of a column. 768 of a width of 2 is 1.5, rounding to 2, while 256 gives 0.5,
  // rounding to 0.
  EXPECT_EQ(ColToAbsX(sheet, 0, 768), 2);
  EXPECT_EQ(ColToAbsX(sheet, 1, 512), 3);
  uint16_t col = 9, dx = 9;
  // Columns 0 and 1 give 4 and columns 2 to 255 give 254·100. The 500 beyond that clamps to column
  // 255 with dx 1024, the far edge.
  AbsXToCol(sheet, 4 + 254 * 100 + 500, col, dx);
  EXPECT_EQ(col, 255);
  EXPECT_EQ(dx, 1024);
  AbsXToCol(sheet, -5, col, dx);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(dx, 0);
  // x 3 lies halfway through column 1, which starts at 2 and is 2 wide.
  AbsXToCol(sheet, 3, col, dx);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(dx, 512);
  uint16_t row = 0, dy = 0;
  // Past 65536 rows of 20, the position clamps to the last row with dy 255.
  AbsYToRow(sheet, 20 * 65536 + 7, row, dy);
  EXPECT_EQ(row, 65535);
  EXPECT_EQ(dy, 255);
}

TEST(EscherAnchor, WhichAnchorsGoWithCopiedAndDeletedCells) {
  struct Case {
    uint16_t Flag;
    bool Copy, Delete;
  };
  // Flag 0 goes with both copied and deleted cells, flag 2 only with copied ones, and flags 1 and
  // 3 with neither. The range rows 3 to 5, columns 0 to 256 wholly holds the anchor's rows 3 to 5
  // and columns 1 to 2.
  const Case cases[] = {{0, true, true}, {1, false, false}, {2, true, false}, {3, false, false}};
  for (const auto& c : cases) {
    auto r = Anchor({c.Flag, 1, 0, 3, 0, 2, 0, 5, 0});
    EXPECT_EQ(r->AllowCopy(3, 5, 0, 256), c.Copy) << c.Flag;
    EXPECT_EQ(r->AllowDelete(3, 5, 0, 256), c.Delete) << c.Flag;
    EXPECT_FALSE(r->AllowCopy(4, 5, 0, 256)) << c.Flag;    // not entirely inside
    EXPECT_FALSE(r->AllowDelete(3, 5, 2, 256)) << c.Flag;  // nor here
  }
}

TEST(EscherAnchor, CopyMovesByTheOffsets) {
  kit::FixedSheet sheet;
  kit::BuiltDrawing d;
  TEscherSpContainerRecord* shape = d.AddShape(1025, {2, 1, 10, 3, 20, 2, 30, 5, 40}, &sheet);
  d.Tree.Root()->ClearCopiedTo();
  // The offsets are 10 rows and 2 columns: rows 3 and 5 become 13 and 15 and columns 1 and 2
  // become 3 and 4, while the dx and dy values are kept.
  TEscherRecord* copy = shape->ClientAnchor->CopyDwg(10, 2, &sheet);
  auto* a = dynamic_cast<TEscherClientAnchorRecord*>(copy);
  ASSERT_NE(a, nullptr);
  const TClientAnchor c = a->GetAnchor();
  EXPECT_EQ(c.Row1, 13);
  EXPECT_EQ(c.Row2, 15);
  EXPECT_EQ(c.Col1, 3);
  EXPECT_EQ(c.Col2, 4);
  EXPECT_EQ(c.Dy1, 20);
  EXPECT_EQ(a->SaveRect.y2 - a->SaveRect.y1, shape->ClientAnchor->SaveRect.y2 - shape->ClientAnchor->SaveRect.y1);
  // The copy is its new container's anchor and the drawing's.
  EXPECT_EQ(static_cast<TEscherSpContainerRecord*>(a->FParent)->ClientAnchor, a);
  // The drawing's anchor cache now holds the original and the copy.
  EXPECT_EQ(d.Tree.Cache().Anchor->Count(), 2);
  EXPECT_EQ(d.Patriarch()->FContainedRecords.Count(), 3);
}

}  // namespace
}  // namespace legacyxls
