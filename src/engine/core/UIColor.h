#pragma once
// The device colour every drawing and export path consumes: a 32-bit ARGB
// value and a kind word; both words -1 mark the empty colour.

#include <cstdint>

namespace dzv {

struct TUIColor {
  uint32_t Argb = 0;
  int32_t Kind = 0;

  static constexpr TUIColor Empty() { return TUIColor{0xFFFFFFFFu, -1}; }
  static constexpr TUIColor FromArgb(uint32_t argb) { return TUIColor{argb, 0}; }
  static constexpr TUIColor FromArgbValue(uint32_t argb) { return FromArgb(argb); }
  static constexpr TUIColor FromArgbComponents(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return FromArgb((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
  }
  static constexpr TUIColor FromRgb(uint8_t r, uint8_t g, uint8_t b) { return FromArgbComponents(255, r, g, b); }
  static constexpr TUIColor WithAlpha(uint8_t a, TUIColor c) { return FromArgbComponents(a, c.GetR(), c.GetG(), c.GetB()); }
  // 0x00BBGGRR <-> 0x00RRGGBB.
  static constexpr uint32_t SwapRedBlue(uint32_t v) {
    return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
  }
  // 0x1FFFFFFF empty; below 0x01000000 a 0x00BBGGRR value; otherwise a
  // Windows system colour 0xFF0000nn with its fixed value.
  static TUIColor FromColorRef(uint32_t value);
  static TUIColor FromSystemColorIndex(int32_t index);

  constexpr bool IsEmpty() const { return Argb == 0xFFFFFFFFu && Kind == -1; }
  constexpr uint32_t ToArgb() const { return IsEmpty() ? 0x00FFFFFFu : Argb; }
  constexpr uint32_t ToArgbValue() const { return ToArgb(); }
  constexpr uint8_t GetA() const { return IsEmpty() ? 0 : uint8_t(Argb >> 24); }
  constexpr uint8_t GetR() const { return uint8_t(Argb >> 16); }
  constexpr uint8_t GetG() const { return uint8_t(Argb >> 8); }
  constexpr uint8_t GetB() const { return uint8_t(Argb); }
  double RedFraction() const { return GetR() / 255.0; }
  double GreenFraction() const { return GetG() / 255.0; }
  double BlueFraction() const { return GetB() / 255.0; }
  // The ARGB value as a 64-bit number for ordering and hashing.
  constexpr int64_t Value64() const { return (int64_t(Kind) << 32) | Argb; }

  friend constexpr bool operator==(const TUIColor&, const TUIColor&) = default;
};

}  // namespace dzv
