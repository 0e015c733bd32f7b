// Custom XML item bytes: the encoding found from the mark, the pattern of the
// first character and the declaration; the item's text; the same bytes as an
// item properties entry (its GUID and schemas asked for) and as a kept part
// body moved to either conformance class.

#include "FuzzInput.h"
#include "engine/xlsx/XlsxCustomData.h"
#include "engine/xlsx/XlsxRootParts.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const plat::TBytes bytes = fuzz::Bytes(data, size);
  dzv::DetectXmlEncodingFromBytes(bytes, 1252);
  dzv::TCustomDataStorage item(bytes, u"/customXml/item1.xml");
  const plat::UString text = item.GetText();
  plat::UString declared = text;
  dzv::DetectXmlEncodingFromDeclaration(declared, dzv::kCodePageUtf8);
  dzv::XlsxKeptXmlInClass(bytes, true);
  dzv::XlsxKeptXmlInClass(bytes, false);
  auto prop = std::make_unique<dzv::TCustomDataStorageProp>();
  prop->Xml = text;
  item.Props.push_back(std::move(prop));
  try {
    item.GetInfo();
  } catch (const plat::Exception&) {
  }
  try {
    dzv::TCustomDataStorage::CreateFromText(dzv::TGUID{}, size % 2 == 0, {text}, text);
  } catch (const plat::Exception&) {
  }
  return 0;
}
