/*
 * Tests for the picture helpers: finding a picture's type from its leading bytes, normalizing
 * pictures into types a workbook can store through a replaceable PNG converter, reading the EXIF
 * orientation of a JPEG and turning it into rotation and flips, converting between DIB, BMP and
 * core DIB layouts, and the small stream read and write routines. The builders Bitmap and Jpeg
 * make tiny synthetic files with a fixed layout, so each test can predict exact offsets and bytes.
 * The converter set by SetImageToPngConverter is global state shared between tests, and the
 * normalize test sets it back to null before it ends.
 */
#include "engine/containers/Pictures.h"

#include <gtest/gtest.h>

#include "engine/core/DzvMessages.h"
#include "engine/containers/StreamRoutines.h"
#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

using plat::TBytes;

// Pads with zero bytes up to size; a head already longer than size keeps its length because of the
// max. For example, the 8-byte PNG start padded to 20 gets 12 trailing zeros.
TBytes Padded(TBytes head, size_t size) {
  head.resize(std::max(size, head.size()), 0);
  return head;
}

TEST(Pictures, TypeBySignature) {
  TBytes emf(60, 0);
  // The buffer is 60 bytes so that offsets 40 to 43 exist; the type must be found from those
  // bytes, not from the start.
  emf[0] = 1;  // an EMF header record: nothing at the start matches
  emf[40] = 0x20, emf[41] = 0x45, emf[42] = 0x4D, emf[43] = 0x46;
  // The GIF rows show that a matching start with too few bytes in total gives Unknown, while the
  // same start padded to 10 bytes is a GIF; empty input and a non-matching byte also give Unknown.
  const std::pair<TBytes, TXlsImgType> cases[] = {
      {emf, TXlsImgType::Emf},
      {Padded({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 20), TXlsImgType::Png},
      {Padded({0xFF, 0xD8, 0xFF}, 10), TXlsImgType::Jpeg},
      {Padded({0xD7, 0xCD, 0xC6, 0x9A}, 10), TXlsImgType::Wmf},
      {Padded({'B', 'M'}, 10), TXlsImgType::Bmp},
      {Padded({'M', 'M', 0, 0x2A}, 10), TXlsImgType::Tiff},
      {Padded({'I', 'I', 0x2A, 0}, 10), TXlsImgType::Tiff},
      {Padded({'G', 'I', 'F', '8', '9', 'a'}, 10), TXlsImgType::Gif},
      {{'G', 'I', 'F'}, TXlsImgType::Unknown},  // the signature alone is not enough
      {{}, TXlsImgType::Unknown},
      {Padded({'x'}, 10), TXlsImgType::Unknown},
  };
  // The buffer size goes into the failure message so a failing row can be told apart from the
  // others.
  for (const auto& [bytes, type] : cases) EXPECT_EQ(GetImageType(bytes), type) << bytes.size();
  // GetImageTypeAt reads the signature from the given offset, here after two leading zero bytes.
  EXPECT_EQ(GetImageTypeAt(Padded({0, 0, 'B', 'M'}, 10), 2), TXlsImgType::Bmp);
}

// Builds a BMP of a 14-byte file header, a 40-byte info header, a colour table and always 16 pixel
// bytes; width and height only change header fields.
TBytes Bitmap(uint16_t bitCount, int32_t width = 2, int32_t height = 2, uint32_t colorsUsed = 0) {
  TBytes b;
  plat::ByteWriter w(b);
  // Up to 8 bits per pixel the table has colorsUsed entries, or 2 to the bit count when that is 0,
  // at 4 bytes each; above 8 there is none. Bitmap(8) gives 256 * 4 = 1024, Bitmap(1) gives 8.
  const uint32_t table = bitCount <= 8 ? (colorsUsed ? colorsUsed : 1u << bitCount) * 4 : 0;
  const uint32_t pixels = 16;
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + table + pixels);
  w.U32(0);
  // Pixel data offset: both headers plus the table, 1078 for Bitmap(8).
  w.U32(14 + 40 + table);
  w.U32(40);
  w.I32(width);
  w.I32(height);
  w.U16(1);
  w.U16(bitCount);
  w.U32(0);
  w.U32(pixels);
  w.U32(2835);
  w.U32(2835);
  w.U32(colorsUsed);
  w.U32(0);
  // Table bytes count up from 0 and pixels from 0xA0, so tests can tell which bytes survived a
  // conversion.
  for (uint32_t i = 0; i < table; ++i) w.U8(static_cast<uint8_t>(i));
  for (uint32_t i = 0; i < pixels; ++i) w.U8(0xA0 + i);
  return b;
}

// A 32-bit BMP is converted even when bitmaps are allowed, a 24-bit one only when they are not, a
// GIF always, and a JPEG never.
TEST(Pictures, NormalizeConvertsWhatAWorkbookCannotHold) {
  int conversions = 0;
  // The fake converter counts its calls and reports Png through the out parameter; the test
  // expects the type to become Png after a conversion.
  SetImageToPngConverter([&](const TBytes&, TXlsImgType, TXlsImgType& written) {
    ++conversions;
    written = TXlsImgType::Png;
    return TBytes{0x89, 'P', 'N', 'G'};
  });
  struct Case {
    TBytes bytes;
    TXlsImgType type;
    bool bitmapsAllowed;
    bool converted;
  };
  const Case cases[] = {
      {Bitmap(32), TXlsImgType::Bmp, true, true},
      {Bitmap(24), TXlsImgType::Bmp, true, false},
      {Bitmap(24), TXlsImgType::Bmp, false, true},
      {Padded({'G', 'I', 'F', '8'}, 10), TXlsImgType::Gif, true, true},
      {Padded({0xFF, 0xD8, 0xFF}, 10), TXlsImgType::Jpeg, false, false},
  };
  for (const Case& c : cases) {
    TBytes bytes = c.bytes;
    TXlsImgType type = c.type;
    // Reset for each row, so each row checks for exactly one call or none.
    conversions = 0;
    NormalizeImage(bytes, type, c.bitmapsAllowed);
    EXPECT_EQ(conversions, c.converted ? 1 : 0);
    EXPECT_EQ(type, c.converted ? TXlsImgType::Png : c.type);
  }
  // A converter that cannot make a storable type, and none at all.
  SetImageToPngConverter([](const TBytes& b, TXlsImgType, TXlsImgType& written) {
    // Reporting GIF again means the result still cannot be stored, and NormalizeImage throws.
    written = TXlsImgType::Gif;
    return b;
  });
  TBytes gif = Padded({'G', 'I', 'F'}, 10);
  TXlsImgType type = TXlsImgType::Gif;
  EXPECT_THROW(NormalizeImage(gif, type, true), plat::Exception);
  SetImageToPngConverter(nullptr);
  type = TXlsImgType::Unknown;
  // A try block rather than EXPECT_THROW, so that the error code and message can be checked too.
  try {
    NormalizeImage(gif, type, true);
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 47);
    EXPECT_EQ(e.Message(), u"Image is invalid.");
  }
}

// A JPEG start, optional JFIF segment, then an APP1 Exif block with one
// Orientation entry.
TBytes Jpeg(uint16_t orientation, bool bigEndian, bool jfifFirst, uint16_t type = 3) {
  // SOI marker first; the JFIF APP0 segment, when present, comes before the Exif block, so the
  // reader has to step over one segment.
  TBytes b = {0xFF, 0xD8};
  if (jfifFirst) {
    const TBytes jfif = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    b.insert(b.end(), jfif.begin(), jfif.end());
  }
  TBytes tiff;
  // Writes in the chosen byte order; u32 is built from two u16 halves, high half first for big
  // endian.
  auto u16 = [&](uint16_t v) {
    if (bigEndian) tiff.insert(tiff.end(), {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
    else tiff.insert(tiff.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) u16(static_cast<uint16_t>(v >> 16)), u16(static_cast<uint16_t>(v));
    else u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16));
  };
  // TIFF header: byte order mark, 42, and the first IFD at offset 8, right after this 8-byte
  // header.
  tiff.push_back(bigEndian ? 'M' : 'I');
  tiff.push_back(bigEndian ? 'M' : 'I');
  u16(42);
  u32(8);
  // Two IFD entries: a Make entry of type 2 and count 4, then Orientation with the given type,
  // count 1 and its value in the first two bytes of the 4-byte field.
  u16(2);
  u16(0x010F);  // Make, skipped
  u16(2);
  u32(4);
  u32(0);
  u16(0x0112);
  u16(type);
  u32(1);
  u16(orientation);
  u16(0);
  // A next-IFD offset of 0 ends the chain.
  u32(0);
  // The APP1 length counts its own two bytes, the six-byte Exif header and the TIFF data.
  const size_t length = 2 + 6 + tiff.size();
  b.insert(b.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  b.insert(b.end(), {'E', 'x', 'i', 'f', 0, 0});
  b.insert(b.end(), tiff.begin(), tiff.end());
  // More segments and EOI follow the Exif block.
  b.insert(b.end(), {0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9});
  return b;
}

// The result is one less than the stored value: 6 gives 5 and 8 gives 7, in either byte order.
// Orientation 1, an out-of-range 9, a wrong entry type and a file with no APP1 all give 0.
TEST(Pictures, JpegOrientation) {
  EXPECT_EQ(GetJpegOrientation(Jpeg(6, false, true)), 5);
  EXPECT_EQ(GetJpegOrientation(Jpeg(6, true, true)), 5);
  EXPECT_EQ(GetJpegOrientation(Jpeg(8, true, false)), 7);
  EXPECT_EQ(GetJpegOrientation(Jpeg(1, false, false)), 0);
  EXPECT_EQ(GetJpegOrientation(Jpeg(9, false, false)), 0);
  EXPECT_EQ(GetJpegOrientation(Jpeg(6, false, false, 4)), 0);  // not a SHORT
  EXPECT_EQ(GetJpegOrientation({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}), 0);
  // Cut short anywhere: never a fault, never a value read past the end.
  const TBytes full = Jpeg(6, false, true);
  // Each prefix either ends before the orientation value and gives 0, or already holds it and
  // gives 5.
  for (size_t n = 0; n < full.size(); ++n) {
    const TBytes cut(full.begin(), full.begin() + static_cast<long>(n));
    const int32_t v = GetJpegOrientation(cut);
    EXPECT_TRUE(v == 0 || v == 5) << n;
  }
  // 32 bytes: SOI and JFIF take 20, the APP1 marker and length 4, the Exif header 6, leaving only
  // the first two TIFF bytes.
  TBytes headerOnly(full.begin(), full.begin() + 18 + 14);
  EXPECT_EQ(GetJpegOrientation(headerOnly), 0);
}

// Each EXIF orientation (1..8) read from the bytes and turned into the
// picture shape's rotation and flips.
TEST(Pictures, JpegOrientationGivesRotationAndFlips) {
  struct Case {
    uint16_t exif;
    int32_t rotation;
    bool flipH, flipV;
  };
  const Case cases[] = {
      {1, 0, false, false}, {2, 0, true, false},  {3, 180, false, false}, {4, 0, false, true},
      {5, 270, false, true}, {6, 90, false, false}, {7, 90, false, true},   {8, 270, false, false},
  };
  for (const Case& c : cases) {
    // The zero-based value goes straight into JpegOrientationTransform; for example stored 6 gives
    // 90 degrees and no flips, and stored 5 gives 270 with a vertical flip.
    const TJpegOrientationTransform t = JpegOrientationTransform(GetJpegOrientation(Jpeg(c.exif, false, true)));
    EXPECT_EQ(t.Rotation, c.rotation) << c.exif;
    EXPECT_EQ(t.FlipH, c.flipH) << c.exif;
    EXPECT_EQ(t.FlipV, c.flipV) << c.exif;
  }
  // Values outside 0 to 7 give no rotation and no flips.
  for (int32_t outside : {-1, 8, 1 << 30}) {
    const TJpegOrientationTransform t = JpegOrientationTransform(outside);
    EXPECT_EQ(t.Rotation, 0);
    EXPECT_FALSE(t.FlipH || t.FlipV);
  }
}

TEST(Pictures, DibToBmpPlacesThePixelData) {
  const TBytes bmp8 = Bitmap(8);
  // Dropping the 14-byte file header leaves a bare DIB; DibToBmp has to rebuild the header with
  // the right pixel offset.
  const TBytes dib(bmp8.begin() + 14, bmp8.end());
  const TBytes back = DibToBmp(dib, 0);
  EXPECT_EQ(back, bmp8);  // offset 14 + 40 + 1024, and the same bytes
  plat::ByteReader r(back.data(), back.size());
  // Skips the 'BM' mark, the file size and the reserved field, 10 bytes, to reach the pixel
  // offset.
  r.Skip(10);
  EXPECT_EQ(r.U32(), 14u + 40 + 1024);
  // A table shorter than the bit count allows, and a 24-bit bitmap.
  for (const TBytes& bmp : {Bitmap(8, 2, 2, 16), Bitmap(24), Bitmap(4)}) {
    const TBytes d(bmp.begin() + 14, bmp.end());
    EXPECT_EQ(DibToBmp(d, 0), bmp);
  }
  // Three bytes cannot hold an info header, so this throws.
  EXPECT_THROW(DibToBmp({1, 2, 3}, 0), plat::Exception);
}

TEST(Pictures, BmpToCoreDib) {
  plat::TMemoryStream out;
  // A core DIB starts with a 12-byte header: size, 16-bit width and height, planes and bit count.
  // A 24-bit picture has no table, so 12 + 16 bytes in all.
  ASSERT_TRUE(BmpToCoreDib(Bitmap(24, 3, 5), out));
  plat::ByteReader r(out.Bytes().data(), out.Bytes().size());
  EXPECT_EQ(r.U32(), 12u);
  EXPECT_EQ(r.U16(), 3);
  EXPECT_EQ(r.U16(), 5);
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U16(), 24);
  EXPECT_EQ(r.U8(), 0xA0);  // pixels follow at once
  EXPECT_EQ(out.Size(), 12 + 16);

  plat::TMemoryStream paletted;
  ASSERT_TRUE(BmpToCoreDib(Bitmap(1), paletted));
  // Two 3-byte colour entries taken from the 4-byte ones.
  EXPECT_EQ(TBytes(paletted.Bytes().begin() + 12, paletted.Bytes().begin() + 18), (TBytes{0, 1, 2, 4, 5, 6}));

  plat::TMemoryStream ignored;
  // A width of 40000, a negative width and a truncated file are refused with false.
  EXPECT_FALSE(BmpToCoreDib(Bitmap(24, 40000, 2), ignored));
  EXPECT_FALSE(BmpToCoreDib(Bitmap(24, -1, 2), ignored));
  EXPECT_FALSE(BmpToCoreDib({'B', 'M', 1}, ignored));
  EXPECT_TRUE(IsBitmapAbove24Bits(Bitmap(32), 0));
  EXPECT_FALSE(IsBitmapAbove24Bits(Bitmap(24), 0));
  const TBytes bmp32 = Bitmap(32);
  // IsBitmapAbove24Bits takes both a full BM file and a bare DIB; two bytes alone give false.
  EXPECT_TRUE(IsBitmapAbove24Bits(TBytes(bmp32.begin() + 14, bmp32.end()), 0));  // a bare DIB
  EXPECT_FALSE(IsBitmapAbove24Bits({'B', 'M'}, 0));
}

TEST(StreamRoutines, ReadingAndWriting) {
  plat::TMemoryStream s;
  // -2 is written little endian as FE FF FF FF; WriteStreamBytes then writes 2 bytes from offset
  // 1, giving 2 and 3.
  WriteInt32ToStream(s, -2);
  WriteByteToStream(s, 7);
  WriteStreamBytes(s, TBytes{1, 2, 3, 4}, 1, 2);
  EXPECT_EQ(s.Bytes(), (TBytes{0xFE, 0xFF, 0xFF, 0xFF, 7, 2, 3}));
  s.SetPosition(5);
  TBytes buf(10, 0);
  // From position 5 only 2 of the 5 requested bytes remain; with false a partial read returns the
  // count read and fills buf from index 3.
  EXPECT_EQ(ReadStreamBytesAt(s, buf, 3, false, 5), 2);  // a partial read is accepted
  EXPECT_EQ(buf[3], 2);
  try {
    // Now at the end, nothing can be read, so even with false this throws, naming all 4 requested
    // bytes.
    ReadStreamBytesAt(s, buf, 0, false, 4);
    FAIL();
  } catch (const plat::EReadError& e) {
    EXPECT_EQ(e.Message(), u"End of stream reached with 4 bytes left to read");
  }
  s.SetPosition(0);
  // With true, getting 7 of 8 bytes is already an error.
  EXPECT_THROW(ReadStreamBytesAt(s, buf, 0, true, 8), plat::EReadError);
  s.SetPosition(4);
  plat::TMemoryStream copy;
  // The copy starts at the current position, 4, so it holds only the last three bytes.
  CopyStreamToMemoryStream(s, copy);
  EXPECT_EQ(copy.Bytes(), (TBytes{7, 2, 3}));
}

}  // namespace
}  // namespace dzv
