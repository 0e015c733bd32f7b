// Undo and redo on the editor widget while the format and edit tool bars
// are linked: the bars refresh on every selection change, also the one a
// restore makes, so nothing they ask about may be an element already freed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorWidget.h"

namespace richedit::test {
namespace {

// The document as the snapshot comparison sees it: each element's kind,
// font style, indent and alignment, with neighbouring runs of the same
// formatting taken as one (formatting a selection cuts runs at its ends).
std::vector<std::string> Document(const TDvxRichEditorBase& ed) {
  std::vector<std::string> out;
  bool lastWasRun = false;
  std::string lastFormat;
  for (const auto& e : ed.Elements()) {
    std::string format;
    if (HasStyle(e->Font.Style, TFontStyles::fsBold)) format += " bold";
    if (e->Indent) format += " indent " + std::to_string(e->Indent);
    if (e->Alignment != TAlignment::taLeftJustify) format += " aligned";
    const bool run = Is<TTextElement>(e.get());
    if (run && lastWasRun && format == lastFormat) {
      out.back().insert(out.back().size() - format.size(), plat::ToUtf8(e->Text));
    } else {
      out.push_back(Describe(e.get()) + format);
    }
    lastWasRun = run;
    lastFormat = format;
  }
  return out;
}

// The caret as a character offset over the document (line breaks count 2),
// or -1 without a caret element.
int32_t CaretOffset(const TDvxRichEditorBase& ed) {
  if (!ed.Caret.Element) return -1;
  int32_t offset = 0;
  for (const auto& e : ed.Elements()) {
    if (e.get() == ed.Caret.Element) return offset + (Is<TTextElement>(e.get()) ? ed.Caret.CharIndex : 0);
    if (Is<TTextElement>(e.get())) offset += e->TextLength();
    else if (Is<TLineBreakElement>(e.get())) offset += 2;
  }
  return -2;
}

// An editor widget with both bars linked, as the documents tab has them.
struct Rig {
  Rig() : widget(nullptr, &measurer), ed(widget.Editor()) {
    widget.resize(400, 300);
    widget.show();
    widget.setFocus();
    format.SetRichEditor(&ed);
    edit.SetRichEditor(&ed);
  }
  ~Rig() {
    format.SetRichEditor(nullptr);
    edit.SetRichEditor(nullptr);
  }

  // The bars show what the editor answers for the caret it has now.
  void ExpectBarsFollowTheCaret(const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(format.Bold()->isChecked(), ed.IsSelectionBold());
    EXPECT_EQ(format.Italic()->isChecked(), ed.IsSelectionItalic());
    EXPECT_EQ(format.AlignLeftButton()->isChecked(), ed.IsSelectionLeft());
    EXPECT_EQ(format.TextColorPicker()->Color(), ed.GetSelectionTextColor());
    EXPECT_EQ(format.FontSizePicker()->currentText().toInt(), ed.GetSelectionFontSize());
    EXPECT_EQ(format.Unindent()->isEnabled(), ed.CanUnindent());
    EXPECT_EQ(edit.UndoButton()->isEnabled(), ed.CanUndo());
    EXPECT_EQ(edit.RedoButton()->isEnabled(), ed.CanRedo());
  }

  FakeMeasurer measurer;
  TRichEditorWidget widget;
  TDvxRichEditor& ed;
  TDvxRichEditorFormatToolBar format;
  TDvxRichEditorEditToolBar edit;
};

TEST(UndoWithToolBars, UndoByKeyOrButtonThenRedoRestoreTheSnapshots) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> setUp;  // the document before the edit
    std::function<void(Rig&)> edit;
    bool boldAfter;  // the bold button once the edit is redone
    // Whether the edit took its snapshot with the caret where the user left
    // it (formatting a selection first cuts the runs at its ends).
    bool caretAsLeft;
  };
  const Case cases[] = {
      {"typed text", [](Rig&) {}, [](Rig& t) { QTest::keyClicks(&t.widget, "typed text "); }, false, true},
      {"bold",
       [](Rig& t) {
         t.ed.AddText(u"plain words");
         t.ed.SetCaret(8);
         t.ed.SetSelStart(6);
         t.ed.SetSelLength(5);
       },
       [](Rig& t) { t.format.Bold()->trigger(); }, true, false},
      {"bullet list",
       [](Rig& t) {
         t.ed.AddText(u"first item");
         t.ed.SetCaret(3);
       },
       [](Rig& t) { t.format.BulletPicker()->click(); }, false, true},
  };
  enum class UndoBy { key, button };
  for (const Case& c : cases) {
    for (UndoBy by : {UndoBy::key, UndoBy::button}) {
      SCOPED_TRACE(std::string(c.name) + (by == UndoBy::key ? ", Ctrl+Z" : ", Undo button"));
      Rig t;
      c.setUp(t);
      const std::vector<std::string> before = Document(t.ed);
      const int32_t caretBefore = CaretOffset(t.ed);
      c.edit(t);
      const std::vector<std::string> after = Document(t.ed);
      ASSERT_NE(after, before);
      ASSERT_TRUE(t.edit.UndoButton()->isEnabled());

      if (by == UndoBy::key) QTest::keyClick(&t.widget, Qt::Key_Z, Qt::ControlModifier);
      else t.edit.UndoButton()->trigger();
      EXPECT_EQ(Document(t.ed), before);
      // The caret stands on a live element: a copy made by the restore.
      if (t.ed.Caret.Element) {
        EXPECT_GE(t.ed.IndexOfElement(t.ed.Caret.Element), 0);
      }
      if (c.caretAsLeft) {
        EXPECT_EQ(CaretOffset(t.ed), caretBefore);
      }
      EXPECT_FALSE(t.format.Bold()->isChecked());
      t.ExpectBarsFollowTheCaret("after undo");
      ASSERT_TRUE(t.edit.RedoButton()->isEnabled());

      t.edit.RedoButton()->trigger();
      EXPECT_EQ(Document(t.ed), after);
      EXPECT_EQ(t.format.Bold()->isChecked(), c.boldAfter);
      t.ExpectBarsFollowTheCaret("after redo");

      // The restored document takes more typing.
      QTest::keyClicks(&t.widget, "x");
      EXPECT_NE(plat::ToUtf8(t.ed.PlainText()).find('x'), std::string::npos);
    }
  }
}

// Redo with the bars linked, also by key, and an undo that goes back past
// the first snapshot to an empty document.
TEST(UndoWithToolBars, RedoByKeyAndUndoToAnEmptyDocument) {
  Rig t;
  TRichEditorWidget& widget = t.widget;
  TDvxRichEditor& ed = t.ed;
  QTest::keyClicks(&widget, "ab");
  QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(ed.IsEmpty());
  EXPECT_EQ(ed.Caret.Element, nullptr);
  t.ExpectBarsFollowTheCaret("empty");
  QTest::keyClick(&widget, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()), "ab");
  t.ExpectBarsFollowTheCaret("redone");
  QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(ed.IsEmpty());
}

}  // namespace
}  // namespace richedit::test
