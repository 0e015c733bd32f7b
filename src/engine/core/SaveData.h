#pragma once
// What records need of the save in progress: the save options, the workbook
// whose palette resolves their colours, the style XFs' file indexes, how cell
// XFs map to file XFs, and the format tables of the Pocket Excel form. The
// workbook writer fills it.

#include <cstdint>
#include <vector>

namespace dzv {

class IColorWorkbook;
class IFormatGlobals;
class IFormulaNameList;
class IWorkbookApi;
class TEncryptionData;

class TSaveData {
 public:
  virtual ~TSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
  // The file index of every style XF, filled by the XF section writer.
  const std::vector<int32_t>* StyleMap = nullptr;
  // The workbook being saved.
  IWorkbookApi* Spreadsheet = nullptr;
  // Option bits of the workbook API; the writers name the bits they read.
  uint8_t SaveOptions = 0;
  // 1 selects the first of the two BOF version stamps.
  int32_t SaveMode = 0;
  // Style XFs written before the cell XFs, and a shift added after them.
  int32_t StyleXFCount = 15;
  int32_t XFOffset = 0;
  // Shared strings are written in their sort order instead of the table's.
  bool SortedSST = false;
  // The defined names that formula bytes refer to (future function names).
  IFormulaNameList* FormulaNames = nullptr;
  // The encryption of the stream being written (the writer's own), so that
  // the globals write its FILEPASS record and count it in their size.
  const TEncryptionData* Encryption = nullptr;
  // The index of the sheet being written, -1 outside the sheets.
  int32_t CurrentSheet = -1;
  // A repeatable image is being written (the same content gives the same
  // bytes), with the flag its caller passed.
  bool Repeatable = false;
  int32_t RepeatableFlag = 0;

  bool HasSaveOption(int32_t bit) const { return (SaveOptions >> bit) & 1; }
  // The file XF of a cell XF: a negative XF is 0, XF 0 is 15 (the default cell
  // format), others come after the style XFs.
  int32_t MapXFForSave(int32_t xf) const {
    if (xf < 0) return 0;
    if (xf == 0) return 15;
    return xf + StyleXFCount + XFOffset;
  }
};

class TPxlSaveData {
 public:
  virtual ~TPxlSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
  IFormatGlobals* Globals = nullptr;
  // The cell XFs of the workbook; -1 when not known.
  int32_t XFCount = -1;
  // A cell XF as written: one below 0 or past the last XF is 0.
  int32_t XFForWrite(int32_t xf) const { return xf < 0 || (XFCount >= 0 && xf >= XFCount) ? 0 : xf; }
};

inline IColorWorkbook* SaveWorkbook(const TSaveData* d) { return d ? d->Workbook : nullptr; }
inline IColorWorkbook* SaveWorkbook(const TPxlSaveData* d) { return d ? d->Workbook : nullptr; }

}  // namespace dzv
