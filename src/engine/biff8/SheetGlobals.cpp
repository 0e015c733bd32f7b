/*
 * Holds the sheet settings that sit between the calculation options and the cells, copies them for
 * a copied sheet, and writes them as records in a fixed order. SaveToStream and TotalSize both
 * call CompleteDefaults first, so GUTS and DEFAULTROWHEIGHT exist whenever either is used, and
 * TotalSize must equal the bytes SaveToStream writes for the same range. Before writing, the GUTS
 * levels are worked out again from the rows and columns when the record asks for it.
 */
#include "engine/biff8/SheetGlobals.h"

#include "engine/biff8/CellList.h"
#include "engine/biff8/Biff8Shared.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/ExcelMetrics.h"
#include "engine/core/OptionalRecord.h"
#include "engine/core/DataStream.h"

namespace dzv {

namespace {
constexpr uint16_t kGridSetId = 0x0082;
// Option bits of DEFAULTROWHEIGHT: a custom height, and rows hidden by default.
constexpr int32_t kCustomHeight = 0x01;
constexpr int32_t kRowsHiddenByDefault = 0x02;
// PRINTHEADERS, PRINTGRIDLINES, GRIDSET and WSBOOL: a 16-bit body each.
constexpr int32_t kWordRecordsSize = 4 * 6;
}  // namespace

// Only Options gets its defaults here; the optional records stay null until they are read or
// CompleteDefaults creates them.
TSheetGlobals::TSheetGlobals() { SetDefaultSheetOptions(Options); }
TSheetGlobals::~TSheetGlobals() = default;

std::unique_ptr<TSheetGlobals> TSheetGlobals::CloneFor(TSheetInfo* sheetInfo) const {
  auto copy = std::make_unique<TSheetGlobals>();
  copy->CopyFrom(*this, sheetInfo);
  return copy;
}

void TSheetGlobals::CopyFrom(const TSheetGlobals& source, TSheetInfo* sheetInfo) {
  // Without this guard, clearing the page breaks would empty the source before they are copied.
  if (&source == this) return;
  PrintHeaders = source.PrintHeaders;
  PrintGridLines = source.PrintGridLines;
  GridSet = source.GridSet;
  Guts = CloneOptionalRecord(source.Guts, sheetInfo);
  DefaultRowHeight = CloneOptionalRecord(source.DefaultRowHeight, sheetInfo);
  Options = source.Options;
  Sync = CloneOptionalRecord(source.Sync, sheetInfo);
  Lpr = CloneOptionalRecord(source.Lpr, sheetInfo);
  HPageBreaks.Clear();
  HPageBreaks.CopyFrom(source.HPageBreaks);
  VPageBreaks.Clear();
  VPageBreaks.CopyFrom(source.VPageBreaks);
}

void TSheetGlobals::CompleteDefaults() {
  if (!Guts) Guts = std::make_unique<TGutsRecord>();
  if (!DefaultRowHeight) DefaultRowHeight = std::make_unique<TDefaultRowHeightRecord>();
}

void TSheetGlobals::FixGuts(const TCellList* cells, const TColInfoList* colInfo) {
  // Runs only while Recalc is set, and clears it so the next save does not work the levels out
  // again.
  if (!Guts || !Guts->Recalc) return;
  if (cells) Guts->SetRowLevel(cells->MaxOutlineLevel());
  if (colInfo) Guts->SetColLevel(colInfo->GetMaxOutlineLevel());
  Guts->Recalc = false;
}

int32_t TSheetGlobals::GetDefaultRowHeight() const {
  if (!DefaultRowHeight) return kDefaultRowHeight;
  // Rows hidden by default give height 0, whatever height the record stores.
  if (DefaultRowHeight->GetOptions() & kRowsHiddenByDefault) return 0;
  return DefaultRowHeight->GetHeight();
}

int32_t TSheetGlobals::GetDefaultRowHeight(const TWorkbookGlobals& globals, bool fontAdjust) const {
  // The font's height is used only when fontAdjust is asked, the record exists and neither option
  // bit is set; for example, options 0x01 return the stored custom height.
  if (!fontAdjust || !DefaultRowHeight || (DefaultRowHeight->GetOptions() & (kCustomHeight | kRowsHiddenByDefault)))
    return GetDefaultRowHeight();
  return ExcelMetrics::FontRowHeight(globals.GetDefaultFont());
}

void TSheetGlobals::SaveToStream(IDataStream& writer, TSaveData* saveData, const TCellList* cells,
                                 const TColInfoList* colInfo, const TXlsCellRange* range) {
  // Must come before FixGuts and the writes, because Guts and DefaultRowHeight are dereferenced
  // below without a check.
  CompleteDefaults();
  FixGuts(cells, colInfo);
  WritePrintHeaders(writer, PrintHeaders);
  WritePrintGridLines(writer, PrintGridLines);
  // GRIDSET is written directly: a header with a 2-byte body holding 1 or 0.
  writer.WriteRecordHeader(kGridSetId, 2);
  writer.WriteUInt16(GridSet ? 1 : 0);
  Guts->SaveToStream(writer, saveData, 0);
  DefaultRowHeight->SaveToStream(writer, saveData, 0);
  WriteWsBool(writer, Options);
  if (Sync) Sync->SaveToStream(writer, saveData, 0);
  if (Lpr) Lpr->SaveToStream(writer, saveData, 0);
  HPageBreaks.SaveToStream(writer, saveData, range);
  VPageBreaks.SaveToStream(writer, saveData, range);
}

int32_t TSheetGlobals::TotalSize(const TXlsCellRange* range) {
  CompleteDefaults();
  // Four records of a 4-byte header plus a 2-byte body give 24; GUTS and DEFAULTROWHEIGHT report
  // their own sizes.
  int32_t size = kWordRecordsSize + Guts->TotalSize() + DefaultRowHeight->TotalSize();
  if (Sync) size += Sync->TotalSize();
  if (Lpr) size += Lpr->TotalSize();
  return size + HPageBreaks.TotalSize(range) + VPageBreaks.TotalSize(range);
}

}  // namespace dzv
