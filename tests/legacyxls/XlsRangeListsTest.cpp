// Range lists: merged cells and conditional formats across inserted,
// deleted and copied rows, split over records of 513 ranges; the fixtures'
// MERGEDCELLS written back as xlrd reads them (and moved), CONDFMT and CF
// records written back byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "FormulaTestKit.h"
#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsRangeLists.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Hex;
using kit::MessageOf;

std::string Show(const TRangeValuesList& l) {
  std::string s;
  for (int32_t i = 0; i < l.Count(); ++i) {
    const TExcelRange& r = l.Items(i);
    s += (s.empty() ? "" : " ") + std::to_string(r.R1) + "-" + std::to_string(r.R2) + "/" + std::to_string(r.C1) + "-" +
         std::to_string(r.C2);
  }
  return s;
}

TEST(XlsRangeLists, ShiftDeleteAndCopyRanges) {
  TSheetInfo info;
  // Inserting 2 rows at row 10: a range over it grows, one at it moves.
  TMergedCells m;
  m.MergeCells(8, 0, 12, 1);
  m.MergeCells(10, 0, 10, 1);
  m.RangeValuesList->ArrangeInsertRowsAndCols(10, 2, INT32_MAX, 0);
  EXPECT_EQ(Show(*m.RangeValuesList), "8-14/0-1 12-12/0-1");

  // Deleting rows 5-7: A6:B8 and A6:A9 go from merged cells; a format keeps
  // A6:A9 shrunk to A6.
  TMergedCells d;
  d.MergeCells(5, 0, 7, 1);
  d.MergeCells(5, 0, 8, 0);
  d.MergeCells(9, 0, 10, 0);
  d.DeleteRowsOrCols(5, 3, info, false);
  EXPECT_EQ(Show(*d.RangeValuesList), "6-7/0-0");
  TCondFmt cf;
  cf.RangeValuesList->Add({5, 8, 0, 0});
  cf.RangeValuesList->Add({5, 7, 1, 1});
  cf.AllRange = {5, 8, 0, 1};
  cf.DeleteRowsOrCols(5, 3, info, false);
  EXPECT_EQ(Show(*cf.RangeValuesList), "5-5/0-0");
  EXPECT_EQ(cf.AllRange, (TExcelRange{5, 5, 0, 1}));

  // Rows 1-2 copied twice to row 9: A2:B3 is copied into A10:B11 and
  // A12:B13; A3:B4, which only overlaps the block, is not.
  TMergedCells c;
  c.MergeCells(1, 0, 2, 1);
  c.MergeCells(2, 0, 3, 1);
  c.InsertAndCopyRowsOrCols(1, 2, 9, 2, info, false);
  EXPECT_EQ(Show(*c.RangeValuesList), "1-2/0-1 2-3/0-1 9-10/0-1 11-12/0-1");
  // The same block copied upwards: the source moved down first.
  TMergedCells up;
  up.MergeCells(10, 0, 11, 1);
  up.InsertAndCopyRowsOrCols(10, 11, 2, 1, info, false);
  EXPECT_EQ(Show(*up.RangeValuesList), "12-13/0-1 2-3/0-1");
  // Columns: the same with columns.
  TMergedCells cols;
  cols.MergeCells(0, 1, 1, 2);
  cols.InsertAndCopyRowsOrCols(1, 2, 5, 1, info, true);
  EXPECT_EQ(Show(*cols.RangeValuesList), "0-1/1-2 0-1/5-6");
  // A copy past the last row: the message; earlier copies stay.
  TMergedCells far;
  far.MergeCells(65530, 0, 65531, 1);
  EXPECT_EQ(MessageOf([&] { far.RangeValuesList->CopyRowsExclusive(65530, 65531, 65535, 1, false); }),
            "Too many entries for this kind of record (65536 out of a maximum of 65535)");
}

TEST(XlsRangeLists, ConditionalFormatGrowsOverCopiedRows) {
  TSheetInfo info;
  // A2:A5 (rows 1-4): row 4 copied just below the area extends it.
  TCondFmt cf;
  cf.RangeValuesList->Add({1, 4, 0, 0});
  cf.AllRange = {1, 4, 0, 0};
  cf.InsertAndCopyRowsOrCols(4, 4, 5, 2, info, false);
  EXPECT_EQ(Show(*cf.RangeValuesList), "1-6/0-0");
  EXPECT_EQ(cf.AllRange, (TExcelRange{1, 6, 0, 0}));
  // A range inside a larger block: copies narrowed per block.
  TCondFmt part;
  part.RangeValuesList->Add({2, 2, 3, 3});
  part.AllRange = {2, 2, 3, 3};
  part.InsertAndCopyRowsOrCols(1, 3, 10, 2, info, false);
  EXPECT_EQ(Show(*part.RangeValuesList), "2-2/3-3 11-11/3-3 14-14/3-3");
  EXPECT_EQ(part.AllRange, (TExcelRange{2, 14, 3, 3}));
  // A block outside the area changes nothing but the shift.
  TCondFmt away;
  away.RangeValuesList->Add({20, 22, 0, 0});
  away.AllRange = {20, 22, 0, 0};
  away.InsertAndCopyRowsOrCols(1, 2, 3, 1, info, false);
  EXPECT_EQ(Show(*away.RangeValuesList), "22-24/0-0");
  EXPECT_EQ(away.AllRange, (TExcelRange{22, 24, 0, 0}));
}

TEST(XlsRangeLists, MergeRulesAndLookups) {
  TMergedCells m;
  m.MergeCells(0, 0, 0, 0);    // one cell
  m.MergeCells(0, 0, 1, 256);  // past the last column
  m.MergeCells(-1, 0, 1, 1);
  EXPECT_EQ(m.MergedCount(), 0);
  m.MergeCells(2, 1, 3, 2);
  m.MergeCells(5, 5, 6, 6);
  int32_t r1 = 3, c1 = 2, r2 = 5, c2 = 5;
  m.PreMerge(r1, c1, r2, c2);
  EXPECT_EQ(std::vector<int32_t>({r1, c1, r2, c2}), std::vector<int32_t>({2, 1, 6, 6}));
  EXPECT_EQ(m.MergedCount(), 0);
  m.MergeCells(r1, c1, r2, c2);
  TXlsCellRange b;
  ASSERT_TRUE(m.CheckCell(4, 3, b));
  EXPECT_EQ(b, (TXlsCellRange{1, 2, 6, 6}));
  EXPECT_FALSE(m.CheckCell(7, 3, b));
  m.UnMergeCells(2, 1, 6, 6);
  EXPECT_EQ(m.MergedCount(), 0);
}

// Written bytes of an entry, and whether its announced size matches.
plat::TBytes Saved(const TRangeEntry& e) {
  const plat::TBytes b = kit::SaveWith([&](TOle2File& f) { e.SaveToStream(f); });
  EXPECT_EQ(static_cast<int64_t>(b.size()), e.TotalSize());
  return b;
}

TEST(XlsRangeLists, RecordsOf513Ranges) {
  TMergedCells m;
  EXPECT_TRUE(Saved(m).empty());
  for (int32_t i = 0; i < 600; ++i) m.MergeCells(2 * i, 0, 2 * i, 1);
  const plat::TBytes b = Saved(m);
  EXPECT_EQ(GetWord(b, 2), 4106);
  EXPECT_EQ(GetWord(b, 4), 513);
  EXPECT_EQ(GetWord(b, 4 + 4106 + 2), 2 + 87 * 8);
  EXPECT_EQ(GetWord(b, 4 + 4106 + 4), 87);
  // A range of the sheet: only the ranges inside, unchanged.
  const TXlsCellRange top{0, 0, 255, 9};
  const plat::TBytes part = kit::SaveWith([&](TOle2File& f) { m.SaveRangeToStream(f, top); });
  EXPECT_EQ(static_cast<int64_t>(part.size()), m.TotalRangeSize(top));
  EXPECT_EQ(GetWord(part, 4), 5);
  // A format with a range list past one record repeats its rules.
  TCondFmt cf;
  for (int32_t i = 0; i < 520; ++i) cf.RangeValuesList->Add({static_cast<uint16_t>(i), static_cast<uint16_t>(i), 0, 0});
  cf.CFs.Add(std::make_unique<TCFRecord>(TCFRecord::kId, Hex("01 05 03 00 00 00 AA BB 1E 01 00")));
  const plat::TBytes c = Saved(cf);
  EXPECT_EQ(GetWord(c, 2), 12 + 2 + 513 * 8);
  const size_t second = 4 + GetWord(c, 2) + 15;
  EXPECT_EQ(GetWord(c, second), 0x01B0);
  EXPECT_EQ(GetWord(c, second + 4 + 12), 7);
  // Damaged: a count past the record.
  TMergedCells bad;
  EXPECT_EQ(MessageOf([&] { bad.LoadFromRecord(TBaseRecord(0x00E5, Hex("02 00 01 00 01 00 00 00 01 00"))); }),
            "Error reading record");
  EXPECT_EQ(MessageOf([] { TCFRecord(TCFRecord::kId, Hex("01 05 09 00 00 00 AA")); }),
            "Error reading Excel records. File invalid");
}

TEST(XlsRangeLists, CFFormulasFollowInsertedRows) {
  // CF rule with =A1>B$3 as its first formula.
  TCondFmt cf;
  cf.RangeValuesList->Add({0, 9, 0, 0});
  cf.AllRange = {0, 9, 0, 0};
  cf.CFs.Add(std::make_unique<TCFRecord>(TCFRecord::kId, Hex("02 00 0B 00 00 00 44 00 00 00 C0 44 02 00 01 40 0D")));
  TSheetInfo info;
  info.InsSheet = 0;
  info.FormulaSheet = 0;
  cf.ArrangeInsertRowsAndCols(0, 3, INT32_MAX, 0, info);
  EXPECT_EQ(Show(*cf.RangeValuesList), "3-12/0-0");
  EXPECT_EQ(cf.AllRange, (TExcelRange{3, 12, 0, 0}));
  kit::TestBook book;
  const plat::TBytes& d = cf.CFs.Items(0)->Data;
  EXPECT_EQ(kit::Decode(plat::TBytes(d.end() - 11, d.end()), &book), "=A4>B$6");
  // A token the walk refuses.
  cf.CFs.Add(std::make_unique<TCFRecord>(TCFRecord::kId, Hex("02 00 03 00 00 00 FF 00 00")));
  EXPECT_EQ(MessageOf([&] { cf.ArrangeInsertRowsAndCols(0, 1, INT32_MAX, 0, info); }),
            "Bad Conditional format. Token Id: 0xFF");
}

// The ranges of a stream's records: each MERGEDCELLS record and each
// CONDFMT with its CF records becomes an entry, read as the worksheet
// reads them. Answers the entries by block of neighbouring range records.
struct Loaded {
  std::vector<std::vector<std::unique_ptr<TRangeEntry>>> Blocks;
};

bool RangePart(uint16_t id) { return id == TMergedCells::kId || id == TCondFmt::kId || id == TCFRecord::kId; }

Loaded LoadEntries(const plat::TBytes& stream) {
  plat::TMemoryStream in(kit::WrapWorkbook(stream));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  Loaded out;
  TRecordHeader header;
  uint8_t h[4];
  ole.ReadMem(h, 4);
  header = {GetWord(h, 0), GetWord(h, 2)};
  bool inBlock = false;
  while (!(header.Id == 0 && header.Size == 0)) {
    const uint16_t id = header.Id;
    std::unique_ptr<TBaseRecord> r = LoadRecord(ole, header);
    if (!RangePart(id)) {
      inBlock = false;
    } else {
      if (!inBlock) out.Blocks.emplace_back();
      inBlock = true;
      std::unique_ptr<TRangeEntry> e;
      if (id == TMergedCells::kId) e = std::make_unique<TMergedCells>();
      else e = std::make_unique<TCondFmt>();
      e->LoadFromStream(ole, header, std::move(r));
      out.Blocks.back().push_back(std::move(e));
    }
    if (id == recid::Eof && ole.NextEof(3)) break;
  }
  return out;
}

plat::TBytes SaveBlocks(const plat::TBytes& stream, const Loaded& l) {
  return kit::ReplaceRecords(stream, RangePart, [&](int k) {
    return kit::SaveWith([&](TOle2File& f) {
      for (const auto& e : l.Blocks.at(static_cast<size_t>(k))) e->SaveToStream(f);
    });
  });
}

std::string XlrdMerged(const kit::Scratch& scratch, const plat::TBytes& stream) {
  const kit::fs::path file = scratch / "merged.xls";
  kit::WriteBytes(file, kit::WrapWorkbook(stream));
  std::string out;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, xlrd\n"
                            "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                            "for s in b.sheets(): print(s.name, sorted(s.merged_cells))\" '" +
                                file.string() + "'",
                            out),
            0)
      << out;
  return out;
}

TEST(XlsRangeLists, MergedFixtureWrittenBackAndMoved) {
  kit::Scratch scratch;
  const plat::TBytes stream =
      kit::Olefile(kit::fs::path(DVX_TEST_DATA_DIR) / "ranges/lo_ranges.xls").Streams.at("Workbook");
  const std::string before = XlrdMerged(scratch, stream);
  Loaded l = LoadEntries(stream);
  ASSERT_GE(l.Blocks.size(), 1u);
  // LibreOffice writes the 700 ranges in one record; ours holds 513 at most.
  ASSERT_EQ(l.Blocks[0].size(), 1u);
  auto* first = static_cast<TMergedCells*>(l.Blocks[0][0].get());
  EXPECT_EQ(first->MergedCount(), 700);
  const plat::TBytes one = kit::SaveWith([&](TOle2File& f) { first->SaveToStream(f); });
  EXPECT_EQ(GetWord(one, 4), 513);
  EXPECT_EQ(GetWord(one, 4 + 2 + 513 * 8 + 4), 187);
  EXPECT_EQ(static_cast<int64_t>(one.size()), first->TotalSize());
  EXPECT_EQ(XlrdMerged(scratch, SaveBlocks(stream, l)), before);

  // Three rows inserted at row 5 (first sheet): every range moves down 3.
  first->InsertAndCopyRowsOrCols(5, 5, 5, 0, TSheetInfo{}, false);  // a copy of nothing: no change
  first->ArrangeInsertRowsAndCols(5, 3, INT32_MAX, 0, TSheetInfo{});
  std::string expected;
  {
    std::istringstream in(before);
    std::string line;
    std::getline(in, line);
    // Shift the first sheet's line as xlrd would print it moved.
    const kit::fs::path py = scratch / "shift.py";
    const std::string script =
        "import ast, sys\n"
        "name, rest = sys.argv[1].split(' ', 1)\n"
        "print(name, sorted((a + 3 if a >= 5 else a, b + 3 if b > 5 else b, c, d) for a, b, c, d in ast.literal_eval(rest)))\n";
    kit::WriteBytes(py, plat::TBytes(script.begin(), script.end()));
    std::string shifted;
    ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + py.string() + "' \"" + line + "\"", shifted), 0) << shifted;
    expected = shifted;
    while (std::getline(in, line)) expected += line + "\n";
  }
  EXPECT_EQ(XlrdMerged(scratch, SaveBlocks(stream, l)), expected);
}

TEST(XlsRangeLists, ConditionalFormatFixtureWrittenBackByteForByte) {
  const plat::TBytes stream =
      kit::Olefile(kit::fs::path(DVX_TEST_DATA_DIR) / "condfmt/cf_ranges.xls").Streams.at("Workbook");
  Loaded l = LoadEntries(stream);
  int formats = 0;
  for (const auto& b : l.Blocks)
    for (const auto& e : b)
      if (auto* cf = dynamic_cast<TCondFmt*>(e.get())) {
        ++formats;
        EXPECT_EQ(cf->CFs.Count(), 3);
      }
  EXPECT_GT(formats, 0);
  EXPECT_EQ(SaveBlocks(stream, l), stream);

  // ccf 0 and 2 read and written back.
  for (int ccf : {0, 2}) {
    SCOPED_TRACE(ccf);
    plat::TBytes head = Hex("00 00 01 00 00 00 09 00 00 00 00 00 01 00 00 00 09 00 00 00 00 00");
    SetWord(head, 0, static_cast<uint16_t>(ccf));
    std::vector<plat::TBytes> parts{kit::Rec(0x01B0, head)};
    for (int i = 0; i < ccf; ++i) parts.push_back(kit::Rec(0x01B1, Hex("01 01 03 00 00 00 00 00 1E 05 00")));
    plat::TBytes s = kit::Rec(0x0809, kit::BofBody());
    for (const auto& p : parts) s.insert(s.end(), p.begin(), p.end());
    const plat::TBytes eof = kit::Rec(0x000A, {});
    s.insert(s.end(), eof.begin(), eof.end());
    Loaded one = LoadEntries(s);
    ASSERT_EQ(one.Blocks.size(), 1u);
    EXPECT_EQ(SaveBlocks(s, one), s);
  }
  // A CONDFMT followed by another record where its rule should be.
  const plat::TBytes wrong = kit::Cat({kit::Rec(0x0809, kit::BofBody()),
                                       kit::Rec(0x01B0, Hex("01 00 01 00 00 00 09 00 00 00 00 00 01 00 00 00 09 00 00 00 00 00")),
                                       kit::Rec(0x0203, plat::TBytes(14, 0)), kit::Rec(0x000A, {})});
  EXPECT_EQ(MessageOf([&] { LoadEntries(wrong); }), "Invalid conditional format record");
}

}  // namespace
}  // namespace legacyxls

namespace legacyxls {
namespace {

TEST(XlsRangeLists, ConditionalFormatsMovedAsLibreOfficeReadsThem) {
  kit::Scratch scratch;
  const plat::TBytes stream =
      kit::Olefile(kit::fs::path(DVX_TEST_DATA_DIR) / "condfmt/cf_ranges.xls").Streams.at("Workbook");
  Loaded l = LoadEntries(stream);
  // Three rows inserted at 0-based row 4: A1:A10 and C1:C10 grow to row 13,
  // the rules' relative references stay on their first cell.
  TSheetInfo info;
  info.InsSheet = 0;
  info.FormulaSheet = 0;
  for (auto& block : l.Blocks)
    for (auto& e : block) e->ArrangeInsertRowsAndCols(4, 3, INT32_MAX, 0, info);
  const kit::fs::path file = scratch / "cf.xls";
  kit::WriteBytes(file, kit::WrapWorkbook(SaveBlocks(stream, l)));
  const std::string out = (scratch / "lo").string();
  std::string log;
  ASSERT_EQ(kit::RunCommand("mkdir -p '" + out + "' && cd '" + out + "' && HOME='" + out +
                                "' soffice -env:UserInstallation=file://" + out +
                                "/profile --headless --norestore --convert-to xlsx --outdir '" + out + "' '" +
                                file.string() + "' >/dev/null 2>&1",
                            log),
            0)
      << "soffice failed: " << log;
  std::string ranges;
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " -c \"import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "for cf in ws.conditional_formatting:\n"
                            "    print(' '.join(sorted(str(r) for r in cf.sqref.ranges)), len(cf.rules))\" '" +
                                out + "/cf.xlsx'",
                            ranges),
            0)
      << ranges;
  EXPECT_EQ(ranges, "A1:A13 C1:C13 3\n");
}

}  // namespace
}  // namespace legacyxls
