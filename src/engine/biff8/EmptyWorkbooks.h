#pragma once
// The empty workbooks the engine ships, one per file format version, in the
// resource "EmptyFiles_zip": new files open one of them, and new sheets are
// read from the first sheet of one against the target workbook's globals.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/rtl/Stream.h"

namespace dzv {

class TEngineModule;
class TSheet;
class TWorkSheet;
class TWorkbookGlobals;
enum class TSpreadsheetFormat : int32_t;

// Registers the resource.
extern TEngineModule EmptyFilesModule;

// The bytes of EmptyFiles.zip built into the engine.
std::span<const uint8_t> EmbeddedEmptyFilesZip();

// The zip entry of the format: "EmptyWorkbook2007.xls" ... "EmptyWorkbook2019.xls",
// "EmptyWorkbook.xls" for 2003 and anything else.
const char16_t* EmptyWorkbookEntry(TSpreadsheetFormat format);
// A new memory stream at position 0 holding the empty workbook of format.
std::unique_ptr<plat::TMemoryStream> GetEmptyWorkbookStream(TSpreadsheetFormat format);

// Reads the first sheet of the format's empty workbook into sheet, through
// globals' own tables; printer settings dropped and the window not selected.
void LoadFromEmptyFile(TSheet& sheet, TWorkbookGlobals& globals, TSpreadsheetFormat format);
// A new worksheet with a new identifier, read by LoadFromEmptyFile.
std::unique_ptr<TWorkSheet> CreateEmptyWorkSheet(TWorkbookGlobals& globals, TSpreadsheetFormat format);

}  // namespace dzv
