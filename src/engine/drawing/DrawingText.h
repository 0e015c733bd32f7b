#pragma once
// The DrawingML text model of shapes, comments, text boxes and chart
// elements: paragraphs of runs, each run with character properties, each
// paragraph with paragraph properties. All plain values, copied on
// assignment.
//
// Ordering looks at texts and paragraph layout only: run and text properties
// take no part in the order (and so in the equality) of runs, paragraphs and
// drawing texts.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "engine/drawing/DrawingMeasures.h"
#include "engine/drawing/ThemeTextFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

// "algn": "l", "ctr", "r", "just", "justLow", "dist", "thaiDist".
enum class TDrawingAlignment : int32_t {
  Left = 0, Center = 1, Right = 2, Justified = 3, JustLow = 4, Distributed = 5, ThaiDist = 6
};

// Underline styles as DrawingML numbers them: 0 "none", 1 "words", 2 "sng",
// 3 "dbl", 4 "heavy", 5 "dotted", 6 "dottedHeavy", 7 "dash", 8 "dashHeavy",
// 9 "dashLong", 10 "dashLongHeavy", 11 "dotDash", 12 "dotDashHeavy",
// 13 "dotDotDash", 14 "dotDotDashHeavy", 15 "wavy", 16 "wavyHeavy",
// 17 "wavyDbl".
using TDrawingUnderlineStyle = int32_t;
// 0 "noStrike", 1 "sngStrike", 2 "dblStrike".
using TDrawingTextStrike = int32_t;
// 0 "none", 1 "small", 2 "all".
using TDrawingTextCapitalization = int32_t;
// "fontAlgn": 0 "auto", 1 "t", 2 "ctr", 3 "base", 4 "b".
using TDrawingFontAlign = int32_t;

// The two kept halves of a run's underline: the XML of its line element
// ("uLn" or "uLnTx") and of its fill element ("uFill" or "uFillTx"), written
// back as they stand; both empty when the run has none.
struct TDrawingUnderline {
  plat::UString LineXml;
  plat::UString FillXml;

  static TDrawingUnderline Create(plat::UString lineXml, plat::UString fillXml) {
    return TDrawingUnderline{std::move(lineXml), std::move(fillXml)};
  }
  bool IsEmpty() const { return LineXml.empty() && FillXml.empty(); }
  bool HasValue() const { return !IsEmpty(); }
  void Clear() { *this = TDrawingUnderline(); }
  friend auto operator<=>(const TDrawingUnderline&, const TDrawingUnderline&) = default;
};

// The attributes of a run's "rPr"; the empty attributes are the defaults of
// attributes a file leaves out.
struct TDrawingTextAttributes {
  Nullable<bool> Kumimoji;                               // "kumimoji"
  plat::UString Lang;                                    // "lang"
  plat::UString AltLang;                                 // "altLang"
  Nullable<int32_t> Size;                                // "sz", hundredths of a point
  Nullable<bool> Bold;                                   // "b"
  Nullable<bool> Italic;                                 // "i"
  Nullable<TDrawingUnderlineStyle> Underline;            // "u"
  Nullable<TDrawingTextStrike> Strike;                   // "strike"
  Nullable<int32_t> Kern;                                // "kern"
  Nullable<TDrawingTextCapitalization> Capitalization;  // "cap"
  Nullable<TDrawingCoordinate> Spacing;                  // "spc"
  Nullable<bool> NormalizeHeight;                        // "normalizeH"
  Nullable<double> Baseline;                             // "baseline", a fraction of the font size
  Nullable<bool> NoProof;                                // "noProof"
  bool Dirty = false;                                    // "dirty"
  bool SpellingError = false;                            // "err"
  bool SmartTagClean = false;                            // "smtClean"
  int32_t SmartTagId = 0;                                // "smtId"
  plat::UString Bookmark;                                // "bmk"

  static TDrawingTextAttributes Create(Nullable<bool> kumimoji, plat::UString lang, plat::UString altLang,
                                       Nullable<int32_t> size, Nullable<bool> bold, Nullable<bool> italic,
                                       Nullable<TDrawingUnderlineStyle> underline, Nullable<TDrawingTextStrike> strike,
                                       Nullable<int32_t> kern, Nullable<TDrawingTextCapitalization> capitalization,
                                       Nullable<TDrawingCoordinate> spacing, Nullable<bool> normalizeHeight,
                                       Nullable<double> baseline, Nullable<bool> noProof, bool dirty,
                                       bool spellingError, bool smartTagClean, int32_t smartTagId,
                                       plat::UString bookmark);
  static TDrawingTextAttributes Empty() { return {}; }
  bool IsEmpty() const { return CompareTo(Empty()) == 0; }
  // Field by field in declaration order: a present value before an absent
  // one, then the values; texts ordinal.
  int32_t CompareTo(const TDrawingTextAttributes& o) const;
  bool Equals(const TDrawingTextAttributes& o) const { return CompareTo(o) == 0; }
  friend bool operator==(const TDrawingTextAttributes& a, const TDrawingTextAttributes& b) { return a.Equals(b); }
};

class IFillStyle;
class ILineStyle;
class IEffectProperties;
using TFillStyleRef = std::shared_ptr<IFillStyle>;
using TLineStyleRef = std::shared_ptr<ILineStyle>;
using TEffectPropertiesRef = std::shared_ptr<IEffectProperties>;

// Character properties of a run ("rPr", "defRPr", "endParaRPr").
struct TDrawingTextProperties {
  TFillStyleRef Fill;             // may be absent
  TLineStyleRef Line;             // "ln", the text outline; may be absent
  TEffectPropertiesRef Effects;   // may be absent
  Nullable<TDrawingColor> Highlight;
  TDrawingUnderline Underline;
  Nullable<TThemeTextFont> Latin, EastAsian, ComplexScript, Symbol;
  TDrawingHyperlink HyperlinkClick, HyperlinkMouseOver;
  bool RightToLeft = false;
  TDrawingTextAttributes Attributes;

  static TDrawingTextProperties Create(TFillStyleRef fill, TLineStyleRef line, TEffectPropertiesRef effects,
                                       Nullable<TDrawingColor> highlight, TDrawingUnderline underline,
                                       Nullable<TThemeTextFont> latin, Nullable<TThemeTextFont> eastAsian,
                                       Nullable<TThemeTextFont> complexScript, Nullable<TThemeTextFont> symbol,
                                       TDrawingHyperlink hyperlinkClick, TDrawingHyperlink hyperlinkMouseOver,
                                       bool rightToLeft, TDrawingTextAttributes attributes);
  static TDrawingTextProperties Empty() { return {}; }
  bool IsEmpty() const;
  // Always 0: text properties do not order runs or paragraphs.
  int32_t CompareTo(const TDrawingTextProperties& /*o*/) const { return 0; }
  // Field by field (styles by their contents); for callers that need to
  // know whether two property sets say the same, such as writers.
  bool SameAs(const TDrawingTextProperties& o) const;
};

// A paragraph's "pPr".
struct TDrawingParagraphProperties {
  int32_t MarL = 347663;  // "marL", EMU
  int32_t MarR = 0;       // "marR", EMU
  int32_t Lvl = 0;        // "lvl"
  TDrawingCoordinate Indent = TDrawingCoordinate::FromEmu(-342900);  // "indent"
  Nullable<TDrawingAlignment> Alignment;                             // "algn"
  TDrawingCoordinate DefaultTabSize;                                 // "defTabSz"
  Nullable<bool> RightToLeft = false;                                // "rtl"
  bool EastAsianLineBreak = true;                                    // "eaLnBrk"
  TDrawingFontAlign FontAlignment = 3;                               // "fontAlgn"
  bool LatinLineBreak = true;                                        // "latinLnBrk"
  bool HangingPunctuation = false;                                   // "hangingPunct"
  TDrawingTextProperties DefaultRunProperties;                       // "defRPr"

  static TDrawingParagraphProperties Create(int32_t marL, int32_t marR, int32_t lvl, TDrawingCoordinate indent,
                                            Nullable<TDrawingAlignment> alignment, TDrawingCoordinate defaultTabSize,
                                            Nullable<bool> rightToLeft, bool eastAsianLineBreak,
                                            TDrawingFontAlign fontAlignment, bool latinLineBreak,
                                            bool hangingPunctuation, TDrawingTextProperties defaultRunProperties);
  // The defaults of readers and writers: margins 347663 and 0, level 0,
  // indent -342900 EMU, no alignment, tab size 0, right-to-left present and
  // false, both line breaks on, font alignment "base", no hanging
  // punctuation, empty run properties.
  static TDrawingParagraphProperties Default() { return {}; }
  // The defaults with an alignment.
  static TDrawingParagraphProperties Aligned(TDrawingAlignment alignment) {
    TDrawingParagraphProperties p;
    p.Alignment = alignment;
    return p;
  }
  static TDrawingParagraphProperties WithDefaultRunProperties(const TDrawingParagraphProperties& properties,
                                                              const TDrawingTextProperties& runProperties) {
    TDrawingParagraphProperties p = properties;
    p.DefaultRunProperties = runProperties;
    return p;
  }
  // Every field but the default run properties, in declaration order; an
  // optional present value before an absent one.
  int32_t CompareTo(const TDrawingParagraphProperties& o) const;
};

struct TDrawingTextRun {
  plat::UString Text;  // one line feed alone: a line break ("br")
  TDrawingTextProperties Properties;

  static TDrawingTextRun Create(plat::UString text, TDrawingTextProperties properties) {
    return TDrawingTextRun{std::move(text), std::move(properties)};
  }
  void Clear() { *this = TDrawingTextRun(); }
  bool IsLineBreak() const { return Text == u"\n"; }
  // The texts (culture-aware, case-sensitive); an empty text first.
  // Properties do not count.
  int32_t CompareTo(const TDrawingTextRun& o) const;
};

using TDrawingTextRuns = std::vector<TDrawingTextRun>;

class TDrawingTextParagraph {
 public:
  TDrawingTextParagraph() = default;
  TDrawingTextParagraph(TDrawingTextRuns runs, TDrawingParagraphProperties properties,
                        TDrawingTextProperties endParagraphProperties, plat::UString extraXml = {})
      : Properties(std::move(properties)), EndParagraphProperties(std::move(endParagraphProperties)),
        ExtraXml(std::move(extraXml)), runs_(std::move(runs)) {}
  // A copy of the runs (none for an absent array).
  static TDrawingTextParagraph Create(const TDrawingTextRuns* runs, const TDrawingParagraphProperties& properties,
                                      const TDrawingTextProperties& endParagraphProperties,
                                      const plat::UString& extraXml = {});
  // One run of the text with empty properties.
  static TDrawingTextParagraph CreateFromText(const plat::UString& text, const TDrawingParagraphProperties& properties,
                                              const TDrawingTextProperties& endParagraphProperties = {});

  TDrawingParagraphProperties Properties;
  TDrawingTextProperties EndParagraphProperties;  // "endParaRPr"
  // Paragraph content the model does not hold, as read; a writer can emit
  // it in place of the runs. Empty when none.
  plat::UString ExtraXml;

  int32_t RunCount() const { return static_cast<int32_t>(runs_.size()); }
  // Raises ERangeError outside the runs.
  const TDrawingTextRun& GetRun(int32_t index) const;
  TDrawingTextRuns GetRuns() const { return runs_; }
  const TDrawingTextRuns& Runs() const { return runs_; }
  void AddRun(TDrawingTextRun run);
  // The run texts joined, kept after the first call that finds text.
  const plat::UString& GetText() const;
  // With extra XML on one side, that side last; on both, the texts alone;
  // else run count, runs, then paragraph properties. End-of-paragraph
  // properties do not count.
  int32_t CompareTo(const TDrawingTextParagraph& o) const;
  void Clear() { *this = TDrawingTextParagraph(); }

 private:
  TDrawingTextRuns runs_;
  mutable plat::UString plainText_;  // empty until asked for
};

}  // namespace dzv
