#pragma once
// The picture of a picture fill: its bytes (or an index into the workbook's
// picture store), content type, file name, compression state and transforms.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/DudoZovTypes.h"
#include "engine/drawing/BlipTransform.h"
#include "platform/rtl/UString.h"

namespace dzv {

// DrawingML "cstate": none (no attribute), "email", "screen", "print", "hqprint".
enum class TBlipCompression : int32_t { None = 0, Email = 1, Screen = 2, Print = 3, HqPrint = 4 };

class IBlip;
using TBlipRef = std::shared_ptr<const IBlip>;

class IBlip : public TRefCountObject {
 public:
  // Every field copied, the transforms deep-copied, the same PictureIndex.
  virtual TBlipRef Clone() const = 0;
  virtual int32_t CompareTo(const TDudoZovObject* other) const = 0;
  virtual TBlipCompression GetCompression() const = 0;
  virtual const plat::TBytes& GetData() const = 0;
  // The blip keeps the list; none when it has none.
  virtual const TBlipTransformList* GetTransforms() const = 0;
  virtual const plat::UString& GetFileName() const = 0;
  virtual const plat::UString& GetContentType() const = 0;
  // -1 when the blip carries its own bytes.
  virtual int32_t GetPictureIndex() const = 0;
};

class TBlip final : public IBlip {
 public:
  // Copies data and deep-copies transforms: the caller keeps its own.
  TBlip(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
        plat::UString contentType, const TBlipTransformList* transforms, int32_t pictureIndex);

  static TBlipRef CreateIntf2(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
                              plat::UString contentType);
  static TBlipRef CreateIntf(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
                             plat::UString contentType, const TBlipTransformList* transforms);
  static TBlipRef CreateIntf3(TBlipCompression compression, std::span<const uint8_t> data, plat::UString fileName,
                              plat::UString contentType, const TBlipTransformList* transforms, int32_t pictureIndex);

  TBlipRef Clone() const override;
  // PictureIndex takes no part in order, equality or hash.
  int32_t CompareTo(const TDudoZovObject* other) const override;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

  TBlipCompression GetCompression() const override { return compression_; }
  const plat::TBytes& GetData() const override { return data_; }
  const TBlipTransformList* GetTransforms() const override { return transforms_.get(); }
  const plat::UString& GetFileName() const override { return fileName_; }
  const plat::UString& GetContentType() const override { return contentType_; }
  int32_t GetPictureIndex() const override { return pictureIndex_; }

 private:
  TBlipCompression compression_;
  plat::TBytes data_;
  plat::UString fileName_;
  plat::UString contentType_;
  std::unique_ptr<TBlipTransformList> transforms_;
  int32_t pictureIndex_;
};

}  // namespace dzv
