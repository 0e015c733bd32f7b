#pragma once
// The colour attributes of SpreadsheetML (auto, indexed, rgb, theme, tint)
// to and from the engine's cell colour: the one mapping every xlsx element
// reader and writer that meets a colour element calls.

#include "engine/core/ExcelColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;

// The colour of the element the reader stands on; an automatic value, or
// none of the attributes, gives the automatic colour of automaticKind.
TExcelColor ReadXlsxColor(const TOpenXmlReader& reader, TAutomaticColor automaticKind);
// Writes the attributes into the current element. With indexedColorsAsRgb
// an indexed colour is written as its palette colour (when a workbook is
// given).
void WriteXlsxColor(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TExcelColor& color,
                    bool indexedColorsAsRgb);
// A whole colour element (color, fgColor, bgColor, ...).
void WriteXlsxColorElement(IColorWorkbook* workbook, TOpenXmlWriter& writer, plat::UStringView name,
                           const TExcelColor& color, bool indexedColorsAsRgb);

// The system colour index (64 window text, 65 window background, up to 81)
// an automatic colour of an .xls file stands for; -1 for none. The pattern
// colour 0x7F, which other readers show as the window background, is 65.
int32_t XlsxSystemColorIndex(const TExcelColor& color);
// The element of an automatic colour with a system colour index: the index,
// or with indexedColorsAsRgb the colour of that index.
void WriteXlsxSystemColorElement(TOpenXmlWriter& writer, plat::UStringView name, const TExcelColor& color,
                                 bool indexedColorsAsRgb);

}  // namespace dzv
