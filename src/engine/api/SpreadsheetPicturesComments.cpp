// Pictures and comments of the active sheet as the grid import reads them,
// and the visible format of a cell.
//
// The drawing and note models answer the picture and comment slots once
// their operations are in; until then a sheet without notes answers that
// its rows hold no comment, and everything else raises core error 0.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/PassThroughParts.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImagePropertiesIntf.h"

namespace dzv {

void TSpreadsheet::GetImage(int32_t index, plat::TStream& stream, TXlsImgType& imageType) {
  GetImage(index, plat::UString(), false, stream, imageType);
}

TRichString TSpreadsheet::GetRichString(int32_t row, int32_t col) { return GetStringFromCell(row, col); }

int32_t TSpreadsheet::GetCellVisibleFormat(int32_t row, int32_t col) {
  int32_t xf = GetCellFormat(row, col);
  if (xf < 0) xf = GetRowFormat(row);
  if (xf < 0) xf = GetColFormat(col);
  return xf < 0 ? DefaultFormatId() : xf;
}

TDzvFormat TSpreadsheet::GetCellVisibleFormatDef(int32_t row, int32_t col) {
  return GetFormat(GetCellVisibleFormat(row, col));
}

void TDzvSpreadsheet::GetImage(int32_t, const plat::UString&, bool, plat::TStream&, TXlsImgType&) {
  RaiseNotAvailable("GetImage");
}

void TDzvSpreadsheet::GetImageProperties(int32_t, std::shared_ptr<IImageProperties>&) {
  RaiseNotAvailable("GetImageProperties");
}

int32_t TDzvSpreadsheet::CommentCountInRow(int32_t) {
  if (CheckedSheet().Notes.Count() == 0) return 0;
  RaiseNotAvailable("CommentCountInRow");
}

void TDzvSpreadsheet::GetCommentText(int32_t, int32_t, TRichString&) { RaiseNotAvailable("GetCommentText"); }

int32_t TDzvSpreadsheet::GetCommentColumn(int32_t, int32_t) { RaiseNotAvailable("GetCommentColumn"); }

}  // namespace dzv
