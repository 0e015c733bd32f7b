/*
 * Builds engine pictures through Qt and installs that builder for the whole process.
 * CreateImageFromStream reads the rest of a stream and lets the picture header choose the path:
 * metafiles keep their bytes, and bitmaps are decoded by TQtImage and checked against the header's
 * size. CreateImage makes a blank bitmap within fixed size bounds. InstallQtGraphicsFactory starts
 * the factory, registers it, and then registers a PNG converter that loads pictures with
 * TUIImage::FromStream.
 */
#include "gridbridge/QtGraphicsFactory.h"

#include <QImage>

#include "engine/containers/Pictures.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawing/ImageHeader.h"
#include "engine/drawing/SystemImage.h"
#include "gridbridge/QtImage.h"
#include "platform/rtl/Stream.h"

namespace gridbridge {

std::unique_ptr<dzv::TUIImage> TQtGraphicsFactory::CreateImageFromStream(plat::TStream& stream) {
  // Only the bytes from the current position to the end are read, so a stream that is already
  // partly read gives just what remains.
  plat::TBytes bytes = stream.ReadBytes(stream.Size() - stream.Position());
  const dzv::TImageHeader header = dzv::ReadImageHeader(bytes);
  // Metafiles are not decoded here and keep their raw bytes.
  if (header.Kind == dzv::TUIImageKind::Metafile) return std::make_unique<dzv::TSystemImage>(std::move(bytes));
  auto image = TQtImage::Decode(bytes, header.Format, header.DpiX, header.DpiY, header.PixelFormat);
  // A decoded size that differs from the header's raises core error 47, the same error a failed
  // decode raises.
  if (image->GetWidth() != header.Width || image->GetHeight() != header.Height) dzv::DzvRaiseCoreError(47);
  return image;
}

std::unique_ptr<dzv::TUIImage> TQtGraphicsFactory::CreateImage(int32_t width, int32_t height,
                                                               double horizontalResolution,
                                                               double verticalResolution, dzv::TUIPixelFormat) {
  // Each side must be 1 to 32768 pixels. For example, 40000 x 10 raises error 48 with the width,
  // the height and "Argb32". The new image's raw format is Unknown, so saving it with FromFileName
  // writes PNG.
  constexpr int32_t kMaxSide = 1 << 15;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    dzv::DzvRaiseCoreError(48, {width, height, plat::UString(u"Argb32")});
  return std::make_unique<TQtImage>(plat::TBitmap(width, height), dzv::TXlsImgType::Unknown, horizontalResolution,
                                    verticalResolution);
}

std::unique_ptr<dzv::TUIImageAttributes> TQtGraphicsFactory::CreateImageAttributes() {
  return std::make_unique<TQtImageAttributes>();
}

void InstallQtGraphicsFactory() {
  auto factory = std::make_unique<TQtGraphicsFactory>();
  factory->Startup();
  dzv::SetGraphicsFactory(std::move(factory));
  dzv::SetImageToPngConverter([](const plat::TBytes& bytes, dzv::TXlsImgType target, dzv::TXlsImgType& typeWritten) {
    plat::TMemoryStream in;
    in.WriteBytes(bytes);
    // The stream is rewound after the write so that the picture is read from its first byte.
    // typeWritten reports the format that SaveToStream actually chose, which differs from target
    // when target is FromFileName.
    in.SetPosition(0);
    const auto image = dzv::TUIImage::FromStream(in);
    plat::TMemoryStream out;
    typeWritten = image->SaveToStream(out, target);
    return out.Bytes();
  });
}

}  // namespace gridbridge
