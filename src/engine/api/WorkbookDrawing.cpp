// The workbook object as the drawing model sees it: colours, theme, default
// font, the active sheet's merged cells and its pictures, each answered by
// the workbook's own operations. A companion object, because the theme font
// the drawing model borrows is not the copy the workbook API hands out.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/core/CellRange.h"
#include "engine/drawing/DrawingWorkbook.h"
#include "engine/drawing/Theme.h"

namespace dzv {

namespace {

class TSpreadsheetDrawingWorkbook final : public IDrawingWorkbook {
 public:
  explicit TSpreadsheetDrawingWorkbook(TDzvSpreadsheet& book) : book_(book) {}

  TUIColor GetColorPalette(int32_t index) override { return book_.GetColorPalette(index); }
  int32_t NearestColorIndex(TUIColor color) override { return book_.NearestColorIndex(color); }
  int32_t GetPaletteColorCount() override { return book_.GetPaletteColorCount(); }
  TDrawingColor GetColorTheme(TThemeColor color) override { return book_.GetColorTheme(color); }
  // Owned by the workbook's theme, which the workbook keeps.
  TThemeFont* GetThemeFont(int32_t kind) override {
    const TThemeRef theme = book_.GetTheme();
    return theme ? dzv::GetThemeFont(*theme, kind) : nullptr;
  }
  TThemeRef GetTheme() override { return book_.GetTheme(); }
  TDzvFont GetDefaultFont() override { return book_.GetDefaultFont(); }
  int32_t GetActiveSheet() override { return book_.GetActiveSheet(); }
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override {
    book_.GetMergedCell(row, col, range);
  }
  IRowColSize* GetRowColSize() override { return book_.GetRowColSize(); }
  void GetImage(int32_t index, const plat::UString& objectPath, plat::TStream& stream,
                TXlsImgType& imageType) override {
    book_.GetImage(index, objectPath, false, stream, imageType);
  }

 private:
  TDzvSpreadsheet& book_;
};

}  // namespace

IDrawingWorkbook* TDzvSpreadsheet::GetDrawingWorkbook() {
  if (!drawingWorkbook_) drawingWorkbook_ = std::make_shared<TSpreadsheetDrawingWorkbook>(*this);
  return drawingWorkbook_.get();
}

}  // namespace dzv
