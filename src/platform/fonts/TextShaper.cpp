/*
 * Shapes text with HarfBuzz over font bytes that the caller keeps alive. The constructor builds
 * one hb font and keeps it until destruction, and each Shape call uses a fresh buffer.
 */
#include "platform/fonts/TextShaper.h"

#include <hb.h>

namespace plat {

// The blob reads fontFile in place. The font keeps the face alive, so the local references are
// dropped.
TTextShaper::TTextShaper(const TBytes& fontFile, unsigned faceIndex) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(fontFile.data()),
                                   static_cast<unsigned>(fontFile.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, faceIndex);
  hb_blob_destroy(blob);
  unitsPerEm_ = hb_face_get_upem(face);
  font_ = hb_font_create(face);
  hb_face_destroy(face);
}

TTextShaper::~TTextShaper() { hb_font_destroy(font_); }

std::vector<TShapedGlyph> TTextShaper::Shape(UStringView run, bool rightToLeft) const {
  std::vector<TShapedGlyph> glyphs;
  if (run.empty()) return glyphs;
  hb_buffer_t* buffer = hb_buffer_create();
  // The whole run is both context and item, so clusters count from its start.
  hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(run.data()), static_cast<int>(run.size()), 0,
                      static_cast<int>(run.size()));
  hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  // Script and language are guessed from the text, while the direction is set by the caller.
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font_, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    glyphs.push_back({info[i].codepoint, info[i].cluster, hb_font_get_glyph_h_advance(font_, info[i].codepoint)});
  hb_buffer_destroy(buffer);
  return glyphs;
}

}  // namespace plat
