/*
 * Supplies the default 56-colour palette and reads and writes colours in a PALETTE record body,
 * which is a count word followed by four bytes per colour.
 */
#include "legacyxls/XlsPalette.h"

#include <array>

namespace legacyxls {

namespace {

// RRGGBB, palette index 0 first.
constexpr std::array<uint32_t, 56> StandardPaletteRgb = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  //
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  //
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  //
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  //
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  //
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

}  // namespace

uint32_t GetStandardPaletteColor(int32_t index) {
  if (index < 0 || index >= 56) RaiseXls(msg::ErrXlsIndexOutBounds, {index, u"Palette index", 0, 55});
  const uint32_t rgb = StandardPaletteRgb[static_cast<size_t>(index)];
  // Swaps the red and blue bytes of the table's RRGGBB value into 0x00BBGGRR, so 0x123456 becomes
  // 0x563412.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

std::unique_ptr<TPaletteRecord> TPaletteRecord::CreateStandard() {
  // The body is 226 bytes: the count word and 56 four-byte colours already in record order.
  plat::TBytes body(2 + 4 * 56);
  SetWord(body, 0, 56);
  for (int32_t i = 0; i < 56; ++i) SetCardinal(body, 2 + 4 * static_cast<size_t>(i), GetStandardPaletteColor(i));
  return std::make_unique<TPaletteRecord>(uint16_t{0x0092}, std::move(body));
}

uint32_t TPaletteRecord::GetColor(int32_t index) const {
  // The bound is the count stored in the body, not a fixed 56.
  if (index < 0 || index >= Count())
    RaiseXls(msg::ErrXlsIndexOutBounds, {index, u"Palette Color Index", 0, Count() - 1});
  return GetCardinal(Data, 2 + 4 * static_cast<size_t>(index));
}

void TPaletteRecord::SetColor(int32_t index, uint32_t Value) {
  if (index < 0 || index >= Count()) RaiseXls(msg::ErrTooManyEntries, {index, Count() - 1});
  // Value is stored unchanged, so the caller must already give it as 0x00BBGGRR.
  SetCardinal(Data, 2 + 4 * static_cast<size_t>(index), Value);
}

}  // namespace legacyxls
