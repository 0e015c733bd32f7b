/*
 * Identifies picture bytes by their leading signatures, turns types a workbook cannot store into
 * PNG, reads the EXIF orientation of JPEG files, and wraps DIBs in bitmap file headers and back.
 * Conversion goes through one function-static converter slot that SetImageToPngConverter fills.
 * ConvertImage, ConvertImageToPng and NormalizeImage all use that slot and raise message 47 while
 * it is empty. The bitmap helpers work on raw little-endian header fields read with U16At and
 * U32At.
 */
#include "engine/containers/Pictures.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/DzvMessages.h"
#include "platform/rtl/BinaryIO.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// A function-local static, so the slot exists before the first SetImageToPngConverter call and is
// shared by every conversion.
TImageToPngConverter& Converter() {
  static TImageToPngConverter converter;
  return converter;
}

[[noreturn]] void RaiseImageInvalid() { DzvRaiseCoreError(47); }

// More bytes follow offset than the signature holds, and they begin with it.
bool HasSignature(const plat::TBytes& b, size_t offset, std::initializer_list<uint8_t> signature) {
  // Needs strictly more bytes than the signature, so bytes that are exactly the signature are not
  // recognised; an offset at or past the end gives false.
  if (offset >= b.size() || b.size() - offset <= signature.size()) return false;
  return std::memcmp(b.data() + offset, signature.begin(), signature.size()) == 0;
}

uint16_t U16At(const plat::TBytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t U32At(const plat::TBytes& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

}  // namespace

void SetImageToPngConverter(TImageToPngConverter converter) { Converter() = std::move(converter); }

TXlsImgType GetImageType(const plat::TBytes& bytes) { return GetImageTypeAt(bytes, 0); }

TXlsImgType GetImageTypeAt(const plat::TBytes& b, size_t offset) {
  // Tested first and 40 bytes in; the tests below all look at the start, in a fixed order, so the
  // first match wins.
  if (HasSignature(b, offset + 40, {0x20, 0x45, 0x4D, 0x46})) return TXlsImgType::Emf;
  if (HasSignature(b, offset, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A})) return TXlsImgType::Png;
  if (HasSignature(b, offset, {0xFF, 0xD8, 0xFF})) return TXlsImgType::Jpeg;
  if (HasSignature(b, offset, {0xD7, 0xCD, 0xC6, 0x9A})) return TXlsImgType::Wmf;
  if (HasSignature(b, offset, {0x42, 0x4D})) return TXlsImgType::Bmp;
  if (HasSignature(b, offset, {0x4D, 0x4D, 0x00, 0x2A}) || HasSignature(b, offset, {0x49, 0x49, 0x2A, 0x00}))
    return TXlsImgType::Tiff;
  if (HasSignature(b, offset, {0x47, 0x49, 0x46})) return TXlsImgType::Gif;
  return TXlsImgType::Unknown;
}

void ConvertImage(const plat::TBytes& bytes, TXlsImgType target, TXlsImgType& type, plat::TBytes& newBytes) {
  // Raises core message 47 when no converter has been installed.
  if (!Converter()) RaiseImageInvalid();
  TXlsImgType written = TXlsImgType::Unknown;
  newBytes = Converter()(bytes, target, written);
  // The converter reports the type it actually wrote, which may differ from target; callers get
  // that type, not the one requested.
  type = written;
}

void ConvertImageToPng(const plat::TBytes& bytes, TXlsImgType& type, plat::TBytes& newBytes) {
  ConvertImage(bytes, TXlsImgType::Png, type, newBytes);
}

void NormalizeImage(plat::TBytes& bytes, TXlsImgType& type, bool bitmapsAllowed) {
  // Worked out before conversion, while type still holds the incoming value; a BMP of 24 bits or
  // fewer with bitmaps allowed is kept as it is.
  const bool convertBitmap = type == TXlsImgType::Bmp && (!bitmapsAllowed || IsBitmapAbove24Bits(bytes, 0));
  if (type == TXlsImgType::Unknown || type == TXlsImgType::Gif || type == TXlsImgType::Tiff || convertBitmap) {
    plat::TBytes converted;
    ConvertImageToPng(bytes, type, converted);
    bytes = std::move(converted);
  }
  // Checked again because the converter reports the type it wrote: if that is still Unknown, GIF
  // or TIFF, the converted bytes have already replaced the input when message 47 is raised.
  if (type == TXlsImgType::Unknown || type == TXlsImgType::Gif || type == TXlsImgType::Tiff) RaiseImageInvalid();
}

bool IsBitmapAbove24Bits(const plat::TBytes& b, size_t offset) {
  size_t at = offset;
  // Accepts a whole bitmap file or a bare DIB: when the file signature is present, the 14-byte
  // file header is skipped.
  if (HasSignature(b, at, {0x42, 0x4D})) at += 14;
  if (at >= b.size() || b.size() - at < 16) return false;
  const uint32_t headerSize = U16At(b, at);
  // A 12-byte core header keeps the bit count at offset 10, larger headers keep it at 14; a
  // 40-byte header with 32 bits per pixel gives true.
  const uint16_t bitCount = headerSize > 12 ? U16At(b, at + 14) : U16At(b, at + 10);
  return bitCount > 24;
}

plat::TBytes DibToBmp(const plat::TBytes& dib, size_t offset) {
  if (offset > dib.size() || dib.size() - offset < 12) RaiseImageInvalid();
  const uint32_t headerSize = U32At(dib, offset);
  uint32_t bitCount = 0, colorsUsed = 0, compression = 0;
  if (headerSize > 12) {
    if (dib.size() - offset < 40) RaiseImageInvalid();
    bitCount = U16At(dib, offset + 14);
    compression = U32At(dib, offset + 16);
    colorsUsed = U32At(dib, offset + 32);
  } else {
    bitCount = U16At(dib, offset + 10);
  }
  const uint32_t entrySize = headerSize > 12 ? 4 : 3;
  // A colour table only below 16 bits, of the size the header gives when it
  // gives one; 16- and 32-bit bitmaps with bit fields carry three masks.
  uint64_t tableSize = 0;
  if (bitCount <= 8) {
    const uint64_t full = uint64_t{1} << bitCount;
    // For an 8-bit DIB with a 40-byte header and no colours-used count, the table is 256 * 4 =
    // 1024 bytes, so pixels below is 14 + 40 + 1024 = 1078.
    tableSize = (colorsUsed != 0 && colorsUsed < full ? colorsUsed : full) * entrySize;
  } else if (headerSize == 40 && compression == 3) {
    tableSize = 12;
  }
  const uint64_t total = 14 + (dib.size() - offset);
  const uint64_t pixels = 14 + uint64_t{headerSize} + tableSize;
  plat::TBytes bmp;
  bmp.reserve(static_cast<size_t>(total));
  plat::ByteWriter w(bmp);
  w.U8('B');
  w.U8('M');
  w.U32(static_cast<uint32_t>(total));
  w.U32(0);
  w.U32(static_cast<uint32_t>(pixels));
  w.Bytes(dib.data() + offset, dib.size() - offset);
  return bmp;
}

bool BmpToCoreDib(const plat::TBytes& bmp, plat::TStream& stream) {
  if (bmp.size() < 14 + 12) return false;
  const uint32_t headerSize = U16At(bmp, 14);
  if (headerSize < 12) return false;
  if (headerSize == 12) {
    stream.WriteBuffer(bmp.data() + 14, static_cast<int64_t>(bmp.size() - 14));
    return true;
  }
  if (headerSize < 40 || bmp.size() < 14 + uint64_t{headerSize}) return false;
  const int32_t width = static_cast<int32_t>(U32At(bmp, 18));
  const int32_t height = static_cast<int32_t>(U32At(bmp, 22));
  // Core headers hold width and height as unsigned 16-bit values, so negative values and values
  // above 32766 are refused.
  if (width < 0 || width > 32766 || height < 0 || height > 32766) return false;
  const uint16_t bitCount = U16At(bmp, 28);
  const uint32_t colorsUsed = U32At(bmp, 46);
  plat::TBytes out;
  plat::ByteWriter w(out);
  w.U32(12);
  w.U16(static_cast<uint16_t>(width));
  w.U16(static_cast<uint16_t>(height));
  w.Bytes(bmp.data() + 26, 4);  // planes and bit count
  size_t at = 14 + headerSize;
  if (bitCount <= 8) {
    // Core headers are read with 3-byte colour entries: drop the fourth
    // byte of each 4-byte entry.
    const uint32_t full = 1u << bitCount;
    const uint32_t entries = colorsUsed != 0 && colorsUsed < full ? colorsUsed : full;
    if (bmp.size() - at < uint64_t{entries} * 4) return false;
    // The output table always has the full 1 << bitCount entries: for a 4-bit bitmap with
    // colorsUsed 5, this copies 5 entries, writes 11 zero entries, then skips the 20 source bytes.
    for (uint32_t i = 0; i < full; ++i) {
      if (i < entries) w.Bytes(bmp.data() + at + i * 4, 3);
      else w.Zeros(3);
    }
    at += entries * 4;
  }
  w.Bytes(bmp.data() + at, bmp.size() - at);
  stream.WriteBytes(out);
  return true;
}

int32_t GetJpegOrientation(const plat::TBytes& b) {
  if (!HasSignature(b, 0, {0xFF, 0xD8, 0xFF})) return 0;
  // Walks the segments after the start marker: each begins with 0xFF, a marker code and a
  // big-endian length that includes its own two bytes, so the next segment starts at pos + 2 +
  // length.
  size_t pos = 2;
  for (;;) {
    if (pos + 4 > b.size() || b[pos] != 0xFF) return 0;
    const uint8_t marker = b[pos + 1];
    // Only application segments are searched; the first segment of any other kind ends the walk
    // with 0.
    if (marker < 0xE0) return 0;
    const size_t length = static_cast<size_t>(b[pos + 2] << 8 | b[pos + 3]);
    // The first APP1 segment that starts with the Exif identifier decides the result; its TIFF
    // header follows the identifier at pos + 10.
    if (marker == 0xE1 && pos + 10 <= b.size() && std::memcmp(b.data() + pos + 4, "Exif\0\0", 6) == 0) {
      const size_t tiff = pos + 10;
      const size_t end = std::min(b.size(), pos + 2 + length);
      if (end < tiff || end - tiff < 9) return 0;
      bool big;
      if (b[tiff] == 'M' && b[tiff + 1] == 'M') big = true;
      else if (b[tiff] == 'I' && b[tiff + 1] == 'I') big = false;
      else return 0;
      auto u16 = [&](size_t at) -> uint32_t {
        return big ? (b[at] << 8 | b[at + 1]) : (b[at] | b[at + 1] << 8);
      };
      auto u32 = [&](size_t at) -> uint32_t {
        return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at) | u16(at + 2) << 16);
      };
      if (u16(tiff + 2) != 42) return 0;
      const uint64_t dir = tiff + uint64_t{u32(tiff + 4)};
      if (dir >= end || end - dir < 5) return 0;
      const uint32_t entries = u16(static_cast<size_t>(dir));
      size_t at = static_cast<size_t>(dir) + 2;
      // Each directory entry takes 12 bytes: tag, type, count, then value. Only the first
      // directory is searched.
      for (uint32_t i = 0; i < entries && end - at >= 13; ++i, at += 12) {
        if (u16(at) != 0x0112) continue;
        // The orientation tag must hold one 16-bit value; any other form gives 0.
        if (u16(at + 2) != 3 || u32(at + 4) != 1) return 0;
        const uint32_t v = u16(at + 8);
        // EXIF value 6 gives 5. Value 1 and values outside 1 to 8 give 0.
        return v >= 2 && v <= 8 ? static_cast<int32_t>(v - 1) : 0;
      }
      return 0;
    }
    pos += 2 + length;
  }
}

TJpegOrientationTransform JpegOrientationTransform(int32_t orientation) {
  static constexpr TJpegOrientationTransform kTransforms[8] = {
      {0, false, false}, {0, true, false},  {180, false, false}, {0, false, true},
      {270, false, true}, {90, false, false}, {90, false, true},  {270, false, false},
  };
  // Index 5, from EXIF value 6, turns the picture 90 degrees clockwise with no flips.
  return orientation >= 0 && orientation < 8 ? kTransforms[orientation] : TJpegOrientationTransform{};
}

}  // namespace dzv
