#pragma once
// What the drawing model asks of the workbook it draws for: colours (the
// palette and the theme colours), the theme with its fonts and its style
// matrix, the default font, the active sheet with its merged cells and its
// sizes, and the pictures of the sheet's drawing. The workbook object of the API answers it;
// the drawing model only borrows it.

#include <cstdint>

#include "engine/core/DrawingColor.h"
#include "engine/core/DzvFont.h"
#include "engine/core/Theme.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ThemeTextFont.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class IRowColSize;
struct TXlsCellRange;

class IDrawingWorkbook : public IColorWorkbook, public IThemeFontWorkbook {
 public:
  // The workbook's theme; a workbook always has one.
  virtual TThemeRef GetTheme() = 0;
  // The font of cells without a format of their own.
  virtual TDzvFont GetDefaultFont() = 0;
  // 1-based; 0 or less when the workbook has no active sheet.
  virtual int32_t GetActiveSheet() = 0;
  // The merged range of the active sheet holding the cell, else the cell
  // itself; rows and columns 1-based.
  virtual void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) = 0;
  // Row heights and column widths of the active sheet, for anchors made
  // from a size; none: the default sizes.
  virtual IRowColSize* GetRowColSize() = 0;
  // Picture index (1-based) of the active sheet's drawing for the object at
  // objectPath, written into stream in its own file format; imageType tells
  // the format (left alone when nothing was written).
  virtual void GetImage(int32_t index, const plat::UString& objectPath, plat::TStream& stream,
                        TXlsImgType& imageType) = 0;
  // The image data held by the bytes of a picture record of a kind (0 emf,
  // 1 wmf, 2 jpeg, 3 png, 4 bmp); empty when there is none.
  virtual plat::TBytes GetBlipImageData(const plat::TBytes& /*blip*/, int32_t /*kind*/) { return {}; }
};

// A workbook that answers the drawing model through a companion object:
// what holders of another interface of the workbook ask for it.
class IDrawingWorkbookSource {
 public:
  virtual ~IDrawingWorkbookSource() = default;
  virtual IDrawingWorkbook* GetDrawingWorkbook() = 0;
};

// The drawing side of a workbook: the workbook itself when it answers the
// drawing model, its companion when it has one, else none.
template <typename T>
IDrawingWorkbook* DrawingWorkbookOf(T* workbook) {
  if (auto* direct = dynamic_cast<IDrawingWorkbook*>(workbook)) return direct;
  if (auto* source = dynamic_cast<IDrawingWorkbookSource*>(workbook)) return source->GetDrawingWorkbook();
  return nullptr;
}

// The bytes of picture index (1-based) of the active sheet's drawing as the
// object at objectPath sees it, in the picture's own file format; empty when
// there is none.
plat::TBytes PictureOf(IDrawingWorkbook& workbook, int32_t index, const plat::UString& objectPath);

}  // namespace dzv
