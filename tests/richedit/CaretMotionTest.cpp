// Caret motions by position and word, and Backspace, on the document engine.
#include <gtest/gtest.h>

#include "richedit/EditorTestSupport.h"

namespace richedit::test {
namespace {

using V = std::vector<std::string>;

// With no next element, moving right from index 2 stops at the run's end, index 3. Once "def"
// follows, the same move lands on "def" character 0 instead of "abc" index 3.
TEST(CaretMotion, RightWalksARunThenContinuesInTheNext) {
  TDvxRichEditorBase ed;
  TREElement* abc = ed.AddText(u"abc");
  PutCaret(ed, abc, 2);
  // With no next element the caret goes to the run's end.
  EXPECT_TRUE(ed.CaretRight(true));
  EXPECT_EQ(ed.Caret.Element, abc);
  EXPECT_EQ(ed.Caret.CharIndex, 3);

  TREElement* def = ed.AddText(u"def");
  PutCaret(ed, abc, 2);
  EXPECT_TRUE(ed.CaretRight(true));
  EXPECT_EQ(ed.Caret.Element, def);
  EXPECT_EQ(ed.Caret.CharIndex, 0);
  // Left comes back to the last character before the join.
  EXPECT_TRUE(ed.CaretLeft(true));
  EXPECT_EQ(ed.Caret.Element, abc);
  EXPECT_EQ(ed.Caret.CharIndex, 2);
  // The selection start moves with the caret.
  EXPECT_EQ(ed.Selection.FromElement, abc);
}

// Moving right from the line break skips the list start and the bullet, landing on the item's
// first character.
TEST(CaretMotion, RightFromAParagraphEndLandsAfterTheNextItemsBullet) {
  TDvxRichEditorBase ed;
  ed.AddText(u"para");
  TREElement* lb = ed.AddLineBreak();
  TREElement* item = ed.AddText(u"item");
  PutCaret(ed, item, 1);
  ed.SetSelectionBullets(TBulletType::btCircle);
  ASSERT_EQ(Describe(ed), (V{"T:para", "LB", "BS", "B0", "T:item", "BE"}));
  PutCaret(ed, lb, 0);
  EXPECT_TRUE(ed.CaretRight(true));
  EXPECT_EQ(ed.Caret.Element, item);
  EXPECT_EQ(ed.Caret.CharIndex, 0);
}

// Rightward moves pass the word and its spaces: 0 to 4 in "one two", and 0 to 5 across two spaces.
// Punctuation delimits too, so "a,b.c" goes from 0 to 2. Leftward moves go to the start of the
// word: 11 to 6, 8 to 5, 1 to 0.
TEST(CaretMotion, WordMotions) {
  struct Case {
    const char16_t* text;
    int32_t from;
    bool right;
    int32_t to;
  };
  const Case cases[] = {
      {u"one two", 0, true, 4},      {u"one  two", 0, true, 5},     {u"one two", 4, true, 7},
      {u"a,b.c", 0, true, 2},        {u"hello world", 11, false, 6}, {u"hello world", 6, false, 0},
      {u"one  two", 8, false, 5},    {u"x", 1, false, 0},
  };
  for (const Case& c : cases) {
    TDvxRichEditorBase ed;
    TREElement* e = ed.AddText(c.text);
    PutCaret(ed, e, c.from);
    c.right ? ed.CaretWordRight(true) : ed.CaretWordLeft(true);
    EXPECT_EQ(ed.Caret.CharIndex, c.to) << plat::ToUtf8(c.text) << " from " << c.from << (c.right ? " right" : " left");
  }
}

// Moving left from the end of "two" reports the word start as "one " index 4, not "two" index 0.
// Moving right from "two" index 0 crosses the line break to "three".
TEST(CaretMotion, WordMotionsCrossRunsAndParagraphs) {
  TDvxRichEditorBase ed;
  TREElement* one = ed.AddText(u"one ");
  TREElement* two = ed.AddText(u"two");
  ed.AddLineBreak();
  TREElement* three = ed.AddText(u"three");
  PutCaret(ed, two, 3);
  ed.CaretWordLeft(true);
  EXPECT_EQ(ed.Caret.Element, one);
  EXPECT_EQ(ed.Caret.CharIndex, 4);  // after the space: where "two" starts
  PutCaret(ed, two, 0);
  ed.CaretWordRight(true);
  EXPECT_EQ(ed.Caret.Element, three);
  EXPECT_EQ(ed.Caret.CharIndex, 0);
}

// The anchor stays at 5 while the caret moves to 11 and back, and returning to 5 leaves an empty
// selection.
TEST(CaretMotion, ShiftMotionsKeepTheAnchor) {
  TDvxRichEditorBase ed;
  TREElement* e = ed.AddText(u"hello world");
  PutCaret(ed, e, 5);
  ed.SelectRight();
  ed.SelectWordRight();
  EXPECT_EQ(ed.Selection.FromChar, 5);
  EXPECT_EQ(ed.Selection.ToChar, 11);
  ed.SelectWordLeft();
  ed.SelectLeft();
  EXPECT_EQ(ed.Selection.FromChar, 5);
  EXPECT_EQ(ed.Selection.ToChar, 5);
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), "");
}

// In an empty document CaretRight and CaretLeft return false, and no motion or Backspace creates a
// caret or an element.
TEST(CaretMotion, EmptyDocumentKeepsNoCaret) {
  TDvxRichEditorBase ed;
  EXPECT_FALSE(ed.CaretRight(true));
  EXPECT_FALSE(ed.CaretLeft(true));
  ed.CaretWordRight(true);
  ed.CaretWordLeft(true);
  ed.BackspaceChar();
  EXPECT_EQ(ed.Caret.Element, nullptr);
  EXPECT_TRUE(ed.IsEmpty());
}

// Backspace at the end of a one-character run removes the whole run. At "d" index 0 it removes the
// preceding line break, joining the paragraphs. Inside "ab" it deletes 'a' and leaves the caret at
// 0.
TEST(Backspace, RemovesAOneCharacterRunAndJoinsParagraphs) {
  TDvxRichEditorBase ed;
  TREElement* ab = ed.AddText(u"ab");
  ed.AddLineBreak();
  TREElement* c = ed.AddText(u"c");
  PutCaret(ed, c, 1);
  ed.BackspaceChar();
  EXPECT_EQ(Describe(ed), (V{"T:ab", "LB"}));
  TREElement* d = ed.AddText(u"d");
  PutCaret(ed, d, 0);
  ed.BackspaceChar();
  EXPECT_EQ(Describe(ed), (V{"T:ab", "T:d"}));
  PutCaret(ed, ab, 1);
  ed.BackspaceChar();
  EXPECT_EQ(Describe(ed), (V{"T:b", "T:d"}));
  EXPECT_EQ(ed.Caret.CharIndex, 0);
}

// With a selection, only "hello " is deleted and no extra character goes with it.
TEST(Backspace, DeletesTheSelectionOnly) {
  TDvxRichEditorBase ed;
  TREElement* e = ed.AddText(u"hello world");
  Select(ed, e, 0, e, 6);
  ed.BackspaceChar();
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()), "world");
}

// At the start of the first item, Backspace lifts that paragraph out of the list: its bullet goes,
// its indent becomes 0, and the list starts at the next item as B0.
TEST(Backspace, AtTheStartOfTheFirstItemTakesItOutOfTheList) {
  TDvxRichEditorBase ed;
  TREElement* first = ed.AddText(u"first");
  PutCaret(ed, first, 0);
  ed.SetSelectionBullets(TBulletType::btNumber);
  PutCaret(ed, first, 5);
  ed.BreakBulletParagraph(TBulletType::btNumber, 24);
  ed.InsertChar(u's');
  ASSERT_EQ(Describe(ed), (V{"BS", "B0", "T:first", "LB", "B1", "T:s", "BE"}));
  PutCaret(ed, first, 0);
  ed.BackspaceChar();
  EXPECT_EQ(Describe(ed), (V{"T:first", "LB", "BS", "B0", "T:s", "BE"}));
  EXPECT_EQ(first->Indent, 0);
}

// After the deletion the handler receives the shortened word "wro". The run's Error flag ends as
// whatever value the handler leaves.
TEST(Backspace, ClearsTheSpellingMarkUnlessAHandlerKeepsIt) {
  for (bool keep : {false, true}) {
    TDvxRichEditorBase ed;
    auto* e = static_cast<TTextElement*>(ed.AddText(u"wrod"));
    e->Error = true;
    UString asked;
    ed.OnCorrectWord = [&](UString& word, bool& error) {
      asked = word;
      error = keep;
    };
    PutCaret(ed, e, 4);
    ed.BackspaceChar();
    EXPECT_EQ(plat::ToUtf8(asked), "wro");
    EXPECT_EQ(e->Error, keep);
  }
}

// ArmUndo prepares the next snapshot, and the two deletions in one run are recorded as one undo
// step.
TEST(Backspace, TakesOneUndoSnapshotPerRun) {
  TestEditor ed;
  TREElement* e = ed.AddText(u"abcd");
  PutCaret(ed, e, 4);
  ed.ArmUndo();
  ed.BackspaceChar();
  ed.BackspaceChar();
  EXPECT_EQ(ed.UndoCount(), 1);
  ed.Undo();
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()), "abcd");
}

}  // namespace
}  // namespace richedit::test
