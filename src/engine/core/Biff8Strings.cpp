/*
 * Measures, reads and writes BIFF8 strings that sit in byte spans or run across a record and its
 * continuation chain. ReadHeader parses the count, option byte, run count and far-east size, and
 * StringSize turns that header into a byte length. GetBiff8StrLen and ReadBiff8UnicodeString check
 * that length against the span before using it. TExcelString keeps a string's flags and text, plus
 * either its run and far-east bytes or only their sizes. Load fills it through ReadContinuedChars,
 * and TotalSize and CopyToBytes write the fields back in the same order. Span overruns raise
 * ERangeError; malformed record data raises xls messages.
 */
#include "engine/core/Biff8Strings.h"

#include <algorithm>

#include "engine/core/ByteRoutines.h"
#include "engine/core/CoreRecordLoader.h"
#include "engine/core/Hashing.h"
#include "engine/core/RichString.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/WorkbookApi.h"
#include "engine/core/Encodings.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

[[noreturn]] void RaiseRange() { throw plat::ERangeError("Range check error"); }

// Passes only when all count bytes from pos lie inside bytes; pos equal to the size with count 0
// passes, so a write position for an empty string is accepted.
void CheckInside(std::span<const uint8_t> bytes, int64_t pos, int64_t count) {
  if (pos < 0 || count < 0 || pos > static_cast<int64_t>(bytes.size()) ||
      count > static_cast<int64_t>(bytes.size()) - pos)
    RaiseRange();
}

// RunCount and FarEastSize stay 0 when their flag is clear or the span ends first; HasOptions is
// false when no byte follows the count.
struct StringHeader {
  int64_t CharCount = 0;
  int64_t HeaderBytes = 0;  // count, option, run count and far-east size as present
  uint8_t Options = 0;
  bool HasOptions = false;
  int64_t RunCount = 0;
  int64_t FarEastSize = 0;
};

StringHeader ReadHeader(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int32_t givenCount,
                        bool hasGivenCount) {
  StringHeader h;
  int64_t p = pos;
  if (hasGivenCount) {
    // A negative given count reads as an empty string, and a given count adds no bytes to the
    // header.
    h.CharCount = givenCount < 0 ? 0 : givenCount;
  } else if (lengthIs16) {
    h.CharCount = BytesGetUInt16(bytes, p);
    p += 2;
  } else {
    CheckInside(bytes, p, 1);
    h.CharCount = bytes[static_cast<size_t>(p)];
    p += 1;
  }
  // The option byte and the sizes after it are read only while the span has bytes left; otherwise
  // the header is the count alone.
  if (p < static_cast<int64_t>(bytes.size()) && p >= 0) {
    h.Options = bytes[static_cast<size_t>(p)];
    h.HasOptions = true;
    p += 1;
    if ((h.Options & 8) && static_cast<int64_t>(bytes.size()) - p >= 2) {
      h.RunCount = BytesGetUInt16(bytes, p);
      p += 2;
    }
    if ((h.Options & 4) && static_cast<int64_t>(bytes.size()) - p >= 2) {
      h.FarEastSize = static_cast<int64_t>(BytesGetUInt32(bytes, p));
      p += 4;
    }
  }
  // HeaderBytes counts only what was read here, so with a given count it starts at the option
  // byte.
  h.HeaderBytes = p - pos;
  return h;
}

// Example: a 2-byte count of 3 with option 0x09 (16-bit, runs) and a run count of 2 gives a header
// of 5 bytes. The characters add 6 bytes and the runs add 8, so the string takes 19 bytes.
int64_t StringSize(const StringHeader& h) {
  // A string with no option byte occupies only its count.
  if (!h.HasOptions) return h.HeaderBytes;
  return h.HeaderBytes + h.CharCount * ((h.Options & 1) ? 2 : 1) + 4 * h.RunCount + h.FarEastSize;
}

}  // namespace

int64_t GetBiff8StrLen(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int32_t givenCount,
                       bool hasGivenCount) {
  const StringHeader h = ReadHeader(lengthIs16, bytes, pos, givenCount, hasGivenCount);
  const int64_t size = StringSize(h);
  // The whole size is checked after it is computed, so characters, runs or far-east data that pass
  // the end raise ERangeError. No length past the span is ever returned.
  CheckInside(bytes, pos, size);
  return size;
}

void ReadBiff8UnicodeString(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int64_t& size,
                            plat::UString& text, int32_t givenCount, bool hasGivenCount) {
  const StringHeader h = ReadHeader(lengthIs16, bytes, pos, givenCount, hasGivenCount);
  text.clear();
  size = StringSize(h);
  CheckInside(bytes, pos, size);
  // text was cleared above, so a count without an option byte leaves an empty string.
  if (!h.HasOptions) return;
  // Characters start right after the header. The run and far-east bytes after them are only
  // counted in size and are never read.
  const int64_t start = pos + h.HeaderBytes;
  const auto n = static_cast<size_t>(h.CharCount);
  text.resize(n);
  if (h.Options & 1) {
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(BytesToUInt16(bytes.data() + start + 2 * i));
  } else {
    for (size_t i = 0; i < n; ++i) text[i] = bytes[static_cast<size_t>(start) + i];
  }
}

plat::UString ReadOldBiffString(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos,
                                const TDzvEncoding* encoding, int64_t& size) {
  int64_t count;
  int64_t countBytes;
  if (lengthIs16) {
    count = BytesGetUInt16(bytes, pos);
    countBytes = 2;
  } else {
    CheckInside(bytes, pos, 1);
    count = bytes[static_cast<size_t>(pos)];
    countBytes = 1;
  }
  // The whole byte run must lie inside the span before it is copied out for decoding.
  CheckInside(bytes, pos + countBytes, count);
  size = countBytes + count;
  const auto first = bytes.begin() + pos + countBytes;
  const plat::TBytes raw(first, first + count);
  return (encoding ? *encoding : TDzvEncoding(1252, false)).GetString(raw);
}

plat::UString BytesToLatin1String(std::span<const uint8_t> bytes, int64_t from, int64_t count) {
  const auto size = static_cast<int64_t>(bytes.size());
  if (from < 0 || from > size) RaiseRange();
  // Example: a 10-byte span with from 8 and count 5 yields 2 characters; a negative count yields
  // none.
  count = std::clamp<int64_t>(count, 0, size - from);
  plat::UString text(static_cast<size_t>(count), u'\0');
  for (int64_t i = 0; i < count; ++i) text[static_cast<size_t>(i)] = bytes[static_cast<size_t>(from + i)];
  return text;
}

bool IsWide(plat::UStringView text) {
  for (char16_t c : text)
    if (c > 0xFF) return true;
  return false;
}

bool CompressUnicode(plat::UStringView text, std::span<uint8_t> bytes, int64_t pos) {
  // Validates pos even for empty text. Each character is then checked on its own, so a short span
  // raises at the first byte that does not fit.
  CheckInside(bytes, pos, 0);
  for (char16_t c : text) {
    if (c > 0xFF) return false;
    CheckInside(bytes, pos, 1);
    bytes[static_cast<size_t>(pos++)] = static_cast<uint8_t>(c);
  }
  return true;
}

bool CompressBestUnicode(plat::UStringView text, std::span<uint8_t> bytes, int64_t pos) {
  // Room for every character is checked up front because this loop, unlike CompressUnicode, never
  // stops early.
  CheckInside(bytes, pos, static_cast<int64_t>(text.size()));
  bool exact = true;
  for (char16_t c : text) {
    if (c > 0xFF) exact = false;
    bytes[static_cast<size_t>(pos++)] = c > 0xFF ? uint8_t{'?'} : static_cast<uint8_t>(c);
  }
  return exact;
}

void ReadContinuedChars(TxBaseRecord*& record, int32_t& pos, plat::UString& text, int32_t charCount,
                        uint8_t& stringFlags, uint8_t& optionByte) {
  // record and pos are references, so on return they point just past the last character, possibly
  // in a later record of the chain.
  while (static_cast<int64_t>(text.size()) < charCount) {
    const int32_t size = record->DataSize();
    if (pos < 0 || pos > size) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
    // At the end of a body the string goes on in the next record, whose first byte is a fresh
    // option byte that sets the width of the following characters only.
    if (pos == size) {
      if (!record->Continue || record->Continue->DataSize() == 0) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
      record = record->Continue.get();
      optionByte = record->Data[0];
      pos = 1;
      // The wide bit is only ever added to stringFlags. A string with any 16-bit piece is
      // therefore marked wide as a whole and later written entirely with 16-bit characters.
      if (optionByte & TExcelString::kWide) stringFlags |= TExcelString::kWide;
      continue;
    }
    const bool wide = (optionByte & TExcelString::kWide) != 0;
    const int64_t missing = charCount - static_cast<int64_t>(text.size());
    // Takes as many characters as this body still holds at the current width. Example: a 10-byte
    // body at pos 4, 16-bit, with 5 missing takes min(5, 3) = 3 characters and ends at pos 10.
    const int64_t chars = std::min<int64_t>(missing, wide ? (size - pos) / 2 : size - pos);
    // A 16-bit character split by the end of a body cannot be read.
    if (chars == 0) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
    const uint8_t* p = record->Data.data() + pos;
    const size_t at = text.size();
    text.resize(at + static_cast<size_t>(chars));
    for (int64_t i = 0; i < chars; ++i)
      text[at + static_cast<size_t>(i)] = wide ? static_cast<char16_t>(BytesToUInt16(p + 2 * i)) : p[i];
    pos += static_cast<int32_t>(wide ? 2 * chars : chars);
  }
}

// Any lengthSize other than 1 is taken as 2, so the length limit is 255 or 65535 characters. The
// hash is computed once here from the text.
TExcelString::TExcelString(int32_t lengthSize, plat::UString text, bool force16Bit)
    : lengthSize_(lengthSize == 1 ? 1 : 2), text_(std::move(text)) {
  if (text_.size() > (lengthSize_ == 1 ? 0xFFu : 0xFFFFu)) DzvRaiseXlsError(XlsMsg::ErrInvalidString);
  if (force16Bit || IsWide(text_)) optionFlags_ |= kWide;
  hash_ = HashString(text_);
}

TExcelString TExcelString::FromText(int32_t lengthSize, plat::UString text, bool force16Bit,
                                    std::span<const TRTFRun> runs, IWorkbookApi* workbook) {
  TExcelString s(lengthSize, std::move(text), force16Bit);
  if (runs.empty()) return s;
  // Runs need the workbook to turn fonts into indexes, and their number must fit the 16-bit run
  // count written by CopyToBytes.
  if (!workbook || runs.size() > 0xFFFF) DzvRaiseXlsError(XlsMsg::InternalError);
  s.optionFlags_ |= kRichRuns;
  // Each run takes 4 bytes, its first character and its font index, both cut to 16 bits.
  s.richRuns_.resize(runs.size() * 4);
  for (size_t i = 0; i < runs.size(); ++i) {
    BytesSetUInt16(s.richRuns_, static_cast<int64_t>(4 * i), static_cast<uint32_t>(runs[i].FirstChar) & 0xFFFF);
    BytesSetUInt16(s.richRuns_, static_cast<int64_t>(4 * i + 2),
                   static_cast<uint32_t>(workbook->AddFont(runs[i].Font)) & 0xFFFF);
  }
  s.richRunsSize_ = static_cast<int32_t>(s.richRuns_.size());
  return s;
}

TExcelString TExcelString::Load(int32_t lengthSize, TxBaseRecord*& record, int32_t& pos, bool keep) {
  TExcelString s;
  s.lengthSize_ = lengthSize == 1 ? 1 : 2;
  uint8_t field[4] = {0, 0, 0, 0};
  ReadMem(record, pos, field, nullptr, s.lengthSize_);
  const int32_t count = s.lengthSize_ == 1 ? field[0] : BytesToUInt16(field);
  // Only this exact shape, a zero count in an 8-byte body with no continuation, is taken as having
  // no option byte; optionFlags_ then stays 0.
  if (count == 0 && !record->Continue && record->DataSize() == 8) return s;

  ReadMem(record, pos, &s.optionFlags_, nullptr, 1);
  if (s.optionFlags_ & kRichRuns) {
    ReadMem(record, pos, field, nullptr, 2);
    // The run count is kept as a byte size, 4 per run, so TotalSize and CopyToBytes can use it
    // directly.
    s.richRunsSize_ = 4 * BytesToUInt16(field);
  }
  if (s.optionFlags_ & kFarEast) {
    ReadMem(record, pos, field, nullptr, 4);
    s.farEastDataSize_ = BytesToInt32(field);
    // A negative size cannot be in the record either.
    if (s.farEastDataSize_ < 0) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
  }
  // Every character takes at least a byte; check before reading.
  if (!ChainHolds(record, pos, count)) DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
  // optionByte follows the width of the current piece. optionFlags_ keeps the string's own flags
  // and only gains the wide bit from later pieces.
  uint8_t optionByte = s.optionFlags_;
  s.text_.reserve(static_cast<size_t>(count));
  ReadContinuedChars(record, pos, s.text_, count, s.optionFlags_, optionByte);
  // Without keep, the run and far-east sizes stay set but pos is not moved past their bytes.
  if (keep) {
    if (!ChainHolds(record, pos, static_cast<int64_t>(s.richRunsSize_) + s.farEastDataSize_))
      DzvRaiseXlsError(XlsMsg::ErrReadingRecord);
    s.richRuns_.resize(static_cast<size_t>(s.richRunsSize_));
    ReadMem(record, pos, s.richRuns_.data(), nullptr, s.richRunsSize_);
    s.farEastData_.resize(static_cast<size_t>(s.farEastDataSize_));
    ReadMem(record, pos, s.farEastData_.data(), nullptr, s.farEastDataSize_);
  }
  // The hash is taken from the text only, so strings that differ only in runs or far-east data
  // hash alike.
  s.hash_ = HashString(s.text_);
  return s;
}

// Example: a 2-byte count, the option byte and narrow "abc" give 6 bytes; two rich-text runs add 2
// + 8 for 16.
int32_t TExcelString::TotalSize() const {
  int32_t n = lengthSize_ + 1 + static_cast<int32_t>(text_.size()) * (Wide() ? 2 : 1);
  if (optionFlags_ & kRichRuns) n += 2 + richRunsSize_;
  if (optionFlags_ & kFarEast) n += 4 + farEastDataSize_;
  return n;
}

void TExcelString::CopyToBytes(std::span<uint8_t> bytes, int64_t pos, bool withLength) const {
  // The room check leaves out the count when it is not written. The later raw copies and fills
  // therefore stay inside bytes.
  CheckInside(bytes, pos, TotalSize() - (withLength ? 0 : lengthSize_));
  auto p = static_cast<int64_t>(pos);
  if (withLength) {
    if (lengthSize_ == 1) {
      bytes[static_cast<size_t>(p)] = static_cast<uint8_t>(text_.size());
    } else {
      BytesSetUInt16(bytes, p, static_cast<uint32_t>(text_.size()));
    }
    p += lengthSize_;
  }
  bytes[static_cast<size_t>(p++)] = optionFlags_;
  if (optionFlags_ & kRichRuns) {
    BytesSetUInt16(bytes, p, static_cast<uint32_t>(richRunsSize_ / 4));
    p += 2;
  }
  if (optionFlags_ & kFarEast) {
    BytesSetUInt32(bytes, p, static_cast<uint32_t>(farEastDataSize_));
    p += 4;
  }
  if (Wide()) {
    for (char16_t c : text_) {
      BytesSetUInt16(bytes, p, c);
      p += 2;
    }
  } else {
    if (!CompressUnicode(text_, bytes, p)) DzvRaiseXlsError(XlsMsg::ErrInvalidString);
    p += static_cast<int64_t>(text_.size());
  }
  // Sizes kept without their bytes write zeros in their place.
  const auto put = [&](const plat::TBytes& data, int32_t size) {
    // Zero or negative sizes write nothing, even when their flag is set.
    if (!(size > 0)) return;
    const size_t have = std::min(data.size(), static_cast<size_t>(size));
    std::copy_n(data.begin(), have, bytes.begin() + p);
    std::fill_n(bytes.begin() + p + static_cast<int64_t>(have), static_cast<size_t>(size) - have, uint8_t{0});
    p += size;
  };
  if (optionFlags_ & kRichRuns) put(richRuns_, richRunsSize_);
  if (optionFlags_ & kFarEast) put(farEastData_, farEastDataSize_);
}

// Equality compares flags, text, and run and far-east bytes. lengthSize_, the stored sizes and the
// hash are not compared.
bool operator==(const TExcelString& a, const TExcelString& b) {
  return a.optionFlags_ == b.optionFlags_ && a.text_ == b.text_ && a.richRuns_ == b.richRuns_ &&
         a.farEastData_ == b.farEastData_;
}

}  // namespace dzv
