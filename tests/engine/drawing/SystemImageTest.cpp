// Pictures through the engine's graphics binding: size, resolution and
// format from the headers of fixtures written by tests/data/images/
// make_images.py, damaged copies, and saving unchanged.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "engine/core/DzvMessages.h"
#include "engine/core/GraphicsFactory.h"
#include "engine/drawing/ImageFixtures.h"
#include "engine/drawing/ImageHeader.h"
#include "engine/drawing/SystemGraphicsFactory.h"
#include "engine/drawing/SystemImage.h"
#include "platform/rtl/Stream.h"

using namespace dzv;
using namespace dzvtest;

namespace {

class SystemImageTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallSystemGraphicsFactory(); }
};

}  // namespace

TEST_F(SystemImageTest, HeadersGiveSizeResolutionAndFormat) {
  CheckImageFixtures([](const TUIImage&) {});
}

TEST_F(SystemImageTest, SavesUnchangedInItsOwnFormatOnly) {
  const plat::TBytes gif = ImageFixture("picture.gif");
  auto image = LoadImage(gif);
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
  std::remove(path.c_str());
  // ".jpg" names PNG, which a GIF cannot become here.
  const std::string jpg = ::testing::TempDir() + "/saved_" + std::to_string(getpid()) + ".jpg";
  EXPECT_THROW(image->SaveToFile(plat::FromUtf8(jpg), TXlsImgType::FromFileName), EDudoZovException);
}

TEST_F(SystemImageTest, NoPictureIsAnInvalidImage) {
  for (const plat::TBytes& bytes : {plat::TBytes{}, plat::TBytes{'G', 'I', 'F'}, plat::TBytes{'h', 'e', 'l', 'l', 'o'}}) {
    try {
      LoadImage(bytes);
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
  for (const ExpectedImage& e : kImageFixtures) {
    const plat::TBytes original = ImageFixture(e.file);
    for (int i = 0; i < 100; ++i, ++copies) {
      const plat::TBytes copy = DamagedCopy(original, i, random);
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
