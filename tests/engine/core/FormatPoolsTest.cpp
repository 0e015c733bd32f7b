/*
 * Tests for the deduplicating border and pattern pools and for the used-colour dictionary. The
 * pools hand out integer indexes and keep a usage count for each entry. AddOrFind reuses an equal
 * entry, AddNew always appends, and Replace moves one user to a new value, rewriting in place only
 * when that user is alone. Canonicalise maps an index onto the entry that equal values are
 * gathered on. The pattern pool also keeps two fixed defaults at indexes 0 and 1 and refuses
 * gradient fills that carry no gradient.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/FormatPools.h"
#include "engine/core/XlsMessages.h"

namespace dzv {
namespace {

// A border set that differs from the default only in a thin left edge of the given colour, so two
// calls with one colour compare equal.
TDzvBorders Thin(uint32_t argb) {
  TDzvBorders b = TDzvBorders::Init();
  b.Left = TDzvOneBorder::Create(TDzvBorderStyle::Thin, TExcelColor::FromArgb(argb));
  return b;
}

// A solid fill whose foreground is the given colour.
TDzvFillPattern Solid(uint32_t argb) {
  TDzvFillPattern f = TDzvFillPattern::Init();
  f.Pattern = TDzvPatternStyle::Solid;
  f.FgColor = TExcelColor::FromArgb(argb);
  return f;
}

TEST(BorderList, EqualSetsShareAnEntry) {
  TBorderList pool;
  const int32_t a = pool.AddOrFind(Thin(0xFFFF0000));
  EXPECT_EQ(a, pool.AddOrFind(Thin(0xFFFF0000)));
  // The second AddOrFind found the first entry and raised its count instead of adding one.
  EXPECT_EQ(2u, pool.UsageCount(a));
  EXPECT_EQ(1, pool.Count());

  // A shared entry stays; its user moves to a new one.
  const int32_t r = pool.Replace(a, Thin(0xFF0000FF));
  // The entry had two users, so Replace leaves it for the other user and returns a different
  // index.
  EXPECT_NE(a, r);
  EXPECT_EQ(1u, pool.UsageCount(a));
  EXPECT_TRUE(pool.GetItem(a).Equals(Thin(0xFFFF0000)));

  // An entry of its own is rewritten in place, and found under its new value.
  EXPECT_EQ(a, pool.Replace(a, Thin(0xFF00FF00)));
  EXPECT_TRUE(pool.GetItem(a).Equals(Thin(0xFF00FF00)));
  EXPECT_EQ(a, pool.AddOrFind(Thin(0xFF00FF00)));
  EXPECT_EQ(2, pool.Count());
}

// Replacing with a value equal to the current one returns the same index, yet the count still
// rises from 2 to 3 rather than staying where it was.
TEST(BorderList, ReplaceBackOntoItselfKeepsTheRaisedCount) {
  TBorderList pool;
  const int32_t a = pool.AddOrFind(Thin(0xFFFF0000));
  pool.AddOrFind(Thin(0xFFFF0000));
  EXPECT_EQ(a, pool.Replace(a, Thin(0xFFFF0000)));
  EXPECT_EQ(3u, pool.UsageCount(a));
}

TEST(BorderList, IndexesOutsideThePoolFail) {
  TBorderList pool;
  pool.AddOrFind(Thin(1));
  // With one entry only index 0 is valid. Each call below throws, and none of them adds an entry.
  EXPECT_THROW(pool.GetItem(1), plat::Exception);
  EXPECT_THROW(pool.Replace(-1, Thin(2)), plat::Exception);
  EXPECT_THROW(pool.Canonicalise(5), plat::Exception);
  EXPECT_EQ(0, pool.Canonicalise(0));
  EXPECT_EQ(1, pool.Count());
}

TEST(PatternList, DefaultsAreFixed) {
  TPatternList pool;
  pool.EnsureDefaults();
  ASSERT_EQ(2, pool.Count());
  EXPECT_EQ(TDzvPatternStyle::None, pool.GetItem(0).Pattern);
  EXPECT_EQ(TDzvPatternStyle::Gray125, pool.GetItem(1).Pattern);
  // A second EnsureDefaults adds nothing.
  pool.EnsureDefaults();
  EXPECT_EQ(2, pool.Count());
  // Replace never rewrites a fixed default, even though this test holds no other user of it, and
  // moves the caller to an index of 2 or more.
  for (int32_t fixed : {0, 1}) {
    const int32_t r = pool.Replace(fixed, Solid(0xFF123456));
    EXPECT_GE(r, 2);
  }
  EXPECT_EQ(TDzvPatternStyle::None, pool.GetItem(0).Pattern);
  EXPECT_EQ(TDzvPatternStyle::Gray125, pool.GetItem(1).Pattern);

  // EnsureDefaults only fills the pool up to two entries: the solid fill already at 0 stays there
  // instead of the None default.
  TPatternList one;
  one.AddNew(Solid(0xFF000000));
  one.EnsureDefaults();
  ASSERT_EQ(2, one.Count());
  EXPECT_EQ(TDzvPatternStyle::Solid, one.GetItem(0).Pattern);
}

TEST(PatternList, CanonicaliseMovesEqualAddNewEntriesToTheLastEntered) {
  TPatternList pool;
  pool.EnsureDefaults();
  // AddNew skips the search, so two equal fills take indexes 2 and 3.
  EXPECT_EQ(2, pool.AddNew(Solid(0xFFFF0000)));
  EXPECT_EQ(3, pool.AddNew(Solid(0xFFFF0000)));
  // Both indexes map to 3, the later of the two equal entries. Entry 2's usage moves onto it,
  // leaving counts of 0 and 2.
  EXPECT_EQ(3, pool.Canonicalise(2));
  EXPECT_EQ(3, pool.Canonicalise(3));
  EXPECT_EQ(0u, pool.UsageCount(2));
  EXPECT_EQ(2u, pool.UsageCount(3));
  // A default index maps to itself.
  EXPECT_EQ(1, pool.Canonicalise(1));
}

TEST(PatternList, AGradientFillWithoutAGradientIsRefused) {
  TPatternList pool;
  pool.EnsureDefaults();
  // Index 2 gets the solid fill with two users, after the two defaults.
  pool.AddOrFind(Solid(0xFF00FF00));
  pool.AddOrFind(Solid(0xFF00FF00));
  TDzvFillPattern bad = TDzvFillPattern::Init();
  bad.Pattern = TDzvPatternStyle::Gradient;
  for (int step = 0; step < 2; ++step) {
    try {
      if (step == 0)
        pool.AddOrFind(bad);
      else
        pool.Replace(2, bad);
      FAIL();
    } catch (const EDudoZovDirIvevideException& e) {
      // Both calls fail with message id 86.
      EXPECT_EQ(86, e.MessageId);
    }
  }
  // Neither failed call changed the pool: there is still no new entry, and index 2 keeps both
  // users.
  EXPECT_EQ(3, pool.Count());
  EXPECT_EQ(2u, pool.UsageCount(2));
}

TEST(PatternList, StoredGradientsAreOwnCopies) {
  TPatternList pool;
  auto g = TExcelLinearGradient::CreateIntf(30);
  g->SetStops({TGradientStop::Create(0, TExcelColor::FromArgb(0xFF000000))});
  TDzvFillPattern f = TDzvFillPattern::Init();
  f.SetGradient(g);
  const int32_t i = pool.AddOrFind(f);
  // The pool keeps its own gradient object, yet it matches by value, so a copy of the fill finds
  // the same entry.
  EXPECT_NE(f.GetGradient().get(), pool.GetItem(i).GetGradient().get());
  EXPECT_EQ(i, pool.AddOrFind(f.Copy()));
}

TEST(UsedColorDictionary, OnceAPaletteColourAlwaysOne) {
  TUsedColorDictionary d;
  d.Add(0xFF112233, true);
  d.Add(0xFF112233, false);
  // The palette flag is sticky: a later false does not clear it, while a later true sets it.
  EXPECT_TRUE(d.IsPaletteColor(0xFF112233));
  d.Add(0xFF445566, false);
  EXPECT_FALSE(d.IsPaletteColor(0xFF445566));
  d.Add(0xFF445566, true);
  EXPECT_TRUE(d.IsPaletteColor(0xFF445566));
  auto keys = d.GetKeys();
  // Keys are sorted before comparing, so only the set of keys counts, with each colour once.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ((std::vector<uint32_t>{0xFF112233, 0xFF445566}), keys);
}

}  // namespace
}  // namespace dzv
