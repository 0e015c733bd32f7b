/*
 * Holds DrawingML lengths as whole EMU and relative rectangles as four doubles. Create scales a
 * value by its unit's factor from kUnits, rounds it to an integer EMU count and wraps it. Both
 * types compare and hash so they can be ordered and used as keys. The free functions give an
 * optional rectangle an order, a hash and a try-get that stay consistent with the plain rectangle.
 */
#include "engine/drawing/DrawingMeasures.h"

#include <cmath>

#include "engine/core/DzvMath.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Hashing.h"

namespace dzv {
namespace {

struct TUnitInfo {
  double Factor;
  const char16_t* Suffix;
};

// Each row is indexed by the TDrawingUnit value and gives the EMU in one unit. For example, 2.5 cm
// times 360000 is 900000 EMU, and 1 pt is 12700 EMU.
constexpr TUnitInfo kUnits[] = {
    {1, u""}, {360000, u"cm"}, {360000.0 / 10, u"mm"}, {914400, u"in"}, {12700, u"pt"}, {152400, u"pc"}, {152400, u"pi"},
};

}  // namespace

TDrawingCoordinate TDrawingCoordinate::Create(int32_t unit, double value) {
  // A unit outside the table's seven rows raises core error 0 before the table is read.
  if (unit < 0 || unit >= static_cast<int32_t>(std::size(kUnits))) DzvRaiseCoreError(0);
  return FromEmu(RoundToInt64(value * kUnits[unit].Factor));
}

TDrawingCoordinate TDrawingCoordinate::FromEmu(int64_t emu) {
  TDrawingCoordinate c;
  c.emu_ = emu;
  return c;
}

const char16_t* TDrawingCoordinate::UnitSuffix(TDrawingUnit unit) {
  const auto i = static_cast<size_t>(unit);
  // An unknown unit gives an empty suffix here, where Create raises an error for it.
  return i < std::size(kUnits) ? kUnits[i].Suffix : u"";
}

int32_t TDrawingCoordinate::CompareTo(const TDrawingCoordinate& o) const {
  return CompareDouble(static_cast<double>(emu_), static_cast<double>(o.emu_));
}

int32_t TDrawingCoordinate::GetHashCode() const {
  // Lengths beyond 32 bits fold in their high half as well.
  const int32_t parts[] = {static_cast<int32_t>(emu_), static_cast<int32_t>(emu_ >> 32)};
  // When the length fits in 32 bits, only one part is hashed. For example, 914400 EMU (one inch)
  // hashes as the single value 914400.
  return HashCombineInts(std::span<const int32_t>(parts, emu_ == static_cast<int32_t>(emu_) ? 1 : 2));
}

int32_t TDrawingRelativeRect::CompareTo(const TDrawingRelativeRect& o) const {
  if (int32_t r = CompareDouble(Left, o.Left)) return r;
  if (int32_t r = CompareDouble(Top, o.Top)) return r;
  if (int32_t r = CompareDouble(Right, o.Right)) return r;
  return CompareDouble(Bottom, o.Bottom);
}

// The hash takes the fields in a different order than CompareTo does, but equal rectangles still
// hash equally.
int32_t TDrawingRelativeRect::GetHashCode() const { return HashVarRecArray({Top, Left, Bottom, Right}); }

int32_t CompareOptionalRect(const TOptionalRelativeRect& a, const TOptionalRelativeRect& b) {
  if (a.GetHasValue() != b.GetHasValue()) return a.GetHasValue() ? 1 : -1;
  // Two absent rectangles compare as equal.
  return a.GetHasValue() ? a.GetValue().CompareTo(b.GetValue()) : 0;
}

int32_t HashOptionalRect(const TOptionalRelativeRect& r) { return r.GetValueOrDefault().GetHashCode(); }

bool TryGetValue(const TOptionalRelativeRect& r, TDrawingRelativeRect& value) {
  // The output is overwritten even when the rectangle is absent.
  value = r.GetValueOrDefault();
  return r.GetHasValue();
}

}  // namespace dzv
