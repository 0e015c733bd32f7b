#pragma once
// The text writer below the XML writer: gathers UTF-16 text, encodes it in
// the writer's code page (UTF-8 unless told otherwise) and hands the bytes to
// the target stream in large writes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

inline constexpr uint32_t kCodePageUtf8 = 65001;
inline constexpr uint32_t kCodePageUtf16LE = 1200;
inline constexpr uint32_t kCodePageUtf16BE = 1201;

class TXmlStreamWriter {
 public:
  // The stream is borrowed. With writeBom and the stream at position 0 the
  // code page's byte-order mark comes first.
  TXmlStreamWriter(plat::TStream& stream, uint32_t codePage, bool writeBom);
  ~TXmlStreamWriter();
  TXmlStreamWriter(const TXmlStreamWriter&) = delete;
  TXmlStreamWriter& operator=(const TXmlStreamWriter&) = delete;

  void Write(char16_t c) {
    if (chars_.size() >= kCharBufferSize) EncodeChars();
    chars_.push_back(c);
  }
  void Write(plat::UStringView s) {
    if (chars_.size() + s.size() > kCharBufferSize) EncodeChars();
    chars_.append(s);
  }
  void Write(const char16_t* s, size_t count) { Write(plat::UStringView(s, count)); }
  // Text of 7-bit characters only: its bytes as they stand in UTF-8, else
  // as Write would encode it.
  void WriteAscii(std::string_view s);
  void WriteInteger(int64_t value);
  void WriteUnsigned(uint64_t value);
  void WriteBoolean(bool value) { Write(value ? plat::UStringView(u"-1") : plat::UStringView(u"0")); }
  void WriteLine(plat::UStringView s) {
    Write(s);
    Write(u"\r\n");
  }
  // Encodes the buffered characters and writes every buffered byte.
  void Flush();
  void Close() { Flush(); }
  // Bytes already handed to the stream.
  int64_t StreamPosition() const;
  uint32_t CodePage() const { return codePage_; }

 private:
  static constexpr size_t kCharBufferSize = 4096;
  static constexpr size_t kByteBufferSize = 4096;

  // With final false a trailing high surrogate stays for the next run.
  void EncodeChars(bool final = false);
  void WriteBytesOut();

  plat::TStream& stream_;
  uint32_t codePage_;
  plat::UString chars_;
  std::vector<uint8_t> bytes_;
};

}  // namespace dzv
