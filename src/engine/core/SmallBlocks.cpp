/*
 * Hands out small memory blocks from size classes, each a multiple of kStep up to kLargest, and
 * passes larger requests to the global operator new and delete. Each class has a mutex and a
 * doubly linked list of open chunks. Chunks are 256 KiB regions mapped with mmap and aligned to
 * their size, so Free finds a block's chunk header by masking the block's address. A chunk hands
 * out returned blocks first and otherwise bumps a pointer; it leaves the open list when full and
 * rejoins it when a block comes back. Free must get the same byte count Allocate got, because that
 * count picks the class.
 */
#include "engine/core/SmallBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace dzv::smallblocks {
namespace {

constexpr size_t kChunkBytes = 256 * 1024;
constexpr size_t kClasses = kLargest / kStep;

struct TFreeBlock {
  TFreeBlock* Next;
};

// At the start of its chunk, which is aligned to its size: a block finds it
// by its address.
struct TChunk {
  TFreeBlock* Free = nullptr;
  std::byte* Next = nullptr;
  std::byte* End = nullptr;
  // The chunks of the size with a free block or room after Next.
  TChunk* PrevOpen = nullptr;
  TChunk* NextOpen = nullptr;
  uint32_t Live = 0;
  bool Open = false;

  // A chunk is full when no returned block is waiting and the space left after Next cannot hold
  // one more block of this size.
  bool Full(size_t size) const { return !Free && static_cast<size_t>(End - Next) < size; }
};

// The header is rounded up to a whole step, so blocks start step-aligned and never overlap it.
constexpr size_t kFirstBlock = (sizeof(TChunk) + kStep - 1) / kStep * kStep;

// No destructors: blocks freed while the program ends still find them.
struct TSizeClass {
  std::mutex Mutex;
  TChunk* Open = nullptr;
  size_t OpenCount = 0;
};
TSizeClass sizeClasses[kClasses];

// Rounds up to a whole step. A request of 0 takes one step, so the class index size / kStep - 1
// never falls below 0.
size_t Rounded(size_t bytes) { return bytes == 0 ? kStep : (bytes + kStep - 1) / kStep * kStep; }

TChunk* NewChunk() {
  // Twice the size mapped, then trimmed to the aligned middle.
  void* mapped = ::mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kChunkBytes - 1) & ~(kChunkBytes - 1);
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (const uintptr_t tail = start + 2 * kChunkBytes - (aligned + kChunkBytes); tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + kChunkBytes), tail);
  auto* chunk = ::new (reinterpret_cast<void*>(aligned)) TChunk();
  chunk->Next = reinterpret_cast<std::byte*>(aligned) + kFirstBlock;
  chunk->End = reinterpret_cast<std::byte*>(aligned) + kChunkBytes;
  return chunk;
}

void Link(TSizeClass& sizeClass, TChunk* chunk) {
  chunk->Open = true;
  chunk->PrevOpen = nullptr;
  chunk->NextOpen = sizeClass.Open;
  if (sizeClass.Open) sizeClass.Open->PrevOpen = chunk;
  sizeClass.Open = chunk;
  ++sizeClass.OpenCount;
}

void Unlink(TSizeClass& sizeClass, TChunk* chunk) {
  if (chunk->PrevOpen)
    chunk->PrevOpen->NextOpen = chunk->NextOpen;
  else
    sizeClass.Open = chunk->NextOpen;
  if (chunk->NextOpen) chunk->NextOpen->PrevOpen = chunk->PrevOpen;
  chunk->Open = false;
  chunk->PrevOpen = chunk->NextOpen = nullptr;
  --sizeClass.OpenCount;
}

}  // namespace

void* Allocate(size_t bytes) {
  if (bytes > kLargest) return ::operator new(bytes);
  const size_t size = Rounded(bytes);
  TSizeClass& sizeClass = sizeClasses[size / kStep - 1];
  std::lock_guard<std::mutex> lock(sizeClass.Mutex);
  TChunk* chunk = sizeClass.Open;
  if (!chunk) {
    chunk = NewChunk();
    Link(sizeClass, chunk);
  }
  void* block;
  if (chunk->Free) {
    block = chunk->Free;
    chunk->Free = chunk->Free->Next;
  } else {
    block = chunk->Next;
    chunk->Next += size;
  }
  ++chunk->Live;
  // A chunk that cannot give another block leaves the list. The next call then takes another open
  // chunk or maps a new one.
  if (chunk->Full(size)) Unlink(sizeClass, chunk);
  return block;
}

void Free(void* p, size_t bytes) noexcept {
  if (!p) return;
  if (bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  const size_t size = Rounded(bytes);
  TSizeClass& sizeClass = sizeClasses[size / kStep - 1];
  auto* chunk = reinterpret_cast<TChunk*>(reinterpret_cast<uintptr_t>(p) & ~(kChunkBytes - 1));
  std::lock_guard<std::mutex> lock(sizeClass.Mutex);
  // A chunk left with no live blocks is unmapped, unless it is the class's only open chunk. That
  // chunk is kept so the next Allocate need not map a new one.
  if (--chunk->Live == 0 && (!chunk->Open || sizeClass.OpenCount > 1)) {
    if (chunk->Open) Unlink(sizeClass, chunk);
    ::munmap(chunk, kChunkBytes);
    return;
  }
  auto* block = static_cast<TFreeBlock*>(p);
  block->Next = chunk->Free;
  chunk->Free = block;
  // A chunk that was full now has a free block again, so it rejoins the open list.
  if (!chunk->Open) Link(sizeClass, chunk);
}

}  // namespace dzv::smallblocks
