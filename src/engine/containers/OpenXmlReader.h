#pragma once
// The pull reader every xlsx reader of the engine reads a package through.
// Over the package reader and the XML pull reader it adds what OOXML needs:
// opening a package (encrypted or not, transitional or strict), a current
// part with a stack of suspended ones, relationships resolved against their
// source part, mc:AlternateContent resolved by a file-format level, tag
// names for dispatch, and attribute values read into the engine's types.
//
// It can also read one XML stream with no package; then only the tag and
// value operations apply.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/containers/EncryptionData.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/PackageBase.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/CellValue.h"
#include "engine/core/XlsTraces.h"
#include "engine/core/DudoZovTypes.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class IColorWorkbook;
class TPackagePartReader;
class TPackageReader;
class TRichString;
class TPartsAndRelationships;
class TXmlReader;
struct TXlsxAttribute;

enum class TSpreadsheetFormat : int32_t { v2003 = 0, v2007 = 1, v2010 = 2, v2013 = 3, v2016 = 4, v2019 = 5 };

// Opens the package inside an encrypted OOXML file (a compound file with the
// streams EncryptionInfo and EncryptedPackage). The workbook decryption
// installs it; without one such a file raises xls message 54.
using TXlsxDecryptor =
    std::function<std::unique_ptr<plat::TStream>(plat::TStream& compoundFile, TEncryptionData& encryption)>;
void SetXlsxDecryptor(TXlsxDecryptor decryptor);
// True when the stream opens as a compound file holding the two streams of
// an encrypted OOXML package; the stream is left at its position.
bool IsEncryptedPackage(plat::TStream& stream);

class TOpenXmlReader;
// Reads the rich text item the reader stands on (a shared string item or an
// inline string); the xlsx module installs it at start-up.
using TXlsxRichStringReader = TRichString (*)(TOpenXmlReader& reader, IColorWorkbook* workbook);
void SetXlsxRichStringReader(TXlsxRichStringReader reader);

inline constexpr char16_t kMarkupCompatibilityNamespace[] =
    u"http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr char16_t kCorePropertiesRelationshipType[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// The same type as some writers spell it, "officedocument" in lower case.
inline constexpr char16_t kCorePropertiesRelationshipTypeLowerCase[] =
    u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";
inline constexpr char16_t kCorePropertiesNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";

// Error-action flag that makes a part missing from a package an error.
inline constexpr uint8_t kErrorActionMissingPart = 0x10;
// Error-action flag that makes a hyperlink without a relationship an error.
inline constexpr uint8_t kErrorActionInvalidHyperlink = 0x40;

// What readers and writers of OOXML share: the namespace table in use.
class TOpenXmlManager : public TDudoZovObject {
 public:
  const TOpenXmlNamespaces& Namespaces() const { return *namespaces_; }

 protected:
  explicit TOpenXmlManager(bool strict) : namespaces_(&GetOpenXmlNamespaces(strict)) {}
  const TOpenXmlNamespaces* namespaces_;
};

class TOpenXmlReader : public TOpenXmlManager {
 public:
  // AlternateContent blocks nested deeper than this are a damaged file.
  static constexpr int32_t kMaxOpenBranches = 100;
  // Kept part trees deeper than this keep their last relationships without
  // descending.
  static constexpr int32_t kMaxPartTreeDepth = 64;

  // A reader over one XML stream (borrowed) with no package.
  static std::unique_ptr<TOpenXmlReader> CreateStreamReader(plat::TStream& stream, bool strict);
  // Opens the package in the stream (borrowed; it must outlive the reader).
  // A stream that is no zip, with checkSignature, gives a reader whose
  // IsNotPackage holds, without an exception.
  static std::unique_ptr<TOpenXmlReader> CreateForPackage(plat::TStream& stream, bool& isStrict, bool findMainPart,
                                                          bool missingPartErrorOff, uint8_t errorActions,
                                                          plat::UString fileName,
                                                          std::unique_ptr<TEncryptionData> encryptionData,
                                                          bool checkSignature,
                                                          int64_t decompressedBudget = kDefaultDecompressedBudget);
  ~TOpenXmlReader() override;
  TOpenXmlReader(const TOpenXmlReader&) = delete;
  TOpenXmlReader& operator=(const TOpenXmlReader&) = delete;

  bool IsNotPackage() const { return notPackage_; }
  const plat::UString& MainDocumentPath() const { return mainDocument_; }
  const plat::UString& FileName() const { return fileName_; }
  // The workbook's error actions and its recovery option, as given.
  uint8_t ErrorActions() const { return errorActions_; }
  bool MissingPartErrorOff() const { return missingPartErrorOff_; }

  // The namespace whose elements GetTagName names by local name alone.
  // Readers of an embedded vocabulary set it for a block and restore it.
  const plat::UString& GetMainNamespace() const { return mainNamespace_; }
  void SetMainNamespace(plat::UStringView uri);
  // Told the local name of each tag passed over at the end of a taken
  // AlternateContent branch.
  std::function<void(plat::UStringView)> OnSkippedTag;

  // Selecting the current part. An absent relationship leaves no current
  // part, which reads as empty; a missing id raises "Key not found in
  // uDictionary"; a target the package lacks is reported as a missing part
  // (message 88, or a trace entry and no current part).
  void SelectMainPart(bool& isMacroEnabled, bool& isTemplate);
  void SelectPartByRelType(plat::UStringView relType, plat::UStringView mainNamespace);
  void SelectMainRelatedPartById(plat::UStringView relId);
  void SelectMainRelatedPartById(plat::UStringView relId, plat::UStringView mainNamespace);
  void SelectPackagePartByRelType(plat::UStringView relType, plat::UStringView mainNamespace);
  void SelectPartByName(plat::UStringView partName, plat::UStringView mainNamespace);
  // Suspends the current part and selects the target of one of its
  // relationships; PopPart comes back. A failure leaves the current part
  // as it was, with nothing to pop.
  void SelectPartByRelId(plat::UStringView relId, plat::UStringView mainNamespace);
  void SelectSharedStringsPart();
  void SelectStylesPart();
  void SelectConnectionsPart();
  void SelectXmlMapsPart();
  void SelectThemePart();
  void SelectCorePropertiesPart();
  void SelectExtendedPropertiesPart();
  void SelectCustomPropertiesPart();
  void SelectShapePackagePart();
  void PushPart();
  void PopPart();
  const plat::UString& CurrentPartName() const;
  // The most bytes the current part can give (its size in the package);
  // 0 without a current part.
  int64_t CurrentPartSize() const;

  bool HasPartByRelType(plat::UStringView relType);
  bool HasThemePart() { return HasPartByRelType(Namespaces()[TOfficeNamespace::RelTheme]); }
  plat::UString GetPackageRelationshipTarget(plat::UStringView relType);
  // Resolved targets of the current part's relationships of one type.
  std::vector<plat::UString> GetRelationshipTargets(plat::UStringView relType);
  // The target as written (not resolved) and the type of one relationship
  // of the current part.
  plat::UString GetRelationshipTarget(plat::UStringView relId);
  plat::UString GetRelationshipType(plat::UStringView relId);
  plat::TBytes GetExtraData() const { return {}; }

  // Tags.
  bool NextTag();
  bool AtEndTag(plat::UStringView name);
  bool AtEndTagRestoreFormat(plat::UStringView name);
  bool IsEndTag() const;
  bool IsEmptyTag() const;
  bool Eof() const;
  void SkipEmptyTag();
  void SkipTag();
  // The local name for a tag in the main namespace, else "uri:local". The
  // view lives until the next move.
  plat::UStringView GetTagName();
  plat::UStringView GetLocalName() const;
  plat::UStringView GetRawTagName() const;
  plat::UString GetNamespaceUri() const;
  // The code of a one-character local name, else 0.
  char16_t GetTagChar() const;
  plat::UString ReadOuterXml();
  plat::UString ReadInnerXml();
  // The namespace of the innermost AlternateContent branch taken; empty
  // outside any and inside a Fallback.
  plat::UString GetRequiresNamespace() const;
  TSpreadsheetFormat FileFormat() const { return fileFormat_; }
  void PushFileFormat(TSpreadsheetFormat level);
  void PopFileFormat();
  int32_t OpenBranchCount() const { return openBranches_; }

  // Attributes of the current tag. Absent means no attribute of the name or
  // an empty value; it gives the default.
  bool HasAttribute(plat::UStringView name) const;
  // The value, valid until the next move; empty when absent.
  const plat::UString& GetAttribute(plat::UStringView name) const;
  plat::UString GetAttributeNS(plat::UStringView name, plat::UStringView namespaceUri) const;
  plat::UString GetRelAttribute(plat::UStringView name) const;
  std::vector<TXlsxAttribute> GetAllAttributes() const;
  bool GetAttributeAsBool(plat::UStringView name, bool defaultValue) const;
  Nullable<bool> GetAttributeAsNullableBool(plat::UStringView name) const;
  int32_t GetAttributeAsInt(plat::UStringView name, int32_t defaultValue) const;
  Nullable<int32_t> GetAttributeAsNullableInt(plat::UStringView name) const;
  int64_t GetAttributeAsInt64(plat::UStringView name, int64_t defaultValue) const;
  int64_t GetAttributeAsHex(plat::UStringView name, int64_t defaultValue) const;
  double GetAttributeAsDouble(plat::UStringView name, double defaultValue) const;
  // Degrees; the default is in 60000ths of a degree.
  double GetAttributeAsAngle(plat::UStringView name, int32_t defaultValue) const;
  double GetAttributeAsPercent(plat::UStringView name, double defaultValue) const;
  Nullable<double> GetAttributeAsNullablePercent(plat::UStringView name) const;
  // A length in EMU.
  int64_t GetAttributeAsCoordinate(plat::UStringView name, int64_t defaultValue) const;
  Nullable<int64_t> GetAttributeAsNullableCoordinate(plat::UStringView name) const;
  TCellAddress GetAttributeAsCellAddress(plat::UStringView name) const;
  TXlsCellRange GetAttributeAsRange(plat::UStringView name, bool oneBased) const;
  std::vector<TXlsCellRange> GetAttributeAsRangeList(plat::UStringView name, bool oneBased) const;

  // Element content; each reads the whole element and moves past it.
  plat::UString ReadElementText();
  // The same appended to text, whose storage is reused.
  void AppendElementText(plat::UString& text);
  // On a start tag: the XML reader's TryAppendChildText.
  bool TryAppendChildText(char16_t tag, plat::UString& text);
  int32_t ReadElementAsInt();
  double ReadElementAsDouble();
  TCellValue ReadElementAsCellValue();
  // Through the installed item reader; engine error 0 without one.
  TRichString ReadRichString(IColorWorkbook* workbook);

  // Part bytes. Data holds extraLength bytes more than the part, the part's
  // bytes placed from offset. A relationship whose target lies outside the
  // package (TargetMode External) gives no bytes: it is never opened.
  void ReadLinkedPart(plat::UStringView attributeName, int32_t extraLength, plat::TBytes& data,
                      plat::UString& target, plat::UString& contentType, int32_t offset);
  void ReadLinkedPartNS(plat::UStringView attributeName, plat::UStringView attributeNamespace,
                        int32_t extraLength, plat::TBytes& data, plat::UString& target,
                        plat::UString& contentType, int32_t offset);
  // The same for a relationship id of the current part.
  void ReadRelatedPart(plat::UStringView relId, int32_t extraLength, plat::TBytes& data, plat::UString& target,
                       plat::UString& contentType, int32_t offset);
  void ReadPartBytes(plat::UStringView partName, plat::UString& contentType, plat::TBytes& data);
  void ReadPartBytesByRelType(plat::UStringView sourcePart, plat::UStringView relType, plat::TBytes& data,
                              int32_t extraLength, int32_t offset);
  void ReadMainRelatedPartBytes(plat::UStringView relType, plat::TBytes& data, int32_t extraLength,
                                int32_t offset);
  std::unique_ptr<TPartsAndRelationships> ReadPartsAndRelationships(plat::UStringView relId);
  std::vector<std::unique_ptr<TPartsAndRelationships>> GetRelatedPartsExcept(plat::UStringView sourcePart,
                                                                            plat::UStringView excludedRelType);
  std::vector<std::unique_ptr<TPartsAndRelationships>> GetRelatedPartsExceptList(
      plat::UStringView sourcePart, const std::vector<plat::UString>& excludedRelTypes);
  // The kept trees of the source part's relationships of one type.
  std::vector<std::unique_ptr<TPartsAndRelationships>> GetRelatedPartsOfType(plat::UStringView sourcePart,
                                                                            plat::UStringView relType);

 private:
  struct TPartState;

  TOpenXmlReader(bool strict, bool missingPartErrorOff, uint8_t errorActions, plat::UString fileName);

  void ClearCurrent();
  void SelectResolved(const plat::UString& partName, plat::UStringView mainNamespace);
  void SelectFromMainByType(TOfficeNamespace relType, TOfficeNamespace mainNamespace);
  const plat::UString& SourcePartName() const;
  bool ReadTag();
  bool EnterBlock();
  bool LeaveBranch();
  bool ChoiceUnderstood(plat::UStringView requiredPrefixes) const;
  bool IsMarkupCompatibilityEnd();
  void NextTagOrInvalid();
  void ReadPartData(plat::UStringView sourcePart, plat::UStringView target, int32_t extraLength,
                    plat::TBytes& data, plat::UString& contentType, int32_t offset);
  void ReportMissingPart(plat::UStringView partName) const;
  void TraceMissingPart(plat::UStringView partName) const;
  bool RelatedPartReadable(const plat::UString& partName) const;
  std::unique_ptr<TPartsAndRelationships> BuildPartTree(const TRelationship& relationship,
                                                        plat::UStringView sourcePart, bool report,
                                                        std::vector<plat::UString>& building);
  std::vector<std::unique_ptr<TPartsAndRelationships>> RelatedPartsExcept(
      plat::UStringView sourcePart, const std::function<bool(const plat::UString&)>& excluded);
  const plat::UString* AttributeValue(plat::UStringView name) const;

  std::unique_ptr<plat::TStream> decrypted_;
  std::unique_ptr<TEncryptionData> encryption_;
  std::unique_ptr<TPackageReader> package_;
  std::unique_ptr<TPackagePartReader> part_;
  std::unique_ptr<TXmlReader> xml_;
  std::vector<TPartState> parts_;
  plat::UString mainDocument_;
  plat::UString fileName_;
  plat::UString tagName_;
  plat::UString mainNamespace_;
  // Whether the last tag's namespace was the main one, while neither the
  // namespace stamp nor the main namespace changes.
  uint32_t tagNamespaceStamp_ = 0;
  bool tagStampValid_ = false;
  bool tagInMain_ = false;
  TSpreadsheetFormat fileFormat_ = TSpreadsheetFormat::v2007;
  std::vector<TSpreadsheetFormat> fileFormats_;
  int32_t openBranches_ = 0;
  std::vector<plat::UString> branchNamespaces_;
  uint8_t errorActions_ = 0;
  bool missingPartErrorOff_ = false;
  bool notPackage_ = false;
};

// A relationship target resolved against the path of its source part.
plat::UString ResolveRelationshipTarget(plat::UStringView sourcePart, plat::UStringView target);
// DrawingML percentages: "50%" and 50000 are both 0.5.
double XmlTextToPercent(plat::UStringView text);
// DrawingML universal measures ("2.5cm", "1in", "12pt") or plain EMU.
int64_t XmlTextToCoordinate(plat::UStringView text);

}  // namespace dzv
