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

// A partial average: the running sum and count that COUNT- and AVERAGE-type
// aggregates hand between the levels of an evaluation.
struct TAverageValue {
  double Sum = 0;
  int64_t Count = 0;

  static TAverageValue Create(double sum, int64_t count) { return TAverageValue{sum, count}; }
  // Adds sums and counts; a count that overflows raises EOverflow.
  TAverageValue Add(const TAverageValue& other) const;
  // Multiplies sums and adds counts; a record with count 0 is the identity.
  TAverageValue Multiply(const TAverageValue& other) const;
  // Sums equal as doubles (NaN never equal) and counts equal.
  bool Equals(const TAverageValue& o) const { return Sum == o.Sum && Count == o.Count; }
  friend bool operator==(const TAverageValue& a, const TAverageValue& b) { return a.Equals(b); }
  // The mean as a general number text, "#DIV/0!" for no values.
  plat::UString ToString() const;
};

}  // namespace dzv
