#pragma once
// The message-body cipher: AES-256 in CBC mode with PKCS#7 padding under a
// fresh random IV, the text as UTF-8, written as upper-case hexadecimal: the
// IV followed by the cipher blocks. The key is 32 ASCII characters used as
// their 32 bytes; it is a setting, never logged or shown.
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

DVX_DECLARE_EXCEPTION(EBodyCipherError, Exception);

// The key the program has always used, the default of its setting, so bodies
// encrypted by earlier copies still open.
inline constexpr std::string_view kDefaultBodyCipherKey = "58274619305827461930582746193058";

class TAESCipher {
 public:
  // Throws EBodyCipherError unless the key is exactly 32 bytes.
  explicit TAESCipher(std::string_view key);

  UString Encrypt(UStringView text) const;
  // Throws EBodyCipherError on text that is not hexadecimal cipher text of
  // this format or whose padding is wrong; nothing of the text is returned then.
  UString Decrypt(UStringView hexText) const;

 private:
  unsigned char key_[32];
};

}  // namespace plat
