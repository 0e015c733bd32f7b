/*
 * Streams parts into the zip writer as they are created, while recording each part's content type
 * and each source part's relationships. Close then writes the relationship parts, builds the
 * content types part from those records and closes the zip; any later call does nothing. Content
 * types are written as one Default per extension, taken from the first part seen with that
 * extension, plus an Override for each part whose type differs from its extension's Default.
 */
#include "engine/containers/PackageWriter.h"

#include "engine/containers/XmlWriter.h"
#include "engine/containers/Zip.h"
#include "platform/rtl/Exception.h"

namespace dzv {

TPackageWriter::TPackageWriter(plat::TStream& stream) : zip_(std::make_unique<TZippyWriter>()) { zip_->Open(stream); }

TPackageWriter::~TPackageWriter() {
  try {
    Close();
  } catch (...) {
    // The archive is incomplete; a destructor never throws.
  }
}

std::unique_ptr<TPackagePartWriter> TPackageWriter::CreatePart(plat::UStringView partName,
                                                               plat::UStringView contentType) {
  // The name is kept as given and later becomes the Override PartName.
  contentTypes_.push_back({plat::UString(partName), plat::UString(contentType)});
  // Zip entries carry no leading slash.
  plat::TStream& stream = zip_->AddEntry(StripLeadingSlash(partName));
  return std::make_unique<TPackagePartWriter>(plat::UString(partName), plat::UString(contentType), stream);
}

void TPackageWriter::AddRelationship(plat::UStringView sourcePartName, plat::UStringView target, plat::UStringView id,
                                     plat::UStringView relationshipType, int32_t targetMode) {
  const plat::UString source(sourcePartName);
  auto it = sourceIndex_.find(source);
  if (it == sourceIndex_.end()) {
    // The map stores an index into relationships_, so sources keep the order of their first
    // relationship while lookup stays by name.
    it = sourceIndex_.emplace(source, relationships_.size()).first;
    relationships_.emplace_back(source, std::vector<TRelationship>());
  }
  relationships_[it->second].second.push_back(
      {plat::UString(id), plat::UString(target), plat::UString(relationshipType), targetMode});
  // One record is added per relationship, so a source with three relationships repeats its rels
  // name three times. All of them match the "rels" default, so none produces an Override.
  contentTypes_.push_back({GetRelsPartName(sourcePartName), kRelationshipsContentType});
}

void TPackageWriter::WriteRelationshipParts() {
  for (const auto& [source, list] : relationships_) {
    if (list.empty()) continue;
    TXmlWriter xml(zip_->AddEntry(GetRelsPartName(source)));
    xml.WriteStartDocument(true);
    xml.WriteStartElement(u"Relationships", kPackageRelationshipsNamespace);
    for (const TRelationship& r : list) {
      xml.WriteStartElement(u"Relationship");
      xml.WriteAttributeString(u"Id", r.Id);
      xml.WriteAttributeString(u"Type", r.Type);
      xml.WriteAttributeString(u"Target", r.Target);
      // Internal targets omit the attribute, which the reader treats as internal.
      if (r.TargetMode == 1) xml.WriteAttributeString(u"TargetMode", u"External");
      xml.WriteEndElement();
    }
    xml.WriteEndElement();
    xml.WriteEndDocument();
    xml.Flush();
  }
}

void TPackageWriter::WriteContentTypes() {
  TXmlWriter xml(zip_->AddEntry(kContentTypesPartName));
  xml.WriteStartDocument(true);
  xml.WriteStartElement(u"Types", kContentTypesNamespace);
  std::unordered_map<plat::UString, plat::UString> defaults;
  auto writeDefault = [&](const plat::UString& extension, const plat::UString& contentType) {
    // The first content type seen for an extension becomes its Default, and later ones for that
    // extension are not written here.
    if (!defaults.emplace(extension, contentType).second) return;
    xml.WriteStartElement(u"Default");
    xml.WriteAttributeString(u"Extension", extension);
    xml.WriteAttributeString(u"ContentType", contentType);
    xml.WriteEndElement();
  };
  // These two defaults come first, so a ".xml" part with another type gets an Override instead of
  // changing the "xml" default.
  writeDefault(u"rels", kRelationshipsContentType);
  writeDefault(u"xml", u"application/xml");
  for (const TContentType& ct : contentTypes_) writeDefault(GetPartExtension(ct.PartName), ct.ContentType);
  for (const TContentType& ct : contentTypes_) {
    // at cannot throw here, because the loop above gave every part's extension a Default. A part
    // whose type equals its extension's Default needs no Override.
    if (defaults.at(GetPartExtension(ct.PartName)) == ct.ContentType) continue;
    xml.WriteStartElement(u"Override");
    xml.WriteAttributeString(u"PartName", ct.PartName);
    xml.WriteAttributeString(u"ContentType", ct.ContentType);
    xml.WriteEndElement();
  }
  xml.WriteEndElement();
  xml.WriteEndDocument();
  xml.Flush();
}

void TPackageWriter::Close() {
  if (closed_) return;
  // The flag is set before writing, so a failure partway through is not retried by the destructor.
  closed_ = true;
  WriteRelationshipParts();
  WriteContentTypes();
  zip_->Close();
}

}  // namespace dzv
