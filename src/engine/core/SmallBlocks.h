#pragma once
// Heap blocks of up to 512 bytes without a header of their own, for what a
// workbook holds by the million (formula records, token lists), where the
// heap's header and rounding to 16 bytes are a tenth of what they take.
// Blocks of one size share 256 KiB chunks; the size given back on freeing
// finds the block's free list. Thread-safe. A chunk goes back to the system
// with its last block, unless it is the only one left with room for its
// size.

#include <cstddef>

namespace dzv::smallblocks {

inline constexpr size_t kLargest = 512;
inline constexpr size_t kStep = 8;

// bytes rounded up to kStep, kStep-aligned; larger ones from operator new.
void* Allocate(size_t bytes);
// bytes as given to Allocate.
void Free(void* p, size_t bytes) noexcept;

}  // namespace dzv::smallblocks
