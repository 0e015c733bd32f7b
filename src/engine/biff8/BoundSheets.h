#pragma once
// The sheets as the workbook globals list them: BOUNDSHEET records in tab
// order, the sheet names with a case-insensitive lookup, and the tab ids of
// the TABID record, kept in step as sheets come and go.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/BaseRecordList.h"
#include "engine/core/CaseInsensitiveHashtable.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

// BOUNDSHEET (0x0085): stream position, visibility, sheet type and name.
class TBoundSheetRecord final : public TxBaseRecord {
 public:
  static constexpr int32_t kId = 0x0085;
  using TxBaseRecord::TxBaseRecord;
  // Message 15 for a name of more than 255 characters.
  static std::unique_ptr<TBoundSheetRecord> Create(int32_t options, const plat::UString& name, uint32_t position);
  static std::unique_ptr<TBoundSheetRecord> CreateWithRelId(int32_t options, plat::UString relId,
                                                            const plat::UString& name);
  std::unique_ptr<TBaseRecord> ShallowClone() const override;
  // The position goes out unencrypted.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) override;

  uint32_t GetStreamPosition() const { return GetUInt32(0); }
  void SetStreamPosition(uint32_t position) { SetUInt32(0, position); }
  int32_t GetOptions() const { return GetUInt16(4); }
  int32_t GetVisibility() const { return Data.at(4); }
  void SetVisibility(int32_t value) { Data.at(4) = static_cast<uint8_t>(value); }
  int32_t GetSheetType() const { return Data.at(5); }
  void SetSheetType(int32_t value) { Data.at(5) = static_cast<uint8_t>(value); }
  plat::UString GetName() const;
  void SetName(const plat::UString& name);

  plat::UString RelId;
};

using TBoundSheetRecordList = TBaseRecordList<TBoundSheetRecord>;

// Cut to 31 characters, / \ ? [ ] * to _, : to ., empty to one space, a
// final ' to _.
plat::UString MakeValidSheetName(const plat::UString& text);

// Sheet name -> position, names compared without regard to case.
class TSheetNameList {
 public:
  // Message 35 for a name that exists.
  void Add(const TBoundSheetRecordList& sheets, int32_t insertPosition, int32_t position, const plat::UString& name);
  // baseName + n for the smallest free n from Count() + 1 on.
  plat::UString AddUnique(const TBoundSheetRecordList& sheets, int32_t insertPosition, int32_t position,
                          const plat::UString& baseName);
  void Delete(const plat::UString& name, const TBoundSheetRecordList& sheets, int32_t position);
  // Message 35 when newName names another sheet.
  void Rename(const plat::UString& oldName, const plat::UString& newName);
  // Engine error 9 for a missing name.
  int32_t GetIndex(const plat::UString& name) const;
  int32_t IndexOf(const plat::UString& name) const;
  int32_t Count() const { return names_.Count(); }
  void Clear() { names_.Clear(); }

 private:
  void Shift(const TBoundSheetRecordList& sheets, int32_t from, int32_t delta);
  TCaseInsensitiveHashtableStrInt names_;
};

class TBoundSheetList {
 public:
  static constexpr int32_t kMaxTabIds = 4112;
  static constexpr uint32_t kMaxTabId = 0xFFFE;

  TSheetNameList SheetNames;
  TBoundSheetRecordList BoundSheets;

  int32_t Count() const { return BoundSheets.Count(); }
  TBoundSheetRecord* Sheet(int32_t index) const { return BoundSheets.GetItem(index); }
  void Add(std::unique_ptr<TBoundSheetRecord> record);
  void InsertSheet(int32_t index, int32_t options, const plat::UString& baseName);
  void DeleteSheet(int32_t index);
  void Rename(int32_t index, const plat::UString& name);
  // Exchanges the sheets, their names and tab ids with other.
  void Swap(TBoundSheetList& other);

  void SaveToStream(IDataStream& writer, TSaveData* saveData) const { BoundSheets.SaveToStream(writer, saveData, 0); }
  void SaveToPxl(TPxlStream& pxl, TPxlSaveData* saveData) const { BoundSheets.SaveToPxl(pxl, saveData); }
  // Message 34 outside 0..Count() - 1.
  void SaveSheetRecord(IDataStream& writer, TSaveData* saveData, int32_t index) const;
  int32_t SheetRecordSize(int32_t index) const;
  int64_t TotalSize() const { return BoundSheets.TotalSize(); }

  void LoadTabIds(const TxBaseRecord& tabId);
  void AddTabId(uint32_t id);
  // The stored id, or index + 1.
  uint32_t TabId(int32_t index);
  int32_t TabIdSize();
  void SaveTabIds(IDataStream& writer);
  const std::vector<uint32_t>& TabIds() const { return tabIds_; }
  uint32_t HighestTabId() const { return highestTabId_; }

 private:
  void CheckIndex(int32_t index) const;
  // Empties the ids unless there is one per sheet.
  void MakeConsistent();
  bool TabIdsValid() const;
  std::vector<uint32_t> tabIds_;
  uint32_t highestTabId_ = 0;
};

}  // namespace dzv
