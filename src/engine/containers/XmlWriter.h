#pragma once
// Forward-only XML writer. Escapes text and attribute values (XML escapes,
// and the _xHHHH_ form for characters XML 1.0 cannot carry), declares
// namespaces as elements and attributes need them, and adds xml:space where
// character data would otherwise lose its blanks.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/containers/NamespaceStack.h"
#include "engine/containers/XmlStreamWriter.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

class TXmlWriter {
 public:
  // The stream is borrowed; the writer flushes into it when freed.
  explicit TXmlWriter(plat::TStream& stream, uint32_t codePage = kCodePageUtf8, bool writeBom = true);
  ~TXmlWriter();
  TXmlWriter(const TXmlWriter&) = delete;
  TXmlWriter& operator=(const TXmlWriter&) = delete;

  void WriteStartDocument(bool standalone, plat::UStringView encodingName = u"utf-8");
  // Throws "Internal error in xml writer." while an element is open.
  void WriteEndDocument();

  void WriteStartElement(plat::UStringView localName) { WriteStartElement(u"", localName, u""); }
  void WriteStartElement(plat::UStringView localName, plat::UStringView namespaceUri) {
    WriteStartElement(u"", localName, namespaceUri);
  }
  void WriteStartElement(plat::UStringView prefix, plat::UStringView localName, plat::UStringView namespaceUri);

  void WriteAttributeString(plat::UStringView localName, plat::UStringView value) {
    WriteAttributeString(u"", localName, value, u"");
  }
  void WriteAttributeString(plat::UStringView localName, plat::UStringView namespaceUri, plat::UStringView value);
  void WriteAttributeString(plat::UStringView prefix, plat::UStringView localName, plat::UStringView value,
                            plat::UStringView namespaceUri);

  // Character content: at most once per element, before any child.
  void WriteString(plat::UStringView text, bool preserveSpace);
  void WriteElementString(plat::UStringView prefix, plat::UStringView localName, plat::UStringView text,
                          plat::UStringView namespaceUri);
  void WriteEndElement();
  // Closes an open start tag and writes the text unchanged.
  void WriteRaw(plat::UStringView text);
  // The same for markup of 7-bit characters only, made by the caller.
  void WriteRawAscii(std::string_view text) {
    CloseStartTag();
    out_.WriteAscii(text);
  }

  plat::UString LookupPrefix(plat::UStringView namespaceUri);
  uint32_t GetEncoding() const { return out_.CodePage(); }
  void Flush() { out_.Flush(); }

  // Rewrites text from startIndex on in escaped form; the characters before
  // startIndex are kept. With escapeNewLines (attribute values) line feeds
  // and tabs become character references. lastWasSpace and spaceIssue carry
  // the whitespace state across calls.
  static void EscapeText(plat::UString& text, size_t startIndex, bool escapeNewLines, bool& lastWasSpace,
                         bool& spaceIssue);

 private:
  void CloseStartTag() {
    if (startTagOpen_) {
      out_.Write(u'>');
      startTagOpen_ = false;
    }
  }
  void WriteEscapedAttributeValue(plat::UStringView value);

  TXmlStreamWriter out_;
  std::vector<plat::UString> openElements_;
  bool startTagOpen_ = false;
  TNamespaceStack namespaces_;
  plat::UString scratch_;
};

}  // namespace dzv
