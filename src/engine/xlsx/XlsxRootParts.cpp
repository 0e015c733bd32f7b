/*
 * Keeps the package parts the workbook model does not interpret and writes them back on save.
 * These are custom XML items with their item properties, custom data property parts, the ribbon
 * customization, web extension task panes, the VBA project's related parts and any other root
 * relationship. ReadXlsxPackageParts gathers them as trees of parts and relationships into a
 * TXlsxPackageParts held by the workbook globals. Parts reached by more than one path end up
 * sharing their bytes. WriteXlsxPackageParts lays out relationship ids at fixed offsets and writes
 * each reached part once, turning namespace URIs in XML parts into the conformance class being
 * written.
 */
#include "engine/xlsx/XlsxRootParts.h"

#include <map>
#include <set>

#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/XmlReader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/Encodings.h"
#include "engine/core/StrUtils.h"
#include "engine/xlsx/XlsxSheetParts.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsx_root_parts {
namespace {

constexpr char16_t kMainPart[] = u"/xl/workbook.xml";
constexpr char16_t kVbaPart[] = u"/xl/vbaProject.bin";
constexpr char16_t kVbaContentType[] = u"application/vnd.ms-office.vbaProject";
constexpr char16_t kCustomUIPart[] = u"/userCustomization/customUI.xml";
constexpr char16_t kCustomXmlType[] = u"application/xml";
constexpr char16_t kCustomXmlPropsType[] = u"application/vnd.openxmlformats-officedocument.customXmlProperties+xml";
constexpr char16_t kCustomDataPropsType[] = u"application/vnd.ms-excel.customDataProperties+xml";
// Put in front of each item properties part on writing, since reading keeps only its root element.
constexpr char16_t kItemPropsDeclaration[] = u"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

using TTrees = std::vector<std::unique_ptr<TPartsAndRelationships>>;

// A tree counts only when it exists and its relationship names a target; null or targetless trees
// are skipped by every reader below.
bool Kept(const std::unique_ptr<TPartsAndRelationships>& tree) {
  return tree && !tree->Relationship.Target.empty();
}

// A relationship type of either conformance class.
bool IsType(plat::UStringView type, TOfficeNamespace entry) {
  // Compares against both the transitional and the strict namespace tables, so a relationship type
  // from a package of either class matches.
  return type == GetOpenXmlNamespaces(false)[entry] || type == GetOpenXmlNamespaces(true)[entry];
}

// Consumes its input: kept trees are moved out, and null or targetless ones are dropped with the
// rest.
TTrees KeptOnly(TTrees trees) {
  TTrees kept;
  for (auto& tree : trees)
    if (Kept(tree)) kept.push_back(std::move(tree));
  return kept;
}

// The root element of an item properties part as text; empty for a part
// that is no XML.
plat::UString RootElementXml(const plat::TBytes& bytes) {
  // Malformed XML throws inside the reader and ends up as an empty result, which makes the caller
  // drop that property part.
  try {
    plat::TMemoryStream stream(bytes);
    TXmlReader xml(stream);
    // No tag at all, or an end tag first, means there is no root element to keep.
    if (!xml.NextTag() || xml.IsEndTag()) return {};
    return xml.ReadOuterXml();
  } catch (const plat::Exception&) {
    return {};
  }
}

// Every node of the trees whose part (by its name as read) an earlier node
// holds shares that node's bytes.
void ShareRepeatedParts(const TTrees& trees, plat::UStringView source,
                        std::map<plat::UString, std::shared_ptr<const plat::TBytes>>& seen) {
  // Walks depth first, resolving each target against the name of the part that relates it.
  // External targets (TargetMode 1) and empty targets are neither recorded nor descended into.
  for (const auto& tree : trees) {
    if (!tree || tree->Relationship.TargetMode == 1 || tree->Relationship.Target.empty()) continue;
    const plat::UString name = ResolveRelationshipTarget(source, tree->Relationship.Target);
    // The first node to reach a resolved name keeps its bytes in seen; any later node with the
    // same name has its Data replaced by that shared pointer.
    auto [at, added] = seen.emplace(name, tree->Data);
    if (!added) tree->Data = at->second;
    // Children are visited even for a repeated node, so their own repeats are shared as well.
    ShareRepeatedParts(tree->Children(), name, seen);
  }
}

bool IsXmlContentType(plat::UStringView contentType) {
  // Case-insensitive suffix test, so both "application/xml" and any "...+xml" type count as XML.
  return plat::LowerCase(contentType).ends_with(u"xml");
}

// Writes kept part trees. A part reached again (by its name as read) is
// written once and related to where it was written.
class TKeptTreeWriter {
 public:
  explicit TKeptTreeWriter(TOpenXmlWriter& writer) : w_(writer), strict_(writer.Namespaces().Strict()) {}

  // sourceWritten is the name the parent got when written; sourceRead is its name as read. Targets
  // are resolved against the read name and related from the written name.
  void Write(plat::UStringView relId, plat::UStringView sourceWritten, plat::UStringView sourceRead,
             const TPartsAndRelationships& parts) {
    const TRelationship& relationship = parts.Relationship;
    // The relationship type is turned into the writer's conformance class.
    const plat::UString type = XlsxKeptRelationshipType(relationship.Type, strict_);
    if (relationship.TargetMode == 1) {
      // An external target is only related; no part is written for it.
      w_.AddPackageRelationship(sourceWritten, relationship.Target, relId, type, 1);
      return;
    }
    const plat::UString readName = ResolveRelationshipTarget(sourceRead, relationship.Target);
    // A part already written under this read name is related again by a path relative to the
    // current source, not written twice.
    if (const auto at = written_.find(readName); at != written_.end()) {
      w_.AddPackageRelationship(sourceWritten, UriMakeRelative(sourceWritten, at->second), relId, type, 0);
      return;
    }
    const plat::UString name = w_.MakeUniquePartName(UsableName(readName));
    // Recorded before the children are written, so a relationship that cycles back to this part
    // finds it here instead of recursing forever.
    written_.emplace(readName, name);
    w_.AddPackageRelationship(sourceWritten, UriMakeRelative(sourceWritten, name), relId, type, 0);
    w_.WritePart(name, parts.ContentType,
                 IsXmlContentType(parts.ContentType) ? XlsxKeptXmlInClass(*parts.Data, strict_) : *parts.Data);
    // Children resolve against readName but are related from the written name.
    for (const auto& child : parts.Children()) Write(child->Relationship.Id, name, readName, *child);
  }

  // A name as read, unless it could stand for the package's own
  // bookkeeping parts.
  plat::UString UsableName(const plat::UString& name) {
    // A name is kept only if it is absolute and not the root, is not a folder, lies in no _rels
    // folder and is not the content types part (compared case-insensitively).
    const bool usable = name.starts_with(u"/") && name.size() > 1 && !name.ends_with(u"/") &&
                        name.find(u"/_rels/") == plat::UString::npos && !name.starts_with(u"/_rels/") &&
                        !plat::SameText(name, u"/[Content_Types].xml");
    if (usable) return name;
    const plat::UString extension = GetPartExtension(name);
    // Otherwise the part is numbered per writer, /parts/part1, /parts/part2 and so on, keeping its
    // extension. ".bin" is used when the extension is empty or is the whole name.
    return u"/parts/part" + plat::IntToStr(++renamed_) +
           (extension.empty() || extension == name ? plat::UString(u".bin") : u"." + extension);
  }

 private:
  TOpenXmlWriter& w_;
  bool strict_;
  // Maps a part's name as read to the name it was written under.
  std::map<plat::UString, plat::UString> written_;
  int32_t renamed_ = 0;
};

void WriteCustomXmlItems(TOpenXmlWriter& w, const TCustomDataStorageList& items, int32_t workbookRels) {
  const TOpenXmlNamespaces& ns = w.Namespaces();
  // Unnamed items and unnamed property parts number on independently from the highest number
  // already used. With a maximum of 3, two unnamed items become item4.xml and item5.xml.
  int32_t itemNumber = items.MaxItemNumber();
  int32_t propsNumber = itemNumber;
  int32_t i = 0;
  for (const auto& item : items) {
    const plat::UString name = w.MakeUniquePartName(
        item->PartName.empty() ? u"/customXml/item" + plat::IntToStr(++itemNumber) + u".xml" : item->PartName);
    w.WritePart(name, kCustomXmlType, item->Data);
    // Items take relationship ids from workbookRels + 6 upward, in list order.
    w.AddPackageRelationship(kMainPart, UriMakeRelative(kMainPart, name), w.GetRelId(workbookRels + 6 + i++),
                             ns[TOfficeNamespace::RelCustomXml], 0);
    int32_t j = 0;
    for (const auto& prop : item->Props) {
      const plat::UString propName = w.MakeUniquePartName(
          prop->PartName.empty() ? u"/customXml/itemProps" + plat::IntToStr(++propsNumber) + u".xml"
                                 : prop->PartName);
      // Each properties part is rebuilt from its kept root element: the declaration plus the
      // element with its namespaces moved into class, stored as UTF-8.
      const std::string xml =
          plat::ToUtf8(plat::UString(kItemPropsDeclaration) + XlsxKeptXmlTextInClass(prop->Xml, ns.Strict()));
      w.WritePart(propName, kCustomXmlPropsType, plat::TBytes(xml.begin(), xml.end()));
      // Property relationships are numbered from 1 within each item.
      w.AddPackageRelationship(name, UriMakeRelative(name, propName), w.GetRelId(++j),
                               ns[TOfficeNamespace::RelCustomXmlProps], 0);
    }
  }
}

void WriteCustomDataProps(TOpenXmlWriter& w, const TCustomDataStorageList& entries, int32_t firstRel) {
  int32_t i = 0;
  for (const auto& entry : entries) {
    // An unnamed entry gets the default name, which MakeUniquePartName then settles.
    const plat::UString name =
        w.MakeUniquePartName(entry->PartName.empty() ? plat::UString(u"/customData/customDataProps1.xml")
                                                     : entry->PartName);
    w.WritePart(name, kCustomDataPropsType, entry->Data);
    w.AddPackageRelationship(kMainPart, UriMakeRelative(kMainPart, name), w.GetRelId(firstRel + i++),
                             kXlsxCustomDataPropsRelationshipType, 0);
    int32_t j = 0;
    for (const auto& child : entry->Props) {
      // A child without a part name cannot be written and is skipped.
      if (child->PartName.empty()) continue;
      const plat::UString childName = w.MakeUniquePartName(child->PartName);
      w.WritePart(childName, child->ContentType, child->Data);
      w.AddPackageRelationship(name, UriMakeRelative(name, childName), w.GetRelId(++j),
                               kXlsxCustomDataRelationshipType, 0);
    }
  }
}

}  // namespace
}  // namespace xlsx_root_parts

namespace xrp = xlsx_root_parts;

// ---- the holder ----

TXlsxPackageParts::TXlsxPackageParts() = default;
TXlsxPackageParts::~TXlsxPackageParts() = default;

// Trees are held by unique pointers, so they are cloned to give the copy trees of its own.
TXlsxPackageParts::TXlsxPackageParts(const TXlsxPackageParts& other)
    : CustomXmlItems(other.CustomXmlItems),
      CustomDataProps(other.CustomDataProps),
      CustomUIData(other.CustomUIData),
      VbaProjectPartName(other.VbaProjectPartName) {
  for (const auto& tree : other.WebExtensionTaskPanes) WebExtensionTaskPanes.push_back(tree->Clone());
  for (const auto& tree : other.KeptPackageParts) KeptPackageParts.push_back(tree->Clone());
  if (other.VbaProjectTree) VbaProjectTree = other.VbaProjectTree->Clone();
}

TXlsxPackageParts& TXlsxPackageParts::operator=(const TXlsxPackageParts& other) {
  if (this == &other) return *this;
  // The full copy is built before any member is replaced, so a Clone that throws leaves this
  // holder as it was.
  TXlsxPackageParts copy(other);
  CustomXmlItems = std::move(copy.CustomXmlItems);
  CustomDataProps = std::move(copy.CustomDataProps);
  CustomUIData = std::move(copy.CustomUIData);
  WebExtensionTaskPanes = std::move(copy.WebExtensionTaskPanes);
  KeptPackageParts = std::move(copy.KeptPackageParts);
  VbaProjectTree = std::move(copy.VbaProjectTree);
  VbaProjectPartName = std::move(copy.VbaProjectPartName);
  return *this;
}

bool TXlsxPackageParts::Empty() const {
  return CustomXmlItems.Count() == 0 && CustomDataProps.Count() == 0 && CustomUIData.empty() &&
         WebExtensionTaskPanes.empty() && KeptPackageParts.empty() && !VbaProjectTree;
}

TXlsxPackageParts& XlsxPackageParts(TWorkbookGlobals& globals) {
  // Made on first use, so callers always get a holder to fill.
  if (!globals.XlsxKeptPackage) globals.XlsxKeptPackage = std::make_shared<TXlsxPackageParts>();
  return *globals.XlsxKeptPackage;
}

// ---- reading ----

void ReadXlsxPackageParts(TOpenXmlReader& reader, TWorkbookGlobals& globals) {
  // Built fresh and set on the globals only at the end, replacing anything kept before.
  auto parts = std::make_shared<TXlsxPackageParts>();
  const plat::UString& main = reader.MainDocumentPath();

  // An item that several relationships name is one item.
  std::set<plat::UString> items;
  // The set is shared by the custom XML and custom data loops, so a part named by both is kept by
  // the first loop only.
  const auto firstTime = [&](const plat::UString& name) { return items.insert(name).second; };

  // Custom XML items with their item properties.
  for (auto& tree : reader.GetRelatedPartsOfType(main, reader.Namespaces()[TOfficeNamespace::RelCustomXml])) {
    if (!xrp::Kept(tree)) continue;
    const plat::UString name = ResolveRelationshipTarget(main, tree->Relationship.Target);
    if (!firstTime(name)) continue;
    TCustomDataStorage& item = parts->CustomXmlItems.Add(std::make_unique<TCustomDataStorage>(*tree->Data, name));
    for (const auto& child : tree->Children()) {
      // Only internal targets whose type is item properties, in either class, are taken.
      if (child->Relationship.TargetMode == 1 || !xrp::IsType(child->Relationship.Type, TOfficeNamespace::RelCustomXmlProps))
        continue;
      auto prop = std::make_unique<TCustomDataStorageProp>();
      prop->Xml = xrp::RootElementXml(*child->Data);
      // A properties part that has no root element is dropped.
      if (prop->Xml.empty()) continue;
      prop->PartName = ResolveRelationshipTarget(name, child->Relationship.Target);
      item.Props.push_back(std::move(prop));
    }
  }

  // Custom data property parts with their custom data parts.
  for (auto& tree : reader.GetRelatedPartsOfType(main, kXlsxCustomDataPropsRelationshipType)) {
    if (!xrp::Kept(tree)) continue;
    const plat::UString name = ResolveRelationshipTarget(main, tree->Relationship.Target);
    if (!firstTime(name)) continue;
    TCustomDataStorage& entry = parts->CustomDataProps.Add(std::make_unique<TCustomDataStorage>(*tree->Data, name));
    for (const auto& child : tree->Children()) {
      // Here the type must match exactly, with no strict variant.
      if (child->Relationship.TargetMode == 1 || child->Relationship.Type != kXlsxCustomDataRelationshipType) continue;
      auto prop = std::make_unique<TCustomDataStorageProp>();
      prop->PartName = ResolveRelationshipTarget(name, child->Relationship.Target);
      prop->ContentType = child->ContentType;
      prop->Data = *child->Data;
      entry.Props.push_back(std::move(prop));
    }
  }

  // The ribbon, the task panes and every other part of the package root.
  for (auto& tree : reader.GetRelatedPartsOfType(u"", kXlsxUserCustomizationRelationshipType))
    if (xrp::Kept(tree)) {
      // Only the first kept customization part is used.
      parts->CustomUIData = *tree->Data;
      break;
    }
  parts->WebExtensionTaskPanes =
      xrp::KeptOnly(reader.GetRelatedPartsOfType(u"", kXlsxWebExtensionTaskPanesRelationshipType));
  // Root relationships of these types are left out of the generic keep list, along with the types
  // added below in both classes. Core properties is listed in two spellings, and everything else
  // at the root is kept as a tree.
  std::vector<plat::UString> read{kCorePropertiesRelationshipType,        kCorePropertiesRelationshipTypeLowerCase,
                                  kXlsxCustomDataPropsRelationshipType,   kXlsxVbaProjectRelationshipType,
                                  kXlsxUserCustomizationRelationshipType, kXlsxWebExtensionTaskPanesRelationshipType};
  for (const bool strict : {false, true}) {
    const TOpenXmlNamespaces& ns = GetOpenXmlNamespaces(strict);
    for (const TOfficeNamespace type :
         {TOfficeNamespace::RelOfficeDocument, TOfficeNamespace::RelExtendedProperties,
          TOfficeNamespace::RelCustomProperties, TOfficeNamespace::RelThumbnail, TOfficeNamespace::RelCustomXml})
      read.push_back(ns[type]);
  }
  parts->KeptPackageParts = xrp::KeptOnly(reader.GetRelatedPartsExceptList(u"", read));

  // The VBA project part, with the parts it refers to.
  for (auto& tree : reader.GetRelatedPartsOfType(main, kXlsxVbaProjectRelationshipType))
    if (xrp::Kept(tree)) {
      // The name is resolved before the tree is moved out of the loop's list.
      parts->VbaProjectPartName = ResolveRelationshipTarget(main, tree->Relationship.Target);
      parts->VbaProjectTree = std::move(tree);
      break;
    }

  // A single map serves all three calls, so a part reached under the task panes and again under
  // the kept parts or the VBA project shares the first copy's bytes.
  std::map<plat::UString, std::shared_ptr<const plat::TBytes>> seen;
  xrp::ShareRepeatedParts(parts->WebExtensionTaskPanes, u"", seen);
  xrp::ShareRepeatedParts(parts->KeptPackageParts, u"", seen);
  if (parts->VbaProjectTree) xrp::ShareRepeatedParts(parts->VbaProjectTree->Children(), parts->VbaProjectPartName, seen);
  globals.XlsxKeptPackage = std::move(parts);
}

// ---- writing ----

void WriteXlsxPackageParts(TOpenXmlWriter& writer, const TWorkbookGlobals& globals, int32_t workbookRels,
                           bool macroEnabled, const plat::TBytes* vbaProject) {
  static const TXlsxPackageParts kNone;
  // Without kept parts an empty static holder stands in, so only a VBA project passed in can still
  // be written.
  const TXlsxPackageParts& parts = globals.XlsxKeptPackage ? *globals.XlsxKeptPackage : kNone;
  xrp::TKeptTreeWriter trees(writer);

  xrp::WriteCustomXmlItems(writer, parts.CustomXmlItems, workbookRels);
  // Ids run with the VBA project at workbookRels + 5, items from workbookRels + 6, then custom
  // data. For workbookRels 10 and two items, that is VBA 15, items 16 and 17, and custom data from
  // 18.
  xrp::WriteCustomDataProps(writer, parts.CustomDataProps, workbookRels + parts.CustomXmlItems.Count() + 6);

  // The project is written only for a macro-enabled save with non-empty bytes.
  if (macroEnabled && vbaProject && !vbaProject->empty()) {
    const plat::UString name = writer.MakeUniquePartName(xrp::kVbaPart);
    writer.WritePart(name, xrp::kVbaContentType, *vbaProject);
    writer.AddPackageRelationship(xrp::kMainPart, UriMakeRelative(xrp::kMainPart, name),
                                  writer.GetRelId(workbookRels + 5), kXlsxVbaProjectRelationshipType, 0);
    // Its signatures hold for the bytes read only.
    if (parts.VbaProjectTree && *parts.VbaProjectTree->Data == *vbaProject)
      for (const auto& child : parts.VbaProjectTree->Children())
        trees.Write(child->Relationship.Id, name, parts.VbaProjectPartName, *child);
  }

  if (!parts.CustomUIData.empty()) {
    const plat::UString name = writer.MakeUniquePartName(xrp::kCustomUIPart);
    writer.WritePart(name, xrp::kCustomXmlType, parts.CustomUIData);
    // The customization is related from the package root with id 5.
    writer.AddPackageRelationship(u"", UriMakeRelative(u"", name), writer.GetRelId(5),
                                  kXlsxUserCustomizationRelationshipType, 0);
  }

  int32_t i = 0;
  // Task panes use ids from 5000 and the other kept parts follow at 10000 plus the task pane
  // count. With two panes, those are 5000 and 5001, then kept parts from 10002.
  for (const auto& tree : parts.WebExtensionTaskPanes) trees.Write(writer.GetRelId(5000 + i++), u"", u"", *tree);
  const int32_t first = 10000 + i;
  i = 0;
  bool signatureDropped = false;
  for (const auto& tree : parts.KeptPackageParts) {
    // A package signature signs the parts as they were: the package saved
    // now is another.
    if (plat::SameText(tree->Relationship.Type, kXlsxDigitalSignatureOriginRelationshipType)) {
      signatureDropped = true;
      continue;
    }
    trees.Write(writer.GetRelId(first + i++), u"", u"", *tree);
  }
  // The trace is written only when a signature was dropped and someone is listening.
  if (signatureDropped && DudoZovTrace::HasListener())
    DudoZovTrace::Write(std::make_unique<TDudoZovErrorInfo>(
        kXlsxDroppedPartTrace, u"The digital signature of the workbook is not saved: it signs the file as it was read."));
}

// Rewrites each namespace declaration's URI into the requested conformance class. A match counts
// only when "xmlns" follows whitespace, so names that merely contain it are passed over. An
// optional ":prefix", whitespace, "=" and a quote must follow.
plat::UString XlsxKeptXmlTextInClass(const plat::UString& text, bool strict) {
  plat::UString out;
  size_t copied = 0;
  for (size_t at = text.find(u"xmlns"); at != plat::UString::npos; at = text.find(u"xmlns", at + 1)) {
    if (at == 0 || !(text[at - 1] == u' ' || text[at - 1] == u'\t' || text[at - 1] == u'\r' || text[at - 1] == u'\n'))
      continue;
    size_t i = at + 5;
    if (i < text.size() && text[i] == u':')
      while (i < text.size() && text[i] != u'=' && text[i] != u' ' && text[i] != u'>') ++i;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    if (i >= text.size() || text[i] != u'=') continue;
    ++i;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    if (i >= text.size() || (text[i] != u'"' && text[i] != u'\'')) continue;
    const size_t start = i + 1;
    // The value runs to the next quote of the same kind; an unterminated value ends the scan,
    // leaving the rest as it was.
    const size_t end = text.find(text[i], start);
    if (end == plat::UString::npos) break;
    const plat::UStringView uri = plat::UStringView(text).substr(start, end - start);
    const plat::UString other = strict ? ToStrictNamespace(uri) : ToTransitionalNamespace(uri);
    // Only the URI between the quotes is replaced, and only when its counterpart is known and
    // differs. The quotes and the surrounding text are copied unchanged.
    if (!other.empty() && other != uri) {
      out.append(text, copied, start - copied);
      out += other;
      copied = end;
    }
    at = end;
  }
  // Nothing was replaced, so the input is returned as it stands.
  if (copied == 0) return text;
  out.append(text, copied, plat::UString::npos);
  return out;
}

plat::TBytes XlsxKeptXmlInClass(const plat::TBytes& bytes, bool strict) {
  try {
    // The encoding is taken from the bytes, with UTF-8 when none is found. The moved text is
    // re-encoded in that same code page.
    const uint32_t codePage = DetectXmlEncodingFromBytes(bytes, kCodePageUtf8);
    const plat::UString text = DecodeXmlBytes(bytes, codePage);
    const plat::UString moved = XlsxKeptXmlTextInClass(text, strict);
    // Unchanged text, or any failure to decode, returns the original bytes.
    if (moved == text) return bytes;
    return TDzvEncoding(codePage, false).GetBytes(moved);
  } catch (const plat::Exception&) {
    return bytes;
  }
}

}  // namespace dzv
