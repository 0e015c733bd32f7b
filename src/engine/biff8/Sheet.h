#pragma once
// The sheets of a workbook: worksheets, macro sheets, chart sheets and sheets
// of kinds the engine does not model, each holding its parts. A sheet reads
// its substream through the record dispatcher, measures and writes it back
// in a fixed record order, and copies itself for sheet copies. Parts whose
// model is not there yet keep their records as read, in file order.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/biff8/BgPicRecord.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/HLinks.h"
#include "engine/biff8/MergedCells.h"
#include "engine/biff8/NoteList.h"
#include "engine/biff8/SheetDrawings.h"
#include "engine/biff8/SheetViewLists.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/biff8/XlsxKeptLists.h"

namespace dzv {

class TConditionalFormatDXFList;
class TBaseRecordLoader;
struct TSheetCondFmts;
class TSheetInfo;
struct TXlsxKeptSheetParts;
class TXlsxPivotTableList;
struct TXlsxSheetSlicers;

// SORT, SORTDATA, FILTERMODE, DROPDOWNOBJIDS and the autofilter records.
class TSortAndFilter {
 public:
  std::unique_ptr<TSortRecord> Sort;
  std::unique_ptr<TSortDataRecord> SortData;
  bool FilterMode = false;
  std::unique_ptr<TDropDownObjIdsRecord> DropDownObjIds;
  TAutoFilter AutoFilter;

  // SORT, SORTDATA, FILTERMODE (left out with noFilterMode), DROPDOWNOBJIDS,
  // then the autofilter.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, bool noFilterMode);
  int64_t TotalSize(bool noFilterMode) const;
  void CopyFrom(const TSortAndFilter& source, TSheetInfo* sheetInfo);
};

// Sheet kinds.
enum TSheetKind : int32_t { skWorksheet = 0, skChart = 1, skDialog = 2, skMacro = 3, skUnsupported = 4 };

class TSheet : public TBaseSection {
 public:
  TSheet(TWorkbookGlobals* globals, bool isMacroSheet);
  ~TSheet() override;

  // The BOF and EOF plus BodySize of the whole sheet, or of a range. Message
  // 29 when the BOF or the EOF is missing.
  int32_t TotalSize(TSaveData* saveData) const override;
  int32_t TotalRangeSize(TSaveData* saveData, const TXlsCellRange& range) const override;

  // Reads the substream that bof opened, up to its EOF, through the
  // loader's dispatcher. A stream that ends before the EOF is message 4.
  virtual void LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TBOFRecord> bof);
  // From BOF to EOF; a range save writes the cells, columns and ranges of
  // the range and no drawing.
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData) = 0;
  virtual void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) = 0;

  virtual int32_t GetSheetKind() const = 0;
  virtual bool IsChartSheet() const { return false; }
  virtual bool IsInternationalMacro() const { return false; }
  virtual void SetInternationalMacro(bool /*value*/) {}
  // A missing BOF (of the sheet's kind) and EOF, and the default records of
  // the sheet globals, the page setup and the window.
  virtual void CompleteDefaults();
  // The bytes between BOF and EOF that a save of range writes (null: the
  // whole sheet).
  virtual int64_t BodySize(TSaveData* saveData, const TXlsCellRange& range) const;

  // A new, empty sheet of the same class on globals.
  virtual std::unique_ptr<TSheet> NewSheet(TWorkbookGlobals* globals) const = 0;
  // A full copy for the copy context: new identifier, no code name, not
  // selected.
  std::unique_ptr<TSheet> Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* destGlobals = nullptr) const;
  // Copies every part into dest.
  void CopyTo(TSheet& dest, TSheetInfo* sheetInfo) const;
  // After a whole-sheet copy: the formulas of the cells point at the copy
  // (references to the source sheet become references to the copy) and, in
  // another workbook, at the destination's sheets, names and external
  // references.
  void FixFormulasAfterCopy(const TSheetInfo& sheetInfo);
  // Every cell XF the sheet uses (cells, rows, columns) replaced by
  // translate's result: a copy from another workbook takes the
  // destination's XFs.
  void TranslateXFs(const std::function<int32_t(int32_t)>& translate);
  // Settings of another sheet: default row height (exchanged), column
  // widths, the row defaults of the cells, the window and its selection.
  void TakeSettingsFrom(TSheet& other);
  // A fresh sheet of the same class and identifier, defaults completed and
  // the code name kept.
  std::unique_ptr<TSheet> ClearSheet() const;

  TWorkbookGlobals* Globals;
  TGUID SheetId{};

  TSheetGlobals SheetGlobals;
  TPageSetup PageSetup;
  std::unique_ptr<TBgPicRecord> BgPic;
  TMiscRecordList BigNames;
  TSheetProtection Protection;
  TColInfoList ColInfo;
  TScenarios Scenarios;
  TSortAndFilter SortAndFilter;
  std::unique_ptr<TDimensionsRecord> Dimensions;
  std::unique_ptr<TCellList> Cells;
  // The sheet drawing and the header and footer picture drawing.
  std::unique_ptr<TDrawing> Drawing;
  std::unique_ptr<TDrawing> HeaderImages;
  TNoteList Notes;
  TPivotViewList PivotViews;
  TDConn DConn;
  TWindow Window;
  // Custom views in file order.
  TCustomViewList CustomViews;
  TMiscRecordList SortList;
  TMergedCellList MergedCells;
  std::unique_ptr<TLRngRecord> LRng;
  TQueryTableList QueryTables;
  std::unique_ptr<TxBaseRecord> Phonetic;
  // CONDFMT, CF, CONDFMT12, CF12 and CFEX, as read from an .xls file: read
  // into CondFmts and written back as they stand while nothing changes the
  // blocks; kept alone when they cannot be read whole.
  TMiscRecordList ConditionalFormats;
  // The conditional formats as blocks of rules (never null).
  std::unique_ptr<TSheetCondFmts> CondFmts;
  THLinkList HLinks;
  // Data validation rules (DVAL and DV).
  TDataValidationList DataValidation;
  std::unique_ptr<TCodeNameRecord> CodeName;
  TMiscRecordList WebPub;
  TMiscRecordList CarriedOver;
  std::unique_ptr<TSheetExtRecord> SheetExt;
  TMiscRecordList Features;
  TMiscRecordList Features11;
  TMiscRecordList OtherRecords;
  // The chart definition: a chart sheet's chart, or the chart of an
  // embedded chart object; made when a CHART record is read.
  std::unique_ptr<TCoreChartDef> ChartDef;
  bool International = false;
  // What an .xlsx sheet part referred to and the model does not read
  // (drawings, VML, comments, tables), kept for an .xlsx save. Not copied
  // with the sheet; an .xls save leaves it out.
  std::shared_ptr<TXlsxKeptSheetParts> XlsxKeptParts;
  // Items of the xlsx extension list kept as read (TWorkbookOrSheetExtLstRecord),
  // in file order; they do not follow range operations.
  std::unique_ptr<TFutureStorage> KeptExtensions;
  // The pivot tables of an .xlsx sheet (null until read): copied with the
  // sheet inside its workbook, and following its range operations.
  TXlsxKept<TXlsxPivotTableList, IXlsxKeptPivotTables> PivotTables;
  // Its slicers and timelines as read (null without); not copied.
  std::unique_ptr<TXlsxSheetSlicers> Slicers;

  TCustomView* FindCustomView(const TViewGuid& guid) const;

  // Range operations (0-based) on this sheet, forwarded to every part that
  // holds positions. Rows and columns inserted in one call are an internal
  // error. The sheet info names this sheet as source and destination.
  void InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t rowCount,
                          int32_t colCount, int32_t insertMode, int32_t copyMode, TSheetInfo& sheetInfo);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TSheetInfo& sheetInfo);
  void MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo& sheetInfo,
                 bool adjustAfter = true);
  // The range's cells copied over the block at (newRow, newCol) by copyMode
  // (as TCellList::CopyCell); nothing is inserted.
  void CopyRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, int32_t copyMode,
                 TSheetInfo& sheetInfo);
  // Cells, hyperlinks and notes inside the range go.
  void ClearRange(const TXlsCellRange& range);
  // Cells become blanks keeping their format.
  void ClearRangeValues(const TXlsCellRange& range);
  // Blank cells go, the others get XF 0.
  void ClearRangeFormats(const TXlsCellRange& range);
  // Rows or columns inserted in (counts > 0) or deleted from another sheet,
  // or a range moved there: this sheet's formulas follow. The sheet info's
  // source sheet is this sheet's index.
  void ArrangeRangeFromOtherSheet(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                  TSheetInfo& sheetInfo);
  void ArrangeMoveFromOtherSheet(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo& sheetInfo);
  // Drawing objects (0-based): the objects of range on source (a sheet of
  // this or another workbook) copied onto this sheet moved by the offsets,
  // with new shape ids, their pictures added to this workbook's store;
  // forced copies objects that neither move nor size too. The sheet info
  // names source as the source and this sheet as the destination.
  void CopyObjectsFromOtherSheet(const TSheet& source, const TXlsCellRange& range, int32_t rowOffset,
                                 int32_t colOffset, TSheetInfo& sheetInfo, bool forced = false);
  // A table renamed: the formulas of cells and drawing objects take the new
  // name.
  void RenameTableInFormulas(const plat::UString& oldName, const plat::UString& newName);
  // Objects that keep their size or place are put back where they were
  // after rows or columns changed size.
  void RestoreObjectCoords();
  // Settings (SheetSettings.cpp): rows and columns 0-based, records that a
  // setting needs created with their defaults.
  int32_t GetRowOutlineLevel(int32_t row) const;
  void SetRowOutlineLevel(int32_t row, int32_t level);
  int32_t GetColOutlineLevel(int32_t col) const;
  void SetColOutlineLevel(int32_t first, int32_t last, int32_t level);
  bool GetColHidden(int32_t col) const;
  void SetColHidden(int32_t col, bool hidden);
  // Frozen when row or col is above 0; 0, 0 removes the panes.
  void FreezePanes(int32_t row, int32_t col);
  // Unfrozen panes split at width and height (twips).
  void SplitWindow(int32_t width, int32_t height);
  // The split cell of frozen panes, 0, 0 otherwise.
  void GetFrozenPanes(int32_t& row, int32_t& col) const;
  // The split sizes of unfrozen panes, 0, 0 otherwise.
  void GetSplitWindow(int32_t& width, int32_t& height) const;
  // Percent; 100 without SCL. The setter also stores it for the current view.
  int32_t GetZoom() const;
  void SetZoom(int32_t zoom);
  // View 0 normal, 1 page layout, 2 page break preview, with each view's zoom
  // (0: the view's default).
  int32_t GetSheetView() const;
  void SetSheetView(int32_t view, int32_t normalZoom, int32_t pageLayoutZoom, int32_t pageBreakZoom);
  bool IsSelected() const;
  void SetSelected(bool value);
  // The automatic colour without SHEETEXT; setting it removes SHEETEXT.
  TExcelColor GetTabColor() const;
  void SetTabColor(const TExcelColor& color);
  // Inches: left, top, right, bottom, header, footer. Unset side margins read
  // as 1.9 cm, top and bottom as 2.5 cm.
  void GetPrintMargins(double& left, double& top, double& right, double& bottom, double& header,
                       double& footer) const;
  void SetPrintMargins(double left, double top, double right, double bottom, double header, double footer);
  // The SETUP option word; message 31 outside 0..65535.
  int32_t GetPrintOptions();
  void SetPrintOptions(int32_t options);
  plat::UString GetCodeName() const;
  // An empty name removes it.
  void SetCodeName(const plat::UString& name);
  void SetBackgroundPicture(std::unique_ptr<TBgPicRecord> picture) { BgPic = std::move(picture); }
  // Rows and columns (SheetRowColSettings.cpp); heights in twips, widths in
  // 1/256 of a character.
  // The default row height for rows without a ROW record.
  int32_t GetRowHeight(int32_t row, bool hiddenAsZero) const;
  // Creates the row; a custom height.
  void SetRowHeight(int32_t row, int32_t height);
  // Rows first..last-1 (hidden as 0) times 255; negative over last..first-1
  // when first > last.
  int64_t SumRowHeights(int32_t first, int32_t last) const;
  int32_t GetDefaultRowHeightEx(bool fontAdjust) const;
  // DEFAULTROWHEIGHT's height (255 without it) and option word (0).
  int32_t GetDefaultRowHeight() const;
  void SetDefaultRowHeight(int32_t height);
  int32_t GetDefaultRowFlags() const;
  void SetDefaultRowFlags(int32_t flags);
  // 0 for a missing row; the setters create the row.
  int32_t GetRowOptions(int32_t row) const;
  void SetRowOptions(int32_t row, int32_t options);
  bool GetRowHidden(int32_t row) const;
  void SetRowHidden(int32_t row, bool hidden);
  // -1 when the row has no format.
  int32_t GetRowFormat(int32_t row) const;
  // A negative XF is 0, and does nothing on a missing row. With reset the
  // row's blanks that show their column's format go, the others take xf.
  void SetRowFormat(int32_t row, int32_t xf, bool reset);
  void CollapseRowOutline(int32_t row, int32_t level, bool collapse, int32_t mode);
  // The default width without COLINFO or without a width of its own.
  int32_t GetColWidth(int32_t col, bool hiddenAsZero) const;
  void SetColWidth(int32_t col, int32_t width);
  void SetColWidthRange(int32_t first, int32_t last, int32_t width);
  void SetColHiddenRange(int32_t first, int32_t last, bool hidden);
  void SetColFormatRange(int32_t first, int32_t last, int32_t xf, bool reset);
  bool HasColInfo(int32_t col) const { return ColInfo.HasColInfo(col); }
  int32_t GetColOptions(int32_t col) const { return ColInfo.GetColOptions(col); }
  void SetColOptions(int32_t col, int32_t options) { ColInfo.SetColOptions(col, options); }
  // -1 without COLINFO.
  int32_t GetColFormat(int32_t col) const;
  // A negative XF is 0 and makes no new COLINFO; with reset every cell of
  // the column takes the format.
  void SetColFormat(int32_t col, int32_t xf, bool reset);
  // Shows the column when its level is below level (collapsed mark at one
  // below), hides it otherwise; mode 1 sets and 2 clears the collapsed mark.
  void CollapseColOutline(int32_t col, int32_t level, bool collapse, int32_t mode);
  // Merged cells, 0-based; ranges are ordered first. The area holding the
  // cell, or the cell itself.
  TXlsCellRange GetMergedRange(int32_t row, int32_t col);
  TXlsCellRange GetMergedByIndex(int32_t index) const;
  int32_t GetMergedCount() const { return MergedCells.Count(); }
  void MergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol);
  void UnmergeCells(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol);
  void UnmergeAllInRange(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, bool onlyContained);
  // The autofilter (SheetAutoFilter.cpp): the header row and the filtered
  // columns, kept in the sheet's filter database name; sheetIndex is this
  // sheet's 0-based position.
  bool HasAutoFilter() const { return SortAndFilter.AutoFilter.ArrowCount >= 0; }
  // 0-based; null without autofilter or without a valid name.
  TXlsCellRange GetAutoFilterRange(int32_t sheetIndex) const;
  // No columns removes the autofilter.
  void SetAutoFilter(int32_t sheetIndex, int32_t row, int32_t firstCol, int32_t lastCol);
  // The same over a whole range (0-based), its first row the header row;
  // the drop-downs over the given spans, else one per column and merged
  // area of the header row.
  void SetAutoFilterRange(int32_t sheetIndex, const TXlsCellRange& range,
                          const std::vector<TDrawing::TColumnSpan>* spans = nullptr);
  // After a row or column operation over area: a filter whose name no longer
  // gives a range goes; with reapply, an area over the filter's columns and
  // its header row sets it again.
  void RefreshAutoFilter(int32_t sheetIndex, const TXlsCellRange& area, bool reapply);
  void RemoveAutoFilter();
  bool HasAutoFilterAt(int32_t sheetIndex, int32_t row, int32_t col) const;
  // The drop-down buttons of a filter over row, firstCol..lastCol: one per
  // column, one per merged area of the row.
  std::vector<TDrawing::TColumnSpan> AutoFilterButtonSpans(int32_t row, int32_t firstCol, int32_t lastCol);
  // The first visible row and column of pane 0-3 (0 bottom right, 1 top
  // right, 2 bottom left, 3 top left); panes 0-2 need a PANE.
  void SetScrollPosition(int32_t pane, int32_t row, int32_t col);
  void GetScrollPosition(int32_t pane, int32_t& row, int32_t& col) const;
  // The active pane of frozen panes, 3 otherwise.
  int32_t GetActivePane() const;
  // A chart sheet without printer data prints landscape.
  bool GetPrintLandscape() const;
  void SetPrintLandscape(bool landscape);
  // The PLS body; empty removes it, others replace it and mark the SETUP as
  // having printer data.
  plat::TBytes GetPrinterDriverSettings() const;
  void SetPrinterDriverSettings(const plat::TBytes& settings);
  // With a SETUP: no PLS and no printer data.
  void ClearPrinterDriverSettings();
  // Paper 1, 600 x 600 dpi.
  void SetDefaultPrinterResolution();
  TSheetProtectionOptions GetProtectionOptions() const { return Protection.GetOptions(); }
  void SetProtectionOptions(const TSheetProtectionOptions& options) { Protection.SetOptions(options); }
  // The sheet's own for the all-zero identifier, else the custom view's;
  // null for an unknown view.
  TPageSetup* GetPageSetupForView(const TViewGuid& view);
  TAutoFilter* GetAutoFilterForView(const TViewGuid& view);
  // The chart definition or the drawing holds records.
  bool HasObjects() const;
  // What the validation rules need to read, write and parse formulas; the
  // sheet index is the sheet's position when the caller knows it.
  TDataValidationContext DataValidationContext(int32_t sheetIndex = 0) const;
  // The blocks handed to edit; the records as read are dropped, as they no
  // longer tell the blocks (SheetCondFmtOps.cpp). Nothing happens without
  // blocks.
  void EditConditionalFormats(const std::function<void(TConditionalFormatDXFList&)>& edit);
  // The records of an .xls file read into the blocks, which they then stand
  // for; records that cannot be read whole stay alone.
  void ReadConditionalFormatRecords();
  // The blocks of source cloned after this sheet's, with their formats.
  void CopyConditionalFormatsFrom(const TSheet& source, const TSheetInfo& sheetInfo);
  // The CONDFMT and CF records an .xls save writes (range null: the whole
  // sheet); with writer null only their size. Rules the records cannot hold
  // are left out, and traced when writing.
  int64_t SaveConditionalFormats(IDataStream* writer, TSaveData* saveData, const TXlsCellRange& range) const;
  // The workbook API's new drawing object: one built from shape (its name,
  // 1-based anchor, options, hyperlink, text and geometry), added on top of
  // the sheet's drawing. Core error 169 without shape or without its
  // options. Returns the drawing's new object count.
  int32_t AddShape(IWorkbookApi* workbook, int32_t sheetIndex, const TShapeProperties* shape) {
    return Drawing->AddShapeObject(workbook, *this, sheetIndex, shape);
  }

 protected:
  // The worksheet, dialog and macro sheet record order; range null for the
  // whole sheet.
  void WriteSheet(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range);
  // Called at the end of CopyTo: parts a descendant adds.
  virtual void AfterCopy(TSheet& /*dest*/, TSheetInfo* /*sheetInfo*/) const {}
  bool IsDialog() const { return GetSheetKind() == skDialog; }
};

// A new random identifier for a sheet.
TGUID NewSheetGuid();

class TWorkSheet final : public TSheet {
 public:
  explicit TWorkSheet(TWorkbookGlobals* globals) : TSheet(globals, false) {}
  int32_t GetSheetKind() const override { return SheetGlobals.Options.Dialog ? skDialog : skWorksheet; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) override;
  std::unique_ptr<TSheet> NewSheet(TWorkbookGlobals* globals) const override;
};

class TMacroSheet final : public TSheet {
 public:
  explicit TMacroSheet(TWorkbookGlobals* globals) : TSheet(globals, true) {}
  int32_t GetSheetKind() const override { return skMacro; }
  bool IsInternationalMacro() const override { return International; }
  void SetInternationalMacro(bool value) override { International = value; }
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) override;
  std::unique_ptr<TSheet> NewSheet(TWorkbookGlobals* globals) const override;
};

class TDzvChart final : public TSheet {
 public:
  TDzvChart(TWorkbookGlobals* globals, bool embedded) : TSheet(globals, false), Embedded(embedded) {}
  ~TDzvChart() override;
  int32_t GetSheetKind() const override { return skChart; }
  bool IsChartSheet() const override { return true; }
  // The sheet's load; a CONTINUE chain on the EOF is kept apart, and the
  // DIMENSIONS record gives the series data its area.
  void LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) override;
  // Print size 3 when unset; the series data's SIINDEX records.
  void CompleteDefaults() override;
  int64_t BodySize(TSaveData* saveData, const TXlsCellRange& range) const override;
  std::unique_ptr<TSheet> NewSheet(TWorkbookGlobals* globals) const override;

  std::unique_ptr<TFrtInfoRecord> FrtInfo;
  std::unique_ptr<TClrtClientRecord> ClrtClient;
  std::unique_ptr<TPaletteRecord> Palette;
  std::unique_ptr<TSxViewLinkRecord> SxViewLink;
  std::unique_ptr<TPivotChartBitsRecord> PivotChartBits;
  std::unique_ptr<TChartSBaseRefRecord> SBaseRef;
  TSeriesData SeriesData;
  int32_t Units = 0;
  TMiscRecordList ChartRecords;
  bool Embedded;
  // CONTINUE records that came attached to the EOF: kept, never written.
  std::unique_ptr<TContinueRecord> DetachedContinue;

 protected:
  void AfterCopy(TSheet& dest, TSheetInfo* sheetInfo) const override;

 private:
  void WriteChart(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range);
};

// A sheet of a kind the engine does not model: every record after its BOF,
// nested substreams and the closing EOF included, kept as read in
// OtherRecords and written back unchanged.
class TDzvUnsupportedSheet final : public TSheet {
 public:
  static constexpr int32_t kMaxNesting = 64;
  explicit TDzvUnsupportedSheet(TWorkbookGlobals* globals) : TSheet(globals, false) {}
  int32_t GetSheetKind() const override { return skUnsupported; }
  // Only a BOF when none was read: the kept records hold the rest.
  void CompleteDefaults() override;
  int32_t TotalSize(TSaveData* saveData) const override;
  int32_t TotalRangeSize(TSaveData* saveData, const TXlsCellRange& range) const override;
  void LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TBOFRecord> bof) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) override;
  std::unique_ptr<TSheet> NewSheet(TWorkbookGlobals* globals) const override;
};

}  // namespace dzv
