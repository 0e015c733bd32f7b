// The palette and the theme through the workbook object: palette entries
// (1 to 56) with the nearest-colour search in L*a*b*, the used colours of the
// cell formats put into free entries, theme colours and fonts, the theme
// colour and tint nearest to a colour, and the theme itself.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/api/XlsSaveColors.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/ColorSpaces.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/LabColor.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/UIColor.h"
#include "engine/core/XFRecordList.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"

namespace dzv {

namespace {

constexpr int32_t kPaletteSize = TPaletteRecord::kColorCount;

// The theme colour candidates of the nearest-theme search, in order: the
// accents and hyperlinks, then the light and dark colours by their aliases.
constexpr int32_t kThemeCandidates[] = {4, 5, 6, 7, 8, 9, 10, 11, 256, 257, 258, 259};

// The workbook's theme, or a default one standing for a theme that is kept
// as bytes only.
TThemeRef ReadableTheme(TWorkbookGlobals& globals) {
  TThemeRef theme = globals.Theme->GetTheme();
  if (theme && theme->GetElements()) return theme;
  return std::make_shared<TTheme>();
}

// The workbook's theme made changeable: a theme kept as bytes becomes the
// default theme first.
ITheme& ChangeableTheme(TWorkbookGlobals& globals) {
  TThemeRef theme = globals.Theme->GetTheme();
  if (!theme || !theme->GetElements()) {
    theme = std::make_shared<TTheme>();
    globals.Theme->SetTheme(theme);
  }
  return *theme;
}

// After a change the theme is no standard theme any more, and its stored
// bytes are rebuilt by the next save.
void MarkThemeChanged(TWorkbookGlobals& globals) { globals.Theme->Reset(); }

}  // namespace

// ---- palette ----

TUIColor TSpreadsheet::GetPaletteColorOrDefault(int32_t index, TUIColor otherwise) {
  return index >= 1 && index <= GetPaletteSize() ? GetColorPalette(index) : otherwise;
}

void TDzvSpreadsheet::SetColorPalette(int32_t index, TUIColor color) {
  CheckModel();
  model_->Globals->SetPaletteColor(index - 1, color);
}

TUIColor TDzvSpreadsheet::GetColorPalette(int32_t index) { return model_->Globals->GetPaletteColor(index - 1); }

int32_t TDzvSpreadsheet::NearestColorIndex(TUIColor color) {
  std::vector<bool> none;
  return NearestColorIndexUsed(color, none);
}

int32_t TDzvSpreadsheet::NearestColorIndexUsed(TUIColor color, std::vector<bool>& used) {
  TWorkbookGlobals& globals = *model_->Globals;
  const TLabColor wanted = TLabColor::FromColor(color);
  const auto mark = [&](int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < used.size()) used[static_cast<size_t>(index)] = true;
  };
  int32_t best = 1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int32_t i = 1; i <= kPaletteSize; ++i) {
    const double d = TLabColor::DistanceTo(wanted, globals.GetPaletteLabColor(i - 1));
    if (d == 0) {
      mark(i);
      return i;
    }
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (used.empty()) return best;
  // Entries 1 and 2 are never taken over.
  if (used.size() < 3) RaiseIndexOutOfBounds();
  used[0] = used[1] = used[2] = true;
  int32_t free = 0;
  double freeDistance = std::numeric_limits<double>::infinity();
  for (int32_t i = 1; i <= kPaletteSize && static_cast<size_t>(i) < used.size(); ++i) {
    if (used[static_cast<size_t>(i)]) continue;
    const double d = TLabColor::DistanceTo(wanted, globals.GetPaletteLabColor(i - 1));
    if (d == 0) {
      mark(i);
      return i;
    }
    if (d < freeDistance) {
      freeDistance = d;
      free = i;
    }
  }
  if (free > 0) {
    SetColorPalette(free, color);
    mark(free);
    return free;
  }
  mark(best);
  return best;
}

bool TDzvSpreadsheet::PaletteContainsColor(const TExcelColor& color) {
  CheckModel();
  TWorkbookGlobals& globals = *model_->Globals;
  return globals.PaletteContainsColor(color.ToColor(this));
}

void TDzvSpreadsheet::FillPaletteWithUsedColors() {
  CheckModel();
  TWorkbookGlobals& globals = *model_->Globals;
  IColorWorkbook* colors = globals.FormatTables().ColorWorkbook();
  std::vector<bool> used(kPaletteSize, false);
  std::vector<TUIColor> missing;
  const auto take = [&](const TExcelColor& color) {
    switch (color.ColorType) {
      case TColorType::Automatic:
        return;
      case TColorType::Indexed: {
        const int32_t index = color.GetIndex();
        if (index >= 1 && index <= kPaletteSize) used[static_cast<size_t>(index - 1)] = true;
        return;
      }
      default:
        break;
    }
    const TUIColor rgb = color.ToColor(colors);
    if (rgb.IsEmpty()) return;
    for (int32_t i = 0; i < kPaletteSize; ++i)
      if ((globals.GetPaletteColor(i).ToArgb() & 0xFFFFFF) == (rgb.ToArgb() & 0xFFFFFF)) {
        used[static_cast<size_t>(i)] = true;
        return;
      }
    const bool listed = std::any_of(missing.begin(), missing.end(), [&](TUIColor c) {
      return (c.ToArgb() & 0xFFFFFF) == (rgb.ToArgb() & 0xFFFFFF);
    });
    if (!listed) missing.push_back(rgb);
  };
  for (int32_t xf = 0; xf < globals.CellXFs.Count(); ++xf) {
    const TDzvFormat format = globals.GetCellFormat(xf);
    take(format.Font.Color);
    if (format.Borders.IsNotNull()) {
      for (const TDzvOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                                        &format.Borders.Bottom, &format.Borders.Diagonal})
        if (side->Style != TDzvBorderStyle::None) take(side->Color);
    }
    if (format.FillPattern.Pattern != TDzvPatternStyle::None) {
      take(format.FillPattern.FgColor);
      take(format.FillPattern.BgColor);
    }
  }
  size_t next = 0;
  for (int32_t i = 3; i < kPaletteSize && next < missing.size(); ++i) {
    if (used[static_cast<size_t>(i)]) continue;
    globals.SetPaletteColor(i, missing[next++]);
  }
}

int32_t TDzvSpreadsheet::GetPaletteColorCount() {
  return model_->Globals && model_->Globals->Palette ? kPaletteSize : 0;
}

// ---- theme colours and fonts ----

void TDzvSpreadsheet::SetColorTheme(int32_t index, const TDrawingColor& color) {
  SetColorThemeRaw(index >= 256 && index <= 259 ? index - 256 : index, color);
}

void TDzvSpreadsheet::SetColorThemeRaw(int32_t index, const TDrawingColor& color) {
  CheckModel();
  TWorkbookGlobals& globals = *model_->Globals;
  ChangeableTheme(globals).GetElements()->GetColorScheme()->SetColor(index, color);
  MarkThemeChanged(globals);
}

TDrawingColor TDzvSpreadsheet::GetColorTheme(int32_t index) {
  return GetColorThemeRaw(index >= 256 && index <= 259 ? index - 256 : index);
}

TDrawingColor TDzvSpreadsheet::GetColorThemeRaw(int32_t index) {
  CheckModel();
  return WorkbookThemeColor(*model_->Globals, index);
}

int32_t TDzvSpreadsheet::NearestColorTheme(TUIColor color, double& tint) {
  CheckModel();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  double h1, s1, l1;
  RgbToHsl(color.GetR(), color.GetG(), color.GetB(), h1, s1, l1);
  const double p = std::clamp(l1, 0.0, 1.0);
  const double ws = std::pow(s1, 0.1);
  int32_t result = 257;
  double bestDistance = 0, bestTint = 0, bestAbsTint = 2;
  bool first = true;
  tint = 0;
  for (const int32_t candidate : kThemeCandidates) {
    const TUIColor theme = GetColorTheme(candidate).ToColor(this);
    double h2, s2, l2;
    RgbToHsl(theme.GetR(), theme.GetG(), theme.GetB(), h2, s2, l2);
    const double d = std::fabs(h1 - h2) * std::numbers::pi / 180;
    const double ts = std::pow(s2, 0.1);
    const double distance = 100 * std::pow(ws * std::sin(d), 2) + 32 * std::pow(ts - ws * std::cos(d), 2);
    if (!first && distance > bestDistance) continue;
    // The tint that turns the theme colour's luminance q into the wanted p:
    // towards white above it, towards black below.
    const double q = std::clamp(l2, 0.0, 1.0);
    double t = 0;
    if (p > q)
      t = 1 - q < kTiny ? 0 : (p - q) / (1 - q);
    else if (p < q)
      t = q < kTiny ? 0 : p / q - 1;
    if (first || distance < bestDistance || std::fabs(t) < bestAbsTint) {
      first = false;
      result = candidate;
      bestDistance = distance;
      bestTint = t;
      bestAbsTint = std::fabs(t);
      if (distance == 0 && t == 0) break;
    }
  }
  tint = bestTint;
  return result;
}

std::unique_ptr<TThemeFont> TDzvSpreadsheet::GetThemeFont(int32_t kind) {
  CheckModel();
  // The theme lives as long as the font is read: a workbook without a theme
  // of its own reads a default theme made for the call.
  const TThemeRef theme = ReadableTheme(*model_->Globals);
  const TThemeFont* font = dzv::GetThemeFont(*theme, kind);
  return font ? font->Clone() : nullptr;
}

void TDzvSpreadsheet::SetThemeFont(int32_t kind, const TThemeFont& font) {
  CheckModel();
  if (kind != 1 && kind != 2) return;
  TWorkbookGlobals& globals = *model_->Globals;
  const TThemeFontSchemeRef fonts = ChangeableTheme(globals).GetElements()->GetFontScheme();
  if (kind == 1)
    fonts->SetMinorFont(font.Clone());
  else
    fonts->SetMajorFont(font.Clone());
  MarkThemeChanged(globals);
}

TThemeRef TDzvSpreadsheet::GetThemeCopy() {
  CheckModel();
  return ReadableTheme(*model_->Globals)->Clone();
}

TThemeRef TDzvSpreadsheet::GetTheme() {
  CheckModel();
  TWorkbookGlobals& globals = *model_->Globals;
  ChangeableTheme(globals);
  return globals.Theme->GetTheme();
}

void TDzvSpreadsheet::SetTheme(TThemeRef theme) {
  CheckModel();
  TWorkbookGlobals& globals = *model_->Globals;
  globals.Theme->SetTheme(theme ? std::move(theme) : std::make_shared<TTheme>());
  MarkThemeChanged(globals);
}

}  // namespace dzv
