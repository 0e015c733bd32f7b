#pragma once
// TDOZOVIVariExcelImport puts one sheet of a workbook into a grid: values as
// they show, fonts, fills, rotation and alignment, merged cells, comments,
// pictures, row heights, column widths and row groups, with Excel's units
// turned into pixels at a zoom. It reads the workbook only.

#include <cstdint>
#include <functional>
#include <memory>

#include "gridbridge/GridControl.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/UString.h"

namespace dzv {
class TDzvSpreadsheet;
struct TDzvFormat;
class TCellValue;
}  // namespace dzv

namespace gridbridge {

// The nearest whole number, halves to even.
inline int32_t RoundInt(double value) { return static_cast<int32_t>(plat::Round(value)); }

class IGridControl;

// What an import brings over; every switch but LockedCellsAsReadonly,
// Html and ActiveSheet is on by default.
class TImportOptions {
 public:
  bool Formulas = true;
  bool Images = true;
  bool Comments = true;
  bool CellFormatting = true;
  bool CellSizes = true;
  bool LockedCellsAsReadonly = false;
  bool Html = false;
  bool PrintOptions = true;
  bool Outlines = true;
  bool ClearCells = true;
  bool ResizeGrid = true;
  // Kept with the options; the import does not read it.
  bool ActiveSheet = false;

  void Assign(const TImportOptions* source) {
    if (source) *this = *source;
  }
};

// Handed to OnProgress after each imported row: Row and RowCount count from
// the first imported sheet row.
struct TExportProgressEventArgs {
  int32_t Sheet = 0;
  int32_t SheetCount = 0;
  int32_t Row = 0;
  int32_t RowCount = 0;
};

class TDOZOVIVariExcelImport;
using TExportProgressEvent = std::function<void(TDOZOVIVariExcelImport& sender, TExportProgressEventArgs& args)>;

class TDOZOVIVariExcelImport {
 public:
  TDOZOVIVariExcelImport();
  ~TDOZOVIVariExcelImport();
  TDOZOVIVariExcelImport(const TDOZOVIVariExcelImport&) = delete;
  TDOZOVIVariExcelImport& operator=(const TDOZOVIVariExcelImport&) = delete;

  // Borrowed; cleared when the grid goes (Notification).
  IGridControl* Grid = nullptr;
  TExportProgressEvent OnProgress;

  TImportOptions& ImportOptions() { return *importOptions_; }
  TLocationOptions& LocationOptions() { return *locationOptions_; }
  // The component takes the options object.
  void SetImportOptions(std::unique_ptr<TImportOptions> options);
  void SetLocationOptions(std::unique_ptr<TLocationOptions> options);

  // A percentage from 10 to 400; any other value is stored as 0, which
  // uses the sheet's own zoom.
  int32_t GetZoom() const { return zoom_; }
  void SetZoom(int32_t value) { zoom_ = value >= 10 && value <= 400 ? value : 0; }
  static plat::UString GetVersion() { return u"2.2.1"; }

  // Opens the file in a workbook of its own, selects the named sheet when
  // a name is given (an unknown name raises before the grid is touched),
  // imports it and frees the workbook.
  void Import(const plat::UString& fileName, const plat::UString& sheetName = plat::UString());
  // Imports the active sheet of an open workbook and leaves the workbook's
  // active sheet as it was, whatever happens. Raises "There is no Grid
  // attached." without a grid.
  void ImportWorkbook(dzv::TDzvSpreadsheet& workbook);

  // The grid is going away.
  void Notification(const IGridControl* removed) {
    if (removed == Grid) Grid = nullptr;
  }

 private:
  class TSheetImport;

  std::unique_ptr<TImportOptions> importOptions_;
  std::unique_ptr<TLocationOptions> locationOptions_;
  int32_t zoom_ = 0;
  int32_t sheetCount_ = 0;
};

// Text as a grid cell takes it: line breaks made CR LF, leading and
// trailing blanks and control characters dropped.
plat::UString GridCellText(const plat::UString& text);

}  // namespace gridbridge
