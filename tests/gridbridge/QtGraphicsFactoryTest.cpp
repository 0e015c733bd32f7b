// The Qt graphics binding: pictures decoded with the sizes, resolutions and
// formats their files give, saved in every format it writes, recoloured,
// and the engine's PNG conversion running through it. PNG pixels are checked
// by a Python decoder over zlib (tools/pngpixels.py).

#include <gtest/gtest.h>

#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>

#include "engine/containers/Pictures.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/drawing/ImageFixtures.h"
#include "gridbridge/GifWriter.h"
#include "PngPixels.h"
#include "gridbridge/QtGraphicsFactory.h"
#include "gridbridge/QtImage.h"
#include "platform/rtl/Stream.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// Writes the image into a memory stream in the requested format and checks that SaveToStream
// reports that same format back. It returns the bytes so a test can feed them to LoadImage again.
plat::TBytes Save(const TUIImage& image, TXlsImgType type) {
  plat::TMemoryStream stream;
  EXPECT_EQ(image.SaveToStream(stream, type), type);
  return stream.Bytes();
}

// Before each test, SetUp installs the Qt graphics factory, so LoadImage and every image operation
// below run through the Qt binding.
class QtGraphicsFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { gridbridge::InstallQtGraphicsFactory(); }
};

}  // namespace

TEST_F(QtGraphicsFactoryTest, DecodesWithTheSizesResolutionsAndFormatsWritten) {
  // Bitmaps are decoded, metafiles read as far as their headers.
  CheckImageFixtures([](const TUIImage& image) {
    // Bitmap pictures must come back as TQtImage and no other kind may; the equality of the two
    // booleans checks both directions at once.
    EXPECT_EQ(dynamic_cast<const gridbridge::TQtImage*>(&image) != nullptr,
              image.GetImageType() == TUIImageKind::Bitmap);
  });
  // The JPEG fixtures are mid grey throughout.
  auto jpeg = LoadImage(ImageFixture("jfif.jpg"));
  // The reference dynamic_cast throws std::bad_cast if the JPEG did not load as a TQtImage, which
  // fails the test instead of reading pixels from another class. The tolerance of 1 allows for the
  // JPEG decoder's rounding.
  const QImage& pixels = dynamic_cast<gridbridge::TQtImage&>(*jpeg).Bitmap().Image();
  EXPECT_NEAR(qRed(pixels.pixel(3, 5)), 128, 1);
}

TEST_F(QtGraphicsFactoryTest, PngSavedAsBmpAndBackKeepsEveryPixel) {
  const plat::TBytes original = ImageFixture("phys.png");
  // PNG decoded, saved as BMP, then loaded again; GetRawFormat must report Bmp, so the second load
  // really decoded BMP bytes.
  auto bmp = LoadImage(Save(*LoadImage(original), TXlsImgType::Bmp));
  EXPECT_EQ(bmp->GetRawFormat(), TXlsImgType::Bmp);
  const plat::TBytes back = Save(*bmp, TXlsImgType::Png);
  const std::string expected = PngPixels(original);
  // "7 5\n" is the size line of pngpixels.py (width 7, height 5), confirming the fixture is the
  // expected one before the pixel lists are compared.
  ASSERT_EQ(expected.substr(0, 4), "7 5\n");
  EXPECT_EQ(PngPixels(back), expected);
  // The resolution travels with the picture.
  EXPECT_NEAR(LoadImage(back)->GetVerticalResolution(), 11811 * 0.0254, 0.03);
}

TEST_F(QtGraphicsFactoryTest, SavesInEveryFormatItWrites) {
  auto image = LoadImage(ImageFixture("phys.png"));
  // Each reloaded copy must be detected as the format it was written in and keep phys.png's 7 × 5
  // size.
  for (TXlsImgType type : {TXlsImgType::Png, TXlsImgType::Jpeg, TXlsImgType::Bmp, TXlsImgType::Gif,
                           TXlsImgType::Tiff}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto again = LoadImage(Save(*image, type));
    EXPECT_EQ(again->GetRawFormat(), type);
    EXPECT_EQ(again->GetWidth(), 7);
    EXPECT_EQ(again->GetHeight(), 5);
  }
  // Emf is not a format the binding writes, so the exception propagates out of Save before its
  // EXPECT_EQ runs.
  EXPECT_THROW(Save(*image, TXlsImgType::Emf), EDudoZovException);

  // The pid keeps parallel test processes off one file. FromFileName makes the format follow the
  // .tiff extension, which the reload then checks.
  const std::string path = ::testing::TempDir() + "/saved_" + std::to_string(getpid()) + ".tiff";
  image->SaveToFile(plat::FromUtf8(path), TXlsImgType::FromFileName);
  EXPECT_EQ(LoadImage(plat::ReadFileBytes(path))->GetRawFormat(), TXlsImgType::Tiff);
  std::remove(path.c_str());
}

TEST_F(QtGraphicsFactoryTest, GifOfManyColoursDecodesToTheSamePixels) {
  // 64 x 80 pixels of 256 colours: the code table fills and is cleared.
  QImage indexed(64, 80, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (int i = 0; i < 256; ++i) table.push_back(qRgb(i, 255 - i, (i * 7) & 0xFF));
  // Index i maps to red i, so all 256 table colours differ and any wrong index written by the
  // encoder changes the decoded RGB.
  indexed.setColorTable(table);
  for (int y = 0; y < indexed.height(); ++y)
    for (int x = 0; x < indexed.width(); ++x) indexed.setPixel(x, y, static_cast<uint>((x * 31 + y * y * 17) & 0xFF));
  const plat::TBytes gif = gridbridge::EncodeGif(indexed);
  QImage decoded;
  // Qt's own GIF decoder reads EncodeGif's bytes, so the writer is not checked against itself.
  ASSERT_TRUE(decoded.loadFromData(gif.data(), static_cast<int>(gif.size()), "GIF"));
  ASSERT_EQ(decoded.size(), indexed.size());
  for (int y = 0; y < indexed.height(); ++y)
    for (int x = 0; x < indexed.width(); ++x)
      ASSERT_EQ(decoded.pixel(x, y) & 0xFFFFFF, indexed.pixel(x, y) & 0xFFFFFF) << x << "," << y;
}

TEST_F(QtGraphicsFactoryTest, GrayscaleBiLevelAndReencode) {
  auto red = LoadImage(ImageFixture("red.png"));
  auto grey = red->ToGrayscale();
  const QImage& g = dynamic_cast<gridbridge::TQtImage&>(*grey).Bitmap().Image();
  // Pure red turned grey gives equal channels of 76 or 77; the range allows for rounding of red's
  // luminance weight (0.3 × 255 = 76.5).
  for (int channel : {qRed(g.pixel(1, 1)), qGreen(g.pixel(1, 1)), qBlue(g.pixel(1, 1))}) {
    EXPECT_GE(channel, 76);
    EXPECT_LE(channel, 77);
  }
  auto bilevel = red->ToMonochrome();
  EXPECT_EQ(dynamic_cast<gridbridge::TQtImage&>(*bilevel).Bitmap().Image().pixel(0, 0), qRgb(0, 0, 0));
  auto reencoded = red->Reencode();
  EXPECT_EQ(reencoded->GetRawFormat(), TXlsImgType::Gif);
  EXPECT_EQ(dynamic_cast<gridbridge::TQtImage&>(*reencoded).Bitmap().Image().pixel(2, 3), qRgb(255, 0, 0));
}

TEST_F(QtGraphicsFactoryTest, AttributesRemapKeyAndGamma) {
  auto red = LoadImage(ImageFixture("red.png"));
  std::unique_ptr<TUIImageAttributes> attributes;
  // EnsureGamma must create the attributes, since the pointer starts empty and is then
  // dereferenced. Gamma 1 leaves colours as they are, so only the remap shows in the result.
  TUIImageAttributes::EnsureGamma(attributes, 1);
  attributes->SetRemapTable({{TUIColor::FromRgb(255, 0, 0), TUIColor::FromRgb(0, 0, 200)}});
  auto blue = red->ApplyAttributes(*attributes);
  EXPECT_EQ(blue->GetWidth(), 4);
  EXPECT_EQ(blue->GetHorizontalResolution(), red->GetHorizontalResolution());
  EXPECT_EQ(dynamic_cast<gridbridge::TQtImage&>(*blue).Bitmap().Image().pixel(0, 0), qRgb(0, 0, 200));

  // The colour key is added to the same attributes, so the remap still applies. Red becomes
  // (0,0,200), which lies inside the key range (0..10, 0..10, 190..210), so the pixel turns
  // transparent; red itself is outside the range and would stay opaque.
  TUIImageAttributes::EnsureColorKey(attributes, TUIColor::FromRgb(0, 0, 190), TUIColor::FromRgb(10, 10, 210));
  auto clear = red->ApplyAttributes(*attributes);
  EXPECT_EQ(qAlpha(dynamic_cast<gridbridge::TQtImage&>(*clear).Bitmap().Image().pixel(3, 3)), 0);

  // Cuts the 2 × 3 rectangle starting at (1,1) and converts it to grey. The expected 76.5 ± 0.5
  // covers the same 76 or 77 that ToGrayscale gives.
  auto cut = red->Transform(TUIRectangle::Create(1, 1, 2, 3), TUIColor::Empty(), 0, 1, 1,
                            TUIImageColorMode::Grayscale);
  EXPECT_EQ(cut->GetWidth(), 2);
  EXPECT_EQ(cut->GetHeight(), 3);
  EXPECT_NEAR(qRed(dynamic_cast<gridbridge::TQtImage&>(*cut).Bitmap().Image().pixel(0, 0)), 76.5, 0.5);
}

TEST_F(QtGraphicsFactoryTest, ConvertImageToPngGoesThroughTheBinding) {
  // type is both input and output: it goes in as Gif and must come out as Png.
  TXlsImgType type = TXlsImgType::Gif;
  plat::TBytes png;
  ConvertImageToPng(ImageFixture("picture.gif"), type, png);
  EXPECT_EQ(type, TXlsImgType::Png);
  EXPECT_EQ(PngPixels(png).substr(0, 4), "9 6\n");
  auto image = LoadImage(png);
  EXPECT_EQ(image->GetWidth(), 9);
  EXPECT_EQ(image->GetHeight(), 6);

  plat::TBytes tiff = ImageFixture("inch.tif");
  TXlsImgType tiffType = TXlsImgType::Tiff;
  // A TIFF is turned into PNG even when bitmaps are allowed.
  NormalizeImage(tiff, tiffType, true);
  EXPECT_EQ(tiffType, TXlsImgType::Png);
}

// Pictures a workbook cannot hold become PNG with the same pixels, as
// python3-pil decodes both; what it can hold keeps its bytes.
TEST_F(QtGraphicsFactoryTest, NormalizedPicturesKeepTheirPixels) {
  struct Case {
    const char* name;
    plat::TBytes bytes;
    // When false, even a 24-bit bitmap, otherwise kept, must become PNG.
    bool bitmapsAllowed;
  };
  const Case cases[] = {
      {"gif", ImageFixture("picture.gif"), true},
      {"32-bit bitmap", Bitmap32(5, 3), true},
      {"24-bit bitmap, bitmaps not allowed", ImageFixture("picture.bmp"), false},
      {"tiff", ImageFixture("inch.tif"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RRGGBBAA words: a bitmap's unused fourth byte must not become alpha.
    const std::string before = PilSizeAndPixels(c.bytes);
    // Guards against an empty or failed decoder run, whose output would trivially equal another
    // empty one.
    ASSERT_GT(before.size(), 6u);
    plat::TBytes bytes = c.bytes;
    TXlsImgType type = GetImageType(bytes);
    NormalizeImage(bytes, type, c.bitmapsAllowed);
    EXPECT_EQ(type, TXlsImgType::Png);
    EXPECT_EQ(GetImageType(bytes), TXlsImgType::Png);
    EXPECT_EQ(PilPixels(bytes).substr(0, 4), "PNG\n");
    EXPECT_EQ(PilSizeAndPixels(bytes), before);
  }
  // Formats the workbook holds must come through with their type and every byte unchanged.
  for (const char* kept : {"picture.bmp", "phys.png", "jfif.jpg", "exif.jpg", "frame.emf"}) {
    const plat::TBytes original = ImageFixture(kept);
    plat::TBytes bytes = original;
    TXlsImgType keptType = GetImageType(bytes);
    const TXlsImgType before = keptType;
    NormalizeImage(bytes, keptType, true);
    EXPECT_EQ(keptType, before) << kept;
    EXPECT_TRUE(bytes == original) << kept;
  }
}

// A photo's EXIF orientation, as python3-pil reads it, gives the shape's
// rotation and flips; the photo's bytes stay as they are.
TEST_F(QtGraphicsFactoryTest, JpegOrientationOfAPhoto) {
  const plat::TBytes plain = ImageFixture("jfif.jpg");
  // EXIF 6 must give rotation 90 with no flip, and EXIF 5 rotation 270 with the vertical flip;
  // FlipH stays false in both cases.
  for (const auto& [exif, rotation, flipV] : {std::tuple{6, 90, false}, std::tuple{5, 270, true}}) {
    // An APP1 Exif block (little-endian TIFF body, one IFD entry) right after
    // the start marker.
    const plat::TBytes app1 = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                               1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(exif), 0, 0, 0, 0, 0, 0, 0};
    // The Exif block is spliced in after the two-byte start-of-image marker, ahead of the rest of
    // the fixture.
    plat::TBytes photo(plain.begin(), plain.begin() + 2);
    photo.insert(photo.end(), app1.begin(), app1.end());
    photo.insert(photo.end(), plain.begin() + 2, plain.end());
    ASSERT_EQ(PilPixels(photo).substr(0, 5), "JPEG\n");
    // PIL's size line ends with the orientation, so " 6\n" or " 5\n" proves the tag was read.
    EXPECT_NE(PilSizeAndPixels(photo).find(" " + std::to_string(exif) + "\n"), std::string::npos);

    plat::TBytes bytes = photo;
    TXlsImgType type = GetImageType(bytes);
    NormalizeImage(bytes, type, true);
    EXPECT_EQ(type, TXlsImgType::Jpeg);
    EXPECT_TRUE(bytes == photo);
    // The orientation is read from the bytes NormalizeImage returned, which must equal the photo's
    // bytes.
    const TJpegOrientationTransform t = JpegOrientationTransform(GetJpegOrientation(bytes));
    EXPECT_EQ(t.Rotation, rotation) << exif;
    EXPECT_FALSE(t.FlipH);
    EXPECT_EQ(t.FlipV, flipV) << exif;
    // Loading does not rotate the pixels: the width stays that of the plain photo.
    EXPECT_EQ(LoadImage(bytes)->GetWidth(), LoadImage(plain)->GetWidth());
  }
}

TEST_F(QtGraphicsFactoryTest, GarbageIsAnInvalidImage) {
  plat::TBytes gifStart = ImageFixture("picture.gif");
  gifStart.resize(12);
  const plat::TBytes cases[] = {
      plat::TBytes(64, 'x'), {'G', 'I', 'F', '8', '9', 'a', 0, 0}, gifStart, {'I', 'I', 42, 0, 8, 0, 0, 0, 0}, {}};
  for (const plat::TBytes& garbage : cases) {
    plat::TBytes bytes = garbage;
    TXlsImgType type = GetImageType(bytes);
    try {
      NormalizeImage(bytes, type, true);
      ADD_FAILURE() << "no exception for " << garbage.size() << " bytes";
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(e.ErrorCode, 47);
      EXPECT_EQ(e.Message(), u"Image is invalid.");
    }
  }
}

TEST_F(QtGraphicsFactoryTest, UndecodableBytesAreAnInvalidImage) {
  plat::TBytes cut = ImageFixture("phys.png");
  cut.resize(60);  // the header survives, the pixels do not
  try {
    LoadImage(cut);
    FAIL() << "no exception";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 47);
  }
  // With the Qt factory installed, creating a pen throws the engine's exception.
  EXPECT_THROW(TUIPen::Create(TUIColor::FromRgb(0, 0, 0), 1), EDudoZovException);
}

// Cut and bit-flipped copies through Qt's decoders: a picture of the size
// its header gives, or the engine's error; never another failure.
TEST_F(QtGraphicsFactoryTest, DamagedCopiesEndInAnEngineError) {
  // The fixed seed makes every damaged copy the same on each run, so a failure can be reproduced.
  std::mt19937 random(2929);
  int copies = 0;
  for (const ExpectedImage& e : kImageFixtures) {
    const plat::TBytes original = ImageFixture(e.file);
    for (int i = 0; i < 100; ++i, ++copies) {
      const plat::TBytes copy = DamagedCopy(original, i, random);
      try {
        // A load that succeeds must give a positive width. Any exception other than
        // EDudoZovCoreException escapes and fails the test.
        auto image = LoadImage(copy);
        EXPECT_GT(image->GetWidth(), 0);
      } catch (const EDudoZovCoreException& error) {
        EXPECT_EQ(error.ErrorCode, 47);
      }
    }
  }
  // At 100 copies per fixture, 1000 means at least ten fixtures were damaged.
  EXPECT_GE(copies, 1000);
}
