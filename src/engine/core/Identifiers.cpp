/*
 * Formats TGUID values as text and encodes bytes as base64 with line breaks. GuidText writes the
 * four fields as fixed-width hex, most significant digit first, and the three public GUID forms
 * differ only in dashes, case and braces.
 */
#include "engine/core/Identifiers.h"

#include <cstring>

namespace dzv {
namespace {

void AppendHex(plat::UString& out, uint64_t v, int digits, bool upper) {
  const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Emits exactly that many digits from the top nibble down, so leading zeros are kept; e.g. 0x2A
  // with 4 digits gives "002a".
  for (int i = digits - 1; i >= 0; --i) out += static_cast<char16_t>(hex[(v >> (4 * i)) & 15]);
}

plat::UString GuidText(const TGUID& g, bool dashes, bool upper) {
  plat::UString r;
  AppendHex(r, g.D1, 8, upper);
  if (dashes) r += u'-';
  AppendHex(r, g.D2, 4, upper);
  if (dashes) r += u'-';
  AppendHex(r, g.D3, 4, upper);
  if (dashes) r += u'-';
  for (int i = 0; i < 8; ++i) {
    // A dash before the third D4 byte splits D4 into 4 and 12 digits, giving the 8-4-4-4-12
    // layout.
    if (dashes && i == 2) r += u'-';
    AppendHex(r, g.D4[i], 2, upper);
  }
  return r;
}

}  // namespace

plat::UString GuidToString(const TGUID& guid) { return GuidText(guid, true, false); }
plat::UString GuidToBracedString(const TGUID& guid) { return u"{" + GuidText(guid, true, false) + u"}"; }
plat::UString GuidToHex32(const TGUID& guid) { return GuidText(guid, false, true); }

bool GuidEquals(const TGUID& a, const TGUID& b) {
  return a.D1 == b.D1 && a.D2 == b.D2 && a.D3 == b.D3 && std::memcmp(a.D4, b.D4, 8) == 0;
}

void Base64Write(plat::UString& out, std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int groups = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) v |= bytes[i + 2];
    out += static_cast<char16_t>(kAlphabet[(v >> 18) & 63]);
    out += static_cast<char16_t>(kAlphabet[(v >> 12) & 63]);
    out += n > 1 ? static_cast<char16_t>(kAlphabet[(v >> 6) & 63]) : u'=';
    out += n > 2 ? static_cast<char16_t>(kAlphabet[v & 63]) : u'=';
    // The break follows whole groups only: a final partial group ends the text.
    if (n == 3 && ++groups == 19) {
      out += u"\r\n";
      groups = 0;
    }
  }
}

plat::UString BytesToBase64(std::span<const uint8_t> bytes) {
  plat::UString r;
  // Four characters per whole triple, two for each 57-byte line break, four for a partial group;
  // e.g. 57 bytes reserve 82.
  r.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 * 2 + 4);
  Base64Write(r, bytes);
  return r;
}

}  // namespace dzv
