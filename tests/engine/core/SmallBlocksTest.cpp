#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/SmallBlocks.h"

namespace {

using namespace dzv;

struct TBlock {
  unsigned char* Bytes;
  size_t Size;
  unsigned char Mark;
};

// Threads take and give back blocks of every small size and some larger
// ones, in random order, each block filled with a mark of its own: a block
// handed out twice, or bytes of a free list written over a live block,
// shows as a changed mark.
TEST(SmallBlocks, BlocksOfEverySizeStayApartAcrossThreads) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> faults(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      std::mt19937 random(static_cast<uint32_t>(1234 + t));
      std::vector<TBlock> live;
      const auto intact = [](const TBlock& b) {
        for (size_t i = 0; i < b.Size; ++i)
          if (b.Bytes[i] != b.Mark) return false;
        return true;
      };
      const auto giveBack = [&](size_t at) {
        if (!intact(live[at])) ++faults[t];
        smallblocks::Free(live[at].Bytes, live[at].Size);
        live[at] = live.back();
        live.pop_back();
      };
      for (int step = 0; step < 200000; ++step) {
        // Mostly taking while few are live, mostly giving back once many
        // are: chunks fill, empty and are given back to the system.
        const bool take = live.empty() || random() % 12000 >= live.size();
        if (take) {
          const size_t size = random() % 16 == 0 ? 513 + random() % 200 : 1 + random() % smallblocks::kLargest;
          auto* bytes = static_cast<unsigned char*>(smallblocks::Allocate(size));
          if (reinterpret_cast<uintptr_t>(bytes) % smallblocks::kStep != 0) ++faults[t];
          const auto mark = static_cast<unsigned char>(random());
          std::memset(bytes, mark, size);
          live.push_back({bytes, size, mark});
        } else {
          giveBack(random() % live.size());
        }
      }
      while (!live.empty()) giveBack(live.size() - 1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
}

// Every block of a size freed and taken again, more than a chunk holds:
// blocks from emptied chunks and from kept ones are usable alike.
TEST(SmallBlocks, BlocksAreTakenAgainAfterEveryOneWasFreed) {
  for (size_t size : {size_t{0}, size_t{8}, size_t{88}, size_t{512}}) {
    for (int round = 0; round < 2; ++round) {
      std::vector<unsigned char*> blocks;
      for (int i = 0; i < 20000; ++i) {
        blocks.push_back(static_cast<unsigned char*>(smallblocks::Allocate(size)));
        std::memset(blocks.back(), i & 0xFF, size == 0 ? 1 : size);
      }
      for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(blocks[static_cast<size_t>(i)][0], i & 0xFF) << size;
        if (blocks[static_cast<size_t>(i)][0] != (i & 0xFF)) break;
      }
      for (unsigned char* b : blocks) smallblocks::Free(b, size);
    }
  }
  smallblocks::Free(nullptr, 16);
}

}  // namespace
