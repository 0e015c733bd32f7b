// Workbooks written by other programs (Excel, LibreOffice, gnumeric,
// openpyxl, xlsxwriter, xlwt; tests/data/interop/make_interop.py) opened
// through the workbook object: their cells and names read as xlrd and
// openpyxl read them, saves in both formats read back with the same values
// and formula texts, recalculated values are those LibreOffice gives, and
// LibreOffice reads our saves as it reads the originals.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/DzvSpreadsheet.h"
#include "engine/biff8/DataValidation.h"
#include "engine/biff8/Biff8TestSupport.h"
#include "engine/biff8/PilConverter.h"
#include "engine/core/CellValue.h"
#include "engine/core/CellAddress.h"
#include "engine/core/ConditionalFormats.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/Formula.h"
#include "engine/core/RichString.h"
#include "engine/core/XlsMessages.h"
#include "engine/drawing/ImagePropertiesIntf.h"
#include "engine/formulas/NamedRanges.h"

namespace dzv {
namespace {
namespace interop_files_test {

using biff8test::DataPath;
using biff8test::TPilConverter;
using biff8test::Quote;
using biff8test::RunCommand;
using biff8test::TempFolder;
namespace fs = std::filesystem;

using dzv::biff8test::Utf8;
plat::UString U(const fs::path& p) { return plat::FromUtf8(p.string()); }
fs::path Fixture(const std::string& name) { return DataPath("interop", name); }

std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// A value as read_interop.py prints it; empty for no value.
std::string ValueText(const TSingleFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValueKind::Number:
    case TFormulaValueKind::DateTime: return Number(v.GetAsNumber());
    case TFormulaValueKind::StringValue: return "t:" + Utf8(v.GetAsString());
    case TFormulaValueKind::Boolean: return v.GetAsBoolean() ? "b:TRUE" : "b:FALSE";
    case TFormulaValueKind::Error: return "e:" + Utf8(FormulaErrorText(v.GetAsError()));
    default: return std::string();
  }
}

std::string ValueText(const TCellValue& v) {
  switch (v.Kind) {
    case TCellValueKind::Number:
    case TCellValueKind::DateTime: return Number(v.GetAsNumber());
    case TCellValueKind::StringValue: return "t:" + Utf8(v.GetAsString());
    case TCellValueKind::Boolean: return v.GetAsBoolean() ? "b:TRUE" : "b:FALSE";
    case TCellValueKind::Error: return "e:" + Utf8(FormulaErrorText(v.GetAsError()));
    case TCellValueKind::Formula: return ValueText(v.GetAsFormula().Result);
    default: return std::string();
  }
}

std::string SheetName(TDzvSpreadsheet& book, int32_t sheet) {
  plat::UString name;
  book.GetSheetName(sheet, name);
  return Utf8(name);
}

// What the workbook object reads: "cell" and "name" lines as the python
// side prints them, and "formula" lines with the formula texts of cells and
// names.
struct TDump {
  std::vector<std::string> Values, Formulas;
};

// Calls visit(sheet, row, index, column) for every cell of every sheet that
// holds one, with the sheet made active.
template <class Visit>
void ForEachCell(TDzvSpreadsheet& book, Visit visit) {
  for (int32_t s = 1; s <= book.GetSheetCount(); ++s) {
    book.SetActiveSheet(s);
    for (int32_t r = 1; r <= book.GetRowCount(); ++r)
      for (int32_t i = 1; i <= book.GetColCountInRow(r); ++i) visit(s, r, i, book.GetColFromIndex(r, i));
  }
}

TDump Dump(TDzvSpreadsheet& book) {
  TDump d;
  ForEachCell(book, [&](int32_t s, int32_t r, int32_t i, int32_t c) {
    const TCellValue v = book.GetCellValueIndexed(r, i);
    const std::string at = SheetName(book, s) + "\t" + std::to_string(r) + "\t" + std::to_string(c);
    const std::string text = ValueText(v);
    if (!text.empty()) d.Values.push_back("cell\t" + at + "\t" + text);
    if (v.IsFormula()) d.Formulas.push_back("formula\t" + at + "\t" + Utf8(v.GetAsFormula().Text));
  });
  for (int32_t i = 1; i <= book.GetNamedRangeCount(); ++i) {
    TXlsNamedRange range;
    book.GetNamedRange(i, range);
    std::string name = Utf8(BuiltInNameToXlsx(range.Name));
    if (name.rfind("_xlnm.", 0) == 0) name = name.substr(6);
    const std::string scope = range.ScopeSheet > 0 ? SheetName(book, range.ScopeSheet) : std::string();
    d.Values.push_back("name\t" + name + "\t" + scope);
    d.Formulas.push_back("name\t" + name + "\t" + scope + "\t" + Utf8(range.FormulaText));
  }
  return d;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines only one side has, "-" ours before, "+" after: empty when equal.
std::string Difference(std::vector<std::string> before, std::vector<std::string> after) {
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::vector<std::string> lost, gained;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(gained));
  std::string text;
  for (const std::string& l : lost) text += "- " + l + "\n";
  for (const std::string& g : gained) text += "+ " + g + "\n";
  return text;
}

std::string Shell(const std::string& command) {
  std::string output;
  EXPECT_EQ(0, RunCommand(command, output)) << command << "\n" << output;
  return output;
}

std::vector<std::string> TheirRead(const fs::path& file, const char* options = "") {
  return Lines(Shell(DVX_TEST_PYTHON " " + Quote(Fixture("read_interop.py")) + " " + Quote(file) + " " + options));
}

// Runs a Python script (written into temp under name) on a file; its output.
std::string RunScript(const TempFolder& temp, const std::string& name, const std::string& script,
                      const fs::path& file) {
  const fs::path tool = temp.File(name);
  plat::TMemoryStream(plat::TBytes(script.begin(), script.end())).SaveToFile(tool);
  return Shell(DVX_TEST_PYTHON " " + Quote(tool) + " " + Quote(file));
}

void Open(TDzvSpreadsheet& book, const fs::path& file) { book.OpenFile(U(file)); }

fs::path Save(TDzvSpreadsheet& book, const TempFolder& temp, const std::string& name) {
  const fs::path file = temp.File(name);
  book.SaveToFile(U(file), name.ends_with(".xls") ? TFileFormats::Xls : TFileFormats::Xlsx, u'\t', nullptr);
  return file;
}

struct TFixture {
  const char* File;
  bool XlsKeepsFormulas;  // BIFF8 has no structured references
};

const TFixture kFixtures[] = {
    {"namesdemo.xls", true},       {"sheet_local.xlsx", true}, {"table_ref.xlsx", false},
    {"addin_lo.xls", true},        {"cached_s.xlsx", true},    {"gnumeric_calls.xls", true},
    {"gnumeric_b5.xls", true},     {"xlwt_formats.xls", true},  {"xw_charts.xlsx", false},
    {"lo_union.xlsx", true},       {"gnumeric_xlfn.xls", true}, {"xw_structured.xlsx", false},
};

TEST(InteropFiles, OpenAsTheirReadersReadThem) {
  for (const TFixture& f : kFixtures) {
    SCOPED_TRACE(f.File);
    TDzvSpreadsheet book;
    ASSERT_NO_THROW(Open(book, Fixture(f.File)));
    EXPECT_EQ(Difference(TheirRead(Fixture(f.File)), Dump(book).Values), "");
  }
}

// The notes a save writes of what its format cannot hold, while it lives.
class TSaveNotes {
 public:
  TSaveNotes() {
    DudoZovTrace::SetHandler([this](const TDudoZovErrorInfo& e) { Texts.push_back(Utf8(e.FileName)); });
  }
  ~TSaveNotes() { DudoZovTrace::SetHandler(nullptr); }
  std::vector<std::string> Texts;
};

// The note of a cell formula left out of an .xlsx save.
std::string LeftOutFormulaNote(const std::string& sheet, int32_t row, int32_t col) {
  return "The formula of the cell " + Utf8(QuoteSheetName(plat::FromUtf8(sheet))) + "!" +
         Utf8(ColToLetters(col)) + std::to_string(row) + " cannot be saved in this format: the cell keeps its value only.";
}

// The "- formula" lines of a difference, as the notes of a save name them.
std::vector<std::string> LostFormulaNotes(const std::string& difference) {
  std::vector<std::string> notes;
  for (const std::string& line : Lines(difference)) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    if (fields.size() < 4 || fields[0] != "- formula") return {"not a lost formula: " + line};
    notes.push_back(LeftOutFormulaNote(fields[1], std::stoi(fields[2]), std::stoi(fields[3])));
  }
  return notes;
}

// Formulas kept as their .xls bytes (a token the engine cannot read) have
// no .xlsx form: such a cell is saved with its value alone, and the save
// says so for each; every other formula reads back as it was.
TEST(InteropFiles, SavesReadBackWithTheSameValuesAndFormulas) {
  TempFolder temp;
  size_t leftOut = 0;
  for (const TFixture& f : kFixtures) {
    SCOPED_TRACE(f.File);
    TDzvSpreadsheet book;
    Open(book, Fixture(f.File));
    // Formulas written without a result (openpyxl) get one, as saving gives.
    book.Recalc();
    const TDump before = Dump(book);
    for (const char* extension : {".xlsx", ".xls"}) {
      SCOPED_TRACE(extension);
      TSaveNotes notes;
      const fs::path saved = Save(book, temp, std::string(f.File) + extension);
      TDzvSpreadsheet again;
      ASSERT_NO_THROW(Open(again, saved));
      const TDump after = Dump(again);
      EXPECT_EQ(Difference(before.Values, after.Values), "");
      if (std::string(extension) == ".xls" && !f.XlsKeepsFormulas) continue;
      const std::string formulas = Difference(before.Formulas, after.Formulas);
      if (std::string(extension) == ".xls") {
        EXPECT_EQ(formulas, "");
        EXPECT_TRUE(book.GetCellsSavedAsValues().empty());
        continue;
      }
      std::vector<std::string> lost = LostFormulaNotes(formulas);
      std::vector<std::string> said;
      for (const std::string& text : notes.Texts)
        if (text.rfind("The formula of the cell ", 0) == 0) said.push_back(text);
      // The workbook names the same cells to its caller.
      std::vector<std::string> named;
      for (const TCellAddress& cell : book.GetCellsSavedAsValues())
        named.push_back(LeftOutFormulaNote(Utf8(cell.Sheet), cell.Row, cell.Col));
      std::sort(lost.begin(), lost.end());
      std::sort(said.begin(), said.end());
      std::sort(named.begin(), named.end());
      EXPECT_EQ(lost, said) << formulas;
      EXPECT_EQ(named, said);
      leftOut += said.size();
    }
  }
  // namesdemo.xls's label reference, gnumeric's fixed call of ERROR (BIFF8
  // and BIFF5) and its SUMIFS without arguments.
  EXPECT_GE(leftOut, 4u);
}

// xlrd's texts of the names of namesdemo.xls: unions, intersections and
// names through memory-function tokens, names local to sheets reached
// through the workbook's own entry.
TEST(InteropFiles, NamesdemoNamesReadAsXlrdReadsThem) {
  TDzvSpreadsheet book;
  Open(book, Fixture("namesdemo.xls"));
  const std::vector<std::string> theirs = TheirRead(Fixture("namesdemo.xls"), "--names-text");
  std::vector<std::string> expected, ours;
  for (const std::string& line : theirs)
    if (line.rfind("name\t", 0) == 0) expected.push_back(line);
  ASSERT_EQ(expected.size(), 34u);
  for (const std::string& line : Dump(book).Formulas) {
    if (line.rfind("name\t", 0) != 0) continue;
    const size_t text = line.rfind('\t') + 1;
    ours.push_back(line.substr(0, text) + line.substr(line[text] == '=' ? text + 1 : text));
  }
  ASSERT_EQ(ours.size(), expected.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    // Names xlrd reads as relative carry no text on its side.
    const std::string& e = expected[i];
    if (std::count(e.begin(), e.end(), '\t') == 2) {
      EXPECT_EQ(ours[i].substr(0, ours[i].rfind('\t')), e);
      continue;
    }
    // Whole columns and rows: xlrd writes them as cell areas; unions
    // without the blank after the comma.
    std::string mine = ours[i];
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"$A:$A", "$A$1:$A$65536"},
                                   std::pair<std::string, std::string>{"$1:$1", "$A$1:$IV$1"},
                                   std::pair<std::string, std::string>{", ", ","}})
      for (size_t at; (at = mine.find(from)) != std::string::npos;) mine.replace(at, from.size(), to);
    EXPECT_EQ(mine, e);
  }
}

// The values a recalculation gives, as LibreOffice gives them: a sheet-
// qualified local name beside a workbook name of the same text, and the
// add-in functions of a LibreOffice .xls.
TEST(InteropFiles, RecalculatedValues) {
  struct TCase {
    const char* File;
    int32_t Sheet, Row, Col;
    const char* Formula;
    const char* Value;
  };
  const TCase cases[] = {
      {"sheet_local.xlsx", 3, 1, 1, "='My Data'!Local", "100"},
      {"sheet_local.xlsx", 3, 2, 1, "=Local", "5"},
      {"sheet_local.xlsx", 3, 3, 1, "='My Data'!Local*2", "200"},
      {"addin_lo.xls", 1, 1, 4, "=IFERROR(1/0,\"none\")", "t:none"},
      {"addin_lo.xls", 1, 2, 4, "=SUMIFS(B1:B5,A1:A5,\"a\")", "9"},
      {"addin_lo.xls", 1, 3, 4, "=COUNTIFS(A1:A5,\"b\",B1:B5,\">2\")", "1"},
      {"addin_lo.xls", 1, 4, 4, "=AVERAGEIF(A1:A5,\"a\",B1:B5)", "3"},
      {"addin_lo.xls", 1, 5, 4, "=AVERAGEIFS(B1:B5,A1:A5,\"a\",B1:B5,\">1\")", "4"},
      {"addin_lo.xls", 1, 6, 4, "=IFERROR(B1*2,0)", "2"},
      {"table_ref.xlsx", 1, 1, 4, "=SUM(Sales[Qty])", nullptr},
      {"table_ref.xlsx", 1, 2, 4, "=COUNTA(Sales[[#Headers],[Item]:[Qty]])", nullptr},
      {"table_ref.xlsx", 1, 3, 4, "=SUM(Sales[])", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + c.Formula);
    TDzvSpreadsheet book;
    Open(book, Fixture(c.File));
    book.Recalc();
    book.SetActiveSheet(c.Sheet);
    const TCellValue v = book.GetCellValue(c.Row, c.Col);
    ASSERT_TRUE(v.IsFormula());
    EXPECT_EQ(Utf8(v.GetAsFormula().Text), c.Formula);
    if (c.Value) {
      EXPECT_EQ(ValueText(v), c.Value);
    }
  }
}

// The command that has LibreOffice convert files into out (made here), with
// a profile of its own there.
std::string OfficeConvertCommand(const fs::path& out, const std::string& filter) {
  fs::create_directories(out);
  return "cd " + Quote(out) + " && HOME=" + Quote(out) + " soffice -env:UserInstallation=file://" + out.string() +
         "/profile --headless --norestore --convert-to " + Quote(filter) + " --outdir " + Quote(out);
}

// LibreOffice's conversion of a file by a filter, with a profile of its own:
// the file it wrote, empty when none.
fs::path LibreOfficeConvert(const TempFolder& temp, const fs::path& file, const std::string& filter,
                            const std::string& extension) {
  const fs::path out = temp.File(extension + "-" + file.filename().string());
  Shell(OfficeConvertCommand(out, filter) + " " + Quote(file) + " >/dev/null 2>&1");
  for (const auto& entry : fs::directory_iterator(out))
    if (entry.path().extension() == extension) return entry.path();
  ADD_FAILURE() << "no " << extension << " from " << file;
  return fs::path();
}

// LibreOffice's conversions of files by one filter, in one call: reaching an
// office costs most of a conversion. The file each wrote, in order; empty
// where it wrote none.
std::vector<fs::path> LibreOfficeConvertAll(const TempFolder& temp, const std::vector<fs::path>& files,
                                            const std::string& filter, const std::string& extension) {
  static int batches = 0;
  const fs::path in = temp.File("batch-" + std::to_string(++batches)), out = in / "out";
  fs::create_directories(in);
  std::string names;
  const auto copyOf = [&](size_t i) { return std::to_string(i) + "-" + files[i].filename().string(); };
  for (size_t i = 0; i < files.size(); ++i) {
    fs::copy_file(files[i], in / copyOf(i));
    names += " " + Quote(in / copyOf(i));
  }
  Shell(OfficeConvertCommand(out, filter) + names + " >/dev/null 2>&1");
  // A file's copy is named after it (a sheet's CSV after the sheet too),
  // with the number of the file first.
  std::vector<fs::path> converted(files.size());
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    const size_t dash = name.find('-');
    if (entry.path().extension() != extension || dash == std::string::npos || dash == 0 ||
        name.find_first_not_of("0123456789") != dash)
      continue;
    const size_t i = std::stoul(name.substr(0, dash));
    if (i < files.size()) converted[i] = entry.path();
  }
  for (size_t i = 0; i < files.size(); ++i)
    if (converted[i].empty()) ADD_FAILURE() << "no " << extension << " from " << files[i];
  return converted;
}

// The filter of LibreOffice's CSV of a sheet (values as shown), and the text
// of a file it wrote (empty for none).
std::string CsvFilter(int32_t sheet) {
  return "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,true,false,false," + std::to_string(sheet);
}

std::string CsvText(const fs::path& csv) {
  std::string text;
  if (!csv.empty()) {
    EXPECT_EQ(0, RunCommand("cat " + Quote(csv), text));
  }
  return text;
}

// LibreOffice's CSV of a sheet.
std::string LibreOfficeCsv(const TempFolder& temp, const fs::path& file, int32_t sheet) {
  return CsvText(LibreOfficeConvert(temp, file, CsvFilter(sheet), ".csv"));
}

TEST(InteropFiles, LibreOfficeReadsOurSavesAsTheOriginals) {
  struct TCase {
    const char* File;
    int32_t Sheet;
    const char* Saved;
    bool Recalculate;
  };
  const TCase cases[] = {
      {"sheet_local.xlsx", 3, "sheet_local.xlsx", true},
      {"sheet_local.xlsx", 3, "sheet_local.xls", true},
      {"table_ref.xlsx", 1, "table_ref.xlsx", false},
      {"addin_lo.xls", 1, "addin_lo.xls", true},
      {"addin_lo.xls", 1, "addin_lo.xlsx", true},
  };
  // Every save is made first; LibreOffice then converts the originals and
  // the saves of each sheet in one call.
  TempFolder temp;
  std::vector<fs::path> saves;
  std::map<int32_t, std::vector<size_t>> bySheet;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Saved);
    TDzvSpreadsheet book;
    Open(book, Fixture(c.File));
    if (c.Recalculate) book.Recalc();
    bySheet[c.Sheet].push_back(saves.size());
    saves.push_back(Save(book, temp, c.Saved));
  }
  for (const auto& [sheet, at] : bySheet) {
    std::vector<fs::path> files;
    for (const size_t i : at) {
      files.push_back(Fixture(cases[i].File));
      files.push_back(saves[i]);
    }
    const std::vector<fs::path> csv = LibreOfficeConvertAll(temp, files, CsvFilter(sheet), ".csv");
    for (size_t k = 0; k < at.size(); ++k) {
      SCOPED_TRACE(cases[at[k]].Saved);
      const std::string original = CsvText(csv[2 * k]);
      EXPECT_FALSE(original.empty());
      EXPECT_EQ(CsvText(csv[2 * k + 1]), original);
    }
  }
}

// xlwt gives cells the built-in formats 5 to 8 without FORMAT records; here
// they have no text and show as General, and saves in both formats say so,
// so that LibreOffice shows what the engine shows.
TEST(InteropFiles, BuiltInFormatsWithoutTextShowAlikeEverywhere) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("xlwt_formats.xls"));
  for (int32_t row = 1; row <= 4; ++row) EXPECT_EQ(Utf8(book.GetRichString(row, 1).GetValue()), "1234.5678");
  EXPECT_EQ(Utf8(book.GetRichString(5, 1).GetValue()), "1234.57");
  for (const char* name : {"formats.xlsx", "formats.xls"}) {
    SCOPED_TRACE(name);
    const fs::path saved = Save(book, temp, name);
    EXPECT_EQ(LibreOfficeCsv(temp, saved, 1),
              "1234.5678,-1234.5678\n1234.5678,-1234.5678\n1234.5678,-1234.5678\n1234.5678,-1234.5678\n"
              "1234.57,-1234.57\n");
    // The saved file reads back with the same display.
    TDzvSpreadsheet again;
    Open(again, saved);
    for (int32_t row = 1; row <= 4; ++row) EXPECT_EQ(Utf8(again.GetRichString(row, 1).GetValue()), "1234.5678");
  }
}

// A formula the engine cannot read keeps its cell: the result it was read
// with, and the same bytes written back.
TEST(InteropFiles, UnreadableCellFormulasKeepTheirResultAndBytes) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("namesdemo.xls"));
  book.Recalc();
  book.SetActiveSheet(3);
  // A label reference of a natural-language formula.
  EXPECT_EQ(ValueText(book.GetCellValue(6, 1)), "4321");
  const fs::path saved = Save(book, temp, "namesdemo.xls");
  const std::string script =
      "import sys, olefile, struct\n"
      "d = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
      "p = 0\n"
      "while p < len(d):\n"
      "    rid, sz = struct.unpack_from('<HH', d, p)\n"
      "    b = d[p + 4:p + 4 + sz]\n"
      "    if rid == 6:\n"
      "        print(struct.unpack_from('<HH', b, 0), b[20:].hex())\n"
      "    p += 4 + sz\n";
  const std::string theirs = RunScript(temp, "formulas.py", script, Fixture("namesdemo.xls"));
  const std::string ours = RunScript(temp, "formulas.py", script, saved);
  const std::string labelFormula = "(5, 0) 1800491500180a00000c8025010003000c000c0023170000000f";
  EXPECT_NE(theirs.find(labelFormula), std::string::npos) << theirs;
  EXPECT_NE(ours.find(labelFormula), std::string::npos) << ours;
}

// Where each BOUNDSHEET record of a saved workbook points and what it says:
// "type bof-type" per sheet, read with olefile.
std::string BoundSheetKinds(const TempFolder& temp, const fs::path& file) {
  const std::string script =
      "import sys, olefile, struct\n"
      "d = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
      "p = 0\n"
      "while p + 4 <= len(d):\n"
      "    rid, sz = struct.unpack_from('<HH', d, p)\n"
      "    if rid == 0x85:\n"
      "        at, = struct.unpack_from('<I', d, p + 4)\n"
      "        print(d[p + 9], '%04x' % struct.unpack_from('<H', d, at + 6)[0])\n"
      "    if rid == 0x0A:\n"
      "        break\n"
      "    p += 4 + sz\n";
  return RunScript(temp, "boundsheets.py", script, file);
}

// An .xlsx of xlsxwriter's with a chart sheet, an embedded chart and
// structured references, saved as .xls: the chart sheet and the chart are
// left out and said so (BIFF8 chart records cannot be made from a chart
// part, and an empty chart is no chart), every BOUNDSHEET agrees with its
// BOF, the names and 3-D references follow the sheets that stay, and each
// structured reference is saved as the area it stands for. xlrd and
// LibreOffice read the file.
TEST(InteropFiles, XlsSaveOfChartsAndStructuredReferences) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("xw_charts.xlsx"));
  ASSERT_EQ(book.GetSheetCount(), 3);
  book.SetActiveSheet(1);
  EXPECT_EQ(book.GetObjectCount(), 1);
  TSaveNotes notes;
  const fs::path saved = Save(book, temp, "xw_charts.xls");
  // The workbook saved keeps its chart sheet.
  EXPECT_EQ(book.GetSheetCount(), 3);

  EXPECT_EQ(BoundSheetKinds(temp, saved), "0 0010\n0 0010\n");
  const std::vector<std::string> xlrd = TheirRead(saved);
  EXPECT_NE(std::find(xlrd.begin(), xlrd.end(), "cell\tUse\t1\t1\t14"), xlrd.end());
  const std::vector<std::string> xlrdNames = TheirRead(saved, "--names-text");
  EXPECT_NE(std::find(xlrdNames.begin(), xlrdNames.end(), "name\tDoubled\t\tUse!$A$1"), xlrdNames.end());

  TDzvSpreadsheet again;
  Open(again, saved);
  ASSERT_EQ(again.GetSheetCount(), 2);
  EXPECT_EQ(SheetName(again, 1), "Data");
  EXPECT_EQ(SheetName(again, 2), "Use");
  again.SetActiveSheet(1);
  EXPECT_EQ(again.GetObjectCount(), 0);
  const TDump dump = Dump(again);
  EXPECT_EQ(Difference(xlrd, dump.Values), "");
  const std::vector<std::string> formulas = {
      "formula\tData\t1\t4\t=SUM($B$2:$B$4)",
      "formula\tData\t2\t4\t=MAX($A$1:$B$1)",
      "formula\tUse\t1\t1\t=SUM(Data!$B$2:$B$4)*2",
      "formula\tUse\t2\t1\t=COUNTA(Data!$A$2:$A$4)",
      "name\tDoubled\t\t=Use!$A$1",
  };
  EXPECT_EQ(Difference(formulas, dump.Formulas), "");
  again.Recalc();
  again.SetActiveSheet(2);
  EXPECT_EQ(ValueText(again.GetCellValue(1, 1)), "14");
  EXPECT_EQ(ValueText(again.GetCellValue(2, 1)), "3");

  auto said = [&](const std::string& start) {
    return std::count_if(notes.Texts.begin(), notes.Texts.end(),
                         [&](const std::string& t) { return t.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(said("The chart sheet \"Chart1\""), 1);
  EXPECT_EQ(said("The chart \"Chart 1\" on the sheet \"Data\" at F2 "), 1);

  EXPECT_EQ(LibreOfficeCsv(temp, saved, 2), "14,after\n3,\n");
}

// A structured reference that stands for nothing (a column that is gone)
// stays #REF! in an .xls save; one inside its table's sheet is a 2-D area.
TEST(InteropFiles, XlsSaveOfStructuredReferencesThatStandForNothing) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("table_ref.xlsx"));
  book.SetActiveSheet(1);
  book.SetCellValue(5, 4, TCellValue::FromFormula(TFormula::Create(u"=SUM(Sales[Qty])+Sales[[#Totals],[Qty]]")), -1);
  const fs::path saved = Save(book, temp, "table_ref.xls");
  TDzvSpreadsheet again;
  Open(again, saved);
  const TDump dump = Dump(again);
  const std::vector<std::string> formulas = {
      "formula\tData\t1\t4\t=SUM($B$2:$B$4)",
      "formula\tData\t2\t4\t=COUNTA($A$1:$B$1)",
      "formula\tData\t3\t4\t=SUM($A$2:$B$4)",
      "formula\tData\t5\t4\t=SUM($B$2:$B$4)+#REF!",
  };
  EXPECT_EQ(Difference(formulas, dump.Formulas), "");
}

// Workbooks the engine refused whole: an error text it does not know, and
// LibreOffice's union operator.
TEST(InteropFiles, UnknownErrorTextsAndTheTildeUnionRead) {
  {
    TSaveNotes notes;
    TDzvSpreadsheet book;
    ASSERT_NO_THROW(Open(book, Fixture("error_text.xlsx")));
    book.SetActiveSheet(1);
    EXPECT_EQ(ValueText(book.GetCellValue(1, 1)), "e:#N/A");
    EXPECT_EQ(ValueText(book.GetCellValue(2, 1)), "e:#N/A");
    std::vector<std::string> said;
    for (const std::string& text : notes.Texts)
      if (text.rfind("The error ", 0) == 0) said.push_back(text);
    EXPECT_EQ(said, (std::vector<std::string>{"The error \"#BOGUS!\" of cell Sheet1!A1 is read as #N/A.",
                                              "The error \"#WEIRD\" of cell Sheet1!A2 is read as #N/A."}))
        << notes.Texts.size();
  }
  TDzvSpreadsheet book;
  ASSERT_NO_THROW(Open(book, Fixture("lo_union.xlsx")));
  book.SetActiveSheet(1);
  EXPECT_EQ(Utf8(book.GetCellValue(1, 1).GetAsFormula().Text), "=SUM((A2,A3))");
  book.Recalc();
  EXPECT_EQ(ValueText(book.GetCellValue(1, 1)), "5");
}

// A palette an .xls file changed goes with an .xlsx save: openpyxl reads
// the fill of palette entry 0x1E as the file's #4472C4, not the default
// palette's #3366FF.
TEST(InteropFiles, ChangedPaletteSavesWithTheXlsx) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("xlwt_palette.xls"));
  const fs::path saved = Save(book, temp, "palette.xlsx");
  const std::string script =
      "import sys, openpyxl\n"
      "from openpyxl.styles.colors import COLOR_INDEX\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "fg = wb.worksheets[0]['A1'].fill.fgColor\n"
      "colors = wb._colors or COLOR_INDEX\n"
      "print(fg.rgb if fg.type == 'rgb' else colors[fg.indexed])\n";
  EXPECT_EQ(RunScript(temp, "fill.py", script, saved).substr(2), "4472C4\n");
  // Read back, the palette is the file's again.
  TDzvSpreadsheet again;
  Open(again, saved);
  EXPECT_EQ(again.GetColorPalette(0x1E - 7).ToArgb() & 0xFFFFFFu, 0x4472C4u);
}

// A list validation whose list is on another sheet has no .xls form (the
// record writes #N/A in its place): the save says which one.
TEST(InteropFiles, CrossSheetValidationListLostInXlsIsSaid) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("cross_list.xlsx"));
  TSaveNotes notes;
  Save(book, temp, "cross_list.xls");
  EXPECT_EQ(std::count(notes.Texts.begin(), notes.Texts.end(),
                       "The data validation of Sheet!B1:B5 refers to another sheet, which this format cannot hold: "
                       "it is saved as #N/A."),
            1);
}

// A formula kept as its .xls bytes cannot follow rows that move: when they
// do on its sheet it becomes the value it holds, and the change says which
// cell; a later .xlsx save then has no formula to leave out there.
TEST(InteropFiles, UnreadableFormulasBecomeValuesWhenRowsMove) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("namesdemo.xls"));
  book.SetActiveSheet(3);
  ASSERT_TRUE(book.GetCellValue(6, 1).IsFormula());
  TSaveNotes notes;
  book.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), 1, 1, 1, 2, 2, nullptr, 0, 0);
  const TCellValue moved = book.GetCellValue(7, 1);
  EXPECT_FALSE(moved.IsFormula());
  EXPECT_EQ(ValueText(moved), "4321");
  EXPECT_EQ(notes.Texts, (std::vector<std::string>{"The formula of the cell Sheet3!A6 cannot follow moved rows and "
                                                   "columns: the cell keeps its value only."}));
  notes.Texts.clear();
  Save(book, temp, "moved.xlsx");
  EXPECT_EQ(std::count(notes.Texts.begin(), notes.Texts.end(), LeftOutFormulaNote("Sheet3", 7, 1)), 0);
}

// A Pocket Excel save writes a formula the handheld form cannot hold (a
// 3-D reference, a call it does not know, bytes the engine cannot read) as
// its value: the cells it names are those whose formulas do not read back,
// and only those.
TEST(InteropFiles, PocketExcelSaveNamesTheFormulasItCouldNotHold) {
  TempFolder temp;
  size_t named = 0;
  for (const char* file : {"namesdemo.xls", "gnumeric_calls.xls", "gnumeric_xlfn.xls", "sheet_local.xlsx"}) {
    SCOPED_TRACE(file);
    TDzvSpreadsheet book;
    Open(book, Fixture(file));
    const fs::path saved = temp.File(std::string(file) + ".pxl");
    book.SaveToFile(U(saved), TFileFormats::Pxl, u'\t', nullptr);
    TDzvSpreadsheet again;
    ASSERT_NO_THROW(again.OpenFile(U(saved), TFileFormats::Pxl));
    std::vector<std::string> lost;
    ForEachCell(book, [&](int32_t s, int32_t r, int32_t, int32_t c) {
      again.SetActiveSheet(s);
      if (book.GetCellValue(r, c).IsFormula() && !again.GetCellValue(r, c).IsFormula())
        lost.push_back(Utf8(TCellAddress::CreateSheet(book.GetActiveSheetName(), r, c, false, false).GetCellRef()));
    });
    std::vector<std::string> cells;
    for (const TCellAddress& cell : book.GetCellsSavedAsValues()) cells.push_back(Utf8(cell.GetCellRef()));
    EXPECT_EQ(cells, lost);
    named += cells.size();
  }
  EXPECT_GT(named, 0u);
}

// What the last save tells its caller: the cells it wrote as their values
// because the format has no place for their formulas, in the order
// written, and nothing when every formula was kept (also after a save that
// named some). openpyxl reads a value, not a formula, in each cell named.
TEST(InteropFiles, TheLastSaveNamesTheCellsItWroteAsValues) {
  struct TCase {
    const char* File;
    const char* Saved;
    std::vector<std::string> Cells;
    std::string Theirs;  // each named cell as openpyxl reads it
  };
  const TCase cases[] = {
      // A label reference, kept as its .xls bytes.
      {"namesdemo.xls", "namesdemo.xlsx", {"Sheet3!A6"}, "Sheet3!A6 int 4321\n"},
      // The .xls form keeps those bytes: the same workbook saved again.
      {"namesdemo.xls", "namesdemo.xls", {}, ""},
      // gnumeric's SUMIFS without the arguments the function takes.
      {"gnumeric_xlfn.xls", "xlfn.xlsx", {"F!C1"}, "F!C1 int 1\n"},
      // gnumeric's ERROR without its argument, in both forms of the file.
      {"gnumeric_calls.xls", "calls.xlsx", {"Calls!B2"}, ""},
      {"gnumeric_b5.xls", "b5.xlsx", {"Calls!B2"}, ""},
      // Every formula has its place.
      {"cached_s.xlsx", "cached_s.xlsx", {}, ""},
      {"lo_union.xlsx", "lo_union.xls", {}, ""},
  };
  const std::string script =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ref in sys.argv[2:]:\n"
      "    sheet, cell = ref.rsplit('!', 1)\n"
      "    v = wb[sheet.strip(\"'\")][cell].value\n"
      "    print(ref, type(v).__name__, v)\n";
  TempFolder temp;
  const fs::path tool = temp.File("values.py");
  plat::TMemoryStream(plat::TBytes(script.begin(), script.end())).SaveToFile(tool);
  TDzvSpreadsheet book;
  std::string opened;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Saved);
    if (opened != c.File) Open(book, Fixture(c.File));
    opened = c.File;
    const fs::path saved = Save(book, temp, c.Saved);
    std::vector<std::string> cells;
    for (const TCellAddress& cell : book.GetCellsSavedAsValues()) cells.push_back(Utf8(cell.GetCellRef()));
    EXPECT_EQ(cells, c.Cells);
    if (c.Theirs.empty()) continue;
    std::string command = DVX_TEST_PYTHON " " + Quote(tool) + " " + Quote(saved);
    for (const std::string& cell : c.Cells) command += " " + Quote(fs::path(cell));
    EXPECT_EQ(Shell(command), c.Theirs);
  }
  // A save that fails leaves no cells named: the file exists and may not be
  // replaced.
  Open(book, Fixture("namesdemo.xls"));
  Save(book, temp, "failed.xlsx");
  ASSERT_FALSE(book.GetCellsSavedAsValues().empty());
  EXPECT_THROW(Save(book, temp, "failed.xlsx"), plat::Exception);
  EXPECT_TRUE(book.GetCellsSavedAsValues().empty());
}

// The data validations, conditional formats and array formulas of a
// workbook as "dv", "cf" and "array" lines: sheet, range, formula text
// without its "=" (and braces).
std::vector<std::string> RangedFormulas(TDzvSpreadsheet& book) {
  const auto text = [](plat::UString formula) {
    std::string t = Utf8(formula);
    if (t.starts_with("=")) t = t.substr(1);
    if (t.starts_with("{") && t.ends_with("}")) t = t.substr(1, t.size() - 2);
    return t.starts_with("=") ? t.substr(1) : t;
  };
  const auto rangeText = [](const TXlsCellRange& r) {
    const std::string first = Utf8(TCellAddress::Create(r.Top, r.Left).GetCellRef());
    const std::string last = Utf8(TCellAddress::Create(r.Bottom, r.Right).GetCellRef());
    return first == last ? first : first + ":" + last;
  };
  std::vector<std::string> lines;
  for (int32_t s = 1; s <= book.GetSheetCount(); ++s) {
    book.SetActiveSheet(s);
    const std::string sheet = SheetName(book, s);
    for (int32_t i = 1; i <= book.GetDataValidationCount(); ++i) {
      TDataValidationInfo info;
      std::vector<TXlsCellRange> ranges;
      book.GetDataValidationInfo(i, info);
      book.GetDataValidationRanges(i, ranges);
      lines.push_back("dv\t" + sheet + "\t" + rangeText(ranges.at(0)) + "\t" + text(info.Formula1Text));
    }
    for (int32_t i = 1; i <= book.GetConditionalFormatCount(); ++i) {
      const TConditionalFormat format = book.GetConditionalFormat(i);
      for (const auto& rule : format.Rules) {
        plat::UString formula;
        if (const auto* expression = dynamic_cast<const TConditionalExpressionRule*>(rule.get()))
          formula = expression->Formula;
        else if (const auto* cellIs = dynamic_cast<const TConditionalCellIsRule*>(rule.get()))
          formula = cellIs->Formula1;
        lines.push_back("cf\t" + sheet + "\t" + rangeText(format.Ranges.at(0)) + "\t" + text(formula));
      }
    }
    for (int32_t r = 1; r <= book.GetRowCount(); ++r)
      for (int32_t i = 1; i <= book.GetColCountInRow(r); ++i) {
        const TCellValue v = book.GetCellValueIndexed(r, i);
        if (!v.IsFormula() || Utf8(v.GetAsFormula().Text).find("{=") == std::string::npos) continue;
        const int32_t c = book.GetColFromIndex(r, i);
        lines.push_back("array\t" + sheet + "\t" + rangeText(TXlsCellRange::Create(r, c, r, c)) + "\t" +
                        text(v.GetAsFormula().Text));
      }
  }
  return lines;
}

// The same lines of an .xls file as LibreOffice reads it: its .xlsx
// conversion, read with openpyxl.
std::vector<std::string> LibreOfficeRangedFormulas(const TempFolder& temp, const fs::path& file) {
  const fs::path converted = LibreOfficeConvert(temp, file, "xlsx", ".xlsx");
  const std::string script =
      "import sys, openpyxl\n"
      "wb = openpyxl.load_workbook(sys.argv[1])\n"
      "for ws in wb.worksheets:\n"
      "    for dv in ws.data_validations.dataValidation:\n"
      "        print('dv\\t%s\\t%s\\t%s' % (ws.title, str(dv.sqref).split()[0], dv.formula1))\n"
      "    for cf in ws.conditional_formatting:\n"
      "        for rule in cf.rules:\n"
      "            print('cf\\t%s\\t%s\\t%s' % (ws.title, str(cf.sqref).split()[0], rule.formula[0]))\n"
      "    for at in ws.formula_attributes:\n"
      "        print('array\\t%s\\t%s\\t%s' % (ws.title, at, ws[at].value.lstrip('=')))\n";
  return Lines(RunScript(temp, "ranged.py", script, converted));
}

// Structured references in data validations, conditional formats and array
// formulas are saved to .xls as the areas they stand for, as those of cell
// formulas are: 2-D on the table's sheet, a #This Row one with its row an
// offset so that each cell of the range gets its own; 3-D from another
// sheet where the record takes one (a conditional format takes an area,
// also for one cell). A validation's record takes none: #N/A, which the
// save says. xlrd reads the values, LibreOffice the records as we do.
TEST(InteropFiles, XlsSaveOfStructuredReferencesInValidationsFormatsAndArrays) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("xw_structured.xlsx"));
  TSaveNotes notes;
  const fs::path saved = Save(book, temp, "xw_structured.xls");
  EXPECT_EQ(std::count_if(notes.Texts.begin(), notes.Texts.end(),
                          [](const std::string& t) { return t.rfind("The data validation ", 0) == 0; }),
            1);
  EXPECT_NE(std::find(notes.Texts.begin(), notes.Texts.end(),
                      "The data validation of Use!B1:B3 refers to another sheet, which this format cannot hold: it "
                      "is saved as #N/A."),
            notes.Texts.end());

  TDzvSpreadsheet again;
  Open(again, saved);
  EXPECT_EQ(Difference(TheirRead(saved), Dump(again).Values), "");
  // The workbook object gives a conditional format's formulas as seen from
  // A1, a validation's as seen from the first cell of its range.
  const std::vector<std::string> ours = {
      "dv\tData\tD2:D4\t$A$2:$A$4",
      "dv\tData\tE2:E4\tE2<=$B2",
      "cf\tData\tB2:B4\tA1>AVERAGE($B$2:$B$4)",
      "cf\tData\tC2:C4\t$B1>1",
      "array\tData\tG1\tSUM($B$2:$B$4*$B$2:$B$4)",
      "dv\tUse\tB1:B3\t#N/A",
      "cf\tUse\tA1:A3\tA1>MAX(Data!$B$2:$B$4)",
      "cf\tUse\tA1:A3\tData!$B$1:$B$1",
      "array\tUse\tC1\tSUM(Data!$B$2:$B$4*2)",
  };
  EXPECT_EQ(Difference(ours, RangedFormulas(again)), "");
  const std::vector<std::string> theirs = {
      "dv\tData\tD2:D4\t$A$2:$A$4",
      "dv\tData\tE2:E4\tE2<=$B2",
      "cf\tData\tB2:B4\tB2>AVERAGE($B$2:$B$4)",
      "cf\tData\tC2:C4\t$B2>1",
      "array\tData\tG1\tSUM($B$2:$B$4*$B$2:$B$4)",
      "dv\tUse\tB1:B3\tNA()",
      "cf\tUse\tA1:A3\tA1>MAX(Data!$B$2:$B$4)",
      "cf\tUse\tA1:A3\tData!$B$1:$B$1",
      "array\tUse\tC1\tSUM(Data!$B$2:$B$4*2)",
  };
  EXPECT_EQ(Difference(theirs, LibreOfficeRangedFormulas(temp, saved)), "");
  again.Recalc();
  again.SetActiveSheet(1);
  EXPECT_EQ(ValueText(again.GetCellValue(1, 7)), "21");
  again.SetActiveSheet(2);
  EXPECT_EQ(ValueText(again.GetCellValue(1, 3)), "14");
}

// A copy of a package in temp whose parts' bytes (data, in Python, with
// re imported) went through change; the copy's path.
fs::path RewrittenPackage(const TempFolder& temp, const fs::path& file, const std::string& change) {
  const fs::path copy = temp.File("rewritten-" + file.filename().string());
  const std::string script =
      "import sys, zipfile, re\n"
      "src = zipfile.ZipFile(sys.argv[1])\n"
      "dst = zipfile.ZipFile(sys.argv[1] + '.new', 'w')\n"
      "for item in src.infolist():\n"
      "    data = src.read(item.filename)\n"
      "    data = " + change + "\n"
      "    dst.writestr(item, data)\n"
      "dst.close()\n";
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  RunScript(temp, "rewrite.py", script, copy);
  fs::rename(copy.string() + ".new", copy);
  return copy;
}

// The text of a part of a package.
std::string PackagePart(const TempFolder& temp, const fs::path& file, const std::string& part) {
  return RunScript(temp, "part.py",
                   "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).read('" + part + "').decode())\n", file);
}

// The font and fill colours of a workbook through the workbook object, in
// the lines of read_colors.py: every cell with a value, automatic font
// colours as black; fills of cells with a pattern.
std::vector<std::string> ApiColours(TDzvSpreadsheet& book, bool allCells) {
  const auto hex = [](TUIColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(c.ToArgb() & 0xFFFFFFu));
    return std::string(text);
  };
  std::vector<std::string> lines;
  ForEachCell(book, [&](int32_t s, int32_t r, int32_t, int32_t c) {
    const TDzvFormat format = book.GetCellVisibleFormatDef(r, c);
    const std::string at = SheetName(book, s) + "\t" + std::to_string(r) + "\t" + std::to_string(c) + "\t";
    if (allCells || !format.Font.Color.IsAutomatic())
      lines.push_back(at + "font=" + hex(format.Font.Color.ToColorOver(&book, TUIColor::FromArgb(0xFF000000u))));
    if (format.FillPattern.Pattern != TDzvPatternStyle::None)
      lines.push_back(at + "fill=" + hex(format.FillPattern.FgColor.ToColor(&book)));
  });
  return lines;
}

// The colours of palette indexes: an .xlsx save of a workbook with a changed
// palette, whose cells use fixed colours (indexes 0 to 7) and entries of the
// palette, shows in LibreOffice as the original does; the workbook object
// reads an .xls file's colours as xlrd does, and its .xlsx save reads back
// the same.
TEST(InteropFiles, PaletteColoursReadAsTheOtherReadersReadThem) {
  struct TCase {
    const char* File;
    const char* Maker;  // who wrote it
  };
  const TCase cases[] = {
      {"op_palette.xlsx", "openpyxl"}, {"op_fixed.xlsx", "openpyxl"},  {"xls_palette.xls", "xlwt"},
      {"xlwt_fixed.xls", "xlwt"},      {"xlwt_palette.xls", "xlwt"}, {"xw_colors.xlsx", "xlsxwriter"},
  };
  const fs::path colours = Fixture("read_colors.py");
  const auto odsColours = [&](const fs::path& ods) {
    return ods.empty() ? std::vector<std::string>{} : Lines(Shell(DVX_TEST_PYTHON " " + Quote(colours) + " " + Quote(ods)));
  };
  // Every file is saved first; LibreOffice then converts the originals and
  // the saves in one call.
  TempFolder temp;
  std::vector<std::vector<std::string>> ours;
  std::vector<fs::path> saves, converted;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " of " + c.Maker);
    TDzvSpreadsheet book;
    Open(book, Fixture(c.File));
    ours.push_back(ApiColours(book, false));
    if (fs::path(c.File).extension() == ".xls") {
      const std::vector<std::string> xlrd = Lines(Shell(DVX_TEST_PYTHON " " + Quote(colours) + " " + Quote(Fixture(c.File))));
      EXPECT_FALSE(xlrd.empty());
      EXPECT_EQ(Difference(xlrd, ours.back()), "");
    }
    saves.push_back(Save(book, temp, std::string(c.File) + ".xlsx"));
    converted.push_back(Fixture(c.File));
    converted.push_back(saves.back());
  }
  converted = LibreOfficeConvertAll(temp, converted, "ods", ".ods");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(std::string(c.File) + " of " + c.Maker);
    const fs::path& saved = saves[i];
    const std::vector<std::string> original = odsColours(converted[2 * i]);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(Difference(original, odsColours(converted[2 * i + 1])), "");
    // The block is written as the format's other writers write it: alpha
    // 00, the eight fixed colours first.
    const std::string styles = PackagePart(temp, saved, "xl/styles.xml");
    std::vector<std::string> rgb;
    const std::regex entry("<rgbColor rgb=\"([0-9A-F]{8})\"");
    for (auto it = std::sregex_iterator(styles.begin(), styles.end(), entry); it != std::sregex_iterator(); ++it)
      rgb.push_back((*it)[1]);
    if (!rgb.empty()) {
      ASSERT_EQ(rgb.size(), 64u);
      EXPECT_EQ(std::vector<std::string>(rgb.begin(), rgb.begin() + 8),
                (std::vector<std::string>{"00000000", "00FFFFFF", "00FF0000", "0000FF00", "000000FF", "00FFFF00",
                                          "00FF00FF", "0000FFFF"}));
      EXPECT_EQ(std::count_if(rgb.begin(), rgb.end(), [](const std::string& v) { return !v.starts_with("00"); }), 0);
    }
    TDzvSpreadsheet again;
    Open(again, saved);
    EXPECT_EQ(Difference(ours[i], ApiColours(again, false)), "");
  }
}

// The alpha of an indexedColors block is read either way: FF as some writers
// put it, 00 as most do.
TEST(InteropFiles, IndexedColoursOfEitherAlphaRead) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("op_palette.xlsx"));
  const fs::path saved = Save(book, temp, "palette.xlsx");
  const fs::path alphaFF =
      RewrittenPackage(temp, saved, "data.replace(b'rgbColor rgb=\"00', b'rgbColor rgb=\"FF')");
  for (const fs::path& file : {saved, alphaFF}) {
    SCOPED_TRACE(file.filename().string());
    TDzvSpreadsheet again;
    Open(again, file);
    EXPECT_EQ(again.GetColorPalette(10 - 7).ToArgb() & 0xFFFFFFu, 0x4472C4u);
    EXPECT_EQ(Difference(ApiColours(book, true), ApiColours(again, true)), "");
  }
}

// xlsxwriter writes a calculated column given as [@Qty] with the column
// bare after the keyword: Sales[[#This Row],Qty]. It reads as the bracketed
// form, in cells, validations and conditional formats, is written so, and
// gives the values LibreOffice gives.
TEST(InteropFiles, ABareColumnAfterAKeywordReadsAsTheBracketedOne) {
  struct TCase {
    const char* File;
    std::vector<std::string> Formulas;
  };
  const TCase cases[] = {
      {"sr_calc_at_bare.xlsx", {"formula\tData\t2\t3\t=Sales[@Qty]*2", "formula\tData\t3\t3\t=Sales[@Qty]*2"}},
      {"xw_bare_column.xlsx",
       {"formula\tData\t2\t3\t=Sales[@Qty]*2", "formula\tData\t3\t3\t=Sales[@Qty]*2",
        "formula\tData\t4\t3\t=Sales[@Qty]*2", "formula\tData\t2\t5\t=Sales[@Qty]+1",
        "formula\tData\t3\t5\t=Sales[@Qty]+1", "formula\tData\t4\t5\t=Sales[@Qty]+1"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TempFolder temp;
    TDzvSpreadsheet book;
    ASSERT_NO_THROW(Open(book, Fixture(c.File)));
    EXPECT_EQ(Difference(c.Formulas, Dump(book).Formulas), "");
    book.Recalc();
    const fs::path saved = Save(book, temp, std::string(c.File) + ".xlsx");
    // LibreOffice opens the file but takes the bare form (and the form
    // without the table's name) for a syntax error, Err:507: its values are
    // those of the file with the long form, a change made here on the
    // file's own text (and without the results it holds, so that it
    // calculates them).
    const fs::path bracketed = RewrittenPackage(
        temp, Fixture(c.File),
        "re.sub(rb'(</f>)<v>[^<]*</v>', rb'\\1', re.sub(rb'(Sales)?\\[\\[#This Row\\],( ?)Qty\\]', "
        "rb'Sales[[#This Row],\\2[Qty]]', data))");
    const std::string theirs = LibreOfficeCsv(temp, bracketed, 1);
    EXPECT_NE(theirs.find("a,1,2"), std::string::npos) << theirs;
    EXPECT_EQ(LibreOfficeCsv(temp, saved, 1), theirs);
    // Our values as LibreOffice's CSV writes them.
    std::string ours;
    book.SetActiveSheet(1);
    for (int32_t r = 1; r <= book.GetRowCount(); ++r) {
      std::string line;
      for (int32_t col = 1; col <= 5; ++col) {
        std::string v = ValueText(book.GetCellValue(r, col));
        if (v.starts_with("t:")) v = v.substr(2);
        line += (col > 1 ? "," : "") + v;
      }
      while (line.ends_with(",")) line.pop_back();
      ours += line + "\n";
    }
    std::string shown = theirs;
    for (size_t at; (at = shown.find(",\n")) != std::string::npos;) shown.erase(at, 1);
    EXPECT_EQ(ours, shown);
    TDzvSpreadsheet again;
    ASSERT_NO_THROW(Open(again, saved));
    EXPECT_EQ(Difference(c.Formulas, Dump(again).Formulas), "");
    const std::string written = PackagePart(temp, saved, "xl/worksheets/sheet1.xml");
    // The file gets the long form, every column in brackets.
    EXPECT_EQ(written.find("],Qty]"), std::string::npos) << written;
    EXPECT_NE(written.find("<f>Sales[[#This Row],[Qty]]*2</f>"), std::string::npos) << written;
  }
  // The validation and the conditional format of the bare form.
  TDzvSpreadsheet book;
  Open(book, Fixture("xw_bare_column.xlsx"));
  EXPECT_EQ(Difference({"dv\tData\tF2:F4\tF2<=Sales[@Qty]", "cf\tData\tB2:B4\tSales[@Qty]>1"},
                       RangedFormulas(book)),
            "");
}

// An .xlsx whose only visible sheet is a chart sheet saves to .xls without
// it: the first sheet left shows and is active, and the save says so. xlrd
// opens the file.
TEST(InteropFiles, XlsSaveWhenTheOnlyVisibleSheetIsAChartSheet) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("cs_only_visible.xlsx"));
  TSaveNotes notes;
  const fs::path saved = Save(book, temp, "cs_only_visible.xls");
  EXPECT_NE(std::find(notes.Texts.begin(), notes.Texts.end(),
                      "The sheet \"Data\" is visible and active in the .xls file, since the chart sheets left out were "
                      "the only visible sheets."),
            notes.Texts.end());
  // The workbook saved keeps its sheets as they were.
  EXPECT_EQ(book.GetSheetCount(), 3);
  EXPECT_EQ(book.GetSheetVisibility(1), TXlsSheetVisible::Hidden);
  const std::string script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "for s in b.sheets():\n"
      "    print(s.name, s.visibility, s.sheet_selected, s.nrows)\n";
  EXPECT_EQ(RunScript(temp, "visible.py", script, saved), "Data 0 1 3\nMore 1 0 1\n");
  TDzvSpreadsheet again;
  ASSERT_NO_THROW(Open(again, saved));
  EXPECT_EQ(again.GetActiveSheet(), 1);
  EXPECT_EQ(again.GetSheetVisibility(1), TXlsSheetVisible::Visible);
}

// Per sheet of an .xls file: its drawings (MSODRAWING runs), the shape count
// of each drawing's FDG record and the shapes it holds.
std::string XlsDrawingCounts(const TempFolder& temp, const fs::path& file) {
  const std::string script =
      "import sys, olefile, struct\n"
      "d = olefile.OleFileIO(sys.argv[1]).openstream('Workbook').read()\n"
      "p, sheet, escher = 0, -1, None\n"
      "def report():\n"
      "    if sheet < 0:\n"
      "        return\n"
      "    if not escher:\n"
      "        print(sheet, 'none')\n"
      "        return\n"
      "    q, csp, shapes = 0, None, 0\n"
      "    while q + 8 <= len(escher):\n"
      "        ver, kind, size = struct.unpack_from('<HHI', escher, q)\n"
      "        if kind == 0xF004:\n"
      "            shapes += 1\n"
      "        if kind == 0xF008:\n"
      "            csp = struct.unpack_from('<I', escher, q + 8)[0]\n"
      "        q += 8 if ver & 0xF == 0xF else 8 + size\n"
      "    print(sheet, 'csp', csp, 'shapes', shapes)\n"
      "while p + 4 <= len(d):\n"
      "    rid, sz = struct.unpack_from('<HH', d, p)\n"
      "    if rid == 0x809 and struct.unpack_from('<H', d, p + 6)[0] == 0x10:\n"
      "        sheet, escher = sheet + 1, b''\n"
      "    if rid == 0xEC and escher is not None:\n"
      "        escher += d[p + 4:p + 4 + sz]\n"
      "    if rid == 0x0A and escher is not None:\n"
      "        report()\n"
      "        escher = None\n"
      "    p += 4 + sz\n";
  return RunScript(temp, "drawings.py", script, file);
}

// An .xlsx chart left out of an .xls save leaves no trace of it in the
// drawing: the shape count is that of the shapes written, and a sheet with
// no other object has no drawing; an .xlsx save of that file writes no
// empty drawing part. The notes name what was left out: the chart with its
// sheet and place, the table by its name.
TEST(InteropFiles, ChartsLeftOutOfAnXlsSaveLeaveNoEmptyDrawing) {
  struct TCase {
    const char* File;
    const char* Drawings;
    std::vector<std::string> Notes;
  };
  const TCase cases[] = {
      {"xw_charts.xlsx", "0 none\n1 none\n",
       {"The chart sheet \"Chart1\" holds an .xlsx chart only and was left out of the .xls file.",
        "The chart \"Chart 1\" on the sheet \"Data\" at F2 exists only as an .xlsx chart and was left out of the .xls "
        "file.",
        "The table \"Sales\" of the sheet \"Data\" is not saved in this format."}},
      {"xw_all.xlsx", "0 csp 4 shapes 4\n",
       {"The chart \"Chart 2\" on the sheet \"Data\" at F2 exists only as an .xlsx chart and was left out of the .xls "
        "file.",
        "The table \"Sales\" of the sheet \"Data\" is not saved in this format."}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TempFolder temp;
    TDzvSpreadsheet book;
    Open(book, Fixture(c.File));
    TSaveNotes notes;
    const fs::path saved = Save(book, temp, std::string(c.File) + ".xls");
    std::vector<std::string> said;
    for (const std::string& text : notes.Texts)
      if (text.find("left out") != std::string::npos || text.find("not saved") != std::string::npos)
        said.push_back(text);
    EXPECT_EQ(Difference(c.Notes, said), "");
    EXPECT_EQ(XlsDrawingCounts(temp, saved), c.Drawings);
    EXPECT_FALSE(TheirRead(saved).empty());
    TDzvSpreadsheet again;
    Open(again, saved);
    const fs::path resaved = Save(again, temp, std::string(c.File) + ".xls.xlsx");
    const std::string script =
        "import sys, zipfile, re\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for n in sorted(z.namelist()):\n"
        "    if re.match(r'xl/drawings/drawing\\d+\\.xml$', n):\n"
        "        print(n, len(re.findall(rb'<xdr:(?:twoCellAnchor|oneCellAnchor|absoluteAnchor)', z.read(n))))\n";
    for (const std::string& line : Lines(RunScript(temp, "parts.py", script, resaved)))
      EXPECT_FALSE(line.ends_with(" 0")) << line;
  }
}

// The lines of ours that theirs lacks: empty when every line of ours is one
// of theirs.
std::string NotAmong(std::vector<std::string> ours, std::vector<std::string> theirs) {
  std::sort(ours.begin(), ours.end());
  std::sort(theirs.begin(), theirs.end());
  std::vector<std::string> extra;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(extra));
  std::string text;
  for (const std::string& line : extra) text += "+ " + line + "\n";
  return text;
}

// The font and fill colours of workbooks of other programs and of our saves
// of them in both formats, cell by cell as LibreOffice shows them, are those
// of the original: a solid fill of the system window background stays white
// in an .xlsx, exact colours stay exact in an .xls (the fixed colours 0 to 7,
// the palette, entries given to the colours it lacks) and theme colours,
// tinted or not, keep their RGB. xlrd reads the .xls save's indexes and
// openpyxl the .xlsx save's colours as LibreOffice shows them, and the
// workbook object reads both saves back with the colours it read.
TEST(InteropFiles, ColoursOfSavesInBothFormatsAreTheOriginals) {
  struct TCase {
    const char* File;
    const char* Maker;
  };
  const TCase cases[] = {
      {"xlwt_sysbg.xls", "xlwt"},        {"pal8_black.xlsx", "openpyxl"}, {"op_theme_colors.xlsx", "openpyxl"},
      {"op_fixed.xlsx", "openpyxl"},     {"xlwt_fixed.xls", "xlwt"},      {"xw_colors.xlsx", "xlsxwriter"},
      {"gnumeric_calls.xls", "gnumeric"},
  };
  const fs::path colours = Fixture("read_colors.py");
  const auto read = [&](const fs::path& file, const char* options = "") {
    return Lines(Shell(DVX_TEST_PYTHON " " + Quote(colours) + " " + Quote(file) + " " + options));
  };
  // Every file is saved in both formats first; LibreOffice then converts the
  // originals and the saves in one call.
  const char* const extensions[] = {".xlsx", ".xls"};
  TempFolder temp;
  std::vector<std::vector<std::string>> ours;
  std::vector<fs::path> converted;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " of " + c.Maker);
    TDzvSpreadsheet book;
    Open(book, Fixture(c.File));
    ours.push_back(ApiColours(book, true));
    converted.push_back(Fixture(c.File));
    for (const char* extension : extensions) converted.push_back(Save(book, temp, std::string(c.File) + extension));
  }
  const std::vector<fs::path> saves = converted;
  converted = LibreOfficeConvertAll(temp, converted, "ods", ".ods");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(std::string(c.File) + " of " + c.Maker);
    const std::vector<std::string> original = read(converted[3 * i]);
    ASSERT_FALSE(original.empty());
    for (size_t e = 0; e < std::size(extensions); ++e) {
      SCOPED_TRACE(extensions[e]);
      const fs::path& saved = saves[3 * i + 1 + e];
      EXPECT_EQ(Difference(original, read(converted[3 * i + 1 + e])), "");
      if (std::string(extensions[e]) == ".xls") {
        const std::vector<std::string> xlrd = read(saved);
        EXPECT_EQ(NotAmong(xlrd, original), "");
      } else {
        const std::vector<std::string> openpyxl = read(saved, "--openpyxl");
        EXPECT_EQ(NotAmong(openpyxl, original), "");
      }
      TDzvSpreadsheet again;
      Open(again, saved);
      EXPECT_EQ(Difference(ours[i], ApiColours(again, true)), "");
    }
  }
}

// A fill of the system window background is written with its pattern
// colour; an .xls save of RGB colours takes the fixed colours for the
// colours that are one, and puts a colour the palette lacks into the
// palette, without changing the workbook's own palette.
TEST(InteropFiles, PatternColoursAndPaletteEntriesOfSaves) {
  TempFolder temp;
  {
    TDzvSpreadsheet book;
    Open(book, Fixture("xlwt_sysbg.xls"));
    const fs::path saved = Save(book, temp, "sysbg.xlsx");
    const std::string styles = PackagePart(temp, saved, "xl/styles.xml");
    EXPECT_NE(styles.find("<patternFill patternType=\"solid\"><fgColor indexed=\"65\" /><bgColor indexed=\"8\" />"),
              std::string::npos)
        << styles;
  }
  TDzvSpreadsheet book;
  Open(book, Fixture("op_theme_colors.xlsx"));
  std::vector<TUIColor> before;
  for (int32_t i = 1; i <= 56; ++i) before.push_back(book.GetColorPalette(i));
  const fs::path saved = Save(book, temp, "theme.xls");
  for (int32_t i = 1; i <= 56; ++i) EXPECT_EQ(book.GetColorPalette(i), before[static_cast<size_t>(i - 1)]) << i;
  const std::string script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "s = b.sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "    xf = b.xf_list[s.cell_xf_index(r, 0)]\n"
      "    f = b.font_list[xf.font_index].colour_index\n"
      "    print(r + 1, f, '%02x%02x%02x' % b.colour_map[f])\n";
  // Blue, red and white are fixed colours (4, 2 and 1), which take no
  // entry; #123456 takes an entry of its own.
  const std::vector<std::string> fonts = Lines(RunScript(temp, "fonts.py", script, saved));
  ASSERT_EQ(fonts.size(), 7u);
  EXPECT_EQ(fonts[0], "1 4 0000ff");
  EXPECT_EQ(fonts[3], "4 2 ff0000");
  EXPECT_EQ(fonts[4], "5 1 ffffff");
  EXPECT_TRUE(fonts[5].ends_with(" 123456")) << fonts[5];
  TDzvSpreadsheet pal;
  Open(pal, Fixture("pal8_black.xlsx"));
  const fs::path black = Save(pal, temp, "pal8.xls");
  EXPECT_EQ(RunScript(temp, "fonts.py", script, black), "1 0 000000\n2 0 000000\n3 8 112233\n");
}

// Formulas the parser cannot read cost their own cells only: each keeps the
// value the file holds and is noted with its sheet and cell, once per cell
// (the cells sharing a formula among them); the rest of the file reads, and
// saves in both formats reopen with the same values. A bare column range
// after a keyword reads, as LibreOffice reads its bracketed form.
TEST(InteropFiles, UnreadableCellFormulasKeepTheirValues) {
  struct TCell {
    const char* Ref;
    const char* Formula;  // the text of <f>, with its attributes
    const char* Type;     // t of the cell
    const char* Value;
    const char* Read;     // what the cell reads as
    bool Unreadable;
  };
  const TCell cells[] = {
      {"A1", "<f>1+*2</f>", "", "3", "3", true},
      {"A2", "<f>SUM(B1:B2))</f>", "", "7", "7", true},
      {"A3", "<f>FOO[1](2)</f>", "str", "made up", "t:made up", true},
      {"A4", "<f>_xlfn.LAMBDA(_xlpm.x,_xlpm.x*2)(3)</f>", "", "6", "6", true},
      {"A5", "<f>NOT(B1=B1)(1)</f>", "b", "0", "b:FALSE", true},
      {"A6", "<f>1/0 +</f>", "e", "#DIV/0!", "e:#DIV/0!", true},
      {"A7", "<f t=\"shared\" ref=\"A7:A9\" si=\"0\">B1+*1</f>", "", "11", "11", true},
      {"A8", "<f t=\"shared\" si=\"0\"/>", "", "12", "12", true},
      {"A9", "<f t=\"shared\" si=\"0\"/>", "", "13", "13", true},
      // A formula cut short, without a value: the cell is empty.
      {"A10", "<f>SUM(B1</f>", "", "", "", true},
      {"B1", "", "", "3", "3", false},
      {"B2", "", "", "4", "4", false},
      {"C1", "<f>B1+B2</f>", "", "7", "7", false},
  };
  std::map<int32_t, std::string> byRow;
  for (const TCell& c : cells) {
    const std::string type = *c.Type ? std::string(" t=\"") + c.Type + "\"" : std::string();
    byRow[TCellAddress::CreateFromText(plat::FromUtf8(c.Ref)).Row] +=
        std::string("<c r=\"") + c.Ref + "\"" + type + ">" + c.Formula + "<v>" + c.Value + "</v></c>";
  }
  std::string rows;
  for (const auto& [row, text] : byRow) rows += "<row r=\"" + std::to_string(row) + "\">" + text + "</row>";
  TempFolder temp;
  const fs::path file = temp.File("unreadable.xlsx");
  const std::string script =
      "import sys, zipfile\n"
      "ns = 'http://schemas.openxmlformats.org/'\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "z.writestr('[Content_Types].xml', '<Types xmlns=\"' + ns + 'package/2006/content-types\">'\n"
      "  '<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>'\n"
      "  '<Default Extension=\"xml\" ContentType=\"application/xml\"/>'\n"
      "  '<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
      "spreadsheetml.sheet.main+xml\"/>'\n"
      "  '<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-"
      "officedocument.spreadsheetml.worksheet+xml\"/></Types>')\n"
      "z.writestr('_rels/.rels', '<Relationships xmlns=\"' + ns + 'package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"' + ns + 'officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>')\n"
      "z.writestr('xl/workbook.xml', '<workbook xmlns=\"' + ns + 'spreadsheetml/2006/main\" xmlns:r=\"' + ns + "
      "'officeDocument/2006/relationships\"><sheets><sheet name=\"My Data\" sheetId=\"1\" r:id=\"rId1\"/>"
      "</sheets></workbook>')\n"
      "z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns=\"' + ns + 'package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"' + ns + 'officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
      "z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns=\"' + ns + 'spreadsheetml/2006/main\"><sheetData>"
      "' + sys.stdin.read() + '</sheetData></worksheet>')\n"
      "z.close()\n";
  const fs::path tool = temp.File("make.py");
  plat::TMemoryStream(plat::TBytes(script.begin(), script.end())).SaveToFile(tool);
  const fs::path input = temp.File("cells.xml");
  plat::TMemoryStream(plat::TBytes(rows.begin(), rows.end())).SaveToFile(input);
  Shell(DVX_TEST_PYTHON " " + Quote(tool) + " " + Quote(file) + " < " + Quote(input));
  TDzvSpreadsheet book;
  std::vector<std::string> noted;
  {
    TSaveNotes notes;
    ASSERT_NO_THROW(Open(book, file));
    noted = notes.Texts;
  }
  const auto check = [&](TDzvSpreadsheet& b, bool formulasKept) {
    b.SetActiveSheet(1);
    for (const TCell& c : cells) {
      SCOPED_TRACE(c.Ref);
      const TCellAddress at = TCellAddress::CreateFromText(plat::FromUtf8(c.Ref));
      const TCellValue v = b.GetCellValue(at.Row, at.Col);
      EXPECT_EQ(ValueText(v), c.Read);
      if (formulasKept) {
        EXPECT_EQ(v.IsFormula(), !c.Unreadable && *c.Formula != 0);
      }
    }
  };
  check(book, true);
  for (const TCell& c : cells) {
    const std::string start = std::string("The formula of the cell 'My Data'!") + c.Ref + " cannot be read";
    const auto n = std::count_if(noted.begin(), noted.end(), [&](const std::string& t) { return t.starts_with(start); });
    EXPECT_EQ(n, c.Unreadable ? 1 : 0) << c.Ref;
  }
  for (const char* name : {"unreadable.xlsx.xlsx", "unreadable.xlsx.xls"}) {
    SCOPED_TRACE(name);
    const fs::path saved = Save(book, temp, name);
    TDzvSpreadsheet again;
    ASSERT_NO_THROW(Open(again, saved));
    check(again, true);
    EXPECT_FALSE(TheirRead(saved).empty());
  }
}

// The two workbooks whose one formula refused the whole file: a bare
// column range after #Data and a called LAMBDA. The first reads and
// calculates as LibreOffice calculates its bracketed form; the second keeps
// the cell's value, noted; every other cell reads as LibreOffice reads it.
TEST(InteropFiles, FilesWithABareColumnRangeOrACalledLambdaOpen) {
  struct TCase {
    const char* File;
    const char* Formula;  // E2 read, empty when it cannot be
  };
  const TCase cases[] = {
      {"sr_data_qq.xlsx", "=SUM(Sales[[#Data],[Qty]:[Qty]])"},
      {"sr_lambda_called.xlsx", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TempFolder temp;
    TDzvSpreadsheet book;
    TSaveNotes notes;
    ASSERT_NO_THROW(Open(book, Fixture(c.File)));
    book.SetActiveSheet(1);
    const TCellValue e2 = book.GetCellValue(2, 5);
    EXPECT_EQ(e2.IsFormula(), *c.Formula != 0);
    if (e2.IsFormula()) {
      EXPECT_EQ(Utf8(e2.GetAsFormula().Text), c.Formula);
    }
    const auto noted = std::count_if(notes.Texts.begin(), notes.Texts.end(), [](const std::string& t) {
      return t.starts_with("The formula of the cell Data!E2 cannot be read");
    });
    EXPECT_EQ(noted, *c.Formula ? 0 : 1);
    // LibreOffice's values, but for E2, which it does not read either.
    std::string theirs = LibreOfficeCsv(temp, Fixture(c.File), 1);
    const auto ours = [&](TDzvSpreadsheet& b) {
      std::string text;
      b.SetActiveSheet(1);
      for (int32_t r = 1; r <= 4; ++r) {
        std::string line;
        for (int32_t col = 1; col <= 5; ++col) {
          std::string v = r == 2 && col == 5 ? "E2" : ValueText(b.GetCellValue(r, col));
          if (v.starts_with("t:")) v = v.substr(2);
          line += (col > 1 ? "," : "") + v;
        }
        text += line + "\n";
      }
      return text;
    };
    const size_t e2At = theirs.find(",Err:");
    ASSERT_NE(e2At, std::string::npos) << theirs;
    theirs.replace(e2At + 1, theirs.find('\n', e2At) - e2At - 1, "E2");
    EXPECT_EQ(ours(book), theirs);
    if (*c.Formula) {
      // Calculated, as LibreOffice calculates the long form.
      const fs::path bracketed = RewrittenPackage(
          temp, Fixture(c.File), "re.sub(rb'(</f>)<v>[^<]*</v>', rb'\\1', data.replace(b',Qty:Qty]', b',[Qty]:[Qty]]'))");
      const std::string calculated = LibreOfficeCsv(temp, bracketed, 1);
      book.Recalc();
      EXPECT_NE(calculated.find("," + ValueText(book.GetCellValue(2, 5)) + "\n"), std::string::npos) << calculated;
      EXPECT_EQ(ValueText(book.GetCellValue(2, 5)), "3");
    }
    for (const char* extension : {".xlsx", ".xls"}) {
      const fs::path saved = Save(book, temp, std::string(c.File) + extension);
      TDzvSpreadsheet again;
      ASSERT_NO_THROW(Open(again, saved));
      EXPECT_EQ(ValueText(again.GetCellValue(2, 5)), ValueText(book.GetCellValue(2, 5)));
    }
  }
}

// Bare columns after a keyword, in a range too, read as the bracketed ones;
// a validation's formula is written in the long form, as cell formulas are.
TEST(InteropFiles, BareColumnRangesAndValidationsInTheLongForm) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("sr_dv_bare.xlsx"));
  struct TCase {
    const char* Written;
    const char* Read;
  };
  const TCase cases[] = {
      {"SUM(Sales[[#Data],Qty:Qty])", "=SUM(Sales[[#Data],[Qty]:[Qty]])"},
      {"SUM(Sales[[#Data],Qty:Price])", "=SUM(Sales[[#Data],[Qty]:[Price]])"},
      {"SUM(Sales[[#All],Qty:[Price]])", "=SUM(Sales[[#All],[Qty]:[Price]])"},
      {"SUM(Sales[[#This Row],Qty:Price])", "=SUM(Sales[@[Qty]:[Price]])"},
  };
  book.SetActiveSheet(1);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Written);
    book.SetCellValue(2, 7, TCellValue::FromFormula(TFormula::Create(plat::FromUtf8(std::string("=") + c.Written))), -1);
    EXPECT_EQ(Utf8(book.GetCellValue(2, 7).GetAsFormula().Text), c.Read);
  }
  const fs::path saved = Save(book, temp, "dv.xlsx");
  const std::string written = PackagePart(temp, saved, "xl/worksheets/sheet1.xml");
  EXPECT_NE(written.find("<formula1>E2&lt;=Sales[[#This Row],[Qty]]</formula1>"), std::string::npos) << written;
  TDzvSpreadsheet again;
  Open(again, saved);
  EXPECT_EQ(Difference({"dv\tData\tE2:E3\tE2<=Sales[@Qty]"}, RangedFormulas(again)), "");
}

// An .xls sheet whose only object is a chart, which has no chart space to
// write, gets no drawing part in an .xlsx save; the note names the chart's
// sheet and the cell it starts at.
TEST(InteropFiles, XlsChartsLeftOutOfAnXlsxSaveLeaveNoEmptyDrawing) {
  TempFolder temp;
  TDzvSpreadsheet book;
  Open(book, Fixture("lo_chart_column.xls"));
  TSaveNotes notes;
  const fs::path saved = Save(book, temp, "chart.xlsx");
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "print(sorted(n for n in z.namelist() if 'drawing' in n))\n"
      "print(b'<drawing' in z.read('xl/worksheets/sheet1.xml'))\n";
  EXPECT_EQ(RunScript(temp, "parts.py", script, saved), "[]\nFalse\n");
  std::vector<std::string> said;
  for (const std::string& text : notes.Texts)
    if (text.find("chart") != std::string::npos) said.push_back(text);
  // LibreOffice's .xlsx of the file anchors the chart at F2 too.
  EXPECT_EQ(said, std::vector<std::string>{"The chart on the sheet \"Data\" at F2 has no chart space (a chart of an "
                                           ".xls file) and was left out of the .xlsx file."});
  EXPECT_FALSE(TheirRead(saved).empty());
}

// The "FAIL" lines of a colour check, one text.
std::string ColourFailures(const std::vector<std::string>& report) {
  std::string failures;
  for (const std::string& line : report)
    if (line.starts_with("FAIL")) failures += line + "\n";
  return failures;
}

// .xls saves of workbooks of N distinct colours (fonts, solid fills and
// borders of 1 to 5 cells each, a conditional format's fill and a tab
// colour; four of them fixed colours; make_many_colours.py), as xlrd and
// LibreOffice read them: fixed colours stay exact and take no palette
// entry, so every colour stays exact while the others fit into the 56
// entries, and no colour is saved farther from what it was than the
// nearest of the 64 colours the file holds.
TEST(InteropFiles, XlsSavesOfManyColoursKeepEachColourOrTheNearest) {
  for (const int n : {8, 40, 56, 57, 60, 90, 200}) {
    SCOPED_TRACE(n);
    TempFolder temp;
    const std::string base = "colours" + std::to_string(n);
    const fs::path original = temp.File(base + ".xlsx");
    Shell(DVX_TEST_PYTHON " " + Quote(Fixture("make_many_colours.py")) + " " + std::to_string(n) + " " +
          Quote(original));
    TDzvSpreadsheet book;
    Open(book, original);
    const fs::path saved = Save(book, temp, base + ".xls");
    const fs::path ods = LibreOfficeConvert(temp, saved, "ods", ".ods");
    const std::vector<std::string> report = Lines(Shell(DVX_TEST_PYTHON " " +
                                                        Quote(Fixture("check_many_colours.py")) + " " +
                                                        Quote(original) + " " + Quote(saved) + " " + Quote(ods)));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(ColourFailures(report), "");
    std::printf("%d colours: %s\n", n, report.back().c_str());
  }
}

// The workbooks that measured the palette of .xls saves: 56 dark fonts and
// #F0F0F0, 60 colours, 90 fills, 56 colours beside six fixed ones and theme
// colours. Each colour of a cell as the workbook reads it is saved as the
// nearest of the 64 colours of the file, a fixed one as itself; the
// workbook keeps its own palette.
TEST(InteropFiles, XlsSavesPastAFullPaletteTakeTheNearestColourOfTheFile) {
  for (const char* file : {"near_white_57.xlsx", "n60.xlsx", "op_many_colours.xlsx", "op_rgb_theme.xlsx"}) {
    SCOPED_TRACE(file);
    TempFolder temp;
    TDzvSpreadsheet book;
    Open(book, Fixture(file));
    std::vector<TUIColor> palette;
    for (int32_t i = 1; i <= 56; ++i) palette.push_back(book.GetColorPalette(i));
    const fs::path wanted = temp.File("wanted.txt");
    std::string lines;
    // The farthest any colour is from the palette entry the palette search
    // gives it: what a save into the workbook's palette alone leaves.
    double paletteAlone = 0;
    for (const std::string& line : ApiColours(book, false)) {
      lines += line + "\n";
      const TUIColor colour = TUIColor::FromArgb(0xFF000000u | std::stoul(line.substr(line.size() - 6), nullptr, 16));
      const TUIColor entry = book.GetColorPalette(book.NearestColorIndex(colour));
      const double dr = colour.GetR() - entry.GetR(), dg = colour.GetG() - entry.GetG(), db = colour.GetB() - entry.GetB();
      paletteAlone = std::max(paletteAlone, std::sqrt(dr * dr + dg * dg + db * db));
    }
    plat::TMemoryStream(plat::TBytes(lines.begin(), lines.end())).SaveToFile(wanted);
    const fs::path saved = Save(book, temp, std::string(file) + ".xls");
    for (int32_t i = 1; i <= 56; ++i) EXPECT_EQ(book.GetColorPalette(i), palette[static_cast<size_t>(i - 1)]) << i;
    const std::vector<std::string> report = Lines(Shell(DVX_TEST_PYTHON " " +
                                                        Quote(Fixture("check_many_colours.py")) + " --wanted " +
                                                        Quote(wanted) + " " + Quote(saved)));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(ColourFailures(report), "");
    double most = 0;
    ASSERT_EQ(std::sscanf(report.back().c_str(), "cells %*d exact %*d median %*f max %lf", &most), 1) << report.back();
    EXPECT_LE(most, paletteAlone + 0.05) << report.back();
    std::printf("%s: %s; the palette alone: max %.1f\n", file, report.back().c_str(), paletteAlone);
  }
}

// The names LibreOffice lists in its .ods of a file.
std::vector<std::string> LibreOfficeNames(const TempFolder& temp, const fs::path& file) {
  const fs::path ods = LibreOfficeConvert(temp, file, "ods", ".ods");
  if (ods.empty()) return {};
  return Lines(RunScript(temp, "names.py",
                         "import re, sys, zipfile\n"
                         "xml = zipfile.ZipFile(sys.argv[1]).read('content.xml').decode()\n"
                         "for n in re.findall(r'<table:named-(?:range|expression) table:name=\"([^\"]*)\"', xml):\n"
                         "    print(n)\n",
                         ods));
}

// The notes but those of fonts the machine lacks.
std::vector<std::string> NotesBesideFonts(const TSaveNotes& notes) {
  std::vector<std::string> kept;
  for (const std::string& text : notes.Texts)
    if (!text.starts_with("Can't find font")) kept.push_back(text);
  return kept;
}

// A formula that does not parse changes nothing but its own cell: the names
// it met on the way are not left in the workbook. The files open with one
// note per unreadable formula, save in both formats and reopen with no note
// but that of an unreadable name, which is said as one (on opening and on
// the .xls save, where it cannot be kept); LibreOffice lists no name in the
// saves that the original lacks.
TEST(InteropFiles, FormulasThatDoNotParseLeaveNoNamesBehind) {
  struct TCase {
    const char* File;
    std::vector<std::string> Notes;  // on opening, each note's start
    const char* Names;               // the workbook's names after opening
  };
  const TCase cases[] = {
      {"lambda_min.xlsx", {"The formula of the cell S!A1 cannot be read"}, ""},
      {"sr_lambda_called.xlsx", {"The formula of the cell Data!E2 cannot be read"}, ""},
      {"badname_leftover.xlsx",
       {"The formula of the cell S!A1 cannot be read", "The formula of the cell S!A2 cannot be read"},
       ""},
      {"xw_bad_name.xlsx", {"The formula of the name \"BadOne\" cannot be read (Unexpected character"},
       "BadOne GoodOne "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    TempFolder temp;
    TDzvSpreadsheet book;
    std::vector<std::string> opened;
    {
      TSaveNotes notes;
      Open(book, Fixture(c.File));
      opened = NotesBesideFonts(notes);
    }
    ASSERT_EQ(opened.size(), c.Notes.size()) << ::testing::PrintToString(opened);
    for (size_t i = 0; i < opened.size(); ++i) EXPECT_TRUE(opened[i].starts_with(c.Notes[i])) << opened[i];
    std::string names;
    for (int32_t i = 1; i <= book.GetNamedRangeCount(); ++i) {
      TXlsNamedRange range;
      book.GetNamedRange(i, range);
      names += Utf8(range.Name) + " ";
    }
    EXPECT_EQ(names, c.Names);
    const bool badName = *c.Names != 0;
    std::vector<std::string> original = LibreOfficeNames(temp, Fixture(c.File));
    std::sort(original.begin(), original.end());
    for (const char* extension : {".xlsx", ".xls"}) {
      SCOPED_TRACE(extension);
      const bool xls = std::string(extension) == ".xls";
      fs::path saved;
      {
        TSaveNotes notes;
        saved = Save(book, temp, std::string(c.File) + extension);
        const auto said = std::count_if(notes.Texts.begin(), notes.Texts.end(), [](const std::string& t) {
          return t == "The formula of the name \"BadOne\" cannot be read: it is saved as #REF! in this format.";
        });
        EXPECT_EQ(said, badName && xls ? 1 : 0);
      }
      TSaveNotes notes;
      TDzvSpreadsheet again;
      ASSERT_NO_THROW(Open(again, saved));
      const std::vector<std::string> reopened = NotesBesideFonts(notes);
      EXPECT_EQ(reopened.size(), badName && !xls ? 1u : 0u) << ::testing::PrintToString(reopened);
      EXPECT_EQ(again.GetNamedRangeCount(), book.GetNamedRangeCount());
      std::vector<std::string> theirs = LibreOfficeNames(temp, saved);
      std::sort(theirs.begin(), theirs.end());
      std::vector<std::string> gained;
      std::set_difference(theirs.begin(), theirs.end(), original.begin(), original.end(), std::back_inserter(gained));
      EXPECT_TRUE(gained.empty()) << ::testing::PrintToString(gained);
    }
  }
}

// A name that formulas name and no file defines (=FOO+1) opens as a name
// without a formula; the .xlsx save leaves it to the formulas (an empty
// definition is refused on reading), the .xls save writes it without a
// formula, as .xls files hold such names: both reopen without a note and
// show in LibreOffice as the original does.
TEST(InteropFiles, NamesNoFileDefinesSaveSoThatTheyReopen) {
  TempFolder temp;
  TDzvSpreadsheet book;
  {
    TSaveNotes notes;
    Open(book, Fixture("op_undefined_name.xlsx"));
    EXPECT_EQ(NotesBesideFonts(notes), std::vector<std::string>{});
  }
  EXPECT_EQ(book.GetNamedRangeCount(), 1);
  const std::string theirs = LibreOfficeCsv(temp, Fixture("op_undefined_name.xlsx"), 1);
  EXPECT_NE(theirs.find("#NAME?"), std::string::npos) << theirs;
  for (const char* extension : {".xlsx", ".xls"}) {
    SCOPED_TRACE(extension);
    const fs::path saved = Save(book, temp, std::string("undefined") + extension);
    TSaveNotes notes;
    TDzvSpreadsheet again;
    ASSERT_NO_THROW(Open(again, saved));
    EXPECT_EQ(NotesBesideFonts(notes), std::vector<std::string>{});
    again.SetActiveSheet(1);
    EXPECT_EQ(Utf8(again.GetCellValue(2, 1).GetAsFormula().Text), "=FOO+1");
    EXPECT_EQ(LibreOfficeCsv(temp, saved, 1), theirs);
  }
}

// System colours keep what the original shows: LibreOffice reads the saves
// in both formats of xlwt's fonts and patterns of the system colours 64 to
// 81 and 0x7F, and of openpyxl's solid fill without its colour element, as
// it reads the originals (but for its own note background, #FFFFC0 from an
// .xls file and #FFFFE1 from an .xlsx one).
TEST(InteropFiles, SystemColoursOfFontsAndPatternsSaveAsTheyShow) {
  const fs::path colours = Fixture("read_colors.py");
  const auto read = [&](const TempFolder& temp, const fs::path& file) {
    const fs::path ods = LibreOfficeConvert(temp, file, "ods", ".ods");
    std::vector<std::string> lines = Lines(Shell(DVX_TEST_PYTHON " " + Quote(colours) + " " + Quote(ods)));
    for (std::string& line : lines)
      if (line.ends_with("=#ffffe1")) line.replace(line.size() - 6, 6, "ffffc0");
    return lines;
  };
  for (const char* file : {"xls_sys_fills.xls", "op_solid_nocolour.xlsx"}) {
    SCOPED_TRACE(file);
    TempFolder temp;
    TDzvSpreadsheet book;
    Open(book, Fixture(file));
    const std::vector<std::string> original = read(temp, Fixture(file));
    ASSERT_FALSE(original.empty());
    for (const char* extension : {".xlsx", ".xls"}) {
      SCOPED_TRACE(extension);
      const fs::path saved = Save(book, temp, std::string("saved") + extension);
      EXPECT_EQ(Difference(original, read(temp, saved)), "");
    }
  }
}

// The anchors of the pictures and shapes of an .xlsx package (LibreOffice's
// conversion of a workbook) in sheet order: the sheet (from 1), then the
// column, column offset, row and row offset of the top left and of the
// bottom right corner (offsets in EMU).
using TAnchorLine = std::array<int64_t, 9>;
std::vector<TAnchorLine> PackageAnchors(const TempFolder& temp, const fs::path& xlsx) {
  const std::string script =
      "import posixpath, re, sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "def rels(part):\n"
      "    d, b = posixpath.split(part)\n"
      "    name = posixpath.join(d, '_rels', b + '.rels')\n"
      "    if name not in z.namelist():\n"
      "        return {}\n"
      "    out = {}\n"
      "    for r in re.findall(r'<Relationship [^>]*>', z.read(name).decode()):\n"
      "        t = re.search(r'Target=\"([^\"]+)\"', r).group(1)\n"
      "        out[re.search(r'Id=\"([^\"]+)\"', r).group(1)] = posixpath.normpath(\n"
      "            t.lstrip('/') if t.startswith('/') else posixpath.join(d, t))\n"
      "    return out\n"
      "wb = rels('xl/workbook.xml')\n"
      "ids = re.findall(r'<sheet [^>]*r:id=\"([^\"]+)\"', z.read('xl/workbook.xml').decode())\n"
      "for n, rid in enumerate(ids, start=1):\n"
      "    for part in rels(wb[rid]).values():\n"
      "        if 'drawings/drawing' in part:\n"
      "            xml = z.read(part).decode()\n"
      "            for a in re.findall(r'<xdr:from>(.*?)</xdr:from>\\s*<xdr:to>(.*?)</xdr:to>', xml, re.S):\n"
      "                v = [re.findall(r'<xdr:(?:col|colOff|row|rowOff)>(-?\\d+)<', c) for c in a]\n"
      "                print(n, *v[0], *v[1])\n";
  std::vector<TAnchorLine> anchors;
  std::istringstream in(RunScript(temp, "anchors.py", script, xlsx));
  for (TAnchorLine a{}; in >> a[0] >> a[1] >> a[2] >> a[3] >> a[4] >> a[5] >> a[6] >> a[7] >> a[8];)
    anchors.push_back(a);
  return anchors;
}

// The differences between two lists of anchors: cells must be the same and
// row offsets within two pixels; empty when they match. Column offsets are
// not compared: LibreOffice gives a column of an .xls file and of an .xlsx
// one widths of its own.
std::string AnchorsDifference(const std::vector<TAnchorLine>& expected, const std::vector<TAnchorLine>& actual) {
  if (expected.size() != actual.size())
    return std::to_string(expected.size()) + " anchors expected, " + std::to_string(actual.size()) + " found";
  constexpr int64_t kTwoPixels = 2 * 9525;
  std::string text;
  for (size_t i = 0; i < expected.size(); ++i)
    for (size_t k = 0; k < expected[i].size(); ++k) {
      if (k == 2 || k == 6) continue;
      const bool offset = k == 4 || k == 8;
      if (offset ? std::abs(expected[i][k] - actual[i][k]) > kTwoPixels : expected[i][k] != actual[i][k])
        text += "anchor " + std::to_string(i) + " field " + std::to_string(k) + ": " +
                std::to_string(expected[i][k]) + " expected, " + std::to_string(actual[i][k]) + " found\n";
    }
  return text;
}

// The anchors of the pictures of every sheet, through the workbook object:
// "sheet: col1 dx1 row1 dy1 col2 dx2 row2 dy2 flags".
std::vector<std::string> ImageAnchors(TDzvSpreadsheet& book) {
  std::vector<std::string> lines;
  for (int32_t s = 1; s <= book.GetSheetCount(); ++s) {
    book.SetActiveSheet(s);
    for (int32_t i = 1; i <= book.GetImageCount(); ++i) {
      std::shared_ptr<IImageProperties> properties;
      book.GetImageProperties(i, properties);
      const TClientAnchor a = properties->GetAnchor();
      std::string line = std::to_string(s) + ":";
      for (int32_t v : {a.Col1, a.Dx1, a.Row1, a.Dy1, a.Col2, a.Dx2, a.Row2, a.Dy2, a.AnchorFlags})
        line += " " + std::to_string(v);
      lines.push_back(line);
    }
  }
  return lines;
}

// The traces of objects left out, among the notes.
std::vector<std::string> ObjectsNotRead(const TSaveNotes& notes) {
  std::vector<std::string> texts;
  for (const std::string& text : notes.Texts)
    if (text.ends_with(" was not read.")) texts.push_back(text);
  return texts;
}

// xlwt writes its bitmaps as OBJ records of the older form, each with the
// anchor in it, followed by an IMDATA record that holds the bitmap. The
// workbook reads every cell as xlrd does and keeps the pictures where
// LibreOffice places them (its .xlsx conversions of the original and of
// our saves in both formats hold the same anchors; the .xls save reads back
// with the anchors of the original), with the cells read back by xlrd and
// openpyxl: six on one sheet, and pictures on the first and the third of
// three sheets.
TEST(InteropPictures, OldFormBitmapsOfAnXlsOpenAndSaveWhereTheyShow) {
  const struct {
    const char* File;
    size_t Pictures;
  } cases[] = {{"xlwt_bitmaps.xls", 6}, {"xlwt_bitmap_sheets.xls", 3}};
  TempFolder temp;
  TPilConverter converter;
  // Each original, then its .xlsx and .xls saves.
  std::vector<fs::path> files;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const fs::path file = Fixture(c.File);
    TSaveNotes notes;
    TDzvSpreadsheet book;
    ASSERT_NO_THROW(Open(book, file));
    EXPECT_EQ(ObjectsNotRead(notes), std::vector<std::string>{});
    EXPECT_EQ(Difference(TheirRead(file), Dump(book).Values), "");
    files.push_back(file);
    const std::vector<std::string> anchors = ImageAnchors(book);
    for (const char* format : {"_as_xlsx.xlsx", "_as_xls.xls"}) {
      files.push_back(Save(book, temp, file.stem().string() + format));
      EXPECT_EQ(Difference(TheirRead(file), TheirRead(files.back())), "") << files.back();
    }
    // The .xls save holds the anchors in the units of the original.
    TDzvSpreadsheet again;
    Open(again, files.back());
    EXPECT_EQ(ImageAnchors(again), anchors);
  }
  const std::vector<fs::path> converted = LibreOfficeConvertAll(temp, files, "xlsx", ".xlsx");
  for (size_t i = 0; i < files.size(); i += 3) {
    SCOPED_TRACE(files[i].filename().string());
    const std::vector<TAnchorLine> original = PackageAnchors(temp, converted[i]);
    EXPECT_EQ(original.size(), cases[i / 3].Pictures);
    EXPECT_EQ(AnchorsDifference(original, PackageAnchors(temp, converted[i + 1])), "") << "as .xlsx";
    EXPECT_EQ(AnchorsDifference(original, PackageAnchors(temp, converted[i + 2])), "") << "as .xls";
  }
}

// A bitmap that does not decode is left out with a trace naming its sheet;
// the other pictures and every cell read.
TEST(InteropPictures, AnOldFormBitmapThatDoesNotDecodeIsLeftOutWithATrace) {
  plat::TBytes bytes = plat::ReadFileBytes(Fixture("xlwt_bitmaps.xls"));
  // The first IMDATA record: a bitmap of 0x2EEC bytes whose core header
  // says 24 bits a pixel; 99 bits a pixel decode as nothing.
  const uint8_t head[] = {0x7F, 0x00, 0x20, 0x20, 0x09, 0x00, 0x01, 0x00, 0xEC, 0x2E, 0x00, 0x00, 0x0C, 0x00};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(head), std::end(head));
  ASSERT_NE(at, bytes.end());
  const auto bitCount = at + 4 + 8 + 10;
  ASSERT_EQ(*bitCount, 24);
  *bitCount = 99;
  TempFolder temp;
  const fs::path broken = temp.File("broken_bitmap.xls");
  plat::TMemoryStream(bytes).SaveToFile(broken);
  TPilConverter converter;
  TSaveNotes notes;
  TDzvSpreadsheet book;
  ASSERT_NO_THROW(Open(book, broken));
  EXPECT_EQ(ObjectsNotRead(notes), std::vector<std::string>{"Picture 1 of sheet \"Bmp\" was not read."});
  EXPECT_EQ(book.GetImageCount(), 5);
  EXPECT_EQ(Difference(TheirRead(Fixture("xlwt_bitmaps.xls")), Dump(book).Values), "");
}

// Solid fills of the automatic colour (openpyxl's <fgColor auto="1"/>, with
// or without a tint), of the system colours 64 and 65, of a theme colour and
// of no colour, and patterns over automatic colours show in LibreOffice from
// our saves as from the original. The .xls save is compared on fonts and
// solid fills: LibreOffice rounds the mix of a pattern of an .xls file
// otherwise, and shows the system's info background (80) of each format in
// a colour of its own.
TEST(InteropFills, AutomaticAndSystemFillColoursSaveAsTheyShow) {
  const fs::path colours = Fixture("read_colors.py");
  const auto read = [&](const fs::path& ods) {
    std::vector<std::string> lines = Lines(Shell(DVX_TEST_PYTHON " " + Quote(colours) + " " + Quote(ods)));
    for (std::string& line : lines)
      if (line.ends_with("=#ffffe1")) line.replace(line.size() - 6, 6, "ffffc0");
    return lines;
  };
  TempFolder temp;
  // Each original, then its .xlsx and .xls saves; the cells of a pattern
  // other than solid of each ("sheet<TAB>row<TAB>col<TAB>").
  std::vector<fs::path> files;
  std::vector<std::vector<std::string>> patterns;
  for (const char* file : {"sys_idx.xlsx", "op_fill_forms.xlsx"}) {
    TDzvSpreadsheet book;
    Open(book, Fixture(file));
    patterns.emplace_back();
    ForEachCell(book, [&](int32_t s, int32_t r, int32_t, int32_t c) {
      const TDzvPatternStyle style = book.GetCellVisibleFormatDef(r, c).FillPattern.Pattern;
      if (style != TDzvPatternStyle::None && style != TDzvPatternStyle::Solid)
        patterns.back().push_back(SheetName(book, s) + "\t" + std::to_string(r) + "\t" + std::to_string(c) + "\t");
    });
    files.push_back(Fixture(file));
    files.push_back(Save(book, temp, fs::path(file).stem().string() + "_as_xlsx.xlsx"));
    files.push_back(Save(book, temp, fs::path(file).stem().string() + "_as_xls.xls"));
  }
  const std::vector<fs::path> converted = LibreOfficeConvertAll(temp, files, "ods", ".ods");
  for (size_t i = 0; i < files.size(); i += 3) {
    SCOPED_TRACE(files[i].filename().string());
    const std::vector<std::string>& mixed = patterns[i / 3];
    const auto solidOnly = [&](std::vector<std::string> lines) {
      std::erase_if(lines, [&](const std::string& line) {
        return line.find("\tfill=") != std::string::npos &&
               std::any_of(mixed.begin(), mixed.end(), [&](const std::string& p) { return line.starts_with(p); });
      });
      return lines;
    };
    const std::vector<std::string> original = read(converted[i]);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(Difference(original, read(converted[i + 1])), "") << "as .xlsx";
    EXPECT_EQ(Difference(solidOnly(original), solidOnly(read(converted[i + 2]))), "") << "as .xls";
  }
}

}  // namespace interop_files_test
}  // namespace
}  // namespace dzv
