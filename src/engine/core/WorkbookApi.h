#pragma once
// What the record model asks of the workbook that opens or saves it. The
// workbook API object implements it; records and loaders hold it as a plain
// pointer and never own it.

#include <cstdint>

namespace dzv {

class TDzvFont;

class IWorkbookApi {
 public:
  virtual ~IWorkbookApi() = default;

  // The font of a font index of the workbook's font list.
  virtual TDzvFont GetFont(int32_t index) = 0;
  // The index of an equal font in the list, the font being added when missing.
  virtual int32_t AddFont(const TDzvFont& font) = 0;
  // The calculation engine id saved files carry: 0 none, 1 the one read,
  // 2 to 8 the id of a calculation engine version.
  virtual int32_t GetRecalcVersion() { return 0; }
  // The workbook's VBA project was read from an xlsx file (an xls file then
  // gets no project records).
  virtual bool HasXlsxVbaProject() { return false; }
};

}  // namespace dzv
