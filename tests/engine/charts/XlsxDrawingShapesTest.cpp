// Shapes, connectors, groups, pictures and comment boxes of an .xls file
// written to .xlsx drawing parts: what ElementTree finds in them (element
// kinds, names, connections, text runs), the schema subset, openpyxl's
// reader of drawing parts, and LibreOffice reading the package.

#include <gtest/gtest.h>

#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/charts/DrawingPackageTestSupport.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/CellAddress.h"
#include "engine/core/ClientAnchor.h"
#include "engine/core/RichString.h"
#include "engine/drawingrecords/EscherOPT.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_drawing_shapes_test {

using biff8test::DataPath;
using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;

const std::string kSchema = DataPath("charts", "drawing_schema").string() + "/sdr.xsd";

void SaveAs(TDzvSpreadsheet& book, const std::filesystem::path& file, bool strict) {
  book.AllowOverwritingFiles = true;
  book.SetXlsxStrict(strict);
  book.SaveToFile(plat::FromUtf8(file.string()), TFileFormats::Xlsx, u'\t', nullptr);
}

// One line per object of the first drawing part, in document order:
// "kind name", for a connector its connections, for a shape with text its
// runs as "text[b=..;color]", for a group its children; then the schema
// check and openpyxl's reader.
constexpr char kDescribe[] = R"(import sys, zipfile, subprocess, tempfile, os
import xml.etree.ElementTree as ET
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.xml.functions import fromstring
path, schema = sys.argv[1], sys.argv[2]
L = lambda e: e.tag.split('}')[1]
kid = lambda e, name: next((c for c in e if L(c) == name), None)
z = zipfile.ZipFile(path)
data = z.read('xl/drawings/drawing1.xml')
root = ET.fromstring(data)
def describe(e, depth):
    kind = L(e)
    nv = next(c for c in e if L(c).startswith('nv'))
    c = kid(nv, 'cNvPr')
    line = '  ' * depth + kind + ' ' + c.get('name') + (' hidden' if c.get('hidden') == '1' else '')
    if kind == 'cxnSp':
        p = kid(nv, 'cNvCxnSpPr')
        for end in ('stCxn', 'endCxn'):
            x = kid(p, end)
            if x is not None:
                line += ' ' + end
    body = kid(e, 'txBody')
    if body is not None:
        runs = []
        for p in body:
            if L(p) != 'p':
                continue
            for r in p:
                if L(r) == 'r':
                    pr = kid(r, 'rPr')
                    fill = kid(pr, 'solidFill') if pr is not None else None
                    colour = fill[0].get('val') if fill is not None else ''
                    runs.append('%s[b=%s;%s]' % (kid(r, 't').text, pr.get('b') if pr is not None else '', colour))
                elif L(r) == 'fld':
                    runs.append('FIELD')
            runs.append('/')
        line += ' text=' + ''.join(runs)
    print(line)
    if kind == 'grpSp':
        for child in e:
            if L(child) in ('sp', 'cxnSp', 'grpSp', 'pic'):
                describe(child, depth + 1)
for anchor in root:
    for e in anchor:
        if L(e) in ('sp', 'cxnSp', 'grpSp', 'pic'):
            describe(e, 0)
if schema != '-':
    tmp = tempfile.mkdtemp()
    part = os.path.join(tmp, 'drawing1.xml')
    open(part, 'wb').write(data)
    r = subprocess.run(['xmllint', '--noout', '--schema', schema, part], capture_output=True, text=True)
    print('schema', 'ok' if r.returncode == 0 else r.stderr)
    SpreadsheetDrawing.from_tree(fromstring(data))
    print('openpyxl ok')
)";

TEST(XlsxDrawingShapes, ShapesGroupsAndAConnectorOfAnXlsFile) {
  TempDir dir;
  const auto saved = dir / "shapes.xlsx";
  const auto strict = dir / "strict.xlsx";
  {
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(DataPath("drawingrecords", "drawings.xls").string()));
    SaveAs(book, saved, false);
    SaveAs(book, strict, true);
  }
  const auto r = RunPython(dir, kDescribe, Quote(saved) + " " + Quote(kSchema));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  const std::string objects =
      "pic Picture 1\n"
      "pic Picture 2\n"
      "pic Photo\n"
      "sp Box text=Bold red[b=1;FF0000]/\n"
      "sp Oval\n"
      "grpSp Pair\n"
      "  sp Rectangle 1033\n"
      "  sp Oval 1034\n"
      "cxnSp BentConnector3 1035\n";
  EXPECT_EQ(objects + "schema ok\nopenpyxl ok\n", r.Output);
  // A strict package adds the comment boxes, their text as ordinary
  // paragraphs.
  const auto s = RunPython(dir, kDescribe, Quote(strict) + " -");
  ASSERT_EQ(0, s.ExitCode) << s.Output;
  EXPECT_EQ(objects +
                "sp Comment 1025 text=Shown note[b=0;000000]/\n"
                "sp Comment 1026 hidden text=\u6ce8\u91ca\uff1a\u56fe\u5f62\u6d4b\u8bd5[b=0;000000]/\n",
            s.Output);

  // LibreOffice reads the objects: its own .xlsx of our package holds the
  // pictures, the shapes, the group and the connector.
  const auto converted = RunCommand(testsupport::OfficeHeadless(dir / "profile") + " --convert-to xlsx --outdir " +
                                    Quote(dir / "lo") + " " + Quote(saved) + " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  constexpr char kKinds[] = R"(import sys, zipfile
import xml.etree.ElementTree as ET
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml'))
kinds = [e.tag.split('}')[1] for a in root for e in a if e.tag.split('}')[1] in ('sp', 'cxnSp', 'grpSp', 'pic')]
print(' '.join(sorted(kinds)))
)";
  const auto kinds = RunPython(dir, kKinds, Quote(dir / "lo" / "shapes.xlsx"));
  ASSERT_EQ(0, kinds.ExitCode) << kinds.Output;
  EXPECT_EQ("cxnSp grpSp pic pic pic sp sp\n", kinds.Output);
}

// A check box: in a package that is not strict its shape sits in the Office
// 2010 choice, hidden, with the compatibility extension naming its shape;
// a strict package has neither.
TEST(XlsxDrawingShapes, ACheckBoxCarriesItsCompatibilityExtension) {
  TempDir dir;
  const auto saved = dir / "box.xlsx";
  const auto strict = dir / "box-strict.xlsx";
  {
    TDzvSpreadsheet book;
    book.NewFile(1);
    book.AddCheckbox(TClientAnchor::CreateChecked(2, 2, 0, 2, 0, 3, 0, 4, 0), TRichString(u"Tick"), u"", TCellAddress(),
                     1);
    SaveAs(book, saved, false);
    SaveAs(book, strict, true);
  }
  constexpr char kBox[] = R"py(import sys, zipfile, re
text = zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml').decode()
choice = re.search(r'<mc:Choice [^>]*Requires="a14"[^>]*>(.*?)</mc:Choice>', text, re.S)
body = choice.group(1) if choice else text
sp = re.search(r'<xdr:sp[ >].*?</xdr:sp>', body, re.S).group(0)
nv = re.search(r'<xdr:cNvPr [^>]*>', sp).group(0)
ids = re.search(r' id="(\d+)"', nv).group(1)
spid = re.search(r'spid="([^"]*)"', sp)
print('choice' if choice else 'bare', re.search(r'name="([^"]*)"', nv).group(1), 'hidden' if 'hidden="1"' in nv else 'shown',
      'spid-of-shape' if spid and spid.group(1) == '_x0000_s' + ids else ('spid ' + spid.group(1) if spid else 'no-spid'))
)py";
  const auto r = RunPython(dir, kBox, Quote(saved));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  EXPECT_EQ("choice CheckBox 1025 hidden spid-of-shape\n", r.Output);
  const auto s = RunPython(dir, kBox, Quote(strict));
  ASSERT_EQ(0, s.ExitCode) << s.Output;
  EXPECT_EQ("choice CheckBox 1025 shown no-spid\n", s.Output);
}

// Shapes read from a package keep their style references: the drawing
// part written from the model of make_xlsx_shapes.py's workbook holds
// xdr:style for both rectangles as read and none for the connector, which
// had none; a shape left with three of the four references gets none.
TEST(XlsxDrawingShapes, ShapesReadFromAPackageKeepTheirStyle) {
  TempDir dir;
  const auto source = dir / "shapes.xlsx";
  const auto made = RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("drawingrecords", "make_xlsx_shapes.py")) + " " +
                               Quote(source));
  ASSERT_EQ(0, made.ExitCode) << made.Output;
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(source.string()));
  TSheet& sheet = book.Model().Sheet(0);
  int found = 0;
  for (TEscherOPTRecord* opt : charts_testing::SheetOptions(sheet))
    if (opt->GetShapeName() == u"Right") {
      opt->SetFontRef(nullptr);
      ++found;
    }
  ASSERT_EQ(1, found);
  charts_testing::DrawingPackage package(&book.Model());
  package.Drawing.WriteDrawingPart(1, sheet, u"/xl/worksheets/sheet1.xml", 1);
  package.SaveTo(dir / "written.zip");

  constexpr char kStyles[] = R"(import sys, zipfile, subprocess, os
import xml.etree.ElementTree as ET
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.xml.functions import fromstring
L = lambda e: e.tag.split('}')[1]
data = zipfile.ZipFile(sys.argv[1]).read('xl/drawings/drawing1.xml')
for e in ET.fromstring(data).iter():
    if L(e) not in ('sp', 'cxnSp'):
        continue
    name = next(c for c in e.iter() if L(c) == 'cNvPr').get('name')
    style = next((c for c in e if L(c) == 'style'), None)
    refs = [] if style is None else ['%s=%s:%s' % (L(r), r.get('idx'), r[0].get('val') if len(r) else '-') for r in style]
    print(L(e), name, ' '.join(refs))
part = os.path.join(os.path.dirname(sys.argv[1]), 'drawing1.xml')
open(part, 'wb').write(data)
r = subprocess.run(['xmllint', '--noout', '--schema', sys.argv[2], part], capture_output=True, text=True)
print('schema', 'ok' if r.returncode == 0 else r.stderr)
SpreadsheetDrawing.from_tree(fromstring(data))
print('openpyxl ok')
)";
  const auto r = RunPython(dir, kStyles, Quote(dir / "written.zip") + " " + Quote(kSchema));
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  EXPECT_EQ("sp Left lnRef=2:accent1 fillRef=1:accent1 effectRef=0:accent1 fontRef=minor:lt1\n"
            "sp Right \n"
            "cxnSp Link \n"
            "schema ok\nopenpyxl ok\n",
            r.Output);
}

}  // namespace xlsx_drawing_shapes_test
}  // namespace
}  // namespace dzv
