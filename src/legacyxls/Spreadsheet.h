/*
 * Declares every workbook operation as a pure virtual member, mostly as get/set pairs grouped by
 * area, so an implementation must override all of them and callers reach it only through a
 * reference or pointer. Copying is deleted and the default constructor is protected, so instances
 * exist only as derived objects, and the virtual destructor lets one be deleted through a
 * TSpreadsheet pointer. Most readers are const; GetPictureName, GetPicturesCount and GetPicture
 * are not. The X2 readers, GetPicture, GetFrozenPanes and GetSplitWindow return their results
 * through reference or pointer parameters instead of a return value.
 */
#pragma once
// TSpreadsheet: the older engine's abstract workbook API. It has no fields and
// every operation is pure virtual, in the order the API defines them, so that
// the grid bridge's import and export work with any implementation.
//
// Sheets, rows, columns, hyperlinks, defined names and palette entries count
// from 1; picture indexes of DeleteImage, ClearImage and of (Row < 1, aPos)
// addressing, CellMergedList and the column offsets of block access count
// from 0; XF, font and format indexes are the file's. Operations act on the
// active sheet, except the workbook-wide ones. Failures are plat::Exception
// with a text of the engine's message tables.

#include <cstdint>

#include "legacyxls/DzvFormats.h"
#include "platform/rtl/UString.h"

namespace plat {
// A declaration is enough here, because TStream appears below only as a reference (LoadFromStream)
// or a pointer (Save, GetPicture).
class TStream;
}

namespace legacyxls {

class TSpreadsheet {
 public:
  virtual ~TSpreadsheet() = default;
  // Deleting these also deletes the implicit copy constructor and copy assignment of every derived
  // class, so a derived class that needs copies must define its own.
  TSpreadsheet(const TSpreadsheet&) = delete;
  TSpreadsheet& operator=(const TSpreadsheet&) = delete;

  // Cells.
  virtual TXlsVariant GetCellValue(int32_t aRow, int32_t aCol) const = 0;
  // aRow and aCol count from 1 in every call with an aCol parameter, so cell B3 is (3, 2).
  virtual void SetCellValue(int32_t aRow, int32_t aCol, const TXlsVariant& Value) = 0;
  virtual TXlsCellValue GetCellValueX(int32_t aRow, int32_t aCol) const = 0;
  virtual void SetCellValueX(int32_t aRow, int32_t aCol, const TXlsCellValue& Value) = 0;
  virtual plat::UString GetCellFormula(int32_t aRow, int32_t aCol) const = 0;
  virtual void SetCellFormula(int32_t aRow, int32_t aCol, const plat::UString& Value) = 0;

  // Comments and pictures.
  virtual int32_t GetCommentsCount(int32_t Row) const = 0;
  virtual plat::UString GetCommentText(int32_t Row, int32_t aPos) const = 0;
  virtual int32_t GetCommentColumn(int32_t Row, int32_t aPos) const = 0;
  // Unlike the comment readers beside them, this and GetPicturesCount are not const, so neither
  // can be called through a const TSpreadsheet&. With Row below 1, aPos counts pictures from 0, so
  // (0, 0) is the first.
  virtual plat::UString GetPictureName(int32_t Row, int32_t aPos) = 0;
  virtual int32_t GetPicturesCount(int32_t Row) = 0;

  // Defined names (RangeCount's read accessor).
  virtual int32_t GetExcelNameCount() const = 0;
  // index counts from 1, so the first defined name is GetRangeName(1); the accessors below take
  // the same index.
  virtual plat::UString GetRangeName(int32_t index) const = 0;
  virtual int32_t GetRangeR1(int32_t index) const = 0;
  virtual int32_t GetRangeR2(int32_t index) const = 0;
  virtual int32_t GetRangeC1(int32_t index) const = 0;
  virtual int32_t GetRangeC2(int32_t index) const = 0;
  // Each bound has its own setter, so moving a whole range takes four calls. No setter exists for
  // the name or for GetRangeSheet's sheet.
  virtual void SetRangeR1(int32_t index, int32_t value) = 0;
  virtual void SetRangeR2(int32_t index, int32_t value) = 0;
  virtual void SetRangeC1(int32_t index, int32_t value) = 0;
  virtual void SetRangeC2(int32_t index, int32_t value) = 0;
  virtual int32_t GetRangeSheet(int32_t index) const = 0;

  // The active sheet.
  virtual int32_t GetActiveSheet() const = 0;
  // Sheet numbers count from 1, and the per-sheet calls that follow act on whichever sheet this
  // selects.
  virtual void SetActiveSheet(int32_t Value) = 0;
  virtual plat::UString GetActiveSheetName() const = 0;
  // Setters here take a plat::UStringView, which owns nothing, so an implementation that keeps the
  // text past the call has to copy it.
  virtual void SetActiveSheetName(plat::UStringView Value) = 0;
  virtual plat::UString GetActiveSheetCodeName() const = 0;
  virtual void SetActiveSheetCodeName(plat::UStringView Value) = 0;
  virtual TXlsSheetVisible GetActiveSheetVisible() const = 0;
  virtual void SetActiveSheetVisible(TXlsSheetVisible Value) = 0;

  // Sizes.
  virtual int32_t GetColumnWidth(int32_t aCol) const = 0;
  virtual int32_t GetColumnWidthHiddenIsZero(int32_t aCol) const = 0;
  virtual int32_t GetRowHeight(int32_t aRow) const = 0;
  virtual int32_t GetRowHeightHiddenIsZero(int32_t aRow) const = 0;
  // TSpreadsheetAutofit::SetColumnWidth forwards its arguments here unchanged; from
  // RecalcColWidths these are a 1-based column and a width from 1 to 65535.
  virtual void SetColumnWidth(int32_t aCol, int32_t Value) = 0;
  virtual void SetRowHeight(int32_t aRow, int32_t Value) = 0;
  virtual bool GetRowHidden(int32_t aRow) const = 0;
  virtual bool GetColumnHidden(int32_t aCol) const = 0;
  virtual void SetRowHidden(int32_t aRow, bool Value) = 0;
  virtual void SetColumnHidden(int32_t aCol, bool Value) = 0;
  virtual int32_t GetDefaultColWidth() const = 0;
  virtual int32_t GetDefaultRowHeight() const = 0;
  virtual bool GetAutoRowHeight(int32_t Row) const = 0;
  virtual void SetAutoRowHeight(int32_t Row, bool Value) = 0;

  // Formats.
  virtual int32_t GetColumnFormat(int32_t aColumn) const = 0;
  virtual int32_t GetRowFormat(int32_t aRow) const = 0;
  virtual void SetColumnFormat(int32_t aColumn, int32_t Value) = 0;
  virtual void SetRowFormat(int32_t aRow, int32_t Value) = 0;
  virtual int32_t GetCellFormat(int32_t aRow, int32_t aCol) const = 0;
  virtual void SetCellFormat(int32_t aRow, int32_t aCol, int32_t Value) = 0;
  // Palette entries count from 1 within TColorPaletteRange.
  virtual TColor GetColorPalette(TColorPaletteRange Index) const = 0;
  virtual void SetColorPalette(TColorPaletteRange Index, TColor Value) = 0;
  virtual TDzvFont GetFontList(int32_t index) const = 0;
  virtual void SetFontList(int32_t index, const TDzvFont& Value) = 0;
  // TSpreadsheetAutofit::NumberFormatOfXF passes an XF index straight to GetFormatList and reads
  // the entry's Format as that XF's number format.
  virtual TDzvFormat GetFormatList(int32_t index) const = 0;
  virtual void SetFormatList(int32_t index, const TDzvFormat& Value) = 0;

  // Sheet settings.
  virtual plat::UString GetPageFooter() const = 0;
  virtual plat::UString GetPageHeader() const = 0;
  virtual void SetPageFooter(plat::UStringView Value) = 0;
  virtual void SetPageHeader(plat::UStringView Value) = 0;
  virtual bool GetShowGridLines() const = 0;
  virtual void SetShowGridLines(bool Value) = 0;
  virtual bool GetShowGridHeaders() const = 0;
  virtual void SetShowGridHeaders(bool Value) = 0;
  virtual bool GetPrintGridLines() const = 0;
  virtual void SetPrintGridLines(bool Value) = 0;
  virtual int32_t GetSheetZoom() const = 0;
  virtual void SetSheetZoom(int32_t Value) = 0;
  virtual TXlsMargins GetMargins() const = 0;
  virtual void SetMargins(const TXlsMargins& Value) = 0;

  // Print settings.
  virtual int32_t GetPrintNumberOfHorizontalPages() const = 0;
  virtual int32_t GetPrintNumberOfVerticalPages() const = 0;
  virtual int32_t GetPrintScale() const = 0;
  virtual uint8_t GetPrintOptions() const = 0;
  virtual bool GetPrintToFit() const = 0;
  virtual void SetPrintNumberOfHorizontalPages(int32_t Value) = 0;
  virtual void SetPrintNumberOfVerticalPages(int32_t Value) = 0;
  virtual void SetPrintScale(int32_t Value) = 0;
  virtual void SetPrintOptions(uint8_t Value) = 0;
  virtual void SetPrintToFit(bool Value) = 0;
  virtual bool GetPrintHCentered() const = 0;
  virtual bool GetPrintVCentered() const = 0;
  virtual void SetPrintHCentered(bool Value) = 0;
  virtual void SetPrintVCentered(bool Value) = 0;
  virtual int32_t GetPrintCopies() const = 0;
  virtual TPrinterDriverSettings GetPrinterDriverSettings() const = 0;
  virtual int32_t GetPrintPaperSize() const = 0;
  virtual int32_t GetPrintXResolution() const = 0;
  virtual int32_t GetPrintYResolution() const = 0;
  virtual void SetPrintCopies(int32_t Value) = 0;
  virtual void SetPrinterDriverSettings(const TPrinterDriverSettings& Value) = 0;
  virtual void SetPrintPaperSize(int32_t Value) = 0;
  virtual void SetPrintXResolution(int32_t Value) = 0;
  virtual void SetPrintYResolution(int32_t Value) = 0;

  // Options.
  virtual bool GetInvalidateFormulas() const = 0;
  virtual void SetInvalidateFormulas(bool Value) = 0;
  virtual bool GetIsXltTemplate() const = 0;
  virtual void SetIsXltTemplate(bool Value) = 0;

  // Merged cells.
  virtual TXlsCellRange GetCellMergedBounds(int32_t aRow, int32_t aCol) const = 0;
  // index counts from 0 up to CellMergedListCount() - 1, unlike the 1-based name and hyperlink
  // indexes.
  virtual TXlsCellRange GetCellMergedList(int32_t index) const = 0;

  // Workbook options.
  virtual bool GetOptions1904Dates() const = 0;
  virtual bool GetOptionsR1C1() const = 0;
  virtual bool GetOptionsSaveExternalLinkValues() const = 0;
  virtual void SetOptions1904Dates(bool Value) = 0;
  virtual void SetOptionsR1C1(bool Value) = 0;
  virtual void SetOptionsSaveExternalLinkValues(bool Value) = 0;
  virtual bool GetOptionsPrecisionAsDisplayed() const = 0;
  virtual void SetOptionsPrecisionAsDisplayed(bool Value) = 0;
  virtual bool GetOutlineSummaryColsRightOfDetail() const = 0;
  virtual bool GetOutlineSummaryRowsBelowDetail() const = 0;
  virtual bool GetOutlineAutomaticStyles() const = 0;
  virtual void SetOutlineSummaryColsRightOfDetail(bool Value) = 0;
  virtual void SetOutlineSummaryRowsBelowDetail(bool Value) = 0;
  virtual void SetOutlineAutomaticStyles(bool Value) = 0;

  // File.
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual void OpenFile(plat::UStringView FileName) = 0;
  virtual void OpenFileAndSearch(plat::UStringView FileName) = 0;
  virtual void NewFile(int32_t SheetCount) = 0;
  virtual void LoadFromStream(plat::TStream& Stream) = 0;
  virtual void CloseFile() = 0;

  // Sheets.
  virtual void InsertAndCopySheets(int32_t CopyFrom, int32_t InsertBefore, int32_t SheetCount) = 0;
  virtual void ClearSheet() = 0;
  virtual void DeleteSheet(int32_t aSheetCount) = 0;
  // Because sheets count from 1, SheetCount() is also the highest valid sheet number.
  virtual int32_t SheetCount() const = 0;
  virtual void SelectSheet(int32_t SheetNo) = 0;

  // Rows.
  virtual void DeleteMarkedRows(plat::UStringView Mark) = 0;
  virtual void MakePageBreaks(plat::UStringView Mark) = 0;

  // Page breaks.
  virtual void InsertHPageBreak(int32_t Row) = 0;
  virtual void InsertVPageBreak(int32_t Col) = 0;
  virtual void DeleteHPageBreak(int32_t Row) = 0;
  virtual void DeleteVPageBreak(int32_t Col) = 0;
  virtual bool HasHPageBreak(int32_t Row) const = 0;
  virtual bool HasVPageBreak(int32_t Col) const = 0;

  // No effect in this engine.
  virtual void RefreshPivotTables() = 0;
  virtual void RefreshChartRanges(plat::UStringView VarStr) = 0;

  virtual void Save(bool AutoClose, plat::UStringView FileName, const TOnGetFileNameEvent& OnGetFileName,
                    const TOnGetOutStreamEvent& OnGetOutStream, plat::TStream* DataStream) = 0;

  virtual void InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                                 bool OnlyFormulas) = 0;
  virtual void InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                                 bool OnlyFormulas) = 0;
  virtual void DeleteRows(int32_t aRow, int32_t aCount) = 0;
  virtual void DeleteCols(int32_t aCol, int32_t aCount) = 0;

  // Block access.
  virtual void BeginSheet() = 0;
  virtual void EndSheet(int32_t RowOffset) = 0;
  virtual bool CanOptimizeRead() const = 0;

  // NamedRange is a non-const reference, so a temporary cannot be passed and an implementation may
  // write into the caller's object.
  virtual void AddRange(TXlsNamedRange& NamedRange) = 0;

  // Pictures.
  virtual void AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType) = 0;
  virtual void AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType,
                             const TImageProperties& Props, TDzvAnchorType Anchor) = 0;
  virtual void AssignPictureProperties(int32_t Row, int32_t aPos, const TImageProperties& Props,
                                       TDzvAnchorType Anchor) = 0;
  // Results come back through Pic, PicType and Anchor, and the method is not const.
  virtual void GetPicture(int32_t Row, int32_t aPos, plat::TStream* Pic, TXlsImgTypes& PicType,
                          TClientAnchor& Anchor) = 0;
  // Index counts from 0, so the third picture is DeleteImage(2); ClearImage counts the same way.
  virtual void DeleteImage(int32_t Index) = 0;
  virtual void ClearImage(int32_t Index) = 0;
  virtual void AddImage(const ByteArray& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                        TDzvAnchorType Anchor) = 0;

  // Comments.
  virtual void AssignComment(int32_t Row, int32_t aPos, plat::UStringView Comment) = 0;
  virtual void SetCellComment(int32_t Row, int32_t Col, plat::UStringView Value,
                              const TImageProperties& Properties) = 0;
  virtual plat::UString GetCellComment(int32_t Row, int32_t Col) const = 0;

  // Cells and block access.
  virtual int32_t CellCount(int32_t aRow) const = 0;
  // aColOffset counts from 0 where aCol counts from 1, while aRow still counts from 1. The Assign
  // calls below take the same offset.
  virtual TXlsVariant GetCellData(int32_t aRow, int32_t aColOffset) const = 0;
  virtual TXlsCellValue GetCellDataX(int32_t aRow, int32_t aColOffset) const = 0;
  // Although it is const, it returns its results through v and RTFRuns, which the caller owns;
  // GetCellValueX2 does the same with a 1-based aCol.
  virtual void GetCellDataX2(int32_t aRow, int32_t aColOffset, TXlsCellValue& v, TRTFRunList& RTFRuns) const = 0;
  virtual void AssignCellData(int32_t aRow, int32_t aColOffset, const TXlsVariant& Value) = 0;
  virtual void AssignCellDataX(int32_t aRow, int32_t aColOffset, const TXlsCellValue& Value) = 0;
  virtual void AssignCellDataX2(int32_t aRow, int32_t aColOffset, const TXlsCellValue& Value,
                                const TRTFRunList& RTFRuns) = 0;
  virtual void GetCellValueX2(int32_t aRow, int32_t aCol, TXlsCellValue& v, TRTFRunList& RTFRuns) const = 0;
  virtual void AssignCellValueX2(int32_t aRow, int32_t aCol, const TXlsCellValue& Value,
                                 const TRTFRunList& RTFRuns) = 0;

  // Text entry.
  virtual void SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const plat::UString& DateFormat,
                             const plat::UString& TimeFormat) = 0;
  virtual void SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const TDzvFormat& Fm,
                             const plat::UString& DateFormat, const plat::UString& TimeFormat) = 0;

  virtual int32_t MaxRow() const = 0;
  virtual int32_t MaxCol() const = 0;
  virtual bool IsEmptyRow(int32_t aRow) const = 0;
  virtual void SetCellFormulaX(int32_t aRow, int32_t aCol, const plat::UString& Formula,
                               const TXlsVariant& Value) = 0;
  virtual int32_t ColByIndex(int32_t Row, int32_t ColIndex) const = 0;
  virtual int32_t ColIndexCount(int32_t Row) const = 0;
  virtual int32_t ColIndex(int32_t Row, int32_t Col) const = 0;
  virtual void SetBounds(int32_t aRangePos) = 0;
  virtual int32_t GetFirstColumn() const = 0;
  virtual void PrepareBlockData(int32_t R1, int32_t C1, int32_t R2, int32_t C2) = 0;
  virtual void AssignBlockData(int32_t Row, int32_t Col, const TXlsVariant& v) = 0;
  virtual void PasteBlockData() = 0;

  // index is a sheet number counted from 1.
  virtual bool IsWorksheet(int32_t index) const = 0;

  // Formats.
  virtual BooleanArray GetUsedPaletteColors() const = 0;
  virtual int32_t FontListCount() const = 0;
  virtual int32_t FormatListCount() const = 0;
  virtual int32_t AddFormat(const TDzvFormat& Fmt) = 0;
  virtual int32_t AddFont(const TDzvFont& Fmt) = 0;

  // Merged cells.
  virtual void MergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) = 0;
  virtual void UnMergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) = 0;
  virtual int32_t CellMergedListCount() const = 0;

  // Clipboard; ParseComments has no effect.
  virtual void CopyToClipboard() = 0;
  virtual void CopyToClipboard(const TXlsCellRange& Range) = 0;
  virtual void PasteFromClipboard(int32_t Row, int32_t Col) = 0;
  virtual void ParseComments() = 0;

  // Hyperlinks.
  virtual int32_t HyperLinkCount() const = 0;
  // HyperLinkIndex counts from 1 here and in the calls below, so the last link is
  // HyperLinkCount().
  virtual THyperLink GetHyperLink(int32_t HyperLinkIndex) const = 0;
  virtual void SetHyperLink(int32_t HyperLinkIndex, const THyperLink& value) = 0;
  virtual TXlsCellRange GetHyperLinkCellRange(int32_t HyperLinkIndex) const = 0;
  virtual void SetHyperLinkCellRange(int32_t HyperLinkIndex, const TXlsCellRange& CellRange) = 0;
  virtual void AddHyperLink(const TXlsCellRange& CellRange, const THyperLink& value) = 0;
  virtual void DeleteHyperLink(int32_t HyperLinkIndex) = 0;

  // Outline.
  virtual int32_t GetRowOutlineLevel(int32_t aRow) const = 0;
  // The setter takes a span from FirstRow to LastRow while the getter takes one row; all of them
  // count from 1.
  virtual void SetRowOutlineLevel(int32_t FirstRow, int32_t LastRow, int32_t Value) = 0;
  virtual int32_t GetColOutlineLevel(int32_t aCol) const = 0;
  virtual void SetColOutlineLevel(int32_t FirstCol, int32_t LastCol, int32_t Level) = 0;

  // Panes.
  virtual void FreezePanes(int32_t Row, int32_t Col) = 0;
  // Both values come back through the references even though the method is const; GetSplitWindow
  // works the same way.
  virtual void GetFrozenPanes(int32_t& Row, int32_t& Col) const = 0;
  virtual void SplitWindow(int32_t xOffset, int32_t yOffset) = 0;
  virtual void GetSplitWindow(int32_t& xOffset, int32_t& yOffset) const = 0;

  // Autofit.
  virtual void AutofitRow(int32_t row1, int32_t row2, bool AutofitNotAutofittingRows, bool keepHeightAutomatic,
                          long double adjustment) = 0;
  virtual void AutofitCol(int32_t Col1, int32_t Col2, bool IgnoreStrings, long double Adjustment) = 0;
  virtual void AutofitRowsOnWorkbook(bool AutofitNotAutofittingRows, bool KeepSizesAutomatic,
                                     long double Adjustment) = 0;

  // Autofilter.
  virtual void SetAutoFilter(int32_t row, int32_t col1, int32_t col2) = 0;
  virtual void RemoveAutoFilter() = 0;
  virtual bool HasAutoFilter() const = 0;
  virtual bool HasAutoFilter(int32_t row, int32_t col) const = 0;
  virtual TXlsCellRange GetAutoFilterRange() const = 0;

  virtual int32_t DefaultFormatId() const = 0;

 protected:
  TSpreadsheet() = default;
};

}  // namespace legacyxls
