/*
 * Builds and maintains a BIFF8 chart's record tree. A TChartBaseRecord copies, saves and sizes
 * itself together with its child list. TChartCache keeps non-owning lists of the tree's AI and
 * SERIES records and runs each range operation on every AI record in it. TChartRecordList adds
 * records to that cache in OnInsert and takes them out, subtree included, in Unregister. Copying a
 * record that has children must go through CloneWithCache, which gives the copy's child lists the
 * destination cache; the plain Clone raises for such records.
 */
#include "engine/charts/ChartRecordTree.h"

#include <algorithm>

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/charts/ChartCoreRecords.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/FontRecord.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

// ---- records ----

TChartBaseRecord::TChartBaseRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord)
    : TxBaseRecord(id, std::move(data), continueRecord) {}

TChartBaseRecord::TChartBaseRecord(int32_t id, plat::TBytes data) : TxBaseRecord(id, std::move(data)) {}

TChartBaseRecord::~TChartBaseRecord() = default;

std::unique_ptr<TBaseRecord> TChartBaseRecord::Clone(TSheetInfo* sheetInfo) const {
  // A child list cannot be built without a cache for its records to register in, so only childless
  // records take the plain copy path.
  if (Children) DzvRaiseXlsError(XlsMsg::InternalError);
  return TxBaseRecord::Clone(sheetInfo);
}

std::unique_ptr<TChartBaseRecord> TChartBaseRecord::CopyWithoutChildren() const {
  // The qualified call skips this class's Clone override and its Children check. If the cast below
  // fails, copy still owns the object and frees it when the error unwinds.
  std::unique_ptr<TBaseRecord> copy = TxBaseRecord::Clone(nullptr);
  auto* chart = dynamic_cast<TChartBaseRecord*>(copy.get());
  if (chart == nullptr) DzvRaiseXlsError(XlsMsg::InternalError);
  // Ownership moves from the base pointer to the typed pointer only after the cast has succeeded,
  // so the object is never freed twice.
  copy.release();
  return std::unique_ptr<TChartBaseRecord>(chart);
}

std::unique_ptr<TChartBaseRecord> TChartBaseRecord::CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const {
  std::unique_ptr<TChartBaseRecord> copy = CopyWithoutChildren();
  if (Children) {
    // CreateChildList is asked for through the source list, so the new list has the same list type
    // but is bound to cache, not to the source's cache.
    std::unique_ptr<TChartRecordList> children = Children->CreateChildList(cache);
    children->CopyFrom(Children.get(), sheetInfo);
    // The list is attached only after it has been filled, so the copy never holds a half-built
    // child list.
    copy->Children = std::move(children);
  }
  return copy;
}

void TChartBaseRecord::SetChildren(std::unique_ptr<TChartRecordList> children) { Children = std::move(children); }

void TChartBaseRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) {
  TxBaseRecord::SaveToStream(writer, saveData, row);
  // Children follow the record's own bytes in list order, with the same row, so the BEGIN … END
  // block comes out in the order it was read.
  if (Children) Children->SaveToStream(writer, saveData, row);
}

namespace {
int32_t AddChildSize(int32_t own, int64_t children) {
  // Child totals come in as 64 bits. For example, own 20 with children 3000000000 raises here,
  // before the narrowing cast. CheckedAdd then guards the sum itself.
  if (children > INT32_MAX) DzvRaiseXlsError(XlsMsg::InternalError);
  return CheckedAdd(own, static_cast<int32_t>(children));
}
}  // namespace

int32_t TChartBaseRecord::TotalSize() const {
  return Children ? AddChildSize(TxBaseRecord::TotalSize(), Children->TotalSize()) : TxBaseRecord::TotalSize();
}

int32_t TChartBaseRecord::TotalSizeNoHeaders() const {
  return Children ? AddChildSize(TxBaseRecord::TotalSizeNoHeaders(), Children->TotalSizeNoHeaders())
                  : TxBaseRecord::TotalSizeNoHeaders();
}

TUIColor TChartBaseRecord::RgbToColor(uint32_t rgb) {
  // The low byte is red. For example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
  return TUIColor::FromRgb(static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16));
}

int32_t TChartBaseRecord::RemapRunFonts(int32_t start, int32_t step, TWorkbookGlobals* sourceGlobals,
                                        plat::TBytes& dest, const plat::TBytes& source,
                                        TWorkbookGlobals* destGlobals) {
  // Two early exits return different values: with no source globals the caller gets start back,
  // while missing or equal destination globals or a non-positive step give the length, with dest
  // untouched.
  if (sourceGlobals == nullptr) return start;
  if (dest.size() != source.size()) DzvRaiseXlsError(XlsMsg::InternalError);
  const int32_t length = static_cast<int32_t>(source.size());
  if (destGlobals == nullptr || destGlobals == sourceGlobals || step <= 0) return length;
  // pos is 64-bit so start + 2 plus repeated steps cannot overflow. A word is read only while both
  // of its bytes lie inside the data.
  for (int64_t pos = static_cast<int64_t>(start) + 2; pos + 1 < length; pos += step) {
    const int32_t p = static_cast<int32_t>(pos);
    const int32_t index = BytesGetUInt16(source, p);
    const int32_t position = TFontRecordList::IndexToPosition(index);
    // Indices that map outside the source font list keep the value copied from source.
    if (position < 0 || position >= sourceGlobals->Fonts.Count()) continue;
    // The font is carried over by value. AddOrFindFont returns its index in the destination list,
    // and that index is written at the same offset in dest.
    const TDzvFont font = sourceGlobals->Fonts.GetItem(position)->GetDzvFont();
    BytesSetUInt16(dest, p, static_cast<uint16_t>(destGlobals->Fonts.AddOrFindFont(font)));
  }
  return length;
}

// ---- caches ----

void TChartCache::FixSeries() {
  // Walking backwards means Delete(k) only shifts entries that were already visited. parent
  // indices refer to the list as it stands when k is reached.
  for (int32_t k = Series.Count() - 1; k >= 0; --k) {
    TChartSeriesRecord* series = Series.GetItem(k);
    // The stored parent number is 1-based. For example, 3 points to item 2, and 0 gives -1, so the
    // series is skipped.
    const int32_t parent = series->GetParentSeries() - 1;
    // A parent out of range, or a series naming itself, leaves the series in Series.
    if (parent < 0 || parent >= Series.Count() || parent == k) continue;
    Series.GetItem(parent)->AddAuxiliarySeries(series);
    Series.Delete(k);
  }
}

void TChartCache::ClearBoundsToExternalSheets() {
  AIRecords.ForEach([](TChartAIRecord& r) { r.ClearBoundsToExternalSheets(); });
}

void TChartCache::ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo) {
  AIRecords.ForEach([&](TChartAIRecord& r) { r.ArrangeCopyRange(rowOffset, colOffset, sheetInfo); });
}

void TChartCache::ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                                     const TSheetInfo& sheetInfo) {
  AIRecords.ForEach([&](TChartAIRecord& r) { r.ArrangeInsertRange(range, rowCount, colCount, sheetInfo); });
}

void TChartCache::ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol,
                                   const TSheetInfo& sheetInfo) {
  AIRecords.ForEach([&](TChartAIRecord& r) { r.ArrangeMoveRange(range, newRow, newCol, sheetInfo); });
}

void TChartCache::ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
  AIRecords.ForEach([&](TChartAIRecord& r) { r.ArrangeRenameTable(oldName, newName); });
}

void TChartCache::ArrangeCopySheet(const TSheetInfo& sheetInfo) {
  AIRecords.ForEach([&](TChartAIRecord& r) { r.ArrangeCopySheet(sheetInfo); });
}

bool TChartCache::HasExternRefs() const {
  // Stops at the first AI record with external references; an empty cache gives false.
  for (int32_t i = 0; i < AIRecords.Count(); ++i)
    if (AIRecords.GetItem(i)->HasExternRefs()) return true;
  return false;
}

void TChartCache::MarkReferencedNames(TCoreDeletedRanges& deleted) {
  AIRecords.ForEach([&](TChartAIRecord& r) { r.MarkReferencedNames(deleted); });
}

// ---- lists ----

TChartRecordList::TChartRecordList() : ownedCache_(std::make_unique<TChartCache>()), cache_(ownedCache_.get()) {}

// The child list does not own cache, which must outlive it. The default constructor above depends
// on ownedCache_ being declared before cache_, so that cache_ is given a live pointer.
TChartRecordList::TChartRecordList(TChartCache* cache) : cache_(cache) {}

std::unique_ptr<TChartRecordList> TChartRecordList::CreateWithCache(TChartCache& cache) {
  // new is used because the constructor is private, and make_unique cannot reach it.
  return std::unique_ptr<TChartRecordList>(new TChartRecordList(&cache));
}

// Freeing runs no hooks: the whole tree goes with its cache.
TChartRecordList::~TChartRecordList() = default;

std::unique_ptr<TBaseRecord> TChartRecordList::CloneItem(const TBaseRecord* record, TSheetInfo* sheetInfo) const {
  if (record == nullptr) return nullptr;
  // Chart records are deep-copied into this list's cache, so their subtrees register where this
  // list's records do. Other records take their plain Clone.
  if (const auto* chart = dynamic_cast<const TChartBaseRecord*>(record)) return chart->CloneWithCache(*cache_, sheetInfo);
  return record->Clone(sheetInfo);
}

void TChartRecordList::OnInsert(TBaseRecord* record, int32_t /*index*/) {
  // Only the inserted record is registered here. Its children registered when they entered their
  // own lists, which share this cache.
  if (auto* ai = dynamic_cast<TChartAIRecord*>(record)) {
    cache_->AIRecords.Add(ai);
    // A null cache Names leaves the record's own Names as it was.
    if (cache_->Names) ai->Names = cache_->Names;
  }
  else if (auto* series = dynamic_cast<TChartSeriesRecord*>(record)) {
    cache_->Series.Add(series);
  }
}

// A deleted record is unregistered together with its whole subtree.
void TChartRecordList::OnDelete(TBaseRecord* record, int32_t /*index*/) { Unregister(record); }

void TChartRecordList::Unregister(TBaseRecord* record) {
  // An AI record leaves AIRecords, and the method ends there.
  if (auto* ai = dynamic_cast<TChartAIRecord*>(record)) return cache_->AIRecords.Remove(ai);
  if (auto* series = dynamic_cast<TChartSeriesRecord*>(record)) {
    cache_->Series.Remove(series);
    // A series that leaves is no one's trend line any more.
    for (int32_t i = 0; i < cache_->Series.Count(); ++i) cache_->Series.GetItem(i)->RemoveAuxiliarySeries(series);
  }
  // Each child is unregistered through its own list, which shares this cache, and that call
  // recurses into the child's subtree in turn.
  auto* chart = dynamic_cast<TChartBaseRecord*>(record);
  if (chart == nullptr || !chart->Children) return;
  TChartRecordList& children = *chart->Children;
  for (int32_t i = 0; i < children.Count(); ++i)
    if (TBaseRecord* child = children.GetItem(i)) children.Unregister(child);
}

}  // namespace dzv
