/*
 * Implements the BIFF8 string. The reading constructor walks a record and its CONTINUE chain with
 * ReadRecordBytes and ReadRecordChars, moving the caller's record/offset pair forward as it goes.
 * The text constructor picks 8- or 16-bit storage. Bytes builds the serialized form, and
 * SaveToStream and CopyToPtr both write that buffer. Bit 0 of OptionFlags decides whether
 * ShortData or WideData holds the characters, and only that one is kept.
 */
#include "legacyxls/ExcelString.h"

#include <algorithm>
#include <cstring>

#include "legacyxls/XlsBaseRecords.h"
#include "legacyxls/XlsMessages.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {

TExcelString::TExcelString(int aStrLenLength, const TBaseRecord*& aRecord, int64_t& Ofs)
    : StrLenLength(aStrLenLength) {
  if (StrLenLength != 1 && StrLenLength != 2) RaiseXls(msg::ErrStrLenLength);
  uint8_t b[4] = {0, 0, 0, 0};
  ReadRecordBytes(aRecord, Ofs, StrLenLength, b);
  // The count is little-endian. For example, b = {0x34, 0x12} with a 2-byte count gives 0x1234 =
  // 4660; with a 1-byte count only b[0] is used.
  StrLen = static_cast<uint16_t>(b[0] | (StrLenLength == 2 ? b[1] << 8 : 0));
  ReadRecordBytes(aRecord, Ofs, 1, &OptionFlags);
  if (HasRichText()) {
    ReadRecordBytes(aRecord, Ofs, 2, b);
    NumberRichTextFormats = static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  if (HasFarInfo()) {
    ReadRecordBytes(aRecord, Ofs, 4, b);
    FarEastDataSize = static_cast<uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) | (static_cast<uint32_t>(b[3]) << 24);
  }
  uint8_t segmentFlags = OptionFlags;
  int64_t destPos = 0;
  ReadRecordChars(aRecord, Ofs, ShortData, WideData, OptionFlags, segmentFlags, destPos, StrLen);
  // Only the buffer that matches bit 0 is kept. Value, Compare and Bytes all read that one buffer.
  if (OptionFlags & 1)
    ShortData.clear();
  else
    WideData.clear();
  if (HasRichText()) {
    // Each run takes 4 bytes, so 3 runs read 12 bytes.
    RichTextFormats.resize(4u * NumberRichTextFormats);
    ReadRecordBytes(aRecord, Ofs, static_cast<int64_t>(RichTextFormats.size()), RichTextFormats.data());
  }
  if (HasFarInfo()) {
    // Checked against what the chain holds before anything is allocated.
    int64_t left = static_cast<int64_t>(aRecord->Data.size()) - Ofs;
    // Stops adding CONTINUE records as soon as enough bytes are counted.
    for (const TBaseRecord* r = aRecord->Continue(); r && left < FarEastDataSize; r = r->Continue())
      left += static_cast<int64_t>(r->Data.size());
    if (left < FarEastDataSize) RaiseXls(msg::ErrReadingRecord);
    FarEastData.resize(FarEastDataSize);
    ReadRecordBytes(aRecord, Ofs, FarEastDataSize, FarEastData.data());
  }
}

TExcelString::TExcelString(int aStrLenLength, plat::UStringView s, bool ForceWide) : StrLenLength(aStrLenLength) {
  if (StrLenLength != 1 && StrLenLength != 2) RaiseXls(msg::ErrStrLenLength);
  // The count field bounds the length: 255 characters for a 1-byte count, 65535 for a 2-byte
  // count.
  const size_t max = StrLenLength == 1 ? 0xFF : 0xFFFF;
  if (s.size() > max) RaiseXls(msg::ErrInvalidStringRecord);
  StrLen = static_cast<uint16_t>(s.size());
  if (ForceWide || IsWideText(s)) {
    OptionFlags = 1;
    WideData = plat::UString(s);
  } else {
    OptionFlags = 0;
    ShortData = WideToCompressed(s);
  }
}

int64_t TExcelString::TotalSize() const {
  // For example, 5 16-bit characters with a 2-byte count take 2*5 + 2 + 1 = 13 bytes. Runs add 2 +
  // 4 per run, and far-east data adds 4 + its size.
  int64_t r = static_cast<int64_t>(GetCharSize()) * StrLen + StrLenLength + 1;
  if (HasRichText()) r += 2 + 4 * static_cast<int64_t>(NumberRichTextFormats);
  if (HasFarInfo()) r += 4 + static_cast<int64_t>(FarEastDataSize);
  return r;
}

plat::TBytes TExcelString::Bytes(bool IncludeLen) const {
  // Checked again here because StrLenLength is a public field and can change after construction.
  if (StrLenLength != 1 && StrLenLength != 2) RaiseXls(msg::ErrStrLenLength);
  plat::TBytes out;
  out.reserve(static_cast<size_t>(TotalSize()));
  if (IncludeLen) {
    out.push_back(static_cast<uint8_t>(StrLen));
    if (StrLenLength == 2) out.push_back(static_cast<uint8_t>(StrLen >> 8));
  }
  out.push_back(OptionFlags);
  if (HasRichText()) {
    out.push_back(static_cast<uint8_t>(NumberRichTextFormats));
    out.push_back(static_cast<uint8_t>(NumberRichTextFormats >> 8));
  }
  if (HasFarInfo())
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(FarEastDataSize >> (8 * i)));
  // Characters are padded with zeros up to StrLen, so the written text always matches the written
  // count even when the buffer is shorter.
  if (OptionFlags & 1) {
    for (size_t i = 0; i < StrLen; ++i) {
      const char16_t c = i < WideData.size() ? WideData[i] : 0;
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
  } else {
    for (size_t i = 0; i < StrLen; ++i) out.push_back(i < ShortData.size() ? ShortData[i] : 0);
  }
  if (HasRichText()) {
    // Runs and far-east bytes are cut or padded to their declared sizes, so the bytes written
    // agree with the counts in the header.
    plat::TBytes runs = RichTextFormats;
    runs.resize(4u * NumberRichTextFormats);
    out.insert(out.end(), runs.begin(), runs.end());
  }
  if (HasFarInfo()) {
    plat::TBytes fe = FarEastData;
    fe.resize(FarEastDataSize);
    out.insert(out.end(), fe.begin(), fe.end());
  }
  return out;
}

void TExcelString::SaveToStream(plat::TStream& DataStream, bool IncludeLen) const {
  const plat::TBytes b = Bytes(IncludeLen);
  if (!b.empty()) DataStream.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

void TExcelString::CopyToPtr(std::span<uint8_t> Ptr, size_t aPos, bool IncludeLen) const {
  const plat::TBytes b = Bytes(IncludeLen);
  // aPos is tested first so that Ptr.size() - aPos cannot wrap around for an aPos past the end.
  if (aPos > Ptr.size() || Ptr.size() - aPos < b.size()) RaiseXls(msg::ErrExcelInvalid);
  if (!b.empty()) std::memcpy(Ptr.data() + aPos, b.data(), b.size());
}

plat::UString TExcelString::Value() const {
  if (OptionFlags & 1) return WideData;
  return CompressedToWide(ShortData);
}

// Orders by count width, then by option byte. 8-bit text compares length before bytes, so "b" <
// "aa". 16-bit text compares characters first, so "b" > "aa", and a prefix sorts before the longer
// string.
int TExcelString::Compare(const TExcelString& Str2) const {
  if (StrLenLength != Str2.StrLenLength) return StrLenLength < Str2.StrLenLength ? -1 : 1;
  if (OptionFlags != Str2.OptionFlags) return OptionFlags < Str2.OptionFlags ? -1 : 1;
  if ((OptionFlags & 1) == 0) {
    if (ShortData.size() != Str2.ShortData.size()) return ShortData.size() < Str2.ShortData.size() ? -1 : 1;
    for (size_t i = 0; i < ShortData.size(); ++i)
      if (ShortData[i] != Str2.ShortData[i]) return ShortData[i] < Str2.ShortData[i] ? -1 : 1;
    return 0;
  }
  const size_t n = std::min(WideData.size(), Str2.WideData.size());
  for (size_t i = 0; i < n; ++i)
    if (WideData[i] != Str2.WideData[i]) return WideData[i] < Str2.WideData[i] ? -1 : 1;
  if (WideData.size() != Str2.WideData.size()) return WideData.size() < Str2.WideData.size() ? -1 : 1;
  return 0;
}

}  // namespace legacyxls
