/*
 * Provides a graphics factory over installed fonts. A requested name goes through FamilyFor to an
 * installed family, and OpenFace opens the face for the bold and italic bits. SystemUIFont
 * measures text from that face's metrics and from an AdvanceTable built once in its constructor.
 * CreateFont raises when no face opens. CreatePlainFont still returns a font, which then measures
 * 0 and reports the requested name as its family.
 */
#include "engine/drawing/SystemFontFactory.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/UIFont.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// Advance widths by glyph from the font's hhea and hmtx tables; glyphs past
// the last long metric take its advance, as the tables define.
class AdvanceTable {
 public:
  explicit AdvanceTable(const plat::TFontFace& face) {
    const plat::TBytes hhea = face.Table("hhea");
    const plat::TBytes hmtx = face.Table("hmtx");
    if (hhea.size() < 36) return;
    // This is numberOfHMetrics, big-endian at bytes 34 and 35 of hhea. It is capped by the hmtx
    // length so a short table is never read past its end.
    size_t count = static_cast<size_t>(hhea[34]) << 8 | hhea[35];
    count = std::min(count, hmtx.size() / 4);
    advances_.reserve(count);
    for (size_t i = 0; i < count; ++i)
      advances_.push_back(static_cast<uint16_t>(hmtx[4 * i] << 8 | hmtx[4 * i + 1]));
  }
  int Advance(uint32_t glyph) const {
    // An empty table gives 0 for every glyph.
    if (advances_.empty()) return 0;
    return glyph < advances_.size() ? advances_[glyph] : advances_.back();
  }

 private:
  std::vector<uint16_t> advances_;
};

class SystemUIFont : public TUIFont {
 public:
  SystemUIFont(plat::UString name, uint8_t style, double size, plat::UString family,
               std::unique_ptr<plat::TFontFace> face)
      : TUIFont(std::move(name), style, size), family_(std::move(family)), face_(std::move(face)) {
    if (!face_) return;
    // Built only when there is a face. The face_ guards in the measuring methods keep a null
    // advances_ from being read.
    advances_ = std::make_unique<AdvanceTable>(*face_);
    metrics_ = face_->Metrics();
  }

  plat::UString GetFamilyName() const override { return family_; }

  double GetLineHeight(int32_t dpi) const override {
    if (!face_ || metrics_.UnitsPerEm <= 0) return 0;
    // Ascent minus Descent in font units, scaled to pixels; the line gap is not included.
    return static_cast<double>(metrics_.Ascent - metrics_.Descent) / metrics_.UnitsPerEm * GetSizeInPoints() *
           dpi / 72.0;
  }

  double GetTextWidth(plat::UStringView text, double dpi) const override {
    if (!face_ || metrics_.UnitsPerEm <= 0) return 0;
    int64_t units = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      units += advances_->Advance(face_->GlyphIndex(c));
    }
    return static_cast<double>(units) / metrics_.UnitsPerEm * GetSizeInPoints() * dpi / 72.0;
  }

 private:
  plat::UString family_;
  std::unique_ptr<plat::TFontFace> face_;
  std::unique_ptr<AdvanceTable> advances_;
  plat::TFontFaceMetrics metrics_;
};

// The installed family for a name: itself or its metric twin, else the
// family fontconfig falls back to.
plat::UString FamilyFor(const plat::UString& name) {
  plat::UString family = plat::ResolveInstalledFamily(name);
  // When there is no installed match, take the family found covering the text A for this name; it
  // is empty if there is none.
  if (family.empty()) family = plat::FindFamilyCovering(U"A", name);
  return family;
}

std::unique_ptr<plat::TFontFace> OpenFace(const plat::UString& family, uint8_t style) {
  if (family.empty()) return nullptr;
  const auto location = plat::LocateFontFace(family, style & UifBold, style & UifItalic);
  if (!location) return nullptr;
  try {
    // A font file that fails to open counts as no face, so callers see null rather than an
    // exception.
    return plat::TFontFace::Open(*location);
  } catch (const plat::Exception&) {
    return nullptr;
  }
}

class SystemGraphicsFactory : public IGraphicsFactory {
 public:
  std::unique_ptr<TUIFont> CreateFont(const plat::UString& name, uint8_t style, double size) override {
    const plat::UString family = FamilyFor(name);
    auto face = OpenFace(family, style);
    if (!face) throw plat::Exception(u"No installed font can stand for \"" + name + u"\".");
    return std::make_unique<SystemUIFont>(name, style, size, family, std::move(face));
  }

  std::unique_ptr<TUIFont> CreatePlainFont(const plat::UString& name, uint8_t style, double size) override {
    plat::UString family = FamilyFor(name);
    auto face = OpenFace(family, style);
    // Keep the requested name as the family so the font still reports it while measuring 0.
    if (!face) family = name;
    return std::make_unique<SystemUIFont>(name, style, size, family, std::move(face));
  }
};

}  // namespace

void InstallSystemGraphicsFactory() { SetGraphicsFactory(std::make_unique<SystemGraphicsFactory>()); }

}  // namespace dzv
