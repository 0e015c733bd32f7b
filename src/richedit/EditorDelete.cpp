// Removing content: single elements, forward deletion, the selection, the
// clicked graphic, merging equal runs and clearing the document.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

int32_t EndIndex(const TREElement* e) { return e ? e->IndexAtEnd() : 0; }

}  // namespace

bool TDvxRichEditorBase::MoveEndsOff(const TREElement* e, TREElement* before, TREElement* next) {
  if (Selection.FromElement == e) {
    Selection.SetFromElement(next);
    Selection.SetFromChar(0);
  }
  if (Selection.ToElement == e) {
    Selection.SetToElement(before);
    Selection.SetToChar(before ? before->TextLength() : 0);
  }
  if (Caret.Element != e) return false;
  Caret.Element = next;
  Caret.SetCharIndex(0);
  return true;
}

void TDvxRichEditorBase::TakeIndentOfBefore(TREElement* next, const TREElement* before, int32_t at) {
  // A change the undo record and the layout are told of.
  const int32_t indent = before ? before->Indent : 0;
  if (!next || Is<TBulletStart>(next) || Is<TBulletEnd>(next) || next->Indent == indent) return;
  next->Indent = indent;
  ReportChangedIn(at, at + 1);
}

int32_t TDvxRichEditorBase::RemoveElement(TREElement* e) {
  if (!e || !CanModify()) return -1;
  int32_t index = IndexOfElement(e);
  if (index < 0) return -1;
  TREElement* n = ElementAt(index + 1);
  TREElement* p = ElementAt(index - 1);
  if (MoveEndsOff(e, p, n)) DoCaretChanged();
  TakeElement(e);  // frees it; clears Selected and the last-element record
  TakeIndentOfBefore(n, p, index);
  Modified = true;
  Relayout();
  DoChange();
  return index;
}

void TDvxRichEditorBase::RemoveElements(const std::vector<TREElement*>& elements) {
  if (elements.empty() || !CanModify()) return;
  auto& c = context_.Content;
  std::vector<int32_t> places;
  places.reserve(elements.size());
  for (TREElement* e : elements)
    if (const int32_t i = IndexOfElement(e); i >= 0 && (places.empty() || i > places.back())) places.push_back(i);
  if (places.empty()) return;
  // In document order, as RemoveElement on each would: the element before
  // one is the nearest not taken out, the one after it the next in the list
  // (taken out after it, if it is to be).
  const int32_t count = static_cast<int32_t>(c.size());
  bool caretMoved = false;
  TREElement* before = nullptr;
  for (size_t k = 0; k < places.size(); ++k) {
    const int32_t i = places[k];
    if (i > 0 && (k == 0 || places[k - 1] != i - 1)) before = c[static_cast<size_t>(i - 1)].get();
    else if (i == 0) before = nullptr;
    TREElement* e = c[static_cast<size_t>(i)].get();
    TREElement* next = i + 1 < count ? c[static_cast<size_t>(i + 1)].get() : nullptr;
    caretMoved = MoveEndsOff(e, before, next) || caretMoved;
    const int32_t at = i - static_cast<int32_t>(k);
    ReportRemovedAt(at);
    TakeIndentOfBefore(next, before, at);
  }
  // One move of the elements after the first taken out.
  std::vector<std::unique_ptr<TREElement>> owned;
  owned.reserve(places.size());
  size_t to = static_cast<size_t>(places.front()), k = 0;
  for (size_t from = to; from < c.size(); ++from) {
    if (k < places.size() && static_cast<size_t>(places[k]) == from) {
      owned.push_back(std::move(c[from]));
      ++k;
    } else {
      c[to++] = std::move(c[from]);
    }
  }
  c.resize(to);
  for (const auto& e : owned)
    if (e->ListRole() != TREElement::TListRole::None) {
      ++listShape_;
      break;
    }
  ListMarksRemovedAt(places);
  for (const auto& e : owned) {
    if (Selected == e.get()) Selected = nullptr;
    if (lastElement_ == e.get()) lastElement_ = nullptr;
    ForgetElement(e.get());
  }
  if (caretMoved) DoCaretChanged();
  Modified = true;
  Relayout();
  DoChange();
}

void TDvxRichEditorBase::DeleteCaretElementEx(bool backspace) {
  TREElement* e = Caret.Element;
  if (!e) return;
  TREElement* p = PreviousElement(e);
  TREElement* n = ElementAt(IndexOfElement(e) + 1);
  if (RemoveElement(e) < 0) return;
  if (backspace) {
    if (p) SetCaret(p, p->IndexAtEnd());
    else SetCaret(n, 0);
  } else {
    if (n) SetCaret(n, 0);
    else SetCaret(p, EndIndex(p));
  }
}

void TDvxRichEditorBase::DeleteCharAt(bool backspace) {
  // Reported as Backspace is: the layout starts from the caret's paragraph,
  // not from a comparison of every element with the last pass.
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  PushUndoIfArmed();
  const uint64_t shape = listShape_;
  // Each pass either deletes or moves the caret one element on, so the walk
  // ends within the element count.
  for (int32_t guard = ElementCount() + 1; guard > 0 && Caret.Element; --guard) {
    TREElement* e = Caret.Element;
    TREElement* next = NextElement(e);
    auto moveOn = [&] {
      if (!next) return false;
      SetCaret(next, 0);
      return true;
    };
    if (auto* r = dynamic_cast<TTextElement*>(e)) {
      if (Caret.CharIndex >= static_cast<int32_t>(r->Text.size())) {
        if (moveOn()) continue;
        break;
      }
      if (!r->Text.empty() && CanModify()) {
        r->Text.erase(static_cast<size_t>(std::max(0, Caret.CharIndex)), 1);
        Modified = true;
        if (r->Text.empty()) DeleteCaretElementEx(backspace);
      }
      break;
    }
    if (Is<TBulletElement>(e)) {
      if (Caret.CharIndex == 0 && !backspace) {
        DeleteCaretElementEx(false);
        if (Is<TLineBreakElement>(Caret.Element)) DeleteCaretElementEx(false);
        break;
      }
      if (moveOn()) continue;
      break;
    }
    if (IsGraphic(e) || Is<TTabElement>(e)) {
      if (Caret.CharIndex == 0) {
        DeleteCaretElement();
        if (Is<TBulletElement>(next) && Is<TBulletElement>(Caret.Element)) DeleteCaretElementEx(backspace);
        break;
      }
      if (moveOn()) continue;
      break;
    }
    if (Is<TBulletEnd>(e)) {
      if (next) {
        if (Is<TTextElement>(next)) {
          const int32_t i = IndexOfElement(e);
          SwapListEndOn(i);
          ReportChangedIn(i, i + 2);
          Caret.EOL = false;
          SetCaret(next, 0);
          Modified = true;
        } else {
          RemoveElement(next);
        }
      }
      break;
    }
    if (Is<TLineBreakElement>(e)) {
      if (Caret.CharIndex == 0) {
        DeleteCaretElementEx(backspace);
        if (Is<TBulletEnd>(next)) {
          if (TREElement* after = NextElement(next)) {
            const int32_t i = IndexOfElement(next);
            SwapListEndOn(i);
            ReportChangedIn(i, i + 2);
            SetCaret(after, 0);
          }
        } else if (Is<TBulletElement>(next)) {
          RemoveElement(next);
        }
        break;
      }
      if (moveOn()) continue;
      break;
    }
    break;  // any other element: nothing
  }
  // Renumber the list the caret stands in, from the caret's item on; a
  // caret outside any list, or a delete that took no list's start, end or
  // item, leaves the lists as they are. An item taken at the list's end
  // counts too: its label may have been the one that set the column.
  if (listShape_ != shape && (FindCaretBullet(nullptr, nullptr, nullptr) || Is<TBulletStart>(Caret.Element)))
    UpdateBulletList(Caret.Element);
  if (Is<TBulletStart>(Caret.Element)) {
    if (TREElement* n = NextElement(Caret.Element)) SetCaret(n, 1);
  }
  CaretToSelection();
  Refresh();
  DoChange();
}

void TDvxRichEditorBase::DeleteSelection() {
  if (!CanModify()) return;
  // A selection may hold lists and runs far from the caret.
  ReportWideChange();
  struct ChangeSuspension {
    TDvxRichEditorBase& ed;
    bool old;
    explicit ChangeSuspension(TDvxRichEditorBase& e) : ed(e), old(e.suspendChange_) { ed.suspendChange_ = true; }
    ~ChangeSuspension() { ed.suspendChange_ = old; }
  } suspension(*this);

  PushUndo();
  NormalizeSelection();
  TREElement* start = Selection.FromElement;
  TREElement* end = Selection.ToElement;
  int32_t startIdx = Selection.FromChar, endIdx = Selection.ToChar;
  if (Is<TEmoticonPictureElement>(start)) Selected = start;
  if (!start || !end || IndexOfElement(start) < 0 || IndexOfElement(end) < 0) return;
  if (start == end && IsGraphic(start) && Selected != start) return;
  if (start == end && start == Caret.Element && Is<TLineBreakElement>(start)) return;
  if (start == end && startIdx == endIdx) return;  // an empty selection deletes nothing

  TREElement* before = PreviousElement(start);
  TREElement* after = ElementAt(IndexOfElement(end) + 1);
  lastElement_ = nullptr;
  TREElement* target = start;
  int32_t targetIdx = startIdx;
  if (Caret.Element == start && Caret.CharIndex == 0) {
    target = before;
    targetIdx = EndIndex(before);
  }
  if (Caret.Element == end && Caret.CharIndex == end->TextLength() && Is<TTextElement>(end) && after) {
    target = after;
    targetIdx = 0;
  }

  Modified = true;
  int32_t openStarts = 0, unmatchedEnds = 0;
  auto discard = [&](TREElement* e) {
    if (Is<TBulletStart>(e)) ++openStarts;
    else if (Is<TBulletEnd>(e)) {
      if (openStarts > 0) --openStarts;
      else ++unmatchedEnds;
    }
    if (target == e) target = nullptr;
    if (Selected == e) Selected = nullptr;
    if (Caret.Element == e) Caret.Element = nullptr;
    TakeElement(e);
  };

  // Everything between the start and the end goes in one piece, after the
  // start (as the walk below meets them), each counted as it would be.
  auto discardBetween = [&] {
    const int32_t from = IndexOfElement(start) >= 0 ? IndexOfElement(start) + 1 : std::max(0, IndexOfElement(before) + 1);
    const int32_t to = IndexOfElement(end);
    if (to <= from) return;
    for (int32_t i = from; i < to; ++i) {
      TREElement* e = ElementAt(i);
      if (Is<TBulletStart>(e)) ++openStarts;
      else if (Is<TBulletEnd>(e)) {
        if (openStarts > 0) --openStarts;
        else ++unmatchedEnds;
      }
      if (target == e) target = nullptr;
      if (Caret.Element == e) Caret.Element = nullptr;
    }
    TakeElements(from, to - from);
  };

  TREElement* cur = start;
  while (cur) {
    TREElement* next = NextElement(cur);
    const bool isStart = cur == start, isEnd = cur == end;
    if (isStart && !isEnd) {
      // The start is dealt with below first; then the walk goes on at the
      // end, with what lay between gone.
      next = end;
    }
    if (auto* r = dynamic_cast<TTextElement*>(cur)) {
      const size_t len = r->Text.size();
      const size_t s = static_cast<size_t>(std::clamp<int32_t>(startIdx, 0, static_cast<int32_t>(len)));
      const size_t t = static_cast<size_t>(std::clamp<int32_t>(endIdx, 0, static_cast<int32_t>(len)));
      if (isStart && !isEnd) {
        r->Text.erase(s);
        if (r->Text.empty()) {
          bool wasTarget = target == r;
          discard(r);
          if (wasTarget) {
            target = before;
            targetIdx = EndIndex(before);
          }
        }
      } else if (isStart && isEnd) {
        if (t > s) r->Text.erase(s, t - s);
        if (!r->Text.empty()) {
          target = r;
          targetIdx = static_cast<int32_t>(s);
        } else {
          TREElement* p = PreviousElement(r);
          discard(r);
          target = p;
          targetIdx = EndIndex(p);
        }
        break;
      } else if (isEnd) {
        r->Text.erase(0, t);
        if (r->Text.empty()) discard(r);
        break;
      } else {
        discard(r);
      }
    } else if (isEnd) {
      if (endIdx == 0) {
        target = cur;
        targetIdx = 0;
      } else {
        TREElement* p = PreviousElement(cur);
        if (target == cur) {
          target = p;
          targetIdx = EndIndex(p);
        }
        if (Is<TBulletStart>(cur)) ++openStarts;
        else if (Is<TBulletEnd>(cur)) {
          if (openStarts > 0) --openStarts;
          else ++unmatchedEnds;
        }
        if (Caret.Element == cur) Caret.Element = nullptr;
        RemoveElement(cur);
      }
      break;
    } else {
      discard(cur);
    }
    if (isStart && !isEnd) discardBetween();
    cur = next;
  }

  // Caret to the target, selection cleared.
  Caret.Element = nullptr;
  Caret.EOL = false;
  Selection.SetFromElement(nullptr);
  Selection.SetToElement(nullptr);
  Selection.SetFromChar(-1);
  Selection.SetToChar(-1);
  if (target && IndexOfElement(target) >= 0) SetCaret(target, targetIdx);
  else EnsureCaret();

  // Repair the list markers.
  if (openStarts > unmatchedEnds) {
    TREElement* marker;
    if (before && IndexOfElement(before) >= 0) {
      marker = InsertElementAfter(before, std::make_unique<TBulletStart>());
    } else if (IsEmpty()) {
      marker = InsertElementAt(0, std::make_unique<TBulletStart>());
    } else {
      int32_t at = 0;
      for (int32_t i = 0; i < ElementCount(); ++i) {
        if (Is<TBulletEnd>(ElementAt(i))) break;
        if (Is<TBulletElement>(ElementAt(i))) {
          at = i;
          break;
        }
      }
      marker = InsertElementAt(at, std::make_unique<TBulletStart>());
    }
    if (marker) UpdateBulletList(marker);
  } else if (unmatchedEnds > openStarts) {
    TREElement* marker;
    if (after && IndexOfElement(after) >= 0) marker = InsertElementBefore(after, std::make_unique<TBulletEnd>());
    else marker = AddElementOfClass(TBulletEnd());
    if (marker) UpdateBulletList(marker);
  }

  // Each bullet of the caret's list starts its own line again.
  if (FindCaretBullet(nullptr, nullptr, nullptr)) {
    RepairListBreaks(Caret.Element);
    UpdateBulletList(Caret.Element);
  }
  // The items after the cut number on from what is left before it.
  if (after && IndexOfElement(after) >= 0) UpdateBulletList(after);

  Relayout();
  EnsureCaret();
  CaretToSelection();
  Refresh();
  suspendChange_ = suspension.old;
  DoChange();
}

void TDvxRichEditorBase::DeleteSelected() {
  if (!Selected || IndexOfElement(Selected) < 0) return;
  if (CanModify()) {
    Modified = true;
    TREElement* gone = Selected;
    TREElement* before = PreviousElement(gone);
    TakeElement(gone);
    Selected = nullptr;
    Refresh();
    if (before) SetCaret(before, before->IndexAtEnd());
    else SetCaret(nullptr, 0);
    if (Selection.FromElement == gone) {
      Selection.SetFromElement(Caret.Element);
      Selection.SetFromChar(Caret.CharIndex);
    }
    if (Selection.ToElement == gone) {
      Selection.SetToElement(Caret.Element);
      Selection.SetToChar(Caret.CharIndex);
    }
    EnsureCaret();
  }
  DoChange();
}

void TDvxRichEditorBase::TidyElements() {
  // Equal neighbouring runs become one, in one pass over the list: each run
  // merged into the one before it moves the caret and the selection ends it
  // held, and hands that run's indent to the element after it (as removing
  // it would).
  auto& list = context_.Content;
  bool merged = false;
  for (size_t i = 0; i + 1 < list.size() && !merged; ++i) {
    auto* a = dynamic_cast<TTextElement*>(list[i].get());
    auto* b = dynamic_cast<TTextElement*>(list[i + 1].get());
    merged = a && b && a->Equal(*b);
  }
  if (!merged || !CanModify()) {
    Refresh();
    return;
  }
  BeginUpdate();
  ForgetListMarks();
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    auto* a = w > 0 ? dynamic_cast<TTextElement*>(list[w - 1].get()) : nullptr;
    auto* b = dynamic_cast<TTextElement*>(list[r].get());
    if (a && b && a->Equal(*b)) {
      const int32_t shift = static_cast<int32_t>(a->Text.size());
      if (Selection.FromElement == b) {
        Selection.SetFromElement(a);
        Selection.SetFromChar(Selection.FromChar + shift);
      }
      if (Selection.ToElement == b) {
        Selection.SetToElement(a);
        Selection.SetToChar(Selection.ToChar + shift);
      }
      if (Caret.Element == b) SetCaret(a, Caret.CharIndex + shift);
      if (Selected == b) Selected = nullptr;
      if (lastElement_ == b) lastElement_ = nullptr;
      a->Text += b->Text;
      if (r + 1 < list.size()) {
        TREElement* n = list[r + 1].get();
        if (!Is<TBulletStart>(n) && !Is<TBulletEnd>(n)) n->Indent = a->Indent;
      }
      list[r].reset();
      continue;
    }
    if (w != r) list[w] = std::move(list[r]);
    ++w;
  }
  list.resize(w);
  indexHints_ = {};
  Modified = true;
  EndUpdate();
  DoChange();
  Refresh();
}

void TDvxRichEditorBase::Clear() {
  undoIndex_ = 0;
  LoseUndoTracking();
  Modified = false;
  // Caret and selection let go of the elements before they are freed: a
  // selection change is announced, and what listens (the tool bars) asks
  // about the caret's element.
  Caret.Element = nullptr;
  Caret.SetCharIndex(0);
  Selection.SetFromElement(nullptr);
  Selection.SetToElement(nullptr);
  context_.Clear();
  ++listShape_;
  canUndo_ = {};
  ForgetAllElements();
  lastElement_ = nullptr;
  Selected = nullptr;
  CurrentBaseline = TTextBaseLine::tbRegular;
  CurrentAlignment = TAlignment::taLeftJustify;
  Font.Style = TFontStyles::None;
  Relayout();
}

}  // namespace richedit
