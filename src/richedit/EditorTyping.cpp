// Typing, the word-correction pass and paragraph breaks.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

// Runs longer than this before their first space are split rather than
// extended.
constexpr size_t kRunSpaceLimit = 1024;

}  // namespace

// Returns e itself when it is null or a text run. The document's first element has nothing before
// it, so its source is searched forward, skipping line breaks, bullets and list ends. Any other
// element searches backward, skipping line breaks, bullets and list starts. Either search can
// yield nullptr.
TREElement* TDvxRichEditorBase::FormattingSource(TREElement* e) const {
  if (!e || Is<TTextElement>(e)) return e;
  if (e == FirstElement()) {
    TREElement* n = NextElement(e);
    while (n && (Is<TLineBreakElement>(n) || Is<TBulletElement>(n) || Is<TBulletEnd>(n))) n = NextElement(n);
    return n;
  }
  TREElement* p = PreviousElement(e);
  while (p && (Is<TLineBreakElement>(p) || Is<TBulletElement>(p) || Is<TBulletStart>(p))) p = PreviousElement(p);
  return p;
}

// Returns true whenever the word before the caret is an emoticon, even if the picture could not be
// placed. The text is deleted first, and the picture goes in where the caret is left.
bool TDvxRichEditorBase::ReplaceEmoticonBeforeCaret(bool typedSpace) {
  auto* r = dynamic_cast<TTextElement*>(Caret.Element);
  if (!r) return false;
  // With typedSpace the word is read one character before the caret, so the space just typed is
  // not part of it; max(0, end) covers a caret at index 0.
  const int32_t end = typedSpace ? Caret.CharIndex - 1 : Caret.CharIndex;
  TWordAtPosition w = WordAtPosition(r, std::max(0, end), false, true);
  if (w.Word.empty() || !IsEmoticon(w.Word)) return false;
  // The selection runs from the word's start to the caret, so a space just typed is deleted along
  // with the word.
  Selection.SetFromElement(w.StartElement);
  Selection.SetFromChar(w.StartIndex);
  Selection.SetToElement(r);
  // The caret index is clamped to the run's length, because an earlier edit may have left it past
  // the run's end.
  Selection.SetToChar(std::min<int32_t>(Caret.CharIndex, static_cast<int32_t>(r->Text.size())));
  DeleteSelection();
  auto emo = std::make_unique<TEmoticonPictureElement>();
  emo->Name = w.Word;
  TSize size = EmoticonSize(w.Word);
  emo->Width = size.Width;
  emo->Height = size.Height;
  TREElement* placed = InsertElementAtCaret(std::move(emo));
  if (placed) {
    // The picture takes the font of the element before it so that it matches the surrounding text.
    // Caret index 1 puts the caret after the picture.
    if (TREElement* before = PreviousElement(placed)) placed->Font = before->Font;
    SetCaret(placed, 1);
  }
  CaretToSelection();
  Refresh();
  return true;
}

void TDvxRichEditorBase::InsertChar(UStringView value) {
  // Both guards are scoped to the whole call. TTrackedEdit notes undo changes near the caret as
  // the edit starts and again as it ends; nested guards count only once.
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  // In a read-only editor nothing is inserted, but the layout and the change notification still
  // run.
  if (!CanModify()) {
    Relayout();
    DoChange();
    return;
  }
  // A snapshot is taken only while the editor is armed, which ClearUndoList and Undo set and
  // PushUndoIfArmed clears. Consecutive keystrokes therefore share one undo step.
  PushUndoIfArmed();
  Modified = true;
  if (HasSelection()) DeleteSelection();
  // Only a single code unit can count as a delimiter; isSpace matches exactly one plain space.
  const bool isDelimiter = value.size() == 1 && IsDelimiter(value[0]);
  const bool isSpace = value == UStringView(u" ");

  // With no caret element, or after the typing attributes changed, the text goes into a fresh run.
  // Alignment and indent come from the old caret element, or default to left and 0.
  if (!Caret.Element || TypingAttributesChanged) {
    TAlignment align = Caret.Element ? Caret.Element->Alignment : TAlignment::taLeftJustify;
    int32_t indent = Caret.Element ? Caret.Element->Indent : 0;
    TREElement* r = InsertText(value);
    if (r) {
      SetCaret(r, 1);
      r->Indent = indent;
      r->Alignment = align;
    }
  } else {
    // A space typed at the start of a run moves to the end of the text run before it. This joins
    // the space to the word it ends, so the emoticon and correction checks can see that word.
    if (isSpace && Caret.CharIndex == 0 && Is<TTextElement>(Caret.Element)) {
      TREElement* p = PreviousElement(Caret.Element);
      if (Is<TTextElement>(p)) SetCaret(p, static_cast<int32_t>(p->Text.size()));
    }
    // The formatting source is read before anything is inserted; only the non-text branch below
    // uses it.
    TREElement* source = FormattingSource(Caret.Element);
    const TAlignment align = Caret.Element->Alignment;
    const int32_t indent = Caret.Element->Indent;

    if (auto* r = dynamic_cast<TTextElement*>(Caret.Element)) {
      // A run with a MergeRef is never extended at its end; the text starts a new run in the same
      // font. This return skips KeepCaretVisible, Refresh, Relayout, DoChange and the reset of
      // TypingAttributesChanged.
      if (!r->MergeRef().empty() && Caret.CharIndex >= r->TextLength()) {
        TREElement* n = InsertText(value);
        if (n) {
          n->Font = r->Font;
          SetCaret(n, 1);
        }
        return;
      }
      const size_t firstSpace = r->Text.find(u' ');
      // A caret index past the run's end (left by an edit of the run) reads
      // and types at its end.
      const size_t at = static_cast<size_t>(std::clamp<int32_t>(Caret.CharIndex, 0, static_cast<int32_t>(r->Text.size())));
      // before is true when the character ahead of the insertion point is already a delimiter. In
      // that case a second delimiter, such as the space after "word.", does not trigger a second
      // correction pass.
      const bool before = at > 0 && IsDelimiter(r->Text[at - 1]);
      // The run is extended in place unless its first space lies at index 1023 or later. A first
      // space at 1022 gives 1023 < 1024 and the run is extended; one at 1023 gives 1024 and the
      // text is split off.
      if (firstSpace == UString::npos || firstSpace + 1 < kRunSpaceLimit) {
        r->Text.insert(at, value);
        Caret.SetCharIndex(static_cast<int32_t>(at + value.size()));
        CaretToSelection();
      } else {
        // A very long run: continue in a new run of the same formatting.
        auto piece = r->Copy();
        piece->Text = UString(value);
        TREElement* placed = InsertElementAtCaret(std::move(piece));
        if (placed) SetCaret(placed, static_cast<int32_t>(value.size()));
        CaretToSelection();
        r = dynamic_cast<TTextElement*>(Caret.Element);
      }
      bool linkEnded = false;
      if (r && !value.empty() && value[0] == u' ' && ReplaceEmoticonBeforeCaret(true)) {
        r = nullptr;
      } else if (r && isDelimiter && !before) {
        AutoCorrectWord();
        NotifyEnterWord();
        r = dynamic_cast<TTextElement*>(Caret.Element);
        if (r && URLAuto == TURLAuto::uAuto && !r->URL().empty() && isSpace && Caret.CharIndex > 0) {
          Selection.SetFromElement(r);
          Selection.SetFromChar(Caret.CharIndex - 1);
          Selection.SetToElement(r);
          Selection.SetToChar(Caret.CharIndex);
          SetSelectionHyperlink(u"");
          if (TREElement* endEl = Selection.ToElement) SetCaret(endEl, endEl->TextLength());
          CaretToSelection();
          linkEnded = true;
        }
      } else if (r && r->Error) {
        UString word = r->Text;
        bool error = false;
        if (FOnAutoCorrectWord) FOnAutoCorrectWord(word, error);
        if (OnCorrectWord) OnCorrectWord(word, error);
        if (!error) r->Error = false;
      }
      r = dynamic_cast<TTextElement*>(Caret.Element);
      // Text that looks like a URL but carries no link is linked with "#". The caret then goes to
      // the end of the selection's last element, or to the end of its first element when the
      // selection starts at index 0.
      if (r && URLAuto == TURLAuto::uAuto && IsURLText(r->Text) && r->URL().empty() && !linkEnded) {
        SelectWordAtCaret();
        SetSelectionHyperlink(u"#");
        TSelection s = OrderedSelection();
        if (s.FromChar != 0 && s.ToElement) SetCaret(s.ToElement, s.ToElement->TextLength());
        else if (s.FromElement) SetCaret(s.FromElement, s.FromElement->TextLength());
        CaretToSelection();
      }
    } else {
      TREElement* n = Caret.Element;
      // A nonzero index means the caret sits after the non-text element, so the new run goes right
      // after it. The run takes its formatting from the source found before, and its alignment and
      // indent from the element.
      if (Caret.CharIndex != 0) {
        TREElement* r = InsertText(IndexOfElement(n) + 1, value);
        if (r) {
          if (source) {
            r->Font = source->Font;
            r->Color = source->Color;
            r->TextColor = source->TextColor;
          }
          r->Alignment = align;
          r->Indent = indent;
          // In a list, in its label column (an item's new first run).
          r->BulletIndent = Is<TBulletEnd>(n) ? 0 : n->BulletIndent;
          SetCaret(r, 1);
        }
      } else if (TREElement* p = PreviousElement(n); Is<TTextElement>(p)) {
        p->Text += value;
      } else {
        // Otherwise a new run goes before the element and copies its look. The bullet indent comes
        // from the element before it, unless that element is a list end or there is none.
        TREElement* r = InsertText(IndexOfElement(n), value);
        if (r) {
          r->Font = n->Font;
          r->Color = n->Color;
          r->TextColor = n->TextColor;
          r->Indent = indent;
          r->BulletIndent = p && !Is<TBulletEnd>(p) ? p->BulletIndent : 0;
          SetCaret(r, 1);
        }
      }
      // A space ends a word here too, unless it made an emoticon of it.
      if (isSpace && ReplaceEmoticonBeforeCaret(true)) {
      } else if (isDelimiter) {
        AutoCorrectWord();
        NotifyEnterWord();
      }
    }
  }
  // The attributes are applied once; the next keystroke extends the run it made.
  TypingAttributesChanged = false;
  KeepCaretVisible(value);
  Refresh();
  Relayout();
  DoChange();
}

// Returns without any work when no OnEnterWord handler is set. For a non-text caret element the
// word is read at the end of its formatting source.
void TDvxRichEditorBase::NotifyEnterWord() {
  if (!OnEnterWord) return;
  TREElement* e = Caret.Element;
  int32_t i = Caret.CharIndex;
  if (!Is<TTextElement>(e)) {
    e = FormattingSource(e);
    i = e ? static_cast<int32_t>(e->Text.size()) : 0;
  }
  if (!Is<TTextElement>(e)) return;
  // The word before the caret (the typed delimiter excluded).
  UString word = WordAtPosition(e, std::max(0, i - 1), false, false).Word;
  if (!word.empty()) OnEnterWord(word);
}

// Returns at once when there is no handler and no replacement list. From a non-text caret it reads
// the text run after the element when the caret sits after it, falling back to the formatting
// source, and looks at that run's last character.
void TDvxRichEditorBase::AutoCorrectWord() {
  if (!OnCorrectWord && !FOnAutoCorrectWord && AutoCorrect.OldValue.empty()) return;
  TREElement* e = Caret.Element;
  int32_t p = Caret.CharIndex - 1;
  if (!Is<TTextElement>(e)) {
    TREElement* src = Caret.CharIndex == 1 ? NextElement(e) : nullptr;
    if (!Is<TTextElement>(src)) src = FormattingSource(e);
    e = src;
    if (!Is<TTextElement>(e)) return;
    p = static_cast<int32_t>(e->Text.size()) - 1;
  }
  if (p < 0) p = 0;
  // w1 is read only for the URL test below; found gives the word and its position.
  UString w1 = WordAtPosition(e, p, false, true).Word;
  TWordAtPosition found = WordAtPosition(e, p, false, false);
  // When the word there is blank, the word looked at is the one at the end of the previous text
  // run.
  if (plat::Trim(found.Word).empty()) {
    TREElement* prev = PreviousElement(e);
    if (!Is<TTextElement>(prev)) return;
    e = prev;
    p = static_cast<int32_t>(e->Text.size());
    found = WordAtPosition(e, p, false, false);
  }
  const UString w = found.Word;
  // Nothing was typed before a caret at the start of a run. A caret before
  // any other element (a paragraph's end, a list's end) follows text typed
  // onto the run before it.
  const bool caretAtStart =
      Caret.CharIndex <= 0 && (Is<TTextElement>(Caret.Element) || e != PreviousElement(Caret.Element));
  if (w.empty() || caretAtStart || IsURLText(w1)) return;
  // The word lies before the caret: a replacement changes the text between
  // the element before the word and the caret, and nothing else. Offsets
  // from that element stay true across it.
  const TWordOffsets at = WordOffsets(found);

  const auto& olds = AutoCorrect.OldValue;
  const auto& news = AutoCorrect.NewValue;
  int listed = -1;
  // Every entry is tested and the last match wins; an entry with no partner in NewValue is
  // skipped. For example, with case-insensitive lists {"teh", "Teh"}, the word "teh" uses entry 1.
  for (size_t i = 0; i < olds.size(); ++i) {
    bool match = AutoCorrect.CaseSensitive ? olds[i] == w : plat::LowerCase(olds[i]) == plat::LowerCase(w);
    if (match && i < news.size()) listed = static_cast<int>(i);
  }
  if (listed >= 0) {
    const UString& partner = news[static_cast<size_t>(listed)];
    ReplaceWordAtCaret(e, p, partner);
    // The caret moves by the change in length. Replacing "u" with "you" while the caret is at
    // offset 4 puts it at 6.
    PlaceCaretAtWordOffset(at, at.Caret + static_cast<int32_t>(partner.size()) - static_cast<int32_t>(w.size()));
    CaretToSelection();
    return;
  }

  UString word = w;
  bool error = false;
  // FOnAutoCorrectWord runs first and its result is remembered. The pass stops when OnCorrectWord
  // leaves that result as it was and no error is reported.
  if (FOnAutoCorrectWord) FOnAutoCorrectWord(word, error);
  const UString remembered = word;
  if (OnCorrectWord) OnCorrectWord(word, error);
  // e is a text run on every path that reaches this line.
  auto* run = static_cast<TTextElement*>(e);
  const bool wasError = run->Error;
  if (!error && run->Error) run->Error = false;
  if (word == remembered && !error) return;
  if (word != w) ReplaceWordAtCaret(e, p, word);
  const int32_t delta = static_cast<int32_t>(word.size()) - static_cast<int32_t>(w.size());
  // A replacement containing '\r' breaks the paragraph, so the caret goes after the selection's
  // end element instead of to a computed offset.
  if (word.find(u'\r') == UString::npos) {
    // The caret at the end of the new word, and the word selected from there.
    PlaceCaretAtWordOffset(at, at.Start + static_cast<int32_t>(word.size()));
    SelectWordAtCaret();
    if (!error) {
      TREElement* te = Selection.ToElement;
      // Without an error, the selection grows by one delimiter after the word, so the mark that is
      // set or cleared covers it too.
      if (te && Selection.ToChar < static_cast<int32_t>(te->Text.size()) &&
          IsDelimiter(te->Text[static_cast<size_t>(Selection.ToChar)]))
        Selection.SetToChar(Selection.ToChar + 1);
    }
    if (error || wasError) SetSelectionError(error);
    // The caret goes back where the typing left it, after the delimiter
    // that ended the word, moved by the change in the word's length: in the
    // same paragraph or list item, however the marking cut the runs.
    PlaceCaretAtWordOffset(at, at.Caret + delta);
  } else if (TREElement* te = Selection.ToElement) {
    if (TREElement* after = NextElement(te)) SetCaret(after, 1);
    else SetCaret(te, te->TextLength());
  }
  CaretToSelection();
}

// Offsets are counted from the element after Anchor, the element before the word, or from the
// first element when there is none. The caret's offset is the sum of OffsetCount for the elements
// before it plus its index in a text run. Example: run "foo" (3), a tab counting 1, and the caret
// at index 2 in "bar" give 3 + 1 + 2 = 6.
TDvxRichEditorBase::TWordOffsets TDvxRichEditorBase::WordOffsets(const TWordAtPosition& word) const {
  TWordOffsets o;
  o.Anchor = word.StartElement ? PreviousElement(word.StartElement) : nullptr;
  o.Start = word.StartIndex;
  int32_t sum = 0;
  for (TREElement* x = o.Anchor ? NextElement(o.Anchor) : FirstElement(); x; x = NextElement(x)) {
    if (x == Caret.Element) {
      const bool run = Is<TTextElement>(x);
      o.Caret = sum + (run ? std::clamp<int32_t>(Caret.CharIndex, 0, x->TextLength())
                           : (Caret.CharIndex > 0 ? OffsetCount(x) : 0));
      return o;
    }
    sum += OffsetCount(x);
  }
  // The caret element was not found after the anchor, so the caret offset is the total count.
  o.Caret = sum;  // no caret element: the end
  return o;
}

// Walks the same elements as WordOffsets. A text run takes offsets up to and including its end;
// any other element takes only those before its end, with the caret placed before it. Example: run
// "ab" then a break, offset 2, places the caret at 2 in "ab". An offset past everything goes to
// the last element's end.
void TDvxRichEditorBase::PlaceCaretAtWordOffset(const TWordOffsets& from, int32_t offset) {
  // A position at the end of a run stays in that run (not before whatever
  // follows it: a list's end, a paragraph's break).
  int32_t sum = 0;
  TREElement* last = nullptr;
  for (TREElement* x = from.Anchor ? NextElement(from.Anchor) : FirstElement(); x; x = NextElement(x)) {
    const int32_t count = OffsetCount(x);
    if (Is<TTextElement>(x) ? offset <= sum + count : offset < sum + count) {
      SetCaret(x, Is<TTextElement>(x) ? std::max(0, offset - sum) : 0);
      return;
    }
    sum += count;
    last = x;
  }
  if (last) SetCaret(last, last->IndexAtEnd());
}

// One undo step covers the whole break; the view is scrolled horizontally to the new break's
// indent.
TREElement* TDvxRichEditorBase::BreakParagraph(bool keepAlignment, int32_t bulletIndent, bool noWordCheck) {
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  PushUndoIfArmed();
  TREElement* br = InsertParagraphBreak(false, TBulletType::btNone, noWordCheck, keepAlignment, bulletIndent);
  if (br) SetScrollLeft(br->Indent);
  Relayout();
  return br;
}

TREElement* TDvxRichEditorBase::BreakBulletParagraph(TBulletType type, int32_t bulletIndent) {
  const TReportedEdit reported(*this);
  const TTrackedEdit tracked(*this);
  PushUndoIfArmed();
  TREElement* br = InsertParagraphBreak(true, type, false, false, bulletIndent);
  if (br) SetScrollLeft(br->Indent);
  Relayout();
  return br;
}

// The bullet copies its font, colours and alignment from like. Its bullet font, indent and spacing
// come from the arguments and from the editor's BulletSpacing.
std::unique_ptr<TBulletElement> TDvxRichEditorBase::NewBullet(TBulletType type, const TREElement& like,
                                                              UStringView fontName, int32_t indent) {
  auto b = std::make_unique<TBulletElement>();
  b->Type = type;
  b->Font = like.Font;
  b->TextColor = like.TextColor;
  b->Color = like.Color;
  b->Alignment = like.Alignment;
  b->BulletFont = UString(fontName);
  b->Indent = indent;
  b->Spacing = BulletSpacing;
  return b;
}

TREElement* TDvxRichEditorBase::InsertParagraphBreak(bool addBullet, TBulletType type, bool noWordCheck,
                                                     bool keepAlignment, int32_t bulletIndent) {
  bool heldCorrection = false;
  // The word before the caret is checked before the break so that it ends the same way a delimiter
  // would end it.
  if (!noWordCheck && Is<TTextElement>(Caret.Element) && Caret.CharIndex > 0) {
    UString word;
    int32_t count = 0;
    GetWordAndIndexAtCaret(word, count, true);
    if (!word.empty()) {
      // Correction runs now only when the caret is at the run's end or just after a space. Inside
      // a word it waits until after the split (heldCorrection). Because the afterSpace read
      // happens only when atEnd is false, CharIndex - 1 is always within the text.
      if (!ReplaceEmoticonBeforeCaret(false) && OnCorrectWord) {
        TREElement* c = Caret.Element;
        const bool atEnd = Caret.CharIndex >= static_cast<int32_t>(c->Text.size());
        const bool afterSpace = c->Text[static_cast<size_t>(Caret.CharIndex - 1)] == u' ';
        if (atEnd || afterSpace) AutoCorrectWord();
        else heldCorrection = true;
      }
      NotifyEnterWord();
    }
  }
  // The selection is deleted after the word check and before the break is inserted.
  if (HasSelection()) DeleteSelection();

  TREElement* made = nullptr;
  TREElement* e = Caret.Element;
  if (!e) {
    made = AddLineBreak();
    if (made) SetCaret(made, 1);
  } else {
    // Move the caret off list markers first.
    TREElement* n = NextElement(e);
    TREElement* p = PreviousElement(e);
    // The caret is first moved off list markers. From just after a list start it goes to the start
    // of the first item's content, past that item's bullet.
    if (Is<TBulletStart>(e) && Caret.CharIndex == 1) {
      TREElement* t = n;
      if (Is<TBulletElement>(t)) t = NextElement(t);
      if (t) SetCaret(t, 0);
    } else if (Is<TBulletElement>(e) && n && !Is<TBulletEnd>(n)) {
      SetCaret(n, 0);
    } else if (Is<TBulletEnd>(e) && Is<TBulletElement>(p)) {
      if (n) {
        SetCaret(n, 0);
      } else {
        Caret.SetCharIndex(1);
        e->Indent = 0;
        auto br = std::make_unique<TLineBreakElement>();
        br->Font = e->Font;
        made = AppendElement(std::move(br));
        CaretToSelection();
        Refresh();
        return made;
      }
    } else if (Is<TLineBreakElement>(e) && Is<TBulletElement>(p) && Is<TBulletEnd>(n)) {
      RemoveElement(e);
      n->Indent = 0;
      SetCaret(p, 1);
    }
    e = Caret.Element;
    n = NextElement(e);
    p = PreviousElement(e);
    // New bullets use the editor's font family, not the run's.
    const UString family = Font.Family;

    if (auto* r = dynamic_cast<TTextElement*>(e)) {
      const int32_t len = static_cast<int32_t>(r->Text.size());
      const int32_t at = std::clamp(Caret.CharIndex, 0, len);
      UString rest = r->Text.substr(static_cast<size_t>(at));
      auto br = std::make_unique<TLineBreakElement>();
      br->Font = r->Font;
      br->Indent = r->Indent;
      br->BulletIndent = r->BulletIndent;
      if (keepAlignment) br->Alignment = r->Alignment;
      int32_t pos = IndexOfElement(r);
      // With the caret at the start of a non-empty run, the break goes before the run and the run
      // is left whole. Otherwise the text after the caret moves into a copy placed after the break
      // and any bullet. Example: "hello" with the caret at 2 gives "he", a break, an optional
      // bullet, then "llo" with the caret at index 0.
      if (at == 0 && len > 0) {
        made = InsertElementAt(pos, std::move(br));
        pos = IndexOfElement(made) + 1;
      } else {
        r->Text.erase(static_cast<size_t>(at));
        made = InsertElementAt(pos + 1, std::move(br));
        pos = IndexOfElement(made) + 1;
      }
      TREElement* last = made;
      if (addBullet && made) {
        auto b = NewBullet(type, *r, family, bulletIndent);
        b->BulletIndent = 24;
        last = InsertElementAt(pos, std::move(b));
        ++pos;
      }
      if (at == 0 && len > 0) {
        SetCaret(r, 0);
      } else if (!rest.empty()) {
        auto copy = r->Copy();
        copy->Text = rest;
        TREElement* c = InsertElementAt(pos, std::move(copy));
        SetCaret(c, 0);
      } else {
        // A caret at the run's end goes after the last element made, either the break or the new
        // bullet.
        SetCaret(last, 1);
      }
    } else if (IsGraphic(e) || Is<TTabElement>(e)) {
      auto br = std::make_unique<TLineBreakElement>();
      br->Font = e->Font;
      br->Indent = e->Indent;
      if (keepAlignment) br->Alignment = e->Alignment;
      // The break goes on the side of the graphic or tab where the caret is; the caret moves only
      // when the break goes after.
      const bool after = Caret.CharIndex != 0;
      int32_t pos = IndexOfElement(e) + (after ? 1 : 0);
      made = InsertElementAt(pos, std::move(br));
      TREElement* last = made;
      if (addBullet && made) last = InsertElementAt(pos + 1, NewBullet(type, *e, family, bulletIndent));
      // After the break (or the new item's bullet): what is typed next
      // starts the new line.
      if (after && last) SetCaret(last, 1);
    } else if (Is<TLineBreakElement>(e)) {
      // Enter in an empty list item removes its bullet and break and leaves the caret before the
      // list end, which takes it out of the list.
      if (Is<TBulletEnd>(n) && Is<TBulletElement>(p)) {
        RemoveElement(p);
        RemoveElement(e);
        SetCaret(n, 0);
      } else {
        auto br = std::make_unique<TLineBreakElement>();
        br->Font = e->Font;
        const bool before = Caret.CharIndex == 0;
        if (before) br->Indent = e->Indent;
        if (keepAlignment) br->Alignment = e->Alignment;
        int32_t pos = IndexOfElement(e) + (before ? 0 : 1);
        made = InsertElementAt(pos, std::move(br));
        if (addBullet && made) {
          TREElement* b = InsertElementAt(pos + 1, NewBullet(type, *e, family, bulletIndent));
          TREElement* after = NextElement(b);
          SetCaret(after ? after : b, after ? 0 : 1);
        } else if (made) {
          SetCaret(made, 1);
        }
      }
    } else if (Is<TBulletElement>(e) && Is<TBulletEnd>(n)) {
      RemoveElement(e);
      n->Indent = 0;
      SetCaret(n, 1);
    } else if (Is<TBulletEnd>(e)) {
      // After a list end a plain break follows. Before it, a new item is added at the list's end
      // and the caret goes after its bullet.
      if (Caret.CharIndex != 0) {
        auto br = std::make_unique<TLineBreakElement>();
        br->Font = e->Font;
        br->Indent = e->Indent;
        made = InsertElementAt(IndexOfElement(e) + 1, std::move(br));
        if (made) SetCaret(made, 1);
      } else {
        auto br = std::make_unique<TLineBreakElement>();
        br->Font = e->Font;
        br->Indent = bulletIndent;
        int32_t pos = IndexOfElement(e);
        made = InsertElementAt(pos, std::move(br));
        TREElement* b = InsertElementAt(pos + 1, NewBullet(type, *e, family, bulletIndent));
        if (b) SetCaret(b, 1);
      }
    } else if (Is<TBulletStart>(e) && Caret.CharIndex == 0) {
      auto br = std::make_unique<TLineBreakElement>();
      br->Font = e->Font;
      made = InsertElementAt(IndexOfElement(e), std::move(br));
    }
  }
  KeepBreakVisible();
  // Renumbers the list around the caret after a bullet was added.
  if (addBullet) UpdateBulletList(Caret.Element);
  if (heldCorrection) {
    // The correction reaches back to the word before the break; the caret
    // comes back to the new paragraph afterwards, which the correction
    // does not touch.
    TREElement* const madeCaret = Caret.Element;
    const int32_t madeIndex = Caret.CharIndex;
    // The held word lies two elements before the caret. For a split run without a bullet (run,
    // break, rest) that element is the run's first part, and the caret is set at its end for the
    // correction.
    int32_t i = IndexOfElement(Caret.Element) - 2;
    if (TREElement* two = ElementAt(i)) {
      SetCaret(two, two->TextLength());
      AutoCorrectWord();
      // The caret comes back only if its element is still in the list after the correction.
      if (IndexOfElement(madeCaret) >= 0) SetCaret(madeCaret, madeIndex);
    }
  }
  CaretToSelection();
  Refresh();
  return made;
}

}  // namespace richedit
