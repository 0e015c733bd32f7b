#pragma once
// The workbook the grid IO component reads and writes: .xls (BIFF8) files
// only, one active sheet at a time, rows and columns 1-based, through the
// older BIFF8 engine.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/UIColor.h"
#include "platform/rtl/UString.h"

namespace gridbridge {

class ILegacyXlsFile {
 public:
  virtual ~ILegacyXlsFile() = default;

  // Raises "The file "%s" is invalid" (with the file name) for anything but
  // a BIFF8 workbook.
  virtual void OpenFile(const plat::UString& fileName) = 0;
  // A new workbook of one empty sheet.
  virtual void NewFile() = 0;
  // Saves as BIFF8, replacing an existing file only once the new one is
  // complete.
  virtual void Save(const plat::UString& fileName) = 0;
  virtual void CloseFile() = 0;

  virtual int32_t SheetCount() = 0;
  virtual int32_t GetActiveSheet() = 0;
  virtual void SetActiveSheet(int32_t sheet) = 0;
  virtual plat::UString GetActiveSheetName() = 0;
  virtual void SetActiveSheetName(const plat::UString& name) = 0;
  // Makes the sheet the one selected when the file opens.
  virtual void SelectSheet(int32_t sheet) = 0;
  // An empty sheet inserted before `before` (1 to count + 1).
  virtual void InsertEmptySheet(int32_t before) = 0;
  virtual void ClearSheet() = 0;
  // Inserts count empty rows (columns) before row (column).
  virtual void InsertRows(int32_t row, int32_t count) = 0;
  virtual void InsertCols(int32_t col, int32_t count) = 0;
  virtual void ParseComments() = 0;

  // Reading the active sheet.
  virtual int32_t GetSheetZoom() = 0;
  virtual int32_t MaxRow() = 0;
  virtual int32_t MaxCol() = 0;
  virtual int32_t GetDefaultRowHeight() = 0;  // twentieths of a point
  virtual int32_t GetDefaultColWidth() = 0;   // 1/256 of a character
  virtual int32_t GetRowHeight(int32_t row) = 0;
  virtual int32_t GetColWidth(int32_t col) = 0;
  virtual int32_t GetRowOutlineLevel(int32_t row) = 0;
  // Null when the cell is not merged.
  virtual dzv::TXlsCellRange GetCellMergedBounds(int32_t row, int32_t col) = 0;
  virtual dzv::TCellValue GetCellValue(int32_t row, int32_t col) = 0;
  // The cell's own format, else its row's, else its column's, else the default.
  virtual dzv::TDzvFormat GetCellVisibleFormat(int32_t row, int32_t col) = 0;
  virtual bool GetOptions1904Dates() = 0;
  // A value as the number format shows it, and the colour the format asks
  // for (empty when none).
  virtual plat::UString FormatValue(const dzv::TCellValue& value, const plat::UString& numberFormat,
                                    dzv::TUIColor& color) = 0;
  // Palette entries 1 to 56; the entries the workbook's formats use.
  virtual dzv::TUIColor GetPaletteColor(int32_t index) = 0;
  virtual void SetPaletteColor(int32_t index, dzv::TUIColor color) = 0;
  virtual std::vector<bool> GetUsedPaletteColors() = 0;
  virtual int32_t CommentCountInRow(int32_t row) = 0;
  virtual plat::UString GetCommentText(int32_t row, int32_t index) = 0;
  virtual int32_t GetCommentColumn(int32_t row, int32_t index) = 0;
  virtual int32_t GetPictureCount() = 0;
  // The picture's bytes and its 1-based anchor.
  virtual plat::TBytes GetPicture(int32_t index, dzv::TClientAnchor& anchor) = 0;

  // Writing the active sheet.
  virtual int32_t AddFormat(const dzv::TDzvFormat& format) = 0;
  virtual void SetCellFormat(int32_t row, int32_t col, int32_t xf) = 0;
  virtual void SetCellString(int32_t row, int32_t col, const plat::UString& text, int32_t xf) = 0;
  // Text converted to a number, Boolean or date where it reads as one (a
  // date with the date and time patterns given, the locale's when empty),
  // else kept as text.
  virtual void SetCellFromText(int32_t row, int32_t col, const plat::UString& text, int32_t xf,
                               const plat::UString& dateFormat, const plat::UString& timeFormat) = 0;
  virtual void SetCellFormula(int32_t row, int32_t col, const plat::UString& formula, int32_t xf) = 0;
  virtual void MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) = 0;
  virtual void SetRowHeight(int32_t row, int32_t height) = 0;
  virtual void SetColWidth(int32_t col, int32_t width) = 0;
  // Adds a picture at a 1-based anchor.
  virtual void AddImage(const plat::TBytes& png, const dzv::TClientAnchor& anchor) = 0;
  virtual int32_t GetPrintOptions() = 0;
  virtual void SetPrintOptions(int32_t value) = 0;
  virtual void SetPrintScale(int32_t value) = 0;
  // The sheet's print titles (the built-in name), as a formula.
  virtual void SetPrintTitles(const plat::UString& formula) = 0;
  virtual void SetOutlineSummaryRowsBelowDetail(bool value) = 0;
  virtual void SetOutlineSummaryColsRightOfDetail(bool value) = 0;
  virtual void SetShowGridLines(bool value) = 0;
};

// A workbook of the older BIFF8 engine.
std::unique_ptr<ILegacyXlsFile> CreateLegacyXlsFile();

}  // namespace gridbridge
