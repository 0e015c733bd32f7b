// A sheet background given as PNG, written through the Qt binding: the
// BITMAP body holds a 24-bit bitmap with a 12-byte core header whose pixels
// are the PNG's, as an independent PNG decoder (tools/pngpixels.py) reads
// them; read back, the picture is a PNG of the same pixels.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/biff8/BgPicRecord.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/drawing/ImageFixtures.h"
#include "PngPixels.h"
#include "gridbridge/QtGraphicsFactory.h"
#include "platform/rtl/Stream.h"

using namespace dzv;
using dzvtest::PngPixels;

namespace {

uint32_t U16(const plat::TBytes& b, size_t at) { return b.at(at) | (b.at(at + 1) << 8); }

// The pixels of a BITMAP body with a core header and 24 bits per pixel, in
// the decoder's form: "W H", then RRGGBBAA words row by row from the top.
std::string BodyPixels(const plat::TBytes& body) {
  const uint32_t width = U16(body, 12), height = U16(body, 14);
  const size_t row = (width * 3 + 3) & ~size_t{3};
  std::string out = std::to_string(width) + " " + std::to_string(height) + "\n";
  char word[16];
  for (uint32_t y = 0; y < height; ++y) {
    const size_t at = 8 + 12 + (height - 1 - y) * row;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t p = at + x * 3;
      std::snprintf(word, sizeof word, "%02x%02x%02xff", body.at(p + 2), body.at(p + 1), body.at(p));
      out += (x ? " " : "") + std::string(word);
    }
    out += "\n";
  }
  return out;
}

TEST(BgPicBinding, PngBackgroundBecomesA24BitCoreBitmap) {
  gridbridge::InstallQtGraphicsFactory();
  const plat::TBytes png = dzvtest::ImageFixture("phys.png");  // 7 x 5: rows padded
  auto record = TBgPicRecord::Create(TXlsImgType::Png, png);
  const plat::TBytes& body = record->GetBiff8Data();
  ASSERT_GT(body.size(), 20u);
  EXPECT_EQ(9u, U16(body, 0));
  EXPECT_EQ(1u, U16(body, 2));
  EXPECT_EQ(body.size() - 8, U16(body, 4) | (U16(body, 6) << 16));
  EXPECT_EQ(12u, U16(body, 8));
  EXPECT_EQ(1u, U16(body, 16));
  EXPECT_EQ(24u, U16(body, 18));
  const std::string expected = PngPixels(png);
  EXPECT_EQ(expected, BodyPixels(body));
  EXPECT_EQ(8u + 12u + 24u * 5u, body.size());

  // Read back from the body, the API gets a PNG of the same pixels.
  plat::TBytes copy = body;
  auto read = TBgPicRecord::CreateFromBiff8(TxBaseRecord(TBgPicRecord::kId, copy));
  TXlsImgType type{};
  plat::TBytes picture;
  read->GetPicture(type, picture);
  EXPECT_EQ(TXlsImgType::Png, type);
  EXPECT_EQ(expected, PngPixels(picture));
}

}  // namespace
