#pragma once
// A text that copies share until one of them changes it: an element and
// the copy an undo step keeps of it hold one text, and so do the fonts of
// the runs made in the editor's font. The letters sit in one counted block
// behind a single pointer (an empty text holds none). It reads as a
// UStringView, with the string's read calls; it converts to a UString (a
// copy) where one is asked for. A change makes a new block for this copy
// alone.
//
// A view taken of the text stands for the text it was taken of: after a
// change to this copy it may show the text as it was (another copy kept
// it) or be gone, as with a string that reallocates.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/rtl/UString.h"

namespace richedit {

class TSharedText {
 public:
  using size_type = plat::UStringView::size_type;
  using const_iterator = plat::UStringView::const_iterator;
  static constexpr size_type npos = plat::UStringView::npos;

  TSharedText() noexcept = default;
  TSharedText(plat::UStringView s) : block_(Make(s)) {}
  TSharedText(const plat::UString& s) : block_(Make(s)) {}
  TSharedText(const char16_t* s) : block_(Make(s)) {}
  TSharedText(const TSharedText& o) noexcept : block_(o.block_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  TSharedText(TSharedText&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  ~TSharedText() { Release(block_); }

  TSharedText& operator=(const TSharedText& o) noexcept {
    TSharedText(o).swap(*this);
    return *this;
  }
  TSharedText& operator=(TSharedText&& o) noexcept {
    TSharedText(std::move(o)).swap(*this);
    return *this;
  }
  TSharedText& operator=(plat::UStringView s) {
    TSharedText(s).swap(*this);
    return *this;
  }
  TSharedText& operator=(const plat::UString& s) { return *this = plat::UStringView(s); }
  TSharedText& operator=(const char16_t* s) { return *this = plat::UStringView(s); }
  void swap(TSharedText& o) noexcept { std::swap(block_, o.block_); }

  // Never of a null pointer, as a string's: an empty text views "".
  plat::UStringView View() const noexcept {
    return block_ ? plat::UStringView(Chars(block_), block_->size) : plat::UStringView(u"", 0);
  }
  operator plat::UStringView() const noexcept { return View(); }
  operator plat::UString() const { return plat::UString(View()); }
  // Whether both hold one block (then they are equal without a look at it).
  bool SharesWith(const TSharedText& o) const noexcept { return block_ == o.block_; }

  size_type size() const noexcept { return block_ ? block_->size : 0; }
  size_type length() const noexcept { return size(); }
  bool empty() const noexcept { return size() == 0; }
  // Always ended by a zero, as a string's: [size()] reads it.
  const char16_t* data() const noexcept { return block_ ? Chars(block_) : u""; }
  const char16_t& operator[](size_type i) const { return data()[i]; }
  const char16_t* c_str() const noexcept { return data(); }
  const_iterator begin() const noexcept { return View().begin(); }
  const_iterator end() const noexcept { return View().end(); }
  const char16_t& front() const { return (*this)[0]; }
  const char16_t& back() const { return (*this)[size() - 1]; }
  plat::UString substr(size_type pos = 0, size_type n = npos) const { return plat::UString(View().substr(pos, n)); }
  template <class... A>
  size_type find(A&&... a) const {
    return View().find(std::forward<A>(a)...);
  }
  template <class... A>
  size_type rfind(A&&... a) const {
    return View().rfind(std::forward<A>(a)...);
  }
  template <class... A>
  int compare(A&&... a) const {
    return View().compare(std::forward<A>(a)...);
  }
  bool starts_with(plat::UStringView s) const { return View().starts_with(s); }
  bool ends_with(plat::UStringView s) const { return View().ends_with(s); }

  // Changes: the string's own calls on a copy of the text, which then
  // becomes this copy's text.
  template <class... A>
  TSharedText& insert(A&&... a) {
    return Edit([&](plat::UString& s) { s.insert(std::forward<A>(a)...); });
  }
  template <class... A>
  TSharedText& erase(A&&... a) {
    return Edit([&](plat::UString& s) { s.erase(std::forward<A>(a)...); });
  }
  template <class... A>
  TSharedText& append(A&&... a) {
    return Edit([&](plat::UString& s) { s.append(std::forward<A>(a)...); });
  }
  template <class... A>
  TSharedText& replace(A&&... a) {
    return Edit([&](plat::UString& s) { s.replace(std::forward<A>(a)...); });
  }
  template <class... A>
  TSharedText& assign(A&&... a) {
    return Edit([&](plat::UString& s) { s.assign(std::forward<A>(a)...); });
  }
  template <class T>
  TSharedText& operator+=(const T& v) {
    return Edit([&](plat::UString& s) { s += v; });
  }
  TSharedText& operator+=(const TSharedText& v) { return *this += v.View(); }
  void push_back(char16_t c) { *this += c; }
  void resize(size_type n, char16_t c = u'\0') {
    Edit([&](plat::UString& s) { s.resize(n, c); });
  }
  void clear() { TSharedText().swap(*this); }

  friend bool operator==(const TSharedText& a, const TSharedText& b) noexcept {
    return a.block_ == b.block_ || a.View() == b.View();
  }
  friend bool operator==(const TSharedText& a, const plat::UString& b) noexcept { return a.View() == b; }
  friend bool operator==(const TSharedText& a, plat::UStringView b) noexcept { return a.View() == b; }
  friend bool operator==(const TSharedText& a, const char16_t* b) noexcept { return a.View() == b; }
  friend auto operator<=>(const TSharedText& a, const TSharedText& b) noexcept { return a.View() <=> b.View(); }
  friend auto operator<=>(const TSharedText& a, plat::UStringView b) noexcept { return a.View() <=> b; }
  friend plat::UString operator+(const TSharedText& a, plat::UStringView b) {
    plat::UString r(a.View());
    r += b;
    return r;
  }
  friend plat::UString operator+(plat::UStringView a, const TSharedText& b) {
    plat::UString r(a);
    r += b.View();
    return r;
  }
  friend plat::UString operator+(const TSharedText& a, const plat::UString& b) { return a + plat::UStringView(b); }
  friend plat::UString operator+(const plat::UString& a, const TSharedText& b) { return plat::UStringView(a) + b; }
  friend plat::UString operator+(const TSharedText& a, const char16_t* b) { return a + plat::UStringView(b); }
  friend plat::UString operator+(const char16_t* a, const TSharedText& b) { return plat::UStringView(a) + b; }
  friend plat::UString operator+(const TSharedText& a, char16_t b) { return a + plat::UStringView(&b, 1); }
  friend plat::UString operator+(char16_t a, const TSharedText& b) { return plat::UStringView(&a, 1) + b; }

 private:
  // The count and the length, then the letters and a closing zero.
  struct Block {
    std::atomic<uint32_t> refs;
    uint32_t size;
  };
  static char16_t* Chars(Block* b) noexcept { return reinterpret_cast<char16_t*>(b + 1); }
  static Block* Make(plat::UStringView s) {
    if (s.empty()) return nullptr;
    if (s.size() >= UINT32_MAX) throw std::length_error("text too long");
    void* raw = ::operator new(sizeof(Block) + (s.size() + 1) * sizeof(char16_t));
    Block* b = new (raw) Block{{1}, static_cast<uint32_t>(s.size())};
    std::memcpy(Chars(b), s.data(), s.size() * sizeof(char16_t));
    Chars(b)[s.size()] = u'\0';
    return b;
  }
  static void Release(Block* b) noexcept {
    if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      b->~Block();
      ::operator delete(b);
    }
  }
  template <class F>
  TSharedText& Edit(F&& change) {
    plat::UString s(View());
    change(s);
    return *this = plat::UStringView(s);
  }

  Block* block_ = nullptr;
};

}  // namespace richedit
