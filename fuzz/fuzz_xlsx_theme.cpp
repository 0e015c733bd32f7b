// The theme part reader of xlsx packages: any bytes as a theme part, read
// into a theme record; the colours and fonts it gave are then asked for.
// fuzz-seeds: src/engine/core/themes

#include "FuzzInput.h"
#include "engine/core/ThemeRecord.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/xlsx/XlsxTheme.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dzv::TThemeRecord record;
  try {
    dzv::XlsxThemeCodec().ReadThemePart(fuzz::Bytes(data, size), record);
  } catch (const plat::Exception&) {
    return 0;
  }
  const dzv::TThemeRef theme = record.GetTheme();
  if (!theme || !theme->GetElements()) return 0;
  size_t total = theme->GetName().size();
  for (int32_t slot = 0; slot < 12; ++slot) total += theme->GetElements()->GetColorScheme()->GetColor(slot).GetHashCode();
  for (int32_t kind = 1; kind <= 2; ++kind)
    if (const dzv::TThemeFont* font = dzv::GetThemeFont(*theme, kind)) total += font->ScriptCount();
  // What was read goes somewhere, so the reads are not optimised away.
  static volatile size_t sink;
  sink = total;
  static_cast<void>(sink);
  return 0;
}
