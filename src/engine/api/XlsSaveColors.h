#pragma once
// The colours of an .xls save. The records hold palette indexes only: RGB
// and theme colours are resolved (theme and tint) to RGB, and a colour the
// palette lacks takes a free entry of it, so that it is saved exactly
// rather than as the nearest entry.

#include <functional>
#include <memory>

#include "engine/core/DrawingColor.h"

namespace dzv {

class TPaletteRecord;
class TWorkbookGlobals;

// The colour of a slot of the workbook's theme (0 to 11, 256 to 259 for 0
// to 3); the default theme stands for one kept as bytes only.
TDrawingColor WorkbookThemeColor(TWorkbookGlobals& globals, int32_t index);

// While it lives (the records of a save written): the theme colours of the
// formats resolve through the workbook's theme, and the RGB and theme
// colours of fonts, borders and fills that are neither in the palette nor
// one of the eight fixed colours are put into entries no colour uses (in
// the order met, from the last entry down); with no entry left the rest
// take the nearest. The workbook's own palette and theme hook come back
// afterwards.
class TXlsSaveColors {
 public:
  explicit TXlsSaveColors(TWorkbookGlobals& globals);
  ~TXlsSaveColors();
  TXlsSaveColors(const TXlsSaveColors&) = delete;
  TXlsSaveColors& operator=(const TXlsSaveColors&) = delete;

 private:
  TWorkbookGlobals& g_;
  std::function<TDrawingColor(TThemeColor)> savedThemeColors_;
  std::unique_ptr<TPaletteRecord> savedPalette_;
  bool paletteChanged_ = false;
};

}  // namespace dzv
