/*
 * Writes a workbook in Pocket Excel form through a TPxlStream, one record at a time, each starting
 * with a one-byte id followed by its fields. TWorkbook::SaveToPxl prepares the sheets and creates
 * one TPxlWorkbookSaveData that every record sees. It then writes the globals, followed by each
 * sheet in order, and sets SheetName before each sheet. Name formulas are encoded as BIFF8 tokens
 * and then converted to the handheld token form. A name whose formula fails either step is left
 * out.
 */
#include "engine/biff8/PxlWriter.h"

#include <algorithm>

#include "engine/biff8/Biff5FormulaConverter.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/Sections.h"
#include "engine/biff8/Workbook.h"
#include "engine/core/CellRange.h"
#include "engine/core/PxlStream.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/ParsedTokenList.h"

namespace dzv {

namespace {

constexpr int32_t kPxlMaxRow = 0x3FFF;
constexpr int32_t kLastCol = 255;
// The width of a column without information of its own.
constexpr int32_t kGapWidth = 2304;

// Both records are dereferenced by the callers right after this check, so a section missing either
// one raises message 29 instead.
void CheckSection(const TBaseSection& section) {
  if (!section.Bof || !section.Eof) DzvRaiseXlsError(kSectionNotLoadedMessage);
}

void SaveWindow1(TWindow1Record& window, TPxlStream& pxl) {
  // A zero width or height is replaced by 1 in the caller's record itself, not in a copy. The
  // handheld record holds only a zero word and the active sheet.
  if (window.GetUInt16(4) == 0) window.SetWindowWidth(1);
  if (window.GetUInt16(6) == 0) window.SetWindowHeight(1);
  pxl.WriteByte(0x3D);
  pxl.WriteWord(0);
  pxl.WriteWord(static_cast<uint16_t>(window.GetActiveSheet()));
}

void SaveColInfo(TPxlStream& pxl, int32_t first, int32_t last, int32_t width, int32_t xf, bool hidden) {
  pxl.WriteByte(0x7D);
  pxl.WriteWord(static_cast<uint16_t>(first));
  pxl.WriteWord(static_cast<uint16_t>(last));
  pxl.WriteWord(static_cast<uint16_t>(width));
  pxl.WriteWord(static_cast<uint16_t>(xf));
  pxl.WriteByte(hidden ? 1 : 0);
}

// DEFCOLWIDTH, then COLINFOs that cover columns 0 to 255 without gaps.
void SaveColumns(const TColInfoList& columns, TPxlStream& pxl, const TPxlWorkbookSaveData& saveData) {
  pxl.WriteByte(0x55);
  pxl.WriteWord(0);
  // The default width in characters is clamped to 0..255 and scaled to 1/256 units, so 8
  // characters become 2048.
  pxl.WriteWord(static_cast<uint16_t>(std::clamp(columns.DefColWidthChars, 0, 255) * 256));
  pxl.WriteWord(0);
  int32_t next = 0;
  // next is the first column not yet written. For items 3..5 and 4..10, the loop writes a gap 0..2
  // at kGapWidth, then 3..5, then 6..10 (clipped to start at next), and leaves the final gap
  // 11..255 to the last line. An item wholly behind next writes nothing.
  for (int32_t i = 0; i < columns.Count() && next <= kLastCol; ++i) {
    const TColInfo& info = columns.Items(i);
    // The first item starting past column 255 ends the loop, so no later item is written either.
    if (info.First > kLastCol) break;
    if (info.First > next) SaveColInfo(pxl, next, info.First - 1, kGapWidth, 0, false);
    const int32_t last = std::min(info.Last, kLastCol);
    if (last >= std::max(info.First, next))
      SaveColInfo(pxl, std::max(info.First, next), last, info.Width, saveData.XFForWrite(info.XF),
                  (info.Options & ColOptions::Hidden) != 0);
    next = std::max(next, last + 1);
  }
  if (next <= kLastCol) SaveColInfo(pxl, next, kLastCol, kGapWidth, 0, false);
}

void SaveWindow(const TWindow& window, TPxlStream& pxl) {
  if (window.Window2) {
    const TWindow2Record& w = *window.Window2;
    pxl.WriteByte(0x3E);
    pxl.WriteWord(static_cast<uint16_t>(w.TopRow));
    pxl.WriteByte(static_cast<uint8_t>(w.LeftCol));
    pxl.WriteWord(static_cast<uint16_t>((w.Options & Window2Options::Frozen) |
                                        (w.Options & Window2Options::FrozenNoSplit)));
  }
  if (window.Pane) {
    const TPaneRecord& p = *window.Pane;
    pxl.WriteByte(0x41);
    pxl.WriteWord(static_cast<uint16_t>(p.SplitCol));
    pxl.WriteWord(static_cast<uint16_t>(p.SplitRow));
    pxl.WriteWord(static_cast<uint16_t>(p.TopRow));
    pxl.WriteWord(static_cast<uint16_t>(p.LeftCol));
    pxl.WriteByte(static_cast<uint8_t>(p.ActivePane));
  }
  // The upper-left pane: its active cell and first range.
  constexpr int32_t kUpperLeft = 3;
  // Without a selection for that pane, or with its active cell outside 0..0x3FFF rows and 0..255
  // columns, no SELECTION record is written.
  const TPaneSelection* selection = window.Selection ? window.Selection->Panes[kUpperLeft].get() : nullptr;
  if (selection == nullptr) return;
  const int32_t row = selection->ActiveRow, col = selection->ActiveCol;
  if (row < 0 || row > kPxlMaxRow || col < 0 || col > kLastCol) return;
  TXlsCellRange range = TXlsCellRange::Create(row, col, row, col);
  // The first range is used only when it is well ordered and inside the handheld limits; otherwise
  // the selection is just the active cell.
  if (!selection->Ranges.empty()) {
    const TXlsCellRange& r = selection->Ranges.front();
    if (r.Left >= 0 && r.Left <= r.Right && r.Right <= kLastCol && r.Top >= 0 && r.Top <= r.Bottom &&
        r.Bottom <= kPxlMaxRow)
      range = r;
  }
  pxl.WriteByte(0x1D);
  pxl.WriteWord(static_cast<uint16_t>(range.Top));
  pxl.WriteByte(static_cast<uint8_t>(range.Left));
  pxl.WriteWord(static_cast<uint16_t>(range.Bottom));
  pxl.WriteByte(static_cast<uint8_t>(range.Right));
  pxl.WriteWord(static_cast<uint16_t>(row));
  pxl.WriteByte(static_cast<uint8_t>(col));
}

}  // namespace

TPxlWorkbookSaveData::TPxlWorkbookSaveData(TWorkbookGlobals& globals) : Book(globals) {
  Globals = &globals.FormatTables();
  Workbook = globals.FormatTables().ColorWorkbook();
  XFCount = globals.CellXFs.Count();
}

bool FormulaToPxl(const TParsedTokenList& tokens, int32_t formulaKind, TPxlWorkbookSaveData& saveData,
                  plat::TBytes& converted) {
  plat::TBytes bytes;
  int32_t length = 0;
  // A failure while encoding means the formula has no handheld form. The reported length is
  // checked against the buffer before trimming.
  try {
    EncodeTokensToBiff8(&saveData.Book.Names, tokens, formulaKind, bytes, length);
  } catch (const plat::Exception&) {
    return false;
  }
  if (length < 0 || static_cast<size_t>(length) > bytes.size()) return false;
  bytes.resize(static_cast<size_t>(length));
  TBiff5FormulaConverter converter;
  // A true result from ConvertToPxl is treated as a failure, and nothing is written to converted.
  if (converter.ConvertToPxl(bytes, 0, saveData.Book.References, saveData.Book.Links)) return false;
  converted.assign(static_cast<size_t>(converter.TotalSize()), 0);
  converter.WriteTo(converted, 0);
  return true;
}

void SaveNameToPxl(const TNameRecord& name, TPxlStream& pxl, TPxlWorkbookSaveData& saveData) {
  plat::TBytes tokens;
  // A name without a formula is written with an empty token list. Names longer than 255
  // characters, or with more than 0xFFFF token bytes, are skipped without an error.
  if (name.Formula && !FormulaToPxl(*name.Formula, FormulaKindName, saveData, tokens)) return;
  const plat::UString& text = name.GetName();
  if (text.size() > 255 || tokens.size() > 0xFFFF) return;
  pxl.WriteByte(0x18);
  pxl.WriteWord(static_cast<uint16_t>(name.OptionFlags & 1));
  pxl.WriteByte(static_cast<uint8_t>(text.size()));
  pxl.WriteWord(static_cast<uint16_t>(tokens.size()));
  // Sheet indexes are written from 1, and a negative (workbook-wide) index becomes 0xFFFF.
  pxl.WriteWord(static_cast<uint16_t>(name.SheetIndex < 0 ? 0xFFFF : name.SheetIndex + 1));
  // The text is written as one UTF-16 word per character, with no flag byte.
  for (char16_t c : text) pxl.WriteWord(c);
  pxl.WriteBytes(tokens, 0, static_cast<int32_t>(tokens.size()));
}

void SaveGlobalsToPxl(TWorkbookGlobals& g, TPxlStream& pxl, TPxlWorkbookSaveData& saveData) {
  CheckSection(g);
  g.Bof->SaveToPxl(pxl, &saveData);
  for (int32_t i = 0; i < g.Windows.Count(); ++i) SaveWindow1(*g.Windows[i], pxl);
  g.Fonts.SaveToPxl(pxl, &saveData);
  g.Formats.SaveToPxl(pxl, &saveData);
  g.CellXFs.SaveToPxl(pxl, &saveData);
  g.BoundSheets.SaveToPxl(pxl, &saveData);
  for (int32_t i = 0; i < g.Names.Count(); ++i)
    if (const TNameRecord* name = g.Names[i]) SaveNameToPxl(*name, pxl, saveData);
  g.Eof->SaveToPxl(pxl, &saveData);
}

void SaveSheetToPxl(TSheet& sheet, TPxlStream& pxl, TPxlWorkbookSaveData& saveData) {
  // A sheet that is not a TWorkSheet writes nothing, not even BOF or EOF.
  if (dynamic_cast<TWorkSheet*>(&sheet) == nullptr) return;
  CheckSection(sheet);
  sheet.Bof->SaveToPxl(pxl, &saveData);
  if (sheet.SheetGlobals.DefaultRowHeight) sheet.SheetGlobals.DefaultRowHeight->SaveToPxl(pxl, &saveData);
  SaveColumns(sheet.ColInfo, pxl, saveData);
  if (sheet.Cells) sheet.Cells->SaveToPxl(pxl, &saveData);
  SaveWindow(sheet.Window, pxl);
  sheet.Eof->SaveToPxl(pxl, &saveData);
}

void TWorkbook::SaveToPxl(plat::TStream& stream, std::vector<TCellAddress>* cellsSavedAsValues) {
  // Defaults are completed and the SST packed before any record is written, so the records see
  // final values.
  for (int32_t i = 0; i < SheetCount(); ++i) Sheet(i).CompleteDefaults();
  Globals->SST.Pack();
  CheckVisibleSheets();
  TPxlStream pxl(stream);
  TPxlWorkbookSaveData saveData(*Globals);
  saveData.CellsSavedAsValues = cellsSavedAsValues;
  SaveGlobalsToPxl(*Globals, pxl, saveData);
  for (int32_t i = 0; i < SheetCount(); ++i) {
    // The sheet name is set on the shared save data before each sheet, so records within that
    // sheet read the current name.
    saveData.SheetName = Globals->GetSheetName(i);
    SaveSheetToPxl(Sheet(i), pxl, saveData);
  }
}

}  // namespace dzv
