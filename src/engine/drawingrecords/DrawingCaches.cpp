/*
 * Creates and clears a sheet drawing's record indexes, keeps the object-id index of client-data
 * records in step as records leave, and turns object paths into shape containers. FindObjectByPath
 * sends "@" and "|" paths to an IShapeFinder. It walks backslash paths from the patriarch's
 * top-level objects down through group children, checking each number with ParseShapeIdText. A
 * path that resolves to nothing raises message 58 with the path text.
 */
#include "engine/drawingrecords/DrawingCaches.h"

#include "engine/core/XlsMessages.h"
#include "engine/drawingrecords/ClientAnchorRecords.h"
#include "engine/drawingrecords/ClientDataRecords.h"
#include "engine/drawingrecords/EscherMessages.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/RadioButtonCache.h"
#include "engine/drawingrecords/ShapeRecords.h"

namespace dzv {

namespace {
// Raised with the path text as its only argument each time FindObjectByPath gives up.
constexpr int32_t kErrObjectPath = 58;
}  // namespace

TEscherDwgCache::TEscherDwgCache()
    : ObjCache(std::make_unique<TEscherObjCache>()),
      AnchorCache(std::make_unique<TEscherAnchorCache>()),
      RadioButtonCache(std::make_unique<TRadioButtonCache>()),
      OPTCache(std::make_unique<TEscherOPTCache>()),
      OptByNameCache(std::make_unique<TEscherOptByNameCache>()) {}

TEscherDwgCache::~TEscherDwgCache() = default;

// In place: a drawing freed while a failure unwinds (out of memory among
// others) empties its indexes without asking for memory.
void TEscherDwgCache::ClearRecordIndexes() noexcept {
  if (ObjCache) ObjCache->Clear();
  if (AnchorCache) AnchorCache->Clear();
  if (RadioButtonCache) RadioButtonCache->Clear();
  if (OPTCache) OPTCache->Clear();
  if (OptByNameCache) OptByNameCache->Clear();
  MaxObjId = 0;
}

// ---------------------------------------------------------------------------
// TEscherObjCache

void TEscherObjCache::Clear() noexcept {
  TEscherRecordCache::Clear();
  // Dropping the map and zeroing indexed_ makes the next FindById rebuild the index from position
  // 0.
  index_.reset();
  indexed_ = 0;
}

void TEscherObjCache::Remove(const TEscherClientDataRecord* record) {
  // The vector is changed before the lock is taken; the lock guards only the index and indexed_.
  const int32_t position = IndexOf(record);
  if (position < 0) return;
  items_.erase(items_.begin() + position);
  std::lock_guard<std::mutex> guard(lock_);
  if (index_) {
    // Only this record's own entry is erased, so a record with the same id that holds the entry
    // keeps it.
    auto it = index_->find(record->GetObjId());
    if (it != index_->end() && it->second == record) index_->erase(it);
  }
  // Records after it moved one place down.
  if (position < indexed_) --indexed_;
}

TEscherClientDataRecord* TEscherObjCache::FindById(int32_t objId) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!index_) index_ = std::make_unique<std::unordered_map<int32_t, TEscherClientDataRecord*>>();
    // From the end down, so that of equal ids the lower position stays.
    for (int32_t i = Count() - 1; i >= indexed_; --i) {
      TEscherClientDataRecord* record = items_[static_cast<size_t>(i)];
      (*index_)[record->GetObjId()] = record;
    }
    indexed_ = Count();
  }
  auto it = index_->find(objId);
  return it == index_->end() ? nullptr : it->second;
}

void TEscherObjCache::PrepareSheetDelete() {
  // Records without object data are skipped; the same holds for the two loops below.
  for (TEscherClientDataRecord* r : items_)
    if (r->ClientData) r->ClientData->PrepareSheetDelete();
}

void TEscherObjCache::ArrangeCopySheet(const TSheetInfo& info) {
  for (TEscherClientDataRecord* r : items_)
    if (r->ClientData) r->ClientData->ArrangeCopySheet(info);
}

void TEscherObjCache::UpdateDeletedRanges(TCoreDeletedRanges& deleted) {
  for (TEscherClientDataRecord* r : items_)
    if (r->ClientData) r->ClientData->UpdateDeletedRanges(deleted);
}

// ---------------------------------------------------------------------------

bool ParseShapeIdText(const plat::UString& text, int64_t& value) {
  // Twenty characters fit a sign and 19 digits, enough for "-9223372036854775808".
  if (text.empty() || text.size() > 20) return false;
  size_t i = 0;
  const bool negative = text[0] == u'-';
  if (negative || text[0] == u'+') i = 1;
  if (i == text.size()) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    // Stops before v * 10 + 9 could pass the 64-bit unsigned limit.
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<uint64_t>(c - u'0');
  }
  // A magnitude one above INT64_MAX is let through only with a minus sign; 0 - v then wraps to
  // INT64_MIN.
  if (v > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return false;
  value = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

TEscherClientDataRecord* FindClientData(const TEscherContainerRecord* container) {
  if (container == nullptr) return nullptr;
  // The record type picks the candidate; the cast only confirms it, so the
  // other children of a shape cost no type test.
  for (int32_t i = 0; i < container->ContainedRecords.Count(); ++i) {
    TEscherRecord* r = container->ContainedRecords[i];
    if (r->Id != kEscherClientDataId) continue;
    if (auto* cd = dynamic_cast<TEscherClientDataRecord*>(r)) return cd;
  }
  return nullptr;
}

TEscherContainerRecord* FindObjectByPath(TEscherSpgrContainerRecord* patriarch, int32_t index,
                                         const plat::UString& path, IShapeFinder* finder) {
  // A missing patriarch fails before the path is read, whatever its form.
  if (patriarch == nullptr) DzvRaiseXlsError(EscherMsg::ErrLoadingEscher);
  auto fail = [&path]() { DzvRaiseXlsError(kErrObjectPath, {path}); };
  // Without a finder, found stays null and the path fails like a name that matches nothing.
  if (!path.empty() && (path[0] == u'@' || path[0] == u'|')) {
    TEscherRecord* found = nullptr;
    if (finder != nullptr) {
      const plat::UString rest = path.substr(1);
      found = path[0] == u'@' ? finder->FindShapeByName(rest) : finder->FindShapeByIdText(rest);
    }
    // The cast of a null pointer is null, so a missing shape and a non-container both fail here.
    auto* container = dynamic_cast<TEscherContainerRecord*>(found);
    if (container == nullptr) fail();
    return container;
  }
  std::vector<int64_t> steps;
  if (!path.empty()) {
    if (path[0] != u'\\') fail();
    size_t pos = 1;
    // Running to pos == size lets a trailing backslash or a lone "\" yield an empty part, which
    // the parse rejects.
    while (pos <= path.size()) {
      size_t end = path.find(u'\\', pos);
      if (end == plat::UString::npos) end = path.size();
      int64_t n = 0;
      if (!ParseShapeIdText(path.substr(pos, end - pos), n)) fail();
      steps.push_back(n);
      pos = end + 1;
    }
    if (steps.empty()) fail();
    // The 1-based first number becomes the index; "\2\1" gives index 1.
    if (steps[0] < 1 || steps[0] > INT32_MAX) fail();
    index = static_cast<int32_t>(steps[0] - 1);
  }
  // The patriarch's first child is the group's own shape; objects follow.
  const TEscherRecordList& top = patriarch->ContainedRecords;
  // Top-level child 0 is the group's own shape, so index 1 picks top[2].
  if (index < 0 || index + 1 >= top.Count()) fail();
  auto* current = dynamic_cast<TEscherContainerRecord*>(top[index + 1]);
  if (current == nullptr) fail();
  // For "\2\1" the step 1 takes child 1 of top[2], the first object after that group's own shape.
  for (size_t s = 1; s < steps.size(); ++s) {
    if (steps[s] < 0 || steps[s] >= current->ContainedRecords.Count()) fail();
    current = dynamic_cast<TEscherContainerRecord*>(current->ContainedRecords[static_cast<int32_t>(steps[s])]);
    if (current == nullptr) fail();
  }
  return current;
}

}  // namespace dzv
