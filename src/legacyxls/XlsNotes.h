#pragma once
// Cell comments: the NOTE record of a cell (position, options, object id,
// author) whose text and box live in the sheet drawing as a comment shape
// with a TXO. A NOTE finds its shape by its object id whenever it needs it,
// so a shape the drawing removed first (rows or columns deleted) is simply
// not found; freeing a NOTE never touches the drawing: removing the shape
// is the explicit step RemoveShape.

#include <cstdint>
#include <memory>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/XlsRecordLists.h"
#include "legacyxls/XlsRowColRecords.h"

namespace legacyxls {

class IAnchorSheet;
class TDrawing;
class TEscherClientDataRecord;

class TNoteRecord : public TBaseRowColRecord {
 public:
  using TBaseRowColRecord::TBaseRowColRecord;
  // A new comment at (aRow, aCol) with its shape in Drawing; rows 0-65535
  // and columns 0-255.
  static std::unique_ptr<TNoteRecord> CreateFromData(int32_t aRow, int32_t aCol, plat::UStringView aTxt,
                                                     TDrawing* Drawing, const TImageProperties& Properties,
                                                     IAnchorSheet* sSheet);
  uint16_t ObjId() const { return Word(6); }
  // The client data atom of the comment's shape, null when there is none.
  TEscherClientDataRecord* Dwg() const;
  // The drawing the NOTE's shape is looked up in (after loading, after a
  // sheet copy).
  void FixDwgIds(TDrawing* Drawing) { FDrawing = Drawing; }
  plat::UString Text() const;
  void SetText(plat::UStringView aValue);
  // Removes the comment's shape from the drawing; "Error loading Escher
  // record" when the shape has no patriarch. Nothing without a shape.
  void RemoveShape();

  std::unique_ptr<TBaseRecord> DoCopyTo() const override;
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo) override;
  // The copy gets its own shape (new shape and object ids), moved by the
  // offsets, then moves itself.
  void ArrangeCopyRowsAndCols(int32_t RowOffset, int32_t ColOffset) override;
  LEGACYXLS_RECREATE(TNoteRecord)

 private:
  TDrawing* FDrawing = nullptr;  // not owned
};

// The NOTE records of one row, by column.
class TNoteRecordList : public TBaseRowColRecordList<TNoteRecord> {
 public:
  void FixDwgIds(TDrawing* Drawing);
};

// A sheet's NOTE records by row. Deleting rows removes the comments in them
// with their shapes; the others move with their boxes.
class TNoteList {
 public:
  int32_t Count() const { return static_cast<int32_t>(FRows.size()); }
  TNoteRecordList* Items(int32_t Row) const {
    return Row >= 0 && Row < Count() ? FRows[static_cast<size_t>(Row)].get() : nullptr;
  }
  // Under its row, at its column's place.
  void Add(std::unique_ptr<TNoteRecord> aRecord);
  TNoteRecord* AddNewComment(int32_t Row, int32_t Col, plat::UStringView Txt, TDrawing* Drawing,
                             const TImageProperties& Properties, IAnchorSheet* sSheet);
  void FixDwgIds(TDrawing* Drawing);
  void SaveToStream(TOle2File& DataStream) const;
  int64_t TotalSize() const;
  // Only the comments inside the range.
  void SaveRangeToStream(TOle2File& DataStream, const TXlsCellRange& CellRange) const;
  int64_t TotalRangeSize(const TXlsCellRange& CellRange) const;
  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo);
  void DeleteRows(int32_t aRow, int32_t aCount, const TSheetInfo& SheetInfo);
  // The comments in the columns go with their shapes; the others move.
  void DeleteCols(int32_t aCol, int32_t aCount, const TSheetInfo& SheetInfo);
  // aCount copies of the comments of rows FirstRow..LastRow (columns
  // FirstCol..LastCol) inserted at DestRow (DestCol), each with its own
  // shape; the comments at and after it move with their boxes.
  void InsertAndCopyRows(int32_t FirstRow, int32_t LastRow, int32_t DestRow, int32_t aCount,
                         const TSheetInfo& SheetInfo);
  void InsertAndCopyCols(int32_t FirstCol, int32_t LastCol, int32_t DestCol, int32_t aCount,
                         const TSheetInfo& SheetInfo);
  // Copies of another list's records, still pointing at its drawing until
  // FixDwgIds.
  void CopyFrom(const TNoteList& aList);
  // Frees the records; their shapes stay (the drawing is cleared apart).
  void Clear() { FRows.clear(); }
  // Every record, row by row.
  template <class F>
  void ForEach(F f) const {
    for (const auto& row : FRows)
      if (row)
        for (int32_t i = 0; i < row->Count(); ++i)
          if (TNoteRecord* r = row->Items(i)) f(*r);
  }

 private:
  // Records whose position changed go back under their rows.
  void Regroup();
  std::vector<std::unique_ptr<TNoteRecordList>> FRows;
};

}  // namespace legacyxls
