// The XML reader over any bytes: every tag, attribute and element text.

#include "FuzzInput.h"
#include "engine/containers/XmlReader.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    dzv::TXmlReader xml(stream);
    while (xml.NextTag()) {
      if (xml.IsEndTag()) continue;
      for (const auto& attribute : xml.GetAttributes()) xml.GetAttribute(attribute.LocalName());
      if (xml.LocalName().size() % 2) xml.ReadElementText();
    }
  } catch (const plat::Exception&) {
  }
  return 0;
}
