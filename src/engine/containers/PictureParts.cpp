/*
 * Maps picture types to OOXML content types and file extensions through one shared table, and
 * builds media part names and relationship targets from them. Every lookup is a linear scan with
 * exact, case-sensitive matching, in either direction. GetImageContentType is the checked path for
 * writing; FindImageContentType is the unchecked one.
 */
#include "engine/containers/PictureParts.h"

#include <memory>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {

struct TPicturePartKind {
  TXlsImgType Type;
  const char16_t* ContentType;
  const char16_t* Extension;
};

// Each type and each content type appears in only one row, so a lookup by either finds at most one
// match.
constexpr TPicturePartKind kPicturePartKinds[] = {
    {TXlsImgType::Emf, u"image/x-emf", u".emf"},  {TXlsImgType::Wmf, u"image/x-wmf", u".wmf"},
    {TXlsImgType::Jpeg, u"image/jpeg", u".jpeg"}, {TXlsImgType::Png, u"image/png", u".png"},
    {TXlsImgType::Bmp, u"image/bmp", u".bmp"},    {TXlsImgType::Pict, u"image/pict", u".pic"},
    {TXlsImgType::Tiff, u"image/tiff", u".tiff"}, {TXlsImgType::Gif, u"image/gif", u".gif"},
};

}  // namespace

plat::UString FindImageContentType(TXlsImgType type) {
  for (const TPicturePartKind& kind : kPicturePartKinds)
    if (kind.Type == type) return kind.ContentType;
  return {};
}

plat::UString GetImageContentType(TXlsImgType type) {
  plat::UString contentType = FindImageContentType(type);
  if (!contentType.empty()) return contentType;
  // Only Unknown falls through to the octet-stream content type with a trace; any other value
  // missing from the table raises message 4 first.
  if (type != TXlsImgType::Unknown) DzvRaiseXlsError(4);
  if (DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
        kPicturePartTrace, u"A picture of unknown type is written as application/octet-stream."));
  return kOctetStreamContentType;
}

TXlsImgType ImageTypeFromContentType(plat::UStringView contentType) {
  for (const TPicturePartKind& kind : kPicturePartKinds)
    if (contentType == kind.ContentType) return kind.Type;
  return TXlsImgType::Unknown;
}

plat::UString GetImageExtension(plat::UStringView contentType) {
  for (const TPicturePartKind& kind : kPicturePartKinds)
    if (contentType == kind.ContentType) return kind.Extension;
  if (contentType == kOctetStreamContentType) return u".bin";
  return {};
}

plat::UString GetImageFileName(plat::UStringView contentType, int32_t number) {
  // For "image/png" and 3 this gives "image3.png"; an unmatched content type gives "image3" with
  // no extension.
  return u"image" + plat::IntToStr(number) + GetImageExtension(contentType);
}

plat::UString GetImageTarget(plat::UStringView basePart, plat::UStringView fileName, plat::UStringView prefix) {
  return ResolveRelationshipTarget(basePart, plat::UString(prefix) + u"media/" + plat::UString(fileName));
}

}  // namespace dzv
