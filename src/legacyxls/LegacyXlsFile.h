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
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace legacyxls {

class TLegacyXlsFile;
class TWorkbook;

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

  TDIRIvevide* FConnector;
  int32_t FActiveSheet = 0;
  std::unique_ptr<TWorkbook> FWorkbook;
  plat::TBytes FOtherStreams;
  bool FAllowOverwritingFiles;
  bool FIsFileModified = false;
};

}  // namespace legacyxls
