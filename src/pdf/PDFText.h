#pragma once
// Text values of document-level PDF objects: text strings of the
// information dictionary and the XMP metadata packet.

#include <array>
#include <string>

#include "platform/rtl/UString.h"

namespace pdf {

// A PDF text string: a literal string with \ ( ) and control characters
// escaped when the text is ASCII, else UTF-16BE with a byte order mark as a
// hexadecimal string.
std::string PDFTextString(plat::UStringView text);

// The bytes of a PDF name (without its leading slash): the UTF-8 text with
// every byte outside ! .. ~ and every delimiter or # written as #xx.
std::string PDFNameText(std::string_view utf8);

// Escapes & < > " ' for XML character data and attributes.
std::string XmlEscape(std::string_view utf8);

// The XMP packet (UTF-8) of a PDF/A-1b file. Values, UTF-8, unescaped:
// tool kit, create date, modify date, creator tool, title, author, subject,
// keywords, producer.
std::string BuildXmpPacket(const std::array<std::string, 9>& values);

}  // namespace pdf
