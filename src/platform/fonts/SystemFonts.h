#pragma once
// The machine's fonts: installed families (fontconfig), a face by family
// with bold and italic, metrics, raw sfnt tables and the font file bytes
// (FreeType), and coverage of characters. No Qt.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {

// The family names of every installed face, each once.
const std::vector<UString>& InstalledFontFamilies();
bool IsFontFamilyInstalled(UStringView family);

// The installed family a face name stands for: the family itself, or the
// metric-compatible family fontconfig puts in its place ("Arial" ->
// "Liberation Sans"). Empty when only a generic default would be used.
UString ResolveInstalledFamily(UStringView name);

// The installed family of a face that holds every character of chars,
// preferring faces in the order fontconfig sorts them for the given family;
// empty when no face holds them all.
UString FindFamilyCovering(const std::u32string& chars, UStringView preferredFamily = u"");

struct TFontFaceLocation {
  std::filesystem::path File;
  int Index = 0;  // face index in a collection file
};

// The file and face index of the best face of an installed family, or
// nothing when the family is not installed.
std::optional<TFontFaceLocation> LocateFontFace(UStringView family, bool bold, bool italic);

struct TFontFaceMetrics {
  int UnitsPerEm = 0;
  int Ascent = 0, Descent = 0, CapHeight = 0;  // font units
  int BoxLeft = 0, BoxBottom = 0, BoxRight = 0, BoxTop = 0;
  double ItalicAngle = 0;  // degrees
  bool FixedPitch = false;
  bool TrueType = false;  // TrueType (glyf) outlines
};

// One face of a font file, opened with FreeType.
class TFontFace {
 public:
  // Throws plat::EFOpenError when the file cannot be opened as a font.
  static std::unique_ptr<TFontFace> Open(const TFontFaceLocation& location);
  // A face of font file bytes held in memory (a private font); throws
  // plat::EFOpenError when they are not a font.
  static std::unique_ptr<TFontFace> OpenMemory(TBytes bytes, int index = 0);
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  const TFontFaceLocation& Location() const { return location_; }
  UString FamilyName() const;
  TFontFaceMetrics Metrics() const;
  // A raw sfnt table by tag ("cmap", "hmtx" ...); empty when absent.
  TBytes Table(std::string_view tag) const;
  bool HasTable(std::string_view tag) const;
  // The whole font file (a collection file for a face of a collection);
  // the bytes themselves for a face opened from memory.
  TBytes FileBytes() const;
  bool IsCollection() const;
  uint32_t GlyphIndex(char32_t c) const;

 private:
  TFontFace() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TFontFaceLocation location_;
};

}  // namespace plat
