#pragma once
// The picture fixtures of tests/data/images (written by make_images.py) with
// the size, resolution and format each was written with, and loading them
// through the installed graphics binding.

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

// Checks the loaded picture of every fixture against what it was written with.
template <typename Check>
void ForEachImageFixture(Check check) {
  for (const ExpectedImage& e : kImageFixtures) check(e, LoadImage(ImageFixture(e.file)));
}

}  // namespace dzvtest
