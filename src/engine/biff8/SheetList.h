#pragma once
// The sheets of a workbook in index order, owned; and the copy contexts
// made over a workbook's globals and sheets.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Identifiers.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

class IDataStream;
class TDXFRecordList;
class TSaveData;
class TSheet;
class TWorkbookGlobals;
struct TXlsCellRange;

class TSheetList {
 public:
  TSheetList();
  ~TSheetList();
  TSheetList(const TSheetList&) = delete;
  TSheetList& operator=(const TSheetList&) = delete;

  int32_t GetCount() const { return static_cast<int32_t>(sheets_.size()); }
  // The engine's index error outside the list.
  TSheet* GetSheet(int32_t index) const;
  // Returns the index of the sheet.
  int32_t Add(std::unique_ptr<TSheet> sheet);
  void Insert(int32_t index, std::unique_ptr<TSheet> sheet);
  // Frees the sheet held before.
  void SetSheet(int32_t index, std::unique_ptr<TSheet> sheet);
  // Up to count sheets at position; stops at the end of the list. Every
  // sheet's formulas first forget the sheets their references span.
  void DeleteSheets(int32_t position, int32_t count);
  // Every sheet forgets what its formulas and drawing objects remember of
  // the sheets, which are about to be deleted or inserted.
  void PrepareSheetDelete();
  // Range operations on the context's operation sheet (InsSheet), 0-based:
  // that sheet changes its own parts first, then every other sheet, in
  // index order, makes its formulas follow, with a copy of the context
  // whose source and destination indexes name that sheet. The area the
  // other sheets are told about is the inserted one (the range moved to the
  // destination by the insert mode); deletions tell them negated counts.
  void InsertAndCopyRange(const TXlsCellRange& range, int32_t destRow, int32_t destCol, int32_t rowCount,
                          int32_t colCount, int32_t insertMode, int32_t copyMode, TSheetInfo& sheetInfo);
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount, TSheetInfo& sheetInfo);
  // The other sheets follow only when updateOtherSheets is set.
  void MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TSheetInfo& sheetInfo,
                 bool updateOtherSheets = true);
  // Names were deleted: the formulas of every sheet but the count sheets
  // from firstSheet on (those are going), from the last sheet to the first,
  // mark the names they use or take the new name positions, as deleted
  // says.
  void UpdateDeletedRanges(int32_t firstSheet, int32_t count, TCoreDeletedRanges& deleted);
  // The first sheet with the identifier, -1 when none has it.
  int32_t IndexOfGuid(const TGUID& guid) const;
  // Every sheet in index order, each named in the save context while it is
  // written.
  void SaveToStream(IDataStream& writer, TSaveData* saveData);
  // Sheet by sheet, the settings of other's sheets (default row height,
  // column widths, window); the engine's index error when the lists differ
  // in length.
  void TakeOverFrom(TSheetList& other);

 private:
  void CheckIndex(int32_t index, int32_t last) const;
  // Every sheet but the operation sheet, each with the context turned to it.
  template <typename Visit>
  void ForOtherSheets(const TSheetInfo& sheetInfo, Visit visit);
  std::vector<std::unique_ptr<TSheet>> sheets_;
};

// The differential formats of one workbook's globals as another's: a format
// copied over becomes an equal one the destination has, or a new one there.
class TDxfRemap final : public IAdjustDxf {
 public:
  TDxfRemap(const TDXFRecordList& source, TDXFRecordList& dest) : source_(source), dest_(dest) {}
  int32_t RemapDxf(int32_t sourceIndex) override;

 private:
  const TDXFRecordList& source_;
  TDXFRecordList& dest_;
};

// A copy context over the sheets and globals (either may be missing) with
// the option flag and the indexes; option value 0. Copies between two
// globals remap differential formats and number objects from the source's
// stamp.
TSheetInfo CreateSheetInfo(int32_t operationSheet, bool optionFlag, TSheet* destSheet, TSheet* sourceSheet,
                           TWorkbookGlobals* destGlobals, TWorkbookGlobals* sourceGlobals, int32_t destIndex,
                           int32_t sourceIndex);
// The same with the sheets taken from the lists by index (none for a
// negative index, an index off the list or a missing list).
TSheetInfo CreateSheetInfoFromLists(int32_t operationSheet, bool optionFlag, const TSheetList* destList,
                                    const TSheetList* sourceList, TWorkbookGlobals* destGlobals,
                                    TWorkbookGlobals* sourceGlobals, int32_t destIndex, int32_t sourceIndex);

}  // namespace dzv
