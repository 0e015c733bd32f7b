// The record body container against std::vector: the same operations give
// the same bytes across the step from inline storage to the heap, with
// sources inside the container itself, and through copies and moves.

#include <gtest/gtest.h>

#include <random>
#include <span>

#include "legacyxls/RecordBytes.h"

namespace legacyxls {
namespace {

// Copies the bytes into a vector, so comparisons and failure output use the vector's.
plat::TBytes Bytes(const TRecordBytes& b) { return plat::TBytes(b); }

TEST(RecordBytes, RandomOperationsMatchAVector) {
  // The fixed seed makes a failing round and step repeatable. There are 200 rounds of 60 random
  // operations, each checked against a std::vector.
  std::mt19937 rng(148);
  for (int round = 0; round < 200; ++round) {
    TRecordBytes ours;
    plat::TBytes ref;
    for (int step = 0; step < 60; ++step) {
      // pick(n) returns 0 to n inclusive, which keeps offsets and lengths within ref's bounds.
      const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n + 1)); };
      const auto byte = static_cast<uint8_t>(rng());
      switch (rng() % 10) {
        case 0:
          ours.push_back(byte);
          ref.push_back(byte);
          break;
        case 1: {
          const size_t n = pick(40);
          ours.resize(n, byte);
          ref.resize(n, byte);
          break;
        }
        case 2: {
          const size_t at = pick(ref.size()), n = pick(20);
          ours.insert(ours.begin() + at, n, byte);
          ref.insert(ref.begin() + static_cast<ptrdiff_t>(at), n, byte);
          break;
        }
        case 3: {
          // A run of the container's own bytes inserted into itself.
          const size_t from = pick(ref.size()), len = pick(ref.size() - from), at = pick(ref.size());
          // ref copies the run first, because std::vector::insert from iterators into the same
          // vector is undefined. ours must handle its own range directly.
          const plat::TBytes run(ref.begin() + static_cast<ptrdiff_t>(from),
                                 ref.begin() + static_cast<ptrdiff_t>(from + len));
          ours.insert(ours.begin() + at, ours.begin() + from, ours.begin() + from + len);
          ref.insert(ref.begin() + static_cast<ptrdiff_t>(at), run.begin(), run.end());
          break;
        }
        case 4: {
          // Assigned from a part of itself.
          const size_t from = pick(ref.size()), len = pick(ref.size() - from);
          ours.assign(ours.begin() + from, ours.begin() + from + len);
          // The vector builds its new contents from a temporary, while ours assigns straight from
          // its own range.
          ref = plat::TBytes(ref.begin() + static_cast<ptrdiff_t>(from),
                             ref.begin() + static_cast<ptrdiff_t>(from + len));
          break;
        }
        case 5: {
          const size_t from = pick(ref.size()), len = pick(ref.size() - from);
          ours.erase(ours.begin() + from, ours.begin() + from + len);
          ref.erase(ref.begin() + static_cast<ptrdiff_t>(from), ref.begin() + static_cast<ptrdiff_t>(from + len));
          break;
        }
        case 6: {
          const size_t n = pick(50);
          ours.assign(n, byte);
          ref.assign(n, byte);
          break;
        }
        case 7: {
          // Copy, then move-assign back: the move must leave the copy empty and ours holding its
          // bytes.
          TRecordBytes copy = ours;
          ours = std::move(copy);
          EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from body is empty
          break;
        }
        case 8: {
          // other starts as a copy of ref, which equals ours, so after the swap both must still
          // hold equal bytes.
          TRecordBytes other(ref);
          ours.swap(other);
          EXPECT_EQ(other, ours);
          break;
        }
        default:
          // pop_back is done only on a non-empty body.
          if (!ref.empty()) {
            ours.pop_back();
            ref.pop_back();
          }
          break;
      }
      ASSERT_EQ(Bytes(ours), ref) << "round " << round << " step " << step;
      ASSERT_EQ(ours.size(), ref.size());
      ASSERT_GE(ours.capacity(), ours.size());
    }
  }
}

TEST(RecordBytes, InlineUpToItsCapacityThenOnTheHeap) {
  // Exactly kInline bytes still live inside the object, so the data pointer lies within its
  // footprint.
  TRecordBytes b(TRecordBytes::kInline, 7);
  const uint8_t* inside = b.data();
  EXPECT_GE(inside, reinterpret_cast<const uint8_t*>(&b));
  EXPECT_LT(inside, reinterpret_cast<const uint8_t*>(&b) + sizeof b);
  // One byte more moves the data out of the object, keeping the earlier bytes.
  b.push_back(8);
  EXPECT_TRUE(b.data() < reinterpret_cast<const uint8_t*>(&b) ||
              b.data() >= reinterpret_cast<const uint8_t*>(&b) + sizeof b);
  EXPECT_EQ(b.size(), TRecordBytes::kInline + 1);
  EXPECT_EQ(b.back(), 8);
  EXPECT_EQ(b[0], 7);
}

TEST(RecordBytes, ComparesAndViewsLikeItsBytes) {
  const TRecordBytes a{1, 2, 3};
  const plat::TBytes v{1, 2, 3};
  EXPECT_EQ(a, v);
  EXPECT_EQ(v, a);
  // Ordering is lexicographic: {1,2,3} < {1,2,4}, and the prefix {1,2} sorts before {1,2,3}.
  EXPECT_LT(a, (TRecordBytes{1, 2, 4}));
  EXPECT_LT((TRecordBytes{1, 2}), a);
  EXPECT_NE(a, (plat::TBytes{1, 2}));
  // Both spans view the body's own memory, so writing through the writable span changes m.
  const std::span<const uint8_t> view = a;
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ(view.data(), a.data());
  TRecordBytes m{9, 9};
  const std::span<uint8_t> writable = m;
  writable[1] = 4;
  EXPECT_EQ(m, (plat::TBytes{9, 4}));
  EXPECT_THROW(m.at(2), std::out_of_range);
}

}  // namespace
}  // namespace legacyxls
