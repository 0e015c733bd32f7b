#pragma once
// Text measuring behind one interface, so layout and hit testing run the same
// on real fonts (Qt, offscreen included) and on a deterministic stand-in.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/rtl/UString.h"

namespace plat {

class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  // Extent of `text` laid out on one line without wrapping: the advance
  // width and the line height of the fonts that draw it (fall-back fonts
  // included). Empty text is 0 wide and one line high.
  virtual TSizeF TextExtent(const TFont& font, UStringView text) = 0;
};

// Every UTF-16 unit advances `Advance` pixels; every line is
// Size * `LineHeightRatio` high. Keeps a log of the texts it measured.
class TFixedTextMeasurer : public ITextMeasurer {
 public:
  explicit TFixedTextMeasurer(float advance = 10, float lineHeightRatio = 1.5f)
      : Advance(advance), LineHeightRatio(lineHeightRatio) {}
  TSizeF TextExtent(const TFont& font, UStringView text) override;
  size_t TimesMeasured(UStringView text) const;

  float Advance;
  float LineHeightRatio;
  std::vector<UString> Measured;
};

// Measures with Qt's font engine at 96 DPI. "Wingdings" text is measured as
// its Unicode stand-ins (SymbolStandInText); CJK falls back to the family
// kCjkFallbackFamily. Results are memoised per font and text, so measuring
// the same word again costs one lookup. Needs a QGuiApplication, which it
// creates (offscreen when no platform is chosen) when none exists.
class TQtTextMeasurer : public ITextMeasurer {
 public:
  TQtTextMeasurer();
  ~TQtTextMeasurer() override;
  TSizeF TextExtent(const TFont& font, UStringView text) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The measurer that canvases use when none is given: one TQtTextMeasurer.
ITextMeasurer& DefaultTextMeasurer();

// Creates the process's QGuiApplication when there is none yet (fonts and
// painting need one). Uses the offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
void EnsureGuiApplication();

}  // namespace plat
