#include "engine/biff8/RowArena.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace dzv {

namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kBlockHeader = 64;

// A 2 MiB-aligned mapping of size bytes, asked for as huge pages; null when
// the system has no room.
void* MapHugeBlock(size_t size) {
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = start + size + kHugePage - (aligned + size);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

TRowArena::~TRowArena() {
  for (TBlock* b = blocks_; b != nullptr;) {
    TBlock* next = b->Next;
    if (b->Mapped)
      munmap(b, b->Size);
    else
      ::operator delete(b);
    b = next;
  }
}

int TRowArena::ClassOf(size_t bytes) {
  if (bytes <= 512) return bytes == 0 ? 0 : static_cast<int>((bytes - 1) / 16);
  int c = kSmallClasses;
  for (size_t size = 1024; size < bytes; size *= 2) ++c;
  return c;
}

size_t TRowArena::ClassSize(int sizeClass) {
  if (sizeClass < kSmallClasses) return static_cast<size_t>(sizeClass + 1) * 16;
  return size_t{1024} << (sizeClass - kSmallClasses);
}

void TRowArena::NewBlock(size_t atLeast) {
  size_t size = nextBlockSize_;
  while (size < atLeast + kBlockHeader) size *= 2;
  TakeBlock(size, false);
}

bool TRowArena::TakeBlock(size_t size, bool mayFail) {
  void* memory = nullptr;
  bool mapped = false;
  if (size >= kHugePage) {
    size = (size + kHugePage - 1) & ~(kHugePage - 1);
    memory = MapHugeBlock(size);
    mapped = memory != nullptr;
  }
  if (memory == nullptr) memory = mayFail ? ::operator new(size, std::nothrow) : ::operator new(size);
  if (memory == nullptr) return false;
  auto* block = static_cast<TBlock*>(memory);
  block->Next = blocks_;
  block->Size = size;
  block->Mapped = mapped;
  blocks_ = block;
  reserved_ += size;
  next_ = static_cast<char*>(memory) + kBlockHeader;
  end_ = static_cast<char*>(memory) + size;
  if (nextBlockSize_ < kHugePage) nextBlockSize_ *= 2;
  return true;
}

void TRowArena::Reserve(size_t bytes) {
  if (bytes < kFirstBlockSize || static_cast<size_t>(end_ - next_) >= bytes) return;
  // The size asked for, not the next of the doubling ones, which could be
  // nearly twice as much. Only a hint: without the memory the blocks come
  // one by one as before. Past a big reservation the next block is a huge
  // page; past a small one the blocks keep doubling from where they were,
  // so that a small sheet whose reservation falls short takes no huge page.
  const size_t next = nextBlockSize_;
  if (TakeBlock(bytes + kBlockHeader, true)) nextBlockSize_ = bytes >= kHugePage ? kHugePage : next;
}

void* TRowArena::Allocate(size_t bytes) {
  if (bytes > kLargest) return ::operator new(bytes);
  const int c = ClassOf(bytes);
  if (TFreePiece* piece = free_[c]) {
    free_[c] = piece->Next;
    return piece;
  }
  const size_t size = ClassSize(c);
  if (static_cast<size_t>(end_ - next_) < size) NewBlock(size);
  void* p = next_;
  next_ += size;
  return p;
}

void TRowArena::Free(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes > kLargest) {
    ::operator delete(p);
    return;
  }
  const int c = ClassOf(bytes);
  auto* piece = static_cast<TFreePiece*>(p);
  piece->Next = free_[c];
  free_[c] = piece;
}

namespace {
// The arena's pieces are 16-byte aligned, so the object is 8-byte aligned.
constexpr size_t kTagSize = TRowArena::kTaggedAlign;
}  // namespace

void* TRowArena::AllocateTagged(TRowArena* arena, size_t size) {
  void* block = arena ? arena->Allocate(size + kTagSize) : ::operator new(size + kTagSize);
  *static_cast<TRowArena**>(block) = arena;
  if (arena) arena->AddRef();
  return static_cast<char*>(block) + kTagSize;
}

void TRowArena::FreeTagged(void* p, size_t size) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kTagSize;
  TRowArena* arena = *static_cast<TRowArena**>(block);
  if (arena == nullptr) {
    ::operator delete(block);
    return;
  }
  arena->Free(block, size + kTagSize);
  arena->Release();
}

}  // namespace dzv
