#pragma once
// TDOZOVIVariExcelIO: the sheet names of an .xls file, a whole sheet of it
// imported into a grid, and a grid exported into a sheet of an .xls file,
// through the older BIFF8 engine's workbook (ILegacyXlsFile).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/DzvFormat.h"
#include "gridbridge/GridControl.h"
#include "platform/rtl/UString.h"

namespace gridbridge {

class IGridControl;
class ILegacyXlsFile;

enum class TOverwriteMode : int32_t { omNever = 0, omAlways = 1, omWarn = 2 };

// Where an export puts the grid in an existing sheet.
enum class TInsertInSheet : int32_t {
  InsertInSheet_Clear = 0,
  InsertInSheet_OverwriteCells = 1,
  InsertInSheet_InsertRows = 2,
  InsertInSheet_InsertCols = 3,
  InsertInSheet_InsertRowsExceptFirstAndSecond = 4,
  InsertInSheet_InsertColsExceptFirstAndSecond = 5,
};

class TGridIOOptions {
 public:
  bool ImportFormulas = true;
  bool ImportImages = true;
  bool ImportCellFormats = true;
  bool ImportCellProperties = false;
  bool ImportCellSizes = true;
  bool ImportClearCells = true;
  bool ImportLockedCellsAsReadonly = false;
  TOverwriteMode ExportOverwrite = TOverwriteMode::omNever;
  plat::UString ExportOverwriteMessage = u"File %s already exists\rOk to overwrite ?";
  bool ExportFormulas = true;
  bool ExportCellFormats = true;
  bool ExportCellProperties = true;
  bool ExportCellSizes = true;
  bool ExportHiddenColumns = false;
  bool ExportImages = true;
  bool ExportReadonlyCellsAsLocked = false;
  bool ExportWordWrapped = false;
  bool ExportHTMLTags = true;
  bool ExportShowInExcel = false;
  bool ExportHardBorders = false;
  bool ExportShowGridLines = true;
  bool ExportPrintOptions = true;
  bool ImportPrintOptions = true;
  bool ExportSummaryRowsBelowDetail = false;
  bool ExportCellMargins = false;  // not read
  bool UseExcelStandardColorPalette = true;
  bool ExportHiddenRows = false;

  // Copies the import switches the component's streaming kept: cell
  // properties, formats, sizes, images, clearing and print options.
  void Assign(const TGridIOOptions* source);
};

class TDOZOVIVariExcelIO;
using TGridIOProgressEvent =
    std::function<void(TDOZOVIVariExcelIO& sender, int32_t sheetNum, int32_t sheetTot, int32_t rowNum, int32_t rowTot)>;
// Grid column and row of the exported cell, and what the application may change.
using TDzvFormatCellEvent = std::function<void(TDOZOVIVariExcelIO& sender, int32_t col, int32_t row,
                                               plat::UString& dateFormat, plat::UString& timeFormat)>;
using TDzvFormatCellGenericEvent =
    std::function<void(TDOZOVIVariExcelIO& sender, int32_t col, int32_t row, dzv::TDzvFormat& format)>;
using TExportColumnFormatEvent =
    std::function<void(TDOZOVIVariExcelIO& sender, int32_t col, int32_t row, const plat::UString& text, bool& asString)>;
using TDzvGetCellFormulaEvent =
    std::function<void(TDOZOVIVariExcelIO& sender, int32_t col, int32_t row, plat::UString& formula)>;
// Asked before an existing file is replaced (omWarn): true to go on.
using TConfirmOverwriteEvent = std::function<bool(const plat::UString& message)>;
// Opens the saved file with the desktop's application (ExportShowInExcel).
using TShowFileEvent = std::function<void(const plat::UString& fileName)>;
// Makes the workbook the component reads and writes.
using TLegacyXlsFileFactory = std::function<std::unique_ptr<ILegacyXlsFile>()>;

class TDOZOVIVariExcelIO : public TLocationOptions {
 public:
  TDOZOVIVariExcelIO();
  ~TDOZOVIVariExcelIO();
  TDOZOVIVariExcelIO(const TDOZOVIVariExcelIO&) = delete;
  TDOZOVIVariExcelIO& operator=(const TDOZOVIVariExcelIO&) = delete;

  IGridControl* Grid = nullptr;
  bool AutoResizeGrid = true;
  bool UseUnicode = false;  // not read
  bool ZoomSaved = true;
  plat::UString DateFormat, TimeFormat;
  TGridIOProgressEvent OnProgress;
  TDzvFormatCellEvent OnDateTimeFormat;
  TDzvFormatCellGenericEvent OnCellFormat;
  TExportColumnFormatEvent OnExportColumnFormat;
  TDzvGetCellFormulaEvent OnGetCellFormula;
  TConfirmOverwriteEvent OnConfirmOverwrite;
  TShowFileEvent OnShowFile;
  TLegacyXlsFileFactory FileFactory;

  TGridIOOptions& Options() { return *options_; }
  void SetOptions(std::unique_ptr<TGridIOOptions> options);

  int32_t GetZoom() const { return zoom_; }
  void SetZoom(int32_t value) { zoom_ = value < 10 ? 10 : value > 400 ? 400 : value; }
  static plat::UString GetVersion() { return u"3.6.2"; }

  // Fills SheetNames from the file (a .csv or .txt file gives none); the
  // list is left as it was when the file cannot be read.
  void LoadSheetNames(const plat::UString& fileName);
  const plat::UString& GetSheetNames(int32_t index) const { return sheetNames_.at(static_cast<size_t>(index)); }
  int32_t SheetNamesCount() const { return static_cast<int32_t>(sheetNames_.size()); }

  // One sheet into the grid: the first, the one named (the last whose name
  // matches ignoring case) or the one numbered (below 1: the first).
  void XLSImport(const plat::UString& fileName);
  void XLSImport(const plat::UString& fileName, const plat::UString* sheetName);
  void XLSImport(const plat::UString& fileName, int32_t sheetNumber);
  // The grid into the named sheet of the file (a new sheet at position, or
  // at the end, when none has the name); selectSheet is the sheet selected
  // in the saved file.
  void XLSExport(const plat::UString& fileName, const plat::UString& sheetName = plat::UString(),
                 TInsertInSheet mode = TInsertInSheet::InsertInSheet_Clear, int32_t selectSheet = 1,
                 int32_t position = 0);

  void Notification(const IGridControl* removed) {
    if (removed == Grid) Grid = nullptr;
  }

 private:
  std::unique_ptr<ILegacyXlsFile> NewFile() const;
  // False for a delimited-text file, which is not read.
  bool OpenForReading(ILegacyXlsFile& file, const plat::UString& fileName);
  void FillSheetNames(ILegacyXlsFile& file);
  void ImportCore(const plat::UString& fileName, const plat::UString* sheetName, std::optional<int32_t> sheetNumber);
  void ImportSheetCore(ILegacyXlsFile& file);
  // startNew: a new workbook whatever is on disk.
  void ExportToFile(const plat::UString& fileName, const plat::UString& sheetName, TInsertInSheet mode,
                    int32_t selectSheet, int32_t position, bool startNew);
  void ExportSheetCore(ILegacyXlsFile& file);

  std::unique_ptr<TGridIOOptions> options_;
  std::vector<plat::UString> sheetNames_;
  int32_t zoom_ = 100;
  int32_t sheetNum_ = 0, sheetTot_ = 0;
};

// The print titles formula of a grid with fixed rows and columns (empty
// when it has neither).
plat::UString PrintTitlesFormula(int32_t fixedRows, int32_t fixedCols);
// The palette entry (1 to 55) nearest to an RGB colour by squared distance.
int32_t NearestPaletteIndex(ILegacyXlsFile& file, uint32_t rgb);
// Grid text without its HTML: "<br>" as CR LF, other tags dropped, the
// entities &nbsp; &amp; &quot; as their characters.
plat::UString StripHtmlTags(const plat::UString& text);

}  // namespace gridbridge
