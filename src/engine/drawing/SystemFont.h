#pragma once
// A font of the machine's fonts or of font bytes (FreeType, no Qt), measured
// from its own tables: line spacing from hhea, advances from hmtx.

#include <memory>
#include <vector>

#include "engine/core/UIFont.h"

namespace plat {
class TFontFace;
}

namespace dzv {

class TSystemUIFont : public TUIFont {
 public:
  // A font without a face measures nothing (width, height and gaps 0).
  TSystemUIFont(plat::UString family, TUIFontStyle style, double size, std::unique_ptr<plat::TFontFace> face);
  ~TSystemUIFont() override;

  plat::UString GetName() const override { return family_; }
  double GetSizeInPoints() const override { return size_; }
  TUIFontStyle GetStyle() const override { return style_; }
  double GetHeight(double dpi) const override;
  double MeasureString(plat::UStringView text, const TUIMeasureOptions& options = {}) const override;
  double GetLineGap() const override;
  double GetDescent() const override;
  plat::TBytes GetFontData() const override;

 private:
  plat::UString family_;
  TUIFontStyle style_;
  double size_;
  std::unique_ptr<plat::TFontFace> face_;
  // Font units, from the head and hhea tables.
  int unitsPerEm_ = 0, ascent_ = 0, descent_ = 0, lineGap_ = 0;
  std::vector<uint16_t> advances_;  // by glyph, numberOfHMetrics long
};

}  // namespace dzv
