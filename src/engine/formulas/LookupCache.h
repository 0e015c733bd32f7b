#pragma once
// What exact lookups learned about a table during one recalculation: for
// each first column searched, where the scan stopped and the first row at
// which each value was met, so that repeated lookups into the same table
// cost about one scan in total.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/FormulaValue.h"

namespace dzv {

struct TLookupCacheKey {
  int32_t Sheet = 0, FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
  friend bool operator==(const TLookupCacheKey&, const TLookupCacheKey&) = default;
};

// Values by kind: texts ignore case (the user's locale), a text never equals
// a non-text, other values are equal as formula values.
struct TLookupCacheValueComparer {
  size_t operator()(const TFormulaValue& v) const { return static_cast<uint32_t>(GetHashCode(v)); }
  bool operator()(const TFormulaValue& a, const TFormulaValue& b) const { return Equals(a, b); }
  static int32_t GetHashCode(const TFormulaValue& v);
  static bool Equals(const TFormulaValue& a, const TFormulaValue& b);
};

struct TLookupCacheValue {
  int32_t ScannedTo = 0;  // the next position not yet scanned
  std::unordered_map<TFormulaValue, int32_t, TLookupCacheValueComparer, TLookupCacheValueComparer> Positions;
};

class TLookupCache {
 public:
  // Tables of fewer rows are not worth remembering.
  static constexpr int32_t kMinRows = 6;

  // The first position of the value in the table; -1 and false when unseen.
  bool TryFind(const TLookupCacheKey& key, const TFormulaValue& value, int32_t& position) const;
  // The next position not yet scanned, or the default for an unknown table.
  int32_t GetScannedTo(const TLookupCacheKey& key, int32_t defaultValue) const;
  // Records a value met at a position; the first occurrence wins. Empty
  // values and tables of fewer than 6 rows are ignored.
  void Add(const TLookupCacheKey& key, const TFormulaValue& value, int32_t position);
  int32_t TableCount() const { return static_cast<int32_t>(tables_.size()); }

 private:
  struct KeyHash {
    size_t operator()(const TLookupCacheKey& k) const;
  };
  std::unordered_map<TLookupCacheKey, std::unique_ptr<TLookupCacheValue>, KeyHash> tables_;
};

}  // namespace dzv
