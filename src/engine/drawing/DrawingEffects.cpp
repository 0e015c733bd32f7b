/*
 * Gives the effect classes their order, equality and hash. Each effect exposes its fields as a
 * tuple through Fields(). TFieldwiseEffect walks that tuple and picks a CompareField and HashField
 * overload for each field type; the template is instantiated here for the eight effect classes.
 * TEffectList compares its eight members through CompareMember, and TEffectContainer compares its
 * XML text. TEffectProperties holds either an effect list or a container, and its setters keep the
 * two mutually exclusive.
 */
#include "engine/drawing/DrawingEffects.h"

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ValueOrder.h"

namespace dzv {
namespace {

int32_t CompareField(const TDrawingColor& a, const TDrawingColor& b) { return a.CompareTo(b); }
int32_t CompareField(int64_t a, int64_t b) { return CompareDouble(static_cast<double>(a), static_cast<double>(b)); }
int32_t CompareField(double a, double b) { return CompareDouble(a, b); }
int32_t CompareField(int32_t a, int32_t b) { return CompareInt(a, b); }
int32_t CompareField(bool a, bool b) { return CompareByte(a, b); }
int32_t CompareField(const TFillStyleRef& a, const TFillStyleRef& b) { return CompareFillContents(a, b); }
// Restricted to enums, so plain integer fields such as the preset number pick the int32_t
// overload.
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
int32_t CompareField(E a, E b) {
  return CompareEnum(a, b);
}

int32_t HashField(const TDrawingColor& c) { return c.GetHashCode(); }
int32_t HashField(int64_t v) { return HashInt64(v); }
int32_t HashField(double v) { return HashDouble(v); }
int32_t HashField(int32_t v) { return v; }
int32_t HashField(bool v) { return HashBoolean(v); }
int32_t HashField(const TFillStyleRef& f) { return f ? f->GetHashCode() : 0; }
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
int32_t HashField(E v) {
  return static_cast<int32_t>(v);
}

template <class Tuple, size_t... I>
int32_t CompareTuples(const Tuple& a, const Tuple& b, std::index_sequence<I...>) {
  int32_t r = 0;
  ((r = CompareField(std::get<I>(a), std::get<I>(b))) || ...);
  return r;
}

// Equal when both are absent or Equals holds; else an absent one first, then
// object identity (a consistent order within one run, and no more).
int32_t CompareMember(const TDudoZovObject* a, const TDudoZovObject* b) {
  // Checked first, so two absent members, or two distinct but equal objects, count as equal.
  if (ObjEquals(a, b)) return 0;
  if (!a || !b) return a ? 1 : -1;
  // std::less gives a total order over pointers, which plain < does not promise for unrelated
  // objects.
  return std::less<const void*>()(a, b) ? -1 : 1;
}

int32_t HashMember(const TDudoZovObject* o) { return o ? o->GetHashCode() : 0; }

template <class T>
std::unique_ptr<T> CloneOf(const std::unique_ptr<T>& p) {
  return p ? p->Clone() : nullptr;
}

}  // namespace

// ---- the effects ----

template <class T>
int32_t TFieldwiseEffect<T>::CompareTo(const TDudoZovObject* other) const {
  return CompareTo(dynamic_cast<const T*>(other));
}

template <class T>
int32_t TFieldwiseEffect<T>::CompareTo(const T* other) const {
  if (other == this) return 0;
  if (!other) return -1;
  const auto a = static_cast<const T*>(this)->Fields();
  const auto b = other->Fields();
  return CompareTuples(a, b, std::make_index_sequence<std::tuple_size_v<decltype(a)>>());
}

template <class T>
int32_t TFieldwiseEffect<T>::GetHashCode() const {
  // std::apply spreads the Fields() tuple into one HashField call per field, in declaration order.
  return std::apply([](const auto&... f) { return HashCombineInts({HashField(f)...}); },
                    static_cast<const T*>(this)->Fields());
}

// The header declares these extern, so other translation units use the instances built here; a new
// effect class needs a line in both places.
template class TFieldwiseEffect<TBlurEffect>;
template class TFieldwiseEffect<TFillOverlayEffect>;
template class TFieldwiseEffect<TGlowEffect>;
template class TFieldwiseEffect<TInnerShadowEffect>;
template class TFieldwiseEffect<TOuterShadowEffect>;
template class TFieldwiseEffect<TPresetShadowEffect>;
template class TFieldwiseEffect<TReflectionEffect>;
template class TFieldwiseEffect<TSoftEdgesEffect>;

std::unique_ptr<TFillOverlayEffect> TFillOverlayEffect::Clone() const {
  // A null fill stays null; the blend mode is copied as it is.
  return std::make_unique<TFillOverlayEffect>(Fill ? Fill->CloneIntf() : nullptr, Blend);
}

int32_t TSoftEdgesEffect::GetHashCode() const { return HashInt64(Radius); }

// ---- TEffectList ----

std::unique_ptr<TEffectList> TEffectList::Clone() const {
  auto r = std::make_unique<TEffectList>();
  r->Blur = CloneOf(Blur);
  r->FillOverlay = CloneOf(FillOverlay);
  r->Glow = CloneOf(Glow);
  r->InnerShadow = CloneOf(InnerShadow);
  r->OuterShadow = CloneOf(OuterShadow);
  r->PresetShadow = CloneOf(PresetShadow);
  r->Reflection = CloneOf(Reflection);
  r->SoftEdges = CloneOf(SoftEdges);
  return r;
}

int32_t TEffectList::CompareTo(const TDudoZovObject* other) const {
  if (other == this) return 0;
  const auto* o = dynamic_cast<const TEffectList*>(other);
  // An other that is not an effect list orders after this one.
  if (!o) return -1;
  // Members compare in declaration order and the first difference decides, so two lists that
  // differ in Blur are ordered by Blur alone.
  if (int32_t r = CompareMember(Blur.get(), o->Blur.get())) return r;
  if (int32_t r = CompareMember(FillOverlay.get(), o->FillOverlay.get())) return r;
  if (int32_t r = CompareMember(Glow.get(), o->Glow.get())) return r;
  if (int32_t r = CompareMember(InnerShadow.get(), o->InnerShadow.get())) return r;
  if (int32_t r = CompareMember(OuterShadow.get(), o->OuterShadow.get())) return r;
  if (int32_t r = CompareMember(PresetShadow.get(), o->PresetShadow.get())) return r;
  if (int32_t r = CompareMember(Reflection.get(), o->Reflection.get())) return r;
  return CompareMember(SoftEdges.get(), o->SoftEdges.get());
}

int32_t TEffectList::GetHashCode() const {
  return HashCombineInts({HashMember(Blur.get()), HashMember(FillOverlay.get()), HashMember(Glow.get()),
                          HashMember(InnerShadow.get()), HashMember(OuterShadow.get()),
                          HashMember(PresetShadow.get()), HashMember(Reflection.get()),
                          HashMember(SoftEdges.get())});
}

// ---- TEffectContainer ----

int32_t TEffectContainer::CompareTo(const TDudoZovObject* other) const {
  if (other == this) return 0;
  const auto* o = dynamic_cast<const TEffectContainer*>(other);
  // Unlike the effects, an other that is not a container returns 1, so it orders before this
  // container.
  if (!o) return 1;
  // An empty XML text orders before a non-empty one; two empty texts are equal.
  if (Xml.empty() || o->Xml.empty()) return Xml.empty() == o->Xml.empty() ? 0 : Xml.empty() ? -1 : 1;
  const int c = Xml.compare(o->Xml);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t TEffectContainer::GetHashCode() const { return HashString(Xml); }

// ---- TEffectProperties ----

TEffectPropertiesRef TEffectProperties::CreateIntf() { return std::make_shared<TEffectProperties>(); }

TEffectPropertiesRef TEffectProperties::Clone() const {
  auto r = std::make_shared<TEffectProperties>();
  // The setters keep at most one of the two present, so only one step here stores anything. A
  // container-only source first stores a null list, which the container call then leaves empty.
  r->SetEffectList(CloneOf(list_));
  if (container_) r->SetEffectContainer(container_->Clone());
  return r;
}

void TEffectProperties::SetEffectList(std::unique_ptr<TEffectList> list) {
  list_ = std::move(list);
  // Dropping the container keeps the two exclusive; passing a null list leaves neither, so
  // HasEffects turns false.
  container_.reset();
}

void TEffectProperties::SetEffectContainer(std::unique_ptr<TEffectContainer> container) {
  container_ = std::move(container);
  list_.reset();
}

int32_t TEffectProperties::CompareTo(const TDudoZovObject* other) const {
  if (other == this) return 0;
  const auto* o = dynamic_cast<const IEffectProperties*>(other);
  return o ? CompareTo(o) : -1;
}

int32_t TEffectProperties::CompareTo(const IEffectProperties* other) const {
  if (other == this) return 0;
  if (!other) return -1;
  // Reading other through its getters lets any IEffectProperties implementation be compared.
  if (int32_t r = CompareMember(list_.get(), other->GetEffectList())) return r;
  return CompareMember(container_.get(), other->GetEffectContainer());
}

bool TEffectProperties::IsSame(const IEffectProperties* other) const {
  return other && ObjEquals(list_.get(), other->GetEffectList()) &&
         ObjEquals(container_.get(), other->GetEffectContainer());
}

bool TEffectProperties::Equals(const TDudoZovObject* other) const {
  if (other == this) return true;
  const auto* o = dynamic_cast<const IEffectProperties*>(other);
  return o && IsSame(o);
}

int32_t TEffectProperties::GetHashCode() const {
  return HashCombineInts({HashMember(list_.get()), HashMember(container_.get())});
}

}  // namespace dzv
