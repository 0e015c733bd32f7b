// Element texts are shared by copies until one changes: every change leaves
// the other copies as they were (an undo step's copy must keep the text of
// when it was taken), and the text reads as a string would.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "richedit/REElement.h"
#include "richedit/SharedText.h"

namespace richedit::test {
namespace {

TEST(SharedText, EachChangeIsOnlyTheChangedCopys) {
  struct Case {
    const char* name;
    std::function<void(TSharedText&)> change;
    const char16_t* after;
  };
  const std::vector<Case> cases = {
      {"insert", [](TSharedText& t) { t.insert(3, u"XY"); }, u"firXYst words"},
      {"erase to the end", [](TSharedText& t) { t.erase(5); }, u"first"},
      {"erase a part", [](TSharedText& t) { t.erase(0, 6); }, u"words"},
      {"replace", [](TSharedText& t) { t.replace(0, 5, u"last"); }, u"last words"},
      {"append", [](TSharedText& t) { t += u'!'; }, u"first words!"},
      {"assign", [](TSharedText& t) { t = u"other"; }, u"other"},
      {"clear", [](TSharedText& t) { t.clear(); }, u""},
      {"append itself", [](TSharedText& t) { t += t; }, u"first wordsfirst words"},
      {"insert a part of itself", [](TSharedText& t) { t.insert(0, t.View().substr(6)); }, u"wordsfirst words"},
  };
  for (const Case& c : cases) {
    TSharedText kept(u"first words");
    TSharedText live = kept;
    ASSERT_TRUE(live.SharesWith(kept)) << c.name;
    c.change(live);
    EXPECT_EQ(live, plat::UStringView(c.after)) << c.name;
    EXPECT_EQ(kept, u"first words") << c.name;
    EXPECT_FALSE(live.SharesWith(kept)) << c.name;
    // Changed alone, it changes in place of nothing else either.
    TSharedText alone(u"first words");
    c.change(alone);
    EXPECT_EQ(alone, plat::UStringView(c.after)) << c.name;
  }
}

TEST(SharedText, ReadsAsAString) {
  TSharedText empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty[0], u'\0');
  EXPECT_NE(empty.View().data(), nullptr);  // memcpy and hashing take it
  EXPECT_EQ(plat::UString(empty), u"");
  const plat::UString long_(5000, u'\u00E9');
  TSharedText t(long_ + u"end");
  EXPECT_EQ(t.size(), 5003u);
  EXPECT_EQ(t[t.size()], u'\0');
  EXPECT_EQ(t.back(), u'd');
  EXPECT_EQ(t.find(u"end"), 5000u);
  EXPECT_EQ(t.substr(5000), u"end");
  EXPECT_EQ(t + u"!", long_ + u"end!");
  const plat::UString copy = t;
  EXPECT_EQ(copy, long_ + u"end");
  EXPECT_TRUE(TSharedText(u"") == empty);
}

TEST(SharedText, AnElementAndItsCopyShareTextAndFamilyUntilOneChanges) {
  TTextElement run;
  run.Text = u"shared letters";
  run.Font.Family = u"Courier New";
  const auto copy = run.Copy();
  EXPECT_TRUE(copy->Text.SharesWith(run.Text));
  EXPECT_TRUE(copy->Font.Family.SharesWith(run.Font.Family));
  run.Text.insert(0, u"no longer ");
  run.Font.Family = u"Arial";
  EXPECT_EQ(copy->Text, u"shared letters");
  EXPECT_EQ(copy->Font.Family, u"Courier New");
  EXPECT_FALSE(run.SameState(*copy));
}

}  // namespace
}  // namespace richedit::test
