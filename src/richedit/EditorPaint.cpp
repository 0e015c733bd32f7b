// Painting: the paint pass through the off-screen buffer, the drawing of text
// pieces, bullets, rules and pictures, and the control's drawing hooks
// (background, margins, caret, picture handles, selection marker).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QImage>

#include "platform/rtl/Math.h"
#include "richedit/DvxRichEditor.h"

namespace richedit {

namespace {

constexpr plat::TAlphaColor kHighlightBackground = 0xFFFFFF00;
constexpr plat::TAlphaColor kMergeFieldBackground = 0xFFC0C0C0;
constexpr plat::TAlphaColor kErrorColor = 0xFFFF0000;

// The dash is reset as well, so a dashed stroke from an earlier drawing does not carry over.
void SetSolidStroke(plat::TCanvas& canvas, plat::TAlphaColor color, float thickness) {
  canvas.Stroke.Kind = plat::TBrushKind::Solid;
  canvas.Stroke.Color = color;
  canvas.Stroke.Thickness = thickness;
  canvas.Stroke.Dash = plat::TStrokeDash::Solid;
}

// The spelling-error mark: a zig-zag of 2-pixel steps under a piece of text.
// Its phase follows x, so neighbouring pieces join.
void DrawZigZag(plat::TCanvas& canvas, float left, float bottom, float width, plat::TAlphaColor color,
                float opacity) {
  SetSolidStroke(canvas, color, 1);
  // x is snapped down to even, so a left of 7.3 gives 6. Steps that start at a multiple of 4
  // always rise, which makes the phase depend on x alone.
  int32_t x = static_cast<int32_t>(left) / 2 * 2;
  float y1 = bottom - 0.5f, y2 = bottom + 1.5f;
  if (x % 4 == 0) std::swap(y1, y2);
  for (; static_cast<float>(x) < left + width; x += 2) {
    canvas.DrawLine({static_cast<float>(x) + 0.5f, y1}, {static_cast<float>(x) + 2, y2}, opacity);
    std::swap(y1, y2);
  }
}

void DrawRedCross(plat::TCanvas& canvas, const plat::TRectF& r, float opacity) {
  SetSolidStroke(canvas, kErrorColor, 1);
  canvas.DrawLine(r.TopLeft(), r.BottomRight(), opacity);
  canvas.DrawLine({r.Left, r.Bottom}, {r.Right, r.Top}, opacity);
}

// Fills the rectangle, then outlines it in the same colour.
void FillAndOutline(plat::TCanvas& canvas, const plat::TRectF& r, plat::TAlphaColor color, float opacity) {
  canvas.Fill.Kind = plat::TBrushKind::Solid;
  canvas.Fill.Color = color;
  canvas.FillRect(r, opacity);
  SetSolidStroke(canvas, color, 1);
  canvas.DrawRect(r, opacity);
}

// The number of a numbered item put into its format ("%d." gives "3.").
UString FormatBulletNumber(UStringView format, int32_t number) {
  UString out(format);
  const size_t at = out.find(u"%d");
  // Only the first "%d" is replaced.
  if (at != UString::npos) out.replace(at, 2, plat::IntToStr(number));
  return out;
}

}  // namespace

// ---- the paint pass

void TDvxRichEditor::Paint(plat::TCanvas& canvas) {
  // A paint asked for by BlinkCaret skips rebuilding the buffer. It only copies the buffer again
  // and draws the caret.
  if (!caretUpdate_) {
    if (!buffer_) buffer_ = CreateBitmap();
    BeginBufferPaint();
    plat::TCanvas& target = *bufferCanvas_;
    PaintBackground(target);
    MarkPaintSelection();
    // The caret is parked far above the view before the walk. If no line places it, DrawCaret
    // finds it above the top and draws nothing.
    Caret.XY = {-10, -1000};
    RunLines(&target);
    // In an empty document, the caret sits at the content's top-left corner with the control
    // font's metrics.
    if (!Caret.Element && Caret.CharIndex == 0) {
      Caret.XY = {LeftOffset(), TopOffset()};
      SetCanvasFont(nullptr);
      Caret.LH = SampleHeight();
      Caret.Descent = TextDescent();
    }
    PaintMargins(target);
  }
  if (Caret.NextLine) Caret.LH = GetLineHeight(Caret.Element);
  EndBufferPaint(canvas);
  // A read-only control shows no caret.
  if (doCaret_ && HasCaretFocus() && !ReadOnly()) DrawCaret(canvas);
  // This is cleared so the next Paint rebuilds the buffer.
  caretUpdate_ = false;
}

void TDvxRichEditor::BlinkCaret() {
  if (!HasCaretFocus()) return;
  // Toggles caret visibility and repaints without rebuilding the buffer.
  doCaret_ = !doCaret_;
  caretUpdate_ = true;
  Refresh();
}

// Check mode: walks the lines from the top with MeasureLine until one reaches the view. It
// compares the element, word and y found against where RunLines started, then prints and aborts on
// any mismatch. y is compared only when a line is found.
void TDvxRichEditor::VerifyFirstVisibleLine(int32_t index, int32_t words, int32_t y) {
  const int32_t scrollY = scroller_.TopLeft().Y;
  const int32_t available = AvailableWidth();
  int32_t i = 0, w = 0, top = TopOffset();
  while (i < ElementCount()) {
    const TLineResult line = MeasureLine(0, -1, i, w, available);
    if (top + line.Height - scrollY >= 0) break;
    top += line.Height;
    i = line.NextIndex;
    w = line.NextWords;
  }
  if (i >= ElementCount()) i = ElementCount(), w = 0;
  if (i != index || w != words || (i < ElementCount() && top != y)) {
    std::fprintf(stderr, "line index out of date: starts at %d/%d/%d, the walk at %d/%d/%d\n", index, words, y, i, w,
                 top);
    std::abort();
  }
}

void TDvxRichEditor::RunLines(plat::TCanvas* canvas) {
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t count = ElementCount();
  const float clientHeight = scroller_.GetClientHeight();
  caretPlaced_ = false;
  // Elements measured during the walk reuse their metrics for the rest of this pass.
  const LayoutPass pass(*this);
  int32_t y = TopOffset();
  int32_t index = 0, words = 0;
  // Elements go on the layout's lines while the walk meets them.
  const std::vector<TLineEntry>* current = CurrentLines();
  size_t ordinal = 0;
  // The line index is used only when clipping and UseLineIndex are both on. Otherwise the walk
  // starts at the first element.
  if (const std::vector<TLineEntry>* lines = clip_ && UseLineIndex ? current : nullptr) {
    // The lines above the view keep the positions the layout pass gave them:
    // the walk starts at the first line that reaches into the view.
    ordinal = tops_.FirstEndingBelow(scroll.Y - 1);
    if (ordinal < lines->size()) {
      const TLineEntry& first = (*lines)[ordinal];
      index = first.index;
      words = first.words;
      y = TopOf(first);
    } else {
      // Every line ends above the view, so there is nothing to walk.
      index = count;
    }
    if (VerifyLineIndex) VerifyFirstVisibleLine(index, words, y);
  }
  while (index < count) {
    // The ordinal advances with each line, keeping the line id in step with the walk.
    const TLineResult line = WalkLine(canvas, y, index, words, LineIdAt(current, ordinal++, index, words), clip_);
    y += line.Height;
    index = line.NextIndex;
    words = line.NextWords;
    // When clipping, the walk stops once a line ends below the client area.
    if (clip_ && static_cast<float>(y - scroll.Y) > clientHeight) break;
  }
}

TLineResult TDvxRichEditor::WalkLine(plat::TCanvas* canvas, int32_t y, int32_t index, int32_t words,
                                     TLineTops::TId lineId, bool clipped) {
  const plat::TPoint scroll = scroller_.TopLeft();
  const int32_t available = AvailableWidth();
  // y is the content position, and the scroll offset is subtracted only for painting below.
  const TLineResult line = MeasureLine(0, y, index, words, available, lineId);
  // Measuring places the line's elements too.
  NoteTouched(index, std::min(line.NextIndex, ElementCount() - 1));
  // If the caret was placed while flagged for the next line, it moves to this line's top and takes
  // its height.
  if (Caret.NextLine && caretPlaced_) {
    Caret.XY = {Caret.XY.X, y};
    Caret.LH = line.Height;
    Caret.NextLine = false;
  }
  const int32_t top = y - scroll.Y;
  // For example, a line at top −30 with height 20 ends at −10 and is skipped. With height 40 it
  // ends at 10 and is painted.
  if (!clipped || (static_cast<float>(top) < scroller_.GetClientHeight() && top + line.Height >= 0))
    PaintLine(canvas, LineX(line, available) - scroll.X, line, index, words, top, lineId);
  return line;
}

// Finds the range of lines that hold element i. The lines have to be sorted by index for the
// binary searches to work.
bool TDvxRichEditor::LinesOfElement(const std::vector<TLineEntry>& lines, int32_t i, size_t& first, size_t& last) {
  // The first line from the element on: the element starts there when the
  // line starts with it, else on the line before.
  const auto from = std::lower_bound(lines.begin(), lines.end(), i,
                                     [](const TLineEntry& l, int32_t v) { return l.index < v; });
  first = static_cast<size_t>(from - lines.begin());
  // For example, with line starts (0,0),(2,0),(2,3),(5,0): i=2 gives first 1 and last 2. i=3 gives
  // first 2 and last 2. An element before the first line start gives false.
  if (first == lines.size() || from->index != i || from->words != 0) {
    if (first == 0) return false;
    --first;
  }
  // The last line that starts at or before it.
  const auto after = std::upper_bound(lines.begin(), lines.end(), i,
                                      [](int32_t v, const TLineEntry& l) { return v < l.index; });
  last = std::max(first, static_cast<size_t>(after - lines.begin()) - 1);
  return true;
}

// Walks the chosen lines plus one more on each side, without a canvas, so their elements are
// placed again.
bool TDvxRichEditor::WalkLayoutLines(size_t from, size_t to) {
  const std::vector<TLineEntry>* lines = UseLineIndex ? CurrentLines() : nullptr;
  if (!lines) return false;
  const size_t n = lines->size();
  // For example, from 5 and to 5 with 10 lines become 4 and 6.
  from = std::min(from > 0 ? from - 1 : 0, n - 1);
  to = std::clamp(to + 1, from, n - 1);
  // A line that starts inside an element: the element starts on a line
  // before, which gives it its height; one whose element goes on to the
  // next line: that line gives it its end.
  while (from > 0 && (*lines)[from].words > 0) --from;
  while (to + 1 < n && (*lines)[to + 1].words > 0) ++to;
  const LayoutPass pass(*this);
  caretPlaced_ = false;
  for (size_t k = from; k <= to; ++k) {
    const TLineEntry& l = (*lines)[k];
    WalkLine(nullptr, TopOf(l), l.index, l.words, l.id, false);
  }
  return true;
}

bool TDvxRichEditor::WalkLinesAt(int32_t y) {
  const std::vector<TLineEntry>* lines = UseLineIndex ? CurrentLines() : nullptr;
  if (!lines) return false;
  // The point as hit testing takes it.
  if (y < 0) y = 2;
  // y is in control coordinates, and adding the scroll gives the content line under it.
  const size_t line = std::min(tops_.FirstEndingBelow(y + scroller_.TopLeft().Y), lines->size() - 1);
  return WalkLayoutLines(line, line);
}

bool TDvxRichEditor::WalkCaretLines() {
  const std::vector<TLineEntry>* lines = UseLineIndex ? CurrentLines() : nullptr;
  if (!lines) return false;
  size_t first = 0, last = 0;
  const int32_t c = IndexOfElement(Caret.Element);
  // When the caret element is not in the content, or no line holds it, nothing is walked but the
  // result is still true. The result is false only when there is no line index.
  if (c < 0 || !LinesOfElement(*lines, c, first, last)) return true;
  return WalkLayoutLines(first, last);
}

void TDvxRichEditor::MarkPaintSelection() {
  selectionShown_ = HasSelection();
  const TSelection ordered = OrderedSelection();
  const int32_t from = IndexOfElement(ordered.FromElement), to = IndexOfElement(ordered.ToElement);
  const bool any = from >= 0 && to >= 0;
  paintFrom_ = any ? ordered.FromElement : nullptr;
  paintTo_ = any ? ordered.ToElement : nullptr;
  paintFromChar_ = ordered.FromChar;
  paintToChar_ = ordered.ToChar;
  // A new mark for every pass: elements outside the selected run keep old
  // marks, which count as unselected, so only the run is walked. Never 0,
  // the mark of an element no pass marked.
  static std::atomic<uint32_t> lastMark{0};
  do selectionMark_ = ++lastMark;
  while (selectionMark_ == 0);
  if (!any) return;
  // Every element from the first selected to the last gets the flag and this pass's mark.
  for (int32_t i = from; i <= to; ++i) {
    TREElement* e = ElementAt(i);
    e->Selected = true;
    e->SetSelectionMark(selectionMark_);
  }
}

// ---- drawing one element

void TDvxRichEditor::DrawElement(plat::TCanvas& canvas, TREElement* element, bool /*continues*/,
                                 int32_t charOffset, UStringView text, const TLineResult& line, int32_t rightLimit,
                                 int32_t lineTop, int32_t& x) {
  // Dispatches on dynamic type, and other element kinds draw nothing. Only text advances the
  // caller's x, because DrawBullet and DrawGraphic take x by value.
  if (auto* t = dynamic_cast<TTextElement*>(element))
    DrawTextElement(canvas, t, charOffset, text, line, rightLimit, lineTop, x);
  else if (auto* b = dynamic_cast<TBulletElement*>(element))
    DrawBullet(canvas, b, line, lineTop, x);
  else if (auto* g = dynamic_cast<TCustomGraphicElement*>(element))
    DrawGraphic(canvas, g, lineTop, x);
}

plat::TRectF TDvxRichEditor::TextRect(const TREElement* e, int32_t x, const TLineResult& line, int32_t rightLimit,
                                      int32_t lineTop) {
  // The top is shifted by the difference between the line's descent and this font's descent.
  const int32_t top = lineTop + TextDescent() - line.Descent;
  float bottom = static_cast<float>(top + line.Height);
  const bool lineHasSubscript = line.Drop > 0;
  const int32_t shift = RoundInt(e->TH / 4.0);
  // For example, with TH 20 the shift is 5. Regular text on a line with a subscript rises by 5. A
  // superscript rises by 5, or by 10 when the line also has a subscript.
  if (e->Baseline == TTextBaseLine::tbRegular && lineHasSubscript) bottom -= static_cast<float>(shift);
  if (e->Baseline == TTextBaseLine::tbSuperScript) {
    bottom -= static_cast<float>(shift);
    if (lineHasSubscript) bottom -= static_cast<float>(shift);
  }
  const float right = static_cast<float>(std::min(x + 65535, rightLimit));
  return {static_cast<float>(x), static_cast<float>(top), right, bottom};
}

void TDvxRichEditor::DrawTextElement(plat::TCanvas& canvas, TTextElement* e, int32_t charOffset, UStringView text,
                                     const TLineResult& line, int32_t rightLimit, int32_t lineTop, int32_t& x) {
  plat::TFont font = ToPlatFont(e->Font);
  if (!e->URL().empty() && URLUnderline) font.Style.Include(plat::TFontStyle::fsUnderline);
  canvas.Font = font;
  // measureFont_ follows the drawing font, so SampleHeight below measures this font.
  measureFont_ = font;
  const plat::TRectF rect = TextRect(e, x, line, rightLimit, lineTop);
  const int32_t sampleHeight = SampleHeight();
  const bool underlined = font.Style.Contains(plat::TFontStyle::fsUnderline);

  const int32_t length = static_cast<int32_t>(text.size());
  // By default selFrom and selTo are both at length, so the whole piece is drawn as one unselected
  // part.
  int32_t selFrom = length, selTo = length;
  if (MarkedSelected(e) && selectionShown_) {
    const int32_t markFrom = SelFromOf(e), markTo = SelToOf(e);
    // A mark of −1 means the selection runs past this piece's start or end. For example,
    // charOffset 10, SelFrom 12, SelTo 30 and length 8 give 2..8.
    selFrom = markFrom == -1 ? 0 : std::clamp(markFrom - charOffset, 0, length);
    selTo = markTo == -1 ? length : std::clamp(markTo - charOffset, 0, length);
    selTo = std::max(selTo, selFrom);
  }

  // Draws one part and adds its width to x, so the three parts sit side by side.
  auto drawPart = [&](int32_t from, int32_t to, bool selected) {
    if (to <= from) return;
    const UStringView part = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    const int32_t width = RoundInt(Measurer()->TextExtent(font, part).Width);
    const float fx = static_cast<float>(x);
    const plat::TRectF back{std::floor(fx) + 0.5f, rect.Top, static_cast<float>(RoundInt(fx + width)) + 1.5f,
                            rect.Bottom};
    plat::TAlphaColor textColor;
    // A background of 0 means nothing is filled. Highlight wins over merge field, and merge field
    // wins over the element's own Color.
    plat::TAlphaColor background = 0;
    if (selected) {
      background = SelectionColor;
      textColor = SelectionTextColor;
    } else {
      if (e->Highlight)
        background = kHighlightBackground;
      else if (!e->MergeRef().empty())
        background = kMergeFieldBackground;
      else
        background = e->Color;
      textColor = e->URL().empty() ? e->TextColor : URLColor;
    }
    if (background != 0) {
      canvas.Fill.Kind = plat::TBrushKind::Solid;
      canvas.Fill.Color = background;
      canvas.FillRect(back, AbsoluteOpacity);
    }
    plat::TRectF textRect{fx, rect.Top, rect.Right, rect.Bottom};
    // In a line taller than the sample, the text box is cut to the sample height at its bottom,
    // and the text aligns to that bottom.
    if (textRect.Height() > static_cast<float>(sampleHeight)) textRect.Top = textRect.Bottom - sampleHeight;
    UString shown(part);
    // Spaces are drawn as underscores, so the line shows under them too.
    if (underlined) std::replace(shown.begin(), shown.end(), u' ', u'_');
    canvas.Fill.Kind = plat::TBrushKind::Solid;
    canvas.Fill.Color = textColor;
    canvas.FillText(textRect, shown, AbsoluteOpacity, plat::TTextAlign::Leading, plat::TTextAlign::Trailing);
    if (e->Error) DrawZigZag(canvas, fx, rect.Bottom, static_cast<float>(width), kErrorColor, AbsoluteOpacity);
    // The rule runs from the part's start along its bottom to rightLimit.
    if (e->Line) {
      SetSolidStroke(canvas, 0xFF000000, 1);
      canvas.DrawLine({fx, rect.Bottom}, {static_cast<float>(rightLimit), rect.Bottom}, AbsoluteOpacity);
    }
    x += width;
  };
  drawPart(0, selFrom, false);
  drawPart(selFrom, selTo, true);
  drawPart(selTo, length, false);
}

void TDvxRichEditor::DrawBullet(plat::TCanvas& canvas, TBulletElement* e, const TLineResult& line, int32_t lineTop,
                                int32_t x) {
  // Types ordered up to btStar are symbol glyphs, sized by the width of "W". Other types use the
  // stored Width.
  const bool glyph = e->Type <= TBulletType::btStar;
  plat::TFont font = ToPlatFont(e->Font);
  if (font.Size <= 0) font.Size = 8;
  font.Style.Exclude(plat::TFontStyle::fsUnderline).Exclude(plat::TFontStyle::fsStrikeOut);
  int32_t w = glyph ? RoundInt(Measurer()->TextExtent(font, u"W").Width) : e->Width;
  UString text;
  font.Family = plat::kSymbolFamily;
  switch (e->Type) {
    // Numbers are 1-based, so Index 2 with format "%d." shows "3.". btChar counts from 'a'.
    case TBulletType::btNumber: text = FormatBulletNumber(e->BulletFormat, e->Index + 1); break;
    case TBulletType::btChar: text = UString(1, static_cast<char16_t>(u'a' + e->Index)); break;
    case TBulletType::btCustom: text = e->Bullet; break;
    case TBulletType::btNone: break;
    default: text = BulletGlyph(e->Type); break;
  }
  // Text labels use BulletFont when set, and otherwise the item's own family instead of the symbol
  // family.
  if (!glyph && !e->BulletFont.empty()) font.Family = e->BulletFont;
  if (!glyph && e->BulletFont.empty()) font.Family = e->Font.Family;
  // A label of text ends before its item's text by the gap whatever its
  // width was last measured at: a list put back by Undo or read from a
  // stream holds no measured widths, and a number grows as it counts on.
  if (!glyph && !text.empty()) w = std::max(w, RoundInt(Measurer()->TextExtent(font, text).Width));
  canvas.Font = font;
  measureFont_ = font;
  // The label sits to the left of x: its width plus 2 pixels before it.
  const int32_t left = x - w - 2;
  plat::TRectF rect = TextRect(e, left, line, left + 65535, lineTop);
  rect.Top = static_cast<float>(lineTop);
  const float sample = static_cast<float>(SampleHeight());
  if (rect.Height() > sample) rect.Top = rect.Bottom - sample;
  // btNone draws nothing, though the canvas font is still set.
  if (text.empty()) return;
  if (e->Color != 0) {
    const int32_t width = RoundInt(Measurer()->TextExtent(font, text).Width);
    canvas.Fill.Kind = plat::TBrushKind::Solid;
    canvas.Fill.Color = e->Color;
    canvas.FillRect({std::floor(static_cast<float>(left)) + 0.5f, rect.Top,
                     static_cast<float>(RoundInt(left + width)) + 1.5f, rect.Bottom},
                    AbsoluteOpacity);
  }
  canvas.Fill.Kind = plat::TBrushKind::Solid;
  canvas.Fill.Color = e->TextColor;
  canvas.FillText(rect, text, AbsoluteOpacity, plat::TTextAlign::Leading, plat::TTextAlign::Trailing);
}

void TDvxRichEditor::DrawGraphic(plat::TCanvas& canvas, TCustomGraphicElement* e, int32_t lineTop, int32_t x) {
  const TSize size = e->Size();
  const double ratio = e->DPIratio;
  // For example, size 40×30 at ratio 1 with x 100 and lineTop 50 gives 100..140 × 50..80, inset to
  // 102..138 × 52..78.
  plat::TRectF rect{static_cast<float>(x), static_cast<float>(lineTop), static_cast<float>(x + size.Width * ratio),
                    static_cast<float>(lineTop + size.Height * ratio)};
  rect.Inflate(-2, -2);
  if (MarkedSelected(e) && selectionShown_) FillAndOutline(canvas, rect, SelectionColor, AbsoluteOpacity);
  // A scaled graphic gets a white box under it.
  if (ratio != 1) FillAndOutline(canvas, rect, 0xFFFFFFFF, AbsoluteOpacity);

  const plat::TBitmap* bitmap = nullptr;
  bool intoRect = ratio != 1;
  if (auto* named = dynamic_cast<TNamedPictureElement*>(e)) {
    const auto& container = Is<TEmoticonPictureElement>(named) ? Emoticons : BitmapContainer;
    auto it = container.find(named->Name);
    if (it != container.end()) {
      bitmap = &it->second;
      // Drawing a named picture also stores the bitmap's size back into the element.
      named->Width = bitmap->Width();
      named->Height = bitmap->Height();
    } else {
      DrawRedCross(canvas, rect, AbsoluteOpacity);
    }
  } else if (auto* picture = dynamic_cast<TPictureElement*>(e)) {
    bitmap = &picture->Picture();
    // A picture with its own set size is stretched into the box. Otherwise it is drawn at the
    // bitmap's size, 2 pixels right of x.
    if (picture->PictureWidth() > 0 && picture->PictureHeight() > 0) intoRect = true;
  }
  if (bitmap && !bitmap->IsEmpty()) {
    const plat::TRectF source{0, 0, static_cast<float>(bitmap->Width()), static_cast<float>(bitmap->Height())};
    plat::TRectF dest = intoRect ? rect
                                 : plat::TRectF::FromSize(static_cast<float>(x + 2), static_cast<float>(lineTop),
                                                          source.Right, source.Bottom);
    canvas.DrawBitmap(*bitmap, source, dest, AbsoluteOpacity);
  }
  if (auto* graphic = dynamic_cast<TGraphicElement*>(e)) {
    // A graphic element with no OnDrawGraphic handler is shown as a red cross.
    if (OnDrawGraphic)
      OnDrawGraphic(*this, canvas, graphic->ID, rect);
    else
      DrawRedCross(canvas, rect, AbsoluteOpacity);
  }
  if (e == Selected)
    DrawGraphicHandles(canvas, {std::round(rect.Left), std::round(rect.Top), std::round(rect.Right),
                                std::round(rect.Bottom)});
}

// ---- the control's drawing hooks

const TREElement* TDvxRichEditor::CaretFontSource() const {
  // Picks the element whose font the caret takes. A text caret element is its own source. At the
  // first element, the search goes forward, skipping line breaks, bullets and bullet ends.
  // Elsewhere it goes backward from the caret's own element, skipping breaks, bullets and bullet
  // starts. The fallback is the element before the caret.
  TREElement* e = Caret.Element;
  if (!e) return nullptr;
  if (Is<TTextElement>(e)) return e;
  const int32_t at = IndexOfElement(e);
  if (at < 0) return nullptr;
  const TREElement* found = nullptr;
  if (at == 0) {
    for (int32_t i = at; i < ElementCount() && !found; ++i) {
      const TREElement* f = ElementAt(i);
      if (!Is<TLineBreakElement>(f) && !Is<TBulletElement>(f) && !Is<TBulletEnd>(f)) found = f;
    }
  } else {
    for (int32_t i = at; i >= 0 && !found; --i) {
      const TREElement* f = ElementAt(i);
      if (!Is<TLineBreakElement>(f) && !Is<TBulletElement>(f) && !Is<TBulletStart>(f)) found = f;
    }
  }
  if (found) return found;
  return at > 0 ? ElementAt(at - 1) : nullptr;
}

void TDvxRichEditor::DrawCaret(plat::TCanvas& canvas) {
  if (ReadOnly()) return;
  const TREElement* source = CaretFontSource();
  const TFont& from = source ? source->Font : Font;
  // The size is rounded to whole points, and a size of 0 becomes 8.
  plat::TFont font{from.Family, static_cast<float>(RoundInt(from.Size)), {}};
  if (font.Size == 0) font.Size = 8;
  canvas.Font = font;
  measureFont_ = font;
  const int32_t h = RoundInt(Measurer()->TextExtent(font, kSampleText).Height);
  const int32_t d = TextDescent();
  const plat::TPoint scroll = scroller_.TopLeft();
  if (Caret.XY.Y + h <= 0) return;
  const float x = static_cast<float>(Caret.XY.X - scroll.X);
  // For example, XY.Y 100, LH 20, no scroll, Descent 4 and d 3 give base 119. With h 16, the bar
  // runs from 118 up to 103.
  const int32_t base = Caret.XY.Y + Caret.LH - scroll.Y - (Caret.Descent - d);
  SetSolidStroke(canvas, Caret.Color, 2);
  canvas.DrawLine({x, static_cast<float>(base - 1)}, {x, static_cast<float>(base - h)}, AbsoluteOpacity);
}

void TDvxRichEditor::DrawDragCaret(plat::TCanvas& canvas) {
  // The drag caret is drawn only when it lies wholly inside the control, and its XY is used with
  // no scroll offset.
  if (DragCaret.XY.Y < 0 || static_cast<float>(DragCaret.XY.Y + DragCaret.LH) > scroller_.Height()) return;
  SetSolidStroke(canvas, Caret.Color, 2);
  const float x = static_cast<float>(DragCaret.XY.X);
  canvas.DrawLine({x, static_cast<float>(DragCaret.XY.Y + 1)}, {x, static_cast<float>(DragCaret.XY.Y + DragCaret.LH - 1)},
                  AbsoluteOpacity);
}

void TDvxRichEditor::PaintBackground(plat::TCanvas& canvas) {
  // The editor's Color is the control's: a change of it (a background set
  // with nothing selected, a loaded document) colours the page.
  if (scroller_.Color() != Color) scroller_.SetColor(Color);
  const float h = static_cast<float>(PageMargin.Horizontal);
  // The page rectangle lies inside the side margins and the top margin, and reaches the client's
  // bottom.
  const plat::TRectF r{h, static_cast<float>(PageMargin.Vertical), scroller_.GetClientWidth() - 1 - h,
                       scroller_.GetClientHeight() - 1};
  canvas.Fill = scroller_.Fill;
  canvas.FillRect(r, AbsoluteOpacity);
  canvas.Stroke = scroller_.Stroke;
  canvas.DrawRect(r, AbsoluteOpacity);
  canvas.Fill.Kind = plat::TBrushKind::Solid;
}

void TDvxRichEditor::PaintMargins(plat::TCanvas& canvas) {
  // Fills the top band and both side bands in the margin colour. No bottom band is filled.
  const float w = scroller_.Width(), height = scroller_.Height();
  const float h = static_cast<float>(PageMargin.Horizontal), v = static_cast<float>(PageMargin.Vertical);
  canvas.Fill.Kind = plat::TBrushKind::Solid;
  canvas.Fill.Color = PageMargin.Color;
  if (v > 0) canvas.FillRect({0, 0, w, v}, AbsoluteOpacity);
  if (h > 0) {
    canvas.FillRect({0, 0, h, height}, AbsoluteOpacity);
    canvas.FillRect({w - h, 0, w, height}, AbsoluteOpacity);
  }
}

void TDvxRichEditor::DrawGraphicHandles(plat::TCanvas& canvas, plat::TRectF rect) {
  rect.Left += 0.5f;
  rect.Top += 0.5f;
  rect.Right -= 0.5f;
  rect.Bottom -= 0.5f;
  canvas.Fill.Kind = plat::TBrushKind::Solid;
  canvas.Fill.Color = GraphicSelection.Color;
  SetSolidStroke(canvas, GraphicSelection.BorderColor, 1);
  const plat::TPointF corners[] = {
      {rect.Left, rect.Top}, {rect.Left, rect.Bottom}, {rect.Right, rect.Top}, {rect.Right, rect.Bottom}};
  for (const plat::TPointF& c : corners) {
    // Handles are 6×6 squares or circles centred on the inset corners, drawn at half opacity.
    const plat::TRectF handle{c.X - 3, c.Y - 3, c.X + 3, c.Y + 3};
    if (GraphicSelection.Style == TGraphicSelectionStyle::gsCircle) {
      canvas.FillEllipse(handle, 0.5f);
      canvas.DrawEllipse(handle, 0.5f);
    } else {
      canvas.FillRect(handle, 0.5f);
      canvas.DrawRect(handle, 0.5f);
    }
  }
}

// A selected break shows as a 2-pixel bar its line's height. When it is the first or last element
// of the selection in document order, it also records the selection's start or end point.
void TDvxRichEditor::DrawBreakSelection(plat::TCanvas& canvas, int32_t x, TREElement* element, int32_t y) {
  canvas.Fill.Kind = plat::TBrushKind::Solid;
  canvas.Fill.Color = SelectionColor;
  canvas.FillRect({static_cast<float>(x - 1), static_cast<float>(y), static_cast<float>(x + 1),
                   static_cast<float>(y + element->LH)},
                  AbsoluteOpacity);
  const bool forward = IsSelectionForward();
  TREElement* first = forward ? Selection.FromElement : Selection.ToElement;
  TREElement* last = forward ? Selection.ToElement : Selection.FromElement;
  const plat::TPoint at = ElementXY(element);
  if (element == first) Selection.FromXY = at;
  if (element == last) Selection.ToXY = {at.X, at.Y + element->LH};
}

// ---- the off-screen buffer

void TDvxRichEditor::BeginBufferPaint() {
  if (!buffer_) return;
  const float cw = scroller_.GetClientWidth(), ch = scroller_.GetClientHeight();
  // The image is the client size times SceneScale, at least 1×1. For example, 300.4×200 at scale 2
  // gives 601×400.
  const int width = std::max(1, RoundInt(cw * SceneScale)), height = std::max(1, RoundInt(ch * SceneScale));
  // Premultiplied, as the screen's backing store is: painting on it and
  // copying it to the control then need no conversion.
  QImage& image = buffer_->Image();
  // The image is reallocated only when its size or format changes, and it is cleared to
  // transparent on every pass.
  if (image.width() != width || image.height() != height || image.format() != QImage::Format_ARGB32_Premultiplied)
    image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  bufferCanvas_ = std::make_unique<plat::TCanvas>(*buffer_, Measurer());
  bufferCanvas_->SetScale(SceneScale, SceneScale);
  // The clip works in client units, since the canvas scale maps them onto the image.
  bufferCanvas_->IntersectClipRect({0, 0, cw - 1, ch - 1});
}

void TDvxRichEditor::EndBufferPaint(plat::TCanvas& canvas) {
  if (!buffer_) return;
  // The buffer canvas is released before the image is copied, and the copy is scaled back to the
  // client size.
  bufferCanvas_.reset();
  canvas.DrawBitmap(*buffer_,
                    {0, 0, static_cast<float>(buffer_->Width()), static_cast<float>(buffer_->Height())},
                    {0, 0, scroller_.GetClientWidth(), scroller_.GetClientHeight()}, 1);
}

void TDvxRichEditor::ApplyStyleColors(const plat::TBrush& editFill, const plat::TStrokeBrush& editStroke,
                                      plat::TAlphaColor selectionFill, plat::TAlphaColor textColor) {
  scroller_.Fill = editFill;
  // With Color at 0, PaintBackground keeps the scroller colour at 0, so the style's fill shows.
  Color = 0;
  scroller_.SetColor(0);
  scroller_.Stroke = editStroke;
  // The selection colour's alpha is forced to full.
  SelectionColor = selectionFill | 0xFF000000u;
  FontColor = textColor;
  Caret.Color = textColor;
}

}  // namespace richedit
