#pragma once
// Views of a sheet kept apart from its cells: the pivot table view records
// and the custom views, found by the GUID of their USERSVIEWBEGIN record;
// and the custom-view test of AUTOFILTER12 records.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/biff8/PassThroughParts.h"
#include "engine/biff8/SeriesAndViewRecords.h"

namespace dzv {

// The sheet's pivot view records in file order, as read.
class TPivotViewList : public TMiscRecordList {
 public:
  // SXVIEW records only.
  int32_t PivotViewCount() const;
};

class TCustomViewList {
 public:
  // A new view for the record, or the view its GUID already names.
  TCustomView* Add(std::unique_ptr<TUserSViewBeginRecord> begin);
  // Null when no view has the GUID.
  TCustomView* Find(const TViewGuid& guid) const;
  void Clear();
  // Clones of source's views, found by their GUIDs.
  void CopyFrom(const TCustomViewList& source, TSheetInfo* sheetInfo);
  void SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const;
  int64_t TotalRangeSize(const TXlsCellRange& range) const;

  size_t size() const { return views_.size(); }
  bool empty() const { return views_.empty(); }
  const std::unique_ptr<TCustomView>& operator[](size_t index) const { return views_.at(index); }

 private:
  void Append(std::unique_ptr<TCustomView> view);
  std::vector<std::unique_ptr<TCustomView>> views_;
  std::map<TViewGuid, TCustomView*> byGuid_;
};

// An AUTOFILTER12 body whose list id (offset 40) is 0xFFFFFFFF belongs to a
// custom view, named by the GUID at offset 44 (all zero: the sheet's own).
bool AutoFilter12InCustomView(const plat::TBytes& body);
TViewGuid AutoFilter12ViewGuid(const plat::TBytes& body);

}  // namespace dzv
