#pragma once
// Forward-only XML pull reader, driven tag by tag. Built for large sheets,
// not for validation: it skips declarations, comments and processing
// instructions, refuses document type declarations (so no entity can be
// defined or expanded), decodes the five predefined entities, character
// references and the _xHHHH_ form, and resolves namespace prefixes.
// End tags are not matched against their start tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/MicroDictionary.h"
#include "engine/containers/NamespaceStack.h"
#include "engine/containers/XmlStreamReader.h"
#include "platform/rtl/UString.h"

namespace plat {
class TStream;
}

namespace dzv {

struct TXmlAtt {
  plat::UString Name;  // qualified, as written
  plat::UString Value;  // decoded
  size_t Colon = plat::UString::npos;  // the last colon of Name

  plat::UStringView LocalName() const {
    return Colon == plat::UString::npos ? plat::UStringView(Name) : plat::UStringView(Name).substr(Colon + 1);
  }
  plat::UStringView Prefix() const {
    return Colon == plat::UString::npos ? plat::UStringView() : plat::UStringView(Name).substr(0, Colon);
  }
};

class TXmlReader {
 public:
  // Start tags nested deeper than this raise "Invalid XML file.".
  static constexpr int32_t kMaxDepth = 2048;

  explicit TXmlReader(plat::TStream& stream);
  TXmlReader(const TXmlReader&) = delete;
  TXmlReader& operator=(const TXmlReader&) = delete;

  bool Eof() { return reader_.Eof(); }
  // Moves to the next start, empty or end tag; false at the end of input.
  bool NextTag();

  bool IsEndTag() const { return isEndTag_; }
  bool IsEmptyElement() const { return isEmptyElement_; }
  // Names are views into the reader, valid until the next move.
  plat::UStringView Name() const { return name_; }
  plat::UStringView LocalName() const { return colon_ == plat::UString::npos ? name_ : name_.substr(colon_ + 1); }
  plat::UStringView Prefix() const {
    return colon_ == plat::UString::npos ? plat::UStringView() : name_.substr(0, colon_);
  }
  char16_t GetTagChar() const {
    const plat::UStringView local = LocalName();
    return local.size() == 1 ? local[0] : u'\0';
  }

  // Throws "Namespace not found." for an unbound prefix.
  plat::UString GetNamespaceUri() { return LookupNamespace(Prefix()); }
  plat::UString LookupNamespace(plat::UStringView prefix);
  // The same without a copy; valid until the next move.
  const plat::UString& FindNamespaceUri(plat::UStringView prefix);
  // While this stands, FindNamespaceUri of the same prefix gives the same text.
  uint32_t NamespaceStamp() const { return namespaces_.CacheStamp(); }

  // The decoded value, empty when absent; valid until the next move.
  const plat::UString& GetAttribute(plat::UStringView localName) {
    for (size_t i = 0; i < attCount_; ++i)
      if (fixed_[i].LocalName() == localName) return fixed_[i].Value;
    return overflow_.empty() ? kNoValue : GetAttribute(localName, u"");
  }
  const plat::UString& GetAttribute(plat::UStringView localName, plat::UStringView namespaceUri);
  int32_t AttributeCount() const { return static_cast<int32_t>(attCount_ + overflow_.size()); }
  std::vector<TXmlAtt> GetAttributes() const;

  plat::UString ReadElementText();
  // The same appended to text, whose storage is reused.
  void AppendElementText(plat::UString& text);
  // On a start tag whose content begins with the child <tag>text</tag>
  // (tag one letter without prefix or attributes, text plain character
  // data: no reference, escape form, carriage return or markup) in the
  // decoded run: appends the text and moves to the tag after the child's
  // end tag, as AppendElementText on the child does, and answers true.
  // Anything else answers false with the reader where it was.
  bool TryAppendChildText(char16_t tag, plat::UString& text);
  int32_t ReadElementInt();
  void ReadStartElement(plat::UStringView name);
  // Skips the current element; answers what the move to the next tag answers.
  bool SkipElement();
  plat::UString ReadInnerXml();
  plat::UString ReadOuterXml();
  plat::UString ReadRawUntil(plat::UStringView localName, plat::UStringView namespaceUri);

 private:
  static constexpr size_t kFixedAttributes = 11;
  static inline const plat::UString kNoValue;

  // An attribute of the current tag. Its name is a view into the decoded
  // run, or into NameStore once the run is about to be refilled.
  struct TAttSlot {
    plat::UStringView Name;
    size_t Colon = plat::UString::npos;
    plat::UString Value;
    plat::UString NameStore;

    plat::UStringView LocalName() const { return Colon == plat::UString::npos ? Name : Name.substr(Colon + 1); }
    plat::UStringView Prefix() const { return Colon == plat::UString::npos ? plat::UStringView() : Name.substr(0, Colon); }
  };

  [[noreturn]] static void ThrowInvalid();
  // After "<": reads a tag (true) or skips a comment, CDATA section or
  // processing instruction (false).
  bool ParseMarkup();
  bool ParsePlainTag();
  // Reads a name; answers the position of its last colon.
  size_t ReadName(plat::UString& name);
  void SkipWhitespace();
  void ReadAttributes();
  void FinishEmptyElement();
  void ReadAttributeValue(char16_t delimiter, plat::UString& value);
  void ReadEntity(plat::UString& out);
  void ReadEscapeForm(plat::UString& out);
  void SkipProcessingInstruction();
  // After "<!": skips a comment, or appends a CDATA section's content to
  // cdata (when given).
  void ReadBang(plat::UString* cdata);
  bool CollectText(plat::UString& text);
  // Scans the raw content of the current start tag to its end tag; the
  // content goes to content when given.
  void ScanElement(plat::UString* content);
  void SetStateAfterScan();

  TXmlStreamReader reader_;
  TNamespaceStack namespaces_;
  bool isEndTag_ = false;
  bool isEmptyElement_ = false;
  // Moves the tag's names out of the decoded run before it is refilled.
  static void KeepNames(void* reader);

  // The tag's name: a view into the decoded run or into nameStore_.
  plat::UStringView name_;
  plat::UString nameStore_;
  size_t colon_ = plat::UString::npos;
  TAttSlot fixed_[kFixedAttributes];
  size_t attCount_ = 0;
  std::vector<TXmlAtt> overflow_;
  TuDictionary<plat::UString, size_t> overflowIndex_;
  TXmlAtt spare_;
};

// A plain text reader in a given encoding over the XML reader's decoder.
class TDudoZovStreamReader {
 public:
  TDudoZovStreamReader(plat::TStream& stream, bool detectBom, uint32_t codePage);
  // The next character code, or -1 at the end.
  int32_t Peek();
  int32_t Read();
  // False at the end; the line terminator is consumed, not returned.
  bool ReadLine(plat::UString& line);
  void Close() { reader_.reset(); }
  // Members of the text-reader interface that are not provided.
  [[noreturn]] void ReadToEnd();

 private:
  std::unique_ptr<TXmlStreamReader> reader_;
};

}  // namespace dzv
