#pragma once
// Text in the records of the older binary workbook forms: 8-bit strings read
// from a body and decoded with the workbook's code page, the BIFF8 strings
// the record model keeps built from them, and the code page of a CODEPAGE
// value or of a font's character set. Shared by the loaders of those forms.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/core/Encodings.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IWorkbookApi;

// Decodes bytes with encoding; bytes the code page cannot map (or a code page
// the machine cannot convert) read as Windows-1252 instead.
plat::UString DecodeLegacyBytes(std::span<const uint8_t> bytes, const TDzvEncoding& encoding);

// The 8-bit string at offset whose length takes lengthBytes (1 or 2) bytes in
// front of it; next receives the offset after it. A string cut short by the
// end of the body is message 4.
plat::UString ReadLegacyString(std::span<const uint8_t> body, size_t offset, int32_t lengthBytes,
                               const TDzvEncoding& encoding, size_t* next = nullptr);

// Appends a BIFF8 string: a length of lengthBytes (1 or 2) bytes, unless 0,
// the option byte, then the characters, 8-bit when every one is below 256,
// else UTF-16. The text must fit the length field.
void AppendBiff8String(plat::TBytes& out, plat::UStringView text, int32_t lengthBytes);

// The workbook encoding a CODEPAGE value stands for: 367 7-bit ASCII, 1200
// UTF-16LE, 32768 Mac Roman, 32769 Windows-1252, else that code page. A code
// page the machine cannot convert gives Windows-1252.
TDzvEncoding EncodingOfCodePage(int32_t codePage);

// The code page of a font character set, 0 for a set without one of its own.
int32_t CodePageOfCharset(int32_t charset);

// The 112-byte BIFF8 WRITEACCESS body: the user name as a BIFF8 string, cut
// to what fits, then zeros.
plat::TBytes WriteAccessBody(plat::UStringView userName);

// A note of the older forms as the comment of a cell of the active sheet (row
// and column 1-based), its box the default one grown to fit the text and
// widened 1.2 and heightened 1.6 times.
void SetNoteAsComment(IWorkbookApi& workbook, int32_t row, int32_t col, const plat::UString& text);

}  // namespace dzv
