/*
 * Writes XML markup and text onto a TXmlStreamWriter, keeping the stack of open element names and
 * a namespace stack. A start tag stays open, without its '>', until the next content or element
 * call runs CloseStartTag, so attributes can still be added until then. WriteEndElement uses that
 * open state to choose between " />" and a full end tag, then ends the namespace level pushed at
 * the start. Text and attribute values are first scanned for the first character needing change.
 * Without one, they are written directly; otherwise they are copied to scratch_ and rewritten by
 * EscapeText from that point.
 */
#include "engine/containers/XmlWriter.h"

#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Hex digits of either case.
bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// An underscore that may begin the _xHHHH_ form: x next and an underscore
// five places further. The four characters between are judged by EscapeText.
bool MayStartEscapeForm(plat::UStringView s, size_t i) {
  // i + 6 < size keeps s[i + 6] in range. For example, "_x0041_" at index 0 with size 7 passes.
  return s[i] == u'_' && i + 6 < s.size() && s[i + 1] == u'x' && s[i + 6] == u'_';
}

bool IsEscapeForm(plat::UStringView s, size_t i) {
  return MayStartEscapeForm(s, i) && IsHexDigit(s[i + 2]) && IsHexDigit(s[i + 3]) && IsHexDigit(s[i + 4]) &&
         IsHexDigit(s[i + 5]);
}

// The apostrophe is not included, since attribute values are always written in double quotes.
bool IsMarkupChar(char16_t c) { return c == u'"' || c == u'&' || c == u'<' || c == u'>'; }

// Always four upper-case digits. For example, U+000D gives "_x000D_".
void AppendEscapeForm(plat::UString& out, char16_t c) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u"_x";
  out += kHex[(c >> 12) & 0xF];
  out += kHex[(c >> 8) & 0xF];
  out += kHex[(c >> 4) & 0xF];
  out += kHex[c & 0xF];
  out += u'_';
}

}  // namespace

TXmlWriter::TXmlWriter(plat::TStream& stream, uint32_t codePage, bool writeBom)
    : out_(stream, codePage == 0 ? kCodePageUtf8 : codePage, writeBom) {}

TXmlWriter::~TXmlWriter() = default;

void TXmlWriter::WriteStartDocument(bool standalone, plat::UStringView encodingName) {
  out_.Write(u"<?xml version=\"1.0\" encoding=\"");
  out_.Write(encodingName);
  // The encoding name is written as given and not checked against the stream's code page.
  out_.Write(standalone ? plat::UStringView(u"\" standalone=\"yes\"?>") : plat::UStringView(u"\" standalone=\"no\"?>"));
}

void TXmlWriter::WriteEndDocument() {
  // Checks only that every element was ended. It writes nothing.
  if (!openElements_.empty()) throw plat::Exception(u"Internal error in xml writer.");
}

void TXmlWriter::WriteStartElement(plat::UStringView prefix, plat::UStringView localName,
                                   plat::UStringView namespaceUri) {
  CloseStartTag();
  // With no prefix and no namespace, and the namespace stack's CacheIsKey accepting the empty
  // string, the name is written as given, with no lookup and no declaration.
  if (prefix.empty() && namespaceUri.empty() && namespaces_.CacheIsKey(u"")) {
    openElements_.emplace_back(localName);
    startTagOpen_ = true;
    out_.Write(u'<');
    out_.Write(localName);
    // A level is pushed on both paths, so the EndScope in WriteEndElement always has one to end.
    namespaces_.PushLevel();
    return;
  }
  plat::UString boundPrefix(prefix);
  // Looked up before the pending pop: a sibling that has just ended may
  // still supply the prefix, which is then declared again below.
  if (prefix.empty()) namespaces_.Lookup(namespaceUri, boundPrefix);
  plat::UString qualified;
  if (!boundPrefix.empty()) {
    qualified.reserve(boundPrefix.size() + 1 + localName.size());
    qualified += boundPrefix;
    qualified += u':';
  }
  qualified += localName;
  out_.Write(u'<');
  out_.Write(qualified);
  // The qualified name is kept so the end tag repeats it exactly.
  openElements_.push_back(std::move(qualified));
  startTagOpen_ = true;
  namespaces_.PushLevel();
  // An unbound namespace is declared while the start tag is open. For example, prefix "a" and
  // namespace "u" give  xmlns:a="u", and an empty prefix gives  xmlns="u".
  if (!namespaceUri.empty() && !namespaces_.IsBound(namespaceUri, boundPrefix))
    WriteAttributeString(u"xmlns", boundPrefix, namespaceUri, u"");
}

void TXmlWriter::WriteAttributeString(plat::UStringView localName, plat::UStringView namespaceUri,
                                      plat::UStringView value) {
  // The three-argument form is recast into the four-argument one with an empty prefix.
  WriteAttributeString(u"", localName, value, namespaceUri);
}

void TXmlWriter::WriteAttributeString(plat::UStringView prefix, plat::UStringView localName, plat::UStringView value,
                                      plat::UStringView namespaceUri) {
  bool prefixWritten = false;
  if (prefix == u"xmlns") {
    // Registers the binding in the current level before the attribute is written, so later lookups
    // in this element see it.
    namespaces_.Add(value, localName);
    out_.Write(u" xmlns");
    prefixWritten = true;
  } else if (!namespaceUri.empty()) {
    const plat::UString* bound = namespaces_.Find(namespaceUri);
    // The default namespace does not apply to attributes: a binding to the
    // empty prefix cannot stand for the caller's prefix.
    if (bound && !bound->empty()) {
      out_.Write(u' ');
      out_.Write(*bound);
    } else {
      plat::UString own(prefix);
      // The caller's prefix is declared first and then used for the attribute.
      WriteAttributeString(u"xmlns", own, namespaceUri, u"");
      out_.Write(u' ');
      out_.Write(own);
    }
    prefixWritten = true;
  } else {
    out_.Write(u' ');
    out_.Write(prefix);
    // A colon follows only a non-empty prefix.
    prefixWritten = !prefix.empty();
  }
  if (prefixWritten && !localName.empty()) out_.Write(u':');
  out_.Write(localName);
  out_.Write(u"=\"");
  WriteEscapedAttributeValue(value);
  out_.Write(u'"');
}

void TXmlWriter::WriteEscapedAttributeValue(plat::UStringView value) {
  for (size_t i = 0; i < value.size(); ++i) {
    char16_t c = value[i];
    // Controls below the space, FFFE, FFFF, markup characters and possible _xHHHH_ starts send the
    // value to EscapeText from that index. The space itself stays as it is.
    if ((c <= 0x20 && c != u' ') || c > 0xFFFD || IsMarkupChar(c) || MayStartEscapeForm(value, i)) {
      scratch_.assign(value);
      bool lastWasSpace = false, spaceIssue = false;
      // Attribute mode turns line feeds and tabs into references. The whitespace flags are not
      // used afterwards.
      EscapeText(scratch_, i, true, lastWasSpace, spaceIssue);
      out_.Write(scratch_);
      return;
    }
  }
  out_.Write(value);
}

void TXmlWriter::WriteString(plat::UStringView text, bool preserveSpace) {
  // lastWasSpace starts true, so a leading blank counts as a space issue. The trailing blank is
  // caught after the loop. For example, " a" and "a  b" have an issue, and "a b" has none.
  bool lastWasSpace = true, spaceIssue = false;
  size_t firstEscape = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u' ' || c == u'\t' || c == u'\n') {
      if (lastWasSpace) spaceIssue = true;
      else lastWasSpace = true;
      continue;
    }
    lastWasSpace = false;
    // Only the first index needing escape is kept.
    if (firstEscape == text.size() && (c < 0x20 || c > 0xFFFD || IsMarkupChar(c) || MayStartEscapeForm(text, i)))
      firstEscape = i;
  }
  if (lastWasSpace) spaceIssue = true;
  // xml:space must be written while the start tag is still open, so it comes before CloseStartTag.
  if (preserveSpace && spaceIssue) WriteAttributeString(u"xml", u"space", u"preserve", u"");
  // Empty text leaves the start tag open, so the element can still close itself.
  if (text.empty()) return;
  CloseStartTag();
  if (firstEscape == text.size()) {
    out_.Write(text);
    return;
  }
  scratch_.assign(text);
  bool last = false, issue = false;
  // The flags are thrown away because the scan above has already decided the space question.
  EscapeText(scratch_, firstEscape, false, last, issue);
  out_.Write(scratch_);
}

void TXmlWriter::WriteElementString(plat::UStringView prefix, plat::UStringView localName, plat::UStringView text,
                                    plat::UStringView namespaceUri) {
  WriteStartElement(prefix, localName, namespaceUri);
  // Empty text is skipped so the element comes out as a self-closing tag.
  if (!text.empty()) WriteString(text, false);
  WriteEndElement();
}

void TXmlWriter::WriteEndElement() {
  if (openElements_.empty()) throw plat::Exception(u"Internal error in xml writer.");
  // A start tag still open means the element has no content.
  if (startTagOpen_) {
    out_.Write(u" />");
  } else {
    out_.Write(u"</");
    out_.Write(openElements_.back());
    out_.Write(u'>');
  }
  openElements_.pop_back();
  startTagOpen_ = false;
  // Ends the namespace level pushed by WriteStartElement.
  namespaces_.EndScope();
}

void TXmlWriter::WriteRaw(plat::UStringView text) {
  CloseStartTag();
  out_.Write(text);
}

plat::UString TXmlWriter::LookupPrefix(plat::UStringView namespaceUri) {
  plat::UString prefix;
  namespaces_.Lookup(namespaceUri, prefix);
  return prefix;
}

void TXmlWriter::EscapeText(plat::UString& text, size_t startIndex, bool escapeNewLines, bool& lastWasSpace,
                            bool& spaceIssue) {
  // Nothing at or after startIndex leaves text unchanged.
  if (startIndex >= text.size()) return;
  plat::UString out;
  out.reserve(text.size() + 16);
  out.append(text, 0, startIndex);
  const plat::UStringView s(text);
  size_t runStart = startIndex;
  // Unchanged characters between replacements are copied in one append.
  auto flushRun = [&](size_t end) {
    if (end > runStart) out.append(s.substr(runStart, end - runStart));
  };
  for (size_t i = startIndex; i < s.size(); ++i) {
    char16_t c = s[i];
    const char16_t* replacement = nullptr;
    // Printable characters. Controls, the space and FFFE or FFFF are handled below.
    if (c > 0x20 && c <= 0xFFFD) {
      lastWasSpace = false;
      switch (c) {
        case u'"': replacement = u"&quot;"; break;
        case u'&': replacement = u"&amp;"; break;
        case u'<': replacement = u"&lt;"; break;
        case u'>': replacement = u"&gt;"; break;
        case u'_':
          // Written so that a reader does not decode it: _x005F_ and then
          // the rest of the form unchanged.
          if (IsEscapeForm(s, i)) replacement = u"_x005F_";
          break;
        default: break;
      }
      if (!replacement) continue;
      flushRun(i);
      out += replacement;
      runStart = i + 1;
      continue;
    }
    // Only attribute values take this branch. In text, line feeds and tabs fall through to the
    // whitespace case and stay raw.
    if (escapeNewLines && (c == u'\n' || c == u'\t')) {
      // Other readers turn raw tabs and line feeds in attribute values into
      // blanks, so both go out as character references.
      flushRun(i);
      out += (c == u'\n') ? u"&#xA;" : u"&#x9;";
      runStart = i + 1;
      continue;
    }
    // Blanks are kept, and two in a row mark a space issue.
    if (c == u' ' || c == u'\t' || c == u'\n') {
      if (lastWasSpace) spaceIssue = true;
      else lastWasSpace = true;
      continue;
    }
    // The remaining controls and FFFE or FFFF become the _xHHHH_ form. For example, a carriage
    // return becomes _x000D_.
    lastWasSpace = false;
    flushRun(i);
    AppendEscapeForm(out, c);
    runStart = i + 1;
  }
  flushRun(s.size());
  // The caller's string is replaced by the escaped copy.
  text = std::move(out);
}

}  // namespace dzv
