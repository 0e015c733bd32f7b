#pragma once
// Sheet sections of a workbook stream: each sheet runs from its BOF record
// to its EOF record. TSheet keeps what every kind of sheet has (BOF, EOF,
// code name, the window and print records it points at); TWorkSheet reads a
// worksheet substream into its parts (cells, drawing, comments, ranges,
// links, page breaks, column information, records kept as read), writes
// them back in the file's order, copies itself, starts from the built-in
// empty sheet, and passes row and column changes to every part.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "legacyxls/EscherAnchor.h"
#include "legacyxls/XlsCellList.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsDrawing.h"
#include "legacyxls/XlsHyperlinks.h"
#include "legacyxls/XlsNotes.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsPageBreaks.h"
#include "legacyxls/XlsRangeLists.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

class TDrawingGroup;
class TSST;

// The container a workbook was read from, kept so that cells left in it
// can be built later: opened again with the same stream selected. Shared by
// the sheets that wait for their cells.
class TCellSource {
 public:
  TCellSource(std::shared_ptr<plat::TStream> Container, plat::UString StreamName)
      : FContainer(std::move(Container)), FStreamName(std::move(StreamName)) {}
  std::unique_ptr<TOle2File> Open() const;

 private:
  std::shared_ptr<plat::TStream> FContainer;
  plat::UString FStreamName;
};

// What a sheet reads of its workbook's globals: the cells' view, and the
// drawing group its drawing takes ids and pictures from.
class TSheetGlobals : public TCellListGlobals {
 public:
  virtual TDrawingGroup* DrawingGroup() = 0;
  // A defined name of the workbook, its formula read through Cells.
  virtual void AddName(const TXlsNamedRange& aName, TCellList* Cells) = 0;
  // The bounds of sheet aSheet's built-in filter name (the name of the one
  // character 13), false when it has none.
  virtual bool FilterNameRange(int32_t aSheet, TXlsCellRange& aRange) const = 0;
};

namespace sheetid {
inline constexpr uint16_t Bof = 0x0809;
inline constexpr uint16_t Window2 = 0x023E;
inline constexpr uint16_t Dimensions = 0x0200;
inline constexpr uint16_t DefColWidth = 0x0055;
inline constexpr uint16_t StandardWidth = 0x0099;
inline constexpr uint16_t DefaultRowHeight = 0x0225;
inline constexpr uint16_t CodeName = 0x01BA;
inline constexpr uint16_t Note = 0x001C;
// BOF substream types.
inline constexpr uint16_t GlobalsType = 0x0005;
inline constexpr uint16_t WorksheetType = 0x0010;
inline constexpr uint16_t ChartType = 0x0020;
}  // namespace sheetid

class TSheet {
 public:
  explicit TSheet(TSheetGlobals* aWorkbookGlobals);
  virtual ~TSheet();
  TSheet(const TSheet&) = delete;
  TSheet& operator=(const TSheet&) = delete;

  // Null for null, else DoCopyTo.
  static std::unique_ptr<TSheet> CopyTo(const TSheet* aSheet);
  // A sheet of the same class with copies of BOF and EOF and no code name;
  // descendants copy their parts.
  virtual std::unique_ptr<TSheet> DoCopyTo() const;

  // BOF and EOF freed, record pointers null; the code name stays.
  virtual void Clear();
  // BOF, EOF and CODENAME with their headers.
  virtual int64_t TotalSize() const;
  virtual int64_t TotalRangeSize(const TXlsCellRange&) const { return TotalSize(); }
  virtual int64_t FixTotalSize(bool) const { return TotalSize(); }
  // Reads the rest of the substream whose BOF (First) was read; RecordHeader
  // is left on the record after the EOF.
  virtual void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                              TSST* SST) = 0;
  virtual void SaveToStream(TOle2File& DataStream) = 0;
  virtual void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) = 0;
  virtual void FixCachePointers() {}
  virtual void InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aRowCount,
                                        int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount,
                                        const TSheetInfo& SheetInfo, bool OnlyFormulas) = 0;
  virtual void DeleteRowsAndCols(int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                                 const TSheetInfo& SheetInfo) = 0;
  virtual void ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos,
                                        int32_t InsColCount, const TSheetInfo& SheetInfo) = 0;
  virtual void ArrangeCopySheet(const TSheetInfo&) {}
  virtual void DeleteHPageBreak(int32_t) {}
  virtual void DeleteVPageBreak(int32_t) {}
  virtual void InsertHPageBreak(int32_t) {}
  virtual void InsertVPageBreak(int32_t) {}
  virtual void RestoreObjectCoords() {}
  virtual void FixRows() {}

  // Window and print settings. Reading a setting whose record is missing
  // gives its default; most settings without their record are ignored.
  bool Selected() const;
  void SetSelected(bool v);
  bool ShowGridLines() const;
  void SetShowGridLines(bool v);
  bool ShowGridHeaders() const;
  void SetShowGridHeaders(bool v);
  bool PrintGridLines() const;
  void SetPrintGridLines(bool v);
  plat::UString PageHeader() const;
  void SetPageHeader(plat::UStringView v);
  plat::UString PageFooter() const;
  void SetPageFooter(plat::UStringView v);
  TXlsMargins Margins() const;
  // Missing margin records are made; header and footer go to SETUP.
  void SetMargins(const TXlsMargins& v);
  int32_t SheetZoom() const;
  // Adds the SCL record when missing.
  void SetSheetZoom(int32_t v);
  bool IsR1C1() const;
  void SetIsR1C1(bool v);
  plat::UString CodeName() const;
  void SetCodeName(plat::UStringView v);
  // Frozen at (row, col) when either is above 0, else no panes.
  void FreezePanes(int32_t row, int32_t col);
  // Split at the offsets (twips) when either is above 0, else no panes.
  void SplitWindow(int32_t xOffset, int32_t yOffset);
  void GetFrozenPanes(int32_t& row, int32_t& col) const;
  void GetSplitWindow(int32_t& xOffset, int32_t& yOffset) const;
  // The text of a HEADER or FOOTER of this sheet, the size of its list
  // following.
  virtual void SetPageHeaderFooter(TPageHeaderFooterRecord* R, plat::UStringView Value);
  // An SCL record for zoom 100 where the kind of sheet keeps it.
  virtual void AddZoomRecord() {}
  // A PANE record added (or removed) where the kind of sheet keeps it.
  virtual void AddOrRemovePane(bool) {}

  // A worksheet loaded with its cells left in the file (TWorkSheet::
  // LoadCellsLater) builds them here; the sheet list does so before it
  // hands the sheet out, so no caller meets a sheet without its cells.
  bool CellsPending() const { return FCellsPending; }
  virtual void BuildPendingCells() {}

  bool Loaded() const { return FBOF && FEOF; }
  const TBaseRecord* BOF() const { return FBOF.get(); }
  const TBaseRecord* EOFRecord() const { return FEOF.get(); }
  const TCodeNameRecord* CodeNameRecord() const { return FCodeName.get(); }
  const TDimensionsRec& OriginalDimensions() const { return FOriginalDimensions; }
  TSheetGlobals* WorkbookGlobals() const { return FWorkbookGlobals; }

  // The records the sheet points at (null when it has none).
  TWindow2Record* Window2() const { return FWindow2; }
  TSCLRecord* Zoom() const { return FZoom; }
  TPageHeaderRecord* PageHeaderRecord() const { return FPageHeader; }
  TPageFooterRecord* PageFooterRecord() const { return FPageFooter; }
  TPrintGridLinesRecord* PrintGridLinesRecord() const { return FPrintGridLines; }
  TMarginRecord* LeftMargin() const { return FLeftMargin; }
  TMarginRecord* RightMargin() const { return FRightMargin; }
  TMarginRecord* TopMargin() const { return FTopMargin; }
  TMarginRecord* BottomMargin() const { return FBottomMargin; }
  TSetupRecord* Setup() const { return FSetup; }
  TPlsRecord* PlsRecord() const { return FPrinterDriverSettings; }
  TWsBoolRecord* WSBool() const { return FWSBool; }
  TPrintCenteredRecord* HCenter() const { return FHCenter; }
  TPrintCenteredRecord* VCenter() const { return FVCenter; }
  TGutsRecord* Guts() const { return FGuts; }
  TPaneRecord* Pane() const { return FPane; }
  TAutoFilterInfoRecord* AutoFilterInfo() const { return FAutoFilterInfo; }
  TRefModeRecord* RefMode() const { return FRefMode; }

 protected:
  // The virtual constructor of DoCopyTo.
  virtual std::unique_ptr<TSheet> Create(TSheetGlobals* aWorkbookGlobals) const = 0;
  // Points the matching field at the record (null is ignored).
  void SetCachePointer(TBaseRecord* R);
  // "A section of the workbook is not loaded" without BOF or EOF.
  void CheckLoaded() const;
  // The record goes where the sections all put it (EOF, CODENAME,
  // DIMENSIONS, records the factory ignores); false for any other record,
  // which stays with the caller.
  bool PlaceCommon(std::unique_ptr<TBaseRecord>& R);
  // A margin record made after the last margin, VCENTER or
  // DEFAULTROWHEIGHT record of the print list (at its end without one).
  TMarginRecord* AddMargin(uint16_t aId, double aValue);
  // BOF, then the body, then CODENAME and EOF.
  void SaveFramed(TOle2File& DataStream, const std::function<void()>& Body) const;

  TSheetGlobals* FWorkbookGlobals;
  std::unique_ptr<TBaseRecord> FBOF;
  std::unique_ptr<TBaseRecord> FEOF;
  std::unique_ptr<TCodeNameRecord> FCodeName;
  TDimensionsRec FOriginalDimensions;
  TBaseRecordList* FPrintRecords = nullptr;

  TWindow2Record* FWindow2 = nullptr;
  TPageHeaderRecord* FPageHeader = nullptr;
  TPageFooterRecord* FPageFooter = nullptr;
  TPrintGridLinesRecord* FPrintGridLines = nullptr;
  TMarginRecord* FLeftMargin = nullptr;
  TMarginRecord* FRightMargin = nullptr;
  TMarginRecord* FTopMargin = nullptr;
  TMarginRecord* FBottomMargin = nullptr;
  TSetupRecord* FSetup = nullptr;
  TPlsRecord* FPrinterDriverSettings = nullptr;
  TWsBoolRecord* FWSBool = nullptr;
  TPrintCenteredRecord* FHCenter = nullptr;
  TPrintCenteredRecord* FVCenter = nullptr;
  TSCLRecord* FZoom = nullptr;
  TGutsRecord* FGuts = nullptr;
  TPaneRecord* FPane = nullptr;
  TAutoFilterInfoRecord* FAutoFilterInfo = nullptr;
  TRefModeRecord* FRefMode = nullptr;
  bool FCellsPending = false;

 private:
  void ClearPointers();
};

class TWorkSheet : public TSheet, public IAnchorSheet {
 public:
  // A DEFCOLWIDTH width in characters times this is a width in 1/256 of a
  // character, as COLINFO stores it.
  static constexpr int32_t kColWidthFactor = 293;

  explicit TWorkSheet(TSheetGlobals* aWorkbookGlobals);
  ~TWorkSheet() override;
  // A sheet made from the built-in empty sheet; its string cells, if any,
  // go into SST.
  static std::unique_ptr<TWorkSheet> CreateFromData(TSheetGlobals* aWorkbookGlobals, TSST* SST);
  // Empty again, as made from the built-in empty sheet.
  void ClearValues();

  std::unique_ptr<TSheet> DoCopyTo() const override;
  void Clear() override;
  int64_t TotalSize() const override { return FixTotalSize(false); }
  int64_t FixTotalSize(bool NeedsRecalc) const override;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const override;
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                      TSST* SST) override;
  // LoadFromStream with every record read and checked as it does, fails
  // included, but the plain cells and rows (BLANK, NUMBER, BOOLERR, RK,
  // LABELSST, MULRK, MULBLANK, ROW) left in the stream until
  // BuildPendingCells reads them again from Source (where DataStream's
  // container is kept), for a workbook opened to list its sheets. Whatever
  // must see the cells while the sheet loads (a formula or other cell, a
  // drawing measured on the rows) builds those met so far and ends the
  // wait. SST is the workbook's table, which may be sorted before the cells
  // are built.
  void LoadCellsLater(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
                      TSST& SST, std::shared_ptr<const TCellSource> Source);
  void BuildPendingCells() override;
  void SaveToStream(TOle2File& DataStream) override;
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) override;
  void FixCachePointers() override;

  // Every part's limit is checked before anything changes: an insertion
  // that would push cells, comments, links, ranges, breaks or shapes past
  // the last row or column raises with the sheet unchanged.
  void InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aRowCount,
                                int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount,
                                const TSheetInfo& SheetInfo, bool OnlyFormulas) override;
  void DeleteRowsAndCols(int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                         const TSheetInfo& SheetInfo) override;
  void ArrangeInsertRowsAndCols(int32_t InsRowPos, int32_t InsRowCount, int32_t InsColPos, int32_t InsColCount,
                                const TSheetInfo& SheetInfo) override;
  void ArrangeCopySheet(const TSheetInfo& SheetInfo) override;
  void InsertHPageBreak(int32_t aRow) override { FHPageBreaks.AddBreak(aRow); }
  void DeleteHPageBreak(int32_t aRow) override { FHPageBreaks.DeleteBreak(aRow); }
  void InsertVPageBreak(int32_t aCol) override { FVPageBreaks.AddBreak(aCol); }
  void DeleteVPageBreak(int32_t aCol) override { FVPageBreaks.DeleteBreak(aCol); }
  bool HasHPageBreak(int32_t Row) { return FHPageBreaks.HasPageBreak(Row); }
  bool HasVPageBreak(int32_t Col) { return FVPageBreaks.HasPageBreak(Col); }
  void FixRows() override { FCells.FixRows(); }
  void RestoreObjectCoords() override { FDrawing.RestoreObjectCoords(this); }

  // Sizes anchors are measured with: heights in twips, widths in 1/256 of
  // a character; hidden rows and columns 0 when asked.
  int32_t GetRowHeight(int32_t aRow, bool HiddenIsZero) override;
  int32_t GetColWidth(int32_t aCol, bool HiddenIsZero) override;

  void AddZoomRecord() override;
  void AddOrRemovePane(bool Add) override;
  bool PrintToFit() const;
  void SetPrintToFit(bool v);
  bool PrintHCentered() const;
  void SetPrintHCentered(bool v);
  bool PrintVCentered() const;
  void SetPrintVCentered(bool v);
  // Scale, copies, paper size and resolutions: 0 to 65535, else the range
  // message naming the property.
  int32_t PrintScale() const;
  void SetPrintScale(int32_t v);
  int32_t PrintNumberOfHorizontalPages() const;
  void SetPrintNumberOfHorizontalPages(int32_t v);
  int32_t PrintNumberOfVerticalPages() const;
  void SetPrintNumberOfVerticalPages(int32_t v);
  int32_t PrintOptions() const;
  void SetPrintOptions(int32_t v);
  int32_t PrintPaperSize() const;
  void SetPrintPaperSize(int32_t v);
  int32_t PrintCopies() const;
  void SetPrintCopies(int32_t v);
  int32_t PrintXResolution() const;
  void SetPrintXResolution(int32_t v);
  int32_t PrintYResolution() const;
  void SetPrintYResolution(int32_t v);
  TPrinterDriverSettings PrinterDriverSettings() const;
  // One PLS record before SETUP; none for empty data.
  void SetPrinterDriverSettings(const TPrinterDriverSettings& v);
  bool OutlineSummaryRowsBelowDetail() const;
  void SetOutlineSummaryRowsBelowDetail(bool v);
  bool OutlineSummaryColsRightOfDetail() const;
  void SetOutlineSummaryColsRightOfDetail(bool v);
  bool OutlineAutomaticStyles() const;
  void SetOutlineAutomaticStyles(bool v);

  // Rows and columns. A new column entry has the default width, format 15
  // and no options unless said otherwise.
  int32_t GetRowHeight(int32_t aRow) { return GetRowHeight(aRow, false); }
  void SetRowHeight(int32_t aRow, int32_t Value) { FCells.RowList().SetRowHeight(aRow, Value); }
  int32_t GetColWidth(int32_t aCol) { return GetColWidth(aCol, false); }
  void SetColWidth(int32_t aCol, int32_t Value);
  bool GetRowHidden(int32_t aRow) const;
  void SetRowHidden(int32_t aRow, bool Value);
  bool GetColHidden(int32_t aCol);
  void SetColHidden(int32_t aCol, bool Value);
  // -1 for a row or column without its own format.
  int32_t GetRowFormat(int32_t aRow) const;
  // The row's cells take the format too.
  void SetRowFormat(int32_t aRow, int32_t Value);
  int32_t GetColFormat(int32_t aCol);
  // The column's cells take the format too.
  void SetColFormat(int32_t aCol, int32_t Value);
  int32_t GetRowOutlineLevel(int32_t aRow) const;
  // Both make sure of a GUTS record, recomputed on save.
  void SetRowOutlineLevel(int32_t aRow, int32_t Value);
  int32_t GetColOutlineLevel(int32_t aCol);
  void SetColOutlineLevel(int32_t aCol, int32_t Value);

  // Merged cells, over every merged-cell entry in list order.
  TXlsCellRange CellMergedBounds(int32_t aRow, int32_t aCol) const;
  int32_t CellMergedListCount() const;
  TXlsCellRange CellMergedList(int32_t index) const;
  // The corners in any order; ranges met are absorbed into the new one.
  void MergeCells(int32_t aRow1, int32_t aCol1, int32_t aRow2, int32_t aCol2);
  // Removes the merged ranges equal to the given one.
  void UnMergeCells(int32_t aRow1, int32_t aCol1, int32_t aRow2, int32_t aCol2);

  // The autofilter of header row Row over columns Col1..Col2 (none when
  // Col2 < Col1): AUTOFILTERINFO, one drop-down per column, and the
  // workbook's filter name of sheet SheetIndex.
  void SetAutoFilter(int32_t SheetIndex, int32_t Row, int32_t Col1, int32_t Col2);
  // AUTOFILTER, AUTOFILTERINFO and FILTERMODE go with the drop-downs; the
  // name stays.
  void RemoveAutoFilter();
  bool HasAutoFilter() const { return FAutoFilterInfo != nullptr; }
  // All -1 without an autofilter or its name.
  TXlsCellRange GetAutoFilterRange(int32_t Sheet) const;
  bool HasAutoFilter(int32_t Sheet, int32_t Row, int32_t Col) const;

  // Row heights and column widths fitted to the cells.
  void RecalcRowHeights(TAutofitWorkbook& Workbook, int32_t Row1, int32_t Row2, bool Forced, bool KeepAutoFit,
                        double Adjustment) {
    legacyxls::RecalcRowHeights(FCells.CellList(), Workbook, Row1, Row2, Forced, KeepAutoFit, Adjustment);
  }
  void RecalcColWidths(TAutofitWorkbook& Workbook, int32_t Col1, int32_t Col2, bool IgnoreStrings,
                       double Adjustment) {
    legacyxls::RecalcColWidths(FCells.CellList(), Workbook, Col1, Col2, IgnoreStrings, Adjustment);
  }

  // Pictures and comments, measured on this sheet.
  void AddImage(const plat::TBytes& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                TDzvAnchorType Anchor) {
    FDrawing.AddImage(Data, DataType, Properties, Anchor, this);
  }
  void SetAnchor(int32_t Index, const TClientAnchor& aAnchor) { FDrawing.SetAnchor(Index, aAnchor, this); }
  TNoteRecord* AddNewComment(int32_t Row, int32_t Col, plat::UStringView Txt, const TImageProperties& Properties) {
    return FNotes.AddNewComment(Row, Col, Txt, &FDrawing, Properties, this);
  }

  TCells& Cells() { return FCells; }
  const TCells& Cells() const { return FCells; }
  TNoteList& Notes() { return FNotes; }
  THLinkList& HLinks() { return FHLinks; }
  TDrawing& Drawing() { return FDrawing; }
  TRangeList& Ranges() { return FRanges; }
  TColInfoList& Columns() { return FColumns; }
  THPageBreakList& HPageBreaks() { return FHPageBreaks; }
  TVPageBreakList& VPageBreaks() { return FVPageBreaks; }
  TBaseRecordList& MiscRecords1() { return FMiscRecords1; }
  TBaseRecordList& MiscRecords2() { return FMiscRecords2; }
  int32_t DefRowHeight() const { return FDefRowHeight; }
  void SetDefRowHeight(int32_t v) { FDefRowHeight = v; }
  int32_t DefColWidth() const { return FDefColWidth; }
  void SetDefColWidth(int32_t v) { FDefColWidth = v; }

 protected:
  std::unique_ptr<TSheet> Create(TSheetGlobals* aWorkbookGlobals) const override {
    return std::make_unique<TWorkSheet>(aWorkbookGlobals);
  }

 private:
  void DoCreateFromData(TSST* SST);
  void Load(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First, TSST* SST,
            std::shared_ptr<const TCellSource> Source);
  // The plain cell or row record at RecordHeader read and checked as
  // LoadRecord and the placing would, and its place noted in
  // FPendingRuns; null then. One followed by CONTINUE records is built
  // instead and returned.
  std::unique_ptr<TBaseRecord> ReadPendingCell(TOle2File& DataStream, TRecordHeader& RecordHeader, const TSST* SST);
  // Builds the records left so far into the cells, in file order.
  void PlacePendingCells();
  // A cell, a record of several cells or a ROW record into the cells.
  void PlaceCell(std::unique_ptr<TBaseRecord> R);
  // The record placed in its part (or freed, or kept as read).
  void Place(std::unique_ptr<TBaseRecord> R, TOle2File& DataStream, TRecordHeader& RecordHeader, TSST* SST,
             TBaseRecordList*& Misc, TFormulaRecord*& LastFormula, TShrFmlaRecordList& ShrFmlas);
  // A GUTS record before DEFAULTROWHEIGHT (or at the end of the first list).
  void EnsureGuts();
  // Column aCol's entry, made with these values when missing.
  TColInfo& ColumnEntry(int32_t aCol, uint16_t aWidth, uint16_t aXF, uint16_t aOptions);
  // Raises before any change when an insertion meets a limit.
  void CheckInsertLimits(int32_t RowsIn, int32_t DestRow, int32_t ColsIn, int32_t DestCol);

  TBaseRecordList FMiscRecords1;
  TBaseRecordList FMiscRecords2;
  THPageBreakList FHPageBreaks;
  TVPageBreakList FVPageBreaks;
  TColInfoList FColumns;
  TDrawing FDrawing;
  TCells FCells;
  TRangeList FRanges;
  TNoteList FNotes;
  THLinkList FHLinks;
  int32_t FDefRowHeight = 255;
  int32_t FDefColWidth = 10 * kColWidthFactor;
  // Where the cell records not built yet lie: runs of whole records in the
  // stream [From, To), each record in them one of those; the source they
  // are read again from and the table their strings are numbered in.
  struct TStreamRun {
    int64_t From, To;
  };
  std::vector<TStreamRun> FPendingRuns;
  std::shared_ptr<const TCellSource> FPendingSource;
  TSST* FPendingSST = nullptr;
};

// The built-in empty workbook: a compound file whose "Workbook" stream
// holds the globals and one empty worksheet.
std::span<const uint8_t> EmptyWorkbook();

}  // namespace legacyxls
