/*
 * Checks the rich editor's spell-check support: the word walk that CheckFirstWord and
 * CheckNextWord make over text runs and line breaks, and the error marks on text elements. It also
 * covers stepping between marked errors with SelectError, correcting and ignoring them, and
 * MarkErrorAt, which marks a character range directly. Documents are built with AddText and
 * AddLineBreak, with Describe and Select coming from the shared test support. The local helpers
 * Walk, FillMarkDocument and Marked turn editor state into strings to compare.
 */
#include <gtest/gtest.h>

#include "platform/rtl/UString.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using richedit::test::Select;
using V = std::vector<std::string>;

namespace {

// Each word with its range as "word@start+length".
std::vector<std::string> Walk(TDvxRichEditorBase& ed) {
  std::vector<std::string> out;
  // The walk ends at the first empty word. CheckWord gives the range of the word just returned,
  // read back as selection start and length.
  for (UString w = ed.CheckFirstWord(); !w.empty(); w = ed.CheckNextWord())
    out.push_back(plat::ToUtf8(w) + "@" + std::to_string(ed.GetSelStart(ed.CheckWord())) + "+" +
                  std::to_string(ed.GetSelLength(ed.CheckWord())));
  return out;
}

}  // namespace

TEST(SpellMarks, WordWalkTable) {
  struct Case {
    const char* name;
    std::function<void(TDvxRichEditorBase&)> build;
    V words;
  } cases[] = {
      {"hyphen splits, apostrophe joins", [](TDvxRichEditorBase& ed) { ed.AddText(u"well-known don't"); },
       {"well@0+4", "known@5+5", "don't@11+5"}},
      {"bold then plain is one word",
       [](TDvxRichEditorBase& ed) {
         // AddText returns the new run, so its style is set after adding it. The word crossing the
         // bold and plain runs still comes back whole.
         ed.AddText(u"Hel")->Font.Style = TFontStyles::fsBold;
         ed.AddText(u"lo world");
       },
       {"Hello@0+5", "world@6+5"}},
      {"a comma stays out", [](TDvxRichEditorBase& ed) { ed.AddText(u"one, two."); }, {"one@0+3", "two@5+3"}},
      {"a line break ends a word",
       [](TDvxRichEditorBase& ed) {
         ed.AddText(u"ab");
         ed.AddLineBreak();
         ed.AddText(u"cd");
       },
       {"ab@0+2", "cd@4+2"}},  // a line break counts two characters
      {"digits and quotes", [](TDvxRichEditorBase& ed) { ed.AddText(u"\"x2\" !? :;"); }, {"x2@1+2"}},
      {"empty document", [](TDvxRichEditorBase&) {}, {}},
  };
  for (const auto& c : cases) {
    TDvxRichEditorBase ed;
    c.build(ed);
    EXPECT_EQ(Walk(ed), c.words) << c.name;
    // Once the walk has ended, further calls keep returning an empty word.
    EXPECT_TRUE(ed.CheckNextWord().empty()) << c.name;
  }
}

TEST(SpellMarks, SelectErrorWalksAndClears) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"teh ");
  ed.AddText(u"wrold")->Font.Style = TFontStyles::fsBold;
  ed.AddText(u" ok");
  // Marking only "teh" splits the run "teh " into two, as Describe shows next.
  Select(ed, a, 0, a, 3);
  ed.SetSelectionError(true);
  EXPECT_EQ(Describe(ed), (V{"T:teh", "T: ", "T:wrold", "T: ok"}));
  // After the split, "wrold" is the third element, at index 2.
  Select(ed, ed.ElementAt(2), 0, ed.ElementAt(2), 5);
  ed.SetSelectionError(true);
  EXPECT_EQ(ed.ErrorCount(), 2);

  ed.SelectError(TErrorSelection::esNext);
  EXPECT_EQ(ed.SelectedText(), u"teh");
  ed.SelectError(TErrorSelection::esNext);
  EXPECT_EQ(ed.SelectedText(), u"wrold");
  // Stepping past the last error leaves no selection and no current error; esLast and esPrevious
  // then walk back from the end.
  ed.SelectError(TErrorSelection::esNext);
  EXPECT_FALSE(ed.HasSelection());
  EXPECT_EQ(ed.CurrentError(), nullptr);
  ed.SelectError(TErrorSelection::esLast);
  EXPECT_EQ(ed.SelectedText(), u"wrold");
  ed.SelectError(TErrorSelection::esPrevious);
  EXPECT_EQ(ed.SelectedText(), u"teh");

  // Correcting replaces the selected text and drops its mark, leaving one error.
  ed.CorrectSelectedError(u"the");
  EXPECT_EQ(ed.ErrorCount(), 1);
  ed.ClearErrors();
  EXPECT_EQ(ed.ErrorCount(), 0);
  // With the marks gone, "the" and " " show as a single plain run again, while the bold "wrold"
  // stays apart.
  EXPECT_EQ(Describe(ed), (V{"T:the ", "T:wrold", "T: ok"}));
}

TEST(SpellMarks, ErrorCountCountsElements) {
  TDvxRichEditorBase ed;
  // One word is split over a bold run and a plain run, and both runs are marked below.
  ed.AddText(u"wr")->Font.Style = TFontStyles::fsBold;
  ed.AddText(u"old");
  for (int i = 0; i < 2; ++i) static_cast<TTextElement*>(ed.ElementAt(i))->Error = true;
  // The count is of marked elements, not words, so the single word "wrold" gives 2.
  EXPECT_EQ(ed.ErrorCount(), 2);
  // Ignoring "old" clears the mark only on the run with that text.
  ed.IgnoreAllErrors(u"old");
  EXPECT_EQ(ed.ErrorCount(), 1);
  // Replacing "wr" with "w" clears the last mark and keeps the two runs separate.
  ed.CorrectAllErrors(u"wr", u"w");
  EXPECT_EQ(ed.ErrorCount(), 0);
  EXPECT_EQ(Describe(ed), (V{"T:w", "T:old"}));
}

TEST(SpellMarks, ARemovedElementTakesTheWalkAndTheCurrentErrorWithIt) {
  TDvxRichEditorBase ed;
  ed.AddText(u"one ");
  TREElement* bad = ed.AddText(u"tow");
  static_cast<TTextElement*>(bad)->Error = true;
  ed.AddText(u" three");
  ed.SelectError(TErrorSelection::esFirst);
  ASSERT_EQ(ed.CurrentError(), bad);
  EXPECT_EQ(ed.CheckFirstWord(), u"one");
  EXPECT_EQ(ed.CheckNextWord(), u"tow");
  // Removing the marked run clears the current error and ends the word walk there.
  ed.RemoveElement(bad);
  EXPECT_EQ(ed.CurrentError(), nullptr);
  ed.CorrectSelectedError(u"two");  // nothing to correct any more
  EXPECT_TRUE(ed.CheckNextWord().empty());
  // After Clear, the checked word points at no element.
  ed.Clear();
  EXPECT_EQ(ed.CheckWord().ToElement, nullptr);
}

namespace {

// "one two" / line break / bold "three" + "four five": runs, a break and a
// word over two runs.
void FillMarkDocument(TDvxRichEditorBase& ed) {
  // Character offsets are "one two" 0-7, the break 7-9, "thr" 9-12 and "ee four five" 12-24. The
  // test ranges depend on these.
  ed.AddText(u"one two");
  ed.AddLineBreak();
  TFont bold = ed.Font;
  bold.Style = TFontStyles::fsBold;
  ed.AddText(u"thr", bold);
  ed.AddText(u"ee four five");
}

// The marked runs' texts in document order.
V Marked(const TDvxRichEditorBase& ed) {
  V out;
  for (const auto& e : ed.Elements())
    if (auto* r = dynamic_cast<const TTextElement*>(e.get()); r && r->Error) out.push_back(plat::ToUtf8(r->Text));
  return out;
}

}  // namespace

// MarkErrorAt gives what setting SelStart and SelLength and marking the
// selection give, whatever the order of the marks.
TEST(SpellMarks, MarkErrorAtMatchesMarkingTheSelection) {
  // (start, length) ranges: "two", "three" (over the bold run), "four", "one", "five".
  const std::vector<std::pair<int32_t, int32_t>> ranges = {{4, 3}, {9, 5}, {15, 4}, {0, 3}, {20, 4}};
  // The reversed pass marks "five" first, so each later range lies before the one last marked.
  for (bool reversed : {false, true}) {
    TDvxRichEditorBase slow, fast;
    FillMarkDocument(slow);
    FillMarkDocument(fast);
    auto order = ranges;
    if (reversed) std::reverse(order.begin(), order.end());
    for (auto [start, length] : order) {
      slow.SetSelStart(start);
      slow.SetSelLength(length);
      slow.MarkSelectionError(true);
      // Clearing the selection makes each slow mark start from no selection, matching MarkErrorAt,
      // which leaves none.
      slow.ClearSelection();
      EXPECT_TRUE(fast.MarkErrorAt(start, length));
    }
    EXPECT_EQ(Describe(fast), Describe(slow));
    EXPECT_EQ(Marked(fast), Marked(slow));
    // "three" spans two runs, so both "thr" and "ee" carry the mark.
    EXPECT_EQ(Marked(fast), (V{"one", "two", "thr", "ee", "four", "five"}));
    // Marks made by MarkErrorAt add no undo steps.
    EXPECT_EQ(fast.UndoCount(), 0);
    EXPECT_FALSE(fast.HasSelection());
  }
}

TEST(SpellMarks, MarkErrorAtDropsRangesOutsideAndFollowsEdits) {
  TDvxRichEditorBase ed;
  FillMarkDocument(ed);
  // 22 + 10 = 32 reaches past the 24 characters, so nothing is marked. A negative start fails as
  // well.
  EXPECT_FALSE(ed.MarkErrorAt(22, 10));  // runs past the end
  EXPECT_FALSE(ed.MarkErrorAt(-1, 2));
  EXPECT_TRUE(Marked(ed).empty());
  EXPECT_TRUE(ed.MarkErrorAt(20, 4));  // "five"
  // An edit before the last mark: the next search starts over.
  ed.SetCaret(0);
  // Five characters are inserted ahead of every mark, so "one" moves from 0 to 5.
  ed.InsertText(u"zero ");
  EXPECT_TRUE(ed.MarkErrorAt(5, 3));  // "one", now after "zero "
  EXPECT_EQ(Marked(ed), (V{"one", "five"}));
}
