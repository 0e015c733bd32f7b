#pragma once
// What records need of the save in progress: the workbook whose palette
// resolves their colours, the style XFs' file indexes and the format tables
// of the Pocket Excel form. The workbook writer fills it.

#include <cstdint>
#include <vector>

namespace dzv {

class IColorWorkbook;
class IFormatGlobals;

class TSaveData {
 public:
  virtual ~TSaveData() = default;
  IColorWorkbook* Workbook = nullptr;
  // The file index of every style XF, filled by the XF section writer.
  const std::vector<int32_t>* StyleMap = nullptr;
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
