#pragma once
// The bookkeeping of deleting defined names: which names formulas use, and
// by how much each name's position shrinks once the unused ones are gone.

#include <cstdint>
#include <vector>

#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

class TNameRecordList;

class TDeletedRanges final : public TCoreDeletedRanges {
 public:
  // count is the number of names now; the lists are not owned.
  TDeletedRanges(int32_t count, TNameRecordList* names, IAdjustReferences* references);

  int32_t Count() const { return count_; }
  bool MarkingDone = false;

  bool IsReferenced(int32_t index) override;
  void SetReferenced(int32_t index);
  // Name index was removed: the shift of it and of every later name grows by
  // one. An index at or past the count changes nothing.
  void AddDeleted(int32_t index);
  int32_t GetShift(int32_t index) const;
  bool HasDeleted() const { return count_ >= 1 && shift_.back() != 0; }

  // TCoreDeletedRanges.
  IAdjustReferences& References() override;
  IAdjustNames& Names() override;
  bool HasTable(const plat::UString& name) override;
  void Reference(int32_t index) override { SetReferenced(index); }
  bool IsDeleted(int32_t index) override;
  int32_t DeletedBefore(int32_t index) override;

 private:
  void Check(int32_t index) const;
  int32_t count_;
  std::vector<bool> referenced_;
  std::vector<int32_t> shift_;
  TNameRecordList* names_;
  IAdjustReferences* references_;
};

}  // namespace dzv
