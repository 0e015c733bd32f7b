/*
 * Builds, copies, compares and hashes line styles. Every factory ends in CreateIntfWithXml and the
 * constructor, which keeps the extra XML only when there is some. GetExtraXml maps a missing list
 * to an empty one, so an absent list and an empty list compare equal. Clone shares the fill and
 * the XML, and CloneIntf gives the copy a cloned fill. Equals, CompareTo and GetHashCode walk the
 * optional values in declaration order, with helpers that pick the operation for each value type.
 */
#include "engine/drawing/LineStyle.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/Hashing.h"
#include "engine/drawing/FillStyle.h"
#include "engine/drawing/ValueOrder.h"

namespace dzv {
namespace {

template <class T>
int32_t CompareOptional(const Nullable<T>& a, const Nullable<T>& b) {
  // The comparison for present values is chosen at compile time: CompareDouble for the miter
  // limit, the arrow's CompareTo for line ends, and CompareEnum for the rest, the integer width
  // included.
  return CompareNullable(a, b, [](const T& x, const T& y) {
    if constexpr (std::is_same_v<T, double>) return CompareDouble(x, y);
    else if constexpr (std::is_same_v<T, TLineArrow>) return x.CompareTo(y);
    else return CompareEnum(x, y);
  });
}

template <class T>
int32_t HashOptional(const Nullable<T>& v) {
  // Absent values go through GetValueOrDefault, so an absent enum can hash like a present one;
  // that costs only a collision, never a wrong equality.
  return static_cast<int32_t>(v.GetValueOrDefault());
}

// A single empty list that lives for the whole program, so GetExtraXml can return a reference when
// a style keeps no XML.
const TExtraXml kNoXml;

}  // namespace

// ---- TLineArrow ----

int32_t TLineArrow::CompareTo(const TLineArrow& o) const {
  // Style decides first, then length breaks a tie, then width: Triangle/Large against
  // Stealth/Small takes the sign of CompareEnum(Triangle, Stealth), whatever the sizes.
  if (int32_t r = CompareEnum(Style, o.Style)) return r;
  if (int32_t r = CompareEnum(Length, o.Length)) return r;
  return CompareEnum(Width, o.Width);
}

int32_t TLineArrow::GetHashCode() const {
  return HashCombineInts(
      {static_cast<int32_t>(Style), static_cast<int32_t>(Length), static_cast<int32_t>(Width)});
}

// ---- TLineStyle ----

TLineStyle::TLineStyle(TFillStyleRef fill, Nullable<int32_t> width, Nullable<TPenAlignment> penAlignment,
                       Nullable<TLineCap> cap, Nullable<TCompoundLineType> compoundType,
                       Nullable<TLineDashing> dashing, Nullable<TLineJoin> join, Nullable<double> miterLimit,
                       Nullable<TLineArrow> headEnd, Nullable<TLineArrow> tailEnd, TExtraXml extraXml)
    : fill_(std::move(fill)),
      width_(width),
      penAlignment_(penAlignment),
      cap_(cap),
      compoundType_(compoundType),
      dashing_(dashing),
      join_(join),
      miterLimit_(miterLimit),
      headEnd_(headEnd),
      tailEnd_(tailEnd) {
  // An empty list leaves extraXml_ null, so nothing is allocated for the usual line with no kept
  // elements.
  if (!extraXml.empty()) extraXml_ = std::make_shared<const TExtraXml>(std::move(extraXml));
}

TLineStyleRef TLineStyle::CreateIntfFill(TFillStyleRef fill) { return CreateIntfWidth(std::move(fill), {}); }

TLineStyleRef TLineStyle::CreateIntfWidth(TFillStyleRef fill, Nullable<int32_t> width) {
  // Every value but the fill and width is absent, so it is left to what the line inherits.
  return CreateIntf(std::move(fill), width, {}, {}, {}, {}, {}, {}, {}, {});
}

TLineStyleRef TLineStyle::CreateIntfDashed(TFillStyleRef fill, int32_t width, Nullable<TLineDashing> dashing) {
  return CreateIntf(std::move(fill), width, {}, {}, {}, dashing, {}, {}, {}, {});
}

TLineStyleRef TLineStyle::CreateIntf(TFillStyleRef fill, Nullable<int32_t> width, Nullable<TPenAlignment> penAlignment,
                                     Nullable<TLineCap> cap, Nullable<TCompoundLineType> compoundType,
                                     Nullable<TLineDashing> dashing, Nullable<TLineJoin> join,
                                     Nullable<double> miterLimit, Nullable<TLineArrow> headEnd,
                                     Nullable<TLineArrow> tailEnd) {
  // Empty XML: a style built through these factories keeps no extra elements.
  return CreateIntfWithXml(std::move(fill), width, penAlignment, cap, compoundType, dashing, join, miterLimit,
                           headEnd, tailEnd, {});
}

TLineStyleRef TLineStyle::CreateIntfWithXml(TFillStyleRef fill, Nullable<int32_t> width,
                                            Nullable<TPenAlignment> penAlignment, Nullable<TLineCap> cap,
                                            Nullable<TCompoundLineType> compoundType, Nullable<TLineDashing> dashing,
                                            Nullable<TLineJoin> join, Nullable<double> miterLimit,
                                            Nullable<TLineArrow> headEnd, Nullable<TLineArrow> tailEnd,
                                            TExtraXml extraXml) {
  return std::make_shared<TLineStyle>(std::move(fill), width, penAlignment, cap, compoundType, dashing, join,
                                      miterLimit, headEnd, tailEnd, std::move(extraXml));
}

const TExtraXml& TLineStyle::GetExtraXml(const ILineStyle* line) {
  // Null, another ILineStyle implementation and a TLineStyle with no kept XML all give the empty
  // list.
  const auto* l = dynamic_cast<const TLineStyle*>(line);
  return l && l->extraXml_ ? *l->extraXml_ : kNoXml;
}

std::shared_ptr<TLineStyle> TLineStyle::Clone() const { return std::make_shared<TLineStyle>(*this); }

TLineStyleRef TLineStyle::CloneIntf() const {
  auto copy = Clone();
  // The kept XML stays shared; it is never changed after construction.
  if (copy->fill_) copy->fill_ = copy->fill_->CloneIntf();
  return copy;
}

TFillStyleRef TLineStyle::GetFillWithColor(const TDrawingColor& color) const {
  return fill_ ? fill_->ReplacePlaceholderColor(color) : nullptr;
}

bool TLineStyle::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TLineStyle*>(other);
  if (!o) return false;
  // The fill is compared through ObjEqualsIntf and the XML by contents. Every value GetHashCode
  // uses is compared here, so equal styles get equal hashes.
  return width_ == o->width_ && penAlignment_ == o->penAlignment_ && cap_ == o->cap_ &&
         compoundType_ == o->compoundType_ && dashing_ == o->dashing_ && join_ == o->join_ &&
         miterLimit_ == o->miterLimit_ && headEnd_ == o->headEnd_ && tailEnd_ == o->tailEnd_ &&
         ObjEqualsIntf(fill_, o->fill_) && GetExtraXml(this) == GetExtraXml(o);
}

int32_t TLineStyle::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TLineStyle*>(other);
  // The first field that differs decides, in declaration order.
  if (!o) return -1;
  if (int32_t r = CompareOptional(width_, o->width_)) return r;
  if (int32_t r = CompareOptional(penAlignment_, o->penAlignment_)) return r;
  if (int32_t r = CompareOptional(cap_, o->cap_)) return r;
  if (int32_t r = CompareOptional(compoundType_, o->compoundType_)) return r;
  if (int32_t r = CompareOptional(dashing_, o->dashing_)) return r;
  if (int32_t r = CompareOptional(join_, o->join_)) return r;
  if (int32_t r = CompareOptional(miterLimit_, o->miterLimit_)) return r;
  if (int32_t r = CompareOptional(headEnd_, o->headEnd_)) return r;
  if (int32_t r = CompareOptional(tailEnd_, o->tailEnd_)) return r;
  if (int32_t r = CompareFillContents(fill_, o->fill_)) return r;
  return CompareStringArrays(extraXml_.get(), o->extraXml_.get());
}

int32_t TLineStyle::GetHashCode() const {
  // Absent line ends and miter limit hash through GetValueOrDefault; the last entry is a constant
  // 0.
  return HashCombineInts({HashOptional(width_), HashOptional(penAlignment_), HashOptional(cap_),
                          HashOptional(compoundType_), HashOptional(dashing_), HashOptional(join_),
                          HashDouble(miterLimit_.GetValueOrDefault()), headEnd_.GetValueOrDefault().GetHashCode(),
                          tailEnd_.GetValueOrDefault().GetHashCode(), 0});
}

}  // namespace dzv
