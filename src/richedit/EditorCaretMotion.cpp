// Caret motions by position and by word, and their selecting forms.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

// Elements the caret stops on when it moves right.
bool IsRightStop(const TREElement* e) {
  // The caret stops on text, line breaks, tabs, list ends and graphics when it moves right. List
  // starts and bullets are not stops, so the scan in CaretRight walks past them.
  return Is<TTextElement>(e) || Is<TLineBreakElement>(e) || Is<TTabElement>(e) || Is<TBulletEnd>(e) ||
         IsGraphic(e);
}

// Elements whose index 1 means "after it".
bool IsMarkerPosition(const TREElement* e) {
  // For these elements, index 0 is before the element and index 1 is after it. CaretRight uses
  // this to decide whether the caret was already past the element it leaves.
  return IsGraphic(e) || Is<TLineBreakElement>(e) || Is<TTabElement>(e) || Is<TBulletEnd>(e) ||
         Is<TBulletStart>(e) || Is<TBulletElement>(e);
}

int32_t TextSize(const TREElement* e) { return static_cast<int32_t>(e->Text.size()); }

}  // namespace

// Returns true only when it had to place the caret at the start of the document. It returns false
// when a caret already exists or the document is empty, and callers count a true result as a move.
bool TDvxRichEditorBase::CaretToFirstWhenMissing() {
  if (Caret.Element || IsEmpty()) return false;
  SetCaret(FirstElement(), 0);
  CaretToSelection();
  return true;
}

bool TDvxRichEditorBase::CaretRight(bool updateSelection) {
  bool moved = CaretToFirstWhenMissing();
  TREElement* c = Caret.Element;
  if (!c) return moved;
  Caret.EOL = false;
  const int32_t len = TextSize(c);
  const int32_t k = Caret.CharIndex;
  const bool atEnd = Is<TTextElement>(c) && k == len;
  // With at least two characters left in the element, the caret steps one character within it. For
  // example, with "abcde" at k=2 the caret goes to 3. At k=4 (before the last character) or at the
  // end, it leaves the element instead. Markers have length 0, so they always take the else
  // branch.
  if (k < len - 1) {
    SetCaret(c, k + 1);
    moved = true;
  } else {
    // The scan stops at the last element even when that element is not a stop. If c is the last
    // element, the target may be null, and the else branch keeps the caret on c.
    int32_t i = IndexOfElement(c) + 1;
    while (i < ElementCount() - 1 && !IsRightStop(ElementAt(i))) ++i;
    TREElement* target = ElementAt(i);
    if (target && (IsRightStop(target) || Is<TBulletElement>(target))) {
      int32_t index = Caret.CharIndex;
      if (Is<TBulletStart>(c) || Is<TBulletEnd>(c)) index = 1;
      // The caret lands after the target (index 1) when it was after a marker or at the end of a
      // text run. Otherwise it lands before the target. Example: "abc" at k=3 gives next=1, while
      // k=2 gives next=0.
      int32_t next = IsMarkerPosition(c) && index == 1 ? 1 : 0;
      if (atEnd) next = 1;
      // Being after a line break is shown as being at the start of the element that follows it,
      // when there is one.
      if (Is<TLineBreakElement>(target) && next == 1 && NextElement(target))
        SetCaret(NextElement(target), 0);
      else
        SetCaret(target, next);
      moved = true;
    } else {
      // With no stop ahead, the caret goes to the end of c. For a line break, bullet, list start
      // or graphic, that end is index 1.
      int32_t index = len;
      if (Is<TLineBreakElement>(c) || Is<TBulletElement>(c) || Is<TBulletStart>(c) || IsGraphic(c)) {
        index = 1;
        moved = true;
      }
      moved = moved || index != k;
      SetCaret(c, index);
    }
  }
  // A position just after a paragraph end or tab that a list item follows
  // is shown after that item's bullet; after a list end, at the next element.
  c = Caret.Element;
  TREElement* n = NextElement(c);
  if (n && Caret.CharIndex == 1) {
    if ((Is<TLineBreakElement>(c) || Is<TTabElement>(c)) && Is<TBulletElement>(n)) {
      SetCaret(n, Caret.CharIndex);
      moved = true;
    } else if (Is<TBulletEnd>(c)) {
      SetCaret(n, 0);
      moved = true;
    }
  }
  Refresh();
  if (updateSelection) CaretToSelection();
  return moved;
}

bool TDvxRichEditorBase::CaretLeft(bool updateSelection) {
  bool moved = CaretToFirstWhenMissing();
  TREElement* c = Caret.Element;
  if (!c) return moved;
  Caret.EOL = false;
  // Inside an element, or just after a marker (index 1), the caret steps back by one.
  if (Caret.CharIndex >= 1) {
    SetCaret(c, Caret.CharIndex - 1);
    Refresh();
    moved = true;
  } else if (TREElement* p = PreviousElement(c)) {
    while (IndexOfElement(p) >= 1 && !Is<TTextElement>(p) && !Is<TLineBreakElement>(p) && !Is<TTabElement>(p) &&
           !IsGraphic(p))
      p = PreviousElement(p);
    SetCaret(p, Is<TTextElement>(p) ? std::max(0, TextSize(p) - 1) : 0);
    Refresh();
    moved = true;
  }
  if (updateSelection) CaretToSelection();
  return moved;
}

void TDvxRichEditorBase::CaretWordRight(bool updateSelection) {
  TREElement* e = Caret.Element;
  if (!e) return;
  // Breaks, then list starts, then list ends, then bullets are each passed once, in that order.
  // Each skip stops at the last element.
  auto skip = [&](auto pred) {
    while (pred(e) && NextElement(e)) e = NextElement(e);
  };
  skip([](const TREElement* x) { return Is<TLineBreakElement>(x); });
  skip([](const TREElement* x) { return Is<TBulletStart>(x); });
  skip([](const TREElement* x) { return Is<TBulletEnd>(x); });
  skip([](const TREElement* x) { return Is<TBulletElement>(x); });
  // A graphic counts as one word. The caret goes to the start of the next element, or after the
  // graphic if nothing follows.
  if (IsGraphic(e)) {
    if (TREElement* n = NextElement(e))
      SetCaret(n, 0);
    else
      SetCaret(e, 1);
    if (updateSelection) CaretToSelection();
    Refresh();
    return;
  }
  if (e != Caret.Element) {
    SetCaret(e, 0);
    Caret.EOL = false;
  }
  const UStringView t = e->Text;
  const int32_t k = std::clamp(Caret.CharIndex, 0, TextSize(e));
  if (k < TextSize(e)) {
    const UStringView s = t.substr(static_cast<size_t>(k));
    // If the rest of the run has a delimiter past its first character, the caret goes past that
    // delimiter and any that follow it. For "foo bar" from k=0, that gives 4. Otherwise the caret
    // goes to the end of the run and the search goes on in the following elements.
    int32_t i = FirstDelimiterPos(s);
    if (i > 0) {
      while (i < static_cast<int32_t>(s.size()) && IsDelimiter(s[static_cast<size_t>(i)])) ++i;
      SetCaret(e, k + i);
      if (updateSelection) CaretToSelection();
      return;
    }
    SetCaret(e, k + static_cast<int32_t>(s.size()));
  }
  // A line break sends the caret to the next text run or graphic, or to just after the break (with
  // EOL set) when none follows. A graphic stops the caret before it. A run with a delimiter at
  // position 1 or later stops the caret at that delimiter. Runs without one are passed.
  for (TREElement* x = NextElement(e); x; x = NextElement(x)) {
    if (Is<TLineBreakElement>(x)) {
      TREElement* n = NextElement(x);
      while (n && !Is<TTextElement>(n) && !IsGraphic(n)) n = NextElement(n);
      if (n) {
        SetCaret(n, 0);
        Caret.EOL = false;
      } else {
        SetCaret(x, 1);
        Caret.EOL = true;
      }
      break;
    }
    if (IsGraphic(x)) {
      SetCaret(x, 0);
      break;
    }
    const int32_t v = FirstDelimiterPos(x->Text);
    if (v >= 1) {
      SetCaret(x, v);
      break;
    }
  }
  if (updateSelection) CaretToSelection();
}

void TDvxRichEditorBase::CaretWordLeft(bool updateSelection) {
  TREElement* e = Caret.Element;
  if (!e) return;
  // At the start of a run, the search begins in the element before it. Non-text elements are
  // passed; if there is no text before the caret, nothing changes.
  if (Is<TTextElement>(e) && Caret.CharIndex == 0) e = PreviousElement(e);
  while (e && !Is<TTextElement>(e)) e = PreviousElement(e);
  if (!e) return;
  if (e != Caret.Element) {
    SetCaret(e, e->TextLength());
    Caret.EOL = false;
  }
  const UStringView t = e->Text;
  const int32_t k = std::clamp(Caret.CharIndex, 0, TextSize(e));
  // p steps back over delimiters, then over word characters, so p+1 is the start of the word. For
  // "foo bar" with k=7, p ends at 3 and the caret goes to 4. With k=4, p reaches -1.
  int32_t p = k - 1;
  auto delimiterAt = [&](int32_t i) { return IsDelimiter(t[static_cast<size_t>(i)]); };
  while (p >= 0 && delimiterAt(p)) --p;
  while (p >= 0 && !delimiterAt(p)) --p;
  if (p >= 0 && k > 0) {
    SetCaret(e, p + 1);
  } else {
    // The word starts this run: look back through the runs before it.
    TREElement* prev = PreviousElement(e);
    if (!Is<TTextElement>(prev)) {
      SetCaret(e, 0);
    } else {
      // The search goes back run by run. A non-text element, or the absence of one, puts the caret
      // at the start of the element (or at the first element). A run with a delimiter past
      // position 0 puts the caret on that delimiter. The first element puts the caret at its
      // start.
      for (TREElement* x = prev;; x = PreviousElement(x)) {
        if (!Is<TTextElement>(x)) {
          SetCaret(x ? x : FirstElement(), 0);
          break;
        }
        const int32_t last = LastDelimiterPos(x->Text);
        if (last > 0) {
          SetCaret(x, last);
          break;
        }
        if (!PreviousElement(x)) {
          SetCaret(x, 0);
          break;
        }
      }
    }
  }
  if (updateSelection) CaretToSelection();
}

// The anchor is taken from the caret before the motion. The motion runs with updateSelection
// false, so it does not reset that anchor. Only the selection's to-end then follows the caret.
template <class Motion>
void TDvxRichEditorBase::ExtendSelection(Motion motion) {
  if (!Selection.FromElement) CaretToSelection();
  motion();
  Selection.SetToElement(Caret.Element);
  Selection.SetToChar(Caret.CharIndex);
}

void TDvxRichEditorBase::SelectRight() {
  ExtendSelection([this] { CaretRight(false); });
}
void TDvxRichEditorBase::SelectLeft() {
  ExtendSelection([this] { CaretLeft(false); });
}
void TDvxRichEditorBase::SelectWordRight() {
  ExtendSelection([this] { CaretWordRight(false); });
}
void TDvxRichEditorBase::SelectWordLeft() {
  ExtendSelection([this] { CaretWordLeft(false); });
}

}  // namespace richedit
