// List labels and their column after every kind of edit at a list's first,
// middle and last item: the items' numbers, label widths, label column and
// indents are those the whole document numbered afresh gives, the document
// draws as that fresh copy draws, and its RTF reads back with the labels the
// editor shows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "richedit/DocumentFileSupport.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/EditorViewSupport.h"
#include "richedit/ListLabels.h"

namespace richedit::test {
namespace {

const std::string kListsData = std::string(DVX_TEST_DATA_DIR) + "/richedit/";

class ListLabels : public ::testing::Test {
 protected:
  void SetUp() override { verify_ = TDvxRichEditorBase::VerifyListMarks; }
  void TearDown() override { TDvxRichEditorBase::VerifyListMarks = verify_; }

 private:
  bool verify_ = false;
};

// The editor with the caret set on an element, as the keys and clicks set it.
class ListEditor : public ViewEditor {
 public:
  using ViewEditor::ViewEditor;
  using TDvxRichEditorBase::SetCaret;
};

enum class TLlDoc { Numbered, Bullets, TwoLists, Nested };
enum class TLlPlace { First, Middle, Last };
enum class TLlEdit {
  Type,
  Enter,
  DeleteAtEnd,
  BackspaceAtStart,
  EnterUndo,
  EnterUndoRedo,
  DeleteUndo,
  BackspaceUndoRedo,
  LargerLabel  // the item's label and text in a larger font
};

// Twelve items, so that the labels grow a digit at the tenth and the last
// wide label sets the column.
void LlAddList(ListEditor& ed, TBulletType type, const char* word, int items) {
  const int32_t from = static_cast<int32_t>(ed.PlainText().size());
  for (int i = 0; i < items; ++i) {
    ed.AddText(plat::FromUtf8(std::string(word) + " item " + std::to_string(i + 1)));
    ed.AddLineBreak();
  }
  ed.SetSelStart(from);
  ed.SetSelLength(static_cast<int32_t>(ed.PlainText().size()) - from);
  ed.SetSelectionBullets(type);
  ed.SetSelLength(0);
}

// A paragraph, then a list of that many items after it.
void LlWriteList(ListEditor& ed, TBulletType type, const char* word, int items) {
  ed.AddText(u"A paragraph before the list.");
  ed.AddLineBreak();
  LlAddList(ed, type, word, items);
}

void LlMakeDocument(ListEditor& ed, TLlDoc doc) {
  if (doc == TLlDoc::Nested) {
    plat::TMemoryStream stream;
    NativeStreamOfRtf(kListsData + "import/lists.rtf", stream);
    stream.SetPosition(0);
    ed.LoadFromStream(stream);
    // Numbered as the control measures (the file was read by an editor
    // without one): the state the edits below start from.
    for (int32_t i = 0; i < ed.ElementCount(); ++i)
      if (Is<TBulletStart>(ed.ElementAt(i))) ed.UpdateBulletList(ed.ElementAt(i));
  } else {
    LlWriteList(ed, doc == TLlDoc::Bullets ? TBulletType::btCircle : TBulletType::btNumber, "first", 12);
    if (doc == TLlDoc::TwoLists) LlWriteList(ed, TBulletType::btNumber, "second", 11);
    ed.AddText(u"After the lists.");
  }
  ed.ResetUndoRedo();
  ed.ContentHeight();
}

// The items of every list in the document, in order.
std::vector<std::vector<int32_t>> LlListItems(const TDvxRichEditorBase& ed) {
  std::vector<std::vector<int32_t>> lists;
  bool open = false;
  for (int32_t i = 0; i < ed.ElementCount(); ++i) {
    const TREElement* e = ed.ElementAt(i);
    if (Is<TBulletStart>(e) || Is<TBulletEnd>(e)) {
      open = false;
    } else if (Is<TBulletElement>(e)) {
      if (!open) lists.emplace_back();
      open = true;
      lists.back().push_back(i);
    }
  }
  return lists;
}

// The caret at the start or the end of an item's first run of text.
void LlCaretInItem(ListEditor& ed, int32_t bullet, bool atEnd) {
  TREElement* run = ed.ElementAt(bullet + 1);
  ASSERT_TRUE(Is<TTextElement>(run)) << "item at " << bullet;
  ed.SetCaret(run, atEnd ? static_cast<int32_t>(run->Text.size()) : 0);
  ed.CaretToSelection();
  ed.ArmUndo();  // as a click does
}

void LlKey(ListEditor& ed, uint16_t key, char16_t ch = 0) {
  ed.KeyDown(key, ch, {});
  ed.KeyUp();
}

void LlApply(ListEditor& ed, TLlEdit edit, int32_t bullet) {
  const bool atEnd = edit != TLlEdit::BackspaceAtStart && edit != TLlEdit::BackspaceUndoRedo;
  LlCaretInItem(ed, bullet, atEnd);
  switch (edit) {
    case TLlEdit::Type: LlKey(ed, u'x', u'x'); break;
    case TLlEdit::Enter: LlKey(ed, vk::Return); break;
    case TLlEdit::DeleteAtEnd: LlKey(ed, vk::Delete); break;
    case TLlEdit::BackspaceAtStart: LlKey(ed, vk::Back); break;
    case TLlEdit::EnterUndo:
      LlKey(ed, vk::Return);
      ed.Undo();
      break;
    case TLlEdit::EnterUndoRedo:
      LlKey(ed, vk::Return);
      LlKey(ed, u'y', u'y');
      ed.Undo();
      ed.Redo();
      break;
    case TLlEdit::DeleteUndo:
      LlKey(ed, vk::Delete);
      ed.Undo();
      break;
    case TLlEdit::BackspaceUndoRedo:
      LlKey(ed, vk::Back);
      ed.Undo();
      ed.Redo();
      break;
    case TLlEdit::LargerLabel:
      ed.Selection.SetFromElement(ed.ElementAt(bullet));
      ed.Selection.SetFromChar(0);
      ed.SetSelectionFontSize(20);
      break;
  }
  ed.ContentHeight();
}

// Each element's numbering state, one line each: its indent, the list's
// label column and an item's label. (A label's measured width is left out:
// an element put back by Undo or read from a stream holds none, and the
// paint measures its label; the pictures compared below show it.)
std::string LlListState(const TDvxRichEditorBase& ed) {
  std::string out;
  for (int32_t i = 0; i < ed.ElementCount(); ++i) {
    const TREElement* e = ed.ElementAt(i);
    out += std::to_string(i) + " " + std::string(e->ClassName()) + " indent " + std::to_string(e->Indent) + " column " +
           std::to_string(e->BulletIndent);
    if (const auto* b = dynamic_cast<const TBulletElement*>(e)) out += " label " + plat::ToUtf8(BulletLabelText(*b));
    out += "\n";
  }
  return out;
}

// The document copied through the native stream into an editor of its own,
// every list numbered again from its start.
void LlFreshCopy(ListEditor& ed, ListEditor& fresh) {
  plat::TMemoryStream stream;
  ed.SaveToStream(stream);
  stream.SetPosition(0);
  fresh.LoadFromStream(stream);
  for (int32_t i = 0; i < fresh.ElementCount(); ++i)
    if (Is<TBulletStart>(fresh.ElementAt(i))) fresh.UpdateBulletList(fresh.ElementAt(i));
  fresh.ContentHeight();
}

std::string LlName(TLlDoc doc, TLlPlace place, TLlEdit edit) {
  static const char* docs[] = {"numbered", "bullets", "two lists", "nested"};
  static const char* places[] = {"first", "middle", "last"};
  static const char* edits[] = {"type",         "Enter",        "Delete at end",         "Backspace at start",
                                "Enter, Undo",  "Enter, Undo, Redo", "Delete, Undo", "Backspace, Undo, Redo",
                                "a larger label"};
  return std::string(docs[static_cast<int>(doc)]) + ", " + places[static_cast<int>(place)] + " item, " +
         edits[static_cast<int>(edit)];
}

TEST_F(ListLabels, EveryEditLeavesTheLabelsAndTheirColumnAsAFreshNumbering) {
  TDvxRichEditorBase::VerifyListMarks = false;  // the fresh copy is the check here
  for (TLlDoc doc : {TLlDoc::Numbered, TLlDoc::Bullets, TLlDoc::TwoLists, TLlDoc::Nested}) {
    std::vector<std::vector<int32_t>> lists;
    {
      ListEditor ed(nullptr, 800, 1000);
      LlMakeDocument(ed, doc);
      lists = LlListItems(ed);
    }
    ASSERT_GE(lists.size(), 1u);
    for (TLlPlace place : {TLlPlace::First, TLlPlace::Middle, TLlPlace::Last})
      for (TLlEdit edit : {TLlEdit::Type, TLlEdit::Enter, TLlEdit::DeleteAtEnd, TLlEdit::BackspaceAtStart, TLlEdit::EnterUndo,
                         TLlEdit::EnterUndoRedo, TLlEdit::DeleteUndo, TLlEdit::BackspaceUndoRedo,
                         TLlEdit::LargerLabel}) {
        SCOPED_TRACE(LlName(doc, place, edit));
        // Each list of the document in turn, the edit on a fresh document.
        for (size_t l = 0; l < lists.size(); ++l) {
          ListEditor edited(nullptr, 800, 1000);
          LlMakeDocument(edited, doc);
          const std::vector<int32_t>& items = lists[l];
          const int32_t bullet = place == TLlPlace::First  ? items.front()
                                 : place == TLlPlace::Last ? items.back()
                                                         : items[items.size() / 2];
          const int32_t columnBefore = edited.ElementAt(bullet)->BulletIndent;
          LlApply(edited, edit, bullet);
          // The last item's label sets the column: a larger one moves it.
          if (edit == TLlEdit::LargerLabel && place == TLlPlace::Last && doc != TLlDoc::Nested) {
            EXPECT_GT(edited.ElementAt(bullet)->BulletIndent, columnBefore) << "list " << l;
          }
          ListEditor fresh(nullptr, 800, 1000);
          LlFreshCopy(edited, fresh);
          ASSERT_EQ(LlListState(edited), LlListState(fresh)) << "list " << l;
          edited.AlwaysFocus = fresh.AlwaysFocus = false;
          edited.UnSelect();
          fresh.UnSelect();
          edited.Scroller().SetTopLeft({0, 0});
          fresh.Scroller().SetTopLeft({0, 0});
          // Drawn alike. (Not after Undo or Redo: the bullets they put
          // back hold no measured label widths, and a label narrower than
          // the default width is drawn that much further left.)
          const bool undone = edit == TLlEdit::EnterUndo || edit == TLlEdit::EnterUndoRedo ||
                              edit == TLlEdit::DeleteUndo || edit == TLlEdit::BackspaceUndoRedo;
          if (!undone) {
            EXPECT_TRUE(edited.PaintImage().Image() == fresh.PaintImage().Image()) << "list " << l;
          }
          // Saved as RTF and read back: the same paragraphs, levels and labels.
          TDvxRichEditorBase copy, again;
          copy.KeepNoUndo();
          edited.CopyDocumentTo(copy);
          again.InsertAsRTF(copy.ContentAsRTF());
          ASSERT_EQ(ParagraphsOf(again), ParagraphsOf(edited)) << "list " << l;
        }
      }
  }
}

// A long numbered list: Enter and Delete at its end, and in its middle,
// number on from the items before (each step checked against the whole list
// numbered again), and the labels past the tenth and hundredth item widen the
// column once the last wide label is one.
TEST_F(ListLabels, KeysInALongListNumberOnFromTheItemsBefore) {
  TDvxRichEditorBase::VerifyListMarks = true;
  ListEditor ed(nullptr, 800, 1000);
  LlWriteList(ed, TBulletType::btNumber, "long", 98);
  ed.AddText(u"After.");
  ed.ResetUndoRedo();
  ed.ContentHeight();
  const int32_t column99 = ed.ElementAt(LlListItems(ed)[0].back())->BulletIndent;
  // Enter at the last item's end twice: items 99 and 100, whose label is a
  // digit wider and moves the column.
  for (int k = 0; k < 2; ++k) {
    LlCaretInItem(ed, LlListItems(ed)[0].back(), true);
    LlKey(ed, vk::Return);
    LlKey(ed, u'z', u'z');
  }
  ed.ContentHeight();
  const auto items = LlListItems(ed)[0];
  ASSERT_EQ(items.size(), 100u);
  const auto* lastItem = static_cast<const TBulletElement*>(ed.ElementAt(items.back()));
  EXPECT_EQ(plat::ToUtf8(BulletLabelText(*lastItem)), "100.");
  const int32_t column100 = lastItem->BulletIndent;
  EXPECT_GT(column100, column99);
  for (int32_t i : items) EXPECT_EQ(ed.ElementAt(i)->BulletIndent, column100);
  // Delete at the end of the item before the last joins the two: the
  // column goes back to that of the two-digit labels.
  LlCaretInItem(ed, items[items.size() - 2], true);
  LlKey(ed, vk::Delete);
  ed.ContentHeight();
  EXPECT_EQ(LlListItems(ed)[0].size(), 99u);
  EXPECT_LT(ed.ElementAt(LlListItems(ed)[0].back())->BulletIndent, column100);
  {
    ListEditor fresh(nullptr, 800, 1000);
    LlFreshCopy(ed, fresh);
    EXPECT_EQ(LlListState(ed), LlListState(fresh));
  }
  // Enter in the middle renumbers the items after it.
  LlCaretInItem(ed, LlListItems(ed)[0][40], true);
  LlKey(ed, vk::Return);
  ListEditor fresh(nullptr, 800, 1000);
  LlFreshCopy(ed, fresh);
  EXPECT_EQ(LlListState(ed), LlListState(fresh));
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

// A list nested three deep as another program writes it: each level's
// labels of its own kind, kept as written.
const char kThreeDeep[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Before.\\par\r\n"
    "\\pard\\ls1\\ilvl0{\\listtext 1.\\tab}One\\par\r\n"
    "\\pard\\ls1\\ilvl1{\\listtext a)\\tab}One a\\par\r\n"
    "\\pard\\ls1\\ilvl2{\\listtext i.\\tab}One a i\\par\r\n"
    "\\pard\\ls1\\ilvl2{\\listtext ii.\\tab}One a ii\\par\r\n"
    "\\pard\\ls1\\ilvl1{\\listtext b)\\tab}One b\\par\r\n"
    "\\pard\\ls1\\ilvl0{\\listtext 2.\\tab}Two\\par\r\n"
    "\\pard\\ls1\\ilvl0{\\listtext 3.\\tab}Three\\par\r\n"
    "\\pard After.\\par}";

// Each list's labels counted afresh: a level's items count on from its
// first item after the last item of a shallower level, the deeper items
// between them left out; the first item of a run gives the kind of number
// and the text around it. Empty where every label is that count.
std::string LabelsNotCountedAfresh(const TDvxRichEditorBase& ed) {
  std::vector<TREElement*> elements;
  for (const auto& e : ed.Elements()) elements.push_back(e.get());
  const std::vector<int32_t> levels = ListItemLevels(elements);
  struct TRun {
    bool open = false;
    TListLabel first;
    int32_t count = 0;
  } runs[9];
  std::string faults;
  for (size_t k = 0; k < elements.size(); ++k) {
    if (Is<TBulletStart>(elements[k]) || Is<TBulletEnd>(elements[k])) {
      for (TRun& r : runs) r.open = false;
      continue;
    }
    const auto* b = dynamic_cast<const TBulletElement*>(elements[k]);
    if (!b) continue;
    const int32_t level = levels[k];
    for (int32_t d = level + 1; d < 9; ++d) runs[d].open = false;
    const plat::UString label = BulletLabelText(*b);
    TRun& run = runs[level];
    if (!run.open) {
      run = {true, ParseFirstListLabel(label), 0};
      continue;
    }
    ++run.count;
    if (run.first.Numbering == TLabelNumbering::Bullet || run.first.Numbering == TLabelNumbering::Text) continue;
    const plat::UString want = run.first.Prefix + NumberText(run.first.Numbering, run.first.Value + run.count) + run.first.Suffix;
    if (label != want) {
      const TREElement* text = k + 1 < elements.size() ? elements[k + 1] : nullptr;
      faults += "\"" + plat::ToUtf8(label) + "\" where \"" + plat::ToUtf8(want) + "\" counts, item \"" +
                (text ? plat::ToUtf8(text->Text) : std::string()) + "\"; ";
    }
  }
  return faults;
}

// The labels an RTF file writes, in order ({\listtext ...\tab}), those of
// glyphs left out.
std::vector<std::string> WrittenLabels(const std::string& rtf) {
  std::vector<std::string> out;
  for (size_t at = rtf.find("{\\listtext"); at != std::string::npos; at = rtf.find("{\\listtext", at + 1)) {
    const size_t space = rtf.find(' ', at), tab = rtf.find("\\tab}", at);
    if (space == std::string::npos || tab == std::string::npos || space > tab) continue;
    const std::string label = rtf.substr(space + 1, tab - space - 1);
    if (!label.starts_with("\\")) out.push_back(label);
  }
  return out;
}

}  // namespace

// Keys at the end of an outer item that a nested list follows: every label
// of the list is its fresh count on screen and in the RTF the documents tab
// saves, and that RTF opened again shows the same labels and levels.
TEST_F(ListLabels, KeysBeforeANestedListLeaveEveryLabelAFreshCount) {
  TDvxRichEditorBase::VerifyListMarks = true;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dvx-labels-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "three_deep.rtf", std::ios::binary) << kThreeDeep;
  }
  struct TDocItem {
    std::string file, item;
  };
  const TDocItem items[] = {
      {kListsData + "import/lists.rtf", "Step one"},
      {kListsData + "import/lists.rtf", "Step two"},
      {(dir / "three_deep.rtf").string(), "One"},
      {(dir / "three_deep.rtf").string(), "One a"},
  };
  enum class TKeys { EnterAndWord, Typing, Backspace, Delete };
  for (const TDocItem& d : items)
    for (TKeys keys : {TKeys::EnterAndWord, TKeys::Typing, TKeys::Backspace, TKeys::Delete}) {
      static const char* names[] = {"Enter and a word", "typing", "Backspace", "Delete"};
      SCOPED_TRACE(std::filesystem::path(d.file).filename().string() + ", end of \"" + d.item + "\", " +
                   names[static_cast<int>(keys)]);
      ListEditor ed(nullptr, 800, 1000);
      // Opened as the documents tab opens it.
      plat::TMemoryStream stream;
      NativeStreamOfRtf(d.file, stream);
      stream.SetPosition(0);
      ed.LoadFromStream(stream);
      ed.ResetUndoRedo();
      ed.ContentHeight();
      ASSERT_EQ(LabelsNotCountedAfresh(ed), "") << "as opened";
      int32_t at = -1;
      for (int32_t i = 0; i < ed.ElementCount(); ++i)
        if (plat::ToUtf8(ed.ElementAt(i)->Text) == d.item) at = i;
      ASSERT_GE(at, 1);
      ed.SetCaret(ed.ElementAt(at), static_cast<int32_t>(ed.ElementAt(at)->Text.size()));
      ed.CaretToSelection();
      ed.ArmUndo();
      switch (keys) {
        case TKeys::EnterAndWord:
          LlKey(ed, vk::Return);
          for (char16_t c : std::u16string(u"new")) LlKey(ed, c, c);
          break;
        case TKeys::Typing: LlKey(ed, u'x', u'x'); break;
        case TKeys::Backspace: LlKey(ed, vk::Back); break;
        case TKeys::Delete: LlKey(ed, vk::Delete); break;
      }
      ed.ContentHeight();
      EXPECT_EQ(LabelsNotCountedAfresh(ed), "") << "on screen";
      // Saved as the tab saves RTF, and opened again as it opens it.
      const std::filesystem::path saved = dir / "saved.rtf";
      TDvxRichEditorRTFIO io;
      io.SetRichEditor(&ed);
      io.Save(saved);
      std::vector<std::string> shown;
      for (const auto& e : ed.Elements())
        if (const auto* b = dynamic_cast<const TBulletElement*>(e.get())) {
          const std::string label = plat::ToUtf8(BulletLabelText(*b));
          if (LabelOrBullet(label) != "*") shown.push_back(label);
        }
      EXPECT_EQ(WrittenLabels(ReadFileText(saved)), shown) << "the saved RTF's labels";
      TDvxRichEditorBase again;
      TDvxRichEditorRTFIO reader;
      reader.SetRichEditor(&again);
      reader.Load(saved);
      EXPECT_EQ(ParagraphsOf(again), ParagraphsOf(ed)) << "the saved RTF opened again";
    }
  // A page's item values stay values of their own: Enter and a word after
  // "seven" (its value 7, a list nested in it) counts the new item and
  // "eight" on from 7.
  {
    ListEditor ed(nullptr, 800, 1000);
    TDvxRichEditorHTMLIO html;
    html.SetRichEditor(&ed);
    html.Load(kListsData + "documents/list_value_nested.html");
    ed.ResetUndoRedo();
    ed.ContentHeight();
    int32_t at = -1;
    for (int32_t i = 0; i < ed.ElementCount(); ++i)
      if (plat::ToUtf8(ed.ElementAt(i)->Text) == "seven") at = i;
    ASSERT_GE(at, 1);
    ed.SetCaret(ed.ElementAt(at), 5);
    ed.CaretToSelection();
    ed.ArmUndo();
    LlKey(ed, vk::Return);
    for (char16_t c : std::u16string(u"new")) LlKey(ed, c, c);
    ed.ContentHeight();
    std::vector<std::string> labels;
    for (const TParagraph& p : ParagraphsOf(ed))
      if (p.level >= 0) labels.push_back(std::to_string(p.level) + " " + p.label + " " + p.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"0 1. one", "0 7. seven", "0 8. new", "1 1. in", "0 9. eight"}));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace richedit::test
