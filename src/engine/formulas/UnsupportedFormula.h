#pragma once
// Formulas a calculation could not evaluate as the file means them: a
// function the engine does not implement, one it cannot evaluate in this
// variant, a circular reference. The workbook collects them, each distinct
// entry once, while a list is set.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/CellAddress.h"
#include "engine/core/DudoZovTypes.h"
#include "engine/core/MicroDictionary.h"

namespace dzv {

struct TCellAddressWithFileName {
  plat::UString FileName;
  TCellAddress Cell;
  friend bool operator==(const TCellAddressWithFileName&, const TCellAddressWithFileName&) = default;
};

// Kinds of entries.
inline constexpr int32_t kUnsupportedFunction = 1;
inline constexpr int32_t kUnsupportedVariant = 2;
inline constexpr int32_t kCircularReference = 3;

class TUnsupportedFormula : public TDudoZovObject {
 public:
  TUnsupportedFormula(int32_t kind, TCellAddress cell, plat::UString text, plat::UString fileName,
                      std::vector<TCellAddressWithFileName> cells = {})
      : Kind(kind), Cell(std::move(cell)), Text(std::move(text)), FileName(std::move(fileName)),
        Cells(std::move(cells)) {}

  int32_t Kind;
  TCellAddress Cell;
  plat::UString Text;
  plat::UString FileName;
  std::vector<TCellAddressWithFileName> Cells;

  // Kind, cell, both texts and the cell lists equal.
  bool Equals(const TDudoZovObject* other) const override;
  // Kind, the cell's hash and both texts.
  int32_t GetHashCode() const override;
};

// The set comparer of entries: equal contents are one key whatever object
// holds them; an absent entry hashes to 42.
class TUnsupportedFormulaComparer final : public IEqualityComparer<const TUnsupportedFormula*> {
 public:
  bool Equals(const TUnsupportedFormula* const& a, const TUnsupportedFormula* const& b) const override;
  int32_t GetHashCode(const TUnsupportedFormula* const& key) const override;
};
TComparerRef<const TUnsupportedFormula*> DefaultUnsupportedFormulaComparer();

class TUnsupportedFormulaList {
 public:
  TUnsupportedFormulaList() : set_(DefaultUnsupportedFormulaComparer()) {}
  TUnsupportedFormulaList(const TUnsupportedFormulaList&) = delete;
  TUnsupportedFormulaList& operator=(const TUnsupportedFormulaList&) = delete;

  // Appends the entry unless an equal one is held (the new one is then
  // dropped); the order is that of first occurrence.
  void Add(std::unique_ptr<TUnsupportedFormula> entry);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Raises "Index out of bounds" outside 0..Count-1.
  const TUnsupportedFormula& Get(int32_t index) const;
  const TUnsupportedFormula& operator[](int32_t index) const { return Get(index); }
  void Clear();

 private:
  std::vector<std::unique_ptr<TUnsupportedFormula>> items_;
  TFDictionary<const TUnsupportedFormula*, int32_t> set_;
};

}  // namespace dzv
