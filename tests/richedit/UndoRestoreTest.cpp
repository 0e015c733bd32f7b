// Undo and Redo put back only what differs from the step they bring back:
// the elements before and after a paste stay, with their layout, and the
// layout starts from the paste (each pass checked against one over every
// line). The step taken after an Undo, or after a load, is taken from what
// changed since, sharing the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/ClipBoard.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"

namespace richedit::test {
namespace {

class Restoring : public ViewEditor {
 public:
  using ViewEditor::ViewEditor;
  using TDvxRichEditorBase::undoList_;

  void Fill(int paragraphs) {
    TFont bold = Font;
    bold.Style = TFontStyles::fsBold;
    BeginUpdate();
    for (int p = 0; p < paragraphs; ++p) {
      AddText(u"Paragraph " + plat::IntToStr(p) + u" starts ");
      AddText(u"in bold", bold);
      AddText(u" and ends plain.");
      AddLineBreak();
    }
    EndUpdate();
  }
  std::vector<const TREElement*> Pointers() const {
    std::vector<const TREElement*> out;
    for (const auto& e : Elements()) out.push_back(e.get());
    return out;
  }
  using TDvxRichEditorBase::undoTrack_;
  // How many runs of the newest step are not runs of the step given (by
  // default the one before it).
  size_t NewRunsInLastStep(const TUndoStep* base = nullptr) const {
    if (!base && undoList_.size() >= 2) base = undoList_[undoList_.size() - 2].get();
    if (!base || undoList_.empty()) return SIZE_MAX;
    std::set<const void*> before;
    for (const auto& run : base->Runs) before.insert(run.get());
    size_t fresh = 0;
    for (const auto& run : undoList_.back()->Runs) fresh += before.count(run.get()) == 0;
    return fresh;
  }
};

// Where two texts first differ, for a failure message of a few words.
std::string FirstDifference(const UString& a, const UString& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (i == a.size() && i == b.size()) return "equal";
  auto near = [&](const UString& s) { return U8(s.substr(i >= 20 ? i - 20 : 0, 40)); };
  return "at " + std::to_string(i) + ": \"" + near(a) + "\" / \"" + near(b) + "\"";
}

#define EXPECT_SAME_TEXT(a, b) EXPECT_EQ(FirstDifference(a, b), "equal")

class UndoRestore : public ::testing::Test {
 protected:
  void SetUp() override { TDvxRichEditor::VerifyLayout = true; }
  void TearDown() override { TDvxRichEditor::VerifyLayout = std::getenv("DVX_VERIFY_LAYOUT") != nullptr; }
  FakeMeasurer measurer_;
};

void PutText(UStringView text) {
  plat::TDvxClipBoard clipboard;
  clipboard.Clear();
  clipboard.SetText(UString(text));
  clipboard.Put();
}

TEST_F(UndoRestore, UndoOfAPasteKeepsTheElementsAroundItAndLaysOutFromThere) {
  Restoring ed(&measurer_, 400, 300);
  ed.Fill(3000);
  ed.RefreshAll();
  const UString original = ed.PlainText();
  const auto before = ed.Pointers();
  UString pasted;
  for (int k = 0; k < 200; ++k) pasted += u"Pasted line " + plat::IntToStr(k) + u"\twith a tab\r\n";
  PutText(pasted);
  const int32_t middle = static_cast<int32_t>(original.size() / 2);
  ed.SetCaret(middle);
  ed.CaretToSelection();
  ed.PasteFromClipboard();
  ed.PaintImage();
  const UString withPaste = ed.PlainText();
  ASSERT_NE(withPaste, original);
  const auto afterPaste = ed.Pointers();

  const int32_t passes = ed.IncrementalPasses();
  ed.Undo();
  EXPECT_SAME_TEXT(ed.PlainText(), original);
  EXPECT_EQ(ed.IncrementalPasses(), passes + 1);
  // The elements away from the paste are the ones that were there.
  const auto undone = ed.Pointers();
  ASSERT_EQ(undone.size(), before.size());
  size_t same = 0;
  for (size_t i = 0; i < undone.size(); ++i) same += undone[i] == before[i];
  EXPECT_GT(same, before.size() - 8);
  ed.PaintImage();

  ed.Redo();
  EXPECT_SAME_TEXT(ed.PlainText(), withPaste);
  EXPECT_EQ(ed.IncrementalPasses(), passes + 2);
  const auto redone = ed.Pointers();
  ASSERT_EQ(redone.size(), afterPaste.size());
  EXPECT_EQ(redone.front(), afterPaste.front());
  EXPECT_EQ(redone.back(), afterPaste.back());

  // Back again (one Undo after the Redo takes the paste out), then a key:
  // the step it takes shares every run it did not change with the step the
  // Undo brought back.
  ed.Undo();
  EXPECT_SAME_TEXT(ed.PlainText(), original);
  ed.InsertChar(u'#');
  EXPECT_LE(ed.NewRunsInLastStep(), 3u);
  ed.Undo();
  EXPECT_SAME_TEXT(ed.PlainText(), original);
}

TEST_F(UndoRestore, UndoAfterTypingInARunBringsBackItsLetters) {
  // The step's copies no longer stand for an element whose letters changed
  // without a step: it is compared letter by letter and put back.
  Restoring ed(&measurer_, 400, 300);
  ed.Fill(50);
  ed.RefreshAll();
  ed.SetCaret(30);
  ed.CaretToSelection();
  ed.ArmUndo();
  ed.InsertChar(u'a');
  ed.InsertChar(u'b');
  const UString typed = ed.PlainText();
  ed.Undo();
  EXPECT_EQ(ed.PlainText().find(u"ab"), UString::npos);
  ed.Redo();  // only letters changed: the typed state was not kept
  ed.SetCaret(typed.size() - 3);
  ed.CaretToSelection();
  ed.ArmUndo();
  ed.InsertChar(u'z');
  ed.Undo();
  EXPECT_EQ(ed.PlainText().find(u'z'), UString::npos);
}

TEST_F(UndoRestore, TheFirstKeyAfterALoadTakesItsStepFromTheKeyAlone) {
  Restoring source(&measurer_, 400, 300);
  source.Fill(3000);
  const auto file = std::filesystem::path(::testing::TempDir()) / "undo_restore_load.rte";
  source.SaveToFile(file);
  enum TWay { wLoadFromFile, wReplaceDocument, wStreamAndBaseStep };
  for (const TWay way : {wLoadFromFile, wReplaceDocument, wStreamAndBaseStep}) {
    SCOPED_TRACE(way == wLoadFromFile ? "LoadFromFile" : way == wReplaceDocument ? "ReplaceDocument" : "KeepBaseStep");
    Restoring ed(&measurer_, 400, 300);
    if (way == wLoadFromFile) {
      ed.LoadFromFile(file);
    } else if (way == wReplaceDocument) {
      TDvxRichEditorBase scratch;
      scratch.LoadFromFile(file);
      ed.ReplaceDocument(scratch);
    } else {
      // As the Documents tab takes a loaded document: no step in the list.
      plat::TMemoryStream m;
      source.SaveToStream(m);
      m.SetPosition(0);
      ed.LoadFromStream(m);
      ed.KeepBaseStep();
    }
    ed.RefreshAll();
    const int32_t steps = ed.UndoCount();
    EXPECT_EQ(steps, way == wStreamAndBaseStep ? 0 : 1);
    // The one step a load takes is the document as it stands: Undo would
    // change nothing.
    EXPECT_FALSE(ed.CanUndo());
    const std::shared_ptr<const TUndoStep> base = ed.undoTrack_.Base;
    ASSERT_NE(base, nullptr);
    ed.SetCaret(5000);
    ed.CaretToSelection();
    ed.ArmUndo();
    ed.InsertChar(u'#');
    ASSERT_EQ(ed.UndoCount(), steps + 1);
    EXPECT_LE(ed.NewRunsInLastStep(base.get()), 3u);
    // Undo brings back the document as loaded.
    ed.InsertChar(u'!');
    ed.Undo();
    EXPECT_SAME_TEXT(ed.PlainText(), source.PlainText());
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace richedit::test
