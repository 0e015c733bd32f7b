/*
 * Turns colour reference words into ARGB device colours. FromColorRef sorts the value into empty,
 * direct BGR or system colour. FromSystemColorIndex reads a fixed table.
 */
#include "engine/core/UIColor.h"

namespace dzv {

TUIColor TUIColor::FromSystemColorIndex(int32_t index) {
  // Fixed values of the Windows system colours; no live colours are read.
  static constexpr uint32_t kColors[] = {
      0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
      0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969,
      0xE3E3E3, 0x000000, 0xFFFFE1, 0xFFFFFF, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
  // An index outside the table gives opaque white instead of raising.
  if (index < 0 || index >= static_cast<int32_t>(sizeof kColors / sizeof kColors[0])) return FromArgb(0xFFFFFFFF);
  return FromArgb(0xFF000000u | kColors[index]);
}

TUIColor TUIColor::FromColorRef(uint32_t value) {
  if (value == 0x1FFFFFFFu) return Empty();
  // 0x000000FF swaps to 0x00FF0000, then becomes 0xFFFF0000.
  if (value < 0x01000000u) return FromArgb(0xFF000000u | SwapRedBlue(value));
  // Only the low byte is used as the index.
  return FromSystemColorIndex(static_cast<int32_t>(value & 0xFF));
}

}  // namespace dzv
