/*
 * Fetches a picture's bytes by having the workbook write it into a memory stream, discarding the
 * reported image type.
 */
#include "engine/drawing/DrawingWorkbook.h"

#include "platform/rtl/Stream.h"

namespace dzv {

plat::TBytes PictureOf(IDrawingWorkbook& workbook, int32_t index, const plat::UString& objectPath) {
  plat::TMemoryStream stream;
  TXlsImgType type = TXlsImgType::Unknown;
  workbook.GetImage(index, objectPath, stream, type);
  return std::move(stream.Bytes());
}

}  // namespace dzv
