/*
 * Tests a comparer that folds only ASCII letters, gives equal hashes to names that differ only in
 * such case, and orders the folded texts ordinally. It then tests the string-to-int hashtable
 * built on it for sheet names.
 */
#include <gtest/gtest.h>

#include "engine/core/CaseInsensitiveHashtable.h"
#include "engine/core/CaseInsensitiveStringComparer.h"

namespace dzv {
namespace {

TEST(CaseInsensitiveStrings, FoldsAsciiLettersOnly) {
  const auto& c = *GetCaseInsensitiveStringComparer();
  EXPECT_TRUE(c.Equals(u"Sheet1", u"SHEET1"));
  EXPECT_EQ(c.GetHashCode(u"sheet1"), c.GetHashCode(u"SHEET1"));
  // No other case folding, whatever the locale.
  EXPECT_FALSE(c.Equals(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
  // Ordinal order after folding: "_" (0x5F) sorts after "A".."Z".
  EXPECT_LT(TCaseInsensitiveStringComparer::Compare(u"a", u"_"), 0);
  // A prefix sorts before the longer text.
  EXPECT_LT(TCaseInsensitiveStringComparer::Compare(u"ab", u"ABC"), 0);
  EXPECT_EQ(TCaseInsensitiveStringComparer::Compare(u"", u""), 0);
}

TEST(CaseInsensitiveStrings, HashtableOfSheetNames) {
  TCaseInsensitiveHashtableStrInt names;
  names.Add(u"Sheet1", 0);
  names.Add(u"Data", 1);
  // Keys that differ only in ASCII case are one key: Add of SHEET1 throws, while SetItem, GetItem,
  // ContainsKey and Remove reach the entry under any case.
  EXPECT_THROW(names.Add(u"SHEET1", 5), plat::Exception);
  names.SetItem(u"data", 7);
  EXPECT_EQ(names.GetItem(u"DATA"), 7);
  EXPECT_TRUE(names.ContainsKey(u"sheet1"));
  EXPECT_THROW(names.GetItem(u"Sheet2"), plat::Exception);
  names.Remove(u"SHEET1");
  EXPECT_EQ(names.Count(), 1);
}

}  // namespace
}  // namespace dzv
