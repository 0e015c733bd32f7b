#pragma once
// Theme parts in and out of the workbook's theme record: a theme part is
// read into the record's theme by the installed theme part reader; the
// part's bytes stay with the record so that an xlsx save writes them back
// unchanged.

#include <cstddef>
#include <cstdint>

#include "engine/core/ThemeRecord.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;

class TXlsxThemeCodec final : public IThemeCodec {
 public:
  // The theme part of a BIFF8 THEME record's package read as below, its
  // bytes kept with the record; a package that cannot be read changes
  // nothing.
  void ReadThemePackage(const uint8_t* data, size_t size, TThemeRecord& record) override;
  // The part read by the installed theme part reader (the DrawingML
  // reader); the part's fmtScheme element is also kept as written on the
  // record. A part without a theme root, or no installed reader, leaves the
  // record as it was; damaged XML raises the reader's error.
  void ReadThemePart(const plat::TBytes& xml, TThemeRecord& record) override;
  // A package of the theme manager and the theme part in the transitional
  // namespaces, written by the installed theme package writer, else with
  // XlsxThemePartXml's part; relationship ids "rId" with a nonzero mode,
  // else "flId".
  plat::TBytes WriteThemePackage(const TThemeRecord& record, int32_t relIdPrefixMode) override;
};

// The theme part of a record: the part it was read with when that is in
// the given DrawingML namespace; else the standard part of its theme version
// (the Office theme for any other) with the theme's colour scheme, major and
// minor Latin typefaces and names put in, and the kept format scheme (when
// in that namespace) in place of the standard one.
plat::TBytes XlsxThemePartXml(const TThemeRecord* record, plat::UStringView drawingMainNamespace);

// The record's theme holds its schemes and stands for the whole theme: no
// part was read (a new workbook's theme, or one changed since), or the
// theme reader read the part into the model (which keeps the part's format
// scheme on the record). An xlsx save then writes the theme from the model,
// else the part as read.
bool XlsxThemeModelIsWhole(const TThemeRecord& record);

// The writer of a theme package from a record's theme model, which the
// drawing writer installs; none (or a theme without its schemes, for which
// it gives nothing) leaves the package to XlsxThemePartXml's part.
using TXlsxThemePackageWriter = plat::TBytes (*)(const TThemeRecord& record, int32_t relIdPrefixMode);
void SetXlsxThemePackageWriter(TXlsxThemePackageWriter writer);

// The codec the xlsx module installs; one for the process.
IThemeCodec& XlsxThemeCodec();

}  // namespace dzv
