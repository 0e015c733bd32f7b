/*
 * Keys aggregate results by sheet span, corners, option bits and two extra parameters, and keeps
 * one hash map per result kind that is consulted only between Start and Clear. Maps are made on
 * the first store of their kind. Lookups and stores do nothing while the cache is not started or
 * when the key is marked Uncacheable.
 */
#include "engine/formulas/AggregateCache.h"

#include "engine/core/Hashing.h"
#include "engine/formulas/CalcState.h"

namespace dzv {

TCacheRange TCacheRange::Create(int32_t firstSheet, int32_t lastSheet, int32_t firstRow, int32_t firstCol,
                                int32_t lastRow, int32_t lastCol, const TCalcState& state, int32_t param1,
                                int32_t param2) {
  TCacheRange r;
  r.FirstSheet = firstSheet;
  r.LastSheet = lastSheet;
  r.FirstRow = firstRow;
  r.FirstCol = firstCol;
  r.LastRow = lastRow;
  r.LastCol = lastCol;
  // Example: IgnoreErrors and SkipHiddenRows set, with nested subtotals not ignored, gives 1 | 2 =
  // 3, so the same range read under other options is a different key.
  r.Flags = static_cast<uint8_t>((state.IgnoreErrors ? 1 : 0) | (state.SkipHiddenRows ? 2 : 0) |
                                 (state.IgnoreNestedSubtotals ? 4 : 0));
  r.Param1 = param1;
  r.Param2 = param2;
  r.Uncacheable = state.HasDataTableSubstitution() || state.Circular || state.NoCache;
  return r;
}

// Uncacheable is left out of the hash, so ranges equal under the defaulted == always hash alike;
// the result is cut to 32 bits.
size_t TCacheRange::Hash() const {
  return static_cast<uint32_t>(
      HashCombineInts({FirstSheet, LastSheet, FirstRow, FirstCol, LastRow, LastCol, Flags, Param1, Param2}));
}

void TAggregateCache::Start() {
  Clear();
  started_ = true;
}

void TAggregateCache::Clear() {
  for (auto& d : doubles_) d.reset();
  for (auto& a : averages_) a.reset();
  started_ = false;
}

bool TAggregateCache::TryGetDouble(TDoubleCacheKind kind, const TCacheRange& range, double& value) const {
  value = 0;
  if (!started_ || range.Uncacheable) return false;
  const auto& map = doubles_[static_cast<size_t>(kind)];
  if (!map) return false;
  const auto it = map->find(range);
  if (it == map->end()) return false;
  value = it->second;
  return true;
}

bool TAggregateCache::TryGetAverage(TAverageCacheKind kind, const TCacheRange& range, TAverageValue& value) const {
  value = TAverageValue();
  if (!started_ || range.Uncacheable) return false;
  const auto& map = averages_[static_cast<size_t>(kind)];
  if (!map) return false;
  const auto it = map->find(range);
  if (it == map->end()) return false;
  value = it->second;
  return true;
}

void TAggregateCache::StoreDouble(TDoubleCacheKind kind, const TCacheRange& range, double value) {
  if (!started_ || range.Uncacheable) return;
  auto& map = doubles_[static_cast<size_t>(kind)];
  if (!map) map = std::make_unique<Map<double>>();
  // Once a map holds kMaxEntriesPerKind ranges, every further store is dropped, even one that
  // would only overwrite a range already held.
  if (static_cast<int32_t>(map->size()) >= kMaxEntriesPerKind) return;
  (*map)[range] = value;
}

void TAggregateCache::StoreAverage(TAverageCacheKind kind, const TCacheRange& range, const TAverageValue& value) {
  if (!started_ || range.Uncacheable) return;
  auto& map = averages_[static_cast<size_t>(kind)];
  if (!map) map = std::make_unique<Map<TAverageValue>>();
  if (static_cast<int32_t>(map->size()) >= kMaxEntriesPerKind) return;
  (*map)[range] = value;
}

}  // namespace dzv
