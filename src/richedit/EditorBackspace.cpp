// Backspace: the character before the caret, and the joins and list
// changes that Backspace makes at the start of paragraphs and list items.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

// The position at the end of an element: a run's length, 1 after anything
// else, 0 when there is no element.
int32_t EndOf(const TREElement* e) {
  if (!e) return 0;
  return Is<TTextElement>(e) ? e->TextLength() : 1;
}

}  // namespace

// The run's text goes to both correction callbacks, and its error flag is cleared only when
// neither reports an error; it is never set here.
void TDvxRichEditorBase::CorrectAfterDelete(TTextElement* run) {
  if (!run) return;
  UString word = run->Text;
  bool error = false;
  if (FOnAutoCorrectWord) FOnAutoCorrectWord(word, error);
  if (OnCorrectWord) OnCorrectWord(word, error);
  if (!error) run->Error = false;
}

void TDvxRichEditorBase::BackspaceChar() {
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  if (!CanModify()) return;
  PushUndoIfArmed();
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  // Taken before any change, so the walk at the end can tell whether this edit altered the
  // document's list marks.
  const uint64_t shape = listShape_;
  TypingAttributesChanged = false;
  TREElement* c = Caret.Element;
  if (!c) return;
  const int32_t k = Caret.CharIndex;
  TREElement* p = PreviousElement(c);

  if (auto* run = dynamic_cast<TTextElement*>(c)) {
    if (k > 0) {
      const bool marked = run->Error;
      // Deleting a run's only character, as with text "a" and the caret at 1, takes out the whole
      // run; the caret goes to the end of the element before, or else to the start of the one
      // after.
      if (k - 1 == 0 && run->Text.size() < 2) {
        TREElement* n = NextElement(c);
        RemoveElement(c);
        SetCaret(p ? p : n, p ? EndOf(p) : 0);
      } else {
        SetCaret(c, k - 1);
        DeleteCharAt(true);
        // The forward delete can take the run away or move the caret out of it, so the recheck
        // runs only while the caret is still in it.
        if (marked && Caret.Element == c) CorrectAfterDelete(run);
      }
    } else if (!p) {
      // At the document's very start Backspace deletes nothing and only clears an indent.
      if (c->Indent > 0) {
        c->Indent = 0;
        Modified = true;
      }
    } else if (Is<TBulletElement>(p)) {
      // At the start of a list item.
      TREElement* n = NextElement(c);
      TREElement* q = PreviousElement(p);
      const int32_t indent = c->Indent;
      TREElement* keep = c;
      // An item whose text run is empty loses both run and bullet; otherwise the run keeps the
      // indent it had before the bullet went.
      if (run->Text.empty()) {
        RemoveElement(c);
        keep = nullptr;
      }
      RemoveElement(p);
      if (keep) keep->Indent = indent;
      SetCaret(keep ? keep : n, 0);
      if (Is<TBulletStart>(q) && Is<TBulletEnd>(n)) {
        // The list's only item leaves it.
        TREElement* before = PreviousElement(q);
        RemoveElement(q);
        RemoveElement(n);
        if (keep) keep->Indent = indent;
        SetCaret(before ? before : FirstElement(), before ? before->IndexAtEnd() : 0);
      } else if (Is<TBulletStart>(q)) {
        // The first item leaves the list; the list starts at the next item.
        TBulletElement* b = nullptr;
        for (TREElement* x = NextElement(q); x && !Is<TBulletEnd>(x); x = NextElement(x))
          if ((b = dynamic_cast<TBulletElement*>(x))) break;
        if (b) {
          const int32_t from = IndexOfElement(q), to = IndexOfElement(b);
          // Elements from the old start up to the next bullet leave the list, so their indents
          // drop to 0 before the start mark moves in front of that bullet.
          for (int32_t i = from; i < to; ++i) ElementAt(i)->Indent = 0;
          ReportChangedIn(from, to);
          auto start = std::make_unique<TBulletStart>();
          start->Font = b->Font;
          RemoveElement(q);
          InsertElementBefore(b, std::move(start));
          UpdateBulletList(b);
        }
      } else if (q) {
        UpdateBulletList(q);
      }
    } else if (Is<TLineBreakElement>(p)) {
      RemoveElement(p);
      SetCaret(c, 0);
    } else {
      CaretLeft(true);
      DeleteCharAt(true);
    }
  } else if (IsGraphic(c) || Is<TTabElement>(c)) {
    if (k >= 1) {
      TREElement* n = NextElement(c);
      RemoveElement(c);
      if (p)
        SetCaret(p, p->IndexAtEnd());
      else
        SetCaret(n, 0);
    } else if (CaretLeft(true)) {
      DeleteCharAt(true);
    }
  } else if (Is<TBulletStart>(c)) {
    TREElement* n = NextElement(c);
    // A list start directly followed by its end goes with it; a start before any other element is
    // left as it is.
    if (Is<TBulletEnd>(n)) {
      RemoveElement(c);
      RemoveElement(n);
      SetCaret(p ? p : FirstElement(), EndOf(p));
    }
  } else if (Is<TBulletElement>(c)) {
    TREElement* n = NextElement(c);
    RemoveElement(c);
    TREElement* target = n;
    // An empty run or a line break right after the bullet goes with it, so no empty paragraph is
    // left in its place.
    if (Is<TTextElement>(n) && n->Text.empty()) {
      target = NextElement(n);
      RemoveElement(n);
    } else if (Is<TLineBreakElement>(n)) {
      RemoveElement(n);
      target = p;
    }
    SetCaret(target, Is<TBulletEnd>(target) ? 1 : 0);
    if (Is<TBulletStart>(p)) {
      TBulletElement* later = nullptr;
      for (TREElement* x = NextElement(p); x && !Is<TBulletEnd>(x); x = NextElement(x))
        if ((later = dynamic_cast<TBulletElement*>(x))) break;
      // With the first item gone, a list left without items loses both marks; otherwise the start
      // moves before the next bullet, and with none found RemoveBullets ends the list.
      if (Is<TBulletEnd>(target)) {
        TREElement* before = PreviousElement(p);
        RemoveElement(p);
        RemoveElement(target);
        SetCaret(before, before ? static_cast<int32_t>(before->Text.size()) : 0);
      } else if (later) {
        auto start = std::make_unique<TBulletStart>();
        start->Font = later->Font;
        RemoveElement(p);
        InsertElementBefore(later, std::move(start));
        UpdateBulletList(later);
      } else {
        RemoveBullets();
      }
    }
  } else if (Is<TBulletEnd>(c)) {
    if (p) {
      TREElement* before = PreviousElement(p);
      RemoveElement(p);
      SetCaret(before ? before : FirstElement(), EndOf(before));
    }
  } else if (Is<TLineBreakElement>(c)) {
    // A caret after the break, or a break with nothing before it, removes the break; before it, a
    // preceding run is handled by stepping left and deleting forward, and any other previous
    // element is removed.
    if (k >= 1 || !p) {
      RemoveElement(c);
      SetCaret(p ? p : FirstElement(), EndOf(p));
    } else if (Is<TTextElement>(p)) {
      CaretLeft(true);
      DeleteCharAt(true);
    } else {
      RemoveElement(p);
    }
  }

  // Renumber the list around the caret, when the key put in or took out a
  // list's start, end or item.
  for (TREElement* x = listShape_ != shape ? Caret.Element : nullptr; x; x = PreviousElement(x)) {
    // A list end met first means the caret stands outside any list, so nothing is renumbered.
    if (Is<TBulletEnd>(x)) break;
    if (Is<TBulletElement>(x)) {
      UpdateBulletList(x);
      break;
    }
  }
  Modified = true;
  Relayout();
  CaretToSelection();
  Refresh();
  DoChange();
}

}  // namespace richedit
