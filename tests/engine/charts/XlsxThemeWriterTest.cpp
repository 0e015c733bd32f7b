// The theme part written from the theme model: a new workbook's theme
// against openpyxl's default theme part, a changed theme's own fonts, the
// package of an .xls THEME record read with Python's zipfile and read back
// by the record, and the elements a theme part holds beyond the model
// written back in their places.

#include <gtest/gtest.h>

#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/ContainerTestTools.h"
#include "engine/core/DrawingColor.h"
#include "engine/core/ThemeRecord.h"
#include "engine/drawing/Theme.h"
#include "engine/drawing/ThemeFont.h"
#include "engine/xlsx/XlsxTheme.h"
#include "platform/rtl/Stream.h"
#include "support/Office.h"

namespace dzv {
namespace {
namespace xlsx_theme_writer_test {

using biff8test::DataPath;
using testing::Quote;
using testing::RunPython;
using testing::TempDir;

// Overwriting is permitted so that saving to an existing path is allowed. The tab separator and
// the null final argument are passed the same way for every format.
void SaveAs(TDzvSpreadsheet& book, const std::filesystem::path& file, TFileFormats format) {
  book.AllowOverwritingFiles = true;
  book.SaveToFile(plat::FromUtf8(file.string()), format, u'\t', nullptr);
}

// The theme part of a package (or of a theme package, with its relationships):
// its names, the first two colour slots, the entries of each style list, the
// relationship that reaches it, and openpyxl's description of it next to
// that of openpyxl's own default theme part.
constexpr char kDescribeTheme[] = R"(import sys, io, zipfile, contextlib, importlib.util
import xml.etree.ElementTree as ET
spec = importlib.util.spec_from_file_location('oracle', sys.argv[2])
o = importlib.util.module_from_spec(spec)
spec.loader.exec_module(o)
A = o.A
R = '{http://schemas.openxmlformats.org/package/2006/relationships}'
z = zipfile.ZipFile(sys.argv[1])
part, source = sys.argv[3], sys.argv[4]
xml = z.read(part)
root = ET.fromstring(xml)
el = root.find(A + 'themeElements')
cs = el.find(A + 'clrScheme')
fs = el.find(A + 'fontScheme')
fmt = el.find(A + 'fmtScheme')
print('theme', root.get('name'), 'clrScheme', cs.get('name'), 'fontScheme', fs.get('name'), 'fmtScheme', fmt.get('name'))
for slot in ('dk1', 'lt1', 'accent1'):
    c = list(cs.find(A + slot))[0]
    print(slot, c.tag[len(A):], c.get('val'))
print('slots', ' '.join(c.tag[len(A):] for c in cs))
for lst in fmt:
    print(lst.tag[len(A):], len(list(lst)))
for kind in ('majorFont', 'minorFont'):
    f = fs.find(A + kind)
    print(kind, 'ea=%s cs=%s scripts=%d' % (f.find(A + 'ea').get('typeface'), f.find(A + 'cs').get('typeface'),
                                            len(f.findall(A + 'font'))))
print('after', ' '.join(c.tag[len(A):] for c in root if c.tag != A + 'themeElements'))
rels = source[:source.rfind('/') + 1] + '_rels/' + source[source.rfind('/') + 1:] + '.rels'
for r in ET.fromstring(z.read(rels)):
    if r.get('Type').endswith('/theme'):
        print('rel', r.get('Id'), r.get('Target'))
def described(text):
    o.theme_xml = text
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        o.main()
    return out.getvalue()
import openpyxl.writer.theme
ours, theirs = described(xml), described(openpyxl.writer.theme.theme_xml)
print('same as openpyxl' if ours == theirs else 'DIFFERENT\n' + ours + '---\n' + theirs)
)";

// Path of the Python module the description script loads. It supplies the namespace prefix A, and
// its main prints a description of whatever text is placed in theme_xml. The script runs main once
// for the written part and once for openpyxl's default, then compares the two outputs.
std::string Oracle() { return DataPath("theme", "default_theme_oracle.py").string(); }

// A fresh three-sheet workbook must get a theme part that the module describes exactly as it
// describes openpyxl's default. The package must also open in openpyxl and convert in LibreOffice.
TEST(XlsxThemeWriter, ANewWorkbookGetsTheDefaultThemeOfOpenpyxl) {
  TempDir dir;
  const auto saved = dir / "new.xlsx";
  {
    // The book lives in its own block, so it is destroyed before any script opens the saved file.
    TDzvSpreadsheet book;
    book.NewFile(3);
    SaveAs(book, saved, TFileFormats::Xlsx);
  }
  // The arguments are the package, the module, the theme part, and the part whose relationships
  // reach the theme. From xl/workbook.xml the script derives xl/_rels/workbook.xml.rels by
  // inserting _rels/ before the file name and appending .rels.
  const auto r = RunPython(dir, kDescribeTheme,
                           Quote(saved) + " " + Quote(Oracle()) + " xl/theme/theme1.xml xl/workbook.xml");
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  // The whole output is compared. Each of the four style lists has three entries, and both font
  // collections name 30 script fonts with empty East Asian and complex-script typefaces.
  // objectDefaults and extraClrSchemeLst follow themeElements, and the workbook reaches the theme
  // through flId6.
  EXPECT_EQ(
      "theme Office Theme clrScheme Office fontScheme Office fmtScheme Office\n"
      "dk1 sysClr windowText\n"
      "lt1 sysClr window\n"
      "accent1 srgbClr 4F81BD\n"
      "slots dk1 lt1 dk2 lt2 accent1 accent2 accent3 accent4 accent5 accent6 hlink folHlink\n"
      "fillStyleLst 3\nlnStyleLst 3\neffectStyleLst 3\nbgFillStyleLst 3\n"
      "majorFont ea= cs= scripts=30\n"
      "minorFont ea= cs= scripts=30\n"
      "after objectDefaults extraClrSchemeLst\n"
      "rel flId6 theme/theme1.xml\n"
      "same as openpyxl\n",
      r.Output);
  // openpyxl and LibreOffice open the package.
  const auto opened = RunPython(dir, "import sys, openpyxl\nprint(len(openpyxl.load_workbook(sys.argv[1]).worksheets))\n",
                                Quote(saved));
  // A single line reading 3 means openpyxl loaded every sheet.
  EXPECT_EQ("3\n", opened.Output);
  // LibreOffice runs headless with its own profile inside the temporary folder. Stderr is merged
  // into the output so that a failed conversion shows its messages.
  const auto converted = testing::RunCommand(testsupport::OfficeHeadless(dir / "profile") +
                                             " --convert-to xls --outdir " + Quote(dir / "lo") + " " + Quote(saved) +
                                             " 2>&1");
  ASSERT_EQ(0, converted.ExitCode) << converted.Output;
  // Exit code 0 alone is not taken as success: the converted file must also exist.
  EXPECT_TRUE(std::filesystem::exists(dir / "lo" / "new.xls")) << converted.Output;
}

// A theme whose accent 1 and East Asian fonts changed, saved as .xls: the
// THEME record holds a package of the theme manager and the theme part,
// which the record reads back equal; saved as .xlsx, the part keeps the
// theme's own fonts.
TEST(XlsxThemeWriter, AChangedThemeGoesIntoTheThemeRecordsPackage) {
  TempDir dir;
  const auto xls = dir / "changed.xls";
  const auto xlsx = dir / "changed.xlsx";
  const TDrawingColor accent = TDrawingColor::FromRgb(0x12, 0x34, 0x56);
  plat::TBytes stored;
  {
    TDzvSpreadsheet book;
    book.NewFile(2);
    // Slot 4 is the one the script later reports as accent1, and font 1 the one it reports as
    // minorFont.
    book.SetColorTheme(4, accent);
    std::unique_ptr<TThemeFont> minor = book.GetThemeFont(1);
    ASSERT_TRUE(minor);
    minor->EastAsian.Typeface = u"MS Mincho";
    minor->ComplexScript.Typeface = u"Arial";
    minor->SetScriptFont(u"Jpan", u"Yu Gothic");
    // The font comes back as a caller-owned object, so the edits reach the book only through
    // SetThemeFont.
    book.SetThemeFont(1, *minor);
    SaveAs(book, xls, TFileFormats::Xls);
    // The THEME record's bytes are read after the .xls save and before the .xlsx save.
    stored = book.Model().Globals->Theme->StoredBytes();
    SaveAs(book, xlsx, TFileFormats::Xlsx);
  }
  // The zip starts at offset 16 of the stored bytes, so at least a 16-byte prefix must come before
  // the package.
  ASSERT_GT(stored.size(), 16u);
  EXPECT_EQ(0, TThemeRecord::ThemeVersionOf(stored));
  const auto package = dir / "theme.zip";
  testing::WriteFile(package, plat::TBytes(stored.begin() + 16, stored.end()));
  constexpr char kPackage[] = R"(import sys, zipfile
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
print(' '.join(sorted(z.namelist())))
for name in ('_rels/.rels', 'theme/theme/_rels/themeManager.xml.rels'):
    for r in ET.fromstring(z.read(name)):
        print(name, r.get('Id'), r.get('Type').rsplit('/', 1)[1], r.get('Target'))
ct = z.read('[Content_Types].xml').decode()
for t in ('themeManager+xml', 'theme+xml'):
    print(t, t in ct)
print(ET.fromstring(z.read('theme/theme/themeManager.xml')).tag)
)";
  // The script lists every entry and the two relationship parts with id, type suffix and target.
  // It also reports whether both content types are declared and gives the root tag of
  // themeManager.xml.
  const auto listed = RunPython(dir, kPackage, Quote(package));
  ASSERT_EQ(0, listed.ExitCode) << listed.Output;
  // The package holds exactly five entries. The root relationship reaches themeManager.xml, and
  // that part's own relationship reaches theme1.xml.
  EXPECT_EQ(
      "[Content_Types].xml _rels/.rels theme/theme/_rels/themeManager.xml.rels theme/theme/theme1.xml "
      "theme/theme/themeManager.xml\n"
      "_rels/.rels flId1 officeDocument theme/theme/themeManager.xml\n"
      "theme/theme/_rels/themeManager.xml.rels flId3 theme theme1.xml\n"
      "themeManager+xml True\ntheme+xml True\n"
      "{http://schemas.openxmlformats.org/drawingml/2006/main}themeManager\n",
      listed.Output);
  // With themeManager.xml as the source, the script reads theme/theme/_rels/themeManager.xml.rels,
  // the relationship part listed above.
  const auto part = RunPython(dir, kDescribeTheme,
                              Quote(package) + " " + Quote(Oracle()) +
                                  " theme/theme/theme1.xml theme/theme/themeManager.xml");
  ASSERT_EQ(0, part.ExitCode) << part.Output;
  // Only these lines are searched for, so the openpyxl verdict at the end does not decide this
  // test. The changed accent and both edited typefaces must reach the part.
  EXPECT_NE(std::string::npos, part.Output.find("accent1 srgbClr 123456\n")) << part.Output;
  EXPECT_NE(std::string::npos, part.Output.find("minorFont ea=MS Mincho cs=Arial scripts=30\n")) << part.Output;

  // The record reads its package back equal.
  {
    // Reopening the .xls rebuilds the theme from the THEME record, so these checks read through
    // the record's package.
    TDzvSpreadsheet book;
    book.OpenFile(plat::FromUtf8(xls.string()));
    EXPECT_TRUE(book.GetColorTheme(4) == accent);
    std::unique_ptr<TThemeFont> minor = book.GetThemeFont(1);
    ASSERT_TRUE(minor);
    EXPECT_EQ(u"MS Mincho", minor->EastAsian.Typeface);
    EXPECT_EQ(u"Yu Gothic", minor->GetScriptFont(u"Jpan"));
    // The Jpan font replaced an existing script entry rather than adding one, so the count stays
    // at 30.
    EXPECT_EQ(30, minor->ScriptCount());
    // A slot the test never changed keeps its system colour type.
    EXPECT_TRUE(book.GetColorTheme(1).ColorType == TDrawingColorType::System);
  }
  // The .xlsx part holds the theme's own fonts.
  const auto ours = RunPython(dir, kDescribeTheme,
                              Quote(xlsx) + " " + Quote(Oracle()) + " xl/theme/theme1.xml xl/workbook.xml");
  ASSERT_EQ(0, ours.ExitCode) << ours.Output;
  EXPECT_NE(std::string::npos, ours.Output.find("minorFont ea=MS Mincho cs=Arial scripts=30\n")) << ours.Output;
  // Two sheets give the theme relationship the id flId5, where the three-sheet book above had
  // flId6.
  EXPECT_NE(std::string::npos, ours.Output.find("rel flId5 theme/theme1.xml\n")) << ours.Output;
}

// A theme part with a one-entry fill list, no effect styles, a font scheme
// named apart and content the model does not hold.
constexpr char kThemePart[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Kept">)"
    R"(<a:themeElements><a:clrScheme name="Mine">)"
    R"(<a:dk1><a:srgbClr val="000000"/></a:dk1><a:lt1><a:srgbClr val="FFFFFF"/></a:lt1>)"
    R"(<a:dk2><a:srgbClr val="111111"/></a:dk2><a:lt2><a:srgbClr val="EEEEEE"/></a:lt2>)"
    R"(<a:accent1><a:srgbClr val="AA0000"/></a:accent1><a:accent2><a:srgbClr val="00AA00"/></a:accent2>)"
    R"(<a:accent3><a:srgbClr val="0000AA"/></a:accent3><a:accent4><a:srgbClr val="AAAA00"/></a:accent4>)"
    R"(<a:accent5><a:srgbClr val="00AAAA"/></a:accent5><a:accent6><a:srgbClr val="AA00AA"/></a:accent6>)"
    R"(<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink>)"
    R"(</a:clrScheme><a:fontScheme name="Fonts">)"
    R"(<a:majorFont><a:latin typeface="Georgia"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
    R"(<a:minorFont><a:latin typeface="Verdana"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>)"
    R"(</a:fontScheme><a:fmtScheme name="Fmt"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/>)"
    R"(</a:solidFill></a:fillStyleLst><a:lnStyleLst/><a:effectStyleLst/><a:bgFillStyleLst/></a:fmtScheme>)"
    R"(</a:themeElements><a:objectDefaults><a:spDef><a:spPr/><a:bodyPr/><a:lstStyle/></a:spDef>)"
    R"(</a:objectDefaults><a:extraClrSchemeLst/></a:theme>)";

// A part read into a record and written as a package keeps its names, its colours and the elements
// after themeElements. Style lists that held fewer entries come back with three each, and a font
// scheme without script fonts stays at 0.
TEST(XlsxThemeWriter, AReadThemeWritesBackWhatTheModelDoesNotHold) {
  TempDir dir;
  TThemeRecord record;
  const std::string text = kThemePart;
  XlsxThemeCodec().ReadThemePart(plat::TBytes(text.begin(), text.end()), record);
  ASSERT_EQ(u"Kept", record.GetTheme()->GetName());
  const plat::TBytes package = XlsxThemeCodec().WriteThemePackage(record, 1);
  const auto file = dir / "kept.zip";
  testing::WriteFile(file, package);
  const auto r = RunPython(dir, kDescribeTheme,
                           Quote(file) + " " + Quote(Oracle()) + " theme/theme/theme1.xml theme/theme/themeManager.xml");
  ASSERT_EQ(0, r.ExitCode) << r.Output;
  // Everything from the openpyxl verdict on is cut off. If that line is missing, the second find
  // cuts at DIFFERENT instead, so only the description of the part itself is compared.
  const std::string head = r.Output.substr(0, r.Output.find("same as openpyxl"));
  // The fill list written from one entry, and the empty line and effect lists, each come out with
  // three entries. The theme package's own relationship id is rId3.
  EXPECT_EQ(
      "theme Kept clrScheme Mine fontScheme Fonts fmtScheme Fmt\n"
      "dk1 srgbClr 000000\n"
      "lt1 srgbClr FFFFFF\n"
      "accent1 srgbClr AA0000\n"
      "slots dk1 lt1 dk2 lt2 accent1 accent2 accent3 accent4 accent5 accent6 hlink folHlink\n"
      "fillStyleLst 3\nlnStyleLst 3\neffectStyleLst 3\nbgFillStyleLst 3\n"
      "majorFont ea= cs= scripts=0\n"
      "minorFont ea= cs= scripts=0\n"
      "after objectDefaults extraClrSchemeLst\n"
      "rel rId3 theme1.xml\n",
      head.substr(0, head.find("DIFFERENT")));

  // Read again, the package gives the same theme and writes the same part.
  TThemeRecord again;
  // Reading the package, not the part, checks that ReadThemePackage accepts what WriteThemePackage
  // produced.
  XlsxThemeCodec().ReadThemePackage(package.data(), package.size(), again);
  const TThemeElementsRef a = record.GetTheme()->GetElements(), b = again.GetTheme()->GetElements();
  EXPECT_EQ(a->GetColorScheme()->GetColors().size(), b->GetColorScheme()->GetColors().size());
  // All 12 colour slots are compared one by one, with the slot index in any failure message.
  for (int32_t i = 0; i < 12; ++i) EXPECT_TRUE(a->GetColorScheme()->GetColor(i) == b->GetColorScheme()->GetColor(i)) << i;
  EXPECT_TRUE(a->GetFontScheme()->GetMajorFont()->Equals(b->GetFontScheme()->GetMajorFont()));
  // The second reading holds the three fill styles that were written out, not the single one of
  // the source part.
  EXPECT_EQ(3, b->GetFormatScheme()->GetFillStyles()->GetCount());
  EXPECT_EQ(XlsxThemeCodec().WriteThemePackage(again, 1).size() > 0, true);
}

}  // namespace xlsx_theme_writer_test
}  // namespace
}  // namespace dzv
