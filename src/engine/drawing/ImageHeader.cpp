/*
 * Reads only the header of PNG, JPEG, GIF, BMP, TIFF, EMF or WMF bytes to learn the image type,
 * pixel size, pixel format and resolution, without decoding pixels. ReadImageHeader picks a reader
 * by the leading signature. Each reader walks the bytes through Reader, which raises
 * plat::EReadError on a read past the end, and ReadImageHeader turns that into the same core error
 * 47 that malformed headers raise. Missing, zero or non-finite resolutions become 96 through
 * PositiveOr96, and ReadJpeg reuses ReadTiff for an EXIF block.
 */
#include "engine/drawing/ImageHeader.h"

#include <cmath>
#include <climits>
#include <cstring>
#include <string_view>

#include "engine/core/DzvMessages.h"
#include "platform/rtl/BinaryIO.h"

namespace dzv {
namespace {

constexpr double kInchesPerMetre = 0.0254;
constexpr double kMillimetresPerInch = 25.4;

[[noreturn]] void Invalid() { DzvRaiseCoreError(47); }

// A bounded reader in either byte order; truncation raises plat::EReadError.
class Reader {
 public:
  Reader(const plat::TBytes& bytes, bool bigEndian) : r_(bytes.data(), bytes.size()), big_(bigEndian) {}
  void SetBigEndian(bool big) { big_ = big; }
  void Seek(size_t pos) { r_.Seek(pos); }
  void Skip(size_t count) { r_.Skip(count); }
  size_t Position() const { return r_.Position(); }
  size_t Remaining() const { return r_.Remaining(); }
  uint8_t U8() { return r_.U8(); }
  uint16_t U16() {
    const uint16_t v = r_.U16();
    // ByteReader yields little-endian values, so big-endian ones are byte-swapped: stored bytes
    // 0x01 0x02 read as 0x0201 and swap to 0x0102.
    return big_ ? static_cast<uint16_t>(v >> 8 | v << 8) : v;
  }
  uint32_t U32() {
    if (!big_) return r_.U32();
    const uint32_t hi = U16();
    return hi << 16 | U16();
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // Always consumes size bytes, whether or not they match; ReadGif seeks back before it tries a
  // second tag.
  bool Tag(const char* tag, size_t size) {
    const auto b = r_.Bytes(size);
    return std::memcmp(b.data(), tag, size) == 0;
  }
  std::string_view Bytes(size_t size) {
    const auto b = r_.Bytes(size);
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  }

 private:
  plat::ByteReader r_;
  bool big_;
};

bool StartsWith(const plat::TBytes& b, std::initializer_list<uint8_t> signature, size_t at = 0) {
  if (b.size() < at + signature.size()) return false;
  return std::memcmp(b.data() + at, signature.begin(), signature.size()) == 0;
}

// Replaces NaN, infinity, zero and negative densities with 96; a BMP storing 0 pixels per metre
// gets 96.
double PositiveOr96(double dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : 96; }

TImageHeader ReadPng(const plat::TBytes& bytes) {
  Reader r(bytes, true);
  r.Seek(8);
  TImageHeader h{TXlsImgType::Png, TUIImageKind::Bitmap};
  // The first chunk must be IHDR with length 13, directly after the 8-byte signature.
  if (r.U32() != 13 || !r.Tag("IHDR", 4)) Invalid();
  h.Width = r.I32();
  h.Height = r.I32();
  const uint8_t depth = r.U8(), colorType = r.U8();
  // PNG colour type 3 is a palette (bit depth 1 gives Indexed1, others Indexed8); the types with
  // alpha (4 and 6) give Argb32; greyscale and RGB without alpha give Rgb24.
  h.PixelFormat = colorType == 3 ? (depth == 1 ? TUIPixelFormat::Indexed1 : TUIPixelFormat::Indexed8)
                  : (colorType & 4) != 0 || colorType == 6 ? TUIPixelFormat::Argb32
                                                           : TUIPixelFormat::Rgb24;
  r.Skip(3 + 4);  // compression, filter, interlace, CRC
  // The chunks before the image data; pHYs in pixels per metre when its
  // unit is 1.
  while (r.Remaining() >= 12) {
    const uint32_t length = r.U32();
    const std::string_view type = r.Bytes(4);
    if (type == "IDAT" || type == "IEND") break;
    if (length > r.Remaining()) Invalid();
    if (type == "pHYs" && length == 9) {
      const uint32_t x = r.U32(), y = r.U32();
      if (r.U8() == 1) {
        // Only unit 1 (metre) is converted; other units leave DpiX and DpiY as constructed.
        h.DpiX = PositiveOr96(x * kInchesPerMetre);
        h.DpiY = PositiveOr96(y * kInchesPerMetre);
      }
      r.Skip(4);
      break;
    }
    r.Skip(length);
    r.Skip(4);
  }
  return h;
}

TImageHeader ReadTiff(const plat::TBytes& bytes, double* rawDpiX = nullptr, double* rawDpiY = nullptr);

TImageHeader ReadJpeg(const plat::TBytes& bytes) {
  Reader r(bytes, true);
  r.Seek(2);
  TImageHeader h{TXlsImgType::Jpeg, TUIImageKind::Bitmap};
  double jfifX = 0, jfifY = 0, exifX = 0, exifY = 0;
  bool haveSize = false;
  while (!haveSize) {
    if (r.U8() != 0xFF) Invalid();
    uint8_t marker = r.U8();
    while (marker == 0xFF) marker = r.U8();  // fill bytes
    // SOI, TEM and RST0 to RST7 are standalone markers with no length field, so the loop moves
    // straight on to the next marker.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) Invalid();  // no frame header before the scan
    const uint16_t length = r.U16();
    // The length counts its own two bytes, so the body is length - 2 bytes long, and end marks
    // where the next marker starts whatever the branches below read.
    if (length < 2 || length - 2u > r.Remaining()) Invalid();
    const size_t end = r.Position() + length - 2;
    if (marker == 0xE0 && length >= 16 && r.Tag("JFIF\0", 5)) {
      r.Skip(2);  // version
      const uint8_t units = r.U8();
      const uint16_t x = r.U16(), y = r.U16();
      // In JFIF, unit 1 is dots per inch and unit 2 is dots per centimetre (118 × 2.54 ≈ 299.7
      // dpi); unit 0 gives only an aspect ratio and scales to 0, so EXIF or 96 takes over.
      const double scale = units == 1 ? 1 : units == 2 ? 2.54 : 0;
      jfifX = x * scale;
      jfifY = y * scale;
    } else if (marker == 0xE1 && length >= 8 && r.Tag("Exif\0\0", 6)) {
      // Copies the TIFF body that follows the Exif tag, so its offsets, which count from the TIFF
      // header, line up with ReadTiff's positions.
      const plat::TBytes block(bytes.begin() + static_cast<ptrdiff_t>(r.Position()),
                               bytes.begin() + static_cast<ptrdiff_t>(end));
      try {
        ReadTiff(block, &exifX, &exifY);  // IFD0 of the EXIF block's TIFF body
      } catch (const plat::Exception&) {
        exifX = exifY = 0;  // a broken EXIF block leaves the picture readable
      }
    } else if ((marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      r.Skip(1);  // precision
      h.Height = r.U16();
      h.Width = r.U16();
      h.PixelFormat = r.U8() == 1 ? TUIPixelFormat::Indexed8 : TUIPixelFormat::Rgb24;
      haveSize = true;
    }
    r.Seek(end);
  }
  // The JFIF density when it gives one in units, else the EXIF resolution.
  h.DpiX = PositiveOr96(jfifX > 0 ? jfifX : exifX);
  h.DpiY = PositiveOr96(jfifY > 0 ? jfifY : exifY);
  return h;
}

TImageHeader ReadGif(const plat::TBytes& bytes) {
  Reader r(bytes, false);
  r.Seek(3);
  if (!r.Tag("87a", 3)) {
    r.Seek(3);
    if (!r.Tag("89a", 3)) Invalid();
  }
  TImageHeader h{TXlsImgType::Gif, TUIImageKind::Bitmap};
  h.Width = r.U16();
  h.Height = r.U16();
  h.PixelFormat = TUIPixelFormat::Indexed8;
  return h;
}

TImageHeader ReadBmp(const plat::TBytes& bytes) {
  Reader r(bytes, false);
  r.Seek(14);
  TImageHeader h{TXlsImgType::Bmp, TUIImageKind::Bitmap};
  const uint32_t headerSize = r.U32();
  uint16_t bitCount = 0;
  // A 12-byte core header holds unsigned 16-bit dimensions and no resolution; headers of 40 bytes
  // or more hold signed 32-bit dimensions plus pixels per metre.
  if (headerSize == 12) {
    h.Width = r.U16();
    h.Height = r.U16();
    r.Skip(2);
    bitCount = r.U16();
  } else if (headerSize >= 40) {
    h.Width = r.I32();
    const int32_t height = r.I32();
    // Negating INT32_MIN would overflow, so that height is rejected before its sign is dropped.
    if (height == INT32_MIN) Invalid();
    h.Height = height < 0 ? -height : height;  // negative: rows top down
    r.Skip(2);
    bitCount = r.U16();
    r.Skip(4 + 4);  // compression, image size
    h.DpiX = PositiveOr96(r.I32() * kInchesPerMetre);
    h.DpiY = PositiveOr96(r.I32() * kInchesPerMetre);
  } else {
    Invalid();
  }
  // Bit counts up to 8 other than 1 (such as 4, 8 or 0) map to Indexed8, and 16 and 24 map to
  // Rgb24.
  h.PixelFormat = bitCount == 1 ? TUIPixelFormat::Indexed1
                  : bitCount <= 8 ? TUIPixelFormat::Indexed8
                  : bitCount == 32 ? TUIPixelFormat::Argb32
                                   : TUIPixelFormat::Rgb24;
  return h;
}

// A RATIONAL value of a TIFF directory entry; 0 when the denominator is.
double Rational(Reader& r, uint32_t offset) {
  const size_t back = r.Position();
  r.Seek(offset);
  const double num = r.U32(), den = r.U32();
  r.Seek(back);
  return den == 0 ? 0 : num / den;
}

// The first image file directory of TIFF bytes (also the body of an EXIF
// block): size and resolution; the raw resolution (0 for none) on request.
TImageHeader ReadTiff(const plat::TBytes& bytes, double* rawDpiX, double* rawDpiY) {
  if (bytes.size() < 8) Invalid();
  const bool big = bytes[0] == 'M';
  if (!(bytes[0] == bytes[1] && (bytes[0] == 'M' || bytes[0] == 'I'))) Invalid();
  Reader r(bytes, big);
  r.Seek(2);
  if (r.U16() != 42) Invalid();
  r.Seek(r.U32());
  const uint16_t count = r.U16();
  // Each directory entry is 12 bytes, so the count must fit in the bytes left; 100 bytes left
  // allow at most 8 entries.
  if (count > r.Remaining() / 12) Invalid();
  TImageHeader h{TXlsImgType::Tiff, TUIImageKind::Bitmap};
  h.PixelFormat = TUIPixelFormat::Rgb24;
  double x = 0, y = 0;
  uint32_t unit = 2;  // inches
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t tag = r.U16(), type = r.U16();
    r.Skip(4);  // count
    // SHORT values sit in the first two bytes of the value field.
    const uint32_t value = type == 3 ? r.U16() : r.U32();
    if (type == 3) r.Skip(2);
    // Tags 256 and 257 are the image width and length, 282 and 283 the X and Y resolution, and 296
    // the resolution unit.
    switch (tag) {
      case 256: h.Width = static_cast<int32_t>(value); break;
      case 257: h.Height = static_cast<int32_t>(value); break;
      case 282: x = type == 5 ? Rational(r, value) : 0; break;
      case 283: y = type == 5 ? Rational(r, value) : 0; break;
      case 296: unit = value; break;
      default: break;
    }
  }
  // Unit 2 is inches and unit 3 centimetres (×2.54); unit 1 has no absolute size and scales to 0.
  // XResolution 300/1 with unit 2 gives 300.
  const double scale = unit == 2 ? 1 : unit == 3 ? 2.54 : 0;
  h.DpiX = PositiveOr96(x * scale);
  h.DpiY = PositiveOr96(y * scale);
  // The raw value stays 0 for a missing resolution, so ReadJpeg can tell it apart from the 96
  // default.
  if (rawDpiX) *rawDpiX = x * scale;
  if (rawDpiY) *rawDpiY = y * scale;
  return h;
}

TImageHeader ReadEmf(const plat::TBytes& bytes) {
  Reader r(bytes, false);
  if (r.U32() != 1) Invalid();  // EMR_HEADER
  r.Seek(24);
  const int32_t left = r.I32(), top = r.I32(), right = r.I32(), bottom = r.I32();  // 0.01 mm
  r.Seek(72);
  // The reference device size in pixels and in millimetres; their ratio gives the resolution, so
  // 1920 pixels over 508 mm is 1920 × 25.4 / 508 = 96 dpi.
  const int32_t devX = r.I32(), devY = r.I32(), mmX = r.I32(), mmY = r.I32();
  if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0) Invalid();
  TImageHeader h{TXlsImgType::Emf, TUIImageKind::Metafile};
  h.DpiX = devX * kMillimetresPerInch / mmX;
  h.DpiY = devY * kMillimetresPerInch / mmY;
  // Converts the frame width from 0.01 mm to inches to device pixels: 2540 units is 25.4 mm, or 1
  // inch, or 96 pixels at 96 dpi. The double cast keeps right - left from overflowing int.
  h.Width = static_cast<int32_t>(std::lround((static_cast<double>(right) - left) / 100 / kMillimetresPerInch * h.DpiX));
  h.Height = static_cast<int32_t>(std::lround((static_cast<double>(bottom) - top) / 100 / kMillimetresPerInch * h.DpiY));
  h.PixelFormat = TUIPixelFormat::Argb32;
  return h;
}

// A placeable metafile: its bounds in logical units and the units per inch,
// shown at 96 dots per inch.
TImageHeader ReadWmf(const plat::TBytes& bytes) {
  Reader r(bytes, false);
  r.Seek(6);
  const int16_t left = static_cast<int16_t>(r.U16()), top = static_cast<int16_t>(r.U16());
  const int16_t right = static_cast<int16_t>(r.U16()), bottom = static_cast<int16_t>(r.U16());
  const uint16_t unitsPerInch = r.U16();
  if (unitsPerInch == 0) Invalid();
  TImageHeader h{TXlsImgType::Wmf, TUIImageKind::Metafile};
  // A box 1440 units wide at 1440 units per inch is 1 inch, or 96 pixels; abs accepts right <
  // left.
  h.Width = static_cast<int32_t>(std::lround(std::abs(right - left) * 96.0 / unitsPerInch));
  h.Height = static_cast<int32_t>(std::lround(std::abs(bottom - top) * 96.0 / unitsPerInch));
  h.PixelFormat = TUIPixelFormat::Argb32;
  return h;
}

}  // namespace

TImageHeader ReadImageHeader(const plat::TBytes& bytes) {
  TImageHeader h;
  try {
    // Signatures are tested in this order. EMF is recognised by " EMF" at byte 40 of its header
    // rather than at the start, and an unknown signature raises error 47.
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
      h = ReadPng(bytes);
    else if (StartsWith(bytes, {0xFF, 0xD8, 0xFF}))
      h = ReadJpeg(bytes);
    else if (StartsWith(bytes, {'G', 'I', 'F'}))
      h = ReadGif(bytes);
    else if (StartsWith(bytes, {'B', 'M'}))
      h = ReadBmp(bytes);
    else if (StartsWith(bytes, {'I', 'I', 42, 0}) || StartsWith(bytes, {'M', 'M', 0, 42}))
      h = ReadTiff(bytes);
    else if (StartsWith(bytes, {' ', 'E', 'M', 'F'}, 40))
      h = ReadEmf(bytes);
    else if (StartsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A}))
      h = ReadWmf(bytes);
    else
      Invalid();
  } catch (const EDudoZovException&) {
    throw;
  } catch (const plat::EReadError&) {
    // A truncated header surfaces as the same core error as a malformed one.
    Invalid();
  }
  // A zero or negative size is rejected for every format, such as a BMP with width -5 or a GIF
  // with width 0.
  if (h.Width <= 0 || h.Height <= 0) Invalid();
  return h;
}

}  // namespace dzv
