#pragma once
// What records need of the save in progress: the workbook whose palette
// resolves their colours, and the format tables of the Pocket Excel form. The workbook writer fills it.

namespace dzv {

class IColorWorkbook;
class IFormatGlobals;

class TSaveData {
 public:
  virtual ~TSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
};

class TPxlSaveData {
 public:
  virtual ~TPxlSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
  IFormatGlobals* Globals = nullptr;
};

inline IColorWorkbook* SaveWorkbook(const TSaveData* d) { return d ? d->Workbook : nullptr; }
inline IColorWorkbook* SaveWorkbook(const TPxlSaveData* d) { return d ? d->Workbook : nullptr; }

}  // namespace dzv
