// Client anchors: the position walks, objects following inserted and
// deleted rows, the xls limits on saving, and the anchors of LibreOffice's
// files as the independent walker reads them.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/CellRange.h"
#include "engine/core/RecordTestHelpers.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/DrawingObjectsTestSupport.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv::drawing_test {
namespace {

using namespace AnchorWalk;

std::string Fields(const TEscherImageAnchorRecord& a) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d,%d,%d,%d,%d", a.Flags, a.Col1, a.Dx1, a.Row1, a.Dy1, a.Col2, a.Dx2,
                a.Row2, a.Dy2);
  return buf;
}

// Inserting (count > 0) or deleting rows first..last of the whole sheet.
void InsertRows(TEscherRecord& anchor, int32_t first, int32_t last, int32_t count) {
  TSheetInfo info;
  anchor.ArrangeInsertRowsAndCols(TXlsCellRange::Create(first, 0, last, 255), count, false, &info, 0);
}

TEST(AnchorWalk, OffsetsAndFindsOverSheetSizes) {
  TSheetSizes s;
  s.Widths[2] = 0;  // hidden
  s.Widths[3] = 1000;
  s.LastColIndex = 5;
  EXPECT_EQ(2048 * 1024 * 2 + 512 * 1000, ColOffset(s, 0, 512, 3));
  EXPECT_EQ(-2048 * 1024 + 10 * 2048, ColOffset(s, 3, 10, 1));  // column 2 is hidden
  EXPECT_EQ(255 * 255 * 4 + 255 * 100, RowOffset(s, 1, 100, 5));

  struct Case {
    int32_t Start;
    int64_t Position;
    bool Keep;
    int32_t Col, Dx;
    int64_t Left;
  };
  const Case cases[] = {
      {0, 2048 * 1024 + 2048, false, 1, 1, 2048 * 1024},
      {0, 2048 * 1024 + 1024, false, 1, 0, 2048 * 1024},  // half a unit rounds to even
      {0, 0, false, 0, 0, 0},
      {1, -1, false, 0, 1024, -2048 * 1024},
      {1, -(2048 * 1024 * 3), false, 0, 0, 0},                         // left of column 0
      {0, int64_t{1} << 40, false, 5, 1024, 2048 * 1024 * 3 + 1000 * 1024},  // past the last column
      {2, 5000, true, 2, 0, 0},                                          // hidden column
      {3, 500 * 1000 + 500, true, 3, 500, 0},                            // 500.5 rounds to even
      {3, 501 * 1000 + 500, true, 3, 502, 0},                            // 501.5 rounds to even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Position);
    int32_t col = -1, dx = -1;
    int64_t left = -1;
    FindCol(s, c.Start, c.Position, c.Keep, col, dx, left);
    EXPECT_EQ(c.Col, col);
    EXPECT_EQ(c.Dx, dx);
    if (c.Col != 0 || c.Start == 0) {
      EXPECT_EQ(c.Left, left);
    }
  }
}

// Back up the sheet the walk takes the rows between those of their own
// height as runs: the same row, offset and edge as row by row over random
// heights (some hidden), looking at the rows of their own and not every row
// passed.
TEST(AnchorWalk, FindingBackwardsTakesRunsOfRowsAsRowByRow) {
  std::mt19937 random(174);
  auto between = [&](int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random); };
  for (int trial = 0; trial < 60; ++trial) {
    TSheetSizes stepwise;
    stepwise.LastRowIndex = 1048575;
    stepwise.DefaultHeight = trial % 10 == 9 ? 0 : between(1, 8190);
    for (int64_t n = between(0, 6); n > 0; --n)
      stepwise.Heights[static_cast<int32_t>(between(0, 1048575))] = between(0, 3) == 0 ? 0 : between(1, 8190);
    TSheetSizes runs = stepwise;
    runs.Runs = true;
    const auto start = static_cast<int32_t>(between(0, 1048576));
    // Anywhere from just above the start to past the first row.
    const int64_t position = -between(1, (static_cast<int64_t>(start) + 10) * 8190 * 255);
    SCOPED_TRACE(::testing::Message() << "trial " << trial << " from " << start << " back " << -position);
    int32_t rowStep = -1, dyStep = -1, rowRun = -1, dyRun = -1;
    int64_t topStep = -1, topRun = -1;
    FindRow(stepwise, start, position, false, rowStep, dyStep, topStep);
    FindRow(runs, start, position, false, rowRun, dyRun, topRun);
    EXPECT_EQ(rowStep, rowRun);
    EXPECT_EQ(dyStep, dyRun);
    if (rowStep > 0) {
      EXPECT_EQ(topStep, topRun);
      EXPECT_EQ(topStep, -RowOffset(stepwise, rowStep, 0, start));
    }
    EXPECT_LT(runs.RowsAsked, 40);
    if (start - rowStep > 1000) {
      EXPECT_GT(stepwise.RowsAsked, 1000);
    }
  }
}

// An object reaching past the last row of an xls sheet is saved moved up to
// end there: the walk back looks at the rows of their own height.
TEST(ClientAnchor, MovedUpFromFarDownByRunsOfRows) {
  TMemoryDrawing d;
  d.Sizes.LastRowIndex = 1048575;
  d.Sizes.Heights = {{40000, 900}, {60000, 0}, {200000, 30}};
  auto* a = d.AnchorOf(d.AddShape(Anchor(2, 30000, 100, 1, 0, 95000, 50, 2, 0)));
  const TBytes stepwise = a->GetAnchorData(&d.Sizes);
  const int64_t stepwiseAsked = d.Sizes.RowsAsked;
  d.Sizes.Runs = true;
  d.Sizes.RowsAsked = 0;
  EXPECT_EQ(stepwise, a->GetAnchorData(&d.Sizes));
  EXPECT_LT(d.Sizes.RowsAsked, 20);
  EXPECT_GT(stepwiseAsked, 60000);
  auto word = [&](int32_t i) { return stepwise[static_cast<size_t>(2 * i)] | stepwise[static_cast<size_t>(2 * i + 1)] << 8; };
  EXPECT_EQ(65535, word(7));
  // 65,000 rows of which one is 900 high and one hidden, ending at the last
  // row: the first row moves up by 30,000 rows less the difference.
  EXPECT_EQ(int64_t{65000 - 2} * 255 * 255 + 900 * 255 - 100 * 255 + 50 * 255,
            RowOffset(d.Sizes, word(3), 255, 65535) - int64_t{word(4)} * 255);
}

TEST(ClientAnchor, KindTwoKeepsItsHeightWhenRowsComeAbove) {
  TMemoryDrawing d;
  d.Sizes.Heights[3] = 600;
  auto* a = d.AnchorOf(d.AddShape(Anchor(2, 2, 10, 1, 0, 5, 20, 2, 0)));
  ASSERT_NE(nullptr, a->SavedRect);
  const int64_t height = RowOffset(d.Sizes, 2, 20, 5) - 10 * 255;
  InsertRows(*a, 1, 3, 1);
  EXPECT_EQ("2,1,0,5,10,2,0,8,20", Fields(*a));
  EXPECT_EQ(2, a->GetAnchorKind());
  // The tall row moves down with the cells (the sheet's sizes do too); the
  // saved height gives the same rows back.
  d.Sizes.Heights.clear();
  d.Sizes.Heights[6] = 600;
  a->RestoreObjectCoords(&d.Sizes);
  EXPECT_EQ("2,1,0,5,10,2,0,8,20", Fields(*a));
  EXPECT_EQ(height, RowOffset(d.Sizes, a->Row1, a->Dy2, a->Row2) - a->Dy1 * 255);
  // Rows inserted in a part of the sheet that holds the object's first
  // column: the size comes back from the saved position over the rows now
  // there.
  d.Sizes.Heights.clear();
  TSheetInfo info;
  a->ArrangeInsertRowsAndCols(TXlsCellRange::Create(0, 0, 0, 3), 1, false, &info, 0);
  EXPECT_EQ("2,1,0,6,10,2,0,10,110", Fields(*a));
  EXPECT_EQ(height, RowOffset(d.Sizes, a->Row1, a->Dy2, a->Row2) - a->Dy1 * 255);
}

TEST(ClientAnchor, KindZeroLosesItsOffsetWithItsDeletedRow) {
  TMemoryDrawing d;
  auto* a = d.AnchorOf(d.AddShape(Anchor(0, 4, 100, 1, 0, 9, 50, 2, 0)));
  // Rows 3..5 deleted: Row1 (4) goes, Row2 moves up by 3.
  InsertRows(*a, 3, 5, -1);
  EXPECT_EQ("0,1,0,3,0,2,0,6,50", Fields(*a));
  // Inserting moves both corners, offsets kept.
  InsertRows(*a, 0, 1, 1);
  EXPECT_EQ("0,1,0,5,0,2,0,8,50", Fields(*a));
}

TEST(ClientAnchor, KindThreeStaysAndIsRecomputedFromItsPosition) {
  TMemoryDrawing d;
  auto* a = d.AnchorOf(d.AddShape(Anchor(3, 4, 0, 1, 0, 6, 0, 2, 0)));
  // Rows inserted above: the cells now there are of another height.
  d.Sizes.Heights[1] = 255 * 3;
  InsertRows(*a, 1, 1, 1);
  EXPECT_EQ(3, a->GetAnchorKind());
  EXPECT_EQ("3,1,0,2,0,2,0,4,0", Fields(*a));
}

TEST(ClientAnchor, SavedForXlsWithinItsLimits) {
  TMemoryDrawing d;
  auto* a = d.AnchorOf(d.AddShape(Anchor(2, 65530, 100, 1, 0, 70000, 50, 2, 0)));
  const TBytes data = a->GetAnchorData(&d.Sizes);
  ASSERT_EQ(18u, data.size());
  auto word = [&](int32_t i) { return data[static_cast<size_t>(2 * i)] | data[static_cast<size_t>(2 * i + 1)] << 8; };
  EXPECT_EQ(65535, word(7));
  EXPECT_EQ(255, word(8));
  // The height (4,470 rows - 100/255 + 50/255 of 255 each) ends at the last
  // row.
  EXPECT_EQ(61066, word(3));
  EXPECT_EQ(int64_t{4470} * 255 * 255 - 100 * 255 + 50 * 255,
            RowOffset(d.Sizes, word(3), 255, 65535) - int64_t{word(4)} * 255);
  // The record itself is not changed.
  EXPECT_EQ(70000, a->Row2);

  a->Row1 = 70000;
  try {
    a->GetAnchorData(&d.Sizes);
    ADD_FAILURE();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(49, e.MessageId);
    EXPECT_EQ(DzvGetXlsMessage(49, {70001, 65536}), e.Message());
  }
  a->Row1 = 0;
  a->Col1 = 300;
  try {
    a->GetAnchorData(&d.Sizes);
    ADD_FAILURE();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(50, e.MessageId);
  }
  // Past the last column the object moves left keeping its width.
  a->Col1 = 250;
  a->Col2 = 258;
  a->Row2 = 3;
  const TBytes moved = a->GetAnchorData(&d.Sizes);
  EXPECT_EQ(255, moved[10] | moved[11] << 8);
  EXPECT_EQ(1024, moved[12] | moved[13] << 8);
  EXPECT_EQ(248, moved[2] | moved[3] << 8);
}

TEST(ClientAnchor, CopiesAndDeletesOnlyWhatItsKindAllows) {
  TMemoryDrawing d;
  const TXlsCellRange range = TXlsCellRange::Create(0, 0, 10, 10);
  struct Case {
    int32_t Flags;
    bool Forced, Copy, Delete;
  };
  const Case cases[] = {
      {0, false, true, true}, {2, false, true, true}, {3, false, false, false}, {3, true, true, false}};
  for (const Case& c : cases) {
    auto* a = d.AnchorOf(d.AddShape(Anchor(c.Flags, 1, 0, 1, 0, 2, 0, 2, 0)));
    bool inside = false;
    EXPECT_EQ(c.Copy, a->AllowCopy(c.Forced, range, inside)) << c.Flags;
    EXPECT_TRUE(inside);
    EXPECT_EQ(c.Delete, a->AllowDelete(range)) << c.Flags;
    a->NoteAnchor = true;
    EXPECT_FALSE(a->AllowCopy(true, range, inside));
    EXPECT_FALSE(a->AllowDelete(range));
  }
}

std::string WalkerAnchors(const std::filesystem::path& file) {
  std::istringstream in(Walker("", file));
  std::string line, anchors;
  while (std::getline(in, line)) {
    const size_t at = line.find("anchor=");
    if (at != std::string::npos) anchors += line.substr(at + 7) + "\n";
  }
  return anchors;
}

std::string LoadedAnchors(const std::filesystem::path& file) {
  std::string anchors;
  ForEachSheetDrawing(file, nullptr, [&](TEscherDrawingStream& sheet) {
    const TEscherAnchorCache& cache = *sheet.DwgCache().AnchorCache;
    for (int32_t i = 0; i < cache.Count(); ++i) {
      auto* a = dynamic_cast<const TEscherImageAnchorRecord*>(cache.Item(i));
      if (a != nullptr) anchors += Fields(*a) + "\n";
    }
    return true;
  });
  return anchors;
}

TEST(ClientAnchor, FixtureAnchorsReadAsTheWalkerReadsThem) {
  for (const char* name : {"drawings.xls", "many_shapes.xls", "controls.xls"}) {
    SCOPED_TRACE(name);
    const auto file = biff8test::DataPath("drawingrecords", name);
    const std::string expected = WalkerAnchors(file);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expected, LoadedAnchors(file));
  }
}

}  // namespace
}  // namespace dzv::drawing_test
