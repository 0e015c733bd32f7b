/*
 * Writes an OOXML package one part at a time over a package writer, with an XML writer for the
 * part that is currently open. CreatePart closes the open part, writes any queued byte parts,
 * records the new name so it cannot be used twice, and opens a UTF-8 XML writer over the new
 * part's stream. Start tags go onto tags_ and can stay pending until an attribute, text or child
 * is written, so a deferred element that gets no content is dropped when WriteEndElement pops it.
 * Numbers, angles, percents, colours and ranges are turned into text first, and most attribute
 * writers skip empty text. Close (or the destructor, which swallows errors) finishes the package.
 */
#include "engine/containers/OpenXmlWriter.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include "engine/containers/FutureStorage.h"
#include "engine/containers/PackageWriter.h"
#include "engine/containers/XmlWriter.h"
#include "engine/core/CellAddress.h"
#include "engine/core/CellRange.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/NumberText.h"
#include "engine/core/RichString.h"
#include "engine/core/StrUtils.h"
#include "engine/core/XlsMessages.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Math.h"

namespace dzv {

namespace {

// Process-wide slot for the rich-string writer. The function-local static is built on first use,
// and the atomic lets another thread install the writer. While it holds null, WriteRichString can
// only write plain text.
std::atomic<TXlsxRichStringWriter>& RichStringWriter() {
  static std::atomic<TXlsxRichStringWriter> writer{nullptr};
  return writer;
}

constexpr char16_t kX14Namespace[] = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr char16_t kA14Namespace[] = u"http://schemas.microsoft.com/office/drawing/2010/main";
constexpr char16_t kMacrosheetRelType[] = u"http://schemas.microsoft.com/office/2006/relationships/xlMacrosheet";
constexpr char16_t kIntlMacrosheetRelType[] =
    u"http://schemas.microsoft.com/office/2006/relationships/xlIntlMacrosheet";

// Upper-case hexadecimal of the value, at least minDigits digits.
plat::UString HexText(uint64_t value, int32_t minDigits) {
  // Sixteen slots hold every nibble of a 64-bit value. The do-while always emits at least one
  // digit, so zero gives "0".
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  char16_t buffer[16];
  int32_t n = 0;
  do {
    buffer[15 - n++] = kHex[value & 0xF];
    value >>= 4;
  } while (value != 0);
  plat::UString text;
  // Left-pads only and never truncates. For example 0xABC with minDigits 6 gives n = 3 and three
  // zeros, so "000ABC".
  if (minDigits > n) text.assign(static_cast<size_t>(minDigits - n), u'0');
  text.append(buffer + 16 - n, static_cast<size_t>(n));
  return text;
}

plat::UString RangeText(const TXlsCellRange& range, bool oneBased) {
  // A range that is not one-based goes through Inc() before its corners are turned into text.
  const TXlsCellRange r = oneBased ? range : range.Inc();
  plat::UString text = ColToLetters(r.Left) + plat::IntToStr(r.Top);
  // A one-cell range is written as its first corner alone, with no separator or second corner.
  if (r.IsOneCell()) return text;
  text += FormulaTokenText(16);
  text += ColToLetters(r.Right);
  text += plat::IntToStr(r.Bottom);
  return text;
}

}  // namespace

void SetXlsxRichStringWriter(TXlsxRichStringWriter writer) { RichStringWriter().store(writer); }

TOpenXmlWriter::TOpenXmlWriter(plat::TStream* stream, bool strict, bool useRIdPrefix)
    : TOpenXmlManager(strict), relIdPrefix_(useRIdPrefix ? u"rId" : u"flId") {
  // Without a stream package_ stays null, so every part and relationship call raises engine error
  // 0. Only SetXmlStream gives this writer something to write to.
  if (stream != nullptr) package_ = std::make_unique<TPackageWriter>(*stream);
}

TOpenXmlWriter::~TOpenXmlWriter() {
  try {
    // Close can throw from the XML flush or the package. A destructor must not let that escape, so
    // callers who need to see errors call Close themselves.
    Close();
  } catch (...) {
    // The package is incomplete; a destructor never throws.
  }
}

void TOpenXmlWriter::Close() {
  // The open part is finished first. Queued parts come next, and the package is closed last so
  // that it holds every part.
  CloseCurrentPart();
  WritePendingParts();
  if (package_) package_->Close();
}

TXmlWriter& TOpenXmlWriter::Xml() {
  // Engine error 0 when no part or stream is open, for example after CloseCurrentPart or before
  // the first CreatePart.
  if (!xml_) DzvRaiseCoreError(0);
  return *xml_;
}

// Parts and relationships.

void TOpenXmlWriter::SetXmlStream(plat::TStream& stream, bool writeBom) {
  xml_.reset();
  // Any open tags belonged to the previous stream, so the stack starts empty for the new one.
  tags_.clear();
  xml_ = std::make_unique<TXmlWriter>(stream, kCodePageUtf8, writeBom);
}

void TOpenXmlWriter::CloseCurrentPart() {
  if (xml_) {
    // Buffered text is flushed into the part's stream before the XML writer and then the part are
    // released. The writer is released first because it writes into the part's stream.
    xml_->Flush();
    xml_.reset();
  }
  part_.reset();
  tags_.clear();
}

void TOpenXmlWriter::WritePendingParts() {
  while (!pendingParts_.empty()) {
    // The queue is moved out before writing. A moved-from vector has an unspecified state, hence
    // the clear(). Parts queued while this runs are picked up by the next round of the while loop.
    std::vector<TPendingPart> queued = std::move(pendingParts_);
    pendingParts_.clear();
    for (const TPendingPart& p : queued) WritePart(p.PartName, p.ContentType, p.Data);
  }
}

void TOpenXmlWriter::CheckAndRecordName(plat::UStringView partName) {
  if (!package_) DzvRaiseCoreError(0);
  // Names are compared exactly, and a repeated name raises engine error 0. The name is recorded
  // before the part is created, so a failed creation still reserves it.
  if (!writtenParts_.emplace(partName).second) DzvRaiseCoreError(0);
}

void TOpenXmlWriter::CreatePart(plat::UStringView partName, plat::UStringView contentType) {
  CloseCurrentPart();
  // Queued parts are written before the new part opens, so their writing never closes a part that
  // is still being streamed.
  WritePendingParts();
  CheckAndRecordName(partName);
  part_ = package_->CreatePart(partName, contentType);
  // Each part's XML writer writes a byte order mark.
  xml_ = std::make_unique<TXmlWriter>(part_->GetStream(), kCodePageUtf8, true);
}

void TOpenXmlWriter::WritePart(plat::UStringView partName, plat::UStringView contentType, const plat::TBytes& data,
                               size_t offset) {
  // Closing the open part means GetCurrentPartName is empty afterwards. A caller that streams a
  // part must finish it before calling this.
  CloseCurrentPart();
  CheckAndRecordName(partName);
  std::unique_ptr<TPackagePartWriter> part = package_->CreatePart(partName, contentType);
  // An offset at or past the end writes an empty part.
  if (offset < data.size()) part->GetStream().WriteBuffer(data.data() + offset, data.size() - offset);
}

void TOpenXmlWriter::AddPendingPart(plat::UString partName, plat::UString contentType, plat::TBytes data) {
  // Written at the next CreatePart or at Close, whichever comes first.
  pendingParts_.push_back({std::move(partName), std::move(contentType), std::move(data)});
}

plat::UString TOpenXmlWriter::NextPartName(plat::UStringView prefix) {
  // Each prefix has its own counter starting at 1: "/xl/worksheets/sheet" gives sheet1.xml, then
  // sheet2.xml. writtenParts_ is not consulted, so a name already written elsewhere is only caught
  // by CheckAndRecordName.
  auto [it, added] = partCounters_.try_emplace(plat::UString(prefix), 1);
  const int32_t n = it->second++;
  return plat::UString(prefix) + plat::IntToStr(n) + u".xml";
}

plat::UString TOpenXmlWriter::MakeUniquePartName(plat::UStringView partName) const {
  // A name not yet written is returned unchanged.
  if (!writtenParts_.contains(plat::UString(partName))) return plat::UString(partName);
  const size_t slash = partName.rfind(u'/');
  size_t dot = partName.rfind(u'.');
  // A dot before the last slash belongs to a folder, not the file, so such a name is treated as
  // having no extension.
  if (dot == plat::UStringView::npos || (slash != plat::UStringView::npos && dot < slash)) dot = partName.size();
  plat::UString extension(partName.substr(dot));
  size_t digitsStart = dot;
  // Up to six digits before the extension are read as the current number, which keeps the counter
  // below 1,000,000. For "/xl/media/image3.png" the stem is "/xl/media/image" and the counter is
  // 3.
  while (digitsStart > 0 && dot - digitsStart < 6 && partName[digitsStart - 1] >= u'0' &&
         partName[digitsStart - 1] <= u'9')
    --digitsStart;
  const plat::UString stem(partName.substr(0, digitsStart));
  int64_t counter = 0;
  for (size_t i = digitsStart; i < dot; ++i) counter = counter * 10 + (partName[i] - u'0');
  // The counter rises until a name is free, giving image4.png, then image5.png, and so on.
  for (;;) {
    ++counter;
    // Past 1073741823 an 'a' goes in front of the extension and counting restarts at 0, so the
    // loop still finds a free name.
    if (counter > 1073741823) {
      extension.insert(extension.begin(), u'a');
      counter = 0;
    }
    plat::UString candidate = stem + plat::IntToStr(counter) + extension;
    if (!writtenParts_.contains(candidate)) return candidate;
  }
}

void TOpenXmlWriter::NextSheetPart(int32_t sheetKind, bool international, TSheetRelationship& result) {
  // The prefixes differ per kind, so each kind is numbered on its own. International macro sheets
  // use "intlsheet" and get a separate count from ordinary macro sheets in the same folder.
  switch (sheetKind) {
    case 0:
      result = {NextPartName(u"/xl/worksheets/sheet"),
                u"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml",
                Namespaces()[TOfficeNamespace::RelWorksheet], u"worksheet"};
      return;
    case 1:
      result = {NextPartName(u"/xl/chartsheets/sheet"),
                u"application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml",
                Namespaces()[TOfficeNamespace::RelChartsheet], u"chartsheet"};
      return;
    case 2:
      result = {NextPartName(u"/xl/dialogsheets/sheet"),
                u"application/vnd.openxmlformats-officedocument.spreadsheetml.dialogsheet+xml",
                Namespaces()[TOfficeNamespace::RelDialogsheet], u"dialogsheet"};
      return;
    case 3:
      if (international)
        result = {NextPartName(u"/xl/macrosheets/intlsheet"), u"application/vnd.ms-excel.intlmacrosheet+xml",
                  kIntlMacrosheetRelType, u"macrosheet"};
      else
        result = {NextPartName(u"/xl/macrosheets/sheet"), u"application/vnd.ms-excel.macrosheet+xml",
                  kMacrosheetRelType, u"macrosheet"};
      return;
    // An unknown kind raises engine error 0 and leaves result untouched.
    default: DzvRaiseCoreError(0);
  }
}

// n = 3 gives "rId3", or "flId3" without the rId prefix.
plat::UString TOpenXmlWriter::GetRelId(int32_t n) const { return relIdPrefix_ + plat::IntToStr(n); }

void TOpenXmlWriter::AddPartRelationship(plat::UStringView sourcePart, plat::UStringView relType, int32_t n) {
  if (!package_) DzvRaiseCoreError(0);
  // The target is the part that is currently open, written relative to sourcePart, so this must be
  // called between CreatePart and the next part change. The target mode is 0.
  package_->AddRelationship(sourcePart, UriMakeRelative(sourcePart, GetCurrentPartName()), GetRelId(n), relType, 0);
}

void TOpenXmlWriter::AddRelationship(plat::UStringView target, int32_t targetMode, plat::UStringView relId,
                                     plat::UStringView relType) {
  if (!package_) DzvRaiseCoreError(0);
  // The target is written as given, with no relative form computed.
  package_->AddRelationship(GetCurrentPartName(), target, relId, relType, targetMode);
}

void TOpenXmlWriter::AddPackageRelationship(plat::UStringView sourcePart, plat::UStringView target,
                                            plat::UStringView relId, plat::UStringView relType,
                                            int32_t targetMode) {
  if (!package_) DzvRaiseCoreError(0);
  package_->AddRelationship(sourcePart, target, relId, relType, targetMode);
}

// Returns the empty noPart_ member when no part is open, so the returned reference stays valid
// either way.
const plat::UString& TOpenXmlWriter::GetCurrentPartName() const { return part_ ? part_->Name() : noPart_; }

// With no writer open the answer is UTF-8, the encoding every writer here is created with.
uint32_t TOpenXmlWriter::GetEncoding() const { return xml_ ? xml_->GetEncoding() : kCodePageUtf8; }

void TOpenXmlWriter::Flush() {
  if (xml_) xml_->Flush();
}

// Documents and elements.

void TOpenXmlWriter::WriteXmlDeclaration(bool standalone) { Xml().WriteStartDocument(standalone, u"utf-8"); }

void TOpenXmlWriter::WriteStartMainDocument(plat::UStringView rootName, bool declareRelationships) {
  // The root is written at once rather than deferred, so the xmlns:r declaration that follows
  // lands on it.
  WriteXmlDeclaration(true);
  WriteStartElementPrefixed(rootName, u"", Namespaces()[TOfficeNamespace::SpreadsheetMain], false);
  if (declareRelationships)
    Xml().WriteAttributeString(u"xmlns", u"r", Namespaces()[TOfficeNamespace::Relationships], u"");
}

void TOpenXmlWriter::WriteStartDocument(plat::UStringView localName, plat::UStringView prefix,
                                        plat::UStringView namespaceUri) {
  WriteXmlDeclaration(true);
  WriteStartElementPrefixed(localName, prefix, namespaceUri, false);
}

void TOpenXmlWriter::WriteEndDocument() {
  WriteEndElement();
  // Anything still on the stack after the root is closed means the start and end calls did not
  // balance.
  if (!tags_.empty()) throw plat::Exception(u"Internal error in xml writer.");
  Xml().WriteEndDocument();
}

void TOpenXmlWriter::WriteStartElementPrefixed(plat::UStringView localName, plat::UStringView prefix,
                                               plat::UStringView namespaceUri, bool deferred) {
  // The tag is recorded first. With deferred true nothing reaches the stream until content or a
  // child forces it.
  TOpenTag& tag = tags_.emplace_back();
  tag.Tag.Prefix.assign(prefix);
  tag.Tag.LocalName.assign(localName);
  tag.Tag.Namespace.assign(namespaceUri);
  tag.Pending = true;
  // A tag that is not deferred is written now, together with every pending ancestor.
  if (!deferred) FlushPendingTags();
}

void TOpenXmlWriter::FlushPendingTags() {
  // Tags are only written after their parents, so pending tags always form an unbroken run at the
  // top of the stack. Scanning down from the top finds that run. For [root written, a pending, b
  // pending] it writes a, then b.
  size_t first = tags_.size();
  while (first > 0 && tags_[first - 1].Pending) --first;
  TXmlWriter& xml = Xml();
  for (size_t i = first; i < tags_.size(); ++i) {
    const TTagDef& t = tags_[i].Tag;
    xml.WriteStartElement(t.Prefix, t.LocalName, t.Namespace);
    tags_[i].Pending = false;
  }
}

void TOpenXmlWriter::WriteEndElement() {
  if (tags_.empty()) throw plat::Exception(u"Internal error in xml writer.");
  // A pending tag was never written and has no written children, so popping it leaves no trace in
  // the output.
  if (!tags_.back().Pending) Xml().WriteEndElement();
  tags_.pop_back();
}

void TOpenXmlWriter::WriteElementStringNS(plat::UStringView prefix, plat::UStringView localName,
                                          plat::UStringView namespaceUri, plat::UStringView text,
                                          bool preserveSpace) {
  // The element is written straight to the stream without touching tags_. Its ancestors must be
  // written first so that it nests inside them.
  WritePendingTags();
  TXmlWriter& xml = Xml();
  xml.WriteStartElement(prefix, localName, namespaceUri);
  // Empty text still produces an empty element; only the text node is left out.
  if (!text.empty()) xml.WriteString(text, preserveSpace);
  xml.WriteEndElement();
}

void TOpenXmlWriter::WriteBoolValElement(plat::UStringView localName, bool writeFalse, bool value) {
  // With writeFalse, false comes out as val="0".
  if (!value && !writeFalse) return;
  WritePendingTags();
  TXmlWriter& xml = Xml();
  xml.WriteStartElement(MainPrefix, localName, u"");
  if (!value) xml.WriteAttributeString(u"val", u"0");
  xml.WriteEndElement();
}

void TOpenXmlWriter::WriteElementInt(plat::UStringView localName, int64_t value) {
  WriteElementStringNS(MainPrefix, localName, u"", plat::IntToStr(value), false);
}

void TOpenXmlWriter::WriteElementUInt32(plat::UStringView localName, uint32_t value) {
  WriteElementStringNS(MainPrefix, localName, u"", plat::UIntToStr(value), false);
}

void TOpenXmlWriter::WriteElementBool(plat::UStringView localName, bool value) {
  WriteElementStringNS(MainPrefix, localName, u"", value ? u"1" : u"0", false);
}

namespace {

// Numbers that are 32-bit integers go out in the integer form. The open
// range keeps 2147483647.0 out, as older readers take that form as a 32-bit
// value.
bool IsIntegerNumber(double value) {
  // Both ends are excluded, so 2147483647.0 and -2147483648.0 go to NumberText. NaN fails every
  // comparison and is not treated as an integer. 3.0 gives "3".
  return value > -2147483648.0 && value < 2147483647.0 && value == std::trunc(value);
}

// Between 0.001 and 1e14 the general form never has an exponent: 15
// significant digits, or 17 when 15 do not read back as the value. The
// shortest digits that read back give that text at a fraction of the cost:
// when there are 15 or fewer they are the 15-digit rounding itself (any
// decimal of 15 digits reads back as itself), and more mean that 15 do not
// read back. The end of the text, or nullptr outside that range.
char* ShortNumberChars(double value, char (&text)[32]) {
  const double magnitude = std::fabs(value);
  // Zero, NaN, infinities and anything outside 0.001..1e14 return nullptr, and callers then use
  // the exponent form.
  if (!(magnitude > 0.001 && magnitude < 1e14)) return nullptr;
  // d[.ddd]e[+-]XX, after the sign.
  char shortest[32];
  // Scientific form without a precision gives the shortest digits that read back. At most 17
  // digits come out for a double, which fits digits[20].
  const char* const end = std::to_chars(shortest, shortest + sizeof shortest, magnitude,
                                        std::chars_format::scientific).ptr;
  char digits[20];
  int32_t count = 0;
  const char* p = shortest;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  // More than 15 shortest digits means 15 do not read back, so the 17-digit general form is used.
  // In this range its exponent stays between -3 and 13, so it has no exponent.
  if (count > 15) return std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17).ptr;
  int32_t exponent = 0;
  // from_chars does not accept a leading '+', so it is skipped. A '-' is kept so the exponent
  // parses as negative.
  std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
  char* out = text;
  if (value < 0) *out++ = '-';
  // 0.00123 arrives as "1.23e-03": digits 123, exponent -3. This writes "0.", then two zeros, then
  // 123, giving 0.00123.
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int32_t i = -1; i > exponent; --i) *out++ = '0';
    for (int32_t i = 0; i < count; ++i) *out++ = digits[i];
    return out;
  }
  // 1234.5 arrives as digits 12345 with exponent 3, giving "1234", then ".5". 1e5 has one digit
  // and exponent 5, giving "100000" with no point.
  for (int32_t i = 0; i <= exponent; ++i) *out++ = i < count ? digits[i] : '0';
  if (count > exponent + 1) {
    *out++ = '.';
    for (int32_t i = exponent + 1; i < count; ++i) *out++ = digits[i];
  }
  return out;
}

}  // namespace

void TOpenXmlWriter::WriteElementNumber(plat::UStringView localName, double value) {
  // An integer goes through an int64 cast, so no decimal point or exponent ever appears for one.
  if (IsIntegerNumber(value))
    WriteElementStringNS(MainPrefix, localName, u"", plat::IntToStr(static_cast<int64_t>(value)), false);
  else
    WriteElementStringNS(MainPrefix, localName, u"", NumberText(value), false);
}

plat::UString TOpenXmlWriter::NumberText(double value) {
  char text[32];
  // Outside ShortNumberChars' range the round-trip conversion supplies the text, which may be in
  // exponent form.
  if (char* end = ShortNumberChars(value, text)) return plat::UString(text, end);
  return DoubleToStrRoundTrip(0, value);
}

size_t TOpenXmlWriter::NumberChars(double value, char (&text)[32]) {
  // Follows the same choice as WriteElementNumber, but into a char buffer without building a
  // string.
  if (IsIntegerNumber(value))
    return static_cast<size_t>(std::to_chars(text, text + sizeof text, static_cast<int64_t>(value)).ptr - text);
  if (const char* end = ShortNumberChars(value, text)) return static_cast<size_t>(end - text);
  // The exponent forms are ASCII and well within the buffer.
  const plat::UString exponentForm = DoubleToStrRoundTrip(0, value);
  // The UTF-16 text is narrowed one char at a time and cut at 32.
  const size_t n = std::min(exponentForm.size(), sizeof text);
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(exponentForm[i]);
  return n;
}

void TOpenXmlWriter::WriteStringEx(plat::UStringView text, bool preserveSpace) {
  WritePendingTags();
  // Empty text writes nothing, but the pending tags are still written, so the element appears.
  if (!text.empty()) Xml().WriteString(text, preserveSpace);
}

void TOpenXmlWriter::WriteExcelString(IColorWorkbook* workbook, plat::UStringView text) {
  WriteRichString(workbook, TRichString::Create(plat::UString(text)));
}

void TOpenXmlWriter::WriteRichString(IColorWorkbook* workbook, const TRichString& text) {
  // The installed writer decides how the string is written.
  if (TXlsxRichStringWriter writer = RichStringWriter().load()) {
    writer(workbook, *this, text);
    return;
  }
  // Without the shared strings writer only plain text can be written; runs
  // are not dropped silently.
  if (text.GetRunCount() > 0) DzvRaiseCoreError(0);
  // A plain string goes out as a t element under MainPrefix.
  WriteElementString(u"t", text.GetValue());
}

// Attributes.

void TOpenXmlWriter::WriteAttribute(plat::UStringView name, plat::UStringView text) {
  // An empty value returns before pending tags are written. An attribute alone therefore does not
  // bring an empty deferred element into the output.
  if (text.empty()) return;
  // A pending start tag must be in the stream before an attribute can land on it.
  WritePendingTags();
  Xml().WriteAttributeString(name, text);
}

void TOpenXmlWriter::WriteAttributeOrEmpty(plat::UStringView name, plat::UStringView text, bool skipEmpty) {
  // With skipEmpty false, name="" is written. This is how WriteEmptyAttribute forces an attribute
  // onto an element.
  if (text.empty() && skipEmpty) return;
  WritePendingTags();
  Xml().WriteAttributeString(name, text);
}

void TOpenXmlWriter::WriteEmptyAttribute(plat::UStringView name) { WriteAttributeOrEmpty(name, u"", false); }

void TOpenXmlWriter::WriteAttributeNS(plat::UStringView prefix, plat::UStringView localName,
                                      plat::UStringView value, plat::UStringView namespaceUri) {
  if (value.empty()) return;
  // WriteAttributePrefixed itself writes empty values; only this wrapper drops them.
  WriteAttributePrefixed(prefix, localName, value, namespaceUri);
}

void TOpenXmlWriter::WriteAttributePrefixed(plat::UStringView prefix, plat::UStringView localName,
                                            plat::UStringView value, plat::UStringView namespaceUri) {
  WritePendingTags();
  Xml().WriteAttributeString(prefix, localName, value, namespaceUri);
}

void TOpenXmlWriter::WriteAttributeInNamespace(plat::UStringView localName, plat::UStringView namespaceUri,
                                               plat::UStringView value) {
  if (value.empty()) return;
  WritePendingTags();
  TXmlWriter& xml = Xml();
  const plat::UString prefix = xml.LookupPrefix(namespaceUri);
  // Without a prefix the declaration would rebind the default namespace of
  // the element: a caller's fault, never written.
  if (prefix.empty()) DzvRaiseCoreError(0);
  xml.WriteAttributeString(prefix, localName, value, namespaceUri);
}

void TOpenXmlWriter::WriteAttributeBool(plat::UStringView name, bool value) {
  WriteAttribute(name, value ? u"1" : u"0");
}

void TOpenXmlWriter::WriteAttributeBoolText(plat::UStringView name, bool value) {
  WriteAttribute(name, value ? u"true" : u"false");
}

void TOpenXmlWriter::WriteAttributeUInt32(plat::UStringView name, uint32_t value) {
  WriteAttribute(name, plat::UIntToStr(value));
}

void TOpenXmlWriter::WriteAttributeInt64(plat::UStringView name, int64_t value) {
  WriteAttribute(name, plat::IntToStr(value));
}

void TOpenXmlWriter::WriteAttributeDouble(plat::UStringView name, double value) {
  WriteAttribute(name, DoubleToStrInvariant(value));
}

void TOpenXmlWriter::WriteAttributeHexDigits(plat::UStringView name, int32_t digits, int64_t value) {
  // A negative value becomes its 64-bit two's complement, so it gives sixteen digits whatever
  // digits asks for.
  WriteAttribute(name, HexText(static_cast<uint64_t>(value), digits));
}

void TOpenXmlWriter::WriteAttributeHex(plat::UStringView name, bool isArgb, int64_t value) {
  plat::UString text = HexText(static_cast<uint64_t>(value), 6);
  // 0xFF0000 gives "FFFF0000", and 0x123 gives "000123" and then "FF000123". Seven digits are
  // zero-padded: 0x1234567 gives "01234567". Eight or more are left as they are.
  if (isArgb) {
    if (text.size() == 6)
      text.insert(0, u"FF");
    else if (text.size() < 8)
      text.insert(0, 8 - text.size(), u'0');
  }
  WriteAttribute(name, text);
}

void TOpenXmlWriter::WritePercentAttribute(plat::UStringView name, double fraction) {
  // A fraction of 0.5 gives n = 50000. Strict files get n/1000, here 50, followed by "%";
  // transitional files get "50000".
  const int64_t n = plat::Round(fraction * 100000);
  if (Namespaces().Strict())
    WriteAttribute(name, DoubleToStrInvariant(static_cast<double>(n) / 1000) + u"%");
  else
    WriteAttribute(name, plat::IntToStr(n));
}

void TOpenXmlWriter::WriteAngleAttribute(plat::UStringView name, double degrees) {
  // 60000ths of a degree: 45 degrees is written as 2700000.
  WriteAttribute(name, plat::IntToStr(plat::Round(degrees * 60000)));
}

void TOpenXmlWriter::WriteAngleAttributeDef(plat::UStringView name, int64_t defaultValue, double degrees) {
  const int64_t n = plat::Round(degrees * 60000);
  if (n != defaultValue) WriteAttribute(name, plat::IntToStr(n));
}

void TOpenXmlWriter::WriteAngleAttributeWrapped(plat::UStringView name, int64_t defaultValue, double degrees) {
  // As adding or subtracting 360 until the angle is in 0..360, without a
  // loop as long as the angle is large.
  if (degrees > 360) {
    // 720 leaves 0, which is turned back into 360. 370 becomes 10. A positive multiple of 360
    // stays 360 rather than 0.
    degrees = std::fmod(degrees, 360);
    if (degrees == 0) degrees = 360;
  } else if (degrees < 0) {
    // -30 gives -30 from fmod, then 330. Values from 0 to 360 pass through unchanged.
    degrees = std::fmod(degrees, 360);
    if (degrees < 0) degrees += 360;
  }
  WriteAngleAttributeDef(name, defaultValue, degrees);
}

void TOpenXmlWriter::WriteAngleAttributeClamped(plat::UStringView name, int64_t defaultValue, double degrees) {
  WriteAngleAttributeDef(name, defaultValue, degrees < 0 ? 0 : (degrees > 360 ? 360 : degrees));
}

void TOpenXmlWriter::WriteAngleAttributeClamped90(plat::UStringView name, int64_t defaultValue, double degrees) {
  WriteAngleAttributeDef(name, defaultValue, degrees < -90 ? -90 : (degrees > 90 ? 90 : degrees));
}

void TOpenXmlWriter::WriteCellAddressAttribute(plat::UStringView name, const TCellAddress& address) {
  // A null address writes nothing.
  if (address.IsNull()) return;
  WriteAttribute(name, address.GetCellRef());
}

void TOpenXmlWriter::WriteRangeAttribute(plat::UStringView name, const TXlsCellRange& range, bool oneBased) {
  if (range.IsNull()) return;
  WriteAttribute(name, RangeText(range, oneBased));
}

void TOpenXmlWriter::WriteRangeListAttribute(plat::UStringView name, const std::vector<TXlsCellRange>* ranges,
                                             bool oneBased) {
  // A null list writes nothing. Null entries are skipped, and if none is left the empty text is
  // dropped by WriteAttribute.
  if (ranges == nullptr) return;
  plat::UString text;
  for (const TXlsCellRange& r : *ranges) {
    if (r.IsNull()) continue;
    if (!text.empty()) text += u' ';
    text += RangeText(r, oneBased);
  }
  WriteAttribute(name, text);
}

void TOpenXmlWriter::WriteRelIdAttribute(plat::UStringView name, int32_t n) {
  // Always written with the r prefix and the relationships namespace, so r must not be bound to a
  // different namespace in scope.
  WriteAttributePrefixed(u"r", name, GetRelId(n), Namespaces()[TOfficeNamespace::Relationships]);
}

// Markup compatibility and kept content.

void TOpenXmlWriter::WriteStartAlternateContent() {
  WriteStartElementPrefixed(u"AlternateContent", u"mc", kMarkupCompatibilityNamespace, false);
}

void TOpenXmlWriter::WriteStartChoiceOrFallback(TSpreadsheetFormat level, bool isDrawing) {
  switch (level) {
    case TSpreadsheetFormat::v2003:
    case TSpreadsheetFormat::v2007:
      // 2003 and 2007 content goes into the fallback branch. There is no Requires attribute
      // because nothing needs to be declared.
      WriteStartElementPrefixed(u"Fallback", u"mc", kMarkupCompatibilityNamespace, false);
      return;
    case TSpreadsheetFormat::v2010:
      if (isDrawing)
        WriteStartChoice(u"a14", kA14Namespace);
      else
        WriteStartChoice(u"x14", kX14Namespace);
      return;
    // Any other level raises xls error 0.
    default: DzvRaiseXlsError(0);
  }
}

void TOpenXmlWriter::WriteStartChoice(plat::UStringView prefix, plat::UStringView namespaceUri) {
  // Written at once, not deferred, so the attributes below go straight onto Choice.
  WriteStartElementPrefixed(u"Choice", u"mc", kMarkupCompatibilityNamespace, false);
  TXmlWriter& xml = Xml();
  // The namespace is declared on Choice itself, so Requires can name a prefix that is bound there.
  xml.WriteAttributeString(u"xmlns", prefix, namespaceUri, u"");
  xml.WriteAttributeString(u"Requires", prefix);
}

void TOpenXmlWriter::WriteRaw(plat::UStringView text) {
  WritePendingTags();
  TXmlWriter& xml = Xml();
  // With MainPrefix "x" this looks for the first ` xmlns:x="` in the text. Only that first
  // occurrence is considered.
  if (!MainPrefix.empty()) {
    scratch_ = u" xmlns:" + MainPrefix + u"=\"";
    const size_t start = text.find(scratch_);
    if (start != plat::UStringView::npos) {
      const size_t valueStart = start + scratch_.size();
      const size_t quote = text.find(u'"', valueStart);
      if (quote != plat::UStringView::npos) {
        const plat::UStringView uri = text.substr(valueStart, quote - valueStart);
        plat::UString inScope = xml.LookupPrefix(uri);
        // If no prefix is bound to the URI, its counterpart for the current mode (strict or
        // transitional) is looked up instead.
        if (inScope.empty()) {
          const plat::UString other = Namespaces().Strict() ? ToStrictNamespace(uri) : ToTransitionalNamespace(uri);
          if (!other.empty()) inScope = xml.LookupPrefix(other);
        }
        // The declaration, through its closing quote, is cut only when the URI (or its
        // counterpart) is already bound to MainPrefix. In every other case the text goes out
        // unchanged.
        if (inScope == MainPrefix) {
          plat::UString adjusted(text.substr(0, start));
          adjusted.append(text.substr(quote + 1));
          xml.WriteRaw(adjusted);
          return;
        }
      }
    }
  }
  xml.WriteRaw(text);
}

void TOpenXmlWriter::WriteElementsAscii(std::string_view markup) {
  WritePendingTags();
  Xml().WriteRawAscii(markup);
}

void TOpenXmlWriter::WriteFutureStorageFiltered(const TFutureStorage* storage, plat::UStringView onlyKey,
                                                const std::vector<plat::UString>* excludedKeys) {
  if (storage == nullptr) return;
  WritePendingTags();
  for (int32_t i = 0; i < storage->GetCount(); ++i) {
    const TFutureStorageRecord& record = storage->GetItem(i);
    // Keys are only read when a filter is given.
    if (!onlyKey.empty() || excludedKeys != nullptr) {
      const plat::UString key = record.GetKey();
      if (!onlyKey.empty() && !plat::SameText(key, onlyKey)) continue;
      bool excluded = false;
      if (excludedKeys != nullptr)
        for (const plat::UString& k : *excludedKeys) excluded = excluded || plat::SameText(key, k);
      if (excluded) continue;
    }
    const TParentTag parent = record.GetParentTag();
    const bool hasParent = !parent.LocalName.empty();
    if (hasParent) {
      // The wrapper is written at once, so its saved attributes go straight onto it before the
      // kept text.
      WriteStartElementPrefixed(parent.LocalName, parent.Prefix, parent.Namespace, false);
      for (const TXlsxAttribute& a : parent.Attributes)
        Xml().WriteAttributeString(a.Prefix, a.LocalName, a.Value, a.Namespace);
    }
    WriteRaw(record.Text());
    if (hasParent) WriteEndElement();
    // With onlyKey, writing stops after the first matching record.
    if (!onlyKey.empty()) return;
  }
}

void TOpenXmlWriter::WriteStoredPart(plat::UStringView relId, plat::UStringView sourcePart,
                                     const TPartsAndRelationships& parts) {
  if (!package_) DzvRaiseCoreError(0);
  const TRelationship& kept = parts.Relationship;
  // Target mode 1 gets only a relationship. No part is written for it.
  if (kept.TargetMode == 1) {
    // An external target has no part of its own.
    package_->AddRelationship(sourcePart, kept.Target, relId, kept.Type, kept.TargetMode);
    return;
  }
  // The target is resolved against the source part and renamed if it clashes with a name already
  // written. The relationship is then rewritten relative to the new name.
  const plat::UString partName = MakeUniquePartName(ResolveRelationshipTarget(sourcePart, kept.Target));
  package_->AddRelationship(sourcePart, UriMakeRelative(sourcePart, partName), relId, kept.Type, kept.TargetMode);
  // WritePart closes any open part, so a streamed part must be finished before this call.
  WritePart(partName, parts.ContentType, *parts.Data);
  // The children use the new name as their source, so their relative targets resolve from where
  // the part actually landed.
  for (const auto& child : parts.Children()) WriteStoredPart(child->Relationship.Id, partName, *child);
}

}  // namespace dzv
