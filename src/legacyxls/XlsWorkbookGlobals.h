#pragma once
// The first substream of a workbook stream: everything that belongs to the
// whole workbook. While it is read, the records go to their places (sheet
// list, defined names, shared strings, external references, cell formats,
// drawing group); every record not modelled stays in one ordered list. On
// save the globals are written in a fixed order: the kept records (with the
// FONT, FORMAT and XF lists at the places their first records stood), then
// the sheet list, the references, the names, the drawing group and the
// shared strings.

#include <cstdint>
#include <functional>
#include <memory>

#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsFormatRecords.h"
#include "legacyxls/XlsNameRecords.h"
#include "legacyxls/XlsReferences.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsSheet.h"

namespace legacyxls {

class TWindow1Record;
class T1904Record;
class TBookBoolRecord;
class TPrecisionRecord;
class TPaletteRecord;

// BOF: the BIFF version (only 0x0600 is read; anything else raises "Template
// file is saved with an invalid Excel version") and the substream type; the
// rest of the body is kept.
class TBOFRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0809;
  static constexpr uint16_t kBiff8 = 0x0600;
  TBOFRecord(uint16_t aId, TRecordBytes aData);
  uint16_t BOFType() const { return Word(2); }
  LEGACYXLS_RECREATE(TBOFRecord)
};

// TEMPLATE has an empty body; it is never kept as a record.
class TTemplateRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0060;
  using TBaseRecord::TBaseRecord;
  static void SaveNewRecord(TOle2File& DataStream);
  static int64_t GetSize(bool HasTemplate) { return HasTemplate ? 4 : 0; }
  LEGACYXLS_RECREATE(TTemplateRecord)
};

// A substream framed by its BOF and EOF records, both owned; empty until
// loaded.
class TBaseSection {
 public:
  TBaseSection() = default;
  virtual ~TBaseSection() = default;
  TBaseSection(const TBaseSection&) = delete;
  TBaseSection& operator=(const TBaseSection&) = delete;

  virtual void Clear();
  virtual int64_t TotalSize() const;
  virtual int64_t TotalRangeSize(int32_t SheetIndex, const TXlsCellRange& CellRange) const;
  // First is the BOF that opened the substream; the section takes it over.
  virtual void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First,
                              TSST* SST) = 0;
  virtual void SaveToStream(TOle2File& DataStream) = 0;
  virtual void SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex, const TXlsCellRange& CellRange) = 0;

 protected:
  std::unique_ptr<TBOFRecord> FBOF;
  std::unique_ptr<TBaseRecord> FEOF;
};

class TWorkbookGlobals : public TBaseSection, public TSheetGlobals {
 public:
  TWorkbookGlobals();
  ~TWorkbookGlobals() override;

  void Clear() override;
  int64_t TotalSize() const override;
  int64_t TotalRangeSize(int32_t SheetIndex, const TXlsCellRange& CellRange) const override;
  // Reads up to and including the globals' EOF; SST is the table the
  // strings go to (the globals' own).
  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First,
                      TSST* SST) override;
  // "A section of the workbook is not loaded" when never loaded.
  void SaveToStream(TOle2File& DataStream) override;
  void SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex, const TXlsCellRange& CellRange) override;

  // Sheets (0-based).
  int32_t SheetCount() const override { return FBoundSheets.BoundSheets().Count(); }
  plat::UString GetSheetName(int32_t index) const override { return FBoundSheets.BoundSheets().GetSheetName(index); }
  // The name is made valid first; another sheet's name raises.
  void SetSheetName(int32_t index, plat::UStringView Value);
  TXlsSheetVisible GetSheetVisible(int32_t index) const { return FBoundSheets.BoundSheets().GetSheetVisible(index); }
  void SetSheetVisible(int32_t index, TXlsSheetVisible Value) {
    FBoundSheets.BoundSheets().SetSheetVisible(index, Value);
  }
  uint16_t GetSheetOptionFlags(int32_t index) const { return FBoundSheets.BoundSheets().Items(index)->OptionFlags(); }
  void SheetSetOffset(int32_t index, int64_t Offset);

  // Window and options; each answers its default without its record.
  int32_t ActiveSheet() const;
  void SetActiveSheet(int32_t Value);
  void SetFirstSheetVisible(int32_t index);
  bool Is1904() const;
  void SetIs1904(bool v);
  bool PrecisionAsDisplayed() const;
  void SetPrecisionAsDisplayed(bool v);
  bool SaveExternalLinkValues() const;
  void SetSaveExternalLinkValues(bool v);

  // Palette entry Index (0-55): the PALETTE record's, or the default colour
  // without one. Setting a colour makes the record when it is missing.
  uint32_t GetColorPalette(int32_t Index) const;
  void SetColorPalette(int32_t Index, uint32_t Value);

  // Sheet operations on the sheet list, the references and the names.
  void InsertSheets(int32_t CopyFrom, int32_t BeforeSheet, uint16_t OptionFlags, plat::UStringView Name,
                    int32_t SheetCount);
  // "Can't delete a sheet on a file containing macros" with a VBA project.
  void DeleteSheets(int32_t SheetIndex, int32_t SheetCount);
  void InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aRowCount,
                                int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void DeleteRowsAndCols(int32_t aRow, int32_t aRowCount, int32_t aCol, int32_t aColCount,
                         const TSheetInfo& SheetInfo);

  // Defined names. AddName sets the built-in bit of Range's option flags;
  // a name of the same text and sheet is replaced in place, any other
  // invalid name raises "Invalid named range: \"%s\"".
  void AddName(TXlsNamedRange& Range, TCellList* CellList);
  TNameRecord* GetName(int32_t Sheet, plat::UStringView aName) const;
  // Refuses names that read as cell references and names with characters
  // a name can't hold; a one-character name of code 13 or below is a
  // built-in name (OptionFlags gains 0x20).
  static bool IsValidRangeName(plat::UStringView Name, int32_t& OptionFlags);
  void CheckInternalNames(int32_t OptionFlags);
  // Removes the last COUNTRY record.
  void DeleteCountry();

  // The sheets' view of the globals.
  int32_t NameCount() const override { return FNames.Count(); }
  plat::UString NameText(int32_t i) const override { return FNames.Items(i)->Name(); }
  int32_t NameSheet(int32_t i) const override {
    return i >= 0 && i < FNames.Count() ? FNames.Items(i)->RangeSheet() : -1;
  }
  int32_t SheetOfCells(const TCellList* Cells) const override { return FSheetOfCells ? FSheetOfCells(Cells) : -1; }
  // How the workbook tells which of its sheets holds a cell list.
  void SetSheetOfCells(std::function<int32_t(const TCellList*)> f) { FSheetOfCells = std::move(f); }
  TSST& SST() override { return FSST; }
  TReferences& References() override { return FReferences; }
  const TReferences& References() const override { return FReferences; }
  TDrawingGroup* DrawingGroup() override { return &FDrawingGroup; }
  void AddName(const TXlsNamedRange& aName, TCellList* Cells) override;
  bool FilterNameRange(int32_t aSheet, TXlsCellRange& aRange) const override;

  const TSST& SST() const { return FSST; }
  const TDrawingGroup& DrawingGroupOf() const { return FDrawingGroup; }
  TNameRecordList& Names() { return FNames; }
  const TNameRecordList& Names() const { return FNames; }
  TBoundSheetList& BoundSheets() { return FBoundSheets; }
  const TBoundSheetList& BoundSheets() const { return FBoundSheets; }
  TBaseRecordList& MiscRecords() { return FMiscRecords; }
  const TBaseRecordList& MiscRecords() const { return FMiscRecords; }
  TXFRecordList& XF() { return FXF; }
  TFontRecordList& Fonts() { return FFonts; }
  TFormatRecordList& Formats() { return FFormats; }
  int32_t PaletteIndex() const { return FPaletteIndex; }
  bool HasMacro() const { return FHasMacro; }
  plat::UString CodeName() const { return FCodeName; }
  bool IsXltTemplate() const { return FIsXltTemplate; }
  void SetIsXltTemplate(bool v) { FIsXltTemplate = v; }
  bool Loaded() const { return FBOF && FEOF; }

 private:
  // The record goes to its place; it is released when that fails.
  void Route(std::unique_ptr<TBaseRecord> R, TOle2File& DataStream, TRecordHeader& RecordHeader);
  void CheckSheet(int32_t SheetIndex) const;
  void ClearCache();
  TSheetInfo SheetContext(int32_t InsSheet, int32_t FormulaSheet);

  TSST FSST;
  TReferences FReferences;
  TBoundSheetList FBoundSheets;
  TBaseRecordList FMiscRecords;
  TNameRecordList FNames;
  std::function<int32_t(const TCellList*)> FSheetOfCells;
  TDrawingGroup FDrawingGroup;
  TWindow1Record* FWindow1 = nullptr;
  T1904Record* F1904 = nullptr;
  TBookBoolRecord* FBookBool = nullptr;
  TPrecisionRecord* FPrecision = nullptr;
  TXFRecordList FXF;
  TFontRecordList FFonts;
  TFormatRecordList FFormats;
  TPaletteRecord* FPaletteCache = nullptr;
  int32_t FPaletteIndex = 0;
  bool FHasMacro = false;
  bool FIsXltTemplate = false;
  plat::UString FCodeName;
};

}  // namespace legacyxls
