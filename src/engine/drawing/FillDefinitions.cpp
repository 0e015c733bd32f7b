/*
 * Copies, orders, compares and hashes the gradient kinds and blip fill modes. Each CompareTo first
 * downcasts the other object with dynamic_cast and returns -1 when it is null or of another kind.
 * It then compares fields in a fixed order, and the first difference decides. Equals checks the
 * same fields and is false for null or another kind. GetHashCode folds hashes of the fields
 * through HashCombineInts.
 */
#include "engine/drawing/FillDefinitions.h"

#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"
#include "engine/drawing/ValueOrder.h"

namespace dzv {

// ---- TDrawingLinearGradient ----

std::unique_ptr<TDrawingGradientDef> TDrawingLinearGradient::CreateCopy() const {
  return std::make_unique<TDrawingLinearGradient>(scaled_, angle_);
}

int32_t TDrawingLinearGradient::CompareTo(const TDrawingGradientDef* other) const {
  const auto* o = dynamic_cast<const TDrawingLinearGradient*>(other);
  // A null argument or one of another kind yields -1, so this object sorts first.
  if (!o) return -1;
  // The angle decides first. scaled_ only breaks ties, through CompareByte.
  if (int32_t r = CompareDouble(angle_, o->angle_)) return r;
  return CompareByte(scaled_, o->scaled_);
}

bool TDrawingLinearGradient::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDrawingLinearGradient*>(other);
  // Equality compares the angle with plain == rather than through CompareDouble.
  return o && angle_ == o->angle_ && scaled_ == o->scaled_;
}

// The bool enters the hash as 0 or 1 beside the angle's hash.
int32_t TDrawingLinearGradient::GetHashCode() const { return HashCombineInts({HashDouble(angle_), scaled_ ? 1 : 0}); }

// ---- TDrawingPathGradient ----

std::unique_ptr<TDrawingGradientDef> TDrawingPathGradient::CreateCopy() const {
  return std::make_unique<TDrawingPathGradient>(fillToRect_, path_);
}

int32_t TDrawingPathGradient::CompareTo(const TDrawingGradientDef* other) const {
  const auto* o = dynamic_cast<const TDrawingPathGradient*>(other);
  if (!o) return -1;
  // The optional fill-to rectangle is compared first through CompareOptionalRect, then the path
  // kind as an enum.
  if (int32_t r = CompareOptionalRect(fillToRect_, o->fillToRect_)) return r;
  return CompareEnum(path_, o->path_);
}

bool TDrawingPathGradient::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TDrawingPathGradient*>(other);
  return o && fillToRect_ == o->fillToRect_ && path_ == o->path_;
}

int32_t TDrawingPathGradient::GetHashCode() const {
  // The path enum is hashed as its underlying integer.
  return HashCombineInts({HashOptionalRect(fillToRect_), static_cast<int32_t>(path_)});
}

// ---- TBlipFillStretch ----

int32_t TBlipFillStretch::CompareTo(const TBlipFillMode* other) const {
  const auto* o = dynamic_cast<const TBlipFillStretch*>(other);
  if (!o) return -1;
  // The fill rectangle is the only field, so it alone decides order, equality and hash.
  return fillRect_.CompareTo(o->fillRect_);
}

std::unique_ptr<TBlipFillMode> TBlipFillStretch::Clone() const { return std::make_unique<TBlipFillStretch>(fillRect_); }

bool TBlipFillStretch::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlipFillStretch*>(other);
  return o && fillRect_ == o->fillRect_;
}

int32_t TBlipFillStretch::GetHashCode() const { return HashCombineInts({fillRect_.GetHashCode()}); }

// ---- TBlipFillTile ----

int32_t TBlipFillTile::CompareTo(const TBlipFillMode* other) const {
  const auto* o = dynamic_cast<const TBlipFillTile*>(other);
  if (!o) return -1;
  // Comparison goes in this order: alignment, flip, the two offsets through their own CompareTo,
  // then the two scale doubles.
  if (int32_t r = CompareEnum(alignment_, o->alignment_)) return r;
  if (int32_t r = CompareEnum(flip_, o->flip_)) return r;
  if (int32_t r = tx_.CompareTo(o->tx_)) return r;
  if (int32_t r = ty_.CompareTo(o->ty_)) return r;
  if (int32_t r = CompareDouble(sx_, o->sx_)) return r;
  return CompareDouble(sy_, o->sy_);
}

std::unique_ptr<TBlipFillMode> TBlipFillTile::Clone() const {
  // Clone rebuilds from all six fields, the same set that Equals and GetHashCode read.
  return std::make_unique<TBlipFillTile>(alignment_, flip_, tx_, ty_, sx_, sy_);
}

bool TBlipFillTile::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlipFillTile*>(other);
  return o && alignment_ == o->alignment_ && flip_ == o->flip_ && tx_ == o->tx_ && ty_ == o->ty_ && sx_ == o->sx_ &&
         sy_ == o->sy_;
}

int32_t TBlipFillTile::GetHashCode() const {
  return HashCombineInts({static_cast<int32_t>(alignment_), static_cast<int32_t>(flip_), tx_.GetHashCode(),
                          ty_.GetHashCode(), HashDouble(sx_), HashDouble(sy_)});
}

}  // namespace dzv
