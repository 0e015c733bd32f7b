#pragma once
// Pivot caches and pivot tables of .xlsx packages, kept for the round trip.
// The engine computes no pivot table: it keeps each cache definition and
// each pivot table definition as XML text, and models only what must stay
// right while the workbook is edited: a pivot table's cache, the source of
// each cache (a range of a sheet, a defined name or table name, or
// consolidation ranges) and where each pivot table lies on its sheet. The
// cached records are not kept, so every cache is written invalid and set to
// refresh when opened.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/biff8/XlsxKeptLists.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/CellRange.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;
class TSheet;
class TWorkbook;
class TWorkbookGlobals;

// One child of a cache or pivot table definition, kept as its XML text and
// written back unchanged. Kinds that hold positions or names override the
// range and name operations, which do nothing here.
class TXlsxPivotRecord : public TFutureStorageRecord {
 public:
  explicit TXlsxPivotRecord(plat::UStringView xml) : TFutureStorageRecord(xml) {}

  virtual void WriteTo(TOpenXmlWriter& writer) const;
  // Rows or columns of block (0-based) inserted rowCount or colCount times
  // (negative: deleted) on the sheet called sheetName.
  virtual void ArrangeInsertRange(const TXlsCellRange& /*block*/, int32_t /*rowCount*/,
                                  const plat::UString& /*sheetName*/, int32_t /*colCount*/) {}
  // The cells of source on sheetName moved to (row, col).
  virtual void ArrangeMoveRange(const TXlsCellRange& /*source*/, int32_t /*row*/, const plat::UString& /*sheetName*/,
                                int32_t /*col*/) {}
  // A table or defined name renamed.
  virtual void RenameName(const plat::UString& /*oldName*/, const plat::UString& /*newName*/) {}
  virtual std::unique_ptr<TXlsxPivotRecord> Copy() const;

 protected:
  struct TNoText {};
  explicit TXlsxPivotRecord(TNoText) : TFutureStorageRecord(TKeepText{}, plat::UString()) {}
};

// A range of a sheet, or a defined name or table name, that a cache reads.
struct TWorksheetSource {
  TXlsCellRange Range = TXlsCellRange::Null();  // 0-based; null without "ref"
  // A "ref" that reads as no range, written back as it stands.
  plat::UString OtherRef;
  plat::UString Name;
  plat::UString Sheet;

  // Follows the cells when the range lies on sheetName (ignoring case).
  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                          int32_t colCount);
  void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName, int32_t col);
  void RenameName(const plat::UString& oldName, const plat::UString& newName);
  // "ref", "name" and "sheet" as far as set.
  void WriteAttributes(TOpenXmlWriter& writer) const;
};

struct TRangeSet {
  int32_t Items[4] = {-1, -1, -1, -1};  // i1 .. i4; -1 when absent
  TWorksheetSource WorksheetSource;
};

struct TConsolidation {
  plat::UString Pages;  // the whole "pages" element, as read
  std::vector<TRangeSet> RangeSets;
  bool AutoPage = false;
};

// The "cacheSource" of a cache definition.
class TCacheSourceRecord final : public TXlsxPivotRecord {
 public:
  TCacheSourceRecord() : TXlsxPivotRecord(TNoText{}) {}

  plat::UString Type;
  int64_t ConnectionId = -1;
  std::unique_ptr<TWorksheetSource> WorksheetSource;
  std::unique_ptr<TConsolidation> Consolidation;
  // Other children, as read.
  std::vector<plat::UString> Storage;

  void WriteTo(TOpenXmlWriter& writer) const override;
  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                          int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                        int32_t col) override;
  void RenameName(const plat::UString& oldName, const plat::UString& newName) override;
  std::unique_ptr<TXlsxPivotRecord> Copy() const override;
};

// The "location" of a pivot table: where it lies on its sheet.
class TXlsxPivotLocationRecord final : public TXlsxPivotRecord {
 public:
  TXlsxPivotLocationRecord() : TXlsxPivotRecord(TNoText{}) {}

  TXlsCellRange Range = TXlsCellRange::Null();
  int32_t FirstHeaderRow = 0;
  int32_t FirstDataRow = 0;
  int32_t FirstDataCol = 0;
  int32_t RowPageCount = 0;
  int32_t ColPageCount = 0;

  void WriteTo(TOpenXmlWriter& writer) const override;
  // Only the pivot table's own sheet calls these; a location keeps at
  // least two rows.
  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                          int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                        int32_t col) override;
  std::unique_ptr<TXlsxPivotRecord> Copy() const override;
};

// What caches and pivot tables share: the root's attributes as read and the
// children in document order.
class TXlsxPivot {
 public:
  virtual ~TXlsxPivot() = default;

  std::vector<TXlsxAttribute> Attributes;
  std::vector<std::unique_ptr<TXlsxPivotRecord>> Records;

  // The cache id written in place of a "cacheId" attribute.
  virtual int64_t WrittenCacheId() const = 0;

  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                          int32_t colCount);
  void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName, int32_t col);
  void RenameName(const plat::UString& oldName, const plat::UString& newName);
  // The part's document: nothing without attributes; with refresh,
  // "refreshOnLoad" and "upgradeOnRefresh" set last.
  void WriteTo(TOpenXmlWriter& writer, plat::UStringView rootName, bool refresh) const;

 protected:
  void CopyFrom(const TXlsxPivot& source);
};

class TXlsxPivotCache final : public TXlsxPivot {
 public:
  int64_t CacheId = -1;
  plat::UString PartName;        // set when the cache is written
  bool Used = false;             // set by the pre-save pass
  bool FromWorkbookList = false; // read from a "pivotCaches" list
  bool KeepAlways = false;       // read from the timelines' list

  int64_t WrittenCacheId() const override { return CacheId; }
};

class TXlsxPivotTable final : public TXlsxPivot {
 public:
  TXlsxPivotCache* Cache = nullptr;  // not owned

  int64_t WrittenCacheId() const override { return Cache ? Cache->CacheId : -1; }
  std::unique_ptr<TXlsxPivotTable> Copy() const;
  // The location's range; null without one.
  TXlsCellRange Location() const;
};

class TXlsxPivotCacheList final : public IXlsxKeptPivots {
 public:
  int32_t Count() const override { return static_cast<int32_t>(caches_.size()); }
  TXlsxPivotCache& Item(int32_t index) const { return *caches_[static_cast<size_t>(index)]; }
  // Appends the cache and registers its id (a later cache of the same id
  // wins in lookups).
  TXlsxPivotCache& Add(std::unique_ptr<TXlsxPivotCache> cache);
  TXlsxPivotCache* FindById(int64_t id) const;
  // Reads the "pivotCache" entry the reader stands on and the definition
  // part it names (a part of the reader's current part); moves past it.
  void LoadCache(TOpenXmlReader& reader, bool keepAlways);
  // Deletes the caches that are neither used nor kept always, and clears
  // the used mark of the others.
  void RemoveUnused();

  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                          int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                        int32_t col) override;
  void RenameName(const plat::UString& oldName, const plat::UString& newName);

 private:
  void Register();
  std::vector<std::unique_ptr<TXlsxPivotCache>> caches_;
  std::map<int64_t, TXlsxPivotCache*> byId_;
};

class TXlsxPivotTableList final : public IXlsxKeptPivotTables {
 public:
  int32_t Count() const override { return static_cast<int32_t>(tables_.size()); }
  TXlsxPivotTable& Item(int32_t index) const { return *tables_[static_cast<size_t>(index)]; }
  TXlsxPivotTable& AddNew();
  // Deletes the pivot tables without a cache and marks the caches of the
  // others used.
  void RemoveCacheless();
  // Copies of every pivot table appended to dest, on the same caches.
  void CopyTo(TXlsxPivotTableList& dest) const;
  void CopyInto(TSheet& dest) const override;

  void ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                          int32_t colCount) override;
  void ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                        int32_t col) override;

 private:
  std::vector<std::unique_ptr<TXlsxPivotTable>> tables_;
};

// The bytes of the part a relationship of the reader's current part names;
// empty when the part has no such relationship (a reference to nothing is
// passed over, not an error) or the part holds nothing.
plat::TBytes ReadXlsxRelatedPartBytes(TOpenXmlReader& reader, plat::UStringView relId);
// A cache definition part's bytes read into cache (either conformance
// class). False when its root is no "pivotCacheDefinition".
bool ReadXlsxPivotCacheDefinition(const plat::TBytes& xml, bool strict, TXlsxPivotCache& cache);
// A pivot table part's bytes read into table, its cache looked up in
// caches. False when its root is no "pivotTableDefinition".
bool ReadXlsxPivotTableDefinition(const plat::TBytes& xml, bool strict, const TXlsxPivotCacheList& caches,
                                  TXlsxPivotTable& table);
// With the sheet part current: the pivot tables its relationships name,
// appended to the sheet's list.
void ReadXlsxSheetPivotTables(TOpenXmlReader& reader, TSheet& sheet);

// The pre-save pass: pivot tables without a cache go, then the caches no
// pivot table uses (but those the timelines keep).
void RemoveUnusedXlsxPivots(TWorkbook& book);
// A table renamed: every cache source of the workbook that names it.
void RenameXlsxPivotSources(TWorkbookGlobals& globals, const plat::UString& oldName, const plat::UString& newName);

// The relationship number of the workbook part's first pivot cache:
// sheets + external books + custom XML items + custom data parts + 6.
int32_t XlsxPivotCacheRelBase(int32_t sheets, int32_t externalBooks, int32_t customParts);
// Writes the definition parts of the main, x14 and x15 cache lists, related
// from the workbook part with the numbers from relBase on.
void WriteXlsxPivotCacheParts(TOpenXmlWriter& writer, TWorkbookGlobals& globals, int32_t relBase);
// The "pivotCaches" element (prefix empty for the main namespace) naming the
// list's caches read from a workbook list; k counts on from firstIndex.
void WriteXlsxPivotCachesElement(TOpenXmlWriter& writer, const TXlsxPivotCacheList& list, plat::UStringView prefix,
                                 int32_t relBase, int32_t firstIndex);
// The sheet's pivot table parts, with relationships from sheetPart numbered
// on from relCounter; answers the last number used. partCounter counts the
// pivot table parts of the package.
int32_t WriteXlsxPivotTableParts(TOpenXmlWriter& writer, const TSheet& sheet, plat::UStringView sheetPart,
                                 int32_t relCounter, int32_t& partCounter);

}  // namespace dzv
