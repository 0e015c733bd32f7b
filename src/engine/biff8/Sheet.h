#pragma once
// The sheets of a workbook as the record dispatcher fills them: worksheets,
// macro sheets, chart sheets and sheets of kinds the engine does not model,
// each holding its parts. Parts whose model is not there yet keep their
// records as read, in file order.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/HLinks.h"
#include "engine/biff8/MergedCells.h"
#include "engine/biff8/WorkbookGlobals.h"

namespace dzv {

// SORT, SORTDATA, FILTERMODE, DROPDOWNOBJIDS and the autofilter records.
class TSortAndFilter {
 public:
  std::unique_ptr<TSortRecord> Sort;
  std::unique_ptr<TSortDataRecord> SortData;
  bool FilterMode = false;
  std::unique_ptr<TDropDownObjIdsRecord> DropDownObjIds;
  TAutoFilter AutoFilter;
};

// Sheet kinds.
enum TSheetKind : int32_t { skWorksheet = 0, skChart = 1, skDialog = 2, skMacro = 3, skUnsupported = 4 };

class TSheet : public TBaseSection {
 public:
  TSheet(TWorkbookGlobals* globals, bool isMacroSheet);
  ~TSheet() override;

  virtual int32_t GetSheetKind() const = 0;
  virtual bool IsChartSheet() const { return false; }

  TWorkbookGlobals* Globals;
  TGUID SheetId{};

  TSheetGlobals SheetGlobals;
  TPageSetup PageSetup;
  std::unique_ptr<TxBaseRecord> BgPic;
  TMiscRecordList BigNames;
  TSheetProtection Protection;
  TColInfoList ColInfo;
  TScenarios Scenarios;
  TSortAndFilter SortAndFilter;
  std::unique_ptr<TDimensionsRecord> Dimensions;
  std::unique_ptr<TCellList> Cells;
  TDrawing Drawing;
  TDrawing HeaderImages;
  TNoteList Notes;
  TMiscRecordList PivotViews;
  TDConn DConn;
  TWindow Window;
  // Custom views in file order.
  std::vector<std::unique_ptr<TCustomView>> CustomViews;
  TMiscRecordList SortList;
  TMergedCellList MergedCells;
  std::unique_ptr<TLRngRecord> LRng;
  TQueryTableList QueryTables;
  std::unique_ptr<TxBaseRecord> Phonetic;
  // CONDFMT, CF, CONDFMT12, CF12 and CFEX, as read.
  TMiscRecordList ConditionalFormats;
  THLinkList HLinks;
  // DVAL and DV, as read.
  TMiscRecordList DataValidation;
  std::unique_ptr<TCodeNameRecord> CodeName;
  TMiscRecordList WebPub;
  TMiscRecordList CarriedOver;
  std::unique_ptr<TSheetExtRecord> SheetExt;
  TMiscRecordList Features;
  TMiscRecordList Features11;
  TMiscRecordList OtherRecords;
  std::unique_ptr<TChartDef> ChartDef;
  bool International = false;

  TCustomView* FindCustomView(const TViewGuid& guid) const;
};

class TWorkSheet final : public TSheet {
 public:
  explicit TWorkSheet(TWorkbookGlobals* globals) : TSheet(globals, false) {}
  int32_t GetSheetKind() const override { return SheetGlobals.Options.Dialog ? skDialog : skWorksheet; }
};

class TMacroSheet final : public TSheet {
 public:
  explicit TMacroSheet(TWorkbookGlobals* globals) : TSheet(globals, true) {}
  int32_t GetSheetKind() const override { return skMacro; }
};

class TDzvChart final : public TSheet {
 public:
  TDzvChart(TWorkbookGlobals* globals, bool embedded) : TSheet(globals, false), Embedded(embedded) {}
  int32_t GetSheetKind() const override { return skChart; }
  bool IsChartSheet() const override { return true; }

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
};

// A sheet of a kind the engine does not model: its records as read.
class TDzvUnsupportedSheet final : public TSheet {
 public:
  explicit TDzvUnsupportedSheet(TWorkbookGlobals* globals) : TSheet(globals, false) {}
  int32_t GetSheetKind() const override { return skUnsupported; }
};

}  // namespace dzv
