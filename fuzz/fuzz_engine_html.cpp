// The engine's HTML text of rich strings, as UTF-8.

#include "FuzzInput.h"
#include "engine/core/DzvHtml.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    dzv::THtmlParsedString parsed(plat::FromUtf8(fuzz::Chars(data, size)));
    dzv::HtmlEncode(parsed.Text(), true);
  } catch (const plat::Exception&) {
  }
  return 0;
}
