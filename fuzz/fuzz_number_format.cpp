// Number formats: eight bytes of value (a double), one byte of kind, and the
// format text as UTF-8. Formatting never raises.

#include "FuzzInput.h"
#include "engine/core/CellValue.h"
#include "engine/core/NumberFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const double number = input.Take<double>();
  const uint8_t kind = input.Take<uint8_t>();
  const plat::UString format = input.RestUtf8();
  dzv::TCellValue value;
  switch (kind % 4) {
    case 0: value = dzv::TCellValue::FromNumber(number); break;
    case 1: value = dzv::TCellValue::FromDateTime(number); break;
    case 2: value = dzv::TCellValue::FromString(format); break;
    default: value = dzv::TCellValue::FromBoolean(number != 0); break;
  }
  dzv::TUIColor color;
  dzv::TDzvNumberFormat::FormatValue(value, format, color, nullptr);
  dzv::TDzvNumberFormat::HasDateOrTime(format);
  return 0;
}
