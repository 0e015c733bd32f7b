/*
 * Converts a client dataset between memory and its XML data packet text. Writing turns field
 * definitions and rows into UTF-8 markup. Reading streams that text through QXmlStreamReader into
 * a TDataPacket. The writer escapes each field name once and reuses it for every row, and it puts
 * values in the text forms the reader's parsers check for. The reader requires the field list
 * before the rows, checks each field and value as it arrives, and throws EDataFileError naming the
 * file at the first fault. Row memory is reserved from a count of row tags, and empty rows are
 * capped by a budget tied to the input's size.
 */
#include "platform/data/DataPacket.h"

#include <QString>
#include <QXmlStreamReader>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <charconv>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/rtl/Stream.h"

namespace plat {

namespace {

// The types the reader accepts, each matched by its FieldTypeName text; a type attribute matching
// none of them makes the field fail.
constexpr TFieldType kTypes[] = {TFieldType::ftAutoInc, TFieldType::ftString,   TFieldType::ftMemo,
                                 TFieldType::ftSmallint, TFieldType::ftInteger, TFieldType::ftLargeint,
                                 TFieldType::ftBoolean,  TFieldType::ftDateTime};

// ---- writing ----

void AppendEscaped(std::string& out, UStringView s) {
  // Walks UTF-16 code units; i advances twice in one pass when a surrogate pair is joined into one
  // code point.
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    switch (c) {
      case u'&': out += "&amp;"; continue;
      case u'<': out += "&lt;"; continue;
      case u'>': out += "&gt;"; continue;
      case u'"': out += "&quot;"; continue;
      // Tab, line feed and carriage return go out as character references because an XML reader
      // normalizes literal ones in an attribute value to spaces.
      case u'\t': out += "&#9;"; continue;
      case u'\n': out += "&#10;"; continue;
      case u'\r': out += "&#13;"; continue;
      default: break;
    }
    char32_t cp = c;
    // Controls below 0x20 and the noncharacters U+FFFE and U+FFFF cannot appear in XML, so they
    // become U+FFFD; the three allowed controls were already handled above.
    if (c < 0x20 || c == 0xFFFE || c == 0xFFFF) {
      cp = 0xFFFD;
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
        // Joins a high and a low surrogate: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      // A low surrogate reaching this branch had no high surrogate before it, so it stands alone
      // and is replaced.
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
}

void AppendInt(std::string& out, int64_t v) {
  // 24 bytes hold the longest int64 text, the 20 characters of its minimum with sign; to_chars
  // writes no terminator, so only the bytes up to r.ptr are appended.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

std::string DateTimeText(TDateTime value) {
  TDecodedDateTime d = DecodeDateTime(value);
  char buf[40];
  // Gives the fixed layout ParseDateTime reads back; a four-digit year yields the 23 characters it
  // requires.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                d.Second, d.MilliSecond);
  return buf;
}

void AppendValue(std::string& out, const TFieldValue& v) {
  // Writes the value by the alternative it holds; any other alternative appends nothing, leaving
  // an empty attribute value.
  if (const auto* s = std::get_if<UString>(&v)) {
    AppendEscaped(out, *s);
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    AppendInt(out, *i);
  } else if (const auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else if (const auto* d = std::get_if<TDateTime>(&v)) {
    out += DateTimeText(*d);
  }
}

// ---- reading ----

[[noreturn]] void Fail(UStringView fileName, UStringView fault) {
  // Every read fault goes through here, so each message starts with the file name and a colon.
  throw EDataFileError(UString(fileName) + u": " + UString(fault));
}

// Reinterprets Qt's UTF-16 code units as char16_t and copies them into a UString.
UString ToU(QStringView s) { return UString(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

bool ParseInt(QStringView text, int64_t& value) {
  // Characters outside Latin-1 become '?' in this conversion, which from_chars then rejects.
  QByteArray ascii = text.toLatin1();
  const char* b = ascii.constData();
  const char* e = b + ascii.size();
  if (b == e) return false;
  // from_chars takes an optional minus but no plus or spaces. Out-of-range text sets an error
  // code, and r.ptr == e rejects trailing characters, so "12x" and "99999999999999999999" both
  // fail.
  auto r = std::from_chars(b, e, value);
  return r.ec == std::errc() && r.ptr == e;
}

bool ParseDateTime(QStringView text, TDateTime& value) {
  int y, mo, d, h, mi, s, ms;
  char tail;
  QByteArray ascii = text.toLatin1();
  // The text must be exactly 23 bytes and all seven numbers must convert; %c would catch a
  // trailing character, making the count 8 and the text refused.
  if (ascii.size() != 23 || std::sscanf(ascii.constData(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &y, &mo, &d, &h, &mi,
                                        &s, &ms, &tail) != 7)
    return false;
  TDateTime date, time;
  // A date or time the encoders refuse makes the whole text invalid.
  if (!TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, ms, time)) return false;
  // A negative date counts days before the zero day, so its time part is subtracted to keep the
  // fraction meaning time of day: date -1 at 06:00 gives -1.25.
  value = date < 0 ? date - time : date + time;
  return true;
}

TFieldValue ParseValue(const TFieldDef& def, QStringView text, UStringView fileName) {
  switch (def.DataType) {
    // Strings and memos take the text as it is, with no check against the field's size.
    case TFieldType::ftString:
    case TFieldType::ftMemo:
      return ToU(text);
    case TFieldType::ftBoolean:
      if (text == u"true") return true;
      if (text == u"false") return false;
      break;
    case TFieldType::ftDateTime: {
      TDateTime dt;
      if (ParseDateTime(text, dt)) return dt;
      break;
    }
    default: {
      int64_t v;
      if (ParseInt(text, v)) {
        // Int16 and int64 fields are checked at their own widths, and every other integer type,
        // autoinc included, at int32. For example, 40000 fails an int16 field but fits an int32
        // one.
        bool fits = def.DataType == TFieldType::ftSmallint ? v >= INT16_MIN && v <= INT16_MAX
                    : def.DataType == TFieldType::ftLargeint ? true
                                                              : v >= INT32_MIN && v <= INT32_MAX;
        if (fits) return v;
      }
      break;
    }
  }
  // Each case that breaks instead of returning ends here, so any value that does not parse is
  // reported with its field and type.
  Fail(fileName, u"the value \"" + ToU(text) + u"\" of field " + def.Name + u" is not a valid " +
                     FromAscii(FieldTypeName(def.DataType)));
}

// The name as the comparison without regard to case sees it (SameText).
UString FoldedFieldName(UStringView name) {
  // Full case folding can turn one UTF-16 unit into up to three, so three units per input unit
  // plus one leave room for the result; n is its real length.
  UString out(name.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                  reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size()),
                                  U_FOLD_CASE_DEFAULT, &status);
  // On a folding error the name itself is used, so that name then clashes only with an exact
  // duplicate.
  if (U_FAILURE(status)) return UString(name);
  out.resize(static_cast<size_t>(n));
  return out;
}

// What an empty row is held to: a value slot for every field in a block of
// its own (with the allocator's header) and its place in the record list
// (which may hold twice its rows while it grows).
int64_t EmptyRowBytes(size_t fields) {
  // Grows linearly with the field count, so wider datasets admit fewer empty rows under the same
  // budget.
  return static_cast<int64_t>(2 * sizeof(TRecordValues) + 16 + fields * sizeof(TFieldValue));
}

// The row elements from `from` on: the record list's room, so that it does
// not grow by copying. Values cannot hold a "<", so no more than the rows
// (and what comments may hold) are counted.
size_t CountRows(std::string_view xml, size_t from) {
  size_t rows = 0;
  // Each search resumes four characters past the last match; the closing "</rows>" never matches,
  // since its "<" is followed by "/".
  for (size_t at = xml.find("<row", from); at != std::string_view::npos; at = xml.find("<row", at + 4)) ++rows;
  return rows;
}

}  // namespace

// Gives the type text that is written into type attributes and compared against when reading them;
// a value outside the switch yields "?", which no accepted type matches.
const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::ftAutoInc: return "autoinc";
    case TFieldType::ftString: return "string";
    case TFieldType::ftMemo: return "memo";
    case TFieldType::ftSmallint: return "int16";
    case TFieldType::ftInteger: return "int32";
    case TFieldType::ftLargeint: return "int64";
    case TFieldType::ftBoolean: return "bool";
    case TFieldType::ftDateTime: return "datetime";
  }
  return "?";
}

std::string WriteDataPacket(const std::vector<TFieldDef>& defs, const std::vector<TDataRow>& records,
                            int64_t nextAutoInc) {
  // Escaped names are kept by field index, so each row's attributes reuse them without escaping
  // again.
  std::vector<std::string> names;
  names.reserve(defs.size());
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dataset version=\"1\">\n<fields>\n";
  for (const TFieldDef& def : defs) {
    std::string name;
    AppendEscaped(name, def.Name);
    out += "<field name=\"" + name + "\" type=\"" + FieldTypeName(def.DataType) + "\"";
    // Only string fields carry a size attribute, though the reader accepts one on any field.
    if (def.DataType == TFieldType::ftString) {
      out += " size=\"";
      AppendInt(out, def.Size);
      out += "\"";
    }
    out += "/>\n";
    names.push_back(std::move(name));
  }
  out += "</fields>\n<rows autoinc=\"";
  // The counter is written before the rows; the reader raises it further past any larger autoinc
  // value it meets.
  AppendInt(out, nextAutoInc);
  out += "\">\n";
  for (const TDataRow& row : records) {
    out += "<row";
    for (const TDataRow::TGiven& given : row.Given()) {
      // A value whose field index lies outside defs ends that row's output, which keeps the names
      // lookup in range since it has one entry per def.
      if (given.Field >= defs.size()) break;
      out += ' ';
      out += names[given.Field];
      out += "=\"";
      AppendValue(out, given.Value);
      out += '"';
    }
    out += "/>\n";
  }
  out += "</rows>\n</dataset>\n";
  return out;
}

TDataPacket ParseDataPacket(std::string_view xml, UStringView fileName, const TFieldCheck& checkFields) {
  // fromRawData wraps xml without copying, so xml must stay valid while the reader runs, which
  // holds for the length of this call.
  QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), static_cast<qsizetype>(xml.size())));
  TDataPacket packet;
  bool sawFields = false, sawRows = false;
  // Every token passes through here: a DTD or entity reference is refused before its content is
  // used, and any well-formedness error ends the read.
  auto readNext = [&]() {
    QXmlStreamReader::TokenType t = reader.readNext();
    if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
      Fail(fileName, u"a data file may not hold a document type declaration");
    if (reader.hasError()) Fail(fileName, u"not a Dravix data file (" + ToU(reader.errorString()) + u")");
    return t;
  };
  // The root element.
  QXmlStreamReader::TokenType t;
  // Skips the XML declaration, comments and whitespace before the root; a document with no element
  // reaches EndDocument and fails below.
  do {
    t = readNext();
  } while (t != QXmlStreamReader::StartElement && t != QXmlStreamReader::EndDocument);
  if (t != QXmlStreamReader::StartElement || reader.name() != u"dataset" ||
      reader.attributes().value(QLatin1StringView("version")) != u"1")
    Fail(fileName, u"not a Dravix data file");

  while (true) {
    t = readNext();
    // The fields and rows branches consume their own end tags, so the only EndElement met at this
    // level is the root's.
    if (t == QXmlStreamReader::EndElement) break;  // </dataset>
    if (t != QXmlStreamReader::StartElement) continue;
    // The fields element must come first and only once; a second one, or one after rows, falls to
    // the else branch and fails.
    if (reader.name() == u"fields" && !sawFields && !sawRows) {
      sawFields = true;
      std::unordered_set<UString> folded;  // the names so far, each once
      while ((t = readNext()) != QXmlStreamReader::EndElement) {
        if (t != QXmlStreamReader::StartElement) continue;
        if (reader.name() != u"field") Fail(fileName, u"unexpected element " + ToU(reader.name()));
        QXmlStreamAttributes a = reader.attributes();
        TFieldDef def;
        def.Name = ToU(a.value(QLatin1StringView("name")));
        if (def.Name.empty()) Fail(fileName, u"a field has no name");
        // Names are compared case-folded, so "ID" and "id" count as the same field and the second
        // one is refused.
        if (!folded.insert(FoldedFieldName(def.Name)).second)
          Fail(fileName, u"the field " + def.Name + u" is defined twice");
        bool known = false;
        // Every type is compared with no early exit; at most one can match because the type names
        // differ.
        for (TFieldType type : kTypes) {
          if (a.value(QLatin1StringView("type")) == QLatin1StringView(FieldTypeName(type))) {
            def.DataType = type;
            known = true;
          }
        }
        if (!known) Fail(fileName, u"the field " + def.Name + u" has an unknown type");
        if (a.hasAttribute(QLatin1StringView("size"))) {
          int64_t size;
          // A size must be a whole number from 0 to INT32_MAX; without a size attribute the
          // TFieldDef default stays.
          if (!ParseInt(a.value(QLatin1StringView("size")), size) || size < 0 || size > INT32_MAX)
            Fail(fileName, u"the field " + def.Name + u" has a bad size");
          def.Size = static_cast<int32_t>(size);
        }
        packet.FieldDefs.push_back(std::move(def));
        // A field element must be empty: any token before its end tag, whitespace included, fails.
        if (readNext() != QXmlStreamReader::EndElement) Fail(fileName, u"a field element holds content");
      }
      if (checkFields) {
        // Errors the check raises as EDataFileError pass through unchanged; any other Exception is
        // rewrapped so its message gains the file name.
        try {
          checkFields(packet.FieldDefs);
        } catch (const EDataFileError&) {
          throw;
        } catch (const Exception& e) {
          Fail(fileName, e.Message());
        }
      }
    } else if (reader.name() == u"rows" && sawFields && !sawRows) {
      sawRows = true;
      QStringView autoinc = reader.attributes().value(QLatin1StringView("autoinc"));
      // An empty or absent autoinc leaves the default of 1; a given one must be a whole number of
      // at least 1.
      if (!autoinc.isEmpty() && (!ParseInt(autoinc, packet.NextAutoInc) || packet.NextAutoInc < 1))
        Fail(fileName, u"bad autoinc value");
      const auto& defs = packet.FieldDefs;
      std::unordered_map<std::u16string_view, size_t> fieldAt;
      // The map keys view the names held in packet.FieldDefs, which is not changed after this
      // point, so the views stay valid. This lookup is exact, not case-folded.
      for (size_t f = 0; f < defs.size(); ++f) fieldAt.emplace(defs[f].Name, f);
      // A row holds the values it gives and no slot for the others, so what
      // the rows take grows with what the file holds. An empty row gives
      // nothing: a file of little else is refused once its empty rows, each
      // held to a row of nulls in every field, outweigh a few times its size.
      const int64_t budget = std::max(kMinRowBytes, kMaxRowBytesPerByte * static_cast<int64_t>(xml.size()));
      const int64_t emptyRowBytes = EmptyRowBytes(defs.size());
      int64_t emptyRows = 0;
      // Counting starts after the rows start tag, so the field list adds nothing; a comment
      // holding "<row" only enlarges the reservation.
      packet.Records.reserve(CountRows(xml, static_cast<size_t>(reader.characterOffset())));
      while ((t = readNext()) != QXmlStreamReader::EndElement) {
        if (t != QXmlStreamReader::StartElement) continue;
        if (reader.name() != u"row") Fail(fileName, u"unexpected element " + ToU(reader.name()));
        const QXmlStreamAttributes attributes = reader.attributes();
        // Only rows without attributes count toward the budget, since rows with values pay for
        // themselves in file size.
        if (attributes.isEmpty() && ++emptyRows * emptyRowBytes > budget)
          Fail(fileName, u"its rows would take more memory than a data file of its size may (" +
                             IntToStr(emptyRows) + u" empty rows of " + IntToStr(static_cast<int64_t>(defs.size())) +
                             u" fields read)");
        TDataRow row;
        row.Reserve(static_cast<size_t>(attributes.size()));
        size_t next = 0;  // values come in the order of their fields, as they are written
        for (const QXmlStreamAttribute& attr : attributes) {
          const QStringView qname = attr.name();
          const std::u16string_view name(reinterpret_cast<const char16_t*>(qname.utf16()),
                                         static_cast<size_t>(qname.size()));
          // Fast path for values in field order: ID then Name match defs 0 and 1 directly, and
          // only a skipped or reordered name needs the map.
          size_t f = next;
          if (f >= defs.size() || defs[f].Name != name) {
            auto found = fieldAt.find(name);
            if (found == fieldAt.end()) Fail(fileName, u"a row names the unknown field " + ToU(qname));
            f = found->second;
          }
          next = f + 1;
          TFieldValue value = ParseValue(defs[f], attr.value(), fileName);
          // ParseValue returns int64_t for autoinc fields, so the get cannot throw. A row with
          // ID="7" under autoinc="3" raises the counter to 8.
          if (defs[f].DataType == TFieldType::ftAutoInc && std::get<int64_t>(value) >= packet.NextAutoInc)
            packet.NextAutoInc = std::get<int64_t>(value) + 1;
          row.Set(f, std::move(value));
        }
        packet.Records.push_back(std::move(row));
        // A row element, like a field element, must have nothing between its tags.
        if (readNext() != QXmlStreamReader::EndElement) Fail(fileName, u"a row element holds content");
      }
    } else {
      Fail(fileName, u"unexpected element " + ToU(reader.name()));
    }
  }
  // A rows element may be absent, but a packet without a fields element is refused.
  if (!sawFields) Fail(fileName, u"the field list is missing");
  // Only non-element tokens such as comments and whitespace may follow the root; another element
  // fails.
  while (readNext() != QXmlStreamReader::EndDocument) {
    if (reader.tokenType() == QXmlStreamReader::StartElement) Fail(fileName, u"content after the dataset");
  }
  return packet;
}

TDataPacket ReadDataPacket(const std::filesystem::path& path) {
  UString name = FromUtf8(path.string());
  TBytes bytes;
  try {
    // A read failure is rewrapped so its message starts with the path, like the parse errors.
    bytes = ReadFileBytes(path);
  } catch (const Exception& e) {
    Fail(name, e.Message());
  }
  // bytes outlives the parse, and the packet keeps its own copies of the text it needs.
  return ParseDataPacket(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name);
}

}  // namespace plat
