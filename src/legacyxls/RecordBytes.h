#pragma once
// The body of one record: a byte container with the interface of a byte
// vector that keeps bodies of up to kInline bytes inside itself. A loaded
// sheet holds one record per cell and nearly all cell bodies are 6 to 24
// bytes long (BLANK 6, RK and LABELSST 10, NUMBER 14, ROW 16, a short
// FORMULA 22 to 24), so most records need no heap block of their own.
// Longer bodies live on the heap as a vector's would; a body moved to the
// heap stays there.
//
// Iterators are plain pointers: like a vector's they stay valid until the
// size grows past the capacity. The container converts to std::span
// through span's range constructor, and to plat::TBytes by a copy.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <type_traits>

#include "platform/rtl/UString.h"

namespace legacyxls {

class TRecordBytes {
 public:
  using value_type = uint8_t;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = uint8_t&;
  using const_reference = const uint8_t&;
  using pointer = uint8_t*;
  using const_pointer = const uint8_t*;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  static constexpr size_type kInline = 24;

 private:
  // Iterators over contiguous bytes, copied as one block.
  template <class It>
  static constexpr bool kByteRun = std::contiguous_iterator<It> && sizeof(std::iter_value_t<It>) == 1 &&
                                   std::is_integral_v<std::iter_value_t<It>>;

 public:

  TRecordBytes() noexcept = default;
  explicit TRecordBytes(size_type n) { assign(n, 0); }
  TRecordBytes(size_type n, uint8_t value) { assign(n, value); }
  TRecordBytes(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
  template <std::input_iterator It>
  TRecordBytes(It first, It last) {
    assign(first, last);
  }
  // A vector's bytes, copied: record constructors that take a body accept
  // the byte vectors the engine builds.
  TRecordBytes(const plat::TBytes& bytes) { assign(bytes.begin(), bytes.end()); }  // NOLINT: implicit on purpose
  TRecordBytes(const TRecordBytes& other) { assign(other.begin(), other.end()); }
  TRecordBytes(TRecordBytes&& other) noexcept { Steal(other); }
  ~TRecordBytes() { Release(); }

  TRecordBytes& operator=(const TRecordBytes& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  TRecordBytes& operator=(TRecordBytes&& other) noexcept {
    if (this != &other) {
      Release();
      Steal(other);
    }
    return *this;
  }
  TRecordBytes& operator=(const plat::TBytes& bytes) {
    assign(bytes.begin(), bytes.end());
    return *this;
  }
  TRecordBytes& operator=(std::initializer_list<uint8_t> bytes) {
    assign(bytes.begin(), bytes.end());
    return *this;
  }

  // A copy of the bytes as a vector, so that code written for a vector body
  // (a copy into a plat::TBytes, an argument of type const plat::TBytes&)
  // compiles as it stands. The copy is a temporary: a reference member
  // kept past the call must view the body as a std::span instead.
  operator plat::TBytes() const { return plat::TBytes(begin(), end()); }  // NOLINT: implicit on purpose

  size_type size() const noexcept { return FSize & kSizeMask; }
  bool empty() const noexcept { return size() == 0; }
  size_type capacity() const noexcept { return OnHeap() ? HeapCapacity() : kInline; }
  static constexpr size_type max_size() noexcept { return kSizeMask; }

  uint8_t* data() noexcept { return OnHeap() ? HeapPointer() : FBuf; }
  const uint8_t* data() const noexcept { return OnHeap() ? HeapPointer() : FBuf; }
  uint8_t& operator[](size_type i) noexcept { return data()[i]; }
  const uint8_t& operator[](size_type i) const noexcept { return data()[i]; }
  uint8_t& at(size_type i);
  const uint8_t& at(size_type i) const;
  uint8_t& front() noexcept { return data()[0]; }
  const uint8_t& front() const noexcept { return data()[0]; }
  uint8_t& back() noexcept { return data()[size() - 1]; }
  const uint8_t& back() const noexcept { return data()[size() - 1]; }

  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }

  void reserve(size_type n) {
    if (n > capacity()) Grow(n, true);
  }
  void resize(size_type n) { resize(n, 0); }
  void resize(size_type n, uint8_t value);
  void clear() noexcept { SetSize(0); }
  void push_back(uint8_t value) {
    const size_type n = size();
    if (n == capacity()) Grow(n + 1, false);
    data()[n] = value;
    SetSize(n + 1);
  }
  void pop_back() noexcept { SetSize(size() - 1); }

  void assign(size_type n, uint8_t value);
  void assign(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }
  template <std::input_iterator It>
  void assign(It first, It last) {
    if constexpr (std::forward_iterator<It>) {
      const auto n = static_cast<size_type>(std::distance(first, last));
      if constexpr (kByteRun<It>) {
        AssignBytes(n == 0 ? nullptr : reinterpret_cast<const uint8_t*>(std::to_address(first)), n);
      } else {
        TRecordBytes copy;
        copy.reserve(n);
        for (; first != last; ++first) copy.push_back(static_cast<uint8_t>(*first));
        *this = std::move(copy);
      }
    } else {
      TRecordBytes copy;
      for (; first != last; ++first) copy.push_back(static_cast<uint8_t>(*first));
      *this = std::move(copy);
    }
  }

  iterator insert(const_iterator pos, uint8_t value) { return InsertFill(pos, 1, value); }
  iterator insert(const_iterator pos, size_type n, uint8_t value) { return InsertFill(pos, n, value); }
  iterator insert(const_iterator pos, std::initializer_list<uint8_t> bytes) {
    return insert(pos, bytes.begin(), bytes.end());
  }
  template <std::input_iterator It>
  iterator insert(const_iterator pos, It first, It last) {
    if constexpr (kByteRun<It>) {
      const auto n = static_cast<size_type>(std::distance(first, last));
      return InsertBytes(pos, n == 0 ? nullptr : reinterpret_cast<const uint8_t*>(std::to_address(first)), n);
    } else {
      const TRecordBytes bytes(first, last);
      return InsertBytes(pos, bytes.data(), bytes.size());
    }
  }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }
  iterator erase(const_iterator first, const_iterator last);

  void swap(TRecordBytes& other) noexcept {
    TRecordBytes t(std::move(other));
    other = std::move(*this);
    *this = std::move(t);
  }

  friend bool operator==(const TRecordBytes& a, const TRecordBytes& b) noexcept { return Equal(a, b.data(), b.size()); }
  friend bool operator==(const TRecordBytes& a, const plat::TBytes& b) noexcept {
    return Equal(a, b.data(), b.size());
  }
  friend std::strong_ordering operator<=>(const TRecordBytes& a, const TRecordBytes& b) noexcept {
    return Compare(a, b.data(), b.size());
  }
  friend std::strong_ordering operator<=>(const TRecordBytes& a, const plat::TBytes& b) noexcept {
    return Compare(a, b.data(), b.size());
  }

 private:
  static constexpr uint32_t kHeapFlag = 0x80000000u;
  static constexpr uint32_t kSizeMask = 0x7FFFFFFFu;

  bool OnHeap() const noexcept { return (FSize & kHeapFlag) != 0; }
  void SetSize(size_type n) noexcept { FSize = (FSize & kHeapFlag) | static_cast<uint32_t>(n); }
  // On the heap, FBuf holds the block's address and then its capacity
  // (copied in and out, FBuf having no pointer alignment).
  uint8_t* HeapPointer() const noexcept {
    uint8_t* p;
    std::memcpy(&p, FBuf, sizeof p);
    return p;
  }
  size_type HeapCapacity() const noexcept {
    uint32_t c;
    std::memcpy(&c, FBuf + sizeof(uint8_t*), sizeof c);
    return c;
  }

  // Room for at least n bytes, the bytes kept; grows by half again the
  // capacity unless exact.
  void Grow(size_type n, bool exact);
  void Release() noexcept;
  void Steal(TRecordBytes& other) noexcept {
    FSize = other.FSize;
    std::memcpy(FBuf, other.FBuf, kInline);
    other.FSize = 0;
  }
  void AssignBytes(const uint8_t* p, size_type n);
  iterator InsertFill(const_iterator pos, size_type n, uint8_t value);
  iterator InsertBytes(const_iterator pos, const uint8_t* p, size_type n);
  // Opens n bytes at offset at (size grown, the tail moved up).
  uint8_t* OpenGap(size_type at, size_type n);

  static bool Equal(const TRecordBytes& a, const uint8_t* b, size_type n) noexcept {
    return a.size() == n && (n == 0 || std::memcmp(a.data(), b, n) == 0);
  }
  static std::strong_ordering Compare(const TRecordBytes& a, const uint8_t* b, size_type n) noexcept {
    const size_type common = std::min(a.size(), n);
    const int c = common == 0 ? 0 : std::memcmp(a.data(), b, common);
    if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.size() <=> n;
  }

  uint32_t FSize = 0;  // bytes in use, and kHeapFlag when they live on the heap
  uint8_t FBuf[kInline];
};

inline void swap(TRecordBytes& a, TRecordBytes& b) noexcept { a.swap(b); }

}  // namespace legacyxls
