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
Positions VisiblePositions(const TDvxRichEditorBase& ed, int32_t top, int32_t bottom) {
  Positions p;
  for (const auto& e : ed.Elements()) {
    if (e->XY.Y + e->LH < top || e->XY.Y > bottom) continue;
    p.xy.push_back(e->XY);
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

}  // namespace
}  // namespace richedit::test
