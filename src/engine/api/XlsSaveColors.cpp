#include "engine/api/XlsSaveColors.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/biff8/CellList.h"
#include "engine/biff8/PaletteRecord.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetCondFmts.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/CellFormatParts.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/ThemeRecord.h"
#include "engine/drawing/Theme.h"

namespace dzv {

namespace xls_save_colors {

constexpr int32_t kPaletteSize = TPaletteRecord::kColorCount;
// The colours a saved file holds: the eight fixed ones (indexes 0 to 7),
// then the palette entries (indexes 8 to 63).
constexpr int32_t kSavedColors = 8 + kPaletteSize;
// Colours the palette lacks that are tried for a free entry, at most.
constexpr size_t kMostCandidates = 4096;

uint32_t Rgb(TUIColor c) { return c.ToArgb() & 0xFFFFFFu; }

// The squared RGB distance of two colours.
int64_t Distance2(uint32_t a, uint32_t b) {
  const auto part = [&](int shift) {
    const int64_t d = static_cast<int64_t>((a >> shift) & 0xFF) - static_cast<int64_t>((b >> shift) & 0xFF);
    return d * d;
  };
  return part(16) + part(8) + part(0);
}

// The colours of the 64 indexes of a save.
class TSavedColors {
 public:
  explicit TSavedColors(const TWorkbookGlobals& globals) {
    for (int32_t i = 0; i < 8; ++i) rgb_[static_cast<size_t>(i)] = Rgb(FixedIndexColor(i));
    for (int32_t i = 0; i < kPaletteSize; ++i) rgb_[static_cast<size_t>(8 + i)] = Rgb(globals.GetPaletteColor(i));
  }
  uint32_t operator[](int32_t index) const { return rgb_[static_cast<size_t>(index)]; }
  void SetEntry(int32_t entry, uint32_t rgb) { rgb_[static_cast<size_t>(8 + entry)] = rgb; }

  // The index a colour is written as: its fixed index, else the lowest
  // entry holding it, else the nearest of all (the lowest index of equals).
  // paletteOnly: entries only.
  int32_t IndexOf(uint32_t rgb, bool paletteOnly) const {
    const int32_t first = paletteOnly ? 8 : 0;
    for (int32_t i = first; i < kSavedColors; ++i)
      if (rgb_[static_cast<size_t>(i)] == rgb) return i;
    int32_t best = first;
    for (int32_t i = first + 1; i < kSavedColors; ++i)
      if (Distance2(rgb, rgb_[static_cast<size_t>(i)]) < Distance2(rgb, rgb_[static_cast<size_t>(best)])) best = i;
    return best;
  }

 private:
  std::array<uint32_t, kSavedColors> rgb_{};
};

// A colour the palette lacks, with the cells that show it.
struct TWantedColor {
  uint32_t Rgb = 0;
  int64_t Cells = 0;
  // The nearest index of the save as it stands and the distance to it, and
  // the distance to the next nearest.
  int32_t BestIndex = 0;
  int64_t Best = 0;
  int32_t SecondIndex = 0;
  int64_t Second = 0;
  bool Placed = false;

  void Measure(const TSavedColors& saved) {
    Best = Second = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i < kSavedColors; ++i) Consider(i, Distance2(Rgb, saved[i]));
  }
  void Consider(int32_t index, int64_t d) {
    if (d < Best) {
      Second = Best;
      SecondIndex = BestIndex;
      Best = d;
      BestIndex = index;
    } else if (d < Second) {
      Second = d;
      SecondIndex = index;
    }
  }
};

// The palette entries the colours of a workbook use, and the colours they
// need that neither the palette nor the fixed colours hold, each once with
// the number of cells that show it.
class TColorsInUse {
 public:
  TColorsInUse(TWorkbookGlobals& globals, IColorWorkbook* colors) : g_(globals), colors_(colors) {}

  // entryOnly: the colour is written as a palette entry even when it is a
  // fixed colour (a sheet tab's).
  void Take(const TExcelColor& color, int64_t cells, bool entryOnly = false) {
    switch (color.ColorType) {
      case TColorType::Automatic: return;
      case TColorType::Indexed: {
        const int32_t biff8 = color.Index + 7;
        if (biff8 >= 8 && biff8 < kSavedColors) Used[static_cast<size_t>(biff8 - 8)] = true;
        return;
      }
      default: break;
    }
    const TUIColor resolved = color.ToColor(colors_);
    if (resolved.IsEmpty()) return;
    const uint32_t rgb = Rgb(resolved);
    if (!entryOnly && FixedIndexOf(resolved) >= 0) return;
    for (int32_t i = 0; i < kPaletteSize; ++i)
      if (Rgb(g_.GetPaletteColor(i)) == rgb) {
        Used[static_cast<size_t>(i)] = true;
        return;
      }
    const auto [at, added] = missingAt_.try_emplace(rgb, Missing.size());
    if (added) Missing.push_back(TWantedColor{rgb});
    Missing[at->second].Cells += cells;
  }

  void TakeFill(const TDzvFillPattern& fill, int64_t cells) {
    if (fill.Pattern == TDzvPatternStyle::None) return;
    if (const auto gradient = fill.GetGradient()) {
      // The record keeps the first stop as its pattern colour.
      const std::vector<TGradientStop> stops = gradient->GetStops();
      if (!stops.empty()) Take(stops[0].Color, cells);
      return;
    }
    Take(fill.FgColor, cells);
    // A solid fill shows its pattern colour only.
    Take(fill.BgColor, fill.Pattern == TDzvPatternStyle::Solid ? 0 : cells);
  }

  void TakeBorders(const TDzvBorders& borders, int64_t cells) {
    if (!borders.IsNotNull()) return;
    for (const TDzvOneBorder* side :
         {&borders.Left, &borders.Right, &borders.Top, &borders.Bottom, &borders.Diagonal})
      if (side->Style != TDzvBorderStyle::None) Take(side->Color, cells);
  }

  void TakeFormat(const TDzvFormat& format, int64_t cells) {
    Take(format.Font.Color, cells);
    TakeBorders(format.Borders, cells);
    TakeFill(format.FillPattern, cells);
  }

  void TakeDxf(const TDXFRecord& dxf, int64_t cells) {
    Take(dxf.Font.Color, cells);
    TakeBorders(dxf.Borders, cells);
    TakeFill(dxf.FillPattern, cells);
  }

  // The [ColorN] codes of a number format name palette entries.
  void TakeNumberFormat(const plat::UString& text) {
    static constexpr std::u16string_view kCode = u"[color";
    for (size_t at = 0; at + kCode.size() < text.size(); ++at) {
      bool match = true;
      for (size_t i = 0; i < kCode.size() && match; ++i) {
        char16_t c = text[at + i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        match = c == kCode[i];
      }
      if (!match) continue;
      int32_t n = 0;
      size_t i = at + kCode.size();
      for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n <= kPaletteSize; ++i) n = n * 10 + (text[i] - u'0');
      if (i < text.size() && text[i] == u']' && n >= 1 && n <= kPaletteSize) Used[static_cast<size_t>(n - 1)] = true;
    }
  }

  std::vector<bool> Used = std::vector<bool>(kPaletteSize, false);
  std::vector<TWantedColor> Missing;

 private:
  TWorkbookGlobals& g_;
  IColorWorkbook* colors_;
  std::unordered_map<uint32_t, size_t> missingAt_;
};

// The cells of each cell format, over every sheet.
std::vector<int64_t> CellsOfFormats(const TWorkbook& model, int32_t formatCount) {
  std::vector<int64_t> cells(static_cast<size_t>(std::max(formatCount, 0)), 0);
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    const TCellList* list = model.Sheet(s).Cells.get();
    if (!list) continue;
    for (int32_t r = 0; r < list->Count(); ++r) {
      const TBaseRowColRecordList* row = list->GetRow(r);
      if (!row) continue;
      for (int32_t i = 0; i < row->Count(); ++i) {
        const int32_t xf = row->GetItem(i).GetXF();
        if (xf >= 0 && xf < formatCount) ++cells[static_cast<size_t>(xf)];
      }
    }
  }
  return cells;
}

// Gives free entries to the wanted colours, those of the most cells first.
// An entry is given only while every colour still wanted stays within
// bound (a squared distance) of the colours of the save; of the entries
// that allow it, the one fewest colours have for their nearest goes first,
// from the last entry down.
void PlaceWantedColors(std::vector<TWantedColor>& wanted, const std::vector<bool>& used, int64_t bound,
                       TSavedColors& saved, const std::function<void(int32_t, uint32_t)>& setEntry) {
  std::vector<int32_t> free;
  for (int32_t i = kPaletteSize - 1; i >= 0; --i)
    if (!used[static_cast<size_t>(i)]) free.push_back(i);
  if (free.empty() || wanted.empty()) return;
  for (TWantedColor& w : wanted) w.Measure(saved);
  std::vector<size_t> order(wanted.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return wanted[a].Cells > wanted[b].Cells; });
  if (order.size() > kMostCandidates) order.resize(kMostCandidates);
  std::vector<int64_t> dependants(kSavedColors);
  std::vector<bool> blocked(kSavedColors);
  for (const size_t candidate : order) {
    if (free.empty()) break;
    const uint32_t rgb = wanted[candidate].Rgb;
    std::fill(dependants.begin(), dependants.end(), 0);
    std::fill(blocked.begin(), blocked.end(), false);
    for (size_t m = 0; m < wanted.size(); ++m) {
      const TWantedColor& w = wanted[m];
      if (w.Placed || m == candidate) continue;
      const size_t at = static_cast<size_t>(w.BestIndex);
      ++dependants[at];
      if (std::min(w.Second, Distance2(w.Rgb, rgb)) > bound) blocked[at] = true;
    }
    auto chosen = free.end();
    for (auto it = free.begin(); it != free.end(); ++it) {
      const size_t at = static_cast<size_t>(8 + *it);
      if (blocked[at]) continue;
      if (chosen == free.end() || dependants[at] < dependants[static_cast<size_t>(8 + *chosen)]) chosen = it;
    }
    if (chosen == free.end()) continue;
    const int32_t entry = *chosen;
    free.erase(chosen);
    saved.SetEntry(entry, rgb);
    setEntry(entry, rgb);
    wanted[candidate].Placed = true;
    for (TWantedColor& w : wanted) {
      if (w.Placed) continue;
      if (w.BestIndex == 8 + entry || w.SecondIndex == 8 + entry)
        w.Measure(saved);
      else
        w.Consider(8 + entry, Distance2(w.Rgb, rgb));
    }
  }
}

}  // namespace xls_save_colors

using xls_save_colors::TColorsInUse;
using xls_save_colors::TSavedColors;

TDrawingColor WorkbookThemeColor(TWorkbookGlobals& globals, int32_t index) {
  if (index >= 256 && index <= 259) index -= 256;
  TThemeRef theme = globals.Theme ? globals.Theme->GetTheme() : nullptr;
  if (!theme || !theme->GetElements()) theme = std::make_shared<TTheme>();
  return theme->GetElements()->GetColorScheme()->GetColor(index);
}

TXlsSaveColors::TXlsSaveColors(TWorkbook& model) : g_(*model.Globals) {
  savedThemeColors_ = g_.ThemeColors;
  TWorkbookGlobals* owner = &g_;
  g_.ThemeColors = [owner](TThemeColor index) { return WorkbookThemeColor(*owner, index); };
  try {
    IColorWorkbook* workbook = g_.FormatTables().ColorWorkbook();
    TColorsInUse colors(g_, workbook);
    const std::vector<int64_t> cells = xls_save_colors::CellsOfFormats(model, g_.CellXFs.Count());
    for (int32_t xf = 0; xf < g_.CellXFs.Count(); ++xf) colors.TakeFormat(g_.GetCellFormat(xf), cells[static_cast<size_t>(xf)]);
    for (int32_t xf = 0; xf < g_.StyleXFs.Count(); ++xf) colors.TakeFormat(g_.GetStyleFormat(xf), 0);
    for (int32_t i = 0; i < g_.Fonts.Count(); ++i)
      if (const TFontRecord* font = g_.Fonts[i]) colors.Take(font->Color, 0);
    for (int32_t i = 0; i < g_.DXFs.Count(); ++i)
      if (const TDXFRecord* dxf = g_.DXFs[i]) colors.TakeDxf(*dxf, 0);
    for (int32_t s = 0; s < model.SheetCount(); ++s) {
      const TSheet& sheet = model.Sheet(s);
      colors.Take(sheet.GetTabColor(), 1, true);
      if (sheet.CondFmts)
        for (int32_t i = 0; i < sheet.CondFmts->Dxfs.Count(); ++i)
          if (const TDXFRecord* dxf = sheet.CondFmts->Dxfs[i]) colors.TakeDxf(*dxf, 1);
    }
    for (int32_t id = 0; id < g_.Formats.GetCount(); ++id)
      if (const TFormatRecord* format = g_.Formats.RecordAt(id)) colors.TakeNumberFormat(format->Text());

    // No colour may end up farther than the palette alone leaves the
    // farthest one (each taking the entry the palette search finds).
    int64_t bound = 0;
    for (const xls_save_colors::TWantedColor& w : colors.Missing) {
      const TUIColor nearest = workbook->GetColorPalette(workbook->NearestColorIndex(TUIColor::FromArgb(0xFF000000u | w.Rgb)));
      bound = std::max(bound, xls_save_colors::Distance2(w.Rgb, xls_save_colors::Rgb(nearest)));
    }
    auto saved = std::make_shared<TSavedColors>(g_);
    xls_save_colors::PlaceWantedColors(colors.Missing, colors.Used, bound, *saved, [&](int32_t entry, uint32_t rgb) {
      if (!paletteChanged_) {
        // The save writes a copy of the palette; the workbook keeps its own.
        auto working = TPaletteRecord::CreateDefault();
        for (int32_t i = 0; i < TPaletteRecord::kColorCount; ++i) working->SetColor(i, g_.GetPaletteColor(i));
        savedPalette_ = std::move(g_.Palette);
        g_.Palette = std::move(working);
        paletteChanged_ = true;
      }
      g_.Palette->SetColor(entry, TUIColor::FromArgb(0xFF000000u | rgb));
    });
    g_.SaveColorIndexes = [saved](TUIColor color, bool paletteOnly) {
      return saved->IndexOf(xls_save_colors::Rgb(color), paletteOnly);
    };
  } catch (...) {
    if (paletteChanged_) g_.Palette = std::move(savedPalette_);
    g_.ThemeColors = std::move(savedThemeColors_);
    throw;
  }
}

TXlsSaveColors::~TXlsSaveColors() {
  g_.SaveColorIndexes = nullptr;
  if (paletteChanged_) g_.Palette = std::move(savedPalette_);
  g_.ThemeColors = std::move(savedThemeColors_);
}

}  // namespace dzv
