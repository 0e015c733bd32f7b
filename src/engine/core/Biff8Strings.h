#pragma once
// Texts inside BIFF8 record bodies: a character count of one or two bytes
// (or one the caller knows), an option byte whose bit 0 marks 16-bit
// characters, optional rich-text run and far-east sizes, the characters, then
// the runs and far-east data. Older files store code-page bytes instead.

#include <cstdint>
#include <span>

#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;
class TDzvEncoding;
class TxBaseRecord;
struct TRTFRun;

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

// count bytes from from on, each widened to a character; count is cut so
// that the read ends at the end of bytes.
plat::UString BytesToLatin1String(std::span<const uint8_t> bytes, int64_t from, int64_t count);

// True when a character does not fit in 8 bits.
bool IsWide(plat::UStringView text);

// Writes the low byte of each character from pos on, stopping with false at
// the first character above 0xFF (the bytes before it are written).
bool CompressUnicode(plat::UStringView text, std::span<uint8_t> bytes, int64_t pos);
// Writes every character as one byte, one above 0xFF as '?'; false when a
// character was replaced.
bool CompressBestUnicode(plat::UStringView text, std::span<uint8_t> bytes, int64_t pos);

// Appends the characters of a string at pos of record to text until it holds
// charCount characters. Where the body ends, the next record of the chain
// goes on with an option byte of its own (bit 0: 16-bit characters), which
// becomes optionByte; a 16-bit piece sets bit 0 of stringFlags. A string that
// runs past the chain raises message 14.
void ReadContinuedChars(TxBaseRecord*& record, int32_t& pos, plat::UString& text, int32_t charCount,
                        uint8_t& stringFlags, uint8_t& optionByte);

// The value of a BIFF8 string: count (1 or 2 bytes), option byte (bit 0
// 16-bit characters, bit 2 far-east data, bit 3 rich-text runs), run count,
// far-east size, characters, run bytes, far-east bytes.
class TExcelString {
 public:
  static constexpr uint8_t kWide = 1;
  static constexpr uint8_t kFarEast = 4;
  static constexpr uint8_t kRichRuns = 8;

  TExcelString() = default;
  // From text without runs: lengthSize is 1 or 2 (a text longer than that
  // count holds is xls message 15); 16-bit characters when forced or when a
  // character needs them.
  TExcelString(int32_t lengthSize, plat::UString text, bool force16Bit);
  static TExcelString Create(int32_t lengthSize, plat::UString text, bool force16Bit = false) {
    return TExcelString(lengthSize, std::move(text), force16Bit);
  }
  // From text with rich-text runs, whose fonts become font indexes of the
  // workbook (needed when runs are given).
  static TExcelString FromText(int32_t lengthSize, plat::UString text, bool force16Bit, std::span<const TRTFRun> runs,
                               IWorkbookApi* workbook);
  // Reads the string at pos of record (and its chain); record and pos end
  // after it. A count of 0 in a body of exactly 8 bytes with no chain is an
  // empty string stored without option byte. With keep the run and far-east
  // bytes are read; without it only their sizes are kept and the bytes are
  // left unread. Sizes that run past the chain raise message 14.
  static TExcelString Load(int32_t lengthSize, TxBaseRecord*& record, int32_t& pos, bool keep);

  int32_t LengthSize() const { return lengthSize_; }
  uint8_t OptionFlags() const { return optionFlags_; }
  const plat::UString& Text() const { return text_; }
  bool Wide() const { return (optionFlags_ & kWide) != 0; }
  const plat::TBytes& RichRuns() const { return richRuns_; }
  int32_t RichRunsSize() const { return richRunsSize_; }
  const plat::TBytes& FarEastData() const { return farEastData_; }
  int32_t FarEastDataSize() const { return farEastDataSize_; }
  int32_t Hash() const { return hash_; }
  bool IsEmpty() const { return text_.empty(); }

  // Count (when written), option byte, run count, far-east size,
  // characters, runs and far-east bytes.
  int32_t TotalSize() const;
  // Writes the string at pos; without withLength the count is left out (and
  // TotalSize still counts it). Too few bytes raise ERangeError; an 8-bit
  // string with a character above 0xFF is message 15.
  void CopyToBytes(std::span<uint8_t> bytes, int64_t pos, bool withLength = true) const;

  friend bool operator==(const TExcelString& a, const TExcelString& b);

 private:
  int32_t lengthSize_ = 2;
  uint8_t optionFlags_ = 0;
  plat::UString text_;
  plat::TBytes richRuns_;
  int32_t richRunsSize_ = 0;
  plat::TBytes farEastData_;
  int32_t farEastDataSize_ = 0;
  int32_t hash_ = 0;
};

}  // namespace dzv
