#pragma once
// The border and fill pools of a workbook: XFs hold an index into them, so
// that equal parts are stored once. Each entry has a usage count that decides
// whether a change may rewrite it in place; entries are never removed.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellFormatParts.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {

template <typename V>
class TFormatPartPool : public TDudoZovObject {
 public:
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // A copy of the entry; "Index out of bounds" outside the pool.
  V GetItem(int32_t index) const { return Items[CheckIndex(index)]; }
  uint32_t UsageCount(int32_t index) const { return UsageCounts[CheckIndex(index)]; }

  // The index of an equal entry, counted once more, or of a new entry.
  int32_t AddOrFind(const V& value);
  // Appends without looking: file readers keep the file's ids.
  int32_t AddNew(const V& value);
  // One user of the entry wants another value: a shared entry stays and the
  // user moves; an entry of its own is rewritten in place.
  int32_t Replace(int32_t index, const V& value);
  // The entry the lookup holds for this entry's value.
  int32_t Canonicalise(int32_t index);

 protected:
  explicit TFormatPartPool(TComparerRef<V> comparer, int32_t fixedEntries)
      : Lookup(std::move(comparer)), fixedEntries_(fixedEntries) {}
  virtual void CheckValue(const V& /*value*/) const {}
  virtual V StoredCopy(const V& value) const { return value; }
  // Whether an in-place rewrite enters the new value when the lookup holds
  // the old one under another index.
  virtual bool AlwaysEnterReplaced() const { return false; }

  size_t CheckIndex(int32_t index) const;
  void Lower(int32_t index);

  std::vector<uint32_t> UsageCounts;
  std::vector<V> Items;
  TuDictionary<V, int32_t> Lookup;

 private:
  int32_t fixedEntries_;
};

class TBorderList final : public TFormatPartPool<TDzvBorders> {
 public:
  TBorderList();
};

class TPatternList final : public TFormatPartPool<TDzvFillPattern> {
 public:
  TPatternList();
  // Entry 0 the fill None, entry 1 the fill Gray125, as xlsx files need.
  void EnsureDefaults();

 protected:
  // A gradient fill without a gradient is xls message 86.
  void CheckValue(const TDzvFillPattern& value) const override;
  TDzvFillPattern StoredCopy(const TDzvFillPattern& value) const override { return value.Copy(); }
  bool AlwaysEnterReplaced() const override { return true; }
};

// The colours the xls writer collects from the XFs, each with whether it is
// a palette colour.
class TUsedColorDictionary : public TDudoZovObject {
 public:
  // true overwrites; false only adds an absent colour.
  void Add(uint32_t argb, bool isPaletteColor);
  bool IsPaletteColor(uint32_t argb) const;
  int32_t Count() const { return colors_.Count(); }
  std::vector<uint32_t> GetKeys() const { return colors_.Keys(); }

 private:
  TuDictionary<uint32_t, bool> colors_;
};

extern template class TFormatPartPool<TDzvBorders>;
extern template class TFormatPartPool<TDzvFillPattern>;

}  // namespace dzv
