/*
 * Holds one chart either as a tree of BIFF8 chart records or as an xlsx chart space with the
 * properties of its drawing frame. LoadFromStream builds the tree from the loader: each BEGIN
 * opens a child list under the record read just before it, and each END closes that list.
 * SaveToStream writes Records back in the same order. ChartRecord points at the top-level CHART
 * record that AddSeries and DeleteSeries edit, and FindChartRecord looks it up again after a copy.
 * Range, sheet and table operations go to the record cache and, when one is present, to the chart
 * space.
 */
#include "engine/charts/ChartDef.h"

#include <algorithm>
#include <vector>

#include "engine/biff8/BofEofRecords.h"
#include "engine/biff8/RecordLoader.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/ChartRecords.h"
#include "engine/charts/XlsxChartReader.h"
#include "engine/charts/XlsxChartSpace.h"
#include "engine/core/FontRecord.h"
#include "engine/core/NumberText.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/XlsxChartDefFactory.h"
#include "engine/formulas/TokenAdjustContext.h"

namespace dzv {

namespace {

// These are byte offsets into record data, and each is read as a 16-bit value. A record must
// therefore hold at least offset + 2 bytes before any of them is read or written.
constexpr int32_t kSeriesIndexPos = 2;   // DATAFORMAT: the series' index
constexpr int32_t kLinkObjectPos = 0;    // OBJECTLINK: what the text belongs to
constexpr int32_t kLinkSeriesPos = 2;    // OBJECTLINK: the series
constexpr int32_t kLinkToSeries = 4;     // a series or one of its points
// A DATAFORMAT whose series index holds this value is left unchanged when a series is deleted.
constexpr uint16_t kNoSeries = 0xFFFF;

// This returns null when the item is not a raw record, so every caller checks the result before
// reading Id.
TxBaseRecord* AsRecord(TBaseRecord* record) { return dynamic_cast<TxBaseRecord*>(record); }

bool IsChartBegin(TBaseRecord* record) {
  const TxBaseRecord* r = AsRecord(record);
  return r != nullptr && r->Id == kChartBeginId;
}

// The series record index an OBJECTLINK child of a TEXT record names, or -1.
int32_t LinkedSeries(const TChartBaseRecord& text) {
  if (!text.Children) return -1;
  // The first OBJECTLINK child that links to a series decides the result. A link too short to hold
  // the series index is passed over.
  for (int32_t i = 0; i < text.Children->Count(); ++i) {
    const TxBaseRecord* child = AsRecord(text.Children->GetItem(i));
    if (child && child->Id == kChartObjectLinkId && child->DataSize() >= kLinkSeriesPos + 2 &&
        child->GetUInt16(kLinkObjectPos) == kLinkToSeries)
      return child->GetUInt16(kLinkSeriesPos);
  }
  return -1;
}

// How many of the sorted deleted indexes lie below index.
uint16_t Lowered(uint16_t index, const std::vector<int32_t>& deleted) {
  // Only the count matters, so the order of deleted does not. Example: index 5 with deleted {1, 3}
  // has two below it and becomes 3. Index 3 has only 1 below it and becomes 2.
  int32_t below = 0;
  for (int32_t d : deleted) below += d < index ? 1 : 0;
  return static_cast<uint16_t>(index - below);
}

// Every DATAFORMAT and OBJECTLINK series index and every SERPARENT below
// list takes the deletion into account. An explicit stack: the tree's
// depth comes from the file.
void LowerSeriesIndexes(TChartRecordList& list, const std::vector<int32_t>& deleted) {
  // Each popped list is scanned once, and the child list of every chart record in it is pushed.
  // The edits touch each record on its own, so the order in which lists are visited does not
  // matter.
  std::vector<TChartRecordList*> pending{&list};
  while (!pending.empty()) {
    TChartRecordList* current = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < current->Count(); ++i) {
      TxBaseRecord* r = AsRecord(current->GetItem(i));
      if (r == nullptr) continue;
      if (r->Id == kChartDataFormatId && r->DataSize() >= kSeriesIndexPos + 2) {
        const uint16_t index = r->GetUInt16(kSeriesIndexPos);
        if (index != kNoSeries) r->SetUInt16(kSeriesIndexPos, Lowered(index, deleted));
      } else if (r->Id == kChartObjectLinkId && r->DataSize() >= kLinkSeriesPos + 2 &&
                 r->GetUInt16(kLinkObjectPos) == kLinkToSeries) {
        r->SetUInt16(kLinkSeriesPos, Lowered(r->GetUInt16(kLinkSeriesPos), deleted));
      } else if (r->Id == kChartSerParentId && r->DataSize() >= 2) {
        // 1-based.
        const uint16_t parent = r->GetUInt16(0);
        // The parent is lowered as a 0-based index and then shifted back. Example: parent 3 with
        // deleted {1} becomes Lowered(2) + 1 = 2. A parent of 0 is kept as it is.
        if (parent > 0) r->SetUInt16(0, static_cast<uint16_t>(Lowered(static_cast<uint16_t>(parent - 1), deleted) + 1));
      }
      // Children are searched whether or not the record matched one of the cases above.
      auto* chart = dynamic_cast<TChartBaseRecord*>(r);
      if (chart && chart->Children) pending.push_back(chart->Children.get());
    }
  }
}

}  // namespace

// ---- frame properties ----

std::unique_ptr<TSheetChartProps> TSheetChartProps::FromObjectProperties(const TObjectProperties& properties) {
  auto props = std::make_unique<TSheetChartProps>();
  props->LocksWithSheet = properties.Lock;
  props->PrintsWithSheet = properties.Print;
  props->Macro = properties.Macro;
  props->Published = properties.Published;
  props->FrameExtensions = properties.NonVisualExtensionXml;
  props->HoverHyperlink = properties.HyperlinkHover;
  props->ClickHyperlink = properties.HyperlinkClick;
  props->Title = properties.Title;
  props->Hidden = properties.Hidden;
  props->AltText = properties.AltText;
  props->ShapeId = properties.ShapeId;
  props->Name = properties.ShapeName.empty() ? u"Chart " + Int64ToString(props->ShapeId) : properties.ShapeName;
  props->Anchor = properties.Anchor;
  // Bit 0: the aspect ratio is locked.
  props->FrameLocks = properties.LockAspectRatio ? 1 : 0;
  // Shape properties are shared rather than copied, and they are taken only when the object
  // carries shape options.
  if (properties.ShapeOptions) props->ShapeProperties = properties.ShapeProperties;
  return props;
}

// ---- the definition ----

TChartDef::TChartDef(TWorkbookGlobals* globals) : Globals(globals) {
  // The record cache resolves names through the workbook's name list. Without globals it is given
  // no name list.
  if (globals) Records.GetCache().Names = &globals->Names;
}

TChartDef::~TChartDef() = default;

std::unique_ptr<TCoreChartDef> TChartDef::Create(TWorkbookGlobals* globals) {
  return std::make_unique<TChartDef>(globals);
}

std::unique_ptr<TChartDef> TChartDef::CreateForXlsx(TWorkbookGlobals* globals, const TObjectProperties* properties,
                                                    std::unique_ptr<TXlsxChartSpace> chartSpace) {
  auto def = std::make_unique<TChartDef>(globals);
  def->XlsxChartSpace = std::move(chartSpace);
  // Without properties, SheetChartProps stays null.
  if (properties) def->SheetChartProps = TSheetChartProps::FromObjectProperties(*properties);
  return def;
}

void TChartDef::LoadFromStream(TBaseRecordLoader& loader, std::unique_ptr<TxBaseRecord> chart) {
  // The record that opens the substream becomes a top-level record. ChartRecord keeps only the
  // first CHART ever loaded into this definition.
  std::unique_ptr<TxBaseRecord> root = TChartRecordFactory::Create(std::move(chart));
  auto* chartRecord = dynamic_cast<TChartChartRecord*>(root.get());
  Records.Add(std::move(root));
  if (ChartRecord == nullptr) ChartRecord = chartRecord;

  TChartCache& cache = Records.GetCache();
  std::vector<TChartRecordList*> stack;
  TChartRecordList* current = &Records;
  int32_t depth = 0;
  bool opened = false;
  // Records are read until the END that brings depth back to zero. The first record read must be a
  // BEGIN, and an EOF or BOF inside the tree raises before the record is consumed.
  for (;;) {
    const int32_t id = loader.RecordId();
    // The chart's END must come before its substream ends.
    if (id == TEOFRecord::kId || id == TBOFRecord::kId || (!opened && id != kChartBeginId))
      DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
    std::unique_ptr<TxBaseRecord> record = TChartRecordFactory::Create(loader.ReadRawRecord());
    if (id == kChartBeginId) {
      // A BEGIN attaches a new list to the last record at this level. That record must be a chart
      // record without children, and nesting may not reach kMaxNesting.
      TBaseRecord* last = current->Count() > 0 ? current->GetItem(current->Count() - 1) : nullptr;
      auto* parent = dynamic_cast<TChartBaseRecord*>(last);
      if (parent == nullptr || parent->Children || depth >= kMaxNesting) DzvRaiseXlsError(XlsMsg::ErrChartInvalid);
      std::unique_ptr<TChartRecordList> children = TChartRecordList::CreateWithCache(cache);
      TChartRecordList* child = children.get();
      parent->SetChildren(std::move(children));
      // The BEGIN is the first item of the new list and its END the last, so saving writes both
      // back in place.
      child->Add(std::move(record));
      stack.push_back(current);
      current = child;
      ++depth;
      opened = true;
    } else if (id == kChartEndId) {
      --depth;
      // The END is stored as the last item of the list it closes, and then the enclosing list
      // becomes current again.
      current->Add(std::move(record));
      if (depth < 0) DzvRaiseXlsError(XlsMsg::ErrExcelInvalid);
      current = stack.back();
      stack.pop_back();
      // A depth of zero means this END closes the first BEGIN, so the loop stops without reading
      // further records.
      if (depth == 0) break;
    } else {
      if (auto* fbi = dynamic_cast<TChartFBIRecord*>(record.get())) {
        // Font indexes above 4 sit one lower in Globals->Fonts, so index 5 becomes position 4.
        // Position 0 and positions past the end of the list are left alone.
        int32_t position = fbi->GetFontIndex();
        if (position > 4) --position;
        if (Globals && position > 0 && position < Globals->Fonts.Count()) {
          // The referenced font is marked not shared, and the font lookup is invalidated after the
          // flag changes.
          Globals->Fonts.GetItem(position)->Shared = false;
          Globals->Fonts.InvalidateLookup();
        }
        fbi->Globals = Globals;
      }
      // The literal text of a series link belongs to the link: a list of
      // its own without BEGIN and END, written right after it as read.
      TBaseRecord* last = current->Count() > 0 ? current->GetItem(current->Count() - 1) : nullptr;
      auto* link = dynamic_cast<TChartAIRecord*>(last);
      // A SERIESTEXT goes into the list of the AI record just before it, unless that list already
      // starts with a BEGIN, which makes it an ordinary child list.
      if (id == kChartSeriesTextId && link != nullptr && (!link->Children || link->Children->Count() == 0 ||
                                                         !IsChartBegin(link->Children->GetItem(0)))) {
        if (!link->Children) link->SetChildren(TChartRecordList::CreateWithCache(cache));
        link->Children->Add(std::move(record));
        // This skips the Add below, so the record is not also placed at the current level.
        continue;
      }
      current->Add(std::move(record));
    }
  }
  // FixSeries runs only once the whole tree is in place, the same step Clone takes after copying.
  cache.FixSeries();
}

void TChartDef::SaveToStream(IDataStream& writer, TSaveData* saveData) { Records.SaveToStream(writer, saveData, 0); }

void TChartDef::FindChartRecord() {
  // Only top-level records are searched, and the first CHART found stops the loop. When there is
  // none, ChartRecord stays null.
  ChartRecord = nullptr;
  for (int32_t i = 0; i < Records.Count() && ChartRecord == nullptr; ++i)
    ChartRecord = dynamic_cast<TChartChartRecord*>(Records.GetItem(i));
}

std::unique_ptr<TCoreChartDef> TChartDef::Clone(TSheetInfo* sheetInfo, TWorkbookGlobals* destGlobals) const {
  // The destination globals come from destGlobals first, then from sheetInfo's DestGlobals, then
  // from this chart's own globals.
  TWorkbookGlobals* globals = destGlobals ? destGlobals : (sheetInfo && sheetInfo->DestGlobals ? sheetInfo->DestGlobals : Globals);
  auto copy = std::make_unique<TChartDef>(globals);
  if (globals != Globals) {
    // Font, font basis and number format records take their fonts and
    // formats to the globals the copy goes to.
    TSheetInfo context = sheetInfo ? *sheetInfo : TSheetInfo{};
    // The caller's context is copied, so its own fields stay untouched. A missing source becomes
    // this chart's globals.
    if (context.SourceGlobals == nullptr) context.SourceGlobals = Globals;
    context.DestGlobals = globals;
    copy->Records.CopyFrom(&Records, &context);
  } else {
    copy->Records.CopyFrom(&Records, sheetInfo);
  }
  // The copied tree holds new records, so ChartRecord is looked up in the copy rather than carried
  // over.
  copy->FindChartRecord();
  copy->GetChartCache().FixSeries();
  // The chart space is cloned with the caller's sheetInfo as given and no destination globals.
  if (XlsxChartSpace) copy->XlsxChartSpace = XlsxChartSpace->Clone(sheetInfo, nullptr);
  if (SheetChartProps) copy->SheetChartProps = SheetChartProps->Clone();
  return copy;
}

void TChartDef::AddSeries(std::unique_ptr<TChartSeriesRecord> series) {
  // Nothing happens without a chart record or a series. A chart record that has no child list
  // raises.
  if (ChartRecord == nullptr || !series) return;
  if (!ChartRecord->Children) DzvRaiseXlsError(XlsMsg::ErrChartInvalid);
  TChartRecordList& children = *ChartRecord->Children;
  // Starting at 1 places the series right after the BEGIN at index 0 when the chart has no series
  // yet. Otherwise the backward scan finds the last SERIES and inserts after it.
  int32_t position = 1;
  for (int32_t i = children.Count() - 1; i >= 0; --i) {
    if (dynamic_cast<TChartSeriesRecord*>(children.GetItem(i))) {
      position = i + 1;
      break;
    }
  }
  // The clamp covers an empty list, where position 1 becomes 0.
  children.Insert(std::min(position, children.Count()), std::move(series));
}

void TChartDef::DeleteSeries(int32_t position) {
  if (ChartRecord == nullptr || !ChartRecord->Children) return;
  TChartCache& cache = GetChartCache();
  TChartSeriesRecord* target = cache.Series.GetItem(position);
  TChartRecordList& children = *ChartRecord->Children;
  // The series record indexes of the file count every SERIES child of the
  // chart, trend lines and error bars included.
  std::vector<TChartSeriesRecord*> inFileOrder;
  for (int32_t i = 0; i < children.Count(); ++i)
    if (auto* s = dynamic_cast<TChartSeriesRecord*>(children.GetItem(i))) inFileOrder.push_back(s);
  // The target is removed together with its auxiliary series, that is, its trend lines and error
  // bars.
  std::vector<TChartSeriesRecord*> going{target};
  going.insert(going.end(), target->AuxiliarySeries().begin(), target->AuxiliarySeries().end());
  // These file-order indexes come out in ascending order. Example: children SERIES A, B, C, D,
  // where B is the target and D its trend line, give deleted {1, 3}. C's index 2 then becomes 1.
  std::vector<int32_t> deleted;
  for (int32_t i = 0; i < static_cast<int32_t>(inFileOrder.size()); ++i)
    if (std::find(going.begin(), going.end(), inFileOrder[static_cast<size_t>(i)]) != going.end())
      deleted.push_back(i);
  // The walk goes backward so that each Delete leaves the indexes still to visit unchanged. TEXT
  // records whose OBJECTLINK names a deleted file index are removed as well.
  for (int32_t i = children.Count() - 1; i >= 0; --i) {
    TBaseRecord* r = children.GetItem(i);
    if (std::find(going.begin(), going.end(), r) != going.end()) {
      children.Delete(i);
      continue;
    }
    auto* text = dynamic_cast<TChartBaseRecord*>(r);
    if (text && text->Id == kChartTextId) {
      const int32_t linked = LinkedSeries(*text);
      if (linked >= 0 && std::find(deleted.begin(), deleted.end(), linked) != deleted.end()) children.Delete(i);
    }
  }
  // This runs after the deletions, over what remains of the chart's list and every list below it.
  LowerSeriesIndexes(children, deleted);
}

void TChartDef::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                   const TSheetInfo& sheetInfo) {
  // Each of these operations goes to the record cache and, for a chart read from xlsx, to the
  // chart space as well.
  GetChartCache().ArrangeInsertRange(range, rowCount, colCount, sheetInfo);
  if (XlsxChartSpace) XlsxChartSpace->ArrangeInsertRange(range, rowCount, colCount, sheetInfo);
}

void TChartDef::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                 const TSheetInfo& sheetInfo) {
  GetChartCache().ArrangeMoveRange(range, newRow, newCol, sheetInfo);
  if (XlsxChartSpace) XlsxChartSpace->ArrangeMoveRange(range, newRow, newCol, sheetInfo);
}

void TChartDef::ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) {
  GetChartCache().ArrangeCopyRange(rowOffset, colOffset, sheetInfo);
  if (XlsxChartSpace) XlsxChartSpace->ArrangeCopyRange(rowOffset, colOffset, sheetInfo);
}

void TChartDef::ArrangeCopySheet(const TSheetInfo& sheetInfo) {
  GetChartCache().ArrangeCopySheet(sheetInfo);
  if (XlsxChartSpace) XlsxChartSpace->ArrangeCopySheet(sheetInfo);
}

void TChartDef::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  GetChartCache().ArrangeRenameTable(oldName, newName);
  if (XlsxChartSpace) XlsxChartSpace->ArrangeRenameTable(oldName, newName);
}

void TChartDef::ClearBoundsToExternalSheets() {
  GetChartCache().ClearBoundsToExternalSheets();
  if (XlsxChartSpace) XlsxChartSpace->ClearBoundsToExternalSheets();
}

bool TChartDef::HasExternRefs() const {
  // When a chart space exists, only its references count and the record cache is not asked.
  if (XlsxChartSpace) return XlsxChartSpace->HasExternRefs();
  return GetChartCache().HasExternRefs();
}

// Only the record cache marks names here; the chart space takes no part.
void TChartDef::MarkReferencedNames(TCoreDeletedRanges& deleted) { GetChartCache().MarkReferencedNames(deleted); }

namespace {
std::unique_ptr<TCoreChartDef> CreateXlsxDef(TWorkbookGlobals* globals, const TObjectProperties* properties,
                                             std::unique_ptr<TXlsxObjectExtension>& chartSpace) {
  // Ownership moves out of chartSpace only when it holds a chart space. Otherwise chartSpace is
  // left as passed and null is returned.
  auto* space = dynamic_cast<TXlsxChartSpace*>(chartSpace.get());
  if (space == nullptr) return nullptr;
  // The pointer is released before the new unique_ptr takes it, so the object keeps a single
  // owner.
  chartSpace.release();
  return TChartDef::CreateForXlsx(globals, properties, std::unique_ptr<TXlsxChartSpace>(space));
}
}  // namespace

void InstallChartRecords() {
  TChartRecordFactory::RegisterCoreRecords();
  RegisterChartRecords();
  TCoreChartDef::SetFactory(&TChartDef::Create);
  SetXlsxChartDefFactory(&CreateXlsxDef);
  InstallXlsxChartPartReader();
}

void UninstallChartRecords() {
  // This undoes InstallChartRecords in reverse order.
  UninstallXlsxChartPartReader();
  SetXlsxChartDefFactory(nullptr);
  TCoreChartDef::SetFactory(nullptr);
  TChartRecordFactory::Reset();
}

// Binds the install and uninstall functions into one engine module under this name.
TEngineModule ChartRecordsModule{"chart records", &InstallChartRecords, &UninstallChartRecords};

}  // namespace dzv
