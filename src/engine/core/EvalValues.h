#pragma once
// Values that formula evaluation produces and formula values carry: a
// reference found while evaluating, and the running sum and count of an
// average.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

class ISheetLookup;

// Rows and columns 1-based, -1 when unset; the sheet is a 1-based index.
struct TAddress {
  ISheetLookup* Workbook = nullptr;
  plat::UString Text;
  int32_t Sheet = -1;
  int32_t Row = -1;
  int32_t Col = -1;

  static TAddress Create(ISheetLookup* workbook, int32_t sheet, int32_t row, int32_t col) {
    return TAddress{workbook, plat::UString(), sheet, row, col};
  }
  friend bool operator==(const TAddress&, const TAddress&) = default;
};

struct TSumAndCount {
  double Sum = 0;
  int64_t Count = 0;

  static TSumAndCount Create(double sum, int64_t count) { return TSumAndCount{sum, count}; }
  // Sums equal as doubles (NaN never equal) and counts equal.
  friend bool operator==(const TSumAndCount& a, const TSumAndCount& b) { return a.Sum == b.Sum && a.Count == b.Count; }
  // The mean as a general number text, "#DIV/0!" for no values.
  plat::UString ToString() const;
};

}  // namespace dzv
