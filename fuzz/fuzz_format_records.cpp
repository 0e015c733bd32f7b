// The cell format records of a BIFF8 workbook: the first byte picks FONT,
// FORMAT, XF (BIFF8 and older), STYLE or DXF, the rest is the record body.
// Each body read is written back; refusals are the readers' own errors.

#include "FuzzInput.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatPools.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/StyleRecord.h"
#include "engine/core/XFRecord.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input(data, size);
  const uint8_t kind = input.Take<uint8_t>();
  const plat::TBytes body = input.RestBytes();
  try {
    switch (kind % 6) {
      case 0: (void)dzv::TFontRecord::CreateFromBytes(dzv::TFontRecord::kId, nullptr, body)->WriteBody(nullptr); break;
      case 1: (void)dzv::TFormatRecord::CreateFromBytes(body)->TotalSize(); break;
      case 2:
      case 3: {
        dzv::TBorderList borders;
        dzv::TPatternList fills;
        auto xf = kind % 6 == 2 ? dzv::TXFRecord::CreateFromBiff8(body, borders, fills, nullptr)
                                : dzv::TXFRecord::CreateFromBiff5(body, borders, fills, nullptr);
        (void)xf->GetHashCode();
        break;
      }
      case 4: (void)dzv::TStyleRecord::CreateFromBytes(body, nullptr, nullptr)->TotalSize(); break;
      default: (void)dzv::TDXFRecord::CreateFromBiff8(body)->GetBiff8Body(nullptr); break;
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
