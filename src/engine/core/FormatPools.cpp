/*
 * Keeps border and fill pools with a usage count on each entry. AddOrFind reuses an equal entry
 * found through the comparer-keyed Lookup. Replace either moves a user off a shared or fixed
 * entry, or rewrites an entry that only one user holds. Canonicalise folds an entry onto the one
 * Lookup holds for its value. Lower stops counts at zero, and entries keep their positions, so XF
 * indexes stay valid.
 */
#include "engine/core/FormatPools.h"

#include <algorithm>

#include "engine/core/XlsMessages.h"

namespace dzv {

template <typename V>
size_t TFormatPartPool<V>::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return static_cast<size_t>(index);
}

template <typename V>
void TFormatPartPool<V>::Lower(int32_t index) {
  uint32_t& n = UsageCounts[static_cast<size_t>(index)];
  if (n > 0) --n;
}

template <typename V>
int32_t TFormatPartPool<V>::AddOrFind(const V& value) {
  CheckValue(value);
  if (const int32_t* found = Lookup.Find(value)) {
    ++UsageCounts[static_cast<size_t>(*found)];
    return *found;
  }
  return AddNew(value);
}

template <typename V>
int32_t TFormatPartPool<V>::AddNew(const V& value) {
  Items.push_back(StoredCopy(value));
  UsageCounts.push_back(1);
  const int32_t index = Count() - 1;
  Lookup.SetItem(Items.back(), index);
  return index;
}

template <typename V>
int32_t TFormatPartPool<V>::Replace(int32_t index, const V& value) {
  const size_t i = CheckIndex(index);
  // An entry with several users, or one of the first fixedEntries_ (2 for fills, 0 for borders),
  // must keep its value. The caller moves to an equal or new entry, and the old count drops unless
  // the search lands on the same index.
  if (UsageCounts[i] > 1 || index < fixedEntries_) {
    const int32_t r = AddOrFind(value);
    if (r != index) Lower(index);
    return r;
  }
  // The old value leaves Lookup only when Lookup maps it to this index; after AddNew the same
  // value may be held under another index.
  const int32_t* held = Lookup.Find(Items[i]);
  const bool heldHere = held && *held == index;
  if (heldHere) Lookup.Remove(Items[i]);
  Items[i] = StoredCopy(value);
  if (heldHere || AlwaysEnterReplaced()) Lookup.SetItem(Items[i], index);
  UsageCounts[i] = 1;
  return index;
}

template <typename V>
int32_t TFormatPartPool<V>::Canonicalise(int32_t index) {
  // Entry 0 and every fixed entry are returned unchanged.
  if (index < std::max(fixedEntries_, 1)) return index;
  const size_t i = CheckIndex(index);
  const int32_t* held = Lookup.Find(Items[i]);
  if (!held || *held == index) return index;
  const int32_t e = *held;
  Lower(index);
  ++UsageCounts[static_cast<size_t>(e)];
  return e;
}

template class TFormatPartPool<TDzvBorders>;
template class TFormatPartPool<TDzvFillPattern>;

TBorderList::TBorderList() : TFormatPartPool(std::make_shared<TBorderEqualityComparer>(), 0) {}

TPatternList::TPatternList() : TFormatPartPool(std::make_shared<TPatternEqualityComparer>(), 2) {}

void TPatternList::CheckValue(const TDzvFillPattern& value) const {
  if (value.Pattern == TDzvPatternStyle::Gradient && !value.GetGradient()) DzvRaiseXlsError(86);
}

void TPatternList::EnsureDefaults() {
  // The count checks let this run more than once. An empty pool gets both defaults, and a pool
  // with one entry gets only Gray125 at index 1.
  if (Count() == 0) AddNew(TDzvFillPattern::Init());
  if (Count() <= 1) {
    TDzvFillPattern gray = TDzvFillPattern::Init();
    gray.Pattern = TDzvPatternStyle::Gray125;
    AddNew(gray);
  }
}

void TUsedColorDictionary::Add(uint32_t argb, bool isPaletteColor) {
  if (isPaletteColor)
    colors_.SetItem(argb, true);
  else if (!colors_.ContainsKey(argb))
    colors_.Add(argb, false);
}

bool TUsedColorDictionary::IsPaletteColor(uint32_t argb) const {
  const bool* v = colors_.Find(argb);
  return v && *v;
}

}  // namespace dzv
