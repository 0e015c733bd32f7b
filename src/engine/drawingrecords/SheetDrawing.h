#pragma once
// The workbook's drawing groups and the sheets' drawings as record trees:
// loaded from their BIFF records (a sheet drawing with the OBJ and TXO
// records of its shapes), written back split into records as the format
// wants them, copied with their sheet; and the engine module that installs
// them in the record model.

#include <memory>

#include "engine/biff8/SheetDrawings.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherLoader.h"

namespace dzv {

class TEngineModule;

class TEscherDrawingGroup final : public TDrawingGroup {
 public:
  TEscherDrawingGroup(int32_t recordId, int32_t prefixSize);

  // The tree; mutable so that sizes can be counted by a save.
  mutable TEscherDrawingStream Stream;

  void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader,
                      TWorkbookGlobals* globals) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const override;
  int64_t TotalSize() const override;
  bool IsEmpty() const override { return Stream.Root() == nullptr; }

  // Makes sure the group has its container with the Dgg record, the blip
  // store, the workbook's default property table and the split menu
  // colours; what exists stays.
  void EnsureDwgGroup();
  // Every picture of the store gets its 1-based position as its index.
  void NumberBlips() const;
  TEscherBStoreRecord* GetBStore() const;
  // Frees the tree once no drawing is registered in the Dgg any more and no
  // drawing of this group holds a tree.
  void ClearIfEmpty();
  // Drawings of the group that hold a tree, which points into the group's.
  void DrawingAttached() { ++attached_; }
  void DrawingDetached() { --attached_; }

 private:
  int32_t attached_ = 0;
};

class TEscherDrawing final : public TDrawing {
 public:
  TEscherDrawing(TDrawingGroup* group, int32_t recordId, int32_t prefixSize);
  ~TEscherDrawing() override;

  void LoadFromStream(std::unique_ptr<TxBaseRecord> first, TBaseRecordLoader& loader, TWorkbookGlobals* globals,
                      bool chartSheet) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) const override;
  int64_t TotalSize() const override;
  bool IsEmpty() const override { return stream_->Root() == nullptr; }
  int32_t ObjectCount() const override;
  int32_t ImageCount() const override;
  void CopyFrom(const TDrawing& source, TSheetInfo* sheetInfo) override;
  void ArrangeCopySheet(const TSheetInfo& sheetInfo) override;

  TEscherDrawingStream& Stream() const { return *stream_; }
  // The group of the Escher drawing layer, or none.
  TEscherDrawingGroup* EscherGroup() const;
  // Frees the tree, unregistering the drawing from its group.
  void Clear();
  // The pictures, objects, controls and texts of the drawing as the
  // workbook sees them; with the sheet's notes, a deleted comment shape
  // takes its note along.
  TSheetDrawingObjects Objects(TNoteList* notes = nullptr) const {
    return TSheetDrawingObjects(stream_->DwgCache(), notes);
  }

  // ---- Objects following range changes (DrawingRangeOps.cpp) -------------
  // Object n is the object of the n-th anchor of the anchor cache.

  void InsertAndCopyRange(bool forced, const TXlsCellRange& source, TSheetInfo& sheetInfo, int32_t copyMode,
                          int32_t colCopies, int32_t rowCopies, int32_t destCol, int32_t destRow,
                          int32_t insertMode) override;
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo& sheetInfo,
                          int32_t colCount) override;
  void DeleteRange(const TXlsCellRange& range, int32_t rowCount, TSheetInfo& sheetInfo, int32_t colCount) override;
  void MoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo& sheetInfo, int32_t newCol) override;
  void ClearRange(const TXlsCellRange& range) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, TSheetInfo& sheetInfo, int32_t newCol) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void PrepareSheetDelete() override;
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted) override;
  // Core error 0 for an object whose shape container holds no shape atom.
  void CopyObjectsInRange(bool forced, const TXlsCellRange& range, std::vector<int32_t>* indexes,
                          TExcelObjectList* report) override;
  void CopyObjectsFromOtherSheet(bool forced, int32_t rowOffset, TSheetInfo& sheetInfo, const TXlsCellRange& range,
                                 const TDrawing& source, int32_t colOffset) override;
  void SaveObjectCoords(const TSheet& sheet) override;
  void RestoreObjectCoords(const TSheet& sheet) override;
  void UpdateRadioButtons(IWorkbookApi* workbook, int32_t sheetIndex) override;

 private:
  std::unique_ptr<TEscherDrawingStream> stream_;
  bool attached_ = false;
  void Attach();
};

// The drawing groups and drawings of the record model.
extern TEngineModule DrawingRecordsModule;

}  // namespace dzv
