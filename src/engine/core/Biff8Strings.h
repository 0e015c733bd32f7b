#pragma once
// Texts inside BIFF8 record bodies: a character count of one or two bytes
// (or one the caller knows), an option byte whose bit 0 marks 16-bit
// characters, optional rich-text run and far-east sizes, the characters, then
// the runs and far-east data. Older files store code-page bytes instead.

#include <cstdint>
#include <span>

#include "platform/rtl/UString.h"

namespace dzv {

class TDzvEncoding;

// Bytes the string at pos takes up to the end of its far-east data. A string
// that runs past the body raises ERangeError.
int64_t GetBiff8StrLen(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int32_t givenCount = 0,
                       bool hasGivenCount = false);

// Reads the string at pos; size is the bytes it takes. A count with no byte
// after it is an empty string stored without option byte.
void ReadBiff8UnicodeString(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int64_t& size,
                            plat::UString& text, int32_t givenCount = 0, bool hasGivenCount = false);

// The string of an older BIFF file: a byte count of two or one bytes, then
// that many bytes in the file's text encoding (Windows-1252 without one).
plat::UString ReadOldBiffString(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos,
                                const TDzvEncoding* encoding, int64_t& size);

// True when a character does not fit in 8 bits.
bool IsWide(plat::UStringView text);

// A text as a BIFF8 string without runs, ready to copy into a body.
class TExcelString {
 public:
  // lengthBytes is 1 or 2; a text longer than that count holds is xls
  // message 15. Characters are 16-bit when forced or when one needs it.
  TExcelString(int32_t lengthBytes, plat::UString text, bool forceWide);
  static TExcelString Create(int32_t lengthBytes, plat::UString text, bool forceWide = false) {
    return TExcelString(lengthBytes, std::move(text), forceWide);
  }

  const plat::UString& Text() const { return text_; }
  bool Wide() const { return wide_; }
  // Count, option byte and characters.
  int32_t TotalSize() const;
  // Raises ERangeError when the bytes from pos are too few.
  void CopyToBytes(std::span<uint8_t> bytes, int64_t pos) const;

 private:
  int32_t lengthBytes_;
  plat::UString text_;
  bool wide_;
};

}  // namespace dzv
