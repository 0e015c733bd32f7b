/*
 * Finds the text encoding of custom XML bytes and reads and builds the datastoreItem entries that
 * describe custom XML items. DetectXmlEncodingFromBytes guesses a code page from a byte-order mark
 * or from where zero bytes fall in the first four bytes. It then decodes up to the first '>' and
 * passes that head to DetectXmlEncodingFromDeclaration, whose encoding name can change the result.
 * TCustomDataStorage holds raw Data bytes and owned property entries: CreateFromText fills both,
 * and GetInfo parses the first entry and decodes Data through GetText. Both classes deep-copy
 * their owned pointers, and MaxItemNumber scans the kept part names for the highest number.
 */
#include "engine/xlsx/XlsxCustomData.h"

#include <algorithm>

#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/XmlReader.h"
#include "engine/containers/XmlWriter.h"
#include "engine/core/Encodings.h"
#include "engine/core/MicroCollections.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace xlsx_custom_data {
namespace {

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The value 0..15 of a hexadecimal digit of either case, or -1 for any other character so that the
// caller can reject it.
int32_t HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The number after prefix in the file name of a part ("item3" of
// "/customXml/item3.xml"), or -1.
int32_t NumberedName(plat::UStringView partName, plat::UStringView prefix) {
  // The name is taken after the last slash and cut at the last dot. The prefix is compared
  // ignoring case and must be followed by at least one character. For example,
  // "/customXml/itemProps12.xml" with prefix "itemProps" gives 12, "item.xml" gives -1, and
  // "itemProps3" with prefix "item" gives -1 because 'P' is not a digit.
  const size_t slash = partName.rfind(u'/');
  plat::UStringView name = slash == plat::UStringView::npos ? partName : partName.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot != plat::UStringView::npos) name = name.substr(0, dot);
  if (name.size() <= prefix.size() || !plat::SameText(name.substr(0, prefix.size()), prefix)) return -1;
  const plat::UStringView digits = name.substr(prefix.size());
  // Nine digits at most: a number past that is not one the writer counts on from.
  if (digits.size() > 9) return -1;
  // At most nine digits keep n within int32_t: 999999999 is below 2^31.
  int32_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

// The UTF-8 form of the text as bytes, for feeding a memory stream.
plat::TBytes Utf8Bytes(plat::UStringView text) {
  const std::string s = plat::ToUtf8(text);
  return plat::TBytes(s.begin(), s.end());
}

}  // namespace
}  // namespace xlsx_custom_data

namespace xcd = xlsx_custom_data;

// ---- encodings ----

uint32_t DetectXmlEncodingFromBytes(const plat::TBytes& b, uint32_t defaultCodePage) {
  // Once past the size test, the guess starts at UTF-8 rather than at defaultCodePage. The default
  // only comes back through this test or through the declaration.
  if (b.size() <= 4) return defaultCodePage;
  uint32_t codePage = kCodePageUtf8;
  size_t tail = 0;
  // The UTF-32 little-endian mark (FF FE 00 00) is tested before the UTF-16
  // one it starts with.
  if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF) {
    codePage = kCodePageUtf32BE;
  } else if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00) {
    codePage = kCodePageUtf32LE;
    tail = 3;
  } else if (b[0] == 0xFE && b[1] == 0xFF) {
    codePage = kCodePageUtf16BE;
  } else if (b[0] == 0xFF && b[1] == 0xFE) {
    codePage = kCodePageUtf16LE;
    // tail counts the bytes after the 0x3E byte that still belong to the '>' character: one in
    // UTF-16LE (3E 00) and three in UTF-32LE. In big-endian forms, 3E is the last byte of its
    // unit.
    tail = 1;
  } else if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    codePage = kCodePageUtf8;
  } else if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x00 && b[3] != 0x00) {
    codePage = kCodePageUtf32BE;
  } else if (b[0] != 0x00 && b[1] == 0x00 && b[2] == 0x00 && b[3] == 0x00) {
    codePage = kCodePageUtf32LE;
    tail = 3;
  } else if (b[0] == 0x00 && b[1] != 0x00) {
    codePage = kCodePageUtf16BE;
  } else if (b[0] != 0x00 && b[1] == 0x00) {
    codePage = kCodePageUtf16LE;
    tail = 1;
  }
  // For example, in UTF-16LE "<?xml ...?>", the 0x3E byte at offset k gives count k + 2, so the
  // head ends on a whole character. Without any '>', the guessed code page stands.
  const auto close = std::find(b.begin() + 1, b.end(), uint8_t{0x3E});
  if (close == b.end()) return codePage;
  const size_t count = std::min(b.size(), static_cast<size_t>(close - b.begin()) + 1 + tail);
  plat::UString head = DecodeXmlBytes(plat::TBytes(b.begin(), b.begin() + static_cast<ptrdiff_t>(count)), codePage);
  return DetectXmlEncodingFromDeclaration(head, codePage);
}

uint32_t DetectXmlEncodingFromDeclaration(plat::UString& text, uint32_t defaultCodePage) {
  // Walks white-space-separated tokens after "<?xml" until one starts with "encoding". It gives up
  // at the end of the text or at "?>", so a declaration without an encoding keeps the default.
  if (!text.starts_with(u"<?xml")) return defaultCodePage;
  const size_t n = text.size();
  size_t i = 5;
  while (true) {
    while (i < n && xcd::IsXmlSpace(text[i])) ++i;
    if (i >= n || (text[i] == u'?' && i + 1 < n && text[i + 1] == u'>')) return defaultCodePage;
    if (plat::UStringView(text).substr(i, 8) != u"encoding") {
      // The token ends at white space, or where the declaration ends.
      while (i < n && !xcd::IsXmlSpace(text[i]) && !(text[i] == u'?' && i + 1 < n && text[i + 1] == u'>')) ++i;
      continue;
    }
    i += 8;
    while (i < n && xcd::IsXmlSpace(text[i])) ++i;
    // The value must follow '=' and an opening quote, and it runs to the next quote of the same
    // kind. An unclosed or empty value gives the default.
    if (i >= n || text[i] != u'=') return defaultCodePage;
    ++i;
    while (i < n && xcd::IsXmlSpace(text[i])) ++i;
    if (i >= n || (text[i] != u'"' && text[i] != u'\'')) return defaultCodePage;
    const size_t start = i + 1;
    const size_t end = text.find(text[i], start);
    if (end == plat::UString::npos || end == start) return defaultCodePage;
    uint32_t codePage = 0;
    // text is taken by reference, so an unknown name is rewritten in the caller's string. For
    // example, encoding="x-unknown" with a UTF-8 default becomes UTF-8's web name, and the
    // function answers UTF-8. CreateFromText relies on this to keep the declaration matching the
    // bytes.
    if (FindEncodingByName(plat::UStringView(text).substr(start, end - start), codePage)) return codePage;
    if (defaultCodePage != 0) text.replace(start, end - start, EncodingWebName(defaultCodePage));
    return defaultCodePage;
  }
}

plat::UString DecodeXmlBytes(const plat::TBytes& bytes, uint32_t codePage) {
  // Converts the bytes [from, to) with the chosen code page.
  const auto decode = [&](size_t from, size_t to) {
    return plat::FromCodePage(std::string_view(reinterpret_cast<const char*>(bytes.data()) + from, to - from),
                              codePage);
  };
  try {
    return decode(0, bytes.size());
  } catch (const plat::Exception&) {
  }
  // Line by line (a line feed is one byte in the code pages the converter
  // refuses bytes of), a line that does not decode standing as U+FFFD.
  plat::UString text;
  size_t from = 0;
  // Each piece includes its own line-feed byte, so a decoded line keeps its newline. For example,
  // if only the second of three lines fails, the result is line one, U+FFFD and '\n', then line
  // three.
  while (from < bytes.size()) {
    const auto feed = std::find(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.end(), uint8_t{0x0A});
    const size_t to = feed == bytes.end() ? bytes.size() : static_cast<size_t>(feed - bytes.begin()) + 1;
    try {
      text += decode(from, to);
    } catch (const plat::Exception&) {
      text += u'\uFFFD';
      if (feed != bytes.end()) text += u'\n';
    }
    from = to;
  }
  return text;
}

TGUID ParseBracedGuid(plat::UStringView text) {
  // Offsets of the required dashes in the 38-character braced form: '{' at 0, digits at 1-8, a
  // dash at 9, and so on to '}' at 37. The 32 digits fill 16 bytes.
  static constexpr size_t kDashes[] = {9, 14, 19, 24};
  const auto invalid = [&]() -> plat::EConvertError {
    return plat::EConvertError(u"'" + plat::UString(text) + u"' is not a valid GUID value");
  };
  if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') throw invalid();
  uint8_t bytes[16] = {};
  size_t nibble = 0;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (std::find(std::begin(kDashes), std::end(kDashes), i) != std::end(kDashes)) {
      if (text[i] != u'-') throw invalid();
      continue;
    }
    const int32_t digit = xcd::HexDigit(text[i]);
    if (digit < 0) throw invalid();
    // Each digit shifts into byte nibble / 2, high nibble first, so bytes holds the digits in text
    // order.
    bytes[nibble / 2] = static_cast<uint8_t>((bytes[nibble / 2] << 4) | digit);
    ++nibble;
  }
  TGUID guid;
  // D1, D2 and D3 are read big-endian from text order, and D4 takes the last eight bytes as
  // written. For example, "{01234567-89AB-..." gives D1 0x01234567 and D2 0x89AB.
  guid.D1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  guid.D2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.D3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::copy(bytes + 8, bytes + 16, guid.D4);
  return guid;
}

// ---- items ----

TCustomDataStorage::TCustomDataStorage(const TCustomDataStorage& other) : Data(other.Data), PartName(other.PartName) {
  // Each property entry is copied into a new object, so the copy shares no entries with other.
  for (const auto& prop : other.Props) Props.push_back(std::make_unique<TCustomDataStorageProp>(*prop));
}

TCustomDataStorage& TCustomDataStorage::operator=(const TCustomDataStorage& other) {
  // The copy is built first and then move-assigned, so a copy that throws leaves *this unchanged.
  if (this != &other) *this = TCustomDataStorage(other);
  return *this;
}

std::unique_ptr<TCustomDataStorage> TCustomDataStorage::CreateFromText(const TGUID& guid, bool strict,
                                                                       const std::vector<plat::UString>& schemaUris,
                                                                       const plat::UString& text) {
  auto item = std::make_unique<TCustomDataStorage>();
  // declared is a copy that detection may rewrite; Data is then encoded in the detected code page,
  // UTF-8 when there is no declaration.
  plat::UString declared = text;
  const uint32_t codePage = DetectXmlEncodingFromDeclaration(declared, kCodePageUtf8);
  item->Data = TDzvEncoding(codePage, false).GetBytes(declared);

  const plat::UString& ns = GetOpenXmlNamespaces(strict)[TOfficeNamespace::CustomXml];
  plat::TMemoryStream out;
  {
    TXmlWriter xml(out, kCodePageUtf8, false);
    xml.WriteStartElement(u"ds", u"datastoreItem", ns);
    xml.WriteAttributeString(u"ds", u"itemID", GuidToBracedString(guid), ns);
    xml.WriteStartElement(u"ds", u"schemaRefs", ns);
    for (const plat::UString& uri : schemaUris) {
      xml.WriteStartElement(u"ds", u"schemaRef", ns);
      xml.WriteAttributeString(u"ds", u"uri", uri, ns);
      xml.WriteEndElement();
    }
    xml.WriteEndElement();
    xml.WriteEndElement();
  }
  const plat::TBytes& written = out.Bytes();
  auto prop = std::make_unique<TCustomDataStorageProp>();
  prop->Xml = plat::FromUtf8(std::string_view(reinterpret_cast<const char*>(written.data()), written.size()));
  item->Props.push_back(std::move(prop));
  return item;
}

plat::UString TCustomDataStorage::GetText() const {
  return DecodeXmlBytes(Data, DetectXmlEncodingFromBytes(Data, kCodePageUtf8));
}

TCustomDataInfo TCustomDataStorage::GetInfo() const {
  TCustomDataInfo info;
  if (!Props.empty()) {
    // Only the first entry is parsed, re-encoded as UTF-8 for the reader. An attribute is looked
    // up in the strict namespace and then in the transitional one, and an empty value counts as
    // missing.
    const plat::TBytes bytes = xcd::Utf8Bytes(Props.front()->Xml);
    plat::TMemoryStream stream(bytes);
    TXmlReader xml(stream);
    const plat::UString& strictNs = GetOpenXmlNamespaces(true)[TOfficeNamespace::CustomXml];
    const plat::UString& transitionalNs = GetOpenXmlNamespaces(false)[TOfficeNamespace::CustomXml];
    const auto attribute = [&](plat::UStringView name) {
      plat::UString value = xml.GetAttribute(name, strictNs);
      if (value.empty()) value = xml.GetAttribute(name, transitionalNs);
      return value;
    };
    if (xml.NextTag() && !xml.IsEndTag() && xml.LocalName() == u"datastoreItem") {
      const bool emptyRoot = xml.IsEmptyElement();
      const plat::UString id = attribute(u"itemID");
      if (!id.empty()) {
        // An itemID that is not a braced GUID throws here, before Text is filled, so the whole
        // call fails.
        info.Guid = ParseBracedGuid(id);
        info.HasGuid = true;
      }
      // Depth below the root: schemaRef elements count only straight
      // inside a schemaRefs child of the root.
      int32_t depth = 0;
      bool inRefs = false;
      // For example, with <datastoreItem><schemaRefs><schemaRef
      // uri="a"/></schemaRefs></datastoreItem>: schemaRefs sets inRefs and depth becomes 1, and
      // "a" is taken at depth 1. Closing schemaRefs brings depth back to 0 and clears inRefs, and
      // the root's end tag at depth 0 breaks the loop.
      while (!emptyRoot && xml.NextTag()) {
        if (xml.IsEndTag()) {
          if (depth == 0) break;
          if (--depth == 0) inRefs = false;
          continue;
        }
        const bool empty = xml.IsEmptyElement();
        if (depth == 0 && xml.LocalName() == u"schemaRefs") inRefs = !empty;
        if (depth == 1 && inRefs && xml.LocalName() == u"schemaRef") {
          plat::UString uri = attribute(u"uri");
          if (!uri.empty()) info.SchemaUris.push_back(std::move(uri));
        }
        if (!empty) ++depth;
      }
    }
  }
  // Text comes from Data whether or not there is a properties entry or a datastoreItem root.
  info.Text = GetText();
  return info;
}

// ---- the list ----

TCustomDataStorageList::TCustomDataStorageList(const TCustomDataStorageList& other) {
  // Deep copy: each item, with its own property entries, is copied into a new object.
  for (const auto& item : other.items_) items_.push_back(std::make_unique<TCustomDataStorage>(*item));
}

TCustomDataStorageList& TCustomDataStorageList::operator=(const TCustomDataStorageList& other) {
  if (this != &other) *this = TCustomDataStorageList(other);
  return *this;
}

TCustomDataStorage& TCustomDataStorageList::Add(std::unique_ptr<TCustomDataStorage> item) {
  items_.push_back(std::move(item));
  return *items_.back();
}

void TCustomDataStorageList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  items_.erase(items_.begin() + index);
}

TCustomDataStorage& TCustomDataStorageList::operator[](int32_t index) const {
  if (index < 0 || index >= Count()) RaiseIndexOutOfBounds();
  return *items_[static_cast<size_t>(index)];
}

int32_t TCustomDataStorageList::MaxItemNumber() const {
  // Starting at 0 means names that give -1 never count. For example, "item2.xml" and
  // "itemProps5.xml" give 5.
  int32_t highest = 0;
  for (const auto& item : items_) {
    if (!item->PartName.empty()) highest = std::max(highest, xcd::NumberedName(item->PartName, u"item"));
    for (const auto& prop : item->Props)
      if (!prop->PartName.empty()) highest = std::max(highest, xcd::NumberedName(prop->PartName, u"itemProps"));
  }
  return highest;
}

}  // namespace dzv
