#pragma once
// Glyphs of a run of text by the font's own layout rules (HarfBuzz): joining
// forms, ligatures and mark order of complex scripts.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

struct hb_font_t;

namespace plat {

struct TShapedGlyph {
  uint32_t Glyph = 0;
  size_t Cluster = 0;   // code unit of the run where the glyph's characters start
  int32_t Advance = 0;  // the glyph's own advance width, font units
};

class TTextShaper {
 public:
  // The font file must outlive the shaper; faceIndex picks the face of a collection.
  TTextShaper(const TBytes& fontFile, unsigned faceIndex);
  ~TTextShaper();
  TTextShaper(const TTextShaper&) = delete;
  TTextShaper& operator=(const TTextShaper&) = delete;

  unsigned UnitsPerEm() const { return unitsPerEm_; }
  // The glyphs of a run of one direction, in visual order (for a
  // right-to-left run the last character's glyph comes first).
  std::vector<TShapedGlyph> Shape(UStringView run, bool rightToLeft) const;

 private:
  hb_font_t* font_ = nullptr;
  unsigned unitsPerEm_ = 0;
};

}  // namespace plat
