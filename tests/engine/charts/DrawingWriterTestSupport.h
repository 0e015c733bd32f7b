#pragma once
// A drawing writer over a memory stream for the element writers' tests.

#include <string>

#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "platform/rtl/Stream.h"

namespace dzv::charts_testing {

// A drawing writer over an XML stream whose root declares the prefix "a".
struct DrawingFragment {
  explicit DrawingFragment(bool strict = false)
      : Writer(nullptr, strict, true), Drawing(Writer, nullptr), Prefix(Writer, u"a") {
    Writer.SetXmlStream(Stream, false);
    Writer.WriteStartElementPrefixed(u"root", u"a", Writer.Namespaces()[TOfficeNamespace::DrawingMain], false);
  }
  // The whole document, root included.
  std::string Document() {
    Writer.WriteEndElement();
    Writer.Flush();
    return std::string(Stream.Bytes().begin(), Stream.Bytes().end());
  }
  // What was written inside the root.
  std::string Inner() {
    const std::string text = Document();
    const size_t open = text.find('>');
    const size_t close = text.rfind("</a:root>");
    // An empty root closes itself.
    if (close == std::string::npos && text.size() >= 2 && text.compare(text.size() - 2, 2, "/>") == 0) return {};
    if (open == std::string::npos || close == std::string::npos) return text;
    return text.substr(open + 1, close - open - 1);
  }
  plat::TMemoryStream Stream;
  TOpenXmlWriter Writer;
  TXlsxDrawingWriter Drawing;
  TXlsxPrefixScope Prefix;
};

}  // namespace dzv::charts_testing
