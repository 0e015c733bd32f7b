#pragma once
// The names a SUPBOOK carries (EXTERNNAME: add-in functions, defined names
// of another workbook, DDE and OLE items) and the cell values an external
// link cached for its sheets.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/BaseRecordList.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/TxBaseRecord.h"

namespace dzv {

class TCellRecord;

class TExternNameRecord final : public TxBaseRecord {
 public:
  static constexpr uint16_t kId = 0x0023;
  using TxBaseRecord::TxBaseRecord;

  // Options 0, scope 0, the name, then the formula #REF! (cce 2, 1C 17).
  static std::unique_ptr<TExternNameRecord> CreateAddInFunction(const plat::UString& name);
  // A defined name of another workbook: scope is the 1-based sheet inside
  // the SUPBOOK (0 for the workbook), and an empty formula.
  static std::unique_ptr<TExternNameRecord> CreateExternalName(int32_t scope, const plat::UString& name);
  static std::unique_ptr<TExternNameRecord> CreateOleItem(const plat::UString& name, bool icon, bool advise,
                                                          bool preferPic);
  static std::unique_ptr<TExternNameRecord> CreateDdeItem(const plat::UString& name, bool ole, bool advise,
                                                          bool preferPic);

  std::unique_ptr<TBaseRecord> ShallowClone() const override;

  uint16_t GetOptions() const { return GetUInt16(0); }
  bool IsDdeItem() const { return (GetOptions() & 0x0010) == 0; }
  uint16_t GetSheetScope() const { return GetUInt16(2); }
  int32_t GetNameLength() const;
  plat::UString GetName() const;
  // The body holds the fixed part and the whole name.
  bool IsWellFormed() const;
};

using TExternNameRecordList = TBaseRecordList<TExternNameRecord>;

// The cached values of one sheet of an external link, by cell; owns them.
class TExternalSheetData {
 public:
  TExternalSheetData() = default;
  TExternalSheetData(const TExternalSheetData&) = delete;
  TExternalSheetData& operator=(const TExternalSheetData&) = delete;
  ~TExternalSheetData();

  // A second record at the same cell takes the place of the first.
  void AddCell(int32_t row, int32_t col, TCellRecord* record);
  TCellRecord* GetCell(int32_t row, int32_t col) const;
  int32_t Count() const { return static_cast<int32_t>(cells_.size()); }
  // The cells by row, then column.
  std::vector<std::pair<TCellRowAndCol, TCellRecord*>> SortedCells() const;

 private:
  struct KeyHash {
    size_t operator()(const TCellRowAndCol& k) const { return static_cast<size_t>(k.GetHashCode()); }
  };
  std::unordered_map<TCellRowAndCol, TCellRecord*, KeyHash> cells_;
};

// The cached sheets of a SUPBOOK, by sheet index inside it; slots may be empty.
class TSheetDataSet {
 public:
  static constexpr int32_t kMaxSheet = 65530;
  // Null for an index below 0 or above 65530; otherwise the slot, created
  // (and the list grown with empty slots) when missing.
  TExternalSheetData* GetSheet(int32_t index);
  int32_t Count() const { return static_cast<int32_t>(sheets_.size()); }
  TExternalSheetData* Item(int32_t index) const { return sheets_.at(static_cast<size_t>(index)).get(); }

 private:
  std::vector<std::unique_ptr<TExternalSheetData>> sheets_;
};

}  // namespace dzv
