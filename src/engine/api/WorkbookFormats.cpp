// The format slots of the workbook object: cell formats by index, added
// once each (equal formats share one index), replaced in place, fonts by
// their BIFF index, the formats of cells and ranges (also part by part
// through an apply mask, with borders only on a range's outline), and named
// and built-in cell styles.

#include <optional>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/RowColLists.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/ApplyFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelGradient.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/XFRecord.h"

namespace dzv {

namespace {

// The parameter number CheckParameterRange is given for a format index.
constexpr int32_t kParamFormatIndex = 21;
// The automatic-colour kinds NormalizeColor expects: for font colours; for borders and some
// pattern colours; and for the other pattern colour and gradient stops.
constexpr TAutomaticColor kAutomaticFont = 8;
constexpr TAutomaticColor kAutomaticForeground = 1;
constexpr TAutomaticColor kAutomaticBackground = 2;
// Theme colour slots run from 0 to this value; others are brought back into this range.
constexpr int32_t kMaxThemeIndex = 12;

// A colour in a place that expects automatic colours of one kind: an
// automatic colour of another kind becomes that kind, a theme colour past
// the theme's slots is brought back into them. True when it changed.
bool NormalizeColor(TExcelColor& color, TAutomaticColor expected) {
  // An automatic colour of the expected kind is left alone; any other automatic colour becomes
  // that kind.
  if (color.ColorType == TColorType::Automatic) {
    if (color.AutomaticKind == expected) return false;
    color = TExcelColor::FromAutomaticKind(expected);
    return true;
  }
  // For an out-of-range theme number, a negative value becomes 0, 256 or more loses 256, and
  // anything still past the last slot becomes 0, keeping the tint. For example, 258 gives 2, while
  // 300 gives 44 and then 0.
  if (color.ColorType == TColorType::Theme && (color.Theme < 0 || color.Theme > kMaxThemeIndex)) {
    TThemeColor theme = color.Theme;
    if (theme < 0) theme = 0;
    if (theme >= 256) theme -= 256;
    if (theme > kMaxThemeIndex) theme = 0;
    color = TExcelColor::FromTheme(theme, color.Tint);
    return true;
  }
  return false;
}

// The format with every colour normalised; the caller's format is copied
// only when a colour changes.
const TDzvFormat& NormalizedColors(const TDzvFormat& format, std::optional<TDzvFormat>& copy) {
  // Each check reads from the copy once one exists, so changes made by earlier checks are kept.
  // The copy is made on the first change only.
  auto check = [&](auto get, TAutomaticColor expected) {
    TExcelColor color = get(copy ? *copy : format);
    if (!NormalizeColor(color, expected)) return;
    if (!copy) copy = format;
    get(*copy) = color;
  };
  check([](auto& f) -> auto& { return f.Font.Color; }, kAutomaticFont);
  check([](auto& f) -> auto& { return f.Borders.Left.Color; }, kAutomaticForeground);
  check([](auto& f) -> auto& { return f.Borders.Right.Color; }, kAutomaticForeground);
  check([](auto& f) -> auto& { return f.Borders.Top.Color; }, kAutomaticForeground);
  check([](auto& f) -> auto& { return f.Borders.Bottom.Color; }, kAutomaticForeground);
  check([](auto& f) -> auto& { return f.Borders.Diagonal.Color; }, kAutomaticForeground);
  // The pattern colours swap expected kinds with the fill. For solid and gradient fills, the
  // foreground expects the background kind and the background the foreground kind; other patterns
  // take the reverse.
  const TDzvPatternStyle pattern = format.FillPattern.Pattern;
  const bool solidLike = pattern == TDzvPatternStyle::Solid || pattern == TDzvPatternStyle::Gradient;
  check([](auto& f) -> auto& { return f.FillPattern.FgColor; },
        solidLike ? kAutomaticBackground : kAutomaticForeground);
  check([](auto& f) -> auto& { return f.FillPattern.BgColor; },
        solidLike ? kAutomaticForeground : kAutomaticBackground);
  // Gradient stops are normalised to the background kind, and the foreground colour is set to the
  // first stop's colour whenever they differ.
  if (pattern == TDzvPatternStyle::Gradient) {
    const std::shared_ptr<TExcelGradient> gradient = format.FillPattern.GetGradient();
    if (gradient && !gradient->GetStops().empty()) {
      std::vector<TGradientStop> stops = gradient->GetStops();
      bool changed = false;
      for (TGradientStop& stop : stops) changed |= NormalizeColor(stop.Color, kAutomaticBackground);
      const TExcelColor first = stops.front().Color;
      const TExcelColor& fg = (copy ? *copy : format).FillPattern.FgColor;
      if (changed || !(fg == first)) {
        if (!copy) copy = format;
        copy->FillPattern.FgColor = first;
        if (changed) {
          // The gradient is cloned before its stops are replaced, so the format passed in keeps
          // its own gradient object.
          std::shared_ptr<TExcelGradient> replaced = gradient->Clone();
          replaced->SetStops(stops);
          copy->FillPattern.SetGradient(replaced);
        }
      }
    }
  }
  // The reference points into copy or into format, so it is valid only while both live.
  return copy ? *copy : format;
}

// Row and column are 0-based. The result is -1 for a sheet without cells or a cell with no stored
// XF.
int32_t OwnXF(const TSheet& sheet, int32_t row, int32_t col) {
  return sheet.Cells ? sheet.Cells->GetXF(row, col, -1) : -1;
}

}  // namespace

// ---- the format list ----

plat::UString TDzvSpreadsheet::GetFormatStringOfXF(int32_t xf) {
  const TWorkbookGlobals& globals = *model_->Globals;
  // An index outside the cell XF table gives an empty string.
  if (xf < 0 || xf >= globals.CellXFs.Count()) return plat::UString();
  return globals.Formats.GetFormatString(globals.CellXFs.GetItem(xf)->FormatIndex);
}

int32_t TDzvSpreadsheet::GetCellHAlignment(int32_t row, int32_t col) {
  // Reads only the cell's own XF, not its row's or column's. The result is 0 when there is no
  // active sheet or no own XF.
  if (activeSheetObject_ == nullptr) return 0;
  const int32_t xf = OwnXF(*activeSheetObject_, row - 1, col - 1);
  if (xf < 0 || xf >= model_->Globals->CellXFs.Count()) return 0;
  return static_cast<int32_t>(model_->Globals->CellXFs.GetItem(xf)->HAlignment);
}

bool TDzvSpreadsheet::CellHasSpecialAlignment(int32_t row, int32_t col, int32_t alignment) {
  if (activeSheetObject_ == nullptr) return false;
  const int32_t index = OwnXF(*activeSheetObject_, row - 1, col - 1);
  if (index < 0 || index >= model_->Globals->CellXFs.Count()) return false;
  const TXFRecord& xf = *model_->Globals->CellXFs.GetItem(index);
  const THDzvAlignment h = xf.HAlignment;
  const TVDzvAlignment v = xf.VAlignment;
  // True for the given horizontal alignment, and also for wrapped text, justified or distributed
  // alignment on either axis, or rotation 255.
  return static_cast<int32_t>(h) == alignment || xf.WrapText || h == THDzvAlignment::Justify ||
         h == THDzvAlignment::Distributed || v == TVDzvAlignment::Justify || v == TVDzvAlignment::Distributed ||
         xf.Rotation == 255;
}

TDzvFormat TDzvSpreadsheet::GetFormat(int32_t xf) { return model_->Globals->GetCellFormat(xf); }

// Style formats are refused. Colours are normalised first, so formats that differ only in
// out-of-kind colours end on one XF. An equal existing XF's index is returned, so adding the same
// format twice gives the same index.
int32_t TDzvSpreadsheet::AddFormat(const TDzvFormat& format) {
  CheckModel();
  if (format.IsStyle) DzvRaiseCoreError(161);
  std::optional<TDzvFormat> copy;
  const TDzvFormat& normalized = NormalizedColors(format, copy);
  TWorkbookGlobals& globals = *model_->Globals;
  std::unique_ptr<TXFRecord> record = TXFRecord::CreateFromDzvFormat(normalized, true, globals.FormatTables(), false);
  int32_t index;
  if (globals.CellXFs.FindXF(*record, index)) return index;
  return globals.CellXFs.Add(std::move(record));
}

void TDzvSpreadsheet::SetFormat(int32_t xf, const TDzvFormat& format) {
  CheckModel();
  TWorkbookGlobals& globals = *model_->Globals;
  // xf is 0-based and indexes the style table for a style format and the cell table otherwise. The
  // stored record's kind must match the format's.
  TXFRecordList& list = format.IsStyle ? globals.StyleXFs : globals.CellXFs;
  CheckParameterRange(xf, 0, list.Count() - 1, kParamFormatIndex);
  if (list.GetItem(xf)->IsStyle != format.IsStyle) DzvRaiseCoreError(162);
  list.SetItem(xf, TXFRecord::CreateFromDzvFormat(format, true, globals.FormatTables(), false));
  // A replaced style is carried into the cell XFs that use it.
  if (format.IsStyle) globals.CellXFs.UpdateChangedStyleInCellXF(xf, globals.StyleXFs.GetItem(xf), false);
}

// ---- fonts ----

TDzvFont TDzvSpreadsheet::GetFont(int32_t index) { return model_->Globals->Fonts.GetFont(index); }

void TDzvSpreadsheet::SetFont(int32_t index, const TDzvFont& font) { model_->Globals->Fonts.SetFont(index, font); }

int32_t TDzvSpreadsheet::AddFont(const TDzvFont& font) { return model_->Globals->Fonts.AddOrFindFont(font); }

// ---- the formats of cells ----

void TDzvSpreadsheet::SetCellFormat(int32_t row, int32_t col, int32_t xf) {
  TSheet& sheet = CheckedCellSheet(row, col);
  // Raises for a sheet without cells.
  if (!sheet.Cells) DzvRaiseCoreError(0);
  TCellList& cells = *sheet.Cells;
  // An unstored cell is left unstored when xf is negative or equals what its row (or, with no row
  // format, its column) gives. For example, with no row format and column XF 15, setting 15 stores
  // nothing. A stored cell always takes xf.
  if (OwnXF(sheet, row - 1, col - 1) < 0) {
    if (xf < 0) return;
    // A blank cell only where it differs from what the row (else the
    // column) gives.
    int32_t defaultXF = -1;
    if (const TCellAndRowRecordList* list = cells.GetRowList(row - 1);
        list && list->RowRecord && list->RowRecord->HasFormat())
      defaultXF = list->RowRecord->GetXF();
    if (defaultXF < 0) defaultXF = std::max(0, sheet.ColInfo.GetColXF(col - 1));
    if (xf == defaultXF) return;
  }
  cells.SetCellXF(row - 1, col - 1, xf);
}

void TDzvSpreadsheet::SetCellFormatRange(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol,
                                         int32_t xf) {
  // Both corners are checked first; every cell then goes through SetCellFormat, so unstored cells
  // matching their row or column stay unstored. Nothing happens when a first index exceeds the
  // last.
  CheckedCellSheet(firstRow, firstCol);
  CheckedCellSheet(lastRow, lastCol);
  for (int32_t row = firstRow; row <= lastRow; ++row)
    for (int32_t col = firstCol; col <= lastCol; ++col) SetCellFormat(row, col, xf);
}

void TDzvSpreadsheet::SetCellFormatApply(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol,
                                         const TDzvFormat& format, const TDzvApplyFormat& apply,
                                         bool exteriorBorders) {
  // All four corners are checked before any cell changes.
  CheckedCellSheet(firstRow, firstCol);
  CheckedCellSheet(firstRow, lastCol);
  CheckedCellSheet(lastRow, firstCol);
  TSheet& sheet = CheckedCellSheet(lastRow, lastCol);
  // Memo for the reuse path: the last source XF and the XF it became.
  int32_t lastSource = -2;
  int32_t lastResult = -1;
  // One cell: its visible XF with the masked parts applied, added when it
  // changed. reuse: consecutive cells with the same XF share the result.
  auto applyTo = [&](int32_t row, int32_t col, const TDzvApplyFormat& mask, bool reuse) {
    const int32_t source = VisibleXFOf(sheet, row - 1, col - 1);
    // Reuse is asked for only in the plain range walk, where every cell has the same mask, so one
    // source XF always gives the same result there.
    if (reuse && source == lastSource) {
      if (lastResult != source) SetCellFormat(row, col, lastResult);
      return;
    }
    TDzvFormat current = GetFormat(source);
    // Apply reports whether the masked parts changed the format; only then is an XF found or
    // added.
    const int32_t result = mask.Apply(current, format) ? AddFormat(current) : source;
    lastSource = source;
    lastResult = result;
    if (result != source) SetCellFormat(row, col, result);
  };

  if (!exteriorBorders) {
    for (int32_t row = firstRow; row <= lastRow; ++row)
      for (int32_t col = firstCol; col <= lastCol; ++col) applyTo(row, col, apply, true);
    return;
  }
  auto sidesOnly = [&](bool top, bool bottom, bool left, bool right) {
    TDzvApplyFormat mask;
    mask.Borders = TDzvApplyBorders::CreateTracking();
    mask.Borders.Top = top;
    mask.Borders.Bottom = bottom;
    mask.Borders.Left = left;
    mask.Borders.Right = right;
    return mask;
  };
  // Visits only the outline, so corner cells are visited twice, once per side. For example, the
  // top-left cell gets its top border and then its left border.
  if (apply.IsEmpty(false)) {
    // Only border sides are asked for: the outline alone is visited.
    for (int32_t col = firstCol; col <= lastCol; ++col) {
      if (apply.Borders.Top) applyTo(firstRow, col, sidesOnly(true, false, false, false), false);
      if (apply.Borders.Bottom) applyTo(lastRow, col, sidesOnly(false, true, false, false), false);
    }
    for (int32_t row = firstRow; row <= lastRow; ++row) {
      if (apply.Borders.Left) applyTo(row, firstCol, sidesOnly(false, false, true, false), false);
      if (apply.Borders.Right) applyTo(row, lastCol, sidesOnly(false, false, false, true), false);
    }
    return;
  }
  // Other parts go to every cell, but borders are limited to the sides on the range's outline: a
  // corner cell gets two sides, an inner cell none, and a one-cell range all four. Reuse is off
  // because the mask changes from cell to cell.
  for (int32_t row = firstRow; row <= lastRow; ++row)
    for (int32_t col = firstCol; col <= lastCol; ++col) {
      TDzvApplyFormat mask = apply;
      mask.Borders = TDzvApplyBorders::CreateTracking();
      mask.Borders.Top = row == firstRow;
      mask.Borders.Bottom = row == lastRow;
      mask.Borders.Left = col == firstCol;
      mask.Borders.Right = col == lastCol;
      applyTo(row, col, mask, false);
    }
}

// Returns the cell's own XF, or -1 when it has none, not the row or column format it shows.
int32_t TDzvSpreadsheet::GetCellFormat(int32_t row, int32_t col) {
  CheckActiveSheet();
  return GetCellFormatOnSheet(activeSheet_, row, col);
}

int32_t TDzvSpreadsheet::GetCellFormatOnSheet(int32_t sheet, int32_t row, int32_t col) {
  return OwnXF(CheckedCellSheetOn(sheet, row, col), row - 1, col - 1);
}

// ---- named and built-in styles ----

plat::UString TDzvSpreadsheet::GetStyleName(int32_t index) { return model_->Globals->Styles.GetStyleName(index - 1); }

// index is 1-based into the style list.
TDzvFormat TDzvSpreadsheet::GetStyleFormat(int32_t index) {
  TWorkbookGlobals& globals = *model_->Globals;
  return globals.GetStyleFormat(globals.Styles.GetStyleXFAt(index - 1));
}

TDzvFormat TDzvSpreadsheet::GetStyle(const plat::UString& name, bool asCellFormat) {
  TWorkbookGlobals& globals = *model_->Globals;
  TDzvFormat result;
  // A named style is looked up first, then the name is read as a built-in style name. If neither
  // matches, the result is a Null format.
  const int32_t styleXF = globals.Styles.GetStyleIndex(name);
  if (styleXF >= 0) {
    result = globals.GetStyleFormat(styleXF);
  } else {
    const int32_t id = ParseBuiltInStyleName(name);
    result = id >= 0 ? BuiltInStyleFormat(id) : TDzvFormat::Null();
  }
  // As a cell format, the result names the style as its parent.
  if (asCellFormat) {
    result.IsStyle = false;
    result.Parent = name;
  }
  return result;
}

void TDzvSpreadsheet::RenameStyle(const plat::UString& oldName, const plat::UString& newName) {
  CheckModel();
  model_->Globals->Styles.RenameStyle(oldName, newName);
}

void TDzvSpreadsheet::SetStyle(const plat::UString& name, const TDzvFormat& format) {
  CheckModel();
  model_->Globals->SetStyleFormat(name, format);
}

void TDzvSpreadsheet::DeleteStyle(const plat::UString& name) {
  CheckModel();
  model_->Globals->Styles.DeleteStyle(name, model_->Globals->CellXFs);
}

plat::UString TDzvSpreadsheet::GetBuiltInStyleName(int32_t styleId, int32_t level) {
  return BuiltInStyleName(styleId, level - 1);
}

bool TDzvSpreadsheet::TryGetBuiltInStyleType(const plat::UString& name, int32_t& styleId, int32_t& level) {
  int32_t parsedLevel = -1;
  styleId = ParseBuiltInStyleName(name, parsedLevel);
  // level comes back 1-based only for style ids 1 and 2, and 0 for any other. The result tells
  // whether the name was read as a built-in style at all.
  level = styleId == 1 || styleId == 2 ? parsedLevel + 1 : 0;
  return styleId >= 0;
}

}  // namespace dzv
