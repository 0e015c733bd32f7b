/*
 * Derives a 16-bit password verifier, a 16-bit XOR key and a 16-byte XOR array from a password,
 * and converts a password to UTF-16 bytes with the low byte first. All three derivations first
 * check the password against kMaxShortPasswordLength. Lengths are counted in UTF-16 code units.
 */
#include "engine/containers/PasswordHash.h"

#include "engine/core/XlsMessages.h"

namespace dzv {

namespace {
constexpr int32_t kMsgPasswordTooLong = 53;

uint16_t Rotl16(uint16_t value) {
  // This rotates left by one bit within 16 bits. When the top bit wraps around to bit 0, the
  // result is also XORed with 0x1020.
  const uint16_t wrapped = static_cast<uint16_t>(value >> 15);
  value = static_cast<uint16_t>((value << 1) | wrapped);
  return wrapped ? static_cast<uint16_t>(value ^ 0x1020) : value;
}
}  // namespace

void CheckPasswordLength(const plat::UString& password, int32_t limit) {
  if (static_cast<int64_t>(password.size()) <= limit) return;
  // At the short-password limit, the error is reported through DzvRaiseXlsError with the message
  // number. Other limits throw with the limit in the text, so a limit of 255 reads "less than 256
  // characters".
  if (limit == kMaxShortPasswordLength) DzvRaiseXlsError(kMsgPasswordTooLong);
  throw EDudoZovDirIvevideException(
      u"Password is too long. It must be less than " + plat::IntToStr(static_cast<int64_t>(limit) + 1) +
          u" characters.",
      kMsgPasswordTooLong);
}

uint16_t CalcPasswordVerifier(const plat::UString& password) {
  CheckPasswordLength(password, kMaxShortPasswordLength);
  uint32_t v = 0;
  for (size_t i = 0; i < password.size(); ++i) {
    // Each code unit is shifted by its 1-based position, and bits above 15 fold back into the low
    // 15. For example, 'a' (0x61) at index 0 gives 0xC2.
    const uint32_t t = static_cast<uint32_t>(password[i]) << (i + 1);
    v ^= (t & 0x7FFF) | (t >> 15);
  }
  return static_cast<uint16_t>(v ^ password.size() ^ 0xCE4B);
}

uint16_t CalcXorKey(const plat::UString& password) {
  CheckPasswordLength(password, kMaxShortPasswordLength);
  uint16_t a = 0x8000, b = 0xFFFF, k = 0;
  // Characters are taken from last to first, and only their low 7 bits count. a and b rotate eight
  // times per character whether or not a bit is set.
  for (size_t i = password.size(); i-- > 0;) {
    uint32_t c = password[i] & 0x7F;
    for (int bit = 0; bit < 8; ++bit) {
      a = Rotl16(a);
      b = Rotl16(b);
      if (c & 1) k ^= a;
      c >>= 1;
    }
  }
  return static_cast<uint16_t>(k ^ b);
}

void CreateXorArray(uint16_t key, const plat::UString& password, uint8_t (&result)[16]) {
  static constexpr uint8_t kPad[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                       0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};
  CheckPasswordLength(password, kMaxShortPasswordLength);
  const size_t n = password.size();
  for (size_t i = 0; i < 16; ++i) {
    // Positions past the password are filled from the pad table, starting at its first byte. The
    // last position falls beyond the table only for an empty password, and it is then 0.
    uint8_t value = i < n ? static_cast<uint8_t>(password[i]) : (i - n < 15 ? kPad[i - n] : 0);
    // Even positions take the key's low byte and odd positions its high byte, and the result is
    // then rotated left by two bits.
    value ^= (i % 2 == 0) ? static_cast<uint8_t>(key) : static_cast<uint8_t>(key >> 8);
    result[i] = static_cast<uint8_t>((value << 2) | (value >> 6));
  }
}

plat::TBytes PasswordBytes(const plat::UString& password) {
  // Each code unit takes two bytes, low byte first.
  plat::TBytes bytes(password.size() * 2);
  for (size_t i = 0; i < password.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(password[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(password[i] >> 8);
  }
  return bytes;
}

}  // namespace dzv
