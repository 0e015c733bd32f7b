#pragma once
// The DrawingML text model of shapes, comments and text boxes: paragraphs of
// runs, each with character properties, and the theme fonts they may name.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/DrawingColor.h"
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

// A typeface of a run; "+mn-lt", "+mj-ea" and the like name a theme font.
struct TThemeTextFont {
  plat::UString Typeface;
  plat::UString Panose;
  uint8_t PitchFamily = 0;
  uint8_t CharSet = 1;

  static TThemeTextFont Create(plat::UString typeface, plat::UString panose, uint8_t pitchFamily, uint8_t charSet) {
    return TThemeTextFont{std::move(typeface), std::move(panose), pitchFamily, charSet};
  }
  friend auto operator<=>(const TThemeTextFont&, const TThemeTextFont&) = default;
};

enum class TThemeFontScheme : int32_t { None = 0, Minor = 1, Major = 2 };
// Minor for "+mn-..", major for "+mj-..", else none.
TThemeFontScheme ThemeFontSchemeOf(plat::UStringView typeface);

// What theme font references are resolved with: the theme's font scheme.
class IThemeFonts {
 public:
  virtual ~IThemeFonts() = default;
  // lang: 'l' latin, 'e' East Asian, 'c' complex script.
  virtual plat::UString GetThemeFontName(TThemeFontScheme scheme, char lang) = 0;
};
// A typeface with theme references replaced by the theme's font names; the
// default Office theme's (Cambria, Calibri) when there is no theme.
plat::UString ResolveThemeFontName(plat::UStringView typeface, IThemeFonts* theme);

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
