// Line layout: the measuring pass, the positioning pass, content size and
// scroll range, and the caret's line.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <cmath>

#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

int32_t RoundInt(double v) { return static_cast<int32_t>(plat::Round(v)); }

// Splits text into words, each keeping the one space that ends it, so the widths of a line's words
// add up to the width of its text. For example "ab cd" gives "ab " and "cd", and "a  b" gives "a
// ", " " and "b". Empty text gives no words.
std::vector<UStringView> SplitLayoutWords(UStringView text) {
  std::vector<UStringView> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t space = text.find(u' ', start);
    size_t end = space == UStringView::npos ? text.size() : space + 1;
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

TDvxRichEditor::TDvxRichEditor(plat::ITextMeasurer* measurer) : scroller_(*this) {
  // The control's font, which new text takes, starts at 14.
  Font.Size = scroller_.Font().Size;
  // Comes after the size is copied, so the first measuring font carries the control's starting
  // size.
  measureFont_ = ToPlatFont(Font);
  // With no measurer given, the platform's default one measures the text.
  SetMeasurer(measurer ? measurer : &plat::DefaultTextMeasurer());
  PageMargin.OnChange = [this] { Refresh(); };
  BuildContextMenu();
}

TDvxRichEditor::~TDvxRichEditor() = default;

// The order matters: the scroller takes the size first, the mirrored client fields follow it, and
// the scroll range is measured last, against the new client width.
void TDvxRichEditor::SetSize(float width, float height) {
  scroller_.SetSize(width, height);
  SyncClientArea();
  UpdateScrollRange();
}

// Copies the scroller's client size and scroll position into the public fields. Each method that
// moves or resizes the scroller calls it afterwards, so that those fields match the scroller
// again.
void TDvxRichEditor::SyncClientArea() {
  ClientWidth = static_cast<int32_t>(scroller_.GetClientWidth());
  ClientHeight = static_cast<int32_t>(scroller_.GetClientHeight());
  const plat::TPoint p = scroller_.TopLeft();
  ScrollLeft = p.X;
  ScrollTop = p.Y;
}

// The element's indent in device pixels, rounded; no element has no indent. For example, an indent
// of 20 at a ratio of 1.5 gives 30.
int32_t TDvxRichEditor::IndentOf(const TREElement* e) const { return e ? RoundInt(e->Indent * dpiRatio_) : 0; }

// A line that starts on a list's end mark takes its indent from the element after the mark, when
// there is one.
TREElement* TDvxRichEditor::LineIndentElement(int32_t index) const {
  TREElement* first = ElementAt(index);
  if (Is<TBulletEnd>(first) && index + 1 < ElementCount()) return ElementAt(index + 1);
  return first;
}

// The width a line may fill, measured past the left offset. A set page width fixes it. Otherwise
// it is the wider of the client area and the widest line seen so far. For example, with a client
// width of 500, a widest line of 620 and an offset of 10, it is 610.
int32_t TDvxRichEditor::AvailableWidth() {
  const int32_t base = PageWidth != 0
                           ? PageWidth
                           : std::max(static_cast<int32_t>(scroller_.GetClientWidth()), textWidth_);
  return base - LeftOffset();
}

// Searches forward from a non-text element unless it is the last one. The forward search passes
// over line breaks, list items and list ends, and returns the first other element (not only text),
// or null if there is none. Only from the last index does it search backward, passing over list
// starts instead of list ends.
TREElement* TDvxRichEditor::NearestTextElement(int32_t index) const {
  TREElement* e = ElementAt(index);
  if (Is<TTextElement>(e)) return e;
  const int32_t n = ElementCount();
  if (index + 1 < n) {
    for (int32_t i = index + 1; i < n; ++i) {
      TREElement* f = ElementAt(i);
      if (!IsLineBreak(f) && !Is<TBulletElement>(f) && !Is<TBulletEnd>(f)) return f;
    }
    return nullptr;
  }
  for (int32_t i = index - 1; i >= 0; --i) {
    TREElement* f = ElementAt(i);
    if (!IsLineBreak(f) && !Is<TBulletElement>(f) && !Is<TBulletStart>(f)) return f;
  }
  return nullptr;
}

// Measures one line, which starts at the given element after that many of its words. It gives the
// line's width, height, descent and alignment, and where the next line starts (NextIndex and
// NextWords). With a line id, the positions it writes are kept relative to that line.
TLineResult TDvxRichEditor::MeasureLine(int32_t startX, int32_t y, int32_t index, int32_t wordsConsumed,
                                        int32_t available, TLineTops::TId lineId) {
  TLineResult line;
  const int32_t count = ElementCount();
  TREElement* first = ElementAt(index);
  // Until a line ends, the next line starts past the last element, so a caller's loop ends on a
  // missing element.
  line.NextIndex = count;
  if (!first) return line;
  // With y = -1 the pass only measures: it writes no positions, so that the
  // positions of the last paint stay whole for hit testing.
  const bool place = y != -1;
  // Every element stands at the line's top: given the line, the place names it.
  auto setXY = [place, lineId](TREElement* e, int32_t ex, int32_t ey) {
    if (place) e->Place = lineId ? TElementPlace::OnLine(ex, lineId) : TElementPlace{ex, ey};
  };
  int32_t x = startX;
  // Only a line that starts at the very beginning of its first element places that element and
  // applies its indent. A line that goes on with a wrapped element leaves the element where its
  // first line put it.
  if (wordsConsumed == 0) setXY(first, startX, y);
  TREElement* indentElement = LineIndentElement(index);
  if (wordsConsumed == 0) {
    if (place) indentElement->Place.X += IndentOf(indentElement);
    if (indentElement->Alignment == TAlignment::taLeftJustify) x = LeftOffset() + IndentOf(indentElement);
  }

  line.Alignment = first->Alignment;
  const TElementMetrics* measured = &MetricsOf(first);
  line.Height = measured->height();
  // The width counts from the page's left edge: the offset plus the indent are already in it
  // before any word.
  line.Width = LeftOffset() + IndentOf(indentElement);
  line.Drop = measured->drop();
  bool descentTaken = false;

  // Runs at most once per line. It takes the metrics of the nearest text element, so that a line
  // of breaks or list marks gets the height and descent of the text about it.
  auto takeDescentFrom = [&](int32_t i) {
    if (descentTaken) return;
    measured = &MetricsOf(NearestTextElement(i));
    line.Height = std::max(line.Height, measured->height());
    line.Drop = std::max(line.Drop, measured->drop());
    line.Descent = std::max(line.Descent, measured->descent());
    descentTaken = true;
  };
  auto finish = [&](int32_t nextIndex, int32_t nextWords) {
    line.NextIndex = nextIndex;
    line.NextWords = nextWords;
    // The line's raise and drop are added only once the line is ended. For example, a height of 16
    // with a raise of 2 and a drop of 3 gives 21.
    line.Height += line.Raise + line.Drop;
    // The measuring font is left as the last measurement set it.
    if (measured->measureFont()) measureFont_ = *measured->measureFont();
    return line;
  };

  if (line.Width >= available) {
    // Widens the next AvailableWidth when no page width is set.
    textWidth_ = LeftOffset() + line.Width + 1;
    // The element cannot start on any line this narrow; it is passed over
    // (also when part of it was placed already, which would otherwise
    // repeat this line for ever).
    return finish(index + 1, 0);
  }

  int32_t i = index;
  int32_t words = wordsConsumed;
  bool firstWordOfLine = true;
  const int32_t clientWidth = static_cast<int32_t>(scroller_.GetClientWidth());
  // Whether the line holds nothing but the marks that start a list.
  bool onlyListStarts = true;
  // Each pass takes one element, or as many words of a text element as fit. Positions go to each
  // element as x reaches it.
  while (line.Width < available) {
    TREElement* e = ElementAt(i);
    bool elementDone = true;
    // Stays true only while each element seen is a list start, or is a list end that is the line's
    // first element.
    onlyListStarts = onlyListStarts && (Is<TBulletStart>(e) || (Is<TBulletEnd>(e) && i == index));
    if (IsLineBreak(e)) {
      setXY(e, x, y);
      takeDescentFrom(i);
      // A break ends its line, and the next line starts after it.
      return finish(i + 1, 0);
    } else if (Is<TBulletStart>(e)) {
      // A list starts its line at its indent; one that follows other
      // content on the line (text typed before it) stands where that ends.
      if (i == index) x = LeftOffset() + IndentOf(e);
      setXY(e, x, y);
    } else if (Is<TBulletEnd>(e)) {
      setXY(e, x, y);
    } else if (Is<TBulletElement>(e)) {
      // A list item stands at the margin plus its indent, whatever came before. The line's width
      // is reset to that point, so the label hangs and does not add to the width.
      setXY(e, LeftOffset() + IndentOf(e), y);
      line.Height = std::max(line.Height, e->Size().Height);
      line.Width = LeftOffset() + IndentOf(e);
      takeDescentFrom(i);
    } else if (IsGraphic(e)) {
      auto* g = static_cast<TCustomGraphicElement*>(e);
      g->DPIratio = dpiRatio_;
      setXY(e, x + IndentOf(e), y);
      const TSize size = e->Size();
      line.Height = std::max(line.Height, size.Height);
      line.Width += size.Width;
    } else if (Is<TTabElement>(e)) {
      auto* tab = static_cast<TTabElement*>(e);
      setXY(e, x, y);
      measured = &MetricsOf(e);
      e->TH = measured->height();
      // The next multiple of TabSize past the current width. A width that lies exactly on a stop
      // moves a whole stop. For example, with stops of 48, a width of 100 gives a stop of 144 and
      // a tab 44 wide; a width of 96 also gives 144. With no tab size, the tab takes no room.
      const int32_t stop = TabSize > 0 ? (line.Width / TabSize + 1) * TabSize : line.Width;
      tab->Width = stop - line.Width;
      line.Width = stop;
    } else if (Is<TTextElement>(e)) {
      measured = &MetricsOf(e);
      const int32_t wordCount = measured->WordCount();
      while (words < wordCount && line.Width < available) {
        const int32_t width = measured->WordWidth(words);
        e->TH = measured->height();
        line.Descent = std::max(line.Descent, measured->descent());
        descentTaken = true;
        line.Drop = std::max(line.Drop, measured->drop());
        line.Raise = std::max(line.Raise, measured->raise());
        line.Height = std::max(line.Height, measured->height());
        // A word that fits is taken. A word that does not fit ends the line before it, unless it
        // is the line's first word in the line's first element. Such a word is taken anyway when
        // it is wider than both the usable width and the client. If it is the element's last word,
        // it is taken and a break right after it is skipped. Otherwise it is taken with 4 more,
        // and the next line starts at the word after it.
        if (line.Width + width < available) {
          line.Width += width;
          x += width;
          ++words;
        } else if (!firstWordOfLine || i != index) {
          return finish(i, words);
        } else if (width > available - LeftOffset() && width > clientWidth) {
          line.Width += width;
          x += width;
          ++words;
        } else if (words + 1 == wordCount) {
          line.Width += width;
          int32_t next = i + 1;
          if (next < count && IsLineBreak(ElementAt(next))) ++next;
          return finish(next, 0);
        } else {
          line.Width += width + 4;
          return finish(i, words + 1);
        }
        firstWordOfLine = false;
      }
      elementDone = words >= wordCount;
    }
    // The width ran out inside this element, so the next line resumes at the word reached.
    if (!elementDone) return finish(i, words);
    // On to the next element.
    ++i;
    words = 0;
    firstWordOfLine = false;
    if (i >= count) return finish(count, 0);
    TREElement* next = ElementAt(i);
    // The element after is placed where this one ended. A line that starts on it later places it
    // again.
    setXY(next, x, y);
    // Text with another alignment starts a new line. A list's end mark ends the line and is used
    // up by it, so the next line starts after the mark.
    if (Is<TTextElement>(next) && next->Alignment != line.Alignment) return finish(i, 0);
    if (Is<TBulletEnd>(next)) return finish(i + 1, 0);
    // A list item starts a line of its own, as the saved forms give it: its
    // label would else be drawn over what stands before it.
    if (Is<TBulletElement>(next) && !onlyListStarts) return finish(i, 0);
  }
  // The loop stopped because the width reached the limit; the next line starts at the word
  // reached.
  return finish(i, words);
}

// Where a line starts across the page. The line's width already includes the left offset and the
// indent. For example, with 600 available, a width of 200 and an offset of 10, a right-aligned
// line starts at 409 and a centred one at 199 / 2 + 10 = 209.
int32_t TDvxRichEditor::LineX(const TLineResult& line, int32_t available) const {
  switch (line.Alignment) {
    case TAlignment::taRightJustify: return available - line.Width - 1 + LeftOffset();
    case TAlignment::taCenter: return (available - line.Width - 1) / 2 + LeftOffset();
    default: return LeftOffset();
  }
}

// Walks one measured line. It gives each element that starts on it a place, a line height and,
// where it ends, an end point. It puts the caret on the line when the caret's element is there,
// and draws only when a canvas is given. lineX and lineTop are in view coordinates; the positions
// stored have the scroll added back.
void TDvxRichEditor::PaintLine(plat::TCanvas* canvas, int32_t lineX, const TLineResult& line, int32_t index,
                               int32_t wordsConsumed, int32_t lineTop, TLineTops::TId lineId) {
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t available = AvailableWidth();
  const int32_t count = ElementCount();
  // Clamped, since a line that ends the document has NextIndex equal to the count.
  if (!checkingRuns_) NoteTouched(index, std::min(line.NextIndex, count - 1));
  const bool draw = canvas != nullptr;
  const int32_t lineBottom = lineTop + line.Height + scroll.Y;
  int32_t x = lineX + IndentOf(LineIndentElement(index));
  bool firstWord = true;
  const bool breakSelectable = selectionShown_ && paintFrom_ != paintTo_;
  // Elements are placed on their line when it is one of the layout's.
  const bool onLine = lineId != 0 && tops_.Top(lineId) == lineTop + scroll.Y;

  // NextIndex is walked only when the line ends inside that element (NextWords above 0); when it
  // is 0, that element belongs to the next line.
  for (int32_t i = index; i < count && i <= line.NextIndex; ++i) {
    if (i == line.NextIndex && line.NextWords == 0) break;
    TREElement* e = ElementAt(i);
    // The first element of a line that goes on with its words started on an earlier line, and
    // keeps the place and height that line gave it.
    const bool startsHere = i != index || wordsConsumed == 0;
    auto placeHere = [&] {
      if (startsHere) {
        e->Place = onLine ? TElementPlace::OnLine(x + scroll.X, lineId)
                          : TElementPlace{x + scroll.X, lineTop + scroll.Y};
        e->LH = line.Height;
      }
    };
    auto endHere = [&] { e->XYE = {x + scroll.X, lineBottom}; };
    auto placeCaretOn = [&](int32_t startX) {
      if (Caret.Element == e && !checkingRuns_)
        PlaceCaret(e, startX + scroll.X, lineTop + scroll.Y, line.Height, line.Descent, line.Drop, {},
                   Caret.CharIndex, draw);
    };

    if (Is<TTextElement>(e)) {
      auto* t = static_cast<TTextElement*>(e);
      placeHere();
      const TElementMetrics& m = MetricsOf(e);
      // The element's own text, not a copy of it for every line it paints;
      // a merge field shows its text between guillemets.
      UString merged;
      UStringView display;
      // Only drawing or placing the caret reads the text. merged holds a merge field's text for as
      // long as display points into it.
      if (draw || Caret.Element == e) display = e->MergeRef().empty() ? UStringView(e->Text) : (merged = e->DisplayText());
      const int32_t wordCount = m.WordCount();
      const int32_t from = i == index ? std::min(wordsConsumed, wordCount) : 0;
      const int32_t to = i == line.NextIndex ? std::min(line.NextWords, wordCount) : wordCount;
      int32_t offset = m.WordStart(from);
      const int32_t pieceStart = offset;
      const int32_t pieceX = x;
      int32_t k = from;
      for (; k < to; ++k) {
        const int32_t width = m.WordWidth(k);
        const int32_t length = m.WordLength(k);
        // Stops at a word that would pass the view's right edge; a line's first word is always
        // taken.
        if (!(x + width < available - scroll.X || firstWord)) break;
        if (draw) {
          const UStringView word = display.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
          DrawElement(*canvas, e, k + 1 < to, offset, word, line, available, lineTop, x);
        } else {
          // Without a canvas, the width is added here so the positions still advance.
          x += width;
        }
        // Set for each word, so after the loop it holds the width of the last word painted.
        t->TextWidth = TTextElement::MeasuredSize(width);
        t->TextHeight = TTextElement::MeasuredSize(m.height());
        offset += length;
        firstWord = false;
      }
      const bool endsHere = k >= wordCount;
      if (Caret.Element == e && !checkingRuns_) {
        const int32_t c = Caret.CharIndex;
        // The caret belongs to this piece when its index lies within it. Take "ab cd" wrapped into
        // "ab " (0 to 3) and "cd" (3 to 5). Index 3 with EOL set stays at the end of the first
        // line. Without EOL it goes to the start of the second line.
        bool here = c >= pieceStart && c <= offset;
        if (c == pieceStart && pieceStart > 0 && Caret.EOL) here = false;
        if (c == offset && !endsHere && !Caret.EOL) here = false;
        if (here)
          PlaceCaret(e, pieceX + scroll.X, lineTop + scroll.Y, line.Height, line.Descent, line.Drop,
                     display.substr(static_cast<size_t>(pieceStart), static_cast<size_t>(offset - pieceStart)),
                     c - pieceStart, draw);
      }
      // Only the line that holds an element's last word gives it an end point.
      if (endsHere) endHere();
      continue;
    }

    if (IsLineBreak(e)) {
      placeHere();
      // A rule is drawn across the whole width at the line's middle. A clear style hides the
      // stroke. Dash and kind are reset afterwards, so later drawing on the canvas is solid.
      if (draw && MarkedSelected(e) && breakSelectable) DrawBreakSelection(*canvas, x, e, lineTop);
      if (draw && Is<TLineElement>(e)) {
        auto* rule = static_cast<TLineElement*>(e);
        canvas->Stroke.Kind = plat::TBrushKind::Solid;
        canvas->Stroke.Color = rule->Color;
        canvas->Stroke.Thickness = static_cast<float>(rule->Width);
        switch (rule->Style) {
          case TPenStyle::psDash: canvas->Stroke.Dash = plat::TStrokeDash::Dash; break;
          case TPenStyle::psDot:
          case TPenStyle::psAlternate: canvas->Stroke.Dash = plat::TStrokeDash::Dot; break;
          case TPenStyle::psDashDot: canvas->Stroke.Dash = plat::TStrokeDash::DashDot; break;
          case TPenStyle::psDashDotDot: canvas->Stroke.Dash = plat::TStrokeDash::DashDotDot; break;
          default: canvas->Stroke.Dash = plat::TStrokeDash::Solid; break;
        }
        if (rule->Style == TPenStyle::psClear) canvas->Stroke.Kind = plat::TBrushKind::None;
        const float ly = static_cast<float>(lineTop + line.Height / 2);
        canvas->DrawLine({0, ly}, {static_cast<float>(available), ly}, AbsoluteOpacity);
        canvas->Stroke.Dash = plat::TStrokeDash::Solid;
        canvas->Stroke.Kind = plat::TBrushKind::Solid;
      }
      placeCaretOn(x);
      // A break's end is its indent, not where the line's content stopped.
      e->XYE = {IndentOf(e) + scroll.X, lineBottom};
      continue;
    }

    if (Is<TBulletStart>(e)) {
      if (i == index) x = LeftOffset() + IndentOf(e) - scroll.X;
      placeHere();
    } else if (Is<TBulletElement>(e)) {
      x = LeftOffset() + IndentOf(e) - scroll.X;
      placeHere();
      if (draw) DrawElement(*canvas, e, false, 0, {}, line, available, lineTop, x);
    } else if (Is<TBulletEnd>(e)) {
      placeHere();
    } else if (IsGraphic(e)) {
      auto* g = static_cast<TCustomGraphicElement*>(e);
      placeHere();
      const int32_t startX = x;
      if (draw) DrawElement(*canvas, e, false, 0, {}, line, available, lineTop, x);
      // The picture's width is scaled by its own ratio, which MeasureLine set.
      x = startX + RoundInt(e->Size().Width * g->DPIratio);
      placeCaretOn(startX);
      endHere();
      continue;
    } else if (Is<TTabElement>(e)) {
      placeHere();
      const int32_t startX = x;
      // The stop the measuring pass counted from the line's start: in a
      // centred or right-aligned line the line starts right of the margin.
      const int32_t origin = lineX - LeftOffset();
      // Rounds up to the next stop counted from the line's start. For example, with the origin at
      // 0 and stops of 48, x at 100 or at 96 both go to 144.
      if (TabSize > 0) x = origin + ((x - origin) / TabSize + 1) * TabSize;
      placeCaretOn(startX);
      endHere();
      continue;
    } else {
      placeHere();
    }
    placeCaretOn(x);
    endHere();
  }
}

// Gives the content's width and height for the scroll range. With visibleOnly, it clears every
// position and lays out only the lines down to the control's height, with positions that are not
// relative to a line. It then marks the recorded lines stale. Otherwise it lays out the whole
// document, incrementally where it can, and records the lines for CurrentLines.
plat::TPoint TDvxRichEditor::CalcContentSize(bool visibleOnly) {
  const LayoutPass pass(*this);
  textWidth_ = 0;
  const int32_t available = AvailableWidth();
  int32_t y = 0, widest = 0;
  if (visibleOnly) {
    for (const auto& e : Elements()) {
      e->Place = {};
      e->XYE = {};
      e->LH = 0;
    }
    const int32_t count = ElementCount();
    const float controlHeight = scroller_.Height();
    int32_t lastHeight = 0, index = 0, words = 0;
    y = TopOffset();
    while (index < count) {
      const TLineResult line = MeasureLine(0, y, index, words, available);
      y += line.Height;
      widest = std::max(widest, line.Width);
      lastHeight = line.Height;
      index = line.NextIndex;
      words = line.NextWords;
      if (static_cast<float>(y) > controlHeight) break;
    }
    // A document that ends in a break has an empty last line of the same height.
    if (IsLineBreak(LastElement())) y += lastHeight;
    linesElements_ = -1;
    layoutKeys_.clear();
  } else {
    const bool incremental = UseIncrementalLayout && IncrementalLayout(available, y, widest);
    if (incremental)
      ++incrementalPasses_;
    else
      FullLayout(available, y, widest);
    if (VerifyLayout && incremental) VerifyIncrementalLayout(available, y, widest);
    if (VerifyLayout) VerifyRunPositions(available);
    RecordLayout(available);
    linesModification_ = modificationCount_;
    linesElements_ = ElementCount();
    linesAvailable_ = available;
    linesTop_ = TopOffset();
  }
  int32_t width = PageWidth >= 1 ? PageWidth : widest + LeftOffset();
  textWidth_ = widest + LeftOffset();
  const int32_t controlWidth = static_cast<int32_t>(std::trunc(scroller_.Width()));
  // A page wider than the control asks for the control's width plus half the overflow. For
  // example, a control 500 wide, a widest line of 700 and an offset of 10 give 500 + 100 + 10 =
  // 610.
  if (static_cast<float>(width) > scroller_.Width()) width = controlWidth + (widest - controlWidth) / 2 + LeftOffset();
  return {width, y + 4};
}

// Two parallel lists with one entry per line, in the order the tops tree checks them.
void TDvxRichEditor::IdsAndHeights(const std::vector<TLineEntry>& lines, std::vector<TLineTops::TId>& ids,
                                   std::vector<int32_t>& heights) {
  ids.clear();
  heights.clear();
  ids.reserve(lines.size());
  heights.reserve(lines.size());
  for (const TLineEntry& l : lines) {
    ids.push_back(l.id);
    heights.push_back(l.line.Height);
  }
}

void TDvxRichEditor::VerifyLineTops() const {
  std::vector<TLineTops::TId> ids;
  std::vector<int32_t> heights;
  IdsAndHeights(lines_, ids, heights);
  // Aborts if the tree's first top is not the top offset, if its tops do not follow from the
  // heights, or if an element still names a line the tree no longer holds.
  if (tops_.Base() != TopOffset() || !tops_.Check(ids, heights)) {
    std::fprintf(stderr, "line tops differ from the lines' heights (%zu lines)\n", lines_.size());
    std::abort();
  }
  for (int32_t i = 0; i < ElementCount(); ++i) {
    const uint32_t line = ElementAt(i)->Place.Line();
    if (line != 0 && !tops_.Holds(line)) {
      std::fprintf(stderr, "element %d of %d is placed on line %u, which is gone\n", i, ElementCount(), line);
      std::abort();
    }
  }
}

void TDvxRichEditor::VerifyIncrementalLayout(int32_t available, int32_t bottom, int32_t widest) {
  // The line tops as the lines' heights give them, and no element on a line
  // that is gone.
  VerifyLineTops();
  // The same pass from the first line must give the same result; the
  // incremental one stays, so that the next pass builds on it.
  using TPlaced = std::tuple<plat::TPoint, plat::TPoint, int32_t>;
  // A snapshot of the incremental result, taken before FullLayout overwrites every position.
  std::vector<TPlaced> got;
  std::vector<TElementPlace> gotPlaces;
  got.reserve(static_cast<size_t>(ElementCount()));
  gotPlaces.reserve(static_cast<size_t>(ElementCount()));
  for (const auto& e : Elements()) {
    got.emplace_back(ElementXY(e.get()), e->XYE, e->LH);
    gotPlaces.push_back(e->Place);
  }
  std::vector<TLineEntry> gotLines = lines_;
  std::vector<int32_t> gotTops;
  gotTops.reserve(lines_.size());
  for (const TLineEntry& l : lines_) gotTops.push_back(TopOf(l));
  TLineTops gotTree = tops_;
  std::vector<const plat::TFont*> gotFonts = lineEndFonts_;
  const plat::TFont gotFont = measureFont_;
  int32_t fy = 0, fw = 0;
  FullLayout(available, fy, fw);
  bool same = fy == bottom && fw == widest && gotLines.size() == lines_.size() && gotFonts == lineEndFonts_ &&
              gotFont == measureFont_;
  for (size_t i = 0; same && i < lines_.size(); ++i)
    same = gotLines[i].index == lines_[i].index && gotLines[i].words == lines_[i].words &&
           gotTops[i] == TopOf(lines_[i]) && gotLines[i].line == lines_[i].line;
  if (!same)
    std::fprintf(stderr, "lines differ: %zu / %zu, bottom %d / %d, widest %d / %d\n", gotLines.size(), lines_.size(),
                 bottom, fy, widest, fw);
  for (int32_t i = 0; same && i < ElementCount(); ++i) {
    const TREElement* e = ElementAt(i);
    const plat::TPoint at = ElementXY(e);
    same = got[static_cast<size_t>(i)] == TPlaced{at, e->XYE, e->LH};
    if (!same) {
      const auto& [xy, xye, lh] = got[static_cast<size_t>(i)];
      std::fprintf(stderr, "element %d of %d (%s): XY %d,%d / %d,%d XYE %d,%d / %d,%d LH %d / %d\n", i,
                   ElementCount(), std::string(e->ClassName()).c_str(), xy.X, xy.Y, at.X, at.Y, xye.X, xye.Y,
                   e->XYE.X, e->XYE.Y, lh, e->LH);
    }
  }
  if (!same) {
    std::fprintf(stderr, "incremental layout differs from the full one\n");
    std::abort();
  }
  // The incremental results come back. Points, ends and heights were equal, but the places may
  // name lines by other ids, which the recorded lines and tree must match.
  lines_ = std::move(gotLines);
  tops_ = std::move(gotTree);
  for (int32_t i = 0; i < ElementCount(); ++i) ElementAt(i)->Place = gotPlaces[static_cast<size_t>(i)];
  lineEndFonts_ = std::move(gotFonts);
  measureFont_ = gotFont;
}

// Walks every recorded line again without a canvas, then puts back every place, end, height and
// text size as they were. checkingRuns_ keeps PaintLine from moving the caret or noting touched
// elements while this runs.
void TDvxRichEditor::VerifyRunPositions(int32_t available) {
  struct TSaved {
    TElementPlace place;
    plat::TPoint end;
    int32_t lh;
    int16_t width, height;
  };
  const int32_t count = ElementCount();
  std::vector<TSaved> saved;
  saved.reserve(static_cast<size_t>(count));
  for (const auto& e : Elements()) {
    const auto* t = dynamic_cast<const TTextElement*>(e.get());
    saved.push_back({e->Place, e->XYE, e->LH, t ? t->TextWidth : int16_t{0}, t ? t->TextHeight : int16_t{0}});
  }
  checkingRuns_ = true;
  const plat::TPoint scroll = scroller_.TopLeft();
  constexpr plat::TPoint kNotEnded{INT32_MIN, INT32_MIN};
  for (size_t k = 0; k < lines_.size(); ++k) {
    const TLineEntry& l = lines_[k];
    // A line's last element is NextIndex when it ends inside that element, and the one before it
    // otherwise.
    const int32_t last = std::min(l.line.NextWords > 0 ? l.line.NextIndex : l.line.NextIndex - 1, count - 1);
    // An end still at this marker after the walk shows that the element does not end on this line.
    for (int32_t i = l.index; i <= last; ++i) ElementAt(i)->XYE = kNotEnded;
    PaintLine(nullptr, LineX(l.line, available) - scroll.X, l.line, l.index, l.words, TopOf(l) - scroll.Y, l.id);
    // Left to right along the line: each element that starts on it starts
    // where the one before it ended or further right. List marks take no
    // room (a label hangs left of its item); a line break's end is its
    // indent.
    int32_t end = INT32_MIN;
    for (int32_t i = l.index; i <= last; ++i) {
      TREElement* e = ElementAt(i);
      const bool startsHere = i != l.index || l.words == 0;
      if (startsHere && e->Place.X < end) {
        std::fprintf(stderr, "element %d of %d (%s) starts at %d on line %zu, left of the end %d of the one before\n", i,
                     count, std::string(e->ClassName()).c_str(), e->Place.X, k, end);
        for (int32_t j = l.index; j <= last; ++j)
          std::fprintf(stderr, "  %d %s '%s'\n", j, std::string(ElementAt(j)->ClassName()).c_str(), plat::ToUtf8(ElementAt(j)->Text).c_str());
        std::abort();
      }
      if (IsLineBreak(e)) break;
      const bool mark = Is<TBulletElement>(e) || Is<TBulletStart>(e) || Is<TBulletEnd>(e);
      if (e->XYE != kNotEnded && !mark) end = e->XYE.X;
    }
  }
  checkingRuns_ = false;
  for (int32_t i = 0; i < count; ++i) {
    TREElement* e = ElementAt(i);
    const TSaved& s = saved[static_cast<size_t>(i)];
    e->Place = s.place;
    e->XYE = s.end;
    e->LH = s.lh;
    if (auto* t = dynamic_cast<TTextElement*>(e)) {
      t->TextWidth = s.width;
      t->TextHeight = s.height;
    }
  }
}

// The recorded lines, when they still match the document: the same element count, change count,
// top offset and available width. Otherwise null, and callers lay the lines out again.
const std::vector<TDvxRichEditor::TLineEntry>* TDvxRichEditor::CurrentLines() const {
  if (linesElements_ != ElementCount() || linesModification_ != modificationCount_ || linesTop_ != TopOffset() ||
      linesAvailable_ != const_cast<TDvxRichEditor*>(this)->AvailableWidth() || lines_.empty())
    return nullptr;
  return &lines_;
}

// If the lines were current before the change notice, they are kept current whatever count the
// base call leaves.
void TDvxRichEditor::DoChange() {
  const bool current = linesModification_ == modificationCount_;
  TDvxRichEditorBase::DoChange();
  if (current) linesModification_ = modificationCount_;
}

int32_t TDvxRichEditor::ContentHeight() { return CalcContentSize(false).Y; }

// Counts breaks, not wrapped lines; an empty document has none. For example, two breaks give 3.
int32_t TDvxRichEditor::LineCount() const {
  if (IsEmpty()) return 0;
  int32_t breaks = 0;
  for (const auto& e : Elements())
    if (IsLineBreak(e.get())) ++breaks;
  return 1 + breaks;
}

// updateCount_ stops a nested call made while the range is set. A second pass runs when the
// content is wider than the client or the bar changed, since a bar that appears or goes changes
// the client size the layout measured against.
void TDvxRichEditor::UpdateScrollRange() {
  if (updateCount_ > 0) return;
  ++updateCount_;
  plat::TPoint size = CalcContentSize(false);
  const bool barChanged = scroller_.SetRange(0, static_cast<float>(size.Y));
  if (scroller_.GetClientWidth() < static_cast<float>(size.X) || barChanged) {
    size = CalcContentSize(false);
    scroller_.SetRange(static_cast<float>(size.X), static_cast<float>(size.Y));
  }
  // A document that got shorter (all or part of it deleted, cut, undone or
  // pasted over) is drawn from where it still has lines, not from where the
  // longer one was scrolled to: a hidden bar goes back to the start, a
  // visible one no further than the range's end.
  scroller_.KeepPositionsInRange();
  SyncClientArea();
  --updateCount_;
}

// Walks lines without drawing until one places the caret, and returns that line's height, or the
// last line's if none does. X is set to -1 so that a placing can be seen. With current lines, the
// walk starts at the first line of the caret's element, at its recorded top.
int32_t TDvxRichEditor::LocateCaretLine() {
  Caret.XY.X = -1;
  const LayoutPass pass(*this);
  const int32_t available = AvailableWidth();
  const int32_t count = ElementCount();
  const plat::TPoint scroll = scroller_.TopLeft();
  selectionShown_ = false;
  int32_t y = TopOffset();
  int32_t height = 0;
  int32_t index = 0, words = 0;
  const std::vector<TLineEntry>* lines = CurrentLines();
  size_t ordinal = 0;
  // No line before the first of the caret's element places the caret: with
  // the layout current, the walk starts there.
  size_t first = 0, last = 0;
  if (const int32_t c = IndexOfElement(Caret.Element);
      lines && UseLineIndex && c >= 0 && LinesOfElement(*lines, c, first, last)) {
    const TLineEntry& l = (*lines)[first];
    ordinal = first;
    index = l.index;
    words = l.words;
    y = TopOf(l);
  }
  for (; index < count; ++ordinal) {
    const TLineResult line = MeasureLine(0, -1, index, words, available);
    PaintLine(nullptr, LineX(line, available) - scroll.X, line, index, words, y - scroll.Y,
              LineIdAt(lines, ordinal, index, words));
    height = line.Height;
    y += line.Height;
    if (Caret.XY.X != -1) break;
    index = line.NextIndex;
    words = line.NextWords;
  }
  return height;
}

void TDvxRichEditor::ScrollToCaret() {
  // Scrolls to the origin first, so that the caret's point is found in document coordinates. The
  // view then starts one line height above the caret's top.
  scroller_.SetTopLeft({0, 0});
  Caret.XY = {-1, -1};
  const int32_t h = LocateCaretLine();
  if (Caret.XY.Y != -1) scroller_.SetTopLeft({0, Caret.XY.Y - h});
  SyncClientArea();
}

void TDvxRichEditor::ScrollToBegin() {
  SetCaret(FirstElement(), 0);
  ScrollToCaret();
}

void TDvxRichEditor::ScrollToEnd() {
  TREElement* last = LastElement();
  // With no elements, the caret goes to index 0 of a null element.
  SetCaret(last, last ? last->IndexAtEnd() : 0);
  ScrollToCaret();
}

void TDvxRichEditor::SetPageWidth(int32_t width) {
  PageWidth = width;
  UpdateScrollRange();
}

void TDvxRichEditor::SetPageSize(TPageSize size) {
  // Inches across and down, scaled at 96 pixels an inch by the display's ratio. For example, the
  // fourth entry gives 8.5 × 96 = 816 by 11 × 96 = 1056 at a ratio of 1.
  static constexpr double kInches[][2] = {{8.27, 11.69}, {5.82, 8.27}, {4.13, 5.82}, {8.5, 11}, {8.5, 14}};
  const auto& s = kInches[static_cast<int>(size)];
  SetSize(static_cast<float>(RoundInt(s[0] * 96 * dpiRatio_)), static_cast<float>(RoundInt(s[1] * 96 * dpiRatio_)));
}

void TDvxRichEditor::SetLineSpacing(int32_t spacing) {
  LineSpacing = spacing;
  Refresh();
}

void TDvxRichEditor::RefreshAll() {
  // Clipping is off while every line is laid out, so that each element has its position before the
  // next paint.
  clip_ = false;
  UpdateScrollRange();
  // Every line is laid out now, so that every element has its position
  // before the next paint, which may be later.
  RunLines(nullptr);
  Refresh();
  clip_ = true;
  ScrollToCaret();
}

// A bar hidden because the whole document is in view takes no position
// (its last one may lie past the end of a document read in after a longer
// one, which the keys and the wheel could not bring back): the view starts
// at the document's edge there.
void TDvxRichEditor::SetScrollLeft(double x) {
  if (TScrollBar* bar = scroller_.HorizontalScrollBar(); bar && !bar->Visible) bar->SetValue(bar->Min);
  scroller_.SetHorizontalPosition(RoundInt(x));
  SyncClientArea();
}

void TDvxRichEditor::SetScrollTop(double y) {
  if (TScrollBar* bar = scroller_.VerticalScrollBar(); bar && !bar->Visible) bar->SetValue(bar->Min);
  scroller_.SetVerticalPosition(RoundInt(y));
  SyncClientArea();
}

void TDvxRichEditor::KeepCaretVisible(UStringView typed) {
  TREElement* e = Caret.Element;
  if (!e) return;
  // The width of the text about to be typed. When it carries the element past the available width,
  // the range grows first, so that the scroller can reach the new right edge.
  const int32_t width = MeasureElement(e, typed).Width;
  if (e->Place.X + width >= AvailableWidth()) UpdateScrollRange();
  const plat::TPoint view = scroller_.TopLeft();
  const int32_t clientWidth = static_cast<int32_t>(scroller_.GetClientWidth());
  // Scrolls right just far enough for the caret and its text, or left back to the caret.
  if (Caret.XY.X + width > view.X + clientWidth) scroller_.SetHorizontalPosition(Caret.XY.X + width - clientWidth);
  else if (Caret.XY.X < view.X) scroller_.SetHorizontalPosition(Caret.XY.X);
  const int32_t clientHeight = static_cast<int32_t>(scroller_.GetClientHeight());
  // Room is left for the horizontal bar; a caret below that scrolls down one line.
  if (Caret.XY.Y - view.Y > clientHeight - Caret.LH - scroller_.HorizontalScrollBarHeight()) {
    UpdateScrollRange();
    scroller_.LineDown(Caret.LH);
  }
  SyncClientArea();
}

void TDvxRichEditor::KeepBreakVisible() {
  const int32_t clientHeight = static_cast<int32_t>(scroller_.GetClientHeight());
  // Scrolls a line down once the caret comes within a line and 20 pixels of the bottom.
  if (Caret.XY.Y - scroller_.TopLeft().Y > clientHeight - Caret.LH - 20) {
    UpdateScrollRange();
    scroller_.LineDown(Caret.LH);
    SyncClientArea();
  }
}

void TDvxRichEditor::RepaintWhole() {
  clip_ = false;
  RunLines(nullptr);
  Refresh();
  clip_ = true;
}

// Does nothing when no repaint handler is set.
void TDvxRichEditor::Refresh() {
  if (OnRepaint) OnRepaint();
}

}  // namespace richedit
