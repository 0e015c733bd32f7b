// Random edits on list documents through the editor control, as a user
// makes them (keys, Enter, Delete, bullets, numbering, indents, pictures,
// Undo, Redo, another document taken as the documents tab takes one): at
// every Undo, what CanUndo answered before it (the Undo button's state)
// tells whether the Undo changes the document, and after the edits each
// Undo back down the list changes it until CanUndo turns false.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "richedit/DocumentFileSupport.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"

namespace richedit::test {
namespace {

const std::string kUndoData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

// A copy of the document's elements, taken so that asking leaves the
// editor (its runs, its undo record) as it was.
std::unique_ptr<TDvxRichEditorBase> DocumentCopy(TDvxRichEditor& ed) {
  auto copy = std::make_unique<TDvxRichEditorBase>();
  copy->KeepNoUndo();
  ed.CopyDocumentTo(*copy);
  return copy;
}

// Whether the editor holds the copy's document: the same elements, each
// in the same state (kind, letters, indents, fonts, colours, links).
bool HoldsDocument(const TDvxRichEditor& ed, const TDvxRichEditorBase& copy) {
  const auto& a = ed.Elements();
  const auto& b = copy.Elements();
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!a[i]->SameState(*b[i])) return false;
  return true;
}

// As the documents tab takes a document: a cleared editor with an empty
// undo list, the document streamed in, a copy kept for the next step.
void TakeDocument(TDvxRichEditor& ed, plat::TMemoryStream& stream) {
  stream.SetPosition(0);
  ed.Clear();
  ed.ResetUndoRedo();
  ed.LoadFromStream(stream);
  ed.KeepBaseStep();
}

struct TUndoDisagreements {
  int offWhileChanging = 0;  // CanUndo false, yet Undo changed the document
  int onWithoutChange = 0;   // CanUndo true, yet Undo changed nothing
  std::string first;         // the first, told
};

TUndoDisagreements EditAndUndo(const std::string& rtf, unsigned seed, int ops) {
  plat::TMemoryStream original;
  NativeStreamOfRtf(kUndoData + rtf, original);
  ViewEditor ed(nullptr, 800, 1000);
  TakeDocument(ed, original);
  ed.ContentHeight();
  ed.PaintImage();

  TUndoDisagreements found;
  std::mt19937 rng(seed);
  auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto length = [&] { return static_cast<int32_t>(ed.PlainText().size()); };
  auto key = [&](uint16_t k, char16_t c) {
    ed.KeyDown(k, c, TShiftState{});
    ed.KeyUp();
  };
  std::string done;
  // One Undo, checked against CanUndo's answer before it.
  auto undo = [&] {
    const bool can = ed.CanUndo();
    const auto before = DocumentCopy(ed);
    ed.Undo();
    ed.ContentHeight();
    const bool changed = !HoldsDocument(ed, *before);
    if (can == changed) return changed;
    (can ? found.onWithoutChange : found.offWhileChanging)++;
    if (found.first.empty())
      found.first = rtf + " seed " + std::to_string(seed) + ": CanUndo " + (can ? "true" : "false") + ", Undo " +
                    (changed ? "changed the document" : "changed nothing") + " after" + done;
    return changed;
  };
  for (int i = 0; i < ops; ++i) {
    const int op = r(100);
    if (op < 10) {
      ed.SetCaret(r(length() + 1));
      ed.CaretToSelection();
      ed.ArmUndo();  // as a click does
      done += " click";
    } else if (op < 30) {
      key(0, r(5) == 0 ? u' ' : static_cast<char16_t>(u'a' + r(26)));
      done += " key";
    } else if (op < 40) {
      key(vk::Return, 0);
      done += " Enter";
    } else if (op < 46) {
      key(r(2) ? vk::Delete : vk::Back, 0);
      done += " Delete";
    } else if (op < 48) {
      ed.SetSelStart(r(length() + 1));
      ed.SetSelLength(r(12));
      key(vk::Delete, 0);
      done += " Delete-selection";
    } else if (op < 58) {
      static const TBulletType types[] = {TBulletType::btCircle, TBulletType::btSquare, TBulletType::btNumber};
      const int type = r(3);
      ed.SetSelStart(r(length() + 1));
      ed.SetSelLength(r(120));
      ed.SetSelectionBullets(types[type]);
      if (r(5)) ed.SetSelLength(0);
      done += type == 2 ? " Numbering" : " Bullets";
    } else if (op < 64) {
      ed.SetSelectionIndent(r(2) ? 20 : -20);
      done += " Indent";
    } else if (op < 67) {
      ed.InsertImage(plat::TBitmap(6 + r(10), 4 + r(10)), 0, 0);
      done += " Picture";
    } else if (op < 84) {
      undo();
      done += " Undo";
    } else if (op < 92) {
      ed.Redo();
      done += " Redo";
    } else if (op < 94) {
      plat::TMemoryStream stream;
      ed.SaveToStream(stream);
      TakeDocument(ed, stream);
      done += " take";
    } else {
      ed.KeepBaseStepOf(static_cast<size_t>(r(20)) * 4);
    }
    ed.ContentHeight();
    if (i % 5 == 0) ed.PaintImage();
  }
  // Undo back down the list: each press changes the document while
  // CanUndo answers true, and none does once it answers false.
  for (int n = 0; n < 2000 && undo(); ++n) done += " Undo";
  undo();
  return found;
}

TEST(UndoAgreement, TheUndoButtonIsOnExactlyWhenUndoChangesTheDocument) {
  int runs = 0, off = 0, on = 0;
  std::string first;
  for (const char* rtf : {"import/lists.rtf", "documents/doc_lists.rtf"})
    for (unsigned seed = 1; seed <= 40; ++seed) {
      const TUndoDisagreements d = EditAndUndo(rtf, seed, 300);
      ++runs;
      off += d.offWhileChanging > 0;
      on += d.onWithoutChange > 0;
      if (first.empty()) first = d.first;
    }
  std::printf("%d runs: CanUndo false while Undo changed the document in %d, true while it changed nothing in %d\n",
              runs, off, on);
  EXPECT_EQ(off, 0) << "of " << runs << " runs; first: " << first;
  EXPECT_EQ(on, 0) << "of " << runs << " runs; first: " << first;
}

}  // namespace
}  // namespace richedit::test
