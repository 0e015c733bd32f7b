// Laying out from the changed paragraph gives what a pass over every line
// gives: random edits on a long document, each pass checked against a full
// one, and the visible area painted the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>

#include <QImage>

#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"

namespace richedit::test {
namespace {

class IncrementalLayout : public ::testing::Test {
 protected:
  void SetUp() override { TDvxRichEditor::VerifyLayout = true; }
  void TearDown() override {
    TDvxRichEditor::UseIncrementalLayout = true;
    TDvxRichEditor::VerifyLayout = std::getenv("DVX_VERIFY_LAYOUT") != nullptr;
  }
};

// About 60 lines a page at 400 pixels with 7-pixel characters.
void FillPages(TDvxRichEditorBase& ed, int pages, std::mt19937& random) {
  static const char16_t* words[] = {u"alpha ", u"beta ", u"gamma ", u"delta ", u"epsilon ", u"zeta ", u"eta "};
  ed.BeginUpdate();
  for (int p = 0; p < pages * 20; ++p) {
    const int runs = 1 + static_cast<int>(random() % 4);
    for (int r = 0; r < runs; ++r) {
      UString text;
      for (int w = 0; w < 5; ++w) text += words[random() % std::size(words)];
      TFont font = ed.Font;
      if (random() % 3 == 0) font.Style = TFontStyles::fsBold;
      ed.AddText(text, font);
    }
    ed.AddLineBreak();
  }
  ed.EndUpdate();
}

// Where every element is and the line list, as a layout pass left them.
struct Layout {
  std::vector<plat::TPoint> xy, xye;
  std::vector<int32_t> lh;
  std::vector<std::tuple<int32_t, int32_t, int32_t, TLineResult>> lines;
  bool operator==(const Layout&) const = default;
};

Layout LayoutOf(const ViewEditor& ed) {
  Layout l;
  for (const auto& e : ed.Elements()) {
    l.xy.push_back(ed.ElementXY(e.get()));
    l.xye.push_back(e->XYE);
    l.lh.push_back(e->LH);
  }
  if (const auto* lines = ed.CurrentLines())
    for (const auto& line : *lines) l.lines.emplace_back(line.index, line.words, ed.TopOf(line), line.line);
  return l;
}

// The first element whose position differs, for the failure message.
std::string FirstDifference(const Layout& a, const Layout& b) {
  if (a.xy.size() != b.xy.size()) return "element counts differ";
  for (size_t i = 0; i < a.xy.size(); ++i)
    if (a.xy[i] != b.xy[i] || a.xye[i] != b.xye[i] || a.lh[i] != b.lh[i])
      return "element " + std::to_string(i) + ": XY " + std::to_string(a.xy[i].X) + "," + std::to_string(a.xy[i].Y) +
             " / " + std::to_string(b.xy[i].X) + "," + std::to_string(b.xy[i].Y);
  return "line lists differ (" + std::to_string(a.lines.size()) + " / " + std::to_string(b.lines.size()) + " lines)";
}

// Two controls take the same edits: one lays out from the change (each of
// its passes also checked against a pass over every line), the other lays
// out every line each time. After each edit both are compared whole and
// painted at the caret.
TEST_F(IncrementalLayout, RandomEditsOnALongDocumentMatchAFullLayout) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 400, 300), full(&measurer, 400, 300);
  // The two controls are compared after each edit: each pass on its own is
  // not, which halves the time.
  TDvxRichEditor::VerifyLayout = false;
  // Runs the same edit on the control that lays out every line, then on
  // the one that lays out from the change.
  auto both = [&](auto&& edit) {
    TDvxRichEditor::UseIncrementalLayout = false;
    edit(full);
    TDvxRichEditor::UseIncrementalLayout = true;
    edit(ed);
  };
  {
    std::mt19937 a(49), b(49);
    FillPages(ed, 300, a);
    FillPages(full, 300, b);
  }
  both([](ViewEditor& e) {
    e.RefreshAll();
    e.SetCaret(TCaretPos::cpEndDoc);
  });
  std::mt19937 random(49);
  plat::TBitmap picture(40, 30);
  picture.Clear(0xFF804020);
  bool copied = false;
  // 60 edits in the suite (under ten seconds alone, a minute on a busy
  // machine); DVX_LAYOUT_STEPS=2000 for the long run.
  const int kSteps = std::getenv("DVX_LAYOUT_STEPS") ? std::atoi(std::getenv("DVX_LAYOUT_STEPS")) : 60;
  const int32_t passesBefore = ed.IncrementalPasses();
  for (int step = 0; step < kSteps; ++step) {
    // Every snapshot holds the whole document: a history of the last 50
    // edits at most keeps the memory bounded.
    if (step % 50 == 0) both([](ViewEditor& e) { e.ResetUndoRedo(); });
    // Mostly near the end, where a writer types, and anywhere else.
    const int32_t length = static_cast<int32_t>(ed.PlainText().size());
    const int32_t at = std::clamp(random() % 4 ? length - static_cast<int32_t>(random() % 200)
                                               : static_cast<int32_t>(random() % std::max(1, length)),
                                  0, length);
    if (random() % 3 == 0)
      both([&](ViewEditor& e) {
        e.SetCaret(at);
        e.CaretToSelection();
      });
    const auto kind = random() % 15;
    const int32_t value = static_cast<int32_t>(random() % 12);
    std::string what;
    switch (kind) {
      case 0:
      case 1:
        what = "typing";
        both([&](ViewEditor& e) { e.InsertChar(static_cast<char16_t>(u'a' + value)); });
        break;
      case 2: what = "a space"; both([](ViewEditor& e) { e.InsertChar(u' '); }); break;
      case 3: what = "Enter"; both([](ViewEditor& e) { e.BreakParagraph(); }); break;
      case 4: what = "Backspace"; both([](ViewEditor& e) { e.BackspaceChar(); }); break;
      case 5:
        if (!copied || value < 3) {
          // Runs, a paragraph end and a picture from the document itself.
          what = "a copy";
          both([&](ViewEditor& e) {
            e.SetCaret(at);
            e.CaretToSelection();
            e.InsertImage(picture, 0, 0);
            e.SelectText(std::max(0, at - 60), 64);
          });
          ed.CopyToClipboard();
          copied = true;
        }
        what += " and a paste";
        both([](ViewEditor& e) {
          e.CaretToSelection();
          e.PasteFromClipboard();
        });
        break;
      case 6:
        what = "a pasted text";
        both([](ViewEditor& e) { e.InsertMultiLineText(u"pasted run\r\nand a second paragraph "); });
        break;
      case 7: what = "a picture"; both([&](ViewEditor& e) { e.InsertImage(picture, 0, 0); }); break;
      case 8:
        what = "bullets";
        both([&](ViewEditor& e) { e.SetSelectionBullets(value % 3 ? TBulletType::btNumber : TBulletType::btCircle); });
        break;
      case 9:
        what = "a font size";
        both([&](ViewEditor& e) {
          e.SelectText(at, 12);
          e.SetSelectionFontSize(10 + value);
          e.CaretToSelection();
        });
        break;
      case 10:
        what = "bold";
        both([&](ViewEditor& e) {
          e.SelectText(at, 6);
          e.SetSelectionBold(!e.IsSelectionBold());
          e.CaretToSelection();
        });
        break;
      case 11:
        // A font the measurer makes twice as wide.
        what = "a font";
        both([&](ViewEditor& e) {
          e.SelectText(at, 9);
          e.SetSelectionFontName(value % 2 ? u"Wide" : u"Arial");
          e.CaretToSelection();
        });
        break;
      case 12:
      case 13: what = "undo"; both([](ViewEditor& e) { e.Undo(); }); break;
      default: what = "redo"; both([](ViewEditor& e) { e.Redo(); }); break;
    }
    const std::string where = "step " + std::to_string(step) + " (" + what + ")";
    const Layout got = LayoutOf(ed), want = LayoutOf(full);
    ASSERT_TRUE(got == want) << where << ": " << FirstDifference(got, want);
    ASSERT_EQ(ed.Scroller().VerticalScrollBar()->Max, full.Scroller().VerticalScrollBar()->Max) << where;
    ASSERT_EQ(ed.Scroller().HorizontalScrollBar()->Max, full.Scroller().HorizontalScrollBar()->Max) << where;
    // The visible area at the caret, painted by each.
    const int32_t caretTop = ed.Caret.Element ? ed.ElementXY(ed.Caret.Element).Y : 0;
    plat::TBitmap images[2];
    both([&](ViewEditor& e) {
      e.SetScrollTop(std::max(0, caretTop - 150));
      images[&e == &ed] = e.PaintImage();
    });
    ASSERT_EQ(ed.Scroller().TopLeft(), full.Scroller().TopLeft()) << where;
    ASSERT_TRUE(images[0].Image() == images[1].Image()) << where;
  }
  EXPECT_GT(ed.IncrementalPasses() - passesBefore, kSteps * 3 / 4);
  EXPECT_GT(ed.ElementCount(), 20000);
}

// The same edit on a control that lays out every line and on one that lays
// out from the change, each of whose passes is checked against a full one:
// the second lays out from the change, and both end alike, painted the same.
void EditBothAndCompare(ViewEditor& ed, ViewEditor& full, const std::function<void(ViewEditor&)>& edit) {
  const int32_t passes = ed.IncrementalPasses();
  TDvxRichEditor::UseIncrementalLayout = false;
  edit(full);
  TDvxRichEditor::UseIncrementalLayout = true;
  TDvxRichEditor::VerifyLayout = true;
  edit(ed);
  TDvxRichEditor::VerifyLayout = false;
  EXPECT_GT(ed.IncrementalPasses(), passes);
  ASSERT_EQ(ed.PlainText(), full.PlainText());
  const Layout got = LayoutOf(ed), want = LayoutOf(full);
  EXPECT_TRUE(got == want) << FirstDifference(got, want);
  EXPECT_TRUE(ed.PaintImage().Image() == full.PaintImage().Image());
}

// Typing and paragraph breaks tell layout which elements they changed; a
// step of theirs that reaches past the caret's neighbourhood (a selection
// typed over that takes a list item, so that the items after it, ten and
// more elements on, are numbered again) must leave neither lines nor the
// layout's record of the elements stale (each pass checks the record).
TEST_F(IncrementalLayout, ReportedEditsThatReachPastTheCaretMatchAFullLayout) {
  struct Case {
    const char* name;
    std::function<void(ViewEditor&)> edit;
  };
  auto at = [](ViewEditor& e, UStringView text) {
    return static_cast<int32_t>(e.PlainText().find(text));
  };
  const std::vector<Case> cases = {
      {"typing over two list items",
       [&](ViewEditor& e) {
         e.SelectText(at(e, u"item two"), at(e, u"item three") + 4 - at(e, u"item two"));
         e.InsertChar(u'x');
       }},
      {"typing a space after a word the correction list replaces",
       [&](ViewEditor& e) {
         e.AutoCorrect.OldValue = {u"itme"};
         e.AutoCorrect.NewValue = {u"a much longer replacement of the word"};
         e.SetCaret(at(e, u"item five") + 9);
         e.CaretToSelection();
         for (char16_t c : UStringView(u" itme ")) e.InsertChar(c);
       }},
      {"Enter inside a list item", [&](ViewEditor& e) {
         e.SetCaret(at(e, u"item three") + 4);
         e.CaretToSelection();
         e.BreakParagraph();
       }},
      {"Backspace at the start of a list item",
       [&](ViewEditor& e) {
         e.SetCaret(at(e, u"item four"));
         e.CaretToSelection();
         e.BackspaceChar();
       }},
      {"Backspace in a run", [&](ViewEditor& e) {
         e.SetCaret(at(e, u"item six") + 3);
         e.CaretToSelection();
         e.BackspaceChar();
       }},
      {"typing at the start of the document", [&](ViewEditor& e) {
         e.SetCaret(0);
         e.CaretToSelection();
         e.InsertChar(u'q');
       }},
  };
  static const char16_t* kNumbers[] = {u"one", u"two", u"three", u"four", u"five", u"six",
                                       u"seven", u"eight", u"nine", u"ten", u"eleven", u"twelve"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMeasurer measurer;
    ViewEditor ed(&measurer, 400, 300), full(&measurer, 400, 300);
    TDvxRichEditor::VerifyLayout = false;
    for (ViewEditor* e : {&ed, &full}) {
      std::mt19937 random(7);
      FillPages(*e, 1, random);
      e->BeginUpdate();
      for (const char16_t* n : kNumbers) {
        e->AddText(UString(u"item ") + n + u" of the list ");
        e->AddLineBreak();
      }
      e->EndUpdate();
      FillPages(*e, 1, random);
      e->SelectText(at(*e, u"item one"), at(*e, u"item twelve") + 8 - at(*e, u"item one"));
      e->SetSelectionBullets(TBulletType::btNumber);
      e->SetCaret(TCaretPos::cpEndDoc);
      e->CaretToSelection();
      e->RefreshAll();
      e->UpdateScrollRange();
      e->ResetUndoRedo();
    }
    ASSERT_NE(ed.PlainText().find(u"item twelve"), UString::npos);
    EditBothAndCompare(ed, full, c.edit);
  }
}

// Lines of many short runs (a word each, bold and plain in turn) hold more
// elements than layout clears ahead of a line, so a line laid out again
// reaches elements not cleared yet and is measured a second time. Edits in
// a numbered list of such items, which number the items after them again,
// lay out those lines from the edit to the list's end.
TEST_F(IncrementalLayout, LinesOfManyRunsLaidOutAgainMatchAFullLayout) {
  struct Case {
    const char* name;
    int item;   // the item the caret is put in
    int offset; // letters into it
    std::function<void(ViewEditor&)> edit;
  };
  const Case cases[] = {
      {"Enter in the middle of an item", 3, 10, [](ViewEditor& e) { e.BreakParagraph(); }},
      {"Enter at the start of the first item", 0, 0, [](ViewEditor& e) { e.BreakParagraph(); }},
      {"Backspace at the start of an item", 5, 0, [](ViewEditor& e) { e.BackspaceChar(); }},
      {"typing in an item", 7, 4, [](ViewEditor& e) { e.InsertChar(u'q'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMeasurer measurer;
    ViewEditor ed(&measurer, 400, 300), full(&measurer, 400, 300);
    TDvxRichEditor::VerifyLayout = false;
    std::vector<int32_t> starts;
    for (ViewEditor* e : {&ed, &full}) {
      TFont bold = e->Font;
      bold.Style = TFontStyles::fsBold;
      e->BeginUpdate();
      starts.clear();
      for (int item = 0; item < 40; ++item) {
        starts.push_back(static_cast<int32_t>(e->PlainText().size()));
        for (int word = 0; word < 24; ++word) e->AddText(u"wd ", word % 2 ? bold : e->Font);
        e->AddLineBreak();
      }
      e->EndUpdate();
      e->SelectAll();
      e->SetSelectionBullets(TBulletType::btNumber);
      e->RefreshAll();
      e->UpdateScrollRange();
      e->ResetUndoRedo();
    }
    EditBothAndCompare(ed, full, [&](ViewEditor& e) {
      e.SetCaret(static_cast<int32_t>(e.PlainText().find(u"wd", static_cast<size_t>(starts[static_cast<size_t>(c.item)]))) +
                 c.offset);
      e.CaretToSelection();
      c.edit(e);
    });
  }
}

// After an undo the document is made again from a snapshot; the allocator
// may give a new element the address of a freed one, and the copy carries
// the positions the snapshot held. Such an element is a new one to layout.
TEST_F(IncrementalLayout, AnElementMadeWhereAFreedOneWasIsLaidOutAgain) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 400, 300);
  std::mt19937 random(5);
  FillPages(ed, 3, random);
  ed.RefreshAll();
  ed.UpdateScrollRange();  // a pass with nothing painted since
  int32_t i = ed.ElementCount() / 2;  // well below the visible area
  while (!Is<TTextElement>(ed.ElementAt(i))) ++i;
  auto* old = static_cast<TTextElement*>(ed.ElementAt(i));
  const std::unique_ptr<TREElement> snapshot = old->Copy();
  snapshot->Place = {3, 5};
  snapshot->XYE = {40, 17};
  snapshot->LH = 12;
  // The same storage, a new element of the same class and content.
  old->~TTextElement();
  auto* made = new (old) TTextElement();
  made->Assign(*snapshot);
  ASSERT_EQ(ed.ElementAt(i), made);

  TDvxRichEditor::VerifyLayout = false;
  const int32_t passes = ed.IncrementalPasses();
  ed.UpdateScrollRange();
  const Layout got = LayoutOf(ed);
  EXPECT_EQ(ed.IncrementalPasses(), passes + 1);
  TDvxRichEditor::UseIncrementalLayout = false;
  ed.UpdateScrollRange();
  const Layout want = LayoutOf(ed);
  EXPECT_TRUE(got == want) << FirstDifference(got, want);
  EXPECT_NE(ed.ElementXY(made), (plat::TPoint{3, 5}));
}

// A program fills a laid-out document through the Add calls, one element
// at a time with a layout after each: each pass starts from the end (and is
// checked against a pass over every line), and the result is what a control
// that lays out every line gives, painted the same.
TEST_F(IncrementalLayout, ElementsAppendedOneByOneMatchAFullLayout) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 400, 300), full(&measurer, 400, 300);
  for (ViewEditor* e : {&ed, &full}) {
    std::mt19937 random(11);
    FillPages(*e, 2, random);
    e->RefreshAll();
    e->UpdateScrollRange();
  }
  plat::TBitmap picture(40, 30);
  picture.Clear(0xFF204080);
  TFont bold = ed.Font, big = ed.Font;
  bold.Style = TFontStyles::fsBold;
  big.Size = 20;
  const std::vector<std::pair<const char*, std::function<void(ViewEditor&)>>> appends = {
      {"a run", [](ViewEditor& e) { e.AddText(u"appended words of a run that wraps onto a second line here "); }},
      {"a bold run", [&](ViewEditor& e) { e.AddText(u"bold ", bold); }},
      {"a taller run", [&](ViewEditor& e) { e.AddText(u"tall ", big); }},
      {"a tab", [](ViewEditor& e) { e.AddTab(); }},
      {"a link", [](ViewEditor& e) { e.AddHyperlink(u"a link", u"https://example.org/"); }},
      {"a paragraph end", [](ViewEditor& e) { e.AddLineBreak(); }},
      {"a picture", [&](ViewEditor& e) { e.AddImage(picture, 0, 0); }},
      {"a bullet", [](ViewEditor& e) { e.AddBullet(TBulletType::btCircle); }},
      {"an item's run", [](ViewEditor& e) { e.AddText(u"an item of a list "); }},
      {"a second bullet", [](ViewEditor& e) { e.AddBullet(TBulletType::btCircle); }},
      {"a rule", [](ViewEditor& e) { e.AddLine(0xFF000000u, 2, TPenStyle::psSolid); }},
      {"a last run", [](ViewEditor& e) { e.AddText(u"the end"); }},
  };
  const int32_t passes = ed.IncrementalPasses();
  for (int round = 0; round < 3; ++round)
    for (const auto& [what, append] : appends) {
      const std::string where = "round " + std::to_string(round) + ", " + what;
      TDvxRichEditor::UseIncrementalLayout = false;
      append(full);
      full.UpdateScrollRange();
      TDvxRichEditor::UseIncrementalLayout = true;
      append(ed);
      ed.UpdateScrollRange();
      const Layout got = LayoutOf(ed), want = LayoutOf(full);
      ASSERT_TRUE(got == want) << where << ": " << FirstDifference(got, want);
      ASSERT_EQ(ed.Scroller().VerticalScrollBar()->Max, full.Scroller().VerticalScrollBar()->Max) << where;
    }
  EXPECT_GE(ed.IncrementalPasses() - passes, static_cast<int32_t>(3 * appends.size()));
  for (ViewEditor* e : {&ed, &full}) e->SetScrollTop(e->Scroller().VerticalScrollBar()->Max);
  EXPECT_TRUE(ed.PaintImage().Image() == full.PaintImage().Image());
}

// Layout keeps what it measured of a run while the run's text and font stay
// as they were: a font changed in place, in its size, its style or its
// family alone, is measured again.
TEST(LayoutMetrics, ARunWhoseFontChangesInPlaceIsMeasuredAgain) {
  class FontMeasurer : public plat::ITextMeasurer {
   public:
    plat::TSizeF TextExtent(const plat::TFont& font, plat::UStringView text) override {
      float per = font.Size / 2 + (font.Style.Contains(plat::TFontStyle::fsBold) ? 2 : 0) +
                  (font.Style.Contains(plat::TFontStyle::fsItalic) ? 1 : 0) + (font.Family == u"Wide" ? 7 : 0);
      return {per * static_cast<float>(text.size()), 10};
    }
  } measurer;
  ViewEditor ed(&measurer, 800, 200);
  TREElement* run = ed.AddText(u"abcd", TFont{u"Arial", 12, TFontStyles::None});
  auto width = [&] {
    int32_t words = 0;
    return ed.MeasureLine(0, 0, 0, words, ed.AvailableWidth()).Width;
  };
  // The line's width is the run's (4 letters of 6 pixels) and a lead of its own.
  const int32_t lead = width() - 24;
  EXPECT_GE(lead, 0);
  const std::pair<std::function<void()>, int32_t> changes[] = {
      {[&] { run->Font.Size = 20; }, 40},
      {[&] { run->Font.Style = TFontStyles::fsBold; }, 48},
      {[&] { run->Font.Style = TFontStyles::fsItalic; }, 44},
      {[&] { run->Font.Family = u"Wide"; }, 72},
      {[&] { run->Font = TFont{u"Arial", 12, TFontStyles::None}; }, 24},
  };
  for (const auto& [change, want] : changes) {
    change();
    ed.UpdateScrollRange();
    EXPECT_EQ(width() - lead, want);
  }
}

}  // namespace
}  // namespace richedit::test
