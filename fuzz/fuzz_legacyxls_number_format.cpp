// The older engine's number format renderer: eight bytes of value (a
// double), then the format text as UTF-8; rendered as a number, a date and
// a text, and asked whether it shows a date or a time. Rendering a value or
// a format read from a file never raises.

#include <cstdlib>

#include "FuzzInput.h"
#include "legacyxls/XlsFormatValue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const double number = input.Take<double>();
  const plat::UString format = input.RestUtf8();
  try {
    int32_t color = -1;
    legacyxls::XlsFormatValue(number, format, false, nullptr, color);
    legacyxls::XlsFormatValue(legacyxls::TXlsDate{number}, format, true, nullptr, color);
    legacyxls::XlsFormatValue(plat::UString(u"text"), format, false, nullptr, color);
    bool hasDate = false, hasTime = false;
    legacyxls::HasXlsDateTime(format, hasDate, hasTime, nullptr);
  } catch (...) {
    std::abort();  // a format from a file must never make the renderer raise
  }
  return 0;
}
