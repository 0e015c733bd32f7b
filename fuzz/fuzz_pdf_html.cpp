// The PDF writer's HTML text engine, as UTF-8: markup parsed into lines.

#include "FuzzInput.h"
#include "pdf/HTMLEngine.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    pdf::TDvxPDFGraphicsLibHTMLEngine::ParseHTML(plat::FromUtf8(fuzz::Chars(data, size)), nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
