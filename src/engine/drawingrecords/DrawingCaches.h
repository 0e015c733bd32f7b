#pragma once
// Indexes of a sheet drawing that let the workbook find objects without
// walking the record tree: records by kind in creation order, client-data
// records by object id, shape property tables by picture order, by shape
// name and by shape id, and the object paths by which callers name a shape.
// The indexes never own the records: records add themselves when they are
// created or loaded and leave when they are freed.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/core/DzvMessages.h"
#include "engine/drawingrecords/EscherRecord.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TCoreDeletedRanges;
class TEscherClientDataRecord;
class TEscherSpgrContainerRecord;
struct TSheetInfo;

// Records of one class in the order they registered.
template <typename T>
class TEscherRecordCache {
 public:
  bool Sorted = false;
  bool NeedsRenumber = false;

  void Add(T* record) {
    items_.push_back(record);
    Sorted = false;
    NeedsRenumber = true;
  }
  // Nothing when the record is not in the cache.
  void Remove(const T* record) {
    auto it = std::find(items_.begin(), items_.end(), record);
    if (it != items_.end()) items_.erase(it);
  }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  T* Item(int32_t index) const {
    if (index < 0 || index >= Count()) throw plat::ERangeError(std::string_view("Index out of bounds"));
    return items_[static_cast<size_t>(index)];
  }
  int32_t IndexOf(const T* record) const {
    auto it = std::find(items_.begin(), items_.end(), record);
    return it == items_.end() ? -1 : static_cast<int32_t>(it - items_.begin());
  }
  // Empty, without allocating.
  void Clear() noexcept {
    items_.clear();
    Sorted = false;
    NeedsRenumber = false;
  }
  void Exchange(int32_t a, int32_t b) {
    std::swap(items_.at(static_cast<size_t>(a)), items_.at(static_cast<size_t>(b)));
    Sorted = false;
  }

  // The drawing's operations, handed to every record in list order. A
  // record may not leave the cache while they run.
  void ArrangeInsertRowsAndCols(const TXlsCellRange& range, int32_t rowCount, bool forced,
                                TCoreSheetInfo* sheetInfo, int32_t colCount) {
    for (size_t i = 0; i < items_.size(); ++i)
      items_[i]->ArrangeInsertRowsAndCols(range, rowCount, forced, sheetInfo, colCount);
  }
  void ArrangeMoveRange(const TXlsCellRange& range, int32_t rowOffset, TCoreSheetInfo* sheetInfo,
                        int32_t colOffset) {
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->ArrangeMoveRange(range, rowOffset, sheetInfo, colOffset);
  }
  void ArrangeRenameTable(const plat::UString& oldName, const plat::UString& newName) {
    for (size_t i = 0; i < items_.size(); ++i) items_[i]->ArrangeRenameTable(oldName, newName);
  }

 protected:
  std::vector<T*> items_;
};

// The client-data records of a sheet drawing and the index by object id.
// The index is built on the first lookup and catches up with records added
// since; lookups may run from several threads while no record is added or
// removed.
class TEscherObjCache : public TEscherRecordCache<TEscherClientDataRecord> {
 public:
  void Remove(const TEscherClientDataRecord* record);
  void Clear() noexcept;
  // The record with that object id, or none; of two with the same id that
  // one catch-up indexes, the one at the lower position.
  TEscherClientDataRecord* FindById(int32_t objId);
  // Handed to every record's object data in list order.
  void PrepareSheetDelete();
  void ArrangeCopySheet(const TSheetInfo& info);
  void UpdateDeletedRanges(TCoreDeletedRanges& deleted);

 private:
  std::mutex lock_;
  std::unique_ptr<std::unordered_map<int32_t, TEscherClientDataRecord*>> index_;
  int32_t indexed_ = 0;
};

// Lookups of shapes by name and by shape id, for object paths: the found
// table's shape container.
class IShapeFinder {
 public:
  virtual ~IShapeFinder() = default;
  virtual TEscherRecord* FindShapeByName(const plat::UString& name) = 0;
  virtual TEscherRecord* FindShapeByIdText(const plat::UString& text) = 0;
};

// The text as a 64-bit integer; false when it is not one.
bool ParseShapeIdText(const plat::UString& text, int64_t& value);

// Property tables of a drawing's pictures (TOpt: the property table record,
// with GetShapeId, GetShapeName, GetSortKey and SetImageIndex).
template <typename TOpt>
class TEscherOPTCacheOf : public TEscherRecordCache<TOpt> {
 public:
  // Every table's image index becomes its position + 1, once after changes.
  void Renumber() {
    if (!this->NeedsRenumber) return;
    for (size_t i = 0; i < this->items_.size(); ++i) this->items_[i]->SetImageIndex(static_cast<int64_t>(i) + 1);
    this->NeedsRenumber = false;
  }
  // By sort key: the kept key, else the top row of the shape's anchor.
  void Sort() {
    std::stable_sort(this->items_.begin(), this->items_.end(),
                     [](const TOpt* a, const TOpt* b) { return a->GetSortKey() < b->GetSortKey(); });
    this->Sorted = true;
    this->NeedsRenumber = true;
  }
};

// Property tables by shape name (names compare exactly) and by shape id,
// with the drawing numbers (shape id div 1,024) in use.
template <typename TOpt>
class TEscherOptByNameCacheOf : public IShapeFinder {
 public:
  void AddById(TOpt* opt) {
    const int64_t id = opt->GetShapeId();
    if (id < 0) {
      pending_.push_back(opt);
      return;
    }
    Map(id, opt);
  }
  void AddByName(TOpt* opt) {
    const plat::UString name = opt->GetShapeName();
    if (name.empty()) return;
    std::vector<TOpt*>& chain = byName_[name];
    // A new table goes second in an existing chain.
    chain.insert(chain.empty() ? chain.end() : chain.begin() + 1, opt);
  }
  // Removal never fails: a pending table without a shape id stays pending.
  void RemoveById(int64_t shapeId) {
    Flush(false);
    if (byId_.erase(shapeId) == 0) return;
    if (byId_.empty()) return;
    const int64_t number = shapeId / kShapeIdsPerDrawing;
    auto it = byId_.lower_bound(number * kShapeIdsPerDrawing);
    if (it != byId_.end() && it->first / kShapeIdsPerDrawing == number) return;
    auto pos = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (pos != numbers_.end() && *pos == number) numbers_.erase(pos);
  }
  void RemoveByName(const TOpt* opt) {
    Forget(opt);
    Flush(false);
    const plat::UString name = opt->GetShapeName();
    auto it = byName_.find(name);
    if (it == byName_.end()) return;
    auto& chain = it->second;
    chain.erase(std::remove(chain.begin(), chain.end(), opt), chain.end());
    if (chain.empty()) byName_.erase(it);
  }
  // Drops a table that is being freed from the pending list.
  void Forget(const TOpt* opt) { pending_.erase(std::remove(pending_.begin(), pending_.end(), opt), pending_.end()); }

  TOpt* FindUniqueByName(const plat::UString& name) const {
    auto it = byName_.find(name);
    return it != byName_.end() && it->second.size() == 1 ? it->second.front() : nullptr;
  }
  plat::UString GetUniquePath(const plat::UString& name) const {
    return FindUniqueByName(name) != nullptr ? plat::UString(u"@") + name : plat::UString();
  }
  TOpt* FindById(int64_t shapeId) {
    Flush(true);
    auto it = byId_.find(shapeId);
    return it == byId_.end() ? nullptr : it->second;
  }
  TOpt* FindByIdText(const plat::UString& text) {
    int64_t id = 0;
    return ParseShapeIdText(text, id) ? FindById(id) : nullptr;
  }
  std::vector<int64_t> GetDrawingNumbers() const { return numbers_; }
  // Empty, without allocating.
  void Clear() noexcept {
    byName_.clear();
    byId_.clear();
    numbers_.clear();
    pending_.clear();
  }

  TEscherRecord* FindShapeByName(const plat::UString& name) override {
    TOpt* opt = FindUniqueByName(name);
    return opt != nullptr ? opt->Parent : nullptr;
  }
  TEscherRecord* FindShapeByIdText(const plat::UString& text) override {
    TOpt* opt = FindByIdText(text);
    return opt != nullptr ? opt->Parent : nullptr;
  }

 private:
  static constexpr int64_t kShapeIdsPerDrawing = 1024;
  std::map<plat::UString, std::vector<TOpt*>> byName_;
  std::map<int64_t, TOpt*> byId_;
  std::vector<int64_t> numbers_;
  std::vector<TOpt*> pending_;

  void Map(int64_t id, TOpt* opt) {
    byId_[id] = opt;
    const int64_t number = id / kShapeIdsPerDrawing;
    auto pos = std::lower_bound(numbers_.begin(), numbers_.end(), number);
    if (pos == numbers_.end() || *pos != number) numbers_.insert(pos, number);
  }
  // Pending tables whose shape id is known now go into the index. A table
  // still without an id is an internal error for a lookup; a removal leaves
  // it pending.
  void Flush(bool strict) {
    std::vector<TOpt*> still;
    for (TOpt* opt : pending_) {
      const int64_t id = opt->GetShapeId();
      if (id < 0) {
        if (strict) DzvRaiseCoreError(0);
        still.push_back(opt);
        continue;
      }
      Map(id, opt);
    }
    pending_.swap(still);
  }
};

// The first child of container that is a client-data record, or none.
TEscherClientDataRecord* FindClientData(const TEscherContainerRecord* container);

// The shape or group container an object path names. Without a path, the
// object at the 0-based index among the drawing's top-level objects. "\2\1":
// the first number (1-based) replaces the index, the others are child
// positions inside groups (0 is the group's own shape). "@name": the shape
// with that unique name; "|123": the shape with that shape id. Anything that
// finds nothing is xls message 58; a drawing without patriarch message 20.
TEscherContainerRecord* FindObjectByPath(TEscherSpgrContainerRecord* patriarch, int32_t index,
                                         const plat::UString& path, IShapeFinder* finder);

}  // namespace dzv
