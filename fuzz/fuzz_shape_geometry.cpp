// DrawingML geometry: the children of the first element read as a shape's
// geometry (guides, handles, sites, text rectangle, paths), the geometry
// instantiated and every guide evaluated on a rectangle.

#include "FuzzInput.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/drawingrecords/XlsxShapeReader.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(fuzz::Bytes(data, size));
  try {
    auto reader = dzv::TOpenXmlReader::CreateStreamReader(stream, false);
    reader->SetMainNamespace(reader->Namespaces()[dzv::TOfficeNamespace::DrawingMain]);
    if (!reader->NextTag() || reader->Eof()) return 0;
    dzv::TShapeGeomRef geometry;
    dzv::TXlsxShapeReader(*reader).ReadGeometry(u"fuzz", geometry);
    dzv::TShapeGeomRef instance = geometry->Instantiate();
    const auto rect = dzv::TDrawingRelativeRect::Create(0, 0, 200, 100);
    const dzv::TShapePass pass = dzv::NewShapePass();
    for (const dzv::TShapeGuideRef& guide : instance->GetGdList()) guide->GetValue(0, rect, pass);
    (void)geometry->Equals(instance.get());
  } catch (const plat::Exception&) {
  }
  return 0;
}
