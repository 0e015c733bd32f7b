#pragma once
// TDzvSpreadsheet: the workbook object over the workbook model. It owns the
// model (shared with the copies slot 3 makes), the compound file a workbook
// came from (written back around the new workbook stream on an xls save),
// the active sheet and the calculation state, and answers the interfaces the
// lower folders ask their workbook for.
//
// Operations whose slots later work fills in raise core error 0 naming
// themselves; everything an .xls load or save asks of the workbook works.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/api/Spreadsheet.h"
#include "engine/api/SpreadsheetOptions.h"
#include "engine/core/DocumentProperties.h"
#include "engine/core/CellAddress.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Protection.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/formulas/FormulaWorkbook.h"

namespace dzv {

class TBaseNoteRecord;
class TSheetDrawingObjects;
class TDataValidation;
class TDzvChart;
class THLinkRecord;
class TCoreFileProps;
class TExtendedFileProps;
struct TFormulaCalcSettings;
class TCustomFormulaList;
class TFileProps;
class TOle2File;
class TSheet;
class TWorkbook;
class TWindow2Record;
class TWorkbookGlobals;
class TWorkbookOwners;

class TDzvSpreadsheet : public TSpreadsheet,
                        public IWorkbookApi,
                        public IFormulaWorkbook,
                        public IColorWorkbook,
                        public INumberFormatWorkbook,
                        public IDrawingWorkbookSource {
 public:
  TDzvSpreadsheet();
  ~TDzvSpreadsheet() override;

#define DZV_BASE_SLOT(number, result, name, parameters)
#define DZV_SLOT(number, result, name, parameters) result name parameters override;
#include "engine/api/SpreadsheetSlots.def"

  using TSpreadsheet::InsertAndCopySheets;
  using TSpreadsheet::InsertHPageBreak;
  using TSpreadsheet::InsertVPageBreak;
  using TSpreadsheet::NewFile;
  using TSpreadsheet::OpenFile;
  using TSpreadsheet::Recalc;
  using TSpreadsheet::SetCommentText;
  using TSpreadsheet::SetRowOutlineLevel;
  using TSpreadsheet::GetImage;
  using TSpreadsheet::GetObjectProperties;
  using TSpreadsheet::DeleteObject;
  using IFormulaWorkbook::GetSheetRightToLeft;

  // The two bases both declare the virtual-cell events: one body each.
  void DoVirtualCellRead(TVirtualCellReadEventArgs& args) override { TSpreadsheet::DoVirtualCellRead(args); }
  void DoVirtualCellStartReading(TVirtualCellStartReadingEventArgs& args) override {
    TSpreadsheet::DoVirtualCellStartReading(args);
  }
  void DoVirtualCellEndReading(TVirtualCellEndReadingEventArgs& args) override {
    TSpreadsheet::DoVirtualCellEndReading(args);
  }

  // The model; null never, empty (not loaded) before the first open.
  TWorkbook& Model() const { return *model_; }
  // The compound file kept for the next xls save (empty before any open).
  const plat::TBytes& KeptContainer() const { return keptContainer_; }
  // The document property sets the xlsx writer writes (each null until built).
  TFileProps& FileProps() const { return *fileProps_; }
  // The calculation lock, held for the whole of a recalculation.
  std::unique_lock<std::recursive_mutex> LockCalculation() { return std::unique_lock(*calcLock_); }

  using TSpreadsheet::GetCellValue;
  using TSpreadsheet::GetCellValueIndexed;
  using TSpreadsheet::GetHtmlFromCell;
  using TSpreadsheet::GetStringFromCell;
  using TSpreadsheet::SetCellFromString;

  // IWorkbookApi (GetFont and AddFont are the slots).
  bool GetVirtualMode() override { return VirtualMode; }
  // Rows, columns and merged cells of the active sheet (WorkbookRowsCols.cpp).
  IRowColSize* GetRowColSize() override;
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override;
  // Notes of the older file forms: through SetComment (the box size waits
  // for the comment properties).
  void SetCommentText(int32_t row, int32_t col, const plat::UString& text, double width, double height) override;

  // What text import and export and autofit read and write of the active
  // sheet's cells (rows and columns 1-based).
  void SetCellFromString(int32_t row, int32_t col, int32_t xf, const plat::UString& text) override;
  void SetCellFromText(int32_t row, int32_t col, int32_t option, const plat::UString& text) override;
  void ConvertText(const plat::UString& text, int32_t option, TCellValue& value) override;
  void GetCellValue(int32_t row, int32_t col, TCellValue& value) override;
  plat::UString GetCellText(int32_t row, int32_t col) override;
  bool GetCellVisibleFormat(int32_t row, int32_t col, TDzvFormat& format) override;
  void GetRichStringFromCell(int32_t row, int32_t col, TRichString& text) override;
  int32_t GetCellVisibleXF(int32_t row, int32_t col) override;
  // What data validation checks read (SpreadsheetValidation.cpp; sheets,
  // rows and columns 1-based): a cell's value with formulas calculated, a
  // formula text evaluated at a cell (empty when it cannot be), the values
  // of the cells a formula text refers to.
  void GetCellCalcValue(int32_t sheet, int32_t row, int32_t col, TCellValue& value) override;
  void EvaluateFormulaText(int32_t sheet, int32_t row, int32_t col, const plat::UString& text,
                           TCellValue& value) override;
  bool EvaluateFormulaArray(int32_t sheet, int32_t row, int32_t col, const plat::UString& text,
                            std::vector<TCellValue>& values) override;

  // ISheetLookup and IFormulaWorkbook: the sheet questions are slots; the
  // rest waits for the cell, name and calculation slots.
  plat::UString GetSheetName(int32_t index) override;
  void AddUnsupportedFormula(int32_t kind, const plat::UString& text) override;
  int32_t GetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) override;
  int32_t GetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) override;
  int32_t GetColFromIndex(int32_t sheet, int32_t row, int32_t cellIndex) override;
  int32_t GetColIndexInRow(int32_t sheet, int32_t row, int32_t col) override;
  TNameTokens GetNameTokens(int32_t nameIndex) override;
  TExternNameTokens GetExternNameTokens(int32_t externSheet, int32_t nameIndex) override;
  TFormulaValue EvaluateNamedRange(int32_t nameIndex, int32_t sheet, TCalcFlags flags, TCalcState& state) override;
  bool HasUserDefinedFunction(const plat::UString& name) override;
  bool IsLinkedFileName(const plat::UString& fileName) override;
  // GetTable and GetTableNameAtCell are slots too; -1 for a missing table.
  int32_t FindTableSheet(const plat::UString& name) override;
  TDataTableInfo GetDataTableRange(int32_t sheet, int32_t row, int32_t col) override;
  plat::UString GetStringFromCell(int32_t sheet, int32_t row, int32_t col) override;
  bool GetAllowUndefinedNames() override { return allowNewNamesInFormulas_; }
  int32_t GetFormulaReferenceStyle() override { return FormulaReferenceStyle; }
  bool GetRaiseOnLongStrings() override { return false; }
  int32_t FindOrAddName(const plat::UString& name, int32_t sheetScope) override;
  int32_t GetDefinedNameCount() override;
  void DeleteDefinedNamesFrom(int32_t count) override;
  int32_t GetUserDefinedFunction(const plat::UString& name, plat::UString& registeredName) override;
  int32_t FindFunctionName(const plat::UString& name, bool future) override;
  void AddAddInFunctionRef(const plat::UString& name, int32_t& externSheet, int32_t& nameIndex) override;
  int32_t GetExternSheetForSheets(const plat::UString& sheets, bool loading, bool macroSheet,
                                  bool noExternalRefs) override;
  int32_t GetExternSheetForFile(const plat::UString& text, bool loading, bool macroSheet, bool noExternalRefs,
                                bool& isLocal, int32_t& sheet) override;
  int32_t GetExternNameIndex(int32_t externSheet, const plat::UString& name) override;
  int32_t GetExternSheetForSheet(int32_t sheet) override;
  using IFormulaWorkbook::GetRowHidden;
  using IWorkbookApi::GetRowHidden;

  // IColorWorkbook, INumberFormatWorkbook: the palette of the globals
  // (slots 404, 405, 409 and 412 answer them).
  TUIColor GetPaletteColor(int32_t index) override { return GetColorPalette(index); }

  // The workbook's own user-defined functions (shared by the copies).
  TCustomFormulaList& UserDefinedFunctions() const { return *userDefinedFunctions_; }

  // What the calculator asks while it runs (SpreadsheetRecalc.cpp): the
  // caches of the running recalculation, the cell being calculated, the
  // context user-defined functions read, and the functions themselves.
  TAggregateCache* GetAggregateCache() override { return AggregateCache.get(); }
  TLookupCache* GetLookupCache() override { return lookupCache_; }
  void SetLookupCache(TLookupCache* cache) override { lookupCache_ = cache; }
  void SetCurrentCalcCell(const plat::UString& sheetName, int32_t row, int32_t col) override;
  bool HasUnsupportedFormulaList() override { return unsupportedList_ != nullptr; }
  void PushCalcContext(TCalcState& state, TCalcFlags flags) override;
  bool EvaluateUserDefinedFunction(const plat::UString& name, const TUdfCallContext& context,
                                   std::span<const TFormulaValue> args, TFormulaValue& result) override;

  // What the drawing model asks of this workbook, answered by a companion
  // object (WorkbookDrawing.cpp) made on first use.
  IDrawingWorkbook* GetDrawingWorkbook() override;

  // A chart object for the chart section (SpreadsheetCharts.cpp): made by
  // the chart layer's factory for the chart's form; objectIndex (0-based, -1
  // for a chart sheet) and path tell where it was found.
  std::shared_ptr<IExcelChart> CreateChartObject(TDzvChart& chart, int32_t objectIndex, const plat::UString& path);
  // A handle that expires when this object goes; chart objects hold it.
  std::weak_ptr<TDzvSpreadsheet> WeakHandle();

 protected:
  // The stream a file save writes into: the temporary file beside the
  // target. Tests put a failing stream in its place.
  virtual std::unique_ptr<plat::TStream> CreateSaveStream(const plat::UString& temporaryFile);

 private:
  friend class TWorkbookOwners;
  struct TCopyTag {};
  // A copy's shell: Clone fills every field.
  explicit TDzvSpreadsheet(TCopyTag);

  // Checks of the slots: core error 2 without an active sheet or without a
  // loaded model; message 34 for a sheet outside 1..count; core errors 3
  // and 4 for a row or column outside 1 (or 0 with zeroAllowed) .. last + 1.
  void CheckActiveSheet() const;
  // Core error 2 without a file, 28 for a null range, 3 and 4 for a range
  // off the sheet.
  void CheckConditionalFormatRanges(const TConditionalFormat& definition) const;
  void CheckModel() const;
  // The shapes of the option slots: the active sheet after its check, the
  // globals after the model check, the globals after the active-sheet check.
  TSheet& CheckedSheet() const;
  TWorkbookGlobals& CheckedGlobals() const;
  TWorkbookGlobals& SheetCheckedGlobals() const;
  TWindow2Record& Window2() const;
  // The core document property set, built from the document properties
  // when there is none yet.
  TCoreFileProps& CoreFileProps();
  // The extended set likewise; the custom set read once from the kept
  // file's user-defined properties when there is none.
  TExtendedFileProps& ExtendedFileProps();
  void LoadCustomProperties();
  // The kept compound file without the workbook stream and the named
  // entries.
  static plat::TBytes KeptContainerWithout(const plat::TBytes& container, const std::vector<plat::UString>& names);
  bool Window2Bit(int32_t bit) const;
  void SetWindow2Bit(int32_t bit, bool value);
  // What protection asks, without the slots' checks (a save asks before
  // and after sheets exist).
  bool ReadOnlyRecommendedOfModel() const;
  bool WorkbookProtectedOfModel() const;
  bool SharedWorkbookProtectedOfModel() const;
  void CheckSheet(int32_t sheet) const;
  void CheckRow(int32_t row, bool zeroAllowed) const;
  // The n-th comment of the 1-based row after the checks of the comment
  // slots; col gets its 1-based column.
  const TBaseNoteRecord& CheckedComment(int32_t row, int32_t n, int32_t& col);
  // The comment slots' shared parts (SpreadsheetComments.cpp; rows and
  // columns 1-based in SetCommentCore, 0-based below it): a comment set,
  // replaced or deleted by cell; a note and its shape deleted; a note's text
  // replaced; its box as the caller sees it (none without a shape); a new
  // comment with a box whose anchor is 0-based.
  void SetCommentCore(int32_t row, int32_t col, bool keepText, bool deleteWhenEmpty,
                      const TCommentProperties* properties, const plat::UString& author, const TRichString& text);
  void DeleteComment(TSheet& sheet, int32_t row, int32_t col);
  void SetNoteText(TSheet& sheet, TBaseNoteRecord& note, const TRichString& text);
  std::shared_ptr<TCommentProperties> CommentBox(TSheet& sheet, TBaseNoteRecord& note, int32_t row, int32_t col);
  void AddNewComment(TSheet& sheet, int32_t row, int32_t col, const TCommentProperties& properties,
                     const plat::UString& author, const TRichString& text);
  // The comments of range (0-based) of from, a sheet of view's model, set on
  // the active sheet moved by the offsets (SpreadsheetRangeOps.cpp).
  void CopyCommentsFrom(TDzvSpreadsheet& view, TSheet& from, const TXlsCellRange& range, int32_t rowOffset,
                        int32_t colOffset);
  // The form control slots' shared parts (SpreadsheetFormControls.cpp):
  // the active sheet's objects after the object index check; the 1-based
  // sheet of a linked cell (the active one when it names none, -1 for a
  // name of no sheet); the linked cell's value (false without a linked
  // cell; empty on a missing sheet) and writing it (nothing without one).
  TSheetDrawingObjects CheckedControls(int32_t index, const plat::UString& path);
  // A sheet's pictures and objects (SpreadsheetPicturesComments.cpp): the
  // drawing's view, in which a deleted comment shape takes its note along
  // (xls message 20 for a drawing that only keeps its records), and their
  // counts (0 without a drawing).
  static TSheetDrawingObjects SheetObjects(TSheet& sheet);
  static int32_t SheetImageCount(const TSheet& sheet);
  static int32_t SheetObjectCount(const TSheet& sheet);
  // The sheet's pictures and objects once a picture or object index (from 1)
  // has been checked against its count (SpreadsheetImagesObjects.cpp).
  static TSheetDrawingObjects CheckedImages(TSheet& sheet, int32_t index);
  static TSheetDrawingObjects CheckedObjects(TSheet& sheet, int32_t index);
  int32_t LinkedCellSheet(const TCellAddress& cell);
  bool ReadLinkedCellValue(int32_t index, const plat::UString& path, TCellValue& value);
  void WriteLinkedCellValue(int32_t index, const plat::UString& path, const TCellValue& value);
  // The linked cell as a whole number (0 when empty or #N/A); false when
  // there is no linked cell or it holds no number.
  bool ReadLinkedWhole(int32_t index, const plat::UString& path, int32_t& whole);
  // After a list or drop-down box (1-based index) was added: its input
  // range and linked cell when given, then the selection; after a spinner or
  // scroll bar: its settings when any is set, then the linked cell.
  void LinkListControl(int32_t index, int32_t selection, const TCellAddressRange& inputRange,
                       const TCellAddress& linkedCell);
  void LinkSpinControl(int32_t index, const TSpinProperties& properties, const TCellAddress& linkedCell);
  void CheckCol(int32_t col, bool zeroAllowed) const;
  // A range given to the hyperlink, validation and subtotal slots: core
  // error 28 ("nil") for a null range, 3 and 4 for a corner off the sheet.
  void CheckRangeArgument(const TXlsCellRange& range) const;
  // The n-th (1-based) hyperlink or validation of the active sheet after the
  // index check (core errors 5 and 6).
  THLinkRecord& CheckedHyperLink(int32_t index) const;
  TDataValidation& CheckedValidation(int32_t index) const;
  // Subtotal's parts (SpreadsheetSubtotal.cpp; rows and columns 1-based):
  // a cell's value (empty past the sheet), an empty whole row opened at a
  // row, and the format a summary cell takes from the cell above it (bold
  // when asked, through the caller's callback) added to the workbook.
  TCellValue SubtotalValueAt(int32_t row, int32_t col);
  void InsertSubtotalRow(int32_t row);
  int32_t SubtotalCellFormat(int32_t row, int32_t col, bool bold, const TSubtotalFormatProc& proc);
  int32_t GrandTotalCellFormat(int32_t row, int32_t col, bool bold, const TGrandTotalFormatProc& proc);
  // Formula texts are read in A1 style while it lives, whatever the
  // workbook's reference style (texts the engine writes itself).
  class TA1Scope {
   public:
    explicit TA1Scope(TDzvSpreadsheet& book) : book_(book), saved_(book.FormulaReferenceStyle) {
      book.FormulaReferenceStyle = 0;
    }
    ~TA1Scope() { book_.FormulaReferenceStyle = saved_; }
    TA1Scope(const TA1Scope&) = delete;
    TA1Scope& operator=(const TA1Scope&) = delete;

   private:
    TDzvSpreadsheet& book_;
    int32_t saved_;
  };
  TSheet& ActiveSheetObject() const;
  // The cell slots' shared parts (WorkbookCells.cpp, WorkbookFormats.cpp):
  // the checks of a cell of the active sheet or of a given one; the XF a
  // cell shows (its own, its row's, its column's, else 0; rows and columns
  // 0-based); a cell format with the XF's parts replaced and added; the
  // number format of an XF set to text and added.
  TSheet& CheckedCellSheet(int32_t row, int32_t col) const;
  TSheet& CheckedCellSheetOn(int32_t sheet, int32_t row, int32_t col) const;
  TSheet& RowSheet(int32_t row) const;
  TSheet& ColSheet(int32_t col) const;
  TSheet& RowSheetOn(int32_t sheet, int32_t row) const;
  TSheet& ColSheetOn(int32_t sheet, int32_t col) const;
  static int32_t VisibleXFOf(const TSheet& sheet, int32_t row, int32_t col);
  int32_t AddFormatWithNumberFormat(int32_t xf, const plat::UString& numberFormat);
  void StoreCellValue(TSheet& sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf);
  void RefreshActiveSheet();
  // A defined name (0-based position) as the named-range slots hand it out.
  TXlsNamedRange FillNamedRange(int32_t position);
  void SetActiveFromModel();

  // Opening.
  void CheckStreamReadable(plat::TStream& stream) const;
  // encoding: the caller's code page for the texts of the older forms, or null.
  bool LoadXls(plat::TStream& stream, bool trying, bool newFile, const TDzvEncoding* encoding = nullptr);
  bool LoadXlsx(plat::TStream& stream, bool trying);
  bool LoadPxl(plat::TStream& stream, bool trying);
  void DropModel();
  // What the open built goes, and the open is refused for lack of memory,
  // naming the file (none: "the file").
  [[noreturn]] void RefuseForLackOfMemory(const plat::UString& fileName);
  static plat::UString FileNameOf(plat::TStream& stream);
  void FinishLoad(TFileFormats format, plat::TBytes keptContainer, bool encrypted);
  void LoadText(plat::TStream& stream, const TOpenArguments& arguments);
  void AfterOpen();

  // Saving.
  void SaveCore(plat::TStream& stream, TFileFormats format, char16_t delimiter, const TDzvEncoding* encoding);
  void SaveXls(plat::TStream& stream);
  // model saved into a copy of keptContainer, encrypted as this object's
  // protection asks when encrypt holds.
  void WriteXls(TWorkbook& model, const plat::TBytes& keptContainer, plat::TStream& stream, bool encrypt);
  plat::TBytes PrepareKeptContainer() const;
  void SaveTextTo(plat::TStream& stream, char16_t delimiter, const TDzvEncoding* encoding);
  TFileFormats ResolveSaveFormat(const plat::UString& fileName, TFileFormats format, bool& isTemplate);
  void MarkSheetSelection();

  // Clipboard data (SpreadsheetClipboard.cpp): the range (0-based) of the
  // active sheet saved as the only content of a compound file; the range
  // (1-based) as an HTML table; the range (0-based) of source's first sheet
  // copied to the 1-based cell (row, col) of the active sheet by insert
  // mode, all cells, merged areas and an autofilter inside it.
  void WriteClipboardWorkbook(const TXlsCellRange& range, plat::TStream& stream);
  plat::UString ClipboardHtml(const TXlsCellRange& range);

  std::shared_ptr<TWorkbook> model_;
  std::shared_ptr<TWorkbookOwners> owners_;
  std::shared_ptr<std::recursive_mutex> calcLock_;
  std::shared_ptr<TFileProps> fileProps_;
  plat::TBytes keptContainer_;
  plat::TBytes macroProject_;
  int32_t activeSheet_ = 0;
  TSheet* activeSheetObject_ = nullptr;
  plat::UString activeFileName_;
  int32_t recalcMode_ = 0;
  bool recalcNeeded_ = false;
  int32_t recalcVersion_ = 0;
  bool recalculating_ = false;
  bool keepEmptyStrings_ = false;
  bool allowNewNamesInFormulas_ = false;
  TFileFormats openedFormat_ = TFileFormats::Xls;
  uint8_t relIdPrefixMode_ = 0;
  uint8_t indexedColorsAsRgb_ = 0;
  bool xlsxStrict_ = false;
  // Plain option fields of the calculation, sizing and rendering slots.
  struct TOptionFields {
    int32_t FullRecalcOnLoadMode = 0;
    double RowColSizeFactor1 = 1.0;
    double RowColSizeFactor2 = 1.0;
    double RenderFactor = 1.0;
    double AutofitRowHeightFactor = 1.0;
    int32_t RenderOption = 0;
    double RowHeadingSize = 0.0;
    double ColumnHeadingSize = 0.0;
    int32_t ScreenScaling = 100;
    // Lets the xlsx writer ask for a compatibility check (with the check on).
    bool CompatibilityCheckRequested = false;
  } options_;
  std::shared_ptr<TCustomFormulaList> userDefinedFunctions_;
  // The sizes the sheet metrics read through IRowColSize (made on first use).
  std::shared_ptr<IRowColSize> rowColSize_;
  // Calculation: the contexts user-defined functions read, the lookup
  // cache of the running recalculation, and while a verifying
  // recalculation runs its list, the chain of cells it follows and the
  // formula cell it is at.
  std::vector<TCalcStateAndStack> calcContexts_;
  TLookupCache* lookupCache_ = nullptr;
  TUnsupportedFormulaList* unsupportedList_ = nullptr;
  TCallChainStack* callChain_ = nullptr;
  TCellAddress unsupportedCell_;
  // A cell read by the calculator, on the call chain while it is read.
  class TCallChainEntry {
   public:
    TCallChainEntry(TDzvSpreadsheet& book, int32_t sheet, int32_t row, int32_t col);
    ~TCallChainEntry();
    TCallChainEntry(const TCallChainEntry&) = delete;
    TCallChainEntry& operator=(const TCallChainEntry&) = delete;

   private:
    TCallChainStack* chain_;
  };
  // Range operations (SpreadsheetRangeOps.cpp), ranges and cells 0-based:
  // the checks of 520 and 523 (1-based); the insert and copy after them;
  // one copy of a range of another sheet or workbook to (destRow, destCol)
  // of the active sheet; a source format index as an equal format of this
  // workbook, cached in map (-2 not yet mapped).
  void CheckRangeArguments(const TXlsCellRange& range, int32_t destRow, int32_t destCol) const;
  void InsertAndCopyRangeCore(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t count,
                              int32_t insertMode, int32_t copyMode, TDzvSpreadsheet* source, int32_t sourceSheet,
                              int32_t referenceOption);
  void CopyRangeFromWorkbook(TDzvSpreadsheet& source, int32_t sourceSheet, const TXlsCellRange& range,
                             int32_t destRow, int32_t destCol, int32_t insertMode, int32_t copyMode);
  int32_t MapSourceFormat(TSpreadsheet& source, int32_t xf, std::vector<int32_t>& map);
  // Calculates every sheet in order, the list installed for the time.
  void CalculateAllSheets(TUnsupportedFormulaList* list, TCallChainStack* callChain);
  bool NeedsRecalc() const;
  TFormulaCalcSettings CalcSettings() const;
  std::shared_ptr<IDrawingWorkbook> drawingWorkbook_;
  // Last, so that it goes first: WeakHandle's handles expire before the
  // rest of the object is torn down.
  std::shared_ptr<TDzvSpreadsheet> selfHandle_;
};

}  // namespace dzv
