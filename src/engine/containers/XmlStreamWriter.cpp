/*
 * Encodes UTF-16 text into the writer's code page and hands it to a stream in large writes. Write
 * adds characters to chars_ and calls EncodeChars when the buffer would overflow. EncodeChars
 * converts chars_ into bytes_, and WriteBytesOut sends bytes_ once it reaches its limit. Flush,
 * Close and the destructor encode everything still held and then write it out.
 */
#include "engine/containers/XmlStreamWriter.h"

#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

TXmlStreamWriter::TXmlStreamWriter(plat::TStream& stream, uint32_t codePage, bool writeBom)
    : stream_(stream), codePage_(codePage) {
  // Reserving once keeps the appends in Write from reallocating during normal use.
  chars_.reserve(kCharBufferSize);
  bytes_.reserve(kByteBufferSize * 2);
  // The check on position 0 keeps a mark out of the middle of a stream that already holds data.
  // Code pages without a case here get no mark.
  if (writeBom && stream_.Position() == 0) {
    switch (codePage_) {
      case kCodePageUtf8: bytes_ = {0xEF, 0xBB, 0xBF}; break;
      case kCodePageUtf16LE: bytes_ = {0xFF, 0xFE}; break;
      case kCodePageUtf16BE: bytes_ = {0xFE, 0xFF}; break;
      default: break;
    }
  }
}

TXmlStreamWriter::~TXmlStreamWriter() {
  try {
    // Errors are lost here, so callers that need them call Flush or Close first.
    Flush();
  } catch (...) {
    // A destructor never throws; callers that care call Flush themselves.
  }
}

void TXmlStreamWriter::WriteInteger(int64_t value) { Write(plat::IntToStr(value)); }
void TXmlStreamWriter::WriteUnsigned(uint64_t value) { Write(plat::UIntToStr(value)); }

// Characters and bytes still buffered are not counted.
int64_t TXmlStreamWriter::StreamPosition() const { return stream_.Position(); }

void TXmlStreamWriter::WriteBytesOut() {
  if (!bytes_.empty()) {
    stream_.WriteBuffer(bytes_.data(), static_cast<int64_t>(bytes_.size()));
    bytes_.clear();
  }
}

void TXmlStreamWriter::EncodeChars(bool final) {
  if (chars_.empty()) return;
  // A high surrogate at the very end waits for its partner, so a pair is
  // never encoded in two pieces.
  size_t count = chars_.size();
  char16_t held = 0;
  // Only the last unit of a run that is not final is held back.
  if (!final && count > 0 && chars_[count - 1] >= 0xD800 && chars_[count - 1] <= 0xDBFF) {
    held = chars_[count - 1];
    --count;
  }
  // For example, 1100 bytes pending times 4 is more than 4096, so they go out first. This bounds
  // bytes_ to about a quarter block plus three bytes for each character.
  if (bytes_.size() * 4 > kByteBufferSize) WriteBytesOut();
  const char16_t* p = chars_.data();
  switch (codePage_) {
    case kCodePageUtf8: {
      // A UTF-16 unit gives at most three bytes (a pair four from two units).
      const size_t start = bytes_.size();
      // Sized for the worst case, then trimmed to the bytes actually written.
      bytes_.resize(start + count * 3);
      uint8_t* out = bytes_.data() + start;
      for (size_t i = 0; i < count; ++i) {
        uint32_t c = p[i];
        if (c < 0x80) {
          *out++ = static_cast<uint8_t>(c);
          continue;
        }
        // A pair is joined only when its low half follows within this run. A lone surrogate goes
        // to the three-byte branch with its own value.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
          // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
          ++i;
        }
        if (c < 0x800) {
          *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
          *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
          *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
          *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
          *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else {
          *out++ = static_cast<uint8_t>(0xF0 | (c >> 18));
          *out++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
          *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
          *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
      }
      bytes_.resize(static_cast<size_t>(out - bytes_.data()));
      break;
    }
    case kCodePageUtf16LE:
    case kCodePageUtf16BE: {
      const bool big = codePage_ == kCodePageUtf16BE;
      for (size_t i = 0; i < count; ++i) {
        // Code units are written as they stand, so pairs pass through unchanged.
        uint8_t lo = static_cast<uint8_t>(p[i]), hi = static_cast<uint8_t>(p[i] >> 8);
        bytes_.push_back(big ? hi : lo);
        bytes_.push_back(big ? lo : hi);
      }
      break;
    }
    default: {
      std::string encoded;
      try {
        encoded = plat::ToCodePage(plat::UStringView(p, count), codePage_);
      } catch (const plat::EConvertError&) {
        // Conversion failures become a general exception naming the problem.
        throw plat::Exception(u"The file contains a string that can't be encoded in the encoding.");
      }
      bytes_.insert(bytes_.end(), encoded.begin(), encoded.end());
      break;
    }
  }
  chars_.clear();
  // A held high surrogate becomes the first character of the next run.
  if (held) chars_.push_back(held);
  if (bytes_.size() >= kByteBufferSize) WriteBytesOut();
}

void TXmlStreamWriter::WriteAscii(std::string_view s) {
  // In other code pages ASCII bytes may differ, so the text takes the character path.
  if (codePage_ != kCodePageUtf8) {
    Write(plat::FromAscii(s));
    return;
  }
  // Characters still waiting go first; a high surrogate among them has no
  // partner coming, so it is encoded as it stands, as it would be before
  // any other character.
  if (!chars_.empty()) EncodeChars(true);
  // The bytes go out unconverted, which matches UTF-8 only for 7-bit text.
  bytes_.insert(bytes_.end(), s.begin(), s.end());
  if (bytes_.size() >= kByteBufferSize) WriteBytesOut();
}

void TXmlStreamWriter::Flush() {
  // Characters are encoded before the bytes go out, so nothing stays buffered.
  EncodeChars(true);
  WriteBytesOut();
}

}  // namespace dzv
