/*
 * Keeps the pivot cache and pivot table definitions of a package mostly as raw XML records. Only
 * the parts holding cell ranges or names (cacheSource, location) are parsed, so inserting, moving
 * or renaming can update them. LoadCache reads an entry of the workbook's cache list and parses
 * the related definition part. ReadXlsxSheetPivotTables then reads each sheet's table parts and
 * links each table to a cache by cacheId, so caches must be loaded first. Before writing,
 * RemoveUnusedXlsxPivots drops cacheless tables and unused caches. WriteXlsxPivotCacheParts must
 * run before WriteXlsxPivotTableParts, because it sets the part names that tables point to and
 * tables whose cache has none are skipped.
 */
#include "engine/xlsx/XlsxPivots.h"

#include <algorithm>
#include <utility>

#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/DzvConsts.h"
#include "engine/core/StrUtils.h"
#include "engine/xlsx/XlsxChildren.h"
#include "engine/xlsx/XlsxTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsx_pivots {

// The part that owns the relationships to the cache definition parts.
constexpr char16_t kWorkbookPartName[] = u"/xl/workbook.xml";
constexpr char16_t kCacheContentType[] =
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";
constexpr char16_t kTableContentType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml";

// True for xmlns:prefix and for the bare default xmlns.
bool IsDeclaration(const TXlsxAttribute& a) {
  return a.Prefix == u"xmlns" || (a.Prefix.empty() && a.LocalName == u"xmlns");
}

// The root's attributes as kept: without the relationship id and the three
// refresh marks, which the writer sets itself.
std::vector<TXlsxAttribute> KeptRootAttributes(const TOpenXmlReader& reader, bool invalidFirst) {
  std::vector<TXlsxAttribute> kept;
  // Cache definitions pass true here, so a written cache always begins with invalid="true".
  if (invalidFirst) kept.push_back({u"", u"invalid", u"true", u""});
  for (TXlsxAttribute& a : reader.GetAllAttributes()) {
    // The test uses only the local name, so both r:id and an unprefixed id are dropped. A
    // namespace declaration is kept even if its local name matches.
    if (!IsDeclaration(a) && (a.LocalName == u"id" || a.LocalName == u"invalid" || a.LocalName == u"refreshOnLoad" ||
                              a.LocalName == u"upgradeOnRefresh"))
      continue;
    kept.push_back(std::move(a));
  }
  return kept;
}

// A reader over a part's bytes, standing on its root element; null when
// the bytes hold none.
std::unique_ptr<TOpenXmlReader> OpenRoot(plat::TMemoryStream& stream, bool strict) {
  // Reading starts at byte 0 whatever the stream's position.
  stream.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, strict);
  // Returns the first start tag met. If the bytes hold only end tags or nothing, the result is
  // null.
  while (reader->NextTag())
    if (!reader->IsEndTag()) return reader;
  return nullptr;
}

TWorksheetSource ReadWorksheetSource(const TOpenXmlReader& reader) {
  TWorksheetSource source;
  const plat::UString& ref = reader.GetAttribute(u"ref");
  // An empty or missing ref leaves Range and OtherRef as constructed.
  if (!ref.empty()) {
    source.Range = reader.GetAttributeAsRange(u"ref", false);
    // A ref that does not parse as a range is kept as text in OtherRef, so WriteAttributes writes
    // it back unchanged.
    if (source.Range.IsNull()) source.OtherRef = ref;
  }
  source.Name = reader.GetAttribute(u"name");
  source.Sheet = reader.GetAttribute(u"sheet");
  return source;
}

std::unique_ptr<TConsolidation> ReadConsolidation(TOpenXmlReader& reader) {
  auto consolidation = std::make_unique<TConsolidation>();
  consolidation->AutoPage = reader.GetAttributeAsBool(u"autoPage", false);
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetLocalName();
    if (name == u"pages") {
      // pages is kept as raw XML and written back as it was read.
      consolidation->Pages = reader.ReadOuterXml();
    } else if (name == u"rangeSets") {
      ReadChildren(reader, [&] {
        if (reader.GetLocalName() == u"rangeSet") {
          TRangeSet set;
          // Reads i1 to i4, with -1 for a missing one. The writer skips negative values, so i1="0"
          // i3="2" gives {0, -1, 2, -1} and writes back only i1 and i3.
          for (int i = 0; i < 4; ++i)
            set.Items[i] = reader.GetAttributeAsInt(u"i" + plat::IntToStr(i + 1), -1);
          set.WorksheetSource = ReadWorksheetSource(reader);
          consolidation->RangeSets.push_back(std::move(set));
        }
        reader.SkipTag();
      });
    } else {
      // Children of consolidation other than pages and rangeSets are skipped and not kept.
      reader.SkipTag();
    }
  });
  return consolidation;
}

std::unique_ptr<TXlsxPivotRecord> ReadCacheSource(TOpenXmlReader& reader) {
  // An external source is kept whole; so is a source without content,
  // which would otherwise leave the definition without its source.
  if (reader.GetAttribute(u"type") == u"external" || reader.IsEmptyTag())
    return std::make_unique<TXlsxPivotRecord>(reader.ReadOuterXml());
  auto source = std::make_unique<TCacheSourceRecord>();
  source->Type = reader.GetAttribute(u"type");
  // A missing connectionId is -1. Only a value above 0 is written back.
  source->ConnectionId = reader.GetAttributeAsInt64(u"connectionId", -1);
  ReadChildren(reader, [&] {
    const plat::UStringView name = reader.GetLocalName();
    if (name == u"consolidation") {
      source->Consolidation = ReadConsolidation(reader);
    } else if (name == u"worksheetSource") {
      source->WorksheetSource = std::make_unique<TWorksheetSource>(ReadWorksheetSource(reader));
      // Only the attributes of worksheetSource are kept; its content is skipped.
      reader.SkipTag();
    } else {
      // Any other child is kept raw. It is written after worksheetSource and consolidation, so its
      // place among its siblings may change.
      source->Storage.push_back(reader.ReadOuterXml());
    }
  });
  return source;
}

std::unique_ptr<TXlsxPivotRecord> ReadLocation(TOpenXmlReader& reader) {
  auto location = std::make_unique<TXlsxPivotLocationRecord>();
  location->Range = reader.GetAttributeAsRange(u"ref", false);
  // Every count defaults to 0 when its attribute is missing.
  location->FirstHeaderRow = reader.GetAttributeAsInt(u"firstHeaderRow", 0);
  location->FirstDataRow = reader.GetAttributeAsInt(u"firstDataRow", 0);
  location->FirstDataCol = reader.GetAttributeAsInt(u"firstDataCol", 0);
  location->RowPageCount = reader.GetAttributeAsInt(u"rowPageCount", 0);
  location->ColPageCount = reader.GetAttributeAsInt(u"colPageCount", 0);
  reader.SkipTag();
  return location;
}

void ArrangeOnSheet(TXlsCellRange& range, const TXlsCellRange& block, int32_t rowCount, int32_t floor,
                    int32_t colCount) {
  // A null range, or an insert of zero rows and zero columns, leaves the range as it is.
  if (range.IsNull() || (rowCount == 0 && colCount == 0)) return;
  ArrangeRangeInsert(range, block, rowCount, floor, colCount, DzvConsts::MaxRow(), DzvConsts::MaxColumn());
}

void MoveOnSheet(TXlsCellRange& range, const TXlsCellRange& source, int32_t row, int32_t col) {
  if (range.IsNull()) return;
  ArrangeRangeMove(range, source, row, col, DzvConsts::MaxRow(), DzvConsts::MaxColumn());
}

}  // namespace xlsx_pivots


// Records.

void TXlsxPivotRecord::WriteTo(TOpenXmlWriter& writer) const { writer.WriteRaw(Text()); }

// The copy carries the same raw text.
std::unique_ptr<TXlsxPivotRecord> TXlsxPivotRecord::Copy() const {
  return std::make_unique<TXlsxPivotRecord>(Text());
}

void TWorksheetSource::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                                          int32_t colCount) {
  // Only a source whose Sheet equals the edited sheet's name, ignoring case, is shifted. A source
  // naming a defined name without a sheet keeps its range.
  if (!Sheet.empty() && plat::SameText(Sheet, sheetName)) xlsx_pivots::ArrangeOnSheet(Range, block, rowCount, 0, colCount);
}

void TWorksheetSource::ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                                        int32_t col) {
  if (!Sheet.empty() && plat::SameText(Sheet, sheetName)) xlsx_pivots::MoveOnSheet(Range, source, row, col);
}

void TWorksheetSource::RenameName(const plat::UString& oldName, const plat::UString& newName) {
  // The match ignores case.
  if (!Name.empty() && plat::SameText(Name, oldName)) Name = newName;
}

void TWorksheetSource::WriteAttributes(TOpenXmlWriter& writer) const {
  // A parsed range is written if there is one, otherwise the text of a ref that did not parse.
  if (Range.NotNull)
    writer.WriteRangeAttribute(u"ref", Range, false);
  else if (!OtherRef.empty())
    writer.WriteAttribute(u"ref", OtherRef);
  if (!Name.empty()) writer.WriteAttribute(u"name", Name);
  if (!Sheet.empty()) writer.WriteAttribute(u"sheet", Sheet);
}

void TCacheSourceRecord::WriteTo(TOpenXmlWriter& writer) const {
  writer.WriteStartElement2(u"cacheSource", false);
  if (!Type.empty()) writer.WriteAttribute(u"type", Type);
  // 0 and the -1 of a missing attribute are both left out.
  if (ConnectionId > 0) writer.WriteAttributeInt64(u"connectionId", ConnectionId);
  if (WorksheetSource) {
    writer.WriteStartElement2(u"worksheetSource", false);
    WorksheetSource->WriteAttributes(writer);
    writer.WriteEndElement();
  }
  if (Consolidation) {
    writer.WriteStartElement2(u"consolidation", false);
    // autoPage is always written, even when false.
    writer.WriteAttributeBool(u"autoPage", Consolidation->AutoPage);
    if (!Consolidation->Pages.empty()) writer.WriteRaw(Consolidation->Pages);
    if (!Consolidation->RangeSets.empty()) {
      writer.WriteStartElement2(u"rangeSets", false);
      // The count is taken from the list, not from what was read.
      writer.WriteAttributeInt(u"count", static_cast<int32_t>(Consolidation->RangeSets.size()));
      for (const TRangeSet& set : Consolidation->RangeSets) {
        writer.WriteStartElement2(u"rangeSet", false);
        for (int i = 0; i < 4; ++i)
          if (set.Items[i] >= 0) writer.WriteAttributeInt(u"i" + plat::IntToStr(i + 1), set.Items[i]);
        set.WorksheetSource.WriteAttributes(writer);
        writer.WriteEndElement();
      }
      writer.WriteEndElement();
    }
    writer.WriteEndElement();
  }
  // Kept children follow the parsed ones.
  for (const plat::UString& kept : Storage) writer.WriteRaw(kept);
  writer.WriteEndElement();
}

void TCacheSourceRecord::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount,
                                            const plat::UString& sheetName, int32_t colCount) {
  if (WorksheetSource) WorksheetSource->ArrangeInsertRange(block, rowCount, sheetName, colCount);
  if (Consolidation)
    for (TRangeSet& set : Consolidation->RangeSets)
      set.WorksheetSource.ArrangeInsertRange(block, rowCount, sheetName, colCount);
}

void TCacheSourceRecord::ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                                          int32_t col) {
  if (WorksheetSource) WorksheetSource->ArrangeMoveRange(source, row, sheetName, col);
  if (Consolidation)
    for (TRangeSet& set : Consolidation->RangeSets) set.WorksheetSource.ArrangeMoveRange(source, row, sheetName, col);
}

void TCacheSourceRecord::RenameName(const plat::UString& oldName, const plat::UString& newName) {
  if (WorksheetSource) WorksheetSource->RenameName(oldName, newName);
  if (Consolidation)
    for (TRangeSet& set : Consolidation->RangeSets) set.WorksheetSource.RenameName(oldName, newName);
}

// WorksheetSource and Consolidation are copied into new objects, so the copy shares neither with
// the source.
std::unique_ptr<TXlsxPivotRecord> TCacheSourceRecord::Copy() const {
  auto copy = std::make_unique<TCacheSourceRecord>();
  copy->Type = Type;
  copy->ConnectionId = ConnectionId;
  if (WorksheetSource) copy->WorksheetSource = std::make_unique<TWorksheetSource>(*WorksheetSource);
  if (Consolidation) copy->Consolidation = std::make_unique<TConsolidation>(*Consolidation);
  copy->Storage = Storage;
  return copy;
}

void TXlsxPivotLocationRecord::WriteTo(TOpenXmlWriter& writer) const {
  writer.WriteStartElement2(u"location", false);
  writer.WriteRangeAttribute(u"ref", Range, false);
  writer.WriteAttributeInt(u"firstHeaderRow", FirstHeaderRow);
  writer.WriteAttributeInt(u"firstDataRow", FirstDataRow);
  writer.WriteAttributeInt(u"firstDataCol", FirstDataCol);
  writer.WriteAttributeIntDef(u"rowPageCount", RowPageCount, 0);
  writer.WriteAttributeIntDef(u"colPageCount", ColPageCount, 0);
  writer.WriteEndElement();
}

void TXlsxPivotLocationRecord::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount,
                                                  const plat::UString& /*sheetName*/, int32_t colCount) {
  // Locations pass 1 as the floor where cache sources pass 0.
  xlsx_pivots::ArrangeOnSheet(Range, block, rowCount, 1, colCount);
}

void TXlsxPivotLocationRecord::ArrangeMoveRange(const TXlsCellRange& source, int32_t row,
                                                const plat::UString& /*sheetName*/, int32_t col) {
  xlsx_pivots::MoveOnSheet(Range, source, row, col);
}

std::unique_ptr<TXlsxPivotRecord> TXlsxPivotLocationRecord::Copy() const {
  auto copy = std::make_unique<TXlsxPivotLocationRecord>();
  copy->Range = Range;
  copy->FirstHeaderRow = FirstHeaderRow;
  copy->FirstDataRow = FirstDataRow;
  copy->FirstDataCol = FirstDataCol;
  copy->RowPageCount = RowPageCount;
  copy->ColPageCount = ColPageCount;
  return copy;
}

// Pivots.

void TXlsxPivot::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount, const plat::UString& sheetName,
                                    int32_t colCount) {
  for (auto& record : Records) record->ArrangeInsertRange(block, rowCount, sheetName, colCount);
}

void TXlsxPivot::ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                                  int32_t col) {
  for (auto& record : Records) record->ArrangeMoveRange(source, row, sheetName, col);
}

void TXlsxPivot::RenameName(const plat::UString& oldName, const plat::UString& newName) {
  for (auto& record : Records) record->RenameName(oldName, newName);
}

void TXlsxPivot::WriteTo(TOpenXmlWriter& writer, plat::UStringView rootName, bool refresh) const {
  // A pivot with no root attributes writes nothing at all, not even its root element.
  if (Attributes.empty()) return;
  writer.WriteStartMainDocument(rootName, true);
  // The prefixes the root declared go first, so that the attributes and
  // kept children that use them (mc:Ignorable names some) find them; the
  // default namespace and "r" are the writer's own.
  for (const TXlsxAttribute& a : Attributes)
    if (a.Prefix == u"xmlns" && a.LocalName != u"r" && !a.LocalName.empty())
      writer.WriteAttributePrefixed(u"xmlns", a.LocalName, a.Value, u"");
  for (const TXlsxAttribute& a : Attributes) {
    if (xlsx_pivots::IsDeclaration(a)) continue;
    // cacheId is not written as read; WrittenCacheId supplies the value.
    if (a.LocalName == u"cacheId")
      writer.WriteAttributeInt64(u"cacheId", WrittenCacheId());
    else if (a.Namespace.empty())
      writer.WriteAttribute(a.LocalName, a.Value);
    else
      writer.WriteAttributePrefixed(a.Prefix, a.LocalName, a.Value, a.Namespace);
  }
  // Caches are written with refresh true and tables with false. With the invalid mark added on
  // reading, every written cache carries all three marks.
  if (refresh) {
    writer.WriteAttribute(u"refreshOnLoad", u"1");
    writer.WriteAttribute(u"upgradeOnRefresh", u"1");
  }
  for (const auto& record : Records) record->WriteTo(writer);
  writer.WriteEndDocument();
}

void TXlsxPivot::CopyFrom(const TXlsxPivot& source) {
  Attributes = source.Attributes;
  Records.clear();
  // Each record makes its own copy, so a cache source or location keeps its concrete type.
  for (const auto& record : source.Records) Records.push_back(record->Copy());
}

std::unique_ptr<TXlsxPivotTable> TXlsxPivotTable::Copy() const {
  auto copy = std::make_unique<TXlsxPivotTable>();
  copy->CopyFrom(*this);
  // The copy points at the same cache object as the source.
  copy->Cache = Cache;
  return copy;
}

TXlsCellRange TXlsxPivotTable::Location() const {
  // Returns the range of the first location record, or a null range when there is none.
  for (const auto& record : Records)
    if (const auto* location = dynamic_cast<const TXlsxPivotLocationRecord*>(record.get())) return location->Range;
  return TXlsCellRange::Null();
}

// Lists.

TXlsxPivotCache& TXlsxPivotCacheList::Add(std::unique_ptr<TXlsxPivotCache> cache) {
  // The reference is taken before the move empties the unique_ptr.
  TXlsxPivotCache& added = *cache;
  caches_.push_back(std::move(cache));
  // With a duplicate id, both caches stay in the list but the map points at the one added last.
  byId_[added.CacheId] = &added;
  return added;
}

TXlsxPivotCache* TXlsxPivotCacheList::FindById(int64_t id) const {
  const auto it = byId_.find(id);
  // Returns null for an unknown id.
  return it == byId_.end() ? nullptr : it->second;
}

void TXlsxPivotCacheList::LoadCache(TOpenXmlReader& reader, bool keepAlways) {
  auto cache = std::make_unique<TXlsxPivotCache>();
  // A missing cacheId is -1.
  cache->CacheId = reader.GetAttributeAsInt64(u"cacheId", -1);
  const plat::UString relId = plat::Trim(reader.GetRelAttribute(u"id"));
  // Moves past the workbook's pivotCache entry before the related part is read.
  reader.SkipTag();
  const plat::TBytes data = ReadXlsxRelatedPartBytes(reader, relId);
  // If the part is missing or empty, or is not a cache definition, the cache is discarded and
  // nothing is added.
  if (data.empty() || !ReadXlsxPivotCacheDefinition(data, reader.Namespaces().Strict(), *cache)) return;
  // A cache kept always is not written as an entry of the workbook's list, because
  // WriteXlsxPivotCachesElement skips entries that lack FromWorkbookList.
  cache->FromWorkbookList = !keepAlways;
  cache->KeepAlways = keepAlways;
  Add(std::move(cache));
}

void TXlsxPivotCacheList::Register() {
  // Rebuilds the id map from the list. This is needed after erasing, or the map would keep
  // pointers to removed caches.
  byId_.clear();
  for (const auto& cache : caches_) byId_[cache->CacheId] = cache.get();
}

void TXlsxPivotCacheList::RemoveUnused() {
  // The loop runs backwards so that erasing an entry does not shift any entry still to be visited.
  for (size_t i = caches_.size(); i-- > 0;) {
    TXlsxPivotCache& cache = *caches_[i];
    // Each kept cache has Used reset, so the next pass needs RemoveCacheless to mark it again.
    if (!cache.Used && !cache.KeepAlways)
      caches_.erase(caches_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      cache.Used = false;
  }
  Register();
}

void TXlsxPivotCacheList::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount,
                                             const plat::UString& sheetName, int32_t colCount) {
  for (auto& cache : caches_) cache->ArrangeInsertRange(block, rowCount, sheetName, colCount);
}

void TXlsxPivotCacheList::ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                                           int32_t col) {
  for (auto& cache : caches_) cache->ArrangeMoveRange(source, row, sheetName, col);
}

void TXlsxPivotCacheList::RenameName(const plat::UString& oldName, const plat::UString& newName) {
  for (auto& cache : caches_) cache->RenameName(oldName, newName);
}

TXlsxPivotTable& TXlsxPivotTableList::AddNew() {
  // The table is owned by a unique_ptr, so the returned reference stays valid when later tables
  // are added.
  tables_.push_back(std::make_unique<TXlsxPivotTable>());
  return *tables_.back();
}

void TXlsxPivotTableList::RemoveCacheless() {
  for (size_t i = tables_.size(); i-- > 0;) {
    // Drops tables whose cacheId found no cache, and marks the cache of every other table as used.
    if (tables_[i]->Cache == nullptr)
      tables_.erase(tables_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      tables_[i]->Cache->Used = true;
  }
}

void TXlsxPivotTableList::CopyTo(TXlsxPivotTableList& dest) const {
  // Appends to the destination, whose existing tables stay. The copies share their caches with the
  // originals.
  for (const auto& table : tables_) dest.tables_.push_back(table->Copy());
}

void TXlsxPivotTableList::CopyInto(TSheet& dest) const {
  // The destination's list is replaced, not merged.
  dest.PivotTables = std::make_unique<TXlsxPivotTableList>();
  CopyTo(*dest.PivotTables);
}

void TXlsxPivotTableList::ArrangeInsertRange(const TXlsCellRange& block, int32_t rowCount,
                                             const plat::UString& sheetName, int32_t colCount) {
  for (auto& table : tables_) table->ArrangeInsertRange(block, rowCount, sheetName, colCount);
}

void TXlsxPivotTableList::ArrangeMoveRange(const TXlsCellRange& source, int32_t row, const plat::UString& sheetName,
                                           int32_t col) {
  for (auto& table : tables_) table->ArrangeMoveRange(source, row, sheetName, col);
}

// Reading.

plat::TBytes ReadXlsxRelatedPartBytes(TOpenXmlReader& reader, plat::UStringView relId) {
  plat::TBytes data;
  // An empty id gives no bytes. So does an id the part has no relationship for, since that lookup
  // throws and the exception is caught here.
  if (relId.empty()) return data;
  try {
    // Answers only whether the part has the relationship.
    (void)reader.GetRelationshipType(relId);
  } catch (const plat::Exception&) {
    return data;
  }
  plat::UString target, contentType;
  reader.ReadRelatedPart(relId, 0, data, target, contentType, 0);
  return data;
}

bool ReadXlsxPivotCacheDefinition(const plat::TBytes& xml, bool strict, TXlsxPivotCache& cache) {
  plat::TMemoryStream stream(xml);
  std::unique_ptr<TOpenXmlReader> reader = xlsx_pivots::OpenRoot(stream, strict);
  // Returns false when the bytes have no root element or the root is not a cache definition.
  if (!reader || reader->GetLocalName() != u"pivotCacheDefinition") return false;
  cache.Attributes = xlsx_pivots::KeptRootAttributes(*reader, true);
  cache.Records.clear();
  ReadChildren(*reader, [&] {
    // Only cacheSource is parsed; every other child is kept raw, in its original order.
    if (reader->GetLocalName() == u"cacheSource")
      cache.Records.push_back(xlsx_pivots::ReadCacheSource(*reader));
    else
      cache.Records.push_back(std::make_unique<TXlsxPivotRecord>(reader->ReadOuterXml()));
  });
  return true;
}

bool ReadXlsxPivotTableDefinition(const plat::TBytes& xml, bool strict, const TXlsxPivotCacheList& caches,
                                  TXlsxPivotTable& table) {
  plat::TMemoryStream stream(xml);
  std::unique_ptr<TOpenXmlReader> reader = xlsx_pivots::OpenRoot(stream, strict);
  if (!reader || reader->GetLocalName() != u"pivotTableDefinition") return false;
  table.Attributes = xlsx_pivots::KeptRootAttributes(*reader, false);
  const int64_t cacheId = reader->GetAttributeAsInt64(u"cacheId", -1);
  // A negative or missing cacheId, or one no loaded cache has, leaves Cache null, and
  // RemoveCacheless later drops the table.
  table.Cache = cacheId >= 0 ? caches.FindById(cacheId) : nullptr;
  table.Records.clear();
  ReadChildren(*reader, [&] {
    if (reader->GetLocalName() == u"location")
      table.Records.push_back(xlsx_pivots::ReadLocation(*reader));
    else
      table.Records.push_back(std::make_unique<TXlsxPivotRecord>(reader->ReadOuterXml()));
  });
  return true;
}

void ReadXlsxSheetPivotTables(TOpenXmlReader& reader, TSheet& sheet) {
  const plat::UString part = reader.CurrentPartName();
  // A reader with no current part name has no related parts to look up.
  if (part.empty()) return;
  const bool strict = reader.Namespaces().Strict();
  for (const auto& tree : reader.GetRelatedPartsOfType(part, reader.Namespaces()[TOfficeNamespace::RelPivotTable])) {
    if (!tree || !tree->Data || tree->Data->empty()) continue;
    auto table = std::make_unique<TXlsxPivotTable>();
    // Looks up the caches already loaded in the workbook globals, so LoadCache must run before
    // this.
    if (!ReadXlsxPivotTableDefinition(*tree->Data, strict, sheet.Globals->PivotCaches(), *table)) continue;
    if (!sheet.PivotTables) sheet.PivotTables = std::make_unique<TXlsxPivotTableList>();
    // The read table is moved into a new entry of the sheet's list, which is created on the first
    // table found.
    TXlsxPivotTable& added = sheet.PivotTables->AddNew();
    added.Attributes = std::move(table->Attributes);
    added.Records = std::move(table->Records);
    added.Cache = table->Cache;
  }
}

// The workbook.

void RemoveUnusedXlsxPivots(TWorkbook& book) {
  // Tables mark their caches as used first, so the cache pass that follows sees which ones are
  // used.
  for (int32_t i = 0; i < book.SheetCount(); ++i)
    if (TXlsxPivotTableList* tables = book.Sheet(i).PivotTables.get()) tables->RemoveCacheless();
  book.Globals->PivotCaches().RemoveUnused();
}

void RenameXlsxPivotSources(TWorkbookGlobals& globals, const plat::UString& oldName, const plat::UString& newName) {
  // The X14 and X15 lists may be null and are skipped then.
  for (TXlsxPivotCacheList* list : {&globals.PivotCaches(), globals.PivotCachesX14.get(), globals.PivotCachesX15.get()})
    if (list) list->RenameName(oldName, newName);
}

// Writing.

int32_t XlsxPivotCacheRelBase(int32_t sheets, int32_t externalBooks, int32_t customParts) {
  // For example, 3 sheets with no external books or custom parts give a base of 9.
  return sheets + externalBooks + customParts + 6;
}

void WriteXlsxPivotCacheParts(TOpenXmlWriter& writer, TWorkbookGlobals& globals, int32_t relBase) {
  // k runs on across all three lists, so part numbers and relationship ids continue. With two main
  // caches and one X14 cache, the parts are pivotCacheDefinition1 to 3, with the ids for relBase +
  // 0 to relBase + 2.
  int32_t k = 0;
  for (TXlsxPivotCacheList* list : {&globals.PivotCaches(), globals.PivotCachesX14.get(), globals.PivotCachesX15.get()}) {
    if (!list) continue;
    for (int32_t i = 0; i < list->Count(); ++i, ++k) {
      TXlsxPivotCache& cache = list->Item(i);
      // Storing the part name here is what lets WriteXlsxPivotTableParts point a table at its
      // cache.
      cache.PartName = u"/xl/pivotCache/pivotCacheDefinition" + plat::IntToStr(k + 1) + u".xml";
      writer.CreatePart(cache.PartName, xlsx_pivots::kCacheContentType);
      writer.AddPackageRelationship(xlsx_pivots::kWorkbookPartName, UriMakeRelative(xlsx_pivots::kWorkbookPartName, cache.PartName),
                                    writer.GetRelId(relBase + k),
                                    writer.Namespaces()[TOfficeNamespace::RelPivotCacheDefinition], 0);
      cache.WriteTo(writer, u"pivotCacheDefinition", true);
    }
  }
}

void WriteXlsxPivotCachesElement(TOpenXmlWriter& writer, const TXlsxPivotCacheList& list, plat::UStringView prefix,
                                 int32_t relBase, int32_t firstIndex) {
  writer.WriteStartElementNS(u"pivotCaches", prefix, true);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TXlsxPivotCache& cache = list.Item(i);
    if (!cache.FromWorkbookList) continue;
    // The entries are in the main namespace whatever holds them.
    writer.WriteStartElement2(u"pivotCache", false);
    writer.WriteAttributeInt64(u"cacheId", cache.CacheId);
    writer.WriteRelIdAttribute(u"id", relBase + firstIndex + i);
    writer.WriteEndElement();
  }
  writer.WriteEndElement();
}

int32_t WriteXlsxPivotTableParts(TOpenXmlWriter& writer, const TSheet& sheet, plat::UStringView sheetPart,
                                 int32_t relCounter, int32_t& partCounter) {
  if (!sheet.PivotTables) return relCounter;
  const TOpenXmlNamespaces& ns = writer.Namespaces();
  for (int32_t i = 0; i < sheet.PivotTables->Count(); ++i) {
    const TXlsxPivotTable& table = sheet.PivotTables->Item(i);
    // Tables with no cache, or whose cache part was not written, get no part and take no
    // relationship id.
    if (!table.Cache || table.Cache->PartName.empty()) continue;
    // relCounter is advanced before use and returned, so the caller's next relationship comes
    // after the last one used here.
    ++relCounter;
    // partCounter is passed by reference so part numbers keep rising from sheet to sheet.
    const plat::UString part = u"/xl/pivotTables/pivotTable" + plat::IntToStr(++partCounter) + u".xml";
    writer.CreatePart(part, xlsx_pivots::kTableContentType);
    writer.AddPackageRelationship(sheetPart, UriMakeRelative(sheetPart, part), writer.GetRelId(relCounter),
                                  ns[TOfficeNamespace::RelPivotTable], 0);
    // The table part's own relationship to its cache always takes the first id of that part.
    writer.AddPackageRelationship(part, UriMakeRelative(part, table.Cache->PartName), writer.GetRelId(1),
                                  ns[TOfficeNamespace::RelPivotCacheDefinition], 0);
    table.WriteTo(writer, u"pivotTableDefinition", false);
  }
  return relCounter;
}

}  // namespace dzv
