/*
 * Round-trips TBitmap through encoded bytes and files. PNG must keep exact colours and alpha, JPEG
 * and BMP are chosen by the file extension and recognised by their leading bytes, and unreadable
 * input must throw and leave the bitmap empty. A final test covers TRectF construction,
 * containment, intersection and normalisation.
 */
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/graphics/Geometry.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

using namespace plat;

TEST(Bitmap, PngKeepsPixelsAndAlpha) {
  TBitmap b(3, 2);
  b.Clear(TAlphaColors::Red);
  // A partly transparent pixel must come back from PNG with exactly the same four channels.
  b.SetPixel(1, 1, MakeAlphaColor(0x80, 0x10, 0x20, 0x30));
  TBitmap back;
  back.LoadFromBytes(b.SaveToBytes(TImageFormat::Png));
  EXPECT_EQ(back.Width(), 3);
  EXPECT_EQ(back.Height(), 2);
  EXPECT_EQ(back.Pixel(0, 0), TAlphaColors::Red);
  EXPECT_EQ(back.Pixel(1, 1), MakeAlphaColor(0x80, 0x10, 0x20, 0x30));
  // Reading at x = 3 on a 3-pixel-wide bitmap is out of range and throws.
  EXPECT_THROW(back.Pixel(3, 0), ERangeError);
}

TEST(Bitmap, JpegAndBmpByExtension) {
  auto dir = std::filesystem::temp_directory_path();
  TBitmap b(16, 16);
  b.Clear(TAlphaColors::Blue);
  for (const char* name : {"dvx-bitmap-test.jpg", "dvx-bitmap-test.bmp"}) {
    auto path = dir / name;
    b.SaveToFile(path, 95);
    TBytes bytes = ReadFileBytes(path);
    ASSERT_GE(bytes.size(), 2u);
    if (path.extension() == ".jpg") {
      // Every JPEG starts with the FF D8 start-of-image marker.
      EXPECT_EQ(bytes[0], 0xFF);
      EXPECT_EQ(bytes[1], 0xD8);
    } else {
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(bytes[1], 'M');
    }
    TBitmap back;
    back.LoadFromFile(path);
    TAlphaColor c = back.Pixel(8, 8);
    // JPEG is lossy, so the colour is only checked to within 8 of pure blue.
    EXPECT_LT(RedOf(c), 8);
    EXPECT_GT(BlueOf(c), 247);
    std::filesystem::remove(path);
  }
  EXPECT_THROW(b.SaveToFile(dir / "x.gifx"), Exception);
}

TEST(Bitmap, GarbageIsRejected) {
  TBitmap b;
  EXPECT_THROW(b.LoadFromBytes(TBytes{1, 2, 3, 4}), Exception);
  EXPECT_TRUE(b.IsEmpty());
}

TEST(Geometry, RectangleOperations) {
  TRectF r = TRectF::FromSize(10, 20, 30, 40);
  EXPECT_EQ(r.Right, 40);
  EXPECT_TRUE(r.Contains({10, 20}));
  // The right edge is excluded: 10 + 30 = 40 lies outside the rectangle.
  EXPECT_FALSE(r.Contains({40, 20}));
  EXPECT_EQ(TRectF::Intersect(r, TRectF(30, 50, 100, 100)), TRectF(30, 50, 40, 60));
  EXPECT_TRUE(TRectF::Intersect(r, TRectF(50, 50, 60, 60)).IsEmpty());
  // Normalized swaps the corners so that Left is no greater than Right and Top no greater than
  // Bottom.
  EXPECT_EQ(TRectF(5, 5, 1, 1).Normalized(), TRectF(1, 1, 5, 5));
}
