// Hit testing on the positions of the last layout pass, and the caret's
// placement during that pass.

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

// These are positions where PlaceCaret derives the caret's x from the element's width instead of
// from measured text: graphics, bullet parts and tabs.
bool IsNonTextPosition(const TREElement* e) {
  return IsGraphic(e) || Is<TBulletElement>(e) || Is<TBulletStart>(e) || Is<TBulletEnd>(e) || Is<TTabElement>(e);
}

// Words as hit testing cuts them: any leading spaces, then up to and
// including the next space; the rest after the last such space is the last
// word (possibly empty).
std::vector<UStringView> SplitHitWords(UStringView text, UStringView& last) {
  std::vector<UStringView> words;
  size_t start = 0;
  // Worked case: "a b  c" yields "a " and "b ", then the loop stops because no space follows "c".
  // last becomes " c", keeping the extra space.
  for (;;) {
    size_t p = start;
    while (p < text.size() && text[p] == u' ') ++p;
    const size_t space = text.find(u' ', p);
    // The loop also stops when only spaces remain. In that case they become the last word; for
    // example, "a  " gives "a " and last " ".
    if (space == UStringView::npos || p >= text.size()) break;
    words.push_back(text.substr(start, space + 1 - start));
    start = space + 1;
  }
  last = text.substr(std::min(start, text.size()));
  return words;
}

}  // namespace

// Walks the elements in order and stops at the first one that lies after the point, returning the
// element before it. el receives that element, or null, and the return value says whether one was
// found.
bool TDvxRichEditor::XYToElement(int32_t x, int32_t y, TREElement*& el) {
  el = nullptr;
  const int32_t count = ElementCount();
  int32_t hit = -1;
  bool laidOut = false;
  int32_t start = 0;
  if (const std::vector<TLineEntry>* lines = UseLineIndex ? CurrentLines() : nullptr) {
    // Elements of the lines above the one before the point lie above it
    // and end above it: the walk starts on that line.
    size_t line = std::min(tops_.FirstEndingBelow(y), lines->size());
    if (line > 0) --line;
    start = std::min((*lines)[line].index, count);
    // As the walk from the first element would have found: an element
    // above placed below the top.
    laidOut = line >= 2 || (line == 1 && TopOf(lines->front()) >= 1);
  }
  for (int32_t i = start; i < count && hit < 0; ++i) {
    const TREElement* e = ElementAt(i);
    const plat::TPoint at = ElementXY(e);
    const int32_t top = at.Y;
    // An element on the point's row that starts right of x means the point belongs to the previous
    // element.
    if (i >= 1 && x < at.X && top < y && y < top + e->LH) {
      hit = i - 1;
    } else if (i > 0 && y < top) {
      hit = i - 1;
      if (Is<TBulletElement>(e) && Is<TLineBreakElement>(ElementAt(i - 1)) && i > 1) hit = i - 2;
    } else if (laidOut && top == 0) {
      hit = i - 1;
    }
    if (top >= 1) laidOut = true;
  }
  // With no stop, the last element is the hit.
  if (hit < 0) hit = count - 1;
  // A bullet end is never returned; the element before it is used instead.
  if (hit >= 0 && Is<TBulletEnd>(ElementAt(hit)) && hit > 0) --hit;
  el = ElementAt(hit);
  return el != nullptr;
}

void TDvxRichEditor::XYToCaret(float x, float y, bool testSelection, bool& isSelected) {
  XYToCaret(RoundInt(x), RoundInt(y), testSelection, isSelected);
}

void TDvxRichEditor::XYToCaret(int32_t x, int32_t y, bool testSelection, bool& isSelected) {
  // Negative coordinates are replaced by a fixed in-view value before the scroll offset turns them
  // into document coordinates.
  if (x < 0) x = 2;
  if (y < 0) y = 2;
  const plat::TPoint scroll = scroller_.TopLeft();
  x += scroll.X;
  y += scroll.Y;
  TREElement* el = nullptr;
  XYToElement(x, y, el);

  TREElement* const oldElement = Caret.Element;
  const int32_t oldIndex = Caret.CharIndex;
  const TSelection old = Selection;
  // In test mode moveTo does nothing, so caret and selection stay as they were and only isSelected
  // is computed.
  auto moveTo = [&](TREElement* e, int32_t index, bool clearEol) {
    if (testSelection) return;
    Caret.Element = e;
    Caret.SetCharIndex(index);
    if (clearEol) Caret.EOL = false;
    CaretToSelection();
    Refresh();
  };

  if (!el) {
    if (!testSelection) {
      Caret.Element = nullptr;
      Caret.SetCharIndex(0);
      Refresh();
    }
  } else if (Is<TTextElement>(el)) {
    // When the point lies above the run's end point, or the run has a zero XYE, the character
    // under the point is resolved. Otherwise the caret goes to the run's end.
    if (y < el->XYE.Y || el->XYE == plat::TPoint{}) {
      int32_t cx = 0, cy = 0;
      int32_t v = XYToChar(x, y, el, cx, cy);
      const plat::TPoint at = ElementXY(el);
      // When XYToChar misses, a point left of the run's start maps to index 0. A point below the
      // first line or right of the end point maps to the run's length.
      if (v == -1 && x <= at.X) v = 0;
      if (v == -1 && (y > at.Y + el->LH || x > el->XYE.X)) v = el->TextLength();
      if (v >= 0) {
        if (testSelection) {
          // A run lying wholly inside the selection is marked -1 at both ends.
          const int32_t markFrom = SelFromOf(el), markTo = SelToOf(el);
          // A collapsed mark inside the run, with the same index other than -1 at both ends,
          // counts as not selected.
          const bool emptyInRun = markFrom == markTo && markFrom != -1;
          isSelected = MarkedSelected(el) && (markFrom == -1 || v >= markFrom) && (markTo == -1 || v <= markTo) &&
                       !emptyInRun;
        }
        moveTo(el, v, true);
      }
    } else {
      moveTo(el, el->TextLength(), false);
    }
  } else if (IsGraphic(el)) {
    // The caret goes after the graphic only when x passes its midpoint. For example, with Place.X
    // 100 and width 40, x 121 gives 1 and x 120 gives 0.
    moveTo(el, x > el->Place.X + el->Size().Width / 2 ? 1 : 0, false);
    if (testSelection) isSelected = MarkedSelected(el);
  } else if (Is<TTabElement>(el)) {
    // For a tab, x exactly on the midpoint already gives index 1.
    moveTo(el, x < el->Place.X + el->Size().Width / 2 ? 0 : 1, false);
  } else if (Is<TLineBreakElement>(el)) {
    TREElement* target = el;
    int32_t index = 0;
    // For a point below the break's line, the caret moves to the next element after skipping
    // bullet starts and bullet markers. If there is no such element, or it is another break, the
    // caret stays on this break at index 1.
    if (ElementXY(el).Y + el->LH < y) {
      int32_t i = IndexOfElement(el) + 1;
      while (i < ElementCount() && (Is<TBulletStart>(ElementAt(i)) || Is<TBulletElement>(ElementAt(i)))) ++i;
      TREElement* next = ElementAt(i);
      if (!next || Is<TLineBreakElement>(next))
        index = 1;
      else
        target = next;
    }
    moveTo(target, index, false);
  } else if (Is<TBulletElement>(el)) {
    moveTo(el, 1, true);
  } else if (Is<TBulletEnd>(el)) {
    TREElement* before = PreviousElement(el);
    if (Is<TTextElement>(before))
      moveTo(before, before->TextLength(), true);
    else
      moveTo(el, 0, false);
  } else if (Is<TBulletStart>(el)) {
    TREElement* next = NextElement(el);
    if (Is<TBulletElement>(next))
      moveTo(next, 1, true);
    else
      moveTo(el, 0, false);
  }

  if (testSelection) return;
  // Caret and selection events fire only when the saved state actually differs.
  if (Caret.Element != oldElement || Caret.CharIndex != oldIndex) DoCaretChanged();
  if (Selection.FromElement != old.FromElement || Selection.ToElement != old.ToElement ||
      Selection.FromChar != old.FromChar || Selection.ToChar != old.ToChar)
    DoSelectionChanged();
}

// Rebuilds the run's word wrapping from its laid-out position. It adds measured word widths and
// wraps when a word would reach AvailableWidth. It returns the characters passed plus the offset
// inside the word under x, or -1 on a miss, and writes the caret point to cx and cy.
int32_t TDvxRichEditor::XYToChar(int32_t x, int32_t y, TREElement* el, int32_t& cx, int32_t& cy) {
  if (!Is<TTextElement>(el)) return -1;
  const UString display = el->DisplayText();
  UStringView lastWord;
  const std::vector<UStringView> words = SplitHitWords(display, lastWord);
  const int32_t available = AvailableWidth();
  const int32_t left = LeftOffset();
  const int32_t indent = IndentOf(el);
  const bool followed = IndexOfElement(el) + 1 < ElementCount();

  // Start of a wrapped line of a right-aligned or centred element: the
  // words from `from` on that fit make the line.
  auto alignedStart = [&](size_t from, int32_t lineLeft) {
    // Left-justified lines start at lineLeft. Otherwise w sums the words from `from` that fit,
    // plus the next element's span when all of them fit. Example: available 500, w 200, left 10
    // gives a right-aligned start of 309 and a centred start of 159.
    if (el->Alignment == TAlignment::taLeftJustify) return lineLeft;
    int32_t w = 0;
    bool all = true;
    for (size_t k = from; k < words.size(); ++k) {
      const int32_t m = MeasureElement(el, words[k]).Width;
      if (w + m >= available) {
        all = false;
        break;
      }
      w += m;
    }
    if (all && followed) {
      TREElement* next = NextElement(el);
      w += available - next->Place.X;
    }
    return el->Alignment == TAlignment::taRightJustify ? available - w - 1 + left : (available - w - 1) / 2 + left;
  };
  auto charIn = [&](UStringView word, int32_t wordX, int32_t wordY, int32_t passed) {
    const int32_t index = CharIndexAtOffset(el, word, x - wordX);
    cx = wordX + GetTextWidth(word, index);
    cy = wordY;
    return passed + index;
  };

  const plat::TPoint at = ElementXY(el);
  int32_t wx = at.X, wy = at.Y, lineHeight = el->LH;
  int32_t passed = 0;
  struct Candidate {
    UStringView word;
    int32_t x, y, passed;
  };
  std::optional<Candidate> candidate;
  for (size_t k = 0; k < words.size(); ++k) {
    const TElementExtent m = MeasureElement(el, words[k]);
    if (wx + m.Width >= available) {
      // A point on the line being left at a wrap returns passed - 1, the last character before the
      // wrapping word, with the caret at the line's indented left.
      if (wy <= y && y <= wy + lineHeight) {
        cx = left + indent;
        cy = wy;
        return passed - 1;
      }
      wx = alignedStart(k, left + indent);
      wy += lineHeight;
      lineHeight = m.Height;
    }
    if (wx <= x && x < wx + m.Width) {
      if (wy <= y && y <= wy + lineHeight) return charIn(words[k], wx, wy, passed);
      // When x falls inside the word but y is on a later line, up to the end line, the word is
      // kept as a candidate used only if nothing else matches.
      if (wy <= y && y <= el->XYE.Y + lineHeight) candidate = Candidate{words[k], wx, wy, passed};
    }
    passed += static_cast<int32_t>(words[k].size());
    wx += m.Width;
  }

  const UString lastSpaced = UString(lastWord) + u" ";
  const int32_t width = MeasureElement(el, lastSpaced).Width;
  bool found = false;
  int32_t result = -1;
  // When the spaced last word does not fit, it wraps. A point on the current line then maps to the
  // start of that word, or to its end when nothing follows the run and x is past its width.
  if (wx + width >= available) {
    wx = left;
    if (wy <= y && y <= el->XYE.Y + el->LH) {
      const bool beyond = !followed && x > left + width;
      result = beyond ? passed + static_cast<int32_t>(lastWord.size()) : passed;
      cy = wy;
      cx = beyond ? left + width : left;
      found = true;
      if (x > left + width) return result;
    }
    wx = alignedStart(words.size(), wx);
    wy += el->LH;
  }
  if (wx <= x && x < wx + width && wy <= y && y <= el->XYE.Y + lineHeight) return charIn(lastWord, wx, wy, passed);
  // A point right of the last word, when nothing else matched, maps to the run's full length with
  // the caret after the word.
  if (x >= wx + width && !found) {
    cx = wx + width;
    cy = wy;
    return el->TextLength();
  }
  if (found) return result;
  if (candidate) return charIn(candidate->word, candidate->x, candidate->y, candidate->passed);
  return -1;
}

// Walks the words of the run's text, wrapping to x 0 when a word exceeds the available width.
// Returns the word whose box strictly contains the point, or an empty string.
UString TDvxRichEditor::XYToWord(int32_t x, int32_t y, TREElement* el) {
  if (!el) return {};
  const std::vector<UStringView> words = SplitLayoutWords(el->Text);
  const int32_t available = AvailableWidth();
  const plat::TPoint at = ElementXY(el);
  int32_t wx = at.X, wy = at.Y;
  for (UStringView word : words) {
    const int32_t m = MeasureElement(el, word).Width;
    const bool spaced = !word.empty() && word.back() == u' ';
    // A word without a trailing space ends the walk and is tested on x alone.
    if (!spaced) return wx < x && x < wx + m ? UString(word) : UString();
    if (wx + m > available) {
      wx = 0;
      wy += el->LH;
    }
    if (wx < x && x < wx + m && wy < y && y < wy + el->LH) return UString(word);
    wx += m;
  }
  return {};
}

UString TDvxRichEditor::XYToWord(int32_t x, int32_t y) {
  TREElement* el = nullptr;
  if (!XYToElement(x, y, el) || !Is<TTextElement>(el)) return {};
  return XYToWord(x, y, el);
}

// The scroll offset is added here, whereas the two-argument XYToWord uses x and y as given.
UString TDvxRichEditor::WordAtXY(int32_t x, int32_t y, bool select) {
  const plat::TPoint scroll = scroller_.TopLeft();
  x += scroll.X;
  y += scroll.Y;
  TREElement* el = nullptr;
  if (!XYToElement(x, y, el) || !Is<TTextElement>(el) || el->TextLength() == 0) return {};
  int32_t cx = 0, cy = 0;
  const int32_t c = XYToChar(x, y, el, cx, cy);
  if (c < 0) return {};
  return WordAtPosition(el, c, select, false).Word;
}

// Moves one end of the selection to the point and restores the other end from a copy. leftSel and
// the selection's direction pick which laid-out point is written back to x and y.
void TDvxRichEditor::UpdateSelectionPoint(bool leftSel, int32_t& x, int32_t& y) {
  TSelection kept;
  kept.Assign(Selection);
  const bool forward = IsSelectionForward();
  bool unused = false;
  XYToCaret(x, y, false, unused);
  plat::TPoint p;
  if (leftSel) {
    Selection.SetToElement(kept.ToElement);
    Selection.SetToChar(kept.ToChar);
    p = forward ? Selection.FromXY : Selection.ToXY;
  } else {
    Selection.SetFromElement(kept.FromElement);
    Selection.SetFromChar(kept.FromChar);
    p = forward ? Selection.ToXY : Selection.FromXY;
  }
  x = p.X;
  y = p.Y;
  UpdateSelectionPoints();
}

TSize TDvxRichEditor::EmoticonSize(UStringView name) const {
  auto it = Emoticons.find(UString(name));
  // An unknown name yields an empty size.
  return it == Emoticons.end() ? TSize{} : TSize{it->second.Width(), it->second.Height()};
}

void TDvxRichEditor::PlaceCaret(TREElement* element, int32_t x, int32_t y, int32_t lineHeight, int32_t descent,
                                int32_t baseline, UStringView text, int32_t count, bool focus) {
  // Without caret focus, a focused placement leaves the caret untouched. Otherwise caret metrics
  // are stored, and the color becomes the selection text color inside a non-empty marked
  // selection. At index 0 of the caret element the color is FontColor, and a color equal to the
  // background is swapped for a fixed one so the caret stays visible.
  if (focus && !HasCaretFocus()) return;
  caretPlaced_ = true;
  Caret.LH = lineHeight;
  Caret.Descent = descent;
  Caret.BaseLine = baseline;
  if (focus) {
    plat::TAlphaColor color =
        element && MarkedSelected(element) && SelFromOf(element) != SelToOf(element) ? SelectionTextColor : FontColor;
    if (element == Caret.Element && Caret.CharIndex == 0) color = FontColor;
    if (color == Color) color = 0xFF000000u;
    Caret.Color = color;
  }
  if (!IsNonTextPosition(element)) {
    // For text, x advances by the width of the first count characters. Then y rises by a quarter
    // of TH: once for regular text when baseline > 0, once for superscript, and a second time for
    // superscript when baseline > 0. For example, TH 16 moves a superscript up by 8 there.
    Caret.XY = count == 0 ? plat::TPoint{x, y} : plat::TPoint{x + GetTextWidth(text, count), y};
    if (element) {
      const int32_t shift = RoundInt(element->TH / 4.0);
      if (element->Baseline == TTextBaseLine::tbRegular && baseline > 0) Caret.XY.Y -= shift;
      if (element->Baseline == TTextBaseLine::tbSuperScript) {
        Caret.XY.Y -= shift;
        if (baseline > 0) Caret.XY.Y -= shift;
      }
    }
  } else if (count == 0) {
    Caret.XY = {x, y};
  } else if (auto* tab = dynamic_cast<TTabElement*>(element)) {
    Caret.XY = {x + tab->Width, y};
  } else {
    Caret.XY = {x + element->Size().Width, y};
  }
}

}  // namespace richedit
