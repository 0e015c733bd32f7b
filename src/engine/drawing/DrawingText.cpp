/*
 * Builds, tests and orders the DrawingML text model: attributes, character properties, paragraph
 * properties, runs and paragraphs. Each CompareTo walks its fields in a fixed order and returns
 * the first nonzero result, so earlier fields outrank later ones. The helpers in the anonymous
 * namespace turn less-than tests and optional presence into -1, 0 or 1. A paragraph caches its
 * joined run text; AddRun drops that cache and GetText rebuilds it on demand. Run and paragraph
 * order ignore character properties, which SameAs compares instead.
 */
#include "engine/drawing/DrawingText.h"

#include "engine/core/DzvMath.h"
#include "engine/core/StrUtils.h"
#include "engine/drawing/DrawingEffects.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ValueOrder.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Reduces any comparison result to -1, 0 or 1, so callers do not depend on the size of
// StrCompare's result; for example, Sign(-7) is -1.
int32_t Sign(int32_t c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

template <typename T>
int32_t Order(const T& a, const T& b) {
  // Needs only operator< on T. Two values where neither is less than the other count as equal and
  // give 0.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A present value before an absent one, then the values.
template <typename T, typename F>
int32_t ComparePresentFirst(const Nullable<T>& a, const Nullable<T>& b, F compareValues) {
  // When presence differs, the side that has a value sorts first whatever that value is; for
  // example, a present Bold against an absent Bold gives -1.
  if (a.GetHasValue() != b.GetHasValue()) return a.GetHasValue() ? -1 : 1;
  // Two absent values compare equal, and only when both are present does compareValues run.
  return a.GetHasValue() ? compareValues(a.GetValue(), b.GetValue()) : 0;
}

template <typename T>
int32_t ComparePresentFirst(const Nullable<T>& a, const Nullable<T>& b) {
  // Uses the default value order for types with operator<. Spacing and Baseline pass their own
  // comparer instead.
  return ComparePresentFirst(a, b, [](const T& x, const T& y) { return Order(x, y); });
}

// An adapter that lets TDrawingCoordinate's member CompareTo be passed as compareValues.
int32_t CompareCoordinates(const TDrawingCoordinate& a, const TDrawingCoordinate& b) { return a.CompareTo(b); }

}  // namespace

// ---- TDrawingTextAttributes ----

TDrawingTextAttributes TDrawingTextAttributes::Create(
    Nullable<bool> kumimoji, plat::UString lang, plat::UString altLang, Nullable<int32_t> size, Nullable<bool> bold,
    Nullable<bool> italic, Nullable<TDrawingUnderlineStyle> underline, Nullable<TDrawingTextStrike> strike,
    Nullable<int32_t> kern, Nullable<TDrawingTextCapitalization> capitalization, Nullable<TDrawingCoordinate> spacing,
    Nullable<bool> normalizeHeight, Nullable<double> baseline, Nullable<bool> noProof, bool dirty, bool spellingError,
    bool smartTagClean, int32_t smartTagId, plat::UString bookmark) {
  // Every field is overwritten from its argument. The string parameters are taken by value and
  // moved in.
  TDrawingTextAttributes a;
  a.Kumimoji = kumimoji;
  a.Lang = std::move(lang);
  a.AltLang = std::move(altLang);
  a.Size = size;
  a.Bold = bold;
  a.Italic = italic;
  a.Underline = underline;
  a.Strike = strike;
  a.Kern = kern;
  a.Capitalization = capitalization;
  a.Spacing = spacing;
  a.NormalizeHeight = normalizeHeight;
  a.Baseline = baseline;
  a.NoProof = noProof;
  a.Dirty = dirty;
  a.SpellingError = spellingError;
  a.SmartTagClean = smartTagClean;
  a.SmartTagId = smartTagId;
  a.Bookmark = std::move(bookmark);
  return a;
}

int32_t TDrawingTextAttributes::CompareTo(const TDrawingTextAttributes& o) const {
  if (int32_t r = ComparePresentFirst(Kumimoji, o.Kumimoji)) return r;
  // Lang and AltLang are plain strings, not Nullable, so an empty text is ordered ordinally like
  // any other text rather than treated as absent.
  if (int32_t r = Ordinal(Lang, o.Lang)) return r;
  if (int32_t r = Ordinal(AltLang, o.AltLang)) return r;
  if (int32_t r = ComparePresentFirst(Size, o.Size)) return r;
  if (int32_t r = ComparePresentFirst(Bold, o.Bold)) return r;
  if (int32_t r = ComparePresentFirst(Italic, o.Italic)) return r;
  if (int32_t r = ComparePresentFirst(Underline, o.Underline)) return r;
  if (int32_t r = ComparePresentFirst(Strike, o.Strike)) return r;
  if (int32_t r = ComparePresentFirst(Kern, o.Kern)) return r;
  if (int32_t r = ComparePresentFirst(Capitalization, o.Capitalization)) return r;
  if (int32_t r = ComparePresentFirst(Spacing, o.Spacing, CompareCoordinates)) return r;
  if (int32_t r = ComparePresentFirst(NormalizeHeight, o.NormalizeHeight)) return r;
  // Baseline is a double, so it goes through CompareDouble rather than Order.
  if (int32_t r = ComparePresentFirst(Baseline, o.Baseline, CompareDouble)) return r;
  if (int32_t r = ComparePresentFirst(NoProof, o.NoProof)) return r;
  // The plain bool and int fields carry no presence flag and compare by value alone.
  if (int32_t r = Order(Dirty, o.Dirty)) return r;
  if (int32_t r = Order(SpellingError, o.SpellingError)) return r;
  if (int32_t r = Order(SmartTagClean, o.SmartTagClean)) return r;
  if (int32_t r = Order(SmartTagId, o.SmartTagId)) return r;
  // IsEmpty rests on this whole chain: attributes are empty only when every field, down to
  // Bookmark, compares equal to a default-constructed instance.
  return Ordinal(Bookmark, o.Bookmark);
}

// ---- TDrawingTextProperties ----

TDrawingTextProperties TDrawingTextProperties::Create(TFillStyleRef fill, TLineStyleRef line,
                                                      TEffectPropertiesRef effects, Nullable<TDrawingColor> highlight,
                                                      TDrawingUnderline underline, Nullable<TThemeTextFont> latin,
                                                      Nullable<TThemeTextFont> eastAsian,
                                                      Nullable<TThemeTextFont> complexScript,
                                                      Nullable<TThemeTextFont> symbol,
                                                      TDrawingHyperlink hyperlinkClick,
                                                      TDrawingHyperlink hyperlinkMouseOver, bool rightToLeft,
                                                      TDrawingTextAttributes attributes) {
  // Moving the shared_ptr arguments makes p share the caller's fill, line and effects objects
  // rather than copy them.
  TDrawingTextProperties p;
  p.Fill = std::move(fill);
  p.Line = std::move(line);
  p.Effects = std::move(effects);
  p.Highlight = highlight;
  p.Underline = std::move(underline);
  p.Latin = latin;
  p.EastAsian = eastAsian;
  p.ComplexScript = complexScript;
  p.Symbol = symbol;
  p.HyperlinkClick = std::move(hyperlinkClick);
  p.HyperlinkMouseOver = std::move(hyperlinkMouseOver);
  p.RightToLeft = rightToLeft;
  p.Attributes = std::move(attributes);
  return p;
}

// Null style pointers count as no style. RightToLeft must be false and the attributes must compare
// equal to their empty value.
bool TDrawingTextProperties::IsEmpty() const {
  return !Fill && !Line && !Effects && Highlight.IsNull() && Underline.IsEmpty() && Latin.IsNull() &&
         EastAsian.IsNull() && ComplexScript.IsNull() && Symbol.IsNull() && HyperlinkClick.IsEmpty() &&
         HyperlinkMouseOver.IsEmpty() && !RightToLeft && Attributes.IsEmpty();
}

bool TDrawingTextProperties::SameAs(const TDrawingTextProperties& o) const {
  // The three style references go through ObjEqualsIntf rather than pointer comparison. Attributes
  // == o.Attributes resolves to TDrawingTextAttributes::Equals, that is, CompareTo returning 0.
  return ObjEqualsIntf(Fill, o.Fill) && ObjEqualsIntf(Line, o.Line) && ObjEqualsIntf(Effects, o.Effects) &&
         Highlight == o.Highlight && Underline == o.Underline && Latin == o.Latin && EastAsian == o.EastAsian &&
         ComplexScript == o.ComplexScript && Symbol == o.Symbol && HyperlinkClick == o.HyperlinkClick &&
         HyperlinkMouseOver == o.HyperlinkMouseOver && RightToLeft == o.RightToLeft && Attributes == o.Attributes;
}

// ---- TDrawingParagraphProperties ----

TDrawingParagraphProperties TDrawingParagraphProperties::Create(
    int32_t marL, int32_t marR, int32_t lvl, TDrawingCoordinate indent, Nullable<TDrawingAlignment> alignment,
    TDrawingCoordinate defaultTabSize, Nullable<bool> rightToLeft, bool eastAsianLineBreak,
    TDrawingFontAlign fontAlignment, bool latinLineBreak, bool hangingPunctuation,
    TDrawingTextProperties defaultRunProperties) {
  // Every field is overwritten here, so none of the in-class defaults survive into the result.
  TDrawingParagraphProperties p;
  p.MarL = marL;
  p.MarR = marR;
  p.Lvl = lvl;
  p.Indent = indent;
  p.Alignment = alignment;
  p.DefaultTabSize = defaultTabSize;
  p.RightToLeft = rightToLeft;
  p.EastAsianLineBreak = eastAsianLineBreak;
  p.FontAlignment = fontAlignment;
  p.LatinLineBreak = latinLineBreak;
  p.HangingPunctuation = hangingPunctuation;
  p.DefaultRunProperties = std::move(defaultRunProperties);
  return p;
}

int32_t TDrawingParagraphProperties::CompareTo(const TDrawingParagraphProperties& o) const {
  if (int32_t r = Order(MarL, o.MarL)) return r;
  if (int32_t r = Order(MarR, o.MarR)) return r;
  if (int32_t r = Order(Lvl, o.Lvl)) return r;
  // Coordinates use their own CompareTo. DefaultRunProperties stays out of the chain, so run
  // formatting never changes paragraph order.
  if (int32_t r = Indent.CompareTo(o.Indent)) return r;
  if (int32_t r = ComparePresentFirst(Alignment, o.Alignment)) return r;
  if (int32_t r = DefaultTabSize.CompareTo(o.DefaultTabSize)) return r;
  if (int32_t r = ComparePresentFirst(RightToLeft, o.RightToLeft)) return r;
  if (int32_t r = Order(EastAsianLineBreak, o.EastAsianLineBreak)) return r;
  // FontAlignment is a plain int32_t, so its numbers are ordered directly; for example, 1 sorts
  // before 3.
  if (int32_t r = Order(FontAlignment, o.FontAlignment)) return r;
  if (int32_t r = Order(LatinLineBreak, o.LatinLineBreak)) return r;
  return Order(HangingPunctuation, o.HangingPunctuation);
}

// ---- TDrawingTextRun ----

int32_t TDrawingTextRun::CompareTo(const TDrawingTextRun& o) const {
  // An empty text sorts before any non-empty one and equals another empty one. A non-empty text
  // falls through to StrCompare even when the other text is empty.
  if (Text.empty()) return o.Text.empty() ? 0 : -1;
  return Sign(StrCompare(Text, o.Text, 2));
}

// ---- TDrawingTextParagraph ----

TDrawingTextParagraph TDrawingTextParagraph::Create(const TDrawingTextRuns* runs,
                                                    const TDrawingParagraphProperties& properties,
                                                    const TDrawingTextProperties& endParagraphProperties,
                                                    const plat::UString& extraXml) {
  // A null runs pointer yields a paragraph with no runs. Otherwise the vector is copied into the
  // new paragraph.
  return TDrawingTextParagraph(runs ? *runs : TDrawingTextRuns(), properties, endParagraphProperties, extraXml);
}

TDrawingTextParagraph TDrawingTextParagraph::CreateFromText(const plat::UString& text,
                                                            const TDrawingParagraphProperties& properties,
                                                            const TDrawingTextProperties& endParagraphProperties) {
  // The single run carries empty character properties, so the text has no run-level formatting of
  // its own.
  return TDrawingTextParagraph({TDrawingTextRun::Create(text, TDrawingTextProperties::Empty())}, properties,
                               endParagraphProperties);
}

const TDrawingTextRun& TDrawingTextParagraph::GetRun(int32_t index) const {
  // Both bounds are checked on the signed index before the size_t cast, so a negative index raises
  // ERangeError instead of wrapping to a huge offset.
  if (index < 0 || index >= RunCount()) throw plat::ERangeError(std::string_view("Index out of bounds"));
  return runs_[static_cast<size_t>(index)];
}

void TDrawingTextParagraph::AddRun(TDrawingTextRun run) {
  runs_.push_back(std::move(run));
  // Clearing the cache makes the next GetText call rebuild the joined text, now including the new
  // run.
  plainText_.clear();
}

const plat::UString& TDrawingTextParagraph::GetText() const {
  // The cache is rebuilt whenever it is empty, for example runs "Ab", "\n", "c" give "Ab\nc". A
  // paragraph whose runs are all empty is therefore rejoined on every call and still returns an
  // empty string.
  if (plainText_.empty())
    for (const TDrawingTextRun& r : runs_) plainText_ += r.Text;
  return plainText_;
}

int32_t TDrawingTextParagraph::CompareTo(const TDrawingTextParagraph& o) const {
  // Presence of ExtraXml is checked first, and a paragraph carrying it sorts after one without it.
  const bool extra = !ExtraXml.empty(), otherExtra = !o.ExtraXml.empty();
  if (extra != otherExtra) return extra ? 1 : -1;
  // When both paragraphs carry extra XML, only the joined run texts are compared. Run count and
  // properties are then ignored.
  if (extra) return Sign(StrCompare(GetText(), o.GetText(), 2));
  // Fewer runs sort first. Equal counts also guarantee that o.runs_[i] exists in the loop below.
  if (int32_t r = Order(RunCount(), o.RunCount())) return r;
  for (size_t i = 0; i < runs_.size(); ++i)
    if (int32_t r = runs_[i].CompareTo(o.runs_[i])) return r;
  // Paragraphs with equal runs are ordered by their paragraph properties. EndParagraphProperties
  // never take part.
  return Properties.CompareTo(o.Properties);
}

}  // namespace dzv
