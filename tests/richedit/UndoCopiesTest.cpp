// Undo steps share the copies of elements that did not change: a step after
// a small edit copies what the edit changed and shares the rest, a change
// of any kept property makes a new copy, and a cleared undo list lets the
// copies go.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "richedit/DocumentFileSupport.h"
#include "richedit/DocumentState.h"
#include "richedit/DvxRichEditorBase.h"
#include "richedit/EditorTestSupport.h"
#include "richedit/RichEditorIO.h"

namespace richedit::test {
namespace {

class Probe : public TDvxRichEditorBase {
 public:
  using TDvxRichEditorBase::PushUndo;
  using TDvxRichEditorBase::undoList_;

  void Fill(int paragraphs) {
    TFont bold = Font;
    bold.Style = TFontStyles::fsBold;
    for (int p = 0; p < paragraphs; ++p) {
      AddText(u"Paragraph " + plat::IntToStr(p) + u" starts ");
      AddText(u"in bold", bold);
      AddText(u" and ends plain.");
      AddLineBreak();
    }
  }
  // One key typed after a caret move, as the keyboard does it.
  void TypeAt(int32_t offset, char16_t c) {
    SetCaret(offset);
    CaretToSelection();
    ArmUndo();
    InsertChar(c);
  }
  // A paste as the clipboard makes it: one step, then the text.
  void Paste(UStringView text) {
    const TTrackedEdit tracked(*this);
    PushUndo();
    InsertMultiLineText(text);
  }
  std::vector<const TREElement*> Copies() const {
    std::vector<const TREElement*> out;
    for (const auto& e : Elements()) out.push_back(e->UndoCopy().get());
    return out;
  }
};

TEST(UndoCopies, AStepAfterOneKeyCopiesOneElementAndSharesTheRest) {
  Probe ed;
  ed.Fill(400);
  ed.TypeAt(100, u'#');
  ASSERT_EQ(ed.UndoCount(), 1);
  const std::vector<const TREElement*> first = ed.Copies();
  ed.TypeAt(5000, u'@');
  ASSERT_EQ(ed.UndoCount(), 2);
  const std::vector<const TREElement*> second = ed.Copies();
  ASSERT_EQ(first.size(), second.size());
  int made = 0;
  for (size_t i = 0; i < first.size(); ++i) made += first[i] != second[i];
  // Only the run that took the '#' changed between the two steps.
  EXPECT_EQ(made, 1);
  // The second step holds the first one's runs, all but the changed one.
  const auto& a = ed.undoList_[0]->Runs;
  const auto& b = ed.undoList_[1]->Runs;
  const std::set<const void*> before = [&] {
    std::set<const void*> s;
    for (const auto& r : a) s.insert(r.get());
    return s;
  }();
  size_t shared = 0;
  for (const auto& r : b) shared += before.count(r.get());
  EXPECT_GE(a.size(), 3u);
  EXPECT_EQ(shared, a.size() - 1);
  // Undo brings back the document before each key.
  ed.Undo();
  EXPECT_EQ(ed.PlainText().find(u'@'), UString::npos);
  EXPECT_NE(ed.PlainText().find(u'#'), UString::npos);
  ed.Undo();
  EXPECT_EQ(ed.PlainText().find(u'#'), UString::npos);
}

TEST(UndoCopies, AChangeOfAnyKeptPropertyMakesANewCopy) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TREElement>()> make;
    std::function<void(TREElement&)> change;
  };
  auto run = [] { return std::make_unique<TTextElement>(); };
  auto text = [](TREElement& e) -> TTextElement& { return static_cast<TTextElement&>(e); };
  const std::vector<Case> cases = {
      {"Text", run, [](TREElement& e) { e.Text += u"x"; }},
      {"Font style", run, [](TREElement& e) { e.Font.Style = TFontStyles::fsItalic; }},
      {"Font family", run, [](TREElement& e) { e.Font.Family = u"Wide"; }},
      {"Font size", run, [](TREElement& e) { e.Font.Size = 30; }},
      {"Alignment", run, [](TREElement& e) { e.Alignment = TAlignment::taCenter; }},
      {"Baseline", run, [](TREElement& e) { e.Baseline = TTextBaseLine::tbSubscript; }},
      {"Indent", run, [](TREElement& e) { e.Indent = 40; }},
      {"BulletIndent", run, [](TREElement& e) { e.BulletIndent = 2; }},
      {"Tag", run, [](TREElement& e) { e.Tag = 7; }},
      {"TagText", run, [](TREElement& e) { e.SetTagText(u"t"); }},
      {"Hint", run, [](TREElement& e) { e.SetHint(u"h"); }},
      {"Comment", run, [](TREElement& e) { e.SetComment(u"c"); }},
      {"MergeRef", run, [](TREElement& e) { e.SetMergeRef(u"name"); }},
      {"URL", run, [](TREElement& e) { e.SetURL(u"https://example.org"); }},
      {"Highlight", run, [](TREElement& e) { e.Highlight = true; }},
      {"Color", run, [](TREElement& e) { e.SetColorC(0xFF00FF00u); }},
      {"TextColor", run, [](TREElement& e) { e.SetTextColorC(0xFF0000FFu); }},
      {"FontCharset", run, [](TREElement& e) { e.FontCharset = 238; }},
      {"Error", run, [&](TREElement& e) { text(e).Error = true; }},
      {"StyleTag", run, [&](TREElement& e) { text(e).StyleTag = 1; }},
      {"Line", run, [&](TREElement& e) { text(e).Line = true; }},
      {"rule width", [] { return std::make_unique<TLineElement>(); },
       [](TREElement& e) { static_cast<TLineElement&>(e).Width = 3; }},
      {"rule style", [] { return std::make_unique<TLineElement>(); },
       [](TREElement& e) { static_cast<TLineElement&>(e).Style = TPenStyle::psDot; }},
      {"bullet index", [] { return std::make_unique<TBulletElement>(); },
       [](TREElement& e) { static_cast<TBulletElement&>(e).Index = 4; }},
      {"bullet type", [] { return std::make_unique<TBulletElement>(); },
       [](TREElement& e) { static_cast<TBulletElement&>(e).Type = TBulletType::btNumber; }},
      {"bullet format", [] { return std::make_unique<TBulletElement>(); },
       [](TREElement& e) { static_cast<TBulletElement&>(e).BulletFormat = u"%d)"; }},
      {"bullet glyph", [] { return std::make_unique<TBulletElement>(); },
       [](TREElement& e) { static_cast<TBulletElement&>(e).Bullet = u"*"; }},
      {"bullet font", [] { return std::make_unique<TBulletElement>(); },
       [](TREElement& e) { static_cast<TBulletElement&>(e).BulletFont = u"Symbol"; }},
      {"bullet spacing", [] { return std::make_unique<TBulletElement>(); },
       [](TREElement& e) { static_cast<TBulletElement&>(e).Spacing = 5; }},
      {"list start indent", [] { return std::make_unique<TBulletStart>(); },
       [](TREElement& e) { static_cast<TBulletStart&>(e).StartIndent = 9; }},
      {"picture size", [] { return std::make_unique<TPictureElement>(); },
       [](TREElement& e) { static_cast<TPictureElement&>(e).SetPictureWidth(33); }},
      {"picture", [] { return std::make_unique<TPictureElement>(); },
       [](TREElement& e) { static_cast<TPictureElement&>(e).SetPicture(plat::TBitmap(3, 3)); }},
      {"named picture", [] { return std::make_unique<TNamedPictureElement>(); },
       [](TREElement& e) { static_cast<TNamedPictureElement&>(e).Name = u"smile"; }},
      {"graphic id", [] { return std::make_unique<TGraphicElement>(); },
       [](TREElement& e) { static_cast<TGraphicElement&>(e).ID = u"g1"; }},
      {"graphic height", [] { return std::make_unique<TGraphicElement>(); },
       [](TREElement& e) { static_cast<TGraphicElement&>(e).Height = 8; }},
  };
  for (const Case& c : cases) {
    auto e = c.make();
    e->Text = u"abc";
    const auto copy = e->Copy();
    EXPECT_TRUE(e->SameState(*copy)) << c.name;
    c.change(*e);
    EXPECT_FALSE(e->SameState(*copy)) << c.name;
  }
  // What layout and paint write is not the document.
  TTextElement e;
  const auto copy = e.Copy();
  e.Place = {4, 5};
  e.LH = 12;
  e.TextWidth = 30;
  e.Selected = true;
  EXPECT_TRUE(e.SameState(*copy));
  // Another class is another element.
  EXPECT_FALSE(TLineBreakElement().SameState(TBulletEnd()));
}

TEST(UndoCopies, ChangesMadeInPlaceAfterAStepStayOutOfIt) {
  Probe ed;
  ed.Fill(3);
  ed.TypeAt(2, u'#');
  // A tool bar sets the style of the elements themselves.
  for (const auto& e : ed.Elements()) e->Font.Style = TFontStyles::fsUnderline;
  ed.TypeAt(8, u'@');
  ed.Undo();
  for (const auto& e : ed.Elements())
    EXPECT_EQ(e->Font.Style, TFontStyles::fsUnderline) << Describe(e.get());
  EXPECT_EQ(ed.PlainText().find(u'@'), UString::npos);
  ed.Undo();
  int bold = 0;
  for (const auto& e : ed.Elements()) bold += e->Font.Style == TFontStyles::fsBold;
  EXPECT_EQ(bold, 3);
  EXPECT_EQ(ed.PlainText().find(u'#'), UString::npos);
}

// Every element with what undo must bring back of it.
std::vector<std::string> Dump(const TDvxRichEditorBase& ed) {
  std::vector<std::string> out;
  for (const auto& e : ed.Elements())
    out.push_back(Describe(e.get()) + "/" + std::to_string(e->Indent) + "/" + std::to_string(e->BulletIndent) + "/" +
                  std::to_string(static_cast<int>(e->Font.Style)));
  return out;
}

// Steps taken from what the edits since the step before changed (typing,
// Enter, Delete, Backspace and pastes, in lists and out of them, far apart
// in a document of several runs of copies) each hold the document as it
// was, element by element: undone one by one and redone, every state
// comes back, with the step checked against the document as it is taken.
TEST(UndoCopies, StepsFromTheChangesAloneBringBackEveryState) {
  const bool verify = TDvxRichEditorBase::VerifyUndoSteps;
  TDvxRichEditorBase::VerifyUndoSteps = true;
  Probe ed;
  ed.Fill(400);
  for (int32_t at : {300, 2500, 9000}) {
    ed.SetCaret(at);
    ed.CaretToSelection();
    ed.SetSelectionBullets(TBulletType::btNumber);
  }
  const int32_t steps = ed.UndoCount();
  std::mt19937 random(115);
  std::vector<std::vector<std::string>> states;
  for (int k = 0; k < 60; ++k) {
    const auto length = static_cast<int32_t>(ed.PlainText().size());
    const int32_t at = static_cast<int32_t>(random() % static_cast<uint32_t>(length - 2)) + 1;
    ed.SetCaret(at);
    ed.CaretToSelection();
    states.push_back(Dump(ed));
    const uint32_t kind = random() % 6;
    if (kind == 5) {
      ed.Paste(u"pasted\r\nlines\tand a tab\r\n");
      continue;
    }
    ed.ArmUndo();
    // A few edits of the same kind after one caret move make one step.
    for (uint32_t n = 1 + random() % 3; n > 0; --n) {
      if (kind <= 1) ed.InsertChar(u'a' + static_cast<char16_t>(k % 26));
      else if (kind == 2) ed.BreakParagraph();
      else if (kind == 3) ed.DeleteCharAt(false);
      else ed.BackspaceChar();
    }
  }
  const std::vector<std::string> last = Dump(ed);
  ASSERT_EQ(ed.UndoCount(), steps + 60);
  for (size_t k = states.size(); k-- > 0;) {
    ed.Undo();
    ASSERT_EQ(Dump(ed), states[k]) << "undo to the state before edit " << k;
  }
  for (size_t k = 1; k < states.size(); ++k) {
    ed.Redo();
    ASSERT_EQ(Dump(ed), states[k]) << "redo to the state before edit " << k;
  }
  ed.Redo();
  EXPECT_EQ(Dump(ed), last);
  TDvxRichEditorBase::VerifyUndoSteps = verify;
}

// A space typed at the end of a link ends the link there: after a caret
// move the key takes a step before it types, and another before it takes
// the link off the space it typed. The second holds the space, in the link
// still: Undo takes the link's end back first, then the space.
TEST(UndoCopies, ASecondStepInOneEditHoldsWhatTheEditChangedSinceTheFirst) {
  Probe ed;
  ed.Fill(3);
  ed.AddText(u"Visit ");
  ed.AddText(u"the site")->SetURL(u"https://example.org/page");
  ed.AddText(u" now.");
  ed.AddLineBreak();
  // A step taken and the changes since followed from it.
  ed.TypeAt(2, u'#');
  const int32_t steps = ed.UndoCount();
  const auto linkEnd = static_cast<int32_t>(ed.PlainText().find(u"the site") + 8);
  ed.TypeAt(linkEnd, u' ');
  const UString typed = ed.PlainText();
  ASSERT_NE(typed.find(u"the site  now."), UString::npos);
  ASSERT_EQ(ed.UndoCount(), steps + 2);
  // The step before the link's end: the space in the link.
  TDvxRichEditorBase kept;
  kept.KeepNoUndo();
  ed.StepDocumentTo(*ed.undoList_.back(), kept);
  EXPECT_EQ(plat::ToUtf8(kept.PlainText()), plat::ToUtf8(typed));
  auto linked = [](const TDvxRichEditorBase& doc) {
    UString text;
    for (const auto& e : doc.Elements())
      if (!e->URL().empty()) text += e->Text;
    return plat::ToUtf8(text);
  };
  EXPECT_EQ(linked(kept), "the site ");
  EXPECT_EQ(linked(ed), "the site");
  ed.Undo();
  EXPECT_EQ(plat::ToUtf8(ed.PlainText()), plat::ToUtf8(typed));
  EXPECT_EQ(linked(ed), "the site ");
  ed.Undo();
  EXPECT_EQ(ed.PlainText().find(u"the site  now."), UString::npos);
  EXPECT_EQ(linked(ed), "the site");
}

TEST(UndoCopies, AClearedUndoListLetsTheCopiesGo) {
  Probe ed;
  ed.Fill(5);
  ed.TypeAt(3, u'#');
  const TKeptElement kept = ed.Elements().front()->UndoCopy();
  ASSERT_GT(kept.UseCount(), 1u);
  ed.ResetUndoRedo();
  for (const auto& e : ed.Elements()) EXPECT_EQ(e->UndoCopy(), nullptr);
  EXPECT_EQ(kept.UseCount(), 1u);  // held here only
  EXPECT_FALSE(ed.CanUndo());
}

// Undo copies carry their count in themselves: each is of its element's
// own class and holds its state, for every class the stream knows and for
// a class of the user's; the last reference frees it.
TEST(UndoCopies, AKeptCopyKeepsTheElementsClassAndState) {
  struct Custom : TTextElement {
    std::unique_ptr<TREElement> Create() const override { return std::make_unique<Custom>(); }
  };
  std::vector<std::unique_ptr<TREElement>> elements;
  for (const char* name : {"TREElement", "TTextElement", "TLineBreakElement", "TTabElement", "TTableElement",
                           "TPictureElement", "TNamedPictureElement", "TEmoticonPictureElement", "TGraphicElement",
                           "TBulletElement", "TLineElement", "TBulletStart", "TBulletEnd"})
    elements.push_back(CreateElementByClassName(name));
  elements.push_back(std::make_unique<Custom>());
  for (const auto& e : elements) {
    ASSERT_NE(e, nullptr);
    e->Text = u"kept";
    e->Indent = 12;
    const TKeptElement copy = e->KeptCopy();
    EXPECT_EQ(typeid(*copy), typeid(*e)) << e->ClassName();
    EXPECT_TRUE(e->SameState(*copy)) << e->ClassName();
    EXPECT_NE(copy->Serial(), e->Serial());
    TKeptElement second = copy;
    EXPECT_EQ(copy.UseCount(), 2u);
    second = nullptr;
    EXPECT_EQ(copy.UseCount(), 1u);
  }
}

// Paragraph ends that stand alike share one undo copy: a step of a long
// document holds one copy for all of them. One changed in place gets a copy
// of its own at the next step, undo and redo bring back each state, and a
// cleared undo list lets the shared copy go.
TEST(UndoCopies, AlikeParagraphEndsShareOneCopyUntilOneChanges) {
  Probe ed;
  ed.Fill(40);
  auto ends = [&] {
    std::vector<TREElement*> out;
    for (const auto& e : ed.Elements())
      if (Is<TLineBreakElement>(e.get())) out.push_back(e.get());
    return out;
  };
  auto centred = [&] {
    std::vector<int> out;
    const std::vector<TREElement*> all = ends();
    for (size_t k = 0; k < all.size(); ++k)
      if (all[k]->Alignment == TAlignment::taCenter) out.push_back(static_cast<int>(k));
    return out;
  };
  ed.TypeAt(3, u'#');
  std::vector<TREElement*> all = ends();
  ASSERT_EQ(all.size(), 40u);
  const TREElement* shared = all.front()->UndoCopy().get();
  ASSERT_NE(shared, nullptr);
  for (const TREElement* e : all) EXPECT_EQ(e->UndoCopy().get(), shared);

  all[10]->Alignment = TAlignment::taCenter;
  ed.TypeAt(500, u'@');
  all = ends();
  EXPECT_NE(all[10]->UndoCopy().get(), shared);
  EXPECT_EQ(all[10]->UndoCopy()->Alignment, TAlignment::taCenter);
  for (size_t k = 0; k < all.size(); ++k) {
    if (k == 10) continue;
    EXPECT_EQ(all[k]->UndoCopy().get(), shared) << k;
  }

  ed.Undo();
  EXPECT_EQ(centred(), std::vector<int>{10});
  EXPECT_EQ(ed.PlainText().find(u'@'), UString::npos);
  ed.Undo();
  EXPECT_EQ(centred(), std::vector<int>{});
  EXPECT_EQ(ed.PlainText().find(u'#'), UString::npos);
  ed.Redo();
  EXPECT_EQ(centred(), std::vector<int>{10});
  EXPECT_NE(ed.PlainText().find(u'#'), UString::npos);

  const TKeptElement held = ends().front()->UndoCopy();
  ASSERT_GT(held.UseCount(), 2u);
  ed.ResetUndoRedo();
  EXPECT_EQ(held.UseCount(), 1u);  // held here only
}

// Runs of a step are found again by their first copy, and a paragraph
// end's copy is every paragraph end's: a step that compares every element
// still takes each unchanged run whole where runs cut at a fixed length
// would start at paragraph ends (three elements a paragraph: element 512,
// 2048 and 3584 are ends).
TEST(UndoCopies, AStepComparingEveryElementTakesEachUnchangedRunWhole) {
  Probe ed;
  TFont bold = ed.Font;
  bold.Style = TFontStyles::fsBold;
  for (int p = 0; p < 1400; ++p) {
    ed.AddText(u"Paragraph " + plat::IntToStr(p) + u" ");
    ed.AddText(u"in bold", bold);
    ed.AddLineBreak();
  }
  ASSERT_TRUE(Is<TLineBreakElement>(ed.Elements()[2048].get()));
  ed.PushUndo();
  ed.Elements()[3000]->Text = u"changed";
  // A step taken outside an edit that notes its changes compares all.
  ed.PushUndo();
  ASSERT_EQ(ed.undoList_.size(), 2u);
  const auto& a = ed.undoList_[0]->Runs;
  const auto& b = ed.undoList_[1]->Runs;
  std::set<const void*> before;
  for (const auto& r : a) before.insert(r.get());
  size_t shared = 0;
  for (const auto& r : b) shared += before.count(r.get());
  EXPECT_GE(a.size(), 7u);
  EXPECT_EQ(shared, a.size() - 1);
  // Each step holds the run as it stood.
  auto copyAt = [](const TUndoStep& step, size_t at) -> const TREElement& {
    for (const auto& run : step.Runs) {
      if (at < run->size()) return *(*run)[at];
      at -= run->size();
    }
    throw std::out_of_range("no such copy");
  };
  EXPECT_EQ(copyAt(*ed.undoList_[0], 3000).Text, UString(u"Paragraph 1000 "));
  EXPECT_EQ(copyAt(*ed.undoList_[1], 3000).Text, UString(u"changed"));
  EXPECT_TRUE(Is<TLineBreakElement>(&copyAt(*ed.undoList_[1], 2048)));
}

// A document's element keeps the paint pass that marked it selected in the
// word where a kept copy counts its references: made a kept copy, it counts
// from one, whatever mark it held.
TEST(UndoCopies, AnElementMarkedByPaintCountsItsReferencesFromOne) {
  auto e = std::make_unique<TTextElement>();
  e->Selected = true;
  e->SetSelectionMark(41);
  const TKeptElement kept(std::move(e));
  EXPECT_EQ(kept.UseCount(), 1u);
  {
    const TKeptElement second = kept;
    EXPECT_EQ(kept.UseCount(), 2u);
  }
  EXPECT_EQ(kept.UseCount(), 1u);
}

}  // namespace
}  // namespace richedit::test

namespace richedit::test {
namespace {

class LookProbe : public TDvxRichEditorBase {
 public:
  using TDvxRichEditorBase::LoseUndoTracking;
  using TDvxRichEditorBase::PushUndo;
  using TDvxRichEditorBase::TakeElement;
  using TDvxRichEditorBase::TTrackedEdit;
  // Text elements before the list the cases change.
  int32_t TextsBefore = 0;
  int32_t Length() const {
    size_t n = 0;
    for (const auto& e : Elements()) n += ElementPlainText(*e).size();
    return static_cast<int32_t>(n);
  }
};

// Each element's class and state as the stream writes it (a list start's
// with the indent its list started at).
std::vector<std::string> StatesOf(const TDvxRichEditorBase& ed) {
  std::vector<std::string> states;
  for (const auto& e : ed.Elements())
    states.push_back(std::string(e->ClassName()) + " " + plat::ToUtf8(e->Text) + " " + std::to_string(e->Indent) +
                     (Is<TBulletStart>(e.get())
                          ? " from " + std::to_string(static_cast<const TBulletStart*>(e.get())->StartIndent)
                          : ""));
  return states;
}

// What a document saves, as RTF, HTML and text, written from a copy.
std::string SavesOf(TDvxRichEditorBase& ed) {
  TDvxRichEditorBase copy;
  copy.KeepNoUndo();
  ed.CopyDocumentTo(copy);
  std::string out = SavedAs<TDvxRichEditorRTFIO>(copy) + "\n---\n";
  out += SavedAs<TDvxRichEditorHTMLIO>(copy) + "\n---\n";
  return out + SavedText(copy);
}

// A step taken, then the document changed in one way: where the change
// shows nowhere (drawn or saved), CanUndo answers false and Undo leaves the
// document as it is; else Undo brings the step back. The change is made
// behind the record of changes (every element is compared) or within an
// edit that notes it (only the changes are), in a short document and in
// the middle of a long one, whose steps share runs before and after it.
TEST(UndoCopies, AStepThatDiffersOnlyInWhatNothingShowsIsPassedOver) {
  struct Case {
    const char* name;
    std::function<void(LookProbe&)> change;
    bool shows;
  };
  auto textAt = [](LookProbe& ed, int32_t n) {
    n += ed.TextsBefore;
    for (int32_t i = 0; i < ed.ElementCount(); ++i)
      if (Is<TTextElement>(ed.ElementAt(i)) && n-- == 0) return i;
    return -1;
  };
  const Case cases[] = {
      {"a run cut in two of one look",
       [&](LookProbe& ed) {
         const int32_t i = textAt(ed, 1);
         TREElement* run = ed.ElementAt(i);
         auto second = run->Copy();
         second->Text = run->Text.substr(4);
         run->Text = run->Text.substr(0, 4);
         ed.InsertElementAt(i + 1, std::move(second));
       },
       false},
      {"a letter changed", [&](LookProbe& ed) {
         TREElement* run = ed.ElementAt(textAt(ed, 1));
         run->Text = u"Q" + UString(run->Text.substr(1));
       }, true},
      {"a paragraph end that ends the document after its last line's text",
       [](LookProbe& ed) { ed.TakeElement(ed.ElementAt(ed.ElementCount() - 1)); }, false},
      {"a paragraph end put in after the document's last one (an empty line a text save writes)",
       [](LookProbe& ed) { ed.AddLineBreak(); }, true},
      {"a line break inside a paragraph",
       [&](LookProbe& ed) { ed.InsertElementAt(textAt(ed, 1) + 1, std::make_unique<TLineBreakElement>()); }, true},
      {"a list start's indent before its item",
       [](LookProbe& ed) {
         for (int32_t i = 0; i < ed.ElementCount(); ++i)
           if (Is<TBulletStart>(ed.ElementAt(i))) ed.ElementAt(i)->Indent += 6;
       },
       false},
      {"an item's indent",
       [](LookProbe& ed) {
         for (int32_t i = 0; i < ed.ElementCount(); ++i)
           if (Is<TBulletElement>(ed.ElementAt(i))) ed.ElementAt(i)->Indent += 6;
       },
       true},
      {"the indent a list start before its item started its list at",
       [](LookProbe& ed) {
         for (int32_t i = 0; i < ed.ElementCount(); ++i)
           if (auto* start = dynamic_cast<TBulletStart*>(ed.ElementAt(i))) start->StartIndent += 6;
       },
       false},
      {"the paragraph end between a line's text and a list start before its item taken out (the text save joins "
       "the lines)",
       [&](LookProbe& ed) { ed.TakeElement(ed.ElementAt(textAt(ed, 0) + 1)); }, true},
      {"the indent of the paragraph end after a line's text before a list (saves write it)",
       [&](LookProbe& ed) { ed.ElementAt(textAt(ed, 0) + 1)->Indent += 6; }, true},
      {"the indent of a paragraph end between two lines' text, as the next line's",
       [&](LookProbe& ed) { ed.ElementAt(textAt(ed, 4) + 1)->Indent = ed.ElementAt(textAt(ed, 5))->Indent; }, false},
      {"the indent of the paragraph end before a list, as its first item's",
       [&](LookProbe& ed) { ed.ElementAt(textAt(ed, 0) + 1)->Indent = 24; }, false},
      {"the indent of a paragraph end between two lines' text, another",
       [&](LookProbe& ed) { ed.ElementAt(textAt(ed, 4) + 1)->Indent += 6; }, true},
      {"a paragraph end put in between a list's item text and its paragraph end",
       [&](LookProbe& ed) { ed.InsertElementAt(textAt(ed, 1) + 1, std::make_unique<TLineBreakElement>()); }, true},
  };
  for (const int paddings : {0, 400})
    for (const bool noted : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (noted ? ", noted" : ", behind the record") + ", " +
                     std::to_string(paddings) + " paragraphs about");
        LookProbe ed;
        auto pad = [&] {
          for (int p = 0; p < paddings; ++p) {
            ed.AddText(u"Paragraph " + plat::IntToStr(p) + u" about the list.");
            ed.AddLineBreak();
          }
        };
        pad();
        ed.TextsBefore = paddings;
        const int32_t listFrom = ed.Length();
        ed.AddText(u"A paragraph before the list.");
        ed.AddLineBreak();
        ed.AddText(u"The first item");
        ed.AddLineBreak();
        ed.AddText(u"The second item");
        ed.AddLineBreak();
        // Two lines after the list, the second indented.
        ed.AddText(u"A paragraph after the list.");
        ed.AddLineBreak();
        ed.AddText(u"An indented one.");
        ed.AddLineBreak();
        for (const int32_t back : {1, 2}) ed.ElementAt(ed.ElementCount() - back)->Indent = 30;
        ed.SetSelStart(listFrom + 30);
        ed.SetSelLength(20);
        ed.SetSelectionBullets(TBulletType::btNumber);
        pad();
        ed.ResetUndoRedo();
        ed.SetCaret(listFrom + 30);
        const std::vector<std::string> atStep = StatesOf(ed);
        const std::string savedAtStep = SavesOf(ed);
        if (noted) {
          const LookProbe::TTrackedEdit tracked(ed);
          ed.PushUndo();
          c.change(ed);
        } else {
          ed.PushUndo();
          c.change(ed);
          ed.LoseUndoTracking();
        }
        const std::vector<std::string> changed = StatesOf(ed);
        ASSERT_NE(changed, atStep);
        // What nothing shows, no save writes either.
        if (!c.shows) {
          EXPECT_EQ(SavesOf(ed), savedAtStep);
        }
        EXPECT_EQ(ed.CanUndo(), c.shows);
        ed.Undo();
        EXPECT_EQ(StatesOf(ed), c.shows ? atStep : changed);
      }
}

// Whether a paragraph end before a list's first item stands outside every
// list is told by the elements before it: a list's end or an item, or the
// document's start within some thousands of elements. Further down a long
// document without lists it is not told, and the end's indent counts as
// shown (the saves write it differently inside a list).
TEST(UndoCopies, AParagraphEndsIndentBeforeAListIsPassedOverWhereItsPlaceOutsideListsIsTold) {
  for (const size_t runs : {size_t{100}, size_t{5000}}) {
    SCOPED_TRACE(std::to_string(runs) + " paragraphs before");
    std::vector<std::unique_ptr<TREElement>> a, b;
    for (auto* doc : {&a, &b}) {
      for (size_t k = 0; k < runs; ++k) {
        auto text = std::make_unique<TTextElement>();
        text->Text = u"line";
        doc->push_back(std::move(text));
        doc->push_back(std::make_unique<TLineBreakElement>());
      }
      doc->push_back(std::make_unique<TBulletStart>());
      auto item = std::make_unique<TBulletElement>();
      item->Indent = 24;
      doc->push_back(std::move(item));
      auto text = std::make_unique<TTextElement>();
      text->Text = u"item";
      text->Indent = 24;
      doc->push_back(std::move(text));
      doc->push_back(std::make_unique<TBulletEnd>());
    }
    // The last line's paragraph end takes the item's indent in one.
    const size_t end = 2 * runs - 1;
    b[end]->Indent = 24;
    const TUndoStep::TElementAt atA = [&](size_t i) -> const TREElement* { return a[i].get(); };
    const TUndoStep::TElementAt atB = [&](size_t i) -> const TREElement* { return b[i].get(); };
    EXPECT_EQ(TUndoStep::LooksAlike(atA, a.size(), end - 1, end + 1, atB, b.size(), end - 1, end + 1), runs < 1000);
  }
}

}  // namespace
}  // namespace richedit::test
