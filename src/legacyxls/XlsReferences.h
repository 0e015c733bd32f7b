#pragma once
// The workbook's reference table: the SUPBOOK records of the workbooks that
// formulas name (this one, add-in functions, other files), each with the
// EXTERNNAME records that followed it, and the EXTERNSHEET list of
// references (a SUPBOOK with a first and a last sheet) that 3-D and name
// tokens index. Loaded from the globals, saved with the EXTERNSHEET cut into
// CONTINUE records, shifted when sheets come and go, and turned into the
// sheet prefixes and name texts of formula text.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

// What the reference table reads of the workbook globals: the workbook's own
// sheet names and its defined names.
// The prefix of a reference to a sheet in a formula text: the name between
// apostrophes (one inside doubled) and "!".
plat::UString SheetPrefix(plat::UStringView SheetName);

class TReferenceGlobals {
 public:
  virtual ~TReferenceGlobals() = default;
  virtual plat::UString GetSheetName(int32_t SheetIndex) const = 0;
  virtual int32_t NameCount() const = 0;
  virtual plat::UString NameText(int32_t NameIndex) const = 0;
};

class TExternNameRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  uint8_t NameLength() const { return GetByte(Data, 6); }
  plat::UString Name() const;
  LEGACYXLS_RECREATE(TExternNameRecord)
};

class TExternNameRecordList : public TTypedRecordList<TExternNameRecord> {};

class TSupBookRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x01AE;
  using TBaseRecord::TBaseRecord;
  // The SUPBOOK of this workbook, with SheetCount sheets.
  static std::unique_ptr<TSupBookRecord> CreateEmpty(int32_t SheetCount);

  bool IsLocal() const;
  bool IsAddIn() const;
  uint16_t SheetCount() const { return Word(0); }
  // Changes the sheet count of a local SUPBOOK (0-65000).
  void InsertSheets(int32_t SheetCount);
  // The file the SUPBOOK names, decoded; empty for this workbook and add-ins.
  plat::UString BookName() const;
  // The name of sheet SheetIndex of the book; empty outside its sheets.
  plat::UString SheetName(int32_t SheetIndex, const TReferenceGlobals& Globals) const;
  void AddExternName(std::unique_ptr<TExternNameRecord> ExternNameRecord);
  const TExternNameRecordList& ExternNames() const { return FExternNameList; }

  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  void SaveToStream(TOle2File& Workbook) const override;
  int64_t TotalSize() const override;
  int64_t TotalSizeNoHeaders() const override;
  LEGACYXLS_RECREATE(TSupBookRecord)

 private:
  TExternNameRecordList FExternNameList;
};

class TSupBookRecordList : public TTypedRecordList<TSupBookRecord> {
 public:
  int64_t TotalSize() const { return GetTotalSize(); }
};

// The EXTERNSHEET record as read; the reference list takes its data.
class TExternSheetRecord : public TBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0017;
  using TBaseRecord::TBaseRecord;
  LEGACYXLS_RECREATE(TExternSheetRecord)
};

struct TExternRef {
  TExternRef(uint16_t aSupBookRecord, uint16_t aFirstSheet, uint16_t aLastSheet)
      : SupBookRecord(aSupBookRecord), FirstSheet(aFirstSheet), LastSheet(aLastSheet) {}
  uint16_t SupBookRecord;
  uint16_t FirstSheet;
  uint16_t LastSheet;
  void SaveToStream(TOle2File& DataStream) const;
};

class TExternRefList {
 public:
  // A 16-bit count in the record: no more references than this.
  static constexpr int32_t kMaxRefs = 0xFFFF;
  // References per EXTERNSHEET or CONTINUE record.
  static constexpr int32_t kRefsPerRecord = 1370;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TExternRef& GetItems(int32_t index) const;
  void SetItems(int32_t index, const TExternRef& Value);
  int32_t Add(const TExternRef& aRef);
  void Insert(int32_t index, const TExternRef& aRef);
  void Clear() { FItems.clear(); }
  // Appends the references of the record and its CONTINUE chain.
  void Load(const TExternSheetRecord& aRecord);
  void SaveToStream(TOle2File& DataStream) const;
  int64_t TotalSize() const;
  void InsertSheets(int32_t BeforeSheet, int32_t SheetCount, int32_t LocalSupBook);

 private:
  std::vector<TExternRef> FItems;
};

class TReferences {
 public:
  TReferences();
  ~TReferences();
  TReferences(const TReferences&) = delete;
  TReferences& operator=(const TReferences&) = delete;

  void Clear();
  void AddSupBook(std::unique_ptr<TSupBookRecord> aRecord);
  void AddExternRef(const TExternSheetRecord& aRecord);
  // To the last SUPBOOK; "Error reading Excel records. File invalid" before any.
  void AddExternName(std::unique_ptr<TExternNameRecord> aRecord);
  void SaveToStream(TOle2File& DataStream) const;
  int64_t TotalSize() const;

  // SheetCount > 0 inserts sheets before BeforeSheet, < 0 deletes them from it.
  void InsertSheets(int32_t BeforeSheet, int32_t SheetCount);
  // The sheet a local single-sheet reference names; -1 for any other.
  int32_t GetSheet(uint16_t SheetRef) const;
  // The reference to exactly this local sheet, appended when missing.
  int32_t SetSheet(int32_t Sheet);
  // The local reference FirstSheet..LastSheet, with the local SUPBOOK made
  // for SheetCount sheets when there is none.
  int32_t AddSheet(int32_t SheetCount, int32_t FirstSheet, int32_t LastSheet);
  // The prefix of a 3-D reference in formula text: 'Sheet'!, 'First:Last'!,
  // 'path\[Book.xls]Sheet'!, quotes inside doubled; empty when it names nothing.
  plat::UString GetSheetName(uint16_t SheetRef, const TReferenceGlobals& Globals) const;
  // The text of a name token; a negative SheetRef means this workbook.
  plat::UString GetName(int32_t SheetRef, int32_t NameIndex, const TReferenceGlobals& Globals) const;
  // Whether the EXTERNSHEET entry (or -1) names this workbook's own book.
  bool IsOwnBook(int32_t SheetRef) const;

  int32_t LocalSupBook() const { return FLocalSupBook; }
  const TSupBookRecordList& SupBooks() const { return FSupBooks; }
  const TExternRefList& ExternRefs() const { return FExternRefs; }

 private:
  void CheckRef(int64_t SheetRef) const;
  TSupBookRecordList FSupBooks;
  TExternRefList FExternRefs;
  int32_t FLocalSupBook = -1;
};

// A SUPBOOK's encoded file name as a path: 0x01 then "@" a network path,
// 0x01 then a drive letter, 0x02 and 0x03 a separator, 0x04 the parent.
plat::UString DecodeFileName(plat::UStringView Encoded);

}  // namespace legacyxls
