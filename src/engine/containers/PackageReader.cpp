/*
 * Opens a zip archive through a buffered stream and reads the package on demand. The content types
 * load on first need, and each part's relationship table is parsed once and cached by part name.
 * GetPart pairs the entry stream with its content type and that cached table. A content type is
 * looked up first by the slash-prefixed part name among the overrides, then by extension among the
 * defaults. The part readers borrow the cached tables, which live as long as this reader.
 */
#include "engine/containers/PackageReader.h"

#include "engine/containers/BufferedStream.h"
#include "engine/containers/XmlReader.h"
#include "engine/containers/Zip.h"
#include "engine/core/StringComparers.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {
[[noreturn]] void ThrowInvalidFile() { throw plat::Exception(u"Invalid file."); }

// Walks the children of the root element named rootName, handing each start
// tag to visit.
template <typename Visit>
void ReadChildren(plat::TStream& stream, plat::UStringView rootName, Visit visit) {
  TXmlReader xml(stream);
  // The first tag must be the start tag of the named root. Anything else, including a document
  // with no tags, is an invalid file.
  if (!xml.NextTag() || xml.IsEndTag() || xml.LocalName() != rootName) ThrowInvalidFile();
  // A self-closing root such as <Types/> has no children, so visit is never called.
  if (xml.IsEmptyElement()) return;
  bool more = xml.NextTag();
  while (more && !xml.IsEndTag()) {
    visit(xml);
    // An empty element only needs the next tag, while an element with content is skipped whole, so
    // grandchildren are never visited. The loop stops at the root's end tag or at the end of
    // input.
    more = xml.IsEmptyElement() ? xml.NextTag() : xml.SkipElement();
  }
}
}  // namespace

// --- TContentTypes ---

void TContentTypes::Load(plat::TStream& stream) {
  // Both tables are rebuilt on each Load and compare keys without regard to case, so "XML" and
  // "xml" are a single key.
  defaults_ = std::make_unique<TuDictionary<plat::UString, plat::UString>>(GetCaseInsensitiveComparer());
  overrides_ = std::make_unique<TuDictionary<plat::UString, plat::UString>>(GetCaseInsensitiveComparer());
  ReadChildren(stream, u"Types", [this](TXmlReader& xml) {
    if (xml.LocalName() == u"Default") {
      defaults_->Add(xml.GetAttribute(u"Extension"), xml.GetAttribute(u"ContentType"));
    } else if (xml.LocalName() == u"Override") {
      // Override names are stored with a leading slash, so Find matches whether or not the
      // caller's name has one.
      overrides_->Add(EnsureLeadingSlash(xml.GetAttribute(u"PartName")), xml.GetAttribute(u"ContentType"));
    } else {
      // Any other child of Types makes the whole file invalid.
      ThrowInvalidFile();
    }
  });
  // This is set only after parsing succeeds, so a throw leaves the types unloaded and the next
  // ContentTypes call tries again.
  loaded_ = true;
}

const plat::UString* TContentTypes::Find(plat::UStringView partName) const {
  // Call this only after Load, which creates both tables. An override wins over the extension's
  // default: "/xl/workbook.xml" uses its override if one exists, else the default for "xml".
  if (const plat::UString* o = overrides_->Find(EnsureLeadingSlash(partName))) return o;
  return defaults_->Find(GetPartExtension(partName));
}

// --- TPackagePartReader ---

TPackagePartReader::TPackagePartReader(plat::UString name, plat::UString contentType,
                                       std::unique_ptr<plat::TStream> stream, const TRelationshipTable& relationships)
    : name_(std::move(name)),
      contentType_(std::move(contentType)),
      stream_(std::move(stream)),
      relationships_(relationships) {}

// --- TPackageReader ---

TPackageReader::TPackageReader(plat::TStream& stream, int64_t decompressedBudget)
    : buffered_(std::make_unique<TBufferedReadStream>(stream)), zip_(std::make_unique<TZippyReader>(true)) {
  zip_->SetDecompressedBudget(decompressedBudget);
  // buffered_ is declared before zip_, so it already exists when Open reads through it.
  zip_->Open(*buffered_);
}

TPackageReader::~TPackageReader() = default;

// Zip entries have no leading slash, so "/xl/workbook.xml" and "xl/workbook.xml" both check the
// entry "xl/workbook.xml".
bool TPackageReader::PartExists(plat::UStringView partName) const { return zip_->Exists(StripLeadingSlash(partName)); }

const TContentTypes& TPackageReader::ContentTypes() {
  if (!contentTypes_.Loaded()) {
    // The types part is parsed once, and later calls reuse its tables.
    std::unique_ptr<plat::TStream> types = zip_->GetEntryStream(kContentTypesPartName);
    contentTypes_.Load(*types);
  }
  return contentTypes_;
}

bool TPackageReader::PartHasContentType(plat::UStringView partName) {
  return ContentTypes().Find(partName) != nullptr;
}

std::unique_ptr<TPackagePartReader> TPackageReader::GetPart(plat::UStringView partName) {
  const plat::UString entryName = StripLeadingSlash(partName);
  // This loads the content types so that contentTypes_.Find below has tables to search.
  ContentTypes();
  std::unique_ptr<plat::TStream> data = zip_->GetEntryStream(entryName);
  const plat::UString* contentType = contentTypes_.Find(partName);
  if (!contentType) throw plat::Exception(u"File doesn't have a valid content-type");
  const plat::UString type = *contentType;
  // The reference points into the cache, which lives as long as this reader.
  const TRelationshipTable& relationships = GetPartRelationships(partName);
  // Loading the relationships moved the shared package stream: the entry
  // stream finds its own place again on the next read.
  return std::make_unique<TPackagePartReader>(plat::UString(partName), type, std::move(data), relationships);
}

const TRelationshipTable& TPackageReader::GetPartRelationships(plat::UStringView partName) {
  const plat::UString key(partName);
  // The cache key is the name exactly as given, so "/a.xml" and "a.xml" get separate entries even
  // though both resolve to the same rels part.
  auto it = relationships_.find(key);
  if (it != relationships_.end()) return *it->second;
  auto table = std::make_unique<TRelationshipTable>();
  const plat::UString relsName = GetRelsPartName(partName);
  // A part without a relationship part gets an empty table, cached like any other.
  if (zip_->Exists(relsName)) {
    std::unique_ptr<plat::TStream> rels = zip_->GetEntryStream(relsName);
    ReadChildren(*rels, u"Relationships", [&table](TXmlReader& xml) {
      if (xml.LocalName() != u"Relationship") ThrowInvalidFile();
      TRelationship r;
      r.Id = xml.GetAttribute(u"Id");
      // A relationship without an Id is dropped rather than indexed.
      if (r.Id.empty()) return;
      r.Target = xml.GetAttribute(u"Target");
      r.Type = xml.GetAttribute(u"Type");
      // Only the exact value "External" marks an external target. Any other value, or no attribute
      // at all, means internal.
      r.TargetMode = xml.GetAttribute(u"TargetMode") == u"External" ? 1 : 0;
      table->Add(std::move(r));
    });
  }
  // The find above missed, so emplace inserts. References stay valid across rehashing because the
  // map holds unique_ptrs.
  return *relationships_.emplace(key, std::move(table)).first->second;
}

plat::UString TPackageReader::GetRootTarget(plat::UStringView relationshipType) {
  // Package-level relationships belong to the empty part name, whose rels part is "_rels/.rels".
  for (const TRelationship& r : GetPartRelationships(u"").Items())
    if (r.Type == relationshipType) return EnsureLeadingSlash(r.Target);
  return {};
}

}  // namespace dzv
