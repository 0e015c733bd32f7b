// Merge fields: runs standing for a named value until a merge fills them.
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

void TDvxRichEditorBase::SetSelectionMergeField(UStringView mergeName) {
  // Nothing happens unless the first selected element is text. All selected texts are then joined
  // into it, it takes the merge name, and the other elements are removed. Undo is pushed before
  // any change, and Refresh runs in every case.
  if (!CanModify()) return;
  const std::vector<TREElement*> collected = CollectSelectionElements(TSelectionType::stDefault);
  if (!collected.empty() && Is<TTextElement>(collected.front())) {
    PushUndo();
    TREElement* field = collected.front();
    UString text;
    for (TREElement* e : collected) text += e->Text;
    field->SetMergeRef(UString(mergeName));
    field->Text = std::move(text);
    // Removal starts at 1, so the first element, which now holds the joined text, stays.
    for (size_t i = 1; i < collected.size(); ++i) RemoveElement(collected[i]);
    SetCaret(field, 0);
    SelectWordAtCaret();
    Modified = true;
    DoChange();
  }
  Refresh();
}

void TDvxRichEditorBase::GetMergeFields(std::vector<UString>& list) const {
  // Names are appended to whatever list already holds, and duplicates are kept.
  for (const auto& e : context_.Content)
    if (!e->MergeRef().empty()) list.push_back(e->MergeRef());
}

namespace {

const TMergeLine* FindMergeLine(const TMergeList& lines, UStringView name) {
  // Lines are read as name=value. A line with no '=' is skipped, and the first line whose name
  // SameText matches wins.
  for (const TMergeLine& line : lines) {
    const size_t eq = line.Text.find(u'=');
    if (eq != UString::npos && plat::SameText(UStringView(line.Text).substr(0, eq), name)) return &line;
  }
  return nullptr;
}

}  // namespace

void TDvxRichEditorBase::Merge(const TMergeList& namesAndValues) {
  FMergeContext.Clear();
  // The whole content is copied into FMergeContext before any field changes, and that copy is what
  // UnMerge restores.
  CopyContext(FMergeContext);
  for (int32_t i = 0; i < ElementCount(); ++i) {
    TREElement* e = ElementAt(i);
    if (e->MergeRef().empty()) continue;
    if (const TMergeLine* line = FindMergeLine(namesAndValues, e->MergeRef())) {
      // The value is everything after the first '='.
      e->Text = line->Text.substr(line->Text.find(u'=') + 1);
      if (line->Picture) {
        auto picture = std::make_unique<TPictureElement>();
        picture->SetPicture(line->Picture);
        // The picture goes in before the field, which moves to i+1. The ++i plus the loop's own
        // step then pass beyond the field.
        InsertElementAt(i, std::move(picture));
        ++i;
      }
      e->SetMergeRef({});
    } else {
      UString value;
      bool doMerge = true;
      // The DoMergeField handler may supply a value. If doMerge comes back false, the element
      // keeps its text and stays a field.
      DoMergeField(e->MergeRef(), value, doMerge);
      if (doMerge) {
        e->Text = std::move(value);
        e->SetMergeRef({});
      }
    }
  }
  FIsMerged = true;
  Modified = true;
  DoChange();
  RepaintWhole();
}

void TDvxRichEditorBase::UnMerge() {
  // With no snapshot, the current content stays as it is.
  if (FMergeContext.Content.empty()) return;
  const TContext& s = FMergeContext;
  context_.Clear();
  ForgetAllElements();
  Caret.Element = nullptr;
  Selected = nullptr;
  lastElement_ = nullptr;
  for (const auto& e : s.Content) {
    auto copy = e->Copy();
    // Caret.Element is remapped from the snapshot's element to its copy, so it points into the new
    // content.
    if (e.get() == s.Caret.Element) Caret.Element = copy.get();
    context_.Content.push_back(std::move(copy));
  }
  // Layout runs before the char index is restored.
  Relayout();
  Caret.SetCharIndex(Caret.Element ? s.Caret.CharIndex : 0);
  ClearSelection();
  FIsMerged = false;
  DoChange();
  RepaintWhole();
}

}  // namespace richedit
