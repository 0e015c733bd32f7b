// Cell and range texts in A1 and R1C1 style, as UTF-8, from a base cell the
// first four bytes give. A range that is accepted lies on the sheet.

#include <cstdlib>

#include "FuzzInput.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvConsts.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const int32_t baseRow = input.Take<uint16_t>();
  const int32_t baseCol = input.Take<uint8_t>();
  const auto style = input.Take<uint8_t>() % 2 ? dzv::TReferenceStyle::R1C1 : dzv::TReferenceStyle::A1;
  const plat::UString text = input.RestUtf8();
  try {
    dzv::TCellAddress address;
    if (address.TryParse(text, style, baseRow, baseCol) && style == dzv::TReferenceStyle::A1) address.GetCellRef();
    dzv::TRangeTextResult range;
    if (dzv::TryParseRangeTextEx(nullptr, text, -1, range, style, baseRow, baseCol)) {
      const auto onSheet = [](int32_t v, int32_t last) { return v >= 1 && v <= last + 1; };
      if (!onSheet(range.Row1, dzv::DzvConsts::MaxRow()) || !onSheet(range.Row2, dzv::DzvConsts::MaxRow()) ||
          !onSheet(range.Col1, dzv::DzvConsts::MaxColumn()) || !onSheet(range.Col2, dzv::DzvConsts::MaxColumn()))
        std::abort();
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
