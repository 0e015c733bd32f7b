#pragma once
// The older engine's file object: it owns one workbook model between
// Connect and Disconnect, opens an .xls file (by name, by search on the
// connector's base path, from the connector's template store, or from a
// stream) into it, keeps the rest of the compound file to write back
// around a new "Workbook" stream, and answers the sheet list with the API's
// 1-based sheet numbers. The connector hands such objects out; the template
// store, when the connector has one, supplies file contents by name.

#include <cstdint>
#include <functional>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/Spreadsheet.h"
#include "legacyxls/XlsRowComments.h"
#include "platform/rtl/UString.h"

namespace plat {
class TMemoryStream;
class TStream;
struct TFormatSettings;
}

namespace legacyxls {

class TLegacyXlsFile;
class TSheet;
class TWorkbook;
class TWorkSheet;


// A source of file contents by name.
class TXlsBaseTemplateStore {
 public:
  virtual ~TXlsBaseTemplateStore() = default;
  virtual plat::TBytes GetStoredFile(plat::UStringView Name) = 0;
  virtual bool IsUpToDate() = 0;
  virtual void Refresh() = 0;
  plat::TBytes StoredFile(plat::UStringView Name) { return GetStoredFile(Name); }
};

class TWorkbookConnector {
 public:
  virtual ~TWorkbookConnector() = default;
  // The folder OpenFileAndSearch looks in for relative names.
  plat::UString BasePathToOpen;
  // A new file object, owned by the caller.
  virtual std::unique_ptr<TSpreadsheet> GetWorkbook() = 0;
};

enum class TConnectorOperation { opInsert, opRemove };

class TDIRIvevide : public TWorkbookConnector {
 public:
  TDIRIvevide() = default;
  // Bit i for the i-th format; .xls alone by default.
  uint8_t SaveFormat = 1u << static_cast<unsigned>(TExcelSaveFormatNative::snXLS);
  // Not owned; when set, files are read from it instead of the disk.
  TXlsBaseTemplateStore* TemplateStore = nullptr;
  bool AllowOverwritingFiles = false;

  std::unique_ptr<TSpreadsheet> GetWorkbook() override;
  // A store that goes away is forgotten.
  void Notification(const TXlsBaseTemplateStore* AComponent, TConnectorOperation Operation);
};

class TLegacyXlsFile : public TSpreadsheet {
 public:
  explicit TLegacyXlsFile(TDIRIvevide* aConnector, bool aAllowOverwritingFiles = false);
  ~TLegacyXlsFile();
  TLegacyXlsFile(const TLegacyXlsFile&) = delete;
  TLegacyXlsFile& operator=(const TLegacyXlsFile&) = delete;

  // A new empty model (an earlier one is released).
  void Connect() override;
  void Disconnect() override;
  void CloseFile() override {}
  void RefreshPivotTables() override {}
  void ParseComments() override {}
  void RefreshChartRanges(plat::UStringView) override {}
  // The model; "There is no open file" before Connect.
  TWorkbook& GetTWorkbook() const;
  bool CanOptimizeRead() const override { return true; }
  int32_t DefaultFormatId() const override { return 15; }

  // Each load replaces the content. A load that fails leaves the object
  // connected and empty (no sheets, nothing kept); the earlier content is
  // gone too. A file that is no compound file or has no "Workbook" stream
  // raises "The file \"%s\" is invalid" with the name opened.
  void OpenFile(plat::UStringView FileName) override { OpenFileAndOrSearch(FileName, false); }
  void OpenFileAndSearch(plat::UStringView FileName) override { OpenFileAndOrSearch(FileName, true); }
  void OpenFileAndOrSearch(plat::UStringView FileName, bool Search);
  // A whole compound file from the stream's position.
  void LoadFromStream(plat::TStream& Stream) override;
  // The workbook written into OutStream: the kept container around a new
  // "Workbook" stream. The object stays loaded and unchanged.
  void SaveAsXls(plat::TStream& OutStream);

  // ---- cells of the active sheet

  // Absolute columns, 1-based: the value family.
  TXlsVariant GetCellValue(int32_t aRow, int32_t aCol) const override;
  void SetCellValue(int32_t aRow, int32_t aCol, const TXlsVariant& Value) override;
  TXlsCellValue GetCellValueX(int32_t aRow, int32_t aCol) const override;
  void SetCellValueX(int32_t aRow, int32_t aCol, const TXlsCellValue& Value) override;
  // Empty on another kind of sheet, where writing does nothing.
  plat::UString GetCellFormula(int32_t aRow, int32_t aCol) const override;
  void SetCellFormula(int32_t aRow, int32_t aCol, const plat::UString& Value) override;
  // Value is the formula's result until it is recalculated.
  void SetCellFormulaX(int32_t aRow, int32_t aCol, const plat::UString& Formula, const TXlsVariant& Value) override;
  // -1 on another kind of sheet.
  int32_t GetCellFormat(int32_t aRow, int32_t aCol) const override;
  void SetCellFormat(int32_t aRow, int32_t aCol, int32_t Value) override;
  // Rich text runs count characters from 1 here.
  void GetCellValueX2(int32_t aRow, int32_t aCol, TXlsCellValue& v, TRTFRunList& RTFRuns) const override;
  void AssignCellValueX2(int32_t aRow, int32_t aCol, const TXlsCellValue& Value,
                         const TRTFRunList& RTFRuns) override;

  // Block access: columns are 0-based offsets from the first column of the
  // defined name SetBounds chose (column 1 before any SetBounds); rich text
  // runs count characters from 0.
  void SetBounds(int32_t aRangePos) override;
  int32_t GetFirstColumn() const override { return FFirstColumn + 1; }
  // The width of the bounds for a row within the used rows, else 0.
  int32_t CellCount(int32_t aRow) const override;
  TXlsVariant GetCellData(int32_t aRow, int32_t aColOffset) const override;
  TXlsCellValue GetCellDataX(int32_t aRow, int32_t aColOffset) const override;
  void GetCellDataX2(int32_t aRow, int32_t aColOffset, TXlsCellValue& v, TRTFRunList& RTFRuns) const override;
  // Writes reach worksheets only and mark the workbook modified.
  void AssignCellData(int32_t aRow, int32_t aColOffset, const TXlsVariant& Value) override;
  void AssignCellDataX(int32_t aRow, int32_t aColOffset, const TXlsCellValue& Value) override;
  void AssignCellDataX2(int32_t aRow, int32_t aColOffset, const TXlsCellValue& Value,
                        const TRTFRunList& RTFRuns) override;
  void AssignBlockData(int32_t Row, int32_t Col, const TXlsVariant& v) override { AssignCellData(Row, Col, v); }
  void PrepareBlockData(int32_t, int32_t, int32_t, int32_t) override {}
  void PasteBlockData() override {}
  void EndSheet(int32_t) override {}

  // The used area: the last row with a ROW record, the last column with a
  // cell (1-based; 0 on another kind of sheet).
  int32_t MaxRow() const override;
  int32_t MaxCol() const override;
  // Cells of a row: their count, the column of the ColIndex-th (1-based),
  // and the position (1-based) of column Col, or where it would go.
  int32_t ColIndexCount(int32_t Row) const override;
  int32_t ColByIndex(int32_t Row, int32_t ColIndex) const override;
  int32_t ColIndex(int32_t Row, int32_t Col) const override;

  // Rows and columns inserted (as copies of FirstRow..LastRow, aCount
  // times at DestRow), or deleted, on the active sheet; formulas, names,
  // merged cells, comments, breaks, links and pictures follow.
  void InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                         bool OnlyFormulas) override;
  void InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                         bool OnlyFormulas) override;
  void DeleteRows(int32_t aRow, int32_t aCount) override;
  void DeleteCols(int32_t aCol, int32_t aCount) override;
  // Every row whose first column shows Mark is deleted (worksheets).
  void DeleteMarkedRows(plat::UStringView Mark) override;
  // Every row whose first column shows Mark starts a new printed page and
  // its marker is emptied (worksheets).
  void MakePageBreaks(plat::UStringView Mark) override;

  // The clipboard is not used: these exchange nothing.
  void CopyToClipboard() override { CopyToClipboard(TXlsCellRange{1, 1, MaxCol(), MaxRow()}); }
  void CopyToClipboard(const TXlsCellRange&) override {}
  void PasteFromClipboard(int32_t, int32_t) override {}
  void PasteFromTextClipboardFormat(int32_t, int32_t, plat::UStringView) {}
  void CopyToClipboardFormat(const TXlsCellRange&, plat::UString& textString, plat::TStream*) { textString.clear(); }
  // The first sheet of the workbook in Stream (a compound file), from its
  // first used cell, pasted with its formats and fonts at (Row, Col) of
  // the active worksheet.
  void PasteFromXlsClipboardFormat(int32_t Row, int32_t Col, plat::TStream& Stream);

  // ---- saving, new files and sheets

  // Every format the connector's SaveFormat names (.xls alone without a
  // connector), in the order xls, comma, semicolon, tab: into DataStream
  // when given, else into the stream OnGetOutStream hands out, else into
  // the file FileName (which OnGetFileName may change). An existing file is
  // refused before anything is written unless overwriting is allowed. A
  // format that fails stops the save. AutoClose has no effect.
  void Save(bool AutoClose, plat::UStringView FileName, const TOnGetFileNameEvent& OnGetFileName = {},
            const TOnGetOutStreamEvent& OnGetOutStream = {}, plat::TStream* DataStream = nullptr) override;
  // Into OutStream when given, else into the file: written beside it and
  // renamed over it, so a failed save leaves the old file as it was.
  void SaveAsXls(plat::UStringView FileName, plat::TStream* OutStream);
  // The active worksheet as delimited text (UTF-8, lines ended by CR LF):
  // rows and columns from A1 to the last cell holding a value, each value
  // as its number format shows it, a field quoted (quotes doubled) when it
  // holds the delimiter, a quote or a line break. Another kind of sheet
  // writes nothing. Into OutStream when given, else the file as above.
  void SaveAsText(plat::UStringView FileName, plat::TStream* OutStream, char16_t Delimiter);
  // A new workbook of SheetCount worksheets ("Sheet1", ...) from the
  // built-in empty workbook.
  void NewFile(int32_t SheetCount) override;
  // 1-based; CopyFrom 0 or less inserts empty worksheets.
  void InsertAndCopySheets(int32_t CopyFrom, int32_t InsertBefore, int32_t SheetCount) override;
  // aSheetCount sheets from the active one; "There are not visible sheets
  // on the file" when none would be left.
  void DeleteSheet(int32_t aSheetCount) override;
  // The active worksheet emptied and selected.
  void ClearSheet() override;

  // ---- formats, fonts, palette

  int32_t FormatListCount() const override;
  // An index outside the list reads XF 0.
  TDzvFormat GetFormatList(int32_t index) const override;
  // The index message for an index outside the list.
  void SetFormatList(int32_t index, const TDzvFormat& Value) override;
  // The index of an XF with the same bytes, or of the new one appended.
  int32_t AddFormat(const TDzvFormat& Fmt) override;
  int32_t FontListCount() const override;
  // Font index 4 does not exist: it reads font 0, as does an index
  // outside the list.
  TDzvFont GetFontList(int32_t index) const override;
  // Index 4 is ignored; the index message for an index outside the list.
  void SetFontList(int32_t index, const TDzvFont& Value) override;
  int32_t AddFont(const TDzvFont& Fmt) override;
  BooleanArray GetUsedPaletteColors() const override;
  // Entries 1..56 (the model refuses others).
  TColor GetColorPalette(TColorPaletteRange Index) const override;
  void SetColorPalette(TColorPaletteRange Index, TColor Value) override;

  // ---- text entry

  // Text stored in cell (aRow, aCol) of the active worksheet the way a user
  // typing it would expect: a number (with a percent, scientific or
  // currency format when the text shows one), TRUE or FALSE as a Boolean, a
  // date with DateFormat (the short date pattern when empty) followed by
  // TimeFormat (the short time pattern when empty) when the text also holds
  // a time separator, or else the text as it was given. The default locale
  // settings decide. Without Fm a number or date starts from the cell's own
  // format and other values keep it; with Fm every value gets Fm, changed
  // at most in its number format. Another kind of sheet is left alone.
  void SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const plat::UString& DateFormat,
                     const plat::UString& TimeFormat) override;
  void SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const TDzvFormat& Fm,
                     const plat::UString& DateFormat, const plat::UString& TimeFormat) override;
  // "%" at either end (removed) sets IsPercent; else the currency symbol at
  // either end (removed) sets IsCurrency, never an empty symbol. HasExp: S
  // holds an "e" or "E" after its first character.
  static void DetectNumberDecorations(plat::UString& S, bool& HasExp, bool& IsPercent, bool& IsCurrency,
                                      const plat::TFormatSettings& Settings);
  // S without its thousand separators when they stand between groups of
  // exactly three digits left of the decimal separator; else S unchanged.
  static plat::UString RemoveThousandSeparators(plat::UStringView S, const plat::TFormatSettings& Settings);
  // Fmt's number format for the flags: scientific, else percent, else the
  // settings' currency pattern; unchanged when no flag is set.
  static void ApplyRecognizedNumberFormat(const plat::TFormatSettings& Settings, bool HasDecimals, bool IsCurrency,
                                          bool IsPercent, bool HasExp, TDzvFormat& Fmt);
  // True when Text reads as a date (dates only) on day 1 or later, with
  // FormatText the date pattern and, when Text holds a time separator, the
  // time pattern ("AMPM" outside quotes as "AM/PM"). Day 0 is refused when
  // Text is two or three whole numbers separated by ".". Settings: the
  // default locale's when null.
  static bool RecognizeDateText(plat::UStringView Text, double& Value, plat::UString& FormatText,
                                const plat::TFormatSettings* Settings, plat::UStringView TimeFormat,
                                plat::UStringView DateFormat, bool& HasTime, bool& HasDate);
  // Source with Pattern, found outside double quotes without regard to
  // case, replaced by Replacement.
  static plat::UString ReplaceOutsideQuotes(plat::UStringView Source, plat::UStringView Pattern,
                                            plat::UStringView Replacement);

  // ---- rows and columns of the active sheet (1-based)

  int32_t GetColumnFormat(int32_t aColumn) const override;
  void SetColumnFormat(int32_t aColumn, int32_t Value) override;
  int32_t GetRowFormat(int32_t aRow) const override;
  void SetRowFormat(int32_t aRow, int32_t Value) override;
  int32_t GetColumnWidth(int32_t aCol) const override;
  void SetColumnWidth(int32_t aCol, int32_t Value) override;
  int32_t GetColumnWidthHiddenIsZero(int32_t aCol) const override;
  int32_t GetRowHeight(int32_t aRow) const override;
  void SetRowHeight(int32_t aRow, int32_t Value) override;
  int32_t GetRowHeightHiddenIsZero(int32_t aRow) const override;
  bool GetRowHidden(int32_t aRow) const override;
  void SetRowHidden(int32_t aRow, bool Value) override;
  // Columns 1..256 only; others read false and ignore writes.
  bool GetColumnHidden(int32_t aCol) const override;
  void SetColumnHidden(int32_t aCol, bool Value) override;
  bool GetAutoRowHeight(int32_t Row) const override;
  void SetAutoRowHeight(int32_t Row, bool Value) override;
  int32_t GetDefaultColWidth() const override;
  int32_t GetDefaultRowHeight() const override;
  // True for a row without a ROW record.
  bool IsEmptyRow(int32_t aRow) const override;
  void AutofitRow(int32_t row1, int32_t row2, bool AutofitNotAutofittingRows, bool keepHeightAutomatic,
                  long double adjustment) override;
  void AutofitCol(int32_t Col1, int32_t Col2, bool IgnoreStrings, long double Adjustment) override;
  void AutofitRowsOnWorkbook(bool AutofitNotAutofittingRows, bool KeepSizesAutomatic, long double Adjustment) override;
  int32_t GetRowOutlineLevel(int32_t aRow) const override;
  void SetRowOutlineLevel(int32_t FirstRow, int32_t LastRow, int32_t Value) override;
  int32_t GetColOutlineLevel(int32_t aCol) const override;
  void SetColOutlineLevel(int32_t FirstCol, int32_t LastCol, int32_t Level) override;
  // Merged ranges, 1-based; CellMergedList counts from 0 and answers
  // (1, 1, 1, 1) outside.
  TXlsCellRange GetCellMergedBounds(int32_t aRow, int32_t aCol) const override;
  int32_t CellMergedListCount() const override;
  TXlsCellRange GetCellMergedList(int32_t index) const override;
  void MergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) override;
  void UnMergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol) override;

  // ---- sheet view and print settings of the active sheet

  plat::UString GetPageHeader() const override;
  void SetPageHeader(plat::UStringView Value) override;
  plat::UString GetPageFooter() const override;
  void SetPageFooter(plat::UStringView Value) override;
  TXlsMargins GetMargins() const override;
  void SetMargins(const TXlsMargins& Value) override;
  int32_t GetSheetZoom() const override;
  void SetSheetZoom(int32_t Value) override;
  // The rest reach worksheets only: another kind reads the default and
  // ignores writes.
  bool GetShowGridLines() const override;
  void SetShowGridLines(bool Value) override;
  bool GetShowGridHeaders() const override;
  void SetShowGridHeaders(bool Value) override;
  bool GetPrintGridLines() const override;
  void SetPrintGridLines(bool Value) override;
  bool GetPrintHCentered() const override;
  void SetPrintHCentered(bool Value) override;
  bool GetPrintVCentered() const override;
  void SetPrintVCentered(bool Value) override;
  bool GetPrintToFit() const override;
  void SetPrintToFit(bool Value) override;
  int32_t GetPrintScale() const override;
  void SetPrintScale(int32_t Value) override;
  int32_t GetPrintNumberOfHorizontalPages() const override;
  void SetPrintNumberOfHorizontalPages(int32_t Value) override;
  int32_t GetPrintNumberOfVerticalPages() const override;
  void SetPrintNumberOfVerticalPages(int32_t Value) override;
  uint8_t GetPrintOptions() const override;
  void SetPrintOptions(uint8_t Value) override;
  int32_t GetPrintPaperSize() const override;
  void SetPrintPaperSize(int32_t Value) override;
  int32_t GetPrintCopies() const override;
  void SetPrintCopies(int32_t Value) override;
  int32_t GetPrintXResolution() const override;
  void SetPrintXResolution(int32_t Value) override;
  int32_t GetPrintYResolution() const override;
  void SetPrintYResolution(int32_t Value) override;
  TPrinterDriverSettings GetPrinterDriverSettings() const override;
  void SetPrinterDriverSettings(const TPrinterDriverSettings& Value) override;
  bool GetOutlineSummaryRowsBelowDetail() const override;
  void SetOutlineSummaryRowsBelowDetail(bool Value) override;
  bool GetOutlineSummaryColsRightOfDetail() const override;
  void SetOutlineSummaryColsRightOfDetail(bool Value) override;
  bool GetOutlineAutomaticStyles() const override;
  void SetOutlineAutomaticStyles(bool Value) override;
  // Row - 1 rows and Col - 1 columns frozen; (1, 1) without frozen panes.
  void FreezePanes(int32_t Row, int32_t Col) override;
  void GetFrozenPanes(int32_t& Row, int32_t& Col) const override;
  void SplitWindow(int32_t xOffset, int32_t yOffset) override;
  void GetSplitWindow(int32_t& xOffset, int32_t& yOffset) const override;

  // ---- workbook options

  bool GetOptions1904Dates() const override;
  void SetOptions1904Dates(bool Value) override;
  bool GetOptionsSaveExternalLinkValues() const override;
  void SetOptionsSaveExternalLinkValues(bool Value) override;
  bool GetOptionsPrecisionAsDisplayed() const override;
  void SetOptionsPrecisionAsDisplayed(bool Value) override;
  // Read: the first worksheet's reference style; write: every worksheet's.
  bool GetOptionsR1C1() const override;
  void SetOptionsR1C1(bool Value) override;
  bool GetIsXltTemplate() const override;
  void SetIsXltTemplate(bool Value) override;
  bool GetInvalidateFormulas() const override { return FIsFileModified; }
  void SetInvalidateFormulas(bool Value) override { FIsFileModified = Value; }

  // ---- autofilter and page breaks of the active worksheet

  void SetAutoFilter(int32_t row, int32_t col1, int32_t col2) override;
  void RemoveAutoFilter() override;
  bool HasAutoFilter() const override;
  bool HasAutoFilter(int32_t row, int32_t col) const override;
  // 1-based; (0, 0, 0, 0) without an autofilter, all -1 on another kind.
  TXlsCellRange GetAutoFilterRange() const override;
  // Row and Col are the first row and column (0-based) after the break.
  void InsertHPageBreak(int32_t Row) override;
  void DeleteHPageBreak(int32_t Row) override;
  bool HasHPageBreak(int32_t Row) const override;
  void InsertVPageBreak(int32_t Col) override;
  void DeleteVPageBreak(int32_t Col) override;
  bool HasVPageBreak(int32_t Col) const override;

  // ---- pictures, comments, hyperlinks, names

  // The index of pictures by row of the active sheet, rebuilt.
  void BeginSheet() override;
  // A picture is addressed by (Row >= 1, position among the row's
  // pictures) through the row index, or by (Row < 1, picture index).
  int32_t GetPicturesCount(int32_t Row) override;
  plat::UString GetPictureName(int32_t Row, int32_t aPos) override;
  // The picture's bytes into Pic (when given) and its anchor, 1-based.
  void GetPicture(int32_t Row, int32_t aPos, plat::TStream* Pic, TXlsImgTypes& PicType, TClientAnchor& Anchor) override;
  void AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType) override;
  void AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType,
                     const TImageProperties& Props, TDzvAnchorType Anchor) override;
  void AssignPictureProperties(int32_t Row, int32_t aPos, const TImageProperties& Props, TDzvAnchorType Anchor) override;
  // Properties' rows and columns 1-based.
  void AddImage(const ByteArray& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                TDzvAnchorType Anchor) override;
  // 0-based picture index; the index message outside.
  void DeleteImage(int32_t Index) override;
  void ClearImage(int32_t Index) override;

  int32_t GetCommentsCount(int32_t Row) const override;
  plat::UString GetCommentText(int32_t Row, int32_t aPos) const override;
  int32_t GetCommentColumn(int32_t Row, int32_t aPos) const override;
  plat::UString GetCellComment(int32_t Row, int32_t Col) const override;
  // An empty Value deletes the cell's comment.
  void SetCellComment(int32_t Row, int32_t Col, plat::UStringView Value, const TImageProperties& Properties) override;
  void AssignComment(int32_t Row, int32_t aPos, plat::UStringView Comment) override;

  // 1-based hyperlink indexes; the index message outside.
  int32_t HyperLinkCount() const override;
  THyperLink GetHyperLink(int32_t HyperLinkIndex) const override;
  void SetHyperLink(int32_t HyperLinkIndex, const THyperLink& value) override;
  TXlsCellRange GetHyperLinkCellRange(int32_t HyperLinkIndex) const override;
  void SetHyperLinkCellRange(int32_t HyperLinkIndex, const TXlsCellRange& CellRange) override;
  void AddHyperLink(const TXlsCellRange& CellRange, const THyperLink& value) override;
  void DeleteHyperLink(int32_t HyperLinkIndex) override;

  // Defined names, 1-based.
  int32_t GetExcelNameCount() const override;
  plat::UString GetRangeName(int32_t index) const override;
  int32_t GetRangeR1(int32_t index) const override;
  int32_t GetRangeR2(int32_t index) const override;
  int32_t GetRangeC1(int32_t index) const override;
  int32_t GetRangeC2(int32_t index) const override;
  void SetRangeR1(int32_t index, int32_t value) override;
  void SetRangeR2(int32_t index, int32_t value) override;
  void SetRangeC1(int32_t index, int32_t value) override;
  void SetRangeC2(int32_t index, int32_t value) override;
  int32_t GetRangeSheet(int32_t index) const override;
  // NameSheetIndex 1-based (0 or less for a workbook name).
  void AddRange(TXlsNamedRange& NamedRange) override;

  // The sheet list, 1-based. A number outside 1..SheetCount raises the
  // list index error with the 0-based index where a sheet is read.
  int32_t SheetCount() const override;
  int32_t GetActiveSheet() const override { return FActiveSheet; }
  void SetActiveSheet(int32_t Value) override { FActiveSheet = Value; }
  plat::UString GetActiveSheetName() const override;
  void SetActiveSheetName(plat::UStringView Value) override;
  plat::UString GetActiveSheetCodeName() const override;
  // "Sheet name already exists: %s" when any sheet has that code name.
  void SetActiveSheetCodeName(plat::UStringView Value) override;
  TXlsSheetVisible GetActiveSheetVisible() const override;
  void SetActiveSheetVisible(TXlsSheetVisible Value) override;
  // The workbook's own active and selected sheet; ActiveSheet stays.
  void SelectSheet(int32_t SheetNo) override;
  bool IsWorksheet(int32_t index) const override;

  bool AllowOverwritingFiles() const { return FAllowOverwritingFiles; }
  bool IsFileModified() const { return FIsFileModified; }
  void SetIsFileModified(bool v) { FIsFileModified = v; }
  TDIRIvevide* Connector() const { return FConnector; }

 private:
  // Loads the compound file that fills the container Read gives (read as
  // part of the load), which the model keeps while sheets wait for their
  // cells; FileName fills the invalid-file message.
  void LoadContainer(const std::function<std::shared_ptr<plat::TMemoryStream>()>& Read, plat::UStringView FileName);
  // The model's sheet FActiveSheet - 1 (the list index error outside).
  TSheet& ActiveSheetSection() const;
  // The same as a worksheet, null for another kind.
  TWorkSheet* ActiveWorkSheet() const;
  // Worksheet only: "Invalid class typecast" for another kind.
  TWorkSheet& ActiveWorkSheetOrRaise() const;
  void RestoreObjectCoords();
  // The picture index of (Row, aPos).
  int32_t PictureIndex(int32_t Row, int32_t aPos);
  void CheckHyperLinkIndex(int32_t HyperLinkIndex) const;

  TDIRIvevide* FConnector;
  int32_t FActiveSheet = 0;
  std::unique_ptr<TWorkbook> FWorkbook;
  plat::TBytes FOtherStreams;
  bool FAllowOverwritingFiles;
  bool FIsFileModified = false;
  std::unique_ptr<TRowComments> FRowPictures;
  // Block access bounds, 0-based.
  int32_t FFirstColumn = 0;
  int32_t FLastColumn = 0;
};

// The anchor of a picture of Width x Height pixels whose top-left corner
// lies XOffset and YOffset pixels right of and below the top-left corner
// of cell (Row, Col), measured on the active sheet of Workbook; rows and
// columns 1-based. "There is no open file" without a workbook.
void CalcImageAnchor(TSpreadsheet* Workbook, int32_t Row, int32_t Col, int32_t YOffset, int32_t XOffset,
                     long double Height, long double Width, TImageProperties& Props);

}  // namespace legacyxls
