// Caret and selection: character offsets, selected text and the word at a
// position.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

int32_t TDvxRichEditorBase::OffsetCount(const TREElement* e) { return e->OffsetLength(); }

namespace {

// The piece of an element that SelectText measures.
int32_t PieceLength(const TREElement* e) {
  // A line break measures 2 here, the same width as the "\r\n" that SelectedText writes for it, so
  // SelectText offsets line up with copied text rather than with OffsetCount.
  if (Is<TLineBreakElement>(e)) return 2;
  return static_cast<int32_t>(e->Text.size());
}

}  // namespace

bool TDvxRichEditorBase::IsDelimiter(char16_t c) {
  // This set holds ':', '!' and '?', which IsWordSeparator lacks, and lacks the brackets that
  // IsWordSeparator holds, so the two tests split text differently.
  return UStringView(u" ;.,:!?\"-").find(c) != UStringView::npos;
}

bool TDvxRichEditorBase::IsWordSeparator(char16_t c) const {
  return UStringView(u" ;.-,)([]}{\"").find(c) != UStringView::npos;
}

int32_t TDvxRichEditorBase::FirstDelimiterPos(UStringView s) {
  // Returns a 1-based position, the count of characters up to and including the first delimiter,
  // or -1 when there is none: "ab,c" gives 3.
  for (size_t i = 0; i < s.size(); ++i)
    if (IsDelimiter(s[i])) return static_cast<int32_t>(i + 1);
  return -1;
}

int32_t TDvxRichEditorBase::LastDelimiterPos(UStringView s) {
  // Also 1-based, counting from the front: "a,b,c" gives 4, since the last comma is the fourth
  // character.
  for (size_t i = s.size(); i > 0; --i)
    if (IsDelimiter(s[i - 1])) return static_cast<int32_t>(i);
  return -1;
}

void TDvxRichEditorBase::SelectionToCaret() { SetCaret(Selection.FromElement, Selection.FromChar); }

void TDvxRichEditorBase::ClearCaret() {
  Caret.Element = nullptr;
  Caret.SetCharIndex(0);
}

void TDvxRichEditorBase::ClearSelection() {
  Selection.SetFromElement(nullptr);
  Selection.SetToElement(nullptr);
  Selection.SetFromChar(0);
  Selection.SetToChar(0);
  UpdateSelectionPoints();
}

void TDvxRichEditorBase::UnSelect() {
  // Unlike ClearSelection, this writes the fields directly with -1 character indices, bypassing
  // the setters, and reports the change through DoSelectionChanged instead of
  // UpdateSelectionPoints.
  Selection.FromElement = Selection.ToElement = nullptr;
  Selection.FromChar = Selection.ToChar = -1;
  DoSelectionChanged();
}

void TDvxRichEditorBase::SelectAll() {
  if (IsEmpty()) return;
  Selection.SetFromElement(FirstElement());
  Selection.SetFromChar(0);
  Selection.SetToElement(LastElement());
  // The end uses the raw text size of the last element, not OffsetCount.
  Selection.SetToChar(static_cast<int32_t>(LastElement()->Text.size()));
}

void TDvxRichEditorBase::SelectElement(TREElement* e) {
  Selection.SetFromElement(e);
  Selection.SetFromChar(0);
  Selection.SetToElement(e);
  Selection.SetToChar(e ? e->TextLength() : 0);
}

int32_t TDvxRichEditorBase::GetSelStart(const TSelection& s) const {
  // The absolute start is the sum of OffsetCount over every element before FromElement plus
  // FromChar: lengths 5 and 2 with FromElement second and FromChar 1 give 6. If FromElement is not
  // in Content, the total of all elements is returned.
  if (!s.FromElement) return 0;
  int32_t sum = 0;
  for (const auto& e : context_.Content) {
    if (e.get() == s.FromElement) return sum + s.FromChar;
    sum += OffsetCount(e.get());
  }
  return sum;
}

int32_t TDvxRichEditorBase::GetSelLength(const TSelection& s) const {
  if (!s.ToElement) return 0;
  int32_t sum = 0;
  for (const auto& e : context_.Content) {
    if (e.get() == s.ToElement) {
      sum += s.ToChar;
      break;
    }
    sum += OffsetCount(e.get());
  }
  // The absolute end position, found the same way from ToElement and ToChar, minus the absolute
  // start.
  return sum - GetSelStart(s);
}

void TDvxRichEditorBase::SetSelStart(int32_t v) {
  int32_t a = 0;
  for (int32_t i = 0; i < ElementCount(); ++i) {
    TREElement* e = ElementAt(i);
    int32_t b = a + OffsetCount(e);
    // Each element covers the range [a, b), so an offset on a boundary goes to the start of the
    // next element. Only the very end of the document maps into the last element: lengths 3 and 4
    // send 3 to the second element at 0 and 7 to the second element at 4. An offset past the end
    // changes nothing.
    if (v < b || (v == b && i == ElementCount() - 1)) {
      Selection.FromElement = e;
      Selection.FromChar = v - a;
      NoteIndexHint(static_cast<size_t>(i));  // the command to come asks where it is
      DoSelectionChanged();
      return;
    }
    a = b;
  }
}

void TDvxRichEditorBase::SetSelLength(int32_t l) {
  const int32_t s = SelStart();
  int32_t a = 0;
  for (int32_t i = 0; i < ElementCount(); ++i) {
    TREElement* e = ElementAt(i);
    int32_t b = a + OffsetCount(e);
    // Here a boundary stays in the earlier element, unlike SetSelStart: lengths 3 and 4 with start
    // 1 and length 2 end in the first element at 3.
    if (b >= s + l) {
      Selection.ToElement = e;
      Selection.ToChar = s + l - a;
      NoteIndexHint(static_cast<size_t>(i));
      DoSelectionChanged();
      return;
    }
    a = b;
  }
}

void TDvxRichEditorBase::SelectText(int32_t fromChar, int32_t length) {
  if (IsEmpty()) return;
  int32_t r = fromChar;
  int32_t i = 0;
  for (; i < ElementCount(); ++i) {
    int32_t piece = PieceLength(ElementAt(i));
    // Skips every piece whose length is not greater than the remaining offset. With "abc", a line
    // break and "de", fromChar 3 lands on the line break at 0.
    if (piece > r) break;
    r -= piece;
  }
  if (i < ElementCount()) {
    Selection.SetFromElement(ElementAt(i));
    Selection.SetFromChar(r);
  } else {
    i = ElementCount() - 1;
    Selection.SetFromElement(ElementAt(i));
    Selection.SetFromChar(ElementAt(i)->TextLength());
    r += Selection.FromChar;
  }
  int32_t remaining = PieceLength(ElementAt(i)) - r;
  // Moves the end forward while the length covers the rest of the current piece. From "abc", a
  // line break and "de", with fromChar 1 and length 4, the end lands on "de" at 0. The last
  // element is never passed, so a long length can leave ToChar beyond its text.
  while (i < ElementCount() - 1 && length >= remaining) {
    length -= remaining;
    ++i;
    remaining = PieceLength(ElementAt(i));
    r = 0;
  }
  Selection.SetToElement(ElementAt(i));
  Selection.SetToChar(r + length);
  SetCaret(Selection.FromElement, Selection.FromChar);
}

void TDvxRichEditorBase::SetCaret(TCaretPos pos) {
  if (IsEmpty()) {
    Caret.Element = nullptr;
    Selection.SetFromElement(nullptr);
    Selection.SetToElement(nullptr);
    return;
  }
  if (pos == TCaretPos::cpBeginDoc) {
    SetCaret(FirstElement(), 0);
  } else {
    TREElement* last = lastElement_ ? lastElement_ : LastElement();
    // A non-text last element takes index 1, which places the caret after it.
    SetCaret(last, Is<TTextElement>(last) ? last->TextLength() : 1);
  }
  CaretToSelection();
}

void TDvxRichEditorBase::SetCaret(int32_t charPos) {
  SetSelStart(charPos);
  // If charPos is past the end, SetSelStart leaves the selection alone, and the caret moves to the
  // existing selection start.
  SetCaret(Selection.FromElement, Selection.FromChar);
}

bool TDvxRichEditorBase::IsSelectionForward() const {
  int32_t a = IndexOfElement(Selection.FromElement), b = IndexOfElement(Selection.ToElement);
  // Inside one element, equal indices count as forward, so a collapsed selection is never swapped.
  return a < b || (a == b && Selection.ToChar >= Selection.FromChar);
}

TSelection TDvxRichEditorBase::OrderedSelection() const {
  TSelection s;
  s.Assign(Selection);
  if (!IsSelectionForward()) {
    std::swap(s.FromElement, s.ToElement);
    std::swap(s.FromChar, s.ToChar);
  }
  return s;
}

UString TDvxRichEditorBase::SelectedText() {
  TSelection s = OrderedSelection();
  UString out;
  int32_t i = IndexOfElement(s.FromElement);
  // Walking starts at the earlier end of the ordered selection and stops at its later element. If
  // that element is never met, the walk runs to the last element.
  if (i < 0) return out;
  for (; i < ElementCount(); ++i) {
    TREElement* e = ElementAt(i);
    const bool isStart = e == s.FromElement, isEnd = e == s.ToElement;
    // Only line breaks and text elements add output; other element kinds are skipped.
    if (Is<TLineBreakElement>(e)) {
      out += u"\r\n";
    } else if (Is<TTextElement>(e)) {
      const UString& t = e->Text;
      // Indices are clamped to the run's text, so the -1 indices written by UnSelect read as 0.
      auto clampTo = [&](int32_t v) { return static_cast<size_t>(std::clamp<int32_t>(v, 0, static_cast<int32_t>(t.size()))); };
      if (isStart && isEnd) {
        size_t a = clampTo(s.FromChar), b = clampTo(s.ToChar);
        if (b > a) out += t.substr(a, b - a);
      } else if (isStart) {
        out += t.substr(clampTo(s.FromChar));
      } else if (isEnd) {
        out += t.substr(0, clampTo(s.ToChar));
      } else {
        out += t;
      }
    }
    if (isEnd) break;
  }
  return out;
}

void TDvxRichEditorBase::GotoLineBegin() {
  if (!Caret.Element) return;
  // Only the character index within the caret's own element changes. The view is not scrolled,
  // unlike GotoTextBegin.
  Caret.SetCharIndex(0);
  CaretToSelection();
  Refresh();
}

void TDvxRichEditorBase::GotoLineEnd() {
  if (!Caret.Element) return;
  Caret.SetCharIndex(Caret.Element->TextLength());
  CaretToSelection();
  Refresh();
}

void TDvxRichEditorBase::GotoTextBegin() {
  if (IsEmpty()) return;
  SetCaret(FirstElement(), 0);
  CaretToSelection();
  ScrollToCaret();
  Refresh();
}

void TDvxRichEditorBase::GotoTextEnd() {
  if (IsEmpty()) return;
  SetCaret(LastElement(), LastElement()->TextLength());
  CaretToSelection();
  ScrollToCaret();
  Refresh();
}

TWordAtPosition TDvxRichEditorBase::WordAtPosition(TREElement* e, int32_t index, bool select, bool spaceOnly) {
  TWordAtPosition w;
  if (!e) return w;
  if (!Is<TTextElement>(e)) {
    // On a non-text element, a nonzero index moves to the start of the next element and index 0
    // moves to the end of the previous one.
    if (index != 0) {
      e = NextElement(e);
      index = 0;
    } else {
      e = PreviousElement(e);
      index = e ? e->TextLength() : 0;
    }
  }
  if (!Is<TTextElement>(e)) return w;
  // With spaceOnly, only a space splits words.
  auto sep = [&](char16_t c) { return spaceOnly ? c == u' ' : IsWordSeparator(c); };

  // Backward part, possibly through earlier runs.
  TREElement* cur = e;
  int32_t a = std::clamp<int32_t>(index, 0, static_cast<int32_t>(e->Text.size()));
  for (;;) {
    const UString& t = cur->Text;
    const int32_t end = a;
    while (a > 0 && !sep(t[static_cast<size_t>(a - 1)])) {
      // Count ends up as the number of word characters before the position, across runs. With runs
      // "he" and "llo world" and the caret at 2 in the second run, Count is 4 and Word is "hello".
      ++w.Count;
      --a;
    }
    w.Word = t.substr(static_cast<size_t>(a), static_cast<size_t>(end - a)) + w.Word;
    if (a > 0) break;
    TREElement* prev = PreviousElement(cur);
    // The word continues into the previous run only when this run does not start with a separator
    // and the previous run is non-empty text ending in a non-separator.
    if ((!t.empty() && sep(t[0])) || !prev || !Is<TTextElement>(prev) || prev->Text.empty() ||
        sep(prev->Text.back()))
      break;
    cur = prev;
    a = static_cast<int32_t>(prev->Text.size());
  }
  w.StartElement = cur;
  w.StartIndex = a;

  // Forward part, possibly through later runs.
  cur = e;
  int32_t f = std::clamp<int32_t>(index, 0, static_cast<int32_t>(e->Text.size()));
  for (;;) {
    const UString& t = cur->Text;
    const int32_t from = f;
    while (f < static_cast<int32_t>(t.size()) && !sep(t[static_cast<size_t>(f)])) ++f;
    w.Word += t.substr(static_cast<size_t>(from), static_cast<size_t>(f - from));
    if (f < static_cast<int32_t>(t.size())) break;
    TREElement* next = NextElement(cur);
    if (!next || !Is<TTextElement>(next) || next->Text.empty() || sep(next->Text[0])) break;
    cur = next;
    f = 0;
  }
  w.EndElement = cur;
  w.EndIndex = f;
  // Only the selection is set; the caret is left where it was.
  if (select) {
    Selection.SetFromElement(w.StartElement);
    Selection.SetFromChar(w.StartIndex);
    Selection.SetToElement(w.EndElement);
    Selection.SetToChar(w.EndIndex);
  }
  return w;
}

UString TDvxRichEditorBase::WordAtCaret() { return WordAtPosition(Caret.Element, Caret.CharIndex, false, false).Word; }

UString TDvxRichEditorBase::SelectWordAtCaret() {
  return WordAtPosition(Caret.Element, Caret.CharIndex, true, false).Word;
}

void TDvxRichEditorBase::GetWordAndIndexAtCaret(UString& value, int32_t& index, bool spaceOnly) {
  TWordAtPosition w = WordAtPosition(Caret.Element, Caret.CharIndex, false, spaceOnly);
  value = w.Word;
  index = w.Count;
}

void TDvxRichEditorBase::SelectWordInsideCaret() {
  TWordAtPosition w = WordAtPosition(Caret.Element, Caret.CharIndex, false, false);
  // A selection is made only when the caret lies strictly inside a word. In "word", index 2
  // selects it, while 0 (Count 0) and 4 (Count equals the length) do not.
  if (w.Count != 0 && w.Count != static_cast<int32_t>(w.Word.size()))
    WordAtPosition(Caret.Element, Caret.CharIndex, true, false);
}

void TDvxRichEditorBase::UpdateWordAndIndexAtCaret(UStringView value, int32_t index, bool spaceOnly) {
  // Selecting the word first lets DeleteSelection remove it, so the value replaces the word rather
  // than being added beside it.
  WordAtPosition(Caret.Element, Caret.CharIndex, true, spaceOnly);
  if (HasSelection()) DeleteSelection();
  TREElement* c = Caret.Element;
  if (!c) {
    if (!IsEmpty()) FirstElement()->Text += value;
    else AddText(value);
    SetCaret(FirstElement(), index);
  } else if (Is<TTextElement>(c)) {
    if (value.find(u'\r') == UStringView::npos) {
      const size_t at = static_cast<size_t>(std::clamp<int32_t>(Caret.CharIndex, 0, static_cast<int32_t>(c->Text.size())));
      c->Text.insert(at, value);
      // Here index is an offset added to the caret, not an absolute position.
      Caret.SetCharIndex(Caret.CharIndex + index);
    } else {
      TREElement* r = InsertMultiLineText(value);
      if (r) SetCaret(r, r->TextLength());
    }
  } else {
    // With a non-text caret element, the text goes after that element when the caret index is past
    // 0, and before it otherwise.
    int32_t at = IndexOfElement(c) + (Caret.CharIndex > 0 ? 1 : 0);
    TREElement* r = InsertText(at, value);
    if (r) SetCaret(r, r->TextLength());
  }
  Modified = true;
}

void TDvxRichEditorBase::ReplaceWordAtCaret(TREElement* e, int32_t index, UStringView word) {
  SetCaret(e, index);
  // On the single-line path, the caret moves past the inserted word plus one more character.
  UpdateWordAndIndexAtCaret(word, static_cast<int32_t>(word.size()) + 1, false);
  Refresh();
}

void TDvxRichEditorBase::AppendLineBreak() {
  auto br = std::make_unique<TLineBreakElement>();
  // The new break copies the last element's base fields, then drops the copied text.
  if (TREElement* last = LastElement()) br->TREElement::Assign(*last);
  br->Text.clear();
  TREElement* e = AppendElement(std::move(br));
  // Index 1 puts the caret after the new break.
  if (e) SetCaret(e, 1);
}

}  // namespace richedit
