#pragma once
// What records need of the save in progress: the workbook whose palette
// resolves their colours. The workbook writer fills it.

namespace dzv {

class IColorWorkbook;

class TSaveData {
 public:
  virtual ~TSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
};

class TPxlSaveData {
 public:
  virtual ~TPxlSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
};

inline IColorWorkbook* SaveWorkbook(const TSaveData* d) { return d ? d->Workbook : nullptr; }
inline IColorWorkbook* SaveWorkbook(const TPxlSaveData* d) { return d ? d->Workbook : nullptr; }

}  // namespace dzv
