#pragma once
// What the record model asks of the workbook that opens or saves it. The
// workbook API object implements it; records and loaders hold it as a plain
// pointer and never own it.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class IRowColSize;
struct TCellAddress;
class TCellValue;
class TDzvFont;
class TRichString;
class TVirtualCellEndReadingEventArgs;
class TVirtualCellReadEventArgs;
class TVirtualCellStartReadingEventArgs;
struct TDzvFormat;
struct TXlsCellRange;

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

  // Virtual mode: cells go to the application through these events instead
  // of into the cell tables.
  virtual bool GetVirtualMode() { return false; }
  virtual void DoVirtualCellStartReading(TVirtualCellStartReadingEventArgs& /*args*/) {}
  virtual void DoVirtualCellRead(TVirtualCellReadEventArgs& /*args*/) {}
  virtual void DoVirtualCellEndReading(TVirtualCellEndReadingEventArgs& /*args*/) {}

  // What text import and export use of the active sheet; rows and columns
  // 1-based.
  virtual int32_t GetActiveSheet() { return 1; }
  virtual plat::UString GetActiveSheetName() { return {}; }
  // 1-based, as GetActiveSheet answers.
  virtual void SetActiveSheet(int32_t /*sheet*/) {}

  // Notes of the older file forms become comments of the active sheet. The
  // box a comment needs for text: the default comment size grown to fit the
  // text, times the two factors (points).
  virtual void AutofitTextBox(const plat::UString& /*text*/, double /*widthFactor*/, double /*heightFactor*/,
                              double& /*width*/, double& /*height*/) {}
  // The cell's comment (row and column 1-based) set to text in a box of the
  // given size.
  virtual void SetCommentText(int32_t /*row*/, int32_t /*col*/, const plat::UString& /*text*/, double /*width*/,
                              double /*height*/) {}
  // A text cell; xf -1 keeps the cell's format.
  virtual void SetCellFromString(int32_t /*row*/, int32_t /*col*/, int32_t /*xf*/, const plat::UString& /*text*/) {}
  // The text converted to a number, date, Boolean or text by the workbook's
  // rules (option: the conversion option) and stored.
  virtual void SetCellFromText(int32_t /*row*/, int32_t /*col*/, int32_t /*option*/, const plat::UString& /*text*/) {}
  // The value SetCellFromText would store.
  virtual void ConvertText(const plat::UString& text, int32_t option, TCellValue& value);
  virtual int32_t GetRowCount() { return 0; }
  // The highest column count of any row.
  virtual int32_t GetColCountOnSheet() { return 0; }
  virtual bool GetRowHidden(int32_t /*row*/) { return false; }
  virtual bool GetColHidden(int32_t /*col*/) { return false; }
  // 1/256 of the default character width.
  virtual int32_t GetColWidth(int32_t /*col*/) { return 0; }
  // The merged range holding the cell, else the cell itself.
  virtual void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range);
  virtual void GetCellValue(int32_t row, int32_t col, TCellValue& value);
  // The cell's value as its format displays it; a formula shows its result.
  virtual plat::UString GetCellText(int32_t /*row*/, int32_t /*col*/) { return {}; }
  // The format the cell shows (its own, its row's, its column's or the
  // default); false when it has none.
  virtual bool GetCellVisibleFormat(int32_t /*row*/, int32_t /*col*/, TDzvFormat& /*format*/) { return false; }

  // What autofit reads of the active sheet (rows and columns 1-based): row
  // heights and column widths come through the size provider (none: the
  // defaults).
  virtual IRowColSize* GetRowColSize() { return nullptr; }
  // The cell margin setting; autofit uses it x 72 / 100 points.
  virtual double GetAutofitMargin() { return 1.0; }
  virtual bool GetSheetRightToLeft() { return false; }
  virtual int32_t GetRowOutlineLevel(int32_t /*row*/) { return 0; }
  virtual int32_t GetColOutlineLevel(int32_t /*col*/) { return 0; }
  // The cell's text as the workbook shows it, with its font runs.
  virtual void GetRichStringFromCell(int32_t row, int32_t col, TRichString& text);
  // The cell's XF, else its row's, else its column's, else the default.
  virtual int32_t GetCellVisibleXF(int32_t /*row*/, int32_t /*col*/) { return 0; }
  // A column width stored as autofit computed it (1/256 character).
  virtual void SetColWidthInternal(int32_t /*col*/, int32_t /*width*/) {}

  // Calculation reads for data validation; sheet, row and column 1-based.
  // The value of a cell, formulas calculated.
  virtual void GetCellCalcValue(int32_t /*sheet*/, int32_t /*row*/, int32_t /*col*/, TCellValue& /*value*/) {}
  // The value of a formula text evaluated at a cell; empty when it cannot be.
  virtual void EvaluateFormulaText(int32_t /*sheet*/, int32_t /*row*/, int32_t /*col*/,
                                   const plat::UString& /*text*/, TCellValue& /*value*/) {}
  // The values of the cells a formula text refers to, evaluated at a cell;
  // false when it refers to no cells.
  virtual bool EvaluateFormulaArray(int32_t /*sheet*/, int32_t /*row*/, int32_t /*col*/,
                                    const plat::UString& /*text*/, std::vector<TCellValue>& /*values*/) {
    return false;
  }

  // Sheets and names as drawing object formulas see them; sheets 1-based.
  virtual int32_t GetSheetCount() { return 0; }
  virtual plat::UString GetSheetName(int32_t /*sheet*/) { return {}; }
  // 0 when no sheet has that name.
  virtual int32_t GetSheetIndex(const plat::UString& /*name*/) { return 0; }
  // The external sheet entry that names a sheet of this workbook, made
  // when missing.
  virtual int32_t GetExternSheetIndex(const plat::UString& /*sheetName*/) { return 0; }
  // The sheet an external sheet entry names; 0 for none of this workbook.
  virtual int32_t GetSheetIndexOfExternSheet(int32_t /*externSheet*/) { return 0; }
  // The corners of the range a defined name (1-based index) stands for;
  // false when it stands for no single range.
  virtual bool GetNamedRange(int32_t /*nameIndex*/, TCellAddress& /*topLeft*/, TCellAddress& /*bottomRight*/) {
    return false;
  }
};

}  // namespace dzv
