// The one table of picture types, content types and extensions that media
// parts are named by, with the type that has no content type of its own.

#include "engine/containers/PictureParts.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/containers/ContainerTestTools.h"
#include "engine/core/DudoZovTrace.h"

namespace dzv {
namespace {
namespace picture_parts_test {

TEST(PictureParts, TypesContentTypesAndExtensions) {
  const struct {
    TXlsImgType Type;
    const char16_t* ContentType;
    const char16_t* Extension;
  } cases[] = {
      {TXlsImgType::Emf, u"image/x-emf", u".emf"},  {TXlsImgType::Wmf, u"image/x-wmf", u".wmf"},
      {TXlsImgType::Jpeg, u"image/jpeg", u".jpeg"}, {TXlsImgType::Png, u"image/png", u".png"},
      {TXlsImgType::Bmp, u"image/bmp", u".bmp"},    {TXlsImgType::Pict, u"image/pict", u".pic"},
      {TXlsImgType::Tiff, u"image/tiff", u".tiff"}, {TXlsImgType::Gif, u"image/gif", u".gif"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ContentType, GetImageContentType(c.Type));
    EXPECT_EQ(c.Type, ImageTypeFromContentType(c.ContentType));
    EXPECT_EQ(c.Extension, GetImageExtension(c.ContentType));
  }
  // Content types are matched exactly.
  EXPECT_EQ(u"", GetImageExtension(u"IMAGE/PNG"));
  EXPECT_EQ(TXlsImgType::Unknown, ImageTypeFromContentType(u"IMAGE/PNG"));
  EXPECT_EQ(u"image4.png", GetImageFileName(u"image/png", 4));
  EXPECT_EQ(u"image7", GetImageFileName(u"image/unknown", 7));
  EXPECT_EQ(u"/xl/media/image1.png", GetImageTarget(u"/xl/drawings/drawing1.xml", u"image1.png", u"../"));
  EXPECT_EQ(u"/xl/media/image2.jpeg", GetImageTarget(u"/xl/workbook.xml", u"image2.jpeg", u""));
}

// A picture of unknown type is written as bytes of no known type, traced;
// a type outside the enumeration is a damaged picture.
TEST(PictureParts, AnUnknownTypeIsWrittenAsOctetStream) {
  std::vector<int32_t> codes;
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { codes.push_back(info.ErrorType); });
  DudoZovTrace::SetEnabled(true);
  const plat::UString contentType = GetImageContentType(TXlsImgType::Unknown);
  DudoZovTrace::SetEnabled(false);
  DudoZovTrace::SetHandler(nullptr);
  EXPECT_EQ(u"application/octet-stream", contentType);
  EXPECT_EQ(u".bin", GetImageExtension(contentType));
  EXPECT_EQ(std::vector<int32_t>{kPicturePartTrace}, codes);
  EXPECT_EQ(4, testing::XlsMessageOf([] { GetImageContentType(static_cast<TXlsImgType>(9)); }));
  EXPECT_EQ(u"", FindImageContentType(TXlsImgType::Unknown));
}

}  // namespace picture_parts_test
}  // namespace
}  // namespace dzv
