// Drawing parts of .xlsx packages written from the workbook model:
// pictures added through the workbook object and the pictures of an .xls
// file, checked with openpyxl (anchors, images, the drawing parts' own
// reader), xmllint against a subset of the DrawingML schema, Python's
// zipfile (media parts, relationships) and LibreOffice (the package
// converted again); the numbering of media parts, and which sheets get a
// drawing part.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/RowColSize.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/XlsxDrawingWriter.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/OpenXmlNamespaces.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/containers/PictureParts.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsImgType.h"
#include "engine/drawing/ImageProperties.h"
#include "engine/drawingrecords/DrawingObjects.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/SheetDrawing.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_drawing_parts_test {

using biff8test::DataPath;
using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;

const std::string kSchema = DataPath("charts", "drawing_schema").string() + "/sdr.xsd";

void SaveAs(TDzvSpreadsheet& book, const std::filesystem::path& file, TFileFormats format) {
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(file.string()), format, u'\t', nullptr);
}

// The properties of a picture in A<row>:B<row + 1>.
std::shared_ptr<TImageProperties> InColumnA(int32_t row, const char16_t* name) {
  return TImageProperties::CreateIntf(TClientAnchor::CreateChecked(0, row, 0, 1, 0, row + 1, 0, 2, 0), name, u"");
}

std::string Emu(int64_t pixels) { return std::to_string(pixels * 9525); }

// "col colOff row rowOff" of a corner in EMU, from the sheet's sizes.
std::string Corner(TSheet& sheet, int32_t col, int32_t dx, int32_t row, int32_t dy) {
  const auto sizes = RowColSize::Create(100, sheet, 1, 1);
  const TClientAnchor a = TClientAnchor::CreateChecked(0, row, dy, col, dx, row, dy, col, dx);
  return std::to_string(col - 1) + " " + Emu(a.GetDx1Points(*sizes)) + " " + std::to_string(row - 1) + " " +
         Emu(a.GetDy1Points(*sizes));
}

// openpyxl's view of the pictures, one line per picture:
// "sheet kind editAs | from | to".
constexpr char kListPictures[] = R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb:
    for im in ws._images:
        a = im.anchor
        m = lambda p: '%d %d %d %d' % (p.col, p.colOff, p.row, p.rowOff)
        to = m(a.to) if getattr(a, 'to', None) is not None else '-'
        print(ws.title, type(a).__name__, a.editAs, '|', m(a._from), '|', to)
)";

// Every drawing part: the schema subset, openpyxl's reader of drawing
// parts; the media parts with their md5, and per drawing part the targets
// of its image relationships.
constexpr char kCheckParts[] = R"(import sys, zipfile, hashlib, subprocess, tempfile, os
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.xml.functions import fromstring
schema = sys.argv[2]
z = zipfile.ZipFile(sys.argv[1])
names = sorted(z.namelist())
tmp = tempfile.mkdtemp()
for n in names:
    if n.startswith('xl/drawings/drawing') and n.endswith('.xml'):
        data = z.read(n)
        path = os.path.join(tmp, n.replace('/', '_'))
        open(path, 'wb').write(data)
        r = subprocess.run(['xmllint', '--noout', '--schema', schema, path], capture_output=True, text=True)
        if r.returncode != 0:
            print('SCHEMA', n, r.stderr)
        SpreadsheetDrawing.from_tree(fromstring(data))
        print('drawing', n)
for n in names:
    if n.startswith('xl/media/'):
        print('media', n, hashlib.md5(z.read(n)).hexdigest())
for n in names:
    if n.startswith('xl/drawings/_rels/'):
        rels = fromstring(z.read(n))
        targets = sorted(r.get('Target') for r in rels if r.get('Type').endswith('/image'))
        print('rels', n, ' '.join(targets))
ct = z.read('[Content_Types].xml').decode()
print('jpeg default' if 'Extension="jpeg"' in ct else 'no jpeg default')
)";

// The package lint of the xlsx writer's tests (every r:id resolves, every
// part has a content type, no duplicate names or ids): empty when sound.
std::string Lint(const std::filesystem::path& file) {
  const auto r = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "lint_xlsx.py")) + " " + Quote(file));
  return r.ExitCode == 0 ? r.Output : "exit " + std::to_string(r.ExitCode) + ": " + r.Output;
}

std::string Md5(const std::filesystem::path& file) {
  const auto r = RunCommand("md5sum " + Quote(file));
  return r.Output.substr(0, 32);
}

// A PNG anchored B2:D6 and a JPEG that neither moves nor resizes on
// Sheet1, the same PNG moving with its cells but not resized on Sheet2.
TEST(XlsxDrawingParts, PicturesAddedThroughTheWorkbookObject) {
  TempDir dir;
  const auto saved = dir / "pictures.xlsx";
  const auto pngFile = DataPath("drawingrecords", "picture.png");
  const plat::TBytes png = plat::ReadFileBytes(pngFile);
  const plat::TBytes jpeg = plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg"));
  std::vector<std::string> expected;
  {
    TDzvSpreadsheet book;
    book.NewFile(2);
    book.SetActiveSheet(1);
    book.AddImage(png, TXlsImgType::Png,
                  *TImageProperties::CreateIntf(TClientAnchor::CreateChecked(0, 2, 128, 2, 512, 6, 64, 4, 256), u"Logo",
                                                u""));
    book.AddImage(jpeg, TXlsImgType::Jpeg,
                  *TImageProperties::CreateIntf(TClientAnchor::CreateChecked(3, 2, 50, 6, 100, 8, 50, 8, 100), u"Photo",
                                                u"A photo"));
    book.SetActiveSheet(2);
    book.AddImage(png, TXlsImgType::Png,
                  *TImageProperties::CreateIntf(TClientAnchor::CreateChecked(2, 3, 0, 2, 0, 5, 200, 3, 1000),
                                                u"Logo again", u""));
    TSheet& first = book.Model().Sheet(0);
    TSheet& second = book.Model().Sheet(1);
    expected = {
        "Sheet1 TwoCellAnchor None | " + Corner(first, 2, 512, 2, 128) + " | " + Corner(first, 4, 256, 6, 64),
        "Sheet1 TwoCellAnchor absolute | " + Corner(first, 6, 100, 2, 50) + " | " + Corner(first, 8, 100, 8, 50),
        "Sheet2 TwoCellAnchor oneCell | " + Corner(second, 2, 0, 3, 0) + " | " + Corner(second, 3, 1000, 5, 200),
    };
    SaveAs(book, saved, TFileFormats::Xlsx);
  }
  const auto listed = RunPython(dir, kListPictures, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  std::string want;
  for (const auto& line : expected) want += line + "\n";
  EXPECT_EQ(want, listed.Output);

  EXPECT_EQ("", Lint(saved));
  const auto parts = RunPython(dir, kCheckParts, Quote(saved) + " " + Quote(kSchema));
  ASSERT_EQ(0, parts.ExitCode) << parts.Output;
  EXPECT_EQ(std::string::npos, parts.Output.find("SCHEMA")) << parts.Output;
  const std::string pngMd5 = Md5(pngFile);
  // One PNG part, shown by both drawing parts; the JPEG by the first.
  EXPECT_EQ(
      "drawing xl/drawings/drawing1.xml\n"
      "drawing xl/drawings/drawing2.xml\n"
      "media xl/media/image1.png " + pngMd5 + "\n"
      "media xl/media/image2.jpeg " + Md5(DataPath("drawingrecords", "photo.jpg")) + "\n"
      "rels xl/drawings/_rels/drawing1.xml.rels ../media/image1.png ../media/image2.jpeg\n"
      "rels xl/drawings/_rels/drawing2.xml.rels ../media/image1.png\n"
      "jpeg default\n",
      parts.Output);

  // LibreOffice reads the package and writes the pictures at the same cells.
  const auto converted = RunCommand("cd " + Quote(dir.Path()) + " && mkdir -p lo && soffice --headless " +
                                    "-env:UserInstallation=file://" + (dir / "profile").string() +
                                    " --convert-to xlsx --outdir lo " + Quote(saved) + " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  constexpr char kCells[] = R"(import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb:
    for im in ws._images:
        a = im.anchor
        print(ws.title, a._from.col, a._from.row, a.to.col if getattr(a, 'to', None) is not None else '-',
              a.to.row if getattr(a, 'to', None) is not None else '-')
)";
  const auto ours = RunPython(dir, kCells, Quote(saved));
  const auto theirs = RunPython(dir, kCells, Quote(dir / "lo" / "pictures.xlsx"));
  ASSERT_EQ(0, theirs.ExitCode) << theirs.Output;
  EXPECT_EQ(ours.Output, theirs.Output);
  EXPECT_EQ(3u, static_cast<size_t>(std::count(theirs.Output.begin(), theirs.Output.end(), '\n')));
}

// The pictures of an .xls file saved as .xlsx sit where LibreOffice's own
// .xlsx of the same source puts them, within one pixel.
TEST(XlsxDrawingParts, PicturesOfAnXlsFileSitWhereLibreOfficePutsThem) {
  TempDir dir;
  const auto saved = dir / "drawings.xlsx";
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(DataPath("drawingrecords", "drawings.xls").string()));
    SaveAs(book, saved, TFileFormats::Xlsx);
  }
  constexpr char kCompare[] = R"(import sys, openpyxl
def anchors(path):
    out = []
    for ws in openpyxl.load_workbook(path):
        for im in ws._images:
            a = im.anchor
            out.append((ws.title, a._from.col, a._from.colOff, a._from.row, a._from.rowOff,
                        a.to.col, a.to.colOff, a.to.row, a.to.rowOff))
    return out
ours, theirs = anchors(sys.argv[1]), anchors(sys.argv[2])
print(len(ours), len(theirs))
for o, t in zip(ours, theirs):
    cells = (o[0], o[1], o[3], o[5], o[7]) == (t[0], t[1], t[3], t[5], t[7])
    offsets = all(abs(o[i] - t[i]) <= 9525 for i in (2, 4, 6, 8))
    print('ok' if cells and offsets else 'differs %s %s' % (o, t))
)";
  const auto compared =
      RunPython(dir, kCompare, Quote(saved) + " " + Quote(DataPath("drawingrecords", "drawings.xlsx")));
  ASSERT_EQ(0, compared.ExitCode) << compared.Output;
  EXPECT_EQ("4 4\nok\nok\nok\nok\n", compared.Output);
  EXPECT_EQ("", Lint(saved));
  const auto parts = RunPython(dir, kCheckParts, Quote(saved) + " " + Quote(kSchema));
  ASSERT_EQ(0, parts.ExitCode) << parts.Output;
  EXPECT_EQ(std::string::npos, parts.Output.find("SCHEMA")) << parts.Output;
}

// A workbook whose only drawing objects are comments: a transitional
// package keeps them in its VML part and gets no drawing part.
TEST(XlsxDrawingParts, CommentsAloneGiveNoDrawingPartInATransitionalPackage) {
  TempDir dir;
  const auto saved = dir / "comments.xlsx";
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    book.SetComment(2, 3, true, nullptr, u"Author", TRichString(u"A note"));
    SaveAs(book, saved, TFileFormats::Xlsx);
  }
  const auto listed = RunCommand("unzip -Z1 " + Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_NE(std::string::npos, listed.Output.find("xl/comments")) << listed.Output;
  EXPECT_EQ(std::string::npos, listed.Output.find("xl/drawings/drawing")) << listed.Output;
}

// A strict package: the drawing part in the strict namespaces, for the
// picture and (its boxes not written yet) for the sheet's comments.
TEST(XlsxDrawingParts, AStrictPackageWritesItsDrawingInTheStrictNamespaces) {
  TempDir dir;
  const auto saved = dir / "strict.xlsx";
  {
    TDzvSpreadsheet book;
    book.NewFile(2);
    book.SetXlsxStrict(true);
    book.AddImage(plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")), TXlsImgType::Png,
                  *TImageProperties::CreateIntf(TClientAnchor::CreateChecked(0, 2, 0, 2, 0, 6, 0, 4, 0), u"Logo", u""));
    book.SetActiveSheet(2);
    book.SetComment(2, 3, true, nullptr, u"Author", TRichString(u"A note"));
    SaveAs(book, saved, TFileFormats::Xlsx);
  }
  EXPECT_EQ("", Lint(saved));
  constexpr char kStrict[] = R"(import sys, zipfile
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
for n in sorted(z.namelist()):
    if n.startswith('xl/drawings/drawing'):
        root = ET.fromstring(z.read(n))
        pics = root.findall('.//{http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing}pic')
        blips = root.findall('.//{http://purl.oclc.org/ooxml/drawingml/main}blip')
        print(n, root.tag, len(pics), len(blips))
    if n.startswith('xl/drawings/_rels/'):
        print(n, z.read(n).decode().count('http://purl.oclc.org/ooxml/officeDocument/relationships/image'))
)";
  const auto listed = RunPython(dir, kStrict, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_EQ(
      "xl/drawings/_rels/drawing1.xml.rels 1\n"
      "xl/drawings/drawing1.xml {http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing}wsDr 1 1\n"
      "xl/drawings/drawing2.xml {http://purl.oclc.org/ooxml/drawingml/spreadsheetDrawing}wsDr 0 0\n",
      listed.Output);
}

// The three anchor kinds of one picture: the absolute and one-cell ones
// place it where the two-cell one does, within a pixel.
TEST(XlsxDrawingParts, TheThreeAnchorKindsPlaceAPictureAlike) {
  TempDir dir;
  const auto saved = dir / "anchors.xlsx";
  TDzvSpreadsheet book;
  book.NewFile(1);
  book.AddImage(plat::ReadFileBytes(DataPath("drawingrecords", "picture.png")), TXlsImgType::Png,
                *TImageProperties::CreateIntf(TClientAnchor::CreateChecked(0, 3, 100, 2, 300, 7, 50, 4, 700), u"", u""));
  TSheet& sheet = book.Model().Sheet(0);
  TEscherOPTRecord* opt = dynamic_cast<TEscherDrawing&>(*sheet.Drawing).Objects().GetObjectOPT(0);
  ASSERT_NE(nullptr, opt);
  std::vector<int64_t> groupCoords;
  TClientAnchor anchor;
  TChildAnchor child;
  opt->GetAnchors(groupCoords, anchor, child);
  anchor = anchor.Inc();
  {
    plat::TFileStream file(saved, plat::TFileMode::fmCreate);
    TOpenXmlWriter writer(&file, false, true);
    TXlsxDrawingWriter drawing(writer, &book.Model());
    writer.CreatePart(u"/xl/drawings/drawing1.xml", u"application/vnd.openxmlformats-officedocument.drawing+xml");
    writer.WriteStartDocument(u"wsDr", u"xdr", writer.Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
    const TXlsxPrefixScope prefix(writer, u"xdr");
    writer.WriteAttributePrefixed(u"xmlns", u"a", writer.Namespaces()[TOfficeNamespace::DrawingMain], u"");
    const TSheetDrawingContext context{&sheet, 1};
    for (int32_t kind : {2, 1, 0}) {
      anchor.ExtraValue = kind;
      drawing.WriteAnchoredObject(anchor, context, *opt);
    }
    writer.WriteEndDocument();
    writer.Close();
  }
  // Column and row edges in EMU from the sheet's sizes.
  const auto sizes = RowColSize::Create(100, sheet, 1, 1);
  std::string edges;
  int64_t x = 0, y = 0;
  for (int32_t i = 1; i <= 8; ++i) {
    edges += " " + std::to_string(x) + " " + std::to_string(y);
    x += 9525 * static_cast<int64_t>(TClientAnchor::CreateChecked(0, i, 0, i, 1024, i, 255, i, 1024).GetDx1Points(*sizes));
    y += 9525 * static_cast<int64_t>(TClientAnchor::CreateChecked(0, i, 255, i, 0, i, 255, i, 0).GetDy1Points(*sizes));
  }
  constexpr char kAnchors[] = R"(import sys, zipfile
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.xml.functions import fromstring
e = [int(v) for v in sys.argv[2:]]
colx, rowy = e[0::2], e[1::2]
d = SpreadsheetDrawing.from_tree(fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml')))
two, one, absolute = d.twoCellAnchor[0], d.oneCellAnchor[0], d.absoluteAnchor[0]
x1 = colx[two._from.col] + two._from.colOff
y1 = rowy[two._from.row] + two._from.rowOff
x2 = colx[two.to.col] + two.to.colOff
y2 = rowy[two.to.row] + two.to.rowOff
near = lambda a, b: abs(a - b) <= 9525
print(near(absolute.pos.x, x1), near(absolute.pos.y, y1), near(absolute.ext.width, x2 - x1),
      near(absolute.ext.height, y2 - y1))
print((one._from.col, one._from.colOff, one._from.row, one._from.rowOff) ==
      (two._from.col, two._from.colOff, two._from.row, two._from.rowOff),
      near(one.ext.width, x2 - x1), near(one.ext.height, y2 - y1))
)";
  const auto checked = RunPython(dir, kAnchors, Quote(saved) + edges);
  ASSERT_EQ(0, checked.ExitCode) << checked.Output;
  EXPECT_EQ("True True True True\nTrue True True\n", checked.Output);
}

// Client data: a locked, printed picture gets an empty element, an
// unlocked one that does not print says so.
TEST(XlsxDrawingParts, ClientDataSaysWhatIsNotTheDefault) {
  TempDir dir;
  const auto saved = dir / "client.xlsx";
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
    book.AddImage(png, TXlsImgType::Png,
                  *InColumnA(1, u"A"));
    const auto loose = InColumnA(4, u"B");
    loose->Lock = false;
    loose->Print = false;
    book.AddImage(png, TXlsImgType::Png, *loose);
    SaveAs(book, saved, TFileFormats::Xlsx);
  }
  constexpr char kClient[] = R"(import sys, zipfile
import xml.etree.ElementTree as ET
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml'))
for c in root.iter('{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}clientData'):
    print(sorted(c.attrib.items()))
)";
  const auto listed = RunPython(dir, kClient, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_EQ("[]\n[('fLocksWithSheet', '0'), ('fPrintsWithSheet', '0')]\n", listed.Output);
}

// Media numbers: the stored pictures take 1 to their count; a picture
// carrying its own data takes the next number, whatever numbers the
// relationships of other parts used.
TEST(XlsxDrawingParts, APictureWithItsOwnDataNumbersAfterTheStoredOnes) {
  TempDir dir;
  const auto saved = dir / "numbers.xlsx";
  TDzvSpreadsheet book;
  book.NewFile(1);
  const plat::TBytes png = plat::ReadFileBytes(DataPath("drawingrecords", "picture.png"));
  book.AddImage(png, TXlsImgType::Png,
                *InColumnA(1, u"A"));
  book.AddImage(plat::ReadFileBytes(DataPath("drawingrecords", "photo.jpg")), TXlsImgType::Jpeg,
                *InColumnA(3, u"B"));
  // The blank picture is a third stored one.
  book.AddImage(plat::TBytes(), TXlsImgType::Bmp,
                *InColumnA(5, u"C"));
  {
    plat::TFileStream file(saved, plat::TFileMode::fmCreate);
    TOpenXmlWriter writer(&file, false, true);
    TXlsxDrawingWriter drawing(writer, &book.Model());
    EXPECT_EQ(3, drawing.StoredPictureCount());
    writer.CreatePart(u"/xl/drawings/drawing1.xml", u"application/vnd.openxmlformats-officedocument.drawing+xml");
    writer.WriteStartDocument(u"wsDr", u"xdr", writer.Namespaces()[TOfficeNamespace::SpreadsheetDrawing]);
    writer.WriteStartElementPrefixed(u"blip", u"a", writer.Namespaces()[TOfficeNamespace::DrawingMain], false);
    drawing.ClearLinkedIds();
    drawing.WriteImageReference(u"image/png", -1, true, &png, -1);
    writer.WriteEndElement();
    // A stored picture shown twice is related once.
    writer.WriteStartElementPrefixed(u"blip", u"a", writer.Namespaces()[TOfficeNamespace::DrawingMain], false);
    drawing.WriteImageReference(u"image/png", -1, true, nullptr, 2);
    writer.WriteEndElement();
    writer.WriteStartElementPrefixed(u"blip", u"a", writer.Namespaces()[TOfficeNamespace::DrawingMain], false);
    drawing.WriteImageReference(u"image/png", -1, true, nullptr, 2);
    writer.WriteEndElement();
    writer.WriteEndDocument();
    writer.Close();
  }
  constexpr char kRels[] = R"(import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sorted(n for n in z.namelist() if n.startswith('xl/media')))
print(z.read('xl/drawings/_rels/drawing1.xml.rels').decode().count('<Relationship '))
d = z.read('xl/drawings/drawing1.xml').decode()
print(d.count('r:embed="rId4"'), d.count('r:embed="rId2"'))
)";
  const auto listed = RunPython(dir, kRels, Quote(saved));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  EXPECT_EQ("['xl/media/image4.png']\n2\n1 2\n", listed.Output);
}

}  // namespace xlsx_drawing_parts_test
}  // namespace
}  // namespace dzv
