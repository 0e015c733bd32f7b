/*
 * Holds a workbook's XML maps as value objects and moves them between the MapInfo part of a
 * package and the workbook globals. TXmlMap owns its schemas and maps through unique pointers,
 * hands them out by 0-based index and deep-copies them in Assign, which Clone builds on. Reading
 * appends every Schema and Map found under each MapInfo element to the globals' map. Writing emits
 * the whole map as /xl/xmlMaps.xml and relates it from the workbook part. Equality and hashing
 * compare fields and list items in a fixed order, so two lists holding the same items in another
 * order differ.
 */
#include "engine/xlsx/XlsxXmlMaps.h"

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/Hashing.h"
#include "engine/core/MicroCollections.h"
#include "engine/xlsx/XlsxChildren.h"

namespace dzv {

// ---- the model ----

bool TXmlMapSchema::Equals(const TDudoZovObject* other) const {
  // A null pointer or an object of another type fails the cast and compares unequal.
  const auto* o = dynamic_cast<const TXmlMapSchema*>(other);
  return o && Id == o->Id && SchemaRef == o->SchemaRef && Namespace == o->Namespace &&
         SchemaLanguage == o->SchemaLanguage && Content == o->Content;
}
int32_t TXmlMapSchema::GetHashCode() const {
  // The hash covers the same five fields Equals compares, so equal schemas hash alike.
  return HashVarRecArray({Id, SchemaRef, Namespace, SchemaLanguage, Content});
}

bool TXmlMapDataBinding::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TXmlMapDataBinding*>(other);
  return o && DataBindingName == o->DataBindingName && FileBinding == o->FileBinding &&
         ConnectionId == o->ConnectionId && FileBindingName == o->FileBindingName && LoadMode == o->LoadMode &&
         Content == o->Content;
}
int32_t TXmlMapDataBinding::GetHashCode() const {
  return HashVarRecArray({DataBindingName, FileBinding, ConnectionId, FileBindingName, LoadMode, Content});
}

void TXmlMapMap::CopyFrom(const TXmlMapMap& source) {
  Id = source.Id;
  Name = source.Name;
  RootElement = source.RootElement;
  SchemaId = source.SchemaId;
  ShowImportExportValidationErrors = source.ShowImportExportValidationErrors;
  AutoFit = source.AutoFit;
  Append = source.Append;
  PreserveSortAFLayout = source.PreserveSortAFLayout;
  PreserveFormat = source.PreserveFormat;
  *DataBinding = source.DataBinding ? *source.DataBinding : TXmlMapDataBinding();
}

bool TXmlMapMap::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TXmlMapMap*>(other);
  return o && Id == o->Id && Name == o->Name && RootElement == o->RootElement && SchemaId == o->SchemaId &&
         ShowImportExportValidationErrors == o->ShowImportExportValidationErrors && AutoFit == o->AutoFit &&
         Append == o->Append && PreserveSortAFLayout == o->PreserveSortAFLayout &&
         PreserveFormat == o->PreserveFormat && ObjEquals(DataBinding.get(), o->DataBinding.get());
}
int32_t TXmlMapMap::GetHashCode() const {
  // A missing binding contributes 0 in place of its hash.
  return HashVarRecArray({Id, Name, RootElement, SchemaId, ShowImportExportValidationErrors, AutoFit, Append,
                          PreserveSortAFLayout, PreserveFormat, DataBinding ? DataBinding->GetHashCode() : 0});
}

// The new item is owned by the list and returned by reference for the caller to fill. The
// reference stays valid while the item is in the list, because only the owning pointer moves when
// the vector grows.
TXmlMapSchema& TXmlMap::AddSchema() { return *schemas_.emplace_back(std::make_unique<TXmlMapSchema>()); }
TXmlMapMap& TXmlMap::AddMap() { return *maps_.emplace_back(std::make_unique<TXmlMapMap>()); }

TXmlMapSchema& TXmlMap::GetSchema(int32_t index) const {
  // Raises before indexing, e.g. index 2 when the list holds two schemas.
  if (index < 0 || index >= SchemaCount()) RaiseIndexOutOfBounds();
  return *schemas_[static_cast<size_t>(index)];
}

TXmlMapMap& TXmlMap::GetMap(int32_t index) const {
  if (index < 0 || index >= MapCount()) RaiseIndexOutOfBounds();
  return *maps_[static_cast<size_t>(index)];
}

void TXmlMap::Assign(const IXmlMap* source) {
  // Assigning to itself returns at once; clearing first would otherwise destroy the very items it
  // is about to copy.
  if (source == this) return;
  schemas_.clear();
  maps_.clear();
  if (!source) {
    selectionNamespaces_.clear();
    return;
  }
  selectionNamespaces_ = source->GetSelectionNamespaces();
  // Schemas copy by plain assignment into the freshly added item. Maps go through CopyFrom because
  // their unique_ptr binding makes them non-copy-assignable.
  for (int32_t i = 0; i < source->SchemaCount(); ++i) AddSchema() = source->GetSchema(i);
  for (int32_t i = 0; i < source->MapCount(); ++i) AddMap().CopyFrom(source->GetMap(i));
}

std::shared_ptr<IXmlMap> TXmlMap::Clone() const {
  auto copy = std::make_shared<TXmlMap>();
  copy->Assign(this);
  return copy;
}

bool TXmlMap::Equals(const TDudoZovObject* other) const {
  const auto* o = dynamic_cast<const TXmlMap*>(other);
  // The cheap checks on namespaces and list sizes come first; the items are then compared pairwise
  // by position.
  if (!o || selectionNamespaces_ != o->selectionNamespaces_ || schemas_.size() != o->schemas_.size() ||
      maps_.size() != o->maps_.size())
    return false;
  for (size_t i = 0; i < schemas_.size(); ++i)
    if (!schemas_[i]->Equals(o->schemas_[i].get())) return false;
  for (size_t i = 0; i < maps_.size(); ++i)
    if (!maps_[i]->Equals(o->maps_[i].get())) return false;
  return true;
}

int32_t TXmlMap::GetHashCode() const {
  int32_t hash = HashString(selectionNamespaces_);
  // Schemas and maps share one running position, so one schema and one map are mixed in as
  // positions 1 and 2, and reordering items changes the hash.
  int32_t position = 1;
  for (const auto& schema : schemas_) hash = HashCombine(hash, HashTwoInts(position++, schema->GetHashCode()));
  for (const auto& map : maps_) hash = HashCombine(hash, HashTwoInts(position++, map->GetHashCode()));
  return hash;
}

// ---- the part ----

namespace xlsx_xml_maps {
namespace {

// The first child element's XML; the reader moves past the element.
plat::UString ReadFirstChildXml(TOpenXmlReader& reader) {
  plat::UString content;
  bool first = true;
  // Only the first start tag among the children is kept, as its outer XML. Every later child is
  // skipped, so a schema with two child elements keeps only the first.
  ReadChildren(reader, [&] {
    if (first && !reader.IsEndTag()) {
      first = false;
      content = reader.ReadOuterXml();
    } else {
      reader.SkipTag();
    }
  });
  return content;
}

void ReadSchema(TOpenXmlReader& reader, TXmlMap& maps) {
  TXmlMapSchema& schema = maps.AddSchema();
  // Attributes are read while the reader still sits on the Schema start tag, before its children
  // are consumed.
  schema.Id = reader.GetAttribute(u"ID");
  schema.SchemaRef = reader.GetAttribute(u"SchemaRef");
  schema.Namespace = reader.GetAttribute(u"Namespace");
  schema.SchemaLanguage = reader.GetAttribute(u"SchemaLanguage");
  schema.Content = ReadFirstChildXml(reader);
}

void ReadMap(TOpenXmlReader& reader, TXmlMap& maps) {
  TXmlMapMap& map = maps.AddMap();
  // The fallback values passed here equal the field defaults of a newly made map.
  map.Id = reader.GetAttributeAsInt64(u"ID", 0);
  map.Name = reader.GetAttribute(u"Name");
  map.RootElement = reader.GetAttribute(u"RootElement");
  map.SchemaId = reader.GetAttribute(u"SchemaID");
  map.ShowImportExportValidationErrors = reader.GetAttributeAsBool(u"ShowImportExportValidationErrors", false);
  map.AutoFit = reader.GetAttributeAsBool(u"AutoFit", false);
  map.Append = reader.GetAttributeAsBool(u"Append", false);
  map.PreserveSortAFLayout = reader.GetAttributeAsBool(u"PreserveSortAFLayout", false);
  map.PreserveFormat = reader.GetAttributeAsBool(u"PreserveFormat", false);
  ReadChildren(reader, [&] {
    // Children other than DataBinding are skipped. A second DataBinding overwrites the fields of
    // the same binding, since each map owns exactly one.
    if (reader.GetLocalName() != u"DataBinding") return reader.SkipTag();
    TXmlMapDataBinding& binding = *map.DataBinding;
    binding.DataBindingName = reader.GetAttribute(u"DataBindingName");
    binding.FileBinding = reader.GetAttributeAsBool(u"FileBinding", false);
    binding.ConnectionId = reader.GetAttributeAsInt64(u"ConnectionID", 0);
    binding.FileBindingName = reader.GetAttribute(u"FileBindingName");
    // The load mode is read as 64 bits and narrowed to the 32-bit field.
    binding.LoadMode = static_cast<int32_t>(reader.GetAttributeAsInt64(u"DataBindingLoadMode", 0));
    binding.Content = ReadFirstChildXml(reader);
  });
}

void WriteTextIf(TOpenXmlWriter& w, const char16_t* name, const plat::UString& value) {
  // An empty value leaves the attribute out entirely rather than writing it empty.
  if (!value.empty()) w.WriteAttribute(name, value);
}

}  // namespace
}  // namespace xlsx_xml_maps

void ReadXlsxXmlMapsPart(TOpenXmlReader& reader, TWorkbookGlobals& globals) {
  reader.SelectXmlMapsPart();
  TXmlMap& maps = globals.XmlMap();
  while (reader.NextTag()) {
    // End tags are passed over; only MapInfo start elements are processed, and anything else at
    // this level is skipped whole.
    if (reader.IsEndTag()) continue;
    if (reader.GetLocalName() != u"MapInfo") {
      reader.SkipTag();
      continue;
    }
    // Each MapInfo replaces the selection namespaces, while its schemas and maps are appended to
    // whatever the globals' map already holds.
    maps.SetSelectionNamespaces(reader.GetAttribute(u"SelectionNamespaces"));
    ReadChildren(reader, [&] {
      const plat::UStringView name = reader.GetLocalName();
      if (name == u"Schema")
        xlsx_xml_maps::ReadSchema(reader, maps);
      else if (name == u"Map")
        xlsx_xml_maps::ReadMap(reader, maps);
      else
        reader.SkipTag();
    });
  }
}

void WriteXlsxXmlMapsPart(TOpenXmlWriter& w, const TWorkbookGlobals& globals, int32_t relNumber) {
  const TXmlMap& maps = globals.XmlMap();
  // A map with no namespaces, schemas or maps gets no part and no relationship.
  if (maps.IsEmpty()) return;
  w.CreatePart(u"/xl/xmlMaps.xml", u"application/xml");
  w.AddPackageRelationship(u"/xl/workbook.xml", u"xmlMaps.xml", w.GetRelId(relNumber),
                           w.Namespaces()[TOfficeNamespace::RelXmlMaps], 0);
  w.WriteStartElementPrefixed(u"MapInfo", u"", GetOpenXmlNamespaces(false)[TOfficeNamespace::SpreadsheetMain], false);
  // SelectionNamespaces is written even when empty, unlike the other text attributes.
  w.WriteAttribute(u"SelectionNamespaces", maps.GetSelectionNamespaces());
  for (int32_t i = 0; i < maps.SchemaCount(); ++i) {
    const TXmlMapSchema& schema = maps.GetSchema(i);
    w.WriteStartElement2(u"Schema", false);
    xlsx_xml_maps::WriteTextIf(w, u"ID", schema.Id);
    xlsx_xml_maps::WriteTextIf(w, u"SchemaRef", schema.SchemaRef);
    xlsx_xml_maps::WriteTextIf(w, u"Namespace", schema.Namespace);
    xlsx_xml_maps::WriteTextIf(w, u"SchemaLanguage", schema.SchemaLanguage);
    // Content is the outer XML kept on reading, written raw as the schema's child element.
    if (!schema.Content.empty()) w.WriteRaw(schema.Content);
    w.WriteEndElement();
  }
  for (int32_t i = 0; i < maps.MapCount(); ++i) {
    const TXmlMapMap& map = maps.GetMap(i);
    w.WriteStartElement2(u"Map", false);
    // ID and the five flags are always written, the flags as text booleans.
    w.WriteAttributeInt64(u"ID", map.Id);
    xlsx_xml_maps::WriteTextIf(w, u"Name", map.Name);
    xlsx_xml_maps::WriteTextIf(w, u"RootElement", map.RootElement);
    xlsx_xml_maps::WriteTextIf(w, u"SchemaID", map.SchemaId);
    w.WriteAttributeBoolText(u"ShowImportExportValidationErrors", map.ShowImportExportValidationErrors);
    w.WriteAttributeBoolText(u"AutoFit", map.AutoFit);
    w.WriteAttributeBoolText(u"Append", map.Append);
    w.WriteAttributeBoolText(u"PreserveSortAFLayout", map.PreserveSortAFLayout);
    w.WriteAttributeBoolText(u"PreserveFormat", map.PreserveFormat);
    // Every map owns a binding, so a DataBinding element is written for each map even when all its
    // fields are defaults.
    const TXmlMapDataBinding& binding = *map.DataBinding;
    w.WriteStartElement2(u"DataBinding", false);
    xlsx_xml_maps::WriteTextIf(w, u"DataBindingName", binding.DataBindingName);
    w.WriteAttributeBoolText(u"FileBinding", binding.FileBinding);
    w.WriteAttributeInt64(u"ConnectionID", binding.ConnectionId);
    xlsx_xml_maps::WriteTextIf(w, u"FileBindingName", binding.FileBindingName);
    w.WriteAttributeInt(u"DataBindingLoadMode", binding.LoadMode);
    if (!binding.Content.empty()) w.WriteRaw(binding.Content);
    w.WriteEndElement();
    w.WriteEndElement();
  }
  w.WriteEndDocument();
}

}  // namespace dzv
