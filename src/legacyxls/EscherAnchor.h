#pragma once
// Client anchors: the cells of a shape's corners with offsets inside them,
// how anchors follow inserted and deleted rows and columns by their type,
// which are copied or deleted with cells, and the conversion between cell
// positions and absolute sheet coordinates. Sizes come from the sheet
// through IAnchorSheet, in the sheet's own units.

#include <cstdint>

#include "legacyxls/DzvFormats.h"
#include "legacyxls/EscherRecords.h"

namespace legacyxls {

// Column widths and row heights of the sheet anchors are measured on.
class IAnchorSheet {
 public:
  virtual ~IAnchorSheet() = default;
  virtual int32_t GetColWidth(int32_t aCol, bool HiddenIsZero) = 0;
  virtual int32_t GetRowHeight(int32_t aRow, bool HiddenIsZero) = 0;
};

// Absolute sheet coordinates of a shape's edges.
struct TAbsoluteAnchorRect {
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Positions on a sheet: the start of a column or row plus an offset, and back.
int32_t ColToAbsX(IAnchorSheet& aSheet, int32_t aCol, int32_t aDx);
int32_t RowToAbsY(IAnchorSheet& aSheet, int32_t aRow, int32_t aDy);
void AbsXToCol(IAnchorSheet& aSheet, int32_t X, uint16_t& aCol, uint16_t& aDx);
void AbsYToRow(IAnchorSheet& aSheet, int32_t Y, uint16_t& aRow, uint16_t& aDy);

class TEscherClientAnchorRecord : public TEscherDataRecord {
 public:
  TEscherClientAnchorRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
                            TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent);
  ~TEscherClientAnchorRecord() override;
  static std::unique_ptr<TEscherClientAnchorRecord> CreateFromData(const TClientAnchor& aAnchor,
                                                                   TEscherDwgGroupCache* aDwgGroupCache,
                                                                   TEscherDwgCache* aDwgCache,
                                                                   TEscherContainerRecord* aParent,
                                                                   IAnchorSheet* sSheet);
  TAbsoluteAnchorRect SaveRect;

  int32_t Row() const { return GetAnchor().Row1; }
  int32_t Col() const { return GetAnchor().Col1; }
  // The body as fields; a body shorter than 18 bytes reads as zeros past
  // its end and is grown to 18 when set.
  TClientAnchor GetAnchor() const;
  void SetAnchor(const TClientAnchor& aAnchor, IAnchorSheet* sSheet);
  int32_t AnchorType() const { return GetAnchor().Flag & 3; }

  void SaveObjectCoords(IAnchorSheet* sSheet);
  void RestoreObjectCoords(IAnchorSheet* dSheet);
  bool AllowCopy(int32_t FirstRow, int32_t LastRow, int32_t FirstCol, int32_t LastCol) const;
  bool AllowDelete(int32_t FirstRow, int32_t LastRow, int32_t FirstCol, int32_t LastCol) const;

  void ArrangeInsertRowsAndCols(int32_t aRowPos, int32_t aRowCount, int32_t aColPos, int32_t aColCount,
                                const TSheetInfo& SheetInfo, bool Forced, IAnchorSheet* dSheet) override;
  std::unique_ptr<TEscherRecord> DoCopyTo(TEscherDwgCache* NewDwgCache, int32_t RowOfs, int32_t ColOfs,
                                          IAnchorSheet* dSheet) override;
  LEGACYXLS_ESCHER_RECREATE(TEscherClientAnchorRecord)

 private:
  void PutAnchor(const TClientAnchor& aAnchor);
  bool Inside(int32_t FirstRow, int32_t LastRow, int32_t FirstCol, int32_t LastCol) const;
  TEscherSpContainerRecord* FShape = nullptr;
};

}  // namespace legacyxls
