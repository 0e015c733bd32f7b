#pragma once
// A text that copies share until one of them changes it: an element and
// the copy an undo step keeps of it hold one text, and so do the fonts of
// the runs made in the editor's font. It reads as the UString it holds (it
// converts to const UString& and to UStringView, and offers the string's
// read calls); a call that changes it first takes a text of its own when
// another copy holds the same. One pointer wide; an empty text holds
// nothing.
//
// A reference or view taken of the text stands for the text it was taken
// of: after a change to this copy it may show the text as it was (another
// copy kept it) or be gone, as with a string that reallocates.
#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/rtl/UString.h"

namespace richedit {

class TSharedText {
 public:
  using size_type = plat::UString::size_type;
  using const_iterator = plat::UString::const_iterator;
  static constexpr size_type npos = plat::UString::npos;

  TSharedText() noexcept = default;
  TSharedText(const plat::UString& s) : block_(Make(plat::UString(s))) {}
  TSharedText(plat::UString&& s) : block_(Make(std::move(s))) {}
  TSharedText(plat::UStringView s) : block_(Make(plat::UString(s))) {}
  TSharedText(const char16_t* s) : block_(Make(plat::UString(s))) {}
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
  TSharedText& operator=(const plat::UString& s) { return Set(plat::UStringView(s)); }
  TSharedText& operator=(plat::UString&& s);
  TSharedText& operator=(plat::UStringView s) { return Set(s); }
  TSharedText& operator=(const char16_t* s) { return Set(plat::UStringView(s)); }
  void swap(TSharedText& o) noexcept { std::swap(block_, o.block_); }

  const plat::UString& str() const { return block_ ? block_->text : Empty(); }
  operator const plat::UString&() const { return str(); }
  operator plat::UStringView() const { return str(); }
  // Whether both hold one text (then they are equal without a look at it).
  bool SharesWith(const TSharedText& o) const { return block_ == o.block_; }

  size_type size() const { return str().size(); }
  size_type length() const { return str().size(); }
  bool empty() const { return str().empty(); }
  const char16_t& operator[](size_type i) const { return str()[i]; }
  const char16_t* data() const { return str().data(); }
  const char16_t* c_str() const { return str().c_str(); }
  const_iterator begin() const { return str().begin(); }
  const_iterator end() const { return str().end(); }
  const char16_t& front() const { return str().front(); }
  const char16_t& back() const { return str().back(); }
  plat::UString substr(size_type pos = 0, size_type n = npos) const { return str().substr(pos, n); }
  template <class... A>
  size_type find(A&&... a) const {
    return str().find(std::forward<A>(a)...);
  }
  template <class... A>
  size_type rfind(A&&... a) const {
    return str().rfind(std::forward<A>(a)...);
  }
  template <class... A>
  int compare(A&&... a) const {
    return str().compare(std::forward<A>(a)...);
  }
  bool starts_with(plat::UStringView s) const { return str().starts_with(s); }
  bool ends_with(plat::UStringView s) const { return str().ends_with(s); }

  // The text to change in place: this copy's own.
  plat::UString& Mutable();
  template <class... A>
  TSharedText& insert(A&&... a) {
    Mutable().insert(std::forward<A>(a)...);
    return *this;
  }
  template <class... A>
  TSharedText& erase(A&&... a) {
    Mutable().erase(std::forward<A>(a)...);
    return *this;
  }
  template <class... A>
  TSharedText& append(A&&... a) {
    Mutable().append(std::forward<A>(a)...);
    return *this;
  }
  template <class... A>
  TSharedText& replace(A&&... a) {
    Mutable().replace(std::forward<A>(a)...);
    return *this;
  }
  template <class... A>
  TSharedText& assign(A&&... a) {
    Mutable().assign(std::forward<A>(a)...);
    return *this;
  }
  template <class T>
  TSharedText& operator+=(const T& v) {
    Mutable() += v;
    return *this;
  }
  TSharedText& operator+=(const TSharedText& v) { return *this += v.str(); }
  void push_back(char16_t c) { Mutable().push_back(c); }
  void resize(size_type n, char16_t c = u'\0') { Mutable().resize(n, c); }
  void clear() { Set({}); }

  friend bool operator==(const TSharedText& a, const TSharedText& b) {
    return a.block_ == b.block_ || a.str() == b.str();
  }
  friend bool operator==(const TSharedText& a, const plat::UString& b) { return a.str() == b; }
  friend bool operator==(const TSharedText& a, plat::UStringView b) { return a.str() == b; }
  friend bool operator==(const TSharedText& a, const char16_t* b) { return a.str() == b; }
  friend auto operator<=>(const TSharedText& a, const TSharedText& b) { return a.str() <=> b.str(); }
  friend auto operator<=>(const TSharedText& a, plat::UStringView b) { return plat::UStringView(a.str()) <=> b; }
  friend plat::UString operator+(const TSharedText& a, plat::UStringView b) {
    plat::UString r(a.str());
    r += b;
    return r;
  }
  friend plat::UString operator+(plat::UStringView a, const TSharedText& b) {
    plat::UString r(a);
    r += b.str();
    return r;
  }
  friend plat::UString operator+(const TSharedText& a, char16_t b) { return a.str() + b; }
  friend plat::UString operator+(char16_t a, const TSharedText& b) { return a + b.str(); }

 private:
  struct Block {
    std::atomic<uint32_t> refs;
    plat::UString text;
  };
  static const plat::UString& Empty() {
    static const plat::UString empty;
    return empty;
  }
  static Block* NewBlock(plat::UString s) { return new Block{{1}, std::move(s)}; }
  static Block* Make(plat::UString&& s) { return s.empty() ? nullptr : NewBlock(std::move(s)); }
  static void Release(Block* b) noexcept {
    if (b && b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
  }
  // Takes the value in this copy's own block when it has one, so that a
  // text changed often is not made anew each time.
  TSharedText& Set(plat::UStringView s);

  Block* block_ = nullptr;
};

inline plat::UString& TSharedText::Mutable() {
  if (!block_) {
    block_ = NewBlock({});
  } else if (block_->refs.load(std::memory_order_acquire) > 1) {
    Block* own = NewBlock(block_->text);
    Release(std::exchange(block_, own));
  }
  return block_->text;
}

inline TSharedText& TSharedText::Set(plat::UStringView s) {
  if (block_ && block_->refs.load(std::memory_order_acquire) == 1) {
    if (s.empty()) Release(std::exchange(block_, nullptr));
    else block_->text.assign(s);
  } else {
    TSharedText(s).swap(*this);
  }
  return *this;
}

inline TSharedText& TSharedText::operator=(plat::UString&& s) {
  TSharedText(std::move(s)).swap(*this);
  return *this;
}

}  // namespace richedit
