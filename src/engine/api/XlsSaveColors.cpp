#include "engine/api/XlsSaveColors.h"

#include <algorithm>
#include <vector>

#include "engine/biff8/PaletteRecord.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/FontRecord.h"
#include "engine/core/ThemeRecord.h"
#include "engine/drawing/Theme.h"

namespace dzv {

namespace xls_save_colors {

constexpr int32_t kPaletteSize = TPaletteRecord::kColorCount;

uint32_t Rgb(TUIColor c) { return c.ToArgb() & 0xFFFFFFu; }

// The palette entries the colours of the formats use, and the colours they
// need that neither the palette nor the fixed colours hold, each once.
class TColorsInUse {
 public:
  TColorsInUse(TWorkbookGlobals& globals, IColorWorkbook* colors) : g_(globals), colors_(colors) {}

  void Take(const TExcelColor& color) {
    switch (color.ColorType) {
      case TColorType::Automatic: return;
      case TColorType::Indexed: {
        const int32_t index = color.GetIndex();
        if (index >= 1 && index <= kPaletteSize) Used[static_cast<size_t>(index - 1)] = true;
        return;
      }
      default: break;
    }
    const TUIColor rgb = color.ToColor(colors_);
    if (rgb.IsEmpty()) return;
    for (int32_t i = 0; i < kPaletteSize; ++i)
      if (Rgb(g_.GetPaletteColor(i)) == Rgb(rgb)) {
        Used[static_cast<size_t>(i)] = true;
        return;
      }
    if (FixedIndexOf(rgb) >= 0) return;
    if (std::none_of(Missing.begin(), Missing.end(), [&](TUIColor c) { return Rgb(c) == Rgb(rgb); }))
      Missing.push_back(rgb);
  }

  void TakeFormat(const TDzvFormat& format) {
    if (format.Borders.IsNotNull())
      for (const TDzvOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                                        &format.Borders.Bottom, &format.Borders.Diagonal})
        if (side->Style != TDzvBorderStyle::None) Take(side->Color);
    const TDzvFillPattern& fill = format.FillPattern;
    if (fill.Pattern == TDzvPatternStyle::None) return;
    if (const auto gradient = fill.GetGradient()) {
      // The record keeps the first stop as its pattern colour.
      const std::vector<TGradientStop> stops = gradient->GetStops();
      if (!stops.empty()) Take(stops[0].Color);
      return;
    }
    Take(fill.FgColor);
    Take(fill.BgColor);
  }

  std::vector<bool> Used = std::vector<bool>(kPaletteSize, false);
  std::vector<TUIColor> Missing;

 private:
  TWorkbookGlobals& g_;
  IColorWorkbook* colors_;
};

}  // namespace xls_save_colors

using xls_save_colors::TColorsInUse;

TDrawingColor WorkbookThemeColor(TWorkbookGlobals& globals, int32_t index) {
  if (index >= 256 && index <= 259) index -= 256;
  TThemeRef theme = globals.Theme ? globals.Theme->GetTheme() : nullptr;
  if (!theme || !theme->GetElements()) theme = std::make_shared<TTheme>();
  return theme->GetElements()->GetColorScheme()->GetColor(index);
}

TXlsSaveColors::TXlsSaveColors(TWorkbookGlobals& globals) : g_(globals) {
  savedThemeColors_ = g_.ThemeColors;
  TWorkbookGlobals* owner = &g_;
  g_.ThemeColors = [owner](TThemeColor index) { return WorkbookThemeColor(*owner, index); };
  TColorsInUse colors(g_, g_.FormatTables().ColorWorkbook());
  for (int32_t i = 0; i < g_.Fonts.Count(); ++i)
    if (const TFontRecord* font = g_.Fonts[i]) colors.Take(font->Color);
  for (int32_t xf = 0; xf < g_.CellXFs.Count(); ++xf) colors.TakeFormat(g_.GetCellFormat(xf));
  for (int32_t xf = 0; xf < g_.StyleXFs.Count(); ++xf) colors.TakeFormat(g_.GetStyleFormat(xf));
  if (colors.Missing.empty()) return;
  // The save writes a copy of the palette; the workbook keeps its own.
  auto working = TPaletteRecord::CreateDefault();
  for (int32_t i = 0; i < TPaletteRecord::kColorCount; ++i) working->SetColor(i, g_.GetPaletteColor(i));
  savedPalette_ = std::move(g_.Palette);
  g_.Palette = std::move(working);
  paletteChanged_ = true;
  size_t next = 0;
  for (int32_t i = TPaletteRecord::kColorCount - 1; i >= 0 && next < colors.Missing.size(); --i)
    if (!colors.Used[static_cast<size_t>(i)]) g_.Palette->SetColor(i, colors.Missing[next++]);
}

TXlsSaveColors::~TXlsSaveColors() {
  if (paletteChanged_) g_.Palette = std::move(savedPalette_);
  g_.ThemeColors = std::move(savedThemeColors_);
}

}  // namespace dzv
