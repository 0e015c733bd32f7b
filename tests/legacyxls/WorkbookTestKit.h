#pragma once
// What the workbook and file object tests share: workbook streams built
// from records (globals with their sheet list, small worksheets), opened
// through the file object, and the records of a saved workbook stream.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RecordTestKit.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsWorkbook.h"

namespace legacyxls::kit {

// A BOUNDSHEET record of a sheet (option flags: 0 visible, 1 hidden, 2 very
// hidden).
plat::TBytes BoundSheet(const std::u16string& name, uint16_t flags = 0);
// WINDOW1 with active tab Active.
plat::TBytes Window1(uint16_t Active = 0);
// A worksheet substream: BOF, WINDOW2 (selected or not), the extra records,
// EOF.
plat::TBytes SmallSheet(bool selected = false, const plat::TBytes& extra = {});
// A globals substream: BOF, the records before, WINDOW1, one BOUNDSHEET per
// name (visible), the records after, EOF.
plat::TBytes SmallGlobals(const std::vector<std::u16string>& names, const plat::TBytes& before = {},
                          const plat::TBytes& after = {});
// Globals and one small worksheet per name, the first one selected.
plat::TBytes SmallBook(const std::vector<std::u16string>& names, const plat::TBytes& before = {},
                       const plat::TBytes& after = {});

// A connected file object with a new workbook of that many sheets, and one
// with a file of tests/data (path relative to it) opened.
std::unique_ptr<TLegacyXlsFile> NewFileObject(int32_t sheets = 1);
std::unique_ptr<TLegacyXlsFile> OpenFileObject(const std::string& rel);
// The file object a connector hands out as a TSpreadsheet.
std::unique_ptr<TLegacyXlsFile> FileObject(std::unique_ptr<TSpreadsheet> Book);
// A connected file object loaded from a container holding the stream.
std::unique_ptr<TLegacyXlsFile> OpenStream(const plat::TBytes& stream);
// The container the object writes, and its "Workbook" stream.
plat::TBytes SaveContainer(TLegacyXlsFile& file);
plat::TBytes SavedStream(TLegacyXlsFile& file);
// What python prints of the saved file: Body runs with b, the book xlrd
// opened (formatting_info on).
std::string XlrdOfSaved(TLegacyXlsFile& file, const std::string& Body);

struct StreamRecord {
  uint16_t Id;
  size_t At;
  plat::TBytes Body;
};
// The records of a bare stream up to a zero header.
std::vector<StreamRecord> RecordsOf(const plat::TBytes& stream);
// The ids of the globals substream (to its first EOF).
std::vector<uint16_t> GlobalsIds(const plat::TBytes& stream);

}  // namespace legacyxls::kit
