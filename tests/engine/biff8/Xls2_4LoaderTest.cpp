// Excel 2, 3 and 4 worksheets: the fixtures (written by make_legacy_sheets.py
// and kept because xlrd reads them and LibreOffice and gnumeric agree on
// them) load as xlrd and the converters report them, and saved as BIFF8 xlrd
// reads the same; hand-made streams pin the XF shift, IXFE, font colours,
// names, page breaks, detection, code pages and the damaged inputs.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/LegacyTestSupport.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/biff8/Workbook.h"
#include "engine/biff8/Xls2_4RecordLoader.h"
#include "engine/core/Biff8XFMap.h"
#include "engine/core/CellValue.h"
#include "engine/core/FontRecord.h"
#include "engine/core/FormatRecord.h"
#include "engine/core/SaveData.h"
#include "engine/core/XFRecord.h"
#include "engine/containers/Ole2File.h"

namespace dzv::biff8test {
namespace {
namespace xls2_4_loader_test {

// Remembers the comments the loader sets.
class TNoteWorkbook : public TFontWorkbook {
 public:
  // Keeps each note in the order the loader sets it; the two size arguments are dropped, because
  // only row, column and text are compared with what xlrd reads.
  void SetCommentText(int32_t row, int32_t col, const plat::UString& text, double, double) override {
    Comments.push_back({row, col, text});
  }
  struct TComment {
    int32_t Row, Col;
    plat::UString Text;
  };
  std::vector<TComment> Comments;
};

// Api is declared before Book, so it is built first and destroyed after the Book that is handed
// its address at construction.
struct TLegacyBook {
  TNoteWorkbook Api;
  TWorkbook Book{&Api};

  // With no encoding the loader picks the decoding itself, from a CODEPAGE record when there is
  // one; the result is LoadWorkbook's, false for a stream it refuses.
  bool Load(const plat::TBytes& bytes, const TDzvEncoding* encoding = nullptr, const plat::UString& name = u"x.xls") {
    plat::TMemoryStream stream(bytes);
    return TXls2_4RecordLoader::LoadWorkbook(Book, stream, name, encoding);
  }
  TCellValue Value(int32_t row, int32_t col) { return FirstSheetValue(Book, row, col); }
  int32_t XF(int32_t row, int32_t col) { return FirstSheetXF(Book, row, col); }
  // The BIFF8 save in a compound file of its own.
  plat::TBytes SaveXls() {
    // An empty 2003 workbook supplies the compound file that SaveToOle writes the BIFF8 workbook
    // into; only the output bytes are returned.
    std::unique_ptr<plat::TMemoryStream> empty = GetEmptyWorkbookStream(TSpreadsheetFormat::v2003);
    TOle2File source(*empty);
    plat::TMemoryStream output;
    TSaveData save;
    Book.SaveToOle(source, output, &save);
    return output.Bytes();
  }
};

// ---- Streams made by hand ----

void Rec(plat::TBytes& out, uint16_t id, const plat::TBytes& body) {
  PutUInt16(out, id);
  PutUInt16(out, static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// Each value keeps only its low byte, so 0x40 | 2 becomes 0x42 and 255 becomes 0xFF.
plat::TBytes Bytes(std::initializer_list<int> values) {
  plat::TBytes b;
  for (int v : values) b.push_back(static_cast<uint8_t>(v));
  return b;
}

// A one-byte character count, then the characters: Text8("Arial") gives six bytes, 5 and then A,
// r, i, a, l.
plat::TBytes Text8(const std::string& text) {
  plat::TBytes b;
  b.reserve(text.size() + 1);
  b.push_back(static_cast<uint8_t>(text.size()));
  for (char c : text) b.push_back(static_cast<uint8_t>(c));
  return b;
}

// Parts are appended in the order given.
plat::TBytes Cat(std::initializer_list<plat::TBytes> parts) {
  plat::TBytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

plat::TBytes Word(uint16_t v) {
  plat::TBytes b;
  PutUInt16(b, v);
  return b;
}

// A BIFF2 worksheet: BOF, the records, EOF.
plat::TBytes Biff2(const std::function<void(plat::TBytes&)>& records) {
  plat::TBytes out;
  // The 0x10 in the BOF body is the type the detection test accepts; a 0x20 there, as in that
  // test's chart, is refused.
  Rec(out, 0x0009, Bytes({2, 0, 0x10, 0}));
  records(out);
  Rec(out, 0x000A, {});
  return out;
}

// A BIFF2 LABEL at row, col with attribute XF xf.
void Label2(plat::TBytes& out, uint16_t row, uint16_t col, int xf, const std::string& text) {
  // The first of the three attribute bytes holds the XF, so xf must fit in one byte; 63 there
  // makes the loader use the IXFE value, as Biff2XF63TakesTheIxfeValue shows.
  Rec(out, 0x0004, Cat({Word(row), Word(col), Bytes({xf, 0, 0}), Text8(text)}));
}

// n BIFF2 XFs, XF i with font 0 and number format i % 4.
void Xfs2(plat::TBytes& out, int n) {
  // The font comes first so that font 0, named by every XF, exists; the low bits of each XF's
  // third byte choose the format, so with n = 6 the formats run 0, 1, 2, 3, 0, 1.
  Rec(out, 0x0031, Cat({Word(200), Word(0), Text8("Arial")}));
  for (int i = 0; i < n; ++i) Rec(out, 0x0043, Bytes({0, 0, 0x40 | (i % 4), 0}));
}

TEST(Xls2_4Loader, Biff2XFsMoveUpByTheTwoXFsTheFirstOneAdds) {
  // The file has one XF, of format 2, and the loader puts two XFs of its own before it.
  TLegacyBook book;
  ASSERT_TRUE(book.Load(Biff2([](plat::TBytes& out) {
    Rec(out, 0x0031, Cat({Word(200), Word(0), Text8("Arial")}));
    Rec(out, 0x0043, Bytes({0, 0, 0x40 | 2, 0x80}));
    Label2(out, 0, 0, 0, "a");
  })));
  TWorkbookGlobals& g = *book.Book.Globals;
  // A style XF, a plain cell XF and the file's XF.
  EXPECT_EQ(2, g.CellXFs.Count());
  // File XF 0 plus the two added XFs is BIFF8 cell XF 2.
  EXPECT_EQ(g.XFMap->CellXF(2), book.XF(0, 0));
  EXPECT_EQ(2, g.CellXFs[book.XF(0, 0)]->FormatIndex);
  // The added plain cell XF at index 1 has format 0, unlike the file's.
  EXPECT_EQ(0, g.CellXFs[g.XFMap->CellXF(1)]->FormatIndex);
  EXPECT_TRUE(g.StyleXFs[g.XFMap->StyleXF(0)]->IsStyle);
}

TEST(Xls2_4Loader, Biff2XF63TakesTheIxfeValue) {
  struct TCase {
    bool Ixfe;
    int Expected;
  };
  // With an IXFE of 70 the label's XF 63 is read as 70, and the shift of two gives 72; without
  // IXFE the 63 stands and becomes 65.
  for (const TCase& c : {TCase{true, 72}, TCase{false, 65}}) {
    TLegacyBook book;
    ASSERT_TRUE(book.Load(Biff2([&](plat::TBytes& out) {
      // Eighty XFs, so XF 70 named by the IXFE record exists.
      Xfs2(out, 80);
      if (c.Ixfe) Rec(out, 0x0044, Word(70));
      Label2(out, 0, 0, 63, "a");
    })));
    // A failure prints whether the case had the IXFE record.
    EXPECT_EQ(book.Book.Globals->XFMap->CellXF(c.Expected), book.XF(0, 0)) << c.Ixfe;
  }
}

TEST(Xls2_4Loader, FontColorSetsTheColourOfTheBiff2FontBeforeIt) {
  TLegacyBook book;
  ASSERT_TRUE(book.Load(Biff2([](plat::TBytes& out) {
    // The first font's flag word 1 is expected to load as bold.
    Rec(out, 0x0031, Cat({Word(200), Word(1), Text8("Arial")}));
    Rec(out, 0x0045, Word(25));
    Rec(out, 0x0031, Cat({Word(240), Word(2), Text8("Times")}));
    Rec(out, 0x0043, Bytes({0, 0, 0x40, 0}));
    Label2(out, 0, 0, 0, "a");
    // No BIFF2 font right before it: ignored.
    Rec(out, 0x0045, Word(3));
  })));
  const TFontRecordList& fonts = book.Book.Globals->Fonts;
  EXPECT_EQ(TExcelColor::FromBiff8Index(65), fonts[0]->Color);
  // The last colour record has a label before it, not a font, so it changes no font and Times
  // keeps index 8.
  EXPECT_EQ(TExcelColor::FromBiff8Index(8), fonts[1]->Color);
  EXPECT_EQ(u"Times", fonts[1]->Name);
  EXPECT_TRUE(fonts[0]->Style & FsBold);
}

// The body holds a flag byte, two zero bytes, the name length and the formula length as single
// bytes, then the name and the formula, so each must stay under 256 bytes.
plat::TBytes Name2(const std::string& name, const plat::TBytes& formula, int flags = 0) {
  return Cat({Bytes({flags, 0, 0, static_cast<int>(name.size()), static_cast<int>(formula.size())}),
              plat::TBytes(name.begin(), name.end()), formula});
}

TEST(Xls2_4Loader, Biff2BuiltInNamesAreLocalToTheSheetAndPrintTitlesIsOneOfThem) {
  const plat::TBytes area = Bytes({0x25, 0, 0, 4, 0, 0, 2});  // $A$1:$C$5
  TLegacyBook book;
  ASSERT_TRUE(book.Load(Biff2([&](plat::TBytes& out) {
    // Built-in names are known by their exact spelling and stored as one control character, 0x06
    // for Print_Area and 0x07 for Print_Titles, with sheet index 0; a user name such as Total
    // keeps -1, the workbook scope.
    Rec(out, 0x0018, Name2("Print_Area", area));
    Rec(out, 0x0018, Name2("Print_Titles", Bytes({0x25, 0, 0, 0, 0, 0, 255})));
    Rec(out, 0x0018, Name2("Total", Bytes({0x24, 1, 0, 1})));
    // An empty formula is accepted; the name still loads.
    Rec(out, 0x0018, Name2("print_area", {}));
  })));
  TNameRecordList& names = book.Book.Globals->Names;
  ASSERT_EQ(4, names.Count());
  EXPECT_EQ(plat::UString(1, u'\x06'), names[0]->GetName());
  EXPECT_TRUE(names[0]->IsBuiltIn());
  EXPECT_EQ(0, names[0]->SheetIndex);
  EXPECT_EQ(plat::UString(1, u'\x07'), names[1]->GetName());
  EXPECT_EQ(0, names[1]->SheetIndex);
  EXPECT_EQ(u"Total", names[2]->GetName());
  EXPECT_EQ(-1, names[2]->SheetIndex);
  // Case matters.
  EXPECT_EQ(u"print_area", names[3]->GetName());
  EXPECT_FALSE(names[3]->IsBuiltIn());
}

TEST(Xls2_4Loader, PageBreaksSpanEveryColumn) {
  TLegacyBook book;
  // The body is the count 2 and then the rows 10 and 20.
  ASSERT_TRUE(book.Load(Biff2([](plat::TBytes& out) { Rec(out, 0x001B, Cat({Word(2), Word(10), Word(20)})); })));
  const auto& breaks = book.Book.Sheet(0).SheetGlobals.HPageBreaks;
  ASSERT_EQ(2, breaks.Count());
  EXPECT_EQ(10, breaks.Items(0).Position);
  EXPECT_EQ(20, breaks.Items(1).Position);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0, breaks.Items(i).Start);
    // The last xls column stands for the last column.
    EXPECT_EQ(BiffColToCol(255), breaks.Items(i).End);
  }
}

TEST(Xls2_4Loader, DetectionRefusesWorkbooksChartsAndOtherFiles) {
  struct TCase {
    plat::TBytes Bytes;
    bool Loads;
  };
  plat::TBytes biff4Book, biff4Sheet, chart, tooShort, ole;
  // A BIFF4 BOF of workbook type, which this loader refuses.
  Rec(biff4Book, 0x0409, Bytes({0, 0, 0, 1, 0, 0}));
  Rec(biff4Sheet, 0x0409, Bytes({0, 0, 0x10, 0, 0, 0}));
  Rec(chart, 0x0209, Bytes({0, 0, 0x20, 0, 0, 0}));
  // A BOF body of two bytes, too short to hold a type.
  Rec(tooShort, 0x0009, Bytes({0, 0}));
  ole = Bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0});
  for (const TCase& c : {TCase{biff4Book, false}, TCase{biff4Sheet, true}, TCase{chart, false},
                         TCase{tooShort, false}, TCase{ole, false}}) {
    TLegacyBook book;
    plat::TBytes bytes = c.Bytes;
    // Every case gets an EOF, so only the BOF decides the outcome.
    Rec(bytes, 0x000A, {});
    plat::TMemoryStream stream(bytes);
    // The stream starts at position 0, so the check below sees where the loader left it.
    stream.SetPosition(0);
    EXPECT_EQ(c.Loads, TXls2_4RecordLoader::LoadWorkbook(book.Book, stream, u"x")) << c.Bytes.size();
    // A refused stream is left at position 0, where reading began.
    if (!c.Loads) {
      EXPECT_EQ(0, stream.Position());
    }
  }
}

TEST(Xls2_4Loader, CodePageRecordChangesTheDecodingUnlessTheCallerGaveOne) {
  auto file = Biff2([](plat::TBytes& out) {
    Rec(out, 0x0042, Word(32768));
    // Byte 0x8E reads as é in Mac Roman but as Ž in Windows 1252, so the text shows which decoding
    // was used.
    Label2(out, 0, 0, 0, "\x8E");
  });
  TLegacyBook mac;
  ASSERT_TRUE(mac.Load(file));
  EXPECT_EQ(u"\u00E9", mac.Value(0, 0).GetAsString());
  // The caller's code page wins over the file's CODEPAGE 32768.
  const TDzvEncoding given(1252, false);
  TLegacyBook ansi;
  ASSERT_TRUE(ansi.Load(file, &given));
  EXPECT_EQ(u"\u017D", ansi.Value(0, 0).GetAsString());
}

TEST(Xls2_4Loader, ALongWriteAccessNameIsCutToTheRecord) {
  TLegacyBook book;
  ASSERT_TRUE(book.Load(Biff2([](plat::TBytes& out) {
    // Two hundred characters cannot fit the 112-byte body the record keeps.
    Rec(out, 0x005C, Text8(std::string(200, 'w')));
    Label2(out, 0, 0, 0, "a");
  })));
  ASSERT_NE(nullptr, book.Book.Globals->FileEncryption.WriteAccess);
  EXPECT_EQ(112, book.Book.Globals->FileEncryption.WriteAccess->DataSize());
  // Saved, xlrd reads the file and the cut name.
  TempFolder folder;
  const fs::path saved = folder.File("w.xls");
  const plat::TBytes bytes = book.SaveXls();
  // The saved bytes go to disk because xlrd runs in a separate Python process.
  std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string output;
  ASSERT_EQ(0, RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                          "print(len(xlrd.open_workbook(sys.argv[1]).user_name))\" " + Quote(saved), output))
      << output;
  // 109 of the 200 characters survive: 112 bytes less the length word and the option byte.
  EXPECT_EQ("109\n", output);
}

TEST(Xls2_4Loader, FilePassIsRefused) {
  TLegacyBook book;
  try {
    book.Load(Biff2([](plat::TBytes& out) { Rec(out, 0x002F, Bytes({1, 2, 3, 4})); }));
    // Reaching this line means the load returned without throwing.
    FAIL();
  } catch (const EDudoZovDirIvevideException& e) {
    EXPECT_EQ(54, e.MessageId);
  }
}

TEST(Xls2_4Loader, DamagedStreamsEndInAnEngineErrorOrLoad) {
  // Three XFs, a label with XF 1 and one more cell record at row 1, column 2.
  plat::TBytes good = Biff2([](plat::TBytes& out) {
    Xfs2(out, 3);
    Label2(out, 0, 0, 1, "abc");
    Rec(out, 0x0006, Cat({Word(1), Word(2), Bytes({0, 0, 0}), plat::TBytes(8, 0), Bytes({0, 3, 0x44, 1, 0xC0})}));
  });
  std::vector<plat::TBytes> cases;
  // Prefixes from 5 bytes upward in steps of 3, each ending inside or between records.
  for (size_t cut = 5; cut < good.size(); cut += 3) cases.emplace_back(good.begin(), good.begin() + cut);
  // The 8 bytes kept are the whole BOF record, four header and four body bytes, so detection
  // accepts the stream and the noise after it reaches the record loop.
  plat::TBytes garbage(good.begin(), good.begin() + 8);
  // i * 37 + 11 keeps only its low byte, a fixed sequence, so every run sees the same bytes.
  for (int i = 0; i < 300; ++i) garbage.push_back(static_cast<uint8_t>(i * 37 + 11));
  cases.push_back(garbage);
  plat::TBytes huge(good.begin(), good.begin() + 8);
  // A label whose text count is 250 with no characters after it, and no EOF.
  Rec(huge, 0x0004, Cat({Word(0), Word(0), Bytes({0, 0, 0}), Bytes({250})}));
  cases.push_back(huge);
  // Only plat::Exception is caught: any other exception or a crash fails, while whether a case
  // loads is not checked.
  for (const plat::TBytes& bytes : cases) {
    TLegacyBook book;
    try {
      book.Load(bytes);
    } catch (const plat::Exception&) {
    }
  }
}

// ---- The fixtures ----

std::string Tool(const std::string& args) {
  std::string output;
  EXPECT_EQ(0, RunCommand(DVX_TEST_PYTHON " " + Quote(DataPath("legacy", "legacy_dump.py")) + " " + args, output))
      << args << output;
  return output;
}

// Fields as the converters spell them, numbers to 10 digits and TRUE as 1.
std::vector<std::vector<std::string>> CsvCells(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (char ch : line + ",") {
      if (ch == '"') {
        quoted = !quoted;
      } else if (ch == ',' && !quoted) {
        row.push_back(field);
        field.clear();
      } else {
        field += ch;
      }
    }
    row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

// Only a field that strtod reads whole counts as a number, printed to 10 significant digits:
// "3.14159265358979" becomes "3.141592654"; other and empty fields come back unchanged.
std::string Normal(const std::string& field) {
  if (field == "TRUE") return "1";
  if (field == "FALSE") return "0";
  char* end = nullptr;
  const double d = std::strtod(field.c_str(), &end);
  if (!field.empty() && end && *end == 0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", d);
    return buffer;
  }
  return field;
}

// Every error cell is compared as #DIV/0!, and strings become UTF-8 with one or two bytes per
// character: é (0xE9) gives 0xC3 0xA9.
std::string CellText(const TCellValue& v) {
  switch (v.Kind) {
    case TCellValueKind::Empty: return "";
    case TCellValueKind::Boolean: return v.GetAsBoolean() ? "1" : "0";
    case TCellValueKind::Error: return "#DIV/0!";
    case TCellValueKind::StringValue: {
      std::string s;
      for (char16_t c : v.GetAsString()) {
        if (c < 0x80) s += static_cast<char>(c);
        else {
          s += static_cast<char>(0xC0 | (c >> 6));
          s += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return s;
    }
    // std::to_string gives six decimals, so 2.5 becomes "2.500000", which Normal turns back into
    // "2.5".
    default: return Normal(std::to_string(v.GetAsNumber()));
  }
}

TEST(Xls2_4Loader, FixturesLoadAsTheConvertersAndXlrdReadThem) {
  for (const char* name : {"biff2", "biff3", "biff4"}) {
    SCOPED_TRACE(name);
    const fs::path source = DataPath("legacy", std::string(name) + ".xls");
    TLegacyBook book;
    // The fixture's path is the file name, and the sheet is expected to take the fixture's base
    // name.
    ASSERT_TRUE(book.Load(plat::ReadFileBytes(source), nullptr, plat::FromUtf8(source.string())));
    EXPECT_EQ(plat::FromUtf8(name), book.Book.Globals->GetSheetName(0));

    // Values as LibreOffice and gnumeric give them.
    for (const char* tool : {"lo", "gnumeric"}) {
      // Only cells the CSV lists are compared; cells past its rows and columns are not checked.
      const auto rows = CsvCells(DataPath("legacy", std::string(name) + "." + tool + ".csv"));
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
          EXPECT_EQ(Normal(rows[r][c]), CellText(book.Value(static_cast<int32_t>(r), static_cast<int32_t>(c))))
              << tool << " " << r << " " << c;
    }

    // Notes as xlrd reads them (row and column 1-based at the API).
    std::ostringstream notes;
    for (const auto& n : book.Api.Comments) {
      std::string hex;
      for (char16_t ch : n.Text) {
        char b[5];
        // Each UTF-16 unit as four hex digits, low byte first: 'a' (0x0061) gives "6100".
        std::snprintf(b, sizeof b, "%02x%02x", ch & 0xFF, ch >> 8);
        hex += b;
      }
      notes << "note " << n.Row - 1 << " " << n.Col - 1 << " " << hex << "\n";
    }
    EXPECT_EQ(Tool("notes " + Quote(source)), notes.str());

    // Saved as BIFF8: xlrd reads the same cells, formats, fonts and widths,
    // and the names.
    TempFolder folder;
    const fs::path saved = folder.File("saved.xls");
    const plat::TBytes bytes = book.SaveXls();
    std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The same tool reads source and saved file, so anything the BIFF8 save loses shows as a
    // difference.
    EXPECT_EQ(Tool("cells " + Quote(source)), Tool("cells " + Quote(saved)));
    // Only Print_Area, built-in with scope 0, and Total, with workbook scope -1, are listed for
    // the saved file.
    EXPECT_EQ("name Print_Area builtin 1 scope 0 area [0, 5, 0, 3]\n"
              "name Total builtin 0 scope -1 area [1, 2, 1, 2]\n",
              Tool("names " + Quote(saved)));
  }
}

}  // namespace xls2_4_loader_test
}  // namespace
}  // namespace dzv::biff8test
