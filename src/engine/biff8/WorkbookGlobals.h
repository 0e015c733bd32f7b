#pragma once
// The workbook globals: the first substream of a workbook, holding what the
// sheets share (fonts, formats, XFs, styles, palette, names, references, the
// shared string table, the sheet list). It is read record by record through
// the dispatcher, completed with the defaults a workbook needs, and written
// back in one fixed order whose size is known before it is written, so that
// the workbook can place each sheet's BOF ahead of the BOUNDSHEET records.
// Parts whose model is not there yet keep their records as read, in file
// order.

#include <cstdint>
#include <functional>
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
#include "engine/biff8/XlsxKeptLists.h"
#include "engine/containers/CopyStamp.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatGlobals.h"
#include "engine/core/TableStyles.h"
#include "engine/core/FormatPools.h"
#include "engine/core/RowColSize.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/Identifiers.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/TableStyleRecords.h"
#include "engine/core/ThemeRecord.h"
#include "engine/core/XFRecordList.h"
#include "engine/formulas/FunctionCache.h"

namespace dzv {

class TXlsxTableCache;
class TXmlMap;
class TXlsxPivotCacheList;
struct TXlsxPackageParts;

class IWorkbookApi;
class TBinRecordLoader;
class TWorkbookGlobals;
class TPartsAndRelationships;

// The globals as the format records see them: their lists, and a colour
// workbook over the globals' palette.
class TGlobalsFormatTables final : public IFormatGlobals, public IColorWorkbook {
 public:
  explicit TGlobalsFormatTables(TWorkbookGlobals& globals) : g_(globals) {}

  TFontRecordList& Fonts() override;
  TFormatRecordList& Formats() override;
  TBorderList& Borders() override;
  TPatternList& Patterns() override;
  TXFRecordList& CellXFs() override;
  TXFRecordList& StyleXFs() override;
  IColorWorkbook* ColorWorkbook() override { return this; }
  int32_t FileKind() override;
  void SetPaletteColor(int32_t index, TUIColor color) override;
  TStyleRecordList& StyleList() override;

  // Entries 1 to 56.
  TUIColor GetColorPalette(int32_t index) override;
  int32_t NearestColorIndex(TUIColor color) override;
  int32_t GetPaletteColorCount() override { return TPaletteRecord::kColorCount; }
  TDrawingColor GetColorTheme(TThemeColor theme) override;
  int32_t Biff8ColorIndex(TUIColor color, bool paletteOnly) override;

 private:
  TWorkbookGlobals& g_;
};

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
  TDXFRecordList DXFs;
  TStyleRecordList Styles;
  // The custom table styles, of an xlsx styles part or of the table style
  // records of a BIFF8 stream; both writers write them from here.
  TXlsxTableStyleRecordList TableStyles;
  // The names of the tables of every sheet (ignoring case) with the highest
  // table id; every change to a sheet's tables keeps it up to date.
  TXlsxTableCache& TableNames() { return *tableNames_; }
  const TXlsxTableCache& TableNames() const { return *tableNames_; }
  std::unique_ptr<TPaletteRecord> Palette;
  std::unique_ptr<TClrtClientRecord> ClrtClient;
  TMiscRecordList PivotCache;
  TMiscRecordList Routing;
  TMiscRecordList UserViews;
  bool UsesElfs = false;
  // The measured width of the default font, for the sheet metrics.
  TCachedFontWidth CachedFontWidth;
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
  std::unique_ptr<TDrawingGroup> HeaderImageGroup = TDrawingGroup::Create(kHeaderPictureRecordIdBiff8, 14);
  std::unique_ptr<TDrawingGroup> DrawingGroup = TDrawingGroup::Create(kDrawingGroupRecordIdBiff8, 0);
  TSST SST;
  TMiscRecordList WebPub;
  std::unique_ptr<TWOptRecord> WOpt;
  std::unique_ptr<TBookExtRecord> BookExt;
  TMiscRecordList FeatureHeaders;
  TMiscRecordList DataConnections;
  // Always there.
  std::unique_ptr<TThemeRecord> Theme;
  // Reads theme packages; without one a THEME record keeps its bytes and the
  // default theme stands for it.
  IThemeCodec* ThemeCodec = nullptr;
  std::unique_ptr<TCompressPicturesRecord> CompressPictures;
  std::unique_ptr<TCompat12Record> Compat12;
  std::unique_ptr<TGUIDTypeLibRecord> GUIDTypeLib;
  TMiscRecordList OtherRecords;
  // What an xlsx package held that nothing reads, written back by the xlsx
  // writer: the custom XML items, custom data parts, ribbon, task panes,
  // other parts of the package root and the VBA project's parts
  // (xlsx/XlsxRootParts.h; null when there are none), and the workbook
  // part's fileVersion and fileSharing elements as read.
  std::shared_ptr<TXlsxPackageParts> XlsxKeptPackage;
  plat::UString XlsxFileVersion;
  plat::UString XlsxFileSharing;
  // The connections part of a package as the text of its root element
  // (empty: no connections), and the XML maps (always there, maybe empty;
  // xlsx/XlsxDataConnections.h, xlsx/XlsxXmlMaps.h).
  plat::UString XlsxConnectionsXml;
  TXmlMap& XmlMap() { return *xmlMap_; }
  const TXmlMap& XmlMap() const { return *xmlMap_; }
  // The pivot caches of an .xlsx package: the main list (the workbook's
  // pivotCaches and the caches the timelines keep), where pivot tables
  // find theirs, and the lists of the 2010 and 2013 extensions (null until
  // read). The slicer cache and timeline cache parts as the text of their
  // root elements.
  TXlsxPivotCacheList& PivotCaches() { return *pivotCaches_; }
  const TXlsxPivotCacheList& PivotCaches() const { return *pivotCaches_; }
  TXlsxKeptPivotCaches PivotCachesX14;
  TXlsxKeptPivotCaches PivotCachesX15;
  std::vector<plat::UString> SlicerCachesX14;
  std::vector<plat::UString> SlicerCachesX15;
  std::vector<plat::UString> TimelineCaches;
  // The caches of the three lists.
  int32_t GetPivotCacheCount() const;
  // Either extension pivot cache list holds a cache.
  bool HasExtensionData() const;

  TCalcOptions CalcOptions;
  TFunctionCache FunctionCache;
  // The workbook's 16-byte identifier, carried by the copy context.
  TGUID WorkbookGuid{};
  // Numbers the objects copied out of this workbook.
  TCopyStamp CopyStamp;
  // Theme colours for the format records; the drawing model installs it.
  // Without it a theme colour reads as transparent.
  std::function<TDrawingColor(TThemeColor)> ThemeColors;
  // While an .xls save runs: the BIFF8 index each opaque colour is written
  // as (IColorWorkbook::Biff8ColorIndex); unset, the palette decides alone.
  std::function<int32_t(TUIColor, bool)> SaveColorIndexes;
  // Exists between the start and the end of a BIFF8 load or save.
  std::unique_ptr<TBiff8XFMap> XFMap;
  void CreateXFMap();
  void FreeXFMap() { XFMap.reset(); }
  // The format tables as the XF, font and style records see them.
  IFormatGlobals& FormatTables() { return formatTables_; }

  // Loading and saving.
  // Reads records through the loader until the EOF of the substream, applies
  // the XFEXT records that the XFCRC vouches for, completes the defaults and
  // shares equal borders and fills. bof is the record that opened the
  // substream.
  void LoadFromStream(TBinRecordLoader& loader, std::unique_ptr<TBOFRecord> bof);
  // Creates what a workbook needs and a load left missing: EOF, one WINDOW1,
  // default XFs, an "Arial" 10-point font, and the BOF when asked.
  void CompleteLoad(bool createBof);
  // A THEME record read from the file: a standard theme when the codec knows
  // its version, else its bytes kept.
  void LoadTheme(TxBaseRecord& record);
  // Moves the XFs of the list onto shared border and fill entries.
  void MakeXFsUnique(TXFRecordList& list);
  int32_t TotalSize(TSaveData* saveData) const override;
  // A range save of the globals is the whole globals.
  int32_t TotalRangeSize(TSaveData* saveData, const TXlsCellRange& range) const override;
  // The globals written for a save of the sheet alone (message 34 when it
  // is no sheet index).
  int32_t TotalSheetSize(TSaveData* saveData, int32_t sheet) const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData);
  void SaveSheetToStream(IDataStream& writer, TSaveData* saveData, int32_t sheet);
  // The file index of every style XF, as the last save wrote them.
  const TXFSectionMap& XFSection() const { return xfSection_; }

  // Sheets (0-based).
  int32_t GetSheetCount() const { return BoundSheets.Count(); }
  plat::UString GetSheetName(int32_t sheet) const;
  void SetSheetName(int32_t sheet, const plat::UString& name);
  // 0 hidden, 1 very hidden, 2 visible.
  int32_t GetSheetVisible(int32_t sheet) const;
  void SetSheetVisible(int32_t sheet, int32_t visible);
  int32_t GetSheetOptions(int32_t sheet) const;
  void SetSheetStreamOffset(int32_t sheet, uint32_t offset);
  plat::UString GetSheetPartId(int32_t sheet) const;
  void AddBoundSheet(std::unique_ptr<TBoundSheetRecord> record, uint32_t tabId);
  // count sheets named after baseName at position.
  void InsertSheets(int32_t position, int32_t options, int32_t count, const plat::UString& baseName);
  // Message 47 when the workbook has macros.
  void DeleteSheets(int32_t position, int32_t count);
  // A range operation of a sheet (the context's InsSheet), for the defined
  // names: rows or columns of the range inserted at the destination by the
  // insert mode, deleted (the counts are those deleted), or the range moved.
  // The sources of the pivot caches on the sheet follow.
  void InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t rowCount,
                          int32_t colCount, int32_t insertMode, const TSheetInfo& sheetInfo);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, const TSheetInfo& sheetInfo);
  void MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, const TSheetInfo& sheetInfo);
  // Exchanges shared strings, references, sheets, names, code page,
  // country and the kept package parts with other, takes its windows, and
  // appends its cell XFs and fonts.
  void TakeOverFrom(TWorkbookGlobals& other);

  // Windows and options (of the first WINDOW1). The active tab is 0-based;
  // GetActiveSheet of the cell tables stays the formula sheet they ask for.
  int32_t GetActiveSheetIndex() const;
  void SetActiveSheet(int32_t sheet);
  int32_t GetFirstSheetVisible() const;
  void SetFirstSheetVisible(int32_t sheet);
  // Bits 0x3B: hidden, iconic, scroll bars, sheet tabs.
  int32_t GetWindowOptions() const;
  void SetWindowOptions(int32_t options);
  bool HasMacros() const { return ObProj != nullptr; }
  void SetHasMacros(bool value);
  plat::UString GetCodeName() const;
  void SetCodeName(const plat::UString& name);
  bool GetSaveExternalLinkValues() const;
  void SetSaveExternalLinkValues(bool value);
  void SetShowBorderUnselectedTables(bool value);
  int32_t GetUpdateLinks() const;
  void SetUpdateLinks(int32_t mode);
  // -1 without MTRSETTINGS.
  int32_t GetCalcThreads() const;
  void SetCalcThreads(int32_t threads);
  bool GetForceFullCalculation() const;
  void SetForceFullCalculation(bool value);
  bool GetAutoCompressPictures() const;
  void SetAutoCompressPictures(bool value);
  bool GetCheckCompatibility() const;
  void SetCheckCompatibility(bool value);

  // Formats, fonts and colours.
  TDzvFormat GetCellFormat(int32_t xf);
  TDzvFormat GetStyleFormat(int32_t xf);
  int32_t SetStyleFormat(const plat::UString& name, const TDzvFormat& format);
  TDzvFont GetDefaultFont() const;
  // The workbook's palette, or the default one.
  const TPaletteRecord& GetPalette() const { return Palette ? *Palette : TPaletteRecord::Default(); }
  TUIColor GetPaletteColor(int32_t index) const { return GetPalette().GetColor(index); }
  uint32_t GetPaletteColorOr(int32_t index, uint32_t otherwise) const;
  TLabColor GetPaletteLabColor(int32_t index) const { return GetPalette().GetLabColor(index); }
  void SetPaletteColor(int32_t index, TUIColor color);
  bool PaletteContainsColor(TUIColor color) const { return GetPalette().ContainsColor(color); }
  const TThemeRef& GetTheme() const { return Theme->GetTheme(); }

  // ICellTableGlobals.
  IWorkbookApi* GetWorkbookApi() override { return Workbook; }
  TSST& GetSST() override { return SST; }
  bool GetDates1904() override { return Dates1904; }
  // The workbook object when it calculates (null for a bare model).
  IFormulaWorkbook* GetFormulaWorkbook() override;
  IFormulaGlobals* GetFormulaGlobals() override { return &Links; }

 private:
  std::unique_ptr<TXlsxTableCache> tableNames_;
  TXlsxKeptXmlMap xmlMap_;
  TXlsxKeptPivotCaches pivotCaches_;
  TWindow1Record& FirstWindow() const;
  // The main, x14 and x15 pivot cache lists that exist.
  void ForEachPivotCacheList(const std::function<void(IXlsxKeptPivots&)>& action);
  // Workbook as the formula workbook, cast once for each Workbook.
  IWorkbookApi* formulaWorkbookOf_ = nullptr;
  IFormulaWorkbook* formulaWorkbook_ = nullptr;
  TBookBoolRecord& EnsureBookBool();
  int32_t SavedSize(TSaveData* saveData, int32_t sheet) const;
  void Save(IDataStream& writer, TSaveData* saveData, int32_t sheet);
  void CheckSheet(int32_t sheet) const;

  TGlobalsFormatTables formatTables_{*this};
  TXFSectionMap xfSection_;
};

}  // namespace dzv
