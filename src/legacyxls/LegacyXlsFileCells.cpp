// The file object's cells: values, formulas and formats of single cells of
// the active sheet by absolute column, the block access by offset from the
// bounds of a defined name, the used area and the cells of a row, rows and
// columns inserted, copied and deleted, rows deleted or made page breaks by
// a marker in their first column, and a workbook pasted from a stream.

#include <algorithm>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsWorkbook.h"

namespace legacyxls {

namespace legacyxlsfilecells {

// Runs whose first characters count from 1 moved to count from 0, and back.
TRTFRunList ShiftedRuns(const TRTFRunList& Runs, int32_t By) {
  // Copies the list and moves each run's FirstChar by By, so the caller's list is never changed.
  // With By -1, a run starting at character 3 counted from 1 starts at 2 counted from 0.
  TRTFRunList r = Runs;
  for (TRTFRun& run : r) run.FirstChar = static_cast<uint16_t>(run.FirstChar + By);
  return r;
}

// The text of the first column's value equals Mark; a value without text
// (an error) never does.
bool FirstColumnShows(const TCellList& Cells, int32_t Row, plat::UStringView Mark) {
  // Row is counted from 0 here and only column 0 is read. The cell's value goes through
  // VariantToText before it is compared with Mark.
  return VariantToText(Cells.GetValue(Row, 0).Value) == Mark;
}

}  // namespace legacyxlsfilecells

// ---- value family: absolute columns

TXlsVariant TLegacyXlsFile::GetCellValue(int32_t aRow, int32_t aCol) const {
  // The absolute column counted from 1 becomes an offset from FFirstColumn, which GetCellData adds
  // back. With FFirstColumn 2 and aCol 5 the offset is 2 and column 4 counted from 0 is read, so
  // the result does not depend on SetBounds.
  return GetCellData(aRow, aCol - 1 - FFirstColumn);
}

void TLegacyXlsFile::SetCellValue(int32_t aRow, int32_t aCol, const TXlsVariant& Value) {
  // Goes through AssignCellDataX2, so the file is marked modified only when there is an active
  // sheet.
  AssignCellData(aRow, aCol - 1 - FFirstColumn, Value);
}

TXlsCellValue TLegacyXlsFile::GetCellValueX(int32_t aRow, int32_t aCol) const {
  return GetCellDataX(aRow, aCol - 1 - FFirstColumn);
}

void TLegacyXlsFile::SetCellValueX(int32_t aRow, int32_t aCol, const TXlsCellValue& Value) {
  AssignCellDataX(aRow, aCol - 1 - FFirstColumn, Value);
}

// Formulas skip the bounds and convert row and column straight from 1-based to 0-based. With no
// active sheet the result is an empty string.
plat::UString TLegacyXlsFile::GetCellFormula(int32_t aRow, int32_t aCol) const {
  const TWorkSheet* w = ActiveWorkSheet();
  return w ? w->Cells().CellList().GetFormula(aRow - 1, aCol - 1) : plat::UString();
}

void TLegacyXlsFile::SetCellFormula(int32_t aRow, int32_t aCol, const plat::UString& Value) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  w->Cells().CellList().SetFormula(aRow - 1, aCol - 1, Value);
  // The modified flag is set only after a write to an existing sheet.
  FIsFileModified = true;
}

void TLegacyXlsFile::SetCellFormulaX(int32_t aRow, int32_t aCol, const plat::UString& Formula,
                                     const TXlsVariant& Value) {
  // The date system is passed along with the formula and its cached value, as the value writes of
  // AssignCellDataX2 do.
  if (TWorkSheet* w = ActiveWorkSheet())
    w->Cells().CellList().AssignFormulaX(aRow - 1, aCol - 1, Formula, Value, GetOptions1904Dates());
}

int32_t TLegacyXlsFile::GetCellFormat(int32_t aRow, int32_t aCol) const {
  const TWorkSheet* w = ActiveWorkSheet();
  // -1 stands for no active sheet. Otherwise this is the XF of the cell's value, which can itself
  // be negative for a cell without a record.
  return w ? w->Cells().CellList().GetValue(aRow - 1, aCol - 1).XF : -1;
}

void TLegacyXlsFile::SetCellFormat(int32_t aRow, int32_t aCol, int32_t Value) {
  if (TWorkSheet* w = ActiveWorkSheet()) w->Cells().CellList().SetFormat(aRow - 1, aCol - 1, Value);
}

void TLegacyXlsFile::GetCellValueX2(int32_t aRow, int32_t aCol, TXlsCellValue& v, TRTFRunList& RTFRuns) const {
  GetCellDataX2(aRow, aCol - 1 - FFirstColumn, v, RTFRuns);
  // The runs come back counted from 0 and are shifted in place to count from 1, so a run at
  // character 0 is reported as 1.
  for (TRTFRun& run : RTFRuns) ++run.FirstChar;
}

void TLegacyXlsFile::AssignCellValueX2(int32_t aRow, int32_t aCol, const TXlsCellValue& Value,
                                       const TRTFRunList& RTFRuns) {
  // The caller's list stays as it was given.
  AssignCellDataX2(aRow, aCol - 1 - FFirstColumn, Value, legacyxlsfilecells::ShiftedRuns(RTFRuns, -1));
}

// ---- data family: offsets from the bounds

void TLegacyXlsFile::SetBounds(int32_t aRangePos) {
  // aRangePos counts defined names from 1. The name's first and last columns become the bounds
  // that every data-family call adds its offset to, so SetBounds must run first for offsets to
  // land in the name's area.
  const TNameRecord* name = GetTWorkbook().Globals().Names().Items(aRangePos - 1);
  FFirstColumn = name->GetC1();
  FLastColumn = name->GetC2();
}

int32_t TLegacyXlsFile::CellCount(int32_t aRow) const {
  const TWorkSheet* w = ActiveWorkSheet();
  // Rows past the cell list's slots count as empty and give 0.
  if (!w || aRow - 1 >= w->Cells().CellList().RowSlots()) return 0;
  // Any other row reports the width of the bounds, not the number of its cells. C1 2 and C2 5 give
  // 4, even for a row with no cells in that span.
  return FLastColumn - FFirstColumn + 1;
}

TXlsVariant TLegacyXlsFile::GetCellData(int32_t aRow, int32_t aColOffset) const {
  return GetCellDataX(aRow, aColOffset).Value;
}

TXlsCellValue TLegacyXlsFile::GetCellDataX(int32_t aRow, int32_t aColOffset) const {
  const TWorkSheet* w = ActiveWorkSheet();
  // Without an active sheet a default TXlsCellValue is returned.
  if (!w) return {};
  return w->Cells().CellList().GetValue(aRow - 1, FFirstColumn + aColOffset);
}

void TLegacyXlsFile::GetCellDataX2(int32_t aRow, int32_t aColOffset, TXlsCellValue& v, TRTFRunList& RTFRuns) const {
  // Both outputs are reset first. With no active sheet the caller gets an empty value and no runs
  // rather than whatever it passed in.
  v = TXlsCellValue{};
  RTFRuns.clear();
  if (const TWorkSheet* w = ActiveWorkSheet()) v = w->Cells().CellList().GetValueX2(aRow - 1, FFirstColumn + aColOffset, RTFRuns);
}

void TLegacyXlsFile::AssignCellData(int32_t aRow, int32_t aColOffset, const TXlsVariant& Value) {
  // A plain value is written with XF -1 and no runs, through the same path as the richer forms.
  AssignCellDataX2(aRow, aColOffset, TXlsCellValue{Value, -1, false}, {});
}

void TLegacyXlsFile::AssignCellDataX(int32_t aRow, int32_t aColOffset, const TXlsCellValue& Value) {
  AssignCellDataX2(aRow, aColOffset, Value, {});
}

void TLegacyXlsFile::AssignCellDataX2(int32_t aRow, int32_t aColOffset, const TXlsCellValue& Value,
                                      const TRTFRunList& RTFRuns) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // The flag is set before the write, so it stays set even if SetValueX2 throws.
  FIsFileModified = true;
  w->Cells().CellList().SetValueX2(aRow - 1, FFirstColumn + aColOffset, Value, RTFRuns, GetOptions1904Dates());
}

// ---- used area

int32_t TLegacyXlsFile::MaxRow() const {
  const TWorkSheet* w = ActiveWorkSheet();
  // This is the number of row records, not the highest row index.
  return w ? w->Cells().RowList().Count() : 0;
}

int32_t TLegacyXlsFile::MaxCol() const {
  const TWorkSheet* w = ActiveWorkSheet();
  if (!w) return 0;
  const TCellList& cells = w->Cells().CellList();
  int32_t result = 0;
  // For each row, the last non-null record is taken as its rightmost cell, and its column plus 1
  // is compared with the running maximum. A row whose last record sits in column 7 (counted from
  // 0) yields 8.
  for (int32_t r = 0; r < cells.Count(); ++r) {
    const TCellRecordList* row = cells.Items(r);
    // Row slots without a record list are skipped.
    if (!row) continue;
    for (int32_t i = row->Count() - 1; i >= 0; --i)
      if (const TCellRecord* c = row->Items(i)) {
        result = std::max<int32_t>(result, c->Column() + 1);
        break;
      }
  }
  return result;
}

int32_t TLegacyXlsFile::ColIndexCount(int32_t Row) const {
  const TWorkSheet* w = ActiveWorkSheet();
  // IsEmptyRow takes the row counted from 1, while Items below is given Row - 1.
  if (!w || IsEmptyRow(Row)) return 0;
  const TCellRecordList* row = w->Cells().CellList().Items(Row - 1);
  // Counts the entries of the row's record list.
  return row ? row->Count() : 0;
}

int32_t TLegacyXlsFile::ColByIndex(int32_t Row, int32_t ColIndex) const {
  const TWorkSheet* w = ActiveWorkSheet();
  // ColIndex counts from 1. A value of 0 or less, an empty row or no active sheet gives 0.
  if (!w || IsEmptyRow(Row) || ColIndex <= 0) return 0;
  TCellRecordList* row = w->Cells().CellList().Items(Row - 1);
  if (!row || ColIndex > row->Count()) return 0;
  // The row list is sorted in place on demand, even from this const method, so positions follow
  // column order.
  if (!row->Sorted) row->Sort();
  const TCellRecord* c = row->Items(ColIndex - 1);
  // The column found is returned counted from 1; a null entry at that position gives 0.
  return c ? c->Column() + 1 : 0;
}

int32_t TLegacyXlsFile::ColIndex(int32_t Row, int32_t Col) const {
  const TWorkSheet* w = ActiveWorkSheet();
  if (!w || IsEmptyRow(Row)) return 0;
  TCellRecordList* row = w->Cells().CellList().Items(Row - 1);
  int32_t index = 0;
  // Find is given the column counted from 0 and its result is not checked. The index it leaves is
  // returned plus 1, and a row with no record list yields 1. Unlike ColByIndex, the row is not
  // sorted first.
  if (row) row->Find(Col - 1, index);
  return index + 1;
}

// ---- rows and columns

void TLegacyXlsFile::InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                       bool OnlyFormulas) {
  // Sheet, rows and destination go from 1-based to 0-based, and the four column arguments are all
  // zero.
  GetTWorkbook().InsertAndCopyRowsAndCols(FActiveSheet - 1, FirstRow - 1, LastRow - 1, DestRow - 1, aCount, 0, 0, 0,
                                          0, OnlyFormulas);
  FIsFileModified = true;
}

void TLegacyXlsFile::InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                                       bool OnlyFormulas) {
  // The mirror of InsertAndCopyRows: here the four row arguments are zero.
  GetTWorkbook().InsertAndCopyRowsAndCols(FActiveSheet - 1, 0, 0, 0, 0, FirstCol - 1, LastCol - 1, DestCol - 1,
                                          aCount, OnlyFormulas);
  FIsFileModified = true;
}

void TLegacyXlsFile::DeleteRows(int32_t aRow, int32_t aCount) {
  // Row and count are narrowed to 16 bits before being passed, and the column arguments are zero.
  GetTWorkbook().DeleteRowsAndCols(FActiveSheet - 1, static_cast<uint16_t>(aRow - 1), static_cast<uint16_t>(aCount), 0,
                                   0);
  FIsFileModified = true;
}

void TLegacyXlsFile::DeleteCols(int32_t aCol, int32_t aCount) {
  // The same call, with the row arguments zero.
  GetTWorkbook().DeleteRowsAndCols(FActiveSheet - 1, 0, 0, static_cast<uint16_t>(aCol - 1),
                                   static_cast<uint16_t>(aCount));
  FIsFileModified = true;
}

void TLegacyXlsFile::DeleteMarkedRows(plat::UStringView Mark) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // The file is marked modified as soon as there is an active sheet, whether or not any row
  // matches.
  FIsFileModified = true;
  // Upwards, so the rows not yet visited keep their numbers.
  for (int32_t r = w->Cells().CellList().RowSlots() - 1; r >= 0; --r) {
    try {
      // Each slot's index counted from 0 serves both for the marker test and as the single row
      // deleted.
      if (legacyxlsfilecells::FirstColumnShows(w->Cells().CellList(), r, Mark))
        GetTWorkbook().DeleteRowsAndCols(FActiveSheet - 1, r, 1, 0, 0);
    } catch (const plat::Exception&) {
      // A row that cannot be read or deleted stays; the others go on.
    }
  }
}

void TLegacyXlsFile::MakePageBreaks(plat::UStringView Mark) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  TCellList& cells = w->Cells().CellList();
  // Scans from the last row slot up to row 0 of the active sheet's cells.
  for (int32_t r = cells.RowSlots() - 1; r >= 0; --r) {
    try {
      if (!legacyxlsfilecells::FirstColumnShows(cells, r, Mark)) continue;
      // The marker cell is emptied before the break is added, so the marker text does not stay on
      // the sheet.
      cells.SetValueX2(r, 0, TXlsCellValue{}, {}, GetOptions1904Dates());
      // The break goes at the row, counted from 0, whose first column held the marker.
      GetTWorkbook().InsertHPageBreak(FActiveSheet - 1, r);
    } catch (const plat::Exception&) {
      // As with deleted rows: one row's failure stops nothing.
    }
  }
}

// ---- a workbook pasted from a stream

void TLegacyXlsFile::PasteFromXlsClipboardFormat(int32_t Row, int32_t Col, plat::TStream& Stream) {
  TWorkSheet* target = ActiveWorkSheet();
  // Nothing happens without an active sheet to paste into, and the stream is then not read.
  if (!target) return;
  // The stream is loaded into a second file object, so the source's formats and fonts reach the
  // target only through the mapping below.
  TLegacyXlsFile source(nullptr);
  source.Connect();
  source.LoadFromStream(Stream);
  TWorkbook& from = source.GetTWorkbook();
  // Only the first sheet is pasted, and only if it is a worksheet; otherwise the target is left
  // unchanged.
  if (from.Sheets().Count() < 1 || !from.IsWorksheet(0)) return;
  const TWorkSheet& sheet = from.WorkSheets(0);
  // The rectangle copied is the source sheet's DIMENSIONS record, whose LastRow and LastCol are
  // used as exclusive ends.
  const TDimensionsRec d = sheet.OriginalDimensions();
  FIsFileModified = true;

  TWorkbookGlobals& src = from.Globals();
  TWorkbookGlobals& dst = GetTWorkbook().Globals();
  const TCellList& cells = sheet.Cells().CellList();
  TCellList& into = target->Cells().CellList();
  const bool dates1904 = GetOptions1904Dates();
  // A DIMENSIONS record beyond the format's limits covers no more cells.
  const int64_t lastRow = std::min<int64_t>(d.LastRow, kMaxRow + 1);
  const int64_t lastCol = std::min<int64_t>(d.LastCol, kMaxCol + 1);
  // Source cell (r, c) lands at the same offset from the 1-based paste point. With Row 10 and
  // d.FirstRow 2, source row 4 goes to target row 9 + 2 = 11 counted from 0.
  for (int64_t r = d.FirstRow; r < lastRow; ++r) {
    for (int64_t c = d.FirstCol; c < lastCol; ++c) {
      TRTFRunList runs;
      TXlsCellValue v = cells.GetValueX2(static_cast<int32_t>(r), static_cast<int32_t>(c), runs);
      const int32_t destRow = Row - 1 + static_cast<int32_t>(r - d.FirstRow);
      const int32_t destCol = Col - 1 + static_cast<int32_t>(c - d.FirstCol);
      // A source cell without a record empties the target cell: giving it
      // XF 0, a style format, would write a cell no reader expects.
      if (v.XF < 0 && std::holds_alternative<std::monostate>(v.Value)) {
        if (into.GetValue(destRow, destCol).XF >= 0) into.SetValueX2(destRow, destCol, TXlsCellValue{}, {}, dates1904);
        continue;
      }
      // A cell with a value but no XF of its own is taken as the source's XF 0.
      const TXFRecord* xf = src.XF().Items(v.XF < 0 ? 0 : v.XF);
      int32_t found = -1;
      // An identical XF already in the target is reused. Otherwise the source XF is expanded with
      // the source's fonts and number formats and added, and AddFormat again reuses any match.
      if (xf && dst.XF().FindFormat(*xf, found)) {
        v.XF = found;
      } else {
        // When Items gives no record, the source's format 0 is used; GetFormatList clamps
        // out-of-range indexes to 0.
        const TDzvFormat fmt = xf ? xf->DzvFormat(src.Fonts(), src.Formats()) : source.GetFormatList(0);
        v.XF = AddFormat(fmt);
      }
      for (TRTFRun& run : runs) {
        // Font indexes skip 4: 4 maps to position 0, 6 to position 5, and 3 stays 3. A position
        // outside the source list falls back to 0, and the source font is added to the target,
        // whose result replaces the run's index.
        int32_t f = run.FontIndex == 4 ? 0 : run.FontIndex > 4 ? run.FontIndex - 1 : run.FontIndex;
        if (f < 0 || f >= src.Fonts().Count()) f = 0;
        run.FontIndex = static_cast<uint16_t>(dst.Fonts().AddFont(src.Fonts().Items(f)->DzvFont()));
      }
      // Runs are written as read, counted from 0, without the shift the value family applies.
      into.SetValueX2(destRow, destCol, v, runs, dates1904);
    }
  }
}

}  // namespace legacyxls
