// Range lists, the spatial index, merged cells and hyperlinks: the range
// arithmetic against tables of cases, the index against brute force, and
// what we write against xlrd.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <random>
#include <set>
#include <tuple>

#include "../core/RecordTestHelpers.h"
#include "Biff8TestSupport.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/MergedCells.h"
#include "engine/biff8/QuadTree.h"
#include "engine/biff8/RangeValuesList.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/TokenAdjustContext.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {
namespace range_lists_test {

using Bounds = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // rows, then columns

// Returns the message id of the engine exception the action throws, or -1 when it returns
// normally. Exceptions of other types pass through.
int32_t XlsMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

// A multiset, so the comparison ignores list order but still counts duplicate ranges.
std::multiset<Bounds> BoundsOf(const TRangeValuesList& list) {
  std::multiset<Bounds> out;
  for (const TExcelRange& r : list.Ranges()) out.insert({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
  return out;
}

// Uses Add, not AddJoined, so the ranges enter as given even when the settings join.
TRangeValuesList ListOf(const TRangeListSettings& settings, std::initializer_list<Bounds> ranges) {
  TRangeValuesList list(settings);
  for (const auto& [r1, r2, c1, c2] : ranges) list.Add(TExcelRange::Create(r1, r2, c1, c2));
  return list;
}

TXlsCellRange WholeRows(int32_t top, int32_t bottom) {
  // Arguments are top, left, bottom, right, so this band covers every column of rows top..bottom.
  return TXlsCellRange::Create(top, 0, bottom, DzvConsts::MaxColumn());
}

// Inserting and deleting rows.
TEST(RangeValuesList, RowsInsertedAndDeleted) {
  struct Case {
    const char* what;
    TXlsCellRange band;
    int32_t rowCount;
    std::initializer_list<Bounds> before, after;
  };
  // A negative count deletes the band. For "rows 5..9 deleted": 6..8 lies wholly inside and goes,
  // 3..8 keeps 3..4, and 7..12 keeps rows 10..12, which move up by five to 5..7. For the split
  // case the band is row 3, columns 4..5, so only the middle columns of the range grow from 2..8
  // to 2..9.
  const Case cases[] = {
      {"row 10 inserted three times", WholeRows(10, 10), 3,
       {{12, 15, 0, 3}, {5, 11, 0, 3}, {2, 8, 0, 3}},
       {{15, 18, 0, 3}, {5, 14, 0, 3}, {2, 8, 0, 3}}},
      {"rows 5..9 deleted", WholeRows(5, 9), -1,
       {{3, 8, 0, 3}, {6, 8, 0, 3}, {7, 12, 0, 3}},
       {{3, 4, 0, 3}, {5, 7, 0, 3}}},
      {"rows inserted in columns 4..5 split a wider range", TXlsCellRange::Create(3, 4, 3, 5), 1,
       {{2, 8, 2, 8}},
       {{2, 8, 2, 3}, {2, 8, 6, 8}, {2, 9, 4, 5}}},
      {"a range sticking out left keeps its left part", TXlsCellRange::Create(3, 4, 3, 5), 2,
       {{4, 6, 2, 5}},
       {{4, 6, 2, 3}, {6, 8, 4, 5}}},
      {"past the last row a range collapses onto it", WholeRows(10, 10), 1,
       {{DzvConsts::MaxRow(), DzvConsts::MaxRow(), 0, 3}},
       {{DzvConsts::MaxRow(), DzvConsts::MaxRow(), 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRangeValuesList list = ListOf(TRangeListSettings::DataValidation(), c.before);
    // The last argument is the column count, 0 here, so only rows move.
    list.ArrangeInsertRange(c.band, c.rowCount, TSheetInfo{}, 0);
    EXPECT_EQ(std::multiset<Bounds>(c.after), BoundsOf(list));
  }
}

TEST(RangeValuesList, ColumnsAndSingleCells) {
  // Columns work as rows do.
  TRangeValuesList cols = ListOf(TRangeListSettings::DataValidation(), {{0, 3, 12, 15}, {0, 3, 2, 8}});
  // Three columns inserted at column 10: a range from 12 shifts to 15..18, and one ending at 8 is
  // left alone.
  cols.ArrangeInsertRange(TXlsCellRange::Create(0, 10, DzvConsts::MaxRow(), 10), 0, TSheetInfo{}, 3);
  EXPECT_EQ((std::multiset<Bounds>{{0, 3, 15, 18}, {0, 3, 2, 8}}), BoundsOf(cols));
  // A piece left as one cell goes only when single cells are not kept.
  for (const bool keep : {true, false}) {
    TRangeListSettings settings = TRangeListSettings::MergedCells();
    settings.KeepSingleCells = keep;
    TRangeValuesList list = ListOf(settings, {{0, 0, 0, 2}});
    // Inserting one row in column 1 of row 0 moves that cell down and splits 0..0×0..2 into three
    // one-cell pieces: (0,0), (1,1) and (0,2).
    list.ArrangeInsertRange(TXlsCellRange::Create(0, 1, 0, 1), 1, TSheetInfo{}, 0);
    EXPECT_EQ(keep ? 3 : 0, list.Count()) << keep;  // every piece is one cell
  }
}

TEST(RangeValuesList, JoinClearMoveAndCopy) {
  // Joining on add.
  for (const bool join : {true, false}) {
    TRangeListSettings settings = TRangeListSettings::DataValidation();
    settings.JoinOnAdd = join;
    TRangeValuesList list = ListOf(settings, {{1, 3, 2, 4}});
    // The new range starts right below 1..3 in the same columns, so a joining list makes one range
    // 1..6.
    list.AddJoined(std::make_unique<TExcelRange>(TExcelRange::Create(4, 6, 2, 4)));
    const std::multiset<Bounds> joined{{1, 6, 2, 4}}, apart{{1, 3, 2, 4}, {4, 6, 2, 4}};
    EXPECT_EQ(join ? joined : apart, BoundsOf(list));
  }
  // Clearing a block keeps the pieces around it.
  TRangeValuesList cleared = ListOf(TRangeListSettings::DataValidation(), {{0, 4, 0, 4}, {10, 12, 0, 0}});
  // The hole is rows 1..3, columns 1..3 of 0..4×0..4; the four pieces around it stay, along with
  // the unrelated range.
  EXPECT_TRUE(cleared.ClearRange(TXlsCellRange::Create(1, 1, 3, 3)));
  EXPECT_EQ((std::multiset<Bounds>{{10, 12, 0, 0}, {0, 4, 4, 4}, {4, 4, 0, 3}, {0, 3, 0, 0}, {0, 0, 1, 3}}),
            BoundsOf(cleared));
  // False when the cleared block meets no range.
  EXPECT_FALSE(cleared.ClearRange(TXlsCellRange::Create(20, 20, 30, 30)));
  // A move removes what it lands on and keeps what it moved.
  TRangeValuesList moved = ListOf(TRangeListSettings::MergedCells(), {{0, 1, 0, 1}, {10, 12, 0, 3}});
  // The source 0..1×0..1 lands on rows 10..11 of 10..12×0..3, which is cut to what it does not
  // cover: row 12 of columns 0..1 and columns 2..3 of all three rows.
  moved.MoveRange(TXlsCellRange::Create(0, 0, 1, 1), 10, TSheetInfo{}, 0);
  EXPECT_EQ((std::multiset<Bounds>{{10, 11, 0, 1}, {12, 12, 0, 1}, {10, 12, 2, 3}}), BoundsOf(moved));
  // On another sheet a move changes nothing.
  TSheetInfo other;
  other.SourceSheet = 1;
  // With SourceSheet set to 1 the move leaves all three ranges where they are.
  moved.MoveRange(TXlsCellRange::Create(10, 0, 12, 3), 40, other, 0);
  EXPECT_EQ(3, moved.Count());
  // Copies into inserted rows, and beyond the sheet message 49.
  TRangeValuesList copied = ListOf(TRangeListSettings::MergedCells(), {{0, 1, 0, 1}});
  // The source is copied twice, stacked from row 2, so the copies take rows 2..3 and 4..5.
  copied.CopyRange(TXlsCellRange::Create(0, 0, 1, 1), 2, 0, 2, 0);
  EXPECT_EQ((std::multiset<Bounds>{{0, 1, 0, 1}, {2, 3, 0, 1}, {4, 5, 0, 1}}), BoundsOf(copied));
  EXPECT_EQ(XlsMsg::ErrTooManyRows,
            XlsMessageOf([&] { copied.CopyRange(TXlsCellRange::Create(0, 0, 1, 1), DzvConsts::MaxRow(), 0, 1, 0); }));
  // Copying a list from itself throws InternalError.
  EXPECT_EQ(XlsMsg::InternalError, XlsMessageOf([&] { copied.CopyFrom(copied); }));
}

// Keeps list order, for cases where the order of copies matters.
std::vector<Bounds> InOrder(const TRangeValuesList& list) {
  std::vector<Bounds> out;
  for (const TExcelRange& r : list.Ranges()) out.push_back({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
  return out;
}

// Copies into inserted blocks after the insert itself: ranges next to the
// insertion grow, ranges the insert widened stay, others are copied.
TEST(RangeValuesList, InsertAndCopyGrowsOrCopies) {
  const int32_t maxRow = DzvConsts::MaxRow();
  struct Case {
    const char* name;
    TRangeListSettings settings;
    std::initializer_list<Bounds> before;
    TXlsCellRange source;
    int32_t destRow, destCol, rowCount, colCount;
    bool shiftSource;
    std::vector<Bounds> after;
  };
  const TRangeListSettings cf = TRangeListSettings::ConditionalFormats();
  const TRangeListSettings dv = TRangeListSettings::DataValidation();
  // In the "one copy per block" case the range on row 1 of a three-row source gets a copy in each
  // block, at 10+1 = 11 and at 10+3+1 = 14. In "grows down" the range ends on the source row 4
  // right above the inserted rows 5..7, so it grows to 0..7 rather than being copied.
  const Case cases[] = {
      {"grows down over rows inserted right below it", cf, {{0, 4, 0, 0}}, TXlsCellRange::Create(4, 0, 4, 0), 5, 0,
       3, 0, true, {{0, 7, 0, 0}}},
      {"a range covering the source gets one copy over every block", cf, {{0, 1, 0, 1}},
       TXlsCellRange::Create(0, 0, 1, 1), 10, 0, 2, 0, true, {{0, 1, 0, 1}, {10, 13, 0, 1}}},
      {"a range inside the source gets one copy per block", cf, {{1, 1, 0, 0}}, TXlsCellRange::Create(0, 0, 2, 0),
       10, 0, 2, 0, true, {{1, 1, 0, 0}, {11, 11, 0, 0}, {14, 14, 0, 0}}},
      {"grows up over rows inserted right above it", cf, {{7, 20, 0, 0}}, TXlsCellRange::Create(5, 0, 6, 0), 5, 0,
       1, 0, true, {{5, 20, 0, 0}}},
      {"a range the insert widened stays", cf, {{0, 9, 0, 0}}, TXlsCellRange::Create(2, 0, 3, 0), 4, 0, 1, 0, true,
       {{0, 9, 0, 0}}},
      {"another column line copies, clipped to the source's columns", cf, {{0, 1, 0, 5}},
       TXlsCellRange::Create(0, 1, 1, 2), 2, 4, 1, 0, true, {{0, 1, 0, 5}, {2, 3, 4, 5}}},
      {"columns: grows right", cf, {{0, 0, 0, 2}}, TXlsCellRange::Create(0, 2, 0, 2), 0, 3, 0, 2, true,
       {{0, 0, 0, 4}}},
      {"columns: a range inside the source gets one copy per block", cf, {{0, 0, 1, 1}},
       TXlsCellRange::Create(0, 0, 0, 2), 0, 10, 0, 2, true, {{0, 0, 1, 1}, {0, 0, 11, 11}, {0, 0, 14, 14}}},
      {"copies stop at the last row", cf, {{0, 0, 0, 0}}, TXlsCellRange::Create(0, 0, 0, 0), maxRow, 0, 3, 0, true,
       {{0, 0, 0, 0}, {maxRow, maxRow, 0, 0}}},
      {"a source below the insertion is looked for where it moved", cf, {{20, 29, 0, 0}},
       TXlsCellRange::Create(20, 0, 29, 0), 0, 0, 1, 0, true, {{20, 29, 0, 0}}},
      {"a source taken where it lies", cf, {{20, 29, 0, 0}}, TXlsCellRange::Create(20, 0, 29, 0), 0, 0, 1, 0, false,
       {{20, 29, 0, 0}, {0, 9, 0, 0}}},
      {"ranges away from the source stay", cf, {{50, 60, 3, 3}}, TXlsCellRange::Create(0, 0, 9, 0), 20, 0, 1, 0,
       true, {{50, 60, 3, 3}}},
      {"no count makes nothing", cf, {{0, 0, 0, 0}}, TXlsCellRange::Create(0, 0, 0, 0), 5, 0, 0, 0, true,
       {{0, 0, 0, 0}}},
      {"without joining a copy next to a range is its own", cf, {{0, 0, 0, 0}, {3, 3, 0, 0}},
       TXlsCellRange::Create(0, 0, 0, 0), 2, 0, 1, 0, true, {{0, 0, 0, 0}, {3, 3, 0, 0}, {2, 2, 0, 0}}},
      {"joining lists join the copy with its neighbour", dv, {{0, 0, 0, 0}, {3, 3, 0, 0}},
       TXlsCellRange::Create(0, 0, 0, 0), 2, 0, 1, 0, true, {{0, 0, 0, 0}, {2, 3, 0, 0}}},
  };
  for (const Case& c : cases) {
    TRangeValuesList list = ListOf(c.settings, c.before);
    TExcelRange bounds = TExcelRange::Create(0, 0, 0, 0);
    // The call takes colCount before rowCount, the reverse of the Case fields.
    list.InsertAndCopyRange(c.source, c.destRow, bounds, c.colCount, c.rowCount, c.destCol, c.shiftSource);
    EXPECT_EQ(c.after, InOrder(list)) << c.name;
  }
  // Copying while walking: with collecting off each copy joins at once, so
  // a later range's copy may join an earlier copy.
  TRangeListSettings atOnce = dv;
  atOnce.CollectCopies = false;
  TRangeValuesList list = ListOf(atOnce, {{0, 0, 0, 0}, {0, 0, 1, 1}});
  TExcelRange bounds;
  // Source row 0, columns 0..1, copied once to row 5 from column 3: the two one-cell copies (5,3)
  // and (5,4) join into 5..5×3..4 as soon as the second is made.
  list.InsertAndCopyRange(TXlsCellRange::Create(0, 0, 0, 1), 5, bounds, 0, 1, 3, true);
  EXPECT_EQ((std::vector<Bounds>{{0, 0, 0, 0}, {0, 0, 1, 1}, {5, 5, 3, 4}}), InOrder(list));
  // Here bounds ends as the rectangle around all three ranges, rows 0..5 and columns 0..4.
  EXPECT_EQ(TExcelRange::Create(0, 5, 0, 4), bounds);
}

TEST(RangeValuesList, ReplaceByCopiesKeepsOnlyTheCopies) {
  TRangeValuesList list =
      ListOf(TRangeListSettings::ConditionalFormats(), {{0, 4, 0, 0}, {50, 60, 0, 0}, {2, 3, 1, 1}});
  TExcelRange bounds = TExcelRange::Create(50, 60, 0, 0);
  // Rows 5..7 inserted below the source row 4: nothing grows, everything
  // meeting the source is copied, in list order, nothing joined.
  list.ReplaceByCopies(TXlsCellRange::Create(3, 0, 4, 1), 5, bounds, 0, 2, 0);
  // 0..4 covers both source rows, so it becomes one copy over both blocks, 5..8. The cell at row 3
  // of column 1 gets one copy per block, at 5 and 7. The range at 50..60 meets nothing and is
  // gone.
  EXPECT_EQ((std::vector<Bounds>{{5, 8, 0, 0}, {5, 5, 1, 1}, {7, 7, 1, 1}}), InOrder(list));
  // The rectangle passed in (rows 50..60) is widened by the copies to columns 0..1 and rows from
  // 5.
  EXPECT_EQ(TExcelRange::Create(5, 60, 0, 1), bounds);
  // A source no range meets leaves nothing to copy, so the list ends empty.
  list.ReplaceByCopies(TXlsCellRange::Create(100, 0, 100, 0), 200, bounds, 0, 1, 0);
  EXPECT_EQ(0, list.Count());
}

TEST(RangeValuesList, RecordArithmeticAndRef8) {
  const TRangeValuesList dv(TRangeListSettings::DataValidation());
  // A record holds up to 432 ranges, so 433 need two. Each record costs 6 bytes on top of 8 per
  // range, which gives 2*6 + 433*8.
  EXPECT_EQ(1, dv.RecordCount(0));
  EXPECT_EQ(1, dv.RecordCount(432));
  EXPECT_EQ(2, dv.RecordCount(433));
  EXPECT_EQ(2 * 6 + 433 * 8, dv.TotalSize(433, 0));
  EXPECT_EQ(1, dv.RangesInRecord(1, 433));
  // The first record of 433 is full: 432 ranges of 8 bytes, plus the 4 extra bytes passed in, plus
  // 2.
  EXPECT_EQ(8 * 432 + 4 + 2, dv.RecordDataSize(0, 433, 4));
  // Whole columns read with the limits become whole columns of the model;
  // a range on the last row itself stays.
  TExcelRange r;
  // First row 0 and last row 0xFFFF: with the limits flag set, the last row becomes
  // DzvConsts::MaxRow().
  const plat::TBytes whole = {0, 0, 0xFF, 0xFF, 1, 0, 1, 0};
  r.LoadFromBiff8(whole, 0, true);
  EXPECT_EQ(DzvConsts::MaxRow(), r.LastRow);
  // When the first row is also 0xFFFF, the last row stays 0xFFFF.
  const plat::TBytes last = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0};
  r.LoadFromBiff8(last, 0, true);
  EXPECT_EQ(0xFFFF, r.LastRow);
  // Saving caps with the limits and raises without them.
  const TExcelRange big = TExcelRange::Create(0, 1048575, 0, 3);
  // Row 1048575 is written as 0xFFFF with the limits flag; without it the save throws
  // ErrTooManyRows.
  EXPECT_EQ((plat::TBytes{0, 0, 0xFF, 0xFF, 0, 0, 3, 0}), big.SaveToBiff8(true));
  EXPECT_EQ(XlsMsg::ErrTooManyRows, XlsMessageOf([&] { big.SaveToBiff8(false); }));
  EXPECT_EQ(u"Too many rows (1048576): The maximum number of rows supported by this file format is 65536.",
            DzvGetXlsMessage(XlsMsg::ErrTooManyRows, {1048576, 65536}));
}

// The spatial index.

struct TItem : TExcelRange {};

std::vector<std::unique_ptr<TItem>> RandomItems(int count, uint32_t seed) {
  // Fixed seeds keep the items and queries the same on every run.
  std::mt19937 random(seed);
  std::vector<std::unique_ptr<TItem>> items;
  for (int i = 0; i < count; ++i) {
    auto item = std::make_unique<TItem>();
    const int32_t r = static_cast<int32_t>(random() % 5000), c = static_cast<int32_t>(random() % 300);
    // Every 13th item may be up to 2000 rows tall and every 17th up to 200 columns wide, so a few
    // large items sit among many small ones.
    const int32_t h = static_cast<int32_t>(random() % (i % 13 == 0 ? 2000 : 8));
    const int32_t w = static_cast<int32_t>(random() % (i % 17 == 0 ? 200 : 4));
    item->SetBounds(r, r + h, c, c + w);
    items.push_back(std::move(item));
  }
  return items;
}

TEST(QuadTree, AgreesWithBruteForce) {
  const auto items = RandomItems(10000, 57);
  TQuadTree<TItem> tree;
  for (const auto& item : items) tree.Add(item.get());
  std::mt19937 random(99);
  for (int q = 0; q < 300; ++q) {
    // Queries reach past the items (rows up to 7000 against tops below 5000, columns up to 500),
    // so empty and edge areas are searched too.
    const int32_t top = static_cast<int32_t>(random() % 7000), left = static_cast<int32_t>(random() % 500);
    const int32_t bottom = top + static_cast<int32_t>(random() % 300), right = left + static_cast<int32_t>(random() % 40);
    for (const bool contained : {false, true}) {
      std::vector<const TItem*> expected, got;
      for (const auto& item : items)
        if (item->MatchesRect(top, left, bottom, right, contained)) expected.push_back(item.get());
      tree.ForEachInRange(top, left, bottom, right, contained, [&](const TItem* item) { got.push_back(item); });
      // Both lists are sorted pointers, so equality also shows that the tree reports no item
      // twice.
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      ASSERT_EQ(expected, got) << q << " " << contained;  // each item once
    }
    // Every cell of the range FindCell gives has the same candidates.
    const int32_t row = top, col = left;
    std::vector<TItem*> candidates;
    TExcelRange area;
    // A cell that FindCell does not find is skipped. Otherwise every item meeting the returned
    // area must be among its candidates.
    if (!tree.FindCell(row, col, candidates, area)) continue;
    ASSERT_TRUE(area.HasCell(row, col));
    std::set<const TItem*> found(candidates.begin(), candidates.end());
    for (const auto& item : items)
      if (item->Intersects(area)) {
        ASSERT_TRUE(found.count(item.get())) << q;
      }
  }
}

TEST(QuadTree, NineItemsAreOneLeafAndTheTenthSplitsIt) {
  std::vector<std::unique_ptr<TItem>> items;
  TQuadTree<TItem> tree;
  for (int i = 0; i < 9; ++i) {
    items.push_back(std::make_unique<TItem>());
    items.back()->SetBounds(3 + i, 3 + i, 5, 6 + i);
    tree.Add(items.back().get());
  }
  TExcelRange bounds;
  bool leaf = false;
  int32_t own = 0;
  // Nine items stay in one leaf whose bounds are tight around them: rows 3..11 and columns 5
  // through 6+8 = 14.
  ASSERT_TRUE(tree.RootBounds(bounds, leaf, own));
  EXPECT_TRUE(leaf);
  EXPECT_EQ(TExcelRange::Create(3, 11, 5, 14), bounds);
  std::vector<TItem*> candidates;
  TExcelRange area;
  ASSERT_TRUE(tree.FindCell(7, 7, candidates, area));
  EXPECT_EQ(9u, candidates.size());
  // In a single leaf the area FindCell returns is the whole leaf.
  EXPECT_EQ(bounds, area);
  // The tenth squares the root; a whole column straddling its middle stays in it.
  items.push_back(std::make_unique<TItem>());
  items.back()->SetBounds(0, 15, 8, 8);
  tree.Add(items.back().get());
  ASSERT_TRUE(tree.RootBounds(bounds, leaf, own));
  EXPECT_FALSE(leaf);
  // After the split the root is the square 0..15 on both axes. The item on column 8 across rows
  // 0..15 spans its middle, so the root keeps at least one item of its own.
  EXPECT_EQ(TExcelRange::Create(0, 15, 0, 15), bounds);
  EXPECT_GE(own, 1);
  // An item outside wraps the root in a larger square holding it.
  items.push_back(std::make_unique<TItem>());
  items.back()->SetBounds(40, 40, 40, 40);
  tree.Add(items.back().get());
  ASSERT_TRUE(tree.RootBounds(bounds, leaf, own));
  // An item at (40,40) makes a new root 0..63 that holds the old one. It keeps one item of its
  // own.
  EXPECT_EQ(TExcelRange::Create(0, 63, 0, 63), bounds);
  EXPECT_EQ(1, own);
  tree.Clear();
  // The tree holds raw pointers and Clear does not free them; items owns the TItem objects.
  EXPECT_EQ(5, items[2]->FirstCol);  // not owned: alive
}

// Merged cells.

TEST(MergedCells, MergeLookupAndUnmerge) {
  TMergedCellList list;
  // Arguments are first row, first column, last row, last column. The two blocks overlap at (1,1),
  // so they merge into the one area 0..2×0..2.
  list.MergeCells(0, 0, 1, 1, true);
  list.MergeCells(1, 1, 2, 2, true);
  ASSERT_EQ(1, list.Count());
  for (int32_t r = 0; r <= 2; ++r)
    for (int32_t c = 0; c <= 2; ++c) EXPECT_EQ(TXlsCellRange::Create(0, 0, 2, 2), list.CellMergedBounds(r, c));
  // A cell in no area reports itself as a one-cell range.
  EXPECT_EQ(TXlsCellRange::Create(5, 5, 5, 5), list.CellMergedBounds(5, 5));
  // A block touching two areas takes both, and a third its bounds reach.
  list.MergeCells(10, 0, 11, 1, true);
  list.MergeCells(10, 5, 12, 6, true);
  list.MergeCells(0, 8, 0, 9, true);
  // Row 11, columns 1..5 touches both areas below row 10, so all three become 10..12×0..6. The
  // area on row 0 stays separate, leaving three areas.
  list.MergeCells(11, 1, 11, 5, true);
  EXPECT_EQ(TXlsCellRange::Create(10, 0, 12, 6), list.CellMergedBounds(11, 3));
  EXPECT_EQ(3, list.Count());
  // Unmerging only part of an area removes nothing; giving the area's exact bounds removes it.
  list.UnmergeCells(0, 8, 0, 8);
  EXPECT_EQ(3, list.Count());
  list.UnmergeCells(0, 8, 0, 9);
  EXPECT_EQ(2, list.Count());
  list.UnmergeAllInRange(2, 2, 10, 10, false);  // touches both
  EXPECT_EQ(0, list.Count());
  // Unusable ranges are ignored.
  list.AddRange(TXlsCellRange::Create(3, 3, 3, 3));
  // A one-cell range and a range whose bottom is above its top are not added.
  list.AddRange(TXlsCellRange::Create(3, 3, 2, 4));
  EXPECT_TRUE(list.IsEmpty());
}

TEST(MergedCells, RowDeletionAndBounds) {
  TMergedCellList list;
  list.AddRange(TXlsCellRange::Create(0, 0, 1, 2));
  list.AddRange(TXlsCellRange::Create(0, 5, 1, 5));
  // Deleting row 1 leaves the second area a single cell, which is dropped. The first keeps row 0
  // and columns 0..2.
  list.DeleteRange(WholeRows(1, 1), 1, TSheetInfo{}, 0);
  ASSERT_EQ(1, list.Count());
  // GetMergedRange reports one-based bounds: row 0 and columns 0..2 come back as 1,1,1,3.
  EXPECT_EQ(TXlsCellRange::Create(1, 1, 1, 3), list.GetMergedRange(0));
  TXlsCellRange used = TXlsCellRange::Create(0, -1, 0, 0);
  // The expected result has Left 0, not the -1 passed in, and Right 3.
  list.ExtendBounds(used);
  EXPECT_EQ(0, used.Left);
  EXPECT_EQ(3, used.Right);
}

// The steps LibreOffice took (lo_edits.py) replayed on the areas of the same
// workbook. LibreOffice drops an area whose first cell a deletion removes;
// the list keeps what is left of it (unless one cell), as the listed extras.
TEST(MergedCells, RowAndColumnEditsAsLibreOffice) {
  std::ifstream in(biff8test::DataPath("ranges", "lo_edits.txt"));
  ASSERT_TRUE(in.good());
  std::vector<std::tuple<std::string, int32_t, int32_t>> steps;
  std::map<int, std::multiset<Bounds>> office;
  // Lines tagged "s" give a step's kind, index and count; other lines give one expected area,
  // tagged with the step number it follows.
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string tag;
    int step = 0;
    fields >> tag >> step;
    if (tag == "s") {
      std::string kind;
      int32_t index = 0, count = 0;
      fields >> kind >> index >> count;
      steps.emplace_back(kind, index, count);
    } else {
      int32_t r1, r2, c1, c2;
      fields >> r1 >> r2 >> c1 >> c2;
      office[step].insert({r1, r2, c1, c2});
    }
  }
  ASSERT_EQ(7u, steps.size());
  const std::map<int, std::multiset<Bounds>> extras = {
      {3, {{0, 3, 0, 1}}}, {4, {{0, 3, 0, 1}, {10, 10, 2, 3}}}, {5, {{3, 6, 0, 1}, {13, 13, 2, 3}}}, {6, {{3, 6, 0, 1}}}};
  TMergedCellList list;  // the areas of xlwt_merged.xls
  for (const auto& r : {TXlsCellRange::Create(0, 0, 1, 2), TXlsCellRange::Create(3, 0, 3, 5),
                        TXlsCellRange::Create(5, 1, 9, 1), TXlsCellRange::Create(12, 3, 14, 4)})
    list.AddRange(r);
  const int32_t lastRow = DzvConsts::MaxRow(), lastCol = DzvConsts::MaxColumn();
  for (size_t step = 0; step < steps.size(); ++step) {
    const auto& [kind, index, count] = steps[step];
    // A step covers count rows or columns from index, across the whole sheet.
    const TXlsCellRange rows = TXlsCellRange::Create(index, 0, index + count - 1, lastCol);
    const TXlsCellRange cols = TXlsCellRange::Create(0, index, lastRow, index + count - 1);
    if (kind == "insert-rows") list.InsertAndCopyRange(rows, index, TSheetInfo{}, 2, 2, 0, 1, 0);
    if (kind == "delete-rows") list.DeleteRange(rows, 1, TSheetInfo{}, 0);
    if (kind == "insert-cols") list.InsertAndCopyRange(cols, 0, TSheetInfo{}, 3, 2, 1, 0, index);
    if (kind == "delete-cols") list.DeleteRange(cols, 0, TSheetInfo{}, 1);
    std::multiset<Bounds> ours, expected = office[static_cast<int>(step)];
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TExcelRange& r = list.Items(i);
      ours.insert({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
    }
    // The areas the list keeps and the reference drops are added to what it expects for that step.
    if (auto it = extras.find(static_cast<int>(step)); it != extras.end())
      expected.insert(it->second.begin(), it->second.end());
    EXPECT_EQ(expected, ours) << "step " << step << " " << kind;
  }
}

TEST(MergedCells, RecordsOf513) {
  TMergedCellList list;
  // 1027 one-row areas on even rows, enough for two full records of 513 and one of 1.
  for (int32_t i = 0; i < 1027; ++i) list.AddRange(TXlsCellRange::Create(2 * i, 0, 2 * i, 1));
  TCollectingStream out;
  list.SaveToStream(out, nullptr);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), list.TotalSize(nullptr));
  std::vector<int32_t> counts;
  // Each record is a type word, a size word and the count word that starts its body, so the walk
  // moves 4 + size bytes at a time.
  for (size_t pos = 0; pos < out.Bytes.size();) {
    EXPECT_EQ(0x00E5, BytesGetUInt16(out.Bytes, static_cast<int64_t>(pos)));
    const int32_t size = BytesGetUInt16(out.Bytes, static_cast<int64_t>(pos + 2));
    counts.push_back(BytesGetUInt16(out.Bytes, static_cast<int64_t>(pos + 4)));
    pos += 4 + static_cast<size_t>(size);
  }
  EXPECT_EQ((std::vector<int32_t>{513, 513, 1}), counts);
  // Read back through the record class.
  TMergedCellList back;
  // The first record's body without its 4-byte header: the count word and 513 ranges of 8 bytes.
  TxBaseRecord first(0x00E5, plat::TBytes(out.Bytes.begin() + 4, out.Bytes.begin() + 4 + 2 + 513 * 8));
  back.LoadFromRecord(first, nullptr);
  EXPECT_EQ(513, back.Count());
  // The second area, row 2 and columns 0..1, reads back one-based as 3,1,3,2.
  EXPECT_EQ(TXlsCellRange::Create(3, 1, 3, 2), back.GetMergedRange(1));
  // A block with nothing inside writes nothing.
  const TXlsCellRange empty = TXlsCellRange::Create(1, 5, 1, 9);
  TCollectingStream none;
  list.SaveToStream(none, &empty);
  EXPECT_TRUE(none.Bytes.empty());
  EXPECT_EQ(0, list.TotalSize(&empty));
}

// Hyperlinks.

using biff8test::MakeLink;

plat::TBytes Saved(THLinkRecord& link) {
  TCollectingStream out;
  link.SaveToStream(out);
  // The size the record reports must match the bytes it writes.
  EXPECT_EQ(static_cast<size_t>(link.TotalSize()), out.Bytes.size());
  return out.Bytes;
}

std::unique_ptr<THLinkRecord> ReadBack(const plat::TBytes& saved) {
  // The body length is the word at offset 2, after the 2-byte type; the body starts at 4.
  const int32_t size = BytesGetUInt16(saved, 2);
  return THLinkRecord::CreateHLinkRecord(0x01B8, std::span<const uint8_t>(saved).subspan(4, static_cast<size_t>(size)));
}

TEST(HLinks, FourKindsRoundTrip) {
  const plat::UString wide = u"C:\\data\\\u0416\u0444.xls";
  // The last two cases are a path with non-ASCII letters and a URL with no text.
  const THyperLink links[] = {
      MakeLink(hl_URL, u"https://example.com/a", u"", u"Example", u"Go there"),
      MakeLink(hl_LocalFile, u"..\\..\\data\\book.xls"),
      MakeLink(hl_UNC, u"\\\\server\\share\\book.xls", u"Sheet1!B2"),
      MakeLink(hl_CurrentWorkbook, u"", u"Sheet2!A1"),
      MakeLink(hl_LocalFile, wide),
      MakeLink(hl_URL, u""),
  };
  for (const THyperLink& link : links) {
    auto record = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(1, 2, 1, 2), link);
    const plat::TBytes saved = Saved(*record);
    const THyperLink back = ReadBack(saved)->GetHyperLink();
    EXPECT_EQ(link.LinkType, back.LinkType);
    EXPECT_EQ(link.Text, back.Text);
    EXPECT_EQ(link.TextMark, back.TextMark);
    EXPECT_EQ(link.Description, back.Description);
  }
  // The URL writes flags 0x17 and its tooltip with the same Ref8.
  auto url = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(1, 2, 1, 2), links[0]);
  const plat::TBytes saved = Saved(*url);
  EXPECT_EQ(0x17u, BytesGetUInt32(saved, 4 + 28));
  // The tooltip record starts right after the link record. It begins with 0x0800, and 6 bytes in
  // it repeats the link's first 8 body bytes.
  const size_t tip = 4 + BytesGetUInt16(saved, 2);
  EXPECT_EQ(0x0800, BytesGetUInt16(saved, static_cast<int64_t>(tip)));
  EXPECT_TRUE(std::equal(saved.begin() + 4, saved.begin() + 12, saved.begin() + static_cast<int64_t>(tip) + 6));
  // The relative file writes two steps and only flag 0x01.
  auto file = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0), links[1]);
  const plat::TBytes fileBody = Saved(*file);
  EXPECT_EQ(0x01u, BytesGetUInt32(fileBody, 4 + 28));
  // The word 16 bytes after the 32-byte start of the body, read as the count of parent steps, is 2
  // for "..\..\".
  EXPECT_EQ(2, BytesGetUInt16(fileBody, 4 + 32 + 16));
  // The location writes flag 0x08 only.
  auto place = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0), links[3]);
  EXPECT_EQ(0x08u, BytesGetUInt32(Saved(*place), 4 + 28));
  // A tooltip of 300 characters is written as its first 255.
  auto longTip = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0),
                                                   MakeLink(hl_URL, u"https://a", u"", u"", plat::UString(300, u'x')));
  // The tooltip's size without headers is 12 plus two bytes for each of the 255 characters kept.
  EXPECT_EQ(12 + 2 * 255, longTip->ScreenTip->TotalSizeNoHeaders());
  // An unknown type is message 80.
  auto bad = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0), MakeLink(7, u"x"));
  // Link type 7 is accepted when the record is made and rejected only when it is saved.
  EXPECT_EQ(XlsMsg::ErrInvalidHyperlinkType, XlsMessageOf([&] { Saved(*bad); }));
}

TEST(HLinks, UnknownMonikerIsKeptUntilTheLinkIsSet) {
  auto link = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0),
                                                MakeLink(hl_URL, u"https://x", u"Mark", u"D"));
  const plat::TBytes saved = Saved(*link);
  plat::TBytes body(saved.begin() + 4, saved.end());
  // Another class id in place of the URL moniker's.
  const size_t moniker = 32 + 4 + 2 * 2;
  body[moniker] ^= 0x55;
  auto kept = THLinkRecord::CreateHLinkRecord(0x01B8, body);
  // With the class id not recognized, no text mark is read; the body is kept as it was.
  EXPECT_TRUE(kept->TextMark.empty());
  kept->SetBounds(4, 4, 6, 6);
  const plat::TBytes again = Saved(*kept);
  // After SetBounds the saved record still repeats the kept body from byte 8 on; only the first 8
  // body bytes, the cell range, follow the new bounds.
  EXPECT_TRUE(std::equal(body.begin() + 8, body.end(), again.begin() + 12));
  EXPECT_EQ(4, BytesGetUInt16(again, 4));
  kept->SetHyperLink(MakeLink(hl_CurrentWorkbook, u"", u"A1"));
  // Setting a link drops the kept body, so the record is written from the new link.
  EXPECT_TRUE(kept->KeptBody.empty());
  EXPECT_EQ(u"A1", ReadBack(Saved(*kept))->TextMark);
}

TEST(HLinks, CountsBeyondTheBodyAreMessage4) {
  auto link = THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(0, 0, 0, 0),
                                                MakeLink(hl_URL, u"https://x", u"M", u"Desc"));
  const plat::TBytes saved = Saved(*link);
  const plat::TBytes body(saved.begin() + 4, saved.end());
  for (const uint32_t count : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 1000u}) {
    plat::TBytes broken = body;
    // Offset 32 of the body holds the description's count. Zero, counts past the body and counts
    // that overflow a signed 32-bit value are all rejected.
    BytesSetUInt32(broken, 32, count);  // the description's count
    EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { THLinkRecord::CreateHLinkRecord(0x01B8, broken); }))
        << count;
  }
  // Every shorter prefix of the body, including the empty one, is rejected with the same message.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    const plat::TBytes shorter(body.begin(), body.begin() + static_cast<int64_t>(cut));
    EXPECT_EQ(XlsMsg::ErrExcelInvalid, XlsMessageOf([&] { THLinkRecord::CreateHLinkRecord(0x01B8, shorter); }))
        << cut;
  }
}

TEST(HLinks, ListSortsAndFollowsRows) {
  THLinkList list;
  for (const auto& [r, c] : {std::pair{4, 1}, std::pair{0, 0}, std::pair{2, 0}})
    list.AddRecord(THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(r, c, r, c), MakeLink(hl_URL, u"https://a")));
  TCollectingStream out;
  list.SaveToStream(out, nullptr, nullptr);
  std::vector<std::pair<int, int>> order;
  // The body starts 4 bytes into each record; its first word is the first row and its third word
  // is the first column.
  for (size_t pos = 0; pos < out.Bytes.size(); pos += 4 + BytesGetUInt16(out.Bytes, static_cast<int64_t>(pos + 2)))
    order.emplace_back(BytesGetUInt16(out.Bytes, static_cast<int64_t>(pos + 4)),
                       BytesGetUInt16(out.Bytes, static_cast<int64_t>(pos + 8)));
  EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {4, 1}}), order);
  // The links are written sorted; the list keeps the order they were added in.
  EXPECT_EQ(TXlsCellRange::Create(4, 1, 4, 1), list.Items(0).GetCellRange());
  // A link spanning columns beyond the inserted band stays.
  list.AddRecord(THLinkRecord::CreateFromHyperLink(TXlsCellRange::Create(5, 0, 5, 8), MakeLink(hl_URL, u"https://b")));
  // The band is row 1, columns 0..3. After the call the links at (2,0) and (4,1) sit two rows
  // lower, so (2,0) no longer has a link and (6,1) has one.
  list.InsertAndCopyRange(TXlsCellRange::Create(1, 0, 1, 3), 1, TSheetInfo{}, 2, 2, 0, 2, 0);
  // The link on row 5 reaches column 8, past the band's column 3, so it keeps its place.
  EXPECT_EQ(TXlsCellRange::Create(5, 0, 5, 8), list.Items(3).GetCellRange());
  EXPECT_EQ(TXlsCellRange::Create(4, 0, 4, 0), list.Items(2).GetCellRange());
  EXPECT_EQ(nullptr, list.LinkAt(2, 0));
  ASSERT_NE(nullptr, list.LinkAt(6, 1));
  // Deleting row 0 in columns 0..3 removes the link on (0,0), leaving three links.
  list.DeleteRange(TXlsCellRange::Create(0, 0, 0, 3), 1, TSheetInfo{}, 0);
  EXPECT_EQ(3, list.Count());
}

}  // namespace range_lists_test
}  // namespace
}  // namespace dzv
