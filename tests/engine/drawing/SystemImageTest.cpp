// Pictures through the engine's graphics binding: size, resolution and
// format from the headers of fixtures written by tests/data/images/
// make_images.py, damaged copies, and saving unchanged.

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>
#include <string>

#include "engine/core/DzvMessages.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/drawing/ImageHeader.h"
#include "engine/drawing/SystemGraphicsFactory.h"
#include "engine/drawing/SystemImage.h"
#include "platform/rtl/Stream.h"

using namespace dzv;

namespace {

plat::TBytes Fixture(const std::string& name) {
  return plat::ReadFileBytes(std::string(DVX_TEST_DATA_DIR) + "/images/" + name);
}

struct Expected {
  const char* file;
  TXlsImgType format;
  int32_t width, height;
  double dpiX, dpiY;
};

// The values make_images.py wrote.
const Expected kFixtures[] = {
    {"phys.png", TXlsImgType::Png, 7, 5, 5906 * 0.0254, 11811 * 0.0254},
    {"plain.png", TXlsImgType::Png, 3, 2, 96, 96},
    {"picture.bmp", TXlsImgType::Bmp, 6, 4, 2835 * 0.0254, 3780 * 0.0254},
    {"picture.gif", TXlsImgType::Gif, 9, 6, 96, 96},
    {"inch.tif", TXlsImgType::Tiff, 4, 3, 300, 200},
    {"cm.tif", TXlsImgType::Tiff, 5, 2, 118 * 2.54, 40 * 2.54},
    {"jfif.jpg", TXlsImgType::Jpeg, 16, 8, 200, 100},
    {"jfif_cm.jpg", TXlsImgType::Jpeg, 8, 8, 254, 127},
    {"exif.jpg", TXlsImgType::Jpeg, 8, 24, 180, 240},
    {"frame.emf", TXlsImgType::Emf, 96, 48, 96, 96},
    {"placeable.wmf", TXlsImgType::Wmf, 96, 48, 96, 96},
};

class SystemImageTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallSystemGraphicsFactory(); }
  static std::unique_ptr<TUIImage> Load(const plat::TBytes& bytes) {
    plat::TMemoryStream stream;
    stream.WriteBytes(bytes);
    stream.SetPosition(0);
    return TUIImage::FromStream(stream);
  }
};

}  // namespace

TEST_F(SystemImageTest, HeadersGiveSizeResolutionAndFormat) {
  for (const Expected& e : kFixtures) {
    SCOPED_TRACE(e.file);
    auto image = Load(Fixture(e.file));
    EXPECT_EQ(image->GetRawFormat(), e.format);
    EXPECT_EQ(image->GetWidth(), e.width);
    EXPECT_EQ(image->GetHeight(), e.height);
    EXPECT_NEAR(image->GetHorizontalResolution(), e.dpiX, 1e-9);
    EXPECT_NEAR(image->GetVerticalResolution(), e.dpiY, 1e-9);
    const bool metafile = e.format == TXlsImgType::Emf || e.format == TXlsImgType::Wmf;
    EXPECT_EQ(image->GetImageType(), metafile ? TUIImageKind::Metafile : TUIImageKind::Bitmap);
  }
}

TEST_F(SystemImageTest, SavesUnchangedInItsOwnFormatOnly) {
  const plat::TBytes gif = Fixture("picture.gif");
  auto image = Load(gif);
  plat::TMemoryStream out;
  EXPECT_EQ(image->SaveToStream(out, TXlsImgType::Gif), TXlsImgType::Gif);
  EXPECT_EQ(out.Bytes(), gif);
  try {
    image->SaveToStream(out, TXlsImgType::Png);
    FAIL() << "no exception";
  } catch (const EDudoZovException& e) {
    EXPECT_EQ(e.Message(), u"\"TUIImage.SaveToStream as PNG\" is not available in the engine graphics binding.");
  }
  EXPECT_THROW(image->ToGrayscale(), EDudoZovException);
  EXPECT_THROW(image->Reencode(), EDudoZovException);

  const std::string path = ::testing::TempDir() + "/saved_" + std::to_string(getpid()) + ".gif";
  image->SaveToFile(plat::FromUtf8(path), TXlsImgType::FromFileName);
  EXPECT_EQ(plat::ReadFileBytes(path), gif);
  // ".jpg" names PNG, which a GIF cannot become here.
  EXPECT_THROW(image->SaveToFile(plat::FromUtf8(::testing::TempDir() + "/saved_" + std::to_string(getpid()) + ".jpg"), TXlsImgType::FromFileName),
               EDudoZovException);
}

TEST_F(SystemImageTest, NoPictureIsAnInvalidImage) {
  for (const plat::TBytes& bytes : {plat::TBytes{}, plat::TBytes{'G', 'I', 'F'}, plat::TBytes{'h', 'e', 'l', 'l', 'o'}}) {
    try {
      Load(bytes);
      FAIL() << "no exception";
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(e.ErrorCode, 47);
    }
  }
}

// Cut and bit-flipped copies of every fixture: each gives a picture or the
// engine's error, never another failure (and under AddressSanitizer never
// a read past the bytes).
TEST_F(SystemImageTest, DamagedCopiesEndInAnEngineError) {
  std::mt19937 random(29);
  int copies = 0, rejected = 0;
  for (const Expected& e : kFixtures) {
    const plat::TBytes original = Fixture(e.file);
    for (int i = 0; i < 100; ++i, ++copies) {
      plat::TBytes copy = original;
      if (i % 2 == 0) {
        copy.resize(random() % original.size());
      } else {
        for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
          copy[random() % copy.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      try {
        const TImageHeader h = ReadImageHeader(copy);
        EXPECT_GT(h.Width, 0);
        EXPECT_GT(h.Height, 0);
      } catch (const EDudoZovCoreException& error) {
        EXPECT_EQ(error.ErrorCode, 47);
        ++rejected;
      }
    }
  }
  EXPECT_GE(copies, 1000);
  EXPECT_GT(rejected, copies / 4);
}
