#pragma once
// The workbook in memory: its globals and its sheets. It reads a workbook
// stream substream by substream, prepares the model for a save (code names,
// a visible selected sheet), places every sheet's BOF ahead of writing and
// writes the stream from the globals' BOF to the last sheet's EOF. Inserting,
// copying and deleting sheets keep the globals' sheet list and the sheets in
// step.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/Sections.h"
#include "engine/biff8/SheetList.h"
#include "platform/rtl/Stream.h"

namespace dzv {

class IWorkbookApi;
class TBinRecordLoader;
class THeaderOrFooterImageProperties;
class TImageProperties;
class TEncryptionData;
class TOle2File;
class TSST;
class TVirtualReader;
struct TCellAddress;
enum class TSpreadsheetFormat : int32_t;

class TWorkbook {
 public:
  // Loading stops at this many sheets: the BOUNDSHEET count bounds it too.
  static constexpr int32_t kMaxSheets = 65535;

  explicit TWorkbook(IWorkbookApi* workbook);
  ~TWorkbook();

  IWorkbookApi* Workbook;
  std::unique_ptr<TWorkbookGlobals> Globals;
  TSheetList Sheets;
  // True once a load has finished.
  bool Loaded = false;

  // New empty globals and no sheets.
  void Clear();

  // Reads the "Workbook" stream that ole has selected (decrypting with
  // encryption when given) and finishes the model. Returns the password that
  // opened the file, empty when none.
  // With a virtual reader the cells go to the workbook's cell-read event and
  // the end-reading event follows the load. The strings go to sst when given
  // (it must outlive the reader), else to the globals' table.
  plat::UString LoadFromOle(TOle2File& ole, std::unique_ptr<TEncryptionData> encryption = nullptr,
                            TVirtualReader* virtualReader = nullptr, TSST* sst = nullptr);
  // The substreams: the globals, then one sheet per BOF until the globals'
  // sheet count is reached. Zero bytes after the last EOF end the stream.
  void LoadFromStream(TBinRecordLoader& loader);
  // Shared strings packed, every sheet's cells in line.
  void AfterLoad();
  // Option buttons of every sheet take their states from their linked
  // cells, read through the workbook interface; the last step of a load,
  // once that interface stands on this workbook.
  void UpdateRadioButtons();

  // Code names (with a VBA project) and the visible-sheet checks: message
  // 41 when a hidden sheet is selected, 42 when no sheet is visible.
  void PrepareToSave();
  // Each BOUNDSHEET type set from its sheet's kind.
  void MatchSheetTypes();
  // The whole stream: every sheet's BOUNDSHEET gets the stream position of
  // its BOF, then the globals and the sheets write themselves.
  void SaveToStream(IDataStream& writer, TSaveData* saveData);
  // The globals, then one sheet's range.
  void SaveRangeToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range, int32_t sheet);
  // A new compound file on destination holding every stream of source, the
  // "Workbook" stream written by SaveToStream.
  void SaveToOle(TOle2File& source, plat::TStream& destination, TSaveData* saveData);

  int32_t SheetCount() const { return Sheets.GetCount(); }
  TSheet& Sheet(int32_t index) const;
  bool IsWorksheet(int32_t index) const { return SheetKind(index) == skWorksheet; }
  int32_t SheetKind(int32_t index) const { return Sheet(index).GetSheetKind(); }
  // Message 34 when the sheet is no worksheet or dialog sheet.
  TWorkSheet& WorkSheets(int32_t index) const;
  bool FindSheet(const plat::UString& name, int32_t& index) const;
  // 0 hidden, 1 very hidden, 2 visible, as the BOUNDSHEET options say.
  int32_t SheetVisibility(int32_t index) const;
  int32_t ActiveSheet() const;
  // Only sheet index is selected, and it is the active tab.
  void SetActiveSheet(int32_t index);

  // count sheets at destIndex: copies of sheet sourceIndex of source (this
  // workbook when null), or empty worksheets when sourceIndex is -1.
  void InsertSheets(int32_t sourceIndex, TWorkbook* source, int32_t count, int32_t destIndex);
  // Sheet destIndex (a sheet inserted for it) replaced by a copy of sheet
  // sourceIndex of source, another workbook: the copy keeps the name the
  // destination gave it, takes the source's sheet kind (not its visibility),
  // this workbook's XFs, the source sheet's local names, and formulas that
  // find their sheets, names and external references here by name.
  void ReplaceWithSheetCopy(int32_t destIndex, TWorkbook& source, int32_t sourceIndex);
  // The Pocket Excel form: the sheets in line and a visible sheet selected,
  // then the globals and every worksheet in their handheld records. Each
  // cell whose formula the form cannot hold is written as its value and,
  // when cellsSavedAsValues is given, added to it.
  void SaveToPxl(plat::TStream& stream, std::vector<TCellAddress>* cellsSavedAsValues = nullptr);
  // The version the globals' BOF says last saved the file (2003 without one).
  TSpreadsheetFormat LastSavedVersion() const;
  // Message 34 for an index past the end, 47 with a VBA project.
  void DeleteSheets(int32_t index, int32_t count);

  // Range operations on sheet (0-based, as every position here); formulas
  // and names of every sheet follow. rowCount copies of the range's rows (or
  // colCount copies of its columns) go in at (destRow, destCol); messages 43
  // and 44 for rows and columns the sheet cannot hold, 34 for the sheet.
  void InsertAndCopyRange(int32_t sheet, const TXlsCellRange& range, int32_t destRow, int32_t destCol,
                          int32_t rowCount, int32_t colCount, int32_t insertMode, int32_t copyMode,
                          bool semiAbsolute = false);
  // Modes 0 and 1 clear the range (with clearOnly cells and links go, else
  // values become blanks), 2 and 4 delete it shifting rows up, the others
  // shifting columns left.
  void DeleteRange(int32_t sheet, const TXlsCellRange& range, bool clearOnly, int32_t mode);
  // Message 45 when the range or its destination leave the sheet.
  void MoveRange(int32_t sheet, const TXlsCellRange& range, int32_t destRow, int32_t destCol);
  // The range's cells copied over the block at (destRow, destCol) by
  // copyMode, without inserting; the same checks as a move.
  void CopyRange(int32_t sheet, const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t copyMode,
                 bool semiAbsolute = false);

  // Pictures (sheet 0-based). A picture anchored on the sheet as the
  // properties say (0-based rows and columns), turned upright by its JPEG
  // orientation; returns its 0-based object index. Core error 47 for bytes
  // that are no picture.
  int32_t AddImage(int32_t sheet, const plat::TBytes& picture, int32_t imageType, const TImageProperties& properties);
  // The header or footer picture of a section (0 odd pages, 1 first page,
  // 2 even pages) and position (0..5, "LH" .. "RF"): replaced when the sheet
  // has one, else added.
  void SetHeaderFooterImage(int32_t sheet, int32_t section, int32_t position,
                            const THeaderOrFooterImageProperties& properties, const plat::TBytes& picture,
                            int32_t imageType);

 private:
  std::unique_ptr<TSheet> NewSheetForBOF(int32_t type);
  // Virtual mode, before a sheet: false when reading ends (the rest of the
  // sheets empty); else the stream is at the chosen sheet, empty worksheets
  // standing in for the sheets passed over.
  bool MoveToNextVirtualSheet(TBinRecordLoader& loader, TVirtualReader& reader);
  void AppendEmptyWorksheet();
  void FillCodeNames();
  void CheckVisibleSheets();
  // Message 34 with the index and the bounds.
  [[noreturn]] static void RaiseSheetIndex(int32_t index, int32_t low, int32_t high);
};

// The code name a sheet named name gets when the upper-cased names in taken
// (sorted) are in use: the name's trailing digits counted up until free.
plat::UString UniqueCodeName(const plat::UString& name, std::vector<plat::UString>& taken);

}  // namespace dzv
