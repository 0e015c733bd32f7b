#pragma once
// Text encodings the engine writes (XML declarations, MIME parts): their
// names, and the encodings without a byte order mark.

#include <cstdint>

#include "platform/rtl/UString.h"

namespace dzv {

// An encoding by its Windows code page; Preamble is the byte order mark
// written before text, empty for the no-BOM forms.
class TDzvEncoding {
 public:
  TDzvEncoding(uint32_t codePage, bool withPreamble) : codePage_(codePage), withPreamble_(withPreamble) {}
  uint32_t CodePage() const { return codePage_; }
  plat::TBytes Preamble() const;
  plat::TBytes GetBytes(plat::UStringView text) const;
  plat::UString GetString(const plat::TBytes& bytes) const;

 private:
  uint32_t codePage_;
  bool withPreamble_;
};

// UTF-8 and UTF-16LE without a byte order mark.
inline TDzvEncoding TUTF8EncodingNoBom() { return TDzvEncoding(65001, false); }
inline TDzvEncoding TUnicodeEncodingNoBom() { return TDzvEncoding(1200, false); }

// The web name of a code page; "" for an unknown one.
plat::UString EncodingWebName(uint32_t codePage);
inline plat::UString EncodingWebName(const TDzvEncoding& e) { return EncodingWebName(e.CodePage()); }
// The code page an encoding name stands for: a web name above or a usual
// alias ("utf-16le", "latin1", "cp1252", ...), ignoring case, when this
// machine converts it; false for any other name.
bool FindEncodingByName(plat::UStringView name, uint32_t& codePage);
// The MIME charset: iso-2022-jp for 932 and 50221, euc-kr for 50225.
plat::UString MimeCharsetName(uint32_t codePage);
inline plat::UString MimeCharsetName(const TDzvEncoding& e) { return MimeCharsetName(e.CodePage()); }

}  // namespace dzv
