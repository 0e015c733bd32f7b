#pragma once
// The drawing of one worksheet: its tree of drawing records with the OBJ
// and TXO records of its shapes, loaded from and saved as interleaved
// MSODRAWING, OBJ, TXO and CONTINUE records; the shapes the engine adds
// (pictures, comment boxes, autofilter drop-downs); pictures by index; and
// shapes following deleted, inserted and copied rows and columns.

#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/EscherRecords.h"

namespace plat {
class TStream;
}

namespace legacyxls {

class TDrawingGroup;
class TEscherOPTRecord;

class TDrawing {
 public:
  explicit TDrawing(TDrawingGroup* aDrawingGroup);
  ~TDrawing();
  TDrawing(const TDrawing&) = delete;
  TDrawing& operator=(const TDrawing&) = delete;

  void Clear();
  bool HasTree() const { return FTree.Root() != nullptr; }
  TEscherTree& Tree() { return FTree; }
  TEscherDwgCache& RecordCache() { return FTree.Cache(); }

  void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First);
  void SaveToStream(TOle2File& DataStream) const;
  int64_t TotalSize() const;
  // This drawing becomes a copy of another sheet's drawing of the same
  // workbook, measured on dSheet.
  void CopyFrom(const TDrawing& aDrawing, IAnchorSheet* dSheet);

  // Shapes added by the engine. Without bytes the default picture is used.
  void AddImage(const plat::TBytes& Data, TXlsImgTypes DataType, const TImageProperties& Properties,
                TDzvAnchorType Anchor, IAnchorSheet* sSheet);
  // The client data atom of the new comment's shape.
  TEscherClientDataRecord* AddNewComment(const TImageProperties& Properties, IAnchorSheet* sSheet);
  void AddAutoFilter(int32_t Row, int32_t Col, IAnchorSheet* sSheet);
  void AddAutoFilter(int32_t Row, int32_t Col1, int32_t Col2, IAnchorSheet* sSheet);
  void RemoveAutoFilter();
  TEscherClientDataRecord* FindObjId(uint16_t ObjId) const;
  // Removes the whole top-level shape that holds aRecord.
  void DeleteShapeOf(TEscherRecord* aRecord);

  // Pictures by index, in the order of the picture cache.
  int32_t DrawingCount() const;
  TClientAnchor GetAnchor(int32_t Index) const;
  void SetAnchor(int32_t Index, const TClientAnchor& aAnchor, IAnchorSheet* sSheet);
  void GetDrawingFromStream(int32_t Index, plat::TStream& Data, TXlsImgTypes& DataType) const;
  plat::UString GetDrawingName(int32_t Index) const;
  int32_t GetDrawingRow(int32_t Index) const;
  void AssignDrawing(int32_t Index, const plat::TBytes& Data, TXlsImgTypes DataType);
  void ClearImage(int32_t Index);
  void DeleteImage(int32_t Index);

  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo, IAnchorSheet* dSheet);
  void DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo, IAnchorSheet* dSheet);
  void DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo, IAnchorSheet* dSheet);
  void InsertAndCopyRowsAndCols(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t RowCount,
                                int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t ColCount,
                                const TSheetInfo& SheetInfo, IAnchorSheet* dSheet);
  void ArrangeCopySheet(const TSheetInfo& SheetInfo);
  void SaveObjectCoords(IAnchorSheet* sSheet);
  // Whether SaveObjectCoords has anchors to measure.
  bool HasAnchors();
  void RestoreObjectCoords(IAnchorSheet* dSheet);

  // The 1 x 1 bitmap of a picture without bytes.
  static const plat::TBytes& DefaultPicture();

 private:
  void CreateBasicDrawing();
  TEscherOPTRecord* Picture(int32_t Index) const;
  // Builds a shape container under the patriarch, or nothing on failure.
  template <class Fill>
  TEscherSpContainerRecord* AddShape(uint16_t aSpPre, Fill fill);

  TDrawingGroup* FDrawingGroup;
  TEscherTree FTree;
};

}  // namespace legacyxls
