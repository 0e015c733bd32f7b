// Drawing parts of .xlsx sheets: the input is the XML of a sheet's drawing
// part, placed in a small package beside a picture and a hyperlink target,
// and opened through the workbook object: anchors, pictures, their
// non-visual properties, shape properties, fills, lines, effects and
// colours read into the sheet's drawing; then every picture and anchor asked
// for and the workbook saved as .xls. A damaged part must end in an engine
// error.

#include <memory>
#include <string>

#include "FuzzInput.h"
#include "FuzzPackage.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/Zip.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImagePropertiesIntf.h"

namespace {

using fuzz::kPng;

using fuzz::Entry;
using fuzz::kRelNs;
using fuzz::Rel;

plat::TBytes Package(std::string_view drawing) {
  plat::TMemoryStream stream;
  dzv::TZippyWriter zip;
  zip.Open(stream);
  const std::string rels = fuzz::kRelsStart;
  fuzz::OneSheetWorkbook(zip,
                         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                         "<Override PartName=\"/xl/drawings/drawing1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>",
                         "<drawing r:id=\"rId1\"/>");
  Entry(zip, u"xl/worksheets/_rels/sheet1.xml.rels",
        rels + Rel("rId1", "drawing", "../drawings/drawing1.xml") + "</Relationships>");
  Entry(zip, u"xl/drawings/drawing1.xml", drawing);
  Entry(zip, u"xl/drawings/_rels/drawing1.xml.rels",
        rels + Rel("rId1", "image", "../media/image1.png") +
            Rel("rId2", "hyperlink", "https://example.com/", "External") +
            Rel("rId3", "image", "file:///etc/hostname", "External") + "</Relationships>");
  zip.AddEntry(u"xl/media/image1.png").WriteBuffer(kPng, sizeof kPng);
  zip.Close();
  return stream.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TMemoryStream stream(Package(fuzz::Chars(data, size)));
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream, dzv::TFileFormats::Xlsx);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    for (int32_t i = 1; i <= book.GetImageCount(); ++i) {
      plat::TMemoryStream picture;
      dzv::TXlsImgType type = dzv::TXlsImgType::Unknown;
      book.GetImage(i, picture, type);
      std::shared_ptr<dzv::IImageProperties> properties;
      book.GetImageProperties(i, properties);
      if (properties) (void)properties->GetAnchor();
    }
    plat::TMemoryStream saved;
    book.SaveToStream(saved, dzv::TFileFormats::Xls, u'\t', nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
