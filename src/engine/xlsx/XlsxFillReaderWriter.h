#pragma once
// The fill element of the styles part, for cell formats and differential
// formats: a pattern with two colours, or a linear or path gradient.

#include "engine/core/ApplyFormat.h"
#include "engine/core/CellFormatParts.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IColorWorkbook;
class TOpenXmlReader;
class TOpenXmlWriter;

class TXlsxFillReaderWriter {
 public:
  // The reader stands on a fill element; it moves past it. In a
  // differential format a patternFill without patternType means solid. A
  // gradient sets the Pattern flag (and the Gradient flag with it).
  static void ReadFill(TOpenXmlReader& reader, bool differential, TDzvApplyFillPattern& apply,
                       TDzvFillPattern& fill);
  // Writes the children of a fill element the caller has opened. Cell
  // formats pass every flag set.
  static void WriteFill(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TDzvFillPattern& fill,
                        bool indexedAsRgb, const TDzvApplyFillPattern& apply, bool differential);
};

// "none" for 1 and any number without a name.
plat::UStringView PatternStyleName(TDzvPatternStyle style);
// 1 (none) for a name not known.
TDzvPatternStyle PatternStyleFromName(plat::UStringView name);

}  // namespace dzv
