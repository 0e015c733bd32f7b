#include <gtest/gtest.h>

#include "platform/rtl/Bidi.h"

using namespace plat;

TEST(Bidi, VisualRunsOfMixedLines) {
  struct Case {
    const char16_t* line;
    const char* runs;  // start:length, "R" for right-to-left, in display order
  } cases[] = {
      {u"abc", "0:3"},
      {u"\u05D0\u05D1", "0:2R"},
      {u"ab \u05D0\u05D1 cd", "0:3 3:2R 5:3"},
      // A right-to-left paragraph: the Latin word and the number stay
      // left-to-right inside it, shown to the left of the first letters.
      {u"\u05D0 ab 12", "2:5 0:2R"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    std::string runs;
    for (const TBidiRun& r : VisualRuns(c.line))
      runs += (runs.empty() ? "" : " ") + std::to_string(r.Start) + ":" + std::to_string(r.Length) +
              (r.RightToLeft ? "R" : "");
    EXPECT_EQ(runs, c.runs) << ToUtf8(c.line);
  }
  EXPECT_FALSE(HasRightToLeft(u"abc \u00E9 \U0001F600"));
  EXPECT_TRUE(HasRightToLeft(u"a\u0627"));
  EXPECT_TRUE(HasRightToLeft(u"\u202Eabc"));  // an override makes it right-to-left
  EXPECT_EQ(ReverseCodePoints(u"a\U0001F600b"), u"b\U0001F600a");
}
