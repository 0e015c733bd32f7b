/*
 * Frames zlib streams by hand around raw deflate data. Compress writes the two header bytes, then
 * the deflate output, then the big-endian Adler-32 tail to the caller's stream. Decompress skips
 * the header and tail and inflates what lies between. Both move data through one 4192-byte stack
 * buffer per pass, and every zlib failure becomes EDecompressionError through RaiseZlib.
 */
#include "engine/drawingrecords/Compressor.h"

#include <zlib.h>

#include <algorithm>

#include "engine/core/DzvConsts.h"

namespace dzv {

namespace {

constexpr int32_t kOutBufferSize = 4192;
constexpr int64_t kAdlerBlock = 5552;
constexpr uint32_t kAdlerBase = 65521;

// Falls back on a fixed text when zError gives none; Compress raises through it as well.
[[noreturn]] void RaiseZlib(int code) {
  const char* text = zError(code);
  throw EDecompressionError(std::string_view(text != nullptr ? text : "zlib error"));
}

}  // namespace

// Blocks of 5552 bytes are the longest runs b can sum without passing 32 bits before the modulo.
// Empty input gives 1, since a starts at 1 and b at 0.
uint32_t TCompressor::Adler32(const uint8_t* data, int64_t count) {
  uint32_t a = 1;
  uint32_t b = 0;
  while (count > 0) {
    const int64_t n = std::min(count, kAdlerBlock);
    for (int64_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
    data += n;
    count -= n;
  }
  return (b << 16) | a;
}

void TCompressor::Compress(const plat::TBytes& bytes, int64_t offset, plat::TStream& stream) {
  offset = std::clamp<int64_t>(offset, 0, static_cast<int64_t>(bytes.size()));
  const uint8_t header[2] = {0x78, 0x9C};
  stream.WriteBuffer(header, 2);
  z_stream z{};
  // Negative window bits stop deflate writing its own header and checksum, so this method writes
  // both around its output.
  if (deflateInit2(&z, CompressorCompressionLevel(), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    RaiseZlib(Z_STREAM_ERROR);
  const uint8_t* in = bytes.data() + offset;
  const int64_t inSize = static_cast<int64_t>(bytes.size()) - offset;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(inSize);
  uint8_t out[kOutBufferSize];
  int rc;
  do {
    z.next_out = out;
    z.avail_out = sizeof out;
    // All input is given at once with Z_FINISH; each pass writes what fits in the buffer, and the
    // loop ends only when deflate reports the end of the stream.
    rc = deflate(&z, Z_FINISH);
    if (rc == Z_STREAM_ERROR) {
      deflateEnd(&z);
      RaiseZlib(rc);
    }
    stream.WriteBuffer(out, static_cast<int64_t>(sizeof out - z.avail_out));
  } while (rc != Z_STREAM_END);
  deflateEnd(&z);
  const uint32_t adler = Adler32(in, inSize);
  const uint8_t tail[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
  stream.WriteBuffer(tail, 4);
}

void TCompressor::Decompress(const plat::TBytes& bytes, int64_t offset, plat::TStream& stream, int64_t maxSize) {
  // The four-byte checksum tail is left out of the input, so it is never read or compared.
  const int64_t begin = offset + 2;
  const int64_t end = static_cast<int64_t>(bytes.size()) - 4;
  if (offset < 0 || begin > end) RaiseZlib(Z_DATA_ERROR);
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) RaiseZlib(Z_STREAM_ERROR);
  z.next_in = const_cast<Bytef*>(bytes.data() + begin);
  z.avail_in = static_cast<uInt>(end - begin);
  uint8_t out[kOutBufferSize];
  int64_t written = 0;
  for (;;) {
    z.next_out = out;
    z.avail_out = sizeof out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const int64_t n = static_cast<int64_t>(sizeof out - z.avail_out);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      // Input that ends before the stream does is damaged data too.
      RaiseZlib(rc == Z_BUF_ERROR ? Z_DATA_ERROR : rc);
    }
    // Tested before writing, so the stream never receives more than maxSize bytes, even in part.
    if (maxSize >= 0 && written + n > maxSize) {
      inflateEnd(&z);
      RaiseZlib(Z_DATA_ERROR);
    }
    stream.WriteBuffer(out, n);
    written += n;
    if (rc == Z_STREAM_END) break;
  }
  inflateEnd(&z);
}

void TCompressor::CompressMetafile(const plat::TBytes& bytes, plat::TStream& stream, bool noPlaceable) {
  int64_t offset = 0;
  if (!noPlaceable && bytes.size() >= 5 && bytes[0] == 0xD7 && bytes[1] == 0xCD && bytes[2] == 0xC6 &&
      bytes[3] == 0x9A)
    offset = kPlaceableWmfHeaderSize;
  Compress(bytes, offset, stream);
}

}  // namespace dzv
