#pragma once
// The output of the Pocket Excel export: bytes, little-endian words and
// short UTF-16 strings on a stream.

#include <cstdint>

#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class TPxlStream : public TDudoZovObject {
 public:
  explicit TPxlStream(plat::TStream& stream) : stream_(stream) {}
  void WriteByte(uint8_t b);
  void WriteWord(uint16_t w);
  // Nothing for a count of 0; a range outside the bytes raises ERangeError.
  void WriteBytes(const plat::TBytes& bytes, int32_t offset, int32_t count);
  // The number of UTF-16 code units as one byte, then the text as UTF-16LE;
  // a text longer than the count can hold is xls message 15.
  void WriteString(plat::UStringView text);
  void WriteString8(plat::UStringView text) { WriteString(text); }
  // The count as a word, then the text.
  void WriteString16(plat::UStringView text);

 private:
  void WriteUnits(plat::UStringView text);
  plat::TStream& stream_;
};

}  // namespace dzv
