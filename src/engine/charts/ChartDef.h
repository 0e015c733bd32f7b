#pragma once
// The chart definition every sheet carries: the BIFF8 chart record tree of
// a chart sheet or of the chart inside an embedded chart object (CHART
// through the END that closes it), or the chart space of a chart read from
// an xlsx package, with the frame properties of the drawing frame it came
// from. The sheet model loads, saves, measures and copies it and forwards
// its row, column, sheet and name operations to it.

#include <cstdint>
#include <memory>

#include "engine/biff8/PassThroughParts.h"
#include "engine/charts/ChartCoreRecords.h"
#include "engine/core/EngineModule.h"
#include "engine/core/ClientAnchor.h"
#include "engine/drawing/DrawingHyperlink.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TObjectProperties;
class TShapeProperties;
class TXlsxChartSpace;

// What the xlsx drawing writer needs to write a chart's frame again.
class TSheetChartProps {
 public:
  bool LocksWithSheet = true;
  bool PrintsWithSheet = true;
  plat::UString Macro;
  bool Published = false;
  // Bit 0: the aspect ratio is locked.
  uint8_t FrameLocks = 0;
  // The cNvPr extension list, written as read.
  plat::UString FrameExtensions;
  TDrawingHyperlink HoverHyperlink;
  TDrawingHyperlink ClickHyperlink;
  plat::UString Title;
  bool Hidden = false;
  plat::UString AltText;
  plat::UString Name;
  int64_t ShapeId = 0;
  TClientAnchor Anchor;
  // The source of theme fonts for rich text; shared.
  std::shared_ptr<TShapeProperties> ShapeProperties;

  // Filled from an object's properties; a frame without a name is named
  // "Chart " and its shape id.
  static std::unique_ptr<TSheetChartProps> FromObjectProperties(const TObjectProperties& properties);
  std::unique_ptr<TSheetChartProps> Clone() const { return std::make_unique<TSheetChartProps>(*this); }
};

class TChartDef final : public TCoreChartDef {
 public:
  explicit TChartDef(TWorkbookGlobals* globals);
  ~TChartDef() override;

  // Takes the chart space; with properties the frame properties too.
  static std::unique_ptr<TChartDef> CreateForXlsx(TWorkbookGlobals* globals, const TObjectProperties* properties,
                                                  std::unique_ptr<TXlsxChartSpace> chartSpace);
  // The factory the engine installs.
  static std::unique_ptr<TCoreChartDef> Create(TWorkbookGlobals* globals);

  TWorkbookGlobals* Globals;
  // The first CHART record of Records (never one of a child list), or null.
  TChartChartRecord* ChartRecord = nullptr;
  std::unique_ptr<TXlsxChartSpace> XlsxChartSpace;
  TChartRecordList Records;
  std::unique_ptr<TSheetChartProps> SheetChartProps;

  TChartCache& GetChartCache() const { return Records.GetCache(); }
  TXlsxChartSpace* GetXlsxChartSpace() const { return XlsxChartSpace.get(); }
  bool HasXlsxChartSpace() const override { return XlsxChartSpace != nullptr; }

  // BEGIN after a record that is no chart record, or nested deeper than
  // kMaxNesting, is message 68; END without BEGIN message 4.
  void LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TxBaseRecord> chart) override;
  void SaveToStream(IDataStream& writer, TSaveData* saveData) override;
  int64_t TotalSize() const override { return Records.TotalSize(); }
  bool IsEmpty() const override { return Records.Count() == 0; }
  std::unique_ptr<TCoreChartDef> Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* destGlobals) const override;
  void FindChartRecord();

  // A new series after the chart's last one (after its BEGIN when it has
  // none); nothing without a chart record.
  void AddSeries(std::unique_ptr<TChartSeriesRecord> series);
  // The series at position (0-based, as the cache numbers them) goes with
  // its trend lines and error bars and the texts linked to it; the series
  // indexes above it (data formats, text links, SERPARENT) drop by one.
  void DeleteSeries(int32_t position);

  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                          const TSheetInfo& sheetInfo) override;
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                        const TSheetInfo& sheetInfo) override;
  void ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) override;
  void ArrangeCopySheet(const TSheetInfo& sheetInfo) override;
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) override;
  void ClearBoundsToExternalSheets() override;
  bool HasExternRefs() const override;
  void MarkReferencedNames(TCoreDeletedRanges& deleted) override;
};

// Installs the chart definition factory and the core chart records.
void InstallChartRecords();
void UninstallChartRecords();
extern TEngineModule ChartRecordsModule;

}  // namespace dzv
