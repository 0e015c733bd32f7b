/*
 * Holds an Escher property table for an xlsx shape, laid out as entries followed by their complex
 * data, and turns it into shape values. Parse reads the entries through ReadEntries and decodes
 * the tooltip property. It then gives the embedded package to the workbook's xlsx record loader,
 * which fills the geometry, fill, line, text and anchor. AfterCreate hands those values to the
 * linked OPT record once. SetTooltip rewrites the table through SetComplexProperty, which rebuilds
 * Data and marks the values unparsed; Clone copies the parsed values and shares only the geometry.
 */
#include "engine/drawingrecords/XlsxShapeRecord.h"

#include <algorithm>
#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/BaseXlsxRecordLoader.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsx_shape_record {

// kComplexFlag marks an entry whose Value is the length of data stored after the table; the entry
// id is the key's low 14 bits.
constexpr uint32_t kComplexFlag = 0x8000;
constexpr uint32_t kBidFlag = 0x4000;

uint32_t ReadU16(const plat::TBytes& data, size_t at) { return BytesGetUInt16(data, static_cast<int64_t>(at)); }
uint32_t ReadU32(const plat::TBytes& data, size_t at) {
  return static_cast<uint32_t>(BytesGetUInt32(data, static_cast<int64_t>(at)));
}

// One property entry as the table holds it.
struct TEntry {
  int32_t Id = 0;
  bool Complex = false;
  uint32_t Value = 0;
  // Where the entry's complex data starts (complex entries only).
  uint64_t DataStart = 0;
};

// The entries of the table; message 20 for an entry past the data.
std::vector<TEntry> ReadEntries(const plat::TBytes& data, int32_t count, int64_t totalDataSize) {
  std::vector<TEntry> entries;
  uint64_t complexStart = static_cast<uint64_t>(count) * kEscherOPTEntrySize;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t at = static_cast<uint64_t>(i) * kEscherOPTEntrySize;
    // Raises if an entry reaches past either the declared total size or the bytes actually held.
    if (static_cast<int64_t>(at + kEscherOPTEntrySize) > totalDataSize || at + kEscherOPTEntrySize > data.size())
      DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
    const uint32_t key = ReadU16(data, at);
    TEntry entry{static_cast<int32_t>(key & 0x3FFF), (key & kComplexFlag) != 0, ReadU32(data, at + 2), 0};
    if (entry.Complex) {
      entry.DataStart = complexStart;
      complexStart += entry.Value;
    }
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace xlsx_shape_record

TEscherXlsxShapeRecord::TEscherXlsxShapeRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                               TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {}

std::unique_ptr<TEscherXlsxShapeRecord> TEscherXlsxShapeRecord::CreateWithTooltip(const plat::UString& text,
                                                                                 TEscherDwgGroupCache* groupCache,
                                                                                 TEscherDwgCache* dwgCache,
                                                                                 TEscherContainerRecord* parent) {
  auto record = std::make_unique<TEscherXlsxShapeRecord>(
      TEscherRecordHeader::Make(3, 0, kEscherTertiaryOPTId, 0), groupCache, dwgCache, parent);
  record->SetTooltip(text);
  return record;
}

// Resets every parsed value, so a Parse whose package is not read leaves nothing from before.
void TEscherXlsxShapeRecord::ClearValues() {
  rotateTextWithShape_ = false;
  tooltip_.clear();
  geometry_.reset();
  title_.clear();
  description_.clear();
  textProperties_ = TTxPr::Empty();
  shapeType_ = 0;
  childAnchor_ = TChildAnchor::Null();
  shapeOptions_.reset();
  fill_.reset();
  line_.reset();
  shapeExtra_.reset();
  objectExtra_.reset();
}

void TEscherXlsxShapeRecord::Parse(IWorkbookApi* workbook) {
  using namespace xlsx_shape_record;
  ClearValues();
  parsed_ = true;
  const std::vector<TEntry> entries = ReadEntries(Data, Instance(), TotalDataSize);
  for (const TEntry& entry : entries) {
    if (!entry.Complex) continue;
    // Complex data reaching past Data is not used.
    const bool inside = entry.DataStart + entry.Value <= Data.size();
    if (entry.Id == kTertiaryMetroBlob) {
      // A package reaching past the data is not read.
      if (inside && entry.Value > 0) ReadPackage(Data.data() + entry.DataStart, entry.Value, workbook);
      // The loop stops at the package entry, so entries after it, a tooltip included, are not
      // read.
      break;
    }
    if (entry.Id == kTertiaryTooltip && entry.Value > 2 && inside) {
      // The last two bytes are left out because SetTooltip writes two zero bytes after the text.
      // "abc" is stored as 6 + 2 = 8 bytes, and (8 - 2) / 2 gives 3 characters.
      const size_t chars = (entry.Value - 2) / 2;
      tooltip_.resize(chars);
      for (size_t i = 0; i < chars; ++i)
        tooltip_[i] = static_cast<char16_t>(ReadU16(Data, static_cast<size_t>(entry.DataStart + 2 * i)));
    }
  }
}

// The package's shape read as an anchored object without a sheet; the
// tooltip stays the property's.
void TEscherXlsxShapeRecord::ReadPackage(const uint8_t* data, size_t size, IWorkbookApi* workbook) {
  plat::TMemoryStream stream(plat::TBytes(data, data + size));
  bool strict = false;
  std::unique_ptr<TOpenXmlReader> reader =
      TOpenXmlReader::CreateForPackage(stream, strict, false, false, 0, u"", nullptr, false);
  // The workbook's xlsx record loader reads it; without the xlsx module
  // nothing is read.
  TBaseXlsxRecordLoaderFactory* factory = XlsxRecordLoaderFactory();
  if (factory == nullptr) return;
  const std::unique_ptr<TBaseXlsxRecordLoader> loader = factory->CreateLoader(*reader, workbook);
  TObjectProperties object;
  // The shape properties and their option list exist before the loader runs, so it has objects to
  // fill.
  object.ShapeProperties = TShapeProperties::CreateIntf();
  object.ShapeProperties->ShapeOptions = TShapeOptionList::CreateIntf();
  loader->ReadShapePackage(nullptr, nullptr, object);
  const TBodyPr& body = object.TextBody.BodyPr;
  // Text rotates with the shape only when the body properties are present and not upright.
  rotateTextWithShape_ = body.HasValue && !body.Upright;
  geometry_ = object.ShapeProperties->ShapeGeom;
  title_ = object.Title;
  textProperties_ = object.TextBody;
  description_ = object.AltText;
  // Line and fill are taken only when the object has no Extension; otherwise they stay cleared.
  if (!object.Extension) {
    line_ = object.Line;
    fill_ = object.Fill;
  }
  objectExtra_ = object.EffectRef;
  shapeOptions_ = object.ShapeProperties->ShapeOptions;
  childAnchor_ = object.ShapeProperties->ChildAnchor;
  shapeExtra_ = object.ShapeProperties->ShapeFont;
  shapeType_ = object.ShapeProperties->ShapeType;
}


void TEscherXlsxShapeRecord::AfterCreate(IWorkbookApi* workbook) {
  if (LinkedOPT == nullptr) return;
  TEscherOPTRecord* opt = LinkedOPT;
  // The link is cleared before parsing, so the values are handed over once and a later call
  // returns at once.
  LinkedOPT = nullptr;
  EnsureParsed(workbook);
  opt->SetXlsxShape(shapeType_, fill_, childAnchor_, shapeOptions_.get(), objectExtra_, shapeExtra_, geometry_,
                    line_);
}

void TEscherXlsxShapeRecord::SetTooltip(const plat::UString& text) {
  using namespace xlsx_shape_record;
  // Empty text removes the tooltip entry; when there is none, the table is left unchanged.
  if (text.empty()) {
    SetComplexProperty(kTertiaryTooltip, nullptr, 0);
    return;
  }
  // Each UTF-16 code unit becomes two bytes, and the extra length of 2 adds two zero bytes after
  // them.
  plat::TBytes bytes(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) BytesSetUInt16(bytes, static_cast<int64_t>(2 * i), text[i]);
  SetComplexProperty(kTertiaryTooltip, &bytes, 2);
}

// Entries are taken to be in rising id order. A matching entry is replaced or removed; otherwise
// the new entry goes before the first larger id, or at the end.
void TEscherXlsxShapeRecord::SetComplexProperty(int32_t id, const plat::TBytes* bytes, int32_t extraLength) {
  using namespace xlsx_shape_record;
  const int32_t count = Instance();
  const std::vector<TEntry> entries = ReadEntries(Data, count, TotalDataSize);
  int32_t at = count;  // the entry changed, or where a new one goes
  bool found = false;
  for (int32_t i = 0; i < count; ++i) {
    if (entries[static_cast<size_t>(i)].Id == id) {
      at = i;
      found = true;
      break;
    }
    if (entries[static_cast<size_t>(i)].Id > id) {
      at = i;
      break;
    }
  }
  // Removing a property that is not present changes nothing.
  if (!found && bytes == nullptr) return;
  // The table rebuilt: entries, then the complex data in entry order.
  struct TItem {
    uint32_t Key;
    uint32_t Value;
    plat::TBytes Complex;
  };
  std::vector<TItem> items;
  for (const TEntry& e : entries) {
    // Existing keys are read back from Data so their flag bits are kept as they were; items.size()
    // is this entry's index here.
    TItem item{ReadU16(Data, items.size() * kEscherOPTEntrySize), e.Value, {}};
    if (e.Complex) {
      // Complex data is clamped to Data, so a truncated block keeps only the bytes that exist.
      const uint64_t end = std::min<uint64_t>(e.DataStart + e.Value, Data.size());
      if (e.DataStart < end) item.Complex.assign(Data.begin() + static_cast<ptrdiff_t>(e.DataStart),
                                                 Data.begin() + static_cast<ptrdiff_t>(end));
    }
    items.push_back(std::move(item));
  }
  if (bytes != nullptr) {
    // The new key carries the complex and kBidFlag bits, and its Value counts the extra zero bytes
    // too.
    TItem item{static_cast<uint32_t>(id) | kComplexFlag | kBidFlag,
               static_cast<uint32_t>(bytes->size() + static_cast<size_t>(extraLength)), *bytes};
    item.Complex.resize(item.Complex.size() + static_cast<size_t>(extraLength), 0);
    if (found)
      items[static_cast<size_t>(at)] = std::move(item);
    else
      items.insert(items.begin() + at, std::move(item));
  } else {
    items.erase(items.begin() + at);
  }
  // Writes all keys and values first, then each complex block in item order, which is the layout
  // ReadEntries expects.
  plat::TBytes data(items.size() * kEscherOPTEntrySize);
  for (size_t i = 0; i < items.size(); ++i) {
    BytesSetUInt16(data, static_cast<int64_t>(i * kEscherOPTEntrySize), items[i].Key);
    BytesSetUInt32(data, static_cast<int64_t>(i * kEscherOPTEntrySize + 2), items[i].Value);
  }
  for (const TItem& item : items) data.insert(data.end(), item.Complex.begin(), item.Complex.end());
  // Whatever followed the complex data stays after it.
  uint64_t used = static_cast<uint64_t>(count) * kEscherOPTEntrySize;
  for (const TEntry& e : entries)
    if (e.Complex) used += e.Value;
  if (used < Data.size()) data.insert(data.end(), Data.begin() + static_cast<ptrdiff_t>(used), Data.end());
  Data = std::move(data);
  // Instance now holds the new entry count and both sizes match the rebuilt data; parsed_ false
  // marks the held values as no longer matching Data.
  SetInstance(static_cast<int32_t>(items.size()));
  TotalDataSize = static_cast<int64_t>(Data.size());
  LoadedDataSize = TotalDataSize;
  parsed_ = false;
}

void TEscherXlsxShapeRecord::CopyValuesTo(TEscherXlsxShapeRecord& copy) const {
  copy.parsed_ = parsed_;
  copy.rotateTextWithShape_ = rotateTextWithShape_;
  copy.tooltip_ = tooltip_;
  copy.geometry_ = geometry_;  // shared: a geometry is not changed in place
  copy.title_ = title_;
  copy.description_ = description_;
  copy.textProperties_ = textProperties_;
  copy.shapeType_ = shapeType_;
  copy.childAnchor_ = childAnchor_;
  // Every value except the geometry is cloned, and null stays null.
  copy.shapeOptions_ = shapeOptions_ ? shapeOptions_->Clone() : nullptr;
  copy.fill_ = fill_ ? fill_->CloneIntf() : nullptr;
  copy.line_ = line_ ? line_->CloneIntf() : nullptr;
  copy.shapeExtra_ = shapeExtra_ ? shapeExtra_->Clone() : nullptr;
  copy.objectExtra_ = objectExtra_ ? objectExtra_->CloneIntf() : nullptr;
}

std::unique_ptr<TEscherRecord> TEscherXlsxShapeRecord::Clone() const {
  // CloneAs makes the record copy, and the parsed values are added to it afterwards.
  std::unique_ptr<TEscherXlsxShapeRecord> copy = CloneAs<TEscherXlsxShapeRecord>();
  CopyValuesTo(*copy);
  return copy;
}

// Returns the first contained record of this type, or null when there is none.
TEscherXlsxShapeRecord* FindXlsxShapeRecord(const TEscherContainerRecord& container) {
  for (int32_t i = 0; i < container.ContainedRecords.Count(); ++i)
    if (auto* record = dynamic_cast<TEscherXlsxShapeRecord*>(container.ContainedRecords[i])) return record;
  return nullptr;
}

}  // namespace dzv
