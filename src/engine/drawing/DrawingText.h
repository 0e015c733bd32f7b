#pragma once
// The DrawingML text model of shapes, comments and text boxes: paragraphs of
// runs, each with character properties.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/drawing/ThemeTextFont.h"
#include "platform/rtl/UString.h"

namespace dzv {

enum class TDrawingAlignment : int32_t {
  Left = 0, Center = 1, Right = 2, Justified = 3, JustLow = 4, Distributed = 5, ThaiDist = 6
};

// Underline styles as DrawingML numbers them (none 0, words 1, single 2,
// double 3, the rest decorated single lines).
using TDrawingUnderlineStyle = int32_t;
// Strike: none 0, single 1, double 2.
using TDrawingTextStrike = int32_t;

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

struct TDrawingTextAttributes {
  std::optional<int32_t> Size;  // hundredths of a point
  std::optional<bool> Bold, Italic;
  std::optional<TDrawingUnderlineStyle> Underline;
  std::optional<TDrawingTextStrike> Strike;
  std::optional<int32_t> Capitalization;
  std::optional<int32_t> Spacing;
  std::optional<double> Baseline;  // a fraction of the font size
  std::optional<int32_t> Kerning;

  static TDrawingTextAttributes Create() { return {}; }
  static TDrawingTextAttributes Empty() { return {}; }
  bool IsEmpty() const { return *this == TDrawingTextAttributes(); }
  friend auto operator<=>(const TDrawingTextAttributes&, const TDrawingTextAttributes&) = default;
};

class IFillStyle;
using TFillStyleRef = std::shared_ptr<IFillStyle>;

// Character properties of a run (or the defaults of a paragraph).
struct TDrawingTextProperties {
  TFillStyleRef Fill;
  std::optional<TDrawingColor> Highlight;
  std::optional<TThemeTextFont> Latin, EastAsian, ComplexScript, Symbol;
  TDrawingTextAttributes Attributes;

  static TDrawingTextProperties Create() { return {}; }
  static TDrawingTextProperties Empty() { return {}; }
  bool IsEmpty() const;
  int32_t CompareTo(const TDrawingTextProperties& o) const;
  friend bool operator==(const TDrawingTextProperties& a, const TDrawingTextProperties& b) {
    return a.CompareTo(b) == 0;
  }
};

struct TDrawingParagraphProperties {
  TDrawingAlignment Alignment = TDrawingAlignment::Left;
  // Defaults of the paragraph's runs.
  TDrawingTextProperties RunProperties;

  static TDrawingParagraphProperties Defaults(TDrawingAlignment alignment) {
    TDrawingParagraphProperties p;
    p.Alignment = alignment;
    return p;
  }
  int32_t CompareTo(const TDrawingParagraphProperties& o) const;
};

struct TDrawingTextRun {
  plat::UString Text;
  TDrawingTextProperties Properties;
  static TDrawingTextRun Create(plat::UString text, TDrawingTextProperties properties) {
    return TDrawingTextRun{std::move(text), std::move(properties)};
  }
};

class TDrawingTextParagraph {
 public:
  TDrawingTextParagraph() = default;
  TDrawingTextParagraph(std::vector<TDrawingTextRun> runs, TDrawingParagraphProperties properties,
                        TDrawingTextProperties endProperties)
      : Runs(std::move(runs)), Properties(std::move(properties)), EndProperties(std::move(endProperties)) {}
  // One run of the text with empty properties (none for an empty text).
  static TDrawingTextParagraph CreateFromText(const plat::UString& text, const TDrawingParagraphProperties& props);

  std::vector<TDrawingTextRun> Runs;
  TDrawingParagraphProperties Properties;
  TDrawingTextProperties EndProperties;  // the end-of-paragraph run properties

  int32_t RunCount() const { return static_cast<int32_t>(Runs.size()); }
  // Raises ERangeError outside the runs.
  const TDrawingTextRun& GetRun(int32_t index) const;
  plat::UString GetText() const;
  // Runs (count, then texts and properties), then the paragraph and end
  // properties.
  int32_t CompareTo(const TDrawingTextParagraph& o) const;
};

}  // namespace dzv
