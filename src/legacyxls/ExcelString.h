#pragma once
// A BIFF8 unicode string: count (1 or 2 bytes), option byte, optional run
// count and far-east size, the characters (8- or 16-bit), the runs and the
// far-east bytes. Read across a record's CONTINUE chain, built from text,
// measured, written and compared.

#include <cstdint>
#include <span>

#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace legacyxls {

class TBaseRecord;

enum class TStrLenLength : uint8_t { One = 1, Two = 2 };

class TExcelString {
 public:
  // Reads the string at Ofs of aRecord; on return the pair designates the
  // first byte after it.
  TExcelString(int aStrLenLength, const TBaseRecord*& aRecord, int64_t& Ofs);
  // The text s without runs or far-east data; 16-bit when ForceWide or a
  // character is above 255. "Invalid String record" when the count can't
  // hold the length.
  TExcelString(int aStrLenLength, plat::UStringView s, bool ForceWide = false);

  int StrLenLength;
  uint16_t StrLen = 0;
  uint8_t OptionFlags = 0;
  plat::UString WideData;
  plat::TBytes ShortData;
  uint16_t NumberRichTextFormats = 0;
  plat::TBytes RichTextFormats;
  uint32_t FarEastDataSize = 0;
  plat::TBytes FarEastData;

  int GetCharSize() const { return (OptionFlags & 1) ? 2 : 1; }
  bool HasRichText() const { return (OptionFlags & 8) != 0; }
  bool HasFarInfo() const { return (OptionFlags & 4) != 0; }
  int64_t TotalSize() const;
  void SaveToStream(plat::TStream& DataStream, bool IncludeLen = true) const;
  // The same bytes at Ptr[aPos...]; the room is checked.
  void CopyToPtr(std::span<uint8_t> Ptr, size_t aPos, bool IncludeLen = true) const;
  plat::UString Value() const;
  int Compare(const TExcelString& Str2) const;

 private:
  plat::TBytes Bytes(bool IncludeLen) const;
};

}  // namespace legacyxls
