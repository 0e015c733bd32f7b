/*
 * Tests the rich editor's spell checker against the hunspell command with the en_US dictionary.
 * Expected misspellings come from running hunspell on the same text, so the tests check that marks
 * follow hunspell's verdicts rather than a fixed word list. A check is split in steps:
 * CheckDocument starts it, WaitIdle waits for it, and DeliverResults writes the marks into the
 * editor, so a test can change the document between waiting and delivering. With a spell-check
 * action set, typing checks the word that a space ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include <unistd.h>

#include "platform/rtl/Exception.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/DvxRichEditorSpellCheck.h"
#include "richedit/EditorTestSupport.h"

using namespace richedit;

namespace {

// Runs hunspell on a text and returns its standard output.
std::string Hunspell(const std::string& args, const std::string& text) {
  // One file per process: ctest runs the tests that call hunspell side by side.
  const std::string input = ::testing::TempDir() + "dvx_hunspell_input_" + std::to_string(::getpid()) + ".txt";
  std::ofstream(input) << text << "\n";
  std::string out;
  // If popen fails the output stays empty, so the first test fails at its count assertion rather
  // than at the marks.
  if (FILE* p = ::popen(("hunspell -d en_US " + args + " < " + input).c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  // The input file is removed whether or not hunspell ran.
  std::remove(input.c_str());
  return out;
}

// A multiset, so a word marked twice counts twice; each flagged run is taken whole, and the tests
// rely on a mark forming a run of its own, as the "d xq" case shows.
std::multiset<std::string> MarkedWords(const TDvxRichEditorBase& ed) {
  std::multiset<std::string> out;
  for (const auto& e : ed.Elements())
    if (auto* r = dynamic_cast<const TTextElement*>(e.get()); r && r->Error) out.insert(plat::ToUtf8(r->Text));
  return out;
}

// A document checked, its results validated but not yet delivered.
struct PendingCheck {
  explicit PendingCheck(const char16_t* text) {
    ed.AddText(text);
    spell.SetRichEditor(&ed);
    spell.CheckDocument();
    spell.WaitIdle();
  }
  // Declared before spell, so spell, which was given ed's address, is destroyed first.
  TDvxRichEditorBase ed;
  TDvxRichEditorSpellCheck spell;
};

// Delivery only after the wait, the order every full check here takes.
void Settle(TDvxRichEditorSpellCheck& s) {
  s.WaitIdle();
  s.DeliverResults();
}

}  // namespace

TEST(RichEditorSpellCheck, DocumentCheckMarksWhatHunspellLists) {
  const std::string text =
      "The morning train left the station on time, and every passenger found a seat near the window. "
      "Outside, the feilds were green and the rivr ran slowly past old farms and quiet villages. "
      "A child counted the cows while her father read the newspapper beside her. "
      "Nobody expected the storm that arived just before noon, bringing heavy rain and strong wnd.";
  TDvxRichEditorBase ed;
  // The document's first words in bold: a word may run over two runs.
  ed.AddText(u"The morn")->Font.Style = TFontStyles::fsBold;
  // Skipping the eight characters of the bold run makes the editor's text equal to text, with
  // "morning" split over two runs.
  ed.AddText(plat::FromUtf8(text.substr(8)));
  std::multiset<std::string> expected;
  {
    // hunspell -l prints each misspelled word on a line of its own; blank lines are skipped.
    const std::string listed = Hunspell("-l", text);
    size_t at = 0;
    for (size_t nl; (nl = listed.find('\n', at)) != std::string::npos; at = nl + 1)
      if (nl > at) expected.insert(listed.substr(at, nl - at));
  }
  // Guards against a dictionary that lists other words, before the checker is judged.
  ASSERT_EQ(expected.size(), 5u) << "hunspell -l gave: " << plat::ToUtf8(plat::FromUtf8(text));

  TDvxRichEditorSpellCheck spell;
  spell.SetRichEditor(&ed);
  int processed = 0;
  // One document check gives exactly one notification.
  spell.OnRequestsProcessed = [&] { ++processed; };
  spell.CheckDocument();
  Settle(spell);
  EXPECT_EQ(MarkedWords(ed), expected);
  EXPECT_EQ(ed.ErrorCount(), 5);
  EXPECT_EQ(processed, 1);
  ed.ClearErrors();
  EXPECT_EQ(ed.ErrorCount(), 0);
}

TEST(RichEditorSpellCheck, ASecondCheckDropsTheFirstsPendingWords) {
  PendingCheck c(u"here xqzt");
  auto& ed = c.ed;
  auto& spell = c.spell;
  // The first check's results still wait; after the second check only the new document's word is
  // marked.
  ed.Clear();
  ed.AddText(u"xqzt here is");
  spell.CheckDocument();
  Settle(spell);
  EXPECT_EQ(MarkedWords(ed), std::multiset<std::string>{"xqzt"});
  // The marked word becomes its own element at the front.
  EXPECT_EQ(plat::ToUtf8(ed.ElementAt(0)->Text), "xqzt");
}

TEST(RichEditorSpellCheck, AResultOutsideTheShortenedDocumentIsDropped) {
  PendingCheck c(u"good words then xqzt");
  auto& ed = c.ed;
  // Results for the longer text point past the end of "short", so delivering them marks nothing
  // and leaves the text whole.
  ed.Clear();
  ed.AddText(u"short");
  c.spell.DeliverResults();
  EXPECT_EQ(ed.ErrorCount(), 0);
  EXPECT_EQ(plat::ToUtf8(ed.ElementAt(0)->Text), "short");
}

TEST(RichEditorSpellCheck, EmptyDocumentAndMissingEditor) {
  TDvxRichEditorSpellCheck spell;
  try {
    spell.CheckDocument();
    FAIL() << "no exception";
  } catch (const plat::Exception& e) {
    EXPECT_STREQ(e.what(), "No rich editor assigned.");
  }
  TDvxRichEditorBase ed;
  spell.SetRichEditor(&ed);
  spell.CheckDocument();
  Settle(spell);
  EXPECT_TRUE(ed.IsEmpty());
  // Detaching leaves spell with no pointer to ed when ed, declared later, is destroyed before it.
  spell.SetRichEditor(nullptr);  // the editor goes first
}

TEST(RichEditorSpellCheck, MarkErrorMarksAWordEndedByASpace) {
  TDvxRichEditorBase ed;
  TDvxRichEditorSpellCheck spell;
  spell.SetRichEditor(&ed);
  spell.SpellCheckAction = TSpellCheckAction::spcMarkError;
  // The trailing space ends "xqzt" and triggers its check; "good" stays unmarked.
  for (char16_t c : std::u16string(u"good xqzt ")) ed.InsertChar(c);
  EXPECT_EQ(MarkedWords(ed), std::multiset<std::string>{"xqzt"});
}

TEST(RichEditorSpellCheck, AutoCorrectTakesHunspellsFirstSuggestion) {
  TDvxRichEditorBase ed;
  TDvxRichEditorSpellCheck spell;
  spell.SetRichEditor(&ed);
  spell.SpellCheckAction = TSpellCheckAction::spcAutoCorrect;
  for (const std::string word : {"recieve", "beleive", "teh"}) {
    // "& word count offset: first, second, ..."
    const std::string line = Hunspell("-a", word);
    // The first suggestion is the text after ": " up to the first comma or line end.
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string first = line.substr(colon + 2, line.find_first_of(",\n", colon + 2) - colon - 2);
    plat::UString w = plat::FromUtf8(word);
    bool error = false;
    ed.FOnAutoCorrectWord(w, error);
    EXPECT_EQ(plat::ToUtf8(w), first) << word;
    EXPECT_FALSE(error);
  }
  // A word hunspell offers nothing for comes back unchanged.
  plat::UString none = u"xqzxqzxqz";
  bool error = false;
  ed.FOnAutoCorrectWord(none, error);
  EXPECT_EQ(none, u"xqzxqzxqz");  // no suggestion: unchanged
}

// Results carry the positions the words had when the check started: an edit
// before delivery moves the marks with it off the words.
TEST(RichEditorSpellCheck, AWordEditedBeforeItsResultIsMarkedAtItsOldPosition) {
  PendingCheck c(u"good xqzt words");
  auto& ed = c.ed;
  ed.SetCaret(0);
  // "abgood xqzt words": the old offsets of "xqzt", 5 to 8, now hold "d xq".
  ed.InsertText(u"ab");  // everything moves two characters right
  c.spell.DeliverResults();
  EXPECT_EQ(MarkedWords(ed), std::multiset<std::string>{"d xq"});
}

TEST(RichEditorSpellCheck, AutoCorrectWithoutAHandlerLeavesTheTypedWord) {
  TDvxRichEditorBase ed;
  TDvxRichEditorSpellCheck spell;
  spell.SetRichEditor(&ed);
  spell.SpellCheckAction = TSpellCheckAction::spcAutoCorrect;
  for (char16_t c : std::u16string(u"teh ")) ed.InsertChar(c);
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()).substr(0, 3), "teh");
  // With a handler that changes the word further, the correction is written.
  ed.Clear();
  // The handler gets the word after the suggestion, so "teh" is written as "the!".
  ed.OnCorrectWord = [](plat::UString& word, bool&) { word += u"!"; };
  for (char16_t c : std::u16string(u"teh ")) ed.InsertChar(c);
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()).substr(0, 4), "the!");
}
