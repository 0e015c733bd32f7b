// The caret keys on a document several views long, through the widget:
// they walk only the lines they read and the caret's, and must land where
// a walk over the whole document puts the caret (the line index off), key
// for key, with edits between them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <random>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/RichEditorWidget.h"
#include "richedit/EditorTestSupport.h"  // IWYU pragma: keep

namespace richedit::test {
namespace {

// Paragraphs of runs wrapping over several lines, in two widths of font;
// some centred or right-aligned, a bullet list now and then, tabs, and
// pictures taller than a line.
void FillLongDocument(TDvxRichEditor& ed) {
  static const char16_t* words[] = {u"caret", u"line", u"wraps", u"a", u"long", u"paragraph", u"of", u"words"};
  std::mt19937 random(11);
  TDvxRichEditorBase list;
  for (const char16_t* item : {u"first item ", u"a second item long enough to wrap at the width of the view "}) {
    list.AddText(item);
    list.AddLineBreak();
  }
  list.SelectAll();
  list.SetSelectionBullets(TBulletType::btCircle);
  plat::TBitmap picture(60, 45);
  picture.Clear(0xFF3060A0);
  ed.BeginUpdate();
  for (int p = 0; p < 70; ++p) {
    if (p % 11 == 5)
      for (const auto& e : list.Elements()) ed.AppendElement(e->Copy());
    if (p % 17 == 9) {
      ed.AddImage(picture, 0, 0);
      ed.AddLineBreak();
    }
    const TAlignment alignment = p % 7 == 3   ? TAlignment::taCenter
                                 : p % 7 == 5 ? TAlignment::taRightJustify
                                              : TAlignment::taLeftJustify;
    const int runs = 1 + static_cast<int>(random() % 4);
    for (int r = 0; r < runs; ++r) {
      UString text;
      const int count = 3 + static_cast<int>(random() % 40);
      for (int k = 0; k < count; ++k) {
        text += words[random() % std::size(words)];
        text += u' ';
      }
      TFont font = ed.Font;
      if (random() % 3 == 0) font.Family = u"Wide";
      TREElement* e = ed.AddText(text, font);
      e->Alignment = alignment;
      if (p % 13 == 4 && r == 0) ed.AppendElement(std::make_unique<TTabElement>())->Alignment = alignment;
    }
    ed.AddLineBreak();
  }
  ed.EndUpdate();
}

struct TKey {
  Qt::Key key;
  Qt::KeyboardModifiers mods;
};

class CaretKeys : public ::testing::Test {
 protected:
  CaretKeys() : walked(nullptr, &measurer), whole(nullptr, &measurer) {
    for (TRichEditorWidget* w : {&walked, &whole}) {
      w->resize(400, 300);
      w->show();
      // Both draw the caret, whichever has the focus.
      w->Editor().AlwaysFocus = true;
      FillLongDocument(w->Editor());
      w->Editor().SetCaret(0);
      w->Editor().CaretToSelection();
    }
  }
  ~CaretKeys() override { TDvxRichEditor::UseLineIndex = true; }

  // The key on both: the one under test with the line index, the other
  // walking the whole document at every caret key.
  void Key(TKey k) {
    TDvxRichEditor::UseLineIndex = true;
    QTest::keyClick(&walked, k.key, k.mods);
    TDvxRichEditor::UseLineIndex = false;
    QTest::keyClick(&whole, k.key, k.mods);
    TDvxRichEditor::UseLineIndex = true;
  }
  // A paint of both, as the window gives it (from the first line in view).
  void Paint() {
    for (TRichEditorWidget* w : {&walked, &whole}) {
      plat::TBitmap b(400, 300);
      plat::TCanvas canvas(b, &measurer);
      w->Editor().Paint(canvas);
    }
  }
  // Where the caret and the selection stand, by element index, and the
  // caret's point, line height and the scroll position.
  static std::vector<int32_t> State(TRichEditorWidget& w) {
    TDvxRichEditor& ed = w.Editor();
    const TSelection& s = ed.Selection;
    const plat::TPoint scroll = ed.Scroller().TopLeft();
    return {ed.IndexOfElement(ed.Caret.Element), ed.Caret.CharIndex, ed.Caret.EOL ? 1 : 0,
            ed.Caret.XY.X, ed.Caret.XY.Y, ed.Caret.LH,
            ed.IndexOfElement(s.FromElement), s.FromChar, ed.IndexOfElement(s.ToElement), s.ToChar,
            scroll.X, scroll.Y, ed.ElementCount()};
  }

  FakeMeasurer measurer;
  TRichEditorWidget walked, whole;
};

TEST_F(CaretKeys, LandWhereAWalkOverTheWholeDocumentPutsThem) {
  const TKey keys[] = {
      {Qt::Key_Down, Qt::NoModifier},      {Qt::Key_Up, Qt::NoModifier},
      {Qt::Key_PageDown, Qt::NoModifier},  {Qt::Key_PageUp, Qt::NoModifier},
      {Qt::Key_Home, Qt::NoModifier},      {Qt::Key_End, Qt::NoModifier},
      {Qt::Key_Left, Qt::NoModifier},      {Qt::Key_Right, Qt::NoModifier},
      {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier},
      {Qt::Key_Down, Qt::ShiftModifier},   {Qt::Key_End, Qt::ShiftModifier},
      {Qt::Key_PageDown, Qt::ShiftModifier},
  };
  ASSERT_EQ(State(walked), State(whole));
  std::mt19937 random(5);
  int moved = 0, scrolled = 0;
  for (int step = 0; step < 700; ++step) {
    const uint32_t r = random() % 100;
    TKey k = keys[random() % std::size(keys)];
    // Mostly downwards, so that the walk goes through the document; now
    // and then an edit, or the other end of it.
    if (r < 25) k = {Qt::Key_Down, Qt::NoModifier};
    if (r == 25) k = {Qt::Key_End, Qt::ControlModifier};
    if (r == 26) k = {Qt::Key_Home, Qt::ControlModifier};
    if (r >= 27 && r < 31) k = {Qt::Key_X, Qt::NoModifier};
    if (r == 31) k = {Qt::Key_Return, Qt::NoModifier};
    if (r == 32) k = {Qt::Key_Backspace, Qt::NoModifier};
    const std::vector<int32_t> before = State(walked);
    Key(k);
    const std::vector<int32_t> after = State(walked);
    ASSERT_EQ(after, State(whole)) << "step " << step << ", key " << k.key << " with " << k.mods.toInt();
    moved += after[0] != before[0] || after[1] != before[1];
    scrolled += after[11] != before[11];
    if (random() % 4 == 0) Paint();
  }
  // The walk went about the document, not only on its first view.
  EXPECT_GT(moved, 300);
  EXPECT_GT(scrolled, 50);
  EXPECT_EQ(walked.Editor().PlainText(), whole.Editor().PlainText());
}

TEST_F(CaretKeys, ArrowDownOutOfTheViewScrollsAndRepaintsTheCaretsLine) {
  TDvxRichEditor& ed = walked.Editor();
  Paint();
  QApplication::processEvents();
  // Down to the last line of the view and one more: the view scrolls, and
  // the caret stands on the line below the one it left. (Down from the
  // top of a picture's line stays on it, the caret's line height being a
  // text line's: Right goes past it.)
  int32_t lastY = ed.Caret.XY.Y;
  for (int k = 0; k < 60 && ed.Scroller().TopLeft().Y == 0; ++k) {
    lastY = ed.Caret.XY.Y;
    Key({Qt::Key_Down, Qt::NoModifier});
    if (ed.Caret.XY.Y == lastY) Key({Qt::Key_Right, Qt::NoModifier});
    ASSERT_EQ(State(walked), State(whole)) << k;
  }
  ASSERT_GT(ed.Scroller().TopLeft().Y, 0);
  EXPECT_GT(ed.Caret.XY.Y, lastY);
  // The widget is asked for a paint, and that paint puts the caret on the
  // line the key gave it.
  int paints = 0;
  class Counter : public QObject {
   public:
    explicit Counter(int& n) : n_(n) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++n_;
      return false;
    }
    int& n_;
  } counter(paints);
  walked.viewport()->installEventFilter(&counter);
  const plat::TPoint caret = ed.Caret.XY;
  Key({Qt::Key_Down, Qt::NoModifier});
  const plat::TPoint moved = ed.Caret.XY;
  EXPECT_GT(moved.Y, caret.Y);
  QApplication::processEvents();
  walked.viewport()->removeEventFilter(&counter);
  EXPECT_GE(paints, 1);
  EXPECT_EQ(ed.Caret.XY, moved);
}

}  // namespace
}  // namespace richedit::test
