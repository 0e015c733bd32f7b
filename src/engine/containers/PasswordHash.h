#pragma once
// Password values shared by the xls and xlsx encryption and by the
// protection records: the default password, the length limits and the
// 16-bit verifier and XOR key of the Excel formats.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// The password a workbook is encrypted with when it has no open password
// (for instance when only its structure is protected). Readers try it first.
inline constexpr char16_t kDefaultEncryptionPassword[] = u"VelvetSweatshop";

// The longest password of the 16-bit verifier, XOR obfuscation and RC4.
inline constexpr int32_t kMaxShortPasswordLength = 15;
// The longest password of RC4 CryptoAPI and of the xlsx encryption.
inline constexpr int32_t kMaxLongPasswordLength = 255;

// Raises xls message 53 when the password has more code units than limit;
// the text names the limit.
void CheckPasswordLength(const plat::UString& password, int32_t limit);

// The 16-bit verifier over the UTF-16 code units; more than 15 raise 53.
// Callers store 0 for an empty password instead of calling it.
uint16_t CalcPasswordVerifier(const plat::UString& password);
// The XOR obfuscation key (method 1); more than 15 code units raise 53.
uint16_t CalcXorKey(const plat::UString& password);
// The 16-byte XOR array of a key and password.
void CreateXorArray(uint16_t key, const plat::UString& password, uint8_t (&result)[16]);

// The password in UTF-16LE.
plat::TBytes PasswordBytes(const plat::UString& password);

}  // namespace dzv
