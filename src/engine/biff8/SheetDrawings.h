#pragma once
// A sheet's drawings and the workbook's drawing groups as the record model
// holds them: the globals own the two groups (MSODRAWINGGROUP, and the
// header and footer picture group of HFPICTURE), each sheet its drawing
// (MSODRAWING with the OBJ and TXO records between its records) and its
// header and footer picture drawing. The drawing layer implements both and
// installs its factories when the engine starts; without it the records are
// kept as read and written back unchanged.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzv {

class IDataStream;
class IWorkbookApi;
class TBaseRecordLoader;
class TCoreDeletedRanges;
class TExcelObjectList;
class THeaderOrFooterImageProperties;
class TImageProperties;
class TSaveData;
class TSheet;
class TWorkbookGlobals;
class TxBaseRecord;
struct TSheetInfo;
struct TXlsCellRange;

inline constexpr int32_t kDrawingGroupRecordIdBiff8 = 0x00EB;
inline constexpr int32_t kDrawingRecordIdBiff8 = 0x00EC;
inline constexpr int32_t kHeaderPictureRecordIdBiff8 = 0x0866;

class TDrawingGroup {
 public:
  TDrawingGroup(int32_t recordId, int32_t prefixSize) : RecordId(recordId), PrefixSize(prefixSize) {}
  virtual ~TDrawingGroup() = default;
  TDrawingGroup(const TDrawingGroup&) = delete;
  TDrawingGroup& operator=(const TDrawingGroup&) = delete;

  const int32_t RecordId;
  const int32_t PrefixSize;

  // Loads the group from first and the records of its id after it, which
  // the loader gives. A group loads once: a second one is message 4.
  virtual void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader,
                              TWorkbookGlobals* globals) = 0;
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData) const = 0;
  // The bytes SaveToStream writes, record headers included.
  virtual int64_t TotalSize() const = 0;
  // No group records: nothing is written.
  virtual bool IsEmpty() const = 0;

  // The group of the installed drawing layer, or one that keeps its records.
  static std::unique_ptr<TDrawingGroup> Create(int32_t recordId, int32_t prefixSize);
  using TFactory = std::unique_ptr<TDrawingGroup> (*)(int32_t recordId, int32_t prefixSize);
  static void SetFactory(TFactory factory);
};

class TShapeProperties;

class TDrawing {
 public:
  TDrawing(TDrawingGroup* group, int32_t recordId, int32_t prefixSize)
      : Group(group), RecordId(recordId), PrefixSize(prefixSize) {}
  virtual ~TDrawing() = default;
  TDrawing(const TDrawing&) = delete;
  TDrawing& operator=(const TDrawing&) = delete;

  // The workbook's group this drawing belongs to; not owned, may be none.
  TDrawingGroup* const Group;
  const int32_t RecordId;
  const int32_t PrefixSize;

  // Loads the drawing from first, the records of its id after it and the
  // object records between them. A second drawing for the sheet is
  // message 4; an object record of the wrong kind message 30. chartSheet:
  // the anchors are in chart coordinates.
  virtual void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader,
                              TWorkbookGlobals* globals, bool chartSheet) = 0;
  virtual void SaveToStream(IDataStream& writer, TSaveData* saveData) const = 0;
  virtual int64_t TotalSize() const = 0;
  // The drawing has no records at all.
  virtual bool IsEmpty() const = 0;
  // The top-level objects of the drawing.
  virtual int32_t ObjectCount() const = 0;
  // The pictures of the drawing: the shapes that show a picture of the
  // workbook's store.
  virtual int32_t ImageCount() const = 0;
  // Makes this drawing a copy of source for a copied sheet: a new drawing of
  // this drawing's group, with new shape ids.
  virtual void CopyFrom(const TDrawing& source, TSheetInfo* sheetInfo) = 0;
  // The formulas of the objects of a copied sheet point at the copy, as
  // the cells' formulas do.
  virtual void ArrangeCopySheet(const TSheetInfo& /*sheetInfo*/) {}

  // ---- Objects following changes of the cell grid (rows and columns
  // 0-based; counts are copies of the range's height or width, negative
  // for deletions). A drawing that keeps its records as read does nothing.

  // Rows or columns inserted at (destRow, destCol) with copies of source:
  // anchors and object formulas follow, then the objects of source are
  // copied into each copy (none for copy modes 2 and 3; forced copies
  // objects that neither move nor size too). The context's objects report,
  // when attached, lists the objects of source and their copies.
  virtual void InsertAndCopyRange(bool /*forced*/, const TXlsCellRange& /*source*/, TSheetInfo& /*sheetInfo*/,
                                  int32_t /*copyMode*/, int32_t /*colCopies*/, int32_t /*rowCopies*/,
                                  int32_t /*destCol*/, int32_t /*destRow*/, int32_t /*insertMode*/) {}
  // Anchors follow when the change is on this drawing's sheet; the
  // objects' formulas always.
  virtual void ArrangeInsertRange(const TXlsCellRange& /*range*/, int32_t /*rowCount*/, TSheetInfo& /*sheetInfo*/,
                                  int32_t /*colCount*/) {}
  // Objects inside range go, then the rest follows the deletion.
  virtual void DeleteRange(const TXlsCellRange& /*range*/, int32_t /*rowCount*/, TSheetInfo& /*sheetInfo*/,
                           int32_t /*colCount*/) {}
  // Objects inside range move with it; objects the block lands on go.
  virtual void MoveRange(const TXlsCellRange& /*range*/, int32_t /*newRow*/, TSheetInfo& /*sheetInfo*/,
                         int32_t /*newCol*/) {}
  // Objects inside range go.
  virtual void ClearRange(const TXlsCellRange& /*range*/) {}
  // The objects' formulas follow a range moved on any sheet.
  virtual void ArrangeMoveRange(const TXlsCellRange& /*range*/, int32_t /*newRow*/, TSheetInfo& /*sheetInfo*/,
                                int32_t /*newCol*/) {}
  virtual void ArrangeRenameTable(const plat::UString& /*oldName*/, const plat::UString& /*newName*/) {}
  // Sheets are about to be deleted (or inserted).
  virtual void PrepareSheetDelete() {}
  // The objects' formulas mark the names they use, or renumber them.
  virtual void UpdateDeletedRanges(TCoreDeletedRanges& /*deleted*/) {}
  // With indexes: the 0-based numbers of the objects that go with a copy of
  // range, from the last to the first. With report: every object inside
  // range (1-based number and shape id), in ascending order.
  virtual void CopyObjectsInRange(bool /*forced*/, const TXlsCellRange& /*range*/,
                                  std::vector<int32_t>* /*indexes*/, TExcelObjectList* /*report*/) {}
  // Copies the objects of range in source (a drawing of another sheet or
  // workbook) into this drawing, moved by the offsets.
  virtual void CopyObjectsFromOtherSheet(bool /*forced*/, int32_t /*rowOffset*/, TSheetInfo& /*sheetInfo*/,
                                         const TXlsCellRange& /*range*/, const TDrawing& /*source*/,
                                         int32_t /*colOffset*/) {}
  // Objects that keep their size or place store their position on sheet,
  // and are put back there once rows or columns changed size.
  virtual void SaveObjectCoords(const TSheet& /*sheet*/) {}
  virtual void RestoreObjectCoords(const TSheet& /*sheet*/) {}
  // Option buttons take their states from their linked cells (sheet 0-based).
  virtual void UpdateRadioButtons(IWorkbookApi* /*workbook*/, int32_t /*sheetIndex*/) {}
  // Adds a picture to the sheet's drawing at the properties' anchor
  // (0-based rows and columns); sheetIndex is 0-based. Returns the new
  // object's index. Core error 47 for bytes that are no picture; a drawing
  // kept as read cannot add (xls message 0).
  virtual int32_t AddImage(IWorkbookApi* workbook, const TSheet* sheet, int32_t sheetIndex,
                           const std::vector<uint8_t>& picture, int32_t imageType,
                           const TImageProperties& properties);
  // Header and footer picture drawings: replaces the picture of the name
  // section and position make, or adds one of that name (empty bytes: the
  // placeholder picture).
  virtual void SetHeaderFooterImage(int32_t section, int32_t position,
                                    const THeaderOrFooterImageProperties& properties,
                                    const std::vector<uint8_t>& picture, int32_t imageType);

  static std::unique_ptr<TDrawing> Create(TDrawingGroup* group, int32_t recordId, int32_t prefixSize);
  using TFactory = std::unique_ptr<TDrawing> (*)(TDrawingGroup* group, int32_t recordId, int32_t prefixSize);
  static void SetFactory(TFactory factory);

  // Objects the sheet adds and removes; without a drawing layer nothing
  // happens. AddAutoFilterButtons: one autofilter drop-down on row for each
  // span of columns (0-based, first and last column of the span).
  struct TColumnSpan {
    int32_t First = 0;
    int32_t Last = 0;
    friend bool operator==(const TColumnSpan&, const TColumnSpan&) = default;
  };
  virtual void AddAutoFilterButtons(int32_t /*row*/, const std::vector<TColumnSpan>& /*spans*/,
                                    const TSheet& /*sheet*/) {}
  // Deletes every autofilter drop-down of the drawing.
  virtual void RemoveAutoFilter() {}
  // A top-level drawing object of the workbook API's shape properties (see
  // TSheet::AddShape); the drawing's new object count. Without a drawing
  // layer: xls message 0.
  virtual int32_t AddShapeObject(IWorkbookApi* workbook, const TSheet& sheet, int32_t sheetIndex,
                                 const TShapeProperties* shape);
};

}  // namespace dzv
