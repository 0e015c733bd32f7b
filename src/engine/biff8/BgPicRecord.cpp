/*
 * Converts a sheet's background picture between the forms the record can hold. Reading copies a
 * BITMAP record and its CONTINUE chain into PictureData, capped at the announced size, while
 * Create takes any image file as given. On first need BuildBiff8Data makes the BIFF8 body and
 * caches it: 32-bit bitmaps become 24-bit core bitmaps through Dib32ToCore24, and other images
 * become BMP through ConvertImage. TotalSize and SaveToStream both read that cache and split the
 * body over CONTINUE records. GetPicture goes the other way and yields PNG.
 */
#include "engine/biff8/BgPicRecord.h"

#include <algorithm>
#include <bit>

#include "engine/containers/Pictures.h"
#include "engine/core/DataStream.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// The format and environment words that open the 8-byte header WithHeader writes.
constexpr uint16_t kBitmapFormat = 0x0009;
constexpr uint16_t kBitmapEnvironment = 0x0001;
// The largest width or height Dib32ToCore24 accepts; this also keeps each side within the 16-bit
// fields of the core header.
constexpr int32_t kMaxSide = 32766;

// Little-endian reads with no bounds check of their own; callers check the size first.
uint16_t U16At(const plat::TBytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32At(const plat::TBytes& b, size_t at) {
  return static_cast<uint32_t>(U16At(b, at)) | (static_cast<uint32_t>(U16At(b, at + 2)) << 16);
}

// A BMP file header is 14 bytes, so the signature counts only when more than that follows it.
bool StartsBmpFile(const plat::TBytes& b, size_t at) { return b.size() > at + 14 && b[at] == 'B' && b[at + 1] == 'M'; }

// The 8-byte BITMAP header, then the bitmap.
plat::TBytes WithHeader(const uint8_t* bitmap, size_t size) {
  plat::TBytes body;
  body.reserve(size + TBgPicRecord::kHeaderSize);
  plat::ByteWriter w(body);
  w.U16(kBitmapFormat);
  w.U16(kBitmapEnvironment);
  // The size field counts the bitmap only, not the 8 header bytes; CreateFromBiff8 adds them back
  // to get DeclaredSize.
  w.U32(static_cast<uint32_t>(size));
  w.Bytes(bitmap, size);
  return body;
}

// A BMP file as a bitmap with a 12-byte core header and at most 24 bits per
// pixel; empty when it cannot be.
plat::TBytes CoreBitmapOfFile(const plat::TBytes& bmp) {
  plat::TBytes core;
  // Bitmaps above 24 bits go through Dib32ToCore24; all others are left to BmpToCoreDib.
  if (IsBitmapAbove24Bits(bmp, 0)) {
    if (!Dib32ToCore24(bmp, 0, core)) return {};
    return core;
  }
  plat::TMemoryStream stream;
  if (!BmpToCoreDib(bmp, stream)) return {};
  return stream.Bytes();
}

// 8-bit value of the channel that mask selects.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const uint32_t v = (pixel & mask) >> shift;
  // Wider channels keep their top 8 bits, and narrower ones are scaled to 0..255. For example,
  // mask 0x7C00 gives shift 10 and 5 bits, so a field of 16 becomes 16*255/31 = 131 and a field of
  // 31 becomes 255.
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  return static_cast<uint8_t>(v * 255 / ((1u << bits) - 1));
}

}  // namespace

// Reads the header at offset, or after a 14-byte file header, and checks that the pixels fit
// before the first output byte is written. On false, core is therefore left empty.
bool Dib32ToCore24(const plat::TBytes& b, size_t offset, plat::TBytes& core) {
  core.clear();
  size_t at = offset;
  const bool file = StartsBmpFile(b, at);
  if (file) at += 14;
  // At least 16 bytes are needed to read the header size and the 12-byte core fields.
  if (at > b.size() || b.size() - at < 16) return false;
  const uint32_t headerSize = U32At(b, at);
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = 0;
  // A 12-byte core header has 16-bit unsigned sizes and no compression field; a header of 40 bytes
  // or more has signed 32-bit sizes.
  if (headerSize == 12) {
    width = U16At(b, at + 4);
    height = U16At(b, at + 6);
    bitCount = U16At(b, at + 10);
  } else if (headerSize >= 40 && b.size() - at >= 40) {
    width = static_cast<int32_t>(U32At(b, at + 4));
    height = static_cast<int32_t>(U32At(b, at + 8));
    bitCount = U16At(b, at + 14);
    compression = U32At(b, at + 16);
  } else {
    return false;
  }
  if (bitCount != 32 || (compression != 0 && compression != 3)) return false;
  // A negative height marks rows stored top-down.
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF;
  // Pixels follow the header unless overridden below; the sum is 64-bit so a huge header size
  // cannot wrap.
  uint64_t pixels = at + uint64_t{headerSize};
  if (compression == 3) {
    // The masks end a header of 52 bytes or more, else follow a 40-byte one.
    const size_t masks = at + 40;
    if (b.size() < masks + 12) return false;
    red = U32At(b, masks);
    green = U32At(b, masks + 4);
    blue = U32At(b, masks + 8);
    // With exactly a 40-byte header the three masks sit between the header and the pixels, so the
    // pixels start 12 bytes later.
    if (headerSize == 40) pixels += 12;
  }
  if (file) {
    const uint32_t declared = U32At(b, offset + 10);
    // A file's own pixel offset wins when it lies past both headers and inside the buffer.
    if (declared >= 14 + uint64_t{headerSize} && declared < b.size() - offset) pixels = offset + uint64_t{declared};
  }
  const uint64_t rowIn = static_cast<uint64_t>(width) * 4;
  // Dividing avoids overflow. For example, width 3 and height 2 need two rows of 12 bytes, so at
  // least 24 bytes must follow pixels.
  if (pixels > b.size() || (b.size() - pixels) / rowIn < static_cast<uint64_t>(height)) return false;
  // Output rows are padded to 4 bytes: width 5 gives 15 bytes, rounded up to 16, so each row gets
  // one zero byte.
  const uint64_t rowOut = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
  core.reserve(static_cast<size_t>(12 + rowOut * height));
  plat::ByteWriter w(core);
  w.U32(12);
  w.U16(static_cast<uint16_t>(width));
  w.U16(static_cast<uint16_t>(height));
  w.U16(1);
  w.U16(24);
  for (int64_t y = 0; y < height; ++y) {
    const int64_t source = topDown ? height - 1 - y : y;  // rows are written bottom-up
    const size_t row = static_cast<size_t>(pixels + static_cast<uint64_t>(source) * rowIn);
    for (int64_t x = 0; x < width; ++x) {
      const uint32_t pixel = U32At(b, row + static_cast<size_t>(x) * 4);
      // Each pixel is written blue, green, red, the byte order of 24-bit pixels; alpha is never
      // read.
      w.U8(Channel(pixel, blue));
      w.U8(Channel(pixel, green));
      w.U8(Channel(pixel, red));
    }
    w.Zeros(static_cast<size_t>(rowOut - static_cast<uint64_t>(width) * 3));
  }
  return true;
}

std::unique_ptr<TBgPicRecord> TBgPicRecord::CreateFromBiff8(const TxBaseRecord& record) {
  // Fewer than 8 bytes cannot hold the header whose size field is read next.
  if (record.Data.size() < static_cast<size_t>(kHeaderSize)) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  auto r = std::make_unique<TBgPicRecord>();
  r->ImageType = TXlsImgType::Bmp;
  r->FromBiff8 = true;
  // For example, a size field of 20000 gives a DeclaredSize of 20008.
  r->DeclaredSize = int64_t{kHeaderSize} + U32At(record.Data, 4);
  // Only what the chain holds, never past the announced size.
  int64_t held = 0;
  // This first pass only sizes the reservation.
  for (const TxBaseRecord* c = &record; c; c = c->Continue.get()) held += static_cast<int64_t>(c->Data.size());
  r->PictureData.reserve(static_cast<size_t>(std::min(held, r->DeclaredSize)));
  for (const TxBaseRecord* c = &record; c; c = c->Continue.get()) {
    const int64_t room = r->DeclaredSize - static_cast<int64_t>(r->PictureData.size());
    // Bytes beyond the declared size are ignored.
    if (room <= 0) break;
    const size_t take = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(c->Data.size())));
    r->PictureData.insert(r->PictureData.end(), c->Data.begin(), c->Data.begin() + static_cast<std::ptrdiff_t>(take));
  }
  // A LoadedSize below DeclaredSize marks a chain that is too short; BuildBiff8Data raises on it.
  r->LoadedSize = static_cast<int64_t>(r->PictureData.size());
  return r;
}

std::unique_ptr<TBgPicRecord> TBgPicRecord::Create(TXlsImgType type, plat::TBytes bytes) {
  auto r = std::make_unique<TBgPicRecord>();
  r->ImageType = type;
  r->FromBiff8 = false;
  // Both sizes are set equal, so the length check in BuildBiff8Data does not apply to pictures
  // given here.
  r->LoadedSize = r->DeclaredSize = static_cast<int64_t>(bytes.size());
  r->PictureData = std::move(bytes);
  return r;
}

void TBgPicRecord::BuildBiff8Data() const {
  // The body is built once; later calls return the cache, even when the cached result is empty.
  if (built_) return;
  // This raises before built_ is set, so every later call raises again.
  if (FromBiff8 && LoadedSize != DeclaredSize) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  Biff8Data.clear();
  try {
    if (FromBiff8 && ImageType == TXlsImgType::Bmp) {
      // A BIFF8 bitmap of at most 24 bits is written back unchanged, header included.
      if (!IsBitmapAbove24Bits(PictureData, kHeaderSize)) {
        Biff8Data = PictureData;
      } else {
        plat::TBytes core;
        if (Dib32ToCore24(PictureData, kHeaderSize, core)) Biff8Data = WithHeader(core.data(), core.size());
      }
    } else if (ImageType == TXlsImgType::Bmp && !StartsBmpFile(PictureData, 0) &&
               !IsBitmapAbove24Bits(PictureData, 0)) {
      // A bare bitmap of at most 24 bits goes in as it is.
      Biff8Data = WithHeader(PictureData.data(), PictureData.size());
    } else {
      plat::TBytes bmp = PictureData;
      if (ImageType != TXlsImgType::Bmp) {
        TXlsImgType written = TXlsImgType::Unknown;
        // ConvertImage reports the type it wrote; anything but Bmp counts as failure and leaves
        // nothing to write.
        ConvertImage(PictureData, TXlsImgType::Bmp, written, bmp);
        if (written != TXlsImgType::Bmp) bmp.clear();
      }
      const plat::TBytes core = bmp.empty() ? plat::TBytes{} : CoreBitmapOfFile(bmp);
      if (!core.empty()) Biff8Data = WithHeader(core.data(), core.size());
    }
  } catch (const plat::Exception&) {
    // A conversion error leaves the body empty, which TotalSize and SaveToStream treat as nothing
    // to write.
    Biff8Data.clear();
  }
  built_ = true;
}

const plat::TBytes& TBgPicRecord::GetBiff8Data() const {
  BuildBiff8Data();
  return Biff8Data;
}

void TBgPicRecord::GetPicture(TXlsImgType& type, plat::TBytes& bytes) const {
  if (ImageType != TXlsImgType::Bmp) {
    type = ImageType;
    bytes = PictureData;
    return;
  }
  type = TXlsImgType::Unknown;
  bytes.clear();
  try {
    // A BIFF8 body has its 8-byte header skipped and is rebuilt as a BMP file before conversion.
    const plat::TBytes bmp = FromBiff8 ? DibToBmp(PictureData, kHeaderSize) : PictureData;
    plat::TBytes png;
    ConvertImage(bmp, TXlsImgType::Png, type, png);
    // An Unknown type means the hook could not convert, so bytes stay empty.
    if (type != TXlsImgType::Unknown) bytes = std::move(png);
  } catch (const plat::Exception&) {
    type = TXlsImgType::Unknown;
    bytes.clear();
  }
}

// The built body and its flag are copied too, so the clone does not rebuild.
std::unique_ptr<TBaseRecord> TBgPicRecord::ShallowClone() const {
  auto r = std::make_unique<TBgPicRecord>();
  r->PictureData = PictureData;
  r->Biff8Data = Biff8Data;
  r->built_ = built_;
  r->FromBiff8 = FromBiff8;
  r->LoadedSize = LoadedSize;
  r->DeclaredSize = DeclaredSize;
  r->ImageType = ImageType;
  return r;
}

// Biff8Data and built_ keep their defaults, so this clone builds its body again on first need.
std::unique_ptr<TBaseRecord> TBgPicRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  auto r = std::make_unique<TBgPicRecord>();
  r->PictureData = PictureData;
  r->FromBiff8 = FromBiff8;
  r->LoadedSize = LoadedSize;
  r->DeclaredSize = DeclaredSize;
  r->ImageType = ImageType;
  return r;
}

int32_t TBgPicRecord::ContinueCount(int64_t size) {
  // For example, 8220 bytes need no CONTINUE and 8221 need one. 16432 bytes (8220 + 8212) still
  // need one, and 16433 need two.
  if (size <= kFirstPart) return 0;
  return static_cast<int32_t>((size - kFirstPart - 1) / kContinuePart + 1);
}

int32_t TBgPicRecord::TotalSizeNoHeaders() const { return static_cast<int32_t>(GetBiff8Data().size()); }

int32_t TBgPicRecord::TotalSize() const {
  const int64_t size = static_cast<int64_t>(GetBiff8Data().size());
  if (size == 0) return 0;
  // The BITMAP record and every CONTINUE each add a 4-byte header, so a body of 8221 bytes takes
  // 8221 + 4 + 4 = 8229.
  return static_cast<int32_t>(size + 4 + 4 * int64_t{ContinueCount(size)});
}

void TBgPicRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  const plat::TBytes& body = GetBiff8Data();
  const int64_t size = static_cast<int64_t>(body.size());
  // An empty body writes no record at all, matching a TotalSize of zero.
  if (size == 0) return;
  int64_t at = 0;
  uint16_t id = kId;
  int32_t part = kFirstPart;
  while (at < size) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(part, size - at));
    writer.WriteRecordHeader(id, static_cast<uint16_t>(n));
    writer.WriteBytesRange(body, static_cast<int32_t>(at), n);
    at += n;
    // After the first part, every record is a CONTINUE carrying up to kContinuePart bytes.
    id = kContinueId;
    part = kContinuePart;
  }
}

}  // namespace dzv
