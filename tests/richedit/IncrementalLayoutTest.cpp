// Laying out from the changed paragraph gives what a pass over every line
// gives: random edits on a long document, each pass checked against a full
// one, and the visible area painted the same.
#include <gtest/gtest.h>

#include <random>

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

TEST_F(IncrementalLayout, RandomEditsOnALongDocumentMatchAFullLayout) {
  FakeMeasurer measurer;
  ViewEditor ed(&measurer, 400, 300);
  std::mt19937 random(49);
  FillPages(ed, 300, random);
  ed.RefreshAll();
  ed.SetCaret(TCaretPos::cpEndDoc);
  plat::TBitmap picture(40, 30);
  picture.Clear(0xFF804020);
  const int kSteps = std::getenv("DVX_LAYOUT_STEPS") ? std::atoi(std::getenv("DVX_LAYOUT_STEPS")) : 2000;
  const int32_t passesBefore = ed.IncrementalPasses();
  for (int step = 0; step < kSteps; ++step) {
    // Mostly near the end, where a writer types, and anywhere else.
    const int32_t length = static_cast<int32_t>(ed.PlainText().size());
    const int32_t at = random() % 4 ? length - static_cast<int32_t>(random() % 200) : static_cast<int32_t>(random() % std::max(1, length));
    if (random() % 3 == 0) {
      ed.SetCaret(std::clamp(at, 0, length));
      ed.CaretToSelection();
    }
    switch (random() % 12) {
      case 0:
      case 1: ed.InsertChar(static_cast<char16_t>(u'a' + random() % 26)); break;
      case 2: ed.InsertChar(u' '); break;
      case 3: ed.BreakParagraph(); break;
      case 4: ed.BackspaceChar(); break;
      case 5: ed.InsertMultiLineText(u"pasted run\r\nand a second paragraph "); break;
      case 6: ed.InsertImage(picture, 0, 0); break;
      case 7: ed.SetSelectionBullets(TBulletType::btNumber); break;
      case 8:
        ed.SelectText(std::clamp(at, 0, length), 12);
        ed.SetSelectionFontSize(10 + static_cast<int32_t>(random() % 12));
        ed.CaretToSelection();
        break;
      case 9:
        ed.SelectText(std::clamp(at, 0, length), 6);
        ed.SetSelectionBold(!ed.IsSelectionBold());
        ed.CaretToSelection();
        break;
      case 10: ed.Undo(); break;
      default: ed.Redo(); break;
    }
    if (step % 20 == 0) {
      // The visible area, painted after an incremental pass and after a full one.
      ed.ScrollToCaret();
      ed.UpdateScrollRange();
      const plat::TBitmap incremental = ed.PaintImage();
      TDvxRichEditor::UseIncrementalLayout = false;
      ed.UpdateScrollRange();
      const plat::TBitmap full = ed.PaintImage();
      TDvxRichEditor::UseIncrementalLayout = true;
      ASSERT_TRUE(incremental.Image() == full.Image()) << "step " << step;
    }
  }
  EXPECT_GT(ed.IncrementalPasses() - passesBefore, kSteps * 3 / 4);
  EXPECT_GT(ed.ElementCount(), 20000);
}

}  // namespace
}  // namespace richedit::test
