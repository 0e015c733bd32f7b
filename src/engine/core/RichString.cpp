/*
 * Rich text operations on a string paired with a shared, immutable array of font runs; each run
 * starts at FirstChar and lasts until the next run begins. Substring, concatenation and
 * replacement rebuild the run array with shifted positions. FromHtmlEx parses HTML tags into runs,
 * keeping a stack of fonts for nested tags, and RichStringToHtml writes the runs back out as font
 * tags. An empty run array is stored as null, and GetRuns then returns a static empty array.
 */
#include "engine/core/RichString.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/CoreHelpers.h"
#include "engine/core/Hashing.h"
#include "engine/core/HtmlIds.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/NumberText.h"
#include "engine/core/StrUtils.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::UString;
using plat::UStringView;

// An empty array becomes null, so unformatted text holds no array; copies of a string share the
// same array.
std::shared_ptr<const TRTFRunArray> Share(TRTFRunArray runs) {
  if (runs.empty()) return nullptr;
  return std::make_shared<const TRTFRunArray>(std::move(runs));
}

// Appends a carried run: it replaces a run at the same place, follows an
// earlier one, and is dropped behind a later one.
void CarryRun(TRTFRunArray& out, const TRTFRun& run) {
  if (!out.empty() && out.back().FirstChar == run.FirstChar)
    out.back() = run;
  else if (out.empty() || out.back().FirstChar < run.FirstChar)
    out.push_back(run);
}

// Font sizes in points for HTML sizes 1 to 7; index 0 is size 1.
constexpr double kHtmlSizes[] = {8, 9, 12, 14, 18, 24, 34};

bool IsAttrNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}
bool IsAttrValueChar(char16_t c) {
  return IsAttrNameChar(c) || c == u'#' || c == u'+' || c == u'.' || c == u':';
}

// One name = value pair from pos; false when the text holds no attribute.
bool ReadHtmlAttribute(UStringView s, size_t& pos, UString& name, UString& value) {
  while (pos < s.size() && CharIsWhiteSpace(s[pos])) ++pos;
  const size_t start = pos;
  while (pos < s.size() && IsAttrNameChar(s[pos])) ++pos;
  if (pos == start) return false;
  name = UString(s.substr(start, pos - start));
  while (pos < s.size() && CharIsWhiteSpace(s[pos])) ++pos;
  // A name with no '=' after it ends attribute reading, and the rest of the tag is dropped.
  if (pos >= s.size() || s[pos] != u'=') return false;
  ++pos;
  while (pos < s.size() && CharIsWhiteSpace(s[pos])) ++pos;
  if (pos < s.size() && (s[pos] == u'"' || s[pos] == u'\'')) {
    const char16_t q = s[pos++];
    const size_t end = s.find(q, pos);
    // An unclosed quote also ends reading.
    if (end == UStringView::npos) return false;
    value = UString(s.substr(pos, end - pos));
    pos = end + 1;
    return true;
  }
  // An unquoted value stops at the first character outside letters, digits and -_#+.:, so size=+2
  // reads +2.
  const size_t vstart = pos;
  while (pos < s.size() && IsAttrValueChar(s[pos])) ++pos;
  value = UString(s.substr(vstart, pos - vstart));
  return true;
}

// A colour number (palette or system) or an HTML colour text.
bool HtmlColorTextToColor(UStringView text, IColorWorkbook* workbook, TUIColor& color) {
  int32_t n = 0;
  if (TryStrToIntStyle(text, 0, n)) {
    // Numbers above 7 are shifted down by 7 to a palette index, e.g. 10 becomes 3. If the result
    // is above 55, the original number is read as a system colour index instead.
    const int32_t index = n > 7 ? n - 7 : n;
    if (index > 55) {
      const TDrawingColor system = TDrawingColor::FromBiff8SystemIndex(n);
      if (system.ColorType != TDrawingColorType::System) return false;
      color = system.ToColor(workbook);
    } else {
      color = TExcelColor::FromIndex(index).ToColor(workbook);
    }
  } else {
    // Non-numeric text goes to HtmlTextToColor; an empty result counts as a failure.
    color = HtmlTextToColor(text);
  }
  return !color.IsEmpty();
}

// Skips the tag name and applies the attributes in order. A colour or size value that cannot be
// read stops all later attributes of the tag, but earlier ones stay applied.
void ApplyHtmlFontAttributes(UStringView tag, TDzvFont& font, bool sizesInTwentieths, IColorWorkbook* workbook) {
  size_t pos = 0;
  while (pos < tag.size() && !CharIsWhiteSpace(tag[pos])) ++pos;  // the tag name
  UString name, value;
  while (ReadHtmlAttribute(tag, pos, name, value)) {
    switch (HtmlFontAttributeId(name)) {
      case HtmlAttrColor: {
        TUIColor c;
        if (!HtmlColorTextToColor(value, workbook, c)) return;
        font.Color = TExcelColor::FromUIColor(c);
        break;
      }
      case HtmlAttrFace:
        font.Scheme = TFontScheme::None;
        // Only the first family of a comma list is kept, e.g. "Arial, sans" gives Arial.
        font.Name = value.substr(0, value.find(u','));
        break;
      case HtmlAttrPointSize: {
        double v = 0;
        // Points are stored in twentieths, e.g. 10.5 becomes 210; negative or oversized values are
        // ignored.
        if (plat::TryStrToFloat(value, plat::TFormatSettings::Invariant(), v) && v * 20 < 2147483647.0 && v >= 0)
          font.Size20 = static_cast<int32_t>(MathRound(v * 20));
        break;
      }
      case HtmlAttrSize: {
        double v = 0;
        if (value.empty()) return;
        // With sizesInTwentieths set, the value is already in twentieths and is only rounded.
        if (sizesInTwentieths) {
          if (!plat::TryStrToFloat(value, plat::TFormatSettings::Invariant(), v) || !(std::fabs(v) < 2147483647.0)) return;
          font.Size20 = static_cast<int32_t>(MathRound(v));
          break;
        }
        int32_t index = 0;
        // For a relative size, the current size is matched to an HTML step by the midpoints
        // between steps, then moved by delta. For 11 pt the midpoints are 8.5, 10.5 and 13, so the
        // first one at or above 11 is at k = 2; +1 then gives index 3, which is 14 pt.
        if (value[0] == u'+' || value[0] == u'-') {
          int32_t delta = 0;
          if (!TryStrToIntEx(value.substr(1), delta)) return;
          const double points = font.Size20 / 20.0;
          int32_t nearest = 6;
          for (int32_t k = 0; k < 6; ++k)
            if ((kHtmlSizes[k] + kHtmlSizes[k + 1]) / 2 >= points) {
              nearest = k;
              break;
            }
          index = nearest + (value[0] == u'-' ? -delta : delta);
        } else {
          int32_t n = 0;
          if (!TryStrToIntEx(value, n)) return;
          // Absolute sizes 1 to 7 map to indexes 0 to 6. The clamp holds out-of-range sizes at the
          // ends, e.g. size=9 gives 34 pt.
          index = n - 1;
        }
        index = std::clamp(index, 0, 6);
        font.Size20 = static_cast<int32_t>(kHtmlSizes[index] * 20);
        break;
      }
      default: break;
    }
  }
}

// Lowercases the tag, identifies it by the text up to the first blank, and updates the current
// font. Style tags set or clear flags without using the stack; font, big, small, tt and heading
// tags push the font so their end tags can restore it.
void ApplyHtmlTagToFont(UStringView rawTag, TDzvFont& font, TFontState& state, bool sizesInTwentieths,
                        IColorWorkbook* workbook) {
  const UString tag = StrToLowerInvariant(rawTag);
  size_t end = 0;
  while (end < tag.size() && !CharIsWhiteSpace(tag[end])) ++end;
  auto set = [&font](uint16_t bit, bool on) { font.Style = on ? uint16_t(font.Style | bit) : uint16_t(font.Style & ~bit); };
  const int32_t id = HtmlTagId(UStringView(tag).substr(0, end));
  switch (id) {
    case HtmlTagB: case HtmlTagStrong: set(FsBold, true); break;
    case HtmlTagBEnd: case HtmlTagStrongEnd: set(FsBold, false); break;
    case HtmlTagI: case HtmlTagEm: set(FsItalic, true); break;
    case HtmlTagIEnd: case HtmlTagEmEnd: set(FsItalic, false); break;
    case HtmlTagS: case HtmlTagStrike: set(FsStrikeOut, true); break;
    case HtmlTagSEnd: case HtmlTagStrikeEnd: set(FsStrikeOut, false); break;
    case HtmlTagSub: set(FsSubscript, true); break;
    case HtmlTagSubEnd: set(FsSubscript, false); break;
    case HtmlTagSup: set(FsSuperscript, true); break;
    case HtmlTagSupEnd: set(FsSuperscript, false); break;
    case HtmlTagU: font.Underline = TDzvUnderline::Single; break;
    case HtmlTagUEnd: font.Underline = TDzvUnderline::None; break;
    case HtmlTagFont:
      state.Push(font);
      ApplyHtmlFontAttributes(tag, font, sizesInTwentieths, workbook);
      break;
    case HtmlTagBig:
      state.Push(font);
      // big and small reuse the relative-size path as a +1 or -1 font tag, always in HTML steps
      // rather than twentieths.
      ApplyHtmlFontAttributes(u"font size = \"+1\"", font, false, workbook);
      break;
    case HtmlTagSmall:
      state.Push(font);
      ApplyHtmlFontAttributes(u"font size = \"-1\"", font, false, workbook);
      break;
    case HtmlTagTt:
      state.Push(font);
      font.Name = u"Courier New";
      break;
    case HtmlTagH1: case HtmlTagH2: case HtmlTagH3: case HtmlTagH4: case HtmlTagH5: case HtmlTagH6: {
      // Heading sizes in twentieths, from 24 pt for h1 down to 7.5 pt for h6, indexed by tag id;
      // this needs the H1 to H6 ids to be consecutive.
      static constexpr int32_t kSizes[] = {480, 360, 270, 240, 200, 150};
      state.Push(font);
      font.Size20 = kSizes[id - HtmlTagH1];
      set(FsBold, true);
      break;
    }
    case HtmlTagFontEnd: case HtmlTagBigEnd: case HtmlTagSmallEnd: case HtmlTagTtEnd:
    case HtmlTagH1End: case HtmlTagH2End: case HtmlTagH3End: case HtmlTagH4End: case HtmlTagH5End: case HtmlTagH6End:
      // Each of these end tags pops the most recently pushed font, whichever tag pushed it.
      state.PopInto(font);
      break;
    default: break;
  }
}

}  // namespace

// The runs are copied into a new shared array, or stored as null if empty.
TRichString TRichString::CreateWithRuns(UString text, const TRTFRunArray& runs) {
  TRichString r(std::move(text));
  r.runs_ = Share(runs);
  return r;
}

TRichString TRichString::CreateFromRunList(UString text, const TFList<TRTFRun>& runs) {
  return CreateWithRuns(std::move(text), TRTFRunArray(runs.begin(), runs.end()));
}

// An existing array is shared without copying; an empty one counts as none.
TRichString TRichString::CreateShared(UString text, std::shared_ptr<const TRTFRunArray> runs) {
  TRichString r(std::move(text));
  r.runs_ = runs && !runs->empty() ? std::move(runs) : nullptr;
  return r;
}

char16_t TRichString::CharAt(int32_t index) const {
  if (index < 0 || index >= GetLength()) RangeError();
  return text_[static_cast<size_t>(index)];
}

TRTFRun TRichString::GetRun(int32_t index) const {
  if (index < 0 || index >= GetRunCount()) RangeError();
  return (*runs_)[static_cast<size_t>(index)];
}

const TRTFRunArray& TRichString::GetRuns() const {
  static const TRTFRunArray kNone;
  return runs_ ? *runs_ : kNone;
}

// Binary search for the last run whose FirstChar is at or before position, which assumes runs are
// sorted; returns -1 before the first run or when there are no runs. With runs at 0 and 5,
// position 4 gives 0 and position 5 gives 1.
int32_t TRichString::RunIndexAt(int32_t position) const {
  const TRTFRunArray& runs = GetRuns();
  if (runs.empty()) return -1;
  const auto it = std::upper_bound(runs.begin(), runs.end(), position,
                                   [](int32_t p, const TRTFRun& r) { return p < r.FirstChar; });
  return static_cast<int32_t>(it - runs.begin()) - 1;
}

// Requires the same text and the same runs in the same order, compared with TRTFRun's ==.
bool TRichString::Equal(const TRichString& o) const {
  if (text_ != o.text_ || GetRunCount() != o.GetRunCount()) return false;
  const TRTFRunArray &a = GetRuns(), &b = o.GetRuns();
  return std::equal(a.begin(), a.end(), b.begin());
}

// If either side is empty, the other is returned unchanged, runs included. b's runs move by a's
// length, with CheckedAdd guarding against overflow; b's text before its first run keeps a's last
// font, since no base-font run is inserted.
TRichString TRichString::Concat(const TRichString& a, const TRichString& b) {
  if (a.text_.empty()) return b;
  if (b.text_.empty()) return a;
  TRTFRunArray runs = a.GetRuns();
  for (TRTFRun r : b.GetRuns()) {
    r.FirstChar = CheckedAdd(r.FirstChar, a.GetLength());
    runs.push_back(r);
  }
  return CreateWithRuns(a.text_ + b.text_, runs);
}

TRichString TRichString::Substring(int32_t start, int32_t count) const {
  if (start < 0 || count < 0 || start > GetLength() || count > GetLength() - start) RangeError();
  return CreateFromSubstring(text_.substr(static_cast<size_t>(start), static_cast<size_t>(count)), *this, start);
}

// Keeps the run in effect just before start as a run at 0, then adds every run that begins within
// start to end, shifted back by start. With runs at 0 and 5, start 3 and length 4, the runs land
// at 0 and 2.
TRichString TRichString::CreateFromSubstring(UString text, const TRichString& source, int32_t start) {
  if (start < 0) RangeError();
  const TRTFRunArray& src = source.GetRuns();
  const int64_t end = static_cast<int64_t>(start) + static_cast<int64_t>(text.size());
  TRTFRunArray runs;
  const int32_t before = source.RunIndexAt(start - 1);
  if (before >= 0 && src[static_cast<size_t>(before)].FirstChar < start) {
    TRTFRun r = src[static_cast<size_t>(before)];
    r.FirstChar = 0;
    runs.push_back(r);
  }
  for (TRTFRun r : src)
    if (r.FirstChar >= start && r.FirstChar <= end) {
      r.FirstChar -= start;
      runs.push_back(r);
    }
  return CreateWithRuns(std::move(text), runs);
}

TRichString TRichString::TrimEnd() const {
  // Only trailing spaces are cut, not other whitespace; text made only of spaces gives an empty
  // string.
  size_t n = text_.size();
  while (n > 0 && text_[n - 1] == u' ') --n;
  if (n == 0) return TRichString();
  return Substring(0, static_cast<int32_t>(n));
}

// Replaces every non-overlapping match from left to right. Runs that start in kept text or at a
// match start are carried, shifted by the growth so far; runs inside a match are dropped.
// Replacing "ab" with "xyz" in "abab" with a run at 2: the shift is 1 after the first match, so
// the run moves to 3.
TRichString TRichString::ReplaceEx(UStringView oldText, UStringView newText, bool ignoreCase) const {
  if (text_.empty()) return TRichString();
  if (oldText.empty()) return *this;
  // Per-character case mapping keeps positions in step with the text.
  auto fold = [ignoreCase](UStringView s) {
    UString r(s);
    if (ignoreCase)
      for (char16_t& c : r) c = CharToUpper(c);
    return r;
  };
  const UString haystack = fold(text_), needle = fold(oldText);
  const TRTFRunArray& src = GetRuns();
  const int64_t delta = static_cast<int64_t>(newText.size()) - static_cast<int64_t>(oldText.size());
  UString out;
  TRTFRunArray runs;
  int64_t shift = 0;
  size_t p = 0;
  auto carry = [&](size_t from, size_t to) {
    for (TRTFRun r : src)
      if (r.FirstChar >= static_cast<int64_t>(from) && r.FirstChar <= static_cast<int64_t>(to)) {
        const int64_t moved = r.FirstChar + shift;
        // A run shifted past the int32 range raises EOverflow.
        if (moved > INT32_MAX) throw plat::EOverflow("Integer overflow");
        r.FirstChar = static_cast<int32_t>(moved);
        CarryRun(runs, r);
      }
  };
  for (size_t e = haystack.find(needle, p); e != UString::npos; e = haystack.find(needle, p)) {
    // Text is copied from the original, not the folded copy, so letter case is kept outside the
    // matches.
    out.append(text_, p, e - p);
    out += newText;
    carry(p, e);
    shift += delta;
    p = e + oldText.size();
  }
  out.append(text_, p, UString::npos);
  carry(p, text_.size());
  return CreateWithRuns(std::move(out), runs);
}

// All tags at one text position are applied before the fonts are compared, so <b><i> yields a
// single run. A run is added only when the font differs from the last one emitted and the position
// lies inside the text, so tags at the very end add none.
TRichString TRichString::FromHtmlEx(UStringView html, const TDzvFont& baseFont, bool sizesInTwentieths,
                                    IColorWorkbook* workbook) {
  const THtmlParsedString parsed(html);
  TDzvFont current = baseFont, emitted = baseFont;
  TFontState state;
  TRTFRunArray runs;
  const auto& tags = parsed.Tags();
  const int32_t length = static_cast<int32_t>(parsed.Text().size());
  for (size_t i = 0; i < tags.size();) {
    const int32_t position = tags[i].Position;
    for (; i < tags.size() && tags[i].Position == position; ++i)
      ApplyHtmlTagToFont(tags[i].Text, current, state, sizesInTwentieths, workbook);
    if (!current.Equal(emitted) && position < length) {
      runs.push_back(TRTFRun::Create(position, current));
      emitted = current;
    }
  }
  return CreateWithRuns(parsed.Text(), runs);
}

UString TRichString::ToHtml(IColorWorkbook* workbook, const TDzvFont& baseFont, bool xhtml, bool useCss,
                            const THtmlFontEvent& onFont) const {
  TRichStringHtmlOptions o;
  o.Xhtml = xhtml;
  o.UseCss = useCss;
  o.OnFont = onFont;
  return RichStringToHtml(*this, workbook, baseFont, o);
}

// ClosingText ends every result, even for empty text. Openers are written in order, and the span
// closer is put at the front of pending so it closes before what follows it.
UString RichStringToHtml(const TRichString& rich, IColorWorkbook* workbook, const TDzvFont& baseFont,
                         const TRichStringHtmlOptions& o) {
  UString pending = o.ClosingText;
  if (rich.IsEmpty()) return pending;
  const UString& text = rich.GetValue();
  auto encode = [&](size_t from, size_t to) {
    return HtmlEncodeEx(UStringView(text).substr(from, to - from), o.Xhtml, o.EncodeMode);
  };
  if (rich.GetRunCount() == 0) return encode(0, text.size()) + pending;
  UString html;
  const TRTFRunArray& runs = rich.GetRuns();
  // When the first run starts after 0, the leading text uses baseFont: with CSS, its underline and
  // strike-through become a span, and sub- or superscript goes through HtmlSubSup.
  if (runs[0].FirstChar != 0) {
    const bool strike = baseFont.Style & FsStrikeOut;
    const bool underline = baseFont.Underline != TDzvUnderline::None;
    if (o.UseCss && (strike || underline)) {
      html += u"<span style = 'text-decoration: ";
      if (underline) html += u"underline";
      if (strike) html += u" line-through";
      const bool isDouble = baseFont.Underline == TDzvUnderline::Double || baseFont.Underline == TDzvUnderline::DoubleAccounting;
      if (isDouble && !strike) html += u";text-decoration-line: underline;text-decoration-style: double";
      html += u";'>";
      pending = u"</span>" + pending;
    }
    html += HtmlSubSup(baseFont, pending);
  }
  THtmlFontOptions fo;
  fo.RunScale = fo.BaseScale = o.Scale;
  fo.AbsoluteSizes = o.AbsoluteSizes;
  fo.UseCss = o.UseCss;
  fo.OnFont = o.OnFont;
  size_t pos = 0;
  for (const TRTFRun& r : runs) {
    // Runs starting before the position already written are skipped, and starts beyond the text
    // are clamped to its end.
    if (r.FirstChar < static_cast<int32_t>(pos)) continue;
    const size_t start = std::min(static_cast<size_t>(r.FirstChar), text.size());
    html += encode(pos, start);
    html += HtmlFontTagOpen(workbook, baseFont, r.Font, fo, pending);
    pos = start;
  }
  return html + encode(pos, text.size()) + pending;
}

}  // namespace dzv
