/*
 * Decodes a byte stream into UTF-16 characters for the XML reader. The encoding comes from the
 * first bytes or from a code page given by the caller. Bytes read while detecting a mark are put
 * back into the byte buffer with PushBack, so the first Refill decodes them as text. HasChar calls
 * Refill once the decoded run is used up, and Refill fills chars_ from slot 1 on. Slot 0 holds the
 * previous run's last character, so UnreadChar still works right after a refill. A UTF-8 sequence
 * cut off at the end of a block stays in bytes_ as pending bytes until the next block.
 */
#include "engine/containers/XmlStreamReader.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {
// Stands in for each malformed UTF-8 sequence and for a lone final byte of UTF-16 text.
constexpr char16_t kReplacement = 0xFFFD;
}

// Reached from ReadChar and PeekChar when HasChar finds no character left, even after a refill.
void TXmlStreamReader::ThrowEnd() { throw plat::Exception(u"Reached the end of the xml file."); }

namespace {

// The block of bytes read at a time: a stream shorter than the whole block
// (a shape's own XML, read once per shape) gets one just large enough for
// it, so that small readers do not clear buffers many times their input.
size_t XmlBlockSize(plat::TStream& stream, size_t largest) {
  // For example, 1000 bytes left gives a block of 1064. With 33500 left, the result is at least
  // the largest less 64, so the full block is used. An unknown or empty remainder also gets the
  // full block.
  const int64_t left = stream.Size() - stream.Position();
  if (left <= 0 || left >= static_cast<int64_t>(largest) - 64) return largest;
  return static_cast<size_t>(left) + 64;
}

}  // namespace

TXmlStreamReader::TXmlStreamReader(plat::TStream& stream)
    : stream_(stream), blockSize_(XmlBlockSize(stream, kByteBufferSize)), bytes_(blockSize_) {
  // UTF-8 is the default both for an empty stream and for text without a recognised first byte.
  SetMode(Mode::Utf8, 65001);
  const int64_t left = stream_.Size() - stream_.Position();
  if (left <= 0) return;
  // Exactly one or two remaining bytes are rejected. Three or more go on to detection.
  if (left <= 2) throw plat::Exception(u"Invalid XML file.");
  uint8_t b[2];
  stream_.ReadBuffer(b, 2);
  // A leading zero byte is taken as big-endian UTF-16 without a mark. The bytes go back to be
  // decoded as text.
  if (b[0] == 0x00) {
    SetMode(Mode::Utf16BE, 1201);
    PushBack(b, 2);
  } else if (b[0] == 0x3C && b[1] == 0x00) {
    SetMode(Mode::Utf16LE, 1200);
    PushBack(b, 2);
  } else if (b[0] == 0xEF) {
    uint8_t third;
    stream_.ReadBuffer(&third, 1);
  } else if (b[0] == 0xFE) {
    // The mark bytes are dropped, not pushed back.
    SetMode(Mode::Utf16BE, 1201);
  } else if (b[0] == 0xFF) {
    SetMode(Mode::Utf16LE, 1200);
  } else {
    // Any other start is UTF-8 text, so both bytes are decoded.
    PushBack(b, 2);
  }
}

TXmlStreamReader::TXmlStreamReader(plat::TStream& stream, bool detectBom, uint32_t codePage)
    : stream_(stream), blockSize_(XmlBlockSize(stream, kByteBufferSize)), bytes_(blockSize_) {
  // Zero stands for UTF-8.
  if (codePage == 0) codePage = 65001;
  if (stream_.Size() - stream_.Position() >= 3) {
    uint8_t b[3];
    stream_.ReadBuffer(b, 2);
    // A mark is honoured when detectBom is set or when it matches the code page asked for. For
    // example, FF FE with code page 1252 and detectBom false is pushed back and decoded as code
    // page text.
    if (b[0] == 0xFF && b[1] == 0xFE && (detectBom || codePage == 1200)) {
      codePage = 1200;
    } else if (b[0] == 0xFE && b[1] == 0xFF && (detectBom || codePage == 1201)) {
      codePage = 1201;
    } else if (b[0] == 0xEF && b[1] == 0xBB && (detectBom || codePage == 65001)) {
      // The third byte is read only after EF BB. If it is not BF, all three go back as text.
      stream_.ReadBuffer(&b[2], 1);
      if (b[2] == 0xBF) codePage = 65001;
      else PushBack(b, 3);
    } else {
      PushBack(b, 2);
    }
  }
  switch (codePage) {
    case 65001: SetMode(Mode::Utf8, codePage); break;
    case 1200: SetMode(Mode::Utf16LE, codePage); break;
    case 1201: SetMode(Mode::Utf16BE, codePage); break;
    // Any other number is converted by the platform in one piece in Refill.
    default: SetMode(Mode::CodePage, codePage); break;
  }
}

void TXmlStreamReader::SetMode(Mode mode, uint32_t codePage) {
  mode_ = mode;
  codePage_ = codePage;
  // UTF-8 and UTF-16 never give more code units than bytes.
  if (mode_ != Mode::CodePage) chars_.resize(blockSize_ + 1);
}

void TXmlStreamReader::PushBack(const uint8_t* bytes, size_t count) {
  // Pushed-back bytes must leave at least one byte of the block free.
  if (pendingBytes_ + count > blockSize_ - 1) throw plat::Exception(u"Unexpected error.");
  std::memcpy(bytes_.data() + pendingBytes_, bytes, count);
  pendingBytes_ += count;
}

// Decodes the first count bytes of bytes_ into out and returns the number of UTF-16 units. Each
// byte yields at most one unit, since four bytes give two units, so out needs count slots.
size_t TXmlStreamReader::DecodeUtf8(size_t count, char16_t* out) {
  const uint8_t* p = bytes_.data();
  size_t i = 0, n = 0;
  while (i < count) {
    uint8_t b = p[i];
    if (b < 0x80) {
      // Runs of ASCII, the bulk of every part: eight bytes at a time while
      // none has its high bit set, then byte by byte.
#if defined(__SSE2__)
      // Sixteen at a time where the processor widens them in one step.
      while (i + 16 <= count) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // A set mask bit means some byte has its high bit set. That block is left to the
        // eight-byte loop and the single-byte loop.
        if (_mm_movemask_epi8(bytes) != 0) break;
        const __m128i zero = _mm_setzero_si128();
        // Interleaving with zero bytes widens each byte into a char16_t with a zero high byte.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n + 8), _mm_unpackhi_epi8(bytes, zero));
        n += 16;
        i += 16;
      }
#endif
      uint64_t word;
      while (i + 8 <= count && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
        for (size_t k = 0; k < 8; ++k) out[n + k] = p[i + k];
        n += 8;
        i += 8;
      }
      if (i >= count) break;
      b = p[i];
      // The eight-byte loop stopped on a multi-byte lead. The outer loop handles it.
      if (b >= 0x80) continue;
      do {
        out[n++] = b;
        ++i;
      } while (i < count && (b = p[i]) < 0x80);
      continue;
    }
    uint32_t c;
    size_t len;
    uint32_t min;
    // C0 and C1 could only start overlong forms, and lead bytes from F5 on would pass 0x10FFFF.
    // Such bytes, and lone continuation bytes, fall to the else branch.
    if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1F, len = 2, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F, len = 3, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07, len = 4, min = 0x10000;
    } else {
      out[n++] = kReplacement;
      ++i;
      continue;
    }
    size_t k = 1;
    // Stops at the first byte that is not a continuation, or at count.
    while (k < len && i + k < count && (p[i + k] & 0xC0) == 0x80) {
      c = (c << 6) | (p[i + k] & 0x3F);
      ++k;
    }
    // A truncated, overlong, out-of-range or surrogate sequence gives one replacement for the k
    // bytes taken. For example, E0 80 80 decodes to 0, below 0x800. The byte that stopped the scan
    // is examined again.
    if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out[n++] = kReplacement;
      i += k;
      continue;
    }
    i += len;
    // For example, U+1F600 less 0x10000 is 0xF600, which gives the pair D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(c);
    }
  }
  return n;
}

void TXmlStreamReader::Refill() {
  // Loops because a block can decode to no characters, for instance when its bytes were all held
  // back.
  while (pos_ >= size_) {
    if (endOfInput_ && pendingBytes_ == 0) return;
    // The hook runs while the old run is still intact, since the steps below overwrite it.
    if (beforeRefill_) beforeRefill_(beforeRefillContext_);
    // size_ > 1 means the previous run had at least one character to keep in slot 0.
    if (size_ > 1) chars_[0] = chars_[size_ - 1];
    if (!endOfInput_) {
      if (mode_ == Mode::CodePage) {
        // Other code pages may split a character anywhere: the text reader
        // that uses them reads the whole (text) stream in one piece.
        plat::TBytes all(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(pendingBytes_));
        // The pending bytes and the rest of the stream are converted together, so after one call
        // chars_ holds the whole remaining text.
        plat::TBytes rest = stream_.ReadBytes(0);
        all.insert(all.end(), rest.begin(), rest.end());
        endOfInput_ = true;
        pendingBytes_ = 0;
        plat::UString text;
        try {
          text = plat::FromCodePage(std::string_view(reinterpret_cast<const char*>(all.data()), all.size()), codePage_);
        } catch (const plat::EConvertError&) {
          // Conversion failures become a general exception with a readable message.
          throw plat::Exception(u"The file has invalid characters for the encoding used.");
        }
        char16_t last = size_ > 1 ? chars_[size_ - 1] : u'\0';
        chars_.assign(1, last);
        chars_ += text;
        pos_ = 1;
        size_ = chars_.size();
        continue;
      }
      // Fills only the free part of bytes_ after the bytes still pending.
      const int64_t want = static_cast<int64_t>(blockSize_ - pendingBytes_);
      int64_t got = stream_.Read(bytes_.data() + pendingBytes_, want);
      // A short read marks the end, and no later Refill reads the stream again.
      if (got < want) endOfInput_ = true;
      if (got > 0) pendingBytes_ += static_cast<size_t>(got);
    }
    size_t count = pendingBytes_;
    size_t decoded = 0;
    if (mode_ == Mode::Utf8) {
      if (!endOfInput_) {
        // Hold back the last sequence, so none is split between two blocks.
        size_t k = count;
        while (k > 0 && count - k < 4 && (bytes_[k - 1] & 0xC0) == 0x80) --k;
        if (k > 0 && bytes_[k - 1] >= 0xC0) count = k - 1;
      }
      decoded = DecodeUtf8(count, chars_.data() + 1);
    } else {
      // Only at the end of input is an odd byte kept, becoming the replacement. Otherwise it waits
      // for its partner.
      const bool stray = endOfInput_ && (count & 1);
      count &= ~static_cast<size_t>(1);
      const bool big = mode_ == Mode::Utf16BE;
      for (size_t i = 0; i < count; i += 2) {
        const uint8_t a = bytes_[i], b = bytes_[i + 1];
        chars_[1 + decoded++] = static_cast<char16_t>(big ? (a << 8) | b : (b << 8) | a);
      }
      if (stray) {
        // A lone last byte of UTF-16 text.
        chars_[1 + decoded++] = kReplacement;
        ++count;
      }
    }
    // Bytes not decoded move to the front for the next read.
    std::memmove(bytes_.data(), bytes_.data() + count, pendingBytes_ - count);
    pendingBytes_ -= count;
    pos_ = 1;
    size_ = decoded + 1;
  }
}

// Returns false only when no character is left at the start. A last line without a break still
// returns true.
bool TXmlStreamReader::ReadLine(plat::UString& line) {
  line.clear();
  if (!HasChar()) return false;
  while (HasChar()) {
    char16_t c = chars_[pos_++];
    if (c == u'\n') return true;
    if (c == u'\r') {
      // CR LF counts as one break, and a lone CR is a break too.
      if (HasChar() && chars_[pos_] == u'\n') ++pos_;
      return true;
    }
    line += c;
  }
  return true;
}

}  // namespace dzv
