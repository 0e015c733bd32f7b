/*
 * Tests the editor's find, replace, highlight and URL recognition. Each test builds a small
 * document with AddText, AddLineBreak or AddTab. It then runs one search call and checks the
 * element list through Describe and the selection through SelectionOf. FindNext and ReplaceNext
 * reuse the texts that FindFirst and ReplaceFirst stored, so those calls must come first.
 */
#include <gtest/gtest.h>

#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using richedit::test::PutCaret;
using V = std::vector<std::string>;

namespace {

// The selection as "element index:from-element index:to".
std::string SelectionOf(const TDvxRichEditorBase& ed) {
  // Indexes come from IndexOfElement, so "0:0-1:2" means from character 0 of element 0 to
  // character 2 of element 1.
  return std::to_string(ed.IndexOfElement(ed.Selection.FromElement)) + ":" + std::to_string(ed.Selection.FromChar) +
         "-" + std::to_string(ed.IndexOfElement(ed.Selection.ToElement)) + ":" + std::to_string(ed.Selection.ToChar);
}

}  // namespace

// A match may cross runs of different formatting but not a line break or a tab. Case folding goes
// letter by letter, so ß never matches SS, and characters after a ß keep their own positions: in
// "ßß ab", "AB" is found at 3-5.
TEST(FindReplace, FindTable) {
  struct Case {
    const char* name;
    // Each case fills a fresh editor; an empty lambda leaves the document with no elements.
    std::function<void(TDvxRichEditorBase&)> build;
    const char16_t* text;
    bool matchCase;
    bool found;
    // Read only when found is true, so failing cases give an empty string.
    std::string selection;
  } cases[] = {
      {"over a bold c and a plain at",
       [](TDvxRichEditorBase& ed) {
         // AddText returns the new run, so its style is set in place to make a second run of
         // different formatting.
         ed.AddText(u"c")->Font.Style = TFontStyles::fsBold;
         ed.AddText(u"at");
       },
       u"cat", false, true, "0:0-1:2"},
      {"not across a line break",
       [](TDvxRichEditorBase& ed) {
         ed.AddText(u"ca");
         ed.AddLineBreak();
         ed.AddText(u"t");
       },
       u"cat", false, false, ""},
      {"not across a tab", [](TDvxRichEditorBase& ed) {
         ed.AddText(u"ca");
         ed.AddTab();
         ed.AddText(u"t");
       },
       u"cat", false, false, ""},
      {"a umlaut finds its capital", [](TDvxRichEditorBase& ed) { ed.AddText(u"xÄy"); }, u"ä", false, true, "0:1-0:2"},
      {"match case keeps them apart", [](TDvxRichEditorBase& ed) { ed.AddText(u"xÄy"); }, u"ä", true, false, ""},
      {"sharp s is not SS", [](TDvxRichEditorBase& ed) { ed.AddText(u"Straße"); }, u"STRASSE", false, false, ""},
      {"sharp s selects exactly the word", [](TDvxRichEditorBase& ed) { ed.AddText(u"Die Straße hier"); },
       u"straße", false, true, "0:4-0:10"},
      {"after a sharp s positions stay", [](TDvxRichEditorBase& ed) { ed.AddText(u"ßß ab"); }, u"AB", false, true,
       "0:3-0:5"},
      {"a match ending in the third run", [](TDvxRichEditorBase& ed) {
         // The match starts at character 1 of run 0 and stops before character 1 of run 2, giving
         // "0:1-2:1".
         ed.AddText(u"xa");
         ed.AddText(u"b")->Font.Style = TFontStyles::fsItalic;
         ed.AddText(u"cy");
       },
       u"abc", true, true, "0:1-2:1"},
      {"empty search text", [](TDvxRichEditorBase& ed) { ed.AddText(u"abc"); }, u"", false, false, ""},
      {"empty document", [](TDvxRichEditorBase&) {}, u"a", false, false, ""},
  };
  for (const auto& c : cases) {
    TDvxRichEditorBase ed;
    c.build(ed);
    // When a match is found, the caret must stand at the selection's start.
    EXPECT_EQ(ed.Find(c.text, c.matchCase), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(SelectionOf(ed), c.selection) << c.name;
      EXPECT_EQ(ed.Caret.Element, ed.Selection.FromElement) << c.name;
      EXPECT_EQ(ed.Caret.CharIndex, ed.Selection.FromChar) << c.name;
    }
  }
}

// Each search starts one past the last match's start, so in "aaaa" the matches 0, 1 and 2 overlap.
// From 3 no "aa" fits and Find fails; the next call wraps back to 0.
TEST(FindReplace, RepeatedFindOverlapsThenWraps) {
  TDvxRichEditorBase ed;
  ed.AddText(u"aaaa");
  std::vector<int> at;
  for (int i = 0; i < 5; ++i) at.push_back(ed.Find(u"aa", false) ? ed.Selection.FromChar : -1);
  EXPECT_EQ(at, (std::vector<int>{0, 1, 2, -1, 0}));
}

// With the caret at the end of "ab ab" (index 5), Find starts over and selects the first "ab".
TEST(FindReplace, FindStartsOverWhenTheCaretIsAtTheEnd) {
  TDvxRichEditorBase ed;
  TREElement* run = ed.AddText(u"ab ab");
  ASSERT_TRUE(ed.Find(u"ab", true));
  ASSERT_TRUE(ed.Find(u"ab", true));
  PutCaret(ed, run, 5);
  ASSERT_TRUE(ed.Find(u"ab", true));
  EXPECT_EQ(ed.Selection.FromChar, 0);
}

// "one" is found at 0, then at 8, and after that FindNext keeps failing rather than wrapping.
TEST(FindReplace, FindNextDoesNotWrap) {
  TDvxRichEditorBase ed;
  ed.AddText(u"one two one");
  ASSERT_TRUE(ed.FindFirst(u"one", true));
  ASSERT_TRUE(ed.FindNext());
  EXPECT_EQ(ed.Selection.FromChar, 8);
  EXPECT_FALSE(ed.FindNext());
  EXPECT_FALSE(ed.FindNext());
}

TEST(FindReplace, ReplaceHonoursMatchCase) {
  for (bool matchCase : {false, true}) {
    TDvxRichEditorBase ed;
    ed.AddText(u"x ABC y");
    // Replace reports whether it matched; with match case on, "abc" misses "ABC" and the text
    // stays.
    EXPECT_EQ(ed.Replace(u"abc", u"d", matchCase), !matchCase);
    EXPECT_EQ(Describe(ed), V{matchCase ? "T:x ABC y" : "T:x d y"});
  }
}

// The match spans the bold "c" and the plain "at". The replacement takes the first run's bold, the
// leftover "s" keeps its own run, and one Undo restores both runs.
TEST(FindReplace, ReplaceSelectsTheReplacementWithTheCaretAtItsEnd) {
  TDvxRichEditorBase ed;
  ed.AddText(u"c")->Font.Style = TFontStyles::fsBold;
  ed.AddText(u"ats");
  ASSERT_TRUE(ed.Replace(u"cat", u"dog", false));
  EXPECT_EQ(Describe(ed), (V{"T:dog", "T:s"}));
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::fsBold);
  EXPECT_EQ(SelectionOf(ed), "0:0-0:3");
  EXPECT_EQ(ed.Caret.Element, ed.ElementAt(0));
  EXPECT_EQ(ed.Caret.CharIndex, 3);
  ed.Undo();
  EXPECT_EQ(Describe(ed), (V{"T:c", "T:ats"}));
}

// The italic run itself takes the whole replacement; the caret ends at 5, the length of "tiger".
TEST(FindReplace, ReplacingAWholeRunKeepsTheRun) {
  TDvxRichEditorBase ed;
  ed.AddText(u"a ");
  ed.AddText(u"cat")->Font.Style = TFontStyles::fsItalic;
  ed.AddText(u" b");
  ASSERT_TRUE(ed.ReplaceFirst(u"cat", u"tiger", true));
  EXPECT_EQ(Describe(ed), (V{"T:a ", "T:tiger", "T: b"}));
  EXPECT_EQ(ed.Caret.CharIndex, 5);
}

// Inserted text is not searched again, so "banana" becomes "baanaanaa" without looping.
// Case-insensitive "AA" then empties the second run without removing it.
TEST(FindReplace, ReplaceAllEndsAndReplacesEveryMatch) {
  TDvxRichEditorBase ed;
  ed.AddText(u"banana");
  ed.AddLineBreak();
  ed.AddText(u"a");
  EXPECT_TRUE(ed.ReplaceAll(u"a", u"aa", true));
  EXPECT_EQ(Describe(ed), (V{"T:baanaanaa", "LB", "T:aa"}));
  EXPECT_TRUE(ed.ReplaceAll(u"AA", u"", false));
  EXPECT_EQ(Describe(ed), (V{"T:bnn", "LB", "T:"}));  // a wholly matched run stays, emptied
  EXPECT_FALSE(ed.ReplaceAll(u"zz", u"y", false));
}

// Both calls use "a" and "b" from ReplaceFirst, so only the first two matches change.
TEST(FindReplace, ReplaceNextUsesTheStoredTexts) {
  TDvxRichEditorBase ed;
  ed.AddText(u"a1 a2 a3");
  ASSERT_TRUE(ed.ReplaceFirst(u"a", u"b", true));
  ASSERT_TRUE(ed.ReplaceNext());
  EXPECT_EQ(Describe(ed), V{"T:b1 b2 a3"});
}

// Highlight splits runs at each match and flags them without selecting anything. UnHighlight
// merges the equal neighbours back into one run.
TEST(FindReplace, HighlightMarksEveryMatchAndUnHighlightMergesBack) {
  TDvxRichEditorBase ed;
  ed.AddText(u"one two one");
  EXPECT_TRUE(ed.Highlight(u"ONE", false));
  EXPECT_EQ(Describe(ed), (V{"T:one", "T: two ", "T:one"}));
  EXPECT_TRUE(ed.ElementAt(0)->Highlight);
  EXPECT_FALSE(ed.ElementAt(1)->Highlight);
  EXPECT_TRUE(ed.ElementAt(2)->Highlight);
  EXPECT_FALSE(ed.HasSelection());
  ed.UnHighlight();
  EXPECT_EQ(Describe(ed), V{"T:one two one"});
  EXPECT_FALSE(ed.Highlight(u"six", false));
}

// A scheme before "://", or "mailto:", makes a URL; a bare host or a single slash does not.
TEST(FindReplace, IsURLTextTable) {
  TDvxRichEditorBase ed;
  EXPECT_TRUE(ed.IsURLText(u"http://a.b"));
  EXPECT_TRUE(ed.IsURLText(u"x://"));
  EXPECT_TRUE(ed.IsURLText(u"mailto:ann@b.c"));
  EXPECT_FALSE(ed.IsURLText(u"www.example.com"));
  EXPECT_FALSE(ed.IsURLText(u"a:/b"));
}
