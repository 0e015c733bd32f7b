/*
 * Keeps a shape's property table: a map from 14-bit property id to a value that is a number, a
 * complex byte blob, a reference to a picture entry in the blip store, or an empty picture. Decode
 * turns the loaded bytes into Options and takes one reference on each picture entry only after
 * every entry has parsed. BuildData writes the map back as fixed entries in id order, followed by
 * the complex data. Setters keep TotalDataSize and the entry count in step with the map through
 * AddSize. The record points its shape container's OPT at itself, joins the drawing's picture list
 * while it holds a picture, registers in the by-name and by-id caches, and leaves all of these
 * when destroyed.
 */
#include "engine/drawingrecords/EscherOPT.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ByteRoutines.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/XlsMessages.h"
#include "engine/core/RowColSize.h"
#include "engine/drawing/BlipTransform.h"
#include "engine/drawing/ThemeStyles.h"
#include "engine/containers/Pictures.h"
#include "engine/drawingrecords/BlipEntry.h"
#include "engine/drawingrecords/BlipStore.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/ObjSubrecords.h"
#include "engine/drawingrecords/RuleRecords.h"
#include "engine/drawingrecords/TextBoxData.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/ShapeRecords.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {


// Raised when a store position, complex size or group coordinate list falls outside what exists.
[[noreturn]] void RaiseRange() { throw plat::ERangeError(std::string_view("Range check error")); }
[[noreturn]] void RaiseAssertion() { throw EDudoZovException(u"TEscherOPTRecord: table size (Assertion failure)"); }
[[noreturn]] void RaiseNoStore() { throw EDudoZovException(u"BStore can't be null (Assertion failure)"); }

// Property ids whose complex data is an array with a 6-byte header.
bool IsArrayProperty(int32_t id) {
  switch (id) {
    // For these ids GetComplexPropertySize reads the size from the array header rather than
    // trusting the operand.
    case 0x0145: case 0x0146: case 0x0151: case 0x0152: case 0x0155: case 0x0157: case 0x0197: case 0x01CF:
    case 0x0383: case 0x03A0: case 0x0504: case 0x0508: case 0x054F: case 0x058F: case 0x05CF: case 0x060F:
      return true;
    default: return false;
  }
}

enum class TStringEncoding { Ascii, Utf8, Utf16 };
// Two ids use single bytes and UTF-8; every other id's string is taken as UTF-16 little-endian,
// both when GetString reads it and when SetString writes it.
TStringEncoding EncodingOf(int32_t id) {
  if (id == 0x00C1) return TStringEncoding::Ascii;
  if (id == 0x030C) return TStringEncoding::Utf8;
  return TStringEncoding::Utf16;
}

// The store's entry equal to entry (which is then freed), else entry
// inserted where the store's order puts it; no reference is taken.
TEscherBSERecord* FindOrInsertBlip(TEscherBStoreRecord& store, std::unique_ptr<TEscherBSERecord> entry) {
  // Find fills index with either the matching entry's position or the place where entry would be
  // inserted, so the same index serves both branches.
  int32_t index = 0;
  if (!store.ContainedRecords.Find(entry.get(), index)) {
    entry->SetParent(&store);
    // Sorted is saved and put back around Insert, so inserting at the position Find chose leaves
    // the list flagged as it was.
    const bool sorted = store.ContainedRecords.Sorted;
    store.ContainedRecords.Insert(index, std::move(entry));
    store.ContainedRecords.Sorted = sorted;
  }
  // When a match was found, entry is never moved and is freed as this function returns; the caller
  // gets the store's existing entry.
  return static_cast<TEscherBSERecord*>(store.ContainedRecords[index]);
}

// The bytes a value takes when written: one fixed entry (a 16-bit word and a 32-bit operand), plus
// the blob for complex values; numbers and blips add nothing more.
int64_t SizeOf(const TEscherSubRecordValue& v) {
  return kEscherOPTEntrySize + (v.IsComplex() ? static_cast<int64_t>(v.Data.size()) : 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// TEscherSubRecordValue

const char16_t* EscherValueKindName(TEscherValueKind kind) {
  switch (kind) {
    case TEscherValueKind::Empty: return u"Empty";
    case TEscherValueKind::Number: return u"Number";
    case TEscherValueKind::BSE: return u"BSE";
    case TEscherValueKind::ComplexData: return u"ComplexData";
    case TEscherValueKind::EmptyBlip: return u"EmptyBlip";
  }
  return u"";
}

TEscherSubRecordValue TEscherSubRecordValue::CreateEmptyBlip() {
  TEscherSubRecordValue v;
  v.Kind = TEscherValueKind::EmptyBlip;
  return v;
}

TEscherSubRecordValue TEscherSubRecordValue::CreateNumber(uint32_t value) {
  TEscherSubRecordValue v;
  v.Kind = TEscherValueKind::Number;
  v.Value = value;
  return v;
}

TEscherSubRecordValue TEscherSubRecordValue::CreateBlip(TEscherBSERecord* blip) {
  TEscherSubRecordValue v;
  v.Kind = TEscherValueKind::BSE;
  v.Blip = blip;
  return v;
}

// Value is reused to keep the entry's 0x4000 flag, so BuildData can write the complex word back as
// 0xC000 or 0x8000 as it was read.
TEscherSubRecordValue TEscherSubRecordValue::CreateComplex(plat::TBytes data, bool fBid) {
  TEscherSubRecordValue v;
  v.Kind = TEscherValueKind::ComplexData;
  v.Data = std::move(data);
  v.Value = fBid ? 1 : 0;
  return v;
}

// Every As... accessor goes through this check, so reading a value as the wrong kind raises core
// error 192 with the actual and expected kind names instead of returning a stale field.
void TEscherSubRecordValue::Expect(TEscherValueKind kind) const {
  if (Kind != kind)
    DzvRaiseCoreError(192, {plat::UString(EscherValueKindName(Kind)), plat::UString(EscherValueKindName(kind))});
}

uint32_t TEscherSubRecordValue::AsNumber() const {
  Expect(TEscherValueKind::Number);
  return Value;
}
TEscherBSERecord* TEscherSubRecordValue::AsBlip() const {
  Expect(TEscherValueKind::BSE);
  return Blip;
}
const plat::TBytes& TEscherSubRecordValue::AsComplexData() const {
  Expect(TEscherValueKind::ComplexData);
  return Data;
}
bool TEscherSubRecordValue::AsComplexFlag() const {
  Expect(TEscherValueKind::ComplexData);
  return Value != 0;
}

// Converts to signed 16.16 fixed point: floor of x times 65536, clamped to the int32 range, with
// NaN or infinity giving 0. For example 1.5 gives 98304 (0x00018000) and -0.5 gives -32768, stored
// as 0xFFFF8000.
uint32_t ToFixed(double x) {
  const double f = std::floor(x * 65536.0);
  const int64_t v = std::isfinite(f) ? static_cast<int64_t>(std::clamp(f, -2147483648.0, 2147483647.0)) : 0;
  return static_cast<uint32_t>(v);
}

// For ordinary complex values the operand is the byte count. For the listed array ids it reads the
// element count at offset 0 and the element size at offset 4, then adds the 6 header bytes: 3
// elements of 8 bytes give 30. A size word with the high bit set is negated as int16 and divided
// by 4: 0xFFF0 reads as -16 and gives 4.
int64_t GetComplexPropertySize(int32_t id, uint32_t op, const plat::TBytes& data, int64_t complexPos) {
  if (op == 0 || !IsArrayProperty(id)) return op;
  const int64_t nElems = BytesGetUInt16(data, complexPos);
  const uint16_t cbElem = BytesGetUInt16(data, complexPos + 4);
  const int64_t elemSize = (cbElem & 0x8000) == 0 ? cbElem : -static_cast<int64_t>(static_cast<int16_t>(cbElem)) / 4;
  return nElems * elemSize + 6;
}

// ---------------------------------------------------------------------------
// TEscherOPTRecord: construction, decoding and encoding

TEscherOPTRecord::TEscherOPTRecord(const TEscherRecordHeader& header, TEscherDwgGroupCache* groupCache,
                                   TEscherDwgCache* dwgCache, TEscherContainerRecord* parent)
    : TEscherDataRecord(header, groupCache, dwgCache, parent) {
  // After InitOptions, PictureDefault is reset again, so a new record starts with it unset rather
  // than false.
  InitOptions();
  PictureDefault.reset();
  Register();
}

// Builds an empty table with a fresh OPT header that holds no entries yet.
TEscherOPTRecord::TEscherOPTRecord(TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache,
                                   TEscherContainerRecord* parent)
    : TEscherOPTRecord(TEscherRecordHeader::Make(3, 0, kEscherOPTId, 0), groupCache, dwgCache, parent) {}

// With live caches the table hands back its blip references and leaves the caches. When only the
// store outlives it, the counts are left as they are, and each entry is just told to forget this
// holder. Either way the container stops pointing at this record.
TEscherOPTRecord::~TEscherOPTRecord() {
  if (CacheAlive()) {
    ReleaseBlips();
    LeaveCaches();
  } else if (DwgGroupCache != nullptr && DwgGroupCache->BStore != nullptr) {
    // The whole drawing goes and the counts stay; the store, still there,
    // no longer waits for these holders.
    for (int32_t id : BlipIds) {
      auto it = Options.find(id);
      if (it != Options.end() && it->second.IsBlip() && it->second.Blip != nullptr) it->second.Blip->ForgetHolder();
    }
  }
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent); sp != nullptr && sp->OPT == this)
    sp->OPT = nullptr;
}

// Clears every decoded value and the cached fill, so that decoding or copying starts from an empty
// table.
void TEscherOPTRecord::InitOptions() {
  BlipIds.clear();
  Options.clear();
  PictureDefault = false;
  cachedFill_.reset();
}

// Only a shape container records the table; any other parent is left unchanged.
void TEscherOPTRecord::Register() {
  if (auto* sp = dynamic_cast<TEscherSpContainerRecord*>(Parent)) sp->OPT = this;
}

// Re-registers under the new parent, so its OPT points at this table once the table has moved.
TEscherRecord* TEscherOPTRecord::SetParent(TEscherContainerRecord* parent) {
  TEscherRecord::SetParent(parent);
  Register();
  return this;
}

// Adds the table only once; the IndexOf check keeps repeated calls from listing it twice.
void TEscherOPTRecord::JoinPictureList() {
  if (DwgCache != nullptr && DwgCache->OPTCache && DwgCache->OPTCache->IndexOf(this) < 0) DwgCache->OPTCache->Add(this);
}

void TEscherOPTRecord::LeaveCaches() {
  if (DwgCache == nullptr) return;
  if (DwgCache->OPTCache) DwgCache->OPTCache->Remove(this);
  if (DwgCache->OptByNameCache) {
    DwgCache->OptByNameCache->RemoveByName(this);
    // The shape id the table was indexed by: while its container goes, the
    // container no longer answers for the shape.
    if (registeredId_ >= 0) DwgCache->OptByNameCache->RemoveById(registeredId_);
  }
}

// The id is saved next to the cache entry so that LeaveCaches can remove it later without asking
// the container again.
void TEscherOPTRecord::RegisterShapeId() {
  if (DwgCache == nullptr || !DwgCache->OptByNameCache) return;
  DwgCache->OptByNameCache->AddById(this);
  registeredId_ = GetShapeId();
}

// Sorts by the anchor's first row; a table with no patriarch, container or base client anchor
// sorts as 0.
int64_t TEscherOPTRecord::GetSortKey() const {
  if (DwgCache == nullptr || DwgCache->Patriarch == nullptr) return 0;
  const TEscherSpContainerRecord* c = ShapeContainer();
  const auto* anchor = c != nullptr ? dynamic_cast<const TEscherBaseClientAnchorRecord*>(c->ClientAnchor) : nullptr;
  return anchor != nullptr ? anchor->Row1 : 0;
}

int64_t TEscherOPTRecord::GetImageIndex() const {
  // The picture list is renumbered first, so ImageIndex reflects the list as it is now and not as
  // it was when last numbered.
  if (DwgCache != nullptr && DwgCache->OPTCache) DwgCache->OPTCache->Renumber();
  return ImageIndex;
}

// BlipIds is swapped out before any Release, and each value's pointer is cleared before its entry
// is released, so the table never keeps an id or pointer for a reference it has already given
// back.
void TEscherOPTRecord::ReleaseBlips() {
  // Each blip value holds one reference on its entry.
  std::vector<int32_t> ids;
  ids.swap(BlipIds);
  for (int32_t id : ids) {
    auto it = Options.find(id);
    if (it != Options.end() && it->second.IsBlip() && it->second.Blip != nullptr) {
      TEscherBSERecord* blip = it->second.Blip;
      it->second.Blip = nullptr;
      blip->Release();
    }
  }
}

TEscherBStoreRecord* TEscherOPTRecord::RequireStore() const {
  if (DwgGroupCache == nullptr || DwgGroupCache->BStore == nullptr) RaiseNoStore();
  return DwgGroupCache->BStore;
}

// Positions are 1-based as stored in the file: position 1 is item 0, and 0 or anything past the
// store's count raises a range error.
TEscherBSERecord* TEscherOPTRecord::BlipAtPosition(uint32_t position) const {
  if (DwgGroupCache == nullptr || DwgGroupCache->BStore == nullptr) RaiseRange();
  const TEscherRecordList& list = DwgGroupCache->BStore->ContainedRecords;
  if (position < 1 || position > static_cast<uint32_t>(list.Count())) RaiseRange();
  auto* bse = dynamic_cast<TEscherBSERecord*>(list.GetItem(static_cast<int32_t>(position - 1)));
  if (bse == nullptr) throw plat::EInvalidOperation(std::string_view("Invalid class typecast"));
  return bse;
}

void TEscherOPTRecord::AfterCreate(IWorkbookApi*) { Decode(); }

void TEscherOPTRecord::LoadFromBytes(const plat::TBytes& bytes) {
  Data = bytes;
  TotalDataSize = static_cast<int64_t>(bytes.size());
  LoadedDataSize = TotalDataSize;
  Decode();
}

void TEscherOPTRecord::Decode() {
  const int32_t n = Instance();
  const auto decodeEntries = [&] {
    const plat::TBytes& data = Data;
    // Complex data starts right after the n fixed entries and is consumed in entry order; for
    // example, with 3 entries the first blob begins after 3 fixed entries.
    int64_t complexPos = static_cast<int64_t>(n) * kEscherOPTEntrySize;
    for (int32_t i = 0; i < n; ++i) {
      const int64_t p = static_cast<int64_t>(i) * kEscherOPTEntrySize;
      // The entry must fit both in the size the header declared and in the bytes actually held.
      if (p + kEscherOPTEntrySize > TotalDataSize || p + kEscherOPTEntrySize > static_cast<int64_t>(data.size()))
        DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
      const uint16_t w = BytesGetUInt16(data, p);
      const uint32_t op = static_cast<uint32_t>(BytesGetUInt32(data, p + 2));
      // The low 14 bits are the id; bit 0x8000 marks complex data; for non-complex entries bit
      // 0x4000 marks a picture reference.
      const int32_t id = w & 0x3FFF;
      if ((w & 0x8000) != 0) {
        const int64_t size = GetComplexPropertySize(id, op, data, complexPos);
        if (size < 0 || complexPos + size > static_cast<int64_t>(data.size())) RaiseRange();
        // A repeated complex id raises an error, while a repeated simple id is replaced through
        // Store.
        if (Options.count(id) != 0) RaiseDuplicatedKey();
        plat::TBytes bytes(data.begin() + complexPos, data.begin() + complexPos + size);
        complexPos += size;
        Store(id, TEscherSubRecordValue::CreateComplex(std::move(bytes), (w & 0x4000) != 0));
      } else if ((w & 0x4000) != 0) {
        PictureDefault = true;
        // A picture operand of zero, or one that is negative as int32, becomes an empty picture
        // rather than a store lookup.
        if (static_cast<int32_t>(op) <= 0) {
          Store(id, TEscherSubRecordValue::CreateEmptyBlip());
        } else {
          TEscherBSERecord* blip = BlipAtPosition(op);
          Store(id, TEscherSubRecordValue::CreateBlip(blip));
          if (std::find(BlipIds.begin(), BlipIds.end(), id) == BlipIds.end()) BlipIds.push_back(id);
          // The table joins the picture list when it gains its first picture id, not on later
          // ones.
          if (BlipIds.size() == 1) JoinPictureList();
        }
      } else {
        Store(id, TEscherSubRecordValue::CreateNumber(op));
      }
    }
  };
  try {
    decodeEntries();
  } catch (...) {
    // The pictures count this table as a holder only once all of it has
    // loaded: a table that fails before then holds none of them, so that
    // freeing it gives back nothing it never took (a picture another shape
    // shows stays in the store).
    for (auto& [id, v] : Options)
      if (v.IsBlip()) v.Blip = nullptr;
    BlipIds.clear();
    throw;
  }
  // One loaded reference is noted per id that still holds a picture after duplicates were
  // replaced.
  for (int32_t id : BlipIds) Options[id].AsBlip()->NoteLoadedReference();
  // A table that repeats an id keeps the last value: the header is counted
  // again from what is kept, so the record can be saved.
  int64_t size = 0;
  for (const auto& [id, v] : Options) size += SizeOf(v);
  // For example, a table declaring 2 entries of 6 bytes with the same id keeps one: size 6, lost
  // 6, and the instance drops from 2 to 1.
  const int64_t lost = TotalDataSize - size;
  if (lost != 0 || static_cast<int32_t>(Options.size()) != n) {
    SetInstance(static_cast<int32_t>(Options.size()));
    TotalDataSize = size;
    LoadedDataSize = size;
    // Containers still being loaded count this record's bytes as they were
    // read; they count it from now on as it will be written.
    for (TEscherContainerRecord* p = Parent; p != nullptr && p->LoadedDataSize < p->TotalDataSize; p = p->Parent)
      p->TotalDataSize -= lost;
  }
  // From here on Options is the only copy of the properties; BuildData rebuilds the bytes when the
  // record is saved.
  Data.clear();
  Data.shrink_to_fit();
  if (DwgCache != nullptr && DwgCache->OptByNameCache) {
    DwgCache->OptByNameCache->AddByName(this);
    RegisterShapeId();
  }
}

// Stores a decoded value; a repeated id replaces what was stored.
void TEscherOPTRecord::Store(int32_t id, TEscherSubRecordValue value) {
  auto it = Options.find(id);
  // A picture replaced by a non-picture value leaves BlipIds; nothing is released, because
  // references are only taken once decoding has finished.
  if (it != Options.end() && it->second.IsBlip() && !value.IsBlip())
    BlipIds.erase(std::remove(BlipIds.begin(), BlipIds.end(), id), BlipIds.end());
  Options[id] = std::move(value);
}

// TotalDataSize moves by the byte change and Pre by 16 for each entry, which keeps the header's
// entry count matched to the map; LoadedDataSize follows so the record counts as fully loaded.
void TEscherOPTRecord::AddSize(int64_t bytes, int32_t entries) {
  Pre += entries * 16;
  TotalDataSize += bytes;
  LoadedDataSize = TotalDataSize;
}

plat::TBytes TEscherOPTRecord::BuildData(IRowColSize* sizes) const {
  // Arrows with a kept DrawingML geometry: the head and shaft adjusts are
  // written as the drawing records measure them; the table keeps its own.
  int32_t headId = -1, head = 0, shaftId = -1, shaft = 0;
  if (HasArrowAdjusts()) {
    std::shared_ptr<IRowColSize> own;
    // own holds the sheet sizes made for saving, so they live until the arrow adjusts have been
    // converted.
    if (sizes == nullptr) sizes = SheetSizesForSave(own);
    ConvertArrowAdjusts(GetArrowMeasures(sizes), headId, head, shaftId, shaft);
  }
  // The buffer is sized from TotalDataSize, so every setter must have kept that value equal to the
  // sum of SizeOf over Options; the checks at the end enforce this.
  plat::TBytes out(static_cast<size_t>(std::max<int64_t>(TotalDataSize, 0)));
  int64_t complexPtr = static_cast<int64_t>(Options.size()) * kEscherOPTEntrySize;
  int64_t pos = 0;
  // Writes one fixed entry and raises if the fixed area would run into the complex data.
  auto put = [&](uint16_t word, uint32_t op) {
    if (pos + kEscherOPTEntrySize > static_cast<int64_t>(out.size())) RaiseAssertion();
    BytesSetUInt16(out, pos, word);
    BytesSetUInt32(out, pos + 2, op);
    pos += kEscherOPTEntrySize;
  };
  // Options is ordered by id, so entries and their blobs come out in ascending id order whatever
  // order they were read or set in.
  for (const auto& [id, v] : Options) {
    const uint16_t word = static_cast<uint16_t>(id & 0x3FFF);
    switch (v.Kind) {
      case TEscherValueKind::ComplexData: {
        put(static_cast<uint16_t>(word | (v.Value != 0 ? 0xC000 : 0x8000)), static_cast<uint32_t>(v.Data.size()));
        if (complexPtr + static_cast<int64_t>(v.Data.size()) > static_cast<int64_t>(out.size())) RaiseAssertion();
        std::copy(v.Data.begin(), v.Data.end(), out.begin() + complexPtr);
        complexPtr += static_cast<int64_t>(v.Data.size());
        break;
      }
      case TEscherValueKind::BSE: {
        const TEscherBStoreRecord* store = RequireStore();
        // A picture is written as its 1-based position in the store at save time; an entry no
        // longer in the store raises an assertion.
        const int32_t index = store->ContainedRecords.IndexOf(v.Blip);
        if (index < 0) RaiseAssertion();
        put(static_cast<uint16_t>(word | 0x4000), static_cast<uint32_t>(index + 1));
        break;
      }
      case TEscherValueKind::EmptyBlip: put(static_cast<uint16_t>(word | 0x4000), 0); break;
      default: {
        uint32_t op = v.Value;
        // Only plain numbers take the converted arrow adjusts; headId and shaftId stay -1 when no
        // conversion ran.
        if (id == headId) op = static_cast<uint32_t>(head);
        else if (id == shaftId) op = static_cast<uint32_t>(shaft);
        put(word, op);
        break;
      }
    }
  }
  // Both cursors must land exactly on their ends; any gap means TotalDataSize and the entry count
  // disagree with Options.
  if (pos != static_cast<int64_t>(Options.size()) * kEscherOPTEntrySize) RaiseAssertion();
  if (complexPtr != static_cast<int64_t>(out.size())) RaiseAssertion();
  return out;
}

void TEscherOPTRecord::SaveToStream(IDataStream& writer, TSaveData* saveData, TBreakList& breaks) {
  // Data holds bytes only while the write runs and is cleared afterwards, even on failure, so
  // Options stays the single source.
  Data = BuildData();
  try {
    TEscherDataRecord::SaveToStream(writer, saveData, breaks);
  } catch (...) {
    Data.clear();
    throw;
  }
  Data.clear();
}

// ---------------------------------------------------------------------------
// Reading

int32_t TEscherOPTRecord::GetInt(int32_t id, int32_t defaultValue) const {
  auto it = Options.find(id);
  // A missing id gives the default, but a present value of another kind raises through AsNumber
  // rather than falling back.
  return it == Options.end() ? defaultValue : static_cast<int32_t>(it->second.AsNumber());
}

uint32_t TEscherOPTRecord::GetUInt(int32_t id, uint32_t defaultValue) const {
  auto it = Options.find(id);
  return it == Options.end() ? defaultValue : it->second.AsNumber();
}

double TEscherOPTRecord::GetFixed(int32_t id, double defaultValue) const {
  auto it = Options.find(id);
  // Read as signed 16.16: 98304 gives 1.5 and 0xFFFF8000 gives -0.5.
  return it == Options.end() ? defaultValue : static_cast<int32_t>(it->second.AsNumber()) / 65536.0;
}

// The upper 16 bits say which lower bits are set on purpose. With mask 0x0002, value 0x00020002
// gives true, 0x00020000 gives false, and 0x00000002 gives the default because its upper bit is
// clear. A mask of several bits needs all of them set in the low half.
bool TEscherOPTRecord::GetBool(int32_t id, uint32_t mask, std::optional<bool> defaultValue) const {
  const uint32_t value = GetUInt(id, 0);
  if ((value & (mask << 16)) != 0) return (value & mask) == mask;
  return defaultValue.value_or(false);
}

// A missing id reads as 0, so this is false for any non-zero mask; a zero mask is always true.
bool TEscherOPTRecord::GetBits(int32_t id, uint32_t mask) const { return (GetUInt(id, 0) & mask) == mask; }

plat::UString TEscherOPTRecord::GetString(int32_t id) const {
  auto it = Options.find(id);
  if (it == Options.end() || !it->second.IsComplex()) return {};
  const plat::TBytes& d = it->second.Data;
  plat::UString s;
  switch (EncodingOf(id)) {
    case TStringEncoding::Ascii: s = plat::FromLatin1(std::string_view(reinterpret_cast<const char*>(d.data()), d.size())); break;
    case TStringEncoding::Utf8: s = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(d.data()), d.size())); break;
    case TStringEncoding::Utf16:
      // Bytes are paired little-endian; an odd trailing byte is dropped.
      for (size_t i = 0; i + 1 < d.size(); i += 2) s.push_back(static_cast<char16_t>(d[i] | (d[i + 1] << 8)));
      break;
  }
  while (!s.empty() && s.back() == u'\0') s.pop_back();
  return s;
}

plat::TBytes TEscherOPTRecord::GetComplexBytes(int32_t id) const {
  auto it = Options.find(id);
  return it == Options.end() || !it->second.IsComplex() ? plat::TBytes() : it->second.Data;
}

TEscherBSERecord* TEscherOPTRecord::GetBlip(int32_t id) const {
  auto it = Options.find(id);
  // A missing id raises here, unlike the number getters, and an empty picture raises through
  // AsBlip.
  if (it == Options.end()) RaiseKeyNotFound();
  return it->second.AsBlip();
}

int64_t TEscherOPTRecord::GetPropertySize(int32_t id) const {
  auto it = Options.find(id);
  return it == Options.end() ? 0 : SizeOf(it->second);
}

// ---------------------------------------------------------------------------
// Writing

void TEscherOPTRecord::SetInt(int32_t id, int32_t value, std::optional<int32_t> defaultValue) {
  // cachedFill_ is cleared whenever id 0x0181 is set, even when the value turns out unchanged or
  // is deleted.
  if (id == 0x0181) cachedFill_.reset();
  // A value equal to the given default is removed instead of stored, because a missing id reads
  // back as that default.
  if (defaultValue && *defaultValue == value) {
    DeleteProperty(id);
    return;
  }
  auto it = Options.find(id);
  if (it != Options.end()) {
    // A picture is deleted first so its reference is released, then the number is inserted as a
    // new entry below.
    if (it->second.IsBlip()) {
      DeleteProperty(id);
    } else {
      const int64_t old = SizeOf(it->second);
      it->second = TEscherSubRecordValue::CreateNumber(static_cast<uint32_t>(value));
      // The entry count stays the same; only the size changes, for example by -10 when a number
      // replaces a complex value carrying 10 bytes of data.
      AddSize(kEscherOPTEntrySize - old, 0);
      return;
    }
  }
  Options[id] = TEscherSubRecordValue::CreateNumber(static_cast<uint32_t>(value));
  AddSize(kEscherOPTEntrySize, 1);
}

void TEscherOPTRecord::SetUInt(int32_t id, uint32_t value, std::optional<uint32_t> defaultValue) {
  std::optional<int32_t> d;
  if (defaultValue) d = static_cast<int32_t>(*defaultValue);
  SetInt(id, static_cast<int32_t>(value), d);
}

// Defaults are compared after fixed conversion, so values closer than 1/65536 count as equal and
// cause a deletion.
void TEscherOPTRecord::SetFixed(int32_t id, double x, std::optional<double> defaultValue) {
  std::optional<int32_t> d;
  if (defaultValue) d = static_cast<int32_t>(ToFixed(*defaultValue));
  SetInt(id, static_cast<int32_t>(ToFixed(x)), d);
}

// Only a number supplies current; blobs and pictures count as 0. With bits 0x4 and current 0x3, OR
// gives 0x7 and AND gives 0. With both set the result is (bits & current) | current, which equals
// current.
void TEscherOPTRecord::SetBits(int32_t id, uint32_t bits, bool orWithCurrent, bool andWithCurrent) {
  const uint32_t current = HasProperty(id) && Options.at(id).IsNumber() ? Options.at(id).Value : 0;
  uint32_t value = bits;
  if (andWithCurrent) value &= current;
  if (orWithCurrent) value |= current;
  SetInt(id, static_cast<int32_t>(value), std::nullopt);
}

void TEscherOPTRecord::SetString(int32_t id, const plat::UString& text) {
  if (text.empty()) {
    DeleteProperty(id);
    return;
  }
  plat::UString s = text;
  // A NUL terminator is stored with the text in every encoding.
  s.push_back(u'\0');
  plat::TBytes bytes;
  switch (EncodingOf(id)) {
    case TStringEncoding::Ascii:
      // Single-byte ids keep only the low byte of each UTF-16 unit.
      for (char16_t c : s) bytes.push_back(static_cast<uint8_t>(c));
      break;
    case TStringEncoding::Utf8: {
      const std::string u = plat::ToUtf8(s);
      bytes.assign(u.begin(), u.end());
      break;
    }
    case TStringEncoding::Utf16:
      for (char16_t c : s) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
      }
      break;
  }
  SetComplex(id, &bytes);
}

void TEscherOPTRecord::SetComplex(int32_t id, const plat::TBytes* bytes) {
  bool fBid = true;
  // An existing blob keeps its 0x4000 flag; a new blob gets the flag set.
  if (auto it = Options.find(id); it != Options.end() && it->second.IsComplex()) fBid = it->second.Value != 0;
  DeleteProperty(id);
  // A null bytes pointer just removes the property.
  if (bytes == nullptr) return;
  Options[id] = TEscherSubRecordValue::CreateComplex(*bytes, fBid);
  AddSize(kEscherOPTEntrySize + static_cast<int64_t>(bytes->size()), 1);
}

void TEscherOPTRecord::DeleteProperty(int32_t id) {
  auto it = Options.find(id);
  if (it == Options.end()) return;
  // The size and blip are read before erasing, because the iterator is invalid afterwards; the
  // reference is given back only once the value is gone from the map.
  const int64_t size = SizeOf(it->second);
  TEscherBSERecord* blip = it->second.IsBlip() ? it->second.Blip : nullptr;
  Options.erase(it);
  AddSize(-size, -1);
  if (blip != nullptr) {
    BlipIds.erase(std::remove(BlipIds.begin(), BlipIds.end(), id), BlipIds.end());
    blip->Release();
  }
}

void TEscherOPTRecord::DeletePropertyRange(int32_t first, int32_t last) {
  std::vector<int32_t> ids;
  // The range is inclusive at both ends. Ids are collected first because DeleteProperty erases
  // from Options while the loop would still be walking it.
  for (auto it = Options.lower_bound(first); it != Options.end() && it->first <= last; ++it) ids.push_back(it->first);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) DeleteProperty(*it);
}

// ---------------------------------------------------------------------------
// Pictures

int32_t TEscherOPTRecord::AddBlip(const plat::TBytes& picture, int32_t pictureType) {
  TEscherBStoreRecord* store = RequireStore();
  // Returns whatever index the store's AddBlip reports; AddBlipProperty uses it as a 0-based
  // position in the store.
  return store->AddBlip(CreateBlipEntry(picture, pictureType, store->Parent, DwgGroupCache));
}

void TEscherOPTRecord::AddBlipProperty(int32_t id, const plat::TBytes& picture) {
  // The picture type is detected from the bytes, starting at offset 0.
  const int32_t index = AddBlip(picture, static_cast<int32_t>(GetImageTypeAt(picture, 0)));
  auto* entry = static_cast<TEscherBSERecord*>(RequireStore()->ContainedRecords[index]);
  // Deleting first releases any picture the id held and drops it from BlipIds, so the push below
  // cannot list the id twice.
  DeleteProperty(id);
  BlipIds.push_back(id);
  Options[id] = TEscherSubRecordValue::CreateBlip(entry);
  AddSize(kEscherOPTEntrySize, 1);
  if (BlipIds.size() == 1) JoinPictureList();
}

void TEscherOPTRecord::ReplaceBlip(TEscherBSERecord* entry) {
  // Raises when the table holds no picture to replace.
  if (BlipIds.empty()) DzvRaiseXlsError(EscherMsg::ErrProcessingEscher);
  for (int32_t id : BlipIds) {
    TEscherSubRecordValue& v = Options.at(id);
    // Ids already pointing at entry are skipped, so entry gains exactly one reference per id that
    // moves to it, and the old entry loses one.
    if (v.Blip == entry) continue;
    entry->AddRef();
    TEscherBSERecord* old = v.Blip;
    v = TEscherSubRecordValue::CreateBlip(entry);
    if (old != nullptr) old->Release();
  }
}

void TEscherOPTRecord::ReplaceBlipFromData(const plat::TBytes& picture, int32_t pictureType) {
  TEscherBStoreRecord* store = RequireStore();
  TEscherBSERecord* found =
      FindOrInsertBlip(*store, CreateBlipEntry(picture, pictureType, store->Parent, DwgGroupCache));
  // A new entry has no references: one is taken here for ReplaceBlip to
  // hand over, and given back when nothing took it.
  found->AddRef();
  ReplaceBlip(found);
  found->Release();
}

int32_t TEscherOPTRecord::GetBlipIndex() const {
  if (BlipIds.empty()) return -1;
  // The index, type and stream answers need a single picture; a table holding several raises
  // instead of choosing one.
  if (BlipIds.size() > 1) DzvRaiseXlsError(EscherMsg::ErrProcessingEscher);
  const int32_t index = RequireStore()->ContainedRecords.IndexOf(Options.at(BlipIds[0]).Blip);
  // Gives a 1-based store position, or -1 when there is no picture or the entry is no longer in
  // the store.
  return index < 0 ? -1 : index + 1;
}

int32_t TEscherOPTRecord::GetImageType() const {
  if (BlipIds.empty()) return static_cast<int32_t>(TXlsImgType::Unknown);
  if (BlipIds.size() > 1) DzvRaiseXlsError(EscherMsg::ErrProcessingEscher);
  return static_cast<int32_t>(Options.at(BlipIds[0]).AsBlip()->GetImageType());
}

void TEscherOPTRecord::SaveBlipToStream(plat::TStream& stream) const {
  if (BlipIds.empty()) return;
  if (BlipIds.size() > 1) DzvRaiseXlsError(EscherMsg::ErrProcessingEscher);
  Options.at(BlipIds[0]).AsBlip()->SaveGraphicToStream(stream);
}

// ---------------------------------------------------------------------------
// The shape

TEscherSpContainerRecord* TEscherOPTRecord::ShapeContainer() const {
  return dynamic_cast<TEscherSpContainerRecord*>(Parent);
}

// -1 means the table has no shape container or no shape record.
int64_t TEscherOPTRecord::GetShapeId() const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  return c != nullptr && c->Sp != nullptr ? c->Sp->GetShapeId() : -1;
}

int32_t TEscherOPTRecord::GetShapeType() const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  // Gives 4095 when there is no shape record to ask.
  return c != nullptr && c->Sp != nullptr ? c->Sp->GetShapeType() : 4095;
}

// Does nothing when there is no shape record.
void TEscherOPTRecord::SetShapeType(int32_t shapeType) {
  if (TEscherSpContainerRecord* c = ShapeContainer(); c != nullptr && c->Sp != nullptr) c->Sp->SetShapeType(shapeType);
}

TMsObj* TEscherOPTRecord::GetMsObj() const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  if (c == nullptr) return nullptr;
  for (int32_t i = 0; i < c->ContainedRecords.Count(); ++i) {
    auto* data = dynamic_cast<TEscherClientDataRecord*>(c->ContainedRecords[i]);
    // Text box records are skipped, so the first client data record of another kind supplies the
    // object.
    if (data != nullptr && dynamic_cast<TEscherClientTextBoxRecord*>(data) == nullptr) return data->Obj();
  }
  return nullptr;
}

TTXO* TEscherOPTRecord::GetTXO() const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  if (c == nullptr) return nullptr;
  for (int32_t i = 0; i < c->ContainedRecords.Count(); ++i)
    if (auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(c->ContainedRecords[i]))
      return dynamic_cast<TTXO*>(box->ClientData.get());
  return nullptr;
}

bool TEscherOPTRecord::ObjSays(bool (TMsObj::*question)() const) const {
  const TMsObj* obj = GetMsObj();
  // Every Is... query below is false when the shape has no object record.
  return obj != nullptr && (obj->*question)();
}
TPartsAndRelationships* TEscherOPTRecord::GetObjectParts() const {
  const TMsObj* obj = GetMsObj();
  return obj != nullptr ? obj->GetRelationships() : nullptr;
}

TCellAddressRange TEscherOPTRecord::GetLinkedPictureRange(IWorkbookApi* workbook) const {
  const TMsObj* obj = GetMsObj();
  // A shape that is not a linked picture gives an empty range without evaluating any formula.
  if (obj == nullptr || !obj->IsLinkedPicture()) return TCellAddressRange::Empty();
  return obj->GetFormulaRange(workbook, ObjFt::PictFmla);
}

bool TEscherOPTRecord::IsOleIcon() const { return ObjSays(&TMsObj::IsIcon); }
bool TEscherOPTRecord::IsDde() const { return ObjSays(&TMsObj::IsDde); }
bool TEscherOPTRecord::IsAutoLoad() const { return ObjSays(&TMsObj::IsAutoLoad); }
bool TEscherOPTRecord::IsActiveX() const { return ObjSays(&TMsObj::IsActiveX); }
bool TEscherOPTRecord::IsFormControl() const { return ObjSays(&TMsObj::IsFormControl); }
bool TEscherOPTRecord::IsOleObject() const { return ObjSays(&TMsObj::IsOleObject); }

bool TEscherOPTRecord::IsConnector() const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  return c != nullptr && c->Sp != nullptr && (c->Sp->GetFlags() & TEscherSpRecord::kConnector) != 0;
}

// groupCoords is both input and output: the child anchor is worked out from the coordinates
// already there, and then, only when this shape is the first member of its group and holds a group
// record, its group box replaces them for the shapes that follow.
void TEscherOPTRecord::GetAnchors(std::vector<int64_t>& groupCoords, TClientAnchor& anchor,
                                  TChildAnchor& childAnchor) const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  // Without a patriarch or container the anchor is reset, and groupCoords and childAnchor are left
  // untouched.
  if (DwgCache == nullptr || DwgCache->Patriarch == nullptr || c == nullptr) {
    anchor = TClientAnchor();
    return;
  }
  const auto* client = dynamic_cast<const TEscherImageAnchorRecord*>(c->ClientAnchor);
  anchor = client != nullptr ? client->GetAnchor() : TClientAnchor();
  const auto* group = dynamic_cast<const TEscherSpgrContainerRecord*>(c->Parent);
  if (group == nullptr || group->ContainedRecords.Count() == 0) return;
  const auto* child = dynamic_cast<const TEscherBaseChildAnchorRecord*>(c->ChildAnchor);
  const TEscherSpgrRecord* groupShape = nullptr;
  if (group->ContainedRecords[0] == c)
    for (int32_t i = 0; i < c->ContainedRecords.Count() && groupShape == nullptr; ++i)
      groupShape = dynamic_cast<const TEscherSpgrRecord*>(c->ContainedRecords[i]);
  // Fewer than four coordinates means no group box is known yet, so childAnchor keeps its value.
  if (child != nullptr && groupCoords.size() >= 4) ChildAnchorFromGroup(groupCoords, *child, childAnchor);
  if (groupShape != nullptr) {
    const std::array<int64_t, 4> box = groupShape->GetAnchor();
    groupCoords.assign(box.begin(), box.end());
  }
}

// Only image client anchors are updated; any other anchor type, or a missing patriarch, makes this
// a no-op.
void TEscherOPTRecord::SetAnchor(const TClientAnchor& anchor, const IAnchorSheet* sheet) {
  TEscherSpContainerRecord* c = ShapeContainer();
  if (DwgCache == nullptr || DwgCache->Patriarch == nullptr || c == nullptr) return;
  if (auto* client = dynamic_cast<TEscherImageAnchorRecord*>(c->ClientAnchor)) client->SetAnchor(anchor, sheet);
}

void TEscherOPTRecord::GetHeaderAnchor(THeaderOrFooterAnchor& anchor) const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  const auto* header = DwgCache != nullptr && DwgCache->Patriarch != nullptr && c != nullptr
                           ? dynamic_cast<const TEscherHeaderAnchorRecord*>(c->ClientAnchor)
                           : nullptr;
  // A non-header anchor gives a default header anchor.
  anchor = header != nullptr ? header->GetSize() : THeaderOrFooterAnchor();
}

void TEscherOPTRecord::SetHeaderAnchor(const THeaderOrFooterAnchor& anchor) {
  TEscherSpContainerRecord* c = ShapeContainer();
  if (DwgCache == nullptr || DwgCache->Patriarch == nullptr || c == nullptr) return;
  if (auto* header = dynamic_cast<TEscherHeaderAnchorRecord*>(c->ClientAnchor)) header->SetSize(anchor);
}

TEscherConnectorRuleRecord* TEscherOPTRecord::GetConnectorRule() const {
  const TEscherSpContainerRecord* c = ShapeContainer();
  // Finds the solver rule whose connector is this shape; it gives null without a solver or shape
  // record.
  if (DwgCache == nullptr || DwgCache->Solver == nullptr || c == nullptr || c->Sp == nullptr) return nullptr;
  const TEscherRecordList& rules = DwgCache->Solver->ContainedRecords;
  for (int32_t i = 0; i < rules.Count(); ++i)
    if (auto* rule = dynamic_cast<TEscherConnectorRuleRecord*>(rules[i]); rule != nullptr && rule->ConnectorShape == c->Sp)
      return rule;
  return nullptr;
}

// Gives the child box as fractions of the group box. Group 0,0,1000,500 with child 250,100,750,400
// gives 0.25, 0.2, 0.75, 0.8. A group with zero or negative width or height leaves result
// unchanged.
void TEscherOPTRecord::ChildAnchorFromGroup(const std::vector<int64_t>& groupCoords,
                                            const TEscherBaseChildAnchorRecord& childAnchor, TChildAnchor& result) {
  if (groupCoords.size() < 4) RaiseRange();
  const double left = static_cast<double>(groupCoords[0]);
  const double top = static_cast<double>(groupCoords[1]);
  const double width = static_cast<double>(groupCoords[2] - groupCoords[0]);
  const double height = static_cast<double>(groupCoords[3] - groupCoords[1]);
  if (width <= 0 || height <= 0) return;
  result = TChildAnchor::Create((childAnchor.Left - left) / width, (childAnchor.Top - top) / height,
                                (childAnchor.Right - left) / width, (childAnchor.Bottom - top) / height);
}

// ---------------------------------------------------------------------------
// Copies

std::unique_ptr<TEscherRecord> TEscherOPTRecord::Clone() const {
  // Fields that CloneAs does not copy are copied here.
  auto c = CloneAs<TEscherOPTRecord>();
  c->PictureDefault = PictureDefault;
  c->ImageIndex = ImageIndex;
  c->cachedFill_ = cachedFill_;
  c->GradientAlphas = GradientAlphas;
  CopyKeptObjects(*c);
  return c;
}

namespace {

// Number values of these ids are the ones CopyTo checks for palette references when copying to
// another workbook.
bool IsPaletteColorProperty(int32_t id) {
  return id == 0x0181 || id == 0x0183 || id == 0x01C0 || id == 0x01C2 || id == 0x0201 || id == 0x0287;
}

TUIColor PaletteEntry(IColorWorkbook* workbook, int32_t index) {
  // Only indexes 0 to 55 are looked up, in the 1-based workbook palette; anything else, or no
  // workbook, gives ARGB 0.
  if (workbook == nullptr || index < 0 || index > 55) return TUIColor::FromArgb(0);
  return workbook->GetColorPalette(index + 1);
}

}  // namespace

// Copies the table into the target caches. Within one workbook the copy shares the same store
// entries. Into another workbook, palette colours are made explicit where the palettes differ, and
// pictures are re-homed in the target store. Each picture id in the copy takes its own reference.
std::unique_ptr<TEscherRecord> TEscherOPTRecord::CopyTo(int32_t, int32_t, TCoreSheetInfo* copyContext,
                                                        TEscherDwgGroupCache* groupCache, TEscherDwgCache* dwgCache) {
  std::unique_ptr<TEscherRecord> base = CopyBase(copyContext, groupCache, dwgCache);
  auto* copy = static_cast<TEscherOPTRecord*>(base.get());
  copy->InitOptions();
  copy->PictureDefault = PictureDefault;
  copy->cachedFill_ = cachedFill_ ? cachedFill_->CloneIntf() : nullptr;
  const bool otherWorkbook = groupCache != DwgGroupCache;
  IColorWorkbook* source = otherWorkbook && DwgGroupCache ? ColorWorkbookOf(DwgGroupCache->Workbook) : nullptr;
  IColorWorkbook* target = otherWorkbook && groupCache ? ColorWorkbookOf(groupCache->Workbook) : nullptr;
  for (const auto& [id, v] : Options) {
    TEscherSubRecordValue value = v;
    // Handles number values below 0xF0000000 whose top byte has bit 0x08 set. The low 16 bits
    // minus 8 give the index: 0x0800000A gives index 2, read from source palette entry 3.
    if (otherWorkbook && IsPaletteColorProperty(id) && v.IsNumber() && v.Value < 0xF0000000u &&
        ((v.Value >> 24) & 0x08) != 0) {
      const int32_t index = static_cast<int32_t>(v.Value & 0xFFFF) - 8;
      const TUIColor from = PaletteEntry(source, index);
      // The source colour is written as 0x01000000 with red in the low byte, then green and blue;
      // when both palettes match, the value is kept.
      if (from.ToArgb() != PaletteEntry(target, index).ToArgb())
        value.Value = 0x01000000u | from.GetR() | (static_cast<uint32_t>(from.GetG()) << 8) |
                      (static_cast<uint32_t>(from.GetB()) << 16);
    }
    copy->Options[id] = std::move(value);
  }
  if (otherWorkbook && !BlipIds.empty()) {
    TEscherBStoreRecord* store = copy->RequireStore();
    for (int32_t id : BlipIds) {
      std::unique_ptr<TEscherRecord> entryCopy =
          Options.at(id).Blip->CopyTo(0, 0, copyContext, groupCache, nullptr);
      std::unique_ptr<TEscherBSERecord> entry(static_cast<TEscherBSERecord*>(entryCopy.release()));
      // An equal entry already in the target store is reused, and an unmatched copy is inserted
      // there.
      copy->Options[id] = TEscherSubRecordValue::CreateBlip(FindOrInsertBlip(*store, std::move(entry)));
    }
  }
  for (int32_t id : BlipIds) {
    copy->BlipIds.push_back(id);
    // This reference is the copy's own, taken in both the same-workbook and the other-workbook
    // cases; the destructor or ReleaseBlips gives it back.
    copy->Options.at(id).Blip->AddRef();
  }
  if (blipTransforms_) copy->blipTransforms_ = blipTransforms_->Clone();
  CopyKeptObjects(*copy);
  copy->Register();
  if (!BlipIds.empty()) copy->JoinPictureList();
  // The copy registers in the target drawing's caches, not the source's.
  if (dwgCache != nullptr && dwgCache->OptByNameCache) {
    dwgCache->OptByNameCache->AddByName(copy);
    copy->RegisterShapeId();
  }
  return base;
}

}  // namespace dzv
