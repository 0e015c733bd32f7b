/*
 * Keeps table names in a vector sorted by CompareText, so lookup, insertion and removal all go
 * through one binary search in LowerBound. GetUniqueName relies on that order. On a clash it cuts
 * the name into a stem and a trailing number. It then scans outward from the clashing index over
 * neighbours with the same stem to find the highest number, and counts upward past any name a
 * table or the optional defined-name checker still holds. A name no table holds but a defined name
 * does gets the lowest free number appended to the whole wanted text.
 */
#include "engine/biff8/XlsxTableCache.h"

#include <algorithm>
#include <limits>

#include "engine/core/CharDigits.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

namespace {

// A name cut into its stem and the number its trailing decimal digits
// make (1 without digits; a number past 64 bits stays at the largest).
struct TTableNameParts {
  plat::UStringView Stem;
  int64_t Number = 1;
};

// Walks back from the end over characters CharDigitValue reads as digits, then folds them left to
// right. The check before each step keeps n*10+d from passing INT64_MAX. Example: "Table12" gives
// stem "Table" and 12, and a name of digits only gives an empty stem.
TTableNameParts SplitTableName(plat::UStringView name) {
  size_t digits = name.size();
  while (digits > 0 && CharDigitValue(name[digits - 1]) >= 0) --digits;
  TTableNameParts parts{name.substr(0, digits), 1};
  // With no trailing digits Number stays 1, so "Sales" counts as the first of its stem.
  if (digits == name.size()) return parts;
  int64_t n = 0;
  for (size_t i = digits; i < name.size(); ++i) {
    const int32_t d = CharDigitValue(name[i]);
    if (n > (std::numeric_limits<int64_t>::max() - d) / 10) {
      n = std::numeric_limits<int64_t>::max();
      break;
    }
    n = n * 10 + d;
  }
  parts.Number = n;
  return parts;
}

plat::UString NumberedTableName(plat::UStringView stem, int64_t n) {
  return plat::UString(stem) + plat::IntToStr(n);
}

}  // namespace

// Binary search by CompareText, so names_ must stay sorted by that same comparison; Add inserts at
// this index to keep it so.
size_t TXlsxTableCache::LowerBound(plat::UStringView name) const {
  return static_cast<size_t>(
      std::lower_bound(names_.begin(), names_.end(), name,
                       [](const plat::UString& a, plat::UStringView b) { return plat::CompareText(a, b) < 0; }) -
      names_.begin());
}

int32_t TXlsxTableCache::IndexOf(plat::UStringView name) const {
  const size_t at = LowerBound(name);
  return at < names_.size() && plat::CompareText(names_[at], name) == 0 ? static_cast<int32_t>(at) : -1;
}

const plat::UString& TXlsxTableCache::Name(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return names_[static_cast<size_t>(index)];
}

void TXlsxTableCache::Add(plat::UStringView name) {
  const size_t at = LowerBound(name);
  // A name equal to one present, ignoring case, counts as a duplicate and raises instead of being
  // inserted.
  if (at < names_.size() && plat::CompareText(names_[at], name) == 0) RaiseIndexOutOfBounds();
  names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(at), plat::UString(name));
}

void TXlsxTableCache::Remove(plat::UStringView name) {
  const int32_t at = IndexOf(name);
  if (at < 0) RaiseIndexOutOfBounds();
  names_.erase(names_.begin() + at);
}

plat::UString TXlsxTableCache::GetUniqueName(plat::UStringView wanted, const TNameChecker& isDefinedName) const {
  plat::UString name(wanted);
  // Loops because a name numbered after a defined-name clash goes back through the table check.
  for (;;) {
    const int32_t at = IndexOf(name);
    if (at >= 0) {
      const TTableNameParts parts = SplitTableName(name);
      // m starts at the clashing name's own number. Example: with Table1 and Table2 present and
      // "Table1" wanted, m is 1, the neighbour raises it to 2, and the result is "Table3".
      int64_t m = parts.Number;
      // The names that share the stem sit next to the clashing one.
      const auto raise = [&](int32_t i) {
        const TTableNameParts other = SplitTableName(names_[static_cast<size_t>(i)]);
        if (!plat::SameText(other.Stem, parts.Stem)) return false;
        m = std::max(m, other.Number);
        return true;
      };
      // Each scan stops at the first neighbour with another stem.
      for (int32_t i = at + 1; i < Count() && raise(i);) ++i;
      for (int32_t i = at - 1; i >= 0 && raise(i);) --i;
      // next() stays at INT64_MAX rather than wrapping past it.
      const auto next = [&] { return m == std::numeric_limits<int64_t>::max() ? m : m + 1; };
      // A stem whose numbered names are not all neighbours in the order
      // ("Table1", "Table1a", "Table2") could still give a taken name:
      // counting on settles it.
      while (m < std::numeric_limits<int64_t>::max() &&
             ((isDefinedName && isDefinedName(NumberedTableName(parts.Stem, next()))) ||
              Contains(NumberedTableName(parts.Stem, next()))))
        ++m;
      return NumberedTableName(parts.Stem, next());
    }
    if (!isDefinedName || !isDefinedName(name)) return name;
    // k numbers the whole wanted text, not its stem. The new name then goes round the outer loop
    // to be checked against the tables.
    for (int64_t k = 1;; ++k) {
      name = NumberedTableName(wanted, k);
      if (!isDefinedName(name)) break;
    }
  }
}

}  // namespace dzv
