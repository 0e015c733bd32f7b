// Comments of .xlsx sheets: the input is the XML of a sheet's VML drawing
// part or, after a first line "comments", of its comments part; it is placed
// in a small package beside a fixed comments part (or VML part) and opened
// through the workbook object: the comment boxes of the VML drawing and the
// comments joined into the sheet's notes, the other VML shapes kept. Every
// comment's text and box is asked for, then the workbook is saved as .xlsx
// and as .xls. A damaged part must end in an engine error.

#include <memory>
#include <string>

#include "FuzzInput.h"
#include "FuzzPackage.h"
#include "engine/api/DzvSpreadsheet.h"
#include "engine/containers/Zip.h"
#include "engine/core/RichString.h"
#include "engine/drawing/ObjectProperties.h"

namespace {

using fuzz::Entry;
using fuzz::kRelNs;
using fuzz::Rel;

constexpr char kComments[] =
    "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors><author>Ann</author>"
    "</authors><commentList><comment ref=\"B2\" authorId=\"0\"><text><t>first</t></text></comment>"
    "<comment ref=\"C4\" authorId=\"1\"><text><r><rPr><b/><sz val=\"9\"/></rPr><t>second</t></r></text></comment>"
    "</commentList></comments>";

constexpr char kVml[] =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shapetype id=\"_x0000_t202\" o:spt=\"202\"/>"
    "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t202\" fillcolor=\"infoBackground [80]\">"
    "<x:ClientData ObjectType=\"Note\"><x:Anchor>2, 15, 0, 10, 4, 15, 4, 4</x:Anchor><x:Row>1</x:Row>"
    "<x:Column>1</x:Column></x:ClientData></v:shape></xml>";

plat::TBytes Package(std::string_view vml, std::string_view comments) {
  plat::TMemoryStream stream;
  dzv::TZippyWriter zip;
  zip.Open(stream);
  const std::string rels = fuzz::kRelsStart;
  fuzz::OneSheetWorkbook(zip,
                         "<Default Extension=\"vml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>"
                         "<Override PartName=\"/xl/comments1.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml\"/>",
                         "<legacyDrawing r:id=\"rId1\"/>");
  Entry(zip, u"xl/worksheets/_rels/sheet1.xml.rels",
        rels + Rel("rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml") + Rel("rId2", "comments", "../comments1.xml") +
            "</Relationships>");
  Entry(zip, u"xl/drawings/vmlDrawing1.vml", vml);
  Entry(zip, u"xl/comments1.xml", comments);
  zip.Close();
  return stream.Bytes();
}

}  // namespace

// fuzz-seeds: fuzz/seeds/xlsx_comments

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::Chars(data, size);
  constexpr std::string_view kCommentsMark = "comments\n";
  const bool commentsPart = input.starts_with(kCommentsMark);
  const std::string_view part = commentsPart ? input.substr(kCommentsMark.size()) : input;
  plat::TMemoryStream stream(commentsPart ? Package(kVml, part) : Package(part, kComments));
  dzv::TDzvSpreadsheet book;
  try {
    book.Open(stream, dzv::TFileFormats::Xlsx);
  } catch (const plat::Exception&) {
    return 0;
  }
  try {
    for (int32_t row = 1; row <= book.GetCommentRowCount() && row <= 1024; ++row)
      for (int32_t col = 1; col <= 8; ++col) {
        dzv::TRichString text;
        book.GetComment(row, col, text);
        std::shared_ptr<dzv::TCommentProperties> box;
        book.GetCommentProperties(row, col, box);
      }
    plat::TMemoryStream xlsx;
    book.SaveToStream(xlsx, dzv::TFileFormats::Xlsx, u'\t', nullptr);
    plat::TMemoryStream xls;
    book.SaveToStream(xls, dzv::TFileFormats::Xls, u'\t', nullptr);
  } catch (const plat::Exception&) {
  }
  return 0;
}
