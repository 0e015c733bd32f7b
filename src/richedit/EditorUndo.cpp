// Undo and redo by whole-document snapshots.
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

bool TDvxRichEditorBase::CanUndo() const {
  return undoIndex_ > 0 || (undoIndex_ == 0 && undoList_.size() == 1);
}

bool TDvxRichEditorBase::CanRedo() const { return undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1; }

void TDvxRichEditorBase::CopyContext(TContext& target) {
  for (const auto& e : context_.Content) {
    auto copy = e->Copy();
    TREElement* raw = copy.get();
    target.Content.push_back(std::move(copy));
    if (e.get() == Caret.Element) {
      target.Caret.Element = raw;
      target.Caret.CharIndex = Caret.CharIndex;
    }
    if (e.get() == Selection.FromElement) {
      target.Selection.FromElement = raw;
      target.Selection.FromChar = Selection.FromChar;
    }
    if (e.get() == Selection.ToElement) {
      target.Selection.ToElement = raw;
      target.Selection.ToChar = Selection.ToChar;
    }
  }
}

void TDvxRichEditorBase::PrepareScratch(TDvxRichEditorBase& scratch) const {
  scratch.Font = Font;
  scratch.FontColor = FontColor;
  scratch.Color = Color;
  scratch.BulletSpacing = BulletSpacing;
  scratch.SetMeasurer(measurer_);
}

void TDvxRichEditorBase::CopyDocumentTo(TDvxRichEditorBase& target) {
  target.Clear();
  PrepareScratch(target);
  target.Producer = Producer;
  target.SpaceAsNbsp = SpaceAsNbsp;
  target.HTMLImages = HTMLImages;
  target.URLColor = URLColor;
  target.TabSize = TabSize;
  target.PageMargin = PageMargin;
  TContext& c = target.context_;
  CopyContext(c);
  if (c.Selection.FromElement) {
    target.Selection.SetFromElement(c.Selection.FromElement);
    target.Selection.SetFromChar(c.Selection.FromChar);
  }
  if (c.Selection.ToElement) {
    target.Selection.SetToElement(c.Selection.ToElement);
    target.Selection.SetToChar(c.Selection.ToChar);
  }
  target.SetCaret(c.Caret.Element, c.Caret.CharIndex);
  target.SelectionType = SelectionType;
}

void TDvxRichEditorBase::PushUndo() {
  while (undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1) undoList_.pop_back();
  auto snapshot = std::make_unique<TContext>();
  CopyContext(*snapshot);
  undoList_.push_back(std::move(snapshot));
  undoIndex_ = static_cast<int32_t>(undoList_.size()) - 1;
}

void TDvxRichEditorBase::PushUndoIfArmed() {
  if (!undoArmed_) return;
  PushUndo();
  undoArmed_ = false;
}

void TDvxRichEditorBase::RestoreSnapshot() {
  if (undoList_.empty()) {
    Clear();
    SetCaret(nullptr, 0);
    EnsureCaret();
    return;
  }
  // Nothing may point at the live elements once they are freed, and no one
  // is told of a change until the copies are in place: a selection change
  // refreshes the tool bars, which ask about the caret's element.
  Caret.Element = nullptr;
  Selection.FromElement = Selection.ToElement = nullptr;
  Selected = nullptr;
  lastElement_ = nullptr;
  context_.Clear();
  ForgetAllElements();
  const TContext& s = *undoList_[static_cast<size_t>(undoIndex_)];
  for (const auto& e : s.Content) {
    auto copy = e->Copy();
    TREElement* raw = copy.get();
    context_.Content.push_back(std::move(copy));
    if (e.get() == s.Caret.Element) {
      context_.Caret.Element = raw;
      context_.Caret.CharIndex = s.Caret.CharIndex;
    }
    if (e.get() == s.Selection.FromElement) {
      context_.Selection.FromElement = raw;
      context_.Selection.FromChar = s.Selection.FromChar;
    }
    if (e.get() == s.Selection.ToElement) {
      context_.Selection.ToElement = raw;
      context_.Selection.ToChar = s.Selection.ToChar;
    }
  }
  Selection.FromElement = context_.Selection.FromElement;
  Selection.FromChar = context_.Selection.FromChar;
  Selection.ToElement = context_.Selection.ToElement;
  Selection.ToChar = context_.Selection.ToChar;
  SetCaret(context_.Caret.Element, context_.Caret.CharIndex);
  if (!Caret.Element) EnsureCaret();
  DoSelectionChanged();
  Refresh();
}

void TDvxRichEditorBase::Undo() {
  if (undoIndex_ < 0 || undoList_.empty()) return;
  if (undoIndex_ >= static_cast<int32_t>(undoList_.size())) return;
  // Compare the live document with the snapshot; when it differs, keep it so
  // that Redo can come back to it.
  if (!undoList_[static_cast<size_t>(undoIndex_)]->Equal(context_)) {
    PushUndo();
    --undoIndex_;
  }
  RestoreSnapshot();
  if (undoIndex_ > 0) --undoIndex_;
}

void TDvxRichEditorBase::Redo() {
  // Undo leaves the index one below the snapshot it showed; a step that
  // would show the document as it stands is passed over, so that one Redo
  // takes back one Undo.
  while (undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1) {
    ++undoIndex_;
    if (!undoList_[static_cast<size_t>(undoIndex_)]->Equal(context_)) {
      RestoreSnapshot();
      return;
    }
  }
}

}  // namespace richedit
