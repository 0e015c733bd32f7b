#include <gtest/gtest.h>

#include "platform/graphics/TextMeasurer.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditor.h"

using namespace richedit;

namespace {

// Every character is 10 pixels wide; a 12-pixel font has 18-pixel lines.
class LayoutEditor : public TDvxRichEditor {
 public:
  explicit LayoutEditor(float width = 400, float height = 300) : TDvxRichEditor(&measurer) {
    Font.Size = 12;
    SetSize(width, height);
  }
  using TDvxRichEditor::CalcContentSize;
  using TDvxRichEditor::MeasureLine;
  // Lays every line out as a paint would, without drawing.
  void Layout() { RefreshAll(); }

  plat::TFixedTextMeasurer measurer{10, 1.5f};
};

TEST(EditorLayout, WordsWrapWhenTheLineIsFull) {
  // Room for two four-letter words: 2 + 50 + 50 = 102 fits, + 40 does not.
  LayoutEditor ed(130);
  TREElement* run = ed.AddText(u"abcd efgh ijkl");
  const int32_t available = ed.AvailableWidth();
  ASSERT_EQ(available, 128);

  const TLineResult first = ed.MeasureLine(0, 2, 0, 0, available);
  EXPECT_EQ(first.NextIndex, 0);
  EXPECT_EQ(first.NextWords, 2);  // "abcd " and "efgh " (with its space)
  EXPECT_EQ(first.Width, 102);
  EXPECT_EQ(first.Height, 18);
  const TLineResult second = ed.MeasureLine(0, 20, 0, 2, available);
  EXPECT_EQ(second.NextIndex, 1);
  EXPECT_EQ(second.Width, 42);

  ed.Layout();
  EXPECT_EQ(ed.ElementXY(run), (plat::TPoint{2, 2}));
  EXPECT_EQ(run->XYE, (plat::TPoint{42, 38}));  // after "ijkl", bottom of line 2
  EXPECT_EQ(ed.ContentHeight(), 2 + 18 + 18 + 4);
}

TEST(EditorLayout, AWordWiderThanTheLineStandsAlone) {
  LayoutEditor ed(100);
  TREElement* run = ed.AddText(u"abcdefghijklmnop qr");
  const int32_t available = 98;  // before the wide line widens the page
  const TLineResult first = ed.MeasureLine(0, 2, 0, 0, available);
  EXPECT_EQ(first.NextIndex, 0);
  EXPECT_EQ(first.NextWords, 1);
  EXPECT_EQ(first.Width, 2 + 170);  // overflows
  const TLineResult second = ed.MeasureLine(0, 20, 0, 1, available);
  EXPECT_EQ(second.NextIndex, 1);
  ed.Layout();
  EXPECT_EQ(run->XYE.Y, 2 + 36);
}

TEST(EditorLayout, AFormattedWordThatDoesNotFitMovesDown) {
  LayoutEditor ed(130);
  ed.AddText(u"abcd efgh ");
  TFont bold = ed.Font;
  bold.Style = TFontStyles::fsBold;
  TREElement* second = ed.AddText(u"ijkl", bold);
  ed.Layout();
  EXPECT_EQ(ed.ElementXY(second), (plat::TPoint{2, 20}));
}

TEST(EditorLayout, TabsStopAtMultiplesOfTabSize) {
  struct Case {
    const char16_t* before;
    int32_t width;
  };
  // The left offset is 10 here, so the texts end at 150 and 200.
  for (Case c : {Case{u"abcdefghijklmn", 50}, Case{u"abcdefghijklmnopqrs", 100}}) {
    LayoutEditor ed(600);
    ed.PageMargin.Horizontal = 8;
    ed.AddText(c.before);
    auto* tab = static_cast<TTabElement*>(ed.AddTab());
    ed.AddText(u"x");
    ed.Layout();
    EXPECT_EQ(tab->Width, c.width) << plat::ToUtf8(c.before);
    EXPECT_EQ(tab->TH, 18);
  }
}

TEST(EditorLayout, ContentHeightAndLineCount) {
  LayoutEditor ed;
  ed.PageMargin.Vertical = 5;
  EXPECT_EQ(ed.LineCount(), 0);
  EXPECT_EQ(ed.ContentHeight(), 7 + 4);  // top offset + 4

  ed.AddText(u"ab");
  EXPECT_EQ(ed.ContentHeight(), 7 + 18 + 4);
  EXPECT_EQ(ed.LineCount(), 1);
  ed.AddLineBreak();
  EXPECT_EQ(ed.ContentHeight(), 7 + 18 + 18 + 4);  // the empty last line counts
  EXPECT_EQ(ed.LineCount(), 2);
  ed.SetLineSpacing(12);
  EXPECT_EQ(ed.ContentHeight(), 7 + 18 + 18 + 4);
}

TEST(EditorLayout, AlignmentAndIndentPlaceTheLine) {
  struct Case {
    TAlignment alignment;
    int32_t indent;
    int32_t x;
  };
  // Client 200: available width 198; "abcd" is 40 wide.
  const Case cases[] = {
      {TAlignment::taLeftJustify, 0, 2},
      {TAlignment::taLeftJustify, 20, 22},
      {TAlignment::taRightJustify, 0, 198 - 42 - 1 + 2},
      {TAlignment::taCenter, 0, (198 - 42 - 1) / 2 + 2},
      {TAlignment::taRightJustify, 20, 198 - 62 - 1 + 2 + 20},
  };
  for (const Case& c : cases) {
    LayoutEditor ed(200);
    TREElement* run = ed.AddText(u"abcd", c.alignment);
    run->Indent = c.indent;
    ed.Layout();
    EXPECT_EQ(ed.ElementXY(run).X, c.x) << static_cast<int>(c.alignment) << " " << c.indent;
  }
}

TEST(EditorLayout, AChangeOfAlignmentStartsANewLine) {
  LayoutEditor ed(400);
  ed.AddText(u"ab");
  TREElement* centred = ed.AddText(u"cd", TAlignment::taCenter);
  ed.Layout();
  EXPECT_EQ(ed.ElementXY(centred).Y, 20);
  EXPECT_EQ(ed.ContentHeight(), 2 + 36 + 4);
}

TEST(EditorLayout, SubscriptAndSuperscriptGrowTheLine) {
  LayoutEditor ed(400);
  ed.AddText(u"ab");
  TREElement* sub = ed.AddText(u"cd");
  sub->Baseline = TTextBaseLine::tbSubscript;
  const TLineResult line = ed.MeasureLine(0, 2, 0, 0, ed.AvailableWidth());
  EXPECT_EQ(line.Drop, 4);  // round(4.5), halves to even
  EXPECT_EQ(line.Height, 18 + line.Drop);
}

TEST(EditorLayout, SampleHeightIsMeasuredOncePerFont) {
  LayoutEditor ed(400);
  for (int i = 0; i < 20; ++i) ed.AddText(u"word ");
  TTextElement other;
  other.Font.Size = 20;
  ed.measurer.Measured.clear();
  EXPECT_EQ(ed.MeasureElement(&other, u"x").Height, 30);
  for (const auto& e : ed.Elements()) EXPECT_EQ(ed.MeasureElement(e.get(), e->Text).Height, 18);
  // Once for the 20-pixel font, once when the runs' font came back.
  EXPECT_EQ(ed.measurer.TimesMeasured(kSampleText), 2u);
}

TEST(EditorLayout, PageWidthFixesTheLine) {
  LayoutEditor ed(1000);
  ed.SetPageWidth(130);
  ed.AddText(u"abcd efgh ijkl");
  EXPECT_EQ(ed.AvailableWidth(), 128);
  EXPECT_EQ(ed.ContentHeight(), 2 + 36 + 4);
}

TEST(EditorLayout, PageSizesInPixels) {
  LayoutEditor ed;
  ed.SetPageSize(TPageSize::psA4);
  EXPECT_EQ(ed.Scroller().Width(), 794);  // 8.27 in at 96 DPI
  EXPECT_EQ(ed.Scroller().Height(), 1122);
  ed.SetPageSize(TPageSize::psLetter);
  EXPECT_EQ(ed.Scroller().Width(), 816);
  EXPECT_EQ(ed.Scroller().Height(), 1056);
}

TEST(EditorLayout, ScrollRangeFollowsTheContent) {
  LayoutEditor ed(200, 100);
  for (int i = 0; i < 20; ++i) {
    ed.AddText(u"line");
    ed.AddLineBreak();
  }
  EXPECT_TRUE(ed.Scroller().VerticalScrollBar()->Visible);
  EXPECT_EQ(ed.Scroller().VerticalScrollBar()->Max, ed.ContentHeight());
  ed.ScrollToEnd();
  EXPECT_GT(ed.Scroller().TopLeft().Y, 0);
  ed.ScrollToBegin();
  EXPECT_EQ(ed.Scroller().TopLeft().Y, 0);
}

TEST(EditorLayout, AWidthTooNarrowForAnyTextEnds) {
  // The line start lies beyond the available width: each element is passed
  // over instead of repeating the line for ever.
  LayoutEditor ed(20);
  TREElement* run = ed.AddText(u"abcd efgh");
  run->Indent = 50;
  EXPECT_GT(ed.ContentHeight(), 0);
  ed.Layout();
}

}  // namespace

namespace {

TEST(EditorLayout, ClearingTheCaretRepaints) {
  LayoutEditor ed;
  TREElement* run = ed.AddText(u"abc");
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(2);
  int repaints = 0;
  ed.OnRepaint = [&] { ++repaints; };
  ed.ClearCaret();
  EXPECT_EQ(ed.Caret.Element, nullptr);
  EXPECT_EQ(repaints, 1);
  ed.ClearCaret();  // the index is 0 already: no change, no repaint
  EXPECT_EQ(repaints, 1);
}

TEST(EditorLayout, ClearingTheSelectionUpdatesTheTouchHandles) {
  struct HandleEditor : LayoutEditor {
    int updates = 0;
    void UpdateSelectionPoints() override { ++updates; }
  } ed;
  TREElement* run = ed.AddText(u"abc");
  ed.SelectElement(run);
  ed.ClearSelection();
  EXPECT_EQ(ed.Selection.FromElement, nullptr);
  EXPECT_EQ(ed.updates, 1);
}

TEST(EditorLayout, TheControlsFontStartsAtFourteen) {
  TDvxRichEditor ed(nullptr);
  EXPECT_EQ(ed.Font.Size, 14);
  EXPECT_EQ(ed.AddText(u"x")->Font.Size, 14);
}

TEST(EditorLayout, RepaintIfModifiedPlacesEveryLineOncePerChange) {
  // A document far taller than the control: only a repaint without clipping
  // gives the last line its position.
  LayoutEditor ed(200, 40);
  TREElement* last = nullptr;
  for (int i = 0; i < 30; ++i) {
    last = ed.AddText(u"line");
    ed.AddLineBreak();
  }
  int repaints = 0;
  ed.OnRepaint = [&] { ++repaints; };
  last->Place = {-1, -1};
  ed.RepaintIfModified();
  EXPECT_EQ(repaints, 1);
  EXPECT_EQ(ed.ElementXY(last).X, ed.LeftOffset());
  EXPECT_GT(ed.ElementXY(last).Y, 200);

  // Nothing changed since: no repaint.
  ed.RepaintIfModified();
  EXPECT_EQ(repaints, 1);
  ed.AddText(u"more");
  const int afterEdit = repaints;
  ed.RepaintIfModified();
  EXPECT_EQ(repaints, afterEdit + 1);
}

}  // namespace

namespace {

// Twenty lines of "line" in a 200 x 100 control: 18-pixel lines from y = 2.
void FillLines(LayoutEditor& ed, std::vector<TREElement*>* runs = nullptr) {
  for (int i = 0; i < 20; ++i) {
    TREElement* r = ed.AddText(u"line");
    if (runs) runs->push_back(r);
    ed.AddLineBreak();
  }
}

// Words that fill lines of a 600-pixel page, wider than the control.
plat::UString WideLine() {
  plat::UString s;
  for (int i = 0; i < 50; ++i) s += u"abcd ";
  return s;
}

TEST(EditorLayout, TypingNearTheBottomScrollsDownALine) {
  struct Case {
    int32_t caretY;
    int32_t expectedTop;
  } cases[] = {
      {92, 18},  // 92 > 100 - 18: the line is cut by the bottom edge
      {74, 0},   // still wholly in view
  };
  for (const auto& c : cases) {
    LayoutEditor ed(200, 100);
    std::vector<TREElement*> runs;
    FillLines(ed, &runs);
    ASSERT_FALSE(ed.Scroller().HorizontalScrollBar()->Visible);
    ed.Caret.Element = runs[5];
    ed.Caret.SetCharIndex(4);
    ed.CaretToSelection();
    ed.Caret.XY = {42, c.caretY};  // where the last paint put it
    ed.Caret.LH = 18;
    ed.InsertChar(u'x');
    EXPECT_EQ(ed.Scroller().TopLeft().Y, c.expectedTop) << c.caretY;
    EXPECT_EQ(ed.ScrollTop, c.expectedTop);
  }
}

TEST(EditorLayout, TypingPastTheRightEdgeScrollsSideways) {
  LayoutEditor ed(200, 100);
  ed.SetPageWidth(600);
  TREElement* run = ed.AddText(WideLine());
  ed.Layout();
  ASSERT_TRUE(ed.Scroller().HorizontalScrollBar()->Visible);
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(4);
  ed.CaretToSelection();
  ed.Caret.XY = {250, 2};
  ed.Caret.LH = 18;
  ed.InsertChar(u'x');  // 10 pixels wide
  EXPECT_EQ(ed.Scroller().TopLeft().X, 250 + 10 - static_cast<int32_t>(ed.GetClientWidth()));
  // Back to a caret left of the view: the view starts at the caret.
  ed.Caret.XY = {20, 2};
  ed.InsertChar(u'y');
  EXPECT_EQ(ed.Scroller().TopLeft().X, 20);
}

TEST(EditorLayout, AParagraphBreakNearTheBottomScrollsDownALine) {
  struct Case {
    int32_t caretY;
    int32_t expectedTop;
  } cases[] = {
      {70, 18},  // 70 > 100 - 18 - 20
      {60, 0},
  };
  for (const auto& c : cases) {
    LayoutEditor ed(200, 100);
    std::vector<TREElement*> runs;
    FillLines(ed, &runs);
    ed.Caret.Element = runs[4];
    ed.Caret.SetCharIndex(2);
    ed.CaretToSelection();
    ed.Caret.XY = {22, c.caretY};
    ed.Caret.LH = 18;
    ed.BreakParagraph();
    EXPECT_EQ(ed.Scroller().TopLeft().Y, c.expectedTop) << c.caretY;
  }
}

TEST(EditorLayout, LoadingAStreamRestoresItsScrollPosition) {
  LayoutEditor source(200, 100);
  FillLines(source);
  source.Scroller().SetVerticalPosition(54);
  plat::TMemoryStream m;
  source.SaveToStream(m);

  LayoutEditor target(200, 100);
  m.SetPosition(0);
  target.LoadFromStream(m);
  EXPECT_EQ(target.Scroller().TopLeft().Y, 54);
  EXPECT_EQ(target.ScrollTop, 54);

  // Opening a file overrides the stored position with the top-left corner.
  const std::string path = ::testing::TempDir() + "/scrolled.rte";
  source.SaveToFile(path);
  LayoutEditor opened(200, 100);
  opened.Scroller().SetVerticalPosition(30);
  opened.LoadFromFile(path);
  EXPECT_EQ(opened.Scroller().TopLeft().Y, 0);
}

TEST(EditorLayout, AParagraphBreakScrollsSidewaysToTheNewLinesIndent) {
  LayoutEditor ed(200, 100);
  ed.SetPageWidth(600);
  TREElement* run = ed.AddText(WideLine());
  run->Indent = 120;
  ed.Layout();
  ASSERT_TRUE(ed.Scroller().HorizontalScrollBar()->Visible);
  ed.Caret.Element = run;
  ed.Caret.SetCharIndex(2);
  ed.CaretToSelection();
  ed.BreakParagraph();
  EXPECT_EQ(ed.Scroller().TopLeft().X, 120);
}

}  // namespace

namespace {

TEST(EditorLayout, GoingToTheTextEndOrBeginScrollsToTheCaret) {
  LayoutEditor ed(200, 100);
  FillLines(ed);
  ed.GotoTextEnd();
  EXPECT_EQ(ed.Caret.Element, ed.LastElement());
  const int32_t top = ed.Scroller().TopLeft().Y;
  EXPECT_GT(top, 0);
  EXPECT_GE(ed.Caret.XY.Y, top);  // the caret's line is in view
  EXPECT_LE(ed.Caret.XY.Y + 18, top + 100);
  ed.GotoTextBegin();
  EXPECT_EQ(ed.Caret.Element, ed.FirstElement());
  EXPECT_EQ(ed.Scroller().TopLeft().Y, 0);
}

}  // namespace
