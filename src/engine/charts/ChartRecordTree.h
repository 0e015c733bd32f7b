#pragma once
// The records of a BIFF8 chart as a tree: a chart record whose sub-records
// follow it between BEGIN and END owns them as its child list, which keeps
// the BEGIN first and the END last, so the tree writes back the records as
// read. Every list of one chart shares one cache of the two record kinds the
// chart looks up by position: the series link records (AI) and the series
// records (SERIES). The range operations reach every series formula through
// that cache.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/BaseRecordList.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/UIColor.h"
#include "platform/rtl/UString.h"

namespace dzv {

class IFormulaNameList;
class TChartAIRecord;
class TChartCache;
class TChartRecordList;
class TChartSeriesRecord;
class TCoreDeletedRanges;
class TWorkbookGlobals;
struct TSheetInfo;
struct TXlsCellRange;

inline constexpr int32_t kChartBeginId = 0x1033;
inline constexpr int32_t kChartEndId = 0x1034;

class TChartBaseRecord : public TxBaseRecord {
 public:
  TChartBaseRecord(int32_t id, plat::TBytes data, std::unique_ptr<TContinueRecord>& continueRecord);
  TChartBaseRecord(int32_t id, plat::TBytes data);
  ~TChartBaseRecord() override;

  // The sub-records, BEGIN first and END last; null for a record without.
  std::unique_ptr<TChartRecordList> Children;

  // A record with sub-records needs a cache to be copied: internal error 0.
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* sheetInfo) const override;
  // The record itself, then each child with its subtree.
  void SaveToStream(IDataStream& writer, TSaveData* saveData, int32_t row) override;
  int32_t TotalSize() const override;
  int32_t TotalSizeNoHeaders() const override;
  // A deep copy whose child lists share cache; the copy's records register
  // there as they are added.
  virtual std::unique_ptr<TChartBaseRecord> CloneWithCache(TChartCache& cache, TSheetInfo* sheetInfo) const;
  void SetChildren(std::unique_ptr<TChartRecordList> children);

  // 0x00BBGGRR (red in the low byte) as a colour.
  static TUIColor RgbToColor(uint32_t rgb);
  // Formatting runs copied between workbooks: the font index at start + 2,
  // start + 2 + step, ... of dest (a copy of source) becomes the index of the
  // same font in destGlobals' list. Without source globals nothing changes
  // and start comes back; arrays of different lengths are an internal
  // error. Returns the length.
  static int32_t RemapRunFonts(int32_t start, int32_t step, TWorkbookGlobals* sourceGlobals, plat::TBytes& dest,
                               const plat::TBytes& source, TWorkbookGlobals* destGlobals);

 protected:
  // The plain copy of the record's own bytes, without children.
  std::unique_ptr<TChartBaseRecord> CopyWithoutChildren() const;
};

// The chart records without a class of their own.
class TxChartBaseRecord : public TChartBaseRecord {
 public:
  using TChartBaseRecord::TChartBaseRecord;
  std::unique_ptr<TBaseRecord> ShallowClone() const override { return std::make_unique<TxChartBaseRecord>(Id, Data); }
};

// A non-owning list of the cache: records of one kind in the order they
// came in.
template <typename T>
class TChartRecordCache {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // The engine's index error outside the list.
  T* GetItem(int32_t index) const {
    if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
  }
  void Add(T* record) { items_.push_back(record); }
  // Nothing when the record is not listed.
  void Remove(const T* record) {
    const auto it = std::find(items_.begin(), items_.end(), record);
    if (it != items_.end()) items_.erase(it);
  }
  void Delete(int32_t index) {
    GetItem(index);
    items_.erase(items_.begin() + index);
  }
  template <typename F>
  void ForEach(F&& visit) const {
    for (T* record : items_) visit(*record);
  }

 protected:
  std::vector<T*> items_;
};

class TChartAIRecordCache : public TChartRecordCache<TChartAIRecord> {
 public:
  TChartAIRecordCache() { items_.reserve(4); }
};

class TChartSeriesRecordCache : public TChartRecordCache<TChartSeriesRecord> {};

class TChartCache {
 public:
  TChartAIRecordCache AIRecords;
  TChartSeriesRecordCache Series;
  // The defined names of the chart's workbook, handed to the series link
  // records that enter the tree; may be null.
  IFormulaNameList* Names = nullptr;

  // Trend lines and error bars (series whose SERPARENT names another
  // series) move to their series' auxiliary list and leave Series.
  void FixSeries();

  // Each series link record's own operation, in order.
  void ClearBoundsToExternalSheets();
  void ArrangeCopyRange(int32_t rowOffset, int32_t colOffset, const TSheetInfo& sheetInfo);
  void ArrangeInsertRange(const TXlsCellRange& range, int32_t rowCount, int32_t colCount,
                          const TSheetInfo& sheetInfo);
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, const TSheetInfo& sheetInfo);
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName);
  void ArrangeCopySheet(const TSheetInfo& sheetInfo);
  bool HasExternRefs() const;
  void MarkReferencedNames(TCoreDeletedRanges& deleted);
};

class TChartBaseRecordList : public TBaseRecordList<TBaseRecord> {
 public:
  virtual std::unique_ptr<TChartRecordList> CreateChildList(TChartCache& cache) const = 0;
};

class TChartRecordList final : public TChartBaseRecordList {
 public:
  // A top-level list with a cache of its own.
  TChartRecordList();
  // A child list sharing cache.
  static std::unique_ptr<TChartRecordList> CreateWithCache(TChartCache& cache);
  ~TChartRecordList() override;

  TChartCache& GetCache() const { return *cache_; }
  bool OwnsCache() const { return ownedCache_ != nullptr; }
  std::unique_ptr<TChartRecordList> CreateChildList(TChartCache& cache) const override {
    return CreateWithCache(cache);
  }
  // The delete hook for a record leaving the tree with its subtree.
  void Unregister(TBaseRecord* record);

 protected:
  std::unique_ptr<TBaseRecord> CloneItem(const TBaseRecord* record, TSheetInfo* sheetInfo) const override;
  void OnInsert(TBaseRecord* record, int32_t index) override;
  void OnDelete(TBaseRecord* record, int32_t index) override;

 private:
  explicit TChartRecordList(TChartCache* cache);
  std::unique_ptr<TChartCache> ownedCache_;
  TChartCache* cache_;
};

}  // namespace dzv
