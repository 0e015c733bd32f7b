// Plain text of the drawing library: measuring, wrapping at words, alignment,
// underline and strike-out.
#include <cmath>

#include "pdf/GraphicsLib.h"

namespace pdf {

using plat::TRectF;
using plat::UString;
using plat::UStringView;

namespace {
// The vertical step from one line to the next: a 10 pt font gives a 14 pt pitch.
constexpr float kLinePitch = 1.4f;  // line height in font sizes

// Code 10 is LF and code 13 is CR.
bool IsLineEnd(char16_t c) { return c == 10 || c == 13; }

// An empty string also counts as blank.
bool IsBlank(UStringView s) {
  for (char16_t c : s)
    if (c != u' ' && !IsLineEnd(c)) return false;
  return true;
}

// Cuts a trailing line end (CR, LF, CR LF or LF CR) and tells whether there was one.
bool CutLineBreak(UString& line) {
  size_t n = line.size();
  // Only two differing line ends count as a pair. "ab\r\n" becomes "ab", while "ab\n\n" loses one
  // LF and becomes "ab\n"; both return true.
  if (n >= 2 && IsLineEnd(line[n - 1]) && IsLineEnd(line[n - 2]) && line[n - 1] != line[n - 2]) {
    line.resize(n - 2);
    return true;
  }
  if (n >= 1 && IsLineEnd(line[n - 1])) {
    line.resize(n - 1);
    return true;
  }
  return false;
}
}  // namespace

// The font width is in thousandths of the font size and is looked up with a 1-based index. A width
// of 600 at 12 pt gives 7.2 plus the character spacing. A character with no width gets no spacing
// either.
float TDvxGeneralPDFGraphicsLib::CharWidth(UStringView text, size_t index) const {
  float w = static_cast<float>(FOutput->GetFontCharWidth(text, index + 1)) * FOutput->FontSize / 1000.0f;
  return w > 0 ? w + static_cast<float>(FOutput->FontCharSpacing) : 0.0f;
}

// Line ends are skipped. Word spacing is added after each space that is not the last character.
// One character spacing is taken off the total, because no gap follows the last character. With
// glyphs of width 4, character spacing 1 and word spacing 2, "a b" measures 5+5+2+5-1 = 16.
float TDvxGeneralPDFGraphicsLib::MeasureText(UStringView text) const {
  if (!FOutput) return 0;
  float sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLineEnd(text[i])) continue;
    sum += CharWidth(text, i);
    if (text[i] == u' ' && i + 1 < text.size() && FOutput->FontWordSpacing > 0)
      sum += static_cast<float>(FOutput->FontWordSpacing);
  }
  return sum - static_cast<float>(FOutput->FontCharSpacing);
}

// Returns how many leading characters fit in width. Unlike MeasureText, line ends are not skipped
// and no final spacing is subtracted. Returns 0 when even the first character is too wide.
int32_t TDvxGeneralPDFGraphicsLib::FitTextLength(UStringView text, float width) const {
  if (!FOutput) return 0;
  float sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    float w = CharWidth(text, i);
    if (text[i] == u' ' && i + 1 < text.size() && FOutput->FontWordSpacing > 0)
      w += static_cast<float>(FOutput->FontWordSpacing);
    if (sum + w > width) return static_cast<int32_t>(i);
    sum += w;
  }
  return static_cast<int32_t>(text.size());
}

// from is 1-based. The word includes its ending space or line end, and from is advanced to the
// position after it. For "ab cd" with from 1, the result is "ab " and from becomes 4. A word that
// runs to the end sets from to size + 2, which ends the caller's loop. An out-of-range from
// returns an empty word and leaves from unchanged.
UString TDvxGeneralPDFGraphicsLib::NextTextWord(UStringView s, size_t& from) {
  UString word;
  if (from < 1 || from > s.size()) return word;
  size_t i = from - 1;
  // The second character of a CR LF or LF CR pair ends an empty word.
  if (IsLineEnd(s[i]) && i > 0 && IsLineEnd(s[i - 1]) && s[i] != s[i - 1]) {
    from = i + 2;
    return word;
  }
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    word += c;
    if (c == u' ' || IsLineEnd(c)) break;
  }
  from = i + 2;
  return word;
}

// Lets the output know before drawing whether the text needs its Unicode path or its plain-text
// path.
void TDvxGeneralPDFGraphicsLib::NotifyTextKind(const UString& text) {
  if (TDvxPDFGraphicsLibOutputWriter::IsUnicodeString(text))
    FOutput->NotifyUnicode(text);
  else
    FOutput->NotifyText(text);
}

// top is measured downward from the page top. The underline is placed 1.12 font sizes below it and
// the strike-out 0.7 font sizes below it, so at 10 pt and top 100 they fall at 111.2 and 107. The
// line width is 5% of the font size. The caller's stroke colour and width are restored afterwards.
void TDvxGeneralPDFGraphicsLib::DrawDecorations(float x, float top, float width) {
  TFontStyles style = Font().Style();
  if (!style.Has(TFontStyle::fsUnderline) && !style.Has(TFontStyle::fsStrikeOut)) return;
  float fs = FOutput->FontSize;
  TAlphaColor color = Stroke().Color();
  float strokeWidth = Stroke().Width();
  Stroke().SetColor(Font().Color());
  Stroke().SetWidth(Font().Size() * 0.05f);
  if (style.Has(TFontStyle::fsUnderline)) DrawLine({x, top + 1.12f * fs}, {x + width, top + 1.12f * fs});
  if (style.Has(TFontStyle::fsStrikeOut)) DrawLine({x, top + 0.7f * fs}, {x + width, top + 0.7f * fs});
  Stroke().SetColor(color);
  Stroke().SetWidth(strokeWidth);
}

// baseline is in PDF coordinates, which grow upward. The decorations need the top measured
// downward, so it is converted back as page height minus baseline minus font size.
void TDvxGeneralPDFGraphicsLib::DrawTextLine(UStringView line, float x, float baseline, float width) {
  FOutput->BeginText();
  FOutput->WriteFont();
  FOutput->WriteFontColor();
  FOutput->WriteFontLeading();
  FOutput->MoveTextTo({x, baseline});
  FOutput->AddText(line);
  FOutput->EndText();
  DrawDecorations(x, FPageHeight - baseline - FOutput->FontSize, width);
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawText(const UString& AText, plat::TPointF p, bool ACalculate) {
  // Text with line breaks goes through rectangle layout in a 10000 by 10000 box placed at p.
  if (AText.find_first_of(u"\r\n") != UString::npos)
    return DrawText(AText, TRectF{p.X, p.Y, p.X + 10000, p.Y + 10000}, ACalculate);
  if (!FOutput) return {};
  NotifyTextKind(AText);
  float fs = FOutput->FontSize;
  float w = MeasureText(AText);
  if (!ACalculate) {
    FOutput->BeginText();
    FOutput->WriteFont();
    FOutput->WriteFontColor();
    // The top-down y is turned into a PDF baseline: a page of height 842 with y 100 at 12 pt gives
    // 842 - 100 - 12 = 730.
    FOutput->MoveTextTo({p.X, FPageHeight - p.Y - fs});
    FOutput->AddText(AText);
    FOutput->EndText();
    DrawDecorations(p.X, p.Y, w);
  }
  FTextRect = {p.X, p.Y, p.X + w, p.Y + kLinePitch * fs};
  return FTextRect;
}

// The result gives the number of lines, the widest shown width, and consumed, the 0-based index of
// the first character not laid out.
TDvxGeneralPDFGraphicsLib::LayoutResult TDvxGeneralPDFGraphicsLib::LayoutText(UStringView text, size_t from,
                                                                              const TRectF& r, bool draw,
                                                                              bool stopWhenFull) {
  LayoutResult result;
  float fs = FOutput->FontSize;
  float width = r.Right - r.Left;
  // q is the baseline of the current line in PDF coordinates. limit is the corresponding value at
  // the bottom edge of the rectangle.
  float q = FPageHeight - r.Top - fs;
  const float limit = FPageHeight - r.Bottom - fs;
  // Another line fits while q stays a whole pitch above limit, comparing truncated values. With
  // page height 842, Top 100, Bottom 150 and a 10 pt font, q starts at 732 and the threshold is
  // trunc(682 + 14) = 696. After three lines q is 690, so layout stops after drawing the third
  // line. The first line is always drawn.
  auto lineFits = [&] { return std::trunc(q) >= std::trunc(limit + kLinePitch * fs); };
  float wordSpacing = static_cast<float>(FOutput->FontWordSpacing);
  auto wordWidth = [&](const UString& w) {
    return MeasureText(w) + (!w.empty() && w.back() == u' ' ? wordSpacing : 0.0f);
  };

  UString line;      // the line being filled
  size_t lineStart;  // its position in text (0-based)
  float lw = 0;
  size_t pos = from + 1;  // NextTextWord counts from 1
  lineStart = from;
  line = NextTextWord(text, pos);
  lw = wordWidth(line);

  // Ends the current line (or, for a line wider than the rectangle, its
  // part that fits) and moves down; false when the next line would leave
  // the rectangle and layout is to stop there.
  auto endLine = [&]() -> bool {
    if (!line.empty()) {
      size_t keep = static_cast<size_t>(FitTextLength(line, width));
      // A character wider than the rectangle still takes a line of its own, so layout always
      // advances.
      if (keep == 0) keep = 1;  // at least one character per line
      UString rest = line.substr(std::min(keep, line.size()));
      UString shown = line.substr(0, std::min(keep, line.size()));
      // The whole line's measured width is reused when nothing is cut off.
      float shownWidth = rest.empty() ? lw : MeasureText(shown);
      // A remainder made only of spaces and line ends is dropped rather than carried to the next
      // line.
      if (IsBlank(rest)) rest.clear();
      ++result.lines;
      result.widest = std::max(result.widest, shownWidth);
      if (draw) {
        // Placed by its visible width: a space that ended the line does not count.
        float visible = shownWidth;
        // For "ab " the alignment width is that of "ab", while the drawn line and its decorations
        // keep the width of "ab ".
        size_t trailing = shown.find_last_not_of(u' ');
        if (trailing != UString::npos && trailing + 1 < shown.size())
          visible = MeasureText(UStringView(shown).substr(0, trailing + 1));
        float x = r.Left;
        if (Alignment() == TDvxGraphicsTextAlign::gtaTrailing)
          x = r.Right - visible;
        else if (Alignment() == TDvxGraphicsTextAlign::gtaCenter)
          x = r.Left + (width - visible) / 2;
        DrawTextLine(shown, x, q, shownWidth);
      }
      // lineStart moves past the shown characters, so the carried remainder starts exactly there.
      lineStart += keep;
      line = rest;
      lw = rest.empty() ? 0 : wordWidth(rest);
    }
    // q moves down even when the line is empty, which gives the empty line between two consecutive
    // breaks.
    q -= kLinePitch * fs;
    return !(stopWhenFull && !lineFits());
  };

  while (pos <= text.size()) {
    // A line break at the end of the previous word forces a new line before this word.
    bool forced = CutLineBreak(line);
    size_t wordStart = pos - 1;
    UString word = NextTextWord(text, pos);
    float ww = wordWidth(word);
    // An empty line is ended only by a line break: a wide word has nothing to move down.
    bool mustBreak = forced || (!line.empty() && r.Left + lw + ww > r.Right);
    while (mustBreak) {
      if (!endLine()) {
        // The word just read has not been added yet. Layout resumes at that word when the line is
        // empty, and otherwise at the line that did not fit.
        result.consumed = line.empty() ? wordStart : lineStart;
        return result;
      }
      // A remainder of a cut word goes on as long as it and the next word overflow.
      mustBreak = !line.empty() && r.Left + lw + ww > r.Right;
    }
    if (line.empty()) lineStart = wordStart;
    line += word;
    lw += ww;
  }
  // Once all words are read, the last line is flushed. A remainder that is still too wide is cut
  // into further lines until it is empty.
  CutLineBreak(line);
  while (!line.empty()) {
    size_t before = lineStart;
    if (!endLine() && !line.empty()) {
      result.consumed = lineStart;
      return result;
    }
    // An endLine call that makes no progress leaves lineStart unchanged, and this break stops the
    // loop.
    if (lineStart == before) break;
  }
  result.consumed = text.size();
  return result;
}

plat::TRectF TDvxGeneralPDFGraphicsLib::DrawText(const UString& AText, const TRectF& ARect, bool ACalculate) {
  if (!FOutput) return {};
  NotifyTextKind(AText);
  // In calculate mode nothing is drawn and layout does not stop at the bottom edge, so the full
  // height the text needs is reported. Empty text gives zero lines.
  LayoutResult r = AText.empty() ? LayoutResult{} : LayoutText(AText, 0, ARect, !ACalculate, !ACalculate);
  // Height is lines times pitch: 3 lines at 10 pt give 42.
  FTextRect = {ARect.Left, ARect.Top, ARect.Left + r.widest, ARect.Top + r.lines * kLinePitch * FOutput->FontSize};
  return FTextRect;
}

int32_t TDvxGeneralPDFGraphicsLib::DrawText(const UString& AText, const TDvxPDFGraphicsLibRectArray& ARects,
                                            float APadding, bool ACalculate) {
  if (!FOutput) return 0;
  NotifyTextKind(AText);
  size_t from = 0;
  for (const TRectF& rect : ARects) {
    // Stops once all text is consumed. Padding narrows each rectangle on the left and right only.
    if (from >= AText.size()) break;
    TRectF r{rect.Left + APadding, rect.Top, rect.Right - APadding, rect.Bottom};
    // These layouts always stop at the bottom of each rectangle, so the next rectangle continues
    // from the first character that was not laid out.
    from = LayoutText(AText, from, r, !ACalculate, true).consumed;
  }
  // Returns the number of characters that were not laid out; 0 means everything fitted.
  return static_cast<int32_t>(AText.size() - std::min(from, AText.size()));
}

int32_t TDvxGeneralPDFGraphicsLib::DrawText(const UString& AText, const TRectF& ARect, int32_t AColumns, float APadding,
                                            bool ACalculate) {
  TDvxPDFGraphicsLibRectArray rects;
  // The columns split the width equally: a width of 300 with 3 columns gives 100 each. A column
  // count of 0 or less gives no rectangles, and the whole text length is returned.
  float w = AColumns > 0 ? (ARect.Right - ARect.Left) / static_cast<float>(AColumns) : 0;
  for (int32_t i = 0; i < AColumns; ++i)
    rects.push_back({ARect.Left + i * w, ARect.Top, ARect.Left + (i + 1) * w, ARect.Bottom});
  return DrawText(AText, rects, APadding, ACalculate);
}

// The CalculateText overloads run the matching DrawText with ACalculate true, so they measure
// without writing to the page.
plat::TRectF TDvxGeneralPDFGraphicsLib::CalculateText(const UString& AText) {
  return DrawText(AText, plat::TPointF{0, 0}, true);
}
plat::TRectF TDvxGeneralPDFGraphicsLib::CalculateText(const UString& AText, const TRectF& ARect) {
  return DrawText(AText, ARect, true);
}
int32_t TDvxGeneralPDFGraphicsLib::CalculateText(const UString& AText, const TRectF& ARect, int32_t AColumns,
                                                 float APadding) {
  return DrawText(AText, ARect, AColumns, APadding, true);
}
int32_t TDvxGeneralPDFGraphicsLib::CalculateText(const UString& AText, const TDvxPDFGraphicsLibRectArray& ARects,
                                                 float APadding) {
  return DrawText(AText, ARects, APadding, true);
}

}  // namespace pdf
