// Cell and row storage: values stored as the record kind that holds them,
// formats and formulas through the cell list, rows trimmed, rows and
// columns inserted, copied and deleted, and the cell block written with
// DIMENSIONS and rows in blocks of 32.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsCellList.h"
#include "legacyxls/XlsColInfo.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsSST.h"
#include "legacyxls/XlsValueRecords.h"

namespace legacyxls {
namespace {

using kit::MessageOf;

using Globals = kit::CellGlobals;

struct CellSheet {
  Globals G;
  TColInfoList Cols;
  TCells Cells{&G, &Cols};
  TCellList& L() { return Cells.CellList(); }
  void Set(int32_t r, int32_t c, const TXlsVariant& v, int32_t xf = -1, bool d1904 = false) {
    TXlsCellValue x;
    x.Value = v;
    x.XF = xf;
    L().SetValueX2(r, c, x, {}, d1904);
  }
  uint16_t IdAt(int32_t r, int32_t c) {
    TCellRecordList* row = L().Items(r);
    int32_t i;
    if (!row || !row->Find(c, i)) return 0;
    return row->Items(i)->Id;
  }
  TSheetInfo Info() {
    TSheetInfo s;
    s.InsSheet = 0;
    s.FormulaSheet = 0;
    s.GetSheet = [this](uint16_t x) { return G.Refs.GetSheet(x); };
    return s;
  }
  // The records the cell block writes.
  kit::Records Saved() {
    const plat::TBytes b = kit::SaveWith([&](TOle2File& f) { Cells.SaveToStream(f); });
    EXPECT_EQ(static_cast<int64_t>(b.size()), Cells.TotalSize());
    return kit::LoadStream(kit::Cat({b, kit::Rec(0x000A, {})}));
  }
};

TEST(XlsCellList, ValuesStoredAsTheirRecords) {
  CellSheet s;
  s.Set(0, 0, 0.1);
  s.Set(0, 1, 0.07);
  s.Set(0, 2, int64_t{42});
  s.Set(0, 3, true);
  s.Set(0, 4, plat::UString(u"text"));
  s.Set(0, 5, TXlsDate{40000}, -1, true);
  s.Set(0, 6, TXlsError{7});
  EXPECT_EQ(s.IdAt(0, 0), TRKRecord::kId);
  EXPECT_EQ(s.IdAt(0, 1), TNumberRecord::kId);
  EXPECT_EQ(s.IdAt(0, 2), TRKRecord::kId);
  EXPECT_EQ(s.IdAt(0, 3), TBoolErrRecord::kId);
  EXPECT_EQ(s.IdAt(0, 4), TLabelSSTRecord::kId);
  EXPECT_EQ(std::get<double>(s.L().GetValue(0, 5).Value), 40000 - 1462);
  // An error is stored as the error.
  EXPECT_EQ(s.IdAt(0, 6), TBoolErrRecord::kId);
  EXPECT_EQ(std::get<plat::UString>(s.L().GetValue(0, 6).Value), u"#DIV/0!");
  s.Set(0, 0, TXlsError{0x2A});
  EXPECT_EQ(std::get<plat::UString>(s.L().GetValue(0, 0).Value), u"#N/A");
  EXPECT_EQ(s.L().GetValue(0, 4).XF, 15);
  EXPECT_EQ(plat::ToUtf8(std::get<plat::UString>(s.L().GetValue(0, 4).Value)), "text");

  // Empty values: nothing with the default format, a BLANK with another.
  s.Set(3, 3, TXlsVariant{});
  EXPECT_EQ(s.IdAt(3, 3), 0);
  s.Set(3, 3, TXlsVariant{}, 20);
  EXPECT_EQ(s.IdAt(3, 3), TBlankRecord::kId);
  s.Set(0, 4, plat::UString());
  EXPECT_EQ(s.IdAt(0, 4), 0) << "an empty text in the default format removes the cell";
  // Missing cells; bounds.
  const TXlsCellValue none = s.L().GetValue(9, 9);
  EXPECT_EQ(none.XF, -1);
  EXPECT_FALSE(none.IsFormula);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(none.Value));
  EXPECT_EQ(MessageOf([&] { s.Set(65536, 0, 1.0); }), "Invalid Row (65536)");
  EXPECT_EQ(MessageOf([&] { s.L().GetValue(0, 256); }), "Invalid Column (256)");
  // SetFormat on a cell keeps its value.
  s.L().SetFormat(0, 2, 30);
  EXPECT_EQ(s.L().GetValue(0, 2).XF, 30);
  EXPECT_EQ(std::get<double>(s.L().GetValue(0, 2).Value), 42);
}

TEST(XlsCellList, TrailingRowsGoWithTheirLastCells) {
  CellSheet s;
  s.Set(1, 1, 1.0);
  s.Set(5, 2, 2.0);
  s.Set(7, 0, 3.0);
  s.Cells.RowList().SetRowHeight(5, 400);  // manual height: the row stays
  s.Set(7, 0, TXlsVariant{});
  EXPECT_EQ(s.Cells.RowList().Count(), 7);
  EXPECT_FALSE(s.Cells.RowList().HasRow(6));
  s.Set(5, 2, TXlsVariant{});
  ASSERT_TRUE(s.Cells.RowList().HasRow(5));
  EXPECT_EQ(s.Cells.RowList().Items(5)->MinCol(), 0);
  EXPECT_EQ(s.Cells.RowList().Items(5)->MaxCol(), 0);
  EXPECT_EQ(s.Cells.RowList().Items(1)->MinCol(), 1);
  EXPECT_EQ(s.Cells.RowList().Items(1)->MaxCol(), 2);
}

TEST(XlsCellList, DimensionsAndRowBlocks) {
  {
    CellSheet empty;
    kit::Records r = empty.Saved();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(kit::ToHex(r[0]->Data), "00 00 00 00 00 00 00 00 00 00 01 00 00 00");
  }
  {
    CellSheet c5;
    c5.Set(4, 2, 5.0);
    kit::Records r = c5.Saved();
    EXPECT_EQ(kit::ToHex(r[0]->Data), "04 00 00 00 05 00 00 00 00 00 03 00 00 00");
  }
  CellSheet s;
  for (int32_t row = 0; row < 70; ++row) s.Set(row, row % 3, double(row) + 0.5);
  kit::Records r = s.Saved();
  // DIMENSIONS, then ROW x 32, cells x 32, ROW x 32, cells x 32, ROW x 6, cells x 6.
  std::string shape;
  uint16_t last = 0;
  int n = 0;
  for (size_t i = 1; i + 1 < r.size(); ++i) {
    if (r[i]->Id != last && n) {
      shape += (last == TRowRecord::kId ? "R" : "C") + std::to_string(n) + " ";
      n = 0;
    }
    last = r[i]->Id;
    ++n;
  }
  shape += (last == TRowRecord::kId ? "R" : "C") + std::to_string(n);
  EXPECT_EQ(shape, "R32 C32 R32 C32 R6 C6");
  EXPECT_EQ(kit::ToHex(r[0]->Data), "00 00 00 00 46 00 00 00 00 00 03 00 00 00");
}

TEST(XlsCellList, FormulasFromTextAndCopiedRows) {
  CellSheet s;
  s.L().AssignFormulaX(1, 1, u"=A1+'Data'!$C$3", 3.0, false);
  s.L().AssignFormulaX(2, 1, u"=SUM(A1:A2)", TXlsVariant{}, false);
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(1, 1)), "=A1+'Data'!$C$3");
  EXPECT_TRUE(s.L().GetValue(1, 1).IsFormula);
  EXPECT_EQ(std::get<double>(s.L().GetValue(1, 1).Value), 3.0);
  EXPECT_EQ(GetWord(s.L().Items(1)->Items(0)->Data, 14) & 2, 2) << "a new formula is calculated on load";
  // A text that does not parse leaves the cell.
  EXPECT_EQ(MessageOf([&] { s.L().AssignFormulaX(1, 1, u"=A1+", 1.0, false); }),
            "Unexpected end of formula: \"=A1+\"");
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(1, 1)), "=A1+'Data'!$C$3");
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(5, 5)), "");

  // Rows 2-3 (0-based 1-2) copied twice to row 10 (0-based 9).
  s.Cells.InsertAndCopyRows(1, 2, 9, 2, s.Info(), false);
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(9, 1)), "=A9+'Data'!$C$3");
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(10, 1)), "=SUM(A9:A10)");
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(11, 1)), "=A11+'Data'!$C$3");
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(12, 1)), "=SUM(A11:A12)");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(s.L().GetValue(9, 1).Value)) << "a copy has no result";
  // Three rows inserted above: the cells and their own sheet's references
  // move, another sheet's stay.
  // (three empty rows copied to the top).
  s.Cells.InsertAndCopyRows(1000, 1002, 0, 1, s.Info(), false);
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(4, 1)), "=A4+'Data'!$C$3");
  // 0-based rows 12-13 (the first copy, moved) deleted: the second moves
  // up; a reference into the deleted rows becomes #REF!, a range shrinks.
  s.Cells.DeleteRows(12, 2, s.Info());
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(12, 1)), "=#REF!+'Data'!$C$3");
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(13, 1)), "=SUM(A13:A13)");
  // A column inserted before B moves the formula to C.
  s.Cells.InsertAndCopyCols(0, 0, 0, 1, s.Info(), false);
  EXPECT_EQ(plat::ToUtf8(s.L().GetFormula(4, 2)), "=B4+'Data'!$C$3");
  EXPECT_EQ(s.Cells.RowList().Items(4)->MinCol(), 2);
  // Array formula lookups.
  EXPECT_EQ(MessageOf([&] { s.L().ArrayFormula(4, 2); }), "Formula at Row 4, column 2 is not supported. Token Id: 0x 1");
  EXPECT_EQ(MessageOf([&] { s.L().ArrayFormula(4, 9); }), "Can't find Shared Formula");
  EXPECT_EQ(MessageOf([&] { s.L().TableFormula(500, 0); }), "Invalid Row (500)");
}

TEST(XlsCellList, MultipleCellRecordsSplitAndSheetsResolved) {
  CellSheet s;
  // MULRK row 2, columns 1-2: 1 and 2 as integers.
  TMulRKRecord m(TMulRKRecord::kId, kit::Hex("02 00 01 00 0F 00 06 00 00 00 0F 00 0A 00 00 00 02 00"));
  s.Cells.AddMultipleCells(m);
  s.Cells.FixRows();
  EXPECT_EQ(std::get<double>(s.L().GetValue(2, 1).Value), 1);
  EXPECT_EQ(std::get<double>(s.L().GetValue(2, 2).Value), 2);
  ASSERT_TRUE(s.Cells.RowList().HasRow(2));
  EXPECT_EQ(s.Cells.RowList().Items(2)->MaxCol(), 3);
  int32_t index;
  EXPECT_TRUE(s.L().FindSheet(u"data", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(s.L().FindSheet(u"nope", index));
  const int32_t x = s.L().AddExternSheet(2, 2);
  EXPECT_EQ(plat::ToUtf8(s.L().GetSheetName(x)), "'Jan'!");
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

// The records of a sheet's cell block: replaced by what TCells writes.
bool CellBlockPart(uint16_t id) {
  switch (id) {
    case 0x0200: case 0x0208: case 0x0006: case 0x04BC: case 0x0221: case 0x0236: case 0x0207: case 0x00BD:
    case 0x00BE: case 0x00D7: case 0x020B: case 0x00FD: case 0x0204: case 0x00D6: case 0x0201: case 0x0203:
    case 0x0205: case 0x027E:
      return true;
    default:
      return false;
  }
}

// The first sheet's cells loaded as the sheet loader does: ROW records,
// cells (runs split), a STRING record into its formula, SHRFMLA records
// keyed by the formula before them and expanded at the sheet's end.
void LoadFirstSheet(kit::Records& records, TCells& cells) {
  int eofs = 0;
  TFormulaRecord* last = nullptr;
  TShrFmlaRecordList shared;
  for (auto& r : records) {
    if (r->Id == 0x000A && ++eofs == 2) break;
    if (eofs != 1) continue;
    if (dynamic_cast<TRowRecord*>(r.get())) {
      cells.AddRow(std::unique_ptr<TRowRecord>(static_cast<TRowRecord*>(r.release())));
    } else if (auto* c = dynamic_cast<TCellRecord*>(r.get())) {
      last = dynamic_cast<TFormulaRecord*>(c);
      const int32_t row = c->Row();
      r.release();
      cells.AddCell(std::unique_ptr<TCellRecord>(c), row);
    } else if (auto* m = dynamic_cast<TMultipleValueRecord*>(r.get())) {
      cells.AddMultipleCells(*m);
    } else if (auto* s = dynamic_cast<TShrFmlaRecord*>(r.get())) {
      s->Key = (static_cast<uint32_t>(last->Column()) << 16) | last->Row();
      r.release();
      shared.Add(std::unique_ptr<TShrFmlaRecord>(s));
    } else if (r->Id == recid::String) {
      last->SetFormulaValue(StringRecordText(*r));
    }
  }
  cells.CellList().FixFormulas(shared);
  cells.FixRows();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string RunTool(const std::string& command) {
  std::string out;
  EXPECT_EQ(kit::RunCommand(command, out), 0) << command << "\n" << out;
  return out;
}

// "ROW COL FORMULA" for every formula cell of the first sheet, as openpyxl
// reads the .xlsx LibreOffice makes of the file.
std::vector<std::string> LibreOfficeFormulas(const kit::Scratch& dir, const kit::fs::path& file) {
  const std::string out = (dir / "lo").string();
  RunTool("mkdir -p '" + out + "' && cd '" + out + "' && HOME='" + out + "' soffice -env:UserInstallation=file://" + out +
      "/profile --headless --norestore --convert-to xlsx --outdir '" + out + "' '" + file.string() +
      "' >/dev/null 2>&1");
  const std::string xlsx = out + "/" + file.stem().string() + ".xlsx";
  return Lines(RunTool(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                   "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                   "for row in ws.iter_rows():\n"
                   "    for c in row:\n"
                   "        if isinstance(c.value, str) and c.value.startswith('='): print(c.row - 1, c.column - 1, c.value)\n"
                   "        elif c.value is not None and type(c.value).__name__ == 'ArrayFormula': print(c.row - 1, c.column - 1, c.value.text)\n"
                   "\" '" + xlsx + "'"));
}

// The first sheet of source loaded, written back (xlrd reads the same
// cells and results), then written with three rows inserted at InsRow
// (0-based): xlrd finds the cells and results moved and LibreOffice reads
// the formulas we decode. Expected, when given, holds LibreOffice's text of
// each formula ("ROW COL") before the move.
void CheckSheetRoundTrip(const kit::fs::path& source, int32_t InsRow,
                         const std::map<std::string, std::string>& Expected) {
  kit::Scratch scratch;
  const plat::TBytes stream = kit::Olefile(source).Streams.at("Workbook");
  kit::Records records = kit::LoadStream(stream);
  Globals g;
  TColInfoList cols;
  TCells cells(&g, &cols);
  LoadFirstSheet(records, cells);
  for (const auto& [cell, text] : Expected) {
    std::istringstream in(cell);
    int32_t row, col;
    in >> row >> col;
    EXPECT_EQ(plat::ToUtf8(cells.CellList().GetFormula(row, col)), text) << cell;
  }
  const std::string xlrdCells = (kit::fs::path(DVX_TEST_DATA_DIR) / "biff8/xlrd_cells.py").string();
  auto save = [&](const std::string& name) {
    const plat::TBytes saved = kit::ReplaceRecords(stream, CellBlockPart, [&](int k) {
      return k == 0 ? kit::SaveWith([&](TOle2File& f) { cells.SaveToStream(f); }) : plat::TBytes{};
    });
    const kit::fs::path file = scratch / name;
    kit::WriteBytes(file, kit::WrapWorkbook(saved));
    return file;
  };
  // Written back as loaded: xlrd reads the same cells and results.
  const std::vector<std::string> before = Lines(RunTool(DVX_TEST_PYTHON " '" + xlrdCells + "' '" + source.string() + "'"));
  const kit::fs::path same = save("same.xls");
  EXPECT_EQ(Lines(RunTool(DVX_TEST_PYTHON " '" + xlrdCells + "' '" + same.string() + "'")), before);
  const std::vector<std::string> loBefore = LibreOfficeFormulas(scratch, same);
  ASSERT_FALSE(loBefore.empty());

  // Three rows inserted: the cells below move 3 down with their results;
  // LibreOffice reads the formulas we decode.
  cells.InsertAndCopyRows(1000, 1002, InsRow, 1, [] {
    TSheetInfo s;
    s.InsSheet = 0;
    s.FormulaSheet = 0;
    return s;
  }(), false);
  const kit::fs::path moved = save("moved.xls");
  std::vector<std::string> expected;
  for (const std::string& line : before) {
    std::istringstream in(line);
    int sheet, row;
    std::string rest;
    in >> sheet >> row;
    std::getline(in, rest);
    expected.push_back(std::to_string(sheet) + " " + std::to_string(row >= InsRow ? row + 3 : row) + rest);
  }
  std::vector<std::string> got = Lines(RunTool(DVX_TEST_PYTHON " '" + xlrdCells + "' '" + moved.string() + "'"));
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
  const std::vector<std::string> lo = LibreOfficeFormulas(scratch, moved);
  EXPECT_EQ(lo.size(), loBefore.size());
  for (const std::string& line : lo) {
    std::istringstream in(line);
    int row, col;
    std::string text;
    in >> row >> col >> text;
    SCOPED_TRACE(line);
    std::string ours = plat::ToUtf8(cells.CellList().GetFormula(row, col));
    // An array formula reads in braces here, without them in openpyxl.
    if (ours.size() > 2 && ours.front() == '{' && ours.back() == '}') ours = ours.substr(1, ours.size() - 2);
    EXPECT_EQ(ours, text);
  }
}

// cells.json: {"ROW COL": text} as make_cells.py writes it, one entry a line.
std::map<std::string, std::string> ReadCellsJson() {
  std::ifstream in(std::string(DVX_TEST_DATA_DIR) + "/legacyxls/cells.json");
  std::map<std::string, std::string> r;
  const auto unquote = [](const std::string& s, size_t& p) {
    std::string out;
    for (++p; p < s.size() && s[p] != '"'; ++p) {
      if (s[p] == '\\') ++p;
      out += s[p];
    }
    ++p;
    return out;
  };
  for (std::string line; std::getline(in, line);) {
    size_t p = line.find('"');
    if (p == std::string::npos) continue;
    const std::string key = unquote(line, p);
    p = line.find('"', p);
    r[key] = unquote(line, p);
  }
  return r;
}

TEST(XlsCellList, SharedFormulaSheetRowsInsertedAndSaved) {
  CheckSheetRoundTrip(kit::fs::path(DVX_TEST_DATA_DIR) / "biff8/shared_formulas.xls", 1, {});
}

TEST(XlsCellList, FilledDownFormulasRowsInsertedAndSaved) {
  const std::map<std::string, std::string> texts = ReadCellsJson();
  ASSERT_EQ(texts.size(), 61u);  // 12 rows x 5 columns and G1
  CheckSheetRoundTrip(kit::fs::path(DVX_TEST_DATA_DIR) / "legacyxls/lo_cells.xls", 4, texts);
}

}  // namespace
}  // namespace legacyxls
