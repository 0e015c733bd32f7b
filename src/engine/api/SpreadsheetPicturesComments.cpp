// Pictures and comments of the active sheet as the grid import reads them,
// and the visible format of a cell.
//
// The pictures come from the sheet's drawing, the comments from its note
// list with their texts from the comment shapes.

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/NoteList.h"
#include "engine/biff8/PassThroughParts.h"
#include "engine/biff8/Sheet.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ImagePropertiesIntf.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/SheetDrawing.h"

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

TSheetDrawingObjects TDzvSpreadsheet::SheetObjects(TSheet& sheet) {
  return TEscherDrawing::Of(sheet.Drawing.get()).Objects(&sheet.Notes);
}

int32_t TDzvSpreadsheet::SheetImageCount(const TSheet& sheet) {
  return sheet.Drawing ? sheet.Drawing->ImageCount() : 0;
}

int32_t TDzvSpreadsheet::SheetObjectCount(const TSheet& sheet) {
  return sheet.Drawing ? sheet.Drawing->ObjectCount() : 0;
}

// A picture linked to cells (one that shows a live copy of a range) gives
// its stored bytes alone: one image, of the type reported. Drawing the
// range into a picture needs a rendering component this build does not
// have, so a linked picture without bytes of its own writes nothing.
void TDzvSpreadsheet::GetImage(int32_t index, const plat::UString& path, bool byPath, plat::TStream& stream,
                               TXlsImgType& imageType) {
  TSheet& sheet = CheckedSheet();
  if (byPath)
    CheckObjectIndexRange(path, index, 1, SheetObjectCount(sheet), DzvParam::ImageIndex);
  else
    CheckParameterRange(index, 1, SheetImageCount(sheet), DzvParam::ImageIndex);
  const TSheetDrawingObjects objects = SheetObjects(sheet);
  int32_t type = 0;
  if (byPath && path.empty()) {
    const int32_t picture = objects.ObjectToImageIndex(index - 1);
    if (picture < 0) return;
    type = objects.GetImage(picture, path, stream);
  } else {
    type = objects.GetImage(index - 1, path, stream);
  }
  if (type != static_cast<int32_t>(TXlsImgType::Unknown)) imageType = static_cast<TXlsImgType>(type);
}

// The picture's whole description (a TImageProperties), anchor 1-based.
void TDzvSpreadsheet::GetImageProperties(int32_t index, std::shared_ptr<IImageProperties>& properties) {
  TSheet& sheet = CheckedSheet();
  CheckParameterRange(index, 1, SheetImageCount(sheet), DzvParam::ImageIndex);
  std::shared_ptr<TImageProperties> description = SheetObjects(sheet).GetImageProperties(this, index - 1);
  description->IncAnchor();
  properties = std::move(description);
}

// Rows and columns of the comment slots are 1-based; n counts the comments
// of a row from 1, in column order.
namespace {

const TNoteRecordList* NoteRow(const TSheet& sheet, int32_t row) {
  return row - 1 < sheet.Notes.Count() ? sheet.Notes.GetRow(row - 1) : nullptr;
}

}  // namespace

int32_t TDzvSpreadsheet::CommentCountInRow(int32_t row) {
  CheckRow(row, false);
  const TNoteRecordList* list = NoteRow(CheckedSheet(), row);
  return list ? list->Count() : 0;
}

const TBaseNoteRecord& TDzvSpreadsheet::CheckedComment(int32_t row, int32_t n, int32_t& col) {
  CheckRow(row, false);
  const TNoteRecordList* list = NoteRow(CheckedSheet(), row);
  CheckParameterRange(n, 1, list ? list->Count() : 0, DzvParam::CommentIndex);
  col = list->GetItem(n - 1).GetCol() + 1;
  return *list->Note(n - 1);
}

void TDzvSpreadsheet::GetCommentText(int32_t row, int32_t n, TRichString& text) {
  int32_t col = 0;
  const TBaseNoteRecord& note = CheckedComment(row, n, col);
  text = note.GetRichText(*CheckedSheet().Drawing);
}

int32_t TDzvSpreadsheet::GetCommentColumn(int32_t row, int32_t n) {
  int32_t col = 0;
  CheckedComment(row, n, col);
  return col;
}

}  // namespace dzv
