// The shared string table: loading, de-duplication, references and the
// SST/CONTINUE/EXTSST writer.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <map>

#include "engine/biff8/CellSlot.h"
#include "engine/biff8/RowColLists.h"
#include "engine/biff8/CellTestSupport.h"
#include "engine/biff8/RKNumbers.h"
#include "engine/biff8/SharedStrings.h"
#include "engine/core/SaveData.h"

namespace dzv::biff8test {
namespace {

constexpr uint16_t kSSTId = 0x00FC;
constexpr uint16_t kContinueId = 0x003C;
constexpr uint16_t kExtSSTId = 0x00FF;

// A record of the written stream.
struct TWrittenSstRecord {
  uint16_t Id;
  size_t Offset;  // of the header
  plat::TBytes Body;
};

std::vector<TWrittenSstRecord> SplitSstRecords(const plat::TBytes& bytes) {
  std::vector<TWrittenSstRecord> out;
  size_t pos = 0;
  while (pos + 4 <= bytes.size()) {
    const uint16_t id = GetUInt16At(bytes, pos);
    const uint16_t size = GetUInt16At(bytes, pos + 2);
    EXPECT_LE(pos + 4 + size, bytes.size());
    out.push_back({id, pos, plat::TBytes(bytes.begin() + pos + 4, bytes.begin() + pos + 4 + size)});
    pos += 4 + size;
  }
  EXPECT_EQ(pos, bytes.size());
  return out;
}

// Writes the table (every entry given a reference first when asked) and
// checks the size against TotalSize.
plat::TBytes Written(TSST& sst, bool addRefs = true, bool sorted = false) {
  if (addRefs)
    for (int32_t i = 0; i < sst.Count(); ++i) sst.Entry(i)->AddRef();
  TCollectingStream out;
  TSaveData save;
  save.SortedSST = sorted;
  sst.SaveToStream(out, &save);
  EXPECT_EQ(static_cast<int64_t>(out.Bytes.size()), sst.TotalSize(sorted));
  return out.Bytes;
}

std::vector<plat::UString> XlrdStrings(const plat::TBytes& stream) {
  TempFolder dir;
  dzv::testing::WriteFile(dir.File("sst.bin"), stream);
  RunXlrdTool("sst-stream", dir.File("sst.bin"), dir.File("strings.txt"));
  return ReadHexStrings(dir.File("strings.txt"));
}

// The SST record of an .xls file, with its chain.
std::unique_ptr<TxBaseRecord> ReadSSTRecord(const fs::path& file) {
  TOpenedXls xls(plat::ReadFileBytes(file));
  xls.Loader->ReadHeader();
  while (!xls.Loader->AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
    if (r->Id == kSSTId) return r;
  }
  return nullptr;
}

TEST(SharedStrings, LibreOfficeTableReadAndWrittenBack) {
  const fs::path file = DataPath("biff8", "sst_5000.xls");
  std::unique_ptr<TxBaseRecord> record = ReadSSTRecord(file);
  ASSERT_NE(record, nullptr);
  TSST sst;
  sst.LoadFromSSTRecord(*record);

  TempFolder dir;
  RunXlrdTool("sst-xls", file, dir.File("expected.txt"));
  const std::vector<plat::UString> expected = ReadHexStrings(dir.File("expected.txt"));
  ASSERT_EQ(expected.size(), 5000u);
  ASSERT_EQ(sst.IndexCount(), 5000);
  ASSERT_EQ(sst.Count(), 5000);
  for (int32_t i = 0; i < 5000; ++i) {
    TSSTEntry* e = sst.GetEntry(i);
    ASSERT_EQ(e->Str.Text(), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(e->RefCount, 1);
  }
  EXPECT_EQ(XlsMessageOf([&] { sst.GetEntry(5000); }), 4);

  const plat::TBytes stream = Written(sst, false);
  const std::vector<plat::UString> back = XlrdStrings(stream);
  ASSERT_EQ(back.size(), expected.size());
  for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], expected[i]) << i;

  // No piece of 16-bit characters ends inside a character.
  const std::vector<TWrittenSstRecord> records = SplitSstRecords(stream);
  int continues = 0;
  for (const TWrittenSstRecord& r : records) {
    ASSERT_LE(r.Body.size(), 8223u);
    if (r.Id == kContinueId) ++continues;
  }
  EXPECT_GT(continues, 10);
  EXPECT_EQ(records.back().Id, kExtSSTId);
}

TEST(SharedStrings, LongFirstStringSplitsAtTheRecordEnd) {
  TSST sst;
  sst.AddString(nullptr, plat::UString(10000, u'x'));
  const std::vector<TWrittenSstRecord> records = SplitSstRecords(Written(sst, false));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Id, kSSTId);
  EXPECT_EQ(records[0].Body.size(), 8223u);  // counts 8, count and option 3, then 8212 characters
  EXPECT_EQ(records[0].Body[10], 0x00);
  EXPECT_EQ(records[1].Id, kContinueId);
  EXPECT_EQ(records[1].Body.size(), 1u + 1788u);
  EXPECT_EQ(records[1].Body[0], 0x00);
  EXPECT_EQ(records[2].Id, kExtSSTId);
}

TEST(SharedStrings, WideStringsKeepWholeCharactersAndNarrowPiecesStayNarrow) {
  TSST sst;
  plat::UString cjk;
  for (int i = 0; i < 9000; ++i) cjk.push_back(static_cast<char16_t>(0x4E00 + i % 5000));
  // Mostly 8-bit text with one wide character: the pieces after the wide
  // part go on in 8-bit form.
  plat::UString mixed = plat::UString(5000, u'a') + u"\u3042" + plat::UString(12000, u'b');
  // An odd start makes the first record end on an odd byte count.
  sst.AddString(nullptr, u"odd");
  sst.AddString(nullptr, cjk);
  sst.AddString(nullptr, mixed);
  const plat::TBytes stream = Written(sst);
  const std::vector<plat::UString> back = XlrdStrings(stream);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1], cjk);
  EXPECT_EQ(back[2], mixed);

  // Our reader raises message 14 for a 16-bit character split by a record end.
  const std::vector<TWrittenSstRecord> records = SplitSstRecords(stream);
  auto chain = std::make_unique<TxBaseRecord>(kSSTId, records[0].Body);
  TxBaseRecord* last = chain.get();
  bool sawNarrowContinue = false;
  for (size_t i = 1; i < records.size() && records[i].Id == kContinueId; ++i) {
    if ((records[i].Body[0] & 1) == 0) sawNarrowContinue = true;
    last->AddContinue(std::make_unique<TContinueRecord>(kContinueId, records[i].Body));
    last = last->Continue.get();
  }
  TSST reread;
  reread.LoadFromSSTRecord(*chain);
  ASSERT_EQ(reread.IndexCount(), 3);
  EXPECT_EQ(reread.GetEntry(1)->Str.Text(), cjk);
  EXPECT_EQ(reread.GetEntry(2)->Str.Text(), mixed);
  EXPECT_TRUE(sawNarrowContinue);
}

TEST(SharedStrings, ExtSSTBucketsAndPositions) {
  EXPECT_EQ(TSST::ExtSSTStringsPerBucket(1000), 8);
  EXPECT_EQ(TSST::ExtSSTBuckets(1000), 125);
  EXPECT_EQ(TSST::ExtSSTStringsPerBucket(2000), 16);
  EXPECT_EQ(TSST::ExtSSTBuckets(2000), 125);
  EXPECT_EQ(TSST::ExtSSTBuckets(8), 1);
  EXPECT_EQ(TSST::ExtSSTBuckets(0), 0);

  TSST empty;
  const std::vector<TWrittenSstRecord> none = SplitSstRecords(Written(empty));
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0].Body, (plat::TBytes{0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(none[1].Body, (plat::TBytes{8, 0}));

  for (const int n : {1000, 2000}) {
    TSST sst;
    for (int i = 0; i < n; ++i) sst.AddString(nullptr, u"string " + plat::UString(static_cast<size_t>(i % 97), u'q') +
                                                        plat::IntToStr(i));
    const plat::TBytes stream = Written(sst, false);
    const std::vector<TWrittenSstRecord> records = SplitSstRecords(stream);
    const TWrittenSstRecord& ext = records.back();
    ASSERT_EQ(ext.Id, kExtSSTId);
    const int dsst = GetUInt16At(ext.Body, 0);
    const size_t buckets = (ext.Body.size() - 2) / 8;
    EXPECT_EQ(dsst, n == 1000 ? 8 : 16);
    EXPECT_EQ(buckets, 125u);
    for (size_t b = 0; b < buckets; ++b) {
      // The bucket's first string: its count is at the stream position, and
      // the offset counts from its record's header.
      const uint32_t position = GetUInt32At(ext.Body, 2 + 8 * b);
      const uint16_t offset = GetUInt16At(ext.Body, 6 + 8 * b);
      const TSSTEntry* e = sst.Entry(static_cast<int32_t>(b) * dsst);
      EXPECT_EQ(GetUInt16At(stream, position), e->Str.Text().size());
      const auto holder = std::find_if(records.rbegin(), records.rend(),
                                       [&](const TWrittenSstRecord& r) { return r.Offset <= position; });
      EXPECT_EQ(position - holder->Offset, offset);
    }
  }
}

TEST(SharedStrings, StringsDoNotStartInTheLast31Bytes) {
  TSST sst;
  // 12 + 3 + 8190 leaves 22 bytes free in the SST record.
  sst.AddString(nullptr, plat::UString(8190, u'y'));
  sst.AddString(nullptr, u"next");
  const std::vector<TWrittenSstRecord> records = SplitSstRecords(Written(sst));
  EXPECT_EQ(records[0].Body.size(), 8201u);
  EXPECT_EQ(records[1].Id, kContinueId);
  EXPECT_EQ(sst.Entry(1)->RecordOffset, 4);
}

TEST(SharedStrings, ReferencesAndPack) {
  TSST sst;
  TBaseRowColRecordList row;
  row.Append(TCell::Create(0, 0, sst.AddString(nullptr, u"same")));
  row.Append(TCell::Create(1, 0, sst.AddString(nullptr, u"same")));
  ASSERT_EQ(sst.Count(), 1);
  EXPECT_EQ(sst.Entry(0)->RefCount, 2);
  const std::vector<TWrittenSstRecord> records = SplitSstRecords(Written(sst, false));
  EXPECT_EQ(GetUInt32At(records[0].Body, 0), 2u);
  EXPECT_EQ(GetUInt32At(records[0].Body, 4), 1u);

  row.Delete(0);
  sst.Pack();
  EXPECT_EQ(sst.Count(), 1);
  row.Delete(0);
  sst.Pack();
  EXPECT_EQ(sst.Count(), 0);

  // An entry nobody holds is not written.
  sst.AddString(nullptr, u"dropped")->DropRef();
  TCollectingStream out;
  EXPECT_THROW(sst.SaveToStream(out, nullptr), EDudoZovException);

  // Runs and forced 16-bit make different entries; equal texts one.
  TSST rich;
  TFontWorkbook fonts;
  const TRTFRunArray runs = {TRTFRun::Create(1, fonts.GetFont(5))};
  TSSTEntry* plain = rich.AddString(&fonts, u"text");
  TSSTEntry* withRuns = rich.AddRichString(TRichString::CreateWithRuns(u"text", runs), &fonts);
  EXPECT_NE(plain, withRuns);
  EXPECT_EQ(rich.AddCellValue(&fonts, TCellValue::FromString(u"text")), plain);
  EXPECT_EQ(rich.AddCellValue(&fonts, TCellValue::FromNumber(1.5)), rich.AddString(&fonts, u"1.5"));
  TCellValue v;
  withRuns->GetValue(&fonts, v);
  ASSERT_EQ(v.RichString.GetRunCount(), 1);
  EXPECT_EQ(v.RichString.GetRun(0).Font.Size20, 100);
  // The written runs, read by xlrd with the text.
  EXPECT_EQ(XlrdStrings(Written(rich, false))[1], u"text");
}

TEST(SharedStrings, SortedOutputAndLimits) {
  TSST sst;
  for (const char16_t* s : {u"b", u"\u4e00", u"a", u"B"}) sst.AddString(nullptr, s);
  const std::vector<plat::UString> sorted = XlrdStrings(Written(sst, true, true));
  // Option flags first (8-bit before 16-bit), then the ordinal text.
  EXPECT_EQ(sorted, (std::vector<plat::UString>{u"B", u"a", u"b", u"\u4e00"}));
  EXPECT_EQ(sst.Entry(0)->Index, 2);

  TSST tooLong;
  tooLong.AddString(nullptr, plat::UString(32768, u'z'));
  TCollectingStream out;
  EXPECT_EQ(XlsMessageOf([&] { tooLong.SaveToStream(out, nullptr); }), 62);
}

// SST bodies made by hand.

std::unique_ptr<TxBaseRecord> SSTBody(uint32_t unique, const plat::TBytes& strings) {
  plat::TBytes body;
  PutUInt32(body, unique);
  PutUInt32(body, unique);
  body.insert(body.end(), strings.begin(), strings.end());
  return std::make_unique<TxBaseRecord>(kSSTId, body);
}

// Plain texts are looked up through a small table of recent finds before the
// hash set: whatever that table holds, each text must give the one entry of
// its text, also after Pack freed entries and after Swap.
TEST(SharedStrings, PlainTextsGiveTheEntryOfTheirTextWhateverWasFoundBefore) {
  TSST sst;
  std::map<plat::UString, TSSTEntry*> first;
  std::map<TSSTEntry*, int32_t> refs;
  // More distinct texts than recent slots, in an order that revisits them,
  // so that slots are filled, hit and taken over by other texts.
  for (int32_t i = 0; i < 30000; ++i) {
    const int32_t n = (i * 7919) % 9000;
    plat::UString text = u"item " + plat::UString(plat::IntToStr(n));
    if (n % 5 == 0) text += u"é一";  // some 16-bit texts
    TSSTEntry* e = sst.AddPlainText(nullptr, text);
    ASSERT_EQ(e->Str.Text(), text);
    const auto [at, added] = first.emplace(text, e);
    ASSERT_EQ(at->second, e) << plat::ToUtf8(text);
    ++refs[e];
  }
  EXPECT_EQ(sst.Count(), static_cast<int32_t>(first.size()));
  for (const auto& [e, n] : refs) EXPECT_EQ(e->RefCount, n);

  // A text with runs and a text forced to 16 bits are other entries.
  TFontWorkbook fonts;
  const TRTFRunArray runs = {TRTFRun::Create(1, fonts.GetFont(5))};
  TSSTEntry* withRuns = sst.AddRichString(TRichString::CreateWithRuns(u"item 1", runs), &fonts);
  EXPECT_NE(withRuns, first[u"item 1"]);
  EXPECT_EQ(sst.AddPlainText(nullptr, u"item 1"), first[u"item 1"]);
  plat::TBytes wide;
  PutUInt16(wide, 4);
  wide.push_back(1);
  for (const char c : {'w', 'i', 'd', 'e'}) wide.insert(wide.end(), {static_cast<uint8_t>(c), 0});
  TSST loaded;
  loaded.LoadFromSSTRecord(*SSTBody(1, wide));
  TSSTEntry* forced = loaded.GetEntry(0);
  TSSTEntry* plain = loaded.AddPlainText(nullptr, u"wide");
  EXPECT_NE(plain, forced);
  EXPECT_EQ(loaded.AddPlainText(nullptr, u"wide"), plain);
  EXPECT_EQ(loaded.Count(), 2);

  // Freed by Pack: the next add makes a new entry.
  TSST packed;
  packed.AddPlainText(nullptr, u"gone")->DropRef();
  packed.AddPlainText(nullptr, u"gone")->DropRef();
  packed.Pack();
  ASSERT_EQ(packed.Count(), 0);
  TSSTEntry* again = packed.AddPlainText(nullptr, u"gone");
  EXPECT_EQ(packed.Count(), 1);
  EXPECT_EQ(again->RefCount, 1);
  EXPECT_EQ(packed.Entry(0), again);

  // After Swap each table finds only its own entries.
  TSST other;
  TSSTEntry* mine = packed.AddPlainText(nullptr, u"gone");
  packed.Swap(other);
  EXPECT_EQ(other.AddPlainText(nullptr, u"gone"), mine);
  TSSTEntry* fresh = packed.AddPlainText(nullptr, u"gone");
  EXPECT_NE(fresh, mine);
  EXPECT_EQ(packed.Count(), 1);
  EXPECT_EQ(packed.Entry(0), fresh);
}

TEST(SharedStrings, LoadingDuplicatesAndHostileCounts) {
  plat::TBytes strings;
  for (int i = 0; i < 2; ++i) {
    PutUInt16(strings, 3);
    strings.push_back(0);
    strings.insert(strings.end(), {'d', 'u', 'p'});
  }
  TSST sst;
  sst.LoadFromSSTRecord(*SSTBody(2, strings));
  EXPECT_EQ(sst.Count(), 1);
  EXPECT_EQ(sst.IndexCount(), 2);
  EXPECT_EQ(sst.GetEntry(0), sst.GetEntry(1));
  EXPECT_EQ(sst.Entry(0)->RefCount, 2);

  // A second SST keeps the entries cells hold and drops the others.
  TSSTEntry* held = sst.GetEntry(0);
  TSST other;
  other.AddString(nullptr, u"unheld")->DropRef();
  TSSTEntry* kept = other.AddString(nullptr, u"held");
  other.LoadFromSSTRecord(*SSTBody(2, strings));
  EXPECT_EQ(other.Count(), 2);
  EXPECT_EQ(other.Entry(0), kept);
  EXPECT_EQ(other.GetEntry(0)->Str.Text(), u"dup");
  sst.LoadFromSSTRecord(*SSTBody(2, strings));
  EXPECT_EQ(sst.GetEntry(1), held);  // the same text finds the entry still held

  // A 22-byte body that claims four billion strings reserves for what is there.
  TSST hostile;
  hostile.LoadFromSSTRecord(*SSTBody(0xFFFFFFFF, plat::TBytes(strings.begin(), strings.begin() + 6)));
  EXPECT_EQ(hostile.IndexCount(), 1);
  // A string that runs past the record.
  TSST cut;
  EXPECT_EQ(XlsMessageOf([&] { cut.LoadFromSSTRecord(*SSTBody(1, plat::TBytes(strings.begin(), strings.begin() + 5))); }),
            14);
  EXPECT_EQ(XlsMessageOf([&] { cut.LoadFromSSTRecord(*std::make_unique<TxBaseRecord>(kSSTId, plat::TBytes(7))); }), 14);
}

}  // namespace
}  // namespace dzv::biff8test

namespace dzv::biff8test {
namespace {

// Every number and text cell of the LibreOffice file, read through our cell
// records (RK, MULRK, NUMBER, LABELSST), as xlrd reads them.
TEST(CellRecordsFromFile, LibreOfficeCellsAsXlrdReadsThem) {
  const fs::path file = DataPath("biff8", "sst_5000.xls");
  TempFolder dir;
  RunXlrdTool("cells", file, dir.File("cells.txt"));
  const plat::TBytes expectedBytes = plat::ReadFileBytes(dir.File("cells.txt"));
  const std::string expected(expectedBytes.begin(), expectedBytes.end());

  TOpenedXls xls(plat::ReadFileBytes(file));
  xls.Loader->ReadHeader();
  TSST sst;
  std::map<std::pair<int, int>, std::string> cells;
  auto number = [&](int row, int col, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %d n %016llx\n", row, col,
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    cells[{row, col}] = text;
  };
  int sheets = 0;
  // The globals, then the first sheet.
  while (!xls.Loader->AtStreamEnd()) {
    std::unique_ptr<TxBaseRecord> r = xls.Loader->ReadRawRecord();
    if (r->Id == 0x0809 && ++sheets > 2) break;
    if (sheets < 2) {
      if (r->Id == 0x00FC) sst.LoadFromSSTRecord(*r);
      continue;
    }
    const int row = r->DataSize() >= 2 ? r->GetUInt16(0) : 0;
    const int col = r->DataSize() >= 4 ? r->GetUInt16(2) : 0;
    if (r->Id == TRKRecord::kId) {
      number(row, col, RKToNumber(TRKRecord::FromBody(r->Data)->RK));
    } else if (r->Id == TNumberRecord::kId) {
      number(row, col, TNumberRecord::FromBody(r->Data)->Value);
    } else if (r->Id == TMulRKRecord::kId) {
      TMulRKRecord mul(r->Id, r->Data, r->Continue, nullptr);
      while (!mul.Eof()) {
        const TCell c = mul.ExtractOneRecord();
        TCellValue v;
        c.GetValue(nullptr, v);
        number(row, c.GetCol(), v.GetAsNumber());
      }
    } else if (r->Id == TSSTEntry::kId) {
      TCellValue v;
      sst.GetEntry(r->GetUInt32(6))->GetValue(nullptr, v);
      std::string hex;
      char pair[8];
      for (const char16_t ch : v.GetAsString()) {
        std::snprintf(pair, sizeof pair, "%02x%02x", ch & 0xFF, ch >> 8);
        hex += pair;
      }
      cells[{row, col}] = std::to_string(row) + " " + std::to_string(col) + " s " + hex + "\n";
    }
  }
  std::string ours;
  for (const auto& [key, line] : cells) ours += line;
  EXPECT_EQ(cells.size(), 30000u);
  EXPECT_TRUE(ours == expected) << "our cells differ from xlrd's";
}

}  // namespace
}  // namespace dzv::biff8test
