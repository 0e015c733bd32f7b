/*
 * Converts between the 8-bit strings of the older workbook forms and engine text. Length-prefixed
 * strings are read from a record body and decoded with the workbook code page, falling back to
 * Windows-1252 when conversion throws. BIFF8 strings are written with an option byte for 8-bit or
 * UTF-16 characters. It also picks the encoding for a CODEPAGE value, maps font character sets to
 * code pages, pads the WRITEACCESS body to its fixed size and hands a note to the workbook as a
 * comment whose box AutofitTextBox sizes.
 */
#include "engine/biff8/LegacyRecordText.h"

#include <algorithm>
#include <string_view>

#include "engine/core/WorkbookApi.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
constexpr size_t kWriteAccessSize = 112;

bool FitsEightBits(plat::UStringView text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
}
}  // namespace

plat::UString DecodeLegacyBytes(std::span<const uint8_t> bytes, const TDzvEncoding& encoding) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  try {
    return plat::FromCodePage(view, encoding.CodePage());
  } catch (const plat::Exception&) {
    return plat::FromCodePage(view, 1252);
  }
}

plat::UString ReadLegacyString(std::span<const uint8_t> body, size_t offset, int32_t lengthBytes,
                               const TDzvEncoding& encoding, size_t* next) {
  const size_t width = lengthBytes == 2 ? 2 : 1;
  if (offset + width > body.size()) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  size_t length = body[offset];
  if (width == 2) length |= static_cast<size_t>(body[offset + 1]) << 8;
  const size_t start = offset + width;
  // The first check puts start within the body, so comparing length with the bytes left never adds
  // length to start.
  if (length > body.size() - start) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
  if (next) *next = start + length;
  return DecodeLegacyBytes(body.subspan(start, length), encoding);
}

void AppendBiff8String(plat::TBytes& out, plat::UStringView text, int32_t lengthBytes) {
  const size_t n = text.size();
  if (lengthBytes >= 1) out.push_back(static_cast<uint8_t>(n & 0xFF));
  if (lengthBytes == 2) out.push_back(static_cast<uint8_t>((n >> 8) & 0xFF));
  const bool compressed = FitsEightBits(text);
  // Option byte 0 marks 8-bit characters and 1 UTF-16; the loop then writes one byte, or two with
  // the low one first, per character.
  out.push_back(compressed ? 0 : 1);
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    if (!compressed) out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

TDzvEncoding EncodingOfCodePage(int32_t codePage) {
  uint32_t page;
  switch (codePage) {
    case 367: page = 20127; break;
    // The older forms store 8-bit strings only: a file that says UTF-16
    // (gnumeric writes 1200 over 8-bit text) is read as Windows-1252.
    case 1200: page = 1252; break;
    case 32768: page = 10000; break;
    case 32769: page = 1252; break;
    default: page = codePage > 0 ? static_cast<uint32_t>(codePage) : 1252; break;
  }
  try {
    // Converting an empty view tests whether this machine knows the code page; a throw falls back
    // to Windows-1252.
    plat::FromCodePage(std::string_view(), page);
  } catch (const plat::Exception&) {
    page = 1252;
  }
  return TDzvEncoding(page, false);
}

int32_t CodePageOfCharset(int32_t charset) {
  switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    default: return 0;
  }
}

plat::TBytes WriteAccessBody(plat::UStringView userName) {
  // Length word and option byte first; the characters get what is left.
  const size_t room = kWriteAccessSize - 3;
  // After the length word and option byte 109 bytes remain: room for 109 8-bit characters or 54
  // UTF-16 ones.
  const size_t fit = FitsEightBits(userName) ? room : room / 2;
  plat::TBytes body;
  body.reserve(kWriteAccessSize);
  AppendBiff8String(body, userName.substr(0, std::min(fit, userName.size())), 2);
  body.resize(kWriteAccessSize, 0);
  return body;
}

void SetNoteAsComment(IWorkbookApi& workbook, int32_t row, int32_t col, const plat::UString& text) {
  constexpr double kWidthFactor = 1.2;
  constexpr double kHeightFactor = 1.6;
  double width = 0, height = 0;
  workbook.AutofitTextBox(text, kWidthFactor, kHeightFactor, width, height);
  workbook.SetCommentText(row, col, text, width, height);
}

}  // namespace dzv
