#pragma once
// What the engine keeps of an xlsx file without modelling it: elements as
// XML text, written back at their place on save, and package parts as bytes
// with the parts they refer to.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/containers/PackageBase.h"
#include "engine/core/BaseRecord.h"
#include "engine/core/KeptData.h"
#include "platform/rtl/UString.h"

namespace dzv {

// A record that exists only in xlsx files: it takes no space in a BIFF8
// stream and writes nothing there.
class TXlsxBaseRecord : public TBaseRecord {
 public:
  std::unique_ptr<TBaseRecord> Clone(TSheetInfo* /*sheetInfo*/) const override { return ShallowClone(); }
  uint16_t GetId() const override { return 0; }
  void SaveToStream(IDataStream& /*writer*/, TSaveData* /*saveData*/, int32_t /*row*/) override {}
  int32_t TotalSize() const override { return 0; }
  int32_t TotalSizeNoHeaders() const override { return 0; }
};

struct TXlsxAttribute {
  plat::UString Namespace;  // that its prefix names; empty without prefix
  plat::UString LocalName;
  plat::UString Value;
  plat::UString Prefix;
};

// The element that must enclose a kept one when it is written back.
struct TParentTag {
  plat::UString LocalName;
  plat::UString Namespace;
  plat::UString Prefix;
  std::vector<TXlsxAttribute> Attributes;
};

// One kept element. mc:AlternateContent blocks in it are resolved as they
// are read: each Choice's content stays in place, each Fallback's goes, and
// namespace declarations that stood only on the removed wrappers move onto
// the element, so the text stays well-formed.
class TFutureStorageRecord : public TXlsxBaseRecord {
 public:
  explicit TFutureStorageRecord(plat::UStringView xml);

  const plat::UString& Text() const { return text_; }
  // No enclosing element unless a subclass says otherwise.
  virtual TParentTag GetParentTag() const { return TParentTag(); }
  // The key by which a writer picks kept elements; empty here.
  virtual plat::UString GetKey() const { return plat::UString(); }
  // The clone carries the same text.
  std::unique_ptr<TBaseRecord> ShallowClone() const override;

 protected:
  struct TKeepText {};
  TFutureStorageRecord(TKeepText, plat::UString text) : text_(std::move(text)) {}

 private:
  plat::UString text_;
};

// The kept elements of one place of the model, in reading order. Equal
// storages hold the same record objects, so a clone equals only itself.
class TFutureStorage : public TDudoZovObject, public IKeptData {
 public:
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  // Outside 0 .. count - 1: the containers' range error.
  const TFutureStorageRecord& GetItem(int32_t index) const;
  void Add(std::unique_ptr<TFutureStorageRecord> record) { items_.push_back(std::move(record)); }

  std::unique_ptr<TFutureStorage> Clone() const;
  static std::unique_ptr<TFutureStorage> CloneOrNil(const TFutureStorage* storage) {
    return storage == nullptr ? nullptr : storage->Clone();
  }
  std::unique_ptr<IKeptData> CloneKept() const override { return Clone(); }
  bool Equals(const TDudoZovObject* other) const override;
  bool KeptEquals(const IKeptData& other) const override;

 private:
  std::vector<std::unique_ptr<TFutureStorageRecord>> items_;
};

// Appends a record, making the storage on first use; no record, no change.
void AddFutureStorage(std::unique_ptr<TFutureStorage>& storage, std::unique_ptr<TFutureStorageRecord> record);
void AddFutureStorage(std::unique_ptr<IKeptData>& storage, std::unique_ptr<TFutureStorageRecord> record);

// A kept package part with the relationship it was reached by and the
// parts it refers to, ordered by relationship id.
class TPartsAndRelationships : public TDudoZovObject {
 public:
  TPartsAndRelationships() : TPartsAndRelationships(true) {}
  // Without the children list when withChildren is false.
  static std::unique_ptr<TPartsAndRelationships> CreateBare(bool withChildren) {
    return std::unique_ptr<TPartsAndRelationships>(new TPartsAndRelationships(withChildren));
  }

  std::shared_ptr<const plat::TBytes> Data = std::make_shared<const plat::TBytes>();
  plat::UString ContentType;
  TRelationship Relationship;

  bool HasChildrenList() const { return children_ != nullptr; }
  // Empty without a list.
  const std::vector<std::unique_ptr<TPartsAndRelationships>>& Children() const;
  void AddChild(std::unique_ptr<TPartsAndRelationships> child);

  // A deep copy: own bytes, a copy of each child.
  std::unique_ptr<TPartsAndRelationships> Clone() const;
  // A new holder without its own list that shares the bytes and takes over
  // the children; this one keeps no children list.
  std::unique_ptr<TPartsAndRelationships> MoveToNew();

 private:
  explicit TPartsAndRelationships(bool withChildren);
  std::unique_ptr<std::vector<std::unique_ptr<TPartsAndRelationships>>> children_;
};

}  // namespace dzv
