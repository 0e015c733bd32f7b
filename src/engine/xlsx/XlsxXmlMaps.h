#pragma once
// A workbook's XML maps (the MapInfo vocabulary: schemas, maps and their
// data bindings). Nothing in them is interpreted: they are read from the
// XML maps part of a package, kept by the workbook globals, handed to and
// taken from the workbook API as copies, and written back. Every class
// compares and hashes by value.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/biff8/XlsxKeptLists.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace dzv {

class TOpenXmlReader;
class TOpenXmlWriter;
class TWorkbookGlobals;

class TXmlMapSchema : public TDudoZovObject {
 public:
  plat::UString Id, SchemaRef, Namespace, SchemaLanguage;
  // The schema element's first child element as XML text.
  plat::UString Content;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

using TDataBindingLoadMode = int32_t;

class TXmlMapDataBinding : public TDudoZovObject {
 public:
  plat::UString DataBindingName;
  bool FileBinding = false;
  int64_t ConnectionId = 0;
  plat::UString FileBindingName;
  TDataBindingLoadMode LoadMode = 0;
  // The binding's first child element as XML text.
  plat::UString Content;
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

class TXmlMapMap : public TDudoZovObject {
 public:
  int64_t Id = 0;
  plat::UString Name, RootElement, SchemaId;
  bool ShowImportExportValidationErrors = false, AutoFit = false, Append = false, PreserveSortAFLayout = false,
       PreserveFormat = false;
  // Made with the map, always there.
  std::unique_ptr<TXmlMapDataBinding> DataBinding = std::make_unique<TXmlMapDataBinding>();
  // Every field, the binding's fields copied into this map's binding.
  void CopyFrom(const TXmlMapMap& source);
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;
};

// The maps of a workbook as the API hands them out; indexes are 0-based and
// raise "Index out of bounds" outside the list.
class IXmlMap {
 public:
  virtual ~IXmlMap() = default;
  virtual TXmlMapSchema& AddSchema() = 0;
  virtual TXmlMapMap& AddMap() = 0;
  virtual TXmlMapSchema& GetSchema(int32_t index) const = 0;
  virtual TXmlMapMap& GetMap(int32_t index) const = 0;
  virtual void ClearSchemas() = 0;
  virtual void ClearMaps() = 0;
  // Empties both lists (and, without a source, the selection namespaces);
  // otherwise takes deep copies of the source's schemas and maps.
  virtual void Assign(const IXmlMap* source) = 0;
  virtual std::shared_ptr<IXmlMap> Clone() const = 0;
  virtual plat::UString GetSelectionNamespaces() const = 0;
  virtual void SetSelectionNamespaces(const plat::UString& value) = 0;
  virtual int32_t SchemaCount() const = 0;
  virtual int32_t MapCount() const = 0;
  virtual bool IsEmpty() const = 0;
};

class TXmlMap final : public TRefCountObject, public IXmlMap, public IXlsxKeptList {
 public:
  TXmlMapSchema& AddSchema() override;
  TXmlMapMap& AddMap() override;
  TXmlMapSchema& GetSchema(int32_t index) const override;
  TXmlMapMap& GetMap(int32_t index) const override;
  void ClearSchemas() override { schemas_.clear(); }
  void ClearMaps() override { maps_.clear(); }
  void Assign(const IXmlMap* source) override;
  std::shared_ptr<IXmlMap> Clone() const override;
  plat::UString GetSelectionNamespaces() const override { return selectionNamespaces_; }
  void SetSelectionNamespaces(const plat::UString& value) override { selectionNamespaces_ = value; }
  int32_t SchemaCount() const override { return static_cast<int32_t>(schemas_.size()); }
  int32_t MapCount() const override { return static_cast<int32_t>(maps_.size()); }
  bool IsEmpty() const override { return selectionNamespaces_.empty() && schemas_.empty() && maps_.empty(); }
  bool Equals(const TDudoZovObject* other) const override;
  int32_t GetHashCode() const override;

 private:
  plat::UString selectionNamespaces_;
  std::vector<std::unique_ptr<TXmlMapSchema>> schemas_;
  std::vector<std::unique_ptr<TXmlMapMap>> maps_;
};

// The XML maps part of a package into the globals' map (elements matched by
// local name, so either conformance class reads); nothing without a part.
void ReadXlsxXmlMapsPart(TOpenXmlReader& reader, TWorkbookGlobals& globals);
// The part "/xl/xmlMaps.xml", related from the workbook part under
// relNumber, in the transitional namespace in either class; nothing for an
// empty map.
void WriteXlsxXmlMapsPart(TOpenXmlWriter& writer, const TWorkbookGlobals& globals, int32_t relNumber);

}  // namespace dzv
