#pragma once
// References into the style matrix of the workbook theme: the fill, line and
// background fill a shape or chart element picks by index, in the colour the
// reference gives for the style's placeholder colour.
//
// Index encoding of the file format ("idx" of "fillRef" and "lnRef"): 0 no
// fill or line, 1 to 999 entry idx - 1 of the fill or line list, 1001 and
// above entry idx - 1001 of the background fill list.

#include <cstdint>

#include "engine/drawing/FillStyle.h"
#include "engine/drawing/LineStyle.h"
#include "engine/drawing/ThemeStyles.h"

namespace dzv {

class IDrawingWorkbook;
class IThemeFormatScheme;

// The format scheme of the workbook's theme; none without a workbook or a
// theme (every list then counts as empty).
IThemeFormatScheme* ThemeFormatScheme(IDrawingWorkbook* workbook);

// Entry index of a theme list. An index the list does not hold, and an entry
// the list holds as absent, give the built-in default style of that index
// (as the theme writer fills them in). A negative index raises the list
// index error. A null list counts as empty.
TFillStyleRef ThemeFillStyleAt(const TFillStyleList* list, int32_t index, bool background);
TLineStyleRef ThemeLineStyleAt(const TLineStyleList* list, int32_t index);

// A style matrix reference of a chart element.
struct TStyleMatrixRef {
  int32_t StyleIndex = 0;      // 0-based; -1 none
  int32_t ThemeColor = 0;      // theme colour slot; -1 none
  double Alpha = 0;            // opacity of the reference colour; 1 or more is opaque
  int32_t LineWidthScale = 0;  // 0: no theme line; else the theme line's width is multiplied by it

  static TStyleMatrixRef Create(int32_t styleIndex, int32_t themeColor, int32_t lineWidthScale, double alpha) {
    return TStyleMatrixRef{styleIndex, themeColor, alpha, lineWidthScale};
  }
  // All zero.
  static TStyleMatrixRef Clear() { return TStyleMatrixRef(); }
};

// The fill of a chart element: the explicit fill in the reference colour, or
// else the theme's fill at the reference's index (usedTheme true); none for
// a negative index without explicit fill.
void ResolveStyleFill(IDrawingWorkbook* workbook, const TStyleMatrixRef& ref, const TFillStyleRef& explicitFill,
                      TFillStyleRef& fill, bool& usedTheme);
// The pen of a chart element from its explicit line, the theme line the
// reference scales (LineWidthScale not 0) and the reference colour; merge
// lets the theme line fill in what the explicit line leaves unset.
void ResolveStylePen(IDrawingWorkbook* workbook, const TStyleMatrixRef& ref, const TLineStyleRef& explicitLine,
                     TLineStyleRef& line, bool& usedTheme, bool merge);

}  // namespace dzv
