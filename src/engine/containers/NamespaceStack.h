#pragma once
// Scoped namespace bindings shared by the XML writer (keyed by URI, value the
// prefix) and the XML pull reader (keyed by prefix, value the URI).
//
// A scope opened by a start tag is closed lazily: an end tag only marks a
// pending pop, carried out at the next push or pop, so that the element that
// has just ended can still be looked up until the next tag arrives.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

struct TNamespaceAndLevel {
  int32_t Level = 0;
  plat::UString Key;
  plat::UString Value;
};

class TNamespaceStack {
 public:
  TNamespaceStack();

  void Add(plat::UStringView key, plat::UStringView value);
  void PushLevel() {
    DoPendingPop();
    ++level_;
  }
  void PopLevel() {
    --level_;
    pendingPop_ = false;
    // The two entries made at creation are never removed.
    if (entries_.size() > 2 && entries_.back().Level > level_) DropClosedEntries();
  }
  // Carries out a pending pop, if one waits, and sets a new one.
  void EndScope() {
    DoPendingPop();
    pendingPop_ = true;
  }
  void SetPendingPop() { pendingPop_ = true; }
  void DoPendingPop() {
    if (pendingPop_) PopLevel();
  }
  bool Lookup(plat::UStringView key, plat::UString& value);
  // Lookup that hands back a pointer into the stack (valid until the next
  // change), or nullptr when the key is not bound.
  const plat::UString* Find(plat::UStringView key);
  bool IsBound(plat::UStringView key, plat::UStringView value);
  // Appends ` xmlns[:key] = "value"` for every entry declared at the current
  // level or deeper, newest first, and records each key in declaredKeys.
  void GetDeclarations(plat::UString& out, std::vector<plat::UString>& declaredKeys) const;

  int32_t Level() const { return level_; }
  bool CacheIsKey(plat::UStringView key) const { return cacheKey_ == key; }
  // Changes whenever the value Find hands back may change: a caller that
  // compared that value may keep its answer while the stamp stands.
  uint32_t CacheStamp() const { return cacheStamp_; }

 private:
  void EmptyCache();
  void DropClosedEntries();

  std::vector<TNamespaceAndLevel> entries_;
  int32_t level_ = 0;
  bool pendingPop_ = false;
  plat::UString cacheKey_;
  plat::UString cacheValue_;
  uint32_t cacheStamp_ = 0;
};

}  // namespace dzv
