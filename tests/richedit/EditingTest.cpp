#include <gtest/gtest.h>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using richedit::test::PutCaret;
using richedit::test::Select;
using richedit::test::TestEditor;
using V = std::vector<std::string>;

namespace {



}  // namespace

TEST(Insertion, MultiLineTextLineEnds) {
  struct Case {
    const char16_t* text;
    bool wantTab;
    V expected;
  } cases[] = {
      {u"one\r\ntwo", false, {"T:one", "LB", "T:two"}},
      {u"one\n\ntwo", false, {"T:one", "LB", "T:two"}},
      {u"one\n\n\ntwo", false, {"T:one", "LB", "LB", "T:two"}},
      {u"one\ttwo", false, {"T:one", "T: ", "T:two"}},
      {u"one\ttwo", true, {"T:one", "TAB", "T:two"}},
  };
  for (const auto& c : cases) {
    TDvxRichEditorBase ed;
    ed.WantTab = c.wantTab;
    TREElement* last = ed.InsertMultiLineText(c.text);
    EXPECT_EQ(Describe(ed), c.expected) << plat::ToUtf8(c.text);
    EXPECT_EQ(ed.Caret.Element, last);
    EXPECT_EQ(ed.Caret.CharIndex, 3);
  }
}

TEST(Insertion, MultiLineTextGoesBetweenTheHalvesOfTheCaretRun) {
  TDvxRichEditorBase ed;
  TREElement* run = ed.AddText(u"abcd");
  PutCaret(ed, run, 2);
  TREElement* last = ed.InsertMultiLineText(u"X\r\nYZ");
  EXPECT_EQ(Describe(ed), (V{"T:ab", "T:X", "LB", "T:YZ", "T:cd"}));
  EXPECT_EQ(ed.Caret.Element, last);
  EXPECT_EQ(ed.Caret.CharIndex, 2);
}

TEST(Insertion, AddMultiLineTextIgnoresLineFeeds) {
  TDvxRichEditorBase ed;
  ed.AddMultiLineText(u"one\ntwo");
  EXPECT_EQ(Describe(ed), V{"T:onetwo"});
}

TEST(Insertion, PictureAtTheCaretSplitsTheRunAndFitsTheClient) {
  TDvxRichEditorBase ed;
  ed.ClientWidth = 1000;
  ed.ClientHeight = 800;
  TREElement* run = ed.AddText(u"abcd");
  PutCaret(ed, run, 2);
  auto* pic = static_cast<TPictureElement*>(ed.InsertImage(plat::TBitmap(2000, 1000), 0, 0));
  EXPECT_EQ(Describe(ed), (V{"T:ab", "PIC", "T:cd"}));
  EXPECT_EQ(pic->PictureWidth(), 800);
  EXPECT_EQ(pic->PictureHeight(), 400);
  EXPECT_EQ(ed.Caret.Element, ed.ElementAt(2));
  EXPECT_EQ(ed.Caret.CharIndex, 0);

  auto* small = static_cast<TPictureElement*>(ed.InsertImage(plat::TBitmap(500, 300), 0, 0));
  EXPECT_EQ(small->PictureWidth(), 500);  // natural size, read through the bitmap
}

TEST(Insertion, AutomaticLinksSplitWords) {
  TDvxRichEditorBase ed;
  ed.InsertText(u"see http://a.b/c");
  EXPECT_EQ(Describe(ed), (V{"T:see ", "T:http://a.b/c"}));
  EXPECT_EQ(ed.ElementAt(1)->URL(), u"http://a.b/c");
  TDvxRichEditorBase off;
  off.URLAuto = TURLAuto::uOff;
  off.InsertText(u"see http://a.b/c");
  EXPECT_EQ(Describe(off), V{"T:see http://a.b/c"});
}

TEST(Insertion, TabInsideARun) {
  TDvxRichEditorBase ed;
  TREElement* run = ed.AddText(u"abcd");
  PutCaret(ed, run, 1);
  TREElement* tab = ed.InsertTab();
  EXPECT_EQ(Describe(ed), (V{"T:a", "TAB", "T:bcd"}));
  EXPECT_EQ(ed.Caret.Element, tab);
  EXPECT_EQ(ed.Caret.CharIndex, 1);
}

TEST(Insertion, AddBulletAddsNoListMarkers) {
  TDvxRichEditorBase ed;
  ed.AddBullet(TBulletType::btCircle);
  EXPECT_EQ(Describe(ed), (V{"LB", "B0"}));
}

TEST(Deletion, SelectionAcrossALineBreak) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"abcd");
  ed.AddLineBreak();
  TREElement* b = ed.AddText(u"efgh");
  PutCaret(ed, b, 1);
  Select(ed, a, 2, b, 1);
  ed.DeleteSelection();
  EXPECT_EQ(Describe(ed), (V{"T:ab", "T:fgh"}));
  EXPECT_EQ(ed.Caret.Element, a);
  EXPECT_EQ(ed.Caret.CharIndex, 2);
  EXPECT_EQ(ed.Selection.FromElement, a);
}

TEST(Deletion, SelectionCoveringAListStartButNotItsEnd) {
  TDvxRichEditorBase ed;
  TREElement* head = ed.AddText(u"head");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletStart>());
  ed.AppendElement(std::make_unique<TBulletElement>());
  ed.AddText(u"one");
  ed.AddLineBreak();
  ed.AppendElement(std::make_unique<TBulletElement>());
  TREElement* two = ed.AddText(u"two");
  ed.AppendElement(std::make_unique<TBulletEnd>());
  PutCaret(ed, two, 1);
  Select(ed, head, 2, two, 1);
  ed.DeleteSelection();
  // Without an element before the cut and no bullet left, the new start
  // goes to the front.
  EXPECT_EQ(Describe(ed), (V{"BS", "T:he", "T:wo", "BE"}));

  // With a bullet item left after the cut, the new start stands before it.
  TDvxRichEditorBase ed2;
  TREElement* h2 = ed2.AddText(u"head");
  ed2.AddLineBreak();
  ed2.AppendElement(std::make_unique<TBulletStart>());
  ed2.AppendElement(std::make_unique<TBulletElement>());
  TREElement* one = ed2.AddText(u"one");
  ed2.AddLineBreak();
  ed2.AppendElement(std::make_unique<TBulletElement>());
  ed2.AddText(u"two");
  ed2.AppendElement(std::make_unique<TBulletEnd>());
  PutCaret(ed2, one, 3);
  Select(ed2, h2, 4, one, 3);
  ed2.DeleteSelection();
  EXPECT_EQ(Describe(ed2), (V{"T:head", "LB", "BS", "B0", "T:two", "BE"}));
}

TEST(Deletion, UnclickedPictureStaysClickedOneGoes) {
  TDvxRichEditorBase ed;
  ed.AddText(u"a");
  TREElement* pic = ed.AddImage(plat::TBitmap(4, 4));
  Select(ed, pic, 0, pic, 1);
  ed.DeleteSelection();
  EXPECT_EQ(Describe(ed), (V{"T:a", "PIC"}));
  ed.Selected = pic;
  Select(ed, pic, 0, pic, 1);
  ed.DeleteSelection();
  EXPECT_EQ(Describe(ed), V{"T:a"});
  EXPECT_EQ(ed.Selected, nullptr);
}

TEST(Deletion, SelectionEndingBeforeAPictureKeepsIt) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"abc");
  TREElement* pic = ed.AddImage(plat::TBitmap(4, 4));
  Select(ed, a, 1, pic, 0);
  ed.DeleteSelection();
  EXPECT_EQ(Describe(ed), (V{"T:a", "PIC"}));
}

TEST(Deletion, OnChangeStillFiresAfterADeletionThatDeletedNothing) {
  TDvxRichEditorBase ed;
  TREElement* pic = ed.AddImage(plat::TBitmap(4, 4));
  int changes = 0;
  ed.OnChange = [&] { ++changes; };
  Select(ed, pic, 0, pic, 1);
  ed.DeleteSelection();
  ed.AddText(u"x");
  EXPECT_EQ(changes, 1);
}

TEST(Deletion, DeleteKeyCases) {
  {  // at the end of a run before a line break: the paragraphs join
    TDvxRichEditorBase ed;
    TREElement* a = ed.AddText(u"ab");
    ed.AddLineBreak();
    ed.AddText(u"cd");
    PutCaret(ed, a, 2);
    ed.DeleteCharAt(false);
    EXPECT_EQ(Describe(ed), (V{"T:ab", "T:cd"}));
  }
  {  // one-character run: Delete goes to the next element, DeleteChar back
    TDvxRichEditorBase ed;
    TREElement* a = ed.AddText(u"a");
    TREElement* x = ed.AddText(u"x");
    TREElement* b = ed.AddText(u"b");
    PutCaret(ed, x, 0);
    ed.DeleteCharAt(false);
    EXPECT_EQ(ed.Caret.Element, b);
    EXPECT_EQ(ed.Caret.CharIndex, 0);
    TREElement* y = ed.InsertElementAt(1, std::make_unique<TTextElement>());
    y->Text = u"y";
    PutCaret(ed, y, 0);
    ed.DeleteChar();
    EXPECT_EQ(ed.Caret.Element, a);
    EXPECT_EQ(ed.Caret.CharIndex, 1);
  }
  {  // before a picture removes it; before a tab removes the tab
    TDvxRichEditorBase ed;
    ed.AddText(u"a");
    TREElement* pic = ed.AddImage(plat::TBitmap(2, 2));
    TREElement* tab = ed.AddTab();
    PutCaret(ed, pic, 0);
    ed.DeleteCharAt(false);
    EXPECT_EQ(Describe(ed), (V{"T:a", "TAB"}));
    PutCaret(ed, tab, 0);
    ed.DeleteCharAt(false);
    EXPECT_EQ(Describe(ed), V{"T:a"});
  }
}

// Whether the caret stands in a list follows every kind of edit, in and
// out of lists, and each answer is checked against a walk back through the
// elements (which aborts on a difference).
TEST(Lists, CaretInAListFollowsTheEdits) {
  const bool verify = TDvxRichEditorBase::VerifyListMarks;
  TDvxRichEditorBase::VerifyListMarks = true;
  TDvxRichEditorBase ed;
  TREElement* intro = ed.AddText(u"intro");
  ed.AddLineBreak();
  ed.AddText(u"one");
  ed.AddLineBreak();
  TREElement* two = ed.AddText(u"two");
  ed.AddLineBreak();
  TREElement* after = ed.AddText(u"after");
  Select(ed, ed.ElementAt(2), 0, two, 3);
  ed.SetSelectionBullets(TBulletType::btNumber);
  TBulletType type;
  int32_t index = -1, indent = 0;
  auto inList = [&](TREElement* e, int32_t at) {
    PutCaret(ed, e, at);
    return ed.IsCaretInBulletList(type, index, indent);
  };
  EXPECT_FALSE(inList(intro, 2));
  EXPECT_TRUE(inList(two, 1));
  EXPECT_EQ(type, TBulletType::btNumber);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(inList(after, 2));

  // Enter in the list makes a third item; Delete at the start of it takes
  // it out again; Enter and Delete outside the list leave it one.
  PutCaret(ed, two, 3);
  ed.BreakBulletParagraph(TBulletType::btNumber, 24);
  EXPECT_TRUE(ed.IsCaretInBulletList(type, index, indent));
  EXPECT_EQ(index, 2);
  ed.InsertChar(u'x');
  EXPECT_TRUE(inList(two, 3));
  PutCaret(ed, after, 2);
  ed.BreakParagraph();
  EXPECT_FALSE(ed.IsCaretInBulletList(type, index, indent));
  ed.DeleteCharAt(false);
  EXPECT_FALSE(ed.IsCaretInBulletList(type, index, indent));
  EXPECT_FALSE(inList(intro, 0));
  // Undo and Redo put the elements back from copies.
  for (int k = 0; k < 3 && ed.CanUndo(); ++k) ed.Undo();
  EXPECT_FALSE(inList(ed.FirstElement(), 0));
  ed.Redo();
  for (const auto& e : ed.Elements())
    if (Is<TTextElement>(e.get())) inList(e.get(), 1);  // each checked against the walk
  // A cleared document is in no list; a new list at its end is.
  ed.Clear();
  ed.AddText(u"plain");
  EXPECT_FALSE(inList(ed.FirstElement(), 1));
  ed.InsertBullet(TBulletType::btCircle);
  for (const auto& e : ed.Elements()) inList(e.get(), 0);
  TDvxRichEditorBase::VerifyListMarks = verify;
}

// Delete renumbers the list it deletes in, and no list when the caret
// stands in none.
TEST(Deletion, DeleteRenumbersOnlyTheCaretsList) {
  TDvxRichEditorBase ed;
  TREElement* plain = ed.AddText(u"plain text");
  ed.AddLineBreak();
  for (const char16_t* t : {u"a", u"b", u"c"}) {
    ed.AddText(t);
    ed.AddLineBreak();
  }
  ed.AddText(u"after");
  Select(ed, ed.ElementAt(2), 0, ed.ElementAt(6), 1);
  ed.SetSelectionBullets(TBulletType::btNumber);
  std::vector<TBulletElement*> bullets;
  for (const auto& e : ed.Elements())
    if (auto* b = dynamic_cast<TBulletElement*>(e.get())) bullets.push_back(b);
  ASSERT_EQ(bullets.size(), 3u);
  // A number the list does not have stays while the deletes happen before
  // the list.
  bullets[2]->Index = 7;
  PutCaret(ed, plain, 0);
  ed.DeleteCharAt(false);
  EXPECT_EQ(plat::ToUtf8(plain->Text), "lain text");
  EXPECT_EQ(bullets[2]->Index, 7);
  // Deleting the second item's bullet renumbers the list.
  PutCaret(ed, bullets[1], 0);
  ed.DeleteCharAt(false);
  std::vector<int32_t> numbers;
  for (const auto& e : ed.Elements())
    if (auto* b = dynamic_cast<TBulletElement*>(e.get())) numbers.push_back(b->Index);
  EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1}));
}

TEST(Deletion, RemovingAnElementPassesTheIndentOn) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"a");
  TREElement* b = ed.AddText(u"b");
  TREElement* c = ed.AddText(u"c");
  a->Indent = 10;
  c->Indent = 50;
  ed.RemoveElement(b);
  EXPECT_EQ(c->Indent, 10);
}

TEST(Tidy, MergesEqualRunsAndMovesTheCaret) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"ab");
  TREElement* b = ed.AddText(u"cd");
  TREElement* c = ed.AddText(u"ef");
  a->Font.Style = b->Font.Style = TFontStyles::fsBold;
  c->Font.Style = TFontStyles::fsItalic;
  ed.InsertElementAt(3, std::make_unique<TTextElement>());  // an empty run stays
  PutCaret(ed, b, 1);
  ed.TidyElements();
  EXPECT_EQ(Describe(ed), (V{"T:abcd", "T:ef", "T:"}));
  EXPECT_EQ(ed.Caret.Element, a);
  EXPECT_EQ(ed.Caret.CharIndex, 3);
}

TEST(Undo, FormattingSequence) {
  TestEditor ed;
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_FALSE(ed.CanRedo());
  ed.Undo();
  TREElement* run = ed.AddText(u"word");
  ed.PushUndo();  // what a formatting operation does first
  run->Font.Style = TFontStyles::fsBold;
  EXPECT_TRUE(ed.CanUndo());
  ed.Undo();
  EXPECT_EQ(ed.UndoCount(), 2);
  EXPECT_EQ(ed.UndoIndex(), 0);
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::None);
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_TRUE(ed.CanRedo());
  ed.Redo();
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::fsBold);
  EXPECT_TRUE(ed.CanUndo());
  // One Undo after the Redo takes the bold back out.
  ed.Undo();
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::None);
  EXPECT_EQ(ed.UndoIndex(), 0);
  EXPECT_TRUE(ed.CanRedo());
  ed.Undo();
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::None);
  ed.Redo();
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::fsBold);
}

TEST(Undo, TypedLettersCanBeRedone) {
  TestEditor ed;
  TREElement* run = ed.AddText(u"ab");
  ed.PushUndo();
  run->Text = u"abXYZ";  // typing changes only letters
  ed.Undo();
  EXPECT_EQ(ed.ElementAt(0)->Text, u"ab");
  ASSERT_TRUE(ed.CanRedo());
  ed.Redo();
  EXPECT_EQ(ed.ElementAt(0)->Text, u"abXYZ");
}

TEST(Undo, CaretFollowsTheRestoredCopies) {
  TestEditor ed;
  ed.AddText(u"ab");
  TREElement* b = ed.AddText(u"cd");
  PutCaret(ed, b, 1);
  ed.CaretToSelection();
  ed.PushUndo();
  ed.RemoveElement(b);
  ed.Undo();
  ASSERT_EQ(ed.ElementCount(), 2);
  EXPECT_EQ(ed.Caret.Element, ed.ElementAt(1));
  EXPECT_EQ(ed.Caret.CharIndex, 1);
  EXPECT_EQ(ed.Selection.FromElement, ed.ElementAt(1));
}

TEST(Undo, ResetLeavesTheIndexAndClearKeepsSnapshots) {
  TestEditor ed;
  ed.AddText(u"a");
  ed.PushUndo();
  ed.PushUndo();
  ed.PushUndo();
  ed.ResetUndoRedo();
  EXPECT_EQ(ed.UndoIndex(), 2);
  EXPECT_FALSE(ed.CanUndo());  // nothing left that Undo could bring back
  ed.Undo();
  EXPECT_EQ(ed.ElementCount(), 1);
  ed.PushUndo();
  EXPECT_EQ(ed.UndoIndex(), 0);
  ed.Clear();
  EXPECT_EQ(ed.UndoIndex(), 0);
  EXPECT_EQ(ed.UndoCount(), 1);
  EXPECT_TRUE(ed.CanUndo());
}

TEST(Undo, ArmedDeletionsAreOneStep) {
  TDvxRichEditorBase ed;
  TREElement* run = ed.AddText(u"abcdef");
  PutCaret(ed, run, 0);
  ed.DeleteCharAt(false);
  ed.DeleteCharAt(false);
  EXPECT_EQ(ed.UndoCount(), 1);
  ed.ArmUndo();
  ed.DeleteCharAt(false);
  EXPECT_EQ(ed.UndoCount(), 2);
  ed.Undo();
  EXPECT_EQ(ed.ElementAt(0)->Text, u"cdef");
  ed.Undo();
  EXPECT_EQ(ed.ElementAt(0)->Text, u"abcdef");
}

namespace {

class ReadOnlyEditor : public TDvxRichEditorBase {
 public:
  bool readOnly = false;

 protected:
  bool CanModify() override { return !readOnly; }
};

}  // namespace

TEST(Tidy, ARefusedEditLeavesTheRunsAsTheyWere) {
  ReadOnlyEditor ed;
  ed.AddText(u"ab");
  ed.AddText(u"cd");
  ed.readOnly = true;
  ed.TidyElements();
  EXPECT_EQ(Describe(ed), (V{"T:ab", "T:cd"}));
  ed.DeleteSelection();
  ed.InsertChar(u'x');
  EXPECT_EQ(Describe(ed), (V{"T:ab", "T:cd"}));
}

namespace {

// Lets the first `allowed` changes through and refuses the rest.
class RefusingEditor : public TDvxRichEditorBase {
 public:
  int allowed = 1 << 30;
  int asked = 0;

 protected:
  bool CanModify() override {
    ++asked;
    return allowed-- > 0 && TDvxRichEditorBase::CanModify();
  }
};

}  // namespace

// Numbering whose marks are refused once it has begun (the paragraphs have
// taken the list's indent by then) puts in no mark, and leaves the
// selection on elements of the document, not on marks that never went in.
TEST(Lists, NumberingRefusedHalfwayPutsInNoMarkAndLeavesTheSelectionOnTheDocument) {
  auto fill = [](TDvxRichEditorBase& ed) {
    for (const char16_t* p : {u"one", u"two", u"three"}) {
      ed.AddText(p);
      ed.AddLineBreak();
    }
    ed.SelectAll();
  };
  // The changes a whole Numbering asks for: the first is the command's
  // own, the last puts the marks in.
  RefusingEditor whole;
  fill(whole);
  whole.asked = 0;
  whole.SetSelectionBullets(TBulletType::btNumber);
  ASSERT_EQ(Describe(whole), (V{"BS", "B0", "T:one", "LB", "B1", "T:two", "LB", "B2", "T:three", "LB", "BE"}));
  RefusingEditor ed;
  fill(ed);
  ed.allowed = whole.asked - 1;
  ed.SetSelectionBullets(TBulletType::btNumber);
  EXPECT_EQ(Describe(ed), (V{"T:one", "LB", "T:two", "LB", "T:three", "LB"}));
  EXPECT_GT(ed.ElementAt(0)->Indent, 0);  // it got as far as the marks
  for (const TREElement* e : {ed.Selection.FromElement, ed.Selection.ToElement, ed.Caret.Element}) {
    if (e) {
      EXPECT_GE(ed.IndexOfElement(e), 0);
    }
  }
  // The selection was to go from the list's start to its end: with neither
  // in, it holds nothing.
  EXPECT_EQ(plat::ToUtf8(ed.SelectedText()), "");
}

TEST(NativeFile, LoadFromFileReplacesTheDocumentAndIsOneUndoStep) {
  TDvxRichEditorBase src;
  src.AddText(u"saved");
  const std::string path = ::testing::TempDir() + "/doc.rte";
  src.SaveToFile(path);
  TDvxRichEditorBase ed;
  ed.AddText(u"old");
  ed.LoadFromFile(path);
  EXPECT_EQ(Describe(ed), V{"T:saved"});
  EXPECT_EQ(ed.UndoCount(), 1);
  EXPECT_THROW(ed.LoadFromFile(::testing::TempDir() + "/missing.rte"), plat::Exception);
  EXPECT_EQ(Describe(ed), V{"T:saved"});  // a failed open keeps the document
}
