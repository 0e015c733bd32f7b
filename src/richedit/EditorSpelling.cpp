// The editor's side of spell checking: the word walk, error marks on runs
// and moving between them. Which words are wrong is decided elsewhere.
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

// Only these characters split words. Tabs, line ends and every other character count as part of a
// word.
bool TDvxRichEditorBase::IsSpellDelimiter(char16_t c) {
  switch (c) {
    case u' ': case u';': case u'.': case u',': case u':': case u'!': case u'?': case u'"': case u'-':
      return true;
    default:
      return false;
  }
}

// Forgetting an element the word walk points at flags the walk as lost, so CheckNextWord returns
// empty instead of resuming from an element that is gone.
void TDvxRichEditorBase::ForgetElement(const TREElement* e) {
  if (FWord.FromElement == e || FWord.ToElement == e) {
    FWord.FromElement = FWord.ToElement = nullptr;
    wordWalkLost_ = true;
  }
  if (FCurrErr == e) FCurrErr = nullptr;
  ElementGone(e);
}

void TDvxRichEditorBase::ForgetAllElements() {
  if (FWord.FromElement || FWord.ToElement) wordWalkLost_ = true;
  FWord.FromElement = FWord.ToElement = nullptr;
  FCurrErr = nullptr;
  ForgetListMarks();
  AllElementsGone();
}

// Restarts the walk at the first element and clears the lost flag, which is the only way to
// recover after an edit removed the walk's element.
UString TDvxRichEditorBase::CheckFirstWord() {
  FWord.FromElement = FWord.ToElement = nullptr;
  FWord.FromChar = FWord.ToChar = 0;
  wordWalkLost_ = false;
  return CheckNextWord();
}

UString TDvxRichEditorBase::CheckNextWord() {
  UString word;
  // The walk's element went with an edit: it cannot go on.
  if (wordWalkLost_) return word;
  // The walk resumes where the previous word ended; with no previous end it starts at element 0,
  // offset 0.
  int32_t i = FWord.ToElement ? IndexOfElement(FWord.ToElement) : 0;
  size_t from = FWord.ToElement ? static_cast<size_t>(std::max(0, FWord.ToChar)) : 0;
  FWord.FromElement = nullptr;
  FWord.FromChar = 0;
  for (; i >= 0 && i < ElementCount(); ++i, from = 0) {
    TREElement* e = ElementAt(i);
    auto* run = dynamic_cast<TTextElement*>(e);
    // A non-text element ends a word in progress. The walk's end is set to it at offset 0, so the
    // next call resumes there. When no word is in progress, the element is skipped.
    if (!run) {
      if (!word.empty()) {
        FWord.ToElement = e;
        FWord.ToChar = 0;
        return word;
      }
      continue;
    }
    const UString& s = run->Text;
    size_t k = std::min(from, s.size());
    // Leading delimiters are skipped only before a word starts. A run made only of delimiters
    // leaves the start unset.
    if (!FWord.FromElement) {
      while (k < s.size() && IsSpellDelimiter(s[k])) ++k;
      if (k == s.size()) continue;
      FWord.FromElement = run;
      FWord.FromChar = static_cast<int32_t>(k);
    }
    size_t j = k;
    while (j < s.size() && !IsSpellDelimiter(s[j])) ++j;
    word.append(s, k, j - k);
    FWord.ToElement = run;
    FWord.ToChar = static_cast<int32_t>(j);
    // A word is returned only when a delimiter follows it inside the same run. A word reaching its
    // run's end continues into the next text run, so runs "ab" and "cd" give "abcd".
    if (j < s.size() && !word.empty()) return word;
  }
  return word;
}

// Counts marked runs, not words.
int32_t TDvxRichEditorBase::ErrorCount() const {
  int32_t n = 0;
  for (const auto& e : context_.Content)
    if (auto* run = dynamic_cast<const TTextElement*>(e.get()); run && run->Error) ++n;
  return n;
}

void TDvxRichEditorBase::ClearErrors() {
  BeginUpdate();
  for (const auto& e : context_.Content)
    if (auto* run = dynamic_cast<TTextElement*>(e.get())) run->Error = false;
  EndUpdate();
  TidyElements();
  Refresh();
}

void TDvxRichEditorBase::SelectError(TErrorSelection which) {
  if (which != TErrorSelection::esUndo) {
    // esFirst and esLast search from one end of the document. esNext and esPrev search from the
    // current error, skipping it. esUndo keeps the current error and just reselects it.
    if (which == TErrorSelection::esFirst || which == TErrorSelection::esLast) FCurrErr = nullptr;
    const bool forward = which == TErrorSelection::esFirst || which == TErrorSelection::esNext;
    // If the current error is no longer in the list, its index is negative, the loop does not run
    // and no error is found.
    int32_t i = FCurrErr ? IndexOfElement(FCurrErr) : (forward ? 0 : ElementCount() - 1);
    TREElement* found = nullptr;
    for (; i >= 0 && i < ElementCount(); i += forward ? 1 : -1) {
      auto* run = dynamic_cast<TTextElement*>(ElementAt(i));
      if (run && run->Error && run != FCurrErr) {
        found = run;
        break;
      }
    }
    FCurrErr = found;
  }
  if (FCurrErr) {
    Selection.SetFromElement(FCurrErr);
    Selection.SetFromChar(0);
    Selection.SetToElement(FCurrErr);
    Selection.SetToChar(static_cast<int32_t>(FCurrErr->Text.size()));
  } else {
    ClearSelection();
  }
  Refresh();
}

namespace {

TTextElement* MarkedRun(TREElement* e) {
  auto* run = dynamic_cast<TTextElement*>(e);
  return run && run->Error ? run : nullptr;
}

}  // namespace

bool TDvxRichEditorBase::MarkErrorAt(int32_t selStart, int32_t selLength) {
  const int32_t n = ElementCount();
  if (selStart < 0 || selLength <= 0 || n == 0) return false;
  TMarkCursor& c = markCursor_;
  // The cached position is reused only when the document is unchanged, the element still sits at
  // its cached index and selStart is not before the cached offset. Otherwise the search restarts
  // at element 0.
  if (c.modification != modificationCount_ || c.index >= n || ElementAt(c.index) != c.element || selStart < c.offset)
    c = TMarkCursor{ElementAt(0), 0, 0, modificationCount_};
  // The start as SetSelStart finds it, then the end as SetSelLength does.
  int32_t i = c.index, a = c.offset;
  for (; i < n; ++i) {
    const int32_t b = a + OffsetCount(ElementAt(i));
    // An offset equal to an element's end belongs to the next element, except after the last one.
    if (selStart < b || (selStart == b && i == n - 1)) break;
    a = b;
  }
  if (i >= n) return false;
  const int32_t end = selStart + selLength;
  int32_t j = i, aj = a;
  for (; j < n; ++j) {
    const int32_t b = aj + OffsetCount(ElementAt(j));
    // The end element is the first whose end reaches `end`. With lengths 3 and 4, selStart 3 and
    // selLength 2 give element 1 from char 0 to char 2.
    if (b >= end) break;
    aj = b;
  }
  if (j >= n) return false;

  const bool hadSelection = Selection.FromElement || Selection.ToElement;
  // OnChange is detached so the temporary selection fires no events. It is restored even when
  // marking throws.
  TNotifyEvent notify = std::move(Selection.OnChange);
  Selection.OnChange = nullptr;
  Selection.FromElement = ElementAt(i);
  Selection.FromChar = selStart - a;
  Selection.ToElement = ElementAt(j);
  Selection.ToChar = end - aj;
  try {
    MarkSelectionError(true);
  } catch (...) {
    Selection.OnChange = std::move(notify);
    throw;
  }
  // Any earlier selection ends up cleared, and only then is a change reported.
  Selection.FromElement = Selection.ToElement = nullptr;
  Selection.FromChar = Selection.ToChar = 0;
  Selection.OnChange = std::move(notify);
  // Cutting the runs keeps the word's first element at its index and
  // offset (pieces go after it), so the next search can start there.
  c = TMarkCursor{ElementAt(i), i, a, modificationCount_};
  if (hadSelection) DoSelectionChanged();
  return true;
}

void TDvxRichEditorBase::IgnoreSelectedError(UStringView /*errorWord*/) {
  if (TTextElement* run = MarkedRun(FCurrErr)) run->Error = false;
  Refresh();
}

// A run loses its mark only when its whole text equals errorWord.
void TDvxRichEditorBase::IgnoreAllErrors(UStringView errorWord) {
  for (const auto& e : context_.Content)
    if (TTextElement* run = MarkedRun(e.get()); run && run->Text == errorWord) run->Error = false;
  Refresh();
}

// Replaces the whole text of the current error's run, if it is marked.
void TDvxRichEditorBase::CorrectSelectedError(UStringView newWord) {
  if (TTextElement* run = MarkedRun(FCurrErr)) {
    run->Text = UString(newWord);
    run->Error = false;
    Modified = true;
    DoChange();
  }
  Refresh();
}

// Modified and DoChange are set only when some run changed. Refresh runs either way.
void TDvxRichEditorBase::CorrectAllErrors(UStringView errorWord, UStringView newWord) {
  bool changed = false;
  for (const auto& e : context_.Content)
    if (TTextElement* run = MarkedRun(e.get()); run && run->Text == errorWord) {
      run->Text = UString(newWord);
      run->Error = false;
      changed = true;
    }
  if (changed) {
    Modified = true;
    DoChange();
  }
  Refresh();
}

}  // namespace richedit
