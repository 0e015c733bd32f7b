// Chart space and chart record.

#include "engine/charts/XlsxChartSpace.h"

#include "engine/biff8/PageSetup.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/XlsxChartAxes.h"
#include "engine/charts/XlsxChartDataLabels.h"
#include "engine/charts/XlsxChartLegend.h"
#include "engine/charts/XlsxChartPlotArea.h"
#include "engine/charts/XlsxChartPoints.h"
#include "engine/charts/XlsxChartText.h"
#include "engine/core/DataStream.h"
#include "engine/drawingrecords/ChartShapeProps.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

// Copies the twelve colour indexes by value, while the extension list goes through
// TFutureStorage::CloneOrNil so the copy holds its own ExtLst record.
std::unique_ptr<TColorMapOvr> TColorMapOvr::Clone() const {
  auto copy = std::make_unique<TColorMapOvr>();
  copy->Bg1 = Bg1;
  copy->Tx1 = Tx1;
  copy->Bg2 = Bg2;
  copy->Tx2 = Tx2;
  copy->Accent1 = Accent1;
  copy->Accent2 = Accent2;
  copy->Accent3 = Accent3;
  copy->Accent4 = Accent4;
  copy->Accent5 = Accent5;
  copy->Accent6 = Accent6;
  copy->Hlink = Hlink;
  copy->FolHlink = FolHlink;
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// Same pattern as TColorMapOvr::Clone: plain fields by value, ExtLst through CloneOrNil.
std::unique_ptr<TPivotSource> TPivotSource::Clone() const {
  auto copy = std::make_unique<TPivotSource>();
  copy->Name = Name;
  copy->FmtId = FmtId;
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// The chart record.

TXlsxChartChartRecord::TXlsxChartChartRecord() = default;
TXlsxChartChartRecord::~TXlsxChartChartRecord() = default;

namespace {

// Clones through the record's own parameterless Clone and returns null for an absent record; it
// serves the members whose copies need no copy context.
template <typename T>
std::unique_ptr<T> CloneIfAny(const std::unique_ptr<T>& record) {
  return record ? record->Clone() : nullptr;
}

}  // namespace

std::unique_ptr<TXlsxChartChartRecord> TXlsxChartChartRecord::Clone(const TSheetInfo* sheetInfo) const {
  // A null sheetInfo becomes EmptySheetInfo(), so the steps below read the copy context without
  // testing for null.
  const TSheetInfo& info = sheetInfo ? *sheetInfo : EmptySheetInfo();
  const bool cloneFormulas = info.CopiesBetweenWorkbooks();
  // Tokens rebuilt for the destination take the function cache of the destination globals when
  // there are any, else the cache the context names directly.
  TFunctionCache* functionCache = info.DestGlobals ? &info.DestGlobals->FunctionCache : info.DestFunctionCache;
  auto copy = std::make_unique<TXlsxChartChartRecord>();
  // Title, PivotFmts and PlotArea are cloned with the formula flag and cache, while View3D, the
  // three walls and Legend below take no copy context.
  copy->Title = CloneOrNull(Title, cloneFormulas, functionCache);
  copy->AutoTitleDeleted = AutoTitleDeleted;
  copy->PivotFmts = CloneOrNull(PivotFmts, cloneFormulas, functionCache);
  copy->View3D = CloneIfAny(View3D);
  copy->Floor = CloneIfAny(Floor);
  copy->SideWall = CloneIfAny(SideWall);
  copy->BackWall = CloneIfAny(BackWall);
  copy->PlotArea = CloneOrNull(PlotArea, cloneFormulas, functionCache);
  copy->Legend = CloneIfAny(Legend);
  copy->PlotVisOnly = PlotVisOnly;
  copy->DispBlanksAs = DispBlanksAs;
  copy->ShowDLblsOverMax = ShowDLblsOverMax;
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// Visits the title text only when the title has one, and returns before the groups when there is
// no plot area. Null entries in both ChartGroups and Axes are skipped, and the axes are visited
// after all groups.
void TXlsxChartChartRecord::RunFormulaOperation(TChartFormulaOperation& op) {
  if (Title && Title->Tx) Title->Tx->RunFormulaOperation(op);
  if (!PlotArea) return;
  for (int32_t i = 0; i < PlotArea->ChartGroups.Count(); ++i)
    if (TXlsxChartDefinition* group = PlotArea->ChartGroups.GetItem(i)) group->RunFormulaOperation(op);
  for (int32_t i = 0; i < PlotArea->Axes.Count(); ++i) {
    TXlsxChartAxis* axis = PlotArea->Axes.GetItem(i);
    if (axis == nullptr) continue;
    if (axis->Title && axis->Title->Tx) axis->Title->Tx->RunFormulaOperation(op);
    // GetExtraTx gives any further text the axis holds besides its title; a null result is
    // skipped.
    if (TXlsxChartTx* extra = axis->GetExtraTx()) extra->RunFormulaOperation(op);
  }
}

// The chart space.

TXlsxChartExternalData::TXlsxChartExternalData() = default;
TXlsxChartExternalData::~TXlsxChartExternalData() = default;

std::unique_ptr<TXlsxChartExternalData> TXlsxChartExternalData::Clone() const {
  auto copy = std::make_unique<TXlsxChartExternalData>();
  // Without a Part the copy's Part stays null.
  if (Part) copy->Part = Part->Clone();
  copy->AutoUpdate = AutoUpdate;
  return copy;
}

// Kind is set here so that every chart space, including each copy made by Clone, carries the chart
// space extension kind.
TXlsxChartSpace::TXlsxChartSpace() { Kind = kXlsxChartSpaceExtensionKind; }
TXlsxChartSpace::~TXlsxChartSpace() = default;

std::unique_ptr<TXlsxChartSpace> TXlsxChartSpace::Clone(const TSheetInfo* sheetInfo,
                                                        const TObjectProperties* objectProperties) const {
  auto copy = std::make_unique<TXlsxChartSpace>();
  copy->Date1904 = Date1904;
  copy->Lang = Lang;
  copy->RoundedCorners = RoundedCorners;
  copy->Style = Style;
  copy->ClrMapOvr = CloneIfAny(ClrMapOvr);
  copy->PivotSource = CloneIfAny(PivotSource);
  copy->Protection = CloneIfAny(Protection);
  // Only the chart record and PrintSettings below receive sheetInfo; UserShapes receives
  // objectProperties instead.
  if (Chart) copy->Chart = Chart->Clone(sheetInfo);
  copy->SpPr = CloneSpPr(SpPr);
  copy->TxPr = TxPr.Clone();
  // A fresh TPageSetup is filled by CopyFrom, which takes the context as a non-const pointer.
  if (PrintSettings) {
    copy->PrintSettings = std::make_unique<TPageSetup>();
    copy->PrintSettings->CopyFrom(*PrintSettings, const_cast<TSheetInfo*>(sheetInfo));
  }
  if (UserShapes) copy->UserShapes = UserShapes->Clone(objectProperties);
  if (ExternalData) copy->ExternalData = ExternalData->Clone();
  copy->ExtLst = TFutureStorage::CloneOrNil(ExtLst.get());
  return copy;
}

// With both contexts null, the copy stays in the same workbook and the user shapes get no
// destination object.
std::unique_ptr<TXlsxObjectExtension> TXlsxChartSpace::Clone() const { return Clone(nullptr, nullptr); }

void TXlsxChartSpace::RunFormulaOperation(TChartFormulaOperation& op) {
  if (Chart) Chart->RunFormulaOperation(op);
}

void WriteUnitsRecord(IDataStream& writer, uint16_t value) {
  // The length 2 in the header matches the single 16-bit value written after it.
  writer.WriteRecordHeader(0x1001, 2);
  writer.WriteUInt16(value);
}

}  // namespace dzv
