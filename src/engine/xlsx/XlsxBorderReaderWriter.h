#pragma once
// The border element of the styles part, for cell formats and differential
// formats; differential formats also carry the inner borders of a range.

#include "engine/core/ApplyFormat.h"
#include "engine/core/CellFormatParts.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class TOpenXmlReader;
class TOpenXmlWriter;

// The vertical and horizontal lines inside a range that a differential
// format (a table style element) sets.
struct TXlsxInnerBorders {
  TDzvOneBorder Vertical;
  TDzvOneBorder Horizontal;
  bool ApplyVertical = false;
  bool ApplyHorizontal = false;
};

class TXlsxBorderReaderWriter {
 public:
  // The reader stands on a border element; it moves past it. With apply
  // tracking (a differential format that sets borders) each part met is
  // flagged; inner borders are read when given, else skipped.
  static void ReadBorder(TOpenXmlReader& reader, TDzvApplyBorders* apply, TXlsxInnerBorders* inner,
                         TDzvBorders& borders);
  // Writes the attributes and children of a border element the caller has
  // opened. With omitEmpty (differential formats) a side that is neither
  // flagged nor drawn is left out; otherwise it is an empty element.
  static void WriteBorder(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TDzvBorders& borders,
                          bool indexedAsRgb, bool omitEmpty, const TXlsxInnerBorders* inner,
                          const TDzvApplyBorders& apply);
};

// "none" for 0 and any number without a name.
plat::UStringView BorderStyleName(TDzvBorderStyle style);
// 0 (none) for a name not known.
TDzvBorderStyle BorderStyleFromName(plat::UStringView name);

}  // namespace dzv
