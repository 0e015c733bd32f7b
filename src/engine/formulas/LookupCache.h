#pragma once
// What exact lookups learned about a table during one recalculation: for
// each first column searched, where the scan stopped and the first row at
// which each value was met, so that repeated lookups into the same table
// cost about one scan in total.

#include <cstdint>
#include <map>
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

// What exact MATCH learned of a column. It compares numbers within a
// relative tolerance, so the numbers met are kept in order of value, each
// with the first row it stood in; texts and booleans compare as the lookup
// tables' values do.
struct TMatchCacheTable {
  int32_t ScannedTo = 0;  // the next row not yet scanned
  std::map<double, int32_t> Numbers;
  std::unordered_map<TFormulaValue, int32_t, TLookupCacheValueComparer, TLookupCacheValueComparer> Others;

  // The first scanned row whose value MATCH takes as equal to value (a
  // number, a text without wildcards or a boolean); -1 when none is.
  int32_t Find(const TFormulaValue& value) const;
  // A scanned cell; the first row of a value wins. Empty cells, errors and
  // NaNs are never equal to anything and are left out.
  void Add(const TFormulaValue& value, int32_t row);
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
  // The exact MATCH table of a column, made empty on first use (ScannedTo the
  // key's first row); null for a column of fewer than 6 rows.
  TMatchCacheTable* MatchTable(const TLookupCacheKey& key);

 private:
  struct KeyHash {
    size_t operator()(const TLookupCacheKey& k) const;
  };
  std::unordered_map<TLookupCacheKey, std::unique_ptr<TLookupCacheValue>, KeyHash> tables_;
  std::unordered_map<TLookupCacheKey, std::unique_ptr<TMatchCacheTable>, KeyHash> matchTables_;
};

}  // namespace dzv
