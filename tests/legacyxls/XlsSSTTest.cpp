// The shared string table: sharing and dropping strings, the writer's own
// CONTINUE split checked by xlrd's SST reader, EXTSST buckets, lying counts,
// and real workbooks whose string cells are read as xlrd reads them.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsSST.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::MessageOf;
using kit::Rec;

struct SavedRecord {
  uint16_t Id;
  plat::TBytes Body;
};

std::vector<SavedRecord> Split(const plat::TBytes& s) {
  std::vector<SavedRecord> out;
  for (size_t p = 0; p + 4 <= s.size();) {
    const uint16_t id = GetWord(s, p), n = GetWord(s, p + 2);
    out.push_back({id, plat::TBytes(s.begin() + p + 4, s.begin() + p + 4 + n)});
    p += 4u + n;
  }
  return out;
}

plat::TBytes Saved(TSST& sst) {
  return kit::SaveWith([&](TOle2File& f) { sst.SaveToStream(f); });
}

std::string Hex16(const plat::UString& s) {
  static const char* d = "0123456789abcdef";
  std::string h;
  for (char16_t c : s)
    for (uint8_t b : {uint8_t(c), uint8_t(c >> 8)}) {
      h += d[b >> 4];
      h += d[b & 15];
    }
  return h;
}

std::string ToolPath() { return std::string(DVX_TEST_DATA_DIR) + "/biff8/xlrd_tool.py"; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

// What xlrd's SST reader takes from a written stream, one hex text a line.
std::vector<std::string> XlrdStrings(const plat::TBytes& stream, const std::string& name) {
  const std::string in = testing::TempDir() + "/" + name + ".bin", out = testing::TempDir() + "/" + name + ".txt";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
  std::string log;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + ToolPath() + "' sst-stream '" + in + "' '" + out + "'", log), 0) << log;
  return ReadLines(out);
}

// Four cells attach to one table. The first three share "a" and the fourth holds "bb", so the
// table ends with one entry per distinct text and a reference count per entry.
TEST(XlsSST, SharedStringsCountReferences) {
  TSST sst;
  std::vector<std::unique_ptr<TLabelSSTRecord>> cells;
  for (int i = 0; i < 4; ++i) {
    cells.push_back(TLabelSSTRecord::CreateFromData(i, 0, 15, &sst));
    cells.back()->SetAsString(i < 3 ? u"a" : u"bb");
  }
  // Three cells with "a" and one with "bb" give two entries, not four.
  EXPECT_EQ(sst.Count(), 2);
  const uint32_t used = sst.UsedSize();
  cells[3]->SetAsString(u"a");  // an existing text adds nothing
  EXPECT_EQ(sst.UsedSize(), used);
  cells[3]->SetAsString(u"bb");
  // An entry's size is kEntryHeader plus its written bytes: a 2-byte length, an option byte and
  // one byte per Latin-1 character. That makes 4 for "a" (1,0,0,'a') and 5 for "bb".
  EXPECT_EQ(sst.EntrySize(sst.Items(0)), TSST::kEntryHeader + 4);
  EXPECT_EQ(sst.EntrySize(sst.Items(1)), TSST::kEntryHeader + 5);
  // With no strings large enough to need CONTINUE, the table writes exactly two records, SST and
  // then EXTSST.
  const auto recs = Split(Saved(sst));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].Id, 0x00FC);
  // The SST body opens with two 32-bit counts: references (one per cell, here 4) and distinct
  // strings (2).
  EXPECT_EQ(GetCardinal(recs[0].Body, 0), 4u);
  EXPECT_EQ(GetCardinal(recs[0].Body, 4), 2u);
  EXPECT_EQ(recs[0].Body, plat::TBytes({4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 'a', 2, 0, 0, 'b', 'b'}));
  EXPECT_EQ(recs[1].Id, 0x00FF);
  // The EXTSST body opens with the number of strings per bucket. One bucket of 8 covers both
  // strings.
  EXPECT_EQ(GetWord(recs[1].Body, 0), 8);
  EXPECT_EQ(GetCardinal(recs[1].Body, 2), 4u + 8u);  // stream position of "a"
  EXPECT_EQ(GetWord(recs[1].Body, 6), 12);           // its offset, header included
  // The SST is 4 header bytes plus a 17-byte body. The EXTSST is 4 header bytes plus a 2-byte
  // bucket size and one 8-byte bucket entry.
  EXPECT_EQ(sst.TotalSize(), 4 + 17 + 4 + 10);
}

// A string whose last cell moves away stays in the table until FixRefs, which drops it and
// renumbers the survivors. Cells saved after that write the new index.
TEST(XlsSST, UnusedStringsGoAndIndexesFollow) {
  TSST sst;
  auto a = TLabelSSTRecord::CreateFromData(0, 0, 15, &sst);
  auto b = TLabelSSTRecord::CreateFromData(1, 0, 15, &sst);
  a->SetAsString(u"apple");
  b->SetAsString(u"zebra");
  // The copy holds its own reference to "zebra" until it is reset, so "zebra" reaches three
  // references before falling back to two.
  auto copy = TBaseRecord::CopyTo(b.get());
  a->SetAsString(u"zebra");  // "apple" loses its only cell
  copy.reset();
  // "apple" now has no references but still sits in the table; only FixRefs removes it.
  EXPECT_EQ(sst.Count(), 2);
  sst.FixRefs();
  ASSERT_EQ(sst.Count(), 1);
  EXPECT_EQ(sst.EntryText(sst.Items(0)), u"zebra");
  // Two references remain, from a and b; the copy gave its reference back when reset.
  EXPECT_EQ(sst.RefCount(sst.Items(0)), 2u);
  // The table is written before the cell, so the cell's record comes third after SST and EXTSST.
  const plat::TBytes out = kit::SaveWith([&](TOle2File& f) {
    sst.SaveToStream(f);
    a->SaveToStream(f);
  });
  const auto recs = Split(out);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[2].Id, 0x00FD);
  // The LABELSST body keeps row, column and XF in its first 6 bytes. The 32-bit index that follows
  // is 0, because "zebra" moved up when "apple" was dropped.
  EXPECT_EQ(GetCardinal(recs[2].Body, 6), 0u);
  EXPECT_EQ(a->GetValue(), TXlsVariant(plat::UString(u"zebra")));
  b.reset();
  a.reset();
  // Both cells are gone, so the entry has no references. Saving a table that holds such an entry
  // raises instead of writing it.
  EXPECT_EQ(sst.RefCount(sst.Items(0)), 0u);
  EXPECT_EQ(MessageOf([&] { Saved(sst); }), "Refs should be >0 (XlsSST)");
}

// References are counted past 16 bits. AddString with no runs adds one reference per call to the
// same entry.
TEST(XlsSST, CountsPastSixteenBits) {
  TSST sst;
  for (int i = 0; i < 70000; ++i) sst.AddString(u"x", {});
  EXPECT_EQ(sst.RefCount(sst.Items(0)), 70000u);
  // After 65536 decrements, 70000 - 65536 = 4464 references remain. FixRefs keeps the entry, and
  // the saved reference count shows the value was never truncated to 16 bits.
  for (int i = 0; i < 65536; ++i) sst.DecRef(sst.Items(0));
  sst.FixRefs();
  ASSERT_EQ(sst.Count(), 1);
  EXPECT_EQ(GetCardinal(Split(Saved(sst))[0].Body, 0), 70000u - 65536u);
}

// One string mixes 5000 Latin-1 characters, 8 Greek and 4000 omegas, and carries two formatting
// runs. It is longer than one record can hold, so the writer must change character width where it
// starts a CONTINUE.
TEST(XlsSST, WideStringSplitsIntoByteAndWideSegments) {
  plat::UString s(5000, u'e');
  s += u"ΑβγδεΖηθ";
  s += plat::UString(4000, u'ω');
  TSST sst;
  sst.AddString(s, {{0, 1}, {5000, 2}});
  sst.AddString(u"short", {});
  const plat::TBytes out = Saved(sst);
  const auto recs = Split(out);
  ASSERT_GE(recs.size(), 3u);
  // "short" sorts first; the long string's 5000 Latin-1 characters are
  // written as bytes, then a CONTINUE starts with 16-bit characters.
  EXPECT_EQ(recs[0].Id, 0x00FC);
  // The offset skips the two 32-bit counts (8), the header of "short" (3) and its five bytes.
  const size_t at = 8 + 3 + 5;
  // The long string's length is 5000 + 8 + 4000 = 9008 characters.
  EXPECT_EQ(GetWord(recs[0].Body, at), s.size());
  EXPECT_EQ(GetByte(recs[0].Body, at + 2), 8);  // runs, 8-bit first segment
  // The first record holds the length (2), the option byte (1), the run count (2) and then the
  // 5000 one-byte characters, and ends exactly where the wider characters begin.
  EXPECT_EQ(recs[0].Body.size(), at + 5 + 5000);
  EXPECT_EQ(recs[1].Id, 0x003C);
  // The CONTINUE opens with its own option byte, 1 for 16-bit characters, followed at once by the
  // first Greek letter.
  EXPECT_EQ(GetByte(recs[1].Body, 0), 1);
  EXPECT_EQ(GetWord(recs[1].Body, 1), u'Α');
  // Each record except the final EXTSST stays within the BIFF8 limit of 8224 body bytes.
  for (size_t i = 0; i + 1 < recs.size(); ++i) EXPECT_LE(recs[i].Body.size(), 8224u);
  EXPECT_EQ(recs.back().Id, 0x00FF);
  // TotalSize must predict the written length, including every CONTINUE header.
  EXPECT_EQ(sst.TotalSize(), static_cast<int64_t>(out.size()));
  const auto x = XlrdStrings(out, "wide_split");
  ASSERT_EQ(x.size(), 2u);
  EXPECT_EQ(x[0], Hex16(u"short"));
  EXPECT_EQ(x[1], Hex16(s));
  // Items(1) is the long string, which keeps both of its formatting runs.
  EXPECT_EQ(sst.EntryRuns(sst.Items(1)).size(), 2u);
}

TEST(XlsSST, StringHeadersAreNeverSplit) {
  TSST sst;
  // Strings of 100 bytes fill records so that fewer than 32 bytes remain.
  for (int i = 0; i < 400; ++i) sst.AddString(plat::UString(97, char16_t(u'A' + i % 26)) + plat::UString(1, char16_t(0x100 + i)), {});
  const plat::TBytes out = Saved(sst);
  EXPECT_EQ(sst.TotalSize(), static_cast<int64_t>(out.size()));
  const auto x = XlrdStrings(out, "headers");
  ASSERT_EQ(x.size(), 400u);
  // xlrd must return the strings in the table's own order, one line per entry.
  for (int i = 0; i < 400; ++i) EXPECT_EQ(x[size_t(i)], Hex16(sst.EntryText(sst.Items(i))));
}

TEST(XlsSST, ExtSstBuckets) {
  int32_t dsst = 0, buckets = 0;
  // For 1000 strings the bucket size is 8, which gives 1000 / 8 = 125 buckets.
  ExtSSTShape(1000, dsst, buckets);
  EXPECT_EQ(dsst, 8);
  EXPECT_EQ(buckets, 125);
  // For 100000 strings the count is capped at 128 buckets, and the size becomes ceil(100000 / 128)
  // = 782.
  ExtSSTShape(100000, dsst, buckets);
  EXPECT_EQ(dsst, 782);
  EXPECT_EQ(buckets, 128);
  ExtSSTShape(0, dsst, buckets);
  EXPECT_EQ(buckets, 0);
  TSST sst;
  for (int i = 0; i < 1000; ++i) {
    const std::string digits = std::to_string(i);
    sst.AddString(u"s" + plat::UString(digits.begin(), digits.end()), {});
  }
  const auto recs = Split(Saved(sst));
  EXPECT_EQ(recs.back().Id, 0x00FF);
  // The EXTSST body is 2 bytes of bucket size plus 125 buckets of 8 bytes, 1002 in all.
  EXPECT_EQ(recs.back().Body.size(), 1002u);
  TSST empty;
  // An empty table still writes both records: 4 + 8 for the SST counts, and 4 + 2 for the EXTSST
  // bucket size.
  EXPECT_EQ(empty.TotalSize(), 12 + 6);
}

TEST(XlsSST, LyingCountsAndShortRecords) {
  // 30 bytes announcing a billion strings: the chain ends first.
  plat::TBytes body(30);
  // The distinct-string count at offset 4 claims a billion. The one real string header follows at
  // offset 8 (length 3, option 0). Loading must run out of bytes and raise rather than trust the
  // count.
  SetCardinal(body, 4, 1000000000u);
  SetWord(body, 8, 3);
  SetByte(body, 10, 0);
  TSSTRecord rec(0x00FC, body);
  TSST sst;
  EXPECT_EQ(MessageOf([&] { sst.Load(rec); }), "Error reading record");
  // A 3-byte body cannot hold the two counts, so building the SST record from it raises. A 3-byte
  // LABELSST body raises with a message naming its id.
  EXPECT_EQ(MessageOf([&] { CreateRecordOfId(0x00FC, {1, 2, 3}); }), "Error reading Excel records. File invalid");
  EXPECT_EQ(MessageOf([&] { CreateRecordOfId(0x00FD, {1, 2, 3}); }), "Record with ID 0xFD is invalid");
  // A string counted past its record.
  plat::TBytes longer(12);
  SetCardinal(longer, 4, 1);
  // The length of 500 at offset 8 runs far past the 12-byte body.
  SetWord(longer, 8, 500);
  TSST other;
  EXPECT_EQ(MessageOf([&] { other.Load(TSSTRecord(0x00FC, longer)); }), "Error reading record");
  // A LABELSST index beyond the table, and one too short to hold it.
  TSST one;
  one.AddString(u"x", {});
  plat::TBytes cell(10);
  // Index 1 points past the only entry, index 0, so attaching refuses it. The cell is then left
  // without a table, and setting its text raises.
  SetCardinal(cell, 6, 1);
  TLabelSSTRecord beyond(0x00FD, cell);
  EXPECT_EQ(MessageOf([&] { beyond.AttachToSST(&one); }), "Error reading Excel records. File invalid");
  EXPECT_EQ(MessageOf([&] { beyond.SetAsString(u"y"); }), "DudoZov: Logical Error");
  // An 8-byte body ends before the 4-byte index at offset 6.
  TLabelSSTRecord shortCell(0x00FD, plat::TBytes(8));
  EXPECT_EQ(MessageOf([&] { shortCell.AttachToSST(&one); }), "Error reading Excel records. File invalid");
}

TEST(XlsSST, LabelAndRString) {
  // The LABEL body is row 1, column 2, XF 15, a length of 3, an option byte of 0 and then "abc".
  plat::TBytes label = {1, 0, 2, 0, 15, 0, 3, 0, 0, 'a', 'b', 'c'};
  auto l = CreateRecordOfId(0x0204, label);
  EXPECT_EQ(dynamic_cast<TCellRecord*>(l.get())->GetValue(), TXlsVariant(plat::UString(u"abc")));
  plat::TBytes rs = label;
  // RSTRING appends a run count of 2 and two (first character, font) pairs, (0, 1) and (2, 5).
  for (uint8_t b : {2, 0, 0, 0, 1, 0, 2, 0, 5, 0}) rs.push_back(b);
  auto r = CreateRecordOfId(0x00D6, rs);
  const TRichString rich = dynamic_cast<TRStringRecord*>(r.get())->GetAsRichString();
  EXPECT_EQ(rich.Value, u"abc");
  ASSERT_EQ(rich.RTFRuns.size(), 2u);
  EXPECT_EQ(rich.RTFRuns[1].FirstChar, 2);
  EXPECT_EQ(rich.RTFRuns[1].FontIndex, 5);
  // Removing the last two bytes cuts off the font of the second run, so reading the runs raises.
  rs.resize(rs.size() - 2);
  auto cut = CreateRecordOfId(0x00D6, rs);
  EXPECT_EQ(MessageOf([&] { dynamic_cast<TRStringRecord*>(cut.get())->GetAsRichString(); }), "Error reading record");
}

// The parameter is a workbook file name under the biff8 test data.
class SstFixture : public testing::TestWithParam<const char*> {};

// The string cells of the first sheet read as xlrd reads them; the table,
// sorted, cleared of unused strings and written again, read back by xlrd's
// SST reader string for string.
TEST_P(SstFixture, LoadAndSaveAgainstXlrd) {
  const std::string file = std::string(DVX_TEST_DATA_DIR) + "/biff8/" + GetParam();
  TSST sst;  // outlives the cells that point into it
  plat::TMemoryStream in(kit::ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  kit::Records records = kit::LoadAllRecords(ole);
  std::vector<TLabelSSTRecord*> firstSheet, all;
  // EOF records are counted as they pass. Cells seen after the first EOF, which closes the
  // globals, and before the second belong to the first sheet.
  int eofs = 0;
  for (auto& r : records) {
    if (r->Id == 0x000A) ++eofs;
    if (auto* s = dynamic_cast<TSSTRecord*>(r.get())) {
      // Each fixture's SST record plus its header is larger than one full record, so loading must
      // join CONTINUE data.
      EXPECT_GT(s->TotalSize(), 8224 + 4);
      // The SST lies in the globals, ahead of every LABELSST, so the table is loaded before any
      // cell attaches to it.
      sst.Load(*s);
    }
    if (auto* l = dynamic_cast<TLabelSSTRecord*>(r.get())) {
      l->AttachToSST(&sst);
      all.push_back(l);
      if (eofs == 1) firstSheet.push_back(l);
    }
  }
  ASSERT_FALSE(firstSheet.empty());
  const std::string cellsOut = testing::TempDir() + "/cells_" + GetParam() + ".txt";
  std::string log;
  // In "cells" mode the tool writes one "row col kind value" line per cell; only string cells
  // (kind "s") are kept.
  ASSERT_EQ(kit::RunCommand(DVX_TEST_PYTHON " '" + ToolPath() + "' cells '" + file + "' '" + cellsOut + "'", log), 0) << log;
  std::map<std::pair<int, int>, std::string> xl;
  for (const std::string& line : ReadLines(cellsOut)) {
    std::istringstream ls(line);
    int row, col;
    std::string kind, value;
    ls >> row >> col >> kind >> value;
    if (kind == "s") xl[{row, col}] = value;
  }
  // Equal counts show that neither side has string cells the other lacks.
  ASSERT_EQ(xl.size(), firstSheet.size());
  for (TLabelSSTRecord* l : firstSheet) EXPECT_EQ((xl[{l->Row(), l->Column()}]), Hex16(l->AsString()));

  // Sorting changes the order and FixRefs renumbers, so texts records the final order that the
  // written indexes must follow.
  sst.Sort();
  sst.FixRefs();
  std::vector<plat::UString> texts;
  for (int32_t i = 0; i < sst.Count(); ++i) texts.push_back(sst.EntryText(sst.Items(i)));
  const plat::TBytes out = Saved(sst);
  EXPECT_EQ(sst.TotalSize(), static_cast<int64_t>(out.size()));
  const auto back = XlrdStrings(out, std::string("fixture_") + GetParam());
  ASSERT_EQ(back.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(back[i], Hex16(texts[i])) << i;
  // Every cell's written index names its own text.
  for (TLabelSSTRecord* l : all) EXPECT_EQ(texts.at(sst.SavedIndex(static_cast<uint32_t>(l->Entry()))), l->AsString());
}

INSTANTIATE_TEST_SUITE_P(Workbooks, SstFixture, testing::Values("sst_5000.xls", "cjk_strings.xls"));

}  // namespace
}  // namespace legacyxls
