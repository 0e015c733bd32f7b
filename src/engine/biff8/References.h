#pragma once
// The workbook's external references: the SUPBOOK records (this workbook,
// add-in functions, other files, DDE and OLE links) with their names, and
// the EXTERNSHEET table whose entries (XTIs) every 3-D reference of a
// formula points at.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/ExternNames.h"
#include "engine/core/BaseRecordList.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/formulas/FormulaRecordModel.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

class IDataStream;
class TSaveData;

// The encoded form of a file name inside a SUPBOOK: character 1, then a
// volume mark (1 + drive letter, 1 + "@" for a share, 2 for the root), the
// folders separated by character 3 ("..\" as character 4), the file.
plat::UString EncodeVirtualPath(const plat::UString& name);
// The text after the leading character 1 of an encoded name, decoded.
plat::UString DecodeVirtualPath(plat::UStringView text);

// What the references need of the workbook they belong to.
class IReferencesOwner {
 public:
  virtual ~IReferencesOwner() = default;
  virtual int32_t GetSheetCount() = 0;
  // 0-based.
  virtual plat::UString GetSheetName(int32_t sheet) = 0;
  // The defined names, for names of this workbook; may be null.
  virtual IFormulaNameList* GetDefinedNames() = 0;
  // Unreadable names become "INVALID" instead of failing.
  virtual bool RecoveryMode() { return false; }
  // An unknown "[n]" link of a formula text fails (error-action bit 3).
  virtual bool RaiseOnUnknownLink() { return false; }
  virtual plat::UString FileName() { return plat::UString(); }
};

class TSupBookRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01AE;
  static constexpr uint16_t kLocalMark = 0x0401;
  static constexpr uint16_t kAddInMark = 0x3A01;

  TSupBookRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TSupBookRecord(int32_t id, plat::TBytes data);
  ~TSupBookRecord() override;

  TExternNameRecordList ExternNames;
  // xlsx parts kept with the link for writing back.
  TMiscRecordList KeptParts;
  // Cached cell values of the link's sheets; made on first use.
  std::unique_ptr<TSheetDataSet> SheetData;

  static std::unique_ptr<TSupBookRecord> CreateLocal(int32_t sheetCount);
  static std::unique_ptr<TSupBookRecord> CreateAddIn();
  // ctab 1 with the sheet name, 0 without.
  static std::unique_ptr<TSupBookRecord> CreateExternal(const plat::UString& fileName,
                                                        const plat::UString& firstSheetName);
  static std::unique_ptr<TSupBookRecord> CreateDdeOle(const plat::UString& application, const plat::UString& topic);

  bool IsLocal() const;
  bool IsAddIn() const;
  bool IsExternalLink() const;
  // The body holds ctab and every string it announces; message 4 otherwise.
  void Validate() const;

  plat::UString GetFileName() const;
  // Messages 63 (empty name) and 62 (encoded name over 255 characters).
  void SetFileName(const plat::UString& name);
  plat::UString GetDdeOleLink() const;
  int32_t GetSheetCount() const { return GetUInt16(0); }
  // "#REF!" for an index outside the sheets.
  plat::UString GetSheetName(int32_t index, IReferencesOwner* owner) const;
  // The sheet's index, the name appended when missing; 0xFFFE for an empty name.
  int32_t FindOrAddSheet(const plat::UString& name);
  void AddSheetNames(const std::vector<plat::UString>& names);
  // Sheets of this workbook inserted (delta > 0) or deleted; message 51 past
  // 65530, message 4 for a SUPBOOK that is not local.
  void AdjustSheetCount(int32_t delta);

  void AddExternName(std::unique_ptr<TExternNameRecord> record) { ExternNames.Add(std::move(record)); }
  void AddKeptPart(std::unique_ptr<TBaseRecord> record) { KeptParts.Add(std::move(record)); }
  TExternalSheetData* GetSheetData(int32_t index);

  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;

 private:
  // The strings from offset 2 on: the virtual path, then the sheet names.
  std::vector<plat::UString> ReadStrings(int32_t count) const;
  void AppendString(const plat::UString& text);
};

using TSupBookRecordList = TBaseRecordList<TSupBookRecord>;

// One EXTERNSHEET entry.
struct TExternRef {
  static constexpr int32_t kNoSheet = 0xFFFE;       // the workbook level
  static constexpr int32_t kDeletedSheet = 0xFFFF;  // a sheet that was deleted
  int32_t SupBook = 0;
  int32_t FirstSheet = 0;
  int32_t LastSheet = 0;
  friend bool operator==(const TExternRef&, const TExternRef&) = default;
};

class TExternRefList {
 public:
  static constexpr int32_t kEntriesPerRecord = 1370;

  int32_t Add(const TExternRef& ref);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // "Index out of bounds" outside the list.
  TExternRef& Item(int32_t index);
  const TExternRef& Item(int32_t index) const;
  void Clear() { items_.clear(); }
  void Swap(TExternRefList& other) { items_.swap(other.items_); }
  // Appends the entries of an EXTERNSHEET record and its CONTINUE records;
  // message 4 when they are not all there.
  void LoadFromRecord(const TxBaseRecord& record);
  void SaveToStream(IDataStream& writer) const;
  int32_t TotalSize() const;
  // Sheets of this workbook inserted or deleted, for entries of localSupBook.
  void ArrangeInsertSheets(int32_t localSupBook, int32_t position, int32_t delta);

 private:
  std::vector<TExternRef> items_;
};

class TReferences final : public IFormulaReferences, public IAdjustReferences {
 public:
  explicit TReferences(IReferencesOwner* owner = nullptr) : owner_(owner) {}
  TReferences(const TReferences&) = delete;
  TReferences& operator=(const TReferences&) = delete;

  TSupBookRecordList SupBooks;
  TExternRefList ExternRefs;
  int32_t LocalSupBook = -1;

  IReferencesOwner* Owner() const { return owner_; }
  void SetOwner(IReferencesOwner* owner) { owner_ = owner; }
  void Clear();
  // Exchanges the tables of two workbooks; each keeps its owner.
  void Exchange(TReferences& other);

  // Loading.
  void AddSupBook(std::unique_ptr<TSupBookRecord> record);
  // Message 4 without a SUPBOOK or for a damaged body.
  void AddExternName(std::unique_ptr<TExternNameRecord> record);
  void LoadExternSheet(const TxBaseRecord& record);
  // Saving: the SUPBOOKs with their names, then EXTERNSHEET; nothing
  // without a SUPBOOK.
  int32_t TotalSize() const;
  void SaveToStream(IDataStream& writer, TSaveData* saveData);

  // Reading an XTI; an index outside the table raises message 31.
  bool IsAddInSheet(int32_t xti);
  int32_t GetLocalSheet(int32_t xti);
  void GetLocalSheetRange(int32_t xti, int32_t& first, int32_t& last);
  int32_t GetSupBookIndex(int32_t xti);
  void GetExternSheetInfo(int32_t xti, int32_t& firstSheet, plat::UString& fileName, bool& isExternal,
                          int32_t& lastSheet);
  void GetSheetNames(int32_t xti, plat::UString& firstSheet, plat::UString& lastSheet);
  // The 1-based EXTERNNAME of an XTI: its file, sheet scope and text.
  void GetExternName(int32_t xti, int32_t nameIndex, plat::UString& fileName, int32_t& sheetScope,
                     plat::UString& text);
  int32_t ExternSheetCount() const { return ExternRefs.Count(); }

  bool IsLocalSupBook(int32_t index) const;
  bool IsAddInSupBook(int32_t index) const;
  plat::UString GetSupBookFileName(int32_t index) const;

  // Entries made on demand; each returns an XTI.
  int32_t GetLocalExternSheet(int32_t sheetCount, int32_t sheet);
  int32_t GetLocalExternSheetRange(int32_t sheetCount, int32_t first, int32_t last);
  int32_t GetExternalExternSheet(const plat::UString& fileName, const plat::UString& firstSheetName,
                                 const plat::UString& lastSheetName);
  // -1 for a link outside the list (message 4 when the owner asks for it).
  int32_t GetExternSheetByLinkIndex(int32_t supBookIndex, const plat::UString& lastSheetName,
                                    const plat::UString& firstSheetName);
  // The XTI and the 0-based EXTERNNAME index of an add-in function.
  void AddAddInFunction(const plat::UString& name, int32_t& xti, int32_t& nameIndex);
  // The 0-based EXTERNNAME index of a name of the XTI's workbook.
  int32_t FindOrAddExternName(int32_t xti, const plat::UString& name);
  void EnsureLocalSupBook(int32_t sheetCount);
  int32_t GetAddInSupBook();
  int32_t FindExternSheet(int32_t supBook, int32_t first, int32_t last) const;
  int32_t FindOrAddExternSheet(int32_t supBook, int32_t first, int32_t last);

  // Formula text.
  plat::UString GetSheetReferenceText(int32_t xti, bool markWorkbookLevel, bool keepFileName, bool xlsxForm);
  plat::UString BuildExternalPrefix(int32_t supBook, const plat::UString& sheetText, bool indexForm);
  plat::UString GetNameSheet(int32_t xti, int32_t nameIndex);

  // Sheets of this workbook inserted at position (delta > 0) or deleted
  // from it (delta < 0).
  void InsertSheets(int32_t position, int32_t delta);

  // Copies from another workbook.
  int32_t CopyExternSheet(int32_t xti, TReferences& source, int32_t sourceSheet, int32_t destSheet);
  int32_t CopySupBook(TReferences& source, int32_t sourceXti);
  bool CopyExternName(TReferences& source, int32_t xti, int32_t nameIndex, int32_t& newXti, int32_t& newNameIndex);

  // IFormulaReferences.
  bool IsLocalSheet(int32_t xti) override;
  plat::UString GetNameText(int32_t xti, int32_t nameIndex, bool xlsx) override;
  plat::UString GetSheetRefText(int32_t xti, bool workbookPrefix, bool allowEmpty, bool xlsx) override;
  plat::UString GetBookPrefix(int32_t xti, bool xlsx) override;
  plat::UString GetLocalNamePrefix(int32_t xti, int32_t nameIndex) override;
  bool EntryHasSheet(int32_t xti) override;
  void GetSheetNames(int32_t xti, plat::UString& fileName, plat::UString& firstSheet,
                     plat::UString& lastSheet) override;

  // IAdjustReferences.
  bool GetLocalSheets(int32_t xti, int32_t& firstSheet, int32_t& lastSheet) override;
  int32_t FindOrAddLocalSheet(int32_t sheet) override;
  int32_t TranslateFrom(IAdjustReferences& source, int32_t xti) override;
  int32_t InvalidSheetEntry() override;
  bool TranslateNameFrom(IAdjustReferences& source, int32_t xti, int32_t nameIndex, int32_t& newXti,
                         int32_t& newNameIndex) override;

 private:
  // The prefix of a reference to firstSheet (to lastSheet when not empty).
  plat::UString BuildPrefix(int32_t supBook, const plat::UString& firstSheet, const plat::UString& lastSheet,
                            bool indexForm);
  const TExternRef& CheckXti(int32_t xti) const;
  TSupBookRecord* SupBookOf(const TExternRef& ref) const;
  int32_t OwnerSheetCount() const { return owner_ ? owner_->GetSheetCount() : 0; }

  IReferencesOwner* owner_;
};

}  // namespace dzv
