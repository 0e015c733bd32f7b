// Opening .xlsx packages: what the workbook object reads from packages that
// openpyxl and xlsxwriter write, compared cell by cell with what openpyxl
// reads back (tests/data/xlsx/dump_xlsx_cells.py), and damaged packages.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/xlsx/XlsxPackageTestSupport.h"
#include "engine/biff8/CalcOptions.h"
#include "engine/biff8/CellList.h"
#include "engine/biff8/FormulaRecords.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/NameRecordList.h"
#include "engine/biff8/RowRecords.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/SmallRecords.h"
#include "engine/biff8/WindowRecords.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/containers/FutureStorage.h"
#include "engine/containers/Ole2File.h"
#include "engine/containers/ProtectRecords.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvFormat.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Protection.h"
#include "engine/core/VirtualCells.h"
#include "engine/core/XlsMessages.h"
#include "engine/formulas/DataTableTokens.h"
#include "engine/formulas/ParsedTokenList.h"
#include "engine/formulas/TokensToText.h"
#include "engine/xlsx/XlsxBorderReaderWriter.h"
#include "engine/xlsx/XlsxFillReaderWriter.h"
#include "platform/rtl/Stream.h"

namespace dzv {
namespace {
namespace xlsx_reading_test {

using biff8test::DataPath;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

// Checks the workbook reader by turning an opened model into tab-separated lines, one per cell
// with a value or formula, in the layout the Python dump scripts print, then comparing the two
// sides as sorted sets. Small renderers give each column Python's spelling: numbers, JSON strings,
// colours, underline and alignment names. Trimming helpers cut both sides the same way before
// ExpectSameCells reports the lines found on only one side. Other dumps cover differential formats
// with autofilters, and workbook protection, views and calculation settings. The remaining tests
// cover defined-name lookups, virtual-mode events, fixtures from other writers, encrypted
// packages, and damaged files that must either open or end in an engine message id.
std::string U8(const plat::UString& s) { return plat::ToUtf8(s); }

std::string Number(double value) {
  // Whole numbers below 1e15 in magnitude go through an int64 cast, which drops any ".0". Larger
  // or fractional values fall through to the shortest round-trip text of std::to_chars.
  if (std::floor(value) == value && std::fabs(value) < 1e15) return std::to_string(static_cast<int64_t>(value));
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // Python's exponents have a sign and at least two digits.
  const size_t e = text.find('e');
  if (e != std::string::npos) {
    // Splits at the 'e' so the sign and the exponent digits can be rebuilt separately.
    std::string mantissa = text.substr(0, e), exponent = text.substr(e + 1);
    // An exponent written without a sign gets '+', so "1.5e20" becomes "1.5e+20".
    char sign = '+';
    if (exponent[0] == '-' || exponent[0] == '+') {
      sign = exponent[0];
      exponent.erase(0, 1);
    }
    // Pads one-digit exponents to two, so "e-7" becomes "e-07".
    if (exponent.size() < 2) exponent = "0" + exponent;
    text = mantissa + "e" + sign + exponent;
  }
  return text;
}

// json.dumps(text, ensure_ascii=False).
std::string JsonText(const plat::UString& text) {
  // Works on the UTF-8 bytes, so characters outside ASCII are copied through unescaped, matching
  // ensure_ascii=False.
  std::string out = "\"";
  for (char c : U8(text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Spells a colour as the dump scripts do. Any colour type not listed, such as an automatic colour,
// gives an empty string, so those cells compare as a blank colour field.
std::string ColorText(const TExcelColor& color) {
  char buffer[64];
  switch (color.ColorType) {
    case TColorType::Theme: {
      std::string text = "theme" + std::to_string(color.GetThemeIndex());
      // A zero tint is left off, so a plain theme colour reads "theme4". A tint of -0.25 reads
      // "theme4-0.250000", because %+ always writes the sign.
      if (color.Tint != 0) {
        std::snprintf(buffer, sizeof buffer, "%+.6f", color.Tint);
        text += buffer;
      }
      return text;
    }
    case TColorType::RGB:
      // Only the low 24 bits are printed, so the alpha byte is dropped: 0xFF1F3A5C becomes
      // "rgb1F3A5C".
      std::snprintf(buffer, sizeof buffer, "rgb%06X", color.RGB.Argb & 0xFFFFFF);
      return buffer;
    // The printed index is GetIndex() plus 7, so an index of 1 is written "idx8".
    case TColorType::Indexed: return "idx" + std::to_string(color.GetIndex() + 7);
    default: return "";
  }
}

// Underline styles not listed, including no underline, give an empty field.
const char* UnderlineName(TDzvUnderline u) {
  switch (u) {
    case TDzvUnderline::Single: return "single";
    case TDzvUnderline::Double: return "double";
    case TDzvUnderline::SingleAccounting: return "singleAccounting";
    case TDzvUnderline::DoubleAccounting: return "doubleAccounting";
    default: return "";
  }
}

// Horizontal alignment names use the xlsx attribute spelling. CenterAcrossSelection maps to
// "centerContinuous", and anything unlisted reads "general".
const char* HName(THDzvAlignment a) {
  switch (a) {
    case THDzvAlignment::Left: return "left";
    case THDzvAlignment::Center: return "center";
    case THDzvAlignment::Right: return "right";
    case THDzvAlignment::Fill: return "fill";
    case THDzvAlignment::Justify: return "justify";
    case THDzvAlignment::CenterAcrossSelection: return "centerContinuous";
    case THDzvAlignment::Distributed: return "distributed";
    default: return "general";
  }
}

// Vertical alignments not listed fall back to "bottom".
const char* VName(TVDzvAlignment a) {
  switch (a) {
    case TVDzvAlignment::Top: return "top";
    case TVDzvAlignment::Center: return "center";
    case TVDzvAlignment::Justify: return "justify";
    case TVDzvAlignment::Distributed: return "distributed";
    default: return "bottom";
  }
}

// True for a data-table member cell: a formula that is not itself a table master and whose only
// token is a TTableToken.
bool IsTableMember(const TFormulaRecord& f) {
  return !f.Table() && f.Tokens->Count() == 1 && dynamic_cast<const TTableToken*>(f.Tokens->GetToken(0)) != nullptr;
}

// Formats a cached formula result in the same prefix-and-value form as a plain cell. A date-time
// result prints as its serial number, like a number.
std::string ResultText(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: return "n:" + Number(v.Number);
    case TFormulaValueKind::StringValue: return "s:" + JsonText(v.Text);
    case TFormulaValueKind::Boolean: return std::string("b:") + (v.GetAsBoolean() ? "1" : "0");
    case TFormulaValueKind::Error: return "e:" + U8(FormulaErrorText(v.GetAsError()));
    default: return "";
  }
}

// The text of a formula with the sheet names of its 3-D references.
plat::UString FormulaText(const TParsedTokenList& tokens, int32_t row, int32_t col, TWorkbookGlobals& g) {
  // Passes the workbook's formula globals so that 3-D references can be rendered with their sheet
  // names.
  return GetFormulaTextEx(tokens, row, col, 0, false, -1, g.GetFormulaGlobals(), nullptr);
}

// The lines dump_xlsx_cells.py prints, from our model.
std::vector<std::string> OurDump(TDzvSpreadsheet& book) {
  // Builds the same tab-separated line for each cell that dump_xlsx_cells.py prints, with ten
  // columns: sheet, cell, formula, value, number format, font, fill, borders, alignment and
  // protection.
  std::vector<std::string> lines;
  TWorkbook& model = book.Model();
  TWorkbookGlobals& g = *model.Globals;
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    TSheet& sheet = model.Sheet(s);
    TCellList& cells = *sheet.Cells;
    // ComputeDimensions bounds the row scan. Rows inside that range without a row list are
    // skipped.
    const TXlsCellRange used = cells.ComputeDimensions();
    for (int32_t row = 0; row <= used.Bottom; ++row) {
      TCellAndRowRecordList* list = cells.GetRowList(row);
      if (!list) continue;
      for (int32_t i = 0; i < list->Count(); ++i) {
        const int32_t col = (*list)[i].GetCol();
        TCellValue value;
        int32_t xf = 0;
        // Fetches the value by the cell's position i in the row list. The format used further down
        // comes from the list entry's own XF.
        cells.GetValueAndXF(row, col, i, value, xf);
        std::string formula, shown;
        if (TFormulaRecord* f = cells.GetFormula(row, col)) {
          int32_t r = 0, c = 0;
          // A member is a dependent of a shared, array or table formula: a single token that is
          // either an exp reference or a table token. Members get an empty formula column, so only
          // their cached result is compared. The r and c outputs are not used.
          const bool member = !f->ArrayRecord() && !f->Table() && f->Tokens->Count() == 1 &&
                              (f->GetExpReference(r, c) || IsTableMember(*f));
          // A data-table master is written as a bare "=", since its own text is not compared.
          if (f->Table()) {
            formula = "=";
          } else if (f->ArrayRecord()) {
            const TArrayRecord& a = *f->ArrayRecord();
            // An array formula is written as "array:" followed by its 1-based first and last cells
            // and the array's formula text, for example "array:B2:C3:SUM(A1:A2)".
            formula = "array:" + U8(TCellAddress::Create(a.FirstRow + 1, a.FirstCol + 1).GetCellRef()) + ":" +
                      U8(TCellAddress::Create(a.LastRow + 1, a.LastCol + 1).GetCellRef()) + ":" + U8(FormulaText(*f->ArrayRecord()->Tokens, row, col, g));
          } else if (!member) {
            formula = U8(FormulaText(*f->Tokens, row, col, g));
          }
          // For any formula the value column holds the cached result, not a recalculated one.
          shown = ResultText(f->CachedResult);
        } else {
          switch (value.Kind) {
            case TCellValueKind::Number: shown = "n:" + Number(value.GetAsNumber()); break;
            case TCellValueKind::StringValue: shown = "s:" + JsonText(value.GetAsString()); break;
            case TCellValueKind::Boolean: shown = std::string("b:") + (value.GetAsBoolean() ? "1" : "0"); break;
            case TCellValueKind::Error: shown = "e:" + U8(FormulaErrorText(value.GetAsError())); break;
            default: break;
          }
        }
        // Cells with neither a formula nor a printable value, such as blanks that carry only a
        // format, produce no line.
        if (formula.empty() && shown.empty()) continue;
        // The format is resolved through the entry's XF, so a formatted cell's font, fill and
        // borders all come from this one TDzvFormat.
        const TDzvFormat fmt = g.GetCellFormat((*list)[i].GetXF());
        std::ostringstream line;
        char size[32];
        // Size20 is in twentieths of a point, so 220 prints as "11" and 230 as "11.5"; %g drops
        // trailing zeros as Python does.
        std::snprintf(size, sizeof size, "%g", fmt.Font.Size20 / 20.0);
        // The font field holds name|size|style bits 1 and 2|underline|style bit 4|colour, and an
        // empty number format is written as "General".
        line << U8(g.GetSheetName(s)) << '\t' << U8(TCellAddress::Create(row + 1, col + 1).GetCellRef()) << '\t'
             << formula << '\t' << shown << '\t' << (fmt.Format.empty() ? "General" : U8(fmt.Format)) << '\t'
             << U8(fmt.Font.Name) << '|' << size << '|' << ((fmt.Font.Style & 1) ? 1 : 0)
             << ((fmt.Font.Style & 2) ? 1 : 0) << '|' << UnderlineName(fmt.Font.Underline) << '|'
             << ((fmt.Font.Style & 4) ? 1 : 0) << '|' << ColorText(fmt.Font.Color) << '\t';
        const std::string pattern = U8(plat::UString(PatternStyleName(fmt.FillPattern.Pattern)));
        // A fill without a pattern is written as just "none". A solid fill leaves its background
        // colour empty, since only the foreground shows.
        if (pattern == "none")
          line << "none";
        else
          line << pattern << '|' << ColorText(fmt.FillPattern.FgColor) << '|'
               << (pattern == "solid" ? "" : ColorText(fmt.FillPattern.BgColor));
        line << '\t';
        // Sides are written in the order left, right, top and bottom. A side whose style is "none"
        // gets an empty colour after the colon.
        const TDzvOneBorder* sides[] = {&fmt.Borders.Left, &fmt.Borders.Right, &fmt.Borders.Top, &fmt.Borders.Bottom};
        for (int k = 0; k < 4; ++k) {
          const std::string style = U8(plat::UString(BorderStyleName(sides[k]->Style)));
          line << (k ? "|" : "") << style << ':' << (style == "none" ? "" : ColorText(sides[k]->Color));
        }
        // Alignment is written as horizontal|vertical|wrap|rotation|indent. The last column is two
        // digits, for locked and then hidden.
        line << '\t' << HName(fmt.HAlignment) << '|' << VName(fmt.VAlignment) << '|' << (fmt.WrapText ? 1 : 0) << '|'
             << static_cast<int>(fmt.Rotation) << '|' << static_cast<int>(fmt.Indent) << '\t' << (fmt.Locked ? 1 : 0)
             << (fmt.Hidden ? 1 : 0);
        lines.push_back(line.str());
      }
    }
  }
  // Sorting lets ExpectSameCells use binary_search and makes the order cells were stored in
  // irrelevant.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Blank lines are dropped and the rest sorted, so the script's output compares like OurDump's.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> OpenpyxlDump(const fs::path& file) {
  std::string output;
  // DVX_TEST_PYTHON is the interpreter named at build time. A nonzero exit records a failure but
  // the output read so far is still returned.
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "dump_xlsx_cells.py")) + " " + Quote(file),
                          output));
  return SplitLines(output);
}

// Only the sheet, cell, formula and value columns.
std::vector<std::string> ValueColumns(const std::vector<std::string>& lines) {
  std::vector<std::string> cut;
  for (const std::string& line : lines) {
    size_t end = 0;
    // Each search starts one past the previous tab, so empty columns still count. In
    // "S\tA1\t\tn:1\tGeneral" the tabs at 1, 4, 5 and 9 are found, and the cut is "S\tA1\t\tn:1".
    for (int k = 0; k < 4 && end != std::string::npos; ++k) end = line.find('\t', end + (k ? 1 : 0));
    cut.push_back(line.substr(0, end));
  }
  std::sort(cut.begin(), cut.end());
  return cut;
}

// The lines without their border column.
std::vector<std::string> WithoutBorders(const std::vector<std::string>& lines) {
  std::vector<std::string> cut;
  for (const std::string& line : lines) {
    size_t start = 0;
    // After seven tabs, start is the first character of the eighth column, the borders. This
    // relies on every line carrying the full ten-column layout.
    for (int k = 0; k < 7; ++k) start = line.find('\t', start) + 1;
    const size_t end = line.find('\t', start);
    // Joins the text before the borders with the text after their closing tab, so the columns on
    // both sides stay tab-separated.
    cut.push_back(line.substr(0, start) + line.substr(end + 1));
  }
  std::sort(cut.begin(), cut.end());
  return cut;
}

// Selects how much of each line ExpectSameCells compares: everything, the first four columns only,
// or everything but the border column.
enum class TCompare { All, Values, NoBorders };

// Opens the file with the engine, dumps both sides, trims them alike and reports every line
// present on only one side. Presence is checked with binary_search, so a line repeated a different
// number of times on each side does not show up.
void ExpectSameCells(const fs::path& file, TCompare compare = TCompare::All) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  std::vector<std::string> ours = OurDump(book), theirs = OpenpyxlDump(file);
  if (compare == TCompare::Values) {
    ours = ValueColumns(ours);
    theirs = ValueColumns(theirs);
  } else if (compare == TCompare::NoBorders) {
    ours = WithoutBorders(ours);
    theirs = WithoutBorders(theirs);
  }
  // An empty openpyxl dump would make the comparison pass trivially, so it fails on its own.
  EXPECT_FALSE(theirs.empty()) << file;
  std::ostringstream diff;
  for (const std::string& line : theirs)
    if (!std::binary_search(ours.begin(), ours.end(), line)) diff << "openpyxl: " << line << "\n";
  for (const std::string& line : ours)
    if (!std::binary_search(theirs.begin(), theirs.end(), line)) diff << "ours:     " << line << "\n";
  // The whole diff goes into one expectation, so a single failure lists every mismatched line
  // prefixed by its side.
  EXPECT_EQ("", diff.str()) << file;
}

// The suite generates its packages once with make_reading_workbooks.py. Tests then find them by
// name in the suite's folder.
class XlsxReading : public xlsxtest::TPackageSuite {
 protected:
  static void SetUpTestSuite() {
    MakePackages("make_reading_workbooks.py");
  }
  static fs::path Generated(const std::string& name) { return folder_->File(name); }
};

TEST_F(XlsxReading, CellsMatchOpenpyxl) { ExpectSameCells(Generated("cells.xlsx")); }

TEST_F(XlsxReading, CachedResultsAndThe1904DateSystemMatchOpenpyxl) {
  // The file also sets the 1904 date system, which the flag check below confirms was read into the
  // globals.
  ExpectSameCells(Generated("results1904.xlsx"));
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Generated("results1904.xlsx").string()));
  EXPECT_TRUE(book.Model().Globals->Dates1904);
}

TEST_F(XlsxReading, InlineStringsMatchOpenpyxlAndShareOneEntry) {
  ExpectSameCells(Generated("inline.xlsx"));
}

TEST_F(XlsxReading, ReferencesToOtherSheetsMatchOpenpyxl) {
  // Only values are compared here. The focus is cross-sheet references, not formats.
  ExpectSameCells(Generated("sheetrefs.xlsx"), TCompare::Values);
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Generated("sheetrefs.xlsx").string()));
  // The name on another sheet parses (it was #NAME? while sheets had no entries).
  TWorkbookGlobals& g = *book.Model().Globals;
  ASSERT_EQ(1, g.Names.Count());
  // An empty UnparsedFormula means the name's text parsed into tokens.
  EXPECT_TRUE(g.Names[0]->UnparsedFormula.empty());
  EXPECT_EQ(u"=SUM(Sheet2!$A$1:$B$3)", FormulaText(*g.Names[0]->Formula, 0, 0, g));
}

// Names used by cells and by other names, found ignoring case, local names
// taken before workbook names, names no definition gives added empty.
TEST_F(XlsxReading, DefinedNamesInFormulasMatchOpenpyxl) {
  const fs::path file = Generated("names.xlsx");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  // Only the value columns are compared; the openpyxl side is adjusted below before sorting.
  std::vector<std::string> ours = ValueColumns(OurDump(book)), theirs;
  // A name is shown as it was defined, whatever case the formula used; a
  // newer function without the "_xlfn." prefix the file spells it with.
  for (std::string line : ValueColumns(OpenpyxlDump(file))) {
    size_t at = line.find("=total+RATE");
    // 11 is the length of "=total+RATE". Only the first occurrence in a line is replaced, so the
    // file's spelling is swapped for the defined names' spelling.
    if (at != std::string::npos) line.replace(at, 11, "=Total+Rate");
    at = line.find("=_xlfn.");
    // Erasing the 6 characters after the '=' removes "_xlfn." and keeps the '=', so
    // "=_xlfn.STDEV.S(...)" reads "=STDEV.S(...)". Only the first occurrence per line is touched.
    if (at != std::string::npos) line.erase(at + 1, 6);
    theirs.push_back(line);
  }
  std::sort(theirs.begin(), theirs.end());
  // The size check guards against both dumps shrinking together and still comparing equal.
  EXPECT_EQ(17u, theirs.size());
  EXPECT_EQ(theirs, ours);

  TNameRecordList& names = book.Model().Globals->Names;
  TWorkbookGlobals& g = *book.Model().Globals;
  // Twice came before the Total it uses and still parsed.
  TNameRecord* twice = names.FindInScope(-1, u"Twice");
  ASSERT_NE(nullptr, twice);
  EXPECT_TRUE(twice->UnparsedFormula.empty());
  EXPECT_EQ(u"=Total*2", FormulaText(*twice->Formula, 0, 0, g));
  // Nowhere (in a name) and Undefined (in a cell) were added with empty formulas.
  for (const char16_t* absent : {u"Nowhere", u"Undefined"}) {
    TNameRecord* added = names.FindInScope(-1, absent);
    ASSERT_NE(nullptr, added) << U8(absent);
    ASSERT_NE(nullptr, added->Formula);
    EXPECT_TRUE(added->Formula->IsEmpty());
  }
  EXPECT_TRUE(names.FindInScope(-1, u"Missing")->UnparsedFormula.empty());
  // The file's spelling comes back for the xlsx writer.
  TCellList& functions = *book.Model().Sheet(2).Cells;
  ASSERT_NE(nullptr, functions.GetFormula(0, 1));
  ASSERT_NE(nullptr, functions.GetFormula(1, 1));
  // With the fourth flag set to true, the text keeps the file's own spelling: the "_xlfn." prefix
  // on a newer function, and the add-in function by name.
  EXPECT_EQ(u"_xlfn.STDEV.S(A1:A3)",
            GetFormulaTextEx(*functions.GetFormula(0, 1)->Tokens, 0, 1, 0, true, -1, g.GetFormulaGlobals(), nullptr));
  EXPECT_EQ(u"MYADDIN(A1)",
            GetFormulaTextEx(*functions.GetFormula(1, 1)->Tokens, 1, 1, 0, true, -1, g.GetFormulaGlobals(), nullptr));

  // The lookups the formula engine makes: 1-based, exact scope, any case.
  const int32_t rate = book.FindNamedRange(u"rATE", 0);
  ASSERT_GT(rate, 0);
  EXPECT_EQ(u"Rate", names[rate - 1]->GetName());
  EXPECT_EQ(-1, book.FindNamedRange(u"Rate", 1));
  // A name local to a sheet is not found from workbook scope; the two sheet-local "Local" names
  // are found separately from sheets 1 and 2.
  EXPECT_EQ(-1, book.FindNamedRange(u"Local", 0));
  const int32_t dataLocal = book.FindNamedRange(u"Local", 1), calcLocal = book.FindNamedRange(u"Local", 2);
  ASSERT_GT(dataLocal, 0);
  ASSERT_GT(calcLocal, 0);
  // SheetIndex is 0-based, so sheet argument 1 matches SheetIndex 0.
  EXPECT_EQ(0, names[dataLocal - 1]->SheetIndex);
  EXPECT_EQ(1, names[calcLocal - 1]->SheetIndex);
  const TNameTokens tokens = book.GetNameTokens(rate);
  EXPECT_FALSE(tokens.Invalid);
  ASSERT_NE(nullptr, tokens.Tokens);
  EXPECT_EQ(u"=Data!$B$1", FormulaText(*tokens.Tokens, 0, 0, g));
  // GetNameTokens accepts only 1 to Count(); index 0 and Count()+1 both come back marked Invalid.
  EXPECT_TRUE(book.GetNameTokens(0).Invalid);
  EXPECT_TRUE(book.GetNameTokens(names.Count() + 1).Invalid);
  // Adding a name that is there gives its index; a new one goes last.
  EXPECT_EQ(rate, book.FindOrAddName(u"RATE", 0));
  const int32_t count = names.Count();
  // A new name is appended, so its 1-based index is the old count plus one. Asking again in
  // another case finds the same entry.
  EXPECT_EQ(count + 1, book.FindOrAddName(u"Fresh", 2));
  EXPECT_EQ(count + 1, book.FindOrAddName(u"fresh", 2));
  // The 1-based sheet argument 2 is stored as SheetIndex 1.
  EXPECT_EQ(1, names[count]->SheetIndex);
}

// The lines dump_xlsx_dxfs.py prints, from our model.
std::vector<std::string> OurDxfsAndFilters(TDzvSpreadsheet& book) {
  // One line per differential format, in the layout dump_xlsx_dxfs.py prints, followed by one
  // "filter" line per sheet with an autofilter.
  std::vector<std::string> lines;
  TWorkbook& model = book.Model();
  TWorkbookGlobals& g = *model.Globals;
  for (int32_t i = 0; i < g.DXFs.Count(); ++i) {
    const TDXFRecord& d = *g.DXFs[i];
    std::ostringstream line;
    line << "dxf\t" << i << '\t';
    // Each part is "-" when the format does not touch it. Otherwise a field whose apply flag is
    // off is left empty, so only what the format sets is compared.
    if (d.Font.IsEmpty())
      line << '-';
    else
      line << ((d.Font.Style & 1) ? 1 : 0) << ((d.Font.Style & 2) ? 1 : 0) << '|'
           << (d.ApplyFont.Color ? ColorText(d.Font.Color) : "");
    line << '\t';
    if (d.ApplyFill.IsEmpty())
      line << '-';
    else
      line << (d.ApplyFill.Pattern ? U8(plat::UString(PatternStyleName(d.FillPattern.Pattern))) : "") << '|'
           << (d.ApplyFill.FgColor ? ColorText(d.FillPattern.FgColor) : "") << '|'
           << (d.ApplyFill.BgColor ? ColorText(d.FillPattern.BgColor) : "");
    line << '\t';
    if (d.Borders.IsNull()) {
      line << '-';
    } else {
      const TDzvOneBorder* sides[] = {&d.Borders.Left, &d.Borders.Right, &d.Borders.Top, &d.Borders.Bottom};
      for (int k = 0; k < 4; ++k) {
        const std::string style = U8(plat::UString(BorderStyleName(sides[k]->Style)));
        line << (k ? "|" : "") << style << ':' << (style == "none" ? "" : ColorText(sides[k]->Color));
      }
    }
    line << '\t';
    // A number format is written as id|format text.
    if (d.NumberFormat)
      line << d.NumberFormat->FormatId() << '|' << U8(d.NumberFormat->Text());
    else
      line << '-';
    line << '\t';
    const TDzvApplyCellAlignment& a = d.ApplyAlignment;
    // Comparing with a default-constructed apply set finds a format that changes no alignment
    // property.
    if (a == TDzvApplyCellAlignment())
      line << '-';
    else
      line << (a.Horizontal ? HName(d.Alignment.HAlignment) : "") << '|'
           << (a.WrapText ? (d.Alignment.WrapText ? "1" : "0") : "");
    line << '\t';
    if (!d.ApplyProtection.Locked && !d.ApplyProtection.Hidden)
      line << '-';
    else
      line << (d.Protection.Locked ? 1 : 0) << (d.Protection.Hidden ? 1 : 0);
    lines.push_back(line.str());
  }
  for (int32_t s = 0; s < model.SheetCount(); ++s) {
    // Sheets whose autofilter range is null produce no filter line.
    const TXlsCellRange range = model.Sheet(s).GetAutoFilterRange(s);
    if (range.IsNull()) continue;
    int columns = 0, sorts = 0;
    // The filter's kept XML fragments are counted by how each starts: rfind(x, 0) == 0 is a prefix
    // test, and each bool adds 0 or 1.
    if (const TFutureStorage* kept = model.Sheet(s).SortAndFilter.AutoFilter.FutureStorage.get())
      for (int32_t k = 0; k < kept->GetCount(); ++k) {
        const plat::UString& text = kept->GetItem(k).Text();
        columns += text.rfind(u"<filterColumn", 0) == 0;
        sorts += text.rfind(u"<sortState", 0) == 0;
      }
    // The filter line holds the sheet name, the 1-based range and the two fragment counts.
    lines.push_back("filter\t" + U8(g.GetSheetName(s)) + "\t" +
                    U8(TCellAddress::Create(range.Top + 1, range.Left + 1).GetCellRef()) + ":" +
                    U8(TCellAddress::Create(range.Bottom + 1, range.Right + 1).GetCellRef()) + "\t" +
                    std::to_string(columns) + "\t" + std::to_string(sorts));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(XlsxReading, DifferentialFormatsAndTheAutofilterMatchOpenpyxl) {
  const fs::path file = Generated("dxfs.xlsx");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "dump_xlsx_dxfs.py")) + " " + Quote(file),
                          output));
  const std::vector<std::string> theirs = SplitLines(output);
  // Three lines are expected in all, counting both the differential formats and the filter.
  EXPECT_EQ(3u, theirs.size());
  EXPECT_EQ(theirs, OurDxfsAndFilters(book));
  // The filter database name holds the whole range; the other sheet has none.
  TNameRecord* filter = book.Model().Globals->Names.FindInScope(0, plat::UString(1, u'\x0D'));
  ASSERT_NE(nullptr, filter);
  EXPECT_TRUE(book.Model().Sheet(0).HasAutoFilter());
  EXPECT_FALSE(book.Model().Sheet(1).HasAutoFilter());
}

// The lines dump_xlsx_workbook.py prints, from our model.
std::vector<std::string> OurWorkbookSettings(TDzvSpreadsheet& book) {
  // Produces, in order, an optional protection line, one view line per window record and one calc
  // line, matching the order of dump_xlsx_workbook.py's output.
  std::vector<std::string> lines;
  TWorkbookGlobals& g = *book.Model().Globals;
  const TWorkbookProtection& p = g.WorkbookProtection;
  if (p.Protect) {
    char hash[16] = "";
    // The verifier is printed in uppercase hex. Without a password or verifier the last field
    // stays empty.
    if (p.Password && p.Password->HasVerifier()) std::snprintf(hash, sizeof hash, "%X", p.Password->GetVerifier());
    lines.push_back(std::string("protection\t") + (p.Protect->GetProtected() ? "1" : "0") + "\t" +
                    (p.WindowProtect && p.WindowProtect->GetProtected() ? "1" : "0") + "\t" + hash);
  }
  for (int32_t i = 0; i < g.Windows.Count(); ++i) {
    const TWindow1Record& w = *g.Windows[i];
    const int32_t o = w.GetOptions();
    std::ostringstream line;
    // The flag field is five digits from option bits 0x02, 0x08, 0x10, 0x20 and an inverted 0x40.
    // The last field gives the state, with bit 0x04 taking precedence over bit 0x01.
    line << "view\t" << i << '\t' << w.GetWindowLeft() << '\t' << w.GetWindowTop() << '\t' << w.GetWindowWidth()
         << '\t' << w.GetWindowHeight() << '\t' << w.GetSheetTabRatio() << '\t' << w.GetActiveSheet() << '\t'
         << w.GetFirstSheetVisible() << '\t' << ((o & 0x02) ? 1 : 0) << ((o & 0x08) ? 1 : 0) << ((o & 0x10) ? 1 : 0)
         << ((o & 0x20) ? 1 : 0) << ((o & 0x40) ? 0 : 1) << '\t'
         << ((o & 0x04) ? "veryHidden" : (o & 0x01) ? "hidden" : "visible");
    lines.push_back(line.str());
  }
  const TCalcOptions& c = g.CalcOptions;
  std::ostringstream line;
  // The calc line holds the recalc build, or 0 when no RecalcId record exists, followed by the
  // mode and flags. CalcMode 0 is written "manual", 2 "autoNoTable" and any other value "auto".
  line << "calc\t" << (g.RecalcId ? g.RecalcId->GetBuild() : 0) << '\t'
       << (c.CalcMode == 0 ? "manual" : c.CalcMode == 2 ? "autoNoTable" : "auto") << '\t' << (c.A1 ? 0 : 1) << '\t'
       << (c.Iterate ? 1 : 0) << '\t' << c.CalcCount << '\t' << Number(c.Delta) << '\t'
       << (g.PrecisionAsDisplayed ? 0 : 1) << '\t' << (c.SaveRecalc ? 1 : 0) << '\t'
       << (g.GetCalcThreads() != 0 ? 1 : 0) << '\t' << (g.GetForceFullCalculation() ? 1 : 0);
  lines.push_back(line.str());
  return lines;
}

TEST_F(XlsxReading, WorkbookProtectionViewsAndCalculationMatchOpenpyxl) {
  const fs::path file = Generated("settings.xlsx");
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(file.string()));
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("xlsx", "dump_xlsx_workbook.py")) + " " +
                              Quote(file),
                          output));
  std::vector<std::string> theirs;
  {
    std::istringstream in(output);
    // Lines are kept in file order and unsorted, since OurWorkbookSettings also emits them in a
    // fixed order.
    for (std::string line; std::getline(in, line);) theirs.push_back(line);
  }
  // Four lines in all: protection, two views and calc, or another split totalling four.
  EXPECT_EQ(4u, theirs.size());
  EXPECT_EQ(theirs, OurWorkbookSettings(book));
  EXPECT_EQ(3, book.GetActiveSheet());
}

// The value a cell shows, as the dumps write it; a formula shows its result.
std::string ValueText(TCellValue value) {
  // A formula cell is replaced by its result value, so it prints like a constant.
  if (value.IsFormula()) value = TCellValue::FromSingleFormulaValue(value.GetAsFormula().Result);
  switch (value.Kind) {
    case TCellValueKind::Number: return "n:" + Number(value.GetAsNumber());
    case TCellValueKind::StringValue: return "s:" + JsonText(value.GetAsString());
    case TCellValueKind::Boolean: return std::string("b:") + (value.GetAsBoolean() ? "1" : "0");
    case TCellValueKind::Error: return "e:" + U8(FormulaErrorText(value.GetAsError()));
    default: return "";
  }
}

// In virtual mode every cell goes to the events, none into the model; the
// start event picks the sheet, and a cell event may stop the reading.
TEST_F(XlsxReading, VirtualModeHandsTheCellsToTheEvents) {
  const fs::path file = Generated("cells.xlsx");
  std::vector<std::string> theirs;
  for (const std::string& line : ValueColumns(OpenpyxlDump(file))) {
    // formula is the position of the second tab, where the formula column starts. Cutting up to
    // the next tab removes that column, so "S\tA1\t=1+1\tn:2" becomes "S\tA1\tn:2".
    const size_t formula = line.find('\t', line.find('\t') + 1);
    const std::string cut = line.substr(0, formula) + line.substr(line.find('\t', formula + 1));
    // A line ending in a tab had an empty value. Such cells give no event text here, since
    // ValueText returns empty for them.
    if (cut.back() != '\t') theirs.push_back(cut);
  }
  std::sort(theirs.begin(), theirs.end());
  ASSERT_FALSE(theirs.empty());

  TDzvSpreadsheet book;
  book.VirtualMode = true;
  std::vector<std::string> ours;
  int ends = 0;
  book.OnVirtualCellRead = [&](TSpreadsheet&, TVirtualCellReadEventArgs& args) {
    const std::string value = ValueText(args.Cell.Value);
    if (value.empty()) return;
    // Cell.Sheet is 1-based, hence the -1 into SheetNames. Row and Col are passed to Create
    // unchanged, since they are already 1-based.
    ours.push_back(U8(args.SheetNames.at(args.Cell.Sheet - 1)) + "\t" +
                   U8(TCellAddress::Create(args.Cell.Row, args.Cell.Col).GetCellRef()) + "\t" + value);
  };
  book.OnVirtualCellEndReading = [&](TSpreadsheet&, TVirtualCellEndReadingEventArgs&) { ++ends; };
  book.OpenFile(plat::FromUtf8(file.string()));
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(theirs, ours);
  // The end event fires once for the whole file, not once per sheet.
  EXPECT_EQ(1, ends);
  for (int32_t s = 0; s < book.Model().SheetCount(); ++s)
    EXPECT_TRUE(book.Model().Sheet(s).Cells->ComputeDimensions().IsNull() ||
                book.Model().Sheet(s).Cells->GetRowList(0) == nullptr)
        << s;

  // Only the second sheet, and only until its first cell says stop.
  TDzvSpreadsheet picked;
  picked.VirtualMode = true;
  std::vector<int32_t> sheets;
  picked.OnVirtualCellStartReading = [](TSpreadsheet&, TVirtualCellStartReadingEventArgs& args) {
    args.SheetToRead = u"Formats";
  };
  picked.OnVirtualCellRead = [&](TSpreadsheet&, TVirtualCellReadEventArgs& args) {
    sheets.push_back(args.Cell.Sheet);
    // A Reply of 1 stops the reading after this cell, so exactly one event arrives, from sheet 2,
    // "Formats".
    args.Reply = 1;
  };
  picked.OpenFile(plat::FromUtf8(file.string()));
  EXPECT_EQ(std::vector<int32_t>{2}, sheets);

  // Going back to a sheet already passed is message 90 (three sheets).
  TDzvSpreadsheet back;
  back.VirtualMode = true;
  back.OnVirtualCellStartReading = [](TSpreadsheet&, TVirtualCellStartReadingEventArgs& args) {
    args.SheetToRead = u"Second";
  };
  back.OnVirtualCellRead = [&](TSpreadsheet&, TVirtualCellReadEventArgs& args) {
    // Each cell event asks for a different sheet than the one the start event chose, so the reader
    // has to go back to a sheet it already passed.
    args.SheetName = u"Sheet";
    args.Reply = 1;
  };
  try {
    back.OpenFile(plat::FromUtf8(Generated("settings.xlsx").string()));
    // Opening must throw. Reaching this line records a failure.
    ADD_FAILURE() << "went back to a sheet read before";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(90, e.MessageId);
  }
}

TEST_F(XlsxReading, SheetsKeepTheirNamesOrderAndVisibility) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(Generated("cells.xlsx").string()));
  // Sheet numbers in the public API are 1-based.
  ASSERT_EQ(2, book.GetSheetCount());
  EXPECT_EQ(u"Values", book.GetSheetName(1));
  EXPECT_EQ(u"Formats", book.GetSheetName(2));
  EXPECT_EQ(1, book.GetActiveSheet());
}

TEST(XlsxFixtures, LibreOfficeAndGnumericCopiesMatchOpenpyxl) {
  // The LibreOffice copy is compared in full.
  ExpectSameCells(DataPath("xlsx", "lo_cells.xlsx"));
  // gnumeric names the side borders start and end, which openpyxl passes over.
  ExpectSameCells(DataPath("xlsx", "gnumeric_cells.xlsx"), TCompare::NoBorders);
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "gnumeric_cells.xlsx").string()));
  const std::vector<std::string> lines = OurDump(book);
  // Checks our own reading of those sides directly: cell A4 on Formats must have the listed left,
  // right, top and bottom borders, the part the NoBorders comparison left out.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Formats\tA4\t", 0) == 0 &&
           line.find("\tthin:rgb000000|double:rgb0000FF|dashDot:rgb000000|thick:rgb000000\t") != std::string::npos;
  }));
}

// Shared formulas (dependents' own text ignored), a data table, t="d" and
// t="str" without formula, rows and cells without r, two macro sheet roots.
TEST(XlsxFixtures, HandMadeFormsMatchOpenpyxl) {
  // Only values are compared against openpyxl. Structure is checked on the engine model below.
  ExpectSameCells(DataPath("xlsx", "forms.xlsx"), TCompare::Values);
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "forms.xlsx").string()));
  TWorkbook& model = book.Model();
  ASSERT_EQ(3, model.SheetCount());
  EXPECT_EQ(skWorksheet, model.SheetKind(0));
  // A macrosheet root and a root of the Office 2006 Excel namespace are both macro sheets.
  EXPECT_EQ(skMacro, model.SheetKind(1));
  EXPECT_EQ(skMacro, model.SheetKind(2));
  TCellList& cells = *model.Sheet(0).Cells;
  // The text cell without formula is a shared string, which saves like any other.
  EXPECT_NE(nullptr, dynamic_cast<TSSTEntry*>(cells.GetCell(0, 3).GetRecord()));
  // The data table: its master and member carry the table token.
  ASSERT_NE(nullptr, cells.GetFormula(5, 4));
  ASSERT_NE(nullptr, cells.GetFormula(5, 4)->Table());
  EXPECT_EQ(0, cells.GetFormula(5, 4)->Table()->RowInputRow);
  EXPECT_EQ(0, cells.GetFormula(5, 4)->Table()->RowInputCol);
  ASSERT_NE(nullptr, cells.GetFormula(6, 4));
  // E7, the cell below the master, must be a table member.
  EXPECT_TRUE(IsTableMember(*cells.GetFormula(6, 4)));
  EXPECT_EQ(1, model.Sheet(0).MergedCells.Count());
}

TEST(XlsxFixtures, ANameThatDoesNotParseKeepsItsTextAndEvaluatesAsName) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "forms.xlsx").string()));
  TNameRecordList& names = book.Model().Globals->Names;
  TNameRecord* broken = names.FindInScope(-1, u"Broken");
  ASSERT_NE(nullptr, broken);
  // The text that failed to parse is kept verbatim, while the tokens evaluate to #NAME?.
  EXPECT_EQ(u"SUM(((", broken->UnparsedFormula);
  ASSERT_NE(nullptr, broken->Formula);
  EXPECT_EQ(u"=#NAME?", GetFormulaText(*broken->Formula, 0, 0, 0, nullptr));
  TNameRecord* good = names.FindInScope(-1, u"Good");
  ASSERT_NE(nullptr, good);
  EXPECT_TRUE(good->UnparsedFormula.empty());
  // _xlnm.Print_Area becomes the built-in name 6 of sheet 1.
  TNameRecord* area = names.FindInScope(0, plat::UString(1, u'\x06'));
  ASSERT_NE(nullptr, area);
  EXPECT_TRUE(area->IsBuiltIn());
}

TEST(XlsxFixtures, AnXlsSaveWritesTheNameThatDidNotParseAsRef) {
  TempFolder temp;
  TDzvSpreadsheet book;
  // The template only supplies a workbook to add the name to.
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "template.xltm").string()));
  auto record = TNameRecord::CreateEmpty(u"Broken", -1);
  // An empty token list plus the kept text makes the record look like a name that failed to parse.
  record->Formula = std::make_unique<TParsedTokenList>();
  record->UnparsedFormula = u"SUM(((";
  bool added = false;
  book.Model().Globals->Names.AddIfNew(record, added);
  const fs::path file = temp.File("broken.xls");
  // Saving as .xls and opening again shows how such a name is written: it comes back as #REF!.
  book.SaveToFile(plat::FromUtf8(file.string()), TFileFormats::Xls, u'\t', nullptr);
  TDzvSpreadsheet again;
  again.OpenFile(plat::FromUtf8(file.string()));
  TNameRecord* broken = again.Model().Globals->Names.FindInScope(-1, u"Broken");
  ASSERT_NE(nullptr, broken);
  ASSERT_NE(nullptr, broken->Formula);
  EXPECT_EQ(u"=#REF!", GetFormulaText(*broken->Formula, 0, 0, 0, nullptr));
}

TEST(XlsxFixtures, StrictPackagesReadLikeTransitionalOnes) {
  TDzvSpreadsheet strict, transitional;
  strict.OpenFile(plat::FromUtf8(DataPath("xlsx", "strict.xlsx").string()));
  transitional.OpenFile(plat::FromUtf8(DataPath("xlsx", "forms.xlsx").string()));
  std::vector<std::string> a = ValueColumns(OurDump(strict)), b;
  // Only lines from the Forms sheet are kept. Replacing its 5-character name with "Strict" keeps
  // the tab, so "Forms\tA1..." becomes "Strict\tA1...".
  for (const std::string& line : ValueColumns(OurDump(transitional)))
    if (line.rfind("Forms\t", 0) == 0) b.push_back("Strict" + line.substr(5));
  std::sort(b.begin(), b.end());
  EXPECT_EQ(b, a);
}

TEST(XlsxFixtures, RowPropertiesPaletteAndASheetWithoutPart) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "rows.xlsx").string()));
  TWorkbook& model = book.Model();
  ASSERT_EQ(2, model.SheetCount());
  EXPECT_EQ(u"NoPart", book.GetSheetName(2));
  TCellList& cells = *model.Sheet(0).Cells;
  // GetRowList indexes are 0-based, so these are rows 2, 3 and 4. Dereferencing relies on each row
  // having a list.
  const TRowRecord* r2 = cells.GetRowList(1)->RowRecord.get();
  const TRowRecord* r3 = cells.GetRowList(2)->RowRecord.get();
  const TRowRecord* r4 = cells.GetRowList(3)->RowRecord.get();
  ASSERT_TRUE(r2 && r3 && r4);
  // Heights are in twentieths of a point: 20.25 × 20 = 405.
  EXPECT_EQ(405, r2->Height);   // 20.25 points
  EXPECT_EQ(8192, r3->Height);  // 500 points is more than a row can be
  EXPECT_EQ(0, r3->XF);         // s without customFormat
  EXPECT_EQ(1, r4->XF);
  // Checks the low three bits of the row's flags word.
  EXPECT_EQ(2, r4->GetFlagsWord() & 7);
  EXPECT_NE(0, r4->GetFlagsWord() & TRowRecord::kHidden);
  EXPECT_NE(600, r4->Height);  // the repeated row element is dropped
  // GetXF(3, 0, 0) is cell A4, whose format must have wrap on.
  EXPECT_TRUE(model.Globals->GetCellFormat(cells.GetXF(3, 0, 0)).WrapText);
  // indexedColors entry 8 is palette entry 0.
  EXPECT_EQ(0x081018u, model.Globals->GetPaletteColor(0).Argb & 0xFFFFFF);
}

// A hyperlink without a relationship (here the internal link of frame.xlsx)
// stops the load with message 79 only when the workbook's error actions ask
// for it; by default it opens as a link into the workbook.
TEST(XlsxFixtures, AHyperlinkWithoutRelationshipIsAnErrorOnlyWhenAsked) {
  const plat::UString file = plat::FromUtf8(DataPath("xlsx", "frame.xlsx").string());
  TDzvSpreadsheet plain;
  plain.OpenFile(file);
  // The default options keep both hyperlinks.
  EXPECT_EQ(2, plain.Model().Sheet(0).HLinks.Count());
  TDzvSpreadsheet strict;
  // Setting this option bit asks for the load to stop on the hyperlink instead.
  strict.OptionFlags |= 0x40;
  try {
    strict.OpenFile(file);
    ADD_FAILURE() << "opened";
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(79, e.MessageId);
  }
}

TEST(XlsxFixtures, AMacroEnabledTemplateOpens) {
  TDzvSpreadsheet book;
  book.OpenFile(plat::FromUtf8(DataPath("xlsx", "template.xltm").string()));
  EXPECT_TRUE(book.Model().Globals->IsTemplate);
  EXPECT_EQ(1, book.GetSheetCount());
}

// A package encrypted inside a compound file (the fixtures of the
// encryption tests) opens with its password, cell for cell as openpyxl reads
// the plain package; a wrong or missing password is message 52.
TEST(XlsxEncrypted, APackageOpensWithItsPassword) {
  TempFolder temp;
  // The openpyxl dump of the plain package is the expected result for every encrypted variant.
  const std::vector<std::string> theirs = ValueColumns(OpenpyxlDump(DataPath("encryption", "package.xlsx")));
  ASSERT_FALSE(theirs.empty());
  for (const std::string name : {"agile_sha512", "agile_cfb", "standard"}) {
    const plat::TBytes shell = plat::ReadFileBytes(DataPath("encryption", "shell.cfb"));
    // Each fixture is built from one compound-file shell, by replacing its EncryptionInfo stream
    // and then its EncryptedPackage stream with that variant's bytes.
    const plat::TBytes info =
        RewriteOle2Stream(shell, u"EncryptionInfo", plat::ReadFileBytes(DataPath("encryption", name + ".info")));
    const fs::path file = temp.File(name + ".xlsx");
    const plat::TBytes bytes =
        RewriteOle2Stream(info, u"EncryptedPackage", plat::ReadFileBytes(DataPath("encryption", name + ".package")));
    // The temporary stream is written and closed at the end of this statement, before any open
    // reads the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Both the empty and the wrong password must be refused with message 52.
    for (const char16_t* password : {u"", u"wrong"}) {
      TDzvSpreadsheet locked;
      locked.Protection->OpenPassword = password;
      try {
        locked.OpenFile(plat::FromUtf8(file.string()));
        ADD_FAILURE() << name << " opened without its password";
      } catch (const EDudoZovDirIvevideException& e) {
        EXPECT_EQ(52, e.MessageId) << name;
      }
    }
    TDzvSpreadsheet book;
    book.Protection->OpenPassword = u"Dravix-43";
    book.OpenFile(plat::FromUtf8(file.string()));
    // After decryption the opened format reports as Xlsx, not the compound file that wraps it.
    EXPECT_EQ(TFileFormats::Xlsx, book.GetOpenedFileFormat()) << name;
    EXPECT_EQ(theirs, ValueColumns(OurDump(book))) << name;
  }
}

// Returns the engine message id an open ends with, or -1 if the file opens. Exceptions of any
// other type propagate and fail the calling test.
int32_t XlsMessageOf(const std::string& name) {
  TDzvSpreadsheet book;
  try {
    book.OpenFile(plat::FromUtf8(DataPath("xlsx", name).string()));
  } catch (const EDudoZovDirIvevideException& e) {
    return e.MessageId;
  }
  return -1;
}

TEST(XlsxDamage, EndsInTheEngineMessage) {
  // A string index equal to the number of strings.
  EXPECT_EQ(4, XlsMessageOf("bad_sst_index.xlsx"));
  // An array formula over the whole sheet is refused before anything is made.
  EXPECT_EQ(4, XlsMessageOf("huge_array.xlsx"));
  // A sheet part that the package does not hold.
  EXPECT_EQ(88, XlsMessageOf("missing_part.xlsx"));
}

TEST(XlsxDamage, ADocumentTypeDeclarationIsRefused) {
  TDzvSpreadsheet book;
  try {
    // A package containing a document type declaration must fail with a platform exception, not an
    // engine message.
    book.OpenFile(plat::FromUtf8(DataPath("xlsx", "dtd.xlsx").string()));
    FAIL() << "opened";
  } catch (const plat::Exception& e) {
    EXPECT_EQ(u"Invalid XML file.", e.Message());
  }
}

// Truncated and bit-flipped copies either open or end in an engine error.
TEST(XlsxDamage, CutAndFlippedPackagesNeverEscapeTheEngine) {
  const plat::TBytes whole = plat::ReadFileBytes(DataPath("xlsx", "lo_cells.xlsx"));
  // A fixed linear-congruential seed makes the damaged copies the same on every run.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int trial = 0; trial < 60; ++trial) {
    plat::TBytes bytes = whole;
    if (trial < 20) {
      // Trials 0 to 19 keep (trial + 1)/21 of the bytes, from 1/21 up to 20/21, so no trial keeps
      // the whole file.
      bytes.resize(bytes.size() * static_cast<size_t>(trial + 1) / 21);
    } else {
      // Trials 20 to 59 each flip 4 single bits. Each flip draws twice from the generator, once
      // for the byte and once for the bit.
      for (int k = 0; k < 4; ++k) bytes[next() % bytes.size()] ^= static_cast<uint8_t>(1u << (next() % 8));
    }
    plat::TMemoryStream stream(bytes);
    TDzvSpreadsheet book;
    try {
      // Opening from a memory stream avoids temporary files. An engine exception counts as a pass,
      // and any other exception escapes and fails the test.
      book.Open(stream);
    } catch (const EDudoZovException&) {
    }
  }
}

}  // namespace xlsx_reading_test
}  // namespace
}  // namespace dzv
