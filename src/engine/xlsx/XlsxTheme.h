#pragma once
// Theme parts in and out of the workbook's theme record: the colour scheme
// and the major and minor fonts of a theme part are read into the record's
// theme; the part's bytes stay with the record so that an xlsx save writes
// them back unchanged.

#include <cstddef>
#include <cstdint>

#include "engine/core/ThemeRecord.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TXlsxThemeCodec final : public IThemeCodec {
 public:
  // Theme packages of BIFF8 THEME records are not read: the record keeps
  // their bytes.
  void ReadThemePackage(const uint8_t* data, size_t size, TThemeRecord& record) override;
  // A new theme with the part's name, colour scheme and font scheme (the
  // format scheme stays the default one); a part without a theme root leaves
  // the record's theme as it was, damaged XML raises the reader's error.
  void ReadThemePart(const plat::TBytes& xml, TThemeRecord& record) override;
  // Not built: the caller's record keeps or rebuilds its bytes itself.
  plat::TBytes WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) override;
};

// The codec the xlsx module installs; one for the process.
IThemeCodec& XlsxThemeCodec();

}  // namespace dzv
