// Row storage: pieces freed go back to their size and are reused, big pieces
// go to the heap, and a row list taken out of its table keeps its storage
// alive after the table is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellRecordList.h"
#include "engine/biff8/RowArena.h"

namespace dzv::biff8test {
namespace {

TEST(RowArenaTest, PiecesAreAlignedDistinctAndReusedBySize) {
  TRowArenaRef arena = TRowArenaRef::Adopt(TRowArena::Create());
  std::set<void*> seen;
  for (size_t bytes : {1u, 16u, 17u, 160u, 512u, 513u, 4000u, 65536u}) {
    void* p = arena.Get()->Allocate(bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << bytes;
    EXPECT_TRUE(seen.insert(p).second) << bytes;
    std::memset(p, 0xAB, bytes);
  }
  void* a = arena.Get()->Allocate(100);
  arena.Get()->Free(a, 100);
  EXPECT_EQ(arena.Get()->Allocate(112), a);  // the same size class
  void* b = arena.Get()->Allocate(3000);
  arena.Get()->Free(b, 3000);
  EXPECT_NE(arena.Get()->Allocate(100), b);  // another class
  EXPECT_EQ(arena.Get()->Allocate(4096), b);
  // Over the largest class: the heap's, freed back to it.
  const size_t reserved = arena.Get()->Reserved();
  void* big = arena.Get()->Allocate(TRowArena::kLargest + 1);
  std::memset(big, 1, TRowArena::kLargest + 1);
  arena.Get()->Free(big, TRowArena::kLargest + 1);
  EXPECT_EQ(arena.Get()->Reserved(), reserved);
}

TEST(RowArenaTest, ManyRowsFillHugeBlocksAndKeepTheirCells) {
  TCellList cells(nullptr, false, nullptr, nullptr);
  for (int32_t row = 0; row < 20000; ++row)
    for (int32_t col = 0; col < 12; ++col) cells.AddCell(TCell::CreateNumber(col, 0, row * 100.0 + col), row);
  for (int32_t row = 0; row < 20000; row += 997) {
    const TCellAndRowRecordList* list = cells.GetRowList(row);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 12);
    EXPECT_EQ(list->GetItem(11).GetCol(), 11);
  }
}

// A row holds its storage: the row goes on after every other holder of the
// arena is gone. (A row taken out of a cell table may not outlive the table,
// whose formula cache it points at; this row has none.)
TEST(RowArenaTest, RowOutlivesTheOtherHoldersOfItsArena) {
  TRowArena* arena = TRowArena::Create();
  std::unique_ptr<TBaseRowColRecordList> row(new (arena) TCellAndRowRecordList(nullptr, 0, arena));
  arena->Release();
  for (int32_t col = 0; col < 40; ++col) row->Insert(col, TCell::CreateNumber(col, 3, col * 2.0));
  row->Insert(40, TCell::CreateNumber(50, 0, 1.0));
  ASSERT_EQ(row->Count(), 41);
  EXPECT_EQ(row->GetItem(39).GetCol(), 39);
  EXPECT_EQ(row->GetItem(40).GetCol(), 50);
  row.reset();
}

TEST(RowArenaTest, ReservedRoomTakesNoFurtherBlock) {
  TRowArenaRef arena = TRowArenaRef::Adopt(TRowArena::Create());
  constexpr size_t kRoom = 3 * 1024 * 1024;
  arena.Get()->Reserve(kRoom);
  const size_t reserved = arena.Get()->Reserved();
  EXPECT_GE(reserved, kRoom);
  arena.Get()->Reserve(1000);  // there is room already
  // All of the block (its 64-byte header aside), not just the room asked for.
  for (size_t used = 64; used + 160 <= reserved; used += 160) std::memset(arena.Get()->Allocate(160), 1, 160);
  EXPECT_EQ(arena.Get()->Reserved(), reserved);
}

constexpr int64_t kNoBound = int64_t{1} << 40;

// The storage of an announced sheet is taken once; a claim past what a row
// may hold is left to the blocks taken as the cells come.
TEST(RowArenaTest, AnnouncedCellsFitTheStorageTakenForThem) {
  TCellList cells(nullptr, false, nullptr, nullptr);
  // The XML of 240,000 cells such as <c r="L19999"><v>1999911</v></c>.
  cells.ReserveCells(TXlsCellRange::Create(0, 0, 19999, 11), 240000 * 30, kNoBound);
  const size_t reserved = cells.Arena()->Reserved();
  for (int32_t row = 0; row < 20000; ++row)
    for (int32_t col = 0; col < 12; ++col) cells.AddCell(TCell::CreateNumber(col, 0, row * 100.0 + col), row);
  EXPECT_EQ(cells.Arena()->Reserved(), reserved);
  EXPECT_EQ(cells.GetRowList(19999)->GetItem(11).GetCol(), 11);

  TCellList wide(nullptr, false, nullptr, nullptr);
  wide.ReserveCells(TXlsCellRange::Create(0, 0, 1048575, 16383), kNoBound, kNoBound);
  EXPECT_LT(wide.Arena()->Reserved(), size_t{1} << 20);
}

// What a dimension claims is believed no further than the XML that could
// hold it and the bound given; the cells that do come keep a small sheet
// in small blocks (no 2 MiB huge page for a row of ten cells).
TEST(RowArenaTest, AClaimReservesNoMoreThanItsXmlCanHold) {
  struct TCase {
    const char* Name;
    TXlsCellRange Claim;
    int64_t XmlBytes;
    int64_t Bound;
    int64_t MostTaken;  // the row index and the storage together
  };
  const TCase cases[] = {
      {"whole sheet, 700 bytes", TXlsCellRange::Create(0, 0, 1048575, 16383), 700, kNoBound, 700 / 6 * 8},
      {"ten columns down, 700 bytes", TXlsCellRange::Create(0, 0, 1048575, 9), 700, kNoBound, 700 / 6 * 8},
      {"one row, as claimed", TXlsCellRange::Create(0, 0, 0, 9), 700, kNoBound, 8},
      {"starting far down", TXlsCellRange::Create(1000000, 0, 1048575, 9), 700, kNoBound, 700 / 6 * 8},
      {"honest but over the bound", TXlsCellRange::Create(0, 0, 99999, 9), 30000000, 1 << 20, 1 << 20},
      {"nothing left to take", TXlsCellRange::Create(0, 0, 99999, 9), 30000000, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCellList cells(nullptr, false, nullptr, nullptr);
    const int64_t taken = cells.ReserveCells(c.Claim, c.XmlBytes, c.Bound);
    EXPECT_LE(taken, c.MostTaken);
    EXPECT_LE(static_cast<int64_t>(cells.Arena()->Reserved()), taken);
    for (int32_t col = 0; col < 10; ++col) cells.AddCell(TCell::CreateNumber(col, 0, col + 0.5), c.Claim.Top);
    EXPECT_EQ(cells.GetRowList(c.Claim.Top)->Count(), 10);
    EXPECT_LT(cells.Arena()->Reserved(), size_t{2} << 20);
  }
}

}  // namespace
}  // namespace dzv::biff8test
