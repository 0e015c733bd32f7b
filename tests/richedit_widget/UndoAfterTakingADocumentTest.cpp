// Keys typed in the editor window after it takes another document as the
// Documents tab takes one (a cleared editor, an empty undo list, the
// document read into a scratch editor streamed in, a copy kept for the
// next step), and the edit bar's Undo button: it is enabled exactly when
// Undo changes the document.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>

#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/DvxRichEditorToolBar.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorIO.h"
#include "richedit/RichEditorWidget.h"

namespace richedit::test {
namespace {

const std::string kImport = std::string(DVX_TEST_DATA_DIR) + "/richedit/import/";

struct Window {
  Window() : widget(nullptr, &measurer), ed(widget.Editor()) {
    widget.resize(420, 300);
    widget.show();
    widget.setFocus();
    bar.SetRichEditor(&ed);
  }
  ~Window() { bar.SetRichEditor(nullptr); }

  // As the Documents tab takes a document its reader filled.
  void Take(const std::string& rtf) {
    TDvxRichEditorBase scratch;
    TDvxRichEditorRTFIO reader;
    reader.SetRichEditor(&scratch);
    reader.Load(kImport + rtf);
    plat::TMemoryStream stream;
    scratch.SaveToStream(stream);
    stream.SetPosition(0);
    ed.Clear();
    ed.ResetUndoRedo();
    ed.LoadFromStream(stream);
    ed.KeepBaseStep();
  }
  std::string Text() { return plat::ToUtf8(ed.PlainText()); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&widget, key, mods); }

  FakeMeasurer measurer;
  TRichEditorWidget widget;
  TDvxRichEditor& ed;
  TDvxRichEditorEditToolBar bar;
};

TEST(UndoAfterTakingADocument, TheUndoButtonIsOnExactlyWhileUndoChangesTheDocument) {
  struct Case {
    const char* name;
    // After lists.rtf is taken; names the text of the document taken last.
    std::function<void(Window&, std::string& taken)> edit;
  } cases[] = {
      {"keys after another document is taken",
       [](Window& w, std::string& taken) {
         QTest::keyClicks(&w.widget, "x");
         w.Take("table.rtf");
         taken = w.Text();
         EXPECT_FALSE(w.bar.UndoButton()->isEnabled()) << "a document just taken";
         QTest::keyClicks(&w.widget, "y");
         EXPECT_EQ(w.ed.UndoCount(), 1) << "the step of the first key";
       }},
      {"Enter after End on a typed line",
       [](Window& w, std::string&) {
         QTest::keyClicks(&w.widget, "ab");
         w.Key(Qt::Key_End);
         w.Key(Qt::Key_Return);
       }},
      {"a word typed, undone and typed again",
       [](Window& w, std::string&) {
         QTest::keyClicks(&w.widget, "one ");
         w.Key(Qt::Key_Z, Qt::ControlModifier);
         QTest::keyClicks(&w.widget, "two");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    w.Take("lists.rtf");
    std::string taken = w.Text();
    c.edit(w, taken);
    QAction* undo = w.bar.UndoButton();
    ASSERT_TRUE(undo->isEnabled());
    // Undo by the button and by the key in turn, until the button goes off:
    // every press changes the document.
    for (int press = 0; press < 8 && undo->isEnabled(); ++press) {
      const std::string before = w.Text();
      if (press % 2 == 0) undo->trigger();
      else w.Key(Qt::Key_Z, Qt::ControlModifier);
      EXPECT_NE(w.Text(), before) << "press " << press << " changed nothing";
    }
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(w.Text(), taken);
    // With the button off, the key changes nothing either.
    w.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.Text(), taken);
    EXPECT_FALSE(undo->isEnabled());
  }
}

}  // namespace
}  // namespace richedit::test
