// Random edits on documents with lists, read as the documents tab reads
// them (RTF into a scratch editor, then the native stream into an 800 x 1000
// control with the installed fonts): caret moves, typing, Enter, Delete,
// Backspace, bullets put on and taken off, indents, Tab, Undo, Redo, slices
// of the idle copy for the first undo step and undo-list resets. Every
// layout pass from a changed paragraph is checked against a pass over every
// line, and every undo step taken from the changes noted against the
// document; either aborts with its message on a difference. The idle
// slices copy a fixed number of elements, so that a seed gives the same
// edits on every run. After every step the document saved as RTF reads back
// with the paragraphs, list levels and labels the editor shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "richedit/DocumentFileSupport.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"
#include "richedit/ListLabels.h"
#include "richedit/RichEditorIO.h"

namespace richedit::test {
namespace {

const std::string kData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

class RandomEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    TDvxRichEditor::VerifyLayout = true;
    TDvxRichEditorBase::VerifyUndoSteps = true;
    TDvxRichEditorBase::VerifyListMarks = true;
    TDvxRichEditorBase::PreparedStepFrom = 0;
  }
  void TearDown() override {
    TDvxRichEditor::VerifyLayout = std::getenv("DVX_VERIFY_LAYOUT") != nullptr;
    TDvxRichEditorBase::VerifyListMarks = std::getenv("DVX_VERIFY_LAYOUT") != nullptr;
    TDvxRichEditorBase::VerifyUndoSteps = std::getenv("DVX_VERIFY_UNDO") != nullptr;
    TDvxRichEditorBase::PreparedStepFrom = 1024;
  }
};

// Each element's kind, indent and letters, and an item's number.
std::string Elements(const TDvxRichEditorBase& ed) {
  std::string out;
  for (const auto& e : ed.Elements())
    out += std::string(e->ClassName()) + " " + std::to_string(e->Indent) + " " + plat::ToUtf8(e->Text) +
           (Is<TBulletElement>(e.get()) ? " #" + std::to_string(static_cast<TBulletElement*>(e.get())->Index) : "") +
           "\n";
  return out;
}

// Every list item's number is the one a fresh numbering of its list gives:
// items count from 0 after their list's start (a list started inside
// another ends it), or, outside any list, after a list's end. Empty when
// so.
std::string ListNumberFaults(const TDvxRichEditorBase& ed) {
  std::string faults;
  int32_t n = 0;
  for (int32_t i = 0; i < ed.ElementCount(); ++i) {
    const TREElement* e = ed.ElementAt(i);
    if (Is<TBulletStart>(e) || Is<TBulletEnd>(e)) {
      n = 0;
    } else if (const auto* b = dynamic_cast<const TBulletElement*>(e)) {
      if (b->Index != n)
        faults += "item " + std::to_string(i) + " numbered " + std::to_string(b->Index) + ", not " + std::to_string(n) + "\n";
      ++n;
    }
  }
  return faults;
}

// What the document saves: its RTF, written from a copy (a save joins the
// document's equal neighbouring runs, which would change what is compared).
std::string SavedRtf(TDvxRichEditor& ed) {
  TDvxRichEditorBase copy;
  copy.KeepNoUndo();
  ed.CopyDocumentTo(copy);
  return SavedAs<TDvxRichEditorRTFIO>(copy);
}

// Its saves in the other forms a user keeps it in: HTML and text.
std::string OtherSaves(TDvxRichEditorBase& doc) {
  return SavedAs<TDvxRichEditorHTMLIO>(doc) + "\n--- text\n" + SavedText(doc);
}
std::string OtherSaves(TDvxRichEditor& ed) {
  TDvxRichEditorBase copy;
  copy.KeepNoUndo();
  ed.CopyDocumentTo(copy);
  return OtherSaves(copy);
}

// The document in the native stream, written from a copy.
void NativeCopy(TDvxRichEditor& ed, plat::TMemoryStream& out) {
  TDvxRichEditorBase copy;
  copy.KeepNoUndo();
  ed.CopyDocumentTo(copy);
  copy.SaveToStream(out);
}

// What a document in the native stream shows: every page of it drawn, one
// after another, by an 800 x 1000 control of its own, without its caret.
std::string ShownPages(plat::TMemoryStream& native) {
  ViewEditor view(nullptr, 800, 1000);
  view.AlwaysFocus = false;
  native.SetPosition(0);
  view.LoadFromStream(native);
  view.UnSelect();
  std::string pages;
  const int32_t height = view.ContentHeight();
  for (int32_t top = 0; top == 0 || top < height; top += 1000) {
    view.Scroller().SetTopLeft({0, top});
    const QImage page = view.PaintImage().Image();
    pages.append(reinterpret_cast<const char*>(page.constBits()), static_cast<size_t>(page.sizeInBytes()));
  }
  return pages;
}

// The elements two documents in the native stream hold in another state,
// each with its properties as the stream writes them.
std::string StateChanges(plat::TMemoryStream& a, plat::TMemoryStream& b) {
  TDvxRichEditorBase x, y;
  a.SetPosition(0);
  b.SetPosition(0);
  x.LoadFromStream(a);
  y.LoadFromStream(b);
  if (x.ElementCount() != y.ElementCount())
    return std::to_string(x.ElementCount()) + " elements, then " + std::to_string(y.ElementCount());
  std::string out;
  for (int32_t i = 0; i < x.ElementCount(); ++i)
    if (!x.ElementAt(i)->SameState(*y.ElementAt(i))) {
      out += "element " + std::to_string(i) + " " + std::string(x.ElementAt(i)->ClassName()) + ": BulletIndent " +
             std::to_string(x.ElementAt(i)->BulletIndent) + " -> " + std::to_string(y.ElementAt(i)->BulletIndent) +
             ", Indent " + std::to_string(x.ElementAt(i)->Indent) + " -> " + std::to_string(y.ElementAt(i)->Indent) +
             "\n";
    }
  return out.empty() ? "no element differs" : out;
}

// An RTF or HTML file as the documents tab reads it.
void LoadAsTheTabDoes(ViewEditor& ed, const std::string& file) {
  plat::TMemoryStream stream;
  if (file.ends_with(".html")) {
    TDvxRichEditorBase scratch;
    TDvxRichEditorHTMLIO io;
    io.SetRichEditor(&scratch);
    io.Load(std::filesystem::path(kData + file));
    scratch.SaveToStream(stream);
  } else {
    NativeStreamOfRtf(kData + file, stream);
  }
  stream.SetPosition(0);
  ed.Clear();
  ed.ResetUndoRedo();
  ed.LoadFromStream(stream);
  ed.ContentHeight();
  ed.PaintImage();
}

void Key(ViewEditor& ed, uint16_t k, char16_t c, bool shift = false, bool ctrl = false) {
  TShiftState state;
  state.Shift = shift;
  state.Ctrl = ctrl;
  ed.KeyDown(k, c, state);
  ed.KeyUp();
}

// The edits a seed gives on the document of an RTF or HTML file. Undo all the way
// back must give the text (as a text file saves it) as it stood at the last
// reset of the undo list.
void EditAtRandom(const std::string& rtf, unsigned seed, int ops, bool undoShows = false) {
  SCOPED_TRACE(rtf + " seed " + std::to_string(seed));
  ViewEditor ed(nullptr, 800, 1000);
  LoadAsTheTabDoes(ed, rtf);
  // A step that Undo or Redo passes over shows and saves as the document
  // does: its pages, RTF, HTML and text.
  TDvxRichEditorBase::StepPassedOver = [&](const TDvxRichEditorBase& doc, const TUndoStep& step) {
    TDvxRichEditorBase kept, live;
    kept.KeepNoUndo();
    live.KeepNoUndo();
    doc.StepDocumentTo(step, kept);
    ed.CopyDocumentTo(live);
    plat::TMemoryStream keptNative, liveNative;
    kept.SaveToStream(keptNative);
    live.SaveToStream(liveNative);
    EXPECT_EQ(SavedAs<TDvxRichEditorRTFIO>(kept), SavedAs<TDvxRichEditorRTFIO>(live))
        << "a step passed over saves other RTF\nstep:\n" << Elements(kept) << "document:\n" << Elements(live);
    EXPECT_EQ(OtherSaves(kept), OtherSaves(live)) << "a step passed over saves other HTML or text";
    EXPECT_TRUE(ShownPages(keptNative) == ShownPages(liveNative))
        << "a step passed over shows other pages: " << StateChanges(keptNative, liveNative);
  };
  struct TUnhook {
    ~TUnhook() { TDvxRichEditorBase::StepPassedOver = nullptr; }
  } unhook;
  // A document read with numbers of its own (an HTML list whose nested
  // items count apart) keeps them until its list is numbered again: the
  // numbers are checked where the document was read numbered afresh.
  const bool freshNumbers = ListNumberFaults(ed).empty();

  std::mt19937 rng(seed);
  auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto length = [&] { return static_cast<int32_t>(ed.PlainText().size()); };
  auto key = [&](uint16_t k, char16_t c, bool shift) { Key(ed, k, c, shift); };
  // The text a save writes (a paragraph end that ends the document after
  // its text writes nothing of its own, and Undo may pass over it).
  std::string atReset = SavedText(ed);
  for (int i = 0; i < ops; ++i) {
    const int op = r(100);
    if (op < 12) {
      ed.SetCaret(r(length() + 1));
      ed.CaretToSelection();
      ed.ArmUndo();  // as a click does
      // The window, idle after the click, takes the step the next edit
      // would take (here at every other click, whatever the step); the
      // edits after it use it or drop it.
      if (i % 2 == 0) ed.PrepareUndoStep();
    } else if (op < 20) {
      static const uint16_t keys[] = {vk::Left, vk::Right, vk::Up, vk::Down, vk::Home, vk::End};
      const uint16_t k = keys[r(6)];
      key(k, 0, r(4) == 0);
    } else if (op < 44) {
      key(0, r(5) == 0 ? u' ' : static_cast<char16_t>(u'a' + r(26)), false);
    } else if (op < 55) {
      key(vk::Return, 0, false);
    } else if (op < 61) {
      key(vk::Delete, 0, false);
    } else if (op < 67) {
      key(vk::Back, 0, false);
    } else if (op < 69) {
      const int32_t at = r(length() + 1), count = r(12);
      ed.SetSelStart(at);
      ed.SetSelLength(count);
      key(vk::Delete, 0, false);
    } else if (op < 76) {
      const int32_t at = r(length() + 1), count = r(120);
      static const TBulletType types[] = {TBulletType::btCircle, TBulletType::btSquare, TBulletType::btNumber,
                                          TBulletType::btChar};
      const TBulletType type = types[r(4)];
      ed.SetSelStart(at);
      ed.SetSelLength(count);
      ed.SetSelectionBullets(type);
      if (r(5)) ed.SetSelLength(0);
    } else if (op < 78) {
      const int32_t at = r(length() + 1), count = r(120);
      ed.SetSelStart(at);
      ed.SetSelLength(count);
      ed.RemoveSelectionBullets();
      if (r(5)) ed.SetSelLength(0);
    } else if (op < 81) {
      ed.SetSelectionIndent(r(2) ? 20 : -20);
    } else if (op < 83) {
      key(vk::Tab, 0, r(2) != 0);
    } else if (op < 91) {
      ed.Undo();
      if (r(5)) ed.SetSelLength(0);
      if (i % 2 == 1) ed.PrepareUndoStep();
    } else if (op < 96) {
      ed.Redo();
      if (r(5)) ed.SetSelLength(0);
      if (i % 2 == 1) ed.PrepareUndoStep();
    } else if (op < 99) {
      // A slice of the idle copy: up to 19 x 4 elements.
      ed.KeepBaseStepOf(static_cast<size_t>(r(20)) * 4);
      ed.PrepareUndoStep();
    } else {
      ed.ResetUndoRedo();
      atReset = SavedText(ed);
    }
    ed.ContentHeight();
    if (freshNumbers) {
      ASSERT_EQ(ListNumberFaults(ed), "") << "step " << i << ", op " << op << "\n" << Elements(ed);
    }
    // The document saved as RTF (from a copy: the writer tidies the runs of
    // what it writes) reads back with the paragraphs and list levels shown.
    {
      plat::TMemoryStream copy;
      ed.SaveToStream(copy);
      copy.SetPosition(0);
      TDvxRichEditorBase saved, again;
      saved.LoadFromStream(copy);
      const UString rtf = saved.ContentAsRTF();
      again.InsertAsRTF(rtf);
      ASSERT_EQ(ParagraphsOf(again), ParagraphsOf(ed))
          << "step " << i << ", op " << op << "\n" << Elements(ed) << plat::ToUtf8(rtf);
    }
    if (i % 7 == 0) {
      ed.ScrollToCaret();
      ed.PaintImage();
    }
    // A copy through the native stream, which tidies the runs, now and then.
    if (i % 40 == 39) {
      plat::TMemoryStream copy;
      ed.SaveToStream(copy);
    }
  }
  // Redone to the top first: the text there is what Redo all the way must
  // give back after Undo all the way.
  for (int redos = 0; ed.CanRedo() && redos < 10000; ++redos) {
    ed.Redo();
    ed.ContentHeight();
  }
  const std::string atTop = SavedText(ed);
  // While CanUndo answers false, Undo leaves the document and its RTF as
  // they are; while it answers true (where undoShows asks), Undo changes
  // what the document saves (its RTF, HTML or text) or shows (its pages as
  // drawn).
  for (int same = 0, undos = 0; same < 2 && undos < 10000; ++undos) {
    const bool can = ed.CanUndo();
    const std::string document = Elements(ed), saved = SavedRtf(ed), others = undoShows ? OtherSaves(ed) : "";
    plat::TMemoryStream native;
    NativeCopy(ed, native);
    const auto before = std::make_pair(ed.UndoIndex(), ed.PlainText());
    ed.Undo();
    ed.ContentHeight();
    if (!can) {
      ASSERT_EQ(Elements(ed), document) << "Undo " << undos << " changed the document";
      ASSERT_EQ(SavedRtf(ed), saved) << "Undo " << undos << " changed the RTF";
    } else if (undoShows && SavedRtf(ed) == saved && OtherSaves(ed) == others) {
      plat::TMemoryStream after;
      NativeCopy(ed, after);
      ASSERT_FALSE(ShownPages(after) == ShownPages(native))
          << "Undo " << undos << " changed nothing the document shows or saves, while CanUndo answered true: "
          << StateChanges(native, after) << "\nbefore:\n" << document << "after:\n" << Elements(ed);
    }
    same = before == std::make_pair(ed.UndoIndex(), ed.PlainText()) ? same + 1 : 0;
  }
  EXPECT_FALSE(ed.CanUndo());
  EXPECT_EQ(SavedText(ed), atReset);
  ed.PaintImage();
  // Redo all the way gives the text as it was before the Undos.
  for (int redos = 0; ed.CanRedo() && redos < 10000; ++redos) {
    ed.Redo();
    ed.ContentHeight();
    if (freshNumbers) {
      ASSERT_EQ(ListNumberFaults(ed), "") << "Redo " << redos;
    }
  }
  EXPECT_EQ(SavedText(ed), atTop);
  ed.PaintImage();
}

TEST_F(RandomEdits, LayoutFromTheChangeMatchesAFullLayoutOnListDocuments) {
  struct Case {
    const char* rtf;
    unsigned seed;
  };
  // 280 on the chapter document took the first list item's indent away
  // with Backspace, up to the next list's bullet twenty elements on.
  const Case cases[] = {
      {"documents/doc_structure.rtf", 280}, {"documents/doc_structure.rtf", 1},
      {"documents/doc_structure.rtf", 2},   {"import/lists.rtf", 1},
      {"import/lists.rtf", 2},              {"import/lists.rtf", 3},
  };
  for (const Case& c : cases) EditAtRandom(c.rtf, c.seed, 800);
}

// Edits that took a list's end or an item just past the lists reckoned
// before the edit (Delete at the end of the item before a list's end,
// Numbering and Remove Bullets on paragraphs that cut broken lists read
// from files): the items after them kept their old numbers.
TEST_F(RandomEdits, ListNumbersStayFreshAfterEditsThatCutOrJoinLists) {
  struct Case {
    const char* rtf;
    unsigned seed;
  };
  const Case cases[] = {
      {"documents/doc_structure.rtf", 104}, {"documents/doc_structure.rtf", 127},
      {"documents/doc_structure.rtf", 132}, {"documents/doc_structure.rtf", 137},
      {"documents/doc_lists.rtf", 112},     {"import/lists.rtf", 119},
      {"import/lists.rtf", 131},            {"import/lists.rtf", 137},
  };
  for (const Case& c : cases) EditAtRandom(c.rtf, c.seed, 400);
}

// CanUndo answers true exactly while Undo changes what the document shows
// (its pages drawn) or saves (its RTF, HTML or text): a step that differs
// from the document only in what nothing draws or writes (a list start's
// indent where an item follows it, a line break that ends the document
// after text, runs of one look split elsewhere) is passed over, and every
// step passed over is checked to show and save as the document does. Seed
// 3 of lists.rtf met the first two; on the nested list page, the indent a
// list start before an item started its list at (3). A paragraph end
// between a line's text and the marks of a list that an item follows (the
// nested list page, seeds 1, 2 and 9; lists.rtf 6) is a line of the text
// save, and the indent of one before a list (18) the RTF writes: Undo
// brings them back. Seed 4 of the chapter document and 2 of the list
// document passed over such a paragraph end: Undo all the way back lost it.
// Passed over too: the indent of a paragraph end after text or of an empty
// line where it is the indent of the element before or after it (the
// formatting page 14, the nested list page 51, lists.rtf 48), and a list
// start on a text's line that a list's end follows, within a list, against
// the same start after the end (the list document 34, the item value page
// 18, the tabs document 8).
TEST_F(RandomEdits, UndoChangesWhatTheDocumentShowsWhileCanUndoAnswersTrue) {
  struct Case {
    const char* rtf;
    unsigned seed;
  };
  const Case cases[] = {
      {"documents/doc_structure.rtf", 1}, {"import/lists.rtf", 3},       {"documents/doc_structure.rtf", 132},
      {"documents/doc_lists.rtf", 112},   {"documents/doc_lists.rtf", 130}, {"import/lists.rtf", 4},
      {"html/list_value_nested.html", 1}, {"html/list_value_nested.html", 3}, {"html/list_value_nested.html", 9},
      {"html/list_value_nested.html", 18}, {"html/list_value_nested.html", 2}, {"import/lists.rtf", 6},
      {"documents/doc_structure.rtf", 4},  {"documents/doc_lists.rtf", 2},    {"documents/doc_paragraphs.rtf", 14},
      {"html/list_value_nested.html", 51}, {"import/lists.rtf", 48},          {"documents/doc_lists.rtf", 34},
      {"documents/livalue.html", 18},      {"import/tabs.rtf", 8},          {"import/tabs.rtf", 13},
  };
  for (const Case& c : cases) EditAtRandom(c.rtf, c.seed, 400, true);
}

// The same on the page with a link and a picture: seeds 15 and 19 typed a
// space at the link's end after a click (two steps in one key: the second
// lacked the space), 1, 3 and 6 put the paragraphs before the picture in a
// list (its RTF read back with the picture inside the list), and 36 and 39
// gave the link's first letter the alignment of the paragraph before (the
// RTF wrote the letter in the paragraph after it).
TEST_F(RandomEdits, EditsOfAPageWithALinkAndAPictureKeepTheirStepsAndSaves) {
  for (const unsigned seed : {15u, 19u, 1u, 3u, 6u, 36u, 39u}) EditAtRandom("html/page.html", seed, 400, true);
}

// The keys of a short edit at the end of a document that ends with a list
// (its last item, a nested one before it): after each, CanUndo answers
// true exactly while Undo changes the pages drawn or the saved RTF, and a
// letter typed and kept can be undone. The second Backspace takes the
// last item's line break before the list's end, which nothing draws or
// saves.
TEST_F(RandomEdits, CanUndoAgreesWithUndoAfterKeysAtTheEndOfAListThatEndsTheDocument) {
  const std::vector<std::pair<uint16_t, char16_t>> keys = {{0, u'z'}, {vk::Back, 0}, {vk::Back, 0}, {0, u'y'}};
  for (size_t count = 1; count <= keys.size(); ++count) {
    SCOPED_TRACE(std::to_string(count) + " keys");
    ViewEditor ed(nullptr, 800, 1000);
    LoadAsTheTabDoes(ed, "html/list_value_nested.html");
    ed.KeepBaseStep();
    const std::string loaded = SavedRtf(ed);
    for (size_t k = 0; k < count; ++k) {
      Key(ed, keys[k].first, keys[k].second);
      ed.ContentHeight();
    }
    const bool can = ed.CanUndo();
    const std::string saved = SavedRtf(ed);
    plat::TMemoryStream before, after;
    NativeCopy(ed, before);
    ed.Undo();
    ed.ContentHeight();
    NativeCopy(ed, after);
    const bool changed = SavedRtf(ed) != saved || ShownPages(after) != ShownPages(before);
    EXPECT_EQ(can, changed) << "CanUndo answered " << can << "\n" << Elements(ed);
    // Undo all the way gives the document as loaded; a letter kept (the
    // last step) was undone.
    for (int undos = 0; ed.CanUndo() && undos < 10; ++undos) ed.Undo();
    EXPECT_EQ(SavedRtf(ed), loaded);
    if (count == keys.size()) {
      EXPECT_TRUE(can) << "the letter typed last could not be undone";
    }
  }
}

// Edits that change only an indent, a line break's or an item's: an undo
// step that differs from the document in its indents alone still counts
// as a change, for CanUndo and for Undo alike.
TEST_F(RandomEdits, UndoAndCanUndoAgreeOnStepsThatDifferInIndentsAlone) {
  struct Case {
    const char* rtf;
    unsigned seed;
  };
  const Case cases[] = {
      {"documents/doc_structure.rtf", 101},
      {"documents/doc_structure.rtf", 130},
      {"documents/doc_lists.rtf", 130},
      {"import/lists.rtf", 139},
      {"html/list_value_nested.html", 1},
      {"html/list_value_nested.html", 2},
      {"html/list_value_nested.html", 3},
  };
  for (const Case& c : cases) EditAtRandom(c.rtf, c.seed, 400);
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

// A letter typed at the document's start, before a heading that stands in a
// list of its own: it stands before the heading on its line, not over it,
// in the pass from the change and in a pass over every line (each checks
// that no element starts left of the end of the one before it).
TEST_F(RandomEdits, ALetterTypedBeforeAHeadingStandsBeforeIt) {
  ViewEditor ed(nullptr, 800, 1000);
  LoadAsTheTabDoes(ed, "documents/doc_paragraphs.rtf");
  Key(ed, vk::Home, 0, false, true);
  Key(ed, 0, u'Q');
  ed.ContentHeight();
  ed.PaintImage();
  const TREElement* q = ed.ElementAt(0);
  ASSERT_EQ(plat::ToUtf8(q->Text), "Q");
  const TREElement* heading = nullptr;
  for (int32_t i = 1; i < ed.ElementCount() && !heading; ++i)
    if (Is<TTextElement>(ed.ElementAt(i))) heading = ed.ElementAt(i);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(plat::ToUtf8(heading->Text), "Paragraph formatting");
  EXPECT_EQ(ed.ElementXY(heading).Y, ed.ElementXY(q).Y);
  EXPECT_GE(ed.ElementXY(heading).X, q->XYE.X);
  EXPECT_GT(q->XYE.X, ed.ElementXY(q).X);
  // After a resize, laid out afresh.
  ed.SetSize(700, 1000);
  ed.ContentHeight();
  ed.PaintImage();
  EXPECT_GE(ed.ElementXY(heading).X, q->XYE.X);
  EditAtRandom("documents/doc_paragraphs.rtf", 5, 400);
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

// The labels of the first numbered list, as drawn and saved.
std::vector<std::string> FirstNumberedLabels(const TDvxRichEditorBase& ed) {
  std::vector<std::string> labels;
  for (int32_t i = 0; i < ed.ElementCount(); ++i) {
    const TREElement* e = ed.ElementAt(i);
    if ((Is<TBulletStart>(e) || Is<TBulletEnd>(e)) && !labels.empty()) break;
    if (const auto* b = dynamic_cast<const TBulletElement*>(e); b && b->Type == TBulletType::btNumber)
      labels.push_back(plat::ToUtf8(BulletLabelText(*b)));
  }
  return labels;
}

std::vector<std::string> Counting(size_t n) {
  std::vector<std::string> labels;
  for (size_t k = 1; k <= n; ++k) labels.push_back(std::to_string(k) + ".");
  return labels;
}

// Numbering on selections that cut the lists of a document: after every
// step each list's numbers are a fresh numbering of it.
TEST_F(RandomEdits, NumberingOnSelectionsThatCutListsKeepsEveryListNumbered) {
  ViewEditor ed(nullptr, 800, 1000);
  LoadAsTheTabDoes(ed, "documents/doc_lists.rtf");
  auto numbering = [&](int32_t from, int32_t to) {
    ed.SetSelStart(from);
    ed.SetSelLength(to - from);
    ed.SetSelectionBullets(TBulletType::btNumber);
    ed.ContentHeight();
    ed.PaintImage();
    EXPECT_EQ(ListNumberFaults(ed), "") << from << "-" << to << "\n" << Elements(ed);
  };
  numbering(5, 85);
  ed.SetCaret(0);  // a click elsewhere
  ed.CaretToSelection();
  ed.ArmUndo();
  numbering(8, 34);
  Key(ed, vk::Delete, 0);
  ed.ContentHeight();
  EXPECT_EQ(ListNumberFaults(ed), "") << Elements(ed);
  numbering(39, 128);
  const std::vector<std::string> labels = FirstNumberedLabels(ed);
  EXPECT_EQ(labels, Counting(labels.size()));
  // Undo and Redo all the way keep them numbered too.
  while (ed.CanUndo()) {
    ed.Undo();
    ed.ContentHeight();
    ASSERT_EQ(ListNumberFaults(ed), "") << Elements(ed);
  }
  while (ed.CanRedo()) {
    ed.Redo();
    ed.ContentHeight();
    ASSERT_EQ(ListNumberFaults(ed), "") << Elements(ed);
  }
}

// Undo with nothing to undo, Backspace, then Numbering on a selection that
// reaches back over lists nested in a file's outline list: the new list
// counts on through all its items (each was "1."), and what follows the
// selection keeps its own marks.
TEST_F(RandomEdits, NumberingOverAnOutlineListCountsOnThroughItsItems) {
  ViewEditor ed(nullptr, 800, 1000);
  LoadAsTheTabDoes(ed, "documents/doc_lists.rtf");
  Key(ed, vk::Home, 0, false, true);
  ed.Undo();
  Key(ed, vk::Back, 0);
  ed.SetSelStart(509);
  ed.SetSelLength(116);
  ed.SetSelectionBullets(TBulletType::btNumber);
  ed.ContentHeight();
  ed.PaintImage();
  EXPECT_EQ(ListNumberFaults(ed), "") << Elements(ed);
  const std::vector<std::string> labels = FirstNumberedLabels(ed);
  EXPECT_GT(labels.size(), 20u);
  EXPECT_EQ(labels, Counting(labels.size()));
  // The paragraphs after the selection are in no list.
  const TREElement* last = nullptr;
  for (int32_t i = 0; i < ed.ElementCount(); ++i)
    if (ed.ElementAt(i)->Text == u"End of lists.") last = ed.ElementAt(i);
  ASSERT_NE(last, nullptr);
  for (int32_t i = ed.IndexOfElement(last); i < ed.ElementCount(); ++i)
    EXPECT_FALSE(Is<TBulletElement>(ed.ElementAt(i)));
}

}  // namespace
}  // namespace richedit::test
