/*
 * Tracks, for each defined name by index, whether a formula references it, and keeps in shift_ a
 * running count of removed names at or before it. Callers mark names through SetReferenced or
 * Reference and record removals with AddDeleted. They then read GetShift, IsDeleted and
 * DeletedBefore to renumber, and every indexed read goes through Check. References falls back to a
 * shared object that answers as if no external references exist.
 */
#include "engine/biff8/DeletedRanges.h"

#include "engine/biff8/NameRecordList.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Answers for workbooks without external references.
class TNoReferences final : public IAdjustReferences {
 public:
  // Every sheet counts as local, and every lookup or translation fails with -1 or false.
  bool IsLocalSheet(int32_t) override { return true; }
  bool GetLocalSheets(int32_t, int32_t&, int32_t&) override { return false; }
  int32_t FindOrAddLocalSheet(int32_t) override { return -1; }
  int32_t TranslateFrom(IAdjustReferences&, int32_t) override { return -1; }
  int32_t InvalidSheetEntry() override { return -1; }
  bool TranslateNameFrom(IAdjustReferences&, int32_t, int32_t, int32_t&, int32_t&) override { return false; }
};

}  // namespace

// A negative count becomes 0, which leaves both vectors empty.
TDeletedRanges::TDeletedRanges(int32_t count, TNameRecordList* names, IAdjustReferences* references)
    : count_(count < 0 ? 0 : count),
      referenced_(static_cast<size_t>(count_), false),
      shift_(static_cast<size_t>(count_), 0),
      names_(names),
      references_(references) {}

void TDeletedRanges::Check(int32_t index) const {
  if (index < 0 || index >= count_) throw plat::ERangeError("Range check error");
}

bool TDeletedRanges::IsReferenced(int32_t index) {
  Check(index);
  return referenced_[static_cast<size_t>(index)];
}

void TDeletedRanges::SetReferenced(int32_t index) {
  Check(index);
  referenced_[static_cast<size_t>(index)] = true;
}

void TDeletedRanges::AddDeleted(int32_t index) {
  // A negative index raises the range error through Check.
  if (index < 0) Check(index);
  for (int32_t j = index; j < count_; ++j) ++shift_[static_cast<size_t>(j)];
}

int32_t TDeletedRanges::GetShift(int32_t index) const {
  Check(index);
  return shift_[static_cast<size_t>(index)];
}

bool TDeletedRanges::IsDeleted(int32_t index) {
  Check(index);
  // With count 4, AddDeleted(1) and AddDeleted(3) give shifts 0,1,1,2. Indexes 1 and 3 differ from
  // their predecessor and read as deleted, while index 2 does not.
  const int32_t before = index == 0 ? 0 : shift_[static_cast<size_t>(index) - 1];
  return shift_[static_cast<size_t>(index)] != before;
}

int32_t TDeletedRanges::DeletedBefore(int32_t index) {
  Check(index);
  return index == 0 ? 0 : shift_[static_cast<size_t>(index) - 1];
}

IAdjustReferences& TDeletedRanges::References() {
  static TNoReferences none;
  return references_ ? *references_ : none;
}

IAdjustNames& TDeletedRanges::Names() { return *names_; }

bool TDeletedRanges::HasTable(const plat::UString& name) {
  INameListOwner* owner = names_ ? names_->Owner() : nullptr;
  return !owner || !owner->HasTableModel() || owner->HasTable(name);
}

}  // namespace dzv
