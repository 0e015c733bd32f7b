/*
 * Encodes a QImage as a single-frame GIF89a in memory. The image is reduced to an 8-bit indexed
 * picture; its colour table becomes the global colour table, and its first fully transparent
 * entry, if any, becomes the transparent index. Lzw compresses the pixel indexes, and CodeWriter
 * packs the codes into data sub-blocks.
 */
#include "gridbridge/GifWriter.h"

#include <QImage>
#include <unordered_map>

#include "platform/rtl/BinaryIO.h"

namespace gridbridge {
namespace {

// GIF codes are at most 12 bits wide, so 4096 codes fill the table.
constexpr int kMaxCode = 4096;

// Variable-length LZW codes packed least significant bit first, in
// sub-blocks of at most 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(plat::TBytes& out) : out_(out) {}
  void Put(int code, int size) {
    // Each code is placed above the bits still pending. E.g. code 4 of size 3 followed by code 1
    // of size 3 leaves 0b001100 pending, with no byte written yet.
    bits_ |= static_cast<uint32_t>(code) << count_;
    count_ += size;
    while (count_ >= 8) {
      Byte(static_cast<uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    // The last partial byte is padded with zero bits before the sub-blocks are closed by the
    // zero-length block.
    if (count_ > 0) Byte(static_cast<uint8_t>(bits_ & 0xFF));
    Flush();
    out_.push_back(0);  // block terminator
  }

 private:
  void Byte(uint8_t b) {
    block_.push_back(b);
    // A sub-block holds at most 255 bytes because its length prefix is a single byte.
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    if (block_.empty()) return;
    out_.push_back(static_cast<uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  plat::TBytes& out_;
  plat::TBytes block_;
  uint32_t bits_ = 0;
  int count_ = 0;
};

void Lzw(const QImage& indexed, int minCodeSize, plat::TBytes& out) {
  out.push_back(static_cast<uint8_t>(minCodeSize));
  CodeWriter writer(out);
  // With minCodeSize 2, clear is 4, end is 5, the first new code is 6 and codes start 3 bits wide.
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::unordered_map<uint32_t, int> table;  // (prefix code << 8 | index) -> code
  int size = minCodeSize + 1, next = end + 1;
  writer.Put(clear, size);
  int prefix = -1;
  for (int y = 0; y < indexed.height(); ++y) {
    const uchar* line = indexed.constScanLine(y);
    for (int x = 0; x < indexed.width(); ++x) {
      const uint8_t index = line[x];
      if (prefix < 0) {
        prefix = index;
        continue;
      }
      // Prefix codes stay below 4096, so shifted left by 8 they fit in 32 bits with the pixel
      // index in the low byte.
      const uint32_t key = static_cast<uint32_t>(prefix) << 8 | index;
      const auto found = table.find(key);
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      writer.Put(prefix, size);
      if (next < kMaxCode) {
        table.emplace(key, next++);
        // The width grows once the next free code exceeds the current width's range, up to 12
        // bits. E.g. width 3 becomes 4 when next reaches 9.
        if (next > (1 << size) && size < 12) ++size;
      } else {
        // When the table is full, a clear code resets the table, the width and the next code to
        // their starting values.
        writer.Put(clear, size);
        table.clear();
        size = minCodeSize + 1;
        next = end + 1;
      }
      prefix = index;
    }
  }
  // Flushes the pending prefix; an empty image writes only the clear and end codes.
  if (prefix >= 0) writer.Put(prefix, size);
  writer.Put(end, size);
  writer.Finish();
}

}  // namespace

plat::TBytes EncodeGif(const QImage& image) {
  // Images that are not already indexed are converted through ARGB32 to an 8-bit indexed image.
  QImage indexed = image.format() == QImage::Format_Indexed8
                       ? image
                       : image.convertToFormat(QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8);
  QList<QRgb> colors = indexed.colorTable();
  // An empty colour table gets one black entry, so the header always has a table to write.
  if (colors.isEmpty()) colors.push_back(qRgb(0, 0, 0));
  // bits is the smallest width whose range holds the table, and at least 1. E.g. 5 colours give 3
  // bits, and the table is padded with black to 8 entries.
  int bits = 1;
  while ((1 << bits) < colors.size()) ++bits;
  int transparent = -1;
  for (int i = 0; i < colors.size(); ++i)
    if (qAlpha(colors[i]) == 0) {
      transparent = i;
      break;
    }

  plat::TBytes out;
  plat::ByteWriter w(out);
  for (char c : std::string_view("GIF89a")) w.U8(static_cast<uint8_t>(c));
  // Width and height are cut to 16 bits, the size the format stores them in.
  w.U16(static_cast<uint16_t>(indexed.width()));
  w.U16(static_cast<uint16_t>(indexed.height()));
  w.U8(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));  // global table, colour resolution, size
  w.U8(0);                                                            // background index
  w.U8(0);                                                            // aspect ratio
  for (int i = 0; i < (1 << bits); ++i) {
    const QRgb c = i < colors.size() ? colors[i] : qRgb(0, 0, 0);
    w.U8(static_cast<uint8_t>(qRed(c)));
    w.U8(static_cast<uint8_t>(qGreen(c)));
    w.U8(static_cast<uint8_t>(qBlue(c)));
  }
  if (transparent >= 0) {  // graphic control extension
    for (uint8_t b : {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00}) w.U8(b);
    // The first fully transparent table entry becomes the transparent index.
    w.U8(static_cast<uint8_t>(transparent));
    w.U8(0);
  }
  w.U8(0x2C);  // image descriptor
  w.U16(0);
  w.U16(0);
  w.U16(static_cast<uint16_t>(indexed.width()));
  w.U16(static_cast<uint16_t>(indexed.height()));
  w.U8(0);
  // The minimum code size is raised to 2, so a 1-bit table still starts with 3-bit codes.
  Lzw(indexed, std::max(bits, 2), out);
  out.push_back(0x3B);  // trailer
  return out;
}

}  // namespace gridbridge
