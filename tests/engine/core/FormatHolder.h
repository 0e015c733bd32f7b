#pragma once
// A plain holder of the format tables, standing in for the workbook globals
// in the format record tests, with a small palette workbook.

#include <map>
#include <vector>

#include "engine/core/DrawingColor.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatGlobals.h"
#include "engine/core/FormatPools.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/XFRecordList.h"

namespace dzv {

// A fixed 56-colour palette whose indexes are 1-based, as GetColorPalette and NearestColorIndex
// use them.
class TPaletteWorkbook final : public IColorWorkbook {
 public:
  TPaletteWorkbook() {
    // The first eight entries are given outright as ARGB values with full alpha.
    const uint32_t first[8] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                               0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};
    for (uint32_t c : first) Palette.push_back(c);
    // Entries 9 to 56 have equal red, green and blue channels that grow by 4 per step, so i = 8
    // gives 0xFF202020 and i = 55 gives 0xFFDCDCDC.
    for (uint32_t i = 8; i < 56; ++i) Palette.push_back(0xFF000000u | (i * 0x040404u));
  }
  std::vector<uint32_t> Palette;
  TUIColor GetColorPalette(int32_t index) override {
    // Indexes outside 1..56 return the empty colour instead of reading the vector.
    return index >= 1 && index <= 56 ? TUIColor::FromArgb(Palette[static_cast<size_t>(index - 1)]) : TUIColor::Empty();
  }
  // Picks the entry with the smallest squared distance over the low three bytes, so alpha is
  // ignored. The strict less-than keeps the first entry on a tie, and the result is 1-based.
  int32_t NearestColorIndex(TUIColor color) override {
    int32_t best = 1;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = 0; i < 56; ++i) {
      const uint32_t p = Palette[static_cast<size_t>(i)];
      int64_t d = 0;
      for (int shift : {0, 8, 16}) {
        const int64_t x = static_cast<int64_t>((p >> shift) & 0xFF) - static_cast<int64_t>((color.Argb >> shift) & 0xFF);
        d += x * x;
      }
      if (d < bestDistance) bestDistance = d, best = i + 1;
    }
    return best;
  }
  int32_t GetPaletteColorCount() override { return 56; }
  TDrawingColor GetColorTheme(TThemeColor theme) override {
    // The red channel is theme * 20 truncated to a byte, and green and blue are fixed, so each
    // theme value gives a colour that tests can tell apart.
    return TDrawingColor::FromRgb(static_cast<uint8_t>(theme * 20), 0x40, 0x80);
  }
};

class TFormatHolder final : public IFormatGlobals {
 public:
  TFontRecordList FontList;
  TFormatRecordList FormatList;
  TBorderList BorderPool;
  TPatternList PatternPool;
  TXFRecordList Cells, Styles;
  TPaletteWorkbook Workbook;
  // When false, ColorWorkbook returns null so tests can run the path that has no workbook.
  bool WithWorkbook = true;
  int32_t Kind = 0;
  TStyleRecordList StyleNames;
  // Each SetPaletteColor call adds its (index, ARGB) pair here in call order, so tests can check
  // which palette writes were made.
  std::vector<std::pair<int32_t, uint32_t>> PaletteSets;

  // Fills the pattern pool's fixed entries at construction, so pattern indexes 0 and 1 exist
  // before any XF is built.
  TFormatHolder() { PatternPool.EnsureDefaults(); }
  // Style XF 0, the standard format, named "Normal"; it defines font 0.
  void AddNormalStyle() {
    TDzvFormat normal = TDzvFormat::CreateStandard();
    normal.IsStyle = true;
    Styles.Add(TXFRecord::CreateFromDzvFormat(normal, false, *this, true));
    StyleNames.SetStyleXF(u"Normal", 0);
  }

  TFontRecordList& Fonts() override { return FontList; }
  TFormatRecordList& Formats() override { return FormatList; }
  TBorderList& Borders() override { return BorderPool; }
  TPatternList& Patterns() override { return PatternPool; }
  TXFRecordList& CellXFs() override { return Cells; }
  TXFRecordList& StyleXFs() override { return Styles; }
  IColorWorkbook* ColorWorkbook() override { return WithWorkbook ? &Workbook : nullptr; }
  int32_t FileKind() override { return Kind; }
  // The index is 1-based like GetColorPalette, so index 1 overwrites Palette[0]. Later palette and
  // nearest-colour queries see the new value.
  void SetPaletteColor(int32_t index, TUIColor color) override {
    PaletteSets.emplace_back(index, color.Argb);
    Workbook.Palette[static_cast<size_t>(index - 1)] = color.Argb;
  }
  TStyleRecordList& StyleList() override { return StyleNames; }
};

}  // namespace dzv
