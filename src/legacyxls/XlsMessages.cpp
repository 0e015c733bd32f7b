/*
 * Implements the engine's shared low-level helpers: raising its errors, bounds-checked
 * little-endian field access, guarded counters and BIFF8 string sizing and reading. Every byte
 * accessor calls CheckField before touching the buffer, so a bad offset raises ErrExcelInvalid
 * instead of reading outside the span. Biff8StringSize and ReadBiff8String both parse through
 * ReadStringHeader, so they agree on where the characters start and how large the runs and
 * extended data are.
 */
#include "legacyxls/XlsMessages.h"

namespace legacyxls {
namespace {

// Rules out pos > size first, then compares width with size - pos, so pos + width is never
// computed and cannot overflow; e.g. size 10, pos 9, width 2 fails because 2 > 1.
void CheckField(size_t size, size_t pos, size_t width) {
  if (pos > size || width > size - pos) RaiseInvalidRecords();
}

void RaiseTooMany(int64_t value, int64_t max) { RaiseXls(msg::ErrTooManyEntries, {value, max}); }

// The header of a BIFF8 string: characters, option byte and its announced
// runs and extended data, and where the characters start.
struct StringHeader {
  int64_t chars = 0;
  uint8_t options = 0;
  int64_t runs = 0;
  int64_t extSize = 0;
  size_t charPos = 0;
};

// Fields are read in format order: the count (given, one byte or two), the option byte, the run
// count if bit 3 is set, then the extended size if bit 2 is set, each through the checked
// accessors. Example: a 16-bit count with options 0x09 at pos 0 puts charPos at 5 (2 + 1 + 2).
StringHeader ReadStringHeader(bool lengthIs16Bit, std::span<const uint8_t> data, size_t pos, int64_t givenCount,
                              bool useGivenCount) {
  StringHeader h;
  size_t p = pos;
  if (useGivenCount) {
    h.chars = givenCount;
  } else if (lengthIs16Bit) {
    h.chars = GetWord(data, p);
    p += 2;
  } else {
    h.chars = GetByte(data, p);
    p += 1;
  }
  h.options = GetByte(data, p);
  p += 1;
  if (h.options & 0x08) {
    h.runs = GetWord(data, p);
    p += 2;
  }
  if (h.options & 0x04) {
    h.extSize = GetCardinal(data, p);
    p += 4;
  }
  h.charPos = p;
  return h;
}

}  // namespace

void RaiseXls(plat::UStringView text, std::initializer_list<plat::FormatArg> args) {
  // With no arguments the text is raised as it stands, so a "%" in it is never taken as a
  // placeholder.
  if (args.size() == 0) throw plat::Exception(plat::UString(text));
  throw plat::Exception(plat::Format(text, args));
}

void RaiseAssertion(plat::UStringView text, plat::UStringView unit) {
  throw EAssertionFailed(plat::UString(text) + u" (" + plat::UString(unit) + u")");
}

void RaiseInvalidRecords() { RaiseXls(msg::ErrExcelInvalid); }

uint16_t GetWord(std::span<const uint8_t> data, size_t pos) {
  CheckField(data.size(), pos, 2);
  return static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
}

void SetWord(std::span<uint8_t> data, size_t pos, uint16_t value) {
  CheckField(data.size(), pos, 2);
  data[pos] = static_cast<uint8_t>(value);
  data[pos + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t GetCardinal(std::span<const uint8_t> data, size_t pos) {
  CheckField(data.size(), pos, 4);
  return static_cast<uint32_t>(data[pos]) | (static_cast<uint32_t>(data[pos + 1]) << 8) |
         (static_cast<uint32_t>(data[pos + 2]) << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24);
}

void SetCardinal(std::span<uint8_t> data, size_t pos, uint32_t value) {
  CheckField(data.size(), pos, 4);
  for (size_t i = 0; i < 4; ++i) data[pos + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint8_t GetByte(std::span<const uint8_t> data, size_t pos) {
  CheckField(data.size(), pos, 1);
  return data[pos];
}

void SetByte(std::span<uint8_t> data, size_t pos, uint8_t value) {
  CheckField(data.size(), pos, 1);
  data[pos] = value;
}

void IncCardinal(std::span<uint8_t> data, size_t pos, int64_t delta) {
  // The sum is cut to 32 bits, so a negative delta wraps: a field of 1 with delta -2 becomes
  // 0xFFFFFFFF.
  SetCardinal(data, pos, static_cast<uint32_t>(GetCardinal(data, pos) + static_cast<uint64_t>(delta)));
}

void IncWordChecked(std::span<uint8_t> data, size_t pos, int32_t delta, int32_t max) {
  // The sum is taken in 64 bits, so a negative or oversized result is caught before the cast to 16
  // bits.
  const int64_t n = static_cast<int64_t>(GetWord(data, pos)) + delta;
  if (n < 0 || n > max) RaiseTooMany(n, max);
  SetWord(data, pos, static_cast<uint16_t>(n));
}

void IncByteChecked(std::span<uint8_t> data, size_t pos, int32_t delta, int32_t max) {
  const int64_t n = static_cast<int64_t>(GetByte(data, pos)) + delta;
  if (n < 0 || n > max) RaiseTooMany(n, max);
  SetByte(data, pos, static_cast<uint8_t>(n));
}

void IncWordVarChecked(uint16_t& w, int32_t delta, int32_t max) {
  const int64_t n = static_cast<int64_t>(w) + delta;
  if (n > max || n < 0) RaiseTooMany(n, max);
  w = static_cast<uint16_t>(n);
}

// Never raises: w 10 with delta -15 and min 0 gives 0.
void IncWordClamped(uint16_t& w, int32_t delta, int32_t max, int32_t min) {
  const int64_t n = static_cast<int64_t>(w) + delta;
  if (n > max)
    w = static_cast<uint16_t>(max);
  else if (n < min)
    w = static_cast<uint16_t>(min);
  else
    w = static_cast<uint16_t>(n);
}

int64_t Biff8StringSize(bool lengthIs16Bit, std::span<const uint8_t> data, size_t pos, int64_t givenCount,
                        bool useGivenCount) {
  const StringHeader h = ReadStringHeader(lengthIs16Bit, data, pos, givenCount, useGivenCount);
  const int64_t charBytes = (h.options & 0x01) ? 2 : 1;
  // Example: a 16-bit count of 3 with options 0x09 and 2 runs gives 5 header bytes + 3 * 2 + 4 * 2
  // = 19.
  return static_cast<int64_t>(h.charPos - pos) + h.chars * charBytes + 4 * h.runs + h.extSize;
}

void ReadBiff8String(bool lengthIs16Bit, std::span<const uint8_t> data, size_t pos, int64_t& totalSize,
                     plat::UString& value, int64_t givenCount, bool useGivenCount) {
  const StringHeader h = ReadStringHeader(lengthIs16Bit, data, pos, givenCount, useGivenCount);
  const bool wide = (h.options & 0x01) != 0;
  // A given count is not checked by the header reader, so a negative one is rejected here.
  if (h.chars < 0) RaiseInvalidRecords();
  const size_t width = wide ? 2 : 1;
  const uint64_t chars = static_cast<uint64_t>(h.chars);
  // Divides the remaining room instead of multiplying the count, so a huge count cannot overflow;
  // e.g. 7 bytes after charPos with wide characters fit at most 3.
  if (chars > (data.size() - h.charPos) / width) RaiseInvalidRecords();
  // Only the characters must lie inside the buffer; totalSize still counts runs and extended data
  // that may lie past it.
  totalSize = static_cast<int64_t>(h.charPos - pos) + h.chars * static_cast<int64_t>(width) + 4 * h.runs + h.extSize;
  value.assign(static_cast<size_t>(chars), u'\0');
  for (size_t i = 0; i < chars; ++i)
    value[i] = wide ? static_cast<char16_t>(data[h.charPos + 2 * i] | (data[h.charPos + 2 * i + 1] << 8))
                    : static_cast<char16_t>(data[h.charPos + i]);
}

bool IsWideText(plat::UStringView text) {
  for (char16_t c : text)
    if (c > 255) return true;
  return false;
}

plat::TBytes WideToCompressed(plat::UStringView text) {
  plat::TBytes out(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<uint8_t>(text[i]);
  return out;
}

void WideToCompressedAt(plat::UStringView text, std::span<uint8_t> dest, size_t pos) {
  CheckField(dest.size(), pos, text.size());
  // A character above 255 becomes '?', while WideToCompressed keeps only its low 8 bits.
  for (size_t i = 0; i < text.size(); ++i) dest[pos + i] = text[i] > 255 ? '?' : static_cast<uint8_t>(text[i]);
}

plat::UString CompressedToWide(std::span<const uint8_t> bytes) {
  plat::UString out(bytes.size(), u'\0');
  // Each byte becomes the character with code 0..255, undoing WideToCompressed for text where
  // IsWideText is false.
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = bytes[i];
  return out;
}

}  // namespace legacyxls
