#pragma once
// The picture fixtures of tests/data/images (written by make_images.py) with
// the size, resolution and format each was written with, and loading them
// through the installed graphics binding.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/core/GraphicsFactory.h"
#include "platform/rtl/Stream.h"

namespace dzvtest {

inline plat::TBytes ImageFixture(const std::string& name) {
  return plat::ReadFileBytes(std::string(DVX_TEST_DATA_DIR) + "/images/" + name);
}

inline std::unique_ptr<dzv::TUIImage> LoadImage(const plat::TBytes& bytes) {
  plat::TMemoryStream stream;
  stream.WriteBytes(bytes);
  stream.SetPosition(0);
  return dzv::TUIImage::FromStream(stream);
}

struct ExpectedImage {
  const char* file;
  dzv::TXlsImgType format;
  int32_t width, height;
  double dpiX, dpiY;
};

inline constexpr ExpectedImage kImageFixtures[] = {
    {"phys.png", dzv::TXlsImgType::Png, 7, 5, 5906 * 0.0254, 11811 * 0.0254},
    {"plain.png", dzv::TXlsImgType::Png, 3, 2, 96, 96},
    {"picture.bmp", dzv::TXlsImgType::Bmp, 6, 4, 2835 * 0.0254, 3780 * 0.0254},
    {"picture.gif", dzv::TXlsImgType::Gif, 9, 6, 96, 96},
    {"inch.tif", dzv::TXlsImgType::Tiff, 4, 3, 300, 200},
    {"cm.tif", dzv::TXlsImgType::Tiff, 5, 2, 118 * 2.54, 40 * 2.54},
    {"jfif.jpg", dzv::TXlsImgType::Jpeg, 16, 8, 200, 100},
    {"jfif_cm.jpg", dzv::TXlsImgType::Jpeg, 8, 8, 254, 127},
    {"exif.jpg", dzv::TXlsImgType::Jpeg, 8, 24, 180, 240},
    {"frame.emf", dzv::TXlsImgType::Emf, 96, 48, 96, 96},
    {"placeable.wmf", dzv::TXlsImgType::Wmf, 96, 48, 96, 96},
};

// Loads every fixture through the installed binding, checks it against
// what it was written with, and hands it to more checks.
template <typename Check>
void CheckImageFixtures(Check more) {
  for (const ExpectedImage& e : kImageFixtures) {
    SCOPED_TRACE(e.file);
    const auto image = LoadImage(ImageFixture(e.file));
    EXPECT_EQ(image->GetRawFormat(), e.format);
    EXPECT_EQ(image->GetWidth(), e.width);
    EXPECT_EQ(image->GetHeight(), e.height);
    EXPECT_NEAR(image->GetHorizontalResolution(), e.dpiX, 1e-9);
    EXPECT_NEAR(image->GetVerticalResolution(), e.dpiY, 1e-9);
    const bool metafile = e.format == dzv::TXlsImgType::Emf || e.format == dzv::TXlsImgType::Wmf;
    EXPECT_EQ(image->GetImageType(), metafile ? dzv::TUIImageKind::Metafile : dzv::TUIImageKind::Bitmap);
    more(*image);
  }
}

// Copy i of original, damaged: even copies cut short, odd ones with one to
// four bits flipped.
inline plat::TBytes DamagedCopy(const plat::TBytes& original, int i, std::mt19937& random) {
  plat::TBytes copy = original;
  if (i % 2 == 0) {
    copy.resize(random() % original.size());
  } else {
    for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
      copy[random() % copy.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
  }
  return copy;
}

}  // namespace dzvtest
