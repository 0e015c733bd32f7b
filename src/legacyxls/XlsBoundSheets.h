#pragma once
// The sheet list of a workbook: BOUNDSHEET records in tab order (name,
// visibility, stream position of the sheet) and a sorted index of the
// names that refuses duplicates and makes unique names for new sheets.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsRecordLists.h"

namespace legacyxls {

class TBoundSheetRecord : public TBaseRecord {
 public:
  using TBaseRecord::TBaseRecord;
  // Stream position 0, the flags and the name (8-bit when it can be).
  static std::unique_ptr<TBoundSheetRecord> CreateNew(uint16_t aOptionFlags, plat::UStringView aName);

  plat::UString SheetName() const;
  // Keeps the first 6 bytes and rebuilds the name part.
  void SetSheetName(plat::UStringView aName);
  uint16_t OptionFlags() const { return Word(4); }
  void SetOptionFlags(uint16_t v) { SetWordAt(4, v); }
  void SetOffset(uint32_t aOffset) { SetCardinal(Data, 0, aOffset); }
  LEGACYXLS_RECREATE(TBoundSheetRecord)
};

class TBoundSheetRecordList : public TTypedRecordList<TBoundSheetRecord> {
 public:
  plat::UString GetSheetName(int32_t index) const;
  // Renames the record; the list's total follows its new size.
  void SetSheetName(int32_t index, plat::UStringView Value);
  TXlsSheetVisible GetSheetVisible(int32_t index) const;
  void SetSheetVisible(int32_t index, TXlsSheetVisible Value);
};

// Sheet names ordered shorter first, then by character code; an item is a
// root S and a number n (the name S, or S followed by n when n > 0).
class TSheetNameList {
 public:
  struct TWideContainer {
    plat::UString S;
    int32_t n = 0;
    plat::UString Full() const;
  };

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TWideContainer& Item(int32_t index) const;
  virtual ~TSheetNameList() = default;
  virtual bool FindRootString(plat::UStringView S, int32_t& Index) const;
  virtual bool FindFullString(plat::UStringView S, int32_t& Index) const;
  // "Sheet name already exists: %s" when present (exact match).
  void Add(plat::UStringView aName);
  // A name no item has, compared ignoring case, registered and returned.
  plat::UString AddUniqueName(plat::UStringView aName);
  void DeleteSheet(plat::UStringView SheetName);
  // The new name must not match another sheet's, ignoring case.
  void Rename(plat::UStringView OldName, plat::UStringView NewName);
  void Clear() { FItems.clear(); }
  static plat::UString MakeValidSheetName(plat::UStringView aName);

 private:
  // Binary search by full name or by root: the first position whose key is
  // not smaller than S, and whether an equal key was met.
  bool Find(plat::UStringView S, bool full, int32_t& Index) const;
  // Some item other than except whose full name equals S ignoring case.
  bool HasNameIgnoringCase(plat::UStringView S, int32_t except = -1) const;
  std::vector<TWideContainer> FItems;
};

class TBoundSheetList {
 public:
  TBoundSheetList();
  ~TBoundSheetList();
  void Clear();
  // Registers the name (a duplicate raises and the record is not kept).
  void Add(std::unique_ptr<TBoundSheetRecord> aRecord);
  void InsertSheet(int32_t BeforeSheet, uint16_t OptionFlags, plat::UStringView SheetName);
  void DeleteSheet(int32_t SheetIndex);
  // Renames sheet SheetIndex in both the index and its record.
  void RenameSheet(int32_t SheetIndex, plat::UStringView NewName);
  void SaveToStream(TOle2File& DataStream) const { FBoundSheets.SaveToStream(DataStream); }
  void SaveRangeToStream(TOle2File& DataStream, int32_t SheetIndex) const;
  int64_t TotalSize() const { return FBoundSheets.GetTotalSize(); }
  int64_t TotalRangeSize(int32_t SheetIndex) const;

  TSheetNameList& SheetNames() { return FSheetNames; }
  const TSheetNameList& SheetNames() const { return FSheetNames; }
  TBoundSheetRecordList& BoundSheets() { return FBoundSheets; }
  const TBoundSheetRecordList& BoundSheets() const { return FBoundSheets; }

 private:
  void CheckSheetIndex(int32_t SheetIndex) const;
  TSheetNameList FSheetNames;
  TBoundSheetRecordList FBoundSheets;
};

}  // namespace legacyxls
