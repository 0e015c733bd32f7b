/*
 * Implements TRecordBytes' checked access, growth and editing. Grow moves the bytes from the
 * inline buffer or an old block into a new heap block and rewrites FBuf as address plus capacity.
 * The assign, resize and insert paths call it; the inserts reach it through OpenGap, which also
 * shifts the tail.
 */
#include "legacyxls/RecordBytes.h"

#include <memory>
#include <stdexcept>

namespace legacyxls {

uint8_t& TRecordBytes::at(size_type i) {
  if (i >= size()) throw std::out_of_range("TRecordBytes::at");
  return data()[i];
}

const uint8_t& TRecordBytes::at(size_type i) const {
  if (i >= size()) throw std::out_of_range("TRecordBytes::at");
  return data()[i];
}

void TRecordBytes::Grow(size_type n, bool exact) {
  if (n > max_size()) throw std::length_error("TRecordBytes");
  const size_type old = capacity();
  if (n <= old) return;
  size_type cap = n;
  // From the inline 24 bytes, a push_back at size 24 gets 24 + 24 / 2 = 36 bytes.
  if (!exact) cap = std::max(n, std::min<size_type>(max_size(), old + old / 2));
  auto* block = static_cast<uint8_t*>(::operator new(cap));
  const size_type used = size();
  if (used != 0) std::memcpy(block, data(), used);
  // Release runs after the copy and before FBuf is rewritten, because it reads the old address
  // from FBuf, where inline bytes also live.
  Release();
  const auto cap32 = static_cast<uint32_t>(cap);
  std::memcpy(FBuf, &block, sizeof block);
  std::memcpy(FBuf + sizeof block, &cap32, sizeof cap32);
  FSize = kHeapFlag | static_cast<uint32_t>(used);
}

void TRecordBytes::Release() noexcept {
  if (!OnHeap()) return;
  ::operator delete(HeapPointer());
  FSize &= kSizeMask;
}

void TRecordBytes::AssignBytes(const uint8_t* p, size_type n) {
  if (n > capacity()) {
    // The source may lie in the bytes about to be replaced.
    TRecordBytes fresh;
    fresh.Grow(n, true);
    std::memcpy(fresh.data(), p, n);
    fresh.SetSize(n);
    *this = std::move(fresh);
    return;
  }
  // memmove is used because p may point into this container; with n == 0, p may be null, so the
  // copy is skipped.
  if (n != 0) std::memmove(data(), p, n);
  SetSize(n);
}

void TRecordBytes::assign(size_type n, uint8_t value) {
  if (n > capacity()) {
    Release();
    // The size is zeroed so that Grow copies nothing: after Release, FBuf still holds the old
    // address, not bytes.
    FSize = 0;
    Grow(n, true);
  }
  if (n != 0) std::memset(data(), value, n);
  SetSize(n);
}

void TRecordBytes::resize(size_type n, uint8_t value) {
  const size_type old = size();
  if (n > old) {
    if (n > capacity()) Grow(n, true);
    std::memset(data() + old, value, n - old);
  }
  SetSize(n);
}

uint8_t* TRecordBytes::OpenGap(size_type at, size_type n) {
  const size_type old = size();
  if (n > max_size() - old) throw std::length_error("TRecordBytes");
  if (old + n > capacity()) Grow(old + n, false);
  // base is read after Grow, which may move the bytes. With at 2 and n 3 on 5 bytes, bytes 2..4
  // move to 5..7.
  uint8_t* base = data();
  if (old > at) std::memmove(base + at + n, base + at, old - at);
  SetSize(old + n);
  return base + at;
}

TRecordBytes::iterator TRecordBytes::InsertFill(const_iterator pos, size_type n, uint8_t value) {
  // The position is taken as an offset because OpenGap may reallocate and leave pos dangling.
  const auto at = static_cast<size_type>(pos - begin());
  if (n == 0) return begin() + at;
  uint8_t* gap = OpenGap(at, n);
  std::memset(gap, value, n);
  return gap;
}

TRecordBytes::iterator TRecordBytes::InsertBytes(const_iterator pos, const uint8_t* p, size_type n) {
  const auto at = static_cast<size_type>(pos - begin());
  if (n == 0) return begin() + at;
  // Bytes of this container are copied aside first: opening the gap moves
  // or frees them.
  const uint8_t* first = data();
  if (p >= first && p < first + size()) {
    const TRecordBytes copy(p, p + n);
    return InsertBytes(begin() + at, copy.data(), n);
  }
  uint8_t* gap = OpenGap(at, n);
  std::memcpy(gap, p, n);
  return gap;
}

TRecordBytes::iterator TRecordBytes::erase(const_iterator first, const_iterator last) {
  const auto at = static_cast<size_type>(first - begin());
  const auto n = static_cast<size_type>(last - first);
  const size_type old = size();
  uint8_t* base = data();
  if (n != 0) {
    // Capacity stays as it was; erasing [2, 5) of 8 bytes moves bytes 5..7 to 2..4, leaving size
    // 5.
    std::memmove(base + at, base + at + n, old - at - n);
    SetSize(old - n);
  }
  return base + at;
}

}  // namespace legacyxls
