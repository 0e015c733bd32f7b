// The file object's objects: pictures of the active sheet by index or by
// row, its comments and hyperlinks, the workbook's defined names, and the
// anchor of a picture placed by pixels.

#include <cmath>

#include "legacyxls/DzvMessages.h"
#include "legacyxls/LegacyXlsFile.h"
#include "legacyxls/XlsWorkbook.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Math.h"

namespace legacyxls {

namespace legacyxlsfileobjects {

// Rows and columns of the API's picture properties lowered to the model's.
TImageProperties ZeroBased(const TImageProperties& p) {
  // Copies the properties and moves only the four cell coordinates down by one; the dx/dy offsets
  // inside the cells stay as given, so Col1 = 1, dx1 = 300 becomes Col1 = 0, dx1 = 300.
  TImageProperties r = p;
  --r.Col1;
  --r.Row1;
  --r.Col2;
  --r.Row2;
  return r;
}

// Lowered and Raised shift all four edges by one in opposite directions and undo each other; for
// example {1, 1, 3, 2} lowers to {0, 0, 2, 1}.
TXlsCellRange Lowered(const TXlsCellRange& r) { return {r.Left - 1, r.Top - 1, r.Right - 1, r.Bottom - 1}; }
TXlsCellRange Raised(const TXlsCellRange& r) { return {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1}; }

// The comments of a row (1-based) in column order; null for a row without
// any; the list index error below row 1.
TNoteRecordList* RowNotes(TWorkSheet& w, int32_t Row) {
  // Row 0 or below raises with index Row - 1, for example -1 for Row 0.
  if (Row < 1) plat::RaiseListIndexError(Row - 1);
  // Items may return null for a row that has no comments; callers must handle that null.
  TNoteRecordList* list = w.Notes().Items(Row - 1);
  // The list is sorted on first use, so aPos counts comments in column order; even the const
  // getters reorder the list in place through this call.
  if (list && !list->Sorted) list->Sort();
  return list;
}

TNoteRecord& NoteAt(TNoteRecordList* list, int32_t aPos) {
  // A null list, a position outside 0..Count-1 or an empty slot all raise the list index error
  // carrying aPos.
  if (!list || aPos < 0 || aPos >= list->Count() || !list->Items(aPos)) plat::RaiseListIndexError(aPos);
  return *list->Items(aPos);
}

void DeleteNote(TNoteRecordList& list, int32_t index) {
  // The note's shape goes first because after Delete the same index names the next note or
  // nothing.
  list.Items(index)->RemoveShape();
  list.Delete(index);
}

// The sheet's drawing once Index is one of its pictures (0-based).
TDrawing& CheckedPictures(TWorkSheet& w, int32_t Index) {
  // Index is 0-based here; with no pictures count is 0 and the error reports the range 0 to -1.
  const int32_t count = w.Drawing().DrawingCount();
  if (Index < 0 || Index >= count) RaiseXls(msg::ErrIndexOutOfRange, {Index, u"ImageIndex", 0, count - 1});
  return w.Drawing();
}

}  // namespace legacyxlsfileobjects

// ---- pictures

void TLegacyXlsFile::BeginSheet() {
  // Rebuilds the map from 1-based top row to drawing indexes and replaces any earlier one; with no
  // active worksheet the new map stays empty.
  FRowPictures = std::make_unique<TRowComments>();
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // Pictures are added in drawing order, so the positions within a row follow drawing index order;
  // a picture whose model anchor Row1 is 4 is filed under row 5.
  for (int32_t i = 0; i < w->Drawing().DrawingCount(); ++i) FRowPictures->Add(w->Drawing().GetAnchor(i).Row1 + 1, i);
}

int32_t TLegacyXlsFile::PictureIndex(int32_t Row, int32_t aPos) {
  // Row 0 or below bypasses the row map: aPos is then the sheet-wide drawing index.
  if (Row < 1) return aPos;
  // Callers build the index first; one that did not gets it built now.
  if (!FRowPictures) BeginSheet();
  // aPos picks a picture among those whose top edge lies in Row.
  return FRowPictures->GetItems(Row).Items(aPos);
}

int32_t TLegacyXlsFile::GetPicturesCount(int32_t Row) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return 0;
  // As in PictureIndex, Row 0 or below means the whole sheet, so the count is every picture in the
  // drawing.
  if (Row < 1) return w->Drawing().DrawingCount();
  if (!FRowPictures) BeginSheet();
  return FRowPictures->GetItems(Row).Count();
}

plat::UString TLegacyXlsFile::GetPictureName(int32_t Row, int32_t aPos) {
  TWorkSheet* w = ActiveWorkSheet();
  // With no active worksheet the name is empty and PictureIndex is not called.
  return w ? w->Drawing().GetDrawingName(PictureIndex(Row, aPos)) : plat::UString();
}

void TLegacyXlsFile::GetPicture(int32_t Row, int32_t aPos, plat::TStream* Pic, TXlsImgTypes& PicType,
                                TClientAnchor& Anchor) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) {
    // Without a worksheet only Anchor is reset; Pic and PicType are left as they were.
    Anchor = {};
    return;
  }
  const int32_t index = PictureIndex(Row, aPos);
  // Pic may be null when only the anchor is wanted; PicType is then not written.
  if (Pic) w->Drawing().GetDrawingFromStream(index, *Pic, PicType);
  Anchor = w->Drawing().GetAnchor(index);
  // The model anchor is 0-based; the API reports 1-based cells, mirroring the minus one in
  // AssignPictureProperties. The Dx/Dy offsets are returned unchanged.
  ++Anchor.Col1;
  ++Anchor.Row1;
  ++Anchor.Col2;
  ++Anchor.Row2;
}

void TLegacyXlsFile::AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType) {
  // Only the image data is replaced; the picture keeps its anchor.
  if (TWorkSheet* w = ActiveWorkSheet()) w->Drawing().AssignDrawing(PictureIndex(Row, aPos), Pic, PicType);
}

void TLegacyXlsFile::AssignPicture(int32_t Row, int32_t aPos, const ByteArray& Pic, TXlsImgTypes PicType,
                                   const TImageProperties& Props, TDzvAnchorType Anchor) {
  // Both calls resolve the picture through PictureIndex with the same Row and aPos: the data is
  // replaced first, then the anchor.
  AssignPicture(Row, aPos, Pic, PicType);
  AssignPictureProperties(Row, aPos, Props, Anchor);
}

void TLegacyXlsFile::AssignPictureProperties(int32_t Row, int32_t aPos, const TImageProperties& Props,
                                             TDzvAnchorType Anchor) {
  TClientAnchor a;
  // The anchor type becomes the flag: MoveAndResize gives 0, MoveAndDontResize gives 2 and any
  // other value gives 3.
  a.Flag = Anchor == TDzvAnchorType::at_MoveAndResize ? 0 : Anchor == TDzvAnchorType::at_MoveAndDontResize ? 2 : 3;
  // Each cell is lowered from 1-based to 0-based and every field is narrowed to 16 bits; the
  // offsets are copied as given.
  a.Col1 = static_cast<uint16_t>(Props.Col1 - 1);
  a.Dx1 = static_cast<uint16_t>(Props.dx1);
  a.Row1 = static_cast<uint16_t>(Props.Row1 - 1);
  a.Dy1 = static_cast<uint16_t>(Props.dy1);
  a.Col2 = static_cast<uint16_t>(Props.Col2 - 1);
  a.Dx2 = static_cast<uint16_t>(Props.dx2);
  a.Row2 = static_cast<uint16_t>(Props.Row2 - 1);
  a.Dy2 = static_cast<uint16_t>(Props.dy2);
  // The anchor is built in any case but applied only when a worksheet is active.
  if (TWorkSheet* w = ActiveWorkSheet()) w->SetAnchor(PictureIndex(Row, aPos), a);
}

void TLegacyXlsFile::AddImage(const ByteArray& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                              TDzvAnchorType Anchor) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // The workbook's drawing group is ensured before the sheet adds the image.
  GetTWorkbook().Globals().DrawingGroup()->EnsureDwgGroup();
  // Only the cell coordinates are lowered here; the anchor type is passed on unchanged.
  w->AddImage(Data, DataType, legacyxlsfileobjects::ZeroBased(Properties), Anchor);
}

void TLegacyXlsFile::DeleteImage(int32_t Index) {
  // Unlike the hyperlink calls, Index is 0-based; an index outside 0..count-1 raises before
  // anything is deleted.
  if (TWorkSheet* w = ActiveWorkSheet()) legacyxlsfileobjects::CheckedPictures(*w, Index).DeleteImage(Index);
}

void TLegacyXlsFile::ClearImage(int32_t Index) {
  if (TWorkSheet* w = ActiveWorkSheet()) legacyxlsfileobjects::CheckedPictures(*w, Index).ClearImage(Index);
}

// ---- comments

int32_t TLegacyXlsFile::GetCommentsCount(int32_t Row) const {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return 0;
  // RowNotes raises for Row below 1 even in this count; an existing row without comments counts 0.
  const TNoteRecordList* list = legacyxlsfileobjects::RowNotes(*w, Row);
  return list ? list->Count() : 0;
}

plat::UString TLegacyXlsFile::GetCommentText(int32_t Row, int32_t aPos) const {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return {};
  TNoteRecordList* list = legacyxlsfileobjects::RowNotes(*w, Row);
  // A row past the end of the notes list reads as empty text; a row inside it with no comment at
  // aPos raises through NoteAt.
  if (Row - 1 >= w->Notes().Count()) return {};
  return legacyxlsfileobjects::NoteAt(list, aPos).Text();
}

int32_t TLegacyXlsFile::GetCommentColumn(int32_t Row, int32_t aPos) const {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return 1;
  TNoteRecordList* list = legacyxlsfileobjects::RowNotes(*w, Row);
  // Rows past the notes list report column 1; otherwise the stored 0-based column is raised by
  // one.
  if (Row - 1 >= w->Notes().Count()) return 1;
  return legacyxlsfileobjects::NoteAt(list, aPos).Column() + 1;
}

plat::UString TLegacyXlsFile::GetCellComment(int32_t Row, int32_t Col) const {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w || Row < 1) return {};
  // A direct cell lookup: no sorting and no error; Row below 1 or a cell without a comment gives
  // empty text.
  TNoteRecordList* list = w->Notes().Items(Row - 1);
  int32_t index = 0;
  return list && list->Find(Col - 1, index) ? list->Items(index)->Text() : plat::UString();
}

void TLegacyXlsFile::SetCellComment(int32_t Row, int32_t Col, plat::UStringView Value,
                                    const TImageProperties& Properties) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // For Row below 1, or a row without comments, list stays null and the comment counts as absent.
  TNoteRecordList* list = Row >= 1 ? w->Notes().Items(Row - 1) : nullptr;
  int32_t index = 0;
  const bool exists = list && list->Find(Col - 1, index);
  // Non-empty text updates an existing comment or adds a new one with the lowered properties.
  // Empty text deletes an existing comment and otherwise does nothing.
  if (!Value.empty()) {
    if (exists)
      list->Items(index)->SetText(Value);
    else
      w->AddNewComment(Row - 1, Col - 1, Value, legacyxlsfileobjects::ZeroBased(Properties));
  } else if (exists) {
    legacyxlsfileobjects::DeleteNote(*list, index);
  }
}

void TLegacyXlsFile::AssignComment(int32_t Row, int32_t aPos, plat::UStringView Comment) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  TNoteRecordList* list = legacyxlsfileobjects::RowNotes(*w, Row);
  // Unlike the getters, a row past the end of the notes list raises with Row - 1 instead of
  // returning a default.
  if (Row - 1 >= w->Notes().Count()) plat::RaiseListIndexError(Row - 1);
  // Empty text deletes the note at aPos, so each later note in that row moves down one position.
  TNoteRecord& note = legacyxlsfileobjects::NoteAt(list, aPos);
  if (!Comment.empty())
    note.SetText(Comment);
  else
    legacyxlsfileobjects::DeleteNote(*list, aPos);
}

// ---- hyperlinks

int32_t TLegacyXlsFile::HyperLinkCount() const {
  TWorkSheet* w = ActiveWorkSheet();
  // 0 when no worksheet is active.
  return w ? w->HLinks().Count() : 0;
}

void TLegacyXlsFile::CheckHyperLinkIndex(int32_t HyperLinkIndex) const {
  // Raises when no worksheet is active. Valid indexes are 1..count; with no hyperlinks every index
  // raises with the range 1 to 0.
  const int32_t count = ActiveWorkSheetOrRaise().HLinks().Count();
  if (HyperLinkIndex < 1 || HyperLinkIndex > count)
    RaiseXls(msg::ErrIndexOutOfRange, {HyperLinkIndex, u"HyperLinkIndex", 1, count});
}

THyperLink TLegacyXlsFile::GetHyperLink(int32_t HyperLinkIndex) const {
  CheckHyperLinkIndex(HyperLinkIndex);
  // The 1-based hyperlink index maps to list slot HyperLinkIndex - 1.
  return ActiveWorkSheetOrRaise().HLinks().Items(HyperLinkIndex - 1)->GetProperties();
}

void TLegacyXlsFile::SetHyperLink(int32_t HyperLinkIndex, const THyperLink& value) {
  CheckHyperLinkIndex(HyperLinkIndex);
  ActiveWorkSheetOrRaise().HLinks().Items(HyperLinkIndex - 1)->SetProperties(value);
}

TXlsCellRange TLegacyXlsFile::GetHyperLinkCellRange(int32_t HyperLinkIndex) const {
  CheckHyperLinkIndex(HyperLinkIndex);
  // The stored 0-based range is raised, so {0, 0, 2, 1} is reported as {1, 1, 3, 2}.
  return legacyxlsfileobjects::Raised(ActiveWorkSheetOrRaise().HLinks().Items(HyperLinkIndex - 1)->GetCellRange());
}

void TLegacyXlsFile::SetHyperLinkCellRange(int32_t HyperLinkIndex, const TXlsCellRange& CellRange) {
  CheckHyperLinkIndex(HyperLinkIndex);
  ActiveWorkSheetOrRaise().HLinks().Items(HyperLinkIndex - 1)->SetCellRange(legacyxlsfileobjects::Lowered(CellRange));
}

void TLegacyXlsFile::AddHyperLink(const TXlsCellRange& CellRange, const THyperLink& value) {
  // No index check is needed; the record is appended, so it becomes number HyperLinkCount().
  // Without a worksheet the call does nothing.
  if (TWorkSheet* w = ActiveWorkSheet())
    w->HLinks().Add(THLinkRecord::CreateNew(legacyxlsfileobjects::Lowered(CellRange), value));
}

void TLegacyXlsFile::DeleteHyperLink(int32_t HyperLinkIndex) {
  CheckHyperLinkIndex(HyperLinkIndex);
  // Each later hyperlink moves down one number.
  ActiveWorkSheetOrRaise().HLinks().Delete(HyperLinkIndex - 1);
}

// ---- defined names

int32_t TLegacyXlsFile::GetExcelNameCount() const { return GetTWorkbook().Globals().Names().Count(); }

plat::UString TLegacyXlsFile::GetRangeName(int32_t index) const {
  // Name indexes are 1-based and pass to the list as index - 1; this method adds no range check of
  // its own.
  return GetTWorkbook().Globals().Names().Items(index - 1)->Name();
}

int32_t TLegacyXlsFile::GetRangeR1(int32_t index) const {
  // Each range getter raises the stored 0-based bound by one, and each setter below lowers its
  // value by one.
  return GetTWorkbook().Globals().Names().Items(index - 1)->GetR1() + 1;
}
int32_t TLegacyXlsFile::GetRangeR2(int32_t index) const {
  return GetTWorkbook().Globals().Names().Items(index - 1)->GetR2() + 1;
}
int32_t TLegacyXlsFile::GetRangeC1(int32_t index) const {
  return GetTWorkbook().Globals().Names().Items(index - 1)->GetC1() + 1;
}
int32_t TLegacyXlsFile::GetRangeC2(int32_t index) const {
  return GetTWorkbook().Globals().Names().Items(index - 1)->GetC2() + 1;
}
void TLegacyXlsFile::SetRangeR1(int32_t index, int32_t value) {
  GetTWorkbook().Globals().Names().Items(index - 1)->SetR1(value - 1);
}
void TLegacyXlsFile::SetRangeR2(int32_t index, int32_t value) {
  GetTWorkbook().Globals().Names().Items(index - 1)->SetR2(value - 1);
}
void TLegacyXlsFile::SetRangeC1(int32_t index, int32_t value) {
  GetTWorkbook().Globals().Names().Items(index - 1)->SetC1(value - 1);
}
void TLegacyXlsFile::SetRangeC2(int32_t index, int32_t value) {
  GetTWorkbook().Globals().Names().Items(index - 1)->SetC2(value - 1);
}

int32_t TLegacyXlsFile::GetRangeSheet(int32_t index) const {
  TWorkbookGlobals& g = GetTWorkbook().Globals();
  const TNameRecord* n = g.Names().Items(index - 1);
  // The name's reference index is mapped to a sheet through the workbook's references table. A
  // negative result means no sheet and reads as 0; otherwise the 0-based sheet 2 is reported as 3.
  const int32_t sheet = n->RefersToSheet([&g](uint16_t ref) { return g.References().GetSheet(ref); });
  return sheet >= 0 ? sheet + 1 : 0;
}

void TLegacyXlsFile::AddRange(TXlsNamedRange& NamedRange) {
  TWorkSheet* w = ActiveWorkSheet();
  if (!w) return;
  // The sheet index is lowered only for the AddName call and restored on both success and
  // exception, so the caller's struct ends unchanged; a given 1 is passed as 0.
  const int32_t given = NamedRange.NameSheetIndex;
  NamedRange.NameSheetIndex = given - 1;
  try {
    GetTWorkbook().Globals().AddName(NamedRange, &w->Cells().CellList());
  } catch (...) {
    NamedRange.NameSheetIndex = given;
    throw;
  }
  NamedRange.NameSheetIndex = given;
}

// ---- anchors from pixels

void CalcImageAnchor(TSpreadsheet* Workbook, int32_t Row, int32_t Col, int32_t YOffset, int32_t XOffset,
                     long double Height, long double Width, TImageProperties& Props) {
  // Raises when there is no workbook.
  if (!Workbook) RaiseXls(msg::ErrNoOpenFile);
  // Starts from default properties, so no field keeps a value from the caller.
  Props = TImageProperties{};
  // Pixels at 96 dots per inch: 15 twips, and 256/7 of a 1/256 character.
  const auto h = [Workbook](int32_t r) -> long double {
    // Row heights are in twips and an empty row uses the default height; 255 twips give 17 pixels.
    const int32_t twips = Workbook->IsEmptyRow(r) ? Workbook->GetDefaultRowHeight() : Workbook->GetRowHeight(r);
    return twips / 15.0L;
  };
  const auto w = [Workbook](int32_t c) -> long double {
    // Widths are in 1/256 of a character, with hidden columns measuring 0; 2560 gives 2560 * 7 /
    // 256 = 70 pixels.
    return Workbook->GetColumnWidthHiddenIsZero(c) / (256.0L / 7.0L);
  };
  // Rounds through double and returns an int32.
  const auto nearest = [](long double x) { return static_cast<int32_t>(plat::Round(static_cast<double>(x))); };
  // A hidden or empty row or column measures 0: past it, never into it.
  const auto ratio = [](long double part, long double whole, long double scale) -> long double {
    // A zero-size row or column gives an offset of 0 instead of dividing by zero.
    return whole > 0 ? part * scale / whole : 0;
  };

  long double x = XOffset, y = YOffset;
  int32_t c = Col, r = Row;
  // Walks the offset across columns. With XOffset 100 and 70-pixel columns, 100 > 70 leaves x = 30
  // in column Col + 1; the bound stops the walk past column 256.
  while (x > w(c) && c <= 256) {
    x -= w(c);
    ++c;
  }
  // The same walk for rows, bounded by row 65536.
  while (y > h(r) && r <= 65536) {
    y -= h(r);
    ++r;
  }
  // A start before row or column 1 is moved to the first cell with a zero offset.
  if (r < 1) {
    r = 1;
    y = 0;
  }
  if (c < 1) {
    c = 1;
    x = 0;
  }
  Props.Row1 = r;
  Props.Col1 = c;
  // Offsets inside the cell are scaled to 1024 across a column and 255 down a row. With x = 30 in
  // a 70-pixel column, dx1 = round(30 * 1024 / 70) = 439; with y = 10 in a 17-pixel row, dy1 =
  // 150.
  Props.dx1 = nearest(ratio(x, w(c), 1024));
  Props.dy1 = nearest(ratio(y, h(r), 255));

  int32_t r2 = r;
  // rest holds the pixels from the top edge to the bottom of row r2; rows are added until the
  // rounded rest reaches Height.
  long double rest = h(r) - y;
  // A picture taller or wider than the sheet ends moved up (left) to its
  // first row (column) whatever its size: the loops stop there.
  while (Height > nearest(rest) && r2 <= 2 * 65536) {
    ++r2;
    rest += h(r2);
  }
  Props.Row2 = r2;
  // h(r2) - (rest - Height) is the part of the last row that the picture covers. With Height 30,
  // 17-pixel rows and y = 10, rest goes 7, 24, 41 over three rows, so dy2 = round(6 * 255 / 17) =
  // 90.
  Props.dy2 = nearest(ratio(h(r2) - (rest - Height), h(r2), 255));

  int32_t c2 = c;
  rest = w(c) - x;
  // The same walk across columns for Width, with dx2 scaled to 1024.
  while (Width > nearest(rest) && c2 <= 2 * 256) {
    ++c2;
    rest += w(c2);
  }
  Props.Col2 = c2;
  Props.dx2 = nearest(ratio(w(c2) - (rest - Width), w(c2), 1024));

  // A bottom past row 65536 is pulled back and the top moves up by the same amount; Row2 = 65540
  // moves Row1 up by 4.
  if (Props.Row2 > 65536) {
    Props.Row1 += 65536 - Props.Row2;
    Props.Row2 = 65536;
  }
  // The same shift for a right edge past column 256.
  if (Props.Col2 > 256) {
    Props.Col1 += 256 - Props.Col2;
    Props.Col2 = 256;
  }
  Props.Col1 = std::max(Props.Col1, 1);
  Props.Row1 = std::max(Props.Row1, 1);
}

}  // namespace legacyxls
