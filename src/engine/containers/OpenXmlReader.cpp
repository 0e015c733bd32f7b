/*
 * Opens an OOXML package and finds its main document, first decrypting a compound-file encrypted
 * package through a registered decryptor. It then reads parts as XML one at a time, with a stack
 * that lets a relationship's target be read before the caller returns to the part it came from.
 * Tag stepping filters mc:AlternateContent: the first understood Choice, or else the Fallback, is
 * entered and the other branches are skipped, with a branch counter and a namespace stack tracking
 * what is open. Attribute helpers turn texts into numbers, percents, EMU coordinates and cell
 * ranges. Part-byte helpers read raw parts or whole relationship trees; a missing related part
 * raises message 88 or is only traced.
 */
#include "engine/containers/OpenXmlReader.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "engine/containers/ContainerTags.h"
#include "engine/containers/EncryptionCommon.h"
#include "engine/containers/EncryptionData.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/PackageReader.h"
#include "engine/containers/XmlReader.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/FormatSettings.h"
#include "engine/core/KeywordIds.h"
#include "engine/core/MicroCollections.h"
#include "engine/core/MicroDictionary.h"
#include "engine/core/NumberText.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

constexpr int32_t kMsgMissingPart = 88;

// The decryptor is one function-static object shared by all readers; this lock guards every
// assignment and copy of it.
std::mutex& DecryptorLock() {
  static std::mutex lock;
  return lock;
}
TXlsxDecryptor& Decryptor() {
  static TXlsxDecryptor decryptor;
  return decryptor;
}

[[noreturn]] void RaiseInvalid() { DzvRaiseXlsError(XlsMsg::ErrExcelInvalid); }

// Consumes up to 8 bytes of the stream; callers restore the position themselves.
bool IsOle2Signature(plat::TStream& stream) {
  static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  uint8_t head[8] = {};
  const int64_t read = stream.Read(head, 8);
  return read == 8 && std::equal(head, head + 8, kSignature);
}

}  // namespace

// The stream is put back to its starting position on every path. The result is true only for a
// readable compound file that holds both an EncryptionInfo and an EncryptedPackage stream.
bool IsEncryptedPackage(plat::TStream& stream) {
  const int64_t start = stream.Position();
  bool encrypted = false;
  if (IsOle2Signature(stream)) {
    // The signature check consumed 8 bytes, so the compound-file reader must start again from the
    // beginning.
    stream.SetPosition(start);
    try {
      TOle2File ole(stream, true);
      encrypted = !ole.NotOle2() && ole.SelectStream(u"EncryptionInfo", true) &&
                  ole.SelectStream(u"EncryptedPackage", true);
    } catch (const plat::Exception&) {
      encrypted = false;  // a damaged compound file is no package either
    }
  }
  // Also needed when the signature did not match, since its 8 bytes were still read.
  stream.SetPosition(start);
  return encrypted;
}

namespace {

struct TChoiceNamespaces {
  const char16_t* Uri;
  TSpreadsheetFormat Level;  // the first level that understands it
};

// Namespaces a Choice may require, each with the first format level that reads it; any namespace
// not listed here is treated as not understood at any level.
constexpr TChoiceNamespaces kUnderstood[] = {
    {u"http://schemas.microsoft.com/office/drawing/2010/main", TSpreadsheetFormat::v2010},
    {u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main", TSpreadsheetFormat::v2010},
    {u"http://schemas.microsoft.com/office/drawing/2007/8/2/chart", TSpreadsheetFormat::v2010},
    {u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main", TSpreadsheetFormat::v2013},
    {u"http://schemas.microsoft.com/office/drawing/2012/timeslicer", TSpreadsheetFormat::v2013},
    {u"http://schemas.microsoft.com/office/webextensions/webextension/2010/11", TSpreadsheetFormat::v2013},
    {u"http://schemas.microsoft.com/office/drawing/2012/slicer", TSpreadsheetFormat::v2013},
};

// For example, the 2012 slicer namespace at level v2010 gives false, because its entry needs
// v2013.
bool UnderstoodAt(plat::UStringView uri, TSpreadsheetFormat level) {
  for (const TChoiceNamespaces& n : kUnderstood)
    if (uri == n.Uri) return level >= n.Level;
  return false;
}

bool IsXmlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The white-space separated words of a text.
template <typename F>
void ForEachWord(plat::UStringView text, F&& f) {
  // Runs of blanks yield no empty words, so "A1:B2  C3" passes "A1:B2" and then "C3". Returning
  // false from f stops the walk early.
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsXmlBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsXmlBlank(text[i])) ++i;
    if (i > start && !f(text.substr(start, i - start))) return;
  }
}

bool EndsWith(plat::UStringView text, plat::UStringView tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

namespace {

// Atomic so that registering and reading the rich-string reader on different threads needs no
// lock; it stays null until SetXlsxRichStringReader is called.
std::atomic<TXlsxRichStringReader>& RichStringReader() {
  static std::atomic<TXlsxRichStringReader> reader{nullptr};
  return reader;
}

}  // namespace

void SetXlsxRichStringReader(TXlsxRichStringReader reader) { RichStringReader().store(reader); }

void SetXlsxDecryptor(TXlsxDecryptor decryptor) {
  std::lock_guard<std::mutex> guard(DecryptorLock());
  Decryptor() = std::move(decryptor);
}

struct TOpenXmlReader::TPartState {
  std::unique_ptr<TXmlReader> Xml;
  std::unique_ptr<TPackagePartReader> Part;
  plat::UString MainNamespace;
};

TOpenXmlReader::TOpenXmlReader(bool strict, bool missingPartErrorOff, uint8_t errorActions, plat::UString fileName)
    : TOpenXmlManager(strict),
      fileName_(std::move(fileName)),
      errorActions_(errorActions),
      missingPartErrorOff_(missingPartErrorOff) {}

TOpenXmlReader::~TOpenXmlReader() {
  // Readers over part streams go before the parts and the package.
  xml_.reset();
  part_.reset();
  // The stacked part states hold their own XML readers and parts, so they too must go before
  // package_.
  parts_.clear();
  package_.reset();
}

// The reader has an XML stream but no package_. Part selection and relationship lookups therefore
// find nothing, and reading works only on this one stream.
std::unique_ptr<TOpenXmlReader> TOpenXmlReader::CreateStreamReader(plat::TStream& stream, bool strict) {
  std::unique_ptr<TOpenXmlReader> reader(new TOpenXmlReader(strict, false, 0, plat::UString()));
  reader->xml_ = std::make_unique<TXmlReader>(stream);
  return reader;
}

// The steps run in order: decrypt if needed, check the zip signature, open the package, then find
// the main document. isStrict turns true only when the main document is reached through the strict
// relationship alone.
std::unique_ptr<TOpenXmlReader> TOpenXmlReader::CreateForPackage(plat::TStream& stream, bool& isStrict,
                                                                 bool findMainPart, bool missingPartErrorOff,
                                                                 uint8_t errorActions, plat::UString fileName,
                                                                 std::unique_ptr<TEncryptionData> encryptionData,
                                                                 bool checkSignature, int64_t decompressedBudget) {
  std::unique_ptr<TOpenXmlReader> reader(
      new TOpenXmlReader(false, missingPartErrorOff, errorActions, std::move(fileName)));
  reader->encryption_ = std::move(encryptionData);
  isStrict = false;

  plat::TStream* source = &stream;
  if (IsEncryptedPackage(stream)) {
    // An encrypted package with no password data is refused as an invalid password before any
    // decryptor is looked up.
    if (!reader->encryption_) DzvRaiseXlsError(kMsgInvalidPassword);
    // The decryptor is copied under the lock and then called without it. Decryption therefore does
    // not hold the lock, and a concurrent SetXlsxDecryptor cannot change the object mid-call.
    TXlsxDecryptor decryptor;
    {
      std::lock_guard<std::mutex> guard(DecryptorLock());
      decryptor = Decryptor();
    }
    if (!decryptor) DzvRaiseXlsError(kMsgUnsupportedEncryption);
    // The caller's stream is returned to where it was, and reading continues from the start of the
    // decrypted stream.
    const int64_t start = stream.Position();
    reader->decrypted_ = decryptor(stream, *reader->encryption_);
    stream.SetPosition(start);
    source = reader->decrypted_.get();
    source->SetPosition(0);
  }

  // The 4-byte check leaves the position unchanged. A source that is not a zip returns a reader
  // marked notPackage_ with no package_, so every later selection finds no part.
  if (checkSignature) {
    static constexpr uint8_t kZipSignature[4] = {0x50, 0x4B, 0x03, 0x04};
    const int64_t start = source->Position();
    uint8_t head[4] = {};
    const int64_t read = source->Read(head, 4);
    source->SetPosition(start);
    if (read != 4 || !std::equal(head, head + 4, kZipSignature)) {
      reader->notPackage_ = true;
      return reader;
    }
  }

  reader->package_ = std::make_unique<TPackageReader>(*source, decompressedBudget);
  // The transitional relationship type is tried first. Only when it has no target is the strict
  // one tried, and only then is namespaces_ switched to the strict table. A package with neither
  // is invalid.
  if (findMainPart) {
    const TOfficeNamespace main = TOfficeNamespace::RelOfficeDocument;
    plat::UString target = reader->package_->GetRootTarget(GetOpenXmlNamespaces(false)[main]);
    if (target.empty()) {
      target = reader->package_->GetRootTarget(GetOpenXmlNamespaces(true)[main]);
      if (target.empty()) RaiseInvalid();
      isStrict = true;
      reader->namespaces_ = &GetOpenXmlNamespaces(true);
    }
    reader->mainDocument_ = std::move(target);
  }
  return reader;
}

// Part selection.

void TOpenXmlReader::ClearCurrent() {
  xml_.reset();
  part_.reset();
}

// With no part selected, a static empty string is returned so the reference stays valid.
const plat::UString& TOpenXmlReader::CurrentPartName() const {
  static const plat::UString kNone;
  return part_ ? part_->Name() : kNone;
}

int64_t TOpenXmlReader::CurrentPartSize() const { return part_ ? part_->GetStream().Size() : 0; }

const plat::UString& TOpenXmlReader::SourcePartName() const { return CurrentPartName(); }

// The main namespace is set even when no part ends up selected. An empty name or a missing package
// leaves xml_ null, so NextTag then returns false.
void TOpenXmlReader::SelectResolved(const plat::UString& partName, plat::UStringView mainNamespace) {
  SetMainNamespace(mainNamespace);
  if (partName.empty() || !package_) return;
  if (!package_->PartExists(partName)) {
    // A relationship to a part the package lacks: message 88, or with the
    // error turned off a trace entry and a part that reads as empty.
    ReportMissingPart(partName);
    return;
  }
  part_ = package_->GetPart(partName);
  xml_ = std::make_unique<TXmlReader>(part_->GetStream());
}

// Both flags come from the main part's content type, and both are false when no main part could be
// selected. The macro-enabled template type sets both.
void TOpenXmlReader::SelectMainPart(bool& isMacroEnabled, bool& isTemplate) {
  ClearCurrent();
  SelectResolved(mainDocument_, Namespaces()[TOfficeNamespace::SpreadsheetMain]);
  const plat::UString type = part_ ? part_->ContentType() : plat::UString();
  isMacroEnabled = type == u"application/vnd.ms-excel.sheet.macroEnabled.main+xml" ||
                   type == u"application/vnd.ms-excel.template.macroEnabled.main+xml";
  isTemplate = type == u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml" ||
               type == u"application/vnd.ms-excel.template.macroEnabled.main+xml";
}

// Only the first relationship of the type from the main document is used; with none, no part is
// selected.
void TOpenXmlReader::SelectPartByRelType(plat::UStringView relType, plat::UStringView mainNamespace) {
  ClearCurrent();
  plat::UString target;
  if (package_) {
    const std::vector<TRelationship> rels = package_->GetRelationshipsByType(mainDocument_, relType);
    if (!rels.empty()) target = ResolveRelationshipTarget(mainDocument_, rels.front().Target);
  }
  SelectResolved(target, mainNamespace);
}

void TOpenXmlReader::SelectMainRelatedPartById(plat::UStringView relId) {
  SelectMainRelatedPartById(relId, Namespaces()[TOfficeNamespace::SpreadsheetMain]);
}

void TOpenXmlReader::SelectMainRelatedPartById(plat::UStringView relId, plat::UStringView mainNamespace) {
  ClearCurrent();
  plat::UString target;
  if (package_)
    target = ResolveRelationshipTarget(mainDocument_, package_->GetRelationship(mainDocument_, relId).Target);
  SelectResolved(target, mainNamespace);
}

// Uses the package-level (root) relationships rather than those of the main document.
void TOpenXmlReader::SelectPackagePartByRelType(plat::UStringView relType, plat::UStringView mainNamespace) {
  ClearCurrent();
  SelectResolved(GetPackageRelationshipTarget(relType), mainNamespace);
}

void TOpenXmlReader::SelectPartByName(plat::UStringView partName, plat::UStringView mainNamespace) {
  ClearCurrent();
  SelectResolved(plat::UString(partName), mainNamespace);
}

// Pushes the current part, then resolves relId against the pushed part's relationships. The caller
// must later call PopPart to get back. If selection throws, the push is undone so the reader stays
// on its old part.
void TOpenXmlReader::SelectPartByRelId(plat::UStringView relId, plat::UStringView mainNamespace) {
  PushPart();
  try {
    const TPartState& source = parts_.back();
    plat::UString target;
    if (source.Part)
      target = ResolveRelationshipTarget(source.Part->Name(), source.Part->GetRelationship(relId).Target);
    SelectResolved(target, mainNamespace);
  } catch (...) {
    PopPart();
    throw;
  }
}

void TOpenXmlReader::SelectFromMainByType(TOfficeNamespace relType, TOfficeNamespace mainNamespace) {
  SelectPartByRelType(Namespaces()[relType], Namespaces()[mainNamespace]);
}

void TOpenXmlReader::SelectSharedStringsPart() {
  SelectFromMainByType(TOfficeNamespace::RelSharedStrings, TOfficeNamespace::SpreadsheetMain);
}
void TOpenXmlReader::SelectStylesPart() {
  SelectFromMainByType(TOfficeNamespace::RelStyles, TOfficeNamespace::SpreadsheetMain);
}
void TOpenXmlReader::SelectConnectionsPart() {
  SelectFromMainByType(TOfficeNamespace::RelConnections, TOfficeNamespace::SpreadsheetMain);
}
void TOpenXmlReader::SelectXmlMapsPart() {
  SelectFromMainByType(TOfficeNamespace::RelXmlMaps, TOfficeNamespace::SpreadsheetMain);
}
void TOpenXmlReader::SelectThemePart() {
  SelectFromMainByType(TOfficeNamespace::RelTheme, TOfficeNamespace::DrawingMain);
}
// The standard relationship type is preferred. The lower-case variant is used only when the
// standard one has no target and the lower-case one has.
void TOpenXmlReader::SelectCorePropertiesPart() {
  const bool standard = !GetPackageRelationshipTarget(kCorePropertiesRelationshipType).empty();
  const bool lowerCase = !standard && !GetPackageRelationshipTarget(kCorePropertiesRelationshipTypeLowerCase).empty();
  SelectPackagePartByRelType(lowerCase ? kCorePropertiesRelationshipTypeLowerCase : kCorePropertiesRelationshipType,
                             kCorePropertiesNamespace);
}
void TOpenXmlReader::SelectExtendedPropertiesPart() {
  SelectPackagePartByRelType(Namespaces()[TOfficeNamespace::RelExtendedProperties],
                             Namespaces()[TOfficeNamespace::ExtendedProperties]);
}
void TOpenXmlReader::SelectCustomPropertiesPart() {
  SelectPackagePartByRelType(Namespaces()[TOfficeNamespace::RelCustomProperties],
                             Namespaces()[TOfficeNamespace::CustomProperties]);
}
void TOpenXmlReader::SelectShapePackagePart() {
  static constexpr char16_t kShapeXml[] = u"http://schemas.microsoft.com/office/2006/relationships/shapeXml";
  static constexpr char16_t kPictureXml[] = u"http://schemas.microsoft.com/office/2006/relationships/pictureXml";
  // Uses shapeXml when the package has a root relationship of that type, and pictureXml otherwise.
  const plat::UStringView type = GetPackageRelationshipTarget(kShapeXml).empty() ? kPictureXml : kShapeXml;
  SelectPackagePartByRelType(type, Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
}

// After the push, the new current part has no XML reader and an empty main namespace until a
// selection fills them.
void TOpenXmlReader::PushPart() {
  // What needs memory comes before the current part moves: a push that
  // fails leaves the reader as it was.
  plat::UString mainNamespace = mainNamespace_;
  // Capacity grows by doubling, with at least 4, so that the push_back after the moves below never
  // has to allocate.
  if (parts_.size() == parts_.capacity()) parts_.reserve(std::max<size_t>(4, parts_.capacity() * 2));
  parts_.push_back(TPartState{std::move(xml_), std::move(part_), std::move(mainNamespace)});
  SetMainNamespace(u"");
}

// An empty stack raises. The cached tag-namespace check is invalidated because the restored part
// has a different main namespace.
void TOpenXmlReader::PopPart() {
  if (parts_.empty()) RaiseIndexOutOfBounds();
  ClearCurrent();
  TPartState& top = parts_.back();
  xml_ = std::move(top.Xml);
  part_ = std::move(top.Part);
  // Swapped, not copied: coming back asks for no memory.
  mainNamespace_.swap(top.MainNamespace);
  tagStampValid_ = false;
  parts_.pop_back();
}

// Only the first relationship of the type is checked; the result is true only if its resolved
// target exists in the package.
bool TOpenXmlReader::HasPartByRelType(plat::UStringView relType) {
  if (!package_) return false;
  const std::vector<TRelationship> rels = package_->GetRelationshipsByType(mainDocument_, relType);
  return !rels.empty() && package_->PartExists(ResolveRelationshipTarget(mainDocument_, rels.front().Target));
}

plat::UString TOpenXmlReader::GetPackageRelationshipTarget(plat::UStringView relType) {
  return package_ ? package_->GetRootTarget(relType) : plat::UString();
}

std::vector<plat::UString> TOpenXmlReader::GetRelationshipTargets(plat::UStringView relType) {
  std::vector<plat::UString> targets;
  if (!part_) return targets;
  for (const TRelationship& r : part_->GetRelationshipsByType(relType))
    targets.push_back(ResolveRelationshipTarget(part_->Name(), r.Target));
  return targets;
}

// Returns the raw relationship target, unlike GetRelationshipTargets, which resolves each target
// against the part's name.
plat::UString TOpenXmlReader::GetRelationshipTarget(plat::UStringView relId) {
  if (!part_) RaiseKeyNotFound();
  return part_->GetRelationship(relId).Target;
}

plat::UString TOpenXmlReader::GetRelationshipType(plat::UStringView relId) {
  if (!part_) RaiseKeyNotFound();
  return part_->GetRelationship(relId).Type;
}

// Tags and mc:AlternateContent.

bool TOpenXmlReader::NextTag() {
  // False at the end of the part or when no part is selected.
  if (!xml_ || !xml_->NextTag()) return false;
  return ReadTag();
}

// What NextTag does with the tag the XML reader stands on.
bool TOpenXmlReader::ReadTag() {
  if (openBranches_ == 0 && xml_->Name().size() < 16) return true;  // shorter than any compatibility tag
  if (!xml_->IsEndTag() && xml_->LocalName() == u"AlternateContent") {
    // Raising here bounds how deep nested AlternateContent blocks may go.
    if (openBranches_ > kMaxOpenBranches) RaiseInvalid();
    return EnterBlock();
  }
  if (openBranches_ > 0 && xml_->IsEndTag() && IsMarkupCompatibilityEnd()) return LeaveBranch();
  return true;
}

// The local-name test comes first, so the namespace lookup runs only for the three compatibility
// names. A Choice in some other namespace does not close a branch.
bool TOpenXmlReader::IsMarkupCompatibilityEnd() {
  const plat::UStringView local = xml_->LocalName();
  if (local != u"Fallback" && local != u"Choice" && local != u"AlternateContent") return false;
  return xml_->FindNamespaceUri(xml_->Prefix()) == kMarkupCompatibilityNamespace;
}

// An empty AlternateContent is simply stepped over. Otherwise the children are walked in order:
// the first Choice whose Requires are all understood is entered and pushes the namespace of its
// first prefix; a Fallback is entered with an empty namespace; anything else is skipped whole.
// Sibling branches after the entered one are skipped later, by LeaveBranch. If no branch is
// entered, AtEndTag steps past the block's end tag.
bool TOpenXmlReader::EnterBlock() {
  if (xml_->IsEmptyElement()) return NextTag();
  const plat::UString block(xml_->Name());
  if (!xml_->NextTag()) return false;
  while (!AtEndTag(block)) {
    const int32_t branch = LookupAlternateContent(GetTagName());
    if (branch == xmltag::mc_Choice) {
      const plat::UString requiredPrefixes = xml_->GetAttribute(u"Requires");
      if (ChoiceUnderstood(requiredPrefixes)) {
        // The branch is named by its first prefix when it requiredPrefixes several.
        plat::UString uri;
        // The lambda returns false, so only the first prefix is looked up.
        ForEachWord(requiredPrefixes, [&](plat::UStringView prefix) {
          uri = xml_->LookupNamespace(prefix);
          return false;
        });
        ++openBranches_;
        branchNamespaces_.push_back(std::move(uri));
        return NextTag();
      }
    } else if (branch == xmltag::mc_Fallback) {
      ++openBranches_;
      branchNamespaces_.emplace_back();
      return NextTag();
    }
    if (!xml_->SkipElement()) RaiseInvalid();
  }
  return true;
}

// An empty or blank Requires gives false, so such a Choice is skipped. Every listed prefix must
// map to a namespace understood at the current fileFormat_.
bool TOpenXmlReader::ChoiceUnderstood(plat::UStringView requiredPrefixes) const {
  bool any = false, understood = true;
  ForEachWord(requiredPrefixes, [&](plat::UStringView prefix) {
    any = true;
    if (!UnderstoodAt(xml_->FindNamespaceUri(prefix), fileFormat_)) understood = false;
    return true;
  });
  return any && understood;
}

// Called on the entered branch's end tag. Every tag up to the end of AlternateContent is skipped
// and reported to OnSkippedTag; running out of tags first is invalid.
bool TOpenXmlReader::LeaveBranch() {
  --openBranches_;
  branchNamespaces_.pop_back();
  for (;;) {
    if (xml_->IsEndTag() && xml_->LocalName() == u"AlternateContent") return NextTag();
    if (OnSkippedTag) OnSkippedTag(xml_->LocalName());
    if (!xml_->NextTag()) RaiseInvalid();
  }
}

// With no part, the result is true so that callers' loops end. An open branch ending here is
// closed first, so the caller's loop then sees its own end tag. An end tag of any other name is
// invalid.
bool TOpenXmlReader::AtEndTag(plat::UStringView name) {
  if (!xml_) return true;
  if (openBranches_ > 0 && xml_->IsEndTag() && IsMarkupCompatibilityEnd() && !LeaveBranch()) RaiseInvalid();
  if (!xml_->IsEndTag()) return false;
  if (xml_->Name() != name) RaiseInvalid();
  NextTag();
  return true;
}

bool TOpenXmlReader::AtEndTagRestoreFormat(plat::UStringView name) {
  if (!AtEndTag(name)) return false;
  PopFileFormat();
  return true;
}

bool TOpenXmlReader::IsEndTag() const { return !xml_ || xml_->IsEndTag(); }
bool TOpenXmlReader::IsEmptyTag() const { return xml_ && xml_->IsEmptyElement(); }
bool TOpenXmlReader::Eof() const { return !xml_ || xml_->Eof(); }

void TOpenXmlReader::NextTagOrInvalid() {
  if (!NextTag()) RaiseInvalid();
}

// Handles both <a/> and <a></a>: after one step, if the reader stands on the matching end tag, it
// steps once more.
void TOpenXmlReader::SkipEmptyTag() {
  if (!xml_) RaiseInvalid();
  const plat::UString raw(xml_->Name());
  NextTagOrInvalid();
  if (xml_->IsEndTag() && xml_->Name() == raw) NextTagOrInvalid();
}

// ReadTag then treats the tag SkipElement leaves the reader on, so a following AlternateContent
// block is handled as NextTag would handle it.
void TOpenXmlReader::SkipTag() {
  if (!xml_) RaiseInvalid();
  if (xml_->IsEmptyElement() || xml_->IsEndTag()) {
    NextTagOrInvalid();
    return;
  }
  if (!xml_->SkipElement()) RaiseInvalid();
  ReadTag();
}

void TOpenXmlReader::SetMainNamespace(plat::UStringView uri) {
  mainNamespace_.assign(uri);
  tagStampValid_ = false;
}

plat::UStringView TOpenXmlReader::GetTagName() {
  if (!xml_) return plat::UStringView();
  const plat::UString& uri = xml_->FindNamespaceUri(xml_->Prefix());
  const uint32_t stamp = xml_->NamespaceStamp();
  if (!tagStampValid_ || stamp != tagNamespaceStamp_) {
    tagInMain_ = uri == mainNamespace_;
    tagNamespaceStamp_ = stamp;
    tagStampValid_ = true;
  }
  if (tagInMain_) return xml_->LocalName();
  tagName_.assign(uri);
  tagName_ += u':';
  tagName_ += xml_->LocalName();
  return tagName_;
}

plat::UStringView TOpenXmlReader::GetLocalName() const { return xml_ ? xml_->LocalName() : plat::UStringView(); }
plat::UStringView TOpenXmlReader::GetRawTagName() const { return xml_ ? xml_->Name() : plat::UStringView(); }
plat::UString TOpenXmlReader::GetNamespaceUri() const {
  return xml_ ? xml_->FindNamespaceUri(xml_->Prefix()) : plat::UString();
}
char16_t TOpenXmlReader::GetTagChar() const { return xml_ ? xml_->GetTagChar() : u'\0'; }

plat::UString TOpenXmlReader::ReadOuterXml() {
  if (!xml_) RaiseInvalid();
  plat::UString xml = xml_->ReadOuterXml();
  // An empty result is taken as a damaged part.
  if (xml.empty()) RaiseInvalid();
  // The tag that follows may open or close a compatibility block, as after
  // SkipTag.
  if (!xml_->Eof()) ReadTag();
  return xml;
}

plat::UString TOpenXmlReader::ReadInnerXml() {
  // With no part selected, the result is empty rather than an error.
  if (!xml_) return plat::UString();
  plat::UString xml = xml_->ReadInnerXml();
  if (xml_->NextTag()) ReadTag();
  return xml;
}

// The namespace of the innermost open Choice; it is empty inside a Fallback and outside any
// branch.
plat::UString TOpenXmlReader::GetRequiresNamespace() const {
  return branchNamespaces_.empty() ? plat::UString() : branchNamespaces_.back();
}

// Pushes and pops must pair; AtEndTagRestoreFormat pops when the element that pushed closes, and
// popping an empty stack raises.
void TOpenXmlReader::PushFileFormat(TSpreadsheetFormat level) {
  fileFormats_.push_back(fileFormat_);
  fileFormat_ = level;
}

void TOpenXmlReader::PopFileFormat() {
  if (fileFormats_.empty()) RaiseIndexOutOfBounds();
  fileFormat_ = fileFormats_.back();
  fileFormats_.pop_back();
}

// Attribute values.

const plat::UString* TOpenXmlReader::AttributeValue(plat::UStringView name) const {
  // An empty attribute value counts as absent, so for attr="" every typed getter below returns its
  // default.
  if (!xml_) return nullptr;
  const plat::UString& value = xml_->GetAttribute(name);
  return value.empty() ? nullptr : &value;
}

bool TOpenXmlReader::HasAttribute(plat::UStringView name) const { return AttributeValue(name) != nullptr; }

const plat::UString& TOpenXmlReader::GetAttribute(plat::UStringView name) const {
  static const plat::UString kEmpty;
  return xml_ ? xml_->GetAttribute(name) : kEmpty;
}

plat::UString TOpenXmlReader::GetAttributeNS(plat::UStringView name, plat::UStringView namespaceUri) const {
  return xml_ ? xml_->GetAttribute(name, namespaceUri) : plat::UString();
}

plat::UString TOpenXmlReader::GetRelAttribute(plat::UStringView name) const {
  return GetAttributeNS(name, Namespaces()[TOfficeNamespace::Relationships]);
}

// The namespace is filled only for prefixed attributes; unprefixed ones keep an empty namespace.
std::vector<TXlsxAttribute> TOpenXmlReader::GetAllAttributes() const {
  std::vector<TXlsxAttribute> all;
  if (!xml_) return all;
  for (const TXmlAtt& a : xml_->GetAttributes()) {
    TXlsxAttribute x;
    x.Prefix = plat::UString(a.Prefix());
    if (!x.Prefix.empty()) x.Namespace = xml_->FindNamespaceUri(x.Prefix);
    x.LocalName = plat::UString(a.LocalName());
    x.Value = a.Value;
    all.push_back(std::move(x));
  }
  return all;
}

bool TOpenXmlReader::GetAttributeAsBool(plat::UStringView name, bool defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  return value ? XmlTextToBoolean(*value) : defaultValue;
}

Nullable<bool> TOpenXmlReader::GetAttributeAsNullableBool(plat::UStringView name) const {
  const plat::UString* value = AttributeValue(name);
  return value ? Nullable<bool>(XmlTextToBoolean(*value)) : Nullable<bool>();
}

int32_t TOpenXmlReader::GetAttributeAsInt(plat::UStringView name, int32_t defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  return value ? plat::StrToInt(*value) : defaultValue;
}

Nullable<int32_t> TOpenXmlReader::GetAttributeAsNullableInt(plat::UStringView name) const {
  const plat::UString* value = AttributeValue(name);
  return value ? Nullable<int32_t>(plat::StrToInt(*value)) : Nullable<int32_t>();
}

int64_t TOpenXmlReader::GetAttributeAsInt64(plat::UStringView name, int64_t defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  return value ? plat::StrToInt64(*value) : defaultValue;
}

// Up to 16 hex digits are shifted into 64 bits. "FF00" gives 65280, and "FFFFFFFFFFFFFFFF" becomes
// -1 after the cast. A longer text, or any non-hex character, raises a conversion error.
int64_t TOpenXmlReader::GetAttributeAsHex(plat::UStringView name, int64_t defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  if (!value) return defaultValue;
  if (value->size() > 16) throw plat::EConvertError(u"'" + *value + u"' is not a valid integer value");
  uint64_t result = 0;
  for (char16_t c : *value) {
    const int32_t digit = plat::HexDigitValue(c);
    if (digit < 0) throw plat::EConvertError(u"'" + *value + u"' is not a valid integer value");
    result = result << 4 | static_cast<uint64_t>(digit);
  }
  return static_cast<int64_t>(result);
}

double TOpenXmlReader::GetAttributeAsDouble(plat::UStringView name, double defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  return value ? StrToDoubleCulture(*value, 0) : defaultValue;
}

// The value is in 60000ths of a degree, so 5400000 gives 90.0.
double TOpenXmlReader::GetAttributeAsAngle(plat::UStringView name, int32_t defaultValue) const {
  return GetAttributeAsInt(name, defaultValue) / 60000.0;
}

double TOpenXmlReader::GetAttributeAsPercent(plat::UStringView name, double defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  return value ? XmlTextToPercent(*value) : defaultValue;
}

Nullable<double> TOpenXmlReader::GetAttributeAsNullablePercent(plat::UStringView name) const {
  const plat::UString* value = AttributeValue(name);
  return value ? Nullable<double>(XmlTextToPercent(*value)) : Nullable<double>();
}

int64_t TOpenXmlReader::GetAttributeAsCoordinate(plat::UStringView name, int64_t defaultValue) const {
  const plat::UString* value = AttributeValue(name);
  return value ? XmlTextToCoordinate(*value) : defaultValue;
}

Nullable<int64_t> TOpenXmlReader::GetAttributeAsNullableCoordinate(plat::UStringView name) const {
  const plat::UString* value = AttributeValue(name);
  return value ? Nullable<int64_t>(XmlTextToCoordinate(*value)) : Nullable<int64_t>();
}

TCellAddress TOpenXmlReader::GetAttributeAsCellAddress(plat::UStringView name) const {
  const plat::UString* value = AttributeValue(name);
  return value ? TCellAddress::CreateFromText(*value) : TCellAddress();
}

namespace {

// With oneBased false, each edge of a parsed range is lowered by one, so a Top of 2 becomes 1. A
// null range stays null.
TXlsCellRange ReadRange(plat::UStringView text, bool oneBased) {
  TXlsCellRange range = TXlsCellRange::ParseText(text);
  if (!oneBased && !range.IsNull()) {
    range.Top -= 1;
    range.Left -= 1;
    range.Bottom -= 1;
    range.Right -= 1;
  }
  return range;
}

}  // namespace

TXlsCellRange TOpenXmlReader::GetAttributeAsRange(plat::UStringView name, bool oneBased) const {
  const plat::UString* value = AttributeValue(name);
  return value ? ReadRange(*value, oneBased) : TXlsCellRange::Null();
}

// A blank-separated list such as "A1 B2:C3"; each word is parsed as its own range, in order.
std::vector<TXlsCellRange> TOpenXmlReader::GetAttributeAsRangeList(plat::UStringView name, bool oneBased) const {
  std::vector<TXlsCellRange> ranges;
  if (const plat::UString* value = AttributeValue(name)) {
    ForEachWord(*value, [&](plat::UStringView piece) {
      ranges.push_back(ReadRange(piece, oneBased));
      return true;
    });
  }
  return ranges;
}

// Element content.

plat::UString TOpenXmlReader::ReadElementText() {
  if (!xml_) RaiseInvalid();
  return xml_->ReadElementText();
}

void TOpenXmlReader::AppendElementText(plat::UString& text) {
  if (!xml_) RaiseInvalid();
  xml_->AppendElementText(text);
}

bool TOpenXmlReader::TryAppendChildText(char16_t tag, plat::UString& text) {
  return xml_ && xml_->TryAppendChildText(tag, text);
}

// The text is trimmed before integer conversion; ReadElementAsDouble passes it untrimmed.
int32_t TOpenXmlReader::ReadElementAsInt() { return plat::StrToInt(plat::Trim(ReadElementText())); }

double TOpenXmlReader::ReadElementAsDouble() { return StrToDoubleCulture(ReadElementText(), 0); }

// A text that parses as a number under invariant settings becomes a number; any other text is read
// as a formula error value.
TCellValue TOpenXmlReader::ReadElementAsCellValue() {
  const plat::UString text = ReadElementText();
  double number = 0;
  if (plat::TryStrToFloat(text, GetInvariantFormatSettings().Active(), number)) return TCellValue::FromNumber(number);
  return TCellValue::FromError(FormulaErrorFromText(text, true));
}

// A rich-string reader must have been registered; without one, core error 0 is raised.
TRichString TOpenXmlReader::ReadRichString(IColorWorkbook* workbook) {
  const TXlsxRichStringReader reader = RichStringReader().load();
  if (reader == nullptr) DzvRaiseCoreError(0);
  return reader(*this, workbook);
}

// Part bytes.

void TOpenXmlReader::ReportMissingPart(plat::UStringView partName) const {
  const plat::UString part(partName);
  if ((errorActions_ & kErrorActionMissingPart) != 0 && !missingPartErrorOff_)
    DzvRaiseXlsError(kMsgMissingPart, {fileName_, part});
  TraceMissingPart(partName);
}

void TOpenXmlReader::TraceMissingPart(plat::UStringView partName) const {
  const plat::UString part(partName);
  // The message is built only when a trace listener exists.
  if (!DudoZovTrace::HasListener()) return;
  auto entry = std::make_unique<TXlsxMissingPartError>(DzvGetXlsMessage(kMsgMissingPart, {fileName_, part}),
                                                       fileName_, part);
  DudoZovTrace::Write(std::move(entry));
}

// A part a relationship names that the package lacks, or holds without a
// content type, is left out as missing: one such part does not refuse the
// whole file.
bool TOpenXmlReader::RelatedPartReadable(const plat::UString& partName) const {
  return package_ && package_->PartExists(partName) && package_->PartHasContentType(partName);
}

// The result holds extraLength zero bytes plus the part's bytes, with the part starting at offset.
// For example, extraLength 8, offset 8 and a 100-byte part give 108 bytes, zeros at 0..7 and the
// part at 8..107. With offset 0, the zeros come last. An unreadable part leaves data and
// contentType empty.
void TOpenXmlReader::ReadPartData(plat::UStringView sourcePart, plat::UStringView target, int32_t extraLength,
                                  plat::TBytes& data, plat::UString& contentType, int32_t offset) {
  data.clear();
  contentType.clear();
  const plat::UString partName =
      sourcePart.empty() ? plat::UString(target) : ResolveRelationshipTarget(sourcePart, target);
  if (!RelatedPartReadable(partName)) {
    ReportMissingPart(partName);
    return;
  }
  std::unique_ptr<TPackagePartReader> part = package_->GetPart(partName);
  contentType = part->ContentType();
  const plat::TBytes bytes = part->GetStream().ReadBytes(0);
  if (extraLength < 0 || offset < 0 || offset > extraLength) RaiseInvalid();
  data.assign(static_cast<size_t>(extraLength) + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), data.begin() + offset);
}

void TOpenXmlReader::ReadLinkedPart(plat::UStringView attributeName, int32_t extraLength, plat::TBytes& data,
                                    plat::UString& target, plat::UString& contentType, int32_t offset) {
  ReadLinkedPartNS(attributeName, Namespaces()[TOfficeNamespace::Relationships], extraLength, data, target,
                   contentType, offset);
}

void TOpenXmlReader::ReadLinkedPartNS(plat::UStringView attributeName, plat::UStringView attributeNamespace,
                                      int32_t extraLength, plat::TBytes& data, plat::UString& target,
                                      plat::UString& contentType, int32_t offset) {
  data.clear();
  target.clear();
  contentType.clear();
  ReadRelatedPart(GetAttributeNS(attributeName, attributeNamespace), extraLength, data, target, contentType, offset);
}

// An empty relId or no current part returns with everything cleared. Otherwise target is set to
// the raw relationship target even when no bytes are then read.
void TOpenXmlReader::ReadRelatedPart(plat::UStringView relId, int32_t extraLength, plat::TBytes& data,
                                     plat::UString& target, plat::UString& contentType, int32_t offset) {
  data.clear();
  target.clear();
  contentType.clear();
  if (relId.empty() || !part_) return;
  const TRelationship& relationship = part_->GetRelationship(relId);
  target = relationship.Target;
  // A target outside the package is never opened: it gives no bytes.
  if (target == u"NULL" || relationship.TargetMode != 0) return;
  const plat::UString source = part_->Name();
  ReadPartData(source, target, extraLength, data, contentType, offset);
}

void TOpenXmlReader::ReadPartBytes(plat::UStringView partName, plat::UString& contentType, plat::TBytes& data) {
  ReadPartData(plat::UStringView(), partName, 0, data, contentType, 0);
}

// Only the first relationship of the type from sourcePart is read; with none, data stays empty.
void TOpenXmlReader::ReadPartBytesByRelType(plat::UStringView sourcePart, plat::UStringView relType,
                                            plat::TBytes& data, int32_t extraLength, int32_t offset) {
  data.clear();
  if (!package_) return;
  const std::vector<TRelationship> rels = package_->GetRelationshipsByType(sourcePart, relType);
  if (rels.empty()) return;
  plat::UString contentType;
  ReadPartData(sourcePart, rels.front().Target, extraLength, data, contentType, offset);
}

void TOpenXmlReader::ReadMainRelatedPartBytes(plat::UStringView relType, plat::TBytes& data, int32_t extraLength,
                                              int32_t offset) {
  ReadPartBytesByRelType(mainDocument_, relType, data, extraLength, offset);
}

// Builds the kept tree of one relationship's target. A part already being
// built higher up the tree (a cycle), or a tree past the depth limit, keeps
// its relationship without descending, so a save still writes the link.
std::unique_ptr<TPartsAndRelationships> TOpenXmlReader::BuildPartTree(const TRelationship& relationship,
                                                                      plat::UStringView sourcePart, bool report,
                                                                      std::vector<plat::UString>& building) {
  // building holds the chain of part names from the root down to this call. A name is pushed
  // before its children and popped after them, so only ancestors count as a cycle, and a part
  // reached by two separate branches is read in both.
  const plat::UString partName = ResolveRelationshipTarget(sourcePart, relationship.Target);
  if (!RelatedPartReadable(partName)) {
    // A part held without a content type is traced even where a missing
    // one goes unreported.
    if (report)
      ReportMissingPart(partName);
    else if (package_ && package_->PartExists(partName))
      TraceMissingPart(partName);
    return nullptr;
  }
  auto holder = std::make_unique<TPartsAndRelationships>();
  holder->Relationship = relationship;
  const bool cycle = std::find(building.begin(), building.end(), partName) != building.end();
  const bool tooDeep = static_cast<int32_t>(building.size()) >= kMaxPartTreeDepth;
  std::vector<TRelationship> children;
  {
    std::unique_ptr<TPackagePartReader> part = package_->GetPart(partName);
    holder->ContentType = part->ContentType();
    holder->Data = std::make_shared<const plat::TBytes>(part->GetStream().ReadBytes(0));
    if (!cycle && !tooDeep) children = part->GetSortedRelationships();
  }
  if (children.empty()) return holder;
  building.push_back(partName);
  for (const TRelationship& child : children) {
    if (child.TargetMode == 1) {
      // An external target is no part; its relationship is kept, as the
      // part's content names it.
      auto external = TPartsAndRelationships::CreateBare(false);
      external->Relationship = child;
      holder->AddChild(std::move(external));
      continue;
    }
    if (auto tree = BuildPartTree(child, partName, report, building)) holder->AddChild(std::move(tree));
  }
  building.pop_back();
  return holder;
}

// The current part seeds building, so a relationship that leads back to it counts as a cycle. A
// missing target gives an empty holder rather than null.
std::unique_ptr<TPartsAndRelationships> TOpenXmlReader::ReadPartsAndRelationships(plat::UStringView relId) {
  if (!part_) RaiseKeyNotFound();
  const TRelationship relationship = part_->GetRelationship(relId);
  std::vector<plat::UString> building{part_->Name()};
  std::unique_ptr<TPartsAndRelationships> tree = BuildPartTree(relationship, part_->Name(), true, building);
  return tree ? std::move(tree) : std::make_unique<TPartsAndRelationships>();
}

// Excluded types and external relationships are skipped entirely. An unreadable target keeps an
// empty holder in its place. With report false, an absent part is not reported, and one held
// without a content type is only traced.
std::vector<std::unique_ptr<TPartsAndRelationships>> TOpenXmlReader::RelatedPartsExcept(
    plat::UStringView sourcePart, const std::function<bool(const plat::UString&)>& excluded) {
  std::vector<std::unique_ptr<TPartsAndRelationships>> trees;
  if (!package_) return trees;
  std::vector<plat::UString> building{plat::UString(sourcePart)};
  for (const TRelationship& r : package_->GetPartRelationships(sourcePart).Items()) {
    if (excluded(r.Type) || r.TargetMode == 1) continue;
    std::unique_ptr<TPartsAndRelationships> tree = BuildPartTree(r, sourcePart, false, building);
    trees.push_back(tree ? std::move(tree) : std::make_unique<TPartsAndRelationships>());
  }
  return trees;
}

std::vector<std::unique_ptr<TPartsAndRelationships>> TOpenXmlReader::GetRelatedPartsExcept(
    plat::UStringView sourcePart, plat::UStringView excludedRelType) {
  return RelatedPartsExcept(sourcePart, [&](const plat::UString& type) { return type == excludedRelType; });
}

std::vector<std::unique_ptr<TPartsAndRelationships>> TOpenXmlReader::GetRelatedPartsExceptList(
    plat::UStringView sourcePart, const std::vector<plat::UString>& excludedRelTypes) {
  return RelatedPartsExcept(sourcePart, [&](const plat::UString& type) {
    return std::find(excludedRelTypes.begin(), excludedRelTypes.end(), type) != excludedRelTypes.end();
  });
}

std::vector<std::unique_ptr<TPartsAndRelationships>> TOpenXmlReader::GetRelatedPartsOfType(
    plat::UStringView sourcePart, plat::UStringView relType) {
  // Keeps only relationships of relType by excluding every other type.
  return RelatedPartsExcept(sourcePart, [&](const plat::UString& type) { return type != relType; });
}

// Free routines.

plat::UString ResolveRelationshipTarget(plat::UStringView sourcePart, plat::UStringView target) {
  // An absolute target is returned as it stands. Otherwise the source's folder, "/" and the target
  // are joined, and each "/../" is removed together with the segment before it. For example,
  // "/xl/worksheets/sheet1.xml" with "../drawings/drawing1.xml" gives
  // "/xl/worksheets/../drawings/drawing1.xml", which becomes "/xl/drawings/drawing1.xml".
  if (target.starts_with(u"/")) return plat::UString(target);
  plat::UStringView source = sourcePart.empty() ? plat::UStringView(u"/") : sourcePart;
  plat::UString path(source.substr(0, source.rfind(u'/') == plat::UStringView::npos ? 0 : source.rfind(u'/')));
  path += u'/';
  path += target;
  for (size_t at = path.find(u"/../"); at != plat::UString::npos; at = path.find(u"/../")) {
    const size_t slash = at == 0 ? plat::UString::npos : path.rfind(u'/', at - 1);
    if (slash == plat::UString::npos)
      path.erase(0, at + 3);
    else
      path.erase(slash + 1, at + 4 - (slash + 1));
  }
  return path;
}

double XmlTextToPercent(plat::UStringView text) {
  // "50%" gives 0.5. A bare number is in thousandths of a percent, so "50000" also gives 0.5.
  if (EndsWith(text, u"%")) return StrToDoubleCulture(text.substr(0, text.size() - 1), 0) / 100.0;
  return StrToDoubleCulture(text, 0) / 100000.0;
}

// A two-letter unit suffix scales the number before it to EMU, so "2.5cm" gives 900000 and "1in"
// gives 914400. Texts under 3 characters are never read as having a unit. A scaled result outside
// about ±9.2e18 raises. A text with no unit is taken as an integer count of EMU.
int64_t XmlTextToCoordinate(plat::UStringView text) {
  struct TUnit {
    const char16_t* Name;
    double Emu;
  };
  static constexpr TUnit kUnits[] = {{u"cm", 360000}, {u"mm", 36000}, {u"in", 914400},
                                     {u"pt", 12700},  {u"pc", 152400}, {u"pi", 152400}};
  if (text.size() >= 3) {
    for (const TUnit& unit : kUnits) {
      if (!EndsWith(text, unit.Name)) continue;
      const double emu = StrToDoubleCulture(text.substr(0, text.size() - 2), 0) * unit.Emu;
      if (!(emu > -9.2e18 && emu < 9.2e18))
        throw plat::EConvertError(u"'" + plat::UString(text) + u"' is not a valid length");
      return static_cast<int64_t>(plat::Round(emu));
    }
  }
  return plat::StrToInt64(text);
}

}  // namespace dzv
