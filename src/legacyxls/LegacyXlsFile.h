#pragma once
// The older engine's file object: it owns one workbook model between
// Connect and Disconnect, opens an .xls file (by name, by search on the
// connector's base path, from the connector's template store, or from a
// stream) into it, keeps the rest of the compound file to write back
// around a new "Workbook" stream, and answers the sheet list with the API's
// 1-based sheet numbers. The connector hands such objects out; the template
// store, when the connector has one, supplies file contents by name.

#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsRowComments.h"
#include "platform/rtl/UString.h"

namespace plat {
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
  virtual std::unique_ptr<TLegacyXlsFile> GetWorkbook() = 0;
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

  std::unique_ptr<TLegacyXlsFile> GetWorkbook() override;
  // A store that goes away is forgotten.
  void Notification(const TXlsBaseTemplateStore* AComponent, TConnectorOperation Operation);
};

class TLegacyXlsFile {
 public:
  explicit TLegacyXlsFile(TDIRIvevide* aConnector, bool aAllowOverwritingFiles = false);
  ~TLegacyXlsFile();
  TLegacyXlsFile(const TLegacyXlsFile&) = delete;
  TLegacyXlsFile& operator=(const TLegacyXlsFile&) = delete;

  // A new empty model (an earlier one is released).
  void Connect();
  void Disconnect();
  void CloseFile() {}
  void RefreshPivotTables() {}
  void ParseComments() {}
  void RefreshChartRanges(plat::UStringView) {}
  // The model; "There is no open file" before Connect.
  TWorkbook& GetTWorkbook() const;
  bool CanOptimizeRead() const { return true; }
  int32_t DefaultFormatId() const { return 15; }

  // Each load replaces the content. A load that fails leaves the object
  // connected and empty (no sheets, nothing kept); the earlier content is
  // gone too. A file that is no compound file or has no "Workbook" stream
  // raises "The file \"%s\" is invalid" with the name opened.
  void OpenFile(plat::UStringView FileName) { OpenFileAndOrSearch(FileName, false); }
  void OpenFileAndSearch(plat::UStringView FileName) { OpenFileAndOrSearch(FileName, true); }
  void OpenFileAndOrSearch(plat::UStringView FileName, bool Search);
  // A whole compound file from the stream's position.
  void LoadFromStream(plat::TStream& Stream);
  // The workbook written into OutStream: the kept container around a new
  // "Workbook" stream. The object stays loaded and unchanged.
  void SaveAsXls(plat::TStream& OutStream);

  // ---- saving, new files and sheets

  // Every format the connector's SaveFormat names (.xls alone without a
  // connector), in the order xls, comma, semicolon, tab: into DataStream
  // when given, else into the stream OnGetOutStream hands out, else into
  // the file FileName (which OnGetFileName may change). An existing file is
  // refused before anything is written unless overwriting is allowed. A
  // format that fails stops the save. AutoClose has no effect.
  void Save(bool AutoClose, plat::UStringView FileName, const TOnGetFileNameEvent& OnGetFileName = {},
            const TOnGetOutStreamEvent& OnGetOutStream = {}, plat::TStream* DataStream = nullptr);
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
  void NewFile(int32_t SheetCount);
  // 1-based; CopyFrom 0 or less inserts empty worksheets.
  void InsertAndCopySheets(int32_t CopyFrom, int32_t InsertBefore, int32_t SheetCount);
  // aSheetCount sheets from the active one; "There are not visible sheets
  // on the file" when none would be left.
  void DeleteSheet(int32_t aSheetCount);
  // The active worksheet emptied and selected.
  void ClearSheet();

  // ---- formats, fonts, palette

  int32_t FormatListCount() const;
  // An index outside the list reads XF 0.
  TDzvFormat GetFormatList(int32_t index) const;
  // The index message for an index outside the list.
  void SetFormatList(int32_t index, const TDzvFormat& Value);
  // The index of an XF with the same bytes, or of the new one appended.
  int32_t AddFormat(const TDzvFormat& Fmt);
  int32_t FontListCount() const;
  // Font index 4 does not exist: it reads font 0, as does an index
  // outside the list.
  TDzvFont GetFontList(int32_t index) const;
  // Index 4 is ignored; the index message for an index outside the list.
  void SetFontList(int32_t index, const TDzvFont& Value);
  int32_t AddFont(const TDzvFont& Fmt);
  BooleanArray GetUsedPaletteColors() const;
  // Entries 1..56 (the model refuses others).
  TColor GetColorPalette(TColorPaletteRange Index) const;
  void SetColorPalette(TColorPaletteRange Index, TColor Value);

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
                     const plat::UString& TimeFormat);
  void SetCellString(int32_t aRow, int32_t aCol, const plat::UString& Text, const TDzvFormat& Fm,
                     const plat::UString& DateFormat, const plat::UString& TimeFormat);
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

  int32_t GetColumnFormat(int32_t aColumn) const;
  void SetColumnFormat(int32_t aColumn, int32_t Value);
  int32_t GetRowFormat(int32_t aRow) const;
  void SetRowFormat(int32_t aRow, int32_t Value);
  int32_t GetColumnWidth(int32_t aCol) const;
  void SetColumnWidth(int32_t aCol, int32_t Value);
  int32_t GetColumnWidthHiddenIsZero(int32_t aCol) const;
  int32_t GetRowHeight(int32_t aRow) const;
  void SetRowHeight(int32_t aRow, int32_t Value);
  int32_t GetRowHeightHiddenIsZero(int32_t aRow) const;
  bool GetRowHidden(int32_t aRow) const;
  void SetRowHidden(int32_t aRow, bool Value);
  // Columns 1..256 only; others read false and ignore writes.
  bool GetColumnHidden(int32_t aCol) const;
  void SetColumnHidden(int32_t aCol, bool Value);
  bool GetAutoRowHeight(int32_t Row) const;
  void SetAutoRowHeight(int32_t Row, bool Value);
  int32_t GetDefaultColWidth() const;
  int32_t GetDefaultRowHeight() const;
  // True for a row without a ROW record.
  bool IsEmptyRow(int32_t aRow) const;
  void AutofitRow(int32_t row1, int32_t row2, bool AutofitNotAutofittingRows, bool keepHeightAutomatic,
                  long double adjustment);
  void AutofitCol(int32_t Col1, int32_t Col2, bool IgnoreStrings, long double Adjustment);
  void AutofitRowsOnWorkbook(bool AutofitNotAutofittingRows, bool KeepSizesAutomatic, long double Adjustment);
  int32_t GetRowOutlineLevel(int32_t aRow) const;
  void SetRowOutlineLevel(int32_t FirstRow, int32_t LastRow, int32_t Value);
  int32_t GetColOutlineLevel(int32_t aCol) const;
  void SetColOutlineLevel(int32_t FirstCol, int32_t LastCol, int32_t Level);
  // Merged ranges, 1-based; CellMergedList counts from 0 and answers
  // (1, 1, 1, 1) outside.
  TXlsCellRange GetCellMergedBounds(int32_t aRow, int32_t aCol) const;
  int32_t CellMergedListCount() const;
  TXlsCellRange GetCellMergedList(int32_t index) const;
  void MergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol);
  void UnMergeCells(int32_t FirstRow, int32_t FirstCol, int32_t LastRow, int32_t LastCol);

  // ---- sheet view and print settings of the active sheet

  plat::UString GetPageHeader() const;
  void SetPageHeader(plat::UStringView Value);
  plat::UString GetPageFooter() const;
  void SetPageFooter(plat::UStringView Value);
  TXlsMargins GetMargins() const;
  void SetMargins(const TXlsMargins& Value);
  int32_t GetSheetZoom() const;
  void SetSheetZoom(int32_t Value);
  // The rest reach worksheets only: another kind reads the default and
  // ignores writes.
  bool GetShowGridLines() const;
  void SetShowGridLines(bool Value);
  bool GetShowGridHeaders() const;
  void SetShowGridHeaders(bool Value);
  bool GetPrintGridLines() const;
  void SetPrintGridLines(bool Value);
  bool GetPrintHCentered() const;
  void SetPrintHCentered(bool Value);
  bool GetPrintVCentered() const;
  void SetPrintVCentered(bool Value);
  bool GetPrintToFit() const;
  void SetPrintToFit(bool Value);
  int32_t GetPrintScale() const;
  void SetPrintScale(int32_t Value);
  int32_t GetPrintNumberOfHorizontalPages() const;
  void SetPrintNumberOfHorizontalPages(int32_t Value);
  int32_t GetPrintNumberOfVerticalPages() const;
  void SetPrintNumberOfVerticalPages(int32_t Value);
  uint8_t GetPrintOptions() const;
  void SetPrintOptions(uint8_t Value);
  int32_t GetPrintPaperSize() const;
  void SetPrintPaperSize(int32_t Value);
  int32_t GetPrintCopies() const;
  void SetPrintCopies(int32_t Value);
  int32_t GetPrintXResolution() const;
  void SetPrintXResolution(int32_t Value);
  int32_t GetPrintYResolution() const;
  void SetPrintYResolution(int32_t Value);
  TPrinterDriverSettings GetPrinterDriverSettings() const;
  void SetPrinterDriverSettings(const TPrinterDriverSettings& Value);
  bool GetOutlineSummaryRowsBelowDetail() const;
  void SetOutlineSummaryRowsBelowDetail(bool Value);
  bool GetOutlineSummaryColsRightOfDetail() const;
  void SetOutlineSummaryColsRightOfDetail(bool Value);
  bool GetOutlineAutomaticStyles() const;
  void SetOutlineAutomaticStyles(bool Value);
  // Row - 1 rows and Col - 1 columns frozen; (1, 1) without frozen panes.
  void FreezePanes(int32_t Row, int32_t Col);
  void GetFrozenPanes(int32_t& Row, int32_t& Col) const;
  void SplitWindow(int32_t xOffset, int32_t yOffset);
  void GetSplitWindow(int32_t& xOffset, int32_t& yOffset) const;

  // ---- workbook options

  bool GetOptions1904Dates() const;
  void SetOptions1904Dates(bool Value);
  bool GetOptionsSaveExternalLinkValues() const;
  void SetOptionsSaveExternalLinkValues(bool Value);
  bool GetOptionsPrecisionAsDisplayed() const;
  void SetOptionsPrecisionAsDisplayed(bool Value);
  // Read: the first worksheet's reference style; write: every worksheet's.
  bool GetOptionsR1C1() const;
  void SetOptionsR1C1(bool Value);
  bool GetIsXltTemplate() const;
  void SetIsXltTemplate(bool Value);
  bool GetInvalidateFormulas() const { return FIsFileModified; }
  void SetInvalidateFormulas(bool Value) { FIsFileModified = Value; }

  // ---- autofilter and page breaks of the active worksheet

  void SetAutoFilter(int32_t row, int32_t col1, int32_t col2);
  void RemoveAutoFilter();
  bool HasAutoFilter() const;
  bool HasAutoFilter(int32_t row, int32_t col) const;
  // 1-based; (0, 0, 0, 0) without an autofilter, all -1 on another kind.
  TXlsCellRange GetAutoFilterRange() const;
  // Row and Col are the first row and column (0-based) after the break.
  void InsertHPageBreak(int32_t Row);
  void DeleteHPageBreak(int32_t Row);
  bool HasHPageBreak(int32_t Row) const;
  void InsertVPageBreak(int32_t Col);
  void DeleteVPageBreak(int32_t Col);
  bool HasVPageBreak(int32_t Col) const;

  // ---- pictures, comments, hyperlinks, names

  // The index of pictures by row of the active sheet, rebuilt.
  void BeginSheet();
  // A picture is addressed by (Row >= 1, position among the row's
  // pictures) through the row index, or by (Row < 1, picture index).
  int32_t GetPicturesCount(int32_t Row);
  plat::UString GetPictureName(int32_t Row, int32_t aPos);
  // The picture's bytes into Pic (when given) and its anchor, 1-based.
  void GetPicture(int32_t Row, int32_t aPos, plat::TStream* Pic, TXlsImgTypes& PicType, TClientAnchor& Anchor);
  void AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType);
  void AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType,
                     const TImageProperties& Props, TDzvAnchorType Anchor);
  void AssignPictureProperties(int32_t Row, int32_t aPos, const TImageProperties& Props, TDzvAnchorType Anchor);
  // Properties' rows and columns 1-based.
  void AddImage(const ByteArray& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                TDzvAnchorType Anchor);
  // 0-based picture index; the index message outside.
  void DeleteImage(int32_t Index);
  void ClearImage(int32_t Index);

  int32_t GetCommentsCount(int32_t Row) const;
  plat::UString GetCommentText(int32_t Row, int32_t aPos) const;
  int32_t GetCommentColumn(int32_t Row, int32_t aPos) const;
  plat::UString GetCellComment(int32_t Row, int32_t Col) const;
  // An empty Value deletes the cell's comment.
  void SetCellComment(int32_t Row, int32_t Col, plat::UStringView Value, const TImageProperties& Properties);
  void AssignComment(int32_t Row, int32_t aPos, plat::UStringView Comment);

  // 1-based hyperlink indexes; the index message outside.
  int32_t HyperLinkCount() const;
  THyperLink GetHyperLink(int32_t HyperLinkIndex) const;
  void SetHyperLink(int32_t HyperLinkIndex, const THyperLink& value);
  TXlsCellRange GetHyperLinkCellRange(int32_t HyperLinkIndex) const;
  void SetHyperLinkCellRange(int32_t HyperLinkIndex, const TXlsCellRange& CellRange);
  void AddHyperLink(const TXlsCellRange& CellRange, const THyperLink& value);
  void DeleteHyperLink(int32_t HyperLinkIndex);

  // Defined names, 1-based.
  int32_t GetExcelNameCount() const;
  plat::UString GetRangeName(int32_t index) const;
  int32_t GetRangeR1(int32_t index) const;
  int32_t GetRangeR2(int32_t index) const;
  int32_t GetRangeC1(int32_t index) const;
  int32_t GetRangeC2(int32_t index) const;
  void SetRangeR1(int32_t index, int32_t value);
  void SetRangeR2(int32_t index, int32_t value);
  void SetRangeC1(int32_t index, int32_t value);
  void SetRangeC2(int32_t index, int32_t value);
  int32_t GetRangeSheet(int32_t index) const;
  // NameSheetIndex 1-based (0 or less for a workbook name).
  void AddRange(TXlsNamedRange& NamedRange);

  // The sheet list, 1-based. A number outside 1..SheetCount raises the
  // list index error with the 0-based index where a sheet is read.
  int32_t SheetCount() const;
  int32_t GetActiveSheet() const { return FActiveSheet; }
  void SetActiveSheet(int32_t Value) { FActiveSheet = Value; }
  plat::UString GetActiveSheetName() const;
  void SetActiveSheetName(plat::UStringView Value);
  plat::UString GetActiveSheetCodeName() const;
  // "Sheet name already exists: %s" when any sheet has that code name.
  void SetActiveSheetCodeName(plat::UStringView Value);
  TXlsSheetVisible GetActiveSheetVisible() const;
  void SetActiveSheetVisible(TXlsSheetVisible Value);
  // The workbook's own active and selected sheet; ActiveSheet stays.
  void SelectSheet(int32_t SheetNo);
  bool IsWorksheet(int32_t index) const;

  bool AllowOverwritingFiles() const { return FAllowOverwritingFiles; }
  bool IsFileModified() const { return FIsFileModified; }
  void SetIsFileModified(bool v) { FIsFileModified = v; }
  TDIRIvevide* Connector() const { return FConnector; }

 private:
  void LoadFromStreamNamed(plat::TStream& Stream, plat::UStringView FileName);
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
};

// The anchor of a picture of Width x Height pixels whose top-left corner
// lies XOffset and YOffset pixels right of and below the top-left corner
// of cell (Row, Col), measured on the active sheet of Workbook; rows and
// columns 1-based. "There is no open file" without a workbook.
void CalcImageAnchor(TLegacyXlsFile* Workbook, int32_t Row, int32_t Col, int32_t YOffset, int32_t XOffset,
                     long double Height, long double Width, TImageProperties& Props);

}  // namespace legacyxls
