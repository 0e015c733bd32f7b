// The cut positions that keep surrogate pairs whole, the word-wrap break
// search, and the layout hints of the number formatter moved, cut and
// applied as formatted texts are edited.
#include <gtest/gtest.h>

#include "engine/core/AdaptativeFormats.h"
#include "engine/core/TextRoutines.h"

namespace {

using dzv::TAdaptativeFormats;
using dzv::TCharAndPos;

// "a", U+1F600 (two code units), "b".
const std::u16string kPair = u"a\U0001F600b";

TEST(TextRoutines, SurrogatePairPositions) {
  EXPECT_FALSE(dzv::IsSurrogatePairAt(kPair, 0));
  EXPECT_TRUE(dzv::IsSurrogatePairAt(kPair, 1));
  EXPECT_FALSE(dzv::IsSurrogatePairAt(kPair, 2));
  EXPECT_FALSE(dzv::IsSurrogatePairAt(kPair, -1));
  EXPECT_FALSE(dzv::IsSurrogatePairAt(kPair, 4));
  EXPECT_FALSE(dzv::IsSurrogatePairAt(u"\xD83D", 0));  // a lone high surrogate at the end
  EXPECT_TRUE(dzv::IsInsideSurrogatePair(kPair, 2, 0));
  EXPECT_FALSE(dzv::IsInsideSurrogatePair(kPair, 2, 2));
  EXPECT_FALSE(dzv::IsInsideSurrogatePair(kPair, 1, 0));
}

TEST(TextRoutines, CountsMoveOffAPairsMiddle) {
  struct Case {
    int32_t Start, Count, Shrunk, Grown;
  };
  for (const Case& c : {Case{0, 2, 1, 3}, Case{0, 1, 1, 1}, Case{0, 3, 3, 3}, Case{1, 1, 0, 2}, Case{0, 0, 0, 0}}) {
    int32_t shrunk = c.Count, grown = c.Count;
    dzv::ShrinkCountToSurrogateBoundary(kPair, c.Start, shrunk);
    dzv::GrowCountToSurrogateBoundary(kPair, c.Start, grown);
    EXPECT_EQ(shrunk, c.Shrunk) << c.Start << "+" << c.Count;
    EXPECT_EQ(grown, c.Grown) << c.Start << "+" << c.Count;
  }
}

TEST(TextRoutines, WrapBreaksAfterTheLastBlankThatFits) {
  const std::u16string text = u"one two three";
  EXPECT_EQ(dzv::FindWrapPosition(text, 0, 13, 20), 13);  // the whole run fits
  EXPECT_EQ(dzv::FindWrapPosition(text, 0, 13, 9), 8);     // "one two " on the line
  EXPECT_EQ(dzv::FindWrapPosition(text, 4, 13, 5), 4);     // "two " from the run's start
  EXPECT_EQ(dzv::FindWrapPosition(u"abcdef", 0, 6, 4), 4); // no blank: the count itself
  EXPECT_EQ(dzv::FindWrapPosition(kPair, 0, 4, 2), 1);     // never between a pair's halves
}

TEST(AdaptativeFormats, EntriesStaySortedAndUnique) {
  TAdaptativeFormats f;
  EXPECT_TRUE(f.IsEmpty());
  f.SetChar(u")", 5);
  f.SetChar(u"(", 1);
  f.SetChar(u"]", 5);
  EXPECT_TRUE(f.HasAny());
  ASSERT_EQ(f.WidthPlaceholders.size(), 2u);
  EXPECT_EQ(f.WidthPlaceholders[0], (TCharAndPos{1, u"("}));
  EXPECT_EQ(f.WidthPlaceholders[1], (TCharAndPos{5, u"]"}));
  f.AddCharFromText(kPair, 1, 3);  // both halves of the pair
  EXPECT_EQ(f.WidthPlaceholders[1], (TCharAndPos{3, u"\U0001F600"}));
  f.AddCharFromText(kPair, 9, 0);  // outside the text: nothing
  EXPECT_EQ(f.WidthPlaceholders.size(), 3u);
  f.Clear();
  EXPECT_TRUE(f.IsEmpty());
}

TEST(AdaptativeFormats, ApplyInsertDeleteAndCut) {
  TAdaptativeFormats f;
  f.FillPosition = 2;
  f.SetChar(u"x", 0);
  f.SetChar(u"y", 4);
  EXPECT_EQ(f.ApplyTo(u"  12 "), u"x 12y");
  EXPECT_EQ(TAdaptativeFormats().ApplyTo(u"ab"), u"ab");

  TAdaptativeFormats moved = f;
  moved.InsertOne(1);
  EXPECT_EQ(moved.FillPosition, 3);
  EXPECT_EQ(moved.WidthPlaceholders[0].Position, 0);
  EXPECT_EQ(moved.WidthPlaceholders[1].Position, 5);

  TAdaptativeFormats cut = f;
  cut.Delete(0, 3);  // the entry at 0 and the fill position go, the rest moves back
  EXPECT_EQ(cut.FillPosition, -1);
  ASSERT_EQ(cut.WidthPlaceholders.size(), 1u);
  EXPECT_EQ(cut.WidthPlaceholders[0].Position, 1);

  const TAdaptativeFormats part = f.SubRange(2, 3);
  EXPECT_EQ(part.FillPosition, 0);
  ASSERT_EQ(part.WidthPlaceholders.size(), 1u);
  EXPECT_EQ(part.WidthPlaceholders[0].Position, 2);
  EXPECT_TRUE(TAdaptativeFormats().SubRangeOrEmpty(0, 5).IsEmpty());

  TAdaptativeFormats joined;
  joined.SetChar(u"a", 0);
  joined.Append(f, 10);
  EXPECT_EQ(joined.FillPosition, 12);
  ASSERT_EQ(joined.WidthPlaceholders.size(), 3u);
  EXPECT_EQ(joined.WidthPlaceholders[2].Position, 14);
}

}  // namespace
