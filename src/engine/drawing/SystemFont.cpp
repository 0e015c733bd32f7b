/*
 * Measures a font from its own OpenType tables. The constructor reads units per em, ascent,
 * descent and line gap from head and hhea, and the advance widths from hmtx, once. Each getter
 * scales those font units by size / unitsPerEm. Without a face, or with tables that are too short,
 * every metric stays 0 and the getters return 0.
 */
#include "engine/drawing/SystemFont.h"

#include <algorithm>

#include "platform/fonts/SystemFonts.h"

namespace dzv {
namespace {

// Reads a big-endian 16-bit value, the byte order of OpenType tables; callers keep at + 1 inside
// b.
uint16_t U16BE(const plat::TBytes& b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

}  // namespace

TSystemUIFont::TSystemUIFont(plat::UString family, TUIFontStyle style, double size,
                             std::unique_ptr<plat::TFontFace> face)
    : family_(std::move(family)), style_(style), size_(size), face_(std::move(face)) {
  if (!face_) return;
  const plat::TBytes head = face_->Table("head");
  const plat::TBytes hhea = face_->Table("hhea");
  const plat::TBytes hmtx = face_->Table("hmtx");
  if (head.size() < 54 || hhea.size() < 36) return;
  unitsPerEm_ = U16BE(head, 18);
  ascent_ = static_cast<int16_t>(U16BE(hhea, 4));
  // Kept positive so heights can add it: an hhea descender of -434 becomes 434.
  descent_ = -static_cast<int16_t>(U16BE(hhea, 6));
  lineGap_ = static_cast<int16_t>(U16BE(hhea, 8));
  // Glyphs past the last long metric take its advance, as the table defines.
  const size_t count = std::min<size_t>(U16BE(hhea, 34), hmtx.size() / 4);
  advances_.reserve(count);
  for (size_t i = 0; i < count; ++i) advances_.push_back(U16BE(hmtx, 4 * i));
}

TSystemUIFont::~TSystemUIFont() = default;

double TSystemUIFont::GetHeight(double dpi) const {
  if (unitsPerEm_ <= 0) return 0;
  // In pixels: 1854 + 434 + 67 = 2355 units over 2048 per em, at 10 pt and 96 dpi, give 2355 /
  // 2048 * 10 * 96 / 72, about 15.3.
  return static_cast<double>(ascent_ + descent_ + lineGap_) / unitsPerEm_ * size_ * dpi / 72.0;
}

double TSystemUIFont::GetLineGap() const { return unitsPerEm_ > 0 ? size_ * lineGap_ / unitsPerEm_ : 0; }

double TSystemUIFont::GetDescent() const { return unitsPerEm_ > 0 ? size_ * descent_ / unitsPerEm_ : 0; }

double TSystemUIFont::MeasureString(plat::UStringView text, const TUIMeasureOptions& options) const {
  if (unitsPerEm_ <= 0 || advances_.empty()) return 0;
  int64_t units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a UTF-16 surrogate pair into one code point, so D83D DE00 gives 0x1F600; a lone
    // surrogate is looked up as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    const uint32_t glyph = face_->GlyphIndex(c);
    // A glyph index past the table takes the last advance. The earlier empty check also means
    // face_ is set here.
    units += glyph < advances_.size() ? advances_[glyph] : advances_.back();
  }
  return static_cast<double>(units) / unitsPerEm_ * size_ * options.Dpi / 72.0;
}

plat::TBytes TSystemUIFont::GetFontData() const { return face_ ? face_->FileBytes() : plat::TBytes{}; }

}  // namespace dzv
