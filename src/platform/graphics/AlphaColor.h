/*
 * Packs and unpacks 32-bit ARGB colours by shifts and masks, with a set of named constants. For
 * example, MakeAlphaColor(0xFF, 0x12, 0x34, 0x56) gives 0xFF123456, and RedOf of that gives 0x12.
 * Null has alpha 0.
 */
#pragma once
// Colours as 32-bit ARGB values: alpha in the top byte, then red, green, blue.

#include <cstdint>

namespace plat {

using TAlphaColor = uint32_t;

constexpr TAlphaColor MakeAlphaColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
constexpr uint8_t AlphaOf(TAlphaColor c) { return static_cast<uint8_t>(c >> 24); }
constexpr uint8_t RedOf(TAlphaColor c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint8_t GreenOf(TAlphaColor c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(TAlphaColor c) { return static_cast<uint8_t>(c); }
// Replaces only the top byte, e.g. WithAlpha(0xFF123456, 0x80) gives 0x80123456.
constexpr TAlphaColor WithAlpha(TAlphaColor c, uint8_t a) { return (c & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24); }

namespace TAlphaColors {
inline constexpr TAlphaColor Null = 0x00000000;
inline constexpr TAlphaColor Black = 0xFF000000;
inline constexpr TAlphaColor White = 0xFFFFFFFF;
inline constexpr TAlphaColor Red = 0xFFFF0000;
inline constexpr TAlphaColor Green = 0xFF008000;
inline constexpr TAlphaColor Lime = 0xFF00FF00;
inline constexpr TAlphaColor Blue = 0xFF0000FF;
inline constexpr TAlphaColor Yellow = 0xFFFFFF00;
inline constexpr TAlphaColor Gray = 0xFF808080;
inline constexpr TAlphaColor Silver = 0xFFC0C0C0;
inline constexpr TAlphaColor Navy = 0xFF000080;
inline constexpr TAlphaColor Maroon = 0xFF800000;
inline constexpr TAlphaColor Purple = 0xFF800080;
inline constexpr TAlphaColor Teal = 0xFF008080;
inline constexpr TAlphaColor Olive = 0xFF808000;
inline constexpr TAlphaColor Aqua = 0xFF00FFFF;
inline constexpr TAlphaColor Fuchsia = 0xFFFF00FF;
inline constexpr TAlphaColor Orange = 0xFFFFA500;
}  // namespace TAlphaColors

}  // namespace plat
