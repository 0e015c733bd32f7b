/*
 * Counts the SXVIEW records in the pivot view list and keeps the custom views. The views are owned
 * in a vector in insertion order and indexed in a map by the GUID of their begin record. The two
 * must stay in step, and Append is the one place both are filled. Also reads the list id and the
 * GUID straight from raw AUTOFILTER12 bodies at fixed offsets.
 */
#include "engine/biff8/SheetViewLists.h"

#include <algorithm>

namespace dzv {

namespace {

constexpr int32_t kSxViewId = 0x00B0;
constexpr size_t kListIdAt = 40;
constexpr size_t kGuidAt = 44;

}  // namespace

int32_t TPivotViewList::PivotViewCount() const {
  int32_t n = 0;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetItem(i) && GetItem(i)->GetId() == kSxViewId) ++n;
  return n;
}

void TCustomViewList::Append(std::unique_ptr<TCustomView> view) {
  TCustomView* added = view.get();
  views_.push_back(std::move(view));
  // A view without a begin record is kept in the vector but cannot be found by GUID; when two
  // views share a GUID, emplace leaves the first one in the map.
  if (added->Begin) byGuid_.emplace(added->Begin->GetGuid(), added);
}

TCustomView* TCustomViewList::Add(std::unique_ptr<TUserSViewBeginRecord> begin) {
  // A duplicate GUID hands back the existing view, and the new record is released with begin when
  // the function returns.
  if (TCustomView* found = Find(begin->GetGuid())) return found;
  Append(std::make_unique<TCustomView>(std::move(begin)));
  return views_.back().get();
}

TCustomView* TCustomViewList::Find(const TViewGuid& guid) const {
  const auto it = byGuid_.find(guid);
  return it == byGuid_.end() ? nullptr : it->second;
}

void TCustomViewList::Clear() {
  byGuid_.clear();
  views_.clear();
}

void TCustomViewList::CopyFrom(const TCustomViewList& source, TSheetInfo* sheetInfo) {
  Clear();
  // Clear comes first, so views already here and their map entries go; each clone goes through
  // Append, so the map points at the clones and not at source's views.
  for (const auto& v : source.views_) Append(v->Clone(sheetInfo));
}

void TCustomViewList::SaveToStream(IDataStream& writer, TSaveData* saveData, const TXlsCellRange& range) const {
  for (const auto& v : views_) v->SaveToStream(writer, saveData, range);
}

int64_t TCustomViewList::TotalRangeSize(const TXlsCellRange& range) const {
  int64_t size = 0;
  for (const auto& v : views_) size += v->TotalSize(range);
  return size;
}

bool AutoFilter12InCustomView(const plat::TBytes& body) {
  // The body must reach the end of the 16-byte GUID at 44, not only the list id, before either is
  // read; a shorter body never counts as a custom view's.
  return body.size() >= kGuidAt + 16 && body[kListIdAt] == 0xFF && body[kListIdAt + 1] == 0xFF &&
         body[kListIdAt + 2] == 0xFF && body[kListIdAt + 3] == 0xFF;
}

TViewGuid AutoFilter12ViewGuid(const plat::TBytes& body) {
  TViewGuid guid{};
  if (body.size() >= kGuidAt + 16) std::copy_n(body.begin() + kGuidAt, 16, guid.begin());
  return guid;
}

}  // namespace dzv
