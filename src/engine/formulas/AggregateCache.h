#pragma once
// Range aggregates computed once per recalculation: the result of SUM, MIN,
// COUNT, AVERAGE and the like over one range, kept by range, kind and the
// state's settings until the recalculation ends.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/EvalValues.h"

namespace dzv {

class TCalcState;

struct TCacheRange {
  int32_t FirstSheet = 0, LastSheet = 0;
  int32_t FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
  // Bit 0 ignore errors, bit 1 skip hidden rows, bit 2 ignore nested subtotals.
  uint8_t Flags = 0;
  int32_t Param1 = 0, Param2 = 0;
  // A data-table substitution, a circular reference met, or the no-cache flag.
  bool Uncacheable = false;

  // Corners 1-based and ordered.
  static TCacheRange Create(int32_t firstSheet, int32_t lastSheet, int32_t firstRow, int32_t firstCol,
                            int32_t lastRow, int32_t lastCol, const TCalcState& state, int32_t param1 = 0,
                            int32_t param2 = 0);
  friend bool operator==(const TCacheRange&, const TCacheRange&) = default;
  size_t Hash() const;
};

// Kinds of the Double results.
enum class TDoubleCacheKind : int32_t { Sum = 0, Product = 1, MinA = 2, Min = 3, MaxA = 4, Max = 5 };
inline constexpr int32_t kDoubleCacheKinds = 6;
// Kinds of the partial averages.
enum class TAverageCacheKind : int32_t {
  Count = 0, CountBlank = 1, CountA = 2, Average = 3, AverageA = 4, SquaredDiff = 5, SquaredDiffSample = 6
};
inline constexpr int32_t kAverageCacheKinds = 7;

class TAggregateCache {
 public:
  // At most this many ranges per kind.
  static constexpr int32_t kMaxEntriesPerKind = 2000;

  TAggregateCache() = default;
  TAggregateCache(const TAggregateCache&) = delete;
  TAggregateCache& operator=(const TAggregateCache&) = delete;
  ~TAggregateCache() { Clear(); }

  // Makes the dictionaries (empty); before it nothing is cached.
  void Start();
  // Frees every dictionary; nothing is cached until the next Start.
  void Clear();
  bool IsStarted() const { return started_; }

  bool TryGetDouble(TDoubleCacheKind kind, const TCacheRange& range, double& value) const;
  bool TryGetAverage(TAverageCacheKind kind, const TCacheRange& range, TAverageValue& value) const;
  void StoreDouble(TDoubleCacheKind kind, const TCacheRange& range, double value);
  void StoreAverage(TAverageCacheKind kind, const TCacheRange& range, const TAverageValue& value);

 private:
  struct Hasher {
    size_t operator()(const TCacheRange& r) const { return r.Hash(); }
  };
  template <typename V>
  using Map = std::unordered_map<TCacheRange, V, Hasher>;
  bool started_ = false;
  std::array<std::unique_ptr<Map<double>>, kDoubleCacheKinds> doubles_;
  std::array<std::unique_ptr<Map<TAverageValue>>, kAverageCacheKinds> averages_;
};

}  // namespace dzv
