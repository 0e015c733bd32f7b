// Find, replace and highlight over the runs of the element list.
#include <algorithm>
#include <vector>

#include "platform/rtl/CaseMapping.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

// Any text holding "://" or "mailto:" anywhere counts; nothing else about it is checked.
bool TDvxRichEditorBase::IsURLText(UStringView text) const {
  return text.find(u"://") != UStringView::npos || text.find(u"mailto:") != UStringView::npos;
}

bool TDvxRichEditorBase::FindStep(TREElement* start, int32_t skip, bool replace, bool matchCase,
                                  UStringView replacement, UStringView text) {
  // The search terms are stored before the early return, so FindNext and ReplaceNext can repeat
  // even a search that failed.
  FFindText = UString(text);
  FReplaceText = UString(replacement);
  FFindMatchCase = matchCase;
  if (IsEmpty() || text.empty()) return false;
  // Positions in the joined text are used directly as offsets into each run's own text, so the
  // uppercased form must keep each text's length.
  const UString needle = matchCase ? UString(text) : plat::UpperCaseKeepLength(text);
  const size_t n = needle.size();

  // The running text of adjacent runs and where each run starts in it.
  struct Piece {
    TTextElement* run;
    size_t at;
  };
  // Only adjacent text runs are joined. Any other element clears the joined text, so a match never
  // spans a tab or break. It also drops the skip, which applies only to runs joined from the start
  // element on.
  std::vector<Piece> pieces;
  UString running;
  size_t from = static_cast<size_t>(std::max(0, skip));
  size_t hit = UString::npos;
  for (int32_t i = std::max(0, IndexOfElement(start)); i < ElementCount() && hit == UString::npos; ++i) {
    auto* run = dynamic_cast<TTextElement*>(ElementAt(i));
    if (!run) {
      running.clear();
      pieces.clear();
      from = 0;
      continue;
    }
    const size_t before = running.size();
    pieces.push_back({run, before});
    if (matchCase) running += run->Text.View();
    else running += plat::UpperCaseKeepLength(run->Text);
    // Matches ending before this run were looked for already.
    const size_t earliest = before >= n ? before - n + 1 : 0;
    if (running.size() >= n) hit = running.find(needle, std::max(from, earliest));
  }
  if (hit == UString::npos) return false;

  // Finds the first piece whose text reaches past pos; if none does, it uses the last piece.
  auto pieceAt = [&](size_t pos) {
    auto it = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& p) { return pos < p.at + p.run->Text.size(); });
    return it == pieces.end() ? pieces.back() : *it;
  };
  const Piece first = pieceAt(hit);
  const Piece last = pieceAt(hit + n - 1);
  // The caret and the selection are set to the match. The to-end is one past the match's last
  // character, in its own run. Example: runs "ab" at 0 and "cd" at 2 with needle "bc" give hit=1,
  // from (run 0, 1) and to (run 1, 1).
  SetCaret(first.run, static_cast<int32_t>(hit - first.at));
  Selection.SetFromElement(first.run);
  Selection.SetFromChar(static_cast<int32_t>(hit - first.at));
  Selection.SetToElement(last.run);
  Selection.SetToChar(static_cast<int32_t>(hit + n - last.at));
  if (replace && CanModify()) ReplaceMatch(replacement);
  Refresh();
  return true;
}

void TDvxRichEditorBase::ReplaceMatch(UStringView replacement) {
  // Both selection ends must be text runs, as FindStep leaves them.
  auto* first = static_cast<TTextElement*>(Selection.FromElement);
  auto* last = static_cast<TTextElement*>(Selection.ToElement);
  const auto from = static_cast<size_t>(Selection.FromChar);
  const auto to = static_cast<size_t>(Selection.ToChar);
  Modified = true;
  if (first == last && from == 0 && to == first->Text.size()) {
    first->Text = UString(replacement);
  } else {
    if (first == last) {
      first->Text.erase(from, to - from);
    } else {
      first->Text.erase(from);
      last->Text.erase(0, to);
      // Emptied runs are collected first, because each RemoveElement shifts the indices this loop
      // walks.
      std::vector<TREElement*> emptied;
      for (int32_t i = IndexOfElement(first) + 1; i <= IndexOfElement(last); ++i)
        if (ElementAt(i)->Text.empty()) emptied.push_back(ElementAt(i));
      for (TREElement* e : emptied) RemoveElement(e);
    }
    first->Text.insert(from, replacement);
    // When the run ends up empty, it is removed and the selection collapses to the caret, at the
    // end of the element before it or the start of the one after it.
    if (first->Text.empty()) {
      TREElement* before = PreviousElement(first);
      TREElement* after = NextElement(first);
      RemoveElement(first);
      if (before) SetCaret(before, before->IndexAtEnd());
      else SetCaret(after, 0);
      CaretToSelection();
      DoChange();
      return;
    }
  }
  // The selection covers the inserted replacement and the caret stands after it, so ReplaceAll
  // goes on past the new text.
  const auto end = static_cast<int32_t>(from + replacement.size());
  Selection.SetFromElement(first);
  Selection.SetFromChar(static_cast<int32_t>(from));
  Selection.SetToElement(first);
  Selection.SetToChar(end);
  SetCaret(first, end);
  DoChange();
}

bool TDvxRichEditorBase::FindFromCaret(bool replace, bool matchCase, UStringView replacement, UStringView text) {
  if (IsEmpty() || text.empty()) return FLastResult = false;
  EnsureCaret();
  TREElement* last = LastElement();
  // A search from the very end, or after a failed search, wraps to the start of the document.
  // Otherwise it begins one character past the caret.
  const bool atEnd = Caret.Element == last && Caret.CharIndex >= last->IndexAtEnd();
  int32_t skip = std::max(0, Caret.CharIndex) + 1;
  if (atEnd || !FLastResult) {
    SetCaret(FirstElement(), 0);
    skip = 0;
  }
  // The whole replace is one undo step, pushed before anything changes.
  if (replace && CanModify()) PushUndo();
  FLastResult = FindStep(Caret.Element, skip, replace, matchCase, replacement, text);
  return FLastResult;
}

bool TDvxRichEditorBase::Find(UStringView text, bool matchCase) { return FindFromCaret(false, matchCase, u"", text); }

bool TDvxRichEditorBase::Replace(UStringView text, UStringView replacement, bool matchCase) {
  return FindFromCaret(true, matchCase, replacement, text);
}

bool TDvxRichEditorBase::FindFirst(UStringView text, bool matchCase) {
  if (IsEmpty() || text.empty()) return false;
  SetCaret(FirstElement(), 0);
  return FindStep(FirstElement(), 0, false, matchCase, u"", text);
}

bool TDvxRichEditorBase::ReplaceFirst(UStringView text, UStringView replacement, bool matchCase) {
  if (IsEmpty() || text.empty()) return false;
  SetCaret(FirstElement(), 0);
  if (CanModify()) PushUndo();
  return FindStep(FirstElement(), 0, true, matchCase, replacement, text);
}

bool TDvxRichEditorBase::FindNext() {
  if (IsEmpty() || FFindText.empty()) return false;
  EnsureCaret();
  // The copies keep the views handed to FindStep valid while FindStep reassigns the stored
  // strings.
  const UString text = FFindText, replacement = FReplaceText;
  return FindStep(Caret.Element, std::max(0, Caret.CharIndex) + 1, false, FFindMatchCase, replacement, text);
}

bool TDvxRichEditorBase::ReplaceNext() {
  if (IsEmpty() || FFindText.empty()) return false;
  EnsureCaret();
  if (CanModify()) PushUndo();
  const UString text = FFindText, replacement = FReplaceText;
  return FindStep(Caret.Element, std::max(0, Caret.CharIndex) + 1, true, FFindMatchCase, replacement, text);
}

// One undo step covers every replacement. Each search starts at the caret, which ReplaceMatch
// leaves just after the text it inserted.
bool TDvxRichEditorBase::ReplaceAll(UStringView text, UStringView replacement, bool matchCase) {
  if (IsEmpty() || text.empty()) return false;
  if (CanModify()) PushUndo();
  SetCaret(FirstElement(), 0);
  bool any = false;
  // Each step searches on after the replacement it inserted.
  while (Caret.Element && FindStep(Caret.Element, Caret.CharIndex, true, matchCase, replacement, text)) any = true;
  return any;
}

bool TDvxRichEditorBase::Highlight(UStringView text, bool matchCase) {
  bool found = FindFirst(text, matchCase);
  const bool any = found;
  // FindFirst leaves the caret at the start of a match, so FindNext searches from one character
  // later. That means overlapping matches are each marked.
  while (found) {
    SetSelectionHighlight();
    found = FindNext();
  }
  if (any) ClearSelection();
  return any;
}

// Clearing every flag can leave runs equal to their neighbours again; TidyElements then merges
// them.
void TDvxRichEditorBase::UnHighlight() {
  for (const auto& e : context_.Content) e->Highlight = false;
  TidyElements();
  Refresh();
}

}  // namespace richedit
