// The set of row numbers that finds the nearest member on either side of a
// row, held against std::set over runs of inserts and erases of rows near
// together, far apart and up to the last row of a sheet.

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>

#include "engine/biff8/RowNumberSet.h"

namespace dzv {
namespace {

// What Previous and Next answer, from a std::set.
int32_t SetPrevious(const std::set<int32_t>& set, int32_t row) {
  auto it = set.lower_bound(row);
  return it == set.begin() ? -1 : *std::prev(it);
}
int32_t SetNext(const std::set<int32_t>& set, int32_t row) {
  auto it = set.upper_bound(row);
  return it == set.end() ? -1 : *it;
}

void ExpectAsSet(const TRowNumberSet& rows, const std::set<int32_t>& set, int32_t row) {
  ASSERT_EQ(set.count(row) > 0, rows.Contains(row)) << row;
  ASSERT_EQ(SetPrevious(set, row), rows.Previous(row)) << row;
  ASSERT_EQ(SetNext(set, row), rows.Next(row)) << row;
}

TEST(RowNumberSet, AnswersAsAnOrderedSetOverInsertsAndErases) {
  struct TCase {
    uint32_t Seed;
    int32_t Largest;  // rows drawn from 0..Largest
    int32_t Steps;
    int EraseOneIn;  // one step in so many erases
  } cases[] = {{1, 63, 400, 3},          {2, 64, 400, 2},          {3, 5000, 3000, 4},
               {4, 1048575, 3000, 3},    {5, 1048575, 500, 100},   {6, 262143, 2000, 2},
               {7, 4095, 6000, 5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.Seed);
    std::mt19937 random(c.Seed);
    std::uniform_int_distribution<int32_t> row(0, c.Largest);
    TRowNumberSet rows;
    std::set<int32_t> set;
    for (int32_t step = 0; step < c.Steps; ++step) {
      const int32_t r = row(random);
      if (step % c.EraseOneIn == 0 && !set.empty()) {
        // A member or a row that is none.
        const int32_t gone = step % 2 == 0 ? *set.lower_bound(std::min(r, *set.rbegin())) : r;
        rows.Erase(gone);
        set.erase(gone);
      } else {
        rows.Insert(r);
        set.insert(r);
      }
      ExpectAsSet(rows, set, r);
      ExpectAsSet(rows, set, row(random));
    }
    // Every row near a member and the edges of the words around it.
    for (int32_t member : set)
      for (int32_t r : {member - 65, member - 64, member - 63, member - 1, member, member + 1, member + 63, member + 64})
        ExpectAsSet(rows, set, r);
    for (int32_t r : {-1, 0, c.Largest, c.Largest + 1, 2000000000}) ExpectAsSet(rows, set, r);
    rows.Clear();
    EXPECT_EQ(-1, rows.Next(-1));
    EXPECT_EQ(-1, rows.Previous(c.Largest + 1));
  }
}

// Rows added in order, as a sheet grows, and a set that only grows its top
// level after its lower ones hold members.
TEST(RowNumberSet, GrowsUnderItsMembers) {
  TRowNumberSet rows;
  std::set<int32_t> set;
  for (int32_t r : {5, 70, 4100, 262200, 1048575, 0, 63, 64}) {
    rows.Insert(r);
    set.insert(r);
    for (int32_t probe : set)
      for (int32_t near : {probe - 1, probe, probe + 1}) ExpectAsSet(rows, set, near);
  }
}

}  // namespace
}  // namespace dzv
