// A small workbook written through the OpenXML writer and the font, fill,
// border and colour writers, checked with openpyxl and xmllint.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "XlsxTestSupport.h"
#include "engine/containers/OpenXmlWriter.h"
#include "engine/core/ExcelGradient.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "engine/xlsx/XlsxFontReaderWriter.h"

namespace dzv {
namespace {
namespace xlsx_styles_write_check_test {

using testing::Quote;
using testing::RunCommand;
using testing::RunPython;
using testing::TempDir;

// Content types for the styles part and the workbook part that WriteStyles and WriteWorkbook
// create.
constexpr char16_t kStylesContentType[] = u"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr char16_t kWorkbookContentType[] =
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

// Wraps the font writer's output in its own font element; every font in this file passes the same
// null, false and true arguments.
void WriteFontElement(TOpenXmlWriter& w, const TDzvFont& font, const TDzvApplyFont& apply) {
  w.WriteStartElement(u"font");
  TXlsxFontReaderWriter::WriteFont(nullptr, w, font, false, apply, true);
  w.WriteEndElement();
}

// The differential flag is passed through, so the same helper writes both cell fills and the dxf
// fill.
void WriteFillElement(TOpenXmlWriter& w, const TDzvFillPattern& fill, bool differential,
                      const TDzvApplyFillPattern& apply) {
  w.WriteStartElement(u"fill");
  TXlsxFillReaderWriter::WriteFill(nullptr, w, fill, false, apply, differential);
  w.WriteEndElement();
}

void WriteBorderElement(TOpenXmlWriter& w, const TDzvBorders& borders, bool differential,
                        const TDzvApplyBorders& apply) {
  w.WriteStartElement(u"border");
  TXlsxBorderReaderWriter::WriteBorder(nullptr, w, borders, false, differential, nullptr, apply);
  w.WriteEndElement();
}

// Writes one xf that points at zero-based positions in the fonts, fills and borders lists. Each
// apply attribute is given false as its default and is true only for a nonzero index. For example,
// WriteXf(w, 1, 2, 1) points at the Courier font, the gray0625 fill and the diagonal border, with
// all three apply attributes true.
void WriteXf(TOpenXmlWriter& w, int32_t font, int32_t fill, int32_t border) {
  w.WriteStartElement(u"xf");
  w.WriteAttributeInt(u"numFmtId", 0);
  w.WriteAttributeInt(u"fontId", font);
  w.WriteAttributeInt(u"fillId", fill);
  w.WriteAttributeInt(u"borderId", border);
  w.WriteAttributeInt(u"xfId", 0);
  w.WriteAttributeBoolDef(u"applyFont", font != 0, false);
  w.WriteAttributeBoolDef(u"applyFill", fill != 0, false);
  w.WriteAttributeBoolDef(u"applyBorder", border != 0, false);
  w.WriteEndElement();
}

// Writes the styles part and relates it to the workbook as id 3, apart from the sheet's id 1. The
// count attributes (2, 4, 2) must match the elements written, and the write order fixes the
// indices that WriteXf refers to.
void WriteStyles(TOpenXmlWriter& w) {
  const TDzvApplyFillPattern cellFill = TDzvApplyFillPattern::CreateAll(true);
  w.CreatePart(u"/xl/styles.xml", kStylesContentType);
  w.AddPartRelationship(u"/xl/workbook.xml", w.Namespaces()[TOfficeNamespace::RelStyles], 3);
  w.WriteStartMainDocument(u"styleSheet", false);

  w.WriteStartElement(u"fonts");
  w.WriteAttributeInt(u"count", 2);
  WriteFontElement(w, TDzvFont::Create(u"Calibri", 220, TExcelColor::FromTheme(1, 0), TFontScheme::Minor, 0, 2,
                                       TDzvUnderline::None, 0),
                   TDzvApplyFont());
  // Every style flag except subscript, so kCheck expects superscript and all seven boolean flags
  // True. A size of 290 twentieths is read back as 14.5.
  WriteFontElement(w, TDzvFont::Create(u"Courier New", 290, TExcelColor::FromArgb(0xFF1F4E79u), TFontScheme::Major,
                                       238, 3, TDzvUnderline::DoubleAccounting, 0x1FF & ~FsSubscript),
                   TDzvApplyFont());
  w.WriteEndElement();

  w.WriteStartElement(u"fills");
  w.WriteAttributeInt(u"count", 4);
  // Fills 0 and 1 are the none and gray125 pair. Fill 2, the pattern A1 uses, takes a red
  // foreground and a theme 4 background with tint -0.25. Fill 3 is a 45-degree linear gradient
  // whose last stop is a theme colour, so kCheck expects the theme number 5 there instead of an
  // rgb value.
  TDzvFillPattern fill = TDzvFillPattern::Init();
  WriteFillElement(w, fill, false, cellFill);
  fill.Pattern = TDzvPatternStyle::Gray125;
  WriteFillElement(w, fill, false, cellFill);
  fill.Pattern = TDzvPatternStyle::Gray0625;
  fill.FgColor = TExcelColor::FromArgb(0xFFFF0000u);
  fill.BgColor = TExcelColor::FromTheme(4, -0.25);
  WriteFillElement(w, fill, false, cellFill);
  TDzvFillPattern gradient = TDzvFillPattern::Init();
  gradient.SetGradient(std::make_shared<TExcelLinearGradient>(
      std::vector<TGradientStop>{TGradientStop::Create(0, TExcelColor::FromArgb(0xFFFFFFFFu)),
                                 TGradientStop::Create(0.5, TExcelColor::FromArgb(0xFF00B050u)),
                                 TGradientStop::Create(1, TExcelColor::FromTheme(5, 0))},
      45));
  WriteFillElement(w, gradient, false, cellFill);
  w.WriteEndElement();

  w.WriteStartElement(u"borders");
  w.WriteAttributeInt(u"count", 2);
  TDzvBorders borders = TDzvBorders::Init();
  WriteBorderElement(w, borders, false, TDzvApplyBorders());
  borders.DiagonalStyle = TDzvDiagonalBorder::Both;
  // DiagonalStyle Both makes kCheck read diagonalUp and diagonalDown as True; the right side stays
  // unset and reads as None.
  borders.Diagonal = TDzvOneBorder::Create(TDzvBorderStyle::MediumDashDot, TExcelColor::FromArgb(0xFF7030A0u));
  borders.Left = TDzvOneBorder::Create(TDzvBorderStyle::Thick, TExcelColor::FromIndex(3));
  WriteBorderElement(w, borders, false, TDzvApplyBorders());
  w.WriteEndElement();

  w.WriteStartElement(u"cellStyleXfs");
  WriteXf(w, 0, 0, 0);
  w.WriteEndElement();
  // xf 0 is the plain default, xf 1 (used by A1 through s=1) takes font 1, fill 2 and border 1,
  // and xf 2 (used by A2) takes only the gradient fill 3.
  w.WriteStartElement(u"cellXfs");
  WriteXf(w, 0, 0, 0);
  WriteXf(w, 1, 2, 1);
  WriteXf(w, 0, 3, 0);
  w.WriteEndElement();
  w.WriteStartElement(u"cellStyles");
  w.WriteStartElement(u"cellStyle");
  w.WriteAttribute(u"name", u"Normal");
  w.WriteAttributeInt(u"xfId", 0);
  w.WriteAttributeInt(u"builtinId", 0);
  w.WriteEndElement();
  w.WriteEndElement();

  // One dxf in which only the bottom edge is flagged, so kCheck expects a dotted bottom, no top,
  // and no fill or font.
  w.WriteStartElement(u"dxfs");
  w.WriteStartElement(u"dxf");
  TDzvBorders bottom = TDzvBorders::Init();
  bottom.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Dotted, TExcelColor::FromArgb(0xFF00FF00u));
  TDzvApplyBorders applyBottom = TDzvApplyBorders::CreateTracking();
  applyBottom.Bottom = true;
  // A differential fill and font with nothing flagged leave no trace.
  WriteFillElement(w, TDzvFillPattern::Init(), true, TDzvApplyFillPattern());
  WriteFontElement(w, TDzvFont::Default(), TDzvApplyFont::CreateTracking());
  WriteBorderElement(w, bottom, true, applyBottom);
  w.WriteEndElement();
  w.WriteEndElement();
  w.WriteEndDocument();
}

// Writes the workbook part, related to the package root, with a single sheet "Data". The sheet's
// relationship id 1 must match the id the sheet part is later related with. The sheet part and the
// styles part follow, and Close completes the package.
void WriteWorkbook(plat::TStream& stream) {
  TOpenXmlWriter w(&stream, false, true);
  w.CreatePart(u"/xl/workbook.xml", kWorkbookContentType);
  w.AddPartRelationship(u"", w.Namespaces()[TOfficeNamespace::RelOfficeDocument], 1);
  w.WriteStartMainDocument(u"workbook", true);
  w.WriteStartElement(u"sheets");
  w.WriteStartElement(u"sheet");
  w.WriteAttribute(u"name", u"Data");
  w.WriteAttributeInt(u"sheetId", 1);
  w.WriteRelIdAttribute(u"id", 1);
  w.WriteEndElement();
  w.WriteEndElement();
  w.WriteEndDocument();

  TSheetRelationship sheet;
  // Fills in the part name, content type, relationship type and root element for sheet 0.
  w.NextSheetPart(0, false, sheet);
  w.CreatePart(sheet.PartName, sheet.ContentType);
  w.AddPartRelationship(u"/xl/workbook.xml", sheet.RelationshipType, 1);
  w.WriteStartMainDocument(sheet.RootElement, true);
  w.WriteStartElement(u"dimension");
  w.WriteRangeAttribute(u"ref", TXlsCellRange::Create(0, 0, 1, 0), false);
  w.WriteEndElement();
  w.WriteStartElement(u"sheetData");
  w.WriteStartElement(u"row");
  w.WriteAttributeInt(u"r", 1);
  w.WriteStartElement(u"c");
  // This must come out as A1, since kCheck reads the value 3 from A1; the next cell writes its
  // address as literal text instead.
  w.WriteCellAddressAttribute(u"r", TCellAddress::Create(1, 1));
  w.WriteAttributeInt(u"s", 1);
  w.WriteElementNumber(u"v", 3.0);
  w.WriteEndElement();
  w.WriteEndElement();
  w.WriteStartElement(u"row");
  w.WriteAttributeInt(u"r", 2);
  w.WriteStartElement(u"c");
  w.WriteAttribute(u"r", u"A2");
  w.WriteAttributeInt(u"s", 2);
  w.WriteAttribute(u"t", u"inlineStr");
  w.WriteStartElement(u"is");
  // The leading space, & and < must survive the write: kCheck compares the text exactly, and
  // xmllint rejects a part with unescaped markup.
  w.WriteExcelString(nullptr, u" spaced & <marked>");
  w.WriteEndElement();
  w.WriteEndElement();
  w.WriteEndElement();
  w.WriteStartElement(u"row");  // an empty row vanishes
  w.WriteEndElement();
  w.WriteEndElement();
  w.WriteEndDocument();

  // The styles part is written last, after both earlier parts are complete.
  WriteStyles(w);
  w.Close();
}

// Loads the saved book with openpyxl, collects each checked value under a key, prints every key
// whose value differs from the expected one and exits 1 if any differ.
constexpr char kCheck[] = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Data"]
a1, a2 = ws["A1"], ws["A2"]
f = a1.font
got = {
  "value": (a1.value, a2.value),
  "font": (f.name, f.sz, f.b, f.i, f.strike, f.outline, f.shadow, f.condense, f.extend, f.u, f.vertAlign,
           f.color.rgb, f.family, f.charset, f.scheme),
  "pattern": (a1.fill.patternType, a1.fill.fgColor.rgb, a1.fill.bgColor.theme, a1.fill.bgColor.tint),
  "gradient": (a2.fill.type, a2.fill.degree, [(s.position, s.color.rgb if s.color.type == "rgb" else s.color.theme)
                                              for s in a2.fill.stop]),
  "border": (a1.border.diagonalUp, a1.border.diagonalDown, a1.border.diagonal.style, a1.border.diagonal.color.rgb,
             a1.border.left.style, a1.border.left.color.indexed, a1.border.right.style),
  "dxf": [(d.border.bottom.style if d.border else None, d.border.top.style if d.border and d.border.top else None,
           d.fill, d.font) for d in wb._differential_styles.dxf],
}
want = {
  "value": (3, " spaced & <marked>"),
  "font": ("Courier New", 14.5, True, True, True, True, True, True, True, "doubleAccounting", "superscript",
           "FF1F4E79", 3, 238, "major"),
  "pattern": ("gray0625", "FFFF0000", 4, -0.25),
  "gradient": ("linear", 45, [(0, "FFFFFFFF"), (0.5, "FF00B050"), (1, 5)]),
  "border": (True, True, "mediumDashDot", "FF7030A0", "thick", 10, None),
  "dxf": [("dotted", None, None, None)],
}
bad = [(k, got[k], want[k]) for k in want if got[k] != want[k]]
for b in bad:
  print("mismatch", b)
sys.exit(1 if bad else 0)
)";

// Saves to memory and writes the bytes to a file, then checks them twice: openpyxl must read back
// the given values, and every XML and .rels file in the unzipped package must pass xmllint.
TEST(XlsxStylesWriteCheck, OpenpyxlReadsTheValuesGiven) {
  plat::TMemoryStream stream;
  WriteWorkbook(stream);
  TempDir dir;
  testing::WriteFile(dir / "book.xlsx", stream.Bytes());
  const auto check = RunPython(dir, kCheck, Quote(dir / "book.xlsx"));
  EXPECT_EQ(check.ExitCode, 0) << check.Output;

  // Unzips into a new x folder; mkdir fails if the folder already exists, so this relies on a
  // fresh TempDir.
  const auto unzip = RunCommand("cd " + Quote(dir.Path()) + " && mkdir x && cd x && unzip -q ../book.xlsx");
  ASSERT_EQ(unzip.ExitCode, 0) << unzip.Output;
  // -print0 with -0 keeps file names such as [Content_Types].xml intact, and -n1 lints one file
  // per call. xargs fails if any call fails, which stops the chain, so the sorted file list
  // reaches the output only when every file passed.
  const auto lint = RunCommand("cd " + Quote(dir / "x") +
                               " && find . -type f \\( -name '*.xml' -o -name '*.rels' \\) -print0 | "
                               "xargs -0 -n1 xmllint --noout && find . -type f | sort");
  EXPECT_EQ(lint.ExitCode, 0) << lint.Output;
  EXPECT_NE(lint.Output.find("./xl/styles.xml"), std::string::npos) << lint.Output;
  EXPECT_NE(lint.Output.find("./[Content_Types].xml"), std::string::npos) << lint.Output;
}

}  // namespace xlsx_styles_write_check_test
}  // namespace
}  // namespace dzv
