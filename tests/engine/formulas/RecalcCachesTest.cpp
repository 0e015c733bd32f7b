// The objects that live around a recalculation: the calculation state, the
// aggregate and lookup caches, and the list of unsupported formulas.
#include <gtest/gtest.h>

#include "engine/formulas/AggregateCache.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/LookupCache.h"
#include "engine/formulas/UnsupportedFormula.h"

namespace dzv {
namespace {

TEST(CalcState, CloneKeepsSettingsAndStartsReportsClear) {
  TCalcState s = TCalcState::Create();
  s.SkipHiddenRows = s.IgnoreErrors = s.IgnoreNestedSubtotals = s.Abort = true;
  s.NoCache = s.Circular = s.InsideRangeFunction = s.ReferenceArray = true;
  s.DataTableRow = 2;
  s.RowInputCell = TCalcInputCell{1, 3, 4};
  s.RowInputValue = TCellValue::FromNumber(7);
  // Clone keeps the first four flags and the data table fields. NoCache, Circular,
  // InsideRangeFunction and ReferenceArray come back false.
  const TCalcState c = s.Clone();
  EXPECT_TRUE(c.SkipHiddenRows && c.IgnoreErrors && c.IgnoreNestedSubtotals && c.Abort);
  EXPECT_FALSE(c.NoCache || c.Circular || c.InsideRangeFunction || c.ReferenceArray);
  EXPECT_EQ(c.DataTableRow, 2);
  EXPECT_EQ(c.RowInputValue.Number, 7);
  // The input cell's fields are compared in order with the three arguments, so swapping 3 and 4
  // fails. A default ColInputCell does not match even 0, 0, 0.
  EXPECT_TRUE(TCalcState::IsSubstitutedCell(c.RowInputCell, 1, 3, 4));
  EXPECT_FALSE(TCalcState::IsSubstitutedCell(c.RowInputCell, 1, 4, 3));
  EXPECT_FALSE(TCalcState::IsSubstitutedCell(c.ColInputCell, 0, 0, 0));
}

TEST(AggregateCache, StoresOnlyWhileStartedAndCacheable) {
  TAggregateCache cache;
  TCalcState state;
  const TCacheRange a = TCacheRange::Create(1, 1, 1, 1, 1000, 1, state);
  double d = 0;
  cache.StoreDouble(TDoubleCacheKind::Sum, a, 5);
  // A store made before Start is dropped, so the lookup misses.
  EXPECT_FALSE(cache.TryGetDouble(TDoubleCacheKind::Sum, a, d));
  cache.Start();
  cache.StoreDouble(TDoubleCacheKind::Sum, a, 5);
  ASSERT_TRUE(cache.TryGetDouble(TDoubleCacheKind::Sum, a, d));
  EXPECT_EQ(d, 5);
  // Each kind is its own table: a Sum entry is not found as Max.
  EXPECT_FALSE(cache.TryGetDouble(TDoubleCacheKind::Max, a, d));
  // Other settings are other keys; substitutions and circular states are never cached.
  state.IgnoreErrors = true;
  // IgnoreErrors is part of the key, so the same cells under other settings miss.
  EXPECT_FALSE(cache.TryGetDouble(TDoubleCacheKind::Sum, TCacheRange::Create(1, 1, 1, 1, 1000, 1, state), d));
  TCalcState circular;
  circular.Circular = true;
  const TCacheRange c = TCacheRange::Create(1, 1, 1, 1, 1000, 1, circular);
  // A circular state marks the range Uncacheable, and stores for it are ignored.
  EXPECT_TRUE(c.Uncacheable);
  cache.StoreDouble(TDoubleCacheKind::Sum, c, 9);
  EXPECT_FALSE(cache.TryGetDouble(TDoubleCacheKind::Sum, c, d));
  TCalcState table;
  table.ColInputCell = TCalcInputCell{1, 1, 1};
  // A set column input cell also marks the range uncacheable.
  EXPECT_TRUE(TCacheRange::Create(1, 1, 1, 1, 2, 2, table).Uncacheable);

  TAverageValue av;
  cache.StoreAverage(TAverageCacheKind::AverageA, a, TAverageValue::Create(6, 3));
  ASSERT_TRUE(cache.TryGetAverage(TAverageCacheKind::AverageA, a, av));
  EXPECT_EQ(av, TAverageValue::Create(6, 3));
  cache.Clear();
  // Clear removes the stored average.
  EXPECT_FALSE(cache.TryGetAverage(TAverageCacheKind::AverageA, a, av));
}

TEST(AggregateCache, AtMostTwoThousandRangesPerKind) {
  TAggregateCache cache;
  cache.Start();
  TCalcState state;
  // Ranges for rows 1 to 2001 go into one kind.
  for (int32_t i = 1; i <= 2001; ++i) cache.StoreDouble(TDoubleCacheKind::Min, TCacheRange::Create(1, 1, i, 1, i, 1, state), i);
  double d = 0;
  EXPECT_TRUE(cache.TryGetDouble(TDoubleCacheKind::Min, TCacheRange::Create(1, 1, 2000, 1, 2000, 1, state), d));
  // Range 2000 is still found but 2001 is not, so a kind holds at most 2000 ranges.
  EXPECT_FALSE(cache.TryGetDouble(TDoubleCacheKind::Min, TCacheRange::Create(1, 1, 2001, 1, 2001, 1, state), d));
  // Another kind has room of its own.
  cache.StoreDouble(TDoubleCacheKind::Max, TCacheRange::Create(1, 1, 2001, 1, 2001, 1, state), 1);
  EXPECT_TRUE(cache.TryGetDouble(TDoubleCacheKind::Max, TCacheRange::Create(1, 1, 2001, 1, 2001, 1, state), d));
}

TEST(AverageValue, AddMultiplyAndCheckedCount) {
  const TAverageValue a = TAverageValue::Create(3, 2), b = TAverageValue::Create(4, 1);
  // Add sums both parts: (3, 2) + (4, 1) = (7, 3). Multiply multiplies the first parts and adds
  // the counts: (3 × 4, 2 + 1) = (12, 3).
  EXPECT_EQ(a.Add(b), TAverageValue::Create(7, 3));
  EXPECT_EQ(a.Multiply(b), TAverageValue::Create(12, 3));
  // A default value acts as the identity of Multiply on either side.
  EXPECT_EQ(a.Multiply(TAverageValue()), a);
  EXPECT_EQ(TAverageValue().Multiply(b), b);
  // A count already at INT64_MAX overflows on Add and throws instead of wrapping.
  EXPECT_THROW(TAverageValue::Create(0, INT64_MAX).Add(TAverageValue::Create(0, 1)), plat::EOverflow);
  // ToString gives the mean, 3 / 2 = 1.5.
  EXPECT_EQ(TAverageValue::Create(3, 2).ToString(), u"1.5");
}

TEST(LookupCache, RemembersTablesOfSixRowsOrMore) {
  TLookupCache cache;
  const TLookupCacheKey five{1, 1, 1, 5, 2}, six{1, 1, 1, 6, 2};
  cache.Add(five, TFormulaValue::FromString(u"a"), 1);
  int32_t at = 0;
  // The two keys differ only in 5 versus 6, and only the 6 key is cached. A miss sets at to -1.
  EXPECT_FALSE(cache.TryFind(five, TFormulaValue::FromString(u"a"), at));
  EXPECT_EQ(at, -1);
  // For an uncached key, GetScannedTo returns the position passed in.
  EXPECT_EQ(cache.GetScannedTo(five, 1), 1);

  cache.Add(six, TFormulaValue::FromString(u"Apple"), 1);
  cache.Add(six, TFormulaValue(), 2);  // empty values are not remembered
  cache.Add(six, TFormulaValue::FromDouble(3), 3);
  cache.Add(six, TFormulaValue::FromString(u"APPLE"), 4);  // the first occurrence wins
  // Text matching ignores case, and the earlier "Apple" at row 1 wins over "APPLE" at row 4.
  ASSERT_TRUE(cache.TryFind(six, TFormulaValue::FromString(u"apple"), at));
  EXPECT_EQ(at, 1);
  ASSERT_TRUE(cache.TryFind(six, TFormulaValue::FromDouble(3), at));
  EXPECT_EQ(at, 3);
  // A text never equals a number, nor a Boolean a number.
  EXPECT_FALSE(cache.TryFind(six, TFormulaValue::FromString(u"3"), at));
  EXPECT_FALSE(cache.TryFind(six, TFormulaValue::FromBoolean(true), at));
  // Rows up to 4 were added, so scanning has reached 5.
  EXPECT_EQ(cache.GetScannedTo(six, 1), 5);
}

TEST(UnsupportedFormulaList, KeepsEachDistinctEntryOnce) {
  TUnsupportedFormulaList list;
  auto entry = [](int32_t kind, const char16_t* cell, const char16_t* text) {
    return std::make_unique<TUnsupportedFormula>(kind, TCellAddress::CreateFromText(cell), text, u"Book.xlsx");
  };
  list.Add(entry(3, u"A1", u""));
  list.Add(entry(1, u"B2", u"FOO"));
  list.Add(entry(3, u"A1", u""));  // an equal entry in another object
  list.Add(entry(3, u"A2", u""));
  // Entries are compared by value, so the second A1 entry is dropped and insertion order stays A1,
  // B2, A2.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0].Kind, 3);
  EXPECT_EQ(list[1].Text, u"FOO");
  EXPECT_EQ(list[2].Cell.Row, TCellAddress::CreateFromText(u"A2").Row);
  // Get checks its index; 3 equals Count and throws.
  EXPECT_THROW(list.Get(3), plat::Exception);
  const TUnsupportedFormulaComparer comparer;
  const TUnsupportedFormula* none = nullptr;
  // The comparer treats two nulls as equal and a null and an entry as different, and hashes null
  // to 42.
  EXPECT_TRUE(comparer.Equals(none, none));
  EXPECT_FALSE(comparer.Equals(&list[0], none));
  EXPECT_FALSE(comparer.Equals(none, &list[0]));
  EXPECT_EQ(comparer.GetHashCode(none), 42);
}

}  // namespace
}  // namespace dzv
