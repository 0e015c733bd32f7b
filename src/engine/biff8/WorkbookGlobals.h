#pragma once
// The workbook globals: the first substream of a workbook, holding what the
// sheets share (fonts, formats, XFs, styles, palette, names, references, the
// shared string table, the sheet list). Parts whose model is not there yet
// keep their records as read, in file order.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/BaseSection.h"
#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/BoundSheets.h"
#include "engine/biff8/CalcOptions.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/ColInfo.h"
#include "engine/biff8/GlobalsLinks.h"
#include "engine/biff8/OptionRecords.h"
#include "engine/biff8/PageBreaks.h"
#include "engine/biff8/PageSetup.h"
#include "engine/biff8/PaletteRecord.h"
#include "engine/biff8/PassThroughParts.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/SeriesAndViewRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/SheetGlobals.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/WindowRecords.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/FontRecord.h"
#include "engine/core/Identifiers.h"
#include "engine/core/FormatPools.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/XFRecordList.h"
#include "engine/formulas/FunctionCache.h"

namespace dzv {

class IWorkbookApi;

class TWorkbookGlobals final : public TBaseSection, public ICellTableGlobals {
 public:
  explicit TWorkbookGlobals(IWorkbookApi* workbook);
  ~TWorkbookGlobals() override;

  IWorkbookApi* Workbook;

  TFileEncryption FileEncryption;
  // Set while records between INTERFACEHDR and INTERFACEEND are read.
  bool InInterfaceBlock = false;
  bool IsTemplate = false;
  std::unique_ptr<TCodePageRecord> CodePage;
  TMiscRecordList LelList;
  std::unique_ptr<TExcel9FileRecord> Excel9File;
  TBoundSheetList BoundSheets;
  std::unique_ptr<TObProjRecord> ObProj;
  std::unique_ptr<TObNoMacrosRecord> ObNoMacros;
  std::unique_ptr<TCodeNameRecord> CodeName;
  TMiscRecordList FnGroups;
  std::unique_ptr<TOleObjectSizeRecord> OleSize;
  TWorkbookProtection WorkbookProtection;
  TBaseRecordList<TWindow1Record> Windows;
  bool Backup = false;
  int32_t HideObj = 0;
  bool Dates1904 = false;
  bool PrecisionAsDisplayed = false;
  bool RefreshAll = false;
  std::unique_ptr<TBookBoolRecord> BookBool;
  TFontRecordList Fonts;
  TFormatRecordList Formats;
  TXFRecordList StyleXFs;
  TXFRecordList CellXFs;
  TBorderList Borders;
  TPatternList Patterns;
  // Kept as read until the differential formats, table styles and theme are
  // read into their models.
  TMiscRecordList DXFs;
  TStyleRecordList Styles;
  TMiscRecordList TableStyles;
  std::unique_ptr<TPaletteRecord> Palette;
  std::unique_ptr<TClrtClientRecord> ClrtClient;
  TMiscRecordList PivotCache;
  TMiscRecordList Routing;
  TMiscRecordList UserViews;
  bool UsesElfs = false;
  TMiscRecordList MetaData;
  std::unique_ptr<TMTRSettingsRecord> MTRSettings;
  std::unique_ptr<TForceFullCalculationRecord> ForceFullCalculation;
  std::unique_ptr<TCountryRecord> Country;
  // What the references and names ask of the workbook; before both.
  TGlobalsLinks Links{this};
  // SUPBOOK with its EXTERNNAMEs, and EXTERNSHEET.
  TReferences References{&Links};
  // NAME, with the comments of NAMECMT.
  TNameRecordList Names{&Links};
  TMiscRecordList RealTimeData;
  std::unique_ptr<TRecalcIdRecord> RecalcId;
  TDrawingGroup HeaderImageGroup{0x0866, 14};
  TDrawingGroup DrawingGroup{0x00EB, 0};
  TSST SST;
  TMiscRecordList WebPub;
  std::unique_ptr<TWOptRecord> WOpt;
  std::unique_ptr<TBookExtRecord> BookExt;
  TMiscRecordList FeatureHeaders;
  TMiscRecordList DataConnections;
  std::unique_ptr<TxBaseRecord> Theme;
  std::unique_ptr<TCompressPicturesRecord> CompressPictures;
  std::unique_ptr<TCompat12Record> Compat12;
  std::unique_ptr<TGUIDTypeLibRecord> GUIDTypeLib;
  TMiscRecordList OtherRecords;

  TCalcOptions CalcOptions;
  TFunctionCache FunctionCache;
  // XFEXT and XFCRC, as read, until the extended XF records are applied.
  TMiscRecordList XFExtensions;
  // Exists between the start and the end of a BIFF8 load or save.
  std::unique_ptr<TBiff8XFMap> XFMap;
  void CreateXFMap();
  void FreeXFMap() { XFMap.reset(); }

  int32_t GetSheetCount() const { return BoundSheets.Count(); }
  // The workbook's palette, or the default one.
  const TPaletteRecord& GetPalette() const { return Palette ? *Palette : TPaletteRecord::Default(); }

  // ICellTableGlobals.
  IWorkbookApi* GetWorkbookApi() override { return Workbook; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return Dates1904; }
  IFormulaWorkbook* GetFormulaWorkbook() override { return nullptr; }
  IFormulaGlobals* GetFormulaGlobals() override { return &Links; }
};

}  // namespace dzv
