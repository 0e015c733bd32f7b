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

TEST(RowArenaTest, RowTakenOutOutlivesItsTable) {
  std::unique_ptr<TBaseRowColRecordList> row;
  {
    TCellList cells(nullptr, false, nullptr, nullptr);
    for (int32_t col = 0; col < 40; ++col) cells.AddCell(TCell::CreateNumber(col, 3, col * 2.0), 5);
    row.reset(cells.DetachRow(5));
  }
  ASSERT_EQ(row->Count(), 40);
  row->Insert(40, TCell::CreateNumber(50, 0, 1.0));  // grows inside the old table's storage
  EXPECT_EQ(row->GetItem(39).GetCol(), 39);
  EXPECT_EQ(row->GetItem(40).GetCol(), 50);
  row.reset();
}

}  // namespace
}  // namespace dzv::biff8test
