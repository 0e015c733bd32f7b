// The Excel 95 loader: gnumeric's BIFF7 file loads with the values, texts,
// formats, names and notes xlrd reads; saved as BIFF8, xlrd reads the same
// from our file; formulas decode to the texts openpyxl reads from
// LibreOffice's .xlsx of the same source. Code pages of cell fonts, CODEPAGE
// 1200, FILEPASS, the WRITEACCESS body, and damaged copies of the fixture.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/biff8/CellList.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/LegacyRecordText.h"
#include "engine/biff8/ModelCellsDump.h"
#include "engine/biff8/NameRecord.h"
#include "engine/biff8/PageSetup.h"
#include "engine/biff8/Sheet.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/WorkbookGlobals.h"
#include "engine/biff8/Xls95RecordLoader.h"
#include "engine/containers/Ole2File.h"
#include "engine/core/CellValue.h"
#include "engine/core/DudoZovTrace.h"
#include "engine/core/SaveData.h"
#include "engine/core/XFRecord.h"
#include "engine/formulas/NamedRanges.h"
#include "engine/formulas/TokensToText.h"
#include "platform/rtl/Exception.h"

namespace dzv::biff8test {
namespace {
namespace xls95_record_loader_test {

// Records what the loader asks of the workbook for notes.
class TNoteWorkbook : public TFontWorkbook {
 public:
  int32_t GetActiveSheet() override { return active; }
  // Each switch is logged so the order of sheet changes and notes can be compared; active starts
  // at 1, and the notes test expects the loader to return to it.
  void SetActiveSheet(int32_t sheet) override {
    active = sheet;
    calls.push_back("sheet " + std::to_string(sheet));
  }
  // A fixed 100 by 50 scaled by the factors, so the size in each note's log line depends only on
  // the factors the loader passes.
  void AutofitTextBox(const plat::UString&, double widthFactor, double heightFactor, double& width,
                      double& height) override {
    width = 100 * widthFactor;
    height = 50 * heightFactor;
  }
  // Width and height are cut to whole numbers in the log line.
  void SetCommentText(int32_t row, int32_t col, const plat::UString& text, double width, double height) override {
    calls.push_back("note " + std::to_string(row) + " " + std::to_string(col) + " " + Hex16(text) + " " +
                    std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
  }
  // Sheet 1 is active when the load begins.
  int32_t active = 1;
  std::vector<std::string> calls;
};

struct TBook95 {
  TNoteWorkbook Api;
  TWorkbook Book{&Api};

  // Only the stream named Book is opened; a null encoding leaves the decoding to the loader and
  // the file's CODEPAGE.
  void Load(const plat::TBytes& file, const TDzvEncoding* encoding = nullptr) {
    plat::TMemoryStream stream(file);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Book");
    LoadXls95Workbook(Book, ole, encoding);
  }
  // Saved as a BIFF8 file.
  plat::TBytes SaveAsBiff8() {
    // The streams of a BIFF8 file hold ours: only a stream the container has
    // can be written.
    const plat::TBytes container = plat::ReadFileBytes(DataPath("biff8", "gnumeric.xls"));
    plat::TMemoryStream input(container);
    TOle2File ole(input);
    plat::TMemoryStream output;
    TSaveData save;
    // PrepareToSave runs before the container is opened for writing, and FinishWrite comes last,
    // after SaveToStream has written every record.
    Book.PrepareToSave();
    ole.PrepareForWrite(output, u"Workbook", {});
    Book.SaveToStream(ole, &save);
    ole.FinishWrite();
    return output.Bytes();
  }
};

// A non-zero exit fails and shows the command; the output is returned either way.
std::string RunTool(const std::string& command) {
  std::string output;
  EXPECT_EQ(0, RunCommand(command, output)) << command;
  return output;
}

void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Names as "scope name" lines, sorted, as xlrd_names.py lists them.
std::string ModelNames(TWorkbook& book) {
  std::vector<std::pair<int32_t, std::string>> names;
  for (int32_t i = 0; i < book.Globals->Names.Count(); ++i) {
    const TNameRecord* n = book.Globals->Names[i];
    // BuiltInNameToXlsx gives a built-in name its _xlnm. form, cut here to the bare name,
    // _xlnm.Print_Area to Print_Area, as xlrd_names.py prints it.
    plat::UString name = BuiltInNameToXlsx(n->GetName());
    if (name.rfind(u"_xlnm.", 0) == 0) name = name.substr(6);
    names.emplace_back(n->SheetIndex, plat::ToUtf8(name));
  }
  // Pairs sort by scope, then name, so workbook names (-1) come before sheet names.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const auto& [scope, name] : names) out += std::to_string(scope) + " " + name + "\n";
  return out;
}

fs::path Fixture() { return DataPath("biff5", "gnumeric_biff7.xls"); }

// The fixture is compared as loaded, then saved as BIFF8 and read again through the same xlrd
// scripts.
TEST(Xls95Loader, GnumericBiff7LoadsWhatXlrdReadsAndSavesAsBiff8) {
  const plat::TBytes bytes = plat::ReadFileBytes(Fixture());
  TBook95 book;
  book.Load(bytes);
  ASSERT_EQ(3, book.Book.SheetCount());
  // xlrd does not read headers and footers: the texts of the source.
  EXPECT_EQ(u"&CKopf", book.Book.Sheet(0).PageSetup.HeaderFooter.GetDefaultHeader());
  EXPECT_EQ(u"&RFuß", book.Book.Sheet(0).PageSetup.HeaderFooter.GetDefaultFooter());
  const std::string cells = DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_cells.py")) + " ";
  const std::string xlrdCells = RunTool(cells + Quote(Fixture()));
  // ModelCells must print the lines xlrd_cells.py prints for the source.
  EXPECT_EQ(xlrdCells, ModelCells(book.Book));
  const std::string names = DVX_TEST_PYTHON " " + Quote(DataPath("biff5", "xlrd_names.py")) + " ";
  const std::string xlrdNames = RunTool(names + Quote(Fixture()));
  // xlrd says BIFF 5.0 (gnumeric's BIFF7 writes a version-5 BOF).
  EXPECT_EQ("50\n", xlrdNames.substr(0, 3));
  EXPECT_EQ(xlrdNames.substr(3), ModelNames(book.Book));

  TempFolder folder;
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, book.SaveAsBiff8());
  // xlrd reading our BIFF8 file must give the cells it gave for the BIFF7 source.
  EXPECT_EQ(xlrdCells, RunTool(cells + Quote(ours)));
  // Fonts, column widths, row heights, panes and visibility too; the notes
  // went to the workbook API as comments, so they are not in our file.
  const std::string dump = DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_dump.py")) + " ";
  // Drops the lines that begin with "note ", keeping the rest in order.
  auto withoutNotes = [](const std::string& text) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line))
      if (line.rfind("note ", 0) != 0) out += line + "\n";
    return out;
  };
  EXPECT_EQ(withoutNotes(RunTool(dump + Quote(Fixture()))), withoutNotes(RunTool(dump + Quote(ours))));
  const std::string ourNames = RunTool(names + Quote(ours));
  // 80 for our BIFF8 file, where the source gave 50.
  EXPECT_EQ("80\n", ourNames.substr(0, 3));
  EXPECT_EQ(xlrdNames.substr(3), ourNames.substr(3));
}

TEST(Xls95Loader, FormulasDecodeToTheTextsOfLibreOfficesXlsx) {
  // openpyxl reads the formulas LibreOffice stored for the same source. The
  // BIFF7 file holds the Cyrillic sheet name as question marks (code page
  // 1252), so that name is masked in the expected texts, where it stands
  // without quotes.
  std::istringstream expected(RunTool(DVX_TEST_PYTHON " " + Quote(DataPath("biff5", "openpyxl_formulas.py")) + " " +
                                      Quote(DataPath("biff5", "lo_source.xlsx")) + " \xD0\xA6\xD0\xB5\xD0\xBD\xD1\x8B"));
  TBook95 book;
  book.Load(plat::ReadFileBytes(Fixture()));
  int32_t count = 0;
  std::string line;
  // Each line is sheet, row, column and the formula text without its equals sign.
  while (std::getline(expected, line)) {
    std::istringstream f(line);
    int32_t sheet, row, col;
    std::string text;
    f >> sheet >> row >> col;
    // std::ws skips the spaces before the text, which may itself hold spaces.
    std::getline(f >> std::ws, text);
    SCOPED_TRACE(line);
    TCellList& cells = *book.Book.Sheet(sheet).Cells;
    const TParsedTokenList* tokens = cells.GetFormulaTokens(row, col);
    ASSERT_NE(nullptr, tokens);
    std::string ours = plat::ToUtf8(GetFormulaText(*tokens, row, col, 0, &cells));
    for (size_t at; (at = ours.find("'\?\?\?\?'")) != std::string::npos;) ours.replace(at, 6, "\?\?\?\?");
    EXPECT_EQ("=" + text, ours);
    ++count;
  }
  // The source holds eight formulas; a shorter openpyxl output fails here.
  EXPECT_EQ(8, count);
}

TEST(Xls95Loader, NotesBecomeCommentsSheetBySheetAndTheActiveSheetComesBack) {
  TBook95 book;
  book.Load(plat::ReadFileBytes(Fixture()));
  // The loader moves to each sheet with a note, then back to sheet 1; the second note's text comes
  // out as seven question marks, and both sizes are 120x80 from AutofitTextBox.
  const std::vector<std::string> expected = {
      "sheet 1", "note 1 3 " + Hex16(u"Hinweis: Größe") + " 120x80",
      "sheet 2", "note 1 2 " + Hex16(plat::UString(7, u'?')) + " 120x80", "sheet 1"};
  EXPECT_EQ(expected, book.Api.calls);
}

// A BIFF5 "Book" stream written record by record.
class TStreamBuilder {
 public:
  // Each record is the id word, the body's length word, then the body.
  void Add(uint16_t id, const plat::TBytes& body) {
    PutUInt16(bytes, id);
    PutUInt16(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
  }
  // Two hex digits per byte; a lone last digit is ignored, so "0a1" gives the single byte 0x0A.
  static plat::TBytes Hex(const std::string& hex) {
    plat::TBytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
  }
  plat::TBytes bytes;
};

plat::TBytes Join(std::initializer_list<plat::TBytes> parts) {
  plat::TBytes out;
  for (const plat::TBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A cell at column 0: the header, a length word, then the text bytes as given, not decoded.
plat::TBytes Label(uint16_t row, uint16_t xf, const plat::TBytes& text) {
  plat::TBytes b = CellHeader(row, 0, xf);
  PutUInt16(b, static_cast<uint32_t>(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Only the character set differs between these fonts; the cell texts of the tests below decode by
// it.
plat::TBytes Font(uint8_t charset) {
  plat::TBytes b = TStreamBuilder::Hex("c8000000ff7f9001000000");
  b.push_back(0);  // family
  b.push_back(charset);
  b.push_back(0);
  b.push_back(5);
  for (char c : std::string("Arial")) b.push_back(static_cast<uint8_t>(c));
  return b;
}

// Globals with fonts 0-3 of character set 0 and font 5 of set 204, a style
// XF, a cell XF of font 0 and one of font 5; then one sheet of cells.
using TRecords = std::vector<std::pair<uint16_t, plat::TBytes>>;

plat::TBytes SmallWorkbook(uint16_t codePage, const std::vector<plat::TBytes>& cells,
                           const TRecords& extraGlobals = {}, const TRecords& extraSheet = {}) {
  TStreamBuilder globals;
  globals.Add(0x0809, TStreamBuilder::Hex("0005050000000000"));
  // Extra global records come straight after the BOF, before CODEPAGE and the fonts.
  for (const auto& [id, body] : extraGlobals) globals.Add(id, body);
  plat::TBytes cp;
  PutUInt16(cp, codePage);
  globals.Add(0x0042, cp);
  // XF 2 names font 5 and CharsetOfXF(2) is 204, so the fifth FONT record counts as font 5 after
  // four of character set 0.
  for (int i = 0; i < 4; ++i) globals.Add(0x0031, Font(0));
  globals.Add(0x0031, Font(204));
  globals.Add(0x00E0, TStreamBuilder::Hex("00000000f5ff2000c020000000000000"));
  globals.Add(0x00E0, TStreamBuilder::Hex("0000000001002000c020000000000000"));
  globals.Add(0x00E0, TStreamBuilder::Hex("0500000001002000c020000000000000"));
  // Kept so the sheet's offset can be written into the BOUNDSHEET body once the size of the
  // globals is known.
  const size_t boundSheetAt = globals.bytes.size();
  globals.Add(0x0085, TStreamBuilder::Hex("000000000000" "05" "5368656574"));
  globals.Add(0x000A, {});
  TStreamBuilder sheet;
  sheet.Add(0x0809, TStreamBuilder::Hex("0005100000000000"));
  // Cells come before the extra sheet records.
  for (const plat::TBytes& cell : cells) sheet.Add(0x0204, cell);
  for (const auto& [id, body] : extraSheet) sheet.Add(id, body);
  sheet.Add(0x000A, {});
  plat::TBytes stream = globals.bytes;
  // The sheet's BOF starts right after the globals.
  const uint32_t sheetAt = static_cast<uint32_t>(stream.size());
  // The offset is the first four body bytes, after the 4-byte record header, low byte first:
  // globals of 300 bytes write 2C 01 00 00.
  for (int i = 0; i < 4; ++i) stream[boundSheetAt + 4 + i] = static_cast<uint8_t>(sheetAt >> (8 * i));
  stream.insert(stream.end(), sheet.bytes.begin(), sheet.bytes.end());
  return stream;
}

// The fixture's compound file with its "Book" stream replaced by stream.
plat::TBytes WithBookStream(const plat::TBytes& stream) {
  const plat::TBytes source = plat::ReadFileBytes(Fixture());
  plat::TMemoryStream input(source);
  TOle2File ole(input);
  plat::TMemoryStream output;
  ole.PrepareForWrite(output, u"Book", {});
  // The new stream is written one byte at a time, and FinishWrite ends it.
  for (uint8_t b : stream) ole.WriteByte(b);
  ole.FinishWrite();
  return output.Bytes();
}

// Reads column 0 of the row on the first sheet and returns only its rich string's text, so
// formatting runs are ignored.
plat::UString CellText(TWorkbook& book, int32_t row) {
  TCellValue value;
  int32_t xf = -1;
  book.Sheet(0).Cells->GetValueAndXF(row, 0, -1, value, xf);
  return value.RichString.ToString();
}

TEST(Xls95Loader, CellTextDecodesWithTheCodePageOfItsFontsCharacterSet) {
  // "При" in code page 1251; the same bytes in 1252 would be "Ïðè".
  const plat::TBytes cyrillic = {0xCF, 0xF0, 0xE8};
  const plat::TBytes file = WithBookStream(
      SmallWorkbook(1252, {Label(0, 2, cyrillic), Label(1, 2, {0xEC, 0xE8, 0xF0}), Label(2, 1, {0xE9}),
                           Label(3, 40, {0xE9})}));
  TBook95 book;
  plat::TMemoryStream stream(file);
  TOle2File ole(stream);
  ole.OpenStreamByName(u"Book");
  TWorkbookGlobals& g = *book.Book.Globals;
  // The XF map must exist before the loader is built, since the loader is handed g.XFMap.get().
  g.CreateXFMap();
  // The loader is built here rather than through LoadXls95Workbook so its code page cache can be
  // checked after the load.
  TXls95RecordLoader loader(ole, &g, nullptr, nullptr, nullptr, 0, nullptr, &g.Patterns, &g.Borders, &book.Api,
                            &g.SST, g.XFMap.get());
  book.Book.LoadFromStream(loader);
  book.Book.AfterLoad();
  // XF 2 uses font 5 of character set 204, so its bytes decode as code page 1251.
  EXPECT_EQ(u"При", CellText(book.Book, 0));
  EXPECT_EQ(u"мир", CellText(book.Book, 1));
  // XF 1 uses font 0 of set 0, so the workbook's 1252 applies.
  EXPECT_EQ(u"é", CellText(book.Book, 2));
  // An XF past the table: the workbook's code page.
  EXPECT_EQ(u"é", CellText(book.Book, 3));
  ASSERT_NE(nullptr, loader.CodepageCache());
  // The cache gives each XF the character set of its font.
  EXPECT_EQ(204, loader.CodepageCache()->CharsetOfXF(2));
  EXPECT_EQ(0, loader.CodepageCache()->CharsetOfXF(40));
}

TEST(Xls95Loader, CodePagesOfTheWorkbook) {
  struct TCase {
    uint16_t CodePage;
    plat::TBytes Bytes;
    plat::UString Text;
  };
  const TCase cases[] = {
      // UTF-16 over the 8-bit strings of the form (gnumeric writes it):
      // Windows-1252, as other readers take it.
      {1200, {0x43, 0x61, 0x6C, 0x63, 0xE9}, u"Calcé"},
      {32768, {0x8A}, u"ä"},  // Mac Roman
      {32769, {0xE9}, u"é"},
      {1251, {0xE6}, u"ж"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CodePage);
    TBook95 book;
    // One label with XF 1, whose font has character set 0, so the CODEPAGE value alone decides the
    // decoding.
    book.Load(WithBookStream(SmallWorkbook(c.CodePage, {Label(0, 1, c.Bytes)})));
    EXPECT_EQ(c.Text, CellText(book.Book, 0));
  }
  // A caller's encoding stays whatever CODEPAGE says.
  TBook95 book;
  const TDzvEncoding cyrillic(1251, false);
  book.Load(WithBookStream(SmallWorkbook(1252, {Label(0, 1, {0xE6})})), &cyrillic);
  EXPECT_EQ(u"ж", CellText(book.Book, 0));
}

TEST(Xls95Loader, NamesKeepFormulaScopeAndTextsAndRichStringsTheirRuns) {
  // Total: =$A$1:$A$3 of the workbook with a description; Here: local to
  // sheet 0 (sheet word 1), no formula.
  const TRecords names = {
      {0x0018, Join({TStreamBuilder::Hex("0000" "00" "05" "0700" "0000" "0000" "00" "04" "00" "00"),
                     {'T', 'o', 't', 'a', 'l'}, TStreamBuilder::Hex("25" "0000" "0200" "00" "00"),
                     {'D', 'e', 's', 'c'}})},
      {0x0018, Join({TStreamBuilder::Hex("0000" "00" "04" "0000" "0000" "0100" "00" "00" "00" "00"),
                     {'H', 'e', 'r', 'e'}})}};
  plat::TBytes rich = CellHeader(4, 0, 1);
  PutUInt16(rich, 3);
  // Three text bytes, then bytes the loader reads as one formatting run.
  rich.insert(rich.end(), {'a', 'b', 'c', 1, 1, 5});
  TBook95 book;
  // The names go among the globals and the rich string record after the sheet's cells.
  book.Load(WithBookStream(SmallWorkbook(1252, {}, names, {{0x00D6, rich}})));
  TNameRecordList& list = book.Book.Globals->Names;
  ASSERT_EQ(2, list.Count());
  EXPECT_EQ(u"Total", list[0]->GetName());
  EXPECT_EQ(-1, list[0]->SheetIndex);
  EXPECT_EQ(u"Desc", list[0]->Description);
  ASSERT_NE(nullptr, list[0]->Formula);
  // The name formula shows as absolute $A$1:$A$3 whatever cell it is read at.
  EXPECT_EQ(u"=$A$1:$A$3", GetFormulaText(*list[0]->Formula, 0, 0, 0, book.Book.Sheet(0).Cells.get()));
  EXPECT_EQ(u"Here", list[1]->GetName());
  EXPECT_EQ(0, list[1]->SheetIndex);

  TCellValue value;
  int32_t xf = -1;
  book.Book.Sheet(0).Cells->GetValueAndXF(4, 0, -1, value, xf);
  EXPECT_EQ(u"abc", value.RichString.ToString());
  EXPECT_EQ(1, value.RichString.GetRunCount());
}

TEST(Xls95Loader, EmbeddedChartSubstreamsArePassedAndLongNotesJoined) {
  plat::TBytes note = CellHeader(2, 1, 0);
  // Only the header's row and column are kept, then the note's total length of 7 and its first
  // three characters.
  note.resize(4);
  PutUInt16(note, 7);
  note.insert(note.end(), {'a', 'b', 'c'});
  // A row word of 0xFFFF, column 0 and length 4 continues the note, so its characters are appended
  // and the note reads abcdefg.
  plat::TBytes more = {0xFF, 0xFF, 0, 0, 4, 0};
  more.insert(more.end(), {'d', 'e', 'f', 'g'});
  // After the notes, a BOF of chart type opens a substream that ends at its own EOF; the label
  // after it must still land on this sheet at row 5.
  const TRecords sheet = {{0x001C, note},
                          {0x001C, more},
                          {0x0809, TStreamBuilder::Hex("0005200000000000")},
                          {0x1001, TStreamBuilder::Hex("0000")},
                          {0x000A, {}},
                          {0x0204, Label(5, 1, {'z'})}};
  TBook95 book;
  book.Load(WithBookStream(SmallWorkbook(1252, {}, {}, sheet)));
  // The chart substream adds no sheet.
  ASSERT_EQ(1, book.Book.SheetCount());
  EXPECT_EQ(u"z", CellText(book.Book, 5));
  // The note sat at row 2, column 1; the workbook API gets 3 and 2.
  const std::vector<std::string> expected = {"sheet 1", "note 3 2 " + Hex16(u"abcdefg") + " 120x80"};
  EXPECT_EQ(expected, book.Api.calls);
}

plat::TBytes SharedFormulaCell(uint16_t row) {
  plat::TBytes b = CellHeader(row, 1, 1);
  b.resize(14, 0);    // result 0
  PutUInt16(b, 8);    // part of a shared formula
  PutUInt32(b, 0);
  PutUInt16(b, 5);
  b.insert(b.end(), {0x01, 0x01, 0x00, 0x01, 0x00});  // PtgExp B2
  return b;
}

TEST(Xls95Loader, SharedFormulasReferToTheRowsAboveThem) {
  // B2:B3 share "one row up, one column left": =A1 and =A2.
  const TRecords sheet = {{0x0006, SharedFormulaCell(1)},
                          {0x04BC, TStreamBuilder::Hex("0100" "0200" "01" "01" "00" "02" "0400" "2cffffff")},
                          {0x0006, SharedFormulaCell(2)}};
  TBook95 book;
  book.Load(WithBookStream(SmallWorkbook(1252, {}, {}, sheet)));
  TCellList& cells = *book.Book.Sheet(0).Cells;
  for (int32_t row : {1, 2}) {
    const TParsedTokenList* tokens = cells.GetFormulaTokens(row, 1);
    ASSERT_NE(nullptr, tokens) << row;
    EXPECT_EQ(row == 1 ? u"=A1" : u"=A2", GetFormulaText(*tokens, row, 1, 0, &cells));
  }
}

TEST(Xls95Loader, DrawingObjectsAreDroppedWithATraceNamingSheetAndObject) {
  std::vector<plat::UString> traced;
  // Collects the text each trace carries in FileName.
  DudoZovTrace::SetHandler([&](const TDudoZovErrorInfo& info) { traced.push_back(info.FileName); });
  const TRecords sheet = {{0x005D, TStreamBuilder::Hex("01000000" "0500" "0700" "00000000")},
                          {0x005D, TStreamBuilder::Hex("01000000" "0800" "0800" "00000000")},
                          {0x007F, TStreamBuilder::Hex("0900010000000000")},
                          {0x0204, Label(0, 1, {'x'})}};
  TBook95 book;
  book.Load(WithBookStream(SmallWorkbook(1252, {}, {}, sheet)));
  // Cleared before the checks, since the handler refers to traced, a local that ends with this
  // test.
  DudoZovTrace::SetHandler(nullptr);
  EXPECT_EQ(u"x", CellText(book.Book, 0));
  const std::vector<plat::UString> expected = {u"Drawing object 7 of sheet 0 was not read.",
                                               u"Picture 8 of sheet 0 was not read."};
  // The label after the drawing records must still read x.
  EXPECT_EQ(expected, traced);
}

TEST(Xls95Loader, FilePassIsMessage54) {
  TBook95 encrypted;
  // A FILEPASS record among the globals must end in message 54, as for BIFF2.
  EXPECT_EQ(54, XlsMessageOf([&] {
              encrypted.Load(WithBookStream(SmallWorkbook(1252, {}, {{0x002F, TStreamBuilder::Hex("0000")}})));
            }));
}

TEST(Xls95Loader, WriteAccessHoldsALongUserNameCutToTheBody) {
  struct TCase {
    plat::UString Name;
    size_t Kept;
    uint8_t Option;
  };
  // 255 x's keep 109 characters, three header bytes plus 109 giving 112; 200 ж take two bytes
  // each, so 54 fit in 108 bytes and the option byte is 1.
  const TCase cases[] = {{u"root", 4, 0}, {plat::UString(255, u'x'), 109, 0}, {plat::UString(200, u'ж'), 54, 1}};
  for (const TCase& c : cases) {
    const plat::TBytes body = WriteAccessBody(c.Name);
    ASSERT_EQ(112u, body.size());
    EXPECT_EQ(c.Kept, GetUInt16At(body, 0));
    EXPECT_EQ(c.Option, body[2]);
  }
  // Through the loader: a 255-character BIFF5 name.
  plat::TBytes name = {255};
  name.resize(256, 'n');
  TBook95 book;
  book.Load(WithBookStream(SmallWorkbook(1252, {}, {{0x005C, name}})));
  ASSERT_NE(nullptr, book.Book.Globals->FileEncryption.WriteAccess);
  EXPECT_EQ(112, book.Book.Globals->FileEncryption.WriteAccess->DataSize());
}

TEST(Xls95Loader, CutAndFlippedCopiesLoadOrEndInAnEngineError) {
  const plat::TBytes file = plat::ReadFileBytes(Fixture());
  plat::TMemoryStream probe(file);
  TOle2File ole(probe);
  ole.OpenStreamByName(u"Book");
  // The fixture's Book stream, read whole, is the base of every damaged copy.
  plat::TBytes stream(static_cast<size_t>(ole.GetStreamSize()));
  ole.Read(stream.data(), static_cast<int64_t>(stream.size()));
  int32_t loaded = 0, failed = 0;
  auto attempt = [&](const plat::TBytes& damaged) {
    TBook95 book;
    try {
      book.Load(WithBookStream(damaged));
      ++loaded;
    } catch (const plat::Exception&) {
      ++failed;
    }
  };
  // Prefixes every 97 bytes, from the empty stream upward.
  for (size_t cut = 0; cut < stream.size(); cut += 97) attempt(plat::TBytes(stream.begin(), stream.begin() + cut));
  for (size_t at = 0; at < stream.size(); at += 61) {
    plat::TBytes flipped = stream;
    // XOR with 0x5A changes several bits of one byte per copy, every 61 bytes.
    flipped[at] ^= 0x5A;
    attempt(flipped);
  }
  // Both counts must be positive, so the sweep reaches both outcomes; any exception other than
  // plat::Exception fails.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace xls95_record_loader_test
}  // namespace
}  // namespace dzv::biff8test
