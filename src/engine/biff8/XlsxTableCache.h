#pragma once
// The names of a workbook's tables, kept sorted ignoring case so that a
// clashing name finds the names that share its stem next to it, with the
// highest table id seen. The tables themselves are the sheets'.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class TXlsxTableCache {
 public:
  // Whether a text is the name of a defined name of the workbook.
  using TNameChecker = std::function<bool(plat::UStringView)>;

  // The name a table wanting wanted gets: wanted itself when no table and
  // no defined name (when a checker is given) holds it; else wanted's
  // stem (without its trailing digits) numbered one above the highest
  // number the tables sharing that stem carry ("Table1" with Table1 and
  // Table2 present gives "Table3", "Sales" beside Sales gives "Sales2").
  // A name a defined name holds first takes the lowest free number
  // ("Data" beside the defined name Data gives "Data1").
  plat::UString GetUniqueName(plat::UStringView wanted, const TNameChecker& isDefinedName) const;

  // Adds name; "Index out of bounds" when present.
  void Add(plat::UStringView name);
  // Removes name; "Index out of bounds" when absent.
  void Remove(plat::UStringView name);
  bool Contains(plat::UStringView name) const { return IndexOf(name) >= 0; }
  // The index of name in sorted order, or -1.
  int32_t IndexOf(plat::UStringView name) const;
  int32_t Count() const { return static_cast<int32_t>(names_.size()); }
  const plat::UString& Name(int32_t index) const;
  void Clear() { names_.clear(); }

  // The highest table id in use; an id seen raises it.
  int32_t HighestId() const { return highestId_; }
  void SeeId(int32_t id) {
    if (id > highestId_) highestId_ = id;
  }
  // One above the highest id, which it becomes.
  int32_t NextId() { return ++highestId_; }

 private:
  // Where name is or would go.
  size_t LowerBound(plat::UStringView name) const;

  std::vector<plat::UString> names_;
  int32_t highestId_ = 0;
};

}  // namespace dzv
