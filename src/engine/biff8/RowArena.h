#pragma once
// Storage of a cell table's rows: the slot arrays of its row lists and the
// row list objects themselves come from large blocks instead of one heap
// block each. Freed pieces go back to a free list of their size and are
// reused; the blocks go when the last row that used them is gone (every user
// holds a reference). Blocks of 2 MiB are asked for as huge pages, so a big
// sheet costs a few page faults instead of one per 4 KiB.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace dzv {

class TRowArena {
 public:
  // A new arena with one reference, the caller's.
  static TRowArena* Create() { return new TRowArena(); }
  TRowArena(const TRowArena&) = delete;
  TRowArena& operator=(const TRowArena&) = delete;

  void AddRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  // Frees the arena and its blocks with the last reference.
  void Release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  // 16-byte aligned; pieces over kLargest bytes come from the heap.
  void* Allocate(size_t bytes);
  // bytes as given to Allocate.
  void Free(void* p, size_t bytes) noexcept;

  // Room for bytes more without another block: a load that knows its size
  // up front fills one mapping, each page of it touched once, instead of a
  // run of growing blocks. Room smaller than the first block is left to the
  // blocks as they come.
  void Reserve(size_t bytes);

  // The bytes Allocate takes for a piece of bytes (what the heap takes for
  // one over kLargest).
  static size_t PieceSize(size_t bytes) { return bytes > kLargest ? bytes : ClassSize(ClassOf(bytes)); }

  // The bytes of the blocks taken so far.
  size_t Reserved() const { return reserved_; }

  // An object's memory from the arena (none: the heap) with the arena noted
  // before it, so that FreeTagged finds where it came from; the arena keeps
  // a reference until then. For the operators new and delete of objects
  // that may live in an arena or on the heap; aligned to kTaggedAlign.
  static void* AllocateTagged(TRowArena* arena, size_t size);
  // size as given to AllocateTagged.
  static void FreeTagged(void* p, size_t size) noexcept;

  static constexpr size_t kLargest = 64 * 1024;
  static constexpr size_t kTaggedAlign = 8;

 private:
  TRowArena() = default;
  ~TRowArena();

  struct TBlock {
    TBlock* Next;
    size_t Size;
    bool Mapped;
  };
  struct TFreePiece {
    TFreePiece* Next;
  };
  // Multiples of 16 up to 512 bytes, then powers of two up to kLargest.
  static constexpr int kSmallClasses = 32;
  static constexpr int kClasses = kSmallClasses + 7;
  static int ClassOf(size_t bytes);
  static size_t ClassSize(int sizeClass);
  void NewBlock(size_t atLeast);
  // Throws when the memory is not there, or with mayFail returns false.
  bool TakeBlock(size_t size, bool mayFail);

  std::atomic<int32_t> refs_{1};
  TFreePiece* free_[kClasses] = {};
  TBlock* blocks_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  static constexpr size_t kFirstBlockSize = 16 * 1024;
  size_t nextBlockSize_ = kFirstBlockSize;
  size_t reserved_ = 0;
};

// A reference to an arena (none: the heap).
class TRowArenaRef {
 public:
  TRowArenaRef() noexcept = default;
  // Takes over the creator's reference.
  static TRowArenaRef Adopt(TRowArena* arena) noexcept {
    TRowArenaRef r;
    r.arena_ = arena;
    return r;
  }
  explicit TRowArenaRef(TRowArena* arena) noexcept : arena_(arena) {
    if (arena_) arena_->AddRef();
  }
  TRowArenaRef(const TRowArenaRef& other) noexcept : TRowArenaRef(other.arena_) {}
  TRowArenaRef(TRowArenaRef&& other) noexcept : arena_(other.arena_) { other.arena_ = nullptr; }
  TRowArenaRef& operator=(TRowArenaRef other) noexcept {
    TRowArena* old = arena_;
    arena_ = other.arena_;
    other.arena_ = old;
    return *this;
  }
  ~TRowArenaRef() {
    if (arena_) arena_->Release();
  }
  TRowArena* Get() const noexcept { return arena_; }

 private:
  TRowArena* arena_ = nullptr;
};

// The allocator of a row's slot array.
template <typename T>
class TRowArenaAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  TRowArenaAllocator() noexcept = default;
  explicit TRowArenaAllocator(TRowArena* arena) noexcept : arena_(arena) {}
  template <typename U>
  TRowArenaAllocator(const TRowArenaAllocator<U>& other) noexcept : arena_(other.Arena()) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    return static_cast<T*>(arena_.Get() ? arena_.Get()->Allocate(bytes) : ::operator new(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (arena_.Get())
      arena_.Get()->Free(p, n * sizeof(T));
    else
      ::operator delete(p);
  }
  TRowArena* Arena() const noexcept { return arena_.Get(); }
  template <typename U>
  bool operator==(const TRowArenaAllocator<U>& other) const noexcept {
    return arena_.Get() == other.Arena();
  }

 private:
  TRowArenaRef arena_;
};

}  // namespace dzv
