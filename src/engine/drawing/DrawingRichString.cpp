/*
 * Converts between DrawingML text, as paragraphs of runs with properties, and cell rich strings,
 * as one text with font runs at character positions. ToRichStringEx joins the paragraphs with line
 * feeds. It builds each run's font with DrawingPropertiesToFont, which layers the base or default
 * font, then the theme font, then the paragraph defaults, then the run's own properties.
 * FromRichStringEx goes the other way. It turns the font runs into a sorted list of boundaries,
 * splits the text at line feeds, and cuts each paragraph at those boundaries, using
 * FontToDrawingProperties for each font. TDrawingRichString shares one immutable paragraph vector
 * between its copies and caches the joined text.
 */
#include "engine/drawing/DrawingRichString.h"

#include <algorithm>

#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ThemeFont.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {
namespace {

TExcelColor RgbColor(TUIColor c) { return TExcelColor::FromArgb(c.ToArgb()); }

// Runs stay in ascending order: a run at the last run's position replaces
// it, and a run with the last run's font is not needed.
void AppendRunIfFontChanged(TRTFRunArray& runs, int32_t position, const TDzvFont& font) {
  // A run already at this position belongs to text of zero length, so it is dropped. The previous
  // run is then checked again, so two neighbouring runs never share one font.
  if (!runs.empty() && runs.back().FirstChar == position) {
    runs.pop_back();
    if (runs.empty() || runs.back().Font.NotEqual(font)) runs.push_back(TRTFRun::Create(position, font));
    return;
  }
  if (runs.empty() || runs.back().Font.NotEqual(font)) runs.push_back(TRTFRun::Create(position, font));
}

void ApplyThemeTextFont(const TThemeTextFont& f, TDzvFont& font, IDrawingWorkbook* workbook) {
  plat::UString name = ResolveThemeFontName(f.Typeface, workbook);
  if (name.empty()) return;  // a theme slot with no font names nothing
  font.Name = std::move(name);
  font.Scheme = static_cast<TFontScheme>(IsThemeFontReference(f.Typeface));
  font.Family = PitchFamilyToFontFamily(static_cast<uint8_t>(f.PitchFamily));
  font.CharSet = static_cast<uint8_t>(f.CharSet);
}

plat::UString ThemeFontReferenceText(const TDzvFont& font) {
  switch (font.Scheme) {
    // The minor and major schemes are written as the Latin theme references, so the font still
    // follows the theme when it is read back.
    case TFontScheme::Minor: return u"+mn-lt";
    case TFontScheme::Major: return u"+mj-lt";
    default: return font.Name;
  }
}

}  // namespace

uint8_t PitchFamilyToFontFamily(uint8_t p) {
  // The family sits in the high nibble, and the low nibble may only be 0 to 2. So 34 gives family
  // 2, 35 gives 0, and 18 gives 1.
  for (uint8_t f = 1; f <= 5; ++f)
    if (p >= 16 * f && p <= 16 * f + 2) return f;
  return 0;
}

uint8_t FontFamilyToPitchFamily(uint8_t family) {
  // The pitch comes back as 0, so family 3 gives 48 and any family outside 1 to 5 gives 0.
  return family >= 1 && family <= 5 ? static_cast<uint8_t>(16 * family) : 0;
}

TDrawingAlignment HAlignToDrawingAlignment(int32_t hAlign) {
  switch (hAlign) {
    case 2: case 6: return TDrawingAlignment::Center;
    case 3: return TDrawingAlignment::Right;
    case 4: case 7: return TDrawingAlignment::Distributed;
    case 5: return TDrawingAlignment::Justified;
    // Any value not listed, negatives included, maps to Left.
    default: return TDrawingAlignment::Left;
  }
}

void ApplyDrawingTextAttributes(const TDrawingTextProperties& props, TDzvFont& font, IDrawingWorkbook* workbook) {
  const TDrawingTextAttributes& a = props.Attributes;
  // The lambda sets or clears the bit, so an explicit false removes a style inherited from the
  // base font.
  auto setBit = [&font](uint16_t bit, bool on) { font.Style = static_cast<uint16_t>(on ? font.Style | bit : font.Style & ~bit); };
  // Size is five times Size20, so 1000 gives 200. Sizes of zero or below keep the inherited size.
  if (a.Size.GetHasValue() && a.Size.GetValue() > 0)
    font.Size20 = static_cast<int32_t>(plat::Round(a.Size.GetValue() * 0.2));
  if (a.Bold.GetHasValue()) setBit(FsBold, a.Bold.GetValue());
  if (a.Italic.GetHasValue()) setBit(FsItalic, a.Italic.GetValue());
  if (a.Strike.GetHasValue()) setBit(FsStrikeOut, a.Strike.GetValue() != 0);
  // Only 0 and 3 have their own case, so any other value, such as the 2 that
  // FontToDrawingProperties writes, reads as Single.
  if (a.Underline.GetHasValue())
    font.Underline = a.Underline.GetValue() == 0   ? TDzvUnderline::None
                     : a.Underline.GetValue() == 3 ? TDzvUnderline::Double
                                                   : TDzvUnderline::Single;
  // A baseline within 0.05 of zero clears both bits. For example, 0.3 sets superscript, -0.25 sets
  // subscript, and 0.02 sets neither.
  if (a.Baseline.GetHasValue()) {
    setBit(FsSubscript, a.Baseline.GetValue() < -0.05);
    setBit(FsSuperscript, a.Baseline.GetValue() > 0.05);
  }
  // Latin last, so it wins.
  for (const auto* f : {&props.Symbol, &props.ComplexScript, &props.EastAsian, &props.Latin})
    if (f->GetHasValue()) ApplyThemeTextFont(f->GetValue(), font, workbook);
  // Only a solid fill sets the colour; any other fill leaves the inherited colour in place.
  if (const auto* solid = dynamic_cast<const ISolidFill*>(props.Fill.get()))
    font.Color = RgbColor(solid->GetColor().ToColor(workbook));
}

TDzvFont DrawingPropertiesToFont(const TDrawingParagraphProperties& paragraph, const TDrawingTextProperties& run,
                                 IDrawingWorkbook* workbook, const TDzvFont& baseFont,
                                 const IShapeFont* themeFont) {
  TDzvFont font;
  // The font starts from baseFont when it is not empty, else from the workbook's default font.
  // With no workbook it starts from a fixed Tahoma font.
  if (baseFont.IsNotEmpty())
    font = baseFont;
  else if (workbook)
    font = workbook->GetDefaultFont();
  else
    font = TDzvFont::Create(u"Tahoma", 160, TExcelColor::FromArgb(0xFF000000), TFontScheme::None, 0, 0,
                            TDzvUnderline::None, 0);
  if (themeFont) {
    const int32_t kind = themeFont->GetFontIndex();
    // Only kinds 1 and 2 change the name, and only when there is a workbook. The theme colour is
    // applied in every case.
    if (workbook && (kind == 1 || kind == 2))
      font.Name = ResolveThemeFontName(kind == 2 ? u"+mj-lt" : u"+mn-lt", workbook);
    font.Color = RgbColor(themeFont->GetColor().ToColor(workbook));
  }
  // The paragraph defaults are applied first, so the run's own properties override them.
  if (!paragraph.DefaultRunProperties.IsEmpty())
    ApplyDrawingTextAttributes(paragraph.DefaultRunProperties, font, workbook);
  if (!run.IsEmpty()) ApplyDrawingTextAttributes(run, font, workbook);
  return font;
}

TDrawingTextProperties FontToDrawingProperties(const TDzvFont& font, IDrawingWorkbook* workbook) {
  TDrawingTextProperties p;
  TDrawingTextAttributes& a = p.Attributes;
  // This is the inverse of the 0.2 factor when reading, so Size20 200 becomes Size 1000 and reads
  // back as 200.
  a.Size = font.Size20 * 5;
  a.Bold = (font.Style & FsBold) != 0;
  a.Italic = (font.Style & FsItalic) != 0;
  switch (font.Underline) {
    case TDzvUnderline::Single: case TDzvUnderline::SingleAccounting: a.Underline = 2; break;
    case TDzvUnderline::Double: case TDzvUnderline::DoubleAccounting: a.Underline = 3; break;
    default: a.Underline = 0; break;
  }
  a.Strike = (font.Style & FsStrikeOut) ? 1 : 0;
  // Both values lie beyond the 0.05 threshold, so they read back as the same style. When both bits
  // are set, superscript wins.
  a.Baseline = (font.Style & FsSuperscript) ? 0.3 : (font.Style & FsSubscript) ? -0.25 : 0.0;
  p.Latin = TThemeTextFont::Create(ThemeFontReferenceText(font), u"", FontFamilyToPitchFamily(font.Family),
                                   font.CharSet);
  // A colour that cannot be resolved (a theme or palette colour without a
  // workbook) leaves the inherited colour instead of a transparent one.
  const TUIColor color = font.Color.ToColor(workbook);
  if (!color.IsEmpty()) p.Fill = TSolidFill::CreateIntf(TDrawingColor::FromColor(color));
  return p;
}

TDrawingRichString TDrawingRichString::Create(const TDrawingTextParagraphs* paragraphs) {
  TDrawingRichString r;
  // A null pointer leaves paragraphs_ unset, so IsEmpty is true. An empty vector gives a string
  // that is not empty but has no paragraphs.
  if (paragraphs) r.paragraphs_ = std::make_shared<const TDrawingTextParagraphs>(*paragraphs);
  return r;
}

TDrawingRichString TDrawingRichString::FromText(const plat::UString& text) {
  TDrawingTextParagraphs ps{TDrawingTextParagraph::CreateFromText(text, TDrawingParagraphProperties::Default())};
  return Create(ps);
}

TDrawingRichString TDrawingRichString::FromTextWithAlignment(const plat::UString& text, TDrawingAlignment alignment) {
  TDrawingTextParagraphs ps{
      TDrawingTextParagraph::CreateFromText(text, TDrawingParagraphProperties::Aligned(alignment))};
  return Create(ps);
}

const TDrawingTextParagraph& TDrawingRichString::GetParagraph(int32_t index) const {
  if (index < 0 || index >= GetParagraphCount()) throw plat::ERangeError(std::string_view("Index out of bounds"));
  return (*paragraphs_)[static_cast<size_t>(index)];
}

const plat::UString& TDrawingRichString::GetText() const {
  // The paragraphs never change after Create, so the cached text stays valid. Copies made after
  // the first call share the same cache.
  if (!cachedText_) {
    plat::UString s;
    for (int32_t i = 0; i < GetParagraphCount(); ++i) {
      if (i > 0) s += u'\n';
      s += (*paragraphs_)[static_cast<size_t>(i)].GetText();
    }
    cachedText_ = std::make_shared<const plat::UString>(std::move(s));
  }
  return *cachedText_;
}

int32_t TDrawingRichString::Compare(const TDrawingRichString& o) const {
  const int32_t n = GetParagraphCount(), m = o.GetParagraphCount();
  // The paragraph count is compared first, so a string with fewer paragraphs orders first whatever
  // its content.
  if (n != m) return n < m ? -1 : 1;
  for (int32_t i = 0; i < n; ++i)
    if (int32_t r = GetParagraph(i).CompareTo(o.GetParagraph(i))) return r;
  return 0;
}

bool ParagraphsHaveText(const TDrawingTextParagraphs& paragraphs) {
  // Paragraphs whose runs all have empty text count as having no text.
  for (const auto& p : paragraphs)
    for (const auto& r : p.Runs())
      if (!r.Text.empty()) return true;
  return false;
}

TRichString TDrawingRichString::ToRichStringEx(IDrawingWorkbook* workbook, const IShapeFont* themeFont,
                                               const TDzvFont& baseFont) const {
  plat::UString text;
  TRTFRunArray runs;
  for (int32_t i = 0; i < GetParagraphCount(); ++i) {
    const TDrawingTextParagraph& p = GetParagraph(i);
    if (i > 0) text += u'\n';
    for (const TDrawingTextRun& r : p.Runs()) {
      // A run with no properties and no theme font adds no boundary, so it keeps the previous
      // run's font. Positions include the line feeds, so the first run of the second paragraph
      // after "ab" starts at 3.
      if (!r.Properties.IsEmpty() || themeFont)
        AppendRunIfFontChanged(runs, static_cast<int32_t>(text.size()),
                               DrawingPropertiesToFont(p.Properties, r.Properties, workbook, baseFont, themeFont));
      text += r.Text;
    }
    // An empty paragraph with end properties adds a boundary at its position, so the font of a
    // blank line survives the conversion.
    if (p.GetText().empty() && !p.EndParagraphProperties.IsEmpty())
      AppendRunIfFontChanged(
          runs, static_cast<int32_t>(text.size()),
          DrawingPropertiesToFont(p.Properties, p.EndParagraphProperties, workbook, baseFont, themeFont));
  }
  return TRichString::CreateWithRuns(std::move(text), runs);
}

TDrawingRichString TDrawingRichString::FromRichStringEx(const TRichString& rich, IDrawingWorkbook* workbook,
                                                        const TDrawingRichString& templ,
                                                        TDrawingAlignment alignment) {
  TDrawingParagraphProperties paraProps = TDrawingParagraphProperties::Aligned(alignment);
  if (rich.GetValue().empty()) {
    // Empty text with left alignment needs no paragraph. Any other alignment keeps one empty
    // paragraph to carry it.
    if (alignment == TDrawingAlignment::Left) return Empty();
    return Create(TDrawingTextParagraphs{TDrawingTextParagraph({}, paraProps, {})});
  }
  TDrawingTextProperties templateRun;
  if (templ.GetParagraphCount() > 0) {
    const TDrawingTextParagraph& first = templ.GetParagraph(0);
    paraProps = first.Properties;
    // A template paragraph with no runs gives its end-of-paragraph properties to unformatted text.
    templateRun = first.RunCount() > 0 ? first.GetRun(0).Properties : first.EndParagraphProperties;
  }
  const plat::UString& text = rich.GetValue();
  const int32_t length = rich.GetLength();

  // The runs with an unset font where the text starts and ends unformatted.
  TRTFRunArray bounds;
  const TRTFRunArray& runs = rich.GetRuns();
  // When the text starts unformatted, the list begins with a boundary at 0 whose font is unset,
  // and propsOf maps that font to the template run.
  if (runs.empty() || runs.front().FirstChar > 0) bounds.push_back(TRTFRun::Create(0, TDzvFont::Unset()));
  // A run is kept only if it lies inside the text and after the last boundary. A run at the same
  // position replaces the last one, and a run at an earlier position is skipped.
  for (const TRTFRun& r : runs)
    if (r.FirstChar >= 0 && r.FirstChar < length && (bounds.empty() || r.FirstChar > bounds.back().FirstChar))
      bounds.push_back(r);
    else if (!bounds.empty() && r.FirstChar == bounds.back().FirstChar)
      bounds.back() = r;
  // The closing boundary at the text length gives the last run its end.
  bounds.push_back(TRTFRun::Create(length, TDzvFont::Unset()));

  auto propsOf = [&](const TDzvFont& f) { return f.IsNotEmpty() ? FontToDrawingProperties(f, workbook) : templateRun; };
  TDrawingTextParagraphs paragraphs;
  size_t start = 0;
  // Each line feed starts a new paragraph, so "ab\n" gives the paragraphs "ab" and "", and an
  // empty paragraph is made for the trailing break.
  while (true) {
    size_t end = text.find(u'\n', start);
    if (end == plat::UString::npos) end = text.size();
    TDrawingTextParagraph p({}, paraProps, {});
    // Each pair of boundaries is clipped to the paragraph. With "ab\ncd", bold at 0 and italic at
    // 4, the result is "ab" in bold, then "c" in bold and "d" in italic.
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
      const size_t a = std::max(start, static_cast<size_t>(bounds[i].FirstChar));
      const size_t b = std::min(end, static_cast<size_t>(bounds[i + 1].FirstChar));
      if (a < b) p.AddRun(TDrawingTextRun::Create(text.substr(a, b - a), propsOf(bounds[i].Font)));
    }
    if (start == end) {
      // An empty paragraph keeps the font that stands at its place.
      const int32_t at = rich.RunIndexAt(static_cast<int32_t>(start));
      if (at >= 0) p.EndParagraphProperties = propsOf(runs[static_cast<size_t>(at)].Font);
    }
    paragraphs.push_back(std::move(p));
    if (end == text.size()) break;
    start = end + 1;
  }
  return Create(paragraphs);
}

}  // namespace dzv
