// The record stream: fixtures' Workbook streams loaded record by record and
// written back (checked against olefile and an independent record walk),
// sheet names and visibility against xlrd, the factory's look-ahead rules,
// the end of a stream, and damaged streams.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "Ole2TestKit.h"
#include "RecordTestKit.h"
#include "legacyxls/ExcelString.h"
#include "legacyxls/Ole2File.h"
#include "legacyxls/XlsBoundSheets.h"
#include "legacyxls/XlsFormulaRecords.h"
#include "legacyxls/XlsOtherRecords.h"
#include "legacyxls/XlsPalette.h"
#include "platform/rtl/Stream.h"

namespace legacyxls {
namespace {

using kit::Cat;
using kit::MessageOf;
using kit::Rec;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

kit::fs::path Fixture(const std::string& rel) { return kit::fs::path(DVX_TEST_DATA_DIR) / rel; }

// Parses the text two digits at a time as one byte, so "0a1f" gives {0x0a, 0x1f}; a trailing odd
// digit is ignored, and a pair that is not hex makes std::stoi throw.
plat::TBytes FromHex(const std::string& hex) {
  plat::TBytes b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

// The ids whose records are not written back.
const std::set<uint16_t> kDropped = {0x0059, 0x005A, 0x00D7, 0x00ED, 0x00FF, 0x013D, 0x01C1, 0x020B, 0x1060};

// The Workbook stream as record_walker.py walks it through olefile (up to
// the container's zero padding), without the dropped records and the
// CONTINUE records that follow them, and with the corrections made on write:
// a WINDOW1 width or height of 0 becomes 1, a DEFCOLWIDTH of 256 or more 255.
plat::TBytes ExpectedWrittenStream(const kit::fs::path& file) {
  // The walker prints one whitespace-separated triple per record (substream, id in hex, record
  // bytes in hex), and the loop below reads them in that order.
  std::string out;
  const std::string walker = Fixture("biff8/record_walker.py").string();
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + Quoted(walker) + " --substreams " + Quoted(file.string()), out), 0)
      << out;
  std::istringstream lines(out);
  std::string sub, id, hex;
  plat::TBytes expected;
  bool dropping = false;
  while (lines >> sub >> id >> hex) {
    const auto rid = static_cast<uint16_t>(std::stoi(id, nullptr, 16));
    // A CONTINUE keeps the decision made for the record before it, so the continuations of a
    // dropped record are dropped as well and those of a kept record are kept.
    if (rid != recid::Continue) dropping = kDropped.count(rid) != 0;
    if (dropping) continue;
    plat::TBytes b = FromHex(hex);
    // The hex holds the 4-byte record header, so offsets 8 and 10 are the WINDOW1 width and height
    // words; only the low byte is set because both bytes are zero, so 00 00 becomes 01 00.
    if (rid == 0x003D && b.size() >= 12) {
      for (size_t at : {size_t{8}, size_t{10}})
        if (b[at] == 0 && b[at + 1] == 0) b[at] = 1;
    }
    // Every formula is written marked to be calculated on load.
    if (rid == 0x0006 && b.size() >= 20) b[18] |= 2;
    // The DEFCOLWIDTH value is the little-endian word just after the header; 00 01 (256) is
    // rewritten as FF 00 (255).
    if (rid == 0x0055 && b.size() >= 6 && (b[4] | (b[5] << 8)) >= 256) {
      b[4] = 255;
      b[5] = 0;
    }
    expected.insert(expected.end(), b.begin(), b.end());
  }
  return expected;
}

// Loads every record of the Workbook stream, folds STRING records into their formulas, and saves
// them into a new container. It then reads the container back through olefile. The loaded records
// are handed back through records so the caller can inspect their CONTINUE chains.
plat::TBytes WriteBack(const kit::fs::path& file, kit::Records& records) {
  plat::TMemoryStream in(kit::ReadBytes(file));
  TOle2File ole(in);
  ole.SelectStream(u"Workbook");
  records = kit::LoadAllRecords(ole);
  // As the sheet loader does, a STRING record becomes its formula's result,
  // which the formula writes again after itself.
  for (size_t i = 1; i < records.size();) {
    auto* f = dynamic_cast<TFormulaRecord*>(records[i - 1].get());
    if (f && records[i]->Id == recid::String) {
      f->SetFormulaValue(StringRecordText(*records[i]));
      records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  plat::TMemoryStream out;
  ole.PrepareForWrite(out, u"Workbook", {});
  int64_t announced = 0;
  for (const auto& r : records) {
    announced += r->TotalSize();
    r->SaveToStream(ole);
  }
  // The position after writing must equal the sum of the TotalSize values, so any record whose
  // announced size disagrees with its written bytes fails here.
  const int64_t written = ole.GetPosition();
  EXPECT_EQ(written, announced);
  ole.FinishWrite();
  const kit::OlefileView view = kit::Olefile(out.Bytes());
  EXPECT_TRUE(view.Ok) << view.Error;
  auto it = view.Streams.find("Workbook");
  if (it == view.Streams.end()) return {};
  // A stream shorter than 4096 bytes is padded by the container.
  plat::TBytes stream = it->second;
  // The stream is cut back to the written length so the container's padding drops out; if it came
  // back shorter, it is left as is and the size comparison in the test fails.
  if (stream.size() > static_cast<size_t>(written)) stream.resize(static_cast<size_t>(written));
  return stream;
}

struct XlrdSheet {
  std::string Name;
  int Visibility;
};

// Runs a Python script written to the scratch folder with file as argument.
std::string RunPython(const kit::Scratch& scratch, const std::string& script, const kit::fs::path& file) {
  const kit::fs::path path = scratch / "script.py";
  kit::WriteBytes(path, plat::TBytes(script.begin(), script.end()));
  std::string out;
  EXPECT_EQ(kit::RunCommand(DVX_TEST_PYTHON " " + Quoted(path.string()) + " " + Quoted(file.string()), out), 0) << out;
  return out;
}

std::vector<XlrdSheet> XlrdSheets(const kit::Scratch& scratch, const kit::fs::path& file) {
  // Names are printed as hex of their UTF-8 bytes, so names with spaces or non-ASCII characters
  // survive the whitespace-split parse below; each line reads "visibility hex".
  const std::string script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1], on_demand=True)\n"
      "for i, n in enumerate(b.sheet_names()):\n"
      "    sys.stdout.buffer.write(b'%d ' % b.sheet_by_index(i).visibility + n.encode('utf-8').hex().encode() + "
      "b'\\n')\n";
  const std::string out = RunPython(scratch, script, file);
  std::vector<XlrdSheet> sheets;
  std::istringstream lines(out);
  int vis;
  std::string hex;
  while (lines >> vis >> hex) {
    const plat::TBytes b = FromHex(hex);
    // The name stays in UTF-8 bytes, to be compared with plat::ToUtf8 of the loaded sheet name.
    sheets.push_back({std::string(b.begin(), b.end()), vis});
  }
  return sheets;
}

// A workbook xlwt writes: hidden and very hidden sheets, 8- and 16-bit names.
kit::fs::path XlwtWorkbook(const kit::Scratch& scratch) {
  const kit::fs::path file = scratch / "xlwt.xls";
  const std::string script =
      "import sys, xlwt\n"
      "wb = xlwt.Workbook()\n"
      "for name, vis in [('Visible', 0), ('Versteckt', 1), ('Sehr versteckt', 2), ('Übersicht 表', 0)]:\n"
      "    ws = wb.add_sheet(name)\n"
      "    ws.visibility = vis\n"
      "    ws.write(0, 0, name)\n"
      "    ws.write(1, 0, 1.25)\n"
      "wb.save(sys.argv[1])\n";
  RunPython(scratch, script, file);
  return file;
}

// The xlwt workbook is generated again on each call, inside the caller's scratch folder.
std::vector<kit::fs::path> Fixtures(const kit::Scratch& scratch) {
  return {Fixture("biff8/cjk_strings.xls"), Fixture("biff8/gnumeric.xls"), Fixture("biff8/lo_workbook.xls"),
          Fixture("legacyxls/lo_sheetnames.xls"), XlwtWorkbook(scratch)};
}

TEST(XlsRecordStream, FixturesWrittenBackAsReadButForDroppedRecords) {
  kit::Scratch scratch;
  for (const kit::fs::path& file : Fixtures(scratch)) {
    SCOPED_TRACE(file.string());
    kit::Records records;
    const plat::TBytes written = WriteBack(file, records);
    const plat::TBytes expected = ExpectedWrittenStream(file);
    ASSERT_FALSE(expected.empty());
    // Sizes are compared first; then the scan finds the first differing byte, so a failure reports
    // where the two streams part.
    EXPECT_EQ(written.size(), expected.size());
    size_t differ = 0;
    while (differ < std::min(written.size(), expected.size()) && written[differ] == expected[differ]) ++differ;
    EXPECT_EQ(differ, expected.size()) << "first difference at " << differ;
    // The long texts really are split: some record carries a chain.
    bool chained = false;
    for (const auto& r : records) chained |= r->Continue() != nullptr;
    // Only the fixtures expected to hold long split texts are required to show a chain; the xlwt
    // and gnumeric files are exempt.
    if (file.filename() != "xlwt.xls" && file.filename() != "gnumeric.xls") {
      EXPECT_TRUE(chained);
    }
  }
}

TEST(XlsRecordStream, SheetNamesAndVisibilityAsXlrdReadsThem) {
  kit::Scratch scratch;
  for (const kit::fs::path& file : Fixtures(scratch)) {
    SCOPED_TRACE(file.string());
    plat::TMemoryStream in(kit::ReadBytes(file));
    TOle2File ole(in);
    ole.SelectStream(u"Workbook");
    kit::Records records = kit::LoadAllRecords(ole);
    TBoundSheetList sheets;
    for (auto& r : records) {
      if (r->Id != 0x0085) continue;
      auto* b = dynamic_cast<TBoundSheetRecord*>(r.get());
      ASSERT_NE(b, nullptr);
      // Ownership moves from records into the list; the emptied slot in records is not used again.
      sheets.Add(std::unique_ptr<TBoundSheetRecord>(static_cast<TBoundSheetRecord*>(r.release())));
    }
    const std::vector<XlrdSheet> expected = XlrdSheets(scratch, file);
    ASSERT_EQ(sheets.BoundSheets().Count(), static_cast<int32_t>(expected.size()));
    ASSERT_FALSE(expected.empty());
    for (int32_t i = 0; i < sheets.BoundSheets().Count(); ++i) {
      EXPECT_EQ(plat::ToUtf8(sheets.BoundSheets().GetSheetName(i)), expected[static_cast<size_t>(i)].Name);
      EXPECT_EQ(static_cast<int>(sheets.BoundSheets().GetSheetVisible(i)), expected[static_cast<size_t>(i)].Visibility);
    }
  }
}

TEST(XlsRecordStream, UnknownRecordWrittenBackByteForByte) {
  // An unknown id loads as a plain record: TotalSize 24 is the 4-byte header plus the 20-byte
  // body, and saving it gives back the same bytes.
  const plat::TBytes rec = Rec(0x0862, kit::HandMadeCfb::Pattern(20, 9));
  kit::Records records = kit::LoadStream(Cat({rec, Rec(recid::Eof, {})}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]->TotalSize(), 24);
  kit::Records first;
  first.push_back(std::move(records[0]));
  EXPECT_EQ(kit::SaveRecords(first), rec);
}

TEST(XlsRecordStream, ContinueChainKeptWithItsSplit) {
  // The three 0x3C records chain onto the 0x00FC record, so only it and the EOF remain as records.
  // TotalSize is the four bodies 30+20+10+5 plus four 4-byte headers = 81, and TotalSizeNoHeaders
  // is 65.
  const plat::TBytes stream = Cat({Rec(0x00FC, plat::TBytes(30, 1)), Rec(0x3C, plat::TBytes(20, 2)),
                                   Rec(0x3C, plat::TBytes(10, 3)), Rec(0x3C, plat::TBytes(5, 4)), Rec(recid::Eof, {})});
  kit::Records records = kit::LoadStream(stream);
  ASSERT_EQ(records.size(), 2u);
  const TBaseRecord* r = records[0].get();
  EXPECT_EQ(r->TotalSize(), 30 + 20 + 10 + 5 + 16);
  EXPECT_EQ(r->TotalSizeNoHeaders(), 65);
  ASSERT_NE(r->Continue(), nullptr);
  ASSERT_NE(r->Continue()->Continue(), nullptr);
  ASSERT_NE(r->Continue()->Continue()->Continue(), nullptr);
  EXPECT_EQ(r->Continue()->Continue()->Continue()->Continue(), nullptr);
  EXPECT_EQ(r->Continue()->Continue()->Continue()->Data, plat::TBytes(5, 4));
  EXPECT_EQ(kit::SaveRecords(records), stream);
  // A copy carries the whole chain.
  kit::Records copy;
  copy.push_back(TBaseRecord::CopyTo(r));
  EXPECT_EQ(copy[0]->TotalSize(), 81);
  // The copy holds the whole chain, so it saves as the stream without the trailing 4-byte EOF.
  EXPECT_EQ(kit::SaveRecords(copy), plat::TBytes(stream.begin(), stream.end() - 4));
  EXPECT_EQ(TBaseRecord::CopyTo(nullptr), nullptr);
  // The record already has a chain, so adding a second CONTINUE to it directly is refused.
  EXPECT_EQ(MessageOf([&] { records[0]->AddContinue(std::make_unique<TContinueRecord>(recid::Continue, plat::TBytes{})); }),
            "Trying to add more than one CONTINUE record to the same record");
}

TEST(XlsRecordStream, FormulaContinueThenStringComesNext) {
  // The formula takes the 0x3C record as its continuation: bodies 22+10 plus two headers = 40. The
  // STRING record is not folded in and stays as the record at index 1.
  kit::Records records = kit::LoadStream(Cat({Rec(recid::Formula, plat::TBytes(22, 0)), Rec(0x3C, plat::TBytes(10, 5)),
                                              Rec(recid::String, {3, 0, 0, 'a', 'b', 'c'}), Rec(recid::Eof, {})}));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]->TotalSize(), 26 + 14);
  EXPECT_EQ(records[1]->Id, recid::String);
}

TEST(XlsRecordStream, LookAheadRules) {
  struct Case {
    uint16_t First, Next;
    std::string Message;  // empty: loads
  } cases[] = {
      {0x0203, recid::Table, "Error reading Excel records. File invalid"},  // TABLE after NUMBER
      {0x0203, recid::Array, "Error reading Excel records. File invalid"},
      {0x0203, recid::HLinkTooltip, "Error reading Excel records. File invalid"},
      {0x0203, recid::String, "Error reading Excel records. File invalid"},
      {recid::Formula, recid::Table, ""},
      {recid::Formula, recid::Array, ""},
      {recid::Formula, recid::String, ""},
      {recid::ShrFmla, recid::String, ""},
      {recid::Array, recid::String, ""},
      {recid::Table, recid::String, ""},
      {recid::HLink, recid::HLinkTooltip, ""},
  };
  for (const Case& c : cases) {
    // Packs First into the high 16 bits and Next into the low 16, so the trace names both ids in
    // one number.
    SCOPED_TRACE(c.First * 0x10000 + c.Next);
    // Bodies as their classes keep them: a formula and a table marked to be
    // calculated, as they are written.
    auto body = [](uint16_t id) {
      // Formula bodies are 22 bytes, array bodies 14, and every other body 16; a Next that is
      // neither TABLE nor ARRAY gets a one-character text body: length word 1, flag byte 0, then
      // 'x'.
      plat::TBytes b(id == recid::Formula ? 22 : id == recid::Array ? 14 : 16, 0);
      if (id == recid::Formula) b[14] = 2;
      if (id == recid::Table) b[6] = 3;
      return b;
    };
    const plat::TBytes next = c.Next == recid::Table || c.Next == recid::Array ? body(c.Next) : plat::TBytes{1, 0, 0, 'x'};
    const plat::TBytes stream = Cat({Rec(c.First, body(c.First)), Rec(c.Next, next), Rec(recid::Eof, {})});
    kit::Records records;
    EXPECT_EQ(MessageOf([&] { records = kit::LoadStream(stream); }), c.Message.empty() ? "(nothing raised)" : c.Message);
    // Until their classes take them, the records that follow stay in order;
    // a link holds its tooltip and writes it after itself.
    if (c.Message.empty()) {
      // When the first record takes the next one into itself, only it and the EOF remain (2
      // records); otherwise all three stay in order. Either way the save must reproduce the
      // stream.
      const bool taken = records.size() > 0 && records[0]->TakesFollowing(c.Next);
      ASSERT_EQ(records.size(), taken ? 2u : 3u);
      if (!taken) {
        EXPECT_EQ(records[1]->Id, c.Next);
      }
      EXPECT_EQ(kit::SaveRecords(records), stream);
    }
  }
}

TEST(XlsRecordStream, PasswordProtectedFileRefused) {
  // Record 0x002F right after the BOF stops the load with the password message.
  EXPECT_EQ(MessageOf([] { kit::LoadStream(Cat({Rec(0x0809, kit::BofBody()), Rec(0x002F, plat::TBytes(54, 1)),
                                                 Rec(recid::Eof, {})})); }),
            "File is password protected");
}

TEST(XlsRecordStream, EndOfStreamGivesAnEmptyEof) {
  // Zero to three stray bytes after the last record are too short for a header; each case yields
  // an EOF record with an empty body and a 4-byte total.
  for (size_t tail = 0; tail < 4; ++tail) {
    SCOPED_TRACE(tail);
    kit::Records records = kit::LoadStream(Cat({Rec(0x0862, {1, 2, 3}), plat::TBytes(tail, 0x41)}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->Id, recid::Eof);
    EXPECT_EQ(records[1]->DataSize(), 0);
    EXPECT_EQ(records[1]->TotalSize(), 4);
  }
  // The header announces 50 body bytes but only 2 follow, so 48 are missing.
  EXPECT_EQ(MessageOf([] { kit::LoadStream(Cat({Rec(0x0862, {1, 2, 3}), plat::TBytes{0x62, 0x08, 50, 0, 1, 2}})); }),
            "End of stream reached with 48 bytes left to read");
}

TEST(XlsRecordStream, DroppedRecordsVanishOnSave) {
  plat::TBytes stream;
  // Each dropped id is followed by a kept 0x0862 record whose one-byte body is the low byte of
  // that id. std::set iterates in ascending order both times, so the expected stream lists them in
  // the same order.
  for (uint16_t id : kDropped) stream = Cat({stream, Rec(id, {1, 2, 3, 4}), Rec(0x0862, {static_cast<uint8_t>(id)})});
  // A dropped record with a CONTINUE after it: both must vanish.
  stream = Cat({stream, Rec(0x00D7, {9}), Rec(0x3C, {8, 8}), Rec(recid::Eof, {})});
  kit::Records records = kit::LoadStream(stream);
  plat::TBytes expected;
  for (uint16_t id : kDropped) expected = Cat({expected, Rec(0x0862, {static_cast<uint8_t>(id)})});
  expected = Cat({expected, Rec(recid::Eof, {})});
  EXPECT_EQ(kit::SaveRecords(records), expected);
}

TEST(XlsRecordStream, EmptyBodyWritesTheHeaderOnly) {
  kit::Records records = kit::LoadStream(Cat({Rec(0x0862, {}), Rec(recid::Eof, {})}));
  EXPECT_TRUE(records[0]->Data.empty());
  EXPECT_EQ(kit::SaveRecords(records), Cat({Rec(0x0862, {}), Rec(recid::Eof, {})}));
}

TEST(XlsRecordStream, ShortBodiesRefusedWhenRead) {
  // OBJ reads its first subrecord when built.
  EXPECT_EQ(MessageOf([] { kit::LoadStream(Cat({Rec(0x005D, {0x15}), Rec(recid::Eof, {})})); }),
            "Error reading Excel records. File invalid");
  // These bodies are too short, yet they load; the SCL, BOUNDSHEET, PALETTE (which announces 56
  // colours but holds 2 bytes) and SETUP records refuse only when a field is read.
  kit::Records records = kit::LoadStream(Cat({Rec(0x00A0, {3, 0}), Rec(0x0085, {0, 0, 0, 0, 0}), Rec(0x0092, {56, 0, 1, 2}),
                                              Rec(0x00A1, plat::TBytes(20, 0)), Rec(recid::Eof, {})}));
  EXPECT_EQ(MessageOf([&] { static_cast<TSCLRecord*>(records[0].get())->Zoom(); }),
            "Error reading Excel records. File invalid");
  EXPECT_EQ(MessageOf([&] { static_cast<TBoundSheetRecord*>(records[1].get())->SheetName(); }),
            "Error reading Excel records. File invalid");
  EXPECT_EQ(MessageOf([&] { static_cast<TPaletteRecord*>(records[2].get())->GetColor(3); }),
            "Error reading Excel records. File invalid");
  EXPECT_EQ(MessageOf([&] { static_cast<TSetupRecord*>(records[3].get())->Value(); }),
            "Error reading Excel records. File invalid");
  EXPECT_EQ(MessageOf([&] { static_cast<TSetupRecord*>(records[3].get())->SetPrintCopies(2); }),
            "Error reading Excel records. File invalid");
}

// What the loaders may raise on damaged bytes: texts of the tables.
bool IsTableMessage(const std::string& m) {
  static const std::set<std::string> exact = {
      "Error reading Excel records. File invalid", "Error reading record", "File is password protected",
      "Invalid String record", "Trying to add more than one CONTINUE record to the same record",
      "Template file is saved with an invalid Excel version"};
  // rfind(prefix, 0) == 0 tests whether m starts with the prefix, for the messages that carry
  // varying numbers or names.
  return exact.count(m) != 0 || m.rfind("End of stream reached with ", 0) == 0 ||
         m.rfind("The index \"", 0) == 0 || m.rfind("Record with ID 0x", 0) == 0;
}

// Reads what each known record class offers of a loaded record.
void TouchRecord(const TBaseRecord* r) {
  if (auto* b = dynamic_cast<const TBoundSheetRecord*>(r)) b->SheetName();
  if (auto* p = dynamic_cast<const TPaletteRecord*>(r))
    for (int32_t i = 0; i < p->Count(); ++i) p->GetColor(i);
  if (auto* s = dynamic_cast<const TSCLRecord*>(r)) s->Zoom();
  if (auto* s = dynamic_cast<const TSetupRecord*>(r)) s->Value();
  if (auto* h = dynamic_cast<const TPageHeaderFooterRecord*>(r)) h->Text();
  if (auto* c = dynamic_cast<const TCodeNameRecord*>(r)) c->SheetName();
  if (auto* d = dynamic_cast<const TDimensionsRecord*>(r)) d->Dim();
  if (auto* p = dynamic_cast<const TPlsRecord*>(r)) p->PrinterData();
  if (auto* w = dynamic_cast<const TWindow2Record*>(r)) w->SheetZoom();
  if (auto* p = dynamic_cast<const TPaneRecord*>(r)) p->ActivePane();
  if (r->Id == recid::String && r->DataSize() > 0) {
    const TBaseRecord* at = r;
    int64_t pos = 0;
    TExcelString(2, at, pos);
  }
}

// Damages copies of the four fixture streams 2000 times. Even rounds truncate a copy to a random
// length, possibly zero, and odd rounds flip 1 to 16 random bits. A load that raises must raise
// one of the known messages.
TEST(XlsRecordStream, DamagedStreamsEndInAMessageOfTheTables) {
  std::vector<plat::TBytes> streams;
  for (const char* f : {"biff8/cjk_strings.xls", "biff8/gnumeric.xls", "biff8/lo_workbook.xls", "legacyxls/lo_sheetnames.xls"})
    streams.push_back(kit::OurStream(kit::ReadBytes(Fixture(f)), u"Workbook"));
  // The fixed seed makes the same damaged streams on every run.
  std::mt19937 random(140);
  int refused = 0;
  for (int i = 0; i < 2000; ++i) {
    plat::TBytes s = streams[static_cast<size_t>(i) % streams.size()];
    if (i % 2 == 0) {
      s.resize(std::uniform_int_distribution<size_t>(0, s.size())(random));
    } else {
      const int flips = 1 + i % 16;
      for (int k = 0; k < flips; ++k)
        s[std::uniform_int_distribution<size_t>(0, s.size() - 1)(random)] ^= static_cast<uint8_t>(1 << (random() % 8));
    }
    const std::string m = MessageOf([&] {
      kit::Records records = kit::LoadStream(s);
      for (const auto& r : records) TouchRecord(r.get());
    });
    // "(nothing raised)" is what MessageOf returns when the call throws nothing, as the look-ahead
    // test also relies on.
    if (m != "(nothing raised)") {
      ++refused;
      EXPECT_TRUE(IsTableMessage(m)) << i << ": " << m;
    }
  }
  // At least 100 of the 2000 damaged streams must be refused, so the loop actually exercises the
  // error paths.
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace legacyxls
