// Several undos in a row, then as many redos, by Ctrl+Z and Ctrl+Y in the
// editor window: every redo brings back the step its undo took away, in
// order, and only a new edit drops the steps still to redo. The same with
// undo steps that share unchanged elements and with whole copies.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "richedit/DvxRichEditor.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorWidget.h"

namespace richedit::test {
namespace undo_redo_steps {

// The document alone, compared by its native stream; the text names it in
// failures.
struct TDocument {
  std::string stream, text;
  bool operator==(const TDocument& o) const { return stream == o.stream; }
};

class Steps {
 public:
  explicit Steps(bool share)
      : was_(std::exchange(TDvxRichEditorBase::ShareUndoCopies, share)),
        widget(nullptr, &measurer),
        ed(widget.Editor()) {
    widget.resize(420, 300);
    widget.show();
    widget.setFocus();
  }
  ~Steps() { TDvxRichEditorBase::ShareUndoCopies = was_; }

  TDocument Document() { return {DocumentStream(ed), plat::ToUtf8(ed.PlainText())}; }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&widget, key, mods); }
  void Type(const char* text) { QTest::keyClicks(&widget, text); }

  // Four undo steps of different kinds, each parted from the one before by
  // a caret move; the documents before and after each.
  std::vector<TDocument> Make() {
    std::vector<TDocument> made{Document()};
    Type("alpha");
    made.push_back(Document());
    Key(Qt::Key_Home);
    Key(Qt::Key_End);
    Type(" beta");
    Key(Qt::Key_Return);
    Type("gamma");
    made.push_back(Document());
    Key(Qt::Key_Home, Qt::ShiftModifier);
    Key(Qt::Key_B, Qt::ControlModifier);
    made.push_back(Document());
    Key(Qt::Key_Up);
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Delete);
    made.push_back(Document());
    return made;
  }

 private:
  bool was_;

 public:
  FakeMeasurer measurer;
  TRichEditorWidget widget;
  TDvxRichEditor& ed;
};

void ExpectDocument(Steps& s, const TDocument& want, const std::string& what) {
  const TDocument now = s.Document();
  EXPECT_TRUE(now == want) << what << ": \"" << now.text << "\", expected \"" << want.text << "\"";
}

// The documents the editor shows while one key is pressed again and again,
// from the one it shows now; a press that changes nothing adds none.
std::vector<TDocument> Walk(Steps& s, Qt::Key key, int presses) {
  std::vector<TDocument> shown{s.Document()};
  for (int i = 0; i < presses; ++i) {
    s.Key(key, Qt::ControlModifier);
    TDocument now = s.Document();
    if (!(now == shown.back())) shown.push_back(std::move(now));
  }
  return shown;
}

void ExpectWalk(const std::vector<TDocument>& shown, const std::vector<TDocument>& want, const std::string& what) {
  std::string got, expected;
  for (const TDocument& d : shown) got += " \"" + d.text + "\"";
  for (const TDocument& d : want) expected += " \"" + d.text + "\"";
  EXPECT_TRUE(shown == want) << what << ":" << got << "; expected" << expected;
}

class UndoRedoSteps : public ::testing::TestWithParam<bool> {};

TEST_P(UndoRedoSteps, EachRedoBringsBackTheStepItsUndoTook) {
  Steps s(GetParam());
  const std::vector<TDocument> made = s.Make();
  ASSERT_EQ(made.size(), 5u);
  for (size_t i = 1; i < made.size(); ++i) ASSERT_FALSE(made[i] == made[i - 1]) << "step " << i;
  const size_t last = made.size() - 1;
  for (size_t i = 1; i <= last; ++i) {
    s.Key(Qt::Key_Z, Qt::ControlModifier);
    ExpectDocument(s, made[last - i], "undo " + std::to_string(i));
    EXPECT_TRUE(s.ed.CanRedo()) << "undo " << i;
  }
  EXPECT_FALSE(s.ed.CanUndo());
  // One more undo has nothing to take back.
  s.Key(Qt::Key_Z, Qt::ControlModifier);
  ExpectDocument(s, made[0], "undo past the first step");
  for (size_t i = 1; i <= last; ++i) {
    ASSERT_TRUE(s.ed.CanRedo()) << "redo " << i;
    s.Key(Qt::Key_Y, Qt::ControlModifier);
    ExpectDocument(s, made[i], "redo " + std::to_string(i));
  }
  EXPECT_FALSE(s.ed.CanRedo());
  s.Key(Qt::Key_Y, Qt::ControlModifier);
  ExpectDocument(s, made[last], "redo past the last step");
}

TEST_P(UndoRedoSteps, UndosAfterAPartialRedoLoseNoStep) {
  Steps s(GetParam());
  const std::vector<TDocument> made = s.Make();
  for (int i = 0; i < 3; ++i) s.Key(Qt::Key_Z, Qt::ControlModifier);
  ExpectDocument(s, made[1], "three undos");
  s.Key(Qt::Key_Y, Qt::ControlModifier);
  ExpectDocument(s, made[2], "one redo");
  ExpectWalk(Walk(s, Qt::Key_Z, 6), {made[2], made[1], made[0]}, "undo to the start");
  ExpectWalk(Walk(s, Qt::Key_Y, 6), made, "redo to the end");
}

TEST_P(UndoRedoSteps, ANewEditAfterUndosDropsWhatWasLeftToRedo) {
  // After one undo the caret stands in the text, after two a selection
  // stands there and the new letter replaces it.
  for (const size_t undos : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(undos) + " undos");
    Steps s(GetParam());
    const std::vector<TDocument> made = s.Make();
    for (size_t i = 0; i < undos; ++i) s.Key(Qt::Key_Z, Qt::ControlModifier);
    const size_t at = made.size() - 1 - undos;
    ExpectDocument(s, made[at], "undos");
    ASSERT_TRUE(s.ed.CanRedo());
    // Typed where the undo left the caret, with no move in between.
    s.Type("X");
    const TDocument edited = s.Document();
    EXPECT_NE(edited.text.find('X'), std::string::npos) << edited.text;
    EXPECT_FALSE(s.ed.CanRedo());
    s.Key(Qt::Key_Y, Qt::ControlModifier);
    ExpectDocument(s, edited, "redo after the new edit");
    // The new edit is a step of its own on top of the ones before it; the
    // steps that were left to redo are gone.
    s.Key(Qt::Key_Z, Qt::ControlModifier);
    ExpectDocument(s, made[at], "undo of the new edit");
    std::vector<TDocument> back{edited};
    for (size_t i = at + 1; i-- > 0;) back.push_back(made[i]);
    std::vector<TDocument> undone = Walk(s, Qt::Key_Z, 8);
    undone.insert(undone.begin(), edited);
    ExpectWalk(undone, back, "undo to the start");
    const std::vector<TDocument> forward(back.rbegin(), back.rend());
    ExpectWalk(Walk(s, Qt::Key_Y, 8), forward, "redo to the end");
  }
}

INSTANTIATE_TEST_SUITE_P(BothUndoModes, UndoRedoSteps, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? std::string("SharedCopies") : std::string("WholeCopies");
                         });

}  // namespace undo_redo_steps
}  // namespace richedit::test
