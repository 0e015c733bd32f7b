#pragma once
// What a record copy is told about the copy it belongs to. The concrete
// context lives with the workbook record model; drawing records keep the
// stamp of the copy that made them, so a later copy can tell a link left by
// an earlier copy from one made by the current copy. The workbook globals
// hold the current stamp and advance it for each copy.

#include <cstdint>

#include "engine/core/DudoZovTypes.h"

namespace dzv {

// Identifies one copy operation.
struct TCopyStamp {
  int64_t Counter = 0;
  int32_t Generation = 0;

  // Counter the value (sign-extended), generation 0.
  static TCopyStamp Create(int64_t value) { return TCopyStamp{value, 0}; }
  void Clear() { *this = TCopyStamp(); }
  // The next stamp of this generation; raises "Integer overflow" past the
  // largest counter.
  void Next();
  // A new generation with counter 0; raises "Integer overflow" past the
  // largest generation.
  void NextGeneration();
  static bool Equals(const TCopyStamp& a, const TCopyStamp& b) {
    return a.Counter == b.Counter && a.Generation == b.Generation;
  }
  static bool NotEquals(const TCopyStamp& a, const TCopyStamp& b) { return !Equals(a, b); }
  friend bool operator==(const TCopyStamp& a, const TCopyStamp& b) { return Equals(a, b); }
};

// The copy context every record's Clone receives.
class TCoreSheetInfo : public TDudoZovObject {
 public:
  // The stamp of the copy in progress.
  virtual void GetCopyStamp(TCopyStamp& stamp) const = 0;
  // The sheet the records come from and the sheet they go to.
  virtual int32_t GetSourceSheet() const = 0;
  virtual int32_t GetDestSheet() const = 0;
};

}  // namespace dzv
