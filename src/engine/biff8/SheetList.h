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
