#pragma once
// Where a top-level shape sits on its sheet: the client anchor (two cell
// corners with offsets: Dx in 1/1,024 of the column, Dy in 1/255 of the
// row), the anchor of header and footer pictures (a size), the absolute
// position an object keeps when it must not be resized, and how anchors
// follow inserted, deleted, copied and moved cells.

#include <cstdint>
#include <memory>

#include "engine/core/ClientAnchor.h"
#include "engine/core/ColumnWidthSums.h"
#include "engine/core/MiscRecords.h"
#include "engine/drawingrecords/DrawingCaches.h"
#include "engine/drawingrecords/EscherRecord.h"

namespace dzv {

class TSheet;

inline constexpr int32_t kEscherClientAnchorId = 0xF010;
inline constexpr int32_t kAnchorDataSize = 18;

// Column widths and row heights of a sheet as the anchors measure them:
// 0-based, hidden ones 0, widths in 1/256 of a character, heights in 1/20
// point (rows without a height of their own have the default).
class IAnchorSheet {
 public:
  virtual ~IAnchorSheet() = default;
  virtual int64_t ColWidth(int32_t col) const = 0;
  virtual int64_t RowHeight(int32_t row) const = 0;
  // The rows around row that take the default height as it does (first and
  // last, last possibly past the sheet), walked at once; here row alone.
  virtual void DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const { first = last = row; }
  // The columns around col of its width (first and last); here col alone.
  virtual void ColRun(int32_t col, int32_t& first, int32_t& last) const { first = last = col; }
  virtual int32_t LastRow() const { return 65535; }
  virtual int32_t LastCol() const { return 255; }
  // The widths (heights) of columns (rows) 1 to the sheet's last, 1-based,
  // added up as ColWidth (RowHeight) answers them, with the size of those
  // without one of their own in defaultSize; none here: walks go cell by cell.
  virtual const TColumnWidthSums* ColWidthSums(int32_t& /*defaultSize*/) const { return nullptr; }
  virtual const TRowHeightSums* RowHeightSums(int32_t& /*defaultSize*/) const { return nullptr; }
  // Whether RowHeightSums answers without making the sums again.
  virtual bool RowHeightSumsReady() const { return false; }
};

// The sizes of a sheet of the record model (an xls sheet).
class TSheetAnchorSizes final : public IAnchorSheet {
 public:
  explicit TSheetAnchorSizes(const TSheet& sheet) : sheet_(sheet) {}
  const TSheet& Sheet() const { return sheet_; }
  int64_t ColWidth(int32_t col) const override;
  int64_t RowHeight(int32_t row) const override;
  void DefaultRowRun(int32_t row, int32_t& first, int32_t& last) const override;
  void ColRun(int32_t col, int32_t& first, int32_t& last) const override;
  const TColumnWidthSums* ColWidthSums(int32_t& defaultSize) const override;
  const TRowHeightSums* RowHeightSums(int32_t& defaultSize) const override;
  bool RowHeightSumsReady() const override;

 private:
  const TSheet& sheet_;
};

// A saved position in position units: horizontal ones are column widths x
// 1,024, vertical ones row heights x 255, so that offsets are exact. Kind 2
// keeps the corner inside Col1/Row1 (X1, Y1) and the far corner measured
// from the edges of Col1/Row1; kind 3 measures all four from column and
// row 0.
struct TAbsoluteAnchorRect {
  int32_t AnchorKind = 2;
  int64_t X1 = 0;
  int64_t X2 = 0;
  int64_t Y1 = 0;
  int64_t Y2 = 0;
  std::unique_ptr<TAbsoluteAnchorRect> Clone() const { return std::make_unique<TAbsoluteAnchorRect>(*this); }
};

// The position walks over a sheet's sizes.
namespace AnchorWalk {
// Widths from from-column up to to-column (exclusive) x 1,024, negative
// when to lies before from, plus dx x width(to).
int64_t ColOffset(const IAnchorSheet& sheet, int32_t fromCol, int32_t dx, int32_t toCol);
int64_t RowOffset(const IAnchorSheet& sheet, int32_t fromRow, int32_t dy, int32_t toRow);
// The column whose span holds position (measured from startCol's left
// edge), its Dx and its left edge; with keep, startCol itself.
void FindCol(const IAnchorSheet& sheet, int32_t startCol, int64_t position, bool keep, int32_t& col, int32_t& dx,
             int64_t& left);
void FindRow(const IAnchorSheet& sheet, int32_t startRow, int64_t position, bool keep, int32_t& row, int32_t& dy,
             int64_t& top);
}  // namespace AnchorWalk

class TEscherBaseClientAnchorRecord;
class TEscherAnchorCache : public TEscherRecordCache<TEscherBaseClientAnchorRecord> {};

// The base of anchors: the first row and column (to order shapes by row).
// Registers in the drawing's anchor cache and as ClientAnchor of its shape
// container.
class TEscherBaseClientAnchorRecord : public TEscherRecord {
 public:
  TEscherBaseClientAnchorRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                TEscherDwgCache* dwgCache, TEscherContainerRecord* parent);
  ~TEscherBaseClientAnchorRecord() override;

  int32_t Row1 = 0;
  int32_t Col1 = 0;

  // Whether the object goes with a copied range; inside tells whether the
  // anchor lies in it.
  virtual bool AllowCopy(bool /*forced*/, const TXlsCellRange& /*range*/, bool& inside) const {
    inside = false;
    return false;
  }
  virtual bool AllowDelete(const TXlsCellRange& /*range*/) const { return false; }
  virtual void SaveObjectCoords(const IAnchorSheet* /*sheet*/) {}
  virtual void RestoreObjectCoords(const IAnchorSheet* /*sheet*/) {}
  // The data bytes to save.
  virtual plat::TBytes GetAnchorData(const IAnchorSheet* sheet) const = 0;
  virtual bool IsComment() const { return false; }

  void SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) override;
  void SplitRecords(TEscherSplitPass& pass, TBreakList& breaks) override;

 protected:
  void Register();
  // The sizes of the drawing's sheet, or none.
  const IAnchorSheet* OwnSheet() const;
  virtual int32_t SavedSize() const = 0;
  bool registered_ = false;
};

// The anchor of sheet and chart-sheet drawings.
class TEscherImageAnchorRecord : public TEscherBaseClientAnchorRecord {
 public:
  using TEscherBaseClientAnchorRecord::TEscherBaseClientAnchorRecord;
  ~TEscherImageAnchorRecord() override;

  int32_t Flags = 0;
  int32_t Row2 = 0;
  int32_t Col2 = 0;
  int32_t Dx1 = 0;
  int32_t Dy1 = 0;
  int32_t Dx2 = 0;
  int32_t Dy2 = 0;
  // Chart sheets: the four cell values are positions in 1/4,000 of the
  // chart area.
  bool Absolute = false;
  int32_t AnchorType = 2;
  // The anchor's TClientAnchor::HiddenCellOffsetsKept.
  bool HiddenCellOffsetsKept = false;
  std::unique_ptr<TAbsoluteAnchorRect> SavedRect;
  // Placed by a cell comment relative to its cell: never copied or deleted
  // with ranges.
  bool NoteAnchor = false;

  // A new anchor from a client anchor; with recompute its position is saved.
  static std::unique_ptr<TEscherImageAnchorRecord> CreateFromAnchor(const TClientAnchor& anchor, bool absolute,
                                                                    bool recompute, const IAnchorSheet* sheet,
                                                                    TEscherContainerRecord* parent,
                                                                    TEscherDwgGroupCache* groupCache,
                                                                    TEscherDwgCache* dwgCache);
  void SetAnchor(const TClientAnchor& anchor, const IAnchorSheet* sheet);
  TClientAnchor GetAnchor() const;
  // 0 move and size, 2 move only, 3 neither.
  int32_t GetAnchorKind() const;
  TAbsoluteAnchorRect GetRelativeRect(const IAnchorSheet& sheet, int32_t row, int32_t col) const;
  void SetRelativeRect(const TAbsoluteAnchorRect& rect, const IAnchorSheet& sheet, int32_t row, int32_t col);
  void OffsetAnchor(int32_t rowOffset, int32_t colOffset, const IAnchorSheet* sheet);

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  void Load(const uint8_t* bytes, int64_t count) override;
  int64_t TotalSizeNoSplit() const override { return kEscherHeaderSize + kAnchorDataSize; }
  int32_t CompareRec(const TEscherRecord* other) const override;
  TEscherRecord* ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, bool forced,
                                          TCoreSheetInfo* sheetInfo, int32_t colCount) override;

  bool AllowCopy(bool forced, const TXlsCellRange& range, bool& inside) const override;
  bool AllowDelete(const TXlsCellRange& range) const override;
  void SaveObjectCoords(const IAnchorSheet* sheet) override;
  void RestoreObjectCoords(const IAnchorSheet* sheet) override;
  // The 18 bytes in file order, fitted to an xls sheet: rows past 65,535 and
  // columns past 255 move the object back keeping its size; a first corner
  // past them is xls message 49 or 50.
  plat::TBytes GetAnchorData(const IAnchorSheet* sheet) const override;
  bool IsComment() const override;

 protected:
  int32_t SavedSize() const override { return kAnchorDataSize; }

 private:
  uint8_t raw_[kAnchorDataSize] = {};
  bool Inside(const TXlsCellRange& range) const;
  void CheckNotAbsolute() const;
  // Keeps the top-left corner and finds the far one at the saved size.
  void RestoreSize(const IAnchorSheet& sheet);
};

// The anchor of header and footer pictures: a width and a height.
class TEscherHeaderAnchorRecord : public TEscherBaseClientAnchorRecord {
 public:
  using TEscherBaseClientAnchorRecord::TEscherBaseClientAnchorRecord;
  uint32_t Width = 0;
  uint32_t Height = 0;

  THeaderOrFooterAnchor GetSize() const { return THeaderOrFooterAnchor::Create(Width, Height); }
  void SetSize(const THeaderOrFooterAnchor& size);

  std::unique_ptr<TEscherRecord> CopyTo(int32_t rowOffset, int32_t colOffset, TCoreSheetInfo* copyContext,
                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) override;
  std::unique_ptr<TEscherRecord> Clone() const override;
  void Load(const uint8_t* bytes, int64_t count) override;
  int64_t TotalSizeNoSplit() const override { return kEscherHeaderSize + 8; }
  int32_t CompareRec(const TEscherRecord* other) const override;
  plat::TBytes GetAnchorData(const IAnchorSheet* sheet) const override;

 protected:
  int32_t SavedSize() const override { return 8; }

 private:
  uint8_t raw_[8] = {};
};

}  // namespace dzv
