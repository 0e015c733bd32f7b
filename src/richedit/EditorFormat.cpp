// Selection formatting: setting attributes on the selected elements (or the
// defaults for new text) and the queries the tool bars read.
#include <algorithm>

#include "richedit/DvxRichEditorBase.h"

namespace richedit {

namespace {

// An empty collection and one that holds only a line break both count as no selected content.
// Callers then fall back to the typing defaults; for example, a caret between two paragraphs may
// collect just the break element.
bool NothingCollected(const std::vector<TREElement*>& v) {
  return v.empty() || (v.size() == 1 && Is<TLineBreakElement>(v[0]));
}

// Runs f only on text elements. Pictures, bullets, breaks and tabs pass through untouched.
void ForText(TREElement& e, const std::function<void(TTextElement&)>& f) {
  if (auto* t = dynamic_cast<TTextElement*>(&e)) f(*t);
}

}  // namespace

// The snapshot mode decides when PushUndo runs: before collecting, after collecting, before
// applying (only when collected elements exist), both at the start and before applying (Twice), or
// never (None). onDefaults runs when nothing was collected and it is non-null. Otherwise onElement
// runs on each collected element and, unless the mode is None, FormatChanged follows. Refresh runs
// in every case.
void TDvxRichEditorBase::ApplyToSelection(TSelectionType type, TSnapshot snapshot,
                                          const std::function<void()>& onDefaults,
                                          const std::function<void(TREElement&)>& onElement) {
  if (snapshot == TSnapshot::BeforeCollecting || snapshot == TSnapshot::Twice) PushUndo();
  std::vector<TREElement*> collected = CollectSelectionElements(type);
  if (snapshot == TSnapshot::AfterCollecting) PushUndo();
  // With a null onDefaults, a collection holding only a line break still takes the else branch, so
  // onElement is applied to that break. An empty collection with a null onDefaults changes nothing
  // and only refreshes.
  if (NothingCollected(collected) && onDefaults) {
    onDefaults();
  } else if (!collected.empty()) {
    if (snapshot == TSnapshot::BeforeApplying || snapshot == TSnapshot::Twice) PushUndo();
    for (TREElement* e : collected) onElement(*e);
    // Marking spelling errors (no snapshot) is no edit of the document.
    if (snapshot != TSnapshot::None) FormatChanged();
  }
  Refresh();
}

// Shared by the four style setters. With no content selected, the style goes into the editor's
// typing Font and TypingAttributesChanged is set. That flag makes QueryStyle report the typing
// font instead of the caret element's font.
void TDvxRichEditorBase::SetSelectionStyle(TFontStyles style, bool on) {
  ApplyToSelection(
      SelectionType, TSnapshot::BeforeApplying,
      [&] {
        Font.Style = WithStyle(Font.Style, style, on);
        TypingAttributesChanged = true;
      },
      [&](TREElement& e) { e.Font.Style = WithStyle(e.Font.Style, style, on); });
}

void TDvxRichEditorBase::SetSelectionBold(bool on) {
  if (CanModify()) SetSelectionStyle(TFontStyles::fsBold, on);
}
void TDvxRichEditorBase::SetSelectionItalic(bool on) { SetSelectionStyle(TFontStyles::fsItalic, on); }
void TDvxRichEditorBase::SetSelectionUnderline(bool on) { SetSelectionStyle(TFontStyles::fsUnderline, on); }
void TDvxRichEditorBase::SetSelectionStrikeOut(bool on) {
  if (CanModify()) SetSelectionStyle(TFontStyles::fsStrikeOut, on);
}

// Subscript and superscript share one Baseline field. Turning either off writes tbRegular, which
// also clears the other one.
void TDvxRichEditorBase::SetSelectionBaseline(TTextBaseLine b) {
  ApplyToSelection(
      SelectionType, TSnapshot::BeforeApplying,
      [&] {
        CurrentBaseline = b;
        TypingAttributesChanged = true;
      },
      [&](TREElement& e) { e.Baseline = b; });
}

void TDvxRichEditorBase::SetSelectionSubscript(bool on) {
  SetSelectionBaseline(on ? TTextBaseLine::tbSubscript : TTextBaseLine::tbRegular);
}

void TDvxRichEditorBase::SetSelectionSuperscript(bool on) {
  SetSelectionBaseline(on ? TTextBaseLine::tbSuperScript : TTextBaseLine::tbRegular);
}

void TDvxRichEditorBase::SetSelectionColor(plat::TAlphaColor color) {
  if (!CanModify()) return;
  // A zero color is replaced by the current typing FontColor before it is applied to the elements.
  if (color == 0) color = FontColor;
  bool anyText = false;
  ApplyToSelection(
      SelectionType, TSnapshot::BeforeApplying,
      [&] {
        FontColor = color;
        TypingAttributesChanged = true;
        anyText = true;
      },
      [&](TREElement& e) {
        e.TextColor = color;
        anyText = anyText || Is<TTextElement>(&e);
      });
  if (!anyText) FontColor = color;
}

void TDvxRichEditorBase::SetSelectionBkColor(plat::TAlphaColor color) {
  // A zero background likewise falls back to the editor's own Color.
  if (color == 0) color = Color;
  ApplyToSelection(
      SelectionType, TSnapshot::BeforeApplying,
      [&] {
        Color = color;
        TypingAttributesChanged = true;
      },
      [&](TREElement& e) { e.Color = color; });
}

void TDvxRichEditorBase::SetSelectionFontName(UStringView name) {
  if (!CanModify()) return;
  // Bullets that took the new family are gathered so UpdateBulletList runs only after every
  // selected element carries it. The scroll range is then recomputed and the view refreshed once
  // more after ApplyToSelection's own refresh.
  std::vector<TREElement*> bullets;
  ApplyToSelection(
      SelectionType, TSnapshot::BeforeCollecting,
      [&] {
        Font.Family = UString(name);
        TypingAttributesChanged = true;
      },
      [&](TREElement& e) {
        e.Font.Family = UString(name);
        if (Is<TBulletElement>(&e)) bullets.push_back(&e);
      });
  for (TREElement* b : bullets) UpdateBulletList(b);
  UpdateScrollRange();
  Refresh();
}

void TDvxRichEditorBase::SetSelectionFontSize(int32_t size) {
  if (!CanModify()) return;
  std::vector<TREElement*> bullets;
  // This setter does the ApplyToSelection steps inline but branches differently. Typing defaults
  // change only for a truly empty collection, and a lone line break gets neither the default nor
  // the element change. A snapshot is taken before collecting and another before applying.
  PushUndo();
  std::vector<TREElement*> collected = CollectSelectionElements(SelectionType);
  if (collected.empty()) {
    Font.Size = static_cast<float>(size);
    TypingAttributesChanged = true;
  } else if (!NothingCollected(collected)) {
    PushUndo();
    for (TREElement* e : collected) {
      e->Font.Size = static_cast<float>(size);
      if (Is<TBulletElement>(e)) bullets.push_back(e);
    }
    FormatChanged();
  }
  for (TREElement* b : bullets) UpdateBulletList(b);
  UpdateScrollRange();
  Refresh();
}

// The parameter is ignored. The call still pushes an undo snapshot, sets TypingAttributesChanged
// when nothing is selected, and refreshes the lists of any selected bullets.
void TDvxRichEditorBase::SetSelectionFontCharset(int32_t) {
  if (!CanModify()) return;
  // The character set is not stored anywhere: fonts are chosen by family.
  std::vector<TREElement*> bullets;
  ApplyToSelection(
      SelectionType, TSnapshot::BeforeCollecting, [&] { TypingAttributesChanged = true; },
      [&](TREElement& e) {
        if (Is<TBulletElement>(&e)) bullets.push_back(&e);
      });
  for (TREElement* b : bullets) UpdateBulletList(b);
  UpdateScrollRange();
  Refresh();
}

// StyleTag holds the case mode: 1 for upper, 2 for lower, 0 for none, as IsSelectionUppercase and
// IsSelectionLowercase read it. Turning uppercase off writes 0, which also clears a lowercase tag.
// The defaults callback is empty, so with no content only the snapshot is pushed.
void TDvxRichEditorBase::SetSelectionUppercase(bool on) {
  ApplyToSelection(SelectionType, TSnapshot::AfterCollecting, [] {},
                   [&](TREElement& e) { ForText(e, [&](TTextElement& t) { t.StyleTag = on ? 1 : 0; }); });
}

void TDvxRichEditorBase::SetSelectionLowercase(bool on) {
  ApplyToSelection(SelectionType, TSnapshot::AfterCollecting, [] {},
                   [&](TREElement& e) { ForText(e, [&](TTextElement& t) { t.StyleTag = on ? 2 : 0; }); });
}

// With on false every tag is left as it was. With on true the tag is cleared to 0.
void TDvxRichEditorBase::SetSelectionNoCase(bool on) {
  ApplyToSelection(SelectionType, TSnapshot::AfterCollecting, [] {}, [&](TREElement& e) {
    ForText(e, [&](TTextElement& t) {
      if (on) t.StyleTag = 0;
    });
  });
}

// HasSelection has already excluded the empty case, and onDefaults is null, so the URL is set on
// every collected element, text or not.
void TDvxRichEditorBase::SetSelectionHyperlink(UStringView url) {
  if (!CanModify() || !HasSelection()) return;
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::BeforeCollecting, nullptr,
                   [&](TREElement& e) { e.SetURL(UString(url)); });
}

void TDvxRichEditorBase::SetSelectionError(bool on) {
  if (!CanModify() || !HasSelection()) return;
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::BeforeCollecting, nullptr,
                   [&](TREElement& e) { ForText(e, [&](TTextElement& t) { t.Error = on; }); });
}

// Mode None adds no undo entry and skips FormatChanged.
void TDvxRichEditorBase::MarkSelectionError(bool on) {
  if (!HasSelection()) return;
  // A spelling mark is no edit of the document, nor is the cut of a run at
  // the word's ends that it takes: the document stays as it was saved.
  const bool modified = Modified;
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::None, nullptr,
                   [&](TREElement& e) { ForText(e, [&](TTextElement& t) { t.Error = on; }); });
  Modified = modified;
}

// Sets or clears the Error flag on the selected text runs, with an undo snapshot taken before
// collecting.
void TDvxRichEditorBase::SetSelectionAttribute(bool error) {
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::BeforeCollecting, nullptr,
                   [&](TREElement& e) { ForText(e, [&](TTextElement& t) { t.Error = error; }); });
}

void TDvxRichEditorBase::SetSelectionHighlight() {
  // The marks of a search: the document stays as it was saved.
  const bool modified = Modified;
  // Highlight is set on every collected element, text or not. An undo snapshot is still pushed
  // before applying, even though Modified is restored afterwards.
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::BeforeApplying, nullptr,
                   [](TREElement& e) { e.Highlight = true; });
  Modified = modified;
}

void TDvxRichEditorBase::SetSelectionHint(UStringView hint) {
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::BeforeApplying, nullptr,
                   [&](TREElement& e) { e.SetHint(UString(hint)); });
}

void TDvxRichEditorBase::SetSelectionLine(bool on) {
  // The Line flag changes without an undo entry or a FormatChanged call.
  ApplyToSelection(TSelectionType::stDefault, TSnapshot::None, nullptr,
                   [&](TREElement& e) { ForText(e, [&](TTextElement& t) { t.Line = on; }); });
}

// Alignment is stored per element. With a selection, every element from FromElement through
// ToElement gets it. Without one, the contiguous text and picture elements on both sides of the
// caret get it. The typing CurrentAlignment changes only for an empty document or a stSingle
// selection.
void TDvxRichEditorBase::SetSelectionAttribute(TAlignment alignment) {
  if (IsEmpty() || SelectionType == TSelectionType::stSingle) CurrentAlignment = alignment;
  PushUndo();
  if (HasSelection()) {
    NormalizeSelection();
    int32_t i = IndexOfElement(Selection.FromElement);
    const int32_t end = IndexOfElement(Selection.ToElement);
    // If FromElement is not found, i starts at -1 and nothing changes. If ToElement is not found,
    // end is -1 and the walk runs to the last element.
    for (; i >= 0 && i < ElementCount(); ++i) {
      ElementAt(i)->Alignment = alignment;
      if (i == end) break;
    }
  } else if (!IsEmpty()) {
    // A caret with no element is first put on the first element, so that there is a paragraph to
    // align.
    if (!Caret.Element) SetCaret(FirstElement(), 0);
    TREElement* c = Caret.Element;
    auto spans = [](TREElement* e) { return Is<TTextElement>(e) || Is<TPictureElement>(e); };
    // A caret on a line break aligns only the break. spans() is false for it, so both walks stop
    // at once. For a text caret, the walks stop at the first element that is neither text nor
    // picture, such as a break or bullet.
    if (Is<TLineBreakElement>(c)) c->Alignment = alignment;
    for (int32_t i = IndexOfElement(c); i >= 0 && spans(ElementAt(i)); --i) ElementAt(i)->Alignment = alignment;
    for (int32_t i = IndexOfElement(c); i < ElementCount() && spans(ElementAt(i)); ++i)
      ElementAt(i)->Alignment = alignment;
  }
  if (HasSelection() || !IsEmpty()) FormatChanged();
  Refresh();
}

void TDvxRichEditorBase::SetSelectionAttribute(UStringView fontName, int32_t fontSize, TFontStyles style,
                                               plat::TAlphaColor color, plat::TAlphaColor bkColor) {
  // The integer size is converted to the float size that TFont holds.
  SetSelectionAttribute(TFont{UString(fontName), static_cast<float>(fontSize), style}, color, bkColor);
}

// Applies one font and both colors to the selection. The first and last text runs are split at the
// selection's char offsets so that text outside the selection is not changed.
void TDvxRichEditorBase::SetSelectionAttribute(const TFont& font, plat::TAlphaColor color,
                                               plat::TAlphaColor bkColor) {
  PushUndo();
  NormalizeSelection();
  // With no selected elements, the typing defaults take only the size and family; the typing style
  // stays.
  if (selectionElements_.empty()) {
    Font.Size = font.Size;
    Font.Family = font.Family;
    TypingAttributesChanged = true;
  }
  TREElement* f = Selection.FromElement;
  TREElement* t = Selection.ToElement;
  // Returns when either end is null or no longer in the element list. The undo snapshot has
  // already been pushed at that point.
  if (!f || !t || IndexOfElement(f) < 0 || IndexOfElement(t) < 0) {
    Refresh();
    return;
  }
  FormatChanged();
  auto format = [&](TREElement& e) {
    e.Font = font;
    e.TextColor = color;
    e.Color = bkColor;
  };
  // Negative char offsets are clamped to 0.
  const int32_t fromChar = std::max(0, Selection.FromChar), toChar = std::max(0, Selection.ToChar);
  if (auto* fr = dynamic_cast<TTextElement*>(f)) {
    const UString s = fr->Text;
    const int32_t len = static_cast<int32_t>(s.size());
    // m is the offset below which the selection counts as starting at the run's head: 1 normally,
    // 2 when MergeRef is non-empty. For example, FromChar 1 formats the whole head only when
    // MergeRef is set.
    const int32_t m = fr->MergeRef().empty() ? 1 : 2;
    const bool endHere = t == f;
    // Head case: the whole run is formatted in place. If the selection also ends inside it, the
    // text from toChar onwards moves to a copy inserted right after it; for example, "Hello world"
    // selected 0..5 keeps "Hello" and inserts " world".
    if (fromChar < m) {
      format(*fr);
      if (endHere) {
        fr->Text = s.substr(0, static_cast<size_t>(std::min(toChar, len)));
        if (toChar < len) {
          auto rest = fr->Copy();
          rest->Text = s.substr(static_cast<size_t>(toChar));
          TREElement* kept = InsertElementAt(IndexOfElement(fr) + 1, std::move(rest));
          (void)kept;
        }
      }
    } else if (fromChar < len) {
      TFont keptFont = fr->Font;
      plat::TAlphaColor keptText = fr->TextColor, keptBack = fr->Color;
      fr->Text = s.substr(0, static_cast<size_t>(fromChar));
      const int32_t stop = endHere ? std::min(toChar, len) : len;
      auto piece = fr->Copy();
      // max(0, …) keeps the length from going negative when stop lies before fromChar.
      piece->Text = s.substr(static_cast<size_t>(fromChar), static_cast<size_t>(std::max(0, stop - fromChar)));
      piece->Font = font;
      // A zero color or background leaves the copied run's value on the middle piece, whereas
      // format() assigns both values as given.
      if (color != 0) piece->TextColor = color;
      if (bkColor != 0) piece->Color = bkColor;
      TREElement* placed = InsertElementAt(IndexOfElement(fr) + 1, std::move(piece));
      if (endHere && stop < len) {
        auto rest = fr->Copy();
        rest->Text = s.substr(static_cast<size_t>(stop));
        rest->Font = keptFont;
        rest->TextColor = keptText;
        rest->Color = keptBack;
        InsertElementAt(IndexOfElement(placed) + 1, std::move(rest));
      }
    }
  }
  // The whole text runs strictly between the two ends are formatted, and non-text elements there
  // are skipped. IndexOfElement(t) is re-read on each pass.
  if (t != f) {
    for (int32_t i = IndexOfElement(f) + 1; i < IndexOfElement(t); ++i)
      if (Is<TTextElement>(ElementAt(i))) format(*ElementAt(i));
    if (auto* tr = dynamic_cast<TTextElement*>(t)) {
      // If the selection ends before the last run's end, its head up to toChar becomes a formatted
      // copy inserted before it, and the original keeps the rest in its old format. For example,
      // "abcdef" with toChar 2 becomes "ab" (new) then "cdef". Otherwise the whole run is
      // formatted.
      if (toChar < static_cast<int32_t>(tr->Text.size())) {
        auto head = tr->Copy();
        head->Text = tr->Text.substr(0, static_cast<size_t>(toChar));
        format(*head);
        tr->Text.erase(0, static_cast<size_t>(toChar));
        InsertElementAt(IndexOfElement(tr), std::move(head));
      } else {
        format(*tr);
      }
    }
  }
  Refresh();
}

// ------------------------------------------------------------ queries

bool TDvxRichEditorBase::QueryStyle(TFontStyles style) const {
  // The typing Font is used when there is no caret element or typing attributes changed since the
  // last caret move. Otherwise the caret element's style is read.
  if (!Caret.Element || TypingAttributesChanged) return HasStyle(Font.Style, style);
  return HasStyle(Caret.Element->Font.Style, style);
}

TAlignment TDvxRichEditorBase::QueryAlignment() const {
  // Unlike the other queries, this one ignores TypingAttributesChanged.
  return Caret.Element ? Caret.Element->Alignment : CurrentAlignment;
}

bool TDvxRichEditorBase::IsSelectionSubscript() const {
  if (!Caret.Element || TypingAttributesChanged) return CurrentBaseline == TTextBaseLine::tbSubscript;
  return Caret.Element->Baseline == TTextBaseLine::tbSubscript;
}

bool TDvxRichEditorBase::IsSelectionSuperscript() const {
  if (!Caret.Element || TypingAttributesChanged) return CurrentBaseline == TTextBaseLine::tbSuperScript;
  return Caret.Element->Baseline == TTextBaseLine::tbSuperScript;
}

bool TDvxRichEditorBase::IsSelectionUppercase() const {
  // The case and error queries read only a text element under the caret. Any other element, or
  // none, yields false.
  auto* t = dynamic_cast<const TTextElement*>(Caret.Element);
  return t && t->StyleTag == 1;
}

bool TDvxRichEditorBase::IsSelectionLowercase() const {
  auto* t = dynamic_cast<const TTextElement*>(Caret.Element);
  return t && t->StyleTag == 2;
}

bool TDvxRichEditorBase::IsSelectionError() const {
  auto* t = dynamic_cast<const TTextElement*>(Caret.Element);
  return t && t->Error;
}

// Finds a text run to read colors from. The caret's own element is returned when it is text or
// null. Otherwise line breaks and bullet markers are skipped: forward past bullet ends when the
// caret is at index 1 or on the first element, else backward past bullet starts. The result may be
// null or a non-text element such as a picture.
TREElement* TDvxRichEditorBase::NearestTextElement() const {
  TREElement* c = Caret.Element;
  if (!c || Is<TTextElement>(c)) return c;
  auto skipForward = [](TREElement* e) { return Is<TLineBreakElement>(e) || Is<TBulletElement>(e) || Is<TBulletEnd>(e); };
  auto skipBack = [](TREElement* e) { return Is<TLineBreakElement>(e) || Is<TBulletElement>(e) || Is<TBulletStart>(e); };
  if (Caret.CharIndex == 1 || c == FirstElement()) {
    TREElement* n = NextElement(c);
    while (n && skipForward(n)) n = NextElement(n);
    return n;
  }
  TREElement* p = PreviousElement(c);
  while (p && skipBack(p)) p = PreviousElement(p);
  return p;
}

plat::TAlphaColor TDvxRichEditorBase::GetSelectionTextColor() const {
  if (TypingAttributesChanged) return FontColor;
  TREElement* t = NearestTextElement();
  // When no text run is found, a fixed fallback color is returned.
  return Is<TTextElement>(t) ? t->TextColor : 0xFF000000u;
}

plat::TAlphaColor TDvxRichEditorBase::GetSelectionBkColor() const {
  if (TypingAttributesChanged) return Color;
  TREElement* c = Caret.Element;
  // A zero background on the run counts as none of its own, so the editor's Color is reported.
  if (Is<TTextElement>(c) && c->Color != 0) return c->Color;
  return Color;
}

UString TDvxRichEditorBase::GetSelectionFontName() const {
  if (!Caret.Element || TypingAttributesChanged) return Font.Family;
  return Caret.Element->Font.Family;
}

int32_t TDvxRichEditorBase::GetSelectionFontSize() const {
  if (!Caret.Element || TypingAttributesChanged) {
    // A temporary text element converts the float typing size through FontSize(), the same way
    // real elements do.
    TTextElement probe;
    probe.Font = Font;
    return probe.FontSize();
  }
  return Caret.Element->FontSize();
}

// Without a caret element the indent is 0.
int32_t TDvxRichEditorBase::GetSelectionIndent() const { return Caret.Element ? Caret.Element->Indent : 0; }

}  // namespace richedit
