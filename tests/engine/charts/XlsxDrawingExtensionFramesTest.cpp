// Graphic frames of slicers, timeslicers and web extensions written from
// the model of a workbook that holds them (make_frame_book.py), with the
// kept web extension parts after the drawing part: what ElementTree finds,
// the schema subset over each side of the markup-compatibility choice,
// openpyxl's reader of drawing parts, LibreOffice reading the package; and
// web extension part names that would leave the package.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/DrawingPackageTestSupport.h"
#include "engine/charts/XlsxDrawingWriterExtensionFrames.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/containers/FutureStorage.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "engine/drawingrecords/MsObj.h"
#include "engine/drawingrecords/XlsxDrawingRecords.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_drawing_extension_frames_test {

using biff8test::DataPath;
using charts_testing::DrawingPackage;
using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;

const std::string kSchema = DataPath("charts", "drawing_schema").string() + "/sdr.xsd";

std::string U8(const plat::UString& text) { return plat::ToUtf8(text); }

struct TTraces {
  std::vector<std::string> Texts;
  TTraces() {
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& info) {
      if (info.ErrorType == kXlsxDrawingWriterTrace) Texts.push_back(U8(info.FileName));
    });
    DudoZovTrace::SetEnabled(true);
  }
  ~TTraces() {
    DudoZovTrace::SetEnabled(false);
    DudoZovTrace::SetHandler(nullptr);
  }
};

// The workbook of make_frame_book.py, opened.
struct TFrameBook {
  TempDir Dir;
  TDzvSpreadsheet Book;
  TFrameBook() {
    const auto source = Dir / "frames.xlsx";
    const auto made = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("charts", "make_frame_book.py")) + " " +
                                 Quote(source));
    EXPECT_EQ(0, made.ExitCode) << made.Output;
    Book.OpenFile(plat::FromUtf8(source.string()));
  }
  TSheet& Sheet() { return Book.Model().Sheet(0); }
  // The objects with an object extension of kinds 2 to 5, in drawing order.
  std::vector<TEscherOPTRecord*> Frames() {
    std::vector<TEscherOPTRecord*> out;
    for (TEscherOPTRecord* opt : charts_testing::SheetOptions(Sheet())) {
      const TMsObj* obj = opt->GetMsObj();
      const int32_t kind = obj != nullptr && obj->Extension ? obj->Extension->Kind : 0;
      if (kind >= 2 && kind <= 5) out.push_back(opt);
    }
    return out;
  }
};

// Each object in an absolute anchor of drawing part 1, by the frame writer
// its extension kind asks for; then the web extension parts and the
// pictures.
void WriteFrames(DrawingPackage& package, TSheet& sheet, const std::vector<TEscherOPTRecord*>& frames) {
  TOpenXmlWriter& w = package.Writer;
  package.StartDrawingPart(1);
  const TSheetDrawingContext context{&sheet, 1};
  for (TEscherOPTRecord* opt : frames) {
    TMsObj& obj = *opt->GetMsObj();
    w.WriteStartElement2(u"absoluteAnchor", false);
    w.WriteStartElement2(u"pos", false);
    w.WriteAttribute(u"x", u"0");
    w.WriteAttribute(u"y", u"0");
    w.WriteEndElement();
    w.WriteStartElement2(u"ext", false);
    w.WriteAttribute(u"cx", u"952500");
    w.WriteAttribute(u"cy", u"952500");
    w.WriteEndElement();
    if (obj.Extension->Kind == 5)
      TXlsxDrawingFrames::WriteWebExtensionObject(package.Drawing, context, *opt, obj);
    else
      TXlsxDrawingFrames::WriteSlicerFrame(package.Drawing, context, *opt, obj);
    w.WriteStartElement2(u"clientData", false);
    w.WriteEndElement();
    w.WriteEndElement();
  }
  package.EndDrawingPart();
  package.Drawing.WriteWebExtensionParts();
  package.Drawing.WriteStoredPictures();
}

// One line per anchor: the Choice's Requires, the frame's name, the short
// form of its graphic data uri, what the graphic data holds, and the
// Fallback's element and name; then each web extension reference's
// relationship (type, target, whether the part holds the bytes read and
// relates to its snapshot); then the schema subset over the Choice side and
// over the Fallback side, and openpyxl over the Fallback side.
constexpr char kDescribe[] = R"(import sys, zipfile, subprocess, os, posixpath, copy
import xml.etree.ElementTree as ET
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.xml.functions import fromstring
written, source, schema = sys.argv[1], sys.argv[2], sys.argv[3]
MC = '{http://schemas.openxmlformats.org/markup-compatibility/2006}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
L = lambda e: e.tag.split('}')[1]
short = {'http://schemas.microsoft.com/office/drawing/2010/slicer': 'slicer2010',
         'http://schemas.microsoft.com/office/drawing/2012/timeslicer': 'timeslicer',
         'http://schemas.microsoft.com/office/webextensions/webextension/2010/11': 'webextension'}
z = zipfile.ZipFile(written)
data = z.read('xl/drawings/drawing1.xml')
rels = {r.get('Id'): r for r in ET.fromstring(z.read('xl/drawings/_rels/drawing1.xml.rels'))}
root = ET.fromstring(data)
refs = []
for anchor in root:
    alt = anchor.find(MC + 'AlternateContent')
    if alt is None:
        print('bare', ' '.join(L(e) for e in anchor))
        continue
    choice, fallback = alt.find(MC + 'Choice'), alt.find(MC + 'Fallback')
    frame = choice[0]
    name = next(c for c in frame.iter() if L(c) == 'cNvPr').get('name')
    gd = next(c for c in frame.iter() if L(c) == 'graphicData')
    inner = ' '.join(L(c) + (':' + c.get('name') if c.get('name') else '') for c in gd)
    for c in gd:
        if L(c) == 'webextensionref':
            refs.append(c.get(R + 'id'))
    fb = fallback[0]
    fbname = next(c for c in fb.iter() if L(c) == 'cNvPr').get('name')
    print(choice.get('Requires'), L(frame), name, short.get(gd.get('uri'), gd.get('uri')), inner, '|', L(fb), fbname)
original = zipfile.ZipFile(source).read('xl/webextensions/webextension1.xml')
for ref in refs:
    rel = rels[ref]
    part = posixpath.normpath(posixpath.join('xl/drawings', rel.get('Target')))
    child = ET.fromstring(z.read(posixpath.join(posixpath.dirname(part), '_rels', posixpath.basename(part) + '.rels')))
    print('rel', rel.get('Type').rsplit('/', 1)[1], rel.get('Target'), 'same' if z.read(part) == original else 'changed',
          'child', child[0].get('Target'), len(z.read(posixpath.normpath(posixpath.join(posixpath.dirname(part), child[0].get('Target'))))) > 0)
def resolved(side):
    tree = copy.deepcopy(root)
    for anchor in tree:
        alt = anchor.find(MC + 'AlternateContent')
        if alt is None:
            continue
        kept = alt.find(MC + side)
        at = list(anchor).index(alt)
        anchor.remove(alt)
        for i, e in enumerate(list(kept)):
            anchor.insert(at + i, e)
    return ET.tostring(tree)
tmp = os.path.dirname(written)
for side in ('Choice', 'Fallback'):
    part = os.path.join(tmp, side + '.xml')
    open(part, 'wb').write(resolved(side))
    r = subprocess.run(['xmllint', '--noout', '--schema', schema, part], capture_output=True, text=True)
    print(side, 'schema', 'ok' if r.returncode == 0 else r.stderr)
SpreadsheetDrawing.from_tree(fromstring(resolved('Fallback')))
print('openpyxl ok')
)";

TEST(XlsxDrawingExtensionFrames, SlicersTimeslicersAndAWebExtensionOfAPackage) {
  TFrameBook book;
  const std::vector<TEscherOPTRecord*> frames = book.Frames();
  ASSERT_EQ(4u, frames.size());
  DrawingPackage package(&book.Book.Model());
  WriteFrames(package, book.Sheet(), frames);
  package.SaveTo(book.Dir / "written.zip");
  const auto r = RunPython(book.Dir, kDescribe,
                           Quote(book.Dir / "written.zip") + " " + Quote(book.Dir / "frames.xlsx") + " " +
                               Quote(kSchema));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  EXPECT_EQ("a14 graphicFrame Region slicer2010 slicer:Region | sp Region\n"
            "sle15 graphicFrame Products slicer2010 slicer:Products | sp Products\n"
            "tsle graphicFrame Dates timeslicer timeslicer:Dates | sp Dates\n"
            "we graphicFrame Map webextension webextensionref | pic Map\n"
            "rel webextension ../webextensions/webextension1.xml same child ../media/snapshot1.png True\n"
            "Choice schema ok\nFallback schema ok\nopenpyxl ok\n",
            r.Output);
}

// A web extension without its parts: the picture alone, traced, and no
// reference queued.
TEST(XlsxDrawingExtensionFrames, AWebExtensionWithoutItsPartsIsItsPicture) {
  TFrameBook book;
  const std::vector<TEscherOPTRecord*> frames = book.Frames();
  ASSERT_EQ(4u, frames.size());
  auto* web = dynamic_cast<TXlsxWebExtension*>(frames[3]->GetMsObj()->Extension.get());
  ASSERT_NE(nullptr, web);
  web->Relationships.reset();
  DrawingPackage package(&book.Book.Model());
  TTraces traces;
  WriteFrames(package, book.Sheet(), {frames[3]});
  package.SaveTo(book.Dir / "written.zip");
  EXPECT_EQ(std::vector<std::string>{"A web extension without its parts is written as its picture."}, traces.Texts);
  constexpr char kKinds[] = R"(import sys, zipfile
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
root = ET.fromstring(z.read('xl/drawings/drawing1.xml'))
print(' '.join(e.tag.split('}')[1] for a in root for e in a))
print(sorted(n for n in z.namelist() if 'webextension' in n))
)";
  const auto r = RunPython(book.Dir, kKinds, Quote(book.Dir / "written.zip"));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  EXPECT_EQ("pos ext pic clientData\n[]\n", r.Output);
}

// Part names of kept web extension parts, resolved against the part that
// relates to them: a name that climbs out of the package goes into the web
// extensions' folder under its own file name; an external target and names
// inside the package stay as they are.
TEST(XlsxDrawingExtensionFrames, WebExtensionPartNamesStayInThePackage) {
  const struct {
    const char16_t* Target;
    int32_t TargetMode;
    const char16_t* ChildTarget;
    const char* Moved;  // the targets after the check, "-" when nothing moves
  } cases[] = {
      {u"../webextensions/webextension1.xml", 0, u"../media/image1.png", "-"},
      {u"../../../../webextension1.xml", 0, u"../../../x.png", "-"},
      {u"/../evil.xml", 0, u"../media/image1.png", "/xl/webextensions/evil.xml ../media/image1.png"},
      {u"/xl/../../../a/b.xml", 0, u"c.png", "/xl/webextensions/b.xml c.png"},
      {u"/..", 0, u"c.png", "/xl/webextensions/webextension.xml c.png"},
      {u"../webextensions/webextension1.xml", 0, u"/../../secret.png",
       "../webextensions/webextension1.xml /xl/webextensions/secret.png"},
      {u"https://example.invalid/../x", 1, u"c.png", "-"},
  };
  for (const auto& c : cases) {
    TPartsAndRelationships parts;
    parts.Relationship = {u"rId1", c.Target, u"urn:webextension", c.TargetMode};
    auto child = std::make_unique<TPartsAndRelationships>();
    child->Relationship = {u"rId1", c.ChildTarget, u"urn:image", 0};
    parts.AddChild(std::move(child));
    std::vector<std::string> heard;
    const std::unique_ptr<TPartsAndRelationships> moved = WebExtensionPartsInPackage(
        parts, u"/xl/drawings/drawing1.xml", [&](const plat::UString& name) { heard.push_back(U8(name)); });
    if (std::string(c.Moved) == "-") {
      EXPECT_EQ(nullptr, moved) << U8(c.Target);
      EXPECT_TRUE(heard.empty()) << U8(c.Target);
      continue;
    }
    ASSERT_NE(nullptr, moved) << U8(c.Target);
    EXPECT_EQ(c.Moved, U8(moved->Relationship.Target) + " " + U8(moved->Children()[0]->Relationship.Target));
    EXPECT_EQ(1u, heard.size()) << U8(c.Target);
    // The bytes are shared, not copied.
    EXPECT_EQ(parts.Data, moved->Data);
  }
}

// A crafted package whose web extension part is named "/../evil.xml": the
// saved package holds no name outside its root; the part and its child are
// in /xl/webextensions, related with the id written in the reference, and
// the move is traced.
TEST(XlsxDrawingExtensionFrames, ACraftedWebExtensionNameIsWrittenInsideThePackage) {
  TempDir dir;
  TXlsxWebExtension extension;
  extension.Relationships = std::make_unique<TPartsAndRelationships>();
  TPartsAndRelationships& parts = *extension.Relationships;
  parts.Data = std::make_shared<const plat::TBytes>(plat::TBytes{'<', 'x', '/', '>'});
  parts.ContentType = u"application/vnd.ms-office.webextension+xml";
  parts.Relationship = {u"rId2", u"/../evil.xml", u"http://schemas.microsoft.com/office/2011/relationships/webextension",
                        0};
  auto child = std::make_unique<TPartsAndRelationships>();
  child->Data = std::make_shared<const plat::TBytes>(plat::TBytes{'p', 'n', 'g'});
  child->ContentType = u"image/png";
  child->Relationship = {u"rId1", u"snapshot.png",
                         u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", 0};
  parts.AddChild(std::move(child));

  DrawingPackage package(nullptr);
  TTraces traces;
  package.StartDrawingPart(1);
  TXlsxDrawingFrames::WriteWebExtensionRef(package.Drawing, extension);
  package.EndDrawingPart();
  package.Drawing.WriteWebExtensionParts();
  package.SaveTo(dir / "crafted.zip");
  EXPECT_EQ(std::vector<std::string>{"The web extension part \"/../evil.xml\" lies outside the package and is "
                                     "written under /xl/webextensions/."},
            traces.Texts);
  constexpr char kNames[] = R"(import sys, zipfile
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
print(sorted(n for n in z.namelist() if '..' in n or 'webextensions' in n))
ref = next(e for e in ET.fromstring(z.read('xl/drawings/drawing1.xml')).iter() if e.tag.endswith('webextensionref'))
rid = ref.get('{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id')
rel = next(r for r in ET.fromstring(z.read('xl/drawings/_rels/drawing1.xml.rels')) if r.get('Id') == rid)
print(rel.get('Target'), z.read('xl/webextensions/evil.xml'), z.read('xl/webextensions/snapshot.png'))
)";
  const auto r = RunPython(dir, kNames, Quote(dir / "crafted.zip"));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  EXPECT_EQ("['xl/webextensions/_rels/evil.xml.rels', 'xl/webextensions/evil.xml', 'xl/webextensions/snapshot.png']\n"
            "../webextensions/evil.xml b'<x/>' b'png'\n",
            r.Output);
  const auto test = RunCommand("unzip -tq " + Quote(dir / "crafted.zip"));
  EXPECT_EQ(0, test.ExitCode) << test.Output;
}

// LibreOffice reads the package with the frames written from the model
// (the fixture with its drawing part and web extension parts replaced by
// ours) and keeps the web extension's picture and the slicers' stand-in
// shapes; openpyxl finds the picture in what LibreOffice saves.
TEST(XlsxDrawingExtensionFrames, LibreOfficeReadsThePackage) {
  TFrameBook book;
  DrawingPackage package(&book.Book.Model());
  WriteFrames(package, book.Sheet(), book.Frames());
  package.SaveTo(book.Dir / "written.zip");
  constexpr char kMerge[] = R"(import sys, zipfile
base, ours, out = sys.argv[1:4]
keep = ('[Content_Types].xml', '_rels/.rels')
with zipfile.ZipFile(base) as b, zipfile.ZipFile(ours) as o, zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    mine = [n for n in o.namelist() if n not in keep]
    for n in b.namelist():
        if n not in mine:
            z.writestr(n, b.read(n))
    for n in mine:
        z.writestr(n, o.read(n))
)";
  const auto merged = RunPython(book.Dir, kMerge,
                                Quote(book.Dir / "frames.xlsx") + " " + Quote(book.Dir / "written.zip") + " " +
                                    Quote(book.Dir / "merged.xlsx"));
  ASSERT_EQ(0, merged.ExitCode) << merged.Output;
  const auto converted =
      RunCommand(testsupport::OfficeHeadless(book.Dir / "profile") + " --convert-to xlsx --outdir " +
                 Quote(book.Dir / "lo") + " " + Quote(book.Dir / "merged.xlsx") + " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  constexpr char kRead[] = R"(import sys, zipfile
import openpyxl
import xml.etree.ElementTree as ET
ws = openpyxl.load_workbook(sys.argv[1]).active
print('pictures', len(ws._images))
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml'))
print(' '.join(sorted(e.tag.split('}')[1] for a in root for e in a if e.tag.split('}')[1] in ('sp', 'pic', 'graphicFrame'))))
)";
  const auto r = RunPython(book.Dir, kRead, Quote(book.Dir / "lo" / "merged.xlsx"));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  EXPECT_EQ("pictures 1\npic sp sp sp\n", r.Output);
}

}  // namespace xlsx_drawing_extension_frames_test
}  // namespace
}  // namespace dzv
