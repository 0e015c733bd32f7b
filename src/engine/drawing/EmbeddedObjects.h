#pragma once
// What the drawing model asks of the workbook about the objects of its
// active sheet: an object's description, its text set as plain, cell-rich or
// drawing text, deleting it, a picture's bytes and the object count. Object
// indexes and anchors are 1-based; an object path, when given, addresses the
// object instead of the index. The workbook object answers it.

#include <cstdint>
#include <memory>

#include "engine/core/XlsImgType.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class TDrawingRichString;
class TRichString;
class TShapeProperties;

class IEmbeddedObjects {
 public:
  virtual ~IEmbeddedObjects() = default;
  // The description of the object and its members, anchors 1-based.
  virtual std::shared_ptr<TShapeProperties> GetObjectProperties(int32_t index, bool geometry) = 0;
  virtual void SetObjectText(int32_t index, const plat::UString& path, const plat::UString& text) = 0;
  virtual void SetObjectRichText(int32_t index, const plat::UString& path, const TRichString& text) = 0;
  virtual void SetObjectDrawingText(int32_t index, const plat::UString& path, const TDrawingRichString& text) = 0;
  virtual void DeleteObject(int32_t index) = 0;
  // Picture index (or, byPath, the object at index or path) written as a
  // file of its type; imageType is left alone when nothing was written.
  virtual void GetImage(int32_t index, const plat::UString& path, bool byPath, plat::TStream& stream,
                        TXlsImgType& imageType) = 0;
  virtual int32_t GetObjectCount() = 0;
};

}  // namespace dzv
