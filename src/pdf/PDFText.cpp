/*
 * Turns document text into PDF literal or hexadecimal strings, PDF name bytes and XML-escaped
 * values. It also assembles the XMP packet from escaped values in a fixed element order.
 */
#include "pdf/PDFText.h"

#include <algorithm>
#include <cstdio>

namespace pdf {

std::string PDFTextString(plat::UStringView text) {
  // A single code unit of 128 or more switches the whole string to the hexadecimal form.
  bool ascii = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 128; });
  if (!ascii) {
    std::string s = "<FEFF";
    char buf[8];
    for (char16_t c : text) {
      // Each UTF-16 code unit becomes four hex digits, so u"é" gives "<FEFF00E9>" and a surrogate
      // pair gives two groups.
      std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
      s += buf;
    }
    return s + ">";
  }
  std::string s = "(";
  for (char16_t c : text) {
    switch (c) {
      // Backslash and both parentheses are escaped so an unbalanced parenthesis cannot end the
      // string early.
      case u'\\':
        s += "\\\\";
        break;
      case u'(':
        s += "\\(";
        break;
      case u')':
        s += "\\)";
        break;
      // CR, LF, tab, backspace and form feed use their short escapes rather than octal.
      case u'\r':
        s += "\\r";
        break;
      case u'\n':
        s += "\\n";
        break;
      case u'\t':
        s += "\\t";
        break;
      case u'\b':
        s += "\\b";
        break;
      case u'\f':
        s += "\\f";
        break;
      default:
        // The remaining control characters become three-digit octal escapes, e.g. U+0001 gives
        // \001.
        if (c < 32) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", static_cast<unsigned>(c));
          s += buf;
        } else {
          // Narrowing keeps the value because this branch only sees code units below 128.
          s.push_back(static_cast<char>(c));
        }
    }
  }
  return s + ")";
}

std::string PDFNameText(std::string_view utf8) {
  static const std::string_view kDelimiters = "()<>[]{}/%#";
  std::string s;
  s.reserve(utf8.size());
  char buf[4];
  for (char c : utf8) {
    auto b = static_cast<unsigned char>(c);
    // A space becomes #20 and # itself becomes #23, so a literal # is never read as the start of
    // an escape.
    if (b < 0x21 || b > 0x7E || kDelimiters.find(c) != std::string_view::npos) {
      std::snprintf(buf, sizeof buf, "#%02X", b);
      s += buf;
    } else {
      s += c;
    }
  }
  return s;
}

std::string XmlEscape(std::string_view utf8) {
  std::string s;
  s.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      case '\'':
        s += "&apos;";
        break;
      default:
        // Control characters other than tab, CR and LF are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n') continue;
        s.push_back(c);
    }
  }
  return s;
}

std::string BuildXmpPacket(const std::array<std::string, 9>& v) {
  std::array<std::string, 9> e;
  // Every value is escaped once up front, including the tool kit, which lands inside a quoted
  // attribute.
  for (size_t i = 0; i < v.size(); ++i) e[i] = XmlEscape(v[i]);
  std::string s;
  s += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
  s += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"" + e[0] + "\">";
  s += "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  s += "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">";
  s += "<xmp:CreateDate>" + e[1] + "</xmp:CreateDate>";
  s += "<xmp:ModifyDate>" + e[2] + "</xmp:ModifyDate>";
  s += "<xmp:CreatorTool>" + e[3] + "</xmp:CreatorTool>";
  s += "</rdf:Description>";
  s += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
  s += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + e[4] + "</rdf:li></rdf:Alt></dc:title>";
  s += "<dc:creator><rdf:Seq><rdf:li xml:lang=\"x-default\">" + e[5] + "</rdf:li></rdf:Seq></dc:creator>";
  s += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + e[6] + "</rdf:li></rdf:Alt></dc:description>";
  s += "</rdf:Description>";
  s += "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">";
  s += "<pdf:Keywords>" + e[7] + "</pdf:Keywords>";
  s += "<pdf:Producer>" + e[8] + "</pdf:Producer>";
  s += "</rdf:Description>";
  s += "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">";
  // The conformance claim is fixed text, written whatever values are passed.
  s += "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>";
  s += "</rdf:Description>";
  s += "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  return s;
}

}  // namespace pdf
