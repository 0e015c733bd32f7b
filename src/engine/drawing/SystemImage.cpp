/*
 * Keeps a picture as its undecoded bytes plus the header read from them. Size, resolution and
 * format come from the header. Saving writes the bytes back unchanged, but only when the requested
 * format is the picture's own. Every pixel operation raises through RaiseNotInBinding under the
 * engine binding's name.
 */
#include "engine/drawing/SystemImage.h"

#include "engine/drawing/SystemGraphicsFactory.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {

constexpr std::string_view kBinding = "engine";

}  // namespace

const char* ImageTypeName(TXlsImgType type) {
  static constexpr const char* kNames[] = {"EMF", "WMF", "JPEG", "PNG", "BMP", "PICT", "TIFF", "GIF"};
  const auto i = static_cast<int32_t>(type);
  // Indexes the names by the enum's value; a value outside 0 to 7 gives "unknown".
  return i >= 0 && i < 8 ? kNames[i] : "unknown";
}

// bytes_ is declared before header_, so it is already filled when ReadImageHeader reads it.
TSystemImage::TSystemImage(plat::TBytes bytes) : bytes_(std::move(bytes)), header_(ReadImageHeader(bytes_)) {}

std::unique_ptr<TUIImage> TSystemImage::Transform(const TUIRectangle&, TUIColor, double, double, double,
                                                  TUIImageColorMode) const {
  RaiseNotInBinding("TUIImage.Transform", kBinding);
}
std::unique_ptr<TUIImage> TSystemImage::ApplyAttributes(const TUIImageAttributes&) const {
  RaiseNotInBinding("TUIImage.ApplyAttributes", kBinding);
}
std::unique_ptr<TUIImage> TSystemImage::ToBiLevel() const { RaiseNotInBinding("TUIImage.ToBiLevel", kBinding); }
std::unique_ptr<TUIImage> TSystemImage::ToGrayscale() const { RaiseNotInBinding("TUIImage.ToGrayscale", kBinding); }
std::unique_ptr<TUIImage> TSystemImage::Reencode() const { RaiseNotInBinding("TUIImage.Reencode", kBinding); }
void TSystemImage::Draw(TUICanvas&, const TUIRectangle&) const { RaiseNotInBinding("TUIImage.Draw", kBinding); }
std::unique_ptr<TUIImage> TSystemImage::RenderToBitmap(int32_t, int32_t) const {
  RaiseNotInBinding("TUIImage.RenderToBitmap", kBinding);
}
std::unique_ptr<TUIMultiPageSaver> TSystemImage::CreateMultiPageSaver(plat::TStream&, int32_t) const {
  RaiseNotInBinding("TUIImage.CreateMultiPageSaver", kBinding);
}

TXlsImgType TSystemImage::SaveToStream(plat::TStream& stream, TXlsImgType type) const {
  if (type != header_.Format && type != TXlsImgType::FromFileName)
    RaiseNotInBinding(std::string("TUIImage.SaveToStream as ") + ImageTypeName(type), kBinding);
  stream.WriteBytes(bytes_);
  // A FromFileName request is answered with the picture's real format.
  return header_.Format;
}

void TSystemImage::SaveToFile(const plat::UString& fileName, TXlsImgType type) const {
  // The extension decides the format first, and that format must then equal the picture's own.
  if (type == TXlsImgType::FromFileName) type = ImageTypeFromExtension(fileName);
  if (type != header_.Format)
    RaiseNotInBinding(std::string("TUIImage.SaveToFile as ") + ImageTypeName(type), kBinding);
  // Written through WriteFileAtomically under the UTF-8 form of the path.
  plat::WriteFileAtomically(std::filesystem::path(plat::ToUtf8(fileName)), bytes_);
}

}  // namespace dzv
