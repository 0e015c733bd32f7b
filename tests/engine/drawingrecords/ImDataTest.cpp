// Objects and pictures of Excel 95 workbooks: the old OBJ record's type and
// anchor, and IMDATA pictures as PNG (checked with python3-pil, which also
// stands in for the graphics binding's image converter).

#include <gtest/gtest.h>

#include <fstream>

#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/PilConverter.h"
#include "engine/biff8/ImDataRecords.h"

namespace dzv {
namespace {
namespace im_data_test {

using namespace biff8test;

// The temporary stream is destroyed at the end of this statement, which flushes and closes it. The
// file is therefore complete before any Python process reads it.
void WriteBytes(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A non-zero exit status records a test failure that shows the captured output. The output is
// still returned, so the caller's comparisons run and report as well.
std::string RunPython(const std::string& command) {
  std::string out;
  EXPECT_EQ(0, RunCommand(command, out)) << out;
  return out;
}

// Builds a CONTINUE chain with id 0x003C. It walks the parts from last to first, and each new
// record is given the chain built so far as its successor, so the first part ends up at the head.
// For parts {A, B}: B is made with no successor, then A is made with B after it, and A is
// returned. An empty list gives a null chain.
std::unique_ptr<TContinueRecord> Chain(std::vector<plat::TBytes> parts) {
  std::unique_ptr<TContinueRecord> chain;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    std::unique_ptr<TContinueRecord> next = std::move(chain);
    chain = std::make_unique<TContinueRecord>(0x003C, std::move(*it), next);
  }
  return chain;
}

// Builds a 28-byte body: a 32-bit 1, then eleven words and a closing zero word. The words are the
// type, a 1 and grbit, then the anchor words that the first test reads back as Col1 1, Dx1 100,
// Row1 2, Dy1 50, Col2 3, Dx2 200, Row2 5 and Dy2 120. The anchor therefore spans bytes 10 to 25.
plat::TBytes ObjBody(int32_t type, int32_t grbit) {
  plat::TBytes b;
  PutUInt32(b, 1);
  for (int32_t v : {type, 1, grbit, 1, 100, 2, 50, 3, 200, 5, 120}) PutUInt16(b, static_cast<uint32_t>(v));
  PutUInt16(b, 0);
  return b;
}

TEST(MsObj95, TypesAndAnchorFlags) {
  std::unique_ptr<TContinueRecord> none;
  // Types 10 and 21 read as -1, while 8 and 20 come back as given.
  EXPECT_EQ(-1, TMsObj95(ObjBody(10, 0), none).GetObjType());
  EXPECT_EQ(-1, TMsObj95(ObjBody(21, 0), none).GetObjType());
  EXPECT_EQ(8, TMsObj95(ObjBody(8, 0), none).GetObjType());
  EXPECT_EQ(20, TMsObj95(ObjBody(20, 0), none).GetObjType());
  // A four-byte body ends before the type word, and the result is -1 rather than an exception.
  EXPECT_EQ(-1, TMsObj95(plat::TBytes(4, 0), none).GetObjType());
  // grbit maps to AnchorFlags as 6 to 0, 4 to 2, and 2 or 0 to 3. The eight anchor words read back
  // unchanged in every case.
  for (auto [grbit, flags] : {std::pair{6, 0}, {4, 2}, {2, 3}, {0, 3}}) {
    SCOPED_TRACE(grbit);
    const TClientAnchor a = TMsObj95(ObjBody(8, grbit), none).GetAnchor();
    EXPECT_EQ(flags, a.AnchorFlags);
    EXPECT_EQ(1, a.Col1);
    EXPECT_EQ(100, a.Dx1);
    EXPECT_EQ(2, a.Row1);
    EXPECT_EQ(50, a.Dy1);
    EXPECT_EQ(3, a.Col2);
    EXPECT_EQ(200, a.Dx2);
    EXPECT_EQ(5, a.Row2);
    EXPECT_EQ(120, a.Dy2);
  }
  // Twenty zero bytes stop short of the 26 bytes that the anchor needs in ObjBody's layout.
  // GetAnchor throws, and the message id is 4.
  EXPECT_EQ(4, dzv::testing::XlsMessageOf([&] { TMsObj95(plat::TBytes(20, 0), none).GetAnchor(); }));
}

TEST(ImData, BitmapOverTwoContinueRecordsBecomesAPngWithItsPixels) {
  // The converter stays in scope for the whole test, which covers every bitmap-to-PNG step below.
  TPilConverter converter;
  TempFolder folder;
  // A 24-bit DIB, 3 by 2 pixels, rows of 12 bytes from the bottom.
  plat::TBytes dib;
  // This is a 40-byte info header: size 40, width 3, height 2, one plane, 24 bits, then six zero
  // dwords. Each row is 3 pixels times 3 bytes, which is 9, padded to 12, so the pixel data is 24
  // bytes and the DIB is 64 bytes in all.
  for (uint32_t v : {40u, 3u, 2u}) PutUInt32(dib, v);
  PutUInt16(dib, 1);
  PutUInt16(dib, 24);
  for (int i = 0; i < 6; ++i) PutUInt32(dib, 0);
  for (int i = 0; i < 24; ++i) dib.push_back(static_cast<uint8_t>(i * 10 + 5));
  plat::TBytes body;
  // The IMDATA header is cf 9, env 1 and the DIB's 64-byte length. Only the first 30 bytes go into
  // the body.
  PutUInt16(body, 9);
  PutUInt16(body, 1);
  PutUInt32(body, static_cast<uint32_t>(dib.size()));
  body.insert(body.end(), dib.begin(), dib.begin() + 30);
  // The remaining 34 bytes are split 20 and 14 over two CONTINUE records. The first cut at byte 30
  // falls inside the 40-byte header, so the reader must join all three pieces before it can parse
  // anything.
  std::unique_ptr<TContinueRecord> chain =
      Chain({plat::TBytes(dib.begin() + 30, dib.begin() + 50), plat::TBytes(dib.begin() + 50, dib.end())});
  std::unique_ptr<TContinueRecord> none;
  // grbit 6 gives AnchorFlags 0, as in the first test.
  TImDataRecord record(body, chain, std::make_unique<TMsObj95>(ObjBody(8, 6), none));
  // The reported type is PNG as soon as cf is 9, before any conversion is done.
  EXPECT_EQ(TXlsImgType::Png, record.GetImageType());
  ASSERT_NE(nullptr, record.PictureObj());
  EXPECT_EQ(0, record.PictureObj()->GetAnchor().AnchorFlags);
  const plat::TBytes png = record.GetImageData();
  ASSERT_FALSE(png.empty());
  // This checks the returned bytes themselves, not the record's cf.
  EXPECT_EQ(TXlsImgType::Png, GetImageType(png));

  // The BMP file of the DIB, written here, and our PNG show the same pixels.
  plat::TBytes bmp = {'B', 'M'};
  // The BMP file header is 14 bytes, so the file is 14 + 64 = 78 bytes. Pixels start at 54, which
  // is 14 plus the 40-byte info header.
  PutUInt32(bmp, static_cast<uint32_t>(14 + dib.size()));
  PutUInt32(bmp, 0);
  PutUInt32(bmp, 54);
  bmp.insert(bmp.end(), dib.begin(), dib.end());
  WriteBytes(folder.File("a.bmp"), bmp);
  WriteBytes(folder.File("a.png"), png);
  const std::string pixels =
      DVX_TEST_PYTHON " -c \"import sys\nfrom PIL import Image\nprint(list(Image.open(sys.argv[1]).convert('RGB')"
      ".getdata()))\" ";
  const std::string fromBmp = RunPython(pixels + Quote(folder.File("a.bmp")));
  // The non-empty check keeps two failing Python runs from passing as equal empty outputs.
  EXPECT_NE("", fromBmp);
  EXPECT_EQ(fromBmp, RunPython(pixels + Quote(folder.File("a.png"))));

  // A shallow copy keeps the picture object and the chain.
  auto copy = record.ShallowClone();
  // ShallowClone returns the base type, so the cast also checks that the copy is still an IMDATA
  // record.
  auto* data = dynamic_cast<TImDataRecord*>(copy.get());
  ASSERT_NE(nullptr, data);
  ASSERT_NE(nullptr, data->PictureObj());
  // The copy converts to identical PNG bytes, so both CONTINUE pieces are still reachable through
  // it.
  EXPECT_EQ(png, data->GetImageData());
}

TEST(ImData, MetafilesAndOtherKinds) {
  std::unique_ptr<TContinueRecord> none;
  // Each body declares 12 bytes and carries 0 to 11 inline, and one CONTINUE adds AA BB. The OBJ
  // is null.
  const auto make = [&](int32_t cf, int32_t env) {
    plat::TBytes body;
    PutUInt16(body, static_cast<uint32_t>(cf));
    PutUInt16(body, static_cast<uint32_t>(env));
    PutUInt32(body, 12);
    for (int i = 0; i < 12; ++i) body.push_back(static_cast<uint8_t>(i));
    std::unique_ptr<TContinueRecord> chain = Chain({plat::TBytes{0xAA, 0xBB}});
    return std::make_unique<TImDataRecord>(body, chain, nullptr);
  };
  auto windows = make(2, 1);
  EXPECT_EQ(TXlsImgType::Wmf, windows->GetImageType());
  // cf 2 with env 1 is read as a Windows metafile. The first 8 inline bytes are left out, and the
  // CONTINUE bytes are appended after 8 to 11.
  EXPECT_EQ((plat::TBytes{8, 9, 10, 11, 0xAA, 0xBB}), windows->GetImageData());
  auto mac = make(2, 2);
  // env 2 yields no type and no data.
  EXPECT_EQ(TXlsImgType::Unknown, mac->GetImageType());
  EXPECT_TRUE(mac->GetImageData().empty());
  EXPECT_EQ(TXlsImgType::Unknown, make(0x0E, 1)->GetImageType());
  // A bitmap the converter cannot read gives nothing.
  TPilConverter converter;
  // cf 9 over 12 bytes that are not a DIB gives an empty result, not an exception.
  EXPECT_TRUE(make(9, 1)->GetImageData().empty());
}

}  // namespace im_data_test
}  // namespace
}  // namespace dzv
