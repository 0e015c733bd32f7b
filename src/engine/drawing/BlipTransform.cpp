/*
 * Implements the blip transforms and the list that owns them. Each transform compares first
 * through the base class, which handles a null other and orders by kind, and only then by its own
 * fields; equality and hashing likewise start from the kind. TBlipTransformList owns its entries
 * through unique_ptr and allows empty entries. Its two Add overloads differ in ownership: one
 * clones the old entries and the added transform, the other moves them. Cloning a list clones
 * every present entry through CreateCopy.
 */
#include "engine/drawing/BlipTransform.h"

#include <string_view>

#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

// A non-empty text before an empty one, two non-empty texts by code units.
int32_t CompareTexts(const plat::UString& a, const plat::UString& b) {
  // Example: "" against "a" returns 1 and "a" against "" returns -1; two empty texts are equal.
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
  return plat::CompareStr(a, b);
}

}  // namespace

// ---- TBlipTransform ----

int32_t TBlipTransform::CompareTo(const TBlipTransform* other) const {
  if (!other) return 1;
  // Kinds order by their enum values, so Unknown precedes ColorChange, which precedes AlphaModFix.
  return CompareInt(static_cast<int32_t>(kind_), static_cast<int32_t>(other->kind_));
}

bool TBlipTransform::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlipTransform*>(other);
  // Only the kind counts here; subclasses check their fields after this.
  return o && o->kind_ == kind_;
}

int32_t TBlipTransform::GetHashCode() const { return HashInt64(static_cast<int32_t>(kind_)); }

// ---- TUnknownBlipTransform ----

TUnknownBlipTransform::TUnknownBlipTransform(plat::UString name, plat::UString xml)
    : TBlipTransform(TBlipTransformType::Unknown), name_(std::move(name)), xml_(std::move(xml)) {}

std::unique_ptr<TBlipTransform> TUnknownBlipTransform::CreateCopy() const {
  return std::make_unique<TUnknownBlipTransform>(name_, xml_);
}

int32_t TUnknownBlipTransform::CompareTo(const TBlipTransform* other) const {
  // A non-zero result means other was null or of another kind, so the cast below only runs for
  // matching kinds.
  if (int32_t r = TBlipTransform::CompareTo(other)) return r;
  const auto* o = dynamic_cast<const TUnknownBlipTransform*>(other);
  // Same kind but another class orders this transform after it.
  if (!o) return 1;
  if (int32_t r = CompareTexts(name_, o->name_)) return r;
  return CompareTexts(xml_, o->xml_);
}

bool TUnknownBlipTransform::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TUnknownBlipTransform*>(other);
  return o && TBlipTransform::Equals(o) && name_ == o->name_ && xml_ == o->xml_;
}

int32_t TUnknownBlipTransform::GetHashCode() const {
  return HashCombineInts({TBlipTransform::GetHashCode(), HashString(name_), HashString(xml_)});
}

// ---- TColorChangeBlipTransform ----

TColorChangeBlipTransform::TColorChangeBlipTransform(const TDrawingColor& colorFrom, const TDrawingColor& colorTo,
                                                     bool useAlpha)
    : TBlipTransform(TBlipTransformType::ColorChange), colorFrom_(colorFrom), colorTo_(colorTo), useAlpha_(useAlpha) {}

std::unique_ptr<TBlipTransform> TColorChangeBlipTransform::CreateCopy() const {
  return std::make_unique<TColorChangeBlipTransform>(colorFrom_, colorTo_, useAlpha_);
}

int32_t TColorChangeBlipTransform::CompareTo(const TBlipTransform* other) const {
  if (int32_t r = TBlipTransform::CompareTo(other)) return r;
  const auto* o = dynamic_cast<const TColorChangeBlipTransform*>(other);
  if (!o) return 1;
  if (int32_t r = colorFrom_.CompareTo(o->colorFrom_)) return r;
  if (int32_t r = colorTo_.CompareTo(o->colorTo_)) return r;
  // Both colours must match before the alpha flag decides.
  return CompareByte(useAlpha_, o->useAlpha_);
}

bool TColorChangeBlipTransform::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TColorChangeBlipTransform*>(other);
  return o && TBlipTransform::Equals(o) && colorFrom_ == o->colorFrom_ && colorTo_ == o->colorTo_ &&
         useAlpha_ == o->useAlpha_;
}

int32_t TColorChangeBlipTransform::GetHashCode() const {
  return HashCombineInts({TBlipTransform::GetHashCode(), colorFrom_.GetHashCode(), colorTo_.GetHashCode(), useAlpha_ ? 1 : 0});
}

// ---- TAlphaModFixBlipTransform ----

TAlphaModFixBlipTransform::TAlphaModFixBlipTransform(double amount)
    : TBlipTransform(TBlipTransformType::AlphaModFix), amount_(amount) {}

std::unique_ptr<TBlipTransform> TAlphaModFixBlipTransform::CreateCopy() const {
  return std::make_unique<TAlphaModFixBlipTransform>(amount_);
}

int32_t TAlphaModFixBlipTransform::CompareTo(const TBlipTransform* other) const {
  if (int32_t r = TBlipTransform::CompareTo(other)) return r;
  const auto* o = dynamic_cast<const TAlphaModFixBlipTransform*>(other);
  if (!o) return 1;
  return CompareDouble(amount_, o->amount_);
}

bool TAlphaModFixBlipTransform::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TAlphaModFixBlipTransform*>(other);
  return o && TBlipTransform::Equals(o) && amount_ == o->amount_;
}

int32_t TAlphaModFixBlipTransform::GetHashCode() const {
  return HashCombineInts({TBlipTransform::GetHashCode(), HashDouble(amount_)});
}

// ---- TBlipTransformList ----

TBlipTransformList::TBlipTransformList(int32_t count) : entries_(static_cast<size_t>(count > 0 ? count : 0)) {}

// Pops from the back, so entries are destroyed in reverse order of insertion.
TBlipTransformList::~TBlipTransformList() {
  while (!entries_.empty()) entries_.pop_back();
}

std::unique_ptr<TBlipTransformList> TBlipTransformList::CreateFrom(TEntries transforms) {
  auto list = std::make_unique<TBlipTransformList>();
  // Empty entries in transforms stay empty; nothing is cloned.
  list->entries_ = std::move(transforms);
  return list;
}

std::unique_ptr<TBlipTransformList> TBlipTransformList::CreateCopyFrom(std::span<const TBlipTransform* const> transforms) {
  auto list = std::make_unique<TBlipTransformList>();
  list->entries_.reserve(transforms.size());
  // A null pointer in the span yields an empty entry at the same position.
  for (const TBlipTransform* t : transforms) list->entries_.push_back(t ? t->Clone() : nullptr);
  return list;
}

std::unique_ptr<TBlipTransformList> TBlipTransformList::Add(std::unique_ptr<TBlipTransformList> list,
                                                            const TBlipTransform* transform) {
  // Entries are cloned rather than moved, so list still holds its own entries and destroys them
  // when it goes out of scope at return. Example: a list of two plus one transform gives a new
  // list of three cloned entries.
  std::unique_ptr<TBlipTransformList> result = list ? list->Clone() : std::make_unique<TBlipTransformList>();
  result->entries_.push_back(transform ? transform->Clone() : nullptr);
  return result;
}

std::unique_ptr<TBlipTransformList> TBlipTransformList::Add(std::unique_ptr<TBlipTransformList> list,
                                                            std::unique_ptr<TBlipTransform> transform) {
  auto result = std::make_unique<TBlipTransformList>();
  // Moving the vector leaves list empty, so its destruction at return frees no transform; a null
  // transform becomes an empty entry.
  if (list) result->entries_ = std::move(list->entries_);
  result->entries_.push_back(std::move(transform));
  return result;
}

const TBlipTransform* TBlipTransformList::GetItem(int32_t index) const {
  // Example: with three entries, indexes 0 to 2 are valid and 3 throws; a valid index may still
  // return null for an empty entry.
  if (index < 0 || index >= GetCount()) throw plat::ERangeError(std::string_view("Index out of bounds"));
  return entries_[static_cast<size_t>(index)].get();
}

std::unique_ptr<TBlipTransformList> TBlipTransformList::Clone() const {
  auto list = std::make_unique<TBlipTransformList>();
  list->entries_.reserve(entries_.size());
  for (const auto& t : entries_) list->entries_.push_back(t ? t->Clone() : nullptr);
  return list;
}

int32_t TBlipTransformList::Compare(const TBlipTransformList* a, const TBlipTransformList* b) {
  // A null list orders before a present one; two nulls are equal.
  if (!a || !b) return a == b ? 0 : !a ? -1 : 1;
  // A shorter list orders first whatever its entries hold, so a list of one entry comes before a
  // list of two.
  if (int32_t r = CompareInt(a->GetCount(), b->GetCount())) return r;
  // The counts are equal here, so indexing b over a's range stays in bounds.
  for (size_t i = 0; i < a->entries_.size(); ++i) {
    const TBlipTransform* x = a->entries_[i].get();
    const TBlipTransform* y = b->entries_[i].get();
    // An empty entry orders before a present one, two empty entries are equal, and the first
    // difference decides.
    const int32_t r = x && y ? x->CompareTo(y) : x ? 1 : y ? -1 : 0;
    if (r) return r;
  }
  return 0;
}

bool TBlipTransformList::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlipTransformList*>(other);
  // An object that is not a list, or a list of another length, is never equal.
  if (!o || o->entries_.size() != entries_.size()) return false;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!ObjEquals(entries_[i].get(), o->entries_[i].get())) return false;
  return true;
}

int32_t TBlipTransformList::GetHashCode() const {
  std::vector<int32_t> hashes;
  hashes.reserve(entries_.size());
  // An empty entry contributes 0 to the combined hash.
  for (const auto& t : entries_) hashes.push_back(t ? t->GetHashCode() : 0);
  return HashCombineInts(hashes);
}

}  // namespace dzv
