/*
 * Moves a sheet between a legacy xls workbook file and an IGridControl, in either direction.
 * Import opens the file through FileFactory, caches the sheet names and picks a sheet by name or
 * number. It then copies sizes, pictures, merged blocks, formats, values, comments and row groups
 * into the grid, shifted by the location options and scaled by the zoom. Export opens or creates
 * the workbook, finds or inserts the target sheet and makes room according to the insert mode. It
 * then writes each exported grid cell with a format built from the cell's layout, mapping colours
 * onto palette entries. Each opened file is closed by TCloseGuard when the operation ends, even on
 * an exception.
 */
#include "gridbridge/GridExcelIO.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/core/DzvMessages.h"
#include "engine/core/ExcelColor.h"
#include "engine/core/RichString.h"
#include "gridbridge/GridControl.h"
#include "gridbridge/GridExcelImport.h"
#include "gridbridge/LegacyXlsFile.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CaseMapping.h"
#include "platform/rtl/DesktopOpen.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace gridbridge {

namespace {

// Upper-cases without changing the string's length; sheet names and file extensions are compared
// through it.
plat::UString Upper(const plat::UString& s) { return plat::UpperCaseKeepLength(s); }

[[noreturn]] void RaiseNoGrid() {
  throw plat::Exception(plat::UString(u"There is no DOZOVIVari assigned to this component"));
}

plat::UString Decimal(int64_t v) { return plat::FromUtf8(std::to_string(v)); }

// "A" for 1, "Z" for 26, "AA" for 27.
plat::UString ColumnLetters(int32_t col) {
  plat::UString s;
  // Bijective base 26: for 28, 27 % 26 = 1 gives B, then col becomes 1 and puts A in front, giving
  // "AB".
  for (; col > 0; col = (col - 1) / 26) s.insert(s.begin(), char16_t(u'A' + (col - 1) % 26));
  return s;
}

// Closes the workbook when the operation ends; errors while closing are
// ignored.
class TCloseGuard {
 public:
  explicit TCloseGuard(ILegacyXlsFile& file) : file_(file) {}
  ~TCloseGuard() {
    try {
      file_.CloseFile();
    } catch (...) {
    }
  }

 private:
  ILegacyXlsFile& file_;
};

// Keeps the colour's RGB bits and forces full alpha.
uint32_t Opaque(dzv::TUIColor c) { return 0xFF000000u | (c.ToArgb() & 0x00FFFFFFu); }

// Squared distance over red, green and blue; alpha is ignored.
int64_t Distance(uint32_t a, uint32_t b) {
  const int64_t dr = int64_t((a >> 16) & 0xFF) - int64_t((b >> 16) & 0xFF);
  const int64_t dg = int64_t((a >> 8) & 0xFF) - int64_t((b >> 8) & 0xFF);
  const int64_t db = int64_t(a & 0xFF) - int64_t(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

void TGridIOOptions::Assign(const TGridIOOptions* source) {
  // A null source leaves the options unchanged; only the six import flags are copied.
  if (!source) return;
  ImportCellProperties = source->ImportCellProperties;
  ImportCellFormats = source->ImportCellFormats;
  ImportCellSizes = source->ImportCellSizes;
  ImportImages = source->ImportImages;
  ImportClearCells = source->ImportClearCells;
  ImportPrintOptions = source->ImportPrintOptions;
}

// For 1 fixed row and 2 fixed columns this gives "=$A$1:$IV$1,$A$1:$B$65536". With neither, it
// gives an empty string, which the export takes as no print titles.
plat::UString PrintTitlesFormula(int32_t fixedRows, int32_t fixedCols) {
  std::vector<plat::UString> parts;
  if (fixedRows > 0) parts.push_back(u"$A$1:$IV$" + Decimal(fixedRows));
  if (fixedCols > 0) parts.push_back(u"$A$1:$" + ColumnLetters(fixedCols) + u"$65536");
  if (parts.empty()) return plat::UString();
  plat::UString formula = u"=" + parts[0];
  for (size_t i = 1; i < parts.size(); ++i) formula += u"," + parts[i];
  return formula;
}

// Scans palette entries 1 through 55 for the smallest squared distance. Ties keep the lower index,
// and an exact match stops the scan.
int32_t NearestPaletteIndex(ILegacyXlsFile& file, uint32_t rgb) {
  int32_t best = 1;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 1; i <= 55; ++i) {
    const int64_t d = Distance(file.GetPaletteColor(i).ToArgb(), rgb);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

// Removes every tag and turns BR tags into CRLF, ignoring case and spaces, and replaces three
// entities. E.g. "a<br />b&amp;c" becomes "a", CRLF, "b&c". A "<" with no closing ">" keeps the
// rest of the text as it is.
plat::UString StripHtmlTags(const plat::UString& text) {
  plat::UString out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'<') {
      const size_t close = text.find(u'>', i);
      if (close == plat::UString::npos) {
        out.append(text, i, plat::UString::npos);
        break;
      }
      plat::UString tag = Upper(text.substr(i + 1, close - i - 1));
      tag.erase(std::remove(tag.begin(), tag.end(), u' '), tag.end());
      if (tag == u"BR" || tag == u"BR/") out += u"\r\n";
      i = close + 1;
      continue;
    }
    // Other entities, and a lone "&", are copied through as ordinary characters.
    if (text[i] == u'&') {
      static const std::pair<const char16_t*, char16_t> kEntities[] = {
          {u"&nbsp;", u' '}, {u"&amp;", u'&'}, {u"&quot;", u'"'}};
      bool replaced = false;
      for (const auto& [entity, ch] : kEntities) {
        const plat::UString e(entity);
        if (text.compare(i, e.size(), e) == 0) {
          out += ch;
          i += e.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += text[i++];
  }
  return out;
}

TDOZOVIVariExcelIO::TDOZOVIVariExcelIO() : options_(std::make_unique<TGridIOOptions>()) {
  // Each import, export and name load asks this factory for a fresh file.
  FileFactory = [] { return CreateLegacyXlsFile(); };
}

TDOZOVIVariExcelIO::~TDOZOVIVariExcelIO() = default;

void TDOZOVIVariExcelIO::SetOptions(std::unique_ptr<TGridIOOptions> options) {
  // A null options object is replaced by defaults, so options_ is never null.
  options_ = options ? std::move(options) : std::make_unique<TGridIOOptions>();
}

std::unique_ptr<ILegacyXlsFile> TDOZOVIVariExcelIO::NewFile() const { return FileFactory(); }

bool TDOZOVIVariExcelIO::OpenForReading(ILegacyXlsFile& file, const plat::UString& fileName) {
  // The extension is compared upper-cased, so ".csv" and ".Csv" are both refused.
  const plat::UString ext = Upper(plat::FromUtf8(std::filesystem::path(plat::ToUtf8(fileName)).extension().string()));
  // Delimited text is not read: the workbook stays empty.
  if (ext == u".CSV" || ext == u".TXT") return false;
  file.OpenFile(fileName);
  return true;
}

void TDOZOVIVariExcelIO::FillSheetNames(ILegacyXlsFile& file) {
  std::vector<plat::UString> names;
  const int32_t count = file.SheetCount();
  // Sheets are 1-based, and the loop leaves the last sheet active.
  for (int32_t s = 1; s <= count; ++s) {
    file.SetActiveSheet(s);
    names.push_back(file.GetActiveSheetName());
  }
  // The cached names are replaced only after every name was read, so a failure keeps the previous
  // list.
  sheetNames_ = std::move(names);
}

void TDOZOVIVariExcelIO::LoadSheetNames(const plat::UString& fileName) {
  dzv::DzvOpenRefusingLackOfMemory(fileName, [&] {
    std::unique_ptr<ILegacyXlsFile> file = NewFile();
    TCloseGuard close(*file);
    if (OpenForReading(*file, fileName)) FillSheetNames(*file);
  });
}

void TDOZOVIVariExcelIO::XLSImport(const plat::UString& fileName) {
  dzv::DzvOpenRefusingLackOfMemory(fileName, [&] { ImportCore(fileName, nullptr, std::nullopt); });
}

void TDOZOVIVariExcelIO::XLSImport(const plat::UString& fileName, const plat::UString* sheetName) {
  // A null name is refused up front, with the same message an unknown name gets.
  if (!sheetName) throw plat::Exception(plat::UString(u"Invalid sheet name: \"\""));
  dzv::DzvOpenRefusingLackOfMemory(fileName, [&] { ImportCore(fileName, sheetName, std::nullopt); });
}

void TDOZOVIVariExcelIO::XLSImport(const plat::UString& fileName, int32_t sheetNumber) {
  dzv::DzvOpenRefusingLackOfMemory(fileName, [&] { ImportCore(fileName, nullptr, sheetNumber); });
}

void TDOZOVIVariExcelIO::ImportCore(const plat::UString& fileName, const plat::UString* sheetName,
                                    std::optional<int32_t> sheetNumber) {
  std::unique_ptr<ILegacyXlsFile> file = NewFile();
  TCloseGuard close(*file);
  // The file is opened before the grid is checked, so an open failure is raised even when no grid
  // is assigned.
  const bool read = OpenForReading(*file, fileName);
  if (!Grid) RaiseNoGrid();
  if (read) FillSheetNames(*file);
  const int32_t count = read ? file->SheetCount() : 0;
  int32_t sheet = 1;
  // Names match case-insensitively, and the last matching sheet wins; a name that matches nothing
  // raises.
  if (sheetName) {
    sheet = 0;
    const plat::UString wanted = Upper(*sheetName);
    for (int32_t i = 0; i < static_cast<int32_t>(sheetNames_.size()) && i < count; ++i)
      if (Upper(sheetNames_[static_cast<size_t>(i)]) == wanted) sheet = i + 1;
    if (sheet == 0) throw plat::Exception(u"Invalid sheet name: \"" + *sheetName + u"\"");
  } else if (sheetNumber) {
    // Numbers below 1 become 1, and numbers above the sheet count raise; e.g. 5 in a three-sheet
    // file raises "not in the range 1-3".
    sheet = *sheetNumber < 1 ? 1 : *sheetNumber;
    if (sheet > count)
      throw plat::Exception(u"The index \"" + Decimal(sheet) + u"\" of the property \"ActiveSheet\" is not in the range 1-" +
                            Decimal(count));
  }
  // A delimited text file gets here only to check the selector; the grid is left untouched.
  if (!read) return;
  file->SetActiveSheet(sheet);
  file->SelectSheet(sheet);
  file->ParseComments();
  sheetNum_ = sheet;
  sheetTot_ = count;
  ImportSheetCore(*file);
}

void TDOZOVIVariExcelIO::ImportSheetCore(ILegacyXlsFile& file) {
  IGridControl& grid = *Grid;
  const TGridIOOptions& o = *options_;
  TGridUpdate update(grid);
  // Scale factor taken from the sheet's own zoom when ZoomSaved is set, otherwise from the
  // component's zoom; 75 percent gives 0.75.
  const double f = (ZoomSaved ? file.GetSheetZoom() : zoom_) / 100.0;
  // Shift from sheet to grid coordinates. With grid start 1 and sheet start 3, rowShift is -2, so
  // sheet row 3 lands in grid row 1.
  const int32_t rowShift = GetGridStartRow() - GetXlsStartRow();
  const int32_t colShift = GetGridStartCol() - GetXlsStartCol();
  if (o.ImportClearCells) grid.Clear();
  const int32_t maxRow = file.MaxRow();
  const int32_t maxCol = file.MaxCol();
  if (AutoResizeGrid) {
    // The grid is sized to the last used row plus the shift and any footer rows. It is resized
    // only when that exceeds the fixed rows, which can also shrink it.
    const int32_t rows = maxRow + rowShift + 1 + grid.FixedFooterRows();
    if (rows > grid.FixedRows()) grid.SetRowCount(rows);
    const int32_t cols = maxCol + colShift + 1 + grid.FixedRightColumns();
    if (cols > grid.FixedColumns()) grid.SetColumnCount(cols);
  }
  constexpr double kRowDivisor = 15;
  constexpr double kColDivisor = 256.0 / 7;
  if (o.ImportCellSizes) {
    // Heights are divided by 15 and widths by 256/7, then scaled by the zoom, plus 1. E.g. a
    // height of 300 at 100 percent gives 21 pixels, and a width of 2560 gives 71.
    grid.SetDefaultRowHeight(RoundInt(file.GetDefaultRowHeight() / kRowDivisor * f) + 1);
    grid.SetDefaultColumnWidth(RoundInt(file.GetDefaultColWidth() / kColDivisor * f) + 1);
  }
  if (o.ImportImages) {
    const int32_t count = file.GetPictureCount();
    for (int32_t i = 1; i <= count; ++i) {
      dzv::TClientAnchor a;
      const plat::TBytes bytes = file.GetPicture(i, a);
      if (a.IsNull()) continue;
      // Past these offsets, the anchor's first cell counts as the next column or row.
      const int32_t c = a.Col1 + (a.Dx1 > 512 ? 1 : 0);
      const int32_t d = a.Row1 + (a.Dy1 > 127 ? 1 : 0);
      if (AutoResizeGrid) {
        // The grid grows to hold the picture's last column and row, but only when that exceeds the
        // fixed count.
        if (grid.ColumnCount() < a.Col2 + colShift + 1 && grid.FixedColumns() < a.Col2 + colShift + 1)
          grid.SetColumnCount(a.Col2 + colShift + 1);
        if (grid.RowCount() < a.Row2 + rowShift + 1 && grid.FixedRows() < a.Row2 + rowShift + 1)
          grid.SetRowCount(a.Row2 + rowShift + 1);
      }
      // Pictures that start before the imported area, or that do not fit a grid that could not
      // grow, are skipped.
      if (a.Row1 < GetXlsStartRow() || a.Col1 < GetXlsStartCol() || grid.ColumnCount() < a.Col2 + colShift ||
          grid.RowCount() < a.Row2 + rowShift)
        continue;
      grid.CreateBitmap(c + colShift, d + rowShift).LoadFromBytes(bytes);
      // A picture spanning more than one cell has its block merged, so the bitmap covers it.
      if (a.Col2 - c + 1 > 1 || a.Row2 - d + 1 > 1)
        grid.MergeCells(c + colShift, d + rowShift, a.Col2 - c + 1, a.Row2 - d + 1);
    }
  }
  // Only cells the grid can hold after shifting are imported.
  const int32_t lastRow = std::min(maxRow, grid.RowCount() - rowShift - 1);
  const int32_t lastCol = std::min(maxCol, grid.ColumnCount() - colShift - 1);
  if (o.ImportCellSizes) {
    for (int32_t r = GetXlsStartRow(); r <= lastRow; ++r)
      grid.SetRowHeight(r + rowShift, RoundInt(file.GetRowHeight(r) / kRowDivisor * f) + 1);
    for (int32_t c = GetXlsStartCol(); c <= lastCol; ++c)
      grid.SetColWidth(c + colShift, RoundInt(file.GetColWidth(c) / kColDivisor * f) + 1);
  }
  auto paletteColor = [&](const dzv::TExcelColor& color, uint32_t otherwise) {
    // Only indexed colours 1 to 56 are looked up in the palette. Any other colour takes the
    // fallback: black for text, transparent white for fill.
    if (color.ColorType == dzv::TColorType::Indexed && color.Index >= 1 && color.Index <= 56)
      return Opaque(file.GetPaletteColor(color.Index));
    return otherwise;
  };
  for (int32_t r = GetXlsStartRow(); r <= lastRow; ++r) {
    for (int32_t c = GetXlsStartCol(); c <= lastCol; ++c) {
      const int32_t gc = c + colShift, gr = r + rowShift;
      const dzv::TDzvFormat format = file.GetCellVisibleFormat(r, c);
      const dzv::TXlsCellRange merged = file.GetCellMergedBounds(r, c);
      if (!merged.IsNull()) {
        // Cells inside a merged block other than its top-left are skipped entirely, with no
        // format, value or alignment set.
        if (merged.Top != r || merged.Left != c) continue;
        if (merged.RowCount() > 1 || merged.ColCount() > 1)
          grid.MergeCells(gc, gr, merged.ColCount(), merged.RowCount());
      }
      if (o.ImportLockedCellsAsReadonly) grid.SetReadOnly(gc, gr, format.Locked);
      const dzv::TCellValue value = file.GetCellValue(r, c);
      if (o.ImportCellProperties) {
        // Size20 is divided by 20, scaled and truncated; 220 at 75 percent gives 8.25 and so 8.
        grid.SetFontSize(gc, gr, static_cast<int32_t>(std::trunc(format.Font.Size20 / 20.0 * f)));
        grid.SetFontName(gc, gr, format.Font.Name);
        const uint16_t style = format.Font.Style;
        // Style flags are ORed into what the cell already has, so bits from a previous import stay
        // unless the grid was cleared.
        if (style & dzv::FsBold) grid.SetFontStyles(gc, gr, grid.FontStyles(gc, gr) | GfsBold);
        if (style & dzv::FsItalic) grid.SetFontStyles(gc, gr, grid.FontStyles(gc, gr) | GfsItalic);
        if (style & dzv::FsStrikeOut) grid.SetFontStyles(gc, gr, grid.FontStyles(gc, gr) | GfsStrikeOut);
        if (format.Font.Underline != dzv::TDzvUnderline::None)
          grid.SetFontStyles(gc, gr, grid.FontStyles(gc, gr) | GfsUnderline);
        grid.SetFontColor(gc, gr, paletteColor(format.Font.Color, 0xFF000000u));
        grid.SetColor(gc, gr,
                      format.FillPattern.Pattern != dzv::TDzvPatternStyle::None
                          ? paletteColor(format.FillPattern.FgColor, 0x00FFFFFFu)
                          : 0x00FFFFFFu);
        // The sheet rotation is negated to give the grid's angle.
        grid.SetAngle(gc, gr, -int32_t(format.Rotation));
      }
      // A formula is aligned and formatted by its cached result.
      const dzv::TCellValue shown = value.IsFormula() ? dzv::TCellValue::FromSingleFormulaValue(value.FormulaResult)
                                                      : value;
      switch (format.HAlignment) {
        case dzv::THDzvAlignment::Left: grid.SetHorzAlignment(gc, gr, TGridTextAlign::Leading); break;
        case dzv::THDzvAlignment::Center: grid.SetHorzAlignment(gc, gr, TGridTextAlign::Center); break;
        case dzv::THDzvAlignment::Right: grid.SetHorzAlignment(gc, gr, TGridTextAlign::Trailing); break;
        // General alignment follows the value: booleans are centred, strings lead, and numbers and
        // everything else trail.
        default:
          grid.SetHorzAlignment(gc, gr,
                                shown.IsBoolean()  ? TGridTextAlign::Center
                                : shown.IsString() ? TGridTextAlign::Leading
                                                   : TGridTextAlign::Trailing);
      }
      switch (format.VAlignment) {
        case dzv::TVDzvAlignment::Top: grid.SetVertAlignment(gc, gr, TGridTextAlign::Leading); break;
        case dzv::TVDzvAlignment::Center: grid.SetVertAlignment(gc, gr, TGridTextAlign::Center); break;
        default: grid.SetVertAlignment(gc, gr, TGridTextAlign::Trailing);
      }
      if (value.IsEmpty()) continue;
      plat::UString text;
      // With ImportFormulas, a formula whose text starts with "=" is put in as that text instead
      // of its result.
      if (o.ImportFormulas && value.IsFormula() && value.GetAsFormula().Text.starts_with(u"=")) {
        text = value.GetAsFormula().Text;
      } else {
        dzv::TUIColor color = dzv::TUIColor::Empty();
        const plat::UString rendered = file.FormatValue(shown, format.Format, color);
        // A colour chosen by the number format overrides the font colour set above.
        if (o.ImportCellProperties && !color.IsEmpty()) grid.SetFontColor(gc, gr, Opaque(color));
        // Without ImportCellFormats, whole numbers below 1e15 become plain integers, e.g. 1234
        // whatever its number format; other values keep the formatted text.
        if (!o.ImportCellFormats && shown.IsNumber() && std::floor(shown.Number) == shown.Number &&
            std::fabs(shown.Number) < 1e15)
          text = Decimal(static_cast<int64_t>(shown.Number));
        else
          text = rendered;
      }
      grid.SetCell(gc, gr, GridCellText(text));
    }
    if (o.ImportCellProperties) {
      // The row's comments are placed at their own column plus the column shift.
      const int32_t comments = file.CommentCountInRow(r);
      for (int32_t i = 1; i <= comments; ++i)
        grid.SetComment(file.GetCommentColumn(r, i) + colShift, r + rowShift, file.GetCommentText(r, i));
    }
    // Progress is reported once per row, relative to XlsStartRow.
    if (OnProgress) OnProgress(*this, sheetNum_, sheetTot_, r - GetXlsStartRow(), lastRow - GetXlsStartRow());
  }
  if (o.ImportCellProperties && lastRow >= GetXlsStartRow()) {
    // Outline levels are read once for the imported rows and indexed from XlsStartRow.
    std::vector<int32_t> levels;
    for (int32_t a = GetXlsStartRow(); a <= lastRow; ++a) levels.push_back(file.GetRowOutlineLevel(a));
    auto level = [&](int32_t a) { return levels[static_cast<size_t>(a - GetXlsStartRow())]; };
    // For each level from 1 to 7, a run that starts at a row of exactly that level and continues
    // through rows of that level or deeper becomes one node. E.g. rows 4 to 6 at level 1 give
    // AddNode(3, 4): one row above the run, plus the run.
    for (int32_t lv = 1; lv <= 7; ++lv)
      for (int32_t a = GetXlsStartRow(); a <= lastRow;) {
        if (level(a) != lv) {
          ++a;
          continue;
        }
        int32_t b = a + 1;
        while (b <= lastRow && level(b) >= lv) ++b;
        grid.AddNode(a - 1, b - a + 1);
        a = b;
      }
  }
}

void TDOZOVIVariExcelIO::XLSExport(const plat::UString& fileName, const plat::UString& sheetName,
                                   TInsertInSheet mode, int32_t selectSheet, int32_t position) {
  if (!Grid) RaiseNoGrid();
  const bool exists = std::filesystem::exists(std::filesystem::path(plat::ToUtf8(fileName)));
  // The existing file stays in place until the new one has been written
  // beside it and renamed over it: a failed export loses nothing.
  bool startNew = false;
  // omNever keeps an existing file and writes into it, and omAlways starts a new workbook. omWarn
  // starts new only after the handler confirms; a missing handler or a refusal cancels the export.
  // When no file exists, every mode writes a new workbook.
  switch (options_->ExportOverwrite) {
    case TOverwriteMode::omNever: break;
    case TOverwriteMode::omAlways: startNew = true; break;
    case TOverwriteMode::omWarn:
      if (exists) {
        plat::UString message = options_->ExportOverwriteMessage;
        const size_t at = message.find(u"%s");
        // Only the first "%s" is replaced with the file name.
        if (at != plat::UString::npos) message.replace(at, 2, fileName);
        if (!OnConfirmOverwrite || !OnConfirmOverwrite(message)) return;
        startNew = true;
      }
      break;
  }
  ExportToFile(fileName, sheetName, mode, selectSheet, position, startNew);
  if (options_->ExportShowInExcel) {
    // A show handler takes precedence over opening the file with the default application.
    if (OnShowFile) OnShowFile(fileName);
    else plat::OpenWithDefaultApplication(std::filesystem::path(plat::ToUtf8(fileName)));
  }
}

void TDOZOVIVariExcelIO::ExportToFile(const plat::UString& fileName, const plat::UString& sheetName,
                                      TInsertInSheet mode, int32_t selectSheet, int32_t position, bool startNew) {
  std::unique_ptr<ILegacyXlsFile> file = NewFile();
  TCloseGuard close(*file);
  // startNew ignores the existing file, so the workbook is built fresh.
  const bool exists = !startNew && std::filesystem::exists(std::filesystem::path(plat::ToUtf8(fileName)));
  if (exists) {
    file->OpenFile(fileName);
    int32_t found = 0;
    const plat::UString wanted = Upper(sheetName);
    // An empty sheet name never matches, so the grid goes into a newly inserted sheet; with
    // several matches, the last one is used.
    for (int32_t s = 1; s <= file->SheetCount() && !sheetName.empty(); ++s) {
      file->SetActiveSheet(s);
      if (Upper(file->GetActiveSheetName()) == wanted) found = s;
    }
    if (found > 0) {
      file->SetActiveSheet(found);
      // Rows are counted from the grid start row, and columns only where they will be exported, so
      // the inserted space matches what is written.
      const int32_t gridRows = Grid->RowCount() - GetGridStartRow();
      int32_t gridCols = 0;
      for (int32_t c = GetGridStartCol(); c < Grid->ColumnCount(); ++c)
        if (options_->ExportHiddenColumns || Grid->ColumnVisible(c)) ++gridCols;
      switch (mode) {
        case TInsertInSheet::InsertInSheet_Clear: file->ClearSheet(); break;
        case TInsertInSheet::InsertInSheet_OverwriteCells: break;
        case TInsertInSheet::InsertInSheet_InsertRows:
          if (gridRows > 0) file->InsertRows(GetXlsStartRow(), gridRows);
          break;
        case TInsertInSheet::InsertInSheet_InsertRowsExceptFirstAndSecond:
          // E.g. 10 grid rows insert 8 sheet rows below the start row.
          if (gridRows > 2) file->InsertRows(GetXlsStartRow() + 1, gridRows - 2);
          break;
        case TInsertInSheet::InsertInSheet_InsertCols:
          if (gridCols > 0) file->InsertCols(GetXlsStartCol(), gridCols);
          break;
        case TInsertInSheet::InsertInSheet_InsertColsExceptFirstAndSecond:
          if (gridCols > 2) file->InsertCols(GetXlsStartCol() + 1, gridCols - 2);
          break;
      }
    } else {
      const int32_t count = file->SheetCount();
      // A position outside 1..count appends; e.g. position 0 in a three-sheet file inserts sheet
      // 4.
      const int32_t before = position >= 1 && position <= count ? position : count + 1;
      file->InsertEmptySheet(before);
      file->SetActiveSheet(before);
    }
  } else {
    file->NewFile();
  }
  sheetNum_ = 1;
  sheetTot_ = 1;
  ExportSheetCore(*file);
  // The sheet is renamed after writing; an empty name keeps the name it has.
  if (!sheetName.empty()) file->SetActiveSheetName(sheetName);
  // An out-of-range selectSheet leaves the selection as it is.
  if (selectSheet >= 1 && selectSheet <= file->SheetCount()) file->SelectSheet(selectSheet);
  file->Save(fileName);
}

void TDOZOVIVariExcelIO::ExportSheetCore(ILegacyXlsFile& file) {
  IGridControl& grid = *Grid;
  const TGridIOOptions& o = *options_;
  if (o.ExportPrintOptions) {
    file.SetPrintScale(100);
    // Clears the option bit with value 4 and keeps the others.
    file.SetPrintOptions(file.GetPrintOptions() & ~4);
    const plat::UString titles = PrintTitlesFormula(grid.FixedRows(), grid.FixedColumns());
    if (!titles.empty()) file.SetPrintTitles(titles);
  }
  file.SetOutlineSummaryRowsBelowDetail(o.ExportSummaryRowsBelowDetail);
  file.SetOutlineSummaryColsRightOfDetail(o.ExportSummaryRowsBelowDetail);
  file.SetShowGridLines(o.ExportShowGridLines);

  // Palette entries given to colours of the grid (with the workbook's own
  // palette kept).
  std::vector<bool> used;
  // With the standard palette, grid colours are only matched to the nearest entry; otherwise
  // unused entries may be redefined.
  if (!o.UseExcelStandardColorPalette) {
    used = file.GetUsedPaletteColors();
    // Padded to 57 entries, so indexes 1 to 56 can be used directly.
    used.resize(57, false);
  }
  auto paletteIndex = [&](uint32_t argb) {
    const uint32_t rgb = argb & 0x00FFFFFFu;
    // Tries an exact palette match first. Next it takes the first unused entry from 4 to 56,
    // redefines it to the colour and marks it used. Once all entries are taken, it falls back to
    // the nearest entry.
    if (o.UseExcelStandardColorPalette) return NearestPaletteIndex(file, rgb);
    for (int32_t i = 1; i <= 56; ++i)
      if ((file.GetPaletteColor(i).ToArgb() & 0x00FFFFFFu) == rgb) return i;
    for (int32_t i = 4; i <= 56; ++i)
      if (!used[static_cast<size_t>(i)]) {
        used[static_cast<size_t>(i)] = true;
        file.SetPaletteColor(i, dzv::TUIColor::FromArgb(0xFF000000u | rgb));
        return i;
      }
    return NearestPaletteIndex(file, rgb);
  };

  // The grid columns exported, in order (hidden ones only when asked).
  std::vector<int32_t> cols;
  // Exported columns are packed side by side: grid columns 1 and 3, with 2 hidden, go to sheet
  // columns XlsStartCol and XlsStartCol + 1.
  for (int32_t c = GetGridStartCol(); c < grid.ColumnCount(); ++c)
    if (o.ExportHiddenColumns || grid.ColumnVisible(c)) cols.push_back(c);
  const int32_t rowTot = grid.RowCount() - GetGridStartRow();

  if (o.ExportCellSizes) {
    auto toUnits = [](int32_t pixels, double mult) {
      // Inverse of the import sizing: a 21-pixel row gives 20 × 15 = 300; results below 1 become
      // 0.
      const int32_t v = RoundInt((pixels - 1) * mult);
      return v < 1 ? 0 : v;
    };
    for (int32_t r = GetGridStartRow(); r < grid.RowCount(); ++r)
      file.SetRowHeight(r - GetGridStartRow() + GetXlsStartRow(), toUnits(grid.RowHeight(r), 15));
    for (size_t i = 0; i < cols.size(); ++i)
      file.SetColWidth(static_cast<int32_t>(i) + GetXlsStartCol(), toUnits(grid.ColWidth(cols[i]), 256.0 / 7));
  }

  for (int32_t r = GetGridStartRow(); r < grid.RowCount(); ++r) {
    const int32_t xr = r - GetGridStartRow() + GetXlsStartRow();
    for (size_t i = 0; i < cols.size(); ++i) {
      const int32_t gc = cols[i];
      const int32_t xc = static_cast<int32_t>(i) + GetXlsStartCol();
      const TGridSpan span = grid.CellSpan(gc, r);
      const bool first = span.Col == gc && span.Row == r;
      // Only the first cell of a merged block is written; the others receive its format further
      // down.
      if (!first) continue;
      if (span.ColCount > 1 || span.RowCount > 1) file.MergeCells(xr, xc, xr + span.RowCount - 1, xc + span.ColCount - 1);

      plat::UString text = grid.Cell(gc, r);
      if (!o.ExportHTMLTags) text = StripHtmlTags(text);
      dzv::TDzvFormat format = dzv::TDzvFormat::CreateStandard();
      const plat::UString fontName = grid.FontName(gc, r);
      if (!fontName.empty()) format.Font.Name = fontName;
      const int32_t size = grid.FontSize(gc, r);
      // The size is stored times 20; a size of 0 or less keeps the standard size.
      if (size > 0) format.Font.Size20 = RoundInt(size * 20.0);
      const uint32_t styles = grid.FontStyles(gc, r);
      format.Font.Style = uint16_t((styles & GfsBold ? dzv::FsBold : 0) | (styles & GfsItalic ? dzv::FsItalic : 0) |
                                   (styles & GfsStrikeOut ? dzv::FsStrikeOut : 0));
      format.Font.Underline = styles & GfsUnderline ? dzv::TDzvUnderline::Single : dzv::TDzvUnderline::None;
      format.Font.Color = dzv::TExcelColor::FromIndex(paletteIndex(grid.FontColor(gc, r)));
      const uint32_t fill = grid.Color(gc, r);
      // Fills with zero alpha, or opaque white, count as no fill. So the transparent white that
      // the import gives unfilled cells comes back unfilled.
      if ((fill >> 24) != 0 && fill != 0xFFFFFFFFu) {
        format.FillPattern.Pattern = dzv::TDzvPatternStyle::Solid;
        format.FillPattern.FgColor = dzv::TExcelColor::FromIndex(paletteIndex(fill));
      }
      const int32_t angle = grid.Angle(gc, r);
      // Positive angles up to 90 are stored as they are. Negative angles become 90 plus their
      // size, capped, so -45 gives 135 and -120 gives 180.
      format.Rotation = uint8_t(angle > 0 ? std::min(angle, 90) : angle < 0 ? 90 + std::min(-angle, 90) : 0);
      switch (grid.HorzAlignment(gc, r)) {
        case TGridTextAlign::Leading: format.HAlignment = dzv::THDzvAlignment::Left; break;
        case TGridTextAlign::Center: format.HAlignment = dzv::THDzvAlignment::Center; break;
        case TGridTextAlign::Trailing: format.HAlignment = dzv::THDzvAlignment::Right; break;
      }
      switch (grid.VertAlignment(gc, r)) {
        case TGridTextAlign::Leading: format.VAlignment = dzv::TVDzvAlignment::Top; break;
        case TGridTextAlign::Center: format.VAlignment = dzv::TVDzvAlignment::Center; break;
        case TGridTextAlign::Trailing: format.VAlignment = dzv::TVDzvAlignment::Bottom; break;
      }
      if (o.ExportReadonlyCellsAsLocked) format.Locked = grid.ReadOnly(gc, r);
      // A line break in the text forces wrapping even when ExportWordWrapped is off.
      if (o.ExportWordWrapped || text.find(u'\n') != plat::UString::npos) format.WrapText = true;
      plat::UString formula;
      // The handlers run in this order: they may supply a formula, change the format, and decide
      // whether the text goes in as a string.
      if (OnGetCellFormula) OnGetCellFormula(*this, gc, r, formula);
      if (OnCellFormat) OnCellFormat(*this, gc, r, format);
      bool asString = !o.ExportCellFormats;
      if (OnExportColumnFormat) OnExportColumnFormat(*this, gc, r, text, asString);

      int32_t xf = -1;
      // xf stays -1 without ExportCellProperties, so cells are written without a format of their
      // own.
      if (o.ExportCellProperties) xf = file.AddFormat(format);
      // Order of precedence: a handler formula, then text beginning with "=" (both only with
      // ExportFormulas). Then an empty cell that only takes the format, then a plain string. Last
      // comes text parsed with the date and time formats.
      if (!formula.empty() && o.ExportFormulas) {
        file.SetCellFormula(xr, xc, formula, xf);
      } else if (o.ExportFormulas && text.starts_with(u"=")) {
        file.SetCellFormula(xr, xc, text, xf);
      } else if (text.empty()) {
        if (xf >= 0) file.SetCellFormat(xr, xc, xf);
      } else if (asString) {
        file.SetCellString(xr, xc, text, xf);
      } else {
        plat::UString dateFormat = DateFormat, timeFormat = TimeFormat;
        if (OnDateTimeFormat) OnDateTimeFormat(*this, gc, r, dateFormat, timeFormat);
        file.SetCellFromText(xr, xc, text, xf, dateFormat, timeFormat);
      }
      // Every other cell of the block gets the same format, so the whole merged area carries it.
      if (xf >= 0 && (span.ColCount > 1 || span.RowCount > 1))
        for (int32_t mr = xr; mr < xr + span.RowCount; ++mr)
          for (int32_t mc = xc; mc < xc + span.ColCount; ++mc)
            if (mr != xr || mc != xc) file.SetCellFormat(mr, mc, xf);
      if (o.ExportImages) {
        if (const plat::TBitmap* bitmap = grid.Bitmap(gc, r); bitmap && !bitmap->IsEmpty()) {
          dzv::TClientAnchor anchor;
          anchor.Col1 = xc;
          anchor.Row1 = xr;
          anchor.Col2 = xc + span.ColCount - 1;
          anchor.Row2 = xr + span.RowCount - 1;
          anchor.Dx2 = 1023;
          anchor.Dy2 = 254;
          // The bitmap is stored as PNG, anchored over the cell's block.
          file.AddImage(bitmap->SaveToBytes(plat::TImageFormat::Png), anchor);
        }
      }
      // Progress is reported for every written cell, with the row counted from the grid start and
      // the total row count.
      if (OnProgress) OnProgress(*this, sheetNum_, sheetTot_, r - GetGridStartRow(), rowTot);
    }
  }
}

}  // namespace gridbridge
