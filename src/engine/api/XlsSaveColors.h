#pragma once
// The colours of an .xls save. The records hold palette indexes only: RGB
// and theme colours are resolved (theme and tint) to RGB, a colour that is
// one of the eight fixed colours is written as it, and a colour neither the
// palette nor the fixed colours hold takes an entry no colour uses, so
// that it is saved exactly rather than as the nearest entry.

#include <functional>
#include <memory>

#include "engine/core/DrawingColor.h"

namespace dzv {

class TPaletteRecord;
class TWorkbook;
class TWorkbookGlobals;

// The colour of a slot of the workbook's theme (0 to 11, 256 to 259 for 0
// to 3); the default theme stands for one kept as bytes only.
TDrawingColor WorkbookThemeColor(TWorkbookGlobals& globals, int32_t index);

// While it lives (the records of a save written): the theme colours of the
// formats resolve through the workbook's theme, and the colours of fonts,
// fills, borders, tabs and conditional formats are written as follows. An
// exact fixed colour is its fixed index; a colour some entry holds is that
// entry. The entries no colour needs go to the colours the palette lacks,
// those of the most cells first, as long as no colour is then farther from
// the colours of the saved file than the workbook's palette alone leaves
// the farthest one. Every colour left over takes the nearest (in RGB) of the
// 64 colours the saved file holds: the fixed ones and the 56 entries. The
// workbook's own palette and theme hook come back afterwards.
class TXlsSaveColors {
 public:
  explicit TXlsSaveColors(TWorkbook& model);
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
