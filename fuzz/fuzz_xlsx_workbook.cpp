// xlsx packages opened through the workbook object: the workbook part, names,
// styles, shared strings and every sheet part read into the model; then
// the tables of the sheets' table parts read, every cell's value and format
// asked for; rows inserted and columns deleted through the tables (and the
// pivot caches' sources and pivot tables' locations); then the workbook
// saved as a package again, with its pivot caches, pivot tables, slicers and
// timelines; the data connections taken as a model and written back to
// text, the XML maps copied and set back. A damaged package must end in an
// engine error.
// fuzz-seeds: tests/data/xlsx
// fuzz-seeds: tests/data/interop

#include "FuzzInput.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SheetTables.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/xlsx/XlsxDataConnections.h"
#include "engine/xlsx/XlsxPivots.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/xlsx/XlsxXmlMaps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream, dzv::TFileFormats::Xlsx);
  } catch (const dzv::EDudoZovException&) {
    return 0;
  }
  dzv::TWorkbook& model = book.Model();
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    for (const dzv::TXlsxTable& table : dzv::XlsxSheetTables(model.Sheet(s))) (void)table.Columns.size();
    dzv::TCellList& cells = *model.Sheet(s).Cells;
    const dzv::TXlsCellRange used = cells.ComputeDimensions();
    for (int32_t row = 0; row <= used.Bottom && row < 4096; ++row) {
      dzv::TCellAndRowRecordList* list = cells.GetRowList(row);
      if (!list) continue;
      for (int32_t i = 0; i < list->Count(); ++i) {
        dzv::TCellValue value;
        int32_t xf = 0;
        cells.GetValueAndXF(row, (*list)[i].GetCol(), i, value, xf);
        (void)model.Globals->GetCellFormat((*list)[i].GetXF());
      }
    }
  }
  // The kept connections text through the model and back; the maps copied.
  try {
    const std::shared_ptr<dzv::IDataConnections> connections = book.GetDataConnections();
    if (connections) {
      for (int32_t i = 0; i < connections->Count(); ++i) (void)connections->Get(i).GetHashCode();
      book.SetDataConnections(connections.get());
      (void)book.GetDataConnections();
    }
  } catch (const plat::Exception&) {
  }
  book.SetXmlMap(book.GetXmlMap().get());
  // Rows 2..3 inserted across the sheet, column C deleted: the tables follow.
  if (dzv::ISheetTables* tables = dzv::GetSheetTables()) {
    for (int32_t s = 0; s < model.SheetCount(); ++s) {
      try {
        tables->ArrangeInsertRange(model.Sheet(s), dzv::TXlsCellRange::Create(1, 0, 2, 16383), 1, 0);
        tables->ArrangeDeleteRange(model.Sheet(s), dzv::TXlsCellRange::Create(0, 2, 1048575, 2), 0, 1);
      } catch (const dzv::EDudoZovException&) {
      }
    }
  }
  // The same rows for the pivot tables and the sources of the caches.
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    try {
      const dzv::TXlsCellRange rows = dzv::TXlsCellRange::Create(1, 0, 2, 16383);
      if (model.Sheet(s).PivotTables) model.Sheet(s).PivotTables->ArrangeInsertRange(rows, 1, u"", 0);
      model.Globals->PivotCaches().ArrangeInsertRange(rows, 1, model.Globals->GetSheetName(s), 0);
    } catch (const dzv::EDudoZovException&) {
    }
  }
  plat::TMemoryStream saved;
  try {
    book.SaveToStream(saved, dzv::TFileFormats::Xlsx, u'\t', nullptr);
  } catch (const dzv::EDudoZovException&) {
  }
  return 0;
}
