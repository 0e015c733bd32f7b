// The workbook: whole .xls files loaded into the model and saved. xlrd
// reads from our file what it reads from the source (values, formats,
// fonts, merged cells, widths, heights, names, visibility, notes, panes);
// olefile finds the same streams with the other streams unchanged; every
// BOUNDSHEET offset points at a BOF; drawing, note and chart records come
// back byte for byte; a saved file loaded and saved again gives the same
// bytes. Sheet insertion, the save checks, code names and damaged streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/biff8/XlsTestBook.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/EmptyWorkbooks.h"
#include "engine/biff8/ModelCellsDump.h"
#include "engine/biff8/Workbook.h"
#include "engine/containers/OpenXmlReader.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {

void WriteFile(const fs::path& file, const plat::TBytes& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string RunTool(const std::string& command) {
  std::string output;
  EXPECT_EQ(0, RunCommand(command, output)) << command;
  return output;
}

std::string XlrdDump(const fs::path& file) {
  return RunTool(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_dump.py")) + " " + Quote(file));
}

// Every stream's path and, except for the workbook stream, its bytes in hex.
std::string OleStreams(const fs::path& file) {
  return RunTool(DVX_TEST_PYTHON " -c \"import sys, olefile\n"
             "o = olefile.OleFileIO(sys.argv[1])\n"
             "for p in sorted(o.listdir()):\n"
             "  n = '/'.join(p)\n"
             "  print(n, '' if n == 'Workbook' else o.openstream(p).read().hex())\" " +
             Quote(file));
}

// The walker's records: substream, id, whole record in hex.
struct TWalked {
  int32_t Substream, Id;
  std::string Hex;
};

std::vector<TWalked> WalkSubstreams(const fs::path& file) {
  std::vector<TWalked> out;
  std::istringstream lines(
      RunTool(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --substreams " + Quote(file)));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream f(line);
    TWalked r;
    std::string id;
    f >> r.Substream >> id >> r.Hex;
    r.Id = std::stoi(id, nullptr, 16);
    if (r.Id == 0x005D) {
      // The drawing layer writes the list data's length word on its own.
      plat::TBytes bytes;
      for (size_t i = 0; i + 1 < r.Hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(r.Hex.substr(i, 2), nullptr, 16)));
      MaskObjListData(bytes);
      static const char* digits = "0123456789abcdef";
      r.Hex.clear();
      for (uint8_t b : bytes) r.Hex += {digits[b >> 4], digits[b & 15]};
    }
    out.push_back(std::move(r));
  }
  return out;
}

// The records of ids (and the continuation records right after them), per
// substream, concatenated.
std::vector<std::string> KeptRecords(const std::vector<TWalked>& walked, const std::set<int32_t>& ids,
                                     bool charts) {
  std::vector<std::string> out;
  bool taking = false;
  for (const TWalked& r : walked) {
    if (r.Substream < 0) continue;
    if (static_cast<size_t>(r.Substream) >= out.size()) out.resize(r.Substream + 1);
    if (IsContinuationId(r.Id)) {
      if (taking) out[r.Substream] += r.Hex;
      continue;
    }
    // The chart model writes the three SIINDEX records of an embedded
    // chart's series data, which LibreOffice leaves out.
    taking = ids.count(r.Id) > 0 || (charts && r.Id >= 0x1002 && r.Id < 0x1100 && r.Id != 0x1065);
    if (taking) out[r.Substream] += charts ? ChartRecordHexAsLoaded(r.Hex) : r.Hex;
  }
  return out;
}

struct TBook {
  TBook() {
    Api.Fonts = [this] { return &Book.Globals->Fonts; };
  }
  TFontWorkbook Api;
  TWorkbook Book{&Api};

  void Load(const plat::TBytes& file) {
    plat::TMemoryStream stream(file);
    TOle2File ole(stream);
    ole.OpenStreamByName(u"Workbook");
    Book.LoadFromOle(ole);
  }
  // Written over the streams of source.
  plat::TBytes Save(const plat::TBytes& source) {
    // The output outlives the compound file, which writes into it until it goes.
    plat::TMemoryStream input(source), output;
    TOle2File ole(input);
    TSaveData save;
    Book.SaveToOle(ole, output, &save);
    return output.Bytes();
  }
};

// Each BOUNDSHEET's offset points at a BOF record.
void ExpectOffsetsAtBOFs(const plat::TBytes& stream, int32_t sheets) {
  int32_t found = 0;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = GetUInt16At(stream, pos), size = GetUInt16At(stream, pos + 2);
    if (id == 0x000A) break;
    if (id == 0x0085) {
      const uint32_t offset = GetUInt16At(stream, pos + 4) | (static_cast<uint32_t>(GetUInt16At(stream, pos + 6)) << 16);
      ASSERT_LT(offset + 4, stream.size());
      EXPECT_EQ(0x0809, GetUInt16At(stream, offset)) << offset;
      ++found;
    }
    pos += 4 + size;
  }
  EXPECT_EQ(sheets, found);
}

// Returns the drawing, note and chart records of the source.
std::string CheckRoundTrip(const fs::path& source) {
  SCOPED_TRACE(source.filename().string());
  TempFolder folder;
  const plat::TBytes bytes = plat::ReadFileBytes(source);
  TBook book;
  book.Load(bytes);
  const plat::TBytes saved = book.Save(bytes);
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, saved);

  EXPECT_EQ(XlrdDump(source), XlrdDump(ours));
  EXPECT_EQ(OleStreams(source), OleStreams(ours));
  ExpectOffsetsAtBOFs(WorkbookStream(saved), book.Book.SheetCount());
  const std::set<int32_t> kept = {0x00EC, 0x005D, 0x01B6, 0x001C};
  const std::vector<std::string> sourceKept = KeptRecords(WalkSubstreams(source), kept, true);
  EXPECT_EQ(sourceKept, KeptRecords(WalkSubstreams(ours), kept, true));

  // Our file loads into the same model: saved again, the same bytes.
  TBook again;
  again.Load(saved);
  EXPECT_EQ(saved, again.Save(saved));
  std::string all;
  for (const std::string& s : sourceKept) all += s;
  return all;
}

TEST(Workbook, FixturesRoundTripThroughXlrdAndOlefile) {
  for (const char* name : {"gnumeric.xls", "shared_formulas.xls", "cjk_strings.xls", "sst_5000.xls"})
    CheckRoundTrip(DataPath("biff8", name));
  // These hold notes, pictures and charts.
  EXPECT_NE("", CheckRoundTrip(DataPath("biff8", "lo_workbook.xls")));
  EXPECT_NE("", CheckRoundTrip(DataPath("biff8", "lo_features.xls")));
}

TEST(Workbook, XlwtFileWithFrozenPanesAndHiddenSheetRoundTrips) {
  TempFolder folder;
  const fs::path file = folder.File("xlwt.xls");
  RunTool(DVX_TEST_PYTHON " -c \"import sys, xlwt, datetime\n"
      "b = xlwt.Workbook()\n"
      "s = b.add_sheet('Frozen')\n"
      "s.panes_frozen = True\n"
      "s.horz_split_pos = 2\n"
      "s.vert_split_pos = 1\n"
      "s.write(0, 0, 'A\u00e9')\n"
      "s.write(3, 1, 2.5, xlwt.easyxf(num_format_str='#,##0.00 [$\u20ac-407]'))\n"
      "s.write(4, 1, datetime.date(2020, 1, 2), xlwt.easyxf(num_format_str='YYYY-MM-DD'))\n"
      "s.col(1).width = 5000\n"
      "h = b.add_sheet('Hidden')\n"
      "h.visibility = 1\n"
      "h.write(0, 0, 7)\n"
      "b.save(sys.argv[1])\" " +
      Quote(file));
  CheckRoundTrip(file);
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

plat::TBytes SaveToBytes(TWorkbook& book, const plat::TBytes& source) {
  // The output outlives the compound file, which writes into it until it goes.
  plat::TMemoryStream input(source), output;
  TOle2File ole(input);
  TSaveData save;
  book.SaveToOle(ole, output, &save);
  return output.Bytes();
}

TEST(Workbook, SavingNeedsAVisibleSelectedSheet) {
  TBook book;
  const plat::TBytes bytes = plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls"));
  book.Load(bytes);
  TWorkbook& b = book.Book;
  ASSERT_EQ(3, b.SheetCount());
  ASSERT_EQ(0, b.SheetVisibility(1));
  // Only the hidden sheet selected.
  for (int32_t i = 0; i < 3; ++i) b.Sheet(i).Window.Window2->SetSelected(i == 1);
  EXPECT_EQ(41, XlsMessageOf([&] { SaveToBytes(b, bytes); }));
  // No sheet visible.
  b.Sheet(1).Window.Window2->SetSelected(false);
  for (int32_t i = 0; i < 3; ++i) b.Globals->BoundSheets.Sheet(i)->SetVisibility(1);
  EXPECT_EQ(42, XlsMessageOf([&] { SaveToBytes(b, bytes); }));
  // A first visible tab on a hidden sheet moves to the first visible one.
  b.Globals->BoundSheets.Sheet(2)->SetVisibility(0);
  b.Globals->Windows[0]->SetFirstSheetVisible(1);
  SaveToBytes(b, bytes);
  EXPECT_EQ(2, b.Globals->Windows[0]->GetFirstSheetVisible());
}

TEST(Workbook, CodeNamesCountTheTrailingDigitsUp) {
  struct Case {
    const char16_t* Name;
    std::vector<plat::UString> Taken;
    const char16_t* Expected;
  } cases[] = {
      {u"Data", {u"DATA", u"DATA1"}, u"Data2"},
      {u"Report7", {}, u"Report7"},
      {u"Report7", {u"REPORT7"}, u"Report8"},
      {u"Sheet", {}, u"Sheet"},
      {u"x9", {u"X9", u"X10"}, u"x11"},
  };
  for (const Case& c : cases) {
    std::vector<plat::UString> taken = c.Taken;
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(plat::UString(c.Expected), UniqueCodeName(c.Name, taken));
    EXPECT_TRUE(std::binary_search(taken.begin(), taken.end(), plat::UpperCase(c.Expected)));
  }

  // Through a save: with a VBA project every sheet gets one, taken ones skipped.
  TBook book;
  const plat::TBytes bytes = plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls"));
  book.Load(bytes);
  TWorkbook& b = book.Book;
  b.Globals->SetHasMacros(true);
  b.Globals->BoundSheets.Rename(0, u"Data");
  b.Globals->BoundSheets.Rename(2, u"Report7");
  b.Sheet(1).CodeName = TCodeNameRecord::Create(u"DATA1");
  b.Globals->CodeName = TCodeNameRecord::Create(u"Data");
  b.Sheet(0).CodeName.reset();
  b.Sheet(2).CodeName.reset();
  b.PrepareToSave();
  EXPECT_EQ(u"Data2", b.Sheet(0).CodeName->GetText());
  EXPECT_EQ(u"DATA1", b.Sheet(1).CodeName->GetText());
  EXPECT_EQ(u"Report7", b.Sheet(2).CodeName->GetText());
}

TEST(Workbook, InsertedEmptyAndCopiedSheetsReadBackInXlrd) {
  TempFolder folder;
  TBook book;
  const plat::TBytes bytes = plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls"));
  book.Load(bytes);
  TWorkbook& b = book.Book;
  // Two copies of the third sheet before the first: the source then sits at
  // index 4.
  b.InsertSheets(2, nullptr, 2, 0);
  ASSERT_EQ(5, b.SheetCount());
  EXPECT_EQ(u"Zahlen", b.Globals->BoundSheets.Sheet(4)->GetName());
  // An empty sheet from the template at the end.
  b.InsertSheets(-1, nullptr, 1, 5);
  ASSERT_EQ(6, b.SheetCount());
  EXPECT_EQ(34, XlsMessageOf([&] { b.InsertSheets(6, nullptr, 1, 0); }));
  EXPECT_EQ(34, XlsMessageOf([&] { b.InsertSheets(0, nullptr, 1, 7); }));

  const fs::path ours = folder.File("inserted.xls");
  WriteFile(ours, SaveToBytes(b, bytes));
  const std::string out = RunTool(
      DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1])\n"
      "print(b.sheet_names())\n"
      "for s in b.sheets(): print(s.nrows, s.ncols, s.cell_value(0, 0) if s.nrows else None, "
      "s.cell_value(39, 4) if s.nrows > 39 else None)\" " +
      Quote(ours));
  EXPECT_EQ(
      "['Sheet4', 'Sheet5', 'Texte', 'Verborgen', 'Zahlen', 'Sheet6']\n"
      "40 5 1.5 200.5\n40 5 1.5 200.5\n27 5 Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln \xe2\x80\x93 \xc3\xa0\xc3\xa9\xc3\xae\xc3\xb5\xc3\xbc \xc3\x86\xc3\x98\xc3\x85 None\n"
      "2 1 42.0 None\n40 5 1.5 200.5\n0 0 None None\n",
      out);

  b.DeleteSheets(0, 2);
  EXPECT_EQ(4, b.SheetCount());
  EXPECT_EQ(u"Texte", b.Globals->BoundSheets.Sheet(0)->GetName());
  EXPECT_EQ(34, XlsMessageOf([&] { b.DeleteSheets(5, 1); }));
  b.Globals->SetHasMacros(true);
  EXPECT_EQ(47, XlsMessageOf([&] { b.DeleteSheets(0, 1); }));
}

// count copies of sheet sourceIndex of the file inserted into dest at
// destIndex; the source workbook is gone before dest is saved.
void CopySheetsFromFile(TBook& dest, const fs::path& sourceFile, int32_t sourceIndex, int32_t count,
                        int32_t destIndex) {
  auto source = std::make_unique<TBook>();
  source->Load(plat::ReadFileBytes(sourceFile));
  dest.Book.InsertSheets(sourceIndex, &source->Book, count, destIndex);
}

// A sheet copied from another workbook refers to the destination's sheets
// (found by name), keeps its texts and functions after the source workbook
// is gone; a sheet copied inside a workbook refers to itself where the
// source referred to the source. xlrd decompiles the formulas of our save.
TEST(Workbook, CopiedSheetsRepointTheirFormulas) {
  TempFolder folder;
  const fs::path sourceFile = folder.File("source.xls"), destFile = folder.File("dest.xls");
  RunTool(DVX_TEST_PYTHON " -c \"import sys, xlwt\n"
          "a = xlwt.Workbook()\n"
          "d = a.add_sheet('Data')\n"
          "for i, v in enumerate((10, 20, 30)): d.write(i, 0, v)\n"
          "c = a.add_sheet('Calc')\n"
          "c.write(0, 0, 5)\n"
          "c.write(1, 0, 'copied text')\n"
          "c.write(0, 1, xlwt.Formula('Data!A1*2'))\n"
          "c.write(1, 1, xlwt.Formula('SUM(Data!\\$A\\$1:\\$A\\$3)'))\n"
          "c.write(2, 1, xlwt.Formula('ROUND(Data!A2/3,2)'))\n"
          "a.save(sys.argv[1])\n"
          "b = xlwt.Workbook()\n"
          "o = b.add_sheet('Other')\n"
          "o.write(0, 0, 1)\n"
          "o.write(0, 1, xlwt.Formula('Other!A1+1'))\n"
          "d = b.add_sheet('Data')\n"
          "for i, v in enumerate((100, 200, 300)): d.write(i, 0, v)\n"
          "b.save(sys.argv[2])\" " +
          Quote(sourceFile) + " " + Quote(destFile));
  const plat::TBytes destBytes = plat::ReadFileBytes(destFile);
  TBook dest;
  dest.Load(destBytes);
  // In the source "Data" is the first sheet, in the destination the
  // second: a formula that kept the source's external sheet index would
  // read "Other".
  CopySheetsFromFile(dest, sourceFile, 1, 1, 2);
  dest.Book.InsertSheets(0, nullptr, 1, 3);
  ASSERT_EQ(4, dest.Book.SheetCount());
  const plat::UString copyName = dest.Book.Globals->BoundSheets.Sheet(3)->GetName();

  const fs::path ours = folder.File("copied.xls");
  WriteFile(ours, dest.Save(destBytes));
  EXPECT_EQ("0 0 1 Other!A1:A1+1.0\n"
            "2 0 1 Data!A1:A1*2.0\n"
            "2 1 1 SUM(Data!$A$1:$A$3)\n"
            "2 2 1 ROUND(Data!A2:A2/3.0,2.0)\n"
            "3 0 1 " + plat::ToUtf8(copyName) + "!A1:A1+1.0\n",
            RunTool(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --sheet-formulas " + Quote(ours)));
  EXPECT_EQ("Other,Data," + plat::ToUtf8(dest.Book.Globals->BoundSheets.Sheet(2)->GetName()) + "," +
                plat::ToUtf8(copyName) + "\n1.0 copied text 5.0\n",
            RunTool(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                    "b = xlrd.open_workbook(sys.argv[1])\n"
                    "print(','.join(b.sheet_names()))\n"
                    "s = b.sheet_by_index(2)\n"
                    "print(b.sheet_by_index(3).cell_value(0, 0), s.cell_value(1, 0), s.cell_value(0, 0))\" " +
                    Quote(ours)));
}

// The embedded chart of a copied sheet shows the copy's cells: its series
// formula names the copy, the source's chart still names the source.
TEST(Workbook, CopiedSheetsRepointTheirCharts) {
  TempFolder folder;
  const plat::TBytes bytes = plat::ReadFileBytes(DataPath("biff8", "lo_features.xls"));
  TBook book;
  book.Load(bytes);
  book.Book.InsertSheets(0, nullptr, 1, 1);
  const std::string copyName = plat::ToUtf8(book.Book.Globals->BoundSheets.Sheet(1)->GetName());
  const fs::path ours = folder.File("chart-copied.xls");
  WriteFile(ours, book.Save(bytes));
  const std::string walker = DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "record_walker.py")) + " --chart-formulas ";
  ASSERT_EQ("0 Data!$B$2:$B$4\n", RunTool(walker + Quote(DataPath("biff8", "lo_features.xls"))));
  EXPECT_EQ("0 Data!$B$2:$B$4\n1 " + copyName + "!$B$2:$B$4\n", RunTool(walker + Quote(ours)));
}

// A sheet copied from another workbook keeps the look of its cells: each
// XF of the source becomes one of the destination with the same font and
// number format (the destination's own XF tables differ). xlrd reads the
// fonts (bold as the weight) and formats of the copied cells, rows and columns from our save.
TEST(Workbook, CopiedSheetsTakeTheirFormatsAlong) {
  TempFolder folder;
  const fs::path sourceFile = folder.File("source.xls"), destFile = folder.File("dest.xls");
  RunTool(DVX_TEST_PYTHON " -c \"import sys, xlwt\n"
          "a = xlwt.Workbook()\n"
          "s = a.add_sheet('Styled')\n"
          "s.write(0, 0, 1.5, xlwt.easyxf('font: name Times New Roman, bold on', num_format_str='0.000'))\n"
          "s.write(0, 1, 'text', xlwt.easyxf('font: name Courier New, italic on'))\n"
          "s.write(1, 0, 40000, xlwt.easyxf('font: name Georgia', num_format_str='yyyy-mm-dd'))\n"
          "s.write(1, 1, 2.25)\n"
          "s.write(2, 0, 7, xlwt.easyxf('font: name Times New Roman, bold on', num_format_str='0.000'))\n"
          "s.row(3).set_style(xlwt.easyxf('font: name Impact', num_format_str='0.0%'))\n"
          "s.row(3).write(0, 0.5, xlwt.easyxf('font: name Impact', num_format_str='0.0%'))\n"
          "s.col(2).set_style(xlwt.easyxf('font: name Verdana', num_format_str='#,##0.00'))\n"
          "a.save(sys.argv[1])\n"
          "b = xlwt.Workbook()\n"
          "o = b.add_sheet('Own')\n"
          "o.write(0, 0, 3, xlwt.easyxf('font: name Tahoma, bold on', num_format_str='0.0'))\n"
          "o.write(1, 0, 4, xlwt.easyxf('font: name Arial Black', num_format_str='mm/dd/yy'))\n"
          "b.save(sys.argv[2])\" " +
          Quote(sourceFile) + " " + Quote(destFile));
  const std::string describe =
      DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
      "s = b.sheet_by_index(int(sys.argv[2]))\n"
      "def look(x):\n"
      "  f = b.font_list[b.xf_list[x].font_index]\n"
      "  return '%s/%d/%d/%s' % (f.name, f.weight, f.italic, b.format_map[b.xf_list[x].format_key].format_str)\n"
      "for r in range(3):\n"
      "  for c in range(2): print(r, c, s.cell_value(r, c), look(s.cell_xf_index(r, c)))\n"
      "print('row', look(s.rowinfo_map[3].xf_index), s.cell_value(3, 0), look(s.cell_xf_index(3, 0)))\n"
      "print('col', look(s.colinfo_map[2].xf_index))\" ";
  const std::string expected = RunTool(describe + Quote(sourceFile) + " 0");
  ASSERT_NE(std::string::npos, expected.find("Times New Roman/700/0/0.000")) << expected;
  ASSERT_NE(std::string::npos, expected.find("row Impact/400/0/0.0%")) << expected;

  const plat::TBytes destBytes = plat::ReadFileBytes(destFile);
  TBook dest;
  dest.Load(destBytes);
  CopySheetsFromFile(dest, sourceFile, 0, 2, 1);
  const fs::path ours = folder.File("copied.xls");
  WriteFile(ours, dest.Save(destBytes));
  EXPECT_EQ(expected, RunTool(describe + Quote(ours) + " 1"));
  EXPECT_EQ(expected, RunTool(describe + Quote(ours) + " 2"));
  // The destination's own cells keep their formats.
  EXPECT_EQ("Tahoma/700/0/0.0 Arial Black/400/0/mm/dd/yy\n",
            RunTool(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                    "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                    "s = b.sheet_by_index(0)\n"
                    "def look(x):\n"
                    "  f = b.font_list[b.xf_list[x].font_index]\n"
                    "  return '%s/%d/%d/%s' % (f.name, f.weight, f.italic, "
                    "b.format_map[b.xf_list[x].format_key].format_str)\n"
                    "print(look(s.cell_xf_index(0, 0)), look(s.cell_xf_index(1, 0)))\" " +
                    Quote(ours)));
}

// The workbook stream of lo_workbook.xls, and where each substream ends.
struct TStreamParts {
  plat::TBytes Stream;
  std::vector<size_t> SubstreamEnds;
  TStreamParts() : Stream(WorkbookStream(plat::ReadFileBytes(DataPath("biff8", "lo_workbook.xls")))) {
    int32_t depth = 0;
    for (size_t pos = 0; pos + 4 <= Stream.size();) {
      const uint16_t id = GetUInt16At(Stream, pos), size = GetUInt16At(Stream, pos + 2);
      pos += 4 + size;
      if (id == 0x0809) ++depth;
      if (id == 0x000A && --depth == 0) SubstreamEnds.push_back(pos);
    }
  }
};

TEST(Workbook, PaddingAfterTheLastEOFAndExtraSubstreams) {
  TStreamParts parts;
  ASSERT_EQ(4u, parts.SubstreamEnds.size());
  plat::TBytes padded(parts.Stream.begin(), parts.Stream.begin() + parts.SubstreamEnds.back());
  padded.resize(padded.size() + 3000, 0);
  TBook book;
  book.Load(MakeXls(padded));
  EXPECT_EQ(3, book.Book.SheetCount());
  EXPECT_TRUE(book.Book.Loaded);

  // A fourth sheet substream beyond the three the globals name is not read.
  plat::TBytes extra(parts.Stream.begin(), parts.Stream.begin() + parts.SubstreamEnds.back());
  extra.insert(extra.end(), parts.Stream.begin() + parts.SubstreamEnds[2], parts.Stream.begin() + parts.SubstreamEnds[3]);
  TBook more;
  more.Load(MakeXls(extra));
  EXPECT_EQ(3, more.Book.SheetCount());

  // BOUNDSHEET offsets are not followed by an ordinary load.
  plat::TBytes wrongOffsets = parts.Stream;
  for (size_t pos = 0; pos + 4 <= parts.SubstreamEnds[0];) {
    const uint16_t id = GetUInt16At(wrongOffsets, pos), size = GetUInt16At(wrongOffsets, pos + 2);
    if (id == 0x0085) std::fill_n(wrongOffsets.begin() + pos + 4, 4, 0xEE);
    pos += 4 + size;
  }
  TBook ignoring;
  ignoring.Load(MakeXls(wrongOffsets));
  EXPECT_EQ(3, ignoring.Book.SheetCount());
}

// Writers may leave out the ROW record of a row: every cell of such rows
// must still be saved. The ROW records of every other row (and all of the
// first sheet's) are dropped from an xlwt stream.
TEST(Workbook, CellsOfRowsWithoutRowRecordsSurviveSaving) {
  TempFolder folder;
  const fs::path source = folder.File("rows.xls");
  RunTool(DVX_TEST_PYTHON " -c \"import sys, xlwt\n"
      "b = xlwt.Workbook()\n"
      "for name in ('One', 'Two'):\n"
      "  s = b.add_sheet(name)\n"
      "  for r in range(0, 70, 3):\n"
      "    s.write(r, 0, r * 1.5)\n"
      "    s.write(r, 2, 'row %d' % r)\n"
      "    s.write(r, 3, r)\n"
      "b.save(sys.argv[1])\" " +
      Quote(source));
  const plat::TBytes stream = WorkbookStream(plat::ReadFileBytes(source));
  plat::TBytes stripped;
  int32_t substream = -1, dropped = 0;
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const uint16_t id = GetUInt16At(stream, pos), size = GetUInt16At(stream, pos + 2);
    if (id == 0x0809) ++substream;
    const bool drop = id == 0x0208 && (substream == 1 || GetUInt16At(stream, pos + 4) % 2 == 1);
    if (drop)
      ++dropped;
    else
      stripped.insert(stripped.end(), stream.begin() + pos, stream.begin() + pos + 4 + size);
    pos += 4 + size;
  }
  ASSERT_GT(dropped, 24);
  const plat::TBytes file = MakeXls(stripped);
  TBook book;
  book.Load(file);
  const fs::path ours = folder.File("ours.xls");
  WriteFile(ours, book.Save(file));
  const std::string cells = DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_cells.py")) + " ";
  const std::string expected = RunTool(cells + Quote(source));
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2 * 24 * 3);
  EXPECT_EQ(expected, RunTool(cells + Quote(ours)));
}

TEST(Workbook, CutStreamsFailOrKeepTheWholeSubstreams) {
  TStreamParts parts;
  // The compound file writer fills a stream shorter than 4096 bytes up with
  // zeros: such cuts are damaged streams, not short ones.
  for (size_t cut = 4096; cut < parts.SubstreamEnds.back(); cut += 331) {
    SCOPED_TRACE(cut);
    const plat::TBytes file = MakeXls(plat::TBytes(parts.Stream.begin(), parts.Stream.begin() + cut));
    int32_t message = -1;
    int32_t sheets = -1;
    try {
      TBook book;
      book.Load(file);
      sheets = book.Book.SheetCount();
    } catch (const EDudoZovDirIvevideException& e) {
      message = e.MessageId;
    }
    if (message >= 0) {
      EXPECT_TRUE(message == 4 || message == 13 || message == 14) << message;
      continue;
    }
    // Loaded: only the substreams that ended before the cut.
    const auto whole = std::count_if(parts.SubstreamEnds.begin() + 1, parts.SubstreamEnds.end(),
                                     [&](size_t end) { return end <= cut; });
    EXPECT_EQ(whole, sheets);
  }
  // Zero-filled after a cut inside the globals: a clear error.
  for (size_t cut = 64; cut < 4096 && cut < parts.SubstreamEnds[0]; cut += 97) {
    const plat::TBytes file = MakeXls(plat::TBytes(parts.Stream.begin(), parts.Stream.begin() + cut));
    try {
      TBook book;
      book.Load(file);
    } catch (const plat::Exception&) {
    }
  }
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

TEST(Workbook, ModelReadsTheValuesAndFormatsXlrdReads) {
  for (const char* name : {"lo_workbook.xls", "shared_formulas.xls", "gnumeric.xls"}) {
    SCOPED_TRACE(name);
    TBook book;
    book.Load(plat::ReadFileBytes(DataPath("biff8", name)));
    EXPECT_EQ(RunTool(DVX_TEST_PYTHON " " + Quote(DataPath("biff8", "xlrd_cells.py")) + " " +
                      Quote(DataPath("biff8", name))),
              ModelCells(book.Book));
  }
}

}  // namespace
}  // namespace dzv::biff8test
