#pragma once
// Reads an OOXML workbook package into the workbook model: the workbook
// part, defined names, styles, shared strings and every sheet part with its
// cells, formulas, merged cells and autofilter range. Each part is read as a
// forward-only stream of tags; an element is dispatched by its name through
// the lookups of XlsxReaderTags.tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/BaseXlsxRecordLoader.h"
#include "engine/core/CellRange.h"
#include "engine/xlsx/XlsxSheetFrame.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaWorkbook;
class IWorkbookApi;
class IXlsxDrawingReader;
class TCommentLocator;
class TLegacyInfo;
enum class TXlsxKeptElement : int32_t;
class TCell;
class TConditionalFormatDXFList;
struct TXlsxCondFmtReadContext;
class TCellList;
class TOpenXmlReader;
struct TPendingStructRef;
class TSheet;
class TVirtualReader;
class TWorkbook;
class TWorkbookGlobals;
class TDXFRecord;
class TXFRecord;
class TxSSTRecord;

// A sheet of the workbook part as read, before its part is.
struct TXlsxSheetEntry {
  plat::UString Name;
  plat::UString RelId;
  int32_t Visibility = 0;  // 0 visible, 1 hidden, 2 very hidden
  int32_t SheetId = 0;
};

// A defined name as read; its formula is parsed once every sheet is known.
struct TXlsxNameEntry {
  plat::UString Name;
  plat::UString Formula;
  int32_t Options = 0;
  int32_t LocalSheet = -1;
  plat::UString Comment;
};

class TXlsxRecordLoader final : public TBaseXlsxRecordLoader {
 public:
  // Arrays and data tables larger than this are refused.
  static constexpr int64_t kMaxRangeCells = 1048576;

  // reader: the package (borrowed); book: the model being filled (null for a
  // loader made by the factory); virtualReader may be null. workbookApi,
  // for a loader without a model, is the workbook shape packages are read
  // for (may be null); with a model it is the model's.
  TXlsxRecordLoader(TOpenXmlReader& reader, TWorkbook* book, IFormulaWorkbook* workbook,
                    TVirtualReader* virtualReader, IWorkbookApi* workbookApi = nullptr);
  ~TXlsxRecordLoader() override;

  // The whole load in the order later steps rely on: workbook part, sheet
  // list, defined names, styles, shared strings, then each sheet.
  bool Load();

  // The single steps.
  void ReadWorkbook(bool& isMacroEnabled);
  void ParseDefinedNames();
  void ReadStyles();
  void ReadSharedStrings();
  // ReadSheet, a refusal naming the sheet.
  void ReadSheetAt(int32_t sheetIndex);
  void ReadSheet(int32_t sheetIndex);

  const std::vector<TXlsxSheetEntry>& Sheets() const { return sheets_; }
  bool IsTemplate() const { return isTemplate_; }

  // TBaseXlsxRecordLoader.
  void ReadShapePackage(TSheet* sheet, TWorkbookGlobals* globals, TObjectProperties& object) override;
  void ReadTheme(bool fromWorkbook) override;
  void ReadChartPageSetup(TPageSetup& setup) override;
  void ReadDrawingPart(int32_t sheetIndex, plat::UStringView relId) override;
  void ReadDxfs(TDXFRecordList& list) override;
  void ReadTableStyles(TXlsxTableStyleRecordList& list, int32_t dxfOffset) override;
  std::vector<TPendingStructRef>* GetPendingStructRefs() override;

 private:
  struct TSheetReadState;

  // Workbook part.
  void ReadWorkbookRoot();
  void ReadWorkbookPr();
  void ReadWorkbookProtection();
  void ReadBookViews();
  void ReadSheetList();
  void ReadDefinedNameList();
  void ReadCalcPr();
  void ReadWorkbookExtLst();
  void CreateSheets();

  // Styles part.
  void ReadStyleSheet();
  void ReadNumFmts();
  void ReadFonts();
  void ReadFills();
  void ReadBorders();
  void ReadXfList(bool styleMode);
  std::unique_ptr<TXFRecord> ReadXf(bool styleMode);
  void ReadCellStyles();
  std::unique_ptr<TDXFRecord> ReadDxf();
  std::unique_ptr<TDXFRecord> ReadDxf(TOpenXmlReader& reader);
  void ReadColors();

  // The DrawingML reader, made on first use; none before the drawing
  // records' module starts.
  IXlsxDrawingReader* DrawingReader();
  // The DrawingML reader for a sheet's drawings: none without a workbook
  // model or in virtual mode, which read no drawings.
  IXlsxDrawingReader* SheetDrawingReader() { return book_ && !virtualReader_ ? DrawingReader() : nullptr; }

  // Sheet parts.
  void ReadKeptParts();
  void ReadSheetsVirtual();
  bool VirtualStop() const;
  void StoreCell(TCellList& cells, int32_t sheetIndex, int32_t row, const TCell& cell, bool multiCellRange);
  // The same for a cell that is no formula.
  void StoreValueCell(TCellList& cells, int32_t sheetIndex, int32_t row, const TCell& cell, bool multiCellRange);
  void ReadSheetElements(TSheet& sheet, int32_t sheetIndex);
  // A chart sheet's part: its frame (properties, views, print settings),
  // then its drawing, whose chart becomes the sheet's chart.
  void ReadChartSheetElements(TSheet& sheet, int32_t sheetIndex);
  TXlsxFrameReadContext FrameReadContext() const;
  void ReadMergeCells(TSheet& sheet);
  void ReadAutoFilter(TSheet& sheet, int32_t sheetIndex);
  void ReadDimension(TSheet& sheet);
  void ReadSheetData(TSheet& sheet, int32_t sheetIndex);
  void ReadSheetExtLst(TSheet& sheet, int32_t sheetIndex, TConditionalFormatDXFList& condFmts,
                       const TXlsxCondFmtReadContext& condFmtContext);
  void ReadRow(TSheet& sheet, int32_t sheetIndex, TSheetReadState& state);
  void ReadCell(TSheet& sheet, int32_t sheetIndex, int32_t row, TSheetReadState& state);

  TOpenXmlReader& reader_;
  TWorkbook* book_;
  IFormulaWorkbook* formulas_;
  TVirtualReader* virtualReader_;
  IWorkbookApi* workbookApi_;
  std::unique_ptr<std::vector<TPendingStructRef>> pendingStructRefs_;
  // The text of the cell value being read, and its inline string.
  plat::UString cellText_;
  std::unique_ptr<TxSSTRecord> inlineItem_;
  // The DrawingML reader, made on the first drawing part or shape package.
  std::unique_ptr<IXlsxDrawingReader> drawings_;
  // The legacy drawing objects and control entries of the sheet whose
  // drawing parts are being read.
  TLegacyInfo* legacy_ = nullptr;
  // The comments of a strict package waiting for their shapes while the
  // drawing parts are read.
  const TCommentLocator* comments_ = nullptr;
  // The entries of the sheet's kept "oleObjects" or "controls" element.
  void ReadControlEntries(TSheet& sheet, int32_t sheetIndex, TXlsxKeptElement place, TLegacyInfo& legacy);
  std::vector<TXlsxSheetEntry> sheets_;
  std::vector<TXlsxNameEntry> names_;
  int32_t activeTab_ = 0;
  bool isTemplate_ = false;
  // Where the package's fills and borders start in the model's pools.
  int32_t fillBase_ = 0;
  int32_t borderBase_ = 0;
  int32_t fileFontCount_ = 0;
  bool stopped_ = false;
  // workbookPr's defaultThemeVersion; none without workbookPr.
  Nullable<int32_t> defaultThemeVersion_;
  // Relationship ids of externalReferences, in order.
  std::vector<plat::UString> externalLinkIds_;
  // What the sheets' dimensions may still reserve ahead of their cells, for
  // the whole workbook.
  int64_t dimensionBudget_ = int64_t{64} << 20;
};

// Reads the package of reader into book, which holds an empty workbook;
// formulas are parsed against workbook (the workbook object that owns book).
// True when the package is macro-enabled.
bool LoadXlsxPackage(TWorkbook& book, TOpenXmlReader& reader, IFormulaWorkbook* workbook,
                     TVirtualReader* virtualReader);

class TXlsxRecordLoaderFactory final : public TBaseXlsxRecordLoaderFactory {
 public:
  std::unique_ptr<TBaseXlsxRecordLoader> CreateLoader(TOpenXmlReader& reader, IWorkbookApi* workbook) override;
};

}  // namespace dzv
