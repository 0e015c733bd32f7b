/*
 * Gives unsupported-formula entries value equality and keeps a list that holds each distinct entry
 * once, in first-added order. The list owns its entries in a vector and indexes them in a
 * dictionary keyed by pointer, whose comparer compares the pointed-to contents, so an entry equal
 * to one already held is dropped.
 */
#include "engine/formulas/UnsupportedFormula.h"

#include "engine/core/Hashing.h"
#include "engine/core/MicroCollections.h"

namespace dzv {

bool TUnsupportedFormula::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TUnsupportedFormula*>(other);
  return o && Kind == o->Kind && Cell == o->Cell && Text == o->Text && FileName == o->FileName &&
         Cells == o->Cells;
}

int32_t TUnsupportedFormula::GetHashCode() const {
  // Cells is left out of the hash, so entries that differ only there share a hash and Equals tells
  // them apart.
  return HashCombineInts({Kind, Cell.GetHashCode(), HashString(Text), HashString(FileName)});
}

bool TUnsupportedFormulaComparer::Equals(const TUnsupportedFormula* const& a,
                                         const TUnsupportedFormula* const& b) const {
  // Two nulls are equal. A null and an entry are not, since the entry's Equals fails its cast on
  // null.
  if (!a && !b) return true;
  if (a) return a->Equals(b);
  return b->Equals(a);
}

int32_t TUnsupportedFormulaComparer::GetHashCode(const TUnsupportedFormula* const& key) const {
  return key ? key->GetHashCode() : 42;
}

TComparerRef<const TUnsupportedFormula*> DefaultUnsupportedFormulaComparer() {
  static const auto comparer = std::make_shared<const TUnsupportedFormulaComparer>();
  return comparer;
}

void TUnsupportedFormulaList::Add(std::unique_ptr<TUnsupportedFormula> entry) {
  // Null is ignored. The dictionary keeps the raw pointer, which stays valid while items_ owns the
  // entry.
  if (!entry || set_.ContainsKey(entry.get())) return;
  set_.Add(entry.get(), 0);
  items_.push_back(std::move(entry));
}

const TUnsupportedFormula& TUnsupportedFormulaList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

void TUnsupportedFormulaList::Clear() {
  // Both are cleared together, so no key outlives its entry.
  set_.Clear();
  items_.clear();
}

}  // namespace dzv
