/*
 * Pulls tags one at a time out of the decoded character runs of a TXmlStreamReader. NextTag skips
 * character data to the next '<' and calls ParseMarkup. ParseMarkup first tries ParsePlainTag, a
 * one-pass read that leaves names as views into the run, and otherwise reads the tag piece by
 * piece into owned strings. Up to eleven attributes sit in fixed slots; any further ones go to
 * overflow_, keyed by namespace URI and local name. KeepNames, run before each refill, copies
 * viewed names into their stores. Each start tag opens a namespace level, which its end tag
 * closes, or which closes at once when the element is empty.
 */
#include "engine/containers/XmlReader.h"

#include <string>

#include "engine/containers/XmlWriter.h"
#include "engine/core/DzvHtml.h"
#include "engine/core/MicroDictionary.h"
#include "platform/rtl/Exception.h"

namespace dzv {

namespace {

// Code 16 counts as whitespace here and, through the table below, as a name end.
inline bool IsXmlReaderSpace(char16_t c) { return c == 32 || c == 9 || c == 10 || c == 13 || c == 16; }
inline bool IsLineOrTab(char16_t c) { return c <= u'\r' && (c == u'\t' || c == u'\n' || c == u'\r'); }

// Whitespace (tab, line feed, carriage return, 16 and blank), slash, equals
// sign and greater-than sign end a name.
struct NameEndTable {
  bool ends[64] = {};
  constexpr NameEndTable() {
    for (char16_t c : {u'\t', u'\n', u'\r', u'\x10', u' ', u'/', u'=', u'>'}) ends[c] = true;
  }
};
constexpr NameEndTable kNameEnd;
inline bool EndsName(char16_t c) { return c < 64 && kNameEnd.ends[c]; }

// Quotes, references, the escape form's underscore, tab and line breaks stop
// the scan of an attribute value.
struct ValueStopTable {
  bool stops[128] = {};
  constexpr ValueStopTable() {
    for (char16_t c : {u'"', u'\'', u'&', u'_', u'\t', u'\n', u'\r'}) stops[c] = true;
  }
};
constexpr ValueStopTable kValueStop;
inline bool StopsValue(char16_t c) { return c < 128 && kValueStop.stops[c]; }

// The end of the name that starts at p, and its last colon (nullptr for none).
inline const char16_t* ScanName(const char16_t* p, const char16_t* e, const char16_t*& colon) {
  // Overwritten at each colon, so it ends on the last one: for x:r:id, the second. The scan also
  // stops at e, which callers must tell apart from a real end.
  colon = nullptr;
  for (; p < e && !EndsName(*p); ++p)
    if (*p == u':') colon = p;
  return p;
}

inline const char16_t* SkipBlanks(const char16_t* p, const char16_t* e) {
  while (p < e && IsXmlReaderSpace(*p)) ++p;
  return p;
}

// The number of a character reference (after "&#"), as the platform's
// integer conversion reads it.
uint32_t CharacterReferenceCode(const plat::UString& ref) {
  // ref still holds the '#', so ref[1] is the first character after it, and only a lowercase x
  // selects hexadecimal; '#x' with no digit is refused.
  const bool hex = ref[1] == u'x';
  uint64_t code = 0;
  const size_t start = hex ? 2 : 1;
  if (start >= ref.size()) throw plat::EConvertError(u"'" + ref + u"' is not a valid integer value");
  for (size_t i = start; i < ref.size(); ++i) {
    const int digit = hex ? plat::HexDigitValue(ref[i]) : (ref[i] >= u'0' && ref[i] <= u'9' ? ref[i] - u'0' : -1);
    if (digit < 0) throw plat::EConvertError(u"'" + ref + u"' is not a valid integer value");
    code = code * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after every digit, so code stays within 0x10FFFF before each multiply and cannot
    // overflow: #x41 gives 4, then 65.
    if (code > 0x10FFFF) throw plat::EConvertError(u"'" + ref + u"' is not a valid character code");
  }
  return static_cast<uint32_t>(code);
}

}  // namespace

void TXmlReader::ThrowInvalid() { throw plat::Exception(u"Invalid XML file."); }

TXmlReader::TXmlReader(plat::TStream& stream) : reader_(stream) { reader_.SetBeforeRefill(&KeepNames, this); }

void TXmlReader::KeepNames(void* reader) {
  TXmlReader& r = *static_cast<TXmlReader*>(reader);
  // An empty name is one being read into nameStore_.
  if (!r.name_.empty() && r.name_.data() != r.nameStore_.data()) {
    r.nameStore_.assign(r.name_);
    r.name_ = r.nameStore_;
  }
  for (size_t i = 0; i < r.attCount_; ++i) {
    TAttSlot& a = r.fixed_[i];
    // Slots filled by ReadAttributes already view their own NameStore; only ParsePlainTag's slots
    // view the run. Slots past attCount_ are ignored, even when a failed plain read wrote them.
    if (a.Name.data() == a.NameStore.data()) continue;
    a.NameStore.assign(a.Name);
    a.Name = a.NameStore;
  }
}

// ParseMarkup answers false for comments, CDATA sections and processing instructions, so the
// search for the next '<' goes on after them.
bool TXmlReader::NextTag() {
  for (;;) {
    // Character data between tags is passed over.
    for (;;) {
      if (!reader_.HasChar()) {
        attCount_ = 0;
        overflow_.clear();
        overflowIndex_.Clear();
        isEndTag_ = isEmptyElement_ = false;
        return false;
      }
      const char16_t* p = reader_.Current();
      const char16_t* e = reader_.End();
      // Without a '<', the whole run is passed over and HasChar is asked for more.
      const char16_t* q = std::char_traits<char16_t>::find(p, static_cast<size_t>(e - p), u'<');
      if (q) {
        reader_.SetCurrent(q + 1);
        break;
      }
      reader_.SetCurrent(e);
    }
    if (ParseMarkup()) return true;
  }
}

bool TXmlReader::ParseMarkup() {
  attCount_ = 0;
  if (!overflow_.empty()) {
    overflow_.clear();
    overflowIndex_.Clear();
  }
  isEndTag_ = isEmptyElement_ = false;
  const char16_t c = reader_.PeekChar();
  // When the plain read answers false the reader is still just after '<', and the steps below read
  // the same tag again.
  if (c != u'!' && c != u'?' && ParsePlainTag()) return true;
  if (c == u'!') {
    reader_.ReadChar();
    ReadBang(nullptr);
    return false;
  }
  if (c == u'?') {
    reader_.ReadChar();
    SkipProcessingInstruction();
    return false;
  }
  // An end tag closes the namespace level its start tag opened, before its name is read; a start
  // tag opens one and is refused past kMaxDepth.
  if (c == u'/') {
    isEndTag_ = true;
    reader_.ReadChar();
    namespaces_.EndScope();
  } else {
    namespaces_.PushLevel();
    if (namespaces_.Level() > kMaxDepth) ThrowInvalid();
  }
  // Cleared before ReadName fills nameStore_: if the run is refilled mid-name, KeepNames sees an
  // empty name and does not overwrite the partly read text with the old view.
  name_ = plat::UStringView();
  colon_ = ReadName(nameStore_);
  name_ = nameStore_;
  SkipWhitespace();
  const char16_t next = reader_.PeekChar();
  if (next == u'/') {
    reader_.ReadChar();
    if (reader_.ReadChar() != u'>') ThrowInvalid();
    FinishEmptyElement();
  } else if (next == u'>') {
    reader_.ReadChar();
  } else {
    ReadAttributes();
  }
  return true;
}

// The tag as nearly every part writes it, read in one pass over the decoded
// run: a name, then attributes whose values hold no reference, escape form,
// tab or line break, and no namespace declaration. Anything else, or a tag
// that runs past the run, answers false with the reader where it was, and
// the general path below reads the tag.
bool TXmlReader::ParsePlainTag() {
  const char16_t* p = reader_.Current();
  const char16_t* const e = reader_.End();
  const bool endTag = *p == u'/';
  if (endTag) ++p;
  const char16_t* const nameStart = p;
  const char16_t* colon;
  const char16_t* const nameEnd = ScanName(p, e, colon);
  p = SkipBlanks(nameEnd, e);
  if (p == e || nameEnd == nameStart) return false;
  if (endTag) {
    if (*p != u'>') return false;
    namespaces_.EndScope();
    isEndTag_ = true;
  } else {
    size_t count = 0;
    for (;;) {
      if (*p == u'>') break;
      if (*p == u'/') {
        if (p + 1 == e || p[1] != u'>') return false;
        ++p;
        isEmptyElement_ = true;
        break;
      }
      if (count == kFixedAttributes) return false;
      const char16_t* const attStart = p;
      const char16_t* attColon;
      const char16_t* const attEnd = ScanName(p, e, attColon);
      p = SkipBlanks(attEnd, e);
      if (p == e || attEnd == attStart || *p != u'=') return false;
      p = SkipBlanks(p + 1, e);
      if (p == e || (*p != u'"' && *p != u'\'')) return false;
      const char16_t delimiter = *p++;
      const char16_t* const valueStart = p;
      // The scan passes over the other quote and an underscore not followed by x. It fails on the
      // escape form, a reference, a tab or line break, or the end of the run: for a="1_2" it stops
      // at '_', sees '2' and goes on.
      for (;; ++p) {
        while (p < e && !StopsValue(*p)) ++p;
        if (p == e) return false;
        if (*p == delimiter) break;
        if (*p == u'_') {
          if (p + 1 == e || p[1] == u'x') return false;
        } else if (*p != u'"' && *p != u'\'') {
          return false;  // a reference, tab or line break
        }
      }
      const plat::UStringView attName(attStart, static_cast<size_t>(attEnd - attStart));
      const size_t attColonAt = attColon ? static_cast<size_t>(attColon - attStart) : plat::UString::npos;
      // Declarations, bare xmlns or a prefix one such as xmlns:r (colon at 5), must reach the
      // namespace stack, which only the general path feeds.
      if (attName == u"xmlns" || (attColonAt == 5 && attName.starts_with(u"xmlns"))) return false;
      TAttSlot& a = fixed_[count++];
      a.Name = attName;
      a.Colon = attColonAt;
      // With no reference or escape form, the raw text is already the decoded value; the name
      // stays a view into the run until KeepNames copies it.
      a.Value.assign(valueStart, static_cast<size_t>(p - valueStart));
      p = SkipBlanks(p + 1, e);
      if (p == e) return false;
    }
    // No state changes until the whole tag has read as plain; an empty element still opens and
    // closes a level, so the depth limit counts it.
    namespaces_.PushLevel();
    if (namespaces_.Level() > kMaxDepth) ThrowInvalid();
    if (isEmptyElement_) FinishEmptyElement();
    attCount_ = count;
  }
  name_ = plat::UStringView(nameStart, static_cast<size_t>(nameEnd - nameStart));
  colon_ = colon ? static_cast<size_t>(colon - nameStart) : plat::UString::npos;
  reader_.SetCurrent(p + 1);
  return true;
}

void TXmlReader::FinishEmptyElement() {
  isEmptyElement_ = true;
  namespaces_.EndScope();
}

// A name may span runs: each run's piece is appended until a name-ending character is found, which
// stays unread; end of input inside a name throws. For r:id the answer is 1.
size_t TXmlReader::ReadName(plat::UString& name) {
  name.clear();
  for (;;) {
    if (!reader_.HasChar()) TXmlStreamReader::ThrowEnd();
    const char16_t* p = reader_.Current();
    const char16_t* e = reader_.End();
    const char16_t* q = p;
    while (q < e && !EndsName(*q)) ++q;
    name.append(p, static_cast<size_t>(q - p));
    reader_.SetCurrent(q);
    if (q < e) return name.rfind(u':');
  }
}

void TXmlReader::SkipWhitespace() {
  for (;;) {
    if (!reader_.HasChar()) TXmlStreamReader::ThrowEnd();
    const char16_t* p = reader_.Current();
    const char16_t* e = reader_.End();
    while (p < e && IsXmlReaderSpace(*p)) ++p;
    reader_.SetCurrent(p);
    if (p < e) return;
  }
}

void TXmlReader::ReadAttributes() {
  for (;;) {
    SkipWhitespace();
    TXmlAtt& a = spare_;
    a.Colon = ReadName(a.Name);
    SkipWhitespace();
    if (reader_.ReadChar() != u'=') ThrowInvalid();
    SkipWhitespace();
    const char16_t delimiter = reader_.ReadChar();
    if (delimiter != u'"' && delimiter != u'\'') ThrowInvalid();
    ReadAttributeValue(delimiter, a.Value);
    if (a.Prefix() == u"xmlns") {
      namespaces_.Add(a.LocalName(), a.Value);
    } else if (a.Colon == plat::UString::npos && a.Name == u"xmlns") {
      namespaces_.Add(u"", a.Value);
    } else if (attCount_ < kFixedAttributes) {
      // Into the next slot, the two sides exchanging their storage.
      TAttSlot& slot = fixed_[attCount_++];
      slot.NameStore.swap(a.Name);
      // The slot's Name views its own NameStore, so KeepNames leaves it alone; spare_ keeps the
      // slot's former buffers for reuse.
      slot.Name = slot.NameStore;
      slot.Colon = a.Colon;
      slot.Value.swap(a.Value);
    } else {
      overflow_.push_back(a);
    }
    SkipWhitespace();
    const char16_t c = reader_.PeekChar();
    if (c == u'/') {
      reader_.ReadChar();
      if (reader_.ReadChar() != u'>') ThrowInvalid();
      FinishEmptyElement();
      break;
    }
    if (c == u'>') {
      reader_.ReadChar();
      break;
    }
  }
  // Keyed only now, so that declarations later in the tag apply. An
  // attribute without a prefix is in no namespace, whatever the default.
  for (size_t i = 0; i < overflow_.size(); ++i) {
    const plat::UStringView prefix = overflow_[i].Prefix();
    // For prefix r bound to U and local id the key is U:id; an unprefixed attribute gives :id, the
    // key GetAttribute builds for an empty URI. An unbound prefix throws.
    plat::UString key = prefix.empty() ? plat::UString() : LookupNamespace(prefix);
    key += u':';
    key += overflow_[i].LocalName();
    overflowIndex_.Add(key, i);
  }
}

// A literal tab, line feed or carriage return in an attribute value reads as
// a blank, a carriage return and line feed pair as one; the same characters
// written as references stay as they are.
void TXmlReader::ReadAttributeValue(char16_t delimiter, plat::UString& value) {
  value.clear();
  for (;;) {
    if (!reader_.HasChar()) TXmlStreamReader::ThrowEnd();
    const char16_t* p = reader_.Current();
    const char16_t* e = reader_.End();
    const char16_t* q = p;
    while (q < e && *q != delimiter && *q != u'&' && *q != u'_' && !IsLineOrTab(*q)) ++q;
    value.append(p, static_cast<size_t>(q - p));
    reader_.SetCurrent(q);
    if (q == e) continue;
    const char16_t c = reader_.ReadChar();
    if (c == delimiter) return;
    if (c == u'&') {
      ReadEntity(value);
    } else if (c == u'_') {
      ReadEscapeForm(value);
    } else {
      if (c == u'\r' && reader_.HasChar() && *reader_.Current() == u'\n') reader_.Advance(1);
      value += u' ';
    }
  }
}

void TXmlReader::ReadEntity(plat::UString& out) {
  plat::UString name;
  // At most eleven characters are read after '&', the ';' included, so names of up to ten
  // characters are accepted and a longer one is refused.
  for (int i = 0; i < 11; ++i) {
    const char16_t c = reader_.ReadChar();
    if (c == u';') {
      if (name.size() >= 2 && name[0] == u'#') {
        plat::AppendCodePoint(out, CharacterReferenceCode(name));
      } else if (name == u"amp") {
        out += u'&';
      } else if (name == u"quot") {
        out += u'"';
      } else if (name == u"lt") {
        out += u'<';
      } else if (name == u"gt") {
        out += u'>';
      } else if (name == u"apos") {
        out += u'\'';
      } else {
        ThrowInvalid();
      }
      return;
    }
    name += c;
  }
  ThrowInvalid();
}

// After an underscore: "x" and four hexadecimal digits and an underscore
// give one character; anything short of that stays as literal text, and the
// character that broke the form is read again by the caller.
void TXmlReader::ReadEscapeForm(plat::UString& out) {
  out += u'_';
  if (reader_.PeekChar() != u'x') return;
  reader_.ReadChar();
  const size_t start = out.size() - 1;
  out += u'x';
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) {
    const char16_t c = reader_.PeekChar();
    const int digit = plat::HexDigitValue(c);
    // The offending character is left unread: _x4G leaves "_x4" in the text and 'G' for the
    // caller.
    if (digit < 0) return;
    reader_.ReadChar();
    out += c;
    code = code * 16 + static_cast<uint32_t>(digit);
  }
  if (reader_.PeekChar() != u'_') return;
  reader_.ReadChar();
  out.resize(start);
  // Four hexadecimal digits give at most 0xFFFF, one UTF-16 unit: _x0041_ gives 'A'. Without the
  // closing underscore the six characters stay as text.
  out += static_cast<char16_t>(code);
}

void TXmlReader::SkipProcessingInstruction() {
  char16_t prev = 0;
  for (;;) {
    const char16_t c = reader_.ReadChar();
    if (prev == u'?' && c == u'>') return;
    prev = c;
  }
}

void TXmlReader::ReadBang(plat::UString* cdata) {
  const char16_t kind = reader_.ReadChar();
  if (kind == u'-') {
    if (reader_.ReadChar() != u'-') ThrowInvalid();
    char16_t prev = 0;
    for (;;) {
      const char16_t c = reader_.ReadChar();
      if (prev == u'-' && c == u'-') break;
      prev = c;
    }
    if (reader_.ReadChar() != u'>') ThrowInvalid();
    return;
  }
  if (kind == u'[') {
    for (char16_t expected : plat::UStringView(u"CDATA[")) {
      if (reader_.ReadChar() != expected) ThrowInvalid();
    }
    // Content up to the first "]]>".
    size_t brackets = 0;
    for (;;) {
      const char16_t c = reader_.ReadChar();
      // brackets counts the run of ']' just read: after two or more, '>' ends the section and any
      // beyond two are content, so a]]]> gives "a]". A shorter run is written back as text.
      if (c == u'>' && brackets >= 2) {
        if (cdata) cdata->append(brackets - 2, u']');
        return;
      }
      if (c == u']') {
        ++brackets;
        continue;
      }
      if (cdata) {
        cdata->append(brackets, u']');
        *cdata += c;
      }
      brackets = 0;
    }
  }
  // A document type declaration or other markup: refused.
  ThrowInvalid();
}

plat::UString TXmlReader::LookupNamespace(plat::UStringView prefix) { return FindNamespaceUri(prefix); }

const plat::UString& TXmlReader::FindNamespaceUri(plat::UStringView prefix) {
  const plat::UString* uri = namespaces_.Find(prefix);
  if (!uri) throw plat::Exception(u"Namespace not found.");
  return *uri;
}

const plat::UString& TXmlReader::GetAttribute(plat::UStringView localName, plat::UStringView namespaceUri) {
  // Fixed slots come first, matched by local name. An empty namespaceUri accepts any prefix; a
  // given one needs the slot's prefix to resolve to it, and an unbound prefix skips the slot.
  for (size_t i = 0; i < attCount_; ++i) {
    const TAttSlot& a = fixed_[i];
    if (a.LocalName() != localName) continue;
    if (!namespaceUri.empty()) {
      const plat::UString* uri = namespaces_.Find(a.Prefix());
      if (!uri || *uri != namespaceUri) continue;
    }
    return a.Value;
  }
  // Overflow attributes are found by ReadAttributes' key; an empty namespaceUri finds only
  // unprefixed ones, keyed :local.
  if (overflowIndex_.Count() > 0) {
    plat::UString key(namespaceUri);
    key += u':';
    key += localName;
    if (const size_t* i = overflowIndex_.Find(key)) return overflow_[*i].Value;
  }
  return kNoValue;
}

std::vector<TXmlAtt> TXmlReader::GetAttributes() const {
  std::vector<TXmlAtt> all;
  all.reserve(attCount_ + overflow_.size());
  // Slots then overflow give the tag's attribute order without its namespace declarations; slot
  // names are copied out of their views.
  for (size_t i = 0; i < attCount_; ++i) all.push_back({plat::UString(fixed_[i].Name), fixed_[i].Value, fixed_[i].Colon});
  all.insert(all.end(), overflow_.begin(), overflow_.end());
  return all;
}

// Character data up to the next tag; false when a child element starts.
bool TXmlReader::CollectText(plat::UString& text) {
  for (;;) {
    if (!reader_.HasChar()) TXmlStreamReader::ThrowEnd();
    const char16_t* p = reader_.Current();
    const char16_t* e = reader_.End();
    const char16_t* q = p;
    while (q < e && *q != u'<' && *q != u'&' && *q != u'_' && *q != u'\r') ++q;
    text.append(p, static_cast<size_t>(q - p));
    reader_.SetCurrent(q);
    if (q == e) continue;
    const char16_t c = reader_.ReadChar();
    if (c == u'&') {
      ReadEntity(text);
    } else if (c == u'_') {
      ReadEscapeForm(text);
    } else if (c == u'\r') {
      // A carriage return, alone or before a line feed, becomes one line feed, where an attribute
      // value would get a blank.
      if (reader_.PeekChar() == u'\n') reader_.ReadChar();
      text += u'\n';
    } else {
      const char16_t next = reader_.PeekChar();
      // '</' is taken as this element's end tag without comparing names; ParseMarkup leaves the
      // reader on it.
      if (next == u'/') {
        ParseMarkup();
        return true;
      }
      if (next == u'?') {
        reader_.ReadChar();
        SkipProcessingInstruction();
      } else if (next == u'!') {
        reader_.ReadChar();
        ReadBang(&text);
      } else {
        // A child start tag: '<' is put back for NextTag, and text is emptied, including what the
        // caller had in it.
        reader_.UnreadChar();
        text.clear();
        return false;
      }
    }
  }
}

plat::UString TXmlReader::ReadElementText() {
  plat::UString text;
  AppendElementText(text);
  return text;
}

void TXmlReader::AppendElementText(plat::UString& text) {
  // An empty element skips the scan; content with a child element raises "Invalid XML file.".
  // NextTag then moves off the end tag CollectText left the reader on.
  if (!isEmptyElement_ && !CollectText(text)) ThrowInvalid();
  NextTag();
}

bool TXmlReader::TryAppendChildText(char16_t tag, plat::UString& text) {
  if (isEndTag_ || isEmptyElement_) return false;
  const char16_t* const p = reader_.Current();
  const char16_t* const e = reader_.End();
  // Seven characters is the least a child takes, as in <t></t>.
  if (e - p < 7 || p[0] != u'<' || p[1] != tag || p[2] != u'>') return false;
  const char16_t* const start = p + 3;
  const char16_t* q = start;
  for (;; ++q) {
    while (q < e && *q != u'<' && *q != u'&' && *q != u'_' && *q != u'\r') ++q;
    if (q == e) return false;
    if (*q != u'_') break;
    // An underscore starts the escape form only before "x".
    if (q + 1 == e || q[1] == u'x') return false;
  }
  if (e - q < 4 || q[0] != u'<' || q[1] != u'/' || q[2] != tag || q[3] != u'>') return false;
  text.append(start, static_cast<size_t>(q - start));
  // The child's start and end tag, as ParsePlainTag reads them.
  namespaces_.PushLevel();
  if (namespaces_.Level() > kMaxDepth) ThrowInvalid();
  namespaces_.EndScope();
  attCount_ = 0;
  if (!overflow_.empty()) {
    overflow_.clear();
    overflowIndex_.Clear();
  }
  isEndTag_ = true;
  name_ = plat::UStringView(q + 2, 1);
  colon_ = plat::UString::npos;
  reader_.SetCurrent(q + 4);
  NextTag();
  return true;
}

int32_t TXmlReader::ReadElementInt() { return plat::StrToInt(plat::Trim(ReadElementText())); }

void TXmlReader::ReadStartElement(plat::UStringView name) {
  if (name_ != name) ThrowInvalid();
  NextTag();
}

void TXmlReader::ScanElement(plat::UString* content) {
  if (isEmptyElement_ || isEndTag_) return;
  plat::UString local;
  plat::UString& buf = content ? *content : local;
  const plat::UString name(name_);
  // depth counts only open tags with this element's qualified name; other tags are copied or
  // passed over unparsed.
  int64_t depth = 1;
  for (;;) {
    const char16_t c = reader_.ReadChar();
    if (c != u'<') {
      if (content) buf += c;
      continue;
    }
    // Without content, buf holds only the tag being examined, emptied at each '<', so skipping a
    // large element keeps no text.
    if (!content) buf.clear();
    const size_t lt = buf.size();
    buf += c;
    bool endTag = false;
    if (reader_.PeekChar() == u'/') {
      endTag = true;
      buf += reader_.ReadChar();
    }
    const size_t nameStart = buf.size();
    while (!EndsName(reader_.PeekChar()) && reader_.PeekChar() != u'<') buf += reader_.ReadChar();
    const bool sameName = plat::UStringView(buf).substr(nameStart) == name;
    if (!sameName) continue;
    if (endTag) {
      while (IsXmlReaderSpace(reader_.PeekChar())) buf += reader_.ReadChar();
      if (reader_.PeekChar() != u'>') continue;
      buf += reader_.ReadChar();
      if (--depth == 0) {
        // The closing tag is cut from buf, so content holds only the inner text; the reader stands
        // after its '>'.
        buf.resize(lt);
        return;
      }
      continue;
    }
    const char16_t term = reader_.PeekChar();
    if (term == u'>') {
      buf += reader_.ReadChar();
      ++depth;
    } else if (IsXmlReaderSpace(term)) {
      // After attributes, the character before '>' tells <a x="1"/> from <a x="1">, and only the
      // second opens a level. A same-name tag closed straight by "/>" falls into neither branch.
      char16_t prev = 0, ch;
      do {
        prev = buf.back();
        ch = reader_.ReadChar();
        buf += ch;
      } while (ch != u'>');
      if (prev != u'/') ++depth;
    }
  }
}

void TXmlReader::SetStateAfterScan() {
  attCount_ = 0;
  overflow_.clear();
  overflowIndex_.Clear();
  // The scanned end tag never passed through ParseMarkup, so the start tag's level is closed here;
  // an empty element closed its own, and an end tag opened none.
  if (!isEmptyElement_ && !isEndTag_) namespaces_.EndScope();
  isEndTag_ = true;
  isEmptyElement_ = false;
}

bool TXmlReader::SkipElement() {
  ScanElement(nullptr);
  SetStateAfterScan();
  return NextTag();
}

plat::UString TXmlReader::ReadInnerXml() {
  plat::UString content;
  ScanElement(&content);
  // Unlike SkipElement and ReadOuterXml, no NextTag follows: the reader is left as on the end tag.
  SetStateAfterScan();
  return content;
}

plat::UString TXmlReader::ReadOuterXml() {
  plat::UString content;
  // name_ is still used after the scan: if the scan refills the run, KeepNames has copied the name
  // into nameStore_ first.
  ScanElement(&content);
  plat::UString out;
  out += u'<';
  out += name_;
  std::vector<plat::UString> declared;
  namespaces_.GetDeclarations(out, declared);
  // Writes an xmlns declaration for a prefix at most once, and never for no prefix, xml, one
  // already in declared, or one without a binding.
  auto declare = [&](plat::UStringView prefix) {
    if (prefix.empty() || prefix == u"xml") return;
    for (const plat::UString& d : declared)
      if (d == prefix) return;
    const plat::UString* uri = namespaces_.Find(prefix);
    if (!uri) return;
    const plat::UString uriText = *uri;
    out += u" xmlns:";
    out += prefix;
    out += u"=\"";
    out += HtmlAttributeEscape(uriText);
    out += u'"';
    declared.emplace_back(prefix);
  };
  const std::vector<TXmlAtt> atts = GetAttributes();
  for (const TXmlAtt& a : atts) declare(a.Prefix());
  declare(Prefix());
  // Prefixes in the content: the name before a colon, back to whitespace or
  // the markup that starts a tag or attribute.
  for (size_t i = 0; i < content.size(); ++i) {
    if (content[i] != u':') continue;
    size_t s = i;
    while (s > 0 && !IsXmlReaderSpace(content[s - 1]) && content[s - 1] != u'<' && content[s - 1] != u'/') --s;
    // For <r:id the prefix r is found; a colon in text, as in http:, yields a candidate too,
    // declared only when bound.
    if (s < i) declare(plat::UStringView(content).substr(s, i - s));
  }
  for (const TXmlAtt& a : atts) {
    out += u' ';
    out += a.Name;
    out += u" = \"";
    plat::UString value = a.Value;
    bool lastWasSpace = false, spaceIssue = false;
    TXmlWriter::EscapeText(value, 0, true, lastWasSpace, spaceIssue);
    out += value;
    out += u'"';
  }
  const bool empty = isEmptyElement_;
  if (empty) out += u" /";
  out += u'>';
  if (!empty) {
    out += content;
    out += u"</";
    out += name_;
    out += u'>';
  }
  SetStateAfterScan();
  NextTag();
  return out;
}

plat::UString TXmlReader::ReadRawUntil(plat::UStringView localName, plat::UStringView namespaceUri) {
  plat::UString text;
  size_t fragment = plat::UString::npos;  // start of the current fragment, after its '<'
  size_t colon = plat::UString::npos;
  while (reader_.HasChar()) {
    const char16_t c = reader_.ReadChar();
    if (c == u'<') {
      text += c;
      fragment = text.size();
      colon = plat::UString::npos;
      continue;
    }
    text += c;
    if (fragment == plat::UString::npos) continue;
    if (c == u':' && colon == plat::UString::npos) {
      colon = text.size() - 1;
      continue;
    }
    const size_t nameStart = colon == plat::UString::npos ? fragment : colon + 1;
    // Of namespaceUri only its emptiness is used: a non-empty one needs some prefix, whatever it
    // is bound to.
    if (!namespaceUri.empty() && (colon == plat::UString::npos || colon == fragment)) continue;
    // Tested after every character, so the match fires once the name read so far equals localName:
    // for row with a URI given, <c>1</c><x:row returns <c>1</c> with the reader just after row.
    if (text.size() - nameStart == localName.size() &&
        plat::UStringView(text).substr(nameStart) == localName) {
      // The '<' and the matched name are cut off; at end of input the whole text is returned.
      text.resize(fragment - 1);
      break;
    }
  }
  attCount_ = 0;
  overflow_.clear();
  overflowIndex_.Clear();
  isEndTag_ = true;
  isEmptyElement_ = false;
  return text;
}

TDudoZovStreamReader::TDudoZovStreamReader(plat::TStream& stream, bool detectBom, uint32_t codePage)
    : reader_(std::make_unique<TXmlStreamReader>(stream, detectBom, codePage)) {}

// Character codes run from 0 to 0xFFFF, so -1 cannot be mistaken for one.
int32_t TDudoZovStreamReader::Peek() { return reader_->HasChar() ? *reader_->Current() : -1; }

int32_t TDudoZovStreamReader::Read() { return reader_->HasChar() ? reader_->ReadChar() : -1; }

bool TDudoZovStreamReader::ReadLine(plat::UString& line) { return reader_->ReadLine(line); }

void TDudoZovStreamReader::ReadToEnd() { throw plat::Exception(u"Method not implemented."); }

}  // namespace dzv
