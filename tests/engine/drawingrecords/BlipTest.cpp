// Picture entries of the blip store: made from picture bytes, shared and
// counted, and written back as picture files that other tools open.

#include <gtest/gtest.h>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/containers/Rc4.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/BlipEntry.h"
#include "engine/drawingrecords/Compressor.h"
#include "engine/drawingrecords/EscherTestSupport.h"

namespace dzv::escher_test {
namespace {

using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;

// Fixtures come from the drawingrecords folder of the shared test data.
TBytes ReadFixture(const std::string& name) {
  return plat::ReadFileBytes(biff8test::DataPath("drawingrecords", name));
}

void WriteFile(const std::filesystem::path& path, const TBytes& bytes) {
  plat::TMemoryStream s(bytes);
  s.SaveToFile(path);
}

// Reads a little-endian 32-bit value with no bounds check, so at + 3 must be inside b. The top
// byte is cast first so the shift by 24 is not done on a signed int.
uint32_t U32(const TBytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The blip's content: after the 36 FBSE bytes and the blip header.
TBytes BlipContent(const TEscherBSERecord& bse) { return TBytes(bse.Data.begin() + 44, bse.Data.end()); }

// Two entries built from the same PNG are byte-identical and compare equal. The 16-byte uid at
// Data[2] equals the MD5 that md5sum prints, so the uid depends only on the content.
TEST(BlipEntry, SamePngTwiceGivesOneUidEqualToMd5sum) {
  const TBytes png = ReadFixture("picture.png");
  auto a = CreateBlipEntry(png, 3, nullptr, nullptr);
  auto b = CreateBlipEntry(png, 3, nullptr, nullptr);
  EXPECT_EQ(a->Data, b->Data);
  EXPECT_EQ(0, a->CompareRec(b.get()));
  std::string out;
  ASSERT_EQ(0, RunCommand("md5sum " + Quote(biff8test::DataPath("drawingrecords", "picture.png")), out));
  EXPECT_EQ(out.substr(0, 32), Hex(a->Data.data() + 2, 16));
  // FBSE fields, blip header, then uid, tag byte and the file.
  EXPECT_EQ(6, a->Data[0]);
  EXPECT_EQ(4, a->Data[1]);
  EXPECT_EQ(0xFF, a->Data[18] | a->Data[19] << 8);
  // The size counts the picture, 16 uid bytes, one tag byte and the 8-byte blip header. For
  // example, a 1,000-byte PNG gives 1,025.
  EXPECT_EQ(png.size() + 17 + 8, U32(a->Data, 20));
  // An entry made outside a store starts with no references.
  EXPECT_EQ(0u, a->References());
  EXPECT_EQ(2, a->Version());
  EXPECT_EQ(6, a->Instance());
  // The instance is kept in the upper twelve bits of the first header word, hence the shift by 4.
  EXPECT_EQ(0x6E0, (a->Data[36] | a->Data[37] << 8) >> 4);
  EXPECT_EQ(0xF01E, a->Data[38] | a->Data[39] << 8);
  const TBytes content = BlipContent(*a);
  EXPECT_EQ(0xFF, content[16]);
  EXPECT_EQ(png, TBytes(content.begin() + 17, content.end()));

  // A saved PNG is the stored bytes unchanged, and the call reports the picture type.
  plat::TMemoryStream file;
  EXPECT_EQ(TXlsImgType::Png, a->SaveGraphicToStream(file));
  EXPECT_EQ(png, file.Bytes());
}

// Building the store registers it in the group cache. AddBlip returns the slot of an equal entry
// instead of storing a duplicate, so the second PNG raises that entry to two references.
TEST(BlipEntry, SharedPicturesAreCountedAndFreedWithTheirLastUser) {
  TEscherDwgGroupCache groupCache;
  TEscherDwgCache dwgCache;
  TEscherBStoreRecord store(TEscherRecordHeader::Make(0xF, 0, kEscherBStoreId, 0), &groupCache, &dwgCache, nullptr);
  EXPECT_EQ(&store, groupCache.BStore);
  const TBytes png = ReadFixture("picture.png");
  const TBytes jpeg = ReadFixture("photo.jpg");
  EXPECT_EQ(0, store.AddBlip(CreateBlipEntry(png, 3, &store, &groupCache)));
  const int32_t photo = store.AddBlip(CreateBlipEntry(jpeg, 2, &store, &groupCache));
  const int32_t again = store.AddBlip(CreateBlipEntry(png, 3, &store, &groupCache));
  ASSERT_EQ(2, store.GetBlipCount());
  auto* shared = static_cast<TEscherBSERecord*>(store.ContainedRecords[again]);
  auto* single = static_cast<TEscherBSERecord*>(store.ContainedRecords[photo]);
  EXPECT_EQ(2u, shared->References());
  EXPECT_EQ(1u, single->References());
  // Indexes are numbered from 1, so the entry in slot again gets again + 1.
  store.AssignBlipIndexes();
  EXPECT_EQ(again + 1, shared->BlipIndex);

  // A copy starts with no references.
  auto copy = shared->CopyTo(0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(0u, static_cast<TEscherBSERecord*>(copy.get())->References());
  // The copy keeps the blip index.
  EXPECT_EQ(shared->BlipIndex, static_cast<TEscherBSERecord*>(copy.get())->BlipIndex);

  // Each Release drops one reference. At one reference the store keeps the entry; at zero it
  // removes it, leaving the JPEG entry in slot 0.
  shared->Release();
  ASSERT_EQ(2, store.GetBlipCount());
  EXPECT_EQ(1u, shared->References());
  shared->Release();
  EXPECT_EQ(1, store.GetBlipCount());
  EXPECT_EQ(single, store.ContainedRecords[0]);
}

TEST(BlipEntry, PlaceableWmfIsStoredWithoutItsHeaderAndInflatesInPython) {
  // A placeable header with bounds (0, 0)-(1000, 500), then a small metafile.
  TBytes wmf;
  // Placeable header: the key, handle 0, left 0, top 0, right 1000, bottom 500, 1440 units per
  // inch, a reserved word and a zero checksum, 22 bytes in all.
  Put32(wmf, kPlaceableWmfKey);
  for (uint32_t w : {0u, 0u, 0u, 1000u, 500u, 1440u}) Put16(wmf, w);
  Put32(wmf, 0);
  Put16(wmf, 0);
  const TBytes body = Filler(300, 5);
  wmf.insert(wmf.end(), body.begin(), body.end());
  auto bse = CreateBlipEntry(wmf, 1, nullptr, nullptr);
  EXPECT_EQ(3, bse->Data[0]);
  EXPECT_EQ(0x216, (bse->Data[36] | bse->Data[37] << 8) >> 4);
  const TBytes content = BlipContent(*bse);
  EXPECT_EQ(wmf.size(), U32(content, 16));  // cbSize counts the header
  // After the 16 uid bytes comes the metafile header: size at +0, bounds at +4 to +20 with right
  // at +12 and bottom at +16, eight fixed bytes at +20, stored size at +28, two marker bytes at
  // +32 and +33, and the compressed body from +34.
  EXPECT_EQ(1000u, U32(content, 16 + 12));
  EXPECT_EQ(500u, U32(content, 16 + 16));
  EXPECT_EQ((TBytes{0x18, 0xF0, 0xFF, 0x00, 0x18, 0xF0, 0xFF, 0x00}),
            TBytes(content.begin() + 16 + 20, content.begin() + 16 + 28));
  const size_t saved = U32(content, 16 + 28);
  // The stored size equals exactly the compressed bytes that follow the header.
  EXPECT_EQ(content.size() - 16 - 34, saved);
  EXPECT_EQ(0, content[16 + 32]);
  EXPECT_EQ(0xFE, content[16 + 33]);

  // The stored body is a plain zlib stream, since Python's zlib.decompress restores the 300 filler
  // bytes exactly.
  TempFolder dir;
  WriteFile(dir.File("stored.z"), TBytes(content.begin() + 16 + 34, content.end()));
  WriteFile(dir.File("body.bin"), body);
  std::string out;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys,zlib; d=zlib.decompress(open(sys.argv[1],'rb').read()); "
                          "print(d == open(sys.argv[2],'rb').read())\" " +
                              Quote(dir.File("stored.z")) + " " + Quote(dir.File("body.bin")),
                          out));
  EXPECT_EQ("True\n", out);

  // Written back: a placeable header of its own, then the inflated metafile.
  plat::TMemoryStream file;
  EXPECT_EQ(TXlsImgType::Wmf, bse->SaveGraphicToStream(file));
  const TBytes& written = file.Bytes();
  // The output is a fresh 22-byte header followed by the inflated body.
  ASSERT_EQ(22 + body.size(), written.size());
  EXPECT_EQ(body, TBytes(written.begin() + 22, written.end()));
  // The checksum word at offset 20 must equal the XOR of the ten little-endian words before it.
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(written[i] | written[i + 1] << 8);
  EXPECT_EQ(sum, written[20] | written[21] << 8);
  // The rebuilt header keeps right 1000 but writes 96 units per inch, not the 1440 of the input.
  EXPECT_EQ(1000, written[10] | written[11] << 8);
  EXPECT_EQ(96, written[14] | written[15] << 8);
}

// The EMF header holds a record type, a size of 108, the bounds, and a frame in hundredths of a
// millimetre. A frame of 2540 × 1270 is 1 × 0.5 inch, so at 914,400 EMU per inch it becomes
// 914,400 × 457,200.
TEST(BlipEntry, EmfFrameBecomesItsSizeInEmu) {
  TBytes emf;
  Put32(emf, 1);
  Put32(emf, 108);
  for (uint32_t v : {1u, 2u, 301u, 152u}) Put32(emf, v);     // bounds
  for (uint32_t v : {0u, 0u, 2540u, 1270u}) Put32(emf, v);   // frame
  const TBytes rest = Filler(68, 11);
  emf.insert(emf.end(), rest.begin(), rest.end());
  auto bse = CreateBlipEntry(emf, 0, nullptr, nullptr);
  const TBytes content = BlipContent(*bse);
  EXPECT_EQ(emf.size(), U32(content, 16));
  // The 16 bounds bytes are copied unchanged into the rectangle after the size.
  EXPECT_EQ(TBytes(emf.begin() + 8, emf.begin() + 24), TBytes(content.begin() + 20, content.begin() + 36));
  EXPECT_EQ(914400u, U32(content, 36));
  EXPECT_EQ(457200u, U32(content, 40));
  // Written back whole, without a header in front.
  plat::TMemoryStream file;
  EXPECT_EQ(TXlsImgType::Emf, bse->SaveGraphicToStream(file));
  EXPECT_EQ(emf, file.Bytes());
}

// An EMF of 39 bytes, a WMF of 13 bytes and an empty picture each throw ERangeError.
TEST(BlipEntry, TooShortMetafilesAndEmptyPicturesAreRangeErrors) {
  EXPECT_THROW(CreateBlipEntry(Filler(39), 0, nullptr, nullptr), plat::ERangeError);
  EXPECT_THROW(CreateBlipEntry(Filler(13), 1, nullptr, nullptr), plat::ERangeError);
  EXPECT_THROW(CreateBlipEntry({}, 3, nullptr, nullptr), plat::ERangeError);
}

// A bitmap file of bits per pixel, 4 x 3 pixels.
TBytes Bitmap(uint32_t bits) {
  // The palette uses 4 bytes per entry below 16 bpp, so 8 bpp gives 1,024. Rows round up to 4
  // bytes: four pixels take 12 bytes at 24 bpp and 4 bytes at 8 bpp.
  const uint32_t palette = bits < 16 ? (1u << bits) * 4 : 0;
  const uint32_t stride = ((4 * bits + 31) / 32) * 4;
  TBytes info;
  for (uint32_t v : {40u, 4u, 3u}) Put32(info, v);
  Put16(info, 1);
  Put16(info, bits);
  for (uint32_t v : {0u, stride * 3, 2835u, 2835u, 0u, 0u}) Put32(info, v);
  for (uint32_t i = 0; i < palette; ++i) info.push_back(static_cast<uint8_t>(i * 3));
  const TBytes pixels = Filler(stride * 3, 17);
  info.insert(info.end(), pixels.begin(), pixels.end());
  TBytes file = {'B', 'M'};
  // The file size is the 14-byte file header plus the info header, palette and pixels.
  Put32(file, static_cast<uint32_t>(14 + info.size()));
  Put32(file, 0);
  // The pixel offset is 14 + 40 + palette, which is 1,078 at 8 bpp and 54 at 24 bpp; the test
  // below checks this.
  Put32(file, 14 + 40 + palette);
  file.insert(file.end(), info.begin(), info.end());
  return file;
}

// A bitmap file is stored without its 14-byte header and written back with one rebuilt. The
// rebuilt file equals the input, and PIL reads it as 4 × 3.
TEST(BlipEntry, BitmapsLoseTheirFileHeaderAndGetItBackToOpenInPil) {
  for (uint32_t bits : {8u, 24u}) {
    SCOPED_TRACE(bits);
    const TBytes bmp = Bitmap(bits);
    auto bse = CreateBlipEntry(bmp, 4, nullptr, nullptr);
    EXPECT_EQ(7, bse->Data[0]);
    const TBytes content = BlipContent(*bse);
    EXPECT_EQ(TBytes(bmp.begin() + 14, bmp.end()), TBytes(content.begin() + 17, content.end()));
    plat::TMemoryStream file;
    EXPECT_EQ(TXlsImgType::Bmp, bse->SaveGraphicToStream(file));
    const TBytes& written = file.Bytes();
    EXPECT_EQ(bits == 8 ? 14u + 40 + 1024 : 54u, U32(written, 10));
    EXPECT_EQ(bmp, written);
    TempFolder dir;
    WriteFile(dir.File("out.bmp"), written);
    std::string out;
    ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys; from PIL import Image; i=Image.open(sys.argv[1]); "
                            "i.load(); print(i.size)\" " + Quote(dir.File("out.bmp")), out));
    EXPECT_EQ("(4, 3)\n", out);
  }
  // Bitmap data without the "BM" header is stored whole.
  const TBytes bmp = Bitmap(24);
  const TBytes dib(bmp.begin() + 14, bmp.end());
  const TBytes content = BlipContent(*CreateBlipEntry(dib, 4, nullptr, nullptr));
  EXPECT_EQ(dib, TBytes(content.begin() + 17, content.end()));
}

// Compress writes a zlib stream with the 0x78 0x9C header and a big-endian Adler-32 at the end. A
// size limit below the real length throws EDecompressionError after writing no more than the
// limit, and a stream cut to 40 bytes also throws.
TEST(Compressor, InflationStopsAtTheDeclaredSize) {
  const TBytes body = Filler(50000, 3);
  plat::TMemoryStream packed;
  TCompressor::Compress(body, 0, packed);
  EXPECT_EQ(0x78, packed.Bytes()[0]);
  EXPECT_EQ(0x9C, packed.Bytes()[1]);
  const uint32_t adler = TCompressor::Adler32(body.data(), static_cast<int64_t>(body.size()));
  const TBytes& p = packed.Bytes();
  EXPECT_EQ(adler, static_cast<uint32_t>(p[p.size() - 4] << 24 | p[p.size() - 3] << 16 | p[p.size() - 2] << 8 |
                                         p[p.size() - 1]));
  plat::TMemoryStream whole;
  TCompressor::Decompress(packed.Bytes(), 0, whole, static_cast<int64_t>(body.size()));
  EXPECT_EQ(body, whole.Bytes());
  plat::TMemoryStream limited;
  EXPECT_THROW(TCompressor::Decompress(packed.Bytes(), 0, limited, 1000), EDecompressionError);
  EXPECT_LE(limited.Size(), 1000);
  // A cut stream is damaged too.
  TBytes cut(packed.Bytes().begin(), packed.Bytes().begin() + 40);
  plat::TMemoryStream partial;
  EXPECT_THROW(TCompressor::Decompress(cut, 0, partial), EDecompressionError);
}

// The three bytes set the metafile header's size field to 0x4E50 = 20,048, while the body inflates
// to 200,000 bytes. The top byte is already 0, since 200,000 is 0x030D40. Saving throws, and at
// most the 22-byte header plus 20,048 bytes get written.
TEST(Compressor, ABombInAWmfBlipEndsAtItsDeclaredSize) {
  TBytes wmf = Filler(14);
  wmf.resize(200000, 0);
  auto bse = CreateBlipEntry(wmf, 1, nullptr, nullptr);
  // The metafile header now claims a tenth of it.
  bse->Data[44 + 16] = 0x50;
  bse->Data[44 + 17] = 0x4E;
  bse->Data[44 + 18] = 0;
  plat::TMemoryStream file;
  EXPECT_THROW(bse->SaveGraphicToStream(file), EDecompressionError);
  EXPECT_LE(file.Size(), 22 + 20048);
}

// Data of 20 bytes is shorter than the 36 FBSE bytes, so saving throws ERangeError. CopyFromData
// given parts of 36 + 8 + 3 = 47 bytes, against a header that declares 50, throws the internal
// exception.
TEST(BlipStore, ShortRecordsAreRangeErrors) {
  TEscherBSERecord bse(TEscherRecordHeader::Make(2, 6, kEscherBSEId, 20), nullptr, nullptr, nullptr);
  bse.Data = Filler(20);
  bse.Data[0] = 6;
  bse.LoadedDataSize = 20;
  plat::TMemoryStream file;
  EXPECT_THROW(bse.SaveGraphicToStream(file), plat::ERangeError);
  TEscherBSERecord sized(TEscherRecordHeader::Make(2, 6, kEscherBSEId, 50), nullptr, nullptr, nullptr);
  EXPECT_THROW(sized.CopyFromData(TBytes(36), TBytes(8), TBytes(3)), EDudoZovDirIvevideException);
}

}  // namespace
}  // namespace dzv::escher_test
