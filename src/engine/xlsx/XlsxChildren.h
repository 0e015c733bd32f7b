#pragma once
// The loop of every xlsx element reader over the children of an element.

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

}  // namespace dzv
