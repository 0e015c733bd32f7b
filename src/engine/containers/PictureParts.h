#pragma once
// Pictures as parts of an OOXML package: one table of picture types,
// content types and file extensions that the sheet writer's media parts,
// the drawing part writer and the drawing records share, and the names and
// relationship targets of media parts.

#include <cstdint>

#include "engine/core/XlsImgType.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Media parts are this followed by a number and the extension.
inline constexpr char16_t kMediaPartPrefix[] = u"/xl/media/image";
// The content type of picture bytes of no known type.
inline constexpr char16_t kOctetStreamContentType[] = u"application/octet-stream";
// Trace code of pictures written with a stand-in content type.
inline constexpr int32_t kPicturePartTrace = 0x0701;

// The content type of a picture type (0 EMF .. 7 GIF). Unknown (8) is
// written as "application/octet-stream" and traced; any other value raises
// xls message 4.
plat::UString GetImageContentType(TXlsImgType type);
// The same without raising or tracing: empty for types outside 0 .. 7.
plat::UString FindImageContentType(TXlsImgType type);
// The picture type of a content type (exact, case-sensitive); Unknown for
// any other text.
TXlsImgType ImageTypeFromContentType(plat::UStringView contentType);
// ".bmp", ".gif", ".jpeg", ".pic", ".png", ".tiff", ".emf", ".wmf", and
// ".bin" for "application/octet-stream"; empty for any other content type
// (matched exactly, so "IMAGE/PNG" has none).
plat::UString GetImageExtension(plat::UStringView contentType);
// "image" + number + the extension of the content type.
plat::UString GetImageFileName(plat::UStringView contentType, int32_t number);
// prefix + "media/" + fileName resolved against basePart ("../" from
// "/xl/drawings/drawing1.xml" gives "/xl/media/" + fileName).
plat::UString GetImageTarget(plat::UStringView basePart, plat::UStringView fileName, plat::UStringView prefix);

}  // namespace dzv
