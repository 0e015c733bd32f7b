#pragma once
// The message-body cipher: AES-256 in CBC mode with PKCS#7 padding under a
// fresh random IV, the text as UTF-8, written as upper-case hexadecimal: the
// IV followed by the cipher blocks. The key is 32 ASCII characters used as
// their 32 bytes; the user sets it, and it is kept as a secret, never logged
// or shown. There is no built-in key.
//
// The format carries no integrity check (no MAC): a changed cipher text is
// either refused for its padding or decrypts to altered text.
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace plat {

DVX_DECLARE_EXCEPTION(EBodyCipherError, Exception);

// True for the key earlier builds used when the user had set none. It was
// published, so it protects nothing: a stored copy of it is not taken as the
// user's key. Only its SHA-256 digest is kept here.
bool IsRetiredBodyCipherKey(std::string_view key);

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
