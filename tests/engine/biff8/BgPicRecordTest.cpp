// The sheet background picture: BITMAP bodies split over CONTINUE records,
// bitmaps read from a file written back unchanged, 32-bit bitmaps written as
// 24-bit ones, pictures converted through the image hook, and damaged
// chains.

#include <gtest/gtest.h>

#include "engine/biff8/BgPicRecord.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/containers/Pictures.h"
#include "engine/core/TxBaseRecord.h"
#include "platform/rtl/BinaryIO.h"

namespace dzv::biff8test {
namespace {

// A bitmap with a 12-byte core header, 24 bits per pixel, of width x height
// with distinct pixel bytes.
plat::TBytes CoreBitmap24(int32_t width, int32_t height) {
  plat::TBytes b;
  plat::ByteWriter w(b);
  w.U32(12);
  w.U16(static_cast<uint16_t>(width));
  w.U16(static_cast<uint16_t>(height));
  w.U16(1);
  w.U16(24);
  const int32_t row = (width * 3 + 3) & ~3;
  for (int32_t i = 0; i < row * height; ++i) w.U8(static_cast<uint8_t>(i * 7 + 1));
  return b;
}

plat::TBytes Body(const plat::TBytes& bitmap, uint32_t declared) {
  plat::TBytes b;
  plat::ByteWriter w(b);
  w.U16(9);
  w.U16(1);
  w.U32(declared);
  w.Bytes(bitmap.data(), bitmap.size());
  return b;
}

// A body as a BITMAP record with CONTINUE records of the given sizes.
std::unique_ptr<TxBaseRecord> Chain(const plat::TBytes& body, std::vector<size_t> parts) {
  size_t at = std::min(body.size(), parts.at(0));
  auto first = std::make_unique<TxBaseRecord>(0x00E9, plat::TBytes(body.begin(), body.begin() + at));
  TxBaseRecord* last = first.get();
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t n = std::min(parts[i], body.size() - at);
    auto c = std::make_unique<TContinueRecord>(0x003C, plat::TBytes(body.begin() + at, body.begin() + at + n));
    TxBaseRecord* next = c.get();
    last->AddContinue(std::move(c));
    last = next;
    at += n;
  }
  return first;
}

// (id, body size) of each written record, and the bodies joined.
struct TWritten {
  std::vector<std::pair<int32_t, int32_t>> Records;
  plat::TBytes Joined;
};

TWritten Write(TBgPicRecord& record) {
  TCollectingStream out;
  record.SaveToStream(out, nullptr, 0);
  EXPECT_EQ(static_cast<int32_t>(out.Bytes.size()), record.TotalSize());
  TWritten w;
  for (auto& [id, bytes] : SplitRecords(out.Bytes)) {
    w.Records.push_back({id, static_cast<int32_t>(bytes.size()) - 4});
    w.Joined.insert(w.Joined.end(), bytes.begin() + 4, bytes.end());
  }
  return w;
}

// A bitmap of 16 pixels per row: the body of n bytes, from a file.
plat::TBytes BodyOfSize(int32_t n) {
  const int32_t pixels = n - 8 - 12;
  plat::TBytes bitmap = CoreBitmap24(16, pixels / 48 + 1);
  bitmap.resize(static_cast<size_t>(n - 8));
  return Body(bitmap, static_cast<uint32_t>(bitmap.size()));
}

TEST(BgPicRecord, BodiesSplitIntoContinueRecords) {
  struct TCase {
    int32_t Size;
    std::vector<std::pair<int32_t, int32_t>> Records;
  };
  const TCase cases[] = {
      {8220, {{0x00E9, 8220}}},
      {8221, {{0x00E9, 8220}, {0x003C, 1}}},
      {16433, {{0x00E9, 8220}, {0x003C, 8212}, {0x003C, 1}}},
      {16432, {{0x00E9, 8220}, {0x003C, 8212}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Size);
    const plat::TBytes body = BodyOfSize(c.Size);
    // Read over CONTINUE records of another split, written back unchanged.
    auto record = TBgPicRecord::CreateFromBiff8(*Chain(body, {100, 5000, 20000}));
    EXPECT_EQ(body.size(), record->PictureData.size());
    const TWritten w = Write(*record);
    EXPECT_EQ(c.Records, w.Records);
    EXPECT_EQ(body, w.Joined);
    EXPECT_EQ(c.Size, record->TotalSizeNoHeaders());
  }
}

TEST(BgPicRecord, ChainsShorterThanAnnouncedFailAtSave) {
  const plat::TBytes bitmap = CoreBitmap24(4, 4);
  // Announcing 4 GB keeps only the bytes there are.
  for (const uint32_t declared : {static_cast<uint32_t>(bitmap.size() + 1), 0xFFFFFFF0u}) {
    SCOPED_TRACE(declared);
    auto record = TBgPicRecord::CreateFromBiff8(*Chain(Body(bitmap, declared), {30, 10, 100}));
    EXPECT_EQ(bitmap.size() + 8, record->PictureData.size());
    EXPECT_EQ(4, XlsMessageOf([&] { (void)record->TotalSize(); }));
    TCollectingStream out;
    EXPECT_EQ(4, XlsMessageOf([&] { record->SaveToStream(out, nullptr, 0); }));
  }
  // More bytes than announced: the announced ones are kept.
  auto longer = TBgPicRecord::CreateFromBiff8(*Chain(Body(bitmap, static_cast<uint32_t>(bitmap.size() - 4)), {200}));
  EXPECT_EQ(bitmap.size() + 4, longer->PictureData.size());
  EXPECT_EQ(static_cast<int32_t>(bitmap.size() + 4), longer->TotalSizeNoHeaders());
  // No room for the header.
  EXPECT_EQ(4, XlsMessageOf([] { TBgPicRecord::CreateFromBiff8(TxBaseRecord(0x00E9, {9, 0, 1, 0, 5})); }));
}

// 2 x 2 pixels of 32 bits, bottom-up: (B, G, R, A) bytes.
const uint8_t kPixels32[] = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 100, 110, 120, 7};
// The same as 24-bit rows padded to 4 bytes.
const uint8_t kPixels24[] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};

plat::TBytes Info32(int32_t height, uint32_t compression) {
  plat::TBytes b;
  plat::ByteWriter w(b);
  w.U32(40);
  w.I32(2);
  w.I32(height);
  w.U16(1);
  w.U16(32);
  w.U32(compression);
  w.U32(sizeof kPixels32);
  w.I32(2835);
  w.I32(2835);
  w.U32(0);
  w.U32(0);
  if (compression == 3) {
    w.U32(0x00FF0000);
    w.U32(0x0000FF00);
    w.U32(0x000000FF);
  }
  return b;
}

plat::TBytes Expected24() {
  plat::TBytes b = CoreBitmap24(2, 2);
  b[10] = 24;
  b.resize(12);
  b.insert(b.end(), std::begin(kPixels24), std::end(kPixels24));
  return b;
}

TEST(BgPicRecord, BitmapsOf32BitsAreWrittenWith24) {
  // From a file, with and without bit fields.
  for (const uint32_t compression : {0u, 3u}) {
    SCOPED_TRACE(compression);
    plat::TBytes dib = Info32(2, compression);
    dib.insert(dib.end(), std::begin(kPixels32), std::end(kPixels32));
    auto read = TBgPicRecord::CreateFromBiff8(TxBaseRecord(0x00E9, Body(dib, static_cast<uint32_t>(dib.size()))));
    EXPECT_EQ(Body(Expected24(), 12 + sizeof kPixels24), Write(*read).Joined);
  }
  // A top-down BMP file given through the API: rows turned bottom-up.
  plat::TBytes file;
  plat::ByteWriter w(file);
  const plat::TBytes info = Info32(-2, 0);
  w.U8('B');
  w.U8('M');
  w.U32(static_cast<uint32_t>(14 + info.size() + sizeof kPixels32));
  w.U32(0);
  w.U32(static_cast<uint32_t>(14 + info.size()));
  w.Bytes(info.data(), info.size());
  w.Bytes(kPixels32 + 8, 8);
  w.Bytes(kPixels32, 8);
  auto given = TBgPicRecord::Create(TXlsImgType::Bmp, file);
  EXPECT_EQ(Body(Expected24(), 12 + sizeof kPixels24), Write(*given).Joined);
}

struct TConverterGuard {
  ~TConverterGuard() { SetImageToPngConverter(nullptr); }
};

TEST(BgPicRecord, OtherPicturesGoThroughTheImageHook) {
  TConverterGuard guard;
  // The hook answers a 24-bit BMP with a 40-byte header for the PNG, and
  // answers what it was given for PNG.
  plat::TBytes bmp;
  plat::ByteWriter w(bmp);
  w.U8('B');
  w.U8('M');
  w.U32(14 + 40 + 16);
  w.U32(0);
  w.U32(14 + 40);
  plat::TBytes info = Info32(2, 0);
  info[14] = 24;
  w.Bytes(info.data(), info.size());
  w.Bytes(kPixels24, sizeof kPixels24);
  std::vector<std::pair<plat::TBytes, TXlsImgType>> calls;
  SetImageToPngConverter([&](const plat::TBytes& bytes, TXlsImgType target, TXlsImgType& written) {
    calls.push_back({bytes, target});
    written = target;
    return target == TXlsImgType::Bmp ? bmp : plat::TBytes{'p', 'n', 'g'};
  });
  const plat::TBytes png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0};
  auto record = TBgPicRecord::Create(TXlsImgType::Png, png);
  EXPECT_EQ(Body(Expected24(), 12 + sizeof kPixels24), Write(*record).Joined);
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(png, calls[0].first);
  EXPECT_EQ(TXlsImgType::Bmp, calls[0].second);

  // The API sees a PNG unchanged, and a bitmap read from a file as the PNG
  // the hook makes of a BMP file holding it.
  TXlsImgType type{};
  plat::TBytes bytes;
  record->GetPicture(type, bytes);
  EXPECT_EQ(TXlsImgType::Png, type);
  EXPECT_EQ(png, bytes);
  const plat::TBytes core = CoreBitmap24(3, 2);
  auto read = TBgPicRecord::CreateFromBiff8(TxBaseRecord(0x00E9, Body(core, static_cast<uint32_t>(core.size()))));
  read->GetPicture(type, bytes);
  EXPECT_EQ(TXlsImgType::Png, type);
  EXPECT_EQ((plat::TBytes{'p', 'n', 'g'}), bytes);
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(TXlsImgType::Png, calls[1].second);
  EXPECT_EQ(DibToBmp(core, 0), calls[1].first);
  EXPECT_EQ(14u + 12u, GetUInt32At(calls[1].first, 10));

  // A hook that fails leaves nothing to write, and the sheet without it.
  SetImageToPngConverter([](const plat::TBytes&, TXlsImgType, TXlsImgType& written) {
    written = TXlsImgType::Unknown;
    return plat::TBytes{};
  });
  auto failed = TBgPicRecord::Create(TXlsImgType::Jpeg, {0xFF, 0xD8, 0xFF, 0});
  EXPECT_EQ(0, failed->TotalSize());
  EXPECT_TRUE(Write(*failed).Records.empty());
}

TEST(BgPicRecord, ClonesKeepThePicture) {
  const plat::TBytes core = CoreBitmap24(5, 3);
  auto read = TBgPicRecord::CreateFromBiff8(TxBaseRecord(0x00E9, Body(core, static_cast<uint32_t>(core.size()))));
  std::unique_ptr<TBaseRecord> copy = read->Clone(nullptr);
  auto& pic = static_cast<TBgPicRecord&>(*copy);
  EXPECT_TRUE(pic.FromBiff8);
  EXPECT_EQ(read->PictureData, pic.PictureData);
  EXPECT_EQ(Write(*read).Joined, Write(pic).Joined);
}

}  // namespace
}  // namespace dzv::biff8test
