// Undo and redo of what a user does with the keyboard and the clipboard in
// the editor window: typing, Enter, Backspace, deleting a selection that
// runs over paragraphs, replacing one by typing, pasting text and RTF. Every
// state that undo and redo bring back is the document as it stood, element
// for element in the native stream, and the whole walk is the same whether
// the undo steps share the copies of unchanged elements or copy the whole
// document each time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Stream.h"
#include "richedit/DvxRichEditor.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorWidget.h"

namespace richedit::test {
namespace {

void OfferClipboard(const char* mime, const QByteArray& bytes) {
  auto* data = new QMimeData;
  data->setData(mime, bytes);
  QGuiApplication::clipboard()->setMimeData(data);
}

// The document alone, compared by its native stream; failures name the text.
struct TDocument {
  std::string stream, text;
  bool operator==(const TDocument& o) const { return stream == o.stream; }
};

TDocument DocumentOnly(TDvxRichEditor& ed) { return {DocumentStream(ed), plat::ToUtf8(ed.PlainText())}; }

// The native stream of the editor as it stands, caret and selection included.
std::string Everything(TDvxRichEditor& ed) {
  plat::TMemoryStream m;
  ed.SaveToStream(m);
  const plat::TBytes& b = m.Bytes();
  return {b.begin(), b.end()};
}

struct TWalk {
  std::vector<TDocument> forward;  // documents after each user step, the first before any
  std::vector<TDocument> undone;   // documents after each Ctrl+Z
  std::vector<TDocument> redone;   // documents after each Ctrl+Y
  std::vector<std::string> full;   // every state with caret, in order
  TDocument afterBranch;           // undo, a new edit, then undo past it
  TDocument undoOnce, redoOnce;    // Ctrl+Z and Ctrl+Y right after the last step
};

class UndoWalk {
 public:
  UndoWalk() : widget(nullptr, &measurer), ed(widget.Editor()) {
    widget.resize(420, 300);
    widget.show();
    QGuiApplication::clipboard()->clear();
  }

  // Paragraphs of runs in several formats, a bullet list, a picture and a tab.
  void Fill() {
    TFont bold = ed.Font;
    bold.Style = TFontStyles::fsBold;
    ed.AddText(u"First paragraph with ");
    ed.AddText(u"bold words", bold);
    ed.AddText(u" and plain ones.");
    ed.AddLineBreak();
    ed.AddText(u"Second paragraph, a little longer than the first one.");
    ed.AddTab();
    ed.AddText(u"after a tab");
    ed.AddLineBreak();
    for (const char16_t* item : {u"one item", u"another item", u"the last item"}) {
      ed.AddText(item);
      ed.AddLineBreak();
    }
    ed.SetSelStart(static_cast<int32_t>(ed.PlainText().find(u"one item")));
    ed.SetSelLength(30);
    ed.SetSelectionBullets(TBulletType::btNumber);
    plat::TBitmap picture(20, 10);
    picture.Clear(0xFF336699);
    ed.AddImage(picture, 0, 0);
    ed.AddLineBreak();
    ed.AddText(u"Fourth paragraph ", bold);
    ed.AddText(u"closes the document.");
    ed.AddLineBreak();
    ed.AddText(u"Last line.");
    ed.SetCaret(TCaretPos::cpBeginDoc);
    ed.CaretToSelection();
    ed.ResetUndoRedo();
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(&widget, key, mods);
    walk.full.push_back(Everything(ed));
  }
  void Type(const char* text) {
    QTest::keyClicks(&widget, text);
    walk.full.push_back(Everything(ed));
  }
  void Step() { walk.forward.push_back(DocumentOnly(ed)); }

  TWalk Run() {
    Fill();
    widget.setFocus();
    Step();
    // Typing in the second paragraph, after a caret move.
    Key(Qt::Key_Down);
    Key(Qt::Key_Right, Qt::NoModifier, 7);
    Type("typed ");
    Step();
    // Enter and more typing in the same run.
    Key(Qt::Key_Return);
    Type("split here ");
    Step();
    // Backspace over the start of a bold run, after a move.
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::NoModifier, 23);
    Key(Qt::Key_Backspace, Qt::NoModifier, 3);
    Step();
    // A selection over three paragraphs, deleted.
    Key(Qt::Key_Right, Qt::NoModifier, 4);
    Key(Qt::Key_Down, Qt::ShiftModifier, 3);
    Key(Qt::Key_Delete);
    Step();
    // Plain text pasted in the list.
    Key(Qt::Key_Down);
    OfferClipboard("text/plain", "PASTED one\nPASTED\ttwo\n");
    Key(Qt::Key_V, Qt::ControlModifier);
    Step();
    // RTF pasted at the end of the document.
    Key(Qt::Key_End, Qt::ControlModifier);
    OfferClipboard("text/rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\b RTF\\b0\\par pasted}");
    Key(Qt::Key_V, Qt::ControlModifier);
    Step();
    // A selection from the last line back over a paragraph, replaced by typing.
    Key(Qt::Key_Up, Qt::ShiftModifier, 2);
    Type("Z");
    Step();
    // Delete at the start of the document.
    Key(Qt::Key_Home, Qt::ControlModifier);
    Key(Qt::Key_Right, Qt::NoModifier, 5);
    Key(Qt::Key_Delete, Qt::NoModifier, 2);
    Step();
    Key(Qt::Key_Z, Qt::ControlModifier);
    walk.undoOnce = DocumentOnly(ed);
    Key(Qt::Key_Y, Qt::ControlModifier);
    walk.redoOnce = DocumentOnly(ed);

    for (size_t i = 0; i + 1 < walk.forward.size() + 4; ++i) {
      Key(Qt::Key_Z, Qt::ControlModifier);
      walk.undone.push_back(DocumentOnly(ed));
    }
    for (size_t i = 0; i + 1 < walk.forward.size() + 4; ++i) {
      Key(Qt::Key_Y, Qt::ControlModifier);
      walk.redone.push_back(DocumentOnly(ed));
    }
    // Back a few steps, a new edit there, and undo past it.
    Key(Qt::Key_Z, Qt::ControlModifier, 3);
    Key(Qt::Key_Home, Qt::ControlModifier);
    Type("new ");
    Key(Qt::Key_Z, Qt::ControlModifier, 2);
    walk.afterBranch = DocumentOnly(ed);
    return walk;
  }

  FakeMeasurer measurer;
  TRichEditorWidget widget;
  TDvxRichEditor& ed;
  TWalk walk;
};

TWalk WalkWith(bool share) {
  const bool was = TDvxRichEditorBase::ShareUndoCopies;
  TDvxRichEditorBase::ShareUndoCopies = share;
  UndoWalk w;
  TWalk walk = w.Run();
  TDvxRichEditorBase::ShareUndoCopies = was;
  return walk;
}

// Where a document stands among the states the user made, or -1.
int StepOf(const TWalk& walk, const TDocument& document) {
  for (size_t i = 0; i < walk.forward.size(); ++i)
    if (walk.forward[i] == document) return static_cast<int>(i);
  return -1;
}

TEST(UndoSharing, UndoAndRedoBringBackEachDocumentExactly) {
  const TWalk walk = WalkWith(true);
  ASSERT_EQ(walk.forward.size(), 9u);
  // Every step changed the document.
  for (size_t i = 1; i < walk.forward.size(); ++i)
    EXPECT_FALSE(walk.forward[i] == walk.forward[i - 1]) << "step " << i << " left " << walk.forward[i].text;
  EXPECT_TRUE(walk.undoOnce == walk.forward[7]) << walk.undoOnce.text;
  EXPECT_TRUE(walk.redoOnce == walk.forward[8]) << walk.redoOnce.text;
  // Undo walks back over the documents the user made, never to one that
  // was not, and ends at the first.
  int last = static_cast<int>(walk.forward.size()) - 1;
  for (size_t i = 0; i < walk.undone.size(); ++i) {
    const int at = StepOf(walk, walk.undone[i]);
    ASSERT_GE(at, 0) << "undo " << i + 1 << " made a document no step made: " << walk.undone[i].text;
    EXPECT_LE(at, last) << "undo " << i + 1;
    last = at;
  }
  EXPECT_TRUE(walk.undone.back() == walk.forward.front()) << walk.undone.back().text;
  // The deletion over paragraphs, each paste and the typing over a
  // selection are steps of their own: undo stops at the document before each.
  for (const size_t step : {3u, 4u, 5u, 6u, 7u}) {
    bool seen = false;
    for (const auto& d : walk.undone) seen = seen || d == walk.forward[step];
    EXPECT_TRUE(seen) << "undo never showed the document after step " << step;
  }
  // Redo walks forward again over documents the user made.
  last = 0;
  for (size_t i = 0; i < walk.redone.size(); ++i) {
    const int at = StepOf(walk, walk.redone[i]);
    ASSERT_GE(at, 0) << "redo " << i + 1 << " made a document no step made: " << walk.redone[i].text;
    EXPECT_GE(at, last) << "redo " << i + 1;
    last = at;
  }
  // Redo takes back the last undo that changed the document: after undoing
  // to the start, the typing and Enter of the first steps.
  EXPECT_TRUE(walk.redone.front() == walk.forward[2]) << walk.redone.front().text;
  EXPECT_GE(StepOf(walk, walk.afterBranch), 0) << walk.afterBranch.text;
}

TEST(UndoSharing, SharedStepsWalkAsWholeCopiesDo) {
  const TWalk shared = WalkWith(true);
  const TWalk copied = WalkWith(false);
  auto same = [](const std::vector<TDocument>& a, const std::vector<TDocument>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << what << " " << i << ": " << a[i].text;
  };
  same(shared.forward, copied.forward, "step");
  same(shared.undone, copied.undone, "undo");
  same(shared.redone, copied.redone, "redo");
  EXPECT_TRUE(shared.afterBranch == copied.afterBranch) << shared.afterBranch.text;
  EXPECT_TRUE(shared.undoOnce == copied.undoOnce && shared.redoOnce == copied.redoOnce);
  // Caret, selection and scroll position too, after every key.
  ASSERT_EQ(shared.full.size(), copied.full.size());
  for (size_t i = 0; i < shared.full.size(); ++i) EXPECT_TRUE(shared.full[i] == copied.full[i]) << "state " << i;
}

// A document of count short paragraphs, saved to m.
void SaveParagraphs(FakeMeasurer& measurer, int count, plat::TMemoryStream& m) {
  TDvxRichEditor source(&measurer);
  for (int i = 0; i < count; ++i) {
    source.AddText(u"Paragraph " + plat::IntToStr(i) + u" with some words in it.");
    source.AddLineBreak();
  }
  source.SaveToStream(m);
}

// Reads m into ed as a tab takes a loaded document (cleared, the undo list
// emptied, the stream read); returns the document read.
TDocument ReadAsATabDoes(TDvxRichEditor& ed, plat::TMemoryStream& m) {
  ed.Clear();
  ed.ResetUndoRedo();
  m.SetPosition(0);
  ed.LoadFromStream(m);
  ed.Modified = false;
  return DocumentOnly(ed);
}

// A document read from a stream with the undo list emptied (as a tab takes
// a loaded document) keeps no copy for the first step. Once the window is
// idle it keeps one (unless it is read-only): the list stays empty, nothing counts as changed, and
// the first key's step brings back the document as it was read.
TEST(UndoSharing, AnIdleWindowKeepsACopyForTheFirstStep) {
  FakeMeasurer measurer;
  TRichEditorWidget widget(nullptr, &measurer);
  widget.resize(420, 300);
  widget.show();
  TDvxRichEditor& ed = widget.Editor();
  plat::TMemoryStream m;
  SaveParagraphs(measurer, 40, m);
  const TDocument read = ReadAsATabDoes(ed, m);
  ASSERT_TRUE(ed.LacksBaseStep());
  // The window paints the document read, then is idle; a window that
  // cannot be edited keeps no copy.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  ed.SetReadOnly(true);
  widget.viewport()->update();
  QTest::qWait(20);
  EXPECT_TRUE(ed.LacksBaseStep());
  ed.SetReadOnly(false);
  widget.viewport()->update();
  // The copy is taken in slices over idle turns: a slow (sanitized or busy)
  // run needs more of them.
  for (int turns = 0; turns < 500 && ed.LacksBaseStep(); ++turns) QTest::qWait(20);
  EXPECT_FALSE(ed.LacksBaseStep());
  for (const auto& e : ed.Elements()) ASSERT_NE(e->UndoCopy(), nullptr);
  EXPECT_EQ(ed.UndoCount(), 0);
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_FALSE(ed.Modified);
  EXPECT_TRUE(DocumentOnly(ed) == read);
  widget.setFocus();
  QTest::keyClick(&widget, Qt::Key_Down);
  QTest::keyClicks(&widget, "xy");
  EXPECT_TRUE(ed.CanUndo());
  EXPECT_TRUE(ed.Modified);
  QTest::keyClick(&widget, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(DocumentOnly(ed) == read) << DocumentOnly(ed).text;
}

// The idle window takes that copy in slices. An edit made while it is half
// taken, a change made without a step, and caret moves between the slices
// all leave Undo bringing back the document as it stood before the edit.
TEST(UndoSharing, AnEditBetweenTheSlicesOfTheIdleCopyUndoes) {
  FakeMeasurer measurer;
  TRichEditorWidget widget(nullptr, &measurer);
  widget.resize(420, 300);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  widget.setFocus();
  TDvxRichEditor& ed = widget.Editor();
  plat::TMemoryStream m;
  // Long enough that a key at its end notes no change near its start.
  SaveParagraphs(measurer, 300, m);
  struct TCase {
    const char* name;
    std::function<void()> edit;
    // Whether the edit takes a step (else it changes the document with none
    // and the copy, finished after it, stands for the changed document).
    bool takesStep;
  };
  const std::vector<TCase> cases = {
      {"typing", [&] { QTest::keyClicks(&widget, "xy"); }, true},
      {"Enter", [&] { QTest::keyClick(&widget, Qt::Key_Return); }, true},
      {"Delete", [&] { QTest::keyClick(&widget, Qt::Key_Delete); }, true},
      {"Backspace at a paragraph's start",
       [&] {
         QTest::keyClick(&widget, Qt::Key_Home);
         QTest::keyClick(&widget, Qt::Key_Backspace);
       },
       true},
      {"bold on the selection",
       [&] {
         QTest::keyClick(&widget, Qt::Key_Right, Qt::ShiftModifier);
         ed.SetSelectionBold(true);
       },
       true},
      {"caret moves only", [&] { QTest::keyClick(&widget, Qt::Key_Down); }, false},
      {"text added at the end with no step", [&] { ed.AddText(u"added"); }, false},
      {"text put in at the start with no step", [&] { ed.InsertText(0, u"front "); }, false},
      {"bold at the start, then the undo list emptied",
       [&] {
         ed.SelectAll();
         ed.SetSelectionBold(true);
         ed.ResetUndoRedo();
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TDocument read = ReadAsATabDoes(ed, m);
    ASSERT_TRUE(ed.LacksBaseStep());
    // Half of the copy: with no time to spend, each slice copies a few
    // elements and stops.
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(ed.KeepBaseStepFor(0));
    QTest::keyClick(&widget, Qt::Key_Down);
    QTest::keyClick(&widget, Qt::Key_Down);
    ASSERT_FALSE(ed.KeepBaseStepFor(0));
    c.edit();
    const TDocument before = c.takesStep ? TDocument{} : DocumentOnly(ed);
    // The rest of the slices, as the idle window takes them.
    int slices = 0;
    while (!ed.KeepBaseStepFor(0)) ASSERT_LT(++slices, 10000);
    EXPECT_FALSE(ed.LacksBaseStep());
    if (c.takesStep) {
      ASSERT_TRUE(ed.CanUndo());
      const TDocument edited = DocumentOnly(ed);
      ed.Undo();
      EXPECT_TRUE(DocumentOnly(ed) == read) << DocumentOnly(ed).text;
      ed.Redo();
      EXPECT_TRUE(DocumentOnly(ed) == edited) << DocumentOnly(ed).text;
    } else {
      // The copy stands for the document as it is now: a key and its Undo
      // bring that back.
      EXPECT_FALSE(ed.CanUndo());
      QTest::keyClick(&widget, Qt::Key_End, Qt::ControlModifier);
      QTest::keyClicks(&widget, "z");
      ASSERT_TRUE(ed.CanUndo());
      ed.Undo();
      EXPECT_TRUE(DocumentOnly(ed) == before) << DocumentOnly(ed).text;
    }
  }
}

}  // namespace
}  // namespace richedit::test
