#pragma once
// The Pocket Excel writer: the workbook globals and each worksheet in their
// handheld records (version 2, UTF-16 text). Records without a handheld form
// write nothing; formulas and names the form cannot hold fall back to their
// values or are left out.

#include <cstdint>
#include <vector>

#include "engine/core/SaveData.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TNameRecord;
class TParsedTokenList;
class TPxlStream;
class TSheet;
class TWorkbookGlobals;
struct TCellAddress;

// What the records need while they write: the globals, for the XF count,
// the colour lookups and the references of formulas; the sheet being
// written and, when asked for, where the cells go whose formulas the form
// cannot hold and which are written as their values.
class TPxlWorkbookSaveData final : public TPxlSaveData {
 public:
  explicit TPxlWorkbookSaveData(TWorkbookGlobals& globals);
  TWorkbookGlobals& Book;
  plat::UString SheetName;
  std::vector<TCellAddress>* CellsSavedAsValues = nullptr;
};

// BOF, every WINDOW1, fonts, custom formats, cell XFs, the BOUNDSHEETs of
// worksheets, the names Pocket Excel can hold, EOF. Message 29 without BOF
// or EOF.
void SaveGlobalsToPxl(TWorkbookGlobals& globals, TPxlStream& pxl, TPxlWorkbookSaveData& saveData);
// A worksheet: BOF, DEFAULTROWHEIGHT, column records, rows and cells,
// WINDOW2, PANE, the upper-left pane's SELECTION, EOF. Other sheets write
// nothing.
void SaveSheetToPxl(TSheet& sheet, TPxlStream& pxl, TPxlWorkbookSaveData& saveData);
// The NAME record; nothing when its formula has no handheld form.
void SaveNameToPxl(const TNameRecord& name, TPxlStream& pxl, TPxlWorkbookSaveData& saveData);
// The formula tokens in handheld form; false when the form cannot hold them.
bool FormulaToPxl(const TParsedTokenList& tokens, int32_t formulaKind, TPxlWorkbookSaveData& saveData,
                  plat::TBytes& converted);

}  // namespace dzv
