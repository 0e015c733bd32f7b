// Date and time texts as UTF-8, read the way cells and ISO 8601 values are.

#include "FuzzInput.h"
#include "engine/core/DateTimeText.h"
#include "engine/core/FormatSettings.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const int32_t styles = input.Take<uint8_t>();
  const plat::UString text = input.RestUtf8();
  plat::TDateTime value = 0;
  dzv::TryTextToDateTime(text, dzv::GetInvariantFormatSettings(), styles, value);
  dzv::TryStrToDateTimeCurrent(text, value);
  try {
    dzv::ParseIso8601(text);
  } catch (const plat::Exception&) {
  }
  return 0;
}
