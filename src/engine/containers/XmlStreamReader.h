#pragma once
// The decoding character source below the XML pull reader: detects UTF-8 or
// UTF-16 by the first bytes, decodes the stream in blocks of 33536 bytes and
// serves the characters one by one or as runs straight from its buffer.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class TXmlStreamReader {
 public:
  // Detects the encoding from the first bytes (the declaration's encoding
  // name is never looked at). Throws "Invalid XML file." for a stream with
  // one or two bytes.
  explicit TXmlStreamReader(plat::TStream& stream);
  // Reads in the given code page (65001 UTF-8, 1200 UTF-16LE, 1201
  // UTF-16BE, or any code page the platform converts); a byte-order mark
  // switches to its encoding when detectBom is true.
  TXmlStreamReader(plat::TStream& stream, bool detectBom, uint32_t codePage);
  TXmlStreamReader(const TXmlStreamReader&) = delete;
  TXmlStreamReader& operator=(const TXmlStreamReader&) = delete;

  bool Eof() { return !HasChar(); }
  // Throws "Reached the end of the xml file." at the end.
  char16_t ReadChar() {
    if (!HasChar()) ThrowEnd();
    return chars_[pos_++];
  }
  char16_t PeekChar() {
    if (!HasChar()) ThrowEnd();
    return chars_[pos_];
  }
  // Steps back over the character read last.
  void UnreadChar() { --pos_; }
  // Characters up to a line break (CR, LF or CR LF, consumed); false at the end.
  bool ReadLine(plat::UString& line);

  // Direct access to the decoded run: HasChar refills when the run is used up.
  bool HasChar() {
    if (pos_ < size_) return true;
    Refill();
    return pos_ < size_;
  }
  const char16_t* Current() const { return chars_.data() + pos_; }
  const char16_t* End() const { return chars_.data() + size_; }
  void Advance(size_t count) { pos_ += count; }
  void SetCurrent(const char16_t* p) { pos_ = static_cast<size_t>(p - chars_.data()); }

  [[noreturn]] static void ThrowEnd();

  // Called before the decoded run is replaced, so that views into it can be
  // copied out.
  void SetBeforeRefill(void (*hook)(void*), void* context) {
    beforeRefill_ = hook;
    beforeRefillContext_ = context;
  }

 private:
  enum class Mode { CodePage, Utf8, Utf16LE, Utf16BE };
  static constexpr size_t kByteBufferSize = 0x8300;

  void SetMode(Mode mode, uint32_t codePage);
  void PushBack(const uint8_t* bytes, size_t count);
  void Refill();
  size_t DecodeUtf8(size_t count, char16_t* out);

  plat::TStream& stream_;
  // kByteBufferSize, or less for a shorter stream.
  size_t blockSize_;
  std::vector<uint8_t> bytes_;
  size_t pendingBytes_ = 0;
  // Position 0 keeps the last character of the previous block, so one
  // character can always be stepped back over.
  plat::UString chars_;
  size_t pos_ = 1;
  size_t size_ = 1;
  bool endOfInput_ = false;
  void (*beforeRefill_)(void*) = nullptr;
  void* beforeRefillContext_ = nullptr;
  Mode mode_ = Mode::Utf8;
  uint32_t codePage_ = 65001;
};

}  // namespace dzv
