// The predefined table styles and the formats table styles give the cells
// of a table, under and over conditional formats; the conditional-format
// blocks of the workbook API. The style definitions are checked against the
// document they come from, read by Python; saved blocks by openpyxl.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/core/ConditionalFormats.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/TableStyles.h"
#include "engine/core/TestHelpers.h"
#include "engine/formulas/TableDefinition.h"
#include "engine/xlsx/BuiltinTableStyles.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/xlsx/XlsxTable.h"
#include "engine/xlsx/XlsxTableStyleFormat.h"

namespace dzv {
namespace {

using biff8test::Quote;
namespace fs = std::filesystem;
using xlsxtest::Python;

// tests/data's sibling src holds the document the styles are built from.
const fs::path kPresets =
    fs::path(DVX_TEST_DATA_DIR).parent_path().parent_path() / "src/engine/xlsx/presets/presetTableStyles.xml";

std::string ColorText(const TExcelColor& color) {
  if (color.ColorType != TColorType::Theme) return "other";
  char tint[32];
  std::snprintf(tint, sizeof tint, "%.4f", color.Tint);
  return "theme " + std::to_string(color.GetThemeIndex()) + " tint " + tint;
}

// What a cell shows: its fill colour, bold flag and font colour.
std::string Shown(const TDzvFormat& format) {
  const std::string fill =
      format.FillPattern.Pattern == TDzvPatternStyle::None ? "none" : ColorText(format.FillPattern.FgColor);
  return "fill " + fill + (format.Font.Style & FsBold ? " bold" : "") + " font " + ColorText(format.Font.Color);
}

class XlsxTableStyles : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() { MakePackages("make_tables.py"); }

  static TDzvFormat Styled(TDzvSpreadsheet& book, int32_t row, int32_t col) {
    TDzvFormat format = TDzvFormat::Null();
    std::shared_ptr<TDrawingConditionalFormat> drawing;
    const TDzvFormat own = book.GetFormat(book.GetCellFormat(row, col));
    book.ConditionallyModifiedFormat(own, row, format, drawing, true, col);
    return format.IsNull() ? own : format;
  }
};

TEST_F(XlsxTableStyles, TheBuiltInStylesLoadAsTheDocumentHasThem) {
  EXPECT_EQ(144, BuiltinTableStyles::Count());
  const TXlsxTableStyleRecord* style = nullptr;
  const TDXFRecordList* dxfs = nullptr;
  ASSERT_TRUE(BuiltinTableStyles::TryGetStyle(u"TableStyleMedium28", style, dxfs));
  EXPECT_EQ(7, dxfs->Count());
  ASSERT_NE(nullptr, style->GetElement(0));
  EXPECT_EQ(6, style->GetElement(0)->DxfId);
  ASSERT_TRUE(BuiltinTableStyles::TryGetStyle(u"tablestylemedium9", style, dxfs));
  EXPECT_EQ(u"TableStyleMedium9", style->Name);
  EXPECT_FALSE(BuiltinTableStyles::TryGetStyle(u"MyStyle", style, dxfs));
  EXPECT_EQ(nullptr, style);
  EXPECT_EQ(nullptr, dxfs);
  // Every style of the document, with the count of its elements that name
  // a format (the document counts from 1: a dxfId of 0 names none) and the
  // size of its own list of formats.
  const std::string theirs = xlsxtest::PythonCode(
      "import sys, xml.etree.ElementTree as E\n"
      "for s in E.parse(sys.argv[1]).getroot():\n"
      "    named = [e for e in s.find('tableStyles')[0] if int(e.get('dxfId')) >= 1]\n"
      "    print(s.tag, len(named), len(s.find('dxfs')))\n",
      kPresets);
  std::string ours;
  for (const std::string& line : xlsxtest::Lines(theirs)) {
    const std::string name = line.substr(0, line.find(' '));
    ASSERT_TRUE(BuiltinTableStyles::TryGetStyle(plat::FromUtf8(name), style, dxfs)) << name;
    ours += name + " " + std::to_string(style->Count()) + " " + std::to_string(dxfs->Count()) + "\n";
  }
  EXPECT_EQ(theirs, ours);
}

TEST_F(XlsxTableStyles, CellsOfAMedium9TableShowTheStylesFillsAndFonts) {
  // The formats the style's header row, first row stripe and whole table
  // elements name, as the document has them.
  const std::string theirs = xlsxtest::PythonCode(
      "import sys, xml.etree.ElementTree as E\n"
      "s = E.parse(sys.argv[1]).getroot().find('TableStyleMedium9')\n"
      "dxfs = s.find('dxfs'); e = {x.get('type'): dxfs[int(x.get('dxfId')) - 1] for x in s.iter('tableStyleElement')}\n"
      "def color(c): return 'theme %s tint %.4f' % (c.get('theme'), float(c.get('tint', '0')))\n"
      "def fill(d): return color(d.find('fill/patternFill/fgColor'))\n"
      "font = lambda d: color(d.find('font/color'))\n"
      "print('fill ' + fill(e['headerRow']) + (' bold' if e['headerRow'].find('font/b') is not None else '') +\n"
      "      ' font ' + font(e['headerRow']))\n"
      "print('fill ' + fill(e['firstRowStripe']) + ' font ' + font(e['wholeTable']))\n"
      "print('fill ' + fill(e['wholeTable']) + ' font ' + font(e['wholeTable']))\n",
      kPresets);
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  // B1 a header cell, C2 the first data row, C3 the second.
  EXPECT_EQ(theirs, Shown(Styled(book, 1, 2)) + "\n" + Shown(Styled(book, 2, 3)) + "\n" + Shown(Styled(book, 3, 3)) +
                        "\n");

  // A red font stays red under the white header; a cell's own fill stays.
  TDzvFormat red = book.GetFormat(book.GetCellFormat(1, 2));
  red.Font.Color = TExcelColor::FromArgb(0xFFFF0000);
  book.SetCellFormat(1, 2, book.AddFormat(red));
  EXPECT_TRUE(Styled(book, 1, 2).Font.Color.Equal(TExcelColor::FromArgb(0xFFFF0000)));
  EXPECT_TRUE(Styled(book, 1, 2).Font.Style & FsBold);
  TDzvFormat yellow = book.GetFormat(book.GetCellFormat(2, 3));
  yellow.FillPattern.Pattern = TDzvPatternStyle::Solid;
  yellow.FillPattern.FgColor = TExcelColor::FromArgb(0xFFFFFF00);
  book.SetCellFormat(2, 3, book.AddFormat(yellow));
  EXPECT_TRUE(Styled(book, 2, 3).FillPattern.FgColor.Equal(TExcelColor::FromArgb(0xFFFFFF00)));

  // Without the table-styles flag, or outside the table, nothing changes.
  TDzvFormat format = TDzvFormat::Null();
  std::shared_ptr<TDrawingConditionalFormat> drawing;
  book.ConditionallyModifiedFormat(book.GetFormat(0), 3, format, drawing, false, 3);
  EXPECT_TRUE(format.IsNull());
  book.ConditionallyModifiedFormat(book.GetFormat(0), 3, format, drawing, true, 9);
  EXPECT_TRUE(format.IsNull());

  // A rule cellIs > 5 puts its fill over the style on C3 (7), not on C2.
  auto rule = TConditionalCellIsRule::Create(1, false, TCellIsOperator::GreaterThan, u"=5", u"");
  rule->Def().ApplyFill = TCondFmtApplyFill::CreateAll(true);
  rule->Def().Fill.Pattern = TDzvPatternStyle::Solid;
  rule->Def().Fill.FgColor = TExcelColor::FromArgb(0xFF00FF00);
  rule->Def().Fill.BgColor = TExcelColor::FromArgb(0xFF00FF00);
  TConditionalFormat block;
  SetConditionalFormat(block, {TXlsCellRange::Create(2, 3, 9, 3)}, {rule}, false);
  EXPECT_EQ(0, book.AddConditionalFormat(block));
  const TDzvFillPattern ruled = Styled(book, 3, 3).FillPattern;
  EXPECT_TRUE(ruled.FgColor.Equal(TExcelColor::FromArgb(0xFF00FF00)) ||
              ruled.BgColor.Equal(TExcelColor::FromArgb(0xFF00FF00)));
  EXPECT_EQ(xlsxtest::Lines(theirs)[1], Shown(Styled(book, 4, 3)));  // C4 (2), a first row stripe
}

// A custom style set through the workbook API is counted by slot 201, gives
// the cells of a table that names it their formats, and is written to the
// styles part (read back by ElementTree) and to an .xls file's table style
// records (read back by the engine).
TEST_F(XlsxTableStyles, CustomStylesAreOneListForTheSlotsTheCellsAndBothFormats) {
  TDzvSpreadsheet closed;
  EXPECT_EQ(2, dzvtest::CoreErrorOf([&] { closed.GetTableStyleCount(); }));
  EXPECT_EQ(2, dzvtest::CoreErrorOf([&] { closed.RenameTableStyle(u"A", u"B"); }));

  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(folder_->File("totals.xlsx").string()));
  EXPECT_EQ(0, book.GetTableStyleCount());
  const TExcelColor red = TExcelColor::FromArgb(0xFFFF0000);
  const auto style = std::make_shared<TCustomTableStyle>();
  style->SetName(u"Mine");
  style->SetTable(true);
  // The header row: a red solid fill (a differential format's solid fill
  // takes its background colour).
  style->InitSection(1);
  TTableFormat& header = *style->GetSection(1)->Format;
  header.ApplyFill = TTableApplyFill::Create(true, false, true);
  header.Fill.Pattern = TDzvPatternStyle::Solid;
  header.Fill.BgColor = red;
  book.SetTableStyle(*style);
  EXPECT_EQ(1, book.GetTableStyleCount());
  EXPECT_TRUE(book.HasTableStyle(u"MINE"));
  EXPECT_EQ(nullptr, book.GetTableStyle(u"Yours"));

  // Table1 takes the style: its header cells show the red fill.
  std::shared_ptr<ITableDefinition> definition = book.GetTable(u"Table1");
  ASSERT_NE(nullptr, definition);
  TTableStyle info = definition->GetStyle();
  info.Name = u"mine";
  definition->SetStyle(info);
  book.SetTable(*definition);
  EXPECT_TRUE(Styled(book, 1, 2).FillPattern.FgColor.Equal(red));

  // Names: replaced in place, renamed in place, checked.
  style->SetName(u"Second");
  book.SetTableStyle(*style);
  book.RenameTableStyle(u"Mine", u"Other");
  EXPECT_EQ(u"Other", book.GetTableStyleByIndex(1)->GetName());
  EXPECT_EQ(u"Second", book.GetTableStyleByIndex(2)->GetName());
  EXPECT_EQ(202, dzvtest::CoreErrorOf([&] { book.RenameTableStyle(u"Other", u"SECOND"); }));
  EXPECT_EQ(201, dzvtest::CoreErrorOf([&] { book.RenameTableStyle(u"Missing", u"Third"); }));
  EXPECT_EQ(200, dzvtest::CoreErrorOf([&] { book.RenameTableStyle(u"Other", u""); }));
  EXPECT_EQ(156, dzvtest::CoreErrorOf([&] { book.RenameTableStyle(u"Other", plat::UString(256, u'x')); }));
  try {
    book.GetTableStyleByIndex(0);
    FAIL() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(5, e.ErrorCode);
    EXPECT_NE(plat::UString::npos, e.Message().find(u"\"Index\"")) << plat::ToUtf8(e.Message());
  }
  EXPECT_EQ(5, dzvtest::CoreErrorOf([&] { book.DeleteTableStyleByIndex(3); }));

  const fs::path saved = folder_->File("custom_styles.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  EXPECT_EQ("Other 1 headerRow FFFF0000\nSecond 1 headerRow FFFF0000\n",
            xlsxtest::PythonCode(
                "import sys, zipfile, xml.etree.ElementTree as E\n"
                "n = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
                "s = E.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/styles.xml'))\n"
                "dxfs = list(s.find(n + 'dxfs'))\n"
                "for t in s.find(n + 'tableStyles'):\n"
                "    for e in t:\n"
                "        f = dxfs[int(e.get('dxfId'))].find(n + 'fill/' + n + 'patternFill/' + n + 'bgColor')\n"
                "        print(t.get('name'), t.get('count'), e.get('type'), f.get('rgb'))\n",
                saved));

  const fs::path xls = folder_->File("custom_styles.xls");
  book.SaveToFile(plat::FromUtf8(xls.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(xls.string()));
  ASSERT_EQ(2, again.GetTableStyleCount());
  const std::shared_ptr<ICustomTableStyle> back = again.GetTableStyle(u"OTHER");
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(u"Other", back->GetName());
  EXPECT_TRUE(back->GetTable());
  ASSERT_NE(nullptr, back->GetSection(1));
  EXPECT_EQ(nullptr, back->GetSection(0));
  EXPECT_TRUE(back->GetSection(1)->Format->Fill.BgColor.Equal(red));

  again.DeleteTableStyleByIndex(1);
  EXPECT_EQ(u"Second", again.GetTableStyleByIndex(1)->GetName());
  EXPECT_EQ(201, dzvtest::CoreErrorOf([&] { again.DeleteTableStyle(u"Other"); }));
  again.DeleteTableStyle(u"second");
  EXPECT_EQ(0, again.GetTableStyleCount());
  book.ClearTableStyles();
  EXPECT_EQ(0, book.GetTableStyleCount());
}

// A style of three elements over tables built in the test: the whole table
// with red outer and blue inner lines, the first column green, the last
// column blue.
TEST_F(XlsxTableStyles, ElementsApplyInTheirOrderWithBordersByEdge) {
  const TExcelColor red = TExcelColor::FromArgb(0xFFFF0000), blue = TExcelColor::FromArgb(0xFF0000FF),
                    green = TExcelColor::FromArgb(0xFF00FF00), black = TExcelColor::FromArgb(0xFF000000);
  TDXFRecordList dxfs;
  auto whole = std::make_unique<TDXFRecord>();
  whole->EnsureBorders();
  for (TDzvOneBorder* side : {&whole->Borders.Left, &whole->Borders.Right, &whole->Borders.Top, &whole->Borders.Bottom})
    *side = TDzvOneBorder::Create(TDzvBorderStyle::Thin, red);
  whole->ApplyBorders.Left = whole->ApplyBorders.Right = whole->ApplyBorders.Top = whole->ApplyBorders.Bottom = true;
  whole->OutsideBorders->Horizontal = whole->OutsideBorders->Vertical = TDzvOneBorder::Create(TDzvBorderStyle::Thin, blue);
  whole->OutsideBorders->HasHorizontal = whole->OutsideBorders->HasVertical = true;
  dxfs.Add(std::move(whole));
  for (const TExcelColor& color : {green, blue}) {
    auto font = std::make_unique<TDXFRecord>();
    font->EnsureFont();
    font->Font.Color = color;
    font->ApplyFont.Color = true;
    dxfs.Add(std::move(font));
  }
  TXlsxTableStyleRecord style;
  style.SetElement(0, 0, 1);  // wholeTable
  style.SetElement(3, 1, 1);  // firstColumn
  style.SetElement(4, 2, 1);  // lastColumn

  TXlsxTable table;
  table.Range = TXlsCellRange::Create(0, 0, 2, 2);
  table.ShowFirstColumn = table.ShowLastColumn = true;
  TDzvFormat own = TDzvFormat::Null();
  own.Borders = TDzvBorders::Init();
  own.Font.Color = black;
  const TDzvFormat defaultFormat = own;
  const auto sides = [](const TDzvFormat& f) {
    std::string text;
    for (const TDzvOneBorder* side : {&f.Borders.Left, &f.Borders.Top, &f.Borders.Right, &f.Borders.Bottom})
      text += side->Style == TDzvBorderStyle::None ? '-'
              : side->Style == TDzvBorderStyle::Thick ? 'K'
              : side->Color.Equal(TExcelColor::FromArgb(0xFFFF0000)) ? 'R' : 'B';
    return text;
  };
  // Sides left, top, right, bottom: outer edges red, inner lines blue.
  std::optional<TDzvFormat> f = XlsxTableStyleCellFormat(table, style, dxfs, own, defaultFormat, 0, 0);
  ASSERT_TRUE(f);
  EXPECT_EQ("RRBB", sides(*f));
  f = XlsxTableStyleCellFormat(table, style, dxfs, own, defaultFormat, 1, 1);
  EXPECT_EQ("BBBB", sides(*f));
  f = XlsxTableStyleCellFormat(table, style, dxfs, own, defaultFormat, 2, 2);
  EXPECT_EQ("BBRR", sides(*f));
  EXPECT_TRUE(f->Font.Color.Equal(blue));  // the last column
  // A cell's own bottom line stays; the other sides take the style's.
  TDzvFormat lined = own;
  lined.Borders.Bottom = TDzvOneBorder::Create(TDzvBorderStyle::Thick, black);
  f = XlsxTableStyleCellFormat(table, style, dxfs, lined, defaultFormat, 1, 1);
  EXPECT_EQ("BBBK", sides(*f));
  // Outside the table: nothing.
  EXPECT_FALSE(XlsxTableStyleCellFormat(table, style, dxfs, own, defaultFormat, 3, 1));
  // A one-column table: the first column element comes later and wins.
  table.Range = TXlsCellRange::Create(0, 4, 2, 4);
  f = XlsxTableStyleCellFormat(table, style, dxfs, own, defaultFormat, 1, 4);
  EXPECT_TRUE(f->Font.Color.Equal(green));
  // A font of its own colour keeps it.
  TDzvFormat purple = own;
  purple.Font.Color = TExcelColor::FromArgb(0xFF800080);
  f = XlsxTableStyleCellFormat(table, style, dxfs, purple, defaultFormat, 1, 4);
  EXPECT_TRUE(f->Font.Color.Equal(TExcelColor::FromArgb(0xFF800080)));
}

TEST_F(XlsxTableStyles, ConditionalFormatBlocksAreAddedReadReplacedAndDeleted) {
  TDzvSpreadsheet book;
  book.NewFile(1);
  auto rule = TConditionalCellIsRule::Create(1, false, TCellIsOperator::GreaterThan, u"=5", u"");
  rule->Def().ApplyFont.Style = true;
  rule->Def().Font.Style = FsBold;
  TConditionalFormat block;
  SetConditionalFormat(block, {TXlsCellRange::Create(1, 1, 4, 2)}, {rule}, false);
  EXPECT_EQ(0, book.AddConditionalFormat(block));
  EXPECT_EQ(1, book.GetConditionalFormatCount());
  TConditionalFormat back = book.GetConditionalFormat(1);
  ASSERT_EQ(1u, back.Ranges.size());
  EXPECT_EQ(4, back.Ranges[0].Bottom);
  ASSERT_EQ(1u, back.Rules.size());
  EXPECT_EQ(TConditionType::CellIs, back.Rules[0]->Kind);
  SetConditionalFormat(block, {TXlsCellRange::Create(2, 3, 6, 3)}, {rule}, false);
  EXPECT_EQ(1, book.AddConditionalFormat(block));

  for (const int32_t index : {0, 3}) {
    try {
      book.GetConditionalFormat(index);
      FAIL() << index << ": no error";
    } catch (const EDudoZovCoreException& e) {
      EXPECT_EQ(5, e.ErrorCode);
      EXPECT_NE(plat::UString::npos, e.Message().find(u"ConditionalFormatIndex")) << plat::ToUtf8(e.Message());
    }
  }
  try {
    SetConditionalFormat(block, {TXlsCellRange::Create(0, 1, 2, 2)}, {rule}, false);
    book.AddConditionalFormat(block);
    FAIL() << "no error";
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(3, e.ErrorCode);
  }
  EXPECT_EQ(2, book.GetConditionalFormatCount());

  const fs::path saved = folder_->File("blocks.xlsx");
  book.SaveToFile(plat::FromUtf8(saved.string()), TFileFormats::Xlsx, u'\t', nullptr);
  EXPECT_EQ("A1:B4 cellIs greaterThan ['5']\nC2:C6 cellIs greaterThan ['5']\n",
            xlsxtest::PythonCode("import sys, openpyxl\n"
                                 "s = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "for r in sorted(s.conditional_formatting, key=lambda c: str(c.sqref)):\n"
                                 "    for x in r.rules: print(r.sqref, x.type, x.operator, x.formula)\n",
                                 saved));

  book.DeleteConditionalFormat(1);
  EXPECT_EQ(1, book.GetConditionalFormatCount());
  EXPECT_EQ(3, book.GetConditionalFormat(1).Ranges[0].Left);
  book.ClearConditionalFormats();
  EXPECT_EQ(0, book.GetConditionalFormatCount());
}

}  // namespace
}  // namespace dzv
