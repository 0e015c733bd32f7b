/*
 * Exercises the rich editor's formatting commands, bullet lists, indentation and plain-text save
 * and load on a TDvxRichEditorBase built element by element. Each test builds a document with
 * AddText, AddLineBreak or AddTab, sets the caret and selection through the PutCaret and Select
 * helpers, runs one command, then checks the element sequence through Describe (one short tag per
 * element, text runs as "T:" plus their text) together with fields, selection, caret and undo
 * state. The plain-text tests write into the gtest temporary folder, compare the raw bytes
 * written, and run the external iconv tool through RunCommand to confirm the encoding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;
using richedit::test::Describe;
using richedit::test::PutCaret;
using richedit::test::Select;
using richedit::test::FakeMeasurer;
using richedit::test::RunCommand;
using V = std::vector<std::string>;

namespace {




// Reads a whole file as bytes, so the save tests can compare the exact encoding that was written.
plat::TBytes FileBytes(const std::string& path) { return plat::ReadFileBytes(path); }

}  // namespace

// Bolding part of one run splits it at both selection ends; afterwards the selection and caret
// cover only the middle run, with the caret at its start, and the change can be undone.
TEST(Formatting, BoldOverPartOfARunSplitsIt) {
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"hello world");
  PutCaret(ed, r, 3);
  Select(ed, r, 3, r, 8);
  ed.SetSelectionBold(true);
  // Worked example: "hello world" selected from 3 to 8 gives "hel" (0..3), "lo wo" (3..8) and
  // "rld" (8..11).
  ASSERT_EQ(Describe(ed), (V{"T:hel", "T:lo wo", "T:rld"}));
  EXPECT_EQ(ed.ElementAt(0)->Font.Style, TFontStyles::None);
  EXPECT_EQ(ed.ElementAt(1)->Font.Style, TFontStyles::fsBold);
  EXPECT_EQ(ed.ElementAt(2)->Font.Style, TFontStyles::None);
  EXPECT_EQ(ed.Selection.FromElement, ed.ElementAt(1));
  EXPECT_EQ(ed.Selection.ToElement, ed.ElementAt(1));
  EXPECT_EQ(ed.Caret.Element, ed.ElementAt(1));
  EXPECT_EQ(ed.Caret.CharIndex, 0);
  EXPECT_TRUE(ed.CanUndo());
  // Undo is checked only through the middle run's style; whether the three runs merge again is not
  // asserted.
  ed.Undo();
  EXPECT_EQ(ed.ElementAt(1)->Font.Style, TFontStyles::None);
}

// The selection runs from char 2 of the first run to char 2 of the second, so each end run splits,
// the line break between them stays whole, and the selection's end moves onto the new head run
// "ef" with ToChar still 2.
TEST(Formatting, AcrossRunsTheEndKeepsItsTail) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"abcd");
  ed.AddLineBreak();
  TREElement* b = ed.AddText(u"efgh");
  Select(ed, a, 2, b, 2);
  PutCaret(ed, b, 2);
  // Select follows PutCaret, so the command sees the selection set last.
  Select(ed, a, 2, b, 2);
  ed.SetSelectionItalic(true);
  ASSERT_EQ(Describe(ed), (V{"T:ab", "T:cd", "LB", "T:ef", "T:gh"}));
  EXPECT_EQ(ed.ElementAt(1)->Font.Style, TFontStyles::fsItalic);
  EXPECT_EQ(ed.ElementAt(3)->Font.Style, TFontStyles::fsItalic);
  EXPECT_EQ(ed.ElementAt(4)->Font.Style, TFontStyles::None);
  EXPECT_EQ(ed.Selection.ToElement, ed.ElementAt(3));
  EXPECT_EQ(ed.Selection.ToChar, 2);
}

// With only a caret at the end of "abc", bold goes into pending typing attributes: no element
// changes and no undo entry is recorded, yet IsSelectionBold already reports the pending style.
TEST(Formatting, NothingSelectedSetsPendingTypingAttributes) {
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"abc");
  ed.AddLineBreak();
  PutCaret(ed, r, 3);
  ed.SetSelectionBold(true);
  EXPECT_EQ(Describe(ed), (V{"T:abc", "LB"}));
  EXPECT_EQ(r->Font.Style, TFontStyles::None);
  EXPECT_TRUE(ed.TypingAttributesChanged);
  EXPECT_TRUE(ed.IsSelectionBold());
  EXPECT_FALSE(ed.CanUndo());  // only the defaults changed
  // The first typed character becomes a new bold run after "abc" and clears the pending flag; the
  // second character joins that run rather than starting another.
  ed.InsertChar(u'd');
  ASSERT_EQ(Describe(ed), (V{"T:abc", "T:d", "LB"}));
  EXPECT_EQ(ed.ElementAt(1)->Font.Style, TFontStyles::fsBold);
  EXPECT_FALSE(ed.TypingAttributesChanged);
  ed.InsertChar(u'e');
  EXPECT_EQ(Describe(ed), (V{"T:abc", "T:de", "LB"}));
}

// Unlike a caret at a word's end, a caret inside a word styles the whole word: index 6 of "one
// hello two" lies in "hello" (4..9), so the run splits at 4 and at 9.
TEST(Formatting, CaretInsideAWordFormatsTheWord) {
  TDvxRichEditorBase ed;
  TREElement* r = ed.AddText(u"one hello two");
  PutCaret(ed, r, 6);
  ed.SetSelectionUnderline(true);
  ASSERT_EQ(Describe(ed), (V{"T:one ", "T:hello", "T: two"}));
  EXPECT_EQ(ed.ElementAt(1)->Font.Style, TFontStyles::fsUnderline);
}

// Each setter reaches every run in the selection; the selection is set again before each call.
TEST(Formatting, SettersAndQueries) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"aa");
  TREElement* b = ed.AddText(u"bb");
  TREElement* c = ed.AddText(u"cc");
  Select(ed, a, 0, c, 2);
  ed.SetSelectionHint(u"tip");
  for (TREElement* e : {a, b, c}) EXPECT_EQ(e->Hint(), u"tip");
  Select(ed, a, 0, c, 2);
  ed.SetSelectionColor(0xFF112233u);
  EXPECT_EQ(b->TextColor, 0xFF112233u);
  Select(ed, a, 0, c, 2);
  // Over three runs, one font-size change adds two undo entries and the later font-name change
  // adds one more; only these counts are checked.
  const int32_t before = ed.UndoCount();
  ed.SetSelectionFontSize(20);
  EXPECT_EQ(ed.UndoCount(), before + 2);
  EXPECT_EQ(c->FontSize(), 20);
  Select(ed, a, 0, c, 2);
  ed.SetSelectionFontName(u"Wide");
  EXPECT_EQ(ed.UndoCount(), before + 3);
  // With the caret inside b, the getters report the values just applied.
  PutCaret(ed, b, 1);
  EXPECT_EQ(ed.GetSelectionFontName(), u"Wide");
  EXPECT_EQ(ed.GetSelectionFontSize(), 20);
  EXPECT_EQ(ed.GetSelectionTextColor(), 0xFF112233u);

  // Hyperlink and error need a selection.
  const int32_t count = ed.UndoCount();
  // With only a caret, the hyperlink and error setters change nothing: the undo count stays the
  // same and the run gets no URL.
  ed.SetSelectionHyperlink(u"http://x");
  ed.SetSelectionError(true);
  EXPECT_EQ(ed.UndoCount(), count);
  EXPECT_TRUE(b->URL().empty());
}

// Alignment covers the whole paragraph around the caret: b and c share the paragraph after the
// line break, so both become centred while a stays left-justified.
TEST(Formatting, AlignmentStopsAtLineBreaks) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"one");
  ed.AddLineBreak();
  TREElement* b = ed.AddText(u"two");
  TREElement* c = ed.AddText(u"three");
  PutCaret(ed, b, 1);
  ed.SetSelectionAttribute(TAlignment::taCenter);
  EXPECT_EQ(a->Alignment, TAlignment::taLeftJustify);
  EXPECT_EQ(b->Alignment, TAlignment::taCenter);
  EXPECT_EQ(c->Alignment, TAlignment::taCenter);
  EXPECT_TRUE(ed.IsSelectionCenter());
}

// Numbering a paragraph wraps it in bullet start, numbered bullet and bullet end elements placed
// before its line break, and indents the text by 24.
TEST(Bullets, NumberingAParagraph) {
  TDvxRichEditorBase ed;
  TREElement* abc = ed.AddText(u"abc");
  ed.AddLineBreak();
  PutCaret(ed, abc, 1);
  ed.SetSelectionBullets(TBulletType::btNumber);
  ASSERT_EQ(Describe(ed), (V{"BS", "B0", "T:abc", "BE", "LB"}));
  EXPECT_EQ(abc->Indent, 24);
  EXPECT_EQ(ed.GetSelectionBullet(), TBulletType::btNumber);
  TBulletType t;
  int32_t index = -1, indent = 0;
  // IsCaretInBulletList returns the type, item index and indent through its reference arguments;
  // the first item has index 0.
  EXPECT_TRUE(ed.IsCaretInBulletList(t, index, indent));
  EXPECT_EQ(index, 0);

  // The same type again takes the item out of the list.
  PutCaret(ed, abc, 1);
  ed.SetSelectionBullets(TBulletType::btNumber);
  EXPECT_EQ(Describe(ed), (V{"T:abc", "LB"}));
  EXPECT_EQ(abc->Indent, 0);
  EXPECT_EQ(ed.GetSelectionBullet(), TBulletType::btNone);
}

TEST(Bullets, ThreeParagraphsRenumberAfterARemoval) {
  // The fake measurer gives bullet text a known width, so the bullet column can be checked as a
  // number.
  FakeMeasurer measure;
  TDvxRichEditorBase ed;
  ed.SetMeasurer(&measure);
  TREElement* one = ed.AddText(u"one");
  ed.AddLineBreak();
  TREElement* two = ed.AddText(u"two");
  ed.AddLineBreak();
  TREElement* three = ed.AddText(u"three");
  PutCaret(ed, three, 5);
  Select(ed, one, 0, three, 5);
  ed.SetSelectionBullets(TBulletType::btNumber);
  // Each paragraph gets its own numbered bullet B0, B1 and B2 inside a single start and end pair.
  ASSERT_EQ(Describe(ed), (V{"BS", "B0", "T:one", "LB", "B1", "T:two", "LB", "B2", "T:three", "BE"}));
  // "1." measures 14 pixels: the bullet column is 14 + 20.
  EXPECT_EQ(one->BulletIndent, 34);
  EXPECT_EQ(static_cast<TBulletElement*>(ed.ElementAt(1))->Width, 14);

  // Take the middle item out: the list splits and each half numbers from 0.
  PutCaret(ed, two, 1);
  ed.SetSelectionBullets(TBulletType::btNumber);
  EXPECT_EQ(Describe(ed), (V{"BS", "B0", "T:one", "LB", "BE", "T:two", "LB", "BS", "B0", "T:three", "BE"}));

  // Deleting the first item's text and bullet renumbers what follows.
  TDvxRichEditorBase del;
  TREElement* x = del.AddText(u"x");
  del.AddLineBreak();
  del.AddText(u"y");
  del.AddLineBreak();
  TREElement* z = del.AddText(u"z");
  Select(del, x, 0, z, 1);
  PutCaret(del, z, 1);
  Select(del, x, 0, z, 1);
  del.SetSelectionBullets(TBulletType::btNumber);
  ASSERT_EQ(Describe(del), (V{"BS", "B0", "T:x", "LB", "B1", "T:y", "LB", "B2", "T:z", "BE"}));
  // Element 1 is the first bullet and element 4 the second, so x, its line break and both bullets
  // are deleted; y is left without a bullet and z's bullet renumbers to 0.
  Select(del, del.ElementAt(1), 0, del.ElementAt(4), 1);
  PutCaret(del, del.ElementAt(4), 1);
  Select(del, del.ElementAt(1), 0, del.ElementAt(4), 1);
  del.DeleteSelection();
  EXPECT_EQ(Describe(del), (V{"BS", "T:y", "LB", "B0", "T:z", "BE"}));
}

// CanUnindent is a query: a backward selection, with From after To, must keep both ends exactly as
// set.
TEST(Bullets, AskingWhetherUnindentIsPossibleLeavesTheSelectionAsItIs) {
  TDvxRichEditorBase ed;
  TREElement* a = ed.AddText(u"abc");
  TREElement* b = ed.AddText(u"def");
  b->Indent = 20;
  // A backward selection, as the editor holds it while it moves one end.
  Select(ed, b, 2, a, 1);
  EXPECT_TRUE(ed.CanUnindent());
  EXPECT_EQ(ed.Selection.FromElement, b);
  EXPECT_EQ(ed.Selection.FromChar, 2);
  EXPECT_EQ(ed.Selection.ToElement, a);
  EXPECT_EQ(ed.Selection.ToChar, 1);
}

// Outdenting by more than the indent stops at 0; indenting adds the full amount.
TEST(Bullets, IndentAndOutdent) {
  TDvxRichEditorBase ed;
  TREElement* plain = ed.AddText(u"plain");
  plain->Indent = 50;
  PutCaret(ed, plain, 2);
  EXPECT_TRUE(ed.CanUnindent());
  ed.SetSelectionIndent(-100);
  EXPECT_EQ(plain->Indent, 0);
  EXPECT_FALSE(ed.CanUnindent());
  ed.SetSelectionIndent(100);
  EXPECT_EQ(plain->Indent, 100);

  TDvxRichEditorBase list;
  TREElement* item = list.AddText(u"item");
  PutCaret(list, item, 1);
  list.SetSelectionBullets(TBulletType::btCircle);
  ASSERT_EQ(item->Indent, 24);
  ASSERT_EQ(item->BulletIndent, 24);
  PutCaret(list, item, 1);
  // Inside a list the text cannot go below the list's indent of 24, so outdenting by 100 leaves it
  // at 24.
  list.SetSelectionIndent(-100);
  EXPECT_EQ(item->Indent, 24);
  PutCaret(list, item, 1);
  // Indenting moves text and bullet together to 124 and the list start to 100, so the 24 gap
  // between start and item is kept.
  list.SetSelectionIndent(100);
  EXPECT_EQ(item->Indent, 124);
  EXPECT_EQ(static_cast<TBulletElement*>(list.ElementAt(1))->Indent, 124);
  EXPECT_EQ(static_cast<TBulletStart*>(list.ElementAt(0))->StartIndent, 100);
}

// The default save writes one byte per character for this text: the accented letter and the euro
// sign take one byte each, the tab element a tab, the line break CRLF, and the merge field its
// visible text.
TEST(PlainText, AnsiBytesCheckedByIconv) {
  TDvxRichEditorBase ed;
  ed.AddText(u"caf\u00E9 \u20AC5");
  ed.AddTab();
  ed.AddLineBreak();
  TREElement* field = ed.AddText(u"Name");
  field->SetMergeRef(u"Name");
  EXPECT_EQ(ed.PlainText(), u"caf\u00E9 \u20AC5\t\r\nName");  // a tab element is a tab
  std::string path = ::testing::TempDir() + "/plain_ansi.txt";
  ed.SaveToText(path);
  EXPECT_EQ(FileBytes(path), (plat::TBytes{'c', 'a', 'f', 0xE9, ' ', 0x80, '5', '\t', '\r', '\n', 'N', 'a', 'm', 'e'}));
  // iconv, reading the file as Windows-1252, must produce the same text in UTF-8.
  EXPECT_EQ(RunCommand("iconv -f WINDOWS-1252 -t UTF-8 " + path), "caf\xC3\xA9 \xE2\x82\xAC" "5\t\r\nName");

  // Loading back adds a CRLF after the last line and records no undo entry.
  TDvxRichEditorBase back;
  back.LoadFromTextFile(path);
  EXPECT_EQ(back.PlainText(), u"caf\u00E9 \u20AC5 \r\nName\r\n");  // without WantTab a tab reads as a space
  EXPECT_FALSE(back.CanUndo());
}

// With UTF-8 chosen, the file starts with the UTF-8 byte-order mark and its last line also ends in
// CRLF.
TEST(PlainText, Utf8FormHasItsBomAndEndsWithCrLf) {
  TDvxRichEditorBase ed;
  ed.AddText(u"\u65E5\u672C");
  ed.AddLineBreak();
  ed.AddText(u"two");
  std::string path = ::testing::TempDir() + "/plain_utf8.txt";
  ed.SaveToText(path, TTextEncoding::UTF8);
  plat::TBytes b = FileBytes(path);
  ASSERT_GE(b.size(), 5u);
  EXPECT_EQ((plat::TBytes(b.begin(), b.begin() + 3)), (plat::TBytes{0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(b[b.size() - 2], '\r');
  EXPECT_EQ(b[b.size() - 1], '\n');
  // The round trip through UTF-16LE fails on any byte sequence that is not valid UTF-8, and a
  // valid file must come back byte for byte.
  EXPECT_EQ(RunCommand("iconv -f UTF-8 -t UTF-16LE " + path + " | iconv -f UTF-16LE -t UTF-8"),
            "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\r\ntwo\r\n");
  TDvxRichEditorBase back;
  back.LoadFromTextFile(path);
  EXPECT_EQ(back.PlainText(), u"\u65E5\u672C\r\ntwo\r\n");
}

// This text cannot be written in the single-byte form, so the default save switches to UTF-8 with
// its mark, and the load reads it back unchanged.
TEST(PlainText, TextOutsideTheCodePageIsSavedAsUtf8) {
  TDvxRichEditorBase ed;
  ed.AddText(u"\u041F\u0440\u0438\u0432\u0435\u0442");
  std::string path = ::testing::TempDir() + "/plain_cyrillic.txt";
  ed.SaveToText(path);
  plat::TBytes b = FileBytes(path);
  EXPECT_EQ((plat::TBytes(b.begin(), b.begin() + 3)), (plat::TBytes{0xEF, 0xBB, 0xBF}));
  TDvxRichEditorBase back;
  back.LoadFromTextFile(path);
  EXPECT_EQ(back.PlainText(), u"\u041F\u0440\u0438\u0432\u0435\u0442\r\n");
}

// Each newline becomes a line-break element, so an empty line gives two in a row; with URL
// detection on, a URL inside a line is split into its own run that carries the link.
TEST(PlainText, LoadingSplitsLinesAndLinks) {
  std::string path = ::testing::TempDir() + "/plain_lines.txt";
  std::ofstream(path, std::ios::binary) << "one\n\nsee http://a.b now\n";
  TDvxRichEditorBase ed;
  ed.LoadFromTextFile(path);
  EXPECT_EQ(Describe(ed), (V{"T:one", "LB", "LB", "T:see ", "T:http://a.b", "T: now", "LB"}));
  EXPECT_EQ(ed.ElementAt(4)->URL(), u"http://a.b");
  // With URLAuto off, the same line stays a single run.
  TDvxRichEditorBase off;
  off.URLAuto = TURLAuto::uOff;
  off.LoadFromTextFile(path);
  EXPECT_EQ(Describe(off), (V{"T:one", "LB", "LB", "T:see http://a.b now", "LB"}));

  // An empty file loads as an empty document.
  std::string empty = ::testing::TempDir() + "/plain_empty.txt";
  std::ofstream(empty, std::ios::binary).flush();
  TDvxRichEditorBase none;
  none.LoadFromTextFile(empty);
  EXPECT_TRUE(none.IsEmpty());
}
