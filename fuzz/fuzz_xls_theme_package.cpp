// The theme package of a BIFF8 THEME record: any bytes read as the package
// through the xlsx theme codec (a package that cannot be read leaves the
// record as it was), the theme's colours asked for, then the theme written
// as a package and read again.

#include "FuzzInput.h"
#include "engine/core/ThemeRecord.h"
#include "engine/drawing/Theme.h"
#include "engine/xlsx/XlsxTheme.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dzv::TThemeRecord record;
  dzv::XlsxThemeCodec().ReadThemePackage(data, size, record);
  const dzv::TThemeRef theme = record.GetTheme();
  if (!theme || !theme->GetElements()) return 0;
  size_t total = theme->GetName().size();
  for (int32_t slot = 0; slot < 12; ++slot)
    total += theme->GetElements()->GetColorScheme()->GetColor(slot).GetHashCode();
  try {
    const plat::TBytes package = dzv::XlsxThemeCodec().WriteThemePackage(record, 0);
    dzv::TThemeRecord again;
    dzv::XlsxThemeCodec().ReadThemePackage(package.data(), package.size(), again);
    total += package.size();
  } catch (const plat::Exception&) {
  }
  return total == 0 ? 0 : 0;
}
