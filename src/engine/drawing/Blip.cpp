/*
 * Holds a picture's bytes with its compression state, file name, content type, optional transform
 * list and picture index. Every factory goes through CreateIntf3, which builds a shared TBlip with
 * the constructor. The constructor copies the bytes into the blip's own buffer and clones any
 * transform list, so a blip shares no mutable state with its caller or with its clones. Ordering,
 * equality and hashing read compression, bytes, file name, content type and transforms, in that
 * order.
 */
#include "engine/drawing/Blip.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMath.h"
#include "engine/core/Hashing.h"

namespace dzv {
// A null transforms pointer leaves the blip without a list, and GetTransforms then returns null.
TBlip::TBlip(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
             plat::UString contentType, const TBlipTransformList* transforms, int32_t pictureIndex)
    : compression_(compression),
      data_(data.begin(), data.end()),
      fileName_(std::move(fileName)),
      contentType_(std::move(contentType)),
      transforms_(transforms ? transforms->Clone() : nullptr),
      pictureIndex_(pictureIndex) {}

// Both short factories pass picture index -1, so the blip is taken to carry its own bytes.
TBlipRef TBlip::CreateIntf2(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
                            plat::UString contentType) {
  return CreateIntf3(compression, data, std::move(fileName), std::move(contentType), nullptr, -1);
}

TBlipRef TBlip::CreateIntf(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
                           plat::UString contentType, const TBlipTransformList* transforms) {
  return CreateIntf3(compression, data, std::move(fileName), std::move(contentType), transforms, -1);
}

TBlipRef TBlip::CreateIntf3(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
                            plat::UString contentType, const TBlipTransformList* transforms, int32_t pictureIndex) {
  return std::make_shared<TBlip>(compression, data, std::move(fileName), std::move(contentType), transforms,
                                 pictureIndex);
}

TBlipRef TBlip::Clone() const {
  // Passing transforms_.get() makes the constructor clone the list again, so the clone owns
  // separate transforms.
  return CreateIntf3(compression_, data_, fileName_, contentType_, transforms_.get(), pictureIndex_);
}

int32_t TBlip::CompareTo(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlip*>(other);
  // Any other object that is not a TBlip, null included, orders after this blip.
  if (!o) return -1;
  if (int32_t r = CompareInt(static_cast<int32_t>(compression_), static_cast<int32_t>(o->compression_))) return r;
  if (int32_t r = CompareByteArrays(&data_, &o->data_)) return r;
  if (int32_t r = plat::CompareStr(fileName_, o->fileName_)) return r;
  if (int32_t r = plat::CompareStr(contentType_, o->contentType_)) return r;
  return TBlipTransformList::Compare(transforms_.get(), o->transforms_.get());
}

bool TBlip::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TBlip*>(other);
  return o && compression_ == o->compression_ && data_ == o->data_ && fileName_ == o->fileName_ &&
         contentType_ == o->contentType_ && ObjEquals(transforms_.get(), o->transforms_.get());
}

int32_t TBlip::GetHashCode() const {
  return HashCombineInts({static_cast<int32_t>(compression_), HashBytes(data_), HashString(fileName_),
                          HashString(contentType_), transforms_ ? transforms_->GetHashCode() : 0});
}

}  // namespace dzv
