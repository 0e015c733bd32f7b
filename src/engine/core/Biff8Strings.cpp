#include "engine/core/Biff8Strings.h"

#include "engine/core/ByteRoutines.h"
#include "engine/core/Encodings.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {
namespace {

[[noreturn]] void RaiseRange() { throw plat::ERangeError("Range check error"); }

void CheckInside(std::span<const uint8_t> bytes, int64_t pos, int64_t count) {
  if (pos < 0 || count < 0 || pos > static_cast<int64_t>(bytes.size()) ||
      count > static_cast<int64_t>(bytes.size()) - pos)
    RaiseRange();
}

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
    h.CharCount = givenCount < 0 ? 0 : givenCount;
  } else if (lengthIs16) {
    h.CharCount = BytesGetUInt16(bytes, p);
    p += 2;
  } else {
    CheckInside(bytes, p, 1);
    h.CharCount = bytes[static_cast<size_t>(p)];
    p += 1;
  }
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
  h.HeaderBytes = p - pos;
  return h;
}

int64_t StringSize(const StringHeader& h) {
  if (!h.HasOptions) return h.HeaderBytes;
  return h.HeaderBytes + h.CharCount * ((h.Options & 1) ? 2 : 1) + 4 * h.RunCount + h.FarEastSize;
}

}  // namespace

int64_t GetBiff8StrLen(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int32_t givenCount,
                       bool hasGivenCount) {
  const StringHeader h = ReadHeader(lengthIs16, bytes, pos, givenCount, hasGivenCount);
  const int64_t size = StringSize(h);
  CheckInside(bytes, pos, size);
  return size;
}

void ReadBiff8UnicodeString(bool lengthIs16, std::span<const uint8_t> bytes, int64_t pos, int64_t& size,
                            plat::UString& text, int32_t givenCount, bool hasGivenCount) {
  const StringHeader h = ReadHeader(lengthIs16, bytes, pos, givenCount, hasGivenCount);
  text.clear();
  size = StringSize(h);
  CheckInside(bytes, pos, size);
  if (!h.HasOptions) return;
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
  CheckInside(bytes, pos + countBytes, count);
  size = countBytes + count;
  const auto first = bytes.begin() + pos + countBytes;
  const plat::TBytes raw(first, first + count);
  return (encoding ? *encoding : TDzvEncoding(1252, false)).GetString(raw);
}

bool IsWide(plat::UStringView text) {
  for (char16_t c : text)
    if (c > 0xFF) return true;
  return false;
}

TExcelString::TExcelString(int32_t lengthBytes, plat::UString text, bool forceWide)
    : lengthBytes_(lengthBytes == 1 ? 1 : 2), text_(std::move(text)), wide_(forceWide || IsWide(text_)) {
  if (text_.size() > (lengthBytes_ == 1 ? 0xFFu : 0xFFFFu)) DzvRaiseXlsError(15);
}

int32_t TExcelString::TotalSize() const {
  return lengthBytes_ + 1 + static_cast<int32_t>(text_.size()) * (wide_ ? 2 : 1);
}

void TExcelString::CopyToBytes(std::span<uint8_t> bytes, int64_t pos) const {
  CheckInside(bytes, pos, TotalSize());
  auto p = static_cast<size_t>(pos);
  if (lengthBytes_ == 1) {
    bytes[p++] = static_cast<uint8_t>(text_.size());
  } else {
    BytesSetUInt16(bytes, static_cast<int64_t>(p), static_cast<uint32_t>(text_.size()));
    p += 2;
  }
  bytes[p++] = wide_ ? 1 : 0;
  for (char16_t c : text_) {
    if (wide_) {
      bytes[p++] = static_cast<uint8_t>(c & 0xFF);
      bytes[p++] = static_cast<uint8_t>(c >> 8);
    } else {
      bytes[p++] = static_cast<uint8_t>(c);
    }
  }
}

}  // namespace dzv
