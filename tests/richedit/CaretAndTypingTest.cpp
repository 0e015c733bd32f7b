/*
 * Tests the rich editor engine on character offsets, selections, word lookup, typing rules,
 * autocorrection, links, undo, paragraph and list breaks, and emoticons. Each test builds a
 * document with AddText, AddLineBreak or AddGraphic and places the caret with PutCaret. The
 * element sequence is then checked through Describe's strings such as "T:ab" and "LB". Type sends
 * text one character at a time through InsertChar, so every keystroke rule runs as it would for
 * typed keys.
 */
#include <gtest/gtest.h>

#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using richedit::test::PutCaret;
using richedit::test::Select;
using V = std::vector<std::string>;

namespace {


// Each UTF-16 unit goes through InsertChar in turn, one keystroke at a time.
void Type(TDvxRichEditorBase& ed, std::u16string_view text) {
  for (char16_t c : text) ed.InsertChar(c);
}

}  // namespace

// In "ab", break, "cd", the break counts as two characters ("\r\n"). So offset 3 is its second
// character (FromChar 1), and 3+3 = 6 ends after "cd". The caret follows the selection's start
// element.
TEST(CaretAndSelection, CharacterOffsetsCountLineBreaksAsTwo) {
  TDvxRichEditorBase ed;
  TREElement* ab = ed.AddText(u"ab");
  TREElement* br = ed.AddLineBreak();
  TREElement* cd = ed.AddText(u"cd");
  ed.SelectText(3, 3);
  EXPECT_EQ(ed.Selection.FromElement, br);
  EXPECT_EQ(ed.Selection.FromChar, 1);
  EXPECT_EQ(ed.Selection.ToElement, cd);
  EXPECT_EQ(ed.Selection.ToChar, 2);
  EXPECT_EQ(ed.SelStart(), 3);
  EXPECT_EQ(ed.SelLength(), 3);
  EXPECT_EQ(ed.Caret.Element, br);
  EXPECT_EQ(ed.SelectedText(), u"\r\ncd");

  // Offset 2 is the start of the break, while offset 4 is past both of its characters, so the
  // selection starts at "cd" character 0.
  ed.SetSelStart(2);
  EXPECT_EQ(ed.Selection.FromElement, br);
  ed.SetSelStart(4);
  EXPECT_EQ(ed.Selection.FromElement, cd);
  EXPECT_EQ(ed.Selection.FromChar, 0);
  ed.SetSelStart(2);
  // A zero length collapses the end to offset 2, which resolves to the end of "ab" rather than the
  // start of the break.
  ed.SetSelLength(0);
  EXPECT_EQ(ed.Selection.ToElement, ab);
  EXPECT_EQ(ed.Selection.ToChar, 2);
  ed.SetSelStart(99);  // beyond the document: unchanged
  EXPECT_EQ(ed.Selection.FromElement, br);
}

// SelStart counts the merge field as its four letters plus two brackets, so "xy" starts at 6.
// SelectText counts only the four letters, so offset 4 is already "xy" character 0.
TEST(CaretAndSelection, MergeFieldCountsItsBracketsOnlyInSelStart) {
  TDvxRichEditorBase ed;
  TREElement* f = ed.AddText(u"Name");
  f->SetMergeRef(u"Name");
  TREElement* after = ed.AddText(u"xy");
  ed.Selection.SetFromElement(after);
  ed.Selection.SetFromChar(0);
  EXPECT_EQ(ed.SelStart(), 6);
  ed.SelectText(4, 1);
  EXPECT_EQ(ed.Selection.FromElement, after);
  EXPECT_EQ(ed.Selection.FromChar, 0);
}

TEST(CaretAndSelection, WordAtPositionWithBothDelimiterSets) {
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"say foo-bar(x)");
  PutCaret(ed, r, 9);  // after "say foo-b"
  // The default delimiters split at '-' and '(' and give "bar". Passing true keeps them inside the
  // word, whose index is 5 here for a word that starts at zero-based offset 4.
  EXPECT_EQ(ed.WordAtCaret(), u"bar");
  plat::UString w;
  int32_t index = 0;
  ed.GetWordAndIndexAtCaret(w, index, true);
  EXPECT_EQ(w, u"foo-bar(x)");
  EXPECT_EQ(index, 5);

  // A word split over two runs of different fonts is found whole.
  TDvxRichEditorBase two;
  TREElement* he = two.AddText(u"he");
  he->Font.Style = TFontStyles::fsBold;
  TREElement* llo = two.AddText(u"llo world");
  PutCaret(two, he, 1);
  // The bold "he" and the plain "llo world" join into "hello". The selection runs from "he"
  // character 0 to "llo world" character 3.
  EXPECT_EQ(two.SelectWordAtCaret(), u"hello");
  EXPECT_EQ(two.Selection.FromElement, he);
  EXPECT_EQ(two.Selection.FromChar, 0);
  EXPECT_EQ(two.Selection.ToElement, llo);
  EXPECT_EQ(two.Selection.ToChar, 3);
}

TEST(CaretAndSelection, SelectElementOnAPictureIsEmpty) {
  TDvxRichEditorBase ed;
  TREElement* g = ed.AddGraphic(5, 5, u"g");
  ed.SelectElement(g);
  // A picture element yields no text selection.
  EXPECT_FALSE(ed.HasSelection());
}

TEST(Typing, IntoEmptyDocumentAndIntoARun) {
  TDvxRichEditorBase ed;
  ed.Font = TFont{u"Arial", 14, TFontStyles::None};
  // Typing into an empty document creates a run in the editor's font, here size 14, with the caret
  // after the new character.
  ed.InsertChar(u'x');
  ASSERT_EQ(Describe(ed), V{"T:x"});
  EXPECT_EQ(ed.ElementAt(0)->FontSize(), 14);
  EXPECT_EQ(ed.Caret.CharIndex, 1);

  TDvxRichEditorBase four;
  TREElement* r = four.AddText(u"abcd");
  PutCaret(four, r, 2);
  four.InsertChar(u'X');
  EXPECT_EQ(Describe(four), V{"T:abXcd"});
  EXPECT_EQ(four.Caret.CharIndex, 3);
}

TEST(Typing, LongRunBeforeItsFirstSpaceKeepsTheCharacter) {
  TDvxRichEditorBase ed;
  // 1023 'a's plus " tail" is 1028 characters, and the caret sits at the end. The new character
  // goes into a second run with equal formatting. The 3000-character run without a space instead
  // grows to 3001.
  TREElement* r = ed.AddText(plat::UString(1023, u'a') + u" tail");
  PutCaret(ed, r, 1028);
  ed.InsertChar(u'Z');
  EXPECT_EQ(ed.PlainText(), plat::UString(1023, u'a') + u" tailZ");
  EXPECT_EQ(ed.ElementCount(), 2);  // continued in a run of the same formatting
  EXPECT_TRUE(ed.ElementAt(0)->Equal(*ed.ElementAt(1)));

  TDvxRichEditorBase noSpace;
  TREElement* n = noSpace.AddText(plat::UString(3000, u'b'));
  PutCaret(noSpace, n, 3000);
  noSpace.InsertChar(u'c');
  EXPECT_EQ(noSpace.ElementCount(), 1);
  EXPECT_EQ(noSpace.ElementAt(0)->Text.size(), 3001u);
}

TEST(Typing, SpaceAtTheStartOfARunGoesToThePreviousRun) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"ab");
  TREElement* b = ed.AddText(u"cd");
  b->Font.Style = TFontStyles::fsBold;
  PutCaret(ed, b, 0);
  // A space typed at the start of the bold run is appended to the previous run, so "cd" stays
  // without a leading space.
  ed.InsertChar(u' ');
  EXPECT_EQ(a->Text, u"ab ");
  EXPECT_EQ(b->Text, u"cd");
}

TEST(Typing, AfterAPictureTakesTheFormattingOfTheRunBeforeIt) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"ab");
  a->Font = TFont{u"Courier New", 20, TFontStyles::fsItalic};
  TREElement* g = ed.AddGraphic(3, 3, u"g");
  PutCaret(ed, g, 1);
  // Caret index 1 on the picture is after it, and the new run copies the font of "ab", the run
  // before the picture.
  ed.InsertChar(u'q');
  ASSERT_EQ(Describe(ed), (V{"T:ab", "G", "T:q"}));
  EXPECT_EQ(ed.ElementAt(2)->Font, a->Font);
}

// Case-sensitive matching leaves "Teh" alone, while insensitive matching replaces it with NewValue
// as written. Either a space or a comma triggers the replacement. The caret ends after the
// corrected text, e.g. at 4 for "the ".
TEST(Typing, AutoCorrectionPairs) {
  struct Case {
    bool caseSensitive;
    const char16_t* typed;
    const char16_t* result;
  } cases[] = {
      {true, u"teh ", u"the "},
      {true, u"Teh ", u"Teh "},
      {false, u"Teh ", u"the "},
      {true, u"a teh,", u"a the,"},
  };
  for (const auto& c : cases) {
    TDvxRichEditorBase ed;
    ed.AutoCorrect.OldValue = {u"teh"};
    ed.AutoCorrect.NewValue = {u"the"};
    ed.AutoCorrect.CaseSensitive = c.caseSensitive;
    Type(ed, c.typed);
    EXPECT_EQ(ed.PlainText(), c.result) << plat::ToUtf8(c.typed);
    EXPECT_EQ(ed.Caret.CharIndex, static_cast<int32_t>(std::u16string_view(c.result).size()));
  }
}

// Only the URL's own run carries the "#" target; any run holding a space must have no link.
TEST(Typing, LinkWordGetsAPlaceholderUrlAndTheSpaceStaysOutside) {
  TDvxRichEditorBase ed;
  Type(ed, u"see http://x.y ");
  std::vector<std::pair<std::string, std::string>> runs;
  for (const auto& e : ed.Elements()) runs.emplace_back(plat::ToUtf8(e->Text), plat::ToUtf8(e->URL()));
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(ed.PlainText(), u"see http://x.y ");
  bool linked = false;
  for (const auto& [text, url] : runs) {
    if (text == "http://x.y") {
      EXPECT_EQ(url, "#");
      linked = true;
    }
    if (text.find(' ') != std::string::npos) {
      EXPECT_EQ(url, "") << text;
    }
  }
  EXPECT_TRUE(linked);
}

// Five typed characters undo and redo as one step.
TEST(Typing, TypedRunOfCharactersIsOneUndoStep) {
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"ab");
  PutCaret(ed, r, 2);
  Type(ed, u"cdefg");
  ed.Undo();
  EXPECT_EQ(ed.PlainText(), u"ab");
  ed.Redo();
  EXPECT_EQ(ed.PlainText(), u"abcdefg");
}

TEST(ParagraphBreak, SplitsARun) {
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"abcd");
  PutCaret(ed, r, 2);
  ed.BreakParagraph();
  // The run splits around the new line break, and the caret moves to "cd" character 0. At index 0
  // no empty run is left before the break.
  EXPECT_EQ(Describe(ed), (V{"T:ab", "LB", "T:cd"}));
  EXPECT_EQ(ed.Caret.Element, ed.ElementAt(2));
  EXPECT_EQ(ed.Caret.CharIndex, 0);

  TDvxRichEditorBase front;
  TREElement* f = front.AddText(u"abcd");
  PutCaret(front, f, 0);
  front.BreakParagraph();
  EXPECT_EQ(Describe(front), (V{"LB", "T:abcd"}));
}

TEST(ParagraphBreak, EnterContinuesAListAndEndsItOnAnEmptyItem) {
  TDvxRichEditorBase ed;
  TREElement* abc = ed.AddText(u"abc");
  ed.AddLineBreak();
  PutCaret(ed, abc, 3);
  ed.SetSelectionBullets(TBulletType::btNumber);
  // SetSelectionBullets wraps the paragraph in list markers with bullet B0 ahead of its text.
  // BreakBulletParagraph adds a break and bullet B1 before the list end, and the caret goes on the
  // new bullet.
  ASSERT_EQ(Describe(ed), (V{"BS", "B0", "T:abc", "BE", "LB"}));
  PutCaret(ed, abc, 3);
  ed.BreakBulletParagraph(TBulletType::btNumber, 24);
  EXPECT_EQ(Describe(ed), (V{"BS", "B0", "T:abc", "LB", "B1", "BE", "LB"}));
  EXPECT_TRUE(Is<TBulletElement>(ed.Caret.Element));
  ed.InsertChar(u'z');
  EXPECT_EQ(Describe(ed), (V{"BS", "B0", "T:abc", "LB", "B1", "T:z", "BE", "LB"}));
  ed.BreakBulletParagraph(TBulletType::btNumber, 24);
  ASSERT_EQ(Describe(ed), (V{"BS", "B0", "T:abc", "LB", "B1", "T:z", "LB", "B2", "BE", "LB"}));
  // Enter on the empty last item ends the list.
  ed.BreakBulletParagraph(TBulletType::btNumber, 24);
  // The empty item's bullet B2 is removed, and the caret lands on the list end.
  EXPECT_EQ(Describe(ed), (V{"BS", "B0", "T:abc", "LB", "B1", "T:z", "LB", "BE", "LB"}));
  EXPECT_TRUE(Is<TBulletEnd>(ed.Caret.Element));
}

namespace {

// Only ":-)" counts as an emoticon, and each one is 16x16.
class EmoticonEditor : public TDvxRichEditorBase {
 protected:
  bool IsEmoticon(plat::UStringView name) const override { return name == u":-)"; }
  TSize EmoticonSize(plat::UStringView) const override { return {16, 16}; }
};

}  // namespace

TEST(Typing, EmoticonNameFollowedByASpaceBecomesTheEmoticon) {
  EmoticonEditor ed;
  Type(ed, u"hi :-) ");
  // The space that triggers the replacement is consumed, so only "hi " and the emoticon remain.
  // The caret sits after the emoticon, and the next character starts a new run.
  ASSERT_EQ(Describe(ed), (V{"T:hi ", "EMO"}));
  auto* emo = static_cast<TEmoticonPictureElement*>(ed.ElementAt(1));
  EXPECT_EQ(emo->Name, u":-)");
  EXPECT_EQ(emo->Width, 16);
  EXPECT_EQ(ed.Caret.Element, emo);
  EXPECT_EQ(ed.Caret.CharIndex, 1);
  Type(ed, u"x");
  EXPECT_EQ(Describe(ed), (V{"T:hi ", "EMO", "T:x"}));
}
