#pragma once
// Custom XML data items of a package (an item part holding any XML document,
// with item properties parts holding a datastoreItem: the item's GUID and
// the schemas it follows) and the older custom data parts of the same
// shape, as the workbook keeps them: bytes exactly as stored, with the text
// encoding found from the bytes and the XML declaration.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/containers/XmlStreamWriter.h"
#include "engine/core/Identifiers.h"
#include "platform/rtl/UString.h"

namespace dzv {

// An item properties entry (Xml and PartName) or a custom data part
// (PartName, Data and ContentType).
struct TCustomDataStorageProp {
  // The whole root element of an item properties part, without declaration.
  plat::UString Xml;
  // The part it came from; empty for one made through the API.
  plat::UString PartName;
  plat::TBytes Data;
  plat::UString ContentType;
};

// What the workbook API's custom XML query answers of an item.
struct TCustomDataInfo {
  bool HasGuid = false;
  TGUID Guid;
  plat::UString Text;
  std::vector<plat::UString> SchemaUris;
};

class TCustomDataStorage {
 public:
  TCustomDataStorage() = default;
  TCustomDataStorage(plat::TBytes data, plat::UString partName) : Data(std::move(data)), PartName(std::move(partName)) {}
  TCustomDataStorage(const TCustomDataStorage& other);
  TCustomDataStorage& operator=(const TCustomDataStorage& other);
  TCustomDataStorage(TCustomDataStorage&&) = default;
  TCustomDataStorage& operator=(TCustomDataStorage&&) = default;

  // An item for the API: the text in the encoding its declaration names
  // (UTF-8 without one; an unknown name is rewritten to UTF-8), with one
  // datastoreItem entry giving the GUID and the schema URIs in the custom
  // XML namespace of the conformance class.
  static std::unique_ptr<TCustomDataStorage> CreateFromText(const TGUID& guid, bool strict,
                                                            const std::vector<plat::UString>& schemaUris,
                                                            const plat::UString& text);

  // The bytes decoded in the encoding they show; a byte-order mark stays the
  // first character. Bytes the encoding does not hold are decoded as far as
  // they go.
  plat::UString GetText() const;
  // GUID and schemas of the first properties entry (none when it is no
  // datastoreItem); an itemID that is no GUID in braces raises EConvertError.
  TCustomDataInfo GetInfo() const;

  plat::TBytes Data;
  plat::UString PartName;
  std::vector<std::unique_ptr<TCustomDataStorageProp>> Props;
};

// The custom XML items or the custom data parts of a workbook, in file order.
class TCustomDataStorageList {
 public:
  TCustomDataStorageList() = default;
  TCustomDataStorageList(const TCustomDataStorageList& other);
  TCustomDataStorageList& operator=(const TCustomDataStorageList& other);
  TCustomDataStorageList(TCustomDataStorageList&&) = default;
  TCustomDataStorageList& operator=(TCustomDataStorageList&&) = default;

  TCustomDataStorage& Add(std::unique_ptr<TCustomDataStorage> item);
  TCustomDataStorage& Add() { return Add(std::make_unique<TCustomDataStorage>()); }
  // Outside 0 .. count - 1: the containers' range error.
  void Delete(int32_t index);
  void Clear() { items_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TCustomDataStorage& operator[](int32_t index) const;
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  // The highest n of the kept names "itemN.xml" of the items and
  // "itemPropsN.xml" of their properties (ignoring case), or 0; parts made
  // through the API are numbered from the next one.
  int32_t MaxItemNumber() const;

 private:
  std::vector<std::unique_ptr<TCustomDataStorage>> items_;
};

// Code pages of the encodings the detection gives by mark or pattern (UTF-8
// and UTF-16 as the XML writer names them).
inline constexpr uint32_t kCodePageUtf32LE = 12000;
inline constexpr uint32_t kCodePageUtf32BE = 12001;

// The encoding of XML bytes: by byte-order mark or the pattern of the first
// character, then by the declaration's encoding name. A mark wins over the
// declaration (the decoded mark keeps the text from reading as a
// declaration). Four bytes or fewer give the default.
uint32_t DetectXmlEncodingFromBytes(const plat::TBytes& bytes, uint32_t defaultCodePage);
// The encoding an XML declaration at the start of text names, else the
// default (0: none). A name the machine has no encoding for gives the
// default, and with a default the name in text is replaced by the default's
// name, so the text stays true to the bytes it is saved as.
uint32_t DetectXmlEncodingFromDeclaration(plat::UString& text, uint32_t defaultCodePage);
// Bytes decoded in a code page; what does not decode becomes U+FFFD, piece
// by piece, instead of an error.
plat::UString DecodeXmlBytes(const plat::TBytes& bytes, uint32_t codePage);
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (hexadecimal digits of either
// case) as a GUID; EConvertError naming the text otherwise.
TGUID ParseBracedGuid(plat::UStringView text);

}  // namespace dzv
