#pragma once
// The walk of every element reader over the children of an element, and the
// decoder of the _xHHHH_ escapes XML names and values carry.

#include "engine/containers/OpenXmlReader.h"
#include "platform/rtl/UString.h"

namespace dzv {

// Calls readChild for each child of the element the reader stands on, with
// the reader on the child's start tag; readChild moves past the child. Ends
// past the element.
template <typename F>
void ReadChildren(TOpenXmlReader& reader, F&& readChild) {
  if (reader.IsEmptyTag()) {
    reader.NextTag();
    return;
  }
  const plat::UString tag(reader.GetRawTagName());
  reader.NextTag();
  while (!reader.AtEndTag(tag)) readChild();
}

// The same, where a first child <textTag>text</textTag> of plain text is
// appended to text straight from the XML reader's run; such a child is read
// by readChild otherwise.
template <typename F>
void ReadChildrenAfterText(TOpenXmlReader& reader, char16_t textTag, plat::UString& text, F&& readChild) {
  if (reader.IsEmptyTag()) {
    reader.NextTag();
    return;
  }
  const plat::UString tag(reader.GetRawTagName());
  if (!reader.TryAppendChildText(textTag, text)) reader.NextTag();
  while (!reader.AtEndTag(tag)) readChild();
}

// _xHHHH_ escapes of XML names and values decoded (_x0000_s1025 becomes
// U+0000, "s1025").
plat::UString DecodeXmlNameEscapes(plat::UStringView text);

}  // namespace dzv
