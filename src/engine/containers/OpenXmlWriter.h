#pragma once
// The writer every xlsx part writer of the engine writes a package through.
// Over the package writer and the XML writer it adds what OOXML needs: one
// current part at a time with numbered and unique part names, queued parts,
// relationship ids with a fixed prefix, start tags that stay pending until
// something is written inside them (so optional containers vanish when they
// stay empty), typed attribute and element writers with the number forms of
// the format, mc:AlternateContent blocks, and kept XML and kept parts
// written back.
//
// It can also write one XML stream with no package (SetXmlStream).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/containers/OpenXmlReader.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class IColorWorkbook;
class TFutureStorage;
class TPackagePartWriter;
class TPackageWriter;
class TRichString;
class TXmlWriter;
struct TCellAddress;
struct TXlsCellRange;

struct TTagDef {
  plat::UString Prefix;
  plat::UString LocalName;
  plat::UString Namespace;
};

struct TPendingPart {
  plat::UString PartName;
  plat::UString ContentType;
  plat::TBytes Data;
};

// What a new sheet part is called and how it is announced.
struct TSheetRelationship {
  plat::UString PartName;
  plat::UString ContentType;
  plat::UString RelationshipType;
  plat::UString RootElement;
};

class TOpenXmlWriter;
// Writes a cell string as xlsx rich text (a t element, or r runs); the
// shared strings writer installs it. A plain string has no runs.
using TXlsxRichStringWriter = void (*)(IColorWorkbook* workbook, TOpenXmlWriter& writer, const TRichString& text);
void SetXlsxRichStringWriter(TXlsxRichStringWriter writer);

class TOpenXmlWriter : public TOpenXmlManager {
 public:
  // With a stream (borrowed), a package over it; without, call SetXmlStream.
  // Relationship ids are "rId" + n with useRIdPrefix, else "flId" + n.
  TOpenXmlWriter(plat::TStream* stream, bool strict, bool useRIdPrefix);
  // Writes the queued parts and finishes the package; errors are lost, so a
  // save calls Close first.
  ~TOpenXmlWriter() override;
  TOpenXmlWriter(const TOpenXmlWriter&) = delete;
  TOpenXmlWriter& operator=(const TOpenXmlWriter&) = delete;

  // Closes the current part, writes the queued parts and finishes the
  // package.
  void Close();

  // The namespace prefix of the main-namespace operations; empty is the
  // default namespace. Extension writers set it around a block.
  plat::UString MainPrefix;

  // Parts and relationships.
  void SetXmlStream(plat::TStream& stream, bool writeBom);
  // Engine error 0 for a name already written.
  void CreatePart(plat::UStringView partName, plat::UStringView contentType);
  void WritePart(plat::UStringView partName, plat::UStringView contentType, const plat::TBytes& data,
                 size_t offset = 0);
  void AddPendingPart(plat::UString partName, plat::UString contentType, plat::TBytes data);
  plat::UString NextPartName(plat::UStringView prefix);
  plat::UString MakeUniquePartName(plat::UStringView partName) const;
  // Sheet kinds: 0 worksheet, 1 chart sheet, 2 dialog sheet, 3 macro sheet.
  void NextSheetPart(int32_t sheetKind, bool international, TSheetRelationship& result);
  plat::UString GetRelId(int32_t n) const;
  // From sourcePart (empty: the package) to the current part.
  void AddPartRelationship(plat::UStringView sourcePart, plat::UStringView relType, int32_t n);
  // From the current part to target, as given.
  void AddRelationship(plat::UStringView target, int32_t targetMode, plat::UStringView relId,
                       plat::UStringView relType);
  void AddPackageRelationship(plat::UStringView sourcePart, plat::UStringView target, plat::UStringView relId,
                              plat::UStringView relType, int32_t targetMode);
  const plat::UString& GetCurrentPartName() const;
  uint32_t GetEncoding() const;
  void Flush();

  // Documents and elements.
  void WriteStartMainDocument(plat::UStringView rootName, bool declareRelationships);
  void WriteStartDocument(plat::UStringView localName, plat::UStringView prefix, plat::UStringView namespaceUri);
  void WriteXmlDeclaration(bool standalone);
  void WriteEndDocument();
  // Pending until something is written inside.
  void WriteStartElement(plat::UStringView localName) { WriteStartElementPrefixed(localName, MainPrefix, u"", true); }
  void WriteStartElement2(plat::UStringView localName, bool deferred) {
    WriteStartElementPrefixed(localName, MainPrefix, u"", deferred);
  }
  // The prefix must be bound in scope.
  void WriteStartElementNS(plat::UStringView localName, plat::UStringView prefix, bool deferred) {
    WriteStartElementPrefixed(localName, prefix, u"", deferred);
  }
  void WriteStartElementPrefixed(plat::UStringView localName, plat::UStringView prefix,
                                 plat::UStringView namespaceUri, bool deferred);
  // An element still pending vanishes.
  void WriteEndElement();

  void WriteElementString(plat::UStringView localName, plat::UStringView text) {
    WriteElementStringNS(MainPrefix, localName, u"", text, true);
  }
  void WriteElementStringEx(plat::UStringView localName, plat::UStringView text, bool preserveSpace) {
    WriteElementStringNS(MainPrefix, localName, u"", text, preserveSpace);
  }
  void WriteElementStringNS(plat::UStringView prefix, plat::UStringView localName, plat::UStringView namespaceUri,
                            plat::UStringView text, bool preserveSpace);
  // Nothing for false unless writeFalse; a bare element for true.
  void WriteBoolValElement(plat::UStringView localName, bool writeFalse, bool value);
  void WriteElementInt(plat::UStringView localName, int64_t value);
  void WriteElementUInt32(plat::UStringView localName, uint32_t value);
  void WriteElementBool(plat::UStringView localName, bool value);
  void WriteElementNumber(plat::UStringView localName, double value);
  // The text WriteElementNumber gives a number that is no 32-bit integer:
  // the general form, with 17 digits where 15 do not read back exactly.
  static plat::UString NumberText(double value);
  // The text WriteElementNumber writes, in text; its length.
  static size_t NumberChars(double value, char (&text)[32]);
  void WriteString(plat::UStringView text) { WriteStringEx(text, true); }
  void WriteStringEx(plat::UStringView text, bool preserveSpace);
  void WriteExcelString(IColorWorkbook* workbook, plat::UStringView text);
  void WriteRichString(IColorWorkbook* workbook, const TRichString& text);

  // Attributes land on the innermost open element.
  void WriteAttribute(plat::UStringView name, plat::UStringView text);
  void WriteAttributeOrEmpty(plat::UStringView name, plat::UStringView text, bool skipEmpty);
  void WriteEmptyAttribute(plat::UStringView name);
  void WriteAttributeNS(plat::UStringView prefix, plat::UStringView localName, plat::UStringView value,
                        plat::UStringView namespaceUri);
  void WriteAttributePrefixed(plat::UStringView prefix, plat::UStringView localName, plat::UStringView value,
                              plat::UStringView namespaceUri);
  // The prefix bound to the namespace in scope; engine error 0 without one.
  void WriteAttributeInNamespace(plat::UStringView localName, plat::UStringView namespaceUri,
                                 plat::UStringView value);
  void WriteAttributeBool(plat::UStringView name, bool value);
  void WriteAttributeBoolDef(plat::UStringView name, bool value, bool defaultValue) {
    if (value != defaultValue) WriteAttributeBool(name, value);
  }
  void WriteAttributeBoolDefForce(plat::UStringView name, bool value, bool force, bool defaultValue) {
    if (value != defaultValue || force) WriteAttributeBool(name, value);
  }
  void WriteAttributeBoolText(plat::UStringView name, bool value);
  void WriteAttributeInt(plat::UStringView name, int32_t value) { WriteAttributeInt64(name, value); }
  void WriteAttributeIntDef(plat::UStringView name, int32_t value, int32_t defaultValue) {
    if (value != defaultValue) WriteAttributeInt64(name, value);
  }
  void WriteAttributeUInt32(plat::UStringView name, uint32_t value);
  void WriteAttributeInt64(plat::UStringView name, int64_t value);
  void WriteAttributeInt64Def(plat::UStringView name, int64_t value, int64_t defaultValue) {
    if (value != defaultValue) WriteAttributeInt64(name, value);
  }
  void WriteAttributeDouble(plat::UStringView name, double value);
  void WriteAttributeHexDigits(plat::UStringView name, int32_t digits, int64_t value);
  // Six digits at least; with isArgb "FF" before six digits, eight digits
  // padded with zeros otherwise.
  void WriteAttributeHex(plat::UStringView name, bool isArgb, int64_t value);
  void WritePercentAttribute(plat::UStringView name, double fraction);
  void WritePercentAttributeDef(plat::UStringView name, double defaultValue, double fraction) {
    if (fraction != defaultValue) WritePercentAttribute(name, fraction);
  }
  void WriteAngleAttribute(plat::UStringView name, double degrees);
  // The default is in 60000ths of a degree.
  void WriteAngleAttributeDef(plat::UStringView name, int64_t defaultValue, double degrees);
  void WriteAngleAttributeWrapped(plat::UStringView name, int64_t defaultValue, double degrees);
  void WriteAngleAttributeClamped(plat::UStringView name, int64_t defaultValue, double degrees);
  void WriteAngleAttributeClamped90(plat::UStringView name, int64_t defaultValue, double degrees);
  void WriteCellAddressAttribute(plat::UStringView name, const TCellAddress& address);
  void WriteRangeAttribute(plat::UStringView name, const TXlsCellRange& range, bool oneBased);
  void WriteRangeListAttribute(plat::UStringView name, const std::vector<TXlsCellRange>* ranges, bool oneBased);
  void WriteRelIdAttribute(plat::UStringView name, int32_t n);

  // Markup compatibility and kept content.
  void WriteStartAlternateContent();
  // v2003 and v2007 open mc:Fallback, v2010 mc:Choice requiring a14 (a
  // drawing) or x14; another level is xls message 0.
  void WriteStartChoiceOrFallback(TSpreadsheetFormat level, bool isDrawing);
  void WriteStartChoice(plat::UStringView prefix, plat::UStringView namespaceUri);
  // Unchanged, except that a declaration of the main prefix for the
  // namespace it already has in scope is dropped.
  void WriteRaw(plat::UStringView text);
  // Whole elements of 7-bit characters, unprefixed and declaring no
  // namespace, written inside the innermost open element as they stand.
  void WriteElementsAscii(std::string_view markup);
  void WriteFutureStorage(const TFutureStorage* storage) { WriteFutureStorageFiltered(storage, u"", nullptr); }
  // Only the first element with key onlyKey (when given), or every element
  // whose key is not in excludedKeys; keys compared ignoring case.
  void WriteFutureStorageFiltered(const TFutureStorage* storage, plat::UStringView onlyKey,
                                  const std::vector<plat::UString>* excludedKeys);
  void WriteStoredPart(plat::UStringView relId, plat::UStringView sourcePart, const TPartsAndRelationships& parts);

 private:
  struct TOpenTag {
    TTagDef Tag;
    bool Pending = false;
  };

  TXmlWriter& Xml();
  void CloseCurrentPart();
  void WritePendingParts();
  void CheckAndRecordName(plat::UStringView partName);
  // Writes every pending start tag, outermost first.
  void WritePendingTags() {
    if (!tags_.empty() && tags_.back().Pending) FlushPendingTags();
  }
  void FlushPendingTags();
  void WriteAngleValue(plat::UStringView name, int64_t defaultValue, double degrees);

  std::unique_ptr<TPackageWriter> package_;
  std::unique_ptr<TPackagePartWriter> part_;
  std::unique_ptr<TXmlWriter> xml_;
  std::vector<TOpenTag> tags_;
  std::vector<TPendingPart> pendingParts_;
  std::unordered_set<plat::UString> writtenParts_;
  std::unordered_map<plat::UString, int32_t> partCounters_;
  plat::UString relIdPrefix_;
  plat::UString noPart_;
  plat::UString scratch_;
};

}  // namespace dzv
