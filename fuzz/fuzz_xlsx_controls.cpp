// Form controls, embedded objects and header pictures of .xlsx sheets: the
// input is the XML of a sheet's "controls" or "oleObjects" element or, after
// a first line "ctrlprop", of a control properties part or, after a first
// line "headervml", of a header and footer VML part. It is placed in a small
// package beside a VML drawing with a check box, a list box and an embedded
// object's picture (and a fixed controls element, control properties part
// and header VML part) and opened through the workbook object: the header
// pictures read, the entries, their
// properties and anchors joined to the VML objects in the sheet's drawing.
// Every object is asked for, then the workbook is saved as .xlsx and as .xls.
// A damaged part must end in an engine error.

#include <memory>
#include <string>

#include "FuzzInput.h"
#include "FuzzPackage.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/Zip.h"
#include "engine/core/ClientAnchor.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawing/ShapeProperties.h"

namespace {

using fuzz::Entry;
using fuzz::Rel;

constexpr char kControls[] =
    "<controls><control shapeId=\"1026\" r:id=\"rId3\" name=\"Check Box 2\"><controlPr locked=\"0\">"
    "<anchor moveWithCells=\"1\"><from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></from><to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>2</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></to></anchor></controlPr></control></controls>";

constexpr char kCtrlProp[] =
    "<formControlPr xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" objectType=\"CheckBox\" "
    "checked=\"Mixed\" fmlaLink=\"$A$1\"/>";

constexpr char kControlsVml[] =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
    "<v:shape id=\"_x0000_s1025\"><v:imagedata o:relid=\"rId1\" croptop=\".1\"/><x:ClientData ObjectType=\"Pict\">"
    "<x:Anchor>1, 0, 1, 0, 2, 0, 2, 0</x:Anchor></x:ClientData></v:shape>"
    "<v:shape id=\"Check Box 2\" o:spid=\"_x0000_s1026\"><v:textbox><div>Check</div></v:textbox>"
    "<x:ClientData ObjectType=\"Checkbox\"><x:Anchor>1, 0, 1, 0, 3, 0, 2, 0</x:Anchor><x:Checked>1</x:Checked>"
    "</x:ClientData></v:shape>"
    "<v:shape o:spid=\"_x0000_s1027\"><x:ClientData ObjectType=\"List\"><x:Anchor>4, 0, 1, 0, 6, 0, 5, 0</x:Anchor>"
    "<x:FmlaRange>$A$1:$A$3</x:FmlaRange><x:SelType>Multi</x:SelType><x:MultiSel>1,3</x:MultiSel></x:ClientData>"
    "</v:shape></xml>";


constexpr char kHeaderVml[] =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
    "<v:shapetype id=\"_x0000_t75\" o:spt=\"75\"><o:lock aspectratio=\"t\"/></v:shapetype>"
    "<v:shape id=\"CHEVEN\" type=\"#_x0000_t75\" style=\"width:96px;height:48px\"><v:imagedata o:relid=\"rId1\" "
    "croptop=\"6554f\"/></v:shape></xml>";

plat::TBytes Package(std::string_view controls, std::string_view ctrlProp, std::string_view headerVml) {
  plat::TMemoryStream stream;
  dzv::TZippyWriter zip;
  zip.Open(stream);
  const std::string rels = fuzz::kRelsStart;
  fuzz::OneSheetWorkbook(
      zip,
      "<Default Extension=\"vml\" ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.oleObject\"/>"
      "<Override PartName=\"/xl/ctrlProps/ctrlProp1.xml\" "
      "ContentType=\"application/vnd.ms-excel.controlproperties+xml\"/>",
      "<legacyDrawing r:id=\"rId1\"/><legacyDrawingHF r:id=\"rId5\"/><oleObjects xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "spreadsheetDrawing\"><oleObject progId=\"Package\" shapeId=\"1025\" r:id=\"rId2\"><objectPr r:id=\"rId4\"/>"
      "</oleObject></oleObjects><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/"
      "markup-compatibility/2006\" xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
      "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"><mc:Choice "
      "Requires=\"x14\">" +
          std::string(controls) + "</mc:Choice></mc:AlternateContent>");
  Entry(zip, u"xl/worksheets/_rels/sheet1.xml.rels",
        rels + Rel("rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml") +
            Rel("rId2", "oleObject", "../embeddings/oleObject1.bin") +
            Rel("rId3", "ctrlProp", "../ctrlProps/ctrlProp1.xml") + Rel("rId4", "image", "../media/image1.png") +
            Rel("rId5", "vmlDrawing", "../drawings/vmlDrawing2.vml") + "</Relationships>");
  Entry(zip, u"xl/drawings/vmlDrawing1.vml", kControlsVml);
  Entry(zip, u"xl/drawings/_rels/vmlDrawing1.vml.rels",
        rels + Rel("rId1", "image", "../media/image1.png") + "</Relationships>");
  Entry(zip, u"xl/drawings/vmlDrawing2.vml", headerVml);
  Entry(zip, u"xl/drawings/_rels/vmlDrawing2.vml.rels",
        rels + Rel("rId1", "image", "../media/image1.png") + "</Relationships>");
  Entry(zip, u"xl/media/image1.png",
        std::string_view(reinterpret_cast<const char*>(fuzz::kPng), sizeof(fuzz::kPng)));
  Entry(zip, u"xl/embeddings/oleObject1.bin", "embedded");
  Entry(zip, u"xl/ctrlProps/ctrlProp1.xml", ctrlProp);
  zip.Close();
  return stream.Bytes();
}

}  // namespace

// fuzz-seeds: fuzz/seeds/xlsx_controls

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::Chars(data, size);
  constexpr std::string_view kCtrlPropMark = "ctrlprop\n";
  constexpr std::string_view kHeaderMark = "headervml\n";
  plat::TBytes package;
  if (input.starts_with(kCtrlPropMark))
    package = Package(kControls, input.substr(kCtrlPropMark.size()), kHeaderVml);
  else if (input.starts_with(kHeaderMark))
    package = Package(kControls, kCtrlProp, input.substr(kHeaderMark.size()));
  else
    package = Package(input, kCtrlProp, kHeaderVml);
  plat::TMemoryStream stream(package);
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream, dzv::TFileFormats::Xlsx);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    for (int32_t i = 1; i <= book.GetObjectCount(); ++i) {
      std::shared_ptr<dzv::TShapeProperties> properties;
      book.GetObjectProperties(i, u"", properties, false);
      dzv::TClientAnchor anchor;
      book.GetObjectAnchor(i, u"", anchor);
    }
    for (int32_t section = 0; section < 6; ++section)
      for (int32_t page = 0; page < 3; ++page) {
        std::shared_ptr<dzv::THeaderOrFooterImageProperties> properties;
        book.GetHeaderFooterImageProperties(section, page, properties);
      }
    plat::TMemoryStream xlsx;
    book.SaveToStream(xlsx, dzv::TFileFormats::Xlsx, u'\t', nullptr);
    plat::TMemoryStream xls;
    book.SaveToStream(xls, dzv::TFileFormats::Xls, u'\t', nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
