/*
 * Wraps one sheet's Escher drawing tree, whose cache indexes the patriarch, the client anchors,
 * the client data objects, the solver and the blip records. The tree is loaded once from the
 * stream and is saved and sized as a whole. AddShape builds new images, comments and autofilter
 * buttons as shape containers under the patriarch, creating a basic drawing first when needed and
 * resizing the containers above. Row and column edits move anchors and pass the change to client
 * data, deletes drop whole top-level shapes, and pictures are reached by index in the blip cache.
 */
#include "legacyxls/XlsDrawing.h"

#include "legacyxls/EscherAnchor.h"
#include "legacyxls/EscherBlips.h"
#include "legacyxls/EscherClientData.h"
#include "legacyxls/EscherDrawingGroup.h"
#include "legacyxls/EscherOPT.h"
#include "legacyxls/EscherRules.h"
#include "legacyxls/XlsBaseRecords.h"

namespace legacyxls {

namespace xlsdrawing {

// Reads pairs of characters, digits or lowercase a-f, into bytes; a trailing single character is
// dropped.
plat::TBytes FromHex(const char* hex) {
  plat::TBytes b;
  auto nib = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
  for (; hex[0] && hex[1]; hex += 2) b.push_back(static_cast<uint8_t>(nib(hex[0]) << 4 | nib(hex[1])));
  return b;
}

}  // namespace xlsdrawing

// The tree shares the drawing group's record cache, or has none when there is no group.
TDrawing::TDrawing(TDrawingGroup* aDrawingGroup)
    : FDrawingGroup(aDrawingGroup), FTree(aDrawingGroup ? aDrawingGroup->RecordCache() : nullptr, true) {}

TDrawing::~TDrawing() { Clear(); }

void TDrawing::Clear() { FTree.Clear(); }

// Built once on first use and then shared; AddImage uses it when no data is given, and ClearImage
// uses it as the replacement image.
const plat::TBytes& TDrawing::DefaultPicture() {
  static const plat::TBytes b = xlsdrawing::FromHex(
      "280000000100000001000000010001000000000000000000120b0000120b00000000000000000000ffffff0000000000000000000000");
  return b;
}

void TDrawing::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                              std::unique_ptr<TBaseRecord> First) {
  // A drawing can be loaded only once; a second load onto a tree that already has a root raises.
  if (FTree.Root()) RaiseXls(msg::ErrExcelInvalid);
  FTree.LoadFromStream(DataStream, RecordHeader, std::move(First));
}

void TDrawing::SaveToStream(TOle2File& DataStream) const { FTree.SaveToStream(DataStream); }

int64_t TDrawing::TotalSize() const { return FTree.TotalSize(); }

void TDrawing::CopyFrom(const TDrawing& aDrawing, IAnchorSheet* dSheet) { FTree.CopyFrom(aDrawing.FTree, dSheet); }

// Builds the empty drawing: a DG container holding a DG record, with a new drawing id and cluster
// from the group's DGG, and the patriarch holding one shape container with a 16-byte data record
// and an SP record. Each container is marked loaded after its children, so its size includes them.
void TDrawing::CreateBasicDrawing() {
  if (!FDrawingGroup) RaiseAssertion(u"DrawingGroup can't be nil", u"XlsEscher");
  FDrawingGroup->EnsureDwgGroup();
  TEscherDwgGroupCache* g = FDrawingGroup->RecordCache();
  TEscherDwgCache* c = &FTree.Cache();
  auto root = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, escher::DgContainer, 0}, g, c,
                                                       nullptr);
  TEscherContainerRecord* r = root.get();
  FTree.SetRoot(std::move(root));
  uint32_t dgId = 0;
  int64_t first = 0;
  FDrawingGroup->Dgg()->GetNewDgIdAndCluster(dgId, first);
  r->FContainedRecords.Add(TEscherDgRecord::CreateFromData(0, dgId, first, g, c, r));
  auto spgr = std::make_unique<TEscherSpgrContainerRecord>(TEscherRecordHeader{0x000F, escher::SpgrContainer, 0}, g,
                                                           c, r);
  TEscherSpgrContainerRecord* patriarch = spgr.get();
  r->FContainedRecords.Add(std::move(spgr));
  auto own = std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader{0x000F, escher::SpContainer, 0}, g, c,
                                                        patriarch);
  auto coords = std::make_unique<TEscherDataRecord>(TEscherRecordHeader{0x0001, 0xF009, 16}, g, c, own.get());
  coords->MarkLoaded();
  own->FContainedRecords.Add(std::move(coords));
  // The shape id comes from the DG record's shape id counter.
  own->FContainedRecords.Add(TEscherSPRecord::CreateFromData(0x0002, c->Dg->IncMaxShapeId(), 0x0005, g, c, own.get()));
  own->MarkLoaded();
  patriarch->FContainedRecords.Add(std::move(own));
  patriarch->MarkLoaded();
  r->MarkLoaded();
}

namespace xlsdrawing {

// Sizes of the containers from aShape up to the root follow their children.
void Resize(TEscherRecord* aShape) {
  for (TEscherRecord* r = aShape; r; r = r->FParent)
    if (auto* c = dynamic_cast<TEscherContainerRecord*>(r)) c->MarkLoaded();
}

// Every field is narrowed to 16 bits, so values above 65535 wrap.
TClientAnchor AnchorOf(const TImageProperties& p, uint16_t aFlag) {
  TClientAnchor a;
  a.Flag = aFlag;
  a.Col1 = static_cast<uint16_t>(p.Col1);
  a.Dx1 = static_cast<uint16_t>(p.dx1);
  a.Row1 = static_cast<uint16_t>(p.Row1);
  a.Dy1 = static_cast<uint16_t>(p.dy1);
  a.Col2 = static_cast<uint16_t>(p.Col2);
  a.Dx2 = static_cast<uint16_t>(p.dx2);
  a.Row2 = static_cast<uint16_t>(p.Row2);
  a.Dy2 = static_cast<uint16_t>(p.dy2);
  return a;
}

}  // namespace xlsdrawing

template <class Fill>
TEscherSpContainerRecord* TDrawing::AddShape(uint16_t aSpPre, Fill fill) {
  // A drawing with no root, or no anchor cache, gets the basic drawing first.
  if (!FTree.Root() || !FTree.Cache().Anchor) CreateBasicDrawing();
  TEscherSpgrContainerRecord* patriarch = FTree.Cache().Patriarch;
  if (!patriarch) RaiseXls(msg::ErrLoadingEscher);
  TEscherDwgGroupCache* g = FTree.GroupCache();
  TEscherDwgCache* c = &FTree.Cache();
  // MaxObjId is restored if building the shape raises, so a failed shape leaves the object id
  // counter as it was.
  const uint16_t maxObjId = c->MaxObjId;
  auto sp = std::make_unique<TEscherSpContainerRecord>(TEscherRecordHeader{0x000F, escher::SpContainer, 0}, g, c,
                                                       patriarch);
  TEscherSpContainerRecord* s = sp.get();
  try {
    const uint32_t id = c->Dg ? c->Dg->IncMaxShapeId() : 0;
    s->FContainedRecords.Add(TEscherSPRecord::CreateFromData(aSpPre, id, 0x0A00, g, c, s));
    // The fill adds the shape's children after its SP record. The container joins the patriarch
    // only after all of them succeed; otherwise it is freed.
    fill(s, g, c);
    s->MarkLoaded();
  } catch (...) {
    sp.reset();
    c->MaxObjId = maxObjId;
    throw;
  }
  patriarch->FContainedRecords.Add(std::move(sp));
  xlsdrawing::Resize(patriarch);
  return s;
}

void TDrawing::AddImage(const plat::TBytes& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                        TDzvAnchorType Anchor, IAnchorSheet* sSheet) {
  const bool none = Data.empty();
  // The anchor flag is 2 for move-and-don't-resize, 3 for don't-move-and-don't-resize, and 0 for
  // any other anchor type.
  const uint16_t flag = Anchor == TDzvAnchorType::at_MoveAndDontResize       ? 2
                        : Anchor == TDzvAnchorType::at_DontMoveAndDontResize ? 3
                                                                              : 0;
  AddShape(0x04B2, [&](TEscherSpContainerRecord* s, TEscherDwgGroupCache* g, TEscherDwgCache* c) {
    // With no data, the default picture is stored as a BMP.
    s->FContainedRecords.Add(TEscherOPTRecord::CreateFromDataImg(none ? DefaultPicture() : Data,
                                                                 none ? TXlsImgTypes::xli_Bmp : DataType,
                                                                 Properties.FileName, g, c, s));
    s->FContainedRecords.Add(
        TEscherClientAnchorRecord::CreateFromData(xlsdrawing::AnchorOf(Properties, flag), g, c, s, sSheet));
    auto cd = TEscherClientDataRecord::CreateFromData(g, c, s);
    cd->AssignClientData(TMsObj::CreateEmptyImg(c->MaxObjId));
    s->FContainedRecords.Add(std::move(cd));
  });
}

TEscherClientDataRecord* TDrawing::AddNewComment(const TImageProperties& Properties, IAnchorSheet* sSheet) {
  TEscherClientDataRecord* result = nullptr;
  AddShape(0x0CA2, [&](TEscherSpContainerRecord* s, TEscherDwgGroupCache* g, TEscherDwgCache* c) {
    // A comment gets anchor flag 3 and, after its client data, a text box holding a new TXO. The
    // returned client data record stays owned by the shape.
    s->FContainedRecords.Add(TEscherOPTRecord::CreateFromDataNote(g, c, s));
    s->FContainedRecords.Add(
        TEscherClientAnchorRecord::CreateFromData(xlsdrawing::AnchorOf(Properties, 3), g, c, s, sSheet));
    auto cd = TEscherClientDataRecord::CreateFromData(g, c, s);
    cd->AssignClientData(TMsObj::CreateEmptyNote(c->MaxObjId));
    result = cd.get();
    s->FContainedRecords.Add(std::move(cd));
    auto box = TEscherClientTextBoxRecord::CreateFromData(g, c, s);
    box->AssignClientData(TTXO::CreateFromData());
    s->FContainedRecords.Add(std::move(box));
  });
  return result;
}

void TDrawing::AddAutoFilter(int32_t Row, int32_t Col, IAnchorSheet* sSheet) {
  AddShape(0x0C92, [&](TEscherSpContainerRecord* s, TEscherDwgGroupCache* g, TEscherDwgCache* c) {
    s->FContainedRecords.Add(TEscherOPTRecord::CreateFromDataAutoFilter(g, c, s));
    // The button covers exactly one cell, from Row, Col to Row+1, Col+1, with anchor flag 1.
    TClientAnchor a;
    a.Flag = 1;
    a.Col1 = static_cast<uint16_t>(Col);
    a.Row1 = static_cast<uint16_t>(Row);
    a.Col2 = static_cast<uint16_t>(Col + 1);
    a.Row2 = static_cast<uint16_t>(Row + 1);
    s->FContainedRecords.Add(TEscherClientAnchorRecord::CreateFromData(a, g, c, s, sSheet));
    auto cd = TEscherClientDataRecord::CreateFromData(g, c, s);
    cd->AssignClientData(TMsObj::CreateEmptyAutoFilter(c->MaxObjId));
    s->FContainedRecords.Add(std::move(cd));
  });
}

void TDrawing::AddAutoFilter(int32_t Row, int32_t Col1, int32_t Col2, IAnchorSheet* sSheet) {
  // Adds one button per column from Col1 to Col2 inclusive, and none when Col2 is below Col1.
  for (int32_t c = Col1; c <= Col2; ++c) AddAutoFilter(Row, c, sSheet);
}

void TDrawing::DeleteShapeOf(TEscherRecord* aRecord) {
  TEscherSpgrContainerRecord* patriarch = FTree.Cache().Patriarch;
  if (!patriarch) RaiseXls(msg::ErrLoadingEscher);
  // The record FindRoot returns is looked up among the patriarch's children; when it is not one of
  // them, nothing is deleted.
  TEscherRecord* top = aRecord->FindRoot();
  const int32_t at = top ? patriarch->FContainedRecords.IndexOf(top) : -1;
  if (at < 0) return;
  patriarch->FContainedRecords.Delete(at);
  xlsdrawing::Resize(patriarch);
}

void TDrawing::RemoveAutoFilter() {
  TEscherObjCache* objs = FTree.Cache().Obj.get();
  if (!objs) return;
  // Walks backwards because each deletion can shrink the object cache, and the index is rechecked
  // against the current count before use.
  for (int32_t i = objs->Count() - 1; i >= 0; --i) {
    if (i >= objs->Count()) continue;
    TEscherClientDataRecord* cd = objs->Items(i);
    const auto* obj = dynamic_cast<const TMsObj*>(cd->ClientData());
    if (obj && obj->IsAutoFilter()) DeleteShapeOf(cd);
  }
}

TEscherClientDataRecord* TDrawing::FindObjId(uint16_t ObjId) const {
  // A linear search over the object cache for client data that holds a TMsObj with this object id;
  // returns nullptr when none matches.
  TEscherObjCache* objs = const_cast<TEscherTree&>(FTree).Cache().Obj.get();
  if (!objs) return nullptr;
  for (int32_t i = 0; i < objs->Count(); ++i) {
    TEscherClientDataRecord* cd = objs->Items(i);
    if (dynamic_cast<const TMsObj*>(cd->ClientData()) && cd->ObjId() == ObjId) return cd;
  }
  return nullptr;
}

int32_t TDrawing::DrawingCount() const {
  const TEscherOPTCache* blips = const_cast<TEscherTree&>(FTree).Cache().Blip.get();
  return blips ? blips->Count() : 0;
}

TEscherOPTRecord* TDrawing::Picture(int32_t Index) const {
  // Indexes follow the blip cache's order; an index outside 0 to DrawingCount()-1 raises an
  // assertion.
  if (Index < 0 || Index >= DrawingCount()) RaiseAssertion(u"Index out of range", u"XlsEscher");
  return static_cast<TEscherOPTRecord*>(const_cast<TEscherTree&>(FTree).Cache().Blip->Items(Index));
}

TClientAnchor TDrawing::GetAnchor(int32_t Index) const { return Picture(Index)->GetAnchor(); }
void TDrawing::SetAnchor(int32_t Index, const TClientAnchor& aAnchor, IAnchorSheet* sSheet) {
  Picture(Index)->SetAnchor(aAnchor, sSheet);
}
void TDrawing::GetDrawingFromStream(int32_t Index, plat::TStream& Data, TXlsImgTypes& DataType) const {
  Picture(Index)->GetImageFromStream(Data, DataType);
}
plat::UString TDrawing::GetDrawingName(int32_t Index) const { return Picture(Index)->ShapeName(); }
int32_t TDrawing::GetDrawingRow(int32_t Index) const { return Picture(Index)->Row(); }

void TDrawing::AssignDrawing(int32_t Index, const plat::TBytes& Data, TXlsImgTypes DataType) {
  // Empty data clears the image to the default picture instead of replacing it.
  if (Data.empty()) return ClearImage(Index);
  Picture(Index)->ReplaceImg(Data, DataType);
}

void TDrawing::ClearImage(int32_t Index) { Picture(Index)->ReplaceImg(DefaultPicture(), TXlsImgTypes::xli_Bmp); }

void TDrawing::DeleteImage(int32_t Index) {
  // With no blip cache there is nothing to delete, and Picture would raise.
  if (!FTree.Cache().Blip) return;
  DeleteShapeOf(Picture(Index));
}

void TDrawing::ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                        const TSheetInfo& SheetInfo, IAnchorSheet* dSheet) {
  TEscherDwgCache& c = FTree.Cache();
  // Anchors move only for an insert on this sheet, while each object's client data always receives
  // the change along with SheetInfo.
  if (c.Anchor && SheetInfo.FormulaSheet == SheetInfo.InsSheet)
    c.Anchor->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo, false, dSheet);
  if (c.Obj)
    for (int32_t i = 0; i < c.Obj->Count(); ++i)
      if (TBaseClientData* d = c.Obj->Items(i)->ClientData())
        d->ArrangeInsertRowsAndCols(aRowPos, aRowCount, aColPos, aColCount, SheetInfo);
}

void TDrawing::DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, IAnchorSheet* dSheet) {
  if (TEscherAnchorCache* anchors = FTree.Cache().Anchor.get()) {
    // Shapes anchored inside the deleted rows, across columns 0 to 256, are removed first, walking
    // backwards with the count rechecked. The rest then shift by a negative insert: aRow 4 and
    // aCount 2 remove rows 4 and 5 and move later rows up by 2.
    for (int32_t i = anchors->Count() - 1; i >= 0; --i) {
      if (i >= anchors->Count()) continue;
      TEscherClientAnchorRecord* a = anchors->Items(i);
      if (a->AllowDelete(aRow, aRow + aCount - 1, 0, 256)) DeleteShapeOf(a);
    }
  }
  ArrangeInsertRowsAndCols(aRow, -aCount, 0, 0, SheetInfo, dSheet);
}

void TDrawing::DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo, IAnchorSheet* dSheet) {
  if (TEscherAnchorCache* anchors = FTree.Cache().Anchor.get()) {
    // Same as DeleteRows but for columns, with the row span fixed at 0 to 65536.
    for (int32_t i = anchors->Count() - 1; i >= 0; --i) {
      if (i >= anchors->Count()) continue;
      TEscherClientAnchorRecord* a = anchors->Items(i);
      if (a->AllowDelete(0, 65536, aCol, aCol + aCount - 1)) DeleteShapeOf(a);
    }
  }
  ArrangeInsertRowsAndCols(0, 0, aCol, -aCount, SheetInfo, dSheet);
}

void TDrawing::InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t RowCount,
                                        int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t ColCount,
                                        const TSheetInfo& SheetInfo, IAnchorSheet* dSheet) {
  TEscherDwgCache& c = FTree.Cache();
  if (!FTree.Root() || !c.Anchor) return;
  // Room for every copy is inserted first: rows 2 to 4 copied twice insert 6 rows at DestRow.
  const int32_t rowsIn = RowCount * (LastRow - FirstRow + 1);
  const int32_t colsIn = ColCount * (LastCol - FirstCol + 1);
  ArrangeInsertRowsAndCols(DestRow, rowsIn, DestCol, colsIn, SheetInfo, dSheet);
  auto copyBlock = [&](int32_t count, int32_t first, int32_t last, int32_t dest, int32_t inserted, bool rows) {
    int32_t to = dest;
    for (int32_t k = 0; k < count; ++k) {
      FTree.Root()->ClearCopiedTo();
      // A source above the destination stays put, while one at or below it has moved down by the
      // inserted rows. Rows 2 to 4 copied twice to row 1 are therefore read from rows 8 to 10.
      const int32_t sFirst = first < dest ? first : first + inserted;
      const int32_t sLast = first < dest ? last : last + inserted;
      // The count is taken once, so anchors added while copying are not scanned in this pass.
      const int32_t n = c.Anchor->Count();
      for (int32_t i = 0; i < n; ++i) {
        TEscherClientAnchorRecord* a = c.Anchor->Items(i);
        const bool allowed = rows ? a->AllowCopy(sFirst, sLast, 0, 256) : a->AllowCopy(0, 65536, sFirst, sLast);
        // Each copy is offset from its source by to - sFirst, and to then advances by one block
        // height.
        if (allowed) a->CopyDwg(rows ? to - sFirst : 0, rows ? 0 : to - sFirst, dSheet);
      }
      if (c.Solver) c.Solver->ArrangeCopyRowsAndCols(dSheet);
      to += last - first + 1;
    }
  };
  copyBlock(RowCount, FirstRow, LastRow, DestRow, rowsIn, true);
  copyBlock(ColCount, FirstCol, LastCol, DestCol, colsIn, false);
  // Container sizes are refreshed once, after both the row and the column copies.
  xlsdrawing::Resize(c.Patriarch);
}

void TDrawing::ArrangeCopySheet(const TSheetInfo& SheetInfo) {
  // Only client data objects take part in a sheet copy.
  if (FTree.Cache().Obj) FTree.Cache().Obj->ArrangeCopySheet(SheetInfo);
}

void TDrawing::SaveObjectCoords(IAnchorSheet* sSheet) {
  TEscherDwgCache& c = FTree.Cache();
  if (!c.Patriarch || !c.Anchor) return;
  // Goes over every anchor from the last to the first; RestoreObjectCoords does the same, and both
  // do nothing without a patriarch or anchors.
  for (int32_t i = c.Anchor->Count() - 1; i >= 0; --i) c.Anchor->Items(i)->SaveObjectCoords(sSheet);
}

bool TDrawing::HasAnchors() {
  TEscherDwgCache& c = FTree.Cache();
  // True only with a patriarch and at least one anchor.
  return c.Patriarch && c.Anchor && c.Anchor->Count() > 0;
}

void TDrawing::RestoreObjectCoords(IAnchorSheet* dSheet) {
  TEscherDwgCache& c = FTree.Cache();
  if (!c.Patriarch || !c.Anchor) return;
  for (int32_t i = c.Anchor->Count() - 1; i >= 0; --i) c.Anchor->Items(i)->RestoreObjectCoords(dSheet);
}

}  // namespace legacyxls
