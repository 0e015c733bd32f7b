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
  // The theme part of a BIFF8 THEME record's package read as below, its
  // bytes kept with the record; a package that cannot be read changes
  // nothing.
  void ReadThemePackage(const uint8_t* data, size_t size, TThemeRecord& record) override;
  // A new theme with the part's name, colour scheme and font scheme; the
  // format scheme takes the part's name and keeps the part's fmtScheme
  // element (fills, lines, effects, background fills) in the record's kept
  // format scheme slot, its lists staying the default ones; a part without a
  // theme root leaves the record's theme as it was, damaged XML raises the
  // reader's error.
  void ReadThemePart(const plat::TBytes& xml, TThemeRecord& record) override;
  // A package of the theme manager and the theme part (XlsxThemePartXml in
  // the transitional namespaces); relationship ids "rId" with a nonzero
  // mode, else "flId".
  plat::TBytes WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) override;
};

// The theme part of a record: the part it was read with when that is in
// the given DrawingML namespace; else the standard part of its theme version
// (the Office theme for any other) with the theme's colour scheme, major and
// minor Latin typefaces and names put in, and the kept format scheme (when
// in that namespace) in place of the standard one.
plat::TBytes XlsxThemePartXml(const TThemeRecord* record, plat::UStringView drawingMainNamespace);

// The codec the xlsx module installs; one for the process.
IThemeCodec& XlsxThemeCodec();

}  // namespace dzv
