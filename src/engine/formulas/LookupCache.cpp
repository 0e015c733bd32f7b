/*
 * Hashing and equality for cached lookup values, plus two caches keyed by table area. TLookupCache
 * maps each area to the first position of each value and the point where scanning stopped.
 * MatchTable gives exact MATCH a separate table that keeps numbers in order of value, so that
 * tolerant equality can be found with a small window search. Both refuse areas of fewer than
 * kMinRows rows.
 */
#include "engine/formulas/LookupCache.h"

#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"
#include "engine/core/StrUtils.h"

namespace dzv {

// The hash must agree with Equals, so texts are hashed ignoring case. Reference-like and aggregate
// kinds get fixed hashes.
int32_t TLookupCacheValueComparer::GetHashCode(const TFormulaValue& v) {
  switch (v.GetValueKind()) {
    case TFormulaValueKind::Empty: return 0;
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: return HashDouble(v.GetSingleValue().Number);
    case TFormulaValueKind::StringValue: return HashStringIgnoreCase(v.GetAsString());
    case TFormulaValueKind::Boolean: return v.GetAsBoolean() ? 1 : 0;
    case TFormulaValueKind::Error: return HashInt64(v.GetAsError());
    case TFormulaValueKind::MissingArg: return -1;
    case TFormulaValueKind::CellAddress: return -2;
    case TFormulaValueKind::CellRange: return -3;
    case TFormulaValueKind::Range3D: return -4;
    case TFormulaValueKind::Average: return -5;
  }
  return 0;
}

bool TLookupCacheValueComparer::Equals(const TFormulaValue& a, const TFormulaValue& b) {
  const bool textA = a.IsString(), textB = b.IsString();
  // If either value is text, both must be text; the comparison then uses StrEquals with mode 3. A
  // text never equals a number.
  if (textA || textB) return textA && textB && StrEquals(a.GetAsString(), b.GetAsString(), 3);
  return a.Equals(b);
}

size_t TLookupCache::KeyHash::operator()(const TLookupCacheKey& k) const {
  // All five key fields go into the hash.
  return static_cast<uint32_t>(HashCombineInts({k.Sheet, k.FirstRow, k.FirstCol, k.LastRow, k.LastCol}));
}

bool TLookupCache::TryFind(const TLookupCacheKey& key, const TFormulaValue& value, int32_t& position) const {
  position = -1;
  const auto t = tables_.find(key);
  if (t == tables_.end()) return false;
  const auto v = t->second->Positions.find(value);
  if (v == t->second->Positions.end()) return false;
  position = v->second;
  return true;
}

int32_t TLookupCache::GetScannedTo(const TLookupCacheKey& key, int32_t defaultValue) const {
  const auto t = tables_.find(key);
  return t == tables_.end() ? defaultValue : t->second->ScannedTo;
}

void TLookupCache::Add(const TLookupCacheKey& key, const TFormulaValue& value, int32_t position) {
  // With FirstRow 10, LastRow 14 gives 4 < 5 and the value is ignored; LastRow 15 (six rows) is
  // kept. Empty values are never stored.
  if (value.IsEmpty() || key.LastRow - key.FirstRow < kMinRows - 1) return;
  auto& table = tables_[key];
  if (!table) {
    table = std::make_unique<TLookupCacheValue>();
    table->ScannedTo = position;
  }
  // try_emplace keeps the first position recorded for a value.
  table->Positions.try_emplace(value, position);
  // Moves to one past the position just added, so callers that add positions in scan order resume
  // after it.
  table->ScannedTo = position + 1;
}

TMatchCacheTable* TLookupCache::MatchTable(const TLookupCacheKey& key) {
  if (key.LastRow - key.FirstRow < kMinRows - 1) return nullptr;
  auto& table = matchTables_[key];
  if (!table) {
    table = std::make_unique<TMatchCacheTable>();
    // Scanning of a new column starts at the key's first row.
    table->ScannedTo = key.FirstRow;
  }
  return table.get();
}

int32_t TMatchCacheTable::Find(const TFormulaValue& value) const {
  if (!value.IsNumber()) {
    const auto found = Others.find(value);
    return found == Others.end() ? -1 : found->second;
  }
  const double v = value.GetAsNumber();
  // Infinities are looked up exactly. NaN is never added, so it finds nothing.
  if (!std::isfinite(v)) {
    const auto found = Numbers.find(v);
    return found == Numbers.end() ? -1 : found->second;
  }
  // SameDouble's tolerance never exceeds the larger of |v| * 1e-12 and 1e-12:
  // a window twice as wide holds every number it takes as equal to v.
  const double width = 2 * std::fmax(std::fabs(v) * 1e-12, 1e-12);
  int32_t first = -1;
  // For v = 1000, width = 2 * max(1e-9, 1e-12) = 2e-9, so keys in [1000 - 2e-9, 1000 + 2e-9] are
  // checked. Among those CompareDouble takes as equal, the smallest row wins.
  for (auto at = Numbers.lower_bound(v - width); at != Numbers.end() && at->first <= v + width; ++at)
    if (CompareDouble(at->first, v) == 0 && (first < 0 || at->second < first)) first = at->second;
  return first;
}

void TMatchCacheTable::Add(const TFormulaValue& value, int32_t row) {
  if (value.IsNumber()) {
    // try_emplace keeps the first row of each value. Texts and Booleans go to Others; other kinds
    // are dropped.
    if (!std::isnan(value.GetAsNumber())) Numbers.try_emplace(value.GetAsNumber(), row);
  } else if (value.IsString() || value.IsBoolean()) {
    Others.try_emplace(value, row);
  }
}

}  // namespace dzv
