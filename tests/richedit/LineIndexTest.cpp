// Painting from the line index of the last layout pass gives what a walk
// from the first line gives, through random edits and scroll positions.
#include <gtest/gtest.h>

#include <random>

#include <QImage>

#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"

namespace richedit::test {
namespace {

struct Positions {
  std::vector<plat::TPoint> xy, xye;
  std::vector<int32_t> lh;
  bool operator==(const Positions&) const = default;
};

// Positions of the elements on visible lines (those the paint placed).
Positions VisiblePositions(const TDvxRichEditor& ed, int32_t top, int32_t bottom) {
  Positions p;
  for (const auto& e : ed.Elements()) {
    const plat::TPoint at = ed.ElementXY(e.get());
    if (at.Y + e->LH < top || at.Y > bottom) continue;
    p.xy.push_back(at);
    p.xye.push_back(e->XYE);
    p.lh.push_back(e->LH);
  }
  return p;
}

class LineIndex : public ::testing::Test {
 protected:
  void SetUp() override { TDvxRichEditor::VerifyLayout = true; }
  void TearDown() override {
    TDvxRichEditor::UseLineIndex = true;
    TDvxRichEditor::VerifyLayout = std::getenv("DVX_VERIFY_LAYOUT") != nullptr;
  }

  // Paints with and without the index and compares.
  void ExpectSamePaint(ViewEditor& ed, const std::string& step) {
    if (ed.CurrentLines() && ed.Scroller().TopLeft().Y > 0) ++indexedPaints;
    const int32_t top = ed.Scroller().TopLeft().Y;
    const int32_t bottom = top + static_cast<int32_t>(ed.Scroller().Height());
    TDvxRichEditor::UseLineIndex = true;
    const plat::TBitmap indexed = ed.PaintImage();
    const Positions a = VisiblePositions(ed, top, bottom);
    const plat::TPoint caretA = ed.Caret.XY;
    TDvxRichEditor::UseLineIndex = false;
    const plat::TBitmap walked = ed.PaintImage();
    const Positions b = VisiblePositions(ed, top, bottom);
    ASSERT_TRUE(indexed.Image() == walked.Image()) << step;
    ASSERT_TRUE(a == b) << step;
    ASSERT_EQ(caretA, ed.Caret.XY) << step;
    TDvxRichEditor::UseLineIndex = true;
  }
  int indexedPaints = 0;
};

TEST_F(LineIndex, RandomEditsAndScrollsPaintAsAFullWalk) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 300, 160);
  std::mt19937 random(24);
  const char16_t* words[] = {u"alpha ", u"beta ", u"gamma ", u"delta ", u"epsilon ", u"zeta "};
  for (int p = 0; p < 60; ++p) {
    for (int w = 0; w < 8; ++w) ed.AddText(words[random() % 6]);
    ed.AddLineBreak();
  }
  ed.RefreshAll();
  plat::TBitmap picture(30, 24);
  picture.Clear(0xFF208040);
  for (int step = 0; step < 400; ++step) {
    ed.SetCaret(static_cast<int32_t>(random() % static_cast<uint32_t>(std::max<size_t>(1, ed.PlainText().size()))));
    switch (random() % 9) {
      case 0: ed.InsertChar(u'x'); break;
      case 1: ed.InsertChar(u' '); break;
      case 2: ed.BreakParagraph(); break;
      case 3: ed.BackspaceChar(); break;
      case 4:
        ed.SelectText(ed.SelStart(), 7);
        ed.SetSelectionBold(true);
        break;
      case 5:
        ed.SelectText(ed.SelStart(), 5);
        ed.SetSelectionAttribute(random() % 2 ? TAlignment::taCenter : TAlignment::taRightJustify);
        break;
      case 6: ed.SetSelectionBullets(TBulletType::btNumber); break;
      case 7: ed.InsertImage(picture, 0, 0); break;
      default: random() % 2 ? ed.Undo() : ed.Redo(); break;
    }
    // Edits that replace a selection may leave the document shorter than
    // the view, which is then drawn from its start: paragraphs at its end
    // keep it long enough to scroll.
    while (ed.ContentHeight() < 3 * 160) {
      for (int w = 0; w < 8; ++w) ed.AddText(words[w % 6]);
      ed.AddLineBreak();
    }
    const float range = ed.Scroller().VerticalScrollBar()->Max;
    ed.Scroller().SetTopLeft({0, static_cast<int32_t>(random() % static_cast<uint32_t>(std::max(1.0f, range)))});
    ExpectSamePaint(ed, "step " + std::to_string(step));
    if (HasFailure()) return;
  }
  // Most paints start below the first line through the index, and most
  // layout passes start at the changed paragraph (each checked against a
  // pass over every line).
  EXPECT_GT(indexedPaints, 300);
  EXPECT_GT(ed.IncrementalPasses(), 400);
}

// Clicks across wrapped lines and paragraph ends at the top, the middle
// and the end of a long document put the caret where a walk from the first
// element puts it.
TEST_F(LineIndex, ClicksPlaceTheCaretAsAWalkFromTheFirstElement) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 300, 160);
  std::mt19937 random(114);
  const char16_t* words[] = {u"alpha ", u"beta ", u"gamma ", u"delta ", u"epsilon ", u"zeta "};
  plat::TBitmap picture(30, 24);
  picture.Clear(0xFF208040);
  for (int p = 0; p < 400; ++p) {
    // Runs of one to eight words, so that lines break inside runs too.
    const int runs = 1 + static_cast<int>(random() % 4);
    for (int r = 0; r < runs; ++r) {
      UString text;
      for (int w = 1 + static_cast<int>(random() % 8); w > 0; --w) text += words[random() % 6];
      TFont font = ed.Font;
      if (random() % 4 == 0) font.Style = TFontStyles::fsBold;
      ed.AddText(text, font);
    }
    ed.AddLineBreak();
    // A picture in a paragraph of its own (one at the end of a full line
    // would widen the layout past the control).
    if (p % 40 == 7) {
      ed.AddImage(picture, 0, 0);
      ed.AddLineBreak();
    }
  }
  ed.RefreshAll();
  ed.SetCaret(static_cast<int32_t>(ed.PlainText().size() / 2));
  ed.SetSelectionBullets(TBulletType::btNumber);
  ed.RefreshAll();
  ASSERT_NE(ed.CurrentLines(), nullptr);

  struct Click {
    int32_t element, charIndex;
    bool eol, selected;
    bool operator==(const Click&) const = default;
  };
  auto click = [&](int32_t x, int32_t y, bool index) {
    TDvxRichEditor::UseLineIndex = index;
    Click c{};
    ed.XYToCaret(x, y, true, c.selected);
    ed.XYToCaret(x, y, false, c.selected);
    c.element = ed.IndexOfElement(ed.Caret.Element);
    c.charIndex = ed.Caret.CharIndex;
    c.eol = ed.Caret.EOL;
    TDvxRichEditor::UseLineIndex = true;
    return c;
  };
  const int32_t range = static_cast<int32_t>(ed.Scroller().VerticalScrollBar()->Max);
  const int32_t height = static_cast<int32_t>(ed.Scroller().GetClientHeight());
  int clicks = 0, wrapped = 0, below = 0;
  for (const int32_t scroll : {0, range / 2, std::max(0, range - height)}) {
    ed.Scroller().SetTopLeft({0, scroll});
    ed.PaintImage();  // the visible lines' positions, as a paint leaves them
    const auto lines = *ed.CurrentLines();
    for (const auto& line : lines) {
      const int32_t top = ed.TopOf(line) - scroll;
      if (top < 0 || top + line.line.Height > height) continue;
      if (line.words > 0) ++wrapped;
      // Left edge, inside the text, near the end of most lines, and past
      // the end of the line (a paragraph end); on the top row of the line,
      // its middle and its last row.
      for (const int32_t x : {0, 9, 44, 123, 210, 299})
        for (const int32_t y : {top + 1, top + line.line.Height / 2, top + line.line.Height - 1}) {
          const Click walked = click(x, y, false);
          const Click indexed = click(x, y, true);
          ASSERT_EQ(indexed, walked) << "click at " << x << "," << y << " scrolled to " << scroll;
          ++clicks;
          if (walked.element > 0 && line.index > 0) ++below;
        }
    }
  }
  EXPECT_GT(clicks, 200);
  EXPECT_GT(wrapped, 5);
  EXPECT_GT(below, clicks / 2);
}

}  // namespace
}  // namespace richedit::test
