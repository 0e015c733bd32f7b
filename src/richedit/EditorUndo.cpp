// Undo and redo by document snapshots. Each element keeps one
// unchangeable copy of itself, made when a snapshot found it changed; the
// snapshots hold those copies in runs, and a run that did not change is
// shared with the snapshot before. A snapshot costs one comparison per
// element and copies only what changed; memory holds the document twice at
// most, however many steps the list has, plus what the steps changed.
#include <unordered_map>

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
  auto step = std::make_unique<TUndoStep>();
  const TElementList& list = context_.Content;
  const size_t count = list.size();
  step->Count = count;
  // Every element's unchangeable copy, made again only where the element
  // changed since the last step took one.
  std::vector<std::shared_ptr<const TREElement>> fresh;
  if (!ShareUndoCopies) fresh.reserve(count);
  undoScratch_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    TREElement& e = *list[i];
    if (!ShareUndoCopies) {
      fresh.emplace_back(e.Copy());
      undoScratch_[i] = fresh.back().get();
    } else {
      if (!e.UndoCopy() || !e.SameState(*e.UndoCopy())) e.SetUndoCopy(std::shared_ptr<const TREElement>(e.Copy()));
      undoScratch_[i] = e.UndoCopy().get();
    }
    const auto at = static_cast<int32_t>(i);
    if (&e == Caret.Element) {
      step->CaretAt = at;
      step->CaretChar = Caret.CharIndex;
    }
    if (&e == Selection.FromElement) {
      step->FromAt = at;
      step->FromChar = Selection.FromChar;
    }
    if (&e == Selection.ToElement) {
      step->ToAt = at;
      step->ToChar = Selection.ToChar;
    }
  }
  // The runs of the step before, by their first copy: a run whose copies
  // all stand again, in the same order, is taken whole.
  std::unordered_map<const TREElement*, const std::shared_ptr<const TUndoStep::TRun>*> runStarts;
  if (ShareUndoCopies && !undoList_.empty())
    for (const auto& run : undoList_.back()->Runs) runStarts.emplace(run->front().get(), &run);
  TUndoStep::TRun pending;
  auto flush = [&] {
    if (pending.empty()) return;
    step->Runs.push_back(std::make_shared<const TUndoStep::TRun>(std::move(pending)));
    pending = {};
  };
  constexpr size_t kRunLength = 512;
  for (size_t i = 0; i < count;) {
    if (!runStarts.empty()) {
      if (const auto found = runStarts.find(undoScratch_[i]); found != runStarts.end()) {
        const TUndoStep::TRun& run = **found->second;
        const bool fits = run.size() <= count - i;
        size_t k = 1;
        while (fits && k < run.size() && run[k].get() == undoScratch_[i + k]) ++k;
        if (fits && k == run.size()) {
          flush();
          step->Runs.push_back(*found->second);
          i += k;
          continue;
        }
      }
    }
    pending.push_back(ShareUndoCopies ? list[i]->UndoCopy() : fresh[i]);
    if (pending.size() == kRunLength) flush();
    ++i;
  }
  flush();
  undoList_.push_back(std::move(step));
  undoIndex_ = static_cast<int32_t>(undoList_.size()) - 1;
}

void TDvxRichEditorBase::ClearUndoList() {
  undoList_.clear();
  // The elements' copies are held for the steps to come; with no step left
  // they go, so that the document is held once.
  for (const auto& e : context_.Content) e->SetUndoCopy(nullptr);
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
  const TUndoStep& s = *undoList_[static_cast<size_t>(undoIndex_)];
  context_.Content.reserve(s.Count);
  int32_t at = 0;
  for (const auto& run : s.Runs)
    for (const auto& kept : *run) {
      auto copy = kept->Copy();
      TREElement* raw = copy.get();
      // A copy of the kept element stands for it until it changes.
      if (ShareUndoCopies) raw->SetUndoCopy(kept);
      context_.Content.push_back(std::move(copy));
      if (at == s.CaretAt) {
        context_.Caret.Element = raw;
        context_.Caret.CharIndex = s.CaretChar;
      }
      if (at == s.FromAt) {
        context_.Selection.FromElement = raw;
        context_.Selection.FromChar = s.FromChar;
      }
      if (at == s.ToAt) {
        context_.Selection.ToElement = raw;
        context_.Selection.ToChar = s.ToChar;
      }
      ++at;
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
  // Keep the live document so that Redo can come back to it, unless it is
  // kept already: after an Undo the document it restored stands one above
  // the index, and while it is unchanged, pushing it again would drop the
  // steps still to redo above it.
  const auto at = static_cast<size_t>(undoIndex_);
  const bool kept = at + 1 < undoList_.size() && undoList_[at + 1]->Equal(context_);
  if (!kept && !undoList_[at]->Equal(context_)) {
    PushUndo();
    --undoIndex_;
  }
  RestoreSnapshot();
  if (undoIndex_ > 0) --undoIndex_;
  // The next edit starts a step of its own, as after a caret move; that
  // step drops what is left to redo, so Redo cannot write over the edit.
  undoArmed_ = true;
}

void TDvxRichEditorBase::Redo() {
  // Undo leaves the index one below the snapshot it showed; a step that
  // would show the document as it stands is passed over, so that one Redo
  // takes back one Undo.
  while (undoIndex_ < static_cast<int32_t>(undoList_.size()) - 1) {
    ++undoIndex_;
    if (!undoList_[static_cast<size_t>(undoIndex_)]->Equal(context_)) {
      RestoreSnapshot();
      undoArmed_ = true;
      return;
    }
  }
}

}  // namespace richedit
