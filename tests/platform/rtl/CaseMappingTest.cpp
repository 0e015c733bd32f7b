#include <gtest/gtest.h>

#include "platform/rtl/CaseMapping.h"

namespace plat {
namespace {

TEST(CaseMapping, SameTextAsciiFoldsAToZAlone) {
  EXPECT_TRUE(SameTextAscii(u"Workbook", u"WORKBOOK"));
  EXPECT_TRUE(SameTextAscii(u"", u""));
  EXPECT_FALSE(SameTextAscii(u"Workbook", u"Workbook "));
  EXPECT_FALSE(SameTextAscii(u"\u00fcber", u"\u00dcBER"));  // ü and Ü are not folded
  EXPECT_FALSE(SameTextAscii(u"[", u"{"));                  // neighbours of the letters stay apart
}

TEST(CaseMapping, UpperCaseKeepsLength) {
  EXPECT_EQ(UpperCaseKeepLength(u"stra\u00dfe \u00fc"), u"STRA\u00dfE \u00dc");
}

}  // namespace
}  // namespace plat
